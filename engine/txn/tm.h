// The transaction manager: the engine's one current transaction.
//
//   tm_t               current transaction id, rollback-only mark, storage transaction,
//                      clean-up actions and transaction data segments
//     tm_begin           begins a transaction (-1 when one is open)
//     commit_ur          runs the commit actions, commits, frees the segments (-20302 after a
//                        forced rollback of a rollback-only transaction)
//     abort_ur           runs the abort actions, aborts, frees the segments
//     tm_mark_abort      marks the open transaction rollback-only
//     tm_stmt_begin      statement begin of the storage transaction
//     tm_stmt_undo       statement undo; a failure marks the transaction rollback-only
//     tm_attach          whether a request belongs to the current transaction
//     tm_curr_transid    the current transaction id
//     tm_set_isolation, tm_get_isolation, tm_stmt_stamp, tm_cursor_stamp   storage passes
//     register_epv       a module's table of clean-up routines (managers 0..25)
//     register_act       a clean-up action for the current transaction
//     tm_cleanup         runs the actions flagged for abort (1) or commit (2), frees them
//     tds_free_owner     frees every segment of an owner (its statement has ended)
//     tds_count          the segments of the open transaction
//   tds_hdl_t          a module's handle on its transaction data segments
//     tds_malloc, tds_bind, tds_release
//   tds_frees          how many times owned segments have been freed, in any transaction
//   tm_current, tm_set_current   the engine's transaction manager (made by the statement
//                      manager's start-up)
//
// Segments come from the engine's global allocator. A segment of the action list holds a
// 16-bit count of its bytes in use (counting itself), then the action records, each
// {manager, routine, flags, length: 16-bit each; data} taking length + 9 bytes. Reports go to
// err_trace under module 11.
#pragma once

#include "engine/runtime/lists.h"
#include "engine/runtime/status.h"
#include "engine/runtime/storage.h"
#include "engine/runtime/uid.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class sm_hdl_t;
class sm_trans_t;

constexpr int ST_TM_STATE = -1;          // begin with a transaction open; end or mark without
constexpr int ST_TM_OTHER = -11100;      // the request names another transaction
constexpr int ST_TDS_NOMEM = -11102;     // no memory for a segment
constexpr int ST_TDS_NONE = -11103;      // no segment for the owner and key
constexpr int ST_TM_ROLLEDBACK = -20302; // "Transaction rolled back because of an earlier failure"

constexpr int TM_MANAGERS = 26;
constexpr int TM_MGR_XEC = 17; // the executor
constexpr int TDS_DATA = 512;
constexpr int TMCL_OVERHEAD = 9;                            // bytes of a record besides its data
constexpr int TMCL_MAX_DATA = TDS_DATA - 2 - TMCL_OVERHEAD; // 501: fits an empty segment

// Clean-up operations, and the flag bits of an action that say when it runs.
enum : int { TM_ABORT = 1, TM_COMMIT = 2 };

// A clean-up routine, called with the action's data and its length.
using tm_routine_t = void (*)(void *data, int length);

// A connection's transaction handle, 71 words: the session layer keeps one per connection and
// each transaction request carries a copy.
struct tmhdl_t {
    qre_uid_t transid;      // the open transaction, zero when none
    qre_uid_t nextid;       // the id handed out with the transaction at its begin
    std::int16_t flags;     // cleared at commit
    std::int32_t isolation; // the connection's isolation level
    std::int32_t spare[61];
};
static_assert(sizeof(tmhdl_t) == 71 * 4);

// A transaction data segment. Action segments are on the record's action list; the others
// are found by their owner.
struct tds_t : eng_obj_t {
    tds_t() { dls_init(&link), link.owner = this; }

    dls_node_t link;
    qre_uid_t transid{}; // the transaction it was made in
    qre_uid_t owner{};
    std::int16_t key = -1;
    std::int32_t action = 0; // 1: a segment of the action list
    unsigned char data[TDS_DATA]{};
};

// The current transaction's record: its id, its segments by owner (each owner's in the order
// they were made), its clean-up actions.
struct tm_rec_t : eng_obj_t {
    tm_rec_t() { dls_init(&acts); }

    qre_uid_t id{};
    std::unordered_map<std::uint64_t, std::vector<tds_t *>> tds;
    std::size_t segments = 0;
    dls_head_t acts;
    // The segments bound last, by owner key and key: a cursor binds the same few at every
    // fetch of its rows, which would otherwise look each up by its owner again. Only a segment
    // of the current transaction is kept (the transaction stays the record's while it lives);
    // a freed segment leaves its slot.
    struct recent_t {
        std::uint64_t owner = 0;
        int key = -1;
        tds_t *seg = nullptr;
    };
    static constexpr int RECENT = 4;
    recent_t recent[RECENT];
    int recent_next = 0;

    // Empty again, for the next transaction: the owner table keeps its buckets.
    void reset() {
        id = {};
        tds.clear();
        segments = 0;
        dls_init(&acts);
        for (recent_t &r : recent)
            r = {};
        recent_next = 0;
    }
};

