// B-spline surfaces and the swept surfaces (ruled surfaces, projections, revolutions) as a
// script reads and changes them through a graphic's IDispatch.
#include "geom/auto/tests/host.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Fixture for all the tests here. The tests drive a graphic by member name, so each one checks
// both the answer a script gets and, where it matters, the stored record behind it. The makers
// below supply curves and surfaces to use as arguments.
class Swept : public Adds {
  protected:
    // The index picks a row of gtype_kinds, and the graphic is created straight from that row's
    // type class rather than through a collection. It therefore starts without curves, which the
    // tests of a missing rail or profile need.
    com_ptr<IDispatch> new_graphic(int kind) {
        return query<IDispatch>(create(gtype_kinds[kind].type_class).get(), IID_IDispatch);
    }
    // A swept curve handed out: the answer, the kind written and the graphic.
    HRESULT curve_of(IDispatch *surface, const char16_t *name, LONG *kind, com_ptr<IDispatch> *curve) {
        variant result;
        HRESULT hr = call(surface, name, {by_ref(VT_I4, kind)}, &result.v);
        // SUCCEEDED is also true for S_FALSE, so a surface without a curve must still answer
        // VT_DISPATCH, holding a null pointer. A failure must leave the result VT_EMPTY. EXPECT
        // does not stop the test, so the next line checks the type again before it reads the
        // pointer.
        EXPECT_EQ(result.v.vt, SUCCEEDED(hr) ? VT_DISPATCH : VT_EMPTY);
        *curve = com_ptr<IDispatch>(result.v.vt == VT_DISPATCH ? result.v.pdispVal : nullptr);
        return hr;
    }
    // The tests use the result as a circle in the XY plane. The profile flag checks depend on that
    // plane.
    com_ptr<IDispatch> ellipse() {
        com_ptr<IDispatch> made;
        EXPECT_EQ(add(3, joined({reals({0, 0, 0, 0, 0, 1, 1, 0, 0, 1}), {yes(true)}}), &made), S_OK);
        return made;
    }
    com_ptr<IDispatch> triangle_string() {
        Point3d points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        GComplexString *boundaries = nullptr;
        std::uint32_t count = 0;
        int status = CL_OK;
        cl_boundary_from_points(3, points, &boundaries, &count, &status);
        com_ptr<IDispatch> made;
        EXPECT_EQ(collection_as<IZComplexStringCollection>(6)->AddFromRecord(boundaries, made.put()), S_OK);
        // The boundary is freed as soon as the graphic is made, while the graphic is used long
        // after. The order only works because the graphic keeps its own copy of the record.
        cl_free_boundaries(&boundaries, &count, &status);
        return made;
    }
    com_ptr<IDispatch> plane() { return sample_graphic(GTypeKind::GPlane); }
};

// A 4 x 5 surface of order 2 with knots of its own in u and v, weights, and classes a record
// set whole may carry.
struct rational_surface {
    rational_surface() {
        std::vector<Point3d> poles;
        std::vector<double> weights;
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 4; ++i) {
                poles.push_back({double(i), double(j), 0});
                weights.push_back(1);
            }
        // A knot vector has as many entries as poles plus order: 4 + 2 = 6 in u and 5 + 2 = 7 in
        // v. The interior knots differ between the two directions, so a getter that read the wrong
        // vector would be noticed.
        const double u_knots[] = {0, 0, 1, 2, 3, 3}, v_knots[] = {0, 0, 5, 6, 7, 8, 8};
        int status = CL_OK;
        cl_bspsurface_from_poles(poles.data(), weights.data(), u_knots, v_knots, 4, 5, 0, 2, 2, 0, 0, 0, &record,
                                 &status);
        EXPECT_EQ(status, CL_OK);
        // These are set after the build call, which fills the record. The values are chosen to
        // tell stored from derived answers: 5 lies outside the codes 1 to 4, 3 lies inside, and 7
        // is a planarity class that is neither 0 nor 1.
        record.uClosureClass = 5;
        record.vClosureClass = 3;
        record.planarityClass = 7;
        record.surfaceTolerance = 0.125;
    }
    ~rational_surface() {
        int status = CL_OK;
        cl_free(&record, &status);
    }
    // Zeroed from the start, so the destructor does not meet stray pointers if the build call
    // fills nothing in.
    GBspSurface record{};
};

} // namespace

