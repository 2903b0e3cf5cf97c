// The dictionary manager's index lookups: index-column lists, summaries, and the index records
// of the optimizer.
#include "engine/dict/ddm_impl.h"

#include "engine/dict/catrun.h"
#include "engine/dict/sqllist.h"
#include "engine/runtime/values/factory.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Scratch records shared by successive lookups: work_rec allocates a slot on first use and later
// calls reuse it. For a built-in table ddm_rtrv_idx hands out this array itself, so such a result
// holds only until the next lookup that fills the slots.
ddm_idxcol_t *work_idx[DDM_MAXIDXCOLS];

bool same(const char *a, const char *b) { return std::strcmp(a, b) == 0; }

// IDX_CACHE entry: the index-column records of (owner, table), owned by the entry.
struct idx_entry_t {
    char owner[DDM_NAME];
    char tblname[DDM_NAME];
    std::int32_t count;
    ddm_idxcol_t **recs;
};

// Releases the first count records, then the pointer array, then the entry, which is read until
// the end. count must therefore equal the number of records really filled in.
void idx_free(void *object) {
    auto *e = static_cast<idx_entry_t *>(object);
    for (int i = 0; i < e->count; ++i)
        ddm_free(e->recs[i]);
    ddm_free(e->recs);
    ddm_free(e);
}

// ORs the owner's first character with up to four of the table's and reduces the result to 0 to
// 49. For owner s and table t1 that is 0x73 | 0x74 | 0x31 = 0x77, or 119, and 119 % 50 is 19.
// Different tables can share a value; idx_compare tells them apart.
std::uint16_t idx_hash(const void *object) {
    const auto *e = static_cast<const idx_entry_t *>(object);
    int h = static_cast<signed char>(e->owner[0]);
    for (int i = 0; i < 4 && e->tblname[i]; ++i)
        h |= static_cast<signed char>(e->tblname[i]);
    return static_cast<std::uint16_t>(static_cast<unsigned>(h) % 50);
}

// Non-zero means equal, the reverse of strcmp.
int idx_compare(const void *cached, const void *probe) {
    const auto *a = static_cast<const idx_entry_t *>(cached);
    const auto *b = static_cast<const idx_entry_t *>(probe);
    return same(a->tblname, b->tblname) && same(a->owner, b->owner);
}

// Returns slot i zeroed, or null when i has reached DDM_MAXIDXCOLS or the allocation failed.
// read_sysindexes tells the two cases apart by the index.
ddm_idxcol_t *work_rec(int i) {
    if (i >= DDM_MAXIDXCOLS) {
        err_trace(MOD_DDM, "ddm_rtrv_idx", "more than 100 index columns");
        return nullptr;
    }
    if (!work_idx[i] && !(work_idx[i] = static_cast<ddm_idxcol_t *>(ddm_alloc(sizeof(ddm_idxcol_t))))) {
        err_trace(MOD_DDM, "ddm_rtrv_idx", "No mem !");
        return nullptr;
    }
    // A reused slot still holds the former table's values; builtin_recs relies on the zeroes for
    // keypos and segid.
    std::memset(static_cast<void *>(work_idx[i]), 0, sizeof(ddm_idxcol_t));
    return work_idx[i];
}

void set_code(char (&code)[2], char c) {
    code[0] = c;
    code[1] = '\0';
}

// The key column's fields from the column of that name; -20000 when the list has none.
status_t resolve_column(ddm_idxcol_t *r, ddm_col_t **cols, int count) {
    // Names are compared exactly, case included.
    for (int i = 0; i < count; ++i)
        if (same(cols[i]->name, r->colname)) {
            r->colid = cols[i]->colid;
            r->dtype = data_get_typeid(cols[i]->tyname);
            r->width = cols[i]->width;
            r->scale = static_cast<std::int16_t>(cols[i]->scale);
            return ST_OK;
        }
    err_trace(MOD_DDM, "ddm_rtrv_idx", "missing fld");
    return ST_INTERNAL;
}

