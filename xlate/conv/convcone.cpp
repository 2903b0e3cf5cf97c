// The cone readers and writer of dgnconv3 (convcone.h).
#include "xlate/conv/convcone.h"

#include "geom/gtypefree/gtypefree.h"
#include "xlate/conv/convframe.h"
#include "xlate/conv/convgeom.h"
#include "xlate/conv/convheader.h"
#include "xlate/conv/convsurf.h"
#include "xlate/conv/convwalk.h"
#include "xlate/conv/convwriters.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

// Reads a CONE element into a surface and writes a GCone back as elements. Reading goes through
// ReadConeElement into a ConeEnds, which read_cone offers to a list of forms in the caller's order
// (right cone, projection, ruled surface) until one accepts it; two zero radii give a point or
// line instead. The accepted geometry is transformed, made into a record and handed out, with
// further records behind it for an assembly. Writing goes through write_cone, which applies the
// placement, looks for a top circle among the boundaries, and then writes a flat cone as an
// ellipse element or any other as a cone element, refusing what neither can hold.
constexpr double full_turn = 6.283185307179586;
constexpr GeomRef no_geometry{nullptr, GTypeKind(0)};
// Masks for the properties word: prop_class covers a four-bit field that write_flat clears, while
// the other two are single bits to set.
constexpr std::uint16_t prop_new = 0x0200, prop_class = 0x000F, prop_not_planar = 0x2000;

// What ReadConeElement gives: the ends in master units, the rotation, the generator flag.
struct ConeEnds {
    Point3d first, second;
    double r1 = 0, r2 = 0;
    Transform3d rotation;
    bool positive = true; // bit 15 of the cone word clear
};

// Zero means within the library tolerance, so a tiny radius is treated as a point, and a tiny
// height as none.
bool zero(double r) { return conv_within_library_tolerance(r, 0.0) != 0; }

void ReadConeElement(const TelvElement *e, ConeEnds *out) {
    double s = conv_master_scale();
    double stored[3];
    for (int i = 0; i < 3; ++i)
        stored[i] = telv_get<double>(e, TELV_CONE_CENTRE1 + 8 * i);
    dgn_doubles_to_master(1, stored, nullptr, &out->first.x);
    for (int i = 0; i < 3; ++i)
        stored[i] = telv_get<double>(e, TELV_CONE_CENTRE2 + 8 * i);
    dgn_doubles_to_master(1, stored, nullptr, &out->second.x);
    // The radii are lengths and take just the scale, while the centres go through the point
    // conversion.
    out->r1 = telv_get<double>(e, TELV_CONE_RADIUS1) * s;
    out->r2 = telv_get<double>(e, TELV_CONE_RADIUS2) * s;
    std::int32_t words[4];
    for (int i = 0; i < 4; ++i)
        words[i] = telv_get<std::int32_t>(e, TELV_CONE_ROTATION + 4 * i);
    double matrix[3][3];
    dgn_matrix_from_quaternion(words, matrix);
    conv_transform_from_matrix(matrix, &out->rotation);
    // A cone word of 0x0005 gives true and 0x8005 gives false.
    out->positive = (telv_get<std::uint16_t>(e, TELV_CONE_WORD) & 0x8000) == 0;
}

// Both radii zero: a GPoint at the second centre when the centres coincide, else a line.
int point_or_line(const Point3d &first, const Point3d &second, GeomRef *out) {
    // Coincident centres are settled first, so MakePointOrLine is reached only with two distinct
    // points.
    if (la_points_equal(first, second)) {
        auto *p = static_cast<GPoint *>(c2d_alloc(sizeof(GPoint)));
        if (!p)
            return 0;
        p->position = second;
        *out = {p, GTypeKind::GPoint};
        return 1;
    }
    return MakePointOrLine(first, second, out);
}

