// groupcmd: the eight group commands (make, add to, remove from, dissolve, reorder), the rule
// that offers each, and the module's entry points.
#include "commands/group/groupcmd.h"

#include "commands/msgtarget/msgtarget.h"
#include "groups/engine/grpbuffer.h"
#include "groups/engine/grpids.h"
#include "platform/framework/objfactory.h"
#include "platform/framework/owner.h"
#include "platform/framework/relnet.h"
#include "platform/geomlib/linalg1.h"

#include <algorithm>
#include <vector>

// Turns the current selection into changes of group membership or member order, and judges
// beforehand whether a command applies. ZDllCommandActive inspects the selection without changing
// it; DllGetClassObject hands out factories from the class table, and a command made there does
// its work in WakeUp. WakeUp gets the select set through begin, copies the selection into a
// member_buffer, moves members between IZOwner objects and reports changes through the ZRel calls,
// with ZRelRecompute last. No step is rolled back on failure, so the order of the steps decides
// what remains. The counters returned here are shared by the command objects and DllCanUnloadNow.
com_module_counters &cmd_module() {
    static com_module_counters module;
    return module;
}

namespace {

constexpr std::size_t LOCAL_MEMBERS = 300;
using member_buffer = grp_member_buffer<LOCAL_MEMBERS>;

// Gives null both for a null object and for one without IZOwner. The query's result can be dropped
// because COM requires the pointer to be null on failure, so callers test only the pointer.
com_ptr<IZOwner> owner_face(IUnknown *object) {
    com_ptr<IZOwner> owner;
    if (object)
        object->QueryInterface(IID_IZOwner, owner.put_void());
    return owner;
}

// Compared with S_OK rather than through SUCCEEDED, because a success code such as S_FALSE would
// otherwise make a plain owner count as a group.
bool is_group(IUnknown *object) {
    com_ptr<IZOwner> owner = owner_face(object);
    return owner && owner->IsGroup() == S_OK;
}

// All members of the selection, fetched with one enumerator call.
HRESULT fetch_selection(IZSelectSet *select_set, member_buffer &members) {
    LONG count = 0;
    HRESULT hr = select_set->GetCount(&count);
    if (FAILED(hr))
        return hr;
    com_ptr<IEnumUnknown> items;
    if (FAILED(hr = select_set->EnumObjects(items.put())))
        return hr;
    if (!members.reserve(static_cast<std::size_t>(std::max<LONG>(count, 0))))
        return E_OUTOFMEMORY;
    // An empty selection ends here with S_OK and an empty buffer, so callers must look at size()
    // to tell it from a filled one.
    if (count == 0)
        return S_OK;
    hr = members.fetch(items.get(), static_cast<ULONG>(count));
    // Other success codes are flattened to S_OK, so a command that returns this hr early for a
    // small selection answers plain S_OK.
    return FAILED(hr) ? hr : S_OK;
}

// All members of an owner in their order, fetched with one enumerator call.
HRESULT fetch_owner_members(IZOwner *owner, member_buffer &members) {
    LONG count = 0;
    com_ptr<IEnumUnknown> items;
    HRESULT hr = owner->GetMemberCount(&count);
    if (FAILED(hr) || FAILED(hr = owner->EnumMembers(items.put())))
        return hr;
    if (!members.reserve(static_cast<std::size_t>(std::max<LONG>(count, 0))))
        return E_OUTOFMEMORY;
    // An owner without members skips the fetch and still succeeds, leaving the buffer empty.
    if (count > 0 && FAILED(hr = members.fetch(items.get(), static_cast<ULONG>(count))))
        return hr;
    return S_OK;
}

// Removes each member from its owner; an owner left empty is reported removed.
HRESULT DetachFromOwners(LONG count, IUnknown **members) {
    HRESULT hr = S_OK;
    // Owners are looked up member by member because a selection may span several of them. A
    // failure stops the loop with the earlier members already out of their owners.
    for (LONG i = 0; i < count; ++i) {
        com_ptr<IZOwner> owner;
        hr = GetOwnerOrGroup(members[i], 1, IID_IZOwner, owner.put_void());
        if (FAILED(hr))
            return hr;
        // A member without an owner is no error. If it is the last one, its success code, possibly
        // not S_OK, becomes the return value, so callers must test with FAILED or SUCCEEDED.
        if (hr != S_OK || !owner)
            continue;
        if (FAILED(hr = owner->RemoveMembers(1, &members[i])))
            return hr;
        // Counted after each removal, so only the one that empties the owner reports it: with m1
        // and m2 in a group, left is 1 and then 0.
        LONG left = 0;
        if (FAILED(hr = owner->GetMemberCount(&left)))
            return hr;
        if (left == 0 && FAILED(hr = ZRelObjectRemoved(owner.get())))
            return hr;
    }
    return hr;
}

// The base of the eight commands: command type 1, counted once more in the module.
template <class Derived>
class group_command : public ZCommandClass<Derived> {
  public:
    ULONG GetCommandType() override { return 1; }

