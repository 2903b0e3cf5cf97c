// Statement manager: compiling statements and request 0 (prepare), and the helpers that the
// requests share.
//
//   ssm_get_tree           lookup, or parse, substitute views, optimize, initialise and cache
//   ssm_compile_tree       the compilation and caching alone, for a caller that looked up before
//   ssm_set_parser         the parser the compilation calls (tests)
//   ssm_prepare            request 0
//   ssm_curr_transid, ssm_isolation, ssm_stamp_isolation, ssm_seg_t, ssm_iso_guard_t,
//   ssm_lock_failure, ssm_proc_has_results   the helpers of ssm_impl.h
//   Ssm_err, err_hook, ssm_first_word_is, ssm_save_stmt, ssm_unsave_stmt
#include "odbc/ssm/ssm_impl.h"

#include "engine/dict/ddm.h"
#include "engine/front/parser/grammar/psr_mask.h"
#include "engine/front/parser/psr_env.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/lists.h"
#include "engine/runtime/dbg.h"

#include <cctype>
#include <cstring>

namespace {

const char *compile_stack[SSM_COMPILE_DEPTH];
int compile_depth = -1;

ssm_parse_fn parser = nullptr;

bool print_optimized() { return ssm_internal() ? dbg_internal : (dbg_print_detail || dbg_trace); }

// The parse, guarded against runaway nesting while dbg_trace is set.
status_t parse(const char *user, const char *text, std::int16_t *nparams, SQLCA *ca, sql_cmd_t **out) {
    ssm_parse_fn fn = parser ? parser : psr_parse;
    *out = nullptr;
    if (dbg_trace && text) {
        for (int i = 0; i <= compile_depth; ++i)
            elog_tracef(compile_stack[i] ? "\n%d/ %s\n" : "\n%d/ NULL\n", i, psr_mask_secret(compile_stack[i]).c_str());
        for (int i = 0; i <= compile_depth; ++i)
            if (compile_stack[i] && std::strcmp(compile_stack[i], text) == 0) {
                elog_tracef("\nERROR: recursion\n%s\n", psr_mask_secret(text).c_str());
                ca->sqlcode = 1;
                return 1;
            }
        if (compile_depth + 1 >= SSM_COMPILE_DEPTH) {
            elog_tracef("\nERROR: too complex\n%s\n", psr_mask_secret(text).c_str());
            ca->sqlcode = -1;
            return -1;
        }
        compile_stack[++compile_depth] = text;
        *out = fn(user, text, nparams, ca);
        --compile_depth;
    } else {
        *out = fn(user, text, nparams, ca);
    }
    if (*out)
        return ST_OK;
    // A text the parser cannot start on (null or empty) leaves no code: it is no statement.
    if (ca->sqlcode == 0)
        ca->sqlcode = ST_SYNTAX;
    return ca->sqlcode;
}

// The steps of a compilation between the parse and the caching; the tree heap is current.
status_t compile_steps(const char *user, const qre_uid_t *key, sql_cmd_t *stmt, SQLCA *ca) {
    if (ssm_tracing())
        ssm_print_stage(user, stmt, "\nSQL PARSER OUTPUT:\n");
    status_t st;
    stmt->vm_view_substn(st);
    if (st != ST_OK) {
        ca->sqlcode = st;
        return st;
    }
    stmt->optimize(st, ca);
    if (st != ST_OK) {
        if (dbg_trace)
            ssm_trace("SSM: optimization failed (err = %ld)", st);
        return st;
    }
    if (print_optimized())
        ssm_print_stage(user, stmt, "\nSQL OPTIMIZER OUTPUT:\n");
    stmt->init(st, key, ca);
    if (st != ST_OK) {
        ssm_trace("SSM: xec_init failed (err = %ld)", st);
        return st;
    }
    return ST_OK;
}

std::uint64_t text_hash(const char *text) {
    std::uint64_t h = 14695981039346656037ull;
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; ++c)
        h = (h ^ *c) * 1099511628211ull;
    return h;
}

