// Authorization: privilege characters, database authority, the privilege decision and its
// caches, and the checks made while the engine runs its own statements.
#include "engine/dict/tests/test_runner.h"

#include "engine/dict/ops/stmtauth.h"
#include "engine/front/model/cmd_ddl.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/status.h"

#include <cstring>
#include <string>

namespace {

// Fixture whose helpers turn grants into catalog rows for the runner. Their argument order follows
// the columns of each table, so it differs: tabauth takes the grantor before the grantee, colauth
// the grantee before the grantor.
class Authorization : public dict_fixture {
  protected:
    // A systabauth row: the seven characters in code order (ins del upd sel ndx alt ref).
    void tabauth(const char *grantor, const char *grantee, const char *owner, const char *tbl, const char *perms) {
        row_t r = {grantor, grantee, owner, tbl};
        // Each privilege becomes its own one-character column, blanks included, so perms must hold
        // at least seven characters. In "   g   " the g stands at index 3, which is select.
        for (int i = 0; i < 7; ++i)
            r.push_back(std::string(1, perms[i]));
        runner->add("systabauth", r);
    }
    void colauth(const char *owner, const char *tbl, const char *col, const char *grantee, const char *grantor,
                 char upd, char ref) {
        runner->add("syscolauth", {owner, tbl, col, grantee, grantor, std::string(1, upd), std::string(1, ref)});
    }
    void dbauth(const char *grantee, char dba, char res) {
        runner->add("sysdbauth", {grantee, std::string(1, dba), std::string(1, res)});
    }
};

} // namespace

TEST(PermMax, TheStrongerCharacterInTheOrderGyStarBlank) {
    struct {
        // The last two cases cover characters outside the order: an unknown one loses to a known
        // one, and two unknown ones give 0xFF, which is no privilege character.
        char a, b, max;
    } cases[] = {
        {'y', 'g', 'g'}, {'g', 'y', 'g'}, {'*', ' ', '*'}, {' ', '*', '*'},
        {'y', '*', 'y'}, {' ', ' ', ' '}, {'x', 'y', 'y'}, {'x', 'z', static_cast<char>(0xFF)},
    };
    for (auto c : cases)
        EXPECT_EQ(perm_max(c.a, c.b), c.max) << c.a << c.b;
}

// The dba character also decides the resource answer when the resource character is blank: erin
// has 'y' and ' ' and gets both. It does not help hank, whose 'x' is outside the known characters.
// davavo has no row and is accepted as the schema owner.
TEST_F(Authorization, DatabaseAuthority) {
    dbauth("erin", 'y', ' ');
    dbauth("fred", ' ', 'y');
    dbauth("gina", ' ', ' ');
    dbauth("hank", 'y', 'x');
    struct {
        const char *user;
        bool dba, resource;
    } cases[] = {
        {"davavo", true, true}, {"erin", true, true},  {"fred", false, true},
        {"gina", false, false}, {"hank", true, false}, {"nobody", false, false},
    };
    for (auto c : cases) {
        EXPECT_EQ(auth_isdba(c.user, 0), c.dba) << c.user;
        EXPECT_EQ(auth_isresource(c.user, 0), c.resource) << c.user;
    }
    char dba, res;
    status_t st;
    // The direct read reports a missing row as ST_NODATA, which the two yes-or-no calls above can
    // only show as false.
    auth_dba_seluser(st, "nobody", dba, res);
    EXPECT_EQ(st, ST_NODATA);
}

// No helper or declare call comes first here, on purpose: either would present sysdbauth. The
// failing read must end in a plain no for erin, while davavo does not depend on the table.
TEST_F(Authorization, WithoutItsCatalogTableNobodyButTheSchemaOwnerIsDba) {
    EXPECT_TRUE(auth_isdba("davavo", 0));
    EXPECT_FALSE(auth_isdba("erin", 0)) << "sysdbauth is not presented";
    EXPECT_FALSE(auth_isresource("erin", 0));
}

