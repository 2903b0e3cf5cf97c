// shapeauto3d through the registry: the server module, the geometry root of the active view,
// the typed collections and their Add road, the graphic extensions with their style, and style
// assignment, with shapecore3d's geometry type objects and stylehelp3d's style objects.
#include "geom/auto/tests/host.h"

#include "platform/framework/basekit.h"
#include "platform/framework/helper.h"
#include "platform/framework/objcore.h"
#include "platform/framework/persist.h"
#include "platform/framework/relnet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

// ---- the server module ----

namespace {

// The module's classes: the root, the common graphic object, the graphic operations extension
// and the three classes of each kind.
std::vector<CLSID> served_classes() {
    std::vector<CLSID> classes{CLSID_ZGeometry3dRoot, CLSID_ZGraphic3dAuto, CLSID_ZGraphicOpsExtension};
    for (const auto_kind_ids &ids : auto_kinds) {
        classes.push_back(ids.collection);
        classes.push_back(ids.types->extension);
        classes.push_back(ids.geometry_auto);
    }
    return classes;
}

} // namespace

TEST_F(Automation, TheModuleServesItsClassesAndNoOthers) {
    root_.reset();
    auto get_class = reinterpret_cast<DllGetClassObjectFn>(server_export(CLSID_ZGeometry3dRoot, "DllGetClassObject"));
    ASSERT_TRUE(get_class);
    void *out = reinterpret_cast<void *>(1);
    EXPECT_EQ(get_class(CLSID_ZLineCollection, IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(get_class(CLSID_ZGTypeLine, IID_IClassFactory, &out), E_FAIL); // shapecore3d's
    EXPECT_EQ(out, nullptr);

    // The graphic operations extension's routine answers for it: its failures are E_FAIL.
    EXPECT_EQ(get_class(CLSID_ZGraphicOpsExtension, IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    for (const CLSID &cls : served_classes()) {
        com_ptr<IClassFactory> factory;
        ASSERT_EQ(get_class(cls, IID_IClassFactory, factory.put_void()), S_OK) << com_guid_text(cls);
        com_ptr<IUnknown> object;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, object.put_void()), S_OK);
        EXPECT_EQ(extension_class(object.get()), cls); // IZExtension slot 6: the class's own
        EXPECT_EQ(auto_can_unload(), S_FALSE);
    }
    EXPECT_EQ(auto_can_unload(), S_OK);
}

// Every one of the 51 classes is reached by class identifier through the registry.
TEST_F(Automation, EveryClassIsCreatedThroughTheRegistry) {
    root_.reset();
    std::vector<com_ptr<IUnknown>> alive;
    for (const CLSID &cls : served_classes()) {
        alive.push_back(create(cls));
        ASSERT_TRUE(alive.back()) << com_guid_text(cls);
        EXPECT_EQ(extension_class(alive.back().get()), cls);
    }
    EXPECT_EQ(alive.size(), 51u);
    EXPECT_EQ(auto_can_unload(), S_FALSE);
    alive.clear();
    EXPECT_EQ(auto_can_unload(), S_OK);
}

TEST_F(Automation, ExtensionsAndCollectionsHandOutTheirDispatcherTheRootDoesNot) {
    for (int k = 0; k < 16; ++k) {
        com_ptr<IDispatch> dispatch = query<IDispatch>(create(gtype_kinds[k].extension).get(), IID_IDispatch);
        ASSERT_TRUE(dispatch) << k;
        EXPECT_NE(type_name(dispatch.get()), "") << k;
        com_ptr<IDispatch> list = query<IDispatch>(create(auto_kinds[k].collection).get(), IID_IDispatch);
        ASSERT_TRUE(list) << k;
    }
    com_ptr<IDispatch> line = query<IDispatch>(create(CLSID_ZLineGraphicExtension).get(), IID_IDispatch);
    EXPECT_EQ(type_name(line.get()), "Line");
    com_ptr<IDispatch> rules = query<IDispatch>(create(CLSID_ZRuledCollection).get(), IID_IDispatch);
    EXPECT_EQ(type_name(rules.get()), "RuledCollection");

    com_ptr<IUnknown> root = create(CLSID_ZGeometry3dRoot);
    com_ptr<IDispatch> none;
    EXPECT_EQ(root.query(IID_IDispatch, &none), E_NOINTERFACE);
    EXPECT_FALSE(none);
    EXPECT_EQ(root.query(IID_IZGraphicOps, &none), E_NOINTERFACE);
}

TEST_F(Automation, AnExtensionFollowsItsHostUntilItsCountFallsToOne) {
    com_ptr<IUnknown> extension = create(CLSID_ZLineGraphicExtension);
    com_ptr<test_host> host = com_ptr<test_host>::adopt(new test_host);
    com_ptr<IZExtension> face = query<IZExtension>(extension.get(), IID_IZExtension);
    IZExtension *attach = face.get();
    face.reset(); // no reference on a part across the attach
    ASSERT_EQ(attach->Attach(host.get()), S_OK);
    com_ptr<IUnknown> probe;
    // The own interface answers what the host answers; the inner IUnknown only its own.
    com_ptr<IZGraphicExtension3d> own = query<IZGraphicExtension3d>(extension.get(), IID_IZLineGraphicExtension);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->QueryInterface(IID_ITestProbe, probe.put_void()), S_OK);
    EXPECT_EQ(extension.query(IID_ITestProbe, &probe), E_NOINTERFACE);
    com_ptr<IUnknown> attached;
    ASSERT_EQ(query<IZExtension>(extension.get(), IID_IZExtension)->GetAttached(attached.put()), S_OK);
    EXPECT_EQ(attached.get(), static_cast<IUnknown *>(host.get()));
    own.reset();
    attached.reset();

    // Held twice; the release that leaves one reference makes it stand alone.
    extension->AddRef();
    EXPECT_EQ(extension->Release(), 1u);
    own = query<IZGraphicExtension3d>(extension.get(), IID_IZLineGraphicExtension);
    EXPECT_EQ(own->QueryInterface(IID_ITestProbe, probe.put_void()), E_NOINTERFACE);
}

TEST_F(Automation, ACollectionKeepsItsControllingObject) {
    com_ptr<test_host> outer = com_ptr<test_host>::adopt(new test_host);
    ASSERT_EQ(outer->aggregate(CLSID_ZLineCollection), S_OK);
    IUnknown *inner = outer->inner.get();
    inner->AddRef();
    EXPECT_EQ(inner->Release(), 1u);
    com_ptr<IZLineCollection> own = query<IZLineCollection>(inner, IID_IZLineCollection);
    com_ptr<IUnknown> probe;
    EXPECT_EQ(own->QueryInterface(IID_ITestProbe, probe.put_void()), S_OK); // still the outer object's
    EXPECT_EQ(identity(own.get()), static_cast<IUnknown *>(outer.get()));
}

// ---- the geometry root ----

TEST_F(Automation, TheRootHandsOutTheSixteenCollectionsOfTheActiveViewsOwner) {
    for (int k = 0; k < 16; ++k) {
        com_ptr<IDispatch> c = collection(k);
        ASSERT_TRUE(c) << k;
        EXPECT_EQ(extension_class(c.get()), auto_kinds[k].collection) << k;
        com_ptr<IUnknown> container;
        ASSERT_EQ(query<IZExtension>(c.get(), IID_IZExtension)->GetAttached(container.put()), S_OK);
        EXPECT_EQ(identity(container.get()), identity(owner_.get())) << k;
        EXPECT_EQ(count_of(c.get()), 0) << k;
        // The same collection stays attached to the owner.
        EXPECT_EQ(identity(collection(k).get()), identity(c.get())) << k;
    }
}

TEST_F(Automation, TheRootLooksTheActiveViewUpOnEveryCall) {
    com_ptr<IUnknown> other, view;
    ASSERT_EQ(zfw_add_owner(document_.get(), other.put()), S_OK);
    ASSERT_EQ(zfw_add_view(document_.get(), other.get(), view.put()), S_OK);
    com_ptr<IDispatch> before = collection(1);
    zfw_set_active_view(view.get());
    com_ptr<IDispatch> after = collection(1);
    com_ptr<IUnknown> container;
    ASSERT_EQ(query<IZExtension>(after.get(), IID_IZExtension)->GetAttached(container.put()), S_OK);
    EXPECT_EQ(identity(container.get()), identity(other.get()));
    EXPECT_NE(identity(before.get()), identity(after.get()));
}

// The getters answer E_POINTER for a null out and always write their result: a variable that
// holds a stale pointer from before is not taken as an answer.
TEST_F(Automation, TheRootsGettersAlwaysWriteTheirResult) {
    EXPECT_EQ(root_->get_Lines(nullptr), E_POINTER);
    com_ptr<IDispatch> held = collection(4);
    IDispatch *stale = held.get();
    ULONG refs = refs_of(stale);
    IDispatch *out = stale;
    ASSERT_EQ(root_->get_Lines(&out), S_OK);
    ASSERT_NE(out, stale);
    EXPECT_EQ(extension_class(out), CLSID_ZLineCollection);
    out->Release();
    EXPECT_EQ(refs_of(stale), refs); // the stale one was neither released nor taken

    zfw_set_active_document("");
    out = stale;
    EXPECT_EQ(root_->get_Lines(&out), S_OK); // no application: nothing
    EXPECT_EQ(out, nullptr);
}

TEST_F(Automation, TheRootStandsAloneWhenItsCountFallsToOne) {
    com_ptr<IUnknown> root = create(CLSID_ZGeometry3dRoot);
    com_ptr<test_host> host = com_ptr<test_host>::adopt(new test_host);
    IZExtension *attach = query<IZExtension>(root.get(), IID_IZExtension).get();
    ASSERT_EQ(attach->Attach(host.get()), S_OK);
    com_ptr<IUnknown> probe;
    EXPECT_EQ(
        query<IZGeometry3dRoot>(root.get(), IID_IZGeometry3dRoot)->QueryInterface(IID_ITestProbe, probe.put_void()),
        S_OK);
    probe.reset();
    root->AddRef();
    EXPECT_EQ(root->Release(), 1u); // from 2 to 1
    EXPECT_EQ(
        query<IZGeometry3dRoot>(root.get(), IID_IZGeometry3dRoot)->QueryInterface(IID_ITestProbe, probe.put_void()),
        E_NOINTERFACE);
}

// An aggregated object stands alone with its outer object: the factory's own release, which
// leaves the outer object's one reference, does not undo the aggregation.
TEST_F(Automation, AnAggregatedObjectKeepsItsOuterObject) {
    for (const CLSID &cls : {CLSID_ZGeometry3dRoot, CLSID_ZEllipseGraphicExtension}) {
        com_ptr<test_host> outer = com_ptr<test_host>::adopt(new test_host);
        ASSERT_EQ(outer->aggregate(cls), S_OK);
        com_ptr<IZExtension> face = query<IZExtension>(outer->inner.get(), IID_IZExtension);
        ASSERT_TRUE(face);
        EXPECT_EQ(identity(face.get()), static_cast<IUnknown *>(outer.get())) << com_guid_text(cls);
    }
}

// ---- the typed collections ----

TEST_F(Automation, AddFromRecordPlacesTheGraphicWithTheCurrentStyleAndAnnouncesIt) {
    com_ptr<IZLineCollection> lines = collection_as<IZLineCollection>(1);
    sample_record line(GTypeKind::GLine);
    com_ptr<IDispatch> graphic;
    ASSERT_EQ(lines->AddFromRecord(static_cast<const GLine *>(line.get()), graphic.put()), S_OK);
    ASSERT_TRUE(graphic);
    EXPECT_EQ(type_name(graphic.get()), "Line");
    EXPECT_EQ(extension_class(graphic.get()), CLSID_ZLineGraphicExtension);

    // The graphic is a geometry type object of shapecore3d holding a copy of the record.
    IUnknown *id = identity(graphic.get());
    com_ptr<IZLineGeometry> geometry = query<IZLineGeometry>(graphic.get(), IID_IZLineGeometry);
    ASSERT_TRUE(geometry);
    GLine held{};
    ASSERT_EQ(geometry->GetRecord(&held), S_OK);
    EXPECT_EQ(std::memcmp(&held, line.get(), sizeof held), 0);

    // In the container, with the current 3D style, announced and recomputed.
    EXPECT_EQ(members_of(owner_.get()), std::vector<IUnknown *>{id});
    EXPECT_EQ(zfw_style_members(current_style_.get()), std::vector<IUnknown *>{id});
    com_ptr<IZStyle> style;
    ASSERT_EQ(query<IZStyleHolder>(graphic.get(), IID_IZStyleHolder)->GetStyle(style.put()), S_OK);
    EXPECT_EQ(identity(style.get()), identity(current_style_.get()));
    ASSERT_EQ(zrel_evaluated().size(), 1u);
    EXPECT_EQ(zrel_evaluated()[0].kind, zrel_notification::ADDED);
    EXPECT_EQ(zrel_evaluated()[0].object, id);
    EXPECT_TRUE(zrel_pending().empty());

    // As a script sees it: Count, Item(1) (the extension's IDispatch).
    com_ptr<IDispatch> scripted = query<IDispatch>(lines.get(), IID_IDispatch);
    EXPECT_EQ(count_of(scripted.get()), 1);
    variant one(1);
    com_ptr<IDispatch> first = call_dispatch(scripted.get(), u"Item", {one.v});
    EXPECT_EQ(first.get(), graphic.get());
    variant two(2), result;
    EXPECT_EQ(call(scripted.get(), u"Item", {two.v}, &result.v), S_FALSE);
    EXPECT_EQ(result.v.vt, VT_DISPATCH);
    EXPECT_EQ(result.v.pdispVal, nullptr);
}

TEST_F(Automation, TheEnumeratorWalksTheGraphicsOfItsKind) {
    com_ptr<IZLineCollection> lines = collection_as<IZLineCollection>(1);
    com_ptr<IZArcCollection> arcs = collection_as<IZArcCollection>(4);
    sample_record line(GTypeKind::GLine), arc(GTypeKind::GArc);
    std::vector<com_ptr<IDispatch>> added(3);
    com_ptr<IDispatch> an_arc;
    ASSERT_EQ(lines->AddFromRecord(static_cast<const GLine *>(line.get()), added[0].put()), S_OK);
    ASSERT_EQ(arcs->AddFromRecord(static_cast<const GArc *>(arc.get()), an_arc.put()), S_OK);
    ASSERT_EQ(lines->AddFromRecord(static_cast<const GLine *>(line.get()), added[1].put()), S_OK);
    ASSERT_EQ(lines->AddFromRecord(static_cast<const GLine *>(line.get()), added[2].put()), S_OK);
    EXPECT_EQ(count_of(query<IDispatch>(lines.get(), IID_IDispatch).get()), 3);
    EXPECT_EQ(count_of(query<IDispatch>(arcs.get(), IID_IDispatch).get()), 1);

    variant made;
    ASSERT_EQ(call(query<IDispatch>(lines.get(), IID_IDispatch).get(), u"_NewEnum", {}, &made.v), S_OK);
    ASSERT_EQ(made.v.vt, VT_UNKNOWN);
    com_ptr<IEnumVARIANT> e = query<IEnumVARIANT>(made.v.punkVal, IID_IEnumVARIANT);
    ASSERT_TRUE(e);
    auto next = [](IEnumVARIANT *from) {
        variant v;
        ULONG fetched = 0;
        from->Next(1, &v.v, &fetched);
        return fetched == 1 && v.v.vt == VT_DISPATCH ? v.v.pdispVal : nullptr;
    };
    VARIANT two[2];
    VariantInit(&two[0]);
    VariantInit(&two[1]);
    ULONG fetched = 0;
    ASSERT_EQ(e->Next(2, two, &fetched), S_OK);
    EXPECT_EQ(two[0].pdispVal, added[0].get());
    EXPECT_EQ(two[1].pdispVal, added[1].get());
    VariantClear(&two[0]);
    VariantClear(&two[1]);
    com_ptr<IEnumVARIANT> clone;
    ASSERT_EQ(e->Clone(clone.put()), S_OK);
    EXPECT_EQ(next(clone.get()), added[2].get());
    EXPECT_EQ(next(clone.get()), nullptr);
    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(2), S_OK);
    EXPECT_EQ(next(e.get()), added[2].get()); // the clone moved alone
    EXPECT_EQ(e->Skip(1), S_FALSE);
    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(next(e.get()), added[0].get());
}

