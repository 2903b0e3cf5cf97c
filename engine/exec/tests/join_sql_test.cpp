// Compiled statements with joins, subqueries and set operations against SQLite on the same
// data (compiled.h), row for row; where SQLite spells a query differently (OUTER in FROM,
// ANY and ALL, MINUS) the test gives its spelling. No temporary table is left behind.
#include "compiled.h"

#include <map>
#include <string>
#include <utility>

class JoinsOverTheSample : public CompiledSample {
  protected:
    void run_all(const std::vector<sql_t> &queries) { check(*oracle_, queries); }
};

TEST_F(JoinsOverTheSample, InnerJoins) {
    run_all({
        {"select p.tag, n.mark from pipe p, nozzle n where p.fromnozzle = n.oid", false},
        {"select p.tag, n.mark, e.tag from pipe p, nozzle n, equipment e "
         "where p.fromnozzle = n.oid and n.equipment = e.oid",
         false},
        {"select v.tag, p.tag, p.length from valve v, pipe p where v.pipe = p.oid and p.length > 5", false},
        {"select n.mark, e.tag from nozzle n, equipment e where n.nominalsize > e.nozzlecount", false},
        {"select n.mark, e.tag from nozzle n, equipment e where n.rating between e.nozzlecount * 100 and 300 "
         "and n.equipment <> e.oid",
         false},
        {"select p.tag, l.linenumber, v.tag from line l, pipe p, valve v where p.line = l.oid and v.pipe = p.oid "
         "and l.pipecount >= 2",
         false},
        {"select p.tag, e.tag from pipe p, equipment e", false},
    });
}

TEST_F(JoinsOverTheSample, SelfJoinsWithAliases) {
    run_all({
        {"select a.tag, b.tag from pipe a, pipe b where a.length < b.length", false},
        {"select a.tag, b.tag from pipe a, pipe b where a.diameter = b.diameter and a.oid < b.oid", false},
        {"select x.mark, y.mark from nozzle x, nozzle y where x.equipment = y.equipment and x.nominalsize > y.nominalsize",
         false},
    });
}

TEST_F(JoinsOverTheSample, OuterJoinsKeepTheRowsWithoutMatch) {
    run_all({
        {"select p.tag, n.mark from pipe p, outer nozzle n where p.fromnozzle = n.oid", false,
         "select p.tag, n.mark from pipe p left outer join nozzle n on p.fromnozzle = n.oid"},
        {"select p.tag, n.mark from pipe p left outer join nozzle n on p.fromnozzle = n.oid", false},
        {"select n.oid, n.mark, p.tag from nozzle n left outer join pipe p on p.fromnozzle = n.oid order by n.oid",
         true},
        {"select p.tag, n.mark from pipe p, outer nozzle n where p.fromnozzle = n.oid and p.length > 10", false,
         "select p.tag, n.mark from pipe p left outer join nozzle n on p.fromnozzle = n.oid where p.length > 10"},
        {"select p.tag, n.mark from pipe p, nozzle n where n.oid (+) = p.fromnozzle", false,
         "select p.tag, n.mark from pipe p left outer join nozzle n on p.fromnozzle = n.oid"},
        {"select v.tag, p.tag, n.mark from valve v, pipe p, outer nozzle n where v.pipe = p.oid "
         "and p.fromnozzle = n.oid",
         false,
         "select v.tag, p.tag, n.mark from valve v join pipe p on v.pipe = p.oid "
         "left outer join nozzle n on p.fromnozzle = n.oid"},
    });
}

// The ON clause of a LEFT OUTER JOIN only decides which pairs match: a condition on the
// preserved side alone never removes one of its rows (it comes back NULL-extended), one on the
// null-supplying side alone picks the rows that may match, and one on both sides is checked per
// pair; valve CV-1004 has no Cv and equipment E-301 no nozzle with a rating.
TEST_F(JoinsOverTheSample, OnConditionsOfOuterJoinsDecideTheMatchOnly) {
    run_all({
        {"select v.tag, p.tag from valve v left outer join pipe p on v.pipe = p.oid and v.cv > 50", false},
        {"select v.tag, p.tag from valve v left outer join pipe p on v.cv > 50 and v.pipe = p.oid", false},
        {"select v.tag, p.tag from valve v left outer join pipe p on v.pipe = p.oid and v.cv is null", false},
        {"select p.tag, n.mark from pipe p left outer join nozzle n on p.fromnozzle = n.oid and p.length > 10", false},
        {"select v.tag, p.tag from valve v left outer join pipe p on v.cv > 100", false},
        {"select v.tag, p.tag from valve v left outer join pipe p on v.pipe = p.oid and p.length > 10", false},
        {"select p.tag, n.mark from pipe p left outer join nozzle n on p.fromnozzle = n.oid and n.rating > 150", false},
        {"select p.tag, n.mark from pipe p left outer join nozzle n on p.fromnozzle = n.oid "
         "and (n.rating = 150 or n.rating = 300)",
         false},
        {"select p.tag, n.mark from pipe p left outer join nozzle n on p.fromnozzle = n.oid and n.orientation is null",
         false},
        {"select p.tag, n.mark from pipe p left outer join nozzle n on n.rating = 300", false},
        {"select n.mark, e.tag from nozzle n left outer join equipment e on n.equipment = e.oid "
         "and n.nominalsize > e.nozzlecount",
         false},
        {"select v.tag, p.tag from valve v left outer join pipe p on v.pipe = p.oid and (v.cv > 100 or p.length < 7)",
         false},
        {"select v.tag, p.tag from valve v left outer join pipe p on v.pipe = p.oid and v.cv > 50 "
         "and p.length > 10 and v.actuatorcount < p.segmentcount",
         false},
        {"select count(*), count(p.oid) from valve v left outer join pipe p on v.pipe = p.oid and v.cv > 50", false},
        {"select v.tag, count(p.oid) from valve v left outer join pipe p on p.length > v.position group by v.tag",
         false},
    });
}

