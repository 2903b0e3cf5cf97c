// ZGroupExtension, ZGroupsAuto and ZGroupAuto: a container's groups and one group for scripts.
#include "geom/autokit/autokit.h"
#include "geom/types/ginterfaces.h"
#include "groups/auto/grpmodule.h"
#include "groups/engine/grpbuffer.h"
#include "platform/framework/objcore.h"
#include "platform/framework/objfactory.h"
#include "platform/framework/owner.h"
#include "platform/framework/persist.h"
#include "platform/geomlib/curvelib2d1.h"

#include <vector>

namespace {

// The next object of an enumeration, null at its end.
HRESULT next_object(IEnumUnknown *items, com_ptr<IUnknown> *out) {
    // Starts at 0, so an enumerator that returns without setting the count reads as the end of the
    // enumeration.
    ULONG fetched = 0;
    HRESULT hr = items->Next(1, out->put(), &fetched);
    if (hr != S_OK || fetched != 1)
        out->reset();
    // The end comes back as S_OK with a null *out, because Next's S_FALSE is folded into success.
    // Callers therefore test the pointer after the HRESULT to know when to stop.
    return FAILED(hr) ? hr : S_OK;
}

// Calls visit(object) -> HRESULT for each selected object until one fails or answers S_FALSE
// (which ends the walk with S_OK).
template <class Visit>
HRESULT for_each_selected(IZSelectSet *selection, Visit &&visit) {
    com_ptr<IEnumUnknown> items;
    HRESULT hr = selection->EnumObjects(items.put());
    if (FAILED(hr))
        return hr;
    for (;;) {
        // Declared inside the loop so that one object's reference is dropped before the next is
        // fetched. The visitor gets a borrowed pointer, good for the length of its call.
        com_ptr<IUnknown> object;
        if (FAILED(hr = next_object(items.get(), &object)))
            return hr;
        if (!object)
            return S_OK;
        if (FAILED(hr = visit(object.get())) || hr == S_FALSE)
            return FAILED(hr) ? hr : S_OK;
    }
}

// The kit's enumeration callback over every member.
HRESULT every_member(void *element, const CLSID *, LONG *position, IUnknown *source) {
    // S_FALSE, here and when the members run out, tells the enumerator that there is nothing more
    // to deliver.
    if (!source)
        return S_FALSE;
    com_ptr<IUnknown> member;
    HRESULT hr = next_object(static_cast<IEnumUnknown *>(source), &member);
    if (FAILED(hr))
        return hr;
    if (!member)
        return S_FALSE;
    // A null element means the caller wants to step over the member without receiving it; the
    // position still moves on below.
    if (element) {
        // The VARIANT is written after QueryInterface succeeds, so a member without IDispatch
        // leaves the element as it was. The reference QueryInterface took passes to the VARIANT,
        // and whoever clears the VARIANT releases it.
        IDispatch *dispatch = nullptr;
        if (FAILED(hr = member->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&dispatch))))
            return hr;
        auto *v = static_cast<VARIANT *>(element);
        v->vt = VT_DISPATCH;
        v->pdispVal = dispatch;
    }
    ++*position;
    return S_OK;
}

// S_OK for a group. An object that is no owner gives S_FALSE, which is also a success code, so
// callers must compare with S_OK and not use SUCCEEDED.
HRESULT is_group(IUnknown *object) {
    com_ptr<IZOwner> owner = query<IZOwner>(object, IID_IZOwner);
    return owner ? owner->IsGroup() : S_FALSE;
}

// Each graphic leaves its owner (the owner told it is modified before and after); an owner
// left empty leaves its own owners the same way and is removed.
HRESULT detach_from_owners(LONG count, IUnknown **graphics) {
    for (LONG i = 0; i < count; ++i) {
        com_ptr<IZOwner> owner;
        HRESULT hr = GetOwnerOrGroup(graphics[i], 1, IID_IZOwner, owner.put_void());
        if (FAILED(hr))
            return hr;
        if (!owner)
            continue;
        // Sent before the membership test, so the owner hears of a modification even when the
        // graphic turns out not to be its direct member and is skipped.
        if (FAILED(hr = ZRelObjectModified(owner.get(), IID_IZOwner)))
            return hr;
        if (owner->IsMember(graphics[i]) != S_OK)
            continue;
        // The removal sits between the two notices to the owner; the graphic itself is told last,
        // once it is out. A failure stops the whole run, and graphics handled earlier stay
        // detached.
        if (FAILED(hr = owner->RemoveMembers(1, &graphics[i])) ||
            FAILED(hr = ZRelObjectModified(owner.get(), IID_IZOwner)) ||
            FAILED(hr = ZRelObjectModified(graphics[i], IID_IZGraphic)))
            return hr;
        LONG left = 0;
        if (FAILED(hr = owner->GetMemberCount(&left)))
            return hr;
        if (left == 0) {
            IUnknown *emptied = identity_of(owner.get()).get();
            // Climbs through owners that become empty. If graphic g is the sole member of group A,
            // and A the sole member of group B, taking out g leaves A with 0 members; the inner
            // call takes A out of B, finds B empty, detaches and removes B, and then A is removed
            // here. The climb ends at an owner that still has members or at an object without an
            // owner.
            if (FAILED(hr = detach_from_owners(1, &emptied)) || FAILED(hr = ZRelObjectRemoved(emptied)))
                return hr;
        }
    }
    return S_OK;
}

