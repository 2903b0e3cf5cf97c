// Phases 1 and 5 of the restrictions, and after the phases the order in which a restriction
// reads the operands of its AND. Breaking up: a restriction on an AND becomes a chain of
// restrictions, one per conjunct; an OR of conjunctions that each compare the same columns with
// one constant apiece first gains one IN list per column. Merging: restrictions directly above
// each other become one whose predicate is the AND of theirs.
//
//   qt_restrict_t::brk_rsts  converts its OR, then splits its AND, after the restrictions below
//   qt_restrict_t::mrg_rsts  takes in the restriction below it, after those below merged
//   opt_order_operands       over the plan made: which operand of a restriction's AND is read
//                            first
//
// The IN lists of a converted OR hold what each column may be (IN list k of every column comes
// from disjunct k), so they may filter early, move apart into the inputs of a join and key an
// index; the OR itself stays in the chain and keeps deciding which pairs of values qualify.
// Its restriction keeps the tuple-list flag, so that the OR is not converted again. A
// disjunct that does not compare every column exactly once, with one value, leaves the
// predicate as it was.
#include "engine/front/model/cmpop.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/ftrace.h"
#include "engine/front/model/nodekind.h"
#include "engine/front/model/qtree.h"
#include "engine/opt/opt.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/storage.h"
#include "engine/runtime/values/data.h"
#include "engine/runtime/values/factory.h"

#include <algorithm>
#include <ostream>
#include <vector>

