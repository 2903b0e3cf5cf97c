// Engine heaps: carved blocks, large requests, parameter heaps and split heaps; the bounded text
// copies.
#include "engine/runtime/heap.h"
#include "engine/runtime/mem.h"
#include "engine/runtime/tests/log_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Heaps that carve items from the primitive heap, whatever the build's default.
struct CarvedHeap : ::testing::Test {
    void SetUp() override {
        split = hm_split();
        hm_set_split(false);
    }
    void TearDown() override {
        hm_set_split(split);
        rt_process().dfree_check = 0;
    }
    bool split = false;
};

std::uintptr_t addr(const void *p) { return reinterpret_cast<std::uintptr_t>(p); }
std::uint32_t length_word(const void *p) { return static_cast<const std::uint32_t *>(p)[-1]; }

std::vector<std::string> trace_lines;
void record_out(int, const char *text) { trace_lines.emplace_back(text); }

} // namespace

TEST_F(CarvedHeap, BlocksAreAlignedZeroedAndCounted) {
    hm_hdl_t heap(hm_hdl_t::HM_TREE);
    ASSERT_TRUE(heap.valid());
    hm_stat_t s0{};
    hm_hdl_t_stat(&heap, &s0);
    EXPECT_EQ(s0.total, 1024u);
    EXPECT_EQ(s0.items, 1u);

    void *zero = hmh_alloc(&heap, 0);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(addr(zero) % 16, 0u);
    EXPECT_EQ(length_word(zero), 4u);
    for (std::size_t n : {1u, 7u, 33u, 100u}) {
        auto *p = static_cast<unsigned char *>(hmh_alloc(&heap, n));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(addr(p) % 16, 0u);
        EXPECT_EQ(length_word(p), n + 4);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(p[i], 0);
    }
    hm_stat_t s{};
    hm_hdl_t_stat(&heap, &s);
    EXPECT_EQ(s.allocs, 5u);
    EXPECT_EQ(s.free_bytes, s0.free_bytes - (4 + 5 + 11 + 37 + 104));
    EXPECT_EQ(s.items, 1u);
}

TEST_F(CarvedHeap, LargeRequestGetsWholeChunksOfItsOwn) {
    hm_hdl_t heap(hm_hdl_t::HM_TREE);
    ASSERT_NE(hmh_alloc(&heap, 1000), nullptr);
    hm_stat_t s{};
    hm_hdl_t_stat(&heap, &s);
    EXPECT_EQ(s.items, 2u);
    EXPECT_EQ(s.total, 1024u + 2048u);
}

TEST_F(CarvedHeap, ParameterHeapsUseTheSmallChunk) {
    hm_hdl_t heap(hm_hdl_t::HM_PARAM);
    hm_stat_t s{};
    hm_hdl_t_stat(&heap, &s);
    EXPECT_EQ(s.total, 256u);
    for (int i = 0; i < 20; ++i)
        ASSERT_NE(hmh_alloc(&heap, 40), nullptr);
    hm_hdl_t_stat(&heap, &s);
    EXPECT_GT(s.items, 1u);
    EXPECT_EQ(s.total % 256, 0u);
}

TEST_F(CarvedHeap, FreeOnlyMarksAndTheDoubleFreeCheckReports) {
    hm_hdl_t heap(hm_hdl_t::HM_TREE);
    void *p = hmh_alloc(&heap, 20);
    void *q = hmh_alloc(&heap, 20);
    hm_stat_t before{}, after{};
    hm_hdl_t_stat(&heap, &before);
    hmh_itm_free(&heap, p);
    hm_hdl_t_stat(&heap, &after);
    EXPECT_EQ(length_word(p), 0u);
    EXPECT_EQ(after.frees, 1u);
    EXPECT_EQ(after.freed, 24u);
    EXPECT_EQ(after.free_bytes, before.free_bytes + 24);
    EXPECT_NE(hmh_alloc(&heap, 20), p); // not reused before a reset

    trace_lines.clear();
    trace_sink_t old = trace_set_sink({nullptr, record_out});
    rt_process().dfree_check = 1;
    hmh_itm_free(&heap, p);
    hm_stat_t again{};
    hm_hdl_t_stat(&heap, &again);
    trace_set_sink(old);
    EXPECT_EQ(trace_lines, std::vector<std::string>{"Already freed once\n"});
    EXPECT_EQ(again.frees, after.frees);
    EXPECT_EQ(again.freed, after.freed);
    (void)q;
}

