// Packed decimal conversions: every conversion into or out of a packed decimal goes through
// decimal text, but for integer sources, whose base-100 digits are packed directly, and REAL
// and FLOAT sources of a plain text, whose digits are packed without the text.
//
//   num_from_host    a text or number host buffer into a packed decimal
//   num_from_int64   an integer into a packed decimal, exactly
//   num_to_host      a packed decimal into text, smallint, integer, real or double
//   num_to_int64     the integer part of a packed decimal, exactly
//
// The text a packed decimal shows is its plain decimal text without trailing zeros ("12.5",
// "100", "-0.05"); a text target too small for it gets stars (8 characters or less) or a
// scientific form cut to the target ("1.234E+11"). Text accepted: real_text_check's syntax,
// at most 32 digits kept (the first ones, without rounding), exponents by the text's own range.
#pragma once

#include "engine/runtime/packdec.h"

#include <cstdint>

// Sources: text (src_size bounds it; the caller's buffer is not changed), numeric and money
// (copied), smallint, integer, tinyint, bit, real, float, bigint. Answers 0, -20232 for a text
// that is no number, -20052 for an exponent out of range, -20300 and -20301 for a REAL or FLOAT
// without text form, -20008 for any other source type.
int num_from_host(int src_type, int src_size, const void *src, packdec_t *num);

// The record the integer's decimal text gives, made without the text; always 0.
int num_from_int64(std::int64_t value, packdec_t *num);

// Targets: text (dst_size with the terminator), smallint and integer (the integer part; -20052
// outside the type's range), real (-20052 outside -1e37..1e37), double. -20052 for a malformed
// record (length outside 1..17, exponent byte 0x7F) or a target smaller than its type; -20008
// for any other target type.
int num_to_host(const packdec_t *num, int dst_type, int dst_size, void *dst);

// The integer part (cut towards zero); -20052 for a malformed record or outside 64 bits.
int num_to_int64(const packdec_t *num, std::int64_t *value);
