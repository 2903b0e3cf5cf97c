// Dialogs, message boxes and cursors of the user32 stand-in, scripted without UI.
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct seen_t {
    std::vector<UINT> messages;
    LPARAM init = 0;
};
seen_t *seen;

INT_PTR CALLBACK_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    seen->messages.push_back(message);
    if (message == WM_INITDIALOG) {
        seen->init = lparam;
        SetDlgItemTextA(dialog, 100, "preset");
        SendDlgItemMessageA(dialog, 100, EM_LIMITTEXT, 4, 0);
        return TRUE;
    }
    if (message == WM_COMMAND && (wparam == IDOK || wparam == IDCANCEL)) {
        EndDialog(dialog, static_cast<INT_PTR>(wparam));
        return TRUE;
    }
    return FALSE;
}

struct DialogTest : ::testing::Test {
    seen_t s;
    void SetUp() override { seen = &s; }
    void TearDown() override { win32_set_dialog_script(nullptr, nullptr); }
};

} // namespace

TEST_F(DialogTest, WithoutAScriptTheDialogCannotBeShown) {
    EXPECT_EQ(DialogBoxParamA(nullptr, "LOGIN", nullptr, CALLBACK_proc, 7), -1);
    EXPECT_TRUE(s.messages.empty()); // the procedure never ran
}

TEST_F(DialogTest, AScriptReadsTypesAndPresses) {
    struct result_t {
        std::string preset, typed, name;
    } r;
    win32_set_dialog_script(
        [](HWND d, LPCSTR name, void *context) {
            auto *r = static_cast<result_t *>(context);
            char text[32];
            GetDlgItemTextA(d, 100, text, sizeof text);
            r->preset = text;
            win32_dialog_type(d, 100, "abcdefgh"); // cut to the limit of 4
            GetDlgItemTextA(d, 100, text, 3);      // and read into a small buffer
            r->typed = text;
            r->name = name;
            win32_dialog_press(d, IDOK);
        },
        &r);
    EXPECT_EQ(DialogBoxParamA(nullptr, "LOGIN", nullptr, CALLBACK_proc, 7), IDOK);
    EXPECT_EQ(s.init, 7);
    EXPECT_EQ(r.preset, "preset");
    EXPECT_EQ(r.typed, "ab");
    EXPECT_EQ(r.name, "LOGIN");
    ASSERT_EQ(s.messages.size(), 2u);
    EXPECT_EQ(s.messages[1], WM_COMMAND);
}

TEST_F(DialogTest, AScriptThatNeverEndsTheDialogFailsIt) {
    win32_set_dialog_script([](HWND, LPCSTR, void *) {}, nullptr);
    EXPECT_EQ(DialogBoxParamA(nullptr, "LOGIN", nullptr, CALLBACK_proc, 0), -1);
    EXPECT_FALSE(EndDialog(nullptr, 1));
}

TEST(MessageBox, ConfirmedWithTheDefaultButtonUnlessAHookAnswers) {
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_OK), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_YESNO), IDYES);
    static std::string shown;
    win32_set_message_box_hook([](LPCSTR text, LPCSTR caption, UINT) {
        shown = std::string(caption) + "/" + text;
        return IDCANCEL;
    });
    EXPECT_EQ(MessageBoxA(nullptr, "Authorization failure", "Login", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(shown, "Login/Authorization failure");
    win32_set_message_box_hook(nullptr);
}

TEST(Cursor, SetAnswersTheOneItReplaces) {
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_WAIT), wait);
    HCURSOR before = SetCursor(wait);
    EXPECT_EQ(GetCursor(), wait);
    EXPECT_EQ(SetCursor(before), wait);
    EXPECT_EQ(GetCursor(), before);
}

TEST(Window, AHandleLivesFromCreationToDestruction) {
    HWND window = CreateWindowExA(0, "static", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_FALSE(IsWindow(nullptr));
}

TEST(Window, KeepsItsRectanglesFocusAndPostedMessages) {
    HWND window = CreateWindowExA(0, "static", "", 0, 10, 20, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 310);
    EXPECT_EQ(rect.bottom, 220);
    ASSERT_TRUE(GetClientRect(window, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, 300);
    EXPECT_EQ(rect.bottom, 200);
    EXPECT_FALSE(GetClientRect(window, nullptr));

    HWND before = SetFocus(window);
    EXPECT_EQ(GetFocus(), window);
    EXPECT_EQ(SetFocus(before), window);

    EXPECT_TRUE(PostMessageA(window, WM_COMMAND, IDOK, 7));
    std::vector<win32_posted_message> posted = win32_take_posted_messages();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].window, window);
    EXPECT_EQ(posted[0].message, WM_COMMAND);
    EXPECT_EQ(posted[0].wparam, WPARAM(IDOK));
    EXPECT_EQ(posted[0].lparam, 7);
    EXPECT_TRUE(win32_take_posted_messages().empty());

    SetFocus(window);
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(GetWindowRect(window, &rect));
    EXPECT_FALSE(PostMessageA(window, WM_COMMAND, IDOK, 0));
}

TEST(Keyboard, AKeyDownHasTheHighBit) {
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
    win32_set_key_state(VK_SHIFT, true);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    win32_set_key_state(VK_SHIFT, false);
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
    POINT where{};
    ASSERT_TRUE(SetCursorPos(160, 120));
    ASSERT_TRUE(GetCursorPos(&where));
    EXPECT_EQ(where.x, 160);
    EXPECT_EQ(where.y, 120);
}
