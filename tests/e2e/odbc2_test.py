"""An ODBC 2 application (Python's ctypes over unixODBC's libodbc) against libZorODBC.so: the
connection options read back through SQLGetConnectOption, SQLTransact, the connect string that
SQLDriverConnect answers, SQLError after a failing statement, and bound columns."""
import ctypes
import os
import tempfile
import unittest

import e2e

_scratch = tempfile.TemporaryDirectory(prefix="zor-e2e-")
os.environ.update(e2e.odbc_config(_scratch.name))

odbc = ctypes.CDLL("libodbc.so.2")
H = ctypes.c_void_p
SQLLEN = ctypes.c_long
for name, args in {
    "SQLAllocEnv": [ctypes.POINTER(H)],
    "SQLAllocConnect": [H, ctypes.POINTER(H)],
    "SQLAllocStmt": [H, ctypes.POINTER(H)],
    "SQLConnect": [H, ctypes.c_char_p, ctypes.c_short, ctypes.c_char_p, ctypes.c_short, ctypes.c_char_p, ctypes.c_short],
    "SQLDriverConnect": [H, H, ctypes.c_char_p, ctypes.c_short, ctypes.c_char_p, ctypes.c_short,
                         ctypes.POINTER(ctypes.c_short), ctypes.c_ushort],
    "SQLSetConnectOption": [H, ctypes.c_ushort, ctypes.c_ulong],
    "SQLGetConnectOption": [H, ctypes.c_ushort, ctypes.c_void_p],
    "SQLTransact": [H, H, ctypes.c_ushort],
    "SQLExecDirect": [H, ctypes.c_char_p, ctypes.c_int],
    "SQLBindCol": [H, ctypes.c_ushort, ctypes.c_short, ctypes.c_void_p, SQLLEN, ctypes.POINTER(SQLLEN)],
    "SQLFetch": [H],
    "SQLFreeStmt": [H, ctypes.c_ushort],
    "SQLError": [H, H, H, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int), ctypes.c_char_p, ctypes.c_short,
                 ctypes.POINTER(ctypes.c_short)],
    "SQLSetCursorName": [H, ctypes.c_char_p, ctypes.c_short],
    "SQLPrepare": [H, ctypes.c_char_p, ctypes.c_int],
    "SQLNumParams": [H, ctypes.POINTER(ctypes.c_short)],
    "SQLDescribeParam": [H, ctypes.c_ushort, ctypes.POINTER(ctypes.c_short), ctypes.POINTER(ctypes.c_ulong),
                         ctypes.POINTER(ctypes.c_short), ctypes.POINTER(ctypes.c_short)],
    "SQLDisconnect": [H],
    "SQLFreeConnect": [H],
    "SQLFreeEnv": [H],
}.items():
    getattr(odbc, name).argtypes = args
    getattr(odbc, name).restype = ctypes.c_short

SQL_NTS, SQL_SUCCESS, SQL_ERROR, SQL_NO_DATA = -3, 0, -1, 100
SQL_ACCESS_MODE, SQL_AUTOCOMMIT, SQL_TXN_ISOLATION = 101, 102, 108
SQL_COMMIT, SQL_ROLLBACK, SQL_DRIVER_NOPROMPT, SQL_DROP = 0, 1, 0, 1
SQL_C_CHAR, SQL_C_LONG, SQL_C_DOUBLE = 1, 4, 8
SQL_CHAR, SQL_INTEGER, SQL_FLOAT = 1, 4, 6


