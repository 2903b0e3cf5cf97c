// B-spline arithmetic shared by the files of curvelib1 and curvelib2d1.
#pragma once

#include "platform/geomlib/cl_internal.h"

#include <cstdint>
#include <vector>

namespace geomlib {

// A homogeneous point: (w x, w y, w z, w).
struct Hpoint {
    double x, y, z, w;
};

// knot_count == pole_count + order, finite, never decreasing, no value more than order times,
// and t[order - 1] < t[pole_count].
bool knots_valid(const double *knots, std::uint32_t knot_count, std::uint32_t pole_count, int order);
// The span k in [order - 1, n - 1] with t[k] <= u < t[k + 1] (the last non-empty span at the end).
std::uint32_t find_span(const double *t, std::uint32_t n, int order, double u);
// De Boor on n homogeneous control points; u is clamped to the knot range. With derivative,
// also the homogeneous first derivative.
Hpoint eval_h(const Hpoint *ctrl, const double *t, std::uint32_t n, int order, double u, Hpoint *derivative);
void curve_hpoints(const GBspCurve *c, std::vector<Hpoint> &out);
bool bspcurve_usable(const GBspCurve *c); // poles and a valid knot vector
bool bspsurface_usable(const GBspSurface *s);
// Point and first derivative of a usable curve.
void curve_point_and_tangent(const GBspCurve *c, double u, Point3d *point, Point3d *tangent);
// Clamped uniform knots on [0, 1]: n + order values.
void uniform_knots(std::uint32_t n, int order, double *t);
// Unclamped uniform knots whose domain [t[order - 1], t[n]] is [0, 1]: n + order values.
void periodic_knots(std::uint32_t n, int order, double *t);
// Values (and first derivatives) of the p + 1 basis functions that are non-zero in span k.
void basis_functions(const double *t, std::uint32_t k, int p, double u, double *values, double *derivatives);
// Parameters on [0, 1] of count points taken every stride points, by interpolation mode.
int parameters(const Point3d *points, std::uint32_t count, std::size_t stride, int mode, std::vector<double> &out);
// Clamped knots averaged from the parameters; an end with a derivative counts twice.
void averaged_knots(const std::vector<double> &params, bool start_derivative, bool end_derivative, int order,
                    std::vector<double> &knots);

} // namespace geomlib
