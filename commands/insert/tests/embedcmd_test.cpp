// embedcmd through the registry: the two insert hooks with the registry test, the dialog's
// browse hook, and the insert-object command placing a scripted object under its box.
#include "commands/insert/embedcmd.h"
#include "commands/msgtarget/msgtarget.h"
#include "platform/com/tests/registry_copy.h"
#include "platform/com/tests/server_host.h"
#include "platform/framework/objfactory.h"
#include "platform/framework/relnet.h"
#include "platform/framework/vtd.h"
#include "platform/gdi/gdi.h"
#include "platform/geomlib/linalg1.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The tests call the module's exports by name and drive the command with window messages, then
// check registry answers, message boxes, the window's drawing log and pixels, and the inserted
// object's range. InsertHooks covers the dialog hooks, InsertCommand the placing, and InsertModule
// the entry points. The inserter's script, the message-box hook, the placement answer and the
// running application are shared by the whole process, so the fixtures set them before a test and
// put most of them back afterwards. The registry environment is registered during static
// initialisation, before the tests run, and googletest owns it.
testing::Environment *const registry = testing::AddGlobalTestEnvironment(
    new registry_copy_environment("embedcmd_test", {{CLSID_ZOleInserter, FAKE_INSERTER}}));

// {7B1C4A90-3E2D-4F56-8A7B-9C0D1E2F3A4B}: marked insertable by the tests that need it.
constexpr CLSID CLSID_Insertable{0x7b1c4a90, 0x3e2d, 0x4f56, {0x8a, 0x7b, 0x9c, 0x0d, 0x1e, 0x2f, 0x3a, 0x4b}};
// {7B1C4A91-3E2D-4F56-8A7B-9C0D1E2F3A4B}: never marked.
constexpr CLSID CLSID_Plain{0x7b1c4a91, 0x3e2d, 0x4f56, {0x8a, 0x7b, 0x9c, 0x0d, 0x1e, 0x2f, 0x3a, 0x4b}};

// The caller's F is taken on trust by the cast, so it must match the export's real signature. A
// missing export gives null, which callers can assert on.
template <class F>
F entry(HMODULE module, const char *name) {
    return reinterpret_cast<F>(GetProcAddress(module, name));
}

// Members are initialised in the order declared, so module has to stay first: the four lookups
// read it. The header's declarations supply the pointer types, so a changed signature carries over
// to the tests.
struct embedcmd_entries {
    HMODULE module = server_module_of(CLSID_ZInsertObjectCommand);
    decltype(&ZOlePreInsertObjectHook) pre = entry<decltype(pre)>(module, "ZOlePreInsertObjectHook");
    decltype(&ZOlePostInsertObjectHook) post = entry<decltype(post)>(module, "ZOlePostInsertObjectHook");
    decltype(&IsHookInsertable) insertable = entry<decltype(insertable)>(module, "IsHookInsertable");
    decltype(&ZDllCommandActive) active = entry<decltype(active)>(module, "ZDllCommandActive");
};
// Built on the first call, which comes from a fixture or a test and so after the global
// environment has been set up.
const embedcmd_entries &embedcmd() {
    static embedcmd_entries entries;
    return entries;
}

HMODULE inserter_module() {
    static HMODULE module = server_module_of(CLSID_ZOleInserter);
    return module;
}
// The range must hold six numbers, the low corner and then the high one, since the export receives
// a bare pointer. The answer is what the command's next insertion gets back.
void script_inserter(HRESULT answer, std::vector<double> range) {
    auto script = entry<void (*)(HRESULT, const double *)>(inserter_module(), "FakeInserterScript");
    ASSERT_TRUE(script);
    script(answer, range.data());
}
// The object's range with the transforms applied so far, which shows where the command really put
// it.
std::vector<double> inserted_range() {
    std::vector<double> range(6);
    entry<void (*)(double *)>(inserter_module(), "FakeInserterLastRange")(range.data());
    return range;
}
// The count runs on from test to test, so tests compare it with a value taken beforehand.
LONG inserter_calls() { return entry<LONG (*)()>(inserter_module(), "FakeInserterCalls")(); }

// Has to spell the same path as INSERTABLE_KEY_FORMAT, or IsHookInsertable would look for another
// key than the one made here.
std::string key_of(REFCLSID clsid) { return "CLSID\\" + com_guid_text(clsid) + "\\InsertableforOLEHV"; }

// Writes the key's default value, or with a null value makes the bare key. The length includes the
// terminating null, as REG_SZ data should.
void set_classes_root(const std::string &key, const char *value) {
    HKEY made = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &made, nullptr),
              ERROR_SUCCESS);
    if (value)
        RegSetValueExA(made, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(value), std::strlen(value) + 1);
    RegCloseKey(made);
}

