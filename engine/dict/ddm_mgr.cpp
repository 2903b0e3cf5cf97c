// The dictionary manager: start-up, catalog version and caches, table descriptors and column
// lists, storage ids, the temporary table space and the last view id.
#include "engine/dict/ddm_impl.h"

#include "engine/dict/catrun.h"
#include "engine/dict/remt.h"
#include "engine/runtime/lists.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

bool started = false;
qre_uid_t stamp{};       // the catalog version the caches were filled under
qre_uid_t req_version{}; // the request's catalog version (ddm_set_stmtuid)
// 65535 means that the id has not been obtained yet; ddm_get_tmp_tsid fills it and ddm_shutdown
// sets it back.
std::uint16_t tmp_tsid = 65535;

// Scratch records for the column list being read, allocated on first use and reused by later
// lists. A record owns its literal default until fld_entry_new passes that text to a cache entry.
// The lists of built-in tables are handed out straight from here.
ddm_col_t *work_cols[DDM_MAXCOLS];

// ---- Cache entries ----

// The owner's first character or'ed with the table name's first four, as signed bytes.
std::uint16_t name_hash(const char *owner, const char *tblname, unsigned buckets) {
    // Owner "a" with table "bcde" gives 0x61|0x62|0x63|0x64|0x65 = 0x67 = 103, which is bucket 3
    // of 50 or 103 of 300. A byte above 127 makes h negative, so it is cast to unsigned before the
    // remainder to stay a valid bucket.
    int h = static_cast<signed char>(owner[0]);
    for (int i = 0; i < 4 && tblname[i]; ++i)
        h |= static_cast<signed char>(tblname[i]);
    return static_cast<std::uint16_t>(static_cast<unsigned>(h) % buckets);
}

bool same(const char *a, const char *b) { return std::strcmp(a, b) == 0; }

// The cached descriptor and the mark of its last lock. table_hit compares the stamp with the
// current transaction to decide whether the table must be locked again.
struct tbl_entry_t {
    qre_uid_t stamp; // the transaction that last used the entry
    tblinfo_t tbl;
};

void tbl_free(void *object) { ddm_free(object); }
std::uint16_t tbl_hash(const void *object) {
    const auto &t = static_cast<const tbl_entry_t *>(object)->tbl;
    return name_hash(t.owner, t.tblname, 50);
}
// Answers nonzero for a match, the reverse of strcmp. It reads the two names and nothing else, so
// a probe needs no other field filled.
int tbl_compare(const void *cached, const void *probe) {
    const auto &a = static_cast<const tbl_entry_t *>(cached)->tbl;
    const auto &b = static_cast<const tbl_entry_t *>(probe)->tbl;
    return same(a.tblname, b.tblname) && same(a.owner, b.owner);
}

// Frees the first count columns with their defaults, then the array and the entry. fld_entry_new
// also uses it on a half-built entry, so count must not exceed the columns really stored.
void fld_free(void *object) {
    auto *e = static_cast<ddm_fld_entry_t *>(object);
    for (int i = 0; i < e->count; ++i) {
        if (e->cols[i]) {
            ddm_free(e->cols[i]->dflt);
            ddm_free(e->cols[i]);
        }
    }
    ddm_free(e->cols);
    ddm_free(e);
}
// The link name is left out of the hash, so a local table and a remote one of the same name share
// a bucket; fld_compare tells them apart.
std::uint16_t fld_hash(const void *object) {
    const auto *e = static_cast<const ddm_fld_entry_t *>(object);
    return name_hash(e->owner, e->tblname, 300);
}
int fld_compare(const void *cached, const void *probe) {
    const auto *a = static_cast<const ddm_fld_entry_t *>(cached);
    const auto *b = static_cast<const ddm_fld_entry_t *>(probe);
    return same(a->tblname, b->tblname) && same(a->owner, b->owner) && same(a->linkname, b->linkname);
}

gc_t *tbl_cache = nullptr;
gc_t *fld_cache = nullptr;
gc_t *idx_cache = nullptr;

// The table entry and the column list the last lookups found, kept for the next ones: the
// lookups of a statement ask for the same table again and again, and so do the statements that
// follow. Each serves as the caches would have answered while they keep it (nothing entered or
// left them since); a lookup that traces asks the caches.
struct last_found_t {
    tbl_entry_t *tbl = nullptr;
    const ddm_fld_entry_t *flds = nullptr;
} last_found;

