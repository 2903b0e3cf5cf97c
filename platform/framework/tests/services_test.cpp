// The object services the graphics components use: object blocks, stored objects and their
// persist manager, archives and class headers, notifications, extensions, reports.
#include "platform/framework/basekit.h"
#include "platform/framework/corekit.h"
#include "platform/framework/document.h"
#include "platform/framework/helper.h"
#include "platform/framework/objcore.h"
#include "platform/framework/owner.h"
#include "platform/framework/persist.h"
#include "platform/framework/relnet.h"
#include "platform/framework/tests/fw_test.h"
#include "platform/framework/tests/recording_collector.h"
#include "platform/framework/vtd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace {

// {11111111-2222-3333-4444-555555555555}
constexpr CLSID clsid_probe{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
constexpr CLSID clsid_other{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x56}};

// An extension-like object of another component.
class probe final : public com_object<IZExtension> {
  public:
    explicit probe(CLSID cls = clsid_probe) : cls_(cls) {}
    HRESULT Attach(IUnknown *host) override { return ZHelperAttach(host, this, &controlling); }
    HRESULT GetAttached(IUnknown **out) override { return ZHelperAttachedObject(&controlling, this, out); }
    HRESULT PutIntoOwner(IUnknown *) override { return E_NOTIMPL; }
    HRESULT GetClassId(CLSID *out) override {
        *out = cls_;
        return S_OK;
    }
    IUnknown *controlling = nullptr;

  private:
    ~probe() override { ZHelperDetach(this); }
    void *com_interface(REFIID iid) override {
        return iid == IID_IUnknown || iid == IID_IZExtension ? static_cast<IZExtension *>(this) : nullptr;
    }
    CLSID cls_;
};

// The same, built in a block of the object storage.
class stored_probe final : public com_object<IUnknown>, public ZPersistObjectStorage {
  private:
    ~stored_probe() override = default;
    void *com_interface(REFIID iid) override { return iid == IID_IUnknown ? static_cast<IUnknown *>(this) : nullptr; }
};

com_ptr<IUnknown> new_stored_probe() { return com_ptr<IUnknown>::adopt(new (std::nothrow) stored_probe); }

com_ptr<IZPersistManager> new_document() {
    zfw_document *doc = zfw_new_document();
    com_ptr<IZPersistManager> pm;
    doc->QueryInterface(IID_IZPersistManager, pm.put_void());
    doc->Release();
    return pm;
}

// The sample document, its persist manager and its object 1.
struct loaded_sample {
    com_ptr<IUnknown> document;
    com_ptr<IZPersistManager> pm;
    com_ptr<IUnknown> object;
};

void load_sample(loaded_sample *s) {
    std::string message;
    ASSERT_EQ(zfw_load_document(sample_path().c_str(), s->document.put(), &message), S_OK) << message;
    s->document.query(IID_IZPersistManager, &s->pm);
    ASSERT_EQ(s->pm->GetObject(1, IID_IUnknown, s->object.put_void()), S_OK);
}

} // namespace

TEST(PersistServices, ObjectBlocks) {
    void *block = ZPersistAllocObject(ZPERSIST_BLOCK_HEADER + sizeof(double) * 4, 0, 0, 0, 0, 0);
    ASSERT_NE(block, nullptr);
    auto *object = new (ZPersistObjectOf(block)) double[4]{1, 2, 3, 4};
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(object) % alignof(std::max_align_t), 0u);
    EXPECT_EQ(object[3], 4.0);
    ZPersistFreeObject(block, 0);
    EXPECT_EQ(ZPersistAllocObject(ZPERSIST_BLOCK_HEADER, 0, 0, 0, 0, 0), nullptr);
    double foreign[4] = {};
    ZPersistFreeObject(foreign, 0); // not ours: ignored
    ZPersistFreeObject(nullptr, 0);
}

