// adconv, a small AutoCAD converter library for dwgxfer: lines, points, circles, arcs and
// polylines of a drawing into geometry records (2D and 3D) and back, dispatched through the
// entity map of the server's configuration, and a log of every call it was given.
//
//   AD... exports            the entry points dwgxfer binds (acadconv.h); no ADGetTable, so
//                            the writer writes its default tables
//   GC_<entity>To<record>    readers: LINE, POINT, CIRCLE, ARC, POLYLINE into GLine, GPoint,
//                            GEllipse, GArc, GLineString or their 2D kinds
//   GC_<record>To<entity>    writers: those kinds back into entities (a polyline followed by
//                            its sequence end)
//   ADConvLog, ADConvClearLog   the log of calls, one line each, for tests and hosts
//
// A record's level is the place of its entity's layer in the layer table the converter was
// given (0 when the table has no such layer); written back, a level names that table's layer,
// or the level's number when the table has none. A polyline's bulges are not read: its
// vertices are joined by straight segments. A record that has no entity of its kind in a
// drawing (an ellipse that is no circle) gives no entity.
#include "platform/geomlib/curvelib1.h"
#include "platform/geomlib/curvelib2d1.h"
#include "xlate/servers/acadconv.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#define ADCONV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr double pi = 3.14159265358979323846;

struct ConverterState {
    std::string log;
    std::map<std::string, ConverterEntry> entries; // the entity maps given, merged
    std::vector<std::string> layers;
    std::vector<AdBlock *> blocks; // the writer's, lent until its file is closed
} state;

void log_line(const std::string &line) {
    try {
        state.log += line;
        state.log += '\n';
    } catch (const std::bad_alloc &) {
    }
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.12g", value);
    return text;
}

// ---- Object coordinate systems (the drawing format's arbitrary axis rule) ----

struct Frame {
    Vector3d x, y, z;
};

Frame ocs(const AdPoint &extrusion) {
    Vector3d n = la_unit(la_vector(extrusion.x, extrusion.y, extrusion.z));
    if (la_is_zero(n))
        n = la_vector(0, 0, 1);
    Vector3d ax = std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64 ? la_cross(la_vector(0, 1, 0), n)
                                                                         : la_cross(la_vector(0, 0, 1), n);
    ax = la_unit(ax);
    return {ax, la_unit(la_cross(n, ax)), n};
}

Point3d to_world(const Frame &f, const AdPoint &p) {
    return {p.x * f.x.x + p.y * f.y.x + p.z * f.z.x, p.x * f.x.y + p.y * f.y.y + p.z * f.z.y,
            p.x * f.x.z + p.y * f.y.z + p.z * f.z.z};
}

AdPoint to_object(const Frame &f, const Point3d &p) {
    Vector3d v = la_as_vector(p);
    return {la_dot(v, f.x), la_dot(v, f.y), la_dot(v, f.z)};
}

AdPoint ad_point(const Point3d &p) { return {p.x, p.y, p.z}; }
Point3d point(const AdPoint &p) { return {p.x, p.y, p.z}; }

// ---- Reading ----

int level_of(const char *layer) {
    for (std::size_t i = 0; i < state.layers.size(); ++i)
        if (strcasecmp(state.layers[i].c_str(), layer) == 0)
            return static_cast<int>(i);
    return 0;
}

