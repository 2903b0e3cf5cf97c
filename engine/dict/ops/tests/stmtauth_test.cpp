// Statement authorization checks: every statement class's decision and refusal code, the
// read-only refusal, and UPDATE's remembered success.
#include "engine/dict/tests/test_runner.h"

#include "engine/front/model/cmd_ddl.h"
#include "engine/runtime/heap.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

// Builds SQL statement objects by hand and asks xec_isauth whether a given user may run them,
// comparing both the decision and the code left in the SQLCA. SetUp installs a heap of the
// fixture's own and fills the authority tables with a small cast of users holding narrow grants.
// The static helpers then build table references, queries and requests on that heap, and the tests
// pass them to statement constructors. Statement objects are deleted by each test, while the heap
// goes in TearDown. The later tests cover the recorded user, the read-only refusal, UPDATE's
// remembered successes, internal statements and tables reached through a view.
class Statements : public dict_fixture {
  protected:
    void SetUp() override {
        dict_fixture::SetUp();
        heap_ = new hm_hdl_t(1);
        // The previous handle is kept so that TearDown can put it back; the helpers below allocate
        // only after this switch.
        prev_ = hm_set_hdl(heap_);
        // syscolauth is declared here before colauth adds a row to it; systabauth and sysdbauth
        // are filled without a declare.
        runner->declare("syscolauth");
        // dba1 gets the DBA mark and a blank resource mark, so the cases where it creates objects
        // show that DBA alone is enough.
        dbauth("dba1", 'y', ' ');
        for (const char *u : {"res1", "ndx1", "refu"})
            dbauth(u, ' ', 'y');
        // The seven marks stand for insert, delete, update, select, index, alter and references,
        // in that order. Here the third is 'y', which gives upd1 update on every column of pipe.
        tabauth("davavo", "upd1", "davavo", "pipe", "  y    ");
        // A '*' under update means the right is held column by column. It works together with the
        // syscolauth row that follows, which names tag and no other column.
        tabauth("davavo", "col1", "davavo", "pipe", "  *    ");
        colauth("davavo", "pipe", "tag", "col1", "davavo", 'y', ' ');
        tabauth("davavo", "alt1", "davavo", "pipe", "     y ");
        tabauth("davavo", "ndx1", "davavo", "pipe", "    y  ");
        tabauth("davavo", "ins1", "davavo", "valve", "y      ");
        tabauth("davavo", "del1", "davavo", "valve", " y     ");
        tabauth("davavo", "refu", "davavo", "pipe", "      y");
        // 'g' is the right together with the option to grant it on. Carol can therefore pass
        // select on pipe to others, which a plain 'y' would not allow.
        tabauth("davavo", "carol", "davavo", "pipe", "   g   ");
        // PUBLIC holds index and alter on valve, so users without a row of their own, such as
        // alice, pass the checks for these two rights there.
        tabauth("davavo", "public", "davavo", "valve", "    yy ");
    }
    void TearDown() override {
        // The old handle goes back before the heap is deleted, so the current handle never points
        // at a freed heap.
        hm_set_hdl(prev_);
        delete heap_;
        dict_fixture::TearDown();
    }

