// ZGraphic2dAuto: a 2D graphic for scripts and the exports; and ZObjectArrayEnum, the object
// enumeration its copy hands to the copy service.
#include "geom/autokit/autokit.h"
#include "geom/types/ginterfaces.h"
#include "groups/auto/grpmodule.h"
#include "platform/framework/objcore.h"
#include "platform/framework/objfactory.h"
#include "platform/framework/owner.h"
#include "platform/framework/persist.h"
#include "platform/framework/textconv.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

// ---- ZObjectArrayEnum ----

// An IEnumUnknown over an array of interface pointers whose elements pass through three
// callbacks: fetch (out cell or null to skip, array, count, position) answers 0 after one
// element and non-zero at the end; copy fills a destination cell from a source cell; release
// empties a cell.
class ZObjectArrayEnum final : public IEnumUnknown {
  public:
    using fetch_fn = HRESULT (*)(IUnknown **cell, IUnknown **array, ULONG count, ULONG *position);
    using copy_fn = void (*)(IUnknown **to, IUnknown *const *from);
    using release_fn = void (*)(IUnknown **cell);

    // A new enumerator with one reference over count cells copied from elements; null when
    // memory runs out.
    static ZObjectArrayEnum *make(REFIID iid, IUnknown *owner, IUnknown *const *elements, ULONG count,
                                  ULONG position = 0) {
        // The constructor sets the full count before the cells exist, so this function has to
        // finish the work before anyone else sees the object. An empty enumerator keeps a null
        // array.
        auto *e = new (std::nothrow) ZObjectArrayEnum(iid, owner, count, position);
        if (!e)
            return nullptr;
        if (count > 0 && !(e->array_ = new (std::nothrow) IUnknown *[count]())) {
            // Release walks count_ cells, so the count has to be zero before it runs on an object
            // whose array was not allocated.
            e->count_ = 0;
            e->Release();
            return nullptr;
        }
        for (ULONG i = 0; i < count; ++i)
            copy_element(&e->array_[i], &elements[i]);
        return e;
    }

    HRESULT QueryInterface(REFIID iid, void **out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // The identifier given to make decides which enumerator interface is answered besides
        // IUnknown, so one class can serve under another identifier with the same methods.
        if (iid != IID_IUnknown && iid != iid_)
            return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IEnumUnknown *>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        if (refs_ != 1)
            return --refs_;
        // The count stays at 1 during the teardown. The elements go first, then their array, and
        // the owner last, so it outlives the enumerator's hold on the elements.
        for (ULONG i = 0; i < count_; ++i)
            release_element(&array_[i]);
        delete[] array_;
        if (owner_)
            owner_->Release();
        delete this;
        return 0;
    }
    HRESULT Next(ULONG celt, IUnknown **cells, ULONG *fetched) override {
        if ((celt > 1 && !fetched) || !cells)
            return E_INVALIDARG;
        // The loop ends either with the request filled and S_OK, or at the end of the array with
        // S_FALSE. With 3 elements and the position at 2, Next(2) fills one cell, reports 1 and
        // returns S_FALSE. Cells past the reported number are not written, and asking for zero
        // elements succeeds.
        ULONG filled = 0;
        HRESULT hr = S_OK;
        while (filled < celt && (hr = fetch_element(&cells[filled], array_, count_, &position_)) == S_OK)
            ++filled;
        if (fetched)
            *fetched = filled;
        return hr;
    }
    HRESULT Skip(ULONG n) override {
        // A null cell moves the position without taking a reference. Skipping 2 from position 2 of
        // 3 elements stops at 3 with S_FALSE.
        for (ULONG i = 0; i < n; ++i)
            if (HRESULT hr = fetch_element(nullptr, array_, count_, &position_); hr != S_OK)
                return hr;
        return S_OK;
    }
    HRESULT Reset() override {
        position_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumUnknown **out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (count_ == 0)
            return E_INVALIDARG;
        // The clone takes its own references on all elements, also those already passed, and
        // starts at the current position. Either enumerator can then move on or be released
        // without affecting the other.
        ZObjectArrayEnum *copy = make(iid_, owner_, array_, count_, position_);
        if (!copy)
            return E_OUTOFMEMORY;
        *out = copy;
        return S_OK;
    }

