// The units library stand-in: every code both ways, the database unit and the refusals.
#include "platform/framework/unitsys.h"

#include <gtest/gtest.h>

// Each factor is checked in both directions: 2.0 of unit 65 must give 0.6096, and that result must
// convert back to 2.0.
TEST(Unitsys, LengthsInDatabaseUnits) {
    struct Case {
        int unit;
        double metres;
    } cases[] = {{59, 1.0},    {61, 0.001},    {62, 0.01},      {63, 1000.0}, {64, 0.0254},  {65, 0.3048},
                 {66, 0.9144}, {67, 1609.344}, {70, 0.0000254}, {71, 5.0292}, {74, 20.1168}, {76, 201.168}};
    for (const Case &c : cases) {
        double dbu = -1, back = -1;
        ASSERT_EQ(ConvertUnitToDbu(UNITSYS_LENGTH, c.unit, 2.0, &dbu), S_OK);
        // The tolerance scales with the factor, because a fixed one would be loose for unit 70,
        // whose result is only 0.0000508.
        EXPECT_NEAR(dbu, 2.0 * c.metres, 1e-12 * c.metres) << c.unit;
        ASSERT_EQ(ConvertDbuToUnit(UNITSYS_LENGTH, c.unit, dbu, &back), S_OK);
        EXPECT_NEAR(back, 2.0, 1e-12) << c.unit;
    }
    // Codes missing from the table above, such as 60 or 75, must still be accepted with a positive
    // factor.
    for (int unit = 59; unit <= 76; ++unit) {
        double dbu = -1;
        EXPECT_EQ(ConvertUnitToDbu(UNITSYS_LENGTH, unit, 1.0, &dbu), S_OK) << unit;
        EXPECT_GT(dbu, 0.0);
    }
    double one = -1;
    ASSERT_EQ(ConvertUnitToDbu(UNITSYS_LENGTH, UNITSYS_DATABASE_UNIT, 1.0, &one), S_OK);
    EXPECT_EQ(one, 1.0);
}

TEST(Unitsys, Refusals) {
    // The 7 is a marker: a refused conversion must leave the caller's output untouched.
    double out = 7;
    EXPECT_EQ(ConvertUnitToDbu(UNITSYS_LENGTH, 58, 1.0, &out), E_INVALIDARG);
    EXPECT_EQ(ConvertUnitToDbu(UNITSYS_LENGTH, 77, 1.0, &out), E_INVALIDARG);
    EXPECT_EQ(ConvertDbuToUnit(2, 59, 1.0, &out), E_INVALIDARG);
    EXPECT_EQ(ConvertUnitToDbu(UNITSYS_LENGTH, 59, 1.0, nullptr), E_INVALIDARG);
    EXPECT_EQ(out, 7);
}

TEST(Unitsys, DefaultUnits) {
    int unit = 0;
    ASSERT_EQ(GetDefaultUnits(UNITSYS_LENGTH, &unit), S_OK);
    EXPECT_EQ(unit, UNITSYS_DATABASE_UNIT);
    ASSERT_EQ(unitsys_set_default_units(UNITSYS_LENGTH, 65), S_OK);
    // A refused code must not disturb the 65 just set.
    EXPECT_EQ(unitsys_set_default_units(UNITSYS_LENGTH, 99), E_INVALIDARG);
    ASSERT_EQ(GetDefaultUnits(UNITSYS_LENGTH, &unit), S_OK);
    EXPECT_EQ(unit, 65);
    EXPECT_EQ(GetDefaultUnits(3, &unit), E_INVALIDARG);
    // The default outlasts a single call, so it is put back to what the first check expects.
    EXPECT_EQ(unitsys_set_default_units(UNITSYS_LENGTH, UNITSYS_DATABASE_UNIT), S_OK);
}
