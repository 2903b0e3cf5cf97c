// curvelib2d1: polygons of parameter space: their class, their crossings with a segment and
// the point-in-region test (curvelib2d1.h).
#include "platform/geomlib/cl_internal.h"

#include <algorithm>
#include <vector>

using namespace geomlib;

namespace {

// Twice the signed area of the triangle that a and b span, positive when b is counterclockwise of
// a: (1,0) and (0,1) give 1.
double cross2(const Point2d &a, const Point2d &b) { return a.x * b.y - a.y * b.x; }

// The boundary's points in order (members' shared ends once); false for another member kind.
bool boundary_points(const GComplexString &b, std::vector<Point2d> &out) {
    out.clear();
    auto add = [&](const Point2d &p) {
        if (out.empty() || out.back().x != p.x || out.back().y != p.y)
            out.push_back(p);
    };
    for (std::uint32_t i = 0; b.members && i < b.memberCount; ++i) {
        const GeomRef &m = b.members[i];
        if (!m.geometry)
            return false;
        if (m.kind == GTypeKind::GLineString2d) {
            auto &s = *static_cast<const GLineString2d *>(m.geometry);
            for (std::uint32_t k = 0; s.points && k < s.pointCount; ++k)
                add(s.points[k]);
        } else if (m.kind == GTypeKind::GLine2d) {
            Point2d s, e;
            if (!curve_ends_2d(m, &s, &e))
                return false;
            add(s), add(e);
        } else {
            return false;
        }
    }
    return !out.empty();
}

// The ring of distinct vertices (the closing point dropped).
void ring_of(std::vector<Point2d> &pts) {
    // Users of the ring close it by index modulo its size, so an open chain gets a closing edge
    // without a point being added.
    if (pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y)
        pts.pop_back();
}

// True for a proper crossing alone: each segment's ends lie strictly on opposite sides of the
// other. (0,0)-(2,2) and (0,2)-(2,0) give 4, -4, -4, 4 and cross; a shared end or an overlap gives
// a zero and does not.
bool segments_cross(const Point2d &p, const Point2d &q, const Point2d &r, const Point2d &s) {
    double d1 = cross2(q - p, r - p), d2 = cross2(q - p, s - p), d3 = cross2(s - r, p - r), d4 = cross2(s - r, q - r);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

double distance_to_segment(const Point2d &p, const Point2d &a, const Point2d &b) {
    Point2d d = b - a;
    // t is the foot of the perpendicular as a fraction of the segment, held to its ends; a segment
    // of no length counts as the point a.
    double l = dot(d, d), t = l > 0 ? std::clamp(dot(p - a, d) / l, 0.0, 1.0) : 0.0;
    return norm(p - (a + t * d));
}

} // namespace

void c2d_boundary_class(std::uint32_t count, const Point2d *points, int *boundary_class, int *status) {
    if ((count && !points) || !boundary_class)
        return set_status(status, CL_BAD_ARGUMENT);
    std::vector<Point2d> ring(points, points + count);
    ring_of(ring);
    double area = 0, size = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        area += cross2(ring[i], ring[(i + 1) % ring.size()]);
        size = std::fmax(size, norm(ring[i] - ring[0]));
    }
    std::size_t n = ring.size();
    // Crossings are looked for before the area is judged, because a bow tie such as (0,0), (2,2),
    // (2,0), (0,2) has area 0 and would otherwise be classed 2 instead of 3. Starting j at i + 2
    // leaves out edges that share a vertex.
    for (std::size_t i = 0; n >= 3 && i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1)
                continue; // neighbours through the closing point
            if (segments_cross(ring[i], ring[(i + 1) % n], ring[j], ring[(j + 1) % n])) {
                *boundary_class = 3;
                return set_status(status, CL_OK);
            }
        }
    if (n < 3 || std::fabs(area) <= la_length_tolerance * std::fmax(1.0, size * size)) {
        *boundary_class = 2;
        return set_status(status, CL_OK);
    }
    *boundary_class = 1;
    set_status(status, CL_OK);
}

