// The kernel32 stand-in: global memory, tick count, text helpers, modules, code pages, string
// tables, the open-file dialog.
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// Follows one block through its life. The handle is the address of a 16-byte header and the locked
// pointer is the byte just after it, which is how GlobalHandle gets from one to the other.
TEST(GlobalMemory, ZeroFilledAlignedAndFreedThroughItsHandle) {
    HGLOBAL h = GlobalAlloc(GHND, 100);
    ASSERT_NE(h, nullptr);
    auto *p = static_cast<unsigned char *>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(p[i], 0);
    // The size is the one asked for, not the room in the block: 100 bytes and the header make 116,
    // which is served from the 128-byte class.
    EXPECT_EQ(GlobalSize(h), 100u);
    EXPECT_EQ(GlobalHandle(p), h);
    // GlobalUnlock tells whether locks remain. The single lock is given back here, so the answer
    // is 0, which is not a failure.
    EXPECT_EQ(GlobalUnlock(h), 0);
    EXPECT_EQ(GlobalFree(h), nullptr);
    // The pointer serves just as a number here. GlobalHandle finds the header marked as freed; the
    // slab around it stays allocated, so that header can still be read.
    EXPECT_EQ(GlobalHandle(p), nullptr); // gone
}

TEST(GlobalMemory, ForeignAddressesHaveNoHandle) {
    void *foreign = std::malloc(64);
    int local = 0;
    // Slabs and large blocks take whole 64 KiB units, so memory from malloc or the stack lies in
    // units the table does not list. The lookup ends there, without reading the memory before the
    // address.
    EXPECT_EQ(GlobalHandle(foreign), nullptr);
    EXPECT_EQ(GlobalHandle(&local), nullptr);
    // Addresses below 16 are turned away first, since stepping back over a header would wrap
    // around.
    EXPECT_EQ(GlobalHandle(nullptr), nullptr);
    std::free(foreign);
}

TEST(GlobalMemory, FreedInteriorAndForeignHandlesAreRefused) {
    HGLOBAL h = GlobalAlloc(0, 40);
    ASSERT_NE(h, nullptr);
    auto *p = static_cast<char *>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    // 40 bytes and the header make 56, so the block is of the 64-byte class. A header for p + 1
    // would start 1 byte into the block, which is no multiple of 64, and is refused before its
    // contents are looked at.
    EXPECT_EQ(GlobalHandle(p + 1), nullptr);
    EXPECT_EQ(GlobalHandle(p + 32), nullptr); // where a neighbour's bytes may start
    EXPECT_EQ(GlobalFree(h), nullptr);
    // A refused GlobalFree gives the handle back, a successful one null. The first free changed
    // the header's mark, and the second one sees that.
    EXPECT_EQ(GlobalFree(h), h); // twice
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalUnlock(h), 0);
    // Zero is also the size of a live block of no bytes, so it does not by itself prove that a
    // handle is bad.
    EXPECT_EQ(GlobalSize(h), 0u);

    char *foreign = static_cast<char *>(std::malloc(256));
    // The known fill lets the count after the loop show that none of the refused calls wrote a
    // header field or a list link into memory that isn't theirs.
    std::memset(foreign, 'x', 256);
    // Offsets of 16 and 64 are places where a header could well lie by alignment, so the refusal
    // has to come from the unit table.
    for (char *at : {foreign, foreign + 16, foreign + 64}) {
        auto as_handle = reinterpret_cast<HGLOBAL>(at);
        EXPECT_EQ(GlobalFree(as_handle), as_handle);
        EXPECT_EQ(GlobalLock(as_handle), nullptr);
        EXPECT_EQ(GlobalSize(as_handle), 0u);
        EXPECT_EQ(GlobalHandle(at), nullptr);
    }
    EXPECT_EQ(std::count(foreign, foreign + 256, 'x'), 256);
    std::free(foreign);
}

