// The join node over rows given by the test: every comparison by nested loop (on predicates and
// on keys, with the inner side unsorted and sorted both ways), by merge join and by the
// augmented nested loop over a dynamic index, inner and outer, against the pairs a plain
// double loop finds, and the merge join with one input distinct on its key; then the edges:
// empty inputs, NULL keys, the early stop of a sorted inner side, outer-join predicates,
// restarts and an unknown method.
#include "plan_build.h"

#include "engine/front/model/cmpop.h"

#include <algorithm>
#include <functional>

namespace {

using cells = std::vector<std::optional<std::string>>;
using texts = std::vector<std::string>;

class Join : public rows_test {
  protected:
    texts run(qtree_t *n) {
        EXPECT_EQ(n->init(&p_->qe), ST_OK);
        EXPECT_EQ(n->set_params(0, &p_->qe, nullptr), ST_OK);
        texts out = rows(n);
        EXPECT_EQ(n->xec_clear_rsshdls(&p_->qe), ST_OK);
        return out;
    }
    texts rows(qtree_t *n, int limit = 1000) { return node_rows(n, &p_->qe, limit); }
};

texts sorted(texts t) {
    std::sort(t.begin(), t.end());
    return t;
}

bool holds(int op, int a, int b) {
    switch (op) {
    case 0: return a == b;
    case 1: return a != b;
    case 2: return a < b;
    case 3: return a > b;
    case 4: return a <= b;
    default: return a >= b;
    }
}

std::string cell(const std::optional<std::string> &c) { return c ? *c : "NULL"; }

// The pairs whose keys meet by op; with outer, every left row that met none with NULLs.
texts expected(const std::vector<cells> &l, const std::vector<cells> &r, int op, bool outer) {
    texts out;
    for (const cells &a : l) {
        bool met = false;
        for (const cells &b : r)
            if (a[0] && b[0] && holds(op, std::stoi(*a[0]), std::stoi(*b[0]))) {
                out.push_back(cell(a[0]) + "|" + cell(a[1]) + "|" + cell(b[0]) + "|" + cell(b[1]));
                met = true;
            }
        if (outer && !met)
            out.push_back(cell(a[0]) + "|" + cell(a[1]) + "|NULL|NULL");
    }
    return sorted(out);
}

// Rows ordered on their key, NULLs first (ascending) or last (descending), ties stable.
std::vector<cells> ordered(std::vector<cells> rows, bool desc) {
    std::stable_sort(rows.begin(), rows.end(), [&](const cells &a, const cells &b) {
        if (!a[0] || !b[0])
            return desc ? a[0] && !b[0] : !a[0] && b[0];
        const int x = std::stoi(*a[0]), y = std::stoi(*b[0]);
        return desc ? x > y : x < y;
    });
    return rows;
}

// The comparison a dynamic index answers for the inner side: inner op' outer.
int mirrored(int op) {
    static const int m[] = {0, 1, 3, 2, 5, 4};
    return m[op];
}

const std::vector<cells> left_rows = {{"1", "a"}, {"2", "b"}, {"2", "c"},         {std::nullopt, "d"},
                                      {"4", "e"}, {"6", "f"}, {"3", std::nullopt}};
const std::vector<cells> right_rows = {{"2", "x"},          {"5", "u"}, {"2", "y"}, {"3", "z"},
                                       {std::nullopt, "w"}, {"4", "v"}, {"4", "t"}};

} // namespace

