// The converters' geometry building helpers (convgeom.h).
#include "xlate/conv/convgeom.h"

#include "geom/gtypefree/gtypefree.h"
#include "xlate/conv/convwalk.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Builds, joins, copies, transforms and queries the curve geometry that the converters put into
// records. The makers take plain points, axes, poles or member lists, reduce degenerate input to a
// simpler kind (a line or a point), and hand back a block and its kind in a GeomRef. Chains go
// through a connection check, then orientation, then the library's validity test before a block is
// made. The plane maker rests on the curve queries for its frame and for choosing its boundaries.
// Functions return 1 or 0, and cleanup on failure depends on who owns each block at that moment.
constexpr double two_pi = 6.283185307179586;
// The makers set their output to this before working, so a failed call leaves a reference that
// FreeGeometry passes over.
constexpr GeomRef no_geometry{nullptr, GTypeKind(0)};

bool ok(int status) { return status == CL_OK; }

// The value is copied member by member: arrays it points to are not duplicated but pass to the new
// block. When this returns false they still belong to the caller, who has to free them.
template <class K>
bool put_block(const K &value, GTypeKind kind, GeomRef *out) {
    auto *block = static_cast<K *>(c2d_alloc(sizeof(K)));
    if (!block)
        return false;
    *block = value;
    *out = {block, kind};
    return true;
}

double squared(const Point3d &a, const Point3d &b) {
    double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Compares squares to avoid a root: with tolerance 0.5, points 0.3 apart give 0.09 < 0.25. The
// test is strict, so points exactly the tolerance apart are not close, and a tolerance of 0
// matches nothing, not even equal points.
bool closer(const Point3d &a, const Point3d &b, double tolerance) { return squared(a, b) < tolerance * tolerance; }

// A member's ends in either flavour (a 2D one at z = 0).
bool member_ends(const GeomRef &m, int flat, Point3d *start, Point3d *end) {
    if (!flat)
        return GetCurveEndPoints(m, start, end) == 1;
    Point2d s, e;
    int status = CL_OK;
    c2d_end_points(&m, &s, &e, &status);
    if (!ok(status))
        return false;
    *start = {s.x, s.y, 0};
    *end = {e.x, e.y, 0};
    return true;
}

bool reversed_member(const GeomRef &m, int flat, GeomRef *out) {
    int status = CL_OK;
    (flat ? c2d_reverse_copy : cl_reverse_copy)(&m, out, &status);
    return ok(status);
}

// A line between two points of either flavour; the points differ (they are a gap apart).
bool gap_line(const Point3d &from, const Point3d &to, int flat, GeomRef *out) {
    int status = CL_OK;
    if (flat) {
        Point2d a{from.x, from.y}, b{to.x, to.y};
        GLine2d line;
        c2d_line_from_points(&a, &b, &line, &status);
        return ok(status) && put_block(line, GTypeKind::GLine2d, out);
    }
    GLine line;
    cl_line_from_points(&from, &to, &line, &status);
    return ok(status) && put_block(line, GTypeKind::GLine, out);
}

// The end of a chain's first member that the second does not share (its start when it shares
// both or neither), and the same for the last member and the one before it.
void chain_ends(const GComplexString &chain, Point3d *start, Point3d *end) {
    Point3d s0, e0, s1, e1;
    GetCurveEndPoints(chain.members[0], &s0, &e0);
    if (chain.memberCount == 1) {
        *start = s0, *end = e0;
        return;
    }
    GetCurveEndPoints(chain.members[1], &s1, &e1);
    auto shared = [](const Point3d &p, const Point3d &a, const Point3d &b) {
        return la_points_equal(p, a) || la_points_equal(p, b);
    };
    // Both ends of the first member are shared when two members form a loop, such as an arc and
    // its chord. The chain then starts and ends at the same point, and the last member is not
    // looked at.
    if (shared(s0, s1, e1) && shared(e0, s1, e1)) {
        *start = *end = s0;
        return;
    }
    *start = shared(s0, s1, e1) ? e0 : s0;
    Point3d sl, el, sp, ep;
    GetCurveEndPoints(chain.members[chain.memberCount - 1], &sl, &el);
    GetCurveEndPoints(chain.members[chain.memberCount - 2], &sp, &ep);
    *end = shared(el, sp, ep) ? sl : el;
}

int list_normal(GComplexString *list, Vector3d *normal) {
    int status = CL_OK;
    cl_plane_normal(list, normal, &status);
    return ok(status) ? 1 : 0;
}

// A boundary of the plane: the complex string's members, or the curve alone, deep copied.
bool boundary_of(const GeomRef &item, GComplexString *boundary) {
    *boundary = GComplexString{nullptr, 0, 0, 0};
    bool chain = item.kind == GTypeKind::GComplexString;
    auto *source = chain ? static_cast<const GComplexString *>(item.geometry) : nullptr;
    std::uint32_t count = chain ? source->memberCount : 1;
    auto *members = static_cast<GeomRef *>(c2d_alloc(count * sizeof(GeomRef)));
    if (!members)
        return false;
    for (std::uint32_t i = 0; i < count; ++i)
        if (!CopyGeometry(chain ? source->members[i] : item, &members[i])) {
            // Entry i failed and holds nothing, so the copies before it are freed, then the array.
            // The output keeps the empty string set at the top, so the caller has nothing to
            // release.
            for (std::uint32_t j = 0; j < i; ++j)
                FreeGeometry(members[j]);
            c2d_free(members);
            return false;
        }
    *boundary = GComplexString{members, count, 0, 0};
    return true;
}

// The transform the geometry library works with, from a row-order 4x4 transformation.
bool working_transform(const double *transform, Transform3d *out) {
    Matrix4d m;
    std::memcpy(m.m, transform, sizeof m.m);
    return la_transform_from_4x4(m, out) == CL_OK;
}

// The sizes of the 2D record that the geometry converts into.
void flat_sizes(const GeomRef &g, std::uint32_t *count, std::uint32_t *knots, int *rational) {
    *count = *knots = 0;
    *rational = 0;
    // A 2D record is allocated with its arrays at full size before the conversion fills it. Kinds
    // without arrays keep zero for all three values.
    if (g.kind == GTypeKind::GLineString)
        *count = static_cast<const GLineString *>(g.geometry)->pointCount;
    else if (g.kind == GTypeKind::GComplexString)
        *count = static_cast<const GComplexString *>(g.geometry)->memberCount;
    else if (g.kind == GTypeKind::GBspCurve) {
        auto *c = static_cast<const GBspCurve *>(g.geometry);
        *count = c->poleCount, *knots = c->knotCount, *rational = c->weights ? 1 : 0;
    }
}

bool has_flat_flavour(GTypeKind kind) {
    // Lists the kinds to_flat may be given. It has to be asked first, because to_flat derives the
    // 2D kind by adding 100 without checking that such a kind exists.
    switch (kind) {
    case GTypeKind::GLine:
    case GTypeKind::GLineString:
    case GTypeKind::GComplexString:
    case GTypeKind::GEllipse:
    case GTypeKind::GArc:
    case GTypeKind::GBspCurve:
    case GTypeKind::GPoint: return true;
    default: return false;
    }
}

// The 2D flavour of a 3D geometry, which is released either way.
bool to_flat(GeomRef solid, GeomRef *out) {
    // The source comes in by value, so a caller may pass the same variable as source and output.
    // It is freed once the conversion has read it, and the output is written only on success.
    std::uint32_t count, knots;
    int rational, status = CL_OK;
    flat_sizes(solid, &count, &knots, &rational);
    GeomRef flat = no_geometry;
    c2d_new_record(GTypeKind(std::uint8_t(solid.kind) + 100), count, knots, rational, &flat, &status);
    if (ok(status))
        c2d_from_3d(&solid, &flat, &status);
    FreeGeometry(solid);
    if (!ok(status)) {
        FreeGeometry(flat);
        return false;
    }
    *out = flat;
    return true;
}

} // namespace

