// The exports of shapecore3d bound by name: ZCreateGTypeCOM over the kind table, and a
// graphic's geometry collected into one record and released again.
#include "geom/types/tests/host.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

HRESULT create_gtype(IUnknown *outer, DWORD kind, const void *record, IID *iid, IUnknown **object) {
    return core_export<ZCreateGTypeCOMFn>("ZCreateGTypeCOM")(outer, kind, record, iid, object);
}
HRESULT collect(IUnknown *graphic, GType *record) {
    return core_export<HGetGType3dFrom3dGeomGraphicFn>("HGetGType3dFrom3dGeomGraphic")(graphic, record);
}
HRESULT free_all(GType *record) { return core_export<HFreeAllGType3dFn>("HFreeAllGType3d")(record); }

// The record comes from the library's allocator because free_all releases the record block as well
// as what hangs from it: the leak checks below balance with no other free. A record on the stack
// or from new could not be passed there.
GType *new_record() { return static_cast<GType *>(c2d_alloc(sizeof(GType))); }

// A graphic that hands out copies of the geometries it is given, each with a style.
class several final : public com_object<IZGeometryProvider, IZStyle> {
  public:
    explicit several(std::vector<GTypeKind> kinds) : kinds_(std::move(kinds)) {}
    HRESULT Transform(const Transform3d *) override { return E_NOTIMPL; }
    // A null refs asks for the number alone, so a caller can size its arrays first; a second call
    // then needs room for that many entries. Without GTYPE_GEOMETRIES the count is 0 and the loop
    // is not entered, even when styles are requested.
    HRESULT GetGeometries(ULONG *count, GeomRef **refs, DWORD flags, IZStyle **styles) override {
        *count = flags & GTYPE_GEOMETRIES ? ULONG(kinds_.size()) : 0;
        for (ULONG i = 0; refs && i < *count; ++i) {
            // The reference and its geometry are fresh blocks that pass to the caller. Whoever
            // collects them has to keep or free them, otherwise the byte count of the leak guard
            // no longer matches.
            refs[i] = static_cast<GeomRef *>(c2d_alloc(sizeof(GeomRef)));
            *refs[i] = make_sample(kinds_[i]);
            if (styles && (flags & GTYPE_STYLES)) {
                // One object serves as the style of all the geometries, with one reference added
                // per slot. Three geometries raise the count by 3, and the receiver owes three
                // releases.
                styles[i] = this;
                AddRef();
            }
        }
        return S_OK;
    }
    HRESULT BeginDraw(ZDrawRequest *) override { return S_OK; }
    HRESULT EndDraw(ZDrawRequest *) override { return S_OK; }
    // The count is read through the public calls: AddRef returns the raised value, Release undoes
    // it, and n - 1 is the count before the call. With a single owner, AddRef gives 2 and the
    // result is 1.
    ULONG refs() {
        ULONG n = AddRef();
        Release();
        return n - 1;
    }
    // Both interfaces lead to IUnknown, so the cast has to name one path. It takes the same one as
    // com_interface, which keeps the object's identity pointer the same however it is obtained.
    IUnknown *unknown() { return static_cast<IZGeometryProvider *>(this); }

  private:
    // IZStyle is not answered here although the class implements it: the style reaches a collector
    // through the styles array of GetGeometries, not by a query.
    void *com_interface(REFIID iid) override {
        if (iid == IID_IUnknown || iid == IID_IZGeometryProvider || iid == IID_IZGeometry)
            return static_cast<IZGeometryProvider *>(this);
        return nullptr;
    }
    std::vector<GTypeKind> kinds_;
};

// Heap bytes alive before and after a test case: the calls of a warm-up run (module loading,
// the trace stacks of the test framework) are not counted.
class NoLeak {
  public:
    NoLeak() : before_(live_bytes()) {}
    // A negative first reading switches the comparison off. Objects declared after the guard are
    // destroyed before this runs and must have given their memory back; those declared before it
    // are alive at both readings and cancel out.
    ~NoLeak() {
        if (before_ >= 0) {
            EXPECT_EQ(live_bytes(), before_);
        }
    }