TEST_F(Automation, ItemByNameFindsTheNumberedObject) {
    com_ptr<IZSphereCollection> spheres = collection_as<IZSphereCollection>(10);
    sample_record sphere(GTypeKind::GSphere);
    com_ptr<IDispatch> graphic;
    ASSERT_EQ(spheres->AddFromRecord(static_cast<const GSphere *>(sphere.get()), graphic.put()), S_OK);
    ZObjectId id = 0;
    ASSERT_EQ(manager_->GetObjectId(graphic.get(), &id, nullptr), S_OK);
    std::string name = "Sphere " + std::to_string(id);
    std::u16string wide(name.begin(), name.end());
    variant by_name(wide.c_str());
    // Any collection finds it by its number, whatever its kind.
    com_ptr<IDispatch> lines = collection(1);
    EXPECT_EQ(call_dispatch(lines.get(), u"Item", {by_name.v}).get(), graphic.get());
    // A name without a blank carries no number: refused, not read past.
    variant blankless(u"Sphere");
    variant result;
    EXPECT_EQ(call(lines.get(), u"Item", {blankless.v}, &result.v), DISP_E_TYPEMISMATCH);
    variant zero(0);
    EXPECT_EQ(call(lines.get(), u"Item", {zero.v}, &result.v), DISP_E_BADINDEX);
}

