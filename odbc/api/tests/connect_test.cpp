// Connecting through the driver's exports: data sources of "ODBC.INI", connect strings, the
// login dialog stand-in, browse connect; and the information, option and transaction calls of a
// connection.
#include "engine/runtime/tests/test_env.h"
#include "odbc/api/connattr.h"
#include "odbc/api/tests/fixture.h"
#include "odbc/rq/rq.h"
#include "odbc/session/session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What one SQLDriverConnect call answered. The output is copied into a string, so it outlives the
// buffer of the call.
struct driver_connect_t {
    SQLRETURN rc;
    std::string out;
    SQLSMALLINT out_len;
};

// out_max is the size told to the driver and must not exceed the 300 bytes of the local buffer; a
// smaller one tests cutting. The length starts at -1, so a call that never sets it can be told
// from one that answers an empty output.
driver_connect_t driver_connect(conn_t &c, const char *in, int mode, int out_max = 300) {
    char out[300] = {};
    SQLSMALLINT len = -1;
    SQLRETURN rc = SQLDriverConnect(c.dbc, nullptr, (SQLCHAR *)in, SQL_NTS, (SQLCHAR *)out,
                                    static_cast<SQLSMALLINT>(out_max), &len, static_cast<SQLUSMALLINT>(mode));
    return {rc, out, len};
}

// Folds the return code into the text: anything but SQL_SUCCESS gives "rc " and the number, so
// that one comparison checks both. A refused call reads "rc -1", and a call with a warning would
// not give its text either. max must stay within the 200 bytes of buf.
std::string info_text(conn_t &c, int type, SQLSMALLINT max = 100, SQLSMALLINT *len = nullptr) {
    char buf[200] = {};
    SQLSMALLINT l = 0;
    SQLRETURN rc = SQLGetInfo(c.dbc, static_cast<SQLUSMALLINT>(type), buf, max, &l);
    if (len)
        *len = l;
    return rc == SQL_SUCCESS ? buf : "rc " + std::to_string(rc);
}

// Whether text occurs in the bytes of a record.
bool holds(const void *record, std::size_t size, const char *text) {
    // Compares raw bytes at each offset instead of searching a string, because a record holds
    // zeros before and between its fields and a string search would stop at the first. The bound i
    // + n <= size keeps the last comparison inside the record.
    const auto *b = static_cast<const char *>(record);
    std::size_t n = std::strlen(text);
    for (std::size_t i = 0; i + n <= size; ++i)
        if (std::memcmp(b + i, text, n) == 0)
            return true;
    return false;
}

// The login dialog's person: presses the button of context, after typing a password for OK.
void press(HWND dialog, LPCSTR, void *context) {
    // The context is the button member of the dialog_script_t that registered this function. The
    // typing has to come before the press, which ends the dialog.
    int button = *static_cast<int *>(context);
    if (button == IDOK)
        win32_dialog_type(dialog, 101, "typed");
    win32_dialog_press(dialog, button);
}

// Plays the dialog's person for as long as the object lives. The driver side is handed the address
// of the member button, so the object must outlive each connect that may open the dialog; the
// tests declare it before their connection.
struct dialog_script_t {
    int button;
    explicit dialog_script_t(int b) : button(b) { win32_set_dialog_script(press, &button); }
    ~dialog_script_t() { win32_set_dialog_script(nullptr, nullptr); }
};

} // namespace

TEST(Connect, DataSourcesOfOdbcIni) {
    // By default conn_t comes connected to the section "ZorTest"; with nullptr it stays
    // unconnected, for tests that make the connect call themselves.
    conn_t c;
    EXPECT_EQ(c.state(), C4);
    EXPECT_STREQ(c.rec()->target, "kavora:T:localhost:plant");
    EXPECT_EQ(info_text(c, SQL_USER_NAME), "tester"); // as sent: lower case
    EXPECT_EQ(info_text(c, SQL_DATA_SOURCE_NAME), "ZorTest");
    EXPECT_EQ(info_text(c, SQL_DATABASE_NAME), "plant");
    EXPECT_EQ(info_text(c, SQL_SERVER_NAME), "localhost");

    conn_t d(nullptr); // an empty name is the section "Default"
    ASSERT_EQ(SQLConnect(d.dbc, (SQLCHAR *)"  ", SQL_NTS, nullptr, 0, nullptr, 0), SQL_SUCCESS);
    EXPECT_EQ(info_text(d, SQL_USER_NAME), "dflt");

    conn_t e(nullptr); // a given user wins over the section's
    ASSERT_EQ(SQLConnect(e.dbc, (SQLCHAR *)"ZorTest", SQL_NTS, (SQLCHAR *)"Other", SQL_NTS, nullptr, 0), SQL_SUCCESS);
    EXPECT_EQ(info_text(e, SQL_USER_NAME), "other");

    conn_t f(nullptr);
    // The stated length is checked, not the text: 101 is refused although the name has 7
    // characters. A null name is refused as well and does not fall back to "Default" as the blank
    // one above does. Both leave the state at C2, so the same handle can try again.
    EXPECT_EQ(SQLConnect(f.dbc, (SQLCHAR *)"ZorTest", 101, nullptr, 0, nullptr, 0), SQL_ERROR);
    EXPECT_EQ(diag_dbc(f.dbc).state, "S1090");
    EXPECT_EQ(SQLConnect(f.dbc, nullptr, 0, nullptr, 0, nullptr, 0), SQL_ERROR);
    EXPECT_EQ(diag_dbc(f.dbc).state, "S1000");
    EXPECT_EQ(f.state(), C2);
}

