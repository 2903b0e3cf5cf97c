// What a COM in-process server of this system is built from. Everything here is compiled into
// each server (header only), so every server has its own counters and factories and answers
// only for its own classes.
//
//   COM_EXPORT            marks a server's exported entry points (DllGetClassObject, ...)
//   com_module_counters   the two module counters: live objects and LockServer locks
//   com_can_unload        DllCanUnloadNow's answer over them
//   com_inner_unknown     the inner IUnknown of an aggregatable object: its reference count
//                         and its QueryInterface over the object's parts
//   com_delegating_part   an interface part of an aggregatable object: its IUnknown
//                         operations go to the object's controlling unknown
//   com_class_factory     the class factory of one class
//   com_class_entry, com_factory_of, com_get_class_object   DllGetClassObject over a class table
//   com_server_class_object  the same for a server whose table holds all its classes
//   com_create_std        a server's CreateStd... export: an object without a factory
//
// An aggregatable object has an inner, non-delegating IUnknown of its own (its identity and
// reference count) and interface parts that forward QueryInterface, AddRef and Release to the
// controlling unknown: the outer object that aggregates it, or the object's own inner unknown
// when it stands alone. Its reference count starts at 0; the factory takes the first
// reference. Counters are plain integers: every call comes on the host's thread.
#pragma once

#include "platform/com/com.h"

#include <new>
#include <span>

#define COM_EXPORT extern "C" __attribute__((visibility("default")))

struct com_module_counters {
    LONG objects = 0; // constructors add 1, destructors take 1 away; factories do not count
    LONG locks = 0;   // changed only by LockServer
};

// S_OK when no object is alive and no lock is held, else S_FALSE.
inline HRESULT com_can_unload(const com_module_counters &module) {
    return module.objects != 0 || module.locks != 0 ? S_FALSE : S_OK;
}

// Derived provides IUnknown *face_for(REFIID iid): the interface part for an identifier (the
// inner unknown itself for IID_IUnknown), or null. A part's AddRef counts on the controlling
// unknown, the inner unknown's on itself. The object is deleted by the Release that finds the
// count at 1; Derived makes this base a friend when its destructor is private.
template <class Derived>
class com_inner_unknown : public IUnknown {
  public:
    HRESULT QueryInterface(REFIID iid, void **out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        IUnknown *face = static_cast<Derived *>(this)->face_for(iid);
        if (!face)
            return E_NOINTERFACE;
        face->AddRef();
        *out = face;
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override {
        if (refs_ == 1) {
            delete static_cast<Derived *>(this);
            return 0;
        }
        return static_cast<ULONG>(--refs_);
    }

  protected:
    com_inner_unknown() = default;
    ~com_inner_unknown() = default;

  private:
    LONG refs_ = 0;
};

// *controlling is read on every call, so an object may change its controlling unknown (an
// extension attached to a host) and its parts follow.
template <class Interface>
class com_delegating_part : public Interface {
  public:
    explicit com_delegating_part(IUnknown *const *controlling) : controlling_(controlling) {}
    com_delegating_part(const com_delegating_part &) = delete;
    com_delegating_part &operator=(const com_delegating_part &) = delete;

    HRESULT QueryInterface(REFIID iid, void **out) override { return (*controlling_)->QueryInterface(iid, out); }
    ULONG AddRef() override { return (*controlling_)->AddRef(); }
    ULONG Release() override { return (*controlling_)->Release(); }

  protected:
    ~com_delegating_part() = default;
    IUnknown *controlling() const { return *controlling_; }

  private:
    IUnknown *const *controlling_;
};

// The factory of Class, which provides:
//   static Class *create(IUnknown *outer)   a new object (count 0), null when memory runs out
//   IUnknown *inner()                       its non-delegating IUnknown
//   HRESULT post_create()                   the step after construction (S_OK when none)
//   static com_module_counters &module_counters()   the counters of its server
// and, for a class that cannot be aggregated, static constexpr bool aggregatable = false.
// The factory's own count starts at 0 (DllGetClassObject takes the first reference); it
// counts the locks it holds on the module so that it can refuse an unlock it never locked.
template <class Class>
class com_class_factory final : public IClassFactory {
  public:
    com_class_factory() = default;
    com_class_factory(const com_class_factory &) = delete;
    com_class_factory &operator=(const com_class_factory &) = delete;

