// Phase 6: indexes for restrictions. A restriction over a stored table (through projections
// and other restrictions) collects its comparisons of a column with a constant, builds one
// candidate per index and operator from the table's index columns (and the row-id pseudo index
// "TIDIDX" for an equality on the row id, or on a class table's object id, which its row id
// carries, or for an IN list or a range of object ids), costs the table scan and every
// candidate, and turns the table scan into an index scan when a candidate wins.
//
//   qt_restrict_t::opt_idx_for_restricts   the choice for one restriction
//   transform_pred     normalises a predicate: constants to the right of a comparison, ORs of
//                      equalities on one column into one IN
//   get_predlist       the comparisons of an AND tree that an index can key
//   rm_pred            removes key predicates from an AND tree
//   set_idxscan        the table below becomes an index scan with the record's key predicates
//
// Beyond the plain reading of the rules: a key predicate leaves the restriction only where the
// access path answers exactly that comparison, the row id's equality. The storage layer's
// indexes compare their names ignoring case and their range searches start or end at the key's
// entry, so the rows they deliver are tested by the restriction again; a BETWEEN keyed by its
// lower bound keeps its upper bound that way, and an IN taken from a converted OR keeps the OR.
// The IN lists of a converted OR are searched as any IN lists (each combination once), since
// stepping them in lock-step repeats a tuple that comes twice. Comparisons that treat NULL as a
// value (IS NULL) and ORs over columns of different tables never become key predicates or IN
// lists. More than 30 key predicates for one table fail the optimization.
#include "engine/dict/catstmt.h"
#include "engine/front/model/cmpop.h"
#include "engine/front/model/nodekind.h"
#include "engine/runtime/storage.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/qtree.h"
#include "engine/opt/opt.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/factory.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int OP_AND = 0, OP_OR = 1;
constexpr int ROWID = 501;
constexpr int OID = 0; // a class table's object id column
constexpr int KEY_SLOTS = 30;
constexpr int NO_CODE = -1;

// Storage scan operator of a comparison code; NO_CODE for LIKE and BETWEEN and their negations.
int storage_code(int op) {
    static const int codes[] = {0, 5, 4, 1, 3, 2, 8, 9};
    if (op >= 0 && op <= 7)
        return codes[op];
    return op > 11 ? op : NO_CODE;
}

bool treats_null_as_value(etree_t *cmp) {
    return cmp && cmp->psr_nodetype() == ET_RELOP && static_cast<et_relop_t *>(cmp)->marks[RM_NULLCMP];
}

// The column an operand stands for at the node that evaluates it.
fldinfo_t *column_of(etree_t *x, qexpinfo_t *qe, qtree_t *node) {
    if (!x)
        return nullptr;
    if (x->is_col_ref())
        return x->get_fld();
    fldinfo_t *f = nullptr;
    return is_fldref(x, qe, node, f) ? f : nullptr;
}

// A comparison of a lone column with a side that reads no column.
fldinfo_t *keyable(etree_t *cmp, qexpinfo_t *qe, qtree_t *node) {
    etree_t *l = cmp->le(), *r = cmp->re();
    if (!l || l->next || !r || treats_null_as_value(cmp) || cmp->get_oj_pred())
        return nullptr;
    for (etree_t *v = r; v; v = v->next)
        if (!v->is_cexpr(qe, node))
            return nullptr;
    return column_of(l, qe, node);
}

sql_predlist *new_predlist() {
    auto *list = opt_mem_ok() ? new (on_heap) sql_predlist(0) : nullptr;
    if (list)
        list->set_ownership(PL_OWN_HEAP);
    return list;
}

// Appends a copy of the record; false without memory.
bool add_record(sql_predlist *list, const pred_item_t &rec) {
    auto *p = opt_mem_ok() ? static_cast<pred_item_t *>(hm_alloc(sizeof(pred_item_t))) : nullptr;
    if (!p)
        return false;
    p->op = rec.op;
    p->colid = rec.colid;
    p->pred = rec.pred;
    list->add(p);
    return true;
}

