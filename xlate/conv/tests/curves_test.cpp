// The 3D curve element readers on elements written with dgnfile and read back: lines, line
// strings and shapes, ellipses and arcs, B-spline curves, curves and complex strings, with
// their messages.
#include "xlate/conv/tests/conv_test.h"

#include "xlate/conv/convcurves.h"
#include "xlate/conv/convgeom.h"
#include "platform/geomlib/tests/expect.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
// Angles are stored as whole numbers, 360000 to the degree; a full turn, 129600000, still fits in
// 32 bits.
constexpr std::int32_t one_degree = 360000;
// No rotation: the first component is the largest 32-bit integer, which stands for 1.0, and the
// other three are zero.
constexpr std::int32_t unit_quaternion[4] = {2147483647, 0, 0, 0};

// An ellipse (type 15) or arc (16) about (cx, cy, 0) with the axes in design units.
std::unique_ptr<TelvElement> ellipse_element(int type, double primary, double secondary, std::int32_t start,
                                             std::int32_t sweep, const std::int32_t quaternion[4] = unit_quaternion) {
    auto e = dgn_fresh(type);
    telv_put<std::int32_t>(e.get(), TELV_ARC_START, start);
    telv_put<std::int32_t>(e.get(), TELV_ARC_SWEEP, sweep);
    telv_put<double>(e.get(), TELV_ELLIPSE_PRIMARY, primary);
    telv_put<double>(e.get(), TELV_ELLIPSE_SECONDARY, secondary);
    // Four 32-bit components, stored 4 bytes apart.
    for (int i = 0; i < 4; ++i)
        telv_put<std::int32_t>(e.get(), TELV_ELLIPSE_ROTATION + 4 * i, quaternion[i]);
    // The centre is the same for every ellipse here: x is 1000 and y and z are 0, in design units,
    // as doubles 8 bytes apart.
    for (int i = 0; i < 3; ++i)
        telv_put<double>(e.get(), TELV_ELLIPSE_ORIGIN + 8 * i, i == 0 ? 1000.0 : 0.0);
    // The larger axis plus one covers the ellipse however it is turned in its plane, and makes up
    // for a fraction lost in the cast. Axes of 200 and 100 give r = 201 and an x range of 799 to
    // 1201.
    std::int32_t r = static_cast<std::int32_t>(std::max(primary, secondary)) + 1;
    dgn_set_range(e.get(), {1000 - r, -r, 0, 1000 + r, r, 0});
    return e;
}

// A B-spline curve header with its poles (and knots) attached for writing.
std::unique_ptr<TelvElement> bspline_element(int order, bool closed, const std::vector<std::int32_t> &poles,
                                             const std::vector<std::int32_t> &knots = {}) {
    auto h = dgn_fresh(27);
    // The low bits hold the order less 2 and 0x80 marks a closed curve: order 3, closed, is stored
    // as 0x81.
    telv_put<std::uint16_t>(h.get(), TELV_BSP_FLAGS, static_cast<std::uint16_t>((order - 2) | (closed ? 0x80 : 0)));
    // The vector holds x, y and z for each pole, so 12 numbers are 4 poles.
    telv_put<std::int16_t>(h.get(), TELV_BSP_POLES, static_cast<std::int16_t>(poles.size() / 3));
    telv_put<std::int16_t>(h.get(), TELV_BSP_KNOTS, static_cast<std::int16_t>(knots.size()));
    TelvComponents &c = h->lib.components;
    // The arrays hang on the element until CurveInput has written it and calls
    // dgn_release_components. An element built here should therefore appear only once in a
    // CurveInput list.
    c.poles = new std::int32_t[poles.size()];
    std::copy(poles.begin(), poles.end(), c.poles);
    if (!knots.empty()) {
        c.knots = new std::int32_t[knots.size()];
        std::copy(knots.begin(), knots.end(), c.knots);
    }
    // A B-spline curve stays within the hull of its poles, so their range also covers the curve.
    dgn_set_range(h.get(), poles);
    return h;
}

