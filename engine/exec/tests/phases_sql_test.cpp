// The optimizer's rewrites keep every answer: generated statements over the sample document
// (joins, an outer join, restrictions of every form the rewrites touch), over the generated
// document and over the catalog, run with every phase on and with each rewriting phase off in
// turn, give the same rows every time and the same rows as SQLite.
#include "compiled.h"

#include "engine/front/model/cmd.h"
#include "engine/front/model/nodekind.h"
#include "engine/opt/opt.h"
#include "engine/runtime/hostconv.h"
#include "engine/runtime/sqlda.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The phases that rewrite the tree: breaking up, moving, equi-joins, merging, indexes for
// restrictions, join order and methods, sorts, aggregates, temporary tables, projections,
// covering indexes.
const int rewriting[] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12};

// One table alias of the generated statements and what may be compared with its columns.
struct column_t {
    const char *name;
    std::vector<const char *> values; // SQL literals
};
struct alias_t {
    const char *name;
    std::vector<column_t> columns;
};

const alias_t p{"p",
                {{"length", {"3.2", "6.0", "12.4", "28.3"}},
                 {"segmentcount", {"1", "2", "3", "5", "7"}},
                 {"oid", {"100", "101", "103", "105"}},
                 {"line", {"10", "11", "12"}},
                 {"tag", {"'CWS-0101-01'", "'CWR-0102-02'", "'DR-0103-01'"}}}};
const alias_t v{"v",
                {{"cv", {"41", "96.5", "1450"}},
                 {"pipe", {"100", "101", "105"}},
                 {"position", {"0", "62", "100"}},
                 {"tag", {"'XV-1001'", "'CV-1004'"}}}};
const alias_t n{"n",
                {{"rating", {"150", "300"}},
                 {"nominalsize", {"2", "4", "6", "8"}},
                 {"oid", {"20", "24", "26"}},
                 {"equipment", {"1", "2", "4"}},
                 {"mark", {"'N1'", "'N2'"}}}};
const alias_t e{"e", {{"nozzlecount", {"1", "2", "3"}}, {"oid", {"1", "2", "4"}}, {"tag", {"'P-101A'", "'E-301'"}}}};
const alias_t l{
    "l", {{"pipecount", {"1", "2", "3"}}, {"oid", {"10", "11"}}, {"linenumber", {"'100-CWS-0101'", "'100-DR-0103'"}}}};

// A FROM clause with its join conditions; SQLite's spelling of an outer join differs.
struct skeleton_t {
    std::vector<const alias_t *> aliases;
    const char *from;
    const char *joins; // "" for none
    const char *sqlite_from = nullptr;
    const char *select;
};

const skeleton_t skeletons[] = {
    {{&p}, "pipe p", "", nullptr, "p.tag, p.length"},
    {{&p, &v}, "pipe p, valve v", "v.pipe = p.oid", nullptr, "p.tag, v.tag, v.cv"},
    {{&p, &n}, "pipe p, nozzle n", "p.fromnozzle = n.oid", nullptr, "p.tag, n.mark"},
    {{&n, &e}, "nozzle n, equipment e", "n.equipment = e.oid", nullptr, "n.mark, e.tag, n.rating"},
    {{&l, &p, &v},
     "line l, pipe p, valve v",
     "p.line = l.oid and v.pipe = p.oid",
     nullptr,
     "l.linenumber, p.tag, v.tag"},
    {{&p, &n},
     "pipe p, outer nozzle n",
     "p.fromnozzle = n.oid",
     "pipe p left outer join nozzle n on p.fromnozzle = n.oid",
     "p.tag, n.mark, n.rating"},
    {{&p, &v}, "pipe p, valve v", "", nullptr, "p.tag, v.tag"},
    {{&n, &e}, "nozzle n, equipment e", "n.nominalsize = e.nozzlecount", nullptr, "n.mark, e.tag"},
};

class generator_t {
  public:
    explicit generator_t(unsigned seed) : rng_(seed) {}

