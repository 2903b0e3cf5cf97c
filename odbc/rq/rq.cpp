// The request layer: handles, the entry-point table and the three handlers.
#include "odbc/rq/rq.h"

#include "engine/runtime/storage.h"
#include "engine/exec/hooks.h"
#include "engine/front/model/ftrace.h"
#include "engine/front/parser/grammar/psr_lex.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/mem.h"
#include "engine/runtime/sqlda.h"
#include "odbc/rq/engine.h"
#include "odbc/ssm/curtbl.h"
#include "odbc/ssm/ssm.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Runs numbered requests in process. A handle's sqlexec, tmexec or admexec packs its arguments
// into a block, makes the handle current and calls the handler found in its table at the request's
// own number. The handler runs the before-request hook, then sql_do_init, then the statement,
// transaction or storage work, and last the after-request hook. The current handle is the state
// they share: sql_do_init takes the user's name from it. sqlexec and tmexec return ST_OK even when
// the request fails, so their callers must read the outcome from the SQLCA's sqlcode.
cm_srv_t *current_handle = nullptr;

// The words of a transaction handle that requests read and write: its spare words are never
// used, so a request copies only what comes before them.
constexpr std::size_t TMHDL_USED = offsetof(tmhdl_t, spare);
// The destination's spare words keep whatever they held before.
void copy_tmhdl(tmhdl_t *to, const tmhdl_t *from) { std::memcpy(static_cast<void *>(to), from, TMHDL_USED); }

// The SQLCA's message for a negative code. The session layer's own conditions have no
// provider among the engine's error texts.
void fill_message(SQLCA *ca) {
    // Zero and positive codes leave the message fields as they are.
    if (ca->sqlcode >= 0)
        return;
    // The extra byte holds the terminator, so a message may fill sqlerrmc to its last byte.
    char text[sizeof ca->sqlerrmc + 1] = {};
    // A nonzero answer means that no text was found. Only ST_TRANS_BUSY has a text of its own
    // here; for other codes the message fields stay untouched.
    if (errtxt_get(ca->sqlcode, sizeof text, text) != 0) {
        if (ca->sqlcode != ST_TRANS_BUSY)
            return;
        std::snprintf(text, sizeof text, "Invalid transaction state");
    }
    // Cleared first so that a shorter message leaves no tail of an earlier one.
    std::memset(ca->sqlerrmc, 0, sizeof ca->sqlerrmc);
    std::memcpy(ca->sqlerrmc, text, std::min(std::strlen(text), sizeof ca->sqlerrmc));
    // A message that fills the field has no terminator there, so the count must stop at the
    // field's size.
    ca->sqlerrml = static_cast<std::int16_t>(strnlen(ca->sqlerrmc, sizeof ca->sqlerrmc));
}

// Makes a handle current for one request and the previous one current again afterwards. The
// trace switch is read once for the request.
class current_scope_t {
  public:
    explicit current_scope_t(cm_srv_t *handle) : saved_(cm_set_current(handle)) {}
    // Scopes nest like a stack: a request made inside another puts the outer request's handle back
    // when it ends.
    ~current_scope_t() { cm_set_current(saved_); }
    // A copy would restore the saved handle a second time, so copying is ruled out.
    current_scope_t(const current_scope_t &) = delete;
    current_scope_t &operator=(const current_scope_t &) = delete;

  private:
    cm_srv_t *saved_;
    vz_hold_t trace_;
};

// The storage administration parameter block of requests 14 and 18.
struct stg_params_t {
    // Points into the request's block and the caller's SQLCA, so it is valid only while the
    // handler runs.
    const char *user;
    std::int32_t word;
    SQLCA *ca;
    std::int32_t kind;
};

} // namespace

cm_srv_t *cm_current() { return current_handle; }

// Returns the handle it replaces so that the caller can put it back. Ownership does not change
// hands.
cm_srv_t *cm_set_current(cm_srv_t *handle) {
    cm_srv_t *previous = current_handle;
    current_handle = handle;
    return previous;
}

// ---------------------------------------------------------------------------------------------
// Tables

