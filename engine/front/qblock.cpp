// Query blocks: construction, the grammar's fill and nested-predicate operations.
#include "engine/front/qblock.h"

#include "engine/front/etree.h"

namespace {

// Releases every element of a list whose elements are their own nodes and come from the
// global allocator, reading each link before its element goes.
void free_own_elements(ptr_list_t *list) {
    pl_node_t *n = list->head();
    for (int i = 0, c = list->count(); i < c; ++i) {
        // The link lies inside the element that eng_delete releases, so it is read first.
        pl_node_t *next = n->next;
        eng_delete(n->item);
        n = next;
    }
    list->reset();
}

// No constructor runs on this memory: whoever asks for an element has to fill its fields before
// anything reads them.
template <class T> T *new_element() { return static_cast<T *>(eng_new(sizeof(T))); }

} // namespace

psr_joinlist_t::~psr_joinlist_t() { free_own_elements(this); }

psr_blk::psr_blk(std::uint8_t internal) : internal(internal) {}

psr_blk::~psr_blk() {
    delete jlist;
    if (table_inputs) {
        // Unlike the nested-predicate list, whose destructor releases its entries, this list type
        // declares no destructor for its records, so they go by hand before the list does.
        free_own_elements(table_inputs);
        delete table_inputs;
    }
    // Only a list that set_qspec made is deleted here; one handed in by the grammar stays with its
    // owner.
    if (own_outer_)
        delete outer_list;
}

void psr_blk::set_qspec(std::uint8_t dist, sql_pelist *sel, psr_fromlist_t *from,
                        psr_ojlist_t *ojl, std::uint8_t outer_byte, qt_restrict_t *wh,
                        sql_pelist *grp, qt_restrict_t *hav, sql_selist *ord,
                        qt_project_t *p) {
    distinct = dist;
    select_list = sel;
    from_list = from;
    // A null argument makes a new list only when the block has none. A second call with null
    // therefore keeps the earlier list and its ownership mark.
    if (!ojl && !outer_list) {
        ojl = new psr_ojlist_t(2);
        if (!ojl)
            err_trace(MOD_PSR, "psr_blk::set_qspec", "No mem !");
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

psr_jentry_t *psr_blk::add_to_jlist(et_relop_t *pred, int kind, int quant, qtree_t *subq,
                                    std::uint8_t in_having) {
    if (!jlist && !(jlist = new psr_joinlist_t)) {
        err_trace(MOD_PSR, "blk::add_to_jlist", "No mem !");
        return nullptr;
    }
    auto *e = new_element<psr_jentry_t>();
    if (!e) {
        err_trace(MOD_PSR, "blk::add_to_jlist", "No mem !");
        return nullptr;
    }
    e->pred = pred;
    e->kind = kind;
    e->quant = quant;
    e->subq = subq;
    e->in_having = in_having;
    e->one_shot = 1;
    // The link runs both ways: the entry names the comparison, and the comparison finds its entry
    // through the join pointer. An entry without a comparison is still listed.
    if (pred)
        pred->psr_set_joinptr(e);
    jlist->add(e);
    return e;
}

void psr_blk::build_tree(status_t &st, sql_selist *, std::uint8_t t, qtree_t *&out) {
    top = t;
    out = nullptr;
    err_trace(MOD_PSR, "blk::build_tree", "not yet implemented");
    st = ST_OK;
}
