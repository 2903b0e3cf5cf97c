// The value-based Add methods of the typed collections, as a script calls them: the records
// they build, their checks, the frees at their end, and the arrays and graphics they read.
#include "geom/auto/tests/host.h"

#include "platform/framework/helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

} // namespace

// ---- points and lines ----

TEST_F(Adds, ALineRunsFromItsFirstPointToItsSecond) {
    com_ptr<IDispatch> line;
    ASSERT_EQ(add(1, reals({0, 0, 0, 3, 4, 0}), &line), S_OK);
    EXPECT_EQ(count(1), 1);
    GLine record = plain_record_of<IZLineGeometry>(line.get(), IID_IZLineGeometry);
    expect_point(record.origin, 0, 0, 0);
    expect_point(record.direction, 0.6, 0.8, 0);
    EXPECT_DOUBLE_EQ(record.startParam, 0);
    EXPECT_DOUBLE_EQ(record.endParam, 5);
    EXPECT_EQ(members_of(owner_.get()), std::vector<IUnknown *>{identity(line.get())});

    // NoInsert true: a graphic of no owner, the count unchanged; false places it.
    com_ptr<IDispatch> loose;
    ASSERT_EQ(add(1, joined({reals({0, 0, 0, 1, 0, 0}), {yes(true)}}), &loose), S_OK);
    EXPECT_EQ(count(1), 1);
    ASSERT_EQ(add(1, joined({reals({0, 0, 0, 1, 0, 0}), {yes(false)}})), S_OK);
    EXPECT_EQ(count(1), 2);
    // A NoInsert that does not convert fails with the conversion's answer, after creation.
    variant word(u"perhaps");
    EXPECT_EQ(add(1, joined({reals({0, 0, 0, 1, 0, 0}), {word.v}})), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(count(1), 2);
    // Coincident points make no line.
    EXPECT_EQ(add(1, reals({1, 1, 1, 1, 1, 1})), E_FAIL);
}

TEST_F(Adds, PointsAndLinesByDirectionKeepTheirValues) {
    com_ptr<IDispatch> point, line;
    ASSERT_EQ(add(0, reals({1, 2, 3}), &point), S_OK);
    expect_point(plain_record_of<IZPointGeometry>(point.get(), IID_IZPointGeometry).position, 1, 2, 3);
    ASSERT_EQ(add(1, reals({1, 2, 3, 0, 0, 2, 7.5}), &line, u"AddByDirection"), S_OK);
    GLine record = plain_record_of<IZLineGeometry>(line.get(), IID_IZLineGeometry);
    expect_point(record.origin, 1, 2, 3);
    expect_point(record.direction, 0, 0, 2); // unchanged, not normalised
    EXPECT_EQ(record.startParam, 0.0);
    EXPECT_EQ(record.endParam, 7.5);
    EXPECT_EQ(count(0), 1);
    EXPECT_EQ(count(1), 1);
}

// ---- line strings ----

TEST_F(Adds, ALineStringTakesWholePointsFromAnArrayOfDoubles) {
    variant values;
    variant::array_of(std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 0}, &values);
    com_ptr<IDispatch> string;
    ASSERT_EQ(add(2, {long_value(6), values.v}, &string), S_OK);
    held<GLineString> record = record_of<IZLineStringGeometry>(string.get(), IID_IZLineStringGeometry);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->pointCount, 2u);
    expect_point(record->points[1], 1, 0, 0);
    EXPECT_EQ(record->closureClass, 1);   // open
    EXPECT_EQ(record->planarityClass, 2); // two points: collinear

    ASSERT_EQ(add(2, {long_value(9), values.v}, &string), S_OK);
    record = record_of<IZLineStringGeometry>(string.get(), IID_IZLineStringGeometry);
    EXPECT_EQ(record->planarityClass, 1);

    struct refused_case {
        const char *what;
        LONG count;
        HRESULT answer;
    };
    const refused_case refused[] = {
        {"five doubles", 5, E_INVALIDARG},
        {"seven doubles", 7, E_INVALIDARG},
        {"one point", 3, E_INVALIDARG},
        {"a negative count", -6, E_INVALIDARG},
        {"more than the array holds", 12, DISP_E_BADINDEX},
    };
    for (const refused_case &c : refused)
        EXPECT_EQ(add(2, {long_value(c.count), values.v}), c.answer) << c.what;
    variant variants;
    variants.v.vt = VT_ARRAY | VT_VARIANT;
    variants.v.parray = SafeArrayCreateVector(VT_VARIANT, 0, 6);
    EXPECT_EQ(add(2, {long_value(6), variants.v}), DISP_E_TYPEMISMATCH);
    VARIANT none;
    VariantInit(&none);
    EXPECT_EQ(add(2, {long_value(6), none}), E_INVALIDARG);
    EXPECT_EQ(count(2), 2);
}

