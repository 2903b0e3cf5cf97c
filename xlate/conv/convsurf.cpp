// The surface and solid element reader of dgnconv3 (convsurf.h).
#include "xlate/conv/convsurf.h"

#include "geom/gtypefree/gtypefree.h"
#include "xlate/conv/convchain.h"
#include "xlate/conv/convframe.h"
#include "xlate/conv/convgeom.h"
#include "xlate/conv/convheader.h"
#include "xlate/conv/convwalk.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Turns the stored integer sweeps into radians: 32400000 units are 90 degrees, or about 1.5708.
constexpr double angle_unit = 2.777777777777778e-06 * 0.017453292519943295; // 1/360000 degree
constexpr double full_turn = 6.283185307179586;
// Marks an empty slot or a result not made. Callers test the null pointer, not the kind.
constexpr GeomRef no_geometry{nullptr, GTypeKind(0)};

bool ok(int status) { return status == CL_OK; }

// Curve items owned by the list until taken.
struct Chains {
    std::vector<GeomRef> items;
    Chains() = default;
    // A copy would hold the same pointers, and both destructors would free them.
    Chains(const Chains &) = delete;
    ~Chains() { clear(); }
    void clear() {
        for (const GeomRef &g : items)
            FreeGeometry(g);
        items.clear();
    }
    // Hands item i to the caller and leaves an empty slot, so the other indices stay valid while a
    // loop runs over the list. The caller must free the geometry or pass it on.
    GeomRef take(std::size_t i) {
        GeomRef g = items[i];
        items[i] = no_geometry;
        return g;
    }
};

// The SURF's working copy with its boundaries and rules loaded.
struct LoadedSurf : ConvLoadedCopy {
    explicit LoadedSurf(const TelvElement *element) : ConvLoadedCopy(element) {}
    int boundaries() const { return telv_get<std::int16_t>(work.get(), TELV_SURF_BOUNDARIES); }
    // The element stores one less than the number of members: a stored 0 means one element per
    // boundary, a stored 2 means three.
    int per_boundary() const { return telv_get<std::uint8_t>(work.get(), TELV_SURF_BOUNDARY_ELEMENTS) + 1; }
    int rules() const { return telv_get<std::int32_t>(work.get(), TELV_SURF_RULES); }
    int rules_per_section() const { return telv_get<std::int32_t>(work.get(), TELV_SURF_RULES_PER_SECTION); }
    // There is no range check here; callers keep i below rules().
    const TelvElement *rule(int i) const { return work->lib.components.rules[i].element; }
    // The chains of boundary b.
    bool chains(int b, Chains *out) const {
        // Clearing first frees what the list held, so a failed read leaves it empty rather than
        // with the chains of another boundary.
        out->clear();
        if (b < 0 || b >= boundaries() || !work->lib.components.boundaryElements)
            return false;
        int n = 0;
        GeomRef *items = nullptr;
        // The boundary elements lie in one flat array, boundary after boundary. With three
        // elements per boundary, boundary 1 starts at index 3.
        if (!BoundaryToCurveChains(per_boundary(), work->lib.components.boundaryElements + b * per_boundary(), nullptr,
                                   &n, &items))
            return false;
        // The list takes over the geometries by copying their references; only the array that
        // carried them is freed.
        out->items.assign(items, items + n);
        c2d_free(items);
        return true;
    }
};

bool is_arc_rule(const TelvElement *e) { return telv_type(e) == 15 || telv_type(e) == 16; }

// A new GeomRef block holding the geometry (a profile or rail slot).
GeomRef *slot_of(const GeomRef &g) {
    // The slot copies the reference, not the geometry behind it. Freeing the slot with c2d_free
    // therefore leaves the geometry with its owner, which the failure paths of the surface makers
    // depend on.
    auto *slot = static_cast<GeomRef *>(c2d_alloc(sizeof(GeomRef)));
    if (slot)
        *slot = g;
    return slot;
}

// Copies the value into a c2d_alloc block and sets the result only when the allocation worked.
// Pointers inside the value are copied as they are, so on failure the caller still has to release
// them.
template <class K>
bool put_block(const K &value, GTypeKind kind, GeomRef *out) {
    auto *block = static_cast<K *>(c2d_alloc(sizeof(K)));
    if (!block)
        return false;
    *block = value;
    *out = {block, kind};
    return true;
}

