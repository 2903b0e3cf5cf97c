// UPDATE STATISTICS over a test back end: the catalog statements go to the dictionary's runner,
// the statistics texts run over a table of the back end and the sample tables they create, and
// the figures, the sample and the histograms are checked against values computed here.
#include "engine/dict/stat.h"
#include "engine/dict/tests/test_runner.h"
#include "engine/runtime/tests/log_capture.h"
#include "engine/runtime/values/factory.h"
#include "engine/runtime/values/fldl_val.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using cells_t = std::map<std::string, std::string>; // column -> value

// Back-end tables: row id -> cells, in row-id order.
using rows_t = std::map<std::string, cells_t>;

// A text host is read as a terminated string, every other host as a four-byte integer, so numbers
// must be bound with four bytes behind their address.
cell_t param(const cat_var_t &v) {
    if (v.host == HOST_TEXT)
        return std::string(static_cast<const char *>(v.data));
    std::int32_t n;
    std::memcpy(&n, v.data, 4);
    return std::to_string(n);
}

std::vector<cell_t> params(const cat_vars_t *in) {
    std::vector<cell_t> p;
    for (int i = 0; in && i < in->count(); ++i)
        p.push_back(param((*in)[i]));
    return p;
}

// Values compare as numbers when both are numbers, else as texts.
bool less_value(const std::string &a, const std::string &b) {
    char *ea, *eb;
    const double x = std::strtod(a.c_str(), &ea), y = std::strtod(b.c_str(), &eb);
    // strtod leaves its end pointer at the terminator only when it used the whole text; an empty
    // text would pass that test too, hence the two checks for it. So 9 sorts before 10, while
    // "s000010" is compared as text.
    if (!*ea && !*eb && !a.empty() && !b.empty())
        return x < y;
    return a < b;
}

// A delimited name with its quotes, where a quote inside is doubled. Each use adds exactly one
// capture group, as the inner group does not capture, so the indexes of m can be counted off along
// a pattern.
#define QN R"re(("(?:[^"]|"")*"))re"

// Stands between the dictionary and the inner runner. Statements sent with their text are matched
// against the forms below and run over tables; a form not known here fails the test. Selects and
// catalog statements without text go to the inner runner, apart from the statistics writes, which
// land in tblstat, idxstat and colstat. The rows of a text query live in cursors_ from open, over
// its fetches, to close.
class stat_backend_t final : public cat_runner_t {
  public:
    explicit stat_backend_t(test_runner_t *inner) : inner_(inner) {}

    std::map<std::string, rows_t> tables; // "owner.table"
    // Statistics rows: systblstat by tblid, sysidxstat by "tblid.idxid", syscolstat by
    // "tblid.colid", histograms by "table tblid.colid" (val1..val10, absent when NULL).
    std::map<std::string, std::vector<std::int32_t>> tblstat, idxstat;
    std::map<std::string, std::string> colstat;
    std::map<std::string, std::map<int, std::string>> hist;
    std::vector<std::string> log;         // "op: text" of every text run
    // The key is the operation and the first word, as in "execute insert" or "prepare create"; a
    // text without an entry is not refused.
    std::map<std::string, status_t> fail; // a text run's first word -> its answer
    int sample_inserts = 0;

