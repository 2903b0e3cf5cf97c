// The constraint lookups for data changes over a constraint catalog of the runner: predicate
// texts of check clauses, the foreign-key and referenced-key pairs, and the existence tests.
#include "engine/dict/tests/test_runner.h"

#include "engine/runtime/heap.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// u1.emp (k1, k2) has the primary key emp_pk; u1.dept has dept_pk over (d); u1.ord has the
// foreign keys ord_emp (c1, c2) to emp_pk and ord_dept (c3) to dept_pk; u2.bill has bill_emp
// (e1, e2), which refers to emp_pk as well.
void add_keys(test_runner_t *r) {
    // The cells are owner, table, key, column and position. The second column of ord_emp is added
    // before the first, so a lookup has to order by position to give (c1,c2).
    for (row_t k : std::initializer_list<row_t>{{"u1", "emp", "emp_pk", "k1", "0"},
                                                {"u1", "emp", "emp_pk", "k2", "1"},
                                                {"u1", "dept", "dept_pk", "d", "0"},
                                                {"u1", "ord", "ord_emp", "c2", "1"},
                                                {"u1", "ord", "ord_emp", "c1", "0"},
                                                {"u1", "ord", "ord_dept", "c3", "0"},
                                                {"u2", "bill", "bill_emp", "e1", "0"},
                                                {"u2", "bill", "bill_emp", "e2", "1"}})
        r->add("sys_keycol_usage", k);
    // The referring owner, table and key come first, then the referenced ones.
    r->add("sys_ref_constrs", {"u1", "ord", "ord_emp", "u1", "emp", "emp_pk", "D"});
    r->add("sys_ref_constrs", {"u1", "ord", "ord_dept", "u1", "dept", "dept_pk", "D"});
    r->add("sys_ref_constrs", {"u2", "bill", "bill_emp", "u1", "emp", "emp_pk", "D"});
}

// u1.ord: c1 (clause a > 0, in two pieces), c2 (b < 5) using b, c3 (a + b > 1) using a and b.
void add_checks(test_runner_t *r) {
    // Both the constraints and the two pieces of c1 are added out of order. The first piece ends
    // in a blank because the pieces are joined as they are: "a " and "> 0" give "a > 0".
    for (row_t c : std::initializer_list<row_t>{{"u1", "ord", "c2", "0", "b < 5"},
                                                {"u1", "ord", "c1", "1", "> 0"},
                                                {"u1", "ord", "c1", "0", "a "},
                                                {"u1", "ord", "c3", "0", "a + b > 1"}})
        r->add("sys_chk_constrs", c);
    // c3 has a row for each of its two columns, so an update of a and b meets it twice.
    for (row_t u : std::initializer_list<row_t>{
             {"u1", "ord", "c1", "a"}, {"u1", "ord", "c2", "b"}, {"u1", "ord", "c3", "a"}, {"u1", "ord", "c3", "b"}})
        r->add("sys_chkcol_usage", u);
}

// An updated-column list on the engine heap, released at the end of the scope.
struct cols_t {
    ptr_list_t list{3};
    std::vector<fldinfo_t> flds;
    // The vector gets its full size here and must not grow later: the list keeps pointers to the
    // elements and to the links inside them, and a reallocation would leave these dangling.
    explicit cols_t(std::initializer_list<const char *> names) : flds(names.size()) {
        int i = 0;
        for (const char *n : names) {
            fldinfo_init(&flds[i]);
            ddm_name_copy(flds[i].colname, n, DDM_NAME);
            list.append(&flds[i].link, &flds[i]);
            ++i;
        }
    }
};

// A list of constraint records as "name owner.table (col,col) | ...".
std::string show(const ptr_list_t *list) {
    // A missing list gives "null" and an empty one "", since the lookups tell these two results
    // apart.
    if (!list)
        return "null";
    std::string out;
    pl_iter_t it(*list);
    while (auto *rec = static_cast<const sql_cnstdef_t *>(it.next())) {
        if (!out.empty())
            out += " | ";
        out += rec->info.cnstname;
        // Only records that carry a referenced table show it, as in "dept_pk u1.dept (d)" against
        // "ord_dept (c3)". The key columns are read without a test, so each record must have a
        // column list.
        if (rec->info.reftbl[0])
            out += std::string(" ") + rec->info.refowner + "." + rec->info.reftbl;
        out += " (";
        pl_iter_t c(*rec->info.keycols);
        bool first = true;
        while (auto *f = static_cast<const fldinfo_t *>(c.next())) {
            out += (first ? "" : ",") + std::string(f->colname);
            first = false;
        }
        out += ")";
    }
    return out;
}