  private:
    long long before_;
};

// Clearing the two expected fields in a shallow copy leaves the member's own geometry pointer in
// place for the later free. The comparison is bytewise, so padding and unused parts of head and
// symbology must be zero too.
bool zero_outside_kind_and_geometry(const GType &member) {
    GType copy = member;
    copy.kind = GTypeKind(0);
    copy.geometry = nullptr;
    GType zero{};
    return std::memcmp(&copy.head, &zero.head, sizeof zero.head) == 0 &&
           std::memcmp(&copy.symbology, &zero.symbology, sizeof zero.symbology) == 0 && copy.headerCopies == nullptr &&
           copy.headerCopyCount == 0 && copy.level == 0 && copy.flags == 0;
}

} // namespace

TEST(CreateGType, AcceptsTheKindTable) {
    const struct {
        DWORD code;
        const IID *iid;
    } table[] = {{3, &IID_IZLineGeometry},        {4, &IID_IZLineStringGeometry},  {12, &IID_IZComplexStringGeometry},
                 {14, &IID_IZPlaneGeometry},      {15, &IID_IZEllipseGeometry},    {16, &IID_IZArcGeometry},
                 {23, &IID_IZConeGeometry},       {24, &IID_IZBspSurfaceGeometry}, {27, &IID_IZBspCurveGeometry},
                 {29, &IID_IZSphereGeometry},     {30, &IID_IZTorusGeometry},      {31, &IID_IZProjectionGeometry},
                 {32, &IID_IZRevolutionGeometry}, {33, &IID_IZRuledGeometry},      {40, &IID_IZPointGeometry},
                 {50, &IID_IZPolymeshGeometry}};
    for (const auto &row : table) {
        SCOPED_TRACE(row.code);
        IID iid{};
        EXPECT_EQ(create_gtype(nullptr, row.code, nullptr, &iid, nullptr), S_OK); // only the identifier
        EXPECT_EQ(iid, *row.iid);
        // Asking for the identifier must not leave an object behind. The objects of the previous
        // row are gone by now because their holders are local to the loop body.
        EXPECT_EQ(can_unload(), S_OK);

        // With a record: an object holding a copy.
        GTypeKind kind = GTypeKind(row.code);
        geom_holder g = sample(kind);
        com_ptr<IUnknown> object;
        ASSERT_EQ(create_gtype(nullptr, row.code, g.record(), &iid, object.put()), S_OK);
        geom_holder held = record_of(object.get(), kind);
        EXPECT_TRUE(same_geometry(held.get(), g.get()));
        CLSID clsid{};
        // The object's persistent class must agree with the library's own table for the kind, so
        // that a stored object is later created again as the same class.
        query<IZPersistObject>(object.get(), IID_IZPersistObject)->GetClassID(&clsid);
        EXPECT_EQ(clsid, gtype_ids_of(kind)->type_class);

        // Without one: the class's starting record.
        ASSERT_EQ(create_gtype(nullptr, row.code, nullptr, &iid, object.put()), S_OK);
        EXPECT_TRUE(record_of(object.get(), kind).record());
    }
}

TEST(CreateGType, RefusesOtherKindsAndUnusableArguments) {
    // Codes below, between and above those of the accepted table. The two outputs start with known
    // values, so a write made before the refusal would show.
    for (DWORD code : {0u, 2u, 25u, 34u, 117u, 199u, 255u}) {
        IID iid = IID_IUnknown;
        IUnknown *object = nullptr;
        EXPECT_EQ(create_gtype(nullptr, code, nullptr, &iid, &object), E_INVALIDARG) << code;
        EXPECT_EQ(iid, IID_IUnknown); // untouched
        EXPECT_EQ(object, nullptr);
    }
    IID iid{};
    // 0x103 masked to its low byte is 0x03, which is the line again, hence the line's identifier
    // below.
    EXPECT_EQ(create_gtype(nullptr, 0x103, nullptr, &iid, nullptr), S_OK); // only the low byte counts
    EXPECT_EQ(iid, IID_IZLineGeometry);
    EXPECT_EQ(create_gtype(nullptr, 3, nullptr, nullptr, nullptr), E_INVALIDARG);
    IUnknown *object = nullptr;
    // The outer pointer 8 addresses no object, so the refusal has to come before anything is
    // called through it.
    EXPECT_EQ(create_gtype(reinterpret_cast<IUnknown *>(8), 3, nullptr, &iid, &object), E_INVALIDARG);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(can_unload(), S_OK);
}

