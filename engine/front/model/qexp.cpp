// The query-expression record of a statement, its holders and the plan-cost record.
#include "engine/front/model/qexp.h"

#include "engine/front/model/ftrace.h"
#include "engine/runtime/conf.h"
#include "engine/runtime/heap.h"

#include <cstring>

// ---------------------------------------------------------------------------------------------
// qexpinfo_t

qexpinfo_t::qexpinfo_t() { std::memset(static_cast<void *>(this), 0, sizeof *this); }

qexpinfo_t &qexpinfo_t::operator=(const qexpinfo_t &other) {
    // Self-assignment has to leave here, because memcpy on overlapping storage is undefined.
    if (this == &other)
        return *this;
    // The destination's first two words are saved around the copy of the whole record. Pointers
    // are copied as they stand, so both records then name the same tree and lists, and only one of
    // them may be released.
    std::int32_t keep0 = w0, keep1 = w1;
    std::memcpy(static_cast<void *>(this), &other, sizeof *this);
    w0 = keep0;
    w1 = keep1;
    return *this;
}

tblinfo_t *qexpinfo_t::table(int tblno) const {
    return tables && tblno >= 0 ? static_cast<tblinfo_t *>(dls_nth(tables, tblno)) : nullptr;
}

pe_entry_t *qexpinfo_t::entry(int penum) const { return pelist && penum >= 0 ? pelist->at(penum) : nullptr; }

etree_t *qexpinfo_t::expr(int penum) const {
    pe_entry_t *e = entry(penum);
    return e ? e->expr : nullptr;
}

void qexpinfo_t::sz(std::int32_t &total) {
    sz_enter();
    std::int32_t local = 0, own = 0;
    if (root)
        root->sz(local);
    // Each table counts one byte more than its entry: 3 tables add 3 * (sizeof(tblinfo_t) + 1).
    if (tables)
        own += dls_count(tables) * (static_cast<std::int32_t>(sizeof(tblinfo_t)) + 1);
    if (pelist) {
        pl_iter_t it(*pelist);
        while (auto *e = static_cast<pe_entry_t *>(it.next())) {
            own += sizeof(pe_entry_t);
            // A shared entry counts for its own record only; its expression is left out of this
            // total.
            if (!e->shared && e->expr)
                e->expr->sz(local);
        }
    }
    local += own;
    total += local;
    sz_leave("qexpinfo_t::sz ", local, own);
}

// ---------------------------------------------------------------------------------------------
// Holders

qexp_t::~qexp_t() {
    // The holder frees what its copied record points to, so the record it was built from must not
    // be released too. tids comes from the global allocator, hence eng_delete instead of hm_free.
    sql_tree_t::release(rec.root);
    hm_free(rec.tables);
    hm_free(rec.pelist);
    eng_delete(rec.tids);
}

void *qexp_t::operator new(std::size_t bytes) noexcept { return hm_alloc(bytes); }
void qexp_t::operator delete(void *block) noexcept { hm_free(block); }

// With no tree the forwarding calls have nothing to do: status calls answer success, get_peval
// null and clr_params false.
status_t qexp_t::vm_chk_n_bldtree() { return rec.root ? rec.root->vm_chk_n_bldtree(&rec) : status_t(ST_OK); }

data_t *qexp_t::get_peval(int col) { return rec.root ? rec.root->get_peval(&rec, col) : nullptr; }

status_t qexp_t::init() { return rec.root ? rec.root->init(&rec) : status_t(ST_OK); }

status_t qexp_t::set_params(std::uint8_t m, SQLDA *) {
    mode = m;
    return ST_OK;
}

bool qexp_t::clr_params(std::uint8_t m) { return rec.root ? rec.root->clr_params(m, &rec) : false; }

status_t qexp_t::execute(std::uint8_t &, void *) { return ST_OK; }

void qexp_t::xec_resetscans() {
    if (rec.root)
        rec.root->xec_resetscans(&rec);
}

status_t qexp_dml_t::set_params(std::uint8_t m, SQLDA *in) {
    mode = m;
    return rec.root ? rec.root->set_params(m, &rec, in) : status_t(ST_OK);
}

status_t qexp_dml_t::execute(std::uint8_t &row, void *) {
    return rec.root ? rec.root->execute(&rec, row) : status_t(ST_OK);
}

qexp_cur_t::qexp_cur_t(const qexpinfo_t &r, const char *cursor) : qexp_t(r) {
    // Clearing first pads a short name with zeros; strnlen stops reading at 32 characters, so a
    // longer name is cut.
    std::memset(curname, 0, sizeof curname);
    if (cursor)
        std::memcpy(curname, cursor, strnlen(cursor, CURSOR_NAME));
}

// Out of line, so that the holder's table of operations is made here with the class.
qexp_cur_t::~qexp_cur_t() = default;

// ---------------------------------------------------------------------------------------------
// sql_costinfo_t

namespace {
bool limit_known = false;
std::int32_t cost_limit = -1;
} // namespace

status_t sql_costinfo_t::get(std::int32_t out[4]) const {
    out[0] = cost;
    out[1] = card;
    out[2] = aux;
    out[3] = w4;
    return ST_OK;
}

static status_t set_word(std::int32_t &word, std::int32_t value) {
    // Zero is accepted; after a refusal the word keeps its earlier value.
    if (value < 0)
        return -1;
    word = value;
    return ST_OK;
}

status_t sql_costinfo_t::set_cost(std::int32_t value) { return set_word(cost, value); }
status_t sql_costinfo_t::set_card(std::int32_t value) { return set_word(card, value); }
status_t sql_costinfo_t::set_aux(std::int32_t value) { return set_word(aux, value); }

status_t sql_costinfo_t::chk_cost_limit() const {
    if (!limit_known) {
        // A failed read is remembered as -1 like any other answer, so it is not tried again until
        // cost_limit_forget.
        std::int32_t v = -1;
        if (conf_get_item("", 10, sizeof v, &v) != 0)
            v = -1;
        cost_limit = v;
        limit_known = true;
    }
    // A limit of zero or less turns the check off. The cost must exceed the limit: with 500, a
    // cost of 500 passes and 501 gives ST_COST_LIMIT.
    return cost_limit > 0 && cost_limit < cost ? status_t(ST_COST_LIMIT) : status_t(ST_OK);
}

void cost_limit_forget() { limit_known = false; }