  protected:
    // The increment here and the decrement in the destructor must stay paired: DllCanUnloadNow
    // answers from these counters, and a missing decrement would keep the module loaded.
    explicit group_command(IUnknown *outer) : ZCommandClass<Derived>(outer, ZMsgTargetBuild::group) {
        ++cmd_module().objects;
    }
    ~group_command() override { --cmd_module().objects; }

    // The base WakeUp, then the select set; the accessor's failure is the answer.
    HRESULT begin(com_ptr<IZSelectSet> &select_set) {
        // The qualified name calls the base directly. A plain WakeUp(0) would dispatch to the
        // derived override, which calls begin again and would recurse without end.
        ZMsgTarget::WakeUp(0);
        return this->GetSelectSet(select_set.put());
    }
};

// The four commands that build groups switch the base's dynamics off when interrupted.
template <class Derived>
class building_command : public group_command<Derived> {
  public:
    // Qualified for the same reason as in begin; the base's result is dropped and S_OK returned.
    HRESULT Sleep(ULONG reason) override {
        ZMsgTarget::Sleep(reason);
        return S_OK;
    }

  protected:
    using group_command<Derived>::group_command;
};

// ---- Add to group ----

class ZAddToGroupCommand final : public building_command<ZAddToGroupCommand> {
  public:
    explicit ZAddToGroupCommand(IUnknown *outer) : building_command(outer) {}
    HRESULT WakeUp(ULONG) override;
};

// Picks one selected group as the target, moves all other selected objects into it and leaves the
// target as the whole selection. With fewer than two objects, or without a clear target, it
// succeeds and changes nothing.
HRESULT ZAddToGroupCommand::WakeUp(ULONG) {
    com_ptr<IZSelectSet> select_set;
    HRESULT hr = begin(select_set);
    if (FAILED(hr))
        return hr;
    member_buffer members;
    if (FAILED(hr = fetch_selection(select_set.get(), members)) || members.size() < 2)
        return hr;
    LONG target = -1, groups = 0;
    for (LONG i = 0; i < members.size(); ++i) {
        if (!is_group(members[i]))
            continue;
        ++groups;
        if (target < 0)
            target = i;
    }
    // A group in first place wins even if more groups follow, which then become its members.
    // Elsewhere the group must be the only one: a, G, c gives target 1 and groups 1 and goes on,
    // while a followed by two groups stops here.
    bool first_is_group = target == 0;
    if ((!first_is_group && groups > 1) || groups == 0)
        return S_OK;
    member_buffer others;
    // The result of push is not checked below, so room for the whole selection is taken first.
    if (!others.reserve(static_cast<std::size_t>(members.size())))
        return E_OUTOFMEMORY;
    // The others keep their selection order, which is the order handed to AddMembers. They are
    // reported modified before any owner or the selection changes, so a failure in this loop
    // leaves the membership as it was.
    for (LONG i = 0; i < members.size(); ++i) {
        if (i == target)
            continue;
        others.push(members[i]);
        if (FAILED(hr = ZRelObjectModified(members[i], IID_IZGraphic)))
            return hr;
    }
    // Not null here: is_group has already had IZOwner from this object, and COM requires a query
    // that succeeded once to keep succeeding.
    com_ptr<IZOwner> group = owner_face(members[target]);
    if (FAILED(hr = select_set->Clear()))
        return hr;
    if (FAILED(hr = DetachFromOwners(others.size(), others.data())))
        return hr;
    if (FAILED(hr = group->AddMembers(others.size(), others.data())))
        return hr;
    // The selection is given the object's IUnknown, the pointer by which COM defines identity, not
    // whichever interface the enumerator returned.
    com_ptr<IUnknown> identity;
    if (FAILED(hr = members[target]->QueryInterface(IID_IUnknown, identity.put_void())))
        return hr;
    if (FAILED(hr = select_set->AddObject(identity.get())))
        return hr;
    return ZRelRecompute();
}

// ---- Remove from group ----

class ZRemoveFromGroupCommand final : public building_command<ZRemoveFromGroupCommand> {
  public:
    explicit ZRemoveFromGroupCommand(IUnknown *outer) : building_command(outer) {}
    HRESULT WakeUp(ULONG) override;
};

// Lifts each selected member one level, from its owner to that owner's owner. For m1 in group G in
// the document, owner is G and outer is the document's owner, at whose end m1 arrives.
HRESULT ZRemoveFromGroupCommand::WakeUp(ULONG) {
    com_ptr<IZSelectSet> select_set;
    HRESULT hr = begin(select_set);
    if (FAILED(hr))
        return hr;
    member_buffer members;
    if (FAILED(hr = fetch_selection(select_set.get(), members)))
        return hr;
    for (LONG i = 0; i < members.size(); ++i) {
        IUnknown *member = members[i];
        com_ptr<IZOwner> owner, outer;
        if (GetOwnerOrGroup(member, 1, IID_IZOwner, owner.put_void()) != S_OK || !owner)
            continue;
        // A top graphic has an owner but no outer one, so it stays where it is. The outer owner is
        // fetched before the removal, while the group has not yet been reported removed.
        if (GetOwnerOrGroup(owner.get(), 1, IID_IZOwner, outer.put_void()) != S_OK || !outer)
            continue;
        if (FAILED(hr = owner->RemoveMembers(1, &member)))
            return hr;
        LONG left = 0;
        if (FAILED(hr = owner->GetMemberCount(&left)))
            return hr;
        // An emptied group is reported removed instead of modified: taking m1 and then m2 out of G
        // gives left 1, modified, then left 0, removed.
        hr = left == 0 ? ZRelObjectRemoved(owner.get()) : ZRelObjectModified(owner.get(), IID_IZOwner);
        if (FAILED(hr) || FAILED(hr = outer->AddMembers(1, &member)) ||
            FAILED(hr = ZRelObjectModified(outer.get(), IID_IZOwner)) ||
            FAILED(hr = ZRelObjectModified(member, IID_IZGraphic)))
            return hr;
    }
    // Reached even if every member was skipped, so the command clears the selection in that case
    // too.
    if (FAILED(hr = select_set->Clear()))
        return hr;
    return ZRelRecompute();
}

// ---- Ungroup ----

class ZUngroupCommand final : public building_command<ZUngroupCommand> {
  public:
    explicit ZUngroupCommand(IUnknown *outer) : building_command(outer) {}
    HRESULT WakeUp(ULONG) override;
};

// Without an active owner that answers IZOwner the members have nowhere to go: E_NOINTERFACE
// before anything changes.
HRESULT ZUngroupCommand::WakeUp(ULONG) {
    com_ptr<IZSelectSet> select_set;
    HRESULT hr = begin(select_set);
    if (FAILED(hr))
        return hr;
    com_ptr<IZView> view;
    if (FAILED(hr = GetView(view.put())))
        return hr;
    com_ptr<IUnknown> active;
    if (FAILED(hr = view->GetGraphicsOwner(active.put())))
        return hr;
    com_ptr<IZOwner> active_owner = owner_face(active.get());
    if (!active_owner)
        return E_NOINTERFACE;
    member_buffer members;
    if (FAILED(hr = fetch_selection(select_set.get(), members)))
        return hr;

    // Counts the room that result needs, by the same cases as the loop below: one for an object
    // that is no owner, the member count for a group, nothing for another owner. G with two
    // members plus c gives 3.
    std::size_t selected_after = 0;
    for (LONG i = 0; i < members.size(); ++i) {
        com_ptr<IZOwner> owner = owner_face(members[i]);
        LONG count = 0;
        if (!owner)
            ++selected_after;
        else if (owner->IsGroup() == S_OK && SUCCEEDED(owner->GetMemberCount(&count)))
            selected_after += static_cast<std::size_t>(std::max<LONG>(count, 0));
    }
    member_buffer result;
    if (!result.reserve(selected_after))
        return E_OUTOFMEMORY;
    for (LONG i = 0; i < members.size(); ++i) {
        IUnknown *member = members[i];
        com_ptr<IZOwner> group = owner_face(member);
        // Graphics that are no owners are not moved; they only return to the selection in their
        // old place among the results.
        if (!group) {
            result.push(member);
            continue;
        }
        // An owner that is not a group is left alone and drops out of the selection.
        if (group->IsGroup() != S_OK)
            continue;
        member_buffer inner;
        // The members must be copied before RemoveAllMembers, after which the group can no longer
        // list them.
        if (FAILED(hr = fetch_owner_members(group.get(), inner)))
            return hr;
        for (LONG k = 0; k < inner.size(); ++k)
            result.push(inner[k]);
        if (FAILED(hr = group->RemoveAllMembers()))
            return hr;
        // The members go to the view's active owner, even if the group itself sits in another
        // group. Adding them before the group is detached matters: an owner holding only G becomes
        // [G m1 m2], then [m1 m2]. In the opposite order it would be empty for a moment and
        // DetachFromOwners would report it removed.
        if (inner.size() > 0 && FAILED(hr = active_owner->AddMembers(inner.size(), inner.data())))
            return hr;
        if (FAILED(hr = DetachFromOwners(1, &member)) || FAILED(hr = ZRelObjectRemoved(member)))
            return hr;
    }
    // The old selection still holds the dissolved groups, so it is emptied before the freed
    // members and the untouched graphics are added.
    if (FAILED(hr = select_set->Clear()))
        return hr;
    for (LONG i = 0; i < result.size(); ++i)
        if (FAILED(hr = select_set->AddObject(result[i])))
            return hr;
    return ZRelRecompute();
}

// ---- Make group ----

class ZMakeGroupCommand final : public building_command<ZMakeGroupCommand> {
  public:
    explicit ZMakeGroupCommand(IUnknown *outer) : building_command(outer) {}
    HRESULT WakeUp(ULONG) override;

