// The exports of groupkern, for the components that bind them by name.
//
//   DllGetClassObject, DllCanUnloadNow     the server's five classes and its unload test
//   HCreateGroup                           a group in a document, made of a list of graphics
//   HGetGroup, HDeleteGroup                a group's members, range and routes, and their release
//   CreateGroupMemberCopyDeleteSemantic    the semantic a group registers for its members
//   GroupMemberList                        the record the three group functions share
//
// The classes ZGroupEngine and ZMasterGroupEngine are exported with their constructors and
// Initialize (grpeng.h, mgrpeng.h).
#pragma once

#include "groups/engine/grpids.h"
#include "platform/com/comserver.h"
#include "platform/framework/corekit.h"

struct IZOwner;

// A group's members as HGetGroup hands them out, and what HCreateGroup reads (count and
// members). The word just before routes[0] holds the number of routes.
struct GroupMemberList {
    DWORD reserved;       // set to 0
    LONG count;           // members
    IUnknown **members;   // count pointers, each with a reference
    DWORD kind;           // 3
    LONG count_again;     // members again
    DWORD category;       // the group's category code (IZGraphic slot 3)
    double range[6];      // the group's range box: low x, y, z, high x, y, z
    ZMemberRoute *routes; // one route per member
};
constexpr DWORD GROUP_MEMBER_LIST_KIND = 3;

// DllGetClassObject: E_NOINTERFACE unless iid is IUnknown or IClassFactory,
// CLASS_E_CLASSNOTAVAILABLE for a class of no one here, else a new factory.
COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void **out);
// S_OK when no object of the module is alive and no LockServer lock is held, else S_FALSE.
COM_EXPORT HRESULT DllCanUnloadNow();

// A new group (ZGroup) in *out, stored in the document (through its persist manager), put into
// it (objcore's insert), and the list's members put into the group in order. The first failure
// ends the call and is returned; nothing is rolled back, and the group stays in *out.
// E_INVALIDARG for null arguments, or members missing for a positive count.
COM_EXPORT HRESULT HCreateGroup(IUnknown *document, const GroupMemberList *list, IUnknown **out);
// Fills list from the group: its members (each with a reference), kind 3, category code, range
// and one route per member. members and routes are null until made, so that HDeleteGroup can
// always release what a failing call left. The last failure is returned. E_INVALIDARG for null
// arguments.
COM_EXPORT HRESULT HGetGroup(IZOwner *group, GroupMemberList *list);
// Releases the routes and members of a list that HGetGroup filled (its fields stay as they
// were). E_INVALIDARG for null.
COM_EXPORT HRESULT HDeleteGroup(GroupMemberList *list);
// A new ZGroupMemberCopyDeleteSemantic in *out (its IUnknown, one reference); S_OK even when
// its delegate could not be made (which is reported). The second argument is not used.
COM_EXPORT HRESULT CreateGroupMemberCopyDeleteSemantic(IUnknown **out, int reserved);

using HCreateGroupFn = HRESULT (*)(IUnknown *, const GroupMemberList *, IUnknown **);
using HGetGroupFn = HRESULT (*)(IZOwner *, GroupMemberList *);
using HDeleteGroupFn = HRESULT (*)(GroupMemberList *);
using CreateGroupMemberCopyDeleteSemanticFn = HRESULT (*)(IUnknown **, int);
using DllCanUnloadNowFn = HRESULT (*)();
