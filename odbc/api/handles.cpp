// The ODBC handles: environment, connection and statement records, their lists and error slots.
#include "odbc/api/handles.h"

#include <new>
#include <unordered_map>

namespace {

// Issues and retires the driver's handles, whose values are the addresses of heap records.
// Allocation enters each new record with its kind in a table of live addresses; the lookups search
// that table by address alone and cast a value only when it matches, and freeing drops the entry
// before the memory goes. The append and unlink functions keep the owners' linked lists apart from
// the table, so freeing a record does not take it out of its owner's list.
enum handle_kind : int { KIND_ENV = 1, KIND_DBC, KIND_STMT };

// Every live record by address. Read and changed only under the driver's lock, which every
// export takes (exports.cpp).
std::unordered_map<const void *, int> &live() {
    static auto *records = new std::unordered_map<const void *, int>; // never destroyed
    return *records;
}

// The record of each kind found live last: an application passes the same handle call after
// call (a fetch loop), so the table is looked in only for another one. Freeing a record
// clears its entry.
const void *last_live[KIND_STMT + 1] = {};

bool is_live(const void *h, int kind) {
    if (!h)
        return false;
    // An entry is set only after the kind has matched, so a hit needs no second check.
    if (last_live[kind] == h)
        return true;
    auto found = live().find(h);
    if (found == live().end() || found->second != kind)
        return false;
    last_live[kind] = h;
    return true;
}

void unregister(const void *record) {
    live().erase(record);
    // Without this step a freed address would still pass as live through the shortcut in is_live.
    for (const void *&last : last_live)
        if (last == record)
            last = nullptr;
}

// Takes ownership of record: if the table cannot take the entry, the record is deleted and null
// returned, so no caller holds a handle the lookups would refuse.
template <class T>
T *registered(T *record, int kind) {
    if (!record)
        return nullptr;
    try {
        live().emplace(record, kind);
    } catch (const std::bad_alloc &) {
        delete record;
        return nullptr;
    }
    return record;
}

} // namespace

template <class T>
bool binding_array_t<T>::grow_for(int number) {
    if (number <= static_cast<int>(slots.size()))
        return true;
    try {
        // Rounds up past number: 9 gives 10 slots, 10 gives 20. New slots are null, and existing
        // bindings keep their addresses because the slots hold pointers.
        slots.resize(static_cast<std::size_t>((number / 10 + 1) * 10));
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

template struct binding_array_t<col_binding_t>;
template struct binding_array_t<param_binding_t>;

odbc_env_t *handle_env(SQLHENV h) { return is_live(h, KIND_ENV) ? static_cast<odbc_env_t *>(h) : nullptr; }

odbc_dbc_t *handle_dbc(SQLHDBC h) { return is_live(h, KIND_DBC) ? static_cast<odbc_dbc_t *>(h) : nullptr; }

odbc_stmt_t *handle_stmt(SQLHSTMT h) { return is_live(h, KIND_STMT) ? static_cast<odbc_stmt_t *>(h) : nullptr; }

odbc_env_t *env_alloc() { return registered(new odbc_env_t, KIND_ENV); }
odbc_dbc_t *dbc_alloc() { return registered(new odbc_dbc_t, KIND_DBC); }

void *odbc_stmt_t::operator new(std::size_t bytes) noexcept {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes);
    // A null here makes the new expression skip the constructor and yield null, which registered
    // passes on.
    return h ? GlobalLock(h) : nullptr;
}

odbc_stmt_t *stmt_alloc() { return registered(new odbc_stmt_t, KIND_STMT); }

void env_free(odbc_env_t *env) {
    unregister(env);
    delete env;
}

void dbc_free(odbc_dbc_t *dbc) {
    unregister(dbc);
    delete dbc;
}

void stmt_free(odbc_stmt_t *stmt) {
    unregister(stmt);
    delete stmt;
}

void env_append_dbc(odbc_env_t *env, odbc_dbc_t *dbc) {
    dbc->next = nullptr;
    if (env->tail)
        env->tail->next = dbc;
    else
        env->head = dbc;
    env->tail = dbc;
}

bool env_unlink_dbc(odbc_env_t *env, odbc_dbc_t *dbc) {
    odbc_dbc_t *prev = nullptr;
    for (odbc_dbc_t *c = env->head; c; prev = c, c = c->next) {
        if (c != dbc)
            continue;
        (prev ? prev->next : env->head) = c->next;
        if (env->tail == c)
            env->tail = prev;
        // If iter stands on the removed record it moves to the successor, so c->next has to be
        // read before it is cleared below.
        if (env->iter == c)
            env->iter = c->next;
        c->next = nullptr;
        return true;
    }
    return false;
}

void dbc_append_stmt(odbc_dbc_t *dbc, odbc_stmt_t *stmt) {
    stmt->next = nullptr;
    if (dbc->tail)
        dbc->tail->next = stmt;
    else
        dbc->head = stmt;
    dbc->tail = stmt;
}

void dbc_unlink_stmt(odbc_dbc_t *dbc, odbc_stmt_t *stmt) {
    odbc_stmt_t *prev = nullptr;
    for (odbc_stmt_t *s = dbc->head; s; prev = s, s = s->next) {
        if (s != stmt)
            continue;
        (prev ? prev->next : dbc->head) = s->next;
        if (dbc->tail == s)
            dbc->tail = prev;
        if (dbc->iter == s)
            dbc->iter = s->next;
        s->next = nullptr;
        return;
    }
}

// Compares addresses without reading through stmt, so any value may be asked about.
bool dbc_owns_stmt(const odbc_dbc_t *dbc, const void *stmt) {
    for (const odbc_stmt_t *s = dbc->head; s; s = s->next)
        if (s == stmt)
            return true;
    return false;
}