    // A statement over one skeleton: its text and SQLite's.
    std::pair<std::string, std::string> statement(const skeleton_t &s) {
        std::vector<std::string> terms;
        if (*s.joins)
            terms.emplace_back(s.joins);
        const int atoms = pick(4);
        for (int i = 0; i < atoms; ++i)
            terms.push_back(atom(s));
        std::string where;
        for (const std::string &t : terms)
            where += (where.empty() ? "" : " and ") + t;
        const std::string head = std::string("select ") + s.select + " from ";
        std::string text = head + s.from, sqlite = head + (s.sqlite_from ? s.sqlite_from : s.from);
        if (!where.empty()) {
            text += " where " + where;
            // SQLite's outer join carries the join condition; the other terms filter after it.
            std::string rest = where;
            if (s.sqlite_from)
                rest = where.size() > std::strlen(s.joins) ? where.substr(std::strlen(s.joins) + 5) : "";
            if (!rest.empty())
                sqlite += " where " + rest;
        }
        return {text, sqlite};
    }

  private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    template <class T>
    const T &any(const std::vector<T> &from) {
        return from[static_cast<std::size_t>(pick(static_cast<int>(from.size())))];
    }
    const alias_t &alias(const skeleton_t &s, const alias_t *only) { return only ? *only : *any(s.aliases); }
    std::string ref(const alias_t &a, const column_t &c) { return std::string(a.name) + "." + c.name; }

    // A restriction of one of the forms the rewrites know. Over an outer join it reads one
    // alias: a condition on both inputs is part of the join there, a filter after it in SQLite.
    std::string atom(const skeleton_t &s, const alias_t *only = nullptr) {
        static const char *const ops[] = {"=", "<>", "<", ">", "<=", ">="};
        if (s.sqlite_from && !only)
            only = &alias(s, nullptr);
        const alias_t &a = alias(s, only);
        const column_t &c = any(a.columns);
        const std::string col = ref(a, c);
        switch (pick(9)) {
        case 0:
        case 1: return col + " " + ops[pick(6)] + " " + any(c.values);
        case 2: // the constant on the left
            return std::string(any(c.values)) + " " + ops[pick(6)] + " " + col;
        case 3: return col + " between " + any(c.values) + " and " + any(c.values);
        case 4: return col + " in (" + any(c.values) + ", " + any(c.values) + ")";
        case 5: // an OR of equalities on one column
            return "(" + col + " = " + any(c.values) + " or " + col + " = " + any(c.values) + ")";
        case 6: { // tuples of two columns, a repeated tuple now and then
            const column_t &d = any(a.columns);
            const std::string col2 = ref(a, d);
            const char *x = any(c.values), *y = any(d.values);
            std::string t = "(" + col + " = " + x + " and " + col2 + " = " + y + ")";
            std::string u = "(" + col + " = " + any(c.values) + " and " + col2 + " = " + any(d.values) + ")";
            return "(" + t + " or " + (pick(4) == 0 ? t : u) + ")";
        }
        case 7: { // columns of two aliases
            const alias_t &b = alias(s, only);
            const column_t *d = nullptr;
            for (const column_t &x : b.columns)
                if ((x.values[0][0] == '\'') == (c.values[0][0] == '\''))
                    d = &x;
            if (!d)
                return col + " = " + any(c.values);
            return col + " " + ops[pick(6)] + " " + ref(b, *d);
        }
        default: // an OR over two aliases
            return "(" + atom(s, only) + " or " + atom(s, only) + ")";
        }
    }

    std::mt19937 rng_;
};

template <class Document>
class phases_test : public Document {
  protected:
    // The rows of text with the phases of mask off.
    fetched_t run_without(const std::string &text, unsigned mask) {
        const unsigned old = opt_skip_phases(mask);
        fetched_t f = this->attempt(text);
        opt_skip_phases(old);
        return f;
    }
    // The rows with every phase on against SQLite's rows of sqlite (no oracle: the catalog),
    // and the rows with each rewriting phase off, and with all of them off, against those.
    // Phase 2 stays on over an outer join: moving its condition into the join is what makes it
    // the join's condition (the front end puts it in the WHERE restriction).
    // Answers the number of rows.
    std::size_t metamorphic(oracle_t *oracle, const std::string &text, const std::string &sqlite, bool outer = false) {
        const fetched_t all = run_without(text, 0);
        EXPECT_EQ(all.status, ST_OK) << text;
        if (all.status != ST_OK)
            return 0;
        if (oracle)
            expect_same(all, oracle->query(sqlite), false, text);
        const std::vector<out_row_t> want = sorted(all.rows);
        unsigned every = 0;
        for (int phase : rewriting) {
            if (outer && phase == 2)
                continue;
            every |= 1u << phase;
            const fetched_t off = run_without(text, 1u << phase);
            EXPECT_EQ(off.status, ST_OK) << text << " without phase " << phase;
            EXPECT_EQ(sorted(off.rows), want) << text << " without phase " << phase;
        }
        const fetched_t none = run_without(text, every);
        EXPECT_EQ(sorted(none.rows), want) << text << " without the rewriting phases";
        return all.rows.size();
    }
};