class Odbc2Test(unittest.TestCase):
    def setUp(self):
        self.env, self.dbc = H(), H()
        self.assertEqual(odbc.SQLAllocEnv(ctypes.byref(self.env)), SQL_SUCCESS)
        self.assertEqual(odbc.SQLAllocConnect(self.env, ctypes.byref(self.dbc)), SQL_SUCCESS)
        self.connected = False

    def tearDown(self):
        if self.connected:
            odbc.SQLTransact(self.env, self.dbc, SQL_COMMIT)
            self.assertEqual(odbc.SQLDisconnect(self.dbc), SQL_SUCCESS)
        odbc.SQLFreeConnect(self.dbc)
        odbc.SQLFreeEnv(self.env)

    def connect(self):
        rc = odbc.SQLConnect(self.dbc, b"plant", SQL_NTS, e2e.USER.encode(), SQL_NTS, b"any", SQL_NTS)
        self.assertEqual(rc, SQL_SUCCESS, self.error())
        self.connected = True

    def error(self, stmt=None):
        """(SQLSTATE, native code, message) of the first pending diagnostic."""
        state, native = ctypes.create_string_buffer(6), ctypes.c_int()
        text, length = ctypes.create_string_buffer(512), ctypes.c_short()
        rc = odbc.SQLError(self.env, self.dbc if stmt is None else None, stmt, state, ctypes.byref(native),
                           text, len(text), ctypes.byref(length))
        return (state.value.decode(), native.value, text.value.decode()) if rc == SQL_SUCCESS else None

    def option(self, which):
        value = ctypes.c_uint32(0xDEAD)
        self.assertEqual(odbc.SQLGetConnectOption(self.dbc, which, ctypes.byref(value)), SQL_SUCCESS, self.error())
        return value.value

    def statement(self, sql):
        stmt = H()
        self.assertEqual(odbc.SQLAllocStmt(self.dbc, ctypes.byref(stmt)), SQL_SUCCESS)
        self.addCleanup(odbc.SQLFreeStmt, stmt, SQL_DROP)
        return stmt, odbc.SQLExecDirect(stmt, sql.encode(), SQL_NTS)

    def count_pipes(self):
        stmt, rc = self.statement("select count(*) from pipe")
        self.assertEqual(rc, SQL_SUCCESS, self.error(stmt))
        n, ind = ctypes.c_int32(), SQLLEN()
        odbc.SQLBindCol(stmt, 1, SQL_C_LONG, ctypes.byref(n), 4, ctypes.byref(ind))
        self.assertEqual(odbc.SQLFetch(stmt), SQL_SUCCESS)
        self.assertEqual(odbc.SQLFetch(stmt), SQL_NO_DATA)
        return n.value

    def test_autocommit_and_transact(self):
        self.connect()
        pipes = len(e2e.document_rows()["pipe"][2])
        self.assertEqual(self.option(SQL_AUTOCOMMIT), 1)
        self.assertEqual(odbc.SQLSetConnectOption(self.dbc, SQL_AUTOCOMMIT, 0), SQL_SUCCESS)
        self.assertEqual(self.option(SQL_AUTOCOMMIT), 0)
        self.assertEqual(self.count_pipes(), pipes)
        self.assertEqual(odbc.SQLTransact(self.env, self.dbc, SQL_ROLLBACK), SQL_SUCCESS, self.error())
        self.assertEqual(self.count_pipes(), pipes)
        self.assertEqual(odbc.SQLTransact(self.env, self.dbc, SQL_COMMIT), SQL_SUCCESS, self.error())
        self.assertEqual(odbc.SQLSetConnectOption(self.dbc, SQL_AUTOCOMMIT, 1), SQL_SUCCESS)
        self.assertEqual(self.option(SQL_AUTOCOMMIT), 1)
        self.assertEqual(odbc.SQLTransact(self.env, None, SQL_COMMIT), SQL_SUCCESS, self.error())

    def test_options_kept_and_refused(self):
        self.connect()
        self.assertEqual(odbc.SQLSetConnectOption(self.dbc, SQL_ACCESS_MODE, 1), SQL_SUCCESS)
        self.assertEqual(self.option(SQL_ACCESS_MODE), 1)
        self.assertEqual(odbc.SQLSetConnectOption(self.dbc, SQL_TXN_ISOLATION, 8), SQL_SUCCESS)
        self.assertEqual(self.option(SQL_TXN_ISOLATION), 8)
        self.assertEqual(odbc.SQLSetConnectOption(self.dbc, SQL_TXN_ISOLATION, 3), SQL_ERROR)
        self.assertEqual(self.error()[0], "S1009")
        self.assertEqual(self.option(SQL_TXN_ISOLATION), 8)
        self.assertEqual(odbc.SQLSetConnectOption(self.dbc, SQL_AUTOCOMMIT, 2), SQL_ERROR)
        self.assertEqual(self.error()[0], "S1009")

    def test_driver_connect_answers_the_six_pairs(self):
        out, length = ctypes.create_string_buffer(256), ctypes.c_short()
        rc = odbc.SQLDriverConnect(self.dbc, None, b"DSN=plant;UID=DAVAVO;PWD=secret", SQL_NTS,
                                   out, len(out), ctypes.byref(length), SQL_DRIVER_NOPROMPT)
        self.assertEqual(rc, SQL_SUCCESS, self.error())
        self.connected = True
        pairs = dict(p.split("=", 1) for p in out.value.decode().split(";"))
        self.assertEqual(list(pairs), ["DSN", "HOST", "UID", "PWD", "DATABASE", "CALLER"])
        self.assertEqual((pairs["DSN"], pairs["HOST"], pairs["UID"], pairs["DATABASE"], pairs["CALLER"]),
                         ("plant", "localhost", e2e.USER, "plant", ""))
        self.assertEqual(length.value, len(out.value))

    def test_error_of_a_failing_statement(self):
        self.connect()
        stmt, rc = self.statement("select nothing from pipe")
        self.assertEqual(rc, SQL_ERROR)
        self.assertEqual(self.error(stmt),
                         ("S1000", -20006, "[Kavora][ODBC Kavora Driver  4.1.0 ][Kavora/SQL] -20006 Column not found/specified"))
        self.assertIsNone(self.error(stmt))  # reported once

    def test_bound_columns(self):
        self.connect()
        columns, _, rows = e2e.document_rows()["valve"]
        stmt, rc = self.statement("select oid, tag, cv from valve")
        self.assertEqual(rc, SQL_SUCCESS, self.error(stmt))
        oid, tag, cv = ctypes.c_int32(), ctypes.create_string_buffer(64), ctypes.c_double()
        inds = [SQLLEN() for _ in range(3)]
        for i, (ctype, buf, size) in enumerate([(SQL_C_LONG, oid, 4), (SQL_C_CHAR, tag, 64), (SQL_C_DOUBLE, cv, 8)]):
            self.assertEqual(odbc.SQLBindCol(stmt, i + 1, ctype, ctypes.byref(buf), size, ctypes.byref(inds[i])), SQL_SUCCESS)
        got = []
        while odbc.SQLFetch(stmt) == SQL_SUCCESS:
            got.append((oid.value, tag.value.decode(), None if inds[2].value < 0 else cv.value))
        want = [(r[0], r[columns.index("tag")], r[columns.index("cv")]) for r in rows]
        self.assertEqual(sorted(got), sorted(want))

    def test_markers_of_data_changes_are_described(self):
        self.connect()
        cases = [
            ("insert into pipe (oid, tag, diameter) values (?, ?, ?)", [SQL_INTEGER, SQL_CHAR, SQL_FLOAT]),
            ("update pipe set tag = ?, segmentcount = ? where diameter > ?", [SQL_CHAR, SQL_INTEGER, SQL_FLOAT]),
            ("delete from pipe where oid = ? and tag = ?", [SQL_INTEGER, SQL_CHAR]),
        ]
        for sql, types in cases:
            with self.subTest(sql=sql):
                stmt = H()
                self.assertEqual(odbc.SQLAllocStmt(self.dbc, ctypes.byref(stmt)), SQL_SUCCESS)
                self.addCleanup(odbc.SQLFreeStmt, stmt, SQL_DROP)
                self.assertEqual(odbc.SQLPrepare(stmt, sql.encode(), SQL_NTS), SQL_SUCCESS, self.error(stmt))
                n = ctypes.c_short()
                self.assertEqual(odbc.SQLNumParams(stmt, ctypes.byref(n)), SQL_SUCCESS, self.error(stmt))
                self.assertEqual(n.value, len(types))
                got = []
                for i in range(n.value):
                    kind, size, scale, nullable = ctypes.c_short(), ctypes.c_ulong(), ctypes.c_short(), ctypes.c_short()
                    rc = odbc.SQLDescribeParam(stmt, i + 1, ctypes.byref(kind), ctypes.byref(size), ctypes.byref(scale),
                                               ctypes.byref(nullable))
                    self.assertEqual(rc, SQL_SUCCESS, self.error(stmt))
                    got.append(kind.value)
                self.assertEqual(got, types)

    def test_positioned_delete_reaches_the_row_write(self):
        self.connect()
        self.assertEqual(odbc.SQLSetConnectOption(self.dbc, SQL_AUTOCOMMIT, 0), SQL_SUCCESS, self.error())
        pipes = self.count_pipes()
        cursor = H()
        self.assertEqual(odbc.SQLAllocStmt(self.dbc, ctypes.byref(cursor)), SQL_SUCCESS)
        self.addCleanup(odbc.SQLFreeStmt, cursor, SQL_DROP)
        self.assertEqual(odbc.SQLSetCursorName(cursor, b"c1", SQL_NTS), SQL_SUCCESS, self.error(cursor))
        self.assertEqual(odbc.SQLExecDirect(cursor, b"select tag from pipe for update", SQL_NTS), SQL_SUCCESS,
                         self.error(cursor))
        self.assertEqual(odbc.SQLFetch(cursor), SQL_SUCCESS, self.error(cursor))
        stmt, rc = self.statement("delete from pipe where current of c1")
        self.assertEqual(rc, SQL_ERROR)
        state, native, _ = self.error(stmt)
        self.assertEqual((state, native), ("S1000", -20024))
        self.assertEqual(odbc.SQLFreeStmt(cursor, 0), SQL_SUCCESS)
        self.assertEqual(self.count_pipes(), pipes)


if __name__ == "__main__":
    try:
        unittest.main()
    finally:
        _scratch.cleanup()
