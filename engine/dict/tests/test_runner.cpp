// Test support of the dictionary: the catalog-statement runner over the storage layer's catalog
// tables.
#include "engine/dict/tests/test_runner.h"

#include "engine/store/metadata.h"
#include "engine/runtime/status.h"
#include "engine/runtime/values/char.h"
#include "engine/runtime/values/factory.h"
#include "engine/runtime/values/fldl_val.h"
#include "engine/runtime/values/integer.h"
#include "platform/framework/tests/fw_test.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <regex>
#include <tuple>

namespace {

// The storage layer's catalog tables: storage id and column types (I integer, S smallint,
// T text).
const std::map<std::string, std::pair<int, std::string>> stored = {
    {"systables", {1, "ITTTTIITTTTTI"}}, {"syscolumns", {2, "ITTTTIITT"}}, {"sysindexes", {3, "IITTTTTTTTTI"}},
    {"systabauth", {5, "TTTTTTTTTTT"}},  {"syssynonyms", {8, "TTTTTST"}},
};

// The length bounds the read, so a buffer that is full to `len` with no terminator is still read
// correctly, while a shorter text ends at its first zero byte.
std::string text_of(const cat_var_t &v) {
    const char *p = static_cast<const char *>(v.data);
    return std::string(p, strnlen(p, static_cast<std::size_t>(v.len)));
}

// Turns a bound parameter into the text form that catalog cells have, so that pick() can compare
// the two directly: a smallint 7 and an integer 7 both become "7". An indicator of -1 gives a null
// cell; a variable without an indicator counts as not null.
cell_t input(const cat_var_t &v) {
    if (v.ind && *v.ind == -1)
        return std::nullopt;
    switch (v.host) {
    case HOST_TEXT: return text_of(v);
    case HOST_INTEGER: {
        std::int32_t n;
        std::memcpy(&n, v.data, 4);
        return std::to_string(n);
    }
    case HOST_SMALLINT: {
        std::int16_t n;
        std::memcpy(&n, v.data, 2);
        return std::to_string(n);
    }
    // An unexpected host type fails the test but does not stop it; the parameter then goes on as a
    // null.
    default: ADD_FAILURE() << "host type " << v.host; return std::nullopt;
    }
}

// Host variables of a text, a variable directly followed by its indicator variable counting
// once.
int host_variables(const char *text) {
    // For `a = :x:xi and b = ':y'` the result is 1: `:x:xi` is consumed as one name with its
    // indicator, and the quoted `:y` is skipped.
    int n = 0;
    for (const char *p = text; *p; ++p) {
        if (*p == '\'') {
            // Leaves p on the closing quote, which the loop's own increment steps over. A doubled
            // quote inside a literal works as well, since its second quote just opens another
            // literal.
            while (*++p && *p != '\'') {
            }
            // An unterminated literal must end the scan here, because the loop's increment would
            // otherwise carry p past the terminator.
            if (!*p)
                break;
            continue;
        }
        if (*p != ':' || !std::isalpha(static_cast<unsigned char>(p[1])))
            continue;
        ++n;
        do
            ++p;
        while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' ||
               (*p == ':' && std::isalpha(static_cast<unsigned char>(p[1]))));
        // The inner loop stops one character after the name and the for loop advances again.
        // Without the step back that character would go unseen, and at the end of the text it is
        // the terminator.
        --p;
    }
    return n;
}

// The rows of a table whose cells satisfy every (column, value) condition, projected.
std::vector<row_t> pick(const std::vector<row_t> &rows, const std::vector<std::pair<int, cell_t>> &where,
                        const std::vector<int> &cols) {
    std::vector<row_t> out;
    for (const auto &r : rows) {
        // Cells are compared as optional strings, so a null condition matches a null cell, and an
        // empty condition list accepts every row. at() throws if a fixture row is shorter than the
        // column index asked for.
        bool ok = std::all_of(where.begin(), where.end(), [&](const auto &w) { return r.at(w.first) == w.second; });
        if (!ok)
            continue;
        row_t p;
        for (int c : cols)
            p.push_back(r.at(c));
        out.push_back(p);
    }
    return out;
}

} // namespace

// Strips the outer quotes and reduces each doubled quote to one: `"a""b"` has six characters, of
// which indexes 1, 2 and 4 are kept, giving `a"b`. Writing the bound as i + 1 < size() keeps an
// empty string from wrapping around.
std::string unquote(const std::string &q) {
    std::string out;
    for (std::size_t i = 1; i + 1 < q.size(); ++i) {
        out += q[i];
        if (q[i] == '"')
            ++i;
    }
    return out;
}

// The raw bytes of the id serve as the cursor map key. The explicit length keeps zero bytes inside
// the id, so two ids share a cursor just when all their bytes agree.
std::string test_runner_t::key(const qre_uid_t *id) {
    return std::string(reinterpret_cast<const char *>(id), sizeof *id);
}