    void open(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text, const cat_vars_t *in,
              SQLCA *ca) override {
        if (!textsent)
            return inner_->open(st, user, id, textsent, text, in, ca);
        log.push_back(std::string("open: ") + text);
        static const std::regex count(R"re(select count\()re" QN R"re(\) from )re" QN R"re(\.)re" QN " ");
        static const std::regex order("select rowid from " QN R"re(\.)re" QN " order by " QN);
        std::cmatch m;
        std::vector<row_t> rows;
        st = ST_OK;
        if (std::regex_match(text, m, count)) {
            int n = 0;
            // A row counts when it has a cell for the column. table() creates an unknown table on
            // the spot, so counting over a table that was never filled gives 0.
            for (auto &r : table(m[2], m[3]))
                n += r.second.count(unquote(m[1])) > 0;
            rows.push_back({std::to_string(n)});
        } else if (std::regex_match(text, m, order)) {
            std::vector<std::pair<std::string, std::string>> keyed;
            const std::string col = unquote(m[3]);
            for (auto &r : table(m[1], m[2]))
                keyed.emplace_back(r.second.at(col), r.first);
            // Rows arrive in row-id order and the sort is stable, so equal values stay in row-id
            // order. in_order() uses the same rule; if the two differed, samples with ties would
            // not match.
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto &a, const auto &b) { return less_value(a.first, b.first); });
            for (auto &k : keyed)
                rows.push_back({k.second});
        } else {
            ADD_FAILURE() << "unexpected query " << text;
            st = ST_SYNTAX;
        }
        ca->sqlcode = st;
        cursors_[key(id)] = {rows, 0};
    }
    void fetch(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
               const cat_vars_t &out, SQLCA *ca) override {
        auto it = cursors_.find(key(id));
        if (!textsent || it == cursors_.end())
            return inner_->fetch(st, user, id, textsent, text, out, ca);
        st = ST_OK;
        if (it->second.second >= it->second.first.size()) {
            ca->sqlcode = ST_NODATA;
            return;
        }
        put_row(it->second.first[it->second.second++], out);
        ca->sqlcode = 0;
    }
    void close(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
               SQLCA *ca) override {
        // erase both finds and closes a text cursor. A catalog close is passed on before erase is
        // tried, so it cannot drop a text cursor with the same id.
        if (!textsent || !cursors_.erase(key(id)))
            return inner_->close(st, user, id, textsent, text, ca);
        st = ST_OK;
        ca->sqlcode = 0;
    }
    void select(status_t &st, const char *user, const qre_uid_t *id, const char *text, const cat_vars_t *in,
                const cat_vars_t &out, SQLCA *ca) override {
        inner_->select(st, user, id, text, in, out, ca);
    }
    void prepare(status_t &st, const char *, const qre_uid_t *, int, const char *text, SQLCA *ca) override {
        log.push_back(std::string("prepare: ") + text);
        // Preparing only logs and can be made to fail; the text takes effect when execute gets it.
        st = failure(text, "prepare");
        ca->sqlcode = st;
    }
    void execute(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
                 const cat_vars_t *in, SQLCA *ca) override {
        // sqlerrd[2] counts the changed rows. It starts at 0 and is passed by reference, so an
        // update that finds no row leaves 0, by which a caller can tell that the row must be
        // inserted.
        ca->sqlerrd[2] = 0;
        if (textsent)
            st = run_text(text, params(in), ca->sqlerrd[2]);
        else
            st = write(id, params(in), ca->sqlerrd[2], user, text, in, ca);
        ca->sqlcode = st;
    }
    void prepexec(status_t &st, const char *, const qre_uid_t *, int, const char *, std::int32_t *,
                  SQLCA *ca) override {
        st = ST_NOTIMPL;
        ca->sqlcode = st;
    }
    int isolation() override { return 0; }
    qre_uid_t transid() override { return {}; }
    status_t admin(int, void *) override { return ST_NOTIMPL; }

  private:
    // The id's raw bytes serve as the key, so two ids name the same cursor only if they agree byte
    // for byte.
    static std::string key(const qre_uid_t *id) { return std::string(reinterpret_cast<const char *>(id), sizeof *id); }
    rows_t &table(const std::string &qowner, const std::string &qtbl) {
        return tables[unquote(qowner) + "." + unquote(qtbl)];
    }
    status_t failure(const char *text, const char *op) {
        const std::string first = std::string(op) + " " + std::string(text).substr(0, std::string(text).find(' '));
        auto f = fail.find(first);
        return f == fail.end() ? status_t(ST_OK) : f->second;
    }

    status_t run_text(const char *text, const std::vector<cell_t> &p, std::int32_t &changed) {
        log.push_back(std::string("execute: ") + text);
        // A planned failure comes after the logging and before the matching, so a refused text
        // shows in the log but changes no table.
        if (status_t st = failure(text, "execute"); st != ST_OK)
            return st;
        // regex_match wants the whole text to fit, so the double blanks and the trailing blank in
        // these patterns are part of what is checked.
        static const std::regex create("create table " QN R"re(\.)re" QN " as select \\* from  " QN R"re(\.)re" QN
                                       "  where 1 = 0");
        static const std::regex copy("insert into " QN R"re(\.)re" QN " select \\* from " QN R"re(\.)re" QN
                                     " where rowid = :tid");
        static const std::regex drop("drop table " QN R"re(\.)re" QN " ");
        // The groups are the histogram table, the valN column, the source column, its owner and
        // its table. The parameters come in the order of their markers: row id, table id, column
        // id; in the insert below the row id comes last.
        static const std::regex set(R"re(update davavo +\.(\w+) set \((val\d+)\) =\( select )re" QN " from " QN
                                    R"re(\.)re" QN
                                    R"re( where rowid = :tid\) where tblid = :tblid  and colid = :colid)re");
        static const std::regex add(R"re(insert into davavo +\.(\w+) \( tblid,colid,val1\) select :tblid,:colid,)re" QN
                                    " from " QN R"re(\.)re" QN " where rowid = :tid");
        std::cmatch m;
        if (std::regex_match(text, m, create)) {
            EXPECT_EQ(tables.count(unquote(m[1]) + "." + unquote(m[2])), 0u) << "a fresh name";
            // The call is made for its side effect: it creates the empty table, since where 1 = 0
            // copies no rows.
            table(m[1], m[2]);
        } else if (std::regex_match(text, m, copy)) {
            // The copy keeps the row id of its source. Ties in the sample are thus sorted as in
            // the source, which expected_hist() counts on.
            table(m[1], m[2])[*p[0]] = table(m[3], m[4]).at(*p[0]);
            ++sample_inserts;
            changed = 1;
        } else if (std::regex_match(text, m, drop)) {
            EXPECT_EQ(tables.erase(unquote(m[1]) + "." + unquote(m[2])), 1u);
        } else if (std::regex_match(text, m, set)) {
            // Only an existing histogram row is changed, one value at a time; "val7" gives slot 7.
            // Otherwise changed stays 0, and the row is begun by the insert below with val1.
            auto h = hist.find(std::string(m[1]) + " " + *p[1] + "." + *p[2]);
            if (h != hist.end()) {
                h->second[std::stoi(std::string(m[2]).substr(3))] = table(m[4], m[5]).at(*p[0]).at(unquote(m[3]));
                changed = 1;
            }
        } else if (std::regex_match(text, m, add)) {
            hist[std::string(m[1]) + " " + *p[0] + "." + *p[1]][1] = table(m[3], m[4]).at(*p[2]).at(unquote(m[2]));
            changed = 1;
        } else {
            ADD_FAILURE() << "unexpected statement " << text;
            return ST_SYNTAX;
        }
        return ST_OK;
    }

    status_t write(const qre_uid_t *id, const std::vector<cell_t> &p, std::int32_t &changed, const char *user,
                   const char *text, const cat_vars_t *in, SQLCA *ca) {
        auto ints = [&](std::size_t from, std::size_t to) {
            std::vector<std::int32_t> v;
            for (std::size_t i = from; i < to; ++i)
                v.push_back(std::stoi(*p[i]));
            return v;
        };
        switch (catstmt_number(id)) {
        case 2002: // card, npages, recsz, pagesz by tblid
            // The updates 2002, 2006 and 2004 change only a row that is already there and carry
            // their keys after the values; the inserts 2007, 2009 and 2008 carry them first and
            // set the row outright.
            if (tblstat.count(*p[4])) {
                tblstat[*p[4]] = ints(0, 4);
                changed = 1;
            }
            return ST_OK;
        case 2007: tblstat[*p[0]] = ints(1, 5); return ST_OK;
        case 2006: // nleaf, nlevels, recsz by tblid, idxid
            if (idxstat.count(*p[3] + "." + *p[4])) {
                idxstat[*p[3] + "." + *p[4]] = ints(0, 3);
                changed = 1;
            }
            return ST_OK;
        case 2009: idxstat[*p[0] + "." + *p[1]] = ints(2, 5); return ST_OK;
        case 2004: // coltype by tblid, colid
            if (colstat.count(*p[1] + "." + *p[2])) {
                colstat[*p[1] + "." + *p[2]] = *p[0];
                changed = 1;
            }
            return ST_OK;
        case 2008: colstat[*p[0] + "." + *p[1]] = *p[2]; return ST_OK;
        default: {
            status_t st;
            inner_->execute(st, user, id, 0, text, in, ca);
            return st;
        }
        }
    }

    test_runner_t *inner_;
    // The rows of each open text query, with the index of the next one to fetch.
    std::map<std::string, std::pair<std::vector<row_t>, std::size_t>> cursors_;
};

