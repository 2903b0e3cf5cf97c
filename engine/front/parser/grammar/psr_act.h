// The grammar's actions. Each answers true to go on; false when it has recorded a failure
// with Psr_err, and the parse stops there. The names follow the grammar's rules; those of the
// definition and administrative statements are in psr_act_ddl.cpp.
#pragma once

#include "engine/front/parser/grammar/psr_value.h"
#include "engine/front/parser/psr.h"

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
// The tree of a query expression, which must be one.
bool act_query_tree(qtree_t *q, qtree_t *&tree);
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
bool act_like(etree_t *left, int op, int pend, etree_t *pattern, etree_t *escape, etree_t *&node);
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
bool act_column_reference(const char *o1, const char *o2, const char *o3, const char *table, const char *column,
                          etree_t *&node);
bool act_integer(int sign, std::int32_t value, etree_t *&node);
bool act_numeric(int sign, const char *text, etree_t *&node);
bool act_const(const char *text, int type, etree_t *&node);

// Data types
bool act_dtype(const char *name, int n, int is_length, psr_dtype_t &out);
bool act_money(int n, psr_dtype_t &out);
bool act_precision(int precision, int scale);

// CREATE TABLE (psr_act_ddl.cpp)
void act_new_table_name(const char *owner);
bool act_create_table_check(const char *name);
bool act_column_name(const char *name);
void act_column_defined(const char *name, const psr_dtype_t &type);
bool act_column_end();
void act_constraint_name(const char *name);
// form 0 NOT NULL, 1 NOT NULL UNIQUE, 2 NOT NULL PRIMARY KEY
bool act_not_null(int form);
bool act_column_references(ptr_list_t *refcols);
bool act_default_literal(etree_t *literal);
bool act_default_kind(int kind);
void act_referenced_table(const char *owner, const char *name);
bool act_table_key(int kind, ptr_list_t *cols);
bool act_table_foreign_key(ptr_list_t *cols, ptr_list_t *refcols);
bool act_check_start();
bool act_check(qt_restrict_t *cond);
bool act_column_group(const char *name, ptr_list_t *cols);
bool act_column_types_check(int written);
bool act_tablespace(const char *name, int &id);
bool act_pctfree(int value, int &out);
bool act_as_start();
// lookahead: the token the parser holds after the query (its yychar).
void act_as_end(int lookahead);
bool act_create_table(const char *name, int tsid, int pctfree, int storein, qtree_t *q, const char *manager,
                      const char *attributes);

// CREATE VIEW
bool act_view_name(const char *name);
bool act_view_column(ptr_list_t *&list, const char *name);
void act_view_save_start();
bool act_view_query(qtree_t *q, ptr_list_t *cols);
bool act_create_view(const char *name, ptr_list_t *cols, qtree_t *q, int chkopt);

// GRANT and REVOKE
void act_privilege(int priv, ptr_list_t *cols);
bool act_grant_table(int revoke);
// A user named as identifier, as three identifiers joined by "@" (b and c), or as a string.
bool act_user_name(const char *a, const char *b, const char *c, char *out);
bool act_grantee(const char *name);
bool act_grant_stmt(int grantopt, int revoke);
void act_authority(int dba);
bool act_authority_user(const char *name);
bool act_grant_authority(int revoke);

// DROP
bool act_drop_table(int view);
bool act_drop_synonym(int pub, const char *name);
bool act_drop_link(int pub, const char *name);

// Indexes
void act_index_name(const char *owner, const char *name);
bool act_drop_index_check();
bool act_drop_index(int named);
void act_index_start(int unique, int hash);
bool act_index_name_check(const char *name);
bool act_index_table_check();
bool act_index_column(const char *name, int desc);
bool act_index_columns_check();
bool act_create_index(int nocompress, int pctfree);

// Synonyms and database links
void act_object_owner(const char *owner);
bool act_synonym_check(int pub, const char *name);
bool act_synonym_target();
bool act_create_synonym(int pub, const char *name);
bool act_link_check(int pub, const char *name);
// The remote user and, after IDENTIFIED BY, the password (null when none was written).
void act_connect(const char *user, const char *password);
bool act_create_link(int pub, const char *name, const char *connect);

// ALTER TABLE, table spaces and the log
bool act_alter_table_check();
// nullable: -1 none written, 0 NULL, 1 NOT NULL
bool act_alter_column(const char *name, const psr_dtype_t &type, int nullable);
bool act_alter_columns(int kind);
bool act_alter_constraint(int kind, const char *name);
bool act_create_tablespace(const char *name);
// size -1 when none was written, file null
bool act_alter_tablespace(const char *name, const char *file, int size);
bool act_alter_log_space(const char *file, int size);

// LOCK TABLE, RENAME, UPDATE STATISTICS
bool act_lock_add();
bool act_lock_table(int mode, int nowait);
void act_statement_owner(const char *owner);
void act_other_owner(const char *owner);
bool act_rename(const char *oldname, const char *newname);
bool act_update_statistics(const char *name);
