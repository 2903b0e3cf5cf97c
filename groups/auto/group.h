// The interfaces and exports of group, the group automation server, for the components and
// scripts that use them.
//
//   CLSID_ZGroupExtension, CLSID_ZGroupsAuto, CLSID_ZGraphic2dAuto   its classes (ZGroupAuto's
//                      identifier is groupkern's, grpids.h)
//   IZGroupExtension   a container's groups collection
//   IZGroupsAuto       the groups collection of a container
//   IZGroupAuto        one group for scripts
//   IZGraphic2dAuto    a 2D graphic (groups included) for scripts and the exports
//   HCreateGraphicGroup, HCreateGroupFromSelectSet, HAddToGroupFromSelectSet, HDuplicateGroup,
//   HUnGroup           the group helper exports
//   DllGetClassObject, DllCanUnloadNow
//
// Operations of the automation interfaces answer HRESULTs; recompute is relnet's recompute
// request, modified its object-modified notification.
#pragma once

#include "groups/engine/grpids.h"
#include "platform/com/comserver.h"
#include "platform/framework/interfaces.h"

// {6C1F0A31-2B7D-4E95-8A46-D3B0E9F27C51}
inline constexpr CLSID CLSID_ZGroupExtension{
    0x6c1f0a31, 0x2b7d, 0x4e95, {0x8a, 0x46, 0xd3, 0xb0, 0xe9, 0xf2, 0x7c, 0x51}};
// {6C1F0A32-2B7D-4E95-8A46-D3B0E9F27C51}
inline constexpr CLSID CLSID_ZGroupsAuto{0x6c1f0a32, 0x2b7d, 0x4e95, {0x8a, 0x46, 0xd3, 0xb0, 0xe9, 0xf2, 0x7c, 0x51}};
// {6C1F0A33-2B7D-4E95-8A46-D3B0E9F27C51}
inline constexpr CLSID CLSID_ZGraphic2dAuto{
    0x6c1f0a33, 0x2b7d, 0x4e95, {0x8a, 0x46, 0xd3, 0xb0, 0xe9, 0xf2, 0x7c, 0x51}};
// {6C1F0A34-2B7D-4E95-8A46-D3B0E9F27C51}
inline constexpr IID IID_IZGroupExtension{0x6c1f0a34, 0x2b7d, 0x4e95, {0x8a, 0x46, 0xd3, 0xb0, 0xe9, 0xf2, 0x7c, 0x51}};
// {6C1F0A35-2B7D-4E95-8A46-D3B0E9F27C51}
inline constexpr IID IID_IZGroupsAuto{0x6c1f0a35, 0x2b7d, 0x4e95, {0x8a, 0x46, 0xd3, 0xb0, 0xe9, 0xf2, 0x7c, 0x51}};
// {6C1F0A36-2B7D-4E95-8A46-D3B0E9F27C51}
inline constexpr IID IID_IZGroupAuto{0x6c1f0a36, 0x2b7d, 0x4e95, {0x8a, 0x46, 0xd3, 0xb0, 0xe9, 0xf2, 0x7c, 0x51}};
// {6C1F0A37-2B7D-4E95-8A46-D3B0E9F27C51}
inline constexpr IID IID_IZGraphic2dAuto{0x6c1f0a37, 0x2b7d, 0x4e95, {0x8a, 0x46, 0xd3, 0xb0, 0xe9, 0xf2, 0x7c, 0x51}};
// The dispatch interfaces and the type library.
// {6C1F0A38-2B7D-4E95-8A46-D3B0E9F27C51}
inline constexpr IID DIID_ZGroupExtension{0x6c1f0a38, 0x2b7d, 0x4e95, {0x8a, 0x46, 0xd3, 0xb0, 0xe9, 0xf2, 0x7c, 0x51}};
// {6C1F0A39-2B7D-4E95-8A46-D3B0E9F27C51}
inline constexpr IID DIID_ZGroupsAuto{0x6c1f0a39, 0x2b7d, 0x4e95, {0x8a, 0x46, 0xd3, 0xb0, 0xe9, 0xf2, 0x7c, 0x51}};
// {6C1F0A3A-2B7D-4E95-8A46-D3B0E9F27C51}
inline constexpr IID DIID_ZGroupAuto{0x6c1f0a3a, 0x2b7d, 0x4e95, {0x8a, 0x46, 0xd3, 0xb0, 0xe9, 0xf2, 0x7c, 0x51}};
// {6C1F0A3B-2B7D-4E95-8A46-D3B0E9F27C51}
inline constexpr GUID LIBID_Group{0x6c1f0a3b, 0x2b7d, 0x4e95, {0x8a, 0x46, 0xd3, 0xb0, 0xe9, 0xf2, 0x7c, 0x51}};