std::vector<pred_item_t *> records(sql_predlist *list) {
    std::vector<pred_item_t *> out;
    if (!list)
        return out;
    pl_iter_t it(*list);
    while (auto *p = static_cast<pred_item_t *>(it.next()))
        out.push_back(p);
    return out;
}

// The predicate list sorted by operator, then column (as unsigned 16-bit numbers), one record
// per operator and column.
status_t sort_predlist(sql_predlist *in, sql_predlist *&out) {
    out = new_predlist();
    if (!out)
        return ST_NOMEM;
    std::vector<pred_item_t *> recs = records(in);
    std::stable_sort(recs.begin(), recs.end(), [](const pred_item_t *a, const pred_item_t *b) {
        if (a->op != b->op)
            return a->op < b->op;
        return static_cast<std::uint16_t>(a->colid) < static_cast<std::uint16_t>(b->colid);
    });
    const pred_item_t *before = nullptr;
    for (pred_item_t *p : recs) {
        if (before && before->op == p->op && before->colid == p->colid)
            continue;
        if (!add_record(out, *p))
            return ST_NOMEM;
        before = p;
    }
    return ST_OK;
}

void default_owner(char *owner) {
    const char *schema = sys_schema();
    ddm_name_copy(owner, schema && schema[0] ? schema : "davavo", DDM_NAME);
}

void code_copy(char *to, const char *from) {
    to[0] = from[0];
    to[1] = '\0';
}

idxinfo_t *new_record(int nkeys) {
    auto *x = opt_mem_ok() ? new (on_heap) idxinfo_t(on_heap) : nullptr;
    if (!x)
        return nullptr;
    status_t st;
    x->idx_alloc(st, nkeys);
    if (!x->keycols || !x->keypos || !x->keytype || !x->keywidth) {
        x->idx_free();
        delete x;
        return nullptr;
    }
    x->nkeys = static_cast<std::int16_t>(nkeys);
    return x;
}

void free_record(idxinfo_t *x) {
    if (!x)
        return;
    delete x->preds;
    x->preds = nullptr;
    x->idx_free();
    delete x;
}

void free_records(std::vector<idxinfo_t *> &recs) {
    for (idxinfo_t *x : recs)
        free_record(x);
    recs.clear();
}

// The candidate of an index (its group of index-column records) keyed by the predicates of
// keys on its first nused key columns.
idxinfo_t *build_idx_canddt(ddm_idxcol_t **group, int n, const tblinfo_t *t, sql_predlist *keys, int nused, int scan,
                            int op) {
    idxinfo_t *x = new_record(n);
    if (!x || !(x->preds = new_predlist())) {
        free_record(x);
        return nullptr;
    }
    const ddm_idxcol_t *first = group[0];
    ddm_name_copy(x->owner, first->idxowner, DDM_NAME);
    ddm_name_copy(x->name, first->idxname, DDM_NAME);
    code_copy(x->type, first->type);
    code_copy(x->order, first->order);
    code_copy(x->compress, first->compress);
    code_copy(x->method, first->method);
    x->segid = first->segid;
    x->idxid[0] = rssid_t(first->tblid);
    x->idxid[1] = rssid_t(first->idxid);
    for (int k = 0; k < n; ++k) {
        x->keycols[k] = group[k]->colid;
        x->keypos[k] = group[k]->keypos;
        x->keytype[k] = group[k]->dtype;
        x->keywidth[k] = group[k]->width;
    }
    if (n >= 2) {
        x->prefix = 1;
        code_copy(x->type, "D");
    }
    x->nused = static_cast<std::int16_t>(nused);
    x->tblno = t->tblno;
    x->scanpos = scan;
    x->keyop = op;
    const std::vector<pred_item_t *> recs = records(keys);
    for (int k = 0; k < nused && k < n; ++k)
        for (pred_item_t *p : recs)
            if (p->colid == x->keycols[k]) {
                if (!add_record(x->preds, *p)) {
                    free_record(x);
                    return nullptr;
                }
                break;
            }
    return x;
}