    void tabauth(const char *grantor, const char *grantee, const char *owner, const char *tbl, const char *perms) {
        row_t r = {grantor, grantee, owner, tbl};
        // Spreads the string over seven one-character cells after the four names, which makes
        // eleven cells a row. perms must therefore have at least seven characters, blanks
        // included.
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

    // A table reference on the heap.
    static tblinfo_t *ref(const char *owner, const char *tbl, int view = 0, int temp = 0) {
        auto *t = static_cast<tblinfo_t *>(hm_alloc(sizeof(tblinfo_t)));
        tblinfo_init(t);
        std::strcpy(t->owner, owner);
        std::strcpy(t->tblname, tbl);
        t->view = static_cast<std::uint8_t>(view);
        t->temp = static_cast<std::uint8_t>(temp);
        // The link points back to its descriptor, so code walking a query's table list can get
        // from a node to the table.
        t->link.owner = t;
        return t;
    }
    // A query expression over the references, in order.
    static qexpinfo_t query(std::initializer_list<tblinfo_t *> tables) {
        qexpinfo_t qe;
        // The list head lies on the heap because the expression is returned by value; copies of it
        // share this one list.
        qe.tables = static_cast<dls_head_t *>(hm_alloc(sizeof(dls_head_t)));
        dls_init(qe.tables);
        for (tblinfo_t *t : tables)
            dls_append(qe.tables, &t->link);
        return qe;
    }
    // Makes the SET list of an UPDATE. Only the column names are filled in, since the check is
    // about which columns are assigned and not about their values.
    static ptr_list_t *assignments(std::initializer_list<const char *> cols) {
        auto *list = new (on_heap) ptr_list_t(0);
        for (const char *c : cols) {
            auto *item = static_cast<upd_item_t *>(hm_alloc(sizeof(upd_item_t)));
            item->fld = static_cast<fldinfo_t *>(hm_alloc(sizeof(fldinfo_t)));
            fldinfo_init(item->fld);
            std::strcpy(item->fld->colname, c);
            list->append(&item->link, item);
        }
        return list;
    }
    static sql_update_t *update(const char *user, tblinfo_t *target, std::initializer_list<const char *> cols) {
        // The target is the only table of the query, so an UPDATE built here reads nothing else
        // and its result depends on the update right alone.
        qexpinfo_t qe = query({target});
        return new sql_update_t(user, qe, assignments(cols), std::uint8_t(0), nullptr);
    }
    static sql_privreq_t privreq(const char *grantor, const char *owner, const char *tbl, int priv) {
        // Value initialization clears the request, so the slot set below is the only privilege
        // asked for.
        sql_privreq_t r{};
        std::strcpy(r.name, grantor);
        tblinfo_init(&r.tbl);
        std::strcpy(r.tbl.owner, owner);
        std::strcpy(r.tbl.tblname, tbl);
        // priv is an index into privs. PRIV_ALL is passed the same way as PRIV_SELECT or
        // PRIV_ALTER and marks a slot of its own.
        r.privs[priv] = 1;
        return r;
    }
    // A list with a single constraint of kind 2 that refers to the given table. CREATE TABLE with
    // it needs the references right there besides the right to create.
    static ptr_list_t *references(const char *owner, const char *tbl) {
        auto *list = new (on_heap) ptr_list_t(0);
        auto *c = static_cast<sql_cnstdef_t *>(hm_alloc(sizeof(sql_cnstdef_t)));
        altinfo_init(&c->info);
        c->info.kind = 2;
        std::strcpy(c->info.refowner, owner);
        std::strcpy(c->info.reftbl, tbl);
        list->append(&c->link, c);
        return list;
    }
    // The index owner and the table owner are separate arguments because the checks use them
    // differently: CREATE INDEX looks at rights on the table, DROP INDEX at who owns the index.
    static idxdesc_t index(const char *idxowner, const char *tblowner, const char *tbl) {
        idxdesc_t d{};
        std::strcpy(d.idxowner, idxowner);
        std::strcpy(d.idxname, "i");
        std::strcpy(d.tblowner, tblowner);
        std::strcpy(d.tblname, tbl);
        return d;
    }

    hm_hdl_t *heap_ = nullptr;
    hm_hdl_t *prev_ = nullptr;
};

// One row of the decision table. what labels a failed expectation, and user is the name handed to
// xec_isauth, which can differ from the name given to the statement's constructor.
struct stmt_case_t {
    const char *what;
    const char *user;
    // A maker and not a ready statement, so each object is built just before its check and deleted
    // right after it. The static helpers can be called from it without a capture.
    std::function<sql_cmd_t *()> make;
    bool allowed;
    int code; // the SQLCA's code after the check
};

} // namespace

