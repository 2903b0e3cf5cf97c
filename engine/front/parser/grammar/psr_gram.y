/* SQL grammar of the engine: the statement level, the data statements SELECT, INSERT,
 * DELETE, UPDATE and CALL, the schema statements CREATE TABLE, CREATE VIEW and GRANT, the
 * administrative statements, query expressions and table references, conditions and value
 * expressions, and the data types of CAST and of column definitions.
 *
 * A pure parser: its stacks, lookahead and semantic values live in the frame of one run, so a
 * parse started from inside an action (the dictionary's own statements) is a plain recursive
 * call. The actions call the helpers of psr_act.h; a helper that fails has recorded its code
 * with Psr_err, and the action stops the parse.
 *
 * Precedence, lowest first: the set operators on one level; OR; AND; NOT; the predicates
 * (comparison, BETWEEN, LIKE, IN, the outer-join mark); "+", "-", "||"; "*", "/"; the signs.
 * Every binary operator groups from the left. The conflicts left to the default resolution
 * (shift) are counted by %expect:
 *   - after a comparison operator, "(" "(" is read as a parenthesised value, not as a
 *     parenthesised subquery;
 *   - after INSERT INTO t, "(" starts the column list, not a parenthesised query.
 */

%code requires {
#include "engine/front/parser/grammar/psr_value.h"
}

%code {
#include "engine/front/parser/grammar/psr_act.h"
#include "engine/front/parser/grammar/psr_lex.h"
#include "engine/front/parser/grammar/psr_rec.h"
#include "engine/dict/ddm_types.h"

#include <cstring>

#define YYINITDEPTH 500
#define YYMAXDEPTH 100000

int psr_yylex(YYSTYPE *lval) { return ZIZ_lex(lval); }

static void name_set(char *to, const char *from) { ddm_name_copy(to, from, PSR_NAME); }

#define ACT(x) do { if (!(x)) YYABORT; } while (0)
}

%define api.pure full
%define api.prefix {psr_yy}
%define api.value.type {union psr_value_t}
%define parse.error simple

%expect 2

%token T_ADD 257 T_ALL 258 T_AND 259 T_ANY 260 T_AS 261 T_ASC 262 T_ALTER 263 T_AVG 264
%token T_AT 265 T_BETWEEN 266 T_BIGINT 267 T_BINARY 269 T_BIT 270 T_BY 271
%token T_CALL 272 T_CAST 273 T_CHAR 274 T_CHECK 275 T_CLOSE 276 T_COLGROUP 278 T_COLON 279
%token T_COMMA 280 T_COMMIT 281 T_COMPRESS 282 T_CONCAT 283 T_CONNECT 284 T_CONSTRAINT 285
%token T_COUNT 286 T_CREATE 287 T_CURRENT 288 T_CURSOR 289 T_DATABASE 290 T_DATAPAGES 291
%token T_DATE 292 T_DEC 293 T_DECLARE 294 T_DEFAULT 295 T_DEFINITION 296 T_DELETE 297
%token T_DESC 298 T_DISTINCT 299 T_DIVIDE 300 T_DOT 301 T_DOUBLE 302 T_DROP 303 T_DBA 304
%token T_EQ 305 T_ESCAPE 306 T_EXISTS 307 T_EXCLUSIVE 308 T_FETCH 309 T_FILE 310 T_FLOAT 311
%token T_FOR 312 T_FOREIGN 313 T_FROM 314 T_GE 315 T_GT 316 T_GRANT 317 T_GROUP 318
%token T_HASH 319 T_HAVING 320 T_IDENTIFIED 321 T_IN 323 T_INDEX 324
%token T_INDEXPAGES 325 T_INDICATOR 326 T_INSERT 327 T_INT 328 T_INTO 329 T_IS 330
%token T_JOIN 331 T_KEY 332 T_LEFT 333 T_LE 334 T_LINK 335 T_LT 336 T_LIKE 337 T_LOG 338
%token T_LOCK 339 T_LONG 340 T_LVARBINARY 341 T_LVARCHAR 342 T_LPAREN 343 T_MAX 344
%token T_MIN 345 T_SUB 346 T_MODIFY 347 T_MODE 348 T_MONEY 349 T_NE 350 T_NOCOMPRESS 351
%token T_NOT 352 T_NULL 353 T_NUMBER 355 T_NOWAIT 356 T_OF 357 T_ON 358
%token T_OPEN 359 T_OPTION 360 T_OR 361 T_ORDER 362 T_OUTER 363 T_OUTERMARK 364
%token T_PCTFREE 365 T_PLUS 366 T_PRECISION 367 T_PRIMARY 368 T_PRIVILEGES 369 T_PUBLIC 370
%token T_QMARK 371 T_RAW 372 T_REAL 373 T_REFERENCES 375 T_RENAME 376
%token T_ROLLBACK 377 T_ROWID 378 T_RPAREN 379 T_RESOURCE 380 T_REVOKE 381 T_ROWNUM 382
%token T_SELECT 383 T_SET 384 T_SHARE 385 T_SIZE 386 T_SMALLINT 387 T_SOME 388 T_SPACE 389
%token T_STAR 390 T_STORAGE_ATTRIBUTES 391 T_STORAGE_MANAGER 392 T_STORE_IN_KAVORA 393
%token T_STATISTICS 394 T_SUM 396 T_SYNONYM 397 T_SYSDATE 398 T_SYSTIME 399
%token T_SYSTIMESTAMP 400 T_TABLE 401 T_TO 402 T_TRANSACTION 403 T_TIME 404 T_TIMESTAMP 405
%token T_TINYINT 406 T_UNION 407 T_INTERSECT 408 T_MINUS 409 T_UNIQUE 410 T_UPDATE 411
%token T_USING 412 T_USER 413 T_UID 414 T_VALUES 415 T_VARBINARY 416 T_VARCHAR 417 T_VIEW 418
%token T_WHERE 419 T_WITH 420 T_WORK 421
%token <name> T_IDENT 322
%token <num> T_INTEGER 354
%token <str> T_BITLIT 268 T_NUMLIT 374 T_STRING 395