TEST(PersistServices, StoredObjectsHaveADocumentAndAnId) {
    com_ptr<IZPersistManager> doc = new_document();
    com_ptr<probe> a = com_ptr<probe>::adopt(new probe), b = com_ptr<probe>::adopt(new probe);
    com_ptr<IZPersistManager> pm;
    EXPECT_EQ(ZPersistGetManager(a.get(), pm.put()), ZFW_E_NOTSTORED);
    EXPECT_EQ(pm.get(), nullptr);
    EXPECT_EQ(ZPersistIsStored(a.get()), 0);

    const BYTE zeros[16] = {};
    ASSERT_EQ(doc->StoreObject(a.get(), nullptr, ZPERSIST_NO_OWNER, zeros), S_OK);
    ASSERT_EQ(doc->StoreObject(b.get(), nullptr, ZPERSIST_NO_OWNER, zeros), S_OK);
    EXPECT_EQ(doc->StoreObject(a.get(), nullptr, ZPERSIST_NO_OWNER, zeros), S_OK); // again: nothing new
    EXPECT_EQ(ZPersistIsStored(a.get()), 1);
    ASSERT_EQ(ZPersistGetManager(a.get(), pm.put()), S_OK);
    EXPECT_EQ(pm.get(), doc.get());

    ZObjectId ia = 0, ib = 0;
    ASSERT_EQ(doc->GetObjectId(a.get(), &ia, nullptr), S_OK);
    ASSERT_EQ(doc->GetObjectId(b.get(), &ib, nullptr), S_OK);
    EXPECT_GT(ia, 0); // after the document's own (its default style)
    EXPECT_EQ(ib, ia + 1);
    com_ptr<IZExtension> back;
    ASSERT_EQ(doc->GetObject(ib, IID_IZExtension, back.put_void()), S_OK);
    EXPECT_EQ(back.get(), static_cast<IZExtension *>(b.get()));
    EXPECT_EQ(doc->ReleaseObjectId(ia, nullptr), S_OK);
    EXPECT_EQ(doc->ReleaseObjectId(99, nullptr), ZFW_E_NOOBJECT);
    EXPECT_EQ(doc->GetObject(99, IID_IUnknown, back.put_void()), ZFW_E_NOOBJECT);

    // Another document knows neither.
    com_ptr<IZPersistManager> other = new_document();
    EXPECT_EQ(other->GetObjectId(a.get(), &ia, nullptr), E_INVALIDARG);

    // When the document goes, its objects are stored nowhere.
    pm.reset();
    doc.reset();
    EXPECT_EQ(ZPersistIsStored(a.get()), 0);
}

TEST(PersistServices, ObjectsOfALoadedDocumentAreStored) {
    loaded_sample s;
    ASSERT_NO_FATAL_FAILURE(load_sample(&s));
    com_ptr<IZPersistManager> found;
    ASSERT_EQ(ZPersistGetManager(s.object.get(), found.put()), S_OK);
    EXPECT_EQ(found.get(), s.pm.get());
}

TEST(PersistServices, ArchivesAndClassHeaders) {
    ZArchive out;
    double x = 2.5;
    ASSERT_EQ(out.TransferItem(8, &x), S_OK);
    EXPECT_EQ(out.TransferItem(8, nullptr), E_POINTER);
    ZArchiveBlock save{&out, 0, ZARCHIVE_SAVE};
    DWORD s1 = 9, s2 = 9;
    ASSERT_EQ(ZPersistExchangeClassHeader(&save, &clsid_probe, &s1, &s2), S_OK);
    EXPECT_EQ(s1, 1u);
    EXPECT_EQ(s2, 0u);

    ZArchive in(out.bytes());
    EXPECT_TRUE(in.loading());
    double y = 0;
    ASSERT_EQ(in.TransferItem(8, &y), S_OK);
    EXPECT_EQ(y, 2.5);
    ZArchiveBlock load{&in, 0, ZARCHIVE_LOAD};
    ASSERT_EQ(ZPersistExchangeClassHeader(&load, &clsid_probe, &s1, &s2), S_OK);
    EXPECT_EQ(in.left(), 0u);
    EXPECT_EQ(in.TransferItem(8, &y), ZFW_E_ARCHIVE); // past the end
    EXPECT_EQ(y, 2.5);

    // Another class's data is refused, and so is an archive that ends inside the header.
    ZArchive wrong(out.bytes());
    wrong.TransferItem(8, &y);
    ZArchiveBlock load_wrong{&wrong, 0, ZARCHIVE_LOAD};
    EXPECT_EQ(ZPersistExchangeClassHeader(&load_wrong, &clsid_other, &s1, &s2), ZFW_E_ARCHIVE);
    std::vector<BYTE> cut(out.bytes().begin(), out.bytes().begin() + 12);
    ZArchive shorter(cut);
    ZArchiveBlock load_short{&shorter, 0, ZARCHIVE_LOAD};
    shorter.TransferItem(8, &y);
    EXPECT_EQ(ZPersistExchangeClassHeader(&load_short, &clsid_probe, &s1, &s2), ZFW_E_ARCHIVE);
    EXPECT_EQ(ZPersistExchangeClassHeader(nullptr, &clsid_probe, &s1, &s2), E_POINTER);
}