  private:
    ZObjectArrayEnum(REFIID iid, IUnknown *owner, ULONG count, ULONG position)
        : iid_(iid), owner_(owner), count_(count), position_(position) {
        if (owner_)
            owner_->AddRef();
    }
    ~ZObjectArrayEnum() = default;

    // The copy operation's element callbacks.
    static HRESULT fetch_element(IUnknown **cell, IUnknown **array, ULONG count, ULONG *position) {
        // The bounds are checked before anything is touched, so the position never passes count
        // and repeated calls at the end keep answering S_FALSE.
        if (*position >= count)
            return S_FALSE;
        if (cell)
            copy_element(cell, &array[*position]);
        ++*position;
        return S_OK;
    }
    static void copy_element(IUnknown **to, IUnknown *const *from) {
        *to = *from;
        // Null elements are allowed: they are copied as null and release_element passes over them
        // in the same way.
        if (*to)
            (*to)->AddRef();
    }
    static void release_element(IUnknown **cell) {
        if (*cell)
            (*cell)->Release();
        *cell = nullptr;
    }

    // The reference counted here belongs to the caller of make.
    LONG refs_ = 1;
    IID iid_;
    IUnknown *owner_;
    IUnknown **array_ = nullptr;
    ULONG count_;
    ULONG position_;
};

// A VARIANT argument that may be left out (VT_ERROR) as the type vt: S_FALSE when left out.
HRESULT optional_argument(const VARIANT &given, VARTYPE vt, VARIANT *out) {
    // The output is not touched when the argument is left out, so callers have to test for S_OK
    // before they read it.
    if (given.vt == VT_ERROR)
        return S_FALSE;
    // VariantChangeType clears its destination first, so the destination has to be a valid variant
    // by then. The types asked for in this file, VT_BOOL and VT_R8, own no memory, so callers need
    // no VariantClear.
    VariantInit(out);
    return VariantChangeType(out, &given, 0, vt);
}

// The persistent id of a graphic in its document (the reference taken is given back).
HRESULT graphic_id(IUnknown *graphic, ZObjectId *id) {
    com_ptr<IZPersistManager> persist;
    HRESULT hr = ZPersistGetManager(graphic, persist.put());
    if (FAILED(hr) || FAILED(hr = persist->GetObjectId(graphic, id, nullptr)))
        return hr;
    // The number stays valid for naming after the reference on it is given back, and the result of
    // that release becomes the result of the function.
    return persist->ReleaseObjectId(*id, nullptr);
}

// ---- ZGraphic2dAuto ----

class ZGraphic2dAuto final : public group_object<ZGraphic2dAuto, auto_variant::A> {
    using base = group_object<ZGraphic2dAuto, auto_variant::A>;

  public:
    using own_interface = IZGraphic2dAuto;
    static constexpr const CLSID &class_id = CLSID_ZGraphic2dAuto;
    static constexpr const IID &own_iid = IID_IZGraphic2dAuto;
    static constexpr const IID *modify_test_iid = nullptr;

    own_interface *own_face() { return &face_; }

  private:
    friend base;
    explicit ZGraphic2dAuto(IUnknown *outer) : base(outer), face_(this) {}

    struct face final : auto_face<IZGraphic2dAuto, ZGraphic2dAuto> {
        using auto_face::auto_face;
        // The methods work on the controlling object: when this object is aggregated, that is the
        // whole graphic and not just its automation part.
        IUnknown *graphic() const { return object->controlling(); }

        com_ptr<IZOwner> owner() const {
            com_ptr<IZOwner> out;
            // The result code is dropped on purpose: callers test the pointer, which stays empty
            // when there is no owner.
            GetOwnerOrGroup(graphic(), 1, IID_IZOwner, out.put_void());
            return out;
        }

