// The release form of a broken invariant: this file is built as a release file would be, so
// ERR_INVARIANT only traces and the caller goes on.
#ifndef NDEBUG
#define NDEBUG
#endif
#include "engine/runtime/status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct seen_t {
    int module;
    std::string tag, text;
};
std::vector<seen_t> seen;
void record_err(int module, const char *tag, const char *text) { seen.push_back({module, tag, text}); }

status_t guarded(bool broken) {
    if (broken) {
        ERR_INVARIANT(MOD_XEC, "tbl::execute", "no table entry");
        return ST_OK;
    }
    return ST_NODATA;
}

} // namespace

TEST(InvariantRelease, OnlyTracesAndGoesOn) {
    seen.clear();
    trace_sink_t old = trace_set_sink({record_err, nullptr});
    const status_t broken = guarded(true), sound = guarded(false);
    trace_set_sink(old);
    EXPECT_EQ(broken, ST_OK);
    EXPECT_EQ(sound, ST_NODATA);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].module, MOD_XEC);
    EXPECT_EQ(seen[0].tag, "tbl::execute");
    EXPECT_EQ(seen[0].text, "no table entry");
}
