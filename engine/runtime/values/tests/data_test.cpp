// The value base class: the type tables and the dispatchers.
#include "engine/runtime/values/data.h"

#include "engine/runtime/heap.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// A value of any type that records which class operation a dispatcher reached.
class probe_t : public data_t {
  public:
    // The base constructor leaves the value NULL, as the flags test below shows, so only the
    // non-NULL case needs a step here. The mode goes straight to the base, which turns it into
    // storage flags.
    probe_t(dtype_id t, bool null, int mode = 0) : data_t(t, mode) {
        if (!null)
            clear_null();
    }
    // One log shared by every probe, so the operation is recorded whichever operand it ran on. It
    // outlives each test and must be cleared before a new check; the Dispatch fixture does that in
    // SetUp.
    static inline std::vector<std::string> calls;

    void print() const override {}
    std::int16_t precision() const override { return 0; }
    std::int16_t scale() const override { return 0; }

// The result 7 is none of the answers -1, 0 and 1 that compare gives by itself for NULLs and long
// values, so a 7 proves that the class operation's result was passed through.
#define PROBE_CMP(name)                                                                                                \
    int name(const data_t &) const override {                                                                          \
        calls.push_back(#name);                                                                                        \
        return 7;                                                                                                      \
    }
    PROBE_CMP(cmp_varchar)
    PROBE_CMP(cmp_char)
    PROBE_CMP(cmp_varbinary)
    PROBE_CMP(cmp_date)
    PROBE_CMP(cmp_time)
    PROBE_CMP(cmp_timestamp)
    PROBE_CMP(cmp_integer)
    PROBE_CMP(cmp_tinyint)
    PROBE_CMP(cmp_smallint)
    PROBE_CMP(cmp_real)
    PROBE_CMP(cmp_float)
    PROBE_CMP(cmp_numeric)
    PROBE_CMP(cmp_money)
    PROBE_CMP(cmp_rowid)
    PROBE_CMP(cmp_bigint)
    PROBE_CMP(cmp_binary)
    PROBE_CMP(cmp_bit)
#undef PROBE_CMP
#define PROBE_GET(name)                                                                                                \
    status_t name(void *, int) const override {                                                                        \
        calls.push_back(#name);                                                                                        \
        return 0;                                                                                                      \
    }
    PROBE_GET(get_char)
    PROBE_GET(get_numeric)
    PROBE_GET(get_smallint)
    PROBE_GET(get_date)
    PROBE_GET(get_long)
    PROBE_GET(get_bigint)
    PROBE_GET(get_binary)
#undef PROBE_GET
    status_t set_char(const void *, int) override {
        calls.push_back("set_char");
        return 0;
    }
    // Clears NULL as a successful set has to, which lets HostBuffers start from a NULL receiver
    // and see it become a value.
    status_t set_numeric(const void *, int) override {
        calls.push_back("set_numeric");
        clear_null();
        return 0;
    }
    // The result operand is left alone, so when a test finds it NULL after data_arith, the
    // dispatcher itself must have set that.
    status_t add(const data_t &, data_t *) const override {
        calls.push_back("add");
        return 0;
    }
    status_t divide(const data_t &, data_t *) const override {
        calls.push_back("divide");
        return 0;
    }
#define PROBE_ASSIGN(name)                                                                                             \
    status_t name(const data_t &) override {                                                                           \
        calls.push_back(#name);                                                                                        \
        clear_null();                                                                                                  \
        return 0;                                                                                                      \
    }
    PROBE_ASSIGN(assign_timestamp)
    PROBE_ASSIGN(assign_date)
    PROBE_ASSIGN(assign_integer)
    PROBE_ASSIGN(assign_lvarchar)
#undef PROBE_ASSIGN
};

struct Dispatch : ::testing::Test {
    void SetUp() override { probe_t::calls.clear(); }
    std::vector<std::string> &calls = probe_t::calls;
};

} // namespace

// The conversion matrix, transcribed as the columns each receiver accepts.
TEST(TypeTables, ConversionMatrixEveryEntry) {
    // The row number is the receiver's type code and the set holds the source codes it accepts.
    // Row 11 (DATE), for example, takes both text types 0 and 1, DATE itself and TIMESTAMP (13),
    // but not TIME (12).
    const std::vector<std::set<int>> accepts = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
        {0, 1, 2, 15, 17, 18},
        {0, 1, 3},
        {0, 1, 4, 5, 6, 7, 8, 9, 10, 16, 17},
        {0, 1, 4, 5, 6, 7, 8, 9, 10, 16, 17},
        {0, 1, 4, 5, 6, 7, 8, 9, 10, 16, 17},
        {0, 1, 4, 5, 6, 7, 8, 9, 10, 16},
        {0, 1, 4, 5, 6, 7, 8, 9, 10, 16},
        {0, 1, 4, 5, 6, 7, 8, 9, 10, 16},
        {0, 1, 4, 5, 6, 7, 8, 9, 10, 16},
        {0, 1, 11, 13},
        {0, 1, 12, 13},
        {0, 1, 11, 13},
        {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18},
        {0, 1, 2, 15, 18},
        {0, 1, 4, 5, 6, 7, 8, 9, 10, 16},
        {0, 1, 2, 4, 5, 6, 15, 17, 18},
        {0, 1, 2, 15, 17, 18},
    };
    // Refused pairs are checked as well as accepted ones. accepts[r] has no bounds check, so a new
    // type code needs its own row here before DT_COUNT grows.
    for (int r = 0; r < DT_COUNT; ++r)
        for (int c = 0; c < DT_COUNT; ++c)
            EXPECT_EQ(dtype_can_convert(r, c), accepts[r].count(c) == 1) << r << "," << c;
    // A code outside the table, on either side, must give false and not index past the matrix.
    EXPECT_FALSE(dtype_can_convert(19, 0));
    EXPECT_FALSE(dtype_can_convert(0, -1));
}

// Every entry of the result-type table, against the table's rules written as sets.
TEST(TypeTables, ResultTypeEveryEntry) {
    // Rank is the position in this list, not the type code: bigint is 16 but ranks below float, so
    // 16 with 8 gives 8.
    const std::vector<int> order = {6, 16, 8, 9, 10}; // integer < bigint < float < numeric < money
    // Reduces a numeric type to the class it is computed in: 4 and 5 count as integer, 7 as float.
    // Thus REAL plus REAL is expected to be FLOAT. A type that takes no part in plain arithmetic
    // gives -1.
    auto klass = [](int t) {
        switch (t) {
        case 4:
        case 5:
        case 6: return 6;
        case 7:
        case 8: return 8;
        case 16:
        case 9:
        case 10: return t;
        default: return -1;
        }
    };
    // Meaningful only for a class found in the list; an unknown one would get the rank past the
    // end, so the klass tests must come first.
    auto pos = [&](int k) { return int(std::find(order.begin(), order.end(), k) - order.begin()); };
    const std::set<int> dates = {11, 12, 13}, date_nums = {4, 5, 6, 9, 16}, small = {4, 5, 6};
    // The pairs are ordered. DATE minus TIMESTAMP (11, 13) has a result, while TIMESTAMP minus
    // DATE (13, 11) has none.
    const std::set<std::pair<int, int>> differences = {{11, 11}, {11, 13}, {12, 12}, {12, 13}, {13, 12}, {13, 13}};
    for (int a = 0; a < DT_COUNT; ++a)
        for (int b = 0; b < DT_COUNT; ++b)
            for (int op = 0; op < 4; ++op) {
                int want = -1;
                if (klass(a) >= 0 && klass(b) >= 0) {
                    want = order[std::max(pos(klass(a)), pos(klass(b)))];
                    // Division of two whole numbers leaves the ranking: 6 / 16 would rank as 16
                    // but yields numeric, 9. With any other operand the rank still decides, so 16
                    // / 8 stays 8.
                    if (op == 3 && (klass(a) == 6 || klass(a) == 16) && (klass(b) == 6 || klass(b) == 16))
                        want = 9;
                } else if (op == 0 && (a == 0 || a == 1) && (b == 0 || b == 1)) {
                    // Text concatenation takes the type of the right operand: 1 + 0 gives 0, and 0
                    // + 1 gives 1.
                    want = b;
                } else if (op <= 1 && dates.count(a) && date_nums.count(b)) {
                    want = a;
                } else if (op <= 1 && small.count(a) && (b == 11 || b == 12)) {
                    want = 11;
                } else if (op <= 1 && (a == 9 || a == 10) && (b == 11 || b == 12)) {
                    want = a;
                } else if (op == 1 && differences.count({a, b})) {
                    want = 6;
                }
                EXPECT_EQ(dtype_result_type(a, op, b), want) << a << " op" << op << " " << b;
            }
}

// These cases use the named constants where the test above uses bare numbers, so they also tie the
// names to their codes. The last row checks that an operator code past the four known ones has no
// result type.
TEST(TypeTables, ResultTypeExamples) {
    struct {
        dtype_id a;
        int op;
        dtype_id b;
        dtype_id r;
    } cases[] = {
        {DT_INTEGER, AR_DIV, DT_INTEGER, DT_NUMERIC}, {DT_INTEGER, AR_ADD, DT_INTEGER, DT_INTEGER},
        {DT_SMALLINT, AR_ADD, DT_BIGINT, DT_BIGINT},  {DT_REAL, AR_ADD, DT_BIGINT, DT_FLOAT},
        {DT_MONEY, AR_DIV, DT_BIGINT, DT_MONEY},      {DT_CHAR, AR_ADD, DT_VARCHAR, DT_VARCHAR},
        {DT_DATE, AR_SUB, DT_DATE, DT_INTEGER},       {DT_TIMESTAMP, AR_SUB, DT_DATE, DT_NONE},
        {DT_INTEGER, AR_MUL, DT_DATE, DT_NONE},       {DT_INTEGER, AR_ADD, DT_DATE, DT_DATE},
        {DT_BIGINT, AR_DIV, DT_FLOAT, DT_FLOAT},      {DT_REAL, AR_ADD, DT_NUMERIC, DT_NUMERIC},
        {DT_INTEGER, 4, DT_INTEGER, DT_NONE},
    };
    for (auto &c : cases)
        EXPECT_EQ(dtype_result_type(c.a, c.op, c.b), c.r) << c.a << " " << c.op << " " << c.b;
}

// Indexed by host code. Valid codes run from 1 to 16; 0 and 17 are the neighbours on each side and
// must give -1.
TEST(TypeTables, HostTypesForThePermissionTest) {
    const dtype_id want[] = {-1, 1, 9, 5, 6, 7, 8, 11, 10, 12, 13, 4, 18, 17, 14, 15, 16, -1};
    for (int h = 0; h <= 17; ++h)
        EXPECT_EQ(host_to_dtype(h), want[h]) << h;
}

TEST_F(Dispatch, CompareTestsTypesBeforeNulls) {
    probe_t i(DT_INTEGER, false), d(DT_DATE, false), null_d(DT_DATE, true), five(DT_INTEGER, false),
        null_i(DT_INTEGER, true), null_i2(DT_SMALLINT, true), vc(DT_VARCHAR, false), lvc(DT_LVARCHAR, false);
    EXPECT_EQ(i.compare(d), ST_INCONSISTENT);
    EXPECT_EQ(null_d.compare(i), ST_INCONSISTENT); // type test first
    // Two NULLs compare equal even when their types differ, as long as the types are compatible. A
    // single NULL sorts below any value, giving -1 or 1 by its side.
    EXPECT_EQ(null_i.compare(null_i2), 0);
    EXPECT_EQ(null_i.compare(five), -1);
    EXPECT_EQ(five.compare(null_i), 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(vc.compare(lvc), 1); // no comparison with a long value
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(i.compare(five), 7);
    // The right operand's type picks the operation: a VARCHAR compared with a DATE runs cmp_date
    // on the VARCHAR.
    EXPECT_EQ(vc.compare(d), 7);
    EXPECT_EQ(calls, (std::vector<std::string>{"cmp_integer", "cmp_date"}));
}

TEST_F(Dispatch, OtherOperandChoosesTheComparison) {
    // Indexed by the other operand's type code. The nullptr entries, 14 and 15, are the types for
    // which compare answers without calling a class operation.
    const char *names[] = {"cmp_varchar",  "cmp_char",    "cmp_varbinary", "cmp_rowid",     "cmp_tinyint",
                           "cmp_smallint", "cmp_integer", "cmp_real",      "cmp_float",     "cmp_numeric",
                           "cmp_money",    "cmp_date",    "cmp_time",      "cmp_timestamp", nullptr,
                           nullptr,        "cmp_bigint",  "cmp_bit",       "cmp_binary"};
    // VARCHAR accepts every type in the conversion matrix, so no pair in the loop is stopped by
    // the type test.
    probe_t receiver(DT_VARCHAR, false);
    for (int t = 0; t < DT_COUNT; ++t) {
        calls.clear();
        probe_t other(t, false);
        receiver.compare(other);
        if (names[t])
            EXPECT_EQ(calls, std::vector<std::string>{names[t]}) << t;
        else
            EXPECT_TRUE(calls.empty()) << t;
    }
}

TEST_F(Dispatch, HostBuffers) {
    probe_t date(DT_DATE, false), integer(DT_INTEGER, false), numeric(DT_NUMERIC, true);
    char buf[32];
    EXPECT_EQ(date.data_to_host(buf, HOST_TEXT, 32), 0);
    // Refused by the types alone: no getter runs, which the log check below confirms.
    EXPECT_EQ(integer.data_to_host(buf, HOST_BINARY, 32), ST_INCONSISTENT);
    EXPECT_EQ(numeric.data_to_host(buf, HOST_MONEY, 32), 0); // NULL is the caller's test
    // An unknown host code answers 1, distinct from the ST_INCONSISTENT given for a known code
    // that does not fit the value's type.
    EXPECT_EQ(numeric.data_to_host(buf, 17, 32), 1);
    EXPECT_EQ(numeric.data_to_host(buf, 0, 32), 1);
    // HOST_MONEY is served by get_numeric; there is no separate money getter in the log.
    EXPECT_EQ(calls, (std::vector<std::string>{"get_char", "get_numeric"}));
    calls.clear();
    EXPECT_EQ(numeric.host_to_data(buf, HOST_NUMERIC, 20), 0);
    EXPECT_FALSE(numeric.is_null());
    EXPECT_EQ(integer.host_to_data(buf, HOST_DATE, 4), ST_INCONSISTENT);
    EXPECT_EQ(integer.host_to_data(buf, 99, 4), 1);
    EXPECT_EQ(calls, std::vector<std::string>{"set_numeric"});
}

TEST_F(Dispatch, ArithmeticPropagatesNull) {
    // The result starts as a value, so finding it NULL later shows that data_arith changed it.
    probe_t a(DT_INTEGER, false), null_b(DT_INTEGER, true), d(DT_DATE, true), r(DT_NUMERIC, false);
    EXPECT_EQ(a.data_arith(AR_ADD, null_b, &r), 0);
    EXPECT_TRUE(r.is_null());
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(a.data_arith(AR_MUL, d, &r), ST_INCONSISTENT); // even with a NULL operand
    EXPECT_EQ(a.data_arith(4, a, &r), ST_INCONSISTENT);
    EXPECT_EQ(a.data_arith(-1, a, &r), ST_INCONSISTENT);
    EXPECT_EQ(a.data_arith(AR_DIV, a, &r), 0);
    EXPECT_EQ(calls, std::vector<std::string>{"divide"});
}

TEST_F(Dispatch, AssignmentNullAndTypes) {
    // Go by the type codes here: date holds a TIMESTAMP and ts_null a NULL DATE.
    probe_t date(DT_TIMESTAMP, false), ts_null(DT_DATE, true), time_null(DT_TIME, true);
    probe_t receiver(DT_DATE, false);
    // A NULL source of an accepted type makes the receiver NULL without reaching any assign
    // operation. The next check shows that the type test still comes first: a NULL TIME is refused
    // by a DATE.
    EXPECT_EQ(receiver.data_assign(ts_null), 0);
    EXPECT_TRUE(receiver.is_null());
    EXPECT_EQ(receiver.data_assign(time_null), ST_INCONSISTENT);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(receiver.data_assign(date), 0);
    EXPECT_FALSE(receiver.is_null());
    probe_t vc(DT_VARCHAR, true), lvc(DT_LVARCHAR, false);
    EXPECT_EQ(vc.data_assign(lvc), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"assign_timestamp", "assign_lvarchar"}));
}

