// The base forms of the tree interface: node memory, the walks of the children and the
// constant answers. Prints and dumps are in print.cpp.
#include "engine/front/model/tree.h"

#include "engine/front/model/etree.h"
#include "engine/front/model/ftrace.h"
#include "engine/front/model/qexp.h"
#include "engine/front/model/qtree.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/data.h"

namespace {} // namespace

// ---------------------------------------------------------------------------------------------
// sql_tree_t

sql_tree_t::sql_tree_t(const tree_kids_t &kids) : left(nullptr), right(nullptr), parent(nullptr), id(kids.id) {
    // Linked through the setters, not by plain assignment, so that each given child also gets its
    // parent pointer set to this node. A node that took the child from elsewhere must drop its own
    // link, as nothing here does so.
    set_lchild(kids.left);
    set_rchild(kids.right);
}

// A node owns both children. Whoever keeps a child alive past its parent must set the link to null
// before the parent is destroyed, as free_node does.
sql_tree_t::~sql_tree_t() {
    release(left);
    release(right);
}

// Being noexcept, a null from hm_alloc makes the new expression yield null without running the
// constructor, so code that creates nodes has to test the pointer.
void *sql_tree_t::operator new(std::size_t bytes) noexcept { return hm_alloc(bytes); }
void sql_tree_t::operator delete(void *block) noexcept { hm_free(block); }

// Returns a node to the allocator it came from, which is told from its dynamic type, so the node
// must still be a live object here. A further class built with the global allocator has to join
// the test below, or its memory goes to the wrong one. Null is accepted, so destructors pass their
// links untested.
void sql_tree_t::release(sql_tree_t *node) {
    if (!node)
        return;
    // INTERSECT and MINUS nodes come from the global allocator, every other node from a heap.
    if (dynamic_cast<qt_inter_t *>(node) || dynamic_cast<qt_minus_t *>(node))
        eng_delete(node);
    else
        hm_free(node);
}

// Replaces the link and points the new child back here. The child linked before is neither
// released nor changed: the caller must have placed or freed it. Null is allowed and leaves the
// node without a left child.
sql_tree_t *sql_tree_t::set_lchild(sql_tree_t *child) {
    left = child;
    if (child)
        child->parent = this;
    return child;
}

sql_tree_t *sql_tree_t::set_rchild(sql_tree_t *child) {
    right = child;
    if (child)
        child->parent = this;
    return child;
}

// The parent pointers need no update, as both children already belong to this node.
void sql_tree_t::swap_children() {
    sql_tree_t *l = left;
    left = right;
    right = l;
}

void sql_tree_t::sz(std::int32_t &) { err_trace(MOD_XEC, "sql_tree_t::get_size", "1"); }

sql_tree_t *sql_tree_t::psr_copy() {
    err_trace(MOD_PSR, "tree::psr_copy", "no copy");
    return nullptr;
}

int sql_tree_t::get_exprtype() {
    err_trace(MOD_PSR, "tree::get_exprtype", "no kind");
    return 0;
}

bool sql_tree_t::is_col_ref() {
    err_trace(MOD_PSR, "sql_tree_t::is_col_ref", "no kind");
    return false;
}

// Collects from left to right into the same list. The right child is asked only if the left one
// left st at ST_OK; a node without children answers ST_OK and leaves the list as it was.
void sql_tree_t::get_tlist(status_t &st, qexpinfo_t *ctx, qtree_t *node, ptr_list_t *&list, int flag) {
    st = ST_OK;
    if (left)
        left->get_tlist(st, ctx, node, list, flag);
    if (right && st == ST_OK)
        right->get_tlist(st, ctx, node, list, flag);
}

void sql_tree_t::clr_ttbl() {}

// ---------------------------------------------------------------------------------------------
// qtree_t

qtree_t::qtree_t(const tree_kids_t &kids, const qt_base_t &base)
    : sql_tree_t(kids), flag(base.flag), pelist(base.pelist), blk(base.blk) {}

// Frees what the node holds itself; the base destructor then releases the children. blk is left
// alone, as it is not owned here.
qtree_t::~qtree_t() {
    hm_free(flag);
    hm_free(pelist);
}

// Takes the answer of a rewrite call on the left child. The same node means no change; another one
// is linked with its parent pointer set. The old child is not freed here.
void qtree_t::take_left(qtree_t *repl) {
    if (repl != left)
        set_lchild(repl);
}

void qtree_t::take_right(qtree_t *repl) {
    if (repl != right)
        set_rchild(repl);
}

// For a node that was replaced in the tree. Its children may already hang under the replacement,
// so the links are cut first; otherwise the node's destructor would release them too.
void qtree_t::free_node(qtree_t *node) {
    node->left = node->right = nullptr;
    release(node);
}

// Counts the nodes of the subtree and adds the count to total, which the caller has to start. With
// two childless inputs that also use this form, local goes from 0 to 1, 2 and then 3, and total
// grows by 3. The last argument of sz_leave is this node's own share.
void qtree_t::sz(std::int32_t &total) {
    sz_enter();
    std::int32_t local = 0;
    if (left)
        left->sz(local);
    if (right)
        right->sz(local);
    local += 1;
    total += local;
    sz_leave("qtree_t::sz ", local, 1);
}

