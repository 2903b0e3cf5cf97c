// Query-node classes: construction, ownership and release, size accounting, the node-kind and
// column lookups, and the table-number walks. Prints are in print.cpp; the operations of later
// phases are theirs.
#include "engine/front/model/nodekind.h"
#include "engine/front/model/qtree.h"

#include "engine/front/model/etree.h"
#include "engine/front/model/ftrace.h"
#include "engine/dict/remt.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/fldl_val.h"

#include <cstring>

namespace {

// Frees every element of a list with hm_free (reading each link before its node goes), then
// the list object.
void free_elements(ptr_list_t *list) {
    if (!list)
        return;
    // The walk is bounded by the list's count, not by a null link.
    pl_node_t *n = list->head();
    for (int i = 0, c = list->count(); i < c; ++i) {
        pl_node_t *next = n->next;
        hm_free(n->item);
        n = next;
    }
    hm_free(list);
}

// Deletes the value objects of a vector list of value pointers, then frees the list object.
void free_values(vec_list *list) {
    if (!list)
        return;
    // Indexing gives the address of the slot, and the slot holds the pointer to the value, hence
    // the extra dereference before the delete.
    for (int i = 0; i < list->count(); ++i)
        delete *static_cast<data_t **>((*list)[i]);
    hm_free(list);
}

// Deletes every value object of a field-value list, then destroys and releases the list.
void free_fvl_values(fldl_val_t *list) {
    if (!list)
        return;
    for (int i = 0; i < list->count(); ++i) {
        fv_item_t *it = list->item(i);
        delete it->value;
        // Cleared before the list is destroyed, so that no item still points to a deleted value.
        it->value = nullptr;
    }
    vl_delete(list);
}

std::int32_t pelist_size(sql_pelist *list, bool names) {
    std::int32_t n = 0;
    if (!list)
        return 0;
    pl_iter_t it(*list);
    while (auto *e = static_cast<pe_item_t *>(it.next())) {
        // Each element counts its record; a name, when asked for, adds its length and the
        // terminator, so "abc" adds 4 bytes.
        n += static_cast<std::int32_t>(sizeof(pe_item_t));
        if (names && e->name)
            n += static_cast<std::int32_t>(std::strlen(e->name)) + 1;
    }
    return n;
}

std::int32_t list_size(ptr_list_t *list, std::size_t elem) {
    return list ? list->count() * static_cast<std::int32_t>(elem) : 0;
}

// The expression of a projection element, through its resolved entry or the context.
etree_t *elem_expr(qexpinfo_t *ctx, const pe_item_t *e) {
    // A resolved entry wins and needs no context. An unresolved element is looked up by its number
    // in the context's expression list, and without a context the answer is null.
    if (e->entry)
        return e->entry->expr;
    return ctx ? ctx->expr(e->penum) : nullptr;
}

// Guards the list lookup against a missing list and a negative column, so the callers need only
// test the element for null.
pe_item_t *elem_at(sql_pelist *list, int col) { return list && col >= 0 ? list->at(col) : nullptr; }

int nelems(ptr_list_t *list) { return list ? list->count() : 0; }

// The own share of a query node's sz: the qtree_t part, then the class's own size.
void qnode_sz(qtree_t *node, std::int32_t &total, const char *tag, std::int32_t own) {
    sz_enter();
    std::int32_t local = 0;
    // The qualified call takes the base class's share alone. Each class's sz calls this helper, so
    // dispatching to the node's own sz would come straight back here.
    node->qtree_t::sz(local);
    local += own;
    total += local;
    sz_leave(tag, local, own);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// qt_tbl_t

qt_tbl_t::qt_tbl_t(const tree_kids_t &kids, const qt_base_t &base, int tblno)
    : qtree_t(kids, base), tblno(static_cast<std::int16_t>(tblno)) {
    for (auto &k : keype)
        k = -1;
}

// Nodes without an index scan pass through unchanged, since drop_iscan returns at once for them.
qt_tbl_t::~qt_tbl_t() { drop_iscan(); }

void qt_tbl_t::drop_iscan() {
    // Needs both the scan flag and the index record. The end of the method clears both, so a
    // second call, such as the one from the destructor, does nothing and frees nothing twice.
    if (!iscan || !idx)
        return;
    hm_free(combo);
    combo = nullptr;
    // The key values belong to the node and go with their list; the two lists after it lose only
    // the list.
    free_fvl_values(idx->keyvals);
    vl_delete(idx->covvals); // its values are the registered columns' objects
    vl_delete(idx->colvals); // likewise
    // One of the two is released here, never both: when preds is set, keyblock is left alone.
    if (idx->preds)
        delete idx->preds;
    else
        hm_free(idx->keyblock);
    // idx_free has to run while the record still exists, so it comes before the delete; the
    // destructor of qt_didx_t keeps the same order for its own record.
    idx->idx_free();
    delete idx;
    idx = nullptr;
    // With these cleared the node reads as a plain scan again, and is_iscan and chk_idxscan answer
    // false.
    iscan = optbyte = 0;
    lookup = direct_probe = probed = 0;
}

void qt_tbl_t::sz(std::int32_t &total) { qnode_sz(this, total, "qt_tbl_t::sz ", sizeof(qt_tbl_t)); }

void qt_tbl_t::get_tlist(status_t &st, qexpinfo_t *ctx, qtree_t *, ptr_list_t *&list, int flag) {
    st = ST_OK;
    tblinfo_t *t = ctx ? ctx->table(tblno) : nullptr;
    // Flag 1 collects the numbers of stored tables: temporary and skipped entries are passed over,
    // and so is a number with no table entry. Other flags add nothing and still answer success.
    if (flag == 1 && t && !t->temp && !t->skip)
        st = numlist_add(list, tblno);
}

// A scan has no projection list to answer from, so a column request that reaches it through a
// restriction or join ends in null.
etree_t *qt_tbl_t::get_expr(qexpinfo_t *, int, qtree_t *&) { return nullptr; }
data_t *qt_tbl_t::get_peval(qexpinfo_t *, int) { return nullptr; }
int qt_tbl_t::nodetype() { return NODE_TBL; }

void qt_tbl_t::get_tblnos(status_t &st, std::int16_t *tblnos, int &count) {
    // Appends at count and moves it on without a bound check; the caller's array must have room
    // for one more number, and count must be set before the first call.
    tblnos[count++] = tblno;
    st = ST_OK;
}

// ---------------------------------------------------------------------------------------------
// qt_didx_t

qt_didx_t::qt_didx_t(const tree_kids_t &kids, const qt_base_t &base, int ttblno, sql_keylist *keys, sql_pelist *fldids,
                     idxinfo_t *didx)
    : qt_tbl_t(kids, base, ttblno), ttblno(ttblno), keylist(keys), fldids(fldids), didx(didx) {}

// Releases the node's own index record. The base destructor runs afterwards and drops the index
// scan held in idx, which is a separate field.
qt_didx_t::~qt_didx_t() {
    if (didx) {
        didx->idx_free();
        delete didx;
    }
}

void qt_didx_t::sz(std::int32_t &total) {
    // Counts the elements of both projection lists without their names, plus the key list. A
    // missing list counts as zero.
    std::int32_t own = sizeof(qt_didx_t) + pelist_size(pelist, false) + pelist_size(fldids, false) +
                       list_size(keylist, sizeof(ke_item_t));
    qnode_sz(this, total, "qt_didx_t::sz ", own);
}

int qt_didx_t::get_nexprs(qexpinfo_t *) { return nelems(pelist); }

etree_t *qt_didx_t::get_expr(qexpinfo_t *ctx, int col, qtree_t *&owner) {
    pe_item_t *e = elem_at(pelist, col);
    if (!e)
        return nullptr;
    // The owner is set only once the element is found, so for a missing column the caller's value
    // stays as it was. The expression itself can still be null after this.
    owner = this;
    return elem_expr(ctx, e);
}

data_t *qt_didx_t::get_peval(qexpinfo_t *ctx, int col) {
    qtree_t *owner = nullptr;
    // The owner is needed only to satisfy get_expr and is dropped; the value comes from the
    // expression's own data.
    etree_t *x = get_expr(ctx, col, owner);
    return x ? x->get_data() : nullptr;
}

int qt_didx_t::nodetype() { return NODE_DIDX; }

void qt_didx_t::get_tblnos(status_t &st, std::int16_t *tblnos, int &count) {
    // The constructor hands ttblno to the table base as its tblno, so this reports the temporary
    // table's number.
    tblnos[count++] = tblno;
    st = ST_OK;
}

// ---------------------------------------------------------------------------------------------
// qt_remtbl_t

qt_remtbl_t::qt_remtbl_t(const tree_kids_t &kids, const qt_base_t &base, const qt_remote_t &rec) : qtree_t(kids, base) {
    // The node takes its own copies of the text and the link record, since its destructor frees
    // both. When an allocation fails the field stays null and construction goes on, as a
    // constructor has no status to return.
    if (rec.text) {
        std::size_t n = std::strlen(rec.text) + 1;
        text = static_cast<char *>(hm_alloc(n));
        if (text)
            std::memcpy(text, rec.text, n);
    }
    ddm_name_copy(rname, rec.name, sizeof rname);
    if (rec.link) {
        link = static_cast<dblink_t *>(hm_alloc(sizeof(dblink_t)));
        if (link)
            std::memcpy(link, rec.link, sizeof(dblink_t));
    }
}

qt_remtbl_t::~qt_remtbl_t() {
    // The cursor closed and the link's transaction ended before the link record goes.
    remt_node_end(link, static_cast<rq_desc_t *>(rdesc), static_cast<remt_work_t *>(rwork));
    rdesc = rwork = nullptr;
    hm_free(params);
    hm_free(text);
    // A memset just before the free could be dropped as a dead store, which explicit_bzero rules
    // out. It writes through the pointer, so the null test is needed.
    if (link) // the stored password is the clear one while links have no protected form
        explicit_bzero(link, sizeof *link);
    hm_free(link);
}

void qt_remtbl_t::sz(std::int32_t &total) { qnode_sz(this, total, "qt_remtbl_t::sz ", sizeof(qt_remtbl_t)); }

int qt_remtbl_t::get_nexprs(qexpinfo_t *) { return nelems(pelist); }

etree_t *qt_remtbl_t::get_expr(qexpinfo_t *ctx, int col, qtree_t *&owner) {
    pe_item_t *e = elem_at(pelist, col);
    if (!e)
        return nullptr;
    // Set only for an existing column; otherwise the caller's owner is untouched.
    owner = this;
    return elem_expr(ctx, e);
}

int qt_remtbl_t::nodetype() { return NODE_REMTBL; }

// ---------------------------------------------------------------------------------------------
// qt_restrict_t

qt_restrict_t::qt_restrict_t(const tree_kids_t &kids, const qt_base_t &base, int predno)
    : qtree_t(kids, base), predno(predno) {}

void qt_restrict_t::sz(std::int32_t &total) { qnode_sz(this, total, "qt_restrict_t::sz ", sizeof(qt_restrict_t)); }

etree_t *qt_restrict_t::get_expr(qexpinfo_t *ctx, int col, qtree_t *&owner) {
    if (!left) {
        err_trace(MOD_XEC, "restrict::get_expr", "no child");
        return nullptr;
    }
    // A restriction filters rows and leaves the columns alone, so the same column number goes to
    // the child, and the owner is whichever node below sets it.
    return lq()->get_expr(ctx, col, owner);
}

data_t *qt_restrict_t::get_peval(qexpinfo_t *ctx, int col) {
    if (!left) {
        err_trace(MOD_XEC, "restrict::get_peval", "no child");
        return nullptr;
    }
    return lq()->get_peval(ctx, col);
}

int qt_restrict_t::nodetype() { return NODE_RESTRICT; }

// ---------------------------------------------------------------------------------------------
// qt_project_t

qt_project_t::qt_project_t(const tree_kids_t &kids, const qt_base_t &base, const qt_project_attr_t &a)
    : qtree_t(kids, base), attr(a) {
    // A negative number means no temporary table, so the flags that depend on one are cleared
    // whatever the caller's record says.
    if (attr.ttblno < 0)
        attr.intotemp = attr.intokind = 0;
    if (attr.distinct == 1)
        attr.distinct2 = 1;
}

qt_project_t::~qt_project_t() {
    // The three value lists own their value objects, so these are deleted along with the list. For
    // fvl and fl only vl_delete runs on the list itself.
    free_values(attr.aggr_vals);
    hm_free(attr.nodelist);
    vl_delete(attr.fvl);
    vl_delete(attr.fl);
    hm_free(attr.grplist);
    free_values(attr.vals1);
    free_values(attr.vals2);
    // The group array has no count: it ends at the first entry whose fvl is null, so 3 groups take
    // 4 entries. Without grp_flag the entries are not walked and only the array is freed.
    if (attr.grp_flag && attr.grp_array)
        for (qt_grp_t *g = attr.grp_array; g->fvl; ++g)
            vl_delete(g->fvl);
    hm_free(attr.grp_array);
}

void qt_project_t::set_project(qtree_t *child, int distinct, sql_pelist *list, int ttblno, int aggr,
                               sql_pelist *grplist, int errmulti, int errdups, int intokind) {
    // Fills in a projection node in place. The run-time pointers below are overwritten, not
    // released, so call it only while the node owns none of them.
    pelist = list;
    set_distinct(distinct);
    attr.ttblno = ttblno;
    // Table number 0 is valid and gives intotemp 1; with -1 both intotemp and intokind become 0,
    // even if the caller passed a kind.
    attr.intotemp = ttblno >= 0 ? 1 : 0;
    attr.intokind = ttblno >= 0 ? static_cast<std::uint8_t>(intokind) : 0;
    attr.aggr = static_cast<std::uint8_t>(aggr);
    attr.grplist = grplist;
    attr.errmulti = static_cast<std::uint8_t>(errmulti);
    attr.errdups = static_cast<std::uint8_t>(errdups);
    flag = nullptr;
    attr.aggr_vals = nullptr;
    attr.nodelist = nullptr;
    attr.fvl = nullptr;
    attr.fl = nullptr;
    attr.vals1 = attr.vals2 = nullptr;
    attr.nvals = 0;
    attr.b1 = attr.b2 = attr.b3 = 0;
    attr.grp_flag = 0;
    attr.grp_array = nullptr;
    set_lchild(child);
    id = psr_take_nodeid();
}

void qt_project_t::set_distinct(int distinct) {
    // distinct2 is only ever raised here: set_distinct(1) followed by set_distinct(0) leaves
    // distinct at 0 and distinct2 at 1.
    attr.distinct = static_cast<std::uint8_t>(distinct);
    if (distinct == 1)
        attr.distinct2 = 1;
}

void qt_project_t::sz(std::int32_t &total) {
    // Element names are counted here as well, unlike in qt_didx_t::sz.
    qnode_sz(this, total, "qt_project_t::sz ", sizeof(qt_project_t) + pelist_size(pelist, true));
}

void qt_project_t::get_tlist(status_t &st, qexpinfo_t *ctx, qtree_t *node, ptr_list_t *&list, int flag) {
    st = ST_OK;
    // The projection's own temporary table is added before the base class's walk, and a failed add
    // stops the walk so that its status is not overwritten.
    if (flag == 1 && attr.intotemp)
        st = numlist_add(list, static_cast<std::int16_t>(attr.ttblno));
    if (st == ST_OK)
        qtree_t::get_tlist(st, ctx, node, list, flag);
}

// Only the flag goes and ttblno keeps its number. From then on get_ttblno answers -1, get_tlist no
// longer reports the table, and get_srcid looks through to the child.
void qt_project_t::clr_ttbl() { attr.intotemp = 0; }

int qt_project_t::get_nexprs(qexpinfo_t *) { return nelems(pelist); }

etree_t *qt_project_t::get_expr(qexpinfo_t *ctx, int col, qtree_t *&owner) {
    pe_item_t *e = elem_at(pelist, col);
    if (!e)
        return nullptr;
    owner = this;
    return elem_expr(ctx, e);
}

data_t *qt_project_t::get_peval(qexpinfo_t *ctx, int col) {
    // Reads the data of the projection's own expression and does not ask the child, unlike a
    // restriction or a join.
    pe_item_t *e = elem_at(pelist, col);
    etree_t *x = e ? elem_expr(ctx, e) : nullptr;
    return x ? x->get_data() : nullptr;
}

psr_blk *qt_project_t::psr_get_blkptr() { return blk; }
int qt_project_t::nodetype() { return NODE_PROJECT; }

// ---------------------------------------------------------------------------------------------
// qt_sort_t

qt_sort_t::qt_sort_t(const tree_kids_t &kids, const qt_base_t &base, const qt_sort_attr_t &a)
    : qtree_t(kids, base), attr(a) {}

qt_sort_t::~qt_sort_t() {
    // The sort elements belong to this node and are freed one by one with their list; the two
    // field lists go through vl_delete.
    free_elements(attr.sortlist);
    vl_delete(attr.fvlist);
    vl_delete(attr.fldlist);
    hm_free(attr.tidtbls);
}

void qt_sort_t::sz(std::int32_t &total) {
    qnode_sz(this, total, "qt_sort_t::sz ", sizeof(qt_sort_t) + list_size(attr.sortlist, sizeof(se_item_t)));
}

int qt_sort_t::get_nexprs(qexpinfo_t *) { return nelems(pelist); }

etree_t *qt_sort_t::get_expr(qexpinfo_t *ctx, int col, qtree_t *&owner) {
    pe_item_t *e = elem_at(pelist, col);
    etree_t *x = e ? elem_expr(ctx, e) : nullptr;
    // A sort column has to refer plainly to a child column, and its number is then asked of the
    // child: if column 0 refers to number 2, the answer is the child's column 2, with the owner
    // set below. A computed column or a missing child gives null.
    int k = x ? x->get_penum() : -1;
    if (k < 0 || !left)
        return nullptr;
    return lq()->get_expr(ctx, k, owner);
}

data_t *qt_sort_t::get_peval(qexpinfo_t *ctx, int col) {
    // The value is taken from the sort's own expression, whereas get_expr goes on to the child.
    pe_item_t *e = elem_at(pelist, col);
    etree_t *x = e ? elem_expr(ctx, e) : nullptr;
    return x ? x->get_data() : nullptr;
}

int qt_sort_t::nodetype() { return NODE_SORT; }

// ---------------------------------------------------------------------------------------------
// qt_join_t

qt_join_t::qt_join_t(const tree_kids_t &kids, const qt_base_t &base, const qt_join_rec_t &rec)
    : qtree_t(kids, base), jtype(rec.jtype), quant(rec.quant), lkey_penum(rec.lkey_penum), lkey(rec.lkey),
      rkey_penum(rec.rkey_penum), rkey(rec.rkey), jpreds(rec.jpreds), nlflds(rec.nlflds), nrflds(rec.nrflds),
      outer(rec.outer), outer_condn(rec.outer_condn), ojpred_exists(rec.ojpred_exists), cur_vals(rec.cur_vals),
      saved_vals(rec.saved_vals), probe_vals(rec.probe_vals) {}

qt_join_t::~qt_join_t() {
    // cur_vals loses only its list here, while saved_vals also has its value objects deleted. Keep
    // that difference, or values that are not this node's to delete would go with cur_vals.
    hm_free(jpreds);
    hm_free(cur_vals);
    free_values(saved_vals);
}

void qt_join_t::sz(std::int32_t &total) { qnode_sz(this, total, "qt_join_t::sz ", sizeof(qt_join_t)); }

int qt_join_t::get_nexprs(qexpinfo_t *ctx) {
    // A missing child counts as no columns, while get_expr and get_peval refuse a join that lacks
    // either child.
    int l = left ? lq()->get_nexprs(ctx) : 0;
    int r = right ? rq()->get_nexprs(ctx) : 0;
    return l + r;
}

etree_t *qt_join_t::get_expr(qexpinfo_t *ctx, int col, qtree_t *&owner) {
    if (!left || !right) {
        err_trace(MOD_XEC, "join::get_expr", "missing child");
        return nullptr;
    }
    int l = lq()->get_nexprs(ctx);
    // Output columns are the left child's followed by the right child's. With 3 on the left,
    // column 2 is left column 2 and column 4 is right column 1; nested joins split the number
    // again at each level.
    return col < l ? lq()->get_expr(ctx, col, owner) : rq()->get_expr(ctx, col - l, owner);
}

data_t *qt_join_t::get_peval(qexpinfo_t *ctx, int col) {
    if (!left || !right) {
        err_trace(MOD_XEC, "join::get_peval", "missing child");
        return nullptr;
    }
    int l = lq()->get_nexprs(ctx);
    // The same split as in get_expr; the two must agree, or a column's expression and its value
    // would come from different children.
    return col < l ? lq()->get_peval(ctx, col) : rq()->get_peval(ctx, col - l);
}

int qt_join_t::nodetype() { return NODE_JOIN; }

// ---------------------------------------------------------------------------------------------
// qt_union_t, qt_inter_t, qt_minus_t

qt_union_t::qt_union_t(const tree_kids_t &kids, const qt_base_t &base, std::int16_t w, std::int16_t dupelim)
    : qtree_t(kids, base), w(w), dupelim(dupelim) {}

void qt_union_t::sz(std::int32_t &total) { qnode_sz(this, total, "qt_union_t::sz ", sizeof(qt_union_t)); }

etree_t *qt_union_t::get_expr(qexpinfo_t *ctx, int col, qtree_t *&owner) {
    pe_item_t *e = elem_at(pelist, col);
    if (!e)
        return nullptr;
    // The union answers from its own projection list and names itself as owner, without going to
    // either input.
    owner = this;
    return elem_expr(ctx, e);
}

data_t *qt_union_t::get_peval(qexpinfo_t *ctx, int col) {
    pe_item_t *e = elem_at(pelist, col);
    etree_t *x = e ? elem_expr(ctx, e) : nullptr;
    return x ? x->get_data() : nullptr;
}

sql_pelist *qt_union_t::psr_getpelist() {
    if (!left) {
        err_trace(MOD_PSR, "union::psr_getpelist", "no left input");
        return nullptr;
    }
    // The left input supplies the list, so a chain of set operations nested on the left is
    // followed down to its first input.
    return lq()->psr_getpelist();
}

int qt_union_t::nodetype() { return NODE_UNION; }

qt_inter_t::qt_inter_t(const tree_kids_t &kids, const qt_base_t &base, std::uint8_t b) : qtree_t(kids, base), b(b) {}

void qt_inter_t::sz(std::int32_t &total) { qnode_sz(this, total, "qt_inter_t::sz ", sizeof(qt_inter_t)); }

etree_t *qt_inter_t::get_expr(qexpinfo_t *, int, qtree_t *&) {
    // Reports the call and answers null, leaving the caller's owner unset; callers must test the
    // result first.
    err_trace(MOD_XEC, "inter::get_expr", "not executed");
    return nullptr;
}

data_t *qt_inter_t::get_peval(qexpinfo_t *, int) {
    err_trace(MOD_XEC, "inter::get_peval", "not executed");
    return nullptr;
}

sql_pelist *qt_inter_t::psr_getpelist() {
    if (!left) {
        err_trace(MOD_PSR, "inter::psr_getpelist", "no left input");
        return nullptr;
    }
    return lq()->psr_getpelist();
}

int qt_inter_t::nodetype() { return NODE_INTER; }

qt_minus_t::qt_minus_t(const tree_kids_t &kids, const qt_base_t &base, int) : qtree_t(kids, base) {}

void qt_minus_t::sz(std::int32_t &total) { qnode_sz(this, total, "qt_minus_t::sz ", sizeof(qt_minus_t)); }

etree_t *qt_minus_t::get_expr(qexpinfo_t *, int, qtree_t *&) {
    err_trace(MOD_XEC, "minus_t::get_expr", "not executed");
    return nullptr;
}

data_t *qt_minus_t::get_peval(qexpinfo_t *, int) {
    err_trace(MOD_XEC, "inter::get_peval", "not executed");
    return nullptr;
}

sql_pelist *qt_minus_t::psr_getpelist() {
    if (!left) {
        err_trace(MOD_PSR, "minus::psr_getpelist", "no left input");
        return nullptr;
    }
    return lq()->psr_getpelist();
}

int qt_minus_t::nodetype() { return NODE_MINUS; }

// ---------------------------------------------------------------------------------------------
// Small answers of the optimizer interface

namespace {

// The table entry of a scan, reported when it is missing.
tblinfo_t *scan_entry(qexpinfo_t *qe, int tblno, const char *tag) {
    // A missing context and a number outside the table list both end in the trace and a null
    // answer, which is_ltbl turns into false.
    tblinfo_t *t = qe ? qe->table(tblno) : nullptr;
    if (!t)
        err_trace(MOD_OPT, tag, "no table entry");
    return t;
}

bool scan_is_iscan(qt_tbl_t *node, qexpinfo_t *qe, rssid_t tblid, idxinfo_t *&idx) {
    tblinfo_t *t = qe ? qe->table(node->tblno) : nullptr;
    // The index is handed out only with a true answer; on false the caller's idx keeps its old
    // value. Only iscan 1 counts here, though drop_iscan acts on any nonzero value.
    if (!t || t->temp || !(t->tblid == tblid) || node->iscan != 1)
        return false;
    idx = node->idx;
    return true;
}

bool scan_chk_idxscan(qt_tbl_t *node, qexpinfo_t *qe, idxinfo_t *&idx) {
    tblinfo_t *t = qe ? qe->table(node->tblno) : nullptr;
    // Differs from scan_is_iscan on a missing table entry: that alone does not refuse, only a
    // temporary table or an iscan other than 1 does. No table id is compared.
    if ((t && t->temp) || node->iscan != 1)
        return false;
    idx = node->idx;
    return true;
}

// The child column an output column plainly refers to, or -1.
int plain_ref(qexpinfo_t *qe, sql_pelist *list, int col) {
    pe_item_t *e = elem_at(list, col);
    etree_t *x = e ? elem_expr(qe, e) : nullptr;
    // Zero is a valid column number, so callers must test for below zero, not for zero.
    return x ? x->get_penum() : -1;
}

// Every number of the list below (or, for the right input, at or above) the left count.
bool all_on_side(const ptr_list_t *cols, int lcount, bool right) {
    // With 3 left columns, {0, 2} is on the left, {3, 4} on the right and {2, 3} on neither. A
    // null or empty list passes for both sides.
    for (int i = 0; cols && i < cols->count(); ++i) {
        int c = numlist_at(cols, i);
        if (right ? c < lcount : c >= lcount)
            return false;
    }
    return true;
}

} // namespace

bool qt_tbl_t::is_ltbl(qexpinfo_t *qe, rssid_t tblid) {
    tblinfo_t *t = scan_entry(qe, tblno, "tbl_t::is_ltbl");
    return t && t->tblid == tblid;
}

bool qt_didx_t::is_ltbl(qexpinfo_t *qe, rssid_t tblid) {
    tblinfo_t *t = scan_entry(qe, tblno, "didx_t::is_ltbl");
    return t && t->tblid == tblid;
}

bool qt_join_t::is_ltbl(qexpinfo_t *qe, rssid_t tblid) {
    // True if the table is found below either input; the right one is asked only when the left
    // says no.
    return (left && lq()->is_ltbl(qe, tblid)) || (right && rq()->is_ltbl(qe, tblid));
}

bool qt_tbl_t::is_iscan(qexpinfo_t *qe, rssid_t tblid, idxinfo_t *&x) { return scan_is_iscan(this, qe, tblid, x); }

bool qt_didx_t::is_iscan(qexpinfo_t *qe, rssid_t tblid, idxinfo_t *&x) { return scan_is_iscan(this, qe, tblid, x); }

bool qt_remtbl_t::is_iscan(qexpinfo_t *, rssid_t, idxinfo_t *&) { return false; }

bool qt_tbl_t::chk_idxscan(qexpinfo_t *qe, idxinfo_t *&x) { return scan_chk_idxscan(this, qe, x); }
bool qt_remtbl_t::chk_idxscan(qexpinfo_t *, idxinfo_t *&) { return false; }

// Passes through to the child, so a stack of restrictions reports the source below it; without a
// child the node's own id is the answer.
std::int16_t qt_restrict_t::get_srcid() { return left ? lq()->get_srcid() : id; }

// A projection into a temporary table is a source in its own right, so the search stops here with
// its id.
std::int16_t qt_project_t::get_srcid() { return left && !attr.intotemp ? lq()->get_srcid() : id; }

bool qt_restrict_t::accepts_rsts(std::uint8_t) { return true; }
bool qt_sort_t::accepts_rsts(std::uint8_t) { return true; }
// Refuses only when both sides aggregate: an aggregating projection still accepts a restriction
// for which has_aggr is 0.
bool qt_project_t::accepts_rsts(std::uint8_t has_aggr) { return !(has_aggr && attr.aggr); }
bool qt_join_t::accepts_rsts(std::uint8_t) { return false; }
bool qt_union_t::accepts_rsts(std::uint8_t) { return false; }

bool qt_project_t::is_singletpl() {
    // An aggregate without a group list yields one row, and errmulti 1 also counts as single.
    // Everything else is left to the base class.
    if (attr.errmulti == 1 || (attr.aggr && !attr.grplist))
        return true;
    return qtree_t::is_singletpl();
}

bool qt_remtbl_t::is_singletpl() { return false; }
bool qt_union_t::is_singletpl() { return false; }

int qt_project_t::get_ttblno() { return attr.intotemp ? attr.ttblno : -1; }

int qt_project_t::opt_get_penum(qexpinfo_t *qe, int col) {
    // Every column before the wanted one must be a plain reference too. With a list of reference
    // 2, a computed value and reference 0, column 0 gives 2, while columns 1 and 2 both give -1.
    for (int i = 0; i < col; ++i)
        if (plain_ref(qe, pelist, i) < 0)
            return -1;
    return plain_ref(qe, pelist, col);
}

bool qt_tbl_t::is_basetbl() { return true; }
bool qt_didx_t::is_basetbl() { return true; }
bool qt_project_t::is_basetbl() { return left ? lq()->is_basetbl() : true; }
bool qt_restrict_t::is_basetbl() { return left ? lq()->is_basetbl() : true; }

bool qt_join_t::is_lexpr(qexpinfo_t *qe, ptr_list_t *cols) {
    // With no left child the count is 0, so no column can be on the left and any nonempty list of
    // valid numbers fails.
    return all_on_side(cols, left ? lq()->get_nexprs(qe) : 0, false);
}

bool qt_join_t::is_rexpr(qexpinfo_t *qe, ptr_list_t *cols) {
    return all_on_side(cols, left ? lq()->get_nexprs(qe) : 0, true);
}

// A projection translates the columns into its child's numbering first.
static bool project_side(qt_project_t *p, qexpinfo_t *qe, ptr_list_t *cols, bool right) {
    ptr_list_t *inner = numlist_new();
    for (int i = 0; inner && cols && i < cols->count(); ++i) {
        qtree_t *owner = nullptr;
        if (etree_t *x = p->get_expr(qe, numlist_at(cols, i), owner))
            x->penumlist(inner);
    }
    if (!p->left)
        return false;
    // A projection below translates the numbers once more, until a join compares them with its
    // left count. Numbers must therefore always be in the numbering of the node being asked.
    return right ? p->lq()->is_rexpr(qe, inner) : p->lq()->is_lexpr(qe, inner);
}

bool qt_project_t::is_lexpr(qexpinfo_t *qe, ptr_list_t *cols) { return project_side(this, qe, cols, false); }

bool qt_project_t::is_rexpr(qexpinfo_t *qe, ptr_list_t *cols) { return project_side(this, qe, cols, true); }

// INTERSECT and MINUS never run: the parser rewrites them into joins.
status_t qt_inter_t::init(qexpinfo_t *ctx) { return qtree_t::init(ctx); }
status_t qt_minus_t::init(qexpinfo_t *ctx) { return qtree_t::init(ctx); }

status_t qt_inter_t::execute(qexpinfo_t *, std::uint8_t &) {
    ERR_INVARIANT(MOD_XEC, "inter::execute", "not executed");
    return ST_OK;
}

status_t qt_minus_t::execute(qexpinfo_t *, std::uint8_t &) {
    ERR_INVARIANT(MOD_XEC, "minus_t::execute", "not executed");
    return ST_OK;
}
