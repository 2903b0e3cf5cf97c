// The statement manager: compiled statements, their cache, and the requests that drive them.
//
//   stmtinfo               the record of one cached statement: key, transaction, heaps, cursor
//   ssm_mgrinit            start-up: statement cache, record pool, transaction manager, cursors
//   ssm_get_tree           the compiled statement of a key; compiles the text on a miss
//   ssm_prepare            request 0: compiles anew and keeps the text in the statement segment
//   ssm_free_tree          releases a record's compiled statement (the record stays cached)
//   ssm_check_dict_version releases a statement compiled under an older catalog version
//   ssm_stmt_end           marks the compiled statements of an ended Stmtuid reusable
//   ssm_execute            request 1; ssm_getioparams its output parameters
//   ssm_select             request 7: a single-row query
//   ssm_describe, ssm_describe_param   requests 3 and 4
//   ssm_execute_internal, ssm_prepexec_internal   the engine's own statements
//   ssm_open, ssm_fetch, ssm_close     requests 2, 5, 6: cursors
//   ssm_fetchtid           request 9: the row id of a cursor's current row
//   ssm_fetchtid_1         the same for a cursor named by a positioned UPDATE or DELETE
//   ssm_retrv_iparams, ssm_free_iparams   input parameters rebuilt from a cursor segment
//   ssm_getdata            request 8: a piece of a long value
//   Ssm_err, err_hook      the error routine and the common error hook
//   ssm_stmtinfo_alloc, ssm_stmtinfo_free   the record pool
//   ssm_first_word_is      whether a text begins with a keyword
//   ssm_save_stmt, ssm_unsave_stmt   the long-text store (empty)
//   ssm_curtbl             the open-cursor table
//
// Every request resets its SQLCA first and answers a status; a failure is also the SQLCA's
// code where the routine says so. A request names its statement by its Stmtuid (U) and a
// dynamic byte (D): 1 for a statement executed directly, whose text the engine keeps in the
// statement segment and compiles under a key of its own; 0 for a prepared one, compiled under
// U. Outside internal runs (ssm_internal_depth 0) the requests keep per-transaction state in
// two transaction data segments owned by U, so they need a begun transaction.
//
// A record whose statement has an open cursor, or that a request is driving, is never evicted
// from the cache; the cache then evicts the least recently used record that is free.
#pragma once

#include "engine/runtime/heap.h"
#include "engine/runtime/status.h"
#include "engine/runtime/uid.h"

#include <cstdint>

class sql_cmd_t;
class ssm_curtbl_t;
class gc_t;
struct SQLDA;

// Codes of the statement manager.
constexpr int ST_NOT_PREPARED = -20036;  // "Statement not prepared"
constexpr int ST_EXEC_SELECT = -20037;   // "Executing select statement"
constexpr int ST_CURSOR_OPEN = -20038;   // "Cursor not closed"
constexpr int ST_NOT_SELECT = -20039;    // "Open for non select statement"
constexpr int ST_CURSOR_CLOSED = -20040; // "Cursor not opened"
constexpr int ST_ARRAY_SIZE = -20044;    // "Array size too high"
constexpr int ST_MANY_ROWS = -20098;     // "More than one row selected by the query"
constexpr int ST_NOT_ON_ROW = -20099;    // "Cursor not positioned on a valid row"
constexpr int ST_CURTBL_FULL = -20125;   // the open-cursor table is full

constexpr int SSM_MIN_CACHED = 100;    // CACHED_STATEMENTS: default and least value
constexpr int SSM_MIN_CURSORS = 10;    // OPEN_CURSORS: default and least value
constexpr int SSM_KEPT_TEXT = 450;     // longest text kept in the statement segment
constexpr int SSM_COMPILE_DEPTH = 100; // nested compilations traced by dbg_trace

// The SQLCA's row counts: the rows of this call, and the rows a cursor delivered since its
// open (or the rows an execute processed).
constexpr int SQLCA_ROWS_DONE = 2;
constexpr int SQLCA_ROWS_CALL = 3;

// ssm_stmt_state.
enum : std::int32_t { SSM_PREPARING = 0, SSM_PREPARED = 1, SSM_OPEN = 2 };

