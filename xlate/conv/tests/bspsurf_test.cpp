// B-spline surfaces: the writer and the reader round trip, header fixtures read back, the
// control-net and iso-curve outline readers, the trimming of iso-curves, and SURF members.
#include "xlate/conv/tests/conv_test.h"

#include "xlate/conv/convbspsurf.h"
#include "xlate/conv/convcurves.h"
#include "xlate/conv/convcurves2d.h"
#include "xlate/conv/convoutline.h"
#include "xlate/conv/convwriters.h"
#include "platform/geomlib/tests/expect.h"

#include <cmath>

namespace {

// Builds B-spline surface records and raw surface elements, sends them through the converters and
// compares the result with the surface evaluated at chosen parameters. The usual path is to make a
// record or header, write it, release its arrays, reopen the file and read it back in the order it
// was written. The fixture carries the open file, the reader map and the log between those steps,
// so reads depend on what was written before them. A test that needs two conversions of one
// element saves the read position and restores it. The iso-curve test works in memory and touches
// no file.
void expect_point(const Point3d &got, const Point3d &want) { expect_near(got, want, 1e-6); }

// A one-member parameter boundary through the points (closed by the first).
GComplexString param_boundary(std::vector<Point2d> pts) {
    // Repeating the first point closes the ring, so four corners become five points. The copy must
    // come before the allocation below, which is sized by the grown vector.
    pts.push_back(pts.front());
    // The line string, its points and the member come from c2d_alloc because the finished string
    // is given up to a surface record or to cl_free, which release it as library geometry. Memory
    // from new or a vector would not fit there.
    auto *s = static_cast<GLineString2d *>(c2d_alloc(sizeof(GLineString2d)));
    s->points = static_cast<Point2d *>(c2d_alloc(pts.size() * sizeof(Point2d)));
    std::copy(pts.begin(), pts.end(), s->points);
    s->pointCount = static_cast<std::uint32_t>(pts.size());
    auto *member = static_cast<GeomRef *>(c2d_alloc(sizeof(GeomRef)));
    *member = {s, GTypeKind::GLineString2d};
    return GComplexString{member, 1, 2, 0};
}

// Corners run counter-clockwise from (lo, lo) and stay open, since param_boundary adds the closing
// point. With 0.1 and 0.3 the hole covers a fifth of the unit range in both directions.
std::vector<Point2d> square_hole(double lo, double hi) { return {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}; }

// A 4 x 3 net over [0, 3] x [0, 2] with a raised middle, order 3 in u on knots 2..5, order 2
// in v, rational when asked, with the given parameter boundaries.
GType *surface_record(bool rational, std::vector<std::vector<Point2d>> boundaries = {}) {
    // Poles and weights are stored with u running fastest, so pole (i, j) is at index 4j + i. The
    // raised ones, (1, 1) and (2, 1), are at 5 and 6.
    std::vector<Point3d> poles;
    std::vector<double> weights;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) {
            poles.push_back({double(i), double(j), (j == 1 && (i == 1 || i == 2)) ? 1.0 : 0.0});
            // The second column weighs 0.5 and the others 1, so a weight that is lost or moved
            // changes the surface. The list is filled even when the surface is not rational, and
            // is then not passed on.
            weights.push_back(i == 1 ? 0.5 : 1.0);
        }
    // Four poles of order 3 need 4 + 3 = 7 knots. The range 2 to 5 is deliberately not 0 to 1,
    // which makes the normalisation done on the way to the file visible. The null passed for the v
    // knots leaves v uniform and clamped.
    const double uk[7] = {2, 2, 2, 3, 5, 5, 5};
    auto *s = static_cast<GBspSurface *>(c2d_alloc(sizeof(GBspSurface)));
    int st = CL_OK;
    cl_bspsurface_from_poles(poles.data(), rational ? weights.data() : nullptr, uk, nullptr, 4, 3, 0, 3, 2, 0, 0, 0, s,
                             &st);
    EXPECT_EQ(st, CL_OK);
    if (!boundaries.empty()) {
        // The array has room for exactly the given boundaries, and the count rises as they are
        // stored. This relies on the count being zero once the surface has been built. With no
        // boundaries the array is not allocated.
        s->paramBoundaries = static_cast<GComplexString *>(c2d_alloc(boundaries.size() * sizeof(GComplexString)));
        for (auto &b : boundaries)
            s->paramBoundaries[s->paramBoundaryCount++] = param_boundary(b);
    }
    GType *r = gtype_new(GTypeKind::GBspSurface, s);
    // A level and a symbology other than zero let a test see that the writer carries the record's
    // attributes over to the element.
    r->level = 7;
    r->symbology.symbologyCode = 13;
    return r;
}

