// The synthesised system catalog tables: column templates, row synthesis, the system table
// handle and the system table scan; and the operations shared by the read-only tables.
// syscalctable has one row of one column; sysdatatypes one row per ODBC type the engine's types
// serve, by data type, with the driver's type names. These two are this system's own additions
// to the catalog: the driver's SQLGetTypeInfo and its column-less catalog queries ("from
// davavo.syscalctable where 1 = 0") select from them, and no other catalog table holds rows of
// that shape.
//
//   sys_fill_row        fills a row's requested columns
//   sys_row_at          the row at a position
//   sys_scan_make       a scan of one system table
//   sys_table_make      the system table handle (fetch by row id)
#include "engine/store/store_impl.h"

#include "engine/runtime/values/data.h"

#include <cstdio>
#include <iterator>
#include <new>

namespace {

// Fills the creator, owner and grantor columns of the synthesised rows, so the engine's own
// catalog tables and the document's class tables appear under one and the same schema.
constexpr const char *sys_schema = "davavo";

// One column as syscolumns describes it. column_facts copies an entry when a column has no class
// member behind it: length becomes the width and nullable the nullflag. The values of the rows do
// not come from here but from the fill functions, whose case numbers must follow the order of the
// entries within each table.
struct column_template_t {
    const char *name;
    VARTYPE type;
    bool nullable;
    int length;
};

// Columns of the system tables in table order, column 0 of every class table (entry 54), then
// the columns of syscalctable and sysdatatypes.
constexpr column_template_t templates[69] = {
    {"id", VT_I4, false, 4},
    {"tsname", VT_BSTR, false, 32},
    // systables
    {"id", VT_I4, false, 4},
    {"tbl", VT_BSTR, false, 32},
    {"creator", VT_BSTR, false, 32},
    {"owner", VT_BSTR, false, 32},
    {"tbltype", VT_BSTR, false, 1},
    {"tblpctfree", VT_I4, false, 4},
    {"segid", VT_I4, false, 4},
    {"has_pcnstrs", VT_BSTR, false, 1},
    {"has_fcnstrs", VT_BSTR, false, 1},
    {"has_ccnstrs", VT_BSTR, false, 1},
    {"has_ucnstrs", VT_BSTR, false, 1},
    {"tbl_status", VT_BSTR, false, 1},
    {"rssid", VT_I4, false, 4},
    // syscolumns
    {"id", VT_I4, false, 4},
    {"col", VT_BSTR, false, 32},
    {"tbl", VT_BSTR, false, 32},
    {"owner", VT_BSTR, false, 32},
    {"coltype", VT_BSTR, false, 10},
    {"width", VT_I4, false, 4},
    {"scale", VT_I4, true, 4},
    {"nullflag", VT_BSTR, false, 1},
    {"dflt_value", VT_BSTR, true, 250},
    // sysindexes
    {"id", VT_I4, false, 4},
    {"idxsegid", VT_I4, false, 4},
    {"idxname", VT_BSTR, false, 32},
    {"idxowner", VT_BSTR, false, 32},
    {"tbl", VT_BSTR, false, 32},
    {"tblowner", VT_BSTR, false, 32},
    {"colname", VT_BSTR, false, 32},
    {"idxtype", VT_BSTR, false, 1},
    {"idxorder", VT_BSTR, false, 1},
    {"idxcompress", VT_BSTR, false, 1},
    {"idxmethod", VT_BSTR, false, 1},
    {"idxseq", VT_I4, false, 4},
    // systabauth
    {"grantor", VT_BSTR, false, 32},
    {"grantee", VT_BSTR, false, 32},
    {"tblowner", VT_BSTR, false, 32},
    {"tbl", VT_BSTR, false, 32},
    {"ins", VT_BSTR, false, 1},
    {"del", VT_BSTR, false, 1},
    {"upd", VT_BSTR, false, 1},
    {"sel", VT_BSTR, false, 1},
    {"ndx", VT_BSTR, false, 1},
    {"alt", VT_BSTR, false, 1},
    {"ref", VT_BSTR, false, 1},
    // syssynonyms
    {"sname", VT_BSTR, false, 32},
    {"sowner", VT_BSTR, false, 32},
    {"screator", VT_BSTR, false, 32},
    {"stbl", VT_BSTR, false, 32},
    {"stblowner", VT_BSTR, false, 32},
    {"ispublic", VT_I2, false, 2},
    {"sremdb", VT_BSTR, false, 32},
    // column 0 of a class table
    {"oid", VT_I4, false, 4},
    // syscalctable
    {"id", VT_I4, false, 4},
    // sysdatatypes
    {"typename", VT_BSTR, false, 32},
    {"datatype", VT_I2, false, 2},
    {"typeprecision", VT_I4, false, 4},
    {"literalprefix", VT_BSTR, true, 32},
    {"literalsuffix", VT_BSTR, true, 32},
    {"createparams", VT_BSTR, true, 32},
    {"nullable", VT_I2, false, 2},
    {"casesensitive", VT_I2, false, 2},
    {"searchable", VT_I2, false, 2},
    {"unsignedattr", VT_I2, true, 2},
    {"odbcmoney", VT_I2, false, 2},
    {"autoincr", VT_I2, true, 2},
    {"localtypename", VT_BSTR, true, 32},
};

// The rows of sysdatatypes. Searchable: 0 none, 2 all but LIKE, 3 all; unsigned and
// auto-increment are NULL (-1) for the types that are no numbers.
constexpr int NONE = -1;
// One row of sysdatatypes. A null prefix, suffix or params pointer, and NONE in unsigned_attr or
// autoincr, reach the reader as SQL NULL; the other members are stored as they stand.
struct datatype_row_t {
    const char *name;
    int type, precision;
    const char *prefix, *suffix, *params;
    int case_sensitive, searchable, unsigned_attr, money, autoincr;
};
// The order here is the order in which a scan delivers the rows, since the position in a scan and
// in a row id is the index into this array. Nothing sorts them later, so a new type has to be put
// in at its place by data type.
constexpr datatype_row_t datatypes[] = {
    {"bit", -7, 1, nullptr, nullptr, nullptr, 0, 2, 0, 0, 0},
    {"tinyint", -6, 3, nullptr, nullptr, nullptr, 0, 2, 0, 0, 0},
    {"bigint", -5, 20, nullptr, nullptr, nullptr, 0, 2, 0, 0, 0},
    {"lvarbinary", -4, 900, "x'", "'", nullptr, 0, 0, NONE, 0, NONE},
    {"varbinary", -3, 900, "x'", "'", "max length", 0, 2, NONE, 0, NONE},
    {"binary", -2, 900, "x'", "'", "length", 0, 2, NONE, 0, NONE},
    {"lvarchar", -1, 900, "'", "'", nullptr, 1, 0, NONE, 0, NONE},
    {"character", 1, 900, "'", "'", "length", 1, 3, NONE, 0, NONE},
    {"money", 2, 32, nullptr, nullptr, nullptr, 0, 2, 0, 1, 0},
    {"numeric", 2, 32, nullptr, nullptr, "precision,scale", 0, 2, 0, 0, 0},
    {"decimal", 3, 32, nullptr, nullptr, "precision,scale", 0, 2, 0, 0, 0},
    {"integer", 4, 10, nullptr, nullptr, nullptr, 0, 2, 0, 0, 0},
    {"smallint", 5, 5, nullptr, nullptr, nullptr, 0, 2, 0, 0, 0},
    {"float", 6, 15, nullptr, nullptr, nullptr, 0, 2, 0, 0, 0},
    {"real", 7, 7, nullptr, nullptr, nullptr, 0, 2, 0, 0, 0},
    {"double precision", 8, 15, nullptr, nullptr, nullptr, 0, 2, 0, 0, 0},
    {"float", 8, 15, nullptr, nullptr, nullptr, 0, 2, 0, 0, 0},
    {"date", 9, 10, "'", "'", nullptr, 0, 2, NONE, 0, NONE},
    {"time", 10, 8, "'", "'", nullptr, 0, 2, NONE, 0, NONE},
    {"timestamp", 11, 23, "'", "'", nullptr, 0, 2, NONE, 0, NONE},
    {"varchar", 12, 900, "'", "'", "max length", 1, 3, NONE, 0, NONE},
};
// Taken from the array, so the end of the scan and the range check in sys_row_at both follow when
// a row is added.
constexpr int DATATYPE_ROWS = static_cast<int>(std::size(datatypes));

// Entry of column c of table t.
const column_template_t &template_of(int table, int column) {
    // Index of the table's column 0 in templates. These numbers are tied to the layout of the
    // array: a column added to one table shifts the start of every table behind it, and also entry
    // 54 in the default case.
    int first;
    switch (table) {
    case SYS_TBLSPACES: first = 0; break;
    case SYS_TABLES: first = 2; break;
    case SYS_COLUMNS: first = 15; break;
    case SYS_INDEXES: first = 24; break;
    case SYS_TABAUTH: first = 36; break;
    case SYS_SYNONYMS: first = 47; break;
    case SYS_CALCTABLE: first = 55; break;
    case SYS_DATATYPES: first = 56; break;
    // An id without a block of its own is taken for a class table. The column number is ignored
    // here, because only the class table's column 0 is described by a template.
    default: return templates[54];
    }
    // Column 4 of sysindexes, for example, is entry 24 + 4 = 28, "tbl". The column is not checked
    // against the table's width, so a number too large would land in the next table's block;
    // callers pass a column within the table's column count.
    return templates[first + column];
}

status_t set_text(data_t *value, const char *text) { return mm_set_text(value, text); }

// Lowers only the letters A to Z, by adding 32 ('A' 65 becomes 'a' 97); accented and other letters
// keep their case. The result is narrow text for the name column of syscolumns.
std::string lower_text(const std::u16string &name) {
    std::u16string lower = name;
    for (auto &c : lower)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    std::string out;
    // A name that cannot be narrowed gives an empty string, not an error, so the row is still
    // delivered.
    if (!ole_narrow(lower.data(), lower.size(), &out))
        return {};
    return out;
}

status_t fill_tblspaces(int column, data_t *value) {
    switch (column) {
    case 0: return mm_set_int(value, 0);
    case 1: return set_text(value, "system");
    default: return ST_OK;
    }
}

// Only the id, the name and the table type depend on the entry; the other columns are the same for
// every table. A column number outside 0 to 12 leaves the value untouched and still succeeds.
status_t fill_tables(const mm_table_t &t, int column, data_t *value) {
    switch (column) {
    case 0: return mm_set_int(value, t.id);
    case 1: return mm_set_text(value, t.text);
    case 2:
    case 3: return set_text(value, sys_schema);
    // The engine's own catalog tables are system tables ("S"), as the dictionary's built-in
    // rows and the driver's table types have them; the document's classes are tables ("T").
    case 4: return set_text(value, t.cls ? "T" : "S");
    case 5: return mm_set_int(value, 20);
    case 6: return mm_set_int(value, 0);
    case 7:
    case 8:
    case 9:
    case 10: return set_text(value, "N");
    case 11: return set_text(value, "Y");
    case 12: return mm_set_int(value, 0);
    default: return ST_OK;
    }
}

// What a syscolumns row says about column k of a table: from the member of a class column,
// else from the template.
struct column_facts_t {
    int id;
    std::string name;
    VARTYPE type;
    int width;
    bool nullable;
};

// Describes column k, counted from 0 within the table. A class column with a member is asked for
// its name, type and required flag; each of these calls can fail, and its HRESULT goes back to the
// caller with the facts only partly filled.
HRESULT column_facts(const mm_table_t &t, int k, column_facts_t *facts) {
    IZMetaMember *member = t.cls && k < static_cast<int>(t.columns.size())
                               ? t.columns[static_cast<std::size_t>(k)].member.get()
                               : nullptr;
    if (!member) {
        // No member: a catalog table's column, or a class column that is not backed by one, such
        // as column 0. A class table's id has no block in the templates, so it gets the "oid"
        // entry: VT_I4, width 4, not nullable. Its id is the column's own number, while a catalog
        // table uses k itself.
        const column_template_t &tpl = template_of(t.id, k);
        *facts = {t.cls ? t.columns[static_cast<std::size_t>(k)].number : k, tpl.name, tpl.type, tpl.length,
                  tpl.nullable};
        return S_OK;
    }
    BSTR name = nullptr;
    HRESULT hr = member->GetName(&name);
    if (FAILED(hr))
        return hr;
    // The length comes from the BSTR and not from a terminator; for a null BSTR SysStringLen
    // answers 0, which makes an empty name.
    facts->name = lower_text(std::u16string(name ? name : u"", SysStringLen(name)));
    // The name is copied by now, so it is freed before the next calls, whose early returns would
    // otherwise leak it.
    SysFreeString(name);
    hr = member->GetValueType(&facts->type);
    if (FAILED(hr))
        return hr;
    BOOL required = 0;
    hr = member->IsRequired(&required);
    if (FAILED(hr))
        return hr;
    facts->id = t.columns[static_cast<std::size_t>(k)].number;
    facts->width = mm_type_width(facts->type);
    facts->nullable = !required;
    return S_OK;
}

// Two column numbers meet here: k is the table column that the row describes, and column is the
// syscolumns column being filled. For k = 0 and column = 1, the value is the name of the table's
// first column.
status_t fill_columns(const mm_table_t &t, int k, int column, data_t *value) {
    if (column < 0 || column > 8)
        return ST_OK;
    // The table name, the owner, the scale and the default value do not depend on the member. They
    // are answered before column_facts, so a query for these alone makes no calls on the
    // document's metadata and cannot fail through them.
    if (column == 2)
        return mm_set_text(value, t.text);
    if (column == 3)
        return set_text(value, sys_schema);
    if (column == 6)
        return mm_set_int(value, 0);
    if (column == 8) {
        value->set_null();
        return ST_OK;
    }
    column_facts_t facts;
    HRESULT hr = column_facts(t, k, &facts);
    if (FAILED(hr))
        return hr;
    switch (column) {
    case 0: return mm_set_int(value, facts.id);
    case 1: return mm_set_text(value, facts.name);
    case 4:
        if (const char *type = mm_sql_type(facts.type))
            return set_text(value, type);
        value->set_null(); // a type without an SQL name
        return ST_OK;
    case 5:
        // A negative width marks a type that has no fixed width to report, and is shown as NULL.
        if (facts.width < 0) {
            value->set_null();
            return ST_OK;
        }
        return mm_set_int(value, facts.width);
    default: return set_text(value, facts.nullable ? "Y" : "N"); // 7
    }
}

// The id and the index, table and column names come from the index entry; owners, flags and
// numbers are the same for every index. There is one column name per entry, so each index is a
// single row.
status_t fill_indexes(const mm_index_t &x, int column, data_t *value) {
    switch (column) {
    case 0: return mm_set_int(value, x.id);
    case 1: return mm_set_int(value, 0);
    case 2: return mm_set_text(value, x.name_text);
    case 3:
    case 5: return set_text(value, sys_schema);
    case 4: return mm_set_text(value, x.table_text);
    case 6: return mm_set_text(value, x.column_text);
    case 7: return set_text(value, "U");
    case 8: return set_text(value, "A");
    case 9: return set_text(value, "Y");
    case 10: return set_text(value, "B");
    case 11: return mm_set_int(value, 0);
    default: return ST_OK;
    }
}

// One row per table, granted by the schema to "public". Column 7, "sel", is the one privilege
// marked "y"; the others hold a blank, in line with tables that refuse every write.
status_t fill_tabauth(const mm_table_t &t, int column, data_t *value) {
    switch (column) {
    case 0:
    case 2: return set_text(value, sys_schema);
    case 1: return set_text(value, "public");
    case 3: return mm_set_text(value, t.text);
    case 7: return set_text(value, "y");
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
    case 10: return set_text(value, " ");
    default: return ST_OK;
    }
}

// NONE is -1, so this suits only columns in which -1 is no real value. The data type column must
// not go through here: the type of lvarchar is -1 and would turn into NULL.
status_t fill_int_or_null(data_t *value, int number) {
    if (number == NONE) {
        value->set_null();
        return ST_OK;
    }
    return mm_set_int(value, number);
}

status_t fill_text_or_null(data_t *value, const char *text) {
    if (!text) {
        value->set_null();
        return ST_OK;
    }
    return set_text(value, text);
}

// The position is used as an index without a check; sys_row_at has already held it within 0 to
// DATATYPE_ROWS - 1.
status_t fill_datatypes(int position, int column, data_t *value) {
    const datatype_row_t &t = datatypes[position];
    switch (column) {
    case 0: return set_text(value, t.name);
    case 1: return mm_set_int(value, t.type);
    case 2: return mm_set_int(value, t.precision);
    case 3: return fill_text_or_null(value, t.prefix);
    case 4: return fill_text_or_null(value, t.suffix);
    case 5: return fill_text_or_null(value, t.params);
    case 6: return mm_set_int(value, 1); // SQL_NULLABLE
    case 7: return mm_set_int(value, t.case_sensitive);
    case 8: return mm_set_int(value, t.searchable);
    case 9: return fill_int_or_null(value, t.unsigned_attr);
    case 10: return mm_set_int(value, t.money);
    case 11: return fill_int_or_null(value, t.autoincr);
    case 12: return fill_text_or_null(value, nullptr);
    default: return ST_OK;
    }
}

// Relies on sys_row_at having answered true for the row: the entry is then set for systables,
// syscolumns and systabauth, and the index for sysindexes, and both are dereferenced here without
// a test.
status_t fill_one(const sys_row_t &row, int column, data_t *value) {
    switch (row.table) {
    case SYS_TBLSPACES: return fill_tblspaces(column, value);
    case SYS_TABLES: return fill_tables(*row.entry, column, value);
    case SYS_COLUMNS: return fill_columns(*row.entry, row.column, column, value);
    case SYS_INDEXES: return fill_indexes(*row.index, column, value);
    case SYS_TABAUTH: return fill_tabauth(*row.entry, column, value);
    case SYS_CALCTABLE: return column == 0 ? mm_set_int(value, 0) : status_t(ST_OK);
    case SYS_DATATYPES: return fill_datatypes(row.position, column, value);
    default: return ST_OK;
    }
}

// The scan of one system table: before its first row at position and column -1.
class sys_scan_t final : public tpl_scanhdl_t {
  public:
    explicit sys_scan_t(int table) : table_(table) {}

