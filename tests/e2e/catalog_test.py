"""The catalog functions of an ODBC 2 application (Python's ctypes over unixODBC's libodbc)
against libZorODBC.so over the sample plant: SQLTables, SQLColumns, SQLStatistics,
SQLSpecialColumns, SQLProcedures, SQLProcedureColumns and SQLGetTypeInfo, the CALL of the
catalog procedures, and the argument errors. Expected rows come from the document's JSON and the
catalog's own tables."""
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
S = ctypes.c_short
US = ctypes.c_ushort
T = ctypes.c_char_p
for name, args in {
    "SQLAllocEnv": [ctypes.POINTER(H)],
    "SQLAllocConnect": [H, ctypes.POINTER(H)],
    "SQLAllocStmt": [H, ctypes.POINTER(H)],
    "SQLConnect": [H, T, S, T, S, T, S],
    "SQLTables": [H, T, S, T, S, T, S, T, S],
    "SQLColumns": [H, T, S, T, S, T, S, T, S],
    "SQLStatistics": [H, T, S, T, S, T, S, US, US],
    "SQLSpecialColumns": [H, US, T, S, T, S, T, S, US, US],
    "SQLProcedures": [H, T, S, T, S, T, S],
    "SQLProcedureColumns": [H, T, S, T, S, T, S, T, S],
    "SQLGetTypeInfo": [H, S],
    "SQLExecDirect": [H, T, ctypes.c_int],
    "SQLPrepare": [H, T, ctypes.c_int],
    "SQLExecute": [H],
    "SQLNumParams": [H, ctypes.POINTER(S)],
    "SQLBindParameter": [H, US, S, S, S, ctypes.c_ulong, S, ctypes.c_void_p, SQLLEN, ctypes.POINTER(SQLLEN)],
    "SQLNumResultCols": [H, ctypes.POINTER(S)],
    "SQLDescribeCol": [H, US, T, S, ctypes.POINTER(S), ctypes.POINTER(S), ctypes.POINTER(ctypes.c_ulong),
                       ctypes.POINTER(S), ctypes.POINTER(S)],
    "SQLGetData": [H, US, S, ctypes.c_void_p, SQLLEN, ctypes.POINTER(SQLLEN)],
    "SQLFetch": [H],
    "SQLFreeStmt": [H, US],
    "SQLError": [H, H, H, T, ctypes.POINTER(ctypes.c_int), T, S, ctypes.POINTER(S)],
    "SQLTransact": [H, H, US],
    "SQLDisconnect": [H],
    "SQLFreeConnect": [H],
    "SQLFreeEnv": [H],
}.items():
    getattr(odbc, name).argtypes = args
    getattr(odbc, name).restype = S

SQL_NTS, SQL_SUCCESS, SQL_ERROR, SQL_NO_DATA, SQL_NULL_DATA = -3, 0, -1, 100, -1
SQL_C_CHAR, SQL_C_SHORT, SQL_PARAM_INPUT, SQL_CLOSE, SQL_DROP, SQL_COMMIT = 1, 5, 1, 0, 1, 0
VARCHAR, SMALLINT, INTEGER = 12, 5, 4
CHAR = 1  # the driver describes every text result column as SQL_CHAR

# The result columns of each function as ODBC 2 names them, with their SQL types.
TABLES_COLS = [("TABLE_QUALIFIER", CHAR), ("TABLE_OWNER", CHAR), ("TABLE_NAME", CHAR),
               ("TABLE_TYPE", CHAR), ("REMARKS", CHAR)]
COLUMNS_COLS = [("TABLE_QUALIFIER", CHAR), ("TABLE_OWNER", CHAR), ("TABLE_NAME", CHAR),
                ("COLUMN_NAME", CHAR), ("DATA_TYPE", SMALLINT), ("TYPE_NAME", CHAR),
                ("PRECISION", INTEGER), ("LENGTH", INTEGER), ("SCALE", SMALLINT), ("RADIX", SMALLINT),
                ("NULLABLE", SMALLINT), ("REMARKS", CHAR)]
STATISTICS_NAMES = ["TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "NON_UNIQUE", "INDEX_QUALIFIER",
                    "INDEX_NAME", "TYPE", "SEQ_IN_INDEX", "COLUMN_NAME", "COLLATION", "CARDINALITY",
                    "PAGES"]