// The library's validity test of a curve.
bool curve_accepted(const GeomRef &g) {
    if (!g.geometry || !cl_is_curve_kind(g.kind))
        return false;
    int valid = 0, status = CL_OK;
    // The overload of cl_valid follows the static type, so each kind needs its own cast. A curve
    // kind without a case here is refused.
    switch (g.kind) {
    case GTypeKind::GLine: cl_valid(static_cast<const GLine *>(g.geometry), &valid, &status); break;
    case GTypeKind::GLineString: cl_valid(static_cast<const GLineString *>(g.geometry), &valid, &status); break;
    case GTypeKind::GComplexString: cl_valid(static_cast<const GComplexString *>(g.geometry), &valid, &status); break;
    case GTypeKind::GEllipse: cl_valid(static_cast<const GEllipse *>(g.geometry), &valid, &status); break;
    case GTypeKind::GArc: cl_valid(static_cast<const GArc *>(g.geometry), &valid, &status); break;
    case GTypeKind::GBspCurve: cl_valid(static_cast<const GBspCurve *>(g.geometry), &valid, &status); break;
    default: return false;
    }
    return ok(status) && valid == 1;
}

// The planarity class of a curve (1 planar, 2 a line, 3 a point, 4 not planar; 0 when the
// library cannot tell) and, for class 1, its plane's normal.
int curve_class(const GeomRef &g, Vector3d *normal) {
    // The classifier works on a list, so a single curve is wrapped as a list of one member. A
    // complex string is copied at its top level, which keeps the class written below out of the
    // caller's geometry.
    GComplexString list = g.kind == GTypeKind::GComplexString ? *static_cast<const GComplexString *>(g.geometry)
                                                              : GComplexString{const_cast<GeomRef *>(&g), 1, 0, 0};
    list.planarityClass = 0;
    int status = CL_OK;
    cl_classify_planarity(&list, &status);
    if (!ok(status))
        return 0;
    // The normal is written for class 1 alone; callers must not read it for any other class.
    if (list.planarityClass == 1) {
        cl_plane_normal(&list, normal, &status);
        if (!ok(status))
            return 0;
    }
    return list.planarityClass;
}

bool library_closed(const GeomRef &g) {
    // A failing library call counts as not closed.
    int answer = 0, status = CL_OK;
    cl_is_closed(&g, &answer, &status);
    return ok(status) && answer == 1;
}

// The direction of a curve from its start to its end.
bool curve_span(const GeomRef &g, Vector3d *direction) {
    Point3d s, e;
    if (!GetCurveEndPoints(g, &s, &e))
        return false;
    *direction = la_vector_between(s, e);
    return true;
}

// Where the curve meets the axis line spanning its range box: 1 with the hits (points on both
// coincide, least distance zero), 0 when the range or the segment cannot be made.
bool axis_hits(const GeomRef &curve, const Point3d &origin, const Vector3d &direction, std::vector<ClCurveHit> *hits) {
    hits->clear();
    Point3d low, high;
    GLine axis;
    int status = CL_OK;
    cl_curve_range(&curve, &low, &high, &status);
    if (!ok(status))
        return false;
    // The intersection routine takes a segment, not an endless line, so the axis is first cut to
    // the length that spans the curve's box.
    cl_axis_segment(&origin, &direction, &low, &high, &axis, &status);
    if (!ok(status))
        return false;
    // At most 16 hits are kept. The loop below checks both limits, so a larger reported count
    // cannot run past the array.
    ClCurveHit found[16];
    std::uint32_t count = 0;
    double least = 0;
    cl_curve_segment_intersect(&curve, &axis, found, 16, &count, &least, &status);
    if (!ok(status))
        return false;
    // The tolerance grows with the box diagonal: a diagonal of 500 gives 500 times la_tolerance(),
    // and one below 1 gives la_tolerance() itself.
    double zero = la_tolerance() * std::fmax(1.0, la_length(la_vector_between(low, high)));
    // A curve that stays clear of the axis is a success with an empty hit list. Callers must tell
    // this from false, which means that the question could not be answered.
    if (least > zero)
        return true;
    for (std::uint32_t i = 0; i < count && i < 16; ++i)
        if (conv_points_within_tolerance(found[i].curvePoint, found[i].segmentPoint, zero))
            hits->push_back(found[i]);
    return true;
}

// Also false when the end points cannot be read, so such a curve has no hit accepted as an end.
bool is_end_point(const GeomRef &curve, const Point3d &p, double zero) {
    Point3d s, e;
    return GetCurveEndPoints(curve, &s, &e) &&
           (conv_points_within_tolerance(p, s, zero) || conv_points_within_tolerance(p, e, zero));
}

double hit_zero(const GeomRef &curve) {
    Point3d low, high;
    int status = CL_OK;
    cl_curve_range(&curve, &low, &high, &status);
    // Ten times the tolerance that axis_hits uses for the same curve, so a hit slightly off an end
    // point still counts as that end. If the range fails, the size is taken as 1.
    return la_tolerance() * std::fmax(1.0, ok(status) ? la_length(la_vector_between(low, high)) : 1.0) * 10;
}

