// The built-in catalog procedures: the registry, the procedure objects of sqlproc,
// sqlprocedurecols, sqltables and sqlcolumns, their descriptions and their result rows.
#include "engine/dict/sqlproc.h"

#include "engine/dict/ddm.h"
#include "engine/runtime/storage.h"
#include "engine/runtime/hostconv.h"
#include "engine/runtime/sqlda.h"
#include "engine/runtime/values/char.h"

#include <cstring>
#include <new>

namespace {

// set_params passes this size to entry_text, so a parameter of 33 characters is stored and one of
// 34 is refused.
constexpr int PROC_TEXT = 34; // a parameter text: 33 characters and a terminator
// Capacity of the candidate array in proclist_t. The fill loop there stops at this count, so a
// registry that grows past ten entries needs a larger value for its later entries to be listed.
constexpr int PROC_CANDIDATES = 10;

// The registry, searched in order; the end entry has no names.
struct proc_entry_t {
    // Both name pointers are null in the end entry, and the loops over the registry stop on a null
    // name, so that entry must stay last.
    const char *owner;
    const char *name;
    // Selects the class in the switch of sqlproc_ctor. A new entry needs a case there too; without
    // one its id falls into the default and no object is made.
    int id;
};
constexpr proc_entry_t registry[] = {{"davavo", "sqlproc", 1},
                                     {"davavo", "sqlprocedurecols", 2},
                                     {"davavo", "sqltables", 3},
                                     {"davavo", "sqlcolumns", 5},
                                     {nullptr, nullptr, -1}};

// The three helpers below fill proc_col_t by position, so their initialisers must follow the order
// of its fields. Here the scale is fixed at 0, while radix is left to the caller.
constexpr proc_col_t text_col(const char *name, int kind, int precision, int length, int radix, int nullable,
                              const char *remarks) {
    return {name, kind, 12, "varchar", precision, length, 0, radix, nullable, remarks};
}
constexpr proc_col_t small_col(const char *name, int kind, int nullable, const char *remarks) {
    return {name, kind, 5, "smallint", 5, 2, 0, 10, nullable, remarks};
}
constexpr proc_col_t int_col(const char *name, int kind, int nullable, const char *remarks) {
    return {name, kind, 4, "integer", 10, 4, 0, 10, nullable, remarks};
}
constexpr int p_in = PROC_IN, p_out = PROC_RESULT;

// The order of each column table is a contract. The inputs come first, as pairs of a text and its
// length, because set_params finds pair p at entries 2p and 2p + 1. The results follow in the
// order of the column numbers that fetch writes: here PROCEDURE_QUALIFIER, the seventh entry, is
// result column 0 and REMARKS is column 6.
constexpr proc_col_t sqlproc_cols[] = {
    text_col("PROC_QUALIFIER", p_in, 32, 32, 0, 1, "In - Qualifier of the procedure"),
    small_col("PROC_QUALIFIER_LEN", p_in, 1, "In - length of the qualifier of the procedure"),
    text_col("PROC_OWNER", p_in, 32, 32, 0, 1, "In - owner of the procedure"),
    small_col("PROC_OWNER_LEN", p_in, 1, "In - length of the owner of the procedure"),
    text_col("PROC_NAME", p_in, 32, 32, 0, 1, "In - name of the procedure"),
    small_col("PROC_NAME_LEN", p_in, 1, "In - length of the name of the procedure"),
    text_col("PROCEDURE_QUALIFIER", p_out, 32, 32, 0, 1, "procedure qualifer"),
    text_col("PROCEDURE_OWNER", p_out, 32, 32, 0, 1, "procedure owner"),
    text_col("PROCEDURE_NAME", p_out, 32, 32, 0, 0, "procedure name"),
    small_col("NUM_INPUT_PARAMS", p_out, 1, "number of i/p params"),
    small_col("NUM_OUTPUT_PARAMS", p_out, 1, "number of output params"),
    small_col("NUM_RESULT_SETS", p_out, 0, "number of result sets"),
    text_col("REMARKS", p_out, 254, 254, 0, 1, "remarks"),
};

// Eight inputs make four pairs; the last, COL_NAME, is the pair that param(COLUMN) reads. The
// thirteen results are columns 0 to 12 of sqlprocedurecols_t::fetch.
constexpr proc_col_t sqlprocedurecols_cols[] = {
    text_col("PROC_QUALIFIER", p_in, 32, 32, 0, 1, "In - Qualifier of the procedure"),
    small_col("PROC_QUALIFIER_LEN", p_in, 1, "In - length of the qualifier of the procedure"),
    text_col("PROC_OWNER", p_in, 32, 32, 10, 1, "In - owner of the procedure"),
    small_col("PROC_OWNER_LEN", p_in, 1, "In - length of the owner of the procedure"),
    text_col("PROC_NAME", p_in, 32, 32, 0, 1, "In - name of the procedure"),
    small_col("PROC_NAME_LEN", p_in, 1, "In - length of the name of the procedure"),
    text_col("COL_NAME", p_in, 32, 32, 0, 1, "In - column name of the procedure"),
    small_col("COL_NAME_LEN", p_in, 1, "In - length of the name of the column"),
    text_col("PROCEDURE_QUALIFIER", p_out, 32, 32, 0, 1, "out procedure qualifier"),
    text_col("PROCEDURE_OWNER", p_out, 32, 32, 0, 1, "out procedure owner"),
    text_col("PROCEDURE_NAME", p_out, 32, 32, 0, 0, "out procedure name"),
    text_col("COLUMN_NAME", p_out, 32, 32, 0, 0, "out column name"),
    small_col("COLUMN_TYPE", p_out, 0, "out column type"),
    small_col("DATA_TYPE", p_out, 0, "data type"),
    text_col("TYPE_NAME", p_out, 32, 32, 0, 0, "type name"),
    int_col("PRECISION", p_out, 1, "precision"),
    int_col("LENGTH", p_out, 1, "length"),
    small_col("SCALE", p_out, 1, "scale"),
    small_col("RADIX", p_out, 1, "radix"),
    small_col("NULLABLE", p_out, 0, "nullable"),
    text_col("REMARKS", p_out, 254, 254, 0, 1, "remarks"),
};

// Six inputs make three pairs, so this procedure has no column pattern. The five results are
// columns 0 to 4 of sqltables_t::fetch.
constexpr proc_col_t sqltables_cols[] = {
    text_col("TBL_QUALIFIER", p_in, 32, 32, 0, 1, "In - Qualifier of the table"),
    small_col("TBL_QUALIFIER_LEN", p_in, 1, "In - length of the Qualifier of the table"),
    text_col("TBL_OWNER", p_in, 32, 32, 0, 1, "In - name of the table owner"),
    small_col("TBL_OWNER_LEN", p_in, 1, "In - length of the name of the table owner"),
    text_col("TBL_NAME", p_in, 32, 32, 0, 1, "In - name of the table"),
    small_col("TBL_NAME_LEN", p_in, 1, "In - length of the name of the table"),
    text_col("TABLE_QUALIFIER", p_out, 32, 32, 0, 1, "table qualifier"),
    text_col("TABLE_OWNER", p_out, 32, 32, 0, 1, "table owner"),
    text_col("TABLE_NAME", p_out, 32, 32, 0, 1, "table name"),
    text_col("TABLE_TYPE", p_out, 32, 32, 0, 1, "table type"),
    text_col("REMARKS", p_out, 32, 254, 0, 1, "remarks"),
};

// Four input pairs as in sqlprocedurecols, then twelve results, columns 0 to 11 of
// sqlcolumns_t::fetch.
constexpr proc_col_t sqlcolumns_cols[] = {
    text_col("TBL_QUALIFIER", p_in, 32, 32, 0, 1, "In - Qualifier of the table"),
    small_col("TBL_QUALIFIER_LEN", p_in, 1, "In - length of the Qualifier of the table"),
    text_col("TBL_OWNER", p_in, 32, 32, 0, 1, "In - name of the table owner"),
    small_col("TBL_OWNER_LEN", p_in, 1, "In - length of the name of the table owner"),
    text_col("TBL_NAME", p_in, 32, 32, 0, 1, "In - name of the table"),
    small_col("TBL_NAME_LEN", p_in, 1, "In - length of the name of the table"),
    text_col("COL_NAME", p_in, 32, 32, 0, 1, "In - column name"),
    small_col("COL_NAME_LEN", p_in, 1, "In - column name length "),
    text_col("TABLE_QUALIFIER", p_out, 32, 32, 0, 1, "table qualifier"),
    text_col("TABLE_OWNER", p_out, 32, 32, 0, 1, "table owner"),
    text_col("TABLE_NAME", p_out, 32, 32, 0, 0, "table name"),
    text_col("COLUMN_NAME", p_out, 32, 32, 0, 0, "column name "),
    small_col("DATA_TYPE", p_out, 0, "column data type"),
    text_col("TYPE_NAME", p_out, 32, 32, 0, 0, "type name "),
    int_col("PRECISION", p_out, 1, "Precision of the column"),
    int_col("LENGTH", p_out, 1, "Transfer size of the column"),
    small_col("SCALE", p_out, 1, "scale of the column"),
    small_col("RADIX", p_out, 1, "Radix"),
    small_col("NULLABLE", p_out, 0, "nullable"),
    text_col("REMARKS", p_out, 254, 254, 0, 0, "Remarks"),
};

// The catalog's type names to ODBC data types (sqlcolumns).
constexpr struct {
    const char *name;
    int type;
} odbc_types[] = {
    {"char", 1},   {"character", 1},  {"varchar", 12},  {"tinyint", -6},    {"smallint", 5}, {"bigint", -5},
    {"int", 4},    {"integer", 4},    {"numeric", 2},   {"decimal", 2},     {"dec", 2},      {"money", 2},
    {"date", 9},   {"timestamp", 11}, {"time", 10},     {"smallfloat", 6},  {"float", 6},    {"real", 7},
    {"double", 8}, {"varbinary", -3}, {"lvarchar", -1}, {"lvarbinary", -4}, {"bit", -7},     {"binary", -2},
};

// 0 for a name outside the table.
int odbc_type_of(const char *name) {
    // The comparison is exact, case included, so the dictionary's spelling has to match an entry
    // letter for letter. Several names may share one type: int and integer both give 4.
    for (const auto &t : odbc_types)
        if (std::strcmp(t.name, name) == 0)
            return t.type;
    return 0;
}

// The fixed precision and length of a data type; a width that stays is -1, and NUMERIC and
// DECIMAL take the width plus two as their length.
void fixed_size(int type, std::int32_t width, std::int32_t &precision, std::int32_t &length) {
    // Both values start as the column's width, and the switch overwrites what the type fixes. A
    // varchar of width 40 reaches the default and keeps 40 and 40; an integer ends with 10 and 4
    // whatever its width.
    precision = length = width;
    switch (type) {
    case 4: precision = 10, length = 4; break;
    case 9: precision = 10, length = 6; break;
    case 5: precision = 5, length = 2; break;
    case 6:
    case 8: precision = 15, length = 8; break;
    case 7: precision = 7, length = 4; break;
    case 10: precision = 8, length = 6; break;
    case 11: precision = 23, length = 16; break;
    case -7: precision = 1, length = 1; break;
    case -6: precision = 3, length = 1; break;
    case -5: precision = 19, length = 20; break;
    case -4:
    case -1: precision = 900, length = 900; break;
    case 2:
    // Only the length changes here; the precision keeps the width. A numeric of width 10 reports
    // precision 10 and length 12.
    case 3: length = width + 2; break;
    default: break;
    }
}

// sqlcolumns gives these types radix 0 and the others radix 10, so a new character or binary type
// in odbc_types must be added here as well.
bool is_char_or_binary(int type) {
    return type == 1 || type == 12 || type == -1 || type == -2 || type == -3 || type == -4;
}

// Tinyint and bit count as integers here, which makes sqlcolumns report scale 0 for them instead
// of NULL.
bool is_integer(int type) { return type == 4 || type == 5 || type == -5 || type == -6 || type == -7; }

// Looks only for the wildcard characters themselves, so one that follows a backslash counts too.
// The answer decides where candidate takes its names from; the matching is done by like.
bool has_pattern(const char *text) { return std::strpbrk(text, "%_") != nullptr; }

bool like(const char *text, const char *pattern) { return like_match(text, pattern, '\\'); }

// ---- Parameter entries ----

bool entry_null(const SQLDA *in, int i) { return in->ind && in->ind[i] && *in->ind[i] < 0; }

// The length may arrive in whatever host type host_convert can turn into an integer. A missing
// data pointer and a failed conversion give the same ST_BAD_ARGS.
status_t entry_length(const SQLDA *in, int i, std::int32_t &value) {
    if (!in->data[i] ||
        host_convert(in->type[i], in->len[i], in->data[i], nullptr, HOST_INTEGER, sizeof value, &value) != ST_OK)
        return ST_BAD_ARGS;
    return ST_OK;
}

// The entry as text into out (size bytes with the terminator); a text that does not fit is
// refused.
status_t entry_text(const SQLDA *in, int i, char *out, int size) {
    const void *data = in->data[i];
    // The length check must come before the strnlen below: cast to size_t, a negative length would
    // become a huge bound.
    if (!data || in->len[i] <= 0)
        return ST_BAD_ARGS;
    // Other host types are converted into a buffer larger than the callers' parameter size, and
    // only then measured, so a result that is too long is refused rather than cut.
    if (in->type[i] != HOST_TEXT) {
        char wide[64];
        if (host_convert(in->type[i], in->len[i], data, nullptr, HOST_TEXT, sizeof wide, wide) != ST_OK)
            return ST_BAD_ARGS;
        if (std::strlen(wide) >= static_cast<std::size_t>(size))
            return ST_BAD_ARGS;
        std::memcpy(out, wide, std::strlen(wide) + 1);
        return ST_OK;
    }
    // Host text need not be terminated, so the entry's length bounds the scan. In an entry of 8
    // bytes, "abc" with its terminator gives 3, and eight characters without one give 8.
    std::size_t n = strnlen(static_cast<const char *>(data), static_cast<std::size_t>(in->len[i]));
    // Equality is refused as well, because the terminator needs the last byte of out.
    if (n >= static_cast<std::size_t>(size))
        return ST_BAD_ARGS;
    std::memcpy(out, data, n);
    out[n] = '\0';
    return ST_OK;
}

// ---- Result rows ----

// Row r of a result area: each value converted into the host type and length of its entry;
// entries the area does not hold are passed over.
class row_out_t {
  public:
    // Keeps only the area's pointer, so the area must outlive the object. The caller makes sure
    // that row is below the area's rows; nothing here checks it.
    row_out_t(SQLDA *area, int row) : area_(area), row_(row) {}

