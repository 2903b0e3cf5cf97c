// VariantChangeType (oleauto.h): conversions between the scalar VARIANT types and text.
#include "platform/com/oleauto.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A scalar value on its way between two types.
struct scalar {
    // Selects the member that counts: integer when false, value when true. The default of a false
    // flag and integer 0 is also what an empty VARIANT converts from.
    bool real = false;
    long long integer = 0;
    double value = 0;
};

bool is_scalar_type(VARTYPE vt) {
    switch (vt) {
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BOOL:
    case VT_UI1:
    case VT_UI4:
    case VT_INT: return true;
    default: return false;
    }
}

// Separates types that are recognised but cannot be converted, which end in DISP_E_TYPEMISMATCH,
// from unrecognised ones, which give DISP_E_BADVARTYPE. The array flag alone is enough, whatever
// the element type.
bool is_known_type(VARTYPE vt) {
    if (vt & VT_ARRAY)
        return true;
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_VARIANT:
    case VT_UNKNOWN:
    case VT_VOID:
    case VT_PTR: return true;
    default: return is_scalar_type(vt);
    }
}

scalar scalar_of(const VARIANT &v) {
    scalar s;
    switch (v.vt) {
    case VT_I2: s.integer = v.iVal; break;
    case VT_I4: s.integer = v.lVal; break;
    // Any nonzero boolVal is normalised to VARIANT_TRUE, which is -1, so a true value becomes -1
    // and not 1 in a signed target and overflows in VT_UI1 or VT_UI4.
    case VT_BOOL: s.integer = v.boolVal ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_UI1: s.integer = v.bVal; break;
    case VT_UI4: s.integer = v.ulVal; break;
    case VT_INT: s.integer = v.intVal; break;
    case VT_R4: s.real = true, s.value = v.fltVal; break;
    case VT_R8: s.real = true, s.value = v.dblVal; break;
    case VT_DATE: s.real = true, s.value = v.date; break;
    default: break; // VT_EMPTY: 0
    }
    return s;
}

std::string trimmed(std::string text) {
    std::size_t a = text.find_first_not_of(" \t");
    std::size_t b = text.find_last_not_of(" \t");
    // Text of blanks alone has no first position, and the npos must not reach substr.
    return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

// Only a is folded to lower case, and only for ASCII letters, so b has to be passed in lower case.
bool equals_ignoring_case(const std::string &a, const char *b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
        if (x != b[i])
            return false;
    }
    return i == a.size() && !b[i];
}

// Decimal text (and "True"/"False" when the target is VT_BOOL); false when it is no number.
bool scalar_of_text(BSTR text, VARTYPE target, scalar *out) {
    std::string narrow;
    if (!ole_narrow(text, SysStringLen(text), &narrow))
        return false;
    narrow = trimmed(narrow);
    // Without this check strtoll would stop at once on the terminating zero and empty text would
    // pass as the number 0.
    if (narrow.empty())
        return false;
    // For other targets the words go on to the number parsers, which reject them, so "True"
    // converts to VT_BOOL but not to VT_I4.
    if (target == VT_BOOL && (equals_ignoring_case(narrow, "true") || equals_ignoring_case(narrow, "false"))) {
        out->integer = equals_ignoring_case(narrow, "true") ? VARIANT_TRUE : VARIANT_FALSE;
        return true;
    }
    const char *start = narrow.c_str();
    char *end = nullptr;
    // strtoll sets errno only on failure, so an old value has to be cleared before the test below.
    errno = 0;
    long long whole = std::strtoll(start, &end, 10);
    // Accepted only when the whole text was consumed within range. "12.5" stops at the point and
    // "99999999999999999999" sets ERANGE; both are read again as a double.
    if (*end == 0 && errno == 0) {
        out->integer = whole;
        return true;
    }
    errno = 0;
    double real = std::strtod(start, &end);
    if (*end != 0 || std::isnan(real))
        return false;
    out->real = true;
    out->value = real; // out of range text reads as an infinity, which overflows below
    return true;
}

// An integer of the range [low, high]; reals round half to even.
bool integer_in(const scalar &s, long long low, long long high, long long *out) {
    if (!s.real) {
        if (s.integer < low || s.integer > high)
            return false;
        *out = s.integer;
        return true;
    }
    // Rounding comes before the range test: for VT_UI1 255.4 becomes 255 and fits, while 255.5
    // becomes 256 and overflows. In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    double r = std::nearbyint(s.value);
    // Written as a negated conjunction so that a NaN, for which both comparisons are false, is
    // refused. The cast below is defined only for values that passed.
    if (!(r >= static_cast<double>(low) && r <= static_cast<double>(high)))
        return false;
    *out = static_cast<long long>(r);
    return true;
}

double real_of(const scalar &s) { return s.real ? s.value : static_cast<double>(s.integer); }

BSTR text_of(const std::string &text) { return ole_alloc_narrow(text.c_str()); }

// digits counts significant digits, and the G format drops trailing zeros and turns to an exponent
// for large or small values: 0.5 gives "0.5", 1e20 gives "1E+20".
std::string text_of_real(double value, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*G", digits, value);
    return buf;
}