// ---- b-spline surfaces ----

TEST_F(Swept, ABsplineSurfaceCountsItsPolesAsOneList) {
    // The u index runs fastest, so pole (i, j) sits at position j * 4 + i. The last one, i = 3 and
    // j = 4, is at 19 and holds (3, 4, 12). Because z is i * j, the poles share no plane.
    std::vector<double> values;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 4; ++i)
            values.insert(values.end(), {double(i), double(j), double(i * j)});
    variant poles;
    variant::array_of(values, &poles);
    com_ptr<IDispatch> s;
    ASSERT_EQ(
        add(9, {long_value(4), long_value(5), poles.v, nothing(), long_value(2), long_value(3), nothing(), nothing()},
            &s),
        S_OK);
    EXPECT_EQ(long_of(s.get(), u"PoleCount"), 20);
    EXPECT_EQ(long_of(s.get(), u"UPoleCount"), 4);
    EXPECT_EQ(long_of(s.get(), u"VPoleCount"), 5);
    EXPECT_EQ(long_of(s.get(), u"UOrder"), 2);
    EXPECT_EQ(long_of(s.get(), u"VOrder"), 3);
    // No knots were passed, so the counts follow from poles plus order: 4 + 2 = 6 here and 5 + 3 =
    // 8 in v.
    EXPECT_EQ(long_of(s.get(), u"UKnotCount"), 6);
    EXPECT_EQ(long_of(s.get(), u"VKnotCount"), 8);
    EXPECT_EQ(short_of(s.get(), u"IsPlanar"), 0);

    double x = -1, y = -1, z = -1, weight = -1;
    std::vector<VARIANT> outs = {by_ref(VT_R8, &x), by_ref(VT_R8, &y), by_ref(VT_R8, &z), by_ref(VT_R8, &weight)};
    // Positions start at 0, so 20 is one past the end. Both refused calls must leave the outputs
    // alone, which the -1 still in x shows.
    EXPECT_EQ(call(s.get(), u"GetPole", joined({{long_value(20)}, outs})), E_INVALIDARG);
    EXPECT_EQ(call(s.get(), u"GetPole", joined({{long_value(-1)}, outs})), E_INVALIDARG);
    EXPECT_EQ(x, -1.0);
    ASSERT_EQ(call(s.get(), u"GetPole", joined({{long_value(19)}, outs})), S_OK);
    expect_point({x, y, z}, 3, 4, 12);
    // A surface made without weights reports 0. SetPole then takes 0 and refuses 1, so the values
    // GetPole hands out can be passed straight back.
    EXPECT_EQ(weight, 0.0);
    ASSERT_EQ(call(s.get(), u"SetPole", joined({{long_value(19)}, reals({9, 9, 9, 0})})), S_OK);
    EXPECT_EQ(call(s.get(), u"SetPole", joined({{long_value(0)}, reals({9, 9, 9, 1})})), E_INVALIDARG);
    // Reads the whole record to show that position 19 in the script's list is also position 19 in
    // the stored array.
    held<GBspSurface> record = record_of<IZBspSurfaceGeometry>(s.get(), IID_IZBspSurfaceGeometry);
    expect_point(record->poles[19], 9, 9, 9);
}

