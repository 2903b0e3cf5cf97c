// The geometry type server and its sixteen geometry type objects, reached only by class
// identifier: the module's entry points and counters, then a conformance table over the kinds
// (interfaces, identity, aggregation, counts, the record, clone, archive, draw, range,
// handles, the extension), then the cases of single kinds.
#include "geom/types/tests/host.h"
#include "geom/types/tests/testext.h"
#include "platform/framework/basekit.h"
#include "platform/framework/document.h"
#include "platform/framework/relnet.h"
#include "platform/framework/tests/recording_collector.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>

namespace {

ULONG refs_of(IUnknown *object) {
    // AddRef returns the count with its own reference included: an object with one holder answers
    // 2, and 1 is returned. The Release puts the count back.
    ULONG n = object->AddRef();
    object->Release();
    return n - 1;
}

com_ptr<IClassFactory> factory(REFCLSID clsid, HRESULT *hr = nullptr) {
    com_ptr<IClassFactory> f;
    // Goes through the module's own export rather than CoGetClassObject, so a test sees the
    // server's exact answer. On refusal the pointer is null and the code is in hr, if one was
    // passed.
    HRESULT result = core_export<DllGetClassObjectFn>("DllGetClassObject")(clsid, IID_IClassFactory, f.put_void());
    if (hr)
        *hr = result;
    return f;
}

com_ptr<IZPersistManager> new_document() {
    zfw_document *doc = zfw_new_document();
    com_ptr<IZPersistManager> pm;
    doc->QueryInterface(IID_IZPersistManager, pm.put_void());
    // The document is created with one reference and the query added another. Dropping the first
    // leaves the returned pointer as the only owner.
    doc->Release();
    return pm;
}

// The kinds whose handles are the corners of their range box.
bool box_handles(GTypeKind kind) {
    // The six kinds listed have handle sets of their own; the other ten offer the eight corners of
    // their box.
    switch (kind) {
    case GTypeKind::GPoint:
    case GTypeKind::GLine:
    case GTypeKind::GLineString:
    case GTypeKind::GArc:
    case GTypeKind::GEllipse:
    case GTypeKind::GBspCurve: return false;
    default: return true;
    }
}

// The handle count a kind's sample has.
LONG expected_handles(const geom_holder &g) {
    switch (g.kind()) {
    case GTypeKind::GPoint: return 1;
    case GTypeKind::GLine: return 3;
    // Each vertex and each segment midpoint counts: n + (n - 1), so 3 points give 5 handles.
    case GTypeKind::GLineString: return 2 * LONG(static_cast<GLineString *>(g.record())->pointCount) - 1;
    case GTypeKind::GArc: return 4;
    case GTypeKind::GEllipse: return 6;
    case GTypeKind::GBspCurve: return LONG(static_cast<GBspCurve *>(g.record())->poleCount);
    default: return 8;
    }
}

} // namespace

// ---- the module ----

