// What the style automation classes of stylehelp3d and viewstylehelp are built from, for
// either kind of style (stylekit.h); not part of the modules' interfaces.
//
//   style_data<Kind>         a style object's data: loaded for each operation, stored after it
//                            unless an edit bracket is open, the change told to the style
//   style_holder<Kind>       a holder's style: read for each get, a new style for each put
//   ZStyleCollection         a style manager's styles of one class as a collection
//   style_collection_members  its scriptable members
#pragma once

#include "styles/stylekit.h"

#include "geom/autokit/autoobject.h"
#include "platform/framework/objcore.h"

#include <utility>

// The data of the style object a class extends (its controlling object, read through *field
// at each call). Every operation loads the data when it is not loaded, acts, then, unless an
// edit bracket is open, stores it: a changed block is written back and the difference against
// the style's owner style is told to the style; then the data interface and the block are
// given up. A put that succeeds marks the data changed.
template <class Kind>
class style_data {
  public:
    using block_type = typename Kind::block;

    explicit style_data(IUnknown *const *controlling) : controlling_(controlling) {}
    style_data(const style_data &) = delete;
    style_data &operator=(const style_data &) = delete;
    ~style_data() {
        data_.reset();
        Kind::free(block_);
    }

    // One operation on the loaded block: act(block) answers its HRESULT.
    template <class Act>
    HRESULT run(bool put, Act &&act) {
        HRESULT hr = load();
        if (FAILED(hr))
            return hr;
        HRESULT acted = act(*block_);
        if (put && SUCCEEDED(acted))
            changed_ = true;
        if (editing_)
            return acted;
        HRESULT stored = store();
        return FAILED(acted) ? acted : stored;
    }
    // The bracket keeps the data loaded from BeginEdit to EndEdit, which stores it.
    HRESULT begin_edit() {
        HRESULT hr = load();
        if (SUCCEEDED(hr))
            editing_ = true;
        return hr;
    }
    HRESULT end_edit() {
        editing_ = false;
        return store();
    }
    // The object stands alone again: the style's data interface is dropped.
    void drop_interface() { data_.reset(); }

  private:
    IUnknown *controlling() const { return *controlling_; }

    HRESULT data_interface() { return data_ ? S_OK : controlling()->QueryInterface(Kind::data_iid, data_.put_void()); }

    HRESULT load() {
        if (data_)
            return S_OK;
        HRESULT hr = data_interface();
        if (FAILED(hr))
            return hr;
        if (!block_ && !(block_ = Kind::make())) {
            data_.reset();
            return E_OUTOFMEMORY;
        }
        hr = data_->ReadData(reinterpret_cast<void **>(&block_));
        if (FAILED(hr)) {
            data_.reset();
            Kind::free(std::exchange(block_, nullptr));
            return hr;
        }
        changed_ = false;
        return S_OK;
    }

    HRESULT store() {
        if (!block_)
            return S_OK;
        HRESULT hr = S_OK;
        if (changed_) {
            hr = data_interface();
            if (SUCCEEDED(hr))
                hr = data_->WriteData(block_);
            if (SUCCEEDED(hr))
                hr = notify_change();
            changed_ = false;
        }
        data_.reset();
        Kind::free(std::exchange(block_, nullptr));
        return hr;
    }

    // The difference of the written block against the data of the owner style, told to the
    // style; nothing for a style that has no owner.
    HRESULT notify_change() {
        com_ptr<IZOwnedObject> owned;
        HRESULT hr = controlling()->QueryInterface(IID_IZOwnedObject, owned.put_void());
        if (FAILED(hr))
            return hr;
        com_ptr<IUnknown> owner;
        if (FAILED(hr = owned->GetOwner(ZSTYLE_RELATION, owner.put())) || !owner)
            return FAILED(hr) ? hr : S_OK;
        com_ptr<IZStyleData> theirs_data;
        if (FAILED(hr = owner.query(Kind::data_iid, &theirs_data)))
            return hr;
        block_type *theirs = Kind::make();
        if (!theirs)
            return E_OUTOFMEMORY;
        hr = theirs_data->ReadData(reinterpret_cast<void **>(&theirs));
        if (SUCCEEDED(hr)) {
            DWORD mask = Kind::difference(*block_, *theirs);
            hr = data_->NotifyChange(&mask);
        }
        Kind::free(theirs);
        return hr;
    }

    IUnknown *const *controlling_;
    com_ptr<IZStyleData> data_; // taken at the first load, dropped at each store
    block_type *block_ = nullptr;
    bool editing_ = false;
    bool changed_ = false;
};

// The style of the holder a class extends (its controlling object, read through *field).
// Every get reads the holder's style and answers its value, or the default with S_FALSE when
// the holder has none; every put reads the holder's style, changes that data and moves the
// holder into a new style made from it (S_FALSE and nothing changed for a holder without a
// style). The style manager is cached without a reference (stylekit.h).
template <class Kind>
class style_holder {
  public:
    using block_type = typename Kind::block;

    explicit style_holder(IUnknown *const *controlling) : controlling_(controlling) {}
    style_holder(const style_holder &) = delete;
    style_holder &operator=(const style_holder &) = delete;
    ~style_holder() { drop(); }

    // The facet, over the holder the object is attached to now.
    style_facet<Kind> &facet() {
        facet_.holder = *controlling_;
        return facet_;
    }
    block_type &block() { return *facet().block; }
    // Reads the holder's style; S_FALSE when it has none. The style is kept in *style when given.
    HRESULT load(IZStyle **style = nullptr) { return LoadHolderStyle(facet(), style); }

