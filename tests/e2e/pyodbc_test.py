"""Python's pyodbc against libZorODBC.so over the sample plant: an ODBC 3 application with wide
calls, which the manager maps onto the driver's ODBC 2 calls; text in UTF-8 both ways."""
import datetime
import decimal
import os
import tempfile
import unittest

import e2e

_scratch = tempfile.TemporaryDirectory(prefix="zor-e2e-")
os.environ.update(e2e.odbc_config(_scratch.name))  # before the manager reads its configuration

import pyodbc  # noqa: E402


def connect(text="DSN=plant;UID=%s;PWD=any" % e2e.USER, **kw):
    c = pyodbc.connect(text, **kw)
    c.setdecoding(pyodbc.SQL_CHAR, encoding="utf-8")
    c.setdecoding(pyodbc.SQL_WCHAR, encoding="utf-8")
    c.setencoding(encoding="utf-8")
    return c


class PyodbcTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tables = e2e.document_rows()
        cls.cnxn = connect(autocommit=True)

    @classmethod
    def tearDownClass(cls):
        cls.cnxn.close()

    def query(self, sql, *params):
        cur = self.cnxn.cursor()
        cur.execute(sql, *params)
        return [tuple(r) for r in cur.fetchall()]

    def oracle(self, table, column, keep=lambda r: True):
        columns, _, rows = self.tables[table]
        return [r[columns.index(column)] for r in rows if keep(dict(zip(columns, r)))]

    def test_every_column_type(self):
        seen = set()
        for table, (columns, types, rows) in self.tables.items():
            with self.subTest(table=table):
                cur = self.cnxn.cursor()
                cur.execute("select * from " + table)
                self.assertEqual([d[0] for d in cur.description], columns)
                self.assertEqual([d[1] for d in cur.description], [e2e.PYTYPE[t] for t in types])
                got = [tuple(r) for r in cur.fetchall()]
                self.assertEqual(sorted(got, key=lambda r: r[0]), sorted(rows, key=lambda r: r[0]))
                seen.update(types)
        self.assertEqual(seen, set(e2e.PYTYPE))  # the sample holds every member type

    def test_queries_with_parameters(self):
        cases = [
            ("select tag from pipe where diameter > ? and segmentcount < ?", (0.1, 6),
             "pipe", "tag", lambda r: r["diameter"] > 0.1 and (r["segmentcount"] or 99) < 6),
            ("select oid from valve where valvetype = ?", ("gate",),
             "valve", "oid", lambda r: r["valvetype"] == "gate"),
            ("select oid from equipment where vendor = ?", ("Kühltechnik Süd",),
             "equipment", "oid", lambda r: r["vendor"] == "Kühltechnik Süd"),
            ("select oid from valve where lastinspection = ?", (datetime.datetime(2023, 9, 18, 10, 15),),
             "valve", "oid", lambda r: r["lastinspection"] == datetime.datetime(2023, 9, 18, 10, 15)),
            ("select mark from nozzle where equipment = ? and rating >= ?", (3, 300),
             "nozzle", "mark", lambda r: r["equipment"] == 3 and (r["rating"] or 0) >= 300),
            ("select tag from pipe where insulated = ?", (-1,),
             "pipe", "tag", lambda r: r["insulated"] == -1),
        ]
        for sql, params, table, column, keep in cases:
            with self.subTest(sql=sql):
                got = sorted(r[0] for r in self.query(sql, *params))
                self.assertEqual(got, sorted(self.oracle(table, column, keep)))

    def test_catalog_calls(self):
        cur = self.cnxn.cursor()
        names = sorted(r[2] for r in cur.tables())  # ODBC 2 column names
        self.assertTrue(set(self.tables) <= set(names), names)
        self.assertEqual([tuple(r)[1:4] for r in cur.tables(table="pipe", schema="davavo")],
                         [("davavo", "pipe", "TABLE")])
        self.assertEqual([r.column_name for r in cur.columns(table="valve")], self.tables["valve"][0])
        self.assertEqual([r.column_name for r in cur.columns(table="valve", schema="davavo", column="t%")],
                         [c for c in self.tables["valve"][0] if c.startswith("t")])
        self.assertEqual([(r.table_name, r.type) for r in cur.statistics("pipe", schema="davavo")], [("pipe", 0)])
        self.assertEqual([r.column_name for r in cur.rowIdColumns("pipe", schema="davavo")], ["rowid"])
        self.assertEqual([r.procedure_name for r in cur.procedures()],
                         ["sqlproc", "sqlprocedurecols", "sqltables", "sqlcolumns"])
        self.assertEqual(len(cur.procedureColumns(procedure="sqlcolumns").fetchall()), 20)
        self.assertEqual([(r.type_name, r.data_type) for r in cur.getTypeInfo(pyodbc.SQL_DOUBLE)],
                         [("float", 6), ("float", 8)])

    def test_queries_without_parameters(self):
        lengths = [v for v in self.oracle("pipe", "length") if v is not None]
        self.assertEqual(self.query("select count(*), sum(length) from pipe"),
                         [(len(self.tables["pipe"][2]), sum(lengths))])
        self.assertEqual([r[0] for r in self.query("select tag from valve order by tag desc")],
                         sorted(self.oracle("valve", "tag"), reverse=True))

    def test_one_cursor_runs_prepared_and_direct_statements_in_turn(self):
        # A parameterised statement is prepared and executed, the next one runs directly on
        # the same statement handle: it must be described anew.
        cur = self.cnxn.cursor()
        cur.execute("select tag from pipe where diameter > ?", 0.1)
        cur.fetchall()
        cur.execute("select count(*), max(oid) from nozzle")
        self.assertEqual([d[0] for d in cur.description], ["count(*)", "max(oid)"])
        oids = self.oracle("nozzle", "oid")
        self.assertEqual(tuple(cur.fetchone()), (len(oids), max(oids)))

    def test_joins_subqueries_and_set_operations(self):
        sqlite = e2e.sqlite_copy(self.tables)
        for sql, theirs in e2e.JOIN_QUERIES:
            with self.subTest(sql=sql):
                want = sorted(sqlite.execute(theirs or sql).fetchall(), key=repr)
                self.assertTrue(want)
                self.assertEqual(sorted(self.query(sql), key=repr), want)

    def test_connect_strings(self):
        cases = [
            ("DSN=plant;UID=%s;PWD=x" % e2e.USER, None),
            ("DSN=plant;HOST=localhost;DATABASE=plant;UID=DAVAVO;PWD=", None),
            ("DSN=plant", None),  # the user from the data source's "User ID"
            ("DRIVER={ZorODBC};UID=%s" % e2e.USER, "IM007"),
            ("DSN=plant;UID=", "28000"),
            ("DSN=plant;UID=a;UID=b;UID=c;UID=d;UID=e;UID=f;UID=g", "01S00"),
        ]
        for text, state in cases:
            with self.subTest(text=text):
                if state is None:
                    with connect(text) as c:
                        self.assertEqual(c.getinfo(pyodbc.SQL_USER_NAME), e2e.USER)
                        self.assertEqual(c.getinfo(pyodbc.SQL_DATA_SOURCE_NAME), "plant")
                        self.assertEqual(c.getinfo(pyodbc.SQL_DATABASE_NAME), "plant")
                        self.assertEqual(c.getinfo(pyodbc.SQL_SERVER_NAME), "localhost")
                else:
                    with self.assertRaises(pyodbc.Error) as e:
                        connect(text)
                    self.assertEqual(e.exception.args[0], state)

    def test_driver_information(self):
        self.assertEqual(self.cnxn.getinfo(pyodbc.SQL_DBMS_NAME), "Kavora/SQL")
        self.assertEqual(self.cnxn.getinfo(pyodbc.SQL_DRIVER_ODBC_VER), "02.10")
        self.assertEqual(self.cnxn.getinfo(pyodbc.SQL_DBMS_VER), "04.01.0000")

    def test_two_connections_one_after_the_other(self):
        # The engine keeps one transaction for the process; under autocommit a cursor that has
        # read its rows has ended its part, closed or not.
        with connect(autocommit=True) as a, connect(autocommit=True) as b:
            n = len(self.tables["pipe"][2])
            kept = []
            for _ in range(3):
                for c in (a, b, self.cnxn):
                    cur = c.cursor()
                    self.assertEqual(len(cur.execute("select tag from pipe").fetchall()), n)
                    kept.append(cur)  # not closed
            held = a.cursor()
            held.execute("select tag from pipe").fetchone()  # rows left: the transaction stays
            with self.assertRaises(pyodbc.Error) as refused:
                b.cursor().execute("select tag from pipe")
            self.assertIn("25000", str(refused.exception))
            held.close()
            self.assertEqual(len(b.cursor().execute("select tag from pipe").fetchall()), n)

    def test_autocommit_and_transactions(self):
        # The engine keeps one transaction for the process: end the shared connection's before
        # another connection works.
        self.cnxn.commit()
        with connect() as c:  # pyodbc switches autocommit off at connect
            self.assertFalse(c.autocommit)
            cur = c.cursor()
            n = len(self.tables["pipe"][2])
            self.assertEqual(cur.execute("select count(*) from pipe").fetchone()[0], n)
            c.rollback()
            self.assertEqual(cur.execute("select count(*) from pipe").fetchone()[0], n)
            c.commit()
            c.autocommit = True
            self.assertTrue(c.autocommit)
            self.assertEqual(cur.execute("select count(*) from pipe").fetchone()[0], n)
            c.autocommit = False
            c.commit()

    def test_every_scalar_function(self):
        d, ts = "to_date('03/05/2001')", "to_timestamp('2001-03-05 10:20:30')"
        target = "kavora:T:localhost:plant"
        cases = [
            ("abs(-5)", 5), ("add_months(to_date('01/31/2001'), 1)", datetime.date(2001, 2, 28)),
            ("ascii('A')", 65), ("chartorowid('1,2,3,4')", "1,2,3,4"), ("chr(65)", "A"),
            ("concat(tag, '-x')", "P-101A-x"), ("convert('smallint', '42')", 42),
            ('"database"()', target.ljust(33)), ("dayofmonth(%s)" % d, 5),
            ("dayofweek(%s)" % d, 1), ("dayofyear(%s)" % d, 64), ("db_name()", target),
            ("decode(2, 1, 'a', 2, 'b')", "b "), ("greatest(1, 3, 2)", 3), ("hour(%s)" % ts, 10),
            ("ifnull(nullvalue(1), 5)", 5), ("initcap(lower(tag))", "P-101a"),
            ("instr('abcabc', 'bc', 1, 2)", 5), ("last_day(%s)" % d, datetime.date(2001, 3, 31)),
            ("least(1, 3, 2)", 1), ("length(tag)", 6), ("locate('c', 'abcabc', 4)", 6),
            ("lower(tag)", "p-101a"), ("lpad('abc', 6, '*')", "***abc"),
            ("ltrim('xxabc', 'x')", "abc"), ("minute(%s)" % ts, 20), ("month(%s)" % d, 3),
            ("months_between(%s, to_date('01/01/2001'))" % d, 2),
            ("next_day(%s, 'friday')" % d, datetime.date(2001, 3, 9)), ("nullvalue(tag)", None),
            ("nvl(nullvalue(1), 7)", 7), ("object_id('pipe')", 101),
            ("odbcinfo(rtrim('numeric', ' '), 10, 'length')", 12),
            ("prefix('a.b.c', 3, '.')", "b"), ("quarter(%s)" % d, 1),
            ("rowidtochar(chartorowid('1,2,3,4'))", "1,2,3,4".ljust(18)),
            ("rpad('abc', 8, 'xy')", "abcxyxyx"), ("rtrim('abc  ', ' ')", "abc"),
            ("second(%s)" % ts, 30), ("substr(tag, 3, 3)", "101"),
            ("suffix('a.b.c', 1, '.')", "b.c"), ("suser_name()", e2e.USER.ljust(33)),
            ("to_char(%s, 'DD-Mon-YYYY')" % d, "05-Mar-2001"),
            ("to_date('03/05/2001')", datetime.date(2001, 3, 5)),
            ("to_number('12.5')", decimal.Decimal("12.5")),
            ("to_time('10:20:30')", datetime.time(10, 20, 30)),
            (ts, datetime.datetime(2001, 3, 5, 10, 20, 30)),
            ("translate(tag, '01', 'ab')", "P-babA"), ("uid", 0), ("upper(lower(tag))", "P-101A"),
            ("user", e2e.USER), ("user_id('anyone')", 0), ("user_name()", e2e.USER),
            ("week(%s)" % d, 10), ("year(%s)" % d, 2001),
        ]
        for expr, want in cases:
            with self.subTest(expr=expr):
                self.assertEqual(self.query("select %s from equipment where tag = 'P-101A'" % expr),
                                 [(want,)])
        # The clock's functions: today's date and a moment close to now.
        before = datetime.datetime.now().replace(microsecond=0)
        (day, moment, stamp), = self.query("select sysdate, systime, systimestamp from equipment "
                                           "where tag = 'P-101A'")
        after = datetime.datetime.now()
        self.assertTrue(before <= stamp <= after, (before, stamp, after))
        self.assertIn(day, (before.date(), after.date()))
        self.assertIsInstance(moment, datetime.time)

    def test_diagnostics_of_failing_statements(self):
        # The manager gives an ODBC 3 application the ODBC 3 forms of the driver's SQLSTATEs.
        cases = [
            ("select nothing from pipe", "HY000", "-20006 Column not found/specified"),
            ("select tag from nowhere", "42S02", "-20005 Table/View/Synonym not found"),
            ("select tag from", "42000", "-20003 Syntax error"),
            ("delete from pipe", "HY000", "-20024 Sorry, operation not implemented yet"),
        ]
        for sql, state, text in cases:
            with self.subTest(sql=sql):
                with self.assertRaises(pyodbc.Error) as e:
                    self.query(sql)
                self.assertEqual(e.exception.args[0], state)
                self.assertIn("[Kavora][ODBC Kavora Driver  4.1.0 ][Kavora/SQL] " + text,
                              e.exception.args[1])
        self.assertEqual(len(self.query("select tag from pipe")), len(self.tables["pipe"][2]))

    def test_data_changes_are_checked_up_to_the_row_write(self):
        # Document tables refuse the row write (-20024): everything before it runs, the markers
        # take the types of their columns, and the document stays as it was.
        before = self.query("select oid, tag, diameter from pipe order by oid")
        oid = before[0][0]
        cases = [
            ("insert into pipe (oid, tag, diameter) values (?, ?, ?)", (99, "P-99", 0.25)),
            ("update pipe set diameter = ?, segmentcount = ? where oid = ?", (0.75, 3, oid)),
            ("update pipe set tag = ? where diameter > ?", ("X", 0.0)),
            ("delete from pipe where oid = ?", (oid,)),
            ("delete from pipe where tag = ? or diameter < ?", ("P-1", 1.0)),
        ]
        for sql, params in cases:
            with self.subTest(sql=sql):
                with self.assertRaises(pyodbc.Error) as e:
                    self.query(sql, *params)
                self.assertEqual(e.exception.args[0], "HY000")
                self.assertIn("-20024 Sorry, operation not implemented yet", e.exception.args[1])
        cur = self.cnxn.cursor()
        cur.execute("update pipe set diameter = ? where oid = ?", 0.5, -1)  # no row to write
        self.assertEqual(cur.rowcount, 0)
        self.assertEqual(self.query("select oid, tag, diameter from pipe order by oid"), before)

    def test_data_changes_refused_before_any_row(self):
        cases = [
            ("update pipe set tag = null", "23000", "-20016 Null value supplied for a mandatory (not null) column"),
            ("delete from pipe where current of nowhere", "24000", ""),
        ]
        for sql, state, text in cases:
            with self.subTest(sql=sql):
                with self.assertRaises(pyodbc.Error) as e:
                    self.query(sql)
                self.assertEqual(e.exception.args[0], state)
                self.assertIn(text, e.exception.args[1])
        self.assertEqual(len(self.query("select tag from pipe")), len(self.tables["pipe"][2]))


if __name__ == "__main__":
    try:
        unittest.main()
    finally:
        _scratch.cleanup()
