// The grammar's actions (see psr_act.h): the statement level, the data statements, query
// expressions and table references, conditions and value expressions.
#include "engine/front/model/nodekind.h"
#include "engine/front/parser/grammar/psr_act.h"

#include "engine/dict/ddm.h"
#include "engine/front/model/ftrace.h"
#include "engine/front/parser/grammar/psr_lex.h"
#include "engine/front/parser/grammar/psr_rec.h"
#include "engine/front/parser/psr_types.h"
#include "engine/front/parser/qblock.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/integer.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

// Every action reads and leaves its results in this one parse environment, so psr_cur_env must
// point at it before the first action runs; nothing here tests it.
psr_env_t &env() { return *psr_cur_env; }
// The entry of the current query block. Actions that close a block read what they need from it
// before they lower env().level, and act_open_level raises the level before it clears the entry;
// keep that order, or the wrong block is read or wiped.
psr_blkent_t &ent() { return psr_cur_blk(); }

// The destination must be a full name buffer of DDM_NAME bytes, because that size is passed on
// whatever array the caller gives.
void name_copy(char *to, const char *from) { ddm_name_copy(to, from, DDM_NAME); }

// Turns a builder's status into an action's answer and records a failing code. Not every failure
// comes this way: after psr_get_relop, psr_get_fref and psr_addtbl the actions return a bare false
// and record nothing themselves.
bool ok(status_t st) { return st == ST_OK || act_fail(st); }

// The validate byte of the builders: 0 in the select list, which is validated at FROM.
std::uint8_t vbyte() { return ent().clause == CL_SELECT ? 0 : 1; }

// Expression type 1 is a value, 0 a condition and 2 a query. A null node is neither value nor
// condition, so "not a value" must not be read as "a condition".
bool is_value(etree_t *e) { return e && e->get_exprtype() == 1; }
bool is_condition(etree_t *e) { return e && e->get_exprtype() == 0; }

// Hands out storage on which no constructor has run, so the caller must initialise it
// (fldinfo_init, or the placement new in act_set_subquery). A failure is only logged here; the
// caller still has to record ST_NOMEM.
template <class T>
T *heap_new() {
    auto *p = static_cast<T *>(psr_alloc(sizeof(T), 0));
    if (!p)
        err_trace(MOD_PSR, "psr_act", "No mem !");
    return p;
}

// The owner written as "%s@%s@%s"; false when it does not fit a name.
bool three_part_owner(char *owner, const char *a, const char *b, const char *c) {
    // snprintf answers the length it wanted, so n >= DDM_NAME means the text was cut. "ab", "c"
    // and "d" give "ab@c@d", n = 6, which fits when DDM_NAME is at least 7. A cut owner is
    // emptied, since it could match some other name.
    int n = std::snprintf(owner, DDM_NAME, "%s@%s@%s", a, b, c);
    if (n < 0 || n >= DDM_NAME) {
        owner[0] = '\0';
        return act_fail(ST_SYNTAX);
    }
    return true;
}

// A restriction over nothing that ANDs the predicates of two restrictions.
qt_restrict_t *and_restricts(qt_restrict_t *a, qt_restrict_t *b) {
    etree_t *node = nullptr;
    status_t st;
    // Operator 0 is AND. Only the predicates are taken from a and b, so anything else attached to
    // those two restrictions does not reach the result. Both must be non-null.
    psr_get_logop(st, psr_expr(a->predno), 0, psr_expr(b->predno), node);
    return node ? psr_get_rnode(nullptr, node) : nullptr;
}

// A list counts as made only once psr_free_add has registered it; a failed registration answers
// null just like a failed allocation, so callers have one case to test.
psr_ojlist_t *new_ojlist() {
    auto *list = new psr_ojlist_t(3);
    if (!list || !psr_free_add(list))
        return nullptr;
    return list;
}

// The two fields carry different things by list: in a block's pairs they are the outer and inner
// table of a marked comparison, in its chain the first and last table number of an outer-joined
// range. Numbers are narrowed to 16 bits.
psr_ojpair_t *new_pair(int first, int second) {
    auto *p = static_cast<psr_ojpair_t *>(psr_alloc(sizeof(psr_ojpair_t), 1));
    if (!p || !psr_free_add(p))
        return nullptr;
    p->outer = static_cast<std::int16_t>(first);
    p->inner = static_cast<std::int16_t>(second);
    return p;
}

// The list is opened with its first pair, so a null list stands for "no outer join so far", which
// act_query_spec_end and act_join_on test.
bool add_pair(psr_ojlist_t *&list, int first, int second) {
    if (!list && !(list = new_ojlist()))
        return act_fail(ST_NOMEM);
    psr_ojpair_t *p = new_pair(first, second);
    if (!p)
        return act_fail(ST_NOMEM);
    list->add(p);
    return true;
}

// Tables are numbered from 0 in the order they are added: with three in the list this answers 2,
// with none -1. It names a particular table only until the next one is added, so call it straight
// after psr_addtbl.
int last_tblno() { return dls_count(env().tables) - 1; }

// The predicate code after the enclosing negation and a pending NOT.
int pred_code(int code, int pend) {
    // No NOT node is ever put in the tree by these actions; a negation is worked into the operator
    // code here. The block's neg comes from a NOT around a condition, pend from a NOT written
    // before a value, and each flips the code once, so both together flip it twice.
    if (ent().neg)
        code = psr_neg_relop(code);
    if (pend)
        code = psr_neg_relop(code);
    return code;
}

// A grouping operand in HAVING.
bool having_operand(etree_t *e) {
    // Outside HAVING every operand passes, a null one too; inside HAVING the operand is
    // dereferenced and must exist.
    if (ent().clause != CL_HAVING)
        return true;
    status_t st;
    // Preset to something other than 0, the one class refused below, so a call that leaves it
    // untouched refuses nothing.
    int cls = 2;
    e->is_gexpr(st, cls);
    if (st != ST_OK)
        return act_fail(st);
    return cls != 0 || act_fail(ST_HAVING_NONGROUP);
}

// Counts the select list of the subquery closed last, so it must be asked before another subquery
// closes and replaces it. Without a list it answers 0, which passes the callers' test for two or
// more.
int subq_items() {
    sql_pelist *l = env().last_subq_selist;
    return l ? l->count() : 0;
}

// The table of a column reference's first descriptor.
tblinfo_t *column_table(etree_t *e) {
    fldinfo_t *f = e ? e->get_fld() : nullptr;
    return f ? psr_tbl(f->tblno) : nullptr;
}

// The next chain is walked as well as the children, because function arguments hang there: in
// concat('a', b) the column b is the next of 'a'. The root's own next is followed too, so a value
// must not yet be chained to a neighbour when it is asked about.
bool has_colref(etree_t *e) {
    if (!e)
        return false;
    if (e->is_col_ref())
        return true;
    return has_colref(e->le()) || has_colref(e->re()) || has_colref(e->next);
}

// Only the column name is set. Owner, table and column id stay as fldinfo_init leaves them until a
// later check against the target table.
fldinfo_t *new_named_fld(const char *name) {
    auto *f = heap_new<fldinfo_t>();
    if (f) {
        fldinfo_init(f);
        name_copy(f->colname, name);
    }
    return f;
}

