// The extension helper: extensions attached to hosts by class identifier, style interfaces
// served by registered extensions.
#include "platform/framework/helper.h"
#include "platform/framework/internal.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace {

// Keeps one process-wide table that ties extensions to hosts, and reads and writes the registry
// entries that say which extension class serves an interface. Interface queries resolve a class
// from the registry, then go through ZHelperComponentInterface to ZHelperGetExtension, which
// returns the attached extension or creates and attaches one. Extensions made here carry two
// references owned by the table, given back by ZHelperReleaseHost; those that attached themselves
// are listed without a reference. The mutex guards the table alone and is not recursive, so calls
// that may come back into these functions, such as Attach and the final Release, run outside it.
std::mutex &helper_mutex() {
    static std::mutex m;
    return m;
}

// One extension attached to a host. created holds the creation reference of an extension
// that the helper made (its attachment), else null.
struct attachment {
    IUnknown *host;      // the host's identity, no reference
    IUnknown *extension; // as the extension gave itself to ZHelperAttach
    CLSID clsid;         // what its IZExtension answered then
    IUnknown *created;
};

// Callers hold helper_mutex for as long as they use the list or a pointer into it, since push_back
// and erase can move the elements.
std::vector<attachment> &attachments() {
    static auto *list = new std::vector<attachment>; // never destroyed
    return *list;
}

// An extension without IZExtension gets CLSID_NULL and can still be listed. This calls into the
// extension, so ZHelperAttach runs it before taking the lock.
CLSID class_of(IUnknown *extension) {
    com_ptr<IZExtension> face;
    CLSID cls = CLSID_NULL;
    if (SUCCEEDED(extension->QueryInterface(IID_IZExtension, face.put_void())) && face)
        face->GetClassId(&cls);
    return cls;
}

// Compares host by pointer, so callers pass the result of identity_of and not just any interface
// of the host. The first match wins.
attachment *find_attached(IUnknown *host, REFCLSID clsid) {
    for (attachment &a : attachments())
        if (a.host == host && a.clsid == clsid)
            return &a;
    return nullptr;
}

// Creates an extension standing alone and attaches it to host; the helper keeps the creation
// reference and the attachment's.
HRESULT create_extension(REFCLSID clsid, IUnknown *host, IUnknown *id, IUnknown **out) {
    com_ptr<IUnknown> made;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, made.put_void());
    if (FAILED(hr))
        return hr;
    // The extension is attached through a pointer without a reference of its own (made keeps
    // it alive): a reference taken on one of its parts before the attach would be given back
    // to the host after it.
    IZExtension *face = nullptr;
    hr = made->QueryInterface(IID_IZExtension, reinterpret_cast<void **>(&face));
    if (FAILED(hr) || !face)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    face->Release();
    // The lock is not held here: an Attach that calls ZHelperAttach takes the same mutex and would
    // deadlock. On failure, made drops the creation reference and the extension goes with it.
    hr = face->Attach(host);
    if (FAILED(hr))
        return hr;
    std::lock_guard lock(helper_mutex());
    // Attach may already have listed the extension through ZHelperAttach; that entry is then
    // completed instead of adding a second one for the same host and class.
    attachment *a = find_attached(id, clsid);
    if (!a) {
        attachments().push_back({id, made.get(), clsid, nullptr});
        a = &attachments().back();
    }
    // Counting from the creation reference, the two AddRefs below bring the helper's count to
    // three. detach hands one to the caller, and the two left are those ZHelperReleaseHost
    // releases.
    a->created = made.get();
    made->AddRef(); // the attachment's, beside the creation's (helper.h)
    made->AddRef(); // the caller's
    *out = made.detach();
    return S_OK;
}

} // namespace

// The field receives a plain pointer, with no AddRef: the host, or the extension itself when host
// is null.
HRESULT ZHelperAttach(IUnknown *host, IUnknown *extension, IUnknown **field) {
    if (!extension || !field)
        return E_POINTER;
    IUnknown *id = identity_of(host);
    CLSID cls = class_of(extension); // before the field names the host
    {
        std::lock_guard lock(helper_mutex());
        auto &list = attachments();
        auto it = std::find_if(list.begin(), list.end(), [&](const attachment &a) { return a.extension == extension; });
        // A known extension is updated in place, so its created pointer, and with it the two
        // references owed, survives a second attach. A null host adds no new entry.
        if (it != list.end()) {
            it->host = id;
            it->clsid = cls;
        } else if (host) {
            list.push_back({id, extension, cls, nullptr});
        }
    }
    *field = host ? host : extension;
    return S_OK;
}

