// The comparison codes of et_relop_t (get_relop, set_relop).
#pragma once

constexpr int CMP_EQ = 0;
constexpr int CMP_NE = 1;
constexpr int CMP_LT = 2;
constexpr int CMP_GT = 3;
constexpr int CMP_LE = 4;
constexpr int CMP_GE = 5;
constexpr int CMP_IN = 6;
constexpr int CMP_NOTIN = 7;
constexpr int CMP_LIKE = 8;
constexpr int CMP_NOTLIKE = 9;
constexpr int CMP_BETWEEN = 10;
constexpr int CMP_NOTBETWEEN = 11;

// The quantifier of a join key (qt_join_t::quant) whose equality takes NULL as a value: a NULL
// key meets a NULL key.
constexpr int QUANT_NULLS_MEET = 3;
// ... whose key is (a = b) OR (b IS NULL): the inner side's NULL keys meet every outer key.
constexpr int QUANT_INNER_NULLS_MEET = 4;
// The same for the outer join of an EXISTS count, which is compared with 0 only: the first of
// those inner rows that meets an outer row is enough. The subquery rewrite marks that join with
// it before the join has a key.
constexpr int QUANT_INNER_NULLS_ONCE = 5;
