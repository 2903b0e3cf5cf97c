// What the statement manager's requests share: tracing, segments, guards, lock failures and
// the find-or-compile sequence.
//
//   ssm_tracing, ssm_trace   whether trace is on for this run; "SSM: " texts to the trace sink
//   ssm_internal             whether an internal run is in progress
//   ssm_seg_t                a request's statement or cursor segment in the current transaction
//   ssm_busy_t               marks a record driven by a request (it is then never evicted)
//   ssm_iso_guard_t          sets the isolation level back on every way out
//   ssm_lock_failure         lock-failure handling of a status
//   ssm_find_t, ssm_find     find-or-compile of a request's compiled statement
//   ssm_curr_transid         the current transaction id (zero without a transaction manager)
//
// Between the cache (ssm_cache.cpp), the compilation (ssm_compile.cpp) and the traces
// (ssm_trace.cpp):
//   ssm_stmtcache, ssm_destroy_heaps   the statement cache; a record's heaps released
//   ssm_compile_reset        forgets the compilations in progress (shutdown)
//   ssm_reusable_tree, ssm_rekey   a compiled statement of an ended request, for the same text
//   ssm_set_owner, ssm_set_texthash   a record's owner and text hash
//   ssm_compile_tree         compiles and caches a text whose key holds no tree (no lookup first)
//   ssm_print_stage, ssm_print_built   trace prints of a compilation
//   ssm_track_start, ssm_track_stop, ssm_track, ssm_untrack, ssm_print_tracked   the memory
//                            statistics of the compiled statements (dbg_ssm_mem)
#pragma once

#include "odbc/ssm/curtbl.h"
#include "odbc/ssm/ssm.h"

#include "engine/front/model/cmd.h"
#include "engine/front/model/ftrace.h"
#include "engine/txn/tm.h"

bool ssm_tracing();
inline bool ssm_internal() { return ssm_internal_depth > 0; }
// Formats text with one long argument (or a text argument) and hands it to the trace sink at
// level 3 when trace is on.
void ssm_trace(const char *format, long value);
void ssm_trace_text(const char *format, const char *text);

class gc_t;

// Null before the start-up.
gc_t *ssm_stmtcache();
// Deletes the record's two heaps (leaving no current heap that was one of them) and forgets
// its statement.
void ssm_destroy_heaps(stmtinfo *rec);
void ssm_compile_reset();
// An ended record (ssm_stmt_end) compiled from text for user under the current catalog
// version, that no request drives and no cursor holds; null when there is none.
stmtinfo *ssm_reusable_tree(const char *user, const char *text, std::uint64_t texthash);
// Files the record under key, as its statement's Stmtuid too.
void ssm_rekey(stmtinfo *rec, const qre_uid_t &key);
// The record's owner and text hash are set only through these: the pool keeps them for its
// searches too.
void ssm_set_owner(stmtinfo *rec, const qre_uid_t &owner);
void ssm_set_texthash(stmtinfo *rec, std::uint64_t texthash);
// ssm_get_tree's compilation, for a caller that has just looked the key up and found no tree.
status_t ssm_compile_tree(const char *user, const qre_uid_t *key, std::uint8_t dynamic, const char *text,
                          stmtinfo **out, SQLCA *ca);

// The captioned print of a statement after the parse or the optimization.
void ssm_print_stage(const char *user, sql_cmd_t *stmt, const char *caption);
// The built tree and its size.
void ssm_print_built(sql_cmd_t *stmt);
// Room to record that many compiled statements (a failure is traced); ssm_track_stop
// releases it.
void ssm_track_start(int records);
void ssm_track_stop();
// Records a compiled statement and prints the statistics of all.
void ssm_track(stmtinfo *rec);
void ssm_untrack(const stmtinfo *rec);
void ssm_print_tracked();

qre_uid_t ssm_curr_transid();
int ssm_isolation();

// A request's segment: owner the request's Stmtuid, in the current transaction.
class ssm_seg_t {
  public:
    ssm_seg_t(const qre_uid_t *owner, int key);
    // Binds the segment; false when the transaction has none.
    bool bind();
    // Binds it, or makes it with size bytes; false (after "TDS_MALLOC FAILED." with the tag)
    // when neither works.
    bool bind_or_make(int size, const char *tag, status_t &st);
    void release() { hdl_.tds_release(), data_ = nullptr; }
    void *data() const { return data_; }

  private:
    tds_hdl_t hdl_;
    int key_;
    void *data_ = nullptr;
};

class ssm_busy_t {
  public:
    explicit ssm_busy_t(stmtinfo *rec = nullptr) { hold(rec); }
    ~ssm_busy_t() {
        if (rec_)
            --rec_->busy;
    }
    ssm_busy_t(const ssm_busy_t &) = delete;
    ssm_busy_t &operator=(const ssm_busy_t &) = delete;
    void hold(stmtinfo *rec) {
        if (rec_ == rec)
            return;
        if (rec_)
            --rec_->busy;
        rec_ = rec;
        if (rec_)
            ++rec_->busy;
    }

  private:
    stmtinfo *rec_ = nullptr;
};

class ssm_iso_guard_t {
  public:
    ssm_iso_guard_t() = default;
    ~ssm_iso_guard_t();
    ssm_iso_guard_t(const ssm_iso_guard_t &) = delete;
    ssm_iso_guard_t &operator=(const ssm_iso_guard_t &) = delete;
    // Sets level for the rest of the scope, remembering restore.
    void set(int level, int restore);

  private:
    bool armed_ = false;
    int restore_ = 0;
};

bool ssm_is_lock_failure(status_t st);
// Marks the transaction rollback-only and the SQLCA's warnings 0 and 6 for a lock failure;
// answers st.
status_t ssm_lock_failure(status_t st, SQLCA *ca);

// The isolation step of the requests: L, and with L 0 or 1 the statement snapshot and the
// catalog version handed to the dictionary.
int ssm_stamp_isolation(int *snapshot);

// The requests that find a compiled statement, and how they differ.
enum ssm_req_t { SSM_RQ_EXECUTE, SSM_RQ_SELECT, SSM_RQ_DESCRIBE, SSM_RQ_DESCRIBE_PARAM, SSM_RQ_OPEN };

struct ssm_find_t {
    ssm_req_t req;
    const char *user;
    const qre_uid_t *U;
    std::uint8_t D;
    const char *text;
    const qre_uid_t *key;   // the key to look up and compile under
    ssm_stmtseg_t *stmtseg; // D = 1 outside internal runs: the kept text
    SQLCA *ca;
};

// Find-or-compile: a usable record in *out (0), or a failure. *cached tells whether the
// record came from the cache (and was reset) rather than from a compilation.
status_t ssm_find(const ssm_find_t &f, stmtinfo **out, bool *cached);

// Whether the statement is a procedure call with result columns.
bool ssm_proc_has_results(sql_cmd_t *stmt);