TEST(GlobalMemory, EverySizeRoundTrips) {
    // The sizes sit on both sides of the limits. 16 bytes and the header just fill the 32-byte
    // class; 32752 make 32768, the largest class; 32753 go one byte past it and become an
    // allocation of their own, rounded up to whole 64 KiB units.
    for (SIZE_T bytes : {SIZE_T(0), SIZE_T(1), SIZE_T(16), SIZE_T(100), SIZE_T(4000), SIZE_T(32752), SIZE_T(32753),
                         SIZE_T(70000), SIZE_T(1) << 20}) {
        // Names the size in the message of a failed check, since the loop runs the same checks for
        // each one.
        SCOPED_TRACE(bytes);
        HGLOBAL h = GlobalAlloc(GHND, bytes);
        ASSERT_NE(h, nullptr);
        auto *p = static_cast<unsigned char *>(GlobalLock(h));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
        EXPECT_EQ(std::count(p, p + bytes, 0), static_cast<long>(bytes));
        // Writes the full size asked for; the header must survive it, as the size and handle
        // checks below read it again.
        std::memset(p, 0xab, bytes);
        EXPECT_EQ(GlobalSize(h), bytes);
        EXPECT_EQ(GlobalHandle(p), h);
        EXPECT_EQ(GlobalUnlock(h), 0);
        EXPECT_EQ(GlobalFree(h), nullptr);
        EXPECT_EQ(GlobalHandle(p), nullptr);
        // For a large block the header's memory has been given back by now. The unit's table entry
        // was cleared first, so the second free is refused without reading it.
        EXPECT_EQ(GlobalFree(h), h);
    }
    // A freed block handed out again is zero-filled again.
    HGLOBAL a = GlobalAlloc(GHND, 48);
    // Blocks of 48 bytes are of the 64-byte class. The freeing thread puts a block at the head of
    // its list and the next allocation of that class takes the head, so b gets the block just
    // filled with 0xcd and must be cleared anew.
    std::memset(GlobalLock(a), 0xcd, 48);
    GlobalFree(a);
    HGLOBAL b = GlobalAlloc(GHND, 48);
    auto *q = static_cast<unsigned char *>(GlobalLock(b));
    EXPECT_EQ(std::count(q, q + 48, 0), 48);
    GlobalFree(b);
}

// Blocks made by one thread and freed by another, by threads that end meanwhile: each keeps its
// own bytes while in use, and none is handed out twice.
TEST(GlobalMemory, BlocksPassBetweenThreads) {
    constexpr int BLOCKS = 2000;
    std::vector<HGLOBAL> made(BLOCKS);
    std::thread maker([&] {
        for (int i = 0; i < BLOCKS; ++i) {
            // Sizes run from 24 to 223 bytes, which with the header spreads the blocks over the
            // classes of 64, 128 and 256 bytes.
            made[i] = GlobalAlloc(0, 24 + i % 200);
            // A failed allocation is left null here and is caught for the odd blocks by the
            // ASSERT_NE below, where GlobalLock of null gives null.
            if (made[i])
                std::memset(GlobalLock(made[i]), i % 251, 24 + i % 200);
        }
    });
    // When the maker ends, the unused blocks of its slabs go to the shared lists, while the blocks
    // it handed out stay in use. Joining here also makes its writes visible to what follows.
    maker.join();
    std::vector<HGLOBAL> again(BLOCKS);
    std::thread freer([&] {
        // Frees every second block, so that in the maker's slabs the freed ones lie among those
        // still in use.
        for (int i = 0; i < BLOCKS; i += 2)
            EXPECT_EQ(GlobalFree(made[i]), nullptr);
        // Takes 2000 blocks although 1000 were freed, so the thread uses up its own lists and has
        // to go on to the shared ones or to new slabs. They are zero-filled, which would wipe the
        // pattern of a block wrongly handed out again.
        for (int i = 0; i < BLOCKS; ++i)
            again[i] = GlobalAlloc(GHND, 24 + i % 200);
    });
    freer.join();
    for (int i = 1; i < BLOCKS; i += 2) {
        auto *p = static_cast<unsigned char *>(GlobalLock(made[i]));
        ASSERT_NE(p, nullptr);
        // The fill is i % 251 and the size 24 + i % 200. The two periods differ, so blocks of
        // equal size mostly carry different bytes, and one overwritten by another shows.
        EXPECT_EQ(std::count(p, p + 24 + i % 200, i % 251), 24 + i % 200) << i;
    }
    // Collects the handles in use now: the 2000 new ones and the 1000 odd old ones. The even old
    // ones are left out, because their addresses may rightly appear again among the new.
    std::vector<HGLOBAL> all(again);
    for (int i = 1; i < BLOCKS; i += 2)
        all.push_back(made[i]);
    std::sort(all.begin(), all.end());
    // After sorting, a block handed out twice would stand next to itself.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    // The odd blocks were locked twice and not unlocked; GlobalFree does not look at the lock
    // count.
    for (HGLOBAL h : all)
        EXPECT_EQ(GlobalFree(h), nullptr);
}

