// Catalog and authority statements: construction and release.
#include "engine/front/model/cmd_ddl.h"

#include "engine/runtime/storage.h"
#include "engine/runtime/heap.h"

#include <cstring>

namespace {

// The limit is fixed at DDM_NAME, so the target has to be an array of that size. A null source
// gives an empty name, which the callers below rely on for optional names.
void name_copy(char *to, const char *from) { ddm_name_copy(to, from, DDM_NAME); }

// An engine-heap copy of the first n characters of text with a terminator; null when the
// block cannot be had.
char *text_copy(const char *text, int n) {
    // A negative length counts as 0: for n = -1 one byte is allocated and the result is an empty
    // string, not a null pointer.
    if (n < 0)
        n = 0;
    // One byte more than the text, for the terminator: n = 20 takes 21 bytes and the terminator
    // goes to t[20]. The copy does not stop at a terminator inside the text, so the source must
    // have n readable bytes.
    auto *t = static_cast<char *>(hm_alloc(static_cast<std::size_t>(n) + 1));
    if (!t)
        return nullptr;
    if (text)
        std::memcpy(t, text, static_cast<std::size_t>(n));
    t[n] = '\0';
    return t;
}

// Releases a list's elements by its ownership, then the list object.
void free_list(ptr_list_t *list) {
    // Null is an ordinary case: a key that no foreign key refers to has no name list.
    if (!list)
        return;
    // The elements go first, because they are reached through the list object that the next call
    // releases.
    list->free_items();
    ptr_list_delete(list);
}

// Frees the elements of a list whose elements are also its nodes (reading each link first).
template <class T, class Each>
void free_elements(ptr_list_t *list, Each each) {
    // For lists whose elements hold further blocks. The callback releases what an element owns;
    // the element and then the list header are released here.
    if (!list)
        return;
    pl_node_t *n = list->head();
    for (int i = 0, c = list->count(); i < c; ++i) {
        // The link lies inside the element that hm_free is about to release, so it has to be read
        // before that.
        pl_node_t *next = n->next;
        auto *e = static_cast<T *>(n->item);
        // Must run before hm_free, which gives back the block without running a destructor; the
        // pointers inside the element would be lost.
        each(e);
        hm_free(e);
        n = next;
    }
    hm_free(list);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CREATE TABLE

sql_crtbl_t::sql_crtbl_t(const char *n1, const char *n2, const char *n3, sql_fdeflist_t *cols, std::int16_t v1,
                         std::int16_t v2, int textlen, const char *text, const qexpinfo_t &q, ptr_list_t *cnstrs,
                         ptr_list_t *defs2, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, const char *seg,
                         const char *n5)
    : v1(v1), v2(v2), cols(cols), textlen(textlen), qe(q), cnstrs(cnstrs), defs2(defs2), b1(b1), b2(b2), b3(b3) {
    // The first two arguments are stored in exchanged positions: names[0] holds n2 and names[1]
    // holds n1. Code that reads names must use this order.
    name_copy(names[0], n2);
    name_copy(names[1], n1);
    name_copy(names[2], n3);
    // If the block cannot be had, text stays null while the member textlen keeps the caller's
    // count, so textlen alone does not prove that there is text.
    this->text = text_copy(text, textlen);
    name_copy(segname, seg ? seg : "default");
    name_copy(name5, n5);
}

sql_crtbl_t::~sql_crtbl_t() {
    delete rss;
    free_elements<sql_fdef_t>(cols, [](sql_fdef_t *f) { hm_free(f->dflt); });
    free_elements<sql_cnstdef_t>(cnstrs, [](sql_cnstdef_t *c) {
        free_list(c->info.keycols);
        free_list(c->info.refcols);
        hm_free(c->info.chktext);
    });
    // The key of such an element points to a constraint of cnstrs, whose elements were released
    // just above. Only the element's own list may be touched here.
    free_elements<sql_def2_t>(defs2, [](sql_def2_t *d) { free_list(d->list); });
    hm_free(text);
}

qexpinfo_t *sql_crtbl_t::vm_get_qexpinfo() { return &qe; }

// ---------------------------------------------------------------------------------------------
// RENAME, UPDATE STATISTICS, CREATE and DROP INDEX

sql_rename_t::sql_rename_t(const char *n1, const char *n2, const char *n3, const char *n4, std::int32_t v) : v(v) {
    // Unlike CREATE TABLE, the names keep the order of the arguments.
    const char *from[] = {n1, n2, n3, n4};
    for (int i = 0; i < 4; ++i)
        name_copy(names[i], from[i]);
}

sql_updtstat_t::sql_updtstat_t() : form(0), v(0) {
    for (auto &n : names)
        n[0] = '\0';
    ids[0] = rssid_t(0);
    ids[1] = rssid_t(-1);
}

sql_updtstat_t::sql_updtstat_t(const char *owner, const char *tbl, std::int32_t v, rssid_t id1, rssid_t id2)
    : form(1), v(v) {
    // form is 1 here as in the four-name constructor, so it does not tell the two apart; this one
    // leaves the last two names empty.
    name_copy(names[0], owner);
    name_copy(names[1], tbl);
    names[2][0] = names[3][0] = '\0';
    ids[0] = id1;
    ids[1] = id2;
}

sql_updtstat_t::sql_updtstat_t(const char *n1, const char *n2, const char *n3, const char *n4, std::int32_t v,
                               rssid_t id1, rssid_t id2)
    : form(1), v(v) {
    const char *from[] = {n1, n2, n3, n4};
    for (int i = 0; i < 4; ++i)
        name_copy(names[i], from[i]);
    ids[0] = id1;
    ids[1] = id2;
}

sql_crindex_t::sql_crindex_t(const idxdesc_t &r) : req(r) {}
// Deletes a handle that is still held; deleting null does nothing. Code that releases the handle
// earlier must set rss to null, or it would be deleted twice.
sql_crindex_t::~sql_crindex_t() { delete rss; }
bool sql_crindex_t::is_ddl() { return true; }

sql_drindex_t::sql_drindex_t(const idxdesc_t &r) : req(r) {}
sql_drindex_t::~sql_drindex_t() { delete rss; }
bool sql_drindex_t::is_ddl() { return true; }

// ---------------------------------------------------------------------------------------------
// DROP TABLE, DROP VIEW, CREATE VIEW, ALTER TABLE

sql_drtbl_t::sql_drtbl_t(const char *n, const tblinfo_t &t) {
    name_copy(name, n);
    // Fills the statement's own table record, which the destructor hands to tblinfo_free.
    tblinfo_copy(&tbl, &t);
}

sql_drtbl_t::~sql_drtbl_t() { tblinfo_free(&tbl); }
bool sql_drtbl_t::is_ddl() { return true; }

sql_drview_t::sql_drview_t(const char *n, const tblinfo_t &t) {
    name_copy(name, n);
    tblinfo_copy(&tbl, &t);
}

sql_drview_t::~sql_drview_t() { tblinfo_free(&tbl); }
bool sql_drview_t::is_ddl() { return true; }

sql_crview_t::sql_crview_t(const char *n1, const char *n2, const char *n3, sql_idlist *cols, const qexpinfo_t &q,
                           std::uint8_t chk, const char *text, int textlen)
    : cols(cols), chk(chk), textlen(textlen), qe(q) {
    name_copy(names[0], n2);
    name_copy(names[1], n1);
    name_copy(names[2], n3);
    this->text = text_copy(text, textlen);
}

// cols is null for a view that names no columns, and defs is null until something sets it after
// construction; free_elements passes over both cases.
sql_crview_t::~sql_crview_t() {
    free_elements<id_item_t>(cols, [](id_item_t *) {});
    free_elements<sql_fdef_t>(defs, [](sql_fdef_t *f) { hm_free(f->dflt); });
    hm_free(text);
}

qexpinfo_t *sql_crview_t::vm_get_qexpinfo() { return &qe; }

sql_alttbl_t::sql_alttbl_t(const char *n, const tblinfo_t &t, std::int32_t kind, sql_fdeflist_t *cols,
                           const altinfo_t &it)
    : kind(kind), cols(cols) {
    name_copy(name, n);
    tblinfo_copy(&tbl, &t);
    altinfo_copy(&item, &it);
}

sql_alttbl_t::~sql_alttbl_t() { tblinfo_free(&tbl); }
bool sql_alttbl_t::is_ddl() { return true; }

// ---------------------------------------------------------------------------------------------
// Privileges, synonyms, links, storage requests

sql_grant_t::sql_grant_t(const sql_privreq_t &r) : req(r) {}
sql_grant_t::~sql_grant_t() { tblinfo_free(&req.tbl); }
sql_revoke_t::sql_revoke_t(const sql_privreq_t &r) : req(r) {}
sql_revoke_t::~sql_revoke_t() { tblinfo_free(&req.tbl); }

sql_crsyn_t::sql_crsyn_t(const char *n1, const char *n2, const char *n3, const char *n4, const char *n5, std::uint8_t b,
                         std::int16_t count, const char *n6)
    : b(b), count(count) {
    name_copy(names[0], n2);
    name_copy(names[1], n1);
    name_copy(names[2], n3);
    name_copy(names[3], n4);
    name_copy(name5, n5);
    // With count 0 a null is passed on, so name6 becomes empty whatever n6 holds.
    name_copy(name6, count != 0 ? n6 : nullptr);
}

sql_drsyn_t::sql_drsyn_t(const char *n1, const char *n2, std::uint8_t b) : b(b) {
    // The same exchange as in CREATE SYNONYM, so names[0] and names[1] take their arguments alike
    // in both statements.
    name_copy(names[0], n2);
    name_copy(names[1], n1);
}

sql_crdblink_t::sql_crdblink_t(const char *n1, const char *n2, const char *n3, const char *n4, const char *c,
                               std::uint8_t pub)
    : pub(pub) {
    const char *from[] = {n1, n2, n3, n4};
    for (int i = 0; i < 4; ++i)
        name_copy(names[i], from[i]);
    // conn has its own size of 101 bytes, so up to 100 characters fit before the terminator;
    // name_copy would cut at the shorter name length.
    ddm_name_copy(conn, c, sizeof conn);
}

// A plain memset just before the object ends could be dropped by the compiler as a store nobody
// reads; explicit_bzero is not. It clears the whole array, not just the characters up to the
// terminator.
sql_crdblink_t::~sql_crdblink_t() { explicit_bzero(names[3], sizeof names[3]); }

sql_drdblink_t::sql_drdblink_t(const char *n1, const char *n2, std::uint8_t pub) : pub(pub) {
    // Stored in argument order, without the exchange made for synonyms.
    name_copy(names[0], n1);
    name_copy(names[1], n2);
}

sql_stgreq6_t::sql_stgreq6_t(const char *n, const tsinfo_t &t) : ts(t) { name_copy(name, n); }
sql_stgreq7_t::sql_stgreq7_t(const char *n, const tsinfo_t &t) : ts(t) { name_copy(name, n); }
bool sql_stgreq7_t::is_ddl() { return true; }

sql_stgreq8_t::sql_stgreq8_t(const char *n, const char *p) {
    name_copy(name, n);
    // path is longer than a name, so the limit comes from the array itself.
    ddm_name_copy(path, p, sizeof path);
}

bool sql_stgreq8_t::is_ddl() { return true; }

// Out of line, so that the tables of operations of these classes are made here with the
// classes, wherever their operations are given.
sql_rename_t::~sql_rename_t() = default;
sql_updtstat_t::~sql_updtstat_t() = default;
sql_grantdb_t::~sql_grantdb_t() = default;
sql_revokedb_t::~sql_revokedb_t() = default;
sql_lktbl_t::~sql_lktbl_t() = default;
sql_crsyn_t::~sql_crsyn_t() = default;
sql_drsyn_t::~sql_drsyn_t() = default;
sql_drdblink_t::~sql_drdblink_t() = default;
sql_stgreq6_t::~sql_stgreq6_t() = default;