struct IZGroupExtension : IUnknown {
    // 3: the container's groups collection (the ZGroupsAuto attached to it) as IDispatch.
    virtual HRESULT get_Groups(IDispatch **out) = 0;

  protected:
    ~IZGroupExtension() = default;
};

// The container is the object the collection is attached to; its members of the ZGroup class
// are the collection.
struct IZGroupsAuto : IUnknown {
    virtual HRESULT Item(VARIANT index, IDispatch **out) = 0; // 3: by position or "name id"
    virtual HRESULT get__NewEnum(IUnknown **out) = 0;         // 4
    virtual HRESULT get_Application(IDispatch **out) = 0;     // 5: S_OK, null when none runs
    virtual HRESULT get_Count(LONG *count) = 0;               // 6
    // 7: the active document; E_POINTER when no application runs.
    virtual HRESULT get_Parent(IDispatch **out) = 0;
    // 8: a group of the selection (a single selected group is handed out as it is); the
    // selection's graphics move into it; S_OK and null for an empty selection.
    virtual HRESULT Add(IDispatch **out) = 0;
    // 9: the group Item finds is removed (object-removed, recompute); S_FALSE when none is found.
    virtual HRESULT Remove(VARIANT index) = 0;

  protected:
    ~IZGroupsAuto() = default;
};

// The group is the object the extension is attached to.
struct IZGroupAuto : IUnknown {
    virtual HRESULT get_Object(IUnknown **out) = 0; // 3: the group's IZAutoObject
    // 4: the members go to the group's owner, the group is removed; recompute.
    virtual HRESULT Ungroup() = 0;
    // 5: the selected graphics leave their owners and join the group; recompute.
    virtual HRESULT AddSelection() = 0;
    // 6: the selected members go to the group's owner; recompute when one moved.
    virtual HRESULT RemoveSelection() = 0;
    // 7: the member at a VT_I2 or VT_I4 position counted from 1; S_FALSE and null outside.
    virtual HRESULT Item(VARIANT index, IDispatch **out) = 0;
    virtual HRESULT get__NewEnum(IUnknown **out) = 0; // 8: every member, VT_DISPATCH
    virtual HRESULT get_Count(LONG *count) = 0;       // 9
    // 10: 1 when the group's owner is itself held by an owner (that call's answer), else 0.
    virtual HRESULT get_IsNested(LONG *nested) = 0;
    // 11: 1 and S_OK when a member is a group, else 0 and S_FALSE.
    virtual HRESULT get_HasSubgroups(LONG *has) = 0;
    // 12: with more than one member, whether the members' 2D curves chain into one path
    // (*chains 1) and that path closes (*closed 1); both 0 otherwise.
    virtual HRESULT TestCurveChain(LONG *chains, LONG *closed) = 0;

  protected:
    ~IZGroupAuto() = default;
};