int MakePointOrLine(const Point3d &first, const Point3d &second, GeomRef *out) {
    *out = no_geometry;
    // Equal points give no direction for a line, so they become a point instead of a failure.
    if (la_points_equal(first, second))
        return put_block(GPoint{first}, GTypeKind::GPoint, out) ? 1 : 0;
    GLine line;
    int status = CL_OK;
    cl_line_from_points(&first, &second, &line, &status);
    return ok(status) && put_block(line, GTypeKind::GLine, out) ? 1 : 0;
}

int MakeLineStringGeometry(int count, Point3d *points, GeomRef *out) {
    *out = no_geometry;
    if (count <= 0 || !points)
        return 0;
    int kept = 0;
    // Compacts the caller's array in place, so the points passed in are changed. The number kept
    // decides the kind made: 1 gives a point, 2 a line, more a line string.
    conv_remove_repeated_points(count, points, &kept);
    if (kept == 1)
        return put_block(GPoint{points[0]}, GTypeKind::GPoint, out) ? 1 : 0;
    if (kept == 2)
        return MakePointOrLine(points[0], points[1], out);
    GLineString line{};
    int status = CL_OK;
    cl_linestring_alloc(static_cast<std::uint32_t>(kept), &line, &status);
    if (!ok(status))
        return 0;
    std::memcpy(line.points, points, static_cast<std::size_t>(kept) * sizeof(Point3d));
    // Closure class 2 marks a string whose first and last kept points are equal, 1 an open one.
    line.closureClass = la_points_equal(points[0], points[kept - 1]) ? 2 : 1;
    int shape = 0;
    cl_linestring_shape_class(&line, &shape, &status);
    // Maps the library's shape number to the stored planarity class: shape 1 is stored as 3, shape
    // 3 as 1, while 2 and 4 stay the same. The range test below guards the index, and a failed
    // classification stores 0 without failing the whole call.
    constexpr std::uint8_t planarity_of_shape[5] = {0, 3, 2, 1, 4};
    line.planarityClass = ok(status) && shape >= 1 && shape <= 4 ? planarity_of_shape[shape] : 0;
    if (!put_block(line, GTypeKind::GLineString, out)) {
        // The block that would have owned the points was not made, so they are released here.
        c2d_free(line.points);
        return 0;
    }
    return 1;
}