// A comparison that bounds a range of object ids.
bool oid_bound(int op) { return op == CMP_LT || op == CMP_GT || op == CMP_LE || op == CMP_GE || op == CMP_BETWEEN; }

// The row-id pseudo index keyed by the row id's equality, or (a class table's object id, which
// the row id carries) by the object id's equality or IN list, or by the bounds of a range of
// it (keys, keyed by CMP_BETWEEN: the scan steps through the ids between them).
idxinfo_t *build_tididx_canddt(const tblinfo_t *t, const std::vector<pred_item_t *> &keys) {
    const pred_item_t &rec = *keys.front();
    const bool oid = rec.colid == OID;
    const bool range = oid && oid_bound(rec.op);
    idxinfo_t *x = new_record(1);
    if (!x || !(x->preds = new_predlist())) {
        free_record(x);
        return nullptr;
    }
    for (const pred_item_t *p : keys)
        if (!add_record(x->preds, *p)) {
            free_record(x);
            return nullptr;
        }
    std::strcpy(x->name, "TIDIDX");
    default_owner(x->owner);
    code_copy(x->type, "U");
    code_copy(x->order, "A");
    code_copy(x->compress, "N");
    code_copy(x->method, "H");
    x->segid = t->segid;
    x->idxid[0] = t->tblid;
    x->keycols[0] = oid ? OID : ROWID;
    x->keypos[0] = 0;
    x->keytype[0] = oid ? DT_INTEGER : DT_ROWID;
    x->keywidth[0] = oid ? 4 : 0;
    x->nused = 1;
    x->tblno = t->tblno;
    x->scanpos = 0;
    x->keyop = range ? CMP_BETWEEN : oid ? rec.op : CMP_EQ;
    x->fixedkey = 1;
    return x;
}

// A key of the row-id pseudo index: the row id's equality, or the object id's equality, IN list
// or bound (range) of integer constants and parameters, which a class table answers by its row
// ids.
bool tididx_key(const tblinfo_t *t, const pred_item_t &p) {
    if (p.colid == ROWID)
        return p.op == CMP_EQ;
    if (p.colid != OID || (p.op != CMP_EQ && p.op != CMP_IN && !oid_bound(p.op)) || !sm_keyed_by_oid(t->tblid) ||
        !p.pred)
        return false;
    for (etree_t *v = p.pred->re(); v; v = v->next) {
        if (v->psr_nodetype() == ET_PARAM)
            continue;
        const data_t *d = v->psr_nodetype() == ET_CONST ? v->get_data() : nullptr;
        if (!d || (d->type() != DT_TINYINT && d->type() != DT_SMALLINT && d->type() != DT_INTEGER))
            return false;
    }
    return true;
}

// The storage code of op among the supported codes: IN takes the code of "=" and BETWEEN that
// of ">=" where they are not supported themselves; NO_CODE when unsupported.
int supported_code(int op, const int *codes, int ncodes) {
    auto has = [&](int c) { return c != NO_CODE && std::find(codes, codes + ncodes, c) != codes + ncodes; };
    const int code = storage_code(op);
    if (has(code))
        return code;
    if (op == CMP_IN && has(storage_code(CMP_EQ)))
        return storage_code(CMP_EQ);
    if (op == CMP_BETWEEN && has(storage_code(5)))
        return storage_code(5);
    return NO_CODE;
}