qtree_t *qtree_t::psr_copy() {
    err_trace(MOD_PSR, "qtree::psr_copy", "no copy");
    return nullptr;
}

// Query nodes answer 2 and expression nodes 1, so a caller holding a plain sql_tree_t can tell
// which cast is right.
int qtree_t::get_exprtype() { return 2; }

// The expressions of a node without its own list are those of its left input, even when there are
// two inputs; a leaf has none.
int qtree_t::get_nexprs(qexpinfo_t *ctx) { return left ? lq()->get_nexprs(ctx) : 0; }

etree_t *qtree_t::get_expr(qexpinfo_t *, int, qtree_t *&) {
    err_trace(MOD_XEC, "qtree::get_expr", "no expression");
    return nullptr;
}

data_t *qtree_t::get_peval(qexpinfo_t *, int) {
    err_trace(MOD_XEC, "qtree::get_peval", "no value");
    return nullptr;
}

bool qtree_t::get_cursor_stab(qexpinfo_t *ctx) {
    if (left && !lq()->get_cursor_stab(ctx))
        return false;
    return right ? rq()->get_cursor_stab(ctx) : false;
}

// ----- parse time and views

void qtree_t::psr_build_tree(status_t &st, sql_selist *, int, qtree_t *&root) {
    // The call is traced but still succeeds with this node as the root, so the caller's pointer is
    // set either way. The other defaults with a root argument do the same.
    err_trace(MOD_PSR, "sql_qtree::psr_build_tree", "no tree");
    root = this;
    st = ST_OK;
}

psr_blk *qtree_t::psr_get_blkptr() {
    err_trace(MOD_PSR, "qtree::psr_get_blkptr", "no query block");
    return nullptr;
}

// Hands the same arrays down to both inputs. outer may be null; if given, it must have at least
// two entries.
void qtree_t::psr_set_base(std::int16_t *outer, std::int16_t *layout, int k) {
    if (left)
        lq()->psr_set_base(outer, layout, k);
    // Has to stand between the two calls: whatever the left walk stored in outer[1] would
    // otherwise be carried over into the right input.
    if (outer)
        outer[1] = -1; // both inputs start from the same base
    if (right)
        rq()->psr_set_base(outer, layout, k);
}

status_t qtree_t::psr_merge_restricts() {
    err_trace(MOD_PSR, "sql_qtree::psr_merge_restricts", "not a restriction");
    return ST_OK;
}

// This node keeps its place, so root is itself; only the children may answer another node, through
// r. The three rewrites that follow have the same shape and differ just in the call made on the
// child.
status_t qtree_t::psr_sep_aggrs(std::uint8_t mode, qtree_t *&root) {
    root = this;
    return rewrite_kids([&](qtree_t *c, qtree_t *&r) { return c->psr_sep_aggrs(mode, r); });
}

status_t qtree_t::chg_logop_or(qtree_t *input, qtree_t *&root, std::uint8_t refuse) {
    root = this;
    return rewrite_kids([&](qtree_t *c, qtree_t *&r) { return c->chg_logop_or(input, r, refuse); });
}

status_t qtree_t::do_qtr(qtree_t *&repl) {
    repl = this;
    return rewrite_kids([&](qtree_t *c, qtree_t *&r) { return c->do_qtr(r); });
}

status_t qtree_t::do_distinct(qtree_t *&repl) {
    repl = this;
    return rewrite_kids([&](qtree_t *c, qtree_t *&r) { return c->do_distinct(r); });
}

// Left goes before right, and a failure on the left is returned without touching the right input.
// Many of the status walks below keep this rule.
status_t qtree_t::psr_nest() {
    status_t st = left ? lq()->psr_nest() : status_t(ST_OK);
    if (st == ST_OK && right)
        st = rq()->psr_nest();
    return st;
}

status_t qtree_t::do_orderby(sql_selist *&, qtree_t *&root) {
    err_trace(MOD_PSR, "qtree_t::do_orderby", "no ORDER BY here");
    root = this;
    return ST_OK;
}

status_t qtree_t::set_shmem(qtree_t *&root) {
    err_trace(MOD_PSR, "sql_qtree::set_shmem", "no INTO TEMP here");
    root = this;
    return ST_OK;
}

void qtree_t::chg_grattrs(sql_pelist *, int &) { err_trace(MOD_PSR, "qtree::chg_grattrs", "not a restriction"); }

void qtree_t::chg_fldrefs(sql_pelist *, int &) { err_trace(MOD_PSR, "qtree::chg_fldrefs", "not a restriction"); }

sql_pelist *qtree_t::psr_getpelist() { return pelist; }

// A missing left input is traced but is no failure: the status stays ST_OK and a right input is
// still walked.
status_t qtree_t::vm_chk_n_bldtree(qexpinfo_t *qe) {
    if (!left)
        err_trace(MOD_VM, "qtree::vm_chk_n_bldtree", "no input");
    status_t st = left ? lq()->vm_chk_n_bldtree(qe) : status_t(ST_OK);
    if (st == ST_OK && right)
        st = rq()->vm_chk_n_bldtree(qe);
    return st;
}

status_t qtree_t::vm_conv_fldref(qexpinfo_t *) {
    err_trace(MOD_VM, "qtree::vm_conv_fldref", "not a projection");
    return ST_OK;
}