// ---- Revolutions ----

struct Revolution {
    // After a successful read the sweep is in radians from 0 to a full turn, and its sense is
    // carried by the direction of the axis.
    Point3d axisPoint;
    Vector3d axis;
    double sweep = 0;
};

bool read_revolution_parameters(const LoadedSurf &s, Revolution *r, Chains *profile) {
    int rules = s.rules(), per = s.rules_per_section();
    // Looks in the first section for a rule whose two ellipse axes are both nonzero; its place in
    // the section is then used for all sections. A rules-per-section value of 0 or less finds none
    // and fails the read.
    int first = -1;
    for (int i = 0; i < per && i < rules; ++i) {
        const TelvElement *e = s.rule(i);
        if (is_arc_rule(e) && telv_get<double>(e, TELV_ELLIPSE_PRIMARY) != 0 &&
            telv_get<double>(e, TELV_ELLIPSE_SECONDARY) != 0) {
            first = i;
            break;
        }
    }
    if (first < 0)
        return false;
    double sweep = 0;
    // Adds up the sweep of the same rule in each section. With four rules per section, eight rules
    // and first at 1, rules 1 and 5 are added, so two half turns make a full one.
    for (int i = first; i<rules; i += per> 0 ? per : rules)
        if (is_arc_rule(s.rule(i)))
            sweep += telv_get<std::int32_t>(s.rule(i), TELV_ARC_SWEEP) * angle_unit;
    // A sum beyond a full turn in either sense is a full turn.
    sweep = std::fmax(-full_turn, std::fmin(full_turn, sweep));
    bool found = false;
    // Axis and centre come from the first arc rule with a nonzero primary axis whose rotation can
    // be converted. This search covers all sections and may settle on another rule than the sweep
    // did.
    for (int i = 0; i < rules && !found; ++i) {
        const TelvElement *e = s.rule(i);
        if (!is_arc_rule(e) || telv_get<double>(e, TELV_ELLIPSE_PRIMARY) == 0)
            continue;
        std::int32_t words[4];
        for (int k = 0; k < 4; ++k)
            words[k] = telv_get<std::int32_t>(e, TELV_ELLIPSE_ROTATION + 4 * k);
        Transform3d rotation;
        if (!conv_rotation_transform(words, &rotation))
            continue;
        double origin[3];
        for (int k = 0; k < 3; ++k)
            origin[k] = telv_get<double>(e, TELV_ELLIPSE_ORIGIN + 8 * k);
        // The three coordinates are written through the address of x, so x, y and z must lie next
        // to each other in Point3d.
        dgn_doubles_to_master(1, origin, nullptr, &r->axisPoint.x);
        // The third column of the rotation is the arc's own z direction, normal to the plane it
        // turns in.
        r->axis = la_vector(rotation.m[0][2], rotation.m[1][2], rotation.m[2][2]);
        found = true;
    }
    if (!found)
        return false;
    // Turning by -90 degrees about an axis equals turning by 90 about its opposite, so the sign
    // moves into the axis.
    if (sweep < 0) {
        sweep = -sweep;
        r->axis = la_vector(-r->axis.x, -r->axis.y, -r->axis.z);
    }
    r->sweep = sweep;
    // Boundary 0 is the profile; the rules served only for the axis and the sweep.
    return s.chains(0, profile);
}

// The profile chains cut where they cross the axis.
void split_profile_at_axis(const Revolution &r, Chains *profile, Chains *pieces) {
    for (std::size_t c = 0; c < profile->items.size(); ++c) {
        const GeomRef chain = profile->items[c];
        std::vector<ClCurveHit> hits;
        double start = 0, end = 0;
        int status = CL_OK;
        cl_curve_param_range(&chain, &start, &end, &status);
        double zero = hit_zero(chain);
        // The order of the tests matters: axis_hits fills the hits that the later ones read. A
        // chain is kept whole if it cannot be examined, misses the axis, or touches it at its ends
        // only.
        bool whole = !ok(status) || !axis_hits(chain, r.axisPoint, r.axis, &hits) || hits.empty() ||
                     (hits.size() == 1 && is_end_point(chain, hits[0].curvePoint, zero)) ||
                     (hits.size() == 2 && is_end_point(chain, hits[0].curvePoint, zero) &&
                      is_end_point(chain, hits[1].curvePoint, zero));
        if (whole) {
            pieces->items.push_back(profile->take(c));
            continue;
        }
        // A range of 0 to 1 with one hit at 0.4 gives the cuts 0, 0.4 and 1, and so two pieces.
        std::vector<double> cuts{start};
        for (const ClCurveHit &h : hits)
            cuts.push_back(h.curveParam);
        cuts.push_back(end);
        double equal = la_tolerance() * std::fmax(1.0, std::fabs(end - start));
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
            // A hit at the start or end of the chain repeats that parameter; the empty interval
            // between the two is skipped.
            if (std::fabs(cuts[i + 1] - cuts[i]) <= equal)
                continue;
            GeomRef piece = no_geometry;
            cl_sub_curve(&chain, cuts[i], cuts[i + 1], &piece, &status);
            if (ok(status))
                pieces->items.push_back(piece);
        }
    }
    // The chains that were cut are still in the list and are freed here. Those kept whole were
    // taken out before.
    profile->clear();
}