// A free at the end that fails answers E_FAIL with no graphic, though the graphic was placed.
TEST_F(Adds, AFailedFreeAtTheEndAnswersEFailAfterPlacing) {
    variant values;
    variant::array_of(std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 0}, &values);
    unsigned long before = cl_test_reports();
    ASSERT_EQ(add(2, {long_value(9), values.v}), S_OK);
    unsigned long reports = cl_test_reports() - before; // the last is the free at the end
    cl_test_fail_report(reports, CL_INVALID);
    EXPECT_EQ(add(2, {long_value(9), values.v}), E_FAIL);
    cl_test_fail_report(0, CL_OK);
    EXPECT_EQ(count(2), 2);
}

// ---- ellipses and arcs ----

TEST_F(Adds, EllipsesAndArcsKeepTheirValuesAndArcsConvertTheirEndAngle) {
    com_ptr<IDispatch> ellipse, arc;
    ASSERT_EQ(add(3, reals({1, 1, 0, 0, 0, 1, 2, 0, 0, 0.5}), &ellipse), S_OK);
    GEllipse e = plain_record_of<IZEllipseGeometry>(ellipse.get(), IID_IZEllipseGeometry);
    expect_point(e.majorAxis, 2, 0, 0);
    EXPECT_EQ(e.axisRatio, 0.5);
    EXPECT_EQ(add(3, reals({0, 0, 0, 0, 0, 1, 1, 0, 0, 1.5})), E_INVALIDARG); // ratio above 1
    EXPECT_EQ(add(3, reals({0, 0, 0, 0, 0, 1, 0, 0, 1, 0.5})), E_INVALIDARG); // axis along the normal

    ASSERT_EQ(add(4, reals({0, 0, 0, 0, 0, 1, 2, 0, 0, 0.5, 0.25, 1.0}), &arc), S_OK);
    GArc a = plain_record_of<IZArcGeometry>(arc.get(), IID_IZArcGeometry);
    EXPECT_EQ(a.startAngle, 0.25);
    int status = -1;
    double converted = c2d_ellipse_angle(2.0, 0.5, 1.25, 1, &status);
    EXPECT_DOUBLE_EQ(a.endAngle, converted);
    EXPECT_NE(a.endAngle, 1.25); // the conversion, not start plus sweep
    EXPECT_EQ(add(4, reals({0, 0, 0, 0, 0, 0, 2, 0, 0, 0.5, 0, 1})), E_INVALIDARG); // no normal
    EXPECT_EQ(add(4, reals({0, 0, 0, 0, 0, 1, 0, 0, 0, 0.5, 0, 1})), E_FAIL);       // no radius to convert
}

// ---- b-spline curves ----

