// Graphic-group records: making, finding and filling them, the entry limit and the order
// check.
#include "xlate/common/ggroup.h"

#include "geom/gtypefree/gtypefree.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Records freed at the end of the test.
class Records {
  public:
    // Frees each kept record once, however many lists a test has put its pointer in.
    ~Records() {
        for (GType *r : all_)
            GTypeFree(r);
    }
    GType *member(std::uint32_t id) {
        // The point's coordinates are left unset, because the group functions read only a member's
        // head and kind.
        GType *r = gtype_new(GTypeKind::GPoint, c2d_alloc(sizeof(GPoint)));
        r->head.elementId = id;
        return keep(r);
    }
    // With the default identifier of 0 a group cannot become a member of another; nesting and
    // order tests pass one.
    GType *group(int format, const char *name, std::uint32_t capacity, std::uint32_t id = 0) {
        GType *g = nullptr;
        // EXPECT is used because ASSERT returns without a value and so does not compile in a
        // function that returns a pointer.
        EXPECT_EQ(xfer_make_group_record(format, name, capacity, &g), 1);
        g->head.elementId = id;
        return keep(g);
    }
    GType *keep(GType *r) {
        all_.push_back(r);
        return r;
    }

  private:
    std::vector<GType *> all_;
};

GGroupHeader *header(GType *g) { return static_cast<GGroupHeader *>(g->geometry); }

std::vector<std::uint32_t> ids(GType **records, int count) {
    std::vector<std::uint32_t> out;
    for (int i = 0; i < count; ++i)
        out.push_back(records[i]->head.elementId);
    return out;
}

} // namespace

TEST(GroupRecords, MadeForTheTwoRecordFormats) {
    Records r;
    GType *flat = r.group(0x100, "7", 4), *solid = r.group(0x200, "12", 0);
    EXPECT_EQ(flat->kind, GTypeKind::GGroup);
    EXPECT_EQ(header(flat)->memberFormat, GGROUP_MEMBERS_2D);
    EXPECT_EQ(header(solid)->memberFormat, GGROUP_MEMBERS_3D);
    EXPECT_EQ(header(flat)->memberCapacity, 4u);
    EXPECT_EQ(header(flat)->name[0], u'7');
    EXPECT_EQ(header(flat)->name[1], 0);
    EXPECT_EQ(flat->headerCopies, nullptr); // made with the first members
    GType *none = nullptr;
    // The format is tested before anything is allocated, and the out pointer is null on refusal.
    EXPECT_EQ(xfer_make_group_record(0x1000, "7", 1, &none), 0);
    EXPECT_EQ(none, nullptr);
}

TEST(GroupRecords, AddingRaisesTheCapacityInFifties) {
    Records r;
    GType *g = r.group(0x200, "1", 2);
    GType *members[] = {r.member(11), r.member(0), r.member(12), r.member(13)};
    ASSERT_EQ(xfer_add_members(0x200, g, 4, members), 1);
    EXPECT_EQ(g->headerCopyCount, 3); // the one without an identifier is not a member
    EXPECT_EQ(header(g)->memberCount, 3u);
    // Three members exceed the capacity of 2 by one, which is rounded up to 50: 2 + 50 = 52.
    EXPECT_EQ(header(g)->memberCapacity, 52u);
    // Entries keep the list's order and close the gap of the skipped record, so 13 is at index 2
    // and not 3.
    EXPECT_EQ(g->headerCopies[2].elementId, 13u);
    ASSERT_EQ(xfer_add_members(0x200, g, 0, members), 1);
    EXPECT_EQ(xfer_add_members(0x400, g, 1, members), 0);
    EXPECT_EQ(xfer_add_members(0x200, nullptr, 1, members), 0);
    // A null list is refused only because the count is positive; with count 0 it would give 1.
    EXPECT_EQ(xfer_add_members(0x200, g, 1, nullptr), 0);
}

TEST(GroupRecords, MembersOfANestedGroupStayThere) {
    Records r;
    GType *outer = r.group(0x200, "outer", 10), *inner = r.group(0x200, "inner", 10, 50);
    GType *a = r.member(1), *b = r.member(2);
    GType *first[] = {a};
    // The inner group must be filled first: the outer add recognises a nested member by the
    // entries the inner one already has.
    ASSERT_EQ(xfer_add_members(0x200, inner, 1, first), 1);
    GType *list[] = {inner, a, b};
    ASSERT_EQ(xfer_add_members(0x200, outer, 3, list), 1);
    ASSERT_EQ(outer->headerCopyCount, 2);
    EXPECT_EQ(outer->headerCopies[0].elementId, 50u);
    // Member 1 was left out because it is an entry of inner, which is in the same list; 50 and 2
    // remain.
    EXPECT_EQ(outer->headerCopies[1].elementId, 2u);
}