// Builds the single one-column index record of a built-in table in slot 0. A table without a
// built-in index, such as systblspaces, gives count 0 and ST_OK.
status_t builtin_recs(const ddm_builtin_tbl_t &b, const tblinfo_t &tbl, ddm_col_t **cols, int ncols, int &count) {
    count = 0;
    if (!b.idx)
        return ST_OK;
    ddm_idxcol_t *r = work_rec(0);
    if (!r)
        return ST_NOMEM;
    ddm_name_copy(r->idxowner, sys_schema(), DDM_NAME);
    ddm_name_copy(r->idxname, b.idx->name, DDM_NAME);
    ddm_name_copy(r->colname, b.idx->colname, DDM_NAME);
    set_code(r->type, 'D');
    set_code(r->order, 'A');
    set_code(r->compress, 'N');
    set_code(r->method, 'B');
    r->tblid = static_cast<std::int16_t>(tbl.tblid.value());
    r->idxid = b.idx->idxid;
    count = 1;
    return resolve_column(r, cols, ncols);
}

// Statement 1034: the rows into the work records (their columns resolved later).
status_t read_sysindexes(const char *owner, const char *tblname, std::int16_t tblid, int &count) {
    cat_vars_t in;
    in.in_text(owner).in_text(tblname);
    std::int32_t id, segid, seq;
    char name[DDM_NAME], idxowner[DDM_NAME], colname[DDM_NAME], codes[4][2];
    cat_vars_t out;
    out.out_int(&id).out_int(&segid).out_text(name, DDM_NAME).out_text(idxowner, DDM_NAME).out_text(colname, DDM_NAME);
    for (auto &c : codes)
        out.out_text(c, 2);
    out.out_int(&seq);
    cat_cursor_t cur(cat_stmt(1034));
    status_t st = cur.open(&in);
    if (st != ST_OK)
        return st;
    count = 0;
    while ((st = cur.fetch(out)) == ST_OK) {
        ddm_idxcol_t *r = work_rec(count);
        if (!r) {
            st = count >= DDM_MAXIDXCOLS ? ST_INTERNAL : ST_NOMEM;
            break;
        }
        ddm_name_copy(r->idxowner, idxowner, DDM_NAME);
        ddm_name_copy(r->idxname, name, DDM_NAME);
        ddm_name_copy(r->colname, colname, DDM_NAME);
        set_code(r->type, codes[0][0]);
        set_code(r->order, codes[1][0]);
        set_code(r->compress, codes[2][0]);
        set_code(r->method, codes[3][0]);
        r->keypos = static_cast<std::int16_t>(seq);
        r->segid = static_cast<std::int16_t>(segid);
        r->tblid = tblid;
        r->idxid = static_cast<std::int16_t>(id);
        ++count;
    }
    // Closes the cursor after a break as well as after the last row. A failing close replaces the
    // fetch status with -1.
    if (cur.close("ddm_rtrv_idx") != ST_OK)
        return -1;
    // ST_NODATA is the normal end of the rows, also when there were none.
    return st == ST_NODATA ? status_t(ST_OK) : st;
}

// Copies the first count work records into blocks owned by a new cache entry, so the slots can be
// reused at once. Returns null, with the partial entry released, when an allocation fails.
idx_entry_t *idx_entry_new(const char *owner, const char *tblname, int count) {
    auto *e = static_cast<idx_entry_t *>(ddm_alloc(sizeof(idx_entry_t)));
    if (!e)
        return nullptr;
    ddm_name_copy(e->owner, owner, DDM_NAME);
    ddm_name_copy(e->tblname, tblname, DDM_NAME);
    // At least one pointer is allocated, so that recs is not null for a table without indexes.
    e->recs = static_cast<ddm_idxcol_t **>(
        ddm_alloc(sizeof(ddm_idxcol_t *) * static_cast<std::size_t>(count ? count : 1)));
    if (!e->recs) {
        ddm_free(e);
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        auto *r = static_cast<ddm_idxcol_t *>(ddm_alloc(sizeof(ddm_idxcol_t)));
        if (!r) {
            // Slots from i on are not set yet; the lowered count keeps idx_free away from them. If
            // the third of five records fails, i is 2 and two records are released.
            e->count = i;
            idx_free(e);
            return nullptr;
        }
        *r = *work_idx[i];
        e->recs[i] = r;
    }
    e->count = count;
    return e;
}

// Copies the taken index's names, codes and ids into the optimizer's record.
void take(idxinfo_t *idx, const ddm_idxcol_t &r) {
    ddm_name_copy(idx->owner, r.idxowner, DDM_NAME);
    ddm_name_copy(idx->name, r.idxname, DDM_NAME);
    std::memcpy(idx->type, r.type, 2);
    std::memcpy(idx->order, r.order, 2);
    std::memcpy(idx->compress, r.compress, 2);
    std::memcpy(idx->method, r.method, 2);
    idx->segid = r.segid;
    idx->idxid[0] = rssid_t(r.tblid);
    idx->idxid[1] = rssid_t(r.idxid);
    // Taking another index clears a prefix flag set for the one taken before.
    idx->prefix = 0;
}

