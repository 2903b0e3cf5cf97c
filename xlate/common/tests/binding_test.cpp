// The entity map's one lookup: rows in order up to the "NULL" row, null map or name.
#include "xlate/common/xlatebinding.h"

#include <gtest/gtest.h>

namespace {

// Checks xlate_find_entry on small maps whose rows point to two stub converters. The stubs are
// compared by address and never called.
int first(void *, void *, int *, void *) { return 1; }
int second(void *, void *, int *, void *) { return 2; }

TEST(EntityMap, TheFirstRowOfTheNameBeforeTheEndRowAnswers) {
    // LINE stands twice and AFTER lies behind the end row, so the cases tell the first match from
    // a later one and show where the search stops.
    const EntityMapEntry map[] = {
        {"LINE", first}, {"ARC", second}, {"LINE", second}, {"NULL", nullptr}, {"AFTER", first}};
    struct Case {
        const char *name;
        ConverterEntry want;
    } cases[] = {{"LINE", first},   {"ARC", second}, {"NULL", nullptr}, {"AFTER", nullptr},
                 {"line", nullptr}, {"", nullptr},   {nullptr, nullptr}};
    for (const Case &c : cases)
        EXPECT_EQ(xlate_find_entry(map, c.name), c.want) << (c.name ? c.name : "(null)");
}

TEST(EntityMap, AMapOfTheEndRowAloneOrNoMapNamesNothing) {
    const EntityMapEntry end[] = {{"NULL", nullptr}};
    EXPECT_EQ(xlate_find_entry(end, "LINE"), nullptr);
    EXPECT_EQ(xlate_find_entry(nullptr, "LINE"), nullptr);
}

} // namespace
