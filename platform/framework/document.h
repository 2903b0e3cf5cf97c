// The document model inside the framework stand-in (not part of its interface).
//
//   zfw_document   one loaded document; it owns everything below as parts counted through it
//   zfw_class      a class: its members, its extent and extent key, its attribute definitions
//   zfw_member     a member of a class, with its values in every object of the class
//   zfw_object     an object: its row of its class's values, served as automation properties
//                  and attribute sets
//   zfw_id_index   the document's objects by id
//   zfw_owner      an owner of graphics: the root (which binds the document's members), the
//                  default owner, the owners of views
//   zfw_view       a view over an owner
//   zfw_style      a style (its own object, stored in the document with a reference)
//   zfw_style_manager  the document member "StyleManager": styles by class and name
//   zfw_new_document, zfw_finish_document   what the loader calls around filling a document
//
// A reference on any part is a reference on its document, so an object handed out keeps the
// whole document alive, identities stay fixed and the document never counts references on
// its own parts (a DISPATCH value that names another object holds a plain pointer).
#pragma once

#include "platform/framework/interfaces.h"
#include "platform/framework/persist.h"
#include "platform/framework/vtd.h"

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

class zfw_document;
class zfw_class;
class zfw_object;
class zfw_owner;
class zfw_style;
class zfw_style_manager;

// The stand-in's object behind an interface pointer, or null when it is not one of ours. Found
// by identity (the object's IUnknown): asking a foreign object for an interface of our own
// would reach whatever it hands unknown requests to (the geometry type objects attach their
// extension for them).
zfw_object *zfw_object_of(IUnknown *unknown);
zfw_document *zfw_document_of(IUnknown *unknown);
zfw_owner *zfw_owner_of(IUnknown *unknown);
// The document that stores an object (loaded from its file or stored since) or whose part
// (owner, view, style manager) it is, or null.
zfw_document *zfw_document_storing(IUnknown *object);
// The document whose owner, view or style manager this identity is, or null.
zfw_document *zfw_document_of_part(IUnknown *identity);
// The owner above object (objcore's parent lookup), or null.
zfw_owner *zfw_parent_of(IUnknown *object);
// Forgets a field that ZObjAttach made name an owner of a live document.
void zfw_forget_field(IUnknown **field);
zfw_style *zfw_style_of(IUnknown *unknown);

// A new style of class cls (one of the style classes of interfaces.h) with the creator's
// reference; null when memory runs out. It belongs to no document until a style manager takes
// it.
zfw_style *zfw_new_style(REFCLSID cls);

// One member's value in one object; which field holds it follows the member's VARTYPE.
union zfw_value {
    double r8; // VT_R8 and VT_DATE; first, so that a value-initialised value is all zero
    SHORT i2;
    LONG i4;
    float r4;
    VARIANT_BOOL boolean;
    BYTE ui1;
    ULONG ui4;
    INT integer;
    BSTR text;          // held by the document's strings
    const char *narrow; // VT_PTR, likewise
    IDispatch *dispatch;
    IUnknown *unknown;
    ZObjectId target; // DISPATCH and UNKNOWN until every object of the document is known
};

// Elements of a class collection or member collection.
class zfw_list final : public com_part<IZMetaCollection> {
  public:
    explicit zfw_list(IUnknown *owner);
    HRESULT NewEnum(IEnumUnknown **elements) override;
    HRESULT GetCount(LONG *count) override;

    std::shared_ptr<std::vector<IUnknown *>> items;

  private:
    void *com_interface(REFIID iid) override;
};

class zfw_member final : public com_part<IZMetaMember> {
  public:
    explicit zfw_member(IUnknown *owner) : com_part(owner) {}
    HRESULT IsDynamic(BOOL *dynamic) override;
    HRESULT IsRequired(BOOL *required) override;
    HRESULT GetName(BSTR *name) override;
    HRESULT GetValueType(VARTYPE *type) override;

    std::string name;
    std::u16string wide_name;
    VARTYPE type = VT_EMPTY;
    bool required = false;
    bool dynamic = false;
    std::size_t index = 0; // position in the class, from 0
    LONG attribute_id = 0; // dynamic members: 1, 2, ... in member order
    // The member's values by row (the object's position in its class); present tells which
    // objects have one.
    std::vector<zfw_value> values;
    std::vector<bool> present;

