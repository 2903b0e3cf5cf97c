// The planar region readers: SHAPE and CPLXSHAPE elements as bounded planes, holes as their
// outlines, and shapes that make no plane.
#include "xlate/conv/tests/conv_test.h"

#include "xlate/conv/convcurves.h"
#include "xlate/conv/convplane.h"
#include "platform/geomlib/tests/expect.h"

namespace {

Point3d master(std::int32_t x, std::int32_t y, std::int32_t z) {
    const std::int32_t design[3] = {x, y, z};
    Point3d p;
    dgn_points_to_master(1, design, nullptr, &p.x);
    return p;
}

std::unique_ptr<TelvElement> with_hole_bit(std::unique_ptr<TelvElement> e) {
    telv_put<std::uint16_t>(e.get(), TELV_PROPERTIES,
                            telv_get<std::uint16_t>(e.get(), TELV_PROPERTIES) | TELV_PROP_HOLE);
    return e;
}

const GPlane &plane_of(const GType *r) { return *static_cast<const GPlane *>(r->geometry); }

class PlaneReaders : public ConvEntryTest {
  protected:
    PlaneReaders() : ConvEntryTest({{"TELV_LINE", &GC_TELV_LINEToGLine}, {"TELV_ARC", &GC_TELV_ARCToGArc}}) {}
};

} // namespace

TEST_F(PlaneReaders, ShapesBecomeBoundedPlanesFramedByTheirOutline) {
    auto open = conv_points_element(6, {1000, 0, 0, 4000, 0, 0, 4000, 2000, 0}); // last is not the first
    ConvInput input({open.get()});
    ConvRead r;
    conv_read_next(GC_TELV_SHAPEToGPlane, &r);
    ASSERT_EQ(r.result, 1);
    ASSERT_EQ(r.count, 1);
    ASSERT_EQ(r[0]->kind, GTypeKind::GPlane);
    const GPlane &p = plane_of(r[0]);
    EXPECT_EQ(p.surfaceFlag, 0);
    ASSERT_EQ(p.boundaryCount, 1u);
    ASSERT_EQ(p.boundaries[0].memberCount, 1u);
    const GeomRef &outline = p.boundaries[0].members[0];
    ASSERT_EQ(outline.kind, GTypeKind::GLineString);
    auto &s = *static_cast<const GLineString *>(outline.geometry);
    ASSERT_EQ(s.pointCount, 4u);
    expect_near(s.points[3], s.points[0]);
    expect_near(p.origin, master(1000, 0, 0), 1e-9);
    expect_near(la_as_point(la_unit(la_as_vector(p.normal))), {0, 0, 1}, 1e-9);
    expect_near(la_as_point(la_unit(la_as_vector(p.refDirection))), {1, 0, 0}, 1e-9);
    EXPECT_NE(log_.drain().find("Converted TELV_SHAPE to 1 GPlane\n"), std::string::npos);
}

TEST_F(PlaneReaders, DegenerateShapesAndHoles) {
    auto dot = conv_points_element(6, {5, 5, 5, 5, 5, 5, 5, 5, 5});
    auto flat = conv_points_element(6, {0, 0, 0, 100, 0, 0, 200, 0, 0});
    auto hole = with_hole_bit(conv_points_element(6, {0, 0, 0, 100, 0, 0, 100, 100, 0, 0, 0, 0}));
    ConvInput input({dot.get(), flat.get(), hole.get()});
    ConvRead a, b, c;
    conv_read_next(GC_TELV_SHAPEToGPlane, &a);
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.count, 0);
    EXPECT_NE(log_.drain().find("The shape degenerates to a point or a line"), std::string::npos);
    conv_read_next(GC_TELV_SHAPEToGPlane, &b); // collinear: no plane, the outline instead
    ASSERT_EQ(b.count, 1);
    EXPECT_EQ(b[0]->kind, GTypeKind::GLineString);
    EXPECT_NE(log_.drain().find("No plane could be made of the outline"), std::string::npos);
    conv_read_next(GC_TELV_SHAPEToGPlane, &c);
    ASSERT_EQ(c.count, 1);
    EXPECT_EQ(c[0]->kind, GTypeKind::GLineString);
    EXPECT_EQ(c[0]->flags, GTYPE_FLAG_HOLE);
    EXPECT_EQ(log_.drain().find("No plane"), std::string::npos);
}

TEST_F(PlaneReaders, ComplexShapesAreBridgedClosedAndBounded) {
    // Lines around a square, the second running backwards: a gap of 500 design units is
    // bridged, and the chain's open end is closed back to its start.
    auto l1 = conv_line_element({0, 0, 0, 10000, 0, 0});
    auto l2 = conv_line_element({10000, 10000, 0, 10000, 0, 0});
    auto l3 = conv_line_element({9500, 10000, 0, 0, 10000, 0});
    auto shape = conv_complex_element(14, {l1.get(), l2.get(), l3.get()});
    auto h1 = conv_line_element({0, 0, 0, 10000, 0, 0});
    auto h2 = conv_line_element({10000, 0, 0, 0, 10000, 0});
    auto hole = with_hole_bit(conv_complex_element(14, {h1.get(), h2.get()}));
    ConvInput input({shape.get(), hole.get()});
    ConvRead r, h;
    conv_read_next(GC_TELV_CPLXSHAPEToGPlane, &r);
    ASSERT_EQ(r.result, 1);
    ASSERT_EQ(r.count, 1) << log_.drain();
    ASSERT_EQ(r[0]->kind, GTypeKind::GPlane);
    const GPlane &p = plane_of(r[0]);
    ASSERT_EQ(p.boundaryCount, 1u);
    const GComplexString &b = p.boundaries[0];
    ASSERT_EQ(b.memberCount, 5u); // three lines, the bridge and the closing line
    Point3d start = conv_start_of(b.members[0]), end = conv_end_of(b.members[b.memberCount - 1]);
    expect_near(end, start, 1e-9);
    expect_near(conv_start_of(b.members[2]), master(10000, 10000, 0), 1e-9); // the bridge
    expect_near(conv_start_of(b.members[3]), master(9500, 10000, 0), 1e-9);
    expect_near(conv_start_of(b.members[4]), master(0, 10000, 0), 1e-9); // the closing line
    expect_near(p.origin, master(0, 0, 0), 1e-9);
    conv_read_next(GC_TELV_CPLXSHAPEToGPlane, &h);
    ASSERT_EQ(h.count, 1);
    ASSERT_EQ(h[0]->kind, GTypeKind::GComplexString);
    EXPECT_EQ(static_cast<const GComplexString *>(h[0]->geometry)->memberCount, 3u);
}