// Every method gives the pairs of a plain double loop, for each comparison it takes.
TEST_F(Join, EveryMethodMeetsThePairsOfADoubleLoop) {
    struct method_t {
        const char *name;
        bool merge_only, no_ne;
        std::function<qt_join_t *(plan_t &, int op, bool outer)> build;
    };
    auto keyed = [](int op, bool outer) {
        join_spec_t s;
        s.jtype = op, s.lkeys = {0}, s.rkeys = {2}, s.outer = outer;
        return s;
    };
    const method_t methods[] = {
        {"nested loop on a predicate", false, false,
         [&](plan_t &p, int op, bool outer) {
             join_spec_t s;
             s.preds = {rel(op, p.ref(0), p.ref(2))};
             s.outer = outer;
             return p.join(source(left_rows), source(right_rows), s);
         }},
        {"nested loop on keys", false, false,
         [&](plan_t &p, int op, bool outer) {
             return p.join(source(left_rows), source(right_rows), keyed(op, outer));
         }},
        {"nested loop on keys, inner side ascending", false, false,
         [&](plan_t &p, int op, bool outer) {
             join_spec_t s = keyed(op, outer);
             s.rsorted = true;
             return p.join(source(left_rows), source(ordered(right_rows, false)), s);
         }},
        {"nested loop on keys, inner side descending", false, false,
         [&](plan_t &p, int op, bool outer) {
             join_spec_t s = keyed(op, outer);
             s.rsorted = s.desc = true;
             return p.join(source(left_rows), source(ordered(right_rows, true)), s);
         }},
        {"merge join ascending", true, false,
         [&](plan_t &p, int op, bool outer) {
             join_spec_t s = keyed(op, outer);
             s.method = 1, s.lsorted = s.rsorted = true;
             return p.join(source(ordered(left_rows, false)), source(ordered(right_rows, false)), s);
         }},
        {"merge join descending", true, false,
         [&](plan_t &p, int op, bool outer) {
             join_spec_t s = keyed(op, outer);
             s.method = 1, s.lsorted = s.rsorted = s.desc = true;
             return p.join(source(ordered(left_rows, true)), source(ordered(right_rows, true)), s);
         }},
        {"augmented nested loop", false, true,
         [&](plan_t &p, int op, bool outer) {
             join_spec_t s = keyed(op, outer);
             s.method = 2;
             return p.join(source(left_rows), p.didx(source(right_rows), 2, {0}, mirrored(op)), s);
         }},
    };
    for (const method_t &m : methods)
        for (int op = 0; op <= 5; ++op)
            for (bool outer : {false, true}) {
                if ((m.merge_only && op != 0) || (m.no_ne && op == 1))
                    continue;
                p_.emplace();
                SCOPED_TRACE(std::string(m.name) + ", comparison " + std::to_string(op) + (outer ? ", outer" : ""));
                EXPECT_EQ(sorted(run(m.build(*p_, op, outer))), expected(left_rows, right_rows, op, outer));
                EXPECT_EQ(temp_tables(), 0);
            }
}

// Empty inputs: no rows, except an outer join over an empty inner side, which gives every outer
// row once with its inner columns NULL.
TEST_F(Join, EmptyInputs) {
    const std::vector<cells> two = {{"1", "a"}, {std::nullopt, "b"}};
    for (int method : {0, 1, 2})
        for (bool outer : {false, true}) {
            SCOPED_TRACE("method " + std::to_string(method) + (outer ? ", outer" : ""));
            auto build = [&](std::vector<cells> l, std::vector<cells> r) {
                join_spec_t s;
                s.jtype = 0, s.lkeys = {0}, s.rkeys = {2}, s.outer = outer, s.method = method;
                s.lsorted = s.rsorted = method == 1;
                qtree_t *inner = source(std::move(r));
                if (method == 2)
                    inner = p_->didx(inner, 2, {0}, 0);
                return p_->join(source(std::move(l)), inner, s);
            };
            p_.emplace();
            EXPECT_EQ(run(build({}, two)), texts{});
            p_.emplace();
            EXPECT_EQ(run(build(two, {})), outer ? (texts{"1|a|NULL|NULL", "NULL|b|NULL|NULL"}) : texts{});
        }
}

// A sorted inner side is read only up to the first row that can no longer meet the outer key.
TEST_F(Join, ASortedInnerSideStopsAtTheKeyBoundary) {
    for (bool sorted_inner : {false, true}) {
        p_.emplace();
        rows_node_t *inner = source({{"1", "p"}, {"2", "q"}, {"2", "r"}, {"3", "s"}, {"4", "t"}, {"5", "u"}});
        join_spec_t s;
        s.jtype = 0, s.lkeys = {0}, s.rkeys = {2}, s.rsorted = sorted_inner;
        EXPECT_EQ(run(p_->join(source({{"2", "a"}}), inner, s)), (texts{"2|a|2|q", "2|a|2|r"}));
        EXPECT_EQ(inner->executes, sorted_inner ? 4 : 6);
    }
}