    // The DISPID of a static member's property.
    DISPID dispid() const { return static_cast<DISPID>(index + 1); }

  private:
    void *com_interface(REFIID iid) override;
};

class zfw_extent final : public com_part<IZExtentDescription> {
  public:
    zfw_extent(IUnknown *owner, const zfw_class &cls) : com_part(owner), cls_(cls) {}
    HRESULT GetContents(IUnknown **contents) override;
    HRESULT GetContentKind(LONG *kind) override;

  private:
    void *com_interface(REFIID iid) override;
    const zfw_class &cls_;
};

// The extent key of a class: nothing but an identity.
class zfw_extent_key final : public com_part<IUnknown> {
  public:
    using com_part::com_part;

  private:
    void *com_interface(REFIID iid) override;
};

class zfw_definitions final : public com_part<IZAttributeDefinitions> {
  public:
    zfw_definitions(IUnknown *owner, const zfw_class &cls) : com_part(owner), cls_(cls) {}
    HRESULT FindAttribute(const char *name, LONG *id) override;
    HRESULT GetDefinitionData(ULONG_PTR data[4]) override;

    // The descriptor word of the sets these definitions describe. In line: each bind and value
    // read of a set compares it.
    ULONG_PTR descriptor() const {
        return reinterpret_cast<ULONG_PTR>(static_cast<const IZAttributeDefinitions *>(this));
    }

  private:
    void *com_interface(REFIID iid) override;
    const zfw_class &cls_;
};

class zfw_class final : public com_part<IZMetaClass> {
  public:
    explicit zfw_class(IUnknown *owner);
    HRESULT GetMembers(IZMetaCollection **members) override;
    HRESULT GetName(BSTR *name) override;
    HRESULT GetExtentKey(IUnknown **key) override;

    const zfw_member *find_static(LPCOLESTR name) const;
    // A new row without values for an object of the class: its position.
    std::uint32_t add_row();

    std::string name;
    std::u16string wide_name;
    bool ids_extent = false;
    std::vector<std::unique_ptr<zfw_member>> members;
    std::vector<const zfw_member *> dynamic_members; // by attribute id - 1
    zfw_list member_list;
    zfw_extent extent;
    zfw_extent_key extent_key;
    zfw_definitions definitions;
    std::uint32_t rows = 0;                             // objects of the class
    std::shared_ptr<std::vector<IUnknown *>> objects;   // in the document's order
    std::shared_ptr<std::vector<ZObjectId>> object_ids; // the same order

  private:
    void *com_interface(REFIID iid) override;
};

class zfw_attribute_set final : public com_part<IZAttributeSet> {
  public:
    zfw_attribute_set(IUnknown *owner, const zfw_object &object) : com_part(owner), object_(object) {}
    HRESULT GetDefinitions(IZAttributeDefinitions **definitions) override;
    HRESULT GetValue(ULONG_PTR descriptor, LONG id, void **value) override;

  private:
    void *com_interface(REFIID iid) override;
    const zfw_object &object_;
};

// Its references are its document's, as a part's are; it counts them itself, without a pointer
// of a part's own, so that an object fills one cache line: rows read objects one after another,
// and lookups one here and one there.
class alignas(64) zfw_object final : public IDispatch {
  public:
    // The object of the class's row; its document holds it (objects are never copied).
    zfw_object(zfw_document &document, zfw_class &cls, ZObjectId id, std::uint32_t row);
    HRESULT GetTypeInfoCount(UINT *count) override;
    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo **out) override;
    HRESULT GetIDsOfNames(REFIID reserved, LPOLESTR *names, UINT count, LCID locale, DISPID *ids) override;
    HRESULT Invoke(DISPID member, REFIID reserved, LCID locale, WORD flags, DISPPARAMS *params, VARIANT *result,
                   EXCEPINFO *exception, UINT *bad_argument) override;
    // IUnknown and IDispatch, counted on the document without a call through its table: each
    // row read asks its object for an interface and gives it back.
    HRESULT QueryInterface(REFIID iid, void **out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    IUnknown *unknown() { return static_cast<IDispatch *>(this); }
    // Its value of a member of its class, or null when it has none.
    const zfw_value *value(const zfw_member &member) const {
        return member.present[row] ? &member.values[row] : nullptr;
    }

    zfw_document &document;
    zfw_class &cls;
    const ZObjectId id;
    const std::uint32_t row; // its values' position in the class's members
    LONG id_references = 0;  // what IZPersistManager slot 19 counted on its id, less slot 20
    zfw_attribute_set attributes;
};

