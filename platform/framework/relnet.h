// Our stand-in for the framework's relationship library relnet: the modify test and the
// change notifications with their recompute.
//
//   ZRelModifyTest                      0 when an object may not be changed through an interface
//   ZRelObjectAdded, ZRelObjectRemoved, ZRelObjectModified   queue a notification
//   ZRelRecompute                       evaluates what is queued
//   ZRelPrepareCopy                     hands the objects to copy to a copy service
//   ZRelGetInterface                    the relationship interface of a stored object
//   zrel_set_related                    the object related to another (the stand-in's own call)
//   zrel_last_filter                    the interface filter of the last ZRelGetInterface
//   zrel_set_read_only                  marks an object read-only (the stand-in's own call)
//   zrel_pending, zrel_evaluated        what is queued, what the recomputes evaluated
//   IZRelationHost, ZRelCreateRelationHost   the relationship host of an object: its relation
//                                       type and the semantics registered with it
//   ZRelGetOwnedObject                  the member side of ownership: an object's IZOwnedObject
//   IZSemanticTarget, ZRelGetServedObject    the object a semantic serves
//   IZCopySemantic, IZDeleteSemantic, IZObjectSet   what copying and deleting asks semantics
//   zrel_host_semantics                 what a host holds (the stand-in's own call)
#pragma once

#include "platform/framework/interfaces.h"

#include <vector>

// 1 when the object may be changed through interface iid, 0 when not: the objects marked
// with zrel_set_read_only may not. reserved is not used. A mark is kept by the object's
// identity, and ends with the object when it lives in a block of the object storage
// (ZPersistObjectStorage), so no later object at its address is taken for it; other
// objects' marks last until they are taken off or zrel_reset.
int ZRelModifyTest(IUnknown *object, REFIID iid, int reserved);
void zrel_set_read_only(IUnknown *object, bool read_only);

// Queue one notification each; E_POINTER for a null object. The queue keeps the objects'
// identities (their IUnknown), no references.
HRESULT ZRelObjectAdded(IUnknown *object);
HRESULT ZRelObjectRemoved(IUnknown *object);
HRESULT ZRelObjectModified(IUnknown *object, REFIID iid);
// Evaluates the queued notifications in order and empties the queue; S_OK.
HRESULT ZRelRecompute();
// Gives each object of the enumeration to the copy service (IZCopyOperation slot 3); the first
// failure is the answer. E_POINTER for null arguments; reserved is not used.
HRESULT ZRelPrepareCopy(IEnumUnknown *objects, IUnknown *copies, int reserved);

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
void zrel_reset();                                      // forgets both, the marks and the related objects

// ---- Relationship hosts and semantics ----

// {93B0D4E5-7C21-4A6F-B85D-0E4C9A1F2D37}
inline constexpr IID IID_IZRelationHost{0x93b0d4e5, 0x7c21, 0x4a6f, {0xb8, 0x5d, 0x0e, 0x4c, 0x9a, 0x1f, 0x2d, 0x37}};
// {F28A6C14-0B93-4E57-9D2C-5A7E31B4C069}
inline constexpr IID IID_IZSemanticTarget{0xf28a6c14, 0x0b93, 0x4e57, {0x9d, 0x2c, 0x5a, 0x7e, 0x31, 0xb4, 0xc0, 0x69}};
// {6A51E0B7-2D84-4C3F-A91E-C7B05D3E8F12}
inline constexpr IID IID_IZCopySemantic{0x6a51e0b7, 0x2d84, 0x4c3f, {0xa9, 0x1e, 0xc7, 0xb0, 0x5d, 0x3e, 0x8f, 0x12}};
// {6A51E0B8-2D84-4C3F-A91E-C7B05D3E8F12}
inline constexpr IID IID_IZDeleteSemantic{0x6a51e0b8, 0x2d84, 0x4c3f, {0xa9, 0x1e, 0xc7, 0xb0, 0x5d, 0x3e, 0x8f, 0x12}};
// {6A51E0B9-2D84-4C3F-A91E-C7B05D3E8F12}
inline constexpr IID IID_IZObjectSet{0x6a51e0b9, 0x2d84, 0x4c3f, {0xa9, 0x1e, 0xc7, 0xb0, 0x5d, 0x3e, 0x8f, 0x12}};
// The relationship host class, which loading recreates a saved host by.
// {93B0D4E6-7C21-4A6F-B85D-0E4C9A1F2D37}
inline constexpr CLSID CLSID_ZRelationHost{
    0x93b0d4e6, 0x7c21, 0x4a6f, {0xb8, 0x5d, 0x0e, 0x4c, 0x9a, 0x1f, 0x2d, 0x37}};