#undef QN

// The histogram table of a type, as the catalog names them.
std::string hist_name(dtype_id t) {
    static const std::map<dtype_id, std::string> names = {
        {DT_VARCHAR, "sysvarcharstat"}, {DT_CHAR, "syscharstat"},   {DT_TINYINT, "systinyintstat"},
        {DT_SMALLINT, "syssmintstat"},  {DT_INTEGER, "sysintstat"}, {DT_REAL, "sysrealstat"},
        {DT_FLOAT, "sysfloatstat"},     {DT_NUMERIC, "sysnumstat"}, {DT_MONEY, "sysmoneystat"},
        {DT_DATE, "sysdatestat"},       {DT_TIME, "systimestat"},   {DT_BIGINT, "sysbigintstat"}};
    auto it = names.find(t);
    // An empty name marks a type without a histogram table; the tests skip such columns or expect
    // ST_NOTIMPL for them.
    return it == names.end() ? "" : it->second;
}

class StatUpdate : public dict_fixture {
  protected:
    static constexpr int PIPE = 100;

    void SetUp() override {
        dict_fixture::SetUp();
        backend = new stat_backend_t(runner);
        cat_set_runner(backend);
        ddm_col_t **c;
        int n;
        status_t st;
        ddm_get_flds(st, "davavo", "pipe", nullptr, c, n);
        ASSERT_EQ(st, ST_OK);
        // Copies, not the dictionary's own pointers, because index() resets the dictionary's
        // caches later.
        for (int i = 0; i < n; ++i)
            cols.push_back(*c[i]);
        ASSERT_GE(cols.size(), 2u);
    }
    void TearDown() override {
        // The inner runner is put back before the back end is deleted, so the catalog never holds
        // a deleted runner.
        cat_set_runner(runner);
        delete backend;
        dict_fixture::TearDown();
    }
    // An index idxid of davavo.pipe over the columns, in key order.
    void index(int idxid, std::initializer_list<int> colnos) {
        int pos = 0;
        // Each key column is a row of its own, with its position in the last cell: index 2 over
        // {0, 1} gives two rows, positions 0 and 1.
        for (int c : colnos)
            runner->add("sysindexes", {std::to_string(idxid), "0", "pipe_ix" + std::to_string(idxid), "davavo", "pipe",
                                       "davavo", cols[c].name, "U", "A", "N", "B", std::to_string(pos++)});
        ddm_reset_caches();
    }
    // rows rows of davavo.pipe: column j of row i holds (i * (7 + 2j) + 3j) % 997, text types as
    // "s" and six digits, so that every column has its own order with ties.
    void fill(int rows) {
        rows_t &t = backend->tables["davavo.pipe"];
        for (int i = 0; i < rows; ++i) {
            cells_t cells;
            for (std::size_t j = 0; j < cols.size(); ++j) {
                // Column 0 of row 500 holds 3500 % 997 = 509. Rows 997 apart hold the same value,
                // which gives the ties in a table of 2500 rows. The six digits make text order
                // agree with number order.
                const int v = (i * (7 + 2 * static_cast<int>(j)) + 3 * static_cast<int>(j)) % 997;
                char text[16];
                std::snprintf(text, sizeof text, is_text(j) ? "s%06d" : "%d", v);
                cells[cols[j].name] = text;
            }
            char rid[16];
            // The zero-padded ids keep the map, which sorts them as texts, in row order.
            std::snprintf(rid, sizeof rid, "r%06d", i);
            t[rid] = cells;
        }
    }
    bool is_text(std::size_t j) const {
        const dtype_id t = data_get_typeid(cols[j].tyname);
        return t != DT_INTEGER && t != DT_SMALLINT && t != DT_TINYINT && t != DT_BIGINT && t != DT_REAL &&
               t != DT_FLOAT && t != DT_NUMERIC && t != DT_MONEY;
    }
    // The row ids of the table in the order of a column (ties in row-id order).
    std::vector<std::string> in_order(const rows_t &t, const std::string &col) const {
        std::vector<std::string> ids;
        for (auto &r : t)
            ids.push_back(r.first);
        std::stable_sort(ids.begin(), ids.end(), [&](const std::string &a, const std::string &b) {
            return less_value(t.at(a).at(col), t.at(b).at(col));
        });
        return ids;
    }
    // Computed here: the sample of the table in the order of column c and its histograms.
    std::vector<std::string> expected_sample(int card, const std::string &c) const {
        // A step of 0 takes every row. 2500 rows give trunc(2.5) = 2, so every second row in order
        // is taken until there are 1001; 1000 rows or fewer are all taken.
        const int step = card > 1000 ? static_cast<int>(card * 0.0010000000474974513) : 0;
        std::vector<std::string> all = in_order(backend->tables.at("davavo.pipe"), c), out;
        for (std::size_t r = 0; r < all.size() && out.size() < 1001; ++r)
            if (step == 0 || r % step == 0)
                out.push_back(all[r]);
        return out;
    }
    std::map<int, std::string> expected_hist(const std::vector<std::string> &sample, const std::string &col) const {
        rows_t s;
        for (auto &id : sample)
            s[id] = backend->tables.at("davavo.pipe").at(id);
        const std::vector<std::string> ordered = in_order(s, col);
        const int n = static_cast<int>(ordered.size());
        // For 1001 rows the step is 100 and the positions are 100, 200, ..., 1000, the last row.
        // Ten rows or fewer have step 0 and give their values from position 0 on. A position past
        // the end leaves its value out: 20 rows have step 2, and position 20 does not exist.
        const int step = n > 10 ? static_cast<int>(n * 0.100000001490116119) : 0;
        std::map<int, std::string> vals;
        for (int k = 1; k <= 10; ++k) {
            const int at = step ? k * step : k - 1;
            if (at < n)
                vals[k] = s.at(ordered[at]).at(col);
        }
        return vals;
    }
    std::string key(int colid) const { return std::to_string(PIPE) + "." + std::to_string(colid); }