// The kept pointers are borrowed from the caches, which may free an entry on an insert or a flush.
// Call this before either, or the next lookup could read freed memory.
void forget_last_found() { last_found = {}; }

// A kept name holds at most DDM_NAME - 1 characters before its terminator, so a longer name is
// compared by the part that could have been kept.
bool same_name(const char *kept, const char *name) { return std::strncmp(kept, name, DDM_NAME - 1) == 0; }

tbl_entry_t *last_tbl_of(const char *owner, const char *tblname) {
    tbl_entry_t *e = last_found.tbl;
    if (!e || trace_out_wanted() || !same_name(e->tbl.tblname, tblname) || !same_name(e->tbl.owner, owner))
        return nullptr;
    // A stale entry is not served: null sends the caller down the full lookup, where ddm_get_tblid
    // empties the caches.
    return ddm_cache_stale() ? nullptr : e;
}

// Whether the table entry found last is the table's and locked in this transaction: a lookup
// of it would answer the entry and do nothing else.
bool last_tbl_locked(const char *owner, const char *tblname) {
    // Equal stamps mean that table_hit would return without asking for a lock, which is what lets
    // ddm_get_flds skip ddm_get_tblid.
    const tbl_entry_t *e = last_tbl_of(owner, tblname);
    return e && uid_same(e->stamp, cat_transid());
}

// The counterpart of last_tbl_of for column lists, with the link name as part of the key. It says
// nothing about the table's lock; ddm_get_flds sees to that.
const ddm_fld_entry_t *last_flds_of(const char *owner, const char *tblname, const char *linkname) {
    const ddm_fld_entry_t *e = last_found.flds;
    if (!e || trace_out_wanted() || !same_name(e->tblname, tblname) || !same_name(e->owner, owner) ||
        !same_name(e->linkname, linkname))
        return nullptr;
    return ddm_cache_stale() ? nullptr : e;
}

gc_t *cache_new(int entries, int buckets, gc_free_fn f, gc_hash_fn h, gc_compare_fn c) {
    void *mem = ddm_alloc(sizeof(gc_t));
    if (!mem)
        return nullptr;
    // The cache is built in memory from ddm_alloc, so it must be ended by an explicit destructor
    // call and ddm_free, here and in cache_delete, and not by delete.
    auto *cache = new (mem) gc_t(entries, buckets, f, h, c);
    if (!cache->valid()) {
        cache->~gc_t();
        ddm_free(mem);
        return nullptr;
    }
    return cache;
}

// Flushes the entries before the cache itself goes. The pointer is taken by reference and set to
// null, so a second call does nothing.
void cache_delete(gc_t *&cache) {
    if (!cache)
        return;
    cache->gc_flush();
    cache->~gc_t();
    ddm_free(cache);
    cache = nullptr;
}

// From isolation level 2 up the version is the process's own, below that the one the request
// brought through ddm_set_stmtuid. Staleness and the stamp of a reset both come from here, so they
// follow the same rule.
const qre_uid_t &current_version() {
    int level = cat_isolation();
    return level >= 2 ? *proc_uid2() : req_version;
}

// ---- Locks ----

// Locks a table at isolation levels 2 and 3 (never a view); lock 1 asks for a shared lock.
status_t lock_table(const tblinfo_t &tbl, int lock) {
    if (cat_isolation() < 2 || tbl.view)
        return ST_OK;
    rss_hdl_t *rss = nullptr;
    if (rss_hdl_ctor(nullptr, tbl.rssid, &rss) != ST_OK || !rss) {
        err_trace(MOD_DDM, "ddm_get_tblid", "rss_hdl_ctor");
        if (!rss)
            return ST_NOMEM;
    }
    tpl_hdl_t *tpl = nullptr;
    status_t st = rss->tpl_hdl_ctor(0, tbl.tblid, &tpl);
    // A constructor that succeeds without giving a handle is taken as a missing table.
    if (st == ST_OK && !tpl)
        st = ST_TBL_NOTFOUND;
    if (st == ST_OK) {
        st = tpl->lock_table(lock == 0 ? 1 : 0, 0);
        // Storage that doesn't implement table locks is accepted as if the lock had been granted.
        if (st == ST_NOTIMPL)
            st = ST_OK;
    }
    // Both handles are local to this call. delete on a null pointer does nothing, so the path
    // without a tpl handle needs no branch of its own.
    delete tpl;
    delete rss;
    return st;
}

// ---- Table descriptors ----

