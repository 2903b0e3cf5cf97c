// Remote tables: database links reach the same engine through the gateway's session.
#include "ssm_fixture.h"

#include "engine/dict/remt.h"
#include "engine/front/model/qtree.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/hostconv.h"
#include "engine/runtime/sqlda.h"
#include "engine/txn/tm.h"
#include "engine/runtime/values/data.h"
#include "odbc/rq/rq.h"
#include "odbc/session/session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using remote_test = engine_test;

dblink_t link_to(const char *target, int dbtype = 1) {
    dblink_t l{};
    std::strcpy(l.owner, "u1");
    std::strcpy(l.linkname, "lnk");
    std::strcpy(l.ruser, "scott");
    std::strcpy(l.rpasswd, "tiger");
    std::strcpy(l.target, target);
    l.dbtype = dbtype;
    return l;
}

bool holds(const void *object, std::size_t size, const char *text) {
    const auto *p = static_cast<const char *>(object);
    const std::size_t n = std::strlen(text);
    for (std::size_t i = 0; i + n <= size; ++i)
        if (std::memcmp(p + i, text, n) == 0)
            return true;
    return false;
}

std::vector<std::string> seen;
void on_err(int, const char *tag, const char *text) { seen.push_back(std::string(tag) + text); }
void on_out(int, const char *text) { seen.emplace_back(text); }

} // namespace

TEST_F(remote_test, TargetChecks) {
    ASSERT_NE(connect(), nullptr);
    const struct {
        const char *target;
        int dbtype;
        status_t code;
    } cases[] = {
        {"sybase:T:localhost:plant", 1, ST_REMT_TARGET},
        {"kavora:X:localhost:plant", 1, ST_REMT_PROTOCOL},
        {"kavora:P:dbhost:plant", 1, ST_REMT_HOST},
        {"kavora:T:localhost:plant", 2, ST_REMT_TARGET}, // no connection for another kind
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        dblink_t l = link_to(c.target, c.dbtype);
        sqlca_init(&ca);
        EXPECT_EQ(remt_get_dbhdl(&l, &ca), nullptr);
        EXPECT_EQ(ca.sqlcode, c.code);
        EXPECT_EQ(remt_get_tmhdl(&l), nullptr);
    }
    EXPECT_EQ(remt_connects(), 0);
}

// Two uses of one link share one connection and one transaction block; the link's password
// reaches the connect only.
TEST_F(remote_test, OneConnectionPerLinkAndNoPasswordKept) {
    ASSERT_NE(connect(), nullptr);
    seen.clear();
    trace_sink_t previous = trace_set_sink({on_err, on_out});
    dblink_t l = link_to("kavora:T:localhost:plant");
    sqlca_init(&ca);
    sql_conn_t *db = remt_get_dbhdl(&l, &ca);
    ASSERT_NE(db, nullptr) << ca.sqlcode;
    EXPECT_EQ(remt_get_dbhdl(&l, &ca), db);
    EXPECT_EQ(remt_connects(), 1);
    EXPECT_NE(remt_get_tmhdl(&l), nullptr);
    dblink_t other = link_to("kavora:T:localhost:plant");
    std::strcpy(other.linkname, "lnk2");
    EXPECT_NE(remt_get_dbhdl(&other, &ca), db);
    trace_set_sink(previous);
    EXPECT_STREQ(static_cast<cm_srv_t *>(db->rq)->user, "scott");
    EXPECT_FALSE(holds(db, sizeof *db, "tiger"));
    EXPECT_FALSE(holds(db->rq, sizeof *db->rq, "tiger"));
    EXPECT_FALSE(holds(gsess(), sizeof *gsess(), "tiger"));
    for (const auto &s : seen)
        EXPECT_EQ(s.find("tiger"), std::string::npos) << s;
}