TEST_F(Adds, BsplineCurvesFromPolesWithOrWithoutWeightsAndKnots) {
    variant poles, weights, knots, short_knots;
    variant::array_of(std::vector<double>{0, 0, 0, 1, 1, 0, 2, 0, 0, 3, 1, 0}, &poles);
    variant::array_of(std::vector<double>{1, 2, 2, 1}, &weights);
    variant::array_of(std::vector<double>{0, 0, 0, 0.5, 1, 1, 1}, &knots);
    variant::array_of(std::vector<double>{0, 0, 0, 1, 1, 1}, &short_knots);
    VARIANT none;
    VariantInit(&none);
    com_ptr<IDispatch> curve;
    ASSERT_EQ(add(5, {long_value(3), long_value(12), poles.v, none, none}, &curve), S_OK);
    held<GBspCurve> record = record_of<IZBspCurveGeometry>(curve.get(), IID_IZBspCurveGeometry);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->poleCount, 4u);
    EXPECT_EQ(record->order, 3);
    EXPECT_EQ(record->weights, nullptr);
    ASSERT_EQ(add(5, {long_value(3), long_value(12), poles.v, weights.v, knots.v}, &curve), S_OK);
    record = record_of<IZBspCurveGeometry>(curve.get(), IID_IZBspCurveGeometry);
    ASSERT_NE(record->weights, nullptr);
    EXPECT_EQ(record->weights[1], 2.0);
    EXPECT_EQ(record->knots[3], 0.5);

    struct refused_case {
        const char *what;
        LONG order, count;
        VARIANT knots;
        HRESULT answer;
    };
    const refused_case refused[] = {
        {"order 0", 0, 12, none, E_INVALIDARG},
        {"order -2", -2, 12, none, E_INVALIDARG},
        {"order above the pole count", 5, 12, none, E_INVALIDARG},
        {"order above a byte", 256, 3 * 300, none, E_INVALIDARG},
        {"five doubles", 2, 5, none, E_INVALIDARG},
        {"knots shorter than order + poles", 3, 12, short_knots.v, DISP_E_BADINDEX},
    };
    for (const refused_case &c : refused)
        EXPECT_EQ(add(5, {long_value(c.order), long_value(c.count), poles.v, none, c.knots}), c.answer) << c.what;
    EXPECT_EQ(count(5), 2);
}

TEST_F(Adds, ThroughPointsPassesOnlyTheTangentsThatAreNotZero) {
    variant points;
    variant::array_of(std::vector<double>{0, 0, 0, 1, 1, 0, 2, 0, 0, 3, 1, 0}, &points);
    auto through = [&](std::initializer_list<double> tangents, com_ptr<IDispatch> *curve) {
        return add(5, joined({{long_value(3), long_value(12), points.v}, reals(tangents), {long_value(0)}}), curve,
                   u"AddThroughPoints");
    };
    com_ptr<IDispatch> plain, tangent;
    ASSERT_EQ(through({0, 0, 0, 0, 0, 0}, &plain), S_OK);
    ASSERT_EQ(through({1, 0, 0, 0, 0, 0}, &tangent), S_OK);
    // Each tangent passed is one more condition, so one more pole.
    EXPECT_EQ(record_of<IZBspCurveGeometry>(plain.get(), IID_IZBspCurveGeometry)->poleCount, 4u);
    EXPECT_EQ(record_of<IZBspCurveGeometry>(tangent.get(), IID_IZBspCurveGeometry)->poleCount, 5u);
    EXPECT_EQ(add(5, joined({{long_value(0), long_value(12), points.v}, reals({0, 0, 0, 0, 0, 0}), {long_value(0)}}),
                  nullptr, u"AddThroughPoints"),
              E_INVALIDARG);
}

// ---- complex strings ----

TEST_F(Adds, ComplexStringMembersStartWhereTheOneBeforeEnds) {
    com_ptr<IDispatch> first = loose_line({0, 0, 0, 1, 0, 0});
    com_ptr<IDispatch> second = loose_line({5, 5, 5, 5, 6, 5});
    variant members;
    variant::array_of(std::vector<IDispatch *>{first.get(), second.get()}, &members);
    com_ptr<IDispatch> string;
    ASSERT_EQ(add(6, {long_value(2), members.v}, &string), S_OK);
    held<GComplexString> record = record_of<IZComplexStringGeometry>(string.get(), IID_IZComplexStringGeometry);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->memberCount, 2u);
    Point3d start, end;
    int status = -1;
    cl_end_points(&record->members[1], &start, &end, &status);
    expect_point(start, 1, 0, 0, "member 2 starts at member 1's end");
    expect_point(end, 1, 1, 0);
    EXPECT_EQ(record->closureClass, 1);
    // The graphics given are unchanged.
    expect_point(plain_record_of<IZLineGeometry>(second.get(), IID_IZLineGeometry).origin, 5, 5, 5);
}

