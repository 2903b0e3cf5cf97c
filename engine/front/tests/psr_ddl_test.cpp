// The definition statements beyond the table of statements: the column limit, tables that
// waited for a new one, a catalog without constraint tables, the password of a database link,
// and the constraint checkers' queries.
#include "psr_harness.h"

#include "engine/front/parser/cnstchk.h"
#include "engine/front/parser/grammar/psr_lex.h"
#include "engine/front/parser/grammar/psr_mask.h"
#include "engine/runtime/sqlda.h"
#include "engine/runtime/tests/log_capture.h"

#include <string>

namespace {

class Ddl : public psr_test {
  protected:
    // CREATE TABLE of n integer columns c1 .. cn.
    static std::string columns(int n) {
        std::string sql = "create table t9 (";
        // Only the first column goes without a comma: columns(2) gives "create table t9 (c1 int,
        // c2 int)".
        for (int i = 1; i <= n; ++i)
            sql += (i > 1 ? ", c" : "c") + std::to_string(i) + " int";
        return sql + ")";
    }
};

TEST_F(Ddl, ATableHasAtMost500Columns) {
    // Both sides of the limit are tried: 500 columns still give a statement, 501 give none and
    // leave the reason in ca.sqlcode.
    EXPECT_NE(parse(columns(500)), nullptr) << ca.sqlcode;
    EXPECT_EQ(parse(columns(501)), nullptr);
    EXPECT_EQ(ca.sqlcode, ST_TOO_MANY_FIELDS);
}

TEST_F(Ddl, TablesWaitingForTheNewOneAreUpdatedOnce) {
    ASSERT_NE(parse("create table newt (k integer not null primary key)"), nullptr) << ca.sqlcode;
    EXPECT_EQ(psr_tblstatus_calls, 1);
    ASSERT_NE(parse("create table t9 (k integer not null primary key)"), nullptr) << ca.sqlcode;
    // The counter adds up over the whole test, so a value still at 1 means the second statement
    // made no further call.
    EXPECT_EQ(psr_tblstatus_calls, 1) << "no foreign key waits for t9";
}

// A catalog whose storage presents no constraint tables holds no constraints.
class NoConstraintCatalog : public psr_test {
  protected:
    // The test framework constructs the fixture before it calls SetUp, so the flag is already off
    // when the setup runs.
    NoConstraintCatalog() { constraint_catalog = false; }
};

TEST_F(NoConstraintCatalog, LookupsFindNoConstraint) {
    const struct {
        const char *sql;
        std::string want; // a part of the dump, or "error <code>"
    } cases[] = {
        {"create table t9 (k int, foreign key (k) references nosuch)", "key dummycnstr001"},
        {"create table t9 (d integer references dept)", "error -20103"},
        {"create table newt (k integer not null primary key)", "KEY sys_constraint001 referenced by ()"},
        {"drop index t_idx", "DROP INDEX u1.t_idx ON u1.t"},
        {"alter table emp drop constraint emp_pk", "error -20119"},
    };
    for (const auto &c : cases) {
        std::string got = outcome(c.sql);
        // The expected text is searched for within the outcome, so the rest of a dump may change
        // without breaking the case.
        EXPECT_NE(got.find(c.want), std::string::npos) << c.sql << "\n" << got;
    }
    // The list above also creates newt, which causes one status call when the constraint tables
    // are there; without them the count has to stay at zero.
    EXPECT_EQ(psr_tblstatus_calls, 0);
}

// The password of a link reaches the statement and nothing else: no trace, no dump, no copy
// left behind in the scanner.
TEST_F(Ddl, LinkPasswordIsNeverShown) {
    const std::string good = "create database link l9 connect to scott identified by tiger using 'oracle:tcp:h:db'";
    // The number after "using" stands where the good statement has a string, so the parse breaks
    // after the password has already been read.
    const std::string bad = "create database link l9 connect to scott identified by tiger using 5";
    // The password is 40 equal letters, so the later search for five of them also finds a
    // shortened or partly printed copy.
    const std::string overlong = "create database link l9 connect to scott identified by " + std::string(40, 'p') +
                                 " using 'kavora:a:b:c'";
    sql_cmd_t *stmt = nullptr;
    // Declared outside the block because the log capture ends with it, while the checks come
    // after.
    std::string traced;
    {
        // Tracing and capture both have to be on before the first parse, or the output searched
        // below would miss part of what was written.
        trace_switch trace("Y");
        log_capture_t logs;
        stmt = parse(good);
        // The null check is needed here because the assertion on stmt comes only after the block;
        // a failed parse must not crash the test first.
        if (stmt)
            stmt->print();
        parse(bad);
        parse(overlong);
        traced = logs.trace() + logs.errors();
    }
    // The syntax error is still reported, but with the mask in place of the offending token.
    EXPECT_NE(traced.find("Syntax error: <*****>"), std::string::npos) << traced;
    ASSERT_NE(stmt, nullptr) << ca.sqlcode;
    auto *link = static_cast<sql_crdblink_t *>(stmt);
    // stmt is read after two more parses have run, so the test depends on the statement outliving
    // them.
    EXPECT_STREQ(link->names[2], "scott");
    EXPECT_STREQ(link->names[3], "tiger");
    EXPECT_EQ(traced.find("tiger"), std::string::npos) << traced;
    EXPECT_EQ(traced.find("ppppp"), std::string::npos) << traced;
    // This guards the two searches before it: finding the masked clause proves that the statement
    // text was traced at all, so the missing password is not just the result of an empty log.
    EXPECT_NE(traced.find("identified by *****"), std::string::npos) << traced;
    EXPECT_EQ(psr_dump(stmt).find("tiger"), std::string::npos);
}

TEST_F(Ddl, TheScannerForgetsAPasswordToken) {
    status_t st;
    psr_env_t *saved = nullptr;
    // Opens a parse level by hand, since the scanner is called here without parse(); saved has to
    // go back to psr_uenv at the end.
    psr_senv(st, saved, &ca);
    ASSERT_EQ(st, ST_OK);
    psr_set_input("identified by tiger using");
    psr_value_t v{};
    // Three tokens are read, "identified", "by" and "tiger", so the password is the current token
    // when the loop ends.
    for (int i = 0; i < 3; ++i)
        ZIZ_lex(&v);
    EXPECT_STREQ(psr_lex_text(), "tiger");
    psr_lex_forget_token();
    const char *text = psr_lex_text();
    // The string is built with an explicit length of five so that each byte of the old token is
    // compared; a plain C string comparison would stop at the first zero and miss letters left
    // behind it.
    EXPECT_EQ(std::string(text, 5), std::string(5, '\0'));
    psr_uenv(saved);
}

TEST(PsrMask, ThePasswordAfterIdentifiedBy) {
    // A row with two equal texts has nothing to mask. The rows fix these rules: the keywords match
    // in any case and as whole words, blanks and comments may stand between them, a quoted
    // password is replaced together with its quotes, and the same words inside a string literal
    // are left alone.
    const struct {
        const char *text, *masked;
    } cases[] = {
        {"create database link l connect to u identified by tiger using 'x'",
         "create database link l connect to u identified by ***** using 'x'"},
        {"IDENTIFIED  BY \"Ti ger\" using", "IDENTIFIED  BY ***** using"},
        {"identified /* by */ by tiger", "identified /* by */ by *****"},
        {"identified -- a note\n by 123abc", "identified -- a note\n by *****"},
        {"identified by 'ti''ger' using", "identified by ***** using"},
        {"identified by", "identified by"},
        {"select 'identified by tiger' from t", "select 'identified by tiger' from t"},
        {"select identified, by, x from t", "select identified, by, x from t"},
        {"identified\xa0 by\x80tiger", "identified\xa0 by\x80*****"},
        {"connect to u IdEnTiFiEd By tiger", "connect to u IdEnTiFiEd By *****"},
        {"connect to u identifie by tiger", "connect to u identifie by tiger"},
        {"iidentified by tiger", "iidentified by tiger"},
        {"select tag from pipe where oid = 7", "select tag from pipe where oid = 7"},
        {"x identifi", "x identifi"},
        {"", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(psr_mask_secret(c.text), c.masked) << c.text;
        // The expected answer is derived from the row itself: there is a secret exactly when
        // masking changes the text.
        EXPECT_EQ(psr_has_secret(c.text), std::string(c.text) != c.masked) << c.text;
    }
    // A null text is accepted by both functions and counts as text without a secret.
    EXPECT_EQ(psr_mask_secret(nullptr), "");
    EXPECT_FALSE(psr_has_secret(nullptr));
}

// ---------------------------------------------------------------------------------------------
// Constraint checkers

class Checkers : public psr_test {
  protected:
    // Beyond the defaults of fldinfo_init the fields get only a name, so the column types expected
    // in the tests below cannot come from this list.
    sql_fldlist *keys(std::initializer_list<const char *> names) {
        auto *list = new (on_heap) sql_fldlist(0);
        for (const char *n : names) {
            auto *f = static_cast<fldinfo_t *>(hm_alloc(sizeof(fldinfo_t)));
            fldinfo_init(f);
            ddm_name_copy(f->colname, n, DDM_NAME);
            list->add(f);
        }
        return list;
    }
};

TEST_F(Checkers, ReferentialQueryOverOneAndThreeKeyColumns) {
    // Starting from -1 makes the check meaningful: the constructor has to store ST_OK itself.
    status_t st = -1;
    xec_refcnst_t one(0, 0, "u1", "t", keys({"a"}), st);
    ASSERT_EQ(st, ST_OK);
    // Each condition ends in a blank, the last one too, so the expected text has a trailing space.
    EXPECT_STREQ(one.text, "select 1 from \"u1\".\"t\" where \"a\" = :param0 ");
    xec_refcnst_t three(0, 0, "u1", "t", keys({"a", "b", "c"}), st);
    ASSERT_EQ(st, ST_OK);
    EXPECT_STREQ(three.text, "select 1 from \"u1\".\"t\" where \"a\" = :param0 and \"b\" = :param1 "
                             "and \"c\" = :param2 ");
    ASSERT_NE(three.in, nullptr);
    EXPECT_EQ(three.in->n_used, 3);
    const struct {
        int host, len;
    } entries[] = {{4, 4}, {4, 4}, {1, 11}}; // integer, integer, varchar(10) and its terminator
    // The arrays run in parallel: index i of type, len, data, ind and params belongs to the i-th
    // key column and to :param i in the text.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(three.in->type[i], entries[i].host) << i;
        EXPECT_EQ(three.in->len[i], entries[i].len) << i;
        EXPECT_NE(three.in->data[i], nullptr);
        EXPECT_NE(three.in->ind[i], nullptr);
        // This one is an assertion that stops the test, because the next line reads through the
        // pointer.
        ASSERT_NE(three.params[i], nullptr);
        EXPECT_EQ(three.params[i]->flags & 1, 1);
    }
    ASSERT_NE(three.out, nullptr);
    EXPECT_EQ(three.out->type[0], 4);
    EXPECT_EQ(three.out->len[0], 4);
    ASSERT_NE(three.stmtid, nullptr);
    EXPECT_NE(three.stmtid->tick, 0u);
    // The engine's own parser reads the query, with one parameter per key column.
    EXPECT_NE(parse(three.text), nullptr) << ca.sqlcode;
    EXPECT_EQ(nparams, 3);
}

// Names go into the query as delimited identifiers: a quote in one cannot end it.
TEST_F(Checkers, NamesCannotChangeTheQuery) {
    status_t st = 0;
    std::string out;
    // The capture has to exist before the checker, since the message is printed while the checker
    // is being constructed.
    capture_out cap;
    xec_refcnst_t ref(0, 0, "u1", "t\" where 1 = 1 --", keys({"a"}), st);
    out = cap.text();
    // The quote inside the table name comes out doubled, so the identifier ends only at the quote
    // after the two dashes, and the condition within it remains part of the name.
    EXPECT_STREQ(ref.text, "select 1 from \"u1\".\"t\"\" where 1 = 1 --\" where \"a\" = :param0 ");
    EXPECT_NE(st, ST_OK); // no such table
    EXPECT_EQ(out, "ddm_get_fldid in psr_add_constraint 1\n");
}

TEST_F(Checkers, ACheckQueryThatDoesNotParse) {
    status_t st = 0;
    std::string out;
    sql_fldlist *flds = keys({"a"});
    capture_out cap;
    // The object is placed in memory from hm_alloc and stays there: no destructor runs for it
    // here, unlike the checkers held as local variables in the other tests.
    auto *chk = new (hm_alloc(sizeof(xec_chkcnst_t))) xec_chkcnst_t(0, "select 1 from u1.t where (", "u1", flds, st);
    out = cap.text();
    EXPECT_EQ(st, ST_SYNTAX);
    EXPECT_EQ(out, "Parser failed\n");
    // A failed parse leaves these members null, so code that uses a checker has to look at the
    // status before it follows them.
    EXPECT_EQ(chk->qe, nullptr);
    EXPECT_EQ(chk->in, nullptr);
    EXPECT_EQ(chk->params, nullptr);
}

TEST_F(Checkers, ACheckQueryParsesForTheUser) {
    status_t st = -1;
    // The names in the key list are the columns that the condition uses, a and c, in the order of
    // their appearance.
    xec_chkcnst_t chk(0, "select 1 from u1.t where a > 0 and c <> 'x'", "u1", keys({"a", "c"}), st);
    EXPECT_EQ(st, ST_OK);
    ASSERT_NE(chk.qe, nullptr);
    EXPECT_NE(chk.qe->root, nullptr);
}

} // namespace