// The full circle of radius r about the centre in the plane of the rotation's x and y.
int circle(const Point3d &centre, double r, const Transform3d &rotation, GeomRef *out) {
    // The two axes have equal length r, so the ellipse made from them over a full turn is a
    // circle, and the length of its major axis is its radius.
    Vector3d a = la_transform_vector(rotation, la_vector(r, 0, 0));
    Vector3d b = la_transform_vector(rotation, la_vector(0, r, 0));
    if (!MakeEllipseOrArc(centre, a, b, 0.0, full_turn, out))
        return 0;
    // The callers cast the result to GEllipse without a check, so any other kind has to be dropped
    // here.
    if (out->kind != GTypeKind::GEllipse) {
        FreeGeometry(*out);
        *out = no_geometry;
        return 0;
    }
    return 1;
}

// An unchecked cast: the geometry must be a GEllipse.
const GEllipse &ellipse_of(const GeomRef &g) { return *static_cast<const GEllipse *>(g.geometry); }

Vector3d unit_normal(const GeomRef &g) { return la_unit(la_as_vector(ellipse_of(g).normal)); }

// The unit vector from the second centre to the first, and its dot product with the normal.
double axis_dot(const Point3d &first, const Point3d &second, const Vector3d &normal) {
    // Near 1 the normal points from the second centre towards the first, near -1 the other way.
    return la_dot(la_unit(la_vector_between(second, first)), normal);
}

// True when the line of centres runs along the normal in either direction. For an oblique cone the
// right-cone form fails here, and the reader goes on to its next form.
bool along_normal(double d) { return conv_within_library_tolerance(std::fabs(d), 1.0) != 0; }

// A one-member boundary holding a copy of the circle.
bool circle_boundary(const GeomRef &g, GComplexString *out) {
    *out = GComplexString{};
    // A copy, because the callers free their circles after the cone is made.
    GeomRef copy;
    if (!CopyGeometry(g, &copy))
        return false;
    out->members = static_cast<GeomRef *>(c2d_alloc(sizeof(GeomRef)));
    if (!out->members) {
        FreeGeometry(copy);
        return false;
    }
    out->members[0] = copy;
    out->memberCount = 1;
    out->closureClass = 3;
    out->planarityClass = 1;
    return true;
}

// The GCone over a copy of the base circle, the top end at the centre with the radius, and the
// boundaries made of the circles given (none, or base and top).
int cone_geometry(const GeomRef &base, const Point3d &top_centre, double top_radius, bool positive,
                  const GeomRef *base_boundary, const GeomRef *top_boundary, GeomRef *out) {
    const GEllipse &b = ellipse_of(base);
    // H is the signed height of the top along the base normal and L its size. R is the base
    // radius.
    double R = la_length(la_as_vector(b.majorAxis));
    double H = la_dot(la_vector_between(b.center, top_centre), unit_normal(base));
    double L = std::fabs(H);
    double sine = 1.0, cosine = 0.0;
    // Without height the sine stays 1 and the cosine 0: a flat cone, and the division by the slant
    // is avoided.
    if (!zero(L)) {
        // A base radius of 5, a top radius of 2 and a height of 4 give a slant of 5, a cosine of
        // 0.8 and a sine of -0.6; the sine is negative where the cone narrows along the normal.
        // Equal radii give cosine 1 and sine 0, a cylinder.
        double slant = std::hypot(R - top_radius, L);
        cosine = L / slant;
        sine = (top_radius - R) / slant * (H < 0 ? -1.0 : 1.0);
    }
    // The example above becomes cosine -0.8 and sine 0.6. write_cone reads the flag back from the
    // sign of the cosine.
    if (!positive) {
        cosine = -cosine;
        sine = -sine; // the sense turned: the same surface
    }
    GCone cone{};
    // The ellipse is copied by value, so the caller may free its circle afterwards.
    cone.base = b;
    cone.sinHalfAngle = sine;
    cone.cosHalfAngle = cosine;
    cone.uMax = full_turn;
    cone.vMax = L;
    if (base_boundary && top_boundary) {
        cone.boundaries = static_cast<GComplexString *>(c2d_alloc(2 * sizeof(GComplexString)));
        if (!cone.boundaries)
            return 0;
        // With the first boundary not made there is nothing inside the array yet, so releasing the
        // array is enough.
        if (!circle_boundary(*base_boundary, &cone.boundaries[0])) {
            c2d_free(cone.boundaries);
            return 0;
        }
        // Counted step by step so that, if the second boundary fails, cl_free_boundaries releases
        // the first one with the array.
        cone.boundaryCount = 1;
        if (!circle_boundary(*top_boundary, &cone.boundaries[1])) {
            int status = CL_OK;
            cl_free_boundaries(&cone.boundaries, &cone.boundaryCount, &status);
            return 0;
        }
        cone.boundaryCount = 2;
    }
    // The cone is built in a local and moved to its own block last, so a failure here has only the
    // boundaries to undo.
    auto *block = static_cast<GCone *>(c2d_alloc(sizeof(GCone)));
    if (!block) {
        int status = CL_OK;
        cl_free_boundaries(&cone.boundaries, &cone.boundaryCount, &status);
        return 0;
    }
    *block = cone;
    *out = {block, GTypeKind::GCone};
    return 1;
}

