// The metadata back end: the open document of the running CAD application as read-only tables.
//
//   MetadataManager::make      the process's singleton (created when none exists)
//   MetadataManager::get       the singleton, or null
//   MetadataManager::release   shuts the singleton down and deletes it
//   MetadataManager::attach    finds the document and builds the table catalog and index list
//   MetadataManager::shutdown  drops the framework interfaces and the catalogs
//   MetadataManager::lookup    an entry of the table catalog or index list by name, ignoring case
//   mm_sql_type, mm_type_width  the SQL type name and width of a member's VARTYPE
//   mm_set_value               a member value (by its VARTYPE) into an engine value
//   mm_set_bstr                its case of a text
//   mm_store_number            its most common case in line: a number into its own value class
//   mm_set_int, mm_set_text    an integer or process code page text into an engine value
//   mm_key_text                an engine value as the wide text of an index key
//   mm_register_strings        the driver's string table (the catalog table names)
//
// The catalog holds one entry per document class (table id 100 + n for the n-th class in the
// metadata's order, named in lower case) and the eight system tables, sorted by name ignoring
// case. Entries never change after the attach; a failed attach leaves what was built (nothing
// before the catalog build) and says why in failure.
//
// Every class must give a table the engine can reach, or the attach fails (MM_E_BADCLASS): its
// lower-case name is no other class's and no table of the engine's catalog, it has at most 499
// members (with "oid" at most 500 columns: column number 501 is the engine's row id), and no
// member is named "oid" in any case.
#pragma once

#include "engine/runtime/storage.h"
#include "engine/runtime/values/char.h"
#include "engine/runtime/values/float.h"
#include "engine/runtime/values/integer.h"
#include "platform/framework/interfaces.h"

#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

class data_t;

// The system tables (table id = storage id = string resource number).
enum : int {
    SYS_TBLSPACES = 0,
    SYS_TABLES = 1,
    SYS_COLUMNS = 2,
    SYS_INDEXES = 3,
    SYS_DBAUTH = 4,
    SYS_TABAUTH = 5,
    SYS_COLAUTH = 6,
    SYS_SYNONYMS = 8,
    SYS_CALCTABLE = 9,
    SYS_DATATYPES = 10
};

// A missing system table name in the driver's string table.
constexpr HRESULT MM_E_NOSTRING = com_code(0xC0000715);
// A class that would give no reachable table (the rules above).
constexpr HRESULT MM_E_BADCLASS = com_code(0x80040210);
constexpr int MM_MAX_MEMBERS = 499;

// How the class tables read a column (classtbl.cpp), found by the column's first read and kept
// for every later handle of the table: its members and attribute sets never change.
struct mm_read_t {
    std::int16_t kind = 0;   // 0 until found
    int set = -1;            // attributes: the set's position, -1 when no set defines the member
    LONG id = 0;             // attribute id or DISPID
    VARTYPE type = VT_EMPTY; // attributes: the member's VARTYPE
};

struct mm_column_t {
    com_ptr<IZMetaMember> member; // null for column 0, the object id "oid"
    int flag = 0;
    int number = 0; // 0 for the object id, then 1, 2, ... in member order
    mm_read_t read;
};

// A set of object ids: a bitmap over 0 .. the largest id when the ids are dense enough (one
// bit each instead of a hash node), else a sorted list.
class mm_id_set_t {
  public:
    // The set of these ids (any order, duplicates allowed).
    void assign(std::vector<ZObjectId> ids);
    // In line for a bitmap: every lookup by object id asks.
    bool contains(ZObjectId id) const {
        if (bits_.empty())
            return sorted_contains(id);
        const auto at = static_cast<std::size_t>(id) / 64;
        return id >= 0 && at < bits_.size() && (bits_[at] >> (id % 64) & 1) != 0;
    }
    // The smallest id of the set at or above from, in *id; false when there is none.
    bool next(ZObjectId from, ZObjectId *id) const;

  private:
    bool sorted_contains(ZObjectId id) const;

    std::vector<std::uint64_t> bits_;
    std::vector<ZObjectId> sorted_; // when not a bitmap
};

struct mm_table_t {
    com_ptr<IZMetaClass> cls;         // null for a system table
    std::vector<mm_column_t> columns; // empty for a system table
    int column_count = 0;
    int id = 0;
    std::u16string name; // lower case for a class
    std::string text;    // the name in the process code page
    // Lookups by object id: the ids of the class's objects as last read from its extent, read
    // when first needed and again for an id not among them (an object added since), once per
    // lookup handle.
    mm_id_set_t object_ids;
    bool object_ids_read = false;
};

struct mm_index_t {
    int id;
    std::u16string name, table, column;
    std::string name_text, table_text, column_text;
};

enum mm_list { MM_TABLES = 0, MM_INDEXES = 1 };

class MetadataManager {
  public:
    static MetadataManager *make();
    // In line: every row a table handle reads asks for it.
    static MetadataManager *get() { return instance_; }
    static void release();