  private:
    HRESULT CreateGroupInView(IZSelectSet *select_set);

    com_ptr<IZGraphic> group_; // during WakeUp only
};

// Creates an empty group, stores it in the document without an owner, reports it added, and only
// then puts it into the view's active owner. It leaves the group in group_ for WakeUp, which fills
// it.
HRESULT ZMakeGroupCommand::CreateGroupInView(IZSelectSet *select_set) {
    com_ptr<IUnknown> group;
    HRESULT hr = ZCoCreateInstance(CLSID_ZGroup, nullptr, 1, IID_IUnknown, group.put_void(), 1);
    if (FAILED(hr))
        return hr;
    if (FAILED(hr = group->QueryInterface(IID_IZGraphic, group_.put_void())))
        return hr;
    com_ptr<IZPersistManager> persist;
    if (FAILED(hr = GetPersistManager(persist.put())))
        return hr;
    static constexpr BYTE none[16] = {};
    if (FAILED(hr = persist->StoreObject(group.get(), nullptr, ZPERSIST_NO_OWNER, none)))
        return hr;
    if (FAILED(hr = ZRelObjectAdded(group.get())))
        return hr;
    com_ptr<IZView> view;
    if (FAILED(hr = GetView(view.put())))
        return hr;
    com_ptr<IUnknown> active;
    if (FAILED(hr = view->GetGraphicsOwner(active.put())))
        return hr;
    // If the active object does not answer IZOwner, hr keeps its success and the new group stays
    // without an owner.
    if (com_ptr<IZOwner> owner = owner_face(active.get()); owner && FAILED(hr = owner->AddMember(group.get(), 0)))
        return hr;
    if (FAILED(hr = ZRelObjectModified(active.get(), IID_IZOwner)))
        return hr;
    // For now the group joins the old selection; WakeUp clears that and selects the group alone
    // once it is filled.
    return select_set->AddObject(group.get());
}

HRESULT ZMakeGroupCommand::WakeUp(ULONG) {
    com_ptr<IZSelectSet> select_set;
    HRESULT hr = begin(select_set);
    if (FAILED(hr))
        return hr;
    member_buffer members;
    if (FAILED(hr = fetch_selection(select_set.get(), members)) || members.size() == 0)
        return hr;
    // A lone group is not wrapped in another one. A lone graphic is: c alone ends up in a new
    // group [c].
    if (members.size() == 1 && is_group(members[0]))
        return S_OK;
    // From here on the steps are chained through hr instead of returning early, so that group_ is
    // released below whichever step fails.
    hr = CreateGroupInView(select_set.get());
    com_ptr<IZOwner> group = owner_face(group_.get());
    if (SUCCEEDED(hr) && !group)
        hr = E_NOINTERFACE;
    // The new group is already in the active owner when the members leave theirs. An owner [a b]
    // becomes [a b new], then [new], so it is never empty and is not reported removed.
    if (SUCCEEDED(hr))
        hr = DetachFromOwners(members.size(), members.data());
    if (SUCCEEDED(hr))
        hr = group->AddMembers(members.size(), members.data());
    if (SUCCEEDED(hr))
        hr = select_set->Clear();
    if (SUCCEEDED(hr))
        hr = select_set->AddObject(group_.get());
    if (SUCCEEDED(hr))
        hr = ZRelRecompute();
    // The command object can outlive this call and would otherwise keep the group alive.
    group_ = nullptr;
    return hr;
}

// ---- Reordering ----

bool ranges_overlap(IUnknown *a, IUnknown *b, HRESULT *hr) {
    // False means either no overlap or a failure, so the caller has to check hr before using the
    // answer.
    com_ptr<IZGraphic> first, second;
    double box_a[6], box_b[6], both[6];
    if (FAILED(*hr = a->QueryInterface(IID_IZGraphic, first.put_void())) ||
        FAILED(*hr = b->QueryInterface(IID_IZGraphic, second.put_void())) ||
        FAILED(*hr = first->GetRange(box_a, nullptr)) || FAILED(*hr = second->GetRange(box_b, nullptr)))
        return false;
    // Any nonzero value counts as overlap, which relies on disjoint boxes giving six zeros. Boxes
    // 0,0,0 to 1,1,1 and 0.5,0.5,0 to 1.5,1.5,1 share 0.5,0.5,0 to 1,1,1 and so overlap.
    la_box_intersection(box_a, box_b, both);
    return std::any_of(both, both + 6, [](double v) { return v != 0.0; });
}

// Interface pointers of one object may differ, but COM gives the same IUnknown for each query, so
// comparing these results compares objects. The caller gets no reference and must keep the object
// alive itself.
IUnknown *identity(IUnknown *object) {
    com_ptr<IUnknown> unknown;
    object->QueryInterface(IID_IUnknown, unknown.put_void());
    return unknown.get(); // the object holds it
}

// type 0: one step later, 1: to the end, 2: one step earlier, 3: to the start.
HRESULT ReorderSelection(IZSelectSet *select_set, int type) {
    member_buffer members;
    HRESULT hr = fetch_selection(select_set, members);
    if (FAILED(hr) || members.size() < 1)
        return hr;
    com_ptr<IZOwner> owner;
    if (FAILED(hr = GetOwnerOrGroup(members[0], 1, IID_IZOwner, owner.put_void())) || !owner)
        return hr;
    // Positions are comparable only within one owner. As soon as a member's owner differs from the
    // first one's, the function returns with nothing moved, and with a success code if the lookup
    // worked.
    for (LONG i = 1; i < members.size(); ++i) {
        com_ptr<IZOwner> other;
        if (FAILED(hr = GetOwnerOrGroup(members[i], 1, IID_IZOwner, other.put_void())) || other.get() != owner.get())
            return hr;
    }
    // The owner's members in order, with each selected member's position there.
    member_buffer order;
    if (FAILED(hr = fetch_owner_members(owner.get(), order)))
        return hr;
    // Gives the index in the owner's list, or order.size() for an object not found there, which
    // sorts it behind the rest.
    auto position_of = [&](IUnknown *object) {
        IUnknown *wanted = identity(object);
        for (LONG k = 0; k < order.size(); ++k)
            if (identity(order[k]) == wanted)
                return k;
        return order.size();
    };
    struct placed {
        IUnknown *member;
        LONG position;
    };
    std::vector<placed> sorted;
    for (LONG i = 0; i < members.size(); ++i)
        sorted.push_back({members[i], position_of(members[i])});
    // Moves must follow the owner's order, not the order of selecting: b, a selected in [a b c G]
    // have positions 1 and 0 and become a, b. Equal positions keep the selection order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const placed &a, const placed &b) { return a.position < b.position; });
    // Tells whether a selected member has had its turn, so that selected members do not jump over
    // each other. With only a and b overlapping in [a b], moving both later leaves b in place; a
    // then finds b, skips it and stays too. The direction flag must match ascending below.
    auto is_processed = [&](IUnknown *candidate, std::size_t upto_excluding, bool from_end) {
        IUnknown *wanted = identity(candidate);
        for (std::size_t k = 0; k < sorted.size(); ++k) {
            bool done = from_end ? k > upto_excluding : k < upto_excluding;
            if (done && identity(sorted[k].member) == wanted)
                return true;
        }
        return false;
    };

    // The direction keeps the selected members' relative order. To the start runs backwards: for c
    // and G in [a b c G], G moves first, giving [G a b c], then c, giving [c G a b]. To the end
    // runs forwards for the same reason.
    bool ascending = type == 1 || type == 2;
    for (std::size_t n = 0; n < sorted.size(); ++n) {
        std::size_t at = ascending ? n : sorted.size() - 1 - n;
        IUnknown *member = sorted[at].member;
        IUnknown *reference = nullptr;
        LONG placement = type == 0 || type == 1 ? ZOWNER_AFTER : ZOWNER_BEFORE;
        if (type == 0 || type == 2) {
            // The owner's order as it is now (earlier moves changed it).
            member_buffer now;
            if (FAILED(hr = fetch_owner_members(owner.get(), now)))
                return hr;
            LONG self = 0;
            while (self < now.size() && identity(now[self]) != identity(member))
                ++self;
            // The scan runs from the front without stopping, so the last match, the nearest
            // earlier overlap, wins. For G in [a b c G] overlapping a and b, the reference is b
            // and the result [a G b c].
            if (type == 2) {
                for (LONG k = 0; k < self; ++k) {
                    if (is_processed(now[k], at, false))
                        continue;
                    bool overlap = ranges_overlap(member, now[k], &hr);
                    if (FAILED(hr))
                        return hr;
                    if (overlap)
                        reference = now[k];
                }
            } else {
                // Here the first match is the nearest, so the loop ends once reference is set.
                // Objects that do not overlap are passed over without counting as a step.
                for (LONG k = self + 1; k < now.size() && !reference; ++k) {
                    if (is_processed(now[k], at, true))
                        continue;
                    bool overlap = ranges_overlap(member, now[k], &hr);
                    if (FAILED(hr))
                        return hr;
                    if (overlap)
                        reference = now[k];
                }
            }
            // Nothing left to pass: the member keeps its place and is not reported modified.
            if (!reference)
                continue;
            reference->AddRef(); // the buffer of the moment lets it go
            hr = owner->MoveMember(placement, member, reference);
            reference->Release();
        } else {
            // Without a reference the move goes to the very end for ZOWNER_AFTER and to the very
            // start for ZOWNER_BEFORE.
            hr = owner->MoveMember(placement, member, nullptr);
        }
        if (FAILED(hr) || FAILED(hr = ZRelObjectModified(member, IID_IZGraphic)))
            return hr;
    }
    return ZRelRecompute();
}

// Type is handed to ReorderSelection and is all that distinguishes the four commands; Derived
// gives each its own class for the factory table.
template <class Derived, int Type>
class ordering_command : public group_command<Derived> {
  public:
    HRESULT Sleep(ULONG) override { return S_OK; }
    // The reordering's result is not passed on.
    HRESULT WakeUp(ULONG) override {
        com_ptr<IZSelectSet> select_set;
        HRESULT hr = this->begin(select_set);
        // Tests the pointer, not hr: without a select set there is nothing to reorder, but the
        // recompute still runs.
        if (!select_set) {
            ZRelRecompute();
            return hr;
        }
        ReorderSelection(select_set.get(), Type);
        return hr;
    }

