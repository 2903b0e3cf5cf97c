// The cone readers and writer: CONE elements written with dgnfile and read as cones,
// projections, ruled surfaces, points and lines; cone records written back and read again.
#include "xlate/conv/tests/conv_test.h"

#include "xlate/conv/convcone.h"
#include "xlate/conv/convcurves.h"
#include "platform/geomlib/tests/expect.h"

#include <cmath>

namespace {

// Master units of a design-unit point of the open input or output.
Point3d master_of(const Point3d &design) {
    Point3d p;
    // The address of x is passed as an array of doubles, so this relies on x, y and z lying one
    // after another in Point3d.
    dgn_doubles_to_master(1, &design.x, nullptr, &p.x);
    return p;
}

// The cast is unchecked: the record's kind must be GCone, which most callers assert first.
const GCone &cone_of(const GType *r) { return *static_cast<const GCone *>(r->geometry); }
// The length of the major axis is the radius only while the axis ratio is 1; for a true ellipse it
// is the larger semi-axis.
double radius_of(const GEllipse &e) { return la_length(la_as_vector(e.majorAxis)); }

// The entity map gets a single row, but the tests call the entry points directly, the projection
// and assembly readers among them, which have no row here.
class ConeReaders : public ConvEntryTest {
  protected:
    ConeReaders() : ConvEntryTest({{"TELV_CONE", &GC_TELV_CONEToGCone}}) {}
};

// Writes cone records into an output and reads its elements back.
class ConeWriter : public ConvOutputTest {
  protected:
    ConeWriter() : ConvOutputTest({{"TELV_CONE", &GC_TELV_CONEToGCone}}, "cones.dgn") {}
    // Converts the record and writes each resulting element to the open output. The elements stay
    // in `out`, so a test can inspect them afterwards until ConvWritten frees them. A refused
    // record leaves the count at -1, so the loop writes nothing.
    void write(const GType *record, ConvWritten *out) {
        out->result = GC_GConeToTELVElements(const_cast<GType *>(record), nullptr, &out->count, &out->elements);
        for (int i = 0; i < out->count; ++i)
            EXPECT_EQ(dgn_write_element((*out)[i], 0), 0);
    }
};

// A cone record over a copy of the cone geometry.
GType *cone_record(const GCone &cone) {
    // The record gets its own copy of the geometry, so that GTypeFree can release it later without
    // touching the caller's cone, which lives on the stack.
    GeomRef copy;
    GCone shell = cone;
    EXPECT_EQ(CopyGeometry({&shell, GTypeKind::GCone}, &copy), 1);
    GType *r = gtype_new(GTypeKind::GCone, copy.geometry);
    r->symbology.symbologyCode = 13;
    return r;
}

// Compares two cones by value. Boundary circles are compared by centre and radius only, so circles
// that start at different angles still count as the same.
void expect_same_cone(const GCone &a, const GCone &b) {
    expect_near(a.base.center, b.base.center, 1e-6);
    expect_near(a.base.normal, b.base.normal, 1e-6);
    EXPECT_NEAR(radius_of(a.base), radius_of(b.base), 1e-6);
    EXPECT_NEAR(a.sinHalfAngle, b.sinHalfAngle, 1e-9);
    EXPECT_NEAR(a.cosHalfAngle, b.cosHalfAngle, 1e-9);
    EXPECT_NEAR(a.vMax, b.vMax, 1e-6);
    // A fatal failure here leaves only this helper, before the loop could index past the shorter
    // boundary array.
    ASSERT_EQ(a.boundaryCount, b.boundaryCount);
    for (std::uint32_t i = 0; i < a.boundaryCount; ++i) {
        // The first member of each boundary is taken to be an ellipse without a check of its kind.
        const auto &ea = *static_cast<const GEllipse *>(a.boundaries[i].members[0].geometry);
        const auto &eb = *static_cast<const GEllipse *>(b.boundaries[i].members[0].geometry);
        expect_near(ea.center, eb.center, 1e-6);
        EXPECT_NEAR(radius_of(ea), radius_of(eb), 1e-6);
    }
}

} // namespace