// Logs a call with the internal depth at that moment and the parameters already converted to text,
// so later changes to the caller's variables don't alter the log. Null user and text pointers are
// stored as empty strings.
void test_runner_t::record(const char *op, int number, const char *user, const char *text, const cat_vars_t *in) {
    std::vector<cell_t> params;
    for (int i = 0; in && i < in->count(); ++i)
        params.push_back(input((*in)[i]));
    calls.push_back({op, number, user ? user : "", ssm_internal_depth, text ? text : "", params});
}

void test_runner_t::write(int number, status_t &st, SQLCA *ca) {
    // Runs are counted from 0 for each statement number, and failed or refused writes count too.
    // An entry {2, status} in fail_execute therefore makes the third write of that statement fail
    // and leaves the others alone.
    const int run = writes_done_[number]++;
    ca->sqlerrd[2] = 0;
    if (auto f = fail_execute.find(number); f != fail_execute.end() && f->second.first == run) {
        st = f->second.second;
    } else if (!writes) {
        // The catalog is read only; the calls of the catalog procedures take their parameters.
        st = number == 1113 || number == 1114 ? status_t(ST_OK) : status_t(ST_NOTIMPL);
    } else {
        st = ST_OK;
        // Each successful write takes the next affected-row count from this queue, and an empty
        // queue means 1. With {0, 3} queued, the first write reports 0 rows, the second 3 and
        // later ones 1. Failed writes take nothing from the queue.
        auto &left = changed[number];
        ca->sqlerrd[2] = 1;
        if (!left.empty()) {
            ca->sqlerrd[2] = left.front();
            left.erase(left.begin());
        }
    }
    ca->sqlcode = st;
}

// The column pairs of statements 1088 to 1091: x the key columns of the table's side, y those
// of the other side, joined on the position; 1089 and 1090 keep the constraints of x that hold
// the column (the last parameter).
std::vector<row_t> test_runner_t::pairs(int number, const std::vector<cell_t> &p) {
    const bool own = number == 1088 || number == 1089;
    const bool by_col = number == 1089 || number == 1090;
    const auto keycols = table("sys_keycol_usage");
    std::vector<row_t> rows;
    for (auto &r : table("sys_ref_constrs")) {
        // Columns 0 to 2 of sys_ref_constrs name the referencing constraint and 3 to 5 the
        // referenced one. `own` decides which of the two sides the parameters p[0] and p[1] are
        // matched with.
        if (own ? (r[0] != p[0] || r[1] != p[1]) : (r[3] != p[0] || r[4] != p[1]))
            continue;
        const cell_t xname = own ? r[2] : r[5];
        // This pick only tests whether the constraint contains the column. A constraint that
        // passes contributes all its column pairs below, not just the pair of that column.
        if (by_col && pick(keycols, {{0, p[0]}, {1, p[1]}, {2, xname}, {3, p.back()}}, {0}).empty())
            continue;
        const row_t y = own ? row_t{r[3], r[4], r[5]} : row_t{r[0], r[1], r[2]};
        // Joining on position pairs the columns one to one: keys (a 1, b 2) and (c 1, d 2) give
        // a-c and b-d rather than four combinations.
        for (auto &x : pick(keycols, {{0, p[0]}, {1, p[1]}, {2, xname}}, {3, 4}))
            for (auto &yc : pick(keycols, {{0, y[0]}, {1, y[1]}, {2, y[2]}}, {3, 4}))
                if (x[1] == yc[1])
                    rows.push_back({xname, x[0], x[1], y[0], y[1], y[2], yc[0], yc[1]});
    }
    // From the own side the order is constraint name, then position; from the other side it is the
    // other table's owner, name and constraint, then position. Positions are compared as numbers,
    // since as text "10" would come before "2". The cells used here must not be null.
    std::sort(rows.begin(), rows.end(), [&](const row_t &a, const row_t &b) {
        if (own)
            return std::make_tuple(*a[0], std::stoi(*a[2])) < std::make_tuple(*b[0], std::stoi(*b[2]));
        return std::make_tuple(*a[3], *a[4], *a[5], std::stoi(*a[7])) <
               std::make_tuple(*b[3], *b[4], *b[5], std::stoi(*b[7]));
    });
    return rows;
}

// Counts the calls that start a statement, so fetch, close and prepare are left out. A negative
// number counts the starts of every statement.
int test_runner_t::runs(int number) const {
    int n = 0;
    for (const auto &c : calls)
        if ((c.op == "open" || c.op == "select" || c.op == "execute" || c.op == "prepexec") &&
            (number < 0 || c.number == number))
            ++n;
    return n;
}

// The fixed catalog tables always count as present; another table does so once extra_ has an entry
// for it, even one without rows.
bool test_runner_t::presented(const std::string &name) const { return stored.count(name) || extra_.count(name); }

