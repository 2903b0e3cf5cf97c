// The 3D curve element writers: records written into a design file made from a seed, their
// element fields, and the records the readers make of the file again.
#include "xlate/conv/tests/conv_test.h"

#include "xlate/conv/convcurves.h"
#include "xlate/conv/convgeom.h"
#include "xlate/conv/convwriters.h"
#include "platform/geomlib/tests/expect.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
// 30 * degree and radians(30) multiply in a different order and can differ in the last bit. Tests
// that compare angle fields exactly use radians(); this constant serves where a tolerance or an
// inequality is checked.
constexpr double degree = pi / 180;

// An angle in degrees as radians, the way the arcs of a file are given.
constexpr double radians(double degrees) { return degrees * pi / 180; }

// GDAL's seed with a colour table after its control element: colour c is entry c + 1,
// (c + 1, 254 - c, 7); colour 255 is entry 0, (0, 255, 7).
std::string colour_seed(int dimension) {
    std::vector<std::uint8_t> bytes = dgn_file_bytes(dgn_seed(dimension));
    // The 16-bit count at byte 2 gives the words that follow the first two, so the element's size
    // is (count + 2) * 2 bytes. A count of 766, for example, gives 1536.
    std::size_t control = (static_cast<std::size_t>(dgn_read_u16(&bytes[2])) + 2) * 2;
    // 38 bytes precede the 256 entries of three bytes, 806 bytes in all.
    std::vector<std::uint8_t> table(38 + 768, 0);
    table[0] = 1, table[1] = 5;
    // The same count for the table, low byte first: (806 - 4) / 2 = 401, which is 0x191, so 0x91
    // and then 0x01.
    table[2] = static_cast<std::uint8_t>(((table.size() - 4) / 2) & 0xFF);
    table[3] = static_cast<std::uint8_t>(((table.size() - 4) / 2) >> 8);
    for (int k = 0; k < 256; ++k) {
        table[38 + 3 * k] = static_cast<std::uint8_t>(k);
        table[39 + 3 * k] = static_cast<std::uint8_t>(255 - k);
        table[40 + 3 * k] = 7;
    }
    // Goes in directly behind the control element and pushes the others back. The file then has
    // one element more than the plain seed, which create() adds to its count.
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(control), table.begin(), table.end());
    // The dimension is part of the name, so the 2D and 3D copies do not overwrite each other. The
    // fixture's TearDown removes the file.
    std::string path = dgn_temp("colour_seed" + std::to_string(dimension) + ".dgn");
    dgn_put_file(path, bytes);
    return path;
}

// Gives the packed colour that the table of colour_seed() holds for index c: red in the low byte,
// then green, then blue. Index 3 is entry 4, (4, 251, 7), which packs to 0x07FB04. The two
// functions must change together.
std::uint32_t colour_of_index(int c) {
    int entry = c == 255 ? 0 : c + 1;
    return static_cast<std::uint32_t>(entry) | static_cast<std::uint32_t>(255 - entry) << 8 | 7u << 16;
}

// A record over a geometry the helpers build; released at the end.
struct Record {
    // Takes over the block in g, and the destructor releases it with the record, so a GeomRef can
    // go into one Record and no more.
    GType *record = nullptr;
    explicit Record(const GeomRef &g, int level = 0) {
        // EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_NE(g.geometry, nullptr);
        record = gtype_new(g.kind, g.geometry);
        record->level = level;
        record->symbology.secondColorUnset = 1;
        record->symbology.symbologyCode = 13;
    }
    // Two copies would release one record twice.
    Record(const Record &) = delete;
    ~Record() { GTypeFree(record); }
    template <class T>
    T &geometry() const {
        // Not checked against the record's kind, so the caller must name the right structure.
        return *static_cast<T *>(record->geometry);
    }
};

GeomRef line(const Point3d &a, const Point3d &b) {
    GeomRef g;
    EXPECT_EQ(MakePointOrLine(a, b, &g), 1);
    return g;
}

GeomRef point(const Point3d &p) {
    auto *block = static_cast<GPoint *>(c2d_alloc(sizeof(GPoint)));
    block->position = p;
    return {block, GTypeKind::GPoint};
}

// A line string that keeps every vertex and the closure class it is given.
GeomRef line_string(std::vector<Point3d> points, std::uint8_t closure) {
    // Nothing here compares the closure class with the points. That allows a ring marked as open,
    // a case the round trip test needs.
    auto *s = static_cast<GLineString *>(c2d_alloc(sizeof(GLineString)));
    *s = GLineString{};
    // The points need a block of their own, since the record releases them apart from the caller's
    // vector.
    s->points = static_cast<Point3d *>(c2d_alloc(points.size() * sizeof(Point3d)));
    std::copy(points.begin(), points.end(), s->points);
    s->pointCount = static_cast<std::uint32_t>(points.size());
    s->closureClass = closure;
    return {s, GTypeKind::GLineString};
}