// Whether type is zfw_object's, by the full comparison (zfw_as_object's other case).
bool zfw_same_type_as_object(const std::type_info &type);

// The object itself when the pointer is one of ours, else null: the class is final and has one
// IUnknown, so a pointer whose dynamic type it is points at that IUnknown (a type comparison,
// cheaper than a cast search). The type information's address answers for ours without a call;
// only other pointers take the full comparison. Other pointers to ours: zfw_object_of.
inline zfw_object *zfw_as_object(IUnknown *unknown) {
    const std::type_info &type = typeid(*unknown);
    if (&type == &typeid(zfw_object))
        return static_cast<zfw_object *>(unknown);
    return zfw_same_type_as_object(type) ? static_cast<zfw_object *>(unknown) : nullptr;
}

class zfw_metadata final : public com_part<IZMetadataManager> {
  public:
    explicit zfw_metadata(IUnknown *owner) : com_part(owner), classes(owner) {}
    HRESULT GetClasses(IZMetaCollection **out) override;

    zfw_list classes;

  private:
    void *com_interface(REFIID iid) override;
};

class zfw_extent_manager final : public com_part<IZExtentManager> {
  public:
    zfw_extent_manager(IUnknown *owner, const zfw_document &document) : com_part(owner), document_(document) {}
    HRESULT GetExtent(IUnknown *key, LONG flags, IUnknown **extent) override;

  private:
    void *com_interface(REFIID iid) override;
    const zfw_document &document_;
};

// An IDispatch without members: what scripts see of owners and of the application.
template <class Base>
class zfw_plain_dispatch : public Base {
  public:
    HRESULT GetTypeInfoCount(UINT *count) override {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **out) override {
        if (out)
            *out = nullptr;
        return DISP_E_BADINDEX;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR *, UINT count, LCID, DISPID *ids) override {
        for (UINT i = 0; ids && i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *, UINT *) override {
        return DISP_E_MEMBERNOTFOUND;
    }

  protected:
    using Base::Base;
};

// Members are identities (IUnknown, no reference of their own: the document keeps one on each
// stored object), in the order they joined.
class zfw_owner final : public zfw_plain_dispatch<com_part<IZOwner, IDispatch>> {
  public:
    zfw_owner(IUnknown *owner, zfw_document &document, bool root);
    ~zfw_owner();
    HRESULT BindMember(const ZMemberRoadmap *roadmap, REFIID iid, void **out) override;
    HRESULT GetMemberRoute(IUnknown *member, ZMemberRoadmap *roadmap) override;
    HRESULT IsGroup() override { return S_FALSE; }
    HRESULT IsMember(IUnknown *object) override;
    HRESULT GetMemberCount(LONG *count) override;
    HRESULT EnumMembers(IEnumUnknown **members) override;
    HRESULT AddMember(IUnknown *object, LONG flag) override;
    HRESULT AddMembers(LONG count, IUnknown **objects) override;
    HRESULT RemoveMember(IUnknown *object) override { return RemoveMembers(1, &object); }
    HRESULT RemoveMembers(LONG count, IUnknown **objects) override;
    HRESULT RemoveAllMembers() override;
    HRESULT MoveMember(LONG placement, IUnknown *member, IUnknown *reference) override;
    HRESULT SetMemberSource(IUnknown *) override { return E_NOTIMPL; }
    HRESULT EnumMemberSource(DWORD, IEnumUnknown **out) override;

    IUnknown *unknown() { return static_cast<IZOwner *>(this); }
    void remove(IUnknown *member);

    zfw_document &document;
    std::vector<IUnknown *> members;

