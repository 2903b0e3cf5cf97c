// group's module state and the routines its classes and exports share (not part of the
// module's interface).
//
//   group_module              the module's two counters (objects and locks)
//   group_object<Derived, V>  ZAutoObject (geom/autokit/autoobject.h) counted in this module
//   query, identity_of        an object's interface, its identity (null when it has none)
//   app_interface             an interface of the running application
//   app_selection             the application's current selection
//   dissolve_group            a group's members into its owner, the group removed
//   ZGroupAutoFactory, ZGroupsAutoFactory, ZGroupExtensionFactory   the three class factories
//   ZGraphic2dAutoClassObject ZGraphic2dAuto's class-object routine (graphic2d.cpp)
//   group_types               the module's type library
#pragma once

#include "geom/autokit/autoobject.h"
#include "groups/auto/group.h"

#include <span>

com_module_counters &group_module();

template <class Derived, auto_variant V>
using group_object = ZAutoObject<Derived, V, &group_module>;

template <class I>
com_ptr<I> query(IUnknown *object, REFIID iid) {
    com_ptr<I> out;
    if (object)
        object->QueryInterface(iid, out.put_void());
    return out;
}
inline com_ptr<IUnknown> identity_of(IUnknown *object) { return query<IUnknown>(object, IID_IUnknown); }

// The running application as interface iid (IZApplication, IDispatch) with a reference in
// *out; E_POINTER (and null) when none runs.
HRESULT app_interface(REFIID iid, void **out);
// The application's selection; the failures of the calls on the way.
HRESULT app_selection(IZSelectSet **out);

// Fetches count members of the group with one Next call into array (fetched, when given, gets
// the number), removes them all from the group, sends object-removed for group (its
// identity), and adds them to owner. The references the fetch took stay in the array. The
// first failure ends it.
HRESULT dissolve_group(IZOwner *group, IUnknown *identity, IZOwner *owner, LONG count, IUnknown **array,
                       ULONG *fetched);

IClassFactory *ZGroupAutoFactory();
IClassFactory *ZGroupsAutoFactory();
IClassFactory *ZGroupExtensionFactory();
HRESULT ZGraphic2dAutoClassObject(REFCLSID clsid, REFIID iid, void **out);

std::span<const zauto_type> group_types();
