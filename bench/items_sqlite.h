// The SQLite copy of the Items for the benchmarks that time against the SQLite ODBC driver.
//
//   write_items   one table item (num, grp, cat, val, qty, label) of the Item members, NULL where
//                 the object has no value; its row id is the object id, as in our class table
#pragma once

#include "engine/exec/tests/items.h"

#include <sqlite3.h>

#include <vector>

bool write_items(sqlite3 *db, const std::vector<item_t> &items);
