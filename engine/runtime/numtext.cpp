// The engine's text-to-number readers and the REAL and FLOAT text writers.
#include "engine/runtime/numtext.h"

#include "engine/runtime/status.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Converts text to numbers and numbers to text. The str_to readers are lenient and stop at the
// first character that does not fit, while the check functions judge the whole text without
// converting it. For output, float_digits gets decimal digits through sci_text and rounds them,
// and number_to_text lays them out in plain or exponent form within a bounded area. text_arg_t
// makes a terminated private copy of a sized buffer, which can then be trimmed in place and
// checked.
bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Significant digits of a value: 0.d1d2...dP x 10^exponent (the C library's ecvt contract).
struct ecvt_t {
    char digits[24];
    int exponent;
};

// With precision 8, 12.5 is written as 1.2500000e+01, which gives the digits 12500000 and the
// exponent 2, because the point is taken to stand before the first digit. Zero is answered
// directly, with exponent 0.
ecvt_t ecvt_digits(double magnitude, int precision) {
    ecvt_t e{};
    if (magnitude == 0) {
        std::memset(e.digits, '0', static_cast<std::size_t>(precision));
        return e;
    }
    char buf[48];
    sci_text(magnitude, precision - 1, buf, sizeof buf);
    int n = 0;
    const char *p = buf;
    for (; *p && *p != 'e'; ++p)
        if (is_digit(*p))
            e.digits[n++] = *p;
    e.exponent = std::atoi(p + 1) + 1;
    return e;
}

} // namespace

void float_digits(double magnitude, int precision, float_digits_t *out) {
    ecvt_t e = ecvt_digits(magnitude, precision);
    int exponent = e.exponent;
    // Keep P - 1 digits, rounded by the last one, then drop trailing zeros.
    char *d = out->digit;
    std::memcpy(d, e.digits, static_cast<std::size_t>(precision));
    int kept = precision;
    // The last digit only steers the rounding: at precision 8, 1234567.8 yields 12345678, whose
    // final 8 raises the seven kept digits to 1234568. A final 0 needs no rounding and falls to
    // the trimming below.
    if (d[precision - 1] != '0') {
        kept = precision - 1;
        if (d[precision - 1] >= '5') {
            int i = kept - 1;
            for (; i >= 0 && d[i] == '9'; --i)
                d[i] = '0';
            if (i >= 0) {
                ++d[i];
            } else {
                // Every kept digit was 9, so the carry makes a new leading 1 and raises the
                // exponent: 9.9999999 at precision 8 becomes 1 with exponent 2, which is 10.
                d[0] = '1';
                for (int j = 1; j < kept; ++j)
                    d[j] = '0';
                ++exponent;
            }
        }
    }
    // Zero loses all its digits here, so a count of 0 stands for the value 0.
    while (kept > 0 && d[kept - 1] == '0')
        --kept;
    out->count = kept;
    out->exponent = exponent;
    // The exponent before any carry, which number_to_text compares with its range limits.
    out->first_exponent = e.exponent;
}

namespace {

// The number writer shared by REAL (P = 8) and FLOAT (P = 16).
int number_to_text(double value, int area_size, char *area, int precision, int lower, int upper) {
    // Answers 0 for a complete text, -1 for one that lost digits to the area size, and -2 for
    // none; after -2 the area must not be read as text.
    if (area_size <= 0 || !std::isfinite(value))
        return -2;
    float_digits_t digits;
    float_digits(std::fabs(value), precision, &digits);
    if (digits.first_exponent > upper || digits.first_exponent < lower)
        return -2;

    char *out = area;
    int room = area_size - 1;
    if (value < 0) {
        *out++ = '-';
        --room;
    }
    if (room <= 0)
        return -2;

    const char *d = digits.digit;
    const int kept = digits.count;
    int exponent = digits.exponent;

    int status = 0;
    // Exponent form is used when the plain form would need too many places: the REAL 12345678 has
    // exponent 8, above 7, and becomes 1.234568E+7 if the area has room.
    if (std::abs(exponent) > std::min(room, precision - 1)) {
        char suffix[16] = {'E'};
        char *sign = suffix + 1;
        // int_text writes a minus itself but no plus. The exponent drops by one because this form
        // puts one digit before the point.
        if (exponent - 1 >= 0)
            *sign++ = '+';
        int_text(exponent - 1, sign, static_cast<int>(suffix + sizeof suffix - sign));
        int mantissa = room - static_cast<int>(std::strlen(suffix));
        if (room < 5 || mantissa < 1)
            return -2;
        *out++ = d[0];
        if (kept > 1) {
            // The point is worth writing only if a digit can follow it, hence three places. Digits
            // that do not fit are cut without rounding.
            if (mantissa >= 3) {
                *out++ = '.';
                int written = 2;
                int i = 1;
                for (; i < kept && written < mantissa; ++i, ++written)
                    *out++ = d[i];
                if (i < kept)
                    status = -1;
            } else {
                status = -1;
            }
        }
        std::strcpy(out, suffix);
        return status;
    }

    int used = 0;
    int next = 0; // next kept digit to write
    if (exponent > 0) {
        // Cannot pass room, since the exponent was checked against it above. Missing digits become
        // zeros: 100 keeps only the digit 1 with exponent 3.
        for (; used < exponent; ++used)
            *out++ = next < kept ? d[next++] : '0';
    } else {
        *out++ = '0';
        ++used;
    }
    if (next < kept) {
        // A fraction needs room for the point and at least one digit; otherwise only the integer
        // part is written.
        if (used + 2 > room) {
            status = -1;
        } else {
            *out++ = '.';
            ++used;
            // A negative exponent counts the zeros after the point: 0.05 is the digit 5 with
            // exponent -1, so one zero comes first.
            for (int z = 0; z < -exponent && used < room; ++z, ++used)
                *out++ = '0';
            for (; next < kept && used < room; ++used)
                *out++ = d[next++];
            if (next < kept)
                status = -1;
        }
    }
    *out = 0;
    return status;
}

} // namespace