using PhasesKeepTheRows = phases_test<CompiledSample>;
using PhasesKeepTheRowsOverItems = phases_test<CompiledLarge>;

} // namespace

TEST_F(PhasesKeepTheRows, GeneratedStatementsOverTheSample) {
    generator_t gen(20231);
    for (int round = 0; round < 40; ++round)
        for (const skeleton_t &s : skeletons) {
            const auto [text, sqlite] = gen.statement(s);
            metamorphic(oracle_, text, sqlite, s.sqlite_from != nullptr);
            if (HasFailure())
                return;
        }
}

// The catalog's tables have indexes: equality, ranges, IN lists, ORs and covering scans.
TEST_F(PhasesKeepTheRows, CatalogStatements) {
    const char *const texts[] = {
        "select tbl from davavo.systables where tbl = 'pipe'",
        "select tbl, owner from davavo.systables where tbl > 'p'",
        "select tbl from davavo.systables where tbl between 'line' and 'pipe'",
        "select tbl from davavo.systables where tbl in ('pipe', 'valve', 'nothing')",
        "select tbl from davavo.systables where tbl = 'pipe' or tbl = 'valve'",
        "select tbl from davavo.systables where 'pipe' <= tbl",
        "select tbl from davavo.systables",
        "select tbl, owner from davavo.systables where (tbl = 'pipe' and owner = 'davavo') "
        "or (tbl = 'valve' and owner = 'davavo')",
        "select t.tbl, c.col from davavo.systables t, davavo.syscolumns c where c.tbl = t.tbl "
        "and t.tbl = 'nozzle'",
        "select idxname, colname from davavo.sysindexes where tbl = 'systables'",
        "select t.tbl, c.col from davavo.systables t, davavo.syscolumns c where c.tbl = t.tbl",
        "select c.col, i.idxname from davavo.syscolumns c, davavo.sysindexes i where i.tbl = c.tbl",
        "select t.tbl, c.col from davavo.systables t, davavo.syscolumns c where c.tbl > t.tbl and t.tbl = 'line'",
        "select t.tbl, c.col from davavo.systables t, davavo.syscolumns c where c.tbl <= t.tbl and t.tbl < 'l'",
        "select t.tbl, count(*) from davavo.systables t, davavo.syscolumns c where c.tbl = t.tbl group by t.tbl",
    };
    for (const char *text : texts)
        EXPECT_GT(metamorphic(nullptr, text, ""), 0u) << text;
}

// Object ids are looked up by row id: an id of another class, an absent id, a repeated one and
// NULL find what the table scan finds.
TEST_F(PhasesKeepTheRows, ObjectIdLookups) {
    const struct {
        const char *text;
        bool rows;
    } cases[] = {
        {"select tag, length from pipe where oid = 101", true},
        {"select tag from pipe where oid = 20", false}, // a nozzle's
        {"select tag from pipe where oid = 99999", false},
        {"select tag from pipe where oid = null", false},
        {"select tag, oid from pipe where oid in (105, 100, 105, 20, 99999)", true},
        {"select tag from pipe where oid in (20, 24)", false},
        {"select tag from pipe where oid = 101 and length > 100", false},
        {"select tag from pipe where oid in (100, 101) and segmentcount > 1", true},
        {"select count(*) from pipe where oid in (100, 101, 103)", true},
        {"select p.tag, v.tag from pipe p, valve v where v.pipe = p.oid and p.oid in (100, 101, 105)", true},
        {"select n.mark from nozzle n where n.oid = 24", true},
        // Ranges of object ids: bounds inside and outside the class's ids, empty, reversed,
        // open and NULL ranges, other classes' ids between the class's own.
        {"select tag, oid from pipe where oid between 101 and 104", true},
        {"select tag, oid from pipe where oid >= 100 and oid < 103", true},
        {"select tag from pipe where oid > 103", true},
        {"select tag from pipe where oid <= 101", true},
        {"select tag from pipe where oid < 100", false},
        {"select tag from pipe where oid between 104 and 101", false},
        {"select tag from pipe where oid > 105 and oid < 106", false},
        {"select tag from pipe where oid between 0 and 99999", true},
        {"select tag from pipe where oid > null", false},
        {"select tag from pipe where oid >= 101 and oid <= 101", true},
        {"select tag from pipe where oid between 100 and 105 and length > 10", true},
        {"select count(*) from pipe where oid >= 102", true},
        {"select n.mark from nozzle n where n.oid between 19 and 25", true},
        {"select p.tag, v.tag from pipe p, valve v where v.pipe = p.oid and p.oid < 103", true},
    };
    for (const auto &c : cases) {
        const std::size_t rows = metamorphic(oracle_, c.text, c.text);
        EXPECT_EQ(rows > 0, c.rows) << c.text;
    }
}

