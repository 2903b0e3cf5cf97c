// The readers of the 2D converter library on elements written with dgnfile and read back:
// lines, line strings, ellipses and the outline of a cone, as 2D records.
#include "xlate/conv/tests/conv_test.h"

#include "xlate/conv/convcurves.h"
#include "xlate/conv/convcurves2d.h"
#include "platform/geomlib/tests/expect.h"

#include <cmath>

namespace {

// Expected 2D position of a design point: the three integers go through the library's own unit
// conversion and z is then dropped, so no scale is written into the tests. The tests call it only
// after their ConvInput exists.
Point2d master_2d(std::int32_t x, std::int32_t y, std::int32_t z = 0) {
    const std::int32_t design[3] = {x, y, z};
    Point3d p;
    dgn_points_to_master(1, design, nullptr, &p.x);
    return la_point2d(p.x, p.y);
}

// Both points are in master units, hence one fixed tolerance for x and y.
void expect_point_2d(const Point2d &got, const Point2d &want) {
    EXPECT_NEAR(got.x, want.x, 1e-9);
    EXPECT_NEAR(got.y, want.y, 1e-9);
}

// Wraps the record's geometry and kind in a GeomRef, so that one call finds the ends of a line, a
// chain or another curve. The status starts as CL_OK, so the check fails only if c2d_end_points
// reports a failure.
void ends_2d(const GType2d *record, Point2d *start, Point2d *end) {
    GeomRef ref{record->geometry, record->kind};
    int status = CL_OK;
    c2d_end_points(&ref, start, end, &status);
    EXPECT_EQ(status, CL_OK);
}

double distance_2d(const Point2d &a, const Point2d &b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The tests hand the reader they examine straight to conv_read_next, so the entity map needs no
// entry for it. The line reader is mapped because lines are the only member elements of the
// complex string and the surf below.
class Readers2d : public ConvEntryTest {
  protected:
    Readers2d() : ConvEntryTest({{"TELV_LINE", &GC_TELV_LINEToGLine2d}}) {}
};

// Four rows of four; the 5 that ends the first row is a move along x in master units. Expected
// points are therefore converted from design units first and get their 5 added afterwards.
const double shift[16] = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

} // namespace

// Each conv_read_next takes the next element of the file, so the reads must follow the order of
// the ConvInput list: first the upright line, then the sloping one.
TEST_F(Readers2d, LinesAreProjectedAfterTheTransformation) {
    auto upright = conv_line_element({100, 200, 0, 100, 200, 900}); // differs only in z
    // The 7 is a z that must vanish: the expected end is built from 3000 and 4000 alone.
    auto line = conv_line_element({0, 0, 0, 3000, 4000, 7});
    ConvInput input({upright.get(), line.get()});
    ConvRead point(true), moved(true);
    conv_read_next(GC_TELV_LINEToGLine2d, &point);
    ASSERT_EQ(point.result, 1);
    ASSERT_EQ(point.count, 1);
    // The two ends, 900 apart in z only, fall on one point once z is dropped, so the line reader
    // hands out a point instead of a line of no length.
    ASSERT_EQ(point[0]->kind, GTypeKind::GPoint2d);
    expect_point_2d(static_cast<GPoint2d *>(point[0]->geometry)->position, master_2d(100, 200));
    conv_read_next(GC_TELV_LINEToGLine2d, &moved, shift);
    ASSERT_EQ(moved.count, 1);
    ASSERT_EQ(moved[0]->kind, GTypeKind::GLine2d);
    Point2d s, e;
    ends_2d(moved[0], &s, &e);
    Point2d want_s = master_2d(0, 0), want_e = master_2d(3000, 4000);
    want_s.x += 5, want_e.x += 5;
    expect_point_2d(s, want_s);
    expect_point_2d(e, want_e);
    // The log is drained once for both reads. Each message names the kind that was really built,
    // so the upright line is reported as a GPoint2d.
    std::string logged = log_.drain();
    EXPECT_NE(logged.find("Converted TELV_LINE to 1 GPoint2d\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Converted TELV_LINE to 1 GLine2d\n"), std::string::npos) << logged;
}

TEST_F(Readers2d, LineStringSegmentsAreTransformedUnlikeTheThreeDimensionalOnes) {
    auto string = conv_points_element(4, {0, 0, 0, 100, 0, 0, 100, 100, 0});
    // The element is listed twice because a read uses one up: the 2D reader takes the first copy
    // and the 3D reader the second.
    ConvInput input({string.get(), string.get()});
    // The flag is true for readers that hand out 2D records and left out for the 3D reader.
    ConvRead flat(true), solid;
    conv_read_next(GC_TELV_LINESTRINGToGLine2d, &flat, shift);
    ASSERT_EQ(flat.result, 1);
    ASSERT_EQ(flat.count, 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(flat[i]->kind, GTypeKind::GLine2d);
    // Segment 1 runs from the second vertex to the third, (100, 0) to (100, 100), and both ends
    // must carry the shift.
    Point2d s, e;
    ends_2d(flat[1], &s, &e);
    Point2d want_s = master_2d(100, 0), want_e = master_2d(100, 100);
    want_s.x += 5, want_e.x += 5;
    expect_point_2d(s, want_s);
    expect_point_2d(e, want_e);
    conv_read_next(GC_TELV_LINESTRINGToGLine, &solid, shift);
    ASSERT_EQ(solid.count, 2);
    // The same matrix was passed to the 3D reader, yet the start is expected at x = 100 design
    // units with no 5 added: that reader leaves its segments where they were drawn.
    EXPECT_NEAR(conv_start_of(solid[1]).x, master_2d(100, 0).x, 1e-9);
    EXPECT_NE(log_.drain().find("Converted TELV_LINESTRING to 2 GType2d\n"), std::string::npos);
}

TEST_F(Readers2d, LineStringsAndEllipsesBecomeTheirTwoDimensionalKinds) {
    // Three vertices that do not return to the start, the last one with a z of 50 that the
    // projection drops.
    auto shape = conv_points_element(6, {0, 0, 0, 100, 0, 0, 100, 100, 50});
    auto ellipse = dgn_fresh(15);
    // A full turn: 360 degrees at 360000 units a degree is 129600000.
    telv_put<std::int32_t>(ellipse.get(), TELV_ARC_SWEEP, 129600000);
    telv_put<double>(ellipse.get(), TELV_ELLIPSE_PRIMARY, 300.0);
    telv_put<double>(ellipse.get(), TELV_ELLIPSE_SECONDARY, 100.0);
    for (int i = 0; i < 4; ++i)
        telv_put<std::int32_t>(ellipse.get(), TELV_ELLIPSE_ROTATION + 4 * i, conv_unit_quaternion[i]);
    // The range reaches one unit past the primary axis of 300 on either side of the origin.
    dgn_set_range(ellipse.get(), {-301, -301, 0, 301, 301, 0});
    ConvInput input({shape.get(), ellipse.get()});
    ConvRead outline(true), round(true);
    conv_read_next(GC_TELV_SHAPEToGLineString2d, &outline);
    ASSERT_EQ(outline.count, 1);
    ASSERT_EQ(outline[0]->kind, GTypeKind::GLineString2d);
    auto *s = static_cast<GLineString2d *>(outline[0]->geometry);
    ASSERT_EQ(s->pointCount, 4u); // closed by a copy of the first
    expect_point_2d(s->points[2], master_2d(100, 100));
    expect_point_2d(s->points[3], s->points[0]);
    conv_read_next(GC_TELV_ELLIPSEToGEllipse2d, &round, shift);
    ASSERT_EQ(round.count, 1);
    ASSERT_EQ(round[0]->kind, GTypeKind::GEllipse2d);
    auto *e = static_cast<GEllipse2d *>(round[0]->geometry);
    EXPECT_NEAR(e->center.x, master_2d(0, 0).x + 5, 1e-9);
    // Secondary over primary axis, 100 / 300; the unit scale cancels out.
    EXPECT_NEAR(e->axisRatio, 1.0 / 3.0, 1e-12);
    EXPECT_EQ(e->sense, 1);
}

TEST_F(Readers2d, ConeOutlineHasBothCirclesAndTwoSideLines) {
    // A base circle of radius 2000 at z = 0 and a top circle of radius 1000 at z = 9000 on the
    // same axis. Seen along z they are concentric.
    auto cone = conv_cone_element(5, {0, 0, 0}, 2000, {0, 0, 9000}, 1000);
    // The top radius is 0 and lies 300 to the side, so this cone ends in a point that is off the
    // axis of its base.
    auto pointed = conv_cone_element(3, {0, 0, 0}, 2000, {300, 0, 9000}, 0);
    ConvInput input({cone.get(), pointed.get()});
    double s = conv_master_scale();
    ConvRead outline(true), apex(true);
    // The order of the records is fixed: the two ends of the cone come first, then the two side
    // lines.
    conv_read_next(GC_TELV_CONEToGType2d, &outline);
    ASSERT_EQ(outline.result, 1);
    ASSERT_EQ(outline.count, 4);
    EXPECT_EQ(outline[0]->kind, GTypeKind::GEllipse2d);
    EXPECT_EQ(outline[1]->kind, GTypeKind::GEllipse2d);
    EXPECT_NEAR(la_length(la_vector(static_cast<GEllipse2d *>(outline[0]->geometry)->majorAxis.x,
                                    static_cast<GEllipse2d *>(outline[0]->geometry)->majorAxis.y, 0)),
                2000 * s, 1e-9);
    Point2d plus_s, plus_e, minus_s, minus_e;
    ASSERT_EQ(outline[2]->kind, GTypeKind::GLine2d);
    ASSERT_EQ(outline[3]->kind, GTypeKind::GLine2d);
    ends_2d(outline[2], &plus_s, &plus_e);
    ends_2d(outline[3], &minus_s, &minus_e);
    // The side lines start on opposite sides of the base, a diameter of 2 * 2000 apart, and end a
    // diameter of 2 * 1000 apart on the top circle.
    EXPECT_NEAR(distance_2d(plus_s, minus_s), 4000 * s, 1e-9);
    EXPECT_NEAR(distance_2d(plus_e, minus_e), 2000 * s, 1e-9);
    expect_point_2d(plus_s, master_2d(2000, 0));
    std::string logged = log_.drain();
    EXPECT_NE(logged.find("Converted TELV_CONE to 4 GType2d\n"), std::string::npos) << logged;

    conv_read_next(GC_TELV_CONEToGType2d, &apex);
    // A pointed cone still gives four records; only the second one changes its kind, from ellipse
    // to point.
    ASSERT_EQ(apex.count, 4);
    EXPECT_EQ(apex[0]->kind, GTypeKind::GEllipse2d);
    ASSERT_EQ(apex[1]->kind, GTypeKind::GPoint2d);
    Point2d tip = static_cast<GPoint2d *>(apex[1]->geometry)->position;
    expect_point_2d(tip, master_2d(300, 0));
    ends_2d(apex[2], &plus_s, &plus_e);
    ends_2d(apex[3], &minus_s, &minus_e);
    // With no top circle to touch, both side lines must meet in the tip.
    expect_point_2d(plus_e, tip);
    expect_point_2d(minus_e, tip);
}

TEST_F(Readers2d, ConeWhoseSecondCircleFailsLeavesNoRecords) {
    // A file holds no value that is not a number; a buffer handed in can.
    ConvInput input({});
    // The first circle is sound and only the second radius is not a number, so the failure comes
    // when part of the outline may already exist.
    auto broken = conv_cone_element(5, {0, 0, 0}, 2000, {0, 0, 9000}, std::nan(""));
    ConvRead r(true);
    // The buffer goes straight to the reader, without conv_read_next, so the result has to be
    // stored by hand.
    r.result = GC_TELV_CONEToGType2d(broken.get(), nullptr, &r.count, &r.records);
    EXPECT_EQ(r.result, 0);
    // A failed reader reports no records and a null array, so a caller is never handed half an
    // outline.
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.records, nullptr);
    std::string logged = log_.drain();
    EXPECT_NE(logged.find("second end of a cone"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("Converted"), std::string::npos) << logged;
}

TEST_F(Readers2d, ComplexStringsCurvesAndSurfMembersAsTwoDimensionalRecords) {
    auto l1 = conv_line_element({0, 0, 0, 1000, 0, 0});
    auto l2 = conv_line_element({1500, 0, 0, 1500, 1000, 0}); // a gap bridged by a line
    auto chain = conv_complex_element(12, {l1.get(), l2.get()});
    // Eight points, of which the two at each end only steer the curve; four are left, the count
    // expected of the line string below.
    auto curve = conv_points_element(11,
                                     {0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 50, 0, 200, 0, 0, 300, 80, 0, 0, 0, 0, 0, 0, 0});
    auto surf = dgn_fresh(18);
    // A surf header only states how many elements belong to it. The two lines follow it in the
    // file as elements of their own.
    telv_put<std::int16_t>(surf.get(), TELV_MEMBER_COUNT, 2);
    auto m1 = conv_line_element({0, 0, 0, 10, 0, 0});
    auto m2 = conv_line_element({10, 0, 0, 10, 10, 7});
    ConvInput input({chain.get(), curve.get(), curve.get(), surf.get(), m1.get(), m2.get()});
    ConvRead c(true), b(true), s(true), g(true);
    conv_read_next(GC_TELV_CPLXSTRToGComplexString2d, &c, shift);
    ASSERT_EQ(c.result, 1);
    ASSERT_EQ(c.count, 1);
    ASSERT_EQ(c[0]->kind, GTypeKind::GComplexString2d);
    auto &cs = *static_cast<GComplexString2d *>(c[0]->geometry);
    // Two lines were written; the third member is the bridge from (1000, 0) to (1500, 0).
    ASSERT_EQ(cs.memberCount, 3u);
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(cs.members[i].kind, GTypeKind::GLine2d);
    Point2d start, end;
    GeomRef whole{c[0]->geometry, c[0]->kind};
    int status = CL_OK;
    c2d_end_points(&whole, &start, &end, &status);
    Point2d want = master_2d(1500, 1000);
    want.x += 5; // the members were read through the transformation
    expect_point_2d(end, want);
    conv_read_next(GC_TELV_CURVEToGBspCurve2d, &b);
    ASSERT_EQ(b.count, 1);
    EXPECT_EQ(b[0]->kind, GTypeKind::GBspCurve2d);
    conv_read_next(GC_TELV_CURVEToGLineString2d, &s);
    ASSERT_EQ(s.count, 1);
    ASSERT_EQ(s[0]->kind, GTypeKind::GLineString2d);
    EXPECT_EQ(static_cast<GLineString2d *>(s[0]->geometry)->pointCount, 4u);
    // This one call reads the header and the two lines after it, and hands the lines out as
    // separate records, not as one group record.
    conv_read_next(GC_TELV_SURFToGGroup2d, &g);
    ASSERT_EQ(g.result, 1);
    ASSERT_EQ(g.count, 2);
    EXPECT_EQ(g[0]->kind, GTypeKind::GLine2d);
    EXPECT_EQ(g[1]->kind, GTypeKind::GLine2d);
    std::string logged = log_.drain();
    EXPECT_NE(logged.find("Converted TELV_CPLXSTR to 1 GComplexString2d\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Converted TELV_SURF to 2 GType2d\n"), std::string::npos) << logged;
}

TEST_F(Readers2d, GroupRecordsOverTwoDimensionalMembers) {
    std::vector<GType2d *> members;
    // 256 is one more than the largest count a group takes, for the refusal tested at the end; the
    // first group uses just two of them.
    for (int i = 0; i < 256; ++i) {
        auto *point = static_cast<GPoint2d *>(c2d_alloc(sizeof(GPoint2d)));
        point->position = {double(i), 0};
        members.push_back(gtype_new(GTypeKind::GPoint2d, point));
    }
    members[1]->head.elementId = 77;
    GType2d *group = nullptr;
    ASSERT_EQ(MakeGroupRecord2d("pair", 2, members.data(), &group), 1);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->kind, GTypeKind::GGroup);
    // The record's kind is GGroup for these 2D members too; memberFormat is what tells that they
    // are 2D.
    EXPECT_EQ(static_cast<GGroupHeader *>(group->geometry)->memberFormat, GGROUP_MEMBERS_2D);
    ASSERT_EQ(group->headerCopyCount, 2);
    EXPECT_NE(group->headerCopies[0].elementId, 0u); // a member without an identifier gets one
    EXPECT_EQ(group->headerCopies[1].elementId, 77u);
    // The group keeps copies of the member headers and does not own the members: members[0] is
    // still read, and all of them are freed, after this.
    GType2dFree(group);
    // More members than a group's entries can count: no group, the members stay the caller's.
    group = reinterpret_cast<GType2d *>(8);
    EXPECT_EQ(MakeGroupRecord2d("many", 256, members.data(), &group), 0);
    // The pointer held 8 before the call, so a null here proves that the refusal itself cleared
    // it.
    EXPECT_EQ(group, nullptr);
    GTypeKind code;
    void *geometry = nullptr;
    EXPECT_EQ(GetRecordGeometry2d(members[0], &code, &geometry), 1);
    EXPECT_EQ(code, GTypeKind::GPoint2d);
    // The caller gets the record's own geometry pointer, not a copy, so it must not be freed apart
    // from the record.
    EXPECT_EQ(geometry, members[0]->geometry);
    for (GType2d *m : members)
        GType2dFree(m);
}
