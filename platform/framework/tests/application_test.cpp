// The attach paths: a running application, the file dialog then an application, a cancelled
// dialog; and the application's document opener.
#include "platform/framework/tests/fw_test.h"

#include <gtest/gtest.h>

namespace {

// Null when no application runs. The returned pointer already carries a reference, so adopt takes
// it over without adding another. The result comes back untyped, so the identifier asked for and
// the interface in the cast must name the same interface.
com_ptr<IZApplication> running_application() {
    return com_ptr<IZApplication>::adopt(static_cast<IZApplication *>(ZGetApplicationObject(IID_IZApplication)));
}

// Opens path through the application's document opener.
HRESULT open_through(IZApplication *app, const std::u16string &path, com_ptr<IUnknown> *document) {
    // The application hands its opener out as a plain IUnknown, so the opener's own interface has
    // to be queried before anything can be opened.
    com_ptr<IUnknown> object;
    HRESULT hr = app->GetDocumentOpener(object.put());
    if (FAILED(hr))
        return hr;
    com_ptr<IZDocumentOpener> opener;
    hr = object.query(IID_IZDocumentOpener, &opener);
    if (FAILED(hr))
        return hr;
    // The length comes from the string's size, so an empty path becomes an empty BSTR and not a
    // null one. The BSTR stays ours and is freed after the call whether the open worked or not.
    BSTR text = SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
    hr = opener->OpenDocument(text, document ? document->put() : nullptr);
    SysFreeString(text);
    return hr;
}

// The back end's way to its document: the running application's active document, else the
// file dialog and then the application that answers, which opens the chosen file.
HRESULT attach(com_ptr<IUnknown> *document) {
    // Once an application runs, its answer is final: a failure such as ZFW_E_NODOCUMENT goes
    // straight back to the caller and the dialog is never shown.
    if (com_ptr<IZApplication> app = running_application())
        return app->GetActiveDocument(document->put());
    // The dialog also reads this buffer as the initial file name, so it has to start out as a
    // terminated, empty string.
    WCHAR file[256] = {};
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hInstance = GetModuleHandleA(nullptr);
    // Pairs of label and pattern, each ended by a null. The list needs one more null at its end,
    // which the literal's own terminator supplies. The index below counts from 1, so it picks the
    // *.VTD pair.
    dialog.lpstrFilter = u"Vantrel Files (*.VTD)\0*.VTD\0All Files (*.*)\0*.*\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = 256;
    dialog.Flags = OFN_HIDEREADONLY | OFN_NONETWORKBUTTON;
    GetOpenFileNameW(&dialog);
    // The outcome of the dialog is read from whether an application runs now: an answered dialog
    // has launched one, a cancelled dialog has not, and the lookup is null again.
    com_ptr<IZApplication> app = running_application();
    if (!app)
        return CO_E_APPNOTFOUND;
    return open_through(app.get(), file, document);
}

// Uses EXPECT and not ASSERT, because ASSERT returns without a value and so works only in void
// functions.
LONG class_count(IUnknown *document) {
    attached_document doc;
    EXPECT_EQ(attach_document(document, &doc), S_OK);
    com_ptr<IZMetaCollection> classes;
    EXPECT_EQ(doc.metadata->GetClasses(classes.put()), S_OK);
    // Starts at a value no collection can have, so a GetCount that writes nothing cannot pass for
    // an empty collection.
    LONG count = -1;
    classes->GetCount(&count);
    return count;
}

std::u16string wide(const std::string &text) {
    std::u16string out;
    ole_widen(text.data(), text.size(), &out);
    return out;
}

// The environment and the framework's application outlive a single test, so each test begins and
// ends by clearing both variables and resetting the framework. Without this a document set by one
// test would answer the lookups of the next.
class Attach : public ::testing::Test {
  protected:
    void SetUp() override {
        unsetenv("VTD_ACTIVE_DOCUMENT");
        unsetenv("VTD_OPEN_DOCUMENT");
        zfw_reset();
    }
    void TearDown() override { SetUp(); }
};

} // namespace

