// The CAD framework's interfaces that our components call, as our stand-in serves them over one
// in-memory document model (platform/framework).
//
//   IZApplication          the running application: its active document, its document opener
//   IZDocumentOpener       opens a document file, which becomes the active document
//   IZPersistManager       a document's objects by object id (answered by the document)
//   IZMemberBinder         the document's named members ("ExtentManager", "MetadataManager")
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
//
// Operations are declared in the order of the framework's interfaces; the comment before each
// gives its position there (IUnknown's three operations are positions 0 to 2). Positions not
// listed are operations nobody calls yet. Every operation returns an HRESULT; out interfaces
// come with a reference and out BSTRs belong to the caller.
#pragma once

#include "platform/com/oleauto.h"

// A document's object id: unique in the document, 1 or above.
using ZObjectId = LONG;

class ZMemberRoadmap;
struct IZMetaCollection;
struct IZAttributeDefinitions;
struct Transform3d; // the geometry library's transform (platform/geomlib/linalg1.h)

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
// {87748BFA-BEEA-413D-82C8-7EA908835D56}
inline constexpr IID IID_IZDocumentOpener{0x87748bfa, 0xbeea, 0x413d, {0x82, 0xc8, 0x7e, 0xa9, 0x08, 0x83, 0x5d, 0x56}};
// {C4BAA002-D969-4D71-BA83-01DD35564B87}
inline constexpr IID IID_IZPersistManager{0xc4baa002, 0xd969, 0x4d71, {0xba, 0x83, 0x01, 0xdd, 0x35, 0x56, 0x4b, 0x87}};
// {BA70AE97-412D-4294-B93D-61C7EE927CC6}
inline constexpr IID IID_IZMemberBinder{0xba70ae97, 0x412d, 0x4294, {0xb9, 0x3d, 0x61, 0xc7, 0xee, 0x92, 0x7c, 0xc6}};
// {906D1B2B-1F24-4B1D-B2A5-10F85A238D33}
inline constexpr IID IID_IZMetadataManager{0x906d1b2b, 0x1f24, 0x4b1d, {0xb2, 0xa5, 0x10, 0xf8, 0x5a, 0x23, 0x8d, 0x33}};
// {C95D8473-F282-4CD8-B531-32ABC2619E7E}
inline constexpr IID IID_IZMetaCollection{0xc95d8473, 0xf282, 0x4cd8, {0xb5, 0x31, 0x32, 0xab, 0xc2, 0x61, 0x9e, 0x7e}};
// {77B92E64-7B7A-4E37-8565-C018C6C43290}
inline constexpr IID IID_IZMetaClass{0x77b92e64, 0x7b7a, 0x4e37, {0x85, 0x65, 0xc0, 0x18, 0xc6, 0xc4, 0x32, 0x90}};
// {2AC14BA8-31E1-428A-8736-6EADFB5F25DF}
inline constexpr IID IID_IZMetaMember{0x2ac14ba8, 0x31e1, 0x428a, {0x87, 0x36, 0x6e, 0xad, 0xfb, 0x5f, 0x25, 0xdf}};
// {7BCD7AE9-0033-4F25-AEE1-9E8ACB8FCEFA}
inline constexpr IID IID_IZExtentManager{0x7bcd7ae9, 0x0033, 0x4f25, {0xae, 0xe1, 0x9e, 0x8a, 0xcb, 0x8f, 0xce, 0xfa}};
// {1D4303D0-FEC2-4D90-9010-953AEC5C5285}
inline constexpr IID IID_IZExtentDescription{0x1d4303d0, 0xfec2, 0x4d90, {0x90, 0x10, 0x95, 0x3a, 0xec, 0x5c, 0x52, 0x85}};
// {AC076DB1-9841-4D2A-AEBB-9E1A0334A322}
inline constexpr IID IID_IZEnumObjectIds{0xac076db1, 0x9841, 0x4d2a, {0xae, 0xbb, 0x9e, 0x1a, 0x03, 0x34, 0xa3, 0x22}};
// {A3E1C0B6-5D0F-4E8A-9C52-6B1D2F7E4A10}
inline constexpr IID IID_IZExtension{0xa3e1c0b6, 0x5d0f, 0x4e8a, {0x9c, 0x52, 0x6b, 0x1d, 0x2f, 0x7e, 0x4a, 0x10}};
// {4F6B2D91-8C3A-4B7E-A1D5-2E9C7B3F6A82}
inline constexpr IID IID_IZRenderer{0x4f6b2d91, 0x8c3a, 0x4b7e, {0xa1, 0xd5, 0x2e, 0x9c, 0x7b, 0x3f, 0x6a, 0x82}};
// {D25A8E47-1B6C-4F93-8E0A-7C4D9B2E5F13}
inline constexpr IID IID_IZStyle{0xd25a8e47, 0x1b6c, 0x4f93, {0x8e, 0x0a, 0x7c, 0x4d, 0x9b, 0x2e, 0x5f, 0x13}};
// {7E93B4C2-6A1D-4D58-B7F0-3C8E2A9D1B64}
inline constexpr IID IID_IZRelationContext{0x7e93b4c2, 0x6a1d, 0x4d58, {0xb7, 0xf0, 0x3c, 0x8e, 0x2a, 0x9d, 0x1b, 0x64}};
// {E3A0F5C1-27B4-4D8E-9A63-5C1F0B7D2E48}
inline constexpr IID IID_IZRelations{0xe3a0f5c1, 0x27b4, 0x4d8e, {0x9a, 0x63, 0x5c, 0x1f, 0x0b, 0x7d, 0x2e, 0x48}};
// {0B6E4C7D-91A2-4F35-8D0E-A3C5B7192F64}
inline constexpr IID IID_IZMatrixSource{0x0b6e4c7d, 0x91a2, 0x4f35, {0x8d, 0x0e, 0xa3, 0xc5, 0xb7, 0x19, 0x2f, 0x64}};
// The owner of graphics and the holder of a graphic's semantics: known here by identifier only.
// {5D27C9E0-3F81-4B6A-A4D2-8E0B1C6F3A97}
inline constexpr IID IID_IZOwner{0x5d27c9e0, 0x3f81, 0x4b6a, {0xa4, 0xd2, 0x8e, 0x0b, 0x1c, 0x6f, 0x3a, 0x97}};
// {A84F1E26-6C0B-4D79-B3E5-27D9F0A4C158}
inline constexpr IID IID_IZSemanticHolder{0xa84f1e26, 0x6c0b, 0x4d79, {0xb3, 0xe5, 0x27, 0xd9, 0xf0, 0xa4, 0xc1, 0x58}};
// {6EC77090-EDCC-44AF-B4D6-646ADF256D95}
inline constexpr IID IID_IZAttributeSet{0x6ec77090, 0xedcc, 0x44af, {0xb4, 0xd6, 0x64, 0x6a, 0xdf, 0x25, 0x6d, 0x95}};
// {3646A95F-B49A-4E04-AC6D-9A1450666F53}
inline constexpr IID IID_IZAttributeDefinitions{0x3646a95f, 0xb49a, 0x4e04, {0xac, 0x6d, 0x9a, 0x14, 0x50, 0x66, 0x6f, 0x53}};