// The geometry of the entity in world coordinates, as a 3D record; false for an entity that
// gives none.
bool world_geometry(const AdEntity &e, GTypeKind kind, GeomRef *out) {
    int status = CL_OK;
    Frame f = ocs(e.extrusion);
    switch (kind) {
    case GTypeKind::GLine: {
        auto *line = static_cast<GLine *>(c2d_alloc(sizeof(GLine)));
        Point3d a = point(e.points[0]), b = point(e.points[1]);
        if (line)
            cl_line_from_points(&a, &b, line, &status);
        *out = {line, kind};
        return line && status == CL_OK;
    }
    case GTypeKind::GPoint: {
        auto *p = static_cast<GPoint *>(c2d_alloc(sizeof(GPoint)));
        if (p)
            p->position = point(e.points[0]);
        *out = {p, kind};
        return p != nullptr;
    }
    case GTypeKind::GEllipse:
    case GTypeKind::GArc: {
        // The major axis points at the start, so the sweep runs from 0 counterclockwise.
        double start = kind == GTypeKind::GArc ? e.angles[0] * pi / 180 : 0;
        double sweep = kind == GTypeKind::GArc ? std::fmod(e.angles[1] - e.angles[0], 360.0) : 0;
        if (sweep <= 0)
            sweep += 360;
        auto *arc = static_cast<GArc *>(c2d_alloc(sizeof(GArc)));
        if (!arc || e.reals[0] <= 0) {
            *out = {arc, kind};
            return false;
        }
        arc->center = to_world(f, e.points[0]);
        arc->normal = la_as_point(f.z);
        double r = e.reals[0];
        arc->majorAxis = {r * (std::cos(start) * f.x.x + std::sin(start) * f.y.x),
                          r * (std::cos(start) * f.x.y + std::sin(start) * f.y.y),
                          r * (std::cos(start) * f.x.z + std::sin(start) * f.y.z)};
        arc->axisRatio = 1;
        arc->startAngle = 0;
        arc->endAngle = sweep * pi / 180;
        *out = {arc, kind};
        return true;
    }
    case GTypeKind::GLineString: {
        // 3D polylines and meshes keep world points; others lie in their object coordinates.
        bool world = (e.ints[0] & (8 | 16)) != 0, closed = (e.ints[0] & 1) != 0;
        std::uint32_t n = 0;
        for (const AdEntity *v = e.attached; v; v = v->next)
            ++n;
        auto *s = static_cast<GLineString *>(c2d_alloc(sizeof(GLineString)));
        *out = {s, kind};
        if (!s || n == 0)
            return false;
        std::uint32_t total = closed && n > 1 ? n + 1 : n;
        cl_linestring_alloc(total, s, &status);
        if (status != CL_OK)
            return false;
        std::uint32_t i = 0;
        for (const AdEntity *v = e.attached; v; v = v->next, ++i) {
            AdPoint at = v->points[0];
            if (!world)
                at.z = e.points[0].z; // the polyline's elevation
            s->points[i] = world ? point(at) : to_world(f, at);
        }
        if (total > n)
            s->points[n] = s->points[0];
        s->closureClass = total > n || (n > 1 && la_points_equal(s->points[0], s->points[n - 1])) ? 2 : 1;
        int shape = 0;
        cl_linestring_shape_class(s, &shape, &status);
        static const std::uint8_t planarity[] = {0, 3, 2, 1, 4}; // by the dimension spanned
        s->planarityClass = status == CL_OK && shape >= 1 && shape <= 4 ? planarity[shape] : 0;
        return true;
    }
    default: return false;
    }
}

void free_geometry(GeomRef *g) {
    int status = CL_OK;
    if (g->geometry)
        (c2d_is_2d_kind(g->kind) ? c2d_free_geom : cl_free_geom)(g, &status);
}

// One record of the entity's geometry, mapped by the reader's matrix; 2D records are the x
// and y of the mapped geometry.
int read_entity(void *input, void *transform, int *count, void *array, GTypeKind kind, bool flat) {
    auto *e = static_cast<AdEntity *>(input);
    auto **out = static_cast<GType ***>(array);
    if (!e || !count || !out)
        return 0;
    *count = 0;
    *out = nullptr;
    GeomRef g{nullptr, kind};
    Transform3d t = la_identity();
    if (transform) {
        Matrix4d m;
        std::memcpy(m.m, transform, sizeof m.m);
        if (la_transform_from_4x4(m, &t) != CL_OK) {
            return 0;
        }
    }
    int status = CL_OK;
    if (!world_geometry(*e, kind, &g)) {
        free_geometry(&g);
        return 0;
    }
    cl_transform_geom(&g, &t, &status);
    if (status == CL_OK && flat) {
        GeomRef flat_ref{nullptr, kind};
        std::uint32_t points = kind == GTypeKind::GLineString ? static_cast<GLineString *>(g.geometry)->pointCount : 0;
        c2d_new_record(static_cast<GTypeKind>(static_cast<int>(kind) + 100), points, 0, 0, &flat_ref, &status);
        if (status == CL_OK)
            c2d_from_3d(&g, &flat_ref, &status);
        free_geometry(&g);
        g = flat_ref;
    }
    GType *record = status == CL_OK ? gtype_new(g.kind, g.geometry) : nullptr;
    GType **records = record ? new (std::nothrow) GType *[1] : nullptr;
    if (!records) {
        free_geometry(&g);
        c2d_free(record);
        return 0;
    }
    record->level = level_of(e->layer);
    records[0] = record;
    *count = 1;
    *out = records;
    return 1;
}

