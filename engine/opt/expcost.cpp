// Expression costs: the cost objects of expressions and the expression-tree operations that
// make them (eval_expcost, eval_predcost, eval_fldcost) and the join predicate's cost.
#include "engine/dict/stat.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/qtree.h"
#include "engine/opt/opt.h"
#include "engine/runtime/values/fldl_val.h"

namespace {

// Comparison code of the comparison read the other way round.
int mirrored(int code) {
    // Needed when the constant stands on the left: cost_eval always asks the statistics with the
    // column on the left, so code 4 is then asked as 5. Codes outside the two pairs are passed on
    // unchanged.
    switch (code) {
    case 2: return 3;
    case 3: return 2;
    case 4: return 5;
    case 5: return 4;
    default: return code;
    }
}

// A new cost object, or null after the out-of-memory report (the status is then -20001).
template <class T, class... A>
T *make_cost(status_t &st, const char *tag, A &&...args) {
    // The cost classes' operator new is noexcept and may return null, in which case the
    // constructor is skipped and the test below sees null. A constructor that takes st can fail as
    // well, and the object then exists with st set, so such callers must test both.
    T *c = new T(static_cast<A &&>(args)...);
    if (!c) {
        opt_nomem(tag);
        st = ST_NOMEM;
    }
    return c;
}

// The costs of the two operands at node; false with st set when one fails.
bool operand_costs(status_t &st, etree_t *self, qexpinfo_t *qe, qtree_t *node, cost_et_t *&l, cost_et_t *&r) {
    // The right operand is costed only if the left one succeeded. On true the caller owns both
    // objects, either of which may be null; on false whatever was made has been deleted.
    l = r = nullptr;
    st = ST_OK;
    if (self->left)
        self->le()->eval_expcost(st, qe, node, l);
    if (st == ST_OK && self->right)
        self->re()->eval_expcost(st, qe, node, r);
    if (st == ST_OK)
        return true;
    delete l;
    delete r;
    l = r = nullptr;
    return false;
}

// Appends a table id to a charged-table list (its items from the engine's allocator, released
// by the list's owner with free_items).
status_t charge(ptr_list_t *charged, std::int16_t tblid) {
    // A caller that passes no list keeps no record of charged tables, which is not an error.
    if (!charged)
        return ST_OK;
    auto *it = opt_mem_ok() ? static_cast<num_item_t *>(eng_new(sizeof(num_item_t))) : nullptr;
    if (!it) {
        opt_nomem("eval_fldcost");
        return ST_NOMEM;
    }
    it->num = tblid;
    // The list links the item itself and makes no node of its own, so the item must live until
    // opt_charged_free or free_items releases it.
    charged->append(&it->link, &it->num);
    return ST_OK;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Cost objects

void *cost_et_t::operator new(std::size_t bytes) noexcept { return opt_mem_ok() ? eng_new(bytes) : nullptr; }

// Each cost object owns its statistics, so a pointer may sit in only one of them at a time;
// take_stat moves it.
cost_et_t::~cost_et_t() { delete stat; }

void cost_et_t::take_stat(cost_et_t *from) {
    // The selectivity is copied in any case, but statistics already held are replaced only when
    // the other object has some. Clearing the source's pointer keeps its destructor from freeing
    // what was moved.
    sel = from->sel;
    if (from->stat) {
        delete stat;
        stat = from->stat;
        from->stat = nullptr;
    }
}

void cost_et_t::cost_eval(status_t &st, sql_tree_t *, cost_et_t *first, cost_et_t *) {
    st = ST_OK;
    if (first)
        take_stat(first);
}

void cost_et_t::get_expstat(status_t &st, sql_tree_t *node, cost_et_t *first) {
    // The qualified call reaches the base evaluation even for a derived object, so an expression
    // takes over its first operand's statistics and selectivity.
    cost_et_t::cost_eval(st, node, first, nullptr);
}

void cost_et_t::cost_sum(status_t &st, cost_et_t *other) {
    st = ST_OK;
    if (!other)
        return;
    // Selectivities multiply as for independent conditions that must both hold, while the work
    // adds up: 0.5 and 0.2 give 0.1. A null argument leaves this object unchanged.
    sel = other->sel * sel;
    cpu += other->cpu;
    io += other->io;
}

std::int32_t cost_et_t::total() const { return cost_total(io, cpu); }
int cost_et_t::nodekind() const { return 9; }

void cost_et_const_t::cost_eval(status_t &st, sql_tree_t *, cost_et_t *, cost_et_t *) { st = ST_OK; }
// The comparison's cost_eval casts to cost_et_const_t on the strength of this 6, so no other cost
// class may answer it.
int cost_et_const_t::nodekind() const { return 6; }

cost_et_fldref::cost_et_fldref(status_t &st, int ctx, rssid_t tblid, const char *tblname, const char *owner,
                               int colid) {
    cpu = COST_EXPR_CPU;
    // The statistics object reports its own failure through st, so st can be bad even though stat
    // is set.
    stat = opt_mem_ok() ? new stat_fld_t(ctx, tblid, tblname, owner, colid, st) : nullptr;
    if (!stat) {
        opt_nomem("cost_et_fldref");
        st = ST_NOMEM;
    }
}
int cost_et_fldref::nodekind() const { return 5; }

void cost_et_logop_t::cost_eval(status_t &st, sql_tree_t *node, cost_et_t *first, cost_et_t *second) {
    st = ST_OK;
    const int op = static_cast<sql_et_logop_t *>(node)->op;
    // NOT has its one operand; AND and OR need both.
    if (!first || (op != 2 && !second))
        return;
    const cost_et_t &l = *first;
    // Both operands are charged in full plus one evaluation for the operator itself; nothing is
    // deducted for an AND or OR decided by its first operand.
    cpu = l.cpu + (second ? second->cpu : 0) + COST_EXPR_CPU;
    io = l.io + (second ? second->io : 0);
    // Operands are taken as independent. With 0.5 and 0.2, AND gives 0.1 and OR gives 0.5 + 0.2 -
    // 0.1 = 0.6; NOT of 0.2 gives 0.8.
    switch (op) {
    case 0: sel = l.sel * second->sel; break;
    case 1: sel = l.sel + second->sel - l.sel * second->sel; break;
    case 2: sel = 1.0 - l.sel; break;
    default: break;
    }
}
int cost_et_logop_t::nodekind() const { return 0; }

void cost_et_relop_t::cost_eval(status_t &st, sql_tree_t *node, cost_et_t *first, cost_et_t *second) {
    st = ST_OK;
    // A comparison with an uncosted operand counts as keeping every row.
    sel = 1.0;
    if (!first || !second)
        return;
    int code = static_cast<et_relop_t *>(node)->op;
    cost_et_t *column = nullptr;
    data_t *constant = nullptr;
    if (first->nodekind() == 6) {
        column = second;
        code = mirrored(code);
        constant = static_cast<cost_et_const_t *>(first)->value;
    } else if (second->nodekind() == 6) {
        column = first;
        constant = static_cast<cost_et_const_t *>(second)->value;
    }
    // Without a constant on one side and column statistics on the other, as when two columns are
    // compared, a fixed guess of one third is used.
    if (!column || !column->stat || !constant) {
        sel = 0.33;
        return;
    }
    fldl_val_t values(1, 1);
    if ((st = values.fv_add_val(column->stat->colid, constant, 0)) != ST_OK)
        return;
    // The estimate goes into a local first, so a failed lookup leaves sel at 1.0.
    double s = 0.0;
    column->stat->stat_get_sel(st, code, &values, s);
    if (st == ST_OK)
        sel = s;
}
int cost_et_relop_t::nodekind() const { return 1; }

// ---------------------------------------------------------------------------------------------
// eval_expcost

void etree_t::eval_expcost(status_t &st, qexpinfo_t *qe, qtree_t *node, cost_et_t *&cost) {
    cost = nullptr;
    cost_et_t *l, *r;
    if (!operand_costs(st, this, qe, node, l, r))
        return;
    cost = make_cost<cost_et_t>(st, "etree::eval_expcost");
    // Only the left operand's cost goes into the result. The right one is still evaluated, so its
    // failure is reported, and is then dropped.
    if (cost)
        cost->get_expstat(st, this, l);
    delete l;
    delete r;
}

void et_relop_t::eval_expcost(status_t &st, qexpinfo_t *qe, qtree_t *node, cost_et_t *&cost) {
    cost = nullptr;
    cost_et_t *l, *r;
    if (!operand_costs(st, this, qe, node, l, r))
        return;
    cost = make_cost<cost_et_relop_t>(st, "relop::eval_expcost");
    if (cost) {
        cost->cost_eval(st, this, l, r);
        // A failed evaluation must not hand out a half-filled object: the caller gets null
        // together with the status.
        if (st != ST_OK) {
            delete cost;
            cost = nullptr;
        }
    }
    delete l;
    delete r;
}

void et_pexpr_t::eval_expcost(status_t &st, qexpinfo_t *qe, qtree_t *node, cost_et_t *&cost) {
    cost = nullptr;
    st = ST_OK;
    qtree_t *owner = nullptr;
    // The output position is traced to the expression that computes it and to the node holding
    // that expression. Its own column references are relative to that node's input, so the
    // evaluation goes on at the owner's left child.
    etree_t *x = node ? node->get_expr(qe, penum, owner) : nullptr;
    // An output that cannot be traced gives a null cost with ST_OK, which a comparison above turns
    // into selectivity 1.0.
    if (!x || !owner || !owner->left)
        return;
    x->eval_expcost(st, qe, owner->lq(), cost);
}

void et_fldref_t::eval_expcost(status_t &st, qexpinfo_t *qe, qtree_t *, cost_et_t *&cost) {
    cost = nullptr;
    st = ST_OK;
    fldinfo_t *f = get_fld();
    tblinfo_t *t = f && qe ? qe->table(f->tblno) : nullptr;
    if (!t) {
        err_trace(MOD_COST, "fldref::eval_expcost", "no table entry");
        // Without a table entry the column still gets a cost object, made without table or column
        // details, and st stays ST_OK unless memory runs out.
        cost = make_cost<cost_et_fldref>(st, "fldref::eval_expcost");
        return;
    }
    // st appears twice: make_cost sets it when the allocation fails, the constructor when the
    // statistics do.
    cost = make_cost<cost_et_fldref>(st, "fldref::eval_expcost", st, t->context, t->tblid, t->tblname, t->owner,
                                     f->colid.value());
    if (cost && st != ST_OK) {
        delete cost;
        cost = nullptr;
    }
}

void et_const_t::eval_expcost(status_t &st, qexpinfo_t *, qtree_t *, cost_et_t *&cost) {
    st = ST_OK;
    cost = make_cost<cost_et_const_t>(st, "const::eval_expcost", get_data());
}

// ---------------------------------------------------------------------------------------------
// eval_predcost

void etree_t::eval_predcost(status_t &st, qexpinfo_t *, opt_predctx_t *, qtree_t *, cost_et_t *&cost) {
    // Reached by expressions with no predicate cost of their own. Null with ST_OK is a valid
    // answer, so callers must expect it; the AND/OR evaluation then keeps its initial values.
    err_trace(MOD_COST, "etree::eval_predcost", "no predicate cost");
    cost = nullptr;
    st = ST_OK;
}

void sql_et_logop_t::eval_predcost(status_t &st, qexpinfo_t *qe, opt_predctx_t *pctx, qtree_t *node, cost_et_t *&cost) {
    cost = nullptr;
    cost_et_t *l = nullptr, *r = nullptr;
    st = ST_OK;
    if (left)
        le()->eval_predcost(st, qe, pctx, node, l);
    if (st == ST_OK && right)
        re()->eval_predcost(st, qe, pctx, node, r);
    // The operands are combined only if both succeeded, but they are deleted on either path, since
    // the result copies numbers from them and keeps no pointer.
    if (st == ST_OK) {
        cost = make_cost<cost_et_logop_t>(st, "logop::eval_predcost");
        if (cost)
            cost->cost_eval(st, this, l, r);
    }
    delete l;
    delete r;
}

void et_relop_t::eval_predcost(status_t &st, qexpinfo_t *qe, opt_predctx_t *, qtree_t *node, cost_et_t *&cost) {
    // A missing operand is only traced; the evaluation goes on and yields selectivity 1.0.
    if (!left || !right)
        err_trace(MOD_COST, "relop::eval_predcost", "missing operand");
    eval_expcost(st, qe, node, cost);
}

// ---------------------------------------------------------------------------------------------
// eval_fldcost

void etree_t::eval_fldcost(status_t &st, qexpinfo_t *, ptr_list_t *, cost_et_t *&cost) {
    err_trace(MOD_COST, "etree::eval_fldcost", "no column cost");
    cost = nullptr;
    st = ST_OK;
}

void et_fldref_t::eval_fldcost(status_t &st, qexpinfo_t *qe, ptr_list_t *charged, cost_et_t *&cost) {
    cost = nullptr;
    st = ST_OK;
    fldinfo_t *f = get_fld();
    tblinfo_t *t = f && qe ? qe->table(f->tblno) : nullptr;
    if (!t) {
        ERR_INVARIANT(MOD_COST, "fldref::eval_fldcost", "no table entry");
        return;
    }
    // Reading a table is charged to the first of its columns that is costed. Later columns of that
    // table get an object with no scan cost added, so three columns of one table do not count
    // three scans. The id is narrowed to 16 bits here just as charge() stores it.
    for (int i = 0; charged && i < charged->count(); ++i)
        if (numlist_at(charged, i) == static_cast<std::int16_t>(t->tblid.value())) {
            cost = make_cost<cost_et_fldref>(st, "fldref::eval_fldcost");
            return;
        }
    auto *scan = opt_mem_ok() ? new cost_qt_tbl_t(st, t) : nullptr;
    if (!scan) {
        opt_nomem("fldref::eval_fldcost");
        st = ST_NOMEM;
        return;
    }
    if (st != ST_OK) {
        delete scan;
        return;
    }
    cost = make_cost<cost_et_fldref>(st, "fldref::eval_fldcost");
    if (cost) {
        // Kept in 64 bits because the products can pass the 32-bit range: 3,000,000 rows at 1,000
        // each make 3,000,000,000. cost_clamp is applied only afterwards.
        const std::int64_t rows = scan->card;
        int per_row = 0;
        cost->cpu = cost_clamp(rows * COST_EXPR_CPU);
        // The table handle's own cost per row is preferred. Otherwise the pages are estimated by
        // integer division: 1,000 rows of size 100 on pages of 4,096 make 24, and a table smaller
        // than a page makes 0. With neither source the io stays as constructed.
        if (t->tplhdl && t->tplhdl->tpl_getcostinfo(3, &per_row) == ST_OK)
            cost->io = cost_clamp(rows * per_row);
        else if (scan->recsz && scan->pgsz)
            cost->io = cost_clamp(TUPLE_FETCH_IO * ((rows * scan->recsz) / scan->pgsz));
        // If the table cannot be recorded, st becomes ST_NOMEM while cost is already set, so the
        // caller has to free cost on failure too.
        st = charge(charged, static_cast<std::int16_t>(t->tblid.value()));
    }
    delete scan;
}

void opt_charged_free(ptr_list_t &charged) {
    pl_node_t *n = charged.head();
    for (int i = 0, c = charged.count(); i < c; ++i) {
        // The successor is read first because deleting the item frees the link it is stored in.
        // The walk goes by the count taken at the start, and reset() then leaves an empty list
        // that can be used again.
        pl_node_t *next = n->next;
        eng_delete(n); // the item's link is the start of its block
        n = next;
    }
    charged.reset();
}

// ---------------------------------------------------------------------------------------------
// Join predicates

void eval_jpredcost(status_t &st, et_relop_t *pred, qexpinfo_t *qe, qtree_t *node, cost_et_t *&cost) {
    cost = nullptr;
    st = ST_OK;
    // Without a record there is nothing to resolve the operands against; the answer is a null cost
    // with ST_OK.
    if (!qe)
        return;
    cost_et_t *l, *r;
    if (!operand_costs(st, pred, qe, node, l, r))
        return;
    cost = make_cost<cost_et_relop_t>(st, "eval_jpredcost");
    delete l;
    delete r;
}