TEST_F(Attach, TheRunningApplicationHasTheSettingsDocumentOpen) {
    zfw_set_active_document(sample_path().c_str());
    com_ptr<IUnknown> document;
    ASSERT_EQ(attach(&document), S_OK);
    EXPECT_EQ(class_count(document.get()), 5);
    // It keeps running with the same document.
    com_ptr<IUnknown> again;
    // The same pointer, not just equal content: a second request must return the document already
    // open rather than load the file again.
    ASSERT_EQ(running_application()->GetActiveDocument(again.put()), S_OK);
    EXPECT_EQ(again.get(), document.get());
}

TEST_F(Attach, TheEnvironmentNamesTheRunningApplicationsDocument) {
    setenv("VTD_ACTIVE_DOCUMENT", sample_path().c_str(), 1);
    com_ptr<IUnknown> document;
    ASSERT_EQ(attach(&document), S_OK);
    EXPECT_EQ(class_count(document.get()), 5);
}

TEST_F(Attach, AnEmptySettingMeansNoApplicationWhateverTheEnvironment) {
    setenv("VTD_ACTIVE_DOCUMENT", sample_path().c_str(), 1);
    // The setting outranks the variable even when it is empty; a null setting withdraws it, so
    // that the variable counts again.
    zfw_set_active_document("");
    EXPECT_FALSE(running_application());
    zfw_set_active_document(nullptr); // the environment again
    EXPECT_TRUE(running_application());
    // An empty variable means no application, just like an unset one.
    setenv("VTD_ACTIVE_DOCUMENT", "", 1);
    zfw_reset();
    EXPECT_FALSE(running_application());
}

TEST_F(Attach, TheDialogsDocumentLaunchesTheApplicationThatOpensIt) {
    setenv("VTD_OPEN_DOCUMENT", sample_path().c_str(), 1);
    // The variable for the dialog starts nothing by itself; the application appears only once
    // attach has gone through the dialog.
    EXPECT_FALSE(running_application());
    com_ptr<IUnknown> document;
    ASSERT_EQ(attach(&document), S_OK);
    EXPECT_EQ(class_count(document.get()), 5);
    com_ptr<IUnknown> active;
    ASSERT_EQ(running_application()->GetActiveDocument(active.put()), S_OK);
    EXPECT_EQ(active.get(), document.get());
}

TEST_F(Attach, TheTestHookAnswersTheDialog) {
    win32_set_open_file_answer(sample_path().c_str());
    com_ptr<IUnknown> document;
    EXPECT_EQ(attach(&document), S_OK);
}

TEST_F(Attach, ACancelledDialogLeavesNoApplication) {
    com_ptr<IUnknown> document;
    EXPECT_EQ(attach(&document), CO_E_APPNOTFOUND);
    // Three ways to cancel are tried in turn: no answer at all, an empty variable, and an empty
    // hook answer. The last one wins over a variable that names a good file, so the hook has
    // precedence.
    setenv("VTD_OPEN_DOCUMENT", "", 1);
    EXPECT_EQ(attach(&document), CO_E_APPNOTFOUND);
    win32_set_open_file_answer("");
    setenv("VTD_OPEN_DOCUMENT", sample_path().c_str(), 1);
    EXPECT_EQ(attach(&document), CO_E_APPNOTFOUND);
    EXPECT_FALSE(document);
    EXPECT_FALSE(running_application());
}

TEST_F(Attach, ADialogDocumentThatDoesNotLoadFailsTheOpen) {
    // Any non-empty answer launches the application, even for a file that does not exist. The
    // second lookup in attach therefore succeeds and the failure comes from OpenDocument, not as
    // CO_E_APPNOTFOUND.
    win32_set_open_file_answer("/nonexistent/north.vtd");
    com_ptr<IUnknown> document;
    EXPECT_EQ(attach(&document), ZFW_E_CANTOPEN);
    // The application runs on, with no document.
    com_ptr<IZApplication> app = running_application();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->GetActiveDocument(document.put()), ZFW_E_NODOCUMENT);
}

TEST_F(Attach, AnActiveDocumentThatDoesNotLoadIsTheApplicationsFailure) {
    zfw_set_active_document("/nonexistent/south.vtd");
    com_ptr<IUnknown> document;
    // The running application is found first, so this is GetActiveDocument's own failure. If
    // attach fell through to the dialog, the answer would be CO_E_APPNOTFOUND.
    EXPECT_EQ(attach(&document), ZFW_E_CANTOPEN);
    EXPECT_FALSE(document);
    EXPECT_TRUE(running_application());
}