    stat_backend_t *backend = nullptr;
    std::vector<ddm_col_t> cols;
};

TEST_F(StatUpdate, FiguresSampleAndHistogramsOfALargeTable) {
    index(1, {1});
    index(2, {0, 1});
    fill(2500);
    status_t st;
    log_capture_t log;
    ddm_set_stat(st, PIPE, "pipe", "davavo");
    const std::string out = log.errors();

    std::int32_t widths = 0;
    for (auto &c : cols)
        widths += c.width;
    const std::int32_t recsz = static_cast<std::int32_t>(1.2 * widths);
    EXPECT_EQ(backend->tblstat[std::to_string(PIPE)],
              (std::vector<std::int32_t>{2500, static_cast<std::int32_t>(recsz * 2500LL / 1024), recsz, 1024}));
    // An index entry is the widths of its key columns plus 4; the leaf pages are entry x 1.2 x
    // rows / 1024, truncated.
    const std::int32_t e1 = cols[1].width + 4, e2 = cols[0].width + cols[1].width + 4;
    EXPECT_EQ(backend->idxstat[std::to_string(PIPE) + ".1"],
              (std::vector<std::int32_t>{static_cast<std::int32_t>(e1 * 1.2 * 2500 / 1024), 5, e1}));
    EXPECT_EQ(backend->idxstat[std::to_string(PIPE) + ".2"],
              (std::vector<std::int32_t>{static_cast<std::int32_t>(e2 * 1.2 * 2500 / 1024), 5, e2}));

    // The last index's first column orders the sample: step 2, rows 0, 2, ..., 2000.
    const std::vector<std::string> sample = expected_sample(2500, cols[0].name);
    ASSERT_EQ(sample.size(), 1001u);
    EXPECT_EQ(backend->sample_inserts, 1001);
    bool histogram_refused = false;
    int histograms = 0;
    for (auto &c : cols) {
        const dtype_id t = data_get_typeid(c.tyname);
        char tyname[DDM_NAME];
        data_get_typename(t, tyname, DDM_NAME);
        EXPECT_EQ(backend->colstat[key(c.colid)], tyname) << c.name;
        const std::string h = hist_name(t);
        // A refused histogram does not stop the run: it is logged and the remaining columns are
        // still handled, which is why the loop goes on after noting it.
        if (h.empty()) {
            histogram_refused = true;
            continue;
        }
        EXPECT_EQ(backend->hist[h + " " + key(c.colid)], expected_hist(sample, c.name))
            << "the deciles of column " << c.name;
        ++histograms;
    }
    EXPECT_GE(histograms, 2) << "columns of two types at least";
    EXPECT_EQ(static_cast<int>(backend->hist.size()), histograms);
    if (histogram_refused) {
        EXPECT_NE(out.find("ddm_set_stat: ddm_build_hist Failedst =-20024\n"), std::string::npos) << out;
    }
    EXPECT_EQ(backend->tables.size(), 1u) << "the sample table is dropped";
    // Each column's answer replaces the one before, so st tells only about the last column; a
    // refusal further up is seen in the log alone.
    EXPECT_EQ(st, hist_name(data_get_typeid(cols.back().tyname)).empty() ? status_t(ST_NOTIMPL) : status_t(ST_OK))
        << "the last column's answer";
    for (auto &l : backend->log)
        EXPECT_EQ(l.find("TEMPXXXXXX"), std::string::npos) << "the name is made unique";
}