// Holds copies, because the post hook formats its text in a local buffer that is gone once the
// hook returns.
struct shown_box {
    std::string text, caption;
    UINT type;
};
std::vector<shown_box> boxes;
// Stands between the module and the screen: the call is recorded and answered at once, so no test
// waits for a person.
int record_box(LPCSTR text, LPCSTR caption, UINT type) {
    boxes.push_back({text, caption, type});
    return IDOK;
}

// Widens character by character, which suits the plain ASCII paths used here.
std::u16string wide(const std::string &text) { return std::u16string(text.begin(), text.end()); }

class InsertHooks : public testing::Test {
  protected:
    // The bare key is enough, since IsHookInsertable opens the key and reads no value from it.
    static void SetUpTestSuite() { set_classes_root(key_of(CLSID_Insertable), nullptr); }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the bodies can call these
        // pointers unchecked.
        ASSERT_TRUE(embedcmd().pre && embedcmd().post && embedcmd().insertable);
        boxes.clear();
        win32_set_message_box_hook(record_box);
        // The post hook goes on to its message box only after this answer; TearDown returns to a
        // cancelling dialog.
        embedui_set_placement_answer(OLEUI_OK);
        request_.cbStruct = sizeof request_;
        placement_.cbStruct = sizeof placement_;
    }
    void TearDown() override {
        win32_set_message_box_hook(nullptr);
        embedui_set_placement_answer(OLEUI_CANCEL);
    }
    // A file that exists in the test's private directory, with the extension given.
    std::string file_with(const char *extension) {
        std::string path = dir_.file(std::string("embedcmd") + extension);
        std::FILE *made = std::fopen(path.c_str(), "wb");
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and so need a
        // void function.
        EXPECT_TRUE(made);
        if (made)
            std::fclose(made);
        return path;
    }

    test_dir dir_{"embedcmd_test-"};
    OLEUIINSERTOBJECTA request_{};
    OLEHVUIPLACEMENT placement_{};
};

TEST_F(InsertHooks, PreHookAssignsTheRequestAndThePlacementFlags) {
    // The fields start with values that have to disappear. The three flags the hook assigns are
    // 0x400, 0x8 and 0x4, together 0x40C; had they been added to these two, the result would be
    // 0x40F.
    request_.dwFlags = IOF_SELECTCREATENEW | IOF_SHOWHELP;
    request_.hInstance = reinterpret_cast<HINSTANCE>(&request_);
    request_.lpszTemplate = "custom";
    placement_.dwFlags = 0xFFFF;
    ASSERT_EQ(embedcmd().pre(&request_, &placement_), S_OK);
    EXPECT_EQ(request_.dwFlags, 0x40Cu) << "assigned, not added";
    EXPECT_STREQ(request_.lpszCaption, "HookObject");
    EXPECT_NE(request_.lpfnHook, nullptr);
    EXPECT_EQ(request_.hInstance, nullptr);
    EXPECT_EQ(request_.lpszTemplate, nullptr);
    EXPECT_EQ(placement_.dwFlags, 0x204u);
}

TEST_F(InsertHooks, PostHookWithoutTheKeyAnswersOkSilently) {
    request_.dwFlags = IOF_SELECTCREATENEW;
    request_.clsid = CLSID_Plain;
    // An off-diagonal element: the identity would turn this 7 into 0, so it reveals whether the
    // matrix was written.
    placement_.second[0][1] = 7;
    int calls = embedui_placement_calls();
    EXPECT_EQ(embedcmd().post(&request_, &placement_), S_OK);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(embedui_placement_calls(), calls) << "no placement dialog";
    EXPECT_EQ(placement_.second[0][1], 7) << "the second matrix is untouched";
}

