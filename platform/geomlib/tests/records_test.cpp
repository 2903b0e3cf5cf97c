// Every kind record, 3D and 2D: built, copied, transformed, ranged, archived and read back,
// validated and freed.
#include "platform/geomlib/curvelib1.h"
#include "platform/geomlib/curvelib2d1.h"
#include "platform/geomlib/tests/archive.h"
#include "platform/geomlib/tests/samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

// The kind alone picks the library: c2d_ functions take the 2D records and cl_ functions the 3D
// ones. The helpers below branch on this answer, so a reference with a wrong kind would reach the
// wrong library.
bool is2d(GTypeKind k) { return c2d_is_2d_kind(k); }

// Frees a sample through the library that owns its kind. The check is EXPECT, so a failed free is
// reported with the kind number and the test goes on to release its other records.
void release(GeomRef &r) {
    int st = -1;
    if (is2d(r.kind))
        c2d_free_geom(&r, &st);
    else
        cl_free_geom(&r, &st);
    EXPECT_EQ(st, CL_OK) << int(r.kind);
}

// The fields of a geometry as the library archives them; a point, which the library does not
// archive (its object transfers its coordinates itself), by its three coordinates.
MemoryArchive record_of(const GeomRef &r) {
    // Tests compare records by comparing these archives, so pointers do not matter and nested
    // geometry is included. The helper returns a value, which rules out gtest's ASSERT macros
    // here, since they need a void function.
    MemoryArchive a;
    int st = -1;
    if (r.kind == GTypeKind::GPoint) {
        // The geometry pointer is untyped, so the cast is right only because the kind was tested
        // first.
        const Point3d &p = static_cast<const GPoint *>(r.geometry)->position;
        a.put(&p.x, 8), a.put(&p.y, 8), a.put(&p.z, 8);
        return a;
    }
    if (is2d(r.kind))
        c2d_write_geom(&a, &r, &st);
    else if (cl_is_curve_kind(r.kind))
        cl_curve_write(&a, &r, &st);
    else
        cl_surface_write(&a, &r, &st);
    EXPECT_EQ(st, CL_OK) << int(r.kind);
    return a;
}

// Returns the status instead of checking it, because the truncation test expects these reads to
// fail while the round-trip test expects success.
int read_back(MemoryArchive &a, GTypeKind kind, GeomRef *out) {
    int st = -1;
    // Rewinds the archive, so one stored record can be read again and again, as the truncation
    // loop does.
    a.next = 0;
    if (is2d(kind))
        c2d_read_geom(&a, out, &st);
    else if (cl_is_curve_kind(kind))
        cl_curve_read(&a, out, &st);
    else
        cl_surface_read(&a, out, &st);
    return st;
}

// The caller owns the result and must release it as well as the original. The reference starts out
// zeroed, so a copy that fails without writing to it leaves a null geometry for the caller to
// detect.
GeomRef copy_of(const GeomRef &r) {
    GeomRef c{};
    int st = -1;
    if (is2d(r.kind))
        c2d_copy_geom(&r, &c, &st);
    else
        cl_copy_geom(&r, &c, &st);
    EXPECT_EQ(st, CL_OK);
    return c;
}

// Changes the record in place and hands back the status, since some tests expect a refusal. A 2D
// record gets only what la_transform_2d keeps of the 3D transform, so the caller must choose a
// transform whose plane part makes sense.
int transform(GeomRef &r, const Transform3d &t) {
    int st = -1;
    if (is2d(r.kind)) {
        Transform2d t2 = la_transform_2d(t);
        c2d_transform_geom(&r, &t2, &st);
    } else {
        cl_transform_geom(&r, &t, &st);
    }
    return st;
}

// Starts from a copy of the 3D list and appends the 2D kinds, leaving the shared sample lists
// untouched.
std::vector<GTypeKind> all_kinds() {
    std::vector<GTypeKind> k = sample_kinds3d;
    k.insert(k.end(), sample_kinds2d.begin(), sample_kinds2d.end());
    return k;
}

// Checks that the heap is back where it was at construction (sanitizer builds).
// gtest keeps the storage of its trace stack once used: use it before measuring.
class NoLeak {
  public:
    // The comma operator makes warm_up finish before live_bytes is read, so the storage gtest
    // allocates for its first trace is part of the baseline.
    NoLeak() : before_((warm_up(), live_bytes())) {}
    // Locals are destroyed in reverse order, so the guard must be declared before whatever holds
    // heap memory; otherwise that memory would still be live here. A failed ASSERT leaves the test
    // before its release calls, so in a measuring build a leak may be reported along with it.
    ~NoLeak() {
        // A negative baseline means there is no measurement to compare with, and the check is
        // skipped.
        if (before_ >= 0) {
            EXPECT_EQ(live_bytes(), before_);
        }
    }

  private:
    static void warm_up() { SCOPED_TRACE("warm up"); }
    long long before_;
};

Transform3d rotation(double angle, Direction3d axis) {
    Transform3d t;
    la_rotation(angle, axis, &t);
    return t;
}