// A GRevolution of the piece (taken over on success).
bool make_revolution_surface(const GeomRef &piece, const Revolution &r, GeomRef *out) {
    double length = la_length(r.axis);
    Vector3d axis = la_unit(r.axis);
    // An axis of almost no length has no direction. The check of the unit vector catches a
    // normalisation that failed for another reason.
    if (length < 2.220446e-16 || std::fabs(la_length(axis) - 1.0) > la_tolerance() || !curve_accepted(piece))
        return false;
    std::vector<ClCurveHit> hits;
    // The pieces come from split_profile_at_axis, so they may touch the axis at their ends only. A
    // crossing further in would make the surface pass through itself, and is refused.
    if (!axis_hits(piece, r.axisPoint, axis, &hits) || hits.size() > 2)
        return false;
    double zero = hit_zero(piece);
    for (const ClCurveHit &h : hits)
        if (!is_end_point(piece, h.curvePoint, zero))
            return false;
    if (std::fabs(r.sweep) < la_tolerance() || std::fabs(r.sweep) > full_turn + la_tolerance())
        return false;
    Vector3d normal;
    int cls = curve_class(piece, &normal);
    // A closed flat curve turned about an axis normal to its plane stays in that plane and sweeps
    // out no proper surface.
    if (cls == 1 && library_closed(piece) && la_is_parallel(normal, axis))
        return false;
    Vector3d span;
    // The span itself is not used further; a straight piece is merely required to have readable
    // end points.
    if (cls == 2 && !curve_span(piece, &span))
        return false;
    GeomRef *profile = slot_of(piece);
    GRevolution rev{r.axisPoint, la_as_point(axis), r.sweep, profile, 0, 0, 0};
    if (!profile || !put_block(rev, GTypeKind::GRevolution, out)) {
        // Only the slot is released. The piece stays with the caller, who still has it in its
        // list.
        c2d_free(profile);
        return false;
    }
    return true;
}

// ---- Projections and ruled surfaces ----

bool rules_are_projection(const LoadedSurf &s, Vector3d *vector, Chains *profile) {
    // Only the rules of the first section are examined. Each must be of type 3 and parallel to the
    // first, whose start-to-end vector, length included, becomes the projection vector.
    int per = s.rules_per_section();
    if (per <= 0 || per > s.rules())
        return false;
    for (int i = 0; i < per; ++i) {
        const TelvElement *e = s.rule(i);
        if (telv_type(e) != 3)
            return false;
        // The points are read without the call's transform, because add_surface transforms the
        // finished surface as a whole.
        std::vector<Point3d> ends = conv_element_points(e, TELV_LINE_START, 2);
        Vector3d v = la_vector_between(ends[0], ends[1]);
        if (i == 0)
            *vector = v;
        else if (!la_is_parallel(v, *vector))
            return false;
    }
    return s.chains(0, profile);
}

// The right-projection flag of the first chain.
std::uint8_t right_projection(const GeomRef &chain, const Vector3d &vector) {
    Vector3d normal, span;
    // The sweep is at right angles when a line is perpendicular to the vector or a plane's normal
    // is parallel to it. A circle in the xy plane swept along z gives 1, swept along (1, 0, 1) it
    // gives 0.
    switch (curve_class(chain, &normal)) {
    case 3: return 1;
    case 2: return curve_span(chain, &span) && la_is_perpendicular(span, vector) ? 1 : 0;
    case 1: return la_is_parallel(normal, vector) ? 1 : 0;
    default: return 0;
    }
}

} // namespace

