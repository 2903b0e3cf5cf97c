// Host-type conversions: values cross between the engine and its callers in host buffers of
// sixteen host types; these routines turn one buffer form into another and compare buffers.
//
//   host_type_id    the host buffer types 1..16
//   host_convert    a source buffer of one host type into a target buffer of another
//   host_compare    two buffers of one host type: -1, 0 or 1
//   bin_literal     a bit or hex literal into a host binary record within its buffer
//
// Buffers: text is characters and a terminator; numeric and money a 20-byte packed decimal
// (packdec.h); smallint, integer, tinyint 16-, 32-, 8-bit signed; real and float 32- and 64-bit
// floating point; date, time and timestamp the records of datetime.h; binary a 32-bit byte
// count, then the bytes (at most 904); bit one byte 0 or 1; bigint the host form of an
// int64_pair_t (int64.h). Long text and long binary are never converted here.
#pragma once

#include <cstdint>

enum host_type_id : int {
    HOST_TEXT = 1,
    HOST_NUMERIC = 2,
    HOST_SMALLINT = 3,
    HOST_INTEGER = 4,
    HOST_REAL = 5,
    HOST_FLOAT = 6,
    HOST_DATE = 7,
    HOST_MONEY = 8,
    HOST_TIME = 9,
    HOST_TIMESTAMP = 10,
    HOST_TINYINT = 11,
    HOST_BINARY = 12,
    HOST_BIT = 13,
    HOST_LVARCHAR = 14,
    HOST_LVARBINARY = 15,
    HOST_BIGINT = 16,
};

constexpr int HOST_BINARY_MAX = 904; // bytes of a binary value made from text

// Converts src (src_size bytes; for text the characters up to the terminator or the end of the
// buffer) into dst (dst_size bytes). The source is never changed. The picture is read only when
// a date or time is written as text (null or empty: the default picture); a timestamp is always
// written "yyyy-mm-dd HH24:MI:SS:MLS". Nothing is read past src_size nor written past dst_size:
// a source smaller than its record (a binary record: its count word) or a target too small for
// its fixed-size type answers -20052. Answers:
//   0         converted; an integer or number text that does not fit a text target is written
//             as stars ("****"), a number text also in scientific form ("1.234E+11")
//   -20008    a pair of types that does not convert (long types, types outside 1..16)
//   -20052    a value outside the target type's range, or a binary record too long
//   -20232    a text that is no number; -20300 and -20301 a REAL or FLOAT without text form
//   -20229, -20230, -20233, -20234   dates and times (datepic.h)
int host_convert(int src_type, int src_size, const void *src, const char *picture, int dst_type, int dst_size,
                 void *dst);

// Compares a with b of one host type into result (-1, 0, 1). Text compares its characters up to
// the terminator or the size as unsigned bytes, an equal prefix making the longer text greater;
// binary compares lengths, then bytes; real and float put a value that is no number above the
// others. Answers 0, or -1 for a type it does not compare (the long types).
int host_compare(int type, int size_a, const void *a, int size_b, const void *b, std::int16_t *result);

// The literal text[0..length): "b" then bits, "x" then hex digits, or hex digits alone. Bits
// and digits fill the bytes from the last one backwards (an incomplete first byte keeps its high
// bits 0). The target receives the 32-bit byte count and the bytes. -20008 for a character that
// is no digit of its kind, -20052 when the bytes do not fit dst_size (or pass 904).
int bin_literal(int length, const char *text, int dst_size, void *dst);
