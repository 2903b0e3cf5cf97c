// Our stand-in for the framework's ownership library owner.
//
//   GetOwnerOrGroup   the group that holds an object, else its owner
#pragma once

#include "platform/framework/interfaces.h"

// The stand-in has no groups: the owner the object was stored under (ZPersistGetOwner) as
// interface iid, with a reference; S_FALSE and null when it has none. E_POINTER for a null
// object or out. The flag (callers pass 1) is not used.
HRESULT GetOwnerOrGroup(IUnknown *object, int flag, REFIID iid, void **out);
