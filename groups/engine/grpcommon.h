// What groupkern's classes share (not part of the module's interface).
//
//   grp_module, grp_report_failed_creation   the module's counters, creation failures
//   grp_persist_manager                      the persist manager of an object's document
//   grp_range                                ranges merged: the box union, the accuracy maximum
//   grp_host                                 an engine's relationship host: made on the first
//                                            request, saved and loaded with the engine
//   grp_register, grp_unregister             a semantic registered with the controlling
//                                            object's host under a cookie
//   grp_enum_source                          IZOwner slot 16 over a member source
//   grp_face, grp_identity, grp_each         an object's interface, its identity, a walk
//   grp_bind_route                           IZOwner slot 3 of the engines
//   grp_transfer                             slot 5 in the block's direction
//   grp_owner_part<Engine>, grp_graphic_part<Engine>   the engines' IZOwner and IZGraphic parts
//   grp_persist_part<Owner>                  the IZPersistObject part of every class
//   grp_recycled_enum<Derived, Engine>       member enumerators kept on a free list for reuse
#pragma once

#include "geom/types/ginterfaces.h"
#include "platform/com/comserver.h"
#include "platform/framework/persist.h"
#include "platform/framework/relnet.h"

#include <new>

// The object's interface iid, or null.
template <class I>
com_ptr<I> grp_face(IUnknown *object, REFIID iid) {
    com_ptr<I> face;
    if (object && FAILED(object->QueryInterface(iid, face.put_void())))
        face.reset();
    return face;
}

// The object's identity (its IUnknown, no reference), or null.
inline IUnknown *grp_identity(IUnknown *object) { return grp_face<IUnknown>(object, IID_IUnknown).get(); }

// f for each object the enumerator hands out, one Next at a time, with a reference for the
// call; the first failure of f ends the walk and is returned.
template <class F>
HRESULT grp_each(IEnumUnknown *objects, F &&f) {
    for (;;) {
        com_ptr<IUnknown> object;
        ULONG fetched = 0;
        if (objects->Next(1, object.put(), &fetched) != S_OK || fetched != 1 || !object)
            return S_OK;
        HRESULT hr = f(object.get());
        if (FAILED(hr))
            return hr;
    }
}

// The object the roadmap's first route names by its persistent id, bound through the persist
// manager of the controlling object's document as iid. E_INVALIDARG without a first route.
HRESULT grp_bind_route(IUnknown *controlling, const ZMemberRoadmap *roadmap, REFIID iid, void **out);

// Object's load (direction bit 2, first) or save (bit 1); nothing for neither.
template <class Object>
HRESULT grp_transfer(Object *object, ZArchiveBlock *block) {
    if (!block || !block->archive)
        return E_POINTER;
    if (block->direction & ZARCHIVE_LOAD)
        return object->load(block);
    if (block->direction & ZARCHIVE_SAVE)
        return object->save(block);
    return S_OK;
}

com_module_counters &grp_module();
// RCfatalerr with the class identifier, 1, the HRESULT, the source module and line; a debugger
// break when the report asks for one.
void grp_report_failed_creation(REFCLSID clsid, HRESULT hr, const char *module, int line);

// The persist manager of the document storing the object, or null.
com_ptr<IZPersistManager> grp_persist_manager(IUnknown *object);

// Ranges merged: the first one copied, later ones joined (linalg1's box union); each field
// of the accuracy the maximum.
class grp_range {
  public:
    grp_range();
    // The graphic's range with an accuracy of zeros (start) merged when it answers S_OK; true
    // then.
    bool add(IUnknown *graphic, const ZRangeStatus &start = {});
    void add(const double box[6], const ZRangeStatus &accuracy);
    bool any() const { return any_; }
    // The box and the accuracy into the outputs that are given; S_OK when a range was merged,
    // else S_FALSE.
    HRESULT hand_out(double *box, ZRangeStatus *accuracy) const;

  private:
    double box_[6];
    ZRangeStatus accuracy_{};
    bool any_ = false;
};

// An engine's relationship host: the inner IUnknown of relnet's host, aggregated into the
// engine's controlling object, of the owner relation type.
class grp_host {
  public:
    bool present() const { return bool(inner_); }
    // IZRelationHost, the host made on the first request (E_FAIL when its relation type cannot
    // be set).
    HRESULT face(IUnknown *object, IUnknown *controlling, void **out);
    void release() { inner_.reset(); }
    // 1 when there is a host, else 0; with a host its class identifier and its data.
    HRESULT save(ZArchiveBlock *block);
    // The flag; with 1 the class identifier, the host made of that class when there is none
    // (a failure reported with module and line, and returned), and its data. A flag of 0 with
    // the block's ZARCHIVE_EMPTY bit releases the host.
    HRESULT load(ZArchiveBlock *block, IUnknown *controlling, const char *module, int line);

  private:
    com_ptr<IUnknown> inner_;
};