// "<>" with a NULL on either side is unknown, so no pair meets.
TEST_F(Join, ANullKeyMeetsNothingAlsoForNotEqual) {
    join_spec_t s;
    s.jtype = 1, s.lkeys = {0}, s.rkeys = {2};
    EXPECT_EQ(
        sorted(run(p_->join(source({{std::nullopt, "a"}, {"1", "b"}}), source({{"2", "x"}, {std::nullopt, "y"}}), s))),
        texts{"1|b|2|x"});
}

// A merge join delivers every pair of two runs of equal keys, also when both inputs repeat them.
TEST_F(Join, AMergeJoinPairsRepeatedKeysOnBothSides) {
    join_spec_t s;
    s.jtype = 0, s.lkeys = {0}, s.rkeys = {2}, s.method = 1, s.lsorted = s.rsorted = true;
    EXPECT_EQ(sorted(run(p_->join(source({{"1", "a"}, {"1", "b"}, {"1", "c"}, {"2", "d"}}),
                                  source({{"1", "x"}, {"1", "y"}, {"2", "z"}, {"2", "w"}}), s))),
              sorted({"1|a|1|x", "1|a|1|y", "1|b|1|x", "1|b|1|y", "1|c|1|x", "1|c|1|y", "2|d|2|z", "2|d|2|w"}));
}

// The inner row read past the outer key is kept for the outer rows after it: several outer rows
// that meet nothing pass it by, and the one that meets it still finds its values.
TEST_F(Join, AMergeJoinKeepsTheInnerRowAheadAcrossUnmetOuterRows) {
    for (bool outer : {false, true}) {
        p_.emplace();
        SCOPED_TRACE(outer ? "outer" : "inner");
        join_spec_t s;
        s.jtype = 0, s.lkeys = {0}, s.rkeys = {2}, s.method = 1, s.lsorted = s.rsorted = true, s.outer = outer;
        const texts met = {"5|d|5|x", "7|e|7|y"};
        texts want = outer ? texts{"1|a|NULL|NULL", "2|b|NULL|NULL", "3|c|NULL|NULL"} : texts{};
        want.insert(want.end(), met.begin(), met.end());
        EXPECT_EQ(run(p_->join(source({{"1", "a"}, {"2", "b"}, {"3", "c"}, {"5", "d"}, {"7", "e"}}),
                               source({{"5", "x"}, {"7", "y"}}), s)),
                  want);
    }
}