// Runs every row through the same check. A refusal's code tells more than the decision: a missing
// right can show as a table not found, as no privilege, or as a need for resource or DBA.
TEST_F(Statements, EachStatementsDecisionAndRefusalCode) {
    using S = Statements;
    // Where the constructor gets "x", the decision must come from the user of the row. RENAME is
    // the other way round: "rename own table" passes for "anyone" because the statement itself
    // records bob as its user.
    const stmt_case_t cases[] = {
        // SELECT
        {"select public y", "alice", [] { return new sql_select_t("alice", S::query({S::ref("davavo", "pipe")})); },
         true, 0},
        {"select nothing", "alice", [] { return new sql_select_t("alice", S::query({S::ref("bob", "secret")})); },
         false, ST_TBL_NOTFOUND},
        {"select dba", "dba1", [] { return new sql_select_t("dba1", S::query({S::ref("bob", "secret")})); }, true, 0},
        {"select temp", "alice", [] { return new sql_select_t("alice", S::query({S::ref("bob", "tmp", 0, 1)})); }, true,
         0},
        // INSERT
        {"insert granted", "ins1",
         [] {
             // This form has a value list and an empty query, so only the insert right on the
             // target matters. The INSERT ... SELECT cases below pass a null list and a filled
             // query.
             return new sql_insert_t("x", *S::ref("davavo", "valve"), nullptr, new (on_heap) sql_pexprlist(0),
                                     qexpinfo_t(), 0);
         },
         true, 0},
        {"insert refused", "alice",
         [] {
             return new sql_insert_t("x", *S::ref("davavo", "valve"), nullptr, new (on_heap) sql_pexprlist(0),
                                     qexpinfo_t(), 0);
         },
         false, ST_TBL_NOTFOUND},
        {"insert select", "ins1",
         [] {
             // Two rights are needed here: insert on valve, which ins1 was given above, and read
             // access to pipe, the source.
             return new sql_insert_t("x", *S::ref("davavo", "valve"), nullptr, nullptr,
                                     S::query({S::ref("davavo", "pipe")}), 0);
         },
         true, 0},
        {"insert select target first", "ins1",
         [] {
             // The target also stands first among the query's tables. The statement must still
             // pass for ins1, whose own row on valve gives insert and nothing else.
             return new sql_insert_t("x", *S::ref("davavo", "valve"), nullptr, nullptr,
                                     S::query({S::ref("davavo", "valve"), S::ref("davavo", "pipe")}), 0);
         },
         true, 0},
        {"insert select hidden", "ins1",
         [] {
             // Insert on valve is granted, so the refusal comes from the source table, bob's
             // secret.
             return new sql_insert_t("x", *S::ref("davavo", "valve"), nullptr, nullptr,
                                     S::query({S::ref("bob", "secret")}), 0);
         },
         false, ST_TBL_NOTFOUND},
        // DELETE
        {"delete granted", "del1",
         [] {
             // valve comes first and is the target, so del1 needs delete on it, while pipe only
             // has to be readable.
             return new sql_delete_t("x", S::query({S::ref("davavo", "valve"), S::ref("davavo", "pipe")}),
                                     std::uint8_t(0));
         },
         true, 0},
        {"delete refused", "alice",
         [] { return new sql_delete_t("x", S::query({S::ref("davavo", "valve")}), std::uint8_t(0)); }, false,
         ST_TBL_NOTFOUND},
        {"delete reads hidden", "del1",
         [] {
             // The target would pass, but one unreadable table among the others refuses the whole
             // statement. In the case after this one a target flagged temp is refused even to
             // del1, although SELECT lets alice read a table flagged temp.
             return new sql_delete_t("x", S::query({S::ref("davavo", "valve"), S::ref("bob", "secret")}),
                                     std::uint8_t(0));
         },
         false, ST_TBL_NOTFOUND},
        {"delete temp target", "del1",
         [] { return new sql_delete_t("x", S::query({S::ref("davavo", "valve", 0, 1)}), std::uint8_t(0)); }, false,
         ST_TBL_NOTFOUND},
        // UPDATE
        {"update granted", "upd1",
         [] {
             // upd1 holds 'y' for the whole table, so both columns pass without any syscolauth
             // row.
             return S::update("x", S::ref("davavo", "pipe"), {"tag", "line"});
         },
         true, 0},
        {"update select only", "alice", [] { return S::update("x", S::ref("davavo", "pipe"), {"tag"}); }, false,
         ST_NOPRIV},
        {"update nothing", "alice", [] { return S::update("x", S::ref("bob", "secret"), {"a"}); }, false,
         ST_TBL_NOTFOUND},
        {"update column granted", "col1", [] { return S::update("x", S::ref("davavo", "pipe"), {"tag"}); }, true, 0},
        {"update column missing", "col1",
         [] {
             // col1 has a column grant for tag but none for line, and one uncovered column refuses
             // the statement. The next case flags the table as a view, and there the grant for tag
             // does not help either.
             return S::update("x", S::ref("davavo", "pipe"), {"tag", "line"});
         },
         false, ST_NOPRIV},
        {"update view no columns", "col1", [] { return S::update("x", S::ref("davavo", "pipe", 1), {"tag"}); }, false,
         ST_NOPRIV},
        // LOCK TABLE
        {"lock insert", "ins1",
         [] {
             // The request needs only its table list for the check; value initialization leaves
             // the rest zero.
             sql_lkreq_t r{};
             r.tables = S::query({S::ref("davavo", "valve")}).tables;
             return new sql_lktbl_t(r);
         },
         true, 0},
        {"lock alter", "alt1",
         [] {
             // alt1 has no mark but alter on pipe, and that is enough to lock it.
             sql_lkreq_t r{};
             r.tables = S::query({S::ref("davavo", "pipe")}).tables;
             return new sql_lktbl_t(r);
         },
         true, 0},
        {"lock select only", "alice",
         [] {
             // Reading does not give the right to lock: alice can select from pipe but is refused
             // here. The code says table not found, where UPDATE on the same table reports no
             // privilege.
             sql_lkreq_t r{};
             r.tables = S::query({S::ref("davavo", "pipe")}).tables;
             return new sql_lktbl_t(r);
         },
         false, ST_TBL_NOTFOUND},
        // CREATE TABLE
        {"create table no resource", "alice",
         [] {
             // alice has no row in sysdbauth from SetUp. Without resource the check refuses even a
             // table in her own name.
             return new sql_crtbl_t("alice", "alice", "t", nullptr, 0, 0, 0, nullptr, qexpinfo_t(), nullptr, nullptr, 0,
                                    0, 0, nullptr, nullptr);
         },
         false, ST_NEED_RESOURCE},
        {"create table resource", "res1",
         [] {
             return new sql_crtbl_t("res1", "res1", "t", nullptr, 0, 0, 0, nullptr, qexpinfo_t(), nullptr, nullptr, 0,
                                    0, 0, nullptr, nullptr);
         },
         true, 0},
        {"create table other owner", "res1",
         [] {
             // Resource covers the user's own tables only. With bob as owner the refusal asks for
             // DBA, not for resource.
             return new sql_crtbl_t("res1", "bob", "t", nullptr, 0, 0, 0, nullptr, qexpinfo_t(), nullptr, nullptr, 0, 0,
                                    0, nullptr, nullptr);
         },
         false, ST_NEED_DBA},
        {"create table other owner dba", "dba1",
         [] {
             // The same statement as in the case before, now by dba1, who may create for another
             // owner.
             return new sql_crtbl_t("dba1", "bob", "t", nullptr, 0, 0, 0, nullptr, qexpinfo_t(), nullptr, nullptr, 0, 0,
                                    0, nullptr, nullptr);
         },
         true, 0},
        {"create table references refused", "res1",
         [] {
             // res1 passes on resource, so the code changes to ST_NOPRIV: what is missing is the
             // references right on pipe.
             return new sql_crtbl_t("res1", "res1", "t", nullptr, 0, 0, 0, nullptr, qexpinfo_t(),
                                    S::references("davavo", "pipe"), nullptr, 0, 0, 0, nullptr, nullptr);
         },
         false, ST_NOPRIV},
        {"create table references", "refu",
         [] {
             // refu has both parts, resource in sysdbauth and 'y' in the last place of its
             // systabauth row for pipe.
             return new sql_crtbl_t("refu", "refu", "t", nullptr, 0, 0, 0, nullptr, qexpinfo_t(),
                                    S::references("davavo", "pipe"), nullptr, 0, 0, 0, nullptr, nullptr);
         },
         true, 0},
        // CREATE VIEW
        {"create view", "alice",
         [] {
             // alice creates a view without resource, unlike a table; being able to read the
             // query's tables is enough for a view in her own name.
             return new sql_crview_t("alice", "alice", "v", nullptr, S::query({S::ref("davavo", "pipe")}), 0, "x", 1);
         },
         true, 0},
        {"create view hidden", "alice",
         [] {
             // The owner is alice herself, so the refusal comes from the table in the query, and
             // the code is that of a plain SELECT on it.
             return new sql_crview_t("alice", "alice", "v", nullptr, S::query({S::ref("bob", "secret")}), 0, "x", 1);
         },
         false, ST_TBL_NOTFOUND},
        {"create view other owner", "alice",
         [] { return new sql_crview_t("alice", "bob", "v", nullptr, S::query({S::ref("davavo", "pipe")}), 0, "x", 1); },
         false, ST_NEED_DBA},
        // CREATE and DROP INDEX
        {"create index no resource", "alice", [] { return new sql_crindex_t(S::index("alice", "alice", "t")); }, false,
         ST_NEED_RESOURCE},
        {"create index no privilege", "res1", [] { return new sql_crindex_t(S::index("res1", "davavo", "pipe")); },
         false, ST_TBL_NOTFOUND},
        {"create index privilege", "ndx1", [] { return new sql_crindex_t(S::index("ndx1", "davavo", "pipe")); }, true,
         0},
        {"create index own table", "res1", [] { return new sql_crindex_t(S::index("res1", "res1", "t")); }, true, 0},
        {"create index dba", "dba1", [] { return new sql_crindex_t(S::index("dba1", "davavo", "pipe")); }, true, 0},
        {"drop index owner", "bob", [] { return new sql_drindex_t(S::index("bob", "davavo", "pipe")); }, true, 0},
        {"drop index other", "alice", [] { return new sql_drindex_t(S::index("bob", "davavo", "pipe")); }, false,
         ST_NEED_DBA},
        {"drop index dba", "dba1", [] { return new sql_drindex_t(S::index("bob", "davavo", "pipe")); }, true, 0},
        // ALTER, DROP TABLE, DROP VIEW
        {"alter granted", "alt1", [] { return new sql_alttbl_t("pipe", *S::ref("davavo", "pipe"), 0, 0, altinfo_t{}); },
         true, 0},
        {"alter refused", "alice",
         [] { return new sql_alttbl_t("pipe", *S::ref("davavo", "pipe"), 0, 0, altinfo_t{}); }, false, ST_TBL_NOTFOUND},
        {"alter public", "alice",
         [] { return new sql_alttbl_t("valve", *S::ref("davavo", "valve"), 0, 0, altinfo_t{}); }, true, 0},
        {"create index public", "res1", [] { return new sql_crindex_t(S::index("res1", "davavo", "valve")); }, true, 0},
        {"lock public alter", "alice",
         [] {
             // alice passes through PUBLIC's alter on valve. The GRANT in the next case is refused
             // all the same, because PUBLIC's mark is 'y' and not 'g'.
             sql_lkreq_t r{};
             r.tables = S::query({S::ref("davavo", "valve")}).tables;
             return new sql_lktbl_t(r);
         },
         true, 0},
        {"grant public without option", "alice",
         [] { return new sql_grant_t(S::privreq("alice", "davavo", "valve", PRIV_ALTER)); }, false, ST_NOPRIV},
        {"drop table owner", "bob", [] { return new sql_drtbl_t("t", *S::ref("bob", "t")); }, true, 0},
        {"drop table other", "alice", [] { return new sql_drtbl_t("t", *S::ref("bob", "t")); }, false, ST_TBL_NOTFOUND},
        {"drop view dba", "dba1", [] { return new sql_drview_t("v", *S::ref("bob", "v", 1)); }, true, 0},
        {"drop view other", "alice", [] { return new sql_drview_t("v", *S::ref("bob", "v", 1)); }, false,
         ST_TBL_NOTFOUND},
        // RENAME: checked for the user recorded at parse time
        {"rename own table", "anyone", [] { return new sql_rename_t("bob", "bob", "t", "u", 0); }, true, 0},
        {"rename others table", "bob", [] { return new sql_rename_t("alice", "bob", "t", "u", 0); }, false,
         ST_NEED_DBA},
        {"rename with alter", "x", [] { return new sql_rename_t("alt1", "davavo", "pipe", "p2", 0); }, true, 0},
        {"rename own view", "bob", [] { return new sql_rename_t("bob", "bob", "v", "w", 1); }, false, ST_NEED_DBA},
        {"rename other kind", "bob", [] { return new sql_rename_t("bob", "bob", "s", "s2", 2); }, true, 0},
        // UPDATE STATISTICS
        {"statistics all", "alice", [] { return new sql_updtstat_t(); }, false, ST_NEED_DBA},
        {"statistics all dba", "dba1", [] { return new sql_updtstat_t(); }, true, 0},
        {"statistics own", "bob", [] { return new sql_updtstat_t("bob", "t", 0, rssid_t(900), rssid_t(-1)); }, true, 0},
        {"statistics readable", "alice",
         [] { return new sql_updtstat_t("davavo", "pipe", 0, rssid_t(100), rssid_t(-1)); }, true, 0},
        {"statistics hidden", "alice", [] { return new sql_updtstat_t("bob", "t", 0, rssid_t(900), rssid_t(-1)); },
         false, ST_NEED_DBA},
        // GRANT and REVOKE
        {"grant with option", "carol",
         [] { return new sql_grant_t(S::privreq("carol", "davavo", "pipe", PRIV_SELECT)); }, true, 0},
        {"grant without option", "alice",
         [] { return new sql_grant_t(S::privreq("alice", "davavo", "pipe", PRIV_SELECT)); }, false, ST_NOPRIV},
        {"revoke without option", "alice",
         [] { return new sql_revoke_t(S::privreq("alice", "davavo", "pipe", PRIV_SELECT)); }, false, ST_TBL_NOTFOUND},
        {"grant dba", "dba1", [] { return new sql_grant_t(S::privreq("dba1", "davavo", "pipe", PRIV_ALL)); }, true, 0},
        {"grant authority", "res1", [] { return new sql_grantdb_t(sql_dbauthreq_t{}); }, false, ST_NEED_DBA},
        {"revoke authority dba", "dba1", [] { return new sql_revokedb_t(sql_dbauthreq_t{}); }, true, 0},
        // Synonyms and links: a public one needs DBA, also for its own owner
        {"private synonym", "bob", [] { return new sql_crsyn_t("bob", "s", "bob", "pipe", "davavo", 0, 0, nullptr); },
         true, 0},
        {"public synonym", "bob", [] { return new sql_crsyn_t("bob", "s", "bob", "pipe", "davavo", 1, 0, nullptr); },
         false, ST_NEED_DBA},
        {"others synonym", "alice", [] { return new sql_crsyn_t("bob", "s", "bob", "pipe", "davavo", 0, 0, nullptr); },
         false, ST_NEED_DBA},
        {"public synonym dba", "dba1",
         [] { return new sql_crsyn_t("public", "s", "dba1", "pipe", "davavo", 1, 0, nullptr); }, true, 0},
        {"drop private synonym", "bob", [] { return new sql_drsyn_t("bob", "s", 0); }, true, 0},
        {"drop public synonym", "bob", [] { return new sql_drsyn_t("bob", "s", 1); }, false, ST_NEED_DBA},
        {"private link", "bob", [] { return new sql_crdblink_t("l", "bob", "ru", "rp", "oracle:P:h:d", 0); }, true, 0},
        {"public link", "bob", [] { return new sql_crdblink_t("l", "bob", "ru", "rp", "oracle:P:h:d", 1); }, false,
         ST_NEED_DBA},
        {"drop others link", "alice", [] { return new sql_drdblink_t("l", "bob", 0); }, false, ST_NEED_DBA},
        {"drop public link dba", "dba1", [] { return new sql_drdblink_t("l", "public", 1); }, true, 0},
        // Storage administration
        {"storage 6", "alice", [] { return new sql_stgreq6_t("ts", tsinfo_t{}); }, false, ST_NEED_DBA},
        {"storage 7 dba", "dba1", [] { return new sql_stgreq7_t("ts", tsinfo_t{}); }, true, 0},
        {"storage 8", "bob", [] { return new sql_stgreq8_t("ts", "/p"); }, false, ST_NEED_DBA},
    };
    for (const auto &c : cases) {
        sql_cmd_t *stmt = c.make();
        SQLCA ca;
        sqlca_init(&ca);
        // 77 is neither success nor an expected refusal. An allowed check must therefore write 0
        // itself, and one that left the code alone would fail the comparison below.
        ca.sqlcode = 77;
        EXPECT_EQ(stmt->xec_isauth(c.user, &ca), c.allowed) << c.what;
        EXPECT_EQ(ca.sqlcode, c.code) << c.what;
        delete stmt;
    }
}

