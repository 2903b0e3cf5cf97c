// The CAD framework's interfaces that our components call, as our stand-in serves them over one
// in-memory document model (platform/framework).
//
//   IZApplication          the running application: its active document and view, its
//                          selection, its document opener
//   IZSelectSet            the application's selection
//   IZDocumentOpener       opens a document file, which becomes the active document
//   IZPersistManager       a document's objects by object id (answered by the document)
//   IZMemberBinder         the document's named members ("ExtentManager", "MetadataManager",
//                          "StyleManager")
//   IZOwner                an owner of graphics: its members; the root owner binds the members
//   IZEnumFilter           the filter of an enumerator of an owner's member source
//   IZRouteResolver        the object one route of a roadmap names (answered by an outer object)
//   IZTransform            an object transformed by a matrix
//   IZView                 a view: its window, its type, the owner in which it keeps its
//                          graphics (its active owner)
//   IZViewContext          another face of a view: the holder of its select set
//   IZGraphicView          a view's locating, window and model points, and its update
//   IZDisplayManager       a view's display manager (an identity: no operation is called)
//   IZDocumentFrame        a document's command-manager carrier and collection of views
//   IZViewCollection       the views of a document
//   IZCommandManager       the document's command manager: ends and stops commands
//   IZDocumentViewOps      operations of a document on objects shown in one of its views
//   IZMetadataManager      the document's classes
//   IZMetaCollection       classes of a document, members of a class
//   IZMetaClass            a class: name, members, extent key
//   IZMetaMember           a member: name, value type, required and dynamic flags
//   IZExtentManager        the extent of a class, by the class's extent key
//   IZExtentDescription    an extent's contents: its objects or its object ids
//   IZEnumObjectIds        an enumerator of object ids
//   IZAttributeSet         an object's set of dynamic attributes
//   IZAttributeDefinitions the definitions of an attribute set: names to attribute ids
//   IZExtension            an extension object attached to a host (a graphic, an owner)
//   IZRenderer             draws one geometry record (reached through a draw request)
//   IZStyle                a style, called before and after drawing with it
//   IZRelations            a graphic's relationships (answered by the relationship library)
//   IZRelationContext      the objects related to a graphic; one of its relationship interfaces
//   IZMatrixSource         the object that places a transformed geometry adapter
//   IZStyleHolder          an object with a style (a graphic, a view)
//   IZStyleManager         a document's styles by class and name (the member "StyleManager")
//   IZStyleMembers         the objects that hold a style
//   IZStyleData            a style's data as a data block (ZStyle3dData for 3D styles,
//                          ZViewStyleData for view styles)
//   IZOwnedObject          an object's owner under a relation type (a graphic's group, a
//                          style's owner style)
//   IZOleInserter          the OLE insert service (CLSID_ZOleInserter; none of the stand-in's)
//   IZTransformable        an object moved by a linalg1 transform
//
// Operations are declared in the order of the framework's interfaces; the comment before each
// gives its position there (IUnknown's three operations are positions 0 to 2). Positions not
// listed are operations nobody calls yet. Every operation returns an HRESULT; out interfaces
// come with a reference and out BSTRs belong to the caller.
#pragma once

#include "platform/com/oleauto.h"

#include <cstddef>

// A document's object id: unique in the document, 1 or above.
using ZObjectId = LONG;

class ZMemberRoadmap;
class ZMemberRoute;
struct IZMetaCollection;
struct IZAttributeDefinitions;
struct Transform3d;        // the geometry library's transform (platform/geomlib/linalg1.h)
struct Point3d;            // and its point
struct ZViewLocateRequest; // corekit.h

// Result codes of the stand-in.
constexpr HRESULT ZFW_E_CANTOPEN = com_code(0x80040200);    // the document file cannot be read
constexpr HRESULT ZFW_E_BADDOCUMENT = com_code(0x80040201); // it is not a valid document
constexpr HRESULT ZFW_E_NODOCUMENT = com_code(0x80040202);  // the application has none open
constexpr HRESULT ZFW_E_NOOBJECT = com_code(0x80040203);    // no object has that id
constexpr HRESULT ZFW_E_ARCHIVE = com_code(0x80040204);     // an archive ended or holds another class
constexpr HRESULT ZFW_E_NOTSTORED = com_code(0x80040205);   // the object is in no document

// Kinds of an extent's contents (IZExtentDescription position 7).
constexpr LONG ZEXTENT_IDS = 1;
constexpr LONG ZEXTENT_OBJECTS = 2;

// {1F1921D4-C2B6-4E3B-8D11-B3B09A730CC2}
inline constexpr IID IID_IZApplication{0x1f1921d4, 0xc2b6, 0x4e3b, {0x8d, 0x11, 0xb3, 0xb0, 0x9a, 0x73, 0x0c, 0xc2}};
// {5332CE37-34A9-4D10-869B-6AD61763254A}
inline constexpr IID IID_IZSelectSet{0x5332ce37, 0x34a9, 0x4d10, {0x86, 0x9b, 0x6a, 0xd6, 0x17, 0x63, 0x25, 0x4a}};
// {87748BFA-BEEA-413D-82C8-7EA908835D56}
inline constexpr IID IID_IZDocumentOpener{0x87748bfa, 0xbeea, 0x413d, {0x82, 0xc8, 0x7e, 0xa9, 0x08, 0x83, 0x5d, 0x56}};
// {C4BAA002-D969-4D71-BA83-01DD35564B87}
inline constexpr IID IID_IZPersistManager{0xc4baa002, 0xd969, 0x4d71, {0xba, 0x83, 0x01, 0xdd, 0x35, 0x56, 0x4b, 0x87}};
// {BA70AE97-412D-4294-B93D-61C7EE927CC6}
inline constexpr IID IID_IZMemberBinder{0xba70ae97, 0x412d, 0x4294, {0xb9, 0x3d, 0x61, 0xc7, 0xee, 0x92, 0x7c, 0xc6}};
// {906D1B2B-1F24-4B1D-B2A5-10F85A238D33}
inline constexpr IID IID_IZMetadataManager{
    0x906d1b2b, 0x1f24, 0x4b1d, {0xb2, 0xa5, 0x10, 0xf8, 0x5a, 0x23, 0x8d, 0x33}};
