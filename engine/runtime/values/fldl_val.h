// Field-value lists: field numbers with value objects, sorted by field number.
//
//   fldl_val_t      vec_list of fv_item_t, owning its values (copies) or only pointing at them
//   fv_add_val      add a value under a field number (the plain and the full form)
//   fv_any_flagged  whether some item has bit 0 of its flag word set
//   fv_get_val      the next item's value and field number through an iterator
//   operator=       copy another list (with fresh value copies when it owns its values)
//
// Constructor modes (mode -> vec_list flags): empty list: 0 or 3 -> static, 1 -> new;
// (capacity, mode): 0 or 3 -> static and sorted, 1 -> new and sorted; (capacity, ignored,
// mode): 2 -> item array and object on the engine heap, sorted. Other modes are reported
// ("fldl_val_t_C") and keep the base flags.
#pragma once

#include "engine/runtime/lists.h"
#include "engine/runtime/values/data.h"

#include <cstdint>

struct fv_item_t {
    std::uint16_t fv_field; // the sort key
    data_t *value;
    std::int16_t fv_tfield; // the field number again, or the caller's word; bit 0 is the flag
    std::int16_t maxlen;    // the value's largest host size, or the caller's length
    std::uint8_t fv_negate;
};

class fldl_val_t : public vec_list {
  public:
    explicit fldl_val_t(int mode);
    fldl_val_t(int capacity, int mode);
    fldl_val_t(int capacity, int ignored, int mode);
    fldl_val_t(const fldl_val_t &) = delete;
    // Deletes the values the list owns.
    ~fldl_val_t() override;
    fldl_val_t &operator=(const fldl_val_t &other);

    int vl_compare(const void *a, const void *b) const override;

    // The first add fixes whether the list owns its values (and stores copies of them); a later
    // add with the other switch is reported ("bad args") and follows the list's switch.
    status_t fv_add_val(int field, data_t *value, int owns);
    status_t fv_add_val(int field, data_t *value, int owns, int tfield, int maxlen, int negate);

    int fv_any_flagged() const;
    // The next item's value, its field number in field; null and -1 after the last.
    data_t *fv_get_val(vl_iter_t &iter, int *field) const;

    bool owns_values() const { return owns_ != 0; }
    fv_item_t *item(int index) const { return static_cast<fv_item_t *>((*this)[index]); }

  private:
    void delete_values();

    std::uint8_t owns_ = 0;
};
