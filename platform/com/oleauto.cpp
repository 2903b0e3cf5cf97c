// OLE Automation strings and variants: BSTR, our own 16-bit string routines, VARIANT.
#include "platform/com/oleauto.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// A BSTR's block: the byte count, the characters, a zero character.
constexpr std::size_t bstr_prefix = sizeof(std::uint32_t);
constexpr UINT bstr_max_length = (UINT32_MAX - bstr_prefix - sizeof(OLECHAR)) / sizeof(OLECHAR);

void *bstr_block(BSTR text) { return reinterpret_cast<char *>(text) - bstr_prefix; }

// Freed blocks of short strings are kept per thread for the next strings of their size, as
// OLE's own string cache does: a property read hands out a new string per value. A block's
// size is its byte count's class, so the count alone tells where a freed block goes. Not under
// the address sanitizer, which is to see every block freed.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool bstr_caching = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool bstr_caching = false;
#else
constexpr bool bstr_caching = true;
#endif
#else
constexpr bool bstr_caching = true;
#endif
constexpr std::size_t bstr_step = 16, bstr_classes = 8, bstr_depth = 16;

struct bstr_cache {
    void *blocks[bstr_classes][bstr_depth];
    unsigned count[bstr_classes];
};
// The thread's cache, made by its first freed string; the word is in the static TLS block (a
// pointer: little of the space a library loaded later may take there), so reaching it costs no
// call. Closed once the thread's cache is gone: blocks go back to the heap.
[[gnu::tls_model("initial-exec")]] thread_local bstr_cache *cached = nullptr;
[[gnu::tls_model("initial-exec")]] thread_local bool cache_closed = false;

// Gives the thread's kept blocks back when it ends.
struct bstr_cache_closer {
    ~bstr_cache_closer() {
        cache_closed = true;
        bstr_cache *c = cached;
        cached = nullptr;
        for (std::size_t k = 0; c && k < bstr_classes; ++k)
            while (c->count[k] > 0)
                std::free(c->blocks[k][--c->count[k]]);
        delete c;
    }
};

// The block size of a string of that many bytes: prefix, bytes and terminator, rounded up.
std::size_t bstr_size(std::size_t bytes) {
    return (bstr_prefix + bytes + sizeof(OLECHAR) + bstr_step - 1) / bstr_step * bstr_step;
}

// A kept block for a string of that many bytes, or null when the thread keeps none of its size.
void *bstr_kept(std::size_t bytes) {
    const std::size_t k = bstr_size(bytes) / bstr_step - 1;
    bstr_cache *c = cached;
    if (bstr_caching && c && k < bstr_classes && c->count[k] > 0)
        return c->blocks[k][--c->count[k]];
    return nullptr;
}

void *bstr_take(std::size_t bytes) {
    void *block = bstr_kept(bytes);
    return block ? block : std::malloc(bstr_size(bytes));
}

// The thread's cache, made when it has none and is not closed; null when it cannot be had.
bstr_cache *thread_cache() {
    if (cached || cache_closed)
        return cached;
    thread_local bstr_cache_closer closer;
    cached = new (std::nothrow) bstr_cache{};
    return cached;
}

// Keeps the block when the thread's cache (made now if it has none) has room for its size, else
// frees it.
[[gnu::noinline]] void bstr_give_made(void *block, std::size_t k) {
    bstr_cache *c = bstr_caching && k < bstr_classes ? thread_cache() : nullptr;
    if (c && c->count[k] < bstr_depth) {
        c->blocks[k][c->count[k]++] = block;
        return;
    }
    std::free(block);
}

// Most blocks go into the cache the thread has: without a call.
void bstr_give(void *block) {
    std::uint32_t bytes;
    std::memcpy(&bytes, block, sizeof bytes);
    const std::size_t k = bstr_size(bytes) / bstr_step - 1;
    if (bstr_cache *c = cached; bstr_caching && c && k < bstr_classes && c->count[k] < bstr_depth) {
        c->blocks[k][c->count[k]++] = block;
        return;
    }
    bstr_give_made(block, k);
}