int MakeEllipseOrArc(const Point3d &centre, const Vector3d &major, const Vector3d &minor, double start, double sweep,
                     GeomRef *out) {
    *out = no_geometry;
    double a = la_length(major), b = la_length(minor);
    // The centre's three coordinates are tested through their sum: one infinite or NaN coordinate
    // makes the sum non-finite too.
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(centre.x + centre.y + centre.z))
        return 0; // a value of the file that is no number
    bool no_a = conv_within_library_tolerance(a, 0.0), no_b = conv_within_library_tolerance(b, 0.0);
    if (no_a && no_b)
        return put_block(GPoint{centre}, GTypeKind::GPoint, out) ? 1 : 0;
    // With one axis collapsed the curve lies on a segment, drawn from centre minus to centre plus
    // the other axis. The angles are ignored: a centre (5, 0, 0) with an axis (2, 0, 0) gives the
    // line from x = 3 to x = 7 even for a partial sweep.
    if (no_a || no_b) {
        const Vector3d &along = no_a ? minor : major;
        return MakePointOrLine(la_sub(centre, along), la_add(centre, along), out);
    }
    GEllipse ellipse;
    ellipse.center = centre;
    // Taken from the axes as given and still right after the swap below, since B x (-A) equals A x
    // B.
    ellipse.normal = la_as_point(la_unit(la_cross(major, minor)));
    ellipse.majorAxis = la_as_point(major);
    ellipse.axisRatio = b / a;
    if (b > a) {
        // The library's major axis is the longer one: B, with -A as the minor axis, so every
        // point keeps its place when the angles move back a quarter turn.
        ellipse.majorAxis = la_as_point(minor);
        ellipse.axisRatio = a / b;
        // The quarter turn keeps points in place: what was angle 0, the tip of A, is now at -90
        // degrees, where cos is 0 and sin is -1, and -1 times the minor axis -A is A again.
        start -= two_pi / 4;
    }
    // Parallel axes span no plane, so there is no normal to build an ellipse on.
    if (la_is_zero(la_as_vector(ellipse.normal)))
        return 0;
    // A full turn in either direction becomes an ellipse, and its start angle is dropped.
    if (conv_within_library_tolerance(std::fabs(sweep), two_pi))
        return put_block(ellipse, GTypeKind::GEllipse, out) ? 1 : 0;
    // Arcs are stored with a positive sweep. Flipping the normal reverses the sense of the angles,
    // so the start changes sign as well: start 1 with sweep -0.5 becomes start -1 with sweep 0.5,
    // which covers the same points from the same first one.
    if (sweep < 0) {
        start = -start;
        sweep = -sweep;
        ellipse.normal = {-ellipse.normal.x, -ellipse.normal.y, -ellipse.normal.z};
    }
    // Brings an angle into 0 to a full turn, both ends included. The two angles are reduced
    // separately, so an arc across angle zero has an end below its start: start 6 and sweep 1 give
    // an end of 7 - 6.283, about 0.717.
    auto into_turn = [](double angle) {
        while (angle > two_pi)
            angle -= two_pi;
        while (angle < 0)
            angle += two_pi;
        return angle;
    };
    GArc arc;
    static_cast<GEllipse &>(arc) = ellipse;
    arc.startAngle = into_turn(start);
    arc.endAngle = into_turn(start + sweep);
    return put_block(arc, GTypeKind::GArc, out) ? 1 : 0;
}