// Frees the curves a provider handed out: the first pointer of a b-spline curve or line
// string, the second of kind 145, then the record.
void free_curves(const std::vector<GeomRef> &curves) {
    for (const GeomRef &curve : curves) {
        // Slots that were reserved but never filled by a provider have null geometry and own
        // nothing.
        if (!curve.geometry)
            continue;
        auto *pointers = static_cast<void **>(curve.geometry);
        auto kind = static_cast<unsigned>(curve.kind);
        if (kind == 127 || kind == 104)
            CoTaskMemFree(pointers[0]);
        else if (kind == 145)
            CoTaskMemFree(pointers[1]);
        // The record goes last, since the inner pointer freed above is read out of it.
        CoTaskMemFree(curve.geometry);
    }
}

// ---- ZGroupExtension ----

class ZGroupExtension final : public group_object<ZGroupExtension, auto_variant::B> {
    using base = group_object<ZGroupExtension, auto_variant::B>;

  public:
    using own_interface = IZGroupExtension;
    static constexpr const CLSID &class_id = CLSID_ZGroupExtension;
    static constexpr const IID &own_iid = IID_IZGroupExtension;
    static constexpr const IID &dispatch_iid = DIID_ZGroupExtension;
    static constexpr bool passes_to_dispatcher = false;

    // The pointer is to a member of this object, so it is valid for as long as the object lives
    // and carries no reference of its own.
    own_interface *own_face() { return &face_; }

  private:
    // The constructor is private; friendship lets the base class template build the object.
    friend base;
    explicit ZGroupExtension(IUnknown *outer) : base(outer), face_(this) {}

    // The interface's methods sit in a nested object, which reaches the enclosing class through
    // its object pointer. The constructor hands it this for that purpose.
    struct face final : auto_face<IZGroupExtension, ZGroupExtension> {
        using auto_face::auto_face;
        HRESULT get_Groups(IDispatch **out) override {
            if (!out)
                return E_POINTER;
            *out = nullptr;
            com_ptr<IUnknown> groups;
            // The collection is fetched as an extension of the same controlling object this
            // extension belongs to, so both serve one container. QueryInterface then takes the
            // caller's own reference before the local one is dropped.
            HRESULT hr = ZHelperGetExtension(CLSID_ZGroupsAuto, object->controlling(), groups.put());
            return FAILED(hr) ? hr : groups->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(out));
        }
    };

    face face_;
};

// The number beside a name is its dispatch id. Clients that bound early have it stored, so an
// existing id must not be changed or given to another member.
constexpr zauto_member extension_members[] = {
    zauto_get<IZGroupExtension, &IZGroupExtension::get_Groups>(u"Groups", 1),
};

// ---- ZGroupsAuto ----

class ZGroupsAuto final : public group_object<ZGroupsAuto, auto_variant::C> {
    using base = group_object<ZGroupsAuto, auto_variant::C>;

  public:
    using own_interface = IZGroupsAuto;
    static constexpr const CLSID &class_id = CLSID_ZGroupsAuto;
    static constexpr const IID &own_iid = IID_IZGroupsAuto;
    static constexpr const IID &dispatch_iid = DIID_ZGroupsAuto;

    own_interface *own_face() { return &face_; }
    // Borrowed pointer, with no reference added; the collection methods below all work on this
    // container.
    IUnknown *container() const { return container_; }

  private:
    friend base;
    explicit ZGroupsAuto(IUnknown *outer) : base(outer), face_(this) {}