// WHERE filters the rows an outer join gives, NULL-extended ones included: a condition on the
// null-supplying side removes them (or keeps only them with IS NULL).
TEST_F(JoinsOverTheSample, WhereFiltersTheRowsOfAnOuterJoin) {
    run_all({
        {"select v.tag, p.tag from valve v left outer join pipe p on v.pipe = p.oid and v.cv > 50 "
         "where p.length > 5",
         false},
        {"select v.tag, p.tag from valve v left outer join pipe p on v.pipe = p.oid and v.cv > 50 where p.oid is null",
         false},
        {"select v.tag, p.tag from valve v left outer join pipe p on v.pipe = p.oid and p.length > 10 where v.cv > 50",
         false},
        {"select v.tag, p.tag from valve v left outer join pipe p on v.pipe = p.oid where v.position > p.length",
         false},
        {"select v.tag, p.tag from valve v left outer join pipe p on v.pipe = p.oid and v.cv > 50 "
         "where p.tag is null or v.cv < 100",
         false},
        {"select p.tag, n.mark from pipe p left outer join nozzle n on p.fromnozzle = n.oid and n.rating > 150 "
         "where n.facing = 'RF' or p.length < 7",
         false},
    });
}

// Each ON clause belongs to its own join of a chain, also when it reads only tables joined
// before it.
TEST_F(JoinsOverTheSample, OnConditionsOfAChainOfOuterJoins) {
    run_all({
        {"select v.tag, p.tag, n.mark from valve v left outer join pipe p on v.pipe = p.oid and v.cv > 50 "
         "left outer join nozzle n on p.fromnozzle = n.oid and n.rating > 150",
         false},
        {"select v.tag, p.tag, n.mark from valve v left outer join pipe p on v.pipe = p.oid "
         "left outer join nozzle n on p.fromnozzle = n.oid and v.cv < 100",
         false},
        {"select v.tag, p.tag, n.mark from valve v left outer join pipe p on v.pipe = p.oid and p.length > 10 "
         "left outer join nozzle n on p.fromnozzle = n.oid and p.length < 30 where v.position >= 0",
         false},
        {"select p.tag, l.linenumber, v.tag from pipe p, line l left outer join valve v on v.pipe = p.oid "
         "and v.cv > 50 where p.line = l.oid",
         false,
         "select p.tag, l.linenumber, v.tag from pipe p join line l on p.line = l.oid left outer join valve v "
         "on v.pipe = p.oid and v.cv > 50"},
    });
}

// The OUTER form in FROM keeps its meaning: the conditions between the preserved and the outer
// table join them, every other WHERE condition filters the joined rows.
TEST_F(JoinsOverTheSample, TheOuterFormJoinsByItsTwoSidedConditions) {
    run_all({
        {"select p.tag, v.tag from pipe p, outer valve v where v.pipe = p.oid and p.length > 5", false,
         "select p.tag, v.tag from pipe p left outer join valve v on v.pipe = p.oid where p.length > 5"},
        {"select p.tag, v.tag from pipe p, outer valve v where v.pipe = p.oid and v.cv > 50", false,
         "select p.tag, v.tag from pipe p left outer join valve v on v.pipe = p.oid where v.cv > 50"},
        {"select p.tag, v.tag from pipe p, outer valve v where v.pipe = p.oid and v.position < p.length", false,
         "select p.tag, v.tag from pipe p left outer join valve v on v.pipe = p.oid and v.position < p.length"},
        {"select p.tag, v.tag from pipe p, outer valve v where v.pipe = p.oid and v.oid is null", false,
         "select p.tag, v.tag from pipe p left outer join valve v on v.pipe = p.oid where v.oid is null"},
    });
}