int MakeBspCurveGeometry(int order, int knot_count, const double *knots, int pole_count, const Point3d *poles,
                         const double *weights, int closed, int rational, int periodic, GeomRef *out) {
    *out = no_geometry;
    // The poles must be at least as many as the order, and a rational curve must bring its
    // weights.
    if (pole_count <= 0 || pole_count < order || !poles || (rational && !weights))
        return 0;
    if (pole_count == 1)
        return put_block(GPoint{poles[0]}, GTypeKind::GPoint, out) ? 1 : 0;
    std::vector<Point3d> row(poles, poles + pole_count);
    std::vector<double> row_weights;
    if (rational)
        row_weights.assign(weights, weights + pole_count);
    int count = pole_count;
    // Called twice: without output arrays it reports how many poles the closed row needs, then,
    // with the arrays resized, it fills them. The second call reads the caller's poles, not the
    // row being written.
    if (periodic && conv_close_pole_row(order, rational, pole_count, poles, weights, &count, nullptr, nullptr)) {
        row.resize(static_cast<std::size_t>(count));
        row_weights.resize(rational ? static_cast<std::size_t>(count) : 0);
        if (!conv_close_pole_row(order, rational, pole_count, poles, weights, &count, row.data(),
                                 rational ? row_weights.data() : nullptr))
            return 0;
    } else {
        // The failed attempt may have been given the chance to write to count, so it is set again
        // to match the row, which still holds the original poles.
        count = pole_count; // the poles as given when the row cannot be closed
    }
    // The vector needs order plus pole count knots, counted after the row was closed: order 4 with
    // 7 poles takes 11.
    std::vector<double> vector(static_cast<std::size_t>(order + count), 0.0);
    int wraps = closed || periodic;
    if (knots && knot_count > 0) {
        // The copy is bounded by both lengths: surplus stored knots are ignored, and a short list
        // leaves zeros at the tail for conv_stored_knots to receive.
        std::memcpy(vector.data(), knots,
                    static_cast<std::size_t>(std::min(knot_count, order + count)) * sizeof(double));
        if (conv_stored_knots(order, count, wraps, vector.data()) != 0)
            return 0;
    } else if (conv_uniform_knots(order, count, wraps, vector.data()) != 0) {
        return 0;
    }
    GBspCurve curve;
    int status = CL_OK;
    cl_bspcurve_from_poles(row.data(), rational ? row_weights.data() : nullptr, vector.data(),
                           static_cast<std::uint32_t>(count), periodic, order, 0, &curve, &status);
    if (!ok(status))
        return 0;
    int valid = 0;
    // Asked before the block is made, so an invalid curve never leaves this function. The arrays
    // inside the curve are freed on this path, because no block has taken them over.
    cl_valid(&curve, &valid, &status);
    if (!ok(status) || !valid || !put_block(curve, GTypeKind::GBspCurve, out)) {
        int ignored;
        cl_free(&curve, &ignored);
        return 0;
    }
    return 1;
}

// Neighbours are connected when any end of one is close to any end of the other, so direction does
// not matter here. A single member passes without a test, and an end that cannot be read counts as
// not connected.
int CheckChainConnected(int count, const GeomRef *members, int flat, double tolerance) {
    for (int i = 0; i + 1 < count; ++i) {
        Point3d s1, e1, s2, e2;
        if (!member_ends(members[i], flat, &s1, &e1) || !member_ends(members[i + 1], flat, &s2, &e2))
            return 0;
        if (!closer(s1, s2, tolerance) && !closer(s1, e2, tolerance) && !closer(e1, s2, tolerance) &&
            !closer(e1, e2, tolerance))
            return 0;
    }
    return 1;
}

// Turns members so that each starts where the one before ends. Expects a chain that
// CheckChainConnected has accepted. Reversed members are new copies put into the array; the
// originals are not freed, so the caller has to compare pointers to know which entries to release.
// On failure the array is put back as it was.
int OrientMembers(int count, GeomRef *members, int flat, double tolerance, int *changed) {
    *changed = 0;
    std::vector<GeomRef> originals(members, members + count);
    auto undo = [&]() {
        // An entry whose geometry pointer differs from the saved one is a copy made here; it is
        // the only kind freed.
        for (int i = 0; i < count; ++i)
            if (members[i].geometry != originals[static_cast<std::size_t>(i)].geometry) {
                FreeGeometry(members[i]);
                members[i] = originals[static_cast<std::size_t>(i)];
            }
        *changed = 0;
        return 0;
    };
    auto reverse = [&](int i) {
        GeomRef copy = no_geometry;
        if (!reversed_member(members[i], flat, &copy))
            return false;
        members[i] = copy;
        *changed = 1;
        return true;
    };
    if (count < 2)
        return 1;
    Point3d s0, e0, s1, e1;
    if (!member_ends(members[0], flat, &s0, &e0) || !member_ends(members[1], flat, &s1, &e1))
        return undo();
    // With three or more members the first is turned when its end touches neither end of the
    // second. A pair leaves its first member as given.
    if (count > 2 && !closer(e0, s1, tolerance) && !closer(e0, e1, tolerance) && !reverse(0))
        return undo();
    for (int i = 1; i < count; ++i) {
        Point3d ps, pe, s, e;
        // The ends are read anew on each pass because the previous member may just have been
        // reversed. Members 1-2, 3-2, 3-4 show it: the second becomes 2-3, and the third then fits
        // as it is.
        if (!member_ends(members[i - 1], flat, &ps, &pe) || !member_ends(members[i], flat, &s, &e))
            return undo();
        // The start alone is tested; that the other end fits after reversing rests on the earlier
        // connection check.
        if (!closer(s, pe, tolerance) && !reverse(i))
            return undo();
    }
    return 1;
}