    HRESULT QueryInterface(REFIID iid, void **out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IClassFactory)
            return E_NOINTERFACE;
        *out = static_cast<IClassFactory *>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override {
        if (refs_ <= 1) {
            delete this;
            return 0;
        }
        return static_cast<ULONG>(--refs_);
    }

    // An aggregated object may only be asked for IUnknown (E_NOINTERFACE, nothing made), and
    // only of a class that can be aggregated (CLASS_E_NOAGGREGATION). On success the caller
    // holds the one reference that the inner QueryInterface added; any failure destroys the
    // object again.
    HRESULT CreateInstance(IUnknown *outer, REFIID iid, void **out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer && !aggregatable())
            return CLASS_E_NOAGGREGATION;
        if (outer && iid != IID_IUnknown)
            return E_NOINTERFACE;
        Class *object = Class::create(outer);
        if (!object)
            return E_OUTOFMEMORY;
        IUnknown *inner = object->inner();
        inner->AddRef();
        HRESULT hr = object->post_create();
        if (SUCCEEDED(hr))
            hr = inner->QueryInterface(iid, out);
        inner->Release();
        return hr;
    }

    // E_UNEXPECTED, and nothing changed, for an unlock of a factory that holds no lock.
    HRESULT LockServer(BOOL lock) override {
        com_module_counters &module = Class::module_counters();
        if (lock) {
            ++locks_;
            ++module.locks;
        } else {
            if (locks_ == 0)
                return E_UNEXPECTED;
            --locks_;
            --module.locks;
        }
        return CoLockObjectExternal(this, lock, locks_ == 0);
    }

  private:
    ~com_class_factory() = default;
    static constexpr bool aggregatable() {
        if constexpr (requires { Class::aggregatable; })
            return Class::aggregatable;
        else
            return true;
    }

    LONG refs_ = 0;
    LONG locks_ = 0;
};

struct com_class_entry {
    CLSID clsid;
    IClassFactory *(*make_factory)(); // a new factory with count 0, or null
};

template <class Class>
IClassFactory *com_factory_of() {
    return new (std::nothrow) com_class_factory<Class>;
}

// DllGetClassObject over a server's class table: *out cleared first; E_NOINTERFACE unless iid
// is IUnknown or IClassFactory, E_FAIL for a class identifier not in the table, E_OUTOFMEMORY;
// else a new factory with one reference. Factories are not shared.
inline HRESULT com_get_class_object(std::span<const com_class_entry> classes, REFCLSID clsid, REFIID iid, void **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory)
        return E_NOINTERFACE;
    for (const com_class_entry &entry : classes) {
        if (entry.clsid != clsid)
            continue;
        IClassFactory *factory = entry.make_factory();
        if (!factory)
            return E_OUTOFMEMORY;
        factory->AddRef();
        *out = factory;
        return S_OK;
    }
    return E_FAIL;
}

// DllGetClassObject of a server whose one table holds all its classes: as com_get_class_object,
// with CLASS_E_CLASSNOTAVAILABLE for a class identifier that is not in it.
inline HRESULT com_server_class_object(std::span<const com_class_entry> classes, REFCLSID clsid, REFIID iid,
                                       void **out) {
    HRESULT hr = com_get_class_object(classes, clsid, iid, out);
    return hr == E_FAIL ? CLASS_E_CLASSNOTAVAILABLE : hr;
}

// A new object of Class (the factory's provisions above), aggregated into outer when one is
// given, handed out as its inner IUnknown with one reference: what a server's CreateStd...
// export does without a class factory. E_INVALIDARG for a missing out, E_OUTOFMEMORY, or the
// failure of post_create (the object is gone again).
template <class Class>
HRESULT com_create_std(IUnknown *outer, IUnknown **out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    Class *object = Class::create(outer);
    if (!object)
        return E_OUTOFMEMORY;
    IUnknown *inner = object->inner();
    inner->AddRef();
    if (HRESULT hr = object->post_create(); FAILED(hr)) {
        inner->Release();
        return hr;
    }
    *out = inner;
    return S_OK;
}