// On success the projection holds the curve's geometry and the caller must give up its own
// reference; on failure the curve is still the caller's.
int MakeProjectionSurface(const GeomRef &curve, const Vector3d &vector, std::uint8_t right, GeomRef *out) {
    *out = no_geometry;
    if (la_length(vector) < la_tolerance() || !curve_accepted(curve))
        return false;
    Vector3d normal, span;
    int cls = curve_class(curve, &normal);
    // A closed flat curve moved within its own plane would give a surface folded flat.
    if (cls == 1 && library_closed(curve) && la_is_perpendicular(normal, vector))
        return false;
    // A line moved along itself sweeps nothing. This step also fills span for the test below, so
    // it must come first.
    if (cls == 2 && (!curve_span(curve, &span) || la_is_parallel(span, vector)))
        return false;
    // The flag is checked against this curve, not taken over. read_projection_or_ruled derives it
    // from the first chain alone, so a later chain that is not at right angles is refused here.
    if (right && ((cls == 1 && !la_is_parallel(normal, vector)) || (cls == 2 && !la_is_perpendicular(span, vector))))
        return false;
    GeomRef *profile = slot_of(curve);
    GProjection projection{la_as_point(vector), profile, 1, right, 0};
    if (!profile || !put_block(projection, GTypeKind::GProjection, out)) {
        c2d_free(profile);
        return false;
    }
    return true;
}

namespace {

std::uint32_t member_count(const GeomRef &g) {
    return g.kind == GTypeKind::GComplexString ? static_cast<const GComplexString *>(g.geometry)->memberCount : 1;
}

bool all_bsplines(const GeomRef &g) {
    if (g.kind == GTypeKind::GBspCurve)
        return true;
    if (g.kind != GTypeKind::GComplexString)
        return false;
    auto &chain = *static_cast<const GComplexString *>(g.geometry);
    for (std::uint32_t i = 0; i < chain.memberCount; ++i)
        if (chain.members[i].kind != GTypeKind::GBspCurve)
            return false;
    return true;
}

// The segments of a curve made of lines and line strings; false for any other member.
bool linear_segments(const GeomRef &g, std::vector<GLine> *segments) {
    // Members are searched recursively. On false the list may already hold segments of earlier
    // members, so the caller has to clear it before using it again.
    if (g.kind == GTypeKind::GComplexString) {
        auto &chain = *static_cast<const GComplexString *>(g.geometry);
        for (std::uint32_t i = 0; i < chain.memberCount; ++i)
            if (!linear_segments(chain.members[i], segments))
                return false;
        return true;
    }
    if (g.kind == GTypeKind::GLine) {
        segments->push_back(*static_cast<const GLine *>(g.geometry));
        return true;
    }
    if (g.kind != GTypeKind::GLineString)
        return false;
    auto &s = *static_cast<const GLineString *>(g.geometry);
    // Five points give four segments. Writing i + 1 on the left keeps an unsigned count of 0 from
    // wrapping round, and a pair that cl_line_from_points refuses is left out.
    for (std::uint32_t i = 0; i + 1 < s.pointCount; ++i) {
        GLine line;
        int status = CL_OK;
        cl_line_from_points(&s.points[i], &s.points[i + 1], &line, &status);
        if (ok(status))
            segments->push_back(line);
    }
    return true;
}

// The rails meet at no more than two points, each an end point of both (tested where one
// rail is made of segments).
bool rails_meet_at_ends_only(const GeomRef &first, const GeomRef &second) {
    std::vector<GLine> segments;
    const GeomRef *other = &second;
    // The intersection routine needs a segment on one side, so either rail may supply the segments
    // and the other is the curve tested. With two curved rails nothing is tested and the answer is
    // true.
    if (!linear_segments(first, &segments)) {
        segments.clear();
        if (!linear_segments(second, &segments))
            return true;
        other = &first;
    }
    double zero = std::fmax(hit_zero(first), hit_zero(second));
    std::vector<Point3d> meets;
    for (const GLine &segment : segments) {
        ClCurveHit hits[16];
        std::uint32_t count = 0;
        double least = 0;
        int status = CL_OK;
        cl_curve_segment_intersect(other, &segment, hits, 16, &count, &least, &status);
        if (!ok(status))
            return false;
        for (std::uint32_t i = 0; i < count && i < 16; ++i) {
            // Two neighbouring segments can both report the vertex they share; it must count once,
            // or the limit of two would be passed too soon.
            bool known = false;
            for (const Point3d &p : meets)
                known = known || conv_points_within_tolerance(p, hits[i].curvePoint, zero);
            if (!known)
                meets.push_back(hits[i].curvePoint);
        }
    }
    if (meets.size() > 2)
        return false;
    // Rails that share their start and end pass, while rails that cross in the middle are refused.
    for (const Point3d &p : meets)
        if (!is_end_point(first, p, zero) || !is_end_point(second, p, zero))
            return false;
    return true;
}

} // namespace

