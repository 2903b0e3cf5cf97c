// The transaction manager: transactions, clean-up actions and transaction data segments.
#include "engine/txn/tm.h"

#include "engine/runtime/storage.h"

#include <cstring>

// Runs one transaction at a time: tm_begin sets up a record and a fresh id, and commit_ur or
// abort_ur runs the recorded clean-up actions, ends the storage transaction and empties the
// record. The record holds two kinds of 512-byte segment: packed action records, filled by
// register_act and consumed by tm_cleanup, and data segments that tds_hdl_t makes, binds and
// releases by owner and key. A small ring of recent binds spares repeated lookups, so each path
// that frees a data segment must also clear its slot there. A begin must succeed before anything
// can be committed, aborted or marked.
tm_t *tm_current_manager = nullptr;
std::uint64_t tds_frees = 0;

namespace {

void report(const char *tag, const char *text) { err_trace(MOD_TRANS, tag, text); }

// Copied through memcpy because records are packed without alignment: after a 4-byte action at
// offset 2, the next record starts at 2 + 4 + 9 = 15, an odd offset.
std::int16_t get16(const unsigned char *p) {
    std::int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void put16(unsigned char *p, int v) {
    auto s = static_cast<std::int16_t>(v);
    std::memcpy(p, &s, sizeof s);
}

// Bytes in use of an action segment, counting the count itself.
int used_of(const tds_t *seg) { return get16(seg->data); }

void delete_segments(dls_head_t *list) {
    while (auto *seg = static_cast<tds_t *>(dls_pop(list)))
        delete seg;
}

// The key of an owner's segments: the two fields uid_same compares.
std::uint64_t owner_key(const qre_uid_t &owner) { return static_cast<std::uint64_t>(owner.tick) << 16 | owner.pid; }

// The owner's segments in the record, or null when it has none.
std::vector<tds_t *> *owned(tm_rec_t *rec, const qre_uid_t &owner) {
    if (!rec)
        return nullptr;
    auto it = rec->tds.find(owner_key(owner));
    return it == rec->tds.end() ? nullptr : &it->second;
}

// The recent segment of the owner and key, or null.
tds_t *recent_of(const tm_rec_t *rec, std::uint64_t owner, int key) {
    for (const tm_rec_t::recent_t &r : rec->recent)
        if (r.seg && r.key == key && r.owner == owner)
            return r.seg;
    return nullptr;
}

// Overwrites the slots in turn, so with four of them the fifth segment remembered displaces the
// first. Called only after recent_of has missed, which keeps a segment from taking two slots.
void remember(tm_rec_t *rec, std::uint64_t owner, int key, tds_t *seg) {
    rec->recent[rec->recent_next] = {owner, key, seg};
    rec->recent_next = (rec->recent_next + 1) % tm_rec_t::RECENT;
}

// Must run before a segment is deleted on its own, or recent_of would go on handing out the freed
// pointer.
void forget(tm_rec_t *rec, const tds_t *seg) {
    for (tm_rec_t::recent_t &r : rec->recent)
        if (r.seg == seg)
            r = {};
}

// The oldest of the owner's segments with the key, remembered when it is of the current
// transaction; null when the owner has none. Out of line: a cursor's fetches find theirs among
// the recent ones.
[[gnu::noinline]] tds_t *listed_segment(tm_rec_t *rec, const qre_uid_t &owner, int key, const qre_uid_t &curr) {
    tds_t *found = nullptr;
    if (std::vector<tds_t *> *segs = owned(rec, owner))
        for (tds_t *s : *segs)
            if (s->key == key) {
                // Segments are pushed at the back, so the first match is the oldest one with this
                // key.
                found = s;
                break;
            }
    if (!found)
        return nullptr;
    // A segment made under another transaction id is reported and still returned, but stays out of
    // the recent slots, so the next bind takes this path and reports again.
    if (uid_same(found->transid, curr))
        remember(rec, owner_key(owner), key, found);
    else
        report("tds_bind", "transid mismatch in tds list!");
    return found;
}

} // namespace

tm_t *tm_set_current(tm_t *manager) {
    tm_t *previous = tm_current_manager;
    tm_current_manager = manager;
    return previous;
}

// ---------------------------------------------------------------------------------------------
// tm_t

tm_t::tm_t(sm_hdl_t *manager) { sm_trans_ctor(manager, &strans_); }

tm_t::~tm_t() {
    // Moves a live record into spare_, so the delete that follows covers both cases. No clean-up
    // action is run here.
    free_record();
    delete spare_;
    delete strans_;
}

void tm_t::free_record() {
    if (!rec_)
        return;
    ++tds_frees;
    for (auto &[key, segs] : rec_->tds)
        for (tds_t *seg : segs)
            delete seg;
    delete_segments(&rec_->acts);
    // The owner table still holds pointers to the segments just deleted; the reset drops them
    // before the record is kept for reuse.
    rec_->reset();
    delete spare_;
    spare_ = rec_;
    rec_ = nullptr;
}

status_t tm_t::tm_begin(const char *user, int word, int isolation, tmhdl_t *hdl) {
    if (is_open())
        return ST_TM_STATE;
    free_record(); // left from a begin that failed
    rec_ = spare_ ? spare_ : new tm_rec_t;
    spare_ = nullptr;
    if (!rec_ || !strans_)
        return ST_NOMEM;
    uid_renew(&rec_->id);
    curr_ = rec_->id;
    status_t st = strans_->tr_begin(user, word, isolation, &curr_);
    if (st != ST_OK) {
        // With the id zero again is_open answers false, while rec_ stays allocated until the next
        // begin or the destructor. The caller's handle and the saved copy are untouched.
        curr_ = null_;
        return st;
    }
    hdl->transid = curr_;
    gen_uid(&hdl->nextid);
    abort_only_ = false;
    saved_ = *hdl;
    return ST_OK;
}

status_t tm_t::end(int operation, tmhdl_t *) {
    // The actions run before storage ends the transaction and are consumed whatever storage
    // answers. If storage fails, the id and data segments stay, and a second attempt finds only
    // actions registered since.
    tm_cleanup(operation);
    status_t st = operation == TM_COMMIT ? strans_->tr_commit() : strans_->tr_abort();
    if (st != ST_OK)
        return st;
    free_record();
    curr_ = null_;
    return ST_OK;
}

status_t tm_t::commit_ur(tmhdl_t *hdl) {
    if (!is_open())
        return ST_TM_STATE;
    // The mark is not cleared here, so if the rollback itself fails, the caller gets the storage
    // status and another commit tries to roll back again.
    if (abort_only_) {
        status_t st = abort_ur(hdl);
        return st == ST_OK ? status_t(ST_TM_ROLLEDBACK) : st;
    }
    if (status_t st = end(TM_COMMIT, hdl); st != ST_OK)
        return st;
    hdl->transid = curr_;
    hdl->flags = 0;
    saved_ = *hdl;
    return ST_OK;
}

status_t tm_t::abort_ur(tmhdl_t *hdl) {
    if (!is_open())
        return ST_TM_STATE;
    if (status_t st = end(TM_ABORT, hdl); st != ST_OK)
        return st;
    // Unlike a commit, this leaves the handle's flags and the saved copy as they were.
    hdl->transid = null_;
    return ST_OK;
}

status_t tm_t::tm_mark_abort() {
    if (!is_open())
        return ST_TM_STATE;
    abort_only_ = true;
    return ST_OK;
}

status_t tm_t::tm_stmt_begin() { return strans_ ? strans_->tr_stmt_begin(0) : status_t(ST_NOMEM); }

status_t tm_t::tm_stmt_undo() {
    status_t st = strans_ ? strans_->tr_stmt_undo() : status_t(ST_NOMEM);
    // Without an open transaction the mark is refused, and its status is dropped in favour of the
    // undo's.
    if (st != ST_OK)
        tm_mark_abort();
    return st;
}

void tm_t::tm_cursor_stamp(int *word) {
    if (strans_)
        strans_->tr_hook(word);
}

// ---------------------------------------------------------------------------------------------
// Clean-up actions

void tm_t::register_epv(int manager, int count, const tm_routine_t *table) {
    if (manager < 0 || manager >= TM_MANAGERS) {
        report("register_epv", "unknown manager");
        return;
    }
    epv_t &e = epv_[manager];
    // Actions store only manager and routine numbers, so those already recorded will run through
    // the new table.
    if (e.count || e.table)
        report("register_epv", "re-register");
    e.count = static_cast<std::int16_t>(count);
    e.table = table;
}

tds_t *tm_t::new_action_segment() {
    auto *seg = new tds_t;
    if (!seg)
        return nullptr;
    seg->transid = curr_;
    seg->key = 0;
    // The count includes its own two bytes, so an empty segment starts at 2 and its first record
    // lands at offset 2.
    put16(seg->data, 2);
    dls_append(&rec_->acts, &seg->link);
    return seg;
}

status_t tm_t::register_act(int manager, int routine, const void *data, int length, int flags) {
    // These checks only report; the action is recorded all the same, and run_actions checks the
    // numbers again against the table in force then.
    if (manager < 0 || manager >= TM_MANAGERS)
        report("register_act", "unknown manager");
    else if (!epv_[manager].table || routine < 0 || routine >= epv_[manager].count)
        report("register_act", "invalid operation");
    if (flags & ~(TM_ABORT | TM_COMMIT))
        report("register_act", "bad flags");
    if (length < 0 || length > TMCL_MAX_DATA)
        return ST_BAD_ARGS;
    if (!rec_)
        return ST_TM_STATE;
    auto *seg = static_cast<tds_t *>(dls_empty(&rec_->acts) ? nullptr : rec_->acts.next->owner);
    // Only the segment at the list's next link is tried. The largest action, 501 bytes, needs 501
    // + 9 = 510, exactly what an empty segment has left after its count.
    if (!seg || TDS_DATA - used_of(seg) < length + TMCL_OVERHEAD) {
        if (!(seg = new_action_segment())) {
            report("register_act", "no tds");
            return ST_TDS_NOMEM;
        }
    }
    seg->action = 1;
    int used = used_of(seg);
    unsigned char *p = seg->data + used;
    put16(p, manager);
    put16(p + 2, routine);
    put16(p + 4, flags);
    put16(p + 6, length);
    if (length > 0)
        std::memcpy(p + 8, data, static_cast<std::size_t>(length));
    // The header takes 8 of the 9 overhead bytes, so one byte after the data stays zero from the
    // segment's initialisation.
    put16(seg->data, used + length + TMCL_OVERHEAD);
    return ST_OK;
}

void tm_t::run_actions(tds_t *seg, int operation) {
    int used = used_of(seg);
    int pos = 2;
    while (pos + TMCL_OVERHEAD <= used) {
        unsigned char *p = seg->data + pos;
        int manager = get16(p), routine = get16(p + 2), flags = get16(p + 4), length = get16(p + 6);
        // A length that is negative or runs past the used bytes ends the walk, since the next
        // record can't be located; pos then differs from used and is reported below.
        if (length < 0 || pos + TMCL_OVERHEAD + length > used)
            break;
        if (manager < 0 || manager >= TM_MANAGERS) {
            report("tm_cleanup", "unknown manager");
        } else {
            const epv_t &e = epv_[manager];
            if (!e.table || routine < 0 || routine >= e.count || !e.table[routine])
                report("tm_cleanup", "unknown cleanup operation");
            else if (flags & operation)
                e.table[routine](p + 8, length);
        }
        pos += length + TMCL_OVERHEAD;
    }
    if (pos != used)
        report("tm_cleanup", "bad tmcl_size");
}

void tm_t::tm_cleanup(int operation) {
    if (operation != TM_ABORT && operation != TM_COMMIT)
        report("tm_cleanup", "bad flags");
    if (!rec_)
        return;
    // Each segment is unlinked before its routines run, so an action registered by a routine goes
    // to another segment and is picked up by this same loop.
    while (auto *seg = static_cast<tds_t *>(dls_pop(&rec_->acts))) {
        run_actions(seg, operation);
        delete seg;
    }
}

// ---------------------------------------------------------------------------------------------
// Transaction data segments

void tm_t::tds_free_owner(const qre_uid_t &owner) {
    if (!rec_)
        return;
    auto it = rec_->tds.find(owner_key(owner));
    if (it == rec_->tds.end())
        return;
    ++tds_frees;
    for (tds_t *seg : it->second) {
        forget(rec_, seg);
        delete seg;
    }
    // Must precede the erase, which destroys the vector whose size is read.
    rec_->segments -= it->second.size();
    rec_->tds.erase(it);
}

status_t tds_hdl_t::tds_malloc(int key, int size, void **data) {
    if (size > TDS_DATA) {
        report("tds_malloc", "can't allocate that much");
        return ST_BAD_ARGS;
    }
    tm_rec_t *rec = tm ? tm->rec_ : nullptr;
    if (!rec)
        return ST_TDS_NOMEM;
    std::vector<tds_t *> &segs = rec->tds[owner_key(owner)];
    if (segs.empty())
        segs.reserve(2); // a statement's segment and its cursor's
    // A duplicate key is reported but still gets a new segment; binds keep finding the older one
    // until it is freed.
    for (const tds_t *s : segs)
        if (s->key == key)
            report("tds_malloc", "space already alloced!");
    auto *s = new tds_t;
    if (!s)
        return ST_TDS_NOMEM;
    s->transid = tm->curr_;
    s->owner = owner;
    s->key = static_cast<std::int16_t>(key);
    segs.push_back(s);
    ++rec->segments;
    // The new segment is not put among the recent ones: with an older one under the same key, a
    // later bind would wrongly get the newer.
    seg = s;
    *data = s->data;
    return ST_OK;
}

status_t tds_hdl_t::tds_bind(int key, void **data) {
    tm_rec_t *rec = tm ? tm->rec_ : nullptr;
    if (!rec)
        return ST_TDS_NONE;
    tds_t *found = recent_of(rec, owner_key(owner), key);
    if (!found && !(found = listed_segment(rec, owner, key, tm->curr_)))
        return ST_TDS_NONE;
    seg = found;
    *data = found->data;
    return ST_OK;
}

void tds_hdl_t::tds_release() {
    if (!seg)
        return;
    // A segment freed with its transaction or its owner is no longer listed: only forget it.
    tm_rec_t *rec = tm ? tm->rec_ : nullptr;
    if (std::vector<tds_t *> *segs = owned(rec, owner)) {
        // Looks for the pointer by value and does not read through seg until it is found listed,
        // because the segment may already be freed.
        for (auto it = segs->begin(); it != segs->end(); ++it) {
            if (*it != seg)
                continue;
            segs->erase(it);
            --rec->segments;
            ++tds_frees;
            forget(rec, seg);
            delete seg;
            // Dropping the empty entry keeps owners without segments from piling up in the table.
            // It also destroys the vector being walked, so the loop must end here.
            if (segs->empty())
                rec->tds.erase(owner_key(owner));
            break;
        }
    }
    seg = nullptr;
}
