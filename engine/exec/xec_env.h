// The executor environment: one level per executor operation running for a request.
//
//   xec_env_t            a level: user, the request's SQLCA, statement kind, index summaries
//   xec_senv             pushes a level for a request's SQLCA (refused past depth 4)
//   xec_uenv             pops back to the level that was current before the push
//   xec_env_guard_t      scope object that pops on every way out
//   xec_level_t          scope object of one statement operation: pushes, sets the kind and the
//                        user, pops on every way out
//   xec_curr_env         the current level, or null between requests
//   xec_trace_letters    letters 1 to 4 of the trace switch VOZEVEZIZ that are "Y" or "y" (bit
//                        n-1 for letter n), as the current level has them: read once per
//                        statement where its operations pass their cache to xec_level_t, else
//                        at the push and again at each scan's opening (xec_reread_trace_letters);
//                        never per row
//   Xec_err              stores a code as the current level's sqlcode and answers it
//   xec_initenv          start-up: registers the executor as manager 17 of the transactions
//   xec_inval_trees      clean-up routine 0 of manager 17: renews the dictionary version
//   xec_reg_ttblcleanup  registers that routine for a rollback of the current transaction
//
// Levels nest because the engine runs SQL of its own from inside a request. Depths 0 and 1 are
// static blocks; depths 2 to 4 are allocated when first reached and kept for every later use.
#pragma once

#include "engine/runtime/status.h"

#include <cstdint>

class data_t;

constexpr int XEC_DEPTHS = 5;
constexpr int XEC_IDX_ENTRIES = 100;
constexpr int XEC_USER = 34;
constexpr int ST_XEC_DEPTH = -20000; // "SQL internal error": no sixth executor level

// Statement kinds of a level.
enum : std::int32_t { XEC_NONE = 0, XEC_SELECT = 1, XEC_INSERT = 2, XEC_UPDATE = 3, XEC_DELETE = 4 };

// The summary of one key column of an index.
struct xec_envent_t {
    std::int16_t segid;
    std::int16_t idxid; // -1 in a fresh static block
    std::int16_t keypos;
    std::int16_t colid; // -1 in a fresh static block
    std::int32_t type;
    std::int32_t width;
    std::int32_t scale;
    data_t *value;
};

struct xec_env_t {
    char user[XEC_USER];               // the user on whose behalf the statement executes
    void *segbase;                     // the select statement's transaction data segment
    SQLCA *ca;                         // the request's status block
    std::int32_t kind;                 // XEC_NONE .. XEC_DELETE
    xec_envent_t idx[XEC_IDX_ENTRIES]; // summaries of a table's indexes (index maintenance)
    std::uint8_t forupdt;              // a select that reads rows for later change is running
    xec_envent_t *chgidx;              // the update's summaries of indexes with an assigned key column
    std::int16_t nchgidx;
    std::int32_t isolation; // the transaction's isolation level at the push
};

// Pushes a level for ca; *previous receives the level current before. Past depth 4 the push is
// refused with -20000, which is also stored into ca's sqlcode; nothing is pushed then, so the
// caller must not pop.
status_t xec_senv(xec_env_t **previous, SQLCA *ca);
// Pops the current level; previous becomes current again. Answers previous.
xec_env_t *xec_uenv(xec_env_t *previous);
xec_env_t *xec_curr_env();
// Between requests, the switch as it is now; xec_read_trace_letters always reads it (within a
// request, as the request found it: vz_hold_t).
std::uint8_t xec_read_trace_letters();
// The current level's letters, kept beside the level table so that the test on the per-row paths
// is a load.
struct xec_trace_now_t {
    bool level; // a level is current
    std::uint8_t letters;
    bool fixed; // ... and its statement gave its letters: a scan's opening leaves them as they are
};
extern xec_trace_now_t xec_trace_now;
inline std::uint8_t xec_trace_letters() {
    return xec_trace_now.level ? xec_trace_now.letters : xec_read_trace_letters();
}
void xec_read_level_letters();
// Tested in line: an inner scan opens again for every outer row.
inline void xec_reread_trace_letters() {
    if (!xec_trace_now.fixed)
        xec_read_level_letters();
}
// The depth of the current level, -1 when none is current.
int xec_depth();
// Pushes at each depth since start-up (test support and the trace line).
std::int32_t xec_entries(int depth);

// Declared right after a successful xec_senv.
class xec_env_guard_t {
  public:
    explicit xec_env_guard_t(xec_env_t *previous) : previous_(previous) {}
    xec_env_guard_t(const xec_env_guard_t &) = delete;
    xec_env_guard_t &operator=(const xec_env_guard_t &) = delete;
    ~xec_env_guard_t() { xec_uenv(previous_); }

  private:
    xec_env_t *previous_;
};

// A level for one operation of a statement that takes an SQLCA, with its statement kind and,
// when given, its user; ok() is false when the push was refused (its code is in the SQLCA).
class xec_level_t {
  public:
    // letters: the statement's cache of its trace letters, -1 until read (then by this push).
    explicit xec_level_t(SQLCA *ca, std::int32_t kind = XEC_NONE, const char *user = nullptr,
                         std::int16_t *letters = nullptr);
    ~xec_level_t();
    xec_level_t(const xec_level_t &) = delete;
    xec_level_t &operator=(const xec_level_t &) = delete;
    bool ok() const { return st_ == ST_OK; }
    status_t status() const { return st_; }
    xec_env_t *env() const { return xec_curr_env(); }

  private:
    xec_env_t *previous_ = nullptr;
    status_t st_;
};

status_t Xec_err(status_t code);

void xec_initenv(status_t &st);
void xec_inval_trees(void *data, int length);
void xec_reg_ttblcleanup();
