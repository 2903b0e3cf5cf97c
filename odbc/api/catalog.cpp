// The catalog functions: SQLTables, SQLColumns, SQLStatistics, SQLSpecialColumns, SQLProcedures
// and SQLProcedureColumns. Each writes SQL text over the catalog tables of the system schema,
// or a call of a built-in catalog procedure, and runs it through the SQLExecDirect worker.
//
// An argument reaches the text only as the value it stands for: a name is copied within its
// limit and up to a terminator it may hold, quoted with every quote inside it doubled, and a
// pattern is compared by LIKE with '\' as its escape; table types only choose fixed clauses.
#include "odbc/api/drv.h"
#include "odbc/api/sqlstate.h"

#include <strings.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int NAME_CHARS = 32;    // characters of a name, escapes aside
constexpr int TYPE_NAME_MAX = 32; // characters of one element of a table-type list

bool escapes(const char *p) { return p[0] == '\\' && (p[1] == '_' || p[1] == '%'); }

// One name argument: missing (a null text) or a copy of at most 32 characters besides the
// backslashes that escape a '_' or a '%'.
class name_arg_t {
  public:
    // 0, or -19 for a negative length other than SQL_NTS or a name that is too long.
    int copy(const SQLCHAR *text, SQLSMALLINT cb, bool lower) {
        if (!text)
            return 0;
        const char *src = reinterpret_cast<const char *>(text);
        if (cb < 0 && cb != SQL_NTS)
            return OE_LENGTH;
        std::size_t n = cb == SQL_NTS ? std::strlen(src) : strnlen(src, static_cast<std::size_t>(cb));
        int chars = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (!(i + 1 < n && escapes(src + i)) && ++chars > NAME_CHARS)
                return OE_LENGTH;
        // Each counted character has at most one escape before it.
        std::memcpy(text_, src, n);
        text_[n] = '\0';
        if (lower)
            for (char *p = text_; *p; ++p)
                *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        given_ = true;
        return 0;
    }

    bool given() const { return given_; }
    const char *text() const { return text_; }
    bool is(const char *value) const { return given_ && std::strcmp(text_, value) == 0; }
    // A missing argument, or one with a '%' or an '_' that no '\' escapes.
    bool pattern() const {
        if (!given_)
            return true;
        for (const char *p = text_; *p; ++p) {
            if (escapes(p))
                ++p;
            else if (*p == '%' || *p == '_')
                return true;
        }
        return false;
    }
    // Without the backslashes that escape a '_' or a '%'.
    const char *unescaped() {
        char *out = plain_;
        for (const char *p = text_; *p; ++p)
            if (!escapes(p))
                *out++ = *p;
        *out = '\0';
        return plain_;
    }

  private:
    bool given_ = false;
    char text_[2 * NAME_CHARS + 1] = {};
    char plain_[2 * NAME_CHARS + 1] = {};
};

// The statement text in a buffer of 10,000 characters.
class sql_text_t {
  public:
    sql_text_t() : buf_(new (std::nothrow) char[STMT_TEXT_MAX + 1]) {
        if (buf_)
            buf_[0] = '\0';
    }
    bool ok() const { return buf_ && !overflow_; }
    const char *get() const { return buf_.get(); }

    // Fixed text; %s and %d stand for the connector, a quoted value or a number.
    sql_text_t &add(const char *format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        if (buf_ && !overflow_) {
            int room = STMT_TEXT_MAX + 1 - used_;
            int n = std::vsnprintf(buf_.get() + used_, static_cast<std::size_t>(room), format, args);
            if (n < 0 || n >= room)
                overflow_ = true;
            else
                used_ += n;
        }
        va_end(args);
        return *this;
    }

  private:
    std::unique_ptr<char[]> buf_;
    int used_ = 0;
    bool overflow_ = false;
};

// A value for the inside of a quoted literal: every quote doubled.
class quoted_t {
  public:
    explicit quoted_t(const char *value) {
        char *out = text_;
        for (const char *p = value; *p; ++p) {
            if (*p == '\'')
                *out++ = '\'';
            *out++ = *p;
        }
        *out = '\0';
    }
    const char *get() const { return text_; }

  private:
    char text_[4 * NAME_CHARS + 1];
};

int length_of(const char *text) { return static_cast<int>(std::strlen(text)); }

