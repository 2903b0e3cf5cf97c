// The executor environment: the level of each executor operation pushed and popped, Xec_err,
// and the executor's start-up and transaction clean-up.
#include "engine/exec/xec_env.h"

#include "engine/front/model/ftrace.h"
#include "engine/runtime/mem.h"
#include "engine/runtime/uid.h"
#include "engine/txn/tm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

xec_trace_now_t xec_trace_now;

namespace {

// The two static blocks, every index summary marked unused.
struct static_block_t {
    static_block_t() {
        std::memset(static_cast<void *>(&env), 0, sizeof env);
        for (xec_envent_t &e : env.idx)
            e.idxid = e.colid = -1;
    }
    xec_env_t env;
};
static_block_t block0, block1;

struct level_table_t {
    xec_env_t *curr = nullptr;
    int depth = -1;
    xec_env_t *slot[XEC_DEPTHS] = {&block0.env, &block1.env};
    std::int32_t entries[XEC_DEPTHS] = {};
    std::uint8_t letters[XEC_DEPTHS] = {};   // each level's trace letters
    bool statement_letters[XEC_DEPTHS] = {}; // given by the level's statement
} levels;

const tm_routine_t xec_routines[] = {xec_inval_trees};

// The copy of the current level's letters that xec_trace_letters reads.
void sync_trace_now() {
    const bool level = levels.curr && levels.depth >= 0;
    xec_trace_now = {level, level ? levels.letters[levels.depth] : std::uint8_t(0),
                     level && levels.statement_letters[levels.depth]};
}

void report(const char *tag, const char *text) { err_trace(MOD_XEC, tag, text); }

// The executor trace switch (the fourth letter of the trace setting).
bool exec_trace() { return vz_letter(4); }
bool error_trace() { return vz_letter(1); }

void trace_level(int depth) {
    char line[96];
    std::snprintf(line, sizeof line, "xec rlevel %d, rstat { %d,%d,%d,%d }\n", depth, levels.entries[1],
                  levels.entries[2], levels.entries[3], levels.entries[4]);
    trace_out(0, line);
}

} // namespace

// The push of xec_senv; letters, when given, is the statement's cache of its trace letters
// (negative until read).
status_t push_level(xec_env_t **previous, SQLCA *ca, std::int16_t *letters) {
    *previous = levels.curr;
    int depth = levels.curr ? levels.depth + 1 : 0;
    if (depth >= XEC_DEPTHS) {
        report("xec_senv", "1");
        if (ca)
            ca->sqlcode = ST_XEC_DEPTH;
        return ST_XEC_DEPTH;
    }
    if (!levels.slot[depth]) {
        levels.slot[depth] = static_cast<xec_env_t *>(eng_new(sizeof(xec_env_t)));
        if (!levels.slot[depth]) {
            report("xec_senv", "2");
            if (ca)
                ca->sqlcode = ST_NOMEM;
            return ST_NOMEM;
        }
    }
    levels.depth = depth;
    xec_env_t *env = levels.curr = levels.slot[depth];
    ++levels.entries[depth];
    if (letters && *letters < 0)
        *letters = xec_read_trace_letters();
    const auto now = letters ? static_cast<std::uint8_t>(*letters) : xec_read_trace_letters();
    levels.letters[depth] = now;
    levels.statement_letters[depth] = letters != nullptr;
    xec_trace_now = {true, now, letters != nullptr}; // sync_trace_now for the level just made current
    if (depth > 1 && exec_trace())
        trace_level(depth);
    env->user[0] = '\0';
    env->segbase = nullptr;
    env->kind = XEC_NONE;
    env->forupdt = 0;
    env->ca = ca;
    tm_t *tm = tm_current();
    env->isolation = tm ? tm->tm_get_isolation() : 0;
    return ST_OK;
}

status_t xec_senv(xec_env_t **previous, SQLCA *ca) { return push_level(previous, ca, nullptr); }

xec_env_t *xec_uenv(xec_env_t *previous) {
    if (levels.depth < 0 || levels.curr != levels.slot[levels.depth])
        report("xec_uenv", "1");
    levels.curr = previous;
    --levels.depth;
    sync_trace_now();
    if (levels.depth >= 0 && levels.slot[levels.depth] != previous)
        report("xec_uenv", "2");
    return previous;
}

xec_env_t *xec_curr_env() { return levels.curr; }

std::uint8_t xec_read_trace_letters() {
    const char *v = vz_held();
    if (!v)
        v = std::getenv("VOZEVEZIZ");
    std::uint8_t letters = 0;
    for (int i = 0; v && v[i] && i < 4; ++i)
        if (v[i] == 'Y' || v[i] == 'y')
            letters |= std::uint8_t(1u << i);
    return letters;
}


void xec_read_level_letters() {
    if (levels.curr && !levels.statement_letters[levels.depth])
        levels.letters[levels.depth] = xec_read_trace_letters();
    sync_trace_now();
}

xec_level_t::xec_level_t(SQLCA *ca, std::int32_t kind, const char *user, std::int16_t *letters)
    : st_(push_level(&previous_, ca, letters)) {
    if (st_ != ST_OK)
        return;
    levels.curr->kind = kind;
    if (user)
        std::snprintf(levels.curr->user, sizeof levels.curr->user, "%s", user);
}

xec_level_t::~xec_level_t() {
    if (st_ == ST_OK)
        xec_uenv(previous_);
}
int xec_depth() { return levels.curr ? levels.depth : -1; }
std::int32_t xec_entries(int depth) { return depth >= 0 && depth < XEC_DEPTHS ? levels.entries[depth] : 0; }

status_t Xec_err(status_t code) {
    if (error_trace())
        err_trace2("Xec_err", code, "executor error");
    if (levels.curr && levels.curr->ca)
        levels.curr->ca->sqlcode = code;
    return code;
}

void xec_initenv(status_t &st) {
    if (tm_t *tm = tm_current())
        tm->register_epv(TM_MGR_XEC, 1, xec_routines);
    else
        report("xec_initenv", "no transaction manager");
    levels.slot[0] = &block0.env;
    levels.slot[1] = &block1.env;
    st = ST_OK;
}

void xec_inval_trees(void *, int) { proc_uid2_renew(); }

void xec_reg_ttblcleanup() {
    char data[8] = {};
    tm_t *tm = tm_current();
    if (!tm || tm->register_act(TM_MGR_XEC, 0, data, sizeof data, TM_ABORT) != ST_OK)
        report("xec_reg_ttblcleanup", "Can't register cleanup activity with TM.");
}
