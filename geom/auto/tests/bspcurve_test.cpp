// The b-spline curve's counts, poles, knots and classes, and the polymesh's record, as a script
// and a caller reach them.
#include "geom/auto/tests/host.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Drives curves and a polymesh through both the late-bound dispatch calls a script makes and the
// typed interfaces a caller queries, and checks that the two agree. The fixture builds a
// three-pole curve and wraps the pole calls; the tests then read it, change it and read it back.
// Records fetched by GetGeometry are released by the test after use. Refused changes are followed
// by ZRelRecompute where further changes come after, so that later steps start with nothing
// pending.
class Curves : public Adds {
  protected:
    // Order 3 through the poles (0, 0, 0), (1, 1, 0), (2, 0, 0); weights when given.
    com_ptr<IDispatch> curve(const std::vector<double> &weights = {}) {
        variant poles, w, none;
        variant::array_of(std::vector<double>{0, 0, 0, 1, 1, 0, 2, 0, 0}, &poles);
        if (!weights.empty())
            variant::array_of(weights, &w);
        com_ptr<IDispatch> made;
        // Without weights the empty variant goes in their place, which makes a curve that reports
        // weight 0 for its poles. A failed add is recorded but does not stop the test, so the
        // result may then be null.
        EXPECT_EQ(add(5, {long_value(3), long_value(9), poles.v, weights.empty() ? none.v : w.v, none.v}, &made), S_OK);
        return made;
    }
    // GetPole's four outs; the answer.
    HRESULT pole(IDispatch *c, LONG index, Point3d *p, double *weight) {
        return call(c, u"GetPole",
                    {long_value(index), by_ref(VT_R8, &p->x), by_ref(VT_R8, &p->y), by_ref(VT_R8, &p->z),
                     by_ref(VT_R8, weight)});
    }
    HRESULT set_pole(IDispatch *c, LONG index, Point3d p, double weight) {
        return call(c, u"SetPole", joined({{long_value(index)}, reals({p.x, p.y, p.z, weight})}));
    }
};

} // namespace

TEST_F(Curves, CountsPolesAndKnotsOfACurveWithoutWeights) {
    com_ptr<IDispatch> c = curve();
    EXPECT_EQ(long_of(c.get(), u"PoleCount"), 3);
    EXPECT_EQ(long_of(c.get(), u"Order"), 3);
    // Poles plus order: 3 + 3 = 6, so knot indices run from 0 to 5.
    EXPECT_EQ(long_of(c.get(), u"KnotCount"), 6);
    Point3d p{};
    double weight = -1;
    ASSERT_EQ(pole(c.get(), 1, &p, &weight), S_OK);
    expect_point(p, 1, 1, 0);
    // Starting from -1 shows that the call wrote the 0 itself.
    EXPECT_EQ(weight, 0.0);
    EXPECT_EQ(pole(c.get(), -1, &p, &weight), E_INVALIDARG);
    EXPECT_EQ(pole(c.get(), 3, &p, &weight), E_INVALIDARG);
    EXPECT_EQ(real_of(c.get(), u"GetKnot", {long_value(0)}), 0.0);
    EXPECT_EQ(real_of(c.get(), u"GetKnot", {long_value(5)}), 1.0);
    double knot = 7;
    EXPECT_EQ(call(c.get(), u"GetKnot", {long_value(6), by_ref(VT_R8, &knot)}), E_INVALIDARG);
    EXPECT_EQ(call(c.get(), u"GetKnot", {long_value(-1), by_ref(VT_R8, &knot)}), E_INVALIDARG);
    // A refused index leaves the caller's out value as it was.
    EXPECT_EQ(knot, 7);
    // The ends lie 2 apart and the middle pole pulls the curve off the straight line between them,
    // so it must be longer than 2.
    EXPECT_GT(real_of(c.get(), u"Length"), 2.0);
    SHORT closed = -1;
    ASSERT_EQ(call(c.get(), u"IsClosed", {by_ref(VT_I2, &closed)}), S_OK);
    EXPECT_EQ(closed, 0);
}