TEST(Connect, DriverConnectAnswersTheSixPairs) {
    conn_t c(nullptr);
    // The string wins over the section for UID and PWD, while HOST and DATABASE come from the
    // section. The user is folded to lower case, in the answered pairs too.
    driver_connect_t r = driver_connect(c, "DSN=ZorTest;UID=Me;PWD=pw", SQL_DRIVER_NOPROMPT);
    ASSERT_EQ(r.rc, SQL_SUCCESS) << diag_dbc(c.dbc).msg;
    EXPECT_EQ(r.out, "DSN=ZorTest;HOST=localhost;UID=me;PWD=pw;DATABASE=plant;CALLER=");
    EXPECT_EQ(r.out_len, static_cast<SQLSMALLINT>(r.out.size()));
    EXPECT_EQ(info_text(c, SQL_USER_NAME), "me");

    conn_t cut(nullptr); // an output that does not hold every pair
    // Pairs are written whole: "DSN=ZorTest" has 11 characters, and with ";HOST=localhost" it
    // would be 26, more than the 20 bytes given. The cut is a warning, not a failure.
    r = driver_connect(cut, "DSN=ZorTest", SQL_DRIVER_NOPROMPT, 20);
    EXPECT_EQ(r.rc, SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(r.out, "DSN=ZorTest");
    EXPECT_EQ(diag_dbc(cut.dbc).state, "01004");
}

TEST(Connect, ConnectStringsThatAreRefused) {
    // 01S00 stands for refusals and for warnings alike, so each row gives the return code along
    // with the state. The first rows fail; the last three connect and only report what was ignored
    // or cut. "DSN=NoUser" gets past the checks on host and database and fails for want of a user.
    const struct {
        const char *in;
        int mode;
        SQLRETURN rc;
        const char *state;
    } cases[] = {
        {"A=1;B=2;C=3;D=4;E=5;F=6;G=7", SQL_DRIVER_NOPROMPT, SQL_ERROR, "01S00"},
        {"DSN", SQL_DRIVER_NOPROMPT, SQL_ERROR, "01S00"},
        {"DSN=Zor.Test", SQL_DRIVER_NOPROMPT, SQL_ERROR, "01S00"},
        {"DSN=  \t", SQL_DRIVER_NOPROMPT, SQL_ERROR, "01S00"},
        {"UID=me", SQL_DRIVER_NOPROMPT, SQL_ERROR, "IM007"},
        {"DSN=NoHost", SQL_DRIVER_NOPROMPT, SQL_ERROR, "S1000"}, // host and database needed
        {"DSN=ZorTest", 7, SQL_ERROR, "S1110"},
        {"DSN=NoUser", SQL_DRIVER_NOPROMPT, SQL_ERROR, "28000"},
        // Unknown keys are reported once the connection is made.
        {"DSN=ZorTest;FOO=1", SQL_DRIVER_NOPROMPT, SQL_SUCCESS_WITH_INFO, "01S00"},
        // Keys above 15 and values above 32 characters are cut inside the pair and reported.
        {"DSN=ZorTest;CALLERCALLERCALLERCALLER=x", SQL_DRIVER_NOPROMPT, SQL_SUCCESS_WITH_INFO, "01S00"},
        {"DSN=ZorTest;CALLER=0123456789012345678901234567890123456789012345678901234567890123456789",
         SQL_DRIVER_NOPROMPT, SQL_SUCCESS_WITH_INFO, "01S00"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.in);
        // Each case needs a connection of its own, because the rows that succeed leave theirs
        // connected.
        conn_t c(nullptr);
        driver_connect_t r = driver_connect(c, k.in, k.mode);
        EXPECT_EQ(r.rc, k.rc);
        EXPECT_EQ(diag_dbc(c.dbc).state, k.state);
    }
    conn_t c(nullptr);
    // 40 characters are given and the first 32 stay with the attribute of the connection.
    driver_connect(c, "DSN=ZorTest;CALLER=0123456789012345678901234567890123456789", SQL_DRIVER_NOPROMPT);
    EXPECT_EQ(std::strlen(c.rec()->attrs[CA_CALLER]->value()), 32u);
}

// The login dialog is never shown: it answers as a dialog that could not be, unless a test
// plays the person.
TEST(Connect, TheLoginDialog) {
    {
        // No script is set here, so the prompt fails by itself, with another state and native code
        // than a user who cancels.
        conn_t c(nullptr);
        EXPECT_EQ(driver_connect(c, "DSN=ZorTest", SQL_DRIVER_PROMPT).rc, SQL_ERROR);
        diag_t d = diag_dbc(c.dbc);
        EXPECT_EQ(d.state, "IM008");
        EXPECT_EQ(d.native, -47);
    }
    {
        // Cancelling ends the connect with an error and leaves the handle in C2, ready for another
        // attempt.
        dialog_script_t cancel(IDCANCEL);
        conn_t c(nullptr);
        EXPECT_EQ(driver_connect(c, "DSN=ZorTest", SQL_DRIVER_PROMPT).rc, SQL_ERROR);
        diag_t d = diag_dbc(c.dbc);
        EXPECT_EQ(d.state, "S1000");
        EXPECT_EQ(d.native, -300);
        EXPECT_EQ(d.msg, "[Kavora][ODBC Kavora Driver  4.1.0 ][Kavora/SQL] -300 User cancelled operation");
        EXPECT_EQ(c.state(), C2);
    }
    {
        // Complete: the dialog comes only for what is missing; OK connects with what it holds.
        dialog_script_t ok(IDOK);
        conn_t c(nullptr);
        // The user is given and only the password is missing, so the dialog opens. The script
        // types it and presses OK, and the typed text comes back in the PWD pair.
        driver_connect_t r = driver_connect(c, "DSN=NoUser;UID=u", SQL_DRIVER_COMPLETE);
        EXPECT_EQ(r.rc, SQL_SUCCESS) << diag_dbc(c.dbc).msg;
        EXPECT_EQ(r.out, "DSN=NoUser;HOST=localhost;UID=u;PWD=typed;DATABASE=plant;CALLER=");
    }
    {
        conn_t c(nullptr); // nothing missing: no dialog
        // No script is set in this block either. Had the driver asked for the dialog, the call
        // would have failed as in the first block, so success proves that it was not needed.
        EXPECT_EQ(driver_connect(c, "DSN=ZorTest", SQL_DRIVER_COMPLETE_REQUIRED).rc, SQL_SUCCESS);
    }
}

TEST(Connect, BrowseConnectAsksForWhatIsMissing) {
    conn_t c(nullptr);
    char out[100] = {};
    SQLSMALLINT len = 0;
    // With nothing given, all six attributes are requested: the requests add up to 6 + 7 + 6 + 6 +
    // 11 + 9 = 45 characters. SQL_NEED_DATA moves the connection to C3, where the attributes are
    // kept from call to call.
    EXPECT_EQ(SQLBrowseConnect(c.dbc, (SQLCHAR *)"", SQL_NTS, (SQLCHAR *)out, sizeof out, &len), SQL_NEED_DATA);
    EXPECT_STREQ(out, "DSN=?;HOST=?;UID=?;PWD=?;DATABASE=?;CALLER=?;");
    EXPECT_EQ(len, 45);
    EXPECT_EQ(c.state(), C3);
    // UID is no longer asked for, as this call gives it. The three requests that are written take
    // 19 characters and the terminating zero, exactly the 20 bytes; DATABASE is left out whole.
    EXPECT_EQ(SQLBrowseConnect(c.dbc, (SQLCHAR *)"UID=me", SQL_NTS, (SQLCHAR *)out, 20, &len), SQL_NEED_DATA);
    EXPECT_STREQ(out, "DSN=?;HOST=?;PWD=?;"); // what fits
    // The data source supplies host, password and database, while the user of the second call is
    // kept over the section's. CALLER was requested too but stays empty: it is not needed to
    // connect.
    EXPECT_EQ(SQLBrowseConnect(c.dbc, (SQLCHAR *)"DSN=ZorTest", SQL_NTS, (SQLCHAR *)out, sizeof out, &len), SQL_SUCCESS)
        << diag_dbc(c.dbc).msg;
    EXPECT_STREQ(out, "DSN=ZorTest;HOST=localhost;UID=me;PWD=secret;DATABASE=plant;CALLER=");
    EXPECT_EQ(c.state(), C4);
}

// The password goes to the session layer once: neither the connection record, its attributes,
// the session's slot nor its request handle keep it.
TEST(Connect, ThePasswordIsNotKept) {
    // The three rounds are the three ways to connect: SQLConnect, SQLDriverConnect and
    // SQLBrowseConnect. Each hands over the same recognisable password, which is then searched for
    // in memory.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        conn_t c(nullptr);
        char out[200];
        SQLSMALLINT len;
        if (way == 0)
            ASSERT_EQ(SQLConnect(c.dbc, (SQLCHAR *)"ZorTest", SQL_NTS, nullptr, 0, (SQLCHAR *)"Hunter2xyz", SQL_NTS),
                      SQL_SUCCESS);
        else if (way == 1)
            ASSERT_EQ(driver_connect(c, "DSN=ZorTest;PWD=Hunter2xyz", SQL_DRIVER_NOPROMPT).rc, SQL_SUCCESS);
        else
            ASSERT_EQ(SQLBrowseConnect(c.dbc, (SQLCHAR *)"DSN=ZorTest;PWD=Hunter2xyz", SQL_NTS, (SQLCHAR *)out,
                                       sizeof out, &len),
                      SQL_SUCCESS);
        // sizeof covers a record's own bytes and not what its pointers lead to, so attributes,
        // slot, request handle and session are each searched on their own.
        const odbc_dbc_t *r = c.rec();
        EXPECT_FALSE(holds(r, sizeof *r, "Hunter2xyz"));
        // The whole value buffer is searched, not just the text up to its zero. Storing an empty
        // string would clear only the first byte and leave the rest of the password to be found.
        for (int i = 0; r->attrs[i]; ++i)
            EXPECT_FALSE(holds(r->attrs[i]->value(), CONN_ATTR_VALUE_MAX, "Hunter2xyz")) << i;
        EXPECT_FALSE(r->attrs[CA_PWD]->is_set());
        // Must stop the test when it fails, because the next lines read through the slot.
        ASSERT_NE(r->slot, nullptr);
        EXPECT_FALSE(holds(r->slot, sizeof *r->slot, "Hunter2xyz"));
        EXPECT_FALSE(holds(r->slot->rq, sizeof *r->slot->rq, "Hunter2xyz"));
        EXPECT_FALSE(holds(r->env->session, sizeof *r->env->session, "Hunter2xyz"));
    }
}

