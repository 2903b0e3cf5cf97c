// Statistics records, their caches and the selectivity estimates.
#include "engine/dict/stat.h"

#include "engine/dict/ddm.h"
#include "engine/dict/sqllist.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/values/data.h"
#include "engine/runtime/values/fldl_val.h"

#include <cmath>
#include <cstring>

namespace {

// Fills in the size figures of tables and indexes and estimates which share of the rows a
// comparison keeps. A table or index record tries fixed defaults for system tables, then its
// cache, then the catalog, and leaves a copy of a catalog result in the cache. An index search is
// split by column: one column record per run of key values asks the storage layer first, then the
// histogram, then a default chosen by comparison code. The three caches are shared by these steps
// and are null until stat_init has run; the lookups test for that and work uncached.
gc_t *tbl_cache = nullptr;
gc_t *idx_cache = nullptr;
gc_t *fld_cache = nullptr;

// Default selectivity by comparison code (IN and NOT IN are computed from the list).
constexpr double dflt_sel[12] = {0.5, 0.5, 0.8, 0.8, 0.8, 0.8, 0.0, 0.0, 1.0, 1.0, 0.8, 0.8};

// Storage comparison codes of the comparison codes 0 to 5.
constexpr int storage_code[6] = {0, 5, 4, 1, 3, 2};

// Only the first three characters count and case matters, so a user table called "system1" is
// treated as a system table too.
bool is_systbl(const char *name) { return std::strncmp(name, "sys", 3) == 0; }

// A NaN fails both comparisons and so counts as out of range; storage_sel relies on this to notice
// an estimate that was not written.
bool in_range(double s) { return s >= 0.0 && s <= 1.0; }

// The first character of a name or'ed with its first four (fewer for a shorter name) read as
// one unsigned number, modulo 50: every statistics cache uses 50 buckets.
std::uint16_t name_hash(const char *name) {
    // The word starts at zero so that the bytes a short name does not fill are defined. On a
    // little-endian machine "ab" gives 0x6261 = 25185, and 25185 % 50 is bucket 35.
    std::uint32_t word = 0;
    std::size_t n = strnlen(name, 4);
    std::memcpy(&word, name, n);
    return static_cast<std::uint16_t>((static_cast<unsigned char>(name[0]) | word) % 50);
}

// The caches hold untyped pointers, so each free callback casts back to the real type; otherwise
// the destructor that releases a nested column record or histogram would not run.
void stat_tblcache_free(void *record) { delete static_cast<stat_tbl_t *>(record); }
void stat_idxcache_free(void *record) { delete static_cast<stat_idx_t *>(record); }
void stat_fldcachefree(void *record) { delete static_cast<stat_fld_t *>(record); }

// Only the table name is hashed, so all columns of a table share a bucket and stat_cmpfld tells
// them apart by column id.
std::uint16_t stat_hashfld(const void *record) { return name_hash(static_cast<const stat_fld_t *>(record)->tblname); }

int stat_cmpfld(const void *cached, const void *probe) {
    auto *a = static_cast<const stat_fld_t *>(cached);
    auto *b = static_cast<const stat_fld_t *>(probe);
    return a && b && a->tblid == b->tblid && a->colid == b->colid;
}

// Hands back either a usable cache or null. Callers therefore need one null test and do not have
// to ask valid() themselves.
gc_t *make_cache(int entries, gc_free_fn free_fn, gc_hash_fn hash_fn, gc_compare_fn cmp_fn) {
    gc_t *cache = new gc_t(entries, entries, free_fn, hash_fn, cmp_fn);
    if (cache && !cache->valid()) {
        delete cache;
        cache = nullptr;
    }
    return cache;
}

// The field-value list of the items first..last of values (shared value objects).
fldl_val_t *group_list(const fldl_val_t *values, int first, int last) {
    // Both ends are included: items 2 to 4 ask for room for 4 - 2 + 1 = 3 values.
    auto *list = new fldl_val_t(last - first + 1, 1);
    if (!list)
        return nullptr;
    for (int i = first; i <= last; ++i) {
        const fv_item_t *it = values->item(i);
        // A failed add drops the partial list and answers null, the same as an allocation failure,
        // and the caller reports both as ST_NOMEM.
        if (list->fv_add_val(it->fv_field, it->value, 0) != ST_OK) {
            delete list;
            return nullptr;
        }
    }
    return list;
}

// An empty list contains no NULL and answers false. A missing value object counts as NULL, which
// lets the estimators dereference the values afterwards.
bool any_null(const fldl_val_t *values) {
    for (int i = 0; i < values->count(); ++i) {
        const data_t *v = values->item(i)->value;
        if (!v || v->is_null())
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Caches

void stat_init(status_t &st) {
    // Each cache is made only when its pointer is null, so a repeated call keeps the existing
    // caches and their contents. A cache that cannot be made is reported through err_trace; st is
    // not changed for it.
    st = ST_OK;
    if (!tbl_cache && !(tbl_cache = make_cache(50, stat_tblcache_free, stat_hashtbl, stat_cmptbl))) {
        err_trace(MOD_DDM, "stat_init", "No_mem_stat");
        return;
    }
    if (!idx_cache && !(idx_cache = make_cache(50, stat_idxcache_free, stat_hashidx, stat_cmpidx))) {
        err_trace(MOD_DDM, "stat_init", "No_mem_stat");
        return;
    }
    if (!fld_cache && !(fld_cache = make_cache(300, stat_fldcachefree, stat_hashfld, stat_cmpfld)))
        err_trace(MOD_DDM, "stat_init", "No_mem_stat");
}

// Records already handed out hold copied figures and duplicated histograms, so a flush does not
// pull data from under them; they simply keep the older numbers.
void stat_inval_cache() {
    for (gc_t *cache : {tbl_cache, idx_cache, fld_cache})
        if (cache)
            cache->gc_flush();
}

// Nothing is counted or freed here, because callers work on their own copies and the caches own
// theirs.
void stat_release(const void *) {}

void stat_shutdown() {
    // The loop runs over the addresses of the pointers so that the globals themselves become null;
    // stat_init would otherwise take a deleted cache for an existing one.
    for (gc_t **cache : {&tbl_cache, &idx_cache, &fld_cache}) {
        delete *cache;
        *cache = nullptr;
    }
}

// A probe needs its table name set before the search, since the hash reads nothing else from it.
std::uint16_t stat_hashtbl(const void *record) { return name_hash(static_cast<const stat_tbl_t *>(record)->tblname); }

std::uint16_t stat_hashidx(const void *record) { return name_hash(static_cast<const stat_idx_t *>(record)->tblname); }

// Has three outcomes: 1 for equal ids, 0 for different ones and a negative code for a null record.
// The result must not be used directly as a truth value.
int tblstat_compare(const stat_tbl_t *cached, const stat_tbl_t *probe) {
    if (!cached || !probe) {
        elog_errorf("%s:stat_tbl_t:NULL:\n", "::tblstat_compare");
        return ST_STAT_NULLKEY;
    }
    return cached->tblid == probe->tblid;
}

int stat_cmptbl(const void *cached, const void *probe) {
    // Comparing with 1 matters: the negative code for a null record is nonzero and would otherwise
    // pass as a match.
    return tblstat_compare(static_cast<const stat_tbl_t *>(cached), static_cast<const stat_tbl_t *>(probe)) == 1;
}

int stat_cmpidx(const void *cached, const void *probe) {
    auto *a = static_cast<const stat_idx_t *>(cached);
    auto *b = static_cast<const stat_idx_t *>(probe);
    if (!a || !b)
        return 0; // -20016: a failing compare is a mismatch
    // The table id is needed as well as the index id, because indexes of different tables can meet
    // in one bucket.
    return a->tblid == b->tblid && a->idxid == b->idxid;
}

// ---------------------------------------------------------------------------------------------
// Histograms

stat_hist_t::stat_hist_t(const stat_hist_t &other) {
    // Copying stops at the first gap, as the destructor does, so values must be filled from index
    // 0 upwards without holes.
    for (int i = 0; i < STAT_HIST_VALUES && other.val[i]; ++i)
        val[i] = other.val[i]->data_dup(true);
}

stat_hist_t::~stat_hist_t() {
    for (int i = 0; i < STAT_HIST_VALUES && val[i]; ++i)
        delete val[i];
}

// Looks for missing objects only. A value object that holds NULL counts as present; locate deals
// with it later.
bool stat_hist_t::complete() const {
    for (const data_t *v : val)
        if (!v)
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Table statistics

stat_tbl_t::stat_tbl_t(int ctx, rssid_t tblid, const char *tblname, const void *, status_t &st) {
    if (!tblname) {
        st = ST_TBL_NOTFOUND;
        return;
    }
    // The id and name must be stored before the cache is searched, because this half-filled record
    // itself serves as the search key.
    this->tblid = tblid;
    this->ctx = static_cast<std::int16_t>(ctx);
    ddm_name_copy(this->tblname, tblname, DDM_NAME);
    st = ST_OK;
    auto defaults = [this] {
        card = STAT_DFLT_CARD;
        npages = STAT_DFLT_NPAGES;
        recsz = STAT_DFLT_RECSZ;
        pagesz = STAT_DFLT_PAGESZ;
    };
    // System tables leave here, before the cache and the catalog are touched, so their defaults
    // are not cached.
    if (is_systbl(tblname)) {
        defaults();
        return;
    }
    if (tbl_cache)
        if (auto *cached = static_cast<stat_tbl_t *>(tbl_cache->gc_search(this))) {
            *this = *cached;
            // The figures were copied out of the cached record, so this object stays valid when
            // the cache later drops that record.
            return;
        }
    stat_tblrec_t rec{};
    ddm_get_tblstats(st, tblid.value(), rec);
    if (st == ST_OK) {
        card = rec.card;
        npages = rec.npages;
        recsz = rec.recsz;
        pagesz = rec.pagesz;
    } else if (st == ST_NODATA || st == ST_TBL_NOTFOUND) {
        // Having no statistics is not an error. The defaults go into the cache below like real
        // figures, which spares further catalog reads for this table until the entry goes.
        defaults();
        st = ST_OK;
    } else {
        // Another reader failure leaves the figures at 0 and caches nothing, so the next
        // construction asks the catalog again.
        return;
    }
    // The cache gets a separate copy because it deletes its records through the free callback,
    // while this object belongs to the caller.
    if (tbl_cache)
        if (auto *copy = new stat_tbl_t(*this))
            tbl_cache->gc_insert(copy);
}

// The table name is left alone. The constructor, which assigns from a cached record, has already
// stored the name by then.
stat_tbl_t &stat_tbl_t::operator=(const stat_tbl_t &other) {
    tblid = other.tblid;
    ctx = other.ctx;
    card = other.card;
    npages = other.npages;
    count = other.count;
    recsz = other.recsz;
    pagesz = other.pagesz;
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Index statistics

stat_idx_t::stat_idx_t(int ctx, rssid_t tblid, const char *tblname, const idxinfo_t *idx, status_t &st) {
    if (!tblname) {
        st = ST_TBL_NOTFOUND;
        return;
    }
    this->tblid = tblid;
    this->ctx = static_cast<std::int16_t>(ctx);
    ddm_name_copy(this->tblname, tblname, DDM_NAME);
    // Without an index description the id is -1 and the key count 0; the same element idxid[1]
    // identifies the index in stat_get_idxsel.
    idxid = idx ? idx->idxid[1] : rssid_t(-1);
    const int nkeys = idx ? idx->nkeys : 0;
    st = ST_OK;
    if (is_systbl(tblname)) {
        set_defaults(nkeys);
        return;
    }
    // The search key is this object, with table name, table id and index id set above; all three
    // are read by the hash and compare callbacks.
    if (idx_cache)
        if (auto *cached = static_cast<stat_idx_t *>(idx_cache->gc_search(this))) {
            *this = *cached;
            return;
        }
    stat_idxrec_t rec{};
    ddm_get_idx_statistics(st, tblid.value(), idxid.value(), rec);
    if (st == ST_OK) {
        nleaf = rec.nleaf;
        nlevels = rec.nlevels;
        recsz = rec.recsz;
    } else if (st == ST_NODATA || st == ST_TBL_NOTFOUND) {
        // A missing row gives defaults that depend on the key count, and these are cached under
        // the index like figures from the catalog.
        set_defaults(nkeys);
        st = ST_OK;
    } else {
        return;
    }
    if (idx_cache)
        if (auto *copy = new stat_idx_t(*this))
            idx_cache->gc_insert(copy);
}

// fstat keeps its null initial value. Both objects would delete the same column record if the
// pointer were copied.
stat_idx_t::stat_idx_t(const stat_idx_t &other)
    : tblid(other.tblid), ctx(other.ctx), idxid(other.idxid), nleaf(other.nleaf), nlevels(other.nlevels),
      recsz(other.recsz) {
    std::memcpy(tblname, other.tblname, DDM_NAME);
}

// The target keeps its own fstat, which it still owns. The self-assignment test also keeps memcpy
// from running on overlapping memory.
stat_idx_t &stat_idx_t::operator=(const stat_idx_t &other) {
    if (this == &other)
        return *this;
    tblid = other.tblid;
    std::memcpy(tblname, other.tblname, DDM_NAME);
    ctx = other.ctx;
    idxid = other.idxid;
    nleaf = other.nleaf;
    nlevels = other.nlevels;
    recsz = other.recsz;
    return *this;
}

stat_idx_t::~stat_idx_t() { delete fstat; }

// Two key columns give (20 + 4) x 1.2 x 200 / 1024 = 5.625, cut to 5 leaf pages; no key columns
// give 0.9375, cut to 0.
void stat_idx_t::set_defaults(int nkeys) {
    // The factors apply left to right in double precision.
    nleaf = static_cast<std::int32_t>((10.0 * nkeys + 4) * 1.2 * 200 / 1024);
    nlevels = 5;
    recsz = 20;
}

void stat_idx_t::stat_get_idxsel(status_t &st, int ctx, rssid_t tblid, const char *tblname, const char *owner,
                                 const idxinfo_t *idx, const fldl_val_t *keys, stat_idxsel_t &result) {
    // Translates the search kind of an index into a comparison code: kind 1 becomes 3 (>), kind 4
    // becomes 2 (<). A kind outside 0 to 5 is estimated as equality.
    static constexpr int code_of_kind[6] = {0, 3, 5, 4, 2, 1};
    st = ST_OK;
    const int kind = idx->scanpos;
    const int code = kind >= 0 && kind <= 5 ? code_of_kind[kind] : 0;
    const std::int16_t used = idx->nused;
    result.tblid = tblid;
    result.idxid = idx->idxid[1];
    // Pages and count stay at -1, which tells the caller that no estimate of them was made here.
    result.pages = -1;
    result.count = -1;
    if (!tblname) {
        err_trace(MOD_DDM, "stat_get_idxsel", "No table name");
        // The name is replaced because is_systbl would otherwise read through a null pointer.
        tblname = "";
    }
    if (!keys || is_systbl(tblname)) {
        // The default shrinks with the number of key columns used: equality on two columns gives
        // 0.5 / 3, about 0.167.
        result.sel = comp_dflt_sel(code, used, 1);
        // This changes the figures of the index record itself, not the result; without key values
        // they stay as they were.
        if (keys)
            set_defaults(idx->nkeys);
        return;
    }
    if (keys->count() == 0)
        err_trace(MOD_DDM, "stat_get_idxsel", "Invalid vallist - 1");
    // Starts at 1.0, the neutral factor, which is also the outcome when there are no key values to
    // estimate.
    double product = 1.0;
    // The key values come sorted by column: each run of one column's values is one estimate, on
    // the statistics of that column.
    for (int i = 0; i < keys->count();) {
        const fv_item_t *first = keys->item(i);
        int last = i;
        // Columns 1, 1, 2 form the runs 0..1 and 2..2. Unsorted values would split one column into
        // several runs, whose estimates would then be multiplied as if they were different
        // columns.
        while (last + 1 < keys->count() && keys->item(last + 1)->fv_field == first->fv_field)
            ++last;
        // The record of the previous column goes first. The last one stays owned by this index
        // record until the next call or the destructor.
        delete fstat;
        fstat = new stat_fld_t(ctx, tblid, tblname, owner, first->fv_field, st);
        if (!fstat) {
            err_trace(MOD_DDM, "stat_get_idxsel", "No mem !");
            st = ST_NOMEM;
            return;
        }
        // On a failure result.sel is not written, so it can be used only when st is ST_OK.
        if (st != ST_OK)
            return;
        fldl_val_t *group = group_list(keys, i, last);
        if (!group) {
            err_trace(MOD_DDM, "stat_get_idxsel", "No mem !");
            st = ST_NOMEM;
            return;
        }
        double s = 0.0;
        fstat->stat_get_sel(st, code, group, s);
        // The list is released before the status is tested, so the failing path does not leak it.
        delete group;
        if (st != ST_OK)
            return;
        // A zero factor decides the product, so the remaining columns are not asked.
        if (s == 0.0) {
            product = 0.0;
            break;
        }
        product *= s;
        i = last + 1;
    }
    // Multiplying treats the columns as independent: 0.1 and 0.2 give 0.02.
    result.sel = product;
}

// ---------------------------------------------------------------------------------------------
// Column statistics and selectivity

stat_fld_t::stat_fld_t(int ctx, rssid_t tblid, const char *tblname, const char *owner, int colid, status_t &st) {
    // Only the identity is stored here. The histogram is fetched on demand by histogram_sel, so a
    // record that the storage layer can answer for costs no catalog read.
    if (!tblname) {
        st = ST_TBL_NOTFOUND;
        return;
    }
    this->tblid = tblid;
    this->ctx = static_cast<std::int16_t>(ctx);
    this->colid = static_cast<std::int16_t>(colid);
    ddm_name_copy(this->tblname, tblname, DDM_NAME);
    ddm_name_copy(this->owner, owner, DDM_NAME);
    st = ST_OK;
}

stat_fld_t::~stat_fld_t() { delete hist; }

double comp_dflt_sel(int code, std::int16_t cols, int items) {
    double s;
    // An IN list counts 0.5 per item: two items give 1.0, while three give 1.5, which the last
    // line turns into 0.33.
    if (code == 6)
        s = items * 0.5;
    else if (code == 7)
        s = 1.0 - items * 0.5;
    else
        s = code >= 0 && code < 12 ? dflt_sel[code] : 0.0;
    // The division comes before the range test, so 1.5 on two columns becomes 0.5 and is accepted.
    if (cols > 1)
        s = s / (cols + 1);
    return in_range(s) ? s : 0.33;
}

void stat_fld_t::stat_get_sel(status_t &st, int code, const fldl_val_t *values, double &s) {
    st = ST_OK;
    s = 0.0;
    // With a NULL constant the whole list takes the default for a single item, whatever its
    // length; an IN list then gets 0.5.
    if (!values || any_null(values)) {
        s = comp_dflt_sel(code, 1, 1);
        return;
    }
    st = storage_sel(code, values, s);
    if (st == ST_OK)
        return;
    // Three answers are told apart: ST_OK is final, 1 means no estimate, and anything else is a
    // failure returned with s still 0.
    if (st != 1)
        return;
    // The 1 is a private signal between these methods and must not reach the caller as a status.
    st = ST_OK;
    histogram_sel(code, values, s);
}

// The storage layer is asked with the whole list for each of its requests. A request that
// answers 0 without writing its estimate gives none, as does -20024.
status_t stat_fld_t::storage_sel(int code, const fldl_val_t *values, double &s) {
    tblinfo_t tbl;
    // tbl collects the handles made below, so each way out after this point has to pass
    // tblinfo_free.
    tblinfo_init(&tbl);
    ddm_name_copy(tbl.owner, owner, DDM_NAME);
    ddm_name_copy(tbl.tblname, tblname, DDM_NAME);
    status_t st;
    ddm_get_tblid(st, owner, &tbl, 0);
    if (st != ST_OK)
        err_trace(MOD_DDM, "get_tblid", "table lookup failed");
    if (!tbl.rsshdl && (rss_hdl_ctor(nullptr, tbl.rssid, &tbl.rsshdl) != ST_OK || !tbl.rsshdl))
        err_trace(MOD_DDM, "rss_hdl_ctor", "no record storage handle");
    if (!tbl.tplhdl && tbl.rsshdl)
        st = tbl.rsshdl->tpl_hdl_ctor(ctx, tblid, &tbl.tplhdl);
    else
        st = tbl.tplhdl ? status_t(ST_OK) : status_t(ST_NOMEM);
    // A missing handle without an error code is reported as 1, which sends the caller on to the
    // histogram instead of failing the estimate.
    if (st != ST_OK || !tbl.tplhdl) {
        tblinfo_free(&tbl);
        return st != ST_OK ? st : status_t(1);
    }
    tpl_hdl_t *tpl = tbl.tplhdl;
    // Declining is kept apart from the status: ask answers ST_OK for it, and the flag makes the
    // whole result void at the end.
    bool declined = false;
    auto ask = [&](int scode, double &e) {
        // NaN is put in first so that a request which succeeds without writing is caught by
        // in_range.
        e = std::nan("");
        status_t r = tpl->tpl_getcolsel(colid, values, scode, &e);
        if (r == ST_NOTIMPL || (r == ST_OK && !in_range(e))) {
            declined = true;
            return status_t(ST_OK);
        }
        return r;
    };
    double e = 0.0, a = 0.0, b = 0.0;
    status_t r = ST_OK;
    if (code >= 0 && code <= 5) {
        r = ask(storage_code[code], e);
    } else if (code == 6 || code == 7) {
        // The answers are summed, one request per constant: three answers of 0.1 give 0.3. The
        // loop ends at the first refusal or failure, and a sum above 1 is rejected below.
        for (int i = 0; i < values->count() && r == ST_OK && !declined; ++i) {
            r = ask(code == 6 ? 0 : 5, a);
            e += a;
        }
    } else if (code == 10 || code == 11) {
        // Asks with the storage codes of > and <. If they answer 0.2 and 0.3, BETWEEN gets 1 - 0.5
        // = 0.5 and NOT BETWEEN the sum, 0.5.
        r = ask(1, a);
        if (r == ST_OK && !declined)
            r = ask(4, b);
        e = code == 10 ? 1.0 - (a + b) : a + b;
    } else {
        // LIKE, NOT LIKE and unknown codes ask nothing and count as keeping all rows.
        e = 1.0;
    }
    tblinfo_free(&tbl);
    if (r != ST_OK)
        return r;
    if (declined || !in_range(e))
        return 1;
    s = e;
    return ST_OK;
}

void stat_fld_t::histogram_sel(int code, const fldl_val_t *values, double &s) {
    // The default is stored first, so each early return below leaves a usable estimate.
    s = comp_dflt_sel(code, 1, 1);
    if (is_systbl(tblname))
        return;
    if (!hist) {
        // This object is the search key. Once it has a histogram of its own, later calls skip the
        // cache entirely.
        auto *entry = fld_cache ? static_cast<stat_fld_t *>(fld_cache->gc_search(this)) : nullptr;
        if (!entry) {
            entry = load_entry();
            if (!entry)
                return;
        }
        // The histogram is duplicated because the cached entry can be flushed and deleted while
        // this record is still in use.
        if (entry->hist)
            hist = new stat_hist_t(*entry->hist);
        // Without a cache nobody else owns the entry, so it is deleted here, after its histogram
        // was copied.
        if (!fld_cache)
            delete entry;
    }
    if (!hist)
        return;
    status_t st;
    double h = 0.0;
    stat_hist_getsel(hist, st, code, values, h);
    // A failing histogram estimate is not reported; the default set at the top stands.
    if (st == ST_OK)
        s = h;
}

// A column-cache entry for this column: with its histogram, or without one when the catalog
// has none (kept, so that it is not looked for again). Null when the reader failed otherwise
// or memory ran out. Without a cache the entry is the caller's.
stat_fld_t *stat_fld_t::load_entry() {
    auto *loaded = new stat_hist_t;
    if (!loaded)
        return nullptr;
    status_t st;
    ddm_get_col_statistics(st, ctx, tblid.value(), tblname, owner, colid, *loaded);
    const bool none = st == ST_NODATA || st == ST_TBL_NOTFOUND;
    // A histogram with gaps is dropped even when the reader succeeded, and the entry is then kept
    // without one.
    if (st != ST_OK || !loaded->complete()) {
        delete loaded;
        loaded = nullptr;
        // Only a real failure ends without an entry, so that the next call tries the catalog
        // again.
        if (!none && st != ST_OK)
            return nullptr;
    }
    status_t made;
    // The constructor fails only for a null table name, and tblname is an array, so its status
    // needs no test.
    auto *entry = new stat_fld_t(ctx, tblid, tblname, owner, colid, made);
    if (!entry) {
        delete loaded;
        return nullptr;
    }
    // The entry owns the histogram from here on; before this line it had to be deleted separately.
    entry->hist = loaded;
    if (fld_cache)
        fld_cache->gc_insert(entry);
    return entry;
}

// ---------------------------------------------------------------------------------------------
// The histogram estimate

namespace {

// Where a constant falls among the ten histogram values.
struct hist_pos_t {
    int pos = 0;        // values below or equal
    int eq = 0;         // values equal
    bool first = false; // equal to the first value
    bool below = false; // a value above it was met
    int kind = 0;       // 1 between values, 2 equal inside, 4 equal at an end, 8 outside
};

// False when the estimate falls back to the default (a NULL histogram value, values that do
// not compare, or a constant that fits no case).
bool locate(const stat_hist_t *hist, const data_t &x, hist_pos_t &p) {
    // Relies on ascending values. With 10, 20, ... 100 the constant 35 passes three values and
    // stops at 40: pos 3, eq 0, kind 1.
    for (int i = 0; i < STAT_HIST_VALUES; ++i) {
        const data_t *h = hist->val[i];
        if (!h || h->is_null())
            return false;
        int c = x.compare(*h);
        if (c == ST_INCONSISTENT)
            return false;
        if (c > 0) {
            ++p.pos;
        } else if (c == 0) {
            ++p.pos;
            ++p.eq;
            p.first = p.first || i == 0;
        } else {
            p.below = true;
            // The values ascend, so those after the first larger one need no comparison.
            break;
        }
    }
    // The order of the tests separates equality inside from equality at an end; a constant equal
    // to the first or last value gets kind 4.
    if (p.eq == 0 && p.pos > 0 && p.pos < STAT_HIST_VALUES && p.below)
        p.kind = 1;
    else if (p.eq > 0 && !p.first && p.pos != STAT_HIST_VALUES)
        p.kind = 2;
    else if (p.eq > 0)
        p.kind = 4;
    else if (!p.below || p.pos == STAT_HIST_VALUES || p.pos == 0)
        p.kind = 8;
    return p.kind != 0;
}

// The fraction of the column's range below the constant. At the first value nothing lies
// below: equality at the first value takes the whole share that the equality estimate leaves.
// (Taking 1.0 below the first value, as the original formula did, made "x < first" select every
// row and "x >= first" none; 0.0 keeps the two sides of the first value in order.)
double frac_below(const hist_pos_t &p) {
    // Each value stands for a tenth of the rows. With 10, 20, ... 100 the constant 35 gives (3 +
    // 1/3) x 0.1 = 0.333, 30 gives 0.25, and 100 gives 0.95. Outside the range, 5 gives 0.0 and
    // 200 gives 1.0.
    switch (p.kind) {
    case 1: return (p.pos + 1.0 / 3.0) * 0.1;
    case 2: return (p.pos - 0.5) * 0.1;
    case 4: return p.first ? 0.0 : 1.0 - (p.eq - 0.5) * 0.1;
    default: return p.below ? 0.0 : 1.0;
    }
}

// Duplicates raise the share: a constant equal to two inner values gets 0.2. At an end half a
// tenth is taken off, so one match there gives 0.05, which with the 0.95 below the last value
// makes 1.0.
double frac_equal(const hist_pos_t &p) {
    switch (p.kind) {
    case 1: return 1.0 / 30.0;
    case 2: return p.eq * 0.1;
    case 4: return (p.eq - 0.5) * 0.1;
    default: return 0.0;
    }
}

} // namespace

void stat_hist_getsel(const stat_hist_t *hist, status_t &st, int code, const fldl_val_t *values, double &s) {
    st = ST_OK;
    const double dflt = comp_dflt_sel(code, 1, 1);
    s = dflt;
    if (!values || !hist)
        return;
    const int n = values->count();
    if (n == 0)
        return;
    // Only the first two positions are kept, for the bounds of BETWEEN; further constants matter
    // just for the equality sum.
    hist_pos_t p[2];
    double sum_eq = 0.0;
    for (int i = 0; i < n; ++i) {
        hist_pos_t here;
        const data_t *x = values->item(i)->value;
        // One constant that cannot be placed makes the whole list fall back to the default.
        if (!x || !locate(hist, *x, here))
            return;
        if (i < 2)
            p[i] = here;
        sum_eq += frac_equal(here);
    }
    const double b1 = frac_below(p[0]), e1 = frac_equal(p[0]);
    double r;
    switch (code) {
    case 0: r = e1; break;
    case 1: r = 1.0 - e1; break;
    case 2: r = b1; break;
    case 3: r = 1.0 - b1; break;
    case 4: r = b1 + e1; break;
    case 5: r = (1.0 - b1) + e1; break;
    // With 10, 20, ... 100 the list (30, 35) gives 0.1 + 0.033 = 0.133.
    case 6: r = sum_eq; break;
    case 7: r = 1.0 - sum_eq; break;
    case 8:
    // Histogram positions say nothing about patterns, so the default is used: 1.0 for one
    // constant, 1/3 for two.
    case 9: r = comp_dflt_sel(code, static_cast<std::int16_t>(n), n); break;
    case 10:
    case 11: {
        // With a single bound p[1] was not filled, so the default already in s is the answer.
        if (n < 2)
            return;
        // The share of the range between the two bounds: B(x2) - B(x1). The original
        // (1 - B(x1)) + B(x2) is above 1 for most pairs and always fell back to the default.
        const double between = frac_below(p[1]) - b1;
        // For 30 and 65 the share is 0.633 - 0.25 = 0.383. Bounds in reverse order give a negative
        // share, and both codes then end at the default.
        r = code == 10 ? between : 1.0 - between;
        break;
    }
    default: r = 0.0; break;
    }
    s = in_range(r) ? r : dflt;
}
