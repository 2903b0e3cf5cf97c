// The group engine (grpeng.h): its member table, owner operations, the graphic requests passed
// on to the members, persistence and the member enumerator.
#include "groups/engine/grpeng.h"

#include "platform/framework/corekit.h"
#include "platform/framework/owner.h"

#include <algorithm>
#include <climits>

namespace {

HRESULT make_load_members(IUnknown *controlling, IUnknown **out) {
    return CreateLoadMembersComputeSemantic(controlling, IID_IZTransform, IID_IZTransform, out);
}

grp_member_entry new_entry(DWORD id, IUnknown *member) {
    grp_member_entry entry{id, member, {}};
    la_box_empty(entry.box);
    return entry;
}

} // namespace

// ---- Construction and the inner IUnknown ----

ZGroupEngine::ZGroupEngine(IUnknown *outer)
    : persist_(&controlling_, this), owner_(&controlling_, this), graphic_(&controlling_, this),
      transform_(&controlling_, this), controlling_(outer ? outer : static_cast<IUnknown *>(this)) {
    ++grp_module().objects;
}

ZGroupEngine::~ZGroupEngine() {
    release_members();
    member_enum::detach_all(this);
    host_.release();
    source_.reset();
    --grp_module().objects;
}

HRESULT ZGroupEngine::Initialize(IUnknown *controlling) {
    controlling_ = controlling ? controlling : static_cast<IUnknown *>(this);
    return S_OK;
}

// IZRelationHost is the host's, made on the first request.
HRESULT ZGroupEngine::QueryInterface(REFIID iid, void **out) {
    if (iid == IID_IZRelationHost)
        return host_.face(this, controlling_, out);
    return com_inner_unknown::QueryInterface(iid, out);
}

IUnknown *ZGroupEngine::face_for(REFIID iid) {
    if (iid == IID_IUnknown)
        return this;
    if (iid == IID_IZPersistObject || iid == IID_IPersist)
        return static_cast<IZPersistObject *>(&persist_);
    if (iid == IID_IZGraphic)
        return &graphic_;
    if (iid == IID_IZTransform)
        return &transform_;
    if (iid == IID_IZOwner)
        return &owner_;
    return nullptr;
}

void ZGroupEngine::release_members() {
    for (LONG i = 0; i < table_.count(); ++i)
        if (IUnknown *member = std::exchange(table_[i].member, nullptr))
            member->Release();
}

// ---- Members ----

LONG ZGroupEngine::find(IUnknown *object) const {
    IUnknown *id = grp_identity(object);
    if (!id)
        return -1;
    for (LONG i = 0; i < table_.count(); ++i)
        if (table_[i].member == id)
            return i;
    return -1;
}

IUnknown *ZGroupEngine::bound(grp_member_entry &entry) {
    if (!entry.member) {
        if (com_ptr<IZPersistManager> manager = grp_persist_manager(controlling_))
            if (FAILED(manager->GetObject(static_cast<ZObjectId>(entry.id), IID_IUnknown,
                                          reinterpret_cast<void **>(&entry.member))))
                entry.member = nullptr;
    }
    return entry.member;
}