TEST(Connect, HandlesAreAnsweredPointerSized) {
    conn_t c;
    stmt_t s(c);
    // The size passed covers two pointers but the answer is one. The pattern in the second element
    // shows whether the driver wrote by the buffer's size instead of the handle's.
    void *value[2] = {nullptr, reinterpret_cast<void *>(0x5a5a)};
    SQLSMALLINT len = 0;
    ASSERT_EQ(SQLGetInfo(c.dbc, SQL_DRIVER_HDBC, value, sizeof value, &len), SQL_SUCCESS);
    EXPECT_EQ(value[0], c.dbc);
    EXPECT_EQ(len, static_cast<SQLSMALLINT>(sizeof(void *)));
    ASSERT_EQ(SQLGetInfo(c.dbc, SQL_DRIVER_HENV, value, sizeof value, &len), SQL_SUCCESS);
    EXPECT_EQ(value[0], c.env);
    EXPECT_EQ(value[1], reinterpret_cast<void *>(0x5a5a)); // nothing written beyond
    // For SQL_DRIVER_HSTMT the buffer is input as well: it holds a statement handle on entry and
    // the driver's handle on return. That is why it is set before the call, and why a connection
    // handle in its place is answered with SQL_INVALID_HANDLE.
    value[0] = s.h;
    ASSERT_EQ(SQLGetInfo(c.dbc, SQL_DRIVER_HSTMT, value, sizeof value, &len), SQL_SUCCESS);
    EXPECT_EQ(value[0], s.h);
    value[0] = c.dbc;
    EXPECT_EQ(SQLGetInfo(c.dbc, SQL_DRIVER_HSTMT, value, sizeof value, &len), SQL_INVALID_HANDLE);
}