// A thread that only frees blocks made elsewhere gives them to the next thread when it ends.
TEST(GlobalMemory, AThreadThatOnlyFreesHandsItsBlocksOn) {
    // With the header, 12000 bytes fall in the 16384-byte class, four blocks to a slab. Six blocks
    // take two slabs, and the two left over stay on this thread's own list, where the threads
    // below can't get at them.
    constexpr int BLOCKS = 6;
    constexpr SIZE_T BYTES = 12000; // a size class no other test uses
    std::vector<void *> made(BLOCKS);
    for (void *&p : made)
        ASSERT_NE(p = GlobalAllocPtr(GHND, BYTES), nullptr);
    // This thread allocates nothing, so its list of the class starts with the first free, and that
    // must also register the handover at its end. The join returns after the handover is done.
    std::thread([&] {
        for (void *p : made)
            EXPECT_TRUE(GlobalFreePtr(p));
    }).join();
    std::vector<void *> again(BLOCKS);
    // Its own list is empty, so it takes the shared list of the class whole. That holds just the
    // six blocks freed above, so no new slab is needed.
    std::thread([&] {
        for (void *&p : again)
            p = GlobalAllocPtr(GHND, BYTES);
    }).join();
    // Free lists give back the latest block first, so the order may differ; the test is about the
    // same set of addresses.
    std::sort(made.begin(), made.end());
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, made);
    for (void *p : again)
        EXPECT_TRUE(GlobalFreePtr(p));
}

TEST(GlobalMemory, ByAddressAllocatedLockedAndFreed) {
    for (SIZE_T bytes : {SIZE_T(0), SIZE_T(1), SIZE_T(100), SIZE_T(32752), SIZE_T(70000)}) {
        SCOPED_TRACE(bytes);
        auto *p = static_cast<unsigned char *>(GlobalAllocPtr(GHND, bytes));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
        EXPECT_EQ(std::count(p, p + bytes, 0), static_cast<long>(bytes));
        HGLOBAL h = GlobalHandle(p);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GlobalSize(h), bytes);
        // The lock count goes from 1 to 2 here and returns to 1 below, so GlobalUnlock answers
        // nonzero, unlike in the tests that use GlobalAlloc.
        EXPECT_EQ(GlobalLock(h), p);
        EXPECT_EQ(GlobalUnlock(h), 1); // still locked once, by GlobalAllocPtr
        // Frees the block although one lock is left: the pointer call needs no unlock before it.
        EXPECT_TRUE(GlobalFreePtr(p));
        EXPECT_EQ(GlobalHandle(p), nullptr);
        EXPECT_FALSE(GlobalFreePtr(p)); // twice
    }
    char *foreign = static_cast<char *>(std::malloc(256));
    std::memset(foreign, 'x', 256);
    for (const char *at : {foreign, foreign + 16, foreign + 64})
        EXPECT_FALSE(GlobalFreePtr(at));
    // The refused frees must leave the foreign bytes as they were.
    EXPECT_EQ(std::count(foreign, foreign + 256, 'x'), 256);
    std::free(foreign);
    EXPECT_FALSE(GlobalFreePtr(nullptr));
    int local = 0;
    EXPECT_FALSE(GlobalFreePtr(&local));
}