HRESULT ZGroupEngine::add(LONG count, IUnknown **objects) {
    HRESULT hr = S_OK;
    if (count <= 0 || !objects) {
        member_enum::invalidate_all(this);
        return E_INVALIDARG;
    }
    com_ptr<IZRelationHost> host;
    if (FAILED(controlling_->QueryInterface(IID_IZRelationHost, host.put_void())) || !host)
        hr = E_FAIL;
    else if (FAILED(grp_register(controlling_, notify_cookie_, grp_make_notification)))
        hr = E_FAIL;
    grp_unregister(controlling_, load_cookie_);
    LONG used = table_.count();
    if (SUCCEEDED(hr) && (std::int64_t(used) + count > INT32_MAX || !table_.set_size(used + count)))
        hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) {
        GUID relation = GUID_NULL;
        host->GetRelationType(&relation);
        com_ptr<IZPersistManager> manager = grp_persist_manager(controlling_);
        for (LONG i = 0; i < count; ++i) {
            com_ptr<IZOwnedObject> owned;
            HRESULT asked = objects[i] ? objects[i]->QueryInterface(IID_IZOwnedObject, owned.put_void()) : E_POINTER;
            if (FAILED(asked) || !owned) {
                hr = FAILED(asked) ? asked : E_NOINTERFACE;
                continue;
            }
            com_ptr<IUnknown> owner;
            if (owned->GetOwner(relation, owner.put()) == S_OK && owner)
                continue; // owned already
            if (FAILED(owned->SetOwner(controlling_)))
                continue;
            IUnknown *member = grp_identity(objects[i]);
            ZObjectId id = 0;
            if (!manager || FAILED(manager->GetObjectId(member, &id, nullptr)))
                id = 0;
            member->AddRef();
            table_[used++] = new_entry(static_cast<DWORD>(id), member);
        }
        table_.set_size(used);
    }
    member_enum::invalidate_all(this);
    return hr;
}

void ZGroupEngine::give_up(const grp_member_entry &entry, IZPersistManager *manager) {
    IUnknown *member = entry.member;
    com_ptr<IUnknown> loaded;
    if (!member && manager &&
        SUCCEEDED(manager->GetObject(static_cast<ZObjectId>(entry.id), IID_IUnknown, loaded.put_void())))
        member = loaded.get();
    if (com_ptr<IZOwnedObject> owned = grp_face<IZOwnedObject>(member, IID_IZOwnedObject))
        owned->ClearOwner(controlling_);
    if (entry.id != 0 && manager)
        manager->ReleaseObjectId(static_cast<ZObjectId>(entry.id), nullptr);
    if (entry.member)
        entry.member->Release();
}

HRESULT ZGroupEngine::remove(LONG count, IUnknown **objects) {
    grp_unregister(controlling_, load_cookie_);
    if (table_.count() == 0 || count <= 0 || !objects)
        return E_INVALIDARG;
    com_ptr<IZPersistManager> manager = grp_persist_manager(controlling_);
    HRESULT hr = S_OK;
    for (LONG i = 0; i < count; ++i) {
        LONG at = find(objects[i]);
        if (at < 0) {
            hr = E_INVALIDARG;
            continue;
        }
        grp_member_entry entry = table_[at];
        table_.erase(at);
        if (entry.id != 0 && manager)
            manager->ReleaseObjectId(static_cast<ZObjectId>(entry.id), nullptr);
        com_ptr<IUnknown> member = com_ptr<IUnknown>::adopt(entry.member);
        com_ptr<IZOwnedObject> owned = grp_face<IZOwnedObject>(objects[i], IID_IZOwnedObject);
        HRESULT cleared = owned ? owned->ClearOwner(controlling_) : E_NOINTERFACE;
        if (FAILED(cleared))
            hr = cleared;
    }
    member_enum::invalidate_all(this);
    return hr;
}

HRESULT ZGroupEngine::remove_all() {
    com_ptr<IZPersistManager> manager = grp_persist_manager(controlling_);
    for (LONG i = 0; i < table_.count(); ++i)
        give_up(table_[i], manager.get());
    table_.set_size(0);
    member_enum::invalidate_all(this);
    return S_OK;
}

// Only before or after (placement 0 or 1): any other placement would leave the table with
// empty entries, so it answers E_UNEXPECTED with the member back in its place.
HRESULT ZGroupEngine::move(LONG placement, IUnknown *member, IUnknown *reference) {
    LONG from = find(member);
    if (from < 0)
        return E_INVALIDARG;
    grp_member_entry entry = table_[from];
    table_.erase(from);
    HRESULT hr = S_OK;
    LONG to = from;
    if (placement != ZOWNER_BEFORE && placement != ZOWNER_AFTER) {
        hr = E_UNEXPECTED;
    } else if (reference) {
        LONG at = find(reference);
        if (at < 0)
            hr = S_FALSE;
        else
            to = at + placement;
    } else {
        to = placement == ZOWNER_BEFORE ? 0 : table_.count();
    }
    table_.set_size(table_.count() + 1); // within the capacity: the entry came from there
    table_.insert(to, entry);
    return hr;
}

