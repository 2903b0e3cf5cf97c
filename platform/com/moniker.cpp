// File monikers, bind contexts, the running-object table and the class of a file.
#include "platform/com/com.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace {

// Names objects by file path and finds them again, and tells which class a file belongs to. A file
// moniker carries only its path, and its display name is the key under which the running-object
// table files an object; lookups compare that text, not the moniker's address. GetClassFile stands
// apart from the table and goes from the file's extension through the registry to a CLSID.
std::u16string wide_text(LPCOLESTR text) { return text ? std::u16string(text) : std::u16string(); }

std::string narrow(const std::u16string &text) {
    // WideCharToMultiByte treats a length of 0 as an error, so empty text is answered here.
    if (text.empty())
        return {};
    LPCWSTR units = text.c_str();
    // The first call only measures. With an explicit length the terminator is not counted, so size
    // is exactly the length of the result.
    int size = WideCharToMultiByte(CP_ACP, 0, units, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, units, static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

LPOLESTR task_copy(const std::u16string &text) {
    // The block has room for the terminator: "ab" takes 3 units, 6 bytes. Whoever receives it
    // frees it with CoTaskMemFree, as key_of does.
    auto *out = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (out)
        std::copy(text.c_str(), text.c_str() + text.size() + 1, out);
    return out;
}

class bind_context final : public com_object<IBindCtx> {
    void *com_interface(REFIID iid) override {
        return iid == IID_IUnknown || iid == IID_IBindCtx ? static_cast<IBindCtx *>(this) : nullptr;
    }
};

class file_moniker final : public com_object<IMoniker> {
  public:
    explicit file_moniker(std::u16string path) : path_(std::move(path)) {}
    HRESULT GetDisplayName(IBindCtx *, IMoniker *, LPOLESTR *name) override {
        if (!name)
            return E_POINTER;
        *name = task_copy(path_);
        return *name ? S_OK : E_OUTOFMEMORY;
    }

  private:
    void *com_interface(REFIID iid) override {
        return iid == IID_IUnknown || iid == IID_IMoniker ? static_cast<IMoniker *>(this) : nullptr;
    }
    std::u16string path_;
};

// Works with any IMoniker, since it asks only for the display name. On failure *key is left as it
// was.
HRESULT key_of(IMoniker *moniker, std::u16string *key) {
    if (!moniker)
        return E_INVALIDARG;
    LPOLESTR name = nullptr;
    HRESULT hr = moniker->GetDisplayName(nullptr, nullptr, &name);
    if (FAILED(hr))
        return hr;
    *key = wide_text(name);
    CoTaskMemFree(name);
    return S_OK;
}

// The table lives as long as the process; its entries hold their objects.
class running_object_table final : public IRunningObjectTable {
  public:
    HRESULT QueryInterface(REFIID iid, void **out) override {
        if (!out)
            return E_POINTER;
        *out = iid == IID_IUnknown || iid == IID_IRunningObjectTable ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    // The counts are fixed because the table is not reference counted; QueryInterface can
    // therefore hand out this without an AddRef.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT Register(DWORD, IUnknown *object, IMoniker *name, DWORD *cookie) override {
        if (!object || !cookie)
            return E_INVALIDARG;
        std::u16string key;
        // The name is read before locking: GetDisplayName may be a caller's own code, and if it
        // came back into the table it would block on the mutex.
        HRESULT hr = key_of(name, &key);
        if (FAILED(hr))
            return hr;
        // Cookies count up from 1, and their order is the order of registration, which GetObject
        // relies on.
        std::lock_guard lock(mutex_);
        *cookie = ++last_cookie_;
        entries_[*cookie] = {key, com_ptr<IUnknown>(object)};
        return S_OK;
    }
    HRESULT Revoke(DWORD cookie) override {
        // Declared before the lock so that it is destroyed after it: the object's Release, which
        // may run its destructor, happens with the mutex free.
        com_ptr<IUnknown> released;
        std::lock_guard lock(mutex_);
        auto found = entries_.find(cookie);
        if (found == entries_.end())
            return E_INVALIDARG;
        released = std::move(found->second.object);
        entries_.erase(found);
        return S_OK;
    }
    HRESULT IsRunning(IMoniker *name) override {
        com_ptr<IUnknown> object;
        HRESULT hr = GetObject(name, object.put());
        // MK_E_UNAVAILABLE is itself a failure code, so it is tested before FAILED; otherwise "not
        // running" would come back as an error.
        return hr == MK_E_UNAVAILABLE ? S_FALSE : FAILED(hr) ? hr : S_OK;
    }
    HRESULT GetObject(IMoniker *name, IUnknown **object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        std::u16string key;
        HRESULT hr = key_of(name, &key);
        if (FAILED(hr))
            return hr;
        std::lock_guard lock(mutex_);
        // Walks from the highest cookie down, so the latest registration of a name wins: with
        // cookies 1 and 2 under one key, 2 is returned, and 1 again once 2 is revoked. The
        // comparison is exact, so "A.doc" and "a.doc" are different names.
        for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry)
            if (entry->second.key == key) {
                *object = com_ptr<IUnknown>(entry->second.object).detach();
                return S_OK;
            }
        return MK_E_UNAVAILABLE;
    }

  private:
    struct entry {
        std::u16string key;
        com_ptr<IUnknown> object;
    };
    std::mutex mutex_;
    DWORD last_cookie_ = 0;
    std::map<DWORD, entry> entries_;
};

// The default value of HKEY_CLASSES_ROOT\key, or empty.
std::string classes_root_text(const std::string &key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return {};
    // A value longer than this buffer makes the query fail and reads as empty, the same as a
    // missing key.
    char text[256] = {};
    DWORD size = sizeof text;
    LONG status = RegQueryValueExA(opened, nullptr, nullptr, nullptr, reinterpret_cast<BYTE *>(text), &size);
    RegCloseKey(opened);
    return status == ERROR_SUCCESS ? std::string(text) : std::string();
}

} // namespace

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR *text) {
    if (!text)
        return E_INVALIDARG;
    // A GUID's text is 38 characters (32 digits, 4 hyphens, 2 braces), and the terminator makes
    // 39.
    OLECHAR buffer[39];
    StringFromGUID2(clsid, buffer, 39);
    *text = task_copy(wide_text(buffer));
    return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT CreateBindCtx(DWORD, IBindCtx **out) {
    if (!out)
        return E_INVALIDARG;
    *out = new (std::nothrow) bind_context;
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CreateFileMoniker(LPCOLESTR path, IMoniker **out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    std::u16string text = wide_text(path);
    // A null path has become empty text by now, so both are refused, with *out already null.
    if (text.empty())
        return E_INVALIDARG;
    *out = new (std::nothrow) file_moniker(std::move(text));
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT GetRunningObjectTable(DWORD reserved, IRunningObjectTable **out) {
    if (!out || reserved != 0)
        return E_INVALIDARG;
    static auto *table = new running_object_table; // never destroyed
    *out = table;
    return S_OK;
}

HRESULT GetClassFile(LPCOLESTR path, CLSID *clsid) {
    if (!clsid)
        return E_INVALIDARG;
    *clsid = CLSID_NULL;
    std::string file = narrow(wide_text(path));
    // Opened only to see that it can be; nothing is read. An unreadable file is thus reported
    // before its extension is looked at.
    std::FILE *opened = file.empty() ? nullptr : std::fopen(file.c_str(), "rb");
    if (!opened)
        return MK_E_CANTOPENFILE;
    std::fclose(opened);
    // Searching for either character finds a dot only in the last path component: "a/b.doc" gives
    // ".doc", while in "a.d/b" the slash comes last and there is no extension.
    std::size_t dot = file.find_last_of("./");
    if (dot == std::string::npos || file[dot] != '.')
        return MK_E_INVALIDEXTENSION;
    // Two lookups: the extension, dot included, names a program key, and that key's CLSID subkey
    // holds the class as text.
    std::string program = classes_root_text(file.substr(dot));
    std::string text = program.empty() ? std::string() : classes_root_text(program + "\\CLSID");
    if (text.empty())
        return MK_E_INVALIDEXTENSION;
    std::u16string units(text.begin(), text.end());
    // Parsed into a local so that *clsid stays CLSID_NULL when the text is no CLSID.
    CLSID found;
    if (FAILED(CLSIDFromString(units.c_str(), &found)))
        return MK_E_INVALIDEXTENSION;
    *clsid = found;
    return S_OK;
}