// The privilege decision over the synthesised systabauth (public may select every table) and
// fixture rows.
TEST_F(Authorization, ThePrivilegeDecisionTable) {
    dbauth("erin", 'y', ' ');
    tabauth("bob", "public", "bob", "gt", "   g   "); // public holds select with grant option
    tabauth("bob", "carol", "bob", "bt", "   y   ");
    tabauth("dan", "carol", "bob", "bt", "   g   "); // a second grantor's g
    tabauth("bob", "dave", "bob", "ct", "  *   *");  // update and references on columns
    // The '*' in dave's table row sends the decision to these rows, one per column: c1 has update
    // only, c2 references only, c3 both with grant option. A column such as c9 has no row and is
    // refused.
    colauth("bob", "ct", "c1", "dave", "bob", 'y', ' ');
    colauth("bob", "ct", "c2", "dave", "bob", ' ', 'y');
    colauth("bob", "ct", "c3", "dave", "bob", 'g', 'g');
    tabauth("bob", "ivy", "bob", "xt", "   x   "); // a character outside "gy* "
    tabauth("bob", "bob", "bob", "bv", "   y   "); // the owner's own row on a view
    // One call of auth_check and its expected outcome. The rows are independent of each other, so
    // new cases can be added in any place as long as the catalog rows above are left as they are.
    struct case_t {
        const char *user, *owner, *tbl, *col;
        int code;
        int view;
        bool allowed;
        int grant; // -1: no grant byte asked
    } cases[] = {
        {"davavo", "bob", "bt", nullptr, AUTH_DELETE, 1, true, 1}, // the schema owner, also on a view
        {"erin", "bob", "bt", nullptr, AUTH_ALTER, 0, true, 1},    // a DBA
        {"bob", "bob", "bt", nullptr, AUTH_ALTER, 0, true, 1},     // the owner of a base table
        {"bob", "bob", "bv", nullptr, AUTH_ALTER, 1, false, -1},   // of a view: only through rows
        {"bob", "bob", "bv", nullptr, AUTH_SELECT, 1, true, 0},
        {"alice", "davavo", "pipe", nullptr, AUTH_SELECT, 0, true, -1}, // public "y"
        {"alice", "davavo", "pipe", nullptr, AUTH_SELECT, 0, true, 0},  // ... without grant option
        {"alice", "davavo", "pipe", nullptr, AUTH_INSERT, 0, false, -1},
        {"alice", "bob", "gt", nullptr, AUTH_SELECT, 0, true, 1}, // public "g"
        {"carol", "bob", "bt", nullptr, AUTH_SELECT, 0, true, 1}, // "y" and "g" combine to "g"
        {"carol", "bob", "bt", nullptr, AUTH_UPDATE, 0, false, 0},
        {"dave", "bob", "ct", "c1", AUTH_UPDATE, 0, true, 0},   // "*": the column's row
        {"dave", "bob", "ct", "c2", AUTH_UPDATE, 0, false, -1}, // only ref on that column
        {"dave", "bob", "ct", "c2", AUTH_REFERENCES, 0, true, -1},
        {"dave", "bob", "ct", "c3", AUTH_UPDATE, 0, true, 1},
        {"dave", "bob", "ct", "c9", AUTH_UPDATE, 0, false, -1},    // no row for the column
        {"dave", "bob", "ct", nullptr, AUTH_UPDATE, 0, false, -1}, // "*" and no column given
        {"ivy", "bob", "xt", nullptr, AUTH_SELECT, 0, false, -1},
        {"alice", "bob", "bt", nullptr, 7, 0, false, -1}, // no such code
    };
    for (const case_t &c : cases) {
        // The 9 is neither of the expected values, so a grant byte that was not written shows up.
        // It is expected as 0 even on a refusal, as for carol's update on bt.
        std::uint8_t grant = 9;
        bool allowed = auth_check(c.user, 0, c.owner, c.tbl, c.col, c.code, static_cast<std::uint8_t>(c.view),
                                  c.grant >= 0 ? &grant : nullptr);
        EXPECT_EQ(allowed, c.allowed) << c.user << " " << c.tbl << " " << (c.col ? c.col : "-") << " " << c.code;
        if (c.grant >= 0) {
            EXPECT_EQ(grant, c.grant) << c.user << " " << c.tbl << " " << c.code;
        }
    }
}

