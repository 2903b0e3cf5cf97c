// Running catalog statements through the statement manager's side.
#include "engine/dict/catrun.h"

#include "engine/dict/ddm_types.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Answers every statement with -20024 until the statement manager installs itself.
class absent_runner_t final : public cat_runner_t {
  public:
    void open(status_t &st, const char *, const qre_uid_t *, int, const char *, const cat_vars_t *,
              SQLCA *ca) override {
        refuse(st, ca);
    }
    void fetch(status_t &st, const char *, const qre_uid_t *, int, const char *, const cat_vars_t &,
               SQLCA *ca) override {
        refuse(st, ca);
    }
    void close(status_t &st, const char *, const qre_uid_t *, int, const char *, SQLCA *ca) override { refuse(st, ca); }
    void select(status_t &st, const char *, const qre_uid_t *, const char *, const cat_vars_t *, const cat_vars_t &,
                SQLCA *ca) override {
        refuse(st, ca);
    }
    void execute(status_t &st, const char *, const qre_uid_t *, int, const char *, const cat_vars_t *,
                 SQLCA *ca) override {
        refuse(st, ca);
    }
    void prepare(status_t &st, const char *, const qre_uid_t *, int, const char *, SQLCA *ca) override {
        refuse(st, ca);
    }
    void prepexec(status_t &st, const char *, const qre_uid_t *, int, const char *, std::int32_t *,
                  SQLCA *ca) override {
        refuse(st, ca);
    }
    int isolation() override { return 0; }
    qre_uid_t transid() override { return qre_uid_t{}; }
    status_t admin(int, void *) override { return ST_NOTIMPL; }

  private:
    static void refuse(status_t &st, SQLCA *ca) {
        st = ST_NOTIMPL;
        if (ca)
            ca->sqlcode = ST_NOTIMPL;
    }
};

absent_runner_t absent;
cat_runner_t *current = &absent;

// The internal runs in progress, innermost last. Deeper nesting than this is a runaway; its
// runs are not recorded, so no check inside them is taken for the engine's own.
struct internal_run_t {
    // The value of ssm_internal_depth just after this run raised it. cat_internal_for compares it
    // with the current value to tell whether something deeper is running now.
    int depth;
    char user[DDM_NAME];
};
constexpr int INTERNAL_RUNS = 64;
internal_run_t runs[INTERNAL_RUNS];
// Counts only recorded runs, so it can be lower than ssm_internal_depth; the innermost record is
// runs[nruns - 1].
int nruns = 0;