// A restriction over a scan reads the predicate's columns of a row first and the others for the
// rows it accepts: the same rows, whatever the predicate reads.
TEST_F(PhasesKeepTheRows, PredicateColumnsFirst) {
    for (const char *text : {
             "select tag, length, segmentcount, line, oid from pipe where length > 5",
             "select tag, line from pipe where segmentcount in (2, 3) and length < 30",
             "select oid, tag from pipe where tag like 'CW%' or segmentcount + 1 = 6",
             "select tag, length * 2 from pipe where segmentcount > 1",
             "select mark, rating, nominalsize from nozzle where equipment = 2",
             "select p.tag, v.tag from pipe p, valve v where v.pipe = p.oid and v.cv > 50",
             // The predicate reads every column the projection delivers.
             "select tag from pipe where tag like 'CW%'",
             "select tag, length from pipe where length > 5 and tag <> 'DR-0103-01'",
             "select length, tag from pipe where tag = 'CWS-0101-02' or length < 4",
         }) {
        EXPECT_GT(metamorphic(oracle_, text, text), 0u) << text;
        if (HasFatalFailure())
            break;
    }
    const char *none = "select tag from pipe where tag = 'nothing'";
    EXPECT_EQ(metamorphic(oracle_, none, none), 0u);
    // SQLite's row ids are not ours.
    EXPECT_GT(metamorphic(nullptr, "select tag, rowid from pipe where segmentcount > 1", ""), 0u);
}