void fill_flags(tblinfo_t *tbl, const char *flags) {
    tbl->has_pcnstrs = flags[0];
    tbl->has_fcnstrs = flags[1];
    tbl->has_ccnstrs = flags[2];
    tbl->has_ucnstrs = flags[3];
    tbl->tbl_status = flags[4];
}

// The catalog part of a descriptor from a cached one.
void copy_catalog_part(tblinfo_t *to, const tblinfo_t &from) {
    ddm_name_copy(to->owner, from.owner, DDM_NAME);
    to->segid = from.segid;
    to->tblid = from.tblid;
    to->rssid = from.rssid;
    to->view = from.view;
    to->chkopt = from.chkopt;
    to->system = from.system;
    to->has_pcnstrs = from.has_pcnstrs;
    to->has_fcnstrs = from.has_fcnstrs;
    to->has_ccnstrs = from.has_ccnstrs;
    to->has_ucnstrs = from.has_ucnstrs;
    to->tbl_status = from.tbl_status;
    to->last = from.last;
    to->tplhdl = nullptr;
    to->rsshdl = nullptr;
}

// Statement 1001 for (owner, table): 0 and the catalog part in *row, or the answer.
status_t read_systables(const char *owner, const char *tblname, tblinfo_t *row) {
    cat_vars_t in;
    in.in_text(owner).in_text(tblname);
    std::int32_t id = 0, segid = 0, rssid = 0;
    char type[2], flags[5][2];
    cat_vars_t out;
    out.out_int(&id).out_int(&segid).out_int(&rssid).out_text(type, 2);
    for (auto &f : flags)
        out.out_text(f, 2);
    cat_cursor_t cur(cat_stmt(1001));
    status_t st = cur.open(&in);
    if (st != ST_OK)
        return st;
    st = cur.fetch(out);
    if (cur.close("ddm_get_tblid") != ST_OK)
        return -1;
    if (st == ST_NODATA)
        return ST_TBL_NOTFOUND;
    if (st != ST_OK)
        return st;
    // The row is filled after both the fetch and the close succeeded. The names are the ones asked
    // for, since the statement's outputs here don't include them.
    ddm_name_copy(row->owner, owner, DDM_NAME);
    ddm_name_copy(row->tblname, tblname, DDM_NAME);
    row->segid = static_cast<std::int16_t>(segid);
    row->tblid = rssid_t(id);
    row->rssid = rssid;
    char f5[5] = {flags[0][0], flags[1][0], flags[2][0], flags[3][0], flags[4][0]};
    fill_flags(row, f5);
    char t = type[0];
    // The type letter counts in either case: V is a view, C a view that also sets chkopt, S a
    // system table. So "c" gives view 1, chkopt 1 and system 0.
    row->view = (t == 'V' || t == 'v' || t == 'C' || t == 'c') ? 1 : 0;
    row->chkopt = (t == 'C' || t == 'c') ? 1 : 0;
    row->system = (t == 'S' || t == 's') ? 1 : 0;
    row->last = 0;
    return ST_OK;
}

// ---- Column lists ----

// The kind of a stored default; a literal's text into *text (allocated), else null.
status_t default_of(const char *stored, std::int32_t ind, std::int32_t &kind, char **text) {
    *text = nullptr;
    kind = DDM_DFLT_NONE;
    // A null column (indicator -1) means no default, which differs from a stored empty text: that
    // one becomes an empty literal.
    if (ind == -1)
        return ST_OK;
    static const struct {
        const char *word;
        std::int32_t kind;
    } words[] = {
        {"user", DDM_DFLT_USER},       {"sysdate", DDM_DFLT_SYSDATE},
        {"systime", DDM_DFLT_SYSTIME}, {"systimestamp", DDM_DFLT_SYSTIMESTAMP},
        {"uid", DDM_DFLT_UID},
    };
    // The words match whole and in lower case. A stored user without quotes is the keyword, while
    // "user" in its quotes matches no word and becomes a literal.
    for (const auto &w : words)
        if (same(stored, w.word)) {
            kind = w.kind;
            return ST_OK;
        }
    kind = DDM_DFLT_LITERAL;
    std::size_t n = std::strlen(stored);
    char body[256];
    // One enclosing pair of quotes is removed: the five characters "abc" give abc. The length test
    // keeps a lone quote from counting as both ends. The stored text is at most 250 characters, as
    // read_syscolumns reads it into 251 bytes, so body has room.
    if (n >= 2 && stored[0] == '"' && stored[n - 1] == '"') {
        std::memcpy(body, stored + 1, n - 2);
        body[n - 2] = '\0';
        stored = body;
    }
    *text = ddm_text_copy(stored);
    // The kind is already set to literal when the copy fails, so the status must be checked before
    // kind and text are used.
    return *text ? status_t(ST_OK) : status_t(ST_NOMEM);
}