// Copies n bytes between blocks that do not overlap; up to 32 in line, as two copies of a fixed
// size that may overlap each other (most texts a property read hands out are that short).
void copy_bytes(void *to, const void *from, std::size_t n) {
    auto *d = static_cast<char *>(to);
    const auto *s = static_cast<const char *>(from);
    if (n > 32) {
        std::memcpy(d, s, n);
    } else if (n >= 16) {
        std::memcpy(d, s, 16);
        std::memcpy(d + n - 16, s + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(d, s, 8);
        std::memcpy(d + n - 8, s + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(d, s, 4);
        std::memcpy(d + n - 4, s + n - 4, 4);
    } else if (n >= 2) {
        std::memcpy(d, s, 2);
        if (n == 3)
            d[2] = s[2];
    } else if (n == 1) {
        d[0] = s[0];
    }
}

OLECHAR fold(OLECHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<OLECHAR>(c + 32) : c; }

// A SAFEARRAY held by value (not the address of a script's array variable).
bool owns_array(VARTYPE vt) { return (vt & VT_ARRAY) && !(vt & VT_BYREF); }

} // namespace

namespace {

// The string in block: its byte count, its characters (zeros without a text), a zero character.
BSTR bstr_fill(void *block, const OLECHAR *text, UINT length) {
    const std::uint32_t bytes = length * static_cast<std::uint32_t>(sizeof(OLECHAR));
    std::memcpy(block, &bytes, sizeof bytes);
    auto *chars = reinterpret_cast<BSTR>(static_cast<char *>(block) + bstr_prefix);
    if (text)
        copy_bytes(chars, text, bytes);
    else
        std::memset(chars, 0, bytes);
    chars[length] = 0;
    return chars;
}

[[gnu::noinline]] BSTR bstr_alloc_new(const OLECHAR *text, UINT length) {
    void *block = bstr_take(length * sizeof(OLECHAR));
    return block ? bstr_fill(block, text, length) : nullptr;
}

} // namespace

// A short text in a kept block without a call (most strings a property read hands out); any
// other through a call that may allocate. A short length is within a BSTR's: the short path
// does not test it.
BSTR SysAllocStringLen(const OLECHAR *text, UINT length) {
    if (text && length <= 16)
        if (void *block = bstr_kept(length * sizeof(OLECHAR)))
            return bstr_fill(block, text, length);
    if (length > bstr_max_length)
        return nullptr;
    return bstr_alloc_new(text, length);
}

BSTR SysAllocStringByteLen(const char *bytes, UINT length) {
    if (length > UINT32_MAX - bstr_prefix - sizeof(OLECHAR))
        return nullptr;
    void *block = bstr_take(length);
    if (!block)
        return nullptr;
    std::uint32_t count = length;
    std::memcpy(block, &count, sizeof count);
    char *data = static_cast<char *>(block) + bstr_prefix;
    if (bytes)
        std::memcpy(data, bytes, length);
    else
        std::memset(data, 0, length);
    std::memset(data + length, 0, sizeof(OLECHAR));
    return reinterpret_cast<BSTR>(data);
}

UINT SysStringByteLen(BSTR text) {
    if (!text)
        return 0;
    std::uint32_t bytes;
    std::memcpy(&bytes, bstr_block(text), sizeof bytes);
    return bytes;
}

BSTR SysAllocString(LPCOLESTR text) {
    if (!text)
        return nullptr;
    std::size_t n = ole_strlen(text);
    return n > bstr_max_length ? nullptr : SysAllocStringLen(text, static_cast<UINT>(n));
}

void SysFreeString(BSTR text) {
    if (text)
        bstr_give(bstr_block(text));
}

std::size_t ole_strlen(LPCOLESTR text) {
    std::size_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

int ole_stricmp(LPCOLESTR a, LPCOLESTR b) {
    static const OLECHAR empty = 0;
    if (!a)
        a = &empty;
    if (!b)
        b = &empty;
    for (;; ++a, ++b) {
        OLECHAR x = fold(*a), y = fold(*b);
        if (x != y || !x)
            return int(x) - int(y);
    }
}

bool ole_format(LPCOLESTR format, std::initializer_list<ole_format_arg> args, std::u16string *out) {
    out->clear();
    const ole_format_arg *next = args.begin();
    for (LPCOLESTR c = format; c && *c; ++c) {
        if (*c != u'%') {
            out->push_back(*c);
            continue;
        }
        ++c;
        if (*c == u'%') {
            out->push_back(u'%');
            continue;
        }
        bool number = *c == u'd';
        if ((!number && *c != u's') || next == args.end() || next->is_number != number) {
            out->clear();
            return false;
        }
        if (number) {
            std::string digits = std::to_string(next->number);
            out->append(digits.begin(), digits.end());
        } else if (next->text) {
            out->append(next->text);
        }
        ++next;
    }
    if (next != args.end()) {
        out->clear();
        return false;
    }
    return true;
}

bool ole_narrow(const OLECHAR *text, std::size_t length, std::string *out) {
    out->clear();
    if (length == 0)
        return true;
    if (!text || length > INT_MAX)
        return false;
    int n = static_cast<int>(length);
    int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, n, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return false;
    out->resize(static_cast<std::size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, n, out->data(), bytes, nullptr, nullptr);
    return true;
}

bool ole_widen(const char *text, std::size_t length, std::u16string *out) {
    out->clear();
    if (length == 0)
        return true;
    if (!text || length > INT_MAX)
        return false;
    int n = static_cast<int>(length);
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, n, nullptr, 0);
    if (units <= 0)
        return false;
    out->resize(static_cast<std::size_t>(units));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, n, out->data(), units);
    return true;
}

