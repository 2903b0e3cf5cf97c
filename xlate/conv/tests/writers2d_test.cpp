// The writers of the 2D converter library: 2D records written into design files made from the
// 2D and 3D seeds, their element fields, and the 2D records read back.
#include "xlate/conv/tests/conv_test.h"

#include "xlate/conv/convcurves2d.h"
#include "xlate/conv/convwriters2d.h"
#include "xlate/conv/convgeom.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degree = pi / 180;

// A 2D record over a block of the kind; released at the end.
struct Record2d {
    // The constructor copies the geometry into a c2d_alloc block of its own and hands that block
    // to the record, so a test can pass a temporary. The copy is shallow: arrays the geometry
    // points at belong to the record from then on, and the caller must not free them.
    GType2d *record = nullptr;
    template <class T>
    explicit Record2d(const T &geometry, GTypeKind kind, int level = 0) {
        auto *block = static_cast<T *>(c2d_alloc(sizeof(T)));
        *block = geometry;
        // The kind is taken on trust: T and kind have to name the same structure, since nothing
        // here compares them.
        record = gtype_new(kind, block);
        record->level = level;
        record->symbology.secondColorUnset = 1;
        record->symbology.symbologyCode = 13;
    }
    // A copy would hold the same record pointer, and the two destructors would release it twice.
    Record2d(const Record2d &) = delete;
    ~Record2d() { GType2dFree(record); }
    template <class T>
    T &geometry() const {
        // An unchecked cast, so T must be the structure the record was built from.
        return *static_cast<T *>(record->geometry);
    }
};

// A circle arc of radius 2 about (10, 20) with angle 0 along +x. The angles are in radians and go
// in as given; sense 1 runs counterclockwise from start to end and -1 clockwise.
GArc2d arc(double start, double end, int sense) {
    GArc2d a{};
    a.center = {10, 20};
    a.majorAxis = {2, 0};
    a.axisRatio = 1;
    a.sense = sense;
    a.startAngle = start;
    a.endAngle = end;
    return a;
}

// Keeps the return value, count and elements together for the caller to check. The const on the
// record covers its handle alone: a writer given a placement moves the geometry behind it, as the
// line test shows.
void write(ConverterEntry entry, const Record2d &r, ConvWritten *out, const Transform3d *placement = nullptr) {
    out->result = entry(r.record, const_cast<Transform3d *>(placement), &out->count, &out->elements);
}

// Reads three consecutive 32-bit integers, at, at + 4 and at + 8, as x, y, z. The result is still
// in design units with the file's origin in it, so tests compare differences or subtract a
// converted zero point. Doubles hold these integers exactly.
Point3d design_point(const TelvElement *e, std::size_t at) {
    const std::int32_t stored[3] = {telv_get<std::int32_t>(e, at), telv_get<std::int32_t>(e, at + 4),
                                    telv_get<std::int32_t>(e, at + 8)};
    return {static_cast<double>(stored[0]), static_cast<double>(stored[1]), static_cast<double>(stored[2])};
}

// An output made from the seed of the dimension; then the same file as the input.
class Writers2d : public ConvEntryTest {
  protected:
    // One table row is enough here, because the tests pass the converters they exercise directly
    // to write() and conv_read_next().
    Writers2d() : ConvEntryTest({{"TELV_LINE", &GC_TELV_LINEToGLine2d}}) {}
    void TearDown() override {
        ConvEntryTest::TearDown();
        // path_ is empty until create() has run, so a test without an output removes nothing.
        if (!path_.empty())
            std::remove(path_.c_str());
    }
    void create(int dimension) {
        path_ = dgn_temp("writers2d.dgn");
        // The number of elements the seed itself brings: 12 for the 2D seed, 3 for the 3D one.
        // reopen() reads exactly this many past, so a seed with another count would put the tests
        // at the wrong element.
        seed_elements_ = dimension == 2 ? 12 : 3;
        ASSERT_EQ(dgn_create_output(dgn_seed(dimension).c_str(), path_.c_str(), &header_), 0);
    }
    // For elements without separate components. A B-spline header has to go through
    // dgn_write_complex_element, as the round trip test does, or its poles would not be handled.
    void append(const ConvWritten &w) {
        ASSERT_EQ(w.result, 1);
        for (int i = 0; i < w.count; ++i)
            EXPECT_EQ(dgn_write_element(w[i], 0), 0);
    }
    // Call this after the last append: it finishes the output, then opens the same path for
    // reading. Once the seed's elements are skipped, the next read gives the first element the
    // test wrote, and later reads follow in writing order.
    void reopen() {
        ASSERT_EQ(dgn_write_header_and_finish(&header_), 0);
        ASSERT_EQ(dgn_open_input(path_.c_str()), 0);
        auto skip = std::make_unique<TelvElement>();
        for (int i = 0; i < seed_elements_; ++i)
            ASSERT_EQ(dgn_read_element(skip.get(), 0), 0);
    }
    DgnHeader header_;
    std::string path_;
    int seed_elements_ = 3;
};

} // namespace