// The connector of a WHERE clause: first " where ", then the given word.
class connector_t {
  public:
    explicit connector_t(const char *first = " where ", const char *then = "and") : next_(first), then_(then) {}
    const char *next() {
        const char *c = next_;
        next_ = then_;
        return c;
    }

  private:
    const char *next_;
    const char *then_;
};

// A qualifier given with a positive length, or with SQL_NTS and a text that is not empty.
bool qualifier_given(const SQLCHAR *text, SQLSMALLINT cb) {
    return text && (cb > 0 || (cb == SQL_NTS && text[0] != '\0'));
}

// The table types a list names: TABLE, VIEW and SYSTEM TABLE, each in quotes or not, separated
// by commas, compared without regard to case.
struct table_types_t {
    bool table = false, view = false, system = false;

    // False when the list is missing or empty.
    bool read(const SQLCHAR *text, SQLSMALLINT cb) {
        if (!text || (cb < 0 && cb != SQL_NTS))
            return false;
        const char *src = reinterpret_cast<const char *>(text);
        std::size_t n = cb == SQL_NTS ? std::strlen(src) : strnlen(src, static_cast<std::size_t>(cb));
        if (n == 0)
            return false;
        for (std::size_t at = 0; at <= n;) {
            std::size_t end = at;
            while (end < n && src[end] != ',')
                ++end;
            name(src + at, end - at);
            at = end + 1;
        }
        return true;
    }

  private:
    void name(const char *p, std::size_t n) {
        while (n > 0 && std::isspace(static_cast<unsigned char>(*p)))
            ++p, --n;
        while (n > 0 && std::isspace(static_cast<unsigned char>(p[n - 1])))
            --n;
        if (n > 0 && *p == '\'')
            ++p, --n;
        if (n > 0 && p[n - 1] == '\'')
            --n;
        if (n > TYPE_NAME_MAX)
            n = TYPE_NAME_MAX;
        auto is = [&](const char *word) { return std::strlen(word) == n && strncasecmp(p, word, n) == 0; };
        table = table || is("TABLE");
        view = view || is("VIEW");
        system = system || is("SYSTEM TABLE");
    }
};

const char *const tables_select = "select decode(0,1,'') TABLE_QUALIFIER, owner TABLE_OWNER, tbl TABLE_NAME, "
                                  "rtrim(decode (tbltype, 'C', 'VIEW', 'V', 'VIEW', 'S', 'SYSTEM TABLE', 'TABLE'),' ') "
                                  "TABLE_TYPE, decode(0,1,'') REMARKS from davavo.systables ";

const char *const owners_select = "select distinct decode(0,1,'') TABLE_QUALIFIER,\t\towner  TABLE_OWNER,\t\t"
                                  "decode(0,1,'')TABLE_NAME,\t\tdecode(0,1,'') TABLE_TYPE, decode(0,1,'') REMARKS \t\t"
                                  "from davavo.systables";

const char *const columns_select =
    "select decode(0,1,'')  'TABLE_QUALIFIER', owner 'TABLE_OWNER',\ttbl 'TABLE_NAME',col "
    "'COLUMN_NAME', \todbcinfo(coltype,0,'datatype') 'DATA_TYPE', \trtrim(decode(coltype,"
    "'double','double precision',coltype),' ') \t'TYPE_NAME', odbcinfo(coltype, width,"
    "'precision') 'PRECISION',\todbcinfo(coltype,width,'length') 'LENGTH',\todbcinfo(coltype,"
    "scale,'scale') 'SCALE',\todbcinfo(coltype,0,'radix') 'RADIX',\tconvert('smallint',"
    "decode(nullflag,'Y',1,'N',0)) 'NULLABLE',\tdecode(0,1,'') 'REMARKS' from "
    "davavo.syscolumns ";

// The schema is davavo throughout, also where the driver's original text named "sysqre" for some
// columns: no schema of that name exists here, and a name of another schema would not resolve.
const char *const statistics_table =
    " select\tdecode(0,1,'') TABLE_QUALIFIER, \tdavavo.systables.owner TABLE_OWNER, "
    "davavo.systables.tbl TABLE_NAME, \tconvert('smallint',decode (0, 1, '')) NON_UNIQUE, "
    "\tdecode (0, 1, davavo.systables.owner) INDEX_QUALIFIER, \tdecode (0, 1, "
    "davavo.systables.owner) INDEX_NAME, \tconvert('smallint',0) TYPE, convert('smallint',"
    "decode (0, 1, '')) SEQ_IN_INDEX, \tdecode (0, 1, davavo.systables.owner) COLUMN_NAME, "
    "\tdecode (0, 1, davavo.systables.owner) COLLATION, \tdecode (0, 1, '') CARDINALITY, "
    "decode (0, 1, '') PAGES \tfrom davavo.systables ";