// The key arrays for the n records from recs[first] on and the fixed-key flag: 1 when every
// key column is NOT NULL and of fixed size.
void fill_keys(status_t &st, const char *owner, const char *tblname, const dblink_t *link, idxinfo_t *idx,
               ddm_idxcol_t **recs, int first, int n, const char *tag) {
    idx->idx_alloc(st, n);
    if (st == ST_OK && (!idx->keycols || !idx->keypos || !idx->keytype || !idx->keywidth))
        st = ST_NOMEM;
    if (st != ST_OK) {
        idx->idx_free();
        return;
    }
    idx->nkeys = static_cast<std::int16_t>(n);
    for (int i = 0; i < n; ++i) {
        const ddm_idxcol_t &r = *recs[first + i];
        idx->keycols[i] = r.colid;
        idx->keypos[i] = r.keypos;
        idx->keytype[i] = r.dtype;
        idx->keywidth[i] = r.width;
    }
    // The key columns are copied out above: the column lookup below may replace the records.
    std::int16_t colids[DDM_MAXIDXCOLS];
    std::memcpy(colids, idx->keycols, sizeof(std::int16_t) * static_cast<std::size_t>(n));
    ddm_col_t **cols;
    int count;
    ddm_get_flds(st, owner, tblname, link, cols, count);
    if (st != ST_OK || count == 0) {
        err_trace(MOD_DDM, tag, "no flds");
        if (st == ST_OK)
            st = ST_INTERNAL;
        return;
    }
    // Assumed fixed until a key column is nullable or of varying size; the first such column
    // settles it and the rest are not looked at.
    idx->fixedkey = 1;
    for (int i = 0; i < n; ++i) {
        const ddm_col_t *c = nullptr;
        for (int k = 0; k < count && !c; ++k)
            if (cols[k]->colid == colids[i])
                c = cols[k];
        if (!c) {
            err_trace(MOD_DDM, tag, "missing fld");
            st = ST_INTERNAL;
            return;
        }
        dtype_id type = data_get_typeid(c->tyname);
        if (type < 0) {
            err_trace(MOD_DDM, tag, "invalid type");
            st = ST_INTERNAL;
            return;
        }
        if (!c->notnull || data_varsize(type)) {
            idx->fixedkey = 0;
            break;
        }
    }
}

} // namespace

// The cache object is built in memory from ddm_alloc, so it must be ended by an explicit
// destructor call and ddm_free, as in the failure path here, not by delete.
gc_t *ddm_idx_cache_new() {
    void *mem = ddm_alloc(sizeof(gc_t));
    if (!mem)
        return nullptr;
    auto *cache = new (mem) gc_t(50, 50, idx_free, idx_hash, idx_compare);
    if (!cache->valid()) {
        cache->~gc_t();
        ddm_free(mem);
        return nullptr;
    }
    return cache;
}

void ddm_idx_work_free() {
    for (auto &r : work_idx) {
        ddm_free(r);
        r = nullptr;
    }
}

// Ranks an index, lower being better, by the first letter of method and type in either case. H
// gives 1 when unique and 2 otherwise, B gives 5 and 6, other methods 100. A non-zero rflag pushes
// H to 100, so a non-unique B at 6 then beats a unique H.
int ddm_idx_pref(const char *method, const char *type, std::int32_t rflag) {
    char m = static_cast<char>(std::toupper(static_cast<unsigned char>(method[0])));
    bool unique = std::toupper(static_cast<unsigned char>(type[0])) == 'U';
    if (m == 'H')
        return rflag ? 100 : unique ? 1 : 2;
    if (m == 'B')
        return unique ? 5 : 6;
    return 100;
}