    // The caller's list is unpacked again on every fetch, so it may pass other value objects for
    // each row.
    status_t tpl_scan_fetch(fldl_val_t *fields, tid_hdl_t *tid) override {
        fv_items(fields, &fields_);
        return fetch(fields_, tid);
    }
    status_t tpl_scan_lck_demote_row(int) override { return ST_OK; }
    status_t tpl_scan_lck_unlock_row() override { return ST_OK; }

    status_t fetch(std::span<const sm_field_t> fields, tid_hdl_t *tid);

  private:
    // Steps to the next row and answers whether there is one. It must run once before the first
    // row is read, as the scan starts in front of it.
    bool advance();

    int table_;
    int position_ = -1;
    int column_ = -1;
    sm_fields_t fields_;
};

bool sys_scan_t::advance() {
    const MetadataManager *mm = MetadataManager::get();
    // The counts are read anew on every step, and a missing catalog counts as 0 tables, which also
    // keeps mm from being dereferenced below.
    int tables = mm ? mm->table_count() : 0;
    switch (table_) {
    case SYS_TBLSPACES:
    case SYS_CALCTABLE: return ++position_ < 1;
    case SYS_DATATYPES: return ++position_ < DATATYPE_ROWS;
    case SYS_TABLES:
    case SYS_TABAUTH: return ++position_ < tables;
    case SYS_INDEXES: return ++position_ < (mm ? mm->index_count() : 0);
    case SYS_COLUMNS:
        // The first step moves from (-1, -1) to (0, 0). With no tables the position stays at -1,
        // and the scan ends at once.
        if (position_ == -1 && tables > 0)
            position_ = 0;
        ++column_;
        // Goes on to the next table when the columns run out, as a loop so that tables without
        // columns are skipped. With 2, 0 and 3 columns the rows are (0,0), (0,1), (2,0), (2,1),
        // (2,2). The position is tested before the entry is read, which keeps the last step inside
        // the list.
        while (position_ >= 0 && position_ < tables &&
               column_ >= mm->tables[static_cast<std::size_t>(position_)].column_count)
            column_ = 0, ++position_;
        return position_ >= 0 && position_ < tables;
    default: return false;
    }
}

status_t sys_scan_t::fetch(std::span<const sm_field_t> fields, tid_hdl_t *tid) {
    sys_row_t row;
    // The scan has already moved on before the row is filled. If a value then fails, the row id is
    // not written, and the next fetch continues with the row after it.
    if (!advance() || !sys_row_at(table_, position_, column_, &row))
        return SM_END_OF_SCAN;
    status_t st = sys_fill_row(row, fields);
    if (st != ST_OK)
        return st;
    // Outside syscolumns column_ stays at -1, so 0 is stored instead. The index scan counts its
    // column from 0 and thus gives the same row id for the same row.
    if (tid)
        tid->set(table_, position_, table_ == SYS_COLUMNS ? column_ : 0, 0);
    return ST_OK;
}

// The system table handle: rows by row id, whatever table the row id names.
class sys_table_t final : public ro_table_t {
  public:
    sys_table_t() : ro_table_t(MOD_TPL) {}
    status_t tpl_fetch(const tid_hdl_t *tid, int, fldl_val_t *fields) override {
        fv_items(fields, &fields_);
        return fetch(tid, fields_);
    }
    status_t lock_table(int, int) override { return ST_OK; }

