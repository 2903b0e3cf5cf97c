// The point's and the line's geometry automation as a script calls it, and their records
// through the interfaces.
#include "geom/auto/tests/host.h"

#include "platform/framework/basekit.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks point and line automation by changing a graphic through one interface and reading it back
// through another. Graphics come from the collections' Add called by name, changes go through
// IDispatch or the IZ…GeometryAuto interfaces, and results are read from getters or from the
// graphic's own record. The tests also watch the relationship queue: a call refused after its
// announcement leaves a notification pending, so ZRelRecompute has to run before the next step can
// count on an empty queue.
class PointsAndLines : public Adds {
  protected:
    com_ptr<IDispatch> point(double x, double y, double z) {
        com_ptr<IDispatch> made;
        EXPECT_EQ(add(0, reals({x, y, z}), &made), S_OK);
        return made;
    }
    com_ptr<IDispatch> line(std::initializer_list<double> ab) {
        com_ptr<IDispatch> made;
        EXPECT_EQ(add(1, reals(ab), &made), S_OK);
        return made;
    }
    GLine record(IDispatch *line) { return plain_record_of<IZLineGeometry>(line, IID_IZLineGeometry); }
};

bool same_line(const GLine &a, const GLine &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

TEST_F(PointsAndLines, APositionCoordinatePutChangesThatCoordinateOnly) {
    com_ptr<IDispatch> p = point(1, 2, 3);
    ASSERT_EQ(call(p.get(), u"PositionX", reals({7}), nullptr, true), S_OK);
    EXPECT_EQ(real_of(p.get(), u"PositionX"), 7.0);
    EXPECT_EQ(real_of(p.get(), u"PositionY"), 2.0);
    EXPECT_EQ(real_of(p.get(), u"PositionZ"), 3.0);
    ASSERT_EQ(call(p.get(), u"PositionZ", reals({-1}), nullptr, true), S_OK);
    Point3d at{};
    ASSERT_EQ(call_triple(p.get(), u"GetPosition", &at), S_OK);
    expect_point(at, 7, 2, -1);
    ASSERT_EQ(call(p.get(), u"SetPosition", reals({4, 5, 6})), S_OK);
    expect_point(plain_record_of<IZPointGeometry>(p.get(), IID_IZPointGeometry).position, 4, 5, 6);
}

TEST_F(PointsAndLines, APointIsValidAndHandsItsRecordInAndOut) {
    // Created without an outer object and never attached, so there is no graphic behind it and
    // IsValid has to answer 1 by itself.
    com_ptr<IZPointGeometryAuto> alone = query<IZPointGeometryAuto>(create(CLSID_ZPointGeometryAuto).get(),
                                                                    IID_IZPointGeometryAuto);
    SHORT valid = 0;
    ASSERT_EQ(alone->get_IsValid(&valid), S_OK); // without a record to read
    EXPECT_EQ(valid, 1);

    com_ptr<IDispatch> p = point(1, 2, 3);
    com_ptr<IZPointGeometryAuto> face = query<IZPointGeometryAuto>(p.get(), IID_IZPointGeometryAuto);
    ASSERT_TRUE(face);
    GPoint out{};
    ASSERT_EQ(face->GetGeometry(&out), S_OK);
    expect_point(out.position, 1, 2, 3);
    EXPECT_EQ(face->GetGeometry(nullptr), E_INVALIDARG);
    GPoint in{{9, 8, 7}};
    ASSERT_EQ(face->SetGeometry(&in), S_OK);
    in.position.x = 0; // the graphic keeps its own copy
    expect_point(plain_record_of<IZPointGeometry>(p.get(), IID_IZPointGeometry).position, 9, 8, 7);
    EXPECT_EQ(face->SetGeometry(nullptr), E_INVALIDARG);
    // Nothing is left queued: the accepted record was recomputed before SetGeometry returned, and
    // the null ones were refused before any announcement.
    EXPECT_TRUE(zrel_pending().empty());
}

TEST_F(PointsAndLines, LengthMovesTheEndAndRefusesWhatIsBelowTheTolerance) {
    com_ptr<IDispatch> l = line({1, 0, 0, 3, 0, 0});
    EXPECT_EQ(real_of(l.get(), u"Length"), 2.0);
    // Clearing first makes the empty log below speak for the three refused lengths alone.
    zbase_clear_log_flags();
    GLine before = record(l.get());
    // Half the tolerance is positive and still refused, while the tolerance itself is accepted
    // further down, so the limit is inclusive.
    for (double refused : {-1.0, 0.0, la_tolerance() / 2}) {
        EXPECT_EQ(call(l.get(), u"Length", reals({refused}), nullptr, true), E_INVALIDARG) << refused;
        EXPECT_TRUE(zrel_pending().empty());
    }
    EXPECT_TRUE(same_line(record(l.get()), before));
    EXPECT_TRUE(zbase_log_flags_set().empty()); // refused before the announcement: no log

    ASSERT_EQ(call(l.get(), u"Length", reals({la_tolerance()}), nullptr, true), S_OK);
    GLine after = record(l.get());
    // Only the end parameter carries the length; the start parameter and the origin stay. With
    // length 5 the line from (1, 0, 0) along x therefore ends at x = 1 + 5 = 6.
    EXPECT_EQ(after.endParam, after.startParam + la_tolerance());
    expect_point(after.origin, before.origin.x, before.origin.y, before.origin.z);
    ASSERT_EQ(call(l.get(), u"Length", reals({5}), nullptr, true), S_OK);
    Point3d end{};
    ASSERT_EQ(call_triple(l.get(), u"GetEndPoint", &end), S_OK);
    expect_point(end, 6, 0, 0);
}

TEST_F(PointsAndLines, MovingAnEndKeepsTheOtherAndRefusesToMeetIt) {
    com_ptr<IDispatch> l = line({0, 0, 0, 3, 4, 0});
    // The end has to stay at (3, 4, 0), so the stored direction and parameters must be worked out
    // again from both points.
    ASSERT_EQ(call(l.get(), u"SetStartPoint", reals({1, 1, 1})), S_OK);
    Point3d start{}, end{};
    ASSERT_EQ(call_triple(l.get(), u"GetStartPoint", &start), S_OK);
    ASSERT_EQ(call_triple(l.get(), u"GetEndPoint", &end), S_OK);
    expect_point(start, 1, 1, 1);
    expect_point(end, 3, 4, 0);

    // Onto the end point: refused after the announcement, the record unchanged.
    GLine before = record(l.get());
    EXPECT_EQ(call(l.get(), u"SetStartPoint", reals({3, 4, 0})), E_INVALIDARG);
    EXPECT_TRUE(same_line(record(l.get()), before));
    // The refused call returned before its recompute, so its one announcement is still queued; the
    // explicit recompute empties the queue for the next refusal.
    EXPECT_EQ(zrel_pending().size(), 1u);
    ASSERT_EQ(ZRelRecompute(), S_OK);
    EXPECT_EQ(call(l.get(), u"SetEndPoint", reals({1, 1, 1})), E_INVALIDARG);
    ASSERT_EQ(ZRelRecompute(), S_OK);

    ASSERT_EQ(call(l.get(), u"SetEndPoint", reals({1, 1, 5})), S_OK);
    ASSERT_EQ(call_triple(l.get(), u"GetStartPoint", &start), S_OK);
    ASSERT_EQ(call_triple(l.get(), u"GetEndPoint", &end), S_OK);
    expect_point(start, 1, 1, 1);
    expect_point(end, 1, 1, 5);
}

TEST_F(PointsAndLines, TheDirectionTurnsTheLineAboutItsOrigin) {
    com_ptr<IDispatch> l = line({1, 1, 1, 2, 1, 1});
    GLine before = record(l.get());
    EXPECT_EQ(call(l.get(), u"SetDirection", reals({0, 0, 0})), E_INVALIDARG);
    EXPECT_TRUE(same_line(record(l.get()), before));
    ASSERT_EQ(ZRelRecompute(), S_OK);

    // A start at parameter 2 along (0, 0, 5): origin + 2 * (0, 0, 1).
    com_ptr<IZLineGeometryAuto> face = query<IZLineGeometryAuto>(l.get(), IID_IZLineGeometryAuto);
    // This line starts at (1, 1, 1) + 2 * (1, 0, 0) = (3, 1, 1). A start parameter other than 0
    // shows whether SetDirection turns about the origin or about the start point.
    GLine moved{{1, 1, 1}, {1, 0, 0}, 2, 3};
    ASSERT_EQ(face->SetGeometry(&moved), S_OK);
    ASSERT_EQ(call(l.get(), u"SetDirection", reals({0, 0, 5})), S_OK);
    Point3d start{}, direction{};
    ASSERT_EQ(call_triple(l.get(), u"GetStartPoint", &start), S_OK);
    // The direction is normalized when a point is evaluated: using (0, 0, 5) unscaled would put z
    // at 1 + 2 * 5 = 11, not 3.
    expect_point(start, 1, 1, 3);
    ASSERT_EQ(call_triple(l.get(), u"GetDirection", &direction), S_OK);
    expect_point(direction, 0, 0, 5); // as stored, not of unit length

    GLine out{};
    ASSERT_EQ(face->GetGeometry(&out), S_OK);
    EXPECT_EQ(out.startParam, 2.0);
    EXPECT_EQ(face->GetGeometry(nullptr), E_INVALIDARG); // the geometry object's refusal
    EXPECT_EQ(face->SetGeometry(nullptr), E_INVALIDARG);
    ASSERT_EQ(ZRelRecompute(), S_OK);
}

TEST_F(PointsAndLines, ALineIsValidWhenTheLibrarySaysSo) {
    com_ptr<IDispatch> l = line({0, 0, 0, 1, 0, 0});
    variant valid;
    ASSERT_EQ(call(l.get(), u"IsValid", {}, &valid.v), S_OK);
    EXPECT_EQ(valid.v.vt, VT_I2);
    EXPECT_EQ(valid.v.iVal, 1);
    // A zero direction is refused by SetDirection but accepted by SetGeometry, which stores the
    // record unjudged; only IsValid then reports it. The result variant can be reused without
    // clearing because a VT_I2 owns nothing.
    GLine flat{{0, 0, 0}, {0, 0, 0}, 0, 1};
    ASSERT_EQ(query<IZLineGeometryAuto>(l.get(), IID_IZLineGeometryAuto)->SetGeometry(&flat), S_OK);
    ASSERT_EQ(call(l.get(), u"IsValid", {}, &valid.v), S_OK);
    EXPECT_EQ(valid.v.iVal, 0);
}
