// Field-value lists: field numbers with value objects, sorted by field number.
#include "engine/runtime/values/fldl_val.h"

#include <initializer_list>
#include <utility>

namespace {

// Keeps lists of field numbers and value pointers in a sorted vec_list, and decides whether the
// list deletes the values. The constructors turn their mode into base flags through a small table;
// the first add to an empty list then sets owns_, which adding, assignment and destruction all
// follow. An owning list holds only copies made with data_dup(true), so its delete never touches
// the caller's object. A list that does not own stores the caller's pointers, which must outlive
// their use.
std::uint16_t flags_by_mode(int mode, std::initializer_list<std::pair<int, int>> table, std::uint16_t keep) {
    for (auto [m, f] : table)
        if (m == mode)
            return static_cast<std::uint16_t>(f);
    err_trace(MOD_DSL, "fldl_val_t_C", "bad mode");
    return keep;
}

} // namespace

fldl_val_t::fldl_val_t(int mode) : vec_list(0, 0, 0, mode) {
    set_flags(flags_by_mode(mode, {{0, 8}, {3, 8}, {1, 4}}, flags()));
}

fldl_val_t::fldl_val_t(int capacity, int mode) : vec_list(sizeof(fv_item_t), capacity, 0, mode) {
    set_flags(flags_by_mode(mode, {{0, 9}, {3, 9}, {1, 5}}, flags()));
}

fldl_val_t::fldl_val_t(int capacity, int, int mode) : vec_list(sizeof(fv_item_t), capacity, VL_ON_HEAP, mode) {
    set_flags(flags_by_mode(mode, {{2, 3}}, flags()));
}

// Runs before the base destructor, while the item array can still be read.
fldl_val_t::~fldl_val_t() { delete_values(); }

void fldl_val_t::delete_values() {
    if (!owns_)
        return;
    for (int i = 0; i < count(); ++i) {
        fv_item_t *it = item(i);
        delete it->value;
        // Cleared so that a second pass over the same items deletes nothing.
        it->value = nullptr;
    }
}

// Both keys are 16-bit unsigned numbers widened to int, so the difference cannot overflow and its
// sign gives the order.
int fldl_val_t::vl_compare(const void *a, const void *b) const {
    return static_cast<int>(static_cast<const fv_item_t *>(a)->fv_field) -
           static_cast<int>(static_cast<const fv_item_t *>(b)->fv_field);
}

status_t fldl_val_t::fv_add_val(int field, data_t *value, int owns) {
    std::int16_t maxlen = value ? value->data_max_hostsize() : 0;
    return fv_add_val(field, value, owns, field, maxlen, 0);
}

status_t fldl_val_t::fv_add_val(int field, data_t *value, int owns, int tfield, int maxlen, int negate) {
    if (count() == 0)
        owns_ = owns ? 1 : 0;
    else if ((owns ? 1 : 0) != owns_)
        err_trace(MOD_DSL, "fv_add_val", "bad args");
    fv_item_t it{};
    it.fv_field = static_cast<std::uint16_t>(field);
    it.value = value;
    it.fv_tfield = static_cast<std::int16_t>(tfield);
    it.maxlen = static_cast<std::int16_t>(maxlen);
    it.fv_negate = static_cast<std::uint8_t>(negate);
    if (owns_ && value) {
        it.value = value->data_dup(true);
        if (!it.value) {
            err_trace(MOD_DSL, "fv_add_val", "No mem !");
            return ST_NOMEM;
        }
    }
    status_t st = vl_add_item(&it);
    // The copy made above has no other holder when the insert fails; a caller's pointer in a list
    // that does not own is left alone.
    if (st != ST_OK && owns_)
        delete it.value;
    return st;
}

fldl_val_t &fldl_val_t::operator=(const fldl_val_t &other) {
    if (this == &other)
        return *this;
    // Must come before owns_ changes and before the base copy overwrites the items, since it needs
    // the old switch and the old pointers.
    delete_values();
    owns_ = other.owns_;
    vec_list::operator=(other);
    if (owns_) {
        if (count() != other.count())
            err_trace(MOD_DSL, "fv list oper=", "assign failed");
        for (int i = 0; i < count(); ++i) {
            fv_item_t *it = item(i);
            const data_t *src = other.item(i)->value;
            // The base copy left the other list's pointer here. It is replaced by a fresh copy, or
            // both lists would delete the same object.
            it->value = src ? src->data_dup(true) : nullptr;
            if (src && !it->value)
                err_trace(MOD_DSL, "fv list oper=", "assign failed");
        }
    }
    return *this;
}

int fldl_val_t::fv_any_flagged() const {
    for (int i = 0; i < count(); ++i)
        if (item(i)->fv_tfield & 1)
            return 1;
    return 0;
}

data_t *fldl_val_t::fv_get_val(vl_iter_t &iter, int *field) const {
    auto *it = static_cast<fv_item_t *>(iter.next());
    if (!it) {
        *field = -1;
        return nullptr;
    }
    *field = it->fv_field;
    return it->value;
}