TEST_F(InsertHooks, PostHookShowsThePlacementAndSetsTheIdentity) {
    request_.dwFlags = IOF_SELECTCREATENEW;
    request_.clsid = CLSID_Insertable;
    placement_.location[0] = 1.5, placement_.location[1] = -2, placement_.location[2] = 3;
    placement_.scale = 2;
    // Fills the matrix row by row with 0 to 8, so a swapped row and column would show in the text.
    for (int i = 0; i < 9; ++i)
        placement_.orientation[i / 3][i % 3] = i;
    // The 9 is neither 0 nor 1, so the identity found below must have been written by the hook.
    for (auto &row : placement_.second)
        for (double &value : row)
            value = 9;
    ASSERT_EQ(embedcmd().post(&request_, &placement_), S_OK);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Insert");
    EXPECT_EQ(boxes[0].type, MB_OK);
    EXPECT_EQ(boxes[0].text, "Location : \t1.500000, -2.000000, 3.000000\nScale Factor : \t2.000000\n"
                             "View Orientation: 0.000000,1.000000,2.000000\n\t\t3.000000,4.000000,5.000000\n"
                             "\t\t6.000000,7.000000,8.000000\n");
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(placement_.second[row][column], row == column ? 1.0 : 0.0);

    // Cancelling makes the hook return before it formats the text, so the count of boxes stays at
    // one.
    embedui_set_placement_answer(OLEUI_CANCEL);
    EXPECT_EQ(embedcmd().post(&request_, &placement_), E_ABORT);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(InsertHooks, PlacementTextOfHugeValuesStaysInItsBuffer) {
    request_.dwFlags = IOF_SELECTCREATENEW;
    request_.clsid = CLSID_Insertable;
    // Each of these prints as a sign, 301 digits and seven characters of fraction, 309 in all. The
    // three locations with their label and separators take 943 characters, and the scale alone
    // adds 308 more, well past the buffer.
    for (double &value : placement_.location)
        value = -1e300;
    placement_.scale = 1e300;
    ASSERT_EQ(embedcmd().post(&request_, &placement_), S_OK);
    ASSERT_EQ(boxes.size(), 1u);
    // One of the 1000 characters goes to the terminating null.
    EXPECT_EQ(boxes[0].text.size(), 999u) << "cut to the 1000-character buffer";
    // Searching backwards from position 0 can match nowhere but at the start, so this tests the
    // prefix.
    EXPECT_EQ(boxes[0].text.rfind("Location : \t-1000000", 0), 0u);
}

TEST_F(InsertHooks, SelectCreateNewIgnoresTheFileName) {
    std::string plain_file = file_with(".embedplain"); // an extension that names no class
    request_.lpszFile = plain_file.data();
    // The request's class is marked and the file's is not, so the two flag settings below must
    // give different results.
    request_.clsid = CLSID_Insertable;
    request_.dwFlags = IOF_SELECTCREATENEW;
    ASSERT_EQ(embedcmd().post(&request_, &placement_), S_OK);
    EXPECT_EQ(boxes.size(), 1u) << "the request's class is tested";
    request_.dwFlags = IOF_SELECTCREATEFROMFILE;
    ASSERT_EQ(embedcmd().post(&request_, &placement_), S_OK);
    EXPECT_EQ(boxes.size(), 1u) << "the file's class (none) is tested";
    std::remove(plain_file.c_str());
}

// The file's class: from its extension, or from the object running under its name.
class running_ole_object final : public com_object<IOleObject> {
  public:
    // The class given here is what ClassOfFile receives once it finds the object in the running
    // object table.
    explicit running_ole_object(CLSID clsid) : clsid_(clsid) {}
    HRESULT GetUserClassID(CLSID *clsid) override {
        *clsid = clsid_;
        return S_OK;
    }

  private:
    void *com_interface(REFIID iid) override {
        return iid == IID_IUnknown || iid == IID_IOleObject ? static_cast<IOleObject *>(this) : nullptr;
    }
    CLSID clsid_;
};

TEST_F(InsertHooks, FileClassFromItsExtensionOrTheRunningObject) {
    // The lookup goes in two steps: the extension's default value names a program identifier, and
    // the CLSID key under that name holds the class.
    set_classes_root(".embedins", "Embed.Insertable");
    set_classes_root("Embed.Insertable\\CLSID", com_guid_text(CLSID_Insertable).c_str());
    set_classes_root(".embedother", "Embed.Plain");
    set_classes_root("Embed.Plain\\CLSID", com_guid_text(CLSID_Plain).c_str());
    std::string insertable = file_with(".embedins"), other = file_with(".embedother");
    // The class passed in is the unmarked one, so TRUE can come only from the file. The next check
    // reverses the two.
    EXPECT_TRUE(embedcmd().insertable(insertable.c_str(), CLSID_Plain)) << "the file's class replaces the given";
    EXPECT_FALSE(embedcmd().insertable(other.c_str(), CLSID_Insertable));
    EXPECT_FALSE(embedcmd().insertable(dir_.file("missing.embedins").c_str(), CLSID_Insertable))
        << "a file that cannot be opened has no class";
    EXPECT_TRUE(embedcmd().insertable(nullptr, CLSID_Insertable));
    EXPECT_FALSE(embedcmd().insertable(nullptr, CLSID_Plain));

    // An object running under the file's name decides by its user class.
    com_ptr<IRunningObjectTable> table;
    ASSERT_EQ(GetRunningObjectTable(0, table.put()), S_OK);
    com_ptr<IMoniker> name;
    std::u16string units = wide(other);
    ASSERT_EQ(CreateFileMoniker(units.c_str(), name.put()), S_OK);
    auto running = com_ptr<running_ole_object>::adopt(new running_ole_object(CLSID_Insertable));
    DWORD cookie = 0;
    // Flags of 0 register the object weakly: the table does not keep it alive, so running has to
    // hold it until Revoke.
    ASSERT_EQ(table->Register(0, running.get(), name.get(), &cookie), S_OK);
    // Both the extension and the argument give the unmarked class here, so TRUE proves that the
    // running object is asked first. After Revoke the extension decides again.
    EXPECT_TRUE(embedcmd().insertable(other.c_str(), CLSID_Plain));
    ASSERT_EQ(table->Revoke(cookie), S_OK);
    EXPECT_FALSE(embedcmd().insertable(other.c_str(), CLSID_Plain));
    std::remove(insertable.c_str());
    std::remove(other.c_str());
}

// The browse button of the dialog, through the hook the pre hook installs.
struct browse_run {
    LPFNOLEUIHOOK hook;
    // This and the next field start with the opposite of what a normal press should return, so a
    // hook that was not called would be noticed.
    UINT answer = 0;
    UINT other_answer = 1;
    std::string file;
    std::vector<win32_posted_message> posted;
};
// Runs inside DialogBoxParamA as the dialog's script, in place of a person, and fills the
// browse_run passed as the context.
void press_browse(HWND dialog, LPCSTR, void *context) {
    auto *run = static_cast<browse_run *>(context);
    // Discards what was posted earlier, so that posted holds the messages of this press alone.
    win32_take_posted_messages();
    // The next number is 2107, the file-name control's; the hook has to leave its message to the
    // dialog.
    run->other_answer = run->hook(dialog, WM_COMMAND, IDC_INSERT_BROWSE + 1, 0);
    run->answer = run->hook(dialog, WM_COMMAND, IDC_INSERT_BROWSE, 0);
    char text[300] = {};
    // Read before EndDialog, while the dialog and its control can still be asked. The 300
    // characters exceed the hook's own 256.
    GetDlgItemTextA(dialog, IDC_INSERT_FILE, text, sizeof text);
    run->file = text;
    run->posted = win32_take_posted_messages();
    // The 1 becomes the result of DialogBoxParamA, which the tests check to know that the script
    // ran to its end.
    EndDialog(dialog, 1);
}
// FALSE leaves each message to the dialog's default handling, so the effects seen are the hook's.
INT_PTR quiet_procedure(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST_F(InsertHooks, BrowseButtonFillsTheFileNameAndConfirms) {
    ASSERT_EQ(embedcmd().pre(&request_, &placement_), S_OK);
    browse_run run{request_.lpfnHook, 0, 1, {}, {}};
    com_ptr<IUnknown> document;
    ASSERT_EQ(zfw_parse_document(R"({"classes": [], "objects": []})", "browse.vtd", document.put(), nullptr), S_OK);
    // The hook gets its application through ZGetApplicationObject, so one has to be running before
    // the button is pressed.
    zfw_run_application(document.get());
    std::string chosen = file_with(".embedchosen");
    win32_set_open_file_answer(chosen.c_str());
    win32_set_dialog_script(press_browse, &run);
    EXPECT_EQ(DialogBoxParamA(nullptr, "insert", nullptr, quiet_procedure, 0), 1);
    EXPECT_EQ(run.other_answer, 0u) << "another button is not the hook's";
    EXPECT_EQ(run.answer, 1u);
    EXPECT_EQ(run.file, chosen);
    ASSERT_EQ(run.posted.size(), 1u);
    EXPECT_EQ(run.posted[0].message, WM_COMMAND);
    EXPECT_EQ(run.posted[0].wparam, WPARAM(IDOK));

    win32_set_open_file_answer(""); // the person cancels: handled, nothing written or posted
    run = browse_run{request_.lpfnHook, 0, 1, {}, {}};
    EXPECT_EQ(DialogBoxParamA(nullptr, "insert", nullptr, quiet_procedure, 0), 1);
    // Handled without a file is the hook's VT_BOOL branch, which returns TRUE but skips the
    // control and the posted IDOK.
    EXPECT_EQ(run.answer, 1u);
    EXPECT_EQ(run.file, "");
    EXPECT_TRUE(run.posted.empty());

    // With the application gone the hook returns FALSE at its null test, before it opens a file
    // dialog.
    zfw_reset();
    run = browse_run{request_.lpfnHook, 0, 1, {}, {}};
    EXPECT_EQ(DialogBoxParamA(nullptr, "insert", nullptr, quiet_procedure, 0), 1);
    EXPECT_EQ(run.answer, 0u) << "no application runs";
    win32_set_dialog_script(nullptr, nullptr);
    std::remove(chosen.c_str());
}


// ---- The insert-object command ----

template <class I>
com_ptr<I> query(IUnknown *object, REFIID iid) {
    // Stays empty when the object is null or refuses the interface, so callers see one kind of
    // failure.
    com_ptr<I> out;
    if (object)
        object->QueryInterface(iid, out.put_void());
    return out;
}

// Packs the point as mouse messages carry it, x in the low word and y in the high one: (40, 30)
// gives 1966120. The masks keep a negative x from spilling into y's half.
LONG window_point(int x, int y) { return static_cast<LONG>((y & 0xFFFF) << 16 | (x & 0xFFFF)); }

// The segments the box drawing drew, from a window's call log: each MoveToEx with its LineTo.
std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> segments_of(const std::vector<gdi_call> &log) {
    std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> out;
    std::pair<int, int> from{};
    // The first argument in the log is the device context, so the coordinates start at index 1. A
    // LineTo is paired with the latest MoveToEx, which suits draw_box because it moves before each
    // line.
    for (const gdi_call &call : log) {
        if (call.name == "MoveToEx")
            from = {int(call.args[1]), int(call.args[2])};
        else if (call.name == "LineTo")
            out.push_back({from, {int(call.args[1]), int(call.args[2])}});
    }
    return out;
}
// Keeps the log's order and its repetitions, so the size of the result counts the calls.
std::vector<std::string> names_of(const std::vector<gdi_call> &log, std::initializer_list<std::string_view> kept) {
    std::vector<std::string> out;
    for (const gdi_call &call : log)
        for (std::string_view name : kept)
            if (call.name == name)
                out.emplace_back(name);
    return out;
}

// A window with a client area that GetDC draws into.
struct drawn_window {
    drawn_window(int x, int y, int width, int height) {
        window = CreateWindowExA(0, "view", "", 0, x, y, width, height, nullptr, nullptr, nullptr, nullptr);
        memory = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(memory, width, height);
        gdi_set_window_bitmap(window, bitmap);
    }
    // The bitmap is detached from the window before it is deleted, so the window does not refer to
    // a dead handle.
    ~drawn_window() {
        gdi_set_window_bitmap(window, nullptr);
        DeleteObject(bitmap);
        DeleteDC(memory);
        DestroyWindow(window);
    }
    std::vector<std::uint32_t> pixels() const {
        HDC dc = GetDC(window);
        gdi_surface surface{};
        gdi_surface_of(dc, &surface);
        // Copied while the context is still held, because the surface's bits belong to the bitmap
        // and change with the next drawing.
        std::vector<std::uint32_t> out(surface.bits, surface.bits + surface.width * surface.height);
        ReleaseDC(window, dc);
        return out;
    }
    HWND window;
    HDC memory;
    HBITMAP bitmap;
};

// The windows start out black and the box is drawn by inverting, so black throughout means that
// nothing was drawn or that everything was erased.
bool all_black(const std::vector<std::uint32_t> &pixels) {
    for (std::uint32_t pixel : pixels)
        if (pixel != 0)
            return false;
    return true;
}

// A view whose graphic view shows the model from the front: the model point (x, y, z) shows at
// the window point (100 + x, 50 - z), so corners that differ only in y coincide. The rest of
// the view is the stand-in's.
class front_view final : public com_object<IZView, IZGraphicView> {
  public:
    // Keeps the same view twice: as IZView for the calls passed on, and as IUnknown for the
    // interfaces not answered here.
    explicit front_view(IUnknown *view) : view_(query<IZView>(view, IID_IZView)), base_(view) {}
    HRESULT GetWindow(HWND *window) override { return view_->GetWindow(window); }
    HRESULT GetViewType(ULONG *type) override { return view_->GetViewType(type); }
    HRESULT GetGraphicsOwner(IUnknown **owner) override { return view_->GetGraphicsOwner(owner); }
    HRESULT Locate(const ZViewLocateRequest *, DWORD, IUnknown *) override { return S_OK; }
    // The reverse of ModelToWindow with y set to 0, as the depth cannot be told from the window:
    // (100, 50) becomes (0, 0, 0).
    HRESULT WindowToModel(LONG count, const POINT *window, Point3d *model) override {
        for (LONG i = 0; i < count; ++i)
            model[i] = {double(window[i].x - 100), 0, double(50 - window[i].y)};
        return S_OK;
    }
    HRESULT ModelToWindow(LONG count, const Point3d *model, POINT *window) override {
        for (LONG i = 0; i < count; ++i)
            window[i] = {LONG(std::lround(100 + model[i].x)), LONG(std::lround(50 - model[i].z))};
        return S_OK;
    }
    HRESULT Update(DWORD, DWORD) override { return S_OK; }

    // The view's other faces are the stand-in view's own.
    HRESULT QueryInterface(REFIID iid, void **out) override {
        // These three must come from this object; passed on, they would bring in the wrapped view
        // and its own mapping, and the box would be drawn from above.
        if (iid == IID_IUnknown || iid == IID_IZView || iid == IID_IZGraphicView)
            return com_object::QueryInterface(iid, out);
        return base_->QueryInterface(iid, out);
    }

  private:
    void *com_interface(REFIID iid) override {
        if (iid == IID_IZGraphicView)
            return static_cast<IZGraphicView *>(this);
        // QueryInterface lets three identifiers through, so what reaches this line is IZView or
        // IUnknown, and the IZView pointer serves for both.
        return static_cast<IZView *>(this);
    }
    com_ptr<IZView> view_;
    com_ptr<IUnknown> base_;
};

class InsertCommand : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(embedcmd().module);
        ASSERT_EQ(zfw_parse_document(R"({"classes": [], "objects": []})", "insert.vtd", document_.put(), nullptr),
                  S_OK);
        zfw_run_application(document_.get());
        com_ptr<IZDocumentFrame> frame = query<IZDocumentFrame>(document_.get(), IID_IZDocumentFrame);
        com_ptr<IZViewCollection> views;
        ASSERT_EQ(frame->GetViews(views.put()), S_OK);
        // The collection counts from 1, so this index names its first view.
        VARIANT first{};
        first.vt = VT_I4;
        first.lVal = 1;
        ASSERT_EQ(views->Item(first, view_.put()), S_OK);
        ASSERT_EQ(zfw_set_view_window(view_.get(), window_.window), S_OK);
        // With this mapping the window point (x, y) shows the model point (x, -y, 0), seen from
        // above.
        ASSERT_EQ(zfw_set_view_mapping(view_.get(), 0, 0, 1), S_OK);
        // The centre is (5, 5, 2), away from the origin, so a placement that forgot to subtract it
        // would miss its target.
        script_inserter(S_OK, {0, 0, 0, 10, 10, 4});
        zrel_reset();
    }
    void TearDown() override {
        // Released first, because the command holds references to the view and the object that the
        // resets below clear away.
        command_ = nullptr;
        zrel_reset();
        zfw_reset();
    }
    void start(IUnknown *view) {
        ASSERT_EQ(CoCreateInstance(CLSID_ZInsertObjectCommand, nullptr, CLSCTX_INPROC_SERVER, IID_IZCommand,
                                   command_.put_void()),
                  S_OK);
        // Init hands the command its document and view, from which WakeUp then gets the window and
        // the managers, so it has to come first.
        ASSERT_EQ(command_->Init(document_.get(), view, nullptr), S_OK);
        // Holds for a failed insertion too; such tests look for "end" among the command calls
        // instead.
        EXPECT_EQ(command_->WakeUp(0), S_OK);
    }
    void send(UINT message, int x, int y, IUnknown *view = nullptr) {
        // Without a view the message goes to the first one. Passing another is how a test moves
        // the mouse into a different window.
        com_ptr<IZView> target = query<IZView>(view ? view : view_.get(), IID_IZView);
        LONG result = 0;
        command_->WindowProc(nullptr, target.get(), message, 0, window_point(x, y), &result);
    }

    // Its client centre is (100, 50) and its centre on the screen (110, 70). Declared first, it is
    // destroyed after the command and the views that use it.
    drawn_window window_{10, 20, 200, 100};
    com_ptr<IUnknown> document_;
    com_ptr<IUnknown> view_;
    com_ptr<IZCommand> command_;
};

