// Unique ids (qre_uid_t: POSIX owns the name uid_t): a tick count made strictly increasing within the process, and the process id.
//
//   gen_uid          fill a new id
//   uid_renew        give an id a new value
//   proc_uid1/2      the two process-wide ids (authorization and catalog versions)
//   uid_print        "[tick.pid,byte:word]" to standard output
#pragma once

#include <cstdint>

struct qre_uid_t {
    std::uint32_t tick;
    std::uint16_t pid;
    std::uint8_t rest[10];
};
static_assert(sizeof(qre_uid_t) == 16);

int gen_uid(qre_uid_t *id);
void uid_renew(qre_uid_t *id);
qre_uid_t *proc_uid1();
qre_uid_t *proc_uid2();
void proc_uid1_renew();
void proc_uid2_renew();
void uid_print(const qre_uid_t *id, const char *caption);

// Tick and process id equal (the transaction and version checks); the cache compares all bytes.
inline bool uid_same(const qre_uid_t &a, const qre_uid_t &b) { return a.tick == b.tick && a.pid == b.pid; }