    // A get: read answers the value from the block, fallback without a style.
    template <class T, class Read>
    HRESULT get(T *out, T fallback, Read read) {
        if (!out)
            return Kind::missing_output;
        HRESULT hr = load();
        if (FAILED(hr))
            return hr;
        *out = hr == S_FALSE ? fallback : read(block());
        return hr;
    }
    // A put: change may create what it needs; the changed data becomes a new style.
    template <class Change>
    HRESULT put(Change change) {
        com_ptr<IZStyle> old;
        HRESULT hr = load(old.put());
        if (hr != S_OK)
            return hr;
        if (FAILED(hr = change(block())))
            return hr;
        return CreateStyleFromData(facet(), old.get());
    }

    // Moves the holder into the style of that name in Kind's style class.
    HRESULT put_style(BSTR name) {
        com_ptr<IZStyleManager> manager;
        HRESULT hr = BindFacetStyleManager(facet(), manager.put());
        if (FAILED(hr))
            return hr;
        com_ptr<IZStyle> style;
        if (FAILED(hr = manager->FindStyle(name, Kind::style_class, style.put())))
            return hr;
        return AddToStyle(facet().holder, style.get(), 1, 1);
    }
    // The name of the holder's style, in two passes: its size, then the text.
    HRESULT get_style(BSTR *name) {
        if (!name)
            return Kind::missing_output;
        *name = nullptr;
        com_ptr<IZStyle> style;
        HRESULT hr = load(style.put());
        if (hr != S_OK)
            return hr;
        com_ptr<IZStyleManager> manager;
        if (FAILED(hr = BindFacetStyleManager(facet(), manager.put())))
            return hr;
        ULONG bytes = 0;
        if (FAILED(hr = manager->GetStyleName(style.get(), nullptr, &bytes)))
            return hr;
        UINT length = bytes / sizeof(OLECHAR) > 0 ? bytes / sizeof(OLECHAR) - 1 : 0;
        BSTR text = SysAllocStringLen(nullptr, length);
        if (!text)
            return E_OUTOFMEMORY;
        ULONG room = (length + 1) * sizeof(OLECHAR);
        if (FAILED(hr = manager->GetStyleName(style.get(), text, &room))) {
            SysFreeString(text);
            return hr;
        }
        *name = text;
        return S_OK;
    }
    // Moves the holder into the current style of Kind's class.
    HRESULT use_current_style() { return AssignCurrentStyle(facet().holder, &Kind::style_class, 1, 1); }

    // The cached style manager is forgotten (it holds no reference), the block goes.
    void drop() {
        facet_.manager = nullptr;
        Kind::free(std::exchange(facet_.block, nullptr));
    }

  private:
    IUnknown *const *controlling_;
    style_facet<Kind> facet_;
};

// A style manager's styles of class StyleClass as a collection. It extends the style manager,
// which it keeps as its container (variant C). Own is its own interface (an
// IZStyleCollection), Module the counters of its server.
template <class Own, const CLSID &ClassId, const IID &OwnIid, const IID &DispatchIid, const CLSID &StyleClass,
          com_module_counters &(*Module)()>
class ZStyleCollection final
    : public ZAutoObject<ZStyleCollection<Own, ClassId, OwnIid, DispatchIid, StyleClass, Module>, auto_variant::C,
                         Module> {
    using base = ZAutoObject<ZStyleCollection, auto_variant::C, Module>;

  public:
    using own_interface = Own;
    static constexpr const CLSID &class_id = ClassId;
    static constexpr const IID &own_iid = OwnIid;
    static constexpr const IID &dispatch_iid = DispatchIid;

    own_interface *own_face() { return &face_; }
    IUnknown *extended() const { return this->container_; }

  private:
    friend base;
    explicit ZStyleCollection(IUnknown *outer) : base(outer), face_(this) {}

    struct face final : auto_face<own_interface, ZStyleCollection> {
        using auto_face<own_interface, ZStyleCollection>::auto_face;
        static constexpr const CLSID &style_class = StyleClass;
        IUnknown *manager() const { return this->object->extended(); }

        HRESULT Item(VARIANT index, IDispatch **out) override {
            return CollectionItem(manager(), style_class, index, out);
        }
        HRESULT get__NewEnum(IUnknown **out) override {
            return CollectionNewEnum(manager(), MemberClassFilter, style_class, out);
        }
        // Writes null: there is nothing else to hand out.
        HRESULT get_Application(IDispatch **out) override {
            if (out)
                *out = nullptr;
            return S_OK;
        }
        HRESULT get_Count(LONG *count) override { return CollectionCount(manager(), style_class, count); }
        HRESULT get_Parent(IDispatch **out) override { return ZObjGetParent(manager(), out); }
        HRESULT Reserved4(VARIANT, VARIANT, VARIANT, VARIANT) override { return S_FALSE; }
        HRESULT Reserved1(VARIANT) override { return S_FALSE; }
    };

    face face_;
};

// The scriptable members of a style collection whose own interface is I.
template <class I>
inline constexpr zauto_member style_collection_members[] = {
    zauto_method<I, &I::Item>(u"Item", DISPID_VALUE),
    zauto_get<I, &I::Item>(u"Item", DISPID_VALUE),
    zauto_get<I, &I::get__NewEnum>(u"_NewEnum", DISPID_NEWENUM),
    zauto_get<I, &I::get_Application>(u"Application", 1),
    zauto_get<I, &I::get_Count>(u"Count", 2),
    zauto_get<I, &I::get_Parent>(u"Parent", 3),
};