// ---- Writing ----

std::string layer_of(int level) {
    if (level >= 0 && static_cast<std::size_t>(level) < state.layers.size())
        return state.layers[static_cast<std::size_t>(level)];
    return std::to_string(level);
}

AdEntity *new_entity(int kind, const GType &record) {
    auto *e = static_cast<AdEntity *>(c2d_alloc(sizeof(AdEntity)));
    if (e) {
        ad_genNewEntity(e, kind);
        std::snprintf(e->layer, sizeof e->layer, "%s", layer_of(record.level).c_str());
    }
    return e;
}

// The writer's placement with its scale carried into the matrix: the points are scaled by the
// ratio of the placement's scale to the matrix's own length factor.
Transform3d effective(const Transform3d *placement) {
    Transform3d t = placement ? *placement : la_identity();
    double det = t.m[0][0] * (t.m[1][1] * t.m[2][2] - t.m[1][2] * t.m[2][1]) -
                 t.m[0][1] * (t.m[1][0] * t.m[2][2] - t.m[1][2] * t.m[2][0]) +
                 t.m[0][2] * (t.m[1][0] * t.m[2][1] - t.m[1][1] * t.m[2][0]);
    double own = std::cbrt(std::fabs(det));
    double ratio = own > 0 ? t.scale / own : 1;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            t.m[i][j] *= ratio;
        t.t[i] *= ratio;
    }
    return t;
}

// The angle (degrees, [0, 360)) of a direction in the frame's x-y plane.
double angle_in(const Frame &f, const Vector3d &v) {
    double a = std::atan2(la_dot(v, f.y), la_dot(v, f.x)) * 180 / pi;
    return a < 0 ? a + 360 : a;
}

