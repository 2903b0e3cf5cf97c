// curvelib1: b-spline construction, de Boor evaluation and interpolation (curvelib1.h).
#include "platform/geomlib/cl_bspline.h"

#include <Eigen/Dense>

#include <algorithm>
#include <vector>

using namespace geomlib;

// --- knots and evaluation ------------------------------------------------------------------

bool geomlib::knots_valid(const double *knots, std::uint32_t knot_count, std::uint32_t pole_count, int order) {
    // The knots number poles plus order, and order 2, straight pieces, is the least accepted. With
    // 4 poles of order 3 there must be 7 knots.
    if (!knots || order < 2 || pole_count < std::uint32_t(order) || knot_count != pole_count + order)
        return false;
    std::uint32_t run = 1;
    for (std::uint32_t i = 0; i < knot_count; ++i) {
        if (!std::isfinite(knots[i]))
            return false;
        if (i == 0)
            continue;
        if (knots[i] < knots[i - 1])
            return false;
        // run counts equal knots in a row; more than order of them would leave a basis function
        // with no interval to act on.
        run = knots[i] == knots[i - 1] ? run + 1 : 1;
        if (run > std::uint32_t(order))
            return false;
    }
    // The curve is defined from t[order - 1] to t[pole_count]; that interval must have a length,
    // or there is no span to evaluate in.
    return knots[order - 1] < knots[pole_count];
}

