// The dictionary manager: built-in descriptors, document tables through the catalog, caches and
// their versions, column defaults, index lists and the optimizer's index records, limits and
// failed allocations.
#include "engine/dict/remt.h"
#include "engine/dict/tests/test_runner.h"

#include "engine/dict/sqllist.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/factory.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

class Dictionary : public dict_fixture {
  protected:
    // The descriptor starts with the table's name alone; the manager fills in the rest. The status
    // goes back through st, so a caller has to check it before it relies on the fields.
    tblinfo_t lookup(const char *owner, const char *tbl, status_t &st) {
        tblinfo_t t = table_ref(tbl);
        ddm_get_tblid(st, owner, &t, 0);
        return t;
    }
    // Each column becomes one line, "id name type width scale", with " notnull" added where it
    // applies, so a test can compare a whole list at once. The text is copied out, which keeps the
    // result usable after the caches are emptied.
    std::vector<std::string> columns(const char *owner, const char *tbl, status_t &st) {
        ddm_col_t **cols = nullptr;
        int n = 0;
        ddm_get_flds(st, owner, tbl, nullptr, cols, n);
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i)
            out.push_back(std::to_string(cols[i]->colid) + " " + cols[i]->name + " " + cols[i]->tyname + " " +
                          std::to_string(cols[i]->width) + " " + std::to_string(cols[i]->scale) +
                          (cols[i]->notnull ? " notnull" : ""));
        return out;
    }
    // A table of owner bob in the catalog, beside the document's tables.
    void bob_table(const char *tbl, int id, const char *type = "T") {
        // The type T is a plain table; V and C are views, as the view tests further down rely on.
        runner->add("systables",
                    {std::to_string(id), tbl, "bob", "bob", type, "20", "0", "N", "N", "N", "N", "Y", "0"});
    }
    // An absent default is stored as NULL, which is not the same as an empty string. A null flag
    // of N makes the column NOT NULL, Y allows NULL.
    void bob_column(const char *tbl, int id, const char *col, const char *type, int width, const char *nullflag,
                    cell_t dflt = std::nullopt) {
        runner->add("syscolumns",
                    {std::to_string(id), col, tbl, "bob", type, std::to_string(width), "0", nullflag, dflt});
    }
    // An index record of davavo's pipe.
    void pipe_index(int id, const char *name, const char *col, int seq, const char *type, const char *method) {
        // A key of several columns takes one record per column, all with the same id and name, and
        // seq gives the position of the column in the key, starting at 0.
        runner->add("sysindexes", {std::to_string(id), "0", name, "davavo", "pipe", "davavo", col, type, "A", "N",
                                   method, std::to_string(seq)});
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Built-in descriptors

TEST_F(Dictionary, TheBasicCatalogTablesResolveWithoutSql) {
    struct {
        const char *name;
        int id;
    } cases[] = {{"systblspaces", 0}, {"systables", 1}, {"syscolumns", 2}, {"sysindexes", 3}};
    for (auto c : cases) {
        status_t st;
        tblinfo_t t = lookup("davavo", c.name, st);
        ASSERT_EQ(st, ST_OK) << c.name;
        EXPECT_EQ(t.tblid.value(), c.id);
        EXPECT_EQ(t.rssid, 0);
        EXPECT_EQ(t.segid, 0);
        // Four constraint flags and the table status, joined into one string so that a single
        // comparison covers them.
        EXPECT_EQ(std::string({t.has_pcnstrs, t.has_fcnstrs, t.has_ccnstrs, t.has_ucnstrs, t.tbl_status}), "NNNNY");
        EXPECT_STREQ(t.owner, "davavo");
    }
    // Starts at a value other than the expected one, so the 0 below can only come from the call.
    std::int32_t rssid = 7;
    status_t st;
    ddm_get_rssid(st, 2, rssid);
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(rssid, 0);
    // Neither the four lookups nor the rssid query may reach the catalog: reading the catalog's
    // own tables through SQL would need their descriptors first.
    EXPECT_EQ(runner->runs(), 0);
}

TEST_F(Dictionary, TheSameNameUnderAnotherOwnerRunsStatement1001) {
    status_t st;
    // The built-in descriptors belong to one owner. Under another owner the name is looked up like
    // an ordinary table, and the catalog has no such row.
    lookup("public", "systables", st);
    EXPECT_EQ(st, ST_TBL_NOTFOUND);
    EXPECT_EQ(runner->runs(1001), 1);
}

TEST_F(Dictionary, BuiltInColumnsAndIndexesInBuiltInOrder) {
    status_t st;
    EXPECT_EQ(columns("davavo", "syscolumns", st),
              (std::vector<std::string>{
                  "0 id integer 4 0 notnull", "1 col varchar 32 0 notnull", "2 tbl varchar 32 0 notnull",
                  "3 owner varchar 32 0 notnull", "4 coltype varchar 10 0 notnull", "5 width integer 4 0 notnull",
                  "6 scale integer 4 0", "7 nullflag varchar 1 0 notnull", "8 dflt_value varchar 250 0"}));
    EXPECT_EQ(columns("davavo", "systables", st).size(), 13u);
    ddm_idxcol_t **recs;
    int n;
    ddm_rtrv_idx(st, "davavo", "sysindexes", nullptr, recs, n);
    ASSERT_EQ(st, ST_OK);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(recs[0]->idxname, "sysidxidx");
    EXPECT_STREQ(recs[0]->colname, "tbl");
    EXPECT_STREQ(recs[0]->idxowner, "davavo");
    // The four codes are joined in the order type, sort order, compression, method: D, A, N and B.
    EXPECT_EQ(std::string(recs[0]->type) + recs[0]->order + recs[0]->compress + recs[0]->method, "DANB");
    EXPECT_EQ(recs[0]->idxid, 2);
    EXPECT_EQ(recs[0]->tblid, 3);
    // The column id comes from the position of tbl among the columns of sysindexes, not from the
    // index record's place in the list.
    EXPECT_EQ(recs[0]->colid, 4);
    EXPECT_EQ(recs[0]->dtype, DT_VARCHAR);
    EXPECT_EQ(recs[0]->width, 32);
    // A built-in table without an index gives an empty list, again without a statement.
    ddm_rtrv_idx(st, "davavo", "systblspaces", nullptr, recs, n);
    EXPECT_EQ(n, 0);
    fldinfo_t f;
    // The descriptor goes in with just the column name; the lookup adds the id, width and null
    // flag from the built-in list.
    fldinfo_init(&f);
    std::strcpy(f.colname, "dflt_value");
    ddm_get_fldid(st, "davavo", "syscolumns", nullptr, &f);
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(f.colid.value(), 8);
    EXPECT_EQ(f.width, 250);
    EXPECT_EQ(f.notnull, 0);
    EXPECT_EQ(runner->runs(), 0);
}

// ---------------------------------------------------------------------------------------------
// A document table through the catalog

TEST_F(Dictionary, ADocumentTableResolvesThroughStatement1001) {
    status_t st;
    tblinfo_t t = lookup("davavo", "pipe", st);
    ASSERT_EQ(st, ST_OK);
    EXPECT_EQ(runner->runs(1001), 1);
    // The ids of the document's tables start at 100, so class 4, line, gets 104.
    EXPECT_EQ(t.tblid.value(), 100); // class 0 of the document
    EXPECT_EQ(t.rssid, 0);
    EXPECT_EQ(t.view, 0);
    EXPECT_EQ(t.tbl_status, 'Y');
    EXPECT_EQ(t.tplhdl, nullptr);
    tblinfo_t v = lookup("davavo", "line", st);
    EXPECT_EQ(v.tblid.value(), 104);
}

TEST_F(Dictionary, ADocumentTablesColumnsAsTheStorageLayerPresentsThem) {
    status_t st;
    auto cols = columns("davavo", "pipe", st);
    ASSERT_EQ(st, ST_OK);
    EXPECT_EQ(runner->runs(1006), 1);
    // Seventeen columns, with oid and tag at positions 0 and 1 ahead of the others.
    ASSERT_EQ(cols.size(), 17u);
    EXPECT_EQ(cols[0], "0 oid integer 4 0 notnull");
    EXPECT_EQ(cols[1], "1 tag varchar 255 0 notnull");
    EXPECT_EQ(cols[2], "2 line integer 4 0");
    EXPECT_EQ(cols[3], "3 diameter float 8 0 notnull"); // required
    EXPECT_EQ(cols[10], "10 insulated smallint 2 0");
    EXPECT_EQ(cols[12], "12 reserved varbinary 0 0");
    EXPECT_EQ(cols[16], "16 inspectioninterval smallint 2 0");
    fldinfo_t f;
    fldinfo_init(&f);
    // Asked by column name alone, the lookup also fills in the owner and table name, so the
    // descriptor is complete afterwards.
    std::strcpy(f.colname, "segmentcount");
    ddm_get_fldid(st, "davavo", "pipe", nullptr, &f);
    ASSERT_EQ(st, ST_OK);
    EXPECT_STREQ(f.owner, "davavo");
    EXPECT_STREQ(f.tblname, "pipe");
    EXPECT_EQ(f.colid.value(), 7);
    EXPECT_STREQ(f.tyname, "integer");
    EXPECT_EQ(f.width, 4);
}

TEST_F(Dictionary, ColumnListsAreSortedByColumnId) {
    bob_table("t", 900);
    // The rows are added in the order 2, 0, 1 on purpose; the expected list shows that the manager
    // sorts them by id.
    bob_column("t", 2, "c", "integer", 4, "Y");
    bob_column("t", 0, "a", "integer", 4, "N");
    bob_column("t", 1, "b", "varchar", 20, "Y");
    status_t st;
    EXPECT_EQ(columns("bob", "t", st),
              (std::vector<std::string>{"0 a integer 4 0 notnull", "1 b varchar 20 0", "2 c integer 4 0"}));
}

// ---------------------------------------------------------------------------------------------
// Caches and versions

TEST_F(Dictionary, RepeatedLookupsAnswerFromTheCaches) {
    pipe_index(1, "pipe_tag", "tag", 0, "U", "B");
    status_t st;
    ddm_col_t **cols;
    ddm_idxcol_t **recs;
    int n;
    // The first round fills the three caches and the other two are answered from them. The total
    // of 3 also shows that the column and index lookups reuse the table entry instead of running
    // 1001 again.
    for (int round = 0; round < 3; ++round) {
        lookup("davavo", "pipe", st);
        ddm_get_flds(st, "davavo", "pipe", nullptr, cols, n);
        ddm_rtrv_idx(st, "davavo", "pipe", nullptr, recs, n);
        ASSERT_EQ(st, ST_OK);
    }
    EXPECT_EQ(runner->runs(1001), 1);
    EXPECT_EQ(runner->runs(1006), 1);
    EXPECT_EQ(runner->runs(1034), 1);
    EXPECT_EQ(runner->runs(), 3);
}

// With a sink for trace lines, each lookup writes its line with its arguments, and the caches
// say where an answer came from; without one, nothing is formatted.
TEST_F(Dictionary, LookupsTraceWhenASinkTakesTheLines) {
    // Static, because a lambda that is to become a plain function pointer cannot capture a local
    // variable. It is cleared since it would keep its text if the test were repeated in one
    // process.
    static std::string lines;
    lines.clear();
    const trace_sink_t old = trace_set_sink(
        {nullptr, [](int, const char *text) { lines += text + std::string("\n"); }});
    status_t st;
    ddm_col_t **cols;
    int n;
    // Two rounds are needed: the first reads the catalog and the second produces the cache hit
    // line.
    for (int round = 0; round < 2; ++round)
        ddm_get_flds(st, "davavo", "pipe", nullptr, cols, n);
    // The earlier sink goes back before the checks, so a failed check cannot leave this one
    // installed.
    trace_set_sink(old);
    EXPECT_EQ(st, ST_OK);
    EXPECT_NE(lines.find("DDM: ddm_get_flds (davavo,pipe)\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("DDM: Flds cache hit\n"), std::string::npos) << lines;
    const std::size_t traced = lines.size();
    // The same lookup again, now without the sink: the length of the collected text must not
    // change.
    ddm_get_flds(st, "davavo", "pipe", nullptr, cols, n);
    EXPECT_EQ(lines.size(), traced);
}

TEST_F(Dictionary, ARenewedCatalogVersionMakesTheCachesStale) {
    status_t st;
    ddm_col_t **cols;
    int n;
    lookup("davavo", "pipe", st);
    ddm_get_flds(st, "davavo", "pipe", nullptr, cols, n);
    EXPECT_FALSE(ddm_cache_stale());
    // A statement changed the catalog; the next request hands the new version over.
    proc_uid2_renew();
    EXPECT_FALSE(ddm_cache_stale()) << "at level 0 the request's version counts";
    // Below the higher isolation levels the caches are compared with the version handed over for
    // the request, not with the process's own. The renewal alone therefore changes nothing until
    // this call passes it on.
    ddm_set_stmtuid(*proc_uid2());
    EXPECT_TRUE(ddm_cache_stale());
    // A lookup that finds the caches stale empties them and takes over the new version, so they
    // count as current again right after it.
    lookup("davavo", "pipe", st);
    EXPECT_FALSE(ddm_cache_stale());
    ddm_get_flds(st, "davavo", "pipe", nullptr, cols, n);
    EXPECT_EQ(runner->runs(1001), 2);
    EXPECT_EQ(runner->runs(1006), 2) << "the table lookup emptied every cache";
    ddm_idxcol_t **recs;
    ddm_rtrv_idx(st, "davavo", "pipe", nullptr, recs, n);
    proc_uid2_renew();
    ddm_set_stmtuid(*proc_uid2());
    // Here the index lookup itself is the first to meet the new version. It has to notice that on
    // its own, without a table lookup before it, and read 1034 a second time.
    ddm_rtrv_idx(st, "davavo", "pipe", nullptr, recs, n);
    EXPECT_EQ(runner->runs(1034), 2);
}

// The table entry and the column list found last answer the next lookups of their table only
// while the caches hold them and their version stands.
TEST_F(Dictionary, TheLastEntriesFoundServeOnlyWhileCached) {
    status_t st;
    const std::vector<std::string> pipe = columns("davavo", "pipe", st);
    ASSERT_EQ(pipe.size(), 17u);
    // Same owner and table as the last answer, so the list is served without a statement and must
    // be equal to the first one.
    EXPECT_EQ(columns("davavo", "pipe", st), pipe);
    EXPECT_EQ(runner->runs(1006), 1);

    proc_uid2_renew();
    ddm_set_stmtuid(*proc_uid2());
    EXPECT_EQ(columns("davavo", "pipe", st), pipe);
    EXPECT_EQ(runner->runs(1006), 2) << "a new catalog version reads the columns again";
    EXPECT_EQ(columns("davavo", "pipe", st), pipe);
    EXPECT_EQ(lookup("davavo", "pipe", st).tblid.value(), 100);
    // One 1001 for the first column list and one after the renewal: a column lookup resolves the
    // table first, and the direct lookup just above is answered from the cache.
    EXPECT_EQ(runner->runs(1001), 2);

    // As many other tables as the column cache holds push the pipe's list out of it.
    for (int i = 0; i < 300; ++i) {
        const std::string name = "t" + std::to_string(i);
        bob_table(name.c_str(), 1000 + i);
        bob_column(name.c_str(), 0, "only", "integer", 4, "N");
        // Each of these calls runs 1001 and 1006 once, and the entry found last now belongs to
        // another table.
        ASSERT_EQ(columns("bob", name.c_str(), st).size(), 1u) << name;
    }
    EXPECT_EQ(lookup("davavo", "pipe", st).tblid.value(), 100);
    EXPECT_EQ(columns("davavo", "pipe", st), pipe);
    // Two runs before the loop, 300 in it and one after it make 303, for the table entry and for
    // the column list alike. A lower count would mean that an entry pushed out of its cache was
    // still being served.
    EXPECT_EQ(runner->runs(1001), 303);
    EXPECT_EQ(runner->runs(1006), 303);
}

TEST_F(Dictionary, AboveLevelOneTheProcessVersionItselfCounts) {
    runner->isolation_level = 2;
    status_t st;
    lookup("davavo", "pipe", st);
    // No ddm_set_stmtuid call follows here, in contrast to level 0: the renewed process version is
    // enough to make the caches stale.
    proc_uid2_renew();
    EXPECT_TRUE(ddm_cache_stale());
    lookup("davavo", "pipe", st);
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(runner->runs(1001), 2);
}

TEST_F(Dictionary, ATableEntryIsRevalidatedOncePerTransaction) {
    runner->isolation_level = 2;
    // Gives the runner a first transaction id, so that the second one below is seen as a change of
    // transaction.
    gen_uid(&runner->trans);
    status_t st;
    lookup("davavo", "pipe", st);
    gen_uid(&runner->trans); // the next transaction locks the table again, without SQL
    tblinfo_t t = lookup("davavo", "pipe", st);
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(t.tblid.value(), 100);
    // The new transaction checks the entry again but keeps it, since the catalog version has not
    // changed; hence still one statement.
    EXPECT_EQ(runner->runs(1001), 1);
}

TEST_F(Dictionary, SameTableNamesOfOtherOwnersAndLinksHaveTheirOwnEntries) {
    bob_table("pipe", 901);
    bob_column("pipe", 0, "only", "integer", 4, "N");
    status_t st;
    // The two owners' tables are asked for in turn, so an entry found by table name alone would
    // give 17 columns for bob or 1 for the other owner.
    EXPECT_EQ(columns("bob", "pipe", st).size(), 1u);
    EXPECT_EQ(columns("davavo", "pipe", st).size(), 17u);
    EXPECT_EQ(columns("bob", "pipe", st).size(), 1u);
    // The third call is answered from the cache: one read per owner.
    EXPECT_EQ(runner->runs(1006), 2);
    // A table of the same name behind a link is not the cached local one.
    dblink_t link;
    dblink_init(&link);
    // The link gets a name but no target. The error from the remote side proves that the call did
    // not take the cached list of the local table.
    std::strcpy(link.linkname, "far");
    ddm_col_t **cols;
    int n;
    ddm_get_flds(st, "davavo", "pipe", &link, cols, n);
    EXPECT_EQ(st, ST_REMT_TARGET) << "the remote-table manager checks the link's empty target";
}

// ---------------------------------------------------------------------------------------------
// Defaults

TEST_F(Dictionary, DefaultKindsFromTheStoredDefault) {
    struct {
        cell_t stored;
        std::int32_t kind;
        const char *text;
    } cases[] = {
        {std::nullopt, DDM_DFLT_NONE, nullptr},
        {std::string("\"abc\""), DDM_DFLT_LITERAL, "abc"},
        {std::string("\"\""), DDM_DFLT_LITERAL, ""},
        {std::string("42"), DDM_DFLT_LITERAL, "42"},
        {std::string("user"), DDM_DFLT_USER, nullptr},
        {std::string("sysdate"), DDM_DFLT_SYSDATE, nullptr},
        {std::string("systime"), DDM_DFLT_SYSTIME, nullptr},
        {std::string("systimestamp"), DDM_DFLT_SYSTIMESTAMP, nullptr},
        {std::string("uid"), DDM_DFLT_UID, nullptr},
        {std::string("SYSDATE"), DDM_DFLT_LITERAL, "SYSDATE"},
    };
    bob_table("d", 902);
    int i = 0;
    for (const auto &c : cases) {
        // The column id equals the index of the case. As the manager sorts by id, cols[k] belongs
        // to cases[k] below.
        bob_column("d", i, ("c" + std::to_string(i)).c_str(), "varchar", 10, "Y", c.stored);
        ++i;
    }
    status_t st;
    ddm_col_t **cols;
    int n;
    ddm_get_flds(st, "bob", "d", nullptr, cols, n);
    ASSERT_EQ(st, ST_OK);
    ASSERT_EQ(n, i);
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(cols[k]->dkind, cases[k].kind) << k;
        if (cases[k].text) {
            ASSERT_NE(cols[k]->dflt, nullptr);
            EXPECT_STREQ(cols[k]->dflt, cases[k].text);
        } else {
            // Where no text is expected the pointer itself must be null, not point at an empty
            // string.
            EXPECT_EQ(cols[k]->dflt, nullptr);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Index lists and the optimizer's index records

TEST_F(Dictionary, IndexListsAreOrderedByIndexAndKeyPosition) {
    // The second key column of index 3 is added first. Sorted by index id and then by key
    // position, the list reads tag, line, diameter.
    pipe_index(3, "pipe_ld", "diameter", 1, "U", "B");
    pipe_index(1, "pipe_tag", "tag", 0, "U", "B");
    pipe_index(3, "pipe_ld", "line", 0, "U", "B");
    status_t st;
    ddm_idxcol_t **recs;
    int n;
    ddm_rtrv_idx(st, "davavo", "pipe", nullptr, recs, n);
    ASSERT_EQ(st, ST_OK);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::string(recs[0]->colname), "tag");
    EXPECT_EQ(std::string(recs[1]->colname), "line");
    EXPECT_EQ(std::string(recs[2]->colname), "diameter");
    EXPECT_EQ(recs[2]->keypos, 1);
    EXPECT_EQ(recs[1]->colid, 2);
    EXPECT_EQ(recs[2]->dtype, DT_FLOAT);
    EXPECT_EQ(recs[1]->tblid, 100);
    // Exactly as many places as there are index columns: three must pass, and the second call with
    // two must fail rather than write past the array or cut the list.
    ddm_idxsum_t sums[3];
    int count;
    ddm_get_idxdesc(st, "davavo", "pipe", nullptr, sums, 3, count);
    ASSERT_EQ(st, ST_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(sums[2].idxid, 3);
    EXPECT_EQ(sums[2].colid, 3);
    // The width is that of the column, 8 for the float diameter, and is taken from the column
    // list, as the index record holds no width.
    EXPECT_EQ(sums[2].width, 8);
    ddm_get_idxdesc(st, "davavo", "pipe", nullptr, sums, 2, count);
    EXPECT_EQ(st, ST_INTERNAL) << "the caller's array is too small";
}

TEST_F(Dictionary, ATableWithoutIndexes) {
    status_t st;
    ddm_idxcol_t **recs;
    // Preset to 5, so the 0 below shows that the call sets the count for an empty list too.
    int n = 5;
    ddm_rtrv_idx(st, "davavo", "valve", nullptr, recs, n);
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(n, 0);
    idxinfo_t idx;
    ddm_opt_getallidx(st, "davavo", "valve", nullptr, "tag", &idx);
    // No index is an answer of its own, -1, and not an error of the catalog.
    EXPECT_EQ(st, -1);
    ddm_opt_getidx(st, "davavo", "valve", nullptr, 1, &idx);
    EXPECT_EQ(st, -1);
    EXPECT_EQ(runner->runs(1034), 1) << "the empty list is cached too";
}

// The optimizer's choice among the indexes led by a column: the Part's order of preference.
TEST_F(Dictionary, TheBestIndexForAColumnInOrderOfPreference) {
    pipe_index(1, "tag_bu", "tag", 0, "U", "B");
    pipe_index(2, "tag_hd", "tag", 0, "D", "H");
    pipe_index(4, "line_bd", "line", 0, "D", "B");
    pipe_index(5, "line_bd2", "line", 0, "D", "B");
    pipe_index(6, "oid_hu", "oid", 0, "U", "h");
    pipe_index(7, "oid_bu", "oid", 0, "U", "B");
    pipe_index(8, "len_x", "length", 0, "U", "X");
    struct {
        const char *col;
        int rflag;
        const char *name;
    } cases[] = {
        {"tag", 0, "tag_hd"},                           // hash 2 before B-tree unique 5
        {"tag", 1, "tag_bu"},                           // a hash index is no use beyond equality
        {"line", 0, "line_bd"},                         // equal preference: the lower index id
        {"oid", 0, "oid_hu"},                           // codes in either case
        {"oid", 1, "oid_bu"},   {"length", 0, "len_x"}, // an unknown method is still an index of the column
    };
    for (auto c : cases) {
        idxinfo_t idx;
        // The flag is an input of the choice and has to be set before the call.
        idx.rflag = c.rflag;
        status_t st;
        ddm_opt_getallidx(st, "davavo", "pipe", nullptr, c.col, &idx);
        ASSERT_EQ(st, ST_OK) << c.col;
        EXPECT_STREQ(idx.name, c.name) << c.col << " " << c.rflag;
        // Each index here has a single column, so none of the chosen ones can be a prefix.
        EXPECT_EQ(idx.nkeys, 1);
        EXPECT_EQ(idx.prefix, 0);
    }
    // The lower number wins. Hash gives 1 when unique and 2 when not, B-tree 5 and 6; a hash index
    // with the flag set and an unknown method both give 100. That is why tag picks the hash index,
    // 2 against 5, but the B-tree once the flag is 1, 5 against 100.
    struct {
        const char *m, *t;
        int rflag, pref;
    } prefs[] = {
        {"H", "U", 0, 1}, {"H", "D", 0, 2}, {"H", "U", 1, 100}, {"B", "U", 0, 5},
        {"b", "u", 1, 5}, {"B", "D", 0, 6}, {"B", "D", 1, 6},   {"X", "U", 0, 100},
    };
    for (auto p : prefs)
        EXPECT_EQ(ddm_idx_pref(p.m, p.t, p.rflag), p.pref) << p.m << p.t << p.rflag;
}

TEST_F(Dictionary, ALongerKeyAskedForItsLeadingColumnIsAPrefix) {
    pipe_index(3, "pipe_ld", "line", 0, "U", "B");
    pipe_index(3, "pipe_ld", "diameter", 1, "U", "B");
    idxinfo_t idx;
    status_t st;
    ddm_opt_getallidx(st, "davavo", "pipe", nullptr, "line", &idx);
    ASSERT_EQ(st, ST_OK);
    EXPECT_EQ(idx.nkeys, 2);
    // The request names just the first of the two key columns. The record still lists both, and
    // the prefix mark tells the optimizer that one was asked for.
    EXPECT_EQ(idx.prefix, 1);
    EXPECT_STREQ(idx.type, "D") << "a prefix of a key is not unique";
    EXPECT_EQ(idx.keycols[0], 2);
    EXPECT_EQ(idx.keycols[1], 3);
    EXPECT_EQ(idx.keypos[1], 1);
    // The index is identified by a pair: the id of its table first, then its own id within it.
    EXPECT_EQ(idx.idxid[0].value(), 100);
    EXPECT_EQ(idx.idxid[1].value(), 3);
    idxinfo_t byid;
    // Asked for by id, the same index is described whole: no prefix, and the stored type U stays.
    ddm_opt_getidx(st, "davavo", "pipe", nullptr, 3, &byid);
    ASSERT_EQ(st, ST_OK);
    EXPECT_EQ(byid.nkeys, 2);
    EXPECT_EQ(byid.prefix, 0);
    EXPECT_STREQ(byid.type, "U");
    idxinfo_t none;
    // The column is part of the index but at position 1, and the choice considers an index by its
    // first key column alone.
    ddm_opt_getallidx(st, "davavo", "pipe", nullptr, "diameter", &none);
    EXPECT_EQ(st, -1) << "diameter leads no index";
}

TEST_F(Dictionary, IndexRecordsAreCopiedWithTheirOwnKeyArrays) {
    pipe_index(3, "pipe_ld", "line", 0, "U", "B");
    pipe_index(3, "pipe_ld", "diameter", 1, "U", "B");
    idxinfo_t from;
    status_t st;
    ddm_opt_getidx(st, "davavo", "pipe", nullptr, 3, &from);
    ASSERT_EQ(st, ST_OK);
    from.rflag = 4;
    // A record made this way takes its key arrays from the current engine heap. Until one is set
    // the copy has to fail, and it must leave the target with no keys rather than with a count
    // that has no arrays behind it.
    idxinfo_t to(on_heap_t{});
    EXPECT_EQ(idxinfo_copy(&to, &from), ST_NOMEM) << "no engine heap is current";
    EXPECT_EQ(to.nkeys, 0);
    hm_hdl_t heap(1);
    // The previous handle is kept because the heap is local to this test and must not remain
    // current after it ends.
    hm_hdl_t *prev = hm_set_hdl(&heap);
    ASSERT_EQ(idxinfo_copy(&to, &from), ST_OK);
    EXPECT_EQ(to.heap, 1) << "the target keeps its own allocator";
    EXPECT_STREQ(to.name, "pipe_ld");
    EXPECT_STREQ(to.method, "B");
    EXPECT_EQ(to.rflag, 4);
    ASSERT_EQ(to.nkeys, 2);
    EXPECT_NE(to.keycols, from.keycols);
    // Changing the source after the copy shows whether the arrays are shared: the target still
    // holds 3 in this place.
    from.keycols[1] = 99;
    EXPECT_EQ(to.keycols[1], 3);
    EXPECT_EQ(to.keypos[1], 1);
    // Copying a record onto itself must not release the arrays it is about to read.
    EXPECT_EQ(idxinfo_copy(&to, &to), ST_OK);
    EXPECT_EQ(to.keycols[0], 2);
    // The order matters: the target's arrays are released while the heap they came from is
    // current. The source was filled before that heap was set, so it is released after the old
    // handle is back.
    to.idx_free();
    hm_set_hdl(prev);
    from.idx_free();
}

TEST_F(Dictionary, TheFixedKeyFlag) {
    pipe_index(1, "by_oid", "oid", 0, "U", "B");            // integer NOT NULL
    pipe_index(2, "by_tag", "tag", 0, "U", "B");            // varchar: variable size
    pipe_index(3, "by_count", "segmentcount", 0, "U", "B"); // integer, NULL allowed
    // The flag needs both a type of fixed size and NOT NULL. The varchar fails on the first
    // condition and the nullable integer on the second.
    struct {
        const char *col;
        int fixed;
    } cases[] = {{"oid", 1}, {"tag", 0}, {"segmentcount", 0}};
    for (auto c : cases) {
        idxinfo_t idx;
        status_t st;
        ddm_opt_getallidx(st, "davavo", "pipe", nullptr, c.col, &idx);
        ASSERT_EQ(st, ST_OK);
        EXPECT_EQ(idx.fixedkey, c.fixed) << c.col;
    }
}

TEST_F(Dictionary, AnIndexColumnMissingFromTheTableIsAnError) {
    pipe_index(1, "ghost", "nosuch", 0, "U", "B");
    status_t st;
    ddm_idxcol_t **recs;
    int n;
    ddm_rtrv_idx(st, "davavo", "pipe", nullptr, recs, n);
    // The index list is completed from the table's columns, so a name without a column there
    // cannot be given an id, type or width.
    EXPECT_EQ(st, ST_INTERNAL);
    ddm_rtrv_idx(st, "davavo", "pipe", nullptr, recs, n);
    EXPECT_EQ(runner->runs(1034), 2) << "nothing was cached";
}

// ---------------------------------------------------------------------------------------------
// Not found, limits, failures

TEST_F(Dictionary, NotFoundCodes) {
    // This table exists without a single column. It must give the column code below, whereas a
    // missing table gives the table code.
    bob_table("empty", 903);
    status_t st;
    lookup("davavo", "nosuch", st);
    EXPECT_EQ(st, ST_TBL_NOTFOUND);
    ddm_col_t **cols;
    int n;
    ddm_get_flds(st, "davavo", "nosuch", nullptr, cols, n);
    EXPECT_EQ(st, ST_TBL_NOTFOUND);
    ddm_get_flds(st, "bob", "empty", nullptr, cols, n);
    EXPECT_EQ(st, ST_COL_NOTFOUND);
    fldinfo_t f;
    fldinfo_init(&f);
    std::strcpy(f.colname, "nosuch");
    ddm_get_fldid(st, "davavo", "pipe", nullptr, &f);
    EXPECT_EQ(st, ST_COL_NOTFOUND);
    // The same missing column in a built-in table, which is searched without SQL but has to give
    // the same code.
    ddm_get_fldid(st, "davavo", "systables", nullptr, &f);
    EXPECT_EQ(st, ST_COL_NOTFOUND);
    ddm_idxcol_t **recs;
    ddm_rtrv_idx(st, "davavo", "nosuch", nullptr, recs, n);
    EXPECT_EQ(st, ST_TBL_NOTFOUND);
    std::int32_t rssid = 9;
    ddm_get_rssid(st, 999, rssid);
    EXPECT_EQ(st, -1);
    // The output is set to 0 on failure, so the 9 from before does not survive as a seemingly
    // valid id.
    EXPECT_EQ(rssid, 0);
    ddm_get_rssid(st, 100, rssid);
    EXPECT_EQ(st, ST_OK);
    // Neither 999 nor 100 is a built-in id, so both run the statement, while id 2 in the first
    // test needed none.
    EXPECT_EQ(runner->runs(1115), 2);
}

TEST_F(Dictionary, FailedCatalogStatementsPassTheirStatusAndCacheNothing) {
    status_t st;
    runner->fail_open[1001] = -20300;
    lookup("davavo", "pipe", st);
    EXPECT_EQ(st, -20300);
    runner->fail_open.clear();
    // The pair gives the zero-based fetch that fails and its status, so here the very first row
    // cannot be read.
    runner->fail_fetch[1001] = {0, -20301};
    lookup("davavo", "pipe", st);
    EXPECT_EQ(st, -20301);
    runner->fail_fetch.clear();
    runner->fail_close[1001] = -20302;
    lookup("davavo", "pipe", st);
    // A failed close is reported as -1 and not with its own status, unlike a failed open or fetch.
    EXPECT_EQ(st, -1);
    runner->fail_close.clear();
    lookup("davavo", "pipe", st);
    EXPECT_EQ(st, ST_OK);
    // Three failures and one success, each with its own run: had a failed lookup left an entry
    // behind, the count would be lower.
    EXPECT_EQ(runner->runs(1001), 4);
    // The failure comes at the fourth fetch, when three columns have already been read. The lookup
    // must report it instead of returning a list of three.
    runner->fail_fetch[1006] = {3, -20303};
    ddm_col_t **cols;
    int n;
    ddm_get_flds(st, "davavo", "pipe", nullptr, cols, n);
    EXPECT_EQ(st, -20303);
}

TEST_F(Dictionary, MoreColumnsOrIndexColumnsThanTheWorkArraysHoldAreAnError) {
    bob_table("wide", 904);
    // The comparison with <= makes one column more than the work array holds, the smallest number
    // that must be refused.
    for (int i = 0; i <= DDM_MAXCOLS; ++i)
        bob_column("wide", i, ("c" + std::to_string(i)).c_str(), "integer", 4, "N");
    status_t st;
    ddm_col_t **cols;
    int n;
    ddm_get_flds(st, "bob", "wide", nullptr, cols, n);
    EXPECT_EQ(st, ST_INTERNAL);
    // Again one more than the limit, this time spread over separate indexes of one column: the
    // limit counts index columns of the table, not those of one index.
    for (int i = 0; i <= DDM_MAXIDXCOLS; ++i)
        pipe_index(i, ("i" + std::to_string(i)).c_str(), "tag", 0, "D", "B");
    ddm_idxcol_t **recs;
    ddm_rtrv_idx(st, "davavo", "pipe", nullptr, recs, n);
    EXPECT_EQ(st, ST_INTERNAL);
}

// Every allocation a lookup makes may fail: the lookup then answers -20001, caches nothing
// half made, and a later attempt succeeds.
TEST_F(Dictionary, EveryFailedAllocationEndsTheLookupWithNoMem) {
    bob_table("d", 905);
    bob_column("d", 0, "a", "varchar", 10, "Y", std::string("\"x\""));
    bob_column("d", 1, "b", "varchar", 10, "Y", std::string("\"y\""));
    runner->add("sysindexes", {"1", "0", "d_a", "bob", "d", "bob", "a", "U", "A", "N", "B", "0"});
    // Static so that the lambda below can count without a capture, and set to 0 again for a
    // repeated run.
    static int twice = 0;
    twice = 0;
    // Counts the error messages tagged ddm_free, which the last check of this test takes as blocks
    // released twice.
    trace_sink_t old = trace_set_sink(
        {[](int, const char *tag, const char *) { twice += std::strcmp(tag, "ddm_free") == 0; }, nullptr});
    // The budget is the number of allocations that succeed before one fails. It grows by one each
    // round, so the failure moves through the lookup step by step until nothing fails any more.
    for (int budget = 0;; ++budget) {
        // Emptying the caches makes each round start from nothing; otherwise entries finished in
        // an earlier round would save allocations and steps would go untested.
        ddm_reset_caches();
        ddm_fail_allocs_after(budget);
        status_t st;
        idxinfo_t idx;
        ddm_opt_getallidx(st, "bob", "d", nullptr, "a", &idx);
        // Switched off before the checks, so that the failure stays limited to the lookup under
        // test.
        ddm_fail_allocs_after(-1);
        if (st == ST_OK) {
            EXPECT_STREQ(idx.name, "d_a");
            // Success needs more than three allocations, which shows that several rounds really
            // did fail before it.
            EXPECT_GT(budget, 3);
            break;
        }
        ASSERT_EQ(st, ST_NOMEM) << "budget " << budget;
        // Ends the test if the lookup never succeeds, where the loop would otherwise run forever.
        ASSERT_LT(budget, 50);
    }
    ddm_col_t **cols;
    int n;
    status_t st;
    // After all the failed rounds the column list has to be complete, including the separately
    // stored default of the second column.
    ddm_get_flds(st, "bob", "d", nullptr, cols, n);
    ASSERT_EQ(st, ST_OK);
    EXPECT_STREQ(cols[1]->dflt, "y");
    // Shut down while the counting sink is still installed, so the release of the caches is
    // watched as well.
    ddm_shutdown();
    trace_set_sink(old);
    EXPECT_EQ(twice, 0) << "no block was released twice";
}

// ---------------------------------------------------------------------------------------------
// System tables, the temporary table space, the last view id

TEST_F(Dictionary, SystemTables) {
    struct {
        const char *owner, *tbl;
        int sys;
    } cases[] = {
        {"davavo", "systables", 1}, {"davavo", "sysanything", 1}, {"davavo", "pipe", 0},
        {"public", "systables", 0}, {"davavo", "sy", 0},
    };
    for (auto c : cases) {
        status_t st;
        std::uint8_t sys = 9;
        ddm_is_systbl(st, c.owner, c.tbl, sys);
        EXPECT_EQ(st, ST_OK);
        EXPECT_EQ(sys, c.sys) << c.owner << "." << c.tbl;
    }
}

TEST_F(Dictionary, TheTemporaryTableSpace) {
    struct {
        status_t answer;
        status_t st;
        std::uint16_t id;
    } cases[] = {
        {ST_NOTIMPL, ST_OK, 0},
        {-20033, ST_OK, 0},
        {ST_OK, ST_OK, 0},
        {-20999, -20999, 65535},
    };
    for (auto c : cases) {
        // A restart for each case, since an id once found is remembered and would hide the next
        // answer of the runner.
        ddm_shutdown();
        status_t st;
        ddm_mgrinit(st);
        runner->admin_answer = c.answer;
        std::uint16_t id = 1;
        ddm_get_tmp_tsid(st, id);
        EXPECT_EQ(st, c.st);
        EXPECT_EQ(id, c.id);
    }
    // No restart this time. The failure of the last case must not have been remembered, so the new
    // answer takes effect at once.
    runner->admin_answer = ST_NOTIMPL; // asked again after a failure
    status_t st;
    std::uint16_t id;
    ddm_get_tmp_tsid(st, id);
    EXPECT_EQ(id, 0);
}

TEST_F(Dictionary, TheLastViewId) {
    status_t st;
    std::int32_t id = 5;
    ddm_get_viewid(st, id);
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(id, 0) << "no view at all";
    // Both view types count, so the answer is 909, the higher of the two ids. The table with id
    // 999 must not be taken although its id is higher still.
    bob_table("v1", 907, "V");
    bob_table("v2", 909, "C");
    bob_table("t9", 999, "T");
    ddm_get_viewid(st, id);
    EXPECT_EQ(id, 909);
    runner->fail_fetch[1051] = {0, -20304};
    ddm_get_viewid(st, id);
    EXPECT_EQ(st, -20304);
    // On failure the id is reset to 0 and does not keep the 909 of the call before.
    EXPECT_EQ(id, 0);
}

TEST_F(Dictionary, ViewsAndCheckOptions) {
    bob_table("v", 910, "V");
    // The type C is a view as well, one with the check option; V is a view without it.
    bob_table("c", 911, "C");
    status_t st;
    tblinfo_t v = lookup("bob", "v", st);
    EXPECT_EQ(v.view, 1);
    EXPECT_EQ(v.chkopt, 0);
    tblinfo_t c = lookup("bob", "c", st);
    EXPECT_EQ(c.view, 1);
    EXPECT_EQ(c.chkopt, 1);
}

TEST_F(Dictionary, ARemoteDescriptorAnswersAtOnce) {
    tblinfo_t t = table_ref("far");
    // The mark is set before the call, which then returns without looking for the name: neither
    // bob nor the catalog has a table called far.
    t.remote = 1;
    status_t st;
    ddm_get_tblid(st, "bob", &t, 0);
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(runner->runs(), 0);
}

TEST_F(Dictionary, LockingAtLevelTwoLeavesTheAnswerAlone) {
    // At this level a lookup locks the table as well. Both ways are tried, through the catalog and
    // through a built-in descriptor.
    runner->isolation_level = 2;
    status_t st;
    tblinfo_t t = lookup("davavo", "pipe", st);
    EXPECT_EQ(st, ST_OK);
    t = lookup("davavo", "systables", st);
    EXPECT_EQ(st, ST_OK);
}

// A column descriptor's copy is the same record, its names ended within their arrays: a name
// that fills its array is cut to 32 characters, as a name copy cuts it.
TEST(ColumnDescriptor, ACopyHoldsTheSameNamesEndedWithinTheirArrays) {
    // The first string fills the whole array and leaves no room for the end character; the second
    // is the longest name that fits with one.
    const std::string full(DDM_NAME, 'x'), cut(DDM_NAME - 1, 'x');
    const struct {
        const char *name;
        std::string owner, col, want_owner, want_col;
    } cases[] = {
        {"short names", "zor", "tag", "zor", "tag"},
        {"empty names", "", "", "", ""},
        {"32 characters", cut, cut, cut, cut},
        {"a name without its end", full, "oid", cut, "oid"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fldinfo_t from;
        fldinfo_init(&from);
        // Copied as bare bytes without an end character, so that a name can fill the array
        // completely. Shorter names are ended by what fldinfo_init left there.
        std::memcpy(from.owner, c.owner.data(), std::min(c.owner.size(), sizeof from.owner));
        std::memcpy(from.colname, c.col.data(), std::min(c.col.size(), sizeof from.colname));
        std::strcpy(from.tblname, "pipe");
        std::strcpy(from.tyname, "varchar");
        from.width = 40;
        from.tblno = 3;
        from.colid = rssid_t(7);
        fldinfo_t to;
        // The target is filled with a pattern first. A name that the copy did not end, or a field
        // it left out, would then show in the comparisons.
        std::memset(static_cast<void *>(&to), 0x5a, sizeof to);
        fldinfo_copy(&to, &from);
        EXPECT_EQ(std::string(to.owner), c.want_owner);
        EXPECT_EQ(std::string(to.colname), c.want_col);
        EXPECT_STREQ(to.tblname, "pipe");
        EXPECT_STREQ(to.tyname, "varchar");
        EXPECT_EQ(to.width, 40);
        EXPECT_EQ(to.tblno, 3);
        EXPECT_EQ(to.colid.value(), 7);
    }
}

// A name copy takes at most size - 1 characters and ends them; no name copies as the empty one.
TEST(NameCopy, AtMostSizeLessOneCharactersAndTheirEnd) {
    const struct {
        // The size includes the end character: with 9, eight letters fit whole and the ninth of a
        // longer name is dropped. A size of 1 leaves room for the end alone.
        const char *from;
        std::size_t size;
        const char *want;
    } cases[] = {
        {"pipe", 33, "pipe"},         {"", 33, ""},   {nullptr, 33, ""}, {"abcdefgh", 9, "abcdefgh"},
        {"abcdefghi", 9, "abcdefgh"}, {"abc", 1, ""}, {"abc", 2, "a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from ? c.from : "(null)");
        char to[40];
        // Forty bytes filled with z, more than the largest size of 33, so there is always a byte
        // behind the area whose change would give away a write too far.
        std::memset(to, 'z', sizeof to);
        ddm_name_copy(to, c.from, c.size);
        EXPECT_STREQ(to, c.want);
        EXPECT_EQ(to[c.size], 'z'); // nothing written past the area
    }
}