TEST_F(Curves, SetPoleTakesTheWeightTheCurveHas) {
    com_ptr<IDispatch> plain = curve();
    // A curve without weights takes weight 0 and refuses even the neutral weight 1.
    EXPECT_EQ(set_pole(plain.get(), 0, {0, 0, 1}, 1.0), E_INVALIDARG);
    ASSERT_EQ(ZRelRecompute(), S_OK);
    ASSERT_EQ(set_pole(plain.get(), 0, {0, 0, 1}, 0.0), S_OK);
    Point3d p{};
    double weight = -1;
    ASSERT_EQ(pole(plain.get(), 0, &p, &weight), S_OK);
    expect_point(p, 0, 0, 1);
    EXPECT_EQ(weight, 0.0);
    // The weight is one this curve accepts, so the index past the last pole is what gets refused.
    EXPECT_EQ(set_pole(plain.get(), 3, {0, 0, 1}, 0.0), E_INVALIDARG);
    ASSERT_EQ(ZRelRecompute(), S_OK);

    com_ptr<IDispatch> rational = curve({1, 2, 1});
    // Both zeros compare equal and must be refused alike; the sign bit in the message tells which
    // one failed.
    for (double refused : {0.0, -0.0}) {
        EXPECT_EQ(set_pole(rational.get(), 1, {5, 5, 5}, refused), E_INVALIDARG) << std::signbit(refused);
        ASSERT_EQ(ZRelRecompute(), S_OK);
    }
    // The refused calls carried (5, 5, 5), so reading (1, 1, 0) shows that nothing was stored.
    ASSERT_EQ(pole(rational.get(), 1, &p, &weight), S_OK);
    expect_point(p, 1, 1, 0);
    ASSERT_EQ(set_pole(rational.get(), 1, {5, 5, 5}, 3.0), S_OK);
    ASSERT_EQ(pole(rational.get(), 1, &p, &weight), S_OK);
    expect_point(p, 5, 5, 5);
    EXPECT_EQ(weight, 3.0);
}

TEST_F(Curves, SetPoleClassifiesTheChangedCurve) {
    com_ptr<IDispatch> c = curve();
    com_ptr<IZBspCurveGeometryAuto> face = query<IZBspCurveGeometryAuto>(c.get(), IID_IZBspCurveGeometryAuto);
    GBspCurve *record = nullptr;
    ASSERT_EQ(face->GetGeometry(&record), S_OK);
    record->closureClass = 7;   // out of range: reads 0
    record->planarityClass = 5; // likewise
    ASSERT_EQ(face->SetGeometry(record), S_OK);
    int status = CL_OK;
    cl_release(record, &status);
    EXPECT_EQ(long_of(c.get(), u"ClosureClass"), 0);
    EXPECT_EQ(long_of(c.get(), u"PlanarityClass"), 0);

    // Open and planar, as the library classifies the changed curve.
    ASSERT_EQ(set_pole(c.get(), 1, {1, 1, 1}, 0), S_OK);
    held<GBspCurve> changed = record_of<IZBspCurveGeometry>(c.get(), IID_IZBspCurveGeometry);
    GeomRef member{changed.get(), GTypeKind::GBspCurve};
    // The list points at the member, which points at the held record, so all three must outlive
    // the classify calls.
    GComplexString list{&member, 1, 0, 0};
    cl_classify_closure(&list, &status);
    cl_classify_planarity(&list, &status);
    ASSERT_EQ(status, CL_OK);
    EXPECT_EQ(long_of(c.get(), u"ClosureClass"), list.closureClass);
    EXPECT_EQ(long_of(c.get(), u"PlanarityClass"), list.planarityClass);
    // Both classes read 0 before the change, so fixed values of 1 rule out a match between two
    // unclassified results.
    EXPECT_EQ(list.closureClass, 1);
    EXPECT_EQ(list.planarityClass, 1);
    SHORT planar = -1;
    ASSERT_EQ(call(c.get(), u"IsPlanar", {by_ref(VT_I2, &planar)}), S_OK);
    EXPECT_EQ(planar, 1);
}

