// Cost parameters, the parameter file, and the plan-cost objects of the query nodes.
#include "engine/opt/cost.h"

#include "engine/dict/ddm.h"
#include "engine/dict/sqllist.h"
#include "engine/dict/stat.h"
#include "engine/front/model/qexp.h"
#include "engine/opt/opt.h"
#include "engine/runtime/conf.h"
#include "engine/runtime/numtext.h"
#include "engine/runtime/values/fldl_val.h"

#include <climits>
#include <cstdio>
#include <cstring>

// Turns row counts, page counts and selectivities into the CPU and I/O figures by which query
// plans are compared. The tunable weights are globals that get their defaults while the program
// loads and may then be overridden from a parameter file; the formulas read them at each
// evaluation, so they must be settled before costing starts. A scan computes its figures in its
// constructor, from the storage layer or from statistics. Other nodes first evaluate their own
// work from an input's cardinality, then a sum adds the inputs' costs and sets the total, so
// inputs come before parents and evaluation before the sum.
std::int32_t TBL_SCAN_OVHD_CPU, TBL_SCAN_FETCH_CPU, TBL_SCAN_FETCH_IO, TBL_SCAN_OVHD_IO;
std::int32_t IDX_SCAN_OVHD_CPU, IDX_SCAN_FETCH_CPU, IDX_SCAN_OVHD_IO, IDX_SCAN_FETCH_IO;
std::int32_t COST_QT_CPU_WTG, COST_QT_IO_WTG, COST_QT_JOIN_OVHD;
std::int32_t TTBL_CREAT_OVHD, TTBL_INSERT_OVHD;
std::int32_t COST_IDX_TID, COST_IDX_SCANALL, COST_IDX_IN, COST_IDX_NIN, COST_IDX_UNIQ, COST_IDX_NUNIQ, COST_IDX_EQ,
    COST_IDX_NE, COST_IDX_GLE;
std::int32_t TIDX_SCAN_OVHD_CPU, TIDX_SCAN_FETCH_CPU, TIDX_SCAN_OVHD_IO, TIDX_SCAN_FETCH_IO;
std::int32_t TUPLE_FETCH_IO;

