// The ellipse's and the arc's radii, ratio, axes, normal and angles as a script changes them,
// with the edge cases of their checks.
#include "geom/auto/tests/host.h"

#include "platform/framework/basekit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

class Ellipses : public Adds {
  protected:
    // Centre at the origin, normal z, major axis along x of the given radius.
    com_ptr<IDispatch> ellipse(double major, double ratio) {
        com_ptr<IDispatch> made;
        EXPECT_EQ(add(3, reals({0, 0, 0, 0, 0, 1, major, 0, 0, ratio}), &made), S_OK);
        return made;
    }
    com_ptr<IDispatch> arc(double major, double ratio, double start, double sweep) {
        com_ptr<IDispatch> made;
        EXPECT_EQ(add(4, reals({0, 0, 0, 0, 0, 1, major, 0, 0, ratio, start, sweep}), &made), S_OK);
        return made;
    }
    HRESULT put(IDispatch *object, const char16_t *name, double value) {
        return call(object, name, reals({value}), nullptr, true);
    }
    GEllipse record(IDispatch *e) { return plain_record_of<IZEllipseGeometry>(e, IID_IZEllipseGeometry); }
};

bool same(const GEllipse &a, const GEllipse &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

TEST_F(Ellipses, RadiusPutsRefuseWhatIsNotAboveTheToleranceBeforeAnnouncing) {
    com_ptr<IDispatch> e = ellipse(2, 0.5);
    GEllipse before = record(e.get());
    zbase_clear_log_flags();
    for (double refused : {0.0, -1.0, la_tolerance()}) {
        EXPECT_EQ(put(e.get(), u"MajorRadius", refused), E_INVALIDARG) << refused;
        EXPECT_EQ(put(e.get(), u"MinorRadius", refused), E_INVALIDARG) << refused;
    }
    EXPECT_TRUE(same(record(e.get()), before));
    EXPECT_TRUE(zrel_pending().empty());
    EXPECT_TRUE(zbase_log_flags_set().empty());

    // Read-only: the refusal comes first, and the gets still answer.
    com_ptr<IDispatch> fixed = ellipse(2, 0.5);
    zrel_set_read_only(fixed.get(), true);
    EXPECT_EQ(put(fixed.get(), u"MajorRadius", -1), E_ACCESSDENIED);
    EXPECT_EQ(real_of(fixed.get(), u"MajorRadius"), 2.0);
    EXPECT_EQ(real_of(fixed.get(), u"MinorRadius"), 1.0);
}

TEST_F(Ellipses, TheMajorRadiusKeepsTheMinorRadiusAndACircleStaysACircle) {
    com_ptr<IDispatch> e = ellipse(2, 0.5);
    ASSERT_EQ(put(e.get(), u"MajorRadius", 4), S_OK);
    EXPECT_DOUBLE_EQ(real_of(e.get(), u"MinorRadius"), 1.0);
    EXPECT_DOUBLE_EQ(real_of(e.get(), u"AxisRatio"), 0.25);
    // Below the minor radius the ratio stops at 1.
    ASSERT_EQ(put(e.get(), u"MajorRadius", 0.5), S_OK);
    EXPECT_EQ(real_of(e.get(), u"AxisRatio"), 1.0);
    EXPECT_DOUBLE_EQ(real_of(e.get(), u"MinorRadius"), 0.5);

    com_ptr<IDispatch> circle = ellipse(1, 1);
    ASSERT_EQ(put(circle.get(), u"MajorRadius", 3), S_OK);
    EXPECT_DOUBLE_EQ(real_of(circle.get(), u"MajorRadius"), 3.0);
    EXPECT_DOUBLE_EQ(real_of(circle.get(), u"MinorRadius"), 3.0);
    EXPECT_EQ(real_of(circle.get(), u"AxisRatio"), 1.0);

    // SetMajorAxis follows the same rule; a vector as long as the tolerance is accepted.
    com_ptr<IDispatch> other = ellipse(2, 0.5);
    ASSERT_EQ(call(other.get(), u"SetMajorAxis", reals({0, 4, 0})), S_OK);
    EXPECT_DOUBLE_EQ(real_of(other.get(), u"MinorRadius"), 1.0);
    EXPECT_DOUBLE_EQ(real_of(other.get(), u"AxisRatio"), 0.25);
    ASSERT_EQ(call(circle.get(), u"SetMajorAxis", reals({0, 1, 0})), S_OK);
    EXPECT_EQ(real_of(circle.get(), u"AxisRatio"), 1.0);
    ASSERT_EQ(call(other.get(), u"SetMajorAxis", reals({la_tolerance(), 0, 0})), S_OK);
    EXPECT_EQ(call(other.get(), u"SetMajorAxis", reals({la_tolerance() / 2, 0, 0})), E_INVALIDARG);
    EXPECT_TRUE(zrel_pending().empty());
}

TEST_F(Ellipses, TheMinorRadiusAndTheRatioStayWithinTheMajorRadius) {
    com_ptr<IDispatch> e = ellipse(2, 0.5);
    ASSERT_EQ(put(e.get(), u"MinorRadius", 2), S_OK);
    EXPECT_EQ(real_of(e.get(), u"AxisRatio"), 1.0); // exactly
    // Slightly above the major radius: refused after the announcement, and logged.
    zbase_clear_log_flags();
    EXPECT_EQ(put(e.get(), u"MinorRadius", std::nextafter(2.0, 3.0)), E_INVALIDARG);
    EXPECT_EQ(zbase_log_flags_set(), (std::vector<DWORD>{4, 0}));
    EXPECT_EQ(zrel_pending().size(), 1u);
    ASSERT_EQ(ZRelRecompute(), S_OK);

    ASSERT_EQ(put(e.get(), u"AxisRatio", 1), S_OK);
    ASSERT_EQ(put(e.get(), u"AxisRatio", 0.3), S_OK);
    for (double refused : {0.0, -0.5, std::nextafter(1.0, 2.0)})
        EXPECT_EQ(put(e.get(), u"AxisRatio", refused), E_INVALIDARG) << refused;
    EXPECT_EQ(real_of(e.get(), u"AxisRatio"), 0.3);
}

TEST_F(Ellipses, TheMinorAxisSetsTheRatioAndTurnsTheMajorAxis) {
    com_ptr<IDispatch> e = ellipse(2, 0.5);
    // A right-handed frame: major axis x, minor axis y, normal z.
    Point3d minor{};
    ASSERT_EQ(call_triple(e.get(), u"GetMinorAxis", &minor), S_OK);
    expect_point(minor, 0, 1, 0);

    // Along x, half the major radius: the major axis turns to x cross z = -y, its length kept.
    ASSERT_EQ(call(e.get(), u"SetMinorAxis", reals({1, 0, 0})), S_OK);
    EXPECT_DOUBLE_EQ(real_of(e.get(), u"MajorRadius"), 2.0);
    EXPECT_DOUBLE_EQ(real_of(e.get(), u"AxisRatio"), 0.5);
    Point3d major{};
    ASSERT_EQ(call_triple(e.get(), u"GetMajorAxis", &major), S_OK);
    expect_point(major, 0, -2, 0);
    ASSERT_EQ(call_triple(e.get(), u"GetMinorAxis", &minor), S_OK);
    expect_point(minor, 1, 0, 0);

    // Only the tolerance is checked: a longer vector leaves the ratio above 1.
    EXPECT_EQ(call(e.get(), u"SetMinorAxis", reals({0, 0, la_tolerance() / 2})), E_INVALIDARG);
    ASSERT_EQ(call(e.get(), u"SetMinorAxis", reals({3, 0, 0})), S_OK);
    EXPECT_DOUBLE_EQ(real_of(e.get(), u"AxisRatio"), 1.5);
    // The other operations still behave.
    EXPECT_DOUBLE_EQ(real_of(e.get(), u"Area"), pi * 2 * 3);
    ASSERT_EQ(put(e.get(), u"MajorRadius", 4), S_OK);
    EXPECT_EQ(real_of(e.get(), u"AxisRatio"), 0.75);
    EXPECT_EQ(put(e.get(), u"MinorRadius", 5), E_INVALIDARG);
    ASSERT_EQ(ZRelRecompute(), S_OK);
}

TEST_F(Ellipses, TheNormalIsStoredAsGivenAndTheMajorAxisFollowsIntoItsPlane) {
    for (double length : {0.95, 1.05}) {
        com_ptr<IDispatch> e = ellipse(2, 0.5);
        ASSERT_EQ(call(e.get(), u"SetNormal", reals({0, length, 0})), S_OK) << length;
        Point3d normal{};
        ASSERT_EQ(call_triple(e.get(), u"GetNormal", &normal), S_OK);
        expect_point(normal, 0, length, 0); // not normalised
    }
    // A normal tilted towards the major axis: the axis is projected into the new plane.
    com_ptr<IDispatch> tilted = ellipse(2, 0.5);
    ASSERT_EQ(call(tilted.get(), u"SetNormal", reals({0.6, 0, 0.8})), S_OK);
    Point3d major{};
    ASSERT_EQ(call_triple(tilted.get(), u"GetMajorAxis", &major), S_OK);
    expect_point(major, 1.28, 0, -0.96);
    com_ptr<IDispatch> e = ellipse(2, 0.5);
    GEllipse before = record(e.get());
    EXPECT_EQ(call(e.get(), u"SetNormal", reals({0.9, 0, 0})), E_INVALIDARG);
    EXPECT_EQ(call(e.get(), u"SetNormal", reals({0, 0, 1.1})), E_INVALIDARG);
    EXPECT_TRUE(same(record(e.get()), before));
    EXPECT_TRUE(zrel_pending().empty());
}

TEST_F(Ellipses, AreaLengthAndTheTests) {
    com_ptr<IDispatch> e = ellipse(2, 0.5);
    EXPECT_DOUBLE_EQ(real_of(e.get(), u"Area"), 2 * pi);
    EXPECT_NEAR(real_of(e.get(), u"Length"), 9.688448220547675, 1e-9);
    SHORT answer = -1;
    ASSERT_EQ(call(e.get(), u"EllipseTest", {by_ref(VT_I2, &answer)}), S_OK);
    EXPECT_EQ(answer, 0); // not a circle
    com_ptr<IDispatch> circle = ellipse(1, 1);
    ASSERT_EQ(call(circle.get(), u"EllipseTest", {by_ref(VT_I2, &answer)}), S_OK);
    EXPECT_EQ(answer, 1);
    ASSERT_EQ(call(e.get(), u"SetCenter", reals({1, 2, 3})), S_OK);
    Point3d center{};
    ASSERT_EQ(call_triple(e.get(), u"GetCenter", &center), S_OK);
    expect_point(center, 1, 2, 3);

    com_ptr<IZEllipseGeometryAuto> face = query<IZEllipseGeometryAuto>(e.get(), IID_IZEllipseGeometryAuto);
    GEllipse out{};
    ASSERT_EQ(face->GetGeometry(&out), S_OK);
    expect_point(out.center, 1, 2, 3);
    out.axisRatio = 0; // invalid, and taken as it is
    ASSERT_EQ(face->SetGeometry(&out), S_OK);
    ASSERT_EQ(call(e.get(), u"IsValid", {by_ref(VT_I2, &answer)}), S_OK);
    EXPECT_EQ(answer, 0);
}

// ---- arcs ----

TEST_F(Ellipses, TheStartAngleKeepsTheSweep) {
    com_ptr<IDispatch> a = arc(2, 0.5, 0, pi / 2);
    EXPECT_NEAR(real_of(a.get(), u"SweepAngle"), pi / 2, 1e-12);
    for (double start : {2 * pi, -2 * pi, 1.0}) {
        ASSERT_EQ(put(a.get(), u"StartAngle", start), S_OK) << start;
        EXPECT_EQ(real_of(a.get(), u"StartAngle"), start);
        EXPECT_NEAR(real_of(a.get(), u"SweepAngle"), pi / 2, 1e-12) << start;
    }
    zbase_clear_log_flags();
    EXPECT_EQ(put(a.get(), u"StartAngle", std::nextafter(2 * pi, 7.0)), E_INVALIDARG);
    EXPECT_EQ(put(a.get(), u"StartAngle", -7), E_INVALIDARG);
    EXPECT_TRUE(zbase_log_flags_set().empty());
    EXPECT_TRUE(zrel_pending().empty());
}

TEST_F(Ellipses, TheSweepAngleIsPositiveAndAtMostAFullTurn) {
    com_ptr<IDispatch> a = arc(2, 0.5, 0, 1);
    ASSERT_EQ(put(a.get(), u"SweepAngle", 2 * pi), S_OK);
    EXPECT_NEAR(real_of(a.get(), u"SweepAngle"), 2 * pi, 1e-12);
    for (double refused : {0.0, -1.0, std::nextafter(2 * pi, 7.0)})
        EXPECT_EQ(put(a.get(), u"SweepAngle", refused), E_INVALIDARG) << refused;
    // A sweep whose end would pass a full turn from a later start: refused after announcing.
    ASSERT_EQ(put(a.get(), u"StartAngle", 1), S_OK);
    zbase_clear_log_flags();
    EXPECT_EQ(put(a.get(), u"SweepAngle", 6), E_INVALIDARG);
    EXPECT_EQ(zbase_log_flags_set(), (std::vector<DWORD>{4, 0}));
    ASSERT_EQ(ZRelRecompute(), S_OK);
    ASSERT_EQ(put(a.get(), u"SweepAngle", 2), S_OK);
    EXPECT_NEAR(real_of(a.get(), u"SweepAngle"), 2, 1e-12);
    SHORT valid = 0;
    ASSERT_EQ(call(a.get(), u"IsValid", {by_ref(VT_I2, &valid)}), S_OK);
    EXPECT_EQ(valid, 1);

    // The arc shares the ellipse's operations, on its own record.
    ASSERT_EQ(put(a.get(), u"MajorRadius", 3), S_OK);
    GArc out{};
    ASSERT_EQ(query<IZArcGeometryAuto>(a.get(), IID_IZArcGeometryAuto)->GetGeometry(&out), S_OK);
    EXPECT_DOUBLE_EQ(la_length(la_as_vector(out.majorAxis)), 3.0);
    EXPECT_EQ(out.startAngle, 1.0);
}
// An ellipse whose major axis lies along its normal (a normal set along the major axis
// leaves no major axis in the plane) has no direction for a major radius: the put is refused
// after the announcement, logged, record unchanged. A slanted major axis still takes it.
TEST_F(Ellipses, TheMajorRadiusIsRefusedWhenTheMajorAxisLiesAlongTheNormal) {
    struct degenerate_case {
        const char *what;
        int kind;
        bool set_normal; // else the record's major axis is set to major
        Point3d major;
        HRESULT answer;
    };
    const degenerate_case cases[] = {
        {"ellipse, normal set along the major axis", 3, true, {}, E_INVALIDARG},
        {"arc, normal set along the major axis", 4, true, {}, E_INVALIDARG},
        {"ellipse, major axis along the normal", 3, false, {0, 0, 2}, E_INVALIDARG},
        {"ellipse, major axis against the normal", 3, false, {0, 0, -3}, E_INVALIDARG},
        {"ellipse, major axis of no length", 3, false, {0, 0, 0}, E_INVALIDARG},
        {"arc, major axis along the normal", 4, false, {0, 0, 2}, E_INVALIDARG},
        {"ellipse, major axis slanted", 3, false, {1, 0, 1}, S_OK},
    };
    for (const degenerate_case &c : cases) {
        SCOPED_TRACE(c.what);
        com_ptr<IDispatch> e = c.kind == 3 ? ellipse(2, 0.5) : arc(2, 0.5, 0, 1);
        // The whole record of either kind (the arc's begins with the ellipse's).
        auto whole = [&] {
            GArc r{};
            if (c.kind == 3)
                static_cast<GEllipse &>(r) = record(e.get());
            else
                r = plain_record_of<IZArcGeometry>(e.get(), IID_IZArcGeometry);
            return r;
        };
        if (c.set_normal) {
            ASSERT_EQ(call(e.get(), u"SetNormal", reals({1, 0, 0})), S_OK);
        } else {
            GArc r = whole();
            r.majorAxis = c.major;
            HRESULT set = c.kind == 3 ? query<IZEllipseGeometry>(e.get(), IID_IZEllipseGeometry)->SetRecord(&r)
                                      : query<IZArcGeometry>(e.get(), IID_IZArcGeometry)->SetRecord(&r);
            ASSERT_EQ(set, S_OK);
        }
        ASSERT_EQ(ZRelRecompute(), S_OK);
        const GArc before = whole();
        ASSERT_NE(before.axisRatio, 0.0) << "the record was read";
        zbase_clear_log_flags();
        EXPECT_EQ(put(e.get(), u"MajorRadius", 4), c.answer);
        EXPECT_EQ(zrel_pending().size(), c.answer == S_OK ? 0u : 1u);
        ASSERT_EQ(ZRelRecompute(), S_OK);
        if (c.answer == S_OK) {
            EXPECT_DOUBLE_EQ(real_of(e.get(), u"MajorRadius"), 4);
            EXPECT_TRUE(zbase_log_flags_set().empty());
        } else {
            const GArc after = whole();
            EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0) << "the record is unchanged";
            EXPECT_EQ(zbase_log_flags_set(), (std::vector<DWORD>{4, 0}));
        }
    }
}