// An elliptical arc about (10, 20, 0) in the xy plane: half axes radius along x and half of that
// along y, so 2 and 1 by default. The angles are stored as given, so a test may pass a start
// beyond the end, a negative start or 2 pi.
GeomRef arc(double start, double end, double radius = 2.0) {
    auto *a = static_cast<GArc *>(c2d_alloc(sizeof(GArc)));
    *a = GArc{};
    a->center = {10, 20, 0};
    a->normal = {0, 0, 1};
    a->majorAxis = {radius, 0, 0};
    a->axisRatio = 0.5;
    a->startAngle = start;
    a->endAngle = end;
    return {a, GTypeKind::GArc};
}

GeomRef ellipse() {
    GeomRef g;
    // The second and third arguments are the half axes, 4 along y and 1 along z. The ellipse
    // therefore stands upright in the plane x = 1, and its round trip depends on a full 3D
    // rotation.
    EXPECT_EQ(MakeEllipseOrArc({1, 2, 3}, {0, 4, 0}, {0, 0, 1}, 0, 2 * pi, &g), 1);
    return g;
}

// Empty knots or weights go to the library as null: without knots it makes a uniform vector,
// without weights the curve is not rational. Given knots must number poles plus order, as 6 + 4 =
// 10 in the open curve below.
GeomRef bspline(int order, const std::vector<Point3d> &poles, const std::vector<double> &knots,
                const std::vector<double> &weights, bool periodic) {
    GBspCurve curve;
    int status = CL_OK;
    cl_bspcurve_from_poles(poles.data(), weights.empty() ? nullptr : weights.data(),
                           knots.empty() ? nullptr : knots.data(), static_cast<std::uint32_t>(poles.size()), periodic,
                           order, 0, &curve, &status);
    EXPECT_EQ(status, CL_OK);
    // The block receives the structure itself, array pointers included. The local curve is
    // therefore not freed here: its arrays now belong to the block.
    auto *block = static_cast<GBspCurve *>(c2d_alloc(sizeof(GBspCurve)));
    *block = curve;
    return {block, GTypeKind::GBspCurve};
}

// The record is const as a handle only. Writers do change the geometry behind it: a placement
// moves it, and the B-spline writer normalises its knots. Tests that look at the record after a
// write see those changes.
void write(ConverterEntry entry, const Record &r, ConvWritten *out, const Transform3d *placement = nullptr) {
    out->result = entry(r.record, const_cast<Transform3d *>(placement), &out->count, &out->elements);
}

// The tolerance is in working units and leaves room for coordinates that were rounded to whole
// design units in the file.
void expect_point(const Point3d &got, const Point3d &want) { expect_near(got, want, 1e-6); }

// The range is six integers in design units: 0 to 2 are the low x, y, z and 3 to 5 the high ones.
std::int32_t range_at(const TelvElement *e, int i) { return telv_get<std::int32_t>(e, TELV_RANGE + 4 * i); }

// An output made from a seed, into which the tests write what the writers made; then the
// same file as the input, its seed elements read past.
class CurveWriters : public ConvEntryTest {
  protected:
    // The TELV_LINESTRING row is for reading complex strings and shapes, whose member elements are
    // converted through the table. The element a test reads directly gets its converter as an
    // argument.
    CurveWriters() : ConvEntryTest({{"TELV_LINESTRING", &GC_TELV_LINESTRINGToGLineString}}) {}
    void TearDown() override {
        ConvEntryTest::TearDown();
        // seed_ is set only for a copy made by colour_seed(), so the shared seed files are not
        // deleted here.
        for (const std::string &p : {path_, seed_})
            if (!p.empty())
                std::remove(p.c_str());
    }
    // Starts the output from GDAL's seed, or from a copy of it with a colour table.
    void create(int dimension = 3, bool colours = false) {
        dimension_ = dimension;
        seed_ = colours ? colour_seed(dimension) : "";
        path_ = dgn_temp("writers.dgn");
        ASSERT_EQ(dgn_create_output((colours ? seed_ : dgn_seed(dimension)).c_str(), path_.c_str(), &header_), 0);
        // The elements reopen() has to pass over: 12 or 3 by dimension, and one more for the
        // inserted colour table.
        seed_elements_ = (dimension == 2 ? 12 : 3) + (colours ? 1 : 0);
    }
    // Writes the elements in the order the writer returned them, which keeps a complex string's
    // header ahead of its members.
    void append(const ConvWritten &w) {
        ASSERT_EQ(w.result, 1);
        for (int i = 0; i < w.count; ++i) {
            int type = telv_type(w[i]);
            // These types carry components that have to be written along with them. Types 12 and
            // 14 are not among them, since their members are elements of their own in w.
            bool complex = type == 18 || type == 19 || type == 24 || type == 27;
            EXPECT_EQ(complex ? dgn_write_complex_element(w[i], 0) : dgn_write_element(w[i], 0), 0) << type;
        }
    }
    // Finishes the output and opens it as the input.
    void reopen() {
        // The output must be finished before its path is opened as input, so nothing can be
        // appended after this. Past the seed's elements, reads return the test's elements in the
        // order they were appended.
        ASSERT_EQ(dgn_write_header_and_finish(&header_), 0);
        ASSERT_EQ(dgn_open_input(path_.c_str()), 0);
        auto skip = std::make_unique<TelvElement>();
        for (int i = 0; i < seed_elements_; ++i)
            ASSERT_EQ(dgn_read_element(skip.get(), 0), 0);
    }
    DgnHeader header_;
    std::string path_, seed_;
    int dimension_ = 3, seed_elements_ = 3;
    // The library reports counted during the last write in the range test, carried from its
    // measuring run to its failing one.
    unsigned long reports_ = 0;
};

} // namespace