%left T_UNION T_INTERSECT T_MINUS
%left T_OR
%left T_AND
%right T_NOT
%precedence T_EQ T_NE T_LT T_GT T_LE T_GE T_BETWEEN T_LIKE T_IN
%left T_PLUS T_SUB T_CONCAT
%left T_STAR T_DIVIDE
%precedence UMINUS
%precedence T_OUTERMARK

%type <qt> query_expression select_block query_body subquery insert_source
%type <rst> search_condition where_clause on_clause on_part where_part having_part having_clause
%type <et> condition value_expression primary value_primary literal literal_value
%type <et> signed_literal parameter column_reference aggregate_call function_call
%type <et> function_argument_part function_argument_list insert_value set_value
%type <et> call_argument escape_part aggregate_argument in_value_list
%type <ptr> comparison_operand in_values sort_key
%type <num> set_operator set_all_part quantifier_part comparison_operator between_operator
%type <num> like_operator in_operator not_part quantifier direction_part aggregate_name sign
%type <num> sign_part all_part delete_condition_part length_part scale_part
%type <pel> select_list select_item_list group_by_part group_by_clause grouping_column_list
%type <str> alias_part alias
%type <name> name column_word function_name correlation_part
%type <sel> sort_key_list order_by_part order_by_clause
%type <list> set_clause_list set_clause set_column_list set_value_list column_list_part
%type <list> column_name_list
%type <dtype> data_type data_type_part alter_type
%type <name> new_table_name referenced_table_name user_spec synonym_name old_object_name
%type <name> new_object_name statistics_target_part
%type <num> table_element_part tablespace_part pctfree_part store_in_part check_option_part
%type <num> grant_option_part unique_part hash_part compress_part public_part on_table_part
%type <num> nullability_part add_or_modify add_or_drop size_part lock_mode nowait_part
%type <num> privilege_word
%type <qt> as_query_part
%type <str> storage_manager_part storage_attributes_part file_name_part
%type <list> view_column_part view_column_list

%%

statement
    : data_statement
    | schema_statement
    | admin_statement
    ;

schema_statement
    : create_table_statement
    | create_view_statement
    | grant_statement
    ;

admin_statement
    : drop_table_statement
    | drop_index_statement
    | drop_view_statement
    | drop_synonym_statement
    | create_tablespace_statement
    | create_index_statement
    | create_synonym_statement
    | alter_table_statement
    | alter_tablespace_statement
    | alter_log_space_statement
    | lock_table_statement
    | grant_authority_statement
    | revoke_statement
    | revoke_authority_statement
    | rename_statement
    | create_link_statement
    | drop_link_statement
    | update_statistics_statement
    ;

data_statement
    : delete_statement
    | insert_statement
    | select_statement
    | update_statement
    | call_statement
    ;

/* ---------------------------------------------------------------------------------------- */
/* SELECT */

select_statement
    : query_expression { ACT(act_select_check($1)); } order_by_part for_update_part
        { ACT(act_select_stmt($1)); }
    ;

order_by_part
    : %empty { act_order_by(nullptr); $$ = nullptr; }
    | order_by_clause { act_order_by($1); $$ = $1; }
    ;

order_by_clause
    : T_ORDER T_BY { act_clause(CL_ORDERBY); } sort_key_list { $$ = $4; }
    ;

sort_key_list
    : sort_key { $$ = nullptr; ACT(act_sort_list($$, $1)); }
    | sort_key_list T_COMMA sort_key { $$ = $1; ACT(act_sort_list($$, $3)); }
    ;

sort_key
    : value_expression direction_part { ACT(act_sort_key($1, $2, $$)); }
    ;

direction_part
    : %empty { $$ = 0; }
    | T_ASC { $$ = 0; }
    | T_DESC { $$ = 1; }
    ;

for_update_part
    : %empty
    | T_FOR T_UPDATE nowait_part { ACT(act_for_update()); }
    | T_FOR T_UPDATE T_OF column_name_list nowait_part { ACT(act_for_update()); }
    ;

nowait_part
    : %empty { $$ = 0; }
    | T_NOWAIT { $$ = 1; }
    ;

/* ---------------------------------------------------------------------------------------- */
/* INSERT */

insert_statement
    : T_INSERT T_INTO table_name { ACT(act_insert_table()); }
      column_list_part { $<list>$ = $5; ACT(act_insert_columns($<list>$)); }
      insert_source { ACT(act_insert_stmt($<list>6, $5 == nullptr, $7)); }
    ;

insert_source
    : T_VALUES T_LPAREN insert_value_list T_RPAREN { $$ = nullptr; }
    | query_expression { ACT(act_query_tree($1, $$)); }
    ;

insert_value_list
    : insert_value
    | insert_value_list T_COMMA insert_value
    ;

insert_value
    : literal_value { psr_addexpr($1); $$ = $1; }
    | T_NULL { ACT(act_null_value($$)); psr_addexpr($$); }
    ;

column_list_part
    : %empty { $$ = nullptr; }
    | T_LPAREN column_name_list T_RPAREN { $$ = $2; }
    ;

column_name_list
    : name { $$ = nullptr; ACT(act_name_list($$, $1)); }
    | column_name_list T_COMMA name { $$ = $1; ACT(act_name_list($$, $3)); }
    ;

/* ---------------------------------------------------------------------------------------- */
/* DELETE and UPDATE */

delete_statement
    : delete_head delete_condition_part { ACT(act_delete_stmt($2)); }
    ;