int MakeComplexStringGeometry(int count, GeomRef *members, int flat, double tolerance, GeomRef *out) {
    *out = no_geometry;
    if (count <= 0 || !members || !CheckChainConnected(count, members, flat, tolerance))
        return 0;
    auto *work = static_cast<GeomRef *>(c2d_alloc(static_cast<std::size_t>(count) * sizeof(GeomRef)));
    if (!work)
        return 0;
    // Orientation works on a second array with the same geometry pointers, so a failure before the
    // chain is accepted leaves the caller's array and members untouched.
    std::memcpy(work, members, static_cast<std::size_t>(count) * sizeof(GeomRef));
    auto discard = [&]() {
        // Frees the reversed copies and spares the entries still shared with the caller.
        for (int i = 0; i < count; ++i)
            if (work[i].geometry != members[i].geometry)
                FreeGeometry(work[i]);
        c2d_free(work);
        return 0;
    };
    int changed = 0;
    if (!OrientMembers(count, work, flat, tolerance, &changed))
        return discard();
    int valid = 0, status = CL_OK;
    // Both headers view the same work array; flat decides which is classified and checked, and its
    // closure class goes into the record.
    GComplexString chain{work, static_cast<std::uint32_t>(count), 0, 0};
    GComplexString2d chain2d{work, static_cast<std::uint32_t>(count), 0, 0};
    GeomRef whole = flat ? GeomRef{&chain2d, GTypeKind::GComplexString2d} : GeomRef{&chain, GTypeKind::GComplexString};
    if (flat) {
        c2d_closure_class(&chain2d, &status);
        if (ok(status))
            c2d_valid_geom(&whole, &valid, &status);
    } else {
        cl_classify_closure(&chain, &status);
        if (ok(status))
            cl_valid(&chain, &valid, &status);
    }
    if (!ok(status) || !valid)
        return discard();
    // The oriented members go back into the caller's array, which the record takes over.
    for (int i = 0; i < count; ++i)
        if (work[i].geometry != members[i].geometry) {
            // The chain is accepted, so the caller's original gives way to its reversed copy.
            // References to the old member kept elsewhere are dangling from here.
            FreeGeometry(members[i]);
            members[i] = work[i];
        }
    // Frees the array alone; its members are now held by the caller's array.
    c2d_free(work);
    // The record stores the caller's array pointer itself, so on success the caller must not free
    // the array. If this last allocation fails, 0 is returned and the array, now holding the
    // oriented members, still belongs to the caller.
    bool made = flat ? put_block(GComplexString2d{members, chain2d.memberCount, chain2d.closureClass, 0},
                                 GTypeKind::GComplexString2d, out)
                     : put_block(GComplexString{members, chain.memberCount, chain.closureClass, 0},
                                 GTypeKind::GComplexString, out);
    return made ? 1 : 0;
}

// Returns a new list that shares the caller's member geometry and owns just the lines added
// between them. Members keep their order and are not reversed; orientation is a separate step.
int BridgeMemberGaps(int count, const GeomRef *members, double tolerance, int flat, int close, int *out_count,
                     GeomRef **out) {
    *out_count = 0;
    *out = nullptr;
    if (count < 2 || !members)
        return 0;
    // Room for the worst case: 3 members can need 2 lines between them and 1 to close, 6 entries
    // in all.
    auto *list = static_cast<GeomRef *>(c2d_alloc(2 * static_cast<std::size_t>(count) * sizeof(GeomRef)));
    if (!list)
        return 0;
    int n = 0;
    auto fail = [&]() {
        // A list entry whose geometry is not among the caller's members is a line made here, and
        // those are freed; the shared members stay.
        for (int i = 0; i < n; ++i)
            if (std::find_if(members, members + count,
                             [&](const GeomRef &m) { return m.geometry == list[i].geometry; }) == members + count)
                FreeGeometry(list[i]);
        c2d_free(list);
        return 0;
    };
    auto bridge = [&](const Point3d &from, const Point3d &to) {
        GeomRef line = no_geometry;
        if (!gap_line(from, to, flat, &line))
            return false;
        list[n++] = line;
        return true;
    };
    Point3d s1, e1, s2, e2;
    if (!member_ends(members[0], flat, &s1, &e1) || !member_ends(members[1], flat, &s2, &e2))
        return fail();
    // The first two members meet at the first close pair, else a line joins the nearest one.
    struct Pair {
        Point3d first, second, chain_start, free_end;
    } pairs[4] = {{s1, s2, e1, e2}, {s1, e2, e1, s2}, {e1, s2, s1, e2}, {e1, e2, s1, s2}};
    int chosen = -1, nearest = 0;
    for (int i = 0; i < 4; ++i) {
        if (chosen < 0 && closer(pairs[i].first, pairs[i].second, tolerance))
            chosen = i;
        // Strictly smaller, so the earlier pair wins a tie. For x ranges 0 to 1 and 3 to 2 the
        // squared distances are 9, 4, 4 and 1: the last pair is nearest, a line joins 1 to 2, and
        // the free end is 3.
        if (squared(pairs[i].first, pairs[i].second) < squared(pairs[nearest].first, pairs[nearest].second))
            nearest = i;
    }
    list[n++] = members[0];
    if (chosen < 0 && !bridge(pairs[nearest].first, pairs[nearest].second))
        return fail();
    const Pair &joined = pairs[chosen < 0 ? nearest : chosen];
    Point3d chain_start = joined.chain_start, free_end = joined.free_end;
    list[n++] = members[1];
    for (int i = 2; i < count; ++i) {
        Point3d s, e;
        if (!member_ends(members[i], flat, &s, &e))
            return fail();
        // free_end is the open end of the chain so far. Whichever end of the member meets it, the
        // other end becomes the new free end.
        if (closer(s, free_end, tolerance)) {
            free_end = e;
        } else if (closer(e, free_end, tolerance)) {
            free_end = s;
        } else {
            // Neither end is close, so the line goes to the nearer one, the start on a tie. It is
            // added before the member, keeping the list in path order.
            bool to_start = squared(s, free_end) <= squared(e, free_end);
            if (!bridge(free_end, to_start ? s : e))
                return fail();
            free_end = to_start ? e : s;
        }
        list[n++] = members[i];
    }
    // Closing adds a line only when the ends are still apart.
    if (close && !closer(free_end, chain_start, tolerance) && !bridge(free_end, chain_start))
        return fail();
    *out_count = n;
    *out = list;
    return 1;
}