// The entities of a curve or point in world coordinates; false for a geometry that has none.
bool entities_of(const GType &record, const GeomRef &g, std::vector<AdEntity *> *made) {
    switch (g.kind) {
    case GTypeKind::GLine: {
        Point3d a{}, b{};
        int status = CL_OK;
        cl_line_end_points(static_cast<const GLine *>(g.geometry), &a, &b, &status);
        AdEntity *e = status == CL_OK ? new_entity(AD_LINE, record) : nullptr;
        if (!e)
            return false;
        e->points[0] = ad_point(a);
        e->points[1] = ad_point(b);
        made->push_back(e);
        return true;
    }
    case GTypeKind::GPoint: {
        AdEntity *e = new_entity(AD_POINT, record);
        if (!e)
            return false;
        e->points[0] = ad_point(static_cast<const GPoint *>(g.geometry)->position);
        made->push_back(e);
        return true;
    }
    case GTypeKind::GEllipse:
    case GTypeKind::GArc: {
        auto *el = static_cast<const GEllipse *>(g.geometry);
        double r = la_length(la_as_vector(el->majorAxis));
        if (std::fabs(el->axisRatio - 1) > 1e-9 || r <= 0)
            return false;
        AdEntity *e = new_entity(g.kind == GTypeKind::GArc ? AD_ARC : AD_CIRCLE, record);
        if (!e)
            return false;
        e->extrusion = {el->normal.x, el->normal.y, el->normal.z};
        Frame f = ocs(e->extrusion);
        e->points[0] = to_object(f, el->center);
        e->reals[0] = r;
        if (g.kind == GTypeKind::GArc) {
            // Entities run counterclockwise about their extrusion: a sweep the other way
            // (an end before the start) runs from the end to the start.
            auto *arc = static_cast<const GArc *>(g.geometry);
            Point3d a{}, b{};
            int status = CL_OK;
            cl_arc_point(arc, arc->startAngle, &a, &status);
            cl_arc_point(arc, arc->endAngle, &b, &status);
            double from = angle_in(f, la_vector_between(el->center, a)),
                   to = angle_in(f, la_vector_between(el->center, b));
            bool forward = arc->endAngle >= arc->startAngle;
            e->angles[0] = forward ? from : to;
            e->angles[1] = forward ? to : from;
        }
        made->push_back(e);
        return true;
    }
    case GTypeKind::GLineString: {
        auto *s = static_cast<const GLineString *>(g.geometry);
        if (!s->points || s->pointCount == 0)
            return false;
        std::uint32_t n = s->pointCount;
        bool closed = n > 2 && la_points_equal(s->points[0], s->points[n - 1]);
        if (closed)
            --n;
        bool flat = true;
        for (std::uint32_t i = 0; i < n; ++i)
            flat = flat && s->points[i].z == 0;
        AdEntity *polyline = new_entity(AD_POLYLINE, record), *end = new_entity(AD_SEQEND, record);
        if (!polyline || !end) {
            c2d_free(polyline);
            c2d_free(end);
            return false;
        }
        made->push_back(polyline);
        made->push_back(end);
        polyline->ints[0] = static_cast<std::int16_t>((closed ? 1 : 0) | (flat ? 0 : 8));
        AdEntity **link = &polyline->attached;
        for (std::uint32_t i = 0; i < n; ++i) {
            auto *v = static_cast<AdEntity *>(std::malloc(sizeof(AdEntity))); // a list of dwgfile's
            if (!v)
                return false;
            ad_genNewEntity(v, AD_VERTEX);
            std::memcpy(v->layer, polyline->layer, sizeof v->layer);
            v->points[0] = ad_point(s->points[i]);
            v->ints[0] = flat ? 0 : 32;
            *link = v;
            link = &v->next;
        }
        return true;
    }
    default: return false;
    }
}

// The 3D geometry of a 2D record (z = 0), in a new block.
bool lifted(const GeomRef &g, GeomRef *out) {
    *out = {nullptr, static_cast<GTypeKind>(static_cast<int>(g.kind) - 100)};
    int status = CL_OK;
    switch (g.kind) {
    case GTypeKind::GLine2d: {
        Point2d from{}, to{};
        c2d_end_points(&g, &from, &to, &status);
        Point3d a{from.x, from.y, 0}, b{to.x, to.y, 0};
        auto *line = static_cast<GLine *>(c2d_alloc(sizeof(GLine)));
        if (line && status == CL_OK)
            cl_line_from_points(&a, &b, line, &status);
        out->geometry = line;
        return line && status == CL_OK;
    }
    case GTypeKind::GPoint2d: {
        auto *p = static_cast<GPoint *>(c2d_alloc(sizeof(GPoint)));
        auto *q = static_cast<const GPoint2d *>(g.geometry);
        if (p)
            p->position = {q->position.x, q->position.y, 0};
        out->geometry = p;
        return p != nullptr;
    }
    case GTypeKind::GEllipse2d:
    case GTypeKind::GArc2d: {
        auto *e = static_cast<const GEllipse2d *>(g.geometry);
        auto *arc = static_cast<GArc *>(c2d_alloc(sizeof(GArc)));
        if (!arc)
            return false;
        // A clockwise 2D ellipse is the same ellipse about the downward normal.
        arc->center = {e->center.x, e->center.y, 0};
        arc->normal = {0, 0, e->sense < 0 ? -1.0 : 1.0};
        arc->majorAxis = {e->majorAxis.x, e->majorAxis.y, 0};
        arc->axisRatio = e->axisRatio;
        if (g.kind == GTypeKind::GArc2d) {
            arc->startAngle = static_cast<const GArc2d *>(g.geometry)->startAngle;
            arc->endAngle = static_cast<const GArc2d *>(g.geometry)->endAngle;
        }
        out->geometry = arc;
        return true;
    }
    case GTypeKind::GLineString2d: {
        auto *s2 = static_cast<const GLineString2d *>(g.geometry);
        auto *s = static_cast<GLineString *>(c2d_alloc(sizeof(GLineString)));
        out->geometry = s;
        if (!s || !s2->points)
            return false;
        cl_linestring_alloc(s2->pointCount, s, &status);
        for (std::uint32_t i = 0; status == CL_OK && i < s2->pointCount; ++i)
            s->points[i] = {s2->points[i].x, s2->points[i].y, 0};
        s->closureClass = s2->closureClass;
        return status == CL_OK;
    }
    default: return false;
    }
}