TEST_F(Statements, InsertRecordsItsUser) {
    // The statement is built for "parser" but checked for ins1, and the check must store the
    // checked name in it. The null SQLCA also shows that a caller need not pass one.
    auto *s = new sql_insert_t("parser", *ref("davavo", "valve"), nullptr, new (on_heap) sql_pexprlist(0), qexpinfo_t(),
                               0);
    s->xec_isauth("ins1", nullptr);
    EXPECT_STREQ(s->user, "ins1");
    delete s;
}

TEST_F(Statements, ProcedureCallsAreNeverRefusedAndLeaveTheStatusBlock) {
    auto *p = new sql_proc_t("davavo", "sqltables", "", nullptr, nullptr, 0);
    SQLCA ca;
    sqlca_init(&ca);
    // The same preset as in the decision table with the opposite outcome: a procedure call is
    // allowed, yet 77 must still be there afterwards.
    ca.sqlcode = 77;
    EXPECT_TRUE(p->xec_isauth("alice", &ca));
    EXPECT_EQ(ca.sqlcode, 77);
    delete p;
}

// xec_validate_stmtexec looks at the transaction and not at grants. alice may not delete from
// valve, yet at levels 0 and 2 her DELETE gets ST_OK.
TEST_F(Statements, ReadOnlyTransactionsRefuseAllButPlainSelects) {
    auto *sel = new sql_select_t("alice", query({ref("davavo", "pipe")}));
    auto *del = new sql_delete_t("alice", query({ref("davavo", "valve")}), std::uint8_t(0));
    // Level 1 is the one that refuses. At that level a SELECT passes with lockrows 0 and is
    // refused with lockrows 1, while at level 2 the same lockrows 1 passes.
    struct {
        int level;
        int lockrows;
        status_t select, other;
    } cases[] = {
        {0, 0, ST_OK, ST_OK},
        {1, 0, ST_OK, ST_READONLY},
        {1, 1, ST_READONLY, ST_READONLY},
        {2, 1, ST_OK, ST_OK},
    };
    for (auto c : cases) {
        runner->isolation_level = c.level;
        // Both statements are reused for all the rows, so the flag has to be set anew in each
        // round.
        sel->lockrows = static_cast<std::uint8_t>(c.lockrows);
        status_t st;
        sel->xec_validate_stmtexec(st);
        EXPECT_EQ(st, c.select) << c.level << c.lockrows;
        del->xec_validate_stmtexec(st);
        EXPECT_EQ(st, c.other) << c.level;
    }
    delete sel;
    delete del;
}