TEST_F(Writers2d, LinesArePlacedAndWrittenAtZeroHeight) {
    create(3);
    GLine2d l;
    Point2d a{1, 2}, b{4, 6};
    int status = CL_OK;
    c2d_line_from_points(&a, &b, &l, &status);
    Record2d line(l, GTypeKind::GLine2d, 4), point(GPoint2d{{7, 8}}, GTypeKind::GPoint2d);
    // A weight is set so that the zero symbology word checked below shows that the writer left it
    // out, not that there was nothing to write.
    point.record->symbology.lineWeight = 9;
    // The shift has a z part of 5, which a 2D line cannot hold. The line (1, 2) to (4, 6) becomes
    // (11, 2) to (14, 6).
    Transform3d shift = la_translation(la_vector(10, 0, 5));
    ConvWritten wl, wp;
    write(GC_GLine2dToTELV_LINE, line, &wl, &shift);
    write(GC_GPoint2dToTELV_LINE, point, &wp);
    ASSERT_EQ(wl.count, 1);
    EXPECT_EQ(telv_type(wl[0]), 3);
    double u = dgn_output_uors();
    Point2d s{}, e{};
    // Taken from the record after the write, so it shows the geometry the writer has already
    // moved.
    GeomRef placed{line.record->geometry, line.record->kind};
    c2d_end_points(&placed, &s, &e, &status);
    EXPECT_NEAR(s.x, 11, 1e-12); // the caller's record was placed
    ASSERT_EQ(wp.count, 1);
    EXPECT_EQ(telv_get<std::uint16_t>(wp[0], TELV_SYMBOLOGY), 0);
    EXPECT_EQ(design_point(wp[0], TELV_LINE_START).z, design_point(wp[0], TELV_LINE_END).z);
    EXPECT_EQ(std::lround(design_point(wl[0], TELV_LINE_END).z - design_point(wl[0], TELV_LINE_START).z), 0);
    // The shift and the file's origin cancel in the difference, leaving 14 - 11 = 3 working units
    // times the design units in one.
    EXPECT_EQ(std::lround(design_point(wl[0], TELV_LINE_END).x - design_point(wl[0], TELV_LINE_START).x),
              std::lround(3 * u));
    append(wl);
    append(wp);
    reopen();
    ConvRead rl(true), rp(true);
    conv_read_next(GC_TELV_LINEToGLine2d, &rl);
    ASSERT_EQ(rl.count, 1);
    ASSERT_EQ(rl[0]->kind, GTypeKind::GLine2d);
    GeomRef back{rl[0]->geometry, rl[0]->kind};
    c2d_end_points(&back, &s, &e, &status);
    EXPECT_NEAR(s.x, 11, 1e-6);
    EXPECT_NEAR(s.y, 2, 1e-6);
    EXPECT_NEAR(e.x, 14, 1e-6);
    EXPECT_NEAR(e.y, 6, 1e-6);
    EXPECT_EQ(rl[0]->level, 4);
    // The same reader serves both elements: the one written from the point comes back as a
    // GPoint2d, not as a line without length.
    conv_read_next(GC_TELV_LINEToGLine2d, &rp);
    ASSERT_EQ(rp.count, 1);
    EXPECT_EQ(rp[0]->kind, GTypeKind::GPoint2d);
    std::string logged = log_.drain();
    EXPECT_NE(logged.find("Converted GLine2d to 1 TELV_LINE\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Converted GPoint2d to 1 TELV_LINE\n"), std::string::npos) << logged;
}

