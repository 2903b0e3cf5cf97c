// The graphic interfaces of the geometry type objects that other components call, and the
// values they pass. Their identifiers are in gtype_ids.h.
//
//   IZGeometry, IZGeometryProvider     transform in place; hand the geometry out
//   IZGeometry2dProvider               hand a 2D graphic's curves out
//   IZ<Kind>Geometry                   also get and set the held record of the kind
//   IZGraphic                          graphic class, locate, draw, range
//   IZStyleHolder, IZPersistObject     the style, persistence (platform/framework)
//   IZGraphicOps                       a graphic's handles, and the next handle provider
//   gtype_get_record, gtype_set_record the kind's record slots for a kind code
//   ZRangeStatus                       the status block of a range request
//   handle flags                       what a handle is (start, end, centre, ...)
#pragma once

#include "geom/types/gtype_ids.h"
#include "platform/framework/corekit.h"
#include "platform/framework/interfaces.h"
#include "platform/framework/persist.h"
#include "platform/geomlib/curvelib1.h"
#include "platform/geomlib/linalg1.h"

#include <type_traits>

struct IZGeometry : IUnknown {
    // 3: transforms the held geometry in place.
    virtual HRESULT Transform(const Transform3d *transform) = 0;

  protected:
    ~IZGeometry() = default;
};

// flags bit 0 (GTYPE_GEOMETRIES) asks for the geometry, bit 8 (GTYPE_STYLES) for the styles.
constexpr DWORD GTYPE_GEOMETRIES = 0x1;
constexpr DWORD GTYPE_STYLES = 0x100;

struct IZGeometryProvider : IZGeometry {
    // 4: *count geometries; when refs is given, refs[i] names a GeomRef with the kind and a
    // deep copy of geometry i (the GeomRef and a geometry block are made when refs[i] is
    // null), which the caller owns; with GTYPE_STYLES styles[i] receives its style.
    virtual HRESULT GetGeometries(ULONG *count, GeomRef **refs, DWORD flags, IZStyle **styles) = 0;

  protected:
    ~IZGeometryProvider() = default;
};

// {5B8E3F21-94C1-4A67-B2D8-0F3E6C9A7D41}
inline constexpr IID IID_IZGeometry2dProvider{
    0x5b8e3f21, 0x94c1, 0x4a67, {0xb2, 0xd8, 0x0f, 0x3e, 0x6c, 0x9a, 0x7d, 0x41}};

struct IZGeometry2dProvider : IZGeometry {
    // 4: *count 2D curves. With curves given (count entries), curves[i] receives curve i: its
    // 2D kind and a record allocated with the task allocator, whose point or pole array (its
    // first pointer) is a task-allocator block too; the caller frees both. *extra, when given,
    // receives a task-allocator block (or null) that the caller frees.
    virtual HRESULT GetCurves2d(ULONG *count, GeomRef *curves, void **extra) = 0;

  protected:
    ~IZGeometry2dProvider() = default;
};

// A kind's geometry interface. Point, line, ellipse and arc pass their record itself
// (RecordOut is the record's address); the other kinds hand out the address of a record
// pointer, which receives a new record when it is null. A record handed out is a deep copy
// the caller owns; a record handed in is copied and stays the caller's.
template <class Record, class RecordOut>
struct IZKindGeometry : IZGeometryProvider {
    using record_type = Record;
    using record_out = RecordOut;
    virtual HRESULT GetRecord(RecordOut record) = 0;     // 5
    virtual HRESULT SetRecord(const Record *record) = 0; // 6

  protected:
    ~IZKindGeometry() = default;
};

#define GTYPE_GEOMETRY_INTERFACE(Kind, Record, Out)                                                                    \
    struct IZ##Kind##Geometry : IZKindGeometry<Record, Out> {                                                          \
      protected:                                                                                                       \
        ~IZ##Kind##Geometry() = default;                                                                               \
    }

GTYPE_GEOMETRY_INTERFACE(Point, GPoint, GPoint *);
GTYPE_GEOMETRY_INTERFACE(Line, GLine, GLine *);
GTYPE_GEOMETRY_INTERFACE(Ellipse, GEllipse, GEllipse *);
GTYPE_GEOMETRY_INTERFACE(Arc, GArc, GArc *);
GTYPE_GEOMETRY_INTERFACE(LineString, GLineString, GLineString **);
GTYPE_GEOMETRY_INTERFACE(BspCurve, GBspCurve, GBspCurve **);
GTYPE_GEOMETRY_INTERFACE(ComplexString, GComplexString, GComplexString **);
GTYPE_GEOMETRY_INTERFACE(Plane, GPlane, GPlane **);
GTYPE_GEOMETRY_INTERFACE(Cone, GCone, GCone **);
GTYPE_GEOMETRY_INTERFACE(BspSurface, GBspSurface, GBspSurface **);
GTYPE_GEOMETRY_INTERFACE(Sphere, GSphere, GSphere **);
GTYPE_GEOMETRY_INTERFACE(Torus, GTorus, GTorus **);
GTYPE_GEOMETRY_INTERFACE(Projection, GProjection, GProjection **);
GTYPE_GEOMETRY_INTERFACE(Revolution, GRevolution, GRevolution **);
GTYPE_GEOMETRY_INTERFACE(Ruled, GRuled, GRuled **);
GTYPE_GEOMETRY_INTERFACE(Polymesh, GPolymesh, GPolymesh **);