TEST_F(Automation, AddFromRecordRefusesANullRecord) {
    com_ptr<IZPointCollection> points = collection_as<IZPointCollection>(0);
    IDispatch *out = reinterpret_cast<IDispatch *>(1);
    EXPECT_EQ(points->AddFromRecord(nullptr, &out), E_INVALIDARG);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(members_of(owner_.get()).empty());
    EXPECT_EQ(core_can_unload(), S_OK); // the object made on the way is gone
}

TEST_F(Automation, ACollectionWithoutAContainerStoresUnderTheDefaultOwnerWithoutAStyle) {
    com_ptr<IZTorusCollection> loose = query<IZTorusCollection>(create(CLSID_ZTorusCollection).get(),
                                                                IID_IZTorusCollection);
    com_ptr<IUnknown> other, view;
    ASSERT_EQ(zfw_add_owner(document_.get(), other.put()), S_OK);
    ASSERT_EQ(zfw_add_view(document_.get(), other.get(), view.put()), S_OK);
    zfw_set_active_view(view.get()); // the active view does not matter here
    sample_record torus(GTypeKind::GTorus);
    com_ptr<IDispatch> graphic;
    ASSERT_EQ(loose->AddFromRecord(static_cast<const GTorus *>(torus.get()), graphic.put()), S_OK);
    EXPECT_EQ(members_of(owner_.get()), std::vector<IUnknown *>{identity(graphic.get())});
    EXPECT_TRUE(zfw_style_members(current_style_.get()).empty());
    com_ptr<IZStyle> style;
    query<IZStyleHolder>(graphic.get(), IID_IZStyleHolder)->GetStyle(style.put());
    EXPECT_FALSE(style);
    LONG count = -1;
    EXPECT_EQ(loose->get_Count(&count), DISP_E_PARAMNOTFOUND);
    com_ptr<IDispatch> parent;
    EXPECT_EQ(loose->get_Parent(parent.put()), E_POINTER);
}