TEST_F(CarvedHeap, ResetEmptiesAndZeroFillsEveryItem) {
    hm_hdl_t heap(hm_hdl_t::HM_TREE);
    auto *first = static_cast<char *>(hmh_alloc(&heap, 16));
    first[0] = 'x';
    hmh_alloc(&heap, 3000); // a second item
    auto *newest_first = static_cast<char *>(hmh_alloc(&heap, 8));
    (void)newest_first;
    hm_stat_t before{};
    hm_hdl_t_stat(&heap, &before);
    hmh_hdl_free(&heap);
    EXPECT_EQ(first[0], 0);
    hm_stat_t after{};
    hm_hdl_t_stat(&heap, &after);
    EXPECT_EQ(after.allocs, before.allocs); // counters stay
    EXPECT_EQ(after.items, 2u);
    // The next block comes from the start of the newest item.
    auto *p = static_cast<char *>(hmh_alloc(&heap, 16));
    EXPECT_NE(p, first);
    EXPECT_EQ(p[0], 0);
}

// The first item that fits, newest to oldest, takes a block, however many items were walked in
// vain before and after a reset. 960 and 1984 bytes fill a new item of one and two chunks exactly.
TEST_F(CarvedHeap, AnOlderItemsRoomIsTakenBeforeANewItem) {
    hm_hdl_t heap(hm_hdl_t::HM_TREE);
    auto in = [](const void *p, const void *block, std::size_t bytes) {
        return addr(p) >= addr(block) && addr(p) < addr(block) + bytes;
    };
    hm_stat_t s{};
    void *first = hmh_alloc(&heap, 100);
    void *second = hmh_alloc(&heap, 1984);
    EXPECT_TRUE(in(hmh_alloc(&heap, 200), first, 1024)) << "the first item after a full newest one";
    hmh_alloc(&heap, 960); // fits no older item: a third
    EXPECT_TRUE(in(hmh_alloc(&heap, 300), first, 1024)) << "the first item after a vain walk";
    hmh_alloc(&heap, 960);
    EXPECT_TRUE(in(hmh_alloc(&heap, 100), first, 1024));
    hm_hdl_t_stat(&heap, &s);
    EXPECT_EQ(s.items, 4u);

    hmh_hdl_free(&heap);
    hmh_alloc(&heap, 960); // fills the newest item
    EXPECT_TRUE(in(hmh_alloc(&heap, 1500), second, 2048)) << "the second item after a reset";
    hm_hdl_t_stat(&heap, &s);
    EXPECT_EQ(s.items, 4u);
}

TEST_F(CarvedHeap, CopiesShareTheHeap) {
    auto *heap = new hm_hdl_t(hm_hdl_t::HM_TREE);
    auto *copy = new hm_hdl_t(*heap);
    EXPECT_EQ(copy->data(), heap->data());
    delete heap;
    EXPECT_NE(hmh_alloc(copy, 10), nullptr); // still alive
    delete copy;
}

TEST_F(CarvedHeap, HandlePlacedInsideItsOwnHeap) {
    hm_hdl_t *outer = new hm_hdl_t(hm_hdl_t::HM_TREE);
    hm_hdl_t *inner = new (*outer) hm_hdl_t(*outer);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->data(), outer->data());
    delete outer; // the placed handle keeps the heap alive
    EXPECT_NE(hmh_alloc(inner, 10), nullptr);
    inner->~hm_hdl_t(); // frees the heap, and the memory the handle lived in
}

