// Query blocks: construction, the grammar's fill and nested-predicate operations, and the
// building of a block's query tree (FROM, WHERE, grouping, HAVING, ORDER BY and DISTINCT).
#include "engine/front/parser/qblock.h"

#include "engine/front/model/cmpop.h"
#include "engine/front/model/etree.h"
#include "engine/front/parser/grammar/psr_rec.h"
#include "engine/front/parser/psr.h"
#include "engine/runtime/heap.h"

namespace {

constexpr int ROWID_COL = 501;

void no_mem(const char *tag) { err_trace(MOD_PSR, tag, "No mem !"); }

// Releases every element of a list whose elements are their own nodes and come from the
// global allocator, reading each link before its element goes.
void free_own_elements(ptr_list_t *list) {
    pl_node_t *n = list->head();
    for (int i = 0, c = list->count(); i < c; ++i) {
        pl_node_t *next = n->next;
        eng_delete(n->item);
        n = next;
    }
    list->reset();
}

template <class T>
T *new_element() {
    return static_cast<T *>(eng_new(sizeof(T)));
}

// A temporary table of the statement; answers the status.
status_t new_tmptbl(int &tblno) {
    status_t st;
    psr_add_tmptbl(st, 0, tblno);
    return st;
}

int count(const ptr_list_t *list) { return list ? list->count() : 0; }

pe_item_t *elem(const sql_pelist *list, int i) { return list ? list->at(i) : nullptr; }

etree_t *elem_expr(const pe_item_t *e) { return e ? psr_expr(e->penum) : nullptr; }

// Makes a list on first use and appends an element for x.
void append(sql_pelist *&list, etree_t *x, const char *name = nullptr) {
    list = list ? psr_append_pitem(list, x, name) : psr_get_plist(x, name);
}

// The projection references from to to-1 appended to list (made when null).
sql_pelist *pexprs(sql_pelist *list, int from, int to) {
    for (int i = from; i < to; ++i)
        append(list, psr_get_pexpr(i));
    if (!list)
        list = psr_new_pelist();
    return list;
}

sql_pelist *pexpr_list(int n) { return pexprs(nullptr, 0, n); }

// The projection references 0 to n-1 with the names of the first n elements of names.
sql_pelist *pexprs_named(const sql_pelist *names, int n) {
    sql_pelist *list = nullptr;
    for (int i = 0; i < n; ++i) {
        pe_item_t *e = elem(names, i);
        append(list, psr_get_pexpr(i), e ? e->name : nullptr);
    }
    return list ? list : psr_new_pelist();
}

// The column's first field descriptor when x is a column reference.
fldinfo_t *col_fld(etree_t *x) { return x && x->is_col_ref() ? x->get_fld() : nullptr; }

bool same_col(const fldinfo_t *a, const fldinfo_t *b) { return a && b && a->tblno == b->tblno && a->colid == b->colid; }

// Applies op to the expression of every element; a changed root is stored in the element.
template <class Op>
void convert_elements(sql_pelist *list, Op op) {
    for (int i = 0; i < count(list); ++i) {
        pe_item_t *e = list->at(i);
        etree_t *x = elem_expr(e);
        if (!x)
            continue;
        etree_t *r = x;
        op(x, r);
        if (r != x)
            psr_set_expr(e->penum, r);
    }
}

// The same for the sort keys that name an expression element.
template <class Op>
void convert_keys(sql_selist *keys, Op op) {
    for (int i = 0; i < count(keys); ++i) {
        se_item_t *k = keys->at(i);
        if (k->bynum == 1)
            continue;
        etree_t *x = psr_expr(k->num);
        if (!x)
            continue;
        etree_t *r = x;
        op(x, r);
        if (r != x)
            psr_set_expr(k->num, r);
    }
}

// The restrictions of a chain over their left links, top first.
template <class Fn>
void each_restriction(qt_restrict_t *top, Fn fn) {
    for (qtree_t *r = top; r; r = r->lq())
        fn(static_cast<qt_restrict_t *>(r));
}

se_item_t *new_key(int num, std::uint8_t bynum, std::uint8_t desc) {
    auto *k = static_cast<se_item_t *>(hm_alloc(sizeof(se_item_t)));
    if (!k) {
        no_mem("blk::build_tree");
        return nullptr;
    }
    k->bynum = bynum;
    k->num = num;
    k->desc = desc;
    return k;
}

// Appends a by-position ascending key for every position 0 to n-1 that no key names.
void complete_keys(sql_selist *&keys, int n) {
    for (int p = 0; p < n; ++p) {
        bool named = false;
        for (int i = 0; !named && i < count(keys); ++i) {
            se_item_t *k = keys->at(i);
            if (k->bynum == 1)
                named = k->num == p;
            else if (etree_t *x = psr_expr(k->num))
                named = x->get_penum() == p;
        }
        if (named)
            continue;
        if (!keys && !(keys = new (on_heap) sql_selist(0))) {
            no_mem("blk::build_tree");
            return;
        }
        if (se_item_t *k = new_key(p, 1, 0))
            keys->add(k);
    }
}

// The first COUNT aggregate among the expressions of list, or null.
et_fnop_t *first_count(const sql_pelist *list) {
    for (int i = 0; i < count(list); ++i) {
        auto *f = dynamic_cast<et_fnop_t *>(elem_expr(list->at(i)));
        if (f && f->attr.fn == 2)
            return f;
    }
    return nullptr;
}

// The first aggregate of list with a DISTINCT operand, that operand's position in the input,
// or -1.
int distinct_position(const sql_pelist *list) {
    for (int i = 0; i < count(list); ++i) {
        auto *f = dynamic_cast<et_fnop_t *>(elem_expr(list->at(i)));
        if (!f || !f->attr.distinct || !f->left)
            continue;
        int d = f->le()->get_penum();
        if (d < 0)
            err_trace(MOD_PSR, "blk::do_aggrs", "DISTINCT operand without position");
        return d;
    }
    return -1;
}

// Marks every comparison of a predicate as an outer-join predicate.
void mark_oj_preds(etree_t *x) {
    if (!x)
        return;
    if (auto *r = dynamic_cast<et_relop_t *>(x))
        r->marks[RM_OJPRED] = 1;
    mark_oj_preds(x->le());
    mark_oj_preds(x->re());
    mark_oj_preds(x->next);
}

// Appends to the statement's table list the block's private copy of an enclosing table and
// answers its number; -20026 (recorded) beyond the list's 250 entries.
status_t add_table_copy(const tblinfo_t *t, int &tblno) {
    tblinfo_t c;
    tblinfo_init(&c);
    tblinfo_copy(&c, t);
    // The handles stay with the enclosing table's entry.
    c.tplhdl = nullptr;
    c.scanhdl = nullptr;
    c.rsshdl = nullptr;
    c.null_tid = c.saved_tid = c.cur_tid = nullptr;
    status_t st;
    psr_addtbl(st, &c, 0, 1);
    tblno = st == ST_OK ? dls_count(psr_cur_env->tables) - 1 : -1;
    return st;
}

// Keeps the first key of every position and drops the later ones.
void drop_duplicate_keys(sql_selist *keys) {
    for (int i = 1; i < count(keys);) {
        se_item_t *k = keys->at(i);
        bool dup = false;
        for (int j = 0; !dup && j < i; ++j)
            dup = keys->at(j)->num == k->num;
        if (!dup) {
            ++i;
            continue;
        }
        keys->remove(k);
        hm_free(k);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The statement's expression list

void psr_set_expr(int penum, etree_t *x) {
    auto *e = psr_cur_env->exprs ? psr_cur_env->exprs->at(penum) : nullptr;
    if (e)
        e->expr = x;
    else
        err_trace(MOD_PSR, "psr_set_expr", "no such expression");
}

void psr_set_shared(int penum) {
    auto *e = psr_cur_env->exprs ? psr_cur_env->exprs->at(penum) : nullptr;
    if (e)
        e->shared = 1;
}

// ---------------------------------------------------------------------------------------------
// Construction and the grammar's operations

psr_joinlist_t::~psr_joinlist_t() { free_own_elements(this); }

psr_blk::psr_blk(std::uint8_t internal) : internal(internal) {}

psr_blk::~psr_blk() {
    delete jlist;
    if (table_inputs) {
        free_own_elements(table_inputs);
        delete table_inputs;
    }
    if (own_outer_ && outer_list) {
        free_own_elements(outer_list);
        delete outer_list;
    }
}

void psr_blk::set_qspec(std::uint8_t dist, sql_pelist *sel, psr_fromlist_t *from, psr_ojlist_t *ojl,
                        std::uint8_t outer_byte, qt_restrict_t *wh, sql_pelist *grp, qt_restrict_t *hav,
                        sql_selist *ord, qt_project_t *p) {
    distinct = dist;
    select_list = sel;
    from_list = from;
    if (!ojl && !outer_list) {
        ojl = new psr_ojlist_t(2);
        if (!ojl)
            no_mem("psr_blk::set_qspec");
        own_outer_ = ojl != nullptr;
    }
    if (ojl)
        outer_list = ojl;
    outer = outer_byte;
    where = wh;
    group_by = grp;
    having = hav;
    order_by = ord;
    proj = p;
}

psr_jentry_t *psr_blk::add_to_jlist(et_relop_t *pred, int kind, int quant, qtree_t *subq, std::uint8_t in_having) {
    if (!jlist && !(jlist = new psr_joinlist_t)) {
        no_mem("blk::add_to_jlist");
        return nullptr;
    }
    auto *e = new_element<psr_jentry_t>();
    if (!e) {
        no_mem("blk::add_to_jlist");
        return nullptr;
    }
    e->pred = pred;
    e->kind = kind;
    e->quant = quant;
    e->subq = subq;
    e->in_having = in_having;
    e->one_shot = 1;
    if (pred)
        pred->psr_set_joinptr(e);
    jlist->add(e);
    return e;
}

bool psr_blk::add_table_input(int tblno, qtree_t *p) {
    if (!table_inputs && !(table_inputs = new psr_tblinputs_t(2))) {
        no_mem("blk::do_from");
        return false;
    }
    auto *t = new_element<psr_tblinput_t>();
    if (!t) {
        no_mem("blk::do_from");
        return false;
    }
    t->tblno = static_cast<std::int16_t>(tblno);
    t->proj = p;
    table_inputs->add(t);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Projections and sorts over projection references

void psr_get_pepnode(status_t &st, int n, int dist, int into_temp, qt_project_t *&node) {
    st = ST_OK;
    int ttbl = -1;
    if (into_temp == 1 && (st = new_tmptbl(ttbl)) != ST_OK) {
        node = nullptr;
        return;
    }
    node = psr_get_pnode(nullptr, dist, pexpr_list(n), ttbl, 0, nullptr, 0, 0, 0);
}

void psr_get_pesnode(status_t &st, int n, qt_sort_t *&node, int lead) {
    sql_selist *keys = nullptr;
    for (int p = lead; lead > 0 && p < n; ++p) {
        se_item_t *k = new_key(p, 1, 0);
        if (!k || (!keys && !(keys = new (on_heap) sql_selist(0)))) {
            st = ST_NOMEM;
            node = nullptr;
            return;
        }
        keys->add(k);
    }
    complete_keys(keys, n);
    psr_get_snode(st, nullptr, pexpr_list(n), keys, node);
}

// ---------------------------------------------------------------------------------------------
// build_tree

namespace {

bool plain_block(const psr_blk *b) {
    return !b->has_aggr && !b->distinct && !b->group_by && !b->having && !b->order_by;
}

// A select item that is not a plain column, or two items naming the same column.
bool needs_base_cols(const sql_pelist *sel) {
    for (int i = 0; i < count(sel); ++i) {
        etree_t *x = elem_expr(sel->at(i));
        if (!x || !x->is_col_ref())
            return true;
        for (int j = 0; j < i; ++j)
            if (same_col(col_fld(x), col_fld(elem_expr(sel->at(j)))))
                return true;
    }
    return false;
}

} // namespace

void psr_blk::build_tree(status_t &st, sql_selist *ord, std::uint8_t t, qtree_t *&out) {
    top = t;
    if (t == 1)
        order_by = ord;
    out = nullptr;
    if (!jlist) {
        st = do_from();
        if (st == ST_OK)
            st = do_where();
        if (st == ST_OK)
            st = do_aggrs();
        if (st == ST_OK)
            st = do_having();
    } else {
        st = chk_tree();
        if (st == ST_OK)
            nest_g(st, 1);
    }
    if (st != ST_OK)
        return;
    const int kind = psr_stmt_kind();
    if (kind == PSR_UPDATE || kind == PSR_DELETE) {
        st = do_nonselects();
        out = st == ST_OK ? tree : nullptr;
        return;
    }
    const bool view_free = !psr_refs_view() && !psr_in_view_text();
    if (!internal && plain_block(this) && view_free && kind == PSR_INSERT) {
        int ttbl = -1;
        if ((st = new_tmptbl(ttbl)) != ST_OK)
            return;
        tree = psr_get_pnode(tree, 0, rowid_list, ttbl, 0, nullptr, 0, 0, 1);
        if (needs_base_cols(select_list)) {
            base_cols = psr_new_pelist();
            int counter = 0;
            convert_elements(select_list, [&](etree_t *x, etree_t *&r) { x->chg_fldrefs(base_cols, counter, r); });
            tree = psr_get_pnode(tree, 0, base_cols, -1, 0, nullptr, 0, 0, 0);
        }
    }
    const int n = count(select_list);
    if (distinct)
        complete_keys(order_by, n);
    int ttbl = -1;
    if (has_aggr || group_by || having || order_by) {
        if (order_by && (st = order_tree(n)) != ST_OK)
            return;
        if (kind == PSR_SELECT && !internal && (st = new_tmptbl(ttbl)) != ST_OK)
            return;
        proj->set_project(tree, distinct, select_list, ttbl, 0, nullptr, 0, 0, 1);
        tree = proj;
    } else {
        const bool reads_view = psr_refs_view() && !psr_in_view_text();
        if ((kind == PSR_INSERT && psr_refs_view()) ||
            (kind == PSR_SELECT && psr_refs_view() && !internal && !psr_in_view_text()))
            if ((st = new_tmptbl(ttbl)) != ST_OK)
                return;
        if ((kind == PSR_SELECT || kind == PSR_INSERT) && reads_view) {
            // The rows go through a temporary table; the row id do_from appended stays there.
            tree = psr_get_pnode(tree, 0, select_list, ttbl, 0, nullptr, 0, 0, 1);
            select_list = pexprs_named(select_list, n - 1);
            proj->set_project(tree, distinct, select_list, -1, 0, nullptr, 0, 0, 0);
        } else {
            proj->set_project(tree, distinct, select_list, ttbl, 0, nullptr, 0, 0, 1);
        }
        tree = proj;
    }
    out = tree;
    st = ST_OK;
}

// The ORDER BY of a grouping or ordered block: the select items move to an inner projection
// that also carries what the keys need, every key becomes a position in it, and a sort over it
// gives the order. The select list becomes the references to the first n inner columns.
status_t psr_blk::order_tree(int n) {
    sql_pelist *inner = select_list; // the select items move, in order
    sql_pelist *sel = nullptr;
    for (int i = 0; i < n; ++i) {
        pe_item_t *e = inner->at(i);
        append(sel, psr_get_pexpr(i), e->name);
        e->name = nullptr;
    }
    select_list = sel;
    inner = pexprs(inner, n, tree ? tree->get_nexprs(nullptr) : 0);
    for (int i = 0; i < count(order_by); ++i) {
        se_item_t *k = order_by->at(i);
        if (k->bynum == 1)
            continue;
        etree_t *x = psr_expr(k->num);
        int p = x ? x->get_penum() : -1;
        int pos = -1;
        for (int j = 0; p >= 0 && pos < 0 && j < count(inner); ++j) {
            etree_t *y = elem_expr(inner->at(j));
            if (y && y->get_penum() == p)
                pos = j;
        }
        if (pos < 0) {
            append(inner, x);
            pos = count(inner) - 1;
        }
        k->bynum = 1;
        k->num = pos;
    }
    drop_duplicate_keys(order_by);
    tree = psr_get_pnode(tree, 0, inner, -1, 0, nullptr, 0, 0, 0);
    qt_sort_t *sort = nullptr;
    status_t st;
    psr_get_snode(st, tree, pexpr_list(count(inner)), order_by, sort);
    if (st != ST_OK)
        return st;
    tree = sort;
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// The steps

status_t psr_blk::do_from() {
    if (count(from_list) == 0) {
        ERR_INVARIANT(MOD_PSR, "blk::do_from", "no FROM list");
        return ST_OK;
    }
    const int kind = psr_stmt_kind();
    const int first = from_list->at(0)->tblno;
    if (top && plain_block(this) && (kind == PSR_UPDATE || psr_in_view_text() || (psr_refs_view() && kind != 0)) &&
        (!psr_refs_remote() || kind == PSR_UPDATE))
        append(select_list, psr_gettidexpr(first));
    if (top && (!internal || !select_list) && plain_block(this) && (kind == PSR_DELETE || kind == PSR_INSERT))
        collect_rowids();
    if (has_aggr || group_by || having)
        collect_aggrs();
    collect_base_cols();
    // A block with nested predicates reads its tables' row ids even when it reads no column:
    // the DISTINCT over the joined rows of the unnesting tells the outer rows apart by them.
    if (count(base_cols) == 0 && (count(jlist) == 0 || psr_refs_remote())) {
        base_cols = nullptr;
        return constant_tables();
    }
    if (!rowid_list && !psr_refs_remote())
        add_missing_rowids();
    return table_loop();
}

// The row ids of the statement's top-level tables, for DELETE and INSERT.
void psr_blk::collect_rowids() {
    rowid_list = psr_new_pelist();
    dls_iter_t it(psr_cur_env->tables);
    while (auto *t = static_cast<tblinfo_t *>(it.next())) {
        if (t->temp || t->level != 0 || t->blkno != 0)
            break;
        append(rowid_list, psr_gettidexpr(t->tblno));
    }
}

// The aggregates and grouping columns of the select list, HAVING and ORDER BY move into
// aggr_list; each is replaced by a reference to its position there.
void psr_blk::collect_aggrs() {
    aggr_list = psr_new_pelist();
    int counter = 0;
    auto op = [&](etree_t *x, etree_t *&r) { x->chg_grattrs(aggr_list, counter, r); };
    convert_elements(select_list, op);
    if (having)
        having->chg_grattrs(aggr_list, counter);
    convert_keys(order_by, op);
    if (count(aggr_list) == 0)
        aggr_list = nullptr;
}

// The columns the block reads move into base_cols; each is replaced by a reference to its
// position there.
void psr_blk::collect_base_cols() {
    base_cols = psr_new_pelist();
    int counter = 0;
    auto op = [&](etree_t *x, etree_t *&r) { x->chg_fldrefs(base_cols, counter, r); };
    if (aggr_list)
        convert_elements(aggr_list, op);
    else if (rowid_list && !psr_refs_view() && !psr_in_view_text())
        convert_elements(rowid_list, op);
    else
        convert_elements(select_list, op);
    each_restriction(where, [&](qt_restrict_t *r) { r->chg_fldrefs(base_cols, counter); });
    convert_elements(group_by, op);
    if (!aggr_list)
        convert_keys(order_by, op);
}

// No column is read: every FROM table under the constant-0 projection, joined in order.
status_t psr_blk::constant_tables() {
    tree = nullptr;
    for (int i = 0; i < count(from_list); ++i) {
        status_t st;
        qt_project_t *p = nullptr;
        get_d_pnode(st, p);
        if (st != ST_OK)
            return st;
        p->set_lchild(psr_get_tnode(from_list->at(i)->tblno, -1));
        tree = tree ? static_cast<qtree_t *>(psr_get_jnode(tree, p, nullptr, 8, 2, nullptr, 0)) : p;
    }
    return ST_OK;
}

// Every FROM table whose row id is not read yet reads it.
void psr_blk::add_missing_rowids() {
    for (int i = 0; i < count(from_list); ++i) {
        int t = from_list->at(i)->tblno;
        bool read = false;
        for (int k = 0; !read && k < count(base_cols); ++k) {
            fldinfo_t *f = col_fld(elem_expr(base_cols->at(k)));
            read = f && f->tblno == t && f->colid.value() == ROWID_COL;
        }
        if (!read)
            append(base_cols, psr_gettidexpr(t));
    }
}

// The table loop: each table of the statement up to the block's last one delivers the
// columns of base_cols it owns through a projection over its scan, and each base_cols element
// becomes the reference to its running column. Columns of enclosing blocks are read from a
// private copy of their table, joined first, and recorded as correlation columns.
status_t psr_blk::table_loop() {
    const int first = from_list->at(0)->tblno;
    const int last = from_list->at(count(from_list) - 1)->tblno;
    psr_corr_t found[PSR_MAXCORR];
    int nfound = 0;
    int running = 0;
    int rowid_pos = -1;
    tree = nullptr;
    // The table list grows by the private copies while it is walked: visit by number.
    for (int tn = 0; tn <= last; ++tn) {
        tblinfo_t *t = psr_tbl(tn);
        if (!t)
            break;
        if (t->temp)
            continue;
        const bool enclosing = tn < first;
        const int copyno = dls_count(psr_cur_env->tables);
        sql_pelist *cols = nullptr;
        for (int k = 0; k < count(base_cols); ++k) {
            pe_item_t *e = base_cols->at(k);
            etree_t *x = elem_expr(e);
            if (!x || !x->is_tblfld(tn))
                continue;
            if (enclosing) {
                if (nfound == PSR_MAXCORR) {
                    Psr_err(ST_NOTIMPL);
                    return ST_NOTIMPL;
                }
                fldinfo_init(&found[nfound].fld);
                fldinfo_copy(&found[nfound].fld, x->get_fld());
                found[nfound].fld.block = nullptr;
                found[nfound].pred = nullptr;
                found[nfound].rejects_null = where_rejects_null(k) ? 1 : 0;
                ++nfound;
                x->set_tblnum(copyno);
            }
            append(cols, x);
            psr_set_expr(e->penum, psr_get_pexpr(running++));
            if (!enclosing && rowid_pos < 0 && tn == first && col_fld(x) && col_fld(x)->colid.value() == ROWID_COL)
                rowid_pos = k;
            if (enclosing)
                read_outer_column(k);
        }
        if (enclosing && !cols)
            continue; // an enclosing table the block does not read
        int scan = tn;
        if (enclosing) {
            correlated = 1;
            status_t st = add_table_copy(t, scan);
            if (st != ST_OK)
                return st;
        }
        // The projection of an own table gets its table node from the base builder.
        qt_project_t *p = nullptr;
        if (cols) {
            p = psr_get_pnode(nullptr, 0, cols, -1, 0, nullptr, 0, 0, 0);
        } else {
            status_t st;
            get_d_pnode(st, p);
            if (st != ST_OK)
                return st;
            ++running;
        }
        if (enclosing) {
            p->set_lchild(psr_get_tnode(scan, -1));
            tree = tree ? static_cast<qtree_t *>(psr_get_jnode(tree, p, nullptr, 8, 2, nullptr, 0)) : p;
            continue;
        }
        if (!add_table_input(tn, p))
            return ST_NOMEM;
        if (tn == last) {
            status_t st = join_base(t, rowid_pos);
            if (st != ST_OK)
                return st;
        }
    }
    if (nfound) {
        corr = static_cast<psr_corr_t *>(psr_alloc(sizeof(psr_corr_t) * nfound, 0));
        if (!corr) {
            no_mem("blk::do_from");
            return ST_NOMEM;
        }
        for (int i = 0; i < nfound; ++i)
            corr[i] = found[i];
        ncorr = nfound;
    }
    tree = psr_get_pnode(tree, 0, base_cols, -1, 0, nullptr, 0, 0, 0);
    return ST_OK;
}

namespace {

// Whether x, or a term of the ANDs at its top, compares the column reference pos (a plain
// comparison, not the NULL test): such a term is never true for a NULL in that column.
bool rejects_null(etree_t *x, int pos) {
    if (auto *l = dynamic_cast<sql_et_logop_t *>(x))
        return l->op == 0 && (rejects_null(l->le(), pos) || rejects_null(l->re(), pos));
    auto *r = dynamic_cast<et_relop_t *>(x);
    if (!r || r->op < CMP_EQ || r->op > CMP_GE || r->quant != QUANT_NONE || r->marks[3])
        return false;
    for (etree_t *side : {r->le(), r->re()}) {
        auto *ref = dynamic_cast<et_pexpr_t *>(side);
        if (ref && ref->get_penum() == pos)
            return true;
    }
    return false;
}

} // namespace

bool psr_blk::where_rejects_null(int pos) const {
    for (qtree_t *r = where; r; r = r->lq())
        if (rejects_null(psr_expr(static_cast<qt_restrict_t *>(r)->predno), pos))
            return true;
    return false;
}

// A column of an enclosing block, read at base_cols position k, reaches the block's result:
// as a select item, or as a grouping column of an aggregating block.
void psr_blk::read_outer_column(int k) {
    if (!aggr_list) {
        append(select_list, psr_get_pexpr(k));
        return;
    }
    append(aggr_list, psr_get_pexpr(k));
    append(group_by, psr_get_pexpr(k));
    append(select_list, psr_get_pexpr(count(aggr_list) - 1));
}

// The base of the block's own tables, joined to the distinct correlation values when the
// block reads enclosing columns. With a COUNT over that join, the join is an outer join and a
// COUNT(*) counts the first table's row id, so that a correlation value without rows counts 0.
status_t psr_blk::join_base(tblinfo_t *last_tbl, int rowid_pos) {
    status_t st = ST_OK;
    et_fnop_t *cnt = nullptr;
    if (correlated && tree) {
        int n = tree->get_nexprs(nullptr);
        qt_sort_t *sort = nullptr;
        psr_get_pesnode(st, n, sort);
        if (st != ST_OK)
            return st;
        sort->set_lchild(tree);
        qt_project_t *p = nullptr;
        psr_get_pepnode(st, n, 1, 0, p);
        if (st != ST_OK)
            return st;
        p->set_lchild(sort);
        tree = p;
        if (aggr_list)
            cnt = first_count(aggr_list);
    }
    qtree_t *base = nullptr;
    qtree_t *errtree = nullptr;
    psr_get_base(st, last_tbl->level, last_tbl->blkno, this, errtree, base);
    if (st != ST_OK)
        return st;
    if (!tree) {
        tree = base;
    } else {
        qt_join_t *j = psr_get_jnode(tree, base, nullptr, 8, 2, nullptr, cnt ? 1 : 0);
        if (cnt)
            count_join_ = j;
        tree = j;
    }
    if (cnt && rowid_pos >= 0 && !cnt->left)
        cnt->set_lchild(psr_get_pexpr(rowid_pos));
    return ST_OK;
}

status_t psr_blk::do_where() {
    if (!where)
        return ST_OK;
    status_t st = where->psr_merge_restricts();
    if (st != ST_OK)
        return st;
    if (count_join_)
        return where_as_join_condition();
    where->set_lchild(tree);
    tree = where;
    return ST_OK;
}

// In a block whose COUNT reads an outer join with the correlation values, the WHERE clause is
// the condition of that join, not a filter over it: a correlation value that the condition
// rejects keeps its row, extended by NULLs, and counts 0. Its predicate moves into the join's
// predicate list, renumbered from the projection's columns to the join's, and its comparisons
// are marked as outer-join predicates.
status_t psr_blk::where_as_join_condition() {
    etree_t *pred = psr_expr(where->predno);
    ptr_list_t *map = nullptr;
    for (int k = 0; k < count(base_cols); ++k) {
        etree_t *x = elem_expr(base_cols->at(k));
        status_t st = numlist_add(map, static_cast<std::int16_t>(x ? x->get_penum() : k));
        if (st != ST_OK)
            return st;
    }
    if (pred) {
        pred->map_penum(map);
        mark_oj_preds(pred);
    }
    sql_pelist *jp = count_join_->jpreds;
    auto *e = static_cast<pe_item_t *>(hm_alloc(sizeof(pe_item_t)));
    if (!e) {
        no_mem("blk::do_where");
        return ST_NOMEM;
    }
    e->penum = where->predno;
    if (!jp && !(jp = count_join_->jpreds = new (on_heap) sql_pelist(0))) {
        no_mem("blk::do_where");
        return ST_NOMEM;
    }
    jp->add(e);
    count_join_->ojpred_exists = 1;
    return ST_OK;
}

status_t psr_blk::do_having() {
    if (!having)
        return ST_OK;
    status_t st = having->psr_merge_restricts();
    if (st != ST_OK)
        return st;
    having->set_lchild(tree);
    tree = having;
    return ST_OK;
}

status_t psr_blk::do_aggrs() {
    if (!aggr_list) {
        if (!group_by)
            return ST_OK;
        status_t st;
        etree_t *one = nullptr;
        psr_get_const(st, "1", 6, one);
        if (st != ST_OK)
            return st;
        aggr_list = psr_get_plist(one, nullptr);
    }
    const int d = distinct_position(aggr_list);
    if (group_by || d >= 0) {
        sql_selist *keys = new (on_heap) sql_selist(0);
        if (!keys) {
            no_mem("blk::do_aggrs");
            return ST_NOMEM;
        }
        bool d_keyed = false;
        for (int i = 0; i < count(group_by); ++i) {
            etree_t *g = elem_expr(group_by->at(i));
            int p = g ? g->get_penum() : -1;
            d_keyed = d_keyed || p == d;
            if (se_item_t *k = new_key(p, 1, 0))
                keys->add(k);
        }
        if (d >= 0 && !d_keyed)
            if (se_item_t *k = new_key(d, 1, 0))
                keys->add(k);
        status_t st;
        qt_sort_t *sort = nullptr;
        psr_get_snode(st, tree, pexpr_list(tree ? tree->get_nexprs(nullptr) : 0), keys, sort);
        if (st != ST_OK)
            return st;
        tree = sort;
    }
    tree = psr_get_pnode(tree, 0, aggr_list, -1, 1, group_by, 0, 0, 0);
    return ST_OK;
}

status_t psr_blk::do_nonselects() {
    const int kind = psr_stmt_kind();
    if ((kind == PSR_UPDATE && !select_list) || (kind == PSR_DELETE && !rowid_list))
        err_trace(MOD_PSR, "blk::do_nonselects", "nothing to materialise");
    int ttbl = -1;
    status_t st = new_tmptbl(ttbl);
    if (st != ST_OK)
        return st;
    bool by_items = kind == PSR_UPDATE || psr_in_view_text() || psr_refs_view();
    tree = psr_get_pnode(tree, 0, by_items ? select_list : rowid_list, ttbl, 0, nullptr, 0, 0, 0);
    return ST_OK;
}

status_t psr_blk::chk_tree() {
    for (int i = 0; i < count(jlist); ++i) {
        psr_jentry_t *e = jlist->at(i);
        if (e->kind > NEST_OTHER)
            err_trace(MOD_PSR, "blk::chk_tree", "nested kind out of range");
        psr_blk *inner = e->subq ? e->subq->psr_get_blkptr() : nullptr;
        if (!inner) {
            err_trace(MOD_PSR, "blk::chk_tree", "no inner block");
            continue;
        }
        if ((e->kind == NEST_EXISTS || e->kind == NEST_NOTEXISTS) && inner->has_aggr) {
            Psr_err(ST_NOTIMPL);
            return ST_NOTIMPL;
        }
        status_t st = inner->chk_tree();
        if (st != ST_OK)
            return st;
    }
    return ST_OK;
}