TEST_F(ConeReaders, ZeroRadiiGiveAPointOrALine) {
    // Both radii are 0 in each element, so only the centres decide: equal ones give a point, and
    // ones 5000 apart give a line.
    auto dot = conv_cone_element(1, {100, 0, 0}, 0, {100, 0, 0}, 0);
    auto stick = conv_cone_element(1, {100, 0, 0}, 0, {100, 0, 5000}, 0);
    ConvInput input({dot.get(), stick.get()});
    ConvRead p, l;
    conv_read_next(GC_TELV_CONEToGCone, &p);
    ASSERT_EQ(p.count, 1);
    EXPECT_EQ(p[0]->kind, GTypeKind::GPoint);
    // A row-major 4x4 matrix with the translation in the last column, here 5 along x. The 5 is
    // added after the conversion below, so it counts in master units.
    const double shift[16] = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    conv_read_next(GC_TELV_CONEToGCone, &l, shift);
    ASSERT_EQ(l.count, 1);
    ASSERT_EQ(l[0]->kind, GTypeKind::GLine);
    Point3d start = master_of({100, 0, 0});
    start.x += 5; // mapped like every reader's lines
    expect_near(conv_start_of(l[0]), start, 1e-9);
}

TEST_F(ConeReaders, EndsInEitherOrderReadTheSameWithBothCircles) {
    // The same truncated cone stored twice with its ends exchanged; the reader has to choose the
    // base by radius, not by position in the element.
    auto cone = conv_cone_element(5, {0, 0, 0}, 2000, {0, 0, 9000}, 1000);
    auto swapped = conv_cone_element(5, {0, 0, 9000}, 1000, {0, 0, 0}, 2000);
    ConvInput input({cone.get(), swapped.get()});
    ConvRead a, b;
    conv_read_next(GC_TELV_CONEToGCone, &a);
    conv_read_next(GC_TELV_CONEToGCone, &b);
    ASSERT_EQ(a.count, 1);
    ASSERT_EQ(b.count, 1);
    ASSERT_EQ(a[0]->kind, GTypeKind::GCone);
    ASSERT_EQ(b[0]->kind, GTypeKind::GCone);
    expect_same_cone(cone_of(a[0]), cone_of(b[0]));
    const GCone &c = cone_of(a[0]);
    double s = conv_master_scale();
    // The base is the wide end at the origin; the top lies along its normal.
    expect_near(c.base.center, master_of({0, 0, 0}), 1e-9);
    expect_near(c.base.normal, {0, 0, 1}, 1e-9);
    EXPECT_NEAR(radius_of(c.base), 2000 * s, 1e-9);
    EXPECT_NEAR(c.vMax, 9000 * s, 1e-9);
    // The radius changes by 1000 over a height of 9000, so the slant is about 9055.4, the cosine
    // about 0.9939 and the sine about -0.1104.
    double slant = std::hypot(1000.0, 9000.0);
    EXPECT_NEAR(c.cosHalfAngle, 9000 / slant, 1e-12);
    EXPECT_NEAR(c.sinHalfAngle, -1000 / slant, 1e-12); // the radius shrinks along the normal
    ASSERT_EQ(c.boundaryCount, 2u);
    const auto &base = *static_cast<const GEllipse *>(c.boundaries[0].members[0].geometry);
    const auto &top = *static_cast<const GEllipse *>(c.boundaries[1].members[0].geometry);
    expect_near(base.center, c.base.center, 1e-9);
    expect_near(top.center, master_of({0, 0, 9000}), 1e-9);
    EXPECT_NEAR(radius_of(top), 1000 * s, 1e-9);
    EXPECT_NE(log_.drain().find("Converted TELV_CONE to 1 GCone\n"), std::string::npos);
}