    // A given container is kept; without one, the active view's owner becomes the container.
    HRESULT put_container(IUnknown *owner) {
        // Declared outside the if because owner borrows its pointer from it: the reference has to
        // last until ZObjAttach has run.
        com_ptr<IUnknown> active;
        if (!owner) {
            HRESULT hr = active_owner(active.put());
            if (FAILED(hr))
                return hr;
            owner = active.get();
        }
        return ZObjAttach(owner, &container_);
    }

    // Walks from the application to its active view and from there to the owner of that view's
    // graphics. It is static because it needs no collection object; put_container uses it as the
    // default container, and Add uses it to find where a new group belongs.
    static HRESULT active_owner(IUnknown **out) {
        com_ptr<IZApplication> app;
        HRESULT hr = app_interface(IID_IZApplication, app.put_void());
        com_ptr<IUnknown> view;
        if (FAILED(hr) || FAILED(hr = app->GetActiveView(view.put())))
            return hr;
        com_ptr<IZView> z;
        if (FAILED(hr = view.query(IID_IZView, &z)))
            return hr;
        return z->GetGraphicsOwner(out);
    }

    struct face final : auto_face<IZGroupsAuto, ZGroupsAuto> {
        using auto_face::auto_face;
        IUnknown *container() const { return object->container(); }

        HRESULT Item(VARIANT index, IDispatch **out) override {
            // Item, _NewEnum and Count name the same class, CLSID_ZGroup. They must go on
            // agreeing, or an index taken from Count would address a different set of objects than
            // Item searches.
            return CollectionItem(container(), CLSID_ZGroup, index, out);
        }
        HRESULT get__NewEnum(IUnknown **out) override {
            return CollectionNewEnum(container(), MemberClassFilter, CLSID_ZGroup, out);
        }
        HRESULT get_Application(IDispatch **out) override {
            if (!out)
                return E_POINTER;
            *out = static_cast<IDispatch *>(ZGetApplicationObject(IID_IDispatch));
            // Succeeds whatever pointer was obtained, so a caller has to test *out for null. The
            // cast is valid because the object was asked for as IDispatch.
            return S_OK;
        }
        HRESULT get_Count(LONG *count) override { return CollectionCount(container(), CLSID_ZGroup, count); }
        HRESULT get_Parent(IDispatch **out) override {
            if (!out)
                return E_POINTER;
            *out = nullptr;
            // The parent reported to scripts is the application's active document, not the
            // container this collection works on.
            com_ptr<IZApplication> app;
            HRESULT hr = app_interface(IID_IZApplication, app.put_void());
            com_ptr<IUnknown> document;
            if (FAILED(hr) || FAILED(hr = app->GetActiveDocument(document.put())))
                return hr;
            return document->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(out));
        }
        HRESULT Add(IDispatch **out) override;
        HRESULT Remove(VARIANT index) override {
            com_ptr<IDispatch> group;
            HRESULT hr = Item(index, group.put());
            // No match can show as S_FALSE or as a null group; both are answered with S_FALSE, so
            // a missing group is not an error to the script.
            if (FAILED(hr) || hr == S_FALSE || !group)
                return FAILED(hr) ? hr : S_FALSE;
            // Removes the group as an object. Unlike Ungroup, nothing here moves the members to
            // another owner first. The temporary identity lives until the call returns.
            return NotifyObjectRemoved(identity_of(group.get()).get());
        }
    };

    face face_;
};

