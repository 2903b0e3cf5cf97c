// The predicate evaluator against SQLite on a generated table of predicates over values with
// NULLs: comparisons, IN, BETWEEN, LIKE (case-sensitive), NULL tests and AND/OR/NOT. The engine
// has no NOT node: its trees fold NOT into the comparisons as the parser does (= and <>, < and
// >=, > and <=, IN, LIKE and BETWEEN with their negations, AND and OR swapped). No text ends in
// a blank: the engine ignores trailing blanks where SQLite does not.
#include "xec_build.h"

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// The flag text decides which of n and s counts, and null() looks only at that one. A NULL keeps
// its type because node() builds a typed null constant, while sql() writes the same word for both
// types.
struct val_t {
    bool text = false;
    std::optional<int> n;
    std::optional<std::string> s;

    bool null() const { return text ? !s : !n; }
    std::string sql() const {
        if (null())
            return "NULL";
        // The text is put between the quotes as it is, so a value given here must not contain a
        // single quote.
        return text ? "'" + *s + "'" : std::to_string(*n);
    }
    etree_t *node() const {
        if (null())
            return k_null(text ? DT_VARCHAR : DT_INTEGER);
        return text ? k_text(s->c_str()) : k_int(*n);
    }
};

val_t num(std::optional<int> n) { return val_t{false, n, std::nullopt}; }
val_t txt(std::optional<std::string> s) { return val_t{true, std::nullopt, std::move(s)}; }

// Random trees point at the atoms of the pool, so one predicate can hang under many parents.
// Shared ownership keeps it alive, and a predicate is not changed once it is built.
struct pred_t;
using pred = std::shared_ptr<pred_t>;

// The leaf kinds use x and args. AND and OR use a and b, and NOT uses a alone.
struct pred_t {
    enum kind_t { CMP, IN, BETWEEN, LIKE, ISNULL, AND, OR, NOT } kind;
    int op = 0;       // CMP: 0 =, 1 <>, 2 <, 3 >, 4 <=, 5 >=
    bool neg = false; // NOT IN, NOT BETWEEN, NOT LIKE, IS NOT NULL
    val_t x;
    std::vector<val_t> args; // comparand, IN elements, bounds, pattern and escape
    pred a, b;
};

const char *const cmp_sql[] = {"=", "<>", "<", ">", "<=", ">="};
// Indexed by op and its own inverse: < (2) gives >= (5), and 5 gives 2 back. With a NULL operand
// both forms are unknown, so the swap also holds in three-valued logic.
constexpr int negated_cmp[] = {1, 0, 5, 4, 3, 2};

// NOT is written out here and not folded, so SQLite works out for itself the negation that build()
// folds. Operands of AND, OR and NOT are put in parentheses, which keeps the tree's shape whatever
// the operators' precedence.
std::string sql(const pred &p) {
    std::string out;
    const char *not_ = p->neg ? "NOT " : "";
    switch (p->kind) {
    case pred_t::CMP:
        out.append(p->x.sql()).append(" ").append(cmp_sql[p->op]).append(" ");
        out.append(p->args[0].sql());
        break;
    case pred_t::IN:
        out.append(p->x.sql()).append(" ").append(not_).append("IN (");
        for (std::size_t i = 0; i < p->args.size(); ++i)
            out.append(i ? ", " : "").append(p->args[i].sql());
        out.append(")");
        break;
    case pred_t::BETWEEN:
        out.append(p->x.sql()).append(" ").append(not_).append("BETWEEN ");
        out.append(p->args[0].sql()).append(" AND ").append(p->args[1].sql());
        break;
    case pred_t::LIKE:
        out.append(p->x.sql()).append(" ").append(not_).append("LIKE ").append(p->args[0].sql());
        // A second argument is the escape. A NULL one still writes ESCAPE NULL, which is a
        // different case from having no clause.
        if (p->args.size() > 1)
            out.append(" ESCAPE ").append(p->args[1].sql());
        break;
    case pred_t::ISNULL: out.append(p->x.sql()).append(" IS ").append(not_).append("NULL"); break;
    case pred_t::AND:
    case pred_t::OR:
        out.append("(").append(sql(p->a)).append(p->kind == pred_t::AND ? ") AND (" : ") OR (");
        out.append(sql(p->b)).append(")");
        break;
    default: out.append("NOT (").append(sql(p->a)).append(")"); break;
    }
    return out;
}

// Links new nodes through next in list order and returns the first, or null for an empty list.
// Since the nodes are made anew on each call, the plain and the negated tree of one predicate
// share none of them.
etree_t *args_chain(const std::vector<val_t> &args) {
    etree_t *first = nullptr, *last = nullptr;
    for (const val_t &v : args) {
        etree_t *n = v.node();
        (last ? last->next : first) = n;
        last = n;
    }
    return first;
}

