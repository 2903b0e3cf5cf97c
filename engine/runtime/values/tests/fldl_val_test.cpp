// Field-value lists.
#include "engine/runtime/values/fldl_val.h"

#include "engine/runtime/heap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A value of one integer that counts its live instances.
class num_t : public data_t {
  public:
    // The mode goes on to data_t, which keeps the storage kind. Counting in the constructor and
    // destructor lets the tests see copies being made and deleted.
    explicit num_t(int v, int mode = 1) : data_t(DT_INTEGER, mode), v(v) {
        clear_null();
        ++live;
    }
    ~num_t() override { --live; }
    void print() const override {}
    std::int16_t precision() const override { return 10; }
    std::int16_t scale() const override { return 0; }
    std::int16_t data_max_hostsize() const override { return 4; }
    // The flag is ignored and the copy comes from operator new. It carries the same v but is a
    // separate counted object, which its holder must delete.
    data_t *data_dup(bool) const override { return new num_t(v); }
    int v;
    static inline int live = 0;
};

std::vector<std::string> reports;
void on_err(int, const char *tag, const char *text) { reports.push_back(std::string(tag) + ": " + text); }

struct FldlVal : ::testing::Test {
    void SetUp() override {
        reports.clear();
        old = trace_set_sink({&on_err, nullptr});
        // The counter is not reset between tests, so they compare against this starting count and
        // not against zero.
        live = num_t::live;
    }
    void TearDown() override { trace_set_sink(old); }
    trace_sink_t old;
    int live = 0;
};

// A null value ends the walk before f is stored, so the -1 that fv_get_val leaves in f at the end
// does not get into the result.
std::vector<int> fields(const fldl_val_t &l) {
    std::vector<int> out;
    vl_iter_t it(l);
    int f;
    while (l.fv_get_val(it, &f))
        out.push_back(f);
    return out;
}

// Modes 0 and 3 both give VL_STATIC and mode 1 gives VL_NEW; the form with a capacity adds
// VL_SORTED. Mode 2 is refused there with a report, and the list ends up with no flags.
TEST_F(FldlVal, ModesGiveFlags) {
    struct {
        int capacity, ignored, mode; // capacity -1: the empty form; ignored >= 0: unsorted form
        std::uint16_t flags;
        bool reported;
    } cases[] = {
        {-1, -1, 0, VL_STATIC, false},
        {-1, -1, 3, VL_STATIC, false},
        {-1, -1, 1, VL_NEW, false},
        {2, -1, 0, VL_STATIC | VL_SORTED, false},
        {2, -1, 3, VL_STATIC | VL_SORTED, false},
        {2, -1, 1, VL_NEW | VL_SORTED, false},
        {2, -1, 2, 0, true},
    };
    for (auto &k : cases) {
        reports.clear();
        fldl_val_t *l = k.capacity < 0 ? new fldl_val_t(k.mode) : new fldl_val_t(k.capacity, k.mode);
        EXPECT_EQ(l->flags(), k.flags) << k.mode;
        EXPECT_EQ(!reports.empty(), k.reported);
        delete l; // the list object itself came from operator new
    }
}

TEST_F(FldlVal, UnsortedFormOnTheHeap) {
    hm_hdl_t heap(1);
    hm_hdl_t *prev = hm_set_hdl(&heap);
    // The list is taken from the current heap, so the heap must be set first and vl_delete must
    // run before it is replaced. The value a lives on the stack and is added with switch 0, so
    // deleting the list leaves it alone.
    auto *l = new (on_heap) fldl_val_t(3, 0, 2);
    EXPECT_EQ(l->flags(), VL_SORTED | VL_ON_HEAP);
    num_t a(1);
    l->fv_add_val(0, &a, 0);
    vl_delete(l);
    for (int mode : {0, 1, 3}) {
        reports.clear();
        fldl_val_t bad(2, 0, mode);
        EXPECT_EQ(reports.size(), 1u) << mode;
    }
    hm_set_hdl(prev);
}

TEST_F(FldlVal, SortedByUnsignedFieldNumber) {
    fldl_val_t l(5, 1);
    num_t a(1);
    // 0xFFFF must sort last as 65535; read as a signed 16-bit number it would be -1 and come
    // first.
    for (int f : {3, 0xFFFF, 1, 2})
        EXPECT_EQ(l.fv_add_val(f, &a, 0), ST_OK);
    EXPECT_EQ(fields(l), (std::vector<int>{1, 2, 3, 0xFFFF}));
    EXPECT_EQ(l.fv_add_val(2, &a, 0), VL_DUPLICATE);
    EXPECT_EQ(l.fv_add_val(0xFFFF, &a, 0), ST_OK); // equal to the last: appended
    EXPECT_EQ(l.count(), 5);
    // Four fields plus the repeated 0xFFFF fill the capacity of 5, as the refused duplicate took
    // no place. Field 9 is new, so the status can come just from the lack of room.
    EXPECT_EQ(l.fv_add_val(9, &a, 0), VL_FULL);
}