// Kinds: 0 sets NULL (no expression), 1 a value without column references, 2 a value that reads
// columns, 3 a column filled from a subquery. Only kind 3 uses subqno and penum, which
// act_set_subquery adds afterwards.
upd_item_t *new_item(fldinfo_t *fld, int kind, etree_t *expr) {
    auto *u = heap_new<upd_item_t>();
    if (u) {
        u->fld = fld;
        u->kind = kind;
        u->expr = expr;
    }
    return u;
}

// The SET items of UPDATE travel as a list of nodes over items until the SET list is built.
bool item_list_add(ptr_list_t *&list, upd_item_t *item) { return act_ptr_list(list, item); }

// Finishes the query block of a DELETE or UPDATE and builds its tree.
bool dml_tree(qtree_t *&tree) {
    psr_blkent_t &e = ent();
    qt_project_t *p = psr_get_pnode(nullptr, e.distinct, e.selist, -1, 0, e.grplist, 0, 0, 0);
    if (!p || !e.blk)
        return act_fail(ST_NOMEM);
    // Block and projection must refer to each other before psr_build_tree runs: p->blk is set here
    // and set_qspec receives p. All clauses of the block entry have to be complete by now, since
    // set_qspec takes them over in one go.
    p->blk = e.blk;
    e.blk->set_qspec(e.distinct, e.selist, e.tblnos, e.chain, e.stop, e.where, e.grplist, e.having, e.sortlist, p);
    status_t st = ST_OK;
    tree = nullptr;
    p->psr_build_tree(st, e.sortlist, 1, tree);
    return ok(st);
}

// The target's table-number list and query block of a DELETE or UPDATE.
bool open_dml_block() {
    psr_blkent_t &e = ent();
    auto *item = heap_new<psr_fromitem_t>();
    e.tblnos = new (on_heap) psr_fromlist_t(3);
    if (!item || !e.tblnos)
        return act_fail(ST_NOMEM);
    // Relies on the target having just been added to the table list: its number is taken from the
    // end of that list.
    item->tblno = static_cast<std::int16_t>(last_tblno());
    e.tblnos->add(item);
    return (e.blk = psr_new_blk()) != nullptr || act_fail(ST_NOMEM);
}

// Resolves a table named by INSERT, UPDATE or DELETE in the working descriptor.
bool resolve_target(int lock) {
    // Works on env().tbl, which a table-name action must have filled. Callers that need the table
    // later copy it to env().target, because the next table name reinitialises the working
    // descriptor.
    status_t st;
    psr_chk_tbl(st, &env().tbl, lock, 0);
    if (st != ST_OK)
        return act_fail(st);
    if (env().tbl.tbl_status == 'N')
        return act_fail(ST_TBLTYPE_N);
    return true;
}