int MakePointedCone(const Point3d &apex, const Point3d &base_centre, double radius, const ConeEnds &c, GeomRef *out) {
    *out = no_geometry;
    // With the other end already a point, a zero radius leaves just the two centres.
    if (zero(radius))
        return point_or_line(apex, base_centre, out);
    GeomRef base;
    if (!circle(base_centre, radius, c.rotation, &base))
        return 0;
    double d = axis_dot(apex, base_centre, unit_normal(base));
    int made = 0;
    if (along_normal(d)) {
        // This must precede cone_geometry, which measures the height along the normal. For a
        // circle at the origin with normal +z and the apex at z = -3, d is -1; the normal becomes
        // -z and the height +3.
        if (d < 0) { // the apex lies behind the circle: turn it over, so that its normal leaves towards it
            auto &e = *static_cast<GEllipse *>(base.geometry);
            e.normal = {-e.normal.x, -e.normal.y, -e.normal.z};
        }
        // The apex is a top of radius 0, and no boundaries are given.
        made = cone_geometry(base, apex, 0.0, c.positive, nullptr, nullptr, out);
    }
    // Freed on success too, since the cone holds its own copy.
    FreeGeometry(base);
    return made;
}

int MakeRightCone(const ConeEnds &in, GeomRef *out) {
    *out = no_geometry;
    if (zero(in.r1) && zero(in.r2))
        return point_or_line(in.first, in.second, out);
    ConeEnds c = in;
    // Puts the smaller radius first, so that only r1 has to be tested for an apex. The centres
    // move with their radii.
    if (c.r2 < c.r1) {
        std::swap(c.first, c.second);
        std::swap(c.r1, c.r2);
    }
    if (zero(c.r1))
        return MakePointedCone(c.first, c.second, c.r2, c, out);
    // a is the larger circle at the second centre, b the smaller one at the first.
    GeomRef a, b;
    if (!circle(c.second, c.r2, c.rotation, &a))
        return 0;
    if (!circle(c.first, c.r1, c.rotation, &b)) {
        FreeGeometry(a);
        return 0;
    }
    double d = axis_dot(c.first, c.second, unit_normal(b));
    int made = 0;
    if (along_normal(d)) {
        // Chooses as base the circle whose normal points to the other, which keeps the height
        // positive. With radius 2 at z = 4, radius 5 at z = 0 and normal +z, d is 1 and the base
        // is the radius 5 circle. With the two heights exchanged, d is -1 and the base is the
        // radius 2 circle, the sine then being 0.6.
        const GeomRef &base = d >= 0 ? a : b, &top = d >= 0 ? b : a;
        made = cone_geometry(base, ellipse_of(top).center, la_length(la_as_vector(ellipse_of(top).majorAxis)),
                             c.positive, &base, &top, out);
    }
    FreeGeometry(a);
    FreeGeometry(b);
    return made;
}