TEST_F(CurveWriters, LinesAndPointsRoundTrip) {
    create();
    Record a(line({0, 0, 0}, {3, 4, 5}), 5), p(point({1, 2, 3}), 6);
    // Colour and weight are set so that the zero symbology word below proves the point writer
    // leaves them out.
    p.record->symbology.color = 0x00FFFFFF;
    p.record->symbology.lineWeight = 9;
    ConvWritten wa, wp;
    write(GC_GLineToTELV_LINE, a, &wa);
    write(GC_GPointToTELV_LINE, p, &wp);
    ASSERT_EQ(wa.count, 1);
    EXPECT_EQ(telv_type(wa[0]), 3);
    EXPECT_EQ(telv_get<std::uint16_t>(wa[0], TELV_PROPERTIES), 0x0200);
    ASSERT_EQ(wp.count, 1);
    EXPECT_EQ(telv_type(wp[0]), 3);
    // A point sets no symbology; its two ends are the point.
    EXPECT_EQ(telv_get<std::uint16_t>(wp[0], TELV_SYMBOLOGY), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(telv_get<std::int32_t>(wp[0], TELV_LINE_START + 4 * i),
                  telv_get<std::int32_t>(wp[0], TELV_LINE_END + 4 * i));
    // The range is the two points'.
    double uors = dgn_output_uors();
    // High minus low, so the file's origin cancels: 3 working units in x and 4 in y.
    EXPECT_EQ(range_at(wa[0], 3) - range_at(wa[0], 0), static_cast<std::int32_t>(3 * uors));
    EXPECT_EQ(range_at(wa[0], 4) - range_at(wa[0], 1), static_cast<std::int32_t>(4 * uors));
    append(wa);
    append(wp);
    reopen();
    ConvRead ra, rp;
    conv_read_next(GC_TELV_LINEToGLine, &ra);
    ASSERT_EQ(ra.count, 1);
    ASSERT_EQ(ra[0]->kind, GTypeKind::GLine);
    expect_point(conv_start_of(ra[0]), {0, 0, 0});
    expect_point(conv_end_of(ra[0]), {3, 4, 5});
    EXPECT_EQ(ra[0]->level, 5);
    // The same reader as for the line: an element whose two ends are equal comes back as a GPoint.
    conv_read_next(GC_TELV_LINEToGLine, &rp);
    ASSERT_EQ(rp.count, 1);
    ASSERT_EQ(rp[0]->kind, GTypeKind::GPoint);
    expect_point(static_cast<GPoint *>(rp[0]->geometry)->position, {1, 2, 3});
    EXPECT_EQ(rp[0]->level, 6);
    std::string logged = log_.drain();
    EXPECT_NE(logged.find("Converted GLine to 1 TELV_LINE\n"), std::string::npos);
    EXPECT_NE(logged.find("Converted GPoint to 1 TELV_LINE\n"), std::string::npos);
}

TEST_F(CurveWriters, LineStringsAndShapesRoundTrip) {
    create();
    const std::vector<Point3d> open{{0, 0, 0}, {1, 0, 0}, {1, 1, 1}};
    const std::vector<Point3d> ring{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}};
    // closure is the class given to the record, and closure_read the class the reader reports.
    // They differ in the last case: a LINESTRING element whose ends meet comes back as class 2,
    // although it was written from class 1.
    struct Case {
        std::vector<Point3d> points;
        std::uint8_t closure;
        int type;
        int closure_read;
    } cases[] = {
        {open, 1, 4, 1},
        {ring, 2, 6, 2}, // closed: a SHAPE
        {ring, 1, 4, 2}, // open by its byte though its ends meet: a LINESTRING
    };
    for (Case &c : cases) {
        Record r(line_string(c.points, c.closure));
        ConvWritten w;
        write(GC_GLineStringToTELV_LINESTRING, r, &w);
        ASSERT_EQ(w.count, 1);
        EXPECT_EQ(telv_type(w[0]), c.type);
        EXPECT_EQ(telv_get<std::int16_t>(w[0], TELV_VERTEX_COUNT), static_cast<std::int16_t>(c.points.size()));
        append(w);
    }
    reopen();
    for (Case &c : cases) {
        ConvRead r;
        // conv_read_next takes whatever element comes next, so the cases are read in the order
        // written, each with the reader for its type.
        conv_read_next(c.type == 6 ? GC_TELV_SHAPEToGLineString : GC_TELV_LINESTRINGToGLineString, &r);
        ASSERT_EQ(r.count, 1);
        ASSERT_EQ(r[0]->kind, GTypeKind::GLineString);
        auto &s = *static_cast<GLineString *>(r[0]->geometry);
        ASSERT_EQ(s.pointCount, c.points.size());
        EXPECT_EQ(s.closureClass, c.closure_read);
        for (std::size_t i = 0; i < c.points.size(); ++i)
            expect_point(s.points[i], c.points[i]);
    }
}