std::vector<row_t> test_runner_t::scan(int id, const std::string &layout) {
    // `values` owns the column objects and `list` receives plain pointers to them. Each fetch
    // fills these same objects again, so a row has to be copied out as text before the next fetch.
    std::vector<std::unique_ptr<data_t>> values;
    fldl_val_t list(static_cast<int>(layout.size()) + 1, 1);
    for (std::size_t c = 0; c < layout.size(); ++c) {
        data_t *v = layout[c] == 'T'   ? static_cast<data_t *>(new char_t(300, 1))
                    : layout[c] == 'S' ? static_cast<data_t *>(new smallint_t(1))
                                       : static_cast<data_t *>(new integer_t(1));
        values.emplace_back(v);
        EXPECT_EQ(list.fv_add_val(static_cast<int>(c), v, 0), ST_OK);
    }
    std::vector<row_t> rows;
    tpl_scanhdl_t *scan = nullptr;
    EXPECT_EQ(rss_->tpl_scanhdl_ctor(0, rssid_t(id), 0, &scan), ST_OK);
    if (!scan)
        return rows;
    tid_hdl_t tid;
    while (scan->tpl_scan_fetch(&list, &tid) == ST_OK) {
        row_t row;
        for (auto &v : values) {
            if (v->is_null()) {
                row.push_back(std::nullopt);
                continue;
            }
            // Text columns are created with length 300, which leaves one byte for the terminator.
            // Integers are converted to text as well, so every cell can be compared with the
            // output of input().
            char text[301];
            EXPECT_EQ(v->data_to_host(text, HOST_TEXT, sizeof text), ST_OK);
            row.push_back(std::string(text));
        }
        rows.push_back(row);
    }
    delete scan;
    return rows;
}

// Reads storage afresh on each call, so changes made between two statements are seen. Rows given
// in extra_ under the name of a stored table are added after the stored rows, not put in their
// place; an unknown name gives no rows.
std::vector<row_t> test_runner_t::table(const std::string &name) {
    std::vector<row_t> rows;
    if (auto s = stored.find(name); s != stored.end())
        rows = scan(s->second.first, s->second.second);
    if (auto e = extra_.find(name); e != extra_.end())
        rows.insert(rows.end(), e->second.begin(), e->second.end());
    return rows;
}

// "select 1 from "o"."t" where "c" is not null": one row for each row of the class table that
// has a value in the column.
std::vector<row_t> test_runner_t::non_null(const std::string &owner, const std::string &tbl, const std::string &col,
                                           status_t &st) {
    std::vector<row_t> out;
    // The catalog tables are looked up first, so that a missing table and a missing column produce
    // different statuses. A table that exists but has no rows ends with ST_OK and an empty result.
    auto t = pick(table("systables"), {{3, owner}, {1, tbl}}, {0});
    if (t.empty()) {
        st = ST_TBL_NOTFOUND;
        return out;
    }
    auto c = pick(table("syscolumns"), {{3, owner}, {2, tbl}, {1, col}}, {0, 4, 5});
    if (c.empty()) {
        st = ST_COL_NOTFOUND;
        return out;
    }
    int id = std::stoi(*t[0][0]);
    // The value object is built from the column's catalog entry: the type name in column 4 and the
    // number in column 5 shifted left by eight bits, so 20 is passed as 5120.
    data_t *value = data_get_obj(data_get_typeid(c[0][1]->c_str()), std::stoi(*c[0][2]) << 8, 1);
    EXPECT_NE(value, nullptr);
    if (!value) {
        st = -1;
        return out;
    }
    std::unique_ptr<data_t> holder(value);
    fldl_val_t list(2, 1);
    // Only the requested column is put in the list, under its own column number from syscolumns,
    // so the scan has a single value to fill.
    EXPECT_EQ(list.fv_add_val(std::stoi(*c[0][0]), value, 0), ST_OK);
    tpl_scanhdl_t *scan = nullptr;
    EXPECT_EQ(rss_->tpl_scanhdl_ctor(0, rssid_t(id), 0, &scan), ST_OK);
    tid_hdl_t tid;
    while (scan && scan->tpl_scan_fetch(&list, &tid) == ST_OK) {
        if (!value->is_null())
            out.push_back({std::string("1")});
        // Cleared before the next fetch, so that a value left over from one row cannot be counted
        // for the following one.
        value->set_null();
    }
    delete scan;
    st = ST_OK;
    return out;
}

