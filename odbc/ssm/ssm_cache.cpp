// Statement manager: the statement cache and the record pool of compiled statements, and the
// start-up and shutdown of the statement manager.
//
//   ssm_mgrinit, ssm_shutdown            start-up (cache, pool, transaction manager, cursor
//                                        table) and shutdown
//   ssm_stmtinfo_alloc, ssm_stmtinfo_free, ssm_records_in_use   the record pool
//   ssm_stmtcache, ssm_cache_lookup, ssm_pool_record, ssm_curtbl   the cache and its records
//   ssm_free_tree, ssm_check_dict_version, ssm_destroy_heaps      releasing compiled statements
//   ssm_stmt_end, ssm_reusable_tree, ssm_rekey   compiled statements serving a text again
//   ssm_set_owner, ssm_set_texthash     a record's owner and text hash, with the pool's tags
#include "odbc/ssm/ssm_impl.h"

#include "engine/dict/catrun.h"
#include "engine/runtime/storage.h"
#include "engine/runtime/conf.h"
#include "engine/runtime/lists.h"
#include "engine/runtime/dbg.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

int ssm_cached_statements = 0;
int ssm_open_cursors = 0;


namespace {

struct pool_entry_t {
    std::uint8_t used;
    stmtinfo rec;
};

// Beside each pool entry, what the searches for an owner and for a text look at first: a small
// record, so that a search passes over the pool without reading every statement record.
struct pool_tag_t {
    std::uint64_t texthash;
    std::uint32_t owner_tick;
    std::uint16_t owner_pid;
    std::uint8_t used;
    std::int32_t owner_next; // the next used tag of the same owner slot, as index + 1; 0 ends
};

// The used tags of each slot by owner tick, chained from the slot (index + 1; 0 for none): the
// end of a statement visits its owner's records only. How many used tags fall on each slot by
// text hash: a search for a text whose slot holds none passes the pool by (a fresh text).
constexpr std::size_t TAG_SLOTS = 4096;
std::int32_t owner_heads[TAG_SLOTS];
std::uint32_t text_slots[TAG_SLOTS];

std::int32_t &owner_head(std::uint32_t tick) { return owner_heads[tick % TAG_SLOTS]; }
std::uint32_t &text_slot(std::uint64_t hash) { return text_slots[hash % TAG_SLOTS]; }

gc_t *stmtcache = nullptr;
pool_entry_t *pool = nullptr;
pool_tag_t *tags = nullptr;
int pool_size = 0;
ssm_curtbl_t *curtbl = nullptr;
tm_t *own_tm = nullptr; // the transaction manager this start-up made

std::uint16_t stmtcache_hash(const void *object) {
    const auto *key = static_cast<const qre_uid_t *>(object);
    const unsigned n = ssm_cached_statements > 0 ? static_cast<unsigned>(ssm_cached_statements) : 1u;
    return static_cast<std::uint16_t>((key->tick + static_cast<unsigned>(key->pid)) % n);
}

int stmtcache_cmp(const void *cached, const void *probe) {
    return std::memcmp(cached, probe, sizeof(qre_uid_t)) == 0 ? 1 : 0;
}

// Records that must stay: an open cursor's, and those a request is driving.
bool stmtcache_keep(const void *object) {
    const auto *rec = static_cast<const stmtinfo *>(object);
    return rec->busy > 0 || (curtbl && curtbl->holds(rec));
}

// Eviction of the least recently used record: its heaps go and the record returns to the
// pool; its statement's handles are not cleared (only records without cursors are evicted).
void stmtcache_evict(void *object) {
    auto *rec = static_cast<stmtinfo *>(object);
    if (dbg_ssm_mem) {
        ssm_print_tracked();
        if (dbg_heap_items && rec->param_heap)
            hm_print_items(rec->param_heap);
        ssm_untrack(rec);
    }
    if (rec->stmt)
        ssm_destroy_heaps(rec);
    ssm_stmtinfo_free(rec);
}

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
    return value > 65535 ? 65535 : value;
}

// The tag of a pool record; null for a record from elsewhere.
pool_tag_t *tag_of(const stmtinfo *rec) {
    const auto *entry = reinterpret_cast<const pool_entry_t *>(reinterpret_cast<const char *>(rec) -
                                                               offsetof(pool_entry_t, rec));
    const std::ptrdiff_t i = entry - pool;
    return pool && i >= 0 && i < pool_size && &pool[i].rec == rec ? &tags[i] : nullptr;
}

