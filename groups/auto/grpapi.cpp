// group's helper exports: groups built from a selection, duplicated and dissolved.
#include "geom/types/ginterfaces.h"
#include "groups/auto/grpmodule.h"
#include "groups/engine/grptable.h"
#include "platform/framework/basekit.h"
#include "platform/framework/objfactory.h"
#include "platform/framework/owner.h"
#include "platform/framework/persist.h"
#include "platform/framework/relnet.h"

#include <new>

namespace {

// graphic leaves its owner for into, unless into holds it already; modified for it.
HRESULT move_into(IUnknown *graphic, IZOwner *into) {
    // A null owner after a successful call means the graphic has none, so only the removal is
    // skipped. When the owner is already into, the call ends here, with no removal and no modified
    // notification.
    com_ptr<IZOwner> owner;
    HRESULT hr = GetOwnerOrGroup(graphic, 1, IID_IZOwner, owner.put_void());
    if (FAILED(hr) || owner.get() == into)
        return hr;
    if (owner && FAILED(hr = owner->RemoveMembers(1, &graphic)))
        return hr;
    if (FAILED(hr = into->AddMembers(1, &graphic)))
        return hr;
    return ZRelObjectModified(graphic, IID_IZGraphic);
}

// Each selected graphic but skip moves into the group; then the selection's count of them.
HRESULT move_selection(IZSelectSet *selection, IZOwner *into, IUnknown *skip) {
    // The count read before the moves bounds the loop. The selection itself is not changed here;
    // the callers clear it once every move has succeeded.
    LONG count = 0;
    com_ptr<IEnumUnknown> items;
    HRESULT hr = selection->GetCount(&count);
    if (FAILED(hr) || FAILED(hr = selection->EnumObjects(items.put())))
        return hr;
    for (LONG i = 0; i < count; ++i) {
        com_ptr<IUnknown> graphic;
        ULONG fetched = 0;
        if (FAILED(hr = items->Next(1, graphic.put(), &fetched)))
            return hr;
        // An enumerator that ends before count is no error: the loop stops and the answer is still
        // S_OK.
        if (hr != S_OK || fetched != 1)
            break;
        // Keeps a group that is itself selected from becoming its own member. Raw pointers are
        // compared, so skip must be the very pointer the selection enumerates.
        if (graphic.get() == skip)
            continue;
        if (FAILED(hr = move_into(graphic.get(), into)))
            return hr;
    }
    return S_OK;
}

// Null when the object offers no IZOwner; the exports turn that into E_NOINTERFACE.
com_ptr<IZOwner> owner_of(IUnknown *object) { return query<IZOwner>(object, IID_IZOwner); }

} // namespace

COM_EXPORT HRESULT HCreateGraphicGroup(CLSID clsid, IUnknown *parent, IUnknown **out) {
    com_ptr<IUnknown> graphic;
    HRESULT hr = ZCoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, graphic.put_void(), 1);
    if (FAILED(hr)) {
        RCfatalerr(clsid, 1, hr, ".\\grpapi", 50);
        return hr;
    }
    // Handed out before the storing and adding, so *out can hold a reference the caller must
    // release even when the call then fails. It is not written when the creation fails.
    if (out)
        *out = com_ptr<IUnknown>(graphic).detach();
    com_ptr<IZPersistManager> persist;
    static constexpr BYTE none[16] = {};
    if (FAILED(hr = ZPersistGetManager(parent, persist.put())) ||
        FAILED(hr = persist->StoreObject(graphic.get(), nullptr, ZPERSIST_NO_OWNER, none)))
        return hr;
    com_ptr<IZOwner> owner = owner_of(parent);
    if (!owner)
        return E_NOINTERFACE;
    if (FAILED(hr = owner->AddMember(graphic.get(), 0)))
        return hr;
    return ZRelObjectAdded(graphic.get());
}

COM_EXPORT HRESULT HCreateGroupFromSelectSet(CLSID clsid, IUnknown *parent, IZSelectSet *selection, IUnknown **out) {
    if (!parent || !selection)
        return E_FAIL;
    com_ptr<IUnknown> made;
    HRESULT hr = HCreateGraphicGroup(clsid, parent, made.put());
    // Comes before the check of hr, because a failed HCreateGraphicGroup may still have made the
    // graphic. The local reference stays for the moves below.
    if (out && made)
        *out = com_ptr<IUnknown>(made).detach();
    if (FAILED(hr))
        return hr;
    com_ptr<IZOwner> group = owner_of(made.get());
    if (!group)
        return E_NOINTERFACE;
    // A failed move returns before Clear: the selection stays as it is, and graphics already moved
    // remain in the new group.
    if (FAILED(hr = move_selection(selection, group.get(), nullptr)))
        return hr;
    return selection->Clear();
}

COM_EXPORT HRESULT HAddToGroupFromSelectSet(IUnknown *group, IZSelectSet *selection) {
    if (!group || !selection)
        return E_FAIL;
    com_ptr<IZOwner> into = owner_of(group);
    if (!into)
        return E_NOINTERFACE;
    // The group is passed as skip, and is notified once after all the moves, also when none was
    // needed.
    HRESULT hr = move_selection(selection, into.get(), group);
    if (FAILED(hr) || FAILED(hr = ZRelObjectModified(group, IID_IZGraphic)))
        return hr;
    return selection->Clear();
}