TEST(CreateGType, TheRecordStaysTheCallersAndAnOuterObjectControls) {
    GLine line{{0, 0, 0}, {1, 0, 0}, 0, 2};
    outer_object *host = new outer_object;
    IID iid{};
    ASSERT_EQ(create_gtype(host, 3, &line, &iid, host->inner.put()), S_OK);
    // Changed after creation: had the object kept the caller's pointer, the read below would give
    // 9 instead of the 2 it was created with.
    line.endParam = 9;
    geom_holder held = record_of(host, GTypeKind::GLine);
    EXPECT_EQ(static_cast<GLine *>(held.record())->endParam, 2.0);
    com_ptr<IZGraphic> graphic;
    ASSERT_EQ(host->QueryInterface(IID_IZGraphic, graphic.put_void()), S_OK);
    // COM identity under aggregation: asking an interface of the inner object for IUnknown must
    // lead to the outer object, not to the inner one.
    EXPECT_EQ(query<IUnknown>(graphic.get(), IID_IUnknown).get(), static_cast<IUnknown *>(host));
    // This reference counts on the outer object. Kept past host->Release(), it would hold both
    // objects alive and the unload check would fail.
    graphic.reset();
    host->Release();
    EXPECT_EQ(can_unload(), S_OK);
}

TEST(CollectGeometry, OneGeometryBecomesTheRecordsOwn) {
    geom_holder g = sample(GTypeKind::GLine);
    com_ptr<IUnknown> line = create(CLSID_ZGTypeLine);
    ASSERT_EQ(set_record(line.get(), GTypeKind::GLine, g.record()), S_OK);
    // The unmeasured first pass takes the same path as the measured one, so that memory which the
    // library or framework sets up once is already there when the guard reads its start value.
    GType *warm = new_record();
    ASSERT_EQ(collect(line.get(), warm), S_OK);
    free_all(warm);

    NoLeak no_leak;
    GType *record = new_record();
    record->level = 7; // the caller's fields stay
    ASSERT_EQ(collect(line.get(), record), S_OK);
    EXPECT_EQ(record->kind, GTypeKind::GLine);
    ASSERT_NE(record->geometry, nullptr);
    EXPECT_EQ(std::memcmp(record->geometry, g.record(), sizeof(GLine)), 0);
    EXPECT_EQ(record->level, 7);
    // This frees the copied line and the record block itself; the record must not be touched
    // afterwards.
    EXPECT_EQ(free_all(record), S_OK);
}