delete_head
    : T_DELETE T_FROM table_name { ACT(act_dml_head(4)); }
    ;

delete_condition_part
    : %empty { $$ = 0; }
    | where_clause { psr_cur_blk().where = $1; $$ = 1; }
    | T_WHERE T_CURRENT T_OF name { ACT(act_current_of($4)); $$ = 2; }
    ;

update_statement
    : update_head delete_condition_part { ACT(act_update_stmt($2)); }
    ;

update_head
    : T_UPDATE table_name { ACT(act_dml_head(3)); } T_SET { act_clause(CL_SET); }
      set_clause_list { ACT(act_set_list($6)); }
    ;

set_clause_list
    : set_clause
    | set_clause_list T_COMMA set_clause { $$ = act_list_join($1, $3); }
    ;

set_clause
    : name T_EQ set_value { ACT(act_set_item($1, $3, $$)); }
    | T_LPAREN set_column_list T_RPAREN T_EQ T_LPAREN set_value_list T_RPAREN
        { ACT(act_set_items($2, $6, $$)); }
    | T_LPAREN set_column_list T_RPAREN T_EQ T_LPAREN query_expression
        { ACT(act_set_subquery($2, $6, $<list>$)); } T_RPAREN { $$ = $<list>7; }
    ;

set_column_list
    : name { $$ = nullptr; ACT(act_name_list($$, $1)); }
    | set_column_list T_COMMA name { $$ = $1; ACT(act_name_list($$, $3)); }
    ;

set_value_list
    : set_value { $$ = nullptr; ACT(act_ptr_list($$, $1)); }
    | set_value_list T_COMMA set_value { $$ = $1; ACT(act_ptr_list($$, $3)); }
    ;

set_value
    : value_expression
    | T_NULL { $$ = nullptr; }
    ;

/* ---------------------------------------------------------------------------------------- */
/* CALL */

call_statement
    : T_CALL name { name_set(psr_cur_env->procname, $2); } T_LPAREN call_argument_part T_RPAREN
        { ACT(act_call_stmt()); }
    ;

call_argument_part
    : %empty
    | call_argument_list
    ;

call_argument_list
    : call_argument
    | call_argument_list T_COMMA call_argument
    ;

call_argument
    : signed_literal { psr_addexpr($1); $$ = $1; }
    | parameter { psr_addexpr($1); $$ = $1; }
    | T_NULL { ACT(act_null_value($$)); psr_addexpr($$); }
    ;

/* ---------------------------------------------------------------------------------------- */
/* CREATE TABLE */

create_table_statement
    : T_CREATE T_TABLE new_table_name { ACT(act_create_table_check($3)); }
      table_element_part { ACT(act_column_types_check($5)); }
      tablespace_part pctfree_part store_in_part as_query_part storage_manager_part
      storage_attributes_part
        { ACT(act_create_table($3, $7, $8, $9, $10, $11, $12)); }
    ;

new_table_name
    : name T_DOT name { act_new_table_name($1); name_set($$, $3); }
    | name { act_new_table_name(nullptr); name_set($$, $1); }
    ;

table_element_part
    : %empty { $$ = 0; }
    | T_LPAREN table_element_list T_RPAREN { $$ = 1; }
    ;

table_element_list
    : table_element
    | table_element_list T_COMMA table_element
    ;

table_element
    : column_definition
    | T_COLGROUP name T_LPAREN column_name_list T_RPAREN { ACT(act_column_group($2, $4)); }
    | constraint_name_part table_constraint
    ;

column_definition
    : name { ACT(act_column_name($1)); } data_type_part { act_column_defined($1, $3); }
      column_constraint_part { ACT(act_column_end()); }
    ;

data_type_part
    : %empty { $$.name[0] = '\0'; $$.size = 0; }
    | data_type
    ;

column_constraint_part
    : %empty
    | column_constraint_list
    ;

column_constraint_list
    : constraint_name_part column_constraint
    | column_constraint_list constraint_name_part column_constraint
    ;

column_constraint
    : T_NOT T_NULL { ACT(act_not_null(0)); }
    | T_NOT T_NULL T_UNIQUE { ACT(act_not_null(1)); }
    | T_NOT T_NULL T_PRIMARY T_KEY { ACT(act_not_null(2)); }
    | T_REFERENCES referenced_table_name column_list_part { ACT(act_column_references($3)); }
    | T_DEFAULT default_value
    | check_constraint
    ;

default_value
    : signed_literal { ACT(act_default_literal($1)); }
    | T_USER { ACT(act_default_kind(2)); }
    | T_NULL { ACT(act_default_kind(3)); }
    | T_SYSDATE { ACT(act_default_kind(4)); }
    | T_UID { ACT(act_default_kind(7)); }
    | T_SYSTIME { ACT(act_default_kind(5)); }
    | T_SYSTIMESTAMP { ACT(act_default_kind(6)); }
    ;

constraint_name_part
    : %empty { act_constraint_name(nullptr); }
    | T_CONSTRAINT name { act_constraint_name($2); }
    ;

table_constraint
    : T_UNIQUE T_LPAREN column_name_list T_RPAREN { ACT(act_table_key(1, $3)); }
    | T_PRIMARY T_KEY T_LPAREN column_name_list T_RPAREN { ACT(act_table_key(0, $4)); }
    | T_FOREIGN T_KEY T_LPAREN column_name_list T_RPAREN T_REFERENCES referenced_table_name
      column_list_part { ACT(act_table_foreign_key($4, $8)); }
    | check_constraint
    ;

check_constraint
    : T_CHECK { ACT(act_check_start()); } T_LPAREN search_condition T_RPAREN
        { ACT(act_check($4)); }
    ;

referenced_table_name
    : name T_DOT name { act_referenced_table($1, $3); name_set($$, $3); }
    | name { act_referenced_table(nullptr, $1); name_set($$, $1); }
    ;

