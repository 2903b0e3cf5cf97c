// The metadata back end: the singleton, the attach sequence, the table catalog, the index list,
// the name lookup and the mapping of member types to SQL types and values.
#include "engine/store/metadata.h"

#include "engine/runtime/datetime.h"
#include "engine/runtime/values/char.h"
#include "engine/runtime/values/data.h"
#include "platform/framework/basekit.h"
#include "platform/framework/corekit.h"
#include "platform/framework/objcore.h"
#include "platform/framework/relmeta.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <typeinfo>

namespace {

// The system tables in the order they are entered: {string resource number, column count}.
constexpr struct {
    int id;
    int columns;
} system_tables[] = {
    {SYS_TBLSPACES, 2}, {SYS_TABLES, 13},  {SYS_COLUMNS, 9},   {SYS_INDEXES, 12},
    {SYS_TABAUTH, 11},  {SYS_SYNONYMS, 7}, {SYS_CALCTABLE, 1}, {SYS_DATATYPES, 13},
};

// The driver's string table.
constexpr win32_string_resource driver_strings[] = {
    {SYS_TBLSPACES, u"systblspaces"}, {SYS_TABLES, u"systables"},     {SYS_COLUMNS, u"syscolumns"},
    {SYS_INDEXES, u"sysindexes"},     {SYS_DBAUTH, u"sysdbauth"},     {SYS_TABAUTH, u"systabauth"},
    {SYS_COLAUTH, u"syscolauth"},     {SYS_SYNONYMS, u"syssynonyms"}, {SYS_CALCTABLE, u"syscalctable"},
    {SYS_DATATYPES, u"sysdatatypes"},
};

// The tables of the engine's catalog, which the dictionary reads and writes under these names:
// no class may take one of them.
constexpr const char16_t *catalog_names[] = {
    u"sysclustercol", u"sysclusters",    u"syscolauth",  u"syscolstat",   u"syscolumns",     u"sysdatatypes",
    u"sysdatestat",   u"sysdbauth",      u"sysdbbackup", u"sysdblinks",   u"sysdbsyncpt",    u"sysfloatstat",
    u"sysidxstat",    u"sysindexes",     u"sysintstat",  u"syslogfiles",  u"sysmoneystat",   u"sysnumstat",
    u"sysprocedures", u"sysprocolumns",  u"sysrealstat", u"syssmintstat", u"syssynonyms",    u"systabauth",
    u"systables",     u"systblspaces",   u"systblstat",  u"systimestat",  u"systinyintstat", u"systsfiles",
    u"sysusers",      u"sysvarcharstat", u"sysviews",
};

// A BSTR in the process code page for messages.
std::string narrow_text(BSTR text) {
    std::string out;
    ole_narrow(text, SysStringLen(text), &out);
    return out;
}

std::string hresult_text(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// Why the call that just answered hr failed: its error object's description, else the code.
std::string reason_of(HRESULT hr) {
    com_ptr<IErrorInfo> info;
    BSTR description = nullptr;
    std::string reason;
    if (GetErrorInfo(0, info.put()) == S_OK && SUCCEEDED(info->GetDescription(&description)))
        reason = narrow_text(description);
    SysFreeString(description);
    return reason.empty() ? "the document cannot be opened (" + hresult_text(hr) + ")" : reason;
}

std::u16string lower_case(const OLECHAR *text, std::size_t length) {
    std::u16string out(text ? text : u"", text ? length : 0);
    for (auto &c : out)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    return out;
}

// Names in the process code page; a unit that has no character there becomes U+FFFD.
std::string name_text(const std::u16string &name) {
    int n = static_cast<int>(name.size());
    int bytes = WideCharToMultiByte(CP_ACP, 0, name.data(), n, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_ACP, 0, name.data(), n, out.data(), bytes, nullptr, nullptr);
    return out;
}

// Ole's DATE (days since 1899-12-30, the fraction counting forward from that day's midnight)
// as a timestamp record of the proleptic Gregorian calendar.
tstamp_rec_t date_to_timestamp(DATE date) {
    double whole = std::trunc(date);
    long long ms = std::llround(std::fabs(date - whole) * MS_PER_DAY);
    long long days = static_cast<long long>(whole);
    if (ms >= MS_PER_DAY)
        ms -= MS_PER_DAY, ++days;
    // Civil date from days since 1970-01-01 (1899-12-30 is day -25569).
    long long z = days - 25569 + 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    long long day = doy - (153 * mp + 2) / 5 + 1;
    long long month = mp < 10 ? mp + 3 : mp - 9;
    long long year = yoe + era * 400 + (month <= 2);
    tstamp_rec_t out{};
    out.date.year = static_cast<std::int16_t>(year);
    out.date.month = static_cast<std::uint8_t>(month);
    out.date.day = static_cast<std::uint8_t>(day);
    out.time.hour = static_cast<std::uint8_t>(ms / 3600000);
    out.time.minute = static_cast<std::uint8_t>(ms / 60000 % 60);
    out.time.second = static_cast<std::uint8_t>(ms / 1000 % 60);
    out.time.msec = static_cast<std::uint16_t>(ms % 1000);
    return out;
}

// An interface value is shown as the id of its object; the id's reference is given back at once.
status_t set_object_id(data_t *value, IUnknown *object, IZPersistManager *persist) {
    ZObjectId id = 0;
    if (!object || !persist || FAILED(persist->GetObjectId(object, &id, nullptr))) {
        value->set_null();
        return ST_OK;
    }
    persist->ReleaseObjectId(id, nullptr);
    return mm_set_int(value, id);
}

template <class T>
T read_as(const void *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

// ---- The singleton ----

MetadataManager::MetadataManager() { HRSetLogErrFlags(4); }

MetadataManager::~MetadataManager() { shutdown(); }

MetadataManager *MetadataManager::make() {
    if (!instance_)
        instance_ = new (std::nothrow) MetadataManager;
    return instance_;
}

void MetadataManager::release() {
    delete instance_;
    instance_ = nullptr;
}

void MetadataManager::shutdown() {
    HRSetLogErrFlags(0);
    metadata.reset();
    extents.reset();
    persist.reset();
    application.reset();
    tables.clear();
    indexes.clear();
}

// ---- Attach ----

HRESULT MetadataManager::attach() {
    failure.clear();
    SetErrorInfo(0, nullptr); // what the document's failure tells is its own
    com_ptr<IUnknown> document;
    HRESULT hr = find_document(&document);
    if (FAILED(hr)) {
        failure = reason_of(hr);
        return hr;
    }
    hr = bind_members(document.get());
    if (SUCCEEDED(hr))
        hr = build_tables();
    if (FAILED(hr)) {
        if (failure.empty())
            failure = "the document's classes cannot be read (" + hresult_text(hr) + ")";
        return hr;
    }
    build_indexes();
    return hr;
}

HRESULT MetadataManager::refuse(const std::string &reason) {
    failure = reason;
    return MM_E_BADCLASS;
}

// The rules of the header: every class gives a table of its own that the engine can reach.
HRESULT MetadataManager::check_class(const mm_table_t &entry, const std::string &spelled) {
    const std::string cls = "class \"" + spelled + "\"";
    for (const char16_t *name : catalog_names)
        if (entry.name == name)
            return refuse(cls + ": \"" + entry.text + "\" is the name of a table of the catalog");
    for (const mm_table_t &other : tables)
        if (other.name == entry.name) {
            BSTR name = nullptr;
            std::string first = other.cls && SUCCEEDED(other.cls->GetName(&name)) ? narrow_text(name) : other.text;
            SysFreeString(name);
            return refuse(cls + ": its table name \"" + entry.text + "\" is the one of class \"" + first + "\"");
        }
    const int members = static_cast<int>(entry.columns.size()) - 1;
    if (members > MM_MAX_MEMBERS)
        return refuse(cls + " has " + std::to_string(members) + " members: a table holds at most " +
                      std::to_string(MM_MAX_MEMBERS) + " besides \"oid\"");
    for (std::size_t k = 1; k < entry.columns.size(); ++k) {
        BSTR name = nullptr;
        if (FAILED(entry.columns[k].member->GetName(&name)))
            continue;
        std::u16string lower = lower_case(name, SysStringLen(name));
        std::string member = narrow_text(name);
        SysFreeString(name);
        if (lower == u"oid")
            return refuse(cls + ": its member \"" + member + "\" would be a second column \"oid\"");
    }
    return S_OK;
}

// The running application's active document; without an application, the document chosen in
// the file dialog, opened by the application that answers then.
HRESULT MetadataManager::find_document(com_ptr<IUnknown> *document) {
    auto app = com_ptr<IZApplication>::adopt(static_cast<IZApplication *>(ZGetApplicationObject(IID_IZApplication)));
    if (app)
        return app->GetActiveDocument(document->put());
    return open_chosen_document(document);
}

HRESULT MetadataManager::open_chosen_document(com_ptr<IUnknown> *document) {
    WCHAR file[256] = {};
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = nullptr;
    dialog.hInstance = GetModuleHandleA(nullptr);
    dialog.lpstrFilter = u"Vantrel Files (*.VTD)\0*.VTD\0All Files (*.*)\0*.*\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = 256;
    dialog.Flags = OFN_HIDEREADONLY | OFN_NONETWORKBUTTON;
    BOOL chosen = GetOpenFileNameW(&dialog);

    auto app = com_ptr<IZApplication>::adopt(static_cast<IZApplication *>(ZGetApplicationObject(IID_IZApplication)));
    if (!app)
        return CO_E_APPNOTFOUND;
    application = app;
    if (!chosen)
        return E_ABORT; // the dialog was cancelled: there is nothing to open
    com_ptr<IUnknown> object;
    HRESULT hr = app->GetDocumentOpener(object.put());
    if (FAILED(hr))
        return hr;
    com_ptr<IZDocumentOpener> opener;
    hr = object.query(IID_IZDocumentOpener, &opener);
    if (FAILED(hr))
        return hr;
    BSTR path = SysAllocString(file);
    if (!path)
        return E_OUTOFMEMORY;
    hr = opener->OpenDocument(path, document->put());
    SysFreeString(path);
    return hr;
}

HRESULT MetadataManager::bind_members(IUnknown *document) {
    document->QueryInterface(IID_IZPersistManager, persist.put_void());
    ZMemberRoadmap extent_path(u"ExtentManager", 13 * 2);
    ZMemberRoadmap metadata_path(u"MetadataManager", 15 * 2);
    com_ptr<IZMemberBinder> binder;
    HRESULT hr = ZGetDocumentRoot(persist.get(), IID_IZMemberBinder, binder.put_void());
    if (FAILED(hr))
        return hr;
    hr = binder->BindMember(&extent_path, IID_IZExtentManager, extents.put_void());
    if (FAILED(hr))
        return hr;
    hr = binder->BindMember(&metadata_path, IID_IZMetadataManager, metadata.put_void());
    if (FAILED(hr))
        return hr;
    if (!metadata)
        hr = ZCreateMetadataManager(metadata.put());
    return hr;
}

// ---- The table catalog ----

HRESULT MetadataManager::build_tables() {
    com_ptr<IZMetaCollection> classes;
    HRESULT hr = metadata->GetClasses(classes.put());
    if (FAILED(hr))
        return hr;
    LONG count = 0;
    hr = classes->GetCount(&count);
    if (FAILED(hr))
        return hr;
    tables.reserve(static_cast<std::size_t>(count > 0 ? count : 0) + 6);
    com_ptr<IEnumUnknown> elements;
    hr = classes->NewEnum(elements.put());
    if (FAILED(hr))
        return hr;
    int n = 0;
    for (;;) {
        com_ptr<IUnknown> element;
        ULONG fetched = 0;
        if (elements->Next(1, element.put(), &fetched) != S_OK || fetched != 1)
            break;
        com_ptr<IZMetaClass> cls;
        hr = element.query(IID_IZMetaClass, &cls);
        if (FAILED(hr))
            return hr;
        hr = add_class(cls.get(), n++);
        if (FAILED(hr))
            return hr;
    }
    return add_system_tables();
}

HRESULT MetadataManager::add_class(IZMetaClass *cls, int n) {
    mm_table_t entry;
    entry.cls = com_ptr<IZMetaClass>(cls);
    entry.id = SM_FIRST_CLASS_ID + n;
    BSTR name = nullptr;
    HRESULT hr = cls->GetName(&name);
    if (FAILED(hr))
        return hr;
    entry.name = lower_case(name, SysStringLen(name));
    const std::string spelled = narrow_text(name);
    SysFreeString(name);
    entry.text = name_text(entry.name);

    com_ptr<IZMetaCollection> members;
    hr = cls->GetMembers(members.put());
    if (FAILED(hr))
        return hr;
    LONG count = 0;
    hr = members->GetCount(&count);
    if (FAILED(hr))
        return hr;
    entry.columns.reserve(static_cast<std::size_t>(count > 0 ? count : 0) + 1);
    entry.columns.push_back(mm_column_t{});
    com_ptr<IEnumUnknown> elements;
    hr = members->NewEnum(elements.put());
    if (FAILED(hr))
        return hr;
    for (int k = 1;; ++k) {
        com_ptr<IUnknown> element;
        ULONG fetched = 0;
        if (elements->Next(1, element.put(), &fetched) != S_OK || fetched != 1)
            break;
        mm_column_t column;
        hr = element.query(IID_IZMetaMember, &column.member);
        if (FAILED(hr))
            return hr;
        column.number = k;
        entry.columns.push_back(std::move(column));
    }
    entry.column_count = static_cast<int>(entry.columns.size());
    if (FAILED(hr = check_class(entry, spelled)))
        return hr;
    insert_table(std::move(entry));
    return S_OK;
}

HRESULT MetadataManager::add_system_tables() {
    for (const auto &sys : system_tables) {
        WCHAR name[41];
        int n = LoadStringW(drv_module_handle(), static_cast<UINT>(sys.id), name, 41);
        if (n <= 0)
            return MM_E_NOSTRING;
        mm_table_t entry;
        entry.column_count = sys.columns;
        entry.id = sys.id;
        entry.name.assign(name, static_cast<std::size_t>(n));
        entry.text = name_text(entry.name);
        insert_table(std::move(entry));
    }
    return S_OK;
}

// Before the first entry whose name compares greater ignoring case.
void MetadataManager::insert_table(mm_table_t entry) {
    auto at = std::upper_bound(tables.begin(), tables.end(), entry, [](const mm_table_t &a, const mm_table_t &b) {
        return ole_stricmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    tables.insert(at, std::move(entry));
}

// ---- The index list ----

void MetadataManager::build_indexes() {
    struct {
        int id;
        const char16_t *name, *table, *column;
    } const built_in[] = {
        {1, u"syscolidx", u"syscolumns", u"tbl"},
        {2, u"sysidxidx", u"sysindexes", u"tbl"},
        {0, u"systblidx", u"systables", u"tbl"},
    };
    indexes.clear();
    for (const auto &b : built_in) {
        mm_index_t entry{b.id, b.name, b.table, b.column, {}, {}, {}};
        entry.name_text = name_text(entry.name);
        entry.table_text = name_text(entry.table);
        entry.column_text = name_text(entry.column);
        indexes.push_back(std::move(entry));
    }
}

// ---- Lookup ----

status_t MetadataManager::lookup(mm_list which, const std::u16string &name, int *position) const {
    auto key_of = [&](int i) -> const std::u16string & {
        return which == MM_TABLES ? tables[static_cast<std::size_t>(i)].name
                                  : indexes[static_cast<std::size_t>(i)].table;
    };
    int lo = 0, hi = which == MM_TABLES ? table_count() : index_count();
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (ole_stricmp(key_of(mid).c_str(), name.c_str()) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    int count = which == MM_TABLES ? table_count() : index_count();
    if (lo < count && ole_stricmp(key_of(lo).c_str(), name.c_str()) == 0) {
        *position = lo;
        return ST_OK;
    }
    *position = -lo;
    return SM_END_OF_SCAN;
}

int MetadataManager::position_of(int table_id) const {
    for (int i = 0; i < table_count(); ++i)
        if (tables[static_cast<std::size_t>(i)].id == table_id)
            return i;
    return -1;
}

// ---- Types and values ----

const char *mm_sql_type(VARTYPE type) {
    switch (type) {
    case VT_I2:
    case VT_BOOL: return "smallint";
    case VT_I4:
    case VT_DISPATCH:
    case VT_UNKNOWN:
    case VT_UI4:
    case VT_INT: return "integer";
    case VT_R4: return "real";
    case VT_R8: return "float";
    case VT_DATE: return "timestamp";
    case VT_BSTR:
    case VT_PTR: return "varchar";
    case VT_UI1: return "tinyint";
    case VT_VOID: return "varbinary";
    default: return nullptr;
    }
}

int mm_type_width(VARTYPE type) {
    switch (type) {
    case VT_I2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_DISPATCH:
    case VT_UNKNOWN:
    case VT_UI4:
    case VT_INT:
    case VT_R4:
    case VT_DATE: return 4;
    case VT_R8: return 8;
    case VT_BSTR:
    case VT_PTR: return 255;
    case VT_UI1: return 1;
    case VT_VOID: return 0;
    default: return -1;
    }
}

void mm_id_set_t::assign(std::vector<ZObjectId> ids) {
    bits_.clear();
    sorted_.clear();
    ZObjectId most = 0;
    for (ZObjectId id : ids)
        most = std::max(most, id);
    const std::size_t words = static_cast<std::size_t>(most) / 64 + 1;
    if (std::all_of(ids.begin(), ids.end(), [](ZObjectId id) { return id >= 0; }) && words <= ids.size()) {
        bits_.assign(words, 0);
        for (ZObjectId id : ids)
            bits_[static_cast<std::size_t>(id) / 64] |= std::uint64_t{1} << (id % 64);
        return;
    }
    std::sort(ids.begin(), ids.end());
    sorted_ = std::move(ids);
}

bool mm_id_set_t::sorted_contains(ZObjectId id) const { return std::binary_search(sorted_.begin(), sorted_.end(), id); }

bool mm_id_set_t::next(ZObjectId from, ZObjectId *id) const {
    if (bits_.empty()) {
        auto at = std::lower_bound(sorted_.begin(), sorted_.end(), from);
        if (at == sorted_.end())
            return false;
        *id = *at;
        return true;
    }
    std::size_t bit = from < 0 ? 0 : static_cast<std::size_t>(from);
    for (std::size_t word = bit / 64; word < bits_.size(); ++word, bit = word * 64) {
        const std::uint64_t left = bits_[word] >> (bit % 64);
        if (left) {
            *id = static_cast<ZObjectId>(bit + static_cast<std::size_t>(std::countr_zero(left)));
            return true;
        }
    }
    return false;
}

status_t mm_set_text(data_t *value, const std::string &text) {
    return value->host_to_data(text.c_str(), HOST_TEXT, static_cast<int>(text.size()));
}

namespace {

// Any other text, through the code page's converter.
[[gnu::noinline]] status_t set_converted_text(data_t *value, BSTR text) {
    std::string narrow;
    if (!ole_narrow(text, SysStringLen(text), &narrow))
        return SM_NO_TEXT;
    return mm_set_text(value, narrow);
}

// A value of a type other than a text or VT_VOID, at p (not null). Inlined, and not through
// mm_set_int, so that a property read converts without a call of its own.
[[gnu::always_inline]] inline status_t set_typed(data_t *value, VARTYPE type, const void *p,
                                                 IZPersistManager *persist) {
    if (status_t st = ST_OK; mm_store_number(value, type, p, &st))
        return st;
    switch (type) {
    case VT_I2:
    case VT_BOOL: {
        auto v = read_as<std::int16_t>(p);
        return value->host_to_data(&v, HOST_SMALLINT, 2);
    }
    case VT_I4:
    case VT_UI4:
    case VT_INT: {
        auto v = read_as<std::int32_t>(p);
        return value->host_to_data(&v, HOST_INTEGER, 4);
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: return set_object_id(value, read_as<IUnknown *>(p), persist);
    case VT_R4: {
        auto v = read_as<float>(p);
        return value->host_to_data(&v, HOST_REAL, 4);
    }
    case VT_R8: {
        auto v = read_as<double>(p);
        return value->host_to_data(&v, HOST_FLOAT, 8);
    }
    case VT_DATE: {
        tstamp_rec_t v = date_to_timestamp(read_as<DATE>(p));
        return value->host_to_data(&v, HOST_TIMESTAMP, sizeof v);
    }
    case VT_UI1: {
        auto v = read_as<std::uint8_t>(p);
        return value->host_to_data(&v, HOST_TINYINT, 1);
    }
    default: return ST_OK; // no conversion
    }
}

} // namespace

// A short text of ASCII characters (most member texts) as it stands in the process code page,
// narrowed without the converter and without allocation; any other text is converted. A text
// value of the engine's own kinds takes it as it stands (a text without a zero character is
// what its host form would give); other values convert it.
status_t mm_detail::set_other_bstr(data_t *value, BSTR text) {
    char narrow[256];
    const UINT n = SysStringLen(text);
    if (n > sizeof narrow)
        return set_converted_text(value, text);
    char16_t seen = 0; // the units or'ed: a zero unit is found as the least of them
    char16_t least = 0xFFFF;
    for (UINT i = 0; i < n; ++i) {
        seen |= text[i];
        least = std::min(least, text[i]);
        narrow[i] = static_cast<char>(text[i]);
    }
    if (seen >= 0x80)
        return set_converted_text(value, text);
    const bool zero = n > 0 && least == 0;
    const std::type_info &kind = typeid(*value);
    if ((kind == typeid(char_t) || kind == typeid(fchar_t)) && !zero)
        return static_cast<char_t *>(value)->store_text(narrow, n);
    return value->host_to_data(narrow, HOST_TEXT, static_cast<int>(n));
}

status_t mm_set_value(data_t *value, VARTYPE type, const void *p, IZPersistManager *persist) {
    if (type == VT_BSTR)
        return mm_set_bstr(value, static_cast<BSTR>(const_cast<void *>(p)));
    if (type == VT_PTR)
        return mm_set_text(value, p ? static_cast<const char *>(p) : "");
    if (type == VT_VOID || !p) {
        value->set_null();
        return ST_OK;
    }
    return set_typed(value, type, p, persist);
}

status_t mm_set_variant(data_t *value, const VARIANT &v, IZPersistManager *persist) {
    switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_VOID: value->set_null(); return ST_OK;
    case VT_BSTR: return mm_set_value(value, VT_BSTR, v.bstrVal, persist);
    case VT_PTR: return mm_set_value(value, VT_PTR, v.byref, persist);
    default: return set_typed(value, v.vt, &v.iVal, persist);
    }
}

status_t mm_key_text(const data_t *value, std::u16string *text) {
    text->clear();
    int n = value->is_null() ? 0 : value->data_hostsize();
    if (n <= 0)
        return ST_OK;
    std::string buffer(static_cast<std::size_t>(std::max(n, 64)) + 1, '\0');
    status_t st = value->data_to_host(buffer.data(), HOST_TEXT, static_cast<int>(buffer.size()));
    if (st != ST_OK)
        return st;
    if (!ole_widen(buffer.c_str(), std::strlen(buffer.c_str()), text))
        return SM_NO_TEXT;
    return ST_OK;
}

void mm_register_strings() { win32_set_string_table(drv_module_handle(), driver_strings, std::size(driver_strings)); }