// The tolerance is absolute and applies to each coordinate separately, so it suits the small
// coordinates of the samples and would be too strict for very large ones.
void expect_point(const Point3d &a, const Point3d &b, double tol = 1e-11) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The natural parameterisations of the bounded surfaces (curvelib1.h), evaluated here.
Point3d surface_point(const GeomRef &r, double u, double v) {
    // Divides by the length without a test, so the vector must not be zero.
    auto unit = [](Point3d p) {
        double l = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        return Point3d{p.x / l, p.y / l, p.z / l};
    };
    auto cross = [](Point3d a, Point3d b) {
        return Point3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    // Adds each scaled vector to the origin, which is passed by value and so serves as the running
    // sum.
    auto comb = [](Point3d o, std::initializer_list<std::pair<double, Point3d>> terms) {
        for (auto &[s, p] : terms)
            o = {o.x + s * p.x, o.y + s * p.y, o.z + s * p.z};
        return o;
    };
    switch (r.kind) {
    case GTypeKind::GPlane: {
        auto &p = *static_cast<const GPlane *>(r.geometry);
        // x is declared before y because y is built from it. With unit vectors, u and v are
        // lengths in the plane, and y completes a right-handed frame, which matters under a
        // mirror.
        Point3d x = unit(p.refDirection), y = cross(unit(p.normal), x);
        return comb(p.origin, {{u, x}, {v, y}});
    }
    case GTypeKind::GCone: {
        auto &c = *static_cast<const GCone *>(r.geometry);
        // The base radius is not stored as a field: it is the length of the major axis.
        double radius = std::sqrt(c.base.majorAxis.x * c.base.majorAxis.x + c.base.majorAxis.y * c.base.majorAxis.y +
                                  c.base.majorAxis.z * c.base.majorAxis.z);
        // The factor by which the base ellipse has grown at height v. With radius 1 and a half
        // angle of 45 degrees, height 2 gives k = 1 + 2 * 1 / 1 = 3, so the section there has
        // radius 3. The cosine must not be zero.
        double k = 1 + v * (c.sinHalfAngle / c.cosHalfAngle) / radius;
        // n has unit length, so the cross product is as long as the major axis, and multiplying by
        // the axis ratio then gives the minor axis.
        Point3d n = unit(c.base.normal), b = cross(n, c.base.majorAxis);
        b = {b.x * c.base.axisRatio, b.y * c.base.axisRatio, b.z * c.base.axisRatio};
        return comb(c.base.center, {{v, n}, {k * std::cos(u), c.base.majorAxis}, {k * std::sin(u), b}});
    }
    case GTypeKind::GSphere: {
        auto &s = *static_cast<const GSphere *>(r.geometry);
        // u is the longitude, counted from the reference direction towards y, and v the latitude.
        // At v = 0 the point is on the equator, and at a quarter turn it is the center plus radius
        // times the axis.
        Point3d x = unit(s.refDirection), a = unit(s.axis), y = cross(a, x);
        return comb(s.center, {{s.radius * std::cos(v) * std::cos(u), x},
                               {s.radius * std::cos(v) * std::sin(u), y},
                               {s.radius * std::sin(v), a}});
    }
    case GTypeKind::GTorus: {
        auto &t = *static_cast<const GTorus *>(r.geometry);
        Point3d x = unit(t.refDirection), a = unit(t.axis), y = cross(a, x);
        // The distance from the axis: radius1 + radius2 on the outer rim, where v is 0, and
        // radius1 - radius2 on the inner rim, half a turn further.
        double w = t.radius1 + t.radius2 * std::cos(v);
        return comb(t.center, {{w * std::cos(u), x}, {w * std::sin(u), y}, {t.radius2 * std::sin(v), a}});
    }
    default: return {};
    }
}

} // namespace

TEST(Records, NewRecordsStartAsTheObjectsDo) {
    GLine l;
    cl_init(&l);
    expect_point(l.direction, {1, 0, 0});
    GEllipse e;
    cl_init(&e);
    expect_point(e.normal, {0, 0, 1});
    expect_point(e.majorAxis, {1, 0, 0});
    EXPECT_EQ(e.axisRatio, 1.0);
    GBspCurve c;
    cl_init(&c);
    EXPECT_EQ(c.curveTolerance, -1.0);
    EXPECT_EQ(c.poles, nullptr);
    GCone cone;
    cl_init(&cone);
    // A new cone has no usable angle yet. The validity test below rejects a sample cone whose
    // cosine is set to zero, so the angle has to be filled in before the record is used.
    EXPECT_EQ(cone.cosHalfAngle, 0.0);
    expect_point(cone.base.normal, {0, 0, 1});
    GSphere s;
    cl_init(&s);
    expect_point(s.refDirection, {1, 0, 0});
    expect_point(s.axis, {0, 0, 1});
    GRevolution r;
    cl_init(&r);
    expect_point(r.axisDirection, {0, 0, 1});
    // One block size must hold whichever 3D record it is given. The provided-record test relies on
    // this when it allocates cl_geom_block_bytes and then stores a line string there.
    EXPECT_LE(cl_record_size(GTypeKind::GCone), cl_geom_block_bytes);
    for (GTypeKind k : sample_kinds3d)
        EXPECT_LE(cl_record_size(k), cl_geom_block_bytes);
    // Size 0 is the answer for a kind the library keeps no record for, and the 2D library gives it
    // for the 3D line too, so the two size functions do not stand in for each other.
    EXPECT_EQ(cl_record_size(GTypeKind::GText), 0u);
    EXPECT_EQ(c2d_record_size(GTypeKind::GLine), 0u);
    EXPECT_EQ(c2d_record_size(GTypeKind::GLine2d), sizeof(GLine2d));
}

TEST(Records, EveryKindCopiesDeeplyAndFrees) {
    NoLeak guard;
    for (GTypeKind kind : all_kinds()) {
        SCOPED_TRACE(int(kind));
        GeomRef a = make_sample(kind);
        GeomRef b = copy_of(a);
        ASSERT_NE(b.geometry, nullptr);
        EXPECT_NE(b.geometry, a.geometry);
        EXPECT_EQ(b.kind, kind);
        // The original is archived before it is freed, because afterwards only the copy may be
        // read. The tolerance of 0.0 asks for equal values, as copying does no arithmetic.
        MemoryArchive before = record_of(a);
        release(a); // the copy shares nothing with the original
        EXPECT_TRUE(same_fields(before, record_of(b), 0.0));
        release(b);
    }
}

