// Views of the framework stand-in: window, type and mapping, context, scripted locating into
// corekit's locate-information array, ZIsObjectAcceptable, and the document's frame.
#include "platform/framework/corekit.h"
#include "platform/framework/objcore.h"
#include "platform/framework/vtd.h"

#include <gtest/gtest.h>

namespace {

// Returns an empty pointer for a null object and also for an interface the object lacks, since the
// result code is dropped; callers therefore test the pointer.
template <class I>
com_ptr<I> query(IUnknown *object, REFIID iid) {
    com_ptr<I> out;
    if (object)
        object->QueryInterface(iid, out.put_void());
    return out;
}

// COM promises one IUnknown pointer per object, so two objects are compared through it. The
// temporary gives its reference back before the caller sees the pointer, so the result is for
// comparing while something else holds the object.
IUnknown *identity(IUnknown *object) { return query<IUnknown>(object, IID_IUnknown).get(); }

// Gives each test an empty document, its view collection and the first view.
class Views : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(zfw_parse_document(R"({"classes": [], "objects": []})", "views.vtd", document_.put(), nullptr), S_OK);
        com_ptr<IZDocumentFrame> frame = query<IZDocumentFrame>(document_.get(), IID_IZDocumentFrame);
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->GetViews(views_.put()), S_OK);
        VARIANT first{};
        first.vt = VT_I4;
        first.lVal = 1;
        ASSERT_EQ(views_->Item(first, view_.put()), S_OK);
    }
    // The fixture's pointers are still held here; they are released when the fixture is destroyed,
    // after the reset.
    void TearDown() override { zfw_reset(); }

    com_ptr<IUnknown> document_;
    com_ptr<IZViewCollection> views_;
    com_ptr<IUnknown> view_;
};

TEST_F(Views, CollectionCountsFromOne) {
    LONG count = 0;
    ASSERT_EQ(views_->GetCount(&count), S_OK);
    EXPECT_EQ(count, 1);
    com_ptr<IUnknown> view;
    VARIANT index{};
    index.vt = VT_I4;
    index.lVal = 2;
    EXPECT_EQ(views_->Item(index, view.put()), DISP_E_BADINDEX);
    index.lVal = 0;
    EXPECT_EQ(views_->Item(index, view.put()), DISP_E_BADINDEX);
    // lVal is still 0, which is out of range, so the type mismatch shows that the type is judged
    // before the index.
    index.vt = VT_I2;
    EXPECT_EQ(views_->Item(index, view.put()), DISP_E_TYPEMISMATCH);
}

TEST_F(Views, WindowTypeAndMappingRoundTrip) {
    com_ptr<IZView> view = query<IZView>(view_.get(), IID_IZView);
    // The handle is stored and compared, not used as a window, so any recognisable value will do.
    HWND window = reinterpret_cast<HWND>(std::uintptr_t(0x40));
    ASSERT_EQ(zfw_set_view_window(view_.get(), window), S_OK);
    ASSERT_EQ(zfw_set_view_type(view_.get(), 2), S_OK);
    HWND got = nullptr;
    ULONG type = 0;
    EXPECT_EQ(view->GetWindow(&got), S_OK);
    EXPECT_EQ(got, window);
    EXPECT_EQ(view->GetViewType(&type), S_OK);
    EXPECT_EQ(type, 2u);
    // A zero scale is refused; ModelToWindow could not undo such a mapping.
    EXPECT_EQ(zfw_set_view_mapping(view_.get(), 0, 0, 0), E_INVALIDARG);
    ASSERT_EQ(zfw_set_view_mapping(view_.get(), 100, 50, 0.5), S_OK);

    com_ptr<IZGraphicView> graphic = query<IZGraphicView>(view_.get(), IID_IZGraphicView);
    ASSERT_TRUE(graphic);
    // With origin (100, 50) and scale 0.5, window y runs downwards and model y upwards: (10, 20)
    // becomes x = 100 + 10 * 0.5 = 105 and y = 50 - 20 * 0.5 = 40, and x = -4 becomes 98.
    POINT in[2] = {{10, 20}, {-4, 0}};
    Point3d model[2];
    ASSERT_EQ(graphic->WindowToModel(2, in, model), S_OK);
    EXPECT_DOUBLE_EQ(model[0].x, 105);
    EXPECT_DOUBLE_EQ(model[0].y, 40);
    EXPECT_DOUBLE_EQ(model[1].x, 98);
    POINT back[2];
    ASSERT_EQ(graphic->ModelToWindow(2, model, back), S_OK);
    EXPECT_EQ(back[0].x, 10);
    EXPECT_EQ(back[0].y, 20);
    EXPECT_EQ(back[1].x, -4);
    EXPECT_EQ(graphic->WindowToModel(-1, in, model), E_INVALIDARG);
    EXPECT_EQ(graphic->WindowToModel(1, nullptr, model), E_POINTER);
    EXPECT_EQ(zfw_view_updates(view_.get()), 0);
    graphic->Update(0, 0);
    EXPECT_EQ(zfw_view_updates(view_.get()), 1);
}