TEST_F(Swept, ABsplineSurfaceHandsOutItsStoredClassesAndKnots) {
    rational_surface rational;
    com_ptr<IDispatch> s;
    // The record goes in whole, and its classes are kept as given rather than worked out again
    // from the poles.
    ASSERT_EQ(collection_as<IZBspSurfaceCollection>(9)->AddFromRecord(&rational.record, s.put()), S_OK);
    EXPECT_EQ(long_of(s.get(), u"UClosureClass"), 5);
    EXPECT_EQ(long_of(s.get(), u"UClosureCode"), 0); // only 1 to 4 read as themselves
    EXPECT_EQ(long_of(s.get(), u"VClosureClass"), 3);
    EXPECT_EQ(long_of(s.get(), u"VClosureCode"), 3);
    EXPECT_EQ(short_of(s.get(), u"PlanarityClass"), 7); // the stored byte
    // The flag folds the stored class 7 down to 1.
    EXPECT_EQ(short_of(s.get(), u"IsPlanar"), 1);
    EXPECT_EQ(real_of(s.get(), u"Tolerance"), 0.125);
    EXPECT_EQ(long_of(s.get(), u"ParamBoundaryCount"), 0);

    double knot = -1;
    // The six u knots occupy positions 0 to 5, so 6 is already out of range. In v there are seven,
    // which is why position 6 is valid further down and gives the last knot, 8.
    EXPECT_EQ(call(s.get(), u"GetUKnot", {long_value(6), by_ref(VT_R8, &knot)}), E_INVALIDARG);
    EXPECT_EQ(call(s.get(), u"GetVKnot", {long_value(-1), by_ref(VT_R8, &knot)}), E_INVALIDARG);
    EXPECT_EQ(real_of(s.get(), u"GetUKnot", {long_value(2)}), 1.0);
    EXPECT_EQ(real_of(s.get(), u"GetVKnot", {long_value(2)}), 5.0);
    EXPECT_EQ(real_of(s.get(), u"GetVKnot", {long_value(6)}), 8.0);

    // A rational surface takes any weight but 0, and the classes stay as they were.
    EXPECT_EQ(call(s.get(), u"SetPole", joined({{long_value(3)}, reals({1, 1, 1, 0.0})})), E_INVALIDARG);
    // Negative zero has a different bit pattern but compares equal to 0, so it has to be refused
    // as well.
    EXPECT_EQ(call(s.get(), u"SetPole", joined({{long_value(3)}, reals({1, 1, 1, -0.0})})), E_INVALIDARG);
    ASSERT_EQ(call(s.get(), u"SetPole", joined({{long_value(3)}, reals({1, 1, 1, 2})})), S_OK);
    held<GBspSurface> record = record_of<IZBspSurfaceGeometry>(s.get(), IID_IZBspSurfaceGeometry);
    // Pole 3 was (3, 0, 0) and now stands off the plane z = 0. The planarity class checked below
    // nevertheless stays 7, because changing a pole does not reclassify the surface.
    expect_point(record->poles[3], 1, 1, 1);
    EXPECT_EQ(record->weights[3], 2.0);
    EXPECT_EQ(record->uClosureClass, 5);
    EXPECT_EQ(record->vClosureClass, 3);
    EXPECT_EQ(record->planarityClass, 7);
}

TEST_F(Swept, TheBsplineSurfacesUnprovidedSlotsLookAtNothing) {
    com_ptr<IDispatch> s = sample_graphic(GTypeKind::GBspSurface);
    // Read-only is set first so that the answers reveal the order of the checks. A member that is
    // provided says E_ACCESSDENIED, while an unprovided one says E_NOTIMPL without asking whether
    // the graphic may change.
    zrel_set_read_only(s.get(), true);
    EXPECT_EQ(call(s.get(), u"SetPole", joined({{long_value(0)}, reals({0, 0, 0, 0})})), E_ACCESSDENIED);
    EXPECT_EQ(put_value(s.get(), u"UOrder", long_value(3)), E_NOTIMPL);
    EXPECT_EQ(put_value(s.get(), u"VOrder", long_value(3)), E_NOTIMPL);
    // Some arguments could not be right even for a working member, such as the pole position -1.
    // The answer must still be E_NOTIMPL, not E_INVALIDARG.
    const std::pair<const char16_t *, std::vector<VARIANT>> unprovided[] = {
        {u"AddParamBoundary", {long_value(0)}},
        {u"InsertParamBoundary", {long_value(0), long_value(0)}},
        {u"ParamBoundary", {long_value(0), long_value(0)}},
        {u"ReplaceParamBoundary", {long_value(0), long_value(0)}},
        {u"RemoveParamBoundary", {long_value(0)}},
        {u"InsertPole", joined({{long_value(-1)}, reals({0, 0, 0, 1})})},
        {u"AddPole", reals({0, 0, 0, 1})},
        {u"RemovePole", {long_value(0)}},
        {u"AddUKnot", reals({0.5})},
        {u"InsertUKnot", joined({{long_value(0)}, reals({0.5})})},
        {u"RemoveUKnot", {long_value(0)}},
        {u"AddVKnot", reals({0.5})},
        {u"InsertVKnot", joined({{long_value(0)}, reals({0.5})})},
        {u"RemoveVKnot", {long_value(0)}},
    };
    for (const auto &[name, args] : unprovided)
        EXPECT_EQ(call(s.get(), name, args), E_NOTIMPL);
    // Nothing may be queued for recompute by calls that changed nothing, and the sample must still
    // have its nine poles.
    EXPECT_TRUE(zrel_pending().empty());
    EXPECT_EQ(long_of(s.get(), u"PoleCount"), 9);
}