SPECIAL_NAMES = ["SCOPE", "COLUMN_NAME", "DATA_TYPE", "TYPE_NAME", "PRECISION", "LENGTH", "SCALE",
                 "PSEUDO_COLUMN"]
PROCEDURES_COLS = [("PROCEDURE_QUALIFIER", CHAR), ("PROCEDURE_OWNER", CHAR),
                   ("PROCEDURE_NAME", CHAR), ("NUM_INPUT_PARAMS", SMALLINT),
                   ("NUM_OUTPUT_PARAMS", SMALLINT), ("NUM_RESULT_SETS", SMALLINT), ("REMARKS", CHAR)]
PROCEDURE_COLUMNS_NAMES = ["PROCEDURE_QUALIFIER", "PROCEDURE_OWNER", "PROCEDURE_NAME", "COLUMN_NAME",
                           "COLUMN_TYPE", "DATA_TYPE", "TYPE_NAME", "PRECISION", "LENGTH", "SCALE",
                           "RADIX", "NULLABLE", "REMARKS"]

SYSTEM_TABLES = ["syscalctable", "syscolumns", "sysdatatypes", "sysindexes", "syssynonyms",
                 "systabauth", "systables", "systblspaces"]
PROCEDURES = ["sqlproc", "sqlprocedurecols", "sqltables", "sqlcolumns"]
LONG = "p" * 33


def arg(value):
    """A name argument: None, or its bytes with SQL_NTS."""
    return (None, 0) if value is None else (value.encode(), SQL_NTS)


class CatalogTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.doc = e2e.document_rows()
        cls.env, cls.dbc = H(), H()
        assert odbc.SQLAllocEnv(ctypes.byref(cls.env)) == SQL_SUCCESS
        assert odbc.SQLAllocConnect(cls.env, ctypes.byref(cls.dbc)) == SQL_SUCCESS
        rc = odbc.SQLConnect(cls.dbc, b"plant", SQL_NTS, e2e.USER.encode(), SQL_NTS, b"any", SQL_NTS)
        assert rc == SQL_SUCCESS, rc

    @classmethod
    def tearDownClass(cls):
        odbc.SQLTransact(cls.env, cls.dbc, SQL_COMMIT)
        odbc.SQLDisconnect(cls.dbc)
        odbc.SQLFreeConnect(cls.dbc)
        odbc.SQLFreeEnv(cls.env)

    def stmt(self):
        h = H()
        self.assertEqual(odbc.SQLAllocStmt(self.dbc, ctypes.byref(h)), SQL_SUCCESS)
        self.addCleanup(odbc.SQLFreeStmt, h, SQL_DROP)
        return h

    def state(self, h):
        state, native = ctypes.create_string_buffer(6), ctypes.c_int()
        text, length = ctypes.create_string_buffer(512), S()
        rc = odbc.SQLError(None, None, h, state, ctypes.byref(native), text, len(text), ctypes.byref(length))
        return state.value.decode() if rc == SQL_SUCCESS else None

    def columns_of(self, h):
        n = S()
        self.assertEqual(odbc.SQLNumResultCols(h, ctypes.byref(n)), SQL_SUCCESS)
        cols = []
        for c in range(1, n.value + 1):
            name, length, sqltype = ctypes.create_string_buffer(64), S(), S()
            prec, scale, nullable = ctypes.c_ulong(), S(), S()
            odbc.SQLDescribeCol(h, c, name, len(name), ctypes.byref(length), ctypes.byref(sqltype),
                                ctypes.byref(prec), ctypes.byref(scale), ctypes.byref(nullable))
            cols.append((name.value.decode(), sqltype.value))
        return cols

    def rows_of(self, h):
        """Every row, each value as text or None."""
        n = len(self.columns_of(h))
        rows = []
        while odbc.SQLFetch(h) == SQL_SUCCESS:
            row = []
            for c in range(1, n + 1):
                buf, ind = ctypes.create_string_buffer(300), SQLLEN()
                self.assertEqual(odbc.SQLGetData(h, c, SQL_C_CHAR, buf, len(buf), ctypes.byref(ind)), SQL_SUCCESS)
                row.append(None if ind.value == SQL_NULL_DATA else buf.value.decode())
            rows.append(tuple(row))
        odbc.SQLFreeStmt(h, SQL_CLOSE)  # at most ten cursors are open at a time
        return rows

    def run_catalog(self, call):
        """(result columns, rows) of a catalog call that succeeds."""
        h = self.stmt()
        rc = call(h)
        self.assertEqual(rc, SQL_SUCCESS, self.state(h))
        return self.columns_of(h), self.rows_of(h)

    def refused(self, call):
        h = self.stmt()
        self.assertEqual(call(h), SQL_ERROR)
        return self.state(h)

    @staticmethod
    def tables(owner=None, table=None, types=None, qualifier=None):
        return lambda h: odbc.SQLTables(h, *arg(qualifier), *arg(owner), *arg(table), *arg(types))

    @staticmethod
    def columns(owner=None, table=None, column=None, qualifier=None):
        return lambda h: odbc.SQLColumns(h, *arg(qualifier), *arg(owner), *arg(table), *arg(column))

    @staticmethod
    def kind_of(name):
        return "SYSTEM TABLE" if name in SYSTEM_TABLES else "TABLE"

    def test_tables(self):
        every = sorted(list(self.doc) + SYSTEM_TABLES)
        by_type = SYSTEM_TABLES + sorted(self.doc)  # the SELECT's order: type, owner, name
        cases = [
            # owner, table, types: the table names answered
            (None, None, None, by_type),
            ("davavo", "pipe", None, ["pipe"]),       # exact: the sqltables procedure
            ("DAVAVO", "pipe", None, ["pipe"]),       # the owner is lower-cased
            ("davavo", "nothing", None, []),
            (None, "p%", None, ["pipe"]),
            ("dav%", "n_zzle", None, ["nozzle"]),
            (None, "p_pe", None, ["pipe"]),
            ("davavo", "p\\_pe", None, []),            # escaped: exact, and no table is "p_pe"
            (None, "sys\\_%", None, []),               # escaped in a pattern
            ("", "pipe", None, []),                    # an empty owner owns nothing
            (None, "pi'pe", None, []),                 # a quote stays inside its literal
            ("davavo", "pi'pe", None, []),
            (None, None, "'TABLE'", sorted(self.doc)),
            (None, None, "'TABLE','VIEW'", sorted(self.doc)),
            (None, None, "'TABLE','SYSTEM TABLE'", by_type),
            (None, None, "'TABLE','VIEW','SYSTEM TABLE'", by_type),
            (None, "%", "'VIEW'", []),
            (None, None, "'SYSTEM TABLE'", SYSTEM_TABLES),
            (None, "systab%", "'SYSTEM TABLE'", ["systabauth", "systables"]),
            (None, "systab%", "TABLE", []),
            ("davavo", "systables", None, ["systables"]),
            (None, "systab%", None, ["systabauth", "systables"]),
        ]
        for owner, table, types, names in cases:
            with self.subTest(owner=owner, table=table, types=types):
                cols, rows = self.run_catalog(self.tables(owner, table, types))
                self.assertEqual([(n.upper(), t) for n, t in cols], TABLES_COLS)
                self.assertEqual([r[2] for r in rows], names)
                for r in rows:
                    self.assertEqual(r[1], "davavo")
                    self.assertEqual(r[3], self.kind_of(r[2]))

    def test_table_types_agree_on_every_path(self):
        """The exact name (the sqltables procedure), a pattern (the SELECT of the table catalog)
        and the type list give every table the same type."""
        _, rows = self.run_catalog(self.tables(None, None, "'SYSTEM TABLE'"))
        listed_system = {r[2] for r in rows}
        self.assertEqual(listed_system, set(SYSTEM_TABLES))
        for name in sorted(list(self.doc) + SYSTEM_TABLES):
            with self.subTest(table=name):
                _, exact = self.run_catalog(self.tables("davavo", name))
                _, pattern = self.run_catalog(self.tables(None, name[:-1] + "%"))
                pattern = [r for r in pattern if r[2] == name]
                self.assertEqual(len(exact), 1)
                self.assertEqual(len(pattern), 1)
                self.assertEqual(exact[0][3], pattern[0][3])
                self.assertEqual(exact[0][3], "SYSTEM TABLE" if name in listed_system else "TABLE")
                self.assertEqual(exact[0][3], self.kind_of(name))

    def test_tables_lists_the_owners(self):
        cols, rows = self.run_catalog(self.tables("%"))
        self.assertEqual(len(cols), 5)
        self.assertEqual([r[1] for r in rows], ["davavo"])

    def test_columns(self):
        pipe = self.doc["pipe"][0]
        cases = [
            # owner, table, column: (table, column) pairs answered
            ("davavo", "pipe", None, [("pipe", c) for c in pipe]),   # the sqlcolumns procedure
            ("davavo", "pipe", "%", [("pipe", c) for c in pipe]),
            (None, "pipe", None, [("pipe", c) for c in pipe]),
            ("%", "pipe", "%", [("pipe", c) for c in pipe]),
            ("davavo", "pipe", "d%", [("pipe", "diameter")]),
            (None, "p%", "oi_", [("pipe", "oid")]),
            ("davavo", "valve", "la%", [("valve", c) for c in self.doc["valve"][0] if c.startswith("la")]),
            ("davavo", "pipe", "nothing%", []),
            ("davavo", "nothing", None, []),      # the procedure: no such table
            (None, "pi'pe", None, []),
            ("davavo", "pipe", "ta'g", []),
        ]
        for owner, table, column, want in cases:
            with self.subTest(owner=owner, table=table, column=column):
                h = self.stmt()
                rc = self.columns(owner, table, column)(h)
                self.assertEqual(rc, SQL_SUCCESS, self.state(h))
                self.assertEqual(self.columns_of(h), COLUMNS_COLS)
                rows = self.rows_of(h)
                self.assertEqual([(r[2], r[3]) for r in rows], want)

    def test_column_types_of_the_sample(self):
        # Every member type of the sample, as both ways of SQLColumns describe it.
        _, by_call = self.run_catalog(self.columns("davavo", "pipe"))
        _, by_select = self.run_catalog(self.columns(None, "pipe"))
        # Alike but where the procedure gives an empty text for decode(0,1,'') and a radix of 0
        # for text and binary columns, which odbcinfo answers with NULL.
        alike = lambda rows: [r[1:9] + r[10:11] for r in rows]
        self.assertEqual(alike(by_call), alike(by_select))
        self.assertEqual({r[9] for r in by_call if r[4] in ("12", "-3")}, {"0"})
        got = {r[3]: r[4:11] for r in by_call}
        self.assertEqual(got["oid"], ("4", "integer", "10", "4", "0", "10", "0"))
        self.assertEqual(got["tag"], ("12", "varchar", "255", "255", None, "0", "0"))
        self.assertEqual(got["length"], ("6", "float", "15", "8", None, "10", "1"))
        self.assertEqual(got["wallthickness"], ("7", "real", "7", "4", None, "10", "1"))
        self.assertEqual(got["insulated"], ("5", "smallint", "5", "2", "0", "10", "1"))

    def test_statistics(self):
        names = lambda cols: [n.upper() for n, _ in cols]
        cols, rows = self.run_catalog(lambda h: odbc.SQLStatistics(h, None, 0, b"davavo", SQL_NTS, b"pipe", SQL_NTS, 1, 0))
        self.assertEqual(names(cols), STATISTICS_NAMES)
        self.assertEqual(rows, [(None, "davavo", "pipe", None, None, None, "0", None, None, None, None, None)])
        cols, rows = self.run_catalog(lambda h: odbc.SQLStatistics(h, None, 0, b"DAVAVO", SQL_NTS, b"systables", SQL_NTS, 0, 1))
        self.assertEqual(rows[0][2:4], ("systables", None))
        self.assertEqual([r[2:10] for r in rows[1:]], [("systables", "0", "davavo", "systblidx", "3", "1", "tbl", "A")])
        for unique, accuracy, state in [(2, 0, "S1100"), (0, 2, "S1101")]:
            with self.subTest(unique=unique, accuracy=accuracy):
                self.assertEqual(self.refused(lambda h: odbc.SQLStatistics(h, None, 0, b"davavo", SQL_NTS, b"pipe", SQL_NTS, unique, accuracy)), state)

    def test_special_columns(self):
        call = lambda kind, scope=0, nullable=0: lambda h: odbc.SQLSpecialColumns(
            h, kind, None, 0, b"davavo", SQL_NTS, b"PIPE", SQL_NTS, scope, nullable)
        cols, rows = self.run_catalog(call(1))
        self.assertEqual([n.upper() for n, _ in cols], SPECIAL_NAMES)
        self.assertEqual(rows, [("2", "rowid", "1", "character", "18", "18", "1", "2")])
        cols, rows = self.run_catalog(call(2))   # SQL_ROWVER: none
        self.assertEqual([n.upper() for n, _ in cols], SPECIAL_NAMES)
        self.assertEqual(rows, [])
        for c, state in [(call(3), "S1097"), (call(1, scope=3), "S1098"), (call(1, nullable=2), "S1099")]:
            self.assertEqual(self.refused(c), state)

    def test_procedures(self):
        call = lambda owner=None, name=None: lambda h: odbc.SQLProcedures(h, None, 0, *arg(owner), *arg(name))
        cases = [
            (None, None, PROCEDURES),
            ("DAVAVO", "sql%", PROCEDURES),
            ("davavo", "sqlt_bles", ["sqltables"]),
            ("davavo", "sqlcolumns", ["sqlcolumns"]),
            ("nobody", "%", []),
            ("davavo", "sql'proc", []),
        ]
        for owner, name, want in cases:
            with self.subTest(owner=owner, name=name):
                cols, rows = self.run_catalog(call(owner, name))
                self.assertEqual(cols, PROCEDURES_COLS)
                self.assertEqual([r[2] for r in rows], want)
        _, rows = self.run_catalog(call("davavo", "sqlcolumns"))
        self.assertEqual(rows, [("", "davavo", "sqlcolumns", "8", "0", "1", "Returns info about columns of a table")])

    def test_procedure_columns(self):
        call = lambda owner, name, column: lambda h: odbc.SQLProcedureColumns(
            h, None, 0, *arg(owner), *arg(name), *arg(column))
        cols, rows = self.run_catalog(call(None, "sqltables", None))
        self.assertEqual([n for n, _ in cols], PROCEDURE_COLUMNS_NAMES)
        self.assertEqual(len(rows), 11)   # six inputs, five result columns
        self.assertEqual(rows[0], ("", "davavo", "sqltables", "TBL_QUALIFIER", "2", "12", "varchar", "32", "32",
                                   "0", "0", "1", "In - Qualifier of the table"))
        self.assertEqual([r[3] for r in rows if r[4] == "4"],
                         ["TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "TABLE_TYPE", "REMARKS"])
        _, rows = self.run_catalog(call("davavo", "sql%", "NUM\\_%"))
        self.assertEqual([(r[2], r[3]) for r in rows],
                         [("sqlproc", c) for c in ("NUM_INPUT_PARAMS", "NUM_OUTPUT_PARAMS", "NUM_RESULT_SETS")])
        _, rows = self.run_catalog(call("davavo", "sqlprocedurecols", "%"))
        self.assertEqual(len(rows), 21)

    def test_argument_errors(self):
        cases = [
            ("tables qualifier", self.tables("davavo", "pipe", qualifier="plant"), "S1C00"),
            ("columns qualifier", self.columns("davavo", "pipe", qualifier="plant"), "S1C00"),
            ("statistics qualifier", lambda h: odbc.SQLStatistics(h, b"q", SQL_NTS, b"davavo", SQL_NTS, b"pipe", SQL_NTS, 1, 0), "S1C00"),
            ("special qualifier", lambda h: odbc.SQLSpecialColumns(h, 1, b"q", 1, b"davavo", SQL_NTS, b"pipe", SQL_NTS, 0, 0), "S1C00"),
            ("procedures qualifier", lambda h: odbc.SQLProcedures(h, b"q", 1, None, 0, None, 0), "S1C00"),
            ("procedure columns qualifier", lambda h: odbc.SQLProcedureColumns(h, b"q", 1, None, 0, None, 0, None, 0), "S1C00"),
            ("tables long", self.tables("davavo", LONG), "S1090"),
            ("columns long", self.columns("davavo", "pipe", LONG), "S1090"),
            ("procedures long", lambda h: odbc.SQLProcedures(h, None, 0, None, 0, LONG.encode(), SQL_NTS), "S1090"),
            ("negative length", lambda h: odbc.SQLTables(h, None, 0, b"davavo", -5, None, 0, None, 0), "S1090"),
        ]
        for what, call, state in cases:
            with self.subTest(what):
                self.assertEqual(self.refused(call), state)
        # 32 characters and escapes beside them are within the limit.
        self.run_catalog(self.tables(None, "p" * 31 + "\\_"))

    def test_type_info(self):
        cols, rows = self.run_catalog(lambda h: odbc.SQLGetTypeInfo(h, 0))
        self.assertEqual([n.upper() for n, _ in cols][:3], ["TYPE_NAME", "DATA_TYPE", "PRECISION"])
        types = [int(r[1]) for r in rows]
        self.assertEqual(types, sorted(types))
        self.assertEqual({-7, -6, -5, -4, -3, -2, -1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, set(types))
        _, rows = self.run_catalog(lambda h: odbc.SQLGetTypeInfo(h, 8))   # SQL_DOUBLE
        self.assertEqual([(r[0], r[1]) for r in rows], [("float", "6"), ("float", "8")])

    def test_call_statements(self):
        cases = [
            ("{call sqltables('',0,'davavo',6,'valve',5)}", [(None, "davavo", "valve", "TABLE", None)]),
            ("call sqltables('',0,'davavo',6,'sysindexes',10)", [(None, "davavo", "sysindexes", "SYSTEM TABLE", None)]),
            ("{call sqlcolumns('',0,'davavo',6,'line',4,'%',1)}",
             [("line", c) for c in self.doc["line"][0]]),
            ("{call sqlproc('',0,'%',1,'sql%',4)}", [(p,) for p in PROCEDURES]),
            ("{call sqlprocedurecols('',0,'davavo',6,'sqltables',9,'TBL%',4)}",
             [("sqltables", c) for c in ("TBL_QUALIFIER", "TBL_QUALIFIER_LEN", "TBL_OWNER", "TBL_OWNER_LEN",
                                         "TBL_NAME", "TBL_NAME_LEN")]),
        ]
        for sql, want in cases:
            with self.subTest(sql=sql):
                h = self.stmt()
                self.assertEqual(odbc.SQLExecDirect(h, sql.encode(), SQL_NTS), SQL_SUCCESS, self.state(h))
                rows = self.rows_of(h)
                if "sqltables" in sql and "sqlprocedurecols" not in sql:
                    got = [(r[0] or None, r[1], r[2], r[3], r[4] or None) for r in rows]
                elif "sqlcolumns" in sql:
                    got = [(r[2], r[3]) for r in rows]
                elif "sqlprocedurecols" in sql:
                    got = [(r[2], r[3]) for r in rows]
                else:
                    got = [(r[2],) for r in rows]
                self.assertEqual(got, want)
        h = self.stmt()
        self.assertEqual(odbc.SQLExecDirect(h, b"{call sqltables('',0,'davavo',6,'pipe',3)}", SQL_NTS), SQL_ERROR)
        self.assertIsNotNone(self.state(h))   # a length that is not its text's
        h = self.stmt()
        self.assertEqual(odbc.SQLExecDirect(h, b"{call noproc('',0)}", SQL_NTS), SQL_ERROR)

    def test_call_with_parameter_markers(self):
        h = self.stmt()
        self.assertEqual(odbc.SQLPrepare(h, b"{call sqltables(?,?,?,?,?,?)}", SQL_NTS), SQL_SUCCESS, self.state(h))
        n = S()
        self.assertEqual(odbc.SQLNumParams(h, ctypes.byref(n)), SQL_SUCCESS)
        self.assertEqual(n.value, 6)
        # Each value bound in a buffer of exactly its size: nothing is written beyond it.
        keep = []
        values = [b"", 0, b"davavo", 6, b"nozzle", 6]
        for i, v in enumerate(values):
            if isinstance(v, bytes):
                buf = ctypes.create_string_buffer(v, len(v) + 1)
                ind = SQLLEN(SQL_NTS)
                rc = odbc.SQLBindParameter(h, i + 1, SQL_PARAM_INPUT, SQL_C_CHAR, VARCHAR, 32, 0, buf, len(v) + 1, ctypes.byref(ind))
            else:
                buf, ind = ctypes.c_int16(v), SQLLEN(2)
                rc = odbc.SQLBindParameter(h, i + 1, SQL_PARAM_INPUT, SQL_C_SHORT, SMALLINT, 5, 0, ctypes.byref(buf), 2, ctypes.byref(ind))
            self.assertEqual(rc, SQL_SUCCESS, self.state(h))
            keep.append((buf, ind))
        self.assertEqual(odbc.SQLExecute(h), SQL_SUCCESS, self.state(h))
        rows = self.rows_of(h)
        self.assertEqual([(r[1], r[2], r[3]) for r in rows], [("davavo", "nozzle", "TABLE")])
        self.assertEqual([b.value for b, _ in keep], values)   # the application's values unchanged


if __name__ == "__main__":
    try:
        unittest.main()
    finally:
        _scratch.cleanup()