// The cursor of a statement: written by open, read by fetch, close and fetch-by-row-id. Outside
// internal runs the cursor segment holds the same fields and is the one checked.
struct ssm_cursor_t {
    std::int32_t state; // ssm_stmt_state
    qre_uid_t id;       // new at every open
    std::int32_t rows;  // rows fetched since the open (internal runs)
    std::int32_t isolation;
    std::int32_t snapshot;
    std::int32_t lastcode; // SQLCA code of the last fetch (internal runs)
    qre_uid_t stamp;       // the catalog version at the open
};

// One cached statement. The record owns both heaps; the statement object lives in the tree
// heap, so destroying the heaps releases it (its destructor is not called).
struct stmtinfo {
    qre_uid_t key;     // the Stmtuid it is cached under (first: the cache hashes it)
    qre_uid_t transid; // transaction of its last prepare, execute, open or select
    std::uint8_t dynamic;
    sql_cmd_t *stmt; // null in an empty entry
    std::int16_t nparams;
    qre_uid_t stamp; // the catalog version (dict_version) at compilation
    hm_hdl_t *tree_heap;
    hm_hdl_t *param_heap; // per-execution data, current around the run-time operations
    ssm_cursor_t cur;
    std::int32_t busy; // requests driving the statement right now
    // The text and user it was compiled from (in the tree heap; null when the text is not
    // kept), the Stmtuid of the request that prepared it, and whether that statement has
    // ended: an ended record may serve a new prepare of the same text (ssm_reuse_tree).
    const char *text;
    const char *user;
    std::uint64_t texthash;
    qre_uid_t owner;
    std::uint8_t ended;
    // The tree has run for an earlier request: its parameter heap holds what its nodes keep from
    // one run to the next, so a dynamic request rebinds it as a prepared statement is rebound.
    std::uint8_t ran;
};

// The statement segment (key 1) and the cursor segment (key 2) of a request's Stmtuid.
constexpr int SSM_STMTSEG = 1;
constexpr int SSM_CURSEG = 2;
constexpr int SSM_STMTSEG_HEAD = 60;
constexpr int SSM_CURSEG_SIZE = 512;

struct ssm_stmtseg_t {
    qre_uid_t key;        // the cache key prepare compiled under (new for a dynamic request)
    std::uint8_t kept;    // the text follows
    std::int16_t textlen; // length of the text + 1
    char locator[34];     // long-text locator: ssm_save_stmt, ssm_unsave_stmt
    std::int16_t loc1, loc2;
};
static_assert(sizeof(ssm_stmtseg_t) <= SSM_STMTSEG_HEAD);
inline char *ssm_stmtseg_text(ssm_stmtseg_t *seg) { return reinterpret_cast<char *>(seg) + SSM_STMTSEG_HEAD; }

struct ssm_curseg_t {
    std::int32_t state;
    qre_uid_t cursor;
    std::int32_t rows;
    std::int32_t isolation;
    std::int32_t snapshot;
    std::int32_t lastcode;
    std::int32_t reserved;
    qre_uid_t stamp;
    unsigned char params[SSM_CURSEG_SIZE - 56]; // the parameter image (ssm_retrv_iparams)
};
static_assert(sizeof(ssm_curseg_t) == SSM_CURSEG_SIZE);

// ---- Start-up and the cache ----

status_t ssm_mgrinit();
// The record of key: 0 when the cache holds a compiled statement for it; -1 when it holds
// none and create is 0; else the text is compiled (parse, view substitution, optimization,
// initialisation) and cached. A failed compilation leaves nothing behind and answers its code.
status_t ssm_get_tree(const char *user, const qre_uid_t *key, std::uint8_t dynamic, const char *text,
                      std::uint8_t create, stmtinfo **out, SQLCA *ca);
status_t ssm_prepare(const char *user, const qre_uid_t *U, std::uint8_t D, const char *text, SQLCA *ca);
void ssm_free_tree(stmtinfo *rec);
bool ssm_check_dict_version(stmtinfo *rec);
// The statement of Stmtuid U has ended (a new text on its handle, or the free): its compiled
// statements may serve other requests of the same text.
void ssm_stmt_end(const qre_uid_t *U);