namespace {

constexpr int OP_AND = 0, OP_OR = 1;

etree_t *predicate_of(qexpinfo_t *qe, const qt_restrict_t *r) { return qe ? qe->expr(r->predno) : nullptr; }

bool is_logop(etree_t *x, int op) {
    return x && x->psr_nodetype() == ET_LOGOP && static_cast<sql_et_logop_t *>(x)->op == op;
}

bool same_column(const fldinfo_t *a, const fldinfo_t *b) { return a->tblno == b->tblno && a->colid == b->colid; }

// The operands of a tree of logical operators op, left to right.
void flatten(etree_t *x, int op, std::vector<etree_t *> &out) {
    if (is_logop(x, op) && x->left && x->right) {
        flatten(x->le(), op, out);
        flatten(x->re(), op, out);
        return;
    }
    out.push_back(x);
}

// One column of the tuples: where it comes from and the value of each disjunct.
struct tuple_column_t {
    fldinfo_t *col;
    etree_t *operand;              // its operand in the first disjunct
    std::vector<etree_t *> values; // one per disjunct
};

// The conjuncts of each disjunct as the values of the same columns: every conjunct compares a
// column (read at the restriction's input) with one value by "=" or an IN of one element, and
// each disjunct compares every column exactly once. Empty when the OR does not have that form.
std::vector<tuple_column_t> tuple_columns(etree_t *orx, qexpinfo_t *qe, qtree_t *input) {
    std::vector<etree_t *> disjuncts;
    flatten(orx, OP_OR, disjuncts);
    std::vector<tuple_column_t> cols;
    for (std::size_t d = 0; d < disjuncts.size(); ++d) {
        std::vector<etree_t *> conjuncts;
        flatten(disjuncts[d], OP_AND, conjuncts);
        if (d > 0 && conjuncts.size() != cols.size())
            return {};
        for (etree_t *c : conjuncts) {
            const int code = c ? c->get_relop() : -1;
            etree_t *l = code >= 0 ? c->le() : nullptr;
            etree_t *v = code >= 0 ? c->re() : nullptr;
            // An outer join's condition keeps its comparisons, which tie it to the join.
            const bool joins = code >= 0 && (c->get_oj_pred() || static_cast<et_relop_t *>(c)->on_tbl >= 0);
            if ((code != CMP_EQ && code != CMP_IN) || joins || !l || l->next || !v || v->next ||
                !v->is_cexpr(qe, input))
                return {};
            fldinfo_t *f = opt_column_at(l, qe, input);
            if (!f)
                return {};
            tuple_column_t *slot = nullptr;
            for (tuple_column_t &t : cols)
                if (same_column(t.col, f))
                    slot = &t;
            if (d == 0 && !slot) {
                cols.push_back(tuple_column_t{f, l, {}});
                slot = &cols.back();
            }
            if (!slot || slot->values.size() != d)
                return {}; // a column of no other disjunct, or a column twice in one
            slot->values.push_back(v);
        }
    }
    return cols;
}

// Whether the values of disjuncts a and b are the same constants in every column.
bool same_tuple(const std::vector<tuple_column_t> &cols, std::size_t a, std::size_t b) {
    for (const tuple_column_t &t : cols) {
        etree_t *x = t.values[a], *y = t.values[b];
        if (x->psr_nodetype() != ET_CONST || y->psr_nodetype() != ET_CONST || !x->get_data() || !y->get_data() ||
            x->get_data()->is_null() || y->get_data()->is_null() || x->get_data()->compare(*y->get_data()) != 0)
            return false;
    }
    return true;
}

// One IN comparison per column over copies of its values, a tuple of equal constants once,
// joined by AND; null after a report.
etree_t *in_lists(const std::vector<tuple_column_t> &cols) {
    const std::size_t n = cols[0].values.size();
    std::vector<bool> repeated(n, false);
    for (std::size_t d = 1; d < n; ++d)
        for (std::size_t b = 0; b < d && !repeated[d]; ++b)
            repeated[d] = !repeated[b] && same_tuple(cols, b, d);
    etree_t *all = nullptr;
    for (const tuple_column_t &t : cols) {
        etree_t *values = nullptr, *last = nullptr;
        for (std::size_t d = 0; d < n; ++d) {
            if (repeated[d])
                continue;
            etree_t *v = opt_copy_expr(t.values[d], nullptr);
            if (!v) {
                opt_free_expr(values);
                opt_free_expr(all);
                return nullptr;
            }
            (last ? last->next : values) = v;
            last = v;
        }
        etree_t *column = opt_copy_expr(t.operand, nullptr);
        et_relop_t *in = column ? opt_get_relop(column, CMP_IN, values) : nullptr;
        etree_t *joined = in && all ? get_logop(all, OP_AND, in) : in;
        if (!joined) {
            opt_free_expr(in ? static_cast<etree_t *>(in) : column);
            if (!in)
                opt_free_expr(values);
            opt_free_expr(all);
            return nullptr;
        }
        all = joined;
    }
    return all;
}

void print_predicate(qexpinfo_t *qe, etree_t *pred, const char *caption) {
    if (!vz_tracing(5))
        return;
    elog_trace() << "[" << caption << "]" << '\n';
    pred->print(0, qe);
    elog_trace() << '\n';
}

// The OR conversion: the restriction's predicate becomes the AND of the IN lists and the OR.
// False, with nothing changed, when the OR has not the tuples' form or memory runs out.
bool convert_or(qt_restrict_t *r, qexpinfo_t *qe, etree_t *orx) {
    const std::vector<tuple_column_t> cols = tuple_columns(orx, qe, r->lq());
    if (cols.size() < 2)
        return false;
    etree_t *ins = in_lists(cols);
    etree_t *root = ins ? get_logop(ins, OP_AND, orx) : nullptr;
    if (!root) {
        opt_free_expr(ins);
        return false;
    }
    qe->entry(r->predno)->expr = root;
    return true;
}

// The lowest restriction of a chain that starts at r.
qt_restrict_t *chain_end(qt_restrict_t *r) {
    while (r->lq() && r->lq()->nodetype() == NODE_RESTRICT)
        r = static_cast<qt_restrict_t *>(r->lq());
    return r;
}

} // namespace

