// Test support for the driver's exports: a private unixODBC configuration with the test data
// sources, the sample document as the running application's, the build tree's engine root, and
// connections.
//
//   diag_t, diag_of      what SQLError reports for a handle
//   conn_t               an environment and a connection, connected or not
//   stmt_t               a statement of a connection
//   use_document         the document of the next connection
//
// The data sources (odbc.ini in a scratch directory named by ODBCINI): "ZorTest" (host,
// database, user "Tester", password), "Default" (user "dflt"), "NoUser" (no user) and "NoHost"
// (no host).
#pragma once

#include "odbc/api/drv.h"
#include "odbc/api/handles.h"

#include <mutex>
#include <string>

struct diag_t {
    int rc = 0;
    std::string state;
    int native = 0;
    std::string msg;
};

// One SQLError call on the handle (the statement when given, else the connection, else the
// environment).
diag_t diag_of(SQLHENV env, SQLHDBC dbc = nullptr, SQLHSTMT stmt = nullptr);
inline diag_t diag_dbc(SQLHDBC dbc) { return diag_of(nullptr, dbc); }
inline diag_t diag_stmt(SQLHSTMT stmt) { return diag_of(nullptr, nullptr, stmt); }

struct conn_t {
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;

    // Allocates; connects to dsn unless it is null.
    explicit conn_t(const char *dsn = "ZorTest");
    ~conn_t();
    conn_t(const conn_t &) = delete;
    conn_t &operator=(const conn_t &) = delete;

    // The record behind the handle, read under the driver's lock as the exports read it: another
    // thread may be in an export meanwhile.
    odbc_dbc_t *rec() const {
        std::lock_guard lock(driver_mutex());
        return handle_dbc(dbc);
    }
    int state() const {
        std::lock_guard lock(driver_mutex());
        const auto *r = rec();
        return r ? r->state : -1;
    }
};

struct stmt_t {
    SQLHSTMT h = nullptr;
    explicit stmt_t(const conn_t &c);
    ~stmt_t();
    stmt_t(const stmt_t &) = delete;
    stmt_t &operator=(const stmt_t &) = delete;

    odbc_stmt_t *rec() const {
        std::lock_guard lock(driver_mutex());
        return handle_stmt(h);
    }
    int state() const {
        std::lock_guard lock(driver_mutex());
        const auto *r = rec();
        return r ? r->state : -1;
    }
    SQLRETURN exec(const char *text) { return SQLExecDirect(h, (SQLCHAR *)text, SQL_NTS); }
    SQLRETURN prepare(const char *text) { return SQLPrepare(h, (SQLCHAR *)text, SQL_NTS); }
};

// The running application has the .vtd file at path open from the next connection on; null goes
// back to the sample.
void use_document(const char *path);