TEST_F(ConeReaders, PointedConesHaveNoBoundariesAndTheFlagTurnsTheCosine) {
    auto pointed = conv_cone_element(3, {0, 0, 9000}, 0, {0, 0, 0}, 2000);
    // Differs from the first cone only in the high bit of the word, which must show up as a
    // negative cosine and nothing else checked here.
    auto inside = conv_cone_element(0x8003, {0, 0, 9000}, 0, {0, 0, 0}, 2000);
    auto below = conv_cone_element(3, {0, 0, -9000}, 0, {0, 0, 0}, 2000); // apex behind the circle
    ConvInput input({pointed.get(), inside.get(), below.get()});
    ConvRead a, b, c;
    conv_read_next(GC_TELV_CONEToGCone, &a);
    conv_read_next(GC_TELV_CONEToGCone, &b);
    conv_read_next(GC_TELV_CONEToGCone, &c);
    // The loop goes over pointers because ConvRead owns its records and cannot be copied.
    for (const ConvRead *r : {&a, &b, &c}) {
        ASSERT_EQ(r->count, 1);
        ASSERT_EQ((*r)[0]->kind, GTypeKind::GCone);
        EXPECT_EQ(cone_of((*r)[0]).boundaryCount, 0u);
        EXPECT_EQ(cone_of((*r)[0]).boundaries, nullptr);
    }
    EXPECT_GT(cone_of(a[0]).cosHalfAngle, 0);
    EXPECT_LT(cone_of(b[0]).cosHalfAngle, 0);
    // The computed apex must fall on the stored centre of radius 0 whatever the sign of the cosine
    // and whichever side of the circle it lies on.
    for (const ConvRead *r : {&a, &b, &c}) {
        Point3d apex;
        int status = CL_OK;
        cl_cone_apex(&cone_of((*r)[0]), &apex, &status);
        ASSERT_EQ(status, CL_OK);
        expect_near(apex, master_of({0, 0, r == &c ? -9000.0 : 9000.0}), 1e-9);
    }
}

TEST_F(ConeReaders, ObliqueEndsGiveAProjectionOrARuledSurface) {
    // The circles lie in the xy plane while the axis runs along (3000, 0, 9000), so the ends are
    // not square to the axis. Equal radii then give a projection, and unequal ones a ruled
    // surface, even when one of them is 0.
    auto cylinder = conv_cone_element(1, {0, 0, 0}, 1000, {3000, 0, 9000}, 1000);
    auto cone = conv_cone_element(5, {0, 0, 0}, 1000, {3000, 0, 9000}, 2000);
    auto pointed = conv_cone_element(3, {0, 0, 0}, 0, {3000, 0, 9000}, 2000);
    auto right = conv_cone_element(1, {0, 0, 0}, 1000, {0, 0, 9000}, 1000);
    // Each read takes the next element, so the order here must match the order of the reads below.
    ConvInput input({cylinder.get(), cone.get(), pointed.get(), right.get()});
    ConvRead p, r, q, only;
    conv_read_next(GC_TELV_CONEToGCone, &p);
    ASSERT_EQ(p.count, 1);
    ASSERT_EQ(p[0]->kind, GTypeKind::GProjection);
    auto &projection = *static_cast<const GProjection *>(p[0]->geometry);
    ASSERT_EQ(projection.profile->kind, GTypeKind::GEllipse);
    Point3d from = master_of({0, 0, 0}), to = master_of({3000, 0, 9000});
    const auto &profile = *static_cast<const GEllipse *>(projection.profile->geometry);
    expect_near(profile.center, from, 1e-9);
    expect_near(la_add(profile.center, la_as_vector(projection.direction)), to, 1e-9); // swept onto the other end
    EXPECT_EQ(projection.profileNormalFlag, 0);
    conv_read_next(GC_TELV_CONEToGCone, &r);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0]->kind, GTypeKind::GRuled);
    conv_read_next(GC_TELV_CONEToGCone, &q);
    ASSERT_EQ(q.count, 1);
    ASSERT_EQ(q[0]->kind, GTypeKind::GRuled);
    auto &ruled = *static_cast<const GRuled *>(q[0]->geometry);
    EXPECT_EQ(ruled.curve1->kind, GTypeKind::GBspCurve); // the apex and the circle as b-splines
    EXPECT_EQ(ruled.curve2->kind, GTypeKind::GBspCurve);
    // A right cylinder, sent through the projection reader instead of the cone reader. Its sweep
    // runs along the circle's normal, so the flag is 1, where the oblique cylinder had 0.
    conv_read_next(GC_TELV_CONEToGProjection, &only);
    ASSERT_EQ(only.count, 1);
    ASSERT_EQ(only[0]->kind, GTypeKind::GProjection);
    EXPECT_EQ(static_cast<const GProjection *>(only[0]->geometry)->profileNormalFlag, 1);
}