  private:
    void *com_interface(REFIID iid) override;
    bool root_;
};

// A view over an owner, a style holder (its view style), its context, graphic view and display
// manager (views.cpp). Window points map to model points as x0 + x * scale, y0 - y * scale.
class zfw_view final : public com_part<IZView, IZStyleHolder, IZViewContext, IZGraphicView, IZDisplayManager> {
  public:
    zfw_view(IUnknown *owner, zfw_owner &graphics) : com_part(owner), graphics(graphics) {}
    HRESULT GetWindow(HWND *out) override;
    HRESULT GetViewType(ULONG *out) override;
    HRESULT GetGraphicsOwner(IUnknown **owner) override;
    HRESULT SetStyle(IZStyle *style) override;
    HRESULT GetStyle(IZStyle **out) override;
    HRESULT GetSelectSetHolder(IUnknown **holder) override;
    HRESULT Locate(const ZViewLocateRequest *request, DWORD reserved, IUnknown *array) override;
    HRESULT WindowToModel(LONG count, const POINT *points, Point3d *model) override;
    HRESULT ModelToWindow(LONG count, const Point3d *model, POINT *points) override;
    HRESULT Update(DWORD first, DWORD second) override;

    IUnknown *unknown() { return static_cast<IZView *>(this); }

    zfw_owner &graphics;
    com_ptr<IZStyle> style;
    HWND window = nullptr;
    ULONG type = 0;
    double x0 = 0, y0 = 0, scale = 1;
    std::vector<std::vector<com_ptr<IUnknown>>> locate_hits; // owners entered, then the graphic
    std::vector<std::array<double, 8>> locate_criteria;      // kind, point, other, tolerance
    LONG updates = 0;

  private:
    void *com_interface(REFIID iid) override;
};

// A style of one class: its name, its data (the ZStyle3dData fields of a 3D style, the
// ZViewStyleData fields and lights of a view style), the holders that are its members
// (identities), the style it was derived from, and the change masks it was told of.
class zfw_style final : public com_object<IZStyle, IZStyleMembers, IZStyleData, IZOwnedObject, IZPersistObject> {
  public:
    explicit zfw_style(REFCLSID cls);
    // Its own interfaces, else those its registered extensions answer (helper.h).
    HRESULT QueryInterface(REFIID iid, void **out) override;
    HRESULT BeginDraw(ZDrawRequest *request) override;
    HRESULT EndDraw(ZDrawRequest *request) override;
    HRESULT AddMember(IUnknown *holder) override;
    HRESULT ReadData(void **block) override;
    HRESULT WriteData(const void *block) override;
    HRESULT NotifyChange(const DWORD *mask) override;
    // A style's owner is the style it was derived from, fixed by its manager.
    HRESULT SetOwner(IUnknown *) override { return E_NOTIMPL; }
    HRESULT ClearOwner(IUnknown *) override { return E_NOTIMPL; }
    HRESULT GetOwner(REFGUID relation, IUnknown **owner) override;
    HRESULT GetClassID(CLSID *out) override;
    void *GetObjectAddress() override { return this; }
    HRESULT Transfer(ZArchiveBlock *) override { return E_NOTIMPL; }
    HRESULT TransferWithHeader(ZArchiveBlock *) override { return E_NOTIMPL; }
    HRESULT Clone(IUnknown *, IUnknown **) override { return E_NOTIMPL; }
    HRESULT Reserved() override { return S_OK; }

    IUnknown *unknown() { return static_cast<IZStyle *>(this); }

    const CLSID cls;
    std::u16string name;
    DWORD flag = 0;
    DWORD mode = 0;
    std::optional<ZStyleColor> color;
    std::optional<ZStyleMaterial> material;
    ZViewStyleData view{}; // its lights pointer stays null: the lights are kept below
    std::vector<ZViewLight> lights;
    std::vector<IUnknown *> members;
    com_ptr<IUnknown> owner_style;
    std::vector<DWORD> changes;
    zfw_style_manager *manager = nullptr; // the manager that took it; null once its document ends