// Makes a group of the current selection: create it, store it, announce it, put it into the active
// view's owner, then move the selected graphics in. A failure returns at once and the steps
// already done are not undone.
HRESULT ZGroupsAuto::face::Add(IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    com_ptr<IUnknown> active;
    HRESULT hr = active_owner(active.put());
    com_ptr<IZSelectSet> selection;
    if (FAILED(hr) || FAILED(hr = app_selection(selection.put())))
        return hr;
    LONG count = 0;
    // An empty selection returns GetCount's success code with *out null, and no group is created.
    if (FAILED(hr = selection->GetCount(&count)) || count == 0)
        return hr;
    com_ptr<IEnumUnknown> items;
    com_ptr<IUnknown> first;
    if (FAILED(hr = selection->EnumObjects(items.put())) || FAILED(hr = next_object(items.get(), &first)))
        return hr;
    // One selected group is handed back as it is, not wrapped in a second group. With two groups
    // selected, count is 2 and a new group is made to hold both.
    if (count == 1 && first && is_group(first.get()) == S_OK)
        return first->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(out));

    com_ptr<IUnknown> group;
    if (FAILED(
            hr = ZCoCreateInstance(CLSID_ZGroup, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, group.put_void(), 1)) ||
        FAILED(hr = group->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(out))))
        return hr;
    com_ptr<IZPersistManager> persist;
    static constexpr BYTE none[16] = {};
    // The group is stored with no owner, through the container's persist manager, and only then
    // announced as added. It gets its owner in the next step.
    if (FAILED(hr = ZPersistGetManager(container(), persist.put())) ||
        FAILED(hr = persist->StoreObject(group.get(), nullptr, ZPERSIST_NO_OWNER, none)) ||
        FAILED(hr = ZRelObjectAdded(group.get())))
        return hr;
    // When the active view's owner has no IZOwner, this step is skipped without an error and the
    // group stays without an owner.
    if (com_ptr<IZOwner> owner = query<IZOwner>(active.get(), IID_IZOwner)) {
        if (FAILED(hr = owner->AddMember(group.get(), 0)) || FAILED(hr = ZRelObjectModified(owner.get(), IID_IZOwner)))
            return hr;
    }
    com_ptr<IZOwner> into = query<IZOwner>(group.get(), IID_IZOwner);
    if (!into)
        return E_NOINTERFACE;
    // The walk opens an enumeration of its own, so the object already read into first is visited
    // again and is not lost.
    hr = for_each_selected(selection.get(), [&](IUnknown *graphic) {
        com_ptr<IZOwner> owner;
        HRESULT r = GetOwnerOrGroup(graphic, 1, IID_IZOwner, owner.put_void());
        // Only S_OK supplies an owner to leave; on any other result the graphic goes straight into
        // the group. Leaving comes first so that the graphic is not listed by two owners at once.
        if (r == S_OK && FAILED(r = owner->RemoveMembers(1, &graphic)))
            return r;
        if (FAILED(r = into->AddMembers(1, &graphic)))
            return r;
        return ZRelObjectModified(graphic, IID_IZGraphic);
    });
    // One recompute after all the moves, not one for each graphic.
    return FAILED(hr) ? hr : ZRelRecompute();
}

// Item stands twice under DISPID_VALUE, as a method and as a property, so both ways of invoking it
// work, and as the default member it also answers Groups(1). DISPID_NEWENUM is the id that For
// Each looks for.
constexpr zauto_member groups_members[] = {
    zauto_method<IZGroupsAuto, &IZGroupsAuto::Item>(u"Item", DISPID_VALUE),
    zauto_get<IZGroupsAuto, &IZGroupsAuto::Item>(u"Item", DISPID_VALUE),
    zauto_get<IZGroupsAuto, &IZGroupsAuto::get__NewEnum>(u"_NewEnum", DISPID_NEWENUM),
    zauto_get<IZGroupsAuto, &IZGroupsAuto::get_Application>(u"Application", 1),
    zauto_get<IZGroupsAuto, &IZGroupsAuto::get_Count>(u"Count", 2),
    zauto_get<IZGroupsAuto, &IZGroupsAuto::get_Parent>(u"Parent", 3),
    zauto_method<IZGroupsAuto, &IZGroupsAuto::Add>(u"Add", 4),
    zauto_method<IZGroupsAuto, &IZGroupsAuto::Remove>(u"Remove", 5),
};

// ---- ZGroupAuto ----

class ZGroupAuto final : public group_object<ZGroupAuto, auto_variant::B> {
    using base = group_object<ZGroupAuto, auto_variant::B>;

  public:
    using own_interface = IZGroupAuto;
    static constexpr const CLSID &class_id = CLSID_ZGroupAuto;
    static constexpr const IID &own_iid = IID_IZGroupAuto;
    static constexpr const IID &dispatch_iid = DIID_ZGroupAuto;
    static constexpr bool passes_to_dispatcher = true;

    own_interface *own_face() { return &face_; }

  private:
    friend base;
    explicit ZGroupAuto(IUnknown *outer) : base(outer), face_(this) {}

    struct face final : auto_face<IZGroupAuto, ZGroupAuto> {
        using auto_face::auto_face;
        // This object is an extension of the group, so the controlling object is the group itself.
        // Its member list is reached by asking that object for IZOwner, which gives null when it
        // has none.
        IUnknown *group() const { return object->controlling(); }
        com_ptr<IZOwner> group_owner() const { return query<IZOwner>(group(), IID_IZOwner); }

