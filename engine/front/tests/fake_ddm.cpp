// Test support: a small catalog in place of the dictionary manager's lookups, so that names
// resolve while the dictionary is being built. Owner "u1" holds the tables; "u2" one more.
//
//   t (a integer not null, b integer, c varchar(10))      u (a integer, b integer, d numeric(8,2))
//   v (e integer, f character(5), g float)                w (a integer, h date)
//   emp (empno integer not null, ename varchar(20), sal numeric(10,2), mgr integer,
//        deptno integer)                                  dept (deptno integer not null,
//                                                                dname varchar(14))
//   vw: a view (x integer, y varchar(10))                 bad: a table of type "N" (z integer)
//   u2.o (x integer)                                      r@lnk: a remote table (q integer)
//   synonyms: syn -> t, rsyn -> r@lnk; database link: lnk
//   procedure p1 (an integer, an optional varchar(5)), result columns none
//
// fake_ddm_hook, when set, runs on every table lookup (a nested parse from inside an action).
#include "engine/dict/ddm.h"
#include "engine/runtime/heap.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct fake_col {
    const char *name, *type;
    int width, scale, notnull;
};

struct fake_table {
    const char *owner, *name;
    std::vector<fake_col> cols;
    int view;
    char status;
};

const std::vector<fake_table> &catalog() {
    static const std::vector<fake_table> tables = {
        {"u1", "t", {{"a", "integer", 4, 0, 1}, {"b", "integer", 4, 0, 0}, {"c", "varchar", 10, 0, 0}}, 0, 'Y'},
        {"u1", "u", {{"a", "integer", 4, 0, 0}, {"b", "integer", 4, 0, 0}, {"d", "numeric", 8, 2, 0}}, 0, 'Y'},
        {"u1", "v", {{"e", "integer", 4, 0, 0}, {"f", "character", 5, 0, 0}, {"g", "float", 8, 0, 0}}, 0, 'Y'},
        {"u1", "w", {{"a", "integer", 4, 0, 0}, {"h", "date", 4, 0, 0}}, 0, 'Y'},
        {"u1", "emp", {{"empno", "integer", 4, 0, 1}, {"ename", "varchar", 20, 0, 0},
                       {"sal", "numeric", 10, 2, 0}, {"mgr", "integer", 4, 0, 0},
                       {"deptno", "integer", 4, 0, 0}}, 0, 'Y'},
        {"u1", "dept", {{"deptno", "integer", 4, 0, 1}, {"dname", "varchar", 14, 0, 0}}, 0, 'Y'},
        {"u1", "vw", {{"x", "integer", 4, 0, 0}, {"y", "varchar", 10, 0, 0}}, 1, 'Y'},
        {"u1", "bad", {{"z", "integer", 4, 0, 0}}, 0, 'N'},
        {"u2", "o", {{"x", "integer", 4, 0, 0}}, 0, 'Y'},
        {"", "r", {{"q", "integer", 4, 0, 0}}, 0, 'Y'}, // behind the link lnk
    };
    return tables;
}

const fake_table *find(const char *owner, const char *name, bool remote) {
    for (const auto &t : catalog()) {
        bool is_remote = t.owner[0] == '\0';
        if (is_remote != remote || std::strcmp(t.name, name) != 0)
            continue;
        if (remote || std::strcmp(t.owner, owner) == 0)
            return &t;
    }
    return nullptr;
}

int table_index(const fake_table *t) { return static_cast<int>(t - catalog().data()); }

void copy_name(char *to, const char *from) { ddm_name_copy(to, from, DDM_NAME); }

} // namespace

void (*fake_ddm_hook)() = nullptr;

void ddm_get_tblid(status_t &st, const char *owner, tblinfo_t *tbl, int) {
    if (fake_ddm_hook)
        fake_ddm_hook();
    const fake_table *t = find(owner, tbl->tblname, tbl->remote != 0);
    if (!t) {
        st = ST_TBL_NOTFOUND;
        return;
    }
    copy_name(tbl->owner, owner);
    tbl->view = static_cast<std::uint8_t>(t->view);
    tbl->tbl_status = t->status;
    tbl->tblid = rssid_t(100 + table_index(t));
    tbl->rssid = 100 + table_index(t);
    tbl->tplhdl = nullptr;
    tbl->rsshdl = nullptr;
    st = ST_OK;
}