// {C95D8473-F282-4CD8-B531-32ABC2619E7E}
inline constexpr IID IID_IZMetaCollection{0xc95d8473, 0xf282, 0x4cd8, {0xb5, 0x31, 0x32, 0xab, 0xc2, 0x61, 0x9e, 0x7e}};
// {77B92E64-7B7A-4E37-8565-C018C6C43290}
inline constexpr IID IID_IZMetaClass{0x77b92e64, 0x7b7a, 0x4e37, {0x85, 0x65, 0xc0, 0x18, 0xc6, 0xc4, 0x32, 0x90}};
// {2AC14BA8-31E1-428A-8736-6EADFB5F25DF}
inline constexpr IID IID_IZMetaMember{0x2ac14ba8, 0x31e1, 0x428a, {0x87, 0x36, 0x6e, 0xad, 0xfb, 0x5f, 0x25, 0xdf}};
// {7BCD7AE9-0033-4F25-AEE1-9E8ACB8FCEFA}
inline constexpr IID IID_IZExtentManager{0x7bcd7ae9, 0x0033, 0x4f25, {0xae, 0xe1, 0x9e, 0x8a, 0xcb, 0x8f, 0xce, 0xfa}};
// {1D4303D0-FEC2-4D90-9010-953AEC5C5285}
inline constexpr IID IID_IZExtentDescription{
    0x1d4303d0, 0xfec2, 0x4d90, {0x90, 0x10, 0x95, 0x3a, 0xec, 0x5c, 0x52, 0x85}};
// {AC076DB1-9841-4D2A-AEBB-9E1A0334A322}
inline constexpr IID IID_IZEnumObjectIds{0xac076db1, 0x9841, 0x4d2a, {0xae, 0xbb, 0x9e, 0x1a, 0x03, 0x34, 0xa3, 0x22}};
// {A3E1C0B6-5D0F-4E8A-9C52-6B1D2F7E4A10}
inline constexpr IID IID_IZExtension{0xa3e1c0b6, 0x5d0f, 0x4e8a, {0x9c, 0x52, 0x6b, 0x1d, 0x2f, 0x7e, 0x4a, 0x10}};
// {4F6B2D91-8C3A-4B7E-A1D5-2E9C7B3F6A82}
inline constexpr IID IID_IZRenderer{0x4f6b2d91, 0x8c3a, 0x4b7e, {0xa1, 0xd5, 0x2e, 0x9c, 0x7b, 0x3f, 0x6a, 0x82}};
// {D25A8E47-1B6C-4F93-8E0A-7C4D9B2E5F13}
inline constexpr IID IID_IZStyle{0xd25a8e47, 0x1b6c, 0x4f93, {0x8e, 0x0a, 0x7c, 0x4d, 0x9b, 0x2e, 0x5f, 0x13}};
// {7E93B4C2-6A1D-4D58-B7F0-3C8E2A9D1B64}
inline constexpr IID IID_IZRelationContext{
    0x7e93b4c2, 0x6a1d, 0x4d58, {0xb7, 0xf0, 0x3c, 0x8e, 0x2a, 0x9d, 0x1b, 0x64}};
// {E3A0F5C1-27B4-4D8E-9A63-5C1F0B7D2E48}
inline constexpr IID IID_IZRelations{0xe3a0f5c1, 0x27b4, 0x4d8e, {0x9a, 0x63, 0x5c, 0x1f, 0x0b, 0x7d, 0x2e, 0x48}};
// {0B6E4C7D-91A2-4F35-8D0E-A3C5B7192F64}
inline constexpr IID IID_IZMatrixSource{0x0b6e4c7d, 0x91a2, 0x4f35, {0x8d, 0x0e, 0xa3, 0xc5, 0xb7, 0x19, 0x2f, 0x64}};
// {5D27C9E0-3F81-4B6A-A4D2-8E0B1C6F3A97}
inline constexpr IID IID_IZOwner{0x5d27c9e0, 0x3f81, 0x4b6a, {0xa4, 0xd2, 0x8e, 0x0b, 0x1c, 0x6f, 0x3a, 0x97}};
// The holder of a graphic's semantics: known here by identifier only.
// {A84F1E26-6C0B-4D79-B3E5-27D9F0A4C158}
inline constexpr IID IID_IZSemanticHolder{0xa84f1e26, 0x6c0b, 0x4d79, {0xb3, 0xe5, 0x27, 0xd9, 0xf0, 0xa4, 0xc1, 0x58}};
// {6EC77090-EDCC-44AF-B4D6-646ADF256D95}
inline constexpr IID IID_IZAttributeSet{0x6ec77090, 0xedcc, 0x44af, {0xb4, 0xd6, 0x64, 0x6a, 0xdf, 0x25, 0x6d, 0x95}};
// {3646A95F-B49A-4E04-AC6D-9A1450666F53}
inline constexpr IID IID_IZAttributeDefinitions{
    0x3646a95f, 0xb49a, 0x4e04, {0xac, 0x6d, 0x9a, 0x14, 0x50, 0x66, 0x6f, 0x53}};

// {18A91C18-0AE5-4E8C-B422-75AAF32EEC9C}
inline constexpr IID IID_IZView{0x18a91c18, 0x0ae5, 0x4e8c, {0xb4, 0x22, 0x75, 0xaa, 0xf3, 0x2e, 0xec, 0x9c}};
// {9ED538FC-474A-4A0A-9D3D-4DA36E3C5BAE}
inline constexpr IID IID_IZDocumentViewOps{
    0x9ed538fc, 0x474a, 0x4a0a, {0x9d, 0x3d, 0x4d, 0xa3, 0x6e, 0x3c, 0x5b, 0xae}};