// A line string above CONV_MAX_VERTICES becomes a header followed by pieces, each starting on the
// last vertex of the one before. 600 vertices make 531 + 70 = 601 stored ones, as the joint is
// stored twice.
TEST_F(CurveWriters, LongLineStringsAreWrittenWholeInPieces) {
    create();
    std::vector<Point3d> points;
    // x grows by 0.5 at every step, so no two vertices are equal and a lost, doubled or swapped
    // one shows up in the comparison.
    for (int i = 0; i < 600; ++i)
        points.push_back({i * 0.5, (i % 7) * 0.25, static_cast<double>(i % 3)});
    std::vector<Point3d> ring = points;
    ring.push_back(ring.front());
    Record open(line_string(points, 1), 9), closed(line_string(ring, 2), 9);
    open.record->symbology.lineWeight = 3;
    ConvWritten wo, wc;
    write(GC_GLineStringToTELV_LINESTRING, open, &wo);
    write(GC_GLineStringToTELV_LINESTRING, closed, &wc);
    ASSERT_EQ(wo.count, 3); // the header and two pieces of 531 and 70 vertices
    EXPECT_EQ(telv_type(wo[0]), 12);
    EXPECT_EQ(telv_get<std::int16_t>(wo[0], TELV_MEMBER_COUNT), 2);
    EXPECT_EQ(telv_get<std::int16_t>(wo[1], TELV_VERTEX_COUNT), CONV_MAX_VERTICES);
    EXPECT_EQ(telv_get<std::int16_t>(wo[2], TELV_VERTEX_COUNT), 600 - CONV_MAX_VERTICES + 1);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(telv_type(wo[i]), 4);
        // The level byte holds the level in its low bits, and the high bit marks a member: 0x80 |
        // 9 is 137.
        EXPECT_EQ(telv_get<std::uint8_t>(wo[i], TELV_LEVEL), 0x80 | 9); // members of the complex string
        EXPECT_EQ(telv_get<std::uint16_t>(wo[i], TELV_SYMBOLOGY), telv_get<std::uint16_t>(wo[0], TELV_SYMBOLOGY));
    }
    ASSERT_GE(wc.count, 2);
    EXPECT_EQ(telv_type(wc[0]), 14); // closed: a complex shape
    append(wo);
    append(wc);
    reopen();
    // The pointers double as the choice of reader: the open string was written as a complex
    // string, the ring as a complex shape.
    for (const auto *want : {&points, &ring}) {
        ConvRead r;
        conv_read_next(want == &points ? GC_TELV_CPLXSTRToGComplexString : GC_TELV_CPLXSHAPEToGComplexString, &r);
        ASSERT_EQ(r.count, 1);
        ASSERT_EQ(r[0]->kind, GTypeKind::GComplexString);
        EXPECT_EQ(r[0]->level, 9);
        // Every vertex comes back, in order; the pieces share their ends.
        auto &chain = *static_cast<GComplexString *>(r[0]->geometry);
        std::vector<Point3d> got;
        for (std::uint32_t m = 0; m < chain.memberCount; ++m) {
            ASSERT_EQ(chain.members[m].kind, GTypeKind::GLineString);
            auto &s = *static_cast<GLineString *>(chain.members[m].geometry);
            // Each piece after the first begins with the vertex its predecessor ended on, so that
            // one is dropped: 531 + 69 = 600.
            got.insert(got.end(), s.points + (m ? 1 : 0), s.points + s.pointCount);
        }
        ASSERT_EQ(got.size(), want->size());
        for (std::size_t i = 0; i < got.size(); ++i)
            expect_point(got[i], (*want)[i]);
    }
    // The 3 counts elements, the header and its two pieces, not strings.
    EXPECT_NE(log_.drain().find("Converted GLineString to 3 TELV_CPLXSTR\n"), std::string::npos);
}