TEST_F(StatUpdate, TheEstimatesOverABuiltHistogram) {
    index(1, {0});
    fill(2500);
    status_t st;
    {
        log_capture_t log;
        ddm_set_stat(st, PIPE, "pipe", "davavo");
    }
    // The histogram of the first integer column, read back as the cost model reads it.
    const ddm_col_t *col = nullptr;
    for (auto &c : cols)
        if (!col && data_get_typeid(c.tyname) == DT_INTEGER)
            col = &c;
    ASSERT_NE(col, nullptr) << "the table has an integer column";
    const auto &vals = backend->hist.at("sysintstat " + key(col->colid));
    ASSERT_EQ(vals.size(), 10u);
    // The back end holds the histogram it was sent, but the catalog reads go to the inner runner,
    // so the row is handed over by hand: two ids and ten values.
    row_t row{std::to_string(PIPE), std::to_string(col->colid)};
    for (auto &v : vals)
        row.push_back(v.second);
    runner->add("sysintstat", row);
    stat_hist_t hist;
    ddm_get_col_statistics(st, 0, PIPE, "pipe", "davavo", col->colid, hist);
    ASSERT_EQ(st, ST_OK);
    ASSERT_TRUE(hist.complete());
    auto sel = [&](int code, std::initializer_list<int> ns) {
        fldl_val_t list(4, 1);
        for (int n : ns) {
            std::unique_ptr<data_t> v(data_get_obj(DT_INTEGER, 4 << 8, 1));
            char text[16];
            std::snprintf(text, sizeof text, "%d", n);
            EXPECT_EQ(v->host_to_data(text, HOST_TEXT, static_cast<int>(std::strlen(text))), ST_OK);
            EXPECT_EQ(list.fv_add_val(col->colid, v.get(), 1), ST_OK);
        }
        double s = -1;
        status_t rs;
        stat_hist_getsel(&hist, rs, code, &list, s);
        return s;
    };
    const int v1 = std::stoi(vals.at(1)), v3 = std::stoi(vals.at(3)), v4 = std::stoi(vals.at(4)),
              v7 = std::stoi(vals.at(7)), v8 = std::stoi(vals.at(8));
    // The two gaps must be wider than 1 so that v3 + 1 and v7 + 1 fall strictly between
    // neighbours; on a value itself the share would be counted differently.
    ASSERT_LT(v3 + 1, v4);
    ASSERT_LT(v7 + 1, v8);
    EXPECT_DOUBLE_EQ(sel(2, {v1 - 1}), 0.0) << "nothing below the first value";
    const int x1 = v3 + 1, x2 = v7 + 1;
    EXPECT_DOUBLE_EQ(sel(10, {x1, x2}), sel(2, {x2}) - sel(2, {x1})) << "BETWEEN as B(x2) - B(x1)";
    // Seven values lie below x2 and three below x1, each with a third of a step added: 0.7333 -
    // 0.3333 = 0.4.
    EXPECT_NEAR(sel(10, {x1, x2}), 0.4, 1e-12);
}