// {7A3C0503-8D64-468D-B714-8C9C06035B46}
inline constexpr IID IID_IZStyleHolder{0x7a3c0503, 0x8d64, 0x468d, {0xb7, 0x14, 0x8c, 0x9c, 0x06, 0x03, 0x5b, 0x46}};
// {13B97E18-AA56-4334-A41E-ABF644F59F87}
inline constexpr IID IID_IZStyleManager{0x13b97e18, 0xaa56, 0x4334, {0xa4, 0x1e, 0xab, 0xf6, 0x44, 0xf5, 0x9f, 0x87}};
// {694974CF-2D06-4080-B376-2231EBE4C81E}
inline constexpr IID IID_IZStyleMembers{0x694974cf, 0x2d06, 0x4080, {0xb3, 0x76, 0x22, 0x31, 0xeb, 0xe4, 0xc8, 0x1e}};
// The style data interface of 3D styles (other style classes have their own).
// {0605BD57-DD4B-43D5-9AE8-45226450EE5C}
inline constexpr IID IID_IZStyle3dData{0x0605bd57, 0xdd4b, 0x43d5, {0x9a, 0xe8, 0x45, 0x22, 0x64, 0x50, 0xee, 0x5c}};
// The style data interface of view styles.
// {DC342419-7836-4B73-9CE0-FD425A6A9EDA}
inline constexpr IID IID_IZViewStyleData{0xdc342419, 0x7836, 0x4b73, {0x9c, 0xe0, 0xfd, 0x42, 0x5a, 0x6a, 0x9e, 0xda}};
// {D671C2AC-841A-40B6-BACB-4B8D629E73B5}
inline constexpr IID IID_IZOwnedObject{0xd671c2ac, 0x841a, 0x40b6, {0xba, 0xcb, 0x4b, 0x8d, 0x62, 0x9e, 0x73, 0xb5}};

// Style classes: a document's 3D styles, its view styles (the styles of its views), and the
// two default style classes that are asked for when no class is named, the first before the
// second. The framework creates styles of a class by its class identifier (objfactory's
// ZCoCreateInstance).
// {928846BC-149E-4EB6-BD78-8BB58C2D81E6}
inline constexpr CLSID CLSID_ZStyle3d{0x928846bc, 0x149e, 0x4eb6, {0xbd, 0x78, 0x8b, 0xb5, 0x8c, 0x2d, 0x81, 0xe6}};
// {80B85C43-51EC-4361-A3CA-2CE12528CF62}
inline constexpr CLSID CLSID_ZViewStyle{0x80b85c43, 0x51ec, 0x4361, {0xa3, 0xca, 0x2c, 0xe1, 0x25, 0x28, 0xcf, 0x62}};
// {1AFA18A8-3D6C-4F0D-BA66-64FE37AEFF83}
inline constexpr CLSID CLSID_ZDefaultStyle1{
    0x1afa18a8, 0x3d6c, 0x4f0d, {0xba, 0x66, 0x64, 0xfe, 0x37, 0xae, 0xff, 0x83}};
// {40801B01-0520-41BB-884A-C305C2329329}
inline constexpr CLSID CLSID_ZDefaultStyle2{
    0x40801b01, 0x0520, 0x41bb, {0x88, 0x4a, 0xc3, 0x05, 0xc2, 0x32, 0x93, 0x29}};
// The relation type under which a style is owned by the style it was derived from.
// {0F794FEA-A3B3-42BA-9BC6-29113A670E2C}
inline constexpr GUID ZSTYLE_RELATION{0x0f794fea, 0xa3b3, 0x42ba, {0x9b, 0xc6, 0x29, 0x11, 0x3a, 0x67, 0x0e, 0x2c}};

struct IZApplication : IUnknown {
    // 5: the active document (its IUnknown); ZFW_E_NODOCUMENT when none is open, or the
    // failure of the document the application was started with, whose reason is then the
    // thread's error object (GetErrorInfo).
    virtual HRESULT GetActiveDocument(IUnknown **document) = 0;
    // 8: the holder of the current selection (its IUnknown; it answers IZSelectSet).
    virtual HRESULT GetSelectSet(IUnknown **holder) = 0;
    // 11: the active view (its IUnknown; it answers IZView): the one made active, else the
    // first view of the active document; the active document's failure when there is none.
    virtual HRESULT GetActiveView(IUnknown **view) = 0;
    // 14: the object through which documents are opened; it answers IZDocumentOpener.
    virtual HRESULT GetDocumentOpener(IUnknown **opener) = 0;
    // 17: asks the person for a file with the open-file dialog: the chosen path as VT_BSTR in
    // answer and its name without folders in name, or VT_BOOL FALSE (name null) when none was
    // chosen. The four options are not looked at.
    virtual HRESULT BrowseForFile(BSTR *name, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT *answer) = 0;

  protected:
    ~IZApplication() = default;
};

// The selection keeps the objects' identities, each with a reference, in the order they were
// selected; it outlives documents, so whoever ends a document clears what it selected.
struct IZSelectSet : IUnknown {
    // 3: adds the object; S_FALSE when it is selected already. E_POINTER for null.
    virtual HRESULT AddObject(IUnknown *object) = 0;
    // 5: selects nothing.
    virtual HRESULT Clear() = 0;
    // 6: the selected objects at the time of the call, in order, each handed out with a
    // reference.
    virtual HRESULT EnumObjects(IEnumUnknown **objects) = 0;
    // 8: the number of selected objects.
    virtual HRESULT GetCount(LONG *count) = 0;

  protected:
    ~IZSelectSet() = default;
};