TEST_F(ConeReaders, AssemblyKeepsConesAndReportsNoFailedDecomposition) {
    auto cone = conv_cone_element(5, {0, 0, 0}, 2000, {0, 0, 9000}, 1000);
    auto oblique = conv_cone_element(1, {0, 0, 0}, 1000, {3000, 0, 9000}, 1000);
    ConvInput input({cone.get(), oblique.get()});
    ConvRead a, b;
    conv_read_next(GC_TELV_CONEToGTypeForAssembly, &a);
    ASSERT_EQ(a.count, 1);
    EXPECT_EQ(a[0]->kind, GTypeKind::GCone);
    conv_read_next(GC_TELV_CONEToGTypeForAssembly, &b);
    ASSERT_EQ(b.count, 1);
    EXPECT_EQ(b[0]->kind, GTypeKind::GProjection); // an oblique projection does not decompose
    // The oblique projection is kept whole, and that must not be logged as a failure.
    EXPECT_EQ(log_.drain().find("assembly decomposition"), std::string::npos);
}

TEST_F(ConeWriter, ConesWithTwoEndsAndPointedConesRoundTrip) {
    // Read from a file of their own, then written into the output and read again.
    std::vector<GType *> read;
    {
        // SetUp has already opened the output, and ConvInput creates and opens a file of its own,
        // so that work is ended first.
        dgn_end_work();
        auto cone = conv_cone_element(5, {0, 0, 0}, 2000, {0, 0, 9000}, 1000);
        auto inside = conv_cone_element(0x8005, {0, 0, 0}, 1000, {0, 0, 9000}, 2000);
        auto pointed = conv_cone_element(3, {0, 0, 9000}, 0, {0, 0, 0}, 2000);
        auto cylinder = conv_cone_element(1, {0, 0, 0}, 1000, {0, 0, 9000}, 1000);
        ConvInput input({cone.get(), inside.get(), pointed.get(), cylinder.get()});
        for (int i = 0; i < 4; ++i) {
            ConvRead r;
            conv_read_next(GC_TELV_CONEToGCone, &r);
            ASSERT_EQ(r.count, 1);
            read.push_back(r.records[0]);
            // The record now belongs to `read`. With the count at 0 the destructor of ConvRead
            // frees only the array, and the record is freed at the end of the test.
            r.count = 0;
        }
    }
    // The output is created afresh, and only after the block above, because the destructor of
    // ConvInput ends all design-file work.
    ASSERT_EQ(dgn_create_output(dgn_seed(3).c_str(), path_.c_str(), &header_), 0);
    ConvWritten w[4];
    for (int i = 0; i < 4; ++i) {
        write(read[static_cast<std::size_t>(i)], &w[i]);
        ASSERT_EQ(w[i].result, 1) << i;
        ASSERT_EQ(w[i].count, 1);
        EXPECT_EQ(telv_type(w[i][0]), 23);
        EXPECT_TRUE(telv_get<std::uint16_t>(w[i][0], TELV_PROPERTIES) & 0x2000);
    }
    EXPECT_EQ(telv_get<std::uint16_t>(w[0][0], TELV_CONE_WORD), 5);
    EXPECT_EQ(telv_get<std::uint16_t>(w[1][0], TELV_CONE_WORD), 0x8005); // the flag again
    // The pointed cone: the apex first, with radius 0.
    EXPECT_EQ(telv_get<std::uint16_t>(w[2][0], TELV_CONE_WORD), 3);
    EXPECT_EQ(telv_get<double>(w[2][0], TELV_CONE_RADIUS1), 0.0);
    // A centre is three doubles, so offset 16 is its z. The apex was read at 9000 and the circle
    // at 0, hence a difference of 9000.
    EXPECT_NEAR(telv_get<double>(w[2][0], TELV_CONE_CENTRE1 + 16) - telv_get<double>(w[2][0], TELV_CONE_CENTRE2 + 16),
                9000, 1e-6);
    EXPECT_NEAR(telv_get<double>(w[2][0], TELV_CONE_RADIUS2), 2000, 1e-6);
    EXPECT_EQ(telv_get<std::uint16_t>(w[3][0], TELV_CONE_WORD), 1);
    // The smaller end first.
    EXPECT_NEAR(telv_get<double>(w[0][0], TELV_CONE_RADIUS1), 1000, 1e-6);
    // Finishes the output and opens it as the input, past the seed's elements, so the next four
    // reads return the cones in the order written.
    reopen();
    for (int i = 0; i < 4; ++i) {
        ConvRead again;
        conv_read_next(GC_TELV_CONEToGCone, &again);
        ASSERT_EQ(again.count, 1);
        ASSERT_EQ(again[0]->kind, GTypeKind::GCone);
        expect_same_cone(cone_of(again[0]), cone_of(read[static_cast<std::size_t>(i)]));
        GTypeFree(read[static_cast<std::size_t>(i)]);
    }
    std::string logged = log_.drain();
    EXPECT_NE(logged.find("Converted GCone to 1 TELV_CONE\n"), std::string::npos) << logged;
}

