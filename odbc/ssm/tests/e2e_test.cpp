// SELECT statements over the sample document, end to end through the session layer and the
// request numbers: the real parser, the dictionary's catalog statements run by the statement
// manager, the optimizer and the executor. The expected rows come from the document's JSON.
#include "ssm_fixture.h"

#include "engine/runtime/storage.h"
#include "engine/store/temp.h"
#include "engine/exec/xec_env.h"
#include "engine/runtime/hostconv.h"
#include "odbc/rq/engine.h"
#include "odbc/rq/rq.h"
#include "odbc/session/session.h"
#include "platform/framework/tests/fw_test.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using json = nlohmann::json;

namespace {

using table_t = std::vector<std::vector<std::string>>;

// The result columns of a described statement bound as text, batch rows at a time.
class text_area_t {
  public:
    text_area_t(const SQLDA *described, int batch) : batch_(batch) {
        const int n = described->n_used;
        area_ = sqlda_alloc(n, 0);
        buffers_.resize(static_cast<std::size_t>(n));
        inds_.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const int len = std::max<int>(described->len[i], 40) + 1;
            buffers_[i].assign(static_cast<std::size_t>(len * batch), 0);
            inds_[i].assign(static_cast<std::size_t>(batch), 0);
            area_->type[i] = HOST_TEXT;
            area_->len[i] = static_cast<std::int16_t>(len);
            area_->data[i] = buffers_[i].data();
            area_->ind[i] = inds_[i].data();
        }
        area_->n_used = static_cast<std::int16_t>(n);
        area_->rows = static_cast<std::int16_t>(batch);
    }
    ~text_area_t() { sqlda_free(area_); }
    text_area_t(const text_area_t &) = delete;
    text_area_t &operator=(const text_area_t &) = delete;

    SQLDA *area() const { return area_; }
    std::vector<std::string> row(int r) const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < buffers_.size(); ++i)
            out.push_back(inds_[i][r] < 0 ? "NULL" : buffers_[i].data() + r * area_->len[i]);
        return out;
    }

  private:
    int batch_;
    SQLDA *area_;
    std::vector<std::vector<char>> buffers_;
    std::vector<std::vector<std::int16_t>> inds_;
};

// A number as the engine writes a float into text: six significant digits, no trailing zeros.
std::string num(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

class e2e_test : public engine_test {
  protected:
    void SetUp() override {
        recording = false;
        engine_test::SetUp();
        std::ifstream in(sample_path());
        doc = json::parse(in);
        conn = sess->connect("kavora:T:localhost:plant", "p", "davavo", nullptr, &ca);
        ASSERT_NE(conn, nullptr) << ca.sqlcode;
    }

    // The objects of a class, in the file's order.
    std::vector<json> objects(const std::string &cls) const {
        std::vector<json> out;
        for (const auto &o : doc["objects"])
            if (o["class"] == cls)
                out.push_back(o["values"]);
        return out;
    }

    // Prepare, describe, open, fetch in batches, close (also after a failed fetch): the rows as
    // text. status receives the first failure (0 when none); batches the sizes of the batches
    // fetched.
    table_t run(const std::string &text, std::uint8_t dynamic = 1, int batch = 4, std::vector<int> *batches = nullptr,
                status_t *status = nullptr) {
        table_t rows;
        status_t dummy;
        status_t &st = status ? *status : dummy;
        rq_desc_t *d = statement(text.c_str(), dynamic);
        if ((st = sess->prepare(conn, d, &ca)) != ST_OK)
            return rows;
        SQLDA *described = sqlda_alloc(20, 33);
        if ((st = sess->describe(conn, d, described, &ca)) != ST_OK) {
            sqlda_free(described);
            return rows;
        }
        text_area_t out(described, batch);
        sqlda_free(described);
        if ((st = sess->open(conn, d, nullptr, &ca)) != ST_OK)
            return rows;
        for (;;) {
            st = sess->fetch(conn, d, out.area(), &ca);
            if (st != ST_OK && st != ST_NODATA) {
                const status_t failed = st;
                sess->close(conn, d, &ca);
                st = failed;
                return rows;
            }
            const int n = d->rows[SQLCA_ROWS_CALL];
            if (batches && (n > 0 || st == ST_OK))
                batches->push_back(n);
            for (int r = 0; r < n; ++r)
                rows.push_back(out.row(r));
            if (st == ST_NODATA)
                break;
        }
        st = sess->close(conn, d, &ca);
        return rows;
    }

    json doc;
    sql_conn_t *conn = nullptr;
};

// A member's value as the engine writes it as text, "NULL" when the object has none.
std::string cell(const json &values, const char *member) {
    if (!values.contains(member))
        return "NULL";
    const json &v = values[member];
    return v.is_string() ? v.get<std::string>() : num(v.get<double>());
}

table_t sorted(table_t t) {
    std::sort(t.begin(), t.end());
    return t;
}

} // namespace

