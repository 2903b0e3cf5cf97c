// ZGroupEngine: the engine of a graphic group. A persistent, aggregatable object that keeps
// an ordered table of members and answers IZOwner for them, passes display, locate, range and
// transformation on to them, and saves and loads its members by persistent id.
//
//   ZGroupEngine(outer), ~ZGroupEngine, Initialize   exported: construction by another
//                                    deliverable (in a block of persist's object storage)
//   create, inner, post_create       what the class factory needs
//   QueryInterface                   IUnknown, IZPersistObject, IPersist, IZGraphic,
//                                    IZTransform, IZOwner, and IZRelationHost from the
//                                    relationship host made on the first request
//   ZGroupMemberEnum                 the enumerator of IZOwner slot 8
//
// A member entry owns one reference on its member and one on the member's persistent id;
// entries loaded from an archive hold only the id until an enumeration binds them.
#pragma once

#include "groups/engine/grpcommon.h"
#include "groups/engine/grpids.h"
#include "groups/engine/grptable.h"

#define GRP_CLASS_EXPORT __attribute__((visibility("default")))

class ZGroupEngine;

struct grp_member_entry {
    DWORD id;         // 0 when none could be had
    IUnknown *member; // counted; null after a load until bound
    double box[6];    // the empty box: the engine never changes it
};

class ZGroupMemberEnum final : public grp_recycled_enum<ZGroupMemberEnum, ZGroupEngine> {
  public:
    // Up to count members from the position (loaded ones bound first; a member that cannot be
    // bound leaves its cell null): S_OK when any were left, else S_FALSE. E_ACCESSDENIED when
    // invalid, E_INVALIDARG without items, or for count above 1 without fetched.
    HRESULT Next(ULONG count, IUnknown **items, ULONG *fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Clone(IEnumUnknown **out) override;
    void restart() {}
};

class ZGroupEngine final : public com_inner_unknown<ZGroupEngine>, public ZPersistObjectStorage {
  public:
    GRP_CLASS_EXPORT explicit ZGroupEngine(IUnknown *outer);
    // The members let go (their id references stay with the persist manager), the listed
    // enumerators detached, the host and the source released.
    GRP_CLASS_EXPORT ~ZGroupEngine();
    // The controlling object from now on (the engine itself for null); S_OK.
    GRP_CLASS_EXPORT HRESULT Initialize(IUnknown *controlling);

    // What the class factory and the persist part need.
    static ZGroupEngine *create(IUnknown *outer) { return new (std::nothrow) ZGroupEngine(outer); }
    static com_module_counters &module_counters() { return grp_module(); }
    IUnknown *inner() { return this; }
    HRESULT post_create() { return S_OK; }
    static constexpr const CLSID &class_id = CLSID_ZGroupEngine;
    static constexpr HRESULT reserved_answer = E_NOTIMPL;
    HRESULT transfer(ZArchiveBlock *block) { return grp_transfer(this, block); }
    HRESULT clone(IUnknown *outer, IUnknown **out) { return com_create_std<ZGroupEngine>(outer, out); }

    HRESULT QueryInterface(REFIID iid, void **out) override;
    IUnknown *face_for(REFIID iid);

    IUnknown *controlling() const { return controlling_; }
    IUnknown *source() const { return source_.get(); }
    // The head of the listed enumerators (grp_recycled_enum).
    grp_recycled_enum<ZGroupMemberEnum, ZGroupEngine> *enums = nullptr;

  private:
    friend class ZGroupMemberEnum;
    friend struct grp_owner_part<ZGroupEngine>;
    friend struct grp_graphic_part<ZGroupEngine>;
    friend HRESULT grp_transfer<ZGroupEngine>(ZGroupEngine *, ZArchiveBlock *);
    using member_enum = grp_recycled_enum<ZGroupMemberEnum, ZGroupEngine>;

    struct transform_part final : com_delegating_part<IZTransform> {
        transform_part(IUnknown *const *controlling, ZGroupEngine *engine)
            : com_delegating_part(controlling), e(engine) {}
        HRESULT Transform(const Transform3d *matrix) override { return e->transform(matrix); }
        ZGroupEngine *e;
    };

    // The index of the entry whose member is the object, or -1.
    LONG find(IUnknown *object) const;
    bool is_member(IUnknown *object) const { return find(object) >= 0; }
    LONG member_count() const { return table_.count(); }
    HRESULT enum_members(IEnumUnknown **out) { return member_enum::hand_out(this, out); }
    HRESULT member_route(IUnknown *member, ZMemberRoadmap *roadmap);
    HRESULT add(LONG count, IUnknown **objects);
    HRESULT remove(LONG count, IUnknown **objects);
    HRESULT remove_all();
    HRESULT move(LONG placement, IUnknown *member, IUnknown *reference);
    HRESULT set_source(IUnknown *source);
    // The category of the master group above the engine's object.
    HRESULT graphic_class(DWORD *value);
    HRESULT locate(DWORD a, const ZLocateRequest *request, IZLocateCollector *collector);
    HRESULT draw(ZDrawRequest *request);
    HRESULT range(double box[6], ZRangeStatus *accuracy);
    HRESULT transform(const Transform3d *matrix);
    HRESULT save(ZArchiveBlock *block);
    HRESULT load(ZArchiveBlock *block);
    // The member given up: its owner cleared, its id reference dropped, its pointer released.
    void give_up(const grp_member_entry &entry, IZPersistManager *manager);
    void release_members();
    // The entry's member, bound from its id when it has none yet (null when that fails).
    IUnknown *bound(grp_member_entry &entry);

    grp_persist_part<ZGroupEngine> persist_;
    grp_owner_part<ZGroupEngine> owner_;
    grp_graphic_part<ZGroupEngine> graphic_;
    transform_part transform_;
    IUnknown *controlling_;
    grp_host host_;
    DWORD notify_cookie_ = ZREL_NO_COOKIE;
    DWORD load_cookie_ = ZREL_NO_COOKIE;
    com_ptr<IUnknown> source_;
    grp_table<grp_member_entry> table_;
};
