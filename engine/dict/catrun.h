// Running catalog statements: the seam to the statement manager and the four forms of a run.
//
//   cat_var_t, cat_vars_t   the parameter or result columns of one call (one SQLDA's entries)
//   cat_runner_t            the statement manager's side: ssm_open, ssm_fetch, ssm_close,
//                           ssm_select, ssm_execute, ssm_prepare, ssm_prepexec_internal, and the
//                           transaction manager's isolation level and transaction id, stg_admin,
//                           the executor's xec_senv and xec_uenv
//   cat_set_runner          installs the runner (the request layer's at engine start, or a test's)
//   cat_runner              the installed runner (a stand-in answering -20024 when none is)
//   cat_scope_t             raises the internal-statement counter for one internal run
//   cat_internal_for        whether the innermost internal run is the one of that user
//   cat_cursor_t            form 1: a query through a cursor
//   cat_select              form 2: a single-row query
//   cat_execute             form 3: a statement without result rows
//   cat_prepare_text, cat_execute_text   a text built for the run, compiled, then executed
//   cat_prepexec            form 4: a template formatted and run with a fresh id
//   cat_isolation, cat_transid, cat_admin   the transaction questions and storage
//                           administration, through the runner
//   cat_senv, cat_uenv      an executor level around a run, through the runner
//
// Every catalog statement runs under the system schema's name; the helpers raise the counter
// ssm_internal_depth for the run and lower it on every path.
//
// The statement manager plugs in by installing one cat_runner_t at engine start: each
// operation copies the cat_vars_t columns into an SQLDA (entry i: host type, length, data and
// indicator pointers of column i, no names) and calls its own routine with the same user, id,
// text-sent flag and text. Until then no catalog statement can run (-20024); the tests install
// a runner that answers from the storage layer's catalog tables.
#pragma once

#include "engine/dict/catstmt.h"
#include "engine/runtime/hostconv.h"
#include "engine/runtime/status.h"

#include <cstdint>
#include <optional>

struct xec_env_t;

// One parameter or result column: the fields of an SQLDA entry. Input data is only read.
struct cat_var_t {
    std::int16_t host; // host_type_id: 1 text, 3 smallint, 4 integer
    std::int32_t len;  // the buffer's length in bytes (for text with the terminator)
    void *data;
    std::int32_t *ind; // -1 NULL, 0 otherwise
};

constexpr int CAT_VARS = 16;
constexpr int CAT_ARENA = 1024;

// The columns of one call. Input texts are copied into the object, so a caller's shorter
// buffers are never read past their end; results are written straight into the caller's
// buffers. All columns share one indicator word unless given their own.
class cat_vars_t {
  public:
    cat_vars_t() = default;
    cat_vars_t(const cat_vars_t &) = delete;
    cat_vars_t &operator=(const cat_vars_t &) = delete;

    // Input: a text of at most len - 1 characters (longer ones are cut), passed in len bytes.
    cat_vars_t &in_text(const char *text, int len = 33);
    cat_vars_t &in_int(std::int32_t value);
    cat_vars_t &in_small(std::int32_t value, int len); // host type 3 in len bytes (2 or 4)
    // Input of any host type: len bytes of data copied, or NULL (indicator -1).
    cat_vars_t &in_host(int host, int len, const void *data, bool null);
    // A NULL of the host type in len bytes: the column's own indicator says -1.
    cat_vars_t &in_null(int host, int len);
    // Output: a text buffer of len bytes, an integer; ind, when given, is the column's own.
    cat_vars_t &out_text(char *buffer, int len, std::int32_t *ind = nullptr);
    cat_vars_t &out_int(std::int32_t *value, std::int32_t *ind = nullptr);

    int count() const { return n_; }
    const cat_var_t &operator[](int i) const { return v_[i]; }
    // False when an addition did not fit (more than 16 columns or 1024 bytes of input).
    bool ok() const { return ok_; }

  private:
    cat_vars_t &add(int host, int len, void *data, std::int32_t *ind);
    void *take(int bytes);

    cat_var_t v_[CAT_VARS] = {};
    int n_ = 0;
    bool ok_ = true;
    std::int32_t shared_ind_ = 0;
    int used_ = 0;
    alignas(8) char arena_[CAT_ARENA] = {};
};