TEST(CollectGeometry, ThreeGeometriesMakeAGroupThatIsFreedWhole) {
    // adopt takes over the reference the object is born with, so the graphic stands at 1 and the
    // check after the collection can expect exactly that number.
    com_ptr<several> graphic = com_ptr<several>::adopt(
        new several({GTypeKind::GLine, GTypeKind::GArc, GTypeKind::GPlane}));
    GType *warm = new_record();
    ASSERT_EQ(collect(graphic->unknown(), warm), S_OK);
    free_all(warm);

    NoLeak no_leak;
    GType *record = new_record();
    ASSERT_EQ(collect(graphic->unknown(), record), S_OK);
    EXPECT_EQ(record->kind, GTypeKind::GGroup);
    auto *header = static_cast<GGroupHeader *>(record->geometry);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->memberCount, 3u);
    EXPECT_EQ(header->memberCapacity, 3u);
    EXPECT_EQ(header->memberFormat, GGROUP_MEMBERS_3D);
    EXPECT_EQ(header->name, nullptr);
    const GTypeKind kinds[3] = {GTypeKind::GLine, GTypeKind::GArc, GTypeKind::GPlane};
    for (int i = 0; i < 3; ++i) {
        GType *member = header->members[i];
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->kind, kinds[i]);
        geom_holder expected = sample(kinds[i]);
        // Members are compared by content, because the group holds the copies that the graphic
        // handed out and not the sample's own block.
        EXPECT_TRUE(same_geometry(GeomRef{member->geometry, member->kind}, expected.get()));
        EXPECT_TRUE(zero_outside_kind_and_geometry(*member)) << i;
    }
    EXPECT_EQ(graphic->refs(), 1u); // the styles were given back
    EXPECT_EQ(free_all(record), S_OK);
}

TEST(CollectGeometry, APolymeshHasNoPlaceInARecord) {
    com_ptr<IUnknown> mesh = create(CLSID_ZGTypePolymesh);
    GType *warm = new_record();
    collect(mesh.get(), warm);
    free_all(warm);

    NoLeak no_leak;
    GType *record = new_record();
    EXPECT_EQ(collect(mesh.get(), record), E_INVALIDARG);
    EXPECT_EQ(record->kind, GTypeKind::GPolymesh);
    EXPECT_EQ(record->geometry, nullptr); // the handed-out geometry was not kept
    // Freeing must cope with a record that has a kind but no geometry, which is the state the
    // refusal leaves.
    EXPECT_EQ(free_all(record), S_OK);
}

// A member that fails leaves a group whose count is the members made, so it frees cleanly.
TEST(CollectGeometry, AFailedMemberLeavesAGroupCountingTheMembersMade) {
    // The refused kind sits in the middle on purpose: a finished member comes before it, and a
    // slot that is never reached comes after it.
    com_ptr<several> graphic = com_ptr<several>::adopt(
        new several({GTypeKind::GLine, GTypeKind::GPolymesh, GTypeKind::GArc}));
    GType *warm = new_record();
    collect(graphic->unknown(), warm);
    free_all(warm);

    NoLeak no_leak;
    GType *record = new_record();
    EXPECT_EQ(collect(graphic->unknown(), record), E_INVALIDARG);
    EXPECT_EQ(record->kind, GTypeKind::GGroup);
    auto *header = static_cast<GGroupHeader *>(record->geometry);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->memberCount, 2u); // the line, and the polymesh member up to its kind
    EXPECT_EQ(header->memberCapacity, 3u);
    EXPECT_EQ(header->members[1]->kind, GTypeKind::GPolymesh);
    EXPECT_EQ(header->members[1]->geometry, nullptr);
    EXPECT_EQ(header->members[2], nullptr);
    EXPECT_EQ(free_all(record), S_OK);
}

TEST(CollectGeometry, RefusesWhatItCannotCollect) {
    GType *record = new_record();
    // Two kinds of nothing are told apart: an object that offers no geometry interface gives
    // S_FALSE, while a provider that reports zero geometries gives E_FAIL. One record serves all
    // the refusals and must still be freeable at the end.
    com_ptr<recording_renderer> no_geometry = com_ptr<recording_renderer>::adopt(new recording_renderer);
    EXPECT_EQ(collect(no_geometry.get(), record), S_FALSE);
    EXPECT_EQ(record->geometry, nullptr);
    com_ptr<several> empty = com_ptr<several>::adopt(new several({}));
    EXPECT_EQ(collect(empty->unknown(), record), E_FAIL);
    EXPECT_EQ(collect(nullptr, record), E_INVALIDARG);
    EXPECT_EQ(collect(empty->unknown(), nullptr), E_INVALIDARG);
    EXPECT_EQ(free_all(nullptr), E_INVALIDARG);
    EXPECT_EQ(free_all(record), S_OK);
}