const char *const statistics_indexes =
    "union all select decode(0,1,'') TABLE_QUALIFIER, \tdavavo.sysindexes.tblowner "
    "TABLE_OWNER, davavo.sysindexes.tbl TABLE_NAME, \tconvert('smallint',decode "
    "(davavo.sysindexes.idxtype, 'U',0 , 'D', 1)) \tNON_UNIQUE, davavo.sysindexes.idxowner "
    "INDEX_QUALIFIER, \tdavavo.sysindexes.idxname INDEX_NAME, \tconvert('smallint',"
    "decode(davavo.sysindexes.idxmethod,'H',2,3 )) TYPE, \tconvert('smallint',"
    "davavo.sysindexes.idxseq + 1) SEQ_IN_INDEX, \tdavavo.sysindexes.colname COLUMN_NAME, "
    "\tdavavo.sysindexes.idxorder COLLATION, \tdecode(0,1,'') CARDINALITY, \tdecode(0,1,'') "
    "PAGES from davavo.sysindexes";

// The pre-check; then the text runs as a catalog call and the statement holds its result.
template <class Build>
SQLRETURN catalog_call(SQLHSTMT hstmt, Build build) {
    odbc_stmt_t *s = handle_stmt(hstmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    if (int code = stmt_check(s, SC_CATALOG))
        return refuse(s, code);
    sql_text_t text;
    if (!text.ok())
        return set_error(s, OE_NOMEM);
    if (int code = build(text))
        return set_error(s, code);
    if (!text.ok())
        return set_error(s, OE_GENERAL);
    da_free(&s->in_da);
    da_free(&s->out_da);
    return exec_direct_work(s, text.get(), SQL_NTS, SC_CATALOG);
}

// A name clause: a LIKE for a pattern as given, else an equality with the name unescaped.
void name_clause(sql_text_t &text, connector_t &c, const char *column, name_arg_t &name, const char *equal_tail) {
    if (name.pattern())
        text.add(" %s %s like '%s' ESCAPE '\\'", c.next(), column, quoted_t(name.text()).get());
    else
        text.add(" %s %s = '%s'%s", c.next(), column, quoted_t(name.unescaped()).get(), equal_tail);
}

// A procedure argument and its length: the name as given (a blank before the length when
// spaced), or the text for a missing one.
void proc_arg(sql_text_t &text, const name_arg_t &name, bool spaced, const char *missing) {
    if (!name.given())
        text.add("%s", missing);
    else if (spaced)
        text.add(",'%s', %d", quoted_t(name.text()).get(), length_of(name.text()));
    else
        text.add(",'%s',%d", quoted_t(name.text()).get(), length_of(name.text()));
}

} // namespace

SQLRETURN drv_tables(SQLHSTMT hstmt, SQLCHAR *qualifier, SQLSMALLINT cb_qualifier, SQLCHAR *owner, SQLSMALLINT cb_owner,
                     SQLCHAR *name, SQLSMALLINT cb_name, SQLCHAR *types, SQLSMALLINT cb_types) {
    return catalog_call(hstmt, [&](sql_text_t &text) {
        if (qualifier_given(qualifier, cb_qualifier))
            return int(OE_NOT_CAPABLE);
        name_arg_t o, t;
        if (int code = o.copy(owner, cb_owner, true))
            return code;
        if (int code = t.copy(name, cb_name, false))
            return code;
        table_types_t kinds;
        const bool typed = kinds.read(types, cb_types);
        if (!o.pattern() && !t.pattern() && !typed) {
            const char *plain_owner = o.unescaped();
            text.add("call sqltables('',0,'%s',%d", quoted_t(plain_owner).get(), length_of(plain_owner));
            const char *plain_name = t.unescaped();
            text.add(",'%s',%d)", quoted_t(plain_name).get(), length_of(plain_name));
            return 0;
        }
        if ((!t.given() || t.text()[0] == '\0') && o.is("%")) {
            text.add("%s", owners_select);
            return 0;
        }
        text.add("%s", tables_select);
        connector_t c(" where ", "AND");
        if (o.given())
            name_clause(text, c, "owner", o, "");
        if (t.given())
            name_clause(text, c, "tbl", t, " ");
        const char *rest = kinds.system ? ", 'S') " : ") ";
        if (kinds.view && kinds.table) {
            if (!kinds.system)
                text.add("%s tbltype in ('C','V','A','T')", c.next());
        } else if (kinds.view) {
            text.add("%s tbltype in ('C', 'V'%s", c.next(), rest);
        } else if (kinds.table) {
            text.add("%s tbltype in ('T', 'A'%s", c.next(), rest);
        } else if (kinds.system) {
            text.add("%s tbltype = 'S' ", c.next());
        }
        text.add(" order by 4, owner, tbl");
        return 0;
    });
}

