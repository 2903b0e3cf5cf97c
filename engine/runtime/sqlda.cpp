// The SQL descriptor area: its layout, allocation, checks and scope owners.
#include "engine/runtime/sqlda.h"

#include "engine/runtime/elog.h"
#include "engine/runtime/mem.h"


namespace {

constexpr std::size_t SHORT_ARRAYS = 5; // types, lengths, precisions, scales, nullables
constexpr std::size_t PTR = sizeof(void *);

// Bytes of the five 16-bit arrays and the padding that aligns the pointer arrays after them.
std::size_t short_part(int n) {
    std::size_t bytes = SHORT_ARRAYS * sizeof(std::int16_t) * static_cast<std::size_t>(n);
    // Rounds up to a multiple of the pointer size: with 8-byte pointers, 3 entries take 30 bytes
    // of shorts and occupy 32.
    return (bytes + PTR - 1) / PTR * PTR;
}

} // namespace

std::size_t sqlda_size(int n, int name_len) {
    auto entries = static_cast<std::size_t>(n);
    // The two pointers per entry are its data and ind slots. This sum must match the steps
    // sqlda_layout takes through the block, or its last arrays run past the end.
    std::size_t size = sizeof(SQLDA) + short_part(n) + entries * 2 * PTR;
    if (name_len > 0)
        size += entries * (PTR + static_cast<std::size_t>(name_len));
    return size;
}

// Carves one block into header, 16-bit arrays, data, ind and, if wanted, name pointers followed by
// the name text. The block must hold sqlda_size bytes for the same n and name_len. Only the header
// and the name pointers are written; the other arrays keep what they held.
void sqlda_layout(SQLDA *area, int n, int name_len) {
    auto entries = static_cast<std::size_t>(n);
    char *p = reinterpret_cast<char *>(area) + sizeof(SQLDA);
    std::int16_t *shorts = reinterpret_cast<std::int16_t *>(p);
    area->n_alloc = static_cast<std::int16_t>(n);
    area->type = shorts;
    area->len = shorts + entries;
    area->prec = shorts + 2 * entries;
    area->scale = shorts + 3 * entries;
    area->nullable = shorts + 4 * entries;
    p += short_part(n);
    area->data = reinterpret_cast<void **>(p);
    p += entries * PTR;
    area->ind = reinterpret_cast<std::int16_t **>(p);
    p += entries * PTR;
    if (name_len > 0) {
        area->name_len = static_cast<std::int16_t>(name_len);
        area->names = reinterpret_cast<char **>(p);
        char *slot = p + entries * PTR;
        for (std::size_t i = 0; i < entries; ++i, slot += name_len)
            area->names[i] = slot;
    } else {
        area->name_len = 0;
        area->names = nullptr;
    }
    area->rows = 1;
}

SQLDA *sqlda_alloc(int n, int name_len) {
    if (n <= 0 || name_len < 0)
        return nullptr;
    auto *area = static_cast<SQLDA *>(eng_new(sqlda_size(n, name_len)));
    if (area)
        sqlda_layout(area, n, name_len);
    return area;
}

void sqlda_free(SQLDA *area) { eng_delete(area); }

// Frees what the entries point to, not the area. An entry whose len is 0 or below is skipped and
// keeps its pointers. Freed pointers are nulled, so a repeated call does not free them twice.
void sqlda_free_buffers(SQLDA *area) {
    if (!area)
        return;
    for (int i = 0; i < area->n_alloc; ++i) {
        if (area->len[i] <= 0)
            continue;
        if (area->data[i]) {
            global_free(area->data[i]);
            area->data[i] = nullptr;
        }
        if (area->ind[i]) {
            global_free(area->ind[i]);
            area->ind[i] = nullptr;
        }
    }
}

// A null area passes as valid. The ind array is not checked, and missing names matter only from a
// name_len of 2.
int sqlda_check(const SQLDA *area) {
    if (!area)
        return 0;
    if (area->n_alloc <= 0 || area->rows <= 0 || !area->data || !area->len || !area->type)
        return ST_BAD_SQLDA;
    if (area->name_len >= 2 && !area->names)
        return ST_BAD_SQLDA;
    for (int i = 0; i < area->n_alloc; ++i)
        if (area->len[i] <= 0 || area->type[i] < 1 || area->type[i] > 16 || !area->data[i])
            return ST_BAD_SQLDA;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Scope owners

sqlda_holder_t::sqlda_holder_t(int n, bool free_buffers)
    : area_(sqlda_alloc(n, SQLDA_NAME_SLOT)), free_buffers_(free_buffers) {
    // A count of 0 or below leaves area_ null without an error, and take then answers null.
    if (n > 0 && !area_)
        elog_errorf("No memory for allocating SQLDA\n");
}

sqlda_holder_t::~sqlda_holder_t() {
    // The buffers go first, because their pointers are stored inside the area's own block.
    if (free_buffers_)
        sqlda_free_buffers(area_);
    sqlda_free(area_);
}

// Lends the area once; the holder keeps ownership and its destructor still frees it, so the
// pointer must not outlive the holder.
SQLDA *sqlda_holder_t::take() {
    if (!untaken_)
        elog_errorf("Already used\n");
    untaken_ = false;
    return area_;
}

stmt_buf_t::stmt_buf_t(std::size_t size) : buf_(static_cast<char *>(eng_new(size))) {
    if (size != 0 && !buf_)
        elog_errorf("No memory for allocating stmt\n");
}

stmt_buf_t::~stmt_buf_t() { eng_delete(buf_); }