struct IZDocumentOpener : IUnknown {
    // 3: opens the document file at path, which becomes the application's active document,
    // and hands it out when document is not null. On failure the active document stays, the
    // reason is the thread's error object (GetErrorInfo; the real application shows it in a
    // message box) and the answer is ZFW_E_CANTOPEN, ZFW_E_BADDOCUMENT, E_OUTOFMEMORY or
    // E_INVALIDARG (no path).
    virtual HRESULT OpenDocument(BSTR path, IUnknown **document) = 0;

  protected:
    ~IZDocumentOpener() = default;
};

// The owner argument of IZPersistManager::StoreObject for an object stored under no owner.
inline IUnknown *const ZPERSIST_NO_OWNER = reinterpret_cast<IUnknown *>(std::uintptr_t(2));

struct IZPersistManager : IUnknown {
    // 14: the owner under which new graphics of the document are stored (IUnknown; it answers
    // IZOwner); S_FALSE and null when the document has none.
    virtual HRESULT GetDefaultOwner(IUnknown **owner) = 0;
    // 17: stores an object of another component in the document, which keeps a reference on
    // it and gives it the next free id; storing it again changes nothing. With an owner of the
    // document the object becomes the owner's last member; a foreign owner is kept with a
    // reference; none for ZPERSIST_NO_OWNER or null. The reserved arguments are not used.
    virtual HRESULT StoreObject(IUnknown *object, void *reserved, IUnknown *owner, const BYTE reserved16[16]) = 0;
    // 19: the id of one of the document's objects, loaded or stored (the persistent handle),
    // which counts one reference on the id; E_INVALIDARG for an object of no document of ours
    // or of another document. reserved is not used.
    virtual HRESULT GetObjectId(IUnknown *object, ZObjectId *id, void *reserved) = 0;
    // 20: gives one reference from 19 back. Ids stay fixed here. ZFW_E_NOOBJECT when the
    // document has no such object, E_UNEXPECTED (and nothing changes) when the id holds no
    // reference.
    virtual HRESULT ReleaseObjectId(ZObjectId id, void *reserved) = 0;
    // 21: the object with that id as interface iid (IUnknown or IDispatch for a loaded object,
    // whatever it answers for a stored one); ZFW_E_NOOBJECT when the document has none.
    virtual HRESULT GetObject(ZObjectId id, REFIID iid, void **out) = 0;

  protected:
    ~IZPersistManager() = default;
};

struct IZMemberBinder : IUnknown {
    // 3: the document member that the roadmap names, as interface iid: "ExtentManager"
    // (IZExtentManager), "MetadataManager" (IZMetadataManager) or "StyleManager"
    // (IZStyleManager); DISP_E_MEMBERNOTFOUND for another name, and for every name on an
    // owner that is not the document's root.
    virtual HRESULT BindMember(const ZMemberRoadmap *roadmap, REFIID iid, void **out) = 0;

  protected:
    ~IZMemberBinder() = default;
};

// Placements of IZOwner::MoveMember: before the reference member (or first), after it (or
// last).
constexpr LONG ZOWNER_BEFORE = 0;
constexpr LONG ZOWNER_AFTER = 1;

// An owner: the document's root (which also binds the document's members), its default
// owner, the owners of its views, the style manager, whose members are the styles, and the
// groups of other components. Position 3 (BindMember) binds what the roadmap's first route
// names; a group's routes are its members' persistent ids (4 bytes, little-endian).
struct IZOwner : IZMemberBinder {
    // 4: appends the member's route to the roadmap; E_INVALIDARG for an object that is not a
    // member.
    virtual HRESULT GetMemberRoute(IUnknown *member, ZMemberRoadmap *roadmap) = 0;
    // 5: S_OK for a group, S_FALSE for any other owner.
    virtual HRESULT IsGroup() = 0;
    // 6: S_OK when the object is a member, else S_FALSE.
    virtual HRESULT IsMember(IUnknown *object) = 0;
    // 7: the number of members.
    virtual HRESULT GetMemberCount(LONG *count) = 0;
    // 8: an enumerator over the members in their order, each handed out with a reference.
    virtual HRESULT EnumMembers(IEnumUnknown **members) = 0;
    // 9: the object becomes the last member; flag must be 0 (else E_INVALIDARG).
    virtual HRESULT AddMember(IUnknown *object, LONG flag) = 0;
    // 10: the objects become the last members, in order; E_INVALIDARG for none.
    virtual HRESULT AddMembers(LONG count, IUnknown **objects) = 0;
    // 11: the member leaves; E_INVALIDARG for an object that is not one.
    virtual HRESULT RemoveMember(IUnknown *object) = 0;
    // 12: the members leave.
    virtual HRESULT RemoveMembers(LONG count, IUnknown **objects) = 0;
    // 13: every member leaves.
    virtual HRESULT RemoveAllMembers() = 0;
    // 14: the member moves before or after the reference member (ZOWNER_BEFORE, ZOWNER_AFTER),
    // or, without one, to the start or the end.
    virtual HRESULT MoveMember(LONG placement, IUnknown *member, IUnknown *reference) = 0;
    // 15: the enumerator whose clones are the owner's member source (what a view draws of it).
    virtual HRESULT SetMemberSource(IUnknown *source) = 0;
    // 16: a clone of the member source, reset, filtered by flags (IZEnumFilter) with bit
    // 0x80000000 added; E_ACCESSDENIED without a source.
    virtual HRESULT EnumMemberSource(DWORD flags, IEnumUnknown **out) = 0;

  protected:
    ~IZOwner() = default;
};