// The loader's message is the error object's description, also when the file's name or the
// text it quotes holds bytes that are not UTF-8 (shown as \xhh).
TEST_F(Attach, TheLoadersMessageIsTheErrorObjectsDescription) {
    const private_dir dir;
    // The names and texts hold raw bytes, while the expected descriptions hold the escape as
    // visible characters: the single byte in "bad\xff.vtd" must appear as the four characters
    // \xff.
    const struct {
        std::string name, text;
        bool opened; // through the document opener, else as the active document
        HRESULT hr;
        std::string description; // after the directory
    } cases[] = {
        {"bad\xff.vtd", "{\"classes\": 1}", false, ZFW_E_BADDOCUMENT, "/bad\\xff.vtd: /classes: expected an array"},
        {"\xc0.vtd", "", false, ZFW_E_CANTOPEN, "/\\xc0.vtd: cannot read the file: No such file or directory"},
        {"quote.vtd", "\xff", true, ZFW_E_BADDOCUMENT,
         "/quote.vtd: line 1, column 1: syntax error while parsing value - invalid literal; last read: '\\xff'"},
        {"quote.vtd", "\xff", false, ZFW_E_BADDOCUMENT,
         "/quote.vtd: line 1, column 1: syntax error while parsing value - invalid literal; last read: '\\xff'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A case without text only forms the path and writes no file, which is what makes the
        // second case fail with "No such file or directory".
        const std::string path = c.text.empty() ? dir.file(c.name) : dir.write(c.name, c.text);
        com_ptr<IUnknown> document;
        if (c.opened) {
            // The opener belongs to a running application, so one is started without a document.
            // The other branch needs no such step, as setting a document path also makes an
            // application run.
            zfw_run_application(nullptr);
            EXPECT_EQ(open_through(running_application().get(), wide(path), &document), c.hr);
        } else {
            zfw_set_active_document(path.c_str());
            EXPECT_EQ(attach(&document), c.hr);
        }
        EXPECT_FALSE(document);
        com_ptr<IErrorInfo> info;
        // GetErrorInfo hands over the thread's error object and clears it, so it can be read once
        // per failure and a message from an earlier case cannot satisfy a later one.
        ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
        bstr_holder description;
        ASSERT_EQ(info->GetDescription(&description.text), S_OK);
        EXPECT_EQ(description.str(), dir.path().string() + c.description);
    }
}

TEST_F(Attach, ATestRunsAnApplicationWithADocumentInMemory) {
    com_ptr<IUnknown> fixture;
    ASSERT_EQ(
        zfw_parse_document(R"({"classes": [{"name": "Pipe"}, {"name": "beam"}]})", "fixture", fixture.put(), nullptr),
        S_OK);
    zfw_run_application(fixture.get());
    com_ptr<IUnknown> document;
    ASSERT_EQ(attach(&document), S_OK);
    // The application hands out the very object it was given, not a copy or a reparsed document.
    EXPECT_EQ(document.get(), fixture.get());
    EXPECT_EQ(class_count(document.get()), 2);
    // An application without a document still counts as running, so attach reports
    // ZFW_E_NODOCUMENT and does not turn to the dialog.
    zfw_run_application(nullptr);
    EXPECT_EQ(attach(&document), ZFW_E_NODOCUMENT);
}

TEST_F(Attach, OpeningReplacesTheActiveDocumentOnlyOnSuccess) {
    com_ptr<IUnknown> first;
    ASSERT_EQ(zfw_load_document(sample_path().c_str(), first.put(), nullptr), S_OK);
    zfw_run_application(first.get());
    com_ptr<IZApplication> app = running_application();
    // An empty path is refused as an argument, a missing file fails in loading. After both, the
    // first document must still be the active one.
    EXPECT_EQ(open_through(app.get(), u"", nullptr), E_INVALIDARG);
    EXPECT_EQ(open_through(app.get(), u"/nonexistent.vtd", nullptr), ZFW_E_CANTOPEN);
    com_ptr<IUnknown> active;
    ASSERT_EQ(app->GetActiveDocument(active.put()), S_OK);
    EXPECT_EQ(active.get(), first.get());
    com_ptr<IUnknown> second;
    // This is the same file as the first document, yet opening it builds a new object. That is why
    // the pointers can tell whether the active document was replaced.
    ASSERT_EQ(open_through(app.get(), wide(sample_path()), &second), S_OK);
    ASSERT_EQ(app->GetActiveDocument(active.put()), S_OK);
    EXPECT_EQ(active.get(), second.get());
    EXPECT_NE(second.get(), first.get());
}

TEST_F(Attach, TheApplicationAnswersOnlyItsInterfaces) {
    zfw_run_application(nullptr);
    // The raw pointer comes with a reference that no holder takes over here, so it has to be
    // released by hand.
    void *unknown = ZGetApplicationObject(IID_IUnknown);
    ASSERT_NE(unknown, nullptr);
    static_cast<IUnknown *>(unknown)->Release();
    EXPECT_EQ(ZGetApplicationObject(IID_IZPersistManager), nullptr);
    com_ptr<IUnknown> opener;
    ASSERT_EQ(running_application()->GetDocumentOpener(opener.put()), S_OK);
    // The opener is an object apart from the application: it does not lead back to the
    // application's interface.
    com_ptr<IZApplication> not_an_application;
    EXPECT_EQ(opener.query(IID_IZApplication, &not_an_application), E_NOINTERFACE);
}

// The selection keeps the objects it is given, once each and in order, each with a reference;
// an enumeration taken before a Clear still hands out what it listed.
TEST_F(Attach, TheSelectSetReportsTheObjectsGiven) {
    zfw_run_application(nullptr);
    com_ptr<IUnknown> holder;
    ASSERT_EQ(running_application()->GetSelectSet(holder.put()), S_OK);
    com_ptr<IZSelectSet> selection;
    ASSERT_EQ(holder.query(IID_IZSelectSet, &selection), S_OK);
    LONG count = -1;
    ASSERT_EQ(selection->GetCount(&count), S_OK);
    EXPECT_EQ(count, 0);

    com_ptr<IUnknown> first, second;
    // Both documents have the same content, so only their identity can keep them apart in the
    // selection.
    ASSERT_EQ(zfw_parse_document(R"({"classes": []})", "first", first.put(), nullptr), S_OK);
    ASSERT_EQ(zfw_parse_document(R"({"classes": []})", "second", second.put(), nullptr), S_OK);
    com_ptr<IZPersistManager> as_other_interface;
    ASSERT_EQ(second.query(IID_IZPersistManager, &as_other_interface), S_OK);
    EXPECT_EQ(selection->AddObject(first.get()), S_OK);
    EXPECT_EQ(selection->AddObject(as_other_interface.get()), S_OK);
    // A repeated object is reported with S_FALSE, which still passes SUCCEEDED, and is not added:
    // four calls leave a count of 2.
    EXPECT_EQ(selection->AddObject(first.get()), S_FALSE);
    EXPECT_EQ(selection->AddObject(nullptr), E_POINTER);
    ASSERT_EQ(selection->GetCount(&count), S_OK);
    EXPECT_EQ(count, 2);

    com_ptr<IEnumUnknown> listed;
    ASSERT_EQ(selection->EnumObjects(listed.put()), S_OK);
    ASSERT_EQ(selection->Clear(), S_OK);
    EXPECT_EQ(selection->GetCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    first.reset();
    as_other_interface.reset();
    second.reset(); // the enumeration keeps both alive
    IUnknown *items[3] = {};
    ULONG fetched = 0;
    // Three are asked for and two are left, so the answer is S_FALSE with fetched at 2. Only that
    // many entries may be used.
    EXPECT_EQ(listed->Next(3, items, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    com_ptr<IZPersistManager> manager;
    // Querying the first item shows that it is still alive, although the selection and all local
    // holders have let go of it.
    EXPECT_EQ(items[0]->QueryInterface(IID_IZPersistManager, manager.put_void()), S_OK);
    EXPECT_NE(items[0], items[1]);
    // Next gives the caller one reference for each item, and the raw array releases nothing by
    // itself.
    items[0]->Release();
    items[1]->Release();
}