    status_t fetch(const tid_hdl_t *tid, std::span<const sm_field_t> fields);

  private:
    int table_ = -1, position_ = -1, column_ = -1; // of the last row fetched
};

// Reads the row id back through its text form, in the order in which the scans set it: table,
// position, column and a last number. Because a row is named by its position, a row id holds only
// as long as the catalog keeps its order.
status_t sys_table_t::fetch(const tid_hdl_t *tid, std::span<const sm_field_t> fields) {
    char text[100];
    status_t st = tid ? tid->tid_to_char(text, sizeof text) : status_t(ST_TID_TEXT);
    if (st < 0)
        return st;
    int table, position, column;
    // The fourth number is skipped by %*d, and sscanf does not count skipped fields, so a full
    // match answers 3.
    if (std::sscanf(text, "%d,%d,%d,%*d", &table, &position, &column) != 3)
        return ST_TID_TEXT;
    sys_row_t row;
    if (!sys_row_at(table, position, column, &row))
        return SM_END_OF_SCAN; // the row id names no row
    table_ = table, position_ = position, column_ = column;
    return sys_fill_row(row, fields);
}

} // namespace

// ---- Rows ----

bool sys_row_at(int table, int position, int column, sys_row_t *row) {
    const MetadataManager *mm = MetadataManager::get();
    *row = {table, nullptr, nullptr, column, position};
    switch (table) {
    case SYS_TBLSPACES:
    case SYS_CALCTABLE: return position == 0;
    case SYS_DATATYPES: return position >= 0 && position < DATATYPE_ROWS;
    case SYS_INDEXES:
        if (!mm || position < 0 || position >= mm->index_count())
            return false;
        row->index = &mm->indexes[static_cast<std::size_t>(position)];
        return true;
    case SYS_TABLES:
    case SYS_COLUMNS:
    case SYS_TABAUTH:
        if (!mm || position < 0 || position >= mm->table_count())
            return false;
        row->entry = &mm->tables[static_cast<std::size_t>(position)];
        // Only syscolumns has rows within a table, so only there is the column checked. The other
        // tables accept any value, such as the -1 that their scans carry.
        return table != SYS_COLUMNS || (column >= 0 && column < row->entry->column_count);
    default: return false;
    }
}