struct IZApplication : IUnknown {
    // 5: the active document (its IUnknown); ZFW_E_NODOCUMENT when none is open, or the
    // failure of the document the application was started with.
    virtual HRESULT GetActiveDocument(IUnknown **document) = 0;
    // 14: the object through which documents are opened; it answers IZDocumentOpener.
    virtual HRESULT GetDocumentOpener(IUnknown **opener) = 0;

  protected:
    ~IZApplication() = default;
};

struct IZDocumentOpener : IUnknown {
    // 3: opens the document file at path, which becomes the application's active document,
    // and hands it out when document is not null. On failure the active document stays, the
    // application reports the reason on standard error (where the real one shows a message
    // box) and the answer is ZFW_E_CANTOPEN, ZFW_E_BADDOCUMENT or E_INVALIDARG (no path).
    virtual HRESULT OpenDocument(BSTR path, IUnknown **document) = 0;

  protected:
    ~IZDocumentOpener() = default;
};

// The owner argument of IZPersistManager::StoreObject for an object stored under no owner.
inline IUnknown *const ZPERSIST_NO_OWNER = reinterpret_cast<IUnknown *>(std::uintptr_t(2));

struct IZPersistManager : IUnknown {
    // 17: stores an object of another component in the document, which keeps a reference on
    // it and on its owner (none for ZPERSIST_NO_OWNER or null) and gives it the next free id;
    // storing it again changes nothing. The reserved arguments are not used.
    virtual HRESULT StoreObject(IUnknown *object, void *reserved, IUnknown *owner,
                                const BYTE reserved16[16]) = 0;
    // 19: the id of one of the document's objects, loaded or stored (the persistent handle);
    // E_INVALIDARG for an object of no document of ours or of another document. reserved is
    // not used.
    virtual HRESULT GetObjectId(IUnknown *object, ZObjectId *id, void *reserved) = 0;
    // 20: gives a handle from 19 back. Ids stay fixed here, so it only checks the id:
    // ZFW_E_NOOBJECT when the document has none.
    virtual HRESULT ReleaseObjectId(ZObjectId id, void *reserved) = 0;
    // 21: the object with that id as interface iid (IUnknown or IDispatch for a loaded object,
    // whatever it answers for a stored one); ZFW_E_NOOBJECT when the document has none.
    virtual HRESULT GetObject(ZObjectId id, REFIID iid, void **out) = 0;

  protected:
    ~IZPersistManager() = default;
};

struct IZMemberBinder : IUnknown {
    // 3: the document member that the roadmap names, as interface iid: "ExtentManager"
    // (IZExtentManager) or "MetadataManager" (IZMetadataManager); DISP_E_MEMBERNOTFOUND for
    // another name.
    virtual HRESULT BindMember(const ZMemberRoadmap *roadmap, REFIID iid, void **out) = 0;

  protected:
    ~IZMemberBinder() = default;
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

// A draw request: the framework's record of one drawing pass. The target interface answers
// IZRenderer (target_iid names it; when it is IID_IZRenderer the target is the renderer).
struct ZDrawRequest {
    IUnknown *target;
    const IID *target_iid;
};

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
