// ZMsgTarget through a recording derived command, in the full build and in groupcmd's.
#include "commands/msgtarget/msgtarget.h"
#include "platform/framework/objcore.h"
#include "platform/framework/vtd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Exercises ZMsgTarget through a derived command that records each handler it receives, against a
// document, view and window built afresh for every test. The tests send messages to the command
// directly or through its IZCommand part, then compare the recorded calls, the returned codes and
// the calls that reached the command manager. The object counters live in a function-local static
// and so outlast a single test, which is why the fixture notes their value before a command is
// made. Commands borrow their context from the framework, so each test releases its command before
// the fixture takes the framework down.
com_module_counters &cmd_module() {
    static com_module_counters module;
    return module;
}

namespace {

// Gives an empty pointer for a null object as well as for an unsupported interface, so callers can
// test the result alone. Nothing checks that iid belongs to I; the caller must pair them
// correctly.
template <class I>
com_ptr<I> query(IUnknown *object, REFIID iid) {
    com_ptr<I> out;
    if (object)
        object->QueryInterface(iid, out.put_void());
    return out;
}

// The temporary com_ptr drops its reference on return, so the result is borrowed: use it for
// comparison, while something else keeps the object alive.
IUnknown *identity(IUnknown *object) { return query<IUnknown>(object, IID_IUnknown).get(); }

// Records every handler call as "name a b c".
class recorder final : public ZMsgTarget {
  public:
    explicit recorder(ZMsgTargetBuild build = ZMsgTargetBuild::full) : ZMsgTarget(nullptr, build) {}
    recorder(const recorder &) = default;

    std::vector<std::string> calls;
    // What OnSetCursor answers: TRUE makes SetCursor return S_OK, FALSE makes it return S_FALSE.
    BOOL cursor_answer = TRUE;
    int redraws = 0;

    // Draws first and sets the flag afterwards, the order the base class asks of a derived
    // command. Each call adds one to redraws.
    void show_dynamics() {
        DoDynamics();
        SetDynamicsOn();
    }
    // Drawing and erasing both arrive here, so showing the dynamics once and erasing them once
    // counts 2.
    HRESULT DoDynamics() override {
        ++redraws;
        return ZMsgTarget::DoDynamics();
    }
    bool dynamics_shown() const { return DynamicsShown(); }

  protected:
    // Always writes three numbers, with zeros for those not given, so expected strings need all
    // three. An unsigned 32-bit argument keeps its value only where long is wider, as the expected
    // "cursor 4294967294 512 0" requires.
    void note(const char *name, long a, long b = 0, long c = 0) {
        calls.push_back(std::string(name) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                        std::to_string(c));
    }
    // The move, right-release, focus-loss and character handlers record and then call the base, so
    // its own reaction stays under test. The remaining message handlers only record.
    void OnMouseMove(UINT k, POINT p) override {
        note("move", k, p.x, p.y);
        ZMsgTarget::OnMouseMove(k, p);
    }
    void OnLButtonDown(UINT k, POINT p) override { note("ldown", k, p.x, p.y); }
    void OnLButtonUp(UINT k, POINT p) override { note("lup", k, p.x, p.y); }
    void OnLButtonDblClk(UINT k, POINT p) override { note("ldbl", k, p.x, p.y); }
    void OnRButtonDown(UINT k, POINT p) override { note("rdown", k, p.x, p.y); }
    void OnRButtonUp(UINT k, POINT p) override {
        note("rup", k, p.x, p.y);
        ZMsgTarget::OnRButtonUp(k, p);
    }
    // The handle is recorded as a number, so a wparam of 9 shows up as "setfocus 9 0 0".
    void OnSetFocus(HWND w) override { note("setfocus", long(reinterpret_cast<std::uintptr_t>(w))); }
    void OnKillFocus(HWND w) override {
        note("killfocus", long(reinterpret_cast<std::uintptr_t>(w)));
        ZMsgTarget::OnKillFocus(w);
    }
    void OnSize(UINT t, int w, int h) override { note("size", t, w, h); }
    void OnChar(UINT ch, UINT r, UINT f) override {
        note("char", ch, r, f);
        ZMsgTarget::OnChar(ch, r, f);
    }
    // The window is left out of the record; only the hit test and the mouse message are noted.
    BOOL OnSetCursor(HWND, UINT hit, UINT mouse) override {
        note("cursor", hit, mouse);
        return cursor_answer;
    }
};

// A graphic of another component: only its identity and IZGraphic matter here.
class graphic final : public com_object<IZGraphic> {
  public:
    HRESULT GetGraphicClass(DWORD *value) override { return *value = 4, S_OK; }
    HRESULT Locate(DWORD, const ZLocateRequest *, IZLocateCollector *) override { return S_OK; }
    HRESULT Draw(ZDrawRequest *) override { return S_OK; }
    HRESULT GetRange(double box[6], ZRangeStatus *) override {
        for (int i = 0; i < 6; ++i)
            box[i] = 0;
        return S_OK;
    }
    // Goes through IZGraphic, the same pointer com_interface gives for IID_IUnknown, so the tests
    // can compare it directly with identities.
    IUnknown *unknown() { return static_cast<IZGraphic *>(this); }

