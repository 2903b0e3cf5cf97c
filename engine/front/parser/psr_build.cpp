// Query-tree builders: node numbering, the statement's expression and subquery lists,
// projection-element lists, and the join tree of a FROM clause with its outer joins.
#include "engine/front/model/ftrace.h"
#include "engine/front/parser/grammar/psr_rec.h"
#include "engine/front/parser/psr.h"
#include "engine/front/parser/qblock.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/lists.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A negative id draws the next node number; an id of 0 or more is used as given, which lets
// psr_get_tnode build a node under a number its caller chose.
tree_kids_t kids(sql_tree_t *l = nullptr, sql_tree_t *r = nullptr, int id = -1) {
    return tree_kids_t{l, r, id < 0 ? psr_take_nodeid() : static_cast<std::int16_t>(id)};
}

qt_base_t base(sql_pelist *pelist) { return qt_base_t{nullptr, pelist, nullptr}; }

// The copy lives on the statement's heap. A null text gives null, so an item without a name stays
// nameless.
char *heap_copy(const char *text) {
    if (!text)
        return nullptr;
    std::size_t n = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(psr_alloc(n, 0));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

pe_item_t *new_pitem(etree_t *expr, const char *name, const char *tag) {
    auto *item = static_cast<pe_item_t *>(psr_alloc(sizeof(pe_item_t), 0));
    if (!item) {
        err_trace(MOD_PSR, tag, "No mem !");
        return nullptr;
    }
    // The item keeps only the expression's number in the statement's list, so the tree is reached
    // through psr_expr and not through the item.
    item->penum = psr_addexpr(expr);
    item->name = heap_copy(name);
    return item;
}

// The FROM item (table input) of a block for a table number, or null.
psr_tblinput_t *from_item(psr_blk *blk, int tblno) {
    if (!blk || !blk->table_inputs)
        return nullptr;
    pl_iter_t it(*blk->table_inputs);
    while (auto *item = static_cast<psr_tblinput_t *>(it.next()))
        if (item->tblno == tblno)
            return item;
    return nullptr;
}

// The node of one table: its FROM item's subtree over a table node, a view's projection over
// it, or the table node alone.
void single_table(status_t &st, int tblno, psr_blk *blk, qtree_t *&tree) {
    st = ST_OK;
    qt_tbl_t *t = psr_get_tnode(tblno, -1);
    tree = t;
    if (!t) {
        st = ST_NOMEM;
        return;
    }
    if (psr_tblinput_t *item = from_item(blk, tblno); item && item->proj) {
        // The table node becomes the input of the subtree prepared for the FROM item. Clearing
        // proj afterwards hands the subtree over, so it cannot be attached to a second tree.
        item->proj->set_lchild(t);
        tree = item->proj;
        item->proj = nullptr;
        return;
    }
    // Without a prepared subtree a view still gets a projection above its table node, the constant
    // one of get_d_pnode; a plain table stays a bare node.
    tblinfo_t *entry = psr_tbl(tblno);
    if (entry && entry->view) {
        qt_project_t *p = nullptr;
        get_d_pnode(st, p);
        if (st != ST_OK)
            return;
        p->set_lchild(t);
        tree = p;
    }
}

// The pair of the block's outer-join list with outer table i and the largest inner table.
psr_ojpair_t *widest_pair(psr_blk *blk, int i) {
    psr_ojpair_t *best = nullptr;
    if (!blk || !blk->outer_list)
        return nullptr;
    pl_iter_t it(*blk->outer_list);
    while (auto *p = static_cast<psr_ojpair_t *>(it.next()))
        if (p->outer == i && (!best || p->inner > best->inner))
            best = p;
    return best;
}

// The first node stands for itself; each later one becomes the right input of a join over all
// before it, so the tree grows to the left. No key expressions are passed, and psr_get_jnode
// stores -1 for both.
qtree_t *join_to(qtree_t *running, qtree_t *node, std::uint8_t outer) {
    if (!running)
        return node;
    return psr_get_jnode(running, node, nullptr, 8, 2, nullptr, outer);
}

// A new element of an outer-join chain (global allocator, entered in the free list).
psr_ojpair_t *new_pair(int first, int second) {
    auto *p = static_cast<psr_ojpair_t *>(psr_alloc(sizeof(psr_ojpair_t), 1));
    // The element does not belong to the statement's heap, so it must be in the free list before
    // it is used; if it cannot be entered, the caller gets null.
    if (!p || !psr_free_add(p))
        return nullptr;
    p->outer = static_cast<std::int16_t>(first);
    p->inner = static_cast<std::int16_t>(second);
    return p;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Expression and subquery lists

int psr_addexpr(etree_t *expr) {
    psr_env_t *env = psr_cur_env;
    // The list is created with the statement's first expression, so an environment without one has
    // entered no expressions yet.
    if (!env->exprs && !(env->exprs = new (on_heap) sql_pexprlist(2))) {
        err_trace(MOD_PSR, "psr_addexpr", "No mem !");
        return -1;
    }
    auto *entry = static_cast<pe_entry_t *>(psr_alloc(sizeof(pe_entry_t), 0));
    if (!entry) {
        err_trace(MOD_PSR, "psr_addexpr", "No mem !");
        return -1;
    }
    // The count is taken before the entry is added, which makes it the entry's zero-based
    // position: the first expression gets 0, and psr_expr finds it again by that number. A failure
    // answers -1.
    int n = env->exprs->count();
    entry->expr = expr;
    env->exprs->add(entry);
    return n;
}

etree_t *psr_expr(int penum) {
    psr_env_t *env = psr_cur_env;
    if (!env || !env->exprs)
        return nullptr;
    auto *e = static_cast<pe_entry_t *>(env->exprs->nth(penum));
    return e ? e->expr : nullptr;
}

int psr_addqexp(void *subq) {
    psr_env_t *env = psr_cur_env;
    // The pointer must be a subq_item_t: the list is handed the item's own link member, so no
    // separate list node is allocated here.
    auto *item = static_cast<subq_item_t *>(subq);
    if (!env->subqs) {
        if (!(env->subqs = new (on_heap) ptr_list_t(0))) {
            err_trace(MOD_PSR, "psr_addqexp", "No mem !");
            return -1;
        }
        // A new list takes its first item through set_first, and that item is number 0; later
        // items take the count before the append, as in psr_addexpr.
        env->subqs->set_first(&item->link, item);
        return 0;
    }
    int n = env->subqs->count();
    env->subqs->append(&item->link, item);
    return n;
}

// ---------------------------------------------------------------------------------------------
// Projection-element lists

sql_pelist *psr_new_pelist() {
    auto *list = new (on_heap) sql_pelist(0);
    if (!list)
        err_trace(MOD_PSR, "psr_new_pelist", "No mem !");
    return list;
}

// If the item cannot be made the caller gets an empty list; null means that the list itself could
// not be allocated.
sql_pelist *psr_get_plist(etree_t *expr, const char *name) {
    sql_pelist *list = psr_new_pelist();
    pe_item_t *item = list ? new_pitem(expr, name, "psr_get_plist") : nullptr;
    if (item)
        list->add(item);
    return list;
}

sql_pelist *psr_append_pitem(sql_pelist *list, etree_t *expr, const char *name) {
    // A null list is passed back as null, and the expression is then not entered in the
    // statement's list either.
    pe_item_t *item = list ? new_pitem(expr, name, "psr_append_pitem") : nullptr;
    if (item)
        list->add(item);
    return list;
}

// ---------------------------------------------------------------------------------------------
// Query nodes

qt_tbl_t *psr_get_tnode(int tblno, int id) {
    auto *node = new qt_tbl_t(kids(nullptr, nullptr, id), base(psr_new_pelist()), tblno);
    if (!node)
        err_trace(MOD_PSR, "psr_get_tnode", "No mem !");
    return node;
}

qt_restrict_t *psr_get_rnode(qtree_t *child, etree_t *pred) {
    // The node holds the predicate's number, not its tree, so the predicate has to be entered
    // before the node is built.
    int predno = psr_addexpr(pred);
    auto *node = new qt_restrict_t(kids(child), base(psr_new_pelist()), predno);
    if (!node)
        err_trace(MOD_PSR, "psr_get_rnode", "No mem !");
    return node;
}

qt_join_t *psr_get_jnode(qtree_t *left, qtree_t *right, etree_t *lexpr, int op, int quant, sql_pelist *rlist,
                         std::uint8_t outer) {
    qt_join_rec_t rec;
    rec.jtype = op;
    rec.quant = quant;
    rec.lkey_penum = lexpr ? psr_addexpr(lexpr) : -1;
    // Only the first item of the right list serves as the key. It already has its expression
    // number from new_pitem, while the left expression is entered here; a missing side is marked
    // -1.
    pe_item_t *first = rlist ? rlist->at(0) : nullptr;
    rec.rkey_penum = first ? first->penum : -1;
    rec.outer = outer;
    auto *node = new qt_join_t(kids(left, right), base(psr_new_pelist()), rec);
    if (!node)
        err_trace(MOD_PSR, "psr_get_jnode", "No mem !");
    return node;
}

void psr_get_snode(status_t &st, qtree_t *child, sql_pelist *pelist, sql_selist *keys, qt_sort_t *&node) {
    node = nullptr;
    int ttblno = -1;
    // The sort needs its temporary table's number in its attributes, so the table is entered
    // first. If that fails, node stays null and st carries the reason.
    psr_add_tmptbl(st, 0, ttblno);
    if (st != ST_OK)
        return;
    qt_sort_attr_t attr;
    attr.ttblno = ttblno;
    attr.sortlist = keys;
    node = new qt_sort_t(kids(child), base(pelist ? pelist : psr_new_pelist()), attr);
    if (!node) {
        err_trace(MOD_PSR, "psr_get_snode", "No mem !");
        st = ST_NOMEM;
    }
}

qt_project_t *psr_get_pnode(qtree_t *child, int distinct, sql_pelist *pelist, int ttblno, int aggr, sql_pelist *grplist,
                            int errmulti, int errdups, int intokind) {
    qt_project_attr_t attr;
    attr.distinct = static_cast<std::uint8_t>(distinct);
    // The second flag is set for the value 1 alone: distinct 2 is stored as 2 in the first field
    // and leaves this one 0.
    attr.distinct2 = distinct == 1 ? 1 : 0;
    attr.errmulti = static_cast<std::uint8_t>(errmulti);
    attr.errdups = static_cast<std::uint8_t>(errdups);
    // A negative table number means that the result does not go to a temporary table; intokind is
    // then ignored and the three fields keep their initial values.
    if (ttblno >= 0) {
        attr.intotemp = 1;
        attr.intokind = static_cast<std::uint8_t>(intokind);
        attr.ttblno = ttblno;
    }
    attr.aggr = static_cast<std::uint8_t>(aggr);
    attr.grplist = grplist;
    auto *node = new qt_project_t(kids(child), base(pelist), attr);
    if (!node)
        err_trace(MOD_PSR, "psr_get_pnode", "No mem !");
    return node;
}

void get_d_pnode(status_t &st, qt_project_t *&node) {
    node = nullptr;
    etree_t *zero = nullptr;
    psr_get_const(st, "0", 6, zero);
    if (st != ST_OK)
        return;
    // The projection is built without an input, which the caller supplies with set_lchild, as
    // single_table does for a view.
    node = psr_get_pnode(nullptr, 0, psr_get_plist(zero, nullptr), -1, 0, nullptr, 0, 0, 0);
}

void psr_get_union(status_t &st, qtree_t *left, qtree_t *right, int all, qtree_t *&node) {
    st = ST_OK;
    sql_pelist *list = psr_new_pelist();
    // The output list is made from the left side alone: three expressions there give positions 0,
    // 1 and 2. The right side's count is not compared here, and a null left side gives an empty
    // list.
    int n = left ? left->get_nexprs(nullptr) : 0;
    for (int i = 0; list && i < n; ++i)
        psr_append_pitem(list, psr_get_pexpr(i), nullptr);
    node = new qt_union_t(kids(left, right), base(list), 0, all ? 0 : 1);
    if (!node) {
        err_trace(MOD_PSR, "psr_get_union", "No mem !");
        st = ST_NOMEM;
    }
}

void psr_get_inter(status_t &st, qtree_t *left, qtree_t *right, qtree_t *&node) {
    st = ST_OK;
    // Unlike a union, the intersection starts with an empty projection list; psr_get_minus does
    // the same.
    node = new qt_inter_t(kids(left, right), base(psr_new_pelist()), 0);
    if (!node) {
        err_trace(MOD_PSR, "psr_get_inter", "No mem !");
        st = ST_NOMEM;
    }
}

void psr_get_minus(status_t &st, qtree_t *left, qtree_t *right, qtree_t *&node) {
    st = ST_OK;
    node = new qt_minus_t(kids(left, right), base(psr_new_pelist()), 0);
    if (!node) {
        err_trace(MOD_PSR, "psr_get_minus", "No mem !");
        st = ST_NOMEM;
    }
}

// The position counts from 0 over the columns of the node's input, which is how psr_get_union and
// psr_get_base use it.
et_pexpr_t *psr_get_pexpr(int position) {
    return new et_pexpr_t(kids(), et_value_t{}, et_pexpr_rec_t{position, nullptr, nullptr});
}

// ---------------------------------------------------------------------------------------------
// The FROM clause

void get_outerjnode(status_t &st, int first, int last, psr_blk *blk, qtree_t *&tree) {
    tree = nullptr;
    // Ends the recursion. A pair with two equal numbers is a group of one table and arrives here
    // directly.
    if (first == last) {
        single_table(st, first, blk, tree);
        return;
    }
    qtree_t *running = nullptr;
    for (int i = first; i <= last; ++i) {
        if (psr_ojpair_t *group = widest_pair(blk, i)) {
            i = group->inner; // the group is built in the second pass
            continue;
        }
        qtree_t *node = nullptr;
        single_table(st, i, blk, node);
        if (st != ST_OK)
            return;
        running = join_to(running, node, 0);
    }
    for (int i = first; i <= last; ++i) {
        psr_ojpair_t *group = widest_pair(blk, i);
        if (!group)
            continue;
        int m = group->inner;
        // The pair must leave the list before the recursive call, which would otherwise find the
        // same range again without end. Narrower pairs stay in the list and form groups inside
        // this range. The block's list is thus used up as the tree is built.
        blk->outer_list->remove(group);
        qtree_t *range = nullptr;
        get_outerjnode(st, i, m, blk, range);
        if (st != ST_OK)
            return;
        // A group needs something on its left. The pair (1,2) over tables 1 and 2 alone leaves the
        // first pass empty, and the query is refused.
        if (!running) {
            st = ST_OJ_INVALID;
            Psr_err(st);
            return;
        }
        running = join_to(running, range, blk->outer == 1 ? 1 : 0);
        // Continues after the group's last table, since the recursive call has already placed
        // everything up to m.
        i = m;
    }
    tree = running;
    st = ST_OK;
}

// Collects the block's tables in list order, joins them through get_outerjnode, and adds a
// projection on top only when the join changed that order. An empty block answers ST_INTERNAL;
// errtree is set to null and not filled.
void psr_get_base(status_t &st, int level, int blkno, psr_blk *blk, qtree_t *&errtree, qtree_t *&tree) {
    errtree = nullptr;
    tree = nullptr;
    const int ntables = dls_count(psr_cur_env->tables);
    const auto room = static_cast<std::size_t>(ntables + 1);
    scratch_t<std::int16_t, 8> order_room(room), got_room(room);
    scratch_t<int, 8> ncols_room(room);
    std::int16_t *order = order_room.data(), *got = got_room.data();
    int *ncols = ncols_room.data();
    int norder = 0;
    bool seen = false;
    dls_iter_t it(psr_cur_env->tables);
    while (auto *t = static_cast<tblinfo_t *>(it.next())) {
        bool mine = t->level == level && t->blkno == blkno && !t->temp;
        // The tables of a block must stand together in the list: the first entry that does not
        // match after a matching one ends the search, and later entries are not looked at.
        if (!mine && seen)
            break;
        if (mine) {
            seen = true;
            order[norder++] = t->tblno;
        }
    }
    if (norder == 0) {
        err_trace(MOD_PSR, "psr_get_base", "no tables");
        st = ST_INTERNAL;
        return;
    }
    // get_outerjnode visits each number from lo to hi, so the block's table numbers must have no
    // gaps, though they may be listed in another order.
    int lo = order[0], hi = order[0];
    for (int k = 0; k < norder; ++k) {
        lo = order[k] < lo ? order[k] : lo;
        hi = order[k] > hi ? order[k] : hi;
    }
    // Column counts are read before the join tree takes the subtrees.
    for (int k = 0; k < norder; ++k) {
        ncols[k] = 0;
        psr_tblinput_t *item = from_item(blk, order[k]);
        // A table without a prepared subtree is traced and counts as 0 columns; it then adds
        // nothing to a restored column list.
        if (!item || !item->proj)
            err_trace(MOD_PSR, "psr_get_base", "no FROM item");
        else
            ncols[k] = item->proj->get_nexprs(nullptr);
    }
    qtree_t *join = nullptr;
    get_outerjnode(st, lo, hi, blk, join);
    if (st != ST_OK)
        return;
    std::fill(got, got + room, std::int16_t(-1));
    int count = 0;
    join->get_tblnos(st, got, count);
    // When the join yields the tables in their listed order the columns already stand right, and
    // the join is the result without a projection.
    if (count == norder && std::equal(order, order + norder, got)) {
        tree = join;
        st = ST_OK;
        return;
    }
    // Restore the FROM order of the columns over the tree's order.
    sql_pelist *list = psr_new_pelist();
    for (int k = 0; k < norder; ++k) {
        int offset = 0;
        // A table's columns start after those of the tables placed before it in the tree. With
        // order 0, 1, 2, column counts 2, 3, 1 and tree order 0, 2, 1, table 1 starts at 2 + 1 = 3
        // and table 2 at 2, so the list becomes 0, 1, 3, 4, 5, 2.
        for (int pos = 0; pos < count && got[pos] != order[k]; ++pos)
            for (int j = 0; j < norder; ++j)
                if (order[j] == got[pos])
                    offset += ncols[j];
        for (int c = 0; c < ncols[k]; ++c)
            psr_append_pitem(list, psr_get_pexpr(offset + c), nullptr);
    }
    tree = psr_get_pnode(join, 0, list, -1, 0, nullptr, 0, 0, 0);
    st = tree ? status_t(ST_OK) : status_t(ST_NOMEM);
}

// Turns the entry's pairs into ranges in its chain: for each distinct inner table, one element
// that runs from that table to the last one reached from it. An existing chain is kept and
// extended.
void bld_outerlist(psr_blkent_t &ent) {
    if (!ent.pairs)
        return;
    if (!ent.chain) {
        ent.chain = new psr_ojlist_t(3);
        // A chain that cannot be entered in the free list is dropped from the entry, so a later
        // call starts anew.
        if (!ent.chain || !psr_free_add(ent.chain)) {
            ent.chain = nullptr;
            err_trace(MOD_PSR, "bld_outerlist", "No mem !");
            return;
        }
    }
    std::vector<psr_ojpair_t *> pairs;
    pl_iter_t it(*ent.pairs);
    while (auto *p = static_cast<psr_ojpair_t *>(it.next()))
        pairs.push_back(p);
    // The two lookups differ when a table is the outer one of several pairs: with (2,3) and (2,5),
    // this one answers (2,3) and the next (2,5).
    auto first_with_outer = [&](int t) -> psr_ojpair_t * {
        for (psr_ojpair_t *p : pairs)
            if (p->outer == t)
                return p;
        return nullptr;
    };
    auto last_with_outer = [&](int t) -> psr_ojpair_t * {
        psr_ojpair_t *found = nullptr;
        for (psr_ojpair_t *p : pairs)
            if (p->outer == t)
                found = p;
        return found;
    };
    for (psr_ojpair_t *p : pairs) {
        int y = p->inner;
        // An inner table that already starts an element is skipped, so several pairs with the same
        // inner table give one element.
        bool known = false;
        pl_iter_t ci(*ent.chain);
        while (auto *c = static_cast<psr_ojpair_t *>(ci.next()))
            known = known || c->outer == y;
        if (known)
            continue;
        // Follows at most two pairs from y. With (1,2), (2,3) and (3,4), the first pair has y = 2,
        // goes on to 3 and then 4, and gives (2,4); the second gives (3,4). The last has no pair
        // to follow and gives (4,4), a range of one table.
        int second = y;
        if (psr_ojpair_t *q = first_with_outer(y)) {
            second = q->inner;
            if (psr_ojpair_t *r = last_with_outer(q->inner))
                second = r->inner;
        }
        psr_ojpair_t *elem = new_pair(y, second);
        // On failure the elements added so far remain in the chain.
        if (!elem) {
            err_trace(MOD_PSR, "bld_outerlist", "No mem !");
            return;
        }
        ent.chain->add(elem);
    }
}
