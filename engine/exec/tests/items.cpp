// The generated document of the executor's tests and benchmarks.
#include "items.h"

#include <cstdint>
#include <sstream>

namespace {

// A letter and a number: "c7". (Written without operator+, which g++ 12 at -O3 warns about
// wrongly, -Wrestrict.)
std::string tagged(char letter, unsigned number) {
    std::string text(1, letter);
    text.append(std::to_string(number));
    return text;
}

} // namespace

std::vector<item_t> generated_items() {
    std::vector<item_t> items;
    // The fixed seed makes the document repeatable. Each value depends on all draws before it, so
    // adding, dropping or reordering a draw changes everything that follows.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        // Unsigned arithmetic wraps at 32 bits by definition. The low eight bits are dropped
        // because they repeat after short periods in such a generator.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFFFF;
    };
    for (int i = 1; i <= OBJECTS; ++i) {
        item_t it{i, {}, {}, {}, {}, {}};
        // One draw decides whether the member is present and a second gives its value, made only
        // when needed.
        if (next() % 17 != 0)
            it.grp = static_cast<int>(next() % 50);
        if (next() % 23 != 0)
            it.cat = tagged('c', next() % 20);
        if (next() % 13 != 0)
            it.val = (next() % 10000) / 100.0;
        if (next() % 11 != 0)
            it.qty = static_cast<int>(next() % 1000);
        if (i % 7 == 0)
            it.label = tagged('L', next() % 300);
        items.push_back(it);
    }
    return items;
}

std::string document_of(const std::vector<item_t> &items, const std::string &more_classes,
                        const std::string &more_objects) {
    std::ostringstream out;
    out << R"({ "classes": [ { "name": "Item", "members": [)"
        << R"({ "name": "Num", "type": "I4", "required": true }, { "name": "Grp", "type": "I4" },)"
        << R"({ "name": "Cat", "type": "BSTR" }, { "name": "Val", "type": "R8" },)"
        << R"({ "name": "Qty", "type": "I2" }, { "name": "Label", "type": "BSTR", "dynamic": true } ] })"
        << (more_classes.empty() ? "" : ", ") << more_classes << R"( ], "objects": [)";
    // Seventeen significant digits bring a double back exactly when the text is read.
    out.precision(17);
    for (const item_t &it : items) {
        // The comma depends on the number and not the position, so the list has to begin with num
        // 1.
        out << (it.num > 1 ? "," : "") << R"({ "id": )" << it.num << R"(, "class": "Item", "values": { "Num": )"
            << it.num;
        // An absent member is left out of the object rather than written as null.
        if (it.grp)
            out << R"(, "Grp": )" << *it.grp;
        if (it.cat)
            out << R"(, "Cat": ")" << *it.cat << '"';
        if (it.val)
            out << R"(, "Val": )" << *it.val;
        if (it.qty)
            out << R"(, "Qty": )" << *it.qty;
        if (it.label)
            out << R"(, "Label": ")" << *it.label << '"';
        out << " } }";
    }
    // With no items before them, the further objects need no leading comma.
    if (!more_objects.empty())
        out << (items.empty() ? "" : ",") << more_objects;
    out << "] }";
    return out.str();
}