// Items filled before a failing one keep their new values. An empty list succeeds at once, so a
// scan can step through rows without reading a column.
status_t sys_fill_row(const sys_row_t &row, std::span<const sm_field_t> fields) {
    for (const sm_field_t &f : fields) {
        status_t st = fill_one(row, f.column, f.value);
        if (st != ST_OK)
            return st;
    }
    return ST_OK;
}

tpl_scanhdl_t *sys_scan_make(int table) { return new sys_scan_t(table); }

tpl_hdl_t *sys_table_make() { return new sys_table_t; }

// ---- The read-only tables' shared operations ----

status_t ro_table_t::tpl_insert(const fldl_val_t *, const tid_hdl_t *, tid_hdl_t *) {
    return sm_not_implemented(module_, "tpl_insert");
}

status_t ro_table_t::tpl_delete(const tid_hdl_t *) { return sm_not_implemented(module_, "tpl_delete"); }

status_t ro_table_t::tpl_update(const tid_hdl_t *, const fldl_val_t *) {
    return sm_not_implemented(module_, "tpl_update");
}

status_t ro_table_t::tpl_sort(const keydesc_t *, const fldl_val_t *) { return sm_not_implemented(module_, "tpl_sort"); }

// The cost questions answer directly and leave no trace, unlike the refused writes and sorts.
status_t ro_table_t::tpl_getsortcost(int, const keydesc_t *, double *) { return ST_NOTIMPL; }
status_t ro_table_t::tpl_getcostinfo(int, int *) { return ST_NOTIMPL; }
// Succeeds without writing the selectivity, so the caller's variable keeps the value it had.
status_t ro_table_t::tpl_getcolsel(int, const fldl_val_t *, int, double *) { return ST_OK; }
status_t ro_table_t::tpl_gettblinfo(tpl_tblinfo_t *) { return ST_NOTIMPL; }

// Traces and answers in one call, so an override can refuse an operation in a single return
// statement; module and tag tell in the trace which handle and which operation it was.
status_t sm_not_implemented(int module, const char *tag) {
    err_trace(module, tag, "not yet implemented");
    return ST_NOTIMPL;
}