// The index of a pool record; -1 for a record from elsewhere.
int pool_index(const stmtinfo *rec) {
    pool_tag_t *tag = tag_of(rec);
    return tag ? static_cast<int>(tag - tags) : -1;
}

void link_owner(int i) {
    std::int32_t &head = owner_head(tags[i].owner_tick);
    tags[i].owner_next = head;
    head = i + 1;
}

void unlink_owner(int i) {
    for (std::int32_t *at = &owner_head(tags[i].owner_tick); *at; at = &tags[*at - 1].owner_next)
        if (*at == i + 1) {
            *at = tags[i].owner_next;
            tags[i].owner_next = 0;
            return;
        }
}

// The lowest index that may be free: entries below it are all in use.
int first_free = 0;

} // namespace

void ssm_destroy_heaps(stmtinfo *rec) {
    hm_hdl_t *current = hm_get_hdl();
    if (current == rec->param_heap || current == rec->tree_heap)
        hm_set_hdl(nullptr);
    delete rec->param_heap;
    delete rec->tree_heap;
    rec->param_heap = rec->tree_heap = nullptr;
    rec->stmt = nullptr;
    rec->text = rec->user = nullptr; // they lived in the tree heap
}

gc_t *ssm_stmtcache() { return stmtcache; }

// ---------------------------------------------------------------------------------------------
// The record pool

stmtinfo *ssm_stmtinfo_alloc() {
    if (!pool) {
        pool_size = (ssm_cached_statements > 0 ? ssm_cached_statements : SSM_MIN_CACHED) + 1;
        pool = static_cast<pool_entry_t *>(eng_new(sizeof(pool_entry_t) * static_cast<std::size_t>(pool_size)));
        tags = pool ? static_cast<pool_tag_t *>(eng_new(sizeof(pool_tag_t) * static_cast<std::size_t>(pool_size)))
                    : nullptr;
        if (!tags) {
            err_trace(MOD_SSM, "ssm_stmtinfo_alloc", "No mem !");
            eng_delete(pool);
            pool = nullptr;
            pool_size = 0;
            return nullptr;
        }
    }
    for (int i = first_free; i < pool_size; ++i)
        if (!pool[i].used) {
            first_free = i + 1;
            pool[i].used = 1;
            std::memset(static_cast<void *>(&pool[i].rec), 0, sizeof(stmtinfo));
            tags[i] = pool_tag_t{};
            tags[i].used = 1;
            link_owner(i);
            ++text_slot(0);
            return &pool[i].rec;
        }
    first_free = pool_size;
    err_trace(MOD_SSM, "ssm_stmtinfo_alloc", "No free stmtinfo.");
    return nullptr;
}

void ssm_stmtinfo_free(stmtinfo *rec) {
    const int i = pool_index(rec);
    if (i < 0) {
        ERR_INVARIANT(MOD_SSM, "ssm_stmtinfo_free", "not a pool record");
        return;
    }
    if (tags[i].used) {
        unlink_owner(i);
        --text_slot(tags[i].texthash);
    }
    pool[i].used = 0;
    tags[i].used = 0;
    first_free = std::min(first_free, i);
}

int ssm_records_in_use() {
    int n = 0;
    for (int i = 0; i < pool_size; ++i)
        n += pool[i].used;
    return n;
}

stmtinfo *ssm_cache_lookup(const qre_uid_t *key) {
    return stmtcache ? static_cast<stmtinfo *>(stmtcache->gc_search(key)) : nullptr;
}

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
    ssm_cached_statements = read_count(7, SSM_MIN_CACHED,
                                       "ERROR IN GETTING Number of CACHED STATEMENTS - setting to %ld",
                                       "Number of CACHED STATEMENTS too small - setting to %ld", false);
    if (!stmtcache) {
        stmtcache = new gc_t(ssm_cached_statements, ssm_cached_statements, stmtcache_evict, stmtcache_hash,
                             stmtcache_cmp);
        if (!stmtcache || !stmtcache->valid()) {
            err_trace(MOD_SSM, "ssm_mgrinit", "No mem !");
            delete stmtcache;
            stmtcache = nullptr;
        } else {
            stmtcache->gc_set_keep(stmtcache_keep);
        }
    } else {
        // A repeated start keeps the cache it made; the parameter stays what the cache holds.
        ssm_cached_statements = stmtcache->entries();
    }
    if (dbg_ssm_mem)
        ssm_track_start(ssm_cached_statements + 1);
    if (!tm_current()) {
        own_tm = new tm_t(sm_current());
        if (!own_tm)
            err_trace(MOD_SSM, "ssm_mgrinit", "No mem !");
        tm_set_current(own_tm);
    }
    ssm_open_cursors = read_count(8, SSM_MIN_CURSORS, "ERROR IN GETTING Number of OPEN CURSORS - setting to %ld",
                                  "Number of OPEN CURSORS too small - setting to %ld", true);
    if (!curtbl) {
        curtbl = new ssm_curtbl_t(ssm_open_cursors);
        if (!curtbl || !curtbl->valid()) {
            err_trace(MOD_SSM, "ssm_mgrinit", "No mem !");
            delete curtbl;
            curtbl = nullptr;
        }
    }
    return ST_OK;
}