// The result of a row operation: 0 a row, 100 the end, else the failure.
status_t row_result(status_t st, const SQLCA &ca) {
    if (st != ST_OK)
        return st;
    // The end of the rows arrives as status 0 with code 100, so the code must be looked at even
    // when the status is good.
    if (ca.sqlcode == 0 || ca.sqlcode == ST_NODATA)
        return ca.sqlcode;
    // A positive code other than 100 becomes -1, for example 5 gives -1, so no caller can mistake
    // it for a row or for the end.
    return ca.sqlcode < 0 ? ca.sqlcode : -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// cat_vars_t

cat_vars_t &cat_vars_t::add(int host, int len, void *data, std::int32_t *ind) {
    // A failed take() arrives here as null data and is refused the same way as a 17th column. ok_
    // never returns to true, so a chain of additions needs one ok() test at its end.
    if (n_ >= CAT_VARS || !data) {
        ok_ = false;
        return *this;
    }
    // The default indicator points into this object, as input data points into its arena, which is
    // why the class cannot be copied.
    v_[n_++] = cat_var_t{static_cast<std::int16_t>(host), len, data, ind ? ind : &shared_ind_};
    return *this;
}

void *cat_vars_t::take(int bytes) {
    // Rounds the offset up to a multiple of 8 so that each piece is aligned: after a 33-byte text,
    // used_ is 33 and the next piece starts at 40.
    int at = (used_ + 7) & ~7;
    if (bytes < 0 || at + bytes > CAT_ARENA) {
        ok_ = false;
        return nullptr;
    }
    used_ = at + bytes;
    return arena_ + at;
}

cat_vars_t &cat_vars_t::in_text(const char *text, int len) {
    // A text that does not fit leaves buf null, and add() then refuses the column, so a failed
    // copy never becomes a column.
    auto *buf = static_cast<char *>(take(len));
    if (buf)
        ddm_name_copy(buf, text, static_cast<std::size_t>(len));
    return add(HOST_TEXT, len, buf, nullptr);
}

cat_vars_t &cat_vars_t::in_int(std::int32_t value) {
    void *buf = take(4);
    if (buf)
        std::memcpy(buf, &value, 4);
    return add(HOST_INTEGER, 4, buf, nullptr);
}

cat_vars_t &cat_vars_t::in_small(std::int32_t value, int len) {
    void *buf = take(4);
    if (buf) {
        // Only 16 bits are passed, so value must lie in -32768 to 32767. With len 4 the upper two
        // bytes stay zero, because the arena starts zeroed and no piece of it is handed out twice.
        auto v16 = static_cast<std::int16_t>(value);
        std::memcpy(buf, &v16, 2);
    }
    return add(HOST_SMALLINT, len, buf, nullptr);
}

cat_vars_t &cat_vars_t::in_host(int host, int len, const void *data, bool null) {
    // A length of 0 still takes one byte, because add() refuses a null pointer and an empty value
    // must remain a valid column.
    void *buf = take(len > 0 ? len : 1);
    // The column needs its own indicator word: writing -1 into the shared one would turn the other
    // columns NULL too.
    auto *ind = static_cast<std::int32_t *>(take(sizeof(std::int32_t)));
    if (buf && data && len > 0)
        std::memcpy(buf, data, static_cast<std::size_t>(len));
    if (ind)
        *ind = null ? -1 : 0;
    return add(host, len, buf, ind);
}

cat_vars_t &cat_vars_t::in_null(int host, int len) {
    // Reserves at least 4 bytes behind the column, while the column itself keeps the len it was
    // given.
    void *buf = take(len > 4 ? len : 4);
    auto *ind = static_cast<std::int32_t *>(take(4));
    if (!ind)
        return add(host, len, nullptr, nullptr); // refused: no room
    *ind = -1;
    return add(host, len, buf, ind);
}

cat_vars_t &cat_vars_t::out_text(char *buffer, int len, std::int32_t *ind) {
    // The buffer starts as an empty text, so a caller that reads it when nothing was delivered
    // does not see old contents.
    if (buffer && len > 0)
        buffer[0] = '\0';
    return add(HOST_TEXT, len, buffer, ind);
}

cat_vars_t &cat_vars_t::out_int(std::int32_t *value, std::int32_t *ind) { return add(HOST_INTEGER, 4, value, ind); }

// ---------------------------------------------------------------------------------------------
// The runner and the internal runs

cat_runner_t *cat_set_runner(cat_runner_t *runner) {
    cat_runner_t *previous = current == &absent ? nullptr : current;
    current = runner ? runner : &absent;
    return previous;
}

cat_runner_t &cat_runner() { return *current; }

int cat_isolation() { return current->isolation(); }
qre_uid_t cat_transid() { return current->transid(); }
status_t cat_admin(int request, void *parameters) { return current->admin(request, parameters); }

status_t cat_senv(xec_env_t **previous, SQLCA *ca) { return current->senv(previous, ca); }

void cat_uenv(xec_env_t *previous) { current->uenv(previous); }

// recorded_ is settled before the counter rises. An unrecorded run still raises the counter, so
// the top record's depth no longer matches and cat_internal_for answers false inside it.
cat_scope_t::cat_scope_t(const char *user) : recorded_(nruns < INTERNAL_RUNS) {
    ++ssm_internal_depth;
    if (recorded_) {
        runs[nruns].depth = ssm_internal_depth;
        ddm_name_copy(runs[nruns].user, user, DDM_NAME);
        ++nruns;
    } else {
        err_trace(MOD_DDM, "cat_scope_t", "too many nested internal statements");
    }
}

// Removes the newest record, whichever scope it belongs to, so scopes have to end in the reverse
// order of their start.
cat_scope_t::~cat_scope_t() {
    if (recorded_)
        --nruns;
    --ssm_internal_depth;
}

bool cat_internal_for(const char *user) {
    if (ssm_internal_depth <= 0 || nruns == 0 || !user)
        return false;
    const internal_run_t &top = runs[nruns - 1];
    // Both tests are needed: a deeper level without a record fails on the depth, and another
    // user's statement at the same depth fails on the name, which is compared case for case.
    return top.depth == ssm_internal_depth && std::strcmp(top.user, user) == 0;
}

// ---------------------------------------------------------------------------------------------
// Form 1

cat_cursor_t::cat_cursor_t(const catstmt_t &stmt) : id_(&stmt.id), text_(stmt.text), textsent_(0) { sqlca_init(&ca_); }

// Only the pointers are kept, so the caller's id and text must outlive the cursor.
cat_cursor_t::cat_cursor_t(const qre_uid_t *id, const char *text) : id_(id), text_(text), textsent_(1) {
    sqlca_init(&ca_);
}

// scope_ is destroyed after this body, so the close still counts as an internal run.
cat_cursor_t::~cat_cursor_t() {
    if (open_) {
        status_t st;
        current->close(st, sys_schema(), id_, textsent_, text_, &ca_);
    }
}

status_t cat_cursor_t::open(const cat_vars_t *in) {
    if (in && !in->ok())
        return ST_INTERNAL;
    // Raised before prepare and open, because the checks of the statement are made while these
    // run.
    scope_.emplace(sys_schema());
    status_t st;
    if (textsent_) {
        current->prepare(st, sys_schema(), id_, textsent_, text_, &ca_);
        if (st != ST_OK) {
            scope_.reset();
            return st;
        }
    }
    current->open(st, sys_schema(), id_, textsent_, text_, in, &ca_);
    if (st == ST_OK && ca_.sqlcode < 0)
        st = ca_.sqlcode;
    // The counter is lowered at once and open_ stays false, so neither close() nor the destructor
    // closes a cursor that never opened.
    if (st != ST_OK) {
        scope_.reset();
        return st;
    }
    open_ = true;
    return ST_OK;
}

status_t cat_cursor_t::fetch(const cat_vars_t &out) {
    if (!open_)
        return ST_INTERNAL;
    if (!out.ok())
        return ST_INTERNAL;
    status_t st;
    // Clears the code of the call before, since row_result would otherwise take an old code for
    // the result of this fetch.
    ca_.sqlcode = 0;
    current->fetch(st, sys_schema(), id_, textsent_, text_, out, &ca_);
    return row_result(st, ca_);
}

status_t cat_cursor_t::close(const char *tag) {
    if (!open_)
        return ST_OK;
    // Cleared before the call, so a close that fails is not tried again by the destructor.
    open_ = false;
    status_t st;
    current->close(st, sys_schema(), id_, textsent_, text_, &ca_);
    scope_.reset();
    if (st != ST_OK) {
        err_trace(MOD_DDM, tag, "ssm_close failed");
        return -1;
    }
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Forms 2 to 4

status_t cat_select(const catstmt_t &stmt, const cat_vars_t *in, const cat_vars_t &out) {
    if ((in && !in->ok()) || !out.ok())
        return ST_INTERNAL;
    SQLCA ca;
    sqlca_init(&ca);
    cat_scope_t scope(sys_schema());
    status_t st;
    current->select(st, sys_schema(), &stmt.id, stmt.text, in, out, &ca);
    return row_result(st, ca);
}

status_t cat_execute(const catstmt_t &stmt, const cat_vars_t *in, std::int32_t *rows) {
    if (in && !in->ok())
        return ST_INTERNAL;
    SQLCA ca;
    sqlca_init(&ca);
    cat_scope_t scope(sys_schema());
    status_t st;
    current->execute(st, sys_schema(), &stmt.id, 0, stmt.text, in, &ca);
    if (st == ST_OK && ca.sqlcode < 0)
        st = ca.sqlcode;
    // Stored whatever the outcome; only the refusal of bad input above leaves the caller's rows
    // untouched.
    if (rows)
        *rows = ca.sqlerrd[2];
    return st;
}

// ca must not be null here: it is initialized and read without a test. The text is only compiled;
// cat_execute_text runs it under the same id.
status_t cat_prepare_text(const qre_uid_t *id, const char *text, SQLCA *ca) {
    sqlca_init(ca);
    cat_scope_t scope(sys_schema());
    status_t st;
    current->prepare(st, sys_schema(), id, 1, text, ca);
    if (st == ST_OK && ca->sqlcode < 0)
        st = ca->sqlcode;
    return st;
}

status_t cat_execute_text(const qre_uid_t *id, const char *text, const cat_vars_t *in, SQLCA *ca, std::int32_t *rows) {
    if (in && !in->ok())
        return ST_INTERNAL;
    sqlca_init(ca);
    cat_scope_t scope(sys_schema());
    status_t st;
    current->execute(st, sys_schema(), id, 1, text, in, ca);
    if (st == ST_OK && ca->sqlcode < 0)
        st = ca->sqlcode;
    if (rows)
        *rows = ca->sqlerrd[2];
    return st;
}

status_t cat_prepexec(catstmt_t &stmt, const char *user, std::int32_t *work, ...) {
    char text[CAT_TEXT_MAX];
    va_list args;
    va_start(args, work);
    int n = std::vsnprintf(text, sizeof text, stmt.text ? stmt.text : "", args);
    va_end(args);
    // The terminator needs a byte of the buffer, so the longest text that runs has 9,999
    // characters. A formatting error, reported as a negative length, gets the same answer.
    if (n < 0 || n >= CAT_TEXT_MAX)
        return ST_TEXT_LONG;
    // Done only once the text is known to fit, so a refused text leaves the descriptor's id as it
    // was. The fresh id keeps this text apart from the one formatted before it from the same
    // template.
    stmt.renew();
    SQLCA ca;
    sqlca_init(&ca);
    // Unlike the other forms, the run is recorded under the caller's user, so cat_internal_for
    // answers true for that name and not for the system schema.
    cat_scope_t scope(user);
    status_t st;
    current->prepexec(st, user, &stmt.id, 1, text, work, &ca);
    if (st == ST_OK && ca.sqlcode < 0)
        st = ca.sqlcode;
    return st;
}