int MakePlaneGeometry(int count, const GeomRef *items, std::uint8_t flag, GeomRef *out) {
    *out = no_geometry;
    if (count <= 0 || !items)
        return 0;
    // The plane's frame comes from the first item alone, even when that item is open and gives no
    // boundary. A first item without a normal, such as a line, gives no plane.
    Point3d origin, end;
    Vector3d normal, direction;
    if (!GetCurveEndPoints(items[0], &origin, &end) || !GetCurveNormal(items[0], &normal) ||
        !GetCurveDirection(items[0], &direction))
        return 0;
    auto *boundaries = static_cast<GComplexString *>(
        c2d_alloc(static_cast<std::size_t>(count) * sizeof(GComplexString)));
    if (!boundaries)
        return 0;
    std::uint32_t made = 0;
    // Frees the boundaries filled so far and the array. `made` counts finished entries only, so
    // unfilled ones are not visited.
    auto release = [&]() {
        std::uint32_t n = made;
        int ignored;
        cl_free_boundaries(&boundaries, &n, &ignored);
        return 0;
    };
    for (int i = 0; i < count; ++i) {
        // Open items are passed over without failing the call.
        if (!IsClosedCurve(items[i]))
            continue;
        // The failing entry has cleaned up after itself and is not yet counted.
        if (!boundary_of(items[i], &boundaries[made]))
            return release();
        ++made;
    }
    // A plane needs at least one closed boundary.
    if (made == 0)
        return release();
    GPlane plane{};
    plane.origin = origin;
    plane.normal = la_as_point(normal);
    // Stored with the length GetCurveDirection gave: for an ellipse that is the whole major axis,
    // not a unit vector.
    plane.refDirection = la_as_point(direction);
    plane.boundaries = boundaries;
    plane.boundaryCount = made;
    plane.surfaceFlag = flag;
    if (!put_block(plane, GTypeKind::GPlane, out))
        return release();
    return 1;
}

int GetCurveEndPoints(const GeomRef &item, Point3d *start, Point3d *end) {
    if (!item.geometry)
        return 0;
    int status = CL_OK;
    switch (item.kind) {
    case GTypeKind::GLine:
    case GTypeKind::GArc:
    case GTypeKind::GBspCurve: cl_end_points(&item, start, end, &status); return ok(status) ? 1 : 0;
    case GTypeKind::GLineString: {
        auto &s = *static_cast<const GLineString *>(item.geometry);
        if (!s.points || !s.pointCount)
            return 0;
        *start = s.points[0];
        *end = s.points[s.pointCount - 1];
        return 1;
    }
    // An ellipse has no ends, so both are set to the tip of its major axis, where its angle is 0.
    case GTypeKind::GEllipse: {
        auto &e = *static_cast<const GEllipse *>(item.geometry);
        *start = *end = la_add(e.center, la_as_vector(e.majorAxis));
        return 1;
    }
    case GTypeKind::GComplexString: {
        auto &chain = *static_cast<const GComplexString *>(item.geometry);
        if (!chain.members || !chain.memberCount)
            return 0;
        // Checks that each member has ends before chain_ends runs, because chain_ends does not
        // look at the results of its own calls.
        for (std::uint32_t i = 0; i < chain.memberCount; ++i) {
            Point3d s, e;
            if (!GetCurveEndPoints(chain.members[i], &s, &e))
                return 0;
        }
        chain_ends(chain, start, end);
        return 1;
    }
    default: return 0;
    }
}