    // The source length includes the terminator, so even an empty string is passed with a length
    // of 1. The conversion runs while the arguments of put are evaluated, and put then judges its
    // status.
    void text(int col, const char *value) {
        if (void *cell = at(col))
            put(col, cell,
                host_convert(HOST_TEXT, static_cast<int>(std::strlen(value)) + 1, value, nullptr, area_->type[col],
                             area_->len[col], cell));
    }
    void number(int col, std::int32_t value) {
        if (void *cell = at(col))
            put(col, cell,
                host_convert(HOST_INTEGER, sizeof value, &value, nullptr, area_->type[col], area_->len[col], cell));
    }
    // Writes only the indicator; at serves just to test that the area holds the column.
    void null(int col) {
        if (at(col))
            indicate(col, -1);
    }

  private:
    // The cells of one column lie side by side, each as wide as the entry's length: with a length
    // of 34, row 2 starts at byte 68. A null result means that the caller did not bind this
    // column, which is no error.
    void *at(int col) const {
        if (col >= area_->n_alloc || !area_->data[col] || area_->len[col] <= 0)
            return nullptr;
        return static_cast<char *>(area_->data[col]) +
               static_cast<std::size_t>(row_) * static_cast<std::size_t>(area_->len[col]);
    }
    // A value the entry cannot take is left out as NULL.
    void put(int col, void *cell, int st) {
        // A failed conversion may have written part of the cell, so it is zeroed. Without an
        // indicator array, the zeros are all the caller sees of the failure.
        if (st != ST_OK)
            std::memset(cell, 0, static_cast<std::size_t>(area_->len[col]));
        indicate(col, st == ST_OK ? 0 : -1);
    }
    // Indicators are optional, both for the whole area and for a single column. Each bound column
    // has its own array, indexed by row.
    void indicate(int col, std::int16_t value) {
        if (area_->ind && area_->ind[col])
            area_->ind[col][row_] = value;
    }