TEST(TickCount, NeverGoesBack) {
    DWORD a = GetTickCount();
    DWORD b = GetTickCount();
    // Equal is allowed, since both calls may fall within the same millisecond.
    EXPECT_LE(a, b);
}

TEST(TextHelpers, BehaveAsTheCLibrary) {
    char buf[16];
    lstrcpyA(buf, "ab");
    lstrcatA(buf, "cd");
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(lstrlenA(buf), 4);
    // Here the helper differs from strlen: null counts as an empty text.
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_LT(lstrcmpA("ab", "b"), 0);
    EXPECT_EQ(lstrcmpA("ab", "ab"), 0);
}

TEST(ModuleHandle, NamesTheFileThatHoldsAnAddress) {
    // A function's address stands for the library that holds it, so the test needs no library name
    // or path.
    HMODULE m = win32_module_of(reinterpret_cast<const void *>(&GetTickCount));
    ASSERT_NE(m, nullptr);
    char path[512];
    EXPECT_GT(GetModuleFileNameA(m, path, sizeof path), 0u);
}

namespace {
// Its address is what matters: it lies in the test program's own image, against which the handle
// for a null name is compared.
int in_the_program() { return 1; }
} // namespace

TEST(ModuleHandle, NullNameIsTheProgram) {
    HMODULE program = GetModuleHandleA(nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program, win32_module_of(reinterpret_cast<const void *>(&in_the_program)));
    // GetModuleHandleA does not search by name: a name that isn't null gives null.
    EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
}

TEST(CodePages, Utf8AndUtf16BothWays) {
    const char *text = "DN50 \xc3\xb8 \xf0\x9f\x94\xa7";                  // a letter o with a stroke, a wrench
    // A size of 0 asks for the count alone. Five units for "DN50 ", one for the o, one for the
    // space, a surrogate pair for the wrench and the terminator make 10.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0), 10); // terminator counted
    WCHAR wide[16];
    // CP_ACP is taken as UTF-8 too, so the result must match the count above.
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 16), 10);
    EXPECT_EQ(std::u16string(wide), u"DN50 \u00f8 \U0001F527");
    // The terminator is what doesn't fit. The nine units before it have been written again with
    // the same values by then, so the text in wide is still whole for the conversion back.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 9), 0); // too small
    char back[32];
    // In bytes it is 5 for "DN50 ", 2 for the o, 1 for the space, 4 for the wrench and 1 for the
    // terminator: 13.
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, back, 32, nullptr, nullptr), 13);
    EXPECT_STREQ(back, text);
    // With a length given, just those units are converted and no terminator is added or counted,
    // so "DN50" gives 4.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, 4, nullptr, 0, nullptr, nullptr), 4);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, text, -1, wide, 16), 0); // unknown code page
}

TEST(CodePages, InvalidInputIsReplacedOrRefused) {
    // The literal is split because "\xffb" would be read as one hexadecimal escape.
    const char bad[] = "a\xff"
                       "b";
    WCHAR wide[8];
    // The bad byte becomes a single replacement unit and decoding goes on at the next byte, so 3
    // bytes give 3 units and the b is kept.
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, bad, 3, wide, 8), 3);
    EXPECT_EQ(wide[1], 0xFFFD);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bad, 3, wide, 8), 0);
    // A high surrogate must be followed by a low one. Here a plain letter follows, so the
    // surrogate alone is invalid and the b is still converted by itself.
    const WCHAR lone[] = {u'a', 0xD800, u'b'};
    char narrow[16];
    // The replacement character takes 3 bytes in UTF-8: 1 + 3 + 1 = 5.
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, 3, narrow, 16, nullptr, nullptr), 5);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 3, narrow, 16, nullptr, nullptr), 0);
}