namespace {

// Ties a name in the parameter file to the global it sets, so that reset and file reading work
// from the same table.
struct cost_param_t {
    const char *name;
    std::int32_t *value;
    std::int32_t dflt;
};

// In storage order.
const cost_param_t params[] = {
    {"TBL_SCAN_OVHD_CPU", &TBL_SCAN_OVHD_CPU, 50},
    {"TBL_SCAN_FETCH_CPU", &TBL_SCAN_FETCH_CPU, 5},
    {"TBL_SCAN_FETCH_IO", &TBL_SCAN_FETCH_IO, 100},
    {"TBL_SCAN_OVHD_IO", &TBL_SCAN_OVHD_IO, 10},
    {"IDX_SCAN_OVHD_CPU", &IDX_SCAN_OVHD_CPU, 150},
    {"IDX_SCAN_FETCH_CPU", &IDX_SCAN_FETCH_CPU, 2},
    {"IDX_SCAN_OVHD_IO", &IDX_SCAN_OVHD_IO, 150},
    {"IDX_SCAN_FETCH_IO", &IDX_SCAN_FETCH_IO, 2},
    {"COST_QT_CPU_WTG", &COST_QT_CPU_WTG, 1},
    {"COST_QT_IO_WTG", &COST_QT_IO_WTG, 4},
    {"COST_QT_JOIN_OVHD", &COST_QT_JOIN_OVHD, 5},
    {"TTBL_CREAT_OVHD", &TTBL_CREAT_OVHD, 100},
    {"TTBL_INSERT_OVHD", &TTBL_INSERT_OVHD, 10},
    {"COST_IDX_TID", &COST_IDX_TID, 0},
    {"COST_IDX_SCANALL", &COST_IDX_SCANALL, 1},
    {"COST_IDX_IN", &COST_IDX_IN, 1},
    {"COST_IDX_NIN", &COST_IDX_NIN, 2},
    {"COST_IDX_UNIQ", &COST_IDX_UNIQ, 2},
    {"COST_IDX_NUNIQ", &COST_IDX_NUNIQ, 3},
    {"COST_IDX_EQ", &COST_IDX_EQ, 1},
    {"COST_IDX_NE", &COST_IDX_NE, 4},
    {"COST_IDX_GLE", &COST_IDX_GLE, 3},
    {"TIDX_SCAN_OVHD_CPU", &TIDX_SCAN_OVHD_CPU, 5},
    {"TIDX_SCAN_FETCH_CPU", &TIDX_SCAN_FETCH_CPU, 2},
    {"TIDX_SCAN_OVHD_IO", &TIDX_SCAN_OVHD_IO, 5},
    {"TIDX_SCAN_FETCH_IO", &TIDX_SCAN_FETCH_IO, 2},
    {"TUPLE_FETCH_IO", &TUPLE_FETCH_IO, 2},
};

// The table of parameters is constant data, so it is ready when this constructor runs. Static
// constructors of other source files may run earlier and would then still see zeros in the
// parameters.
struct defaults_at_load_t {
    defaults_at_load_t() { cost_reset_params(); }
} defaults_at_load;

// A 64-bit intermediate, stopped at the ends of the 32-bit range.
std::int32_t sat(std::int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(v);
}

// The limits are tested before the cast because converting an out-of-range double to an integer is
// undefined in C++.
std::int32_t sat(double v) {
    return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : static_cast<std::int32_t>(v);
}

// Operands are widened to 64 bits first, so the product of two 32-bit figures cannot overflow
// before it is cut: 100000 * 100000 gives INT32_MAX, not a wrapped number.
std::int32_t mul(std::int64_t a, std::int64_t b) { return sat(a * b); }
std::int32_t add(std::int64_t a, std::int64_t b) { return sat(a + b); }

// One line of the parameter file (a piece of at most 255 characters).
void conf_line(const char *line) {
    char words[3][256] = {};
    // The width 255 leaves room for the terminator in each 256-byte word. Words are split at white
    // space only, so "NAME=5" counts as one word and is skipped, while "NAME = 5" is accepted.
    int n = std::sscanf(line, "%255s %255s %255s", words[0], words[1], words[2]);
    // A blank line yields EOF from sscanf and is passed over without a trace.
    if (n <= 0)
        return;
    char text[300];
    if (n < 3 || std::strcmp(words[1], "=") != 0) {
        std::snprintf(text, sizeof text, "line skipped: %s", line);
        err_trace(MOD_COST, "cost_read_conf", text);
        return;
    }
    for (const cost_param_t &p : params)
        if (std::strcmp(p.name, words[0]) == 0) {
            *p.value = str_to_int(words[2]);
            return;
        }
    std::snprintf(text, sizeof text, "unknown name skipped: %s", words[0]);
    err_trace(MOD_COST, "cost_read_conf", text);
}

} // namespace

void cost_reset_params() {
    for (const cost_param_t &p : params)
        *p.value = p.dflt;
}

status_t cost_init() { return cost_read_conf(); }

status_t cost_read_conf() {
    char path[200] = {};
    // A missing path or file is not an error: the parameters keep their current values and
    // start-up goes on.
    if (conf_get_item(nullptr, 11, sizeof path, path) != 0) {
        trace_out(0, "Can not cost param path");
        return ST_OK;
    }
    std::FILE *f = std::fopen(path, "r");
    if (!f) {
        trace_out(0, "Can not open Cost Config File");
        return ST_OK;
    }
    char line[256];
    // fgets takes at most 255 characters at a time, so a longer line arrives in pieces and each
    // piece is parsed as a line of its own.
    while (std::fgets(line, sizeof line, f)) {
        line[std::strcspn(line, "\r\n")] = '\0';
        conf_line(line);
    }
    std::fclose(f);
    return ST_OK;
}