    SQLDA *area_;
    int row_;
};

// A full area leaves sqlcode as it was, even if it took the last row. Three rows fetched with room
// for two give 2 rows without a code, then 1 row with ST_NODATA; two rows give 2 and then 0 with
// ST_NODATA. A room of 0 reports the end at once, so that a fetch loop stops.
void fetched(SQLCA *ca, int rows, int room) {
    ca->sqlerrd[PROC_ROWS] = rows;
    if (rows < room || room == 0)
        ca->sqlcode = ST_NODATA;
}

// ---- The procedures ----

// What the four procedures share: the column table, the parameter block, the fetch position.
class catproc_t : public bproc_t {
  public:
    // The array's size is deduced from the column table, and the inputs are counted from its
    // kinds, so a changed table needs no count adjusted. Only the pointers are kept, so the table
    // and the remarks must have static lifetime.
    template <std::size_t N>
    catproc_t(const proc_col_t (&cols)[N], const char *remarks)
        : cols_(cols), ncols_(static_cast<int>(N)), remarks_(remarks) {
        for (int k = 0; k < ncols_; ++k)
            inputs_ += cols_[k].kind == PROC_IN;
    }

    void describe_proc(status_t &st, int &inputs, int &outputs, int &results, const char *&remarks) override {
        inputs = inputs_, outputs = 0, results = 1, remarks = remarks_;
        st = ST_OK;
    }
    // Columns count from 1 outside and from 0 in the table. ST_NODATA past the end leaves col
    // untouched, and sqlprocedurecols relies on that status to find the last column.
    void describe_col(status_t &st, int k, proc_col_t &col) override {
        if (k < 1 || k > ncols_) {
            st = ST_NODATA;
            return;
        }
        col = cols_[k - 1];
        st = ST_OK;
    }
    void set_params(status_t &st, const char *user, const SQLDA *in, SQLCA *ca) override;
    // Resets the position but keeps the parameters, so an object can be opened again with the same
    // ones. Derived classes that cache what they read override this to drop it, then call this
    // version.
    void open(status_t &st) override {
        position_ = 0, counter_ = 0;
        st = ST_OK;
    }
    void close(status_t &st) override { st = ST_OK; }