// Computes the complete result of a statement from the catalog tables. True means that `rows`
// holds the result, possibly empty; false means that `st` holds the error and the caller must not
// use `rows`. Number 0 stands for a statement sent as text, which is recognised by its wording.
bool test_runner_t::answer(int number, const char *text, const cat_vars_t *in, std::vector<row_t> &rows, status_t &st) {
    std::vector<cell_t> p;
    for (int i = 0; in && i < in->count(); ++i)
        p.push_back(input((*in)[i]));
    EXPECT_EQ(static_cast<int>(p.size()), host_variables(text)) << "statement " << number;
    // Has to run before table() is called for an optional table, because table() answers an absent
    // name with no rows, which would look like an empty catalog table instead of an error.
    auto need = [&](const char *name) {
        if (presented(name))
            return true;
        st = ST_TBL_NOTFOUND; // the statement does not compile
        return false;
    };
    if (number == 0) {
        // The name patterns accept doubled quotes inside a quoted name and capture the outer
        // quotes too, which is why the matches go through unquote().
        static const std::regex nullcol(
            R"re(select 1 from ("(?:[^"]|"")*")\.("(?:[^"]|"")*") where ("(?:[^"]|"")*") is not null)re");
        std::cmatch m;
        // regex_match has to cover the whole text, so the blank after the table name is part of
        // what is expected.
        static const std::regex count(
            R"re(select count\(("(?:[^"]|"")*")\) from ("(?:[^"]|"")*")\.("(?:[^"]|"")*") )re");
        if (std::regex_match(text, m, nullcol)) {
            rows = non_null(unquote(m[1]), unquote(m[2]), unquote(m[3]), st);
            return st == ST_OK;
        }
        if (std::regex_match(text, m, count)) {
            // Here the column is the first capture, hence the changed argument order. SQL
            // count(column) ignores nulls, so the number of rows from non_null() is the answer,
            // and a table without values still gives one row, "0".
            rows = {{std::to_string(non_null(unquote(m[2]), unquote(m[3]), unquote(m[1]), st).size())}};
            return st == ST_OK;
        }
        ADD_FAILURE() << "unexpected text " << text;
        st = ST_SYNTAX;
        return false;
    }
    st = ST_OK;
    // In the cases below, the condition numbers are column positions in the catalog table, and the
    // last list gives the columns in the order in which the statement returns them.
    switch (number) {
    case 1001: rows = pick(table("systables"), {{3, p[0]}, {1, p[1]}}, {0, 6, 12, 4, 7, 8, 9, 10, 11}); return true;
    case 1006: rows = pick(table("syscolumns"), {{3, p[0]}, {2, p[1]}}, {0, 4, 5, 6, 7, 1, 8}); return true;
    case 1009: rows = pick(table("sysindexes"), {{3, p[0]}, {2, p[1]}}, {0, 5, 4}); return true;
    case 1016: rows = pick(table("syscolumns"), {{1, p[0]}, {3, p[1]}, {2, p[2]}}, {0}); return true;
    case 1023:
        if (!need("sysdbauth"))
            return false;
        rows = pick(table("sysdbauth"), {{0, p[0]}}, {1, 2});
        return true;
    case 1026: {
        // Column 1 is projected last so that it can be tested as r[8]: rows for "public" and rows
        // for p[2] both stay, in table order.
        auto own = pick(table("systabauth"), {{2, p[0]}, {3, p[1]}}, {0, 4, 5, 6, 7, 8, 9, 10, 1});
        for (auto &r : own)
            if (r[8] == cell_t("public") || r[8] == p[2])
                rows.push_back(r);
        return true;
    }
    case 1030:
        if (!need("syscolauth"))
            return false;
        rows = pick(table("syscolauth"), {{0, p[0]}, {1, p[1]}, {2, p[2]}, {3, p[3]}}, {4, 5, 6});
        return true;
    case 1034: rows = pick(table("sysindexes"), {{5, p[0]}, {4, p[1]}}, {0, 1, 2, 3, 6, 7, 8, 9, 10, 11}); return true;
    // Counts the rows that 1034 would return for the same parameters. Like any SQL count it
    // returns exactly one row, "0" if nothing matches.
    case 1040: rows = {{std::to_string(pick(table("sysindexes"), {{5, p[0]}, {4, p[1]}}, {0}).size())}}; return true;
    case 1049:
    case 1050: {
        if (!need("sysviews"))
            return false;
        // The pieces are sorted by column 3 as a number, so piece 10 follows piece 9. 1049 returns
        // the texts in that order, 1050 only how many there are.
        auto pieces = pick(table("sysviews"), {{2, p[0]}, {0, p[1]}}, {3, 4});
        std::sort(pieces.begin(), pieces.end(),
                  [](const row_t &a, const row_t &b) { return std::stoi(*a[0]) < std::stoi(*b[0]); });
        if (number == 1050)
            rows = {{std::to_string(pieces.size())}};
        else
            for (auto &r : pieces)
                rows.push_back({r[1]});
        return true;
    }
    case 1051: {
        // Starts as null, so without a matching row the answer is one row with a null cell, as SQL
        // max gives. Ids are compared as numbers; as text, "99" would beat "101".
        cell_t max;
        for (auto &r : table("systables"))
            if (r[4] == cell_t("V") || r[4] == cell_t("C"))
                if (!max || std::stoi(*r[0]) > std::stoi(*max))
                    max = r[0];
        rows = {{max}};
        return true;
    }
    case 1059:
    case 1060:
        // Column 5 is a smallint that scan() delivers as text, so the two statements differ only
        // in comparing it with "0" or "1".
        rows = pick(table("syssynonyms"), {{0, p[0]}, {1, p[1]}, {5, number == 1059 ? "0" : "1"}}, {3, 4, 6});
        return true;
    case 1064:
    case 1065:
        if (!need("sysdblinks"))
            return false;
        // 1065 has a single parameter, matched with column 1, and fixes column 0 to "public"; 1064
        // takes both columns from its parameters.
        rows = number == 1064 ? pick(table("sysdblinks"), {{0, p[0]}, {1, p[1]}}, {2, 3, 4})
                              : pick(table("sysdblinks"), {{1, p[0]}, {0, "public"}}, {2, 3, 4});
        return true;
    case 1072: {
        // The keys of a table, primary only for flag "Y", by key name and position.
        if (!need("sys_tbl_constrs") || !need("sys_keycol_usage"))
            return false;
        // "P" keys are always returned and "U" keys only if p[4] is "N"; constraints of other
        // types never appear. A key without rows in sys_keycol_usage contributes nothing.
        for (auto &k : pick(table("sys_tbl_constrs"), {{0, p[0]}, {1, p[1]}}, {2, 3}))
            if (k[1] == cell_t("P") || (p[4] == cell_t("N") && k[1] == cell_t("U")))
                for (auto &c : pick(table("sys_keycol_usage"), {{0, p[0]}, {1, p[1]}, {2, k[0]}}, {2, 3, 4}))
                    rows.push_back(c);
        std::sort(rows.begin(), rows.end(), [](const row_t &a, const row_t &b) {
            return std::make_pair(*a[0], std::stoi(*a[2])) < std::make_pair(*b[0], std::stoi(*b[2]));
        });
        return true;
    }
    case 1074: {
        if (!need("sys_tbl_constrs"))
            return false;
        int n = 0;
        // Only the number of constraints matters: three of them give "0,0,0,1", "0,0,0,2" and
        // "0,0,0,3".
        for (std::size_t i = pick(table("sys_tbl_constrs"), {{0, p[0]}, {1, p[1]}}, {2}).size(); i > 0; --i)
            rows.push_back({"0,0,0," + std::to_string(++n)});
        return true;
    }
    case 1075: {
        // The keys of the table that foreign keys refer to, with the referencing constraint.
        if (!need("sys_tbl_constrs") || !need("sys_ref_constrs") || !need("sys_keycol_usage"))
            return false;
        for (auto &k : pick(table("sys_tbl_constrs"), {{0, p[0]}, {1, p[1]}}, {2, 3}))
            for (auto &r : pick(table("sys_ref_constrs"), {{3, p[4]}, {4, p[5]}, {5, k[0]}}, {0, 1, 2})) {
                auto cols = pick(table("sys_keycol_usage"), {{0, p[2]}, {1, p[3]}, {2, k[0]}}, {3, 4});
                // Works like an outer join: a key whose columns are not found still yields one row
                // for each referencing constraint, with null column name and position.
                if (cols.empty())
                    cols.push_back({std::nullopt, std::nullopt});
                for (auto &c : cols)
                    rows.push_back({k[0], k[1], c[0], c[1], r[0], r[1], r[2]});
            }
        std::sort(rows.begin(), rows.end(), [](const row_t &a, const row_t &b) {
            // The position may be null here and then sorts as 0, ahead of positions from 1
            // upwards.
            return std::make_pair(*a[0], a[3] ? std::stoi(*a[3]) : 0) <
                   std::make_pair(*b[0], b[3] ? std::stoi(*b[3]) : 0);
        });
        return true;
    }
    case 1085:
    case 1098:
        if (!need("sys_ref_constrs"))
            return false;
        // Gives one row "1" for each foreign key that refers to the table; 1098 keeps only those
        // that refer to the constraint p[2].
        for (auto &r : table("sys_ref_constrs"))
            if (r[3] == p[0] && r[4] == p[1] && (number == 1085 || r[5] == p[2]))
                rows.push_back({std::string("1")});
        return true;
    case 1086:
    case 1087: {
        // Check clauses (sys_chk_constrs: owner, tblname, cnstrname, chkseq, chkclause) of the
        // table, for 1087 those of the constraints that use the column.
        if (!need("sys_chk_constrs") || (number == 1087 && !need("sys_chkcol_usage")))
            return false;
        // `uses` holds rows of a single cell, the constraint name, so the search below has to wrap
        // r[0] in a row before comparing.
        auto uses = number == 1087 ? pick(table("sys_chkcol_usage"), {{0, p[0]}, {1, p[1]}, {3, p[2]}}, {2})
                                   : std::vector<row_t>{};
        std::vector<row_t> found;
        for (auto &r : pick(table("sys_chk_constrs"), {{0, p[0]}, {1, p[1]}}, {2, 3, 4}))
            if (number == 1086 || std::find(uses.begin(), uses.end(), row_t{r[0]}) != uses.end())
                found.push_back(r);
        // Sorting by name and numeric sequence keeps the pieces of one clause together and in
        // order; the sequence itself is then dropped from the result.
        std::sort(found.begin(), found.end(), [](const row_t &a, const row_t &b) {
            return std::make_pair(*a[0], std::stoi(*a[1])) < std::make_pair(*b[0], std::stoi(*b[1]));
        });
        for (auto &r : found)
            rows.push_back({r[0], r[2]});
        return true;
    }
    case 1088:
    case 1089:
    case 1090:
    case 1091:
        if (!need("sys_ref_constrs") || !need("sys_keycol_usage"))
            return false;
        rows = pairs(number, p);
        return true;
    case 1092:
        if (!need("sys_tbl_constrs"))
            return false;
        rows = pick(table("sys_tbl_constrs"), {{0, p[0]}, {1, p[1]}, {2, p[2]}}, {3, 4});
        return true;
    case 1099: {
        if (!need("sys_tbl_constrs"))
            return false;
        // A constraint counts if its column 1 also occurs in column 4 of the sysindexes rows found
        // for p[1] and p[2]. Both picks return rows of one cell, so whole rows can be compared.
        auto tbls = pick(table("sysindexes"), {{3, p[1]}, {2, p[2]}}, {4});
        for (auto &c : pick(table("sys_tbl_constrs"), {{4, p[0]}}, {1}))
            if (std::find(tbls.begin(), tbls.end(), c) != tbls.end())
                rows.push_back({std::string("1")});
        return true;
    }
    case 1076:
        if (!need("sys_keycol_usage"))
            return false;
        rows = pick(table("sys_keycol_usage"), {{0, p[0]}, {1, p[1]}, {2, p[2]}}, {3, 4});
        return true;
    case 1100:
        if (!need("sys_tbl_constrs"))
            return false;
        rows = pick(table("sys_tbl_constrs"), {{0, p[0]}, {1, p[1]}, {2, p[2]}}, {4});
        return true;
    case 1113:
        // The rows of the procedure call stand in the fixture table "sqlproc" (qualifier, owner,
        // name, inputs, outputs, result sets, remarks), found by the name alone.
        if (!need("sqlproc"))
            return false;
        rows = pick(table("sqlproc"), {{2, p[4]}}, {0, 1, 2, 3, 4, 5, 6});
        return true;
    case 1114:
        // "sqlprocedurecols": qualifier, owner, name, then the twelve columns of a row.
        if (!need("sqlprocedurecols"))
            return false;
        rows = pick(table("sqlprocedurecols"), {{2, p[4]}}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        return true;
    case 1115: rows = pick(table("systables"), {{0, p[0]}}, {12}); return true;
    case 2001: rows = pick(table("systables"), {{0, p[0]}, {6, p[1]}}, {1, 3}); return true;
    case 2003: rows = pick(table("systables"), {}, {0, 6}); return true;
    case 2013:
        if (!need("systblstat"))
            return false;
        rows = pick(table("systblstat"), {{0, p[0]}}, {1, 2, 3, 4});
        return true;
    case 2014:
        if (!need("sysidxstat"))
            return false;
        rows = pick(table("sysidxstat"), {{0, p[0]}, {1, p[1]}}, {2, 3, 4});
        return true;
    case 2016:
    case 2017:
    case 2018:
    case 2019:
    case 2020:
    case 2021:
    case 2022:
    case 2023:
    case 2024:
    case 2025: {
        // The order is tied to the statement numbers: 2018 takes index 2, sysintstat. A new name
        // may only be inserted together with a matching change of the numbers.
        static const char *const hist[] = {"sysvarcharstat", "syssmintstat", "sysintstat",  "sysnumstat",
                                           "sysdatestat",    "sysmoneystat", "systimestat", "syscharstat",
                                           "sysfloatstat",   "sysrealstat"};
        const char *name = hist[number - 2016];
        if (!need(name))
            return false;
        // r[9] is column 11 of the table; rows in which it is null are left out, and the others
        // are returned with all ten columns.
        for (auto &r : pick(table(name), {{0, p[0]}, {1, p[1]}}, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}))
            if (r[9])
                rows.push_back(r);
        return true;
    }
    // A statement without a case fails the test at once, so new catalog statements need an answer
    // here before they can be opened or selected.
    default:
        ADD_FAILURE() << "no answer for statement " << number;
        st = ST_NOTIMPL;
        return false;
    }
}

// Copies one result row to the host variables. Every output variable needs an indicator, since it
// is written without a check. A differing column count fails the test, and only the columns that
// both sides have are copied.
void put_row(const row_t &row, const cat_vars_t &out) {
    EXPECT_EQ(static_cast<int>(row.size()), out.count()) << "result columns";
    for (int i = 0; i < out.count() && i < static_cast<int>(row.size()); ++i) {
        const cat_var_t &v = out[i];
        if (!row[i]) {
            *v.ind = -1;
            // A null text also empties the buffer, so a caller that ignores the indicator doesn't
            // see the previous row. The data of a null integer stays unchanged.
            if (v.host == HOST_TEXT && v.len > 0)
                static_cast<char *>(v.data)[0] = '\0';
            continue;
        }
        *v.ind = 0;
        const std::string &s = *row[i];
        switch (v.host) {
        case HOST_TEXT: {
            // Longer texts are cut to leave room for the terminator: with len 5, "abcdefg" arrives
            // as "abcd". The length must be at least 1.
            std::size_t n = std::min(s.size(), static_cast<std::size_t>(v.len - 1));
            std::memcpy(v.data, s.data(), n);
            static_cast<char *>(v.data)[n] = '\0';
            break;
        }
        case HOST_INTEGER: {
            std::int32_t n = std::stoi(s);
            std::memcpy(v.data, &n, 4);
            break;
        }
        default: ADD_FAILURE() << "result host type " << v.host;
        }
    }
}

void test_runner_t::open(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
                         const cat_vars_t *in, SQLCA *ca) {
    int number = textsent ? 0 : catstmt_number(id);
    // Recorded before the failure check, so an open that is made to fail still shows up in `calls`
    // and counts in runs().
    record("open", number, user, text, in);
    EXPECT_GT(ssm_internal_depth, 0) << "a catalog statement runs as the engine's own";
    if (auto f = fail_open.find(number); f != fail_open.end()) {
        st = f->second;
        ca->sqlcode = st;
        return;
    }
    cursor_t cur;
    cur.number = number;
    // The whole result is computed at open, so catalog changes made while the cursor is open do
    // not reach its fetches.
    if (!answer(number, text, in, cur.rows, st)) {
        ca->sqlcode = st;
        return;
    }
    EXPECT_EQ(cursors_.count(key(id)), 0u) << "cursor opened twice";
    // The cursor is stored under the statement id rather than the number, because statements sent
    // as text all have number 0.
    cursors_[key(id)] = std::move(cur);
    ca->sqlcode = 0;
}

void test_runner_t::fetch(status_t &st, const char *user, const qre_uid_t *id, int, const char *text,
                          const cat_vars_t &out, SQLCA *ca) {
    auto it = cursors_.find(key(id));
    record("fetch", it == cursors_.end() ? -1 : it->second.number, user, text);
    // A fetch without an open cursor is logged under number -1 and reports its error through `st`,
    // leaving the SQLCA untouched.
    if (it == cursors_.end()) {
        st = -1;
        return;
    }
    cursor_t &cur = it->second;
    // An entry {2, code} lets two rows through and then reports the code in sqlcode while `st`
    // stays ST_OK. `fetched` does not advance on a failure, so further fetches on this cursor fail
    // in the same way.
    if (auto f = fail_fetch.find(cur.number); f != fail_fetch.end() && cur.fetched == f->second.first) {
        st = ST_OK;
        ca->sqlcode = f->second.second;
        return;
    }
    st = ST_OK;
    if (cur.next >= cur.rows.size()) {
        ca->sqlcode = ST_NODATA;
        return;
    }
    put_row(cur.rows[cur.next++], out);
    ++cur.fetched;
    ca->sqlcode = 0;
}

void test_runner_t::close(status_t &st, const char *user, const qre_uid_t *id, int, const char *text, SQLCA *ca) {
    auto it = cursors_.find(key(id));
    // The number must be taken before the cursor is erased, as both the log and fail_close need
    // it.
    int number = it == cursors_.end() ? -1 : it->second.number;
    record("close", number, user, text);
    // The cursor goes away even if a failure is reported below, so the same id can be opened
    // again. Closing an id that is not open is no error in itself.
    if (it != cursors_.end())
        cursors_.erase(it);
    st = ST_OK;
    if (auto f = fail_close.find(number); f != fail_close.end())
        st = f->second;
    ca->sqlcode = st;
}

void test_runner_t::select(status_t &st, const char *user, const qre_uid_t *id, const char *text, const cat_vars_t *in,
                           const cat_vars_t &out, SQLCA *ca) {
    int number = catstmt_number(id);
    record("select", number, user, text, in);
    EXPECT_GT(ssm_internal_depth, 0);
    std::vector<row_t> rows;
    if (!answer(number, text, in, rows, st)) {
        ca->sqlcode = st;
        return;
    }
    // Finding nothing is reported as ST_NODATA in sqlcode, with `st` still ST_OK. If several rows
    // match, the first one is returned and the rest are ignored.
    if (rows.empty()) {
        ca->sqlcode = ST_NODATA;
        return;
    }
    put_row(rows[0], out);
    ca->sqlcode = 0;
}

void test_runner_t::execute(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
                            const cat_vars_t *in, SQLCA *ca) {
    const int number = textsent ? 0 : catstmt_number(id);
    record("execute", number, user, text, in);
    EXPECT_GT(ssm_internal_depth, 0);
    // Only numbered catalog statements have their parameter count checked; for text sent by the
    // caller the number is 0.
    if (number) {
        EXPECT_EQ(in ? in->count() : 0, host_variables(text)) << "statement " << number;
    }
    // The calls of the catalog procedures take their parameters; the catalog itself is written
    // only where the test allows it.
    if (number == 1113 || number == 1114) {
        st = ST_OK;
        ca->sqlcode = st;
        return;
    }
    write(number, st, ca);
}

// Just logs the call and succeeds; the text is not examined, so a wrong statement does not show up
// here.
void test_runner_t::prepare(status_t &st, const char *user, const qre_uid_t *, int, const char *text, SQLCA *ca) {
    record("prepare", 0, user, text);
    st = ST_OK;
    ca->sqlcode = 0;
}

void test_runner_t::prepexec(status_t &st, const char *user, const qre_uid_t *, int, const char *text, std::int32_t *,
                             SQLCA *ca) {
    record("prepexec", 0, user, text);
    // Counts as a write of number 0 and so shares its run counter, injected failures and queued
    // row counts with text passed to execute().
    write(0, st, ca);
}

// ---------------------------------------------------------------------------------------------
// The fixture

void dict_fixture::SetUp() {
    // Both variables are removed before the framework is reset, so values inherited from the shell
    // cannot influence the test.
    unsetenv("VTD_ACTIVE_DOCUMENT");
    unsetenv("VTD_OPEN_DOCUMENT");
    zfw_reset();
    zfw_set_active_document(sample_path().c_str());
    start();
}

// Stops the running dictionary and starts it again on a document parsed from the text. If parsing
// fails, the assertion returns before start(), leaving manager, rss and runner null.
void dict_fixture::attach_text(const std::string &text) {
    TearDown();
    com_ptr<IUnknown> document;
    std::string message;
    ASSERT_EQ(zfw_parse_document(text, "fixture.vtd", document.put(), &message), S_OK) << message;
    zfw_run_application(document.get());
    start();
}

// Builds the layers from the bottom up and hands them back through the references. A failed
// assertion leaves only this function, so whatever was created by then stays with the caller for
// dict_stop().
void dict_start(sm_hdl_t *&manager, rss_hdl_t *&rss, test_runner_t *&runner) {
    ASSERT_EQ(sm_hdl_ctor(nullptr, nullptr, nullptr, &manager), ST_OK);
    ASSERT_EQ(rss_hdl_ctor(manager, 0, &rss), ST_OK);
    runner = new test_runner_t(rss);
    // Installed before auth_init() and ddm_mgrinit(), so that any catalog statement they issue
    // already reaches the test runner.
    cat_set_runner(runner);
    status_t st;
    auth_init(st);
    ASSERT_EQ(st, ST_OK);
    ddm_mgrinit(st);
    ASSERT_EQ(st, ST_OK);
    // The new id has to exist before it is passed on as the statement id.
    proc_uid2_renew();
    ddm_set_stmtuid(*proc_uid2());
    ddm_reset_caches();
}

// Takes the layers down and sets each pointer to null, so a second call does not delete anything
// twice. The dictionary and authorization parts shut down while the runner is still installed.
void dict_stop(sm_hdl_t *&manager, rss_hdl_t *&rss, test_runner_t *&runner) {
    ddm_shutdown();
    auth_shutdown();
    // The runner is unregistered before it is deleted, so no pointer to a destroyed object
    // remains. It uses rss for its scans and therefore goes before rss.
    cat_set_runner(nullptr);
    delete runner;
    runner = nullptr;
    if (manager) {
        manager->sm_shutdown();
        delete manager;
        manager = nullptr;
    }
    delete rss;
    rss = nullptr;
    zfw_reset();
    MetadataManager::release();
}

void dict_fixture::start() { dict_start(manager, rss, runner); }

void dict_fixture::TearDown() {
    // Set back before the shutdown, so that an allocation limit chosen by a test affects neither
    // the teardown nor the next test. attach_text() passes through here too and thus also cancels
    // such a limit.
    ddm_fail_allocs_after(-1);
    dict_stop(manager, rss, runner);
}

// Gives a table reference with only the name filled in; the other members keep what tblinfo_init()
// sets.
tblinfo_t table_ref(const char *tblname) {
    tblinfo_t t;
    tblinfo_init(&t);
    ddm_name_copy(t.tblname, tblname, DDM_NAME);
    return t;
}
