// The generated document of the executor's tests: 100,000 objects of the class Item, the same
// on every run. Also read by the benchmarks, so it needs nothing of the test framework.
#pragma once

#include <optional>
#include <string>
#include <vector>

// One object of the generated class Item; a member without a value is absent.
struct item_t {
    int num;
    std::optional<int> grp, qty;
    std::optional<std::string> cat, label;
    std::optional<double> val;
};

constexpr int OBJECTS = 100000;

// Item objects 1 .. 100,000 with members Num, Grp, Cat, Val, Qty and the dynamic Label; every
// member but Num is missing from some objects.
std::vector<item_t> generated_items();
// more_classes, more_objects: further class and object entries of the document, comma-separated.
std::string document_of(const std::vector<item_t> &items, const std::string &more_classes = {},
                        const std::string &more_objects = {});