tablespace_part
    : %empty { ACT(act_tablespace(nullptr, $$)); }
    | T_TABLE T_SPACE name { ACT(act_tablespace($3, $$)); }
    ;

pctfree_part
    : %empty { $$ = 20; }
    | T_PCTFREE T_INTEGER { ACT(act_pctfree($2, $$)); }
    ;

store_in_part
    : %empty { $$ = 0; }
    | T_STORE_IN_KAVORA { $$ = 1; }
    ;

as_query_part
    : %empty { $$ = nullptr; }
    | T_AS { ACT(act_as_start()); } query_expression { act_as_end(yychar); $$ = $3; }
    ;

storage_manager_part
    : %empty { $$ = nullptr; }
    | T_STORAGE_MANAGER T_STRING { $$ = $2; }
    ;

storage_attributes_part
    : %empty { $$ = nullptr; }
    | T_STORAGE_ATTRIBUTES T_STRING { $$ = $2; }
    ;

/* ---------------------------------------------------------------------------------------- */
/* CREATE VIEW */

create_view_statement
    : T_CREATE T_VIEW new_table_name { ACT(act_view_name($3)); } view_column_part T_AS
      { act_view_save_start(); } query_expression { ACT(act_view_query($8, $5)); }
      check_option_part { ACT(act_create_view($3, $5, $8, $10)); }
    ;

view_column_part
    : %empty { $$ = nullptr; }
    | T_LPAREN view_column_list T_RPAREN { $$ = $2; }
    ;

view_column_list
    : name { $$ = nullptr; ACT(act_view_column($$, $1)); }
    | view_column_list T_COMMA name { $$ = $1; ACT(act_view_column($$, $3)); }
    ;

check_option_part
    : %empty { $$ = 0; }
    | T_WITH T_CHECK T_OPTION { $$ = 1; }
    ;

/* ---------------------------------------------------------------------------------------- */
/* GRANT and REVOKE */

grant_statement
    : T_GRANT privileges T_ON table_name { ACT(act_grant_table(0)); } T_TO grantee_list
      grant_option_part { ACT(act_grant_stmt($8, 0)); }
    ;

revoke_statement
    : T_REVOKE privileges T_ON table_name { ACT(act_grant_table(1)); } T_FROM grantee_list
        { ACT(act_grant_stmt(0, 1)); }
    ;

privileges
    : T_ALL privileges_word_part { act_privilege(PRIV_ALL, nullptr); }
    | privilege_list
    ;

privileges_word_part
    : %empty
    | T_PRIVILEGES
    ;

privilege_list
    : privilege
    | privilege_list T_COMMA privilege
    ;

privilege
    : privilege_word { act_privilege($1, nullptr); }
    | T_UPDATE column_list_part { act_privilege(PRIV_UPDATE, $2); }
    | T_REFERENCES column_list_part { act_privilege(PRIV_REFERENCES, $2); }
    ;

privilege_word
    : T_ALTER { $$ = PRIV_ALTER; }
    | T_INDEX { $$ = PRIV_INDEX; }
    | T_SELECT { $$ = PRIV_SELECT; }
    | T_INSERT { $$ = PRIV_INSERT; }
    | T_DELETE { $$ = PRIV_DELETE; }
    ;

grantee_list
    : grantee
    | grantee_list T_COMMA grantee
    ;

grantee
    : T_PUBLIC { ACT(act_grantee("public")); }
    | user_spec { ACT(act_grantee($1)); }
    ;

user_spec
    : T_IDENT { ACT(act_user_name($1, nullptr, nullptr, $$)); }
    | T_IDENT T_AT T_IDENT T_AT T_IDENT { ACT(act_user_name($1, $3, $5, $$)); }
    | T_STRING { ACT(act_user_name($1, nullptr, nullptr, $$)); }
    ;

grant_option_part
    : %empty { $$ = 0; }
    | T_WITH T_GRANT T_OPTION { $$ = 1; }
    ;

grant_authority_statement
    : T_GRANT authority_list T_TO authority_user_list { ACT(act_grant_authority(0)); }
    ;

revoke_authority_statement
    : T_REVOKE authority_list T_FROM authority_user_list { ACT(act_grant_authority(1)); }
    ;

authority_list
    : authority
    | authority_list T_COMMA authority
    ;

authority
    : T_DBA { act_authority(1); }
    | T_RESOURCE { act_authority(0); }
    ;

authority_user_list
    : user_spec { ACT(act_authority_user($1)); }
    | authority_user_list T_COMMA user_spec { ACT(act_authority_user($3)); }
    ;

/* ---------------------------------------------------------------------------------------- */
/* DROP */

drop_table_statement
    : T_DROP T_TABLE table_name { ACT(act_drop_table(0)); }
    ;

drop_view_statement
    : T_DROP T_VIEW table_name { ACT(act_drop_table(1)); }
    ;

drop_index_statement
    : T_DROP T_INDEX index_name { ACT(act_drop_index_check()); } on_table_part
        { ACT(act_drop_index($5)); }
    ;

index_name
    : name { act_index_name(nullptr, $1); }
    | name T_DOT name { act_index_name($1, $3); }
    ;

on_table_part
    : %empty { $$ = 0; }
    | T_ON table_name { $$ = 1; }
    ;

drop_synonym_statement
    : T_DROP public_part T_SYNONYM synonym_name { ACT(act_drop_synonym($2, $4)); }
    ;

drop_link_statement
    : T_DROP public_part T_DATABASE T_LINK name { ACT(act_drop_link($2, $5)); }
    ;

public_part
    : %empty { $$ = 0; }
    | T_PUBLIC { $$ = 1; }
    ;