// The row ids of joined tables reach whatever reads them above the join: the select list, a
// join condition, a correlated subquery, an aggregate, the NULL-extended side of an outer join, a join of
// three. The projections under a join set only the row ids something reads; each row must
// carry its own objects' ids. A query's columns come in pairs of a table's oid and row id.
TEST_F(JoinsOverTheSample, RowIdsReadThroughAJoinAreEachRowsOwn) {
    std::map<double, std::string> ids; // object ids are unique across the classes
    for (const char *table : {"pipe", "nozzle", "valve"})
        for (const out_row_t &r : run(std::string("select oid, rowid from ") + table).rows)
            ids[r[0].num] = r[1].str;
    ASSERT_GT(ids.size(), 10u);
    const auto pairs_hold = [&](const std::string &text) {
        const fetched_t f = run(text);
        EXPECT_FALSE(f.rows.empty()) << text;
        int nulls = 0;
        for (const out_row_t &r : f.rows)
            for (std::size_t i = 0; i + 1 < r.size(); i += 2) {
                EXPECT_EQ(r[i].null, r[i + 1].null) << text << "\n" << show({r});
                nulls += r[i].null;
                if (!r[i].null) {
                    EXPECT_EQ(r[i + 1].str, ids[r[i].num]) << text << "\n" << show({r});
                }
            }
        return std::pair{f.rows.size(), nulls};
    };
    const auto joined = pairs_hold(
        "select p.oid, p.rowid, n.oid, n.rowid from pipe p, nozzle n where p.fromnozzle = n.oid");
    EXPECT_EQ(pairs_hold("select p.oid, p.rowid, n.oid, n.rowid from pipe p, nozzle n "
                         "where p.fromnozzle = n.oid and p.rowid <> n.rowid"),
              joined);
    EXPECT_EQ(
        pairs_hold("select n.oid, n.rowid from pipe p, nozzle n where p.fromnozzle = n.oid and p.rowid <> n.rowid")
            .first,
        joined.first);
    const char *with_valve = "select p.oid, n.oid from pipe p, nozzle n where p.fromnozzle = n.oid "
                             "and exists (select v.oid from valve v where v.pipe = p.oid";
    const fetched_t correlated = run(std::string(with_valve) + " and p.rowid is not null and n.rowid is not null)");
    EXPECT_FALSE(correlated.rows.empty());
    EXPECT_EQ(show(correlated.rows), show(run(std::string(with_valve) + ")").rows));
    EXPECT_EQ(pairs_hold("select v.oid, v.rowid, p.oid, p.rowid, n.oid, n.rowid from valve v, pipe p, nozzle n "
                         "where v.pipe = p.oid and p.fromnozzle = n.oid")
                  .second,
              0);
    const char *outer = " from pipe p left outer join nozzle n on p.fromnozzle = n.oid and n.rating > 150";
    const auto extended = pairs_hold(std::string("select p.oid, p.rowid, n.oid, n.rowid") + outer);
    EXPECT_GT(extended.second, 0);
    const fetched_t counts = run(std::string("select count(*), count(p.rowid), count(n.rowid)") + outer);
    ASSERT_EQ(counts.rows.size(), 1u);
    EXPECT_EQ(counts.rows[0][0].num, static_cast<double>(extended.first));
    EXPECT_EQ(counts.rows[0][1].num, static_cast<double>(extended.first));
    EXPECT_EQ(counts.rows[0][2].num, static_cast<double>(extended.first - extended.second));
}

TEST_F(JoinsOverTheSample, GroupingOrderingAndDistinctOverJoins) {
    run_all({
        {"select e.tag, count(*) from equipment e, nozzle n where n.equipment = e.oid group by e.tag order by e.tag",
         true},
        {"select e.kind, count(*), max(n.rating), sum(n.nominalsize) from equipment e, nozzle n "
         "where n.equipment = e.oid group by e.kind having count(*) > 2",
         false},
        {"select distinct n.mark from pipe p, nozzle n where p.fromnozzle = n.oid order by n.mark", true},
        {"select p.tag, n.mark from pipe p, nozzle n where p.fromnozzle = n.oid order by n.mark desc, p.tag", true},
        {"select l.linenumber, avg(p.length), count(p.length) from line l, pipe p where p.line = l.oid "
         "group by l.linenumber order by 2 desc",
         true},
    });
}

TEST_F(JoinsOverTheSample, Subqueries) {
    run_all({
        {"select tag from pipe where fromnozzle in (select oid from nozzle where rating > 150)", false},
        {"select tag from pipe where fromnozzle not in (select oid from nozzle where rating > 150)", false},
        {"select count(*) from nozzle where orientation not in (select orientation from nozzle where rating = 150)",
         false},
        {"select mark, oid from nozzle where orientation in (select orientation from nozzle where rating = 300)",
         false},
        {"select tag from equipment e where exists (select * from nozzle n where n.equipment = e.oid and n.rating > 150)",
         false},
        {"select tag from equipment e where not exists (select * from nozzle n where n.equipment = e.oid "
         "and n.facing = 'RF')",
         false},
        {"select tag from pipe p where exists (select * from valve v where v.pipe = p.oid)", false},
        {"select tag, length from pipe where length > all (select length from pipe where diameter < 0.15)", false,
         "select tag, length from pipe where length > (select max(length) from pipe where diameter < 0.15)"},
        {"select tag, length from pipe where length < any (select length from pipe where diameter < 0.15)", false,
         "select tag, length from pipe p where exists (select 1 from pipe q where q.diameter < 0.15 "
         "and p.length < q.length)"},
        {"select mark, rating from nozzle where rating = any (select rating from nozzle where facing = 'RTJ')", false,
         "select mark, rating from nozzle where rating in (select rating from nozzle where facing = 'RTJ')"},
        {"select e.tag from equipment e where e.nozzlecount = (select count(*) from nozzle n where n.equipment = e.oid)",
         false},
        {"select tag from pipe where length = (select max(length) from pipe)", false},
        {"select tag, length from pipe where length > (select avg(length) from pipe) order by length", true},
    });
}