// A merge join with one input distinct on its key pairs the rows off as they come: every pair of
// a double loop, with the key values one side lacks at both ends and between, NULL keys on both
// sides (meeting each other when NULLs meet, every outer key when the inner ones do), a
// predicate that fails for some pairs, both directions, inner and outer (an outer row that met
// nothing, or whose key met none, NULL-extended once), and a restart half-way.
TEST_F(Join, AMergeJoinWithADistinctSideMeetsEveryPair) {
    const std::vector<cells> distinct = {{std::nullopt, "n"}, {"2", "p"}, {"4", "q"}, {"5", "r"}, {"8", "s"}};
    const std::vector<cells> repeated = {{std::nullopt, "a"}, {std::nullopt, "b"}, {"1", "c"}, {"2", "d"}, {"2", "x"},
                                         {"3", "e"},          {"5", "f"},          {"5", "g"}, {"5", "h"}, {"9", "i"}};
    enum { INNER, OUTER, OUTER_CONDN };
    enum { NULLS_APART, NULLS_MEET, INNER_NULLS, INNER_NULLS_NONE }; // the last: no inner NULL key
    auto pairs = [](const std::vector<cells> &l, const std::vector<cells> &r, int nulls, bool pred, int kind) {
        texts out;
        for (const cells &a : l) {
            bool met = false, key_met = false;
            for (const cells &b : r) {
                const bool meet = a[0] && b[0]
                                      ? *a[0] == *b[0]
                                      : (nulls == NULLS_MEET && !a[0] && !b[0]) || (nulls >= INNER_NULLS && !b[0]);
                key_met = key_met || meet;
                if (meet && !(pred && (cell(a[1]) == "x" || cell(b[1]) == "x"))) {
                    out.push_back(cell(a[0]) + "|" + cell(a[1]) + "|" + cell(b[0]) + "|" + cell(b[1]));
                    met = true;
                }
            }
            if ((kind == OUTER && !met) || (kind == OUTER_CONDN && !key_met))
                out.push_back(cell(a[0]) + "|" + cell(a[1]) + "|NULL|NULL");
        }
        return sorted(out);
    };
    for (int distinct_side : {0, 1, 2}) // the left, the right, both (the inner side then distinct too)
        for (bool desc : {false, true})
            for (int nulls : {NULLS_APART, NULLS_MEET, INNER_NULLS, INNER_NULLS_NONE})
                for (bool pred : {false, true})
                    for (int kind : {INNER, OUTER, OUTER_CONDN}) {
                        if (desc && nulls >= INNER_NULLS) // the inner NULL keys come first
                            continue;
                        SCOPED_TRACE("distinct side " + std::to_string(distinct_side) + (desc ? ", descending" : "") +
                                     ", NULLs " + std::to_string(nulls) + (pred ? ", a predicate" : "") + ", kind " +
                                     std::to_string(kind));
                        const std::vector<cells> l = ordered(distinct_side == 1 ? repeated : distinct, desc);
                        std::vector<cells> r = ordered(distinct_side == 0 ? repeated : distinct, desc);
                        if (nulls == INNER_NULLS_NONE)
                            std::erase_if(r, [](const cells &c) { return !c[0]; });
                        auto build = [&] {
                            join_spec_t s;
                            s.jtype = 0, s.lkeys = {0}, s.rkeys = {2}, s.method = 1, s.lsorted = s.rsorted = true;
                            s.desc = desc, s.ldistinct = distinct_side != 1, s.rdistinct = distinct_side != 0;
                            s.outer = kind == OUTER, s.outer_condn = kind == OUTER_CONDN;
                            if (pred) // neither text is x
                                s.preds = {rel(1, p_->ref(1), k_text("x")), rel(1, p_->ref(3), k_text("x"))};
                            qt_join_t *j = p_->join(source(l), source(r), s);
                            if (nulls != NULLS_APART)
                                j->quant = nulls == NULLS_MEET ? QUANT_NULLS_MEET : QUANT_INNER_NULLS_MEET;
                            return j;
                        };
                        const texts want = pairs(l, r, nulls, pred, kind);
                        p_.emplace();
                        EXPECT_EQ(sorted(run(build())), want);
                        p_.emplace();
                        qt_join_t *j = build();
                        ASSERT_EQ(j->init(&p_->qe), ST_OK);
                        ASSERT_EQ(j->set_params(0, &p_->qe, nullptr), ST_OK);
                        EXPECT_EQ(rows(j, 2).size(), std::min<std::size_t>(2, want.size()));
                        j->xec_resetscans(&p_->qe);
                        EXPECT_EQ(sorted(rows(j)), want);
                        EXPECT_EQ(j->xec_clear_rsshdls(&p_->qe), ST_OK);
                    }
}

// An outer-join predicate that fails for inner rows NULL-extends its outer row once, and not at
// all when another inner row meets it.
TEST_F(Join, AFailingOuterJoinPredicateNullExtendsOnce) {
    for (bool outer : {false, true}) {
        p_.emplace();
        join_spec_t s;
        s.preds = {rel(0, p_->ref(0), p_->ref(2), false, true)};
        s.outer = outer;
        EXPECT_EQ(run(p_->join(source({{"1", "a"}, {"9", "b"}}), source({{"1", "x"}, {"2", "y"}, {"3", "z"}}), s)),
                  (texts{"1|a|1|x", "9|b|NULL|NULL"}));
    }
}