TEST(Connect, InformationTexts) {
    // The ODBC version can be asked before connecting; the driver's name needs an open connection
    // and is refused with 08003.
    conn_t before(nullptr);
    EXPECT_EQ(info_text(before, SQL_DRIVER_ODBC_VER), "02.10");
    EXPECT_EQ(info_text(before, SQL_DRIVER_NAME), "rc -1");
    EXPECT_EQ(diag_dbc(before.dbc).state, "08003");
    conn_t c;
    EXPECT_EQ(info_text(c, SQL_DBMS_NAME), "Kavora/SQL");
    EXPECT_EQ(info_text(c, SQL_DRIVER_VER), "04.01.0000");
    SQLSMALLINT len = 0;
    // Nine characters and the terminating zero fill the 10 bytes, and the length is still that of
    // the whole list. Since info_text gives the text only on SQL_SUCCESS, this also pins that a
    // cut information text raises no warning.
    EXPECT_EQ(info_text(c, SQL_KEYWORDS, 10, &len), " bigint, ");
    EXPECT_EQ(len, 856);
    // The driver manager answers this type itself, so the driver refuses it.
    EXPECT_EQ(info_text(c, SQL_ODBC_VER), "rc -1");
    EXPECT_EQ(diag_dbc(c.dbc).state, "S1096");
    SQLUSMALLINT txn = 0;
    // The buffer size counts for texts only: a numeric answer is written in its two bytes although
    // the size given is 0.
    ASSERT_EQ(SQLGetInfo(c.dbc, SQL_TXN_CAPABLE, &txn, 0, &len), SQL_SUCCESS);
    EXPECT_EQ(txn, 2);
    EXPECT_EQ(len, 2);
    char none[4] = "abc";
    EXPECT_EQ(SQLGetInfo(c.dbc, SQL_DBMS_NAME, none, 0, &len), SQL_SUCCESS);
    EXPECT_STREQ(none, "abc"); // a zero-length buffer is not written
    EXPECT_EQ(len, 10);
}

