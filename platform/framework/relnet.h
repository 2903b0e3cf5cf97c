// Our stand-in for the framework's relationship library relnet: the modify test and the
// change notifications with their recompute.
//
//   ZRelModifyTest                      0 when an object may not be changed through an interface
//   ZRelObjectAdded, ZRelObjectRemoved, ZRelObjectModified   queue a notification
//   ZRelRecompute                       evaluates what is queued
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

struct zrel_notification {
    enum kind_t { ADDED, REMOVED, MODIFIED } kind;
    IUnknown *object;
    IID iid; // MODIFIED: the interface through which the object changes
};
const std::vector<zrel_notification> &zrel_pending();
const std::vector<zrel_notification> &zrel_evaluated(); // since the process started
void zrel_reset();                                      // forgets both, and the marks