TEST_F(FldlVal, PlainAddFillsTheItem) {
    fldl_val_t l(2, 1);
    num_t a(7);
    l.fv_add_val(4, &a, 0);
    fv_item_t *it = l.item(0);
    EXPECT_EQ(it->fv_field, 4);
    EXPECT_EQ(it->value, &a);
    EXPECT_EQ(it->fv_tfield, 4);
    EXPECT_EQ(it->maxlen, 4);
    EXPECT_EQ(it->fv_negate, 0);
    // The arguments after the switch are fv_tfield, maxlen and fv_negate. Left out, as in the
    // first add, fv_tfield takes the field number and fv_negate is 0.
    l.fv_add_val(5, &a, 0, 9, 12, 1);
    EXPECT_EQ(l.item(1)->fv_tfield, 9);
    EXPECT_EQ(l.item(1)->maxlen, 12);
    EXPECT_EQ(l.item(1)->fv_negate, 1);
    EXPECT_EQ(l.fv_any_flagged(), 1);
    // Changing fv_tfield in place from 9 to 8 turns the answer to 0 although fv_negate is still 1,
    // so the answer follows the items as they stand now.
    l.item(1)->fv_tfield = 8;
    EXPECT_EQ(l.fv_any_flagged(), 0);
}

TEST_F(FldlVal, OwningListStoresCopiesAndDeletesThem) {
    num_t a(5);
    {
        fldl_val_t l(3, 1);
        l.fv_add_val(0, &a, 1);
        l.fv_add_val(1, &a, 1);
        EXPECT_NE(l.item(0)->value, &a);
        EXPECT_EQ(static_cast<num_t *>(l.item(0)->value)->v, 5);
        // The three are a itself and two copies: adding the same value twice copies it twice. The
        // list deletes both at the end of the block, and a remains.
        EXPECT_EQ(num_t::live, live + 3);
        EXPECT_TRUE(l.owns_values());
    }
    EXPECT_EQ(num_t::live, live + 1);
}

TEST_F(FldlVal, TheFirstAddFixesTheSwitch) {
    num_t a(1);
    fldl_val_t l(3, 1);
    l.fv_add_val(0, &a, 0);
    // Whether the list owns its values is settled by the first add. The differing switch is
    // reported, yet the item is still added, as a plain pointer like the first one.
    l.fv_add_val(1, &a, 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "fv_add_val: bad args");
    EXPECT_FALSE(l.owns_values());
    EXPECT_EQ(l.item(1)->value, &a); // not a copy
}

TEST_F(FldlVal, AssignmentCopiesItemsAndFreshValues) {
    num_t a(1), b(2);
    fldl_val_t src(3, 1);
    src.fv_add_val(0, &a, 1);
    src.fv_add_val(1, &b, 1);
    // Capacity 1 is less than the two items of src, so the assignment has to provide room as well
    // as copy.
    fldl_val_t dst(1, 1);
    num_t c(3);
    dst.fv_add_val(7, &c, 1); // its copy goes when dst takes the source's items
    int before = num_t::live;
    dst = src;
    // The old copy of c goes and fresh copies of a and b arrive: one down, two up. The source
    // keeps its own two, so both lists can be destroyed independently.
    EXPECT_EQ(num_t::live, before - 1 + 2);
    EXPECT_EQ(fields(dst), (std::vector<int>{0, 1}));
    EXPECT_NE(dst.item(0)->value, src.item(0)->value);
    EXPECT_EQ(static_cast<num_t *>(dst.item(1)->value)->v, 2);

    fldl_val_t plain(2, 1);
    plain.fv_add_val(3, &a, 0);
    fldl_val_t view(1, 1);
    // A list that does not own its values hands on the pointers, so a must outlive both plain and
    // view.
    view = plain;
    EXPECT_EQ(view.item(0)->value, &a);
    view = view;
    EXPECT_EQ(view.count(), 1);
}

TEST_F(FldlVal, GetValAfterTheLast) {
    fldl_val_t l(1, 1);
    num_t a(1);
    l.fv_add_val(6, &a, 0);
    vl_iter_t it(l);
    int f = 0;
    EXPECT_EQ(l.fv_get_val(it, &f), &a);
    EXPECT_EQ(f, 6);
    // Past the last item the call gives null and sets the field to -1, overwriting the 6 from the
    // call before.
    EXPECT_EQ(l.fv_get_val(it, &f), nullptr);
    EXPECT_EQ(f, -1);
}

} // namespace
