// What distinguishes the sixteen geometry kinds inside shapecore3d (not part of its interface).
//
//   gtype_traits<K>     record type, geometry interface, identifiers, category, clone report
//   gtype_module        the module's two counters
//   gtype_report_failed_creation   RCfatalerr with a stop in the debugger when it asks for one
#pragma once

#include "geom/types/ginterfaces.h"
#include "platform/com/comserver.h"

com_module_counters &gtype_module();

// Reports a failed creation of a framework object through RCfatalerr; when the report asks
// for it, stops in the debugger (SIGTRAP) and goes on.
void gtype_report_failed_creation(REFCLSID clsid, HRESULT hr, const char *module, int line);

enum class gtype_category { point, curve, surface };

constexpr gtype_category gtype_category_of(GTypeKind kind) {
    switch (kind) {
    case GTypeKind::GPoint: return gtype_category::point;
    case GTypeKind::GLine:
    case GTypeKind::GLineString:
    case GTypeKind::GComplexString:
    case GTypeKind::GEllipse:
    case GTypeKind::GArc:
    case GTypeKind::GBspCurve: return gtype_category::curve;
    default: return gtype_category::surface;
    }
}

template <GTypeKind K>
struct gtype_traits;

// module and line: what a failed creation inside the clone reports.
#define GTYPE_TRAITS(Kind, own_handles_, module_, line_)                                                               \
    template <>                                                                                                        \
    struct gtype_traits<GTypeKind::G##Kind> {                                                                          \
        using record = G##Kind;                                                                                        \
        using geometry = IZ##Kind##Geometry;                                                                           \
        static constexpr GTypeKind kind = GTypeKind::G##Kind;                                                          \
        static constexpr gtype_category category = gtype_category_of(GTypeKind::G##Kind);                              \
        static constexpr bool own_handles = own_handles_; /* else the range box's corners */                           \
        static constexpr const char *module = module_;                                                                 \
        static constexpr int line = line_;                                                                             \
        static constexpr const gtype_kind_ids &ids = *gtype_ids_of(GTypeKind::G##Kind);                                \
    }

GTYPE_TRAITS(Point, true, "czpoint", 446);
GTYPE_TRAITS(Line, true, "czline", 430);
GTYPE_TRAITS(LineString, true, "czlinest", 507);
GTYPE_TRAITS(Ellipse, true, "czellips", 429);
GTYPE_TRAITS(Arc, true, "czarc", 430);
GTYPE_TRAITS(BspCurve, true, "czbspcur", 479);
GTYPE_TRAITS(ComplexString, false, "czcomstr", 471);
GTYPE_TRAITS(Plane, false, "czplane", 496);
GTYPE_TRAITS(Cone, false, "czcone", 504);
GTYPE_TRAITS(BspSurface, false, "czbspsur", 516);
GTYPE_TRAITS(Sphere, false, "czsphere", 501);
GTYPE_TRAITS(Torus, false, "cztorus", 503);
GTYPE_TRAITS(Projection, false, "czproj", 498);
GTYPE_TRAITS(Revolution, false, "czrev", 500);
GTYPE_TRAITS(Ruled, false, "czruled", 495);
GTYPE_TRAITS(Polymesh, false, "czpolym", 496);

#undef GTYPE_TRAITS