TEST_F(InsertCommand, AnInsertAnswering1EndsTheCommand) {
    // The answer 1 passes for success in an HRESULT test, so the command has to recognise it by
    // its value, even with a usable range at hand.
    script_inserter(1, {0, 0, 0, 10, 10, 4});
    LONG calls = inserter_calls();
    start(view_.get());
    EXPECT_EQ(inserter_calls(), calls + 1);
    EXPECT_EQ(zfw_command_calls(document_.get()), std::vector<std::string>{"end"});
    EXPECT_TRUE(all_black(window_.pixels())) << "nothing drawn";
    EXPECT_TRUE(segments_of(gdi_window_call_log(window_.window)).empty());
}

TEST_F(InsertCommand, AnInsertServiceThatCannotBeMadeEndsTheCommand) {
    zfw_refuse_class(CLSID_ZOleInserter, true);
    LONG calls = inserter_calls();
    start(view_.get());
    // The refusal is lifted before the checks, so that later tests can create the inserter again.
    zfw_refuse_class(CLSID_ZOleInserter, false);
    EXPECT_EQ(inserter_calls(), calls);
    EXPECT_EQ(zfw_command_calls(document_.get()), std::vector<std::string>{"end"});
}

TEST_F(InsertCommand, WakeUpCentresTheObjectAndDrawsItsBoxOnce) {
    start(view_.get());
    EXPECT_TRUE(zfw_command_calls(document_.get()).empty());
    // The client centre (100, 50) shows the model point (100, -50, 0).
    EXPECT_EQ(inserted_range(), (std::vector<double>{95, -55, -2, 105, -45, 2}));
    // The window covers 10 to 210 across and 20 to 120 down, which puts its centre at (110, 70).
    POINT cursor{};
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(cursor.x, 110);
    EXPECT_EQ(cursor.y, 70);
    // Seen from above, the corners above each other coincide: the four edges of the outline.
    using end = std::pair<int, int>;
    // The model's y grows upwards and the window's downwards, so P0 at (95, -55) shows at (95,
    // 55).
    std::vector<std::pair<end, end>> outline = {
        {{95, 55}, {105, 55}},  // 1: P0 P1
        {{95, 45}, {105, 45}},  // 2: P3 P2
        {{95, 55}, {95, 45}},   // 9: P0 P3
        {{105, 55}, {105, 45}}, // 10: P1 P2
    };
    EXPECT_EQ(segments_of(gdi_window_call_log(window_.window)), outline);
    EXPECT_FALSE(all_black(window_.pixels()));

    // A repeated WakeUp must draw nothing at all: one more drawing would invert the box away.
    std::size_t calls = gdi_window_call_log(window_.window).size();
    EXPECT_EQ(command_->WakeUp(0), S_OK);
    EXPECT_EQ(command_->Sleep(0), S_OK);
    EXPECT_EQ(gdi_window_call_log(window_.window).size(), calls) << "placing already";
}

