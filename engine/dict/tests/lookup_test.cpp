// Catalog lookups: index ids, columns and their values, view texts, synonyms, database links,
// constraints and index drops.
#include "engine/dict/tests/test_runner.h"

#include <cstring>
#include <string>

namespace {

// Each helper adds one row to a catalog table of the runner, in the table's column order, so a
// test states just the cells that matter to it. Numbers go in as text, and an empty optional
// stands for NULL.
class Lookups : public dict_fixture {
  protected:
    // The owner fills two neighbouring columns. Flag 0 makes the synonym private and 1 public;
    // without remdb the link column is NULL.
    void synonym(const char *name, const char *owner, const char *tbl, const char *tblowner, int ispublic,
                 cell_t remdb = std::nullopt) {
        runner->add("syssynonyms", {name, owner, owner, tbl, tblowner, std::to_string(ispublic), remdb});
    }
    // The sequence number, not the order of the calls, gives a piece its place in the text.
    void view_piece(const char *owner, const char *view, int seq, const std::string &text) {
        runner->add("sysviews", {view, owner, owner, std::to_string(seq), text});
    }
    // User and password are cells rather than plain strings, so that a link can have a NULL in
    // either of them.
    void link(const char *owner, const char *name, cell_t user, cell_t pass, const char *host) {
        runner->add("sysdblinks", {owner, name, user, pass, host});
    }
};

// Three situations for the null test: Volume is set in object 1 but not in object 2, Spare is set
// in no object, and Empty has no objects. The tests ask for these names in lower case.
const char *tank_doc = R"({ "classes": [
    { "name": "Tank", "members": [ { "name": "Volume", "type": "R8" }, { "name": "Spare", "type": "I4" } ] },
    { "name": "Empty", "members": [ { "name": "Volume", "type": "R8" } ] } ],
  "objects": [ { "id": 1, "class": "Tank", "values": { "Volume": 2.5 } },
               { "id": 2, "class": "Tank", "values": {} } ] })";

} // namespace

TEST_F(Lookups, TheIdAndTableOfANamedIndex) {
    runner->add("sysindexes", {"70007", "0", "pipe_tag", "bob", "pipe", "davavo", "tag", "U", "A", "N", "B", "0"});
    idxdesc_t idx{};
    std::strcpy(idx.idxname, "pipe_tag");
    status_t st;
    ddm_get_indexid(st, "bob", &idx);
    ASSERT_EQ(st, ST_OK);
    // The id is cut to its low 16 bits: 70007 - 65536 = 4471. An id above 65535 therefore does not
    // come back whole.
    EXPECT_EQ(idx.idxid, static_cast<std::int16_t>(70007 & 0xffff));
    EXPECT_STREQ(idx.tblowner, "davavo");
    EXPECT_STREQ(idx.tblname, "pipe");
    idxdesc_t none{};
    std::strcpy(none.idxname, "pipe_tag");
    // The owner argument is matched with the owner of the index, bob. davavo owns just the table,
    // so the same index name is not found for him.
    ddm_get_indexid(st, "davavo", &none);
    EXPECT_EQ(st, ST_IDX_NOTFOUND);
    EXPECT_EQ(none.tblname[0], '\0') << "a failed lookup leaves its outputs alone";
}

TEST_F(Lookups, ColumnExistence) {
    status_t st;
    ddm_get_colstat(st, "davavo", "pipe", "tag");
    EXPECT_EQ(st, ST_OK);
    ddm_get_colstat(st, "davavo", "pipe", "nosuch");
    EXPECT_EQ(st, ST_COL_NOTFOUND);
    // A wrong owner gives the same status as a wrong column, so a caller cannot tell the two apart
    // by it.
    ddm_get_colstat(st, "bob", "pipe", "tag");
    EXPECT_EQ(st, ST_COL_NOTFOUND);
}

TEST_F(Lookups, ColumnsWithValuesAreFoundThroughTheStorageLayer) {
    attach_text(tank_doc);
    struct {
        const char *tbl, *col;
        status_t st;
    } cases[] = {
        {"tank", "volume", ST_VALUE_NOTNULL}, // one object has a value
        {"tank", "spare", ST_OK},             // none has
        {"empty", "volume", ST_OK},           // no objects at all
    };
    for (auto c : cases) {
        status_t st;
        ddm_chk_nullcol(st, "davavo", c.tbl, c.col);
        EXPECT_EQ(st, c.st) << c.tbl << "." << c.col;
    }
    // The null test runs as a statement of its own, prepared under the user given as the owner
    // argument.
    EXPECT_EQ(runner->calls.front().op, "prepare");
    EXPECT_EQ(runner->calls.front().user, "davavo");
}