// EXISTS and NOT EXISTS through an object id, and DISTINCT over joins whose one side has a row
// per key value: outer values that repeat (a nozzle's equipment) or are NULL (a pipe's nozzle),
// inner conditions that keep all, some or none of the rows.
TEST_F(PhasesKeepTheRows, SemiJoinsAndDistinctOverJoins) {
    for (
        const char *text : {
            "select count(*) from valve v where exists (select * from pipe p where p.oid = v.pipe "
            "and p.fromnozzle < 1000000)",
            "select tag from valve v where not exists (select * from pipe p where p.oid = v.pipe "
            "and p.tag like 'CWS%')",
            "select mark from nozzle n where exists (select * from equipment e where e.oid = n.equipment "
            "and e.nozzlecount > 1)",
            "select mark from nozzle n where not exists (select * from equipment e where e.oid = n.equipment "
            "and e.nozzlecount > 1)",
            "select mark from nozzle n where exists (select * from equipment e where e.oid = n.equipment "
            "and e.nozzlecount > 100)",
            "select mark from nozzle n where not exists (select * from equipment e where e.oid = n.equipment "
            "and e.nozzlecount > 100)",
            "select tag from pipe q where exists (select * from nozzle n where n.oid = q.fromnozzle and n.rating > 150)",
            "select tag from pipe q where not exists (select * from nozzle n where n.oid = q.fromnozzle "
            "and n.rating > 150)",
            "select tag from valve v where cv > 50 and not exists (select * from pipe p where p.oid = v.pipe "
            "and p.length > 10)",
            "select count(*) from valve v where exists (select * from pipe p where p.oid = v.pipe) and not exists "
            "(select * from pipe q where q.oid = v.pipe and q.segmentcount > 3)",
            "select mark from nozzle n where exists (select * from pipe p where p.fromnozzle = n.oid "
            "and p.segmentcount > 1)",
            "select count(*), max(v.cv), min(v.tag) from valve v where not exists (select * from pipe p "
            "where p.oid = v.pipe and p.length > 10)",
            // Each valve looks its pipe up: with the rows kept in order for a select list or groups
            // above, with other tables in the outer block, and under sums that add in row order.
            "select v.tag, v.pipe from valve v where exists (select * from pipe p where p.oid = v.pipe "
            "and p.length > 5)",
            "select v.pipe, count(*) from valve v where not exists (select * from pipe p where p.oid = v.pipe "
            "and p.length > 10) group by v.pipe",
            "select count(*), sum(v.cv) from valve v where exists (select * from pipe p where p.oid = v.pipe "
            "and p.length < 10)",
            "select count(*) from valve v, pipe q where v.pipe = q.oid and not exists (select * from pipe p "
            "where p.oid = v.pipe and p.segmentcount > 2)",
            "select count(*) from valve v where v.cv > 50 and exists (select * from pipe p where p.oid = v.pipe)",
            "select count(*) from valve v where exists (select * from pipe p where p.oid = v.pipe "
            "and p.tag = 'nothing')",
            "select count(*) from valve v where not exists (select * from pipe p where p.oid = v.pipe "
            "and p.tag = 'nothing')",
            // NOT EXISTS and NOT IN over many inner rows per outer row.
            "select count(*) from nozzle n where not exists (select * from pipe p where p.fromnozzle = n.oid)",
            "select mark from nozzle n where not exists (select * from pipe p where p.fromnozzle = n.oid "
            "and p.length > 5)",
            "select count(*) from pipe where oid not in (select pipe from valve)",
            "select tag from pipe where oid not in (select pipe from valve where cv > 50)",
            "select mark, rating from nozzle where oid not in (select fromnozzle from pipe where segmentcount > 1)",
            "select distinct p.oid, p.tag from valve v, pipe p where v.pipe = p.oid",
            "select distinct e.oid, e.tag from nozzle n, equipment e where n.equipment = e.oid",
            "select distinct n.equipment, e.tag from nozzle n, equipment e where n.equipment = e.oid",
            "select distinct n.oid, e.tag from nozzle n, equipment e where n.equipment = e.oid",
            "select count(*) from nozzle where oid in (select p.fromnozzle from pipe p, valve v where v.pipe = p.oid)",
            "select count(*) from pipe where oid not in (select pipe from valve where pipe is not null)",
            "select mark from nozzle where oid not in (select fromnozzle from pipe)",
            "select mark from nozzle where oid not in (select fromnozzle from pipe where fromnozzle is not null)",
            "select count(*) from pipe where length > (select avg(length) from pipe)",
            "select count(*) from pipe p where p.fromnozzle = (select n.oid from nozzle n where n.oid = p.fromnozzle "
            "and n.rating > 150)",
        }) {
        metamorphic(oracle_, text, text);
        if (HasFatalFailure())
            break;
    }
    // Groups come ordered on their keys: an ORDER BY that leads with them needs no sort.
    for (const char *text : {"select v.pipe, count(*) from valve v group by v.pipe order by 1, 2",
                             "select n.equipment, count(*) from nozzle n group by n.equipment order by 1, 2 desc",
                             "select n.equipment, n.rating, count(*) from nozzle n group by n.equipment, n.rating "
                             "order by 1, 3"})
        check(*oracle_, text, true);
}

// (No join: without moving its restrictions down a join of the whole document is quadratic.)
TEST_F(PhasesKeepTheRowsOverItems, Restrictions) {
    const char *const texts[] = {
        "select num, cat from item where num < 300 and (cat = 'c1' or cat = 'c2')",
        "select num, val from item where 50 > num and val between 10 and 30",
        "select num from item where (grp = 1 and qty = 2) or (grp = 3 and qty = 4)",
    };
    for (const char *text : texts)
        EXPECT_GT(metamorphic(oracle_, text, text), 0u) << text;
}

// Negative literals and other arithmetic of constants as comparands, computed once and then
// compared as constants are: FLOAT and INTEGER columns with NULLs among their values, BETWEEN
// bounds and a comparand on the left.
TEST_F(PhasesKeepTheRowsOverItems, ArithmeticOfConstantsAsComparands) {
    for (const char *text :
         {"select num, val from item where val > -1.5", "select num from item where grp = -1 or grp = 3 - 1",
          "select num, qty from item where qty between -5 and 2 * 50",
          "select num, val from item where -1.5 * -10 < val and val < 100 - 80"}) {
        EXPECT_GT(metamorphic(oracle_, text, text), 0u) << text;
        if (HasFatalFailure())
            break;
    }
}