TEST_F(CarvedHeap, CurrentHeap) {
    EXPECT_EQ(hm_get_hdl(), nullptr);
    EXPECT_EQ(hm_alloc(8), nullptr);
    hm_free(nullptr); // no current heap: nothing done
    hm_hdl_t heap(hm_hdl_t::HM_PARAM);
    EXPECT_EQ(hm_set_hdl(&heap), nullptr);
    void *p = hm_alloc(8);
    EXPECT_NE(p, nullptr);
    hm_free(p);
    hm_stat_t s{};
    hm_hdl_t_stat(&heap, &s);
    EXPECT_EQ(s.frees, 1u);
    EXPECT_EQ(hm_set_hdl(nullptr), &heap);
}

TEST_F(CarvedHeap, NullHandlesAreRefused) {
    EXPECT_EQ(hmh_alloc(nullptr, 8), nullptr);
    hmh_itm_free(nullptr, nullptr);
    hmh_hdl_free(nullptr);
    hm_stat_t s{7, 7, 7, 7, 7, 7};
    hm_hdl_t_stat(nullptr, &s);
    EXPECT_EQ(s.total, 7u);
}

TEST_F(CarvedHeap, ItemTablePrint) {
    hm_hdl_t heap(hm_hdl_t::HM_TREE);
    log_capture_t log;
    hm_print_items(&heap);
    std::string out = log.trace();
    EXPECT_EQ(out.rfind("=================== Item stats==================\n\n", 0), 0u);
    EXPECT_NE(out.find("      1   "), std::string::npos);
    EXPECT_NE(out.find("1024"), std::string::npos);
}