        HRESULT get_Object(IUnknown **out) override {
            if (!out)
                return E_POINTER;
            return group()->QueryInterface(IID_IZAutoObject, reinterpret_cast<void **>(out));
        }
        HRESULT Ungroup() override;
        HRESULT AddSelection() override;
        HRESULT RemoveSelection() override;
        HRESULT Item(VARIANT index, IDispatch **out) override;
        HRESULT get__NewEnum(IUnknown **out) override {
            if (!out)
                return E_POINTER;
            *out = nullptr;
            com_ptr<IZOwner> owner = group_owner();
            com_ptr<IEnumUnknown> members;
            HRESULT hr = owner ? owner->EnumMembers(members.put()) : E_NOINTERFACE;
            if (FAILED(hr))
                return hr;
            // The enumerator calls every_member to turn each object from members into a VARIANT.
            // The callback ignores the class it is given, so CLSID_NULL goes in and members of any
            // class come out.
            return ZVariantEnumCreate(members.get(), every_member, CLSID_NULL, reinterpret_cast<IEnumVARIANT **>(out));
        }
        HRESULT get_Count(LONG *count) override {
            com_ptr<IZOwner> owner = group_owner();
            return owner ? owner->GetMemberCount(count) : E_NOINTERFACE;
        }
        HRESULT get_IsNested(LONG *nested) override {
            com_ptr<IUnknown> owner, above;
            HRESULT hr = GetOwnerOrGroup(group(), 1, IID_IUnknown, owner.put_void());
            if (FAILED(hr))
                return hr;
            // Nested means that the group's owner has an owner in turn, so this second lookup
            // starts from the owner found above. Only S_OK counts as 1. The same code is the
            // method's result, so a 0 can arrive with something other than S_OK.
            hr = GetOwnerOrGroup(owner.get(), 1, IID_IZOwner, above.put_void());
            *nested = hr == S_OK ? 1 : 0;
            return hr;
        }
        HRESULT get_HasSubgroups(LONG *has) override;
        HRESULT TestCurveChain(LONG *chains, LONG *closed) override;
    };

    face face_;
};

// Moves the members up into the group's own owner and removes the group. The identity reference is
// held to the end, so the group stays alive while its removal is announced and this method is
// still running in its extension.
HRESULT ZGroupAuto::face::Ungroup() {
    com_ptr<IUnknown> identity = identity_of(group());
    com_ptr<IZOwner> owner;
    HRESULT hr = GetOwnerOrGroup(identity.get(), 1, IID_IZOwner, owner.put_void());
    if (FAILED(hr))
        return hr;
    com_ptr<IZOwner> members = group_owner();
    // Without a member list there is nothing to dissolve, and the call only recomputes.
    if (!members)
        return ZRelRecompute();
    LONG count = 0;
    if (FAILED(hr = members->GetMemberCount(&count)))
        return hr;
    // An empty group is just removed. This is tested before the owner, so an empty group without
    // an owner can still be ungrouped.
    if (count <= 0) {
        if (FAILED(hr = ZRelObjectRemoved(identity.get())))
            return hr;
        return ZRelRecompute();
    }
    if (!owner)
        return E_FAIL; // the members would be left in no owner
    grp_member_buffer<300> buffer;
    if (!buffer.reserve(static_cast<std::size_t>(count)))
        return E_OUTOFMEMORY;
    // Must start at 0: if dissolve_group fails before it fetches, the release loop below then runs
    // zero times and does not touch unfilled slots.
    ULONG fetched = 0;
    hr = dissolve_group(members.get(), identity.get(), owner.get(), count, buffer.data(), &fetched);
    // The references the fetch took go.
    for (ULONG i = 0; i < fetched; ++i)
        buffer.data()[i]->Release();
    return FAILED(hr) ? hr : ZRelRecompute();
}

// Moves the selected graphics into this group. Each one first leaves its present owner through
// detach_from_owners, which also removes groups that this empties.
HRESULT ZGroupAuto::face::AddSelection() {
    com_ptr<IZSelectSet> selection;
    HRESULT hr = app_selection(selection.put());
    com_ptr<IZOwner> into = group_owner();
    if (FAILED(hr))
        return hr;
    if (!into)
        return E_NOINTERFACE;
    // COM guarantees a stable pointer for IUnknown alone, so the comparison with the selected
    // objects uses the identity and not an interface pointer.
    com_ptr<IUnknown> self = identity_of(group());
    hr = for_each_selected(selection.get(), [&](IUnknown *graphic) {
        // The group may be selected itself and must not become its own member. Graphics already
        // inside are left alone; detaching them could empty this very group and remove it.
        if (graphic == self.get() || into->IsMember(graphic) == S_OK)
            return S_OK;
        HRESULT r = detach_from_owners(1, &graphic);
        return FAILED(r) ? r : into->AddMembers(1, &graphic);
    });
    return FAILED(hr) ? hr : ZRelRecompute();
}

