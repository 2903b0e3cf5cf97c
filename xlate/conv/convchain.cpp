// Boundary curve chaining of dgnconv3 (convchain.h).
#include "xlate/conv/convchain.h"

#include "xlate/conv/convcurves.h"
#include "xlate/conv/convgeom.h"

#include <cmath>
#include <cstring>

namespace {

// Converts the elements of one boundary into curves and groups neighbours that touch into complex
// strings. BoundaryToCurveChains first turns all elements into curves, then walks them once,
// adding each to the current chain and ending the chain at a gap, when it closes on itself, or
// before a curve that is closed alone. Each ended chain passes through FinishChain, which orients,
// snaps and closes it, before its members move into a string. Ownership moves with the curves,
// from list to chain to string, so a failure has to free exactly the stage each curve has reached.
constexpr GeomRef no_geometry{nullptr, GTypeKind(0)};

double squared(const Point3d &a, const Point3d &b) {
    double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The smallest of the four distances between an end of one curve and an end of the other
// (squared, 0 below the cube of the library tolerance), with the end on each that gives it.
struct CurveGap {
    double squared;
    Point3d onFirst, onSecond;
};

// False means that one of the curves has no end points, and the gap is then left unset; callers
// must test the result before reading it.
bool curve_gap(const GeomRef &first, const GeomRef &second, CurveGap *gap) {
    Point3d a[2], b[2];
    if (!GetCurveEndPoints(first, &a[0], &a[1]) || !GetCurveEndPoints(second, &b[0], &b[1]))
        return false;
    // -1 marks that no pair has been measured yet, as a squared distance cannot be negative.
    gap->squared = -1;
    for (const Point3d &p : a)
        for (const Point3d &q : b) {
            // The strict comparison keeps the first pair on a tie, so the start of the first curve
            // wins over its end.
            double d = squared(p, q);
            if (gap->squared < 0 || d < gap->squared)
                *gap = {d, p, q};
        }
    // The cube is compared with a squared distance: a tolerance of 0.01 gives 0.000001, so ends
    // closer than 0.001 count as touching.
    double t = la_tolerance();
    if (gap->squared < t * t * t)
        gap->squared = 0;
    return true;
}

// A complex-string header over the members, for the tests of a chain (owns nothing).
GComplexString chain_view(std::vector<GeomRef> &chain) {
    // The view points into the vector's storage, so it must be used before the vector grows or is
    // cleared.
    return GComplexString{chain.data(), static_cast<std::uint32_t>(chain.size()), 0, 0};
}

bool chain_ends_meet(std::vector<GeomRef> &chain, double tolerance) {
    GComplexString view = chain_view(chain);
    return CurveEndsMeet({&view, GTypeKind::GComplexString}, tolerance) == 1;
}

// The member moved by the vector, in place of the one given (freed).
void move_member(GeomRef &member, const Vector3d &by) {
    Matrix4d m = la_translation_4x4(by);
    GeomRef moved = no_geometry;
    // The moved geometry is made first and the old one freed after it, so a refusal keeps the
    // member intact.
    if (!TransformGeometryItem(member, &m.m[0][0], 0, &moved))
        return;
    FreeGeometry(member);
    member = moved;
}

// A line from a to b in place of the member (freed); left as it is when the library refuses.
void remake_line(GeomRef &member, const Point3d &a, const Point3d &b) {
    // The new line is built in a local and copied over the old block, so the member keeps its
    // address and other references to it stay valid.
    GLine line;
    int status = CL_OK;
    cl_line_from_points(&a, &b, &line, &status);
    if (status != CL_OK)
        return;
    *static_cast<GLine *>(member.geometry) = line;
}

// Ends the chain at the first member's start.
void close_chain(std::vector<GeomRef> &chain) {
    // Expects oriented members, each running towards the next. A straight line at either end of
    // the chain is preferred for the change; failing that, the last member's end is moved by its
    // kind. A last member of a kind not listed leaves the chain open.
    Point3d s1, e1, sl, el;
    GeomRef &first = chain.front(), &last = chain.back();
    if (!GetCurveEndPoints(first, &s1, &e1) || !GetCurveEndPoints(last, &sl, &el))
        return;
    if (last.kind == GTypeKind::GLine) {
        // Only the line's end changes. A last line from (0,5) to (0,0.1) with the chain starting
        // at (0,0) becomes (0,5) to (0,0).
        remake_line(last, sl, s1);
    } else if (first.kind == GTypeKind::GLine) {
        // Here the first line's start goes to the chain's end; its own end stays, so the joint
        // with the second member holds.
        remake_line(first, el, e1);
    } else if (last.kind == GTypeKind::GLineString) {
        auto &s = *static_cast<GLineString *>(last.geometry);
        s.points[s.pointCount - 1] = s1;
    } else if (last.kind == GTypeKind::GBspCurve) {
        auto &c = *static_cast<GBspCurve *>(last.geometry);
        if (c.poles && c.poleCount)
            c.poles[c.poleCount - 1] = s1;
    } else if (last.kind == GTypeKind::GArc) {
        auto &arc = *static_cast<GArc *>(last.geometry);
        if (arc.axisRatio != 1.0)
            return; // an elliptic arc is left open
        // Worked on in a copy, so a refused change leaves the arc untouched.
        GArc remade = arc;
        int status = CL_OK;
        cl_arc_end_at(&remade, &s1, &status);
        if (status == CL_OK)
            arc = remade;
    }
}

// The geometry of the element at i (a BSPCURHDR's knot, pole and weight elements consumed
// with it); the index of the element after it.
bool element_curve(int count, TelvElement *const *elements, int &i, const double *transform, GeomRef *out) {
    // The index is advanced before anything can fail, and by reference, which is what moves the
    // caller's loop on.
    const TelvElement *e = elements[i++];
    if (telv_type(e) != 27)
        return ElementToCurveGeometry(e, transform, out) == 1;
    // One element is always counted, plus one for a nonzero knot field and one for the flag bit:
    // both present gives 3, neither gives 1. The skip below stops at the end of the list.
    int behind = (telv_get<std::int16_t>(e, TELV_BSP_KNOTS) != 0 ? 1 : 0) + 1 +
                 ((telv_get<std::uint16_t>(e, TELV_BSP_FLAGS) & 0x40) ? 1 : 0);
    for (int k = 0; k < behind && i < count; ++k)
        ++i;
    return BspCurveElementToGeometry(e, transform, out) == 1;
}

// The finished chains as complex strings, appended to the items; false without memory.
bool add_chain(std::vector<GeomRef> &chain, double tolerance, std::vector<GeomRef> *items) {
    if (chain.empty())
        return true;
    // Whether to close is decided from the chain as it stands before its members are oriented and
    // moved.
    FinishChain(chain, tolerance, chain_ends_meet(chain, tolerance));
    auto *members = static_cast<GeomRef *>(c2d_alloc(chain.size() * sizeof(GeomRef)));
    auto *string = static_cast<GComplexString *>(c2d_alloc(sizeof(GComplexString)));
    // The chain keeps its members on this path, so the caller can still free them.
    if (!members || !string) {
        c2d_free(members);
        c2d_free(string);
        return false;
    }
    std::memcpy(members, chain.data(), chain.size() * sizeof(GeomRef));
    *string = GComplexString{members, static_cast<std::uint32_t>(chain.size()), 0, 0};
    int status = CL_OK;
    cl_classify_closure(string, &status);
    cl_classify_planarity(string, &status);
    items->push_back({string, GTypeKind::GComplexString});
    // Clears the references without freeing: the geometries now belong to the string's member
    // array.
    chain.clear();
    return true;
}

void free_all(std::vector<GeomRef> &list) {
    for (const GeomRef &g : list)
        FreeGeometry(g);
    list.clear();
}

} // namespace

double conv_chain_tolerance() {
    // A design unit count of 1000 per master unit gives 0.1; a count that is not positive is taken
    // as 1, giving 100.
    double uors = dgn_input_uors();
    return 100.0 / (uors > 0 ? uors : 1.0);
}

void FinishChain(std::vector<GeomRef> &chain, double tolerance, bool close) {
    if (chain.size() >= 2) {
        // Orienting may put new geometry in place of a member. The saved list shows which pointers
        // changed, so that just the replaced originals are freed.
        std::vector<GeomRef> originals = chain;
        int changed = 0;
        if (OrientMembers(static_cast<int>(chain.size()), chain.data(), 0, tolerance, &changed) && changed)
            for (std::size_t i = 0; i < chain.size(); ++i)
                if (chain[i].geometry != originals[i].geometry)
                    FreeGeometry(originals[i]);
    }
    double t = la_tolerance();
    for (std::size_t i = 1; i < chain.size(); ++i) {
        CurveGap gap;
        if (!curve_gap(chain[i - 1], chain[i], &gap))
            continue;
        // Squares are compared to avoid roots. Each gap is measured after the previous member was
        // moved, so a shift carries down the chain. With a chain tolerance of 0.1, a gap of 0.05
        // is snapped and one of 0.2 is left.
        if (gap.squared > t * t && gap.squared <= tolerance * tolerance)
            move_member(chain[i], la_vector_between(gap.onSecond, gap.onFirst));
    }
    if (!close || chain.empty())
        return;
    GComplexString view = chain_view(chain);
    if (!IsClosedCurve({&view, GTypeKind::GComplexString}))
        close_chain(chain);
}

int BoundaryToCurveChains(int count, TelvElement *const *elements, const double *transform, int *item_count,
                          GeomRef **items) {
    *item_count = 0;
    *items = nullptr;
    std::vector<GeomRef> curves;
    // The loop has no increment of its own because element_curve advances i, by more than one for
    // a b-spline header.
    for (int i = 0; i < count;) {
        GeomRef curve = no_geometry;
        if (!elements[i] || !element_curve(count, elements, i, transform, &curve)) {
            free_all(curves);
            return 0;
        }
        curves.push_back(curve);
    }
    if (curves.empty())
        return 0;
    double tolerance = conv_chain_tolerance();
    std::vector<GeomRef> out;
    // A lone curve is handed out as it is, neither wrapped in a string nor finished.
    if (curves.size() == 1) {
        out = curves;
    } else {
        std::vector<GeomRef> chain;
        bool failed = false;
        std::size_t i = 0;
        for (; i < curves.size() && !failed; ++i) {
            CurveGap gap;
            // The gap is read only when curve_gap succeeded; a curve without end points ends the
            // chain just as a wide gap does.
            if (!chain.empty() && (!curve_gap(chain.back(), curves[i], &gap) || gap.squared > tolerance * tolerance))
                failed = !add_chain(chain, tolerance, &out);
            chain.push_back(curves[i]);
            // A closed curve gets a chain to itself. For two joined lines followed by a full
            // ellipse, the lines end their chain because the next curve is closed, and the ellipse
            // then ends its own because its ends meet.
            if (chain_ends_meet(chain, tolerance) || (i + 1 < curves.size() && CurveEndsMeet(curves[i + 1], tolerance)))
                failed = failed || !add_chain(chain, tolerance, &out);
        }
        // The last add_chain takes what is still open. On failure i already stands past the last
        // curve put in the chain, so the three cleanups cover the unused curves, the open chain
        // and the finished strings once each.
        if (failed || !add_chain(chain, tolerance, &out)) {
            for (; i < curves.size(); ++i)
                FreeGeometry(curves[i]);
            free_all(chain);
            free_all(out);
            return 0;
        }
    }
    *items = static_cast<GeomRef *>(c2d_alloc(out.size() * sizeof(GeomRef)));
    if (!*items) {
        free_all(out);
        return 0;
    }
    // Hands over the references; the vector then goes away without freeing the geometry.
    std::memcpy(*items, out.data(), out.size() * sizeof(GeomRef));
    *item_count = static_cast<int>(out.size());
    return 1;
}