synonym_name
    : name T_DOT name { act_object_owner($1); name_set($$, $3); }
    | name { act_object_owner(nullptr); name_set($$, $1); }
    ;

/* ---------------------------------------------------------------------------------------- */
/* CREATE INDEX, SYNONYM, DATABASE LINK, TABLE SPACE */

create_index_statement
    : T_CREATE unique_part hash_part T_INDEX { act_index_start($2, $3); } name
      { ACT(act_index_name_check($6)); } T_ON table_name { ACT(act_index_table_check()); }
      T_LPAREN index_column_list T_RPAREN { ACT(act_index_columns_check()); }
      compress_part pctfree_part { ACT(act_create_index($15, $16)); }
    ;

unique_part
    : %empty { $$ = 0; }
    | T_UNIQUE { $$ = 1; }
    ;

hash_part
    : %empty { $$ = 0; }
    | T_HASH { $$ = 1; }
    ;

index_column_list
    : index_column
    | index_column_list T_COMMA index_column
    ;

index_column
    : name direction_part { ACT(act_index_column($1, $2)); }
    ;

compress_part
    : %empty { $$ = 0; }
    | T_COMPRESS { $$ = 0; }
    | T_NOCOMPRESS { $$ = 1; }
    ;

create_synonym_statement
    : T_CREATE public_part T_SYNONYM synonym_name { ACT(act_synonym_check($2, $4)); }
      T_FOR synonym_target { ACT(act_create_synonym($2, $4)); }
    ;

synonym_target
    : object_name link_part { ACT(act_synonym_target()); }
    ;

object_name
    : name { act_table_name(nullptr, nullptr, nullptr, $1); }
    | name T_DOT name { act_table_name($1, nullptr, nullptr, $3); }
    ;

create_link_statement
    : T_CREATE public_part T_DATABASE T_LINK name { ACT(act_link_check($2, $5)); }
      connect_part T_USING T_STRING { ACT(act_create_link($2, $5, $9)); }
    ;

/* The password goes into the link record; its copies in the parser's values go at once. */
connect_part
    : %empty { act_connect("", nullptr); }
    | T_CONNECT T_TO name { act_connect($3, nullptr); }
    | T_CONNECT T_TO name T_IDENTIFIED T_BY name
        {
          act_connect($3, $6);
          explicit_bzero($6, sizeof $6);
          if (yychar == PSR_YYEMPTY)
              explicit_bzero(&yylval, sizeof yylval);
        }
    ;

create_tablespace_statement
    : T_CREATE T_TABLE T_SPACE name { ACT(act_create_tablespace($4)); }
    ;

/* ---------------------------------------------------------------------------------------- */
/* ALTER TABLE, ALTER TABLE SPACE, ALTER LOG SPACE */

alter_table_statement
    : T_ALTER T_TABLE table_name { ACT(act_alter_table_check()); } alter_action
    ;

alter_action
    : add_or_modify alter_column { ACT(act_alter_columns($1)); }
    | add_or_modify T_LPAREN alter_column_list T_RPAREN { ACT(act_alter_columns($1)); }
    | add_or_drop T_CONSTRAINT name { ACT(act_alter_constraint($1, $3)); }
    ;

add_or_modify
    : T_ADD { $$ = 0; }
    | T_MODIFY { $$ = 1; }
    ;

add_or_drop
    : T_ADD { $$ = 2; }
    | T_DROP { $$ = 3; }
    ;

alter_column_list
    : alter_column
    | alter_column_list T_COMMA alter_column
    ;

alter_column
    : name alter_type nullability_part { ACT(act_alter_column($1, $2, $3)); }
    ;

/* A column of MODIFY may change its nullability alone. */
alter_type
    : %empty { $$.name[0] = '\0'; $$.size = 0; }
    | data_type
    ;

nullability_part
    : %empty { $$ = -1; }
    | T_NULL { $$ = 0; }
    | T_NOT T_NULL { $$ = 1; }
    ;

alter_tablespace_statement
    : T_ALTER T_TABLE T_SPACE name T_ADD T_FILE file_name_part size_part
        { ACT(act_alter_tablespace($4, $7, $8)); }
    ;

alter_log_space_statement
    : T_ALTER T_LOG T_SPACE T_ADD T_FILE file_name_part size_part
        { ACT(act_alter_log_space($6, $7)); }
    ;

file_name_part
    : %empty { $$ = nullptr; }
    | T_STRING
    ;

size_part
    : %empty { $$ = -1; }
    | T_SIZE T_INTEGER { $$ = $2; }
    ;

/* ---------------------------------------------------------------------------------------- */
/* LOCK TABLE, RENAME, UPDATE STATISTICS */

lock_table_statement
    : T_LOCK T_TABLE lock_table_list T_IN lock_mode T_MODE nowait_part
        { ACT(act_lock_table($5, $7)); }
    ;

lock_table_list
    : table_name { ACT(act_lock_add()); }
    | lock_table_list T_COMMA table_name { ACT(act_lock_add()); }
    ;

lock_mode
    : T_SHARE { $$ = 0; }
    | T_EXCLUSIVE { $$ = 2; }
    ;

rename_statement
    : T_RENAME old_object_name T_TO new_object_name { ACT(act_rename($2, $4)); }
    ;

old_object_name
    : name { act_statement_owner(nullptr); name_set($$, $1); }
    | name T_DOT name { act_statement_owner($1); name_set($$, $3); }
    ;

new_object_name
    : name { act_other_owner(nullptr); name_set($$, $1); }
    | name T_DOT name { act_other_owner($1); name_set($$, $3); }
    ;

update_statistics_statement
    : T_UPDATE T_STATISTICS statistics_target_part
        { ACT(act_update_statistics($3[0] ? $3 : nullptr)); }
    ;