  protected:
    // Pair numbers, which index text_. They hold only as long as the input pairs of the column
    // tables keep this order.
    enum { QUALIFIER = 0, OWNER = 1, NAME = 2, COLUMN = 3 };
    const char *param(int pair) const { return text_[pair]; }

    int position_ = 0;
    int counter_ = 0;

  private:
    const proc_col_t *cols_;
    int ncols_;
    int inputs_ = 0;
    const char *remarks_;
    // One slot for each possible pair. Procedures with three pairs leave the last slot empty, and
    // a column table with more than four pairs would need a larger array.
    char text_[4][PROC_TEXT] = {};
    std::int16_t len_[4] = {};
};

void catproc_t::set_params(status_t &st, const char *, const SQLDA *in, SQLCA *ca) {
    const int n = in ? in->n_used : 0;
    // The count must match exactly before an entry is read. A null area counts as zero entries, so
    // it gives ST_TOO_FEW here, as each table has inputs.
    st = n < inputs_ ? ST_TOO_FEW : n > inputs_ ? ST_TOO_MANY : ST_OK;
    for (int pair = 0; st == ST_OK && pair < inputs_ / 2; ++pair) {
        const int t = 2 * pair, l = t + 1;
        // The slot is cleared first, so a pair that is NULL or fails does not keep the text of an
        // earlier call.
        text_[pair][0] = '\0';
        len_[pair] = 0;
        // A NULL length makes the whole pair NULL: the text entry is not even looked at, and the
        // parameter stays empty.
        if (entry_null(in, l))
            continue;
        std::int32_t length = 0;
        char text[PROC_TEXT] = "";
        if ((st = entry_length(in, l, length)) != ST_OK)
            break;
        // A NULL text is left as the empty string, which passes the comparison below only with a
        // length of 0.
        if (!entry_null(in, t) && (st = entry_text(in, t, text, sizeof text)) != ST_OK)
            break;
        // The given length must equal the text's real length: "sqlproc" needs 7, and 6 or 8 is
        // refused. The text is copied into the object only after this test.
        if (static_cast<std::int32_t>(std::strlen(text)) != length) {
            st = ST_BAD_ARGS;
            break;
        }
        std::memcpy(text_[pair], text, sizeof text);
        len_[pair] = static_cast<std::int16_t>(length);
    }
    if (st != ST_OK && ca)
        ca->sqlcode = st;
}

// Procedures by owner and name pattern, each with its description; base of sqlproc and
// sqlprocedurecols.
class proclist_t : public catproc_t {
  protected:
    using catproc_t::catproc_t;