  protected:
    using group_command<Derived>::group_command;
};

class ZMoveLaterCommand final : public ordering_command<ZMoveLaterCommand, 0> {
  public:
    explicit ZMoveLaterCommand(IUnknown *outer) : ordering_command(outer) {}
};
class ZMoveToEndCommand final : public ordering_command<ZMoveToEndCommand, 1> {
  public:
    explicit ZMoveToEndCommand(IUnknown *outer) : ordering_command(outer) {}
};
class ZMoveEarlierCommand final : public ordering_command<ZMoveEarlierCommand, 2> {
  public:
    explicit ZMoveEarlierCommand(IUnknown *outer) : ordering_command(outer) {}
};
class ZMoveToStartCommand final : public ordering_command<ZMoveToStartCommand, 3> {
  public:
    explicit ZMoveToStartCommand(IUnknown *outer) : ordering_command(outer) {}
};

// A new command needs an entry here to be creatable, and a case in ZDllCommandActive, which
// otherwise offers it for any selection.
constexpr com_class_entry classes[] = {
    {CLSID_ZAddToGroupCommand, com_factory_of<ZAddToGroupCommand>},
    {CLSID_ZRemoveFromGroupCommand, com_factory_of<ZRemoveFromGroupCommand>},
    {CLSID_ZUngroupCommand, com_factory_of<ZUngroupCommand>},
    {CLSID_ZMakeGroupCommand, com_factory_of<ZMakeGroupCommand>},
    {CLSID_ZMoveLaterCommand, com_factory_of<ZMoveLaterCommand>},
    {CLSID_ZMoveToEndCommand, com_factory_of<ZMoveToEndCommand>},
    {CLSID_ZMoveEarlierCommand, com_factory_of<ZMoveEarlierCommand>},
    {CLSID_ZMoveToStartCommand, com_factory_of<ZMoveToStartCommand>},
};

// ---- Which command is offered ----

bool has_outer_owner(IUnknown *member) {
    // The same two-level lookup that ZRemoveFromGroupCommand makes before it moves a member; keep
    // the two in step.
    com_ptr<IUnknown> owner, outer;
    return GetOwnerOrGroup(member, 1, IID_IUnknown, owner.put_void()) == S_OK && owner &&
           GetOwnerOrGroup(owner.get(), 1, IID_IUnknown, outer.put_void()) == S_OK && outer;
}

} // namespace