TEST(ValueStorage, FlagsByModeAndDeleteFreesByThem) {
    EXPECT_EQ(probe_t(DT_INTEGER, true, 0).flags(), DF_NULL | DF_OWNED);
    EXPECT_EQ(probe_t(DT_INTEGER, true, 3).flags(), DF_NULL | DF_OWNED);
    EXPECT_EQ(probe_t(DT_INTEGER, true, 7).flags(), DF_NULL);
    auto *fresh = new probe_t(DT_INTEGER, true, 1);
    EXPECT_TRUE(fresh->is_new());
    delete fresh;

    // The handle must be set before data_new, which takes its memory from the current heap. Delete
    // then has to follow the flags stored in the object and return the memory there, which the
    // count of one free proves.
    hm_hdl_t heap(hm_hdl_t::HM_TREE);
    hm_set_hdl(&heap);
    data_t *on = data_new<probe_t>(2, DT_INTEGER, false);
    ASSERT_NE(on, nullptr);
    EXPECT_TRUE(on->is_heap());
    EXPECT_FALSE(on->is_null());
    delete on; // hm_free
    hm_stat_t s{};
    hm_hdl_t_stat(&heap, &s);
    EXPECT_EQ(s.frees, 1u);
    // The heap is a local object, so the current handle is reset before it goes out of scope and
    // would dangle for later tests.
    hm_set_hdl(nullptr);
}

TEST(ValueBase, DefaultAnswers) {
    // Most operations called here have no override in probe_t, so the answers come from the base
    // class.
    probe_t v(DT_TIME, false);
    char buf[8];
    EXPECT_EQ(v.get_real(buf, 8), ST_INCONSISTENT);
    EXPECT_EQ(v.set_bit(buf, 8), ST_INCONSISTENT);
    EXPECT_EQ(v.multiply(v, &v), ST_INCONSISTENT);
    EXPECT_EQ(v.assign_bit(v), ST_INCONSISTENT);
    EXPECT_EQ(v.match(v, nullptr), -1);
    EXPECT_EQ(v.data_hostsize(), -1);
    EXPECT_EQ(v.data_max_hostsize(), -1);
    EXPECT_FALSE(v.data_attr(0));
    EXPECT_EQ(v.data_dup(true), nullptr);
    // The qualified name skips the probe's own cmp_bit, which would return 7.
    EXPECT_EQ(v.data_t::cmp_bit(v), 1);
    EXPECT_EQ(v.get_tid(nullptr), 0);
    EXPECT_EQ(v.xec_init_rsshdls(), 0);
    EXPECT_EQ(fp_check_status(), 0);
}