int MakeConeProjection(const ConeEnds &c, GeomRef *out) {
    *out = no_geometry;
    if (zero(c.r1) && zero(c.r2))
        return point_or_line(c.first, c.second, out);
    // A swept circle keeps its radius, so differing radii are left to the ruled form.
    if (!conv_within_library_tolerance(c.r1, c.r2))
        return 0;
    GeomRef profile;
    if (!circle(c.first, c.r1, c.rotation, &profile))
        return 0;
    // The profile at the first end swept to the second.
    Vector3d vector = la_vector_between(c.first, c.second);
    // Tells the surface whether the sweep is perpendicular to the circle; an oblique sweep is
    // accepted here, unlike in the right-cone form.
    std::uint8_t right = along_normal(axis_dot(c.first, c.second, unit_normal(profile))) ? 1 : 0;
    // The profile is freed only on failure; once the surface is made, the profile goes with it.
    if (!MakeProjectionSurface(profile, vector, right, out)) {
        FreeGeometry(profile);
        return 0;
    }
    return 1;
}

// A two-pole, order-2 b-spline with both poles at the point.
int point_curve(const Point3d &p, GeomRef *out) {
    // Gives a zero-radius end a curve of no length, so that a ruled surface can still run between
    // two curves.
    const Point3d poles[2] = {p, p};
    GBspCurve curve;
    int status = CL_OK;
    cl_bspcurve_from_poles(poles, nullptr, nullptr, 2, 0, 2, 0, &curve, &status);
    return status == CL_OK ? HoldBspCurve(curve, out) : 0;
}

// The circle replaced by its b-spline form.
int as_bspline(GeomRef *g) {
    GBspCurve curve;
    int status = CL_OK;
    cl_ellipse_to_bspcurve(static_cast<const GEllipse *>(g->geometry), &curve, &status);
    GeomRef held;
    // The circle is freed only once its replacement is held, so a failure leaves the reference
    // usable for the caller's cleanup.
    if (status != CL_OK || !HoldBspCurve(curve, &held))
        return 0;
    FreeGeometry(*g);
    *g = held;
    return 1;
}

int MakeConeRuled(const ConeEnds &c, GeomRef *out) {
    *out = no_geometry;
    if (zero(c.r1) && zero(c.r2))
        return point_or_line(c.first, c.second, out);
    // Both start empty so that fail can be called from any later point, whichever ends have been
    // made.
    GeomRef ends[2] = {no_geometry, no_geometry};
    const Point3d centres[2] = {c.first, c.second};
    const double radii[2] = {c.r1, c.r2};
    auto fail = [&] {
        FreeGeometry(ends[0]);
        FreeGeometry(ends[1]);
        return 0;
    };
    for (int i = 0; i < 2; ++i)
        if (!zero(radii[i]) && !circle(centres[i], radii[i], c.rotation, &ends[i]))
            return fail();
    // Taken from an end that has a circle, and before the loop below turns that circle into a
    // b-spline, after which the cast to GEllipse would no longer hold.
    Vector3d n = unit_normal(zero(c.r1) ? ends[1] : ends[0]);
    // At most one end can be a point, as two zero radii returned above. Its opposite circle is
    // converted so that both curves are b-splines.
    for (int i = 0; i < 2; ++i)
        if (zero(radii[i]) && (!point_curve(centres[i], &ends[i]) || !as_bspline(&ends[1 - i])))
            return fail();
    // Orders the curves so that the surface runs along the circle's normal: d below 0 means that
    // the normal points from the first centre to the second, and the first end leads.
    double d = axis_dot(c.first, c.second, n);
    const GeomRef &first = d < 0 ? ends[0] : ends[1], &second = d < 0 ? ends[1] : ends[0];
    if (!MakeRuledSurface(first, second, out))
        return fail();
    return 1;
}