// Renumbers a subtree, for which both offsets are passed down unchanged. The node's own penum
// values move by pe_off, so 2 becomes 7 for an offset of 5.
status_t qtree_t::vm_alter_attrs(qexpinfo_t *qe, int pe_off, int tbl_off, int &counter) {
    if (pelist) {
        pl_iter_t it(*pelist);
        while (auto *e = static_cast<pe_item_t *>(it.next()))
            e->penum += pe_off;
    }
    // Ids are given in preorder, a node before its inputs and left before right. If counter is 5
    // and both inputs are leaves with this form, the node gets 5, the left 6 and the right 7, and
    // counter ends at 8. The id is kept in 16 bits, so counter has to stay in that range.
    id = static_cast<std::int16_t>(counter++);
    status_t st = left ? lq()->vm_alter_attrs(qe, pe_off, tbl_off, counter) : status_t(ST_OK);
    if (st == ST_OK && right)
        st = rq()->vm_alter_attrs(qe, pe_off, tbl_off, counter);
    return st;
}

// Just the left input is asked, and a leaf adds nothing and leaves stop as it was.
status_t qtree_t::vm_get_fldlist(qexpinfo_t *qe, ptr_list_t *targets, sql_fldlist *flds, std::uint8_t &stop) {
    return left ? lq()->vm_get_fldlist(qe, targets, flds, stop) : status_t(ST_OK);
}

// ----- optimizer

bool qtree_t::brk_rsts(qexpinfo_t *qe) {
    bool changed = false;
    // The braces copy both pointers before the first pass, so a right child that is exchanged
    // while the left one is walked would not be noticed here.
    for (sql_tree_t *child : {left, right}) {
        if (!child)
            continue;
        // Set again before the descent, so that the child's call finds this node as its parent
        // even if an earlier rewrite left an outdated pointer.
        child->parent = this;
        // The call stands before the || on purpose: with changed in front, a change in the left
        // child would keep the right child from being walked at all.
        changed = static_cast<qtree_t *>(child)->brk_rsts(qe) || changed;
    }
    return changed;
}

void qtree_t::chg_tblscan(qexpinfo_t *qe) {
    if (left)
        lq()->chg_tblscan(qe);
    if (right)
        rq()->chg_tblscan(qe);
}

// Returns whether something below changed. Each child reports its replacement in r and, in cdel,
// whether the replaced node is finished with.
bool qtree_t::mv_rsts(qexpinfo_t *qe, qtree_t *&node, int &del) {
    bool changed = false;
    rewrite_kids([&](qtree_t *c, qtree_t *&r) {
        int cdel = 0;
        changed = c->mv_rsts(qe, r, cdel) || changed;
        // Both tests are needed. A child that answered itself is still linked, and one that
        // answered another node with cdel 0 may still be in use elsewhere in the tree. After this
        // line c must not be read again; r takes its place.
        if (r != c && cdel)
            free_node(c);
        // The child calls have no status of their own, so the walk is told to go on after each
        // one.
        return status_t(ST_OK);
    });
    // This node stays where it is, and del 0 tells the parent not to free it.
    node = this;
    del = 0;
    return changed;
}

void qtree_t::equi_joins(qexpinfo_t *qe) {
    if (left)
        lq()->equi_joins(qe);
    if (right)
        rq()->equi_joins(qe);
}

// Works as mv_rsts does, including the rule that a replaced child is freed only when it sets cdel.
bool qtree_t::mrg_rsts(qexpinfo_t *qe, qtree_t *&node, int &del) {
    bool changed = false;
    rewrite_kids([&](qtree_t *c, qtree_t *&r) {
        int cdel = 0;
        changed = c->mrg_rsts(qe, r, cdel) || changed;
        if (r != c && cdel)
            free_node(c);
        return status_t(ST_OK);
    });
    node = this;
    del = 0;
    return changed;
}

// A child answering another node is replaced; free_old says whether the old one is freed.
template <class Phase>
static status_t replace_walk(qtree_t *self, sql_tree_t *&left, sql_tree_t *&right, bool free_old, Phase phase) {
    // The loop goes over the addresses of the links, not their values, so the right link is read
    // only after the left child has been handled, and the address tells which setter to use.
    for (sql_tree_t **child : {&left, &right}) {
        if (!*child)
            continue;
        auto *c = static_cast<qtree_t *>(*child);
        // Preset to the child itself, so a phase that leaves r alone means no replacement.
        qtree_t *r = c;
        // On failure the walk ends before r is linked: a replacement made by the failing child is
        // not put into the tree, while one already taken on the left remains.
        status_t st = phase(c, r);
        if (st != ST_OK)
            return st;
        if (r != c) {
            if (free_old) {
                // The replacement must have taken over the children it needs by now. They are cut
                // from the old node so that releasing it does not take them along; children nobody
                // took would be lost.
                c->left = c->right = nullptr;
                sql_tree_t::release(c);
            }
            child == &left ? self->set_lchild(r) : self->set_rchild(r);
        }
    }
    return ST_OK;
}

// Replaced children are freed by the walk, so the child's call must answer a node that does not
// contain the old one.
status_t qtree_t::opt_idx_for_restricts(qexpinfo_t *qe, qtree_t *&node) {
    node = this;
    return replace_walk(this, left, right, true,
                        [qe](qtree_t *c, qtree_t *&r) { return c->opt_idx_for_restricts(qe, r); });
}

