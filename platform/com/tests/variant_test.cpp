// VariantChangeType and SAFEARRAY.
#include "platform/com/oleauto.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// VariantInit comes first in these helpers so the value starts out empty. The tag and the union
// member must then agree, because a conversion reads the member that vt names.
VARIANT of_i4(LONG v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}
VARIANT of_r8(double v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_R8;
    x.dblVal = v;
    return x;
}
// VARIANT_TRUE is -1, with all 16 bits set, which is why the table below expects "-1" wherever a
// true value becomes a number.
VARIANT of_bool(bool v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_BOOL;
    x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return x;
}
// The returned VARIANT owns the new string, so its receiver has to clear it or convert it in
// place.
VARIANT of_text(const char *text) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_BSTR;
    x.bstrVal = ole_alloc_narrow(text);
    return x;
}

// The length comes from SysStringLen rather than a terminator. For a null BSTR it is 0, so a null
// text reads as an empty string.
std::string narrow(BSTR text) {
    std::string out;
    ole_narrow(text, SysStringLen(text), &out);
    return out;
}

// The converted value as text, or the failure code.
std::string change(VARIANT from, VARTYPE vt, USHORT flags = 0) {
    VARIANT to;
    VariantInit(&to);
    HRESULT hr = VariantChangeType(&to, &from, flags, vt);
    // The parameter is a bitwise copy that shares its string with the caller's row. Clearing it
    // here, on success and failure alike, frees that string, so a row can be passed in only once.
    VariantClear(&from);
    // Returning without clearing `to` relies on a failed conversion leaving the destination as it
    // was, here still empty. The InPlaceAndOnFailureUnchanged test checks that rule.
    if (FAILED(hr))
        return hr == DISP_E_OVERFLOW ? "overflow" : hr == DISP_E_TYPEMISMATCH ? "mismatch" : "bad type";
    std::string text;
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and do not
    // compile in a function that returns a string.
    EXPECT_EQ(to.vt, vt);
    switch (to.vt) {
    // std::to_string promotes small integers, so a byte of 255 prints as "255" and not as a
    // character. Floating values get six decimals, hence "7.000000".
    case VT_I2: text = std::to_string(to.iVal); break;
    case VT_I4: text = std::to_string(to.lVal); break;
    case VT_UI1: text = std::to_string(to.bVal); break;
    case VT_UI4: text = std::to_string(to.ulVal); break;
    case VT_R4: text = std::to_string(to.fltVal); break;
    case VT_R8: text = std::to_string(to.dblVal); break;
    case VT_BOOL: text = std::to_string(to.boolVal); break;
    case VT_BSTR: text = "'" + narrow(to.bstrVal) + "'"; break;
    case VT_EMPTY: text = "empty"; break;
    default: text = "?"; break;
    }
    VariantClear(&to);
    return text;
}

} // namespace

TEST(VariantChangeType, ConvertsBetweenNumbersBooleansAndText) {
    VARIANT empty;
    VariantInit(&empty);
    // Copying by assignment is enough here because an empty VARIANT owns nothing.
    VARIANT null = empty;
    null.vt = VT_NULL;
    VARIANT error = empty;
    error.vt = VT_ERROR;
    error.scode = DISP_E_PARAMNOTFOUND;
    struct {
        VARIANT from;
        VARTYPE vt;
        USHORT flags;
        const char *expected;
    } cases[] = {
        {of_i4(7), VT_R8, 0, "7.000000"},
        {of_r8(2.5), VT_I4, 0, "2"}, // half to even
        {of_r8(3.5), VT_I4, 0, "4"},
        {of_r8(-2.5), VT_I2, 0, "-2"},
        {of_r8(40000), VT_I2, 0, "overflow"},
        {of_i4(-1), VT_UI1, 0, "overflow"},
        {of_i4(255), VT_UI1, 0, "255"},
        {of_r8(1e300), VT_R4, 0, "overflow"},
        {of_r8(1e300), VT_I4, 0, "overflow"},
        {of_i4(0), VT_BOOL, 0, "0"},
        {of_r8(0.25), VT_BOOL, 0, "-1"},
        {of_bool(true), VT_I4, 0, "-1"},
        {of_bool(true), VT_R8, 0, "-1.000000"},
        {of_bool(true), VT_BSTR, 0, "'-1'"},
        {of_bool(false), VT_BSTR, VARIANT_ALPHABOOL, "'False'"},
        {of_i4(-12), VT_BSTR, 0, "'-12'"},
        {of_r8(0.1), VT_BSTR, 0, "'0.1'"},
        {of_text(" 12 "), VT_I4, 0, "12"},
        {of_text("1.5e1"), VT_R8, 0, "15.000000"},
        {of_text("2.5"), VT_I2, 0, "2"},
        {of_text("99999999999"), VT_I4, 0, "overflow"},
        {of_text("1e999"), VT_R8, 0, "overflow"},
        {of_text("twelve"), VT_I4, 0, "mismatch"},
        {of_text(""), VT_R8, 0, "mismatch"},
        {of_text("TRUE"), VT_BOOL, 0, "-1"},
        {of_text("false"), VT_BOOL, 0, "0"},
        {of_text("true"), VT_I4, 0, "mismatch"}, // only a boolean reads it
        {of_text("3"), VT_BOOL, 0, "-1"},
        {empty, VT_R8, 0, "0.000000"},
        {empty, VT_BSTR, 0, "''"},
        {null, VT_R8, 0, "mismatch"},
        {error, VT_BOOL, 0, "mismatch"},
        {of_i4(1), VT_EMPTY, 0, "empty"},
        {of_i4(1), VT_DISPATCH, 0, "mismatch"},
        {of_i4(1), 0x77, 0, "bad type"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.expected);
        // The left side is a std::string, so the comparison is by content and not by pointer.
        EXPECT_EQ(change(c.from, c.vt, c.flags), c.expected);
    }
}