        HRESULT get_Application(IDispatch **out) override {
            if (!out)
                return E_POINTER;
            *out = static_cast<IDispatch *>(ZGetApplicationObject(IID_IDispatch));
            return S_OK;
        }
        HRESULT get_Index(LONG *index) override;
        HRESULT get_LongName(VARIANT with_parent, LONG locale, BSTR *name) override;
        HRESULT get_Parent(IDispatch **out) override {
            if (!out)
                return E_POINTER;
            *out = nullptr;
            // A graphic with an owner reports that owner. One without falls back to the
            // application's active document.
            if (com_ptr<IZOwner> held = owner())
                return held->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(out));
            com_ptr<IZApplication> app;
            HRESULT hr = app_interface(IID_IZApplication, app.put_void());
            com_ptr<IUnknown> document;
            if (FAILED(hr) || FAILED(hr = app->GetActiveDocument(document.put())))
                return hr;
            return document->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(out));
        }
        HRESULT get_Type(LONG *type) override {
            com_ptr<IZPersistObject> persist = query<IZPersistObject>(graphic(), IID_IZPersistObject);
            CLSID clsid{};
            HRESULT hr = persist ? persist->GetClassID(&clsid) : E_NOINTERFACE;
            // The first 32 bits of the class identifier serve as the type number. Scripts see it
            // as signed, so a value with the top bit set reads as negative.
            if (SUCCEEDED(hr))
                *type = static_cast<LONG>(clsid.Data1);
            return hr;
        }
        HRESULT get_Is2d(SHORT *value) override {
            *value = 1;
            return S_OK;
        }
        HRESULT Reserved(VARIANT) override { return E_NOTIMPL; }
        HRESULT get_Position(LONG *position) override;
        HRESULT get_ShortName(VARIANT with_parent, BSTR *name) override;
        HRESULT get_Document(IDispatch **out) override {
            if (!out)
                return E_POINTER;
            *out = nullptr;
            com_ptr<IZPersistManager> persist;
            HRESULT hr = ZPersistGetManager(graphic(), persist.put());
            com_ptr<IZDocumentFrame> frame;
            if (FAILED(hr) || FAILED(hr = persist.query(IID_IZDocumentFrame, &frame)))
                return hr;
            return frame->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(out));
        }
        HRESULT TransferToView() override { return ApplyViewOperation(graphic(), 0); }
        HRESULT TransferFromView() override { return ApplyViewOperation(graphic(), 1); }
        HRESULT Delete() override { return NotifyObjectRemoved(identity_of(graphic()).get()); }
        HRESULT Move(double x1, double y1, double x2, double y2) override {
            // Only the difference of the two points counts: from (1, 1) to (4, 3) the graphic
            // moves by (3, 2).
            return transform(graphic(), la_translation_2d(x2 - x1, y2 - y1));
        }
        HRESULT Rotate(double angle) override { return transform(graphic(), la_rotation_2d(angle)); }
        HRESULT Scale(double factor, double cx, double cy) override {
            // The centre is taken to the origin, the scale applied there and the centre brought
            // back; without the two shifts the graphic would also drift. With factor 2 about x =
            // 3, a point at x = 5 goes to 2, then 4, then 7.
            Transform3d about = la_compose(la_compose(la_translation_2d(-cx, -cy), la_scale_2d(factor)),
                                           la_translation_2d(cx, cy));
            return transform(graphic(), about);
        }
        HRESULT Transform(const Transform3d *matrix) override {
            return matrix ? transform(graphic(), *matrix) : E_POINTER;
        }
        HRESULT Range2d(double *xlow, double *ylow, double *xhigh, double *yhigh) override {
            double box[6], flat[4];
            HRESULT hr = range(graphic(), box);
            if (FAILED(hr))
                return hr;
            // The outputs are written only after the range is known, so a failing call leaves the
            // caller's variables alone.
            la_box_2d(box, flat);
            *xlow = flat[0];
            *ylow = flat[1];
            *xhigh = flat[2];
            *yhigh = flat[3];
            return hr;
        }
        HRESULT Copy(VARIANT dx, VARIANT dy, IDispatch **out) override;
        HRESULT MirrorByLine(double x1, double y1, double x2, double y2, VARIANT copy, IDispatch **out) override;
        HRESULT ToEnd() override { return move_in_owner(1, nullptr); }
        HRESULT StepLater() override { return step(true); }
        HRESULT ToStart() override { return move_in_owner(0, nullptr); }
        HRESULT StepEarlier() override { return step(false); }
        HRESULT Select() override {
            com_ptr<IZSelectSet> selection;
            HRESULT hr = app_selection(selection.put());
            return FAILED(hr) ? hr : selection->AddObject(graphic());
        }

        // Modified, the transform applied through IZTransform, recompute.
        static HRESULT transform(IUnknown *target, const Transform3d &matrix) {
            // The target is a parameter because Copy and MirrorByLine also move a fresh copy with
            // this method, not just the graphic itself.
            com_ptr<IZTransform> t = query<IZTransform>(target, IID_IZTransform);
            if (!t)
                return E_NOINTERFACE;
            // The notice goes out before the geometry changes and the recompute comes after it. A
            // failure in either of the first two steps returns without recomputing.
            HRESULT hr = ZRelObjectModified(identity_of(target).get(), IID_IZTransform);
            if (FAILED(hr) || FAILED(hr = t->Transform(&matrix)))
                return hr;
            return ZRelRecompute();
        }
        static HRESULT range(IUnknown *target, double box[6]) {
            com_ptr<IZGraphic> g = query<IZGraphic>(target, IID_IZGraphic);
            if (!g)
                return E_NOINTERFACE;
            ZRangeStatus accuracy{};
            // Callers pass uninitialised arrays, so the box has to get a defined empty state
            // before GetRange sees it.
            la_box_empty(box);
            return g->GetRange(box, &accuracy);
        }
        HRESULT move_in_owner(LONG placement, IUnknown *reference) {
            com_ptr<IZOwner> held = owner();
            if (!held)
                return E_FAIL;
            // Placement 0 stands for the start and 1 for the end when reference is null. step uses
            // the same codes relative to a reference member.
            HRESULT hr = held->MoveMember(placement, identity_of(graphic()).get(), reference);
            return FAILED(hr) ? hr : ZRelRecompute();
        }
        HRESULT step(bool later);
        // The parent part of a name: slot 5 or 11 of the owner's IZGraphic2dAuto, when
        // with_parent converts to true; S_FALSE and null when there is none.
        template <class Ask>
        HRESULT parent_part(const VARIANT &with_parent, BSTR *part, Ask &&ask) {
            *part = nullptr;
            VARIANT flag;
            HRESULT hr = optional_argument(with_parent, VT_BOOL, &flag);
            // The result is tested before the flag, because flag holds nothing when the argument
            // was left out. An argument that cannot be converted is an error, while an omitted or
            // false one just means no parent part.
            if (hr != S_OK || flag.boolVal == VARIANT_FALSE)
                return FAILED(hr) ? hr : S_FALSE;
            com_ptr<IZGraphic2dAuto> parent;
            if (GetOwnerOrGroup(graphic(), 1, IID_IZGraphic2dAuto, parent.put_void()) != S_OK || !parent)
                return S_FALSE;
            // A parent that fails to name itself, or has an empty name, is treated as no parent,
            // so the graphic still gets its own name.
            if (FAILED(ask(parent.get(), part)) || SysStringLen(*part) == 0) {
                SysFreeString(*part);
                *part = nullptr;
                return S_FALSE;
            }
            return S_OK;
        }
    };

    face face_;
};