// The surface tests' output and input (ConvOutputTest), with a LINE and a B-spline curve reader.
class BspSurfaces : public ConvOutputTest {
  protected:
    // The map decides which members of a SURF can be converted. A SHAPE has no entry here, and
    // SurfMembersReadAsTheirRecords depends on that.
    BspSurfaces()
        : ConvOutputTest({{"TELV_LINE", &GC_TELV_LINEToGLine}, {"TELV_BSPCURHDR", &GC_TELV_BSPCURHDRToGBspCurve}},
                         "surfaces.dgn") {}
    // Surface headers (24) and curve headers (27) hold their poles, knots and weights in attached
    // arrays, so they go through the complex writer. The other types are written as single
    // elements.
    void write(TelvElement *e) {
        int type = telv_type(e);
        bool complex = type == 24 || type == 27;
        EXPECT_EQ(complex ? dgn_write_complex_element(e, 0) : dgn_write_element(e, 0), 0) << type;
    }
    // A BSPSURHDR fixture of u x v poles (master units) with its arrays attached.
    std::unique_ptr<TelvElement> header(int u, int v, std::uint16_t uflags, std::uint16_t vflags,
                                        const std::vector<Point3d> &poles, const std::vector<double> &knots = {},
                                        int u_knots = 0) {
        // The low bits of the flags hold the order less 2, so flags of 0 mean order 2 and 1 means
        // order 3. Bit 0x40 marks a rational surface and 0x80 a closed direction.
        auto e = dgn_fresh(24);
        telv_put(e.get(), TELV_BSP_FLAGS, uflags);
        telv_put(e.get(), TELV_BSP_V_FLAGS, vflags);
        telv_put<std::int16_t>(e.get(), TELV_BSP_POLES, static_cast<std::int16_t>(u));
        telv_put<std::int16_t>(e.get(), TELV_BSP_V_POLES, static_cast<std::int16_t>(v));
        telv_put<std::int16_t>(e.get(), TELV_BSP_KNOTS, static_cast<std::int16_t>(u_knots));
        // The knots of both directions share one list, u first. What is left after u_knots belongs
        // to v, so u_knots must not exceed the size of the list. With no knots both counts are 0.
        telv_put<std::int16_t>(e.get(), TELV_BSP_V_KNOTS, static_cast<std::int16_t>(knots.size() - u_knots));
        // The arrays are plain new[] memory hanging from the element. They have to live until the
        // element is written, after which the test calls dgn_release_components.
        TelvComponents &c = e->lib.components;
        c.poles = new std::int32_t[3 * poles.size()];
        // The vector is passed as a flat run of x, y, z values starting at its first pole, so
        // poles must not be empty.
        dgn_points_to_design(static_cast<int>(poles.size()), &poles[0].x, c.poles);
        if (!knots.empty()) {
            // Knots are stored as fractions of 2147483647, so 0.4 becomes 858993458 after
            // truncation. They must lie within 0 to 1 to fit the 32-bit integer.
            c.knots = new std::int32_t[knots.size()];
            for (std::size_t i = 0; i < knots.size(); ++i)
                c.knots[i] = static_cast<std::int32_t>(knots[i] * 2147483647.0);
        }
        // The range is taken from the converted poles, so it is in design units like the poles
        // themselves. Six 32-bit values make the 24 bytes copied into the element.
        std::vector<std::int32_t> range(6);
        dgn_range_of_points(static_cast<int>(poles.size()), c.poles, range.data());
        std::memcpy(reinterpret_cast<std::uint8_t *>(e.get()) + TELV_RANGE, range.data(), 24);
        return e;
    }
};

