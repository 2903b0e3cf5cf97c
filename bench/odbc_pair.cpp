// The two data sources of the ODBC benchmarks (odbc_pair.h).
#include "odbc_pair.h"

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace {

void write_file(const fs::path &path, const std::string &text) { std::ofstream(path) << text; }

// One transaction spans the whole fill, sparing a commit per insert. When fill returns false,
// COMMIT is skipped and closing the database rolls the open transaction back.
bool write_sqlite(const fs::path &path, const std::function<bool(sqlite3 *)> &fill) {
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK && fill(db) &&
              sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace

// The files and environment variables must be in place before the first connect, since the driver
// manager finds both sources through them. An early return leaves both connections null. The
// variables are process-wide, so a later pair redirects them.
odbc_pair_t::odbc_pair_t(const std::string &document, const std::function<bool(sqlite3 *)> &fill) {
    char pattern[] = "/tmp/zor-odbc-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return;
    dir_ = pattern;
    write_file(dir_ / "document.vtd", document);
    if (!write_sqlite(dir_ / "document.db", fill))
        return;
    write_file(dir_ / "odbcinst.ini", "[ZorODBC]\nDriver = " ZOR_DRIVER_PATH "\n"
                                      "[SQLite3]\nDriver = " ZOR_SQLITE_DRIVER_PATH "\n");
    write_file(dir_ / "odbc.ini", "[ours]\nDriver = ZorODBC\nHost = localhost\nDatabase = document\nUser ID = davavo\n"
                                  "[theirs]\nDriver = SQLite3\nDatabase = " +
                                      (dir_ / "document.db").string() + "\n");
    // ODBCSYSINI names the directory that holds odbcinst.ini, while ODBCINI names the odbc.ini
    // file itself.
    setenv("ODBCSYSINI", dir_.c_str(), 1);
    setenv("ODBCINI", (dir_ / "odbc.ini").c_str(), 1);
    setenv("VTD_ACTIVE_DOCUMENT", (dir_ / "document.vtd").c_str(), 1);
    setenv("QREROOT", ZOR_QREROOT, 1);
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    // ODBC requires the version to be set before a connection handle is allocated from the
    // environment.
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    ours = connect("ours");
    sqlite = connect("theirs");
}

// Teardown runs from the inside out: connections, environment, then the directory with the files
// they used.
odbc_pair_t::~odbc_pair_t() {
    for (SQLHDBC dbc : {ours, sqlite})
        if (dbc) {
            SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
    if (env_)
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    if (!dir_.empty())
        fs::remove_all(dir_);
}

// The caller owns the returned handle and must disconnect and free it; the destructor does so only
// for ours and sqlite.
SQLHDBC odbc_pair_t::connect(const char *dsn) {
    SQLHDBC dbc = nullptr;
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc);
    SQLCHAR *name = reinterpret_cast<SQLCHAR *>(const_cast<char *>(dsn));
    if (SQL_SUCCEEDED(SQLConnect(dbc, name, SQL_NTS, nullptr, 0, nullptr, 0)))
        return dbc;
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    return nullptr;
}

long odbc_pair_t::run(SQLHDBC dbc, const char *query, const std::function<void(SQLHSTMT)> &bind,
                      const std::function<void()> &row) {
    SQLHSTMT st = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st)))
        return -1;
    long rows = -1;
    if (SQL_SUCCEEDED(SQLExecDirect(st, reinterpret_cast<SQLCHAR *>(const_cast<char *>(query)), SQL_NTS))) {
        bind(st);
        SQLRETURN rc;
        for (rows = 0; SQL_SUCCEEDED(rc = SQLFetch(st)); ++rows)
            row();
        // The loop stops on any unsuccessful fetch, and only SQL_NO_DATA means the end of the
        // result: an error after 5 rows gives -1, not 5.
        if (rc != SQL_NO_DATA)
            rows = -1;
    }
    // Freeing the statement closes its cursor before the transaction ends.
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
    return rows;
}