// The candidates of one index: a run of predicates of one operator keys it when the storage's
// rules for its method allow.
status_t index_candidates(ddm_idxcol_t **group, int n, tblinfo_t *t, sql_predlist *sorted,
                          std::vector<idxinfo_t *> &out) {
    const char method = group[0]->method[0];
    if (!t->rsshdl || !sm_query_flag(t->rsshdl, method, 2))
        return ST_OK;
    int codes[16] = {}, ncodes = 0;
    sm_query_list(t->rsshdl, method, 2, &ncodes, codes);
    ncodes = std::min(ncodes, 16);
    if (ncodes == 0)
        return ST_OK;
    const bool every_key = sm_query_flag(t->rsshdl, method, 5);
    const bool leading = sm_query_flag(t->rsshdl, method, 4);
    const std::vector<pred_item_t *> recs = records(sorted);
    sql_predlist *run = nullptr;
    int scan = NO_CODE;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        pred_item_t *p = recs[i];
        const int code = supported_code(p->op, codes, ncodes);
        bool key_column = false;
        for (int k = 0; k < n; ++k)
            key_column = key_column || group[k]->colid == p->colid;
        if (code != NO_CODE && key_column) {
            if (!run && !(run = new_predlist()))
                return ST_NOMEM;
            if (!add_record(run, *p)) {
                delete run;
                return ST_NOMEM;
            }
            scan = code;
        }
        if (!run || run->count() == 0 || (i + 1 < recs.size() && recs[i + 1]->op == p->op))
            continue;
        int prefix = 0;
        for (int k = 0; k < n; ++k) {
            bool has = false;
            for (pred_item_t *q : records(run))
                has = has || q->colid == group[k]->colid;
            if (!has)
                break;
            ++prefix;
        }
        if ((!every_key || run->count() == n) && (!leading || prefix >= 1)) {
            idxinfo_t *x = build_idx_canddt(group, n, t, run, leading ? prefix : run->count(), scan, p->op);
            if (!x) {
                delete run;
                return ST_NOMEM;
            }
            out.push_back(x);
        }
        delete run;
        run = nullptr;
    }
    delete run;
    return ST_OK;
}

status_t gen_idx_canddts(tblinfo_t *t, ddm_idxcol_t **recs, int count, sql_predlist *preds,
                         std::vector<idxinfo_t *> &out) {
    sql_predlist *sorted = nullptr;
    status_t st = sort_predlist(preds, sorted);
    if (st == ST_OK && !t->rsshdl && (rss_hdl_ctor(sm_current(), t->context, &t->rsshdl) != ST_OK || !t->rsshdl))
        err_trace(MOD_OPT, "gen_idx_canddts", "rss_hdl_ctor");
    for (int i = 0; st == ST_OK && i < count;) {
        int n = 1;
        while (i + n < count && recs[i + n]->idxid == recs[i]->idxid)
            ++n;
        st = index_candidates(recs + i, n, t, sorted, out);
        i += n;
    }
    std::vector<pred_item_t *> bounds; // of the object id: one range, after the lookups
    for (pred_item_t *p : records(sorted)) {
        if (st != ST_OK)
            break;
        if (!tididx_key(t, *p))
            continue;
        if (p->colid == OID && oid_bound(p->op)) {
            bounds.push_back(p);
            continue;
        }
        idxinfo_t *x = build_tididx_canddt(t, {p});
        if (!x)
            st = ST_NOMEM;
        else
            out.push_back(x);
    }
    if (st == ST_OK && !bounds.empty()) {
        idxinfo_t *x = build_tididx_canddt(t, bounds);
        if (!x)
            st = ST_NOMEM;
        else
            out.push_back(x);
    }
    delete sorted;
    if (st == ST_NOMEM)
        opt_nomem("gen_idx_canddts");
    return st;
}

// The key predicates of x for the duration of a trial: deep copies of the comparisons.
sql_predlist *trial_keys(const idxinfo_t *x) {
    sql_predlist *copy = new_predlist();
    for (pred_item_t *p : records(x->preds)) {
        if (!copy)
            break;
        pred_item_t rec = *p;
        rec.pred = opt_copy_expr(p->pred, nullptr);
        if (!rec.pred || !add_record(copy, rec)) {
            opt_free_expr(rec.pred);
            for (pred_item_t *q : records(copy))
                opt_free_expr(q->pred);
            delete copy;
            return nullptr;
        }
    }
    return copy;
}