HRESULT ZGraphic2dAuto::face::get_Index(LONG *index) {
    if (!index)
        return E_POINTER;
    *index = -1;
    com_ptr<IZPersistObject> persist = query<IZPersistObject>(graphic(), IID_IZPersistObject);
    CLSID clsid{};
    HRESULT hr = persist ? persist->GetClassID(&clsid) : E_NOINTERFACE;
    com_ptr<IDispatch> parent;
    if (FAILED(hr) || FAILED(hr = get_Parent(parent.put())))
        return hr;
    // Since get_Parent can fall back to the active document, the members listed here may be the
    // document's own, provided it answers IZOwner.
    com_ptr<IZOwner> members = query<IZOwner>(parent.get(), IID_IZOwner);
    com_ptr<IEnumUnknown> items;
    if (!members || FAILED(hr = members->EnumMembers(items.put())))
        return members ? hr : E_NOINTERFACE;
    // Two interface pointers to one object can differ, so the comparison uses the identity
    // pointers of both sides.
    com_ptr<IUnknown> self = identity_of(graphic());
    LONG counted = 0;
    for (;;) {
        com_ptr<IUnknown> member;
        ULONG fetched = 0;
        if (items->Next(1, member.put(), &fetched) != S_OK || fetched != 1)
            break;
        com_ptr<IZPersistObject> theirs = query<IZPersistObject>(member.get(), IID_IZPersistObject);
        CLSID their_class{};
        if (!theirs || FAILED(theirs->GetClassID(&their_class)) || their_class != clsid)
            continue;
        // Members of another class, or without a class to ask for, are passed over, and counting
        // starts at 1. Among line, arc, line, the second line has index 2.
        ++counted;
        if (identity_of(member.get()).get() == self.get())
            break;
    }
    *index = counted;
    return S_OK;
}