// The record's entities after the writer's placement.
int write_record(void *input, void *transform, int *count, void *array) {
    auto *record = static_cast<GType *>(input);
    auto **out = static_cast<AdEntity ***>(array);
    if (!record || !record->geometry || !count || !out)
        return 0;
    *count = 0;
    *out = nullptr;
    Transform3d t = effective(static_cast<const Transform3d *>(transform));
    GeomRef source{record->geometry, record->kind}, world{nullptr, record->kind}, placed{nullptr, record->kind};
    int status = CL_OK;
    if (c2d_is_2d_kind(record->kind)) {
        if (!lifted(source, &world)) {
            free_geometry(&world);
            return 0;
        }
        cl_copy_transform_geom(&world, &t, &placed, &status);
        free_geometry(&world);
    } else {
        cl_copy_transform_geom(&source, &t, &placed, &status);
    }
    std::vector<AdEntity *> made;
    bool ok = false;
    try {
        ok = status == CL_OK && entities_of(*record, placed, &made);
    } catch (const std::bad_alloc &) {
    }
    free_geometry(&placed);
    AdEntity **entities = ok ? new (std::nothrow) AdEntity *[made.size()] : nullptr;
    if (!entities) {
        for (AdEntity *e : made) {
            ad_genFreeEntLst(e);
            c2d_free(e);
        }
        return 0;
    }
    std::copy(made.begin(), made.end(), entities);
    *count = static_cast<int>(made.size());
    *out = entities;
    return 1;
}

} // namespace

// ---- The lifecycle and the setup calls ----

ADCONV_EXPORT int ADSetSymbologyMapFile(const char *, int direction) {
    log_line("ADSetSymbologyMapFile " + std::to_string(direction));
    return 1;
}

ADCONV_EXPORT int ADInitializeGlobals(HMODULE, ConverterBinding *binding, int file_kind) {
    log_line("ADInitializeGlobals " + std::to_string(file_kind));
    if (!binding || !binding->entityMap)
        return 0;
    try {
        for (const EntityMapEntry *row = binding->entityMap; std::strcmp(row->name, "NULL") != 0; ++row)
            state.entries[row->name] = row->entry;
    } catch (const std::bad_alloc &) {
        return 0;
    }
    return 1;
}

ADCONV_EXPORT int ADSetTextFont(int row, int count, const FontMapRow *) {
    log_line("ADSetTextFont " + std::to_string(row) + " " + std::to_string(count));
    return 1;
}

ADCONV_EXPORT int ADSetHeader(const AdHeader *header, int) {
    log_line(std::string("ADSetHeader ") + (header ? header->version : ""));
    return header != nullptr;
}

ADCONV_EXPORT int ADSetFileVersion() {
    log_line("ADSetFileVersion");
    return 1;
}

ADCONV_EXPORT int ADSetConvFactor(double factor) {
    log_line("ADSetConvFactor " + number(factor));
    return 1;
}

ADCONV_EXPORT int ADSetFileName(const char *path) {
    log_line(std::string("ADSetFileName ") + (path ? path : ""));
    return path != nullptr;
}