// The angle fields count 360000 to the degree, so 10 degrees is 3600000. The sweep takes its sign
// from the sense: 10 to 350 clockwise is 20 degrees back through 0, hence -7200000, not +340
// degrees.
TEST_F(Writers2d, ArcSweepFollowsTheOrientation) {
    create(3);
    struct Case {
        double start, end;
        int sense;
        std::int32_t start_field, sweep_field;
    } cases[] = {
        {10 * degree, 350 * degree, -1, 3600000, -7200000}, // clockwise: -20 degrees
        {350 * degree, 10 * degree, 1, 126000000, 7200000}, // counterclockwise: +20 degrees
        {10 * degree, 100 * degree, 1, 3600000, 32400000},
        {100 * degree, 10 * degree, -1, 36000000, -32400000},
    };
    for (const Case &c : cases) {
        Record2d r(arc(c.start, c.end, c.sense), GTypeKind::GArc2d);
        ConvWritten w;
        write(GC_GArc2dToTELV_ELLIPSE, r, &w);
        ASSERT_EQ(w.count, 1);
        EXPECT_EQ(telv_type(w[0]), 16);
        // One unit of slack, since converting radians to whole units can land just beside the
        // exact count.
        EXPECT_NEAR(telv_get<std::int32_t>(w[0], TELV_ARC_START), c.start_field, 1);
        EXPECT_NEAR(telv_get<std::int32_t>(w[0], TELV_ARC_SWEEP), c.sweep_field, 1);
        // Picks the third case, 10 to 100 degrees counterclockwise. The whole circle would reach
        // down to y = 18 and right to x = 12; this arc stays above y = 20 and ends at x = 10 + 2
        // cos 10, about 11.97.
        if (c.sweep_field == 32400000) { // the range is the arc's, not the whole circle's
            Point3d centre = la_point(10, 20, 0);
            std::int32_t middle[3];
            dgn_points_to_design(1, &centre.x, middle);
            EXPECT_GT(telv_get<std::int32_t>(w[0], TELV_RANGE + 4), middle[1]); // low y: 20 + 2 sin 10
            EXPECT_LT(telv_get<std::int32_t>(w[0], TELV_RANGE + 12), middle[0] + 2 * dgn_output_uors()); // high x
        }
    }
}

// A full turn is 360 * 360000 = 129600000, negative for the clockwise sense. The half axes are 3
// and 0.5 * 3 = 1.5 working units. How the rotation is stored depends on the output's dimension,
// so both seeds are run.
TEST_F(Writers2d, EllipseSweepAndRotationByOrientationAndOutput) {
    GEllipse2d e{};
    e.center = {1, 2};
    e.majorAxis = {0, 3}; // 90 degrees
    e.axisRatio = 0.5;
    for (int dimension : {2, 3}) {
        create(dimension);
        for (int sense : {1, -1}) {
            e.sense = sense;
            Record2d r(e, GTypeKind::GEllipse2d);
            ConvWritten w;
            write(GC_GEllipse2dToTELV_ELLIPSE, r, &w);
            ASSERT_EQ(w.count, 1);
            EXPECT_EQ(telv_type(w[0]), 15);
            EXPECT_EQ(telv_get<std::int32_t>(w[0], TELV_ARC_SWEEP), sense < 0 ? -129600000 : 129600000);
            double u = dgn_output_uors();
            EXPECT_NEAR(telv_get<double>(w[0], TELV_ELLIPSE_PRIMARY), 3 * u, 1e-6);
            EXPECT_NEAR(telv_get<double>(w[0], TELV_ELLIPSE_SECONDARY), 1.5 * u, 1e-6);
            std::int32_t words[4];
            for (int i = 0; i < 4; ++i)
                words[i] = telv_get<std::int32_t>(w[0], TELV_ELLIPSE_ROTATION + 4 * i);
            if (dimension == 2) {
                // In a 2D output the first word is a plain angle, 90 * 360000. The other three are
                // zero, which one OR of them proves.
                EXPECT_EQ(words[0], 32400000);
                EXPECT_EQ(words[1] | words[2] | words[3], 0);
            } else {
                double m[3][3];
                // In a 3D output the four words are a quaternion. As a matrix, its first column is
                // where x goes, here (0, 1, 0), and the last entry shows that z stays put.
                dgn_matrix_from_quaternion(words, m);
                EXPECT_NEAR(m[0][0], 0, 1e-6); // x goes to y
                EXPECT_NEAR(m[1][0], 1, 1e-6);
                EXPECT_NEAR(m[2][2], 1, 1e-6);
            }
        }
        // The output is given up before the next round creates another under the same path.
        // TearDown's later remove may then find no file, and its result is ignored.
        dgn_end_work();
        std::remove(path_.c_str());
    }
}