void ddm_get_flds(status_t &st, const char *owner, const char *tbl, dblink_t *link,
                  ddm_col_t ***cols, int *count) {
    static std::vector<ddm_col_t> recs;
    static std::vector<ddm_col_t *> ptrs;
    const fake_table *t = find(owner, tbl, link != nullptr);
    *cols = nullptr;
    *count = 0;
    if (!t) {
        st = ST_TBL_NOTFOUND;
        return;
    }
    recs.assign(t->cols.size(), ddm_col_t{});
    ptrs.clear();
    for (std::size_t i = 0; i < t->cols.size(); ++i) {
        ddm_col_t &c = recs[i];
        copy_name(c.name, t->cols[i].name);
        copy_name(c.tyname, t->cols[i].type);
        c.width = t->cols[i].width;
        c.scale = t->cols[i].scale;
        c.notnull = static_cast<std::uint8_t>(t->cols[i].notnull);
        c.colid = rssid_t(static_cast<int>(i) + 1);
        ptrs.push_back(&c);
    }
    *cols = ptrs.data();
    *count = static_cast<int>(ptrs.size());
    st = ST_OK;
}

void ddm_get_fldid(status_t &st, const char *owner, const char *tbl, dblink_t *link,
                   fldinfo_t *fld) {
    const fake_table *t = find(owner, tbl, link != nullptr);
    st = ST_COL_NOTFOUND;
    if (!t)
        return;
    for (std::size_t i = 0; i < t->cols.size(); ++i) {
        const fake_col &c = t->cols[i];
        if (std::strcmp(c.name, fld->colname) != 0)
            continue;
        copy_name(fld->owner, owner);
        copy_name(fld->tyname, c.type);
        fld->width = c.width;
        fld->scale = c.scale;
        fld->notnull = static_cast<std::uint8_t>(c.notnull);
        fld->colid = rssid_t(static_cast<int>(i) + 1);
        st = ST_OK;
        return;
    }
}

void ddm_get_syninfo(status_t &st, tblinfo_t *tbl) {
    st = ST_TBL_NOTFOUND;
    if (std::strcmp(tbl->tblname, "syn") == 0) {
        copy_name(tbl->tblname, "t");
        st = ST_OK;
    } else if (std::strcmp(tbl->tblname, "rsyn") == 0) {
        copy_name(tbl->tblname, "r");
        copy_name(tbl->linkname, "lnk");
        tbl->owner[0] = '\0';
        tbl->remote = 1;
        st = ST_OK;
    }
}

void ddm_get_dblink(status_t &st, const char *owner, const char *link, dblink_t *rec) {
    if (std::strcmp(link, "lnk") != 0) {
        st = ST_LINK_NOTFOUND;
        return;
    }
    copy_name(rec->owner, owner);
    copy_name(rec->linkname, link);
    copy_name(rec->ruser, "scott");
    st = ST_OK;
}

void ddm_get_procinfo(status_t &st, const char *name, char *, ptr_list_t **cols, int *results) {
    *cols = nullptr;
    *results = 0;
    if (std::strcmp(name, "p1") != 0) {
        st = ST_PROC_NOTFOUND;
        return;
    }
    auto *list = new (on_heap) ptr_list_t(0);
    struct {
        const char *name, *type;
        int length, nullable;
    } params[] = {{"n", "integer", 4, 0}, {"s", "varchar", 5, 1}};
    for (const auto &p : params) {
        auto *c = static_cast<ddm_proccol_t *>(hm_alloc(sizeof(ddm_proccol_t)));
        copy_name(c->name, p.name);
        c->coltype = 2;
        copy_name(c->tyname, p.type);
        c->length = p.length;
        c->nullable = static_cast<std::uint8_t>(p.nullable);
        list->append(&c->link, c);
    }
    *cols = list;
    st = ST_OK;
}