COM_EXPORT BOOL ZDllCommandActive(void *, void *, IZViewContext *context, const CLSID *command, void *, void *, void *,
                                  void *, void *) {
    // When the question cannot be judged, because an argument is null or the selection cannot be
    // reached, the command is offered.
    if (!context || !command)
        return TRUE;
    com_ptr<IUnknown> holder;
    com_ptr<IZSelectSet> select_set;
    LONG count = 0;
    if (FAILED(context->GetSelectSetHolder(holder.put())) ||
        FAILED(holder->QueryInterface(IID_IZSelectSet, select_set.put_void())) || FAILED(select_set->GetCount(&count)))
        return TRUE;
    const CLSID &cls = *command;
    bool building = cls == CLSID_ZAddToGroupCommand || cls == CLSID_ZRemoveFromGroupCommand ||
                    cls == CLSID_ZUngroupCommand || cls == CLSID_ZMakeGroupCommand;
    // Reordering asks only for a nonempty selection. Members with different owners are still
    // offered it, and ReorderSelection then moves nothing.
    if (!building) {
        for (const CLSID *ordering : {&CLSID_ZMoveLaterCommand, &CLSID_ZMoveToEndCommand, &CLSID_ZMoveEarlierCommand,
                                      &CLSID_ZMoveToStartCommand})
            if (cls == *ordering)
                return count >= 1;
        return TRUE;
    }
    member_buffer members;
    bool enumerated = SUCCEEDED(fetch_selection(select_set.get(), members));
    // If the members cannot be listed, the group tests cannot be made: dissolving and making stay
    // offered, adding and removing do not.
    if (!enumerated)
        return cls == CLSID_ZUngroupCommand || cls == CLSID_ZMakeGroupCommand;
    LONG groups = 0;
    bool outer_owned = false;
    for (LONG i = 0; i < members.size(); ++i) {
        groups += is_group(members[i]) ? 1 : 0;
        outer_owned = outer_owned || has_outer_owner(members[i]);
    }
    // Mirrors the target choice in ZAddToGroupCommand::WakeUp: two or more objects, with a group
    // first or exactly one group among them.
    if (cls == CLSID_ZAddToGroupCommand)
        return count >= 2 && members.size() > 0 && (is_group(members[0]) || groups == 1);
    if (cls == CLSID_ZRemoveFromGroupCommand)
        return outer_owned;
    if (cls == CLSID_ZUngroupCommand)
        return groups >= 1;
    // Whatever is left is making a group, refused for an empty selection and for a single group,
    // as in its WakeUp.
    return count >= 1 && !(count == 1 && groups == 1);
}

COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void **out) {
    return com_server_class_object(classes, clsid, iid, out);
}

// Answers from the counters that the command constructors and destructors change, so a living
// command keeps the module loaded.
COM_EXPORT HRESULT DllCanUnloadNow() { return com_can_unload(cmd_module()); }