// The cost of child in a mode, as a restriction over it would see it; null with st on failure.
cost_qt_t *wrapped_cost(status_t &st, qexpinfo_t *qe, qtree_t *child, int mode, idxinfo_t *x, sql_predlist *keys) {
    cost_qt_t *in = nullptr;
    opt_scanord_t order;
    child->eval_treecost(st, qe, mode, x, keys, in, &order);
    if (st != ST_OK) {
        delete in;
        return nullptr;
    }
    auto *rc = new cost_qt_restrict_t;
    if (!rc) {
        delete in;
        opt_nomem("rest:chooseidx");
        st = ST_NOMEM;
        return nullptr;
    }
    rc->cost_sum(st, in, nullptr);
    delete in;
    return rc;
}

// A row-id candidate when there is one; otherwise the cheapest of the table scan and the
// candidates, where a later one wins a tie. chosen is -1 for the table scan.
status_t chooseidx(qexpinfo_t *qe, qtree_t *child, std::vector<idxinfo_t *> &cands, int &chosen) {
    chosen = -1;
    for (std::size_t i = 0; i < cands.size(); ++i)
        if (std::strcmp(cands[i]->name, "TIDIDX") == 0) {
            chosen = static_cast<int>(i);
            return ST_OK;
        }
    status_t st;
    cost_qt_t *best = wrapped_cost(st, qe, child, 1, nullptr, nullptr);
    if (!best)
        return st;
    for (std::size_t i = 0; i < cands.size(); ++i) {
        idxinfo_t *x = cands[i];
        sql_predlist *own = x->preds;
        sql_predlist *trial = trial_keys(x);
        if (!trial) {
            delete best;
            opt_nomem("rest:chooseidx");
            return ST_NOMEM;
        }
        x->preds = trial;
        cost_qt_t *c = wrapped_cost(st, qe, child, 2, x, trial);
        x->preds = own;
        for (pred_item_t *p : records(trial))
            opt_free_expr(p->pred);
        delete trial;
        if (!c) {
            delete best;
            return st;
        }
        std::int16_t cmp = 0;
        c->cost_cmp(st, best, cmp);
        if (cmp > 0) {
            delete best;
            best = c;
            chosen = static_cast<int>(i);
        } else {
            delete c;
        }
    }
    delete best;
    return ST_OK;
}

void opt_setfixedlen(idxinfo_t *x, const tblinfo_t *t) {
    static const char tag[] = "opt_setfixedlen";
    if (std::strcmp(x->name, "TIDIDX") == 0) {
        x->fixedkey = 1;
        return;
    }
    x->fixedkey = 0;
    if (x->nkeys <= 0) {
        err_trace(MOD_OPT, tag, "no idx comps");
        return;
    }
    status_t st;
    ddm_col_t **cols = nullptr;
    int n = 0;
    ddm_get_flds(st, t->owner, t->tblname, t->dblink, cols, n);
    if (st != ST_OK || n <= 0) {
        err_trace(MOD_OPT, tag, "no flds");
        return;
    }
    for (int k = 0; k < x->nkeys; ++k) {
        const ddm_col_t *c = nullptr;
        for (int i = 0; i < n && !c; ++i)
            if (cols[i]->colid == x->keycols[k])
                c = cols[i];
        if (!c) {
            err_trace(MOD_OPT, tag, "missing fld");
            return;
        }
        const dtype_id type = data_get_typeid(c->tyname);
        if (type < 0) {
            err_trace(MOD_OPT, tag, "invalid type");
            return;
        }
        if (!c->notnull || data_varsize(type))
            return;
    }
    x->fixedkey = 1;
}