// {0D7E0B55-8E6C-4A0F-9F71-2C6B3A1E5D40}
inline constexpr IID IID_IZEnumFilter{0x0d7e0b55, 0x8e6c, 0x4a0f, {0x9f, 0x71, 0x2c, 0x6b, 0x3a, 0x1e, 0x5d, 0x40}};
// {B35C2E71-4D0A-4F6E-8C19-7A2D5E3F9B02}
inline constexpr IID IID_IZRouteResolver{0xb35c2e71, 0x4d0a, 0x4f6e, {0x8c, 0x19, 0x7a, 0x2d, 0x5e, 0x3f, 0x9b, 0x02}};
// {4E9A7C13-2B58-4D6F-A0E4-9C1B7D3A5F26}
inline constexpr IID IID_IZTransform{0x4e9a7c13, 0x2b58, 0x4d6f, {0xa0, 0xe4, 0x9c, 0x1b, 0x7d, 0x3a, 0x5f, 0x26}};

// Answered by the enumerators of a member source.
struct IZEnumFilter : IUnknown {
    // 3: the kinds of element the enumerator hands out from now on.
    virtual HRESULT SetFilter(DWORD flags) = 0;

  protected:
    ~IZEnumFilter() = default;
};

// Answered by an object that names its parts by routes (the outer object of a group
// definition).
struct IZRouteResolver : IUnknown {
    // 3: the object the route names, with a reference.
    virtual HRESULT ResolveRoute(const ZMemberRoute *route, IUnknown **out) = 0;

  protected:
    ~IZRouteResolver() = default;
};

struct IZTransform : IUnknown {
    // 3: transforms the object by the matrix.
    virtual HRESULT Transform(const Transform3d *matrix) = 0;

  protected:
    ~IZTransform() = default;
};

struct IZView : IUnknown {
    // 3: the view's window (null until the stand-in's zfw_set_view_window gives it one).
    virtual HRESULT GetWindow(HWND *window) = 0;
    // 4: the view's type: 0 for a graphic view (the stand-in's views, unless a test sets
    // another with zfw_set_view_type).
    virtual HRESULT GetViewType(ULONG *type) = 0;
    // 5: the object in which the view keeps its graphics, its active owner (an owner: it
    // answers IZOwner).
    virtual HRESULT GetGraphicsOwner(IUnknown **owner) = 0;

  protected:
    ~IZView() = default;
};

// {4B8C2A6E-13D7-4F90-A5E2-7C9B1D3F6E01}
inline constexpr IID IID_IZViewContext{0x4b8c2a6e, 0x13d7, 0x4f90, {0xa5, 0xe2, 0x7c, 0x9b, 0x1d, 0x3f, 0x6e, 0x01}};
// {4B8C2A6F-13D7-4F90-A5E2-7C9B1D3F6E01}
inline constexpr IID IID_IZGraphicView{0x4b8c2a6f, 0x13d7, 0x4f90, {0xa5, 0xe2, 0x7c, 0x9b, 0x1d, 0x3f, 0x6e, 0x01}};
// {4B8C2A70-13D7-4F90-A5E2-7C9B1D3F6E01}
inline constexpr IID IID_IZDisplayManager{0x4b8c2a70, 0x13d7, 0x4f90, {0xa5, 0xe2, 0x7c, 0x9b, 0x1d, 0x3f, 0x6e, 0x01}};
// {4B8C2A71-13D7-4F90-A5E2-7C9B1D3F6E01}
inline constexpr IID IID_IZDocumentFrame{0x4b8c2a71, 0x13d7, 0x4f90, {0xa5, 0xe2, 0x7c, 0x9b, 0x1d, 0x3f, 0x6e, 0x01}};
// {4B8C2A72-13D7-4F90-A5E2-7C9B1D3F6E01}
inline constexpr IID IID_IZViewCollection{0x4b8c2a72, 0x13d7, 0x4f90, {0xa5, 0xe2, 0x7c, 0x9b, 0x1d, 0x3f, 0x6e, 0x01}};
// {4B8C2A73-13D7-4F90-A5E2-7C9B1D3F6E01}
inline constexpr IID IID_IZCommandManager{0x4b8c2a73, 0x13d7, 0x4f90, {0xa5, 0xe2, 0x7c, 0x9b, 0x1d, 0x3f, 0x6e, 0x01}};

struct IZViewContext : IUnknown {
    // 3: the object that holds the view's select set (it answers IZSelectSet): the running
    // application's selection; E_FAIL when no application runs.
    virtual HRESULT GetSelectSetHolder(IUnknown **holder) = 0;

  protected:
    ~IZViewContext() = default;
};

// Window points are the view window's client coordinates (y downward); the stand-in maps them
// to model points on the plane z = 0 (zfw_set_view_mapping).
struct IZGraphicView : IUnknown {
    // 3: reports to the locate-information array (it answers IZLocateCollector) what the view
    // shows under the request's window point. reserved is 0.
    virtual HRESULT Locate(const ZViewLocateRequest *request, DWORD reserved, IUnknown *array) = 0;
    // 4, 5: count points between window and model; E_POINTER for null arrays with a positive
    // count, E_INVALIDARG for a negative count.
    virtual HRESULT WindowToModel(LONG count, const POINT *window, Point3d *model) = 0;
    virtual HRESULT ModelToWindow(LONG count, const Point3d *model, POINT *window) = 0;
    // 6: redraws the view (the stand-in counts the calls).
    virtual HRESULT Update(DWORD first, DWORD second) = 0;

  protected:
    ~IZGraphicView() = default;
};

struct IZDisplayManager : IUnknown {
  protected:
    ~IZDisplayManager() = default;
};

struct IZViewCollection : IUnknown {
    // 3: the number of views.
    virtual HRESULT GetCount(LONG *count) = 0;
    // 4: the view at a VT_I4 index counted from 1 (its IUnknown); DISP_E_TYPEMISMATCH for
    // another type, DISP_E_BADINDEX outside 1 to the count.
    virtual HRESULT Item(VARIANT index, IUnknown **view) = 0;

  protected:
    ~IZViewCollection() = default;
};

struct IZDocumentFrame : IUnknown {
    // 3: the object that carries the document's command manager (it answers IZCommandManager).
    virtual HRESULT GetCommandManagerCarrier(IUnknown **carrier) = 0;
    // 4: the collection of the document's views.
    virtual HRESULT GetViews(IZViewCollection **views) = 0;