// Frees the default before the memset would lose its pointer. A text that was passed to a cache
// entry isn't touched, because fld_entry_new has cleared the pointer here.
void clear_work_col(ddm_col_t *c) {
    ddm_free(c->dflt);
    std::memset(static_cast<void *>(c), 0, sizeof *c);
}

status_t fill_builtin_cols(const ddm_builtin_tbl_t &b, int &count) {
    for (int i = 0; i < b.ncols; ++i) {
        ddm_col_t *c = ddm_work_col(i);
        if (!c)
            return ST_NOMEM;
        ddm_name_copy(c->name, b.cols[i].name, DDM_NAME);
        ddm_name_copy(c->tyname, b.cols[i].tyname, DDM_NAME);
        c->width = b.cols[i].width;
        c->scale = 0;
        // Built-in columns are numbered from 0 by their place in the table; ddm_get_fldid numbers
        // them the same way.
        c->colid = static_cast<std::int16_t>(i);
        c->notnull = b.cols[i].nullable ? 0 : 1;
    }
    count = b.ncols;
    return ST_OK;
}

// Statement 1006: the rows into the work records.
status_t read_syscolumns(const char *owner, const char *tblname, int &count) {
    cat_vars_t in;
    in.in_text(owner).in_text(tblname);
    std::int32_t id, width, scale, scale_ind = 0, dflt_ind = 0;
    char type[DDM_NAME], nullflag[2], name[DDM_NAME], dflt[251];
    cat_vars_t out;
    out.out_int(&id)
        .out_text(type, DDM_NAME)
        .out_int(&width)
        .out_int(&scale, &scale_ind)
        .out_text(nullflag, 2)
        .out_text(name, DDM_NAME)
        .out_text(dflt, sizeof dflt, &dflt_ind);
    cat_cursor_t cur(cat_stmt(1006));
    status_t st = cur.open(&in);
    if (st != ST_OK)
        return st;
    count = 0;
    while ((st = cur.fetch(out)) == ST_OK) {
        // Tested before a record is taken, so a table of exactly DDM_MAXCOLS columns passes and
        // the next row is the error.
        if (count >= DDM_MAXCOLS) {
            err_trace(MOD_DDM, "ddm_get_flds", "more than 500 columns");
            st = ST_INTERNAL;
            break;
        }
        ddm_col_t *c = ddm_work_col(count);
        if (!c) {
            st = ST_NOMEM;
            break;
        }
        ddm_name_copy(c->name, name, DDM_NAME);
        ddm_name_copy(c->tyname, type, DDM_NAME);
        c->width = width;
        c->scale = scale_ind == -1 ? 0 : scale;
        // Whatever is not an upper-case Y counts as not null.
        c->notnull = nullflag[0] == 'Y' ? 0 : 1;
        c->colid = static_cast<std::int16_t>(id);
        // The record takes over the allocated default text; clear_work_col frees it at the
        // record's next use unless a cache entry has taken it by then.
        st = default_of(dflt, dflt_ind, c->dkind, &c->dflt);
        ++count;
        if (st != ST_OK)
            break;
    }
    if (cur.close("ddm_get_flds") != ST_OK)
        return -1;
    // Running out of rows is the normal end. A table without column rows gives ST_OK with count 0,
    // which ddm_get_flds turns into ST_COL_NOTFOUND.
    return st == ST_NODATA ? status_t(ST_OK) : st;
}