TEST_F(PhasesKeepTheRowsOverItems, ObjectIdLookups) {
    for (const char *text : {"select num, cat, label from item where oid in (7, 3, 100000, 100001, 7, 0)",
                             "select num, val from item where oid = 50000",
                             "select num, cat, label from item where oid between 99990 and 100010",
                             "select num from item where oid >= 0 and oid < 40",
                             "select count(*), sum(qty) from item where oid > 500 and oid <= 20000"}) {
        metamorphic(oracle_, text, text);
        if (HasFatalFailure())
            break;
    }
}

// With a dynamic member among the columns read later. An AND's right operand reads its own
// columns only for the rows its left one accepts: NULLs on either side, a dynamic member on the
// right, an AND or an OR as an operand, a right operand that reads the left one's columns
// only, and one with arithmetic (not free of effects), which is always evaluated.
TEST_F(PhasesKeepTheRowsOverItems, PredicateColumnsFirst) {
    // The second reads only what its predicate reads, a dynamic member with NULLs among them.
    for (const char *text : {"select num, label, cat, val from item where qty < 20",
                             "select label, cat from item where label like 'L2_' or cat = 'c7'",
                             "select num, cat from item where cat = 'c3' and grp < 5",
                             "select num, label from item where grp < 3 and label like 'L1%'",
                             "select num from item where cat = 'c1' and grp < 10 and qty > 500",
                             "select cat, grp, val from item where val < 5 and (grp = 2 or cat = 'c4')",
                             "select num, qty from item where qty > 990 and qty < 995",
                             "select num, val from item where qty < 100 and grp + 1 = 4"}) {
        EXPECT_GT(metamorphic(oracle_, text, text), 0u) << text;
        if (HasFatalFailure())
            break;
    }
}

namespace {

// Whether the restriction of a statement reads the right operand of its AND first.
bool reads_right_first(sql_select_t *s) {
    qexpinfo_t *qe = s ? s->vm_get_qexpinfo() : nullptr;
    for (qtree_t *n = qe ? qe->root : nullptr; n; n = n->left ? n->lq() : nullptr)
        if (n->nodetype() == NODE_RESTRICT) {
            etree_t *pred = qe->expr(static_cast<qt_restrict_t *>(n)->predno);
            return pred && pred->psr_nodetype() == ET_LOGOP && static_cast<sql_et_logop_t *>(pred)->right_first;
        }
    return false;
}

} // namespace

// An AND whose operands can neither fail nor leave anything reads the cheaper one first (a
// number before a text): both orders of each pair, with NULLs among either operand's values,
// give SQLite's rows and the rows of each phase off.
TEST_F(PhasesKeepTheRowsOverItems, TheCheaperOperandFirst) {
    const struct {
        const char *text;
        bool right_first;
    } cases[] = {
        {"select num, cat from item where cat = 'c3' and grp < 5", true},
        {"select num, cat from item where grp < 5 and cat = 'c3'", false},
        {"select num, label from item where label like 'L2%' and qty = 7", true},
        {"select num, label from item where qty = 7 and label like 'L2%'", false},
        {"select num, grp from item where cat is null and grp in (1, 2)", true},
        {"select num, cat, val from item where cat <> 'c5' and val between 10 and 11", true},
        {"select num, qty from item where cat = 'c1' and grp is null", true},
        {"select num from item where label = 'L21' and qty > 500 and grp = 4", true},
    };
    for (const auto &c : cases) {
        EXPECT_GT(metamorphic(oracle_, c.text, c.text), 0u) << c.text;
        sql_select_t *s = compile(c.text);
        EXPECT_EQ(reads_right_first(s), c.right_first) << c.text;
        delete s;
        if (HasFatalFailure())
            break;
    }
}