  protected:
    ~IZDocumentFrame() = default;
};

// The stand-in records each call (zfw_command_calls).
struct IZCommandManager : IUnknown {
    virtual HRESULT EndCommand() = 0;  // 4
    virtual HRESULT StopCommand() = 0; // 5

  protected:
    ~IZCommandManager() = default;
};

// The OLE insert service and the transform face of what it inserts. The stand-in has no insert
// service of its own: tests register one.
struct Transform3d; // platform/geomlib/linalg1.h
// {9A3D5E61-2C47-4B8E-91F0-6E2B7C4D8A15}
inline constexpr CLSID CLSID_ZOleInserter{0x9a3d5e61, 0x2c47, 0x4b8e, {0x91, 0xf0, 0x6e, 0x2b, 0x7c, 0x4d, 0x8a, 0x15}};
// {9A3D5E62-2C47-4B8E-91F0-6E2B7C4D8A15}
inline constexpr IID IID_IZOleInserter{0x9a3d5e62, 0x2c47, 0x4b8e, {0x91, 0xf0, 0x6e, 0x2b, 0x7c, 0x4d, 0x8a, 0x15}};
// {9A3D5E63-2C47-4B8E-91F0-6E2B7C4D8A15}
inline constexpr IID IID_IZTransformable{0x9a3d5e63, 0x2c47, 0x4b8e, {0x91, 0xf0, 0x6e, 0x2b, 0x7c, 0x4d, 0x8a, 0x15}};

struct IZOleInserter : IUnknown {
    // 3: inserts a new OLE object into the document and hands out its interface iid; an
    // answer of 1 is a failure.
    virtual HRESULT InsertObject(HWND window, IZPersistManager *manager, IZView *view, REFIID iid, void **object) = 0;

  protected:
    ~IZOleInserter() = default;
};

struct IZTransformable : IUnknown {
    // 3: moves the object by the transform.
    virtual HRESULT ApplyTransform(const Transform3d *transform) = 0;

  protected:
    ~IZTransformable() = default;
};

// The framework's copy service, created by class identifier (objfactory makes it): relnet's
// copy preparation (ZRelPrepareCopy) gives it the objects to copy; the first copy asked for
// copies them all. A copy is a clone (IZPersistObject slot 7) stored in the document of the
// first container given and put beside its original: under the original's owner or group,
// else under the document's default owner.
// {3E5A7C21-94D8-4B6F-A0C3-1D8E2F6B9A47}
inline constexpr CLSID CLSID_ZCopyOperation{
    0x3e5a7c21, 0x94d8, 0x4b6f, {0xa0, 0xc3, 0x1d, 0x8e, 0x2f, 0x6b, 0x9a, 0x47}};
// {3E5A7C22-94D8-4B6F-A0C3-1D8E2F6B9A47}
inline constexpr IID IID_IZCopyOperation{0x3e5a7c22, 0x94d8, 0x4b6f, {0xa0, 0xc3, 0x1d, 0x8e, 0x2f, 0x6b, 0x9a, 0x47}};
// The automation object of a framework object; the stand-in's objects answer none.
// {3E5A7C23-94D8-4B6F-A0C3-1D8E2F6B9A47}
inline constexpr IID IID_IZAutoObject{0x3e5a7c23, 0x94d8, 0x4b6f, {0xa0, 0xc3, 0x1d, 0x8e, 0x2f, 0x6b, 0x9a, 0x47}};

struct IZCopyOperation : IUnknown {
    // 3: one more object to copy; S_FALSE when it is there already. E_POINTER for null.
    virtual HRESULT AddObject(IUnknown *object) = 0;
    // 4: copies the objects added since the last call; the first failure is the answer.
    // E_UNEXPECTED when no container with a persist manager was given.
    virtual HRESULT CopyObjects() = 0;
    // 5: the copy of object (its IUnknown, with a reference), copying first what is not
    // copied; E_INVALIDARG for an object that was not added. unused is not written.
    virtual HRESULT GetCopy(IUnknown **copy, IUnknown *object, IUnknown **unused) = 0;
    // 6: a container of the copies (a document, an owner); the copy service keeps a reference.
    // second and reserved are not used.
    virtual HRESULT AddContainer(IUnknown *container, IUnknown *second, LONG reserved) = 0;

  protected:
    ~IZCopyOperation() = default;
};

// Answered by a document's persist manager: objects handed through one of its views (the
// stand-in records each call; see zfw_view_operations).
struct IZDocumentViewOps : IUnknown {
    virtual HRESULT TransferToView(IEnumUnknown *objects, IUnknown *view) = 0;   // 3
    virtual HRESULT TransferFromView(IEnumUnknown *objects, IUnknown *view) = 0; // 4

  protected:
    ~IZDocumentViewOps() = default;
};

struct IZMetadataManager : IUnknown {
    // 14: the collection of the document's classes, in the document's order.
    virtual HRESULT GetClasses(IZMetaCollection **classes) = 0;

  protected:
    ~IZMetadataManager() = default;
};

struct IZMetaCollection : IUnknown {
    // 6: an enumerator over the elements (IZMetaClass or IZMetaMember objects, as IUnknown).
    virtual HRESULT NewEnum(IEnumUnknown **elements) = 0;
    // 8: the number of elements.
    virtual HRESULT GetCount(LONG *count) = 0;

  protected:
    ~IZMetaCollection() = default;
};

struct IZMetaClass : IUnknown {
    // 6: the collection of the class's members, in the document's order.
    virtual HRESULT GetMembers(IZMetaCollection **members) = 0;
    // 25: the class name as the document spells it.
    virtual HRESULT GetName(BSTR *name) = 0;
    // 33: the key of the class's extent, for IZExtentManager.
    virtual HRESULT GetExtentKey(IUnknown **key) = 0;