TEST_F(Views, ContextHandsOutTheApplicationsSelection) {
    com_ptr<IZViewContext> context = query<IZViewContext>(view_.get(), IID_IZViewContext);
    ASSERT_TRUE(context);
    // With no active document the context has no selection to hand out and fails; running the
    // application with the document makes one available.
    zfw_set_active_document("");
    com_ptr<IUnknown> holder;
    EXPECT_EQ(context->GetSelectSetHolder(holder.put()), E_FAIL);
    zfw_run_application(document_.get());
    ASSERT_EQ(context->GetSelectSetHolder(holder.put()), S_OK);
    EXPECT_TRUE(query<IZSelectSet>(holder.get(), IID_IZSelectSet));
}

TEST_F(Views, LocateReportsTheScriptedHitsWithTheirOwners) {
    com_ptr<IUnknown> group, leaf, plain;
    ASSERT_EQ(zfw_add_owner(document_.get(), group.put()), S_OK);
    ASSERT_EQ(zfw_add_owner(document_.get(), leaf.put()), S_OK);
    ASSERT_EQ(zfw_add_owner(document_.get(), plain.put()), S_OK);
    // With origin (0, 100) and scale 2, the window point (3, 4) with aperture 5 must reach the
    // criteria as x = 6, y = 100 - 4 * 2 = 92 and aperture 10.
    ASSERT_EQ(zfw_set_view_mapping(view_.get(), 0, 100, 2), S_OK);
    // Each inner list is one hit, outermost object first. The results hold them flat, so the group
    // is entry 0, the leaf 1 and the plain object 2.
    ASSERT_EQ(zfw_script_locate(view_.get(), {{group.get(), leaf.get()}, {plain.get()}}), S_OK);

    com_ptr<IZLocateResults> results;
    ASSERT_EQ(CreateStdZLocateInfoArray(IID_IZLocateResults, results.put_void(), 0, 0, 0, 0), S_OK);
    ZWindowPoint point{3, 4, 5, 0};
    ZViewLocateRequest request{0, ZLOCATE_MODE_SINGLE, ZLOCATE_SPACE_WINDOW, &point};
    com_ptr<IZGraphicView> graphic = query<IZGraphicView>(view_.get(), IID_IZGraphicView);
    ASSERT_EQ(graphic->Locate(&request, 0, results.get()), S_OK);
    auto criteria = zfw_locate_criteria(view_.get());
    ASSERT_EQ(criteria.size(), 1u);
    EXPECT_EQ(criteria[0][0], ZLOCATE_APERTURE);
    EXPECT_EQ(criteria[0][1], 6);
    EXPECT_EQ(criteria[0][2], 92);
    EXPECT_EQ(criteria[0][7], 10);

    LONG count = 0;
    ASSERT_EQ(results->GetCount(&count), S_OK);
    EXPECT_EQ(count, 3);
    com_ptr<IUnknown> object;
    ASSERT_EQ(results->GetFirst(0, object.put()), S_OK);
    EXPECT_EQ(object.get(), identity(group.get()));
    LONG index = 0;
    ZLocateEntry entry{};
    // GetDeeper moves the index from the group to the leaf, and a nonzero deeper says that it
    // moved. From the leaf it still returns S_OK but stays at index 1 with deeper 0, so a loop has
    // to stop on deeper and not on the result code.
    ASSERT_EQ(results->GetDeeper(&index, &entry), S_OK);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(entry.object, identity(leaf.get()));
    EXPECT_NE(entry.deeper, 0u);
    // The entry carries a raw pointer with a reference that the caller must give back after each
    // successful call.
    entry.object->Release();
    ASSERT_EQ(results->GetDeeper(&index, &entry), S_OK);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(entry.deeper, 0u);
    entry.object->Release();
    // GetNext leaves the hit that the index stands in and goes to the first object of the next
    // one, here from 1 to 2.
    ASSERT_EQ(results->GetNext(&index, object.put()), S_OK);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(object.get(), identity(plain.get()));
    EXPECT_EQ(results->GetNext(&index, object.put()), S_FALSE);
    EXPECT_FALSE(object);
    // Index 3 is one past the last of the three entries.
    index = 3;
    EXPECT_EQ(results->GetDeeper(&index, &entry), S_FALSE);
    results->Reset();
    ASSERT_EQ(results->GetCount(&count), S_OK);
    EXPECT_EQ(count, 0);
}

