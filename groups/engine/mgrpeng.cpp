// The master group engine (mgrpeng.h): members by id in pooled nodes with cached boxes, the
// drawn list, culled display and locate, persistence and the member enumerator.
#include "groups/engine/mgrpeng.h"

#include "platform/framework/corekit.h"
#include "platform/framework/owner.h"

#include <algorithm>

namespace {

HRESULT make_copy_delete(IUnknown *, IUnknown **out) { return CreateOwnerMemberCopyDeleteSemantic(out, 0); }

// Each element of the enumerator, one Next at a time, with a reference for the call.
template <class F>
void each(IEnumUnknown *objects, F &&f) {
    grp_each(objects, [&](IUnknown *object) {
        f(object);
        return S_OK;
    });
}

void drain(IEnumUnknown *objects) {
    each(objects, [](IUnknown *) {});
}

} // namespace

// ---- Construction and the inner IUnknown ----

ZMasterGroupEngine::ZMasterGroupEngine(IUnknown *outer, int category)
    : persist_(&controlling_, this), graphic_(&controlling_, this), owner_(&controlling_, this),
      category_(static_cast<DWORD>(category)), controlling_(outer ? outer : static_cast<IUnknown *>(this)) {
    ++grp_module().objects;
}

ZMasterGroupEngine::~ZMasterGroupEngine() {
    member_enum::detach_all(this);
    host_.release();
    source_.reset();
    clear_drawn();
    members_.clear();
    --grp_module().objects;
}

HRESULT ZMasterGroupEngine::Initialize() { return S_OK; }

// IZRelationHost is the host's, made on the first request; there is no IZTransform.
HRESULT ZMasterGroupEngine::QueryInterface(REFIID iid, void **out) {
    if (iid == IID_IZRelationHost)
        return host_.face(this, controlling_, out);
    return com_inner_unknown::QueryInterface(iid, out);
}

IUnknown *ZMasterGroupEngine::face_for(REFIID iid) {
    if (iid == IID_IUnknown)
        return this;
    if (iid == IID_IZPersistObject || iid == IID_IPersist)
        return static_cast<IZPersistObject *>(&persist_);
    if (iid == IID_IZGraphic)
        return &graphic_;
    if (iid == IID_IZOwner)
        return &owner_;
    return nullptr;
}

// ---- Members ----

grp_master_node *ZMasterGroupEngine::find(IUnknown *object) const {
    com_ptr<IZPersistManager> manager = grp_persist_manager(controlling_);
    ZObjectId id = 0;
    if (!object || !manager || FAILED(manager->GetObjectId(object, &id, nullptr)))
        return nullptr;
    manager->ReleaseObjectId(id, nullptr);
    for (grp_master_node *node = members_.head(); node; node = node->next)
        if (node->id == static_cast<DWORD>(id))
            return node;
    return nullptr;
}

template <class I>
com_ptr<I> ZMasterGroupEngine::bind(const grp_master_node *node, REFIID iid) const {
    com_ptr<I> bound;
    com_ptr<IZPersistManager> manager = grp_persist_manager(controlling_);
    if (!manager || FAILED(manager->GetObject(static_cast<ZObjectId>(node->id), iid, bound.put_void())))
        bound.reset();
    return bound;
}

HRESULT ZMasterGroupEngine::register_semantics() {
    com_ptr<IZRelationHost> host;
    if (FAILED(controlling_->QueryInterface(IID_IZRelationHost, host.put_void())) || !host)
        return E_FAIL;
    HRESULT hr = grp_register(controlling_, notify_cookie_, grp_make_notification);
    return FAILED(hr) ? hr : grp_register(controlling_, copy_delete_cookie_, make_copy_delete);
}

