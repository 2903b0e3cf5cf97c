// Two data sources under one driver manager (unixODBC): libZorODBC.so over a document, and the
// SQLite ODBC driver over an SQLite file with the same rows, both registered in a private
// configuration in a scratch directory and connected once.
//
//   odbc_pair_t        the scratch directory, the environment and the two connections
//   odbc_pair_t::run   one execution of a query with its columns bound by a caller's binder;
//                      the rows fetched, or -1 after a failure
//   odbc_pair_t::connect  one more connection to "ours" or "theirs" (null on failure)
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>

class odbc_pair_t {
  public:
    // document: the document's text; fill: makes the SQLite copy in the open database (false
    // on failure). Either connection is null when its source cannot be set up.
    odbc_pair_t(const std::string &document, const std::function<bool(sqlite3 *)> &fill);
    ~odbc_pair_t();
    odbc_pair_t(const odbc_pair_t &) = delete;
    odbc_pair_t &operator=(const odbc_pair_t &) = delete;

    // bind: binds the result columns of the executed statement; each fetched row is passed to
    // row. The transaction is committed afterwards.
    static long run(SQLHDBC dbc, const char *query, const std::function<void(SQLHSTMT)> &bind,
                    const std::function<void()> &row);

    SQLHDBC connect(const char *dsn);

    SQLHDBC ours = nullptr, sqlite = nullptr;

  private:
    std::filesystem::path dir_;
    SQLHENV env_ = nullptr;
};