// On success the surface refers to both curves, and the caller must give them up; on 0 they remain
// the caller's.
int MakeRuledSurface(const GeomRef &first, const GeomRef &second, GeomRef *out) {
    *out = no_geometry;
    if (!curve_accepted(first) || !curve_accepted(second) || member_count(first) != member_count(second))
        return 0;
    Vector3d normal;
    bool point1 = curve_class(first, &normal) == 3, point2 = curve_class(second, &normal) == 3;
    // One rail may shrink to a point, as at the tip of a cone, but then it must consist of
    // B-spline curves. Two points span no surface.
    if ((point1 && point2) || (point1 && !all_bsplines(first)) || (point2 && !all_bsplines(second)))
        return 0;
    if (!rails_meet_at_ends_only(first, second))
        return 0;
    GeomRef *rail1 = slot_of(first), *rail2 = slot_of(second);
    GRuled ruled{rail1, rail2, nullptr, 0, 0, 0};
    if (!rail1 || !rail2 || !put_block(ruled, GTypeKind::GRuled, out)) {
        c2d_free(rail1);
        c2d_free(rail2);
        return 0;
    }
    return 1;
}

namespace {

// ---- Caps ----

// The chain projected along the normal onto the plane; null when it vanishes.
GeomRef project_chain(const GeomRef &chain, const Point3d &origin, const Vector3d &normal) {
    int status = CL_OK;
    if (chain.kind != GTypeKind::GComplexString) {
        GeomRef out = no_geometry;
        cl_project_to_plane(&chain, &origin, &normal, &out, &status);
        // A curve that runs along the normal projects to a single point, which cannot bound a cap.
        if (ok(status) && out.kind == GTypeKind::GPoint) {
            FreeGeometry(out);
            return no_geometry;
        }
        return ok(status) ? out : no_geometry;
    }
    auto &source = *static_cast<const GComplexString *>(chain.geometry);
    // Allocated with c2d_alloc because the rebuilt complex string takes this block over, members
    // included. It is freed below only when nothing was rebuilt.
    auto *members = static_cast<GeomRef *>(c2d_alloc(source.memberCount * sizeof(GeomRef)));
    if (!members)
        return no_geometry;
    int n = 0;
    for (std::uint32_t i = 0; i < source.memberCount; ++i) {
        GeomRef out = no_geometry;
        cl_project_to_plane(&source.members[i], &origin, &normal, &out, &status);
        // A member that cannot be projected is left out and the rest go on.
        if (!ok(status))
            continue;
        if (out.kind == GTypeKind::GPoint)
            FreeGeometry(out);
        else
            members[n++] = out;
    }
    GeomRef rebuilt = no_geometry;
    if (n > 0 && MakeComplexStringGeometry(n, members, 0, la_tolerance(), &rebuilt))
        return rebuilt;
    for (int i = 0; i < n; ++i)
        FreeGeometry(members[i]);
    c2d_free(members);
    return no_geometry;
}

// The cap plane of one boundary's chains: 1 with a GPlane, or with none when no chain gives
// a closed planar cap; 0 when the boundary cannot be read.
int make_cap(const LoadedSurf &s, int boundary, GeomRef *cap) {
    *cap = no_geometry;
    Chains chains;
    if (!s.chains(boundary, &chains))
        return 0;
    // These are borrowed references: the Chains list above still owns the curves and frees them on
    // return, after the plane has been made.
    std::vector<GeomRef> kept;
    std::vector<int> classes;
    std::vector<Vector3d> normals;
    int frame = -1;
    for (const GeomRef &g : chains.items) {
        Vector3d normal{};
        int cls = curve_class(g, &normal);
        // Lines and points enclose no area. Curves that are not planar, or could not be
        // classified, are kept, as projection may still make them usable.
        if (cls == 2 || cls == 3)
            continue;
        // Taken before the push, so the size is the index this chain is about to get.
        if (cls == 1 && frame < 0)
            frame = static_cast<int>(kept.size());
        kept.push_back(g);
        classes.push_back(cls);
        normals.push_back(normal);
    }
    if (frame < 0)
        return 1;
    // The first planar chain moves to the front, and the three lists must be swapped alike to stay
    // in step. Classes 4, 1, 1 become 1, 4, 1.
    std::swap(kept[0], kept[static_cast<std::size_t>(frame)]);
    std::swap(classes[0], classes[static_cast<std::size_t>(frame)]);
    std::swap(normals[0], normals[static_cast<std::size_t>(frame)]);
    bool parallel = true;
    for (std::size_t i = 1; i < kept.size(); ++i)
        parallel = parallel && classes[i] == 1 && la_is_parallel(normals[i], normals[0]);
    if (parallel) {
        // With all normals parallel, the chains bound the plane as they are.
        MakePlaneGeometry(static_cast<int>(kept.size()), kept.data(), 0, cap);
        return 1;
    }
    // Otherwise the chains are projected along the first chain's normal onto one plane through the
    // low corner of its box. The first chain is projected as well, so that all boundaries share
    // that plane.
    Point3d low, high;
    int status = CL_OK;
    cl_curve_range(&kept[0], &low, &high, &status);
    if (!ok(status))
        return 1;
    Chains projected;
    for (const GeomRef &g : kept) {
        GeomRef p = project_chain(g, low, normals[0]);
        if (p.geometry)
            projected.items.push_back(p);
    }
    if (!projected.items.empty())
        MakePlaneGeometry(static_cast<int>(projected.items.size()), projected.items.data(), 0, cap);
    return 1;
}

bool make_solid_caps(const LoadedSurf &s, GeomRef caps[2]) {
    if (!make_cap(s, 0, &caps[0]))
        return false;
    // The caps close the first and the last boundary. If the second cannot be read, the first is
    // freed, so the caller gets the result of both or nothing to clean up.
    if (!make_cap(s, s.boundaries() - 1, &caps[1])) {
        FreeGeometry(caps[0]);
        caps[0] = no_geometry;
        return false;
    }
    return true;
}

// ---- Records ----

// The surface transformed and made a record of the element's header, appended; the geometry
// is the record's or freed.
bool add_surface(ConvReadCall &call, GeomRef g, std::vector<GType *> *made) {
    GType *record = nullptr;
    // The transform comes before the record is made, and a null transform skips it. The caller
    // must have given up the geometry, since both outcomes settle its ownership here.
    if ((call.transform && !TransformSurfaceGeometry(g, call.transform)) ||
        !conv_make_record(g.kind, g.geometry, call.element, &record)) {
        FreeGeometry(g);
        return false;
    }
    made->push_back(record);
    return true;
}

void add_caps(ConvReadCall &call, const LoadedSurf &s, int failure, std::vector<GType *> *made) {
    GeomRef caps[2] = {no_geometry, no_geometry};
    // The message number comes from the caller, so revolutions and other solids report
    // differently. Surfaces already made stay in the list when the caps fail.
    if (!make_solid_caps(s, caps)) {
        conv_write_message(failure, call.type);
        return;
    }
    for (const GeomRef &cap : caps)
        if (cap.geometry && !add_surface(call, cap, made))
            conv_write_message(failure, call.type);
}

void read_revolution(ConvReadCall &call, const LoadedSurf &s, bool solid, std::vector<GType *> *made) {
    Revolution r;
    Chains profile, pieces;
    if (!read_revolution_parameters(s, &r, &profile)) {
        conv_write_message(18, call.type);
        return;
    }
    split_profile_at_axis(r, &profile, &pieces);
    for (std::size_t i = 0; i < pieces.items.size(); ++i) {
        GeomRef surface = no_geometry;
        if (!make_revolution_surface(pieces.items[i], r, &surface)) {
            conv_write_message(19, call.type);
            continue;
        }
        // The surface now refers to the piece. Without taking it out of the list, the list's
        // destructor would free it a second time.
        pieces.take(i);
        if (surface.kind != GTypeKind::GRevolution)
            conv_write_message(20, call.type);
        if (!add_surface(call, surface, made))
            conv_write_message(19, call.type);
    }
    // Caps are appended last, so the side surfaces come before them in the records.
    if (solid)
        add_caps(call, s, 21, made);
}

void read_projection_or_ruled(ConvReadCall &call, const LoadedSurf &s, bool solid, std::vector<GType *> *made) {
    Vector3d vector{};
    Chains first, second;
    // If the rules do not describe a projection, or its profile cannot be read, boundaries 0 and 1
    // are tried as the rails of ruled surfaces.
    bool projection = rules_are_projection(s, &vector, &first);
    if (!projection && (!s.chains(0, &first) || !s.chains(1, &second))) {
        conv_write_message(22, call.type);
        return;
    }
    // Rails are paired by position. Three chains against two give two surfaces, and the third
    // chain is freed with its list.
    std::size_t n = projection ? first.items.size() : std::min(first.items.size(), second.items.size());
    std::uint8_t right = projection && n > 0 ? right_projection(first.items[0], vector) : 0;
    for (std::size_t i = 0; i < n; ++i) {
        GeomRef surface = no_geometry;
        bool built = projection ? MakeProjectionSurface(first.items[i], vector, right, &surface)
                                : MakeRuledSurface(first.items[i], second.items[i], &surface) == 1;
        if (!built) {
            conv_write_message(23, call.type);
            continue;
        }
        // Each curve that the new surface refers to must leave its list before add_surface, which
        // may free the surface on failure. A ruled surface has two of them.
        first.take(i);
        if (!projection)
            second.take(i);
        if (surface.kind != (projection ? GTypeKind::GProjection : GTypeKind::GRuled))
            conv_write_message(24, call.type);
        if (!add_surface(call, surface, made))
            conv_write_message(23, call.type);
    }
    if (solid)
        add_caps(call, s, 25, made);
}

void free_records(std::vector<GType *> &records) {
    for (GType *r : records)
        GTypeFree(r);
    records.clear();
}

// The surfaces of the SURF, before they are handed out; false when none could be read.
bool read_surf(ConvReadCall &call, std::vector<GType *> *made) {
    LoadedSurf s(call.element);
    if (!s.loaded()) {
        conv_write_message(8, call.type);
        return false;
    }
    if (s.boundaries() <= 0) {
        conv_write_message(35, call.type);
        return false;
    }
    if (s.rules() <= 0) {
        conv_write_message(40, call.type);
        return false;
    }
    // The mask drops the top bit of the type byte, so 0x93 and 0x13 both read as 19.
    bool solid = (telv_get<std::uint8_t>(s.work.get(), TELV_TYPE) & 0x7F) == 19;
    if (telv_get<std::uint8_t>(s.work.get(), TELV_SURF_TYPE) == 8)
        read_revolution(call, s, solid, made);
    else
        read_projection_or_ruled(call, s, solid, made);
    // Surfaces that failed have been reported one by one; a single record is enough for success.
    return !made->empty();
}

// The simpler surfaces of a projection or revolution as records of the element's header:
// false (nothing made) when the library or the header refuses one of them.
bool decompose(const TelvElement *element, const GType *record, std::vector<GType *> *out) {
    // A view of the record's geometry; the record goes on owning it, and the caller decides
    // whether to free it.
    GeomRef surface{record->geometry, record->kind};
    GeomRef *items = nullptr;
    std::uint32_t count = 0;
    int status = CL_OK;
    cl_decompose_surface(&surface, &items, &count, &status);
    if (!ok(status))
        return false;
    std::vector<GType *> made;
    bool whole = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        GeomRef copy = no_geometry;
        GType *piece = nullptr;
        // Each piece is copied because the library's items are freed below in any case. After the
        // first refusal the short circuit stops further copies, and the loop runs on just to free
        // the rest.
        if (whole && CopyGeometry(items[i], &copy) && conv_make_record(copy.kind, copy.geometry, element, &piece))
            made.push_back(piece);
        else {
            FreeGeometry(copy);
            whole = false;
        }
        cl_free_geom(&items[i], &status);
    }
    c2d_free(items);
    if (!whole) {
        free_records(made);
        return false;
    }
    // Appended only after all pieces succeeded, so a refusal leaves the caller's list untouched.
    out->insert(out->end(), made.begin(), made.end());
    return true;
}

} // namespace