TEST_F(Views, AcceptanceAnswersWhatTheTestSet) {
    com_ptr<IUnknown> owner;
    ASSERT_EQ(zfw_add_owner(document_.get(), owner.put()), S_OK);
    const GUID *filter = &IID_IZOwner;
    EXPECT_EQ(ZIsObjectAcceptable(1, &filter, 7, owner.get(), 1, 0), S_OK);
    // Until a test sets an answer the object is accepted; both the accepting and the refusing call
    // are recorded.
    zcore_set_acceptable(owner.get(), S_FALSE);
    EXPECT_EQ(ZIsObjectAcceptable(1, &filter, 7, owner.get(), 1, 1), S_FALSE);
    ASSERT_EQ(zcore_acceptance_calls().size(), 2u);
    EXPECT_EQ(zcore_acceptance_calls()[1].object, identity(owner.get()));
    // The record keeps the filter pointer itself, so the addresses are compared and not the GUIDs
    // behind them.
    EXPECT_EQ(zcore_acceptance_calls()[1].filter, filter);
    EXPECT_EQ(zcore_acceptance_calls()[1].flags, 7u);
    EXPECT_EQ(zcore_acceptance_calls()[1].final_pass, 1);
    EXPECT_EQ(ZIsObjectAcceptable(1, &filter, 0, nullptr, 1, 0), E_POINTER);
    zcore_reset_acceptance();
    EXPECT_TRUE(zcore_acceptance_calls().empty());
}

TEST_F(Views, CommandManagerRecordsItsCalls) {
    com_ptr<IZDocumentFrame> frame = query<IZDocumentFrame>(document_.get(), IID_IZDocumentFrame);
    com_ptr<IUnknown> carrier;
    ASSERT_EQ(frame->GetCommandManagerCarrier(carrier.put()), S_OK);
    com_ptr<IZCommandManager> manager = query<IZCommandManager>(carrier.get(), IID_IZCommandManager);
    ASSERT_TRUE(manager);
    manager->StopCommand();
    manager->EndCommand();
    // The calls are kept per document and in order, so swapping the two calls above would fail
    // here.
    EXPECT_EQ(zfw_command_calls(document_.get()), (std::vector<std::string>{"stop", "end"}));
}

} // namespace