#undef GTYPE_GEOMETRY_INTERFACE

// The status block of a range request, the accuracy of the range: a 32-bit value and two
// doubles. A range clears code and detail; kept is the caller's.
struct ZRangeStatus {
    DWORD code;
    DWORD kept;
    double detail[2];
};
static_assert(sizeof(ZRangeStatus) == 24);

struct IZGraphic : IUnknown {
    // 3: the graphic class; 4 for every geometry type object.
    virtual HRESULT GetGraphicClass(DWORD *value) = 0;
    // 4: the locate test against the criterion, whose hits go to the collector (the first
    // argument is not read by a graphic of one geometry).
    virtual HRESULT Locate(DWORD unused, const ZLocateRequest *request, IZLocateCollector *collector) = 0;
    // 5: draws through the request's renderer, with the graphic's style.
    virtual HRESULT Draw(ZDrawRequest *request) = 0;
    // 6: the range box (low x, y, z, high x, y, z); status may be null.
    virtual HRESULT GetRange(double box[6], ZRangeStatus *status) = 0;

  protected:
    ~IZGraphic() = default;
};

// Handle flags, one value per handle.
enum : DWORD {
    ZHANDLE_START = 0x1,
    ZHANDLE_END = 0x2,
    ZHANDLE_CENTER = 0x4,
    ZHANDLE_MAJOR_END = 0x8,
    ZHANDLE_MINOR_END = 0x10,
    ZHANDLE_MIDPOINT = 0x20,
    ZHANDLE_POINT = 0x40,
    ZHANDLE_OTHER = 0x4000,
};

struct IZGraphicOps : IUnknown {
    // 3: the number of handles.
    virtual HRESULT GetHandleCount(LONG *count) = 0;
    // 4: handle index: its point, flags and handle type, each where the pointer is not null.
    virtual HRESULT GetHandle(LONG index, Point3d *point, DWORD *flags, DWORD *type) = 0;
    // 5: moves handle index to point.
    virtual HRESULT MoveHandle(LONG index, const Point3d *point) = 0;
    // 6: the provider that answers the handle numbers past the graphic's own (null: none);
    // held with a reference while it is chained.
    virtual HRESULT SetNextHandleProvider(IZGraphicOps *provider) = 0;

  protected:
    ~IZGraphicOps() = default;
};

// Calls a kind's geometry interface (the pointer that QueryInterface gave for the kind's
// geometry interface identifier) for a kind code: F receives the interface typed.
// E_INVALIDARG for a code without geometry type objects.
template <class F>
HRESULT gtype_with_geometry(GTypeKind kind, void *geometry, F &&f) {
    switch (kind) {
    case GTypeKind::GPoint: return f(static_cast<IZPointGeometry *>(geometry));
    case GTypeKind::GLine: return f(static_cast<IZLineGeometry *>(geometry));
    case GTypeKind::GEllipse: return f(static_cast<IZEllipseGeometry *>(geometry));
    case GTypeKind::GArc: return f(static_cast<IZArcGeometry *>(geometry));
    case GTypeKind::GLineString: return f(static_cast<IZLineStringGeometry *>(geometry));
    case GTypeKind::GBspCurve: return f(static_cast<IZBspCurveGeometry *>(geometry));
    case GTypeKind::GComplexString: return f(static_cast<IZComplexStringGeometry *>(geometry));
    case GTypeKind::GPlane: return f(static_cast<IZPlaneGeometry *>(geometry));
    case GTypeKind::GCone: return f(static_cast<IZConeGeometry *>(geometry));
    case GTypeKind::GBspSurface: return f(static_cast<IZBspSurfaceGeometry *>(geometry));
    case GTypeKind::GSphere: return f(static_cast<IZSphereGeometry *>(geometry));
    case GTypeKind::GTorus: return f(static_cast<IZTorusGeometry *>(geometry));
    case GTypeKind::GProjection: return f(static_cast<IZProjectionGeometry *>(geometry));
    case GTypeKind::GRevolution: return f(static_cast<IZRevolutionGeometry *>(geometry));
    case GTypeKind::GRuled: return f(static_cast<IZRuledGeometry *>(geometry));
    case GTypeKind::GPolymesh: return f(static_cast<IZPolymeshGeometry *>(geometry));
    default: return E_INVALIDARG;
    }
}

// Slot 6 of the kind's geometry interface with a record of the kind.
inline HRESULT gtype_set_record(GTypeKind kind, void *geometry, const void *record) {
    return gtype_with_geometry(kind, geometry, [&](auto *face) {
        using R = typename std::remove_pointer_t<decltype(face)>::record_type;
        return face->SetRecord(static_cast<const R *>(record));
    });
}

// Slot 5: out is the record's address (point, line, ellipse, arc) or the address of a record
// pointer (the others).
inline HRESULT gtype_get_record(GTypeKind kind, void *geometry, void *out) {
    return gtype_with_geometry(kind, geometry, [&](auto *face) {
        using O = typename std::remove_pointer_t<decltype(face)>::record_out;
        return face->GetRecord(static_cast<O>(out));
    });
}