void c2d_boundary_line_intersect(const GComplexString *boundary, const Point2d *a, const Point2d *b, C2dHit *hits,
                                 std::uint32_t room, std::uint32_t *count, int *status) {
    std::vector<Point2d> ring;
    if (!boundary || !a || !b || !count || (room && !hits) || !boundary_points(*boundary, ring))
        return set_status(status, CL_BAD_ARGUMENT);
    ring_of(ring);
    Point2d d = *b - *a;
    double length = norm(d);
    if (length <= la_length_tolerance || ring.size() < 2)
        return set_status(status, CL_DEGENERATE);
    // Signed distances from the line, those within the tolerance taken as on it.
    std::size_t n = ring.size();
    std::vector<int> side(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Dividing by the length turns the cross product into a distance, so the tolerance does
        // not depend on how long the segment is.
        double s = cross2(d, ring[i] - *a) / length;
        side[i] = std::fabs(s) <= la_length_tolerance ? 0 : s > 0 ? 1 : -1;
    }
    std::uint32_t found = 0;
    auto record = [&](const Point2d &p, double boundary_param) {
        double t = dot(p - *a, d) / (length * length);
        if (t < -la_length_tolerance / length || t > 1 + la_length_tolerance / length)
            return;
        // Hits beyond room are counted but not stored, so a caller can pass room 0 to learn how
        // many there are.
        if (found < room)
            hits[found] = {p, std::clamp(t, 0.0, 1.0), boundary_param};
        ++found;
    };
    // Start the walk at a vertex off the line, so that runs on the line are seen whole.
    std::size_t start = 0;
    while (start < n && side[start] == 0)
        ++start;
    if (start == n) {
        *count = 0;
        return set_status(status, CL_OK);
    }
    // The walk ends back at start, so the closing edge and a run that passes index 0 are judged
    // like the others. Hits come out in boundary order, not sorted along the segment.
    int last_side = side[start];
    for (std::size_t k = 1; k <= n; ++k) {
        std::size_t i = (start + k) % n, prev = (start + k - 1) % n;
        // Vertices on the line are judged when the walk leaves them: sides 1, 0, -1 make one hit,
        // while 1, 0, 1 is a touch and makes none.
        if (side[i] == 0)
            continue;
        if (side[prev] != 0) {
            if (side[i] != side[prev]) { // a proper crossing of segment prev -> i
                double sp = cross2(d, ring[prev] - *a), si = cross2(d, ring[i] - *a);
                // The two distances have opposite signs, so the divisor is not zero. For the
                // square (0,0), (4,0), (4,4), (0,4) and a segment from (2,-1) to (2,5), edge 0
                // gives 12 / 24, hence boundary parameter 0.5.
                double f = sp / (sp - si);
                record(ring[prev] + f * (ring[i] - ring[prev]), static_cast<double>(prev) + f);
            }
        } else if (side[i] != last_side) {
            // A run on the line between two sides: one crossing, at the run's first vertex.
            std::size_t first = (prev + n - 1) % n;
            while (side[first] == 0)
                first = (first + n - 1) % n;
            first = (first + 1) % n;
            record(ring[first], static_cast<double>(first));
        }
        last_side = side[i];
    }
    *count = found;
    set_status(status, CL_OK);
}

void c2d_point_in_region(const Point2d *point, const GComplexString *boundaries, std::uint32_t first,
                         std::uint32_t count, double tolerance, int *inside, int *status) {
    if (!point || !inside || (count && !boundaries))
        return set_status(status, CL_BAD_ARGUMENT);
    // Parity over the boundaries: a point in a hole is inside both the outer ring and the hole,
    // and the two cancel.
    bool odd = false;
    std::vector<Point2d> ring;
    for (std::uint32_t i = first; i < count; ++i) {
        if (!boundary_points(boundaries[i], ring))
            return set_status(status, CL_BAD_ARGUMENT);
        ring_of(ring);
        std::size_t n = ring.size();
        bool in = false;
        for (std::size_t k = 0; k < n; ++k) {
            const Point2d &p = ring[k], &q = ring[(k + 1) % n];
            if (distance_to_segment(*point, p, q) <= tolerance) {
                *inside = 1;
                return set_status(status, CL_OK);
            }
            // Counts the edges that a ray towards +x crosses. A vertex at the point's own height
            // counts as not above, so one shared by two edges is not counted twice, and a
            // horizontal edge fails the first test before its zero height could be divided by.
            if ((p.y > point->y) != (q.y > point->y) && point->x < p.x + (point->y - p.y) * (q.x - p.x) / (q.y - p.y))
                in = !in;
        }
        odd = odd != in;
    }
    *inside = odd ? 1 : 0;
    set_status(status, CL_OK);
}