BSTR ole_alloc_narrow(const char *text) {
    std::u16string wide;
    if (!text || !ole_widen(text, std::strlen(text), &wide) || wide.size() > bstr_max_length)
        return nullptr;
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

void VariantInit(VARIANT *v) {
    if (!v)
        return;
    std::memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT *v) {
    if (!v)
        return E_INVALIDARG;
    switch (v->vt) {
    case VT_BSTR: SysFreeString(v->bstrVal); break;
    case VT_DISPATCH:
        if (v->pdispVal)
            v->pdispVal->Release();
        break;
    case VT_UNKNOWN:
        if (v->punkVal)
            v->punkVal->Release();
        break;
    default:
        if (owns_array(v->vt)) {
            if (v->parray)
                SafeArrayDestroy(v->parray);
        } else if (!variant_owns_nothing(v->vt)) {
            return DISP_E_BADVARTYPE;
        }
    }
    std::memset(v, 0, sizeof *v); // VariantInit, without a call through the library's table
    v->vt = VT_EMPTY;
    return S_OK;
}

HRESULT VariantCopy(VARIANT *to, const VARIANT *from) {
    if (!to || !from)
        return E_INVALIDARG;
    if (to == from)
        return S_OK;
    if (from->vt != VT_BSTR && from->vt != VT_DISPATCH && from->vt != VT_UNKNOWN && !(from->vt & VT_ARRAY) &&
        !variant_owns_nothing(from->vt))
        return DISP_E_BADVARTYPE;
    HRESULT hr = VariantClear(to);
    if (FAILED(hr))
        return hr;
    VARIANT copy = *from;
    if (owns_array(from->vt) && from->parray) {
        if (FAILED(SafeArrayCopy(from->parray, &copy.parray)))
            return E_OUTOFMEMORY;
    } else if (from->vt == VT_BSTR && from->bstrVal) {
        copy.bstrVal = SysAllocStringLen(from->bstrVal, SysStringLen(from->bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    } else if (from->vt == VT_DISPATCH && from->pdispVal) {
        from->pdispVal->AddRef();
    } else if (from->vt == VT_UNKNOWN && from->punkVal) {
        from->punkVal->AddRef();
    }
    *to = copy;
    return S_OK;
}
