// Test support: the tables of cases that the tests of the number classes share, and their
// runners. A case's failure names its row.
//
//   make_t         makes the value of a case (a fresh one per use)
//   check_compares compare and match of a against b: the sign, and a match exactly on 0
//   check_gets     data_to_host into a buffer of len bytes: the status, then the host text or,
//                  for a case without one, every byte untouched
//   check_sets     host_to_data into a value of the type holding 42: the status, then its text
//   check_assigns  data_assign into a value of the type holding 42: the status, then its text
//   check_ariths   run_arith: the status, the result type and its text
#pragma once

#include "engine/runtime/values/tests/value_makers.h"

#include <functional>
#include <span>

using make_t = std::function<value_ptr()>;

struct cmp_case_t {
    make_t a, b;
    int sign;
};
void check_compares(std::span<const cmp_case_t> cases);

struct get_case_t {
    make_t v;
    int host, len;
    status_t status;
    const char *text; // null: nothing may be written
};
void check_gets(std::span<const get_case_t> cases);

struct set_case_t {
    dtype_id type;
    int host;
    const char *source; // the host buffer's literal (host_buf_t)
    status_t status;
    const char *value;
};
void check_sets(std::span<const set_case_t> cases);

struct assign_case_t {
    dtype_id type;
    make_t src;
    status_t status;
    const char *value;
};
void check_assigns(std::span<const assign_case_t> cases);

struct arith_case_t {
    make_t a;
    int op;
    make_t b;
    status_t status;
    dtype_id type;
    const char *text;
};
void check_ariths(std::span<const arith_case_t> cases);
