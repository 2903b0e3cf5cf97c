#!/usr/bin/python3
"""Writes bspline_tables.inc: expected b-spline values computed with SciPy.

Run offline with Debian's python3-scipy (/usr/bin/python3 gen_bspline_tables.py); the output
is checked in and the tests never need SciPy. Parameters and knot vectors of the
interpolation cases are computed here by the textbook rules (chord, uniform or centripetal
parameters; averaged clamped knots, an end with a derivative counting twice); SciPy's
make_interp_spline solves each system with those knots and its BSpline evaluates.
"""
import os

import numpy as np
from scipy.interpolate import BSpline, make_interp_spline

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bspline_tables.inc")


def fmt(values):
    return "{" + ", ".join(repr(float(v)) for v in values) + "}"


def fmt_points(points):
    return "{" + ", ".join("{%r, %r, %r}" % tuple(float(c) for c in p) for p in points) + "}"


def params(points, mode):
    d = np.linalg.norm(np.diff(points, axis=0), axis=1)
    if mode == 1:
        d = np.ones_like(d)
    elif mode == 2:
        d = np.sqrt(d)
    u = np.concatenate([[0.0], np.cumsum(d) / d.sum()])
    u[-1] = 1.0
    return u


def averaged_knots(u, order, start_deriv, end_deriv):
    ext = list(u)
    if start_deriv:
        ext.insert(0, u[0])
    if end_deriv:
        ext.append(u[-1])
    n, p = len(ext), order - 1
    t = [0.0] * (n + order)
    for i in range(n, n + order):
        t[i] = 1.0
    for j in range(1, n - p):
        t[j + p] = sum(ext[j:j + p]) / p
    return np.array(t)


def curve_eval_cases():
    cases = []
    # name, order, knots, poles, weights (None: non-rational)
    cases.append(("cubic", 4, [0, 0, 0, 0, 0.2, 0.55, 1, 1, 1, 1],
                  [[0, 0, 0], [1, 2, 0], [3, 3, 1], [4, 0, 2], [6, -1, 1], [7, 1, 0]], None))
    cases.append(("quadratic_rational", 3, [0, 0, 0, 0.5, 0.5, 1, 1, 1],
                  [[1, 0, 0], [1, 1, 0], [0, 1, 0], [-1, 1, 0], [-1, 0, 0]],
                  [1.0, 0.7071067811865476, 1.0, 0.7071067811865476, 1.0]))
    cases.append(("quartic_double_knot", 5, [0, 0, 0, 0, 0, 0.3, 0.3, 0.8, 1, 1, 1, 1, 1],
                  [[0, 0, 0], [1, 0, 1], [2, 1, 1], [3, 1, 0], [4, 0, -1], [5, 2, 0], [6, 2, 2],
                   [7, 0, 1]], None))
    cases.append(("linear_offset_range", 2, [2, 2, 3, 5, 5], [[0, 0, 0], [1, 1, 1], [3, 0, 2]], None))
    out = []
    for name, order, knots, poles, weights in cases:
        t = np.array(knots, float)
        P = np.array(poles, float)
        w = np.ones(len(P)) if weights is None else np.array(weights, float)
        k = order - 1
        homog = BSpline(t, np.column_stack([P * w[:, None], w]), k)
        us = np.linspace(t[k], t[len(P)], 9)
        vals = homog(us)
        pts = vals[:, :3] / vals[:, 3:4]
        out.append((name, order, knots, poles, weights, us, pts))
    return out


def surface_eval_case():
    uo, vo = 3, 2
    uk = [0, 0, 0, 0.4, 1, 1, 1]
    vk = [0, 0, 0.5, 1, 1]
    nu, nv = len(uk) - uo, len(vk) - vo
    poles = [[i, j, np.sin(i + 2 * j)] for j in range(nv) for i in range(nu)]  # u fastest
    weights = [1.0 + 0.25 * ((i + j) % 3) for j in range(nv) for i in range(nu)]
    P = np.array(poles).reshape(nv, nu, 3)
    W = np.array(weights).reshape(nv, nu)
    H = np.concatenate([P * W[..., None], W[..., None]], axis=2)  # [v][u][4]
    samples = []
    for u in np.linspace(0, 1, 5):
        for v in np.linspace(0, 1, 4):
            # each u-row of poles is a curve in u; evaluate them, then in v
            row = BSpline(np.array(uk, float), H.transpose(1, 0, 2), uo - 1)(u)  # [v][4]
            h = BSpline(np.array(vk, float), row, vo - 1)(v)
            samples.append((u, v, h[:3] / h[3]))
    return uo, vo, uk, vk, nu, nv, poles, weights, samples