using ConeForm = int (*)(const ConeEnds &, GeomRef *);

// The reading frame of the readers: the first form that can be made, mapped through the
// transformation, as the one record.
int read_cone(void *input, void *transform, int *count, void *array, std::initializer_list<ConeForm> forms,
              std::vector<GType *> *kept = nullptr) {
    ConvReadCall call(input, transform, count, array);
    if (!call.begin())
        return 0;
    ConeEnds ends;
    ReadConeElement(call.element, &ends);
    GeomRef geometry = no_geometry;
    bool made = false;
    // Each form clears the output and returns 0 when it does not fit, so the order of the list
    // decides which surface a cone becomes.
    for (ConeForm form : forms)
        if ((made = form(ends, &geometry) != 0))
            break;
    if (!made) {
        conv_write_message(8, call.type);
        return 0;
    }
    GType *record = nullptr;
    // The forms give a point or a line when both radii are zero, and those take the conversion
    // route below instead.
    if (cl_is_surface_kind(geometry.kind)) {
        if (call.transform)
            TransformSurfaceGeometry(geometry, call.transform);
        // On success the record has the geometry, so it is freed here only on failure.
        if (!conv_make_record(geometry.kind, geometry.geometry, call.element, &record)) {
            FreeGeometry(geometry);
            conv_write_message(5, call.type);
            return 0;
        }
    } else {
        int converted = MakeConvertedRecord(geometry, call.transform, call.element, &record);
        // Unlike the surface route, the geometry is freed either way, so the record must not
        // depend on it.
        FreeGeometry(geometry);
        if (!converted) {
            conv_write_message(5, call.type);
            return 0;
        }
    }
    if (kept) {
        // The cone's own record goes in first, and the list is then passed on to
        // DecomposeForAssembly for the rest.
        kept->push_back(record);
        DecomposeForAssembly(call.element, kept, false);
        return conv_hand_out_records(call, *kept, nullptr, "GC_TELV_CONEToGTypeForAssembly");
    }
    return conv_hand_out(call, record);
}

// ---- The writer ----

bool round(const GEllipse &e) { return conv_within_library_tolerance(std::fabs(e.axisRatio), 1.0) != 0; }

// What the boundaries of a cone give the writer: the top circle, if any, and whether it can
// be written (every boundary is the base circle itself, or the one top circle).
struct ConeTop {
    // Points into the cone's boundary list, so it is good only while the cone and its boundaries
    // stay as they are.
    const GEllipse *top = nullptr;
    bool writable = true;
};

bool same_circle(const GEllipse &a, const GEllipse &b) {
    // Compares centre and radius but not direction; find_top has already matched the normals when
    // it asks.
    return la_points_equal(a.center, b.center) &&
           conv_within_library_tolerance(la_length(la_as_vector(a.majorAxis)), la_length(la_as_vector(b.majorAxis)));
}

ConeTop find_top(const GCone &cone) {
    ConeTop out;
    Vector3d n = la_unit(la_as_vector(cone.base.normal));
    int tops = 0, others = 0;
    for (std::uint32_t i = 0; cone.boundaries && i < cone.boundaryCount; ++i) {
        const GComplexString &b = cone.boundaries[i];
        const GeomRef *m = b.members && b.memberCount ? &b.members[0] : nullptr;
        // The normal must point the same way as the base's: a dot product of -1 fails, so a circle
        // turned over counts among the others.
        bool circular = m && m->geometry && m->kind == GTypeKind::GEllipse && round(ellipse_of(*m)) &&
                        conv_within_library_tolerance(la_dot(unit_normal(*m), n), 1.0);
        if (circular && b.memberCount == 1 && same_circle(ellipse_of(*m), cone.base))
            continue; // the base circle bounds every cone
        if (circular && !out.top) {
            out.top = &ellipse_of(*m);
            ++tops;
        } else {
            // Anything that is neither the base circle nor the first top lands here, a second top
            // circle included, and makes the cone unwritable.
            ++others;
        }
    }
    out.writable = others == 0 && tops <= 1;
    return out;
}