// Here the old child is not freed and keeps its links, so it can live on inside the tree that
// replaces it. Freeing it, if it is no longer needed, is up to the child's own call.
status_t qtree_t::opt_joins(qexpinfo_t *qe, qtree_t *&node) {
    node = this;
    return replace_walk(this, left, right, false, [qe](qtree_t *c, qtree_t *&r) { return c->opt_joins(qe, r); });
}

// As in opt_idx_for_restricts, the old child is freed once another node has taken its place.
status_t qtree_t::opt_sorts(qexpinfo_t *qe, qtree_t *&node) {
    node = this;
    return replace_walk(this, left, right, true, [qe](qtree_t *c, qtree_t *&r) { return c->opt_sorts(qe, r); });
}

void qtree_t::idxaggr(qexpinfo_t *qe) {
    if (left)
        lq()->idxaggr(qe);
    if (right)
        rq()->idxaggr(qe);
}

std::uint8_t qtree_t::rm_ttbl(qexpinfo_t *, int) {
    err_trace(MOD_OPT, "qtree::rm_ttbl", "not a projection");
    return 0;
}

int qtree_t::nodetype() {
    err_trace(MOD_OPT, "qtree::nodetype", "no kind");
    return -1;
}

// The id is the one from construction until vm_alter_attrs gives the node a new one.
std::int16_t qtree_t::get_srcid() { return id; }

bool qtree_t::is_lexpr(qexpinfo_t *qe, ptr_list_t *cols) { return left ? lq()->is_lexpr(qe, cols) : false; }

bool qtree_t::is_rexpr(qexpinfo_t *qe, ptr_list_t *cols) { return left ? lq()->is_rexpr(qe, cols) : false; }

bool qtree_t::is_ltbl(qexpinfo_t *qe, rssid_t tblid) { return left ? lq()->is_ltbl(qe, tblid) : false; }

void qtree_t::set_iscan(qexpinfo_t *qe, idxinfo_t *idx, int keypred, int &oldkey) {
    if (left)
        lq()->set_iscan(qe, idx, keypred, oldkey);
    if (right)
        rq()->set_iscan(qe, idx, keypred, oldkey);
}

// The left input is asked first, and a yes from it ends the search, so idx then comes from the
// left and the right input is never asked.
bool qtree_t::is_iscan(qexpinfo_t *qe, rssid_t tblid, idxinfo_t *&idx) {
    return (left && lq()->is_iscan(qe, tblid, idx)) || (right && rq()->is_iscan(qe, tblid, idx));
}

void qtree_t::mvdown(qexpinfo_t *, qt_restrict_t *, int, int) { err_trace(MOD_OPT, "qtree::mvdown", "a leaf"); }

void qtree_t::get_sortlist(qexpinfo_t *qe, ptr_list_t *cols, ptr_list_t *dirs, ptr_list_t *tblnos, ptr_list_t *colids) {
    if (left)
        lq()->get_sortlist(qe, cols, dirs, tblnos, colids);
}

// The question goes down the left inputs until a class with its own form answers. A leaf without
// one says no and leaves the output arguments unset, so they mean something only after a true
// result.
bool qtree_t::chkidx(qexpinfo_t *qe, ptr_list_t *cols, std::uint8_t &desc, std::uint8_t &uniq, std::uint8_t &noorder,
                     int &dtype, int &width, idxinfo_t *idx) {
    return left ? lq()->chkidx(qe, cols, desc, uniq, noorder, dtype, width, idx) : false;
}

bool qtree_t::chkmcidx(qexpinfo_t *qe, ptr_list_t *cols, std::uint8_t &desc, std::uint8_t &uniq, std::uint8_t &noorder,
                       int &dtype, int &width, idxinfo_t *idx) {
    return left ? lq()->chkmcidx(qe, cols, desc, uniq, noorder, dtype, width, idx) : false;
}

bool qtree_t::chk_idxscan(qexpinfo_t *qe, idxinfo_t *&idx) {
    return (left && lq()->chk_idxscan(qe, idx)) || (right && rq()->chk_idxscan(qe, idx));
}

// r starts as the present left child, so a call that does not write it changes nothing. If it
// answers another node, take_left links that one, and the old child is not freed here.
void qtree_t::setidx(qexpinfo_t *qe, ptr_list_t *cols, int keypred, qtree_t *&node) {
    node = this;
    if (!left)
        return;
    qtree_t *r = lq();
    lq()->setidx(qe, cols, keypred, r);
    take_left(r);
}

// Walks both inputs, unlike setidx, and does not free a replaced child. oldkeys is one list shared
// by the whole walk.
status_t qtree_t::set_idxscan(qexpinfo_t *qe, ptr_list_t *cols, idxinfo_t *idx, qtree_t *&node,
                              sql_predlist *&oldkeys) {
    node = this;
    return replace_walk(this, left, right, false,
                        [&](qtree_t *c, qtree_t *&r) { return c->set_idxscan(qe, cols, idx, r, oldkeys); });
}

void qtree_t::setmcidx(qexpinfo_t *qe, ptr_list_t *cols, int keypred, idxinfo_t *idx, int nkeys, qtree_t *&node) {
    node = this;
    if (!left)
        return;
    qtree_t *r = lq();
    lq()->setmcidx(qe, cols, keypred, idx, nkeys, r);
    take_left(r);
}