// ---- projections ----

TEST_F(Swept, AProjectionsLengthKeepsItsLine) {
    com_ptr<IDispatch> p = sample_graphic(GTypeKind::GProjection); // direction (0, 0, 5)
    EXPECT_EQ(real_of(p.get(), u"Length"), 5.0);
    EXPECT_EQ(short_of(p.get(), u"SurfaceCode"), 1);
    // A direction of length 0 would lose its line, so both signs of zero are refused, and neither
    // attempt may leave anything pending.
    EXPECT_EQ(put_value(p.get(), u"Length", reals({0.0})[0]), E_INVALIDARG);
    EXPECT_EQ(put_value(p.get(), u"Length", reals({-0.0})[0]), E_INVALIDARG);
    EXPECT_TRUE(zrel_pending().empty());
    // A negative length turns the direction round on the same line: (0, 0, 5) becomes (0, 0, -2).
    // Reading the length gives the magnitude, so it comes back as 2.
    ASSERT_EQ(put_value(p.get(), u"Length", reals({-2})[0]), S_OK);
    expect_point(triple_of(p.get(), u"GetDirection"), 0, 0, -2);
    EXPECT_EQ(real_of(p.get(), u"Length"), 2.0);

    // Any script truth value is stored as a plain flag: -1 goes in and 1 comes out.
    ASSERT_EQ(put_value(p.get(), u"SurfaceFlag", long_value(-1)), S_OK);
    EXPECT_EQ(short_of(p.get(), u"SurfaceFlag"), 1);
}

TEST_F(Swept, TheProfileNormalFlagFollowsTheDirectionOnly) {
    com_ptr<IDispatch> p = sample_graphic(GTypeKind::GProjection); // an ellipse in the XY plane
    EXPECT_EQ(call(p.get(), u"SetDirection", reals({0, 0, 0})), E_INVALIDARG);
    // Recomputing after the refusal shows that the old direction survives that step too, not just
    // the failed call.
    ZRelRecompute();
    expect_point(triple_of(p.get(), u"GetDirection"), 0, 0, 5);
    // (1, 0, 1) leans against the profile's normal, so the flag drops to 0. (0, 0, -3) runs along
    // the normal and sets it to 1, whatever its sign or length.
    ASSERT_EQ(call(p.get(), u"SetDirection", reals({1, 0, 1})), S_OK);
    EXPECT_EQ(short_of(p.get(), u"ProfileNormalFlag"), 0);
    ASSERT_EQ(call(p.get(), u"SetDirection", reals({0, 0, -3})), S_OK);
    EXPECT_EQ(short_of(p.get(), u"ProfileNormalFlag"), 1);
    // A new profile that lies in no plane leaves the flag.
    com_ptr<IDispatch> line = loose_line({0, 0, 0, 1, 1, 1});
    ASSERT_EQ(call(p.get(), u"SetProfile", {object_value(line.get())}), S_OK);
    EXPECT_EQ(short_of(p.get(), u"ProfileNormalFlag"), 1);
    // Only now is the flag worked out against the line. A line has no single plane and so no
    // normal to compare with, which gives 0 even though this direction would have given 1 for the
    // ellipse.
    ASSERT_EQ(call(p.get(), u"SetDirection", reals({0, 0, 1})), S_OK);
    EXPECT_EQ(short_of(p.get(), u"ProfileNormalFlag"), 0);
}