int IsClosedCurve(const GeomRef &item) {
    if (!item.geometry)
        return 0;
    int status = CL_OK, answer = 0;
    switch (item.kind) {
    case GTypeKind::GEllipse: return 1;
    case GTypeKind::GArc: {
        auto &a = *static_cast<const GArc *>(item.geometry);
        // Angles that coincide count as a full turn, as does a difference within the tolerance of
        // one.
        double sweep = std::fabs(a.endAngle - a.startAngle);
        return conv_within_library_tolerance(sweep, 0.0) || sweep >= two_pi - la_tolerance() ? 1 : 0;
    }
    case GTypeKind::GLineString:
        cl_is_closed(static_cast<const GLineString *>(item.geometry), &answer, &status);
        return ok(status) && answer ? 1 : 0;
    case GTypeKind::GComplexString: {
        auto *chain = static_cast<GComplexString *>(item.geometry);
        if (chain->closureClass == 2)
            return 1;
        if (chain->closureClass == 1)
            return 0;
        // The library writes the class into the record. It is read and then set back to 0, so a
        // query leaves the caller's chain as it was.
        cl_classify_closure(chain, &status);
        int computed = chain->closureClass;
        chain->closureClass = 0;
        return ok(status) && computed != 1 ? 1 : 0;
    }
    case GTypeKind::GBspCurve: {
        auto &c = *static_cast<const GBspCurve *>(item.geometry);
        // A stored class decides by itself; 0 means not classified, and then the periodic flag or
        // equal first and last poles make the curve closed.
        if (c.closureClass != 0)
            return c.closureClass != 1 ? 1 : 0;
        return c.periodicFlag || (c.poles && c.poleCount > 1 && la_points_equal(c.poles[0], c.poles[c.poleCount - 1]))
                   ? 1
                   : 0;
    }
    default: return 0;
    }
}

// Unlike IsClosedCurve this ignores stored closure classes and compares the end points under the
// caller's tolerance. An ellipse meets itself without a comparison.
int CurveEndsMeet(const GeomRef &item, double tolerance) {
    if (item.kind == GTypeKind::GEllipse && item.geometry)
        return 1;
    Point3d s, e;
    return GetCurveEndPoints(item, &s, &e) && conv_points_within_tolerance(s, e, tolerance) ? 1 : 0;
}

int GetCurveNormal(const GeomRef &item, Vector3d *normal) {
    if (!item.geometry)
        return 0;
    switch (item.kind) {
    case GTypeKind::GEllipse:
    case GTypeKind::GArc: *normal = la_as_vector(static_cast<const GEllipse *>(item.geometry)->normal); return 1;
    case GTypeKind::GComplexString: return list_normal(static_cast<GComplexString *>(item.geometry), normal);
    case GTypeKind::GLineString:
    case GTypeKind::GBspCurve: {
        // The library call takes a list, so the curve is wrapped in a one-member list on the
        // stack. Nothing is copied, and the list must not be freed.
        GeomRef one = item;
        GComplexString list{&one, 1, 0, 0};
        return list_normal(&list, normal);
    }
    default: return 0;
    }
}

int GetCurveDirection(const GeomRef &item, Vector3d *direction) {
    if (!item.geometry)
        return 0;
    switch (item.kind) {
    case GTypeKind::GLine: *direction = la_as_vector(static_cast<const GLine *>(item.geometry)->direction); return 1;
    case GTypeKind::GLineString: {
        auto &s = *static_cast<const GLineString *>(item.geometry);
        if (!s.points || s.pointCount < 2)
            return 0;
        *direction = la_vector_between(s.points[0], s.points[1]);
        return 1;
    }
    case GTypeKind::GEllipse:
    case GTypeKind::GArc: *direction = la_as_vector(static_cast<const GEllipse *>(item.geometry)->majorAxis); return 1;
    case GTypeKind::GBspCurve: {
        auto &c = *static_cast<const GBspCurve *>(item.geometry);
        if (!c.knots || !c.knotCount)
            return 0;
        // Skips repeats of the first knot, as a curve clamped at its start has: for knots 0, 0, 0,
        // 0, 1 the index stops at 4. The direction is the chord between the points at those two
        // knots, not the tangent.
        std::uint32_t next = 1;
        while (next < c.knotCount && c.knots[next] == c.knots[0])
            ++next;
        // All knots are equal, so there is no second parameter to evaluate.
        if (next == c.knotCount)
            return 0;
        Point3d a, b;
        int status = CL_OK;
        cl_bspcurve_point(&c, c.knots[0], &a, &status);
        if (ok(status))
            cl_bspcurve_point(&c, c.knots[next], &b, &status);
        if (!ok(status))
            return 0;
        *direction = la_vector_between(a, b);
        return 1;
    }
    case GTypeKind::GComplexString: {
        auto &chain = *static_cast<const GComplexString *>(item.geometry);
        // The first member that has a direction answers for the chain; members without one are
        // skipped.
        for (std::uint32_t i = 0; chain.members && i < chain.memberCount; ++i)
            if (GetCurveDirection(chain.members[i], direction))
                return 1;
        return 0;
    }
    default: return 0;
    }
}