// The graphic is the object the extension is attached to; its owner is GetOwnerOrGroup's.
struct IZGraphic2dAuto : IUnknown {
    virtual HRESULT get_Application(IDispatch **out) = 0; // 3
    // 4: counted from 1 among the owner's members of the graphic's class (-1 on failure).
    virtual HRESULT get_Index(LONG *index) = 0;
    // 5: "parent\type id" (with_parent true and a parent name) or "type id".
    virtual HRESULT get_LongName(VARIANT with_parent, LONG locale, BSTR *name) = 0;
    virtual HRESULT get_Parent(IDispatch **out) = 0;                    // 6: the owner, else the active document
    virtual HRESULT get_Type(LONG *type) = 0;                           // 7: Data1 of the class identifier
    virtual HRESULT get_Is2d(SHORT *value) = 0;                         // 8: 1
    virtual HRESULT Reserved(VARIANT argument) = 0;                     // 9: E_NOTIMPL
    virtual HRESULT get_Position(LONG *position) = 0;                   // 10: counted from 1 among the owner's members
    virtual HRESULT get_ShortName(VARIANT with_parent, BSTR *name) = 0; // 11: "parent id" or "id"
    virtual HRESULT get_Document(IDispatch **out) = 0;                  // 12
    virtual HRESULT TransferToView() = 0;                               // 13
    virtual HRESULT TransferFromView() = 0;                             // 14
    virtual HRESULT Delete() = 0;                                       // 15
    virtual HRESULT Move(double x1, double y1, double x2, double y2) = 0;                  // 16: by (x2 - x1, y2 - y1)
    virtual HRESULT Rotate(double angle) = 0;                                              // 17: about the origin
    virtual HRESULT Scale(double factor, double cx, double cy) = 0;                        // 18: about (cx, cy)
    virtual HRESULT Transform(const Transform3d *matrix) = 0;                              // 19
    virtual HRESULT Range2d(double *xlow, double *ylow, double *xhigh, double *yhigh) = 0; // 20
    // 21: a copy beside the graphic, moved by (dx, dy) when either is given and not 0.
    virtual HRESULT Copy(VARIANT dx, VARIANT dy, IDispatch **out) = 0;
    // 22: reflected in the line through (x1, y1) and (x2, y2): the graphic itself (copy left out
    // or false) or a copy (true), which *out receives (nothing for false).
    virtual HRESULT MirrorByLine(double x1, double y1, double x2, double y2, VARIANT copy, IDispatch **out) = 0;
    virtual HRESULT ToEnd() = 0;       // 23
    virtual HRESULT StepLater() = 0;   // 24: after the next later member whose range meets it
    virtual HRESULT ToStart() = 0;     // 25
    virtual HRESULT StepEarlier() = 0; // 26: before the nearest earlier member whose range meets it
    virtual HRESULT Select() = 0;      // 27: into the application's selection

  protected:
    ~IZGraphic2dAuto() = default;
};

COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void **out);
COM_EXPORT HRESULT DllCanUnloadNow();

// A new graphic of clsid (reported through RCfatalerr when it cannot be made), into *out with a
// reference when out is given, stored in parent's document and added to parent (IZOwner);
// the object-added notification's answer. The first failure ends the call.
COM_EXPORT HRESULT HCreateGraphicGroup(CLSID clsid, IUnknown *parent, IUnknown **out);
// A new group of clsid under parent into which the selected graphics move from their owners;
// the selection is cleared. E_FAIL without parent or selection.
COM_EXPORT HRESULT HCreateGroupFromSelectSet(CLSID clsid, IUnknown *parent, IZSelectSet *selection, IUnknown **out);
// The selected graphics but group itself move into group; the selection is cleared. E_FAIL
// without group or selection.
COM_EXPORT HRESULT HAddToGroupFromSelectSet(IUnknown *group, IZSelectSet *selection);
// A new group of clsid under parent, made of copies of source's members moved by (dx, dy)
// (IZGraphic2dAuto::Copy); the new group's member count's answer.
COM_EXPORT HRESULT HDuplicateGroup(CLSID clsid, IUnknown *parent, IUnknown *source, VARIANT dx, VARIANT dy,
                                   IUnknown **out);
// The group's members go to the group's owner and the group is removed. A group with members
// hands them out in a new array (::operator new; the caller frees it with ::operator delete) of uncounted pointers,
// with their number in *fetched; the outputs of an empty group are not touched. S_OK for null.
COM_EXPORT HRESULT HUnGroup(IUnknown *group, ULONG *fetched, IUnknown ***members);

using HCreateGraphicGroupFn = HRESULT (*)(CLSID, IUnknown *, IUnknown **);
using HCreateGroupFromSelectSetFn = HRESULT (*)(CLSID, IUnknown *, IZSelectSet *, IUnknown **);
using HAddToGroupFromSelectSetFn = HRESULT (*)(IUnknown *, IZSelectSet *);
using HDuplicateGroupFn = HRESULT (*)(CLSID, IUnknown *, IUnknown *, VARIANT, VARIANT, IUnknown **);
using HUnGroupFn = HRESULT (*)(IUnknown *, ULONG *, IUnknown ***);