namespace {

// A remote-table node over a loopback link: the text goes through the gateway's session to
// this same engine. The node lives on a heap of the test's own.
class remote_node_test : public remote_test {
  protected:
    void SetUp() override {
        recording = false; // the real parser: the link's statements are compiled
        remote_test::SetUp();
        ASSERT_NE(connect(), nullptr);
        heap_ = new hm_hdl_t(1);
        prev_ = hm_set_hdl(heap_);
    }
    void TearDown() override {
        hm_set_hdl(prev_);
        delete heap_;
        remote_test::TearDown();
    }
    qt_remtbl_t *node(const char *text, const dblink_t &l) {
        qt_remote_t rec;
        rec.text = text;
        rec.name = "pipe";
        rec.link = &l;
        return new qt_remtbl_t(tree_kids_t{}, qt_base_t{}, rec);
    }
    // The rows until the end (or the failing status), each as its columns' texts.
    static std::vector<std::string> rows(qt_remtbl_t *n, int columns) {
        std::vector<std::string> out;
        for (int guard = 0; guard < 100; ++guard) {
            std::uint8_t row = 0;
            if (status_t st = n->execute(nullptr, row); st != ST_OK) {
                out.push_back("status " + std::to_string(st));
                break;
            }
            if (!row)
                break;
            std::string r;
            for (int i = 0; i < columns; ++i) {
                data_t *v = n->get_peval(nullptr, i);
                char text[64] = "NULL";
                if (v && !v->is_null())
                    v->get_char(text, sizeof text);
                r += (i ? "|" : "") + std::string(text);
            }
            out.push_back(r);
        }
        return out;
    }
    // A node whose text has markers for the statement's parameters pnos.
    qt_remtbl_t *node(const char *text, const dblink_t &l, std::initializer_list<std::int16_t> pnos) {
        qt_remtbl_t *n = node(text, l);
        n->params = static_cast<std::int16_t *>(hm_alloc(sizeof(std::int16_t) * pnos.size()));
        std::copy(pnos.begin(), pnos.end(), n->params);
        n->nparams = static_cast<std::int16_t>(pnos.size());
        return n;
    }
    dblink_t loopback() {
        dblink_t l = link_to("kavora:T:localhost:plant");
        std::strcpy(l.ruser, "davavo");
        return l;
    }
    // No transaction is left open on the link.
    static bool link_idle(const dblink_t &l) {
        tmhdl_t *tm = remt_get_tmhdl(&l);
        return tm && uid_same(tm->transid, qre_uid_t{});
    }
    hm_hdl_t *heap_ = nullptr;
    hm_hdl_t *prev_ = nullptr;
};

// The statement's input area: two floating values, the second one NULL when asked.
struct two_floats_t {
    two_floats_t(double a, double b, bool b_null = false) : area(sqlda_alloc(2, 0)) {
        area->n_used = 2;
        values[0] = a;
        values[1] = b;
        inds[1] = b_null ? -1 : 0;
        for (int i = 0; i < 2; ++i) {
            area->type[i] = HOST_FLOAT;
            area->len[i] = sizeof(double);
            area->data[i] = &values[i];
            area->ind[i] = &inds[i];
        }
    }
    ~two_floats_t() { sqlda_free(area); }
    two_floats_t(const two_floats_t &) = delete;
    two_floats_t &operator=(const two_floats_t &) = delete;
    SQLDA *area;
    double values[2] = {};
    std::int16_t inds[2] = {};
};

} // namespace

TEST_F(remote_node_test, ReadsTheRowsAndReadsThemAgainAfterAReset) {
    dblink_t l = loopback();
    qt_remtbl_t *n = node("select tag, diameter from davavo.pipe order by tag", l);
    ASSERT_EQ(n->init(nullptr), ST_OK);
    ASSERT_EQ(n->set_params(0, nullptr, nullptr), ST_OK);
    const std::vector<std::string> first = rows(n, 2);
    ASSERT_GT(first.size(), 1u);
    EXPECT_EQ(first.back().rfind("status", 0), std::string::npos) << first.back();
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
    for (const std::string &r : first)
        EXPECT_NE(r.find('|'), std::string::npos) << r;
    EXPECT_FALSE(link_idle(l)); // the cursor's transaction is open while it reads
    n->xec_resetscans(nullptr);
    EXPECT_EQ(rows(n, 2), first);
    n->xec_resetscans(nullptr);
    n->xec_resetscans(nullptr); // a second reset has no cursor to close
    EXPECT_EQ(rows(n, 2), first);
    delete n; // closes the cursor and ends the link's transaction
    EXPECT_TRUE(link_idle(l));
    EXPECT_EQ(remt_connects(), 1);
}

// The statement's end of its handles closes the cursor and ends the link's transaction; the
// next execute opens it again from the first row.
TEST_F(remote_node_test, ClearingTheHandlesEndsTheLinksWork) {
    dblink_t l = loopback();
    qt_remtbl_t *n = node("select tag from davavo.pipe order by tag", l);
    ASSERT_EQ(n->init(nullptr), ST_OK);
    std::uint8_t row = 0;
    ASSERT_EQ(n->execute(nullptr, row), ST_OK);
    ASSERT_EQ(row, 1);
    char first[64] = {};
    n->get_peval(nullptr, 0)->get_char(first, sizeof first);
    ASSERT_EQ(n->execute(nullptr, row), ST_OK); // the second row
    EXPECT_FALSE(link_idle(l));
    EXPECT_EQ(n->xec_clear_rsshdls(nullptr), ST_OK);
    EXPECT_TRUE(link_idle(l));
    EXPECT_EQ(n->xec_clear_rsshdls(nullptr), ST_OK); // nothing left to end
    ASSERT_EQ(n->execute(nullptr, row), ST_OK);
    ASSERT_EQ(row, 1);
    char again[64] = {};
    n->get_peval(nullptr, 0)->get_char(again, sizeof again);
    EXPECT_STREQ(again, first);
    delete n;
    EXPECT_TRUE(link_idle(l));
}