HRESULT ZMasterGroupEngine::add(LONG count, IUnknown **objects) {
    if (count <= 0 || !objects)
        return E_INVALIDARG;
    HRESULT hr = register_semantics();
    if (FAILED(hr))
        return hr;
    com_ptr<IZPersistManager> manager = grp_persist_manager(controlling_);
    for (LONG i = 0; i < count; ++i) {
        com_ptr<IZOwnedObject> owned = grp_face<IZOwnedObject>(objects[i], IID_IZOwnedObject);
        if (!owned)
            continue;
        com_ptr<IUnknown> owner;
        hr = owned->GetOwner(ZOWNER_RELATION, owner.put());
        if (FAILED(hr))
            return hr;
        if (owner || FAILED(owned->SetOwner(controlling_)))
            continue;
        ZObjectId id = 0;
        if (!manager || FAILED(manager->GetObjectId(objects[i], &id, nullptr)) || id == 0)
            continue; // owned, but not listed
        grp_master_node *node = members_.append();
        if (!node) {
            manager->ReleaseObjectId(id, nullptr);
            owned->ClearOwner(controlling_);
            hr = E_OUTOFMEMORY;
            break;
        }
        node->id = static_cast<DWORD>(id);
        la_box_empty(node->box);
    }
    member_enum::invalidate_all(this);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT ZMasterGroupEngine::remove(LONG count, IUnknown **objects) {
    if (members_.count() == 0 || count <= 0 || !objects)
        return E_INVALIDARG;
    com_ptr<IZPersistManager> manager = grp_persist_manager(controlling_);
    HRESULT hr = S_OK;
    for (LONG i = 0; i < count && SUCCEEDED(hr); ++i) {
        grp_master_node *node = find(objects[i]);
        if (!node)
            continue;
        manager->ReleaseObjectId(static_cast<ZObjectId>(node->id), nullptr);
        members_.unlink(node);
        members_.free(node);
        com_ptr<IZOwnedObject> owned = grp_face<IZOwnedObject>(objects[i], IID_IZOwnedObject);
        hr = owned ? owned->ClearOwner(controlling_) : E_NOINTERFACE;
    }
    member_enum::invalidate_all(this);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT ZMasterGroupEngine::remove_all() {
    com_ptr<IZPersistManager> manager = grp_persist_manager(controlling_);
    while (grp_master_node *node = members_.head()) {
        if (com_ptr<IZOwnedObject> owned = bind<IZOwnedObject>(node, IID_IZOwnedObject))
            owned->ClearOwner(controlling_);
        if (manager)
            manager->ReleaseObjectId(static_cast<ZObjectId>(node->id), nullptr);
        members_.unlink(node);
        members_.free(node);
    }
    members_.clear();
    member_enum::invalidate_all(this);
    return S_OK;
}

// The new id reference is taken before the node's old one is dropped, so a failure to take it
// leaves the node in place with the reference it had (and no second drop can follow).
HRESULT ZMasterGroupEngine::move(LONG placement, IUnknown *member, IUnknown *reference) {
    if ((placement != ZOWNER_BEFORE && placement != ZOWNER_AFTER) || !member)
        return E_INVALIDARG;
    grp_master_node *node = find(member);
    if (!node)
        return E_INVALIDARG;
    com_ptr<IZPersistManager> manager = grp_persist_manager(controlling_);
    ZObjectId retaken = 0;
    HRESULT hr = manager->GetObjectId(member, &retaken, nullptr);
    if (FAILED(hr))
        return hr;
    grp_master_node *back = node->prev;
    members_.unlink(node);
    grp_master_node *target = nullptr;
    HRESULT missing = S_OK;
    if (reference) {
        target = find(reference);
        missing = S_FALSE;
    } else {
        target = placement == ZOWNER_AFTER ? members_.tail() : members_.head();
        missing = E_UNEXPECTED;
    }
    if (!target) {
        members_.link_after(node, back);
        manager->ReleaseObjectId(retaken, nullptr);
        return missing;
    }
    if (placement == ZOWNER_AFTER)
        members_.link_after(node, target);
    else
        members_.link_before(node, target);
    manager->ReleaseObjectId(static_cast<ZObjectId>(node->id), nullptr);
    node->id = static_cast<DWORD>(retaken);
    return hr;
}

HRESULT ZMasterGroupEngine::member_route(IUnknown *member, ZMemberRoadmap *roadmap) {
    grp_master_node *node = find(member);
    if (!node)
        return E_INVALIDARG;
    roadmap->AppendRoute(ZMemberRoute::of_id(node->id));
    return S_OK;
}

HRESULT ZMasterGroupEngine::enum_members(IEnumUnknown **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (members_.count() == 0)
        return S_FALSE;
    return member_enum::hand_out(this, out);
}

// ---- The member source and the drawn list ----

bool ZMasterGroupEngine::drawn(IUnknown *graphic) const {
    for (grp_drawn_node *node = drawn_.head(); node; node = node->next)
        if (node->graphic == graphic)
            return true;
    return false;
}

void ZMasterGroupEngine::clear_drawn() {
    for (grp_drawn_node *node = drawn_.head(); node; node = node->next)
        node->graphic->Release();
    drawn_.clear();
}

HRESULT ZMasterGroupEngine::set_source(IUnknown *source) {
    com_ptr<IEnumUnknown> elements;
    if (source) {
        HRESULT hr = source->QueryInterface(IID_IEnumUnknown, elements.put_void());
        if (FAILED(hr))
            return hr;
    }
    if (drawn_state_ == drawn_unused) {
        clear_drawn();
        drawn_state_ = drawn_current;
    }
    if (elements) {
        drain(elements.get());
        elements->Reset();
        IUnknown *self = grp_identity(controlling_);
        each(elements.get(), [&](IUnknown *element) {
            if (element == self)
                return;
            com_ptr<IZGraphic> graphic = grp_face<IZGraphic>(element, IID_IZGraphic);
            if (!graphic)
                return;
            double box[6];
            ZRangeStatus accuracy{};
            if (graphic->GetRange(box, &accuracy) != S_OK)
                la_box_empty(box);
            if (grp_master_node *node = find(element)) {
                std::copy(box, box + 6, node->box);
                if (!drawn(element))
                    drawn_state_ = drawn_stale;
            }
        });
    }
    source_ = com_ptr<IUnknown>(source);
    return S_OK;
}

void ZMasterGroupEngine::rebuild_drawn(IEnumUnknown *source) {
    source->Reset();
    each(source, [&](IUnknown *element) {
        if (drawn(element))
            return;
        if (grp_drawn_node *node = drawn_.append()) {
            element->AddRef();
            node->graphic = element;
        }
    });
}

// ---- Graphic requests ----

HRESULT ZMasterGroupEngine::draw(ZDrawRequest *request) {
    if (!request)
        return E_POINTER;
    com_ptr<IEnumUnknown> source;
    if (FAILED(owner_.EnumMemberSource(0x8000000, source.put())))
        source.reset();
    if (request->mode == ZDRAW_SOURCE) {
        if (drawn_state_ == drawn_stale) {
            if (source)
                rebuild_drawn(source.get());
            drawn_state_ = drawn_current;
        }
    } else {
        drawn_state_ = drawn_unused;
    }
    bool drew = false;
    HRESULT last = S_OK;
    auto display = [&](IUnknown *object) {
        com_ptr<IZGraphic> graphic = grp_face<IZGraphic>(object, IID_IZGraphic);
        if (!graphic)
            return;
        last = graphic->Draw(request);
        drew = drew || SUCCEEDED(last);
    };
    if (request->drawn_list == 1) {
        for (grp_drawn_node *node = drawn_.head(); node; node = node->next)
            display(node->graphic);
        if (drawn_state_ != drawn_current && source) {
            source->Reset();
            each(source.get(), [&](IUnknown *element) {
                if (!drawn(element))
                    display(element);
            });
        }
    }
    if (!drew) {
        for (grp_master_node *node = members_.head(); node; node = node->next) {
            com_ptr<IZGraphic> graphic = bind<IZGraphic>(node, IID_IZGraphic);
            if (!graphic)
                continue;
            if (la_box_is_empty(node->box)) {
                double box[6];
                ZRangeStatus accuracy{};
                if (graphic->GetRange(box, &accuracy) == S_OK)
                    std::copy(box, box + 6, node->box);
            }
            if (la_box_is_empty(node->box) || la_box_overlaps(request->view_box, node->box)) {
                last = graphic->Draw(request);
                drew = drew || SUCCEEDED(last);
            }
        }
    }
    return drew && SUCCEEDED(last) ? S_OK : S_FALSE;
}

bool ZMasterGroupEngine::passes(grp_master_node *node, const ZLocateRequest *criterion) const {
    if (la_box_is_empty(node->box)) {
        if (com_ptr<IZGraphic> graphic = bind<IZGraphic>(node, IID_IZGraphic)) {
            double box[6];
            ZRangeStatus accuracy{10, 0, {0.05, 0}};
            if (graphic->GetRange(box, &accuracy) == S_OK)
                std::copy(box, box + 6, node->box);
        }
    }
    if (la_box_is_empty(node->box) || !criterion)
        return true;
    double derived[6];
    switch (criterion->kind) {
    case ZLOCATE_POINT: return la_box_contains(node->box, criterion->point, criterion->tolerance);
    case ZLOCATE_FENCE: la_box_of_points(criterion->point, criterion->other, derived); break;
    case ZLOCATE_APERTURE: la_box_around(criterion->point, criterion->tolerance, derived); break;
    case ZLOCATE_SEGMENT: la_box_of_segment(criterion->point, criterion->other, criterion->tolerance, derived); break;
    default: return true;
    }
    double common[6];
    la_box_intersection(derived, node->box, common);
    return std::any_of(common, common + 6, [](double v) { return v != 0.0; });
}

// Last member first; a member whose cached box misses the criterion is never asked.
HRESULT ZMasterGroupEngine::locate(DWORD a, const ZLocateRequest *criterion, IZLocateCollector *collector) {
    if (!collector)
        return E_POINTER;
    HRESULT hr = collector->EnterOwner(&owner_);
    if (FAILED(hr))
        return hr;
    for (grp_master_node *node = members_.tail(); node; node = node->prev) {
        if (!passes(node, criterion))
            continue;
        com_ptr<IZGraphic> graphic = bind<IZGraphic>(node, IID_IZGraphic);
        if (graphic && collector->CheckMember(grp_identity(graphic.get())) == S_OK)
            graphic->Locate(a, criterion, collector);
    }
    return collector->LeaveOwner(&owner_, 0);
}

HRESULT ZMasterGroupEngine::range(double box[6], ZRangeStatus *accuracy) {
    com_ptr<IEnumUnknown> source;
    if (FAILED(owner_.EnumMemberSource(0x8000000, source.put())))
        source.reset();
    grp_range merged;
    if (source) {
        drain(source.get());
        for (grp_drawn_node *node = drawn_.head(); node; node = node->next)
            merged.add(node->graphic);
        if (drawn_state_ == drawn_stale) {
            IUnknown *self = grp_identity(controlling_);
            source->Reset();
            each(source.get(), [&](IUnknown *element) {
                if (element != self)
                    merged.add(element);
            });
        }
    }
    if (!merged.any()) {
        com_ptr<IEnumUnknown> members;
        if (enum_members(members.put()) == S_OK && members)
            each(members.get(), [&](IUnknown *member) { merged.add(member); });
    }
    return merged.hand_out(box, accuracy);
}

// ---- Persistence ----

// The ids ended by 0, the host, the two cookies and the category code, 4 bytes each.
HRESULT ZMasterGroupEngine::save(ZArchiveBlock *block) {
    HRESULT hr = S_OK;
    for (grp_master_node *node = members_.head(); node && SUCCEEDED(hr); node = node->next) {
        DWORD id = node->id;
        if (id != 0)
            hr = ZPersistExchangeValue(block, &id);
    }
    DWORD end = 0;
    if (SUCCEEDED(hr))
        hr = ZPersistExchangeValue(block, &end);
    if (SUCCEEDED(hr))
        hr = host_.save(block);
    return SUCCEEDED(hr) ? exchange_words(block) : hr;
}

HRESULT ZMasterGroupEngine::load(ZArchiveBlock *block) {
    if (block->direction & ZARCHIVE_EMPTY) {
        notify_cookie_ = copy_delete_cookie_ = ZREL_NO_COOKIE;
        source_.reset();
        member_enum::invalidate_all(this);
        members_.clear();
        clear_drawn();
        drawn_state_ = drawn_current;
    }
    for (;;) {
        DWORD id = 0;
        HRESULT hr = ZPersistExchangeValue(block, &id);
        if (FAILED(hr))
            return hr;
        if (id == 0)
            break;
        grp_master_node *node = members_.append();
        if (!node)
            return E_OUTOFMEMORY;
        node->id = id;
        la_box_empty(node->box);
    }
    HRESULT hr = host_.load(block, controlling_, "mgrpeng", 1080);
    return SUCCEEDED(hr) ? exchange_words(block) : hr;
}

HRESULT ZMasterGroupEngine::exchange_words(ZArchiveBlock *block) {
    for (DWORD *word : {&notify_cookie_, &copy_delete_cookie_, &category_})
        if (HRESULT hr = ZPersistExchangeValue(block, word); FAILED(hr))
            return hr;
    return S_OK;
}

// ---- The member enumerator ----

void ZMasterGroupEnum::restart() {
    cursor_ = engine_ ? engine_->members_.head() : nullptr;
    generation_ = engine_ ? engine_->members_.generation() : 0;
}

grp_master_node *ZMasterGroupEnum::cursor() {
    const auto &members = engine_->members_;
    if (generation_ != members.generation()) {
        cursor_ = members.head();
        for (LONG i = 0; i < position_ && cursor_; ++i)
            cursor_ = cursor_->next;
        generation_ = members.generation();
    }
    return cursor_;
}

HRESULT ZMasterGroupEnum::Next(ULONG count, IUnknown **items, ULONG *fetched) {
    if (!valid())
        return E_ACCESSDENIED;
    if ((count > 1 && !fetched) || !items)
        return E_INVALIDARG;
    std::int64_t left = std::int64_t(engine_->members_.count()) - position_;
    ULONG n = static_cast<ULONG>(std::clamp<std::int64_t>(left, 0, count));
    std::fill(items, items + count, nullptr);
    ULONG bound = 0;
    for (grp_master_node *node = cursor(); bound < n && node; node = cursor_) {
        com_ptr<IUnknown> member = engine_->bind<IUnknown>(node, IID_IUnknown);
        if (!member)
            break;
        items[bound++] = member.detach();
        ++position_;
        cursor_ = node->next;
    }
    if (fetched)
        *fetched = bound;
    return bound == count ? S_OK : S_FALSE;
}

HRESULT ZMasterGroupEnum::Clone(IEnumUnknown **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!valid())
        return E_ACCESSDENIED;
    auto *made = new (std::nothrow) ZMasterGroupEnum;
    HRESULT hr = clone_into(out, made);
    if (SUCCEEDED(hr)) {
        made->cursor_ = cursor_;
        made->generation_ = generation_;
    }
    return hr;
}
