"""isql and iusql (unixODBC's shells) against libZorODBC.so over the sample plant.

Run as: shell_test.py isql|iusql. isql connects with SQLConnect, or with SQLDriverConnect and a
connect string (-k); iusql always connects with SQLDriverConnectW and a string it builds from the
DSN, user and password, talks to the driver through the manager's wide calls, and writes every
character below U+0100 as one byte, so its output is read as Latin-1.
"""
import os
import subprocess
import sys
import tempfile
import unittest

import e2e

HOST = sys.argv.pop(1) if len(sys.argv) > 1 else "isql"
OUTPUT_ENCODING = "latin-1" if HOST == "iusql" else "utf-8"


class ShellTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="zor-e2e-")
        cls.env = e2e.odbc_config(cls.scratch.name)
        cls.tables = e2e.document_rows()

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def run_host(self, sql, *connect):
        """The shell's output for one statement, columns separated by '|', names on the first
        line; connect is the DSN, user and password, or "-k" and a connect string."""
        args = [HOST, "-b", "-v", "-c", "-d|"] + list(connect or ("plant", e2e.USER, "any password"))
        done = subprocess.run(args, input=(sql + "\n").encode("utf-8"), env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        out = done.stdout.decode(OUTPUT_ENCODING)
        self.assertGreaterEqual(done.returncode, 0, out)  # not ended by a signal
        self.assertNotIn("ERROR: AddressSanitizer", out)
        self.assertNotIn("runtime error:", out)
        return out

    def refused(self, cases):
        """Each (statement, SQLSTATE, message, step) fails at that step with that message."""
        for sql, state, text, step in cases:
            with self.subTest(sql=sql):
                out = self.run_host(sql)
                self.assertIn("[Kavora][ODBC Kavora Driver  4.1.0 ][Kavora/SQL] " + text, out)
                if HOST == "isql":
                    self.assertIn("[%s]" % state, out)
                    self.assertIn("Could not SQL" + step, out)

    def rows(self, out):
        lines = [l for l in out.splitlines() if l]
        self.assertTrue(lines, out)
        return lines[0].split("|"), [tuple(l.split("|")) for l in lines[1:]]

    def test_every_table_by_dsn(self):
        for table, (columns, _, rows) in self.tables.items():
            with self.subTest(table=table):
                names, got = self.rows(self.run_host("select * from " + table))
                self.assertEqual(names, columns)
                want = [tuple(e2e.as_text(v) for v in r) for r in rows]
                self.assertEqual(sorted(got), sorted(want))

    def test_help_lists_tables_and_columns(self):
        _, got = self.rows(self.run_host("help"))
        tables = [r[2] for r in got]
        self.assertTrue(set(self.tables) <= set(tables), tables)
        names, got = self.rows(self.run_host("help pipe"))
        self.assertEqual(names[3], "COLUMN_NAME")
        self.assertEqual([r[3] for r in got], self.tables["pipe"][0])

    def test_restriction_and_order(self):
        columns, _, rows = self.tables["pipe"]
        tag, diameter = columns.index("tag"), columns.index("diameter")
        want = sorted((r[tag], e2e.as_text(r[diameter])) for r in rows if r[diameter] > 0.1)
        names, got = self.rows(self.run_host(
            "select tag, diameter from pipe where diameter > 0.1 order by tag"))
        self.assertEqual(names, ["tag", "diameter"])
        self.assertEqual(got, want)

    def test_joins_subqueries_and_set_operations(self):
        sqlite = e2e.sqlite_copy(self.tables)
        for sql, theirs in e2e.JOIN_QUERIES:
            with self.subTest(sql=sql):
                want = sorted(tuple(e2e.as_text(v) for v in r) for r in sqlite.execute(theirs or sql))
                self.assertTrue(want)
                _, got = self.rows(self.run_host(sql))
                self.assertEqual(sorted(got), want)

    @unittest.skipIf(HOST == "iusql", "iusql takes no connect string of its own")
    def test_connect_string(self):
        columns, _, rows = self.tables["equipment"]
        want = [(r[columns.index("vendor")] or "",) for r in rows if r[0] == 4]
        _, got = self.rows(self.run_host("select vendor from equipment where oid = 4",
                                         "-k", "DSN=plant;UID=%s;PWD=x" % e2e.USER))
        self.assertEqual(got, want)

    def test_diagnostics_of_failing_statements(self):
        # isql shows the SQLSTATE as the manager answers an ODBC 2 driver's; iusql only the text.
        cases = [
            ("select nothing from pipe", "S1000", "-20006 Column not found/specified"),
            ("select tag from nowhere", "S0002", "-20005 Table/View/Synonym not found"),
            ("select tag from", "37000", "-20003 Syntax error"),
            ("delete from pipe", "S1000", "-20024 Sorry, operation not implemented yet"),
        ]
        for sql, state, text in cases:
            with self.subTest(sql=sql):
                out = self.run_host(sql)
                self.assertIn("[Kavora][ODBC Kavora Driver  4.1.0 ][Kavora/SQL] " + text, out)
                if HOST == "isql":
                    self.assertIn("[%s]" % state, out)

    def test_definition_statements_are_checked_before_they_run(self):
        # Every check of a definition statement comes first; then its first change is refused:
        # the storage layer's table, index and alteration calls and the writes of the presented
        # catalog tables answer -20024, a statement over a catalog table the storage layer does
        # not present (syscolauth, sysdbauth, sysdblinks) -20005. The catalog stays as it was.
        count = "select count(*) from systables"
        before = self.rows(self.run_host(count))[1]
        tables = self.run_host("select tbl from systables")
        refused = "-20024 Sorry, operation not implemented yet"
        absent = "-20005 Table/View/Synonym not found"
        cases = [
            ("create table pipe (a integer)", "S0001", "-20041 Table/View/Synonym already exists", "Prepare"),
            ("create table t9 (k integr)", "37000", "-20003 Syntax error", "Prepare"),
            ("create table t9 (k char(901))", "S1000", "-20011 Invalid length", "Prepare"),
            ("create table t9 (a integer)", "S1000", "-20049 Keyword used for a name", "Prepare"),
            ("create table t9 (k integer)", "S1000", refused, "Execute"),
            ("create table t9 (k integer not null primary key, n varchar(5) not null default 'x', unique (n))",
             "S1000", refused, "Execute"),
            ("create table t9 (p, q) as select tag, diameter from pipe", "S1000", refused, "Execute"),
            ("drop table nosuch", "S0002", absent, "Prepare"),
            ("drop table pipe", "S1000", refused, "Execute"),  # the storage layer keeps the table
            ("rename nosuch to t9", "S0002", absent, "Prepare"),
            ("rename pipe to t9", "S1000", refused, "Execute"),
            ("create view v9 as select nothing from pipe", "S1000", "-20006 Column not found/specified", "Prepare"),
            ("create view pipe as select tag from pipe", "S0001", "-20041 Table/View/Synonym already exists", "Execute"),
            ("create view v9 as select tag from pipe", "S1000", refused, "Execute"),
            ("drop view nosuch", "S0002", absent, "Prepare"),
            ("create synonym s9 for nosuch", "S0002", absent, "Prepare"),
            ("create synonym s9 for pipe", "S1000", refused, "Execute"),
            ("create public synonym ps9 for pipe", "S1000", refused, "Execute"),
            ("drop synonym nosuch", "S0002", absent, "Execute"),
            ("create database link l9 connect to scott identified by tiger using 'oracle:tcp:h:db'",
             "S0002", absent, "Execute"),
            ("drop database link nosuch", "S1000", "-20095 Database link not found", "Prepare"),
            ("create unique index i9 on nosuch (a)", "S0002", absent, "Prepare"),
            ("create unique index i9 on pipe (tag, diameter desc, line)", "S1000", refused, "Execute"),
            ("drop index nosuch", "S0012", "-20029 Referenced index not found", "Prepare"),
            ("alter table nosuch add (n integer)", "S0002", absent, "Prepare"),
            ("alter table pipe add (n9 integer not null)", "S1000", "-20060 Table not empty", "Execute"),
            ("alter table pipe modify (tag varchar(2))", "S1000", "-20046 Field value not null for some tuples",
             "Execute"),
            ("alter table pipe add (n9 integer)", "S1000", refused, "Execute"),
            ("alter table pipe modify (tag varchar(300))", "S1000", refused, "Execute"),
            ("grant select on nosuch to u2", "S0002", absent, "Prepare"),
            ("grant select on pipe to u2 with grant option", "S1000", refused, "Execute"),
            ("grant update (tag) on pipe to public", "S1000", refused, "Execute"),
            ("grant dba to u2", "S0002", absent, "Execute"),
            ("revoke dba from davavo", "S1000", "-20048 Revoking for self not allowed", "Execute"),
        ]
        self.refused(cases)
        for sql in ("lock table pipe in exclusive mode", "revoke select on pipe from u2"):
            with self.subTest(sql=sql):
                out = self.run_host(sql)
                self.assertNotIn("ERROR", out)  # the lock is the storage's; nothing to revoke
        self.assertEqual(self.rows(self.run_host(count))[1], before)
        self.assertEqual(self.run_host("select tbl from systables"), tables)

    def test_update_statistics_answers_as_the_catalog_allows(self):
        # The statistics tables are not presented and the document's tables have no index:
        # UPDATE STATISTICS of one answers that it has none, of all tables only warns for each,
        # and the catalog stays as it was.
        count = "select count(*) from systables"
        before = self.rows(self.run_host(count))[1]
        tables = self.run_host("select tbl from systables")
        cases = [
            ("update statistics pipe", "37000", "-20003 Syntax error", "Prepare"),
            ("update statistics for nosuch", "S0002", "-20005 Table/View/Synonym not found", "Prepare"),
            ("update statistics for pipe", "S0012", "-20029 Referenced index not found", "Execute"),
        ]
        self.refused(cases)
        out = self.run_host("update statistics")
        self.assertNotIn("ERROR", out)
        self.assertNotIn("Kavora/SQL", out)
        self.assertEqual(self.rows(self.run_host(count))[1], before)
        self.assertEqual(self.run_host("select tbl from systables"), tables)

    def test_output_holds_only_the_rows_and_the_shells_own_lines(self):
        # Every trace switched on, a statement the parser refuses and one over a limit: the
        # driver writes nothing of its own to the host's output, its traces go to the log.
        columns, _, rows = self.tables["pipe"]
        tag, diameter = columns.index("tag"), columns.index("diameter")
        good = "select tag from pipe where diameter > 0.1 order by tag"
        answer = ["tag"] + sorted(r[tag] for r in rows if r[diameter] > 0.1)
        prefix = "[Kavora][ODBC Kavora Driver  4.1.0 ][Kavora/SQL] "
        refused = [("select tag from", "[37000]", "-20003 Syntax error"),
                   ("select '%s' from pipe" % ("x" * 911), "[S1000]",
                    "-20132 Input string too long, limit 910")]
        sql = "\n".join([good] + [s for s, _, _ in refused] + [good])
        want = list(answer)
        for _, state, text in refused:
            want += [(state if HOST == "isql" else "") + prefix + text,
                     "[ISQL]ERROR: Could not SQLPrepare"]
        want += answer
        env = dict(self.env, VOZEVEZIZ="YYYYYYYYYY", QRESQLOUT=self.scratch.name,
                   QRESQLERR=self.scratch.name)
        self.env, saved = env, self.env
        try:
            out = self.run_host(sql)
        finally:
            self.env = saved
        self.assertEqual([l for l in out.splitlines() if l], want)
        with open(os.path.join(self.scratch.name, "sql.log"), encoding="utf-8", errors="replace") as log:
            self.assertIn("SQL PARSER OUTPUT", log.read())

    def test_connection_without_user_is_refused(self):
        env = dict(self.env)
        ini = os.path.join(self.scratch.name, "nouser.ini")
        with open(ini, "w") as f:
            f.write("[nouser]\nDriver = ZorODBC\nHost = localhost\nDatabase = plant\n")
        self.env, saved = dict(env, ODBCINI=ini), self.env
        try:
            out = self.run_host("select tag from pipe", "nouser")
        finally:
            self.env = saved
        self.assertIn("Could not SQLDriverConnect" if HOST == "iusql" else "Could not SQLConnect", out)
        self.assertIn("[Kavora][ODBC Kavora Driver  4.1.0 ] -54 Invalid authorization specification", out)
        if HOST == "isql":
            self.assertIn("[28000]", out)


if __name__ == "__main__":
    unittest.main()