bool qtree_t::isdistinct(qexpinfo_t *qe, ptr_list_t *cols) { return left ? lq()->isdistinct(qe, cols) : false; }

bool qtree_t::ismcdistinct(qexpinfo_t *qe, ptr_list_t *cols) { return left ? lq()->ismcdistinct(qe, cols) : false; }

void qtree_t::get_rsts(qexpinfo_t *qe, ptr_list_t *other, ptr_list_t *own, ptr_list_t *&out) {
    if (left)
        lq()->get_rsts(qe, other, own, out);
    if (right)
        rq()->get_rsts(qe, other, own, out);
}

bool qtree_t::accepts_rsts(std::uint8_t) { return false; }

// A missing input counts as a yes, so a leaf with this form answers true. A leaf class that can
// give more than one row has to override it.
bool qtree_t::is_singletpl() { return (!left || lq()->is_singletpl()) && (!right || rq()->is_singletpl()); }

int qtree_t::get_ttblno() { return -1; }

int qtree_t::opt_get_penum(qexpinfo_t *, int) { return -1; }

// ----- cost: the optimizer's (engine/opt)

// ----- executor

status_t qtree_t::set_params(std::uint8_t mode, qexpinfo_t *ctx, SQLDA *in) {
    status_t st = left ? lq()->set_params(mode, ctx, in) : status_t(ST_OK);
    if (st == ST_OK && right)
        st = rq()->set_params(mode, ctx, in);
    return st;
}

// Both results are stored before they are joined. Writing the two calls directly into one || would
// skip the right input whenever the left one answers true.
bool qtree_t::clr_params(std::uint8_t mode, qexpinfo_t *ctx) {
    bool l = left && lq()->clr_params(mode, ctx);
    bool r = right && rq()->clr_params(mode, ctx);
    return l || r;
}

// The inputs are set up first; if one fails, this node's flag is not allocated.
status_t qtree_t::init(qexpinfo_t *ctx) {
    status_t st = left ? lq()->init(ctx) : status_t(ST_OK);
    if (st == ST_OK && right)
        st = rq()->init(ctx);
    if (st != ST_OK)
        return st;
    // One byte from the heap, freed in the destructor. It can stay null after the trace below,
    // which is why xec_resetscans tests it before writing.
    flag = static_cast<std::uint8_t *>(hm_alloc(1));
    if (!flag)
        err_trace(MOD_XEC, "qtree::init", "No mem !");
    else
        *flag = 1;
    return ST_OK;
}

status_t qtree_t::execute(qexpinfo_t *, std::uint8_t &) {
    err_trace(MOD_XEC, "qtree::execute", "no rows");
    return ST_OK;
}

// Resets the inputs and puts flag back to 1, the value init gives it, so the node starts again as
// if newly set up.
void qtree_t::xec_resetscans(qexpinfo_t *ctx) {
    if (left)
        lq()->xec_resetscans(ctx);
    if (right)
        rq()->xec_resetscans(ctx);
    if (flag)
        *flag = 1;
}

// Key values go down the left side only; a node without a left input has nothing to set and
// answers ST_OK.
status_t qtree_t::xec_setidxvals(qexpinfo_t *ctx, fldl_val_t *keys) {
    return left ? lq()->xec_setidxvals(ctx, keys) : status_t(ST_OK);
}

status_t qtree_t::xec_getvals(qexpinfo_t *, std::int16_t, SQLDA *) {
    err_trace(MOD_XEC, "qtree::xec_getvals", "no values");
    return ST_OK;
}

status_t qtree_t::describe(qexpinfo_t *, SQLDA *) {
    err_trace(MOD_XEC, "qtree::describe", "no columns");
    return ST_OK;
}

status_t qtree_t::xec_describe_param(qexpinfo_t *ctx, SQLDA *out, fldinfo_t *rec) {
    status_t st = left ? lq()->xec_describe_param(ctx, out, rec) : status_t(ST_OK);
    if (st == ST_OK && right)
        st = rq()->xec_describe_param(ctx, out, rec);
    return st;
}

// ST_OK with a null handle means that this node has no tuple to point at, so callers must test hdl
// and not just the status.
status_t qtree_t::xec_get_tplhdl(qexpinfo_t *, tpl_hdl_t *&hdl) {
    hdl = nullptr;
    return ST_OK;
}

void qtree_t::opt_updt_penum(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qtree::opt_updt_penum", "nothing to renumber");
}

status_t qtree_t::cnst_replace_pexpr(qexpinfo_t *ctx, int &counter, sql_fldlist *&cols, etree_t *&pred) {
    if (left)
        lq()->cnst_replace_pexpr(ctx, counter, cols, pred);
    if (right)
        rq()->cnst_replace_pexpr(ctx, counter, cols, pred);
    return ST_OK;
}

void qtree_t::get_tblnos(status_t &st, std::int16_t *tblnos, int &count) {
    if (left)
        lq()->get_tblnos(st, tblnos, count);
    if (right)
        rq()->get_tblnos(st, tblnos, count);
    st = ST_OK;
}

