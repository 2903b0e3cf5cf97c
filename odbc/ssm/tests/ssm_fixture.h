// Test support of the statement manager: the sample document and its storage manager, the
// statement manager started (optionally with the recording parse step), and a transaction.
#pragma once

#include "recording.h"

#include "engine/front/model/ftrace.h"
#include "engine/runtime/sqlda.h"
#include "engine/runtime/uid.h"
#include "engine/txn/tm.h"
#include "odbc/ssm/curtbl.h"
#include "odbc/ssm/ssm.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <vector>
#include <string>

// An SQLDA of one integer column holding rows values.
struct int_area_t {
    explicit int_area_t(int rows);
    ~int_area_t();
    int_area_t(const int_area_t &) = delete;
    int_area_t &operator=(const int_area_t &) = delete;
    std::int32_t value(int row) const { return values[row]; }

    SQLDA *area;
    std::int32_t values[64] = {};
    std::int16_t inds[64] = {};
};

class ssm_test : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the statement manager again with these configuration values (null: unset), and
    // begins a transaction.
    void restart(const char *cached, const char *cursors);
    void begin();
    void commit();
    static qre_uid_t fresh();

    status_t prepare(const qre_uid_t &U, std::uint8_t D, const char *text);
    status_t execute(const qre_uid_t &U, std::uint8_t D, const char *text, SQLDA *in = nullptr);
    status_t open(const qre_uid_t &U, std::uint8_t D, const char *text, const char *name = "");
    status_t fetch(const qre_uid_t &U, std::uint8_t D, SQLDA *out);
    status_t close(const qre_uid_t &U, std::uint8_t D);

    SQLCA ca{};
    tmhdl_t hdl{};
    const char *user = "u1";
    bool recording = true; // set before SetUp runs to compile with the real parser
};

// An internal run for the scope of the object.
struct internal_scope_t {
    internal_scope_t() { ++ssm_internal_depth; }
    ~internal_scope_t() { --ssm_internal_depth; }
};

struct sql_session_t;
struct sql_conn_t;
struct rq_desc_t;

// The whole engine behind a session: connections start it, statements go through the request
// numbers. The sample document is the running application's; the engine's message file holds
// the texts of the codes the tests read.
class engine_test : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A connection of session (the test's own by default) to the sample database.
    sql_conn_t *connect(const char *name = nullptr, sql_session_t *session = nullptr);
    // A statement's descriptor over a fresh id; kept until the test ends.
    rq_desc_t *statement(const char *text, std::uint8_t dynamic);

    sql_session_t *sess = nullptr;
    SQLCA ca{};
    bool recording = true;
    std::string root;

  private:
    std::optional<test_dir> dir_; // the engine root
    std::vector<rq_desc_t *> descs_;
    std::vector<std::unique_ptr<qre_uid_t>> ids_;
    std::deque<std::string> texts_;
};

// The requests the engine's handlers received, in order (a hook object installed for the test).
struct request_log_t {
    request_log_t();
    ~request_log_t();
    std::vector<int> requests;
    status_t before = 0, after = 0; // answers of the hooks
};