TEST_F(e2e_test, SelectStatementsOverTheSample) {
    table_t want;
    for (const auto &p : objects("Pipe"))
        want.push_back({cell(p, "Tag"), cell(p, "Length")});
    status_t st = -1;
    EXPECT_EQ(sorted(run("select tag, length from pipe", 1, 4, nullptr, &st)), sorted(want));
    EXPECT_EQ(st, ST_OK);

    table_t tags;
    for (const auto &v : objects("Valve"))
        tags.push_back({cell(v, "Tag")});
    std::sort(tags.begin(), tags.end(), [](const auto &a, const auto &b) { return a > b; });
    EXPECT_EQ(run("select tag from valve order by tag desc"), tags);

    double total = 0;
    for (const auto &p : objects("Pipe"))
        total += p.value("Length", 0.0);
    EXPECT_EQ(run("select count(*), sum(length) from pipe"),
              (table_t{{std::to_string(objects("Pipe").size()), num(total)}}));

    table_t marks;
    for (const auto &n : objects("Nozzle"))
        if (n.contains("Rating") && n["Rating"].get<int>() >= 300)
            marks.push_back({cell(n, "Mark")});
    std::sort(marks.begin(), marks.end());
    EXPECT_EQ(run("select mark from nozzle where rating >= 300 order by mark", 0), marks);

    EXPECT_EQ(run("select tbl from systables where tbl = 'valve'"), (table_t{{"valve"}}));
    EXPECT_EQ(run("select count(*) from pipe where tag like 'XX%'"), (table_t{{"0"}}));
}

TEST_F(e2e_test, FailuresAreReported) {
    status_t st = 0;
    run("select nothing from pipe", 1, 4, nullptr, &st);
    EXPECT_EQ(st, -20006);
    run("select tag from nowhere", 1, 4, nullptr, &st);
    EXPECT_EQ(st, -20005);
    run("select tag from", 1, 4, nullptr, &st);
    EXPECT_EQ(st, ST_SYNTAX);
    rq_desc_t *d = statement("select tag from pipe", 1);
    ASSERT_EQ(sess->prepare(conn, d, &ca), ST_OK);
    EXPECT_EQ(sess->execute(conn, d, nullptr, &ca), ST_EXEC_SELECT);
    // The document's tables are read only, and a statement that is not run is no success.
    // A required column without a value fails the compile, before any row.
    rq_desc_t *partial = statement("insert into pipe (tag) values ('P-9')", 1);
    EXPECT_EQ(sess->prepare(conn, partial, &ca), -20016);
    rq_desc_t *ins = statement("insert into pipe (oid, tag, diameter) values (9, 'P-9', 1.5)", 1);
    ASSERT_EQ(sess->prepare(conn, ins, &ca), ST_OK) << ca.sqlcode;
    EXPECT_EQ(sess->execute(conn, ins, nullptr, &ca), ST_NOTIMPL);
    EXPECT_EQ(ca.sqlcode, ST_NOTIMPL);
    // A scalar subquery of more than one row fails its statement; its tables go with the close.
    run("select tag from pipe where length = (select length from pipe)", 1, 4, nullptr, &st);
    EXPECT_EQ(st, -20015);
    EXPECT_EQ(sm_current()->sm_temp_store()->count(), 0);
}