TEST_F(Swept, AProfileIsACurveAndIsHandedOutAsACopy) {
    com_ptr<IDispatch> p = sample_graphic(GTypeKind::GProjection);
    com_ptr<IDispatch> surface = plane();
    EXPECT_EQ(call(p.get(), u"SetProfile", {object_value(surface.get())}), E_INVALIDARG);
    // Recomputing between the two refusals makes the pending check below speak for the missing
    // profile alone.
    ZRelRecompute();
    EXPECT_EQ(call(p.get(), u"SetProfile", {nothing()}), E_INVALIDARG);
    EXPECT_TRUE(zrel_pending().empty());
    LONG kind = 0;
    com_ptr<IDispatch> profile;
    ASSERT_EQ(curve_of(p.get(), u"GetProfile", &kind, &profile), S_OK);
    // The kind written is the curve's type number. Elsewhere in these tests 3 is a line, 12 a
    // complex string and 16 an arc.
    EXPECT_EQ(kind, 15);
    EXPECT_EQ(type_name(profile.get()), "Ellipse");

    com_ptr<IDispatch> string = triangle_string();
    ASSERT_EQ(call(p.get(), u"SetProfile", {object_value(string.get())}), S_OK);
    ASSERT_EQ(curve_of(p.get(), u"GetProfile", &kind, &profile), S_OK);
    EXPECT_EQ(kind, 12);
    EXPECT_EQ(type_name(profile.get()), "ComplexString");
    // Moves the handed-out string by 4 in z. If it shared storage with the projection, the first
    // stored point would read (0, 0, 4) below.
    ASSERT_EQ(call(profile.get(), u"Move", reals({0, 0, 0, 0, 0, 4})), S_OK);
    held<GProjection> record = record_of<IZProjectionGeometry>(p.get(), IID_IZProjectionGeometry);
    // The geometry pointers are untyped, so the casts rely on the kind: 12 was confirmed above,
    // and the string's first member is a line string.
    const GComplexString &kept = *static_cast<const GComplexString *>(record->profile->geometry);
    expect_point(static_cast<const GLineString *>(kept.members[0].geometry)->points[0], 0, 0, 0);
}

// ---- revolutions ----

TEST_F(Swept, ARevolutionTakesAnySweepAndItsAxis) {
    com_ptr<IDispatch> r = sample_graphic(GTypeKind::GRevolution);
    // 10 is more than 2π, yet it comes back as given, not reduced to a single turn.
    ASSERT_EQ(put_value(r.get(), u"SweepAngle", reals({10})[0]), S_OK);
    EXPECT_EQ(real_of(r.get(), u"SweepAngle"), 10.0);
    ASSERT_EQ(call(r.get(), u"SetAxisOrigin", reals({1, 2, 3})), S_OK);
    expect_point(triple_of(r.get(), u"GetAxisOrigin"), 1, 2, 3);

    com_ptr<IDispatch> circle = ellipse();
    ASSERT_EQ(call(r.get(), u"SetProfile", {object_value(circle.get())}), S_OK);
    // The axis is set after the profile because setting it is what works the flag out. For a
    // revolution the flag is 1 when the axis lies in the profile's plane, as (1, 0, 0) does in XY,
    // and 0 when it stands across it, as (0, 0, 2) does. A projection's direction is judged the
    // other way round.
    ASSERT_EQ(call(r.get(), u"SetAxisDirection", reals({1, 0, 0})), S_OK);
    EXPECT_EQ(short_of(r.get(), u"ProfileNormalFlag"), 1);
    expect_point(triple_of(r.get(), u"GetAxisDirection"), 1, 0, 0);
    ASSERT_EQ(call(r.get(), u"SetAxisDirection", reals({0, 0, 2})), S_OK);
    EXPECT_EQ(short_of(r.get(), u"ProfileNormalFlag"), 0);
    EXPECT_EQ(call(r.get(), u"SetAxisDirection", reals({0, 0, 0})), E_INVALIDARG);
    ZRelRecompute();
    // The refused zero axis leaves the previous one in place, and its length of 2 shows that the
    // direction is not scaled to a unit vector.
    expect_point(triple_of(r.get(), u"GetAxisDirection"), 0, 0, 2);
    EXPECT_EQ(real_of(r.get(), u"SweepAngle"), 10.0);
}