// A cached UPDATE remembers who passed under which authorization version.
TEST_F(Statements, ASecondUpdateBySameUserLooksUpNoPrivilege) {
    sql_update_t *u = update("x", ref("davavo", "pipe"), {"tag"});
    // Adds up the runs of catalog statements 1026 and 1030, which this test takes as its measure
    // of privilege lookups.
    auto privilege_runs = [&] { return runner->runs(1026) + runner->runs(1030); };
    EXPECT_TRUE(u->xec_isauth("upd1", nullptr));
    int first = privilege_runs();
    // Without this the comparisons below would also hold for a check that never looked anything
    // up, since twice zero is zero.
    EXPECT_GT(first, 0);
    EXPECT_TRUE(u->xec_isauth("upd1", nullptr));
    EXPECT_EQ(privilege_runs(), first);
    // Renewing the authorization version makes the remembered success stale, so the third check
    // has to look up again. If the first check took 2 runs, the totals are 2, 2 and then 4.
    auth_cache_renew();
    EXPECT_TRUE(u->xec_isauth("upd1", nullptr));
    EXPECT_EQ(privilege_runs(), 2 * first);
    // Five users take the four slots in turn; a refused user takes none.
    for (const char *other : {"col1", "upd1", "carol"})
        u->xec_isauth(other, nullptr);
    // upd1 stays in slot 0 although it passed again after the renewal, so a user who is already
    // stored does not take a second slot. col1 comes next in slot 1, and slot 2 stays empty after
    // carol's refusal.
    EXPECT_STREQ(u->authok[0].user, "upd1");
    EXPECT_STREQ(u->authok[1].user, "col1");
    EXPECT_EQ(u->authok[2].user[0], '\0') << "carol may not update";
    delete u;
}