TEST(Records, EveryKindArchivesAndReadsBack) {
    NoLeak guard;
    for (GTypeKind kind : all_kinds()) {
        // record_of stores a bare point as three coordinates without going through the library's
        // writer, so there is nothing here for its readers to read back.
        if (kind == GTypeKind::GPoint)
            continue;
        SCOPED_TRACE(int(kind));
        GeomRef a = make_sample(kind);
        MemoryArchive stored = record_of(a);
        GeomRef b{};
        ASSERT_EQ(read_back(stored, kind, &b), CL_OK);
        EXPECT_EQ(b.kind, kind);
        // The reader must consume the whole record. Items left over would be taken for the start
        // of the next record in an archive that holds several.
        EXPECT_EQ(stored.next, stored.items.size());
        EXPECT_TRUE(same_fields(stored, record_of(b), 0.0));
        release(a);
        release(b);
    }
}

TEST(Records, ArchiveRefusesWhatItCannotTrust) {
    NoLeak guard;
    GeomRef plane = make_sample(GTypeKind::GPlane), line = make_sample(GTypeKind::GLine);
    GeomRef out{};
    int st = -1;
    MemoryArchive a;
    cl_curve_write(&a, &plane, &st);
    EXPECT_EQ(st, CL_BAD_KIND);
    // The wrong kind has to be noticed before the first item is written, or the archive would be
    // left with half a record.
    EXPECT_TRUE(a.items.empty());
    MemoryArchive surface = record_of(plane);
    // Calls the curve reader directly, because read_back would choose the surface reader from the
    // kind.
    cl_curve_read(&surface, &out, &st); // a surface where a curve is expected
    EXPECT_EQ(st, CL_BAD_KIND);
    EXPECT_EQ(out.geometry, nullptr);
    MemoryArchive curve = record_of(line);
    cl_surface_read(&curve, &out, &st);
    EXPECT_EQ(st, CL_BAD_KIND);

    // Every truncation of a deep record fails cleanly, releasing what it had read.
    for (GTypeKind kind :
         {GTypeKind::GRuled, GTypeKind::GBspSurface, GTypeKind::GComplexString, GTypeKind::GComplexString2d}) {
        GeomRef r = make_sample(kind);
        MemoryArchive full = record_of(r);
        // The loop stops one short of the full length, since reading with nothing cut off would
        // succeed. A record of 10 items is read with cuts 0 to 9, and each of those reads must
        // fail. The guard at the top notices parts that a failed read did not release.
        for (std::size_t cut = 0; cut < full.items.size(); ++cut) {
            full.fail_after = cut;
            GeomRef partial{};
            EXPECT_EQ(read_back(full, kind, &partial), CL_ARCHIVE) << cut;
            // A failed read must leave the reference null, since the loop drops it without
            // releasing it.
            EXPECT_EQ(partial.geometry, nullptr);
        }
        release(r);
    }

    // An unknown kind code and an absurd count are refused.
    MemoryArchive bad;
    std::uint8_t k = 77;
    bad.put(&k, 1);
    cl_curve_read(&bad, &out, &st);
    EXPECT_EQ(st, CL_ARCHIVE);
    MemoryArchive huge;
    k = std::uint8_t(GTypeKind::GLineString);
    // The largest 32-bit count, 4294967295, with no points behind it. At three 8-byte coordinates
    // a point it would claim about 103 GB, so the count cannot be taken at its word for an
    // allocation.
    std::uint32_t n = 0xffffffffu;
    huge.put(&k, 1);
    huge.put(&n, 4);
    cl_curve_read(&huge, &out, &st);
    EXPECT_EQ(st, CL_ARCHIVE);

    // Complex strings nested past the limit.
    MemoryArchive deep;
    k = std::uint8_t(GTypeKind::GComplexString);
    std::uint32_t one = 1;
    // Each level is a kind byte and a count of one, so its single member is the next level: 40
    // levels in 80 items.
    for (int i = 0; i < 40; ++i)
        deep.put(&k, 1), deep.put(&one, 4);
    cl_curve_read(&deep, &out, &st);
    EXPECT_EQ(st, CL_ARCHIVE);
    release(plane);
    release(line);
}

TEST(Records, EveryKindFollowsATransformAndItsInverse) {
    NoLeak guard;
    Transform3d rot = rotation(0.7, {1, 2, 3});
    Vector3d v{1, -2, 3};
    Transform3d t = la_compose(la_compose(rot, la_scale(2)), la_translation(v));
    // Undoes t by taking its parts in reverse order, each inverted: translation by -v, scale 0.5
    // against 2, and a turn of -0.7 about the same axis. If t is changed, this must change with
    // it.
    Transform3d back = la_compose(la_compose(la_translation({-1, 2, -3}), la_scale(0.5)), rotation(-0.7, {1, 2, 3}));
    Transform3d mirror;
    la_mirror({1, 1, 0}, {0, 0, 2}, &mirror);
    for (GTypeKind kind : all_kinds()) {
        SCOPED_TRACE(int(kind));
        GeomRef a = make_sample(kind);
        MemoryArchive before = record_of(a);
        // A turn about the tilted axis {1, 2, 3} would leave a plane part that is no longer a
        // plain rotation with scale, and the 2D rectangle refuses such a map with CL_NOT_SIMILAR.
        if (kind == GTypeKind::GRectangle2d || is2d(kind)) {
            // 2D records take the plane part: a turn about z.
            Transform3d z = la_compose(la_compose(rotation(0.7, {0, 0, 1}), la_scale(2)), la_translation(v));
            Transform3d zb = la_compose(la_compose(la_translation({-1, 2, -3}), la_scale(0.5)),
                                        rotation(-0.7, {0, 0, 1}));
            ASSERT_EQ(transform(a, z), CL_OK);
            ASSERT_EQ(transform(a, zb), CL_OK);
        } else {
            ASSERT_EQ(transform(a, t), CL_OK);
            // Without this check, a transform that did nothing would also pass the round trip. The
            // tolerance of 1e-9 here and below leaves room for rounding in the two transforms.
            EXPECT_FALSE(same_fields(before, record_of(a), 1e-9));
            ASSERT_EQ(transform(a, back), CL_OK);
        }
        EXPECT_TRUE(same_fields(before, record_of(a), 1e-9));
        // A mirror is its own inverse, so applying it twice must bring the record back without a
        // separate inverse transform.
        ASSERT_EQ(transform(a, mirror), CL_OK);
        ASSERT_EQ(transform(a, mirror), CL_OK);
        EXPECT_TRUE(same_fields(before, record_of(a), 1e-9));
        release(a);
    }
}