void DecomposeForAssembly(const TelvElement *element, std::vector<GType *> *records, bool report) {
    std::vector<GType *> made;
    made.reserve(records->size() + 50);
    for (GType *record : *records) {
        bool simpler = record->kind == GTypeKind::GProjection || record->kind == GTypeKind::GRevolution;
        // A record is replaced by its pieces in its own place and then freed. If it cannot be
        // decomposed it is kept whole, so no surface is lost.
        if (simpler && decompose(element, record, &made)) {
            GTypeFree(record);
            continue;
        }
        if (simpler && report)
            conv_write_message(41, conv_kind_class_name(CONV_FORMAT_3D, record).c_str());
        made.push_back(record);
    }
    // Each old pointer was either freed or moved to the new list, so the old list can be dropped
    // without freeing records.
    records->swap(made);
}

namespace {

// Both entry points: the surfaces read, decomposed for assembly when asked, handed out.
int read_entry(void *input, void *transform, int *count, void *array, bool assembly) {
    ConvReadCall call(input, transform, count, array);
    if (!call.begin())
        return 0;
    std::vector<GType *> made;
    if (!read_surf(call, &made))
        return 0;
    if (assembly)
        DecomposeForAssembly(call.element, &made);
    // The number of records is read after the decomposition, which can change it: one record
    // passes no class name, several pass "GType".
    return conv_hand_out_records(call, made, made.size() == 1 ? nullptr : "GType",
                                 assembly ? "GC_TELV_SURFToGTypeForAssembly" : nullptr);
}

} // namespace

CONV_EXPORT int GC_TELV_SURFToGType(void *input, void *transform, int *count, void *array) {
    return read_entry(input, transform, count, array, false);
}

CONV_EXPORT int GC_TELV_SURFToGTypeForAssembly(void *input, void *transform, int *count, void *array) {
    return read_entry(input, transform, count, array, true);
}