// If the left input fails, the right one is not set up and the left status is returned.
status_t qtree_t::xec_init_rsshdls(qexpinfo_t *ctx) {
    status_t st = left ? lq()->xec_init_rsshdls(ctx) : status_t(ST_OK);
    if (st == ST_OK && right)
        st = rq()->xec_init_rsshdls(ctx);
    return st;
}

status_t qtree_t::xec_clear_rsshdls(qexpinfo_t *ctx) {
    status_t st = left ? lq()->xec_clear_rsshdls(ctx) : status_t(ST_OK);
    if (st == ST_OK && right)
        st = rq()->xec_clear_rsshdls(ctx);
    return st;
}

status_t qtree_t::scan_demote_rowlock(int) { return ST_OK; }
status_t qtree_t::scan_unlock_row() { return ST_OK; }
bool qtree_t::is_basetbl() { return false; }

// ---------------------------------------------------------------------------------------------
// etree_t

etree_t::etree_t(const tree_kids_t &kids, const et_value_t &val)
    : sql_tree_t(kids), value(val.value), kind(val.kind), next(nullptr) {}

// An expression owns its value and the rest of its chain. A member taken out of a chain therefore
// needs its next cleared before it is freed, or the members behind it go as well.
etree_t::~etree_t() {
    delete value;
    release(next);
}

void etree_t::take_left(etree_t *repl) {
    if (repl != left)
        set_lchild(repl);
}

void etree_t::take_right(etree_t *repl) {
    if (repl != right)
        set_rchild(repl);
}

// Where qtree_t adds 1 for a node, an expression adds the largest host size of its value, or 0
// without one. With 8 for its own value and 4 from the left child, local is 12 and sz_leave gets 8
// as the own share.
void etree_t::sz(std::int32_t &total) {
    sz_enter();
    std::int32_t local = 0;
    // next is an etree_t pointer, and the cast gives all three entries the one type a braced list
    // in a loop needs. The chain is followed by recursion, as each member visits its own next.
    for (sql_tree_t *t : {left, right, static_cast<sql_tree_t *>(next)})
        if (t)
            t->sz(local);
    std::int32_t own = value ? value->data_max_hostsize() : 0;
    local += own;
    total += local;
    sz_leave("etree_t::sz ", local, own);
}

etree_t *etree_t::psr_copy() {
    err_trace(MOD_PSR, "etree::psr_copy", "no copy");
    return nullptr;
}

int etree_t::get_exprtype() { return 1; }
bool etree_t::is_col_ref() { return false; }

// ----- parse time and views

bool etree_t::is_eqpred(qexpinfo_t *, qtree_t *, qt_restrict_t *) { return false; }

// Lets both children rewrite themselves and links what they answer; the next chain is not walked.
// A replaced child is not freed here. On a failure the child's answer is dropped, but a left
// replacement already linked stays.
status_t etree_t::do_etr(etree_t *&root) {
    root = this;
    for (sql_tree_t **child : {&left, &right}) {
        if (!*child)
            continue;
        auto *c = static_cast<etree_t *>(*child);
        etree_t *r = c;
        status_t st = c->do_etr(r);
        if (st != ST_OK)
            return st;
        child == &left ? take_left(r) : take_right(r);
    }
    return ST_OK;
}

// One no from the children or the chain settles it. A node with none of them answers true, so a
// leaf class for which that is wrong has to override this.
bool etree_t::is_cexpr(qexpinfo_t *ctx, qtree_t *node) {
    if (left && !le()->is_cexpr(ctx, node))
        return false;
    if (right && !re()->is_cexpr(ctx, node))
        return false;
    if (next && !next->is_cexpr(ctx, node))
        return false;
    return true;
}

int etree_t::get_relop() { return -1; }
bool etree_t::get_oj_pred() { return false; }
int etree_t::get_penum() { return -1; }
void etree_t::set_penum(int) {}
int etree_t::tid_tblnum(qexpinfo_t *, qtree_t *) { return -1; }
fldinfo_t *etree_t::get_fld() { return nullptr; }

// Setting stop reports that this expression gives no field information; the other arguments are
// left unread.
void etree_t::vm_get_fldinfo(std::int32_t *, sql_fldlist *, int, std::uint8_t &stop) { stop = 1; }

bool etree_t::is_aggr() { return false; }

// The next chain is not asked, so a caller that holds a chain has to go through its members
// itself.
bool etree_t::has_subq_mark() { return (left && le()->has_subq_mark()) || (right && re()->has_subq_mark()); }

void etree_t::psr_set_joinptr(void *) { err_trace(MOD_PSR, "etree::psr_set_joinptr", "not a comparison"); }

void etree_t::psr_chg_base(std::int16_t *outer, qtree_t *&input, int k) {
    if (left)
        le()->psr_chg_base(outer, input, k);
    if (right)
        re()->psr_chg_base(outer, input, k);
}

void etree_t::set_tblnum(int) {}

void etree_t::psr_chg_penum(std::int16_t *order, std::int16_t *layout, int k, bool below) {
    if (left)
        le()->psr_chg_penum(order, layout, k, below);
    if (right)
        re()->psr_chg_penum(order, layout, k, below);
}

int etree_t::psr_nodetype() {
    err_trace(MOD_PSR, "etree_t::psr_nodetype", "no kind");
    return -1;
}