TEST(Connect, OptionsAndTransactions) {
    conn_t c;
    stmt_t s(c);
    SQLINTEGER v = -1;
    ASSERT_EQ(SQLGetConnectOption(c.dbc, SQL_AUTOCOMMIT, &v), SQL_SUCCESS);
    EXPECT_EQ(v, 1);
    // Autocommit stays off until near the end of the test. The transaction steps below depend on
    // it, because otherwise closing a cursor could end the transaction before SQLTransact does.
    ASSERT_EQ(SQLSetConnectOption(c.dbc, SQL_AUTOCOMMIT, 0), SQL_SUCCESS);
    ASSERT_EQ(SQLGetConnectOption(c.dbc, SQL_AUTOCOMMIT, &v), SQL_SUCCESS);
    EXPECT_EQ(v, 0);
    // An isolation level that was never set has no value to answer, which is neither success nor
    // an error.
    EXPECT_EQ(SQLGetConnectOption(c.dbc, SQL_TXN_ISOLATION, &v), SQL_NO_DATA_FOUND);
    // The levels are single bits, 1, 2, 4 and 8; 3 combines two of them and is refused.
    EXPECT_EQ(SQLSetConnectOption(c.dbc, SQL_TXN_ISOLATION, 3), SQL_ERROR);
    EXPECT_EQ(diag_dbc(c.dbc).state, "S1009");
    ASSERT_EQ(SQLSetConnectOption(c.dbc, SQL_TXN_ISOLATION, SQL_TXN_SERIALIZABLE), SQL_SUCCESS);
    ASSERT_EQ(SQLGetConnectOption(c.dbc, SQL_TXN_ISOLATION, &v), SQL_SUCCESS);
    EXPECT_EQ(v, SQL_TXN_SERIALIZABLE);
    // The packet size is refused as unsupported but remembered: the get below answers SQL_ERROR as
    // well and yet delivers the 4096.
    EXPECT_EQ(SQLSetConnectOption(c.dbc, SQL_PACKET_SIZE, 4096), SQL_ERROR);
    EXPECT_EQ(diag_dbc(c.dbc).state, "IM001");
    ASSERT_EQ(SQLGetConnectOption(c.dbc, SQL_PACKET_SIZE, &v), SQL_ERROR);
    EXPECT_EQ(v, 4096);
    EXPECT_EQ(SQLGetConnectOption(c.dbc, 999, &v), SQL_ERROR);
    EXPECT_EQ(diag_dbc(c.dbc).state, "S1092");

    // A query in a transaction of its own, ended by SQLTransact or by a COMMIT statement.
    ASSERT_EQ(s.exec("select tag from davavo.pipe"), SQL_SUCCESS);
    // The fetch makes sure that the cursor is open and on a row when the rollback comes.
    ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS);
    ASSERT_EQ(SQLTransact(nullptr, c.dbc, SQL_ROLLBACK), SQL_SUCCESS) << diag_dbc(c.dbc).msg;
    EXPECT_EQ(s.state(), S1); // the cursor went with the transaction
    EXPECT_EQ(SQLTransact(nullptr, c.dbc, 5), SQL_ERROR);
    EXPECT_EQ(diag_dbc(c.dbc).state, "S1012");
    ASSERT_EQ(s.exec("select tag from davavo.pipe"), SQL_SUCCESS);
    // The COMMIT runs on a second statement of the same connection, since s still has its cursor
    // open. It ends the transaction for the whole connection, so the cursor of s closes as it does
    // with SQLTransact.
    stmt_t t(c);
    ASSERT_EQ(t.exec("COMMIT"), SQL_SUCCESS);
    EXPECT_EQ(s.state(), S1);
    // An environment without a connection addresses the connections of that environment. It
    // succeeds although the COMMIT before it left nothing open.
    ASSERT_EQ(SQLTransact(c.env, nullptr, SQL_COMMIT), SQL_SUCCESS);
    ASSERT_EQ(SQLSetConnectOption(c.dbc, SQL_AUTOCOMMIT, 1), SQL_SUCCESS);

    // A statement option given to the connection goes to each of its statements.
    EXPECT_EQ(SQLSetConnectOption(c.dbc, SQL_MAX_LENGTH, 7), SQL_ERROR);
    EXPECT_EQ(diag_dbc(c.dbc).state, "IM001");
    // As with the packet size, the call is refused with IM001 but the value is stored, here in
    // both open statements.
    EXPECT_EQ(s.rec()->options[SQL_MAX_LENGTH], 7);
    EXPECT_EQ(t.rec()->options[SQL_MAX_LENGTH], 7);
}