// Copies the record body over an existing block, which must be large enough for the source's kind.
// Inner arrays are shared afterwards, so just one of the two may free them, and arrays the target
// held before are not released.
int CopyCurveBody(const GeomRef &source, GeomRef *target) {
    if (!source.geometry || !target || !target->geometry)
        return 0;
    std::size_t size = 0;
    switch (source.kind) {
    case GTypeKind::GLine: size = sizeof(GLine); break;
    case GTypeKind::GEllipse: size = sizeof(GEllipse); break;
    case GTypeKind::GArc: size = sizeof(GArc); break;
    case GTypeKind::GBspCurve: size = sizeof(GBspCurve); break;
    case GTypeKind::GLineString: size = sizeof(GLineString); break;
    case GTypeKind::GComplexString: size = sizeof(GComplexString); break;
    default: return 0;
    }
    std::memcpy(target->geometry, source.geometry, size);
    target->kind = source.kind;
    return 1;
}

int CopyGeometry(const GeomRef &item, GeomRef *out) {
    *out = no_geometry;
    // An empty item copies to an empty one and counts as success, so a caller must test the
    // geometry pointer before using the copy.
    if (!item.geometry)
        return 1;
    if (item.kind == GTypeKind::GBspSurface)
        return 0;
    // Starts as a failure, so a kind that belongs to neither library is refused rather than
    // reported as copied.
    int status = CL_BAD_KIND;
    if (cl_record_size(item.kind))
        cl_copy_geom(&item, out, &status);
    else if (c2d_is_2d_kind(item.kind))
        c2d_copy_geom(&item, out, &status);
    if (!ok(status))
        *out = no_geometry;
    return ok(status) ? 1 : 0;
}

// Takes over the curve's arrays in both outcomes: they move into the block, or are freed when it
// cannot be made.
int HoldBspCurve(GBspCurve &curve, GeomRef *out) {
    *out = no_geometry;
    if (put_block(curve, GTypeKind::GBspCurve, out))
        return 1;
    int status = CL_OK;
    cl_free(&curve, &status);
    return 0;
}

void FreeGeometry(const GeomRef &item) {
    // Empty references and kinds neither library knows are ignored, which lets cleanup paths call
    // this without checking.
    if (!item.geometry || (!cl_record_size(item.kind) && !c2d_is_2d_kind(item.kind)))
        return;
    // The free call gets a local copy of the reference, so the caller's own is not cleared and
    // must not be used again.
    GeomRef ref = item;
    GFreeMember(&ref);
}

int TransformGeometryItem(const GeomRef &item, const double *transform, int flat, GeomRef *out) {
    *out = no_geometry;
    // Kinds without a 2D flavour are refused before anything is copied.
    if (!item.geometry || (flat && !has_flat_flavour(item.kind)))
        return 0;
    GeomRef result = no_geometry;
    // A point is mapped by the 4x4 matrix directly; other kinds need the library's own transform
    // form, which not every matrix can be turned into.
    if (item.kind == GTypeKind::GPoint) {
        GPoint point = *static_cast<const GPoint *>(item.geometry);
        if (transform) {
            Matrix4d m;
            std::memcpy(m.m, transform, sizeof m.m);
            la_transform_point_4x4(m, point.position);
        }
        if (!put_block(point, GTypeKind::GPoint, &result))
            return 0;
    } else if (transform) {
        Transform3d t;
        int status = CL_OK;
        if (!working_transform(transform, &t))
            return 0;
        cl_copy_transform_geom(&item, &t, &result, &status);
        if (!ok(status))
            return 0;
    } else if (!CopyGeometry(item, &result)) {
        return 0;
    }
    // Flattening comes last, so the transformation acts in three dimensions. to_flat frees its
    // input even when it fails, so nothing is left to release here.
    if (flat && !to_flat(result, &result))
        return 0;
    *out = result;
    return 1;
}

// Works in place on the caller's geometry, unlike TransformGeometryItem. A missing transformation
// is a failure here, not a plain copy.
int TransformSurfaceGeometry(GeomRef &item, const double *transform) {
    if (!item.geometry || !transform)
        return 0;
    Transform3d t;
    if (!working_transform(transform, &t))
        return 0;
    // Other kinds are left unchanged and reported as success, but only after the matrix has proved
    // usable.
    if (!cl_is_surface_kind(item.kind))
        return 1;
    int status = CL_OK;
    cl_surface_transform(&item, &t, &status);
    return ok(status) ? 1 : 0;
}
