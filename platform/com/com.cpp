// The COM core: GUIDs and their text form, the stock enumerator, the task allocator.
#include "platform/com/com.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

namespace {

// Turns GUIDs into text and back, enumerates a shared list of objects, and allocates memory blocks
// that components can pass to each other. Each GUID conversion goes through 16 bytes in text
// order, which keeps the text the same whatever the machine's byte order; new random identifiers
// are built from the same form. The enumerator holds a keeper object alive because its list stores
// plain pointers. The allocator is a single static object behind both CoGetMalloc and the
// CoTaskMem functions.
constexpr char hex_digits[] = "0123456789ABCDEF";

// The 16 bytes of a GUID in text order: Data1, Data2, Data3 most significant first, then
// Data4 as it stands.
void guid_bytes(REFGUID guid, std::uint8_t out[16]) {
    // Shifts of 24, 16, 8 and 0: 0x12345678 gives 12, 34, 56, 78.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(guid.Data1 >> (24 - 8 * i));
    out[4] = static_cast<std::uint8_t>(guid.Data2 >> 8);
    out[5] = static_cast<std::uint8_t>(guid.Data2);
    out[6] = static_cast<std::uint8_t>(guid.Data3 >> 8);
    out[7] = static_cast<std::uint8_t>(guid.Data3);
    for (int i = 0; i < 8; ++i)
        out[8 + i] = guid.Data4[i];
}

// The inverse of guid_bytes.
GUID guid_from_bytes(const std::uint8_t b[16]) {
    GUID g;
    // Each byte is widened first, since a byte of 0x80 or more shifted by 24 would not fit a
    // signed int.
    g.Data1 = std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
    g.Data2 = static_cast<std::uint16_t>(b[4] << 8 | b[5]);
    g.Data3 = static_cast<std::uint16_t>(b[6] << 8 | b[7]);
    std::memcpy(g.Data4, b + 8, 8);
    return g;
}

// Hex digit pairs start at these positions of the 38-character form.
constexpr int pair_at[16] = {1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35};
// The gaps in pair_at fall here: the pair at 7 fills 7 and 8, the dash takes 9, the next pair
// starts at 10. With the braces at 0 and 37 that makes 32 + 4 + 2 = 38 characters.
constexpr int dash_at[4] = {9, 14, 19, 24};
constexpr int text_length = 38;

// Fills exactly 38 characters and writes no terminator, so the caller provides the room and ends
// the text. The type parameter lets wide and narrow text share it.
template <class Char>
void guid_write(REFGUID guid, Char *text) {
    std::uint8_t bytes[16];
    guid_bytes(guid, bytes);
    text[0] = '{';
    for (int d : dash_at)
        text[d] = '-';
    for (int i = 0; i < 16; ++i) {
        text[pair_at[i]] = static_cast<Char>(hex_digits[bytes[i] >> 4]);
        text[pair_at[i] + 1] = static_cast<Char>(hex_digits[bytes[i] & 0xF]);
    }
    text[37] = '}';
}

int hex_value(OLECHAR c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Leaves *out alone unless the whole text is valid; CLSIDFromString does the clearing on failure.
bool guid_read(LPCOLESTR text, GUID *out) {
    // Looks for an early end first, so the checks at fixed positions below stay inside the string,
    // text[38] included.
    for (int i = 0; i < text_length; ++i)
        if (!text[i])
            return false;
    if (text[0] != u'{' || text[37] != u'}' || text[text_length] != 0)
        return false;
    for (int d : dash_at)
        if (text[d] != u'-')
            return false;
    std::uint8_t b[16];
    for (int i = 0; i < 16; ++i) {
        int hi = hex_value(text[pair_at[i]]), lo = hex_value(text[pair_at[i] + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // The digits 3 and F give 3 << 4 | 15 = 0x3F.
        b[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    *out = guid_from_bytes(b);
    return true;
}

// Walks the list from at_, which stays between 0 and the list's size. Clones share the list but
// move on their own.
class enum_unknown final : public com_object<IEnumUnknown> {
  public:
    enum_unknown(com_unknown_list items, IUnknown *keeper, std::size_t at, com_add_references_t add, void *context)
        : items_(std::move(items)), keeper_(keeper), at_(at), add_(add), context_(context) {}

    HRESULT Next(ULONG count, IUnknown **items, ULONG *fetched) override {
        // Without fetched a caller asking for several could not tell how many it got; with a count
        // of 1 the result code says it.
        if (!items || (!fetched && count != 1))
            return E_INVALIDARG;
        // Cannot wrap, as at_ does not pass the size. With 5 items and at_ at 3, Next(4) hands out
        // 2, moves at_ to 5 and answers S_FALSE.
        const std::size_t left = items_->size() - at_;
        const ULONG n = count < left ? count : static_cast<ULONG>(left);
        std::copy_n(items_->data() + at_, n, items);
        at_ += n;
        // One call covers the whole batch when the items count on a shared object. When nothing
        // was handed out add_ is not called, and the loop below runs zero times.
        if (add_ && n > 0)
            add_(context_, n);
        else
            for (ULONG i = 0; i < n; ++i)
                items[i]->AddRef();
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        std::size_t left = items_->size() - at_;
        // Stops at the end: with 2 items left, Skip(4) moves by 2 and answers S_FALSE.
        at_ += count < left ? count : left;
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        at_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumUnknown **out) override {
        if (!out)
            return E_POINTER;
        *out = new (std::nothrow) enum_unknown(items_, keeper_.get(), at_, add_, context_);
        // The new object's initial reference passes to the caller; its com_ptr has taken another
        // one on the keeper.
        return *out ? S_OK : E_OUTOFMEMORY;
    }

  private:
    void *com_interface(REFIID iid) override {
        if (iid == IID_IUnknown || iid == IID_IEnumUnknown)
            return static_cast<IEnumUnknown *>(this);
        return nullptr;
    }

    com_unknown_list items_;
    // The list holds plain pointers without references, so this is what keeps them valid.
    com_ptr<IUnknown> keeper_;
    std::size_t at_;
    com_add_references_t add_;
    void *context_;
};

} // namespace

int StringFromGUID2(REFGUID guid, LPOLESTR text, int size) {
    // A buffer of 38 is refused untouched, since the terminator needs a 39th place.
    if (!text || size <= text_length)
        return 0;
    guid_write(guid, text);
    text[text_length] = 0;
    return text_length + 1;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID *out) {
    if (!out)
        return E_INVALIDARG;
    if (text && guid_read(text, out))
        return NOERROR;
    *out = CLSID_NULL;
    return CO_E_CLASSSTRING;
}

std::string com_guid_text(REFGUID guid) {
    std::string text(text_length, ' ');
    guid_write(guid, text.data());
    return text;
}

HRESULT CoCreateGuid(GUID *out) {
    if (!out)
        return E_INVALIDARG;
    std::random_device source;
    std::uint8_t b[16];
    for (int i = 0; i < 16; i += 4) {
        std::uint32_t r = source();
        std::memcpy(b + i, &r, 4);
    }
    // Bytes 6 and 8 are in text order, so the 4 is the first digit of the third group: 0xB7
    // becomes 0x47. Together with the two bits set in byte 8 this fixes 6 of the 128 bits.
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40); // version 4
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80); // the standard variant
    *out = guid_from_bytes(b);
    return S_OK;
}

// The enumerator starts at the first item and shares the list instead of copying it. *out is
// cleared before items is checked, so a refusal leaves null there.
HRESULT com_enum_unknown_create(com_unknown_list items, IUnknown *keeper, IEnumUnknown **out, com_add_references_t add,
                                void *context) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!items)
        return E_INVALIDARG;
    *out = new (std::nothrow) enum_unknown(std::move(items), keeper, 0, add, context);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// ---- The task allocator ----

namespace {

// Each block carries its size in front of it, so GetSize and Realloc need no table.
constexpr std::size_t task_header = alignof(std::max_align_t);

void *task_alloc(SIZE_T bytes) {
    // Without this check the sum below could wrap and a huge request would get a tiny block.
    if (bytes > SIZE_MAX - task_header)
        return nullptr;
    auto *block = static_cast<char *>(std::malloc(task_header + bytes));
    if (!block)
        return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    // The header is as long as the strictest alignment, so the caller's data stays as well aligned
    // as malloc's own block.
    return block + task_header;
}

// Valid only for a pointer that task_alloc returned; null must be caught before.
char *task_block(void *data) { return static_cast<char *>(data) - task_header; }

SIZE_T task_size(void *data) {
    SIZE_T bytes;
    std::memcpy(&bytes, task_block(data), sizeof bytes);
    return bytes;
}

class task_allocator final : public IMalloc {
  public:
    // Adds no reference, as the counts of this static object are fixed numbers.
    HRESULT QueryInterface(REFIID iid, void **out) override {
        if (!out)
            return E_POINTER;
        *out = iid == IID_IUnknown || iid == IID_IMalloc ? static_cast<IMalloc *>(this) : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    // The allocator lives as long as the process.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    void *Alloc(SIZE_T bytes) override { return task_alloc(bytes); }
    void *Realloc(void *data, SIZE_T bytes) override {
        if (!data)
            return task_alloc(bytes);
        // Null here means the block was freed, not that memory ran out.
        if (bytes == 0) {
            Free(data);
            return nullptr;
        }
        // Moves even when shrinking: 100 bytes cut to 40 get a new block and 40 are copied. If
        // that fails the old block is still the caller's.
        void *made = task_alloc(bytes);
        if (!made)
            return nullptr;
        SIZE_T old = task_size(data);
        std::memcpy(made, data, old < bytes ? old : bytes);
        Free(data);
        return made;
    }
    void Free(void *data) override {
        if (data)
            std::free(task_block(data));
    }
    // The size asked for, without the header.
    SIZE_T GetSize(void *data) override { return data ? task_size(data) : SIZE_T(-1); }
};

task_allocator the_task_allocator;

} // namespace

HRESULT CoGetMalloc(DWORD context, IMalloc **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (context != 1)
        return E_INVALIDARG;
    *out = &the_task_allocator;
    return S_OK;
}

// Goes to the same object that CoGetMalloc hands out, so a block from either may be freed through
// the other.
void *CoTaskMemAlloc(SIZE_T bytes) { return the_task_allocator.Alloc(bytes); }
void CoTaskMemFree(void *block) { the_task_allocator.Free(block); }