// No check of a user's statement is skipped because the engine runs one of its own meanwhile.
TEST_F(Statements, AUsersStatementIsCheckedWhileAnInternalStatementRuns) {
    auto *s = new sql_select_t("alice", query({ref("bob", "secret")}));
    // The scope lasts to the end of the test, so both checks below run while the engine is working
    // under its own schema name.
    cat_scope_t internal(sys_schema());
    SQLCA ca;
    sqlca_init(&ca);
    EXPECT_FALSE(s->xec_isauth("alice", &ca));
    EXPECT_EQ(ca.sqlcode, ST_TBL_NOTFOUND);
    // The statement and the scope are the same as for alice; only the user passed in differs, and
    // that decides the outcome.
    EXPECT_TRUE(s->xec_isauth("davavo", &ca)) << "the engine's own statement";
    delete s;
}

TEST_F(Statements, ATableBroughtInByAViewIsReadWithTheViewOwnersPrivileges) {
    tblinfo_t *view = ref("carol", "v", 1);
    tblinfo_t *base = ref("davavo", "pipe");
    // origin ties the table to the view that brought it in. The view itself is not in the query's
    // list, so its owner is found only through this pointer.
    base->origin = view;
    tblinfo_t *hidden = ref("bob", "secret");
    hidden->origin = view;
    auto *ok = new sql_select_t("alice", query({base}));
    EXPECT_TRUE(ok->xec_isauth("alice", nullptr)) << "carol may select pipe";
    // dba1 is just the name recorded in the statement and does not help: the check runs for upd1
    // and judges the table by carol, the view's owner, who has no grant on it here.
    auto *no = new sql_select_t("dba1", query({hidden}));
    EXPECT_FALSE(no->xec_isauth("upd1", nullptr)) << "carol may not read bob's table";
    delete ok;
    delete no;
}
