// Compiled SELECT statements against SQLite on the same data: the text is parsed, its views
// substituted and its tree optimized, and the statement then runs through its operations as
// the statement manager drives them, every row fetched into a descriptor area. The sample
// document and a generated one of 100,000 objects; SQLite holds a copy of each, loaded by the
// test, with LIKE case-sensitive. No compared text ends in a blank.
#include "compiled.h"

#include <map>
#include <set>
#include <string>

// ---------------------------------------------------------------------------------------------
// The sample document

TEST_F(CompiledSample, SelectStatements) {
    const sql_t queries[] = {
        {"select tag, diameter, length from pipe", false},
        {"select tag, length from pipe where length > 10 order by length desc", true},
        {"select tag, diameter from pipe where diameter > 0.1 order by diameter desc, tag", true},
        {"select schedule, count(*), count(length), sum(length), avg(length), min(length), max(length) "
         "from pipe group by schedule order by schedule",
         true},
        {"select line, sum(segmentcount) from pipe group by line having sum(segmentcount) > 4", false},
        {"select distinct schedule from pipe order by schedule", true},
        {"select tag from valve where tag like 'XV%' order by tag desc", true},
        {"select equipment, mark, rating from nozzle order by equipment desc, mark asc", true},
        {"select count(*), sum(rating), avg(rating), min(mark), max(facing) from nozzle where rating >= 300", false},
        {"select tag from pipe where fromnozzle is null or length < 5", false},
        {"select kind, count(*), max(weight), sum(nozzlecount) from equipment "
         "where nozzlecount between 2 and 3 group by kind",
         false},
        {"select count(*), count(orientation), sum(orientation) from nozzle where mark = 'N9'", false},
        {"select facing, nominalsize, count(*) from nozzle where nominalsize in (2, 6, 8) "
         "group by facing, nominalsize order by facing, nominalsize desc",
         true},
        {"select mark, nominalsize * 2, rating - nominalsize from nozzle where facing <> 'RF' order by mark, 2", true},
        {"select tag, cv from valve where cv > 50 and actuatorcount = 1 or turnstoclose = 0 order by tag", true},
    };
    for (const sql_t &q : queries)
        check(*oracle_, q.text, q.ordered);
}

TEST_F(CompiledSample, EveryAggregateWithDistinct) {
    for (const char *fn : {"max", "min", "count", "sum", "avg"}) {
        const std::string q = std::string("select ") + fn + "(distinct nominalsize) from nozzle";
        check(*oracle_, q, false);
    }
}

// The scalar functions that mean the same in SQLite, on the sample's texts (ASCII where length
// and positions are compared: SQLite counts UTF-8 characters, the engine bytes). Each pair is
// the engine's text and SQLite's.
TEST_F(CompiledSample, ScalarFunctionsAgainstSqlite) {
    const std::pair<const char *, const char *> queries[] = {
        {"select oid, upper(description), lower(description), upper(vendor), lower(vendor), "
         "substr(description, 3, 5), substr(description, 9), substr(description, -4), "
         "instr(description, 'water'), instr(description, 'w'), length(description), "
         "ltrim(description, 'CSo'), rtrim(description, 'ytud'), abs(nozzlecount - 3), "
         "nvl(vendor, description), ifnull(vendor, 'none') from equipment order by oid",
         "select oid, upper(description), lower(description), upper(vendor), lower(vendor), "
         "substr(description, 3, 5), substr(description, 9), substr(description, -4), "
         "instr(description, 'water'), instr(description, 'w'), length(description), "
         "ltrim(description, 'CSo'), rtrim(description, 'ytud'), abs(nozzlecount - 3), "
         "ifnull(vendor, description), ifnull(vendor, 'none') from equipment order by oid"},
        {"select oid, upper(tag), lower(fluid), substr(tag, 5, 4), instr(tag, '-'), length(fluid), "
         "ltrim(tag, 'CW'), rtrim(tag, '0123456789'), concat(tag, fluid), abs(elevation), "
         "greatest(segmentcount, 4), least(segmentcount, 4) from pipe order by oid",
         "select oid, upper(tag), lower(fluid), substr(tag, 5, 4), instr(tag, '-'), length(fluid), "
         "ltrim(tag, 'CW'), rtrim(tag, '0123456789'), tag || fluid, abs(elevation), "
         "max(segmentcount, 4), min(segmentcount, 4) from pipe order by oid"},
    };
    for (const auto &[engine, sqlite] : queries)
        expect_same(run(engine), oracle_->query(sqlite), true, engine);
}