// The isolation level is left as the fixture set it, unlike in the next test. Statement 1026 then
// runs once per check, so three identical checks count three runs.
TEST_F(Authorization, AtLevelsZeroAndOneEveryCheckReadsTheCatalog) {
    runner->declare("sysdbauth");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(auth_check("alice", 0, "davavo", "pipe", nullptr, AUTH_SELECT, 0, nullptr));
    EXPECT_EQ(runner->runs(1026), 3);
}

TEST_F(Authorization, AboveLevelOneTheCachesAnswerUntilTheVersionMoves) {
    // Users with a sysdbauth row: a user without one is read again at every DBA test.
    dbauth("alice", ' ', ' ');
    dbauth("dave", ' ', ' ');
    runner->declare("syscolauth");
    // The '*' stands at update, so dave's check must go on to the column row, and the test covers
    // the column cache as well as the table cache.
    tabauth("bob", "dave", "bob", "ct", "  *    ");
    // A public row: without one the public lookup finds nothing to cache and reads again.
    tabauth("bob", "public", "bob", "ct", "       ");
    colauth("bob", "ct", "c1", "dave", "bob", 'y', ' ');
    // Caching needs a level above one; with the level left alone the second round below would read
    // the catalog again.
    runner->isolation_level = 2;
    // Every round must ask exactly the same questions, because the run counts of the rounds are
    // compared with each other.
    auto check = [] {
        EXPECT_TRUE(auth_check("alice", 0, "davavo", "pipe", nullptr, AUTH_SELECT, 0, nullptr));
        EXPECT_TRUE(auth_check("dave", 0, "bob", "ct", "c1", AUTH_UPDATE, 0, nullptr));
    };
    check();
    // runs() without a number counts all statements. Nothing may run before the first round, or
    // the doubling expected at the end would not hold.
    int first = runner->runs();
    check();
    EXPECT_EQ(runner->runs(), first) << "the second identical checks read nothing";
    auth_cache_renew(); // a GRANT or REVOKE
    check();
    // The renewal drops table, column and database entries together, so the third round costs as
    // much as the first: if that took 5 runs, the total is now 10.
    EXPECT_EQ(runner->runs(), 2 * first);
}

TEST_F(Authorization, ACacheEntryThatCannotBeMadeLeavesTheAnswerRight) {
    runner->declare("sysdbauth");
    runner->isolation_level = 2;
    // With 0 the very next allocation fails, so the check has to answer from the rows it read
    // without storing them. The -1 below switches the failure off again; left on, it would reach
    // into later code.
    ddm_fail_allocs_after(0);
    EXPECT_TRUE(auth_check("alice", 0, "davavo", "pipe", nullptr, AUTH_SELECT, 0, nullptr));
    ddm_fail_allocs_after(-1);
    // Taken after the failed caching, so that a rise in the count can only come from the second
    // check reading again.
    int before = runner->runs(1026);
    EXPECT_TRUE(auth_check("alice", 0, "davavo", "pipe", nullptr, AUTH_SELECT, 0, nullptr));
    EXPECT_GT(runner->runs(1026), before) << "nothing was cached";
}

// A grantor's search finds the grantee's own row only: the row it gave to public is another.
TEST_F(Authorization, AGrantorsRowForOneUserIsNotItsRowForPublic) {
    char perms[AUTH_CODES];
    status_t st;
    // davavo appears twice because it is both the owner of pipe and the grantor searched for.
    auth_tba_grseluser(st, "bob", "davavo", "pipe", "davavo", perms);
    EXPECT_EQ(st, ST_NODATA) << "davavo gave bob nothing; its public row is not bob's";
    tabauth("davavo", "bob", "davavo", "pipe", "y      ");
    auth_tba_grseluser(st, "bob", "davavo", "pipe", "davavo", perms);
    EXPECT_EQ(st, ST_OK);
    // The length is given because perms is a bare array of privilege characters, with no
    // terminating zero to rely on.
    EXPECT_EQ(std::string(perms, 7), "y      ");
    auth_tba_grseluser(st, "public", "davavo", "pipe", "davavo", perms);
    EXPECT_EQ(st, ST_OK);
    // This is the public select row that the catalog supplies itself; bob's new insert row has not
    // been mixed into it.
    EXPECT_EQ(std::string(perms, 7), "   y   ");
}