statistics_target_part
    : %empty { $$[0] = '\0'; }
    | T_FOR name { act_statement_owner(nullptr); name_set($$, $2); }
    | T_FOR name T_DOT name { act_statement_owner($2); name_set($$, $4); }
    ;

/* ---------------------------------------------------------------------------------------- */
/* Query expressions */

query_expression
    : select_block
    | T_LPAREN query_expression T_RPAREN { $$ = $2; }
    | query_expression set_operator set_all_part { ACT(act_setop_check()); } query_expression
        %prec T_UNION
        { ACT(act_setop($1, $2, $3, $5, $$)); }
    ;

set_operator
    : T_UNION { $$ = 0; }
    | T_INTERSECT { $$ = 1; }
    | T_MINUS { $$ = 2; }
    ;

set_all_part
    : %empty { $$ = 0; }
    | T_ALL { $$ = 1; }
    ;

select_block
    : T_SELECT { ACT(act_query_start()); } query_body { $$ = $3; }
    ;

query_body
    : quantifier_part { ACT(act_select_list_start($1)); } select_list
        { psr_cur_blk().selist = $3; } table_expression
        { ACT(act_query_spec_end($$)); }
    ;

quantifier_part
    : %empty { $$ = 0; }
    | T_ALL { $$ = 0; }
    | T_DISTINCT { $$ = 1; }
    ;

select_list
    : select_item_list
    | T_STAR { $$ = psr_new_pelist(); }
    ;

select_item_list
    : value_expression alias_part { $$ = psr_get_plist($1, $2); }
    | select_item_list T_COMMA value_expression alias_part
        { $$ = psr_append_pitem($1, $3, $4); }
    ;

alias_part
    : %empty { $$ = nullptr; }
    | alias
    | T_AS alias { $$ = $2; }
    ;

alias
    : T_IDENT { ACT(act_alias($1, $$)); }
    | T_STRING
    ;

table_expression
    : from_clause where_part { psr_cur_blk().where = $2; ACT(act_join_and_where()); }
      group_by_part { psr_cur_blk().grplist = $4; ACT(act_grouping_check()); }
      having_part { ACT(act_table_expression($6)); }
    ;

from_clause
    : T_FROM { act_clause(CL_FROM); } table_reference_list { ACT(act_from_end()); }
    ;

table_reference_list
    : table_reference
    | table_reference_list T_COMMA table_reference
    | table_reference_list T_COMMA T_OUTER table_reference { ACT(act_outer_table()); }
    | table_reference_list T_COMMA T_OUTER { ACT(act_outer_group_start($<ptr>$)); }
      T_LPAREN table_reference_list T_RPAREN { ACT(act_outer_group_end($<ptr>4)); }
    | table_reference_list T_LEFT T_OUTER T_JOIN table_reference { ACT(act_outer_table()); }
      on_part { ACT(act_join_on($7)); }
    ;

on_part
    : %empty { $$ = nullptr; }
    | on_clause
    ;

on_clause
    : T_ON { act_clause(CL_WHERE); } search_condition { $$ = $3; }
    ;

table_reference
    : table_path correlation_part { ACT(act_table_reference($2)); }
    ;

table_path
    : name link_part { act_table_path(nullptr, nullptr, nullptr, $1); }
    | name T_DOT name link_part { act_table_path($1, nullptr, nullptr, $3); }
    | name T_AT name T_AT name T_DOT name link_part { ACT(act_table_path($1, $3, $5, $7)); }
    ;

link_part
    : %empty { act_link(nullptr); }
    | T_AT name { act_link($2); }
    ;

correlation_part
    : %empty { $$[0] = '\0'; }
    | T_AS name { name_set($$, $2); }
    | name
    ;

where_part
    : %empty { $$ = nullptr; }
    | where_clause
    ;

where_clause
    : T_WHERE { act_clause(CL_WHERE); } search_condition { $$ = $3; }
    ;

group_by_part
    : %empty { $$ = nullptr; }
    | group_by_clause
    ;

group_by_clause
    : T_GROUP T_BY { act_clause(CL_GROUPBY); } grouping_column_list { $$ = $4; }
    ;

grouping_column_list
    : column_reference { $$ = psr_get_plist($1, nullptr); }
    | grouping_column_list T_COMMA column_reference { $$ = psr_append_pitem($1, $3, nullptr); }
    ;

having_part
    : %empty { $$ = nullptr; }
    | having_clause
    ;

having_clause
    : T_HAVING { ACT(act_having_start()); } search_condition { $$ = $3; }
    ;

subquery
    : T_LPAREN subquery_start query_expression { ACT(act_subquery_end($3)); } T_RPAREN
        { $$ = $3; psr_cur_env->subq_seen = 1; }
    ;

subquery_start
    : %empty { ACT(act_open_level()); }
    ;

table_name
    : name T_DOT name { act_table_name($1, nullptr, nullptr, $3); }
    | name { act_table_name(nullptr, nullptr, nullptr, $1); }
    | name T_AT name T_AT name T_DOT name { ACT(act_table_name($1, $3, $5, $7)); }
    ;

name
    : T_IDENT
    ;

/* ---------------------------------------------------------------------------------------- */
/* Conditions */

search_condition
    : condition { ACT(act_search_condition($1, $$)); }
    ;