// A design file of the elements (headers with what is attached), opened, its seed elements read.
class CurveInput {
  public:
    // Writes the elements to a temporary file and opens it again, leaving the reader just before
    // the first of them. Checks use EXPECT because the ASSERT macros return from the function,
    // which a constructor does not allow.
    explicit CurveInput(const std::vector<TelvElement *> &elements) : path_(dgn_temp("curves.dgn")) {
        DgnHeader header;
        EXPECT_EQ(dgn_create_output(dgn_seed(3).c_str(), path_.c_str(), &header), 0);
        for (TelvElement *e : elements) {
            int type = telv_type(e);
            // These types carry components that must be written after their header, which takes
            // the complex writer; the others are a single element.
            bool complex = type == 12 || type == 14 || type == 27;
            EXPECT_EQ(complex ? dgn_write_complex_element(e, 0) : dgn_write_element(e, 0), 0) << type;
            dgn_release_components(e);
        }
        // The output has to be finished before the same path is opened for input.
        EXPECT_EQ(dgn_write_header_and_finish(&header), 0);
        EXPECT_EQ(dgn_open_input(path_.c_str()), 0);
        auto skip = std::make_unique<TelvElement>();
        // The seed file put three elements of its own in front; once they are read past, the next
        // read gives the first element of the test.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(dgn_read_element(skip.get(), 0), 0);
    }
    // The library's work on the file ends before the file is removed.
    ~CurveInput() {
        dgn_end_work();
        std::remove(path_.c_str());
    }

  private:
    std::string path_;
};

// Expected position in master units, taken through the library's conversion with no
// transformation. It is used while a CurveInput is open.
Point3d master(std::int32_t x, std::int32_t y, std::int32_t z) {
    const std::int32_t design[3] = {x, y, z};
    Point3d p;
    dgn_points_to_master(1, design, nullptr, &p.x);
    return p;
}

// Coordinates in master units read back from design units.
void expect_master(const Point3d &got, const Point3d &want) { expect_near(got, want, 1e-9); }

// The map serves the members of complex strings, which are looked up by element name. Shapes,
// ellipses and curves have no entry, as the tests pass their readers to conv_read_next directly.
class CurveReaders : public ConvEntryTest {
  protected:
    CurveReaders()
        : ConvEntryTest({{"TELV_LINE", &GC_TELV_LINEToGLine},
                         {"TELV_LINESTRING", &GC_TELV_LINESTRINGToGLineString},
                         {"TELV_ARC", &GC_TELV_ARCToGArc},
                         {"TELV_BSPCURHDR", &GC_TELV_BSPCURHDRToGBspCurve},
                         {"TELV_CPLXSTR", &GC_TELV_CPLXSTRToGComplexString}}) {}
};

} // namespace

TEST_F(CurveReaders, LinesAndZeroLengthLines) {
    auto line = conv_line_element({0, 0, 0, 3000, 4000, 0});
    auto dot = conv_line_element({500, 500, 500, 500, 500, 500});
    // Three reads need three elements, so the plain line is listed twice: once to be read as it is
    // and once through the transformation.
    CurveInput input({line.get(), dot.get(), line.get()});
    ConvRead a, b, c;
    conv_read_next(GC_TELV_LINEToGLine, &a);
    ASSERT_EQ(a.result, 1);
    ASSERT_EQ(a.count, 1);
    ASSERT_EQ(a[0]->kind, GTypeKind::GLine);
    expect_master(conv_start_of(a[0]), master(0, 0, 0));
    expect_master(conv_end_of(a[0]), master(3000, 4000, 0));
    conv_read_next(GC_TELV_LINEToGLine, &b);
    ASSERT_EQ(b.count, 1);
    // Both ends are (500, 500, 500), so the line reader gives a point; its message, checked at the
    // end, says GPoint as well.
    EXPECT_EQ(b[0]->kind, GTypeKind::GPoint);
    // The transformation maps both points before the geometry is built.
    const double shift[16] = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    conv_read_next(GC_TELV_LINEToGLine, &c, shift);
    ASSERT_EQ(c.count, 1);
    // The move of 5 is in master units, so it is added after the conversion from design units.
    Point3d want = master(0, 0, 0);
    want.x += 5;
    expect_master(conv_start_of(c[0]), want);
    EXPECT_NE(log_.drain().find("Converted TELV_LINE to 1 GPoint\n"), std::string::npos);
}

