// Test support of the dictionary: a catalog-statement runner that stands where the statement
// manager will, answering each catalog statement by its number from the storage layer's
// catalog tables (read through real storage handles) and from fixture rows of the catalog
// tables the storage layer does not present; and a fixture with the sample document attached.
#pragma once

#include "engine/dict/auth.h"
#include "engine/dict/catrun.h"
#include "engine/dict/ddm.h"
#include "engine/runtime/storage.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using cell_t = std::optional<std::string>; // nullopt: NULL
using row_t = std::vector<cell_t>;

// One call the runner received.
struct run_call_t {
    std::string op; // "open", "fetch", "close", "select", "execute", "prepare", "prepexec"
    int number;     // the catalog statement's number, 0 for a text run
    std::string user;
    int depth; // ssm_internal_depth during the call
    std::string text;
    std::vector<cell_t> params; // the input columns, in order
};

class test_runner_t final : public cat_runner_t {
  public:
    explicit test_runner_t(rss_hdl_t *rss) : rss_(rss) {}

    void open(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text, const cat_vars_t *in,
              SQLCA *ca) override;
    void fetch(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
               const cat_vars_t &out, SQLCA *ca) override;
    void close(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text, SQLCA *ca) override;
    void select(status_t &st, const char *user, const qre_uid_t *id, const char *text, const cat_vars_t *in,
                const cat_vars_t &out, SQLCA *ca) override;
    void execute(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
                 const cat_vars_t *in, SQLCA *ca) override;
    void prepare(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
                 SQLCA *ca) override;
    void prepexec(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
                  std::int32_t *work, SQLCA *ca) override;
    int isolation() override { return isolation_level; }
    qre_uid_t transid() override { return trans; }
    status_t admin(int, void *) override { return admin_answer; }

    // Rows of a catalog table beyond the storage layer's. A table the storage layer does not
    // present answers only once it has fixture rows or is declared; until then its statements
    // fail as they would when compiled: -20005.
    void add(const std::string &table, row_t row) { extra_[table].push_back(std::move(row)); }
    void declare(const std::string &table) { extra_[table]; }

    // Failures to answer: at the open, at the fetch after that many rows, at the close.
    std::map<int, status_t> fail_open, fail_close;
    std::map<int, std::pair<int, status_t>> fail_fetch;

    // Writes (execute, prepexec) answer -20024 as the read-only catalog does, unless writes is
    // set: then 0, with the rows processed of each run of a number scripted in changed (1 when
    // none is left). fail_execute: the n-th run of a number (from 0) answers the status.
    bool writes = false;
    std::map<int, std::vector<int>> changed;
    std::map<int, std::pair<int, status_t>> fail_execute;

    int isolation_level = 0;
    qre_uid_t trans{};
    status_t admin_answer = ST_NOTIMPL;

    std::vector<run_call_t> calls;
    // Opens and selects of a statement number (0: text runs); all of them when number < 0.
    int runs(int number = -1) const;
    // Forgets the calls and the runs counted for fail_execute.
    void forget() { calls.clear(), writes_done_.clear(); }

  private:
    using handler_t = std::function<std::vector<row_t>(const std::vector<cell_t> &in)>;
    struct cursor_t {
        std::vector<row_t> rows;
        std::size_t next = 0;
        int fetched = 0;
        int number = 0;
    };

    void record(const char *op, int number, const char *user, const char *text, const cat_vars_t *in = nullptr);
    // The answer of a write: its status and the rows processed into the SQLCA.
    void write(int number, status_t &st, SQLCA *ca);
    std::vector<row_t> pairs(int number, const std::vector<cell_t> &p);
    // The rows of a statement for its inputs; false with st set when it cannot run.
    bool answer(int number, const char *text, const cat_vars_t *in, std::vector<row_t> &rows, status_t &st);
    std::vector<row_t> table(const std::string &name);
    std::vector<row_t> scan(int id, const std::string &layout);
    std::vector<row_t> non_null(const std::string &owner, const std::string &tbl, const std::string &col, status_t &st);
    bool presented(const std::string &name) const;
    static std::string key(const qre_uid_t *id);

    rss_hdl_t *rss_;
    std::map<std::string, std::vector<row_t>> extra_;
    std::map<std::string, cursor_t> cursors_;
    std::map<int, int> writes_done_;
};

// Writes a row into the result columns; a NULL cell sets the column's indicator to -1.
void put_row(const row_t &row, const cat_vars_t &out);
// The name of a delimited identifier ("a""b" is a"b).
std::string unquote(const std::string &q);

// Over the running application's document: the storage manager and a record-store handle, a
// runner installed, authorization and the dictionary started with empty caches and a fresh
// catalog version. dict_stop undoes it all and forgets the application.
void dict_start(sm_hdl_t *&manager, rss_hdl_t *&rss, test_runner_t *&runner);
void dict_stop(sm_hdl_t *&manager, rss_hdl_t *&rss, test_runner_t *&runner);

// The sample document attached, the runner installed, authorization and the dictionary
// started. Each test starts with empty caches and a fresh catalog version.
class dict_fixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Attaches a document given as text instead of the sample.
    void attach_text(const std::string &text);

    sm_hdl_t *manager = nullptr;
    rss_hdl_t *rss = nullptr;
    test_runner_t *runner = nullptr;

  private:
    void start();
};

// A table descriptor with the name set.
tblinfo_t table_ref(const char *tblname);