  private:
    ~zfw_style() override;
    void *com_interface(REFIID iid) override;
};

class zfw_style_manager final : public com_part<IZStyleManager, IZOwner> {
  public:
    zfw_style_manager(IUnknown *owner, zfw_document &document) : com_part(owner), document_(document) {}
    HRESULT FindStyle(BSTR name, REFCLSID style_class, IZStyle **out) override;
    HRESULT GetStyleName(IZStyle *style, OLECHAR *buffer, ULONG *bytes) override;
    HRESULT RegisterStyle(IZStyle *old_style, IUnknown *new_style, IZStyle **out) override;
    HRESULT GetCurrentStyle(REFCLSID style_class, IZStyle **out) override;
    HRESULT BindMember(const ZMemberRoadmap *roadmap, REFIID iid, void **out) override;
    HRESULT GetMemberRoute(IUnknown *, ZMemberRoadmap *) override { return E_NOTIMPL; }
    HRESULT IsGroup() override { return S_FALSE; }
    HRESULT IsMember(IUnknown *object) override;
    HRESULT GetMemberCount(LONG *count) override;
    HRESULT EnumMembers(IEnumUnknown **members) override;
    // Styles join and leave through the manager's own operations.
    HRESULT AddMember(IUnknown *, LONG) override { return E_NOTIMPL; }
    HRESULT AddMembers(LONG, IUnknown **) override { return E_NOTIMPL; }
    HRESULT RemoveMember(IUnknown *) override { return E_NOTIMPL; }
    HRESULT RemoveMembers(LONG, IUnknown **) override { return E_NOTIMPL; }
    HRESULT RemoveAllMembers() override { return E_NOTIMPL; }
    HRESULT MoveMember(LONG, IUnknown *, IUnknown *) override { return E_NOTIMPL; }
    HRESULT SetMemberSource(IUnknown *) override { return E_NOTIMPL; }
    HRESULT EnumMemberSource(DWORD, IEnumUnknown **out) override {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }

    IUnknown *unknown() { return static_cast<IZStyleManager *>(this); }
    // Takes the style into the document (stored under no owner, so it has an id).
    HRESULT take(zfw_style *style);
    // The holder joins style's members and leaves those of every other style.
    void join(zfw_style *style, IUnknown *holder);

    std::vector<com_ptr<IZStyle>> styles;      // in the order taken
    std::map<CLSID, com_ptr<IZStyle>> current; // by style class

  private:
    void *com_interface(REFIID iid) override;
    zfw_document &document_;
};

// The document's command manager: it records the calls.
class zfw_command_manager final : public com_part<IZCommandManager> {
  public:
    using com_part::com_part;
    HRESULT EndCommand() override;
    HRESULT StopCommand() override;

    std::vector<std::string> calls; // "end", "stop"

  private:
    void *com_interface(REFIID iid) override;
};

// Objects by id. Ids from 0 up to a bound that grows with the count (a document's ids are
// mostly dense) index a table of their objects directly; others are kept by open addressing
// with linear probing over a table at most half full.
class zfw_id_index {
  public:
    zfw_object *find(ZObjectId id) const {
        if (zfw_object *object = find_direct(id))
            return object;
        return slots_.empty() ? nullptr : find_hashed(id);
    }
    // The object when its id is in the direct table, else null (it may still be hashed).
    zfw_object *find_direct(ZObjectId id) const {
        return id >= 0 && static_cast<std::size_t>(id) < direct_.size() ? direct_[static_cast<std::size_t>(id)]
                                                                        : nullptr;
    }
    // Adds object under its id: false when the id is taken.
    bool add(zfw_object *object);
    ZObjectId max_id() const { return max_id_; }

  private:
    zfw_object *find_hashed(ZObjectId id) const;
    bool add_hashed(zfw_object *object);
    std::size_t slot(ZObjectId id) const;
    std::size_t free_slot(ZObjectId id) const; // id's slot, or the empty one it would take
    std::vector<zfw_object *> direct_;         // by id; null where no object has the id
    std::vector<zfw_object *> slots_;
    std::uint64_t magic_ = 0; // 2^64 / the number of slots, rounded up
    std::size_t count_ = 0;   // objects in both tables
    std::size_t hashed_ = 0;  // in the hashed one
    ZObjectId max_id_ = 0;
};

// Texts hashed by their bytes, found by any string view.
struct zfw_text_hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

class zfw_view_list final : public com_part<IZViewCollection> {
  public:
    zfw_view_list(IUnknown *owner, zfw_document &document) : com_part(owner), document_(document) {}
    HRESULT GetCount(LONG *count) override;
    HRESULT Item(VARIANT index, IUnknown **view) override;

