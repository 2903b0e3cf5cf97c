// ZAutoObject: the automation object pattern that the automation deliverables' classes share
// (shapeauto3d, stylehelp3d), compiled into each with its own module counters.
//
//   auto_variant                 A: no dispatcher; B: dispatcher; C: dispatcher and container
//   ZAutoObject<Derived, V, M>   inner IUnknown, IZExtension, reference counting, dispatcher,
//                                counted in the module counters that M hands out
//   auto_face<Own, Derived>      base of a class's own interface face
//
// An object is built standing alone (its controlling object is itself, or the outer object
// given to the factory) with its reference count at 0, and attached to a host through
// IZExtension slot 3. Variants A and B then take the host as their controlling object and
// stand alone again whenever their count falls back to 1 (their controlling object is then
// the one they were made with, and Derived's stands_alone() runs), or when they leave their
// host (leave_host); a collection (C) keeps its host in its container field and never changes its controlling
// object. Derived provides:
//   own_interface                the class's own interface
//   class_id, own_iid            its class and own interface identifiers
//   dispatch_iid (B, C)          the dispatch interface its dispatcher is made for
//   modify_test_iid (A)          null, or the interface of the modify test that sets the
//                                read-only flag at attach
//   passes_to_dispatcher (B)     false for a class that hands out no dispatcher (the root)
//   own_face()                   the address of its own interface face
//   stands_alone()               (A, B) what it drops when it stands alone again
//   put_container(owner)         (C, optional) what IZExtension slot 5 makes its container;
//                                by default the owner given
#pragma once

#include "platform/com/comserver.h"
#include "platform/framework/automate.h"
#include "platform/framework/helper.h"
#include "platform/framework/objcore.h"
#include "platform/framework/relnet.h"

#include <new>
#include <utility>

enum class auto_variant { A, B, C };

template <class Derived, auto_variant V, com_module_counters &(*Module)()>
class ZAutoObject : public IUnknown {
  public:
    // What the class factory needs (platform/com/comserver.h).
    static Derived *create(IUnknown *outer) { return new (std::nothrow) Derived(outer); }
    static com_module_counters &module_counters() { return Module(); }
    IUnknown *inner() { return this; }
    // Variants B and C make their dispatcher over the own interface; its failure fails the
    // creation. The dispatcher is aggregated into the own face, whose IUnknown operations go to
    // the controlling object of the moment: so the IDispatch a script holds counts on the
    // graphic an extension is attached to (keeping it alive) and answers for it, and on the
    // object itself while it stands alone.
    HRESULT post_create() {
        if constexpr (V == auto_variant::A) {
            return S_OK;
        } else {
            auto *own = derived().own_face();
            return ZAutoMakeDispatcher(own, Derived::dispatch_iid, own, 0, &dispatcher_);
        }
    }

    HRESULT QueryInterface(REFIID iid, void **out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        IUnknown *face = nullptr;
        if (iid == IID_IUnknown)
            face = this;
        else if (iid == Derived::own_iid)
            face = derived().own_face();
        else if (iid == IID_IZExtension)
            face = &extension_;
        else if (passes_to_dispatcher())
            return dispatcher_ ? dispatcher_->QueryInterface(iid, out) : E_NOINTERFACE;
        else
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
        if (--refs_ == 1 && V != auto_variant::C)
            stand_alone();
        return static_cast<ULONG>(refs_);
    }

    IUnknown *controlling() const { return controlling_; }
    bool attached() const { return controlling_ != created_controlling_; }
    // The own face's and IZExtension's counting: through the helper with the controlling
    // object (A, B), straight to the controlling object (C). While attached, A and B count
    // the references their faces hold on the host (lent_).
    ULONG face_add_ref() {
        if constexpr (V == auto_variant::C) {
            return controlling_->AddRef();
        } else {
            if (attached())
                ++lent_;
            return ZHelperAddRef(this, controlling_);
        }
    }
    ULONG face_release() {
        if constexpr (V == auto_variant::C) {
            return controlling_->Release();
        } else {
            if (attached() && lent_ > 0)
                --lent_;
            return ZHelperRelease(this, controlling_);
        }
    }