char *heap_copy(hm_hdl_t *heap, const char *text) {
    const std::size_t n = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(hmh_alloc(heap, n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

// Whether the text is a query or a data change: the statements whose trees run again.
bool reruns(const char *text) {
    for (const char *word : {"select", "insert", "update", "delete"})
        if (ssm_first_word_is(text, word))
            return true;
    return false;
}

// Keeps the text and user of a freshly compiled statement with its tree, so that a later
// prepare of the same text can take the tree once this request has ended.
void remember_text(stmtinfo *rec, const char *user, const char *text, std::uint64_t hash) {
    rec->text = heap_copy(rec->tree_heap, text);
    rec->user = heap_copy(rec->tree_heap, user ? user : "");
    ssm_set_texthash(rec, hash);
    if (!rec->text || !rec->user)
        rec->text = rec->user = nullptr;
}

// A compiled statement of an ended request filed under key for this prepare. It runs on as a
// prepared statement executed again does (ran): its nodes rebind what they keep on the parameter
// heap. Its tables are locked in this transaction as an execution in another transaction locks
// them.
status_t adopt_tree(stmtinfo *rec, const qre_uid_t &key, std::uint8_t dynamic, SQLCA *ca) {
    ssm_rekey(rec, key);
    rec->dynamic = dynamic;
    rec->ran = 1;
    rec->cur = ssm_cursor_t{};
    if (uid_same(rec->transid, ssm_curr_transid()))
        return ST_OK;
    hm_cur_guard_t heap_guard;
    hm_set_hdl(rec->param_heap);
    status_t st;
    rec->stmt->xec_getlocks(st, ca);
    return st == ST_OK ? st : ssm_lock_failure(st, ca);
}

} // namespace

void ssm_compile_reset() { compile_depth = -1; }

ssm_parse_fn ssm_set_parser(ssm_parse_fn fn) {
    ssm_parse_fn previous = parser;
    parser = fn;
    return previous;
}

// ---------------------------------------------------------------------------------------------
// Compilation

status_t ssm_get_tree(const char *user, const qre_uid_t *key, std::uint8_t dynamic, const char *text,
                      std::uint8_t create, stmtinfo **out, SQLCA *ca) {
    *out = nullptr;
    stmtinfo *found = ssm_cache_lookup(key);
    if (found && found->stmt) {
        *out = found;
        return ST_OK;
    }
    if (!create)
        return -1;
    return ssm_compile_tree(user, key, dynamic, text, out, ca);
}

status_t ssm_compile_tree(const char *user, const qre_uid_t *key, std::uint8_t dynamic, const char *text,
                          stmtinfo **out, SQLCA *ca) {
    *out = nullptr;
    gc_t *stmtcache = ssm_stmtcache();
    if (!stmtcache)
        return Ssm_err(ca, ST_NOMEM);

    hm_cur_guard_t heap_guard;
    auto *tree = new hm_hdl_t(hm_hdl_t::HM_TREE);
    if (!tree || !tree->valid()) {
        delete tree;
        err_trace(MOD_SSM, "ssm_get_tree", "No mem !");
        return Ssm_err(ca, ST_NOMEM);
    }
    hm_set_hdl(tree);
    std::int16_t nparams = 0;
    sql_cmd_t *stmt = nullptr;
    status_t st = parse(user, text, &nparams, ca, &stmt);
    if (st == ST_OK)
        st = compile_steps(user, key, stmt, ca);
    if (st != ST_OK) {
        hm_set_hdl(nullptr);
        delete tree;
        return st;
    }

    // The record is looked up only now: the nested compilations of the steps above may have
    // evicted the empty entry that a lookup before found.
    auto *rec = static_cast<stmtinfo *>(stmtcache->gc_search(key));
    const bool fresh = rec == nullptr;
    if (rec && rec->stmt)
        ssm_free_tree(rec);
    if (fresh && !(rec = ssm_stmtinfo_alloc())) {
        err_trace(MOD_SSM, "ssm_get_tree", "No mem !");
        hm_set_hdl(nullptr);
        delete tree;
        return Ssm_err(ca, ST_NOMEM);
    }
    auto *params = new hm_hdl_t(hm_hdl_t::HM_PARAM);
    if (!params || !params->valid()) {
        delete params;
        params = nullptr;
        err_trace(MOD_SSM, "ssm_get_tree", "No mem !");
    }
    rec->key = *key;
    rec->dynamic = dynamic;
    rec->stamp = *proc_uid2();
    rec->stmt = stmt;
    rec->nparams = nparams;
    rec->tree_heap = tree;
    rec->param_heap = params;
    rec->ran = 0;
    rec->cur = ssm_cursor_t{};
    if (!params || (fresh && !stmtcache->gc_insert(rec))) {
        // Every entry is held by an open cursor or a running request: nothing can make room.
        hm_set_hdl(nullptr);
        ssm_destroy_heaps(rec);
        if (fresh)
            ssm_stmtinfo_free(rec);
        return Ssm_err(ca, ST_NOMEM);
    }
    if (dbg_ssm_mem)
        ssm_track(rec);
    *out = rec;
    if (dbg_treesize && !ssm_internal())
        ssm_print_built(stmt);
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Request 0

status_t ssm_prepare(const char *user, const qre_uid_t *U, std::uint8_t D, const char *text, SQLCA *ca) {
    sqlca_init(ca);
    ssm_trace_text("SSM: ssm_prepare (%.100s)", text);
    const bool select = ssm_first_word_is(text, "select");
    ssm_iso_guard_t iso;
    const int level = ssm_isolation();
    if ((level == 0 || level == 1) && !select)
        iso.set(2, level);
    if (level == 0 || level == 1) {
        int word = 0;
        if (tm_t *tm = tm_current())
            tm->tm_stmt_stamp(&word);
        ddm_set_stmtuid(*proc_uid2());
    }

    const bool internal = ssm_internal();
    const std::size_t length = text ? std::strlen(text) : 0;
    // A text that holds a password is not kept: it is compiled from the caller's text only.
    const bool secret = psr_has_secret(text);
    const bool keep = length + 61 < 512 && !secret;
    qre_uid_t key = *U;
    ssm_seg_t curseg(U, SSM_CURSEG);
    bool fresh_key = false;
    if (!internal) {
        if (curseg.bind() && static_cast<ssm_curseg_t *>(curseg.data())->state == SSM_OPEN)
            return Ssm_err(ca, ST_CURSOR_OPEN);
        if (D) {
            gen_uid(&key);
            fresh_key = true;
        }
    }

    // A tree compiled before under the key goes: the text is compiled again. A key made just now
    // holds none.
    stmtinfo *rec = fresh_key ? nullptr : ssm_cache_lookup(&key);
    if (rec && rec->stmt) {
        if (internal && rec->cur.state == SSM_OPEN)
            return Ssm_err(ca, ST_CURSOR_OPEN);
        ssm_free_tree(rec);
    }
    status_t st;
    if (!internal) {
        if (!curseg.bind_or_make(SSM_CURSEG_SIZE, "ssm_prepare", st))
            return Ssm_err(ca, st);
        static_cast<ssm_curseg_t *>(curseg.data())->state = SSM_PREPARING;
    }
    // Only a text kept in the statement segment is shared: it can be compiled again should the
    // tree be taken by a later request.
    const bool shared = keep && !internal && text && (select || reruns(text));
    const std::uint64_t hash = shared ? text_hash(text) : 0;
    stmtinfo *ended = shared && !rec ? ssm_reusable_tree(user, text, hash) : nullptr;
    if (ended) {
        rec = ended;
        if ((st = adopt_tree(rec, key, D, ca)) != ST_OK)
            return st;
    } else {
        if ((st = ssm_compile_tree(user, &key, D, text, &rec, ca)) != ST_OK)
            return st;
        if (shared)
            remember_text(rec, user, text, hash);
    }
    ssm_set_owner(rec, *U);
    rec->ended = 0;
    ssm_busy_t busy(rec);
    rec->transid = ssm_curr_transid();
    rec->cur.state = SSM_PREPARING;
    rec->stmt->xec_validate_stmtexec(st);
    if (st != ST_OK) {
        ca->sqlcode = st;
        return st;
    }
    if (!rec->stmt->xec_isauth(user, ca))
        return ca->sqlcode;
    if (!internal) {
        ssm_seg_t stmtseg(U, SSM_STMTSEG);
        const int size = keep ? static_cast<int>(length) + 61 : SSM_STMTSEG_HEAD;
        if (!stmtseg.bind_or_make(size, "ssm_prepare", st))
            return Ssm_err(ca, st);
        auto *seg = static_cast<ssm_stmtseg_t *>(stmtseg.data());
        seg->locator[0] = '\0';
        seg->key = key;
        seg->kept = keep ? 1 : 0;
        seg->textlen = static_cast<std::int16_t>(length + 1);
        if (keep)
            std::memcpy(ssm_stmtseg_text(seg), text ? text : "", length + 1);
        else if (!secret)
            ssm_save_stmt(text, seg->locator);
        static_cast<ssm_curseg_t *>(curseg.data())->state = SSM_PREPARED;
    }
    rec->cur.state = SSM_PREPARED;
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Helpers of ssm_impl.h

qre_uid_t ssm_curr_transid() {
    tm_t *tm = tm_current();
    return tm ? *tm->tm_curr_transid() : qre_uid_t{};
}

int ssm_isolation() {
    tm_t *tm = tm_current();
    return tm ? tm->tm_get_isolation() : 0;
}

int ssm_stamp_isolation(int *snapshot) {
    const int level = ssm_isolation();
    if (snapshot)
        *snapshot = 0;
    if (level == 0 || level == 1) {
        int word = 0;
        if (tm_t *tm = tm_current())
            tm->tm_stmt_stamp(&word);
        if (snapshot)
            *snapshot = word;
        ddm_set_stmtuid(*proc_uid2());
    }
    return level;
}

ssm_seg_t::ssm_seg_t(const qre_uid_t *owner, int key) : hdl_(tm_current(), *owner), key_(key) {}

bool ssm_seg_t::bind() {
    if (!hdl_.tm)
        return false;
    return hdl_.tds_bind(key_, &data_) == ST_OK;
}

bool ssm_seg_t::bind_or_make(int size, const char *tag, status_t &st) {
    st = ST_OK;
    if (bind())
        return true;
    st = hdl_.tm ? hdl_.tds_malloc(key_, size, &data_) : status_t(ST_TDS_NOMEM);
    if (st == ST_OK)
        return true;
    err_hook(st, tag);
    err_trace(MOD_SSM, tag, "TDS_MALLOC FAILED.");
    data_ = nullptr;
    return false;
}

ssm_iso_guard_t::~ssm_iso_guard_t() {
    if (armed_)
        if (tm_t *tm = tm_current())
            tm->tm_set_isolation(restore_);
}

void ssm_iso_guard_t::set(int level, int restore) {
    tm_t *tm = tm_current();
    if (!tm)
        return;
    if (!armed_)
        restore_ = restore;
    armed_ = true;
    tm->tm_set_isolation(level);
}

bool ssm_is_lock_failure(status_t st) {
    return st == -10303 || st == -10304 || st == -10305 || st == -10408 || st == -10415;
}

status_t ssm_lock_failure(status_t st, SQLCA *ca) {
    if (!ssm_is_lock_failure(st))
        return st;
    if (tm_t *tm = tm_current())
        tm->tm_mark_abort();
    if (ca)
        ca->sqlwarn[0] = ca->sqlwarn[6] = 'W';
    return st;
}

bool ssm_proc_has_results(sql_cmd_t *stmt) {
    if (!stmt->is_proc())
        return false;
    auto *proc = dynamic_cast<sql_proc_t *>(stmt);
    return proc && proc->has_results();
}

// ---------------------------------------------------------------------------------------------
// Errors and small routines

status_t err_hook(status_t st, const char *) { return st; }

status_t Ssm_err(SQLCA *ca, status_t code) {
    if (dbg_trace)
        err_hook(code, "Ssm_err");
    if (ca)
        ca->sqlcode = code;
    return code;
}

bool ssm_first_word_is(const char *text, const char *keyword) {
    if (!text || !*text || !keyword)
        return false;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    // The text's first characters, as many as the keyword has, equal it in any case.
    for (; *keyword; ++text, ++keyword)
        if (!*text || std::tolower(static_cast<unsigned char>(*text)) != *keyword)
            return false;
    return true;
}

status_t ssm_save_stmt(const char *, char *) { return ST_OK; }

status_t ssm_unsave_stmt(const char *, char *) {
    err_trace(MOD_SSM, "ssm_unsave_stmt", "???");
    return -1;
}