// Gives each test a heap of its own and empty constraint tables, and records what the lookups do
// with their cursors. Lists that a test puts into a and b are freed in TearDown; lists held in
// local variables the test must free itself.
class RefCnst : public dict_fixture {
  protected:
    void SetUp() override {
        dict_fixture::SetUp();
        // The lookups take the memory of their lists from the current engine heap, so it is
        // switched before a test calls them, and the previous one is kept for TearDown.
        prev_heap = hm_set_hdl(&heap);
        // A declared table without rows lets the statements compile, so a test adds only the rows
        // it needs.
        for (const char *t : {"sys_ref_constrs", "sys_keycol_usage", "sys_chk_constrs", "sys_chkcol_usage"})
            runner->declare(t);
    }
    // The parameters of each open of a statement, as "a,b,c".
    std::vector<std::string> opened(int number) const {
        // The result follows the order of the calls, so a test can check both how often a
        // statement was opened and with which values.
        std::vector<std::string> out;
        for (const auto &c : runner->calls)
            if (c.op == "open" && c.number == number) {
                std::string s;
                for (const auto &p : c.params)
                    s += (s.empty() ? "" : ",") + p.value_or("NULL");
                out.push_back(s);
            }
        return out;
    }
    void balanced() const {
        int opens = 0, closes = 0;
        for (const auto &c : runner->calls) {
            // An open that is made to fail leaves no cursor to close and is not counted. The test
            // is made against fail_open as it stands now, for all opens of that number: an entry
            // must stay set until this check, and must not be set for a statement that was opened
            // successfully earlier in the test.
            opens += c.op == "open" && !runner->fail_open.count(c.number);
            // A close that reports a failure counts as a close too.
            closes += c.op == "close";
        }
        EXPECT_EQ(opens, closes) << "every cursor is closed";
        EXPECT_EQ(ssm_internal_depth, 0);
    }
    void TearDown() override {
        // The lists go before the heap is switched back, as they were allocated from it. Tests
        // that never fill a or b pass null here.
        ddm_free_cnstrlist(a);
        ddm_free_cnstrlist(b);
        hm_set_hdl(prev_heap);
        dict_fixture::TearDown();
    }
    ptr_list_t *a = nullptr, *b = nullptr;
    hm_hdl_t heap{1};
    hm_hdl_t *prev_heap = nullptr;
};

TEST_F(RefCnst, ExistenceTestsOfTablesAndKeys) {
    add_keys(runner);
    status_t st;
    ddm_chk_references(st, "u1", "emp");
    EXPECT_EQ(st, ST_KEY_REFERENCED);
    // The reference has a direction: ord has foreign keys of its own, but only the table whose key
    // is referred to is reported.
    ddm_chk_references(st, "u1", "ord");
    EXPECT_EQ(st, ST_OK) << "ord refers to others, nobody to it";
    ddm_chk_refrec(st, "u1", "emp", "emp_pk");
    EXPECT_EQ(st, ST_KEY_REFERENCED);
    // The test goes down to the key: emp is referenced through emp_pk, and emp_uk is still free.
    ddm_chk_refrec(st, "u1", "emp", "emp_uk");
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(opened(1085), (std::vector<std::string>{"u1,emp", "u1,ord"}));
    EXPECT_EQ(opened(1098), (std::vector<std::string>{"u1,emp,emp_pk", "u1,emp,emp_uk"}));
    balanced();
}

TEST_F(RefCnst, ExistenceTestsAnswerTheFailingStep) {
    add_keys(runner);
    status_t st;
    // A failed open is passed on with its own status, and so is a failed fetch below.
    runner->fail_open[1085] = -20005;
    ddm_chk_references(st, "u1", "emp");
    EXPECT_EQ(st, -20005);
    runner->fail_fetch[1098] = {1, -20099};
    ddm_chk_refrec(st, "u1", "emp", "emp_pk");
    EXPECT_EQ(st, -20099) << "a failed fetch is the answer, not a count";
    // Without this the fetch would fail first, and the status of the close could not be seen.
    runner->fail_fetch.clear();
    runner->fail_close[1098] = -20098;
    ddm_chk_refrec(st, "u1", "emp", "emp_pk");
    // Unlike open and fetch, the close does not pass on its own code: -20098 becomes -1.
    EXPECT_EQ(st, -1) << "the close's failure";
    balanced();
}