TEST_F(CurveWriters, EllipsesAndArcsRoundTrip) {
    create();
    Record e(ellipse()), a(arc(30 * degree, 120 * degree));
    ConvWritten we, wa;
    write(GC_GEllipseToTELV_ELLIPSE, e, &we);
    write(GC_GArcToTELV_ELLIPSE, a, &wa);
    ASSERT_EQ(we.count, 1);
    EXPECT_EQ(telv_type(we[0]), 15);
    // Half axes in design units, 4 and 1 working units, as ellipse() builds them.
    EXPECT_NEAR(telv_get<double>(we[0], TELV_ELLIPSE_PRIMARY), 4 * dgn_output_uors(), 1e-9);
    EXPECT_NEAR(telv_get<double>(we[0], TELV_ELLIPSE_SECONDARY), 1 * dgn_output_uors(), 1e-9);
    ASSERT_EQ(wa.count, 1);
    EXPECT_EQ(telv_type(wa[0]), 16);
    append(we);
    append(wa);
    reopen();
    ConvRead re, ra;
    conv_read_next(GC_TELV_ELLIPSEToGEllipse, &re);
    ASSERT_EQ(re.count, 1);
    ASSERT_EQ(re[0]->kind, GTypeKind::GEllipse);
    auto &got = *static_cast<GEllipse *>(re[0]->geometry);
    auto &want = e.geometry<GEllipse>();
    expect_point(got.center, want.center);
    expect_point(got.majorAxis, want.majorAxis);
    expect_point(got.normal, want.normal);
    EXPECT_NEAR(got.axisRatio, want.axisRatio, 1e-9);
    conv_read_next(GC_TELV_ARCToGArc, &ra);
    ASSERT_EQ(ra.count, 1);
    ASSERT_EQ(ra[0]->kind, GTypeKind::GArc);
    auto &arc_got = *static_cast<GArc *>(ra[0]->geometry);
    EXPECT_NEAR(arc_got.startAngle, 30 * degree, 1e-7);
    EXPECT_NEAR(arc_got.endAngle, 120 * degree, 1e-7);
    // The ends are compared as points too, which would reveal a wrong rotation or axis even where
    // the angles agree.
    expect_point(conv_start_of(ra[0]), conv_start_of(a.record));
    expect_point(conv_end_of(ra[0]), conv_end_of(a.record));
}

TEST_F(CurveWriters, ArcAngleFields) {
    create();
    // Units in a radian: 180 / pi degrees of 360000 units each.
    constexpr double units = 57.29577951308232 * 360000;
    struct Case {
        double start, end;
        std::int32_t start_field, sweep_field;
    } cases[] = {
        {radians(350), radians(10), 125999999, 7200000}, // a positive sweep of 20 degrees
        {radians(90), radians(180), 90 * 360000, 90 * 360000},
        {-0.5, 0.5, 119286759, static_cast<std::int32_t>(1.0 * units)}, // -0.5 is 2 pi - 0.5
        {(32400000 - 1e-6) / units, pi, 32399999, 32400000},            // a hair below a unit
        {2 * pi, pi / 2, 129600000, 32400000},                          // 2 pi stays 2 pi
    };
    for (Case &c : cases) {
        // The fields are compared exactly because the writer cuts off fractions. 2 pi - 0.5 comes
        // to about 119286759.7 units and is stored as 119286759, and 350 degrees falls just short
        // of 126000000. Rounding to the nearest unit would fail these cases.
        Record r(arc(c.start, c.end));
        ConvWritten w;
        write(GC_GArcToTELV_ELLIPSE, r, &w);
        ASSERT_EQ(w.count, 1);
        EXPECT_EQ(telv_get<std::int32_t>(w[0], TELV_ARC_START), c.start_field) << c.start;
        EXPECT_EQ(telv_get<std::int32_t>(w[0], TELV_ARC_SWEEP), c.sweep_field) << c.start;
    }
    // The range of 350 to 10 degrees passes through 0 degrees, the far end of the major axis.
    Record wrap(arc(350 * degree, 10 * degree));
    ConvWritten w;
    write(GC_GArcToTELV_ELLIPSE, wrap, &w);
    std::int32_t far[3];
    // The end of the major axis at 0 degrees, (10 + 2, 20). Neither end of the arc lies there, so
    // a range taken from the two end points would stop short of it.
    const double end[3] = {12, 20, 0};
    dgn_points_to_design(1, end, far);
    EXPECT_EQ(range_at(w[0], 3), far[0]);
    // The whole ellipse is 2 working units high, while this narrow arc must stay under 1.
    EXPECT_LT(range_at(w[0], 4) - range_at(w[0], 1), static_cast<std::int32_t>(dgn_output_uors()));
}