condition
    : T_LPAREN condition T_RPAREN { ACT(act_paren($2)); $$ = $2; }
    | condition T_OR { ACT(act_logop_start($1)); } condition { ACT(act_logop($1, 1, $4, $$)); }
    | condition T_AND { ACT(act_logop_start($1)); } condition { ACT(act_logop($1, 0, $4, $$)); }
    | T_NOT { ACT(act_not_start()); } condition { $$ = act_not($3); }
    | condition comparison_operator { ACT(act_cmp_start($1, $<num>$)); } comparison_operand
        { ACT(act_comparison($1, $2, $<num>3, $4, $$)); }
    | condition between_operator { ACT(act_pred_start($1, 1, $<num>$)); }
      value_expression T_AND value_expression
        { ACT(act_between($1, $2, $<num>3, $4, $6, $$)); }
    | condition T_OUTERMARK comparison_operator value_expression %prec T_EQ
        { ACT(act_left_outer($1, $3, $4, $$)); }
    | condition like_operator { ACT(act_pred_start($1, 0, $<num>$)); } literal_value escape_part
        { ACT(act_like($1, $2, $<num>3, $4, $5, $$)); }
    | column_reference T_IS not_part T_NULL { ACT(act_is_null($1, $3, $$)); }
    | condition in_operator { ACT(act_pred_start($1, 0, $<num>$)); } in_values
        { ACT(act_in($1, $2, $<num>3, $4, $$)); }
    | T_EXISTS { ACT(act_exists_start()); } subquery { ACT(act_exists($3, $$)); }
    | condition T_CONCAT { ACT(act_value_start($1)); } value_expression
        { ACT(act_concat($1, $4, $$)); }
    | condition T_PLUS { ACT(act_value_start($1)); } value_expression
        { ACT(act_arith($1, 0, $4, $$)); }
    | condition T_SUB { ACT(act_value_start($1)); } value_expression
        { ACT(act_arith($1, 1, $4, $$)); }
    | condition T_STAR { ACT(act_value_start($1)); } value_expression
        { ACT(act_arith($1, 2, $4, $$)); }
    | condition T_DIVIDE { ACT(act_value_start($1)); } value_expression
        { ACT(act_arith($1, 3, $4, $$)); }
    | sign condition %prec UMINUS { ACT(act_sign_condition($1, $2, $$)); }
    | primary
    ;

comparison_operator
    : T_EQ { $$ = 0; }
    | T_NE { $$ = 1; }
    | T_LT { $$ = 2; }
    | T_GT { $$ = 3; }
    | T_LE { $$ = 4; }
    | T_GE { $$ = 5; }
    ;

between_operator
    : T_BETWEEN { $$ = 10; }
    | T_NOT T_BETWEEN { $$ = 11; }
    ;

like_operator
    : T_LIKE { $$ = 8; }
    | T_NOT T_LIKE { $$ = 9; }
    ;

in_operator
    : T_IN { $$ = 6; }
    | T_NOT T_IN { $$ = 7; }
    ;

not_part
    : %empty { $$ = 0; }
    | T_NOT { $$ = 1; }
    ;

comparison_operand
    : value_expression %prec T_EQ { psr_cur_env->subq_seen = 0; $$ = $1; }
    | value_expression T_OUTERMARK { ACT(act_right_mark()); psr_cur_env->subq_seen = 0; $$ = $1; }
    | T_LPAREN { ACT(act_open_level()); } query_expression T_RPAREN
        { ACT(act_operand_subquery($3, 2)); $$ = $3; }
    | quantifier { ACT(act_quantified_check()); } T_LPAREN { ACT(act_open_level()); }
      query_expression T_RPAREN { ACT(act_operand_subquery($5, $1)); $$ = $5; }
    | T_NULL { psr_cur_env->subq_seen = 0; ACT(act_null_operand($$)); }
    ;

quantifier
    : T_ALL { $$ = 0; }
    | T_ANY { $$ = 1; }
    | T_SOME { $$ = 1; }
    ;

escape_part
    : %empty { $$ = nullptr; }
    | T_ESCAPE literal_value { $$ = $2; }
    ;

in_values
    : subquery { $$ = $1; }
    | T_LPAREN in_value_list T_RPAREN { psr_cur_env->subq_seen = 0; $$ = $2; }
    ;

in_value_list
    : literal_value
    | in_value_list T_COMMA literal_value { $$ = act_chain($1, $3); }
    ;

/* ---------------------------------------------------------------------------------------- */
/* Value expressions */

value_expression
    : T_LPAREN value_expression T_RPAREN { $$ = $2; }
    | value_expression T_CONCAT value_expression { ACT(act_concat($1, $3, $$)); }
    | value_expression T_PLUS value_expression { ACT(act_arith($1, 0, $3, $$)); }
    | value_expression T_SUB value_expression { ACT(act_arith($1, 1, $3, $$)); }
    | value_expression T_STAR value_expression { ACT(act_arith($1, 2, $3, $$)); }
    | value_expression T_DIVIDE value_expression { ACT(act_arith($1, 3, $3, $$)); }
    | sign value_expression %prec UMINUS { ACT(act_sign($1, $2, $$)); }
    | primary
    ;

sign
    : T_PLUS { $$ = 0; }
    | T_SUB { $$ = 1; }
    ;

sign_part
    : %empty { $$ = 0; }
    | sign
    ;

primary
    : value_primary
    | column_reference
    | aggregate_call
    | function_call
    ;

value_primary
    : parameter
    | literal
    | T_USER { ACT(act_function("user", nullptr, $$)); }
    | T_SYSDATE { ACT(act_function("sysdate", nullptr, $$)); }
    | T_SYSTIME { ACT(act_function("systime", nullptr, $$)); }
    | T_SYSTIMESTAMP { ACT(act_function("systimestamp", nullptr, $$)); }
    | T_UID { ACT(act_function("uid", nullptr, $$)); }
    ;

literal_value
    : parameter
    | signed_literal
    | T_USER { ACT(act_function("user", nullptr, $$)); }
    | T_SYSDATE { ACT(act_function("sysdate", nullptr, $$)); }
    | T_SYSTIME { ACT(act_function("systime", nullptr, $$)); }
    | T_SYSTIMESTAMP { ACT(act_function("systimestamp", nullptr, $$)); }
    | T_UID { ACT(act_function("uid", nullptr, $$)); }
    ;