  private:
    void *com_interface(REFIID iid) override;
    zfw_document &document_;
};

class zfw_document final : public com_object<IZPersistManager, IZDocumentViewOps, IZDocumentFrame> {
  public:
    zfw_document();
    HRESULT GetCommandManagerCarrier(IUnknown **carrier) override;
    HRESULT GetViews(IZViewCollection **views) override;
    HRESULT GetDefaultOwner(IUnknown **owner) override;
    HRESULT StoreObject(IUnknown *object, void *reserved, IUnknown *owner, const BYTE reserved16[16]) override;
    HRESULT GetObjectId(IUnknown *object, ZObjectId *id, void *reserved) override;
    HRESULT ReleaseObjectId(ZObjectId id, void *reserved) override;
    HRESULT GetObject(ZObjectId id, REFIID iid, void **out) override;
    HRESULT TransferToView(IEnumUnknown *objects, IUnknown *view) override;
    HRESULT TransferFromView(IEnumUnknown *objects, IUnknown *view) override;

    IUnknown *unknown() { return static_cast<IZPersistManager *>(this); }
    zfw_object *find(ZObjectId id) const { return by_id.find(id); }
    // Stores object (an identity) as the last member of owner (one of this document's owners),
    // moving it from the owner it had here. E_INVALIDARG for an object of another document.
    HRESULT place(IUnknown *object, zfw_owner &owner);
    zfw_owner *owner_of(IUnknown *object) const; // of a stored object, or null
    zfw_owner &add_owner();
    zfw_view &add_view(zfw_owner &graphics);
    // Fields that ZObjAttach made name one of this document's owners: they are cleared when
    // the document ends.
    std::vector<IUnknown **> attached_fields;

    std::vector<std::unique_ptr<zfw_class>> classes;
    std::deque<zfw_object> objects; // the file's order
    zfw_id_index by_id;
    // The texts of BSTR and PTR values, each once: a PTR value points at the key, a BSTR value
    // is the mapped string (made by keep_text when a BSTR value first has the text).
    std::unordered_map<std::string, BSTR, zfw_text_hash, std::equal_to<>> strings;
    // A string of the document's own, laid out as a BSTR in the blocks that the document keeps
    // until it ends, one after the other (the strings of objects read in order lie together);
    // it is never freed on its own. Null when memory runs out.
    BSTR keep_text(const OLECHAR *text, UINT length);
    // Objects of other components stored in the document, by identity (their IUnknown), each
    // with a reference, and their ids, which follow the loaded objects' ids.
    std::unordered_map<IUnknown *, ZObjectId> stored_ids;
    std::unordered_map<ZObjectId, com_ptr<IUnknown>> stored;
    // Stored objects' foreign owners (with a reference) and owners of ours, by identity.
    std::unordered_map<IUnknown *, com_ptr<IUnknown>> foreign_owners;
    std::unordered_map<IUnknown *, zfw_owner *> our_owners;
    // The references IZPersistManager slot 19 counted on the id of a stored object of another
    // component and slot 20 gave back (a loaded object counts its own).
    std::unordered_map<ZObjectId, LONG> id_references;
    // The document's master group (GetMasterGroup), with a reference; null when none is set.
    com_ptr<IUnknown> master_group;
    zfw_metadata metadata;
    zfw_extent_manager extents;
    zfw_owner root;
    zfw_owner default_owner;
    std::deque<std::unique_ptr<zfw_owner>> other_owners;
    std::deque<std::unique_ptr<zfw_view>> views; // the first shows the default owner
    zfw_style_manager style_manager;
    zfw_command_manager command_manager;
    zfw_view_list view_list;
    std::vector<zfw_view_operation> view_operations;

  private:
    ~zfw_document() override;
    void *com_interface(REFIID iid) override;
    HRESULT object_id(IUnknown *object, ZObjectId *id); // GetObjectId's other cases
    HRESULT release_id(ZObjectId id);                   // ReleaseObjectId's

    std::vector<std::unique_ptr<std::byte[]>> text_blocks_; // keep_text's, the last filling
    std::size_t text_used_ = 0, text_size_ = 0;             // of the last, in bytes
};

// A new empty document with the creator's reference.
zfw_document *zfw_new_document();
// Records that the object (an identity) is stored in document, or no longer (null); the
// persistence library finds an object's document through it.
void zfw_note_stored(IUnknown *object, zfw_document *document);
// Fills the element lists of a document whose classes and objects are complete.
void zfw_finish_document(zfw_document &document);