TEST(VariantChangeType, InPlaceAndOnFailureUnchanged) {
    VARIANT v = of_text("42");
    // Source and destination are the same object, so the text must be read before it is released.
    // Afterwards v holds a plain integer and needs no clearing.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 42);
    VARIANT t = of_text("nope");
    VARIANT to = of_i4(5);
    EXPECT_EQ(VariantChangeType(&to, &t, 0, VT_R8), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(to.vt, VT_I4);
    EXPECT_EQ(to.lVal, 5);
    VariantClear(&t);
    EXPECT_EQ(VariantChangeType(nullptr, &t, 0, VT_R8), E_INVALIDARG);
}

TEST(SafeArray, VectorsOfDoublesAndTexts) {
    // Lower bound 1 with three elements gives the indices 1 to 3.
    SAFEARRAY *a = SafeArrayCreateVector(VT_R8, 1, 3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(SafeArrayGetDim(a), 1u);
    EXPECT_EQ(SafeArrayGetElemsize(a), 8u);
    VARTYPE vt = 0;
    EXPECT_EQ(SafeArrayGetVartype(a, &vt), S_OK);
    EXPECT_EQ(vt, VT_R8);
    LONG low = 0, high = 0;
    EXPECT_EQ(SafeArrayGetLBound(a, 1, &low), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(a, 1, &high), S_OK);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 3);
    // Dimensions are numbered from 1, so a vector has no dimension 2.
    EXPECT_EQ(SafeArrayGetLBound(a, 2, &low), DISP_E_BADINDEX);
    for (LONG i = 1; i <= 3; ++i) {
        double d = i * 1.5;
        // The elements become 1.5, 3.0 and 4.5, so index 2 reads back 3.0 below.
        ASSERT_EQ(SafeArrayPutElement(a, &i, &d), S_OK);
    }
    LONG at = 2, outside = 4, below = 0;
    double d = 0;
    EXPECT_EQ(SafeArrayGetElement(a, &at, &d), S_OK);
    EXPECT_EQ(d, 3.0);
    EXPECT_EQ(SafeArrayGetElement(a, &outside, &d), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayPutElement(a, &below, &d), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);

    SAFEARRAY *texts = SafeArrayCreateVector(VT_BSTR, 0, 2);
    BSTR hello = ole_alloc_narrow("hello");
    LONG zero = 0, one = 1;
    // A BSTR is passed as the pointer itself, while the double above was passed by address.
    ASSERT_EQ(SafeArrayPutElement(texts, &zero, hello), S_OK);
    ASSERT_EQ(SafeArrayPutElement(texts, &zero, hello), S_OK); // the old copy is released
    // The array holds its own copy, so the caller still frees its string, and the later read must
    // still give "hello".
    SysFreeString(hello);
    BSTR got = nullptr;
    // Reading a string element hands out a fresh copy that the caller frees.
    ASSERT_EQ(SafeArrayGetElement(texts, &zero, &got), S_OK);
    EXPECT_EQ(narrow(got), "hello");
    SysFreeString(got);
    ASSERT_EQ(SafeArrayGetElement(texts, &one, &got), S_OK);
    EXPECT_EQ(got, nullptr); // never set

    // A VARIANT owns its array and copies it deeply.
    VARIANT v, w;
    VariantInit(&v);
    VariantInit(&w);
    v.vt = VT_ARRAY | VT_BSTR;
    // From here v owns the array, so VariantClear on v releases it and SafeArrayDestroy must not
    // be called on texts.
    v.parray = texts;
    ASSERT_EQ(VariantCopy(&w, &v), S_OK);
    EXPECT_NE(w.parray, v.parray);
    ASSERT_EQ(SafeArrayGetElement(w.parray, &zero, &got), S_OK);
    EXPECT_EQ(narrow(got), "hello");
    SysFreeString(got);
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(VariantClear(&w), S_OK);
}

TEST(SafeArray, TwoDimensionsAndUnusableTypes) {
    // A bound is the element count followed by the lower bound: dimension 1 runs from 0 to 1 and
    // dimension 2 from 10 to 12.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 10}};
    SAFEARRAY *a = SafeArrayCreate(VT_I4, 2, bounds);
    ASSERT_NE(a, nullptr);
    LONG at[2] = {1, 12};
    LONG value = 77, got = 0;
    ASSERT_EQ(SafeArrayPutElement(a, at, &value), S_OK);
    ASSERT_EQ(SafeArrayGetElement(a, at, &got), S_OK);
    EXPECT_EQ(got, 77);
    // The offset is (1 - 0) + 2 * (12 - 10) = 5, the last of the six elements.
    EXPECT_EQ(static_cast<LONG *>(a->pvData)[1 + 2 * 2], 77); // dimension 1 fastest
    // Index 2 is one past the end of dimension 1, while 12 is still valid in dimension 2.
    LONG bad[2] = {2, 12};
    EXPECT_EQ(SafeArrayGetElement(a, bad, &got), DISP_E_BADINDEX);
    SafeArrayDestroy(a);
    EXPECT_EQ(SafeArrayCreate(VT_EMPTY, 1, bounds), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_I4, 0, bounds), nullptr);
    EXPECT_EQ(SafeArrayDestroy(nullptr), E_INVALIDARG);
}