TEST_F(Automation, AFailedCreationIsReportedAndAnswered) {
    std::string served;
    ASSERT_EQ(com_server_library(CLSID_ZGTypeCone, &served), S_OK);
    ASSERT_EQ(com_register_server(CLSID_ZGTypeCone, "/nonexistent/libshapecore3d.so"), S_OK);
    com_ptr<IZConeCollection> cones = collection_as<IZConeCollection>(8);
    sample_record cone(GTypeKind::GCone);
    IDispatch *out = reinterpret_cast<IDispatch *>(1);
    zbase_take_fatal_reports(); // forget earlier reports
    HRESULT hr = cones->AddFromRecord(static_cast<const GCone *>(cone.get()), &out);
    std::string report = zbase_take_fatal_reports();
    ASSERT_EQ(com_register_server(CLSID_ZGTypeCone, served.c_str()), S_OK);
    EXPECT_EQ(hr, CO_E_DLLNOTFOUND);
    EXPECT_EQ(out, nullptr);
    EXPECT_NE(report.find("chcones, line 478"), std::string::npos) << report;
    EXPECT_TRUE(members_of(owner_.get()).empty());
}

TEST_F(Automation, TheSlotsWithoutAnOperationAnswerNotImplemented) {
    VARIANT absent{};
    absent.vt = VT_ERROR;
    absent.scode = DISP_E_PARAMNOTFOUND;
    IDispatch *untouched = reinterpret_cast<IDispatch *>(1);
    EXPECT_EQ(collection_as<IZEllipseCollection>(3)->AddCircle(1, 2, 3, 4, 5, 6, 7, absent, &untouched), E_NOTIMPL);
    com_ptr<IZArcCollection> arcs = collection_as<IZArcCollection>(4);
    EXPECT_EQ(arcs->AddThroughThreePoints(1, 2, 3, 4, 5, 6, 7, 8, 9, absent, &untouched), E_NOTIMPL);
    EXPECT_EQ(arcs->AddByCenterStartEnd(1, 2, 3, 4, 5, 6, 7, 8, 9, absent, nullptr), E_NOTIMPL);
    EXPECT_EQ(collection_as<IZPlaneCollection>(7)->AddByPointAndNormal(1, 2, 3, 4, 5, 6, 7, absent, &untouched),
              E_NOTIMPL);
    EXPECT_EQ(collection_as<IZConeCollection>(8)->AddByAxis(1, 2, 3, 4, 5, 6, 7, 8, 9, absent, &untouched), E_NOTIMPL);
    EXPECT_EQ(untouched, reinterpret_cast<IDispatch *>(1));
}