TEST_F(CurveWriters, EllipseRangeWhenTheLibraryHasNone) {
    create();
    // Count the library's reports of one write, then let the last one (the range's) fail.
    auto range_of = [this](bool fail) {
        Record r(arc(0, 90 * degree));
        ConvWritten w;
        // The library's counter keeps running across calls, so the reports of one write are the
        // difference before and after it.
        unsigned long before = cl_test_reports();
        if (fail)
            cl_test_fail_report(reports_, CL_INVALID);
        write(GC_GArcToTELV_ELLIPSE, r, &w);
        // Clears the failure before anything else calls the library.
        cl_test_fail_report(0, CL_OK);
        reports_ = cl_test_reports() - before;
        std::vector<std::int32_t> range;
        for (int i = 0; i < 6; ++i)
            range.push_back(range_at(w[0], i));
        return range;
    };
    // The run without a failure has to come first, since it sets reports_ for the second.
    std::vector<std::int32_t> measured = range_of(false);
    // With no reports counted there would be no failure to place, and the second run would prove
    // nothing.
    ASSERT_GT(reports_, 0u);
    std::vector<std::int32_t> whole = range_of(true);
    std::int32_t corners[6];
    // Without a measured range the writer falls back on the box of the full ellipse: 10 - 2 to 10
    // + 2 in x and 20 - 1 to 20 + 1 in y.
    const double box[6] = {8, 19, 0, 12, 21, 0}; // the whole ellipse: major 2, minor 1
    dgn_points_to_design(2, box, corners);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(whole[static_cast<std::size_t>(i)], corners[i]) << i;
    EXPECT_GT(measured[0], whole[0]); // the quarter arc alone stays right of the centre
}

TEST_F(CurveWriters, ArcsInA2DOutput) {
    create(2);
    Record up(arc(30 * degree, 120 * degree)), down(arc(30 * degree, 120 * degree));
    // Turned so that the major axis lies along +y. The 2D output stores this as one angle, 90 *
    // 360000.
    up.geometry<GArc>().majorAxis = {0, 2, 0}; // rotated a quarter turn
    auto &flipped = down.geometry<GArc>();
    // Seen from above, an arc about -z runs clockwise. The 2D element expresses that through a
    // negative sweep.
    flipped.normal = {0, 0, -1};
    ConvWritten wu, wd;
    write(GC_GArcToTELV_ELLIPSE, up, &wu);
    write(GC_GArcToTELV_ELLIPSE, down, &wd);
    EXPECT_EQ(telv_get<std::int32_t>(wu[0], TELV_ELLIPSE_ROTATION), 90 * 360000);
    EXPECT_LT(telv_get<std::int32_t>(wd[0], TELV_ARC_SWEEP), 0);
    append(wu);
    append(wd);
    reopen();
    for (const Record *want : {&up, &down}) {
        ConvRead r;
        conv_read_next(GC_TELV_ARCToGArc, &r);
        ASSERT_EQ(r.count, 1);
        ASSERT_EQ(r[0]->kind, GTypeKind::GArc);
        expect_point(conv_start_of(r[0]), conv_start_of(want->record));
        expect_point(conv_end_of(r[0]), conv_end_of(want->record));
    }
}

