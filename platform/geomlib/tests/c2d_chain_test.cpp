// curvelib2d1's chaining verdict over end-point records.
#include "platform/geomlib/curvelib2d1.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct chain_case {
    const char *what;
    std::vector<C2dEndPoints> records;
    int verdict, closed;
};

TEST(C2dChain, VerdictAndClosure) {
    const chain_case cases[] = {
        {"one curve", {{{0, 0}, {1, 0}}}, 1, 0},
        {"one closed curve", {{{0, 0}, {0, 0}}}, 1, 1},
        {"two in order", {{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}}, 1, 0},
        {"second reversed", {{{0, 0}, {1, 0}}, {{1, 1}, {1, 0}}}, 1, 0},
        {"joined at the start", {{{1, 0}, {2, 0}}, {{0, 0}, {1, 0}}}, 1, 0},
        {"triangle", {{{0, 0}, {1, 0}}, {{0, 1}, {0, 0}}, {{1, 0}, {0, 1}}}, 1, 1},
        {"gap", {{{0, 0}, {1, 0}}, {{1.5, 0}, {2, 0}}}, 0, 0},
        {"a branch", {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}, {{1, 0}, {1, 1}}}, 0, 0},
    };
    for (const chain_case &c : cases) {
        int n = static_cast<int>(c.records.size());
        std::vector<int> order(n, -1), at_head(n, -1), used(n, -1), closed(n, -1);
        int verdict = -1, error = -1;
        c2d_chain_curves(n, c.records.data(), &verdict, order.data(), at_head.data(), used.data(), closed.data(),
                         &error);
        EXPECT_EQ(error, CL_OK) << c.what;
        EXPECT_EQ(verdict, c.verdict) << c.what;
        EXPECT_EQ(closed[0], c.closed) << c.what;
    }
}

TEST(C2dChain, RecordsWhereTheyJoin) {
    std::vector<C2dEndPoints> records = {{{1, 0}, {2, 0}}, {{2, 0}, {3, 0}}, {{0, 0}, {1, 0}}};
    int order[3], at_head[3], used[3], closed[3], verdict = 0, error = -1;
    c2d_chain_curves(3, records.data(), &verdict, order, at_head, used, closed, &error);
    ASSERT_EQ(verdict, 1);
    EXPECT_EQ(order[1], 1);
    EXPECT_EQ(at_head[1], 0);
    EXPECT_EQ(order[2], 2);
    EXPECT_EQ(at_head[2], 1);
    EXPECT_EQ(used[0] + used[1] + used[2], 3);
}

TEST(C2dChain, RefusesNoRecords) {
    int order[1], at_head[1], used[1], closed[1], verdict = 7, error = -1;
    c2d_chain_curves(0, nullptr, &verdict, order, at_head, used, closed, &error);
    EXPECT_EQ(error, CL_BAD_ARGUMENT);
    EXPECT_EQ(verdict, 7);
}

} // namespace