TEST(WideToMultibyte, CodesUpTo255AreTheirBytesLargerOnesFail) {
    // Built from numbers because the function works on codes: 233 and 255 must come out as one
    // byte each, not as UTF-8 pairs.
    const char16_t latin[] = {u'A', 233, 255, 0x7F, 0};
    char out[8];
    std::memset(out, 'x', sizeof out);
    ASSERT_EQ(wcstombs(out, latin, sizeof out), 4u);
    EXPECT_EQ(std::string(out), "A\xE9\xFF\x7F");
    // Without an output the size is ignored and the characters are counted up to the terminator.
    EXPECT_EQ(wcstombs(nullptr, latin, 0), 4u);
    // At most size bytes, and no terminator when they fill the output.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(wcstombs(out, latin, 2), 2u);
    EXPECT_EQ(out[2], 'x');
    const char16_t wide[] = {u'A', 0x100, 0};
    // Refused at the second character, after the first has been written, so the output isn't to be
    // used after a failure.
    EXPECT_EQ(wcstombs(out, wide, sizeof out), static_cast<std::size_t>(-1));
    EXPECT_EQ(wcstombs(nullptr, wide, 0), static_cast<std::size_t>(-1));
}

TEST(StringTable, LoadsByIdAndTruncates) {
    // Static, because registering a table stores the pointer and not a copy: the entries must
    // outlive the registration.
    static const win32_string_resource table[] = {{0, u"systblspaces"}, {8, u"syssynonyms"}};
    HMODULE module = win32_module_of(reinterpret_cast<const void *>(&GetTickCount));
    win32_set_string_table(module, table, 2);
    WCHAR buffer[41];
    // The answer counts the characters without the terminator, while the size passed in includes
    // it.
    EXPECT_EQ(LoadStringW(module, 8, buffer, 41), 11);
    EXPECT_EQ(std::u16string(buffer), u"syssynonyms");
    // An unknown id gives 0 and still empties the buffer, so the text of the load before can't be
    // taken for the answer.
    EXPECT_EQ(LoadStringW(module, 4, buffer, 41), 0);
    EXPECT_EQ(buffer[0], 0);
    // Room for 4 units leaves 3 for the text. The id 0 is an ordinary one here, not a sign for
    // "none".
    EXPECT_EQ(LoadStringW(module, 0, buffer, 4), 3);
    EXPECT_EQ(std::u16string(buffer), u"sys");
    EXPECT_EQ(LoadStringW(nullptr, 0, buffer, 41), 0);
    // Drops the pointer to this test's table, so later lookups in this module find nothing.
    win32_set_string_table(module, nullptr, 0);
    EXPECT_EQ(LoadStringW(module, 0, buffer, 41), 0);
}

namespace {

// At namespace level, because the listener is a plain function pointer and can't carry a test
// object along.
std::u16string listened;
// Copies the path, so the tests may look at it whatever happens to the dialog's buffer afterwards.
void listen(LPCWSTR path) { listened = path; }

// Every dialog test starts from the environment's answer and ends without hooks.
class OpenFileDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        unsetenv("VTD_OPEN_DOCUMENT");
        // Null removes the hook's answer, so the environment decides again; an empty string would
        // mean a cancelled dialog.
        win32_set_open_file_answer(nullptr);
        win32_set_open_file_listener(&listen);
        listened.clear();
        dialog_ = OPENFILENAMEW{};
        dialog_.lStructSize = sizeof dialog_;
        // Pairs of label and pattern, separated by zeros; the literal's own terminator adds the
        // second zero that ends the list.
        dialog_.lpstrFilter = u"Vantrel Files (*.VTD)\0*.VTD\0All Files (*.*)\0*.*\0";
        dialog_.nFilterIndex = 1;
        // The dialog writes into the fixture's array. Its size below is counted in units,
        // terminator included, and must match the array.
        dialog_.lpstrFile = file_;
        dialog_.nMaxFile = 256;
        dialog_.Flags = OFN_HIDEREADONLY | OFN_NONETWORKBUTTON;
    }
    // The listener, the answer and the environment belong to the whole process, so they are put
    // back even when a test stopped early at an ASSERT.
    void TearDown() override {
        unsetenv("VTD_OPEN_DOCUMENT");
        win32_set_open_file_answer(nullptr);
        win32_set_open_file_listener(nullptr);
    }
    WCHAR file_[256] = {};
    OPENFILENAMEW dialog_;
};

} // namespace