TEST_F(Lookups, NamesGoIntoTheNullTestAsDelimitedIdentifiers) {
    status_t st;
    // Each quote inside the name is doubled, which keeps it part of the identifier. Undoubled, the
    // first one would end the name after tag, and the rest would be read as a condition of the
    // statement.
    ddm_chk_nullcol(st, "davavo", "pipe", "tag\" is not null or \"1");
    EXPECT_EQ(st, ST_COL_NOTFOUND) << "the whole text is one column name";
    EXPECT_EQ(runner->calls.front().text,
              "select 1 from \"davavo\".\"pipe\" where \"tag\"\" is not null or \"\"1\" is not null");
    ddm_chk_nullcol(st, "davavo", "pipe", "");
    EXPECT_EQ(st, ST_COL_NOTFOUND);
}

// A 500-character text stored in pieces of 239: 239, 239 and 22.
TEST_F(Lookups, ViewTextPiecesAreJoinedInOrder) {
    // The letters repeat every 26 characters and 239 is no multiple of 26, so the pieces begin
    // with different letters (a, f and k) and a wrong order changes the joined text.
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += static_cast<char>('a' + i % 26);
    // The last piece is added first, so joining the rows as they were inserted would fail.
    view_piece("bob", "v", 2, text.substr(478));
    view_piece("bob", "v", 0, text.substr(0, 239));
    view_piece("bob", "v", 1, text.substr(239, 239));
    // A second view of the same owner, whose text must not get into that of v.
    view_piece("bob", "w", 0, "select 1");
    status_t st;
    std::int32_t len = 0;
    ddm_get_qspec_len(st, "bob", "v", len);
    ASSERT_EQ(st, ST_OK);
    // The length is an upper bound for allocating, not the exact size: 720 is 3 times 240, while
    // the text has 500 characters.
    EXPECT_EQ(len, 720);
    // One byte more than the length leaves room for the terminator. The filling of question marks
    // would show up in the comparison if the terminator were not written.
    std::string buffer(static_cast<std::size_t>(len) + 1, '?');
    ddm_get_qspec(st, "bob", "v", buffer.data(), len + 1);
    ASSERT_EQ(st, ST_OK);
    EXPECT_EQ(std::string(buffer.c_str()), text);
    char small[100];
    ddm_get_qspec(st, "bob", "v", small, sizeof small);
    EXPECT_EQ(st, ST_INTERNAL) << "a text larger than the caller's buffer";
}

TEST_F(Lookups, APieceBufferThatCannotBeHadEndsTheViewText) {
    view_piece("bob", "v", 0, "select 1");
    // Budget 0 refuses the first allocation and budget 1 the second, so reading even a single
    // short piece allocates at least twice.
    for (int budget : {0, 1}) {
        ddm_fail_allocs_after(budget);
        char text[100] = "old";
        status_t st;
        ddm_get_qspec(st, "bob", "v", text, sizeof text);
        EXPECT_EQ(st, ST_NOMEM) << budget;
    }
    // A budget of -1 lifts the limit, which would otherwise stay in force for later allocations.
    ddm_fail_allocs_after(-1);
}

TEST_F(Lookups, AViewWithoutTextAndAViewOfTooManyPieces) {
    // The table has to be known to the runner even without rows, or the statement would fail
    // instead of finding nothing.
    runner->declare("sysviews");
    status_t st;
    // The 9 here and the "old" below show that a view without text still sets the outputs, to 0
    // and to the empty string.
    std::int32_t len = 9;
    ddm_get_qspec_len(st, "bob", "none", len);
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(len, 0);
    char text[8] = "old";
    ddm_get_qspec(st, "bob", "none", text, sizeof text);
    EXPECT_EQ(st, ST_OK);
    EXPECT_STREQ(text, "");
    // The loop includes its bound, so the view has one piece more than DDM_MAXPIECES.
    for (int i = 0; i <= DDM_MAXPIECES; ++i)
        view_piece("bob", "huge", i, "x");
    std::string big(20000, '\0');
    ddm_get_qspec(st, "bob", "huge", big.data(), static_cast<int>(big.size()));
    EXPECT_EQ(st, ST_INTERNAL);
}