TEST_F(Automation, ParentAndApplication) {
    com_ptr<IZLineCollection> lines = collection_as<IZLineCollection>(1);
    com_ptr<IDispatch> parent, application;
    ASSERT_EQ(lines->get_Parent(parent.put()), S_OK);
    EXPECT_EQ(identity(parent.get()), identity(owner_.get()));
    ASSERT_EQ(lines->get_Application(application.put()), S_OK);
    com_ptr<IUnknown> running = com_ptr<IUnknown>::adopt(static_cast<IUnknown *>(ZGetApplicationObject(IID_IUnknown)));
    EXPECT_EQ(identity(application.get()), running.get());
    running.reset();
    application.reset();
    zfw_set_active_document("");
    EXPECT_EQ(lines->get_Application(application.put()), S_OK);
    EXPECT_FALSE(application);
}

// ---- the two servers create each other's classes ----

TEST_F(Automation, AGeometryTypeObjectIsScriptedThroughItsKindsExtension) {
    for (const gtype_kind_ids &ids : gtype_kinds) {
        com_ptr<IUnknown> graphic = create(ids.type_class); // shapecore3d's
        ASSERT_TRUE(graphic);
        com_ptr<IDispatch> dispatch = query<IDispatch>(graphic.get(), IID_IDispatch);
        ASSERT_TRUE(dispatch) << int(ids.kind);
        EXPECT_EQ(extension_class(dispatch.get()), ids.extension);
        // The extension answers for the graphic: its IUnknown is the graphic's.
        EXPECT_EQ(identity(dispatch.get()), graphic.get());
    }
}