TEST_F(InsertCommand, TheBoxDrawnTwiceLeavesTheWindowAsItWas) {
    start(view_.get());
    std::vector<std::uint32_t> first = window_.pixels();
    // The client centre, where WakeUp left last_, so the move is ignored.
    send(WM_MOUSEMOVE, 100, 50);
    EXPECT_EQ(window_.pixels(), first) << "the same point draws nothing";
    send(WM_MOUSEMOVE, 40, 30);
    std::vector<std::uint32_t> moved = window_.pixels();
    EXPECT_NE(moved, first);
    // Going back erases the box at (40, 30) and draws the first one again. The pixels agree only
    // if the erasing pass covered the same segments as the drawing one.
    send(WM_MOUSEMOVE, 100, 50);
    EXPECT_EQ(window_.pixels(), first) << "erased and drawn back in exclusive-or";

    // Each drawing selects the stock pen and null brush, then the context's own again, and
    // deletes nothing.
    std::vector<gdi_call> log = gdi_window_call_log(window_.window);
    EXPECT_TRUE(names_of(log, {"DeleteObject"}).empty());
    // The device context is dropped from each entry, leaving the handle that was selected.
    std::vector<std::vector<std::intptr_t>> selected;
    for (const gdi_call &call : log)
        if (call.name == "SelectObject")
            selected.push_back({call.args.begin() + 1, call.args.end()});
    auto handle = [](int stock) { return std::vector<std::intptr_t>{std::intptr_t(GetStockObject(stock))}; };
    // Five drawings are logged, one by WakeUp and two for each of the moves that changed the
    // point, which makes 20 selections.
    ASSERT_EQ(selected.size() % 4, 0u);
    ASSERT_FALSE(selected.empty());
    for (std::size_t i = 0; i < selected.size(); i += 4) {
        EXPECT_EQ(selected[i], handle(BLACK_PEN));
        EXPECT_EQ(selected[i + 1], handle(NULL_BRUSH));
        EXPECT_EQ(selected[i + 2], handle(WHITE_BRUSH)) << "the context's own brush back";
        EXPECT_EQ(selected[i + 3], handle(BLACK_PEN)) << "the context's own pen back";
    }
    // The mode is set and put back once in each drawing, against four selections: 10 calls for 20.
    EXPECT_EQ(names_of(log, {"SetROP2"}).size(), selected.size() / 2);
}