// An outer row NULL-extended between matched ones leaves the inner values as they were: an
// inner column that the inner side does not write again for each row (a constant of its
// projection) is back for the next match, by nested loop and merge join, and after an outer row
// whose key met a row that an outer-join predicate refused.
TEST_F(Join, InnerValuesComeBackAfterANullExtendedRow) {
    for (int method : {0, 1})
        for (bool oj_pred : {false, true}) {
            p_.emplace();
            SCOPED_TRACE("method " + std::to_string(method) + (oj_pred ? ", outer-join predicate" : ""));
            join_spec_t s;
            s.jtype = 0, s.lkeys = {0}, s.rkeys = {2}, s.method = method, s.outer = true;
            s.lsorted = s.rsorted = method == 1;
            if (oj_pred) // the inner text is not z
                s.preds = {rel(1, p_->ref(3), k_text("z"), false, true)};
            qtree_t *inner = p_->project(source({{"1", "x"}, {"3", "z"}, {"4", "y"}}),
                                         {p_->ref(0), p_->ref(1), k_text("k")});
            const texts want = {"1|a|1|x|k", "2|b|NULL|NULL|NULL", oj_pred ? "3|c|NULL|NULL|NULL" : "3|c|3|z|k",
                                "4|d|4|y|k"};
            EXPECT_EQ(sorted(run(p_->join(source({{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}}), inner, s))), want);
        }
}

// An inner key element that is an expression of inner columns (not a reference, which is read
// in place) is evaluated for each inner row, beside a reference: by nested loop and merge join.
TEST_F(Join, AnInnerKeyExpressionIsEvaluatedForEachRow) {
    for (int method : {0, 1}) {
        p_.emplace();
        SCOPED_TRACE("method " + std::to_string(method));
        join_spec_t s;
        s.jtype = 0, s.lkeys = {0, 1}, s.rkeys = {2, 3}, s.method = method;
        s.lsorted = s.rsorted = method == 1;
        qt_join_t *j = p_->join(source({{"2", "x"}, {"3", "y"}, {"5", "z"}}),
                                source({{"1", "x"}, {"2", "y"}, {"4", "w"}, {"4", "z"}}), s);
        etree_t *plus = ar(0, p_->ref(2), k_int(1)); // the inner key: (number + 1, text)
        plus->next = p_->ref(3);
        p_->qe.entry(j->rkey_penum)->expr = plus;
        EXPECT_EQ(sorted(run(j)), (texts{"2|x|1|x", "3|y|2|y", "5|z|4|z"}));
    }
}

// The predicates of a keyed join must hold as well; a key that meets with a failing predicate
// leaves an outer row unmatched.
TEST_F(Join, KeysAndPredicatesTogether) {
    for (int method : {0, 1, 2}) {
        p_.emplace();
        SCOPED_TRACE("method " + std::to_string(method));
        join_spec_t s;
        s.jtype = 0, s.lkeys = {0}, s.rkeys = {2}, s.method = method, s.outer = true;
        s.lsorted = s.rsorted = method == 1;
        s.preds = {rel(1, p_->ref(3), k_text("x"))};
        qtree_t *inner = source({{"1", "x"}, {"1", "y"}, {"2", "x"}});
        if (method == 2)
            inner = p_->didx(inner, 2, {0}, 0);
        EXPECT_EQ(sorted(run(p_->join(source({{"1", "a"}, {"2", "b"}}), inner, s))),
                  (texts{"1|a|1|y", "2|b|NULL|NULL"}));
    }
}

// After xec_resetscans a join starts again from its first outer row.
TEST_F(Join, AResetStartsOver) {
    join_spec_t s;
    s.jtype = 0, s.lkeys = {0}, s.rkeys = {2}, s.outer = true;
    qt_join_t *j = p_->join(source({{"1", "a"}, {"2", "b"}, {"3", "c"}}), source({{"2", "x"}, {"1", "y"}}), s);
    ASSERT_EQ(j->init(&p_->qe), ST_OK);
    ASSERT_EQ(j->set_params(0, &p_->qe, nullptr), ST_OK);
    EXPECT_EQ(rows(j, 2), (texts{"1|a|1|y", "2|b|2|x"}));
    j->xec_resetscans(&p_->qe);
    EXPECT_EQ(rows(j), (texts{"1|a|1|y", "2|b|2|x", "3|c|NULL|NULL"}));
    EXPECT_EQ(rows(j), texts{}); // and stays at its end
}

TEST_F(Join, AnUnknownMethodGivesNoRows) {
    join_spec_t s;
    s.method = 3;
    EXPECT_EQ(run(p_->join(source({{"1", "a"}}), source({{"1", "x"}}), s)), texts{});
}
