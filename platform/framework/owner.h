// Our stand-in for the framework's ownership library owner.
//
//   ZOWNER_RELATION      the relation type under which groups own their members
//   GetOwnerOrGroup      the group that holds an object, else its owner
//   GetMasterGroup       the master group above an object
//   CreateOwnerNotificationComputeSemantic, CreateLoadMembersComputeSemantic,
//   CreateOwnerMemberCopyDeleteSemantic   the standard semantics of owners
//   CLSID_ZStdOwner      the standard owner, an object to aggregate that keeps members
//   the classes of the standard semantics
#pragma once

#include "platform/framework/interfaces.h"

// {2F6D8B41-9A3E-4C17-B05E-D83C1A7F6E29}
inline constexpr GUID ZOWNER_RELATION{0x2f6d8b41, 0x9a3e, 0x4c17, {0xb0, 0x5e, 0xd8, 0x3c, 0x1a, 0x7f, 0x6e, 0x29}};

// The standard owner: aggregatable; it answers IZOwner over a list of members (each held with
// a reference, its routes their persistent ids), IZRelationHost and IZPersistObject (the
// members' ids: a load binds them through the persist manager of the document that stores the
// controlling object). It is no group (IsGroup answers S_FALSE), BindMember answers S_FALSE for
// a route that names none of its members, and it keeps no member source (E_NOTIMPL).
// {5C0E7A92-3B61-4F84-8D2A-B71E0C4F9A53}
inline constexpr CLSID CLSID_ZStdOwner{0x5c0e7a92, 0x3b61, 0x4f84, {0x8d, 0x2a, 0xb7, 0x1e, 0x0c, 0x4f, 0x9a, 0x53}};
// The standard semantics, standing alone. The two compute semantics keep what they were made
// with (the load semantic its two interface identifiers, saved with it); the member copy and
// delete semantic lets a deleted member leave the owner it serves and copies nothing more.
// {5C0E7A93-3B61-4F84-8D2A-B71E0C4F9A53}
inline constexpr CLSID CLSID_ZOwnerNotificationSemantic{
    0x5c0e7a93, 0x3b61, 0x4f84, {0x8d, 0x2a, 0xb7, 0x1e, 0x0c, 0x4f, 0x9a, 0x53}};
// {5C0E7A94-3B61-4F84-8D2A-B71E0C4F9A53}
inline constexpr CLSID CLSID_ZLoadMembersSemantic{
    0x5c0e7a94, 0x3b61, 0x4f84, {0x8d, 0x2a, 0xb7, 0x1e, 0x0c, 0x4f, 0x9a, 0x53}};
// {5C0E7A95-3B61-4F84-8D2A-B71E0C4F9A53}
inline constexpr CLSID CLSID_ZOwnerMemberCopyDeleteSemantic{
    0x5c0e7a95, 0x3b61, 0x4f84, {0x8d, 0x2a, 0xb7, 0x1e, 0x0c, 0x4f, 0x9a, 0x53}};

// The group that took the object (IZOwnedObject, under any relation type), else the owner the
// object was stored under (ZPersistGetOwner), as interface iid, with a reference; S_FALSE and
// null when it has neither. E_POINTER for a null object or out. The flag (callers pass 1) is
// not used.
HRESULT GetOwnerOrGroup(IUnknown *object, int flag, REFIID iid, void **out);

// The master group of the document that stores the object, or that stores the first group
// above it (GetOwnerOrGroup upwards), with a reference; ZFW_E_NOOBJECT and null when that
// document has none (zfw_set_master_group), ZFW_E_NOTSTORED when no document is found.
// E_POINTER for null arguments.
HRESULT GetMasterGroup(IUnknown *object, IUnknown **out);

// New standard semantics (their IUnknown, one reference) serving the controlling object.
// E_POINTER for a null out, E_OUTOFMEMORY.
HRESULT CreateOwnerNotificationComputeSemantic(IUnknown *controlling, IUnknown **out);
HRESULT CreateLoadMembersComputeSemantic(IUnknown *controlling, REFIID first, REFIID second, IUnknown **out);
// The second argument is not used.
HRESULT CreateOwnerMemberCopyDeleteSemantic(IUnknown **out, int reserved);