  private:
    void *com_interface(REFIID iid) override {
        return iid == IID_IUnknown || iid == IID_IZGraphic ? static_cast<IZGraphic *>(this) : nullptr;
    }
};

class MsgTarget : public testing::Test {
  protected:
    // The document has no classes or objects; only its frame and first view are needed. The
    // application must run and the view must have its window before a command is initialised with
    // them.
    void SetUp() override {
        ASSERT_EQ(zfw_parse_document(R"({"classes": [], "objects": []})", "cmd.vtd", document_.put(), nullptr), S_OK);
        zfw_run_application(document_.get());
        com_ptr<IZDocumentFrame> frame = query<IZDocumentFrame>(document_.get(), IID_IZDocumentFrame);
        com_ptr<IZViewCollection> views;
        ASSERT_EQ(frame->GetViews(views.put()), S_OK);
        VARIANT first{};
        first.vt = VT_I4;
        first.lVal = 1;
        ASSERT_EQ(views->Item(first, view_.put()), S_OK);
        ASSERT_EQ(view_.query(IID_IZView, &zview_), S_OK);
        window_ = CreateWindowExA(0, "view", "", 0, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(zfw_set_view_window(view_.get(), window_), S_OK);
        // The dynamics test starts from a view that has the focus.
        SetFocus(window_);
        objects_before_ = cmd_module().objects;
    }
    // Focus, key state and the acceptance script are shared by the whole process and would leak
    // into the next test. The fixture's own pointers are released only later, when the fixture
    // object is destroyed.
    void TearDown() override {
        SetFocus(nullptr);
        DestroyWindow(window_);
        win32_set_key_state(VK_SHIFT, false);
        zcore_reset_acceptance();
        zfw_reset();
    }

    // A new command starts with a count of 0, so the AddRef here gives the caller the one
    // reference it must Release. Init is checked with EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    recorder *made(ZMsgTargetBuild build = ZMsgTargetBuild::full) {
        auto *command = new recorder(build);
        command->AddRef();
        EXPECT_EQ(command->Init(document_.get(), view_.get(), &arg_), S_OK);
        return command;
    }