TEST_F(InsertCommand, CoincidentCornersSkipTheirEdges) {
    // P0 = P3 skips edges 2, 8 and 9; P1 = P2, P4 = P7 and P5 = P6 skip 4, 7, 10, 11 and 12.
    auto front = com_ptr<front_view>::adopt(new front_view(view_.get()));
    // The cast picks one of the two interfaces; each has its own IUnknown, so a plain conversion
    // would be ambiguous.
    start(static_cast<IZView *>(front.get()));
    using end = std::pair<int, int>;
    // The window's centre is the model's origin in this view, so the box runs from (-5, -5, -2) to
    // (5, 5, 2). P0 shows at (95, 52) and P4, which is 4 higher in z, at (95, 48).
    std::vector<std::pair<end, end>> expected = {
        {{95, 52}, {105, 52}},  // 1: P0 P1
        {{95, 48}, {105, 48}},  // 3: P4 P5
        {{95, 52}, {95, 48}},   // 5: P0 P4
        {{105, 52}, {105, 48}}, // 6: P1 P5
    };
    EXPECT_EQ(segments_of(gdi_window_call_log(window_.window)), expected);
}

TEST_F(InsertCommand, ADegenerateRangeDrawsNoLine) {
    // The eight corners fall on one point, and each edge lists its own two ends among its pairs,
    // so the table skips all twelve. The command still goes on placing.
    script_inserter(S_OK, {3, 3, 3, 3, 3, 3});
    start(view_.get());
    EXPECT_TRUE(zfw_command_calls(document_.get()).empty());
    EXPECT_TRUE(segments_of(gdi_window_call_log(window_.window)).empty());
    EXPECT_TRUE(all_black(window_.pixels()));
}