ADCONV_EXPORT int ADAddTable(int table, int count, const AdTableEntry *entries, int direction) {
    log_line("ADAddTable " + std::to_string(table) + " " + std::to_string(count) + " " + std::to_string(direction));
    if (table != AD_TABLE_LAYER || (count > 0 && !entries))
        return 1;
    try {
        state.layers.clear();
        for (int i = 0; i < count; ++i)
            state.layers.push_back(entries[i].name);
    } catch (const std::bad_alloc &) {
        return 0;
    }
    return 1;
}

ADCONV_EXPORT int ADAddBlocks(int direction, int index, AdBlock *block) {
    log_line("ADAddBlocks " + std::to_string(direction) + " " + std::to_string(index) + " " +
             (block ? block->name : ""));
    if (direction != ACAD_WRITER || !block)
        return 1;
    try {
        state.blocks.push_back(block);
    } catch (const std::bad_alloc &) {
        return 0;
    }
    return 1;
}

ADCONV_EXPORT int ADGetAllBlocks(int *count, AdBlock ***blocks) {
    log_line("ADGetAllBlocks " + std::to_string(state.blocks.size()));
    if (!count || !blocks)
        return 0;
    *count = static_cast<int>(state.blocks.size());
    *blocks = state.blocks.empty() ? nullptr : state.blocks.data();
    return 1;
}

ADCONV_EXPORT int ADCreateLtypeTableFromGSymbology(int count, const GSymbology *) {
    log_line("ADCreateLtypeTableFromGSymbology " + std::to_string(count));
    return 1;
}

ADCONV_EXPORT int ADProcessYourself(void *input, void *transform, const char *name, int *count, void *array) {
    auto found = name ? state.entries.find(name) : state.entries.end();
    int made = found != state.entries.end() && found->second(input, transform, count, array) ? *count : 0;
    log_line(std::string("ADProcessYourself ") + (name ? name : "") + " " + std::to_string(made));
    return made > 0;
}

ADCONV_EXPORT void ADResetGlobals() {
    log_line("ADResetGlobals");
    state.layers.clear();
    state.blocks.clear();
}

// The log so far: one line per call.
ADCONV_EXPORT const char *ADConvLog() { return state.log.c_str(); }
ADCONV_EXPORT void ADConvClearLog() { state.log.clear(); }

// ---- The converters ----

#define ADCONV_READER(entity, record, kind, flat)                                                                      \
    ADCONV_EXPORT int GC_##entity##To##record(void *input, void *transform, int *count, void *array) {                 \
        return read_entity(input, transform, count, array, GTypeKind::kind, flat);                                     \
    }
ADCONV_READER(LINE, GLine, GLine, false)
ADCONV_READER(POINT, GPoint, GPoint, false)
ADCONV_READER(CIRCLE, GEllipse, GEllipse, false)
ADCONV_READER(ARC, GArc, GArc, false)
ADCONV_READER(POLYLINE, GLineString, GLineString, false)
ADCONV_READER(LINE, GLine2d, GLine, true)
ADCONV_READER(POINT, GPoint2d, GPoint, true)
ADCONV_READER(CIRCLE, GEllipse2d, GEllipse, true)
ADCONV_READER(ARC, GArc2d, GArc, true)
ADCONV_READER(POLYLINE, GLineString2d, GLineString, true)

#define ADCONV_WRITER(record, entity)                                                                                  \
    ADCONV_EXPORT int GC_##record##To##entity(void *input, void *transform, int *count, void *array) {                 \
        return write_record(input, transform, count, array);                                                           \
    }
ADCONV_WRITER(GLine, LINE)
ADCONV_WRITER(GPoint, POINT)
ADCONV_WRITER(GEllipse, CIRCLE)
ADCONV_WRITER(GArc, ARC)
ADCONV_WRITER(GLineString, POLYLINE)
ADCONV_WRITER(GLine2d, LINE)
ADCONV_WRITER(GPoint2d, POINT)
ADCONV_WRITER(GEllipse2d, CIRCLE)
ADCONV_WRITER(GArc2d, ARC)
ADCONV_WRITER(GLineString2d, POLYLINE)
