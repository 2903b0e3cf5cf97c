// Our COM core (the ole32 share of it): identifiers, result codes, IUnknown, IEnumUnknown and
// the pieces every component uses to implement and hold objects. Written for this system from
// what its components call; no Windows header exists here.
//
//   GUID, IID, CLSID        16-byte identifiers; ==, <=> and IsEqualGUID compare them
//   StringFromGUID2         "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" into a wide buffer
//   CLSIDFromString         reads that form back (either case)
//   com_guid_text           the same form as narrow text, for logs and registry keys
//   CoCreateGuid            a new random identifier
//   HRESULT, SUCCEEDED, FAILED and the codes S_OK ... DISP_E_*
//   IUnknown                QueryInterface, AddRef, Release
//   IEnumUnknown            Next, Skip, Reset, Clone
//   com_ptr<T>              holds one reference, releases it at the end of its scope
//   com_object<I...>        implementation base: own reference count, deleted at zero
//   com_part<I...>          implementation base: counts through the object that owns it
//   com_enum_unknown_create a stock IEnumUnknown over a shared list of objects
//   IClassFactory, IPersist the class object of a server; an object's class identifier
//   CoGetClassObject, CoCreateInstance   a class's factory and objects by class identifier
//   CoLockObjectExternal    a lock that keeps an object alive
//   IMalloc, CoGetMalloc, CoTaskMemAlloc, CoTaskMemFree   the task allocator
//   ISequentialStream, IStream  reading and writing bytes at a position
//   com_memory_stream       an IStream over bytes in memory
//   WriteClassStm, ReadClassStm   a class identifier as 16 bytes of a stream
//   com_register_server, com_server_library   class identifier to library, in the registry
//   IMoniker, CreateFileMoniker, IBindCtx, CreateBindCtx   file monikers and bind contexts
//   IRunningObjectTable, GetRunningObjectTable   the objects running under file names
//   IOleObject, StringFromCLSID, GetClassFile   an OLE object's class, a class as text, a file's class
//
// Interfaces are abstract classes whose operations return HRESULT; their order is the order of
// the interface, IUnknown's three operations first. com_object and com_part serve this
// platform's own objects, which start with one reference, the creator's; the components'
// aggregatable objects, their factories and module counters are in comserver.h.
//
// Creation by class identifier: a class's server is the shared library that the registry
// names under HKEY_LOCAL_MACHINE\Software\Ombrix\Applications\Clsid\{clsid}\InprocServer32
// (the default value). The library is loaded once, with its own symbol scope, and stays
// loaded; its DllGetClassObject hands out the class's factory.
#pragma once

#include "platform/win32/win32.h"

#include <atomic>
#include <compare>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using HRESULT = std::int32_t;
using SCODE = std::int32_t;
using ULONG = std::uint32_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using INT = int;
using ULONG_PTR = std::uintptr_t;
using LCID = DWORD;

// OLECHAR is 16-bit (char16_t), as on Windows; it is not wchar_t, which is 32-bit here.
using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR *;
using LPCOLESTR = const OLECHAR *;