// Returns 0 so that a refusal can be written as a single return statement.
int refuse() {
    conv_write_message(28);
    return 0;
}

int write_flat(const ConvWriteCall &call, const GCone &cone) {
    ConvElements out;
    out.push_back(conv_new_element(15));
    TelvElement *e = out.back().get();
    if (!e)
        return conv_write_out_of_memory(call);
    FillEllipseElement(cone.base, e);
    // The cast only satisfies the reference type, which holds a non-const pointer.
    conv_put_ellipse_range(e, {const_cast<GEllipse *>(&cone.base), GTypeKind::GEllipse});
    conv_put_header(e, call.record);
    // Edits the word after conv_put_header has run, so these bits are applied on top of the
    // header's. A word of 0x0005 becomes 0x0200.
    auto properties = static_cast<std::uint16_t>((telv_get<std::uint16_t>(e, TELV_PROPERTIES) | prop_new) &
                                                 ~prop_class);
    // Here the cosine is within tolerance of zero; a value of exactly 0 or slightly below it sets
    // the hole bit.
    if (!(cone.cosHalfAngle > 0))
        properties |= TELV_PROP_HOLE;
    telv_put(e, TELV_PROPERTIES, properties);
    return conv_hand_out_elements(call, out);
}

int write_cone(const ConvWriteCall &call) {
    GCone &cone = call.geometry<GCone>();
    if (call.placement) {
        // The cone is mapped in place through a reference, so the axes, radius and top taken below
        // are those of the placed cone.
        int status = CL_OK;
        cl_transform(&cone, call.placement, &status); // what the library cannot map stays
    }
    // Scale from master units to design units for the radii; an output scale that is not positive
    // counts as 1.
    double F = dgn_output_uors() > 0 ? dgn_output_uors() : 1.0;
    Vector3d x = la_unit(la_as_vector(cone.base.majorAxis)), z = la_unit(la_as_vector(cone.base.normal));
    // z cross x completes a right-handed frame with x along the major axis and z along the normal.
    Vector3d y = la_cross(z, x);
    double radius = la_length(la_as_vector(cone.base.majorAxis));
    bool positive = cone.cosHalfAngle > 0;
    bool straight = conv_within_library_tolerance(std::fabs(cone.cosHalfAngle), 1.0) != 0;
    bool flat = zero(cone.cosHalfAngle);
    ConeTop top = find_top(cone);
    // Decided before the roundness test, because an ellipse element can also hold a flat base that
    // is not a circle.
    if (flat) {
        conv_write_message(29, call.class_name());
        return top.writable ? write_flat(call, cone) : refuse();
    }
    if (!round(cone.base) || !top.writable)
        return refuse();
    Point3d top_centre;
    double top_radius = 0.0;
    if (top.top) {
        top_centre = top.top->center;
        top_radius = la_length(la_as_vector(top.top->majorAxis));
    } else {
        // Without a top circle the cone is taken to run to its apex, with the top radius left at
        // 0.
        int status = CL_OK;
        cl_cone_apex(&cone, &top_centre, &status);
        if (status != CL_OK)
            return refuse(); // no apex: an unbounded cylinder
    }
    // The end of the smaller radius first.
    Point3d ends[2] = {top_centre, cone.base.center};
    // The radii are already in design units while the ends stay in master units until converted
    // below. With F = 1000, a base radius of 5 and an apex, this holds 0 and 5000.
    double radii[2] = {top_radius * F, radius * F};
    // Ends and radii are exchanged together, so index 1 has the larger radius from here on; the
    // range below relies on it.
    if (top_radius > radius) {
        std::swap(ends[0], ends[1]);
        std::swap(radii[0], radii[1]);
    }
    // The straight test comes first, so a cylinder gets 1 even with a top circle; otherwise 5
    // stands for a top circle and 3 for an apex.
    std::uint16_t type = straight ? 1 : top.top ? 5 : 3;
    ConvElements out;
    out.push_back(conv_new_element(23));
    TelvElement *e = out.back().get();
    if (!e)
        return conv_write_out_of_memory(call);
    double design[2][3];
    // Converts both centres in one call, reading the two points as six doubles in a row.
    dgn_doubles_to_design(2, &ends[0].x, &design[0][0]);
    for (int i = 0; i < 3; ++i) {
        telv_put<double>(e, TELV_CONE_CENTRE1 + 8 * i, design[0][i]);
        telv_put<double>(e, TELV_CONE_CENTRE2 + 8 * i, design[1][i]);
    }
    telv_put<double>(e, TELV_CONE_RADIUS1, radii[0]);
    telv_put<double>(e, TELV_CONE_RADIUS2, radii[1]);
    // The axes stand in the columns, so the matrix takes local x, y and z to the cone's
    // directions.
    const double matrix[3][3] = {{x.x, y.x, z.x}, {x.y, y.y, z.y}, {x.z, y.z, z.z}};
    std::int32_t words[4];
    dgn_quaternion_from_matrix(matrix, words);
    for (int i = 0; i < 4; ++i)
        telv_put<std::int32_t>(e, TELV_CONE_ROTATION + 4 * i, words[i]);
    // The type shares the word with the sense bit: type 5 with a cosine that is not positive gives
    // 0x8005, which ReadConeElement reads back as not positive.
    telv_put<std::uint16_t>(e, TELV_CONE_WORD, static_cast<std::uint16_t>(type | (positive ? 0 : 0x8000)));
    // Back to master units, because the corner points are converted to design units together
    // below.
    double r2 = radii[1] / F;
    const Vector3d ax{x.x * r2, x.y * r2, x.z * r2}, ay{y.x * r2, y.y * r2, y.z * r2};
    // The range is taken over both centres and the four axis points of the larger circle.
    const Point3d corners[6] = {
        ends[0], ends[1], la_add(ends[1], ax), la_sub(ends[1], ax), la_add(ends[1], ay), la_sub(ends[1], ay)};
    std::int32_t points[18];
    dgn_points_to_design(6, &corners[0].x, points);
    conv_put_range_of(e, 6, points);
    conv_put_header(e, call.record);
    // Set after conv_put_header, and combined with the word it left.
    telv_put<std::uint16_t>(e, TELV_PROPERTIES, telv_get<std::uint16_t>(e, TELV_PROPERTIES) | prop_not_planar);
    return conv_hand_out_elements(call, out);
}

} // namespace