// Gives the index-column records of a table, from the cache when it has them. The caller borrows
// recs: they belong to the cache or to work_idx, must not be freed, and must be copied before
// another dictionary lookup that may replace them. On failure recs is null and count 0.
void ddm_rtrv_idx(status_t &st, const char *owner, const char *tblname, const dblink_t *link, ddm_idxcol_t **&recs,
                  int &count) {
    ddm_trace("DDM: ddm_get_idxlist (%s,%s)", owner, tblname);
    recs = nullptr;
    count = 0;
    tblinfo_t scratch;
    tblinfo_init(&scratch);
    ddm_name_copy(scratch.tblname, tblname, DDM_NAME);
    scratch.remote = link && link->linkname[0] ? 1 : 0;
    ddm_get_tblid(st, owner, &scratch, 1);
    if (st != ST_OK)
        return;
    gc_t *cache = ddm_idx_cache();
    if (!cache) {
        err_trace(MOD_DDM, "ddm_rtrv_idx", "no index cache");
        st = ST_NOMEM;
        return;
    }
    idx_entry_t probe;
    ddm_name_copy(probe.owner, owner, DDM_NAME);
    ddm_name_copy(probe.tblname, tblname, DDM_NAME);
    if (auto *e = static_cast<idx_entry_t *>(cache->gc_search(&probe))) {
        ddm_trace("DDM: Idx cache1 hit");
        recs = e->recs;
        count = e->count;
        return;
    }
    ddm_col_t **cols;
    int ncols;
    ddm_get_flds(st, owner, tblname, link, cols, ncols);
    if (st != ST_OK)
        return;
    const auto tblid = static_cast<std::int16_t>(scratch.tblid.value());
    if (const ddm_builtin_tbl_t *b = ddm_builtin_tbl(owner, tblname)) {
        st = builtin_recs(*b, scratch, cols, ncols, count);
        recs = st == ST_OK ? work_idx : nullptr;
        if (st != ST_OK)
            count = 0;
        return;
    }
    // The rows are read first; the column list is asked again afterwards because the catalog
    // statement may run nested lookups that replace what the first answer pointed to.
    int n = 0;
    st = read_sysindexes(owner, tblname, tblid, n);
    if (st != ST_OK)
        return;
    if (n > 0) {
        ddm_get_flds(st, owner, tblname, link, cols, ncols);
        if (st != ST_OK)
            return;
        for (int i = 0; i < n; ++i)
            if ((st = resolve_column(work_idx[i], cols, ncols)) != ST_OK)
                return;
        // Brings the columns of one index together in key order; the optimizer lookups below count
        // on such runs. Pairs of idxid and keypos (2,0), (1,1), (1,0) become (1,0), (1,1), (2,0).
        // Just the pointers move, within the first n slots.
        std::sort(work_idx, work_idx + n, [](const ddm_idxcol_t *a, const ddm_idxcol_t *b) {
            return a->idxid != b->idxid ? a->idxid < b->idxid : a->keypos < b->keypos;
        });
    }
    // An empty list gets an entry too, so a later cache hit for a table without indexes skips the
    // statement.
    idx_entry_t *e = idx_entry_new(owner, tblname, n);
    if (!e) {
        err_trace(MOD_DDM, "ddm_rtrv_idx", "No mem !");
        st = ST_NOMEM;
        return;
    }
    ddm_trace("DDM: IDX_CACHE user: %s, table: %s, size %d", owner, tblname, n);
    cache->gc_insert(e);
    recs = e->recs;
    count = e->count;
}

// Copies values into the caller's array, so unlike the borrowed records the result outlives later
// lookups. A list longer than capacity is an error, not a cut: count stays 0 and nothing is
// written to out.
void ddm_get_idxdesc(status_t &st, const char *owner, const char *tblname, const dblink_t *link, ddm_idxsum_t *out,
                     int capacity, int &count) {
    ddm_idxcol_t **recs;
    int n;
    count = 0;
    ddm_rtrv_idx(st, owner, tblname, link, recs, n);
    if (st != ST_OK)
        return;
    if (n > capacity) {
        err_trace(MOD_DDM, "ddm_get_idxdesc", "more index columns than the caller's array");
        st = ST_INTERNAL;
        return;
    }
    for (int i = 0; i < n; ++i) {
        const ddm_idxcol_t &r = *recs[i];
        out[i] = ddm_idxsum_t{r.segid, r.idxid, r.keypos, r.colid, r.dtype, r.width, r.scale};
    }
    count = n;
}