// ---- the style of a graphic ----

TEST_F(Automation, AGraphicsStyleIsTheStyleAutomationObject) {
    com_ptr<IZBspCurveCollection> curves = collection_as<IZBspCurveCollection>(5);
    sample_record curve(GTypeKind::GBspCurve);
    com_ptr<IDispatch> graphic;
    ASSERT_EQ(curves->AddFromRecord(static_cast<const GBspCurve *>(curve.get()), graphic.put()), S_OK);
    // The extension stays attached to its graphic when the script lets go of it and takes it
    // up again.
    graphic.reset();
    variant one(1);
    graphic = call_dispatch(query<IDispatch>(curves.get(), IID_IDispatch).get(), u"Item", {one.v});
    ASSERT_TRUE(graphic);
    com_ptr<IDispatch> style = call_dispatch(graphic.get(), u"Style");
    ASSERT_TRUE(style);
    EXPECT_EQ(type_name(style.get()), "Style3dAuto");
    // It works on the current 3D style: a script's put reaches the style's data.
    variant red;
    red.v.vt = VT_R4;
    red.v.fltVal = 1.0f;
    ASSERT_EQ(call(style.get(), u"Red", {red.v}, nullptr, true), S_OK);
    com_ptr<IZStyleData> data = query<IZStyleData>(current_style_.get(), IID_IZStyle3dData);
    ZStyle3dData *block = nullptr;
    ASSERT_EQ(data->ReadData(reinterpret_cast<void **>(&block)), S_OK);
    ASSERT_NE(block->color, nullptr);
    EXPECT_EQ(block->color->color, 0x8080FFu);
    CoTaskMemFree(block->color);
    CoTaskMemFree(block->material);
    CoTaskMemFree(block);
    variant result;
    ASSERT_EQ(call(style.get(), u"Red", {}, &result.v), S_OK);
    EXPECT_FLOAT_EQ(result.v.fltVal, 1.0f);
}

TEST_F(Automation, StyleFailsForAHostWithoutAStyleHolder) {
    com_ptr<IUnknown> extension = create(CLSID_ZConeGraphicExtension);
    com_ptr<test_host> host = com_ptr<test_host>::adopt(new test_host);
    IZExtension *attach = query<IZExtension>(extension.get(), IID_IZExtension).get();
    ASSERT_EQ(attach->Attach(host.get()), S_OK);
    com_ptr<IZGraphicExtension3d> own = query<IZGraphicExtension3d>(extension.get(), IID_IZConeGraphicExtension);
    IDispatch *out = reinterpret_cast<IDispatch *>(1);
    EXPECT_EQ(own->get_Style(&out), E_NOINTERFACE);
    EXPECT_EQ(out, reinterpret_cast<IDispatch *>(1));
}

// ---- style assignment ----

TEST_F(Automation, HAddToStyle3dGivesTheCurrentStyleOrTheFirstFailure) {
    auto add_to_style = reinterpret_cast<HAddToStyle3dFn>(server_export(CLSID_ZGeometry3dRoot, "HAddToStyle3d"));
    ASSERT_TRUE(add_to_style);
    EXPECT_EQ(add_to_style(nullptr), E_INVALIDARG);

    // A graphic of the document, and a current style that went away.
    com_ptr<IUnknown> graphic = create(CLSID_ZGTypePlane);
    ASSERT_EQ(ZObjInsert(owner_.get(), graphic.get()), S_OK);
    ASSERT_EQ(zfw_set_current_style(document_.get(), CLSID_ZStyle3d, nullptr), S_OK);
    EXPECT_EQ(add_to_style(graphic.get()), ZFW_E_NOOBJECT);
    com_ptr<IZStyle> style;
    query<IZStyleHolder>(graphic.get(), IID_IZStyleHolder)->GetStyle(style.put());
    EXPECT_FALSE(style); // unchanged
    ASSERT_EQ(zfw_set_current_style(document_.get(), CLSID_ZStyle3d, current_style_.get()), S_OK);
    EXPECT_EQ(add_to_style(graphic.get()), S_OK);
    query<IZStyleHolder>(graphic.get(), IID_IZStyleHolder)->GetStyle(style.put());
    EXPECT_EQ(identity(style.get()), identity(current_style_.get()));

    // A stored object that holds no style joins the members and the refusal is the answer.
    com_ptr<test_host> plain = com_ptr<test_host>::adopt(new test_host);
    static const BYTE none[16] = {};
    ASSERT_EQ(manager_->StoreObject(plain.get(), nullptr, owner_.get(), none), S_OK);
    EXPECT_EQ(add_to_style(plain.get()), E_NOINTERFACE);
    std::vector<IUnknown *> members = zfw_style_members(current_style_.get());
    EXPECT_NE(std::find(members.begin(), members.end(), static_cast<IUnknown *>(plain.get())), members.end());

    // Stored nowhere: no style manager to reach.
    com_ptr<IUnknown> loose = create(CLSID_ZGTypePlane);
    EXPECT_EQ(add_to_style(loose.get()), E_NOINTERFACE);
}

