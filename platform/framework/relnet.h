// Our stand-in for the framework's relationship library relnet: the modify test and the
// change notifications with their recompute.
//
//   ZRelModifyTest                      0 when an object may not be changed through an interface
//   ZRelObjectAdded, ZRelObjectRemoved, ZRelObjectModified   queue a notification
//   ZRelRecompute                       evaluates what is queued
//   ZRelGetInterface                    the relationship interface of a stored object
//   zrel_set_related                    the object related to another (the stand-in's own call)
//   zrel_last_filter                    the interface filter of the last ZRelGetInterface
//   zrel_set_read_only                  marks an object read-only (the stand-in's own call)
//   zrel_pending, zrel_evaluated        what is queued, what the recomputes evaluated
#pragma once

#include "platform/framework/interfaces.h"

#include <vector>

// 1 when the object may be changed through interface iid, 0 when not: the objects marked
// with zrel_set_read_only may not. reserved is not used.
int ZRelModifyTest(IUnknown *object, REFIID iid, int reserved);
void zrel_set_read_only(IUnknown *object, bool read_only);

// Queue one notification each; E_POINTER for a null object. The queue keeps the objects'
// identities (their IUnknown), no references.
HRESULT ZRelObjectAdded(IUnknown *object);
HRESULT ZRelObjectRemoved(IUnknown *object);
HRESULT ZRelObjectModified(IUnknown *object, REFIID iid);
// Evaluates the queued notifications in order and empties the queue; S_OK.
HRESULT ZRelRecompute();

// An object's interface filter: 1 for an interface whose changes concern its relationships,
// 0 for one that does not, E_FAIL for one the object does not know.
using ZRelInterfaceFilter = HRESULT (*)(REFIID iid);

// The relationship interface of a stored object (one pointer that serves as IZRelations and
// IZRelationContext), with a reference; S_OK and null for an object that no document stores.
// The filter is kept with it. E_POINTER for a null object or out.
HRESULT ZRelGetInterface(IUnknown *controlling, ZRelInterfaceFilter filter, void **out);
// The object that IZRelationContext::GetRelatedObject hands out for object (null: none); the
// stand-in keeps a reference on it until it is set again or zrel_reset.
void zrel_set_related(IUnknown *object, IUnknown *related);
ZRelInterfaceFilter zrel_last_filter();

struct zrel_notification {
    enum kind_t { ADDED, REMOVED, MODIFIED } kind;
    IUnknown *object;
    IID iid; // MODIFIED: the interface through which the object changes
};
const std::vector<zrel_notification> &zrel_pending();
const std::vector<zrel_notification> &zrel_evaluated(); // since the process started
void zrel_reset(); // forgets both, the marks and the related objects