    // A new call of the object reads its candidates again.
    void open(status_t &st) override {
        // Forces candidate to build its list again, since the parameters may have changed since
        // the last call.
        ncand_ = -1;
        catproc_t::open(st);
    }
    // The candidates, made on the first fetch; true while one is left at the position.
    bool candidate(const char *&owner, const char *&name);

  private:
    struct name_pair_t {
        char owner[DDM_NAME];
        char name[DDM_NAME];
    };
    name_pair_t cand_[PROC_CANDIDATES] = {};
    std::int16_t ncand_ = -1; // -1 until the first fetch
};

// Leaves position_ on the entry it returns, so the caller must advance it, or it gets the same
// procedure again. The returned pointers lead into cand_ and stay good until the list is rebuilt.
bool proclist_t::candidate(const char *&owner, const char *&name) {
    if (ncand_ < 0) {
        // With a wildcard in the owner or the name, the candidates come from the registry.
        // Otherwise the given pair is the single candidate, and whether such a procedure exists
        // shows only when sqlproc_ctor tries to make it.
        if (has_pattern(param(OWNER)) || has_pattern(param(NAME))) {
            int count = PROC_CANDIDATES;
            sm_proc_list(nullptr, &count);
            ncand_ = 0;
            for (const proc_entry_t *e = registry; e->name && ncand_ < PROC_CANDIDATES; ++e, ++ncand_) {
                ddm_name_copy(cand_[ncand_].owner, e->owner, DDM_NAME);
                ddm_name_copy(cand_[ncand_].name, e->name, DDM_NAME);
            }
        } else {
            ddm_name_copy(cand_[0].owner, param(OWNER), DDM_NAME);
            ddm_name_copy(cand_[0].name, param(NAME), DDM_NAME);
            ncand_ = 1;
        }
    }
    // Skips entries that do not match both patterns. For owner "davavo" and name "sqlt%" the
    // position moves past the first two entries and stops at 2, sqltables.
    for (; position_ < ncand_; ++position_) {
        const name_pair_t &c = cand_[position_];
        if (like(c.owner, param(OWNER)) && like(c.name, param(NAME))) {
            owner = c.owner, name = c.name;
            return true;
        }
    }
    return false;
}

class sqlproc_t final : public proclist_t {
  public:
    sqlproc_t() : proclist_t(sqlproc_cols, "Base procedure ") {}
    void fetch(status_t &st, SQLDA *out, SQLCA *ca) override;
};

void sqlproc_t::fetch(status_t &st, SQLDA *out, SQLCA *ca) {
    st = ST_OK;
    int rows = 0;
    const int room = out ? out->rows : 0;
    const char *owner, *name;
    // The room is tested before candidate is called, so an entry is not passed over when the area
    // is already full.
    while (rows < room && candidate(owner, name)) {
        // Advancing here does not disturb owner and name, which point into the candidate array and
        // not at the position.
        ++position_;
        bproc_t *p = nullptr;
        // A description can be had only from an object, so one is made for each candidate, asked
        // and deleted. It never gets parameters and is not opened.
        if ((st = sqlproc_ctor(owner, name, &p)) != ST_OK)
            return;
        int inputs = 0, outputs = 0, results = 0;
        const char *remarks = "";
        p->describe_proc(st, inputs, outputs, results, remarks);
        delete p;
        if (st != ST_OK)
            return;
        row_out_t row(out, rows++);
        row.text(0, "");
        row.text(1, owner);
        row.text(2, name);
        row.number(3, inputs);
        row.number(4, outputs);
        row.number(5, results);
        row.text(6, remarks);
    }
    fetched(ca, rows, room);
}

class sqlprocedurecols_t final : public proclist_t {
  public:
    sqlprocedurecols_t() : proclist_t(sqlprocedurecols_cols, "Base procedure ") {}
    void open(status_t &st) override {
        colno_ = 1;
        proclist_t::open(st);
    }
    void fetch(status_t &st, SQLDA *out, SQLCA *ca) override;