HRESULT ZGraphic2dAuto::face::get_Position(LONG *position) {
    if (!position)
        return E_POINTER;
    // Unlike get_Index there is no fallback to the document: without an owner the call fails with
    // E_FAIL.
    com_ptr<IZOwner> held = owner();
    com_ptr<IEnumUnknown> items;
    HRESULT hr = held ? held->EnumMembers(items.put()) : E_FAIL;
    if (FAILED(hr))
        return hr;
    com_ptr<IUnknown> self = identity_of(graphic());
    LONG at = 0;
    for (;;) {
        com_ptr<IUnknown> member;
        ULONG fetched = 0;
        if (items->Next(1, member.put(), &fetched) != S_OK || fetched != 1)
            break;
        // Every member counts here, whatever its class. Among line, arc, line, the second line has
        // position 3, where get_Index gives 2.
        ++at;
        if (identity_of(member.get()).get() == self.get())
            break;
    }
    *position = at;
    return S_OK;
}

HRESULT ZGraphic2dAuto::face::get_LongName(VARIANT with_parent, LONG locale, BSTR *name) {
    if (!name)
        return E_POINTER;
    *name = nullptr;
    BSTR parent = nullptr;
    // The parent is asked with the same with_parent value, so it adds its own parent in turn and
    // the name grows to the whole chain of owners.
    HRESULT hr = parent_part(with_parent, &parent, [&](IZGraphic2dAuto *p, BSTR *part) {
        return p->get_LongName(with_parent, locale, part);
    });
    if (FAILED(hr))
        return hr;
    ZObjectId id = 0;
    com_ptr<IDispatch> dispatch;
    com_ptr<ITypeInfo> info;
    BSTR type = nullptr;
    // The steps are chained in one condition instead of returning early, because both strings have
    // to be freed at the end on success and on failure. SysFreeString accepts null, so it does not
    // matter how far the chain came.
    if (SUCCEEDED(hr = graphic_id(graphic(), &id)) &&
        SUCCEEDED(hr = graphic()->QueryInterface(IID_IDispatch, dispatch.put_void())) &&
        SUCCEEDED(hr = dispatch->GetTypeInfo(0, static_cast<LCID>(locale), info.put())) &&
        SUCCEEDED(hr = info->GetDocumentation(MEMBERID_NIL, &type, nullptr, nullptr, nullptr))) {
        // The text is the parent part, a backslash, the type name, a blank and the id. Parent part
        // "A 3", type B and id 12 give "A 3\B 12"; without a parent the result is "B 12".
        std::u16string text;
        if (parent)
            text.append(parent, SysStringLen(parent)).append(u"\\");
        text.append(type ? type : u"", SysStringLen(type)).append(u" ");
        // The digits are plain ASCII, so widening each char gives the right UTF-16 unit.
        for (char c : std::to_string(static_cast<long>(id)))
            text.push_back(static_cast<char16_t>(c));
        *name = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        hr = *name ? S_OK : E_OUTOFMEMORY;
    }
    SysFreeString(type);
    SysFreeString(parent);
    return hr;
}