TEST_F(ConeWriter, RecordsItCannotWriteAndFlatCones) {
    GCone base{};
    // A circle of radius 2 about the origin with its normal along z. The variants below inherit
    // it, along with a boundary count of 0.
    base.base = GEllipse{{0, 0, 0}, {0, 0, 1}, {2, 0, 0}, 1.0};
    base.uMax = 6.283185307179586;
    base.vMax = 3;
    GCone unbounded = base, elliptic = base, flat = base;
    unbounded.sinHalfAngle = 0, unbounded.cosHalfAngle = 1; // a cylinder without an end
    elliptic.sinHalfAngle = -0.6, elliptic.cosHalfAngle = 0.8;
    // The semi-axes become 2 and 1, so the base is no longer a circle, which is what the writer
    // must refuse.
    elliptic.base.axisRatio = 0.5;
    // With cosine 0 the surface does not rise along the normal at all and lies in the plane of its
    // base.
    flat.sinHalfAngle = 1, flat.cosHalfAngle = 0;
    GType *records[3] = {cone_record(unbounded), cone_record(elliptic), cone_record(flat)};
    ConvWritten a, b, c;
    write(records[0], &a);
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.count, -1);
    write(records[1], &b);
    EXPECT_EQ(b.result, 0);
    // Drained once after both refusals, so the message is looked for in their combined output.
    std::string logged = log_.drain();
    EXPECT_NE(logged.find("The cone record cannot be written"), std::string::npos) << logged;
    write(records[2], &c);
    ASSERT_EQ(c.result, 1);
    ASSERT_EQ(c.count, 1);
    EXPECT_EQ(telv_type(c[0]), 15);
    std::uint16_t properties = telv_get<std::uint16_t>(c[0], TELV_PROPERTIES);
    EXPECT_TRUE(properties & 0x0200);
    EXPECT_TRUE(properties & TELV_PROP_HOLE); // the cosine is not positive
    // The base radius of 2 master units, expressed in the design units of the output.
    EXPECT_NEAR(telv_get<double>(c[0], TELV_ELLIPSE_PRIMARY), 2 * dgn_output_uors(), 1e-6);
    logged = log_.drain();
    EXPECT_NE(logged.find("is flat and is written as an ellipse"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Converted GCone to 1 TELV_ELLIPSE\n"), std::string::npos) << logged;
    // Only the kind is set: a record of another kind must be turned down with 0.
    GType line{};
    line.kind = GTypeKind::GLine;
    ConvWritten refused;
    EXPECT_EQ(GC_GConeToTELVElements(&line, nullptr, &refused.count, &refused.elements), 0);
    for (GType *r : records)
        GTypeFree(r);
}