// ---- ruled surfaces ----

TEST_F(Swept, ARuledSurfacesRailsAreHandedOutAndReplaced) {
    com_ptr<IDispatch> ruled = sample_graphic(GTypeKind::GRuled); // a line and an arc
    LONG kind = 0;
    com_ptr<IDispatch> rail;
    ASSERT_EQ(curve_of(ruled.get(), u"GetCurve1", &kind, &rail), S_OK);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(type_name(rail.get()), "Line");
    ASSERT_EQ(curve_of(ruled.get(), u"GetCurve2", &kind, &rail), S_OK);
    EXPECT_EQ(kind, 16);

    com_ptr<IDispatch> circle = ellipse();
    ASSERT_EQ(call(ruled.get(), u"SetCurve2", {object_value(circle.get())}), S_OK);
    ASSERT_EQ(curve_of(ruled.get(), u"GetCurve2", &kind, &rail), S_OK);
    EXPECT_EQ(kind, 15);
    // Replacing the second rail must leave the first one as it was.
    ASSERT_EQ(curve_of(ruled.get(), u"GetCurve1", &kind, &rail), S_OK);
    EXPECT_EQ(kind, 3);
    ASSERT_EQ(put_value(ruled.get(), u"SurfaceFlag", long_value(-1)), S_OK);
    EXPECT_EQ(short_of(ruled.get(), u"SurfaceFlag"), 1);
    EXPECT_EQ(short_of(ruled.get(), u"SurfaceCode"), 1);
}

TEST_F(Swept, ARecordWithoutARailHandsOutNothingAndTakesOne) {
    com_ptr<IDispatch> ruled = new_graphic(14);
    // Starts at -1 so that the 0 checked below proves the call wrote it. A missing rail counts as
    // a success with nothing to give, hence S_FALSE and a null object.
    LONG kind = -1;
    com_ptr<IDispatch> rail;
    EXPECT_EQ(curve_of(ruled.get(), u"GetCurve1", &kind, &rail), S_FALSE);
    EXPECT_EQ(kind, 0);
    EXPECT_FALSE(rail);
    com_ptr<IDispatch> line = loose_line({0, 0, 0, 1, 0, 0});
    ASSERT_EQ(call(ruled.get(), u"SetCurve1", {object_value(line.get())}), S_OK);
    ASSERT_EQ(curve_of(ruled.get(), u"GetCurve1", &kind, &rail), S_OK);
    EXPECT_EQ(kind, 3);

    // The revolution follows the same rule for its profile, and the line already given to the
    // ruled surface can be used again here.
    com_ptr<IDispatch> revolution = new_graphic(13);
    EXPECT_EQ(curve_of(revolution.get(), u"GetProfile", &kind, &rail), S_FALSE);
    ASSERT_EQ(call(revolution.get(), u"SetProfile", {object_value(line.get())}), S_OK);
    ASSERT_EQ(curve_of(revolution.get(), u"GetProfile", &kind, &rail), S_OK);
    EXPECT_EQ(kind, 3);
}