TEST(Records, SurfacesKeepTheirPointsUnderMirrorAndScale) {
    NoLeak guard;
    Transform3d mirror, t = la_compose(la_compose(rotation(1.1, {0, 1, 1}), la_scale(3)), la_translation({4, 5, 6}));
    la_mirror({1, 2, 0}, {1, 0, 0}, &mirror);
    for (GTypeKind kind : {GTypeKind::GPlane, GTypeKind::GCone, GTypeKind::GSphere, GTypeKind::GTorus}) {
        SCOPED_TRACE(int(kind));
        for (const Transform3d &m : {mirror, t}) {
            // Each transform gets a fresh sample, so the second does not start from the mirrored
            // record.
            GeomRef a = make_sample(kind);
            // Taken before the transform. The expected point is this one moved by
            // la_transform_point, and the transformed record must give the same point at the
            // adjusted parameters.
            Point3d p = surface_point(a, 0.6, 0.3);
            // Tells the two transforms apart by scale: the mirror has 1 and t has 3. Another
            // transform with scale 1 added to the list would be taken for a mirror, and its
            // parameters would get the wrong signs.
            bool flipped = m.scale == 1.0;
            ASSERT_EQ(transform(a, m), CL_OK);
            la_transform_point(m, p);
            // Under the mirror, longitude (sphere, torus) and height (cone) change sign; length
            // parameters (the plane's, the cone's height) scale with the transform.
            double u = 0.6, v = 0.3;
            // Lengths grow with the scale while the directions stay unit vectors. Under t, (0.6,
            // 0.3) becomes (1.8, 0.9); under the mirror the factor is 1.
            if (kind == GTypeKind::GPlane)
                u *= m.scale, v *= m.scale;
            if (kind == GTypeKind::GCone)
                v *= m.scale;
            // surface_point builds y as a right-handed cross product, but a mirror turns a
            // right-handed frame into a left-handed one. y therefore points opposite to its mirror
            // image, and negating u flips the sign of sin(u) to make up for it.
            if (flipped && (kind == GTypeKind::GSphere || kind == GTypeKind::GTorus))
                u = -u;
            // With v negated, the height term keeps its place only if the stored normal is the
            // reverse of the mirrored one, and k keeps its value only if the sign of the slope has
            // turned as well. So this point checks both changes in the record.
            if (flipped && kind == GTypeKind::GCone)
                v = -v;
            expect_point(surface_point(a, u, v), p, 1e-10);
            release(a);
        }
    }
}

TEST(Records, CurvesFollowAnyAffineMap) {
    NoLeak guard;
    Matrix3d shear = la_matrix_from_axes({1, 0, 0}, {0.7, 1.5, 0}, {0, 0.2, 1});
    Transform3d t = la_from_matrix(shear, {1, 2, 3});
    for (GTypeKind kind : {GTypeKind::GEllipse, GTypeKind::GArc}) {
        GeomRef a = make_sample(kind);
        std::vector<Point3d> images;
        for (double s : {0.25, 1.0, 2.0}) { // the sample arc runs from 0.25 to 2
            Point3d p;
            int st;
            // An arc is read through its ellipse part here, so GArc must have GEllipse as its base
            // at the start of the record.
            cl_ellipse_point(static_cast<GEllipse *>(a.geometry), s, &p, &st);
            la_transform_point(t, p);
            images.push_back(p);
        }
        ASSERT_EQ(transform(a, t), CL_OK);
        auto &e = *static_cast<GEllipse *>(a.geometry);
        // The image is an ellipse with perpendicular axes that passes through the images.
        EXPECT_LT(std::fabs(e.majorAxis.x * e.normal.x + e.majorAxis.y * e.normal.y + e.majorAxis.z * e.normal.z),
                  1e-12);
        // A shear can change which axis is the longer one, and the record must still name the
        // longer one as major. The parameter of a given point may shift as a result.
        EXPECT_LE(e.axisRatio, 1.0);
        for (const Point3d &p : images) {
            double s;
            Point3d q;
            int st;
            // The old parameter no longer has to fit the new axes, so the test asks for the
            // parameter of the image point, evaluates the ellipse there and expects to land on the
            // same point.
            cl_ellipse_param(&e, &p, &s, &st);
            cl_ellipse_point(&e, s, &q, &st);
            expect_point(q, p, 1e-11);
        }
        if (kind == GTypeKind::GArc) { // its angles move with the axes
            // This cast down is valid only inside the kind test, because the other sample is a
            // plain ellipse. images[0] and images[2] are the points at 0.25 and 2, the ends of the
            // sample arc before the transform.
            auto &arc = static_cast<GArc &>(e);
            Point3d start, end;
            int st;
            cl_arc_point(&arc, arc.startAngle, &start, &st);
            cl_arc_point(&arc, arc.endAngle, &end, &st);
            expect_point(start, images[0], 1e-11);
            expect_point(end, images[2], 1e-11);
        }
        release(a);
    }
}

