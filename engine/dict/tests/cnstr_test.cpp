// The catalog writers of constraints: each writer's statements with their parameters, the
// walk over a created table's constraints, a failure at each of its steps, the index templates.
#include "engine/dict/tests/test_runner.h"

#include "engine/dict/sqllist.h"

#include <deque>
#include <string>
#include <vector>

namespace {

// Constraint items built in the test, with the lists they point at.
class items_t {
  public:
    ptr_list_t list{3};

    // The record is built in place and linked into the list at once, so the walk meets the
    // constraints in the order of the add calls. The returned reference lets a test fill in the
    // rest. Kind 0 ends up as P in the 1070 row, 2 as F and 3 as C.
    altinfo_t &add(const char *name, std::int32_t kind, std::initializer_list<const char *> cols,
                   const char *idxname = "") {
        // A deque's emplace_back leaves references to earlier elements valid. The lists keep raw
        // pointers to these records, which a growing vector would leave dangling.
        sql_cnstdef_t &rec = recs_.emplace_back();
        altinfo_init(&rec.info);
        ddm_name_copy(rec.info.cnstname, name, DDM_NAME);
        ddm_name_copy(rec.info.idxname, idxname, DDM_NAME);
        rec.info.kind = kind;
        rec.info.keycols = columns(cols);
        list.append(&rec.link, &rec);
        return rec.info;
    }
    // The order of the names matters: the position in this list becomes the last value of each
    // 1067 row, so {"a", "b"} yields a,0 and b,1.
    ptr_list_t *columns(std::initializer_list<const char *> names) {
        ptr_list_t &l = lists_.emplace_back(3);
        for (const char *n : names) {
            fldinfo_t &f = flds_.emplace_back();
            fldinfo_init(&f);
            ddm_name_copy(f.colname, n, DDM_NAME);
            l.append(&f.link, &f);
        }
        return &l;
    }
    ptr_list_t *names(std::initializer_list<const char *> names) {
        ptr_list_t &l = lists_.emplace_back(3);
        for (const char *n : names) {
            id_item_t &id = ids_.emplace_back();
            ddm_name_copy(id.name, n, DDM_NAME);
            l.append(&id.link, &id);
        }
        return &l;
    }
    // An id of -1 marks a referenced table that does not exist yet. The walk then writes rows on
    // behalf of that table too, while an id such as 12 gets just the reference row.
    static void refers(altinfo_t &a, const char *owner, const char *tbl, const char *key, std::int16_t id) {
        ddm_name_copy(a.refowner, owner, DDM_NAME);
        ddm_name_copy(a.reftbl, tbl, DDM_NAME);
        ddm_name_copy(a.refkey, key, DDM_NAME);
        a.reftblid = id;
    }