    HRESULT attach();
    void shutdown();
    // 0 with the position of the first entry whose name (the table name of an index entry)
    // equals name ignoring case; -10002 with the negated insertion point when none does.
    status_t lookup(mm_list which, const std::u16string &name, int *position) const;
    // The catalog position of the table with that id, or -1.
    int position_of(int table_id) const;

    int table_count() const { return static_cast<int>(tables.size()); }
    int index_count() const { return static_cast<int>(indexes.size()); }

    com_ptr<IZMetadataManager> metadata;
    com_ptr<IZPersistManager> persist;
    com_ptr<IZExtentManager> extents;
    com_ptr<IZApplication> application; // held only when the dialog chose the document
    std::vector<mm_table_t> tables;
    std::vector<mm_index_t> indexes;
    std::string failure; // why the last attach failed

  private:
    MetadataManager();
    ~MetadataManager();
    static inline MetadataManager *instance_ = nullptr;
    HRESULT find_document(com_ptr<IUnknown> *document);
    HRESULT open_chosen_document(com_ptr<IUnknown> *document);
    HRESULT bind_members(IUnknown *document);
    HRESULT build_tables();
    HRESULT add_class(IZMetaClass *cls, int n);
    HRESULT check_class(const mm_table_t &entry, const std::string &spelled);
    HRESULT refuse(const std::string &reason);
    HRESULT add_system_tables();
    void build_indexes();
    void insert_table(mm_table_t entry);
};

// SQL type name of a VARTYPE ("smallint", "integer", ...), null when it has none.
const char *mm_sql_type(VARTYPE type);
// Width of a VARTYPE's SQL type; -1 when it has none.
int mm_type_width(VARTYPE type);

// Sets value from a member value of that VARTYPE. p points at the value (for VT_BSTR it is the
// BSTR, for VT_PTR the text); null means the object has no value: NULL. Interface values are
// the ids of their objects in the document (NULL when persist knows none). A type without a
// conversion leaves the value untouched. Answers the value's status, or 1113 for a text the
// code page cannot carry.
status_t mm_set_value(data_t *value, VARTYPE type, const void *p, IZPersistManager *persist);
namespace mm_detail {
// mm_set_bstr's every other text: one with other characters than ASCII or a NUL, or another
// value class, or more than the value holds.
status_t set_other_bstr(data_t *value, BSTR text);
} // namespace mm_detail
// The same for a text (VT_BSTR). In line for most texts, which are ASCII into a VARCHAR value
// that holds them: narrowed straight into the value, with no copy between. The class is told
// by its type information's address, as mm_store_number tells it.
[[gnu::always_inline]] inline status_t mm_set_bstr(data_t *value, BSTR text) {
    if (&typeid(*value) == &typeid(char_t) && static_cast<char_t *>(value)->store_ascii(text, SysStringLen(text)))
        return ST_OK;
    return mm_detail::set_other_bstr(value, text);
}
// The same for a VARIANT (VT_EMPTY and VT_NULL: NULL).
status_t mm_set_variant(data_t *value, const VARIANT &v, IZPersistManager *persist);

namespace mm_detail {
// The number at p, of the host form number_t, stored into value when it is of value_class_t.
template <class value_class_t, class number_t>
[[gnu::always_inline]] inline bool store_as(data_t *value, const void *p, status_t *st) {
    if (&typeid(*value) != &typeid(value_class_t))
        return false;
    number_t v;
    std::memcpy(&v, p, sizeof v);
    *st = static_cast<value_class_t *>(value)->store(v);
    return true;
}
} // namespace mm_detail

// What mm_set_value does for a number at p (not null) of a 32-bit integer type into a value of
// the engine's INTEGER class, of a 16-bit one into its SMALLINT class, or of VT_R8 into its
// FLOAT class (most columns): stored as that class's set operation would store it, without the
// conversion's dispatch. False, and nothing done, for any other pairing. In line: a property
// read asks for every number. The class is told by its type information's address (no name
// comparison): a value made in another module takes the conversion.
[[gnu::always_inline]] inline bool mm_store_number(data_t *value, VARTYPE type, const void *p, status_t *st) {
    switch (type) {
    case VT_I4:
    case VT_UI4:
    case VT_INT: return mm_detail::store_as<integer_t, std::int32_t>(value, p, st);
    case VT_I2:
    case VT_BOOL: return mm_detail::store_as<smallint_t, std::int16_t>(value, p, st);
    case VT_R8: return mm_detail::store_as<dbl_t, double>(value, p, st);
    default: return false;
    }
}
// In line as well: every row's object id.
inline status_t mm_set_int(data_t *value, std::int32_t number) {
    if (status_t st = ST_OK; mm_store_number(value, VT_I4, &number, &st))
        return st;
    return value->host_to_data(&number, HOST_INTEGER, 4);
}
status_t mm_set_text(data_t *value, const std::string &text);

// The key text of an index lookup: the value's host text, widened; empty for NULL or a host
// size of 0. 1113 when the text cannot be widened, or the value's own failure.
status_t mm_key_text(const data_t *value, std::u16string *text);

// Registers the driver's string table (ids 0..10: the catalog table names) for the driver's
// module; the attach reads the system table names from it.
void mm_register_strings();