bool qt_restrict_t::brk_rsts(qexpinfo_t *qe) {
    etree_t *pred = predicate_of(qe, this);
    if (!pred) {
        err_trace(MOD_OPT, "restrict::brk_rsts", "no predicate");
        return qtree_t::brk_rsts(qe);
    }
    if (is_logop(pred, OP_OR) && !orconv) {
        print_predicate(qe, pred, "Before converting ORs to ANDs");
        if (left && pred->is_eqpred(qe, lq(), this) && convert_or(this, qe, pred)) {
            orconv = 1;
            print_predicate(qe, predicate_of(qe, this), "After converting ORs to ANDs");
        }
    }
    bool changed = qtree_t::brk_rsts(qe);
    pred = predicate_of(qe, this);
    if (!pred || !pred->is_and() || !pred->left || !pred->right)
        return changed;
    etree_t *first = pred->le(), *second = pred->re();
    const int a = addexpr(qe, first);
    const int b = a >= 0 ? addexpr(qe, second) : -1;
    auto *rest = b >= 0 && opt_mem_ok()
                     ? new qt_restrict_t(tree_kids_t{nullptr, nullptr, opt_take_nodeid()}, qt_base_t{}, b)
                     : nullptr;
    if (!rest) {
        opt_nomem("restrict::brk_rsts");
        return changed;
    }
    rest->orconv = orconv;
    qtree_t *input = lq();
    left = nullptr;
    predno = a;
    pred->left = pred->right = nullptr;
    first->parent = second->parent = nullptr;
    while (brk_rsts(qe)) {
    }
    while (rest->brk_rsts(qe)) {
    }
    chain_end(this)->set_lchild(rest);
    chain_end(rest)->set_lchild(input);
    return true;
}

