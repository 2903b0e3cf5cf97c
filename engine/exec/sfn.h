// The scalar function table and the calling protocol of its routines.
//
//   sfn_table     the 58 functions sorted by name: name, check routine, evaluate routine
//   sfn_lookup    binary search by exact (case-sensitive) name; null when absent
//   sfn_result_value   the result value of a call (the parser's check, the node's init)
//   sfn_count     the argument-count rule: -20018 below the minimum, -20017 above the maximum
//   sfn_is_char   varchar or char
//   sfn_set       a check routine's success: result type and length
//   sfn_text      an argument's text into a work buffer of SFN_BUF bytes
//   sfn_arg_text  the same, NULL in NULL out
//   sfn_int, sfn_small   an argument as a host integer or smallint
//   sfn_put_text, sfn_put_int, sfn_put_small   store a text or a number into the result
//
// The routines themselves are declared in sfn/routines.h, one source file per family in sfn/.
//
// A check routine runs once when the node's result value is made: (status out, result type
// out, result length out, argument count, argument values), both outputs preset to -1; it
// answers its status. An evaluate routine runs per row: (status out, result value preset to
// NULL, argument count, argument values); it sets the result, or leaves it NULL, and answers
// its status. At most SFN_MAX_ARGS values are passed.
#pragma once

#include "engine/front/model/etree.h"
#include "engine/runtime/values/data.h"

#include <cstdint>

constexpr int SFN_COUNT = 58;
constexpr int SFN_MAX_ARGS = 100;
constexpr int SFN_BUF = 901; // 900 characters and the terminator: the longest character value
constexpr int SFN_TEXT_MAX = 900;

constexpr int ST_NO_CLOCK = -20089; // "System date retrieval failed"

extern const sfn_entry_t sfn_table[SFN_COUNT];

// sfn_lookup and sfn_result_value, which the parser calls too, are declared with sfn_entry_t
// in engine/front/model/etree.h.

status_t sfn_count(int argc, int min, int max);
bool sfn_is_char(const data_t *value);
status_t sfn_set(status_t &st, std::int32_t &type, std::int16_t &len, dtype_id result, int length);
// The value's text (host type 1) in buf[0..size); the terminator is always written.
status_t sfn_text(const data_t *value, char *buf, int size);
// An evaluation's text argument: false with st 0 for NULL (the result stays NULL), false with
// the conversion's status when it cannot be read, else true with st 0.
bool sfn_arg_text(status_t &st, const data_t *value, char *buf, int size);
status_t sfn_int(const data_t *value, std::int32_t &out);
status_t sfn_small(const data_t *value, std::int16_t &out);
status_t sfn_put_text(data_t *result, const char *text, int length);
status_t sfn_put_int(data_t *result, std::int32_t value);
status_t sfn_put_small(data_t *result, std::int16_t value);

#define SFN_CHECK(name) status_t name(status_t &st, std::int32_t &type, std::int16_t &len, int argc, data_t **argv)
#define SFN_EVAL(name) status_t name(status_t &st, data_t *result, int argc, data_t **argv)