// Three curves cover the ways knots are stored. In the flags the low bits are the order less 2,
// 0x40 marks weights and 0x80 a closed curve, with 0x10 set in all three: 0x12, 0x92 and 0x51.
TEST_F(CurveWriters, BsplineCurves) {
    create();
    const std::vector<Point3d> six{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, {4, 0, 0}, {5, 0, 0}};
    // Open, order 4, on knots 2 to 7 (normalised when written).
    Record open(bspline(4, six, {2, 2, 2, 2, 3, 5, 7, 7, 7, 7}, {}, false));
    ConvWritten wo;
    write(GC_GBspCurveToTELV_BSPCURHDR, open, &wo);
    ASSERT_EQ(wo.count, 1);
    TelvElement *h = wo[0];
    EXPECT_EQ(telv_type(h), 27);
    EXPECT_EQ(telv_get<std::uint16_t>(h, TELV_BSP_FLAGS), 0x12); // order 4, bit 4
    EXPECT_EQ(telv_get<std::int16_t>(h, TELV_BSP_POLES), 6);
    ASSERT_EQ(telv_get<std::int16_t>(h, TELV_BSP_KNOTS), 2);
    // Refers to the caller's record, whose knots the writer has normalised in place: (3 - 2) / 5 =
    // 0.2 and (5 - 2) / 5 = 0.6.
    auto &ok = open.geometry<GBspCurve>();
    EXPECT_EQ(ok.knots[0], 0.0);
    EXPECT_EQ(ok.knots[4], 0.2);
    EXPECT_EQ(ok.knots[9], 1.0);
    // An open curve stores its knots from index 4: the interior ones.
    EXPECT_EQ(h->lib.components.knots[0], static_cast<std::int32_t>(0.2 * 2147483647.0));
    // Knots are stored as fractions of 2^31 - 1 with the remainder cut off, so the expected value
    // is computed with the same cast.
    EXPECT_EQ(h->lib.components.knots[1], static_cast<std::int32_t>(0.6 * 2147483647.0));
    EXPECT_EQ(h->lib.components.weights, nullptr);

    // Closed (periodic), order 4: knots from index 2, pole count - 1 of them.
    Record closed(
        bspline(4, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {}, {}, true));
    ConvWritten wc;
    write(GC_GBspCurveToTELV_BSPCURHDR, closed, &wc);
    TelvElement *c = wc[0];
    auto &ck = closed.geometry<GBspCurve>();
    EXPECT_EQ(telv_get<std::uint16_t>(c, TELV_BSP_FLAGS), 0x92);
    // Seven poles less one.
    ASSERT_EQ(telv_get<std::int16_t>(c, TELV_BSP_KNOTS), 6);
    EXPECT_EQ(ck.knots[0], 0.0);
    EXPECT_EQ(ck.knots[ck.knotCount - 1], 1.0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(c->lib.components.knots[i], static_cast<std::int32_t>(ck.knots[2 + i] * 2147483647.0)) << i;

    // Rational, moved by the placement: weight 1.0 is stored as 2^31 - 1.
    Record rational(bspline(3, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {}, {1.0, 0.5, 1.0}, false));
    // The placement moves the poles by 10 in x and leaves the weights as they are.
    Transform3d shift = la_translation(la_vector(10, 0, 0));
    ConvWritten wr;
    write(GC_GBspCurveToTELV_BSPCURHDR, rational, &wr, &shift);
    TelvElement *r = wr[0];
    EXPECT_EQ(telv_get<std::uint16_t>(r, TELV_BSP_FLAGS), 0x51);
    EXPECT_EQ(r->lib.components.weights[0], 2147483647);
    // 0.5 * 2147483647 is 1073741823.5, and the fraction is cut off.
    EXPECT_EQ(r->lib.components.weights[1], 1073741823);
    EXPECT_EQ(telv_get<std::int16_t>(r, TELV_BSP_KNOTS), 0);           // clamped uniform: no interior knot
    expect_point(rational.geometry<GBspCurve>().poles[0], {10, 0, 0}); // the caller's record moved

    append(wo);
    append(wc);
    append(wr);
    reopen();
    ConvRead ro, rc, rr;
    conv_read_next(GC_TELV_BSPCURHDRToGBspCurve, &ro);
    ASSERT_EQ(ro.count, 1);
    auto &go = *static_cast<GBspCurve *>(ro[0]->geometry);
    ASSERT_EQ(go.poleCount, 6u);
    // Two knots were stored. The reader puts four zeros before them and four ones after, which
    // makes the ten again.
    ASSERT_EQ(go.knotCount, 10u);
    // A stored knot can be off by one step, about 4.7e-10, which the tolerance of 1e-9 allows.
    for (std::uint32_t i = 0; i < go.knotCount; ++i)
        EXPECT_NEAR(go.knots[i], ok.knots[i], 1e-9) << i;
    // Compares the curves themselves, with samples at both ends and inside each of the three spans
    // that the knots 0.2 and 0.6 make.
    for (double u : {0.0, 0.1, 0.5, 0.77, 1.0}) {
        Point3d p, q;
        int status = CL_OK;
        cl_bspcurve_point(&go, u, &p, &status);
        cl_bspcurve_point(&ok, u, &q, &status);
        expect_point(p, q);
    }
    conv_read_next(GC_TELV_BSPCURHDRToGBspCurve, &rc);
    ASSERT_EQ(rc.count, 1);
    auto &gc = *static_cast<GBspCurve *>(rc[0]->geometry);
    ASSERT_EQ(gc.poleCount, ck.poleCount);
    for (std::uint32_t i = 0; i < gc.poleCount; ++i)
        expect_point(gc.poles[i], ck.poles[i]);
    for (int i = 2; i <= 7; ++i) // the stored knots come back where they were taken from
        EXPECT_NEAR(gc.knots[i], ck.knots[i], 1e-9) << i;
    conv_read_next(GC_TELV_BSPCURHDRToGBspCurve, &rr);
    ASSERT_EQ(rr.count, 1);
    auto &gr = *static_cast<GBspCurve *>(rr[0]->geometry);
    ASSERT_NE(gr.weights, nullptr);
    EXPECT_NEAR(gr.weights[0], 1.0, 1e-9);
    EXPECT_NEAR(gr.weights[1], 0.5, 1e-9);
    // The pole (2, 0, 0) moved by 10: the file holds the placed curve.
    expect_point(gr.poles[2], {12, 0, 0});
    EXPECT_NE(log_.drain().find("Converted GBspCurve to 1 TELV_BSPCURHDR\n"), std::string::npos);
}

TEST_F(CurveWriters, LevelsSymbologyAndHoles) {
    // The colour table is needed here: the writer has to find the index for a colour, and the
    // reader has to turn it back into the same colour.
    create(3, true);
    struct Case {
        int level, written;
    } levels[] = {{0, 0}, {5, 5}, {63, 63}, {64, 1}, {126, 0}, {130, 4}};
    // Levels up to 63 are kept. Above that the remainder by 63 is written: 64 gives 1, 126 gives 0
    // and 130 gives 4.
    for (Case &c : levels) {
        Record r(line({0, 0, 0}, {1, 1, 1}), c.level);
        ConvWritten w;
        write(GC_GLineToTELV_LINE, r, &w);
        EXPECT_EQ(telv_level(w[0]), c.written) << c.level;
        append(w);
    }
    Record styled(line_string({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}, 2), 12);
    GSymbology &s = styled.record->symbology;
    s.color = colour_of_index(3);
    // The fraction is dropped, so 7.9 is written and read back as 7.
    s.lineWeight = 7.9;
    s.lineStyle = 3;
    // With this cleared, the second colour counts and must survive the round trip along with the
    // first.
    s.secondColorUnset = 0;
    s.secondColor = colour_of_index(200);
    styled.record->flags = GTYPE_FLAG_HOLE;
    ConvWritten w;
    write(GC_GLineStringToTELV_LINESTRING, styled, &w);
    // The symbology word holds the colour index in its high byte, the weight in bits 3 to 7 and
    // the style in the low three bits.
    std::uint16_t word = telv_get<std::uint16_t>(w[0], TELV_SYMBOLOGY);
    EXPECT_EQ(word >> 8, 3);
    EXPECT_EQ((word >> 3) & 31, 7);
    EXPECT_EQ(word & 7, 4);
    // Compared with the plain line's 0x0200, the hole flag adds 0x8000. The mask limits the check
    // to the bits of interest, so other property bits may differ.
    EXPECT_EQ(telv_get<std::uint16_t>(w[0], TELV_PROPERTIES) & 0x8A0F, 0x8200 | TELV_PROP_LINKAGES);
    append(w);
    reopen();
    for (Case &c : levels) {
        ConvRead r;
        conv_read_next(GC_TELV_LINEToGLine, &r);
        ASSERT_EQ(r.count, 1);
        // The written level comes back, not the record's own: a record on level 64 returns on
        // level 1.
        EXPECT_EQ(r[0]->level, c.written) << c.level;
    }
    ConvRead r;
    conv_read_next(GC_TELV_SHAPEToGLineString, &r);
    ASSERT_EQ(r.count, 1);
    const GSymbology &got = r[0]->symbology;
    EXPECT_EQ(got.color, colour_of_index(3));
    EXPECT_EQ(got.lineWeight, 7.0);
    EXPECT_EQ(got.lineStyle, 3); // code 3 is written as style 4, which reads as code 3
    EXPECT_EQ(got.secondColorUnset, 0);
    EXPECT_EQ(got.secondColor, colour_of_index(200));
    EXPECT_EQ(r[0]->flags, GTYPE_FLAG_HOLE);
}

// A writer accepts just its own kind, so a line is refused by the five others, and a null record
// by the line writer.
TEST_F(CurveWriters, OtherRecordsAreRefused) {
    create();
    Record a(line({0, 0, 0}, {1, 1, 1}));
    int count = -7;
    // Odd values in count and elements show that a refusal leaves both outputs untouched. The
    // pointer is compared and not followed.
    TelvElement **elements = reinterpret_cast<TelvElement **>(8);
    for (ConverterEntry entry : {&GC_GPointToTELV_LINE, &GC_GLineStringToTELV_LINESTRING, &GC_GEllipseToTELV_ELLIPSE,
                                 &GC_GArcToTELV_ELLIPSE, &GC_GBspCurveToTELV_BSPCURHDR})
        EXPECT_EQ(entry(a.record, nullptr, &count, &elements), 0);
    EXPECT_EQ(GC_GLineToTELV_LINE(nullptr, nullptr, &count, &elements), 0);
    EXPECT_EQ(count, -7);
    EXPECT_EQ(elements, reinterpret_cast<TelvElement **>(8));
    // A refused record leaves no line in the log either.
    EXPECT_EQ(log_.drain(), "");
}