  protected:
    ~IZMetaClass() = default;
};

struct IZMetaMember : IUnknown {
    // 3: TRUE when the member's values are dynamic attributes (read through attribute sets),
    // FALSE when they are automation properties of the object (read through IDispatch).
    virtual HRESULT IsDynamic(BOOL *dynamic) = 0;
    // 16: TRUE when every object has a value.
    virtual HRESULT IsRequired(BOOL *required) = 0;
    // 22: the member name as the document spells it.
    virtual HRESULT GetName(BSTR *name) = 0;
    // 26: the VARTYPE of the member's values.
    virtual HRESULT GetValueType(VARTYPE *type) = 0;

  protected:
    ~IZMetaMember() = default;
};

struct IZExtentManager : IUnknown {
    // 6: the extent of the class whose key this is, answering IZExtentDescription; S_FALSE
    // and null for a key of no class of the document. flags is not used (callers pass 1).
    virtual HRESULT GetExtent(IUnknown *key, LONG flags, IUnknown **extent) = 0;

  protected:
    ~IZExtentManager() = default;
};

struct IZExtentDescription : IUnknown {
    // 5: the contents, a new enumerator at the start: IEnumUnknown over the class's objects
    // (kind ZEXTENT_OBJECTS) or IZEnumObjectIds over their ids (kind ZEXTENT_IDS), in the
    // document's order.
    virtual HRESULT GetContents(IUnknown **contents) = 0;
    // 7: ZEXTENT_OBJECTS or ZEXTENT_IDS.
    virtual HRESULT GetContentKind(LONG *kind) = 0;

  protected:
    ~IZExtentDescription() = default;
};

struct IZEnumObjectIds : IUnknown {
    // 3: up to count ids; S_OK when count were handed out, else S_FALSE. fetched may be null
    // only when count is 1.
    virtual HRESULT Next(ULONG count, ZObjectId *ids, ULONG *fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;            // 4
    virtual HRESULT Reset() = 0;                      // 5
    virtual HRESULT Clone(IZEnumObjectIds **out) = 0; // 6

  protected:
    ~IZEnumObjectIds() = default;
};

// An object of a class with dynamic members has one attribute set, defining every dynamic
// member of the class. The words that describe a set (propbag's ZPropDescribeSet) and its
// definition data (position 6 of the definitions) identify the definitions; they are only
// handed back to the framework, never read by the caller.
struct IZAttributeSet : IUnknown {
    // 3: the set's definitions.
    virtual HRESULT GetDefinitions(IZAttributeDefinitions **definitions) = 0;
    // 4: a pointer to the current value of attribute id: for VT_BSTR the BSTR itself, for
    // VT_PTR the 8-bit text itself, for every other type the address of the value (of a
    // VARIANT_BOOL for VT_BOOL, of the interface pointer for VT_DISPATCH and VT_UNKNOWN; for
    // VT_VOID it points at nothing to read). The value lives as long as the document. S_FALSE
    // and null when the object has no value; E_INVALIDARG for another set's descriptor or an
    // unknown id.
    virtual HRESULT GetValue(ULONG_PTR descriptor, LONG id, void **value) = 0;

  protected:
    ~IZAttributeSet() = default;
};

struct IZAttributeDefinitions : IUnknown {
    // 4: the attribute id of the member called name (process code page, exact spelling);
    // S_FALSE and 0 when the set does not define it.
    virtual HRESULT FindAttribute(const char *name, LONG *id) = 0;
    // 6: the four words of definition data.
    virtual HRESULT GetDefinitionData(ULONG_PTR data[4]) = 0;

  protected:
    ~IZAttributeDefinitions() = default;
};

// An extension object (the automation objects of the graphics components), attached to a
// host through position 3.
struct IZExtension : IUnknown {
    // 3: attaches the extension to host (null: it stands alone).
    virtual HRESULT Attach(IUnknown *host) = 0;
    // 4: the object it is attached to, with a reference.
    virtual HRESULT GetAttached(IUnknown **out) = 0;
    // 5: puts the graphic it is attached to (or, for a collection, itself) into owner.
    virtual HRESULT PutIntoOwner(IUnknown *owner) = 0;
    // 6: its own class identifier.
    virtual HRESULT GetClassId(CLSID *out) = 0;

  protected:
    ~IZExtension() = default;
};

// Modes of a draw request.
constexpr DWORD ZDRAW_MEMBERS = 0; // owners draw their members
constexpr DWORD ZDRAW_SOURCE = 2;  // owners draw what their member source hands out

// A draw request: the framework's record of one drawing pass. The target interface answers
// IZRenderer (target_iid names it; when it is IID_IZRenderer the target is the renderer). The
// view box is the part of the world the view shows (everything by default). mode and
// drawn_list keep the places the framework gives them in the record.
struct ZDrawRequest {
    IUnknown *target;
    const IID *target_iid;
    double view_box[6] = {-1e300, -1e300, -1e300, 1e300, 1e300, 1e300};
    BYTE reserved1[336] = {};
    DWORD mode = ZDRAW_MEMBERS;
    BYTE reserved2[36] = {};
    DWORD drawn_list = 0; // 1: owners that keep a list of what they drew draw that list
};
static_assert(offsetof(ZDrawRequest, mode) == 400);
static_assert(offsetof(ZDrawRequest, drawn_list) == 440);

struct IZRenderer : IUnknown {
    // 19: draws the geometry record of that kind code.
    virtual HRESULT DrawGeometry(BYTE kind, void *record) = 0;

  protected:
    ~IZRenderer() = default;
};

struct IZStyle : IUnknown {
    // 7: called before a graphic with this style is drawn; 8: after it.
    virtual HRESULT BeginDraw(ZDrawRequest *request) = 0;
    virtual HRESULT EndDraw(ZDrawRequest *request) = 0;