TEST(Records, SimilarityKindsRefuseAShear) {
    // Stretches x by 2 and leaves y and z alone. A sphere would become an ellipsoid, which a
    // center and one radius cannot describe.
    Transform3d shear = la_from_matrix(la_matrix_from_axes({2, 0, 0}, {0, 1, 0}, {0, 0, 1}), {0, 0, 0});
    NoLeak guard;
    for (GTypeKind kind : {GTypeKind::GPlane, GTypeKind::GCone, GTypeKind::GSphere, GTypeKind::GTorus,
                           GTypeKind::GRevolution, GTypeKind::GRectangle2d}) {
        GeomRef a = make_sample(kind);
        MemoryArchive before = record_of(a);
        EXPECT_EQ(transform(a, shear), CL_NOT_SIMILAR) << int(kind);
        // The refusal must come before the first field is changed, so that a caller can go on
        // using the record; the comparison is therefore exact.
        EXPECT_TRUE(same_fields(before, record_of(a), 0.0));
        release(a);
    }
    int st = -1;
    GeomRef line = make_sample(GTypeKind::GLine);
    // The kind is checked as well as the map: a line is refused by the surface function with
    // CL_BAD_KIND, while the curve function accepts the same stretch, since a line stays a line
    // under it.
    cl_surface_transform(&line, &shear, &st);
    EXPECT_EQ(st, CL_BAD_KIND);
    cl_curve_transform(&line, &shear, &st);
    EXPECT_EQ(st, CL_OK);
    release(line);
}

TEST(Records, RangesOfEveryKind) {
    struct Box {
        Point3d low, high;
    };
    // The radius of the cone's upper boundary: 2 at the base plus tan(0.3) for a height of 1,
    // about 2.309.
    const double top = 2 + std::tan(0.3);
    // Boxes are matched to sample_kinds3d by position, so a kind added to or moved in that list
    // needs the same change here. The arc sweeps from 0.25 to 2 around (1, 2): x runs from about
    // 0.168 to 2.938 at its two ends, while the highest y is 4, reached at a quarter turn inside
    // the sweep and not at an end.
    const Box boxes3d[] = {
        {{1, 2, 3}, {1, 2, 3}},                                                               // point
        {{0, 0, 0}, {3, 4, 0}},                                                               // line
        {{0, 0, 0}, {1, 1, 1}},                                                               // line string
        {{0, 0, 0}, {4, 3, 0}},                                                               // complex string
        {{-1, 1, 3}, {3, 3, 3}},                                                              // ellipse
        {{1 + 2 * std::cos(2.0), 2 + 2 * std::sin(0.25), 3}, {1 + 2 * std::cos(0.25), 4, 3}}, // arc
        {{0, 0, 0}, {1, 1, 0}},                                                               // plane: its boundary
        {{-top, -top, 0}, {top, top, 1}},                                                     // cone: its boundaries
        {{0, 0, 0}, {2, 2, 0.25}},                                                            // b-spline surface: poles
        {{0, 0, 0}, {6, 3, 2}},                                                               // b-spline curve: poles
        {{-1, -1, -1}, {3, 3, 3}},                                                            // sphere
        {{-4, -4, -1}, {4, 4, 1}},                                                            // torus
        {{-2, -1, 0}, {2, 1, 5}},                                                             // projection
        {{-2, -2, 0}, {2, 2, 3}},                                                             // revolution
        {{0, 0, 0}, {4, 2, 2}},                                                               // ruled: its rails
        {{0, 0, 0}, {1, 1, 1}},                                                               // polymesh
    };
    NoLeak guard;
    for (std::size_t i = 0; i < sample_kinds3d.size(); ++i) {
        SCOPED_TRACE(int(sample_kinds3d[i]));
        GeomRef a = make_sample(sample_kinds3d[i]);
        Point3d lo, hi;
        int st = -1;
        cl_range_geom(&a, &lo, &hi, &st);
        ASSERT_EQ(st, CL_OK);
        expect_point(lo, boxes3d[i].low, 1e-12);
        expect_point(hi, boxes3d[i].high, 1e-12);
        // cl_range_geom serves the whole list, but the curve and surface functions must answer
        // only for their own kinds, so each sample is also tried on both of them.
        cl_curve_range(&a, &lo, &hi, &st);
        EXPECT_EQ(st, cl_is_curve_kind(a.kind) ? CL_OK : CL_BAD_KIND);
        cl_surface_range(&a, &lo, &hi, &st);
        EXPECT_EQ(st, cl_is_surface_kind(a.kind) ? CL_OK : CL_BAD_KIND);
        release(a);
    }
    struct Box2 {
        Point2d low, high;
    };
    // Matched by position to sample_kinds2d. On the clockwise arc y is 2 - sin(angle): between 0.5
    // and 2.5 it drops to 1 at a quarter turn, and its highest value is at the start, 2 -
    // sin(0.5), about 1.521, because sin(2.5) is larger than sin(0.5).
    const Box2 boxes2d[] = {
        {{1, 2}, {1, 2}},                                                         // point
        {{1, 1}, {4, 5}},                                                         // line
        {{0, 0}, {2, 1}},                                                         // line string
        {{1, 1}, {5, 3}},                                                         // rectangle
        {{0, 0}, {2, 3}},                                                         // complex string
        {{-1, 1}, {3, 3}},                                                        // ellipse
        {{1 + 2 * std::cos(2.5), 1}, {1 + 2 * std::cos(0.5), 2 - std::sin(0.5)}}, // clockwise arc
        {{0, 0}, {4, 2}},                                                         // b-spline: poles
    };
    for (std::size_t i = 0; i < sample_kinds2d.size(); ++i) {
        SCOPED_TRACE(int(sample_kinds2d[i]));
        GeomRef a = make_sample(sample_kinds2d[i]);
        Point2d lo, hi;
        int st = -1;
        c2d_range_geom(&a, &lo, &hi, &st);
        ASSERT_EQ(st, CL_OK);
        EXPECT_NEAR(lo.x, boxes2d[i].low.x, 1e-12);
        EXPECT_NEAR(lo.y, boxes2d[i].low.y, 1e-12);
        EXPECT_NEAR(hi.x, boxes2d[i].high.x, 1e-12);
        EXPECT_NEAR(hi.y, boxes2d[i].high.y, 1e-12);
        release(a);
    }
}