// For n equal to 0 the answer is no without a walk. Otherwise a leaf with this form also says no,
// so a yes can come only from a class that overrides it.
bool etree_t::uses_penum_below(int n) {
    if (n == 0)
        return false;
    return (left && le()->uses_penum_below(n)) || (right && re()->uses_penum_below(n));
}

void etree_t::set_relop(int, int) { err_trace(MOD_PSR, "etree::set_relop", "not a comparison"); }

// The walk of chg_grattrs and chg_fldrefs: left, right and the next expression; a changed
// next member replaces the next link.
template <class Op>
static void replace_members(etree_t *self, Op op) {
    // op gets the child and a slot preset to it. A different answer is linked with its parent set;
    // the old child is not released here, so that is left to op.
    for (sql_tree_t **child : {&self->left, &self->right}) {
        if (!*child)
            continue;
        auto *c = static_cast<etree_t *>(*child);
        etree_t *r = c;
        op(c, r);
        if (r != c)
            child == &self->left ? self->set_lchild(r) : self->set_rchild(r);
    }
    // Only the first following member is handled, since op walks that member's own chain in turn.
    if (self->next) {
        etree_t *old = self->next;
        etree_t *r = old;
        op(old, r);
        if (r != old) {
            // The replacement must already carry the rest of the chain, as nothing is copied from
            // old->next here. Clearing that link afterwards keeps the destructor of the old member
            // from releasing members that are now reached through r.
            self->next = r;
            old->next = nullptr;
        }
    }
}

// counter and list are shared by all members, so the order left, right, next decides how the
// numbering runs. This node itself is never replaced by the base form.
void etree_t::chg_grattrs(sql_pelist *list, int &counter, etree_t *&repl) {
    replace_members(this, [&](etree_t *c, etree_t *&r) { c->chg_grattrs(list, counter, r); });
    repl = this;
}

void etree_t::chg_fldrefs(sql_pelist *list, int &counter, etree_t *&repl) {
    replace_members(this, [&](etree_t *c, etree_t *&r) { c->chg_fldrefs(list, counter, r); });
    repl = this;
}

void etree_t::get_chkcols(sql_fldlist *&cols) {
    if (left)
        le()->get_chkcols(cols);
    if (right)
        re()->get_chkcols(cols);
}

bool etree_t::is_tblfld(int) { return false; }

// ----- optimizer

status_t etree_t::get_predlist(qexpinfo_t *, qtree_t *, qt_restrict_t *, sql_predlist *&) { return ST_OK; }

void etree_t::penumlist(ptr_list_t *list) {
    for (sql_tree_t *t : {left, right, static_cast<sql_tree_t *>(next)})
        if (t)
            static_cast<etree_t *>(t)->penumlist(list);
}

void etree_t::map_penum(ptr_list_t *map) {
    for (sql_tree_t *t : {left, right, static_cast<sql_tree_t *>(next)})
        if (t)
            static_cast<etree_t *>(t)->map_penum(map);
}

bool etree_t::is_and() { return false; }
bool etree_t::is_or() { return false; }

// Ends at the first member that says yes; members after it are not visited, so an override must
// not rely on being called.
bool etree_t::aggrfn(qexpinfo_t *qe, qtree_t *node) {
    for (sql_tree_t *t : {left, right, static_cast<sql_tree_t *>(next)})
        if (t && static_cast<etree_t *>(t)->aggrfn(qe, node))
            return true;
    return false;
}

bool etree_t::isidxfld(qexpinfo_t *, qtree_t *, idxinfo_t *) { return false; }
bool etree_t::ismcidxfld(qexpinfo_t *, qtree_t *, idxinfo_t *) { return false; }

void etree_t::getidxflds(qexpinfo_t *qe, qtree_t *node, sql_idxlist *&list) {
    if (left)
        le()->getidxflds(qe, node, list);
    if (right)
        re()->getidxflds(qe, node, list);
}

// The reverse of aggrfn: one no ends the walk, and a node without members answers true.
bool etree_t::chkidxaggr(qexpinfo_t *qe, qt_tbl_t *tbl) {
    for (sql_tree_t *t : {left, right, static_cast<sql_tree_t *>(next)})
        if (t && !static_cast<etree_t *>(t)->chkidxaggr(qe, tbl))
            return false;
    return true;
}

status_t etree_t::opt_form_token(ptr_list_t *, char *, int &) {
    err_trace(MOD_OPT, "etree_t::opt_form_token", "no SQL text");
    return ST_OK;
}

bool etree_t::in_fldlist(qexpinfo_t *, rssid_t, sql_fldlist *) { return false; }

// ----- cost: the optimizer's (engine/opt)

// ----- executor

status_t etree_t::init(qexpinfo_t *ctx, qtree_t *node) {
    // Stops at the first failure, so members after the failing one have not been set up. The base
    // form does nothing for the node itself.
    for (sql_tree_t *t : {left, right, static_cast<sql_tree_t *>(next)}) {
        if (!t)
            continue;
        status_t st = static_cast<etree_t *>(t)->init(ctx, node);
        if (st != ST_OK)
            return st;
    }
    return ST_OK;
}

status_t etree_t::xec_setp(qexpinfo_t *, qtree_t *) { return ST_OK; }

// The walk does not stop once place is set, so each later member sees what an earlier one stored
// and may overwrite it.
void etree_t::get_distexpr(etree_t *&place) {
    for (sql_tree_t *t : {left, right, static_cast<sql_tree_t *>(next)})
        if (t)
            static_cast<etree_t *>(t)->get_distexpr(place);
}