COM_EXPORT HRESULT HDuplicateGroup(CLSID clsid, IUnknown *parent, IUnknown *source, VARIANT dx, VARIANT dy,
                                   IUnknown **out) {
    // Checked before anything is created, so a source without IZOwner leaves no empty group under
    // parent.
    com_ptr<IZOwner> from = owner_of(source);
    if (!from)
        return E_NOINTERFACE;
    com_ptr<IUnknown> made;
    HRESULT hr = HCreateGraphicGroup(clsid, parent, made.put());
    if (out && made)
        *out = com_ptr<IUnknown>(made).detach();
    if (FAILED(hr))
        return hr;
    com_ptr<IZOwner> into = owner_of(made.get());
    if (!into)
        return E_NOINTERFACE;
    com_ptr<IEnumUnknown> items;
    LONG count = 0;
    if (FAILED(hr = from->EnumMembers(items.put())) || FAILED(hr = from->GetMemberCount(&count)))
        return hr;
    // The members are gathered before the first copy, since Copy places each copy beside its
    // original and would change the collection being enumerated. Each entry keeps the reference
    // Next gave it.
    grp_table<IUnknown *> members;
    for (LONG i = 0; i < count; ++i) {
        IUnknown *member = nullptr;
        ULONG fetched = 0;
        if (FAILED(hr = items->Next(1, &member, &fetched)) || hr != S_OK || fetched != 1)
            break;
        if (!members.set_size(members.count() + 1)) {
            member->Release();
            hr = E_OUTOFMEMORY;
            break;
        }
        members[members.count() - 1] = member;
    }
    // A failure while gathering skips the copying but still reaches the releases below, as does
    // each break in this loop. Gathering that merely ended early leaves hr a success, and the
    // members found are copied.
    for (LONG i = 0; SUCCEEDED(hr) && i < members.count(); ++i) {
        com_ptr<IZGraphic2dAuto> member;
        com_ptr<IDispatch> copy;
        if (FAILED(hr = members[i]->QueryInterface(IID_IZGraphic2dAuto, member.put_void())) ||
            FAILED(hr = member->Copy(dx, dy, copy.put())))
            break;
        com_ptr<IUnknown> copied;
        com_ptr<IZOwner> owner;
        // The copy starts out in its original's owner, so it is taken out of there before it joins
        // the new group.
        if (FAILED(hr = copy.query(IID_IUnknown, &copied)) ||
            FAILED(hr = GetOwnerOrGroup(copied.get(), 1, IID_IZOwner, owner.put_void())))
            break;
        IUnknown *one = copied.get();
        if ((owner && FAILED(hr = owner->RemoveMembers(1, &one))) || FAILED(hr = into->AddMembers(1, &one)))
            break;
    }
    for (LONG i = 0; i < members.count(); ++i)
        members[i]->Release();
    members.set_size(0);
    if (FAILED(hr))
        return hr;
    LONG made_count = 0;
    return into->GetMemberCount(&made_count);
}

COM_EXPORT HRESULT HUnGroup(IUnknown *group, ULONG *fetched, IUnknown ***members) {
    if (!group)
        return S_OK;
    com_ptr<IZOwner> from;
    HRESULT hr = group->QueryInterface(IID_IZOwner, from.put_void());
    if (hr != S_OK)
        return hr;
    com_ptr<IZOwner> owner;
    if (FAILED(hr = GetOwnerOrGroup(group, 1, IID_IZOwner, owner.put_void())))
        return hr;
    LONG count = 0;
    if (FAILED(hr = from->GetMemberCount(&count)))
        return hr;
    com_ptr<IUnknown> identity;
    group->QueryInterface(IID_IUnknown, identity.put_void());
    // An empty group needs only the removal notification, so it succeeds even without an owner;
    // one with members does not.
    if (count <= 0)
        return ZRelObjectRemoved(identity.get());
    if (!owner)
        return E_FAIL; // the members would be left in no owner
    // count is at least 1 here; 3 members take 24 bytes with 8-byte pointers. The nothrow form
    // lets a failed allocation become an HRESULT.
    auto **array = static_cast<IUnknown **>(::operator new(std::size_t(count) * sizeof(IUnknown *), std::nothrow));
    if (!array)
        return E_OUTOFMEMORY;
    ULONG got = 0;
    hr = dissolve_group(from.get(), identity.get(), owner.get(), count, array, &got);
    if (fetched)
        *fetched = got;
    // Drops the references that came with the got entries. The pointers the caller receives are
    // therefore good only while something else, such as the new owner, holds the members.
    for (ULONG i = 0; i < got; ++i)
        array[i]->Release();
    // Done whatever hr is, so a caller that passed members must free the array after a failed
    // dissolve_group too, and may read only the first got entries.
    if (members)
        *members = array;
    else
        ::operator delete(array);
    return hr;
}