TEST_F(Lookups, ViewTextsNeedTheirCatalogTable) {
    status_t st;
    std::int32_t len;
    ddm_get_qspec_len(st, "bob", "v", len);
    EXPECT_EQ(st, -1) << "sysviews is not presented: the statement does not compile";
    char text[10];
    ddm_get_qspec(st, "bob", "v", text, sizeof text);
    // The same missing table gives two different statuses: -1 from the length lookup and
    // ST_TBL_NOTFOUND from the text lookup.
    EXPECT_EQ(st, ST_TBL_NOTFOUND);
}

TEST_F(Lookups, ThePrivateSynonymWins) {
    // The name s exists as a private and as a public synonym, p only as a public one, which covers
    // both the precedence and the fallback.
    synonym("s", "bob", "pipe", "davavo", 0);
    synonym("s", "bob", "valve", "davavo", 1);
    synonym("p", "bob", "line", "davavo", 1);
    struct {
        const char *name;
        const char *target;
    } cases[] = {{"s", "pipe"}, {"p", "line"}};
    for (auto c : cases) {
        // A lookup replaces table name and owner in the struct it is given, so each case starts
        // from a new one.
        tblinfo_t t = table_ref(c.name);
        std::strcpy(t.owner, "bob");
        status_t st;
        ddm_get_syninfo(st, &t);
        ASSERT_EQ(st, ST_OK) << c.name;
        EXPECT_STREQ(t.tblname, c.target);
        EXPECT_STREQ(t.owner, "davavo");
        EXPECT_EQ(t.remote, 0);
    }
    tblinfo_t t = table_ref("s");
    std::strcpy(t.owner, "bob");
    status_t st;
    // Asking for the public synonym directly passes over the private one of the same name.
    ddm_search_pubsyn(st, &t);
    EXPECT_STREQ(t.tblname, "valve");
    tblinfo_t none = table_ref("nosuch");
    std::strcpy(none.owner, "bob");
    ddm_get_syninfo(st, &none);
    EXPECT_EQ(st, ST_TBL_NOTFOUND);
    ddm_search_prvsyn(st, &none);
    EXPECT_EQ(st, ST_TBL_NOTFOUND);
}

TEST_F(Lookups, ASynonymNamesARemoteTableOnlyWithALinkName) {
    synonym("r", "bob", "far", "them", 0, std::string("lnk"));
    synonym("e", "bob", "near", "davavo", 0, std::string(""));
    synonym("n", "bob", "near", "davavo", 0, std::nullopt);
    struct {
        const char *name;
        const char *link;
        int remote;
    } cases[] = {{"r", "lnk", 1}, {"e", "", 0}, {"n", "", 0}};
    for (auto c : cases) {
        tblinfo_t t = table_ref(c.name);
        std::strcpy(t.owner, "bob");
        // The old link name must be replaced even where the synonym has none, or a local table
        // would keep a link from an earlier use.
        std::strcpy(t.linkname, "stale");
        status_t st;
        ddm_search_prvsyn(st, &t);
        ASSERT_EQ(st, ST_OK);
        EXPECT_STREQ(t.linkname, c.link) << c.name;
        EXPECT_EQ(t.remote, c.remote) << c.name;
    }
}

