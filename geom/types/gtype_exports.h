// The exports of shapecore3d, for the components that link against it or bind them by name.
//
//   DllGetClassObject, DllCanUnloadNow   the server's class objects and its unload test
//   ZCreateGTypeCOM                      a geometry type object from a kind code and a record
//   HGetGType3dFrom3dGeomGraphic         a graphic's geometry collected into one GType record
//   HFreeAllGType3d                      such a record released with everything it owns
//
// Each returns an HRESULT. Pointer arguments are accepted when non-null and 4 bytes at them are
// readable and writable; anything else is E_INVALIDARG.
#pragma once

#include "geom/gtypefree/gtype.h"
#include "platform/com/comserver.h"

// The 32 classes of the module (gtype_ids.h): a new factory for each call. E_NOINTERFACE
// unless iid is IUnknown or IClassFactory, E_FAIL for a class identifier of no class here.
COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void **out);
// S_OK when no object of the module is alive and no LockServer lock is held, else S_FALSE.
COM_EXPORT HRESULT DllCanUnloadNow();

// Writes the geometry interface identifier of kind (only its low byte counts) to *geometryIid;
// then, when object is given, creates the kind's geometry type object by class identifier
// (aggregated into outer when given) into *object and, when record is given, copies the
// record into it through the geometry interface's set record. E_INVALIDARG, nothing written,
// for a kind without geometry type objects; E_INVALIDARG for an unusable geometryIid or outer;
// the creation's failure (reported through RCfatalerr); a failure after the creation leaves
// the object in *object for the caller to release. The record stays the caller's.
COM_EXPORT HRESULT ZCreateGTypeCOM(IUnknown *outer, DWORD kind, const void *record, IID *geometryIid,
                                   IUnknown **object);

// Fills the caller's zero-filled record with copies of the graphic's geometries (its
// IZGeometryProvider): one geometry is the record's kind and geometry; several make it a
// GGroup (kind 2) whose header holds one member record per geometry. Only kind and geometry
// (and for a group the header and members) are set. S_FALSE and nothing done when the graphic
// answers no IZGeometryProvider; E_FAIL when it hands out nothing; E_INVALIDARG for a geometry
// of a kind a record cannot carry (polymesh included), the record's kind set and the geometry
// released; on a failure inside a group the header counts exactly the members made, so that
// HFreeAllGType3d releases it safely.
COM_EXPORT HRESULT HGetGType3dFrom3dGeomGraphic(IUnknown *graphic, GType *record);
// GTypeFree of the record (a block from c2d_alloc or the runtime's new) and everything it owns.
COM_EXPORT HRESULT HFreeAllGType3d(GType *record);

using ZCreateGTypeCOMFn = HRESULT (*)(IUnknown *, DWORD, const void *, IID *, IUnknown **);
using HGetGType3dFrom3dGeomGraphicFn = HRESULT (*)(IUnknown *, GType *);
using HFreeAllGType3dFn = HRESULT (*)(GType *);
using DllGetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void **);
using DllCanUnloadNowFn = HRESULT (*)();