// Correlated subqueries whose correlation comparison sits among further conditions (the outer
// join of the unnested block is keyed by it), outer references to a nullable column and to the
// object id, and joins through an object id with a restriction on either side (the inner side
// looked up by the outer row's value, or the sides exchanged); an object id compared by < meets
// every greater id.
TEST_F(JoinsOverTheSample, KeyedSubqueriesAndJoinsOnObjectIds) {
    run_all({
        {"select count(*) from valve v where exists (select * from pipe p where p.oid = v.pipe and p.length > 5)",
         false},
        {"select tag from valve v where not exists (select * from pipe p where p.oid = v.pipe and p.length > 5)",
         false},
        {"select tag from pipe p where exists (select * from valve v where v.pipe = p.oid and v.cv > 50)", false},
        {"select tag from pipe p where not exists (select * from valve v where v.pipe = p.oid and v.cv > 50)", false},
        {"select mark from nozzle n where exists (select * from pipe p where p.fromnozzle = n.oid and p.length < 8 "
         "and p.diameter > 0.1)",
         false},
        {"select tag from pipe p where p.fromnozzle in (select n.oid from nozzle n where n.oid = p.fromnozzle "
         "and n.rating > 150)",
         false},
        {"select tag from pipe p where p.fromnozzle not in (select n.oid from nozzle n where n.oid = p.fromnozzle "
         "and n.rating > 150)",
         false},
        {"select tag from valve v where exists (select * from pipe p where p.oid = v.pipe or v.pipe is null)", false},
        {"select tag from valve v where exists (select * from pipe p where p.length > 5 and v.pipe > p.oid)", false},
        {"select count(*) from pipe p where p.fromnozzle = (select n.oid from nozzle n where n.oid = p.fromnozzle "
         "and n.rating > 150)",
         false},
        {"select tag from pipe p where p.length < (select q.length + 1 from pipe q where q.oid = p.oid)", false},
        {"select e.tag from equipment e where e.oid = (select n.equipment from nozzle n where n.equipment = e.oid "
         "and n.rating > 150 and n.oid = (select min(m.oid) from nozzle m where m.equipment = e.oid))",
         false},
        {"select count(*) from valve v, pipe p where v.pipe = p.oid", false},
        {"select v.tag, p.tag from valve v, pipe p where v.pipe = p.oid and p.length > 5", false},
        {"select v.tag, p.tag from valve v, pipe p where v.pipe = p.oid and v.cv > 50", false},
        {"select p.tag, n.mark, e.tag from pipe p, nozzle n, equipment e where p.fromnozzle = n.oid "
         "and n.equipment = e.oid and e.nozzlecount > 1",
         false},
        {"select v.tag, p.tag from valve v, outer pipe p where v.pipe = p.oid", false,
         "select v.tag, p.tag from valve v left outer join pipe p on v.pipe = p.oid"},
        {"select n.mark, p.tag from nozzle n, outer pipe p where n.equipment = p.oid", false,
         "select n.mark, p.tag from nozzle n left outer join pipe p on n.equipment = p.oid"},
        {"select v.tag, p.tag, v2.tag from valve v, pipe p, valve v2 where v.pipe = p.oid and v2.pipe = p.oid", false},
        {"select v.tag, p.tag from valve v, pipe p where v.pipe < p.oid", false},
        {"select v.tag, p.tag from valve v, outer pipe p where v.pipe < p.oid", false,
         "select v.tag, p.tag from valve v left outer join pipe p on v.pipe < p.oid"},
    });
}

// A key of another numeric type meets a key column only where the comparison says so: a
// fraction or a value beyond the column's range meets no row, an integral NUMERIC meets its
// integer, a NULL meets nothing; a range key keeps every row that qualifies.
TEST_F(JoinsOverTheSample, KeysOfAnotherNumericTypeMeetOnlyEqualValues) {
    run_all({
        {"select count(*) from pipe where oid in (select position + 0.5 from valve)", false},
        {"select tag from pipe where oid in (select position + 0.0 from valve)", false},
        {"select tag from pipe where oid in (select pipe + 0.0 from valve)", false},
        {"select count(*) from pipe where oid in (select pipe + 0.5 from valve)", false},
        {"select count(*) from pipe where oid in (select pipe * 1.0 + 5000000000 from valve)", false},
        {"select count(*) from pipe where oid in (select pipe * 1.0 - 5000000000 from valve)", false},
        {"select count(*) from pipe where oid in (select cv * 1.0 from valve)", false},
        {"select count(*) from pipe p, valve v where v.position + 0.5 = p.oid", false},
        {"select p.tag, v.tag from pipe p, valve v where v.pipe + 0.0 = p.oid", false},
        {"select count(*) from pipe p, valve v where v.pipe + 0.5 = p.oid", false},
        {"select count(*) from pipe p, valve v where v.pipe - 0.5 = p.oid", false},
        {"select count(*) from pipe p, valve v where v.pipe * 1.0 + 5000000000 = p.oid", false},
        {"select count(*) from pipe p, valve v where v.cv * 1.0 = p.oid", false},
        {"select count(*) from pipe p, valve v where v.position + 0.5 = p.segmentcount", false},
        {"select p.tag, v.tag from pipe p, valve v where v.position / 50.0 = p.segmentcount", false},
        {"select count(*) from pipe p, valve v where v.position + 0.5 = p.segmentcount + 0", false},
        {"select p.tag, v.tag from pipe p, valve v where v.position / 50.0 = p.segmentcount + 0", false},
        {"select count(*) from pipe p, valve v where v.position * 1.0 + 5000000000 = p.segmentcount", false},
        {"select p.tag, v.tag from pipe p, valve v where p.oid > v.pipe + 0.5", false},
        {"select p.tag, v.tag from pipe p, valve v where p.oid >= v.pipe + 0.5", false},
        {"select p.tag, v.tag from pipe p, valve v where p.oid < v.pipe - 0.5", false},
        {"select p.tag, v.tag from pipe p, valve v where p.oid <= v.pipe - 0.5", false},
        {"select p.tag, v.tag from pipe p, valve v where p.oid >= v.pipe * 1.0 - 0.5", false},
        {"select p.tag, v.tag from pipe p, valve v where p.oid between v.pipe - 0.5 and v.pipe + 1.5", false},
        {"select p.tag, v.tag from pipe p, valve v where p.oid < v.pipe * 1.0 + 5000000000", false},
        {"select count(*) from pipe p, valve v where p.oid > v.pipe * 1.0 + 5000000000", false},
        {"select p.tag, v.tag from pipe p, valve v where p.oid > v.pipe * 1.0 - 5000000000", false},
        {"select p.tag, v.tag from pipe p, valve v where p.segmentcount > v.position / 50.0", false},
        {"select p.tag, v.tag from pipe p, valve v where p.segmentcount <= v.position / 40.0 - 0.1", false},
        {"select count(*) from pipe where oid = 100.5", false},
        {"select tag from pipe where oid in (100.0, 100.5, 101, 5000000000)", false},
        {"select count(*) from pipe where segmentcount = 2.5", false},
        {"select tag from pipe where oid > 100.5", false},
        {"select tag from pipe where oid >= -0.5", false},
        {"select tag from pipe where segmentcount between 1.5 and 3.0", false},
    });
}