HRESULT ZGraphic2dAuto::face::get_ShortName(VARIANT with_parent, BSTR *name) {
    if (!name)
        return E_POINTER;
    *name = nullptr;
    BSTR parent = nullptr;
    HRESULT hr = parent_part(with_parent, &parent,
                             [&](IZGraphic2dAuto *p, BSTR *part) { return p->get_ShortName(with_parent, part); });
    if (FAILED(hr))
        return hr;
    ZObjectId id = 0;
    char *ansi = nullptr;
    if (SUCCEEDED(hr = graphic_id(graphic(), &id)) && SUCCEEDED(hr = BstrToAnsi(parent, &ansi))) {
        // The parent part's bytes, a blank, at most ten digits and the end.
        std::size_t room = (ansi ? std::strlen(ansi) : 0) + 13;
        std::string text(room, '\0');
        int n = ansi ? std::snprintf(text.data(), room, "%s %u", ansi, static_cast<unsigned>(id))
                     : std::snprintf(text.data(), room, "%u", static_cast<unsigned>(id));
        // snprintf returns the length without the terminator, or a negative value on error. The
        // string is cut to that length, or to nothing after an error.
        text.resize(n > 0 ? std::min<std::size_t>(std::size_t(n), room - 1) : 0);
        hr = TCAllocBstrFromAnsi(text.c_str(), name);
    }
    SysFreeString(reinterpret_cast<BSTR>(ansi));
    SysFreeString(parent);
    return hr;
}

HRESULT ZGraphic2dAuto::face::Copy(VARIANT dx, VARIANT dy, IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    IUnknown *self = graphic();
    com_ptr<IZPersistManager> persist;
    HRESULT hr = ZPersistGetManager(self, persist.put());
    com_ptr<IZDocumentFrame> frame;
    if (FAILED(hr) || FAILED(hr = persist.query(IID_IZDocumentFrame, &frame)))
        return hr;
    // The document is entered below as both source and destination, so the copy stays in the
    // document of the original.
    com_ptr<IUnknown> document = identity_of(frame.get());
    com_ptr<IZOwner> root;
    if (FAILED(hr = GetDocumentRootOwner(self, root.put())))
        return hr;
    com_ptr<IZCopyOperation> copies;
    if (FAILED(hr = ZCoCreateInstance(CLSID_ZCopyOperation, nullptr, CLSCTX_INPROC_SERVER, IID_IZCopyOperation,
                                      copies.put_void(), 1)) ||
        FAILED(hr = copies->AddContainer(document.get(), document.get(), 0)) ||
        (root && FAILED(hr = copies->AddContainer(identity_of(root.get()).get(), identity_of(root.get()).get(), 0))))
        return hr;
    IUnknown *one = self;
    // The copy service takes its objects as an enumeration, so the single graphic is wrapped in
    // one. The enumerator holds its own reference on the graphic, and the local reference to the
    // enumerator is given back right after the call.
    auto *objects = ZObjectArrayEnum::make(IID_IEnumUnknown, nullptr, &one, 1);
    if (!objects)
        return E_OUTOFMEMORY;
    hr = ZRelPrepareCopy(objects, copies.get(), 0);
    objects->Release();
    com_ptr<IUnknown> copy;
    // The copy is looked up by its original, which works only once ZRelPrepareCopy has gone
    // through the objects.
    if (FAILED(hr) || FAILED(hr = copies->GetCopy(copy.put(), self, nullptr)))
        return hr;
    VARIANT x, y;
    HRESULT hx = optional_argument(dx, VT_R8, &x), hy = optional_argument(dy, VT_R8, &y);
    if (FAILED(hx) || FAILED(hy))
        return FAILED(hx) ? hx : hy;
    // An omitted offset counts as zero, so dx = 2 without dy shifts the copy by (2, 0). When both
    // are zero the transform is skipped, and with it the modification notice and the recompute.
    double by_x = hx == S_OK ? x.dblVal : 0.0, by_y = hy == S_OK ? y.dblVal : 0.0;
    if ((by_x != 0.0 || by_y != 0.0) && FAILED(hr = transform(copy.get(), la_translation_2d(by_x, by_y))))
        return hr;
    return copy->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(out));
}