// Table rows are combined position by position with the stronger character, public's row included.
// Insert has y and g and becomes g, update has only *, select only y, and alter comes from public
// alone, which gives "g *y y ".
TEST_F(Authorization, CombinedTableAndColumnPrivileges) {
    runner->declare("sysdbauth");
    tabauth("bob", "carol", "bob", "bt", "y  y   ");
    tabauth("dan", "carol", "bob", "bt", "g *    ");
    tabauth("bob", "public", "bob", "bt", "     y ");
    char perms[AUTH_CODES];
    status_t st;
    auth_tba_getusrperms(st, "carol", "bob", "bt", perms, 0);
    ASSERT_EQ(st, ST_OK);
    EXPECT_EQ(std::string(perms, 7), "g *y y ");
    // bob has no row as grantee on bt, so this answer comes from ownership and not from the
    // catalog rows.
    auth_tba_getusrperms(st, "bob", "bob", "bt", perms, 0);
    EXPECT_EQ(std::string(perms, 7), "ggggggg") << "the owner holds everything";
    auth_tba_getusrperms(st, "carol", "bob", "nosuch", perms, 0);
    EXPECT_EQ(st, ST_NODATA);
    auth_tba_getusrperms(st, "carol", "bob", "bt", perms, 1);
    EXPECT_EQ(st, ST_NODATA) << "cache only, and nothing cached at level 0";
    // Two grantors each give carol one half of the column's privileges, and the combined answer
    // must join them: y from bob, g from dan. If public's row counted as it does for tables,
    // update would come out as g.
    colauth("bob", "bt", "c", "carol", "bob", 'y', ' ');
    colauth("bob", "bt", "c", "carol", "dan", ' ', 'g');
    colauth("bob", "bt", "c", "public", "dan", 'g', 'g');
    char upd, ref;
    auth_cola_getusrperms(st, "carol", "bob", "bt", "c", upd, ref, 0);
    ASSERT_EQ(st, ST_OK);
    EXPECT_EQ(upd, 'y') << "column rows of public are not the grantee's";
    EXPECT_EQ(ref, 'g');
    // With a grantor named, only that grantor's row is read: dan gave no update, so it stays blank
    // although bob's row has y.
    auth_cola_seluser(st, "carol", "bob", "bt", "c", "dan", upd, ref);
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(upd, ' ');
    auth_cola_seluser(st, "carol", "bob", "bt", "c", "eve", upd, ref);
    EXPECT_EQ(st, ST_NODATA);
}

TEST_F(Authorization, AFailingFetchEndsThePrivilegeLookup) {
    runner->declare("sysdbauth");
    // The error status must reach the caller unchanged and not be taken for the normal end of the
    // rows.
    runner->fail_fetch[1026] = {1, -20098};
    char perms[AUTH_CODES];
    status_t st;
    auth_tba_getusrperms(st, "alice", "davavo", "pipe", perms, 0);
    EXPECT_EQ(st, -20098);
    // Public's select would allow this, as other tests show. A lookup that fails must still
    // refuse, and must leave the depth counter at zero, or later statements would run as if inside
    // an internal one.
    EXPECT_FALSE(auth_check("alice", 0, "davavo", "pipe", nullptr, AUTH_SELECT, 0, nullptr));
    EXPECT_EQ(ssm_internal_depth, 0);
}