TEST(Records, RangesWithoutBoundaries) {
    GPlane p;
    cl_init(&p);
    p.origin = {1, 1, 1};
    // With no boundaries the box comes from the parameter range. Starting at origin (1, 1, 1), u
    // from -1 to 2 gives x from 0 to 3, and v from 0 to 3 gives y from 1 to 4.
    p.uMin = -1, p.uMax = 2, p.vMin = 0, p.vMax = 3;
    GCone c;
    cl_init(&c);
    c.base.majorAxis = {1, 0, 0};
    c.sinHalfAngle = std::sin(pi / 4), c.cosHalfAngle = std::cos(pi / 4);
    c.vMax = 2; // radius 3 at height 2
    // These references point at records on the stack and own nothing, so they must not be passed
    // to release, which would try to free the records.
    struct Case {
        GeomRef ref;
        Point3d low, high;
    } cases[] = {
        {{&p, GTypeKind::GPlane}, {0, 1, 1}, {3, 4, 1}},
        {{&c, GTypeKind::GCone}, {-3, -3, 0}, {3, 3, 2}},
    };
    for (const Case &k : cases) {
        Point3d lo, hi;
        int st = -1;
        cl_surface_range(&k.ref, &lo, &hi, &st);
        ASSERT_EQ(st, CL_OK);
        expect_point(lo, k.low);
        expect_point(hi, k.high);
    }
    // With no points there is no first point to start a box from, so an error is expected and not
    // an empty box.
    GLineString empty{};
    GeomRef e{&empty, GTypeKind::GLineString};
    Point3d lo, hi;
    int st = -1;
    cl_curve_range(&e, &lo, &hi, &st);
    EXPECT_EQ(st, CL_INVALID);
}

TEST(Records, Validity) {
    NoLeak guard;
    struct Case {
        GTypeKind kind;
        // A plain function pointer lets lambdas without captures sit in the table; each one casts
        // the untyped record to the type that its kind stands for.
        void (*breakit)(void *);
    };
    // Each entry spoils one thing in an otherwise valid sample. The change must still leave the
    // record in a state that can be freed, because release expects CL_OK afterwards. The ruled
    // surface is spoiled inside one of its rails, which shows that validity looks into nested
    // curves.
    const Case cases[] = {
        {GTypeKind::GPoint, [](void *g) { static_cast<GPoint *>(g)->position.x = NAN; }},
        {GTypeKind::GLine,
         [](void *g) {
             static_cast<GLine *>(g)->direction = {0, 0, 0};
         }},
        {GTypeKind::GLineString, [](void *g) { static_cast<GLineString *>(g)->pointCount = 1; }},
        {GTypeKind::GComplexString,
         [](void *g) {
             // Moves the start of the third member away from the end of the second, so each member
             // is sound by itself but the chain is broken.
             static_cast<GLineString *>(static_cast<GComplexString *>(g)->members[2].geometry)->points[0].x = 9;
         }},
        {GTypeKind::GEllipse, [](void *g) { static_cast<GEllipse *>(g)->axisRatio = 0; }},
        {GTypeKind::GArc,
         [](void *g) {
             static_cast<GArc *>(g)->normal = {1, 0, 0};
         }}, // not across the major axis
        {GTypeKind::GPlane,
         [](void *g) {
             // A reference direction along the normal leaves no x axis in the plane, and its cross
             // product with the normal is zero.
             static_cast<GPlane *>(g)->refDirection = {0, 0, 1};
         }},
        {GTypeKind::GCone, [](void *g) { static_cast<GCone *>(g)->cosHalfAngle = 0; }},
        {GTypeKind::GBspSurface, [](void *g) { static_cast<GBspSurface *>(g)->uKnots[5] = -1; }},
        {GTypeKind::GBspCurve, [](void *g) { static_cast<GBspCurve *>(g)->weights[1] = -1; }},
        {GTypeKind::GSphere, [](void *g) { static_cast<GSphere *>(g)->radius = 0; }},
        {GTypeKind::GTorus,
         [](void *g) {
             // Parallel to the axis again, this time with length 2, so the fault is in the
             // direction and not in a missing length.
             static_cast<GTorus *>(g)->refDirection = {0, 0, 2};
         }},
        {GTypeKind::GProjection,
         [](void *g) {
             static_cast<GProjection *>(g)->direction = {0, 0, 0};
         }},
        {GTypeKind::GRevolution,
         [](void *g) {
             static_cast<GRevolution *>(g)->axisDirection = {0, 0, 0};
         }},
        {GTypeKind::GRuled,
         [](void *g) { static_cast<GLine *>(static_cast<GRuled *>(g)->curve1->geometry)->endParam = 0; }},
        {GTypeKind::GPolymesh, [](void *g) { static_cast<GPolymesh *>(g)->indices[4] = 9; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.kind));
        GeomRef a = make_sample(c.kind);
        int answer = -1, st = -1;
        // cl_valid is overloaded on the record type, so the untyped pointer has to be cast kind by
        // kind. A kind without a case would leave answer at -1 and fail the first check. An
        // invalid record is a result and not an error: the status must be CL_OK either way.
        auto check = [&]() {
            switch (a.kind) {
            case GTypeKind::GPoint: cl_valid(static_cast<GPoint *>(a.geometry), &answer, &st); break;
            case GTypeKind::GLine: cl_valid(static_cast<GLine *>(a.geometry), &answer, &st); break;
            case GTypeKind::GLineString: cl_valid(static_cast<GLineString *>(a.geometry), &answer, &st); break;
            case GTypeKind::GComplexString: cl_valid(static_cast<GComplexString *>(a.geometry), &answer, &st); break;
            case GTypeKind::GEllipse: cl_valid(static_cast<GEllipse *>(a.geometry), &answer, &st); break;
            case GTypeKind::GArc: cl_valid(static_cast<GArc *>(a.geometry), &answer, &st); break;
            case GTypeKind::GPlane: cl_valid(static_cast<GPlane *>(a.geometry), 1, &answer, &st); break;
            case GTypeKind::GCone: cl_valid(static_cast<GCone *>(a.geometry), 1, &answer, &st); break;
            case GTypeKind::GBspSurface: cl_valid(static_cast<GBspSurface *>(a.geometry), 1, &answer, &st); break;
            case GTypeKind::GBspCurve: cl_valid(static_cast<GBspCurve *>(a.geometry), &answer, &st); break;
            case GTypeKind::GSphere: cl_valid(static_cast<GSphere *>(a.geometry), 1, &answer, &st); break;
            case GTypeKind::GTorus: cl_valid(static_cast<GTorus *>(a.geometry), 1, &answer, &st); break;
            case GTypeKind::GProjection: cl_valid(static_cast<GProjection *>(a.geometry), &answer, &st); break;
            case GTypeKind::GRevolution: cl_valid(static_cast<GRevolution *>(a.geometry), &answer, &st); break;
            case GTypeKind::GRuled: cl_valid(static_cast<GRuled *>(a.geometry), &answer, &st); break;
            case GTypeKind::GPolymesh: cl_valid(static_cast<GPolymesh *>(a.geometry), &answer, &st); break;
            default: break;
            }
            EXPECT_EQ(st, CL_OK);
            return answer;
        };
        // The sample must be valid first; otherwise a 0 after the change would not show that the
        // change caused it.
        EXPECT_EQ(check(), 1);
        c.breakit(a.geometry);
        EXPECT_EQ(check(), 0);
        release(a);
    }
    for (GTypeKind kind : sample_kinds2d) {
        GeomRef a = make_sample(kind);
        int answer = -1, st = -1;
        c2d_valid_geom(&a, &answer, &st);
        EXPECT_EQ(answer, 1) << int(kind);
        release(a);
    }
}

