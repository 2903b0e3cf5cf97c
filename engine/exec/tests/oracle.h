// The SQLite oracle of the executor's tests: an SQLite copy of a document's classes, the classes
// of the generated document (items.h), and the comparison of fetched rows with the oracle's.
#pragma once

#include "items.h"
#include "plan_build.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

// The classes of the generated document, as the oracle loads them.
nlohmann::json classes_of_items();

// An SQLite copy of a document: one table per class, column oid and one per member; LIKE is
// case-sensitive.
class oracle_t {
  public:
    explicit oracle_t(const nlohmann::json &doc);
    ~oracle_t();
    oracle_t(const oracle_t &) = delete;
    oracle_t &operator=(const oracle_t &) = delete;

    std::vector<out_row_t> query(const std::string &sql);
    void load_items(const std::vector<item_t> &items);

  private:
    void exec(const std::string &sql);
    void insert(const nlohmann::json &object);

    sqlite3 *db_ = nullptr;
    std::map<std::string, std::pair<std::string, std::vector<std::string>>> classes_;
    std::map<std::string, sqlite3_stmt *> inserts_;
};

// Rows in a fixed order of their texts.
std::vector<out_row_t> sorted(std::vector<out_row_t> rows);
// The engine's rows against the oracle's, in order or as sets.
void expect_same(const fetched_t &engine, const std::vector<out_row_t> &oracle, bool ordered, const std::string &what);