TEST(Server, AnswersItsThirtyTwoClassesWithNewFactories) {
    for (const gtype_kind_ids &ids : gtype_kinds) {
        // Each kind has two classes, the geometry type object and its transformed adapter, so
        // sixteen kinds give thirty-two.
        for (const CLSID &clsid : {ids.type_class, ids.xformed_class}) {
            SCOPED_TRACE(com_guid_text(clsid));
            com_ptr<IUnknown> made = create(clsid);
            ASSERT_TRUE(made);
            // The module counts its live objects, so this answer depends on what else is alive. A
            // test that kept an object past its end would break these checks in later tests.
            EXPECT_EQ(can_unload(), S_FALSE);
            made.reset();
            EXPECT_EQ(can_unload(), S_OK);
        }
    }
    HRESULT hr = S_OK;
    com_ptr<IClassFactory> a = factory(CLSID_ZGTypeTorus), b = factory(CLSID_ZGTypeTorus);
    EXPECT_NE(a.get(), b.get());
    // detach takes the pointer out of com_ptr, so the Release by hand is the only one and its
    // return value can be checked.
    EXPECT_EQ(a.detach()->Release(), 0u); // one reference, the first Release ends it
    // This class belongs to the test extension server, so shapecore3d refuses it, and does so with
    // E_FAIL.
    EXPECT_FALSE(factory(CLSID_ZLineGraphicExtension, &hr));
    EXPECT_EQ(hr, E_FAIL);
    // Starts non-null so that the null expected after the refusal proves the call cleared it.
    // Other tests below use the same trick.
    void *out = reinterpret_cast<void *>(1);
    auto get = core_export<DllGetClassObjectFn>("DllGetClassObject");
    EXPECT_EQ(get(CLSID_ZGTypeLine, IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    com_ptr<IUnknown> as_unknown;
    EXPECT_EQ(get(CLSID_ZGTypeLine, IID_IUnknown, as_unknown.put_void()), S_OK);
}

TEST(Server, UnloadsOnlyWithNoObjectAndNoLock) {
    EXPECT_EQ(can_unload(), S_OK);
    com_ptr<IClassFactory> f = factory(CLSID_ZGTypeArc);
    EXPECT_EQ(can_unload(), S_OK); // a factory alone keeps nothing loaded
    // An unlock with no lock held is refused and must leave the count at 0. Had it gone to -1, the
    // LockServer(TRUE) below would only bring it back to 0 and the S_FALSE after it would fail.
    EXPECT_EQ(f->LockServer(FALSE), E_UNEXPECTED);
    EXPECT_EQ(can_unload(), S_OK);
    EXPECT_EQ(f->LockServer(TRUE), S_OK);
    EXPECT_EQ(can_unload(), S_FALSE);
    EXPECT_EQ(f->LockServer(FALSE), S_OK);
    EXPECT_EQ(can_unload(), S_OK);
    // The adapters are counted like the geometry type objects.
    com_ptr<IUnknown> adapter = create(CLSID_ZGTypeXformedArc);
    EXPECT_EQ(can_unload(), S_FALSE);
    adapter.reset();
    EXPECT_EQ(can_unload(), S_OK);
}

TEST(Server, AggregatedCreationAsksForIUnknownOnly) {
    com_ptr<IClassFactory> f = factory(CLSID_ZGTypeLine);
    com_ptr<IUnknown> host = create(CLSID_ZGTypePoint); // any object serves as the outer one
    void *out = reinterpret_cast<void *>(1);
    // With an outer object COM permits only IUnknown here. Any other interface would delegate to
    // the outer object and leave the creator without the inner IUnknown it needs to control the
    // new object.
    EXPECT_EQ(f->CreateInstance(host.get(), IID_IZLineGeometry, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // The host is an object of the same module, so it has to end before the unload check can say
    // anything about the refused creation.
    host.reset();
    EXPECT_EQ(can_unload(), S_OK); // nothing was made
}

// ---- the conformance table ----

class Kinds : public testing::TestWithParam<gtype_kind_ids> {
  protected:
    GTypeKind kind() const { return GetParam().kind; }
    const gtype_kind_ids &ids() const { return GetParam(); }
    com_ptr<IUnknown> fresh() { return create(ids().type_class); }
    // A new object holding the kind's sample.
    com_ptr<IUnknown> holding(const geom_holder &g) {
        // The sample stays with its holder, because set_record makes the object take a copy. The
        // check is an EXPECT since ASSERT cannot be used in a function that returns a value.
        com_ptr<IUnknown> o = fresh();
        EXPECT_EQ(set_record(o.get(), kind(), g.record()), S_OK);
        return o;
    }
};

std::string kind_name(const testing::TestParamInfo<gtype_kind_ids> &info) {
    // The kind code makes each of the sixteen instances' names unique, as GoogleTest requires.
    return "kind" + std::to_string(static_cast<int>(info.param.kind));
}

INSTANTIATE_TEST_SUITE_P(All, Kinds, testing::ValuesIn(gtype_kinds), kind_name);

TEST_P(Kinds, AnswersItsInterfacesWithOneIdentity) {
    com_ptr<IUnknown> o = fresh();
    ASSERT_TRUE(o);
    // COM identity: asking any interface of the object for IUnknown must give this same pointer.
    IUnknown *identity = o.get();
    const IID answered[] = {IID_IUnknown,           ids().geometry,    IID_IZGeometry,
                            IID_IZGeometryProvider, IID_IZGraphic,     IID_IZPersistObject,
                            IID_IPersist,           IID_IZStyleHolder, IID_IZGraphicOps};
    for (const IID &iid : answered) {
        SCOPED_TRACE(com_guid_text(iid));
        // Typed IUnknown but still the address of the part that serves iid; the second query in
        // the check below turns it into the identity.
        com_ptr<IUnknown> face = query<IUnknown>(o.get(), iid);
        ASSERT_TRUE(face);
        EXPECT_EQ(query<IUnknown>(face.get(), IID_IUnknown).get(), identity); // every part reaches the inner IUnknown
    }
    // One part serves the three geometry identifiers, another IZPersistObject and IPersist.
    com_ptr<IUnknown> geometry = query<IUnknown>(o.get(), ids().geometry);
    EXPECT_EQ(query<IUnknown>(o.get(), IID_IZGeometry).get(), geometry.get());
    EXPECT_EQ(query<IUnknown>(o.get(), IID_IZGeometryProvider).get(), geometry.get());
    EXPECT_EQ(query<IUnknown>(o.get(), IID_IZPersistObject).get(), query<IUnknown>(o.get(), IID_IPersist).get());

    // Refused without asking the extension.
    for (const gtype_kind_ids &other : gtype_kinds) {
        // Its own geometry interface was checked above; here the other fifteen kinds' interfaces
        // must be refused.
        if (other.kind == kind())
            continue;
        void *out = reinterpret_cast<void *>(1);
        EXPECT_EQ(o->QueryInterface(other.geometry, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
    }
    for (const IID &iid : {IID_IZGeometryFamilyReserved, IID_IZOwner, IID_IZSemanticHolder, IID_IZFrameworkReserved,
                           IID_IZRelations, IID_IZRelationContext}) {
        void *out = reinterpret_cast<void *>(1);
        EXPECT_EQ(o->QueryInterface(iid, &out), E_NOINTERFACE); // the relations too: not stored
        EXPECT_EQ(out, nullptr);
    }
    // The object is still alive, so an extension made by any query above would still be attached
    // and counted.
    EXPECT_EQ(extensions_alive(), 0);
}

TEST_P(Kinds, CountsReferencesOnTheInnerIUnknownAndEndsAtTheLast) {
    com_ptr<IUnknown> o = fresh();
    EXPECT_EQ(refs_of(o.get()), 1u);
    com_ptr<IZGraphic> graphic = query<IZGraphic>(o.get(), IID_IZGraphic);
    EXPECT_EQ(refs_of(o.get()), 2u); // the part counts on its controlling unknown, the object
    // Counting through the part changes the object's own count: one reference from o, one from
    // graphic and this one make 3.
    EXPECT_EQ(graphic->AddRef(), 3u);
    EXPECT_EQ(graphic->Release(), 2u);
    graphic.reset();
    EXPECT_EQ(can_unload(), S_FALSE);
    EXPECT_EQ(o.detach()->Release(), 0u);
    EXPECT_EQ(can_unload(), S_OK);
}

TEST_P(Kinds, AnAggregatedObjectAnswersForItsOuterObject) {
    // Held by a raw pointer with its first reference, which only the host->Release() at the end
    // gives back.
    outer_object *host = new outer_object;
    ASSERT_EQ(host->aggregate(ids().type_class), S_OK);
    com_ptr<IZGraphic> graphic;
    ASSERT_EQ(host->QueryInterface(IID_IZGraphic, graphic.put_void()), S_OK);
    EXPECT_EQ(host->refs(), 2u); // the part's reference is the outer object's
    com_ptr<IUnknown> identity = query<IUnknown>(graphic.get(), IID_IUnknown);
    EXPECT_EQ(identity.get(), static_cast<IUnknown *>(host));
    EXPECT_NE(identity.get(), host->inner.get());
    // The inner IUnknown still answers for the object itself.
    EXPECT_EQ(query<IUnknown>(host->inner.get(), IID_IUnknown).get(), host->inner.get());
    // Read just before the query, because the earlier queries have already raised the counter.
    int asked = host->asked;
    com_ptr<IZStyleHolder> style = query<IZStyleHolder>(graphic.get(), IID_IZStyleHolder);
    EXPECT_TRUE(style);
    EXPECT_GT(host->asked, asked); // through the outer object
    // Every reference taken through a part counts on the host, so all three pointers must go
    // before its count can be back at 1.
    style.reset();
    identity.reset();
    graphic.reset();
    EXPECT_EQ(host->refs(), 1u);
    // The last reference ends the host, which releases the inner object. Only then has the module
    // no live object left.
    host->Release();
    EXPECT_EQ(can_unload(), S_OK);
}

TEST_P(Kinds, StartsWithTheKindsInitialRecordAndTakesARecordInAndOut) {
    com_ptr<IUnknown> o = fresh();
    geom_holder initial = record_of(o.get(), kind());
    ASSERT_TRUE(initial.record());
    geom_holder expected(GeomRef{c2d_alloc(cl_geom_block_bytes), kind()});
    switch (kind()) { // the library's starting values are the objects'
// INIT(Line) becomes the case GTypeKind::GLine with cl_init called on a GLine pointer; the cast
// picks the overload for that record type. A new kind needs its own line here, or its expected
// block is never initialised.
#define INIT(K)                                                                                                        \
    case GTypeKind::G##K: cl_init(static_cast<G##K *>(expected.record())); break;
        INIT(Point)
        INIT(Line)
        INIT(LineString)
        INIT(ComplexString)
        INIT(Ellipse)
        INIT(Arc)
        INIT(Plane)
        INIT(Cone)
        INIT(BspSurface)
        INIT(BspCurve)
        INIT(Sphere)
        INIT(Torus)
        INIT(Projection)
        INIT(Revolution)
        INIT(Ruled)
        INIT(Polymesh)
#undef INIT
    default: break;
    }
    // Compares raw bytes, padding included, but only over the kind's own record size and not the
    // whole allocated block.
    EXPECT_EQ(std::memcmp(initial.record(), expected.record(), cl_record_size(kind())), 0);

    geom_holder g = sample(kind());
    ASSERT_EQ(set_record(o.get(), kind(), g.record()), S_OK);
    geom_holder back = record_of(o.get(), kind());
    ASSERT_TRUE(back.record());
    // A different address shows that the object handed out a copy and not the block it was given.
    EXPECT_NE(back.record(), g.record());
    EXPECT_TRUE(same_geometry(back.get(), g.get()));
    // Setting again releases what the object held (the sanitizers see any leak).
    ASSERT_EQ(set_record(o.get(), kind(), back.record()), S_OK);
    EXPECT_EQ(set_record(o.get(), kind(), nullptr), E_INVALIDARG);
    // A refused null record must leave the earlier geometry in place.
    geom_holder again = record_of(o.get(), kind());
    EXPECT_TRUE(same_geometry(again.get(), g.get()));
}

TEST_P(Kinds, ClonesItsGeometryAndNextHandleProvider) {
    geom_holder g = sample(kind());
    com_ptr<IUnknown> o = holding(g);
    com_ptr<handle_provider> next = com_ptr<handle_provider>::adopt(new handle_provider);
    com_ptr<IZGraphicOps> ops = query<IZGraphicOps>(o.get(), IID_IZGraphicOps);
    // The test's own reference and the chain's make 2. The clone adds a third, and both objects
    // must give theirs back.
    ASSERT_EQ(ops->SetNextHandleProvider(next.get()), S_OK);
    EXPECT_EQ(next->refs(), 2u); // held by the chain

    com_ptr<IZPersistObject> persist = query<IZPersistObject>(o.get(), IID_IZPersistObject);
    com_ptr<IUnknown> copy;
    ASSERT_EQ(persist->Clone(nullptr, copy.put()), S_OK);
    EXPECT_NE(copy.get(), o.get());
    geom_holder copied = record_of(copy.get(), kind());
    EXPECT_TRUE(same_geometry(copied.get(), g.get()));
    EXPECT_EQ(next->refs(), 3u); // the clone chains it too
    LONG count = 0;
    com_ptr<IZGraphicOps> copy_ops = query<IZGraphicOps>(copy.get(), IID_IZGraphicOps);
    // The count is also the first index past the clone's own handles, so asking for it reaches the
    // chained provider.
    copy_ops->GetHandleCount(&count);
    // The point and the box kinds pass the provider's answer on, the others answer S_OK.
    bool passes_answer = kind() == GTypeKind::GPoint || box_handles(kind());
    // S_FALSE is the provider's default answer, which makes it visible which kinds pass it through
    // and which replace it.
    EXPECT_EQ(copy_ops->GetHandle(count, nullptr, nullptr, nullptr), passes_answer ? S_FALSE : S_OK);
    EXPECT_EQ(next->asked, (std::vector<LONG>{count}));
    // Each of these pointers keeps its object alive, and an object keeps its reference on the
    // provider. All must be reset before the provider's count can fall to 1.
    copy_ops.reset();
    copy.reset();
    ops.reset();
    persist.reset();
    o.reset();
    EXPECT_EQ(next->refs(), 1u); // both objects gave it back at their end
}

TEST_P(Kinds, SavesAndReloadsThroughAnArchive) {
    geom_holder g = sample(kind());
    com_ptr<IUnknown> o = holding(g);
    com_ptr<IZPersistObject> persist = query<IZPersistObject>(o.get(), IID_IZPersistObject);
    CLSID clsid{};
    EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, ids().type_class);
    EXPECT_EQ(persist->Reserved(), S_OK);
    ZArchive saved;
    // The last member of the block chooses the direction: the same TransferWithHeader call saves
    // here and loads below.
    ZArchiveBlock save{&saved, 0, ZARCHIVE_SAVE};
    ASSERT_EQ(persist->TransferWithHeader(&save), S_OK);

    com_ptr<IUnknown> reloaded = fresh();
    ZArchive in(saved.bytes());
    ZArchiveBlock load{&in, 0, ZARCHIVE_LOAD};
    ASSERT_EQ(query<IZPersistObject>(reloaded.get(), IID_IZPersistObject)->TransferWithHeader(&load), S_OK);
    // Nothing left over means that the load read exactly what the save wrote.
    EXPECT_EQ(in.left(), 0u);
    geom_holder back = record_of(reloaded.get(), kind());
    EXPECT_TRUE(same_geometry(back.get(), g.get()));

    // Another class refuses the archive and keeps its record.
    std::size_t at = 0;
    // The search needs no end check, because each test parameter comes from this same table.
    while (gtype_kinds[at].kind != kind())
        ++at;
    // The remainder wraps from the last entry, 15, to 0, so the class picked always differs from
    // the one that saved.
    const gtype_kind_ids &other = gtype_kinds[(at + 1) % 16];
    com_ptr<IUnknown> stranger = create(other.type_class);
    // A second archive over the same bytes, since the first has been read to its end.
    ZArchive wrong(saved.bytes());
    ZArchiveBlock load_wrong{&wrong, 0, ZARCHIVE_LOAD};
    EXPECT_EQ(query<IZPersistObject>(stranger.get(), IID_IZPersistObject)->TransferWithHeader(&load_wrong),
              ZFW_E_ARCHIVE);
}

TEST_P(Kinds, DrawsRangesAndLocatesItsRecord) {
    geom_holder g = sample(kind());
    com_ptr<IUnknown> o = holding(g);
    com_ptr<IZGraphic> graphic = query<IZGraphic>(o.get(), IID_IZGraphic);
    DWORD graphic_class = 0;
    EXPECT_EQ(graphic->GetGraphicClass(&graphic_class), S_OK);
    EXPECT_EQ(graphic_class, 4u);

    com_ptr<recording_renderer> renderer = com_ptr<recording_renderer>::adopt(new recording_renderer);
    // The request carries the renderer pointer together with the identifier of the interface it
    // points to.
    ZDrawRequest request{static_cast<IZRenderer *>(renderer.get()), &IID_IZRenderer};
    EXPECT_EQ(graphic->Draw(&request), S_OK);
    ASSERT_EQ(renderer->kinds.size(), 1u);
    EXPECT_EQ(renderer->kinds[0], BYTE(kind()));
    // The renderer kept only the pointer it was given, which stays valid as long as the object
    // holds that record. A plain GeomRef is used because a geom_holder would free a block the
    // object still owns.
    EXPECT_TRUE(same_geometry(GeomRef{renderer->records[0], kind()}, g.get())); // the held record itself

    double box[6] = {};
    EXPECT_EQ(graphic->GetRange(nullptr, nullptr), E_INVALIDARG);
    // The status argument may be null, the box may not.
    ASSERT_EQ(graphic->GetRange(box, nullptr), S_OK);
    if (kind() == GTypeKind::GPoint) {
        // A point has no extent, so its box reaches 1 to each side. The six values are the low x,
        // y, z and then the high x, y, z, so the first is x - 1 and the last z + 1.
        const Point3d &p = static_cast<GPoint *>(g.record())->position;
        EXPECT_EQ(box[0], p.x - 1);
        EXPECT_EQ(box[5], p.z + 1);
    } else {
        Point3d low, high;
        int st = 0;
        GeomRef ref = g.get();
        // The other kinds must give the library's range bit for bit, hence EXPECT_EQ on doubles.
        cl_range_geom(&ref, &low, &high, &st);
        const double expected[6] = {low.x, low.y, low.z, high.x, high.y, high.z};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(box[i], expected[i]) << i;
    }

    ZLocateRequest locate{0, ZLOCATE_POINT, {0, 0, 0}, {}, 0.1};
    com_ptr<recording_collector> collector = com_ptr<recording_collector>::adopt(new recording_collector);
    EXPECT_EQ(graphic->Locate(0, &locate, collector.get()), S_OK);
    // One request serves every kind, and each must report exactly one hit that names its own kind
    // and object.
    ASSERT_EQ(collector->hits.size(), 1u);
    EXPECT_EQ(collector->hits[0].kind, BYTE(kind()));
    EXPECT_EQ(collector->hits[0].graphic, o.get());
}

TEST_P(Kinds, OffersItsHandlesAndPassesTheRestOn) {
    geom_holder g = sample(kind());
    com_ptr<IUnknown> o = holding(g);
    com_ptr<IZGraphicOps> ops = query<IZGraphicOps>(o.get(), IID_IZGraphicOps);
    LONG count = 0;
    ASSERT_EQ(ops->GetHandleCount(&count), S_OK);
    EXPECT_EQ(count, expected_handles(g));
    Point3d p{};
    // Start values that a correct answer cannot have: the flags must become nonzero and the type
    // must change from 99.
    DWORD flags = 0, type = 99;
    EXPECT_EQ(ops->GetHandle(0, &p, &flags, &type), S_OK);
    EXPECT_NE(flags, 0u);
    EXPECT_EQ(type, ZHANDLE_TYPE_GEOMETRY);
    EXPECT_EQ(ops->GetHandle(count, &p, &flags, &type), E_INVALIDARG); // no next provider
    // The index is valid here, so it is the missing target point that is refused.
    EXPECT_EQ(ops->MoveHandle(0, nullptr), E_INVALIDARG);
}

TEST_P(Kinds, HandsOtherInterfacesToItsExtension) {
    {
        // The inner block ends the object and all pointers taken from it before the extension
        // count is checked below.
        com_ptr<IUnknown> o = fresh();
        // The object does not serve IDispatch itself, so this query is what creates the extension.
        // The live count goes from 0 to 1.
        com_ptr<IDispatch> dispatch = query<IDispatch>(o.get(), IID_IDispatch);
        ASSERT_TRUE(dispatch);
        EXPECT_EQ(extensions_alive(), 1);
        com_ptr<ITypeInfo> info;
        ASSERT_EQ(dispatch->GetTypeInfo(0, 0, info.put()), S_OK);
        BSTR name = nullptr;
        ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
        std::string text;
        // The BSTR belongs to the caller. It is copied into a std::string first and then freed.
        ole_narrow(name, SysStringLen(name), &text);
        SysFreeString(name);
        EXPECT_NE(text.find("GraphicExtension"), std::string::npos) << text;

        // The same extension answers every time, attached to the object.
        com_ptr<ITestExtension> own = query<ITestExtension>(o.get(), IID_ITestExtension);
        ASSERT_TRUE(own);
        EXPECT_EQ(own->Host(), o.get());
        // Still 1 after a second interface: the extension is made once and reused, not made again
        // for each query.
        EXPECT_EQ(extensions_alive(), 1);
        com_ptr<IZExtension> face = query<IZExtension>(o.get(), IID_IZExtension);
        ASSERT_TRUE(face);
        CLSID cls{};
        face->GetClassId(&cls);
        // The extension was created from the class that the kind's table entry names, which is the
        // one registered in the test registry.
        EXPECT_EQ(cls, ids().extension);
        void *none = reinterpret_cast<void *>(1);
        EXPECT_EQ(o->QueryInterface(IID_IEnumVARIANT, &none), E_NOINTERFACE); // neither answers
        EXPECT_EQ(none, nullptr);
    }
    EXPECT_EQ(extensions_alive(), 0); // it ended with its host
    EXPECT_EQ(can_unload(), S_OK);
}

// ---- single kinds ----

TEST(HeldRecord, ALineStringHandsOutANewRecordAndKeepsItsOwnCopy) {
    com_ptr<IUnknown> o = create(CLSID_ZGTypeLineString);
    com_ptr<IZLineStringGeometry> geometry = query<IZLineStringGeometry>(o.get(), IID_IZLineStringGeometry);
    GLineString *out = nullptr;
    ASSERT_EQ(geometry->GetRecord(&out), S_OK);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->points, nullptr);
    EXPECT_EQ(out->pointCount, 0u);
    // c2d_free is enough for this record because its points pointer is null, so there is no second
    // block. The filled records further down go through cl_release.
    c2d_free(out);

    Point3d points[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    GLineString three{points, 3, 0, 0};
    ASSERT_EQ(geometry->SetRecord(&three), S_OK);
    out = nullptr;
    ASSERT_EQ(geometry->GetRecord(&out), S_OK);
    ASSERT_EQ(out->pointCount, 3u);
    // The points were copied as well, not just the record. That is why the change to the caller's
    // array below does not reach the object, which still answers 1.0.
    EXPECT_NE(out->points, points);
    points[1].x = 50; // the caller's record is the caller's
    GLineString *again = nullptr;
    geometry->GetRecord(&again);
    EXPECT_EQ(again->points[1].x, 1.0);
    int st;
    cl_release(out, &st);
    cl_release(again, &st);
    EXPECT_EQ(geometry->GetRecord(nullptr), E_INVALIDARG);
    EXPECT_EQ(geometry->SetRecord(nullptr), E_INVALIDARG);
}

TEST(HeldRecord, AnArcCopiesIntoTheCallersBuffer) {
    com_ptr<IUnknown> o = create(CLSID_ZGTypeArc);
    com_ptr<IZArcGeometry> geometry = query<IZArcGeometry>(o.get(), IID_IZArcGeometry);
    EXPECT_EQ(geometry->GetRecord(nullptr), E_INVALIDARG);
    GArc arc{};
    // A value that differs from the object's start angle, so the 0.0 expected below shows that the
    // buffer was overwritten.
    arc.startAngle = 5;
    ASSERT_EQ(geometry->GetRecord(&arc), S_OK);
    EXPECT_EQ(arc.axisRatio, 1.0);
    EXPECT_EQ(arc.startAngle, 0.0);
    EXPECT_EQ(arc.normal.z, 1.0);
}

TEST(HeldRecord, ThePointRangesTransformsAndTransfersItself) {
    com_ptr<IUnknown> o = create(CLSID_ZGTypePoint);
    GPoint p{{2, 3, 4}};
    ASSERT_EQ(set_record(o.get(), GTypeKind::GPoint, &p), S_OK);
    double box[6];
    ZRangeStatus status{7, 7, {7, 7}};
    ASSERT_EQ(query<IZGraphic>(o.get(), IID_IZGraphic)->GetRange(box, &status), S_OK);
    // The point (2, 3, 4) with 1 on each side gives the low corner (1, 2, 3) and the high corner
    // (3, 4, 5).
    EXPECT_EQ(std::vector<double>(box, box + 6), (std::vector<double>{1, 2, 3, 3, 4, 5}));
    EXPECT_EQ(status.code, 7u); // not written

    com_ptr<IZGeometry> geometry = query<IZGeometry>(o.get(), IID_IZGeometry);
    Transform3d squash = la_identity();
    // Zeroing this element flattens z, so (2, 3, 4) becomes (2, 3, 0).
    squash.m[2][2] = 0; // no similarity: the point follows it anyway
    EXPECT_EQ(geometry->Transform(&squash), S_OK);
    geom_holder back = record_of(o.get(), GTypeKind::GPoint);
    EXPECT_EQ(static_cast<GPoint *>(back.record())->position.z, 0.0);

    com_ptr<IZPersistObject> persist = query<IZPersistObject>(o.get(), IID_IZPersistObject);
    ZArchive saved;
    ZArchiveBlock save{&saved, 0, ZARCHIVE_SAVE};
    // Transfer writes the fields alone, without the header of TransferWithHeader, so three doubles
    // make exactly 24 bytes with x first.
    ASSERT_EQ(persist->Transfer(&save), S_OK);
    EXPECT_EQ(saved.bytes().size(), 24u); // three 8-byte items
    double x;
    std::memcpy(&x, saved.bytes().data(), 8);
    EXPECT_EQ(x, 2.0);
    // Twelve bytes hold one whole double and half of the next, so the load runs out in the middle
    // of y.
    ZArchive cut(std::vector<BYTE>(saved.bytes().begin(), saved.bytes().begin() + 12));
    ZArchiveBlock load{&cut, 0, ZARCHIVE_LOAD};
    EXPECT_EQ(persist->Transfer(&load), ZFW_E_ARCHIVE);
}

TEST(HeldRecord, GeometriesAreHandedOutOnlyWhenAskedFor) {
    com_ptr<IUnknown> o = create(CLSID_ZGTypeCone);
    com_ptr<IZGeometryProvider> provider = query<IZGeometryProvider>(o.get(), IID_IZGeometryProvider);
    ULONG count = 9;
    GeomRef *ref = nullptr;
    // Without the flag the call still succeeds but sets the count from 9 to 0 and gives no
    // geometry.
    EXPECT_EQ(provider->GetGeometries(&count, &ref, 0, nullptr), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ref, nullptr);
    ASSERT_EQ(provider->GetGeometries(&count, &ref, GTYPE_GEOMETRIES, nullptr), S_OK);
    EXPECT_EQ(count, 1u);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->kind, GTypeKind::GCone);
    int st;
    // The provided geometry is the caller's to release, and it goes back through its own library
    // call.
    cl_release_provided(ref, &st);
}

TEST(Relations, AStoredObjectHasRelationshipInterfacesAndItsStyle) {
    // The relation state is global, so it is cleared before the test and again at its end.
    zrel_reset();
    com_ptr<IZPersistManager> doc = new_document();
    com_ptr<IUnknown> o = create(CLSID_ZGTypeLine);
    const BYTE zeros[16] = {};
    // Storing is what gives the object its relation interfaces; the conformance table shows that
    // an object never stored refuses them.
    ASSERT_EQ(doc->StoreObject(o.get(), nullptr, ZPERSIST_NO_OWNER, zeros), S_OK);
    com_ptr<IZRelationContext> context = query<IZRelationContext>(o.get(), IID_IZRelationContext);
    ASSERT_TRUE(context);
    EXPECT_TRUE(query<IZRelations>(o.get(), IID_IZRelations));
    ZRelInterfaceFilter filter = zrel_last_filter();
    ASSERT_NE(filter, nullptr);
    // The filter answers 1 for interfaces that relations may use and 0 for others the object
    // serves itself. IDispatch, which only the extension answers, gives E_FAIL.
    EXPECT_EQ(filter(IID_IZGraphic), 1);
    EXPECT_EQ(filter(IID_IZGeometry), 1);
    EXPECT_EQ(filter(IID_IZGeometryProvider), 1);
    EXPECT_EQ(filter(IID_IZGraphicOps), 1);
    EXPECT_EQ(filter(IID_IZLineGeometry), 0);
    EXPECT_EQ(filter(IID_IZStyleHolder), 0);
    EXPECT_EQ(filter(IID_IDispatch), E_FAIL);
    EXPECT_EQ(extensions_alive(), 0); // no extension was asked

    // The related style is found through the relation context and drawn with.
    struct style final : com_object<IZStyle> {
        // The comma expression counts the call and then returns S_OK.
        HRESULT BeginDraw(ZDrawRequest *) override { return ++begun, S_OK; }
        HRESULT EndDraw(ZDrawRequest *) override { return ++ended, S_OK; }
        void *com_interface(REFIID iid) override { return iid == IID_IUnknown || iid == IID_IZStyle ? this : nullptr; }
        int begun = 0, ended = 0;
    };
    com_ptr<style> s = com_ptr<style>::adopt(new style);
    ASSERT_EQ(doc->StoreObject(s.get(), nullptr, ZPERSIST_NO_OWNER, zeros), S_OK);
    // From here on the style is reachable from the line only through the relation context, not
    // through a setter on the object.
    zrel_set_related(o.get(), s.get());
    com_ptr<recording_renderer> renderer = com_ptr<recording_renderer>::adopt(new recording_renderer);
    ZDrawRequest request{static_cast<IZRenderer *>(renderer.get()), &IID_IZRenderer};
    // A single Draw must call BeginDraw once, send one geometry and call EndDraw once.
    EXPECT_EQ(query<IZGraphic>(o.get(), IID_IZGraphic)->Draw(&request), S_OK);
    EXPECT_EQ(s->begun, 1);
    EXPECT_EQ(renderer->kinds.size(), 1u);
    EXPECT_EQ(s->ended, 1);
    com_ptr<IZStyle> held;
    ASSERT_EQ(query<IZStyleHolder>(o.get(), IID_IZStyleHolder)->GetStyle(held.put()), S_OK);
    EXPECT_EQ(held.get(), static_cast<IZStyle *>(s.get()));

    // A clone has the geometry but no style and is stored nowhere.
    com_ptr<IUnknown> copy;
    ASSERT_EQ(query<IZPersistObject>(o.get(), IID_IZPersistObject)->Clone(nullptr, copy.put()), S_OK);
    void *none = nullptr;
    EXPECT_EQ(copy->QueryInterface(IID_IZRelations, &none), E_NOINTERFACE);
    // held still has the style from the earlier query, so the null expected next also shows that
    // no old pointer survives the failed call.
    EXPECT_NE(query<IZStyleHolder>(copy.get(), IID_IZStyleHolder)->GetStyle(held.put()), S_OK);
    EXPECT_EQ(held.get(), nullptr);
    zrel_reset();
    context.reset();
}

TEST(Clone, AnAggregatedCloneCountsOnItsOuterObject) {
    com_ptr<IUnknown> o = create(CLSID_ZGTypeSphere);
    outer_object *host = new outer_object;
    // The new object's inner IUnknown goes straight into the host, which becomes its owner, just
    // as aggregate does for a creation.
    ASSERT_EQ(query<IZPersistObject>(o.get(), IID_IZPersistObject)->Clone(host, host->inner.put()), S_OK);
    com_ptr<IZGraphic> graphic;
    ASSERT_EQ(host->QueryInterface(IID_IZGraphic, graphic.put_void()), S_OK);
    // One reference is the test's and one the part's, so the clone counts on its outer object and
    // not on itself.
    EXPECT_EQ(host->refs(), 2u);
    graphic.reset();
    host->Release();
    EXPECT_EQ(query<IZPersistObject>(o.get(), IID_IZPersistObject)->Clone(nullptr, nullptr), E_INVALIDARG);
}

// A creation that fails is reported with the class identifier, the module name and the line.
TEST(Clone, AFailedCreationIsReported) {
    // The object, its interface and the export are all obtained before the registry is switched,
    // as none of them could be found afterwards.
    com_ptr<IUnknown> line = create(CLSID_ZGTypeLine);
    com_ptr<IZPersistObject> persist = query<IZPersistObject>(line.get(), IID_IZPersistObject);
    auto create_gtype = core_export<ZCreateGTypeCOMFn>("ZCreateGTypeCOM"); // bound while registered
    ASSERT_NE(create_gtype, nullptr);
    // Kept so that the variable can be set back for the tests that follow.
    std::string registry = win32_registry_file();
    const test_dir dir("no_classes-");
    std::string empty = dir.file("no_classes.reg");
    setenv("OMBRIX_REGISTRY", empty.c_str(), 1); // no class is registered there

    zbase_take_fatal_reports(); // forget earlier reports
    // Unlike QueryInterface, a failed Clone leaves the output alone, so this odd value must still
    // be there afterwards.
    IUnknown *copy = reinterpret_cast<IUnknown *>(1);
    HRESULT clone = persist->Clone(nullptr, &copy);
    IID iid{};
    IUnknown *made = nullptr;
    HRESULT created = create_gtype(nullptr, 3, nullptr, &iid, &made);
    std::string report = zbase_take_fatal_reports();
    // Restored before any check runs. No ASSERT may stand between the two setenv calls, because
    // its early return would leave later tests with an empty registry.
    setenv("OMBRIX_REGISTRY", registry.c_str(), 1);

    EXPECT_EQ(clone, REGDB_E_CLASSNOTREG);
    EXPECT_EQ(copy, reinterpret_cast<IUnknown *>(1)); // untouched
    EXPECT_EQ(created, REGDB_E_CLASSNOTREG);
    EXPECT_EQ(made, nullptr);
    // Both failures are collected in one text, so it must name the class and also both modules,
    // czline for the clone and zcrgtype for the direct creation.
    EXPECT_NE(report.find(com_guid_text(CLSID_ZGTypeLine)), std::string::npos) << report;
    EXPECT_NE(report.find("czline, line 430"), std::string::npos) << report;
    EXPECT_NE(report.find("zcrgtype, line 143"), std::string::npos) << report;
}