TEST(Records, BoundaryRulesOfTheBoundedSurfaces) {
    NoLeak guard;
    GeomRef a = make_sample(GTypeKind::GPlane);
    auto *p = static_cast<GPlane *>(a.geometry);
    // The argument switches the boundary rules on with 1 and off with 0, which is why the same
    // plane can get different answers below.
    auto valid = [&](int check) {
        int answer = -1, st = -1;
        cl_valid(p, check, &answer, &st);
        return answer;
    };
    EXPECT_EQ(valid(1), 1);
    p->uMax = 0; // mode 2 needs a parameter range
    EXPECT_EQ(valid(1), 0);
    EXPECT_EQ(valid(0), 1);
    p->uMax = 1;
    // An open boundary.
    auto *ls = static_cast<GLineString *>(p->boundaries[0].members[0].geometry);
    // The fifth point closes the loop by repeating the first. Moving it to (5, 5, 0) opens the
    // boundary, and copying points[0] back closes it again for the steps that follow.
    ls->points[4] = {5, 5, 0};
    EXPECT_EQ(valid(1), 0);
    ls->points[4] = ls->points[0];
    int st;
    // Takes the addresses of both the pointer and the count, so that the two can be cleared
    // together; the release at the end must not free the boundaries again.
    cl_free_boundaries(&p->boundaries, &p->boundaryCount, &st);
    EXPECT_EQ(valid(1), 0); // mode 2 without a boundary
    // The same plane without boundaries is accepted in mode 3, whereas mode 4 is not a mode the
    // validity check accepts.
    p->boundsMode = 3;
    EXPECT_EQ(valid(1), 1);
    p->boundsMode = 4;
    EXPECT_EQ(valid(1), 0);
    release(a);
}

TEST(Records, AFailedFreeLeavesTheNewRecord) {
    NoLeak guard;
    int st = -1;
    // A member of a kind no library knows: its block is released, the rest too, and the
    // record is the new one again.
    GComplexString cs = sample_chain({sample_line({0, 0, 0}, {1, 0, 0}), sample_line({1, 0, 0}, {2, 0, 0})});
    cs.members[1].kind = GTypeKind(77);
    cl_free(&cs, &st);
    EXPECT_EQ(st, CL_INVALID);
    GComplexString fresh;
    cl_init(&fresh);
    // Compares whole records byte by byte, padding included, so it holds only if cl_init and the
    // failed free both settle every byte.
    EXPECT_EQ(std::memcmp(&cs, &fresh, sizeof cs), 0);

    // Counts without arrays.
    GeomRef plane = make_sample(GTypeKind::GPlane);
    auto *p = static_cast<GPlane *>(plane.geometry);
    // Gives the plane a value that a new record does not have, so the comparison below can tell a
    // reset record from one left as it was.
    p->origin = {7, 7, 7};
    // The real boundaries are freed before the count is falsified, since a null pointer would
    // leave no way to reach them.
    cl_free_boundaries(&p->boundaries, &p->boundaryCount, &st);
    p->boundaryCount = 3; // claims boundaries behind a null pointer
    cl_free(p, &st);
    EXPECT_EQ(st, CL_INVALID);
    GPlane new_plane;
    cl_init(&new_plane);
    EXPECT_EQ(std::memcmp(p, &new_plane, sizeof new_plane), 0);
    cl_free(p, &st); // freeing again is harmless
    EXPECT_EQ(st, CL_OK);
    // cl_free released what the record holds, not the block it lives in. That block still belongs
    // to this reference and goes here.
    release(plane);

    GBspCurve c;
    cl_init(&c);
    // Claims four poles behind a null pointer while the knots are really allocated. The free must
    // report the mismatch and still release the knots.
    c.poleCount = 4;
    c.knots = static_cast<double *>(c2d_alloc(8 * sizeof(double)));
    c.knotCount = 8;
    cl_free(&c, &st);
    EXPECT_EQ(st, CL_INVALID);
    EXPECT_EQ(c.knots, nullptr);
    EXPECT_EQ(c.curveTolerance, -1.0);

    // A successful free keeps the record's own fields and clears only the heap parts.
    GeomRef sphere = make_sample(GTypeKind::GSphere);
    auto *s = static_cast<GSphere *>(sphere.geometry);
    // In contrast to the failed frees above, the radius must survive: only a failure resets the
    // whole record.
    cl_free(s, &st);
    EXPECT_EQ(st, CL_OK);
    EXPECT_EQ(s->boundaries, nullptr);
    EXPECT_EQ(s->boundaryCount, 0u);
    EXPECT_EQ(s->radius, 2.0);
    release(sphere);
}