TEST_F(Adds, AClosedMemberIsAcceptedAloneOnly) {
    com_ptr<IDispatch> ellipse, line = loose_line({0, 0, 0, 1, 0, 0});
    ASSERT_EQ(add(3, joined({reals({0, 0, 0, 0, 0, 1, 1, 0, 0, 1}), {yes(true)}}), &ellipse), S_OK);
    variant alone, two;
    variant::array_of(std::vector<IDispatch *>{ellipse.get()}, &alone);
    variant::array_of(std::vector<IDispatch *>{line.get(), ellipse.get()}, &two);
    ASSERT_EQ(add(6, {long_value(1), alone.v}), S_OK);
    EXPECT_EQ(add(6, {long_value(2), two.v}), E_INVALIDARG);

    variant with_hole, doubles, open;
    variant::array_of(std::vector<IDispatch *>{line.get(), nullptr}, &with_hole);
    variant::array_of(std::vector<IDispatch *>{line.get(), line.get()}, &open);
    variant::array_of(std::vector<double>{1, 2}, &doubles);
    com_ptr<IDispatch> plain = query<IDispatch>(identity(owner_.get()), IID_IDispatch); // no geometry
    variant no_geometry;
    variant::array_of(std::vector<IDispatch *>{plain.get()}, &no_geometry);
    struct refused_case {
        const char *what;
        LONG count;
        VARIANT members;
        HRESULT answer;
    };
    const refused_case refused[] = {
        {"no member", 0, alone.v, E_INVALIDARG},
        {"a null member", 2, with_hole.v, E_INVALIDARG},
        {"more members than the array", 3, open.v, DISP_E_BADINDEX},
        {"doubles for members", 2, doubles.v, DISP_E_TYPEMISMATCH},
        {"a member without geometry", 1, no_geometry.v, E_NOINTERFACE},
    };
    for (const refused_case &c : refused)
        EXPECT_EQ(add(6, {long_value(c.count), c.members}), c.answer) << c.what;
    EXPECT_EQ(count(6), 1);
}

// ---- planes ----

TEST_F(Adds, PlanesTakeTheirFrameFromTheFirstThreePoints) {
    variant square, collinear, repeated;
    variant::array_of(std::vector<double>{0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0}, &square);
    variant::array_of(std::vector<double>{0, 0, 0, 1, 0, 0, 2, 0, 0}, &collinear);
    variant::array_of(std::vector<double>{1, 1, 1, 1, 1, 1, 2, 0, 0}, &repeated);
    com_ptr<IDispatch> plane;
    ASSERT_EQ(add(7, {long_value(12), square.v}, &plane), S_OK);
    held<GPlane> record = record_of<IZPlaneGeometry>(plane.get(), IID_IZPlaneGeometry);
    ASSERT_TRUE(record);
    expect_point(record->refDirection, 2, 0, 0);
    expect_point(record->normal, 0, 0, 1);
    ASSERT_EQ(record->boundaryCount, 1u);
    EXPECT_EQ(record->boundaries[0].closureClass, 2);
    struct refused_case {
        const char *what;
        LONG count;
        VARIANT values;
    };
    const refused_case refused[] = {
        {"collinear points", 9, collinear.v},
        {"two equal first points", 9, repeated.v},
        {"two points", 6, square.v},
        {"not whole points", 10, square.v},
    };
    for (const refused_case &c : refused)
        EXPECT_EQ(add(7, {long_value(c.count), c.values}), E_INVALIDARG) << c.what;
    EXPECT_EQ(count(7), 1);
}