  private:
    // The deques own what the lists point at, so an items_t has to outlive each writer call that
    // is given its list.
    std::deque<sql_cnstdef_t> recs_;
    std::deque<ptr_list_t> lists_;
    std::deque<fldinfo_t> flds_;
    std::deque<id_item_t> ids_;
};

class Writers : public dict_fixture {
  protected:
    void SetUp() override {
        dict_fixture::SetUp();
        // Without this the runner refuses a write with ST_NOTIMPL, as the read-only test below
        // shows.
        runner->writes = true;
    }
    // The writes so far as "number: p1,p2,...", then forgotten.
    std::vector<std::string> writes() {
        std::vector<std::string> out;
        for (const auto &c : runner->calls) {
            if (c.op != "execute" && c.op != "prepexec")
                continue;
            std::string s = std::to_string(c.number) + ":";
            // A NULL parameter prints as NULL and an empty string as nothing, so a 1070 row
            // without an index name ends in a comma.
            for (std::size_t i = 0; i < c.params.size(); ++i)
                s += (i ? "," : "") + c.params[i].value_or("NULL");
            // Prepared text carries no catalog number of its own, so the user it runs under and
            // the text itself are added: "0:u1 drop index ...".
            if (c.op == "prepexec")
                s += c.user + " " + c.text;
            out.push_back(s);
        }
        // A test that needs the raw parameters must read runner->calls before it asks for the
        // writes.
        runner->forget();
        return out;
    }
};

using lines = std::vector<std::string>;

// A table u1.t (a, b, c, d) created with a primary key (a, b) that a waiting foreign key knew
// as dummycnstr001, a foreign key (c) to u1.dept (d), one without a column list to the missing
// u1.newt, one with a column list to the missing u1.newp, and a check clause of 500 characters
// over a and b.
std::string check_text() {
    std::string t;
    // One term has 13 characters, so the loop stops after 39 terms at 507 characters and the
    // resize cuts 7 of them.
    for (int i = 0; t.size() < 500; ++i)
        t += "a + " + std::to_string(i % 10) + " > b or ";
    t.resize(500);
    return t;
}

// The check string belongs to the caller because the constraint keeps a bare pointer into it. It
// must stay alive and unchanged until the walk is over.
void table_t(items_t &it, std::string &check) {
    altinfo_t &pk = it.add("t_pk", 0, {"a", "b"}, "t_pk");
    // The waiting foreign key's name for this key. It leads to the 1077 row, which puts t_pk in
    // place of dummycnstr001 before the key's own row is written.
    pk.earlier = it.names({"dummycnstr001"});
    altinfo_t &fk = it.add("t_fk", 2, {"c"});
    items_t::refers(fk, "u1", "dept", "dept_pk", 12);
    fk.refcols = it.columns({"d"});
    altinfo_t &fk2 = it.add("t_fk2", 2, {"d"}, "newt_pk");
    items_t::refers(fk2, "u1", "newt", "dummycnstr001", -1);
    // A single column with an empty name stands for a missing column list. The placeholder key of
    // newt is then written with type P and without 1067 rows.
    fk2.refcols = it.columns({""});
    altinfo_t &fk3 = it.add("t_fk3", 2, {"a", "c"}, "newp_k");
    items_t::refers(fk3, "u1", "newp", "dummycnstr002", -1);
    // With a column list the placeholder key of newp has an empty type, and x and y get 1067 rows
    // of their own.
    fk3.refcols = it.columns({"x", "y"});
    altinfo_t &ck = it.add("t_ck", 3, {"a", "b"});
    check = check_text();
    ck.chktext = check.data();
}

// The order is part of the expectation: deletes first, then constraint by constraint its 1070 row,
// the reference with its placeholder rows, and its own columns last. The failure test also takes
// this table as its list of steps.
const lines table_t_rows = {
    "1080:u1,t",
    "1079:u1,t",
    "1077:t_pk,u1,t,dummycnstr001",
    "1070:u1,t,t_pk,P,t_pk",
    "1067:u1,t,t_pk,a,0",
    "1067:u1,t,t_pk,b,1",
    "1070:u1,t,t_fk,F,",
    "1068:u1,t,t_fk,u1,dept,dept_pk,D",
    "1067:u1,t,t_fk,c,0",
    "1070:u1,t,t_fk2,F,newt_pk",
    "1068:u1,t,t_fk2,u1,newt,dummycnstr001,D",
    "1070:u1,newt,dummycnstr001,P,newt_pk",
    "1067:u1,t,t_fk2,d,0",
    "1070:u1,t,t_fk3,F,newp_k",
    "1068:u1,t,t_fk3,u1,newp,dummycnstr002,D",
    "1070:u1,newp,dummycnstr002,,newp_k",
    "1067:u1,newp,dummycnstr002,x,0",
    "1067:u1,newp,dummycnstr002,y,1",
    "1067:u1,t,t_fk3,a,0",
    "1067:u1,t,t_fk3,c,1",
    "1070:u1,t,t_ck,C,",
    // the three pieces of the check text follow (checked apart), then its columns
    "1069",
    "1069",
    "1069",
    "1066:u1,t,t_ck,a",
    "1066:u1,t,t_ck,b",
};

// The writes with the check pieces cut to their number.
lines shorten_pieces(lines w) {
    for (auto &s : w)
        if (s.rfind("1069:", 0) == 0)
            s = "1069";
    return w;
}

TEST_F(Writers, ATableWithEveryKindOfConstraint) {
    items_t it;
    std::string check;
    table_t(it, check);
    status_t st;
    ddm_ins_cnstrs(st, "u1", "t", &it.list, 0);
    ASSERT_EQ(st, ST_OK);
    // Gathered before writes() is called, since that drops the recorded calls.
    std::vector<std::vector<cell_t>> pieces;
    for (const auto &c : runner->calls)
        if (c.number == 1069)
            pieces.push_back(c.params);
    ASSERT_EQ(pieces.size(), 3u) << "500 characters: 239, 239 and 22";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pieces[i][3], std::to_string(i));
        // The last piece starts at 478, where substr stops at the end of the text and gives the
        // remaining 22 characters.
        EXPECT_EQ(*pieces[i][4], check.substr(239 * i, 239));
        EXPECT_EQ(pieces[i][2], "t_ck");
    }
    EXPECT_EQ(shorten_pieces(writes()), table_t_rows);
    for (const auto &c : runner->calls)
        EXPECT_EQ(c.user, "davavo");
}