// The engine's own statement passes; a user's statement checked while one runs does not.
TEST_F(Authorization, OnlyTheInternalStatementItselfIsAllowedEverything) {
    runner->declare("sysdbauth");
    EXPECT_FALSE(auth_check("alice", 0, "davavo", "pipe", nullptr, AUTH_INSERT, 0, nullptr));
    {
        // Raises the depth under the schema's name. alice's answers must be the same as outside
        // the scope, both the refusals and the select she has through public.
        cat_scope_t internal(sys_schema());
        EXPECT_FALSE(auth_check("alice", 0, "davavo", "pipe", nullptr, AUTH_INSERT, 0, nullptr));
        EXPECT_FALSE(auth_isdba("alice", 0));
        EXPECT_FALSE(auth_isresource("alice", 0));
        EXPECT_TRUE(auth_check("alice", 0, "davavo", "pipe", nullptr, AUTH_SELECT, 0, nullptr));
    }
    {
        cat_scope_t fill("alice"); // an internal statement run under alice's name
        // An ordinary check would write 0 or 1 here; the 5 shows that the internal path leaves the
        // byte alone.
        std::uint8_t grant = 5;
        EXPECT_TRUE(auth_check("alice", 0, "davavo", "pipe", nullptr, AUTH_INSERT, 0, &grant));
        EXPECT_EQ(grant, 5) << "an internal statement is not given the grant option";
        EXPECT_TRUE(auth_isdba("alice", 0));
        // The scope covers only the name it was opened with, so bob is still judged by his own
        // rights.
        EXPECT_FALSE(auth_check("bob", 0, "davavo", "pipe", nullptr, AUTH_INSERT, 0, nullptr));
    }
}

TEST_F(Authorization, GrantorsNeedEveryNamedPrivilegeWithGrantOption) {
    runner->declare("sysdbauth");
    // carol may pass on insert and select. Her update is '*', so it depends on the column rows: a
    // carries g and can be passed on, b carries only y.
    tabauth("bob", "carol", "bob", "t", "g *g   ");
    colauth("bob", "t", "a", "carol", "bob", 'g', ' ');
    colauth("bob", "t", "b", "carol", "bob", 'y', ' ');
    hm_hdl_t heap(1);
    // The id lists below are allocated from the current heap, so this one is installed first. The
    // previous heap must be put back before the local one goes out of scope.
    hm_hdl_t *prev = hm_set_hdl(&heap);
    auto cols = [](std::initializer_list<const char *> names) {
        auto *list = new (on_heap) sql_idlist(0);
        for (const char *n : names) {
            auto *item = static_cast<id_item_t *>(hm_alloc(sizeof(id_item_t)));
            std::strcpy(item->name, n);
            list->add(item);
        }
        return list;
    };
    // Builds a request by carol on bob.t. The empty initialiser clears every privilege flag and
    // leaves updcols null, so a test has to add the column list itself.
    auto req = [](std::initializer_list<int> privs) {
        sql_privreq_t r{};
        std::strcpy(r.name, "carol");
        tblinfo_init(&r.tbl);
        std::strcpy(r.tbl.owner, "bob");
        std::strcpy(r.tbl.tblname, "t");
        for (int p : privs)
            r.privs[p] = 1;
        return r;
    };
    sql_privreq_t sel_ins = req({PRIV_SELECT, PRIV_INSERT});
    EXPECT_TRUE(grant_perms_present(sel_ins));
    sql_privreq_t del = req({PRIV_DELETE});
    EXPECT_FALSE(grant_perms_present(del));
    // PRIV_ALL stands for the whole set, and carol's row has blanks, so two grantable privileges
    // are not enough.
    sql_privreq_t all = req({PRIV_ALL});
    EXPECT_FALSE(grant_perms_present(all));
    sql_privreq_t upd_a = req({PRIV_UPDATE});
    upd_a.updcols = cols({"a"});
    EXPECT_TRUE(grant_perms_present(upd_a));
    sql_privreq_t upd_ab = req({PRIV_UPDATE});
    upd_ab.updcols = cols({"a", "b"});
    EXPECT_FALSE(grant_perms_present(upd_ab)) << "b only without grant option";
    sql_privreq_t upd_none = req({PRIV_UPDATE});
    EXPECT_FALSE(grant_perms_present(upd_none)) << "\"*\" needs the column list";
    // The same request passes for update above; a code that is not a privilege must be refused and
    // not fall through to the column rows.
    EXPECT_FALSE(can_grant_colperms(upd_a, 9));
    hm_set_hdl(prev);
}