TEST_F(RefCnst, CheckClausesOfAnInsert) {
    add_checks(runner);
    char text[200];
    status_t st;
    ddm_get_inschkclause(st, "u1", "ord", text, sizeof text);
    EXPECT_EQ(st, ST_OK);
    EXPECT_STREQ(text, "(a > 0 and b < 5 and a + b > 1)")
        << "clauses in name order, pieces joined without separator, one pair of parentheses";
    EXPECT_EQ(opened(1086), (std::vector<std::string>{"u1,ord"}));

    // The filling shows that the empty result is written as a terminated string and not just left
    // out.
    std::memset(text, 'x', sizeof text);
    ddm_get_inschkclause(st, "u1", "emp", text, sizeof text);
    EXPECT_EQ(st, ST_OK);
    EXPECT_STREQ(text, "") << "no check constraint";
    balanced();
}

TEST_F(RefCnst, CheckClauseLimitOfTheBuffer) {
    runner->add("sys_chk_constrs", {"u1", "t", "c1", "0", "abcdefgh"});
    // The check compares the opening parenthesis and the clause, 1 + 8 = 9, with the size less 2.
    // Size 12 is the first to pass, 9 being below 10, although the finished text with its
    // terminator takes 11 bytes.
    struct {
        int size;
        status_t st;
        const char *text;
    } cases[] = {
        {10, ST_INTERNAL, ""}, // 1 + 8 = 9 >= 8
        {11, ST_INTERNAL, ""}, // 9 >= 9
        {12, ST_OK, "(abcdefgh)"},
    };
    for (const auto &c : cases) {
        // Eight extra bytes behind the stated size hold a mark, so a write past the end is noticed
        // without leaving the vector.
        std::vector<char> buffer(c.size + 8, '#');
        status_t st;
        ddm_get_inschkclause(st, "u1", "t", buffer.data(), static_cast<std::int16_t>(c.size));
        EXPECT_EQ(st, c.st) << "size " << c.size;
        if (c.st == ST_OK) {
            EXPECT_STREQ(buffer.data(), c.text);
        }
        for (int i = c.size; i < c.size + 8; ++i)
            EXPECT_EQ(buffer[i], '#') << "size " << c.size << ": written past the buffer at " << i;
    }
    // Every clause of a long text is checked: 101 clauses of 195 characters (20,196 with the
    // parentheses and " and ") do not pass a buffer of 20,000.
    runner->forget();
    // Numbering from 1000 gives names of equal length, c1000 to c1100, so name order and insertion
    // order are the same.
    for (int i = 0; i < 101; ++i)
        runner->add("sys_chk_constrs", {"u1", "w", "c" + std::to_string(1000 + i), "0", std::string(195, 'q')});
    std::vector<char> big(20008, '#');
    status_t st;
    // The stated size is 20,000, so the last eight bytes of the vector serve as the marked area
    // again.
    ddm_get_inschkclause(st, "u1", "w", big.data(), 20000);
    EXPECT_EQ(st, ST_INTERNAL);
    for (int i = 20000; i < 20008; ++i)
        EXPECT_EQ(big[i], '#');
    balanced();
}

TEST_F(RefCnst, CheckClausesOfAnUpdateTakeEachConstraintOnce) {
    add_checks(runner);
    char text[200];
    status_t st;
    // The order of this list decides the order of the clauses: column a brings c1 and c3, then b
    // brings c2, and c3 is passed over as already taken.
    cols_t ab({"a", "b"});
    ddm_get_updchkclause(st, "u1", "ord", text, &ab.list, sizeof text);
    EXPECT_EQ(st, ST_OK);
    EXPECT_STREQ(text, "(a > 0 and a + b > 1 and b < 5)") << "c3 uses both columns, taken once";
    // The statement is opened once for each updated column, with the column as its last parameter.
    EXPECT_EQ(opened(1087), (std::vector<std::string>{"u1,ord,a", "u1,ord,b"}));

    cols_t b({"b"});
    ddm_get_updchkclause(st, "u1", "ord", text, &b.list, sizeof text);
    EXPECT_STREQ(text, "(b < 5 and a + b > 1)");
    cols_t z({"z"});
    // An update that touches no checked column gets an empty text and ST_OK, just like a table
    // without check constraints.
    ddm_get_updchkclause(st, "u1", "ord", text, &z.list, sizeof text);
    EXPECT_EQ(st, ST_OK);
    EXPECT_STREQ(text, "");

    runner->fail_fetch[1087] = {1, -20077};
    ddm_get_updchkclause(st, "u1", "ord", text, &ab.list, sizeof text);
    EXPECT_EQ(st, -20077);
    balanced();
}

