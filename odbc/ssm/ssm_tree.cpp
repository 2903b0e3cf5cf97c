// Statement manager: compiling and caching statements.
//
//   ssm_mgrinit            start-up: cache, pool, transaction manager, cursor table, runner
//   ssm_get_tree           lookup, or parse, substitute views, optimize, initialise and cache
//   ssm_prepare            request 0
//   ssm_free_tree, ssm_check_dict_version, ssm_stmtcache_evict   releasing compiled statements
//   ssm_stmtinfo_alloc, ssm_stmtinfo_free   the record pool
//   Ssm_err, err_hook, ssm_first_word_is, ssm_save_stmt, ssm_unsave_stmt
//   and the helpers of ssm_impl.h
#include "odbc/ssm/ssm_impl.h"

#include "engine/dict/catrun.h"
#include "engine/dict/ddm.h"
#include "engine/dict/store/storage.h"
#include "engine/front/psr_env.h"
#include "engine/runtime/conf.h"
#include "engine/runtime/lists.h"
#include "odbc/rq/engine.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <unistd.h>

// Capacity of the statement cache, set by ssm_mgrinit. It also sizes the pool and serves as the
// modulus of stmtcache_hash, so it must not change while a cache exists.
int ssm_cached_statements = 0;
int ssm_open_cursors = 0;

cat_runner_t *ssm_runner(); // runner.cpp