TEST_F(StatUpdate, SmallSamplesAndARunOverOlderRows) {
    index(1, {0});
    fill(25);
    status_t st;
    {
        log_capture_t log;
        ddm_set_stat(st, PIPE, "pipe", "davavo");
    }
    const std::vector<std::string> sample = expected_sample(25, cols[0].name);
    ASSERT_EQ(sample.size(), 25u) << "no step below 1,001 rows";
    for (auto &c : cols) {
        const std::string h = hist_name(data_get_typeid(c.tyname));
        if (h.empty())
            continue;
        const auto expected = expected_hist(sample, c.name);
        ASSERT_EQ(expected.size(), 10u) << "step 2: positions 2 to 20";
        EXPECT_EQ(backend->hist[h + " " + key(c.colid)], expected) << c.name;
    }

    // Seven rows: seven values, the first seven in order; the later values of the older row
    // stay, and the rows of the table, the index and the columns are updated, not added.
    backend->tables["davavo.pipe"].clear();
    fill(7);
    const auto before = backend->hist;
    {
        log_capture_t log;
        ddm_set_stat(st, PIPE, "pipe", "davavo");
    }
    const std::vector<std::string> seven = expected_sample(7, cols[0].name);
    for (auto &c : cols) {
        const std::string h = hist_name(data_get_typeid(c.tyname));
        if (h.empty())
            continue;
        auto expected = expected_hist(seven, c.name);
        ASSERT_EQ(expected.size(), 7u);
        // A sample of seven updates val1 to val7 only, so val8 to val10 must still be those of the
        // 25-row run.
        for (int k = 8; k <= 10; ++k)
            expected[k] = before.at(h + " " + key(c.colid)).at(k);
        EXPECT_EQ(backend->hist[h + " " + key(c.colid)], expected) << c.name;
    }
    EXPECT_EQ(backend->tblstat[std::to_string(PIPE)][0], 7);
    EXPECT_EQ(backend->tblstat.size(), 1u);
}