const rq_epv_t epv[RQ_COUNT + 1] = {
    {0, sql_fn}, {1, sql_fn}, {2, sql_fn},  {3, sql_fn},  {4, sql_fn}, {5, sql_fn},  {6, sql_fn},
    {7, sql_fn}, {8, sql_fn}, {9, sql_fn},  {10, tm_fn},  {11, tm_fn}, {12, tm_fn},  {13, tm_fn},
    {14, tm_fn}, {15, tm_fn}, {16, adm_fn}, {17, adm_fn}, {18, tm_fn}, {0, nullptr},
};

// Indexed by request number, so the rows must stay in the order of rq_type. Row 10 (RQ_BEGIN), for
// example, is {1, 0, 0}: attach with kind 0 and skip the storage preparation. Row 18 does neither.
const rq_init_t rq_init_table[RQ_COUNT] = {
    {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1},
    {1, 0, 0}, {1, 1, 2}, {1, 1, 2}, {1, 0, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {1, 1, 3}, {0, 0, 0},
};

// ---------------------------------------------------------------------------------------------
// Handlers

status_t stg_admin(int operation, void *parameters) {
    // Without a current storage manager the call answers ST_NOTIMPL.
    sm_hdl_t *sm = sm_current();
    return sm ? sm->sm_admin(operation, parameters) : status_t(ST_NOTIMPL);
}

// Attaches the transaction, sets its isolation, fills the user name and prepares storage, each
// step only if the ones before it succeeded. The user buffer must hold RQ_NAME bytes and is
// written in full even on failure. The answer 1 means that no user name is known; handlers treat
// it as a failure because it is not ST_OK.
status_t sql_do_init(int request, tmhdl_t *header, const qre_uid_t &transid, char *user) {
    psr_reset_strgtab();
    status_t st = ST_OK;
    const rq_init_t &row = rq_init_table[request];
    tm_t *tm = tm_current();
    if (row.attach) {
        // tm_fn relies on this code: it turns ST_TM_OTHER into success for commit, rollback and
        // mark-abort.
        st = tm ? tm->tm_attach(transid, row.kind) : status_t(ST_TM_OTHER);
        // RQ_BEGIN is left out because tm_fn hands the isolation to tm_begin itself.
        if (st == ST_OK && request != RQ_BEGIN && tm)
            st = tm->tm_set_isolation(header->isolation);
    }
    if (st == ST_OK && current_handle) {
        // The handle's user is kept filled to its end: the block is copied whole, as it is.
        std::memcpy(user, current_handle->user, RQ_NAME);
        user[RQ_NAME - 1] = 0;
    } else
        std::memset(user, 0, RQ_NAME);
    // Reached with an empty name when there is no current handle or when its user was never filled
    // in.
    if (st == ST_OK && !user[0])
        st = 1;
    if (st == ST_OK && row.storage)
        if (sm_hdl_t *sm = sm_current())
            st = sm->sm_prepare();
    return st;
}

status_t sql_fn(int request, void *block, SQLCA *ca) {
    // A nonzero answer from the hook ends the request before the SQLCA is initialised, and the
    // after-request hook does not run.
    if (status_t hook = cm_hook_before_rq(request))
        return hook;
    // The block's type is fixed by the request number alone: the rows that name this handler are 0
    // to 9, the range sqlexec accepts.
    auto *b = static_cast<rq_block_t *>(block);
    if (request == RQ_GETDATA)
        elog_tracef("called epv for getdata\n");
    sqlca_init(ca);
    status_t st = sql_do_init(request, &b->header, b->header.transid, b->user);
    if (st != ST_OK) {
        // The positive status 1 for a missing user lands in sqlcode too, but fill_message adds no
        // text to it.
        ca->sqlcode = st;
        fill_message(ca);
        // A nonzero answer from the hook replaces the request's own status; zero lets it through.
        status_t hook = cm_hook_after_rq(request, st);
        return hook ? hook : st;
    }
    // Set before the switch, so a request that collects no output parameters reports none.
    b->noutparams = 0;
    const qre_uid_t *U = &b->stmtuid;
    const char *user = b->user;
    switch (request) {
    case RQ_PREPARE: st = ssm_prepare(user, U, b->dynamic, b->text, ca); break;
    case RQ_EXECUTE: {
        tm_t *tm = tm_current();
        // Must come before the execute, since a failed execute calls tm_stmt_undo. With no
        // transaction manager both are skipped.
        if (tm)
            tm->tm_stmt_begin();
        st = ssm_execute(user, U, b->dynamic, b->text, b->sqlda1, ca);
        if (st != ST_OK) {
            // A failed undo shows only as warning flags; the status stays that of the failed
            // execute. Element 0 is the SQLCA's summary flag, set whenever another warning is.
            if (tm && tm->tm_stmt_undo() != ST_OK)
                ca->sqlwarn[0] = ca->sqlwarn[6] = 'W';
        } else {
            // Output values are read only after a successful execute, and the status of this call
            // becomes the request's.
            st = ssm_getioparams(user, U, b->dynamic, b->text, b->outparams, &b->noutparams, ca);
        }
        break;
    }
    case RQ_OPEN: st = ssm_open(user, U, b->dynamic, b->text, b->sqlda1, ca, b->cursor); break;
    case RQ_DESCRIBE: st = ssm_describe(user, U, b->dynamic, b->text, b->sqlda1, ca); break;
    case RQ_DESCRIBE_PARAM: st = ssm_describe_param(user, U, b->dynamic, b->text, b->sqlda1, ca); break;
    case RQ_FETCH: st = ssm_fetch(user, U, b->dynamic, b->text, b->sqlda1, ca); break;
    case RQ_CLOSE: st = ssm_close(user, U, b->dynamic, b->text, ca); break;
    case RQ_SELECT: st = ssm_select(user, U, b->text, b->sqlda1, b->sqlda2, ca); break;
    case RQ_GETDATA:
        // This call takes no SQLCA, so a failure travels in the status alone and sqlexec stores it
        // in sqlcode afterwards.
        if (rq_getdata_t *g = b->getdata)
            st = ssm_getdata(g->locator, g->offset, g->buffer, g->size, g->length);
        else
            st = ST_BAD_ARGS;
        break;
    case RQ_FETCHTID: st = ssm_fetchtid(user, U, b->dynamic, b->text, b->sqlda1, b->sqlda2, ca); break;
    default: err_trace(MOD_COMM, "sql_fn", "bad msg type"); break;
    }
    if (ca->sqlcode < 0)
        fill_message(ca);
    status_t hook = cm_hook_after_rq(request, st);
    return hook ? hook : st;
}

status_t tm_fn(int request, void *block, SQLCA *ca) {
    if (status_t hook = cm_hook_before_rq(request))
        return hook;
    auto *b = static_cast<tm_block_t *>(block);
    sqlca_init(ca);
    status_t st = sql_do_init(request, &b->header, b->header.transid, b->user);
    // Each exit after the initialisation goes through here, so the after-request hook sees the
    // final answer and can replace it.
    auto finish = [&](status_t answer) {
        status_t hook = cm_hook_after_rq(request, answer);
        return hook ? hook : answer;
    };
    if (st != ST_OK) {
        // sql_do_init gives ST_TM_OTHER when no transaction manager is current. Ending or marking
        // a transaction then counts as done, and sqlcode is not set to an error.
        if (st == ST_TM_OTHER && (request == RQ_COMMIT || request == RQ_ROLLBACK || request == RQ_MARKABORT))
            return finish(ST_OK);
        ca->sqlcode = st;
        fill_message(ca);
        return finish(st);
    }
    tm_t *tm = tm_current();
    // Kind 3 serves request 14; request 18 changes it to 1 before its call.
    stg_params_t params{b->user, b->status, ca, 3};
    switch (request) {
    case RQ_BEGIN:
        st = tm ? tm->tm_begin(b->user, b->status, b->header.isolation, &b->header) : status_t(ST_TM_NOHANDLE);
        // The engine has one transaction for every connection: an open one belongs to another.
        if (st == ST_TM_STATE)
            st = ST_TRANS_BUSY;
        break;
    case RQ_COMMIT:
    case RQ_ROLLBACK:
        // The table's entries are closed before the transaction ends. Whatever sqlcode this leaves
        // is overwritten by the transaction's own status below.
        if (ssm_curtbl())
            ssm_curtbl()->close_all(b->user, ca);
        if (!tm)
            st = ST_TM_NOHANDLE;
        else
            st = request == RQ_COMMIT ? tm->commit_ur(&b->header) : tm->abort_ur(&b->header);
        break;
    case RQ_MARKABORT: st = tm ? tm->tm_mark_abort() : status_t(ST_TM_NOHANDLE); break;
    case RQ_STG_ADMIN0: st = stg_admin(0, &params); break;
    case RQ_STG_ADMIN2: {
        std::int16_t zero = 0;
        st = stg_admin(2, &zero);
        break;
    }
    case RQ_STG_ADMIN1:
        params.kind = 1;
        st = stg_admin(1, &params);
        break;
    default: err_trace(MOD_COMM, "tm_fn", "bad msg type"); break;
    }
    // Unlike sql_fn, the status is copied to sqlcode on success as well.
    ca->sqlcode = st;
    fill_message(ca);
    return finish(st);
}

status_t adm_fn(int request, void *block, SQLCA *ca) {
    if (status_t hook = cm_hook_before_rq(request))
        return hook;
    auto *b = static_cast<adm_block_t *>(block);
    sqlca_init(ca);
    // The administration block has no user field, so the name goes to a local buffer that only
    // sql_do_init needs.
    char user[RQ_NAME];
    status_t st = sql_do_init(request, &b->header, b->header.transid, user);
    if (st == ST_OK) {
        switch (request) {
        case RQ_ADMIN: {
            // Operation 3 takes three addresses in this order: the input words, the result words
            // and the flag.
            void *addresses[3] = {b->data, b->result, &b->flag};
            st = stg_admin(3, addresses);
            break;
        }
        case RQ_ADMIN_FLAG: b->flag = 1; break;
        default: err_trace(MOD_COMM, "adm_fn", "bad msg type"); break;
        }
    } else {
        ca->sqlcode = st;
    }
    fill_message(ca);
    status_t hook = cm_hook_after_rq(request, st);
    return hook ? hook : st;
}

// ---------------------------------------------------------------------------------------------
// Handle bases: the message layer's operations that have no work in process

status_t bhdl_t::sql_exec() {
    err_trace(MOD_COMM, "bhdl_t::sql_exec", "bhdl_t::sql_exec");
    // The bases of cm_t answer -1, whereas the operations of cm_t and cm_srv_t below answer ST_OK.
    return -1;
}
status_t bhdl_t::tm_exec() {
    err_trace(MOD_COMM, "bhdl_t::tm_exec", "bhdl_t::tm_exec");
    return -1;
}
status_t bhdl_t::adm_exec() {
    err_trace(MOD_COMM, "bhdl_t::adm_exec", "bhdl_t::adm_exec");
    return -1;
}

// No transport stands behind cm_t and the server half of cm_srv_t: each call only reports
// its name, and 0 is all there is to answer.
status_t cm_t::sqlexec(int, tmhdl_t *, const qre_uid_t *, const char *, std::uint8_t, const char *, SQLDA *, SQLDA *,
                       void *, SQLCA *) {
    err_trace(MOD_COMM, "cm_t::sqlexec", "cm_t::sqlexec");
    return ST_OK;
}
status_t cm_t::tmexec(int, tmhdl_t *, SQLCA *) {
    err_trace(MOD_COMM, "cm_t::tmexec", "cm_t::tmexec");
    return ST_OK;
}
status_t cm_t::admexec(int, const std::int32_t *, void *, std::int32_t *) {
    err_trace(MOD_COMM, "cm_t::admexec", "cm_t::admexec");
    return ST_OK;
}
status_t cm_t::send_rq() {
    err_trace(MOD_COMM, "cm_t::send_rq", "cm_t::send_rq");
    return ST_OK;
}
status_t cm_t::await_rp() {
    err_trace(MOD_COMM, "cm_t::await_rp", "cm_t::await_rp");
    return ST_OK;
}
status_t cm_srv_t::cm_exec() {
    err_trace(MOD_COMM, "cm_srv_t::cm_exec", "cm_srv_t::cm_exec");
    return ST_OK;
}
status_t cm_srv_t::await_rq() {
    err_trace(MOD_COMM, "cm_srv_t::await_rq", "cm_srv_t::await_rq");
    return ST_OK;
}
status_t cm_srv_t::send_rp() {
    err_trace(MOD_COMM, "cm_srv_t::send_rp", "cm_srv_t::send_rp");
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// cm_mrg_t

void *cm_mrg_t::operator new(std::size_t bytes) noexcept { return eng_new(bytes); }
// Returns the block to the allocator that operator new took it from. Since that operator is
// noexcept, a null from it makes the whole new-expression null and the constructor does not run.
void cm_mrg_t::operator delete(void *block) noexcept { eng_delete(block); }

cm_mrg_t::cm_mrg_t(const char *target, const char *user, const char *password, const rq_epv_t *table, status_t &st)
    : epv_(table) {
    str_fill_copy(full_target_, target, sizeof full_target_);
    str_fill_copy(cm_srv_t::target, target, RQ_NAME);
    // The connection's own user; a connection that finds the engine started runs no attach.
    str_fill_copy(cm_srv_t::user, user, RQ_NAME);
    // Only the low 16 bits are kept: process 70000 is stored as 4464.
    pid = pid2_ = static_cast<std::uint16_t>(getpid());
    sqlca_init(&own_ca_);
    // The handle is made current before the start so that engine code asking for the current
    // handle finds this one. After a successful start it stays current.
    cm_srv_t *previous = cm_set_current(this);
    st = engine_start(target, user, password);
    if (st != ST_OK)
        cm_set_current(previous);
}

cm_mrg_t::~cm_mrg_t() {
    // Another handle that is current stays so. A handle must outlive its running requests and any
    // scope that has saved it, because that scope would make it current again.
    if (current_handle == this)
        current_handle = nullptr;
}

rq_block_t *cm_mrg_t::take_block() {
    // A block from the allocator is raw memory and may be null, so the caller must check it and
    // fill its fields. Each block taken must go back through give_block.
    if (block_busy_)
        return static_cast<rq_block_t *>(eng_new(sizeof(rq_block_t)));
    block_busy_ = true;
    return &block_;
}

void cm_mrg_t::give_block(rq_block_t *b) {
    // The address tells the two kinds apart: the member block is only marked free, any other is
    // released.
    if (b == &block_)
        block_busy_ = false;
    else
        eng_delete(b);
}

status_t cm_mrg_t::sqlexec(int request, tmhdl_t *tmhdl, const qre_uid_t *stmtuid, const char *cursor,
                           std::uint8_t dynamic, const char *text, SQLDA *sqlda1, SQLDA *sqlda2, void *spare,
                           SQLCA *ca) {
    ca->sqlcode = 0;
    // The upper bound also protects the block's type: request 10 would reach tm_fn, which expects
    // a tm_block_t.
    if (request < 0 || request > RQ_FETCHTID || !epv_ || !tmhdl) {
        // A request code outside the set comes from the caller: reported, nothing runs, and the
        // status block keeps 0 (the same in tmexec and admexec).
        err_trace(MOD_COMM, "cm_mrg_t::sqlexec", "bad msg type");
        return ST_OK;
    }
    rq_block_t *b = take_block();
    if (!b) {
        ca->sqlcode = ST_NOMEM;
        return ST_OK;
    }
    // The fields are all set afresh, because a reused block still holds the previous request's
    // values.
    b->dynamic = dynamic;
    b->sqlda1 = sqlda1;
    b->n1 = sqlda1 ? sqlda1->n_alloc : 0;
    b->sqlda2 = sqlda2;
    b->n2 = sqlda2 ? sqlda2->n_alloc : 0;
    std::memset(b->outparams, 0, sizeof b->outparams);
    b->noutparams = 0;
    // Only the text and the cursor name with their terminators are written: the handlers read
    // them as terminated texts.
    str_bounded_copy(b->text, text, sizeof b->text);
    str_bounded_copy(b->cursor, cursor, SSM_CURSOR_NAME + 1);
    copy_tmhdl(&b->header, tmhdl);
    b->user[0] = 0; // the handler's initialisation fills it whole
    b->stmtuid = stmtuid ? *stmtuid : qre_uid_t{};
    b->status = -1;
    // The spare argument is read as a get-data descriptor for this one request and ignored for the
    // others.
    b->getdata = request == RQ_GETDATA ? static_cast<rq_getdata_t *>(spare) : nullptr;
    status_t st;
    {
        current_scope_t scope(this);
        st = epv_[request].handler(request, b, ca);
    }
    // The header goes back even after a failure, so the caller sees what the handler changed. It
    // must be read before the block is given up.
    copy_tmhdl(tmhdl, &b->header);
    give_block(b);
    // A code that the handler set while answering ST_OK is left in place.
    if (st != ST_OK)
        ca->sqlcode = st;
    return ST_OK;
}

status_t cm_mrg_t::tmexec(int request, tmhdl_t *tmhdl, SQLCA *ca) {
    ca->sqlcode = 0;
    // Accepts 10 to 15 and 18. Requests 16 and 17 lie between them but use the administration
    // block, so they belong to admexec.
    const bool transaction = (request >= RQ_BEGIN && request <= RQ_STG_ADMIN2) || request == RQ_STG_ADMIN1;
    if (!transaction || !epv_ || !tmhdl) {
        err_trace(MOD_COMM, "cm_mrg_t::tmexec", "bad msg type");
        return ST_OK;
    }
    // Lives on the stack, so a nested request simply gets another one.
    tm_block_t b{};
    b.status = -1;
    b.header = *tmhdl;
    b.word = -1;
    status_t st;
    {
        current_scope_t scope(this);
        st = epv_[request].handler(request, &b, ca);
    }
    *tmhdl = b.header;
    if (st != ST_OK)
        ca->sqlcode = st;
    return ST_OK;
}

status_t cm_mrg_t::admexec(int request, const std::int32_t *data, void *, std::int32_t *result) {
    if (request != RQ_ADMIN && request != RQ_ADMIN_FLAG) {
        err_trace(MOD_COMM, "rq_hdl_t::admexec", "bad msg type");
        return ST_OK;
    }
    adm_block_t b{};
    // The caller's array must hold 80 words. Without one, the block's zeros are sent.
    if (request == RQ_ADMIN && data)
        std::memcpy(b.data, data, sizeof b.data);
    status_t st;
    {
        current_scope_t scope(this);
        // The caller passes no SQLCA, so the handle's own one serves the handler.
        st = epv_[request].handler(request, &b, &own_ca_);
    }
    // The result is written only on success; since the return value is ST_OK either way, an
    // untouched result is what a failure leaves. RQ_ADMIN copies 73 words and RQ_ADMIN_FLAG 72, so
    // the latter keeps the caller's last word.
    if (st == ST_OK && result) {
        if (request == RQ_ADMIN)
            std::memcpy(result, b.result, ADM_RESULT_WORDS * sizeof(std::int32_t));
        else
            std::memcpy(result, &b.result, (ADM_RESULT_WORDS - 1) * sizeof(std::int32_t));
    }
    return ST_OK;
}

// Requests reach their handlers by a direct call, so this and the three operations after it have
// no message to move and only report their names.
status_t cm_mrg_t::send_rq() {
    err_trace(MOD_COMM, "cm_mrg_t::send_rq", "cm_mrg_t::send_rq");
    return ST_OK;
}
status_t cm_mrg_t::await_rp() {
    err_trace(MOD_COMM, "cm_mrg_t::await_rp", "cm_mrg_t::await_rp");
    return ST_OK;
}
status_t cm_mrg_t::await_rq() {
    err_trace(MOD_COMM, "cm_mrg_t::await_rq", "cm_mrg_t::await_rq");
    return ST_OK;
}
status_t cm_mrg_t::send_rp() {
    err_trace(MOD_COMM, "cm_mrg_t::send_rp", "cm_mrg_t::send_rp");
    return ST_OK;
}
