// View manager: every view a parsed statement names is replaced by the query tree of its
// stored text, and the target of INSERT, UPDATE and DELETE through views is followed down to
// its base table.
#include "engine/front/rewrite/viewmgr.h"

#include "engine/dict/ddm.h"
#include "engine/front/model/cmd.h"
#include "engine/front/model/cmd_ddl.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/ftrace.h"
#include "engine/front/parser/grammar/psr_rec.h"
#include "engine/front/parser/psr.h"
#include "engine/runtime/conf.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/heap.h"

#include <cstring>
#include <ostream>

namespace {

// Not a position in a select list: vm_conv_fldref replaces this column id by the position of the
// input's last expression.
constexpr int ROWID_COL = 501;
constexpr int ST_VIEW_OP = -20078; // "Given SQL statement is not allowed on the view"
// Valid indexes are 0 to 24. Level 0 holds the columns as the statement names them, and map_level
// adds one level for each view it passes.
constexpr int VIEW_LEVELS = 25;    // field lists by level of a data-change statement

void no_mem(const char *tag) { err_trace(MOD_VM, tag, "No mem !"); }

int count(const ptr_list_t *list) { return list ? list->count() : 0; }

etree_t *elem_expr(qexpinfo_t *qe, const pe_item_t *e) { return e ? qe->expr(e->penum) : nullptr; }

// Statements at internal depth 0 are traced under letter 1 and nested ones under letter 3, so
// either kind can be traced without the other.
bool tracing() { return ssm_internal_depth == 0 ? vz_letter(1) : vz_letter(3); }

// The view-manager dump of a statement.
void vm_dump(sql_cmd_t *stmt) {
    if (!tracing())
        return;
    elog_trace() << std::string(79, '-') << "\nSQL VIEW MANAGER OUTPUT :\n";
    stmt->print();
    if (vz_letter(2)) {
        std::int32_t size = 0;
        stmt->sz(size);
        elog_trace() << "\n TREE SIZE " << size << "\n";
    }
    elog_trace().flush();
}

// The owner of the parser's temporary tables: the system schema (configuration item 32).
void temp_owner(char *owner) {
    char buf[256] = "davavo";
    // A failed lookup may leave something else in the buffer, so the default is written again
    // rather than relied on.
    if (conf_get_item("", 32, sizeof buf, buf) != 0 || !buf[0])
        std::strcpy(buf, "davavo");
    ddm_name_copy(owner, buf, DDM_NAME);
}

// A copy of a table-list record on the current heap.
tblinfo_t *copy_record(const tblinfo_t *t) {
    auto *c = static_cast<tblinfo_t *>(hm_alloc(sizeof(tblinfo_t)));
    if (!c) {
        no_mem("vm_bld_target");
        return nullptr;
    }
    tblinfo_init(c);
    tblinfo_copy(c, t);
    // The copy must not share the scan handles and row-id pointers of the record it came from, so
    // they start out null. The link's owner has to be the copy itself, because readers of the
    // chain cast what the list yields back to a table record.
    c->tplhdl = nullptr;
    c->scanhdl = nullptr;
    c->rsshdl = nullptr;
    c->null_tid = c->saved_tid = c->cur_tid = nullptr;
    c->link.owner = c;
    return c;
}

// The chain holds copies, never the caller's record. vm_bld_target depends on this: it deletes the
// heap that the source record lives on right after appending.
status_t chain_append(dls_head_t *chain, const tblinfo_t *t) {
    tblinfo_t *c = copy_record(t);
    if (!c)
        return ST_NOMEM;
    dls_append(chain, &c->link);
    return ST_OK;
}

tblinfo_t *last_record(dls_head_t *chain) { return static_cast<tblinfo_t *>(dls_last(chain)); }

// The parsed view's statement object without its query expression, which now belongs to the
// caller's statement.
void drop_shell(sql_cmd_t *stmt, qexpinfo_t *v) {
    // These pointers are cleared before the delete so that the statement's destruction cannot
    // reach a tree, table list or expression list that has already moved elsewhere.
    v->root = nullptr;
    v->tables = nullptr;
    v->pelist = nullptr;
    v->tids = nullptr;
    delete stmt;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Reading a view

void vm_get_vwtree(status_t &st, const char *owner, const char *name, int kind, std::uint8_t &allowed,
                   sql_cmd_t *&stmt) {
    // Reads the stored text of a view and parses it into a statement on the current heap. Both
    // outputs are reset first, so a failure in the dictionary leaves a null statement. When the
    // status is ST_OK the statement is not null, and callers use it without a further test.
    stmt = nullptr;
    allowed = 0;
    int len = 0;
    ddm_get_qspec_len(st, owner, name, len);
    if (st != ST_OK)
        return;
    // One byte more than the text for its terminator: a text of 40 characters gets 41 bytes, and
    // the same 41 is passed as the buffer size below.
    auto *text = static_cast<char *>(eng_new(static_cast<std::size_t>(len) + 1));
    if (!text) {
        no_mem("vm_get_vwtree");
        st = ST_NOMEM;
        return;
    }
    ddm_get_qspec(st, owner, name, text, len + 1);
    if (st == ST_OK) {
        SQLCA ca;
        sqlca_init(&ca);
        std::int16_t nparams = 0;
        status_t pst;
        psr_parse_chk(pst, owner, text, &nparams, &ca, kind, allowed, stmt);
        // The SQLCA code takes precedence; the parser's own status counts only when that code is
        // ST_OK. A parse that reports success but yields no statement becomes a syntax error.
        st = ca.sqlcode;
        if (st == ST_OK && pst != ST_OK)
            st = pst;
        if (st == ST_OK && !stmt)
            st = ST_SYNTAX;
    }
    eng_delete(text); // the parsed statement keeps no pointer into the text
}

// Builds an expression that stands for position col, counted from 0, of the input's output; id is
// the node number, which the caller takes from the query expression's counter.
et_pexpr_t *vm_get_penode(int col, int id) {
    et_pexpr_rec_t rec{col, nullptr, nullptr};
    auto *p = new et_pexpr_t(tree_kids_t{nullptr, nullptr, static_cast<std::int16_t>(id)}, et_value_t{}, rec);
    if (!p)
        no_mem("vm_get_penode");
    return p;
}

// ---------------------------------------------------------------------------------------------
// Expanding view leaves

namespace {

// A table leaf that stands for a view becomes the tree of the view's text, renumbered into
// the statement's query expression; views inside the view follow.
status_t vm_expand_leaf(qtree_t *leaf, int tblno, qexpinfo_t *r) {
    if (leaf->left || leaf->right)
        err_trace(MOD_VM, "tbl::vm_chk_n_bldtree", "a table leaf with inputs");
    tblinfo_t *t = r->table(tblno);
    // A leaf that names a base table stays as it is.
    if (!t || !t->view)
        return ST_OK;
    status_t st;
    std::uint8_t allowed = 0;
    sql_cmd_t *stmt = nullptr;
    vm_get_vwtree(st, t->owner, t->tblname, 1, allowed, stmt);
    if (st != ST_OK)
        return st;
    qexpinfo_t *v = stmt->vm_get_qexpinfo();
    if (!v || !v->root) {
        err_trace(MOD_VM, "tbl::vm_chk_n_bldtree", "view without query");
        delete stmt;
        return ST_OK;
    }
    // Both offsets are taken before anything moves. With 5 expressions and 2 tables already in the
    // statement, the view's expression 0 becomes 5 and its table 0 becomes 2.
    const int e = count(r->pelist);
    const int toff = r->tables ? dls_count(r->tables) : 0;
    int c = r->nodecnt;
    r->remote = r->remote || v->remote;
    // Renumbering has to come before the lists are merged: it looks expressions up in v, where the
    // view's old numbers are still valid. The node counter c continues the statement's numbering
    // and is stored back only on success.
    if ((st = v->root->vm_alter_attrs(v, e, toff, c)) != ST_OK) {
        delete stmt;
        return st;
    }
    r->nodecnt = c;
    while (auto *vt = static_cast<tblinfo_t *>(dls_pop(v->tables))) {
        vt->tblno = static_cast<std::int16_t>(vt->tblno + toff);
        // Each table that came in through a view keeps a pointer to the record of that view.
        vt->origin = t;
        vt->link.owner = vt;
        dls_append(r->tables, &vt->link);
    }
    while (count(v->pelist)) {
        // Taking element 0 until the list is empty keeps the order, so entry i lands at position e
        // + i, the number the renumbering has already given its users.
        auto *pe = v->pelist->at(0);
        v->pelist->remove(pe);
        pe->w = count(r->pelist);
        r->pelist->add(pe);
    }
    // The root and the view flag are read now because drop_shell clears the one and deletes the
    // object that holds the other.
    qtree_t *root = v->root;
    const bool nested = v->view;
    auto *parent = static_cast<qtree_t *>(leaf->parent);
    drop_shell(stmt, v);
    if (!parent) {
        ERR_INVARIANT(MOD_VM, "tbl::vm_chk_n_bldtree", "a view leaf without parent");
        return ST_OK;
    }
    // The view's tree takes the side of the parent on which the leaf hung, so a join keeps its
    // left and right inputs.
    if (parent->left == leaf)
        parent->set_lchild(root);
    else
        parent->set_rchild(root);
    // The parent still refers to columns of the view by name and id; they now have to become
    // positions in the output of the tree below it.
    if ((st = parent->vm_conv_fldref(r)) != ST_OK)
        return st;
    // Only the new subtree is searched for further views. Its leaves already carry the statement's
    // table numbers, so r is the right place to look them up.
    return nested ? root->vm_chk_n_bldtree(r) : status_t(ST_OK);
}

} // namespace

status_t qt_tbl_t::vm_chk_n_bldtree(qexpinfo_t *qe) { return vm_expand_leaf(this, tblno, qe); }

status_t qt_didx_t::vm_chk_n_bldtree(qexpinfo_t *qe) { return vm_expand_leaf(this, tblno, qe); }

// Turns each select element that is a bare column reference into a position in the output of the
// input tree. Other elements are skipped. The replacement is a new entry at the end of the
// expression list, and the element is pointed at it; the old entry stays in place, so no other
// expression number shifts.
status_t qt_project_t::vm_conv_fldref(qexpinfo_t *r) {
    if (!pelist)
        return ST_OK;
    pl_iter_t it(*pelist);
    while (auto *e = static_cast<pe_item_t *>(it.next())) {
        etree_t *x = elem_expr(r, e);
        if (!x || !x->is_col_ref())
            continue;
        fldinfo_t *f = x->get_fld();
        if (!f)
            continue;
        int col = f->colid.value();
        // The row id is taken as the last expression of the input: with 4 expressions below,
        // position 3. Without an input it is position 0.
        if (col == ROWID_COL)
            col = left ? lq()->get_nexprs(r) - 1 : 0;
        et_pexpr_t *p = vm_get_penode(col, r->nodecnt++);
        if (!p)
            return ST_NOMEM;
        auto *pe = static_cast<pe_entry_t *>(hm_alloc(sizeof(pe_entry_t)));
        if (!pe) {
            no_mem("project::vm_conv_fldref");
            return ST_NOMEM;
        }
        pe->expr = p;
        pe->w = count(r->pelist);
        r->pelist->add(pe);
        e->penum = pe->w;
        e->entry = nullptr;
        // A position expression carries no column name, so the element gets its own copy of the
        // name. If that allocation fails, the name stays null and the conversion goes on.
        std::size_t n = std::strlen(f->colname) + 1;
        e->name = static_cast<char *>(hm_alloc(n));
        if (e->name)
            std::memcpy(e->name, f->colname, n);
    }
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Renumbering a view's tree into the statement's

namespace {

void add_to_elements(sql_pelist *list, int a) {
    for (int i = 0; i < count(list); ++i)
        list->at(i)->penum += a;
}

} // namespace

// In this family of methods a is added to expression numbers, b to table numbers, and c is the
// running node counter shared by the whole walk. Each override calls its base and then shifts the
// numbers that its own node type holds.
status_t qt_tbl_t::vm_alter_attrs(qexpinfo_t *qe, int a, int b, int &c) {
    status_t st = qtree_t::vm_alter_attrs(qe, a, b, c);
    tblno = static_cast<std::int16_t>(tblno + b);
    return st;
}

status_t qt_didx_t::vm_alter_attrs(qexpinfo_t *qe, int a, int b, int &c) {
    // Going through the table leaf's method shifts tblno exactly once; only the temporary table's
    // number is left to do here.
    status_t st = qt_tbl_t::vm_alter_attrs(qe, a, b, c);
    ttblno += b;
    return st;
}

status_t qt_restrict_t::vm_alter_attrs(qexpinfo_t *qe, int a, int b, int &c) {
    status_t st = qtree_t::vm_alter_attrs(qe, a, b, c);
    predno += a;
    return st;
}

status_t qt_join_t::vm_alter_attrs(qexpinfo_t *qe, int a, int b, int &c) {
    status_t st = qtree_t::vm_alter_attrs(qe, a, b, c);
    add_to_elements(jpreds, a);
    // A negative number means that there is no key expression and must stay negative: with an
    // offset of 5, a shifted -1 would name expression 4.
    if (lkey_penum >= 0)
        lkey_penum += a;
    if (rkey_penum >= 0)
        rkey_penum += a;
    return st;
}

status_t qt_sort_t::vm_alter_attrs(qexpinfo_t *qe, int a, int b, int &c) {
    status_t st = qtree_t::vm_alter_attrs(qe, a, b, c);
    for (int i = 0; i < count(attr.sortlist); ++i) {
        se_item_t *k = attr.sortlist->at(i);
        // A key with bynum 1 does not hold an expression number, so the offset must not touch it.
        if (k->bynum != 1)
            k->num += a;
    }
    attr.ttblno += b;
    return st;
}

status_t qt_project_t::vm_alter_attrs(qexpinfo_t *qe, int a, int b, int &c) {
    // This loop finds the expressions by the view's own numbers, so it runs before the base call
    // and before the offsets are applied. With b = 2, a column of the view's table 0 then refers
    // to table 2.
    for (int i = 0; i < count(pelist); ++i) {
        etree_t *x = elem_expr(qe, pelist->at(i));
        if (!x || !x->is_col_ref())
            continue;
        fldinfo_t *f = x->get_fld();
        if (!f) {
            err_trace(MOD_VM, "project::vm_alter_attrs", "No fldinfo");
            continue;
        }
        x->set_tblnum(f->tblno + b);
    }
    status_t st = qtree_t::vm_alter_attrs(qe, a, b, c);
    add_to_elements(attr.grplist, a);
    // The temporary table's number is in use only when the projection writes into one; otherwise
    // it is left alone.
    if (attr.intotemp)
        attr.ttblno += b;
    return st;
}

// ---------------------------------------------------------------------------------------------
// Mapping target columns through a view

status_t qt_join_t::vm_get_fldlist(qexpinfo_t *, ptr_list_t *, sql_fldlist *, std::uint8_t &stop) {
    stop = 1; // a view over a join takes no target columns
    return ST_OK;
}

// Maps target columns through one projection. Each target record holds a position in this select
// list, or -1 once nothing is left to look up for it. Index i is the same in targets and flds, so
// a column found at a lower projection still lands in its own slot.
status_t qt_project_t::vm_get_fldlist(qexpinfo_t *qe, ptr_list_t *targets, sql_fldlist *flds, std::uint8_t &stop) {
    bool open = false;
    for (int i = 0; i < count(targets); ++i) {
        auto *rec = static_cast<std::int32_t *>(targets->nth(i));
        if (*rec == -1)
            continue;
        etree_t *x = elem_expr(qe, pelist ? pelist->at(*rec) : nullptr);
        // A position without an expression cannot be a target. The status stays ST_OK and stop
        // carries the refusal, which map_level turns into ST_VIEW_OP.
        if (!x) {
            stop = 1;
            return ST_OK;
        }
        x->vm_get_fldinfo(rec, flds, i, stop);
        if (stop == 1)
            return ST_OK;
        // A record that is not -1 after the call is now followed into the tree below; when none is
        // left, the walk ends here.
        open = open || *rec != -1;
    }
    return open && left ? lq()->vm_get_fldlist(qe, targets, flds, stop) : status_t(ST_OK);
}

// ---------------------------------------------------------------------------------------------
// Following the view chain of a data-change target

namespace {

// The view's query maps the level's target columns onto the columns below it.
status_t map_level(qexpinfo_t *v, sql_fldlist **levels, std::int16_t &level) {
    // The list at the current level names columns of the view just read. The list made here for
    // level + 1 receives, in the same order, the columns of the table below it. level is the
    // caller's variable, so after the last view it names the base table's list.
    sql_fldlist *prev = levels[level];
    const int n = count(prev);
    // The index is tested before it is advanced: from level 23 the list for 24 can still be made,
    // while from level 24 the statement is refused.
    if (level + 1 >= VIEW_LEVELS)
        return ST_NOTIMPL; // 24 levels of views below a target at most
    ++level;
    auto *next = new (on_heap) sql_fldlist(2);
    ptr_list_t targets(3);
    // At least one element is requested, so an empty column list does not ask for zero bytes,
    // whose null answer would look like a lack of memory.
    auto *recs = static_cast<std::int32_t *>(hm_alloc(sizeof(std::int32_t) * (n ? n : 1)));
    auto *nodes = static_cast<pl_node_t *>(hm_alloc(sizeof(pl_node_t) * (n ? n : 1)));
    if (!next || !recs || !nodes) {
        no_mem("vm_bld_target");
        return ST_NOMEM;
    }
    levels[level] = next;
    for (int i = 0; i < n; ++i) {
        auto *f = static_cast<fldinfo_t *>(hm_alloc(sizeof(fldinfo_t)));
        if (!f) {
            no_mem("vm_bld_target");
            return ST_NOMEM;
        }
        fldinfo_init(f);
        next->add(f);
        // Record i starts as the column's id at the level above, which is its position in the
        // view's select list. The plain integers have no link of their own, so nodes supplies one
        // for each.
        recs[i] = prev->at(i)->colid.value();
        targets.append(&nodes[i], &recs[i]);
    }
    std::uint8_t stop = 0;
    status_t st = v->root ? v->root->vm_get_fldlist(v, &targets, next, stop) : status_t(ST_OK);
    if (st == ST_OK && stop == 1)
        st = ST_VIEW_OP;
    hm_free(recs);
    hm_free(nodes);
    return st;
}

bool chain_has_remote(dls_head_t *chain) {
    dls_iter_t it(chain);
    while (auto *t = static_cast<tblinfo_t *>(it.next()))
        if (t->remote)
            return true;
    return false;
}

} // namespace

// Follows a data-change target to its base table. The chain receives a copy of the target and then
// of the first table of each view on the way: for a view V1 over V2 over table T it ends as V1,
// V2, T. With levels given, the target columns are mapped down in step, here from level 0 to level
// 2. The callers pass kind 2 for INSERT, 3 for UPDATE and 4 for DELETE.
void vm_bld_target(status_t &st, int kind, std::int16_t &level, sql_fldlist **levels, const tblinfo_t *target,
                   dls_head_t *chain) {
    if (!target || !chain) {
        st = ST_OK;
        return;
    }
    // A target that is not a view needs no parsing: the chain then holds that one record and level
    // is unchanged.
    if ((st = chain_append(chain, target)) != ST_OK || !target->view)
        return;
    while (last_record(chain)->view) {
        tblinfo_t *view = last_record(chain);
        // Each view is parsed on a heap of its own, so its statement and trees can be dropped in
        // one step without deleting them singly.
        auto *heap = new hm_hdl_t(1);
        if (!heap || !heap->valid()) {
            delete heap;
            no_mem("vm_bld_target");
            st = ST_NOMEM;
            return;
        }
        hm_hdl_t *prev = hm_set_hdl(heap);
        std::uint8_t allowed = 0;
        sql_cmd_t *stmt = nullptr;
        vm_get_vwtree(st, view->owner, view->tblname, kind, allowed, stmt);
        // The caller's heap must be current again before map_level and chain_append allocate,
        // since their field lists and records have to outlive the view's heap.
        hm_set_hdl(prev);
        qexpinfo_t *v = stmt ? stmt->vm_get_qexpinfo() : nullptr;
        if (st == ST_OK && !allowed)
            st = ST_VIEW_OP;
        // DELETE passes no levels because it has no target columns to map; its views are followed
        // through their first tables alone.
        if (st == ST_OK && levels)
            st = map_level(v, levels, level);
        tblinfo_t *first = st == ST_OK && v ? v->table(0) : nullptr;
        if (st == ST_OK && !first)
            err_trace(MOD_VM, "vm_bld_target", "view without tables");
        // The first table lives on the view's heap, so it has to be copied into the chain before
        // that heap is deleted.
        if (st == ST_OK && first)
            st = chain_append(chain, first);
        delete heap; // the view's statement and trees go with their heap
        if (st != ST_OK)
            return;
        // Without a table nothing was appended and the last record is still the same view; going
        // on would read it again without end.
        if (!first)
            break;
    }
    // The test waits until the chain is complete, because a remote record at any level of it
    // refuses the statement.
    st = chain_has_remote(chain) ? ST_REMOTE_OP : ST_OK;
}

// ---------------------------------------------------------------------------------------------
// WITH CHECK OPTION

void vm_chk_opt(status_t &st, sql_chkopt_t *&checker, dls_head_t *chain) {
    // Prepares the check of changed rows against a view. It takes the first view of the chain that
    // has the option, expands its query fully, and replaces the base table in that query by a
    // temporary table, so the query can be run over the changed rows alone. The checker stays null
    // when no view of the chain has the option.
    checker = nullptr;
    st = ST_OK;
    if (!chain || dls_empty(chain))
        return;
    tblinfo_t *view = nullptr;
    dls_iter_t it(chain);
    while (auto *t = static_cast<tblinfo_t *>(it.next())) {
        // The views come first in the chain, so the first record that is not a view ends the
        // search.
        if (!t->view)
            break;
        if (t->chkopt) {
            view = t;
            break;
        }
    }
    if (!view)
        return;
    if (view->remote) {
        st = ST_REMOTE_OP;
        return;
    }
    std::uint8_t allowed = 0;
    sql_cmd_t *stmt = nullptr;
    vm_get_vwtree(st, view->owner, view->tblname, 1, allowed, stmt);
    if (st != ST_OK)
        return;
    // Views inside this view have to be expanded first; only then does the base table itself
    // appear in the table list searched below.
    stmt->vm_view_substn(st);
    if (st != ST_OK) {
        delete stmt;
        return;
    }
    qexpinfo_t *v = stmt->vm_get_qexpinfo();
    tblinfo_t *base = last_record(chain);
    int pos = -1;
    dls_iter_t vt(v->tables);
    int i = -1;
    while (auto *t = static_cast<tblinfo_t *>(vt.next())) {
        ++i;
        // Tables are matched by segment and table id, not by name, so an alias makes no
        // difference. Each occurrence is turned into the temporary table, and pos keeps the first:
        // for a list A, T, T with base table T it is 1.
        if (t->segid != base->segid || !(t->tblid == base->tblid))
            continue;
        temp_owner(t->owner);
        ddm_name_copy(t->tblname, "TEMP", sizeof t->tblname);
        ddm_name_copy(t->alias, "TEMP", sizeof t->alias);
        t->segid = 0;
        t->tblid = rssid_t(0);
        t->temp = 1;
        t->view = 0;
        t->temp_kind = 0;
        t->created = 0;
        t->filled = 0;
        if (pos < 0)
            pos = i;
    }
    if (pos < 0)
        err_trace(MOD_VM, "vm_chk_opt", "base table not in the view's query");
    // The base table's names and ids come from the chain's record, which the loop above did not
    // change; the query's own records now say TEMP.
    checker = new sql_chkopt_t(*v, pos, base->owner, base->tblname, base->dblink, base->segid,
                               static_cast<std::int16_t>(base->tblid.value()));
    if (!checker)
        err_trace(MOD_VM, "vm_chk_opt", "No mem !");
    // The query expression was handed to the checker, so only the shell of the parsed statement is
    // deleted.
    drop_shell(stmt, v);
}

// ---------------------------------------------------------------------------------------------
// The statements' substitution

namespace {

status_t expand_query(qexpinfo_t *qe) {
    // A missing query, one that names no view and one without a tree all count as done.
    return qe && qe->view && qe->root ? qe->root->vm_chk_n_bldtree(qe) : status_t(ST_OK);
}

} // namespace

void sql_select_t::vm_view_substn(status_t &st) {
    st = ST_OK;
    if (!qe.view)
        return;
    st = expand_query(&qe);
    if (st == ST_OK)
        vm_dump(this);
}

void sql_crtbl_t::vm_view_substn(status_t &st) {
    st = ST_OK;
    if (!qe.view)
        return;
    st = expand_query(&qe);
    vm_dump(this);
}

void sql_delete_t::vm_view_substn(status_t &st) {
    qexpinfo_t *q = vm_get_qexpinfo();
    st = q && q->view && qexp ? qexp->vm_chk_n_bldtree() : status_t(ST_OK);
    if (st != ST_OK)
        return;
    std::int16_t level = 0;
    // Entry 0 is still the statement's own target: expansion appends the tables of a view at the
    // end of the list and leaves the view's record in place.
    tblinfo_t *target = q ? q->table(0) : nullptr;
    vm_bld_target(st, 4, level, nullptr, target, rows);
    if (st == ST_OK && ((q && q->view) || (target && target->view)))
        vm_dump(this);
}

void sql_insert_t::vm_view_substn(status_t &st) {
    st = expand_query(&qe);
    if (st != ST_OK)
        return;
    // The flag is read now because tbl is overwritten with the base table's record further down,
    // and the dump decision still needs it.
    const bool target_view = tbl.view != 0;
    vm_bld_target(st, 2, lastcol, cols, &tbl, rows);
    if (st != ST_OK)
        return;
    // From here on the statement inserts into the base table, which is the last record of the
    // chain. The old contents are released before the copy replaces them.
    tblinfo_free(&tbl);
    tblinfo_copy(&tbl, last_record(rows));
    vm_chk_opt(st, chkopt, rows);
    if (st == ST_OK && (qe.view || target_view))
        vm_dump(this);
}

void sql_update_t::vm_view_substn(status_t &st) {
    qexpinfo_t *q = vm_get_qexpinfo();
    st = q && q->view && qexp ? qexp->vm_chk_n_bldtree() : status_t(ST_OK);
    if (st != ST_OK)
        return;
    bool views = q && q->view;
    // Each subquery has a query expression of its own, with its own tables and expression numbers,
    // so each is expanded separately.
    for (int i = 0; i < count(subqs); ++i) {
        auto *s = static_cast<subq_item_t *>(subqs->nth(i));
        views = views || s->qe.view;
        if ((st = expand_query(&s->qe)) != ST_OK)
            return;
    }
    auto **levels = reinterpret_cast<sql_fldlist **>(blocks);
    // Builds the starting field list for the mapping from the SET columns. The entries are copies
    // in SET order, so position i of the list at each level belongs to SET item i.
    for (int i = 0; i < count(setlist); ++i) {
        auto *item = static_cast<upd_item_t *>(setlist->nth(i));
        if (!levels[lastblk] && !(levels[lastblk] = new (on_heap) sql_fldlist(2))) {
            err_trace(MOD_VM, "update_t::vm_view_substn", "No mem !");
            st = ST_NOMEM;
            return;
        }
        auto *f = static_cast<fldinfo_t *>(hm_alloc(sizeof(fldinfo_t)));
        if (!f || !item->fld) {
            err_trace(MOD_VM, "update_t::vm_view_substn", "No mem !");
            st = ST_NOMEM;
            return;
        }
        fldinfo_init(f);
        fldinfo_copy(f, item->fld);
        f->block = nullptr;
        levels[lastblk]->add(f);
    }
    tblinfo_t *target = q ? q->table(0) : nullptr;
    views = views || (target && target->view);
    vm_bld_target(st, 3, lastblk, levels, target, rows);
    if (st != ST_OK)
        return;
    // Level 0 means that no view was passed, and the SET items already name columns of the base
    // table. Otherwise each item takes the column at its own position in the last level's list: if
    // column 2 of the view is column 5 of the table, the item now names column 5.
    if (lastblk != 0) {
        sql_fldlist *final_level = levels[lastblk];
        for (int i = 0; i < count(setlist); ++i) {
            auto *item = static_cast<upd_item_t *>(setlist->nth(i));
            if (i >= count(final_level)) {
                err_trace(MOD_VM, "update_t::vm_view_substn", "no base column");
                break;
            }
            item->fld = final_level->at(i);
        }
    }
    // This comes after the target was followed, because it reads the finished chain: the views
    // from the top and the base table at the end.
    vm_chk_opt(st, chkopt, rows);
    if (st == ST_OK && views)
        vm_dump(this);
}