HRESULT store_scalar(const scalar &s, VARTYPE vt, VARIANT *out) {
    long long i = 0;
    // The type is set before the range checks, so out can carry it on failure too. The scalar
    // types own no memory, so the caller can still clear it.
    out->vt = vt;
    switch (vt) {
    case VT_I2:
        if (!integer_in(s, -32768, 32767, &i))
            return DISP_E_OVERFLOW;
        out->iVal = static_cast<SHORT>(i);
        return S_OK;
    case VT_I4:
    case VT_INT:
        if (!integer_in(s, INT32_MIN, INT32_MAX, &i))
            return DISP_E_OVERFLOW;
        if (vt == VT_I4)
            out->lVal = static_cast<LONG>(i);
        else
            out->intVal = static_cast<INT>(i);
        return S_OK;
    case VT_UI1:
        if (!integer_in(s, 0, 255, &i))
            return DISP_E_OVERFLOW;
        out->bVal = static_cast<BYTE>(i);
        return S_OK;
    case VT_UI4:
        if (!integer_in(s, 0, UINT32_MAX, &i))
            return DISP_E_OVERFLOW;
        out->ulVal = static_cast<ULONG>(i);
        return S_OK;
    // Tested without rounding, so 0.4 is true although it would convert to the integer 0.
    case VT_BOOL: out->boolVal = real_of(s) != 0 ? VARIANT_TRUE : VARIANT_FALSE; return S_OK;
    case VT_R4: {
        double r = real_of(s);
        // The comparison is made in double, before narrowing, because a value beyond FLT_MAX has
        // to be reported and not stored as an infinity.
        if (std::isinf(r) || std::fabs(r) > FLT_MAX)
            return DISP_E_OVERFLOW;
        out->fltVal = static_cast<float>(r);
        return S_OK;
    }
    case VT_R8:
    case VT_DATE: {
        double r = real_of(s);
        if (std::isinf(r))
            return DISP_E_OVERFLOW;
        (vt == VT_R8 ? out->dblVal : out->date) = r;
        return S_OK;
    }
    default: return DISP_E_TYPEMISMATCH;
    }
}

HRESULT scalar_to_text(const VARIANT &from, USHORT flags, VARIANT *out) {
    std::string text;
    switch (from.vt) {
    case VT_BOOL:
        // VARIANT_ALPHABOOL chooses words; otherwise the text is the numeric value of VARIANT_TRUE
        // or VARIANT_FALSE.
        text = flags & VARIANT_ALPHABOOL ? (from.boolVal ? "True" : "False") : (from.boolVal ? "-1" : "0");
        break;
    case VT_R4: text = text_of_real(from.fltVal, 7); break;
    case VT_R8: text = text_of_real(from.dblVal, 15); break;
    case VT_DATE: return DISP_E_TYPEMISMATCH;
    default: text = std::to_string(scalar_of(from).integer); break;
    }
    out->vt = VT_BSTR;
    out->bstrVal = text_of(text);
    return out->bstrVal ? S_OK : E_OUTOFMEMORY;
}

// Expects out to be initialised to VT_EMPTY and from->vt to differ from vt. An empty source counts
// as 0 for scalar targets and as a zero-length string for VT_BSTR.
HRESULT convert(const VARIANT &from, USHORT flags, VARTYPE vt, VARIANT *out) {
    if (vt == VT_EMPTY)
        return S_OK; // out stays VT_EMPTY
    bool from_scalar = is_scalar_type(from.vt) || from.vt == VT_EMPTY;
    if (vt == VT_BSTR) {
        if (from.vt == VT_EMPTY) {
            out->vt = VT_BSTR;
            out->bstrVal = SysAllocStringLen(nullptr, 0);
            return out->bstrVal ? S_OK : E_OUTOFMEMORY;
        }
        return from_scalar ? scalar_to_text(from, flags, out) : DISP_E_TYPEMISMATCH;
    }
    if (!is_scalar_type(vt))
        return DISP_E_TYPEMISMATCH;
    scalar s;
    if (from.vt == VT_BSTR) {
        if (!scalar_of_text(from.bstrVal, vt, &s))
            return DISP_E_TYPEMISMATCH;
    } else if (from_scalar) {
        s = scalar_of(from);
    } else {
        return DISP_E_TYPEMISMATCH;
    }
    return store_scalar(s, vt, out);
}

} // namespace

HRESULT VariantChangeType(VARIANT *to, const VARIANT *from, USHORT flags, VARTYPE vt) {
    if (!to || !from)
        return E_INVALIDARG;
    if (!is_known_type(vt) || !is_known_type(from->vt))
        return DISP_E_BADVARTYPE;
    if (from->vt == vt)
        return to == from ? S_OK : VariantCopy(to, from);
    // The result is built apart from to, because to and from may be the same VARIANT and because a
    // failed conversion must leave to unchanged.
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = convert(*from, flags, vt, &result);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    // The old content is released only now that the source has been read. The assignment after it
    // hands any string in result over to to, so result must not be cleared as well.
    VariantClear(to);
    *to = result;
    return S_OK;
}