    com_ptr<IUnknown> document_;
    com_ptr<IUnknown> view_;
    com_ptr<IZView> zview_;
    HWND window_ = nullptr;
    // Only its address matters: GetArg must return the same pointer.
    int arg_ = 7;
    LONG objects_before_ = 0;
};

// One message with what WindowProc must return, what it must store in *result, and the handler
// call it must cause.
struct message_case {
    UINT message;
    UINT wparam;
    LONG lparam;
    HRESULT answer;
    LONG result;
    const char *call; // null: no handler
};

TEST_F(MsgTarget, WindowProcDispatchTable) {
    // The low half of lparam comes first: (40 << 16) | 30 is width 30, height 40. Mouse
    // coordinates are signed 16-bit halves, so 0xFFFF0005 gives x 5 and y -1. In 0x0200FFFE the
    // hit test 0xFFFE becomes -2, seen as 4294967294 when unsigned, and 0x0200 is 512.
    const message_case cases[] = {
        {WM_SIZE, 2, (40 << 16) | 30, S_OK, 0, "size 2 30 40"},
        {WM_SETFOCUS, 9, 0, S_OK, 0, "setfocus 9 0 0"},
        {WM_KILLFOCUS, 9, 0, S_OK, 0, "killfocus 9 0 0"},
        {WM_SETCURSOR, 0, LONG(0x0200FFFEu), S_OK, 1, // the hit test sign-extended
         "cursor 4294967294 512 0"},
        {WM_MOUSEACTIVATE, 0, HTCLIENT, S_OK, MA_ACTIVATE, nullptr},
        {WM_MOUSEACTIVATE, 0, 2, S_OK, MA_NOACTIVATE, nullptr},
        {WM_CHAR, 'a', (3 << 16) | 1, S_OK, 0, "char 97 1 3"},
        {WM_MOUSEMOVE, 1, LONG(0xFFFF0005u), S_OK, 0, "move 1 5 -1"},
        {WM_LBUTTONDOWN, 1, (20 << 16) | 10, S_OK, 0, "ldown 1 10 20"},
        {WM_LBUTTONUP, 0, (20 << 16) | 10, S_OK, 0, "lup 0 10 20"},
        {WM_LBUTTONDBLCLK, 1, (20 << 16) | 10, S_OK, 0, "ldbl 1 10 20"},
        {WM_RBUTTONDOWN, 2, (20 << 16) | 10, S_OK, 0, "rdown 2 10 20"},
        {WM_RBUTTONUP, 0, -1, S_OK, 0, "rup 0 -1 -1"},
        {WM_RBUTTONDBLCLK, 0, 0, S_FALSE, 0, nullptr},
        {WM_KEYDOWN, 'A', 0, S_FALSE, 0, nullptr},
    };
    for (const message_case &c : cases) {
        // A fresh command for each row keeps its call list down to that row's message.
        recorder *command = made();
        com_ptr<IZCommand> face = query<IZCommand>(command, IID_IZCommand);
        // No row expects -7, so a match proves that WindowProc stored a result, even when it
        // answers S_FALSE.
        LONG result = -7;
        EXPECT_EQ(face->WindowProc(nullptr, zview_.get(), c.message, c.wparam, c.lparam, &result), c.answer)
            << std::hex << c.message;
        EXPECT_EQ(result, c.result) << std::hex << c.message;
        std::vector<std::string> expected;
        if (c.call)
            expected.push_back(c.call);
        EXPECT_EQ(command->calls, expected) << std::hex << c.message;
        // The interface part counts on the command itself, so its reference goes first and the
        // Release below is the last.
        face = nullptr;
        command->Release();
    }
    // Right-button release ends the command (once, the full build's behaviour).
    EXPECT_EQ(zfw_command_calls(document_.get()), std::vector<std::string>{"end"});
}

TEST_F(MsgTarget, GroupBuildLeavesMouseActivateAndRightReleaseAlone) {
    recorder *command = made(ZMsgTargetBuild::group);
    LONG result = -7;
    // S_FALSE with a result of 0 leaves the activation to the framework. The right release below
    // is still handled with S_OK, but no "end" reaches the command manager.
    EXPECT_EQ(command->WindowProc(nullptr, zview_.get(), WM_MOUSEACTIVATE, 0, HTCLIENT, &result), S_FALSE);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(command->WindowProc(nullptr, zview_.get(), WM_RBUTTONUP, 0, 0, &result), S_OK);
    EXPECT_TRUE(zfw_command_calls(document_.get()).empty());
    command->Release();
}

TEST_F(MsgTarget, OtherViewTypeCallsNoHandler) {
    recorder *command = made();
    // The type changes after Init, so this passes only if the command looks at the view's type
    // when the message arrives.
    ASSERT_EQ(zfw_set_view_type(view_.get(), 1), S_OK);
    LONG result = -7;
    EXPECT_EQ(command->WindowProc(nullptr, zview_.get(), WM_MOUSEMOVE, 0, 0, &result), S_FALSE);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(command->SetCursor(nullptr, zview_.get(), window_, HTCLIENT, WM_MOUSEMOVE), S_FALSE);
    EXPECT_TRUE(command->calls.empty());
    ASSERT_EQ(zfw_set_view_type(view_.get(), 0), S_OK);
    EXPECT_EQ(command->SetCursor(nullptr, zview_.get(), window_, HTCLIENT, WM_MOUSEMOVE), S_OK);
    // The view type is valid again here, so S_FALSE now comes from the handler's answer.
    command->cursor_answer = FALSE;
    EXPECT_EQ(command->SetCursor(nullptr, zview_.get(), window_, HTCLIENT, WM_MOUSEMOVE), S_FALSE);
    command->Release();
}

TEST_F(MsgTarget, WindowProcSwitchesToAnotherView) {
    recorder *command = made();
    com_ptr<IUnknown> owner, other;
    ASSERT_EQ(zfw_add_owner(document_.get(), owner.put()), S_OK);
    ASSERT_EQ(zfw_add_view(document_.get(), owner.get(), other.put()), S_OK);
    com_ptr<IZView> other_view = query<IZView>(other.get(), IID_IZView);
    LONG result = 0;
    // Init was given the first view; a message from another one must make that the current view.
    EXPECT_EQ(command->WindowProc(nullptr, other_view.get(), WM_LBUTTONDOWN, 0, 0, &result), S_OK);
    com_ptr<IZView> now;
    ASSERT_EQ(command->GetView(now.put()), S_OK);
    EXPECT_EQ(now.get(), other_view.get());
    command->Release();
}

// Escape alone gives "stop" and Escape with Shift gives "end". The final 'x' is sent with Shift
// still down and must add nothing.
TEST_F(MsgTarget, EscapeEndsWithShiftAndStopsWithout) {
    recorder *command = made();
    LONG result = 0;
    command->WindowProc(nullptr, zview_.get(), WM_CHAR, VK_ESCAPE, 1, &result);
    win32_set_key_state(VK_SHIFT, true);
    command->WindowProc(nullptr, zview_.get(), WM_CHAR, VK_ESCAPE, 1, &result);
    command->WindowProc(nullptr, zview_.get(), WM_CHAR, 'x', 1, &result);
    EXPECT_EQ(zfw_command_calls(document_.get()), (std::vector<std::string>{"stop", "end"}));
    command->Release();
}

TEST_F(MsgTarget, AccessorsBeforeInit) {
    auto *command = new recorder;
    command->AddRef();
    com_ptr<IZView> view;
    // A non-null start value shows that the failing accessor really clears the pointer.
    IZView *out = reinterpret_cast<IZView *>(std::uintptr_t(1));
    EXPECT_EQ(command->GetView(&out), E_POINTER);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(command->GetView(nullptr), E_INVALIDARG);
    EXPECT_EQ(command->Init(nullptr, view_.get(), nullptr), E_INVALIDARG);
    ULONG type = 0, flags = 9;
    EXPECT_EQ(command->GetProperties(&type, &flags), S_OK);
    EXPECT_EQ(type, 3u);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(command->GetProperties(&type, nullptr), E_INVALIDARG);
    EXPECT_EQ(command->OnIdle(0), 1);
    // Fails only for want of a context: the same method returns S_OK once Init has run.
    EXPECT_EQ(command->SetMode(1, 2), E_POINTER);
    command->Release();
}

TEST_F(MsgTarget, InitFillsTheContext) {
    recorder *command = made();
    EXPECT_EQ(command->GetArg(), &arg_);
    com_ptr<IZSelectSet> select_set;
    com_ptr<IZGraphicView> graphic_view;
    com_ptr<IZDisplayManager> display;
    com_ptr<IZCommandManager> manager;
    com_ptr<IZPersistManager> persist;
    com_ptr<IUnknown> document;
    EXPECT_EQ(command->GetSelectSet(select_set.put()), S_OK);
    EXPECT_EQ(command->GetGraphicView(graphic_view.put()), S_OK);
    EXPECT_EQ(command->GetDisplayManager(display.put()), S_OK);
    EXPECT_EQ(command->GetCommandManager(manager.put()), S_OK);
    EXPECT_EQ(command->GetPersistManager(persist.put()), S_OK);
    EXPECT_EQ(command->GetDocument(document.put()), S_OK);
    EXPECT_EQ(command->SetMode(0, 0), S_OK);
    // The interface part goes to the virtuals and counts on the object.
    com_ptr<IZCommand> face = query<IZCommand>(command, IID_IZCommand);
    ASSERT_TRUE(face);
    // Both parts must report one identity, as COM requires, so the interface part has to hand
    // IUnknown queries to the command.
    EXPECT_EQ(query<IUnknown>(face.get(), IID_IUnknown).get(), static_cast<IUnknown *>(command));
    EXPECT_EQ(query<IUnknown>(command, IID_IZView).get(), nullptr);
    ULONG type = 0, flags = 0;
    EXPECT_EQ(face->GetProperties(&type, &flags), S_OK);
    EXPECT_EQ(type, 3u);
    face = nullptr;
    command->Release();
}

TEST_F(MsgTarget, DynamicsEndWhenTheViewLosesTheFocus) {
    recorder *command = made();
    command->show_dynamics();
    LONG result = 0;
    command->WindowProc(nullptr, zview_.get(), WM_MOUSEMOVE, 0, 0, &result);
    EXPECT_TRUE(command->dynamics_shown()); // the view has the focus
    // The test sends no WM_KILLFOCUS, so the erase has to come from the next mouse move.
    SetFocus(nullptr);
    command->WindowProc(nullptr, zview_.get(), WM_MOUSEMOVE, 0, 0, &result);
    EXPECT_FALSE(command->dynamics_shown());
    EXPECT_EQ(command->redraws, 2); // drawn, then erased by drawing again

    command->show_dynamics();
    EXPECT_EQ(command->Draw(nullptr, nullptr, nullptr), S_OK);
    EXPECT_FALSE(command->dynamics_shown());
    EXPECT_EQ(command->redraws, 3); // the repaint removed them: no erase
    // This draw is the fourth and the erase in Sleep the fifth: 1 shown, 2 erased, 3 shown, none
    // for Draw, 4 shown, 5 erased.
    command->show_dynamics();
    command->Sleep(0);
    EXPECT_EQ(command->redraws, 5);
    command->Release();
}

TEST_F(MsgTarget, CopyCountsInTheModuleAndHoldsItsOwnLocateArray) {
    recorder *command = made();
    com_ptr<IZGraphic> graphic;
    EXPECT_EQ(command->LocateHelper({1, 1}, nullptr, 0, nullptr, graphic.put()), S_OK); // makes the array
    auto *copy = new recorder(*command); // its count (1) is the original's
    EXPECT_EQ(cmd_module().objects, objects_before_ + 2);
    EXPECT_EQ(copy->GetArg(), &arg_);
    com_ptr<IZCommand> face = query<IZCommand>(copy, IID_IZCommand);
    // The copy's interface part must point to the copy; one copied member by member would still
    // lead to the original.
    EXPECT_EQ(query<IUnknown>(face.get(), IID_IUnknown).get(), static_cast<IUnknown *>(copy));
    face = nullptr;
    copy->Release();
    EXPECT_EQ(cmd_module().objects, objects_before_ + 1);
    // The copy is gone by now, so this fails if destroying it took the original's locate array
    // along.
    EXPECT_EQ(command->LocateHelper({1, 1}, nullptr, 0, nullptr, graphic.put()), S_OK);
    command->Release();
    EXPECT_EQ(cmd_module().objects, objects_before_);
    EXPECT_EQ(com_can_unload(cmd_module()), S_OK);
}

TEST_F(MsgTarget, LocateHelperOverAnEmptySpotHandsOutNothing) {
    recorder *command = made();
    // Both start non-null, so the nulls below must have been written by the call.
    IUnknown *unknown = reinterpret_cast<IUnknown *>(std::uintptr_t(1));
    IZGraphic *found = reinterpret_cast<IZGraphic *>(std::uintptr_t(1));
    EXPECT_EQ(command->LocateHelper({4, 4}, &IID_IZGraphic, 0, &unknown, &found), S_OK);
    EXPECT_EQ(unknown, nullptr);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(command->LocateHelper({4, 4}, nullptr, 0, nullptr, nullptr), E_INVALIDARG);
    command->Release();
}

TEST_F(MsgTarget, LocateHelperFollowsTheDeeperEntryAndTheFilter) {
    recorder *command = made();
    com_ptr<IUnknown> group;
    ASSERT_EQ(zfw_add_owner(document_.get(), group.put()), S_OK);
    com_ptr<graphic> inner = com_ptr<graphic>::adopt(new graphic);
    com_ptr<graphic> plain = com_ptr<graphic>::adopt(new graphic);
    // Two hits in order: the first is a path from the group down to inner, the second is plain on
    // its own.
    ASSERT_EQ(zfw_script_locate(view_.get(), {{group.get(), inner->unknown()}, {plain->unknown()}}), S_OK);

    com_ptr<IUnknown> unknown;
    com_ptr<IZGraphic> found;
    EXPECT_EQ(command->LocateHelper({4, 4}, &IID_IZGraphic, 6, unknown.put(), found.put()), S_OK);
    EXPECT_EQ(unknown.get(), inner->unknown());
    EXPECT_EQ(found.get(), static_cast<IZGraphic *>(inner.get()));
    // A reference to the shared record, so it is checked before further LocateHelper calls are
    // made.
    const auto &calls = zcore_acceptance_calls();
    ASSERT_EQ(calls.size(), 3u); // the group, the member it led to, the final pass
    EXPECT_EQ(calls[0].object, identity(group.get()));
    EXPECT_EQ(calls[1].object, inner->unknown());
    EXPECT_EQ(calls[2].final_pass, 1);
    EXPECT_EQ(calls[2].flags, 6u);
    EXPECT_EQ(*calls[2].filter, IID_IZGraphic);

    // A rejected group passes to the next hit, which stops at its own level.
    zcore_set_acceptable(group.get(), 1);
    EXPECT_EQ(command->LocateHelper({4, 4}, nullptr, 0, nullptr, found.put()), S_OK);
    EXPECT_EQ(found.get(), static_cast<IZGraphic *>(plain.get()));
    // Everything rejected: 1, nothing handed out.
    zcore_set_acceptable(plain->unknown(), 1);
    EXPECT_EQ(command->LocateHelper({4, 4}, nullptr, 0, unknown.put(), found.put()), 1);
    // Both pointers held objects from the earlier calls, so being empty shows that no stale result
    // survives a failed search.
    EXPECT_FALSE(unknown);
    EXPECT_FALSE(found);
    command->Release();
}

} // namespace