TEST_F(Writers2d, RectangleIsAClosedShapeOfFiveVertices) {
    create(3);
    // Corner (1, 1), direction +x, 4 long and 2 high, so the corners run (1, 1), (5, 1), (5, 3),
    // (1, 3) and back to the first.
    GRectangle2d rect{{1, 1}, {1, 0}, 4, 2};
    Record2d r(rect, GTypeKind::GRectangle2d);
    Transform3d turn = la_rotation_2d(pi / 2);
    ConvWritten w;
    write(GC_GRectangle2dToTELV_SHAPE, r, &w, &turn);
    ASSERT_EQ(w.result, 1);
    ASSERT_EQ(w.count, 1);
    EXPECT_EQ(telv_type(w[0]), 6);
    ASSERT_EQ(telv_get<std::int16_t>(w[0], TELV_VERTEX_COUNT), 5);
    // Vertices lie 12 bytes apart, three 32-bit integers each, so the fifth starts at 4 * 12.
    Point3d first = design_point(w[0], TELV_VERTICES), last = design_point(w[0], TELV_VERTICES + 4 * 12);
    EXPECT_EQ(first.x, last.x);
    EXPECT_EQ(first.y, last.y);
    double u = dgn_output_uors();
    Point3d third = design_point(w[0], TELV_VERTICES + 2 * 12); // (5, 3) turned: (-3, 5)
    Point3d origin{};
    // Converts the zero point in place, the same buffer being input and output. Subtracting it
    // removes the file's origin from the vertices.
    dgn_doubles_to_design(1, &origin.x, &origin.x);
    EXPECT_NEAR(third.x - origin.x, -3 * u, 1);
    EXPECT_NEAR(third.y - origin.y, 5 * u, 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(design_point(w[0], TELV_VERTICES + 12 * static_cast<std::size_t>(i)).z, origin.z);
    EXPECT_NE(log_.drain().find("Converted GRectangle2d to 1 TELV_SHAPE\n"), std::string::npos);
}

TEST_F(Writers2d, LineStringsAndBsplinesRoundTripThroughTheReaders) {
    create(3);
    Point2d ring[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 0}};
    GLineString2d s{};
    // The points get their own c2d_alloc block because the record takes them over; the stack array
    // could not be released with it.
    s.points = static_cast<Point2d *>(c2d_alloc(sizeof ring));
    std::copy(ring, ring + 4, s.points);
    s.pointCount = 4;
    s.closureClass = 2;
    Record2d string(s, GTypeKind::GLineString2d);
    ConvWritten ws;
    write(GC_GLineString2dToTELV_LINESTRING, string, &ws);
    ASSERT_EQ(ws.count, 1);
    EXPECT_EQ(telv_type(ws[0]), 6); // closed: a SHAPE
    append(ws);
    // The poles lie at z = 3 so that flattening shows: the stored z values below must be those of
    // z = 0.
    const Point3d poles[4] = {{0, 0, 3}, {1, 2, 3}, {3, 2, 3}, {4, 0, 3}};
    GeomRef solid, flat;
    ASSERT_EQ(MakeBspCurveGeometry(3, 0, nullptr, 4, poles, nullptr, 0, 0, 0, &solid), 1);
    ASSERT_EQ(TransformGeometryItem(solid, nullptr, 1, &flat), 1);
    FreeGeometry(solid);
    ASSERT_EQ(flat.kind, GTypeKind::GBspCurve2d);
    // The record's copy of the structure now shares the arrays of flat, so FreeGeometry on flat
    // would take them away from under it.
    Record2d curve(*static_cast<GBspCurve2d *>(flat.geometry), GTypeKind::GBspCurve2d);
    c2d_free(flat.geometry); // its arrays went on to the record
    ConvWritten wb;
    write(GC_GBspCurve2dToTELV_BSPCURHDR, curve, &wb);
    ASSERT_EQ(wb.count, 1);
    ASSERT_EQ(telv_type(wb[0]), 27);
    const std::int32_t *stored = wb[0]->lib.components.poles;
    ASSERT_NE(stored, nullptr);
    std::int32_t origin[3];
    const Point3d zero{0, 0, 0};
    dgn_points_to_design(1, &zero.x, origin);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(stored[3 * i + 2], origin[2]); // z = 0
    EXPECT_EQ(dgn_write_complex_element(wb[0], 0), 0);
    reopen();
    ConvRead back(true), bspline(true);
    // The reads follow the order of writing, the shape first and the B-spline second, each with
    // the reader for the element type written.
    conv_read_next(GC_TELV_SHAPEToGLineString2d, &back);
    ASSERT_EQ(back.count, 1);
    ASSERT_EQ(back[0]->kind, GTypeKind::GLineString2d);
    auto &read = *static_cast<GLineString2d *>(back[0]->geometry);
    ASSERT_EQ(read.pointCount, 4u);
    EXPECT_NEAR(read.points[2].x, 2, 1e-6);
    EXPECT_NEAR(read.points[2].y, 2, 1e-6);
    conv_read_next(GC_TELV_BSPCURHDRToGBspCurve2d, &bspline);
    ASSERT_EQ(bspline.count, 1);
    ASSERT_EQ(bspline[0]->kind, GTypeKind::GBspCurve2d);
    auto &c = *static_cast<GBspCurve2d *>(bspline[0]->geometry);
    ASSERT_EQ(c.poleCount, 4u);
    EXPECT_NEAR(c.poles[2].x, 3, 1e-6);
    EXPECT_NEAR(c.poles[2].y, 2, 1e-6);
}