// The engine's tree of p, or of NOT p when negated.
etree_t *build(const pred &p, bool negated) {
    // The predicate's own negation and the one from above cancel out: NOT IN below a NOT has neg
    // true and negated true, and so builds a plain IN (6).
    bool neg = p->neg != negated;
    switch (p->kind) {
    case pred_t::CMP: return rel(negated ? negated_cmp[p->op] : p->op, p->x.node(), p->args[0].node());
    case pred_t::IN: return rel(neg ? 7 : 6, p->x.node(), args_chain(p->args));
    case pred_t::LIKE: return rel(neg ? 9 : 8, p->x.node(), args_chain(p->args));
    case pred_t::BETWEEN: return rel(neg ? 11 : 10, p->x.node(), args_chain(p->args));
    case pred_t::ISNULL: {
        data_t *null = v_null(p->x.text ? DT_VARCHAR : DT_INTEGER);
        // IS NULL is an equality with a NULL constant whose last argument makes NULLs compare as
        // values. Without it the answer would be unknown for every x.
        return rel(neg ? 1 : 0, p->x.node(), k(null), true);
    }
    case pred_t::AND:
    case pred_t::OR: {
        // NOT (a AND b) becomes NOT a OR NOT b: the connective swaps, and both operands are built
        // with the same negated flag.
        bool is_and = (p->kind == pred_t::AND) != negated;
        etree_t *l = build(p->a, negated), *r = build(p->b, negated);
        return is_and ? static_cast<etree_t *>(and_(l, r)) : or_(l, r);
    }
    // A NOT adds no node but flips the flag on the way down, so NOT (NOT a) builds the plain tree
    // of a.
    default: return build(p->a, !negated);
    }
}

pred atom(pred_t::kind_t kind, val_t x, std::vector<val_t> args, bool neg = false, int op = 0) {
    auto p = std::make_shared<pred_t>();
    p->kind = kind;
    p->x = std::move(x);
    p->args = std::move(args);
    p->neg = neg;
    p->op = op;
    return p;
}

pred combine(pred_t::kind_t kind, pred a, pred b = nullptr) {
    auto p = std::make_shared<pred_t>();
    p->kind = kind;
    p->a = std::move(a);
    p->b = std::move(b);
    return p;
}

// Gives 1166 atoms: 246 comparisons (6 operators over 16 integer and 25 text pairs), 458 of IN,
// BETWEEN and IS NULL, and 462 of LIKE. Dropping a value from a list multiplies through these
// counts, and the test requires more than 1000.
std::vector<pred> atoms() {
    std::vector<pred> out;
    const std::vector<val_t> ints = {num(std::nullopt), num(1), num(2), num(3)};
    const std::vector<val_t> texts = {txt(std::nullopt), txt("a"), txt("ab"), txt("b"), txt("B")};
    for (int op = 0; op < 6; ++op) {
        for (const val_t &x : ints)
            for (const val_t &y : ints)
                out.push_back(atom(pred_t::CMP, x, {y}, false, op));
        for (const val_t &x : texts)
            for (const val_t &y : texts)
                out.push_back(atom(pred_t::CMP, x, {y}, false, op));
    }
    // IN lists of one to three elements over 1, 2 and NULL.
    const std::vector<val_t> elems = {num(1), num(2), num(std::nullopt)};
    // Ends with 3 + 9 + 27 = 39 lists, which include repeated elements and a NULL before, between
    // and after the others.
    std::vector<std::vector<val_t>> lists;
    for (const val_t &a : elems) {
        lists.push_back({a});
        for (const val_t &b : elems) {
            lists.push_back({a, b});
            for (const val_t &c : elems)
                lists.push_back({a, b, c});
        }
    }
    for (bool neg : {false, true}) {
        for (const val_t &x : ints) {
            for (const auto &list : lists)
                out.push_back(atom(pred_t::IN, x, list, neg));
            // The bounds are not ordered, so empty ranges such as BETWEEN 3 AND 1 and a NULL on
            // either side are covered.
            for (const val_t &lo : ints)
                for (const val_t &hi : ints)
                    out.push_back(atom(pred_t::BETWEEN, x, {lo, hi}, neg));
            out.push_back(atom(pred_t::ISNULL, x, {}, neg));
        }
        for (const val_t &x : texts)
            out.push_back(atom(pred_t::ISNULL, x, {}, neg));
    }
    const std::vector<val_t> subjects = {txt(std::nullopt), txt("a"),   txt("ab"), txt("abc"),
                                         txt("a%c"),        txt("A_c"), txt("xyz")};
    const std::vector<val_t> patterns = {txt(std::nullopt), txt("a%"),   txt("%b%"), txt("_b_"), txt("a_"),  txt("%"),
                                         txt("A%"),         txt("a!%c"), txt("%c"),  txt("abc"), txt("A!_c")};
    for (bool neg : {false, true})
        for (const val_t &x : subjects)
            for (const val_t &p : patterns) {
                out.push_back(atom(pred_t::LIKE, x, {p}, neg));
                // With this escape a!%c matches only the text a%c; in the form without ESCAPE the
                // exclamation mark is an ordinary character.
                out.push_back(atom(pred_t::LIKE, x, {p, txt("!")}, neg));
                out.push_back(atom(pred_t::LIKE, x, {p, txt(std::nullopt)}, neg));
            }
    return out;
}

