// The dictionary's shared records: initialisation, copies and release of the table, column and
// alteration descriptors.
#include "engine/dict/ddm_types.h"

#include "engine/runtime/heap.h"

#include <cstring>

namespace {

// A copied name ends within its array, as a name copy would end it. A last byte of zero ends it
// already, and names are copied often: only another one needs the search.
void terminate(char (&name)[DDM_NAME]) {
    if (name[DDM_NAME - 1] != '\0' && !std::memchr(name, 0, DDM_NAME - 1))
        name[DDM_NAME - 1] = '\0';
}

template <class T>
void delete_owned(T *&object) {
    delete object;
    object = nullptr;
}

} // namespace

void tblinfo_init(tblinfo_t *t) {
    std::memset(static_cast<void *>(t), 0, sizeof *t);
    t->rt_tblid = -1;
}

void tblinfo_copy(tblinfo_t *to, const tblinfo_t *from) {
    if (to != from)
        std::memcpy(static_cast<void *>(to), from, sizeof *to);
}

void tblinfo_free(tblinfo_t *t) {
    delete_owned(t->tplhdl);
    delete_owned(t->scanhdl);
    delete_owned(t->rsshdl);
    delete_owned(t->cur_tid);
    delete_owned(t->null_tid);
    delete_owned(t->saved_tid);
}

void fldinfo_init(fldinfo_t *f) { std::memset(static_cast<void *>(f), 0, sizeof *f); }

void fldinfo_copy(fldinfo_t *to, const fldinfo_t *from) {
    if (to == from)
        return;
    std::memcpy(static_cast<void *>(to), from, sizeof *to);
    for (char(*name)[DDM_NAME] : {&to->owner, &to->tblname, &to->colname, &to->tyname})
        terminate(*name);
}

void fldinfo_free(fldinfo_t *f) {
    if (f->block) {
        hm_free(f->block);
        f->block = nullptr;
    }
}

void altinfo_init(altinfo_t *a) { std::memset(static_cast<void *>(a), 0, sizeof *a); }

void altinfo_copy(altinfo_t *to, const altinfo_t *from) {
    if (to != from)
        std::memcpy(static_cast<void *>(to), from, sizeof *to);
}

void ddm_name_copy(char *to, const char *from, std::size_t size) {
    std::size_t n = from ? strnlen(from, size - 1) : 0;
    std::memcpy(to, from ? from : "", n);
    to[n] = '\0';
}

void dblink_init(dblink_t *d) { std::memset(static_cast<void *>(d), 0, sizeof *d); }