// Moves those selected graphics that are members of this group up into the group's owner. Other
// selected objects are ignored.
HRESULT ZGroupAuto::face::RemoveSelection() {
    com_ptr<IZSelectSet> selection;
    HRESULT hr = app_selection(selection.put());
    com_ptr<IZOwner> from = group_owner();
    com_ptr<IZOwner> owner;
    if (FAILED(hr) || FAILED(hr = GetOwnerOrGroup(group(), 1, IID_IZOwner, owner.put_void())))
        return hr;
    // Without an owner above the group, the graphics taken out would have nowhere to go, so
    // nothing is touched.
    if (!from || !owner)
        return E_NOINTERFACE;
    bool moved = false;
    hr = for_each_selected(selection.get(), [&](IUnknown *graphic) {
        if (from->IsMember(graphic) != S_OK)
            return S_OK;
        HRESULT r = from->RemoveMembers(1, &graphic);
        if (FAILED(r) || FAILED(r = owner->AddMembers(1, &graphic)))
            return r;
        // Set only after both the removal and the addition succeeded; it decides whether the owner
        // and the group need notices at all.
        moved = true;
        return ZRelObjectModified(graphic, IID_IZGraphic);
    });
    // If no selected graphic belonged to the group, the call succeeds here without notices or a
    // recompute.
    if (FAILED(hr) || !moved)
        return hr;
    LONG left = 0;
    if (FAILED(hr = ZRelObjectModified(owner.get(), IID_IZOwner)) || FAILED(hr = from->GetMemberCount(&left)))
        return hr;
    // The group lasts while it has members. Taking 2 of 3 leaves 1, so the group is reported
    // modified; taking all 3 leaves 0 and it is removed.
    hr = left > 0 ? ZRelObjectModified(from.get(), IID_IZOwner) : ZRelObjectRemoved(identity_of(group()).get());
    return FAILED(hr) ? hr : ZRelRecompute();
}

HRESULT ZGroupAuto::face::Item(VARIANT index, IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Only 16-bit and 32-bit integers are accepted; names, floating-point numbers and by-reference
    // variants give DISP_E_TYPEMISMATCH.
    LONG position;
    if (index.vt == VT_I2)
        position = index.iVal;
    else if (index.vt == VT_I4)
        position = index.lVal;
    else
        return DISP_E_TYPEMISMATCH;
    com_ptr<IZOwner> owner = group_owner();
    com_ptr<IEnumUnknown> members;
    HRESULT hr = owner ? owner->EnumMembers(members.put()) : E_NOINTERFACE;
    if (FAILED(hr))
        return hr;
    // Positions count from 1. Zero and negative values give S_FALSE with *out null, the same
    // answer as a position past the end.
    if (position < 1)
        return S_FALSE;
    // Steps through the enumeration from the start, so the cost grows with the position. In a
    // group of 3, Item(3) returns at the third step, while Item(4) gets a null member at the
    // fourth and answers S_FALSE.
    for (LONG at = 1;; ++at) {
        com_ptr<IUnknown> member;
        if (FAILED(hr = next_object(members.get(), &member)))
            return hr;
        if (!member)
            return S_FALSE;
        if (at == position)
            return member->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(out));
    }
}

// Looks at direct members only and stops at the first group. The answer is in *has and in the
// result: 1 with S_OK, or 0 with S_FALSE when no member is a group.
HRESULT ZGroupAuto::face::get_HasSubgroups(LONG *has) {
    if (!has)
        return E_POINTER;
    *has = 0;
    com_ptr<IZOwner> owner = group_owner();
    com_ptr<IEnumUnknown> members;
    HRESULT hr = owner ? owner->EnumMembers(members.put()) : E_NOINTERFACE;
    if (FAILED(hr))
        return hr;
    for (;;) {
        com_ptr<IUnknown> member;
        if (FAILED(hr = next_object(members.get(), &member)))
            return hr;
        if (!member)
            return S_FALSE;
        if (is_group(member.get()) == S_OK) {
            *has = 1;
            return S_OK;
        }
    }
}