// ---- Identifiers ----

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];

    // Two words at once at run time: interfaces are asked for by identifier on every call.
    friend constexpr bool operator==(const GUID &a, const GUID &b) {
        if (std::is_constant_evaluated())
            return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 && a.Data4[0] == b.Data4[0] &&
                   a.Data4[1] == b.Data4[1] && a.Data4[2] == b.Data4[2] && a.Data4[3] == b.Data4[3] &&
                   a.Data4[4] == b.Data4[4] && a.Data4[5] == b.Data4[5] && a.Data4[6] == b.Data4[6] &&
                   a.Data4[7] == b.Data4[7];
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
    friend constexpr auto operator<=>(const GUID &, const GUID &) = default;
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID &;
using REFIID = const IID &;
using REFCLSID = const CLSID &;

inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_NULL{};
inline constexpr CLSID CLSID_NULL{};

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

// Writes the 38-character text form and its terminator; answers the characters written with
// the terminator (39), or 0 when size is below 39.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int size);
// Reads the text form (braces required, hex digits in either case); CO_E_CLASSSTRING, with
// *out set to GUID_NULL, for anything else.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID *out);
std::string com_guid_text(REFGUID guid);
// A new identifier: 122 random bits in the layout of a version 4 GUID. E_INVALIDARG for no out.
HRESULT CoCreateGuid(GUID *out);

// ---- Result codes ----

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr HRESULT com_code(std::uint32_t bits) { return static_cast<HRESULT>(bits); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT NOERROR = 0;

constexpr HRESULT E_NOTIMPL = com_code(0x80004001);
constexpr HRESULT E_NOINTERFACE = com_code(0x80004002);
constexpr HRESULT E_POINTER = com_code(0x80004003);
constexpr HRESULT E_ABORT = com_code(0x80004004);
constexpr HRESULT E_FAIL = com_code(0x80004005);
constexpr HRESULT E_UNEXPECTED = com_code(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = com_code(0x80070005);
constexpr HRESULT E_HANDLE = com_code(0x80070006);
constexpr HRESULT E_OUTOFMEMORY = com_code(0x8007000E);
constexpr HRESULT E_INVALIDARG = com_code(0x80070057);

constexpr HRESULT CLASS_E_NOAGGREGATION = com_code(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = com_code(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = com_code(0x80040154);
constexpr HRESULT CO_E_NOTINITIALIZED = com_code(0x800401F0);
constexpr HRESULT CO_E_CLASSSTRING = com_code(0x800401F3);
constexpr HRESULT CO_E_APPNOTFOUND = com_code(0x800401F5);
constexpr HRESULT CO_E_DLLNOTFOUND = com_code(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = com_code(0x800401F9);
constexpr HRESULT STG_E_INVALIDFUNCTION = com_code(0x80030001);
constexpr HRESULT STG_E_INVALIDPOINTER = com_code(0x80030009);
constexpr HRESULT STG_E_READFAULT = com_code(0x8003001E);
constexpr HRESULT STG_E_MEDIUMFULL = com_code(0x80030070);
constexpr HRESULT TYPE_E_LIBNOTREGISTERED = com_code(0x8002801D);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = com_code(0x8002802B);

constexpr HRESULT DISP_E_UNKNOWNINTERFACE = com_code(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = com_code(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = com_code(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = com_code(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = com_code(0x80020006);
constexpr HRESULT DISP_E_NONAMEDARGS = com_code(0x80020007);
constexpr HRESULT DISP_E_BADVARTYPE = com_code(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = com_code(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = com_code(0x8002000A);
constexpr HRESULT DISP_E_BADINDEX = com_code(0x8002000B);
constexpr HRESULT DISP_E_BADPARAMCOUNT = com_code(0x8002000E);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = com_code(0x8002000F);

// ---- IUnknown and IEnumUnknown ----

// {00000000-0000-0000-C000-000000000046}
inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000100-0000-0000-C000-000000000046}
inline constexpr IID IID_IEnumUnknown{0x00000100, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IUnknown {
    // The object's interface iid with a new reference in *out; E_NOINTERFACE and null when the
    // object has none, E_POINTER when out is null.
    virtual HRESULT QueryInterface(REFIID iid, void **out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

  protected:
    ~IUnknown() = default; // objects end through Release, never through delete
};

struct IEnumUnknown : IUnknown {
    // Up to count objects, each with a reference; S_OK when count were handed out, else
    // S_FALSE. fetched may be null only when count is 1.
    virtual HRESULT Next(ULONG count, IUnknown **items, ULONG *fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0; // S_FALSE when the end came first
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumUnknown **out) = 0; // a new enumerator at the same position

  protected:
    ~IEnumUnknown() = default;
};

// ---- Holding references ----

// One counted reference to an interface. put() hands out the address for an out-parameter
// after releasing what was held; adopt() takes over a reference the caller already owns.
template <class T>
class com_ptr {
  public:
    com_ptr() = default;
    com_ptr(std::nullptr_t) {}
    // Adds a reference of its own.
    explicit com_ptr(T *p) : p_(p) {
        if (p_)
            p_->AddRef();
    }
    static com_ptr adopt(T *p) {
        com_ptr held;
        held.p_ = p;
        return held;
    }
    com_ptr(const com_ptr &other) : com_ptr(other.p_) {}
    com_ptr(com_ptr &&other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    com_ptr &operator=(com_ptr other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~com_ptr() { reset(); }

    T *get() const { return p_; }
    T *operator->() const { return p_; }
    T &operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

    T **put() {
        reset();
        return &p_;
    }
    void **put_void() { return reinterpret_cast<void **>(put()); }
    T *detach() { return std::exchange(p_, nullptr); }
    void reset() {
        if (T *p = std::exchange(p_, nullptr))
            p->Release();
    }

    // The same object's interface iid; the HRESULT of QueryInterface.
    template <class U>
    HRESULT query(REFIID iid, com_ptr<U> *out) const {
        if (!p_)
            return E_POINTER;
        return p_->QueryInterface(iid, out->put_void());
    }

  private:
    T *p_ = nullptr;
};

// ---- Implementing objects ----

// Base of an object with its own reference count, which starts at 1 for the creator and
// deletes the object when it reaches 0. The object answers QueryInterface through
// com_interface, which it implements: the interface for an identifier (IID_IUnknown
// included), or null.
template <class... Interfaces>
class com_object : public Interfaces... {
  public:
    com_object() = default;
    com_object(const com_object &) = delete;
    com_object &operator=(const com_object &) = delete;

    HRESULT QueryInterface(REFIID iid, void **out) override {
        if (!out)
            return E_POINTER;
        *out = com_interface(iid);
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    // As n calls of AddRef, in one step: for an object that hands out n of its parts at once.
    void add_references(ULONG n) { refs_ += n; }

  protected:
    virtual ~com_object() = default;
    virtual void *com_interface(REFIID iid) = 0;

  private:
    std::atomic<ULONG> refs_{1};
};

// Base of an object that lives exactly as long as the object that owns it (an item of a
// document, say): its references are the owner's, so holding the part keeps the owner alive
// and the owner never counts references on its own parts. The owner destroys it. It answers
// QueryInterface through com_interface for its own interfaces.
template <class... Interfaces>
class com_part : public Interfaces... {
  public:
    explicit com_part(IUnknown *owner) : owner_(owner) {}
    com_part(const com_part &) = delete;
    com_part &operator=(const com_part &) = delete;

    HRESULT QueryInterface(REFIID iid, void **out) override {
        if (!out)
            return E_POINTER;
        *out = com_interface(iid);
        if (!*out)
            return E_NOINTERFACE;
        owner_->AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return owner_->AddRef(); }
    ULONG Release() override { return owner_->Release(); }

    IUnknown *owner() const { return owner_; }

  protected:
    ~com_part() = default;
    virtual void *com_interface(REFIID iid) = 0;

  private:
    IUnknown *owner_;
};

// Creates an enumerator over items, which stay valid as long as keeper lives: the enumerator
// and its clones hold a reference on keeper and share the list; each object handed out gets a
// reference, an AddRef each or, for items that count their references on one object, one
// add(context, n) for the n items of a call. E_POINTER for a missing out, E_OUTOFMEMORY when
// the enumerator cannot be made.
using com_unknown_list = std::shared_ptr<const std::vector<IUnknown *>>;
using com_add_references_t = void (*)(void *context, ULONG n);
HRESULT com_enum_unknown_create(com_unknown_list items, IUnknown *keeper, IEnumUnknown **out,
                                com_add_references_t add = nullptr, void *context = nullptr);

// ---- Class objects and creation by class identifier ----

// {00000001-0000-0000-C000-000000000046}
inline constexpr IID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {0000010C-0000-0000-C000-000000000046}
inline constexpr IID IID_IPersist{0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IClassFactory : IUnknown {
    // A new object; with an outer object it is aggregated into it, and only IUnknown may be
    // asked for.
    virtual HRESULT CreateInstance(IUnknown *outer, REFIID iid, void **out) = 0;
    // TRUE keeps the server loaded (one lock more), FALSE gives a lock back.
    virtual HRESULT LockServer(BOOL lock) = 0;

  protected:
    ~IClassFactory() = default;
};

struct IPersist : IUnknown {
    virtual HRESULT GetClassID(CLSID *out) = 0;

  protected:
    ~IPersist() = default;
};

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

// The factory of a registered class as interface iid (IClassFactory or IUnknown).
// REGDB_E_CLASSNOTREG when no library is registered for it (or the context does not ask for
// an in-process server), CO_E_DLLNOTFOUND when the library cannot be loaded,
// CO_E_ERRORINDLL when it exports no DllGetClassObject, else that function's answer.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void *reserved, REFIID iid, void **out);
// A new object through the class's factory (CoGetClassObject's failures, else
// CreateInstance's answer). out is null on failure.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown *outer, DWORD context, REFIID iid, void **out);
// lock TRUE adds a reference to the object that the lock holds; FALSE releases it again.
// last_unlock_releases is not looked at: a lock always holds exactly one reference.
HRESULT CoLockObjectExternal(IUnknown *object, BOOL lock, BOOL last_unlock_releases);

// ---- The task allocator ----

// {00000002-0000-0000-C000-000000000046}
inline constexpr IID IID_IMalloc{0x00000002, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Blocks that one component allocates and another frees (style data, say).
struct IMalloc : IUnknown {
    virtual void *Alloc(SIZE_T bytes) = 0;                // 3: null when memory runs out
    virtual void *Realloc(void *block, SIZE_T bytes) = 0; // 4
    virtual void Free(void *block) = 0;                   // 5: null is allowed
    virtual SIZE_T GetSize(void *block) = 0;              // 6: bytes asked for; -1 for null

  protected:
    ~IMalloc() = default;
};

// The one task allocator, with a reference. context must be 1 (MEMCTX_TASK), else E_INVALIDARG.
HRESULT CoGetMalloc(DWORD context, IMalloc **out);
void *CoTaskMemAlloc(SIZE_T bytes);
void CoTaskMemFree(void *block);

// Registers library (made absolute) as the server of clsid; E_ACCESSDENIED when the registry
// cannot be written, E_INVALIDARG for an empty path.
HRESULT com_register_server(REFCLSID clsid, const char *library);
// The registered server library of clsid; REGDB_E_CLASSNOTREG when there is none.
HRESULT com_server_library(REFCLSID clsid, std::string *library);

// ---- Streams ----

// {0C733A30-2A1C-11CE-ADE5-00AA0044773D}
inline constexpr IID IID_ISequentialStream{
    0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
// {0000000C-0000-0000-C000-000000000046}
inline constexpr IID IID_IStream{0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct ISequentialStream : IUnknown {
    // Up to bytes bytes from the position into data; *done (may be null) receives how many.
    // Fewer at the end of the stream is still S_OK.
    virtual HRESULT Read(void *data, ULONG bytes, ULONG *done) = 0;
    // bytes bytes from data at the position; *done (may be null) receives how many.
    virtual HRESULT Write(const void *data, ULONG bytes, ULONG *done) = 0;

  protected:
    ~ISequentialStream() = default;
};

// Origins of IStream::Seek.
constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

struct IStream : ISequentialStream {
    // Moves the position by move from the origin; *position (may be null) receives the new
    // one. STG_E_INVALIDFUNCTION for a position before the start or an unknown origin.
    virtual HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t *position) = 0;

  protected:
    ~IStream() = default;
};

// A stream over bytes in memory, at position 0; writing past the end makes it longer. It starts
// with one reference, the creator's (com_object).
class com_memory_stream final : public com_object<IStream> {
  public:
    explicit com_memory_stream(std::vector<BYTE> bytes = {});

    HRESULT Read(void *data, ULONG bytes, ULONG *done) override;
    HRESULT Write(const void *data, ULONG bytes, ULONG *done) override;
    HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t *position) override;

    const std::vector<BYTE> &bytes() const { return bytes_; }
    std::size_t position() const { return position_; }

  private:
    ~com_memory_stream() override = default;
    void *com_interface(REFIID iid) override;

    std::vector<BYTE> bytes_;
    std::size_t position_ = 0;
};

// The class identifier as 16 bytes at the stream's position: Data1, Data2 and Data3
// little-endian, then Data4. Write: the stream's failure, STG_E_MEDIUMFULL when it took fewer
// bytes. Read: STG_E_READFAULT when fewer than 16 bytes remain, *clsid then CLSID_NULL.
// STG_E_INVALIDPOINTER for a null stream or out.
HRESULT WriteClassStm(IStream *stream, REFCLSID clsid);
HRESULT ReadClassStm(IStream *stream, CLSID *clsid);

// ---- Monikers and the running-object table ----
//
// Only file monikers exist here, and of IMoniker only the display name is carried. The
// running-object table is one per process, keyed by the moniker's display name (a file name,
// compared exactly).

constexpr HRESULT MK_E_UNAVAILABLE = com_code(0x800401E3);
constexpr HRESULT MK_E_INVALIDEXTENSION = com_code(0x800401E6);
constexpr HRESULT MK_E_CANTOPENFILE = com_code(0x800401EA);

// {0000000E-0000-0000-C000-000000000046}
inline constexpr IID IID_IBindCtx{0x0000000e, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {0000000F-0000-0000-C000-000000000046}
inline constexpr IID IID_IMoniker{0x0000000f, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000010-0000-0000-C000-000000000046}
inline constexpr IID IID_IRunningObjectTable{
    0x00000010, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000112-0000-0000-C000-000000000046}
inline constexpr IID IID_IOleObject{0x00000112, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// A bind context carries nothing here.
struct IBindCtx : IUnknown {
  protected:
    ~IBindCtx() = default;
};

struct IMoniker : IUnknown {
    // The display name, allocated with the task allocator (the caller frees it with
    // CoTaskMemFree); context and left are not looked at.
    virtual HRESULT GetDisplayName(IBindCtx *context, IMoniker *left, LPOLESTR *name) = 0;

  protected:
    ~IMoniker() = default;
};

struct IRunningObjectTable : IUnknown {
    // Holds the object (a reference) under the moniker's name; a name registered twice answers
    // the newer object. cookie names the entry for Revoke.
    virtual HRESULT Register(DWORD flags, IUnknown *object, IMoniker *name, DWORD *cookie) = 0;
    // Lets the entry go; E_INVALIDARG for an unknown cookie.
    virtual HRESULT Revoke(DWORD cookie) = 0;
    // S_OK when an object runs under the moniker's name, else S_FALSE.
    virtual HRESULT IsRunning(IMoniker *name) = 0;
    // The running object with a reference; MK_E_UNAVAILABLE when none runs.
    virtual HRESULT GetObject(IMoniker *name, IUnknown **object) = 0;

  protected:
    ~IRunningObjectTable() = default;
};

// Of an OLE object, only its user class is carried.
struct IOleObject : IUnknown {
    virtual HRESULT GetUserClassID(CLSID *clsid) = 0;

  protected:
    ~IOleObject() = default;
};

// The text form of the identifier, allocated with the task allocator.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR *text);
HRESULT CreateBindCtx(DWORD reserved, IBindCtx **out);
// A moniker naming the file; E_INVALIDARG for a null or empty path.
HRESULT CreateFileMoniker(LPCOLESTR path, IMoniker **out);
// The process's table, with a reference; reserved must be 0 (else E_INVALIDARG).
HRESULT GetRunningObjectTable(DWORD reserved, IRunningObjectTable **out);
// The class of a file from its extension: HKEY_CLASSES_ROOT\.ext names a program identifier,
// whose CLSID key's default value is the class. MK_E_CANTOPENFILE when the file cannot be
// opened, MK_E_INVALIDEXTENSION when the extension names no class.
HRESULT GetClassFile(LPCOLESTR path, CLSID *clsid);
