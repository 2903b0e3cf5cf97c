// Row ids: their text form both ways, and the record storage's row ids and capabilities.
#include "engine/runtime/storage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(RowId, TextForm) {
    tid_hdl_t t(2, 5, 7, 0);
    char buf[16];
    // The fill makes a write visible: after the refused call buf[0] must still be '#', so a text
    // that does not fit leaves the start of the buffer untouched.
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(t.tid_to_char(buf, 7), ST_TID_TEXT); // seven characters need eight bytes
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(t.tid_to_char(buf, 8), ST_OK);
    EXPECT_STREQ(buf, "2,5,7,0");
    // Negative parts keep their signs; the eleven characters and their terminator fit well within
    // the sixteen bytes.
    tid_hdl_t neg(-3, -1, -1, 42);
    EXPECT_EQ(neg.tid_to_char(buf, sizeof buf), ST_OK);
    EXPECT_STREQ(buf, "-3,-1,-1,42");
}

TEST(RowId, ReadFromText) {
    struct {
        const char *text;
        // The length passed with the text, which need not match it: 5 cuts "1,2,3,4" down to three
        // parts, and 12 for the eleven characters of "101,-1,-1,9" takes in the terminating zero
        // and is still accepted.
        int length;
        int status;
    } cases[] = {
        {"1,2,3", 5, ST_TID_TEXT},   {nullptr, 4, ST_TID_TEXT},   {"1,2,3,4", 0, ST_TID_TEXT},
        {"1,2,3,4", 7, ST_OK},       {"1,2,3,4", 5, ST_TID_TEXT}, // only "1,2,3" is read
        {"x,2,3,4", 7, ST_TID_TEXT}, {"101,-1,-1,9", 12, ST_OK},
    };
    for (auto &c : cases) {
        tid_hdl_t t;
        EXPECT_EQ(t.tid_from_char(c.text, c.length), c.status) << (c.text ? c.text : "null");
    }
    // The loop above checks statuses only; here the parts that were read are compared too, with
    // the exact length of 11.
    tid_hdl_t t;
    ASSERT_EQ(t.tid_from_char("101,-1,-1,9", 11), ST_OK);
    EXPECT_TRUE(t.equal(tid_hdl_t(101, -1, -1, 9)));
    EXPECT_TRUE(t.not_equal(tid_hdl_t(101, -1, -1, 8)));
    tid_hdl_t c;
    c.copy(t);
    EXPECT_TRUE(c.equal(t));
}

// Each part of a row id is kept, read back and copied as set (the first as a 16-bit value),
// also when a copy follows its set at once; a row id differing in any one part is not equal.
TEST(RowIds, PartsSetReadAndCopied) {
    const struct {
        int parts[4];
        // What part() must give back. It differs from the input only for 70000, which comes back
        // as 4464 once cut to 16 bits.
        int want[4];
    } cases[] = {
        {{3, -1, -1, 102}, {3, -1, -1, 102}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{-5, 2147483647, -2147483647 - 1, 7}, {-5, 2147483647, -2147483647 - 1, 7}},
        {{70000, 1, 2, 3}, {70000 - 65536, 1, 2, 3}}, // the first part is a 16-bit value
    };
    for (const auto &c : cases) {
        tid_hdl_t t, copied;
        t.set(c.parts[0], c.parts[1], c.parts[2], c.parts[3]);
        copied.copy(t);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(t.part(i), c.want[i]) << "part " << i;
            EXPECT_EQ(copied.part(i), c.want[i]) << "copied part " << i;
        }
        EXPECT_TRUE(copied.equal(t));
        for (int i = 0; i < 4; ++i) {
            int other[4] = {c.want[0], c.want[1], c.want[2], c.want[3]};
            // Flipping the lowest bit always gives a different value and cannot overflow:
            // 2147483647 becomes 2147483646, -1 becomes -2.
            other[i] ^= 1;
            EXPECT_TRUE(t.not_equal(tid_hdl_t(other[0], other[1], other[2], other[3]))) << "part " << i;
        }
    }
}

TEST(RecordStorage, RowIdsAndCapabilities) {
    rss_hdl_t *rss = nullptr;
    ASSERT_EQ(rss_hdl_ctor(nullptr, 0, &rss), ST_OK);
    ASSERT_NE(rss, nullptr);
    // A row id made by the storage starts with all four parts zero, and the caller deletes it.
    tid_hdl_t *tid = nullptr;
    ASSERT_EQ(rss->tid_hdl_ctor(&tid), ST_OK);
    ASSERT_NE(tid, nullptr);
    EXPECT_TRUE(tid->equal(tid_hdl_t(0, 0, 0, 0)));
    delete tid;

    // The answer depends on method and kind together: kind 6 holds for 'B' but not for 'U', while
    // kind 2 holds for both 'B' and 'H'.
    struct {
        char method;
        int kind;
        bool flag;
    } flags[] = {
        {'B', 6, true},  {'U', 6, false}, {'B', 1, false}, {'H', 1, false}, {'B', 2, true},
        {'H', 2, true},  {'B', 5, true},  {'H', 7, true},  {'B', 8, true},  {'B', 0, false},
        {'B', 3, false}, {'B', 4, false}, {'B', 9, false},
    };
    for (auto &f : flags)
        EXPECT_EQ(sm_query_flag(rss, f.method, f.kind), f.flag) << f.method << f.kind;

    // The count starts at -1, so a call that left it alone would fail the check.
    int count = -1, list[10] = {};
    sm_query_list(rss, 'B', 2, &count, list);
    // Stops here on a wrong count, as the entries compared below would otherwise include ones the
    // call did not fill. The expected kinds skip 5.
    ASSERT_EQ(count, 7);
    const int kinds[] = {0, 1, 2, 3, 4, 6, 7};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(list[i], kinds[i]);
    sm_query_list(rss, 'H', 2, &count, list);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(list[0], 0);
    sm_query_list(rss, 'B', 6, &count, list);
    EXPECT_EQ(count, 0);
    delete rss;
}

TEST(RecordStorage, LongFieldHandlesAreNotProvided) {
    // A non-null start value, never dereferenced, shows that the call itself clears the pointer
    // when it refuses.
    fld_hdl_t *f = reinterpret_cast<fld_hdl_t *>(1);
    EXPECT_EQ(fld_hdl_ctor(0, &f), ST_NOTIMPL);
    EXPECT_EQ(f, nullptr);
}