  private:
    // The next column to describe, from 1. With position_ it forms the place where the following
    // fetch goes on, in the middle of a procedure if need be.
    std::int16_t colno_ = 1;
};

void sqlprocedurecols_t::fetch(status_t &st, SQLDA *out, SQLCA *ca) {
    st = ST_OK;
    int rows = 0;
    const int room = out ? out->rows : 0;
    const char *owner, *name;
    // The object is made anew in each fetch; only position_ and colno_ carry over. For sqltables,
    // with its 11 columns, a pattern of "%" and room for 4, the fetches give columns 1 to 4, 5 to
    // 8 and 9 to 11. Asking for column 12 then returns ST_NODATA, which moves on to the next
    // candidate.
    while (rows < room && candidate(owner, name)) {
        bproc_t *p = nullptr;
        if ((st = sqlproc_ctor(owner, name, &p)) != ST_OK)
            return;
        for (; rows < room; ++colno_) {
            proc_col_t col;
            p->describe_col(st, colno_, col);
            if (st == ST_NODATA)
                break;
            if (st != ST_OK) {
                delete p;
                // Rows already written in this fetch are withdrawn from the count, so the caller
                // does not take a partial result for a good one.
                ca->sqlerrd[PROC_ROWS] = 0;
                return;
            }
            // The continue still runs the loop's increment, so columns that do not match use up
            // numbers but no room.
            if (!like(col.name, param(COLUMN)))
                continue;
            row_out_t row(out, rows++);
            row.text(0, "");
            row.text(1, owner);
            row.text(2, name);
            row.text(3, col.name);
            row.number(4, col.kind);
            row.number(5, col.type);
            row.text(6, col.tyname);
            row.number(7, col.precision);
            row.number(8, col.length);
            row.number(9, col.scale);
            row.number(10, col.radix);
            row.number(11, col.nullable);
            row.text(12, col.remarks);
        }
        delete p;
        if (st != ST_NODATA)
            break; // the room is used up: this procedure goes on at the next fetch
        // Both steps belong together: the next procedure has to start at its first column.
        colno_ = 1;
        ++position_;
    }
    // ST_NODATA from describe_col only ended the inner loop. The end of the rows is reported
    // through sqlcode by fetched, not through st.
    st = ST_OK;
    fetched(ca, rows, room);
}

class sqltables_t final : public catproc_t {
  public:
    sqltables_t() : catproc_t(sqltables_cols, "Returns info about a table") {}
    void fetch(status_t &st, SQLDA *out, SQLCA *ca) override;
};

void sqltables_t::fetch(status_t &st, SQLDA *out, SQLCA *ca) {
    st = ST_OK;
    const int room = out ? out->rows : 0;
    // The procedure has at most one row, so position_ serves as a flag that it was looked up.
    // Testing the room first keeps a fetch without room from using up that one lookup.
    if (room == 0 || position_ > 0) {
        fetched(ca, 0, room);
        return;
    }
    ++position_;
    tblinfo_t tbl;
    tblinfo_init(&tbl);
    // Owner and name are taken literally here, without pattern matching.
    ddm_name_copy(tbl.owner, param(OWNER), DDM_NAME);
    ddm_name_copy(tbl.tblname, param(NAME), DDM_NAME);
    ddm_get_tblid(st, tbl.owner, &tbl, 1);
    // The type as the SELECT of the table catalog gives it: from the table's tbltype.
    const char *type = tbl.view ? "VIEW" : tbl.system ? "SYSTEM TABLE" : "TABLE";
    // A name that is no table may still be a synonym. The structure is freed and set up again
    // first, so nothing from the failed lookup reaches the second one, which also replaces st.
    if (st == ST_TBL_NOTFOUND) {
        tblinfo_free(&tbl);
        tblinfo_init(&tbl);
        ddm_name_copy(tbl.owner, param(OWNER), DDM_NAME);
        ddm_name_copy(tbl.tblname, param(NAME), DDM_NAME);
        ddm_get_syninfo(st, &tbl);
        type = "SYNONYM";
    }
    // Releases whichever setup came last, on every path from here on. The row below needs only the
    // parameters and type, which points to a string literal.
    tblinfo_free(&tbl);
    if (st == ST_TBL_NOTFOUND) {
        // A name found neither as a table nor as a synonym is an empty result, not an error; other
        // failures are returned in st.
        st = ST_OK;
        fetched(ca, 0, room);
        return;
    }
    if (st != ST_OK)
        return;
    row_out_t row(out, 0);
    row.text(0, "");
    row.text(1, param(OWNER));
    row.text(2, param(NAME));
    row.text(3, type);
    row.text(4, "");
    fetched(ca, 1, room);
}

class sqlcolumns_t final : public catproc_t {
  public:
    sqlcolumns_t() : catproc_t(sqlcolumns_cols, "Returns info about columns of a table") {}
    ~sqlcolumns_t() override { free_columns(); }
    // A new call of the object reads its table's columns again.
    void open(status_t &st) override {
        free_columns();
        catproc_t::open(st);
    }
    void fetch(status_t &st, SQLDA *out, SQLCA *ca) override;