class tm_t : public eng_obj_t {
  public:
    // The storage transaction object comes from the storage manager (sm_trans_ctor); its
    // status is not examined.
    explicit tm_t(sm_hdl_t *manager);
    // Over a storage transaction object of the caller's making, which it then owns.
    explicit tm_t(sm_trans_t *owned) : strans_(owned) {}
    tm_t(const tm_t &) = delete;
    tm_t &operator=(const tm_t &) = delete;
    // Frees the transaction record with its segments and the storage transaction object.
    ~tm_t();

    // Begins a transaction with a fresh id; on success the handle gets the id, a second fresh
    // id and is saved. A storage failure leaves no transaction open and is answered.
    status_t tm_begin(const char *user, int word, int isolation, tmhdl_t *hdl);
    status_t commit_ur(tmhdl_t *hdl);
    status_t abort_ur(tmhdl_t *hdl);
    status_t tm_mark_abort();
    status_t tm_stmt_begin();
    status_t tm_stmt_undo();
    // Kind 0 always belongs; otherwise the transaction record must carry the given id. These
    // and the storage passes below are in line: every request asks for them several times.
    status_t tm_attach(const qre_uid_t &transid, int kind) const {
        if (kind == 0)
            return ST_OK;
        return rec_ && uid_same(rec_->id, transid) ? status_t(ST_OK) : status_t(ST_TM_OTHER);
    }
    const qre_uid_t *tm_curr_transid() const { return &curr_; }
    status_t tm_set_isolation(int level) { return strans_ ? strans_->tr_set_isolation(level, 0) : status_t(ST_NOMEM); }
    int tm_get_isolation() { return strans_ ? strans_->tr_get_isolation() : 0; }
    status_t tm_stmt_stamp(int *word) { return strans_ ? strans_->tr_stmt_stamp(word, 0) : status_t(ST_NOMEM); }
    void tm_cursor_stamp(int *word);

    // The table stays the caller's and must live as long as the process.
    void register_epv(int manager, int count, const tm_routine_t *table);
    // Appends an action to the first action segment with room, else to a new one. Data
    // longer than 501 bytes cannot fit a segment: -20068. -1 without a begun transaction,
    // -11102 when no segment can be made.
    status_t register_act(int manager, int routine, const void *data, int length, int flags);
    void tm_cleanup(int operation);
    // Frees the segments of owner in the open transaction; a handle bound to one of them
    // must not be released afterwards.
    void tds_free_owner(const qre_uid_t &owner);
    std::size_t tds_count() const { return rec_ ? rec_->segments : 0; }

    bool is_open() const { return !uid_same(curr_, null_); }
    bool abort_only() const { return abort_only_; }
    const tmhdl_t &saved_handle() const { return saved_; }

  private:
    friend class tds_hdl_t;

    // Commit and abort after the rollback-only decision: actions, storage end, segments.
    status_t end(int operation, tmhdl_t *hdl);
    void run_actions(tds_t *seg, int operation);
    tds_t *new_action_segment();
    void free_record();

    struct epv_t {
        std::int16_t count = 0;
        const tm_routine_t *table = nullptr;
    };

    sm_trans_t *strans_ = nullptr;
    tmhdl_t saved_{};
    tm_rec_t *rec_ = nullptr;
    tm_rec_t *spare_ = nullptr; // the last transaction's record, emptied: the next begin takes it
    qre_uid_t curr_{};
    qre_uid_t null_{};
    bool abort_only_ = false;
    epv_t epv_[TM_MANAGERS];
};

// The handle of a module's segments. Its owner fills the owner id and the manager; no segment
// is bound until tds_malloc or tds_bind. The end of a transaction frees every segment, so a
// handle bound in it must be bound anew in the next one.
class tds_hdl_t {
  public:
    tds_hdl_t() = default;
    tds_hdl_t(tm_t *manager, const qre_uid_t &owner) : owner(owner), tm(manager) {}

    // A new zeroed segment for the key in the current transaction; *data its 512 bytes. A
    // size above 512: -20068; -11102 without a transaction record or memory.
    status_t tds_malloc(int key, int size, void **data);
    // The oldest segment of the owner and key; -11103 when there is none.
    status_t tds_bind(int key, void **data);
    // Frees the bound segment at once.
    void tds_release();

    qre_uid_t owner{};
    tds_t *seg = nullptr;
    tm_t *tm = nullptr;
};

// Counts every freeing of owned segments (one released, an owner's freed, a transaction's record
// emptied) by any manager: a segment bound while the count stays the same is still there, so a
// caller may keep what it bound and check the count instead of binding again.
extern std::uint64_t tds_frees;

// Read in line through tm_current; changed only through tm_set_current.
extern tm_t *tm_current_manager;
inline tm_t *tm_current() { return tm_current_manager; }
// Makes manager current; answers the previous one.
tm_t *tm_set_current(tm_t *manager);