// The connection is made with the link's kind.
TEST_F(remote_node_test, TheConnectionCarriesTheLinksKind) {
    for (int kind : {1, 0}) {
        SCOPED_TRACE(kind);
        dblink_t l = link_to(kind ? "kavora:T:localhost:plant" : "oracle:T:localhost:plant", kind);
        std::snprintf(l.linkname, sizeof l.linkname, "kind%d", kind);
        sqlca_init(&ca);
        sql_conn_t *db = remt_get_dbhdl(&l, &ca);
        ASSERT_NE(db, nullptr) << ca.sqlcode;
        EXPECT_EQ(db->attach, kind);
    }
}

// The markers' values are sent with each open; new values reopen the cursor.
TEST_F(remote_node_test, ParametersAreSentAndReexecutesTakeNewOnes) {
    dblink_t l = loopback();
    auto literal = [&](const char *text) {
        qt_remtbl_t *n = node(text, l);
        EXPECT_EQ(n->init(nullptr), ST_OK);
        std::vector<std::string> got = rows(n, 1);
        delete n;
        return got;
    };
    const std::vector<std::string> above = literal("select tag from davavo.pipe where diameter > 0.1 order by tag");
    const std::vector<std::string> below = literal("select tag from davavo.pipe where diameter <= 0.1 order by tag");
    ASSERT_FALSE(above.empty());
    ASSERT_FALSE(below.empty());
    // The second parameter of the statement is the node's only marker.
    qt_remtbl_t *n = node("select tag from davavo.pipe where diameter > ? order by tag", l, {1});
    ASSERT_EQ(n->init(nullptr), ST_OK);
    two_floats_t first(99, 0.1);
    ASSERT_EQ(n->set_params(0, nullptr, first.area), ST_OK);
    EXPECT_EQ(rows(n, 1), above);
    two_floats_t none(0.1, 1e9);
    ASSERT_EQ(n->set_params(0, nullptr, none.area), ST_OK); // mid-read: the cursor is reopened
    EXPECT_EQ(rows(n, 1), std::vector<std::string>{});
    two_floats_t null(0.1, 0, true);
    ASSERT_EQ(n->set_params(0, nullptr, null.area), ST_OK);
    EXPECT_EQ(rows(n, 1), std::vector<std::string>{}); // > NULL is never true
    ASSERT_EQ(n->set_params(0, nullptr, first.area), ST_OK);
    first.values[1] = 1e9; // the node sends its own copy of the values set
    EXPECT_EQ(rows(n, 1), above);
    delete n;
    EXPECT_TRUE(link_idle(l));
    EXPECT_FALSE(below == above);
}

TEST_F(remote_node_test, FailuresEndTheLinksTransaction) {
    dblink_t l = loopback();
    qt_remtbl_t *bad = node("select nothing from davavo.nowhere", l);
    EXPECT_NE(bad->init(nullptr), ST_OK);
    EXPECT_TRUE(link_idle(l));
    delete bad;
    qt_remtbl_t *n = node("select tag from davavo.pipe where diameter > ?", l, {3});
    ASSERT_EQ(n->init(nullptr), ST_OK);
    two_floats_t two(1, 2);
    EXPECT_EQ(n->set_params(0, nullptr, two.area), ST_MISSING_PARAMS); // no fourth parameter
    EXPECT_EQ(n->set_params(0, nullptr, nullptr), ST_MISSING_PARAMS);
    delete n;
    EXPECT_TRUE(link_idle(l));
    dblink_t elsewhere = link_to("sybase:T:localhost:plant");
    std::strcpy(elsewhere.linkname, "other");
    qt_remtbl_t *refused = node("select tag from davavo.pipe", elsewhere);
    EXPECT_EQ(refused->init(nullptr), ST_REMT_TARGET);
    std::uint8_t row = 9;
    EXPECT_EQ(refused->execute(nullptr, row), ST_INTERNAL); // never initialised
    EXPECT_EQ(row, 0);
    delete refused;
}

// The engine runs one transaction at a time: a loopback link cannot begin its own while a
// connection of the process has one open.
TEST_F(remote_node_test, ALoopbackLinkInsideAnOpenTransactionIsRefused) {
    tmhdl_t *local = get_curtmhdl(sess);
    ASSERT_NE(local, nullptr);
    ASSERT_EQ(sess->begin(0, local, &ca), ST_OK);
    dblink_t l = loopback();
    qt_remtbl_t *n = node("select tag from davavo.pipe", l);
    EXPECT_EQ(n->init(nullptr), ST_TRANS_BUSY);
    EXPECT_TRUE(link_idle(l));
    delete n;
    EXPECT_EQ(sess->endtrans(local, &ca), ST_OK);
}