// ---- cones ----

class Cones : public Adds {
  protected:
    void SetUp() override {
        Adds::SetUp();
        ASSERT_EQ(add(3, joined({reals({0, 0, 0, 0, 0, 1, 1, 0, 0, 1}), {yes(true)}}), &base_), S_OK);
    }
    void TearDown() override {
        base_.reset();
        Adds::TearDown();
    }
    HRESULT cone(double half_angle, double height, LONG sense, com_ptr<IDispatch> *made = nullptr) {
        VARIANT base;
        VariantInit(&base);
        base.vt = VT_DISPATCH;
        base.pdispVal = base_.get();
        return add(8, joined({{base}, reals({half_angle, height}), {long_value(1), long_value(sense)}}), made);
    }
    // The major radius and centre of a cone's boundary.
    static double radius_of(const GComplexString &boundary) {
        return la_length(la_as_vector(static_cast<const GEllipse *>(boundary.members[0].geometry)->majorAxis));
    }
    static const GEllipse &ellipse_of(const GComplexString &boundary) {
        return *static_cast<const GEllipse *>(boundary.members[0].geometry);
    }
    com_ptr<IDispatch> base_;
};

TEST_F(Cones, ACylinderHasTwoBoundariesOfOneSize) {
    com_ptr<IDispatch> made;
    ASSERT_EQ(cone(0, 1, 1, &made), S_OK);
    held<GCone> record = record_of<IZConeGeometry>(made.get(), IID_IZConeGeometry);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->boundaryCount, 2u);
    EXPECT_DOUBLE_EQ(radius_of(record->boundaries[0]), 1);
    EXPECT_DOUBLE_EQ(radius_of(record->boundaries[1]), 1);
    const GEllipse &top = ellipse_of(record->boundaries[1]);
    expect_point(top.center, 0, 0, 1);
    expect_point(top.normal, 0, 0, -1); // reversed
    EXPECT_EQ(record->boundsMode, 1);
    EXPECT_EQ(record->boundaryFlag, 1);
    EXPECT_DOUBLE_EQ(record->cosHalfAngle, 1);
}

// The top of a cone that widens or narrows has the cone's width there, about its own centre.
TEST_F(Cones, TheTopBoundaryHasTheConesWidthAtItsHeight) {
    com_ptr<IDispatch> wide, narrow;
    ASSERT_EQ(cone(pi / 4, 2, 1, &wide), S_OK);
    held<GCone> record = record_of<IZConeGeometry>(wide.get(), IID_IZConeGeometry);
    ASSERT_EQ(record->boundaryCount, 2u);
    EXPECT_NEAR(radius_of(record->boundaries[1]), 3, 1e-9); // 1 + 2 tan 45°
    expect_point(ellipse_of(record->boundaries[1]).center, 0, 0, 2);
    ASSERT_EQ(cone(-pi / 4, 0.5, 1, &narrow), S_OK);
    record = record_of<IZConeGeometry>(narrow.get(), IID_IZConeGeometry);
    EXPECT_NEAR(radius_of(record->boundaries[1]), 0.5, 1e-9);
    expect_point(ellipse_of(record->boundaries[1]).center, 0, 0, 0.5);
}