// Collects the 2d curves of the members, reduces each to its two end points and lets the curve
// library decide whether these form a chain. Both answers start at 0 and are raised only by a
// positive verdict, so each early return means no chain.
HRESULT ZGroupAuto::face::TestCurveChain(LONG *chains, LONG *closed) {
    if (!chains || !closed)
        return E_POINTER;
    *chains = 0;
    *closed = 0;
    com_ptr<IZOwner> owner = group_owner();
    LONG count = 0;
    HRESULT hr = owner ? owner->GetMemberCount(&count) : E_NOINTERFACE;
    if (FAILED(hr) || count <= 1)
        return hr;
    com_ptr<IEnumUnknown> items;
    if (FAILED(hr = owner->EnumMembers(items.put())))
        return hr;
    // Holding the providers lets the second pass ask the same objects in the same order without
    // enumerating the group again.
    std::vector<com_ptr<IZGeometry2dProvider>> providers;
    ULONG total = 0;
    for (;;) {
        com_ptr<IUnknown> member;
        if (FAILED(hr = next_object(items.get(), &member)))
            return hr;
        if (!member)
            break;
        // Members that offer no 2d geometry are passed over; they neither count nor break the
        // chain. A null curve array asks the provider for the number alone.
        if (auto provider = query<IZGeometry2dProvider>(member.get(), IID_IZGeometry2dProvider)) {
            ULONG n = 0;
            if (FAILED(hr = provider->GetCurves2d(&n, nullptr, nullptr)))
                return hr;
            total += n;
            providers.push_back(std::move(provider));
        }
    }
    // The limit is on curves, not members: one member that supplies 4 curves is enough to go on,
    // while two members with a single curve between them are not.
    if (total < 2)
        return hr;
    std::vector<GeomRef> curves;
    curves.reserve(total);
    for (const auto &provider : providers) {
        ULONG n = 0;
        // From here on a failure breaks out of the loop and does not return, so that curves
        // already handed out still reach free_curves.
        if (FAILED(hr = provider->GetCurves2d(&n, nullptr, nullptr)))
            break;
        std::size_t at = curves.size();
        // The new slots start with null geometry, so after a failed fetch free_curves skips those
        // left unfilled. With providers of 1 and 4 curves, at is 0 and then 1, and the array ends
        // with 5 entries.
        curves.resize(at + n, GeomRef{nullptr, GTypeKind::GLine2d});
        void *extra = nullptr;
        hr = provider->GetCurves2d(&n, curves.data() + at, &extra);
        // Released before the result is looked at, so it goes on failure too; CoTaskMemFree
        // accepts null.
        CoTaskMemFree(extra);
        if (FAILED(hr))
            break;
    }
    if (SUCCEEDED(hr)) {
        // Sized for every curve, the most that can be needed. A failed allocation is checked after
        // the loop, which is why the loop tests ends at each use.
        auto *ends = static_cast<C2dEndPoints *>(c2d_alloc(curves.size() * sizeof(C2dEndPoints)));
        int records = 0;
        for (const GeomRef &curve : curves) {
            int status = CL_OK;
            if (ends && curve.geometry)
                c2d_end_points(&curve, &ends[records].start, &ends[records].end, &status);
            // records advances only for a curve whose end points were found, so the slot of a
            // failed one is overwritten by the next. If the second of 4 curves fails, slots 0 to 2
            // hold the other three and records is 3.
            if (ends && curve.geometry && status == CL_OK)
                ++records;
        }
        if (!ends) {
            hr = E_OUTOFMEMORY;
        } else if (records > 1) {
            // The library's four work arrays have one int for each record kept, not for each curve
            // collected.
            std::size_t bytes = std::size_t(records) * sizeof(int);
            int *work[4] = {};
            for (int *&w : work)
                w = static_cast<int *>(c2d_alloc(bytes));
            int verdict = 0, error = CL_OK;
            if (work[0] && work[1] && work[2] && work[3]) {
                c2d_chain_curves(records, ends, &verdict, work[0], work[1], work[2], work[3], &error);
                // An error in the library's test does not fail the method: the result remains a
                // success and both answers stay 0.
                if (error == CL_OK && verdict == 1) {
                    *chains = 1;
                    // The library leaves its closed flag in the first entry of the fourth array.
                    // It is read only after a positive verdict, so *closed is never 1 while
                    // *chains is 0.
                    if (work[3][0] != 0)
                        *closed = 1;
                }
            } else {
                hr = E_OUTOFMEMORY;
            }
            for (int *w : work)
                c2d_free(w);
        }
        c2d_free(ends);
    }
    // Reached after success and after failures in the fetch or the test alike, since the geometry
    // belongs to this method once a provider has handed it over.
    free_curves(curves);
    return hr;
}

