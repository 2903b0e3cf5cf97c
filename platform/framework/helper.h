// Our stand-in for the framework's extension helper: extension objects attached to hosts.
//
//   ZHelperAttach          attaches an extension to a host (or lets it stand alone)
//   ZHelperAddRef, ZHelperRelease   the reference counting of an extension's own interfaces
//   ZHelperAttachedObject  the object an extension's field names
//   ZHelperGetExtension    the extension of a class attached to a host
//   ZHelperDetach          forgets an extension (its destructor calls it)
//
// The helper keeps no references: an extension attached to a host lives as long as the
// references on it, which count through its controlling object.
#pragma once

#include "platform/framework/interfaces.h"

// Afterwards *field names the host, or the extension itself when host is null; an attached
// extension is remembered for the host. E_POINTER for a null extension or field.
HRESULT ZHelperAttach(IUnknown *host, IUnknown *extension, IUnknown **field);
// The controlling object counts: the new count of its AddRef or Release, which the caller
// answers as its own. 0 for a null controlling object.
ULONG ZHelperAddRef(IUnknown *extension, IUnknown *controlling);
ULONG ZHelperRelease(IUnknown *extension, IUnknown *controlling);
// The object *field names, with a reference; E_POINTER for null arguments, E_FAIL when the
// field names nothing.
HRESULT ZHelperAttachedObject(IUnknown *const *field, IUnknown *extension, IUnknown **out);
// The extension of class clsid attached to host (the one whose IZExtension answers that
// class identifier), with a reference. The stand-in creates no extensions: with none
// attached the answer is CLASS_E_CLASSNOTAVAILABLE and null.
HRESULT ZHelperGetExtension(REFCLSID clsid, IUnknown *host, IUnknown **out);
void ZHelperDetach(IUnknown *extension);