TEST(RelnetServices, NotificationsQueueUntilTheRecompute) {
    zrel_reset();
    com_ptr<probe> a = com_ptr<probe>::adopt(new probe);
    IUnknown *identity = static_cast<IZExtension *>(a.get());
    EXPECT_EQ(ZRelObjectModified(a.get(), IID_IZStyle), S_OK);
    EXPECT_EQ(ZRelObjectAdded(a.get()), S_OK);
    EXPECT_EQ(ZRelObjectRemoved(nullptr), E_POINTER);
    ASSERT_EQ(zrel_pending().size(), 2u);
    EXPECT_EQ(zrel_pending()[0].kind, zrel_notification::MODIFIED);
    EXPECT_EQ(zrel_pending()[0].object, identity);
    EXPECT_EQ(zrel_pending()[0].iid, IID_IZStyle);
    EXPECT_EQ(ZRelRecompute(), S_OK);
    EXPECT_TRUE(zrel_pending().empty());
    ASSERT_EQ(zrel_evaluated().size(), 2u);
    EXPECT_EQ(zrel_evaluated()[1].kind, zrel_notification::ADDED);

    EXPECT_EQ(ZRelModifyTest(a.get(), IID_IZStyle, 0), 1);
    zrel_set_read_only(a.get(), true);
    EXPECT_EQ(ZRelModifyTest(a.get(), IID_IZStyle, 0), 0);
    zrel_reset();
    EXPECT_EQ(ZRelModifyTest(a.get(), IID_IZStyle, 0), 1);
}

// A mark ends with its object: its neighbours keep theirs, and an object made later in the
// same place (as memory is handed out again) is not taken for it.
TEST(RelnetServices, AMarkEndsWithItsObject) {
    zrel_reset();
    com_ptr<IUnknown> before = new_stored_probe(), ending = new_stored_probe(), after = new_stored_probe();
    for (IUnknown *object : {before.get(), ending.get(), after.get()})
        zrel_set_read_only(object, true);
    ending.reset();
    EXPECT_EQ(ZRelModifyTest(before.get(), IID_IUnknown, 0), 0);
    EXPECT_EQ(ZRelModifyTest(after.get(), IID_IUnknown, 0), 0);

    for (int round = 0; round < 20; ++round) {
        com_ptr<IUnknown> marked = new_stored_probe();
        ASSERT_TRUE(marked);
        zrel_set_read_only(marked.get(), true);
        ASSERT_EQ(ZRelModifyTest(marked.get(), IID_IUnknown, 0), 0);
        marked.reset();
        com_ptr<IUnknown> later = new_stored_probe(); // often at the ended one's address
        EXPECT_EQ(ZRelModifyTest(later.get(), IID_IUnknown, 0), 1) << round;
    }
    zrel_reset();
}