ULONG ZHelperAddRef(IUnknown *, IUnknown *controlling) { return controlling ? controlling->AddRef() : 0; }
ULONG ZHelperRelease(IUnknown *, IUnknown *controlling) { return controlling ? controlling->Release() : 0; }

// Hands out whatever ZHelperAttach stored in the field, this time with a reference that the caller
// must release. An empty field gives E_FAIL and a null out.
HRESULT ZHelperAttachedObject(IUnknown *const *field, IUnknown *, IUnknown **out) {
    if (!field || !out)
        return E_POINTER;
    *out = *field;
    if (!*out)
        return E_FAIL;
    (*out)->AddRef();
    return S_OK;
}

HRESULT ZHelperGetExtension(REFCLSID clsid, IUnknown *host, IUnknown **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!host)
        return E_POINTER;
    IUnknown *id = identity_of(host);
    {
        std::lock_guard lock(helper_mutex());
        // The AddRef happens under the lock, so ZHelperReleaseHost on another thread cannot remove
        // the entry and drop its references between the lookup and the AddRef.
        if (attachment *a = find_attached(id, clsid)) {
            *out = a->created ? a->created : a->extension;
            (*out)->AddRef();
            return S_OK;
        }
    }
    // Reached with the lock released, because create_extension takes it again itself.
    return create_extension(clsid, host, id, out);
}

// Only forgets the entry and releases nothing. Either pointer may be given, as the one passed to
// ZHelperAttach can differ from the one creation returned.
void ZHelperDetach(IUnknown *extension) {
    std::lock_guard lock(helper_mutex());
    auto &list = attachments();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const attachment &a) { return a.extension == extension || a.created == extension; }),
               list.end());
}

void ZHelperReleaseHost(IUnknown *identity) {
    std::vector<IUnknown *> created;
    {
        // Entries are removed under the lock, but the releases wait until it is gone: a last
        // Release may destroy the extension, whose cleanup could call ZHelperDetach and block on
        // the same mutex.
        std::lock_guard lock(helper_mutex());
        auto &list = attachments();
        for (const attachment &a : list)
            if (a.host == identity && a.created)
                created.push_back(a.created);
        list.erase(std::remove_if(list.begin(), list.end(), [&](const attachment &a) { return a.host == identity; }),
                   list.end());
    }
    for (IUnknown *extension : created) {
        extension->Release(); // the attachment's: the extension stands alone again
        extension->Release(); // the creation's
    }
}

namespace {

constexpr const char *applications_key = "Software\\Ombrix\\Applications\\";
constexpr const char *style_interfaces_key = "StyleInterfaces\\";
constexpr const char *components_key = "GraphicComponents\\";

// A text value of a key under applications_key (null name: the default value); false when
// there is none.
bool read_text(const std::string &key, const char *name, std::string *out) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (applications_key + key).c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    // The first query asks only for the size in bytes, the second fills the buffer. The size
    // counts the closing null that write_text stores: a four-character text is reported as 5 and
    // cut back to 4 below.
    LONG found = RegQueryValueExA(opened, name, nullptr, nullptr, nullptr, &size);
    out->assign(size, '\0');
    if (found == ERROR_SUCCESS && size > 0)
        found = RegQueryValueExA(opened, name, nullptr, nullptr, reinterpret_cast<BYTE *>(out->data()), &size);
    RegCloseKey(opened);
    if (found != ERROR_SUCCESS || size == 0)
        return false;
    out->resize(size - 1);
    return true;
}

// Creates the key if needed. Any registry failure is reported as E_ACCESSDENIED, whatever its
// cause.
HRESULT write_text(const std::string &key, const char *name, const std::string &value) {
    HKEY made = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, (applications_key + key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &made,
                        nullptr) != ERROR_SUCCESS)
        return E_ACCESSDENIED;
    LONG written = RegSetValueExA(made, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                                  static_cast<DWORD>(value.size() + 1));
    RegCloseKey(made);
    return written == ERROR_SUCCESS ? S_OK : E_ACCESSDENIED;
}

bool guid_of(const std::string &text, GUID *out) {
    // Widening one char at a time is enough because the text form of a GUID is plain ASCII.
    std::u16string wide(text.begin(), text.end());
    return SUCCEEDED(CLSIDFromString(wide.c_str(), out));
}

// The extension class registered for a style interface, or CLSID_NULL.
CLSID registered_style_extension(REFIID iid) {
    std::string text;
    CLSID clsid = CLSID_NULL;
    // A failed parse resets the result, so callers need to test only for CLSID_NULL, whether the
    // entry is absent or malformed.
    if (read_text(style_interfaces_key + com_guid_text(iid), nullptr, &text) && !guid_of(text, &clsid))
        clsid = CLSID_NULL;
    return clsid;
}