// Poles one unit apart in x and y, u fastest as the header expects. Height is 1 where i and j are
// both odd, so grid(4, 3) is raised at (1, 1) and (3, 1) and the net is not flat.
std::vector<Point3d> grid(int u, int v) {
    std::vector<Point3d> out;
    for (int j = 0; j < v; ++j)
        for (int i = 0; i < u; ++i)
            out.push_back({double(i), double(j), double((i * j) % 2)});
    return out;
}

// The parameters are in the surface's own knot range: 0 to 1 for a surface that was read back, but
// 2 to 5 in u for one straight from surface_record.
Point3d surface_point(const GBspSurface &s, double u, double v) {
    Point3d p;
    int st = CL_OK;
    cl_bspsurface_point(&s, u, v, &p, &st);
    EXPECT_EQ(st, CL_OK);
    return p;
}

} // namespace

TEST_F(BspSurfaces, WriterAndReaderRoundTrip) {
    GType *record = surface_record(true, {square_hole(0.1, 0.3), square_hole(0.6, 0.8)});
    // A deep copy is taken before the writer gets the record, so the comparison after reading does
    // not depend on what the writer does to the record's geometry.
    GBspSurface original;
    int st = CL_OK;
    cl_copy(static_cast<GBspSurface *>(record->geometry), &original, &st);
    ConvWritten w;
    w.result = GC_GBspSurfaceToTELV_BSPSURHDR(record, nullptr, &w.count, &w.elements);
    ASSERT_EQ(w.result, 1);
    ASSERT_EQ(w.count, 1);
    TelvElement *h = w.elements[0];
    EXPECT_EQ(telv_type(h), 24);
    EXPECT_EQ(telv_level(h), 7);
    EXPECT_EQ(telv_get<std::uint16_t>(h, TELV_BSP_FLAGS), 0x51); // order 3, bit 4, rational
    EXPECT_EQ(telv_get<std::uint16_t>(h, TELV_BSP_V_FLAGS), 0x00);
    EXPECT_EQ(telv_get<std::int16_t>(h, TELV_BSP_RULES), 6);
    EXPECT_EQ(telv_get<std::int16_t>(h, TELV_BSP_V_RULES), 6);
    // Seven u knots less the three repeated at either end leave one interior knot, the 3, and
    // interior knots are what the header counts.
    EXPECT_EQ(telv_get<std::int16_t>(h, TELV_BSP_KNOTS), 1);
    EXPECT_EQ(telv_get<std::int16_t>(h, TELV_BSP_V_KNOTS), 1); // v: uniform clamped, 3 - 2 interior
    EXPECT_EQ(telv_get<std::int16_t>(h, TELV_BSP_BOUNDARIES), 2);
    EXPECT_EQ(h->lib.components.weights[0], 2147483647); // weight 1.0
    // Half of 2147483647 is 1073741823.5, and the fraction is cut off, not rounded up.
    EXPECT_EQ(h->lib.components.weights[1], 1073741823);
    EXPECT_EQ(h->lib.components.knots[0], static_cast<std::int32_t>(1.0 / 3 * 2147483647.0)); // (3 - 2) / 3
    // Four corners and the closing point: the writer keeps the repeated point.
    EXPECT_EQ(h->lib.components.boundaries[0]->count, 5);
    EXPECT_NE(telv_get<std::uint16_t>(h, TELV_PROPERTIES) & 0x2000, 0); // not planar
    write(h);
    // The reader sees a LINE behind the surface as it was written.
    auto line = conv_line(100);
    write(line.get());
    reopen();
    ConvRead r;
    conv_read_next(GC_TELV_BSPSURHDRToGBspSurface, &r);
    ASSERT_EQ(r.result, 1);
    ASSERT_EQ(r.count, 1);
    ASSERT_EQ(r[0]->kind, GTypeKind::GBspSurface);
    auto &s = *static_cast<GBspSurface *>(r[0]->geometry);
    ASSERT_EQ(s.uPoleCount, 4u);
    ASSERT_EQ(s.vPoleCount, 3u);
    // Poles pass through integer design units and are compared within 1e-6, while the weights keep
    // enough digits for 1e-9.
    for (std::uint32_t i = 0; i < 12; ++i) {
        expect_point(s.poles[i], original.poles[i]);
        EXPECT_NEAR(s.weights[i], original.weights[i], 1e-9);
    }
    const double normalised[7] = {0, 0, 0, 1.0 / 3, 1, 1, 1};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(s.uKnots[i], normalised[i], 1e-9) << i;
    // The hole bit is clear: the square first, then the two stored boundaries.
    ASSERT_EQ(s.paramBoundaryCount, 3u);
    ASSERT_EQ(s.boundaryCount, 3u);
    // Point 2 is the corner opposite the start, so it must be exactly (1, 1). These values are not
    // scaled through the file and can be compared without a tolerance.
    auto &square = *static_cast<const GLineString2d *>(s.paramBoundaries[0].members[0].geometry);
    ASSERT_EQ(square.pointCount, 5u);
    EXPECT_EQ(square.points[2].x, 1.0);
    EXPECT_EQ(square.points[2].y, 1.0);
    // Model boundaries lie on the surface at their parameters.
    for (std::uint32_t b = 0; b < 3; ++b) {
        // Both forms of a boundary have the same number of points, so point k in the parameter
        // plane belongs to point k in space, and evaluating the surface at the first must give the
        // second.
        auto &uv = *static_cast<const GLineString2d *>(s.paramBoundaries[b].members[0].geometry);
        auto &xyz = *static_cast<const GLineString *>(s.boundaries[b].members[0].geometry);
        ASSERT_EQ(uv.pointCount, xyz.pointCount);
        for (std::uint32_t k = 0; k < uv.pointCount; ++k)
            expect_point(xyz.points[k], surface_point(s, uv.points[k].x, uv.points[k].y));
    }
    EXPECT_NE(log_.drain().find("GBspSurface"), std::string::npos);
    ConvRead next;
    // Reading the LINE proves that the surface reader consumed its own pole, knot, weight and
    // boundary elements and nothing beyond them.
    conv_read_next(GC_TELV_LINEToGLine, &next);
    EXPECT_EQ(next.result, 1);
    // The record owns its geometry and is freed as a whole. The copy is a local struct, so cl_free
    // releases what it points to.
    GTypeFree(record);
    cl_free(&original, &st);
}