// A cache entry with copies of the first count work records; a literal default passes from
// the work record to the entry.
ddm_fld_entry_t *fld_entry_new(const char *owner, const char *tblname, const char *linkname, int count) {
    auto *e = static_cast<ddm_fld_entry_t *>(ddm_alloc(sizeof(ddm_fld_entry_t)));
    if (!e)
        return nullptr;
    ddm_name_copy(e->owner, owner, DDM_NAME);
    ddm_name_copy(e->tblname, tblname, DDM_NAME);
    ddm_name_copy(e->linkname, linkname, DDM_NAME);
    e->cols = static_cast<ddm_col_t **>(ddm_alloc(sizeof(ddm_col_t *) * static_cast<std::size_t>(count)));
    if (!e->cols) {
        ddm_free(e);
        return nullptr;
    }
    // While the loop runs, a copied record and its work record point to the same default text. The
    // ownership is settled afterwards: the work records keep the texts if an allocation fails, and
    // the entry gets them once all copies exist.
    for (int i = 0; i < count; ++i) {
        auto *c = static_cast<ddm_col_t *>(ddm_alloc(sizeof(ddm_col_t)));
        if (!c) {
            for (int k = 0; k < i; ++k)
                e->cols[k]->dflt = nullptr; // still the work records'
            // Limits fld_free to the i columns already stored.
            e->count = i;
            fld_free(e);
            return nullptr;
        }
        *c = *work_cols[i];
        e->cols[i] = c;
    }
    e->count = count;
    // Without this the next clear_work_col would free a text that the cache entry still uses.
    for (int i = 0; i < count; ++i)
        work_cols[i]->dflt = nullptr; // now the entry's
    return e;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Shared with the index lookups and the remote tables

ddm_col_t *ddm_work_col(int i) {
    // An index out of range answers null without a report; a failed allocation is reported.
    if (i < 0 || i >= DDM_MAXCOLS)
        return nullptr;
    if (!work_cols[i]) {
        work_cols[i] = static_cast<ddm_col_t *>(ddm_alloc(sizeof(ddm_col_t)));
        if (!work_cols[i]) {
            err_trace(MOD_DDM, "ddm_get_flds", "No mem !");
            return nullptr;
        }
    } else {
        // A reused record still holds the column of an earlier list, so its default is freed and
        // its fields are zeroed. A new record needs neither, as ddm_alloc fills with zeros.
        clear_work_col(work_cols[i]);
    }
    return work_cols[i];
}

gc_t *ddm_idx_cache() { return idx_cache; }

void ddm_trace_line(const char *format, ...) {
    // A longer line is cut to 255 characters by vsnprintf.
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    trace_out(1, line);
}

// ---------------------------------------------------------------------------------------------
// Start-up and versions

void ddm_mgrinit(status_t &st) {
    // The schema name is loaded once. A failure is reported but doesn't stop the start-up.
    if (!sys_schema()[0] && sys_schema_load() != 0)
        err_trace(MOD_DDM, "ddm_mgrinit", "no system schema name");
    ddm_stmt_init();
    ddm_tmpl_init();
    stat_stmt_init();
    stat_tmpl_init();
    st = ST_OK;
    if (!started) {
        tbl_cache = cache_new(50, 50, tbl_free, tbl_hash, tbl_compare);
        // Each cache is tried only if the one before it was made, so a null idx_cache stands for a
        // failure of any of the three.
        fld_cache = tbl_cache ? cache_new(300, 300, fld_free, fld_hash, fld_compare) : nullptr;
        idx_cache = fld_cache ? ddm_idx_cache_new() : nullptr;
        if (!idx_cache) {
            err_trace(MOD_DDM, "ddm_mgrinit", "No mem !");
            st = ST_NOMEM;
        }
        started = true;
    }
    // Both versions start from the same id, so whichever one current_version picks, the caches
    // begin as not stale.
    stamp = *proc_uid2();
    req_version = *proc_uid2();
}

// Drops the kept pointers before the caches they point into, then frees the work records with
// their defaults. Clearing started lets a later ddm_mgrinit build the caches again.
void ddm_shutdown() {
    forget_last_found();
    cache_delete(tbl_cache);
    cache_delete(fld_cache);
    cache_delete(idx_cache);
    for (auto &c : work_cols) {
        if (c)
            ddm_free(c->dflt);
        ddm_free(c);
        c = nullptr;
    }
    ddm_idx_work_free();
    tmp_tsid = 65535;
    started = false;
}

// Just records the version. The caches are compared with it at the next lookup and emptied there
// if it differs.
void ddm_set_stmtuid(const qre_uid_t &version) { req_version = version; }

bool ddm_cache_stale() { return !uid_same(stamp, current_version()); }

// Stamps the caches with the current version and empties all three together, since one stamp
// covers them. The null test allows for a cache that was not created.
void ddm_reset_caches() {
    forget_last_found();
    stamp = current_version();
    for (gc_t *c : {tbl_cache, fld_cache, idx_cache})
        if (c)
            c->gc_flush();
}

void ddm_is_systbl(status_t &st, const char *owner, const char *tblname, std::uint8_t &is_sys) {
    // Both tests must hold: the owner is the system schema and the name starts with lower-case
    // "sys". A table of that name under another owner is not a system table.
    is_sys = same(owner, sys_schema()) && std::strncmp(tblname, "sys", 3) == 0;
    st = ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Table descriptors

namespace {

// A descriptor from its cache entry; the table is locked once in each transaction.
status_t table_hit(tbl_entry_t *e, tblinfo_t *tbl, int lock) {
    copy_catalog_part(tbl, e->tbl);
    const qre_uid_t trans = cat_transid();
    // The table was already locked in this transaction, so the descriptor alone is the answer.
    if (uid_same(e->stamp, trans))
        return ST_OK;
    status_t st = lock_table(*tbl, lock);
    // The stamp moves after a successful lock only, so a refused lock is asked for again at the
    // next lookup. The descriptor is filled in either case.
    if (st == ST_OK)
        e->stamp = trans;
    return st;
}

} // namespace

// Fills the descriptor for owner and tbl->tblname from the first source that knows the table: the
// built-in tables, the entry found last, the table cache, then statement 1001, whose row is
// cached. A table that is found is also locked as lock_table decides, so ST_OK covers both.
void ddm_get_tblid(status_t &st, const char *owner, tblinfo_t *tbl, int lock) {
    ddm_trace("DDM: ddm_get_tblid (%s,%s)", owner, tbl->tblname);
    // A remote table has no local id or lock; the descriptor is left untouched.
    if (tbl->remote) {
        st = ST_OK;
        return;
    }
    // Built-in tables bypass the cache, and with it the stamp, so their lock is requested at each
    // call.
    if (const ddm_builtin_tbl_t *b = ddm_builtin_tbl(owner, tbl->tblname)) {
        ddm_name_copy(tbl->owner, owner, DDM_NAME);
        tbl->segid = 0;
        tbl->tblid = rssid_t(b->id);
        tbl->rssid = 0;
        fill_flags(tbl, "NNNNY");
        tbl->system = 1;
        tbl->last = 0;
        tbl->tplhdl = nullptr;
        tbl->rsshdl = nullptr;
        st = lock_table(*tbl, lock);
        return;
    }
    if (!tbl_cache) {
        err_trace(MOD_DDM, "ddm_get_tblid", "no table cache");
        st = ST_NOMEM;
        return;
    }
    if (tbl_entry_t *e = last_tbl_of(owner, tbl->tblname)) {
        st = table_hit(e, tbl, lock);
        return;
    }
    // Only the two names are set, as tbl_hash and tbl_compare read nothing else.
    tbl_entry_t probe;
    ddm_name_copy(probe.tbl.owner, owner, DDM_NAME);
    ddm_name_copy(probe.tbl.tblname, tbl->tblname, DDM_NAME);
    bool stale = ddm_cache_stale();
    if (!stale) {
        if (auto *e = static_cast<tbl_entry_t *>(tbl_cache->gc_search(&probe))) {
            ddm_trace("DDM: Table cache hit");
            st = table_hit(e, tbl, lock);
            last_found.tbl = e;
            return;
        }
    } else {
        // With the caches emptied there is nothing to search, so the lookup goes straight to the
        // catalog.
        ddm_reset_caches();
    }
    // The row is read into a local descriptor, so the caller's stays as it was when the table
    // isn't found.
    tblinfo_t row;
    tblinfo_init(&row);
    st = read_systables(owner, tbl->tblname, &row);
    if (st != ST_OK)
        return;
    auto *e = static_cast<tbl_entry_t *>(ddm_alloc(sizeof(tbl_entry_t)));
    if (!e) {
        err_trace(MOD_DDM, "ddm_get_tblid", "No mem !");
        st = ST_NOMEM;
        return;
    }
    e->stamp = cat_transid();
    e->tbl = row;
    copy_catalog_part(tbl, row);
    ddm_trace("DDM: TBL_CACHE user: %s, table: %s, size %d", owner, tbl->tblname, static_cast<int>(sizeof *e));
    // The insert may push out the very entry that last_found points to. The new entry isn't kept
    // there; the next lookup finds it through the cache.
    forget_last_found();
    tbl_cache->gc_insert(e);
    st = lock_table(*tbl, lock);
}

// ---------------------------------------------------------------------------------------------
// Column lists

void ddm_get_flds(status_t &st, const char *owner, const char *tblname, const dblink_t *link, ddm_col_t **&cols,
                  int &count) {
    // Hands out a borrowed array: the caller must not free it or hold on to it across later
    // dictionary calls, which may drop the cache entry or reuse the work records. On failure cols
    // is null and count is 0.
    ddm_trace("DDM: ddm_get_flds (%s,%s)", owner, tblname);
    cols = nullptr;
    count = 0;
    const char *linkname = link ? link->linkname : "";
    // A remote table has no descriptor to look up: its column list needs no lock.
    if (const ddm_fld_entry_t *e = last_flds_of(owner, tblname, linkname);
        e && (linkname[0] || last_tbl_locked(owner, tblname))) {
        cols = e->cols;
        count = e->count;
        st = ST_OK;
        return;
    }
    tblinfo_t scratch;
    tblinfo_init(&scratch);
    ddm_name_copy(scratch.tblname, tblname, DDM_NAME);
    scratch.remote = linkname[0] ? 1 : 0; // a remote table is not in the local catalog
    // Called for its effects, not for the descriptor, which is dropped: a local table must exist
    // and be locked, and stale caches are emptied before they are searched below. For a remote
    // table it returns ST_OK at once.
    ddm_get_tblid(st, owner, &scratch, 1);
    if (st != ST_OK)
        return;
    if (const ddm_builtin_tbl_t *b = ddm_builtin_tbl(owner, tblname)) {
        // These columns stay in the work array and are not cached, so the next list that is read
        // overwrites them.
        st = fill_builtin_cols(*b, count);
        cols = st == ST_OK ? work_cols : nullptr;
        if (st != ST_OK)
            count = 0;
        return;
    }
    if (!fld_cache) {
        err_trace(MOD_DDM, "ddm_get_flds", "no column cache");
        st = ST_NOMEM;
        return;
    }
    // A second try for a local table whose columns were kept but whose lock belonged to an earlier
    // transaction. The lock is now settled, and st is still ST_OK from ddm_get_tblid.
    if (const ddm_fld_entry_t *e = last_flds_of(owner, tblname, linkname)) {
        cols = e->cols;
        count = e->count;
        return;
    }
    ddm_fld_entry_t probe;
    ddm_name_copy(probe.owner, owner, DDM_NAME);
    ddm_name_copy(probe.tblname, tblname, DDM_NAME);
    ddm_name_copy(probe.linkname, linkname, DDM_NAME);
    if (auto *e = static_cast<ddm_fld_entry_t *>(fld_cache->gc_search(&probe))) {
        ddm_trace("DDM: Flds cache hit");
        cols = e->cols;
        count = e->count;
        last_found.flds = e;
        return;
    }
    int n = 0;
    if (linkname[0]) {
        ddm_trace("DDM: ddm_get_flds entering 1");
        // The remote columns have to arrive in the work array, with their number in n, because the
        // sort and the copy below read them from there.
        st = rem_get_flds(owner, tblname, link, DDM_MAXCOLS, n);
        if (st != ST_OK) {
            ddm_trace("DDM: ddm_get_flds exiting 1");
            return;
        }
    } else {
        st = read_syscolumns(owner, tblname, n);
        if (st != ST_OK)
            return;
    }
    if (n == 0) {
        ddm_trace("DDM: ddm_get_flds exiting 2");
        st = ST_COL_NOTFOUND;
        return;
    }
    // Orders the columns by colid, whatever order the rows came in. The sort swaps pointers, so
    // the records aren't copied and each stays in the array once.
    if (n > 1)
        std::sort(work_cols, work_cols + n, [](const ddm_col_t *a, const ddm_col_t *b) { return a->colid < b->colid; });
    // The entry gets its own copies, so the list outlives the next use of the work array.
    ddm_fld_entry_t *e = fld_entry_new(owner, tblname, linkname, n);
    if (!e) {
        err_trace(MOD_DDM, "ddm_get_flds", "No mem !");
        st = ST_NOMEM;
        return;
    }
    ddm_trace("DDM: FLD_CACHE user: %s, table: %s, size %d", owner, tblname, n);
    forget_last_found();
    fld_cache->gc_insert(e);
    cols = e->cols;
    count = e->count;
}

void ddm_get_fldid(status_t &st, const char *owner, const char *tblname, const dblink_t *link, fldinfo_t *fld) {
    ddm_trace("DDM: ddm_get_fldid (%s,%s,%s)", owner, tblname, fld->colname);
    // Shared by the built-in and the general path. It runs once a column is found, so a failed
    // lookup leaves fld unchanged.
    auto fill = [&](const ddm_col_t &c) {
        ddm_name_copy(fld->owner, owner, DDM_NAME);
        ddm_name_copy(fld->tblname, tblname, DDM_NAME);
        fld->colid = rssid_t(c.colid);
        ddm_name_copy(fld->tyname, c.tyname, DDM_NAME);
        fld->width = c.width;
        fld->scale = c.scale;
        fld->notnull = c.notnull;
    };
    // A built-in column is answered from the static table, without a lock or the work array. An
    // unknown column name falls through to ddm_get_flds, whose list doesn't have it either, and
    // ends as ST_COL_NOTFOUND.
    if (const ddm_builtin_tbl_t *b = ddm_builtin_tbl(owner, tblname)) {
        for (int i = 0; i < b->ncols; ++i)
            if (same(b->cols[i].name, fld->colname)) {
                ddm_col_t c{};
                ddm_name_copy(c.tyname, b->cols[i].tyname, DDM_NAME);
                c.width = b->cols[i].width;
                c.colid = static_cast<std::int16_t>(i);
                c.notnull = b->cols[i].nullable ? 0 : 1;
                fill(c);
                st = ST_OK;
                return;
            }
    }
    ddm_col_t **cols;
    int count;
    ddm_get_flds(st, owner, tblname, link, cols, count);
    if (st != ST_OK)
        return;
    for (int i = 0; i < count; ++i)
        if (same(cols[i]->name, fld->colname)) {
            fill(*cols[i]);
            // st is still ST_OK from ddm_get_flds.
            return;
        }
    st = ST_COL_NOTFOUND;
}

// ---------------------------------------------------------------------------------------------
// Storage id, temporary table space, last view id

void ddm_get_rssid(status_t &st, std::uint16_t tblid, std::int32_t &rssid) {
    ddm_trace("DDM: ddm_get_rss (%d)", tblid);
    rssid = 0;
    st = ST_OK;
    // The built-in tables have storage id 0, the same value that ddm_get_tblid gives them, and
    // need no statement.
    if (ddm_builtin_tbl_by_id(tblid))
        return;
    cat_vars_t in;
    in.in_small(tblid, 4);
    std::int32_t value = 0;
    cat_vars_t out;
    out.out_int(&value);
    cat_cursor_t cur(cat_stmt(1115));
    st = cur.open(&in);
    if (st != ST_OK)
        return;
    status_t fetched = cur.fetch(out);
    if (cur.close("ddm_get_rssid") != ST_OK) {
        st = -1;
        return;
    }
    // A table without a row is an error here, unlike in ddm_get_viewid; rssid stays 0.
    if (fetched != ST_OK) {
        err_trace(MOD_DDM, "ddm_get_rssid", fetched == ST_NODATA ? "no row" : "fetch error");
        st = -1;
        return;
    }
    rssid = value;
}

// The id is asked for once and then kept until ddm_shutdown. A failed request leaves 65535 in
// place, so the next call asks again.
void ddm_get_tmp_tsid(status_t &st, std::uint16_t &tsid) {
    st = ST_OK;
    if (tmp_tsid == 65535) {
        // Request 9 for the table space "temp" of the schema.
        ddm_tsreq_t req{};
        ddm_name_copy(req.user, sys_schema(), DDM_NAME);
        ddm_name_copy(req.ts.owner, sys_schema(), DDM_NAME);
        ddm_name_copy(req.ts.name, "temp", DDM_NAME);
        req.ts.id = -1;
        status_t answer = cat_admin(9, &req);
        // Two answers besides success are tolerated, -20033 and ST_NOTIMPL. If the request then
        // left the id at its preset -1, the table space becomes 0.
        if (answer != ST_OK && answer != -20033 && answer != ST_NOTIMPL) {
            st = answer;
            tsid = 65535;
            return;
        }
        tmp_tsid = static_cast<std::uint16_t>(req.ts.id == -1 ? 0 : req.ts.id);
    }
    tsid = tmp_tsid;
}

void ddm_get_viewid(status_t &st, std::int32_t &viewid) {
    viewid = 0;
    std::int32_t value = 0, ind = 0;
    cat_vars_t out;
    out.out_int(&value, &ind);
    cat_cursor_t cur(cat_stmt(1051));
    // The statement takes no input, hence the null variable list.
    st = cur.open(nullptr);
    if (st != ST_OK)
        return;
    status_t fetched = cur.fetch(out);
    if (cur.close("ddm_get_viewid") != ST_OK) {
        st = -1;
        return;
    }
    // No row, and the maximum over no view (NULL), both answer 0.
    if (fetched == ST_OK && ind != -1)
        viewid = value;
    st = fetched == ST_NODATA ? status_t(ST_OK) : fetched;
}