std::int32_t cost_clamp(std::int64_t v) { return sat(v); }

// The CPU part is truncated before the addition: io 100 and cpu 95 give 100 + 9 = 109.
std::int32_t cost_total(std::int32_t io, std::int32_t cpu) { return add(io, static_cast<std::int64_t>(cpu * 0.1)); }

// ---------------------------------------------------------------------------------------------
// cost_qt_t

void *cost_qt_t::operator new(std::size_t bytes) noexcept { return opt_mem_ok() ? eng_new(bytes) : nullptr; }

void cost_qt_t::take_sizes(const cost_qt_t *in) {
    recsz = in->recsz;
    pgsz = in->pgsz;
}

// An expression's CPU cost replaces this node's own, it is not added. The cardinality is
// truncated: 3 rows at selectivity 0.5 leave 1. Without an input nothing but the status changes.
void cost_qt_t::cost_eval(status_t &st, sql_tree_t *, qexpinfo_t *, cost_qt_t *in, cost_qt_t *, cost_et_t *expr) {
    st = ST_OK;
    if (!in)
        return;
    if (expr) {
        cpu = expr->cpu;
        card = sat(in->card * expr->sel);
    } else {
        card = in->card;
    }
    take_sizes(in);
}

// Adds onto the node's own cpu and io, so a second call would count the input twice. The second
// input is ignored here; nodes with two inputs override this.
void cost_qt_t::cost_sum(status_t &st, cost_qt_t *first, cost_qt_t *) {
    st = ST_OK;
    if (!first)
        return;
    cpu = add(cpu, first->cpu);
    io = add(io, first->io);
    cost = cost_total(io, cpu);
}

void cost_qt_t::cost_getcpuio(status_t &st, std::int32_t &total) {
    cost = cost_total(io, cpu);
    total = cost;
    st = ST_OK;
}

// Both totals are refreshed, so a cost left from before later changes to io or cpu cannot decide.
// A tie answers 1.
void cost_qt_t::cost_cmp(status_t &st, cost_qt_t *other, std::int16_t &result) {
    cost = cost_total(io, cpu);
    other->cost = cost_total(other->io, other->cpu);
    result = other->cost < cost ? -1 : 1;
    st = ST_OK;
}