std::string component_value(unsigned number) { return "comp" + std::to_string(number); }

} // namespace

// The style itself acts as the host, so the extension is attached to it and found again on the
// next query.
HRESULT ZHelperQueryStyleExtension(IUnknown *style, REFIID iid, void **out) {
    if (!style || !out)
        return E_POINTER;
    *out = nullptr;
    CLSID extension_class = registered_style_extension(iid);
    if (extension_class == CLSID_NULL)
        return E_NOINTERFACE;
    return ZHelperComponentInterface(extension_class, style, iid, out);
}

HRESULT ZHelperQueryStyleInterface(IUnknown *holder, REFIID iid, void **out) {
    if (!holder || !out)
        return E_POINTER;
    *out = nullptr;
    // Checked before the holder is asked for anything, so an unregistered interface costs one
    // registry lookup and no calls into the holder.
    if (registered_style_extension(iid) == CLSID_NULL)
        return E_NOINTERFACE;
    com_ptr<IZStyleHolder> styled;
    if (FAILED(holder->QueryInterface(IID_IZStyleHolder, styled.put_void())) || !styled)
        return E_NOINTERFACE;
    com_ptr<IZStyle> style;
    if (FAILED(styled->GetStyle(style.put())) || !style)
        return E_NOINTERFACE;
    return ZHelperQueryStyleExtension(style.get(), iid, out);
}

HRESULT ZHelperRegisterStyleInterface(REFIID iid, REFCLSID extension) {
    return write_text(style_interfaces_key + com_guid_text(iid), nullptr, com_guid_text(extension));
}

std::vector<ZHelperComponent> ZHelperGetComponents(REFIID dispatch_iid) {
    std::vector<ZHelperComponent> list;
    std::string key = components_key + com_guid_text(dispatch_iid);
    std::string text;
    // Values are numbered from comp1 without gaps, and reading stops at the first one missing or
    // malformed. With comp1, comp2 and comp4 present, the list has two entries.
    for (unsigned k = 1; k <= ZHELPER_MAX_COMPONENTS && read_text(key, component_value(k).c_str(), &text); ++k) {
        // Each value is the component's class, a comma, then the interface it serves, as
        // ZHelperRegisterComponent writes it.
        std::size_t comma = text.find(',');
        ZHelperComponent c{};
        if (comma == std::string::npos || !guid_of(text.substr(0, comma), &c.clsid) ||
            !guid_of(text.substr(comma + 1), &c.iid))
            break;
        list.push_back(c);
    }
    return list;
}

HRESULT ZHelperRegisterComponent(REFIID dispatch_iid, REFCLSID component, REFIID iid) {
    std::vector<ZHelperComponent> list = ZHelperGetComponents(dispatch_iid);
    std::size_t at = 0;
    // A class already listed keeps its slot and gets the new interface; otherwise at ends at the
    // list size. With two others listed, at is 2 and the value written is comp3.
    while (at < list.size() && list[at].clsid != component)
        ++at;
    // Only a full list without this class gets here, since a match leaves at below the list size.
    if (at == ZHELPER_MAX_COMPONENTS)
        return E_OUTOFMEMORY;
    return write_text(components_key + com_guid_text(dispatch_iid), component_value(unsigned(at) + 1).c_str(),
                      com_guid_text(component) + "," + com_guid_text(iid));
}

HRESULT ZHelperComponentInterface(REFCLSID component, IUnknown *host, REFIID iid, void **out) {
    if (!host || !out)
        return E_POINTER;
    *out = nullptr;
    com_ptr<IUnknown> attached;
    HRESULT hr = ZHelperGetExtension(component, host, attached.put());
    if (FAILED(hr))
        return hr;
    // The caller's reference comes from this QueryInterface; the one in attached is dropped on
    // return.
    return attached->QueryInterface(iid, out);
}

HRESULT ZHelperQueryComponentInterface(IUnknown *host, REFIID dispatch_iid, REFIID iid, void **out) {
    if (!host || !out)
        return E_POINTER;
    *out = nullptr;
    // The lowest-numbered component registered for iid decides: if it cannot be created or refuses
    // the interface, its error is returned and later entries are not tried.
    for (const ZHelperComponent &c : ZHelperGetComponents(dispatch_iid))
        if (c.iid == iid)
            return ZHelperComponentInterface(c.clsid, host, iid, out);
    return E_NOINTERFACE;
}