TEST_F(Lookups, DatabaseLinks) {
    link("bob", "mine", std::string("ruser"), std::nullopt, "oracle:P:host1:sales");
    link("public", "all", std::nullopt, std::string("x1y2"), "kavora:T:host2:stock");
    link("public", "nodb", std::string("u"), std::string("p"), "oracle:P:host3:");
    link("public", "other", std::string("u"), std::string("p"), "sybase:P:host4:db");
    link("public", "short", std::string("u"), std::string("p"), "db");
    // The first part of the target selects dbtype and the last part is the database name; a target
    // without colons is taken whole as the name, with type 3. ST_LINK_TARGET still fills both
    // fields: nodb lacks a database name, and the type of other is refused. The user's own links
    // are searched before the public ones, so a name found in neither leaves public as the owner.
    struct {
        const char *name;
        status_t st;
        const char *owner;
        int dbtype;
        const char *dbname;
    } cases[] = {
        {"mine", ST_OK, "bob", 0, "sales"},        {"all", ST_OK, "public", 1, "stock"},
        {"nodb", ST_LINK_TARGET, "public", 0, ""}, {"other", ST_LINK_TARGET, "public", 2, "db"},
        {"short", ST_OK, "public", 3, "db"},       {"nosuch", ST_LINK_NOTFOUND, "public", 0, ""},
    };
    for (auto c : cases) {
        dblink_t l;
        dblink_init(&l);
        status_t st;
        ddm_get_dblink(st, "bob", c.name, &l);
        EXPECT_EQ(st, c.st) << c.name;
        EXPECT_STREQ(l.owner, c.owner) << c.name;
        EXPECT_STREQ(l.linkname, c.name);
        if (st == ST_OK || st == ST_LINK_TARGET) {
            EXPECT_EQ(l.dbtype, c.dbtype) << c.name;
            EXPECT_STREQ(l.dbname, c.dbname) << c.name;
        }
    }
    dblink_t l;
    dblink_init(&l);
    status_t st;
    ddm_get_userlink(st, "bob", "mine", &l);
    EXPECT_STREQ(l.ruser, "ruser");
    EXPECT_STREQ(l.rpasswd, "") << "a NULL password leaves the field empty";
    EXPECT_STREQ(l.target, "oracle:P:host1:sales");
    // The struct still holds the user name of the link read before, so the empty ruser shows that
    // a NULL clears the field.
    ddm_get_publink(st, "all", &l);
    EXPECT_STREQ(l.ruser, "");
    EXPECT_STREQ(l.rpasswd, "x1y2");
    // Links of another user are not seen, even under a matching name.
    ddm_get_userlink(st, "alice", "mine", &l);
    EXPECT_EQ(st, ST_LINK_NOTFOUND);
}

TEST_F(Lookups, NamedConstraints) {
    // The letters P, U, F and C map to the kinds 0 to 3. An unknown letter is an internal error,
    // while a missing constraint is ST_OK with found set to 0; callers must look at both status
    // and found.
    struct {
        const char *name;
        const char *type;
        status_t st;
        int found;
        int kind;
    } cases[] = {
        {"pk", "P", ST_OK, 1, 0}, {"uk", "U", ST_OK, 1, 1},         {"fk", "F", ST_OK, 1, 2},
        {"ck", "C", ST_OK, 1, 3}, {"bad", "X", ST_INTERNAL, 0, -1}, {"nosuch", nullptr, ST_OK, 0, -1},
    };
    for (auto c : cases)
        if (c.type)
            runner->add("sys_tbl_constrs", {"davavo", "pipe", c.name, c.type, std::string(c.name) + "_idx"});
    for (auto c : cases) {
        altinfo_t item;
        altinfo_init(&item);
        // Neither -1 nor the 9 in found is a regular result, so the test can see that found is
        // always written and that kind changes only for a known type.
        item.kind = -1;
        std::uint8_t found = 9;
        status_t st;
        ddm_chk_constraint(st, "davavo", "pipe", c.name, &item, found);
        EXPECT_EQ(st, c.st) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(item.kind, c.kind) << c.name;
        if (c.found) {
            EXPECT_EQ(std::string(item.idxname), std::string(c.name) + "_idx");
        }
    }
}

TEST_F(Lookups, AnIndexThatEnforcesAConstraintCannotBeDropped) {
    runner->add("sysindexes", {"1", "0", "pipe_pk", "bob", "pipe", "davavo", "tag", "U", "A", "N", "B", "0"});
    runner->add("sysindexes", {"2", "0", "pipe_x", "bob", "pipe", "davavo", "line", "D", "A", "N", "B", "0"});
    // The last column names the enforcing index, and that name ties the constraint to pipe_pk. Bob
    // owns both indexes, so the refusal comes from the constraint and not from missing ownership.
    runner->add("sys_tbl_constrs", {"davavo", "pipe", "pk", "P", "pipe_pk"});
    status_t st;
    ddm_chk_dropidxperms(st, "bob", "pipe_pk");
    EXPECT_EQ(st, ST_NOPRIV);
    ddm_chk_dropidxperms(st, "bob", "pipe_x");
    EXPECT_EQ(st, ST_OK);
}