TEST_F(Cones, ChecksAndSense) {
    com_ptr<IDispatch> flat, reversed;
    ASSERT_EQ(cone(-0.5, 0, 1, &flat), S_OK);
    EXPECT_EQ(record_of<IZConeGeometry>(flat.get(), IID_IZConeGeometry)->boundaryCount, 1u);
    ASSERT_EQ(cone(0.5, 1, 0, &reversed), S_OK);
    held<GCone> record = record_of<IZConeGeometry>(reversed.get(), IID_IZConeGeometry);
    EXPECT_DOUBLE_EQ(record->sinHalfAngle, -std::sin(0.5));
    EXPECT_DOUBLE_EQ(record->cosHalfAngle, -std::cos(0.5));
    double apex = 1 / std::tan(0.5);
    struct refused_case {
        const char *what;
        double half_angle, height;
    };
    const refused_case refused[] = {
        {"a negative height", 0.5, -1},
        {"a right half angle", pi / 2, 1},
        {"a negative right half angle", -pi / 2, 1},
        {"a cylinder without height", 0, 0},
        {"a widening cone without height", 0.5, 0},
        {"a narrowing cone to its apex", -0.5, apex},
        {"a narrowing cone past its apex", -0.5, apex + 1},
    };
    for (const refused_case &c : refused)
        EXPECT_EQ(cone(c.half_angle, c.height, 1), E_INVALIDARG) << c.what;
    // The base must be an ellipse.
    com_ptr<IDispatch> line = loose_line({0, 0, 0, 1, 0, 0});
    base_ = line;
    EXPECT_EQ(cone(0.5, 1, 1), E_NOINTERFACE);
    base_.reset();
    EXPECT_EQ(cone(0.5, 1, 1), E_INVALIDARG);
    EXPECT_EQ(count(8), 2);
}

// ---- spheres and tori ----

TEST_F(Adds, SpheresAndTori) {
    VARIANT none;
    VariantInit(&none);
    variant values;
    variant::array_of(std::vector<double>{1, 2}, &values);
    auto sphere = [&](std::initializer_list<double> frame, LONG count, VARIANT array, com_ptr<IDispatch> *made) {
        return add(10, joined({reals(frame), {long_value(1), long_value(count), array}}), made);
    };
    com_ptr<IDispatch> made;
    ASSERT_EQ(sphere({1, 2, 3, 1, 0, 0, 0, 0, 5, 2}, 0, none, &made), S_OK);
    held<GSphere> record = record_of<IZSphereGeometry>(made.get(), IID_IZSphereGeometry);
    expect_point(record->axis, 0, 0, 5);
    EXPECT_EQ(record->radius, 2);
    EXPECT_EQ(record->boundaryFlag, 1);
    EXPECT_EQ(sphere({0, 0, 0, 0, 0, 1, 0, 0, 1, 1}, 0, none, nullptr), E_INVALIDARG); // parallel
    EXPECT_EQ(sphere({0, 0, 0, 1, 0, 0, 0, 0, 1, 1}, 0, values.v, nullptr), E_NOTIMPL);
    EXPECT_EQ(sphere({0, 0, 0, 1, 0, 0, 0, 0, 1, 1}, 2, none, nullptr), E_INVALIDARG);
    EXPECT_EQ(count(10), 1);

    ASSERT_EQ(add(11, joined({reals({0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0}), {long_value(0)}}), &made), S_OK);
    EXPECT_EQ(record_of<IZTorusGeometry>(made.get(), IID_IZTorusGeometry)->radius1, -1); // any values
    EXPECT_EQ(add(11, joined({reals({0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1}), {long_value(1)}})), E_NOTIMPL);
    EXPECT_EQ(count(11), 1);
}

// ---- swept surfaces ----

