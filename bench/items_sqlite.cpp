// The SQLite copy of the Items.
#include "items_sqlite.h"

// Creates the table and inserts the items in vector order. The table declares no key, so SQLite
// numbers the rows itself from 1: items[0] gets row id 1, items[999] row id 1000. Reordering the
// inserts would break lookups by oid.
bool write_items(sqlite3 *db, const std::vector<item_t> &items) {
    if (sqlite3_exec(db, "CREATE TABLE item (num INTEGER, grp INTEGER, cat TEXT, val REAL, qty INTEGER, label TEXT)",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO item VALUES (?, ?, ?, ?, ?, ?)", -1, &st, nullptr);
    for (const item_t &it : items) {
        sqlite3_reset(st);
        sqlite3_bind_int(st, 1, it.num);
        // Bindings survive sqlite3_reset, so an absent value needs an explicit NULL or the
        // previous item's would stay.
        it.grp ? sqlite3_bind_int(st, 2, *it.grp) : sqlite3_bind_null(st, 2);
        it.cat ? sqlite3_bind_text(st, 3, it.cat->c_str(), -1, SQLITE_TRANSIENT) : sqlite3_bind_null(st, 3);
        it.val ? sqlite3_bind_double(st, 4, *it.val) : sqlite3_bind_null(st, 4);
        it.qty ? sqlite3_bind_int(st, 5, *it.qty) : sqlite3_bind_null(st, 5);
        it.label ? sqlite3_bind_text(st, 6, it.label->c_str(), -1, SQLITE_TRANSIENT) : sqlite3_bind_null(st, 6);
        sqlite3_step(st);
    }
    sqlite3_finalize(st);
    return true;
}