  protected:
    explicit ZAutoObject(IUnknown *outer)
        : controlling_(outer ? outer : this), created_controlling_(controlling_), extension_(this) {
        ++Module().objects;
    }
    virtual ~ZAutoObject() {
        ZHelperDetach(this);
        // Standing alone, the object is the host of the components its dispatcher attached.
        if constexpr (V != auto_variant::A) {
            if (created_controlling_ == static_cast<IUnknown *>(this))
                ZHelperReleaseHost(this);
        }
        if constexpr (V == auto_variant::C)
            ZObjAttach(nullptr, &container_);
        if (IUnknown *dispatcher = std::exchange(dispatcher_, nullptr))
            dispatcher->Release();
        --Module().objects;
    }

    Derived &derived() { return static_cast<Derived &>(*this); }
    void stands_alone() {}
    HRESULT put_container(IUnknown *owner) { return ZObjAttach(owner, &container_); }
    // (A, B) The object's controlling object becomes the one it was made with again.
    void stand_alone() {
        controlling_ = created_controlling_;
        lent_ = 0;
        derived().stands_alone();
    }
    // (A, B) Leaves the host while references on the faces are out: the references they hold
    // on the host go back to it, and the object counts them itself from now on, since their
    // releases now reach it. Then it stands alone.
    void leave_host() {
        for (; lent_ > 0; --lent_) {
            controlling_->Release();
            ++refs_;
        }
        stand_alone();
    }

    IUnknown *controlling_; // no reference is held on it
    // What it stands alone with: itself, or the outer object that aggregates it. The outer
    // object holds the one reference an aggregated object has, so going back to the object
    // itself would undo the aggregation as soon as the factory has made it.
    IUnknown *const created_controlling_;
    LONG refs_ = 0;
    IUnknown *dispatcher_ = nullptr; // B, C
    IUnknown *container_ = nullptr;  // C: the attached owner, no reference
    LONG readOnly_ = 0;              // A: 1 when the host may not be changed
    LONG lent_ = 0;                  // A, B: references the faces hold on the host

  private:
    static constexpr bool passes_to_dispatcher() {
        if constexpr (V == auto_variant::A)
            return false;
        else if constexpr (V == auto_variant::B)
            return Derived::passes_to_dispatcher;
        else
            return true;
    }

    struct extension_face final : IZExtension {
        explicit extension_face(ZAutoObject *o) : o(o) {}
        HRESULT QueryInterface(REFIID iid, void **out) override { return o->controlling_->QueryInterface(iid, out); }
        ULONG AddRef() override { return o->face_add_ref(); }
        ULONG Release() override { return o->face_release(); }

        HRESULT Attach(IUnknown *host) override {
            if constexpr (V == auto_variant::C) {
                return PutIntoOwner(host);
            } else {
                if constexpr (V == auto_variant::A) {
                    if (const IID *tested = Derived::modify_test_iid)
                        o->readOnly_ = host && ZRelModifyTest(host, *tested, 0) == 0 ? 1 : 0;
                }
                return ZHelperAttach(host, o, &o->controlling_);
            }
        }
        HRESULT GetAttached(IUnknown **out) override {
            return ZHelperAttachedObject(V == auto_variant::C ? &o->container_ : &o->controlling_, o, out);
        }
        HRESULT PutIntoOwner(IUnknown *owner) override {
            if constexpr (V == auto_variant::C)
                return o->derived().put_container(owner);
            else
                return ZObjInsert(owner, o->controlling_);
        }
        HRESULT GetClassId(CLSID *out) override {
            if (!out)
                return E_POINTER;
            *out = Derived::class_id;
            return S_OK;
        }
        ZAutoObject *o;
    };

    extension_face extension_;
};

// Base of the own interface face of Derived: QueryInterface goes to the controlling object,
// AddRef and Release count as the class's variant says.
template <class Own, class Derived>
struct auto_face : Own {
    explicit auto_face(Derived *o) : object(o) {}
    HRESULT QueryInterface(REFIID iid, void **out) override { return object->controlling()->QueryInterface(iid, out); }
    ULONG AddRef() override { return object->face_add_ref(); }
    ULONG Release() override { return object->face_release(); }
    Derived *object;
};