// IN and EXISTS through an object id, whose distinct values look the class table up one by one:
// NULLs, repeated values and values that name no object of the class among the inner values, an
// inner side without rows, and the negations.
TEST_F(JoinsOverTheSample, SubqueriesThatLookObjectsUpByTheirIds) {
    run_all({
        {"select tag from pipe where oid in (select pipe from valve)", false},
        {"select tag from pipe where oid in (select position from valve)", false},
        {"select tag from pipe where oid in (select position from valve where position > 50)", false},
        {"select mark from nozzle where oid in (select fromnozzle from pipe)", false},
        {"select mark from nozzle where oid in (select fromnozzle from pipe where length > 5)", false},
        {"select count(*) from nozzle where oid in (select fromnozzle from pipe where length > 500)", false},
        {"select count(*) from valve v, pipe p where v.cv = p.oid", false},
        {"select tag from pipe where oid in (select position + 1.0 from valve)", false},
        {"select count(*) from pipe where oid in (select cv from valve)", false},
        {"select count(*) from pipe where oid not in (select position from valve)", false},
        {"select tag from pipe where oid not in (select pipe from valve where cv > 50)", false},
        {"select count(*) from valve v where exists (select * from pipe p where p.oid = v.position "
         "and p.length > 5)",
         false},
        {"select tag from valve v where exists (select * from pipe p where p.oid = v.position)", false},
        {"select tag from valve v where not exists (select * from pipe p where p.oid = v.position "
         "and p.length > 500)",
         false},
        {"select count(*) from nozzle where oid in (select p.fromnozzle from pipe p, valve v "
         "where v.pipe = p.oid and v.cv > 50)",
         false},
    });
}

// EXISTS and NOT EXISTS whose count join looks each distinct correlation value up by object id:
// a NULL value and a value that names no object meet no row (EXISTS false, NOT EXISTS true);
// conditions on the object that keep all, some or none of them.
TEST_F(JoinsOverTheSample, ExistsThroughAnObjectIdLooksEachValueUp) {
    run_all({
        {"select count(*) from valve v where exists (select * from pipe p where p.oid = v.pipe "
         "and p.fromnozzle < 1000000)",
         false},
        {"select tag from valve v where exists (select * from pipe p where p.oid = v.pipe "
         "and p.fromnozzle is not null)",
         false},
        {"select tag from valve v where exists (select * from pipe p where p.oid = v.pipe and p.tag like 'CWS%')",
         false},
        {"select count(*) from valve v where exists (select * from pipe p where p.oid = v.pipe and p.tag like 'zz%')",
         false},
        {"select tag from valve v where not exists (select * from pipe p where p.oid = v.pipe "
         "and p.tag like 'CWS%')",
         false},
        {"select count(*) from valve v where not exists (select * from pipe p where p.oid = v.pipe "
         "and p.tag like '%')",
         false},
        {"select count(*) from valve v where not exists (select * from pipe p where p.oid = v.pipe "
         "and p.fromnozzle < 1000000)",
         false},
        {"select count(*) from valve v where v.pipe is null and not exists (select * from pipe p "
         "where p.oid = v.pipe and p.length > 5)",
         false},
        {"select tag from pipe q where not exists (select * from nozzle n where n.oid = q.fromnozzle "
         "and n.rating > 150)",
         false},
        {"select tag from pipe q where exists (select * from nozzle n where n.oid = q.fromnozzle and n.rating > 150)",
         false},
        {"select tag from pipe q where q.fromnozzle is null and not exists (select * from nozzle n "
         "where n.oid = q.fromnozzle and n.rating > 150)",
         false},
        {"select count(*) from valve v where v.pipe is null and exists (select * from pipe p where p.oid = v.pipe "
         "and p.length > 5)",
         false},
        {"select tag from valve v where not exists (select * from pipe p where p.oid = v.position "
         "and p.fromnozzle < 1000000)",
         false},
        {"select count(*) from valve v where exists (select * from pipe p where p.oid = v.pipe "
         "and p.tag like 'CWS%') and not exists (select * from pipe q where q.oid = v.pipe and q.length > 5)",
         false},
    });
}

// An outer join that looks each row's object up by id: a row that met nothing has NULL inner
// columns, and the next row that meets an object has that object's, whether the row before found
// no object (a NULL id, the id of another class's object) or found one that failed the condition.
TEST_F(JoinsOverTheSample, OuterJoinsByObjectIdRefillTheInnerColumns) {
    run_all({
        {"select v.tag, p.tag, p.length, p.oid from valve v left outer join pipe p on v.pipe = p.oid "
         "and p.length > 5 order by v.tag",
         true},
        {"select v.tag, p.tag, p.length * 2 from valve v left outer join pipe p on v.position = p.oid order by v.tag",
         true},
        {"select v.tag, p.tag, n.mark from valve v left outer join pipe p on v.pipe = p.oid and p.tag like 'CWS%' "
         "left outer join nozzle n on p.fromnozzle = n.oid order by v.tag",
         true},
    });
}

