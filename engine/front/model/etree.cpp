// Expression-node classes: construction, ownership and release, size accounting, the
// constant-expression test and the small answers of the interface. Prints are in print.cpp;
// the operations of later phases are theirs.
#include "engine/front/model/etree.h"

#include "engine/front/model/ftrace.h"
#include "engine/front/model/nodekind.h"
#include "engine/front/model/qexp.h"
#include "engine/front/model/qtree.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/data.h"

#include <cstring>

namespace {

// The etree_t::sz call is qualified on purpose: a virtual call would land in the node's own sz
// override, which calls this helper again, without end. The base part is gathered in local first,
// so that sz_leave can report this node's total beside its own bytes, and only then does the sum
// go to the caller's total.
void enode_sz(etree_t *node, std::int32_t &total, const char *tag, std::int32_t own) {
    // Paired with sz_leave below, so a return added between the two would leave the trace level
    // open.
    sz_enter();
    std::int32_t local = 0;
    node->etree_t::sz(local);
    local += own;
    total += local;
    sz_leave(tag, local, own);
}

// Counts the descriptors, not the list object. A missing list counts 0.
std::int32_t fldlist_size(sql_fldlist *flds) {
    return flds ? flds->count() * static_cast<std::int32_t>(sizeof(fldinfo_t)) : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// et_fldref_t

et_fldref_t::et_fldref_t(const tree_kids_t &kids, const et_value_t &val, sql_fldlist *flds)
    : etree_t(kids, val), flds(flds) {}

// The node owns its list, so two nodes must not hold the same pointer.
et_fldref_t::~et_fldref_t() { hm_free(flds); }

void et_fldref_t::sz(std::int32_t &total) {
    enode_sz(this, total, "et_fldref_t::sz ", sizeof(et_fldref_t) + fldlist_size(flds));
}

bool et_fldref_t::is_col_ref() { return true; }

// Collects the table number of every field in the reference, not just the first. The first failing
// add ends the walk with its status in st, and numbers added before it stay in the list. Without a
// field list the answer is ST_OK and nothing is added.
void et_fldref_t::get_tlist(status_t &st, qexpinfo_t *, qtree_t *, ptr_list_t *&list, int) {
    st = ST_OK;
    if (!flds)
        return;
    pl_iter_t it(*flds);
    while (auto *f = static_cast<fldinfo_t *>(it.next()))
        if ((st = numlist_add(list, static_cast<std::int16_t>(f->tblno))) != ST_OK)
            return;
}

bool et_fldref_t::is_cexpr(qexpinfo_t *, qtree_t *) { return false; }

// Tests the first field only. The answer -1 covers both a node without a field and a field with
// another column id.
int et_fldref_t::tid_tblnum(qexpinfo_t *, qtree_t *) {
    fldinfo_t *f = get_fld();
    return f && f->colid.value() == 501 ? f->tblno : -1;
}

fldinfo_t *et_fldref_t::get_fld() { return flds ? flds->at(0) : nullptr; }

// Fills the descriptor at index from the first field, where there are both. The -1 in target is
// set even if nothing was copied; it tells the caller that this is a column, while et_pexpr_t puts
// its output column number there.
void et_fldref_t::vm_get_fldinfo(std::int32_t *target, sql_fldlist *list, int index, std::uint8_t &) {
    fldinfo_t *from = get_fld();
    fldinfo_t *to = list ? list->at(index) : nullptr;
    if (from && to) {
        // The link ties the target descriptor into its own list. It is put back after the copy,
        // since taking over the source's link would break that list.
        pl_node_t link = to->link;
        fldinfo_copy(to, from);
        to->link = link;
    }
    *target = -1;
}

// Renumbers every field, though is_tblfld and tid_tblnum look at the first alone.
void et_fldref_t::set_tblnum(int tblno) {
    if (!flds)
        return;
    pl_iter_t it(*flds);
    while (auto *f = static_cast<fldinfo_t *>(it.next()))
        f->tblno = tblno;
}

int et_fldref_t::psr_nodetype() { return ET_FLDREF; }

bool et_fldref_t::is_tblfld(int tblno) {
    fldinfo_t *f = get_fld();
    return f && f->tblno == tblno;
}

// A column reference holds no output column number, so it adds none.
void et_fldref_t::penumlist(ptr_list_t *) {}

// The table is compared once, by the id behind the field's table number; the loop then compares
// column ids alone. The caller must therefore pass a list whose fields belong to tblid.
bool et_fldref_t::in_fldlist(qexpinfo_t *qe, rssid_t tblid, sql_fldlist *list) {
    fldinfo_t *f = get_fld();
    tblinfo_t *t = f && qe ? qe->table(f->tblno) : nullptr;
    if (!t || !(t->tblid == tblid) || !list)
        return false;
    pl_iter_t it(*list);
    while (auto *g = static_cast<fldinfo_t *>(it.next()))
        if (g->colid == f->colid)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// et_const_t

et_const_t::et_const_t(const tree_kids_t &kids, const et_value_t &val, const et_const_rec_t &rec)
    : etree_t(kids, val), text(rec.text), null(rec.null) {}

et_const_t::~et_const_t() { hm_free(text); }

// The text counts with its terminating zero: "42" adds 3 bytes to the size of the node.
void et_const_t::sz(std::int32_t &total) {
    std::int32_t own = sizeof(et_const_t);
    if (text)
        own += static_cast<std::int32_t>(std::strlen(text)) + 1;
    enode_sz(this, total, "et_const_t::sz ", own);
}

bool et_const_t::is_cexpr(qexpinfo_t *ctx, qtree_t *node) { return etree_t::is_cexpr(ctx, node); }
int et_const_t::psr_nodetype() { return ET_CONST; }
int et_const_t::get_nullability(qexpinfo_t *, qtree_t *) { return 0; }

// There is nothing to compute for a row: the value stays untouched and truth is 1 whatever it
// holds.
status_t et_const_t::execute(qexpinfo_t *, int &truth) {
    truth = 1;
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// et_param_t

et_param_t::et_param_t(const tree_kids_t &kids, const et_value_t &val, const et_param_rec_t &rec)
    : etree_t(kids, val), pno(rec.pno), ino(rec.ino) {}

void et_param_t::sz(std::int32_t &total) { enode_sz(this, total, "et_param_t::sz ", sizeof(et_param_t)); }

bool et_param_t::is_cexpr(qexpinfo_t *ctx, qtree_t *node) { return etree_t::is_cexpr(ctx, node); }
int et_param_t::psr_nodetype() { return ET_PARAM; }
int et_param_t::get_nullability(qexpinfo_t *, qtree_t *) { return 2; }

status_t et_param_t::execute(qexpinfo_t *, int &truth) {
    truth = 1;
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// et_pexpr_t

et_pexpr_t::et_pexpr_t(const tree_kids_t &kids, const et_value_t &val, const et_pexpr_rec_t &rec)
    : etree_t(kids, val), penum(rec.penum), ref(rec.ref), refval(rec.refval) {}

// ref and refval count as pointers only; the node does not release what they point to.
void et_pexpr_t::sz(std::int32_t &total) { enode_sz(this, total, "et_pexpr_t::sz ", sizeof(et_pexpr_t)); }

// Looks up the expression behind penum and passes the question on to it, with owner->lq() as the
// node against which that expression's own references are resolved. A reference that cannot be
// resolved adds nothing and still answers ST_OK.
void et_pexpr_t::get_tlist(status_t &st, qexpinfo_t *ctx, qtree_t *node, ptr_list_t *&list, int flag) {
    st = ST_OK;
    qtree_t *owner = nullptr;
    etree_t *x = node ? node->get_expr(ctx, penum, owner) : nullptr;
    if (x && owner)
        x->get_tlist(st, ctx, owner->lq(), list, flag);
}

// Both the base test and the referenced expression must be constant. An unresolved reference is
// traced and answers false, so it is not taken for a constant.
bool et_pexpr_t::is_cexpr(qexpinfo_t *ctx, qtree_t *node) {
    if (!etree_t::is_cexpr(ctx, node))
        return false;
    qtree_t *owner = nullptr;
    etree_t *x = node ? node->get_expr(ctx, penum, owner) : nullptr;
    if (!x || !owner) {
        err_trace(MOD_PSR, "sql_et_pexpr_t::is_cexpr", "expression not found");
        return false;
    }
    return x->is_cexpr(ctx, owner->lq());
}

int et_pexpr_t::get_penum() { return penum; }
void et_pexpr_t::set_penum(int n) { penum = n; }

void et_pexpr_t::vm_get_fldinfo(std::int32_t *target, sql_fldlist *, int, std::uint8_t &) { *target = penum; }

int et_pexpr_t::psr_nodetype() { return ET_PEXPR; }

// Numbers count from 0, so none lies below 0 and the walk is spared. With penum 2 the answer is
// true for n = 3; for n = 2 it depends on the base walk.
bool et_pexpr_t::uses_penum_below(int n) {
    if (n == 0)
        return false;
    return penum < n || etree_t::uses_penum_below(n);
}

// The base walk comes first, so its numbers precede this node's own.
void et_pexpr_t::penumlist(ptr_list_t *list) {
    etree_t::penumlist(list);
    if (list)
        numlist_add(list, static_cast<std::int16_t>(penum));
}

// The map is indexed by the old number and holds the new one: with 2, 0, 1 a penum of 0 becomes 2.
// Numbers past the end of the map stay as they are. Each map must be applied once, as a second
// pass would turn that 2 into 1.
void et_pexpr_t::map_penum(ptr_list_t *map) {
    etree_t::map_penum(map);
    if (map && penum < map->count())
        penum = numlist_at(map, penum);
}

// ---------------------------------------------------------------------------------------------
// sql_et_logop_t

sql_et_logop_t::sql_et_logop_t(const tree_kids_t &kids, const et_value_t &val, int op) : etree_t(kids, val), op(op) {}

void sql_et_logop_t::sz(std::int32_t &total) { enode_sz(this, total, "sql_et_logop_t::sz ", sizeof(sql_et_logop_t)); }

int sql_et_logop_t::get_exprtype() { return 0; }

// AND and OR pass on the mark of either operand, down to the comparisons that carry it. NOT
// answers false even over a marked comparison.
bool sql_et_logop_t::get_oj_pred() {
    if (op != 0 && op != 1)
        return false;
    return (left && le()->get_oj_pred()) || (right && re()->get_oj_pred());
}

int sql_et_logop_t::psr_nodetype() { return ET_LOGOP; }
bool sql_et_logop_t::is_and() { return op == 0; }
bool sql_et_logop_t::is_or() { return op == 1; }

// ---------------------------------------------------------------------------------------------
// et_relop_t

et_relop_t::et_relop_t(const tree_kids_t &kids, const et_value_t &val, const et_relop_rec_t &rec)
    : etree_t(kids, val), op(rec.op), quant(rec.quant), joinptr(rec.joinptr), on_tbl(rec.on_tbl) {
    // An array member cannot be initialized from another array in the initializer list, hence the
    // copy here.
    std::memcpy(marks, rec.marks, sizeof marks);
}

void et_relop_t::sz(std::int32_t &total) { enode_sz(this, total, "et_relop_t::sz ", sizeof(et_relop_t)); }

int et_relop_t::get_exprtype() { return 0; }
int et_relop_t::get_relop() { return op; }
bool et_relop_t::get_oj_pred() { return marks[RM_OJPRED] == 1; }
bool et_relop_t::has_subq_mark() { return marks[RM_SUBQ] == 1 || etree_t::has_subq_mark(); }
// Stored without taking ownership: the node has no destructor that would release the entry.
void et_relop_t::psr_set_joinptr(void *entry) { joinptr = entry; }
int et_relop_t::psr_nodetype() { return ET_RELOP; }

// Operator and quantifier change together, while marks, joinptr and on_tbl stay. The executor's
// read_in_place judgement is not reset here either.
void et_relop_t::set_relop(int o, int q) {
    op = o;
    quant = q;
}

// ---------------------------------------------------------------------------------------------
// et_arithop_t

et_arithop_t::et_arithop_t(const tree_kids_t &kids, const et_value_t &val, int op) : etree_t(kids, val), op(op) {}

void et_arithop_t::sz(std::int32_t &total) { enode_sz(this, total, "et_arithop_t::sz ", sizeof(et_arithop_t)); }

int et_arithop_t::psr_nodetype() { return ET_ARITHOP; }

// ---------------------------------------------------------------------------------------------
// et_fnop_t

et_fnop_t::et_fnop_t(const tree_kids_t &kids, const et_value_t &val, const et_fnop_attr_t &a)
    : etree_t(kids, val), attr(a) {}

// The constructor copied attr with its pointers, so these objects belong to this node, and a
// record with any of them set may build one node only. Those not yet created are null, which
// delete accepts.
et_fnop_t::~et_fnop_t() {
    delete value;
    value = nullptr; // the etree_t part must not delete it again
    delete attr.prev;
    delete attr.sum;
    delete attr.cnt;
    delete attr.quot;
}

// Covers attr as part of the node, but not the value objects it points to.
void et_fnop_t::sz(std::int32_t &total) { enode_sz(this, total, "et_fnop_t::sz ", sizeof(et_fnop_t)); }

bool et_fnop_t::is_aggr() { return true; }
int et_fnop_t::psr_nodetype() { return ET_FNOP; }

// Tests the function code, 0 (MAX) to 4 (AVG), whereas is_aggr answers true for every node of this
// class.
bool et_fnop_t::aggrfn(qexpinfo_t *, qtree_t *) { return attr.fn >= 0 && attr.fn <= 4; }

// ---------------------------------------------------------------------------------------------
// et_sfn_todate_t

et_sfn_todate_t::et_sfn_todate_t(const tree_kids_t &kids, const et_value_t &val, const sfn_entry_t *fn)
    : etree_t(kids, val), fn(fn) {}

// The function table entry is neither counted nor released, as the node merely points to it.
void et_sfn_todate_t::sz(std::int32_t &total) {
    enode_sz(this, total, "et_sfn_todate_t::sz ", sizeof(et_sfn_todate_t));
}

int et_sfn_todate_t::psr_nodetype() { return ET_SFN; }