// The release of the copy is a road's last report: its failure makes a read and a change
// answer E_FAIL after they did their work.
TEST_F(Curves, AFailedReleaseOfTheCopyIsAFailure) {
    com_ptr<IDispatch> c = curve();
    com_ptr<IZBspCurveGeometryAuto> face = query<IZBspCurveGeometryAuto>(c.get(), IID_IZBspCurveGeometryAuto);
    LONG count = 0;
    // A clean run counts the reports the call makes; that count is then the position of its last
    // report, which the repeat run makes fail.
    unsigned long start = cl_test_reports();
    ASSERT_EQ(face->get_PoleCount(&count), S_OK);
    unsigned long reports = cl_test_reports() - start;
    // Cleared so that the 3 read below can come only from the failing call.
    count = 0;
    cl_test_fail_report(reports, CL_INVALID);
    EXPECT_EQ(face->get_PoleCount(&count), E_FAIL);
    EXPECT_EQ(count, 3); // written before the release
    // Disarmed before the next measurement, which must run without a forced failure.
    cl_test_fail_report(0, CL_OK);

    start = cl_test_reports();
    ASSERT_EQ(face->SetPole(0, 0, 0, 1, 0), S_OK);
    reports = cl_test_reports() - start;
    cl_test_fail_report(reports, CL_INVALID);
    // A height of 2 instead of 1 tells this call's stored pole from the one the measuring run
    // left.
    EXPECT_EQ(face->SetPole(0, 0, 0, 2, 0), E_FAIL);
    cl_test_fail_report(0, CL_OK);
    Point3d p{};
    double weight = -1;
    ASSERT_EQ(pole(c.get(), 0, &p, &weight), S_OK);
    expect_point(p, 0, 0, 2); // stored and recomputed before the release
    EXPECT_TRUE(zrel_pending().empty());
}

TEST_F(Curves, ANewCurveGraphicHasNoPoles) {
    com_ptr<IUnknown> fresh = create(CLSID_ZGTypeBspCurve);
    com_ptr<IZBspCurveGeometryAuto> face = query<IZBspCurveGeometryAuto>(fresh.get(), IID_IZBspCurveGeometryAuto);
    ASSERT_TRUE(face);
    LONG count = -1;
    ASSERT_EQ(face->get_PoleCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    double x = 0, y = 0, z = 0, w = 0;
    // With no poles, even index 0 is out of range.
    EXPECT_EQ(face->GetPole(0, &x, &y, &z, &w), E_INVALIDARG);
    SHORT valid = -1;
    // The call itself succeeds; the missing geometry shows in the answer, not in the result code.
    ASSERT_EQ(face->get_IsValid(&valid), S_OK);
    EXPECT_EQ(valid, 0);
}

// ---- polymeshes ----

TEST_F(Curves, APolymeshHandsItsRecordInAndOut) {
    sample_record sample(GTypeKind::GPolymesh);
    com_ptr<IDispatch> mesh;
    ASSERT_EQ(collection_as<IZPolymeshCollection>(15)->AddFromRecord(static_cast<const GPolymesh *>(sample.get()),
                                                                     mesh.put()),
              S_OK);
    com_ptr<IZPolymeshGeometryAuto> face = query<IZPolymeshGeometryAuto>(mesh.get(), IID_IZPolymeshGeometryAuto);
    ASSERT_TRUE(face);
    SHORT valid = -1;
    ASSERT_EQ(face->get_IsValid(&valid), S_OK);
    EXPECT_EQ(valid, 1);
    GPolymesh *copy = nullptr;
    ASSERT_EQ(face->GetGeometry(&copy), S_OK);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->faceCount, 2u);
    copy->indices[0] = 99; // past the vertices
    // SetGeometry accepts the bad index; IsValid is where it shows.
    ASSERT_EQ(face->SetGeometry(copy), S_OK);
    int status = CL_OK;
    cl_release(copy, &status);
    // The variable still holds 1 from the first check, so a 0 has to come from this call.
    ASSERT_EQ(call(mesh.get(), u"IsValid", {by_ref(VT_I2, &valid)}), S_OK);
    EXPECT_EQ(valid, 0);
}
