// Unique ids: strictly increasing tick counts with the process id.
#include "engine/runtime/uid.h"

#include "engine/runtime/elog.h"
#include "platform/win32/win32.h"

#include <pthread.h>
#include <unistd.h>

#include <cstring>

namespace {
std::uint32_t last_tick;
qre_uid_t process_ids[2];

// The process id, asked of the system once per process: a child of fork asks again.
pid_t cached_pid = 0;
void forget_pid() { cached_pid = 0; }
std::uint16_t process_id() {
    static const bool watched = pthread_atfork(nullptr, nullptr, forget_pid) == 0;
    if (!cached_pid || !watched)
        cached_pid = getpid();
    return static_cast<std::uint16_t>(cached_pid);
}
} // namespace

int gen_uid(qre_uid_t *id) {
    std::memset(id, 0, sizeof *id);
    std::uint32_t tick = GetTickCount();
    if (last_tick >= tick)
        tick = last_tick + 1;
    last_tick = tick;
    id->tick = tick;
    id->pid = process_id();
    return 0;
}

void uid_renew(qre_uid_t *id) { gen_uid(id); }
qre_uid_t *proc_uid1() { return &process_ids[0]; }
qre_uid_t *proc_uid2() { return &process_ids[1]; }
void proc_uid1_renew() { gen_uid(&process_ids[0]); }
void proc_uid2_renew() { gen_uid(&process_ids[1]); }

void uid_print(const qre_uid_t *id, const char *caption) {
    if (caption)
        elog_tracef("%s", caption);
    std::uint32_t word;
    std::memcpy(&word, id->rest + 6, sizeof word);
    elog_tracef("[%08x.%04x,%x:%08x]\n", id->tick, id->pid, static_cast<int>(static_cast<signed char>(id->rest[2])),
                word);
}