// Runs op(child, replacement) on the left and the right child of x; a child answered
// different is replaced; the first failure ends the walk.
template <class Op>
status_t rewrite_children(etree_t *x, Op op) {
    for (bool right : {false, true}) {
        sql_tree_t *slot = right ? x->right : x->left;
        if (!slot)
            continue;
        auto *c = static_cast<etree_t *>(slot);
        etree_t *r = c;
        if (status_t st = op(c, r); st != ST_OK)
            return st;
        if (r != c)
            right ? x->set_rchild(r) : x->set_lchild(r);
    }
    return ST_OK;
}

// Whether the access path answers the key predicates exactly: only the row id's equality does.
bool exact_keys(const idxinfo_t *x) { return x->nkeys > 0 && x->keycols[0] == ROWID; }

// Key predicates that stay in the restriction go to the table as copies.
bool copy_kept_keys(idxinfo_t *x) {
    if (exact_keys(x))
        return true;
    for (pred_item_t *p : records(x->preds))
        if (!(p->pred = opt_copy_expr(p->pred, nullptr)))
            return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The phase

status_t qt_restrict_t::opt_idx_for_restricts(qexpinfo_t *qe, qtree_t *&node) {
    node = this;
    qtree_t *n = lq();
    while (n && (n->nodetype() == NODE_RESTRICT || n->nodetype() == NODE_PROJECT))
        n = n->lq();
    if (!n || n->nodetype() != NODE_TBL || !qe)
        return ST_OK;
    auto *tbl = static_cast<qt_tbl_t *>(n);
    tblinfo_t *t = qe->table(tbl->tblno);
    pe_entry_t *e = qe->entry(predno);
    if (!t || !e || !e->expr) {
        ERR_INVARIANT(MOD_OPT, "restrict::idx_for_rsts", t ? "no predicate" : "no table entry");
        return ST_OK;
    }
    if (t->temp)
        return ST_OK;
    etree_t *root = e->expr;
    status_t st = root->transform_pred(qe, this, this, root);
    if (st != ST_OK)
        return st;
    e->expr = root;
    sql_predlist *preds = nullptr;
    if ((st = root->get_predlist(qe, this, this, preds)) != ST_OK || !preds || preds->count() == 0) {
        delete preds;
        return st;
    }
    ddm_idxcol_t **recs = nullptr;
    int count = 0;
    ddm_rtrv_idx(st, t->owner, t->tblname, t->dblink, recs, count);
    std::vector<idxinfo_t *> cands;
    if (st == ST_OK)
        st = gen_idx_canddts(t, recs, count, preds, cands);
    delete preds;
    int chosen = -1;
    if (st == ST_OK)
        st = chooseidx(qe, lq(), cands, chosen);
    if (st != ST_OK || chosen < 0) {
        free_records(cands);
        return st;
    }
    idxinfo_t *x = cands[static_cast<std::size_t>(chosen)];
    opt_setfixedlen(x, t);
    idxinfo_t *current = nullptr;
    if (tbl->chk_idxscan(qe, current) && current &&
        (!(current->idxid[1] == x->idxid[1]) || (current->preds && current->preds->count() > 0))) {
        free_records(cands);
        return ST_OK;
    }
    if (!copy_kept_keys(x)) {
        free_records(cands);
        return ST_NOMEM;
    }
    qtree_t *child = lq();
    sql_predlist *former = nullptr;
    st = lq()->set_idxscan(qe, nullptr, x, child, former);
    delete former;
    if (st == ST_OK && child != lq())
        set_lchild(child);
    if (st == ST_OK && exact_keys(x)) {
        etree_t *rest = root;
        if ((st = root->rm_pred(x, rest)) == ST_OK) {
            e->expr = rest;
            if (!rest)
                node = lq();
        }
    }
    free_records(cands);
    return st;
}

// ---------------------------------------------------------------------------------------------
// transform_pred

status_t etree_t::transform_pred(qexpinfo_t *qe, qtree_t *node, qt_restrict_t *rst, etree_t *&out) {
    out = this;
    if (status_t st = rewrite_children(this,
                                       [&](etree_t *c, etree_t *&r) { return c->transform_pred(qe, node, rst, r); });
        st != ST_OK)
        return st;
    if (next) {
        etree_t *r = next;
        if (status_t st = next->transform_pred(qe, node, rst, r); st != ST_OK)
            return st;
        next = r;
    }
    return ST_OK;
}

// A constant on the left of a column goes to the right, the operator mirrored.
status_t et_relop_t::transform_pred(qexpinfo_t *qe, qtree_t *node, qt_restrict_t *, etree_t *&out) {
    out = this;
    etree_t *l = le(), *r = re();
    if (!l || !r || r->next || l->next || !l->is_cexpr(qe, node) || !column_of(r, qe, node))
        return ST_OK;
    static const int mirrored[] = {0, 1, 3, 2, 5, 4, 6, 7};
    if (op < 0 || op > 7)
        return ST_OK;
    op = mirrored[op];
    left = r;
    right = l;
    return ST_OK;
}

// An OR of two comparisons by "=" or IN of the same column with values becomes one IN.
status_t sql_et_logop_t::transform_pred(qexpinfo_t *qe, qtree_t *node, qt_restrict_t *rst, etree_t *&out) {
    if (status_t st = etree_t::transform_pred(qe, node, rst, out); st != ST_OK)
        return st;
    if (op != OP_OR)
        return ST_OK;
    etree_t *a = le(), *b = re();
    auto listable = [&](etree_t *c) -> fldinfo_t * {
        if (!c || c->psr_nodetype() != ET_RELOP || (c->get_relop() != CMP_EQ && c->get_relop() != CMP_IN))
            return nullptr;
        return keyable(c, qe, node);
    };
    fldinfo_t *fa = listable(a), *fb = fa ? listable(b) : nullptr;
    if (!fa || !fb || fa->tblno != fb->tblno || !(fa->colid == fb->colid) || strcasecmp(fa->colname, fb->colname) != 0)
        return ST_OK;
    auto *first = static_cast<et_relop_t *>(a);
    first->op = CMP_IN;
    first->quant = 2;
    etree_t *tail = first->re();
    while (tail->next)
        tail = tail->next;
    tail->next = b->re();
    b->right = nullptr;
    left = right = nullptr;
    opt_free_expr(b);
    first->parent = parent;
    first->next = next;
    next = nullptr;
    out = first;
    delete this;
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// get_predlist

status_t et_relop_t::get_predlist(qexpinfo_t *qe, qtree_t *node, qt_restrict_t *, sql_predlist *&list) {
    fldinfo_t *f = keyable(this, qe, node);
    if (!f)
        return ST_OK;
    if (!list && !(list = new_predlist())) {
        opt_nomem("relop::get_predlist");
        return ST_NOMEM;
    }
    pred_item_t rec{};
    rec.op = op;
    rec.colid = static_cast<std::int16_t>(f->colid.value());
    rec.pred = this;
    if (!add_record(list, rec)) {
        opt_nomem("relop::get_predlist");
        return ST_NOMEM;
    }
    return ST_OK;
}

status_t sql_et_logop_t::get_predlist(qexpinfo_t *qe, qtree_t *node, qt_restrict_t *rst, sql_predlist *&list) {
    if (op != OP_AND)
        return ST_OK;
    for (etree_t *x : {le(), re()})
        if (x)
            if (status_t st = x->get_predlist(qe, node, rst, list); st != ST_OK)
                return st;
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// rm_pred

status_t etree_t::rm_pred(idxinfo_t *x, etree_t *&out) {
    out = this;
    return rewrite_children(this, [&](etree_t *c, etree_t *&r) { return c->rm_pred(x, r); });
}

status_t et_relop_t::rm_pred(idxinfo_t *x, etree_t *&out) {
    out = this;
    for (pred_item_t *p : records(x ? x->preds : nullptr))
        if (p->pred == this)
            out = nullptr;
    return ST_OK;
}

status_t sql_et_logop_t::rm_pred(idxinfo_t *x, etree_t *&out) {
    out = this;
    if (op != OP_AND)
        return ST_OK;
    etree_t *a = le(), *b = re();
    if (a && a->rm_pred(x, a) != ST_OK)
        return ST_OK;
    if (b && b->rm_pred(x, b) != ST_OK)
        return ST_OK;
    if (a && b) {
        take_left(a);
        take_right(b);
        return ST_OK;
    }
    out = a ? a : b;
    if (out)
        out->parent = parent;
    left = right = nullptr;
    delete this;
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// set_idxscan

status_t qt_project_t::set_idxscan(qexpinfo_t *qe, ptr_list_t *cols, idxinfo_t *x, qtree_t *&node,
                                   sql_predlist *&oldkeys) {
    node = this;
    if (!left)
        return ST_OK;
    ptr_list_t *inner = nullptr;
    if (cols && lq()->nodetype() != NODE_TBL) {
        if (!(inner = numlist_new())) {
            opt_nomem("project::set_idxscan");
            return ST_NOMEM;
        }
        for (int i = 0; i < cols->count(); ++i) {
            qtree_t *owner = nullptr;
            etree_t *e = get_expr(qe, numlist_at(cols, i), owner);
            const int c = e ? e->get_penum() : -1;
            if (c < 0 || numlist_add(inner, static_cast<std::int16_t>(c)) != ST_OK) {
                opt_free_numbers(inner);
                return c < 0 ? status_t(ST_OK) : status_t(ST_NOMEM);
            }
        }
    }
    opt_keys_through(qe, x, pelist, "project::set_idxscan");
    qtree_t *below = lq();
    status_t st = lq()->set_idxscan(qe, inner ? inner : cols, x, below, oldkeys);
    if (st == ST_OK && below != lq())
        set_lchild(below);
    opt_free_numbers(inner);
    return st;
}

status_t qt_tbl_t::set_idxscan(qexpinfo_t *qe, ptr_list_t *, idxinfo_t *x, qtree_t *&node, sql_predlist *&oldkeys) {
    static const char tag[] = "tbl::set_idxscan";
    node = this;
    if (!x || x->tblno != tblno)
        return ST_OK;
    const std::vector<pred_item_t *> keys = records(x->preds);
    if (iscan == 1 && idx) {
        if (keys.empty())
            return ST_OK;
        if (idx->preds && idx->preds->count() > 0) {
            oldkeys = idx->preds;
            idx->preds = nullptr;
            for (auto &k : keype)
                k = -1;
        }
    } else {
        idxinfo_t *copy = opt_scan_record(x, tag);
        if (!copy)
            return ST_NOMEM;
        idx = copy;
        iscan = 1;
    }
    if (!idx->preds && !(idx->preds = new_predlist())) {
        opt_nomem(tag);
        return ST_NOMEM;
    }
    int slot = 0;
    while (slot < KEY_SLOTS && keype[slot] >= 0)
        ++slot;
    bool all_marked = !keys.empty();
    for (pred_item_t *p : keys) {
        if (slot >= KEY_SLOTS) {
            opt_error(tag, "more than 30 key predicates", ST_INTERNAL);
            return ST_INTERNAL;
        }
        const int elem = addexpr(qe, p->pred);
        if (elem < 0 || !add_record(idx->preds, *p)) {
            opt_nomem(tag);
            return ST_NOMEM;
        }
        keype[slot++] = elem;
        all_marked = all_marked && p->pred && p->pred->psr_nodetype() == ET_RELOP &&
                     static_cast<et_relop_t *>(p->pred)->marks[RM_KEYPRED];
    }
    idx->scanflag = all_marked ? 1 : 0;
    optbyte = 1;
    iscan = 1;
    return ST_OK;
}

status_t qt_remtbl_t::set_idxscan(qexpinfo_t *, ptr_list_t *, idxinfo_t *, qtree_t *&node, sql_predlist *&) {
    err_trace(MOD_OPT, "remtbl::set_idxscan", "a remote table");
    node = this;
    return ST_OK;
}