// A correlated single-row subquery allows one row for each outer row, not one in all: a second
// row for the same outer row fails the statement.
TEST_F(JoinsOverTheSample, ACorrelatedScalarSubqueryHasOneRowPerOuterRow) {
    fetched_t f = attempt("select tag from equipment e where e.oid = (select n.equipment from nozzle n "
                          "where n.equipment = e.oid)");
    EXPECT_EQ(f.status, -20015);
    EXPECT_EQ(temp_tables(), 0);
}

// An uncorrelated scalar subquery is read once, before the rows it is compared with: one row,
// no row, a NULL, and in a join.
TEST_F(JoinsOverTheSample, UncorrelatedScalarSubqueries) {
    run_all({
        {"select tag from pipe where length < (select max(length) from pipe where line = 10)", false},
        {"select tag from pipe where length >= (select length from pipe where oid = 102)", false},
        {"select count(*) from pipe where length > (select length from pipe where oid = 999)", false},
        {"select count(*) from pipe where length > (select avg(length) from pipe where line = 99)", false},
        {"select tag from pipe where fromnozzle = (select min(oid) from nozzle where rating = 300)", false},
        {"select p.tag, v.tag from pipe p, valve v where v.pipe = p.oid and v.cv > (select avg(cv) from valve)", false},
        {"select tag from pipe where length <> (select min(length) from pipe)", false},
    });
}

// An uncorrelated scalar subquery of more than one row fails the statement, whichever side of the
// join it takes.
TEST_F(JoinsOverTheSample, AnUncorrelatedScalarSubqueryHasOneRow) {
    for (const char *text : {"select tag from pipe where length > (select length from pipe where line = 10)",
                             "select count(*) from pipe where length = (select length from pipe)"}) {
        fetched_t f = attempt(text);
        EXPECT_EQ(f.status, -20015) << text;
        EXPECT_EQ(temp_tables(), 0) << text;
    }
}

// An uncorrelated EXISTS in a block that reads no column: every row of the block counts once.
TEST_F(JoinsOverTheSample, UncorrelatedExistsCountsEveryRow) {
    run_all({
        {"select count(*) from equipment where exists (select * from valve where cv > 50)", false},
        {"select count(*) from equipment where not exists (select * from valve where cv > 5000)", false},
        {"select count(*) from equipment where exists (select * from valve where cv > 5000)", false},
        {"select count(*) from equipment e, valve v where exists (select * from nozzle where rating > 150)", false},
        {"select count(*) from pipe where oid in (select pipe from valve) and exists (select * from nozzle)", false},
    });
}

// ALL over rows that hold a NULL is never true, and ALL over no rows always is.
TEST_F(JoinsOverTheSample, AllAndNotInWithNulls) {
    run_all({
        {"select count(*) from pipe where length > all (select length from pipe where line = 11)", false, "select 0"},
        {"select tag from pipe where length > all (select length from pipe where line = 99)", false,
         "select tag from pipe"},
        {"select count(*) from nozzle where rating not in (select rating from nozzle where equipment = 4)", false,
         "select 0"},
    });
}

// A LEFT OUTER JOIN on a = b OR b IS NULL: every inner row with a NULL meets every outer row,
// also one whose a is NULL, and each pair counts.
TEST_F(JoinsOverTheSample, OuterJoinsOnAnEqualityOrAnInnerNull) {
    run_all({
        {"select p.tag, v.tag from pipe p left outer join valve v on p.oid = v.pipe or v.pipe is null", false},
        {"select p.tag, v.tag from pipe p left outer join valve v on v.pipe is null or v.pipe = p.oid", false},
        {"select count(*), count(v.oid) from pipe p left outer join valve v on p.oid = v.pipe or v.pipe is null",
         false},
        {"select p.tag, count(v.oid) from pipe p left outer join valve v on (p.oid = v.pipe or v.pipe is null) "
         "and v.cv > 50 group by p.tag",
         false},
        {"select n.mark, m.mark from nozzle n left outer join nozzle m on n.orientation = m.orientation "
         "or m.orientation is null",
         false},
        {"select n.mark, count(m.mark) from nozzle n left outer join nozzle m on (n.orientation = m.orientation "
         "or m.orientation is null) and m.rating > 150 group by n.mark",
         false},
    });
}

// NOT EXISTS and NOT IN with NULLs on either side: a NULL correlation value meets no inner row
// (NOT EXISTS keeps its row); NOT IN keeps every row over an empty subquery, an outer NULL only
// then, and no row once the subquery holds a NULL.
TEST_F(JoinsOverTheSample, NotExistsAndNotInWithNullsOnEitherSide) {
    run_all({
        {"select count(*) from valve v where not exists (select * from pipe p where p.oid = v.pipe "
         "and p.tag like 'CWS%')",
         false},
        {"select mark from nozzle n where not exists (select * from nozzle m where m.orientation = n.orientation "
         "and m.rating > 150)",
         false},
        {"select mark from nozzle n where not exists (select * from nozzle m where m.orientation = n.orientation)",
         false},
        {"select count(*) from nozzle n where not exists (select * from nozzle m where m.orientation = n.orientation "
         "or n.orientation is null)",
         false},
        {"select mark from nozzle n where exists (select * from nozzle m where m.orientation = n.orientation "
         "or m.orientation is null)",
         false},
        {"select mark from nozzle n where not exists (select * from nozzle m where m.orientation = n.orientation "
         "and m.rating > 9999)",
         false},
        {"select mark from nozzle where orientation not in (select orientation from nozzle where rating > 9999)",
         false},
        {"select count(*) from nozzle where orientation not in (select orientation from nozzle "
         "where orientation is null)",
         false},
        {"select count(*) from nozzle where orientation not in (select orientation from nozzle where rating = 300)",
         false},
        {"select mark from nozzle where orientation not in (select orientation from nozzle "
         "where orientation is not null and rating = 300)",
         false},
        {"select count(*) from pipe where oid not in (select pipe from valve)", false},
        {"select count(*) from pipe where oid not in (select pipe from valve where pipe is not null)", false},
        {"select count(*) from pipe where oid not in (select pipe from valve where pipe is null)", false},
        {"select mark from nozzle n where n.orientation not in (select m.orientation from nozzle m "
         "where m.equipment = n.equipment and m.rating > 150)",
         false},
        {"select mark from nozzle n where n.orientation not in (select m.orientation from nozzle m "
         "where m.equipment = n.equipment and m.orientation is not null)",
         false},
    });
}