void ssm_shutdown() {
    if (stmtcache)
        stmtcache->gc_flush();
    delete stmtcache;
    stmtcache = nullptr;
    eng_delete(pool);
    eng_delete(tags);
    pool = nullptr;
    tags = nullptr;
    pool_size = 0;
    first_free = 0;
    std::memset(owner_heads, 0, sizeof owner_heads);
    std::memset(text_slots, 0, sizeof text_slots);
    delete curtbl;
    curtbl = nullptr;
    ssm_track_stop();
    if (own_tm) {
        if (tm_current() == own_tm)
            tm_set_current(nullptr);
        delete own_tm;
        own_tm = nullptr;
    }
    ssm_cached_statements = ssm_open_cursors = 0;
    ssm_compile_reset();
}

// ---------------------------------------------------------------------------------------------
// Releasing compiled statements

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
        while (curtbl->take_record(rec, &key, &dynamic)) {
            ssm_seg_t curseg(&key, SSM_CURSEG);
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
    ssm_destroy_heaps(rec);
    rec->cur = ssm_cursor_t{};
}

bool ssm_check_dict_version(stmtinfo *rec) {
    if (uid_same(rec->stamp, *proc_uid2()))
        return false;
    if (dbg_trace || dbg_internal)
        trace_out(3, "SSM: Invalidating the cached tree.\n");
    ssm_free_tree(rec);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Compiled statements serving a text again

void ssm_set_owner(stmtinfo *rec, const qre_uid_t &owner) {
    rec->owner = owner;
    const int i = pool_index(rec);
    if (i < 0)
        return;
    if (tags[i].used)
        unlink_owner(i);
    tags[i].owner_tick = owner.tick;
    tags[i].owner_pid = owner.pid;
    if (tags[i].used)
        link_owner(i);
}

void ssm_set_texthash(stmtinfo *rec, std::uint64_t texthash) {
    rec->texthash = texthash;
    if (pool_tag_t *tag = tag_of(rec)) {
        if (tag->used) {
            --text_slot(tag->texthash);
            ++text_slot(texthash);
        }
        tag->texthash = texthash;
    }
}

void ssm_stmt_end(const qre_uid_t *U) {
    for (std::int32_t k = owner_head(U->tick); k; k = tags[k - 1].owner_next) {
        const int i = k - 1;
        if (tags[i].owner_tick == U->tick && tags[i].owner_pid == U->pid && uid_same(pool[i].rec.owner, *U))
            pool[i].rec.ended = 1;
    }
}

stmtinfo *ssm_reusable_tree(const char *user, const char *text, std::uint64_t texthash) {
    if (text_slot(texthash) == 0)
        return nullptr;
    for (int i = 0; i < pool_size; ++i) {
        if (!tags[i].used || tags[i].texthash != texthash)
            continue;
        stmtinfo &rec = pool[i].rec;
        if (!pool[i].used || !rec.ended || !rec.stmt || !rec.text || rec.texthash != texthash || rec.busy > 0)
            continue;
        if (std::strcmp(rec.text, text) != 0 || std::strcmp(rec.user, user) != 0)
            continue;
        if (!uid_same(rec.stamp, *proc_uid2()) || (curtbl && curtbl->holds(&rec)))
            continue;
        return &rec;
    }
    return nullptr;
}

void ssm_rekey(stmtinfo *rec, const qre_uid_t &key) {
    rec->key = key;
    rec->stmt->stmtuid = key;
    if (!stmtcache->gc_rekey(rec))
        ERR_INVARIANT(MOD_SSM, "ssm_rekey", "record not cached");
}