def interp_cases():
    pts6 = np.array([[0, 0, 0], [1, 2, 0.5], [3, 3, 1], [4, 1, 0], [6, 0, -1], [8, 2, 0]], float)
    pts5 = np.array([[0, 0, 0], [2, 1, 0], [3, 4, 0], [5, 4, 1], [6, 1, 2]], float)
    pts4 = np.array([[0, 0, 0], [1, 1, 0], [3, 1, 0], [4, 3, 1]], float)
    pts7 = np.array([[0, 0, 0], [1, 3, 0], [2, 4, 1], [4, 4, 2], [5, 2, 2], [7, 1, 1], [9, 3, 0]], float)
    # name, points, order, mode, start tangent or None, end tangent or None
    return [
        ("cubic_chord", pts6, 4, 0, None, None),
        ("cubic_centripetal_tangents", pts6, 4, 2, [1, 0, 0], [0, 1, 1]),
        ("quadratic_uniform_start_tangent", pts5, 3, 1, [0, 1, 0], None),
        ("linear_chord", pts4, 2, 0, None, None),
        ("quartic_chord_end_tangent", pts7, 5, 0, None, [1, -1, 0]),
    ]


def interpolate(points, order, mode, ts, te):
    u = params(points, mode)
    t = averaged_knots(u, order, ts is not None, te is not None)
    chord = np.linalg.norm(np.diff(points, axis=0), axis=1).sum()

    def deriv(tan):
        tan = np.array(tan, float)
        return [(1, tan / np.linalg.norm(tan) * chord)]

    bc = (deriv(ts) if ts is not None else None, deriv(te) if te is not None else None)
    spline = make_interp_spline(u, points, k=order - 1, t=t, bc_type=bc)
    return u, t, spline


def rows_case():
    rows, cols = 4, 5
    pts = np.array([[i + 0.3 * j * j, j * 1.5 + 0.1 * i, np.cos(0.7 * i) * np.sin(0.9 * j)]
                    for j in range(rows) for i in range(cols)])  # row j, point i
    uo, vo, mode = 4, 3, 0
    grid = pts.reshape(rows, cols, 3)
    u = np.mean([params(grid[j], mode) for j in range(rows)], axis=0)
    v = np.mean([params(grid[:, i], mode) for i in range(cols)], axis=0)
    u[-1] = v[-1] = 1.0
    uk = averaged_knots(u, uo, False, False)
    vk = averaged_knots(v, vo, False, False)
    r = make_interp_spline(u, grid, k=uo - 1, t=uk, axis=1).c  # [i][row][3]
    c = make_interp_spline(v, r, k=vo - 1, t=vk, axis=1).c     # [j][i][3]
    poles = c.reshape(-1, 3)  # u fastest
    samples = []
    for uu in (0.0, 0.3, 0.75, 1.0):
        for vv in (0.0, 0.45, 1.0):
            row = BSpline(uk, c.transpose(1, 0, 2), uo - 1)(uu)  # [j][3]
            samples.append((uu, vv, BSpline(vk, row, vo - 1)(vv)))
    return rows, cols, pts, uo, vo, mode, uk, vk, poles, samples


def main():
    lines = ["// Generated by gen_bspline_tables.py with SciPy; do not edit.", ""]
    lines.append("const CurveEvalCase curve_eval_cases[] = {")
    for name, order, knots, poles, weights, us, pts in curve_eval_cases():
        lines.append('    {"%s", %d, %s, %s, %s, %s, %s},' % (
            name, order, fmt(knots), fmt_points(poles),
            fmt(weights) if weights is not None else "{}", fmt(us), fmt_points(pts)))
    lines.append("};")
    lines.append("")
    uo, vo, uk, vk, nu, nv, poles, weights, samples = surface_eval_case()
    lines.append("const SurfaceEvalCase surface_eval_case = {%d, %d, %s, %s, %d, %d, %s, %s, {%s}};" % (
        uo, vo, fmt(uk), fmt(vk), nu, nv, fmt_points(poles), fmt(weights),
        ", ".join("{%r, %r, {%r, %r, %r}}" % (float(u), float(v), *map(float, p)) for u, v, p in samples)))
    lines.append("")
    lines.append("const InterpCase interp_cases[] = {")
    for name, points, order, mode, ts, te in interp_cases():
        u, t, spline = interpolate(points, order, mode, ts, te)
        samples = np.linspace(0, 1, 7)
        lines.append('    {"%s", %s, %d, %d, %d, %s, %d, %s, %s, %s, %s, %s},' % (
            name, fmt_points(points), order, mode, int(ts is not None), fmt(ts or [0, 0, 0]),
            int(te is not None), fmt(te or [0, 0, 0]), fmt(t), fmt_points(spline.c), fmt(samples),
            fmt_points(spline(samples))))
    lines.append("};")
    lines.append("")
    rows, cols, pts, uo, vo, mode, uk, vk, poles, samples = rows_case()
    lines.append("const RowsCase rows_case = {%d, %d, %s, %d, %d, %d, %s, %s, %s, {%s}};" % (
        rows, cols, fmt_points(pts), uo, vo, mode, fmt(uk), fmt(vk), fmt_points(poles),
        ", ".join("{%r, %r, {%r, %r, %r}}" % (float(u), float(v), *map(float, p)) for u, v, p in samples)))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