TEST_F(Adds, SweptSurfacesTakeCurvesAndRefuseOtherGraphics) {
    com_ptr<IDispatch> first = loose_line({0, 0, 0, 1, 0, 0}), second = loose_line({0, 1, 0, 1, 1, 1});
    com_ptr<IDispatch> point, plane;
    ASSERT_EQ(add(0, joined({reals({0, 0, 0}), {yes(true)}}), &point), S_OK);
    variant square;
    variant::array_of(std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 0}, &square);
    ASSERT_EQ(add(7, {long_value(9), square.v, yes(true)}, &plane), S_OK);
    variant a(first.get()), b(second.get()), p(point.get()), q(plane.get());
    VARIANT none;
    VariantInit(&none);

    com_ptr<IDispatch> made;
    ASSERT_EQ(add(14, {a.v, b.v, long_value(1)}, &made), S_OK);
    held<GRuled> ruled = record_of<IZRuledGeometry>(made.get(), IID_IZRuledGeometry);
    ASSERT_TRUE(ruled);
    EXPECT_EQ(ruled->curve2->kind, GTypeKind::GLine);
    EXPECT_EQ(ruled->surfaceCode, 1);
    EXPECT_EQ(ruled->surface, nullptr);

    ASSERT_EQ(add(12, joined({{a.v}, reals({0, 0, 1, -2}), {long_value(0)}}), &made), S_OK);
    held<GProjection> projection = record_of<IZProjectionGeometry>(made.get(), IID_IZProjectionGeometry);
    expect_point(projection->direction, 0, 0, -2); // a negative length points the other way
    EXPECT_EQ(projection->profileNormalFlag, 0);   // a line fixes no plane
    ASSERT_EQ(add(13, joined({{a.v}, reals({1, 0, 0, 0, 0, 0, pi}), {long_value(1)}}), &made), S_OK);
    held<GRevolution> revolution = record_of<IZRevolutionGeometry>(made.get(), IID_IZRevolutionGeometry);
    EXPECT_EQ(revolution->sweepAngle, pi);


    // A flat profile: the flags say how the sweep stands to its plane.
    com_ptr<IDispatch> circle;
    ASSERT_EQ(add(3, joined({reals({0, 0, 0, 0, 0, 1, 1, 0, 0, 1}), {yes(true)}}), &circle), S_OK);
    variant c(circle.get());
    ASSERT_EQ(add(12, joined({{c.v}, reals({0, 0, 3, 1}), {long_value(0)}}), &made), S_OK);
    EXPECT_EQ(record_of<IZProjectionGeometry>(made.get(), IID_IZProjectionGeometry)->profileNormalFlag, 1);
    ASSERT_EQ(add(13, joined({{c.v}, reals({0, 1, 0, 5, 0, 0, pi}), {long_value(0)}}), &made), S_OK);
    EXPECT_EQ(record_of<IZRevolutionGeometry>(made.get(), IID_IZRevolutionGeometry)->profileNormalFlag, 1);
    ASSERT_EQ(add(13, joined({{c.v}, reals({0, 0, 1, 5, 0, 0, pi}), {long_value(0)}}), &made), S_OK);
    EXPECT_EQ(record_of<IZRevolutionGeometry>(made.get(), IID_IZRevolutionGeometry)->profileNormalFlag, 0);

    struct refused_case {
        const char *what;
        int kind;
        std::vector<VARIANT> args;
    };
    const refused_case refused[] = {
        {"a point as rail", 14, {a.v, p.v, long_value(0)}},
        {"a plane as rail", 14, {q.v, b.v, long_value(0)}},
        {"no rail", 14, {a.v, none, long_value(0)}},
        {"a point as profile", 12, joined({{p.v}, reals({0, 0, 1, 1}), {long_value(0)}})},
        {"length 0", 12, joined({{a.v}, reals({0, 0, 1, 0}), {long_value(0)}})},
        {"no direction", 12, joined({{a.v}, reals({0, 0, 0, 1}), {long_value(0)}})},
        {"a plane as profile", 13, joined({{q.v}, reals({1, 0, 0, 0, 0, 0, 1}), {long_value(0)}})},
        {"no axis", 13, joined({{a.v}, reals({0, 0, 0, 0, 0, 0, 1}), {long_value(0)}})},
        {"no profile", 13, joined({{none}, reals({1, 0, 0, 0, 0, 0, 1}), {long_value(0)}})},
    };
    for (const refused_case &c : refused)
        EXPECT_EQ(add(c.kind, c.args), E_INVALIDARG) << c.what;
    EXPECT_EQ(count(12) + count(13) + count(14), 6);
}

// ---- b-spline surfaces ----