HRESULT ZGraphic2dAuto::face::MirrorByLine(double x1, double y1, double x2, double y2, VARIANT copy, IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    VARIANT flag;
    HRESULT hr = optional_argument(copy, VT_BOOL, &flag);
    if (FAILED(hr))
        return hr;
    // There are three cases. With copy omitted the graphic itself is mirrored and returned; with
    // true a copy is mirrored and returned; with false the graphic is mirrored in place and *out
    // stays null.
    bool given = hr == S_OK, copied = given && flag.boolVal != VARIANT_FALSE;
    com_ptr<IDispatch> made;
    com_ptr<IUnknown> target(graphic());
    if (copied) {
        // VT_ERROR marks both offsets as left out, so Copy leaves the new graphic exactly on the
        // original and the mirror starts from the same place.
        VARIANT missing;
        missing.vt = VT_ERROR;
        missing.scode = DISP_E_PARAMNOTFOUND;
        if (FAILED(hr = Copy(missing, missing, made.put())))
            return hr;
        target = identity_of(made.get());
    }
    Transform3d mirror;
    // The line is passed as a direction and a point on it: (1, 1) and (4, 3) give direction (3, 2)
    // through (1, 1).
    if (la_line_mirror_2d({x2 - x1, y2 - y1}, {x1, y1}, &mirror) != CL_OK)
        return E_INVALIDARG;
    if (FAILED(hr = transform(target.get(), mirror)))
        return hr;
    // The reference passes to the caller only after the transform has succeeded. On an earlier
    // return the smart pointer releases it and *out is still null.
    if (copied)
        *out = made.detach();
    else if (!given)
        hr = graphic()->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(out));
    return hr;
}

HRESULT ZGraphic2dAuto::face::step(bool later) {
    double mine[6];
    HRESULT hr = range(graphic(), mine);
    com_ptr<IZOwner> held = owner();
    com_ptr<IEnumUnknown> items;
    if (FAILED(hr) || !held || FAILED(hr = held->EnumMembers(items.put())))
        return FAILED(hr) ? hr : E_FAIL;
    // The search looks for a member whose range overlaps this graphic's, since trading places with
    // one that lies apart would change nothing visible.
    com_ptr<IUnknown> self = identity_of(graphic()), reference;
    bool met = false;
    for (;;) {
        com_ptr<IUnknown> member;
        ULONG fetched = 0;
        if (items->Next(1, member.put(), &fetched) != S_OK || fetched != 1)
            break;
        com_ptr<IUnknown> id = identity_of(member.get());
        if (id.get() == self.get()) {
            met = true;
            // For a step earlier, only members before this graphic matter, so the scan can end
            // here. For a step later they start with the next one.
            if (!later)
                break;
            continue;
        }
        // This keeps the members on the wanted side: for a later step those after this graphic has
        // been met, for an earlier step those before it.
        if (later != met)
            continue;
        double theirs[6], common[6];
        static constexpr double apart[6] = {};
        // A member that cannot give a range is passed over instead of failing the whole step.
        if (FAILED(range(id.get(), theirs)))
            continue;
        la_box_intersection(mine, theirs, common);
        // A common box of six zeros is taken to mean that the two ranges do not meet.
        if (std::equal(common, common + 6, apart))
            continue;
        reference = id;
        // A later step stops at the first overlap, while an earlier one keeps overwriting the
        // reference and ends with the last, so both find the nearest. In the order A, B, this, C,
        // D with A and D overlapping, later picks D and earlier picks A.
        if (later)
            break;
    }
    // With no overlapping member on that side the order stays as it is, and the call succeeds
    // without a notice or a recompute.
    if (!reference)
        return S_OK;
    // Placement 1 puts the graphic behind the reference in the order and 0 in front of it. The
    // notice goes out only when the move has succeeded.
    if (FAILED(hr = held->MoveMember(later ? 1 : 0, self.get(), reference.get())) ||
        FAILED(hr = ZRelObjectModified(self.get(), IID_IZTransform)))
        return hr;
    return ZRelRecompute();
}

} // namespace

HRESULT ZGraphic2dAutoClassObject(REFCLSID clsid, REFIID iid, void **out) {
    // The table holds a single class, so a request for another class identifier finds no entry
    // here.
    static constexpr com_class_entry classes[] = {{CLSID_ZGraphic2dAuto, com_factory_of<ZGraphic2dAuto>}};
    return com_get_class_object(classes, clsid, iid, out);
}