// A record set whole may carry a rail that is no curve: it is not handed out.
TEST_F(Swept, ARailOfAnotherKindIsNotHandedOut) {
    sample_record plane(GTypeKind::GPlane), line(GTypeKind::GLine);
    // GeomRef holds a non-const pointer, hence the casts. The references and the record only
    // borrow from the two samples, which stay alive to the end of the test.
    GeomRef first{const_cast<void *>(plane.get()), GTypeKind::GPlane};
    GeomRef second{const_cast<void *>(line.get()), GTypeKind::GLine};
    GRuled record{&first, &second, nullptr, 1, 0, 0};
    com_ptr<IDispatch> ruled = new_graphic(14);
    com_ptr<IZRuledGeometryAuto> face = query<IZRuledGeometryAuto>(ruled.get(), IID_IZRuledGeometryAuto);
    // The record is set through the typed interface because the setters that take a curve would
    // refuse a plane.
    ASSERT_EQ(face->SetGeometry(&record), S_OK);
    LONG kind = -1;
    com_ptr<IDispatch> rail;
    EXPECT_EQ(curve_of(ruled.get(), u"GetCurve1", &kind, &rail), E_INVALIDARG);
    // Unlike a missing rail, which writes 0, a rail of the wrong kind leaves the caller's kind
    // untouched.
    EXPECT_EQ(kind, -1);
    // Starts from a non-null junk value, so that null afterwards can only have been written by the
    // call. The interface is called directly because the call by name does not expose this
    // pointer.
    IDispatch *out = reinterpret_cast<IDispatch *>(1);
    EXPECT_EQ(face->GetCurve1(&kind, &out), E_INVALIDARG);
    EXPECT_EQ(out, nullptr); // written on every path
    // One unusable rail does not keep the other from being handed out.
    EXPECT_EQ(curve_of(ruled.get(), u"GetCurve2", &kind, &rail), S_OK);
    EXPECT_EQ(kind, 3);
}

TEST_F(Swept, ReadOnlySweptSurfacesRefuseEveryChangeAndStillHandOutTheirCurves) {
    com_ptr<IDispatch> line = loose_line({0, 0, 0, 1, 0, 0});
    VARIANT curve = object_value(line.get());
    // One row for each surface kind: the changes that must be refused and the getter that must
    // still work.
    struct fixed_case {
        GTypeKind kind;
        std::vector<std::pair<const char16_t *, std::vector<VARIANT>>> changes;
        const char16_t *curve_get;
    };
    // Some of these arguments are wrong in themselves, such as the missing second curve and the
    // zero direction. They must still give E_ACCESSDENIED, which shows that the read-only check
    // comes before the argument checks.
    const fixed_case cases[] = {
        {GTypeKind::GRuled, {{u"SetCurve1", {curve}}, {u"SetCurve2", {nothing()}}}, u"GetCurve1"},
        {GTypeKind::GProjection, {{u"SetProfile", {curve}}, {u"SetDirection", reals({0, 0, 0})}}, u"GetProfile"},
        {GTypeKind::GRevolution,
         {{u"SetProfile", {curve}}, {u"SetAxisDirection", reals({1, 0, 0})}, {u"SetAxisOrigin", reals({1, 0, 0})}},
         u"GetProfile"},
    };
    for (const fixed_case &c : cases) {
        SCOPED_TRACE(int(c.kind));
        com_ptr<IDispatch> s = sample_graphic(c.kind);
        zrel_set_read_only(s.get(), true);
        for (const auto &[name, args] : c.changes)
            EXPECT_EQ(call(s.get(), name, args), E_ACCESSDENIED);
        EXPECT_EQ(put_value(s.get(), u"SurfaceFlag", long_value(1)), E_ACCESSDENIED);
        if (c.kind == GTypeKind::GProjection) {
            // On a writable projection a length of 0 gives E_INVALIDARG, so this too checks which
            // test comes first.
            EXPECT_EQ(put_value(s.get(), u"Length", reals({0})[0]), E_ACCESSDENIED);
        }
        if (c.kind == GTypeKind::GRevolution) {
            EXPECT_EQ(put_value(s.get(), u"SweepAngle", reals({1})[0]), E_ACCESSDENIED);
        }
        // Checked before the getter runs, so it covers exactly the refused changes.
        EXPECT_TRUE(zrel_pending().empty());
        LONG kind = 0;
        com_ptr<IDispatch> handed;
        EXPECT_EQ(curve_of(s.get(), c.curve_get, &kind, &handed), S_OK);
        EXPECT_TRUE(handed);
        EXPECT_EQ(short_of(s.get(), u"IsValid"), 1);
    }
}
