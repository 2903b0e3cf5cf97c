// The registry file and library loading.
#include "platform/win32/win32.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Each test gets a registry file of its own.
class Registry : public testing::Test {
  protected:
    void SetUp() override {
        // The test's own name becomes the file name, so no two tests of this fixture share
        // registry contents. The variable is set before the test body makes its first registry
        // call.
        file_ = dir_.file(std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".reg");
        setenv("OMBRIX_REGISTRY", file_.c_str(), 1);
    }
    // Without this the path of a finished test would stay in the process environment for the tests
    // that follow.
    void TearDown() override { unsetenv("OMBRIX_REGISTRY"); }
    // Reads the file itself instead of going through the registry calls, so a test can check what
    // was written. A file that can't be opened gives an empty string.
    std::string text() const {
        std::ifstream in(file_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    test_dir dir_{"registry_test-"};
    std::string file_;
};

// Folds result code and text into one string that a test can compare: a found value comes back as
// its text, a failure as its code in angle brackets, so a missing value reads "<2>". The text ends
// at its stored terminator, which set() includes in the size it passes.
std::string query(HKEY key, const char *name) {
    char buf[256];
    DWORD size = sizeof buf, type = 0;
    LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(buf), &size);
    return rc == ERROR_SUCCESS ? std::string(buf) : "<" + std::to_string(rc) + ">";
}

// Stores the text with its terminator, so "12345" takes 6 bytes. A failed ASSERT_EQ leaves this
// helper but not the test that called it.
void set(HKEY key, const char *name, const std::string &text) {
    ASSERT_EQ(
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()), DWORD(text.size() + 1)),
        ERROR_SUCCESS);
}

} // namespace

TEST_F(Registry, TheFileIsNamedByTheEnvironmentElseLiesBesideTheLibraries) {
    EXPECT_EQ(win32_registry_file(), file_);
    // From here on the name has to come from the fallback. TearDown unsets the variable a second
    // time, which does no harm.
    unsetenv("OMBRIX_REGISTRY");
    std::string fallback = win32_registry_file();
    // The suffix "/ombrix.reg" is 11 characters long; the directory before it depends on where the
    // build lies.
    EXPECT_EQ(fallback.substr(fallback.size() - 11), "/ombrix.reg");
    EXPECT_NE(fallback.find("platform/win32"), std::string::npos) << fallback;
}

TEST_F(Registry, KeysAreCreatedWithTheirParentsAndFoundInAnyCase) {
    HKEY key = nullptr;
    // Nothing has been created yet, so this open must fail and leave the handle null.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Ombrix", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    DWORD disposition = 0;
    // One call names the whole path. That the levels above it came into being too is shown below,
    // where Software\Ombrix is opened without having been created by itself.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Ombrix\\Applications\\Clsid\\{A}\\InprocServer32", 0,
                              nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    set(key, nullptr, "/lib/one.so");
    set(key, "ThreadingModel", "Apartment \"quoted\" \\ back");
    RegCloseKey(key);

    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\OMBRIX", 0, KEY_READ, &parent), ERROR_SUCCESS);
    HKEY child = nullptr;
    // The path is relative to the parent handle, and differs in case from the one that was
    // created.
    ASSERT_EQ(RegOpenKeyExA(parent, "applications\\clsid\\{a}\\inprocserver32", 0, KEY_READ, &child), ERROR_SUCCESS);
    // The default value was set under a null name and is read under an empty one: both must mean
    // the same value.
    EXPECT_EQ(query(child, ""), "/lib/one.so");
    EXPECT_EQ(query(child, "threadingmodel"), "Apartment \"quoted\" \\ back");
    EXPECT_EQ(query(child, "Other"), "<2>");
    EXPECT_EQ(query(parent, nullptr), "<2>"); // the parent has no values
    EXPECT_EQ(RegCreateKeyExA(parent, "Applications", 0, nullptr, 0, KEY_WRITE, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    // The disposition still held REG_CREATED_NEW_KEY from the first create, so this also shows
    // that the second call wrote it.
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);
    RegCloseKey(child);
    RegCloseKey(parent);
    // The same path under another root is a different key, so what was made under
    // HKEY_LOCAL_MACHINE must not show here.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Ombrix", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // The file keeps the spelling used at creation, even after the opens in other cases, and
    // writes the default value as "@".
    EXPECT_NE(text().find("[HKEY_LOCAL_MACHINE\\Software\\Ombrix\\Applications\\Clsid\\{A}\\InprocServer32]\n"
                          "@=\"/lib/one.so\"\n"),
              std::string::npos)
        << text();
}

TEST_F(Registry, QueriesReportTheSizeTheyNeed) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "K", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    set(key, "v", "12345");
    // With no buffer the call succeeds and reports the size: 5 characters and the terminator make
    // 6.
    DWORD size = 0, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(type, REG_SZ);
    char small[3];
    // The size is both input and output. It holds 6 from the call above and must be set back to
    // the real 3 bytes, or the call would be told of more room than there is.
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, nullptr, reinterpret_cast<BYTE *>(small), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    const BYTE number[4] = {1, 0, 0, 0};
    // Numbers are refused: the value types accepted here do not include REG_DWORD.
    EXPECT_EQ(RegSetValueExA(key, "n", 0, 4 /* REG_DWORD */, number, 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, AValueSetAgainReplacesTheOldOne) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "K", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    set(key, "Path", "old");
    set(key, "PATH", "new");
    // Both sets named the same value in different cases, so the later text must be the one found.
    EXPECT_EQ(query(key, "path"), "new");
    RegCloseKey(key);
}

TEST(Libraries, LoadBindAndFree) {
    EXPECT_EQ(LoadLibraryA("/no/such/library.so"), nullptr);
    // LoadLibraryA turns null away before dlopen, which would otherwise answer with a handle for
    // the program itself.
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    HMODULE m = LoadLibraryA("libm.so.6");
    ASSERT_NE(m, nullptr);
    // A second load yields the same module and raises its load count to 2, which the three
    // FreeLibrary calls at the end rely on.
    EXPECT_EQ(LoadLibraryA("libm.so.6"), m);
    auto cosine = reinterpret_cast<double (*)(double)>(GetProcAddress(m, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    // A module handle is the base address of the loaded image, so looking up the address of a
    // function inside it leads back to the same handle.
    EXPECT_EQ(win32_module_of(reinterpret_cast<const void *>(cosine)), m);
    // printf is libc's, which libm depends on: not one of libm's exports.
    EXPECT_EQ(GetProcAddress(m, "printf"), nullptr);
    EXPECT_EQ(GetProcAddress(m, "no_such_symbol"), nullptr);
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_TRUE(FreeLibrary(m));
    // Two loads were matched by two frees. The second one erased the module's entry, so the third
    // finds nothing to release.
    EXPECT_FALSE(FreeLibrary(m)); // every load given back
    EXPECT_FALSE(FreeLibrary(nullptr));
}