TEST_F(OpenFileDialog, AnswersTheEnvironmentsDocument) {
    setenv("VTD_OPEN_DOCUMENT", "/data/plants/north.vtd", 1);
    WCHAR title[16];
    dialog_.lpstrFileTitle = title;
    dialog_.nMaxFileTitle = 16;
    ASSERT_TRUE(GetOpenFileNameW(&dialog_));
    EXPECT_EQ(std::u16string(file_), u"/data/plants/north.vtd");
    // Both offsets count from the start of the path: "/data/plants/" is 13 units long, and
    // "north." adds 6, which puts the extension at 19, after the dot.
    EXPECT_EQ(dialog_.nFileOffset, 13);
    EXPECT_EQ(dialog_.nFileExtension, 19);
    EXPECT_EQ(std::u16string(title), u"north.vtd");
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(listened, u"/data/plants/north.vtd");
}

TEST_F(OpenFileDialog, UnsetOrEmptyIsCancelled) {
    EXPECT_FALSE(GetOpenFileNameW(&dialog_));
    // False together with error 0 means that the user cancelled; a real failure leaves a code
    // here.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    setenv("VTD_OPEN_DOCUMENT", "", 1);
    EXPECT_FALSE(GetOpenFileNameW(&dialog_));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_TRUE(listened.empty());
}

TEST_F(OpenFileDialog, TheTestHookWinsOverTheEnvironment) {
    setenv("VTD_OPEN_DOCUMENT", "env.vtd", 1);
    win32_set_open_file_answer("hook.vtd");
    ASSERT_TRUE(GetOpenFileNameW(&dialog_));
    EXPECT_EQ(std::u16string(file_), u"hook.vtd");
    // Without a slash the whole path is the file name.
    EXPECT_EQ(dialog_.nFileOffset, 0);
    // An empty answer cancels and doesn't fall through to the variable, which is still set; null
    // on the next step does bring it back.
    win32_set_open_file_answer("");
    EXPECT_FALSE(GetOpenFileNameW(&dialog_));
    win32_set_open_file_answer(nullptr);
    ASSERT_TRUE(GetOpenFileNameW(&dialog_));
    EXPECT_EQ(std::u16string(file_), u"env.vtd");
}

TEST_F(OpenFileDialog, APathLongerThanTheBufferIsRefused) {
    win32_set_open_file_answer("abcdefgh.vtd");
    // The path has 12 characters and needs 13 units with its terminator, so this is one too few,
    // and 13 below is just enough.
    dialog_.nMaxFile = 12; // room for 11 characters
    EXPECT_FALSE(GetOpenFileNameW(&dialog_));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    // On this failure the first unit of the buffer carries the size needed, terminator included,
    // instead of text.
    EXPECT_EQ(file_[0], 13);
    // The listener hears of accepted paths, so a refusal must not reach it.
    EXPECT_TRUE(listened.empty());
    dialog_.nMaxFile = 13;
    EXPECT_TRUE(GetOpenFileNameW(&dialog_));
    dialog_.lpstrFile = nullptr;
    EXPECT_FALSE(GetOpenFileNameW(&dialog_));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
    EXPECT_FALSE(GetOpenFileNameW(nullptr));
}