  protected:
    ~IZStyle() = default;
};

// The relationship library hands out one object for a graphic's relationship interfaces: a
// pointer to it serves as IZRelations and as IZRelationContext, which extends it.
struct IZRelations : IUnknown {
  protected:
    ~IZRelations() = default;
};

struct IZRelationContext : IZRelations {
    // 12: the object related to the graphic (its style, when it has one), with a reference;
    // S_FALSE and null when none is.
    virtual HRESULT GetRelatedObject(IUnknown **out) = 0;

  protected:
    ~IZRelationContext() = default;
};

// The object that controls a transformed geometry adapter: it holds the source geometry and
// the placement.
struct IZMatrixSource : IUnknown {
    // 3: the source geometry's interface iid, with a reference.
    virtual HRESULT GetSourceInterface(REFIID iid, void **out) = 0;
    // 7: fills the transform that places the source geometry; a source that writes nothing
    // leaves what the caller put there.
    virtual HRESULT GetTransform(Transform3d *transform) = 0;

  protected:
    ~IZMatrixSource() = default;
};

struct IZStyleHolder : IUnknown {
    virtual HRESULT SetStyle(IZStyle *style) = 0; // 3: null drops the style
    virtual HRESULT GetStyle(IZStyle **out) = 0;  // 4: null (and S_OK or S_FALSE) when none

  protected:
    ~IZStyleHolder() = default;
};

struct IZStyleManager : IUnknown {
    // 3: the style of that class with that name (exact spelling); ZFW_E_NOOBJECT when none.
    virtual HRESULT FindStyle(BSTR name, REFCLSID style_class, IZStyle **out) = 0;
    // 4: the style's name, a wide text with its terminator, into buffer; *bytes holds the
    // buffer's size in bytes and receives the size the name needs. A null buffer asks for the
    // size only; a buffer too small answers E_INVALIDARG. E_INVALIDARG for a style of no
    // manager of ours.
    virtual HRESULT GetStyleName(IZStyle *style, OLECHAR *buffer, ULONG *bytes) = 0;
    // 5: takes a new style made from changed data (by ZCoCreateInstance of its class) into the
    // document, owned by the style it was derived from (old_style, may be null) and named
    // after it, and hands out the style to use in its place: the new one.
    virtual HRESULT RegisterStyle(IZStyle *old_style, IUnknown *new_style, IZStyle **out) = 0;
    // 14: the current style of a style class; ZFW_E_NOOBJECT when the class has none.
    virtual HRESULT GetCurrentStyle(REFCLSID style_class, IZStyle **out) = 0;

  protected:
    ~IZStyleManager() = default;
};

struct IZStyleMembers : IUnknown {
    // 4: the holder joins the style's members (and leaves those of the document's other
    // styles); a holder that answers IZStyleHolder is given the style.
    virtual HRESULT AddMember(IUnknown *holder) = 0;

  protected:
    ~IZStyleMembers() = default;
};

// The data block of a 3D style and its records, allocated with the task allocator (CoGetMalloc).
// The colour record: flags (bits 0 and 1 set when made, bits 2 and 3 a code 0 to 2), packed RGB
// (red in the low byte), two shorts and a positive factor.
struct ZStyleColor {
    DWORD flags;
    DWORD color;
    SHORT short1;
    SHORT short2;
    float factor;
};
static_assert(sizeof(ZStyleColor) == 16);

// The material record: flags, then fifteen floats: the material colour (red, green, blue),
// triples A, B and C, values D and E, and a last word.
struct ZStyleMaterial {
    DWORD flags;
    float values[15];
};
static_assert(sizeof(ZStyleMaterial) == 64);

// flag 0 or 1, mode 0 to 11; records may be missing (null). The third record belongs to the
// block; no style operation reads it, and styles keep none.
struct ZStyle3dData {
    DWORD flag;
    DWORD mode;
    ZStyleColor *color;
    ZStyleMaterial *material;
    void *third;
};

// A light of a view style: its colour (each 0 to 1) and two angles in radians.
struct ZViewLight {
    float red;
    float green;
    float blue;
    float angle1;
    float angle2;
};
static_assert(sizeof(ZViewLight) == 20);

// The data block of a view style (task allocator): mode 0 to 11, choice12 0 to 3, choice48 0
// to 2, the ambient colour and value52 0 to 1; the light array of light_count entries belongs to
// the block (task allocator; null when there are none).
struct ZViewStyleData {
    DWORD word0;
    DWORD mode;
    LONG value8;
    DWORD choice12;
    LONG value16;
    LONG value20;
    LONG value24;
    DWORD light_count;
    ZViewLight *lights;
    float ambient[3];
    DWORD choice48;
    float value52;
};

// A style's data (IZStyle3dData for 3D styles: the block is a ZStyle3dData; IZViewStyleData for
// view styles: a ZViewStyleData).
struct IZStyleData : IUnknown {
    // 3: fills the block *block names (its records or lights are replaced by copies of the
    // style's), first allocating the block when *block is null.
    virtual HRESULT ReadData(void **block) = 0;
    // 4: the style's data becomes a copy of the block's.
    virtual HRESULT WriteData(const void *block) = 0;
    // 5: tells the style what changed against its owner style (a difference mask).
    virtual HRESULT NotifyChange(const DWORD *mask) = 0;

  protected:
    ~IZStyleData() = default;
};

struct IZOwnedObject : IUnknown {
    // 3: the owner (its controlling unknown) takes the object, under the relation type of the
    // owner's relationship host.
    virtual HRESULT SetOwner(IUnknown *owner) = 0;
    // 4: the owner gives the object up; S_FALSE when it was not the object's owner.
    virtual HRESULT ClearOwner(IUnknown *owner) = 0;
    // 7: the object's owner under a relation type, with a reference; S_FALSE and null when it
    // has none.
    virtual HRESULT GetOwner(REFGUID relation, IUnknown **owner) = 0;

  protected:
    ~IZOwnedObject() = default;
};