TEST_F(CurveReaders, LineStringsAndShapes) {
    struct Case {
        int type;
        std::vector<std::int32_t> xyz;
        GTypeKind kind;
        std::uint32_t points; // line strings
        // 1 is an open string and 2 a closed one. The last two rows leave it 0 because they do not
        // stay line strings: three equal vertices collapse to a point, and (0,0,0), (0,0,0),
        // (100,0,0) has only two different ones, which make a line.
        int closure;
    } cases[] = {
        {4, {0, 0, 0, 100, 0, 0, 100, 100, 0}, GTypeKind::GLineString, 3, 1},
        {6, {0, 0, 0, 100, 0, 0, 100, 100, 0}, GTypeKind::GLineString, 4, 2},          // closed by a copy
        {6, {0, 0, 0, 100, 0, 0, 100, 100, 0, 0, 0, 0}, GTypeKind::GLineString, 4, 2}, // already closed
        {4, {7, 7, 7, 7, 7, 7, 7, 7, 7}, GTypeKind::GPoint, 0, 0},
        {4, {0, 0, 0, 0, 0, 0, 100, 0, 0}, GTypeKind::GLine, 0, 0},
    };
    // This vector owns the elements; raw only borrows them, in the same order, for CurveInput.
    std::vector<std::unique_ptr<TelvElement>> elements;
    std::vector<TelvElement *> raw;
    for (Case &c : cases) {
        elements.push_back(conv_points_element(c.type, c.xyz));
        raw.push_back(elements.back().get());
    }
    CurveInput input(raw);
    // The second pass over the cases matches each with its element because the file keeps the
    // order of writing.
    for (Case &c : cases) {
        ConvRead r;
        conv_read_next(c.type == 6 ? GC_TELV_SHAPEToGLineString : GC_TELV_LINESTRINGToGLineString, &r);
        ASSERT_EQ(r.result, 1);
        ASSERT_EQ(r.count, 1);
        ASSERT_EQ(r[0]->kind, c.kind);
        if (c.kind == GTypeKind::GLineString) {
            auto *s = static_cast<GLineString *>(r[0]->geometry);
            EXPECT_EQ(s->pointCount, c.points);
            EXPECT_EQ(s->closureClass, c.closure);
        }
    }
}

// A string of n vertices gives n - 1 segments: 1 vertex gives none, 4 vertices give 3, and the
// shape, which already returns to its start, gives its 3 sides.
TEST_F(CurveReaders, LineStringSegments) {
    auto single = conv_points_element(4, {5, 5, 5});
    auto with_zero = conv_points_element(4, {0, 0, 0, 100, 0, 0, 100, 0, 0, 100, 100, 0});
    auto shape = conv_points_element(6, {0, 0, 0, 100, 0, 0, 100, 100, 0, 0, 0, 0});
    CurveInput input({single.get(), with_zero.get(), shape.get()});
    ConvRead one, segments, sides;
    conv_read_next(GC_TELV_LINESTRINGToGLine, &one);
    // Having no segments is a success with a count of 0 and a null array, and it is still logged
    // as a conversion to 0 records.
    EXPECT_EQ(one.result, 1);
    EXPECT_EQ(one.count, 0);
    EXPECT_EQ(one.records, nullptr);
    conv_read_next(GC_TELV_LINESTRINGToGLine, &segments);
    ASSERT_EQ(segments.count, 3); // the zero-length segment gives a line too
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(segments[i]->kind, GTypeKind::GLine);
    // The middle segment runs from (100, 0, 0) to itself. It stays a GLine, whereas a line element
    // of no length becomes a GPoint.
    expect_master(conv_start_of(segments[1]), conv_end_of(segments[1]));
    conv_read_next(GC_TELV_SHAPEToGLine, &sides);
    EXPECT_EQ(sides.count, 3);
    std::string logged = log_.drain();
    EXPECT_NE(logged.find("Converted TELV_LINESTRING to 0 GType\n"), std::string::npos);
    EXPECT_NE(logged.find("Converted TELV_LINESTRING to 3 GType\n"), std::string::npos);
    EXPECT_EQ(logged.find("Warning"), std::string::npos);
}