// As in the collection's table, Item serves as method and property under the default id, and the
// numbered ids must stay fixed for clients that stored them.
constexpr zauto_member group_members[] = {
    zauto_get<IZGroupAuto, &IZGroupAuto::get_Object>(u"Object", 1),
    zauto_method<IZGroupAuto, &IZGroupAuto::Ungroup>(u"Ungroup", 2),
    zauto_method<IZGroupAuto, &IZGroupAuto::AddSelection>(u"AddSelection", 3),
    zauto_method<IZGroupAuto, &IZGroupAuto::RemoveSelection>(u"RemoveSelection", 4),
    zauto_method<IZGroupAuto, &IZGroupAuto::Item>(u"Item", DISPID_VALUE),
    zauto_get<IZGroupAuto, &IZGroupAuto::Item>(u"Item", DISPID_VALUE),
    zauto_get<IZGroupAuto, &IZGroupAuto::get__NewEnum>(u"_NewEnum", DISPID_NEWENUM),
    zauto_get<IZGroupAuto, &IZGroupAuto::get_Count>(u"Count", 5),
    zauto_get<IZGroupAuto, &IZGroupAuto::get_IsNested>(u"IsNested", 6),
    zauto_get<IZGroupAuto, &IZGroupAuto::get_HasSubgroups>(u"HasSubgroups", 7),
    zauto_method<IZGroupAuto, &IZGroupAuto::TestCurveChain>(u"TestCurveChain", 8),
};

} // namespace

// ZGetApplicationObject returns a bare pointer, so the HRESULT is made from it here and callers
// can chain this call with FAILED like the others.
HRESULT app_interface(REFIID iid, void **out) {
    *out = ZGetApplicationObject(iid);
    return *out ? S_OK : E_POINTER;
}

// Goes from the application to the object holding the selection and asks that for IZSelectSet. The
// caller gets its own reference; the two used on the way are dropped on return.
HRESULT app_selection(IZSelectSet **out) {
    com_ptr<IZApplication> app;
    HRESULT hr = app_interface(IID_IZApplication, app.put_void());
    com_ptr<IUnknown> holder;
    if (FAILED(hr) || FAILED(hr = app->GetSelectSet(holder.put())))
        return hr;
    return holder->QueryInterface(IID_IZSelectSet, reinterpret_cast<void **>(out));
}

// The order matters: the members are fetched first, because an emptied group could no longer list
// them, and the references in array keep them alive between leaving the group and joining the
// owner. The caller supplies room for count pointers and releases the fetched ones.
HRESULT dissolve_group(IZOwner *group, IUnknown *identity, IZOwner *owner, LONG count, IUnknown **array,
                       ULONG *fetched) {
    com_ptr<IEnumUnknown> members;
    HRESULT hr = group->EnumMembers(members.put());
    if (FAILED(hr))
        return hr;
    ULONG got = 0;
    hr = members->Next(static_cast<ULONG>(count), array, &got);
    // Reported before any result is checked, so the caller knows how many references to release
    // even when a later step fails.
    if (fetched)
        *fetched = got;
    if (FAILED(hr) || FAILED(hr = group->RemoveAllMembers()) || FAILED(hr = ZRelObjectRemoved(identity)))
        return hr;
    // Uses the number actually fetched, so no unfilled slot of array is passed on.
    return owner->AddMembers(static_cast<LONG>(got), array);
}

// The three classes are local to this source file, so these functions are how the module's class
// table reaches them.
IClassFactory *ZGroupAutoFactory() { return com_factory_of<ZGroupAuto>(); }
IClassFactory *ZGroupsAutoFactory() { return com_factory_of<ZGroupsAuto>(); }
IClassFactory *ZGroupExtensionFactory() { return com_factory_of<ZGroupExtension>(); }

std::span<const zauto_type> group_types() {
    // Static because the returned span only points at the table, and the module entry code keeps
    // that span for later calls. A new scriptable class needs a row here with its dispatch
    // interface, its name and its member table.
    static const zauto_type types[] = {
        {DIID_ZGroupExtension, u"GroupExtension", extension_members, std::size(extension_members)},
        {DIID_ZGroupsAuto, u"Groups", groups_members, std::size(groups_members)},
        {DIID_ZGroupAuto, u"Group", group_members, std::size(group_members)},
    };
    return types;
}