CONV_EXPORT int GC_TELV_CONEToGCone(void *input, void *transform, int *count, void *array) {
    // The right cone is tried first, then the sweep, and last the ruled surface, which accepts
    // unequal radii and oblique ends.
    return read_cone(input, transform, count, array, {MakeRightCone, MakeConeProjection, MakeConeRuled});
}

CONV_EXPORT int GC_TELV_CONEToGProjection(void *input, void *transform, int *count, void *array) {
    // Leaves out the right-cone form, so even a plain cylinder becomes a projection and a tapered
    // cone a ruled surface.
    return read_cone(input, transform, count, array, {MakeConeProjection, MakeConeRuled});
}

CONV_EXPORT int GC_TELV_CONEToGTypeForAssembly(void *input, void *transform, int *count, void *array) {
    // Passing this list is what switches read_cone to the assembly hand-out.
    std::vector<GType *> records;
    return read_cone(input, transform, count, array, {MakeRightCone, MakeConeProjection, MakeConeRuled}, &records);
}

CONV_EXPORT int GC_GConeToTELVElements(void *input, void *placement, int *count, void *array) {
    ConvWriteCall call(input, placement, count, array, GTypeKind::GCone);
    // No record in the call means that there is nothing to write, and write_cone relies on having
    // one.
    if (!call.record)
        return 0;
    return write_cone(call);
}