// Needs card to be set and io to hold its base value already, since it adds to io. With the
// defaults 1000 rows add 1000 * 10 + 100 = 10100, and an empty input still adds 100.
void cost_qt_t::cost_ttbl(status_t &st) {
    io = add(io, add(mul(card, TTBL_INSERT_OVHD), TTBL_CREAT_OVHD));
    st = ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Table and index scans

namespace {

// A figure of the table handle, or false when it declines.
bool tpl_figure(tblinfo_t *t, int kind, std::int32_t &figure) {
    int v = 0;
    if (!t->tplhdl || t->tplhdl->tpl_getcostinfo(kind, &v) != ST_OK)
        return false;
    figure = v;
    return true;
}

bool ix_figure(idxinfo_t *idx, int kind, double &figure) {
    return idx->idxhdl && idx->idxhdl->ix_getcostinfo(kind, &figure) == ST_OK;
}

bool is_rowid_index(const idxinfo_t *idx) {
    return std::strcmp(idx->name, "TIDIDX") == 0 || (idx->nkeys > 0 && idx->keycols && idx->keycols[0] == 501);
}

} // namespace

// Steps common to both scans: the entry's handles, the table statistics, the table figures.
status_t cost_qt_tbl_t::open_table(tblinfo_t *t) {
    if (!t->rsshdl) {
        status_t st = rss_hdl_ctor(nullptr, t->context, &t->rsshdl);
        if (st != ST_OK)
            return st;
        if (!t->rsshdl)
            return ST_NOMEM;
    }
    if (!t->tplhdl) {
        status_t st = t->rsshdl->tpl_hdl_ctor(t->context, t->tblid, &t->tplhdl);
        if (st != ST_OK)
            return st;
    }
    status_t st;
    tstat = opt_mem_ok() ? new stat_tbl_t(t->context, t->tblid, t->tblname, nullptr, st) : nullptr;
    // Null is tested before st, which has no value yet when the allocation was refused.
    if (!tstat)
        return ST_NOMEM;
    if (st != ST_OK) {
        // The pointer is cleared as well because the destructor still runs on an object whose
        // status reports failure, and would delete it again.
        delete tstat;
        tstat = nullptr;
        return st;
    }
    tpl_tblinfo_t info{};
    if (t->tplhdl && t->tplhdl->tpl_gettblinfo(&info) == ST_OK) {
        card = info.card;
        recsz = info.recsz;
        pgsz = info.pagesz;
    } else {
        card = tstat->card;
        recsz = tstat->recsz;
        pgsz = tstat->pagesz;
    }
    return ST_OK;
}

cost_qt_tbl_t::cost_qt_tbl_t(status_t &st, tblinfo_t *t) {
    st = open_table(t);
    if (st != ST_OK)
        return;
    // Each figure falls back on its own. With the defaults and no storage answers, 1000 rows on 20
    // pages give overhead 60, fetch 5000 + 2000, so io 7060; cpu is 100000 and the total 17060.
    std::int32_t overhead, fetch, extra = 0, figure;
    overhead = tpl_figure(t, 0, figure) ? figure : add(TBL_SCAN_OVHD_IO, TBL_SCAN_OVHD_CPU);
    fetch = tpl_figure(t, 1, figure) ? mul(figure, card)
                                     : add(mul(card, TBL_SCAN_FETCH_CPU), mul(TBL_SCAN_FETCH_IO, tstat->npages));
    if (tpl_figure(t, 2, figure))
        extra = figure;
    cpu = mul(card, COST_ROW_CPU);
    io = add(add(extra, fetch), overhead);
}

// With keys a row id finds one row, so card must become 1 before the charges are computed: the
// defaults give io 10 + 4 + 2 = 16 and cpu 100. Without keys the whole table's cardinality stays.
void cost_qt_tbl_t::rowid_scan(bool with_keys) {
    const std::int32_t overhead = add(TIDX_SCAN_OVHD_CPU, TIDX_SCAN_OVHD_IO);
    if (with_keys)
        card = 1;
    const std::int32_t fetch = add(mul(add(TUPLE_FETCH_IO, TIDX_SCAN_FETCH_CPU), card), TIDX_SCAN_FETCH_IO);
    io = add(overhead, fetch);
    cpu = mul(COST_ROW_CPU, card);
}

cost_qt_tbl_t::cost_qt_tbl_t(status_t &st, tblinfo_t *t, idxinfo_t *idx, fldl_val_t *keys, bool with_keys) {
    if (with_keys && !keys) {
        err_trace(MOD_COST, "cost_qt_tbl_t", "invalid fldvallist");
        with_keys = false;
    }
    st = open_table(t);
    if (st != ST_OK)
        return;
    // Row-id access is costed without an index handle or index statistics, so istat stays null on
    // this path.
    if (is_rowid_index(idx)) {
        rowid_scan(with_keys);
        return;
    }
    if (!idx->idxhdl && t->rsshdl) {
        st = t->rsshdl->idx_hdl_ctor(t->context, t->tblid, idx->idxid[1].value(), 0, &idx->idxhdl);
        if (st != ST_OK) {
            delete tstat;
            tstat = nullptr;
            return;
        }
    }
    istat = opt_mem_ok() ? new stat_idx_t(t->context, t->tblid, t->tblname, idx, st) : nullptr;
    if (!istat || st != ST_OK) {
        if (!istat)
            st = ST_NOMEM;
        delete istat;
        delete tstat;
        istat = nullptr;
        tstat = nullptr;
        return;
    }
    // -1 means that no page estimate exists; the leaf charge below then covers the whole index.
    std::int32_t pages = -1;
    if (with_keys) {
        // This changes the index entry itself, not a copy, so the corrected position remains after
        // costing.
        if (idx->scanpos < 0)
            idx->scanpos = 0;
        // A storage answer outside 0..1 is no selectivity: the statistics decide then.
        double sel = -1.0;
        if (idx->idxhdl && idx->idxhdl->ix_getkeysel(keys, idx->scanpos, &sel) == ST_OK && sel >= 0.0 && sel <= 1.0) {
            // This scales the current cardinality and truncates, while the statistics branch
            // scales the statistics' row count and rounds: 9 rows at 0.30 give 2 here and 3 there.
            card = sat(card * sel);
        } else {
            stat_idxsel_t r{};
            // A separate status keeps a failed estimate from failing the whole scan; the default
            // selectivity takes over and st stays ST_OK.
            status_t sst;
            istat->stat_get_idxsel(sst, t->context, t->tblid, t->tblname, t->owner, idx, keys, r);
            if (sst == ST_OK) {
                sel = r.sel;
                pages = r.pages;
            } else {
                sel = COST_IDX_DFLT_SEL;
            }
            card = sat(tstat->card * sel + 0.5);
        }
    }
    int entries = card;
    // The fallback is assigned again after a refusal, so nothing the call may have left in entries
    // is used.
    if (!idx->idxhdl || idx->idxhdl->ix_getnentries(&entries) != ST_OK)
        entries = card;
    double figure = 0.0;
    std::int32_t tfig;
    const std::int32_t overhead = ix_figure(idx, 0, figure) ? sat(figure) : add(IDX_SCAN_OVHD_IO, IDX_SCAN_OVHD_CPU);
    const std::int32_t leafpages = with_keys && pages >= 0 ? pages : istat->nleaf;
    // With the defaults and no storage answers, 100 entries on 3 leaf pages cost 200 + 6. Overhead
    // 300 and 100 row fetches at 2 bring io to 706; cpu is 10000, the total 1706.
    const std::int32_t entry_fetch = ix_figure(idx, 1, figure)
                                         ? sat(figure * entries)
                                         : add(mul(IDX_SCAN_FETCH_CPU, entries), mul(IDX_SCAN_FETCH_IO, leafpages));
    const std::int32_t extra = tpl_figure(t, 2, tfig) ? tfig : 0;
    const std::int32_t row_fetch = mul(card, tpl_figure(t, 3, tfig) ? tfig : TUPLE_FETCH_IO);
    io = add(add(row_fetch, extra), add(entry_fetch, overhead));
    cpu = mul(card, COST_ROW_CPU);
}

// Only the statistics belong to this object. The handles made while costing stay with the table
// and index entries.
cost_qt_tbl_t::~cost_qt_tbl_t() {
    delete tstat;
    delete istat;
}

// ---------------------------------------------------------------------------------------------
// The other node kinds

void cost_qt_proj_t::cost_eval(status_t &st, sql_tree_t *, qexpinfo_t *, cost_qt_t *in, cost_qt_t *, cost_et_t *) {
    st = ST_OK;
    if (!in)
        return;
    card = in->card;
    cpu = add(cpu, COST_ROW_CPU);
    take_sizes(in);
}

void cost_qt_restrict_t::cost_eval(status_t &st, sql_tree_t *, qexpinfo_t *, cost_qt_t *in, cost_qt_t *,
                                   cost_et_t *expr) {
    st = ST_OK;
    if (!in)
        return;
    if (expr) {
        card = sat(expr->sel * in->card);
        // The predicate runs on every input row, so its costs are multiplied by the input's
        // cardinality, not the reduced one. For 1000 rows, expression cpu 50 and selectivity 0.25,
        // card is 250 and cpu 50 * 1000 + 100 = 50100.
        cpu = add(mul(expr->cpu, in->card), COST_ROW_CPU);
        io = mul(expr->io, in->card);
    } else {
        card = in->card;
        io = 0;
        cpu = mul(in->card, COST_ROW_CPU);
    }
    take_sizes(in);
}

void cost_qt_restrict_t::cost_sum(status_t &st, cost_qt_t *first, cost_qt_t *second) {
    cost_qt_t::cost_sum(st, first, second);
    if (first)
        take_sizes(first);
}

void cost_qt_sort_t::cost_sorteval(status_t &st, rssid_t tblid, const keydesc_t *keys, const cost_qt_t *in) {
    std::int32_t rssid = 0;
    ddm_get_rssid(st, static_cast<std::uint16_t>(tblid.value()), rssid);
    if (st != ST_OK)
        return;
    rss_hdl_t *rss = nullptr;
    st = rss_hdl_ctor(nullptr, 0, &rss);
    if (st == ST_OK && !rss)
        st = ST_NOMEM;
    if (st != ST_OK)
        return;
    tpl_hdl_t *tpl = nullptr;
    st = rss->tpl_hdl_ctor(0, rssid_t(rssid), &tpl);
    // The table handle is still used after this, so it must not depend on the handle that made it.
    // Deleting before the status test releases rss on both paths.
    delete rss;
    if (st != ST_OK)
        return;
    const std::int32_t rows = in ? in->card : 0;
    card = rows;
    if (in)
        take_sizes(in);
    cpu = mul(COST_ROW_CPU, rows);
    double sortcost = 0.0;
    if (tpl && tpl->tpl_getsortcost(rows, keys, &sortcost) == ST_OK)
        io = sat(sortcost);
    else
        io = mul(mul(keys ? keys->count() : 0, rows), COST_ROW_CPU);
    // Must follow the assignment of io, which would otherwise overwrite the temporary-table
    // charge. For those 1000 rows io ends at 210100.
    cost_ttbl(st);
    delete tpl;
}

// Expects cost_joineval to have left the extra work in cpu and io; each input's single run is
// added to it here. If either input is missing, the figures stay as they are.
void cost_qt_join_t::cost_sum(status_t &st, cost_qt_t *first, cost_qt_t *second) {
    st = ST_OK;
    if (!first || !second)
        return;
    cpu = add(cpu, add(first->cpu, second->cpu));
    io = add(io, add(first->io, second->io));
    cost = cost_total(io, cpu);
}

void cost_qt_join_t::cost_joineval(status_t &st, const cost_qt_t *outer, const cost_qt_t *inner,
                                   const opt_jrec_t *jrec) {
    st = ST_OK;
    const cost_qt_t &l = *outer, &r = *inner;
    // Every pair of rows is formed. With 10 outer rows, 20 inner rows and inner cpu 2000, cpu is
    // (2000 + 100) * 10 - 2000 = 19000; cost_sum adds the 2000 back. With no outer rows the result
    // is negative and cancels the inner input's cost in that sum.
    if (jrec->jtype == 8) {
        card = mul(l.card, r.card);
        cpu = sat(static_cast<std::int64_t>(add(r.cpu, mul(r.card, COST_QT_JOIN_OVHD))) * l.card - r.cpu);
        io = mul(r.io, static_cast<std::int64_t>(l.card) - 1);
        return;
    }
    // The estimate for the other join types is the larger input, so 10 and 20 rows give 20.
    card = l.card > r.card ? l.card : r.card;
    switch (jrec->method) {
    case 0:
        // The inner input is run again for each outer row after the first: 10 outer rows, 20 inner
        // rows and inner cpu 2000 give 20 * 5 + 9 * 2000 = 18100.
        cpu = add(mul(card, COST_QT_JOIN_OVHD), mul(static_cast<std::int64_t>(l.card) - 1, r.cpu));
        io = mul(r.io, static_cast<std::int64_t>(l.card) - 1);
        break;
    case 1:
        // Each input is read once, which cost_sum already charges, so only the matching work
        // remains.
        cpu = mul(card, COST_QT_JOIN_OVHD);
        io = 0;
        break;
    case 2:
        cpu = mul(card, COST_QT_JOIN_OVHD);
        io = mul(l.card, IDX_SCAN_OVHD_IO);
        if (jrec->rowid) { // one lookup per outer row, each the cost of one of the inner's rows
            // At least 1, to avoid dividing by zero for an empty inner input. The divisions round
            // up so that a small nonzero cost does not vanish: inner io 45 over 20 rows is 3 per
            // lookup, so 10 outer rows cost 30, replacing the index overhead of 1500.
            const std::int64_t rows = r.card > 1 ? r.card : 1;
            cpu = add(cpu, mul(l.card, (r.cpu + rows - 1) / rows));
            io = mul(l.card, (r.io + rows - 1) / rows);
        }
        break;
    default: cpu = io = 0; break;
    }
}

// Assigns the figures instead of adding to them, so earlier values of this node are lost and a
// repeated call does not double them. Record and page sizes come from the first input alone.
void cost_qt_union_t::cost_sum(status_t &st, cost_qt_t *first, cost_qt_t *second) {
    st = ST_OK;
    if (!first || !second)
        return;
    card = add(first->card, second->card);
    cpu = add(first->cpu, second->cpu);
    io = add(first->io, second->io);
    cost = cost_total(io, cpu);
    take_sizes(first);
}

void cost_qt_didx_t::cost_crdxeval(status_t &st, const cost_qt_t *in, const opt_didxrec_t *rec) {
    card = in ? in->card : 0;
    if (in)
        take_sizes(in);
    if (recsz == 0)
        recsz = 30;
    cpu = mul(COST_ROW_CPU, card);
    cost_ttbl(st);
    // Any kind but 1 also pays for its keys and a second pass of row CPU. For 1000 rows and 2 keys
    // io grows from 10100 to 210100 and cpu from 100000 to 200000.
    if (rec->kind != 1) {
        io = add(io, mul(mul(rec->nkeys, COST_ROW_CPU), card));
        cpu = add(cpu, mul(COST_ROW_CPU, card));
    }
}

// ---------------------------------------------------------------------------------------------
// Records of the walk

void opt_scanord_t::clear() {
    ordered = 0;
    idxno = 0;
    tblno = 0;
    preds = nullptr;
    // -1 marks an unused slot, so entries beyond nkeys do not read as column 0.
    for (auto &k : keycols)
        k = -1;
    nkeys = 0;
    std::memset(attrs, 0, sizeof attrs);
}

// Clearing first means a null index leaves the record unordered with nothing from its previous
// use. The predicate list is shared with the index entry, not copied.
void opt_scanord_t::set(const idxinfo_t *idx) {
    clear();
    if (!idx)
        return;
    ordered = 1;
    idxno = static_cast<std::int16_t>(idx->idxid[1].value());
    tblno = idx->tblno;
    preds = idx->preds;
    // The array has a fixed size, so an index with 120 key columns is recorded by its first 100.
    // If the index has no column array, the count is kept while the slots stay -1.
    nkeys = idx->nkeys < OPT_MAXKEYS ? idx->nkeys : static_cast<std::int16_t>(OPT_MAXKEYS);
    for (int i = 0; i < nkeys && idx->keycols; ++i)
        keycols[i] = idx->keycols[i];
    // Seven single codes packed without a terminator, so attrs must be compared by length and not
    // as a C string.
    const char codes[7] = {idx->type[0],     idx->type[1],     idx->order[0], idx->order[1],
                           idx->compress[0], idx->compress[1], idx->method[0]};
    std::memcpy(attrs, codes, sizeof attrs);
}