TEST(SplitHeap, EveryBlockIsItsOwnAllocation) {
    bool old = hm_split();
    hm_set_split(true);
    {
        hm_hdl_t heap(hm_hdl_t::HM_TREE);
        auto *a = static_cast<char *>(hmh_alloc(&heap, 5000));
        auto *b = static_cast<char *>(hmh_alloc(&heap, 10));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(addr(a) % 16, 0u);
        EXPECT_EQ(length_word(b), 14u);
        EXPECT_EQ(a[4999], 0);
        hmh_itm_free(&heap, a);
        hmh_hdl_free(&heap);                      // frees b
        EXPECT_NE(hmh_alloc(&heap, 10), nullptr); // freed by the destructor
    }
    hm_set_split(old);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(SplitHeapDeathTest, UseAfterFreeIsSeen) {
    bool old = hm_split();
    hm_set_split(true);
    hm_hdl_t heap(hm_hdl_t::HM_TREE);
    auto *p = static_cast<volatile char *>(hmh_alloc(&heap, 10));
    hmh_itm_free(&heap, const_cast<char *>(p));
    EXPECT_DEATH(p[0] = 1, "heap-use-after-free");
    hm_set_split(old);
}
#endif

TEST(PrimitiveHeap, BlocksAndMerges) {
    phm_alloc(1); // the first block holds the free table
    phm_stat_t s0 = phm_stat();
    char *a = static_cast<char *>(phm_alloc(51201));
    ASSERT_NE(a, nullptr);
    phm_stat_t s1 = phm_stat();
    EXPECT_EQ(s1.os_blocks, s0.os_blocks + 1);
    EXPECT_EQ(s1.free_total, s0.free_total + 102400 - 51216); // a block of 102,400 bytes

    // Three neighbours: freeing the middle one last merges all three into one entry.
    char *x = static_cast<char *>(phm_alloc(1024));
    char *y = static_cast<char *>(phm_alloc(1024));
    char *z = static_cast<char *>(phm_alloc(1024));
    ASSERT_EQ(y, x + 1024);
    ASSERT_EQ(z, y + 1024);
    phm_alloc(1024); // keeps z away from the block's free tail
    phm_stat_t before = phm_stat();
    phm_free(x, 1024);
    phm_free(z, 1024);
    y[5] = 'q';
    phm_free(y, 1024);
    phm_stat_t after = phm_stat();
    EXPECT_EQ(after.double_merges, before.double_merges + 1);
    EXPECT_EQ(y[5], 0); // zero-filled on free
    EXPECT_EQ(after.free_total, before.free_total + 3072);
}

// An ending heap's items join the free extents beside them, as if each were given back alone:
// the items made one after another join the extent above at once, and an item below which
// another block was freed meanwhile joins that block too. Whatever the layout, the free
// memory then lies in as many extents as before the heap.
TEST_F(CarvedHeap, AnEndedHeapsItemsJoinTheFreeExtentsBesideThem) {
    phm_alloc(1); // the first block holds the free table
    auto live = [] {
        const phm_stat_t s = phm_stat();
        return s.entries - s.empty_entries;
    };
    const phm_stat_t before = phm_stat();
    const int extents = live();
    auto *heap = new hm_hdl_t(hm_hdl_t::HM_TREE);
    ASSERT_TRUE(heap->valid());
    void *between = phm_alloc(1024);          // after the first item
    ASSERT_NE(hmh_alloc(heap, 960), nullptr); // each fills an item of its own
    ASSERT_NE(hmh_alloc(heap, 960), nullptr);
    phm_free(between, 1024); // a free extent right below the second item
    delete heap;
    EXPECT_EQ(live(), extents);
    EXPECT_EQ(phm_stat().free_total, before.free_total);
}

// A heap that ends gives every item back whole, zero-filled as far as it was written, so that
// the next heaps take the same extents and no new block is asked for.
TEST_F(CarvedHeap, AnEndedHeapGivesItsItemsBackZeroFilled) {
    phm_alloc(1); // the first block holds the free table
    const struct {
        const char *name;
        std::vector<std::size_t> sizes;
    } cases[] = {
        {"one item", {10, 20, 30}},
        {"items filled in turn", std::vector<std::size_t>(100, 40)},
        {"a large request of its own", {10, 5000, 10}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const phm_stat_t before = phm_stat();
        char *first = nullptr;
        for (int round = 0; round < 3; ++round) {
            auto *heap = new hm_hdl_t(hm_hdl_t::HM_TREE);
            ASSERT_TRUE(heap->valid());
            for (std::size_t n : c.sizes) {
                auto *p = static_cast<unsigned char *>(hmh_alloc(heap, n));
                ASSERT_NE(p, nullptr);
                for (std::size_t i = 0; i < n; ++i)
                    ASSERT_EQ(p[i], 0) << "round " << round << ", byte " << i;
                std::memset(p, 0xa5, n);
                if (!first)
                    first = reinterpret_cast<char *>(p);
            }
            delete heap;
        }
        const phm_stat_t after = phm_stat();
        EXPECT_EQ(after.os_blocks, before.os_blocks);
        EXPECT_EQ(after.free_total, before.free_total);
        EXPECT_EQ(first[0], 0);
    }
}

// A bounded copy writes the text, cut to the room, and its terminator, and nothing after them; a
// filled copy zeroes the rest of the room.
TEST(TextCopies, CutToTheRoomWithTheirTerminator) {
    struct row {
        const char *from;
        std::size_t size;
        std::string want;
    };
    const row rows[] = {
        {"tag", 8, "tag"}, {"", 8, ""}, {nullptr, 8, ""}, {"abcdefgh", 8, "abcdefg"}, {"abc", 1, ""}, {"abc", 4, "abc"},
    };
    for (const row &r : rows) {
        char bounded[10], filled[10];
        std::memset(bounded, 'x', sizeof bounded);
        std::memset(filled, 'x', sizeof filled);
        EXPECT_EQ(str_bounded_copy(bounded, r.from, r.size), r.want.size()) << r.want;
        str_fill_copy(filled, r.from, r.size);
        EXPECT_EQ(std::string(bounded), r.want);
        EXPECT_EQ(std::string(filled), r.want);
        for (std::size_t i = r.want.size() + 1; i < sizeof bounded; ++i)
            EXPECT_EQ(bounded[i], 'x') << r.want << " byte " << i;
        for (std::size_t i = r.want.size(); i < sizeof filled; ++i)
            EXPECT_EQ(filled[i], i < r.size ? 0 : 'x') << r.want << " byte " << i;
    }
    char untouched = 'x';
    EXPECT_EQ(str_bounded_copy(&untouched, "abc", 0), 0u);
    EXPECT_EQ(untouched, 'x');
}