// The statement manager's side of a catalog run. id is the statement's id: a descriptor's
// first 16 bytes (cat_stmt(n).id) or a generated one. textsent 0: the statement manager
// compiles text once under id and takes it from its cache afterwards; 1: text is compiled for
// this run. Every operation stores a status in st (0, or a negative error) and fills the SQLCA;
// a fetch past the last row answers status 0 with SQLCA code 100.
class cat_runner_t {
  public:
    virtual ~cat_runner_t() = default;
    virtual void open(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
                      const cat_vars_t *in, SQLCA *ca) = 0;
    virtual void fetch(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
                       const cat_vars_t &out, SQLCA *ca) = 0;
    virtual void close(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
                       SQLCA *ca) = 0;
    // A single row: SQLCA code 100 when there is none.
    virtual void select(status_t &st, const char *user, const qre_uid_t *id, const char *text, const cat_vars_t *in,
                        const cat_vars_t &out, SQLCA *ca) = 0;
    virtual void execute(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
                         const cat_vars_t *in, SQLCA *ca) = 0;
    virtual void prepare(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
                         SQLCA *ca) = 0;
    virtual void prepexec(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
                          std::int32_t *work, SQLCA *ca) = 0;
    // tm_get_isolation (0..3) and tm_curr_transid of the current transaction.
    virtual int isolation() = 0;
    virtual qre_uid_t transid() = 0;
    // stg_admin: a storage administration request.
    virtual status_t admin(int request, void *parameters) = 0;
    // xec_senv and xec_uenv: an executor level for a caller's SQLCA around a run of the
    // engine's own; previous is the level to pop back to. Without an executor there is none.
    virtual status_t senv(xec_env_t **previous, SQLCA *) {
        *previous = nullptr;
        return ST_OK;
    }
    virtual void uenv(xec_env_t *) {}
};

// Answers the runner it replaces; null restores the stand-in.
cat_runner_t *cat_set_runner(cat_runner_t *runner);
cat_runner_t &cat_runner();

int cat_isolation();
qre_uid_t cat_transid();
status_t cat_admin(int request, void *parameters);
status_t cat_senv(xec_env_t **previous, SQLCA *ca);
void cat_uenv(xec_env_t *previous);

// One internal run: raises ssm_internal_depth and records the run's user and depth; the
// destructor lowers the counter again.
class cat_scope_t {
  public:
    explicit cat_scope_t(const char *user);
    ~cat_scope_t();
    cat_scope_t(const cat_scope_t &) = delete;
    cat_scope_t &operator=(const cat_scope_t &) = delete;

  private:
    bool recorded_;
};

// True while the innermost internal run is at the current depth and runs as user: the checks
// of that statement are the engine's own. A statement of any other user checked meanwhile is
// checked for real.
bool cat_internal_for(const char *user);

// Form 1. The counter stays raised from open to close; the destructor closes a cursor that is
// still open (without a report) and lowers the counter.
class cat_cursor_t {
  public:
    // A catalog statement, compiled once under its descriptor's id (text-sent 0).
    explicit cat_cursor_t(const catstmt_t &stmt);
    // A text built for this run under a caller's id (text-sent 1): ssm_prepare, then the cursor.
    cat_cursor_t(const qre_uid_t *id, const char *text);
    ~cat_cursor_t();
    cat_cursor_t(const cat_cursor_t &) = delete;
    cat_cursor_t &operator=(const cat_cursor_t &) = delete;

    // The runner's status; 0 when the cursor is open.
    status_t open(const cat_vars_t *in);
    // 0 a row was delivered, 100 the rows ended, else the failure (status, or the SQLCA code).
    status_t fetch(const cat_vars_t &out);
    // 0, or -1 after reporting a failed close to the error hook with the caller's tag.
    status_t close(const char *tag);
    const SQLCA &ca() const { return ca_; }

  private:
    const qre_uid_t *id_;
    const char *text_;
    int textsent_;
    bool open_ = false;
    std::optional<cat_scope_t> scope_;
    SQLCA ca_{};
};

// Form 2: 0 a row, 100 none, else the failure.
status_t cat_select(const catstmt_t &stmt, const cat_vars_t *in, const cat_vars_t &out);
// Form 3 under the system schema's name: the runner's status (the SQLCA code when the status
// is 0 but the code is negative); rows, when given, receives the rows processed.
status_t cat_execute(const catstmt_t &stmt, const cat_vars_t *in, std::int32_t *rows = nullptr);
// A text built for this run (text-sent 1) under the system schema's name: compiled under id,
// then executed with in; the outcome as in form 3, ca holding the SQLCA of the step and rows,
// when given, the rows processed.
status_t cat_prepare_text(const qre_uid_t *id, const char *text, SQLCA *ca);
status_t cat_execute_text(const qre_uid_t *id, const char *text, const cat_vars_t *in, SQLCA *ca,
                          std::int32_t *rows = nullptr);
// Form 4: formats the template's text with the arguments into a 10,000-character buffer (a text
// that does not fit answers -20091 and runs nothing), gives the descriptor a fresh id and runs
// it under user with ssm_prepexec_internal.
status_t cat_prepexec(catstmt_t &stmt, const char *user, std::int32_t *work, ...);

constexpr int CAT_TEXT_MAX = 10000;
constexpr int ST_TEXT_LONG = -20091; // "Query statement too long."