TEST_F(CurveReaders, VertexCountsMustFitTheElement) {
    auto e = conv_points_element(4, {0, 0, 0, 100, 0, 0});
    CurveInput input({e.get()});
    // The element is read from the file once and its vertex count is then altered in memory, while
    // the two vertices behind it stay the same.
    auto read = std::make_unique<TelvElement>();
    ASSERT_EQ(dgn_read_element(read.get(), 0), 0);
    // Starts at -1 so that the 0 expected after the first call must have been written by the
    // reader.
    int count = -1;
    GType **records = nullptr;
    // No vertices: message 7; more vertices than its words hold, or a negative count: message 8.
    for (std::int16_t n : {std::int16_t(0), std::int16_t(3), std::int16_t(-2), std::int16_t(32000)}) {
        // The element holds two vertices: 3 is the first count too many, 32000 is far beyond it,
        // and 0 and -2 are the empty and negative cases.
        telv_put<std::int16_t>(read.get(), TELV_VERTEX_COUNT, n);
        EXPECT_EQ(GC_TELV_LINESTRINGToGLineString(read.get(), nullptr, &count, &records), 0) << n;
        EXPECT_EQ(count, 0);
        EXPECT_EQ(records, nullptr);
    }
    // The count is still 32000 from the last pass of the loop, so the segment reader must refuse
    // it too.
    EXPECT_EQ(GC_TELV_LINESTRINGToGLine(read.get(), nullptr, &count, &records), 0);
    // No vertices: no segments, and no array of -1 slots.
    telv_put<std::int16_t>(read.get(), TELV_VERTEX_COUNT, 0);
    // The same count of 0 that the line string reader refuses is a success here, with nothing to
    // hand out.
    EXPECT_EQ(GC_TELV_LINESTRINGToGLine(read.get(), nullptr, &count, &records), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(records, nullptr);
    std::string logged = log_.drain();
    EXPECT_NE(logged.find("Error: Line string without vertices\n"), std::string::npos);
    EXPECT_NE(logged.find("Error: Could not build the geometry of element TELV_LINESTRING\n"), std::string::npos);
    // A null element is refused at once.
    EXPECT_EQ(GC_TELV_LINEToGLine(nullptr, nullptr, &count, &records), 0);
}

TEST_F(CurveReaders, EllipsesAndArcs) {
    // Four zeros have no length and so describe no rotation; the reader must fail and name the
    // element in its message.
    const std::int32_t no_rotation[4] = {0, 0, 0, 0};
    // The rows go from the full ellipse to what it shrinks to. An arc with a sweep of 360 degrees
    // counts as an ellipse, two zero axes leave a point, and one zero axis leaves a line.
    struct Case {
        int type;
        double primary, secondary;
        std::int32_t start, sweep;
        const std::int32_t *quaternion;
        int result;
        GTypeKind kind;
    } cases[] = {
        {15, 200, 100, 0, 0, unit_quaternion, 1, GTypeKind::GEllipse}, // an ellipse: sweep 0
        {16, 200, 100, 10 * one_degree, 360 * one_degree, unit_quaternion, 1, GTypeKind::GEllipse},
        {16, 200, 100, 0, -90 * one_degree, unit_quaternion, 1, GTypeKind::GArc},
        {16, 0, 0, 0, 90 * one_degree, unit_quaternion, 1, GTypeKind::GPoint},
        {16, 200, 0, 0, 90 * one_degree, unit_quaternion, 1, GTypeKind::GLine},
        {15, 200, 100, 0, 0, no_rotation, 0, GTypeKind(0)},
    };
    std::vector<std::unique_ptr<TelvElement>> elements;
    std::vector<TelvElement *> raw;
    for (Case &c : cases) {
        elements.push_back(ellipse_element(c.type, c.primary, c.secondary, c.start, c.sweep, c.quaternion));
        raw.push_back(elements.back().get());
    }
    CurveInput input(raw);
    for (Case &c : cases) {
        ConvRead r;
        // Only the ellipse rows, type 15, go to the ellipse reader; a full-turn arc keeps type 16
        // and must become an ellipse in the arc reader.
        conv_read_next(c.type == 15 ? GC_TELV_ELLIPSEToGEllipse : GC_TELV_ARCToGArc, &r);
        ASSERT_EQ(r.result, c.result) << c.sweep;
        // The failing row has no kind to compare, and no record to look at either.
        if (!c.result) {
            EXPECT_EQ(r.count, 0);
            continue;
        }
        ASSERT_EQ(r[0]->kind, c.kind) << c.sweep;
        if (c.kind == GTypeKind::GArc) {
            auto *arc = static_cast<GArc *>(r[0]->geometry);
            // The row sweeps -90 degrees from 0. The reader keeps the angles rising, 0 to pi / 2,
            // and turns the normal over instead, so the arc still covers the same quarter.
            EXPECT_NEAR(arc->startAngle, 0, 1e-12);
            EXPECT_NEAR(arc->endAngle, pi / 2, 1e-9);
            EXPECT_LT(arc->normal.z, 0); // turned round with the sweep
        }
        if (c.kind == GTypeKind::GEllipse) {
            auto *e = static_cast<GEllipse *>(r[0]->geometry);
            expect_master(e->center, master(1000, 0, 0));
            // Secondary over primary axis: 100 / 200.
            EXPECT_NEAR(e->axisRatio, 0.5, 1e-12);
            // The major axis is in master units, so the 200 design units are divided by the number
            // of them in one master unit.
            EXPECT_NEAR(la_length(la_as_vector(e->majorAxis)), 200 / dgn_input_uors(), 1e-12);
        }
    }
    EXPECT_NE(log_.drain().find("Error: Element TELV_ELLIPSE has no rotation\n"), std::string::npos);
}

TEST_F(CurveReaders, BsplineCurves) {
    // Four poles at the corners of a square, in order round it; the first and last are different
    // points, which tells the open curve from the closed one.
    std::vector<std::int32_t> four{0, 0, 0, 1000, 0, 0, 1000, 1000, 0, 0, 1000, 0};
    auto open = bspline_element(3, false, four);
    auto closed = bspline_element(3, true, four);
    // Three evenly spaced inner knots: 536870912 is 2 to the power 29, and the others are two and
    // three times that.
    auto closed_with_knots = bspline_element(3, true, four, {536870912, 1073741824, 1610612736});
    // An order of 4 needs at least four poles and this curve has two, so its geometry cannot be
    // built.
    auto few = bspline_element(4, false, {0, 0, 0, 1000, 0, 0});
    auto after = conv_line_element({0, 0, 0, 1, 1, 1});
    CurveInput input({open.get(), closed.get(), closed_with_knots.get(), few.get(), after.get()});
    ConvRead a, b, c, d;
    conv_read_next(GC_TELV_BSPCURHDRToGBspCurve, &a);
    ASSERT_EQ(a.count, 1);
    ASSERT_EQ(a[0]->kind, GTypeKind::GBspCurve);
    // The open curve begins at its first pole and ends at its last.
    expect_master(conv_start_of(a[0]), master(0, 0, 0));
    expect_master(conv_end_of(a[0]), master(0, 1000, 0));
    conv_read_next(GC_TELV_BSPCURHDRToGBspCurve, &b);
    ASSERT_EQ(b.count, 1);
    auto *periodic = static_cast<GBspCurve *>(b[0]->geometry);
    // Closed and without stored knots, the curve comes out periodic, and its end meets its start.
    EXPECT_EQ(periodic->periodicFlag, 1);
    expect_master(conv_start_of(b[0]), conv_end_of(b[0]));
    conv_read_next(GC_TELV_BSPCURHDRToGBspCurve, &c);
    ASSERT_EQ(c.count, 1);
    // The same closed poles with knots of their own give a curve that is not flagged periodic.
    EXPECT_EQ(static_cast<GBspCurve *>(c[0]->geometry)->periodicFlag, 0);
    conv_read_next(GC_TELV_BSPCURHDRToGBspCurve, &d);
    EXPECT_EQ(d.result, 0);
    // The next element is the line, type 3, not a leftover pole element: a reader that fails must
    // still consume the components of its header, or the following read would start in the middle
    // of the curve.
    EXPECT_EQ(conv_next_type(), 3); // the components were read past
    EXPECT_NE(log_.drain().find("Error: Could not build the geometry of element TELV_BSPCURHDR\n"), std::string::npos);
}

TEST_F(CurveReaders, Curves) {
    // Two extra points at each end; the curve's own points lie between.
    auto curve = conv_points_element(11,
                                     {-200, 0, 0, -100, 0, 0, 0, 0, 0, 100, 100, 0, 200, 0, 0, 300, 0, 0, 400, 0, 0});
    // Four points are just the two extra ones at each end, so no point of the curve itself is left
    // and the reader must fail.
    auto too_short = conv_points_element(11, {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0});
    CurveInput input({curve.get(), curve.get(), too_short.get()});
    ConvRead spline, string, none;
    conv_read_next(GC_TELV_CURVEToGBspCurve, &spline);
    ASSERT_EQ(spline.count, 1);
    ASSERT_EQ(spline[0]->kind, GTypeKind::GBspCurve);
    // Of the seven points the middle three count: (0, 0), (100, 100) and (200, 0). The spline must
    // start and end on the outer two of these, not at -200 and 400.
    expect_master(conv_start_of(spline[0]), master(0, 0, 0));
    expect_master(conv_end_of(spline[0]), master(200, 0, 0));
    conv_read_next(GC_TELV_CURVEToGLineString, &string);
    ASSERT_EQ(string.count, 1);
    ASSERT_EQ(string[0]->kind, GTypeKind::GLineString);
    // Seven points less the four extra ones.
    EXPECT_EQ(static_cast<GLineString *>(string[0]->geometry)->pointCount, 3u);
    conv_read_next(GC_TELV_CURVEToGBspCurve, &none);
    EXPECT_EQ(none.result, 0);
    EXPECT_NE(log_.drain().find("Error: Could not build the geometry of element TELV_CURVE\n"), std::string::npos);
}

TEST_F(CurveReaders, ComplexStrings) {
    auto l1 = conv_line_element({0, 0, 0, 1000, 0, 0});
    auto l2 = conv_line_element({1000, 1000, 0, 1000, 0, 0}); // backwards
    auto l3 = conv_line_element({1000, 1000, 0, 0, 1000, 0});
    auto dot = conv_line_element({1000, 1000, 0, 1000, 1000, 0}); // a point: no member of the chain
    // The path is (0, 0), (1000, 0), (1000, 1000), (0, 1000). It joins up only if the second line
    // is turned round and the dot is left out.
    auto chain = conv_complex_element(12, {l1.get(), l2.get(), dot.get(), l3.get()});
    auto far1 = conv_line_element({0, 0, 0, 100, 0, 0});
    auto far2 = conv_line_element({5000, 0, 0, 6000, 0, 0});
    // The first line ends at x = 100 and the second starts at 5000, a gap of 4900 design units.
    auto gapped = conv_complex_element(12, {far1.get(), far2.get()});
    auto after = conv_line_element({7, 7, 7, 8, 8, 8});
    CurveInput input({chain.get(), gapped.get(), after.get()});
    ConvRead made, split;
    conv_read_next(GC_TELV_CPLXSTRToGComplexString, &made);
    ASSERT_EQ(made.result, 1);
    ASSERT_EQ(made.count, 1);
    ASSERT_EQ(made[0]->kind, GTypeKind::GComplexString);
    auto *cs = static_cast<GComplexString *>(made[0]->geometry);
    // Four elements were written, but the dot does not count.
    EXPECT_EQ(cs->memberCount, 3u);
    expect_master(conv_start_of(made[0]), master(0, 0, 0));
    // The end of the last line. Had the second line not been turned round, the chain could not
    // lead there.
    expect_master(conv_end_of(made[0]), master(0, 1000, 0));
    // Members too far apart for a chain are bridged by lines: a chain of three.
    conv_read_next(GC_TELV_CPLXSTRToGComplexString, &split);
    ASSERT_EQ(split.result, 1);
    ASSERT_EQ(split.count, 1);
    EXPECT_EQ(static_cast<GComplexString *>(split[0]->geometry)->memberCount, 3u);
    // Both complex strings were read with all their members, so the line after them is next.
    EXPECT_EQ(conv_next_type(), 3);
    EXPECT_NE(log_.drain().find("Converted TELV_CPLXSTR to 1 GComplexString\n"), std::string::npos);
}

TEST_F(CurveReaders, UnchainableComplexStringsHandOutTheirMembers) {
    // Five design units apart: within the tolerance of ten, so no line bridges the gap, yet
    // the members do not meet: the chain cannot be built and the records come out one by one.
    auto l1 = conv_line_element({0, 0, 0, 1000, 0, 0});
    // Starts at x = 1005, where the line before it ends at 1000.
    auto l2 = conv_line_element({1005, 0, 0, 1005, 1000, 0});
    auto shape = conv_complex_element(12, {l1.get(), l2.get()});
    auto after = conv_line_element({7, 7, 7, 8, 8, 8});
    CurveInput input({shape.get(), after.get()});
    ConvRead r;
    conv_read_next(GC_TELV_CPLXSTRToGComplexString, &r);
    // Failing to form a chain is not a failure of the reader: it reports success, with two records
    // in place of one.
    ASSERT_EQ(r.result, 1);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r[0]->kind, GTypeKind::GLine);
    EXPECT_EQ(r[1]->kind, GTypeKind::GLine);
    // The second line keeps its own start at 1005; it is not pulled over to meet the first.
    expect_master(conv_start_of(r[1]), master(1005, 0, 0));
    EXPECT_EQ(conv_next_type(), 3);
    // The warning is the only sign, besides the count, that the members are loose.
    EXPECT_NE(log_.drain().find("Warning: The members of element TELV_CPLXSTR do not form a complex string"),
              std::string::npos);
}