// ---------------------------------------------------------------------------------------------
// A generated document of 100,000 objects

// One test, so that the document is made once: every query reads all 100,000 rows.
TEST_F(CompiledLarge, SelectStatements) {
    const sql_t queries[] = {
        {"select count(*), count(grp), sum(val), avg(qty), min(val), max(qty), min(cat), max(label) from item", false},
        {"select grp, count(*), sum(val), avg(val), min(qty), max(qty) from item where qty < 100 "
         "group by grp having count(*) > 180 order by grp",
         true},
        {"select distinct cat, grp from item where num < 5000 order by cat, grp", true},
        {"select num, cat, val from item where val between 10 and 20 order by cat desc, val asc, num desc", true},
        {"select cat, count(distinct grp) from item group by cat order by cat", true},
        {"select grp, sum(distinct qty), count(*) from item where grp < 5 and label like 'L1%' "
         "group by grp order by grp",
         true},
        {"select grp, avg(distinct qty) from item where grp >= 45 group by grp order by grp", true},
        // counts of columns with NULLs, integer sums and averages per group and over no rows
        {"select count(cat), count(label), count(val), count(*) from item where num < 30000", false},
        {"select grp, count(cat), sum(qty), avg(qty), min(val), max(cat), count(label) from item group by grp "
         "order by grp",
         true},
        {"select count(cat), sum(qty), avg(qty), min(val), max(label) from item where num < 0", false},
        {"select sum(qty * 2 + 1), sum(grp - qty), avg(qty + grp), max(qty * grp) from item", false},
        // sorts led by a text with NULLs, a second key of numbers with NULLs
        {"select distinct cat, qty from item where num < 20000 order by cat, qty", true},
        {"select cat, num, label from item where num < 3000 order by cat desc, num", true},
        {"select label, grp, num from item where num < 3000 order by label, grp desc, num", true},
    };
    for (const sql_t &q : queries)
        check(*oracle_, q.text, q.ordered);
}

// Projections that keep one row of rows equal on the sort keys, whose sort table keeps only the
// first of them as the rows arrive: few keys and many, texts and numbers with NULLs; and the
// shapes next to them that must see every row.
TEST_F(CompiledLarge, DistinctRowsThroughTheSort) {
    const sql_t queries[] = {
        {"select distinct grp from item", false},
        {"select distinct cat from item", false},
        {"select distinct label, grp from item where num < 40000", false},
        {"select distinct num, grp from item", false},
        {"select distinct qty from item where grp < 10", false},
        {"select distinct grp, cat from item order by grp, cat", true},
        {"select count(distinct cat) from item", false},
        {"select count(distinct qty), min(qty), max(qty) from item where num < 50000", false},
        {"select avg(distinct grp) from item where qty > 500", false},
        {"select count(distinct label) from item where num < 0", false},
        {"select grp from item group by grp", false},
        {"select cat, count(distinct grp), min(grp), max(grp) from item group by cat", false},
        {"select grp, count(*) from item group by grp", false},
        {"select grp, min(val), max(cat) from item group by grp", false},
        {"select grp from item group by grp having count(*) > 2000", false},
        {"select cat, min(grp) from item group by cat having sum(qty) > 50000", false},
        {"select grp from item where qty < 100 union select grp from item where qty > 900", false},
        {"select cat from item where grp = 1 union select label from item where grp = 2", false},
        {"select grp from item where qty < 100 union all select grp from item where qty > 990", false},
        // a correlated subquery runs its sort again for each outer row
        {"select num, grp from item i where i.num < 5 and i.qty < "
         "(select count(distinct cat) + 400 from item j where j.grp = i.grp and j.num < 3000)",
         false},
    };
    for (const sql_t &q : queries)
        check(*oracle_, q.text, q.ordered);
}