TEST_F(RefCnst, ForeignKeysOfAnInsert) {
    add_keys(runner);
    status_t st;
    // The first list receives the foreign keys and the second the keys they refer to. Entries at
    // the same place belong together, and so do the columns within them: c1 with k1, c2 with k2.
    ddm_get_insfrncnstrs(st, "u1", "ord", &a, &b);
    ASSERT_EQ(st, ST_OK);
    EXPECT_EQ(show(a), "ord_dept (c3) | ord_emp (c1,c2)");
    EXPECT_EQ(show(b), "dept_pk u1.dept (d) | emp_pk u1.emp (k1,k2)") << "the composite key pairs by position";
    EXPECT_EQ(opened(1088), (std::vector<std::string>{"u1,ord,u1,ord"}));

    // New pointers are used because a and b still own the lists from above; overwriting them would
    // lose those.
    ptr_list_t *c = nullptr, *d = nullptr;
    ddm_get_insfrncnstrs(st, "u1", "emp", &c, &d);
    // An insert lookup for a table without foreign keys is an error, while the update lookup
    // answers ST_OK, so it should be called only for a table known to have one.
    EXPECT_EQ(st, ST_INTERNAL) << "no foreign key";
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(d, nullptr);
    balanced();
}

TEST_F(RefCnst, ForeignKeysOfAnUpdate) {
    add_keys(runner);
    status_t st;
    // c2 leads to ord_emp, c1 leads to it again and adds nothing, and c3 leads to ord_dept. The
    // records therefore follow the updated columns and not the key names, as they do for an
    // insert.
    cols_t cols({"c2", "c1", "c3"});
    ddm_get_updfrncnstrs(st, "u1", "ord", &cols.list, &a, &b);
    ASSERT_EQ(st, ST_OK);
    EXPECT_EQ(show(a), "ord_emp (c1,c2) | ord_dept (c3)") << "ord_emp once for c2 and c1";
    EXPECT_EQ(show(b), "emp_pk u1.emp (k1,k2) | dept_pk u1.dept (d)");
    EXPECT_EQ(opened(1089), (std::vector<std::string>{"u1,ord,u1,ord,u1,ord,c2", "u1,ord,u1,ord,u1,ord,c1",
                                                      "u1,ord,u1,ord,u1,ord,c3"}));
    ptr_list_t *c = nullptr, *d = nullptr;
    cols_t none({"x"});
    ddm_get_updfrncnstrs(st, "u1", "ord", &none.list, &c, &d);
    // Both lists stay null here, so a caller must test the pointers and not only the status.
    EXPECT_EQ(st, ST_OK) << "no foreign key over the column is no error";
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(d, nullptr);
    balanced();
}

TEST_F(RefCnst, ReferencedKeysOfAnUpdateAndADelete) {
    add_keys(runner);
    // A second foreign key of ord that refers to emp_pk gets its own pair.
    runner->add("sys_keycol_usage", {"u1", "ord", "ord_emp2", "c4", "0"});
    runner->add("sys_keycol_usage", {"u1", "ord", "ord_emp2", "c5", "1"});
    // With this row emp_pk is referenced three times, twice from the same table, so the pairs have
    // to be told apart by key and not by table.
    runner->add("sys_ref_constrs", {"u1", "ord", "ord_emp2", "u1", "emp", "emp_pk", "D"});
    status_t st;
    cols_t k({"k2"});
    ddm_get_updprmcnstrs(st, "u1", "emp", &k.list, &a, &b);
    ASSERT_EQ(st, ST_OK);
    // The referenced key is repeated for each key that refers to it, which keeps both lists
    // equally long. It appears with all its columns although only k2 is updated.
    EXPECT_EQ(show(a), "emp_pk (k1,k2) | emp_pk (k1,k2) | emp_pk (k1,k2)");
    EXPECT_EQ(show(b), "ord_emp u1.ord (c1,c2) | ord_emp2 u1.ord (c4,c5) | bill_emp u2.bill (e1,e2)")
        << "in the order of the referring owner, table and key";
    EXPECT_EQ(opened(1090), (std::vector<std::string>{"u1,emp,u1,emp,u1,emp,k2"}));

    ptr_list_t *c = nullptr, *d = nullptr;
    cols_t twice({"k1", "k2"});
    ddm_get_updprmcnstrs(st, "u1", "emp", &twice.list, &c, &d);
    // Two updated columns times three referring keys make 6. Repeats are kept here, unlike in the
    // foreign-key lookup for an update.
    EXPECT_EQ(c->count(), 6) << "listed once per updated column of the key";
    // The next lookup sets both pointers anew, so the lists must be released before it.
    ddm_free_cnstrlist(c);
    ddm_free_cnstrlist(d);
    cols_t other({"name"});
    ddm_get_updprmcnstrs(st, "u1", "emp", &other.list, &c, &d);
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(d, nullptr);

    // A delete affects whole rows, so this lookup takes no column list.
    ddm_get_delprmcnstrs(st, "u1", "dept", &c, &d);
    ASSERT_EQ(st, ST_OK);
    EXPECT_EQ(show(c), "dept_pk (d)");
    EXPECT_EQ(show(d), "ord_dept u1.ord (c3)");
    ddm_free_cnstrlist(c);
    ddm_free_cnstrlist(d);
    ddm_get_delprmcnstrs(st, "u1", "ord", &c, &d);
    EXPECT_EQ(st, ST_OK);
    // Where the update lookup leaves null, the delete lookup hands out lists without entries, and
    // the caller has to free them all the same.
    ASSERT_NE(c, nullptr) << "two empty lists";
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(c->count() + d->count(), 0);
    ddm_free_cnstrlist(c);
    ddm_free_cnstrlist(d);
    EXPECT_EQ(opened(1091), (std::vector<std::string>{"u1,dept,u1,dept", "u1,ord,u1,ord"}));
    balanced();
}