TEST_F(StatUpdate, AnEmptyTableGetsFiguresWithoutASample) {
    // No rows are filled in, so the count is 0 and no sample follows the figures: pages and levels
    // are 0, while the entry length still comes from the column width.
    index(1, {0});
    status_t st;
    ddm_set_stat(st, PIPE, "pipe", "davavo");
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(backend->tblstat[std::to_string(PIPE)][0], 0);
    EXPECT_EQ(backend->tblstat[std::to_string(PIPE)][1], 0);
    EXPECT_EQ(backend->idxstat[std::to_string(PIPE) + ".1"], (std::vector<std::int32_t>{0, 0, cols[0].width + 4}));
    EXPECT_TRUE(backend->hist.empty());
    for (auto &l : backend->log)
        EXPECT_EQ(l.find("create table"), std::string::npos) << "no temporary table";
}

TEST_F(StatUpdate, AFailedSampleDropsTheTemporaryTableAndAnswers) {
    index(1, {0});
    fill(30);
    // The copy into the sample table is the first insert text, so this fails it; the drop has
    // another first word and still works.
    backend->fail["execute insert"] = -20088;
    status_t st;
    std::string out;
    {
        log_capture_t log;
        ddm_set_stat(st, PIPE, "pipe", "davavo");
        out = log.errors();
    }
    EXPECT_EQ(st, -20088);
    EXPECT_NE(out.find("ddm_set_stat st=-20088 code=-20088\nstmt:insert into "), std::string::npos) << out;
    EXPECT_TRUE(backend->hist.empty()) << "no histogram from a failed sample";
    EXPECT_EQ(backend->tables.size(), 1u) << "the temporary table is dropped all the same";

    // The assignment also removes the failure set above. Now the sample table is refused when it
    // is prepared, and so the log names st_prep.
    backend->fail = {{"prepare create", -20003}};
    {
        log_capture_t log;
        ddm_set_stat(st, PIPE, "pipe", "davavo");
        out = log.errors();
    }
    EXPECT_EQ(st, -20003);
    EXPECT_NE(out.find("ddm_set_stat st_prep=-20003 code = -20003\nstmt:create table "), std::string::npos) << out;
}

} // namespace