// bound tells whether some member below took a parameter. It is valid after a failure too, when it
// covers the members visited so far, the failing one included.
status_t etree_t::set_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node, SQLDA *in, std::uint8_t &bound) {
    bool any = false;
    bound = 0;
    for (sql_tree_t *t : {left, right, static_cast<sql_tree_t *>(next)}) {
        if (!t)
            continue;
        // Each member needs its own variable, because this function clears bound on entry: passing
        // the caller's along would let a right child with 0 wipe out a 1 from the left one.
        std::uint8_t own = 0;
        status_t st = static_cast<etree_t *>(t)->set_params(mode, ctx, node, in, own);
        any = any || own;
        if (st != ST_OK) {
            bound = any;
            return st;
        }
    }
    bound = any;
    return ST_OK;
}

status_t etree_t::xec_set_datap(qexpinfo_t *, qtree_t *) { return ST_OK; }
int etree_t::get_nullability(qexpinfo_t *, qtree_t *) { return 2; }

status_t etree_t::describe(char *buf, int size, qexpinfo_t *ctx, qtree_t *node) {
    status_t st = left ? le()->describe(buf, size, ctx, node) : status_t(ST_OK);
    if (st == ST_OK && right)
        st = re()->describe(buf, size, ctx, node);
    return st;
}

constexpr int ST_BAD_PARAM = -20127; // "Bad parameter specification for the statement"

// Fails instead of answering ST_OK with an unfilled rec, so an expression class that can describe
// a parameter has to override this.
status_t etree_t::get_describe_info(qexpinfo_t *, qtree_t *, fldinfo_t *) { return ST_BAD_PARAM; }

bool etree_t::clr_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node) {
    bool any = false;
    for (sql_tree_t *t : {left, right, static_cast<sql_tree_t *>(next)})
        if (t)
            any = static_cast<etree_t *>(t)->clr_params(mode, ctx, node) || any;
    return any;
}

// The first failure is returned at once, and the members after it are not finished.
status_t etree_t::aggr_final(qexpinfo_t *ctx) {
    for (sql_tree_t *t : {left, right, static_cast<sql_tree_t *>(next)}) {
        if (!t)
            continue;
        status_t st = static_cast<etree_t *>(t)->aggr_final(ctx);
        if (st != ST_OK)
            return st;
    }
    return ST_OK;
}

status_t etree_t::execute(qexpinfo_t *, int &) { return ST_OK; }

void etree_t::aggr_reset(qexpinfo_t *ctx) {
    for (sql_tree_t *t : {left, right, static_cast<sql_tree_t *>(next)})
        if (t)
            static_cast<etree_t *>(t)->aggr_reset(ctx);
}

// Replaces children below this node, which itself stays. Unlike do_etr, it frees each replaced
// child; next is not walked.
status_t etree_t::cnst_replace_pexpr(qexpinfo_t *ctx, int &counter, sql_fldlist *&cols, etree_t *&repl,
                                     qtree_t *source) {
    repl = this;
    for (sql_tree_t **child : {&left, &right}) {
        if (!*child)
            continue;
        auto *c = static_cast<etree_t *>(*child);
        etree_t *r = c;
        status_t st = c->cnst_replace_pexpr(ctx, counter, cols, r, source);
        // Done before the status is tested, so a replacement is linked even when the child's call
        // failed. With the test first, r would be lost and the old child would stay in the tree.
        if (r != c) {
            child == &left ? set_lchild(r) : set_rchild(r);
            // The children may now belong to r; without the cut, releasing c would take them
            // along.
            c->left = c->right = nullptr;
            release(c);
        }
        if (st != ST_OK)
            return st;
    }
    return ST_OK;
}

void etree_t::get_fldid(qexpinfo_t *, qtree_t *, int &) {
    err_trace(MOD_OPT, "sql_etree_t::get_fldid", "not a column");
}

// term is always written, so the caller need not preset it; 0 means that this expression gives no
// reason to end.
status_t etree_t::chk_terminate(qexpinfo_t *, qtree_t *, int, std::uint8_t, std::uint8_t &term) {
    term = 0;
    return ST_OK;
}

// The members come first and the node's own value last, so the value is not touched if a member
// fails. Without a value the answer is ST_OK.
status_t etree_t::xec_init_rsshdls(qexpinfo_t *ctx) {
    for (sql_tree_t *t : {left, right, static_cast<sql_tree_t *>(next)}) {
        if (!t)
            continue;
        status_t st = static_cast<etree_t *>(t)->xec_init_rsshdls(ctx);
        if (st != ST_OK)
            return st;
    }
    return value ? value->xec_init_rsshdls() : status_t(ST_OK);
}

// Keeps the same order as xec_init_rsshdls, the members before the node's own value.
status_t etree_t::xec_clear_rsshdls(qexpinfo_t *ctx) {
    for (sql_tree_t *t : {left, right, static_cast<sql_tree_t *>(next)}) {
        if (!t)
            continue;
        status_t st = static_cast<etree_t *>(t)->xec_clear_rsshdls(ctx);
        if (st != ST_OK)
            return st;
    }
    return value ? value->xec_clear_rsshdls() : status_t(ST_OK);
}