TEST_F(InsertCommand, TheBoxFollowsTheMouseIntoAnotherView) {
    start(view_.get());
    // Has the size and mapping of the first window, so the same outline of four segments is
    // expected in it.
    drawn_window other_window(300, 20, 200, 100);
    com_ptr<IUnknown> owner, other;
    ASSERT_EQ(zfw_add_owner(document_.get(), owner.put()), S_OK);
    ASSERT_EQ(zfw_add_view(document_.get(), owner.get(), other.put()), S_OK);
    ASSERT_EQ(zfw_set_view_window(other.get(), other_window.window), S_OK);
    ASSERT_EQ(zfw_set_view_mapping(other.get(), 0, 0, 1), S_OK);
    send(WM_MOUSEMOVE, 60, 40, other.get());
    // Black again shows that the erasing went to the old window, before the command took hold of
    // the new view.
    EXPECT_TRUE(all_black(window_.pixels())) << "erased from the first view";
    EXPECT_FALSE(all_black(other_window.pixels()));
    EXPECT_EQ(segments_of(gdi_window_call_log(other_window.window)).size(), 4u);
}

TEST_F(InsertCommand, ReleasingTheButtonPlacesTheObjectAndEndsTheCommand) {
    start(view_.get());
    LONG updates = zfw_view_updates(view_.get());
    // No mouse move comes before, so the placement has to be computed from the release point
    // itself. The box of 10 by 10 by 4 then runs from 35 to 45, -35 to -25 and -2 to 2.
    send(WM_LBUTTONUP, 40, 30);
    EXPECT_EQ(inserted_range(), (std::vector<double>{35, -35, -2, 45, -25, 2})) << "centred on (40, -30, 0)";
    EXPECT_EQ(zfw_view_updates(view_.get()), updates + 1);
    EXPECT_EQ(zfw_command_calls(document_.get()), std::vector<std::string>{"end"});
    // Asserted first, since back on an empty list would be undefined.
    ASSERT_FALSE(zrel_evaluated().empty());
    EXPECT_EQ(zrel_evaluated().back().iid, IID_IZTransformable);
}