// Picks the best-ranked index whose first key column is colname. idx->rflag is read for the
// ranking, so the caller sets it beforehand. st becomes -1 when no index starts with that column.
void ddm_opt_getallidx(status_t &st, const char *owner, const char *tblname, const dblink_t *link, const char *colname,
                       idxinfo_t *idx) {
    ddm_trace("DDM: ddm_opt_getallidx (%s,%s,%s)", owner, tblname, colname);
    ddm_idxcol_t **recs;
    int n;
    ddm_rtrv_idx(st, owner, tblname, link, recs, n);
    if (st != ST_OK)
        return;
    int taken = -1;
    int used = 0;
    for (int i = 0; i < n; ++i) {
        const ddm_idxcol_t &r = *recs[i];
        // A strictly lower rank is needed to displace the taken index, so the first of equals
        // stays. Take index 1, a non-unique B on (a, b), and index 2, a unique B on (a). For
        // column a, index 1 gives used 2 and prefix 1; then rank 5 beats 6, take clears prefix and
        // used returns to 1.
        if (r.keypos == 0 && same(r.colname, colname) &&
            (taken < 0 ||
             ddm_idx_pref(r.method, r.type, idx->rflag) < ddm_idx_pref(idx->method, idx->type, idx->rflag))) {
            take(idx, r);
            taken = i;
            used = 1;
        } else if (taken >= 0 && r.idxid == recs[taken]->idxid) {
            ++used;
            idx->prefix = 1;
        }
    }
    if (taken < 0) {
        st = -1;
        return;
    }
    // The records are copied into the key arrays before the column lookup may replace them.
    fill_keys(st, owner, tblname, link, idx, recs, taken, used, "ddm_opt_getallidx");
    if (st != ST_OK)
        return;
    if (used > 1)
        std::memcpy(idx->type, "D", 2); // a prefix of a key is not unique
}

// Fetches one index by number with its full key. prefix stays 0 and the type is left as stored,
// unlike in ddm_opt_getallidx, which may change both. An unknown idxid gives -1.
void ddm_opt_getidx(status_t &st, const char *owner, const char *tblname, const dblink_t *link, int idxid,
                    idxinfo_t *idx) {
    ddm_trace("DDM: ddm_opt_getidx (%s,%s,%d)", owner, tblname, idxid);
    ddm_idxcol_t **recs;
    int n;
    ddm_rtrv_idx(st, owner, tblname, link, recs, n);
    if (st != ST_OK)
        return;
    int first = -1;
    for (int i = 0; i < n && first < 0; ++i)
        if (recs[i]->keypos == 0 && recs[i]->idxid == idxid)
            first = i;
    if (first < 0) {
        st = -1;
        return;
    }
    int used = 1;
    while (first + used < n && recs[first + used]->idxid == idxid)
        ++used;
    take(idx, *recs[first]);
    fill_keys(st, owner, tblname, link, idx, recs, first, used, "ddm_opt_getidx");
}

status_t idxinfo_copy(idxinfo_t *to, const idxinfo_t *from) {
    // A self-copy must stop here, since the next step frees the arrays that would be the source.
    if (to == from)
        return ST_OK;
    to->idx_free();
    // The target's heap value is its own and has to survive the raw copy.
    const std::uint8_t heap = to->heap;
    // Field by field through the raw bytes, then what must not be shared.
    std::memcpy(static_cast<void *>(to), from, sizeof *to);
    to->heap = heap;
    ddm_name_copy(to->owner, from->owner, DDM_NAME);
    ddm_name_copy(to->name, from->name, DDM_NAME);
    for (auto [t, f] : {std::pair{to->type, from->type}, std::pair{to->order, from->order},
                        std::pair{to->compress, from->compress}, std::pair{to->method, from->method}})
        ddm_name_copy(t, f, 2);
    to->idxhdl = nullptr;
    // After the raw copy these point at the source's arrays. They are cleared before allocating so
    // that the idx_free on failure cannot release memory the source still uses.
    to->keycols = to->keypos = nullptr;
    to->keytype = to->keywidth = nullptr;
    const int n = from->nkeys;
    if (n <= 0 || !from->keycols)
        return ST_OK;
    status_t st;
    to->idx_alloc(st, n);
    if (!to->keycols || !to->keypos || !to->keytype || !to->keywidth) {
        to->idx_free();
        to->nkeys = 0;
        return ST_NOMEM;
    }
    for (int i = 0; i < n; ++i) {
        to->keycols[i] = from->keycols[i];
        // Of the four source arrays keycols alone is required; another that is missing is filled
        // with zeroes.
        to->keypos[i] = from->keypos ? from->keypos[i] : 0;
        to->keytype[i] = from->keytype ? from->keytype[i] : 0;
        to->keywidth[i] = from->keywidth ? from->keywidth[i] : 0;
    }
    return ST_OK;
}