TEST(HelperServices, ExtensionsAttachToHosts) {
    com_ptr<probe> host = com_ptr<probe>::adopt(new probe(clsid_other));
    com_ptr<probe> ext = com_ptr<probe>::adopt(new probe);
    com_ptr<IUnknown> found;
    // Not attached, and no server is registered for the class.
    EXPECT_EQ(ZHelperGetExtension(clsid_probe, host.get(), found.put()), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(ZHelperGetExtension(clsid_probe, nullptr, found.put()), E_POINTER);

    ASSERT_EQ(ext->Attach(nullptr), S_OK); // standing alone it controls itself
    EXPECT_EQ(ext->controlling, static_cast<IZExtension *>(ext.get()));
    ASSERT_EQ(ext->Attach(host.get()), S_OK);
    EXPECT_EQ(ext->controlling, static_cast<IZExtension *>(host.get()));
    com_ptr<IUnknown> attached;
    ASSERT_EQ(ext->GetAttached(attached.put()), S_OK);
    EXPECT_EQ(attached.get(), static_cast<IZExtension *>(host.get()));
    ASSERT_EQ(ZHelperGetExtension(clsid_probe, host.get(), found.put()), S_OK);
    EXPECT_EQ(found.get(), static_cast<IZExtension *>(ext.get()));
    EXPECT_EQ(ZHelperGetExtension(clsid_other, host.get(), found.put()), REGDB_E_CLASSNOTREG);

    // The controlling object counts.
    ULONG before = host->AddRef();
    EXPECT_EQ(ZHelperAddRef(ext.get(), host.get()), before + 1);
    EXPECT_EQ(ZHelperRelease(ext.get(), host.get()), before);
    host->Release();
    EXPECT_EQ(ZHelperAddRef(ext.get(), nullptr), 0u);

    IUnknown *empty = nullptr;
    EXPECT_EQ(ZHelperAttachedObject(&empty, ext.get(), attached.put()), E_FAIL);
    found.reset();
    ext.reset(); // its destructor detaches it
    EXPECT_EQ(ZHelperGetExtension(clsid_probe, host.get(), found.put()), REGDB_E_CLASSNOTREG);

    // Giving the host up forgets what is attached to it, without releasing what the helper did
    // not create.
    com_ptr<probe> kept = com_ptr<probe>::adopt(new probe);
    ASSERT_EQ(kept->Attach(host.get()), S_OK);
    ZHelperReleaseHost(static_cast<IZExtension *>(host.get()));
    EXPECT_EQ(ZHelperGetExtension(clsid_probe, host.get(), found.put()), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(kept->AddRef(), 2u);
    kept->Release();
}

namespace {

HRESULT filter(REFIID iid) { return iid == IID_IZStyle ? 1 : 0; }

} // namespace

TEST(RelnetServices, StoredObjectsHaveRelationshipInterfaces) {
    zrel_reset();
    com_ptr<IZPersistManager> doc = new_document();
    com_ptr<probe> graphic = com_ptr<probe>::adopt(new probe), style = com_ptr<probe>::adopt(new probe);
    void *out = reinterpret_cast<void *>(1);
    EXPECT_EQ(ZRelGetInterface(graphic.get(), filter, &out), S_OK);
    EXPECT_EQ(out, nullptr); // stored nowhere: no relationships
    EXPECT_EQ(ZRelGetInterface(graphic.get(), filter, nullptr), E_POINTER);

    const BYTE zeros[16] = {};
    ASSERT_EQ(doc->StoreObject(graphic.get(), nullptr, ZPERSIST_NO_OWNER, zeros), S_OK);
    ASSERT_EQ(ZRelGetInterface(graphic.get(), filter, &out), S_OK);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(zrel_last_filter(), &filter);
    com_ptr<IZRelationContext> context = com_ptr<IZRelationContext>::adopt(static_cast<IZRelationContext *>(out));
    com_ptr<IZRelations> relations;
    ASSERT_EQ(context.query(IID_IZRelations, &relations), S_OK);
    EXPECT_EQ(static_cast<void *>(relations.get()), static_cast<void *>(context.get())); // one pointer serves both
    com_ptr<IUnknown> related;
    EXPECT_EQ(context->GetRelatedObject(related.put()), S_FALSE);
    zrel_set_related(graphic.get(), style.get());
    ASSERT_EQ(context->GetRelatedObject(related.put()), S_OK);
    EXPECT_EQ(related.get(), static_cast<IZExtension *>(style.get()));
    zrel_reset();
    EXPECT_EQ(context->GetRelatedObject(related.put()), S_FALSE);
}

TEST(OwnerServices, AnObjectsOwnerIsTheOneItWasStoredUnder) {
    com_ptr<IZPersistManager> doc = new_document();
    com_ptr<probe> owner = com_ptr<probe>::adopt(new probe), a = com_ptr<probe>::adopt(new probe),
                   b = com_ptr<probe>::adopt(new probe);
    const BYTE zeros[16] = {};
    ASSERT_EQ(doc->StoreObject(a.get(), nullptr, owner.get(), zeros), S_OK);
    ASSERT_EQ(doc->StoreObject(b.get(), nullptr, ZPERSIST_NO_OWNER, zeros), S_OK);
    com_ptr<IUnknown> found;
    ASSERT_EQ(ZPersistGetOwner(a.get(), found.put()), S_OK);
    EXPECT_EQ(found.get(), static_cast<IZExtension *>(owner.get()));
    EXPECT_EQ(ZPersistGetOwner(b.get(), found.put()), S_FALSE);
    EXPECT_EQ(found.get(), nullptr);
    EXPECT_EQ(ZPersistGetOwner(nullptr, found.put()), S_FALSE);
    EXPECT_EQ(ZPersistGetOwner(owner.get(), found.put()), S_FALSE); // not stored

    com_ptr<IZExtension> as_extension;
    ASSERT_EQ(GetOwnerOrGroup(a.get(), 1, IID_IZExtension, as_extension.put_void()), S_OK);
    EXPECT_EQ(as_extension.get(), static_cast<IZExtension *>(owner.get()));
    void *none = reinterpret_cast<void *>(1);
    EXPECT_EQ(GetOwnerOrGroup(b.get(), 1, IID_IZExtension, &none), S_FALSE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(GetOwnerOrGroup(a.get(), 1, IID_IZStyle, &none), E_NOINTERFACE);
}

TEST(ObjcoreServices, TheDispatchPointerIsTheObjectsIDispatch) {
    loaded_sample s;
    ASSERT_NO_FATAL_FAILURE(load_sample(&s));
    com_ptr<IDispatch> dispatch;
    ASSERT_EQ(ZGetDispatchPointer(s.object.get(), dispatch.put()), S_OK);
    EXPECT_NE(dispatch.get(), nullptr);
    com_ptr<probe> plain = com_ptr<probe>::adopt(new probe);
    EXPECT_EQ(ZGetDispatchPointer(plain.get(), dispatch.put()), E_NOINTERFACE);
    EXPECT_EQ(ZGetDispatchPointer(nullptr, dispatch.put()), E_POINTER);
}

TEST(BasekitServices, TheCreationReportLogsAndAnswersZero) {
    zbase_take_fatal_reports(); // forget earlier reports
    EXPECT_EQ(RCfatalerr(clsid_probe, 1, E_OUTOFMEMORY, "gtobject.cpp", 120), 0);
    std::string text = zbase_take_fatal_reports();
    EXPECT_NE(text.find("{11111111-2222-3333-4444-555555555555}"), std::string::npos) << text;
    EXPECT_NE(text.find("0x8007000E"), std::string::npos) << text;
    EXPECT_NE(text.find("gtobject.cpp, line 120"), std::string::npos) << text;
}

TEST(CorekitServices, LocateAndHandleType) {
    com_ptr<probe> graphic = com_ptr<probe>::adopt(new probe);
    double record[3] = {1, 2, 3};
    ZLocateRequest request{0, ZLOCATE_POINT, {1, 2, 3}, {}, 0.1};
    com_ptr<recording_collector> collector = com_ptr<recording_collector>::adopt(new recording_collector);
    DWORD scratch = 7;
    EXPECT_EQ(GTypeLocate(0, 40, record, &request, graphic.get(), collector.get(), &scratch), S_OK);
    EXPECT_EQ(scratch, 0u);
    ASSERT_EQ(collector->hits.size(), 1u);
    EXPECT_EQ(collector->hits[0].kind, 40);
    EXPECT_EQ(collector->hits[0].record, record);
    EXPECT_EQ(collector->hits[0].request, &request);
    EXPECT_EQ(collector->hits[0].graphic, graphic.get());
    collector->hit_answer = E_ABORT;
    EXPECT_EQ(GTypeLocate(0, 40, record, &request, graphic.get(), collector.get(), nullptr), E_ABORT);
    collector->hit_answer = S_FALSE;
    EXPECT_EQ(GTypeLocate(0, 40, record, &request, graphic.get(), collector.get(), nullptr), S_OK);
    EXPECT_EQ(GTypeLocate(0, 40, record, &request, graphic.get(), nullptr, nullptr), E_POINTER);
    DWORD type = 0;
    EXPECT_EQ(ZDetermineIIDHandleType(graphic.get(), IID_IZStyle, &type), S_OK);
    EXPECT_EQ(type, ZHANDLE_TYPE_GEOMETRY);
    EXPECT_EQ(ZDetermineIIDHandleType(nullptr, IID_IZStyle, &type), E_POINTER);
}