TEST_F(Writers, WithThePlaceholderFlagOnlyTheTablesOwnRows) {
    items_t it;
    std::string check;
    table_t(it, check);
    status_t st;
    // Flag 1 keeps the walk from writing the placeholder key of newt, which flag 0 writes as
    // 1070:u1,newt,dummycnstr001,P,newt_pk.
    ddm_ins_cnstrs(st, "u1", "t", &it.list, 1);
    ASSERT_EQ(st, ST_OK);
    for (const auto &w : writes())
        EXPECT_EQ(w.find("newt,dummycnstr001,P"), std::string::npos) << w;
    ddm_ins_cnstrs(st, "u1", "t", nullptr, 0);
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(writes(), (lines{"1080:u1,t", "1079:u1,t"})) << "no list: only the deletes";
}

TEST_F(Writers, AFailureAtEachStepEndsTheWalk) {
    items_t it;
    std::string check;
    table_t(it, check);
    for (std::size_t k = 0; k < table_t_rows.size(); ++k) {
        // The k-th write is the j-th run of its statement.
        const int number = std::stoi(table_t_rows[k].substr(0, 4));
        int j = 0;
        for (std::size_t i = 0; i < k; ++i)
            j += std::stoi(table_t_rows[i].substr(0, 4)) == number;
        runner->fail_execute = {{number, {j, -20077}}};
        status_t st;
        ddm_ins_cnstrs(st, "u1", "t", &it.list, 0);
        EXPECT_EQ(st, -20077) << "step " << k;
        const lines w = shorten_pieces(writes());
        // The failing statement is recorded as well, hence k + 1 expected rows. Forgetting the
        // calls after each round keeps the next comparison to its own steps.
        EXPECT_EQ(w, lines(table_t_rows.begin(), table_t_rows.begin() + static_cast<long>(k) + 1))
            << "nothing runs after step " << k;
    }
}