  private:
    void free_columns();
    status_t read_columns();

    // This and ncols_ are separate from the members of the same names in catproc_t, which are
    // private there and still hold the column table that describe_col reads.
    ddm_col_t *cols_ = nullptr; // a copy of the dictionary's answer
    int ncols_ = -1;            // -1 until the first fetch
};

// Setting ncols_ back to -1 is what makes the next fetch read again. Deleting a null pointer is
// harmless, so this may run before anything was read.
void sqlcolumns_t::free_columns() {
    delete[] cols_;
    cols_ = nullptr;
    ncols_ = -1;
}

// The dictionary's answer stays valid only until its next call: the records are copied
// (without their default texts, which no row shows).
status_t sqlcolumns_t::read_columns() {
    status_t st;
    ddm_col_t **cols = nullptr;
    int count = 0;
    ddm_get_flds(st, param(OWNER), param(NAME), nullptr, cols, count);
    if (st != ST_OK)
        return st;
    cols_ = count > 0 ? new (std::nothrow) ddm_col_t[static_cast<std::size_t>(count)] : nullptr;
    if (count > 0 && !cols_)
        return ST_NOMEM;
    for (int i = 0; i < count; ++i) {
        cols_[i] = *cols[i];
        cols_[i].dflt = nullptr;
    }
    // Set last, so that after a failure ncols_ is still -1 and a later fetch tries again. A count
    // of 0 is stored too and stops further reads.
    ncols_ = count;
    return ST_OK;
}

void sqlcolumns_t::fetch(status_t &st, SQLDA *out, SQLCA *ca) {
    st = ST_OK;
    const int room = out ? out->rows : 0;
    if (room == 0) {
        fetched(ca, 0, room);
        return;
    }
    if (ncols_ < 0 && (st = read_columns()) != ST_OK)
        return;
    int rows = 0;
    // position_ counts the dictionary's columns, not the rows given. With five columns of which
    // the second and fourth match, and room for one, the fetches stop at positions 2 and 4, and
    // the third reaches 5 with no row.
    for (; rows < room && position_ < ncols_; ++position_) {
        const ddm_col_t &c = cols_[position_];
        if (!like(c.name, param(COLUMN)))
            continue;
        const int type = odbc_type_of(c.tyname);
        if (type == 0) {
            // A type name that odbc_types does not know ends the fetch with an error instead of a
            // row of type 0, so a new dictionary type needs an entry there.
            st = ST_INCONSISTENT;
            return;
        }
        std::int32_t precision, length;
        fixed_size(type, c.width, precision, length);
        row_out_t row(out, rows++);
        row.text(0, "");
        row.text(1, param(OWNER));
        row.text(2, param(NAME));
        row.text(3, c.name);
        row.number(4, type);
        row.text(5, std::strcmp(c.tyname, "double") == 0 ? "double precision" : c.tyname);
        row.number(6, precision);
        row.number(7, length);
        // Numeric columns show their own scale, timestamps 3 and integers 0. Anything else, such
        // as varchar, float or date, gets NULL.
        if (type == 2 || type == 3)
            row.number(8, c.scale);
        else if (type == 11)
            row.number(8, 3);
        else if (is_integer(type))
            row.number(8, 0);
        else
            row.null(8); // no scale: as the catalog query of SQLColumns answers
        row.number(9, is_char_or_binary(type) ? 0 : 10);
        row.number(10, c.notnull ? 0 : 1);
        row.text(11, "");
    }
    fetched(ca, rows, room);
}

} // namespace

// Matches the built-in names first, by name alone; owner matters only when the search reaches the
// end entry, whose id of -1 hands the request to sm_proc_ctor. The caller owns the object and must
// delete it. out is cleared at the start, so a failure among the built-in cases leaves it null.
status_t sqlproc_ctor(const char *owner, const char *name, bproc_t **out) {
    *out = nullptr;
    const proc_entry_t *e = registry;
    while (e->name && std::strcmp(e->name, name) != 0)
        ++e;
    switch (e->id) {
    case 1: *out = new sqlproc_t; break;
    case 2: *out = new sqlprocedurecols_t; break;
    case 3: *out = new sqltables_t; break;
    case 5: *out = new sqlcolumns_t; break;
    case -1: return sm_proc_ctor(owner, name, out);
    default: return ST_NOMEM;
    }
    return *out ? ST_OK : ST_NOMEM;
}