// Joins through the statement manager, opened twice: the temporary tables of the subqueries are
// made again at the second open and none is left after a close.
TEST_F(e2e_test, JoinsAndSubqueries) {
    table_t pairs;
    std::map<double, std::string> marks;
    for (const auto &o : doc["objects"])
        if (o["class"] == "Nozzle")
            marks[o["id"].get<double>()] = cell(o["values"], "Mark");
    for (const auto &p : objects("Pipe"))
        if (p.contains("FromNozzle") && marks.count(p["FromNozzle"].get<double>()))
            pairs.push_back({cell(p, "Tag"), marks[p["FromNozzle"].get<double>()]});
    double longest = 0;
    for (const auto &p : objects("Pipe"))
        longest = std::max(longest, p.value("Length", 0.0));
    table_t longest_tags;
    for (const auto &p : objects("Pipe"))
        if (p.value("Length", -1.0) == longest)
            longest_tags.push_back({cell(p, "Tag")});
    for (int round = 0; round < 2; ++round) {
        status_t st = -1;
        EXPECT_EQ(
            sorted(run("select p.tag, n.mark from pipe p, nozzle n where p.fromnozzle = n.oid", 1, 4, nullptr, &st)),
            sorted(pairs));
        EXPECT_EQ(st, ST_OK);
        EXPECT_EQ(sorted(run("select tag from pipe where length = (select max(length) from pipe)", 0, 4, nullptr, &st)),
                  sorted(longest_tags));
        EXPECT_EQ(st, ST_OK);
        EXPECT_EQ(sm_current()->sm_temp_store()->count(), 0);
    }
}

// The single-row select of request 7.
TEST_F(e2e_test, SingleRowSelectRequest) {
    ASSERT_EQ(sess->begin(0, get_curtmhdl(sess), &ca), ST_OK);
    qre_uid_t id;
    gen_uid(&id);
    std::int32_t count = 0;
    std::int16_t ind = 0;
    SQLDA *out = sqlda_alloc(1, 0);
    out->type[0] = HOST_INTEGER, out->len[0] = 4, out->data[0] = &count, out->ind[0] = &ind;
    conn->rq->sqlexec(RQ_SELECT, get_curtmhdl(sess), &id, "", 0, "select count(*) from nozzle", nullptr, out, nullptr,
                      &ca);
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(count, static_cast<std::int32_t>(objects("Nozzle").size()));
    EXPECT_EQ(ca.sqlerrd[SQLCA_ROWS_CALL], 1);
    char tag[40];
    out->type[0] = HOST_TEXT, out->len[0] = sizeof tag, out->data[0] = tag;
    gen_uid(&id);
    conn->rq->sqlexec(RQ_SELECT, get_curtmhdl(sess), &id, "", 0, "select tag from pipe", nullptr, out, nullptr, &ca);
    EXPECT_EQ(ca.sqlcode, ST_MANY_ROWS);
    sqlda_free(out);
}

// A cursor over 12 rows fetched in batches of 5, and the cursor's path through the statement
// manager once more: closed and opened again, in the same and in a new transaction.
TEST_F(e2e_test, BatchesAndReopen) {
    std::string text = R"({"classes": [{"name": "Tank", "members": [{"name": "No", "type": "I4"}]}],
                          "objects": [)";
    for (int i = 1; i <= 12; ++i)
        text += (i > 1 ? ", " : "") + std::string(R"({"id": )") + std::to_string(i) +
                R"(, "class": "Tank", "values": {"No": )" + std::to_string(i) + "}}";
    text += "]}";
    SQLCA own;
    sess->disconnect(SESS_DISC_ALL, nullptr, &own);
    com_ptr<IUnknown> document;
    std::string message;
    ASSERT_EQ(zfw_parse_document(text, "tanks.vtd", document.put(), &message), S_OK) << message;
    zfw_run_application(document.get());
    conn = sess->connect("kavora:T:localhost:tanks", "t", "davavo", nullptr, &ca);
    ASSERT_NE(conn, nullptr);

    std::vector<int> batches;
    table_t rows = run("select no from tank order by no", 1, 5, &batches);
    EXPECT_EQ(batches, (std::vector<int>{5, 5, 2}));
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(rows[11][0], "12");

    rq_desc_t *d = statement("select no from tank where no > 9 order by no", 0);
    ASSERT_EQ(sess->prepare(conn, d, &ca), ST_OK);
    int_area_t out(10);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round == 2) { // a new transaction: the statement takes its locks again
            ASSERT_EQ(sess->endtrans(get_curtmhdl(sess), &ca), ST_OK);
        }
        ASSERT_EQ(sess->open(conn, d, nullptr, &ca), ST_OK) << ca.sqlcode;
        EXPECT_EQ(sess->fetch(conn, d, out.area, &ca), ST_NODATA);
        EXPECT_EQ(d->rows[SQLCA_ROWS_CALL], 3);
        EXPECT_EQ(out.value(0), 10);
        EXPECT_EQ(out.value(2), 12);
        ASSERT_EQ(sess->close(conn, d, &ca), ST_OK);
    }
}