TEST_F(Writers, RowWritersAndDeletes) {
    items_t it;
    status_t st;
    altinfo_t &ck = it.add("c1", 3, {});
    // Exactly one full piece: the writer must not add an empty second row at this boundary.
    std::string short_text(239, 'z');
    ck.chktext = short_text.data();
    ddm_ins_chkclause(st, "u1", "t", &ck);
    EXPECT_EQ(st, ST_OK);
    const lines one = writes();
    ASSERT_EQ(one.size(), 1u) << "239 characters are one row";
    EXPECT_EQ(one[0], "1069:u1,t,c1,0," + short_text);

    // Kind 7 is none of the known kinds, and the type in the row stays empty.
    ddm_ins_tblcnstr(st, "u1", "t", "k", 7, "ix");
    ddm_updt_refcnstr(st, "u1", "t", "newname", "oldname");
    ddm_del_refcnstrs(st, "u1", "t");
    ddm_del_keycols(st, "u1", "t");
    ddm_del_tblcnstrs(st, "u1", "t");
    ddm_del_chkcnstrs(st, "u1", "t");
    ddm_del_chkcols(st, "u1", "t");
    ddm_del_cnstr_ref(st, "u1", "t", "k");
    ddm_del_cnstr_keycols(st, "u1", "t", "k");
    ddm_del_cnstr_row(st, "u1", "t", "k");
    ddm_del_cnstr_chk(st, "u1", "t", "k");
    ddm_del_cnstr_chkcols(st, "u1", "t", "k");
    // This call runs two statements, 1083 and then 1084, so the 13 calls here leave 14 writes.
    ddm_del_refkeys(st, "u1", "t");
    EXPECT_EQ(writes(), (lines{"1070:u1,t,k,,ix", "1077:newname,u1,t,oldname", "1078:u1,t", "1079:u1,t", "1080:u1,t",
                               "1081:u1,t", "1082:u1,t", "1093:u1,t,k", "1094:u1,t,k", "1095:u1,t,k", "1096:u1,t,k",
                               "1097:u1,t,k", "1083:u1,t", "1084:u1,t"}));
    runner->fail_execute = {{1083, {0, -20055}}};
    ddm_del_refkeys(st, "u1", "t");
    EXPECT_EQ(st, -20055);
    EXPECT_EQ(writes(), (lines{"1083:u1,t"})) << "the second delete needs the first";
}

TEST_F(Writers, TheReadOnlyCatalogRefusesTheFirstWrite) {
    runner->writes = false;
    items_t it;
    std::string check;
    table_t(it, check);
    status_t st;
    ddm_ins_cnstrs(st, "u1", "t", &it.list, 0);
    EXPECT_EQ(st, ST_NOTIMPL);
    // The refused statement is still recorded, and the walk stops there, before the second delete.
    EXPECT_EQ(writes(), (lines{"1080:u1,t"}));
}

TEST_F(Writers, ConstraintIndexesThroughTheTemplates) {
    items_t it;
    ptr_list_t *abc = it.columns({"a", "b", "c"});
    SQLCA ca;
    sqlca_init(&ca);
    status_t st;
    // The flag 1 puts "unique" into the template. With 0 that place stays empty, which explains
    // the two blanks after "create" in the second text.
    ddm_crt_cnstidx(st, "t_pk", "u1", "t", abc, 1, &ca);
    EXPECT_EQ(st, ST_OK);
    ddm_crt_cnstidx(st, "t_ix", "u1", "t", abc, 0, &ca);
    ddm_drop_cnstidx(st, "u1", "t", "t_ix");
    EXPECT_EQ(writes(), (lines{"0:u1 create unique index \"t_pk\" on \"u1\".\"t\" (\"a\",\"b\",\"c\") ",
                               "0:u1 create  index \"t_ix\" on \"u1\".\"t\" (\"a\",\"b\",\"c\") ",
                               "0:u1 drop index \"t_ix\" on \"u1\".\"t\" "}))
        << "run under the owner; the names delimited";
    // A name cannot change what the text does.
    ptr_list_t *odd = it.columns({"a\") ; drop table t (\"b"});
    ddm_crt_cnstidx(st, "t_ix", "u1", "t", odd, 0, &ca);
    EXPECT_EQ(writes(), (lines{"0:u1 create  index \"t_ix\" on \"u1\".\"t\" (\"a\"\") ; drop table t (\"\"b\") "}));
    runner->writes = false;
    ddm_crt_cnstidx(st, "t_ix", "u1", "t", abc, 0, &ca);
    EXPECT_EQ(st, ST_NOTIMPL) << "the run's answer";
    // The depth has to be back at 0 after a refused run too, not just after a successful one.
    EXPECT_EQ(ssm_internal_depth, 0);
}

} // namespace
