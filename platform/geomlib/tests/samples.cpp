// Representative geometry of every kind (samples.h).
#include "platform/geomlib/tests/samples.h"

#include <cmath>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (its header ships with clang only).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

const std::vector<GTypeKind> sample_kinds3d = {
    GTypeKind::GPoint,      GTypeKind::GLine,       GTypeKind::GLineString, GTypeKind::GComplexString,
    GTypeKind::GEllipse,    GTypeKind::GArc,        GTypeKind::GPlane,      GTypeKind::GCone,
    GTypeKind::GBspSurface, GTypeKind::GBspCurve,   GTypeKind::GSphere,     GTypeKind::GTorus,
    GTypeKind::GProjection, GTypeKind::GRevolution, GTypeKind::GRuled,      GTypeKind::GPolymesh,
};

const std::vector<GTypeKind> sample_kinds2d = {
    GTypeKind::GPoint2d,         GTypeKind::GLine2d,    GTypeKind::GLineString2d, GTypeKind::GRectangle2d,
    GTypeKind::GComplexString2d, GTypeKind::GEllipse2d, GTypeKind::GArc2d,        GTypeKind::GBspCurve2d,
};

long long live_bytes() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    return -1;
#endif
}

namespace {

constexpr double pi = 3.14159265358979323846;

template <class K>
K *block() {
    return static_cast<K *>(c2d_alloc(sizeof(K)));
}

template <class T>
T *array(const std::vector<T> &v) {
    auto *a = static_cast<T *>(c2d_alloc(v.size() * sizeof(T)));
    std::memcpy(static_cast<void *>(a), v.data(), v.size() * sizeof(T));
    return a;
}

GeomRef *ref_block(GeomRef r) {
    auto *b = block<GeomRef>();
    *b = r;
    return b;
}

GComplexString *one_boundary(GComplexString b) {
    auto *a = block<GComplexString>();
    *a = b;
    return a;
}

GComplexString *boundaries(const std::vector<GComplexString> &list) { return array(list); }

GComplexString circle_boundary(Point3d center, Point3d normal, double r) {
    auto *e = block<GEllipse>();
    *e = {center, normal, {r, 0, 0}, 1.0};
    GComplexString b{array(std::vector<GeomRef>{{e, GTypeKind::GEllipse}}), 1, 0, 0};
    int st;
    cl_classify_closure(&b, &st);
    cl_classify_planarity(&b, &st);
    return b;
}

GBspSurface *bsp_surface_block() {
    std::vector<Point3d> poles;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            poles.push_back({double(i), double(j), 0.25 * ((i + j) % 2)});
    auto *s = block<GBspSurface>();
    int st;
    cl_bspsurface_from_poles(poles.data(), nullptr, nullptr, nullptr, 3, 3, 0, 3, 3, 0, 0, 0, s, &st);
    // A parameter-space boundary of one 2D line string, a model-space boundary of lines and an
    // arc: the shapes the converters and the automation make.
    auto *uv = block<GLineString2d>();
    *uv = {array(std::vector<Point2d>{{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.1}}), 4, 2, 0};
    s->paramBoundaries = one_boundary({array(std::vector<GeomRef>{{uv, GTypeKind::GLineString2d}}), 1, 2, 1});
    s->paramBoundaryCount = 1;
    s->boundaries = one_boundary(
        sample_chain({sample_line({0, 0, 0}, {2, 0, 0}), sample_arc({2, 1, 0}, {0, -1, 0}, 0.0, pi),
                      sample_line({2, 2, 0}, {0, 0, 0})}));
    s->boundaryCount = 1;
    s->boundsMode = 2;
    s->uMax = s->vMax = 1.0;
    return s;
}

} // namespace

GeomRef sample_line(Point3d a, Point3d b) {
    auto *l = block<GLine>();
    int st;
    cl_line_from_points(&a, &b, l, &st);
    return {l, GTypeKind::GLine};
}

