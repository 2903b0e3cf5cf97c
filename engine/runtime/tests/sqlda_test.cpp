// The SQL descriptor area: its layout, allocation, checks and scope owners.
#include "engine/runtime/sqlda.h"

#include "engine/runtime/mem.h"
#include "engine/runtime/tests/log_capture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The layout rule: header, five 16-bit arrays padded to pointer alignment, data and indicator
// pointers, and with names a name pointer and a slot per entry.
std::size_t rule(int n, int name_len) {
    std::size_t align = alignof(void *);
    std::size_t shorts = (10 * static_cast<std::size_t>(n) + align - 1) / align * align;
    std::size_t per_entry = 2 * sizeof(void *) + (name_len > 0 ? sizeof(char *) + name_len : 0);
    return sizeof(SQLDA) + shorts + static_cast<std::size_t>(n) * per_entry;
}

TEST(Sqlda, SizeFollowsTheLayoutRule) {
    // The sizes of the 32-bit layout (68, 88, 1128 and 325 bytes) taken with this target's
    // pointers.
    const struct { int n, len; } cases[] = {{1, 0}, {2, 0}, {20, 32}, {5, 33}, {3, 1}, {4, 0}};
    for (auto c : cases)
        EXPECT_EQ(sqlda_size(c.n, c.len), rule(c.n, c.len)) << c.n << "," << c.len;
}

TEST(Sqlda, LayoutFillsTheBlockInOrder) {
    for (int name_len : {0, 33}) {
        SQLDA *a = sqlda_alloc(5, name_len);
        ASSERT_NE(a, nullptr);
        auto base = reinterpret_cast<std::uintptr_t>(a);
        auto at = [&](const void *p) { return reinterpret_cast<std::uintptr_t>(p) - base; };
        EXPECT_EQ(a->n_alloc, 5);
        EXPECT_EQ(a->n_used, 0);
        EXPECT_EQ(a->rows, 1);
        EXPECT_EQ(at(a->type), sizeof(SQLDA));
        EXPECT_EQ(at(a->len), at(a->type) + 10);
        EXPECT_EQ(at(a->prec), at(a->len) + 10);
        EXPECT_EQ(at(a->scale), at(a->prec) + 10);
        EXPECT_EQ(at(a->nullable), at(a->scale) + 10);
        EXPECT_GE(at(a->data), at(a->nullable) + 10);
        EXPECT_EQ(at(a->data) % alignof(void *), 0u);
        EXPECT_EQ(at(a->ind), at(a->data) + 5 * sizeof(void *));
        if (name_len) {
            EXPECT_EQ(a->name_len, 33);
            EXPECT_EQ(at(a->names), at(a->ind) + 5 * sizeof(void *));
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(at(a->names[i]), at(a->names) + 5 * sizeof(char *) + 33u * i);
            EXPECT_EQ(at(a->names[4]) + 33, sqlda_size(5, 33)); // the last slot ends the block
        } else {
            EXPECT_EQ(a->name_len, 0);
            EXPECT_EQ(a->names, nullptr);
            EXPECT_EQ(at(a->ind) + 5 * sizeof(void *), sqlda_size(5, 0));
        }
        sqlda_free(a);
    }
}

TEST(Sqlda, AllocRefusesBadArguments) {
    EXPECT_EQ(sqlda_alloc(0, 33), nullptr);
    EXPECT_EQ(sqlda_alloc(-1, 0), nullptr);
    EXPECT_EQ(sqlda_alloc(3, -1), nullptr);
}

TEST(Sqlda, CheckWantsEveryEntryDescribed) {
    EXPECT_EQ(sqlda_check(nullptr), 0);
    SQLDA *a = sqlda_alloc(2, 0);
    ASSERT_NE(a, nullptr);
    char buf0[8], buf1[8];
    EXPECT_EQ(sqlda_check(a), ST_BAD_SQLDA);
    a->len[0] = 8, a->type[0] = 1, a->data[0] = buf0;
    EXPECT_EQ(sqlda_check(a), ST_BAD_SQLDA); // the second entry is still empty
    a->len[1] = 8, a->type[1] = 16, a->data[1] = buf1;
    EXPECT_EQ(sqlda_check(a), 0);
    a->name_len = 1; // a one-byte name length needs no name array
    EXPECT_EQ(sqlda_check(a), 0);
    sqlda_free(a);
}

TEST(Sqlda, CheckRefusals) {
    const struct {
        const char *what;
        void (*spoil)(SQLDA *);
    } spoils[] = {
        {"type 0", [](SQLDA *d) { d->type[1] = 0; }},     {"type 17", [](SQLDA *d) { d->type[1] = 17; }},
        {"length 0", [](SQLDA *d) { d->len[0] = 0; }},    {"no buffer", [](SQLDA *d) { d->data[0] = nullptr; }},
        {"no rows", [](SQLDA *d) { d->rows = 0; }},       {"names missing", [](SQLDA *d) { d->name_len = 2; }},
        {"no entries", [](SQLDA *d) { d->n_alloc = 0; }}, {"no lengths", [](SQLDA *d) { d->len = nullptr; }},
    };
    char buf[8];
    for (auto s : spoils) {
        SQLDA *a = sqlda_alloc(2, 0);
        ASSERT_NE(a, nullptr);
        for (int i = 0; i < 2; ++i)
            a->len[i] = 8, a->type[i] = 1, a->data[i] = buf;
        ASSERT_EQ(sqlda_check(a), 0);
        s.spoil(a);
        EXPECT_EQ(sqlda_check(a), ST_BAD_SQLDA) << s.what;
        sqlda_free(a);
    }
}

TEST(Sqlda, FreeBuffersReleasesDataAndIndicators) {
    SQLDA *a = sqlda_alloc(3, 0);
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 2; ++i) {
        a->len[i] = 10;
        a->data[i] = global_alloc(10);
    }
    a->ind[0] = static_cast<std::int16_t *>(global_alloc(sizeof(std::int16_t)));
    sqlda_free_buffers(a); // entry 2 has no length and is passed over
    EXPECT_EQ(a->data[0], nullptr);
    EXPECT_EQ(a->data[1], nullptr);
    EXPECT_EQ(a->ind[0], nullptr);
    sqlda_free(a);
}

TEST(SqldaHolder, TakeTwiceWarnsAndFreesBuffersAtTheEnd) {
    sqlda_holder_t h(2, true);
    log_capture_t log;
    SQLDA *a = h.take();
    EXPECT_EQ(log.errors(), "");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name_len, SQLDA_NAME_SLOT);
    a->len[0] = 4;
    a->data[0] = global_alloc(4); // released by the holder
    EXPECT_EQ(h.take(), a);
    EXPECT_EQ(log.errors(), "Already used\n");
}

TEST(SqldaHolder, NoEntriesHoldsNothingQuietly) {
    log_capture_t log;
    sqlda_holder_t h(0, false);
    EXPECT_EQ(h.take(), nullptr);
    EXPECT_EQ(log.errors(), "");
}

TEST(StmtBuf, ZeroFilled) {
    stmt_buf_t b(64);
    ASSERT_NE(b.get(), nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(b.get()[i], 0);
    stmt_buf_t none(0);
    EXPECT_EQ(none.get(), nullptr);
}

} // namespace