HRESULT ZGroupEngine::set_source(IUnknown *source) {
    source_ = com_ptr<IUnknown>(source);
    return S_OK;
}

HRESULT ZGroupEngine::member_route(IUnknown *member, ZMemberRoadmap *roadmap) {
    if (find(member) < 0)
        return E_INVALIDARG;
    com_ptr<IZPersistManager> manager = grp_persist_manager(controlling_);
    if (!manager)
        return ZFW_E_NOTSTORED;
    ZObjectId id = 0;
    HRESULT hr = manager->GetObjectId(member, &id, nullptr);
    if (FAILED(hr))
        return hr;
    manager->ReleaseObjectId(id, nullptr);
    roadmap->AppendRoute(ZMemberRoute::of_id(static_cast<DWORD>(id)));
    return S_OK;
}

// ---- Graphic requests ----

HRESULT ZGroupEngine::graphic_class(DWORD *value) {
    com_ptr<IUnknown> master;
    HRESULT hr = GetMasterGroup(controlling_, master.put());
    if (FAILED(hr))
        return hr;
    if (!master || master.get() == grp_identity(controlling_))
        return E_FAIL;
    com_ptr<IZGraphic> graphic;
    hr = master->QueryInterface(IID_IZGraphic, graphic.put_void());
    if (FAILED(hr))
        return hr;
    return graphic->GetGraphicClass(value);
}

HRESULT ZGroupEngine::locate(DWORD a, const ZLocateRequest *request, IZLocateCollector *collector) {
    grp_unregister(controlling_, load_cookie_);
    if (!collector)
        return E_POINTER;
    HRESULT hr = collector->EnterOwner(&owner_);
    if (FAILED(hr))
        return hr;
    com_ptr<IEnumUnknown> members;
    hr = enum_members(members.put());
    if (SUCCEEDED(hr)) {
        hr = grp_each(members.get(), [&](IUnknown *member) {
            com_ptr<IZGraphic> graphic = grp_face<IZGraphic>(member, IID_IZGraphic);
            if (!graphic || collector->CheckMember(member) != S_OK)
                return S_OK;
            return graphic->Locate(a, request, collector);
        });
    }
    HRESULT left = collector->LeaveOwner(&owner_, 0);
    return FAILED(hr) ? hr : left;
}

HRESULT ZGroupEngine::draw(ZDrawRequest *request) {
    if (!request)
        return E_POINTER;
    com_ptr<IEnumUnknown> walked;
    if (request->mode != ZDRAW_SOURCE || FAILED(owner_.EnumMemberSource(0x8000000, walked.put())) || !walked) {
        HRESULT hr = enum_members(walked.put());
        if (FAILED(hr))
            return hr;
    }
    return grp_each(walked.get(), [&](IUnknown *member) {
        com_ptr<IZGraphic> graphic = grp_face<IZGraphic>(member, IID_IZGraphic);
        return graphic ? graphic->Draw(request) : S_OK;
    });
}

HRESULT ZGroupEngine::range(double box[6], ZRangeStatus *accuracy) {
    com_ptr<IEnumUnknown> walked;
    if (FAILED(owner_.EnumMemberSource(0x8000000, walked.put())) || !walked) {
        HRESULT hr = enum_members(walked.put());
        if (FAILED(hr))
            return hr;
    }
    grp_range merged;
    IUnknown *self = grp_identity(controlling_);
    grp_each(walked.get(), [&](IUnknown *graphic) {
        if (grp_identity(graphic) != self)
            merged.add(graphic);
        return S_OK;
    });
    return merged.hand_out(box, accuracy);
}

HRESULT ZGroupEngine::transform(const Transform3d *matrix) {
    com_ptr<IEnumUnknown> members;
    HRESULT hr = enum_members(members.put());
    if (FAILED(hr))
        return hr;
    hr = grp_each(members.get(), [&](IUnknown *member) {
        com_ptr<IZTransform> moved = grp_face<IZTransform>(member, IID_IZTransform);
        return moved ? moved->Transform(matrix) : S_OK;
    });
    if (FAILED(hr))
        return hr;
    return grp_register(controlling_, load_cookie_, make_load_members);
}