// The conditions of an unnested subquery that read its own block alone filter the inner rows
// before the outer join meets them: rows they reject (also through a NULL) meet no outer row,
// an inner side they empty leaves every outer row its count of 0, and the conditions that read
// the outer row stay with the join.
TEST_F(JoinsOverTheSample, InnerConditionsOfASubqueryFilterItsRowsFirst) {
    run_all({
        {"select mark from nozzle n where not exists (select * from nozzle m where m.equipment = n.equipment "
         "and m.orientation > 1)",
         false},
        {"select mark from nozzle n where exists (select * from nozzle m where m.equipment = n.equipment "
         "and m.orientation > 1 and m.rating > 150)",
         false},
        {"select count(*) from nozzle where rating not in (select rating from nozzle where orientation > 1)", false},
        {"select count(*) from nozzle where orientation not in (select orientation from nozzle "
         "where orientation > 1 and rating < 9999)",
         false},
        {"select count(*) from pipe where oid not in (select pipe from valve where cv > 99999)", false},
        {"select tag from pipe where oid not in (select pipe from valve where cv > 50 and pipe is not null)", false},
        {"select tag from valve v where not exists (select * from pipe p where p.oid = v.pipe and p.length > 5 "
         "and p.length < 3)",
         false},
        {"select tag from valve v where exists (select * from pipe p where p.oid = v.pipe and p.tag like 'CWS%')",
         false},
        {"select tag from equipment e where 0 = (select count(*) from nozzle n where n.equipment = e.oid "
         "and n.orientation is null)",
         false},
        {"select mark from nozzle n where not exists (select * from nozzle m where m.equipment = n.equipment "
         "and (m.rating > 150 or n.rating > 150))",
         false},
    });
}

TEST_F(JoinsOverTheSample, SetOperations) {
    run_all({
        {"select tag from pipe union select tag from valve order by 1", true},
        {"select mark from nozzle union all select tag from pipe order by 1", true},
        {"select mark from nozzle union select mark from nozzle where rating > 150", false},
        {"select mark from nozzle intersect select mark from nozzle where rating > 150 order by 1", true},
        {"select tag from pipe minus select p.tag from pipe p, valve v where v.pipe = p.oid order by 1", true,
         "select tag from pipe except select p.tag from pipe p, valve v where v.pipe = p.oid order by 1"},
        {"select equipment, mark from nozzle intersect select equipment, mark from nozzle where facing = 'RF'", false},
    });
}

// INTERSECT and MINUS take two rows as the same when every column is equal or NULL in both.
TEST_F(JoinsOverTheSample, SetOperationsMatchNullWithNull) {
    run_all({
        {"select mark, orientation from nozzle minus select mark, orientation from nozzle where rating = 150", false,
         "select mark, orientation from nozzle except select mark, orientation from nozzle where rating = 150"},
        {"select orientation from nozzle intersect select orientation from nozzle order by 1", true},
        {"select equipment, orientation from nozzle intersect select equipment, orientation from nozzle "
         "where rating <> 150 order by 1, 2",
         true},
        {"select equipment, orientation from nozzle minus select equipment, orientation from nozzle "
         "where facing = 'RF' order by 1, 2",
         true,
         "select equipment, orientation from nozzle except select equipment, orientation from nozzle "
         "where facing = 'RF' order by 1, 2"},
        {"select orientation from nozzle where rating = 150 intersect select orientation from nozzle "
         "where rating = 300 order by 1",
         true},
        {"select orientation from nozzle minus select orientation from nozzle where orientation is not null", false,
         "select orientation from nozzle except select orientation from nozzle where orientation is not null"},
    });
    const char *self = "select orientation from nozzle minus select orientation from nozzle";
    fetched_t f = run(self);
    EXPECT_EQ(f.status, ST_OK);
    EXPECT_TRUE(f.rows.empty()) << self;
    expect_same(f, oracle_->query("select orientation from nozzle except select orientation from nozzle"), false, self);
}

// The generated document of 100,000 objects: subqueries whose inner side is small after its
// restriction, and set operations. (Until the optimizer picks join methods, a join of two large
// inputs is a nested loop over them; the hand-built plans of join_plan_test.cpp join the whole
// document by merge join and dynamic index.)
class JoinsOverItems : public CompiledLarge {
  protected:
    void run_all(const std::vector<sql_t> &queries) { check(*oracle_, queries); }
};