TEST_F(Adds, BsplineSurfacesFromPolesAndThroughRows) {
    variant poles, knots, counts, rows_points, negative_counts;
    variant::array_of(std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1}, &poles);
    variant::array_of(std::vector<double>{0, 0, 1, 1}, &knots);
    VARIANT none;
    VariantInit(&none);
    auto surface = [&](LONG u, LONG v, VARIANT u_knots, VARIANT v_knots, LONG u_order = 2, LONG v_order = 2,
                       com_ptr<IDispatch> *made = nullptr) {
        return add(
            9,
            {long_value(u), long_value(v), poles.v, none, long_value(u_order), long_value(v_order), u_knots, v_knots},
            made);
    };
    com_ptr<IDispatch> made;
    ASSERT_EQ(surface(2, 2, none, none, 2, 2, &made), S_OK);
    held<GBspSurface> record = record_of<IZBspSurfaceGeometry>(made.get(), IID_IZBspSurfaceGeometry);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->uPoleCount, 2u);
    expect_point(record->poles[3], 1, 1, 1);
    ASSERT_EQ(surface(2, 2, knots.v, knots.v), S_OK);
    struct refused_case {
        const char *what;
        LONG u, v;
        VARIANT u_knots, v_knots;
        LONG u_order;
    };
    const refused_case refused[] = {
        {"1 x 3 poles", 1, 3, none, none, 2},
        {"u knots without v knots", 2, 2, knots.v, none, 2},
        {"v knots without u knots", 2, 2, none, knots.v, 2},
        {"-2 x -2 poles", -2, -2, none, none, 2},
        {"order 0", 2, 2, none, none, 0},
        {"order -2", 2, 2, none, none, -2},
    };
    for (const refused_case &c : refused)
        EXPECT_EQ(surface(c.u, c.v, c.u_knots, c.v_knots, c.u_order), E_INVALIDARG) << c.what;
    // Pole counts whose product would overflow 32 bits are counted whole: the array is short.
    EXPECT_EQ(surface(65536, 65536, none, none), DISP_E_BADINDEX);

    variant::array_of(std::vector<LONG>{2, 2}, &counts);
    variant::array_of(std::vector<LONG>{2, -1, 3}, &negative_counts);
    variant::array_of(std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, &rows_points);
    auto rows = [&](LONG count, VARIANT per_row, com_ptr<IDispatch> *made = nullptr) {
        return add(
            9, {long_value(count), per_row, rows_points.v, long_value(2), long_value(2), long_value(0), long_value(0)},
            made, u"AddThroughRows");
    };
    ASSERT_EQ(rows(2, counts.v, &made), S_OK);
    record = record_of<IZBspSurfaceGeometry>(made.get(), IID_IZBspSurfaceGeometry);
    EXPECT_EQ(record->vPoleCount, 2u);
    EXPECT_EQ(rows(1, counts.v), E_INVALIDARG);
    EXPECT_EQ(rows(3, negative_counts.v), E_INVALIDARG); // sums to 4 with a negative row
    EXPECT_EQ(rows(3, counts.v), DISP_E_BADINDEX);       // more rows than counts
    EXPECT_EQ(count(9), 3);

    // Rows of different lengths: the library's refusal, E_FAIL, and nothing added.
    struct uneven_case {
        std::vector<LONG> per_row;
    };
    const uneven_case uneven[] = {{{2, 3}}, {{3, 2}}, {{2, 2, 3}}, {{4, 2, 2}}};
    for (const uneven_case &c : uneven) {
        variant per_row, points;
        variant::array_of(c.per_row, &per_row);
        LONG sum = 0;
        for (LONG n : c.per_row)
            sum += n;
        std::vector<double> values;
        for (LONG i = 0; i < sum; ++i)
            values.insert(values.end(), {double(i), double(i % 2), double(i / 3)});
        variant::array_of(values, &points);
        EXPECT_EQ(add(9,
                      {long_value(LONG(c.per_row.size())), per_row.v, points.v, long_value(2), long_value(2),
                       long_value(0), long_value(0)},
                      nullptr, u"AddThroughRows"),
                  E_FAIL)
            << c.per_row.size() << " rows, the first of " << c.per_row[0];
    }
    EXPECT_EQ(count(9), 3);
}