GeomRef sample_arc(Point3d center, Point3d major, double start, double end) {
    auto *a = block<GArc>();
    cl_init(a);
    a->center = center;
    a->majorAxis = major;
    a->startAngle = start;
    a->endAngle = end;
    return {a, GTypeKind::GArc};
}

GeomRef sample_ellipse(Point3d center, Point3d major, double ratio) {
    auto *e = block<GEllipse>();
    *e = {center, {0, 0, 1}, major, ratio};
    return {e, GTypeKind::GEllipse};
}

GeomRef sample_linestring(const std::vector<Point3d> &points) {
    auto *s = block<GLineString>();
    *s = {array(points), std::uint32_t(points.size()), 0, 0};
    return {s, GTypeKind::GLineString};
}

GComplexString sample_chain(const std::vector<GeomRef> &members) {
    GComplexString c{array(members), std::uint32_t(members.size()), 0, 0};
    int st;
    cl_classify_closure(&c, &st);
    cl_classify_planarity(&c, &st);
    return c;
}

GeomRef make_sample(GTypeKind kind) {
    int st = 0;
    switch (kind) {
    case GTypeKind::GPoint: {
        auto *p = block<GPoint>();
        p->position = {1, 2, 3};
        return {p, kind};
    }
    case GTypeKind::GLine: return sample_line({0, 0, 0}, {3, 4, 0});
    case GTypeKind::GLineString: return sample_linestring({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}});
    case GTypeKind::GComplexString: {
        auto *c = block<GComplexString>();
        *c = sample_chain({sample_line({0, 0, 0}, {1, 0, 0}), sample_arc({1, 1, 0}, {0, -1, 0}, 0.0, pi / 2),
                           sample_linestring({{2, 1, 0}, {2, 3, 0}, {4, 3, 0}})});
        return {c, kind};
    }
    case GTypeKind::GEllipse: return sample_ellipse({1, 2, 3}, {2, 0, 0}, 0.5);
    case GTypeKind::GArc: return sample_arc({1, 2, 3}, {2, 0, 0}, 0.25, 2.0);
    case GTypeKind::GPlane: {
        auto *p = block<GPlane>();
        cl_init(p);
        std::vector<Point3d> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        cl_boundary_from_points(4, square.data(), &p->boundaries, &p->boundaryCount, &st);
        p->boundsMode = 2;
        p->uMax = p->vMax = 1.0;
        return {p, kind};
    }
    case GTypeKind::GCone: {
        auto *c = block<GCone>();
        cl_init(c);
        c->base.majorAxis = {2, 0, 0};
        c->sinHalfAngle = std::sin(0.3);
        c->cosHalfAngle = std::cos(0.3);
        double top = 2 + std::tan(0.3);
        c->boundaries = boundaries(
            {circle_boundary({0, 0, 0}, {0, 0, 1}, 2), circle_boundary({0, 0, 1}, {0, 0, -1}, top)});
        c->boundaryCount = 2;
        c->boundsMode = 1;
        return {c, kind};
    }
    case GTypeKind::GBspSurface: return {bsp_surface_block(), kind};
    case GTypeKind::GBspCurve: {
        auto *c = block<GBspCurve>();
        std::vector<Point3d> poles{{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {4, 0, 2}, {6, 1, 0}};
        std::vector<double> weights{1, 0.5, 2, 1, 1};
        cl_bspcurve_from_poles(poles.data(), weights.data(), nullptr, 5, 0, 4, 0, c, &st);
        return {c, kind};
    }
    case GTypeKind::GSphere: {
        auto *s = block<GSphere>();
        cl_init(s);
        s->center = {1, 1, 1};
        s->radius = 2;
        s->boundaries = one_boundary(circle_boundary({1, 1, 1}, {0, 0, 1}, 2));
        s->boundaryCount = 1;
        return {s, kind};
    }
    case GTypeKind::GTorus: {
        auto *t = block<GTorus>();
        cl_init(t);
        t->radius1 = 3;
        t->radius2 = 1;
        t->boundaries = one_boundary(circle_boundary({0, 0, 1}, {0, 0, 1}, 3));
        t->boundaryCount = 1;
        return {t, kind};
    }
    case GTypeKind::GProjection: {
        auto *p = block<GProjection>();
        cl_init(p);
        p->direction = {0, 0, 5};
        p->profile = ref_block(sample_ellipse({0, 0, 0}, {2, 0, 0}, 0.5));
        p->surfaceCode = 1;
        p->profileNormalFlag = 1;
        return {p, kind};
    }
    case GTypeKind::GRevolution: {
        auto *r = block<GRevolution>();
        cl_init(r);
        r->sweepAngle = pi;
        r->profile = ref_block(sample_line({1, 0, 0}, {2, 0, 3}));
        r->surfaceCode = 1;
        return {r, kind};
    }
    case GTypeKind::GRuled: {
        auto *r = block<GRuled>();
        cl_init(r);
        r->curve1 = ref_block(sample_line({0, 0, 0}, {4, 0, 0}));
        r->curve2 = ref_block(sample_arc({2, 0, 2}, {2, 0, 0}, 0.0, pi));
        r->surface = bsp_surface_block();
        r->surfaceCode = 1;
        return {r, kind};
    }
    case GTypeKind::GPolymesh: {
        auto *m = block<GPolymesh>();
        *m = {array(std::vector<Point3d>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}}),
              4,
              array(std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}),
              2,
              3,
              0};
        return {m, kind};
    }
    case GTypeKind::GPoint2d: {
        auto *p = block<GPoint2d>();
        p->position = {1, 2};
        return {p, kind};
    }
    case GTypeKind::GLine2d: {
        auto *l = block<GLine2d>();
        *l = {{1, 1}, {0.6, 0.8}, 0.0, 5.0};
        return {l, kind};
    }
    case GTypeKind::GLineString2d: {
        auto *s = block<GLineString2d>();
        *s = {array(std::vector<Point2d>{{0, 0}, {2, 0}, {2, 1}}), 3, 1, 0};
        return {s, kind};
    }
    case GTypeKind::GRectangle2d: {
        auto *r = block<GRectangle2d>();
        *r = {{1, 1}, {1, 0}, 4, 2};
        return {r, kind};
    }
    case GTypeKind::GComplexString2d: {
        auto *l = block<GLine2d>();
        *l = {{0, 0}, {1, 0}, 0.0, 1.0};
        auto *a = block<GArc2d>();
        *a = {};
        a->center = {1, 1};
        a->majorAxis = {0, -1};
        a->axisRatio = 1.0;
        a->sense = 1;
        a->startAngle = 0;
        a->endAngle = pi / 2;
        auto *s = block<GLineString2d>();
        *s = {array(std::vector<Point2d>{{2, 1}, {2, 3}}), 2, 1, 0};
        auto *c = block<GComplexString2d>();
        *c = {
            array(std::vector<GeomRef>{{l, GTypeKind::GLine2d}, {a, GTypeKind::GArc2d}, {s, GTypeKind::GLineString2d}}),
            3, 1, 1};
        return {c, kind};
    }
    case GTypeKind::GEllipse2d: {
        auto *e = block<GEllipse2d>();
        *e = {{1, 2}, {2, 0}, 0.5, 1};
        return {e, kind};
    }
    case GTypeKind::GArc2d: {
        auto *a = block<GArc2d>();
        *a = {};
        a->center = {1, 2};
        a->majorAxis = {2, 0};
        a->axisRatio = 0.5;
        a->sense = -1;
        a->startAngle = 0.5;
        a->endAngle = 2.5;
        return {a, kind};
    }
    case GTypeKind::GBspCurve2d: {
        auto *c = block<GBspCurve2d>();
        *c = {};
        c->poles = array(std::vector<Point2d>{{0, 0}, {1, 2}, {3, 2}, {4, 0}});
        c->knots = array(std::vector<double>{0, 0, 0, 0.5, 1, 1, 1});
        c->poleCount = 4;
        c->knotCount = 7;
        c->order = 3;
        c->curveTolerance = -1.0;
        return {c, kind};
    }
    default: return {nullptr, kind};
    }
}