// The select list, FROM list and query block of a SELECT block (or of the level the SET
// list opens).
bool new_query_block() {
    // The clause matters as much as the block: while it is CL_SELECT, column references stay
    // unresolved, since the FROM list that explains them has not been read yet. act_from_end
    // resolves them.
    ent().clause = CL_SELECT;
    return (ent().blk = psr_new_blk()) != nullptr || act_fail(ST_NOMEM);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Recording

bool act_fail(status_t code) {
    // The constant false lets a test and its error stand in one expression: "cond ||
    // act_fail(code)" records the code just when cond fails, and yields the action's answer.
    Psr_err(code);
    return false;
}

// Must be called before the clause's expressions are parsed: the clause decides whether columns
// are resolved at once, whether operands are checked for grouping, and whether aggregates and
// subqueries are allowed.
void act_clause(int clause) { ent().clause = clause; }

// ---------------------------------------------------------------------------------------------
// SELECT

bool act_select_check(qtree_t *q) { return (q && q->get_exprtype() == 2) || act_fail(ST_SYNTAX); }

// The list is only parked in the block entry; it takes effect when the statement's tree is built,
// so this has to come before act_select_stmt.
void act_order_by(sql_selist *list) { ent().sortlist = list; }

bool act_sort_list(sql_selist *&list, void *key) {
    if (!list && !(list = new (on_heap) sql_selist(2)))
        return act_fail(ST_NOMEM);
    list->add(static_cast<se_item_t *>(key));
    return true;
}

bool act_sort_key(etree_t *e, int desc, void *&key) {
    auto *k = heap_new<se_item_t>();
    if (!k)
        return act_fail(ST_NOMEM);
    k->desc = static_cast<std::uint8_t>(desc);
    data_t *v = e ? e->get_data() : nullptr;
    // An integer constant is a position in the select list, counted from 1 and stored from 0. With
    // three items ORDER BY 2 gives num = 1, while 0 or 4 is refused. Without a select list every
    // position is refused.
    if (e && e->psr_nodetype() == ET_CONST && v && v->type() == DT_INTEGER) {
        int n = static_cast<integer_t *>(v)->value();
        sql_pelist *sel = ent().selist;
        if (n < 1 || n > (sel ? sel->count() : 0))
            return act_fail(ST_BAD_ORDERBY);
        k->bynum = 1;
        k->num = n - 1;
    } else if (env().setop) {
        // The result of a set operation can be sorted by position only, so any other key ends
        // here.
        return act_fail(ST_BAD_ORDERBY);
    } else {
        k->bynum = 0;
        // An expression key joins the parse's expression list, and the sort item keeps its element
        // number; bynum tells the two meanings of num apart.
        k->num = psr_addexpr(e);
    }
    key = k;
    return true;
}

bool act_for_update() {
    // The opposite order, a set operation after FOR UPDATE, is refused in act_setop_check; both
    // tests are needed to keep the two apart.
    if (env().setop)
        return act_fail(ST_SYNTAX);
    env().forupdt = 1;
    return true;
}

bool act_select_stmt(qtree_t *q) {
    env().blkkind = 1;
    status_t st = ST_OK;
    qtree_t *root = nullptr;
    // The build answers its tree in root, which need not be the node q, so the command is made
    // from root.
    q->psr_build_tree(st, ent().sortlist, 1, root);
    if (st != ST_OK)
        return act_fail(st);
    sql_select_t *stmt = psr_get_select_cmd(root);
    if (!stmt)
        return act_fail(ST_NOMEM);
    if (env().forupdt)
        stmt->qe.forupdt = 1;
    env().stmt = stmt;
    return true;
}

// ---------------------------------------------------------------------------------------------
// INSERT

bool act_insert_table() {
    if (!resolve_target(1))
        return false;
    // A query that supplies the rows parses its own table names into env().tbl, so the target has
    // to be kept as a copy.
    tblinfo_copy(&env().target, &env().tbl);
    env().blkkind = 2;
    return true;
}

bool act_insert_columns(ptr_list_t *&cols) {
    // Without a column list an empty one is made and handed to psr_chk_flds. It goes back through
    // cols because act_insert_stmt compares the list, as it stands after this check, with the
    // number of values.
    if (!cols && !(cols = new (on_heap) sql_fldlist(0)))
        return act_fail(ST_NOMEM);
    status_t st;
    psr_chk_flds(st, &env().target, static_cast<sql_fldlist *>(cols));
    return st == ST_OK || act_fail(st);
}

bool act_query_tree(qtree_t *q, qtree_t *&tree) {
    if (!q || q->get_exprtype() != 2)
        return act_fail(ST_SYNTAX);
    status_t st = ST_OK;
    tree = nullptr;
    q->psr_build_tree(st, ent().sortlist, 1, tree);
    return ok(st);
}

bool act_insert_stmt(ptr_list_t *cols, bool unnamed, qtree_t *tree) {
    int ncols = cols ? cols->count() : 0;
    // With a query the values are its output columns; without one they are the elements of the
    // parse's expression list, so nothing but the inserted values may have been added to that
    // list. Three columns against two values give ST_TOO_FEW_VALUES, two against three
    // ST_TOO_MANY_VALUES.
    int nvals = tree ? tree->get_nexprs(nullptr) : (env().exprs ? env().exprs->count() : 0);
    if (ncols > nvals)
        return act_fail(ST_TOO_FEW_VALUES);
    if (ncols < nvals)
        return act_fail(ST_TOO_MANY_VALUES);
    sql_insert_t *stmt = psr_get_insert_cmd(&env().target, static_cast<sql_fldlist *>(cols), tree, unnamed);
    if (!stmt)
        return act_fail(ST_NOMEM);
    env().stmt = stmt;
    return true;
}

bool act_null_value(etree_t *&node) {
    status_t st;
    psr_get_const(st, nullptr, 0, node);
    return ok(st);
}

// The list travels as a plain pointer list but must really be a sql_fldlist, since it is cast back
// here and in act_insert_columns.
bool act_name_list(ptr_list_t *&list, const char *name) {
    fldinfo_t *f = new_named_fld(name);
    if (!list)
        list = new (on_heap) sql_fldlist(0);
    if (!f || !list)
        return act_fail(ST_NOMEM);
    static_cast<sql_fldlist *>(list)->add(f);
    return true;
}

// ---------------------------------------------------------------------------------------------
// DELETE and UPDATE

bool act_dml_head(int kind) {
    if (!resolve_target(0))
        return false;
    status_t st;
    // The target has to enter the table list before open_dml_block, which reads its number from
    // the end, and it is copied to env().target only after this call has succeeded.
    psr_addtbl(st, &env().tbl, 1, 0);
    if (st != ST_OK)
        return false;
    tblinfo_copy(&env().target, &env().tbl);
    if (env().tbl.view)
        env().view = 1;
    env().blkkind = kind;
    return open_dml_block();
}

bool act_current_of(const char *cursor) {
    act_clause(CL_WHERE);
    // The cursor name waits in the block entry until act_delete_stmt or act_update_stmt picks it
    // up for form 2.
    name_copy(ent().name, cursor);
    fldinfo_t f;
    fldinfo_init(&f);
    name_copy(f.owner, env().target.owner);
    // Once a table has an alias the alias is the name that qualifies its columns, so it goes
    // before the table name.
    name_copy(f.tblname, env().target.alias[0] ? env().target.alias : env().target.tblname);
    name_copy(f.colname, "rowid");
    status_t st;
    et_fldref_t *rowid = nullptr;
    psr_get_fref(st, &f, ent().blkno, env().level, 1, 0, rowid);
    if (st != ST_OK)
        return false;
    etree_t *param = nullptr, *cmp = nullptr;
    psr_get_param(st, 0, 0, param);
    if (st != ST_OK)
        return act_fail(st);
    // The condition amounts to rowid = :param, operator 0 being equality, so a positioned
    // statement runs through the same restriction and tree as one with a written WHERE.
    psr_get_relop(st, rowid, 0, param, 1, 0, 0, cmp);
    if (st != ST_OK)
        return false;
    ent().where = psr_get_rnode(nullptr, cmp);
    return ent().where != nullptr || act_fail(ST_NOMEM);
}

bool act_delete_stmt(int form) {
    qtree_t *tree = nullptr;
    if (!dml_tree(tree))
        return false;
    // Form 2 is the positioned DELETE and needs act_current_of to have run. The other forms share
    // one builder, whose flag is 1 for form 0 alone.
    sql_delete_t *stmt = form == 2 ? psr_get_cdelete_cmd(ent().name, tree)
                                   : psr_get_delete_cmd(tree, form == 0 ? 1 : 0);
    if (!stmt)
        return act_fail(ST_NOMEM);
    env().stmt = stmt;
    return true;
}

bool act_set_list(ptr_list_t *items) {
    // The SET list itself: items appended in the order written.
    auto *setlist = new (on_heap) ptr_list_t(0);
    if (!setlist)
        return act_fail(ST_NOMEM);
    if (items) {
        pl_iter_t it(*items);
        while (auto *u = static_cast<upd_item_t *>(it.next())) {
            status_t st;
            // Each item passes through psr_add_to_updtlist with the target table, so env().target
            // must be set first. env().set_list is assigned only after every item was accepted; no
            // items give an empty list, not a null one.
            psr_add_to_updtlist(st, setlist, u, &env().target);
            if (st != ST_OK)
                return false;
        }
    }
    env().set_list = setlist;
    return true;
}

bool act_update_stmt(int form) {
    ptr_list_t *setlist = env().set_list;
    if (setlist) {
        pl_iter_t it(*setlist);
        while (auto *u = static_cast<upd_item_t *>(it.next())) {
            // Only values that read columns join the select list. For SET a = 5, b = b + 1, c =
            // NULL the kinds are 1, 2 and 0, and b + 1 alone is added. This must precede dml_tree,
            // which hands the select list to the projection.
            if (u->kind != 2)
                continue;
            psr_blkent_t &e = ent();
            e.selist = e.selist ? psr_append_pitem(e.selist, u->expr, nullptr) : psr_get_plist(u->expr, nullptr);
        }
    }
    qtree_t *tree = nullptr;
    if (!dml_tree(tree))
        return false;
    sql_update_t *stmt = form == 2 ? psr_get_cupdate_cmd(ent().name, tree, setlist, env().subqs)
                                   : psr_get_update_cmd(tree, setlist, form == 0 ? 1 : 0, env().subqs);
    if (!stmt)
        return act_fail(ST_NOMEM);
    env().stmt = stmt;
    return true;
}

// With no first list the second itself is the answer, not a copy. Otherwise its items are appended
// to first under new nodes, and second keeps its own nodes while sharing the items.
ptr_list_t *act_list_join(ptr_list_t *first, ptr_list_t *second) {
    if (!first)
        return second;
    if (second) {
        pl_iter_t it(*second);
        while (void *item = it.next())
            act_ptr_list(first, item);
    }
    return first;
}

bool act_ptr_list(ptr_list_t *&list, void *item) {
    if (!list && !(list = new (on_heap) ptr_list_t(0)))
        return act_fail(ST_NOMEM);
    // The node is allocated apart from the item, so one item can stand in several lists at once,
    // as act_list_join needs.
    auto *node = static_cast<pl_node_t *>(psr_alloc(sizeof(pl_node_t), 0));
    if (!node)
        return act_fail(ST_NOMEM);
    list->append(node, item);
    return true;
}

bool act_set_item(const char *column, etree_t *value, ptr_list_t *&items) {
    // Cleared so that item_list_add opens a fresh list instead of adding to whatever the caller's
    // variable held.
    items = nullptr;
    fldinfo_t *f = new_named_fld(column);
    int kind = !value ? 0 : has_colref(value) ? 2 : 1;
    upd_item_t *u = f ? new_item(f, kind, value) : nullptr;
    return u ? item_list_add(items, u) : act_fail(ST_NOMEM);
}

bool act_set_items(ptr_list_t *cols, ptr_list_t *values, ptr_list_t *&items) {
    items = nullptr;
    // The loop is driven by the columns alone and steps the values alongside, so unequal counts
    // must be refused first. (a, b) = (1, b + 2) gives an item of kind 1 and one of kind 2; a null
    // value pointer gives kind 0.
    if (cols->count() != values->count())
        return act_fail(ST_SETOP_COUNT);
    pl_iter_t ci(*cols), vi(*values);
    while (auto *f = static_cast<fldinfo_t *>(ci.next())) {
        auto *value = static_cast<etree_t *>(vi.next());
        int kind = !value ? 0 : has_colref(value) ? 2 : 1;
        upd_item_t *u = new_item(f, kind, value);
        if (!u || !item_list_add(items, u))
            return act_fail(ST_NOMEM);
    }
    return true;
}

bool act_set_subquery(ptr_list_t *cols, qtree_t *q, ptr_list_t *&items) {
    items = nullptr;
    psr_env_t &e = env();
    if (!q || q->get_exprtype() != 2)
        return act_fail(ST_SYNTAX);
    // Taken while the subquery's level is still current; it is needed for the checks below and
    // again after the level has been left.
    sql_pelist *sel = ent().selist;
    auto *rec = heap_new<subq_item_t>();
    if (!rec)
        return act_fail(ST_NOMEM);
    // The record is raw storage, so its query description is constructed in place. It then takes
    // the statement's own table and expression lists as they stand, not lists of its own.
    new (&rec->qe) qexpinfo_t;
    rec->qe.nodecnt = e.nodecnt;
    rec->qe.tables = e.tables;
    rec->qe.pelist = e.exprs;
    rec->qe.remote = e.remote;
    int subqno = psr_addqexp(rec);
    if (!sel || sel->count() != cols->count())
        return act_fail(ST_SETOP_COUNT);
    pl_iter_t ci(*cols);
    int pos = 0;
    while (auto *f = static_cast<fldinfo_t *>(ci.next())) {
        status_t st;
        ddm_get_fldid(st, e.target.owner, e.target.tblname, e.target.dblink, f);
        if (st != ST_OK)
            return act_fail(ST_COL_NOTFOUND);
        etree_t *item = psr_expr(sel->at(pos)->penum);
        data_t *v = item ? item->get_data() : nullptr;
        dtype_id ct = data_get_typeid(f->tyname);
        // The check is made only when both types are known: an item without a value or a column
        // type without an id is let through.
        if (v && ct >= 0 && !v->data_can_convert(ct))
            return act_fail(ST_INCONSISTENT);
        upd_item_t *u = new_item(f, 3, nullptr);
        if (!u)
            return act_fail(ST_NOMEM);
        u->subqno = subqno;
        // For this kind penum is a position in the subquery's select list, not an element number:
        // in (a, b) = (select x, y ...) a gets 0 and b gets 1, both with the same subqno.
        u->penum = pos++;
        if (!item_list_add(items, u))
            return false;
    }
    status_t st = ST_OK;
    qtree_t *tree = nullptr;
    // Built before the level is lowered, since ent() must still be the subquery's entry to give
    // its own sort list.
    q->psr_build_tree(st, ent().sortlist, 1, tree);
    if (st != ST_OK)
        return act_fail(st);
    rec->qe.root = tree;
    // The level the SET list opened for its query ends here.
    e.last_subq_selist = sel;
    --e.level;
    return true;
}

bool act_call_stmt() {
    psr_env_t &e = env();
    status_t st;
    ptr_list_t *params = nullptr;
    int proc = 0;
    psr_chk_procedure(st, e.procname, e.user, params, proc);
    if (st != ST_OK)
        return act_fail(st);
    sql_proc_t *stmt = psr_get_proc_cmd(e.user, e.procname, e.user, params, proc);
    if (!stmt)
        return act_fail(ST_NOMEM);
    e.stmt = stmt;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Query expressions

bool act_open_level() {
    psr_env_t &e = env();
    // Levels run from 0 to PSR_BLOCKS - 1; opening one more is refused before anything is changed.
    if (e.level + 1 >= PSR_BLOCKS)
        return act_fail(ST_NESTING);
    ++e.level;
    psr_clr_blk();
    // Blocks that follow each other on one level reuse its entry, so the level alone cannot tell
    // them apart. The running block number can, and act_column_reference compares both.
    ent().blkno = e.next_blkno++;
    return true;
}

bool act_subquery_end(qtree_t *q) {
    if (!q || q->get_exprtype() != 2)
        return act_fail(ST_SYNTAX);
    // The closed block's select list is saved for subq_items before the level falls, because
    // afterwards ent() is the enclosing block.
    env().last_subq_selist = ent().selist;
    --env().level;
    return true;
}

bool act_query_start() {
    // A query met in the SET list opens its own level here; act_set_subquery is the action that
    // closes it again. Elsewhere the level is taken as already right.
    if (ent().clause == CL_SET && !act_open_level())
        return false;
    return new_query_block();
}

bool act_select_list_start(int distinct) {
    if (distinct) {
        if (ent().distinct == 1)
            return act_fail(ST_DISTINCT_TWICE);
        ent().distinct = 1;
    }
    return true;
}

bool act_alias(const char *name, char *&alias) {
    // The length includes the terminating zero. A null answer from the string table is reported as
    // ST_TOOLONG.
    alias = add_to_strgtab(name, static_cast<int>(std::strlen(name)) + 1);
    return alias != nullptr || act_fail(ST_TOOLONG);
}

bool act_from_end() {
    status_t st;
    // The select list was parsed before its tables were known, so its columns are resolved now.
    // Every table of the FROM list must have been added, and this block must still be current.
    psr_chk_projflds(st, ent().selist, ent().blkno);
    return st == ST_OK || act_fail(st);
}

bool act_query_spec_end(qtree_t *&node) {
    psr_blkent_t &e = ent();
    // Pairs collected from marked comparisons are worked up here, before set_qspec takes the
    // chain. With stop at 1 the FROM clause has already written the chain itself.
    if (e.stop != 1 && e.pairs)
        bld_outerlist(e);
    qt_project_t *p = psr_get_pnode(nullptr, e.distinct, e.selist, -1, 0, e.grplist, 0, 0, 0);
    if (!p || !e.blk)
        return act_fail(ST_NOMEM);
    p->blk = e.blk;
    e.blk->set_qspec(e.distinct, e.selist, e.tblnos, e.chain, e.stop, e.where, e.grplist, e.having, e.sortlist, p);
    // The answer is the bare projection; its tree is not built here but by the action that uses
    // the query, such as act_select_stmt or act_query_tree.
    node = p;
    return true;
}

bool act_setop_check() {
    psr_env_t &e = env();
    if (e.forupdt)
        return act_fail(ST_SYNTAX);
    // The right operand reuses the left one's level, so the entry is wiped and given a new block
    // number. The left query must already be finished by act_query_spec_end, or its clauses are
    // lost.
    psr_clr_blk();
    ent().blkno = e.next_blkno++;
    e.setop = 1;
    return true;
}

bool act_setop(qtree_t *left, int op, int all, qtree_t *right, qtree_t *&node) {
    sql_pelist *ll = left->psr_getpelist(), *rl = right->psr_getpelist();
    int ln = ll ? ll->count() : 0, rn = rl ? rl->count() : 0;
    // The loop below indexes both lists by the left one's length, so equal counts are required and
    // not merely checked for the user's sake.
    if (ln != rn)
        return act_fail(ST_SETOP_COUNT);
    for (int i = 0; i < ln; ++i) {
        etree_t *a = psr_expr(ll->at(i)->penum), *b = psr_expr(rl->at(i)->penum);
        data_t *av = a ? a->get_data() : nullptr, *bv = b ? b->get_data() : nullptr;
        if (av && bv && !av->data_can_convert(bv->type()))
            return act_fail(ST_INCONSISTENT);
    }
    status_t st = ST_OK;
    // Operators are 0 for union, 1 for intersect and 2 for minus. ALL is accepted with union only.
    if (op == 0) {
        psr_get_union(st, left, right, all, node);
    } else if (all) {
        return act_fail(ST_SYNTAX);
    } else if (op == 1) {
        psr_get_inter(st, left, right, node);
    } else {
        psr_get_minus(st, left, right, node);
    }
    return ok(st);
}

// ---------------------------------------------------------------------------------------------
// Table references

namespace {

// Fills the working table descriptor: owner (none, plain or three-part) and table name.
bool fill_table(const char *o1, const char *o2, const char *o3, const char *table) {
    psr_env_t &e = env();
    tblinfo_t &t = e.tbl;
    // Wipes what the previous table name left, remote mark and link included, so a link has to be
    // applied after this call, as act_table_path does.
    tblinfo_init(&t);
    if (o2) {
        if (!three_part_owner(t.owner, o1, o2, o3))
            return false;
        status_t st;
        psr_ok_stub(st, t.owner);
    } else if (o1) {
        name_copy(t.owner, o1);
    }
    name_copy(t.tblname, table);
    // Level and block number record which block the table belongs to; act_column_reference
    // compares them to find references to an outer block.
    t.level = static_cast<std::int16_t>(e.level);
    t.blkno = static_cast<std::int16_t>(ent().blkno);
    return true;
}

} // namespace

void act_link(const char *link) {
    psr_env_t &e = env();
    // Kept aside until act_table_path builds the table descriptor, which starts by clearing it. A
    // null link is stored as an empty name, meaning no link.
    name_copy(e.pending_link, link ? link : "");
}

bool act_table_path(const char *o1, const char *o2, const char *o3, const char *table) {
    psr_env_t &e = env();
    if (!fill_table(o1, o2, o3, table))
        return false;
    if (e.pending_link[0]) {
        name_copy(e.tbl.linkname, e.pending_link);
        e.tbl.remote = 1;
        e.remote = 1;
    }
    // The link belongs to one table; left in place it would make the next table remote as well.
    e.pending_link[0] = '\0';
    return true;
}

bool act_table_name(const char *o1, const char *o2, const char *o3, const char *table) {
    return fill_table(o1, o2, o3, table);
}

bool act_table_reference(const char *correlation) {
    psr_env_t &e = env();
    tblinfo_t &t = e.tbl;
    name_copy(t.alias, correlation && correlation[0] ? correlation : t.tblname);
    status_t st = ST_OK;
    // A table behind a link is not looked up with psr_chk_tbl, so neither its existence nor its
    // status is tested here.
    if (!t.remote) {
        psr_chk_tbl(st, &t, 0, 1);
        if (st != ST_OK)
            return act_fail(st);
        if (t.tbl_status == 'N')
            return act_fail(ST_TBLTYPE_N);
    }
    psr_addtbl(st, &t, 1, 1);
    if (st != ST_OK)
        return false;
    if (t.view)
        e.view = 1;
    psr_blkent_t &b = ent();
    if (!b.tblnos && !(b.tblnos = new (on_heap) psr_fromlist_t(3)))
        return act_fail(ST_NOMEM);
    auto *item = heap_new<psr_fromitem_t>();
    if (!item)
        return act_fail(ST_NOMEM);
    // Valid because psr_addtbl has just appended this table, so the last number is its own.
    item->tblno = static_cast<std::int16_t>(last_tblno());
    b.tblnos->add(item);
    return true;
}

bool act_outer_table() {
    int n = last_tblno();
    // A single outer-joined table is a range whose first and last number are the same. The stop
    // mark then bars marked comparisons in this block, so the two ways of writing outer joins do
    // not mix.
    if (!add_pair(ent().chain, n, n))
        return false;
    ent().stop = 1;
    return true;
}

bool act_outer_group_start(void *&pair) {
    // The group's first table is not in the list yet, hence the + 1. With tables 0 and 1 present
    // and a group of two, the pair starts as (2, 2) and act_outer_group_end makes it (2, 3).
    pair = new_pair(last_tblno() + 1, last_tblno() + 1);
    return pair != nullptr || act_fail(ST_NOMEM);
}

bool act_outer_group_end(void *pair) {
    auto *p = static_cast<psr_ojpair_t *>(pair);
    p->inner = static_cast<std::int16_t>(last_tblno());
    psr_blkent_t &b = ent();
    if (!b.chain && !(b.chain = new_ojlist()))
        return act_fail(ST_NOMEM);
    // The pair joins the chain only when its group is complete, so a nested group stands before
    // the one around it.
    b.chain->add(p);
    b.stop = 1;
    return true;
}

namespace {

// Ties every comparison of an ON clause to the outer join of table tbl: the optimizer keeps it
// that join's condition instead of a filter of the joined rows.
void mark_on_conds(etree_t *x, std::int16_t tbl) {
    if (!x)
        return;
    if (auto *r = dynamic_cast<et_relop_t *>(x))
        r->on_tbl = tbl;
    mark_on_conds(x->le(), tbl);
    mark_on_conds(x->re(), tbl);
    mark_on_conds(x->next, tbl);
}

} // namespace

bool act_join_on(qt_restrict_t *on) {
    psr_blkent_t &b = ent();
    if (!on)
        return true;
    // The comparisons are marked with the last table number of the newest chain entry, so
    // act_outer_table or act_outer_group_end must have run before the ON clause is handed in.
    if (b.chain && b.chain->count() > 0)
        mark_on_conds(psr_expr(on->predno), b.chain->at(b.chain->count() - 1)->inner);
    // All ON conditions of a block gather in one restriction, ANDed in the order written, until
    // act_join_and_where merges it with WHERE.
    b.join = b.join ? and_restricts(b.join, on) : on;
    return b.join != nullptr || act_fail(ST_NOMEM);
}

bool act_join_and_where() {
    // Must run after WHERE is known and before the block's clauses are handed to set_qspec, which
    // takes where but not join. With neither condition where stays null.
    psr_blkent_t &b = ent();
    if (b.join && b.where)
        b.where = and_restricts(b.join, b.where);
    else if (b.join)
        b.where = b.join;
    return true;
}

bool act_grouping_check() {
    // The grouping checks share out the cases: a GROUP BY list is checked here, HAVING without one
    // in act_having_start, and a block with neither goes to psr_chkif_grpproj in
    // act_table_expression.
    if (!ent().grplist)
        return true;
    status_t st;
    psr_chk_grpproj(st);
    return st == ST_OK;
}

bool act_having_start() {
    if (!ent().grplist) {
        status_t st;
        psr_chk_grpproj(st);
        if (st != ST_OK)
            return false;
    }
    act_clause(CL_HAVING);
    return true;
}

bool act_table_expression(qt_restrict_t *having) {
    psr_blkent_t &b = ent();
    b.having = having;
    if (b.grplist || having)
        return true;
    status_t st;
    psr_chkif_grpproj(st);
    return st == ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Conditions

bool act_search_condition(etree_t *cond, qt_restrict_t *&rst) {
    if (!cond || is_value(cond))
        return act_fail(ST_SYNTAX);
    rst = psr_get_rnode(nullptr, cond);
    return rst != nullptr || act_fail(ST_NOMEM);
}

// A NOT still pending means it stood before a bare value and no predicate has claimed it, as in
// (NOT a); it may not cross the parenthesis.
bool act_paren(etree_t *) { return !env().pend_not || act_fail(ST_SYNTAX); }

bool act_logop_start(etree_t *left) { return (is_condition(left) && !env().pend_not) || act_fail(ST_SYNTAX); }

// The comparisons below were already negated one by one through pred_code, so exchanging the
// operator completes the rule: NOT (a = 1 AND b = 2) becomes a <> 1 OR b <> 2. This works only
// because act_not_start flips neg before the operands are parsed.
bool act_logop(etree_t *left, int op, etree_t *right, etree_t *&node) {
    if (!is_condition(left) || !is_condition(right))
        return act_fail(ST_SYNTAX);
    // Under a negation AND and OR change places (op: 0 AND, 1 OR).
    if (ent().neg)
        op = 1 - op;
    status_t st;
    psr_get_logop(st, left, op, right, node);
    return ok(st);
}

bool act_not_start() {
    if (env().pend_not)
        return act_fail(ST_SYNTAX);
    // Flipped rather than set, so a NOT inside a NOT cancels it. act_not must follow to flip it
    // back.
    ent().neg ^= 1;
    return true;
}

etree_t *act_not(etree_t *operand) {
    // A value here means the NOT belongs to a predicate not yet complete. In NOT a = 1 the operand
    // is just a: pend_not becomes 1 and neg returns to 0, then act_cmp_start collects the pending
    // NOT and pred_code negates the comparison once.
    if (is_value(operand))
        env().pend_not ^= 1;
    ent().neg ^= 1;
    return operand;
}

bool act_cmp_start(etree_t *left, int &pend) {
    // The pending NOT is moved into the caller's variable and cleared, so that the right operand,
    // which may hold predicates of its own, starts without it.
    pend = env().pend_not;
    env().pend_not = 0;
    if (!is_value(left))
        return act_fail(ST_SYNTAX);
    return having_operand(left);
}

bool act_pred_start(etree_t *left, int in_having, int &pend) {
    pend = env().pend_not;
    env().pend_not = 0;
    if (!is_value(left))
        return act_fail(ST_SYNTAX);
    return !in_having || having_operand(left);
}

bool act_right_mark() {
    // Refused when the FROM clause already holds an outer join. Otherwise the mark waits in the
    // block entry until act_comparison uses it and clears it.
    if (ent().stop == 1)
        return act_fail(ST_OJ_INVALID);
    ent().ojmark = 1;
    return true;
}

bool act_quantified_check() { return ent().clause != CL_CHECK || act_fail(ST_SYNTAX); }

bool act_operand_subquery(qtree_t *q, int kind) {
    if (!q || q->get_exprtype() != 2)
        return act_fail(ST_SYNTAX);
    psr_env_t &e = env();
    e.subq_kind = kind;
    // This flag tells act_comparison and act_in that their untyped operand is a query tree and not
    // an expression, so the casts there depend on it. Each of them clears it after use; left set,
    // the next plain operand would be cast to the wrong type.
    e.subq_seen = 1;
    e.last_subq_selist = ent().selist;
    --e.level;
    return true;
}

bool act_null_operand(void *&node) {
    etree_t *c = nullptr;
    status_t st;
    psr_get_const(st, "NULL", 0, c);
    if (st != ST_OK)
        return act_fail(st);
    // NULL is noted twice, in the value and in the constant node.
    if (data_t *v = c->get_data())
        v->set_null();
    static_cast<et_const_t *>(c)->null = 1;
    node = c;
    return true;
}

bool act_comparison(etree_t *left, int op, int pend, void *operand, etree_t *&node) {
    psr_env_t &e = env();
    psr_blkent_t &b = ent();
    int code = pred_code(op, pend);
    std::uint8_t mark = b.ojmark;
    status_t st = ST_OK;
    if (e.subq_seen) {
        if (mark)
            return act_fail(ST_OJ_SUBQUERY);
        if (subq_items() >= 2)
            return act_fail(ST_TOO_MANY_VALUES);
        int value;
        if (psr_set_quant(st, code, value) != ST_OK)
            return false;
        // The comparison is built without a right side: the subquery is attached through the
        // block's join list, together with the operator, the quantifier and whether it stands in
        // HAVING.
        psr_get_relop(st, left, code, nullptr, 1, 0, 0, node);
        if (st != ST_OK)
            return false;
        // NOT (x op ALL s) is x negated-op ANY s, and the other way round.
        int quant = e.subq_kind;
        // The exclusive or lets two negations cancel, in step with pred_code: under one NOT, x >
        // ALL s has its operator negated and kind 0 turned into 1. Other kinds stay as they are.
        if ((b.neg ^ pend) && (quant == 0 || quant == 1))
            quant = 1 - quant;
        if (b.blk)
            b.blk->add_to_jlist(static_cast<et_relop_t *>(node), code, quant, static_cast<qtree_t *>(operand),
                                b.clause == CL_HAVING ? 1 : 0);
        e.subq_seen = 0;
        return true;
    }
    auto *right = static_cast<etree_t *>(operand);
    // An outer-join mark makes sense only between two columns, because the two tables are read
    // from them below.
    if (mark && (!left->is_col_ref() || !right || !right->is_col_ref()))
        return act_fail(ST_OJ_COMPLEX);
    if (right && !having_operand(right))
        return false;
    psr_get_relop(st, left, code, right, vbyte(), mark, 0, node);
    if (st != ST_OK)
        return false;
    if (mark) {
        // Here the mark is on the right operand, so the left column's table is the outer one and
        // the right column's the inner one.
        tblinfo_t *outer = column_table(left), *inner = column_table(right);
        if (outer && inner && !add_pair(b.pairs, outer->tblno, inner->tblno))
            return false;
        // Without this the mark would carry over to the next comparison of the block.
        b.ojmark = 0;
        b.ojflag2 = 0;
    }
    return true;
}

bool act_left_outer(etree_t *left, int op, etree_t *right, etree_t *&node) {
    psr_blkent_t &b = ent();
    if (!left->is_col_ref() || !right->is_col_ref())
        return act_fail(ST_OJ_COMPLEX);
    if (b.stop == 1)
        return act_fail(ST_OJ_INVALID);
    if (b.ojmark)
        return act_fail(ST_NOTIMPL);
    status_t st;
    psr_get_relop(st, left, pred_code(op, 0), right, vbyte(), 1, 0, node);
    if (st != ST_OK)
        return false;
    // The mark is on the left operand here, so the roles are the reverse of act_comparison: for a
    // marked a.x = b.y the pair is (b, a).
    tblinfo_t *outer = column_table(right), *inner = column_table(left);
    return !outer || !inner || add_pair(b.pairs, outer->tblno, inner->tblno);
}

bool act_between(etree_t *left, int op, int pend, etree_t *low, etree_t *high, etree_t *&node) {
    // A comparison takes one right operand, so the upper bound travels on the next chain of the
    // lower one. act_like passes its escape character the same way.
    act_chain(low, high);
    status_t st;
    psr_get_relop(st, left, pred_code(op, pend), low, vbyte(), 0, 0, node);
    return st == ST_OK;
}

bool act_like(etree_t *left, int op, int pend, etree_t *pattern, etree_t *escape, etree_t *&node) {
    if (escape)
        act_chain(pattern, escape);
    status_t st;
    psr_get_relop(st, left, pred_code(op, pend), pattern, vbyte(), 0, 0, node);
    return st == ST_OK;
}

bool act_is_null(etree_t *col, int isnot, etree_t *&node) {
    // This predicate takes the pending NOT itself. IS NULL is code 0 and IS NOT NULL code 1; a NOT
    // in front goes through pred_code.
    int pend = env().pend_not;
    env().pend_not = 0;
    int code = pred_code(isnot ? 1 : 0, pend);
    data_t *v = col->get_data();
    // The null operand is a duplicate of the column's value set to null, so both sides of the
    // comparison have the same type. A column without a value gives a constant without one.
    data_t *nv = v ? v->data_dup(false) : nullptr;
    if (nv)
        nv->set_null();
    et_const_rec_t rec;
    rec.null = 1;
    auto *c = new et_const_t(tree_kids_t{nullptr, nullptr, psr_take_nodeid()}, et_value_t{nv, 0}, rec);
    if (!c)
        return act_fail(ST_NOMEM);
    status_t st;
    psr_get_relop(st, col, code, c, vbyte(), 0, 1, node);
    return st == ST_OK;
}

bool act_in(etree_t *left, int op, int pend, void *values, etree_t *&node) {
    psr_env_t &e = env();
    psr_blkent_t &b = ent();
    int code = pred_code(op, pend);
    status_t st;
    if (e.subq_seen) {
        if (subq_items() >= 2)
            return act_fail(ST_TOO_MANY_VALUES);
        psr_get_relop(st, left, code, nullptr, 1, 0, 0, node);
        if (st != ST_OK)
            return false;
        // The code already carries any negation, so the quantifier follows from it and needs no
        // second flip: IN (6) becomes = ANY, operator 0 with quantifier 1, and anything else <>
        // ALL, operator 1 with quantifier 0.
        bool in = code == 6;
        if (b.blk)
            b.blk->add_to_jlist(static_cast<et_relop_t *>(node), in ? 0 : 1, in ? 1 : 0, static_cast<qtree_t *>(values),
                                b.clause == CL_HAVING ? 1 : 0);
        e.subq_seen = 0;
        return true;
    }
    psr_get_relop(st, left, code, static_cast<etree_t *>(values), vbyte(), 0, 0, node);
    return st == ST_OK;
}

bool act_exists_start() { return ent().clause != CL_CHECK || act_fail(ST_SYNTAX); }

bool act_exists(qtree_t *subq, etree_t *&node) {
    psr_env_t &e = env();
    psr_blkent_t &b = ent();
    status_t st;
    psr_get_relop(st, nullptr, 0, nullptr, 1, 0, 0, node);
    if (st != ST_OK)
        return false;
    // EXISTS has no operands, so its negation goes straight into the join-list code, 7 instead of
    // 6, and quantifier 2 sets it apart from ANY and ALL.
    if (b.blk)
        b.blk->add_to_jlist(static_cast<et_relop_t *>(node), b.neg ? 7 : 6, 2, subq, b.clause == CL_HAVING ? 1 : 0);
    e.subq_seen = 0;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Value expressions

bool act_value_start(etree_t *left) { return is_value(left) || act_fail(ST_SYNTAX); }

etree_t *act_chain(etree_t *first, etree_t *next) {
    if (!first)
        return next;
    // Appends at the end, so a chain can be extended step by step with first still its head. A
    // node already in the chain must not be added again, or the walk would never end.
    etree_t *last = first;
    while (last->next)
        last = last->next;
    last->next = next;
    return first;
}

bool act_concat(etree_t *left, etree_t *right, etree_t *&node) {
    // The operator becomes a call of concat, whose arguments are passed as a chain: a and b arrive
    // as a with b as its next.
    act_chain(left, right);
    status_t st;
    get_sfnop(st, "concat", left, vbyte(), node);
    return st == ST_OK;
}

bool act_arith(etree_t *left, int op, etree_t *right, etree_t *&node) {
    status_t st;
    psr_get_arithop(st, left, op, right, vbyte(), node);
    return st == ST_OK;
}

bool act_sign(int sign, etree_t *operand, etree_t *&node) {
    if (sign == 0) {
        node = operand;
        return true;
    }
    // A minus is built as -1 times the operand, operator 2 being the multiplication.
    status_t st;
    etree_t *minus1 = nullptr;
    psr_get_const(st, "-1", 6, minus1);
    if (st != ST_OK)
        return act_fail(st);
    psr_get_arithop(st, minus1, 2, operand, vbyte(), node);
    return st == ST_OK;
}

bool act_sign_condition(int sign, etree_t *operand, etree_t *&node) {
    if (!is_value(operand))
        return act_fail(ST_SYNTAX);
    // A constant is negated in place, so -5 stays a constant instead of becoming a product;
    // operand itself is changed.
    if (sign == 1 && operand->psr_nodetype() == ET_CONST) {
        status_t st = ST_OK;
        et_const_t::negate(static_cast<et_const_t *>(operand), st);
        node = operand;
        return ok(st);
    }
    return act_sign(sign, operand, node);
}

bool act_function(const char *name, etree_t *args, etree_t *&node) {
    status_t st;
    // These take no column, so without arguments they are validated at once even in the select
    // list, where vbyte() would put it off until FROM. The names are matched in lower case.
    bool builtin = std::strcmp(name, "user") == 0 || std::strcmp(name, "sysdate") == 0 ||
                   std::strcmp(name, "systime") == 0 || std::strcmp(name, "systimestamp") == 0 ||
                   std::strcmp(name, "uid") == 0;
    get_sfnop(st, name, args, builtin && !args ? 1 : vbyte(), node);
    return st == ST_OK;
}

bool act_cast_argument(etree_t *value, const psr_dtype_t &type, etree_t *&args) {
    char text[64];
    // The size packs the length above the low byte and the scale in it: 2562 is 10 * 256 + 2, so
    // numeric gives "numeric(10,2)", and 2560 gives "numeric(10)". Money drops its scale, so the
    // default 8194 gives "money(32)".
    int len = type.size >> 8, scale = type.size & 0xff;
    if (std::strcmp(type.name, "varchar") == 0 || std::strcmp(type.name, "character") == 0 ||
        std::strcmp(type.name, "money") == 0)
        std::snprintf(text, sizeof text, "%s(%d)", type.name, len);
    else if (std::strcmp(type.name, "numeric") == 0 && scale)
        std::snprintf(text, sizeof text, "%s(%d,%d)", type.name, len, scale);
    else if (std::strcmp(type.name, "numeric") == 0)
        std::snprintf(text, sizeof text, "%s(%d)", type.name, len);
    else
        std::snprintf(text, sizeof text, "%s", type.name);
    status_t st;
    etree_t *name = nullptr;
    psr_get_const(st, text, 1, name);
    if (st != ST_OK)
        return act_fail(st);
    // The type name is the first argument of convert, the value the second.
    args = act_chain(name, value);
    return true;
}

bool act_parameter(etree_t *&node) {
    status_t st;
    // Parameters are numbered from 0 in the order in which they are met, so the actions must run
    // in the order of the text.
    psr_get_param(st, env().nparams++, 0, node);
    return ok(st);
}

bool act_aggregate_start() {
    int clause = ent().clause;
    if (clause == CL_WHERE || clause == CL_SET)
        return act_fail(ST_AGGR_HERE);
    // Catches sum(count(x)): the mark is set at the start of an aggregate and cleared by
    // act_aggregate once its operand has been read.
    if (env().in_aggr)
        return act_fail(ST_AGGR_NESTED);
    env().in_aggr = 1;
    return true;
}

bool act_distinct_argument(etree_t *col) {
    psr_blkent_t &b = ent();
    // A block may have one DISTINCT, either on its select list or in one aggregate; the column
    // kept in distcol makes a second one fail.
    if (b.distinct == 1 || b.distcol)
        return act_fail(ST_DISTINCT_TWICE);
    env().dist_arg = 1;
    b.distcol = col;
    return true;
}

bool act_aggregate(int fn, etree_t *operand, etree_t *&node) {
    psr_blkent_t &b = ent();
    if (b.clause == CL_CHECK)
        return act_fail(ST_AGGR_HERE);
    env().in_aggr = 0;
    if (b.clause == CL_SELECT) {
        b.aggr = 1;
        if (b.blk)
            b.blk->has_aggr = 1;
    }
    // Function 2 is the one aggregate that may come without an operand.
    if (!operand && fn != 2)
        return act_fail(ST_SYNTAX);
    status_t st;
    psr_get_fnop(st, fn, env().dist_arg, operand, vbyte(), node);
    return st == ST_OK;
}

bool act_column_reference(const char *o1, const char *o2, const char *o3, const char *table, const char *column,
                          etree_t *&node) {
    psr_env_t &e = env();
    psr_blkent_t &b = ent();
    fldinfo_t &f = e.fld;
    fldinfo_init(&f);
    if (o2) {
        if (!three_part_owner(f.owner, o1, o2, o3))
            return false;
    } else if (o1) {
        name_copy(f.owner, o1);
    }
    if (table)
        name_copy(f.tblname, table);
    name_copy(f.colname, column);
    status_t st;
    // The table does not exist yet, so its columns come from the definitions parsed so far, plus
    // the one being defined when colflag is set, and not from the block's tables.
    if (b.clause == CL_CHECK) {
        // A column of the table being created.
        psr_get_chkcolref(st, f.owner, f.tblname, e.new_owner, e.new_table, f.colname, e.coldefs,
                          e.colflag ? &e.coldef : nullptr, node);
        return ok(st);
    }
    std::uint8_t resolve = b.clause == CL_SELECT ? 0 : 1;
    et_fldref_t *ref = nullptr;
    psr_get_fref(st, &f, b.blkno, e.level, resolve, 0, ref);
    if (st != ST_OK)
        return false;
    // An unresolved select-list column has no table to compare yet, so the test for an outer
    // reference is left out for it.
    if (resolve) {
        tblinfo_t *t = column_table(ref);
        // Both numbers are compared because sibling blocks share a level. A table of another block
        // makes this block depend on an outer row, which outer_ref records; GROUP BY may not use
        // such a column.
        if (t && (t->level != e.level || t->blkno != b.blkno)) {
            if (b.clause == CL_GROUPBY)
                return act_fail(ST_OUTER_COLUMN);
            if (b.blk)
                b.blk->outer_ref = 1;
        }
    }
    if (b.clause == CL_SET)
        e.set_mark = 2;
    node = ref;
    return true;
}

bool act_integer(int sign, std::int32_t value, etree_t *&node) {
    // to_chars writes no terminator, so one byte is held back for it. A sign and ten digits take
    // 11 of the 15 usable characters. With sign set the value must not be negative, or two minus
    // signs would be written.
    char text[16];
    char *digits = text;
    if (sign)
        *digits++ = '-';
    *std::to_chars(digits, text + sizeof text - 1, static_cast<long>(value)).ptr = '\0';
    status_t st;
    psr_get_const(st, text, 6, node);
    return ok(st);
}

bool act_numeric(int sign, const char *text, etree_t *&node) {
    // Two bytes beyond the longest token leave room for the sign and the terminator.
    char buf[PSR_TOKMAX + 2];
    std::snprintf(buf, sizeof buf, "%s%s", sign ? "-" : "", text);
    status_t st;
    psr_get_const(st, buf, 9, node);
    return ok(st);
}

bool act_const(const char *text, int type, etree_t *&node) {
    status_t st;
    psr_get_const(st, text, type, node);
    return ok(st);
}

// ---------------------------------------------------------------------------------------------
// Data types

bool act_dtype(const char *name, int n, int is_length, psr_dtype_t &out) {
    name_copy(out.name, name);
    // Without is_length, n is stored as the finished size. With it, n is a length kept above the
    // low byte: 20 gives 5120, and a negative n, no length written, gives 256, which is length 1.
    if (!is_length) {
        out.size = n;
        return true;
    }
    if (n < 0) {
        out.size = 256;
        return true;
    }
    if (n < 1 || n > 900)
        return act_fail(-20011);
    out.size = n << 8;
    return true;
}

bool act_money(int n, psr_dtype_t &out) {
    name_copy(out.name, "money");
    // A negative n means no precision was written and gives 32 with scale 2, packed as 8194. A
    // written one is stored with a zero low byte: 10 gives 2560.
    if (n < 0) {
        out.size = (32 << 8) | 2;
        return true;
    }
    if (n < 2)
        return act_fail(ST_PRECISION);
    if (n > 900)
        return act_fail(-20011);
    out.size = n << 8;
    return true;
}

bool act_precision(int precision, int scale) {
    if (precision < 0 || precision > 32)
        return act_fail(ST_PRECISION);
    // The scale must fit the low byte of the packed size, which the bound by precision, at most
    // 32, already ensures. (10, 2) is stored as 2562. The result goes to env().dtype and not to an
    // output argument as in act_dtype.
    if (scale < 0 || scale > 127 || scale > precision)
        return act_fail(ST_SCALE);
    env().dtype.size = (precision << 8) | scale;
    return true;
}