TEST(InsertModule, CommandIsAlwaysActiveAndTheModuleUnloadsWhenIdle) {
    ASSERT_TRUE(embedcmd().active);
    EXPECT_TRUE(embedcmd().active(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    // Holds only if the earlier tests have released their commands.
    EXPECT_EQ(server_can_unload(embedcmd().module), S_OK);
    com_ptr<IClassFactory> factory;
    EXPECT_EQ(CoGetClassObject(CLSID_Plain, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.put_void()),
              REGDB_E_CLASSNOTREG);
    // Calls the export directly, past the registry: the check above fails because the class is not
    // registered, the next one because the module does not serve it.
    auto get = entry<HRESULT (*)(REFCLSID, REFIID, void **)>(embedcmd().module, "DllGetClassObject");
    EXPECT_EQ(get(CLSID_Plain, IID_IClassFactory, factory.put_void()), CLASS_E_CLASSNOTAVAILABLE);
    // The class is served, but the interface is asked of its factory, which is not itself a
    // command.
    EXPECT_EQ(get(CLSID_ZInsertObjectCommand, IID_IZCommand, factory.put_void()), E_NOINTERFACE);
    ASSERT_EQ(get(CLSID_ZInsertObjectCommand, IID_IClassFactory, factory.put_void()), S_OK);
    com_ptr<IUnknown> command;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, command.put_void()), S_OK);
    EXPECT_EQ(server_can_unload(embedcmd().module), S_FALSE);
    // The factory is still held at this point, so the S_OK expected next means that its reference
    // does not keep the module loaded, while a command does.
    command = nullptr;
    EXPECT_EQ(server_can_unload(embedcmd().module), S_OK);
}

} // namespace