stmtinfo *ssm_stmtinfo_alloc();
void ssm_stmtinfo_free(stmtinfo *rec);
bool ssm_first_word_is(const char *text, const char *keyword);
status_t ssm_save_stmt(const char *text, char *locator);
status_t ssm_unsave_stmt(const char *locator, char *text);

status_t Ssm_err(SQLCA *ca, status_t code);
status_t err_hook(status_t st, const char *tag);

// ---- Execute, select, describe ----

status_t ssm_execute(const char *user, const qre_uid_t *U, std::uint8_t D, const char *text, SQLDA *in, SQLCA *ca);
// After a successful execute: a CALL's output parameters, one flag each (0 output, 1 input and
// output), and their number; 0 outputs for any other text.
status_t ssm_getioparams(const char *user, const qre_uid_t *U, std::uint8_t D, const char *text, std::uint8_t *outflags,
                         std::int16_t *count, SQLCA *ca);
status_t ssm_select(const char *user, const qre_uid_t *U, const char *text, SQLDA *in, SQLDA *out, SQLCA *ca);
status_t ssm_describe(const char *user, const qre_uid_t *U, std::uint8_t D, const char *text, SQLDA *out, SQLCA *ca);
status_t ssm_describe_param(const char *user, const qre_uid_t *U, std::uint8_t D, const char *text, SQLDA *out,
                            SQLCA *ca);
status_t ssm_execute_internal(const char *user, const qre_uid_t *U, std::uint8_t D, const char *text, SQLDA *in,
                              SQLCA *ca);
// Prepare, then execute, with the internal counter raised; a failure goes through Xec_err.
status_t ssm_prepexec_internal(const char *user, const qre_uid_t *U, std::uint8_t D, const char *text, SQLDA *in,
                               SQLCA *ca);

// ---- Cursors ----

status_t ssm_open(const char *user, const qre_uid_t *U, std::uint8_t D, const char *text, SQLDA *in, SQLCA *ca,
                  const char *cursor);
// Up to the output area's rows per fetch rows; the end of the rows is answer 0 with SQLCA code
// 100, a batch cut short by the end keeps its rows and their count.
status_t ssm_fetch(const char *user, const qre_uid_t *U, std::uint8_t D, const char *text, SQLDA *out, SQLCA *ca);
status_t ssm_close(const char *user, const qre_uid_t *U, std::uint8_t D, const char *text, SQLCA *ca);
status_t ssm_fetchtid(const char *user, const qre_uid_t *U, std::uint8_t D, const char *text, SQLDA *in, SQLDA *out,
                      SQLCA *ca);
// The cursor named (32 characters, as stored: lower case): ssm_fetchtid under the Stmtuid of
// the request that opened it, over two one-entry areas, the first over in (20 bytes, the
// input), the second over out (19 bytes, the row id).
status_t ssm_fetchtid_1(const char *user, const char *cursor, char *in, char *out, SQLCA *ca);
status_t ssm_retrv_iparams(SQLDA **out, const ssm_curseg_t *seg);
void ssm_free_iparams(SQLDA *area);
// locator: "<type name>:<locator>"; only long values are read.
status_t ssm_getdata(const char *locator, std::int16_t offset, void *buffer, std::int16_t size, std::int16_t *length);

// ---- Process state ----

// The open-cursor table (null before ssm_mgrinit).
ssm_curtbl_t *ssm_curtbl();
extern int ssm_cached_statements;
extern int ssm_open_cursors;

// ---- Test support ----

// Replaces the parse step of the compilation (null restores psr_parse). The routine builds the
// statement on the current heap, as the parser does.
using ssm_parse_fn = sql_cmd_t *(*)(const char *user, const char *text, std::int16_t *nparams, SQLCA *ca);
ssm_parse_fn ssm_set_parser(ssm_parse_fn parse);
// Releases the cache, the pool, the cursor table and the transaction manager; a later
// ssm_mgrinit starts afresh.
void ssm_shutdown();
// Records in use in the pool, and the records of the cache that hold a statement.
int ssm_records_in_use();
stmtinfo *ssm_cache_lookup(const qre_uid_t *key);
// The pool's record of a key, without touching the cache's order of use; null when none.
const stmtinfo *ssm_pool_record(const qre_uid_t *key);
