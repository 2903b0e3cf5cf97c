// The exports of shapeauto3d, for the components that link against it or bind them by name.
//
//   DllGetClassObject, DllCanUnloadNow   the server's class objects and its unload test
//   HAddToStyle3d                        gives a graphic the document's current 3D style
#pragma once

#include "platform/com/comserver.h"

// The module's classes (auto_ids.h): a new factory for each call. E_NOINTERFACE unless iid is
// IUnknown or IClassFactory, E_FAIL for a class identifier of no class here, E_OUTOFMEMORY.
COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void **out);
// S_OK when no object of the module is alive and no LockServer lock is held, else S_FALSE.
COM_EXPORT HRESULT DllCanUnloadNow();

// Adds the graphic to the members of the current 3D style (CLSID_ZStyle3d) of the document that
// stores it and makes that style the graphic's own. The failure of the first step that fails:
// the style manager, the current style, the style's members, the graphic's IZStyleHolder (after
// the graphic has joined the members); E_INVALIDARG for a null graphic, E_FAIL when the style
// manager hands out no style.
COM_EXPORT HRESULT HAddToStyle3d(IUnknown *graphic);

using HAddToStyle3dFn = HRESULT (*)(IUnknown *);
