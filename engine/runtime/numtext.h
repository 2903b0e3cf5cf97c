// The engine's text-to-number readers and the REAL and FLOAT text writers.
//
//   str_to_int, str_to_long   blanks, optional sign, decimal digits; wraps, never fails
//   str_to_double             decimal number with optional fraction and exponent
//   real_to_text              single precision as text: 0, -1 (cut to fit), -2 (no text)
//   float_to_text             double precision as text: the same answers
//   float_digits              the significant digits and exponent those texts show
//   sci_text, int_text        printf's "%.*e" and "%lld" texts, written without printf
//   rtrim                     remove trailing blanks in place
//   int_text_check            blanks, an optional sign, digits: 0 or -20232
//   real_text_check           blanks, sign, digits, point and digits, exponent: 0 or -20232
//   text_arg_t                a terminated copy of a text buffer of a given size
#pragma once

#include <cstdint>
#include <string>

int str_to_int(const char *text);
int str_to_long(const char *text);
double str_to_double(const char *text);

int real_to_text(float value, int area_size, char *area);
int float_to_text(double value, int area_size, char *area);

// The digits real_to_text (precision 8) and float_to_text (precision 16) write for a finite
// magnitude: precision - 1 significant digits rounded by the next, trailing zeros dropped, so
// that magnitude = 0.digit[0..count) x 10^exponent (count 0 for zero). first_exponent is the
// exponent before that rounding, which the range checks of the texts test.
struct float_digits_t {
    char digit[24];
    int count;
    int exponent;
    int first_exponent;
};
void float_digits(double magnitude, int precision, float_digits_t *out);

// value as printf's "%.*e" with precision digits after the point, and an integer as printf's
// "%lld", terminated in the size bytes of area; the characters written, or -1 when they do not
// fit (area then holds no text).
int sci_text(double value, int precision, char *area, int size);
int int_text(std::int64_t value, char *area, int size);

// Trailing blanks of a terminated text, removed in place; answers the text.
char *rtrim(char *text);
// After leading blanks, tabs and line ends: an optional sign and decimal digits to the end
// (a lone sign passes); an empty text or any other character gives -20232.
int int_text_check(const char *text);
// After leading blanks, tabs and line ends (an empty or blank text is refused): an optional
// sign, digits, optionally "." and digits, optionally "E" or "e", an optional sign and at least
// one digit, then the end. A lone sign or a lone point passes. 0 or -20232.
int real_text_check(const char *text);

// A terminated copy of the text in a buffer of size bytes: the characters up to its terminator
// or to the end of the buffer. On the stack unless the text is long.
class text_arg_t {
  public:
    text_arg_t(const void *text, int size);
    text_arg_t(const text_arg_t &) = delete;
    text_arg_t &operator=(const text_arg_t &) = delete;
    char *get() { return text_; }

  private:
    char small_[512];
    std::string big_;
    char *text_;
};
