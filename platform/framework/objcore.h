// Our stand-in for the framework's object engine objcore.
//
//   ZGetApplicationObject   (ordinal 4) the running application, or null when none runs
//   ZGetDocumentRoot        (ordinal 6) a document's root, which binds its named members
//   ZGetDispatchPointer     an object's IDispatch
//
// Which application runs is the stand-in's business: platform/framework/vtd.h.
#pragma once

#include "platform/framework/interfaces.h"

// The running application's interface iid (IID_IZApplication or IID_IUnknown) with a
// reference, to be cast to that interface; null when no application runs or it has no such
// interface.
void *ZGetApplicationObject(REFIID iid);

// The root of the document whose persist manager this is, as interface iid (IZMemberBinder);
// E_INVALIDARG for a persist manager of no document of ours, E_POINTER for a null out.
HRESULT ZGetDocumentRoot(IZPersistManager *persist, REFIID iid, void **out);

// The object's IDispatch with a reference (its QueryInterface answer); E_POINTER for a null
// object or out.
HRESULT ZGetDispatchPointer(IUnknown *object, IDispatch **out);