parameter
    : parameter_marker indicator_part { ACT(act_parameter($$)); }
    ;

indicator_part
    : %empty
    | T_INDICATOR parameter_marker
    | parameter_marker
    ;

parameter_marker
    : T_COLON name
    | T_COLON T_INTEGER
    | T_QMARK
    ;

aggregate_call
    : aggregate_name T_LPAREN { ACT(act_aggregate_start()); } aggregate_argument T_RPAREN
        { ACT(act_aggregate($1, $4, $$)); }
    ;

aggregate_name
    : T_AVG { $$ = 4; }
    | T_MAX { $$ = 0; }
    | T_MIN { $$ = 1; }
    | T_SUM { $$ = 3; }
    | T_COUNT { $$ = 2; }
    ;

aggregate_argument
    : T_STAR { psr_cur_env->dist_arg = 0; $$ = nullptr; }
    | T_DISTINCT column_reference { ACT(act_distinct_argument($2)); $$ = $2; }
    | all_part value_expression { psr_cur_env->dist_arg = 0; $$ = $2; }
    ;

all_part
    : %empty { $$ = 0; }
    | T_ALL { $$ = 1; }
    ;

function_call
    : function_name T_LPAREN function_argument_part T_RPAREN { ACT(act_function($1, $3, $$)); }
    | T_CAST T_LPAREN function_argument_part T_RPAREN { ACT(act_function("convert", $3, $$)); }
    ;

function_name
    : T_IDENT
    ;

function_argument_part
    : %empty { $$ = nullptr; }
    | function_argument_list
    ;

function_argument_list
    : value_expression
    | function_argument_list T_COMMA value_expression { $$ = act_chain($1, $3); }
    | value_expression T_AS data_type { ACT(act_cast_argument($1, $3, $$)); }
    ;

column_reference
    : name T_AT name T_AT name T_DOT name T_DOT column_word
        { ACT(act_column_reference($1, $3, $5, $7, $9, $$)); }
    | name T_DOT name T_DOT column_word
        { ACT(act_column_reference($1, nullptr, nullptr, $3, $5, $$)); }
    | name T_DOT column_word
        { ACT(act_column_reference(nullptr, nullptr, nullptr, $1, $3, $$)); }
    | column_word
        { ACT(act_column_reference(nullptr, nullptr, nullptr, nullptr, $1, $$)); }
    ;

column_word
    : T_IDENT
    | T_ROWID { name_set($$, "rowid"); }
    | T_ROWNUM { ACT(act_fail(ST_NOTIMPL)); }
    ;

signed_literal
    : sign_part T_INTEGER { ACT(act_integer($1, $2, $$)); }
    | sign_part T_NUMLIT { ACT(act_numeric($1, $2, $$)); }
    | T_STRING { ACT(act_const($1, 1, $$)); }
    | T_BITLIT { ACT(act_const($1, 2, $$)); }
    ;

literal
    : T_INTEGER { ACT(act_integer(0, $1, $$)); }
    | T_NUMLIT { ACT(act_numeric(0, $1, $$)); }
    | T_STRING { ACT(act_const($1, 1, $$)); }
    ;

/* ---------------------------------------------------------------------------------------- */
/* Data types */

data_type
    : T_CHAR length_part { ACT(act_dtype("character", $2, 1, $$)); }
    | T_BINARY length_part { ACT(act_dtype("binary", $2, 1, $$)); }
    | T_VARCHAR length_part { ACT(act_dtype("varchar", $2, 1, $$)); }
    | T_LVARBINARY { ACT(act_dtype("lvarbinary", 230400, 0, $$)); }
    | T_LVARCHAR { ACT(act_dtype("lvarchar", 230400, 0, $$)); }
    | T_NUMBER precision_part { ACT(act_dtype("numeric", psr_cur_env->dtype.size, 0, $$)); }
    | T_DEC precision_part { ACT(act_dtype("decimal", psr_cur_env->dtype.size, 0, $$)); }
    | T_INT { ACT(act_dtype("integer", 1024, 0, $$)); }
    | T_BIGINT { ACT(act_dtype("bigint", 2048, 0, $$)); }
    | T_SMALLINT { ACT(act_dtype("smallint", 512, 0, $$)); }
    | T_BIT { ACT(act_dtype("bit", 256, 0, $$)); }
    | T_TINYINT { ACT(act_dtype("tinyint", 256, 0, $$)); }
    | T_FLOAT length_part { ACT(act_dtype("float", $2 < 0 ? 2048 : $2, $2 >= 0, $$)); }
    | T_REAL { ACT(act_dtype("real", 1024, 0, $$)); }
    | T_DOUBLE T_PRECISION { ACT(act_dtype("double", 2048, 0, $$)); }
    | T_MONEY length_part { ACT(act_money($2, $$)); }
    | T_DATE { ACT(act_dtype("date", 1024, 0, $$)); }
    | T_TIME { ACT(act_dtype("time", 1024, 0, $$)); }
    | T_TIMESTAMP { ACT(act_dtype("timestamp", 2048, 0, $$)); }
    | T_VARBINARY length_part { ACT(act_dtype("varbinary", $2, 1, $$)); }
    | T_RAW length_part { ACT(act_dtype("raw", $2, 1, $$)); }
    ;

length_part
    : %empty { $$ = -1; }
    | T_LPAREN T_INTEGER T_RPAREN { $$ = $2; }
    ;

precision_part
    : %empty { psr_cur_env->dtype.size = 32 * 256; }
    | T_LPAREN T_INTEGER scale_part T_RPAREN { ACT(act_precision($2, $3)); }
    ;

scale_part
    : %empty { $$ = 0; }
    | T_COMMA T_INTEGER { $$ = $2; }
    ;

%%

int parse() { return psr_yyparse(); }