// ---- Persistence ----

// The count, the ids, the host and the two cookies, 4 bytes each.
HRESULT ZGroupEngine::save(ZArchiveBlock *block) {
    DWORD count = static_cast<DWORD>(table_.count());
    HRESULT hr = ZPersistExchangeValue(block, &count);
    if (FAILED(hr))
        return hr;
    for (LONG i = 0; i < table_.count(); ++i) {
        DWORD id = table_[i].id;
        ZPersistExchangeValue(block, &id); // a failed id does not end the save
    }
    hr = host_.save(block);
    if (SUCCEEDED(hr))
        hr = ZPersistExchangeValue(block, &notify_cookie_);
    if (SUCCEEDED(hr))
        hr = ZPersistExchangeValue(block, &load_cookie_);
    return hr;
}

// A count that a table cannot hold (above 2^31 - 1, or more than memory gives) answers
// E_OUTOFMEMORY with the table unchanged. A table that a non-zero count replaces lets its
// member pointers go first, as emptying does, so that no reference is lost.
HRESULT ZGroupEngine::load(ZArchiveBlock *block) {
    if (block->direction & ZARCHIVE_EMPTY) {
        notify_cookie_ = load_cookie_ = ZREL_NO_COOKIE;
        source_.reset();
        member_enum::invalidate_all(this);
        release_members();
        table_.set_size(0);
    }
    DWORD count = 0;
    HRESULT hr = ZPersistExchangeValue(block, &count);
    if (FAILED(hr))
        return hr;
    if (count != 0) {
        if (count > INT32_MAX)
            return E_OUTOFMEMORY;
        grp_table<grp_member_entry> loaded;
        if (!loaded.set_size(static_cast<LONG>(count)))
            return E_OUTOFMEMORY;
        for (LONG i = 0; i < loaded.count(); ++i) {
            DWORD id = 0;
            ZPersistExchangeValue(block, &id); // a failed id does not end the load
            loaded[i] = new_entry(id, nullptr);
        }
        release_members();
        table_.swap(loaded);
    }
    member_enum::invalidate_all(this);
    hr = host_.load(block, controlling_, "cgrpeng", 773);
    if (SUCCEEDED(hr))
        hr = ZPersistExchangeValue(block, &notify_cookie_);
    if (SUCCEEDED(hr))
        hr = ZPersistExchangeValue(block, &load_cookie_);
    return hr;
}

// ---- The member enumerator ----

HRESULT ZGroupMemberEnum::Next(ULONG count, IUnknown **items, ULONG *fetched) {
    if (!valid())
        return E_ACCESSDENIED;
    if ((count > 1 && !fetched) || !items)
        return E_INVALIDARG;
    grp_table<grp_member_entry> &table = engine_->table_;
    std::int64_t left = std::int64_t(table.count()) - position_;
    ULONG n = static_cast<ULONG>(std::clamp<std::int64_t>(left, 0, count));
    std::fill(items, items + count, nullptr);
    for (ULONG k = 0; k < n; ++k) {
        if (IUnknown *member = engine_->bound(table[position_ + static_cast<LONG>(k)])) {
            member->AddRef();
            items[k] = member;
        }
    }
    position_ += static_cast<LONG>(n);
    if (fetched)
        *fetched = n;
    return n > 0 ? S_OK : S_FALSE;
}

HRESULT ZGroupMemberEnum::Skip(ULONG count) {
    if (!valid())
        return E_ACCESSDENIED;
    std::int64_t left = std::max<std::int64_t>(0, std::int64_t(engine_->table_.count()) - position_);
    position_ += static_cast<LONG>(std::min<std::int64_t>(count, left));
    return count > left ? S_FALSE : S_OK;
}

HRESULT ZGroupMemberEnum::Clone(IEnumUnknown **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!valid())
        return E_ACCESSDENIED;
    return clone_into(out, new (std::nothrow) ZGroupMemberEnum);
}