constexpr DWORD ZREL_NO_COOKIE = 0xFFFFFFFF;

// The relationship host aggregated into an object: the relation type under which the object
// owns others, and the semantics registered for it, each with a reference. A registered
// semantic that answers IZSemanticTarget serves the host's controlling object from then on,
// until it is unregistered or the host ends. The host answers IZPersistObject: its relation
// type and its semantics (by class, with their data) are saved and loaded.
struct IZRelationHost : IUnknown {
    // 3: registers the semantic; *cookie names the registration. The semantic's refusal to
    // serve the controlling object is the answer, with nothing registered.
    virtual HRESULT RegisterSemantic(IUnknown *semantic, DWORD *cookie) = 0;
    // 4: E_INVALIDARG for a cookie that names no registration.
    virtual HRESULT UnregisterSemantic(DWORD cookie) = 0;
    // 8, 9: the relation type (GUID_NULL until set).
    virtual HRESULT GetRelationType(GUID *type) = 0;
    virtual HRESULT SetRelationType(REFGUID type) = 0;

  protected:
    ~IZRelationHost() = default;
};

// A new relationship host aggregated into controlling (standing alone for null), as its inner
// IUnknown with one reference. object, the object it hosts for, is not read. E_POINTER for a
// null out, E_OUTOFMEMORY.
HRESULT ZRelCreateRelationHost(IUnknown *object, IUnknown *controlling, IUnknown **inner);
// The semantics registered with a host (its IZRelationHost), in order, without references;
// empty for a host of no one's.
std::vector<IUnknown *> zrel_host_semantics(IZRelationHost *host);

// The member side of ownership for the object whose controlling unknown this is: its
// IZOwnedObject, with a reference. The owner an object has lasts as long as the owner's
// relationship host, at the latest. The filter is kept like ZRelGetInterface's. E_POINTER for
// null arguments.
HRESULT ZRelGetOwnedObject(IUnknown *controlling, ZRelInterfaceFilter filter, void **out);

struct IZSemanticTarget : IUnknown {
    // 3: the object served, with a reference; E_NOINTERFACE when there is none.
    virtual HRESULT GetTarget(IUnknown **out) = 0;
    // 4: the object to serve from now on (null: none); the semantic keeps no reference.
    virtual HRESULT SetTarget(IUnknown *object) = 0;

  protected:
    ~IZSemanticTarget() = default;
};

// The object that a semantic (any of its interfaces) serves, as interface iid: its
// IZSemanticTarget's answer. E_POINTER for null arguments.
HRESULT ZRelGetServedObject(IUnknown *semantic, REFIID iid, void **out);

// The set of objects that a deletion reaches.
struct IZObjectSet : IUnknown {
    // 4: the object is deleted too.
    virtual HRESULT AddObject(IUnknown *object) = 0;

  protected:
    ~IZObjectSet() = default;
};

// What copying objects asks the semantics of the objects involved.
struct IZCopySemantic : IUnknown {
    virtual HRESULT PrepareCopy(IUnknown *object) = 0;                 // 3
    virtual HRESULT AddToCopy(IUnknown *object, IUnknown *copies) = 0; // 4
    virtual HRESULT CopyObject(IUnknown *object, IUnknown *copy) = 0;  // 5
    virtual HRESULT FixCopy(IUnknown *object, IUnknown *copy) = 0;     // 6
    virtual HRESULT EndCopy(IUnknown *object, IUnknown *copies) = 0;   // 7

  protected:
    ~IZCopySemantic() = default;
};

// What deleting objects asks them.
struct IZDeleteSemantic : IUnknown {
    virtual HRESULT PrepareDelete(IUnknown *object) = 0; // 3
    // 4: the object is deleted; what else goes with it joins the set.
    virtual HRESULT AddAffected(IUnknown *object, IZObjectSet *affected) = 0; // 4
    virtual HRESULT EndDelete(IUnknown *object, IUnknown *affected) = 0;      // 5

  protected:
    ~IZDeleteSemantic() = default;
};
