// The array readers of the Add methods: dimensions, element types, counts and bounds.
#include "geom/auto/autoarray.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The caller owns the array and must pass it to SafeArrayDestroy. Elements nobody fills stay zero.
SAFEARRAY *vector_of(VARTYPE vt, ULONG count, LONG lower = 0) { return SafeArrayCreateVector(vt, lower, count); }

// Answers only IUnknown, so its reference count is all the tests look at.
class counted final : public com_object<IUnknown> {
    void *com_interface(REFIID iid) override { return iid == IID_IUnknown ? this : nullptr; }
};

} // namespace

TEST(AddArrays, DoublesAndCountsAreReadFromArraysOfTheirType) {
    SAFEARRAY *doubles = vector_of(VT_R8, 3);
    for (LONG i = 0; i < 3; ++i) {
        double d = 1.5 * i;
        ASSERT_EQ(SafeArrayPutElement(doubles, &i, &d), S_OK);
    }
    SAFEARRAY *variants = vector_of(VT_VARIANT, 3), *floats = vector_of(VT_R4, 3), *longs = vector_of(VT_I4, 2);
    // Three by two: a count of 3 would fit the first dimension, so only the number of dimensions
    // can explain the refusal.
    SAFEARRAYBOUND bounds[2] = {{3, 0}, {2, 0}};
    SAFEARRAY *square = SafeArrayCreate(VT_R8, 2, bounds);
    SAFEARRAY *from_one = vector_of(VT_R8, 3, 1);
    struct read_case {
        const char *what;
        SAFEARRAY *array;
        LONG count;
        HRESULT answer;
    };
    const read_case cases[] = {
        {"doubles", doubles, 3, S_OK},
        {"fewer than asked", doubles, 4, DISP_E_BADINDEX},
        {"VARIANTs are not read as doubles", variants, 3, DISP_E_TYPEMISMATCH},
        {"floats are not doubles", floats, 3, DISP_E_TYPEMISMATCH},
        {"counts are not doubles", longs, 2, DISP_E_TYPEMISMATCH},
        {"two dimensions", square, 3, E_INVALIDARG},
        {"no array", nullptr, 3, E_INVALIDARG},
        {"indices run from 0 whatever the lower bound", from_one, 3, DISP_E_BADINDEX},
    };
    for (const read_case &c : cases) {
        // Eight slots exceed the largest count asked, 4, so even a reader that stores values
        // before it fails stays inside the buffer.
        std::vector<double> out(8, -1);
        EXPECT_EQ(auto_read_doubles(c.array, c.count, out.data()), c.answer) << c.what;
    }
    std::vector<double> out(3);
    ASSERT_EQ(auto_read_doubles(doubles, 3, out.data()), S_OK);
    EXPECT_EQ(out, (std::vector<double>{0, 1.5, 3}));
    LONG counts[2] = {};
    EXPECT_EQ(auto_read_longs(longs, 2, counts), S_OK);
    // Two would fit in the three doubles, so the answer comes from the element type alone.
    EXPECT_EQ(auto_read_longs(doubles, 2, counts), DISP_E_TYPEMISMATCH);
    for (SAFEARRAY *a : {doubles, variants, floats, longs, square, from_one})
        SafeArrayDestroy(a);
}

TEST(AddArrays, InterfacesCarryAReferenceUntilAReadFails) {
    com_ptr<counted> object = com_ptr<counted>::adopt(new counted);
    SAFEARRAY *objects = vector_of(VT_UNKNOWN, 2);
    LONG first = 0;
    // For VT_UNKNOWN the interface pointer itself is passed, not its address, and the array takes
    // its own reference. Element 1 stays null and reads back as null without an error.
    ASSERT_EQ(SafeArrayPutElement(objects, &first, static_cast<IUnknown *>(object.get())), S_OK);
    IUnknown *out[3] = {};
    ASSERT_EQ(auto_read_interfaces(objects, 2, out), S_OK);
    EXPECT_EQ(out[0], object.get());
    EXPECT_EQ(out[1], nullptr);
    // A successful read hands the caller a reference. It is released here because the next read
    // overwrites the slot, and a leftover would raise the count checked below to 4.
    out[0]->Release();
    EXPECT_EQ(auto_read_interfaces(objects, 3, out), DISP_E_BADINDEX);
    EXPECT_EQ(out[0], nullptr);      // given back
    EXPECT_EQ(object->AddRef(), 3u); // ours and the array's
    // Undoes the AddRef that was made only to read the count.
    object->Release();
    SAFEARRAY *doubles = vector_of(VT_R8, 2);
    EXPECT_EQ(auto_read_interfaces(doubles, 2, out), DISP_E_TYPEMISMATCH);
    SafeArrayDestroy(doubles);
    SafeArrayDestroy(objects);
}

// Points take three doubles each; what an array holds is known before anything is read, and
// counts beyond it (however large) answer DISP_E_BADINDEX.
TEST(AddArrays, PointsAndWhatAnArrayHolds) {
    // Two points use six of the seven doubles; a third would need nine.
    SAFEARRAY *doubles = vector_of(VT_R8, 7);
    for (LONG i = 0; i < 7; ++i) {
        double d = i;
        ASSERT_EQ(SafeArrayPutElement(doubles, &i, &d), S_OK);
    }
    SAFEARRAY *from_one = vector_of(VT_R8, 3, 1), *from_minus_one = vector_of(VT_R8, 3, -1);
    EXPECT_EQ(auto_leading_count(doubles), 7);
    // Only elements from index 0 upward count: bounds 1 to 3 do not include 0, while -1 to 1 leave
    // indices 0 and 1, hence 2.
    EXPECT_EQ(auto_leading_count(from_one), 0);
    EXPECT_EQ(auto_leading_count(from_minus_one), 2);
    EXPECT_EQ(auto_leading_count(nullptr), 0);
    EXPECT_EQ(auto_array_holds_points(doubles, 2), S_OK);
    EXPECT_EQ(auto_array_holds_points(doubles, 3), DISP_E_BADINDEX);
    // Three times 2^62 does not fit in 64 signed bits; wrapped, it would be -2^62 and seem to fit.
    EXPECT_EQ(auto_array_holds_points(doubles, std::int64_t(1) << 62), DISP_E_BADINDEX);
    // Cut to 32 bits, 2^40 would become 0 and pass.
    EXPECT_EQ(auto_array_holds(doubles, VT_R8, std::int64_t(1) << 40), DISP_E_BADINDEX);
    EXPECT_EQ(auto_array_holds(doubles, VT_I4, 1), DISP_E_TYPEMISMATCH);
    Point3d points[2] = {};
    ASSERT_EQ(auto_read_points(doubles, 2, points), S_OK);
    // Point i takes elements 3i to 3i+2, so the second holds 3, 4 and 5.
    EXPECT_EQ(points[1].x, 3.0);
    EXPECT_EQ(points[1].z, 5.0);
    // A non-null marker, never dereferenced, shows that the failing read itself writes null.
    IUnknown *one = reinterpret_cast<IUnknown *>(1);
    EXPECT_EQ(auto_read_interface(doubles, 0, &one), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(one, nullptr);
    for (SAFEARRAY *a : {doubles, from_one, from_minus_one})
        SafeArrayDestroy(a);
}