SQLRETURN drv_columns(SQLHSTMT hstmt, SQLCHAR *qualifier, SQLSMALLINT cb_qualifier, SQLCHAR *owner,
                      SQLSMALLINT cb_owner, SQLCHAR *name, SQLSMALLINT cb_name, SQLCHAR *column,
                      SQLSMALLINT cb_column) {
    return catalog_call(hstmt, [&](sql_text_t &text) {
        if (qualifier_given(qualifier, cb_qualifier))
            return int(OE_NOT_CAPABLE);
        name_arg_t o, t, col;
        if (int code = o.copy(owner, cb_owner, true))
            return code;
        if (int code = t.copy(name, cb_name, false))
            return code;
        // A column name that is missing, or given with length 0, stands for every column.
        if (int code = cb_column != 0 ? col.copy(column, cb_column, false) : 0)
            return code;
        const bool every_column = !col.given();
        if (!o.pattern() && !t.pattern()) {
            const char *plain_owner = o.unescaped();
            text.add("call sqlcolumns('',0,'%s',%d", quoted_t(plain_owner).get(), length_of(plain_owner));
            const char *plain_name = t.unescaped();
            text.add(",'%s',%d", quoted_t(plain_name).get(), length_of(plain_name));
            if (every_column)
                text.add(",'%%',1)");
            else
                text.add(",'%s',%d)", quoted_t(col.text()).get(), length_of(col.text()));
            return 0;
        }
        text.add("%s", columns_select);
        connector_t c;
        if (o.given() && !o.is("%"))
            name_clause(text, c, "owner", o, " ");
        if (t.given() && !t.is("%"))
            name_clause(text, c, "tbl", t, " ");
        if (col.given() && !col.is("%"))
            text.add(" %s col like '%s' ESCAPE '\\'", c.next(), quoted_t(col.text()).get());
        if (o.pattern() && t.pattern())
            text.add(" order by davavo.syscolumns.owner, \t\t\t\t\t  davavo.syscolumns.tbl,\t\t\t\t\t  "
                     "davavo.syscolumns.id");
        else if (o.pattern())
            text.add(" order by davavo.syscolumns.owner, \t\t\t\t\t davavo.syscolumns.id");
        else if (t.pattern())
            text.add(" order by davavo.syscolumns.tbl, \t\t\t\t  davavo.syscolumns.id");
        else
            text.add(" order by davavo.syscolumns.id");
        return 0;
    });
}

SQLRETURN drv_statistics(SQLHSTMT hstmt, SQLCHAR *qualifier, SQLSMALLINT cb_qualifier, SQLCHAR *owner,
                         SQLSMALLINT cb_owner, SQLCHAR *name, SQLSMALLINT cb_name, SQLUSMALLINT unique,
                         SQLUSMALLINT accuracy) {
    return catalog_call(hstmt, [&](sql_text_t &text) {
        if (qualifier_given(qualifier, cb_qualifier))
            return int(OE_NOT_CAPABLE);
        if (!owner && !name)
            return int(OE_GENERAL);
        if (unique > SQL_INDEX_ALL)
            return int(OE_UNIQUE_OPTION);
        if (accuracy > SQL_ENSURE)
            return int(OE_ACCURACY_OPTION);
        name_arg_t o, t;
        if (int code = o.copy(owner, cb_owner, true))
            return code;
        if (int code = t.copy(name, cb_name, false))
            return code;
        text.add("%s", statistics_table);
        connector_t c;
        if (o.given())
            text.add(" %s davavo.systables.owner = '%s' ", c.next(), quoted_t(o.text()).get());
        if (t.given())
            text.add("%s davavo.systables.tbl = '%s' ", c.next(), quoted_t(t.text()).get());
        text.add("%s", statistics_indexes);
        connector_t x;
        if (o.given())
            text.add(" %s davavo.sysindexes.idxowner = '%s' ", x.next(), quoted_t(o.text()).get());
        if (t.given())
            text.add(" %s davavo.sysindexes.tbl = '%s' ", x.next(), quoted_t(t.text()).get());
        if (unique == SQL_INDEX_UNIQUE)
            text.add(" %s davavo.sysindexes.idxtype = 'U' ", x.next());
        return 0;
    });
}