TEST(MemoryProbes, TellMappedFromUnmappedAndReadOnly) {
    int word = 7;
    EXPECT_FALSE(IsBadReadPtr(&word, 4));
    EXPECT_FALSE(IsBadWritePtr(&word, 4));
    EXPECT_EQ(word, 7); // the write probe keeps the value
    // Longer than the 4096 bytes the probe moves at a time, so it goes in three rounds: 4096, 4096
    // and 1808 bytes.
    std::vector<char> big(10000, 'x');
    EXPECT_FALSE(IsBadWritePtr(big.data(), big.size()));
    EXPECT_TRUE(IsBadReadPtr(nullptr, 4));
    EXPECT_TRUE(IsBadWritePtr(nullptr, 4));
    // Protection applies to whole pages, so the two mappings are one page each.
    long page = sysconf(_SC_PAGESIZE);
    void *none = mmap(nullptr, page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    void *ro = mmap(nullptr, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(none, MAP_FAILED);
    ASSERT_NE(ro, MAP_FAILED);
    EXPECT_TRUE(IsBadReadPtr(none, 4));
    EXPECT_FALSE(IsBadReadPtr(ro, 4));
    // The write probe first reads the bytes into the pipe, which works here, and fails when it
    // puts them back into the read-only page.
    EXPECT_TRUE(IsBadWritePtr(ro, 4));
    // With no bytes to test, a valid address passes; null is refused before the length is looked
    // at.
    EXPECT_FALSE(IsBadReadPtr(&word, 0));
    EXPECT_FALSE(IsBadReadPtr(ro, 8)); // the pipe is left clean: later probes still work
    munmap(none, page);
    munmap(ro, page);
}

TEST(LastError, BelongsToTheCallingThread) {
    SetLastError(1234);
    // Starts at a value other than 0, so the check below shows that the thread really stored what
    // it saw.
    DWORD seen = 1;
    std::thread([&] {
        seen = GetLastError();
        SetLastError(99);
    }).join();
    EXPECT_EQ(seen, 0u) << "a thread starts at 0";
    // The 99 set by the other thread must not replace this thread's code.
    EXPECT_EQ(GetLastError(), 1234u);
}

TEST(Environment, AVariableIsFoundInAnyCaseAndTheSizeRuleHolds) {
    setenv("ZOR_ENV_TEST", "abc", 1);
    char buffer[8] = "xxxxxxx";
    // Success returns the length without the terminator, so 3 for "abc"; the too-small case below
    // returns 4, with it.
    EXPECT_EQ(GetEnvironmentVariableA("zor_env_test", buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "abc");
    // Too small: the size needed with the terminator, the buffer untouched.
    char small[3] = {'q', 'q', 'q'};
    EXPECT_EQ(GetEnvironmentVariableA("ZOR_ENV_TEST", small, sizeof small), 4u);
    EXPECT_EQ(small[0], 'q');
    EXPECT_EQ(GetEnvironmentVariableA("ZOR_ENV_TEST", nullptr, 0), 4u);
    // One letter short of the variable's name: a match requires the equals sign right after the
    // length compared.
    EXPECT_EQ(GetEnvironmentVariableA("ZOR_ENV_TES", buffer, sizeof buffer), 0u);
    unsetenv("ZOR_ENV_TEST");
    // Cleared first, so that the code checked below must come from the failed lookup.
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableA("ZOR_ENV_TEST", buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);

    // An exact match wins over one in another case.
    setenv("ZOR_Env_Two", "mixed", 1);
    // The other spelling was set first, so a search that ignored case from the start could come
    // upon it before this one.
    setenv("zor_env_two", "lower", 1);
    // Both values have 5 letters, so the length can't tell them apart; the comparison of the text
    // below does.
    EXPECT_EQ(GetEnvironmentVariableA("zor_env_two", buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "lower");
    unsetenv("ZOR_Env_Two");
    unsetenv("zor_env_two");
}