TEST_F(RefCnst, FailuresHandNothingOut) {
    add_keys(runner);
    status_t st;
    runner->fail_fetch[1088] = {1, -20066};
    ddm_get_insfrncnstrs(st, "u1", "ord", &a, &b);
    EXPECT_EQ(st, -20066);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    // The close comes after the rows have been read, so this covers a failure at a point where
    // records may already exist; the caller still gets null pointers.
    runner->fail_close[1091] = -20065;
    ddm_get_delprmcnstrs(st, "u1", "emp", &a, &b);
    EXPECT_EQ(st, -1);
    EXPECT_EQ(a, nullptr);
    cols_t cols({"c1", "c3"});
    // This entry stays set to the end, since the final count of opens relies on it. It does not
    // disturb the loop below, which runs another statement.
    runner->fail_open[1089] = -20005;
    ddm_get_updfrncnstrs(st, "u1", "ord", &cols.list, &a, &b);
    EXPECT_EQ(st, -20005);
    EXPECT_EQ(a, nullptr);
    // An allocation that fails ends the lookup with -20001.
    runner->fail_close.clear();
    int refused = 0;
    // Each round lets one more allocation through, which moves the failure from the first
    // allocation step by step towards the end, until the lookup succeeds.
    for (int n = 0; n < 12; ++n) {
        ddm_fail_allocs_after(n);
        ptr_list_t *c = nullptr, *d = nullptr;
        ddm_get_delprmcnstrs(st, "u1", "emp", &c, &d);
        // The limit is lifted directly after the lookup, before anything else is done with the
        // result.
        ddm_fail_allocs_after(-1);
        if (st == ST_OK) {
            ddm_free_cnstrlist(c);
            ddm_free_cnstrlist(d);
            continue;
        }
        ++refused;
        EXPECT_EQ(st, ST_NOMEM) << n;
        EXPECT_EQ(c, nullptr);
    }
    // More than five refusals mean that the lookup makes at least six allocations, so the failure
    // has been tried at several stages and not only at the first.
    EXPECT_GT(refused, 5) << "lists, records and column descriptors each failed once";
    balanced();
}

TEST_F(RefCnst, WithoutTheConstraintTablesTheLookupsFail) {
    // Only the base fixture is restarted, which passes over the declarations in this class's own
    // SetUp. The heap stays switched, and the regular TearDown later ends this second start.
    dict_fixture::TearDown();
    dict_fixture::SetUp(); // nothing declared
    status_t st;
    ddm_chk_references(st, "u1", "emp");
    EXPECT_EQ(st, ST_TBL_NOTFOUND);
    char text[40];
    ddm_get_inschkclause(st, "u1", "emp", text, sizeof text);
    EXPECT_EQ(st, ST_TBL_NOTFOUND);
    ddm_get_insfrncnstrs(st, "u1", "emp", &a, &b);
    EXPECT_EQ(st, ST_TBL_NOTFOUND);
    // A statement that cannot be compiled leaves the caller's list pointers null too.
    EXPECT_EQ(a, nullptr);
}

} // namespace
