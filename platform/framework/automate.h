// Our stand-in for the framework's automation dispatch library automate: type libraries and
// the dispatchers made over them.
//
//   zauto_type_name, zauto_set_type_names   a module's type library, handed over in code
//   ZAutoRegisterTypeLib, ZAutoReleaseTypeLib   registration at load and its release at unload
//   ZAutoMakeDispatcher     a dispatcher aggregated into an object
//
// A type library here is only its types' names, by dispatch interface identifier. A
// dispatcher describes its type (GetTypeInfo, whose GetDocumentation gives the type's name);
// it calls no members: GetIDsOfNames answers DISP_E_UNKNOWNNAME and Invoke
// DISP_E_MEMBERNOTFOUND.
#pragma once

#include "platform/framework/interfaces.h"

#include <cstddef>

struct zauto_type_name {
    IID dispatch_iid;
    const OLECHAR *name;
};

// The type library libid (a Windows module carries it as a resource): the table is not
// copied and must live as long as the library is used. A later call replaces it.
void zauto_set_type_names(REFGUID libid, const zauto_type_name *names, std::size_t count);
// Registers the library for module; TYPE_E_LIBNOTREGISTERED when no table was handed over for
// libid or the version is not 1.0. The last two arguments are not used.
HRESULT ZAutoRegisterTypeLib(REFGUID libid, WORD major, WORD minor, HINSTANCE module, int, int);
// Forgets the libraries registered for module.
HRESULT ZAutoReleaseTypeLib(HINSTANCE module);
// A new dispatcher for the type dispatch_iid of a registered library, aggregated into
// controlling, in *dispatcher: its inner IUnknown, which answers IUnknown and IDispatch;
// references on its IDispatch count on controlling. own (the object's own interface) is kept
// for the members; the flag (callers pass 0) is not used. TYPE_E_ELEMENTNOTFOUND for a type
// of no registered library, E_POINTER for a null controlling object or dispatcher field.
HRESULT ZAutoMakeDispatcher(IUnknown *controlling, REFIID dispatch_iid, void *own, int flag,
                            IUnknown **dispatcher);