// Makes a semantic for the controlling object (its IUnknown into out).
using grp_semantic_maker = HRESULT (*)(IUnknown *controlling, IUnknown **out);
// owner's owner-notification compute semantic.
HRESULT grp_make_notification(IUnknown *controlling, IUnknown **out);
// When cookie is ZREL_NO_COOKIE: the semantic made and registered with the controlling
// object's host, cookie keeping the registration. E_FAIL when either step fails.
HRESULT grp_register(IUnknown *controlling, DWORD &cookie, grp_semantic_maker make);
// The registration of cookie given up (when the host answers), cookie ZREL_NO_COOKIE.
void grp_unregister(IUnknown *controlling, DWORD &cookie);

// IZOwner slot 16: no source gives E_ACCESSDENIED; else the source's clone, reset and filtered
// by flags with 0x80000000 added.
HRESULT grp_enum_source(IUnknown *source, DWORD flags, IEnumUnknown **out);

// The IZOwner part of the engines, which asks Engine (a friend) for:
//   IUnknown *controlling(), IUnknown *source()          the controlling object, the source
//   member_route(member, roadmap), is_member(object), member_count(), enum_members(out),
//   add(count, objects), remove(count, objects), remove_all(), move(placement, member,
//   reference), set_source(source)                        slots 4, 6 to 8, 10, 12 to 15
template <class Engine>
struct grp_owner_part final : com_delegating_part<IZOwner> {
    grp_owner_part(IUnknown *const *controlling, Engine *engine) : com_delegating_part(controlling), e(engine) {}
    HRESULT BindMember(const ZMemberRoadmap *roadmap, REFIID iid, void **out) override {
        return grp_bind_route(e->controlling(), roadmap, iid, out);
    }
    HRESULT GetMemberRoute(IUnknown *member, ZMemberRoadmap *roadmap) override {
        return roadmap ? e->member_route(member, roadmap) : E_POINTER;
    }
    HRESULT IsGroup() override { return S_OK; }
    HRESULT IsMember(IUnknown *object) override { return e->is_member(object) ? S_OK : S_FALSE; }
    HRESULT GetMemberCount(LONG *count) override {
        if (!count)
            return E_POINTER;
        *count = e->member_count();
        return S_OK;
    }
    HRESULT EnumMembers(IEnumUnknown **out) override { return e->enum_members(out); }
    HRESULT AddMember(IUnknown *object, LONG flag) override {
        return flag != 0 ? E_INVALIDARG : AddMembers(1, &object);
    }
    HRESULT AddMembers(LONG count, IUnknown **objects) override { return e->add(count, objects); }
    HRESULT RemoveMember(IUnknown *object) override { return RemoveMembers(1, &object); }
    HRESULT RemoveMembers(LONG count, IUnknown **objects) override { return e->remove(count, objects); }
    HRESULT RemoveAllMembers() override { return e->remove_all(); }
    HRESULT MoveMember(LONG placement, IUnknown *member, IUnknown *reference) override {
        return e->move(placement, member, reference);
    }
    HRESULT SetMemberSource(IUnknown *source) override { return e->set_source(source); }
    HRESULT EnumMemberSource(DWORD flags, IEnumUnknown **out) override {
        return grp_enum_source(e->source(), flags, out);
    }
    Engine *e;
};

// The IZGraphic part of the engines, which asks Engine (a friend) for graphic_class(value),
// locate(a, criterion, collector), draw(request) and range(box, accuracy).
template <class Engine>
struct grp_graphic_part final : com_delegating_part<IZGraphic> {
    grp_graphic_part(IUnknown *const *controlling, Engine *engine) : com_delegating_part(controlling), e(engine) {}
    HRESULT GetGraphicClass(DWORD *value) override { return e->graphic_class(value); }
    HRESULT Locate(DWORD a, const ZLocateRequest *criterion, IZLocateCollector *collector) override {
        return e->locate(a, criterion, collector);
    }
    HRESULT Draw(ZDrawRequest *request) override { return e->draw(request); }
    HRESULT GetRange(double box[6], ZRangeStatus *accuracy) override { return e->range(box, accuracy); }
    Engine *e;
};

// The IZPersistObject part, which asks Owner for:
//   static const CLSID &class_id      slot 3
//   IUnknown *inner()                 slot 4: the object's own address
//   HRESULT transfer(ZArchiveBlock*)  slot 5 (and slot 6 after the class header)
//   HRESULT clone(IUnknown *outer, IUnknown **out)   slot 7
//   static constexpr HRESULT reserved_answer          slot 8
template <class Owner>
struct grp_persist_part final : com_delegating_part<IZPersistObject> {
    grp_persist_part(IUnknown *const *controlling, Owner *owner) : com_delegating_part(controlling), o(owner) {}
    HRESULT GetClassID(CLSID *out) override {
        if (!out)
            return E_POINTER;
        *out = Owner::class_id;
        return S_OK;
    }
    void *GetObjectAddress() override { return o->inner(); }
    HRESULT Transfer(ZArchiveBlock *block) override { return o->transfer(block); }
    HRESULT TransferWithHeader(ZArchiveBlock *block) override {
        DWORD unused1 = 0, unused2 = 0;
        HRESULT hr = ZPersistExchangeClassHeader(block, &Owner::class_id, &unused1, &unused2);
        return FAILED(hr) ? hr : o->transfer(block);
    }
    HRESULT Clone(IUnknown *outer, IUnknown **out) override { return o->clone(outer, out); }
    HRESULT Reserved() override { return Owner::reserved_answer; }
    Owner *o;
};

