// Packed decimals: the 20-byte exact numbers of NUMERIC and MONEY values and numeric host
// buffers, base-100 floating point with up to 16 digits (32 decimal digits).
//
//   num_normalize   the record in normal form, in place
//   num_negate      the record negated (not normalised)
//   num_add         a + b
//   num_sub         a - b
//   num_mul         a x b
//   num_div         a / b
//   num_fit         round half away from zero to a scale, check against a precision
//   num_digits      decimal digits before and after the point
//   num_compare     -1, 0 or 1; normal records also compare by their bytes
//   num_zero        the canonical zero
//   num_unpack      sign, exponent and magnitude digits of a record (for the conversions)
//   num_pack        a record in normal form from sign, exponent and magnitude digits
//
// Layout: a 16-bit length L (the exponent byte and L - 1 digit bytes are used, 2..17 in normal
// form), the exponent byte, 16 digit bytes d1..d16 (most significant first) and one spare byte
// that is never read. A positive number has the exponent byte 0xC0 + E, a negative one its
// complement 63 - E, where E is the base-100 exponent: value = d1 x 100^(E-1) + d2 x
// 100^(E-2) + ... A negative number stores the 100's complement of its digits: 99 - d for all
// but the last digit, 100 - d for the last. Normal form: no leading or trailing zero digit,
// unused bytes 0, zero only as L 2, 0xC1, 0 (a record of all zero bytes also reads as zero).
// Exponents run from -63 to 63 for positive and from -64 to 63 for negative numbers (a
// negative number of exponent 63 has the exponent byte 0). Two normal records compare like
// their bytes from the exponent byte on, the shorter padded with zeros.
//
// Every routine works on copies on the stack and allocates nothing. Inputs are not changed
// unless the output is the input; on failure the output may hold partial digits and is
// meaningless.
#pragma once

#include <cstdint>

constexpr int NUM_DIGITS = 16;  // base-100 digits of a record
constexpr int NUM_MAX_LEN = 17; // L of a record with all digits used
constexpr int NUM_EXP_MAX = 63;

struct packdec_t {
    std::int16_t len;
    std::uint8_t expo;
    std::uint8_t digit[NUM_DIGITS];
    std::uint8_t spare;
};
static_assert(sizeof(packdec_t) == 20);

packdec_t num_zero();

// Lengths above 17 drop the digits after the 16th, towards minus infinity. -20052 when the
// exponent leaves its range.
int num_normalize(packdec_t *num);
// Exponent byte complemented, every digit but the last 99 - d, the last 100 - d; always 0.
int num_negate(const packdec_t *source, packdec_t *target);
// The exact sum of the operands aligned to the larger exponent's 16 digit positions; the digits
// that do not fit are cut towards minus infinity. An operand zero, or 16 or more exponents below
// the other, gives the other copied unchanged. -20052 when the exponent passes 63.
int num_add(const packdec_t *a, const packdec_t *b, packdec_t *result);
int num_sub(const packdec_t *a, const packdec_t *b, packdec_t *result);
// The product's 16 digit positions from 100^(Ea+Eb-1) down, cut towards zero. -20052 when the
// exponent leaves its range.
int num_mul(const packdec_t *a, const packdec_t *b, packdec_t *result);
// The quotient's 16 digit positions from 100^(Ea-Eb) down, cut towards zero. -20236 for a zero
// divisor, -20052 when the exponent leaves its range.
int num_div(const packdec_t *a, const packdec_t *b, packdec_t *result);
// Rounds to scale decimal places, half away from zero; -20052 when the integer part needs more
// than precision - scale digits (before or after rounding), -20012 for a precision below 1,
// -20013 for a negative scale. A number that rounds to zero becomes the canonical zero.
int num_fit(packdec_t *num, int precision, int scale);
// Decimal digits of the magnitude: integer digits, and fraction digits (0 or below when there
// are none). -20231 for a length outside 1..17 or the exponent byte 0x80.
int num_digits(const packdec_t *num, std::int16_t *int_digits, std::int16_t *frac_digits);
// Always 0; result -1, 0 or 1 as a is below, equal to or above b (normal records).
int num_compare(const packdec_t *a, const packdec_t *b, int *result);

// A number as sign and magnitude: digit[0..count-1] are the base-100 digits worth
// 100^(exponent-1) down to 100^(exponent-count), each 0..99.
struct num_parts_t {
    bool negative;
    int exponent;
    int count;
    std::uint8_t digit[NUM_DIGITS + 2];
};

// A length above 17 counts as 17 and a length below 2 reads as zero; a negative number's digits
// are read back from the complement.
void num_unpack(const packdec_t *num, num_parts_t *parts);
// Leading and trailing zero digits are dropped and digits after the 16th cut towards minus
// infinity; -20052 when the exponent is then out of range.
int num_pack(const num_parts_t *parts, packdec_t *num);