TEST(GroupRecords, TheEntryCountStopsAt255) {
    Records r;
    GType *g = r.group(0x200, "big", 0);
    std::vector<GType *> members;
    // Identifiers start at 1, since a record with 0 would not be counted as a member.
    for (std::uint32_t i = 1; i <= 255; ++i)
        members.push_back(r.member(i));
    ASSERT_EQ(xfer_add_members(0x200, g, 255, members.data()), 1);
    EXPECT_EQ(g->headerCopyCount, 255);
    GType *one_more[] = {r.member(256)};
    EXPECT_EQ(xfer_add_members(0x200, g, 1, one_more), 0);
    EXPECT_EQ(g->headerCopyCount, 255);
    EXPECT_EQ(header(g)->memberCount, 255u);
    // A group that would pass the limit in one call adds nothing.
    GType *h = r.group(0x200, "other", 0);
    members.push_back(one_more[0]);
    // All 256 would join, and the limit is tested before the array is allocated, so the group
    // still has none.
    EXPECT_EQ(xfer_add_members(0x200, h, 256, members.data()), 0);
    EXPECT_EQ(h->headerCopyCount, 0);
    EXPECT_EQ(h->headerCopies, nullptr);
}

TEST(GroupRecords, FoundByTheirNames) {
    Records r;
    GType *line = r.member(3);
    GType *g7 = r.group(0x100, "7", 1), *g8 = r.group(0x100, "8", 1);
    GType *mixed[] = {line, g7, g8};
    GType *found = nullptr;
    // The point in front is passed over by its kind; its geometry is not a group header and must
    // not be read as one.
    ASSERT_EQ(xfer_find_group(0x100, 3, mixed, "8", &found), 1);
    EXPECT_EQ(found, g8);
    EXPECT_EQ(xfer_find_group(0x100, 3, mixed, "9", &found), 0);
    // The pointer from the search before is cleared, not left standing, when nothing matches.
    EXPECT_EQ(found, nullptr);
    GType *groups[] = {g7, g8};
    // This format does not test the kind, so the list leaves out the point.
    ASSERT_EQ(xfer_find_group(0x200, 2, groups, "7", &found), 1);
    EXPECT_EQ(found, g7);
    EXPECT_EQ(xfer_find_group(0x800, 2, groups, "7", &found), 0);
}

TEST(GroupRecords, OrderCheck) {
    Records r;
    // A group before its member moves behind it.
    GType *g = r.group(0x200, "1", 2, 100), *m1 = r.member(1), *m2 = r.member(2);
    GType *members[] = {m1, m2};
    ASSERT_EQ(xfer_add_members(0x200, g, 2, members), 1);
    GType *list[] = {r.member(9), g, m1, m2};
    EXPECT_EQ(xfer_order_check(list, 4), 1);
    // The first pass swaps 100 with 1, then, reaching it again, with 2; the second pass swaps
    // nothing and ends the check. Record 9 is no member and stays in front.
    EXPECT_EQ(ids(list, 4), (std::vector<std::uint32_t>{9, 1, 2, 100}));
    // Groups that hold each other can never be ordered.
    GType *a = r.group(0x200, "a", 1, 201), *b = r.group(0x200, "b", 1, 202);
    GType *has_b[] = {b}, *has_a[] = {a};
    ASSERT_EQ(xfer_add_members(0x200, a, 1, has_b), 1);
    ASSERT_EQ(xfer_add_members(0x200, b, 1, has_a), 1);
    GType *cycle[] = {a, b};
    // With n = 2 the limit is 2 * 1 = 2 passes. Each swaps the pair once, so no pass is without a
    // swap and the result is 0.
    EXPECT_EQ(xfer_order_check(cycle, 2), 0);
    // Short lists and lists without identifiers are in order.
    GType *lone[] = {m1};
    EXPECT_EQ(xfer_order_check(lone, 1), 1);
    GType *anonymous[] = {r.member(0), r.member(0)};
    // The search for a first identifier runs off the end of the list, which counts as ordered.
    EXPECT_EQ(xfer_order_check(anonymous, 2), 1);
}