// A member enumerator of an engine. While it is handed out it sits in the engine's list (one
// reference of its own, the list's) and holds a reference on the engine's controlling object;
// when the caller's last reference goes it leaves the list, is invalidated and waits on the
// free list for the next enumeration. A clone is never listed and is destroyed at its end. It
// counts in the module's objects while it is handed out.
//
// Engine provides IUnknown *controlling() and a member grp_recycled_enum<Derived, Engine>
// *enums (the head of its list). Derived provides a default constructor and restart(), which
// sets it at the start of the engine's members.
template <class Derived, class Engine>
class grp_recycled_enum : public IEnumUnknown {
  public:
    HRESULT QueryInterface(REFIID iid, void **out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IEnumUnknown)
            return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IEnumUnknown *>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        if (refs_ == 2 && listed_) {
            recycle();
            return 1;
        }
        if (--refs_ == 0) {
            delete static_cast<Derived *>(this);
            return 0;
        }
        return refs_;
    }
    HRESULT Reset() override {
        if (!engine_)
            return E_ACCESSDENIED;
        position_ = 0;
        static_cast<Derived *>(this)->restart();
        return S_OK;
    }

    // Operation 8 of the engine: one from the free list or a new one, at the start, listed.
    static HRESULT hand_out(Engine *engine, IEnumUnknown **out) {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        Derived *e = free_list().take();
        if (!e && !(e = new (std::nothrow) Derived))
            return E_OUTOFMEMORY;
        e->refs_ = 2; // the caller's and the list's
        e->attach(engine);
        e->listed_ = true;
        e->next_ = engine->enums;
        e->prev_ = nullptr;
        if (engine->enums)
            engine->enums->prev_ = e;
        engine->enums = e;
        ++grp_module().objects;
        *out = e;
        return S_OK;
    }
    // Every listed enumerator is invalid until its Reset.
    static void invalidate_all(Engine *engine) {
        for (grp_recycled_enum *e = engine->enums; e; e = e->next_)
            e->position_ = -1;
    }
    // The engine's end: every listed enumerator is invalidated and let go of the engine, and
    // the list's reference on it given up.
    static void detach_all(Engine *engine) {
        while (grp_recycled_enum *e = engine->enums) {
            e->unlink();
            e->position_ = -1;
            e->engine_ = nullptr; // the engine is ending: its reference is moot
            --grp_module().objects;
            e->Release();
        }
    }

  protected:
    grp_recycled_enum() = default;
    ~grp_recycled_enum() {
        if (counted_)
            --grp_module().objects;
        if (engine_)
            engine_->controlling()->Release();
    }
    // A clone on the same engine at the same position, not listed; E_ACCESSDENIED when this
    // one is invalid.
    HRESULT clone_into(IEnumUnknown **out, Derived *made) {
        if (!made)
            return E_OUTOFMEMORY;
        made->refs_ = 1;
        made->attach(engine_);
        made->position_ = position_;
        ++grp_module().objects;
        made->counted_ = true;
        *out = made;
        return S_OK;
    }
    bool valid() const { return engine_ && position_ >= 0; }

    Engine *engine_ = nullptr;
    LONG position_ = 0;

  private:
    void attach(Engine *engine) {
        engine_ = engine;
        engine->controlling()->AddRef();
        position_ = 0;
        static_cast<Derived *>(this)->restart();
    }
    void unlink() {
        if (prev_)
            prev_->next_ = next_;
        else
            engine_->enums = next_;
        if (next_)
            next_->prev_ = prev_;
        prev_ = next_ = nullptr;
        listed_ = false;
    }
    void recycle() {
        Engine *engine = engine_;
        unlink();
        position_ = -1;
        engine_ = nullptr;
        refs_ = 1;
        --grp_module().objects;
        free_list().put(static_cast<Derived *>(this));
        engine->controlling()->Release();
    }

    // Released enumerators waiting for reuse; the module's end releases them.
    struct free_enums {
        Derived *head = nullptr;
        Derived *take() {
            Derived *e = head;
            if (e)
                head = static_cast<Derived *>(e->next_);
            return e;
        }
        void put(Derived *e) {
            e->next_ = head;
            head = e;
        }
        ~free_enums() {
            while (Derived *e = take())
                e->Release();
        }
    };
    static free_enums &free_list() {
        static free_enums list;
        return list;
    }

    ULONG refs_ = 0;
    bool listed_ = false;
    bool counted_ = false; // a clone: counted from its making to its end
    grp_recycled_enum *prev_ = nullptr, *next_ = nullptr;
};
