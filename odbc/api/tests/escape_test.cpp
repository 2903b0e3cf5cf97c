// The ODBC escape clauses and the text classes.
#include "odbc/api/escape.h"

#include <gtest/gtest.h>

#include <string>

TEST(Escape, RewritesInPlaceKeepingTheLength) {
    // Braces, vendor wrappers and clause keywords become blanks, one for one: "{d " turns into
    // three blanks and "}" into one, which is what lets the rewriting happen in place. The class
    // is 1 for a select, 2 for a call, 3 for a commit, 4 for a rollback and 0 for the rest.
    const struct {
        const char *in;
        const char *out; // null: refused with -21
        int markers;
        int cls;
    } cases[] = {
        {"select * from t where d = {d '2024-01-02'}", "select * from t where d =    '2024-01-02' ", 0, 1},
        {"select {fn ucase(a)} from t", "select     ucase(a)  from t", 0, 1},
        {"{ts '2024-01-02 10:00:00'}", "    '2024-01-02 10:00:00' ", 0, 0},
        {"{t '10:00:00'}", "   '10:00:00' ", 0, 0},
        {"{call p(?, ?)}", " call p(?, ?) ", 2, 2},
        {"select a from {oj t left outer join u on t.a = u.a}", "select a from     t left outer join u on t.a = u.a ",
         0, 1},
        {"select a from t where b like 'x%' {escape '\\'}", "select a from t where b like 'x%'  escape '\\' ", 0, 1},
        {"select '?', \"?\" from t where a = ?", "select '?', \"?\" from t where a = ?", 1, 1},
        {"select --(*vendor(Microsoft),product(ODBC) fn ucase(a)*)-- from t",
         "select                                        ucase(a)     from t", 0, 1},
        {"  (select 1)", "  (select 1)", 0, 1},
        {"selected", "selected", 0, 0}, // a whole word only
        {"select*from t", "select*from t", 0, 1},
        {"COMMIT", "COMMIT", 0, 3},
        {"rollback work", "rollback work", 0, 4},
        {"  Commit  Work  ", "  Commit  Work  ", 0, 3},
        {"\nROLLBACK\t", "\nROLLBACK\t", 0, 4},
        {"commit work now", "commit work now", 0, 0}, // the parser's syntax error
        {"rollback to nosuch", "rollback to nosuch", 0, 0},
        {"commitfoo", "commitfoo", 0, 0},
        {"rollbackwork", "rollbackwork", 0, 0},
        {"commit workx", "commit workx", 0, 0},
        {"commit;", "commit;", 0, 0},
        {"(commit)", "(commit)", 0, 0},
        // An unclosed quote is the parser's to report, with what came before it rewritten.
        {"select 'open from t", "select 'open from t", 0, 1},
        {"select ? from t where a = 'x?", "select ? from t where a = 'x?", 1, 1},
        {"select {fn ucase('a)} from t", "select     ucase('a)} from t", 0, 1},
        {"select a } from t", nullptr, 0, 0},
        {"select a *)-- from t", nullptr, 0, 0},
        {"select {x a} from t", nullptr, 0, 0},
        {"select {fn a from t", nullptr, 0, 0},
        {"select {d 2024} from t", nullptr, 0, 0},
        {"select --(*vendor(other),product(odbc) fn a*)-- from t", nullptr, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        std::string text = c.in;
        // Starts at -1, so a count of 0 has to be written by the function.
        int markers = -1;
        // The size leaves the terminator out, so esc_rewrite goes by the length it is given.
        int st = esc_rewrite(text.data(), static_cast<int>(text.size()), &markers);
        if (!c.out) {
            // After a refusal neither the text nor the marker count is looked at; callers cannot
            // count on their state.
            EXPECT_EQ(st, -21);
            continue;
        }
        ASSERT_EQ(st, 0);
        EXPECT_EQ(text, c.out);
        EXPECT_EQ(markers, c.markers);
        // The class is taken from the rewritten text, where the braces are gone: "{call p(?, ?)}"
        // is classified as " call p(?, ?) ".
        EXPECT_EQ(stmt_classify(text.c_str()), c.cls);
    }
}