// Under autocommit a query's transaction ends when its cursor closes, once no other cursor of
// the connection is open; until then another connection meets the open transaction (25000).
TEST(Connect, AutocommitEndsAQueryWhenItsLastCursorCloses) {
    conn_t a, b;
    stmt_t a1(a), a2(a), other(b);
    const char *query = "select tag from davavo.pipe";
    // Probes from the second connection whether the first still holds a transaction: "" when the
    // query runs, else its state. The diagnostic is read before SQLFreeStmt, as the next call on
    // the handle may discard it. The cursor is closed each time so that the probe leaves no
    // transaction of its own.
    auto other_runs = [&] {
        SQLRETURN rc = other.exec(query);
        std::string state = rc == SQL_SUCCESS ? "" : diag_stmt(other.h).state;
        SQLFreeStmt(other.h, SQL_CLOSE);
        return state;
    };

    ASSERT_EQ(a1.exec(query), SQL_SUCCESS);
    ASSERT_EQ(a2.exec(query), SQL_SUCCESS);
    EXPECT_EQ(other_runs(), "25000");
    ASSERT_EQ(SQLFreeStmt(a2.h, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(SQLFetch(a1.h), SQL_SUCCESS); // the other cursor of the connection stays open
    EXPECT_EQ(other_runs(), "25000");
    ASSERT_EQ(SQLFreeStmt(a1.h, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(other_runs(), ""); // the last close committed

    // SQL_DROP closes it too; a prepared query stays prepared after its commit.
    {
        // The drop under test is the end of this block, where the statement's destructor runs; the
        // probe after the brace sees its effect. The cursors of a1 and a2 are closed by now, so
        // this one is the last.
        stmt_t dropped(a);
        ASSERT_EQ(dropped.exec(query), SQL_SUCCESS);
        EXPECT_EQ(other_runs(), "25000");
    }
    EXPECT_EQ(other_runs(), "");
    ASSERT_EQ(a1.prepare(query), SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(a1.h), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(a1.h), SQL_SUCCESS);
    EXPECT_EQ(SQLExecute(a1.h), SQL_ERROR); // 24000: the cursor is still open
    ASSERT_EQ(SQLFreeStmt(a1.h, SQL_CLOSE), SQL_SUCCESS);
    // Closing takes a prepared query back to S3, not to S1 as after a direct execution, so it can
    // be executed again without another prepare.
    EXPECT_EQ(a1.state(), S3);
    EXPECT_EQ(other_runs(), "");
    ASSERT_EQ(SQLExecute(a1.h), SQL_SUCCESS) << diag_stmt(a1.h).msg; // still prepared
    EXPECT_EQ(SQLFetch(a1.h), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeStmt(a1.h, SQL_CLOSE), SQL_SUCCESS);

    // A statement prepared before another one's commit is described and run after it.
    stmt_t prepared(a);
    ASSERT_EQ(prepared.prepare(query), SQL_SUCCESS);
    ASSERT_EQ(a1.exec(query), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeStmt(a1.h, SQL_CLOSE), SQL_SUCCESS);
    SQLSMALLINT columns = 0;
    // Asked before the execute, so the column count comes from the prepared statement alone, after
    // a1's close has committed.
    EXPECT_EQ(SQLNumResultCols(prepared.h, &columns), SQL_SUCCESS) << diag_stmt(prepared.h).msg;
    EXPECT_EQ(columns, 1);
    ASSERT_EQ(SQLExecute(prepared.h), SQL_SUCCESS) << diag_stmt(prepared.h).msg;
    EXPECT_EQ(SQLFetch(prepared.h), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeStmt(prepared.h, SQL_CLOSE), SQL_SUCCESS);

    // A query that fails leaves no transaction behind.
    EXPECT_EQ(a1.exec("select tag from davavo.nosuchtable"), SQL_ERROR);
    EXPECT_EQ(other_runs(), "");

    // With autocommit off the transaction stays open until SQLTransact.
    ASSERT_EQ(SQLSetConnectOption(a.dbc, SQL_AUTOCOMMIT, 0), SQL_SUCCESS);
    ASSERT_EQ(a1.exec(query), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeStmt(a1.h, SQL_CLOSE), SQL_SUCCESS);
    // The same close that committed under autocommit leaves the transaction open here.
    EXPECT_EQ(other_runs(), "25000");
    ASSERT_EQ(SQLTransact(nullptr, a.dbc, SQL_COMMIT), SQL_SUCCESS);
    EXPECT_EQ(other_runs(), "");
}

// Buffers of zero or negative length are never written.
TEST(Connect, ZeroAndNegativeBufferLengths) {
    conn_t c;
    stmt_t s(c);
    // Each row gives a buffer size and the answer of SQLError. Negative sizes count as 0: nothing
    // is written, yet state, native code and full length are delivered, with a warning that the
    // message was cut.
    const struct {
        SQLSMALLINT max;
        SQLRETURN rc;
    } error_cases[] = {{0, SQL_SUCCESS_WITH_INFO},
                       {-1, SQL_SUCCESS_WITH_INFO},
                       {-32768, SQL_SUCCESS_WITH_INFO},
                       {10, SQL_SUCCESS_WITH_INFO}};
    for (const auto &k : error_cases) {
        SCOPED_TRACE(k.max);
        // The failing statement runs anew in each round because reading a diagnostic uses it up.
        ASSERT_EQ(s.exec("select tag from davavo.nowhere"), SQL_ERROR);
        char msg[16];
        std::memset(msg, '#', sizeof msg);
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        EXPECT_EQ(SQLError(nullptr, nullptr, s.h, state, &native, (SQLCHAR *)msg, k.max, &len), k.rc);
        EXPECT_STREQ(reinterpret_cast<char *>(state), "S0002");
        EXPECT_EQ(native, -20005);
        EXPECT_EQ(len, 84); // the whole message's length
        // Bytes from this index on must still hold the filler; the ones before it belong to the
        // driver.
        const int written = k.max > 0 ? k.max : 0;
        for (int i = written; i < static_cast<int>(sizeof msg); ++i)
            ASSERT_EQ(msg[i], '#') << i;
        // Only this case leaves a terminating zero, after the 9 characters that fit in 10 bytes.
        // In the others the buffer is nothing but filler and must not be read as a string.
        if (k.max == 10) {
            EXPECT_EQ(std::string(msg), "[Kavora][");
        }
    }
    ASSERT_EQ(s.exec("select tag from davavo.pipe"), SQL_SUCCESS);
    // No name is set, so the driver's own of 4 characters is answered: 5 bytes hold it with its
    // zero, 3 and 0 cut it. A negative size is refused here, whereas SQLError takes it as 0.
    const struct {
        SQLSMALLINT max;
        SQLRETURN rc;
        const char *state;
    } cursor_cases[] = {{0, SQL_SUCCESS_WITH_INFO, "01004"},
                        {-1, SQL_ERROR, "S1090"},
                        {3, SQL_SUCCESS_WITH_INFO, "01004"},
                        {5, SQL_SUCCESS, ""}};
    for (const auto &k : cursor_cases) {
        SCOPED_TRACE(k.max);
        char name[8];
        std::memset(name, '#', sizeof name);
        SQLSMALLINT len = 0;
        EXPECT_EQ(SQLGetCursorName(s.h, (SQLCHAR *)name, k.max, &len), k.rc);
        diag_t d = diag_stmt(s.h);
        // After a clean success there is no diagnostic to read, which the table writes as an empty
        // state.
        EXPECT_EQ(d.rc == SQL_NO_DATA_FOUND ? "" : d.state, k.state);
        const int written = k.max > 0 ? k.max : 0;
        for (int i = written; i < static_cast<int>(sizeof name); ++i)
            ASSERT_EQ(name[i], '#') << i;
        // A refused call promises no length; a cut one answers the full 4.
        if (k.rc != SQL_ERROR) {
            EXPECT_EQ(len, 4);
        }
    }
}

// A document that cannot be loaded fails the connection, and the diagnostic carries the
// loader's message: the file, and the line and column or the JSON pointer of the fault, whatever
// bytes the file's name and text hold.
TEST(Connect, ADocumentThatCannotBeLoadedFailsTheConnection) {
    const scratch_dir scratch;
    const std::string dir = scratch.path().string() + "/";
    // Writes a file into the scratch directory and gives its full path, so that a row of the table
    // can hold the text next to the expected reason. The files exist once the table is built,
    // before the first connect.
    auto document = [&](const std::string &name, const std::string &text) {
        scratch.write(name, text);
        return dir + name;
    };
    const std::string fifo = dir + "connect_test.fifo";
    // Opening a fifo for reading waits until a writer comes, and /dev/zero never ends. Both rows
    // therefore check that the loader looks at the kind of file first; otherwise the test would
    // hang instead of failing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Columns count from 1: in the second line of syntax.vtd two blanks, the 9 characters of the
    // quoted key, colon, blank, bracket and blank put the "}" at 16. JSON pointers count from 0,
    // so /classes/0 is the first class. Clashes between names are reported by class, without the
    // file. The last row is a valid document, which shows that the set-up itself can connect.
    const struct {
        std::string path;
        std::string reason; // empty: connects
    } cases[] = {
        {dir + "no-such.vtd", dir + "no-such.vtd: cannot read the file: No such file or directory"},
        {dir, dir + ": not a regular file"},
        {fifo, fifo + ": not a regular file"},
        {"/dev/zero", "/dev/zero: not a regular file"},
        {document("syntax.vtd", "{\n  \"classes\": [ }\n"),
         dir +
             "syntax.vtd: line 2, column 16: syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal"},
        // Bytes that are not UTF-8, in the file's name or quoted from its text, shown as \xhh.
        {document("quote.vtd", "{\"classes\": [\xff]}"),
         dir +
             "quote.vtd: line 1, column 14: syntax error while parsing value - invalid literal; last read: '\"classes\": [\\xff'"},
        {document("name\xe9.vtd", "{\"classes\": 1}"), dir + "name\\xe9.vtd: /classes: expected an array"},
        {dir + "\xff\xfe.vtd", dir + "\\xff\\xfe.vtd: cannot read the file: No such file or directory"},
        {document("rule.vtd", R"({"classes": [{"name": "Pipe", "members": [{"name": "D", "type": "R16"}]}]})"),
         dir + "rule.vtd: /classes/0/members/0/type: unknown member type \"R16\""},
        {document("case.vtd", R"({"classes": [{"name": "Pipe"}, {"name": "PIPE"}]})"),
         "class \"PIPE\": its table name \"pipe\" is the one of class \"Pipe\""},
        {document("catalog.vtd", R"({"classes": [{"name": "systables"}]})"),
         "class \"systables\": \"systables\" is the name of a table of the catalog"},
        {document("oid.vtd", R"({"classes": [{"name": "Pipe", "members": [{"name": "Oid", "type": "I4"}]}]})"),
         "class \"Pipe\": its member \"Oid\" would be a second column \"oid\""},
        {document("fine.vtd", R"({"classes": [{"name": "Pipe"}]})"), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        // Has to come before SQLConnect, the call that fails when the document cannot be loaded.
        use_document(c.path.c_str());
        conn_t conn(nullptr);
        SQLRETURN rc = SQLConnect(conn.dbc, (SQLCHAR *)"ZorTest", SQL_NTS, nullptr, 0, nullptr, 0);
        if (c.reason.empty()) {
            EXPECT_EQ(rc, SQL_SUCCESS) << diag_dbc(conn.dbc).msg;
            continue;
        }
        EXPECT_EQ(rc, SQL_ERROR);
        EXPECT_EQ(conn.state(), C2);
        // Reading takes the diagnostic off the connection, so it is kept in d for the checks; the
        // second read below finds nothing left.
        diag_t d = diag_dbc(conn.dbc);
        EXPECT_EQ(d.state, "S1000");
        EXPECT_EQ(d.native, -20002);
        EXPECT_EQ(d.msg, "[Kavora][ODBC Kavora Driver  4.1.0 ][Kavora/SQL] -20002 Open database failed: " + c.reason);
        EXPECT_EQ(diag_dbc(conn.dbc).rc, SQL_NO_DATA_FOUND); // reported once
    }
    // Later tests in the same process must not connect with the last scratch document.
    use_document(nullptr);
}