bool qt_restrict_t::mrg_rsts(qexpinfo_t *qe, qtree_t *&node, int &del) {
    qtree_t::mrg_rsts(qe, node, del);
    node = this;
    del = 0;
    pe_entry_t *own = qe ? qe->entry(predno) : nullptr;
    if (!own || !left) {
        ERR_INVARIANT(MOD_OPT, "restrict::mrg_rsts", own ? "no input" : "no predicate");
        return false;
    }
    if (lq()->nodetype() != NODE_RESTRICT)
        return false;
    auto *below = static_cast<qt_restrict_t *>(lq());
    pe_entry_t *theirs = qe->entry(below->predno);
    if (!theirs) {
        ERR_INVARIANT(MOD_OPT, "restrict::merge", "no predicate below");
        return false;
    }
    etree_t *both = get_logop(own->expr, OP_AND, theirs->expr);
    const int n = addexpr(qe, both);
    if (n < 0) {
        if (both) {
            both->left = both->right = nullptr; // the operands stay their elements'
            opt_free_expr(both);
        }
        return false;
    }
    own->shared = theirs->shared = 1;
    predno = n;
    orconv = orconv || below->orconv ? 1 : 0;
    set_lchild(below->left);
    free_node(below);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Which operand of an AND is read first

namespace {

// What a column costs to read, in reads of a number: a text is made, handed over and
// narrowed into its value, about three times the work of a number (profiles of scans that
// compare one text or one number per row).
constexpr double TEXT_READ = 3.0;

// Whether evaluating x can neither fail nor leave anything, as its form shows before any value
// is made: the comparisons (no subquery, no LIKE with ESCAPE), IN lists and BETWEEN over
// columns, constants with a value and parameter markers, and AND and OR of such. The executor
// judges the values again before it reads the operands the other way round.
bool plain_predicate(etree_t *x) {
    if (!x || !x->left || !x->right || x->next)
        return false;
    if (is_logop(x, OP_AND) || is_logop(x, OP_OR))
        return plain_predicate(x->le()) && plain_predicate(x->re());
    if (x->psr_nodetype() != ET_RELOP)
        return false;
    auto *r = static_cast<et_relop_t *>(x);
    const bool like = r->op == CMP_LIKE || r->op == CMP_NOTLIKE;
    if (r->op < CMP_EQ || r->op > CMP_NOTBETWEEN || r->marks[RM_SUBQ] || (like && x->re()->next))
        return false;
    for (etree_t *chain : {x->le(), x->re()})
        for (etree_t *e = chain; e; e = e->next) {
            const int kind = e->psr_nodetype();
            if (kind != ET_PEXPR && kind != ET_FLDREF && kind != ET_PARAM && (kind != ET_CONST || !e->get_data()))
                return false;
        }
    return true;
}

// The columns x reads at input, added to columns once each; false when an operand that is not
// a constant or a parameter marker does not stand for a column.
bool read_columns(etree_t *x, qexpinfo_t *qe, qtree_t *input, std::vector<fldinfo_t *> &columns) {
    for (etree_t *e = x; e; e = e->next) {
        const int kind = e->psr_nodetype();
        if (kind == ET_CONST || kind == ET_PARAM)
            continue;
        if (kind == ET_PEXPR || kind == ET_FLDREF) {
            fldinfo_t *f = opt_column_at(e, qe, input);
            if (!f)
                return false;
            if (std::none_of(columns.begin(), columns.end(), [f](const fldinfo_t *c) { return same_column(c, f); }))
                columns.push_back(f);
            continue;
        }
        if (!read_columns(e->le(), qe, input, columns) || !read_columns(e->re(), qe, input, columns))
            return false;
    }
    return true;
}

// The cost of reading the columns of these that are not among read already.
double read_cost(const std::vector<fldinfo_t *> &columns, const std::vector<fldinfo_t *> &read) {
    double cost = 0;
    for (const fldinfo_t *f : columns) {
        if (std::any_of(read.begin(), read.end(), [f](const fldinfo_t *c) { return same_column(c, f); }))
            continue;
        const dtype_id type = data_get_typeid(f->tyname);
        cost += type == DT_VARCHAR || type == DT_CHAR ? TEXT_READ : 1.0;
    }
    return cost;
}

// The optimizer's estimate of the share of rows x accepts at input; 1 without one.
double selectivity(etree_t *x, qexpinfo_t *qe, qtree_t *input) {
    status_t st = ST_OK;
    cost_et_t *cost = nullptr;
    x->eval_predcost(st, qe, nullptr, input, cost);
    const double sel = st == ST_OK && cost && cost->sel >= 0 && cost->sel <= 1 ? cost->sel : 1.0;
    delete cost;
    return sel;
}

// A restriction over a projection of a full scan of a table whose rows are read in parts: the
// shape whose AND the executor reads apart.
bool over_parted_scan(qt_restrict_t *r, qexpinfo_t *qe) {
    qtree_t *p = r->left ? r->lq() : nullptr;
    qtree_t *scan = p && p->nodetype() == NODE_PROJECT && p->left ? p->lq() : nullptr;
    if (!scan || scan->nodetype() != NODE_TBL)
        return false;
    auto *tbl = static_cast<qt_tbl_t *>(scan);
    tblinfo_t *t = qe->table(tbl->tblno);
    return !(tbl->iscan && tbl->idx) && t && !t->temp && sm_rows_in_parts(t->tblid);
}

// The AND of restriction r reads its right operand first when that is cheaper: the cost of
// the first operand's columns, then the share of the rows it accepts times the other one's
// further columns. Whether it does is answered.
bool order_operands(qt_restrict_t *r, qexpinfo_t *qe) {
    etree_t *pred = predicate_of(qe, r);
    if (!is_logop(pred, OP_AND) || !plain_predicate(pred->le()) || !plain_predicate(pred->re()) ||
        !over_parted_scan(r, qe))
        return false;
    qtree_t *input = r->lq();
    std::vector<fldinfo_t *> left, right;
    if (!read_columns(pred->le(), qe, input, left) || !read_columns(pred->re(), qe, input, right))
        return false;
    const double written = read_cost(left, {}) + selectivity(pred->le(), qe, input) * read_cost(right, left);
    const double swapped = read_cost(right, {}) + selectivity(pred->re(), qe, input) * read_cost(left, right);
    auto *a = static_cast<sql_et_logop_t *>(pred);
    a->right_first = swapped < written ? 1 : 0;
    return a->right_first;
}

// Down the left inputs in a loop, into the right ones by a call: every statement's plan is
// walked.
bool order_below(qtree_t *node, qexpinfo_t *qe) {
    bool marked = false;
    for (; node; node = node->left ? node->lq() : nullptr) {
        if (node->nodetype() == NODE_RESTRICT && order_operands(static_cast<qt_restrict_t *>(node), qe))
            marked = true;
        if (node->right && order_below(node->rq(), qe))
            marked = true;
    }
    return marked;
}

} // namespace

bool opt_order_operands(qexpinfo_t *qe) { return qe && qe->root && order_below(qe->root, qe); }