// ---- components ----

namespace {

DISPID id_of(IDispatch *object, const char16_t *name) {
    std::u16string text(name);
    LPOLESTR names[] = {text.data()};
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    return id;
}

} // namespace

// The test component is registered for lines, after the common graphic object, the line's
// geometry automation and the graphic operations extension: a line's dispatcher finds its
// members after its own, attaches it to the line at the first call, and the line answers its
// interface.
TEST_F(Automation, AComponentAnswersThroughItsGraphicsDispatcher) {
    com_ptr<IZLineCollection> lines = collection_as<IZLineCollection>(1);
    GLine record{{1, 2, 3}, {1, 0, 0}, 0, 4};
    com_ptr<IDispatch> line;
    ASSERT_EQ(lines->AddFromRecord(&record, line.put()), S_OK);

    EXPECT_EQ(id_of(line.get(), u"Style"), 1); // the extension's own member keeps its id
    DISPID probe = id_of(line.get(), u"probe");
    // Four components beside the own type: the code takes bits 14 to 12, the test's is 4.
    constexpr DISPID test_code = 4 << 12;
    EXPECT_EQ(probe, test_code + 1);
    double x = 0, y = 0, z = 0;
    std::vector<VARIANT> args = {by_ref(VT_R8, &x), by_ref(VT_R8, &y), by_ref(VT_R8, &z)};
    std::reverse(args.begin(), args.end());
    DISPPARAMS params{args.data(), nullptr, 3, 0};
    variant result;
    ASSERT_EQ(line->Invoke(probe, IID_NULL, 0, DISPATCH_METHOD, &params, &result.v, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.v.vt, VT_EMPTY);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 2.0);
    EXPECT_EQ(z, 3.0);

    // The graphic answers the component's interface: the same component, attached to it.
    com_ptr<ITestComponent> component = query<ITestComponent>(line.get(), IID_ITestComponent);
    ASSERT_TRUE(component);
    EXPECT_EQ(identity(component.get()), identity(line.get()));
    x = y = z = 0;
    ASSERT_EQ(component->Probe(&x, &y, &z), S_OK);
    EXPECT_EQ(y, 2.0);
    LONG read_only = -1;
    ASSERT_EQ(component->get_ReadOnly(&read_only), S_OK);
    EXPECT_EQ(read_only, 0);

    // Members no type has are unknown; other kinds have no such component.
    std::u16string missing = u"NoSuchMember";
    LPOLESTR names[] = {missing.data()};
    DISPID id = 0;
    EXPECT_EQ(line->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(line->Invoke(test_code + 9, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    com_ptr<IZPointCollection> points = collection_as<IZPointCollection>(0);
    GPoint at{{0, 0, 0}};
    com_ptr<IDispatch> point;
    ASSERT_EQ(points->AddFromRecord(&at, point.put()), S_OK);
    std::u16string name = u"Probe";
    names[0] = name.data();
    EXPECT_EQ(point->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_FALSE(query<ITestComponent>(point.get(), IID_ITestComponent));
}

// The attachment fixes what the component takes from its graphic: a line that may not be
// changed gives it its read-only flag, through Invoke as through QueryInterface.
TEST_F(Automation, AComponentTakesItsReadOnlyFlagWhenItIsAttached) {
    com_ptr<IZLineCollection> lines = collection_as<IZLineCollection>(1);
    GLine record{{0, 0, 0}, {0, 1, 0}, 0, 1};
    com_ptr<IDispatch> fixed, free;
    ASSERT_EQ(lines->AddFromRecord(&record, fixed.put()), S_OK);
    ASSERT_EQ(lines->AddFromRecord(&record, free.put()), S_OK);
    zrel_set_read_only(fixed.get(), true);
    variant flag;
    ASSERT_EQ(call(fixed.get(), u"ReadOnly", {}, &flag.v), S_OK);
    EXPECT_EQ(flag.v.vt, VT_I4);
    EXPECT_EQ(flag.v.lVal, 1);
    LONG read_only = -1;
    ASSERT_EQ(query<ITestComponent>(free.get(), IID_ITestComponent)->get_ReadOnly(&read_only), S_OK);
    EXPECT_EQ(read_only, 0);
    zrel_set_read_only(free.get(), true); // too late: the flag was fixed at the attach
    ASSERT_EQ(call(free.get(), u"ReadOnly", {}, &flag.v), S_OK);
    EXPECT_EQ(flag.v.lVal, 0);
}

// An extension standing alone answers for itself: the component it attaches ends with it.
TEST_F(Automation, AComponentOfAnExtensionStandingAloneEndsWithIt) {
    com_ptr<IDispatch> alone = query<IDispatch>(create(CLSID_ZLineGraphicExtension).get(), IID_IDispatch);
    ASSERT_TRUE(alone);
    double x = 7, y = 7, z = 7;
    std::vector<VARIANT> args = {by_ref(VT_R8, &x), by_ref(VT_R8, &y), by_ref(VT_R8, &z)};
    // Its host is no line: the component answers the line's refusal and writes nothing.
    EXPECT_EQ(call(alone.get(), u"Probe", args), E_NOINTERFACE);
    EXPECT_EQ(x, 7.0);
    EXPECT_EQ(component_can_unload(), S_FALSE);
    alone.reset();
    EXPECT_EQ(component_can_unload(), S_OK);
}

// ---- by-reference outs ----

TEST_F(Automation, AStylesGetTriplesWriteTheirOuts) {
    com_ptr<IZLineCollection> lines = collection_as<IZLineCollection>(1);
    GLine record{{0, 0, 0}, {0, 1, 0}, 0, 1};
    com_ptr<IDispatch> line;
    ASSERT_EQ(lines->AddFromRecord(&record, line.put()), S_OK);
    com_ptr<IDispatch> style = call_dispatch(line.get(), u"Style");
    ASSERT_TRUE(style);
    variant red(1.0), green(0.0), blue(0.5);
    ASSERT_EQ(call(style.get(), u"SetColor", {red.v, green.v, blue.v}), S_OK);
    float r = -1, g = -1, b = -1;
    ASSERT_EQ(call(style.get(), u"GetColor", {by_ref(VT_R4, &r), by_ref(VT_R4, &g), by_ref(VT_R4, &b)}), S_OK);
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(g, 0.0f);
    EXPECT_NEAR(b, 0.5f, 1.0 / 255);
    // A VARIANT variable takes a float; the three others answer under their names.
    variant into;
    ASSERT_EQ(call(style.get(), u"GetTripleA", {by_ref(VT_VARIANT, &into.v), by_ref(VT_R4, &g), by_ref(VT_R4, &b)}),
              S_OK);
    EXPECT_EQ(into.v.vt, VT_R4);
    for (const char16_t *name : {u"GetMaterialColor", u"GetTripleB", u"GetTripleC"})
        EXPECT_EQ(call(style.get(), name, {by_ref(VT_R4, &r), by_ref(VT_R4, &g), by_ref(VT_R4, &b)}), S_OK)
            << std::string(name, name + std::u16string(name).size());
}

// ---- the application's selection ----

TEST_F(Automation, TheSelectSetReportsTheGraphicGiven) {
    com_ptr<IZLineCollection> lines = collection_as<IZLineCollection>(1);
    GLine record{{0, 0, 0}, {1, 0, 0}, 0, 1};
    com_ptr<IDispatch> line;
    ASSERT_EQ(lines->AddFromRecord(&record, line.put()), S_OK);
    com_ptr<IZApplication> app = com_ptr<IZApplication>::adopt(
        static_cast<IZApplication *>(ZGetApplicationObject(IID_IZApplication)));
    ASSERT_TRUE(app);
    com_ptr<IUnknown> holder;
    ASSERT_EQ(app->GetSelectSet(holder.put()), S_OK);
    com_ptr<IZSelectSet> selection = query<IZSelectSet>(holder.get(), IID_IZSelectSet);
    ASSERT_TRUE(selection);
    ASSERT_EQ(selection->AddObject(line.get()), S_OK);
    com_ptr<IEnumUnknown> selected;
    ASSERT_EQ(selection->EnumObjects(selected.put()), S_OK);
    IUnknown *first = nullptr;
    ULONG fetched = 0;
    ASSERT_EQ(selected->Next(1, &first, &fetched), S_OK);
    EXPECT_EQ(first, identity(line.get())); // the graphic, not the extension that scripts it
    first->Release();
    EXPECT_EQ(selection->Clear(), S_OK);
}
