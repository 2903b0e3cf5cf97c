// The handles of the kinds that have their own (point, line, line string, arc, ellipse,
// b-spline curve); the other kinds offer the corners of their range box through ZGTypeBase.
// Not part of shapecore3d's interface.
//
//   gtype_handle_env      what a handle operation needs besides the record
//   gtype_handle_count    the kind's handle count for the record
//   gtype_get_handle      a handle's point, flags and handle type, each where asked for
//   gtype_move_handle     moves a handle to a point
//
// An index past the kind's own handles goes to the next handle provider with the same
// arguments (E_INVALIDARG, nothing written or changed, when none is set); the point passes its
// answer on, the other kinds answer S_OK. Library failures are E_FAIL for the line and the line
// string; for the arc and the ellipse they end the call with S_OK and nothing written or
// changed. Every kind but the point clears *type before writing anything.
#pragma once

#include "geom/types/ginterfaces.h"

struct gtype_handle_env {
    IUnknown *controlling; // what ZDetermineIIDHandleType is asked about
    const IID *iid;        // the kind's geometry interface
    IZGraphicOps *next;    // the next handle provider, or null
};

LONG gtype_handle_count(const GPoint &rec);      // 1
LONG gtype_handle_count(const GLine &rec);       // 3
LONG gtype_handle_count(const GLineString &rec); // 2n - 1 (-1 for no points)
LONG gtype_handle_count(const GArc &rec);        // 4
LONG gtype_handle_count(const GEllipse &rec);    // 6
LONG gtype_handle_count(const GBspCurve &rec);   // the poles

HRESULT gtype_get_handle(const GPoint &rec, const gtype_handle_env &env, LONG index, Point3d *point, DWORD *flags,
                         DWORD *type);
HRESULT gtype_get_handle(const GLine &rec, const gtype_handle_env &env, LONG index, Point3d *point, DWORD *flags,
                         DWORD *type);
HRESULT gtype_get_handle(const GLineString &rec, const gtype_handle_env &env, LONG index, Point3d *point, DWORD *flags,
                         DWORD *type);
HRESULT gtype_get_handle(const GArc &rec, const gtype_handle_env &env, LONG index, Point3d *point, DWORD *flags,
                         DWORD *type);
HRESULT gtype_get_handle(const GEllipse &rec, const gtype_handle_env &env, LONG index, Point3d *point, DWORD *flags,
                         DWORD *type);
HRESULT gtype_get_handle(const GBspCurve &rec, const gtype_handle_env &env, LONG index, Point3d *point, DWORD *flags,
                         DWORD *type);

HRESULT gtype_move_handle(GPoint &rec, const gtype_handle_env &env, LONG index, const Point3d &point);
HRESULT gtype_move_handle(GLine &rec, const gtype_handle_env &env, LONG index, const Point3d &point);
HRESULT gtype_move_handle(GLineString &rec, const gtype_handle_env &env, LONG index, const Point3d &point);
HRESULT gtype_move_handle(GArc &rec, const gtype_handle_env &env, LONG index, const Point3d &point);
HRESULT gtype_move_handle(GEllipse &rec, const gtype_handle_env &env, LONG index, const Point3d &point);
HRESULT gtype_move_handle(GBspCurve &rec, const gtype_handle_env &env, LONG index, const Point3d &point);