// Returns k with t[k] < t[k + 1] and order - 1 <= k < n, so the poles k - p to k exist. With order
// 3, n = 4 and knots 0 0 0 0.5 1 1 1, u = 0 gives 2, while u = 0.5 and u = 1 give 3. The knots
// must already satisfy knots_valid.
std::uint32_t geomlib::find_span(const double *t, std::uint32_t n, int order, double u) {
    std::uint32_t p = order - 1;
    // The upper end belongs to no half-open span, so it is given to the last span that has a
    // length; a u beyond it lands there too.
    if (u >= t[n]) {
        std::uint32_t k = n - 1;
        while (k > p && t[k] >= t[n])
            --k;
        return k;
    }
    if (u <= t[p]) {
        std::uint32_t k = p;
        while (k + 1 < n && t[k + 1] <= t[p])
            ++k;
        return k;
    }
    std::uint32_t lo = p, hi = n; // t[lo] <= u < t[hi]
    while (hi - lo > 1) {
        std::uint32_t mid = (lo + hi) / 2;
        if (u < t[mid])
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

namespace {

Hpoint mix(const Hpoint &a, const Hpoint &b, double alpha) {
    return {a.x + alpha * (b.x - a.x), a.y + alpha * (b.y - a.y), a.z + alpha * (b.z - a.z), a.w + alpha * (b.w - a.w)};
}

// De Boor's triangle on d[0..p] (the control points of span k), knots t; d is overwritten.
Hpoint de_boor(Hpoint *d, const double *t, std::uint32_t k, int p, double u) {
    // j runs downwards so that d[j - 1] still holds the previous round's point when d[j] is
    // replaced. For degree 2, k = 2 and u = 0.25 on knots 0 0 0 0.5 1 1 1, the rounds weigh the
    // three poles 0.25, 0.625 and 0.125.
    for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j) {
            std::uint32_t i = j + k - p;
            double denom = t[i + p + 1 - r] - t[i];
            // Where the knots coincide the factor is 0 and d[j - 1] is taken over, which avoids a
            // division by zero.
            d[j] = mix(d[j - 1], d[j], denom > 0.0 ? (u - t[i]) / denom : 0.0);
        }
    return d[p];
}

} // namespace

Hpoint geomlib::eval_h(const Hpoint *ctrl, const double *t, std::uint32_t n, int order, double u, Hpoint *derivative) {
    int p = order - 1;
    // A parameter outside the domain is moved to the nearer end; nothing is extrapolated.
    u = std::clamp(u, t[p], t[n]);
    std::uint32_t k = find_span(t, n, order, u);
    Hpoint d[256];
    for (int j = 0; j <= p; ++j)
        d[j] = ctrl[k - p + j];
    // This has to come before the final de_boor call, which overwrites the d it reads.
    if (derivative) {
        // The hodograph's control points of this span, then its own de Boor triangle.
        Hpoint q[256];
        // Each hodograph point is p times the difference of two neighbouring poles over the knots
        // they span, or 0 where those coincide. The derivative's knot vector lacks the first and
        // last knot, so its triangle is given t + 1 and k - 1.
        for (int j = 0; j < p; ++j) {
            double denom = t[k + j + 1] - t[k - p + j + 1];
            double f = denom > 0.0 ? p / denom : 0.0;
            q[j] = {f * (d[j + 1].x - d[j].x), f * (d[j + 1].y - d[j].y), f * (d[j + 1].z - d[j].z),
                    f * (d[j + 1].w - d[j].w)};
        }
        *derivative = p > 0 ? de_boor(q, t + 1, k - 1, p - 1, u) : Hpoint{0, 0, 0, 0};
    }
    return de_boor(d, t, k, p, u);
}

void geomlib::curve_hpoints(const GBspCurve *c, std::vector<Hpoint> &out) {
    out.resize(c->poleCount);
    for (std::uint32_t i = 0; i < c->poleCount; ++i) {
        double w = c->weights ? c->weights[i] : 1.0;
        const Point3d &p = c->poles[i];
        out[i] = {w * p.x, w * p.y, w * p.z, w};
    }
}

bool geomlib::bspcurve_usable(const GBspCurve *c) {
    return c && c->poles && knots_valid(c->knots, c->knotCount, c->poleCount, c->order);
}

bool geomlib::bspsurface_usable(const GBspSurface *s) {
    return s && s->poles && knots_valid(s->uKnots, s->uKnotCount, s->uPoleCount, s->uOrder) &&
           knots_valid(s->vKnots, s->vKnotCount, s->vPoleCount, s->vOrder);
}

void geomlib::curve_point_and_tangent(const GBspCurve *c, double u, Point3d *point, Point3d *tangent) {
    std::vector<Hpoint> h;
    curve_hpoints(c, h);
    Hpoint d;
    Hpoint a = eval_h(h.data(), c->knots, c->poleCount, c->order, u, tangent ? &d : nullptr);
    Point3d pt{a.x / a.w, a.y / a.w, a.z / a.w};
    if (point)
        *point = pt;
    // This is the derivative by u at its natural length, not a unit vector.
    if (tangent) // (A' - w' C) / w
        *tangent = {(d.x - d.w * pt.x) / a.w, (d.y - d.w * pt.y) / a.w, (d.z - d.w * pt.z) / a.w};
}

void cl_bspcurve_point(const GBspCurve *curve, double u, Point3d *point, int *status) {
    if (!point || !bspcurve_usable(curve))
        return set_status(status, CL_BAD_ARGUMENT);
    curve_point_and_tangent(curve, u, point, nullptr);
    set_status(status, CL_OK);
}

void cl_bspsurface_point(const GBspSurface *s, double u, double v, Point3d *point, int *status) {
    if (!point || !bspsurface_usable(s))
        return set_status(status, CL_BAD_ARGUMENT);
    // Each column of poles (fixed u index) is a curve in v; evaluate them, then the u curve.
    std::vector<Hpoint> column(s->vPoleCount), row(s->uPoleCount);
    for (std::uint32_t i = 0; i < s->uPoleCount; ++i) {
        for (std::uint32_t j = 0; j < s->vPoleCount; ++j) {
            // The u index runs fastest in the net: with 4 poles along u, i = 1 and j = 2 give
            // entry 9.
            std::size_t at = std::size_t(j) * s->uPoleCount + i;
            double w = s->weights ? s->weights[at] : 1.0;
            column[j] = {w * s->poles[at].x, w * s->poles[at].y, w * s->poles[at].z, w};
        }
        // Kept in weighted form: dividing by w here would lose the weights that the u pass still
        // needs.
        row[i] = eval_h(column.data(), s->vKnots, s->vPoleCount, s->vOrder, v, nullptr);
    }
    Hpoint a = eval_h(row.data(), s->uKnots, s->uPoleCount, s->uOrder, u, nullptr);
    *point = {a.x / a.w, a.y / a.w, a.z / a.w};
    set_status(status, CL_OK);
}

// --- construction from poles ---------------------------------------------------------------

void geomlib::periodic_knots(std::uint32_t n, int order, double *t) {
    int p = order - 1;
    // The domain t[p] to t[n] is 0 to 1, and the spacing goes on evenly outside it: 5 poles of
    // order 3 give -2/3, -1/3, 0, 1/3, 2/3, 1, 4/3, 5/3. n must exceed p.
    for (std::uint32_t i = 0; i < n + order; ++i)
        t[i] = (double(i) - p) / double(n - p);
}

void geomlib::uniform_knots(std::uint32_t n, int order, double *t) {
    int p = order - 1;
    // As many equal knots as the order at each end make the curve start at its first pole and end
    // at its last; 5 poles of order 3 give 0, 0, 0, 1/3, 2/3, 1, 1, 1.
    for (std::uint32_t i = 0; i < n + order; ++i) {
        if (i <= std::uint32_t(p))
            t[i] = 0.0;
        else if (i >= n)
            t[i] = 1.0;
        else
            t[i] = double(i - p) / double(n - p);
    }
}

namespace {

// Null weights are valid and mean a non-rational shape. The comparison is negated so that a NaN
// fails it too.
bool weights_valid(const double *w, std::size_t n) {
    for (std::size_t i = 0; w && i < n; ++i)
        if (!(w[i] > 0.0) || !std::isfinite(w[i]))
            return false;
    return true;
}

// Knots for n poles of the order: a copy of the given ones, or uniform ones (unclamped for a
// periodic curve); null on failure.
double *make_knots(const double *given, std::uint32_t n, int order, bool periodic, int *code) {
    double *t = new_array<double>(n + order);
    if (!t) {
        *code = CL_NO_MEMORY;
        return nullptr;
    }
    // Given knots must hold n + order values and take precedence over the periodic choice. Copied
    // and generated knots go through the same check, and a refused array is freed here, so the
    // caller has something to release just when the result is not null.
    if (given)
        std::memcpy(t, given, (n + order) * sizeof(double));
    else if (periodic)
        periodic_knots(n, order, t);
    else
        uniform_knots(n, order, t);
    if (!knots_valid(t, n + order, n, order)) {
        c2d_free(t);
        *code = CL_INVALID;
        return nullptr;
    }
    *code = CL_OK;
    return t;
}

// 255 is the largest order that the one-byte order fields can hold; fewer poles than the order
// would leave no full span.
bool order_fits(int order, std::uint32_t count) { return order >= 2 && order <= 255 && count >= std::uint32_t(order); }

} // namespace

void cl_bspcurve_from_poles(const Point3d *poles, const double *weights, const double *knots, std::uint32_t count,
                            int periodic, int order, int, GBspCurve *out, int *status) {
    if (!poles || !out || !order_fits(order, count))
        return set_status(status, CL_BAD_ARGUMENT);
    if (!weights_valid(weights, count))
        return set_status(status, CL_INVALID);
    // The curve is built in a local and copied to out at the end, so a failure leaves out as it
    // was. Poles, weights and knots are copies, and the caller keeps its own.
    GBspCurve c;
    cl_init(&c);
    int code = CL_OK;
    c.knots = make_knots(knots, count, order, periodic != 0, &code);
    if (!c.knots)
        return set_status(status, code);
    c.knotCount = count + order;
    c.poleCount = count;
    c.order = std::uint8_t(order);
    c.rationalFlag = weights ? 1 : 0;
    // The poles are taken as given: the flag affects the default knots and these fields, and no
    // pole is repeated to close the curve.
    if (periodic) {
        c.periodicFlag = 1;
        c.closureClass = 3;
    }
    if (!dup_array(poles, count, &c.poles) || !dup_array(weights, count, &c.weights)) {
        int ignored;
        cl_free(&c, &ignored);
        return set_status(status, CL_NO_MEMORY);
    }
    *out = c;
    set_status(status, CL_OK);
}

void cl_ellipse_to_bspcurve(const GEllipse *ellipse, GBspCurve *out, int *status) {
    if (!ellipse || !out)
        return set_status(status, CL_BAD_ARGUMENT);
    int valid = 0, code = CL_OK;
    cl_valid(ellipse, &valid, &code);
    if (code != CL_OK || !valid)
        return set_status(status, CL_INVALID);
    Vector3d minor;
    cl_ellipse_minor_axis(ellipse, &minor, &code);
    if (code != CL_OK)
        return set_status(status, code);
    // Four rational quadratic quarters: the corners of the ellipse's box carry the weight
    // cos 45 degrees, the points at the quarter parameters lie on the ellipse.
    const Point3d &c = ellipse->center, &a = ellipse->majorAxis;
    const Point3d b{minor.x, minor.y, minor.z};
    const Point3d poles[9] = {c + a, c + a + b, c + b, c - a + b, c - a, c - a - b, c - b, c + a - b, c + a};
    const double w = std::sqrt(0.5);
    const double weights[9] = {1, w, 1, w, 1, w, 1, w, 1};
    // 9 poles of order 3 need 12 knots. The double inner knots make each quarter a separate
    // quadratic that passes through its end poles. For a unit circle, u = 0.125 gives 0.6036 /
    // 0.8536 = 0.7071 in both coordinates, the point at 45 degrees.
    const double knots[12] = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
    GBspCurve curve;
    cl_bspcurve_from_poles(poles, weights, knots, 9, 0, 3, 0, &curve, &code);
    if (code != CL_OK)
        return set_status(status, code);
    // The pole builder does not examine the shape of the poles, so closure and planarity are set
    // here.
    curve.closureClass = 2;
    curve.planarityClass = 1;
    *out = curve;
    set_status(status, CL_OK);
}

void cl_bspsurface_from_poles(const Point3d *poles, const double *weights, const double *u_knots, const double *v_knots,
                              std::uint32_t u_count, std::uint32_t v_count, int u_periodic, int u_order, int v_order,
                              int v_periodic, int, int, GBspSurface *out, int *status) {
    if (!poles || !out || !order_fits(u_order, u_count) || !order_fits(v_order, v_count))
        return set_status(status, CL_BAD_ARGUMENT);
    std::size_t n = std::size_t(u_count) * v_count;
    if (!weights_valid(weights, n))
        return set_status(status, CL_INVALID);
    GBspSurface s;
    cl_init(&s);
    s.uPoleCount = u_count;
    s.vPoleCount = v_count;
    s.uOrder = std::uint8_t(u_order);
    s.vOrder = std::uint8_t(v_order);
    s.rationalFlag = weights ? 1 : 0;
    int code = CL_OK;
    s.uKnots = make_knots(u_knots, u_count, u_order, u_periodic != 0, &code);
    // v is tried after u has succeeded, so a non-null vKnots below means that both arrays exist.
    if (s.uKnots)
        s.vKnots = make_knots(v_knots, v_count, v_order, v_periodic != 0, &code);
    s.uClosureClass = u_periodic ? 3 : 0;
    s.vClosureClass = v_periodic ? 3 : 0;
    if (s.vKnots) {
        s.uKnotCount = u_count + u_order;
        s.vKnotCount = v_count + v_order;
        if (!dup_array(poles, n, &s.poles) || !dup_array(weights, n, &s.weights))
            code = CL_NO_MEMORY;
    }
    // The weights are copied last, so when a step fails there are none to release.
    if (code != CL_OK) {
        drop(s.uKnots);
        drop(s.vKnots);
        drop(s.poles);
        return set_status(status, code);
    }
    *out = s;
    set_status(status, CL_OK);
}

// --- interpolation -------------------------------------------------------------------------

void geomlib::basis_functions(const double *t, std::uint32_t k, int p, double u, double *values, double *derivatives) {
    // values of degree q in n[0..q] (functions k-q .. k), raised one degree at a time
    double n[256], left[256], right[256];
    // Lifts n from degree q - 1 to q in place. saved carries the share that a function passes to
    // its right-hand neighbour, so each old n[r] is used before it is overwritten.
    auto raise = [&](int q) {
        left[q] = u - t[k + 1 - q];
        right[q] = t[k + q] - u;
        double saved = 0.0;
        for (int r = 0; r < q; ++r) {
            double denom = right[r + 1] + left[q - r];
            double temp = denom != 0.0 ? n[r] / denom : 0.0;
            n[r] = saved + right[r + 1] * temp;
            saved = left[q - r] * temp;
        }
        n[q] = saved;
    };
    n[0] = 1.0;
    // Stops one degree short, because the derivatives need the values of degree p - 1; the last
    // raise follows them. On knots 0 0 0 0.5 1 1 1 with k = 2, p = 2 and u = 0.25, n goes from
    // 0.5, 0.5 to 0.25, 0.625, 0.125, which sum to 1.
    for (int q = 1; q < p; ++q)
        raise(q);
    if (derivatives) {
        // N'_{i,p} = p N_{i,p-1} / (t_{i+p} - t_i) - p N_{i+1,p-1} / (t_{i+p+1} - t_{i+1})
        for (int r = 0; r <= p; ++r) {
            // The tests on r drop the lower-degree functions that vanish on this span. In the same
            // example the derivatives are -2, 1, 1, which sum to 0.
            std::uint32_t i = k - p + r;
            double a = 0.0, b = 0.0;
            if (r >= 1 && t[i + p] > t[i])
                a = n[r - 1] / (t[i + p] - t[i]);
            if (r <= p - 1 && t[i + p + 1] > t[i + 1])
                b = n[r] / (t[i + p + 1] - t[i + 1]);
            derivatives[r] = p * (a - b);
        }
    }
    if (p >= 1)
        raise(p);
    for (int r = 0; r <= p; ++r)
        values[r] = n[r];
}

int geomlib::parameters(const Point3d *points, std::uint32_t count, std::size_t stride, int mode,
                        std::vector<double> &out) {
    out.assign(count, 0.0);
    if (mode != CL_PARAM_CHORD && mode != CL_PARAM_UNIFORM && mode != CL_PARAM_CENTRIPETAL)
        return CL_NOT_SUPPORTED;
    std::vector<double> d(count, 0.0);
    double total = 0.0;
    for (std::uint32_t i = 1; i < count; ++i) {
        double len = norm(points[i * stride] - points[(i - 1) * stride]);
        // Coincident neighbours are refused in each of the modes, uniform included; this also
        // keeps total above 0 for the division below.
        if (len <= la_length_tolerance)
            return CL_DEGENERATE;
        // For gaps of length 1 and 4 the middle point gets 0.2 by chord, 1/3 by centripetal and
        // 0.5 by uniform spacing.
        d[i] = mode == CL_PARAM_UNIFORM ? 1.0 : mode == CL_PARAM_CENTRIPETAL ? std::sqrt(len) : len;
        total += d[i];
    }
    for (std::uint32_t i = 1; i < count; ++i)
        out[i] = out[i - 1] + d[i] / total;
    // Set outright, since the running sum may miss 1 by rounding while the end knots are exactly
    // 1.
    out[count - 1] = 1.0;
    return CL_OK;
}

void geomlib::averaged_knots(const std::vector<double> &params, bool start_derivative, bool end_derivative, int order,
                             std::vector<double> &knots) {
    // Each end with a derivative counts its parameter twice; then the classic averaging.
    std::vector<double> u;
    if (start_derivative)
        u.push_back(params.front());
    u.insert(u.end(), params.begin(), params.end());
    if (end_derivative)
        u.push_back(params.back());
    // n is the number of unknowns: each end derivative adds one entry here and one row in
    // collocation, which keeps the system square.
    std::size_t n = u.size();
    int p = order - 1;
    knots.assign(n + order, 0.0);
    for (std::size_t i = n; i < n + order; ++i)
        knots[i] = 1.0;
    // Inner knot j + p is the mean of p successive parameters. For 0, 0.2, 0.5, 0.7, 1 and order 4
    // the one inner knot is 1.4 / 3 = 0.467, with four zeros before it and four ones after.
    for (std::size_t j = 1; j + p < n; ++j) {
        double sum = 0.0;
        for (std::size_t i = j; i < j + p; ++i)
            sum += u[i];
        knots[j + p] = sum / p;
    }
}

namespace {

// The collocation matrix of n unknowns: one row per parameter, then the derivative rows.
Eigen::MatrixXd collocation(const std::vector<double> &params, const std::vector<double> &t, int order,
                            bool start_derivative, bool end_derivative) {
    std::size_t n = t.size() - order;
    int p = order - 1;
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(n, n);
    double values[256], derivatives[256];
    std::size_t row = 0;
    auto put = [&](double u, bool derivative) {
        std::uint32_t k = find_span(t.data(), std::uint32_t(n), order, u);
        basis_functions(t.data(), k, p, u, values, derivative ? derivatives : nullptr);
        for (int r = 0; r <= p; ++r)
            a(row, k - p + r) = derivative ? derivatives[r] : values[r];
        ++row;
    };
    // The rows are the points, then the start derivative, then the end derivative;
    // cl_bspcurve_interpolate must fill its right-hand side in the same order.
    for (double u : params)
        put(u, false);
    if (start_derivative)
        put(params.front(), true);
    if (end_derivative)
        put(params.back(), true);
    return a;
}

struct Solver {
    Eigen::FullPivLU<Eigen::MatrixXd> lu;
    bool ok = false;
    explicit Solver(const Eigen::MatrixXd &a) : lu(a) { ok = lu.isInvertible(); }
};

// The direction of the caller's tangent counts, not its length. The parameter runs from 0 to 1
// over the whole curve, so the speed is set to the total chord length: (0,0,2) with length 5
// becomes (0,0,5).
Point3d chord_end_tangent(const Vector3d &tangent, double length) { return length * la_as_point(la_unit(tangent)); }

} // namespace

void cl_bspcurve_interpolate(const Point3d *points, std::uint32_t count, int order, std::uint8_t start_tangent_flag,
                             std::uint8_t end_tangent_flag, int mode, Vector3d start_tangent, Vector3d end_tangent,
                             GBspCurve *out, int *status) {
    bool ds = start_tangent_flag != 0, de = end_tangent_flag != 0;
    if ((ds && la_is_zero(start_tangent)) || (de && la_is_zero(end_tangent)))
        return set_status(status, CL_DEGENERATE);
    // Each tangent adds an unknown pole. Three points are too few for order 4 on their own, but
    // with both tangents there are 5 unknowns and the order fits.
    std::uint32_t unknowns = count + ds + de;
    if (!points || !out || count < 2 || !order_fits(order, unknowns))
        return set_status(status, CL_BAD_ARGUMENT);
    std::vector<double> params, knots;
    int code = parameters(points, count, 1, mode, params);
    if (code != CL_OK)
        return set_status(status, code);
    averaged_knots(params, ds, de, order, knots);
    Solver solver(collocation(params, knots, order, ds, de));
    if (!solver.ok)
        return set_status(status, CL_SINGULAR);
    double chord = 0.0;
    for (std::uint32_t i = 1; i < count; ++i)
        chord += norm(points[i] - points[i - 1]);
    Eigen::MatrixXd rhs(unknowns, 3);
    std::uint32_t row = 0;
    auto put = [&](const Point3d &p) { rhs.row(row++) << p.x, p.y, p.z; };
    for (std::uint32_t i = 0; i < count; ++i)
        put(points[i]);
    if (ds)
        put(chord_end_tangent(start_tangent, chord));
    if (de)
        put(chord_end_tangent(end_tangent, chord));
    Eigen::MatrixXd poles = solver.lu.solve(rhs);
    std::vector<Point3d> p(unknowns);
    for (std::uint32_t i = 0; i < unknowns; ++i)
        p[i] = {poles(i, 0), poles(i, 1), poles(i, 2)};
    cl_bspcurve_from_poles(p.data(), nullptr, knots.data(), unknowns, 0, order, 0, out, status);
}

void cl_bspsurface_through_rows(std::uint32_t row_count, const std::uint32_t *counts, const Point3d *points,
                                std::int32_t u_order, std::int32_t v_order, std::int32_t mode, std::int32_t,
                                GBspSurface *out, int *status) {
    if (!counts || !points || !out || row_count < 2)
        return set_status(status, CL_BAD_ARGUMENT);
    std::uint32_t nu = counts[0];
    // A tensor net needs rows of equal length; points holds them one after another, row j from
    // index j * nu.
    for (std::uint32_t j = 1; j < row_count; ++j)
        if (counts[j] != nu)
            return set_status(status, CL_BAD_ARGUMENT);
    if (nu < 2 || !order_fits(u_order, nu) || !order_fits(v_order, row_count))
        return set_status(status, CL_BAD_ARGUMENT);
    std::uint32_t nv = row_count;
    // Parameters averaged over the rows (u) and over the columns (v).
    std::vector<double> u(nu, 0.0), v(nv, 0.0), one;
    // One knot vector has to serve all rows, so their parameters are averaged: middle values 0.4
    // and 0.6 give 0.5. A single row or column with coincident neighbours fails the whole call.
    for (std::uint32_t j = 0; j < nv; ++j) {
        int code = parameters(points + std::size_t(j) * nu, nu, 1, mode, one);
        if (code != CL_OK)
            return set_status(status, code);
        for (std::uint32_t i = 0; i < nu; ++i)
            u[i] += one[i] / nv;
    }
    for (std::uint32_t i = 0; i < nu; ++i) {
        int code = parameters(points + i, nv, nu, mode, one);
        if (code != CL_OK)
            return set_status(status, code);
        for (std::uint32_t j = 0; j < nv; ++j)
            v[j] += one[j] / nu;
    }
    u.back() = v.back() = 1.0;
    std::vector<double> uk, vk;
    averaged_knots(u, false, false, u_order, uk);
    averaged_knots(v, false, false, v_order, vk);
    Solver su(collocation(u, uk, u_order, false, false));
    Solver sv(collocation(v, vk, v_order, false, false));
    if (!su.ok || !sv.ok)
        return set_status(status, CL_SINGULAR);
    // Rows first: r(i, j) interpolates row j; then each column of r in v.
    Eigen::MatrixXd r(std::size_t(nu) * nv, 3);
    for (std::uint32_t j = 0; j < nv; ++j) {
        Eigen::MatrixXd rhs(nu, 3);
        for (std::uint32_t i = 0; i < nu; ++i) {
            const Point3d &q = points[std::size_t(j) * nu + i];
            rhs.row(i) << q.x, q.y, q.z;
        }
        // The matrix depends on the shared parameters alone, so one factorisation serves all rows.
        // r keeps the layout of points, which lets the column pass pick entry j * nu + i.
        r.middleRows(std::size_t(j) * nu, nu) = su.lu.solve(rhs);
    }
    std::vector<Point3d> poles(std::size_t(nu) * nv);
    for (std::uint32_t i = 0; i < nu; ++i) {
        Eigen::MatrixXd rhs(nv, 3);
        for (std::uint32_t j = 0; j < nv; ++j)
            rhs.row(j) = r.row(std::size_t(j) * nu + i);
        Eigen::MatrixXd c = sv.lu.solve(rhs);
        for (std::uint32_t j = 0; j < nv; ++j)
            poles[std::size_t(j) * nu + i] = {c(j, 0), c(j, 1), c(j, 2)};
    }
    cl_bspsurface_from_poles(poles.data(), nullptr, uk.data(), vk.data(), nu, nv, 0, u_order, v_order, 0, 0, 0, out,
                             status);
}

// --- iso-parametric curves -------------------------------------------------------------------

void cl_bspsurface_iso_curves(const GBspSurface *s, int direction, double param, GComplexString *list, int *status) {
    if (!list || (direction != 0 && direction != 1) || !bspsurface_usable(s))
        return set_status(status, CL_BAD_ARGUMENT);
    // Fixed u (direction 0): each row of the net (along u) is reduced to its point at u, and
    // those points are the poles of the curve along v; direction 1 the same with the columns.
    bool along_v = direction == 0;
    std::uint32_t across = along_v ? s->uPoleCount : s->vPoleCount, along = along_v ? s->vPoleCount : s->uPoleCount;
    const double *t = along_v ? s->uKnots : s->vKnots;
    int order = along_v ? s->uOrder : s->vOrder;
    // param is a fraction of the domain: 0.25 on a domain from 2 to 6 evaluates at 3.
    double at = t[order - 1] + param * (t[across] - t[order - 1]);
    std::vector<Hpoint> line(across);
    std::vector<Point3d> poles(along);
    std::vector<double> weights(along);
    for (std::uint32_t j = 0; j < along; ++j) {
        for (std::uint32_t i = 0; i < across; ++i) {
            std::size_t k = along_v ? std::size_t(j) * s->uPoleCount + i : std::size_t(i) * s->uPoleCount + j;
            double w = s->weights ? s->weights[k] : 1.0;
            line[i] = {w * s->poles[k].x, w * s->poles[k].y, w * s->poles[k].z, w};
        }
        Hpoint h = eval_h(line.data(), t, across, order, at, nullptr);
        poles[j] = {h.x / h.w, h.y / h.w, h.z / h.w};
        // Poles are handed over divided and the weight apart, because curve_hpoints multiplies
        // them again when the curve is evaluated.
        weights[j] = h.w;
    }
    int code = CL_OK;
    GBspCurve c;
    // Closure class 3 is what the pole builder stores for a periodic direction. The surface's own
    // knots are passed along, so here the value settles the curve's flags, not its knots.
    bool periodic = (along_v ? s->vClosureClass : s->uClosureClass) == 3;
    cl_bspcurve_from_poles(poles.data(), s->weights ? weights.data() : nullptr, along_v ? s->vKnots : s->uKnots, along,
                           periodic, along_v ? s->vOrder : s->uOrder, 0, &c, &code);
    if (code != CL_OK)
        return set_status(status, code);
    GComplexString out{new_array<GeomRef>(1), 1, 1, 0};
    // On success the list's member takes over the curve's arrays, so c is not freed; on failure
    // they are still c's and are released together with the member array.
    if (!out.members || !make_block(c, GTypeKind::GBspCurve, &out.members[0])) {
        int ignored;
        cl_free(&c, &ignored);
        drop(out.members);
        return set_status(status, CL_NO_MEMORY);
    }
    *list = out;
    set_status(status, CL_OK);
}