TEST_F(BspSurfaces, HoleBitKeepsTheStoredBoundariesAlone) {
    GType *record = surface_record(false, {square_hole(0.1, 0.3), square_hole(0.6, 0.8)});
    // The flag has to be set before writing, since it reaches the reader through the element. The
    // same two holes gave three boundaries without it and give two here.
    record->flags = GTYPE_FLAG_HOLE;
    ConvWritten w;
    w.result = GC_GBspSurfaceToTELV_BSPSURHDR(record, nullptr, &w.count, &w.elements);
    ASSERT_EQ(w.result, 1);
    write(w.elements[0]);
    reopen();
    ConvRead r;
    conv_read_next(GC_TELV_BSPSURHDRToGBspSurface, &r);
    ASSERT_EQ(r.count, 1);
    auto &s = *static_cast<GBspSurface *>(r[0]->geometry);
    EXPECT_EQ(s.paramBoundaryCount, 2u);
    // A surface that is not rational comes back with a null weight array, not with an array of
    // ones, so code that uses the weights must test the pointer.
    EXPECT_EQ(s.weights, nullptr);
    GTypeFree(record);
}

TEST_F(BspSurfaces, LongBoundariesAreWrittenWhole) {
    std::vector<Point2d> circle;
    // 1499 points and the closing one make a boundary of 1500. The circle spans 0.1 to 0.9, inside
    // the range that can be scaled to 32 bits.
    for (int k = 0; k < 1499; ++k)
        circle.push_back({0.5 + 0.4 * std::cos(2 * 3.141592653589793 * k / 1499),
                          0.5 + 0.4 * std::sin(2 * 3.141592653589793 * k / 1499)});
    GType *record = surface_record(false, {circle});
    ConvWritten w;
    w.result = GC_GBspSurfaceToTELV_BSPSURHDR(record, nullptr, &w.count, &w.elements);
    ASSERT_EQ(w.result, 1);
    TelvBoundary *b = w.elements[0]->lib.components.boundaries[0];
    ASSERT_EQ(b->count, 1500);
    // Pairs are stored flat as u, v, so point k is at 2k and 2k + 1. The last point, 1499, must
    // repeat the first, and the v of point 750 is checked in the middle, where a split or a
    // skipped point would show.
    EXPECT_EQ(b->pairs[2 * 1499], b->pairs[0]);
    EXPECT_EQ(b->pairs[2 * 750 + 1], static_cast<std::int32_t>(std::trunc(circle[750].y * 2147483647.0)));
    GTypeFree(record);
}