SQLRETURN drv_special_columns(SQLHSTMT hstmt, SQLUSMALLINT col_type, SQLCHAR *qualifier, SQLSMALLINT cb_qualifier,
                              SQLCHAR *owner, SQLSMALLINT cb_owner, SQLCHAR *name, SQLSMALLINT cb_name,
                              SQLUSMALLINT scope, SQLUSMALLINT nullable) {
    return catalog_call(hstmt, [&](sql_text_t &text) {
        if (qualifier_given(qualifier, cb_qualifier))
            return int(OE_NOT_CAPABLE);
        if (nullable >= 2)
            return int(OE_NULLABLE_OPTION);
        if (scope >= 3)
            return int(OE_SCOPE_OPTION);
        if (col_type != SQL_BEST_ROWID && col_type != SQL_ROWVER)
            return int(OE_COLUMN_TYPE);
        name_arg_t o, t;
        if (int code = o.copy(owner, cb_owner, true))
            return code;
        if (int code = t.copy(name, cb_name, true))
            return code;
        text.add("select convert('smallint',%d) SCOPE, \t'rowid' COLUMN_NAME, 1 DATA_TYPE, "
                 "\t'character' TYPE_NAME, 18 'PRECISION', \t18 'LENGTH', \tcast(1 as integer) "
                 "SCALE , \tconvert('smallint',%d ) PSEUDO_COLUMN from ",
                 SQL_SCOPE_SESSION, SQL_PC_PSEUDO);
        if (col_type == SQL_ROWVER) {
            text.add("davavo.syscalctable %s 1 = 0", "where");
            return 0;
        }
        text.add("%s ", "davavo.systables ");
        connector_t c("where", "and");
        if (o.given())
            text.add("%s owner = '%s'", c.next(), quoted_t(o.text()).get());
        if (t.given())
            text.add("%s tbl = '%s'", c.next(), quoted_t(t.text()).get());
        return 0;
    });
}

SQLRETURN drv_procedures(SQLHSTMT hstmt, SQLCHAR *qualifier, SQLSMALLINT cb_qualifier, SQLCHAR *owner,
                         SQLSMALLINT cb_owner, SQLCHAR *name, SQLSMALLINT cb_name) {
    return catalog_call(hstmt, [&](sql_text_t &text) {
        if (qualifier_given(qualifier, cb_qualifier))
            return int(OE_NOT_CAPABLE);
        name_arg_t o, p;
        if (int code = o.copy(owner, cb_owner, true))
            return code;
        if (int code = p.copy(name, cb_name, false))
            return code;
        text.add("call sqlproc ");
        text.add(" ('',0 ");
        proc_arg(text, o, true, ",'%',1");
        proc_arg(text, p, false, ",'%', 1");
        text.add(")");
        return 0;
    });
}

SQLRETURN drv_procedure_columns(SQLHSTMT hstmt, SQLCHAR *qualifier, SQLSMALLINT cb_qualifier, SQLCHAR *owner,
                                SQLSMALLINT cb_owner, SQLCHAR *name, SQLSMALLINT cb_name, SQLCHAR *column,
                                SQLSMALLINT cb_column) {
    return catalog_call(hstmt, [&](sql_text_t &text) {
        if (qualifier_given(qualifier, cb_qualifier))
            return int(OE_NOT_CAPABLE);
        name_arg_t o, p, col;
        if (int code = o.copy(owner, cb_owner, true))
            return code;
        if (int code = p.copy(name, cb_name, false))
            return code;
        if (int code = col.copy(column, cb_column, false))
            return code;
        text.add("call sqlprocedurecols ");
        text.add("('',0");
        proc_arg(text, o, true, ",'%',1");
        proc_arg(text, p, false, ",'%',1");
        proc_arg(text, col, false, ",'%',1");
        text.add(")");
        return 0;
    });
}