TEST_F(JoinsOverItems, SubqueriesAndSetOperations) {
    run_all({
        {"select count(*), max(num) from item where val = (select max(val) from item)", false},
        {"select num, val from item where val > (select avg(val) from item) and num < 200 order by num", true},
        {"select num, cat from item where qty in (select qty from item where num < 5)", false},
        {"select num, cat from item where oid in (select qty from item where num < 500)", false},
        {"select count(*) from item where oid in (select grp from item)", false},
        {"select cat from item where num < 100 union select label from item where num < 200 order by 1", true},
        {"select num from item where num < 50 union all select qty from item where num < 50 order by 1", true},
    });
}

// An integer column against a decimal computed once (an average): far from it, at it (an
// average that is an integer), just past it (by less than a double can tell, so SQLite is given
// the integer bound), and against a NULL average; NULL quantities meet none of them.
TEST_F(JoinsOverItems, IntegersAgainstADecimalOfTheSubquery) {
    run_all({
        {"select count(*) from item where qty > (select avg(qty) from item)", false},
        {"select count(*) from item where qty <= (select avg(qty) from item)", false},
        {"select count(*) from item where qty = (select avg(qty) from item where qty = 500)", false},
        {"select count(*) from item where qty >= (select avg(qty) from item where qty = 500)", false},
        {"select count(*) from item where qty < (select avg(qty) from item where qty = 500)", false},
        {"select count(*) from item where qty >= (select avg(qty) + 0.00000000000000000001 from item where qty = 500)",
         false, "select count(*) from item where qty > 500"},
        {"select count(*) from item where qty < (select avg(qty) - 0.00000000000000000001 from item where qty = 500)",
         false, "select count(*) from item where qty < 500"},
        {"select count(*) from item where qty > (select avg(qty) from item where qty < 0)", false},
    });
}

// A condition of an ON clause on either side alone leaves every row of the preserved side; one
// on the null-supplying side in WHERE removes the rows without a match.
TEST_F(JoinsOverItems, OnConditionsOnOneSideOfAnOuterJoin) {
    run_all({
        {"select a.num, b.num from item a left outer join item b on a.grp = b.grp and a.qty = b.qty "
         "and b.num < 3000 where a.num < 300",
         false},
        {"select a.num, b.num from item a left outer join item b on a.grp = b.grp and a.qty = b.qty "
         "and a.num < 100 where a.num < 300",
         false},
        {"select a.num, b.num from item a left outer join item b on a.grp = b.grp and a.qty = b.qty "
         "where a.num < 300 and b.num < 3000",
         false},
    });
}

// A join on several equalities finds its rows through a dynamic index keyed on all of them;
// NULLs in any key column meet nothing, as in SQLite.
TEST_F(JoinsOverItems, JoinsOnSeveralEqualities) {
    run_all({
        {"select a.num, b.num from item a, item b where a.grp = b.grp and a.qty = b.qty and a.num < 300 "
         "and b.num < 3000",
         false},
        {"select a.num, b.num from item a, item b where a.qty = b.qty and a.cat = b.cat and a.num < 300 "
         "and b.num < 3000",
         false},
        {"select count(*) from item a, item b where a.grp = b.grp and a.qty = b.qty and a.cat = b.cat "
         "and a.num < 2000 and b.num < 2000",
         false},
        {"select a.num, b.num from item a, item b where a.grp = b.grp and a.qty = b.qty and a.val < b.val "
         "and a.num < 300 and b.num < 3000",
         false},
        {"select a.num, b.num from item a, item b where a.grp = b.qty and a.qty = b.grp and a.num < 300 "
         "and b.num < 3000",
         false},
        {"select a.num, b.num from item a left outer join item b on a.grp = b.grp and a.qty = b.qty "
         "where a.num < 300",
         false},
        {"select a.num, b.num from item a, outer item b where a.grp = b.grp and a.qty = b.qty and a.num < 300", false,
         "select a.num, b.num from item a left outer join item b on a.grp = b.grp and a.qty = b.qty "
         "where a.num < 300"},
        {"select count(*) from item a, item b where a.grp = b.grp and a.qty = b.qty and a.num < 0", false},
        {"select a.num, b.num from item a, item b where a.grp = b.grp and a.qty = b.val and a.num < 3000 "
         "and b.num < 3000",
         false},
        {"select a.num, b.num from item a, item b where a.val = b.val and a.qty = b.qty and a.num < 1000 "
         "and b.num < 1000",
         false},
    });
}

// Joins on a key of another numeric type through a dynamic index: fractions and values beyond
// the key column's range meet no row, integral values meet their integers.
TEST_F(JoinsOverItems, JoinsOnKeysOfAnotherNumericType) {
    run_all({
        {"select count(*) from item a, item b where a.grp = b.qty + 0.5 and a.qty = b.grp and a.num < 300 "
         "and b.num < 3000",
         false},
        {"select a.num, b.num from item a, item b where a.grp = b.qty * 1.0 and a.qty = b.grp and a.num < 300 "
         "and b.num < 3000",
         false},
        {"select count(*) from item a, item b where a.grp = b.qty * 1.0 + 5000000000 and a.qty = b.grp "
         "and a.num < 300 and b.num < 3000",
         false},
        {"select count(*) from item a, item b where a.grp = b.grp and a.qty = b.qty - 0.5 and a.num < 300 "
         "and b.num < 3000",
         false},
    });
}

// Correlation through a column that holds NULLs: the inner condition rejects a NULL, so an
// outer row with one counts 0 and EXISTS is false for it.
TEST_F(JoinsOverItems, ExistsThroughANullableColumn) {
    run_all({
        {"select count(*) from item a where a.num < 3000 and exists (select * from item b where b.cat = a.cat "
         "and b.num < 40)",
         false},
    });
}