// Text without digits gives 0 and anything after the digits is ignored, so "12abc" gives 12.
// "4294967297" wraps to 1.
int str_to_int(const char *text) {
    while (is_blank(*text))
        ++text;
    bool negative = *text == '-';
    if (*text == '+' || *text == '-')
        ++text;
    unsigned value = 0; // wraps like the original, without undefined behaviour
    for (; is_digit(*text); ++text)
        value = value * 10u + static_cast<unsigned>(*text - '0');
    return static_cast<int>(negative ? 0u - value : value);
}

int str_to_long(const char *text) { return str_to_int(text); }

double str_to_double(const char *text) {
    // Scan the accepted form, then let the C library round it correctly.
    std::string number;
    while (is_blank(*text))
        ++text;
    if (*text == '+' || *text == '-')
        number += *text++;
    bool digits = false;
    for (; is_digit(*text); ++text, digits = true)
        number += *text;
    if (*text == '.') {
        number += *text++;
        for (; is_digit(*text); ++text, digits = true)
            number += *text;
    }
    if (!digits)
        return 0;
    if (*text == 'E' || *text == 'e') {
        std::string exponent = "e";
        ++text;
        if (*text == '+' || *text == '-')
            exponent += *text++;
        bool exp_digits = false;
        for (; is_digit(*text); ++text, exp_digits = true)
            exponent += *text;
        // An exponent mark without digits is dropped, so "5E+" reads as 5.
        if (exp_digits)
            number += exponent;
    }
    // Only the scanned characters reach strtod, which keeps out forms it would accept by itself,
    // such as "inf" or hexadecimal.
    return std::strtod(number.c_str(), nullptr);
}

namespace {
// Terminates the text to_chars wrote; -1 and no text when it or its terminator did not fit.
int terminated(std::to_chars_result r, char *area, int size) {
    // to_chars writes no terminator, so text that fills the area exactly also counts as not
    // fitting.
    if (r.ec != std::errc{} || r.ptr == area + size) {
        if (size > 0)
            area[0] = 0;
        return -1;
    }
    *r.ptr = 0;
    return static_cast<int>(r.ptr - area);
}
} // namespace

int sci_text(double value, int precision, char *area, int size) {
    if (size <= 0)
        return -1;
    return terminated(std::to_chars(area, area + size, value, std::chars_format::scientific, precision), area, size);
}

int int_text(std::int64_t value, char *area, int size) {
    if (size <= 0)
        return -1;
    return terminated(std::to_chars(area, area + size, value), area, size);
}

int real_to_text(float value, int area_size, char *area) { return number_to_text(value, area_size, area, 8, -98, 100); }

int float_to_text(double value, int area_size, char *area) {
    return number_to_text(value, area_size, area, 16, -998, 1000);
}

namespace {
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

const char *skip_digits(const char *p, bool *any) {
    *any = false;
    for (; is_digit(*p); ++p)
        *any = true;
    return p;
}

// The text after its leading white space and sign; null for a text of white space only.
const char *after_sign(const char *p) {
    while (is_space(*p))
        ++p;
    if (!*p)
        return nullptr;
    if (*p == '+' || *p == '-')
        ++p;
    return p;
}
} // namespace

char *rtrim(char *text) {
    std::size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ')
        text[--n] = 0;
    return text;
}

// Trailing blanks are refused, so text that may carry them has to pass through rtrim first.
int int_text_check(const char *text) {
    const char *p = after_sign(text);
    if (!p)
        return ST_NUM_STRING;
    bool any;
    p = skip_digits(p, &any);
    return *p ? ST_NUM_STRING : ST_OK;
}

int real_text_check(const char *text) {
    const char *p = after_sign(text);
    if (!p)
        return ST_NUM_STRING;
    bool any;
    p = skip_digits(p, &any);
    if (*p == '.')
        p = skip_digits(p + 1, &any);
    if (*p == 'E' || *p == 'e') {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        // skip_digits resets any, so the test below concerns the exponent's digits alone: "5E" is
        // refused although its mantissa has a digit.
        p = skip_digits(p, &any);
        if (!any)
            return ST_NUM_STRING;
    }
    return *p ? ST_NUM_STRING : ST_OK;
}

text_arg_t::text_arg_t(const void *text, int size) {
    const char *src = static_cast<const char *>(text);
    // Reading stops at a terminator or after size bytes, so the source need not be terminated. A
    // null source or a size of 0 or less gives the empty text.
    std::size_t n = size > 0 && src ? strnlen(src, static_cast<std::size_t>(size)) : 0;
    // The strict comparison leaves a byte in small_ for the terminator.
    if (n < sizeof small_) {
        text_ = small_;
    } else {
        big_.resize(n);
        text_ = big_.data();
    }
    if (n)
        std::memcpy(text_, src, n);
    text_[n] = 0;
}