// A parameter marker in either operand: the rows of each binding are SQLite's for the same
// values written in.
TEST_F(PhasesKeepTheRowsOverItems, TheCheaperOperandFirstWithMarkers) {
    struct marker_t {
        const char *text; // null: the number
        std::int32_t number;
    };
    const struct {
        const char *text;
        std::vector<marker_t> markers;
        const char *sqlite;
        bool right_first;
    } cases[] = {
        {"select num, cat from item where cat = 'c3' and grp < ?",
         {{nullptr, 5}},
         "select num, cat from item where cat = 'c3' and grp < 5",
         true},
        {"select num, cat from item where cat = ? and grp = ?",
         {{"c3", 0}, {nullptr, 4}},
         "select num, cat from item where cat = 'c3' and grp = 4",
         true},
        {"select num, cat from item where grp < ? and cat = ?",
         {{nullptr, 5}, {"c3", 0}},
         "select num, cat from item where grp < 5 and cat = 'c3'",
         false},
        {"select num, label from item where label = ? and qty < ?",
         {{"L21", 0}, {nullptr, 300}},
         "select num, label from item where label = 'L21' and qty < 300",
         true},
    };
    for (const auto &c : cases) {
        sql_select_t *s = compile(c.text);
        ASSERT_NE(s, nullptr) << c.text;
        EXPECT_EQ(reads_right_first(s), c.right_first) << c.text;
        const std::size_t n = c.markers.size();
        SQLDA *in = sqlda_alloc(static_cast<int>(n), 0);
        std::vector<std::int16_t> inds(n, 0);
        std::vector<std::int32_t> numbers(n);
        for (std::size_t i = 0; i < n; ++i) {
            const marker_t &m = c.markers[i];
            numbers[i] = m.number;
            in->type[i] = m.text ? HOST_TEXT : HOST_INTEGER;
            in->len[i] = static_cast<std::int16_t>(m.text ? std::strlen(m.text) + 1 : 4);
            in->data[i] = m.text ? const_cast<char *>(m.text) : static_cast<void *>(&numbers[i]);
            in->ind[i] = &inds[i];
        }
        in->n_used = static_cast<std::int16_t>(n);
        sqlca_init(&ca_);
        const fetched_t f = run_select(s, ca_, in);
        sqlda_free(in);
        ASSERT_EQ(f.status, ST_OK) << c.text;
        EXPECT_GT(f.rows.size(), 0u) << c.text;
        expect_same(f, oracle_->query(c.sqlite), false, c.text);
    }
}

// An operand that may fail keeps its place and is evaluated as written: the division by zero
// of a row whose grp has a value is reported whichever side it stands on, though the other
// operand, read first, would reject every such row.
TEST_F(PhasesKeepTheRowsOverItems, AnOperandThatMayFailKeepsItsPlace) {
    for (const char *text : {"select num from item where qty / (grp - grp) = 1 and grp is null",
                             "select num from item where grp is null and qty / (grp - grp) = 1",
                             "select num, cat from item where cat = 'c3' and qty / (grp - grp) < 5"}) {
        sql_select_t *s = compile(text);
        EXPECT_FALSE(reads_right_first(s)) << text;
        delete s;
        EXPECT_EQ(attempt(text).status, ST_DIVZERO) << text;
    }
}

namespace {

bool ends_yes(rss_hdl_t *, char) { return true; }

} // namespace

// On a storage whose indexes answer for their ends, MIN and MAX read them, with the same rows.
TEST_F(PhasesKeepTheRows, AggregatesThroughIndexEnds) {
    const opt_ends_query_t old = opt_set_ends_query(ends_yes);
    for (const char *text :
         {"select max(tbl), min(tbl) from davavo.systables", "select max(tbl) from davavo.sysindexes",
          "select min(tbl), count(*) from davavo.syscolumns"}) {
        metamorphic(nullptr, text, "");
        if (HasFatalFailure())
            break;
    }
    opt_set_ends_query(old);
}

// Twelve tables joined in a chain: the join phase keys every join, and the rows are SQLite's.
TEST_F(PhasesKeepTheRows, AChainOfTwelveTables) {
    std::string text = "select t1.tag, t12.oid from pipe t1";
    for (int i = 2; i <= 12; ++i)
        text += ", pipe t" + std::to_string(i);
    text += " where t1.oid = t2.oid";
    for (int i = 3; i <= 12; ++i)
        text += " and t" + std::to_string(i - 1) + ".oid = t" + std::to_string(i) + ".oid";
    const fetched_t all = attempt(text);
    ASSERT_EQ(all.status, ST_OK);
    expect_same(all, oracle_->query(text), false, text);
}