namespace {

// Entries are handed out from one fixed array and never move, so the cache, the cursor table and
// the busy guards can hold plain pointers to rec.
struct pool_entry_t {
    std::uint8_t used;
    stmtinfo rec;
};

gc_t *stmtcache = nullptr;
pool_entry_t *pool = nullptr;
int pool_size = 0;
ssm_curtbl_t *curtbl = nullptr;
stmtinfo **tracked = nullptr; // dbg_ssm_mem: the records compiled so far
// Stays null when a transaction manager was already current at start-up; ssm_shutdown deletes only
// the one recorded here.
tm_t *own_tm = nullptr;       // the transaction manager this start-up made

// The texts being parsed, outermost first, with compile_depth as the index of the innermost and -1
// for none. The pointers are borrowed from the callers, whose texts outlive the parse.
const char *compile_stack[SSM_COMPILE_DEPTH];
int compile_depth = -1;

// Null selects psr_parse.
ssm_parse_fn parser = nullptr;

// The cache passes either a bare key or a whole record, and both are read as a qre_uid_t, so key
// must remain the first member of stmtinfo. With 50 statements, tick 103 and pid 4 give 107 % 50 =
// 7.
std::uint16_t stmtcache_hash(const void *object) {
    const auto *key = static_cast<const qre_uid_t *>(object);
    // Falls back to 1 so that the modulo cannot divide by zero before the count is set.
    const unsigned n = ssm_cached_statements > 0 ? static_cast<unsigned>(ssm_cached_statements) : 1u;
    return static_cast<std::uint16_t>((key->tick + static_cast<unsigned>(key->pid)) % n);
}

// Answers 1 for a match, the reverse of memcmp.
int stmtcache_cmp(const void *cached, const void *probe) {
    return std::memcmp(cached, probe, sizeof(qre_uid_t)) == 0 ? 1 : 0;
}

// Records that must stay: an open cursor's, and those a request is driving.
bool stmtcache_keep(const void *object) {
    const auto *rec = static_cast<const stmtinfo *>(object);
    return rec->busy > 0 || (curtbl && curtbl->holds(rec));
}

void destroy_heaps(stmtinfo *rec) {
    // If one of the two heaps is current it must stop being so first, or the next allocation would
    // go to a deleted heap.
    hm_hdl_t *current = hm_get_hdl();
    if (current == rec->param_heap || current == rec->tree_heap)
        hm_set_hdl(nullptr);
    // The statement was built with the tree heap current, so deleting the heaps releases it as
    // well and stmt must not be followed afterwards. A null stmt is how the other functions
    // recognise an emptied record.
    delete rec->param_heap;
    delete rec->tree_heap;
    rec->param_heap = rec->tree_heap = nullptr;
    rec->stmt = nullptr;
}

void untrack(const stmtinfo *rec) {
    if (!tracked)
        return;
    // Only addresses are compared, so the record's content does not matter here.
    for (int i = 0; i < pool_size; ++i)
        if (tracked[i] == rec)
            tracked[i] = nullptr;
}

void print_mem_stats(const stmtinfo *rec) {
    std::printf("Memory Stats for Generic Caches  Heap Manager Handle\n");
    std::printf("====================================================\n");
    const hm_hdl_t *heaps[2] = {rec->tree_heap, rec->param_heap};
    for (const hm_hdl_t *h : heaps) {
        // Zeroed first, so a record without one of its heaps prints a line of zeros.
        hm_stat_t s{};
        if (h)
            hm_hdl_t_stat(h, &s);
        std::printf("[%08x.%04x] %s chunks %u total %u wasted %u frees %u freed %u\n",
                    rec->key.tick, rec->key.pid, rec->dynamic ? "Dynamic" : "Static", s.items,
                    s.total, s.free_bytes, s.frees, s.freed);
    }
}

void print_tracked() {
    for (int i = 0; tracked && i < pool_size; ++i)
        if (tracked[i] && tracked[i]->stmt)
            print_mem_stats(tracked[i]);
}

// Eviction of the least recently used record: its heaps go and the record returns to the
// pool; its statement's handles are not cleared (only records without cursors are evicted).
void stmtcache_evict(void *object) {
    auto *rec = static_cast<stmtinfo *>(object);
    if (dbg_ssm_mem) {
        // Printed before the record is untracked, so the statistics still include the one being
        // evicted.
        print_tracked();
        if (dbg_heap_items && rec->param_heap)
            hm_print_items(rec->param_heap);
        untrack(rec);
    }
    // A record emptied by ssm_free_tree can still sit in the cache; its heaps are already gone and
    // only its pool entry is left to return.
    if (rec->stmt)
        destroy_heaps(rec);
    ssm_stmtinfo_free(rec);
}

// Reads a configured count and forces it into the range least to 65535. With a least of 10, an
// unreadable item or a 3 gives 10, and 70000 gives 65535. show_read chooses whether the "too
// small" message names the value read or the minimum used in its place.
int read_count(int item, int least, const char *unreadable, const char *small, bool show_read) {
    int value = 0;
    char line[128];
    if (conf_get_item("", item, sizeof value, &value) != 0) {
        std::snprintf(line, sizeof line, unreadable, static_cast<long>(least));
        trace_out(3, line);
        return least;
    }
    if (value < least) {
        std::snprintf(line, sizeof line, small, static_cast<long>(show_read ? value : least));
        trace_out(3, line);
        return least;
    }
    // The cap keeps the count within the 16 bits that stmtcache_hash returns.
    return value > 65535 ? 65535 : value;
}

void rule(char c, int n) { std::printf("%s\n", std::string(static_cast<std::size_t>(n), c).c_str()); }

// The captioned print of a statement after the parse or the optimization.
void print_stage(const char *user, sql_cmd_t *stmt, const char *caption) {
    std::printf("Query node for %s (pid = %d)%s\n", user ? user : "", static_cast<int>(getpid()),
                ctime_text(std::time(nullptr)));
    rule('-', 79);
    std::printf("%s", caption);
    std::fflush(stdout);
    // Detailed printing is switched off for this one print and then put back as it was.
    const bool detail = dbg_print_detail;
    dbg_print_detail = false;
    stmt->print();
    dbg_print_detail = detail;
    if (dbg_treesize) {
        std::int32_t size = 0;
        stmt->sz(size);
        std::printf("\n TREE SIZE %ld\n", static_cast<long>(size));
    }
    std::fflush(stdout);
}

// Inside an internal run only dbg_internal counts, so tracing a user's statement does not print
// the trees of the engine's own.
bool print_optimized() { return ssm_internal() ? dbg_internal : (dbg_print_detail || dbg_trace); }

// The parse, guarded against runaway nesting while dbg_trace is set.
status_t parse(const char *user, const char *text, std::int16_t *nparams, SQLCA *ca, sql_cmd_t **out) {
    ssm_parse_fn fn = parser ? parser : psr_parse;
    *out = nullptr;
    // Parsing can start further compilations. With tracing on, the texts in progress are listed
    // and checked before this one is pushed.
    if (dbg_trace && text) {
        for (int i = 0; i <= compile_depth; ++i)
            std::fprintf(stderr, compile_stack[i] ? "\n%d/ %s\n" : "\n%d/ NULL\n", i,
                         compile_stack[i] ? compile_stack[i] : "");
        // Meeting the same text again while it is still being parsed means the parse has led back
        // to itself and would never end.
        for (int i = 0; i <= compile_depth; ++i)
            if (compile_stack[i] && std::strcmp(compile_stack[i], text) == 0) {
                std::fprintf(stderr, "\nERROR: recursion\n%s\n", text);
                ca->sqlcode = 1;
                return 1;
            }
        // The stack has SSM_COMPILE_DEPTH slots, so this check also keeps the push below inside
        // the array.
        if (compile_depth + 1 >= SSM_COMPILE_DEPTH) {
            std::fprintf(stderr, "\nERROR: too complex\n%s\n", text);
            ca->sqlcode = -1;
            return -1;
        }
        compile_stack[++compile_depth] = text;
        *out = fn(user, text, nparams, ca);
        --compile_depth;
    } else {
        *out = fn(user, text, nparams, ca);
    }
    // The parser signals failure by a null statement and leaves its code in ca.
    if (*out)
        return ST_OK;
    // A text the parser cannot start on (null or empty) leaves no code: it is no statement.
    if (ca->sqlcode == 0)
        ca->sqlcode = ST_SYNTAX;
    return ca->sqlcode;
}

// The steps of a compilation between the parse and the caching; the tree heap is current.
status_t compile_steps(const char *user, const qre_uid_t *key, sql_cmd_t *stmt, SQLCA *ca) {
    // The steps work on the same tree in a fixed order: views are substituted first, so that the
    // optimizer sees the underlying tables, and init prepares the optimized result for execution
    // under key.
    if (ssm_tracing())
        print_stage(user, stmt, "\nSQL PARSER OUTPUT:\n");
    status_t st;
    stmt->vm_view_substn(st);
    if (st != ST_OK) {
        // The view substitution is not given the SQLCA, so its code is copied there by hand; the
        // two later steps receive ca themselves.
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
        print_stage(user, stmt, "\nSQL OPTIMIZER OUTPUT:\n");
    stmt->init(st, key, ca);
    if (st != ST_OK) {
        ssm_trace("SSM: xec_init failed (err = %ld)", st);
        return st;
    }
    return ST_OK;
}

void track(stmtinfo *rec) {
    std::printf("In Ssm_get_tree\n\n\n");
    // Takes the first free slot, including those untrack has cleared. If none is free the record
    // is left out of the statistics.
    for (int i = 0; tracked && i < pool_size; ++i)
        if (!tracked[i]) {
            tracked[i] = rec;
            break;
        }
    print_tracked();
    if (dbg_heap_items) {
        hm_print_items(rec->param_heap);
        hm_print_items(rec->tree_heap);
    }
}

void print_built(sql_cmd_t *stmt) {
    std::int32_t size = 0;
    stmt->sz(size);
    rule('-', 79);
    stmt->print();
    rule('-', 40);
    std::printf("\n TREE SIZE %ld\n", static_cast<long>(size));
    std::fflush(stdout);
    ssm_trace("SSM: Built tree ; size = %ld", size);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Helpers of ssm_impl.h

bool ssm_internal() { return ssm_internal_depth > 0; }
bool ssm_tracing() { return ssm_internal() ? dbg_internal : dbg_trace; }

void ssm_trace(const char *format, long value) {
    if (!ssm_tracing())
        return;
    char line[256];
    // The format must hold exactly one conversion for a long. Longer output is cut to fit the
    // buffer.
    std::snprintf(line, sizeof line, format, value);
    trace_out(3, line);
}

void ssm_trace_text(const char *format, const char *text) {
    if (!ssm_tracing())
        return;
    char line[256];
    // A null text prints as an empty string, since %s must not be given a null pointer.
    std::snprintf(line, sizeof line, format, text ? text : "");
    trace_out(3, line);
}

qre_uid_t ssm_curr_transid() {
    tm_t *tm = tm_current();
    return tm ? *tm->tm_curr_transid() : qre_uid_t{};
}

// Without a transaction manager the level reads as 0, so callers take the branch for levels 0 and
// 1.
int ssm_isolation() {
    tm_t *tm = tm_current();
    return tm ? tm->tm_get_isolation() : 0;
}

int ssm_stamp_isolation(int *snapshot) {
    const int level = ssm_isolation();
    if (snapshot)
        *snapshot = 0;
    // Above level 1 nothing is stamped and *snapshot stays 0. At 0 or 1 the statement stamp is
    // taken before the dictionary is given the current catalog version.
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

// The handle takes the transaction manager that is current at construction. Nothing is bound until
// bind or bind_or_make is called.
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
    // Without a transaction manager there is nowhere to make a segment, which is reported like a
    // failed allocation.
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
    // Only the first call records what to restore. After set(2, 1) and then set(3, 2), the end of
    // the scope still puts back 1.
    if (!armed_)
        restore_ = restore;
    armed_ = true;
    tm->tm_set_isolation(level);
}

bool ssm_is_lock_failure(status_t st) {
    return st == -10303 || st == -10304 || st == -10305 || st == -10408 || st == -10415;
}

status_t ssm_lock_failure(status_t st, SQLCA *ca) {
    // Other codes pass through untouched, so callers can hand in any status and return the result
    // directly.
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
    // Being a procedure is not enough: the statement must also be a sql_proc_t whose hasargs is
    // not zero.
    auto *proc = dynamic_cast<sql_proc_t *>(stmt);
    return proc && proc->hasargs != 0;
}

// ---------------------------------------------------------------------------------------------
// Errors and small routines

status_t err_hook(status_t st, const char *) { return st; }

// Hands the code back so that callers can set sqlcode and return in one statement. A null ca is
// allowed.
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
    const std::size_t n = std::strlen(keyword);
    // Leading blanks are skipped and the text is lowered before the comparison, so "  CALL p()"
    // matches "call". The keyword is not lowered and has to be passed in lower case.
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    std::string word;
    for (std::size_t i = 0; i < n && text[i]; ++i)
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    return word == keyword;
}

status_t ssm_save_stmt(const char *, char *) { return ST_OK; }

status_t ssm_unsave_stmt(const char *, char *) {
    err_trace(MOD_SSM, "ssm_unsave_stmt", "???");
    return -1;
}

// ---------------------------------------------------------------------------------------------
// The record pool

stmtinfo *ssm_stmtinfo_alloc() {
    if (!pool) {
        // One entry more than the cache holds: ssm_get_tree takes a record before gc_insert can
        // evict an old one, so a full cache of 50 needs a 51st.
        pool_size = (ssm_cached_statements > 0 ? ssm_cached_statements : SSM_MIN_CACHED) + 1;
        pool = static_cast<pool_entry_t *>(eng_new(sizeof(pool_entry_t) * static_cast<std::size_t>(pool_size)));
        if (!pool) {
            err_trace(MOD_SSM, "ssm_stmtinfo_alloc", "No mem !");
            pool_size = 0;
            return nullptr;
        }
    }
    for (int i = 0; i < pool_size; ++i)
        if (!pool[i].used) {
            pool[i].used = 1;
            // Clearing the record gives it a null stmt, no heaps and a busy count of zero,
            // whatever its last use left behind.
            std::memset(static_cast<void *>(&pool[i].rec), 0, sizeof(stmtinfo));
            return &pool[i].rec;
        }
    err_trace(MOD_SSM, "ssm_stmtinfo_alloc", "No free stmtinfo.");
    return nullptr;
}

void ssm_stmtinfo_free(stmtinfo *rec) {
    for (int i = 0; i < pool_size; ++i)
        if (&pool[i].rec == rec) {
            // Only the mark is cleared. The heaps must already have been destroyed, because the
            // next allocation wipes the pointers to them.
            pool[i].used = 0;
            return;
        }
    err_trace(MOD_SSM, "ssm_stmtinfo_free", "not a pool record");
}

int ssm_records_in_use() {
    int n = 0;
    for (int i = 0; i < pool_size; ++i)
        n += pool[i].used;
    return n;
}

// The result can be an emptied record that is still filed under its key, so callers must check
// stmt before using it.
stmtinfo *ssm_cache_lookup(const qre_uid_t *key) {
    return stmtcache ? static_cast<stmtinfo *>(stmtcache->gc_search(key)) : nullptr;
}

// Scans the pool directly instead of asking the cache, so it also sees a record that has been
// taken but not yet inserted.
const stmtinfo *ssm_pool_record(const qre_uid_t *key) {
    for (int i = 0; i < pool_size; ++i)
        if (pool[i].used && std::memcmp(&pool[i].rec.key, key, sizeof *key) == 0)
            return &pool[i].rec;
    return nullptr;
}

ssm_curtbl_t *ssm_curtbl() { return curtbl; }

// ---------------------------------------------------------------------------------------------
// Start-up

status_t ssm_mgrinit() {
    // Must come first, as the cache, the tracking array and the hash all depend on this count.
    ssm_cached_statements =
        read_count(7, SSM_MIN_CACHED, "ERROR IN GETTING Number of CACHED STATEMENTS - setting to %ld",
                   "Number of CACHED STATEMENTS too small - setting to %ld", false);
    if (!stmtcache) {
        stmtcache = new gc_t(ssm_cached_statements, ssm_cached_statements, stmtcache_evict,
                             stmtcache_hash, stmtcache_cmp);
        if (!stmtcache || !stmtcache->valid()) {
            err_trace(MOD_SSM, "ssm_mgrinit", "No mem !");
            delete stmtcache;
            // With the cache left null, lookups miss and ssm_get_tree answers compilations with
            // ST_NOMEM.
            stmtcache = nullptr;
        } else {
            // Without this callback an eviction could take a record from under an open cursor or a
            // running request.
            stmtcache->gc_set_keep(stmtcache_keep);
        }
    } else {
        // A repeated start keeps the cache it made; the parameter stays what the cache holds.
        ssm_cached_statements = stmtcache->entries();
    }
    // Made only when the statistics are switched on. It has one slot for each pool record, which
    // is why the loops over it run to pool_size.
    if (dbg_ssm_mem && !tracked) {
        tracked = static_cast<stmtinfo **>(
            eng_new(sizeof(stmtinfo *) * static_cast<std::size_t>(ssm_cached_statements + 1)));
        if (!tracked)
            err_trace(MOD_SSM, "ssm_mgrinit", "arr_alloc");
    }
    // A transaction manager that is already current is used as it is.
    if (!tm_current()) {
        own_tm = new tm_t(sm_current());
        if (!own_tm)
            err_trace(MOD_SSM, "ssm_mgrinit", "No mem !");
        tm_set_current(own_tm);
    }
    ssm_open_cursors =
        read_count(8, SSM_MIN_CURSORS, "ERROR IN GETTING Number of OPEN CURSORS - setting to %ld",
                   "Number of OPEN CURSORS too small - setting to %ld", true);
    if (!curtbl) {
        curtbl = new ssm_curtbl_t(ssm_open_cursors);
        if (!curtbl || !curtbl->valid()) {
            err_trace(MOD_SSM, "ssm_mgrinit", "No mem !");
            delete curtbl;
            curtbl = nullptr;
        }
    }
    cat_set_runner(ssm_runner());
    return ST_OK;
}

void ssm_shutdown() {
    // A runner installed by someone else is left in place.
    if (&cat_runner() == ssm_runner())
        cat_set_runner(nullptr);
    // The flush has to come before the pool, the cursor table and the tracking array go, since its
    // callbacks stmtcache_evict and stmtcache_keep use all three.
    if (stmtcache)
        stmtcache->gc_flush();
    delete stmtcache;
    stmtcache = nullptr;
    eng_delete(pool);
    pool = nullptr;
    pool_size = 0;
    delete curtbl;
    curtbl = nullptr;
    eng_delete(tracked);
    tracked = nullptr;
    if (own_tm) {
        // Withdrawn before it is deleted, so that tm_current() never returns a dead object.
        if (tm_current() == own_tm)
            tm_set_current(nullptr);
        delete own_tm;
        own_tm = nullptr;
    }
    ssm_cached_statements = ssm_open_cursors = 0;
    compile_depth = -1;
}

// Returns the previous parser so that a caller can put it back later; passing null returns to
// psr_parse.
ssm_parse_fn ssm_set_parser(ssm_parse_fn fn) {
    ssm_parse_fn previous = parser;
    parser = fn;
    return previous;
}

// ---------------------------------------------------------------------------------------------
// Compilation

status_t ssm_get_tree(const char *user, const qre_uid_t *key, std::uint8_t dynamic,
                      const char *text, std::uint8_t create, stmtinfo **out, SQLCA *ca) {
    *out = nullptr;
    // The key alone decides a hit: user, text and dynamic are not compared. An entry without a
    // statement was emptied by ssm_free_tree and counts as a miss.
    auto *found = static_cast<stmtinfo *>(stmtcache ? stmtcache->gc_search(key) : nullptr);
    if (found && found->stmt) {
        *out = found;
        return ST_OK;
    }
    // A plain miss sets no sqlcode, because callers that pass create 0 often go on to compile.
    if (!create)
        return -1;
    if (!stmtcache)
        return Ssm_err(ca, ST_NOMEM);

    hm_cur_guard_t heap_guard;
    auto *tree = new hm_hdl_t(hm_hdl_t::HM_TREE);
    if (!tree || !tree->valid()) {
        delete tree;
        err_trace(MOD_SSM, "ssm_get_tree", "No mem !");
        return Ssm_err(ca, ST_NOMEM);
    }
    // From here the parse and the later steps allocate in the new tree heap. A failure at any step
    // is therefore undone by deleting that one heap.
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

    // The record is taken only now, and looked up again: the nested compilations of the steps
    // above may have evicted the empty entry that the first lookup found.
    auto *rec = static_cast<stmtinfo *>(stmtcache->gc_search(key));
    // A fresh record still has to be inserted, and is returned to the pool on failure. One found
    // in the cache is refilled in place and stays there either way.
    const bool fresh = rec == nullptr;
    // A nested compilation may also have built a tree under this key in the meantime; it is
    // released before its pointers are overwritten.
    if (rec && rec->stmt)
        ssm_free_tree(rec);
    if (fresh && !(rec = ssm_stmtinfo_alloc())) {
        err_trace(MOD_SSM, "ssm_get_tree", "No mem !");
        hm_set_hdl(nullptr);
        delete tree;
        return Ssm_err(ca, ST_NOMEM);
    }
    // A failure here is dealt with only after the fields are set, so that destroy_heaps can
    // release both heaps through the record.
    auto *params = new hm_hdl_t(hm_hdl_t::HM_PARAM);
    if (!params || !params->valid()) {
        delete params;
        params = nullptr;
        err_trace(MOD_SSM, "ssm_get_tree", "No mem !");
    }
    rec->key = *key;
    rec->dynamic = dynamic;
    // The catalog version the tree was built under, which ssm_check_dict_version compares before
    // later runs.
    rec->stamp = *proc_uid2();
    rec->stmt = stmt;
    rec->nparams = nparams;
    rec->tree_heap = tree;
    rec->param_heap = params;
    rec->cur = ssm_cursor_t{};
    // The key must already be in the record, because gc_insert hashes it.
    if (!params || (fresh && !stmtcache->gc_insert(rec))) {
        // Every entry is held by an open cursor or a running request: nothing can make room.
        hm_set_hdl(nullptr);
        destroy_heaps(rec);
        if (fresh)
            ssm_stmtinfo_free(rec);
        return Ssm_err(ca, ST_NOMEM);
    }
    if (dbg_ssm_mem)
        track(rec);
    *out = rec;
    if (dbg_treesize && !ssm_internal())
        print_built(stmt);
    return ST_OK;
}

// Empties the record but leaves it in the cache under its key, where the next compilation for that
// key refills it. The pointer stays valid and stmt becomes null. Cursors are closed first, then
// the handles cleared, then the heaps destroyed, because the first two steps still need the
// statement.
void ssm_free_tree(stmtinfo *rec) {
    if (!rec || !rec->stmt)
        return;
    // A cursor cannot outlive its statement: it is closed here, as a close would leave it.
    if (curtbl && curtbl->holds(rec)) {
        SQLCA own;
        sqlca_init(&own);
        hm_cur_guard_t heap_guard;
        hm_set_hdl(rec->param_heap);
        status_t st;
        rec->stmt->free(st, &own);
        qre_uid_t key;
        std::uint8_t dynamic;
        // Each call removes one cursor of this record from the table, until none is left. A
        // dynamic cursor's segment goes back to SSM_PREPARED, while a static one, which has no
        // prepared state to return to, loses its segment.
        while (curtbl->take_record(rec, &key, &dynamic)) {
            ssm_seg_t curseg(&key, SSM_CURSEG);
            // Internal runs keep no segments, but the loop still has to continue so that the table
            // lets go of the record.
            if (ssm_internal() || !curseg.bind())
                continue;
            if (dynamic)
                static_cast<ssm_curseg_t *>(curseg.data())->state = SSM_PREPARED;
            else
                curseg.release();
        }
    }
    status_t st;
    rec->stmt->xec_clear_rsshdls(st);
    destroy_heaps(rec);
    rec->cur = ssm_cursor_t{};
}

// A true answer means the tree has just been freed, so pointers into it are dead and the caller
// must compile again.
bool ssm_check_dict_version(stmtinfo *rec) {
    if (uid_same(rec->stamp, *proc_uid2()))
        return false;
    if (dbg_trace || dbg_internal)
        trace_out(3, "SSM: Invalidating the cached tree.\n");
    ssm_free_tree(rec);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Request 0

status_t ssm_prepare(const char *user, const qre_uid_t *U, std::uint8_t D, const char *text,
                     SQLCA *ca) {
    sqlca_init(ca);
    ssm_trace_text("SSM: ssm_prepare (%.100s)", text);
    const bool select = ssm_first_word_is(text, "select");
    ssm_iso_guard_t iso;
    const int level = ssm_isolation();
    // At levels 0 and 1 anything but a select is prepared at level 2, and the guard restores the
    // old level on return. The variable level keeps the original value, so the stamping below
    // still takes place.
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
    // Decides whether the text itself goes into the statement segment. With 450 characters the sum
    // is 511 and the text is kept; with 451 it is 512 and it is not.
    const bool keep = length + 61 < 512;
    qre_uid_t key = *U;
    ssm_seg_t curseg(U, SSM_CURSEG);
    if (!internal) {
        // An open cursor must be closed before its statement can be prepared again.
        if (curseg.bind() && static_cast<ssm_curseg_t *>(curseg.data())->state == SSM_OPEN)
            return Ssm_err(ca, ST_CURSOR_OPEN);
        // Each prepare of a dynamic statement gets a new key, which the statement segment later
        // hands to the execute and describe requests. Static and internal statements are cached
        // under U itself.
        if (D)
            gen_uid(&key);
    }

    stmtinfo *rec = nullptr;
    // A prepare always compiles: a tree already filed under the key is freed here, so the creating
    // call below cannot simply return it.
    if (ssm_get_tree(user, &key, D, text, 0, &rec, ca) == ST_OK) {
        if (internal && rec->cur.state == SSM_OPEN)
            return Ssm_err(ca, ST_CURSOR_OPEN);
        ssm_free_tree(rec);
    }
    status_t st;
    if (!internal) {
        if (!curseg.bind_or_make(SSM_CURSEG_SIZE, "ssm_prepare", st))
            return Ssm_err(ca, st);
        // Set before the compilation, so a prepare that fails leaves a state that execute and
        // describe refuse.
        static_cast<ssm_curseg_t *>(curseg.data())->state = SSM_PREPARING;
    }
    if ((st = ssm_get_tree(user, &key, D, text, 1, &rec, ca)) != ST_OK)
        return st;
    // Held to the end of the request, since the authorization check may compile statements that
    // need room in the cache.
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
        // A kept text of 10 characters asks for 71 bytes; otherwise only the header is needed.
        const int size = keep ? static_cast<int>(length) + 61 : SSM_STMTSEG_HEAD;
        if (!stmtseg.bind_or_make(size, "ssm_prepare", st))
            return Ssm_err(ca, st);
        auto *seg = static_cast<ssm_stmtseg_t *>(stmtseg.data());
        seg->locator[0] = '\0';
        seg->key = key;
        seg->kept = keep ? 1 : 0;
        // Counts the terminating zero, which is also what makes the copy below length + 1 bytes
        // long.
        seg->textlen = static_cast<std::int16_t>(length + 1);
        if (keep)
            std::memcpy(ssm_stmtseg_text(seg), text ? text : "", length + 1);
        else
            ssm_save_stmt(text, seg->locator);
        // The state moves on only after every step has succeeded: in the segment for ordinary
        // requests and in the record, below, for internal ones.
        static_cast<ssm_curseg_t *>(curseg.data())->state = SSM_PREPARED;
    }
    rec->cur.state = SSM_PREPARED;
    return ST_OK;
}
