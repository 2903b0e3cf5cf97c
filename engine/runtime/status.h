// Engine status codes, the error-text registry, the status block SQLCA and the trace hooks.
//
//   status_t          one signed code: 0 success, 100 no data, negative native error
//   errtxt_register   install a message provider for a range of codes (slot = code / -10000)
//   errtxt_get        message text of a native code through its slot's provider
//   errmsg_lookup     provider over the engine's message file "qre_erro"
//   sqlca_init        reset a status block
//   err_trace         engine-wide error and trace hook (a sink)
//   ERR_INVARIANT     a broken invariant of the engine's own structures: traced as err_trace,
//                     and in a debug build (no NDEBUG) also an abort with the tag and text
//   trace_out         trace sink for status lines
//   ssm_internal_depth  number of the engine's own statements running (raised by the
//                     statement manager and the catalog runs; tracing, cost prints and the cost
//                     limit are skipped while > 0)
#pragma once

#include <cstdint>

// Codes used across the engine.
constexpr int ST_OK = 0;
constexpr int ST_NODATA = 100;
constexpr int ST_INTERNAL = -20000;       // "SQL internal error"
constexpr int ST_NOMEM = -20001;          // "Memory allocation failure"
constexpr int ST_SYNTAX = -20003;         // "Syntax error"
constexpr int ST_USER_NOTFOUND = -20004;  // "User not found"
constexpr int ST_INCONSISTENT = -20008;   // "Inconsistent types"
constexpr int ST_MISSING_PARAMS = -20014; // "Missing input parameters"
constexpr int ST_NOTIMPL = -20024;        // "Sorry, operation not implemented yet"
constexpr int ST_OVERFLOW = -20052;       // "Overflow error"
constexpr int ST_TOO_MANY = -20017;       // "Too many values specified"
constexpr int ST_TOO_FEW = -20018;        // "Too few values specified"
constexpr int ST_BAD_ARGS = -20068;       // "Bad arguments"
constexpr int ST_PRECISION = -20012;      // "Invalid precision"
constexpr int ST_SCALE = -20013;          // "Invalid scale"
constexpr int ST_DATE_VALUE = -20229;     // "Invalid date value"
constexpr int ST_DATE_STRING = -20230;    // "Invalid date string"
constexpr int ST_NUM_VALUE = -20231;      // "Invalid number value "
constexpr int ST_NUM_STRING = -20232;     // "Invalid number string"
constexpr int ST_TIME_VALUE = -20233;     // "Invalid time value"
constexpr int ST_TIME_STRING = -20234;    // "Invalid time string"
constexpr int ST_DIVZERO = -20236;        // "Division by zero attempted."
constexpr int ST_TEXT_RANGE = -20300;     // REAL or FLOAT text: exponent out of range (22003)
constexpr int ST_TEXT_CUT = -20301;       // REAL or FLOAT text: any other failure (01004)
constexpr int ST_CONF_AREA = -40001;      // configuration result area too small

// Module numbers passed to err_trace.
enum eng_module : int {
    MOD_NONE = -1,
    MOD_TPL = 0,
    MOD_INDEX,
    MOD_PTPL,
    MOD_LCK,
    MOD_LOG,
    MOD_CACHE,
    MOD_SEG,
    MOD_FILE,
    MOD_DSL,
    MOD_EM,
    MOD_SHM,
    MOD_TRANS,
    MOD_UUID,
    MOD_DTM,
    MOD_SSM,
    MOD_PSR,
    MOD_OPT,
    MOD_XEC,
    MOD_DDM,
    MOD_AUTH,
    MOD_SHD,
    MOD_VM,
    MOD_COMM,
    MOD_SNAP,
    MOD_SM,
    MOD_COST
};

// Name of the module that a code belongs to: |code| / 100 indexes the module table,
// any other quotient is the runtime module "QREUTIL".
const char *status_module_name(int code);

struct status_t {
    std::int32_t code = 0;

    constexpr status_t() = default;
    constexpr status_t(std::int32_t c) : code(c) {}
    constexpr operator std::int32_t() const { return code; }

    // Writes ":\t<ERROR|STATUS> - <module> error <n> errno <e>\n" to the trace sink.
    void status_line() const;
    // status_line, then err_trace(module, tag, text); answers text.
    const char *status_report(int module, const char *tag, const char *text) const;
};

// A provider writes the text of a code into area (at most length characters with the
// terminator) and answers 0, or answers non-zero when it has no text.
using errtxt_provider_t = int (*)(int code, int length, char *area);

constexpr int ERRTXT_SLOTS = 50;
int errtxt_register(int slot, const char *name, errtxt_provider_t provider);
int errtxt_get(int code, int length, char *out);
int errmsg_lookup(int code, int length, char *out);
void errtxt_reset(); // forget every provider and close the message file (engine restart, tests)

// The engine's status block, filled by every engine request.
struct SQLCA {
    char sqlcaid[8];
    std::int32_t sqlcabc;
    std::int32_t sqlcode;
    std::int16_t sqlerrml;
    char sqlerrmc[72];
    char sqlerrp[8];
    std::int32_t sqlerrd[8];
    char sqlwarn[8];
    char sqlext[8];
};
void sqlca_init(SQLCA *ca);

extern int ssm_internal_depth;

// Hooks. By default they record nothing; a sink may be installed to observe them.
void err_trace(int module, const char *tag, const char *text, ...);
void err_trace2(const char *tag, int code, const char *text);
int trace_out(int level, const char *text);
bool trace_out_wanted(); // a sink takes trace lines: worth formatting them
void *trace_flush();
void set_abort_callback(void (*callback)());

struct trace_sink_t {
    void (*on_err)(int module, const char *tag, const char *text) = nullptr;
    void (*on_out)(int level, const char *text) = nullptr;
};
// Installs a sink; answers the one it replaces.
trace_sink_t trace_set_sink(trace_sink_t sink);

// A broken invariant, never a user's bad input: the caller goes on as its release form says,
// while a debug build stops at once so the sanitizer runs catch it. The macro picks the form by
// the including file's NDEBUG; err_invariant_abort traces, writes "invariant: <tag>: <text>"
// to the error log and aborts.
[[noreturn]] void err_invariant_abort(int module, const char *tag, const char *text);
#ifdef NDEBUG
#define ERR_INVARIANT(module, tag, text) err_trace(module, tag, text)
#else
#define ERR_INVARIANT(module, tag, text) err_invariant_abort(module, tag, text)
#endif
