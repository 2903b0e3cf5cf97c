// The built-in descriptors of systblspaces, systables, syscolumns and sysindexes, which answer
// without SQL so that catalog statements can be compiled at all; and the dictionary's
// allocations.
#include "engine/dict/ddm_impl.h"

#include "engine/dict/catstmt.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/mem.h"

#include <cstring>

namespace {

constexpr ddm_builtin_col_t tblspaces_cols[] = {
    {"id", "integer", 4, 0},
    {"tsname", "varchar", 32, 0},
};

constexpr ddm_builtin_col_t tables_cols[] = {
    {"id", "integer", 4, 0},          {"tbl", "varchar", 32, 0},        {"creator", "varchar", 32, 0},
    {"owner", "varchar", 32, 0},      {"tbltype", "varchar", 1, 0},     {"tblpctfree", "integer", 4, 0},
    {"segid", "integer", 4, 0},       {"has_pcnstrs", "varchar", 1, 0}, {"has_fcnstrs", "varchar", 1, 0},
    {"has_ccnstrs", "varchar", 1, 0}, {"has_ucnstrs", "varchar", 1, 0}, {"tbl_status", "varchar", 1, 0},
    {"rssid", "integer", 4, 0},
};

constexpr ddm_builtin_col_t columns_cols[] = {
    {"id", "integer", 4, 0},     {"col", "varchar", 32, 0},     {"tbl", "varchar", 32, 0},
    {"owner", "varchar", 32, 0}, {"coltype", "varchar", 10, 0}, {"width", "integer", 4, 0},
    {"scale", "integer", 4, 1},  {"nullflag", "varchar", 1, 0}, {"dflt_value", "varchar", 250, 1},
};

constexpr ddm_builtin_col_t indexes_cols[] = {
    {"id", "integer", 4, 0},          {"idxsegid", "integer", 4, 0},  {"idxname", "varchar", 32, 0},
    {"idxowner", "varchar", 32, 0},   {"tbl", "varchar", 32, 0},      {"tblowner", "varchar", 32, 0},
    {"colname", "varchar", 32, 0},    {"idxtype", "varchar", 1, 0},   {"idxorder", "varchar", 1, 0},
    {"idxcompress", "varchar", 1, 0}, {"idxmethod", "varchar", 1, 0}, {"idxseq", "integer", 4, 0},
};

constexpr ddm_builtin_idx_t tblidx = {0, "systblidx", "tbl"};
constexpr ddm_builtin_idx_t colidx = {1, "syscolidx", "tbl"};
constexpr ddm_builtin_idx_t idxidx = {2, "sysidxidx", "tbl"};

template <class T, std::size_t N>
constexpr int count_of(const T (&)[N]) {
    return static_cast<int>(N);
}

constexpr ddm_builtin_tbl_t builtin[] = {
    {0, "systblspaces", tblspaces_cols, count_of(tblspaces_cols), nullptr},
    {1, "systables", tables_cols, count_of(tables_cols), &tblidx},
    {2, "syscolumns", columns_cols, count_of(columns_cols), &colidx},
    {3, "sysindexes", indexes_cols, count_of(indexes_cols), &idxidx},
};

int alloc_budget = -1; // allocations left before they fail; -1 unlimited

} // namespace

const ddm_builtin_tbl_t *ddm_builtin_tbl(const char *owner, const char *tblname) {
    // Every built-in name starts with "sys": the other names are told apart at once.
    if (!owner || !tblname || std::strncmp(tblname, "sys", 3) != 0 || std::strcmp(owner, sys_schema()) != 0)
        return nullptr;
    for (const auto &t : builtin)
        if (std::strcmp(t.name, tblname) == 0)
            return &t;
    return nullptr;
}

const ddm_builtin_tbl_t *ddm_builtin_tbl_by_id(int id) {
    for (const auto &t : builtin)
        if (t.id == id)
            return &t;
    return nullptr;
}

namespace {

// False when the tests' allocation budget is spent; each allowed allocation uses one.
bool alloc_allowed() {
    if (alloc_budget == 0)
        return false;
    if (alloc_budget > 0)
        --alloc_budget;
    return true;
}

} // namespace

void *ddm_alloc(std::size_t bytes) { return alloc_allowed() ? eng_new(bytes) : nullptr; }

void *ddm_hm_alloc(std::size_t bytes) { return alloc_allowed() ? hm_alloc(bytes) : nullptr; }

void ddm_free(void *block) {
    // The global release ignores a block it does not hold: a second release would pass unseen.
    if (block && !GlobalHandle(block))
        err_trace(MOD_DDM, "ddm_free", "block released twice");
    eng_delete(block);
}

char *ddm_text_copy(const char *text) {
    std::size_t n = std::strlen(text);
    auto *copy = static_cast<char *>(ddm_alloc(n + 1));
    if (copy)
        std::memcpy(copy, text, n + 1);
    return copy;
}

void ddm_fail_allocs_after(int n) { alloc_budget = n < 0 ? -1 : n; }
