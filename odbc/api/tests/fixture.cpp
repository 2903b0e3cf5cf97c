// Test support for the driver's exports: the private unixODBC configuration and connections.
#include "odbc/api/tests/fixture.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

class odbc_config_t : public ::testing::Environment {
  public:
    void SetUp() override {
        dir_.emplace("odbc_tests_");
        dir_->write("odbcinst.ini", "[ZorODBC]\nDriver = libZorODBC.so\n");
        dir_->write("odbc.ini", "[ZorTest]\nDriver = ZorODBC\nDescription = the sample plant\nHost = localhost\n"
                                "Database = plant\nUser ID = Tester\nPassword = secret\n\n"
                                "[Default]\nDriver = ZorODBC\nHost = localhost\nDatabase = plant\nUser ID = dflt\n\n"
                                "[NoUser]\nDriver = ZorODBC\nHost = localhost\nDatabase = plant\n\n"
                                "[NoHost]\nDriver = ZorODBC\nDatabase = plant\nUser ID = u\n");
        // The variables are set once the files they lead to exist, and before the first test
        // connects. The last argument, 1, replaces settings of the surrounding shell, so a
        // developer's own data sources stay out of the tests.
        setenv("ODBCSYSINI", dir_->path().c_str(), 1);
        setenv("ODBCINI", dir_->file("odbc.ini").c_str(), 1);
        setenv("VTD_ACTIVE_DOCUMENT", ZOR_TEST_SOURCE_DIR "/samples/plant.vtd", 1);
        setenv("QREROOT", ZOR_TEST_QREROOT, 1);
    }
    void TearDown() override { dir_.reset(); }

  private:
    // Optional, so that the directory is made in SetUp and not when the object itself is
    // constructed during static initialization.
    std::optional<test_dir> dir_;
};

// Registered before main runs. GoogleTest takes ownership of the environment, so nothing here
// deletes it.
const auto *const registered = ::testing::AddGlobalTestEnvironment(new odbc_config_t);

} // namespace

diag_t diag_of(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt) {
    diag_t d;
    SQLCHAR state[6] = {};
    SQLCHAR msg[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    // rc is the result of SQLError itself, not of the call that failed.
    d.rc = SQLError(env, dbc, stmt, state, &native, msg, sizeof msg, &len);
    d.state = reinterpret_cast<char *>(state);
    d.native = native;
    d.msg = reinterpret_cast<char *>(msg);
    return d;
}

conn_t::conn_t(const char *dsn) {
    EXPECT_EQ(SQLAllocEnv(&env), SQL_SUCCESS);
    EXPECT_EQ(SQLAllocConnect(env, &dbc), SQL_SUCCESS);
    if (dsn) {
        SQLRETURN rc = SQLConnect(dbc, (SQLCHAR *)dsn, SQL_NTS, nullptr, 0, nullptr, 0);
        EXPECT_EQ(rc, SQL_SUCCESS) << dsn << ": " << diag_dbc(dbc).msg;
    }
}

conn_t::~conn_t() {
    if (odbc_dbc_t *c = rec()) {
        // The order matters: a connection with an open transaction refuses to disconnect, and a
        // connected handle cannot be freed. A test may have released the connection already, in
        // which case rec() is null.
        if (c->state == C6)
            SQLTransact(nullptr, dbc, SQL_ROLLBACK);
        if (c->state >= C3)
            SQLDisconnect(dbc);
        SQLFreeConnect(dbc);
    }
    SQLFreeEnv(env);
}

stmt_t::stmt_t(const conn_t &c) { EXPECT_EQ(SQLAllocStmt(c.dbc, &h), SQL_SUCCESS); }

stmt_t::~stmt_t() {
    if (rec())
        SQLFreeStmt(h, SQL_DROP);
}