TEST_F(BspSurfaces, FixturesReadAsTheirFlagsAndCountsSay) {
    // Closed in u with stored knots 0, 0.4, 0.6 and 1: the first column is appended, 0 and 1
    // ignored.
    auto closed = header(4, 2, 0x80 | 1, 0, grid(4, 2), {0.0, 0.4, 0.6, 1.0}, 4);
    // One pole; one row of three.
    auto point = header(1, 1, 0, 0, {{1, 2, 3}});
    auto row = header(3, 1, 0, 0, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
    // The header counts three boundaries; the file holds one (and the square comes first).
    auto counted = header(2, 2, 0, 0, grid(2, 2));
    telv_put<std::int16_t>(counted.get(), TELV_BSP_BOUNDARIES, 3);
    // Four u, v pairs without a repeated first point, stored flat as in the writer's output. The
    // boundary and the pointer array that holds it are attached to the header like its other
    // arrays.
    auto *b = new TelvBoundary{4, new std::int32_t[8]};
    const double uv[8] = {0.2, 0.2, 0.4, 0.2, 0.4, 0.4, 0.2, 0.4};
    for (int i = 0; i < 8; ++i)
        b->pairs[i] = static_cast<std::int32_t>(uv[i] * 2147483647.0);
    counted->lib.components.boundaries = new TelvBoundary *[1] { b };
    counted->lib.components.boundaryCount = 1;
    telv_put<std::int16_t>(counted.get(), TELV_BSP_BOUNDARIES, 1);
    // Writing comes first because the arrays are still needed for it. Releasing them afterwards
    // leaves the elements themselves to their unique_ptr.
    for (auto *e : {closed.get(), point.get(), row.get(), counted.get()})
        write(e);
    for (auto *e : {closed.get(), point.get(), row.get(), counted.get()})
        dgn_release_components(e);
    reopen();
    // The reads below follow the order of the writes, since a read takes the next element from the
    // file.
    ConvRead rc, rp, rr, rb;
    conv_read_next(GC_TELV_BSPSURHDRToGBspSurface, &rc);
    ASSERT_EQ(rc.count, 1);
    auto &c = *static_cast<GBspSurface *>(rc[0]->geometry);
    ASSERT_EQ(c.uPoleCount, 5u);
    expect_point(c.poles[4], c.poles[0]);
    // With the appended column a row is five poles long, so the second row starts at 5 and its
    // closing pole is 9. Both rows must close.
    expect_point(c.poles[9], c.poles[5]);
    EXPECT_NEAR(c.uKnots[3], 0.4, 1e-9); // 5 poles of order 3: two interior knots
    EXPECT_NEAR(c.uKnots[4], 0.6, 1e-9);
    EXPECT_EQ(c.uClosureClass, 3);
    conv_read_next(GC_TELV_BSPSURHDRToGBspSurface, &rp);
    ASSERT_EQ(rp.count, 1);
    // The same reader reduces a net that is no surface: one pole gives a point, and a single row
    // gives a curve. Callers must look at the kind before casting the geometry.
    EXPECT_EQ(rp[0]->kind, GTypeKind::GPoint);
    conv_read_next(GC_TELV_BSPSURHDRToGBspSurface, &rr);
    ASSERT_EQ(rr.count, 1);
    EXPECT_EQ(rr[0]->kind, GTypeKind::GBspCurve);
    conv_read_next(GC_TELV_BSPSURHDRToGBspSurface, &rb);
    ASSERT_EQ(rb.count, 1);
    EXPECT_EQ(static_cast<GBspSurface *>(rb[0]->geometry)->paramBoundaryCount, 2u);
}

TEST_F(BspSurfaces, ControlNetsAsLineStringsAndLines) {
    auto net = header(3, 4, 0, 0, grid(3, 4));
    auto empty = header(3, 4, 0, 0, grid(3, 4));
    // Just the count in the header is cleared. The twelve poles stay attached, so the net is empty
    // by its header alone.
    telv_put<std::int16_t>(empty.get(), TELV_BSP_POLES, 0);
    write(net.get());
    write(empty.get());
    dgn_release_components(net.get());
    dgn_release_components(empty.get());
    reopen();
    // One element is read by two converters, so the position in front of it is kept and restored
    // between the reads.
    long at = dgn_read_position();
    ConvRead strings, lines;
    conv_read_next(GC_TELV_BSPSURHDRToGLineString, &strings);
    dgn_restore_position(at);
    conv_read_next(GC_TELV_BSPSURHDRToGLine, &lines);
    // The rows come first at 0 to 3 and the columns follow at 4 to 6. A row of three poles gives
    // two edges and a column of four gives three.
    ASSERT_EQ(strings.count, 7); // 4 rows, 3 columns
    ASSERT_EQ(lines.count, 17);  // 4 x 2 + 3 x 3
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(lines[i]->kind, GTypeKind::GLine);
    // Index 4 is the first column, the poles at x = 0 with y from 0 to 3, which confirms that the
    // rows precede it.
    expect_point(conv_start_of(strings[4]), {0, 0, 0});
    expect_point(conv_end_of(strings[4]), {0, 3, 0});
    // A net of no poles makes no records: no negative slot count.
    ConvRead none, none_lines;
    at = dgn_read_position();
    conv_read_next(GC_TELV_BSPSURHDRToGLine, &none_lines);
    // An empty net counts as a success with no records, so the result alone does not tell a caller
    // that there is something to use.
    EXPECT_EQ(none_lines.result, 1);
    EXPECT_EQ(none_lines.count, 0);
    dgn_restore_position(at);
    conv_read_next(GC_TELV_BSPSURHDRToGLineString, &none);
    EXPECT_EQ(none.count, 0);
}

TEST_F(BspSurfaces, ControlNetsAndRuleCurvesAsTwoDimensionalRecords) {
    auto net = header(3, 4, 0, 0, grid(3, 4));
    // Two rules in either direction are asked for, which gives the four curves expected below.
    telv_put<std::int16_t>(net.get(), TELV_BSP_RULES, 2);
    telv_put<std::int16_t>(net.get(), TELV_BSP_V_RULES, 2);
    write(net.get());
    dgn_release_components(net.get());
    reopen();
    // The matrix is row by row with the translation in the fourth column, so the 5 moves x from 0
    // to 5 and leaves y as it is.
    const double shift[16] = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    long at = dgn_read_position();
    ConvRead strings(true), lines(true), rules(true);
    conv_read_next(GC_TELV_BSPSURHDRToGLineString2d, &strings, shift);
    ASSERT_EQ(strings.count, 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(strings[i]->kind, GTypeKind::GLineString2d);
    EXPECT_NEAR(static_cast<GLineString2d *>(strings[4]->geometry)->points[0].x, 5, 1e-6);
    dgn_restore_position(at);
    conv_read_next(GC_TELV_BSPSURHDRToGLine2d, &lines, shift);
    ASSERT_EQ(lines.count, 17);
    Point2d s{}, e{};
    // The reference borrows the geometry from the record, which goes on owning it, so it must not
    // be freed here.
    GeomRef edge{lines[0]->geometry, lines[0]->kind};
    int status = CL_OK;
    c2d_end_points(&edge, &s, &e, &status);
    EXPECT_NEAR(s.x, 5, 1e-6); // the 2D edges are transformed
    dgn_restore_position(at);
    conv_read_next(GC_TELV_BSPSURHDRToGBspCurve2d, &rules);
    ASSERT_EQ(rules.count, 4);
    for (int i = 0; i < rules.count; ++i)
        EXPECT_EQ(rules[i]->kind, GTypeKind::GBspCurve2d);
}

TEST_F(BspSurfaces, RuleCurvesAtTheirParameters) {
    // u rule count 3, v rule count 4: four lines along v at u = 0, 1/3, 2/3, 1, three along u
    // at v = 0, 0.5, 1; a closed u adds a fifth; one rule takes the middle.
    struct Case {
        std::uint16_t uflags;
        // The counts cross over: v_rules sets how many curves run along v at fixed u, listed in
        // first, and u_rules those along u, listed in second. In an open direction n rules are
        // spaced 1 / (n - 1) apart, so 4 gives steps of a third. In a closed one they are 1 / n
        // apart, so 4 gives quarters and five curves.
        int u_rules, v_rules;
        std::vector<double> first, second;
    } cases[] = {
        {0x01, 3, 4, {0, 1.0 / 3, 2.0 / 3, 1}, {0, 0.5, 1}},
        {0x81, 3, 4, {0, 0.25, 0.5, 0.75, 1}, {0, 0.5, 1}},
        {0x01, 1, 1, {0.5}, {0.5}},
    };
    for (const Case &c : cases) {
        auto e = header(4, 3, c.uflags, 0, grid(4, 3));
        telv_put<std::int16_t>(e.get(), TELV_BSP_RULES, static_cast<std::int16_t>(c.u_rules));
        telv_put<std::int16_t>(e.get(), TELV_BSP_V_RULES, static_cast<std::int16_t>(c.v_rules));
        write(e.get());
        dgn_release_components(e.get());
    }
    reopen();
    for (const Case &c : cases) {
        long at = dgn_read_position();
        ConvRead surface, rules;
        // The surface is read from the same element as a reference and the rule curves after the
        // rewind. The second read also leaves the file at the next case.
        conv_read_next(GC_TELV_BSPSURHDRToGBspSurface, &surface);
        dgn_restore_position(at);
        conv_read_next(GC_TELV_BSPSURHDRToGBspCurve, &rules);
        ASSERT_EQ(surface.count, 1);
        auto &s = *static_cast<GBspSurface *>(surface[0]->geometry);
        ASSERT_EQ(rules.count, static_cast<int>(c.first.size() + c.second.size()));
        for (std::size_t i = 0; i < c.first.size(); ++i) {
            // The curves at fixed u come first and run from v = 0 to v = 1. Those at fixed v start
            // at index first.size().
            expect_point(conv_start_of(rules[static_cast<int>(i)]), surface_point(s, c.first[i], 0));
            expect_point(conv_end_of(rules[static_cast<int>(i)]), surface_point(s, c.first[i], 1));
        }
        for (std::size_t i = 0; i < c.second.size(); ++i)
            expect_point(conv_start_of(rules[static_cast<int>(c.first.size() + i)]), surface_point(s, 0, c.second[i]));
    }
}

TEST_F(BspSurfaces, IsoCurvesAreCutByHoles) {
    GType *record = surface_record(false, {square_hole(0.25, 0.75)});
    auto &s = *static_cast<GBspSurface *>(record->geometry); // u runs over its knots 2 to 5
    // The reader's form: the square first, then the hole.
    GComplexString boundaries[2] = {param_boundary({{0, 0}, {0, 1}, {1, 1}, {1, 0}}),
                                    param_boundary(square_hole(0.25, 0.75))};
    // The trimmer also takes the boundaries in model space. They stay empty here, so the cuts come
    // from the parameter forms.
    GComplexString model[2] = {};
    // The value is a fraction of the u range: 0.5 is 2 + 0.5 x 3 = 3.5 in knots and passes through
    // the hole, while 0.1 is 2.3 and misses it.
    for (double t : {0.5, 0.1}) {
        GComplexString iso{};
        int st = CL_OK;
        cl_bspsurface_iso_curves(&s, 0, t, &iso, &st);
        ASSERT_EQ(st, CL_OK);
        int n = 0;
        GeomRef *pieces = nullptr;
        ASSERT_EQ(TrimIsoCurve(iso, 0, t, 2, boundaries, model, 0, &n, &pieces), 1);
        if (t == 0.5) {
            // Through the hole: [0, 0.25] and [0.75, 1] along v.
            ASSERT_EQ(n, 2);
            Point3d a, b;
            cl_end_points(&pieces[0], &a, &b, &st);
            expect_point(a, surface_point(s, 3.5, 0));
            expect_point(b, surface_point(s, 3.5, 0.25));
            cl_end_points(&pieces[1], &a, &b, &st);
            expect_point(a, surface_point(s, 3.5, 0.75));
            expect_point(b, surface_point(s, 3.5, 1));
        } else {
            ASSERT_EQ(n, 1); // beside the hole: the whole curve
            Point3d a, b;
            cl_end_points(&pieces[0], &a, &b, &st);
            expect_point(a, surface_point(s, 2.3, 0));
            expect_point(b, surface_point(s, 2.3, 1));
        }
        // The pieces own geometry of their own, apart from the iso-curve. Their geometry goes
        // first, then the array that lists them, and the untrimmed curve is freed separately.
        for (int i = 0; i < n; ++i)
            FreeGeometry(pieces[i]);
        c2d_free(pieces);
        cl_free(&iso, &st);
    }
    int st;
    for (auto &b : boundaries)
        cl_free(&b, &st);
    int n = -1;
    GeomRef *pieces = nullptr;
    GComplexString iso{};
    // A direction of 2 is refused with a result of 0, where the calls above used 0 as the
    // direction and got 1.
    EXPECT_EQ(TrimIsoCurve(iso, 2, 0.5, 0, nullptr, nullptr, 0, &n, &pieces), 0);
    GTypeFree(record);
}

TEST_F(BspSurfaces, SurfMembersReadAsTheirRecords) {
    // A SURF of five member slots: a rational B-spline curve with knots (four slots), a LINE.
    auto surf = dgn_fresh(18);
    telv_put<std::int16_t>(surf.get(), TELV_MEMBER_COUNT, 5);
    auto curve = dgn_fresh(27);
    // Rational and of order 3. Four poles of that order have one interior knot, stored below as
    // half of 2147483647.
    telv_put<std::uint16_t>(curve.get(), TELV_BSP_FLAGS, 0x40 | 1);
    telv_put<std::int16_t>(curve.get(), TELV_BSP_POLES, 4);
    telv_put<std::int16_t>(curve.get(), TELV_BSP_KNOTS, 1);
    std::vector<Point3d> poles{{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}};
    curve->lib.components.poles = new std::int32_t[12];
    dgn_points_to_design(4, &poles[0].x, curve->lib.components.poles);
    curve->lib.components.knots = new std::int32_t[1]{1073741823};
    curve->lib.components.weights = new std::int32_t[4]{2147483647, 2147483647, 2147483647, 2147483647};
    auto member_line = conv_line(5);
    // A SURF whose second member has no converter, and one that ends early.
    auto other = dgn_fresh(18);
    telv_put<std::int16_t>(other.get(), TELV_MEMBER_COUNT, 2);
    auto shape = conv_points_element(6, {0, 0, 0, 10, 0, 0, 10, 10, 0});
    auto line2 = conv_line(7);
    auto early = dgn_fresh(18);
    // Three members are announced but one follows, so this SURF has to be the last thing in the
    // file.
    telv_put<std::int16_t>(early.get(), TELV_MEMBER_COUNT, 3);
    auto last = conv_line(9);
    // The order of these writes forms the file: a SURF owns the elements that come directly after
    // it, as many as its count says.
    write(surf.get());
    write(curve.get());
    write(member_line.get());
    write(other.get());
    write(shape.get());
    write(line2.get());
    write(early.get());
    write(last.get());
    dgn_release_components(curve.get());
    reopen();
    ConvRead r1, r2, r3;
    conv_read_next(GC_TELV_SURFToGGroup, &r1);
    ASSERT_EQ(r1.result, 1);
    // Member slots are not records: the curve's header and its arrays use four of the five slots
    // but give one record.
    ASSERT_EQ(r1.count, 2);
    EXPECT_EQ(r1[0]->kind, GTypeKind::GBspCurve);
    EXPECT_EQ(r1[1]->kind, GTypeKind::GLine);
    EXPECT_NE(log_.drain().find("Converted TELV_SURF to 2 GType2d\n"), std::string::npos);
    conv_read_next(GC_TELV_SURFToGGroup, &r2);
    // A member that cannot be converted is logged and passed over, and the LINE after it is still
    // delivered.
    ASSERT_EQ(r2.count, 1);
    EXPECT_NE(log_.drain().find("Error: Could not convert a member of element TELV_SURF\n"), std::string::npos);
    conv_read_next(GC_TELV_SURFToGGroup, &r3);
    // The end of the file is logged as an error, yet the member read before it is kept and the
    // result is still 1. A CELL cut short is treated differently and gives nothing.
    EXPECT_EQ(r3.result, 1);
    EXPECT_EQ(r3.count, 1);
    EXPECT_NE(log_.drain().find("Error: The file ended inside element TELV_SURF\n"), std::string::npos);
}