// GROUP BY keys are compared where they are and saved at each group's start: groups that
// differ only in a later key, NULL keys, text keys, and more keys than the group reading holds
// by pointer (seventeen), each against SQLite.
TEST_F(CompiledLarge, GroupsByTheirKeys) {
    const std::string many =
        "grp, cat, label, qty, grp, cat, label, qty, grp, cat, label, qty, grp, cat, label, qty, cat";
    const struct {
        std::string text;
        bool ordered;
    } queries[] = {
        {"select cat, grp, count(*) from item where num < 20000 group by cat, grp order by cat, grp", true},
        {"select grp, cat, sum(qty) from item where grp < 3 group by grp, cat order by grp, cat", true},
        {"select label, count(*), min(num) from item where num < 5000 group by label order by label", true},
        {"select qty, count(label) from item where qty < 20 group by qty order by qty", true},
        {"select " + many + ", count(*) from item where num < 3000 group by " + many, false},
        {"select cat, label, max(val) from item where num < 8000 and grp = 7 group by cat, label", false},
    };
    for (const auto &q : queries)
        check(*oracle_, q.text, q.ordered);
}

// The scalar functions that mean the same in SQLite over the generated texts and numbers.
TEST_F(CompiledLarge, ScalarFunctionsAgainstSqlite) {
    const std::string columns = "num, upper(cat), lower(label), substr(label, 2), substr(label, 2, 2), "
                                "substr(cat, -1), instr(label, '1'), instr(cat, 'c1'), length(cat), "
                                "ltrim(label, 'L'), rtrim(cat, '0123456789'), abs(qty - 500), ";
    const std::string engine = "select " + columns +
                               "nvl(cat, label), concat(cat, label), greatest(grp, qty), least(grp, qty) "
                               "from item where num <= 20000 order by num";
    const std::string sqlite = "select " + columns +
                               "ifnull(cat, label), cat || label, max(grp, qty), min(grp, qty) "
                               "from item where num <= 20000 order by num";
    expect_same(run(engine), oracle_->query(sqlite), true, engine);
}

// The parser joins a scalar subquery to its outer query through a projection that allows one
// row; a second row fails the statement with -20015 and leaves no temporary table behind.
// An aggregate over a table's row ids reads them from the projection below it, which sets them
// only where they are read: every count, bound and group sees each row's own id.
TEST_F(CompiledSample, AggregatesOverRowIdsSeeEveryRowsId) {
    std::set<std::string> ids;
    std::map<double, int> per_line;
    for (const out_row_t &r : run("select rowid, line from pipe").rows) {
        ASSERT_EQ(r.size(), 2u);
        ids.insert(r[0].str);
        ++per_line[r[1].num];
    }
    ASSERT_GT(ids.size(), 2u);
    const fetched_t all = run("select count(rowid), min(rowid), max(rowid), count(*), max(tag) from pipe");
    ASSERT_EQ(all.rows.size(), 1u);
    EXPECT_EQ(all.rows[0][0].num, static_cast<double>(ids.size()));
    EXPECT_EQ(all.rows[0][3].num, static_cast<double>(ids.size()));
    EXPECT_TRUE(ids.count(all.rows[0][1].str)) << all.rows[0][1];
    EXPECT_TRUE(ids.count(all.rows[0][2].str)) << all.rows[0][2];
    EXPECT_NE(all.rows[0][1].str, all.rows[0][2].str);
    std::map<double, int> counted;
    for (const out_row_t &r : run("select line, count(rowid), max(rowid) from pipe group by line").rows) {
        counted[r[0].num] = static_cast<int>(r[1].num);
        EXPECT_TRUE(ids.count(r[2].str)) << r[2];
    }
    EXPECT_EQ(counted, per_line);
}

TEST_F(CompiledSample, AScalarSubquerysSecondRowFails) {
    const int before = temp_tables();
    fetched_t f = run("select tag from pipe where diameter = (select diameter from pipe)");
    EXPECT_EQ(f.status, -20015);
    EXPECT_EQ(f.rows.size(), 0u);
    EXPECT_EQ(temp_tables(), before);
    check(*oracle_, "select tag from pipe where diameter = (select max(diameter) from pipe)", false);
}
