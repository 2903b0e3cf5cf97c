#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

TEST(GlobalMemory, ZeroFilledAlignedAndFreedThroughItsHandle) {
    HGLOBAL h = GlobalAlloc(GHND, 100);
    ASSERT_NE(h, nullptr);
    auto *p = static_cast<unsigned char *>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(p[i], 0);
    EXPECT_EQ(GlobalSize(h), 100u);
    EXPECT_EQ(GlobalHandle(p), h);
    EXPECT_EQ(GlobalUnlock(h), 0);
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalHandle(p), nullptr); // gone
}

TEST(GlobalMemory, ForeignAddressesHaveNoHandle) {
    void *foreign = std::malloc(64);
    int local = 0;
    EXPECT_EQ(GlobalHandle(foreign), nullptr);
    EXPECT_EQ(GlobalHandle(&local), nullptr);
    EXPECT_EQ(GlobalHandle(nullptr), nullptr);
    std::free(foreign);
}

TEST(TickCount, NeverGoesBack) {
    DWORD a = GetTickCount();
    DWORD b = GetTickCount();
    EXPECT_LE(a, b);
}

TEST(TextHelpers, BehaveAsTheCLibrary) {
    char buf[16];
    lstrcpyA(buf, "ab");
    lstrcatA(buf, "cd");
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(lstrlenA(buf), 4);
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_LT(lstrcmpA("ab", "b"), 0);
    EXPECT_EQ(lstrcmpA("ab", "ab"), 0);
}

TEST(ModuleHandle, NamesTheFileThatHoldsAnAddress) {
    HMODULE m = win32_module_of(reinterpret_cast<const void *>(&GetTickCount));
    ASSERT_NE(m, nullptr);
    char path[512];
    EXPECT_GT(GetModuleFileNameA(m, path, sizeof path), 0u);
}