TEST_F(e2e_test, EleventhCursorIsRefused) {
    std::vector<rq_desc_t *> ds;
    for (int i = 0; i < 10; ++i) {
        ds.push_back(statement("select tag from pipe", 0));
        ASSERT_EQ(sess->prepare(conn, ds.back(), &ca), ST_OK);
        ASSERT_EQ(sess->open(conn, ds.back(), nullptr, &ca), ST_OK) << i;
    }
    rq_desc_t *extra = statement("select tag from pipe", 0);
    ASSERT_EQ(sess->prepare(conn, extra, &ca), ST_OK);
    EXPECT_EQ(sess->open(conn, extra, nullptr, &ca), ST_CURTBL_FULL);
    ASSERT_EQ(sess->close(conn, ds[0], &ca), ST_OK);
    EXPECT_EQ(sess->open(conn, extra, nullptr, &ca), ST_OK);
    // Commit closes them all.
    ASSERT_EQ(sess->endtrans(get_curtmhdl(sess), &ca), ST_OK);
    EXPECT_EQ(ssm_curtbl()->count(), 0);
    int_area_t out(1);
    EXPECT_EQ(sess->fetch(conn, ds[1], out.area, &ca), ST_CURSOR_CLOSED);
}

// Real statements in the cache: a prepared statement is compiled once and found afterwards, a
// renewed catalog version makes it stale, and the cache keeps its size with the least recently
// used statements going first.
TEST_F(e2e_test, CachedRealStatements) {
    rq_desc_t *d = statement("select tag from pipe", 0);
    ASSERT_EQ(sess->prepare(conn, d, &ca), ST_OK);
    const stmtinfo *rec = ssm_pool_record(d->stmtuid);
    ASSERT_NE(rec, nullptr);
    const qre_uid_t stamp = rec->stamp;
    ASSERT_EQ(sess->open(conn, d, nullptr, &ca), ST_OK);
    ASSERT_EQ(sess->close(conn, d, &ca), ST_OK);
    EXPECT_TRUE(uid_same(rec->stamp, stamp)); // from the cache
    xec_inval_trees(nullptr, 0);              // the executor's clean-up after a rollback
    ASSERT_EQ(sess->open(conn, d, nullptr, &ca), ST_OK);
    EXPECT_FALSE(uid_same(rec->stamp, stamp)); // compiled again
    ASSERT_EQ(sess->close(conn, d, &ca), ST_OK);

    std::vector<rq_desc_t *> ds;
    for (int i = 0; i < 120; ++i) {
        ds.push_back(statement(i % 2 ? "select tag from valve" : "select mark from nozzle", 0));
        ASSERT_EQ(sess->prepare(conn, ds.back(), &ca), ST_OK) << i;
    }
    EXPECT_EQ(ssm_records_in_use(), 100);
    EXPECT_EQ(ssm_pool_record(ds[0]->stmtuid), nullptr);
    EXPECT_NE(ssm_pool_record(ds[119]->stmtuid), nullptr);
}