// Random trees of AND, OR and NOT over the atoms, of depth up to three.
pred random_tree(std::mt19937 &gen, const std::vector<pred> &pool, int depth) {
    std::uniform_int_distribution<int> pick(0, static_cast<int>(pool.size()) - 1);
    std::uniform_int_distribution<int> shape(0, 3);
    // Depth 0 forces an atom, which ends the recursion. Above that an atom is one of four equally
    // likely shapes, so branches differ in length.
    int s = depth == 0 ? 0 : shape(gen);
    switch (s) {
    case 0: return pool[pick(gen)];
    case 1: return combine(pred_t::AND, random_tree(gen, pool, depth - 1), random_tree(gen, pool, depth - 1));
    case 2: return combine(pred_t::OR, random_tree(gen, pool, depth - 1), random_tree(gen, pool, depth - 1));
    default: return combine(pred_t::NOT, random_tree(gen, pool, depth - 1));
    }
}

class sqlite_t {
  public:
    sqlite_t() {
        EXPECT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        // SQLite's LIKE ignores ASCII case by default, so 'A_c' LIKE 'a%' would be true there and
        // false in the engine.
        EXPECT_EQ(sqlite3_exec(db_, "PRAGMA case_sensitive_like=ON", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~sqlite_t() { sqlite3_close(db_); }

    // 0, 1, or 2 for NULL; -1 when SQLite refuses the text.
    int truth(const std::string &predicate) {
        std::string text = "SELECT " + predicate;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db_, text.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            return -1;
        int answer = -1;
        // The column type is tested first because sqlite3_column_int returns 0 for NULL, which
        // would read as false.
        if (sqlite3_step(stmt) == SQLITE_ROW)
            answer = sqlite3_column_type(stmt, 0) == SQLITE_NULL ? 2 : sqlite3_column_int(stmt, 0);
        // The statement must be finalized before the destructor runs, since sqlite3_close refuses
        // a connection that still has open statements.
        sqlite3_finalize(stmt);
        return answer;
    }

  private:
    sqlite3 *db_ = nullptr;
};

class SqliteOracle : public xec_test {};

TEST_F(SqliteOracle, PredicatesAgreeWithSqlite) {
    sqlite_t oracle;
    std::vector<pred> cases = atoms();
    const std::size_t n_atoms = cases.size();
    // A separate copy, because cases grows in the loop: drawing from cases itself would nest trees
    // within trees and exceed the depth of three.
    std::vector<pred> pool(cases.begin(), cases.end());
    // The seed fixes the generator's numbers, but the standard leaves the algorithm of
    // uniform_int_distribution open, so another library may draw other trees.
    std::mt19937 gen(20240);
    for (int i = 0; i < 1500; ++i)
        cases.push_back(random_tree(gen, pool, 3));
    int differ = 0;
    int seen[3] = {};
    for (const pred &p : cases) {
        std::string text = sql(p);
        int want = oracle.truth(text);
        // Stops at a text that SQLite refuses; -1 must not reach the index into seen below.
        ASSERT_GE(want, 0) << text;
        int got = truth(build(p, false));
        ++seen[want];
        // Each mismatch is counted but only the first 20 are printed, a limit shared with the
        // negated check below. The final check on differ still sees the full count.
        if (got != want && ++differ <= 20)
            ADD_FAILURE() << text << ": engine " << got << ", SQLite " << want;
        // The negation folding agrees with NOT over the same predicate.
        int negated = truth(build(p, true));
        // NOT of NULL stays NULL (2), while 1 - want swaps 0 and 1.
        int want_not = want == 2 ? 2 : 1 - want;
        if (negated != want_not && ++differ <= 20)
            ADD_FAILURE() << "NOT (" << text << "): engine " << negated << ", expected " << want_not;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(n_atoms, 1000u);
    // Every truth value occurs often enough to mean something.
    for (int t = 0; t < 3; ++t)
        EXPECT_GT(seen[t], 200) << t;
}

} // namespace
