// The grammar's actions. Each answers true to go on; false when it has recorded a failure
// with Psr_err, and the parse stops there. The names follow the grammar's rules.
#pragma once

#include "engine/front/grammar/psr_value.h"
#include "engine/front/psr.h"

// Recording
bool act_fail(status_t code);
void act_clause(int clause);

// Statements
bool act_select_check(qtree_t *q);
bool act_select_stmt(qtree_t *q);
void act_order_by(sql_selist *list);
bool act_sort_list(sql_selist *&list, void *key);
bool act_sort_key(etree_t *e, int desc, void *&key);
bool act_for_update();
bool act_insert_table();
bool act_insert_columns(ptr_list_t *&cols);
bool act_insert_query(qtree_t *q, qtree_t *&tree);
bool act_insert_stmt(ptr_list_t *cols, bool unnamed, qtree_t *tree);
bool act_null_value(etree_t *&node);
bool act_name_list(ptr_list_t *&list, const char *name);
bool act_dml_head(int kind);
bool act_current_of(const char *cursor);
bool act_delete_stmt(int form);
bool act_update_stmt(int form);
bool act_set_list(ptr_list_t *items);
ptr_list_t *act_list_join(ptr_list_t *first, ptr_list_t *second);
bool act_ptr_list(ptr_list_t *&list, void *item);
bool act_set_item(const char *column, etree_t *value, ptr_list_t *&items);
bool act_set_items(ptr_list_t *cols, ptr_list_t *values, ptr_list_t *&items);
bool act_set_subquery(ptr_list_t *cols, qtree_t *q, ptr_list_t *&items);
bool act_call_stmt();

// Query expressions and table references
bool act_setop_check();
bool act_setop(qtree_t *left, int op, int all, qtree_t *right, qtree_t *&node);
bool act_query_start();
bool act_select_list_start(int distinct);
bool act_query_spec_end(qtree_t *&node);
bool act_alias(const char *name, char *&alias);
bool act_from_end();
bool act_table_path(const char *o1, const char *o2, const char *o3, const char *table);
void act_link(const char *link);
bool act_table_name(const char *o1, const char *o2, const char *o3, const char *table);
bool act_table_reference(const char *correlation);
bool act_outer_table();
bool act_outer_group_start(void *&pair);
bool act_outer_group_end(void *pair);
bool act_join_on(qt_restrict_t *on);
bool act_join_and_where();
bool act_grouping_check();
bool act_having_start();
bool act_table_expression(qt_restrict_t *having);
bool act_open_level();
bool act_subquery_end(qtree_t *q);

// Conditions
bool act_search_condition(etree_t *cond, qt_restrict_t *&rst);
bool act_paren(etree_t *cond);
bool act_logop_start(etree_t *left);
bool act_logop(etree_t *left, int op, etree_t *right, etree_t *&node);
bool act_not_start();
etree_t *act_not(etree_t *operand);
bool act_cmp_start(etree_t *left, int &pend);
bool act_comparison(etree_t *left, int op, int pend, void *operand, etree_t *&node);
bool act_right_mark();
bool act_quantified_check();
bool act_operand_subquery(qtree_t *q, int kind);
bool act_null_operand(void *&node);
bool act_pred_start(etree_t *left, int in_having, int &pend);
bool act_between(etree_t *left, int op, int pend, etree_t *low, etree_t *high, etree_t *&node);
bool act_left_outer(etree_t *left, int op, etree_t *right, etree_t *&node);
bool act_like(etree_t *left, int op, int pend, etree_t *pattern, etree_t *escape,
              etree_t *&node);
bool act_is_null(etree_t *col, int isnot, etree_t *&node);
bool act_in(etree_t *left, int op, int pend, void *values, etree_t *&node);
bool act_exists_start();
bool act_exists(qtree_t *subq, etree_t *&node);

// Value expressions
bool act_value_start(etree_t *left);
bool act_concat(etree_t *left, etree_t *right, etree_t *&node);
bool act_arith(etree_t *left, int op, etree_t *right, etree_t *&node);
bool act_sign(int sign, etree_t *operand, etree_t *&node);
bool act_sign_condition(int sign, etree_t *operand, etree_t *&node);
etree_t *act_chain(etree_t *first, etree_t *next);
bool act_function(const char *name, etree_t *args, etree_t *&node);
bool act_cast_argument(etree_t *value, const psr_dtype_t &type, etree_t *&args);
bool act_parameter(etree_t *&node);
bool act_aggregate_start();
bool act_distinct_argument(etree_t *col);
bool act_aggregate(int fn, etree_t *operand, etree_t *&node);
bool act_column_reference(const char *o1, const char *o2, const char *o3, const char *table,
                          const char *column, etree_t *&node);
bool act_integer(int sign, std::int32_t value, etree_t *&node);
bool act_numeric(int sign, const char *text, etree_t *&node);
bool act_const(const char *text, int type, etree_t *&node);

// Data types
bool act_dtype(const char *name, int n, int is_length, psr_dtype_t &out);
bool act_money(int n, psr_dtype_t &out);
bool act_precision(int precision, int scale);