TEST(Records, ProvidedRecordsAndLineStringHelpers) {
    NoLeak guard;
    // A GeomRef block with a 152-byte-class geometry block, as a geometry provider hands out.
    auto *provided = static_cast<GeomRef *>(c2d_alloc(sizeof(GeomRef)));
    provided->geometry = c2d_alloc(cl_geom_block_bytes);
    provided->kind = GTypeKind::GLineString;
    GeomRef src = make_sample(GTypeKind::GLineString);
    int st = -1;
    // The block goes to cl_copy straight from the allocator, without cl_init, so the copy must
    // treat it as space to fill and not free pointers found in it.
    cl_copy(static_cast<GLineString *>(src.geometry), static_cast<GLineString *>(provided->geometry), &st);
    GeomRef view{};
    // The view borrows the provider's geometry: both references hold the same pointer. It must not
    // be released separately, and it must not be used once the provided record is gone.
    cl_ref_from_provided(provided, &view, &st);
    EXPECT_EQ(st, CL_OK);
    EXPECT_EQ(view.geometry, provided->geometry);
    cl_release_provided(provided, &st);
    EXPECT_EQ(st, CL_OK);

    GLineString a{}, b{};
    cl_linestring_alloc(4, &a, &st);
    EXPECT_EQ(a.pointCount, 4u);
    // Copies into points that are already there and allocates none, so the target must first be
    // given room, here four points.
    cl_linestring_copy_points(static_cast<GLineString *>(src.geometry), &a, &st);
    EXPECT_EQ(st, CL_OK);
    expect_point(a.points[3], {0, 1, 1});
    cl_linestring_copy_points(&a, &b, &st); // b holds no points
    EXPECT_EQ(st, CL_BAD_ARGUMENT);
    // A request for no points yields a null pointer, so b needs no free afterwards.
    cl_linestring_alloc(0, &b, &st);
    EXPECT_EQ(b.points, nullptr);
    cl_free(&a, &st);
    release(src);

    // A line string with no points copies to count 0 and null points.
    GLineString empty{}, out{};
    cl_copy(&empty, &out, &st);
    EXPECT_EQ(st, CL_OK);
    EXPECT_EQ(out.points, nullptr);
    EXPECT_EQ(out.pointCount, 0u);
    // A non-rational b-spline curve stays non-rational.
    GeomRef straight = make_sample(GTypeKind::GBspCurve);
    auto *bc = static_cast<GBspCurve *>(straight.geometry);
    // The weights came from the library's allocator and go back through c2d_free. The pointer must
    // then be cleared, because a null one marks the curve as non-rational and keeps the later
    // release from freeing it twice.
    c2d_free(bc->weights);
    bc->weights = nullptr;
    GeomRef copy = copy_of(straight);
    EXPECT_EQ(static_cast<GBspCurve *>(copy.geometry)->weights, nullptr);
    release(straight);
    release(copy);
}

TEST(Records, OtherTests) {
    int answer = -1, st = -1;
    GEllipse circle{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1.0}, oval{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 0.5};
    cl_ellipse_is_circle(&circle, &answer, &st);
    EXPECT_EQ(answer, 1);
    cl_ellipse_is_circle(&oval, &answer, &st);
    EXPECT_EQ(answer, 0);
    GeomRef surface = make_sample(GTypeKind::GBspSurface);
    cl_bspsurface_is_planar(static_cast<GBspSurface *>(surface.geometry), &answer, &st);
    EXPECT_EQ(answer, 0);
    auto *s = static_cast<GBspSurface *>(surface.geometry);
    // Putting the nine poles at height 1 places the whole control net in one plane, and a surface
    // shaped by coplanar poles lies in that plane.
    for (std::uint32_t i = 0; i < 9; ++i)
        s->poles[i].z = 1;
    cl_bspsurface_is_planar(s, &answer, &st);
    EXPECT_EQ(answer, 1);
    release(surface);
}

// The test switch fails one report, counted from when it is set, after the operation did its
// work: a free that reports the failure has still freed (the leak checker watches).
TEST(Records, TheTestSwitchFailsTheReportItCounts) {
    GLineString first{}, second{};
    int st = -1;
    // The counter is shared by the whole program, so only its increase is meaningful: one library
    // call must add one report.
    unsigned long before = cl_test_reports();
    cl_linestring_alloc(3, &first, &st);
    EXPECT_EQ(st, CL_OK);
    EXPECT_EQ(cl_test_reports(), before + 1);
    cl_linestring_alloc(2, &second, &st);
    // Counting starts here. The free of first is report 1 and passes; the free of second is report
    // 2 and returns CL_INVALID.
    cl_test_fail_report(2, CL_INVALID);
    cl_free(&first, &st);
    EXPECT_EQ(st, CL_OK);
    cl_free(&second, &st);
    EXPECT_EQ(st, CL_INVALID);
    // The points are gone although the call reported failure, so a caller must not answer such a
    // failure by freeing again through a saved pointer.
    EXPECT_EQ(second.points, nullptr);
    EXPECT_EQ(second.pointCount, 0u);
    cl_linestring_alloc(2, &second, &st); // the switch fired once
    EXPECT_EQ(st, CL_OK);
    cl_test_fail_report(1, CL_INVALID);
    // Turning the switch off matters beyond this test: it lives in the library, and left armed it
    // would fail the next report, whichever test made it.
    cl_test_fail_report(0, CL_OK); // turned off again
    cl_free(&second, &st);
    EXPECT_EQ(st, CL_OK);
}
