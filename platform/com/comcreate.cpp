// Creation by class identifier over the registry (com.h).
#include "platform/com/com.h"

#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

using get_class_object_fn = HRESULT (*)(REFCLSID, REFIID, void **);

// Both the lookup and the registration build their path here, so a class is found under exactly
// the key it was written to.
std::string server_key(REFCLSID clsid) {
    return "Software\\Ombrix\\Applications\\Clsid\\" + com_guid_text(clsid) + "\\InprocServer32";
}

std::mutex &servers_mutex() {
    static std::mutex m;
    return m;
}

// Loaded servers by library path; they stay loaded.
std::map<std::string, HMODULE> &servers() {
    static auto *map = new std::map<std::string, HMODULE>; // never destroyed
    return *map;
}

HMODULE load_server(const std::string &library) {
    // Held across the load as well as the lookup, so two threads asking for one library cannot
    // both miss the map and load it twice.
    std::lock_guard lock(servers_mutex());
    auto found = servers().find(library);
    if (found != servers().end())
        return found->second;
    HMODULE module = LoadLibraryA(library.c_str());
    // A failed load is not remembered, so the next request for that library tries again.
    if (module)
        servers().emplace(library, module);
    return module;
}

} // namespace

// A missing key, a missing value and an empty value all give REGDB_E_CLASSNOTREG, with *library
// left empty.
HRESULT com_server_library(REFCLSID clsid, std::string *library) {
    if (!library)
        return E_POINTER;
    library->clear();
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, server_key(clsid).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return REGDB_E_CLASSNOTREG;
    DWORD size = 0;
    // The null data pointer asks for the size alone, which then sizes the buffer for the second
    // query.
    LONG rc = RegQueryValueExA(key, nullptr, nullptr, nullptr, nullptr, &size);
    std::string text(size, '\0');
    if (rc == ERROR_SUCCESS && size > 1)
        rc = RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE *>(text.data()), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || size <= 1)
        return REGDB_E_CLASSNOTREG;
    // The stored size counts the terminating NUL: a 7-character path is stored as 8 bytes and cut
    // back to 7 here.
    text.resize(size - 1);
    *library = text;
    return S_OK;
}

HRESULT com_register_server(REFCLSID clsid, const char *library) {
    if (!library || !*library)
        return E_INVALIDARG;
    char absolute[PATH_MAX];
    // An absolute path keeps the registration independent of the working directory; a name that
    // realpath cannot resolve is stored as given.
    std::string path = realpath(library, absolute) ? absolute : library;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, server_key(clsid).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return E_ACCESSDENIED;
    LONG rc = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(path.c_str()),
                             static_cast<DWORD>(path.size() + 1));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? S_OK : E_ACCESSDENIED;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void *, REFIID iid, void **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    std::string library;
    // Other contexts are refused before the registry is read, since only in-process servers are
    // handled.
    if (!(context & CLSCTX_INPROC_SERVER) || FAILED(com_server_library(clsid, &library)))
        return REGDB_E_CLASSNOTREG;
    HMODULE module = load_server(library);
    if (!module)
        return CO_E_DLLNOTFOUND;
    auto get = reinterpret_cast<get_class_object_fn>(GetProcAddress(module, "DllGetClassObject"));
    if (!get)
        return CO_E_ERRORINDLL;
    HRESULT hr = get(clsid, iid, out);
    if (FAILED(hr))
        *out = nullptr;
    return hr;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown *outer, DWORD context, REFIID iid, void **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    com_ptr<IClassFactory> factory;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, factory.put_void());
    if (FAILED(hr))
        return hr;
    // For a factory built on com_class_factory, a non-null outer requires iid to be IID_IUnknown.
    hr = factory->CreateInstance(outer, iid, out);
    if (FAILED(hr))
        *out = nullptr;
    return hr;
}

// com_class_factory::LockServer passes itself here, so each lock keeps the factory alive by one
// reference. With one client reference, a lock makes two; after the client's Release, the unlock
// drops the last and deletes the factory, so the caller must not touch the object afterwards.
HRESULT CoLockObjectExternal(IUnknown *object, BOOL lock, BOOL) {
    if (!object)
        return E_INVALIDARG;
    if (lock)
        object->AddRef();
    else
        object->Release();
    return S_OK;
}
