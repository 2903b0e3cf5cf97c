// The value factory and the type utilities.
#include "engine/runtime/values/factory.h"

#include "engine/runtime/heap.h"
#include "engine/runtime/values/bigint.h"
#include "engine/runtime/values/char.h"
#include "engine/runtime/values/dtvalue.h"
#include "engine/runtime/values/float.h"
#include "engine/runtime/values/integer.h"
#include "engine/runtime/values/number.h"
#include "engine/runtime/values/rowid.h"
#include "engine/runtime/values/tests/test_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using value_ptr = std::unique_ptr<data_t>;

// Records what reaches the trace hook while it lives.
struct trace_log {
    // Static because the sink takes a plain function pointer, which has no object to write to. The
    // record is therefore shared: constructing a second trace_log while one lives would clear what
    // the first has gathered.
    static inline std::vector<std::string> seen;
    static void on_err(int module, const char *tag, const char *text) {
        seen.push_back(std::to_string(module) + " " + tag + ": " + text);
    }
    // Keeps the sink that was installed before, so that the destructor can put it back. Without
    // that, reports from later tests would still land in this record.
    trace_log() : old(trace_set_sink({&on_err, nullptr})) { seen.clear(); }
    ~trace_log() { trace_set_sink(old); }
    trace_sink_t old;
};

std::string text_of(const data_t &v) {
    char t[128] = {};
    v.get_char(t, sizeof t);
    return t;
}

// The limit len is the whole size of the target text, counting start and the terminator, not the
// room left for the value. It must stay within the 128 bytes of the local buffer, and start has to
// fit there too.
std::string appended(const data_t &v, const char *start = "", int len = 64) {
    char text[128] = {};
    std::strcpy(text, start);
    data_to_text(v, text, len);
    return text;
}

} // namespace

// Every type id, in both kinds of storage: class, NULL state, precision, scale and host size.
TEST(Factory, EveryTypeId) {
    // The expected numbers belong to the one size the loop asks for, 10 * 256 + 3: precision 10
    // above the low 8 bits, scale 3 within them. NUMERIC takes both as given, MONEY keeps 10 but
    // has scale 2, and INTEGER ignores the request and reports 10 and 0.
    struct {
        dtype_id type;
        bool null;
        int precision, scale, max_host;
    } cases[] = {
        {DT_VARCHAR, true, 10, 0, 11},      {DT_CHAR, true, 10, 0, 11},      {DT_VARBINARY, true, 1, 1, 14},
        {DT_ROWID, true, 1, 1, 19},         {DT_TINYINT, false, 5, 0, 2},    {DT_SMALLINT, false, 5, 0, 2},
        {DT_INTEGER, false, 10, 0, 4},      {DT_REAL, false, 15, 0, 4},      {DT_FLOAT, false, 15, 0, 8},
        {DT_NUMERIC, true, 10, 3, 20},      {DT_MONEY, true, 10, 2, 20},     {DT_DATE, true, 10, 0, 4},
        {DT_TIME, true, 8, 0, 6},           {DT_TIMESTAMP, true, 19, 0, 10}, {DT_LVARCHAR, true, 901, 0, 901},
        {DT_LVARBINARY, true, 901, 0, 901}, {DT_BIGINT, false, 20, 0, 8},    {DT_BIT, true, 1, 1, 1},
        {DT_BINARY, true, 1, 1, 14},
    };
    // A type id added without a row here stops the test, so the table cannot silently fall behind
    // the enumeration.
    ASSERT_EQ(std::size(cases), static_cast<std::size_t>(DT_COUNT));
    hm_hdl_t heap(hm_hdl_t::HM_TREE);
    // Values made with use_new 0 come from the current heap, so it has to be set before the loop
    // starts.
    hm_set_hdl(&heap);
    for (auto &c : cases) {
        // The first pass takes the value from operator new, the second from the current heap. Both
        // are released by the same unique_ptr, so deleting a value has to find the right storage
        // by itself.
        for (std::uint8_t use_new : {1, 0}) {
            value_ptr v(data_get_obj(c.type, 10 * 256 + 3, use_new));
            ASSERT_NE(v, nullptr) << c.type;
            EXPECT_EQ(v->type(), c.type);
            EXPECT_EQ(v->is_null(), c.null) << c.type;
            EXPECT_EQ(v->is_new(), use_new != 0) << c.type;
            EXPECT_EQ(v->is_heap(), use_new == 0) << c.type;
            EXPECT_EQ(v->precision(), c.precision) << c.type;
            EXPECT_EQ(v->scale(), c.scale) << c.type;
            EXPECT_EQ(v->data_max_hostsize(), c.max_host) << c.type;
            if (!c.null) {
                EXPECT_EQ(text_of(*v), "0") << c.type; // the numbers hold 0
            }
        }
    }
    // The heap is a local object, so it must stop being the current one before it goes out of
    // scope. The values are gone by now, as each was deleted at the end of its pass through the
    // loop.
    hm_set_hdl(nullptr);
    hm_stat_t s{};
    hm_hdl_t_stat(&heap, &s);
    // A lower bound: the loop deleted one heap value per type id, which makes at least DT_COUNT
    // frees.
    EXPECT_GE(s.frees, static_cast<unsigned>(DT_COUNT)); // deleted back to the heap
}

TEST(Factory, LengthsAndScales) {
    // Precision 40 is cut to 32, while the scale of 2 is kept as asked.
    value_ptr n(data_get_obj(DT_NUMERIC, 40 * 256 + 2, 1));
    EXPECT_TRUE(n->is_null());
    EXPECT_EQ(n->precision(), 32);
    EXPECT_EQ(n->scale(), 2);
    value_ptr m(data_get_obj(DT_MONEY, 10 * 256 + 5, 1));
    EXPECT_EQ(m->precision(), 10);
    EXPECT_EQ(m->scale(), 2); // MONEY has two places whatever is asked
    value_ptr undeclared(data_get_obj(DT_NUMERIC, 0, 1));
    EXPECT_EQ(undeclared->precision(), 0);

    // The fitting follows from the precision and scale made.
    value_ptr fitted(data_get_obj(DT_NUMERIC, 5 * 256 + 2, 1));
    // The length 7 is the six characters of the text plus its terminator. Just the return code is
    // checked here; the text compared below is what the assignment from source leaves, 12.345
    // rounded at scale 2 to 12.35.
    EXPECT_EQ(fitted->host_to_data("12.345", HOST_TEXT, 7), 0);
    number_t source("12.345", 0);
    EXPECT_EQ(fitted->data_assign(source), 0);
    EXPECT_EQ(text_of(*fitted), "12.35");

    // Length 4 with the two characters "ab" leaves two blanks of padding, which get_char returns
    // as part of the text.
    value_ptr text(data_get_obj(DT_CHAR, 4 * 256, 1));
    EXPECT_EQ(text->host_to_data("ab", HOST_TEXT, 3), 0);
    EXPECT_EQ(text_of(*text), "ab  ");
    // The size passed is 300 * 256 = 76800, more than 16 bits can hold, so narrowing the size
    // parameter to a short type would break long texts.
    value_ptr wide(data_get_obj(DT_VARCHAR, 300 * 256, 1)); // beyond the low 8 bits
    EXPECT_EQ(wide->precision(), 300);
}

TEST(Factory, ErrorsAndReports) {
    trace_log log;
    // The id 19 equals DT_COUNT, one past DT_BINARY at 18, so the upper bound is tested right at
    // its edge. A refused id gives a null pointer and one report, hence three equal entries.
    for (dtype_id t : {19, -1, 100})
        EXPECT_EQ(data_get_obj(t, 0, 1), nullptr) << t;
    EXPECT_EQ(log.seen, std::vector<std::string>(3, "13 data_get_obj: illegal type"));

    // A negative size is reported and used: the length (-1) gives an empty buffer.
    log.seen.clear();
    // -256 is -1 * 256 + 0, a length of -1 with scale 0. Unlike an illegal type, this still yields
    // a value, so a report alone does not mean that the call failed.
    value_ptr v(data_get_obj(DT_VARCHAR, -256, 1));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(log.seen, std::vector<std::string>{"13 data_get_obj: 1"});
    EXPECT_EQ(v->host_to_data("abc", HOST_TEXT, 4), 0);
    EXPECT_EQ(text_of(*v), ""); // cut to no characters, nothing written past the buffer

    log.seen.clear();
    hm_set_hdl(nullptr);
    EXPECT_EQ(data_get_obj(DT_INTEGER, 0, 0), nullptr); // no current heap
    // Just the last report is compared, which leaves room for others made on the way to the failed
    // allocation.
    ASSERT_FALSE(log.seen.empty());
    EXPECT_EQ(log.seen.back(), "13 data_get_obj: Memory allocation failed");
}

// The value data_get_obj makes for a row id is of no table and holds no row id.
TEST(Factory, RowIdOfNoTable) {
    value_ptr v(data_get_obj(DT_ROWID, 0, 1));
    // The cast relies on the factory making a data_tid_t for DT_ROWID; the type id is what tells a
    // caller that the cast is valid.
    auto &row = static_cast<data_tid_t &>(*v);
    EXPECT_EQ(row.table(), 0);
    EXPECT_EQ(row.tid(), nullptr);
    EXPECT_EQ(v->host_to_data("1,2,3,4", HOST_TEXT, 8), 0);
    EXPECT_EQ(text_of(*v), "1,2,3,4");
}

// Names are matched exactly: another case, a trailing blank, an empty text and a null pointer all
// give -1. Several names may share one type, as "numeric", "decimal" and "dec" do with 9.
TEST(TypeNames, NamesToTypes) {
    struct {
        const char *name;
        dtype_id type;
    } cases[] = {
        {"char", 1},    {"character", 1},  {"varchar", 0},  {"tinyint", 4},    {"smallint", 5},    {"bigint", 16},
        {"int", 6},     {"integer", 6},    {"numeric", 9},  {"decimal", 9},    {"dec", 9},         {"money", 10},
        {"date", 11},   {"timestamp", 13}, {"time", 12},    {"smallfloat", 7}, {"real", 7},        {"float", 8},
        {"double", 8},  {"varbinary", 2},  {"rowid", 3},    {"lvarchar", 14},  {"lvarbinary", 15}, {"bit", 17},
        {"binary", 18}, {"INT", -1},       {"Integer", -1}, {"int ", -1},      {"", -1},           {"blob", -1},
        {nullptr, -1},
    };
    for (auto &c : cases)
        EXPECT_EQ(data_get_typeid(c.name), c.type) << (c.name ? c.name : "(null)");
}

TEST(TypeNames, TypesToNames) {
    // Indexed by type id, so the order must follow the ids. Of several accepted names one is
    // written back: "char" reads as 1, but 1 is written as "character".
    const char *canonical[] = {"varchar",  "character",  "varbinary", "rowid", "tinyint", "smallint", "integer",
                               "real",     "float",      "numeric",   "money", "date",    "time",     "timestamp",
                               "lvarchar", "lvarbinary", "bigint",    "bit",   "binary"};
    for (dtype_id t = 0; t < DT_COUNT; ++t) {
        // Starting from "old" lets the test tell three outcomes apart: a name written, the buffer
        // emptied because the name does not fit, and the buffer left as it was.
        char name[16] = "old";
        data_get_typename(t, name, sizeof name);
        EXPECT_STREQ(name, canonical[t]);
        EXPECT_EQ(data_get_typeid(name), t); // every canonical name reads back
    }
    char name[16] = "old";
    data_get_typename(DT_CHAR, name, 10);
    EXPECT_STREQ(name, "character");
    std::strcpy(name, "old");
    // "character" has nine letters and needs ten bytes with its terminator. One byte less gives an
    // empty text, not a shortened name that could be taken for another.
    data_get_typename(DT_CHAR, name, 9); // the name needs 10
    EXPECT_STREQ(name, "");
    for (dtype_id t : {19, -1}) {
        std::strcpy(name, "old");
        data_get_typename(t, name, sizeof name);
        EXPECT_STREQ(name, "old");
    }
    std::strcpy(name, "old");
    data_get_typename(DT_BIT, name, 0); // no room even for the terminator
    EXPECT_STREQ(name, "old");
}

TEST(TypeNames, HostTypes) {
    // Indexed by type id. Different types share a host type, so the way back can lose the
    // original: DT_CHAR gives 1, which reads back as DT_VARCHAR, and DT_BINARY gives 12, which
    // reads back as DT_VARBINARY.
    const int host_of[] = {1, 1, 12, 1, 11, 3, 4, 5, 6, 2, 8, 7, 9, 10, 14, 15, 16, 13, 12};
    for (dtype_id t = 0; t < DT_COUNT; ++t)
        EXPECT_EQ(data_get_hostid(t), host_of[t]) << t;
    // Host types run from 1 to 16; entry 0 is filler that lets the host type serve as the index,
    // and the loop skips it.
    const dtype_id type_of[] = {-1, 0, 9, 5, 6, 7, 8, 11, 10, 12, 13, 4, 2, 17, 14, 15, 16};
    for (int h = 1; h <= 16; ++h)
        EXPECT_EQ(data_get_dataid(h), type_of[h]) << h;
    trace_log log;
    EXPECT_EQ(data_get_hostid(19), -1);
    EXPECT_EQ(data_get_hostid(-1), -1);
    EXPECT_EQ(data_get_dataid(0), -1);
    EXPECT_EQ(data_get_dataid(17), -1);
    EXPECT_EQ(log.seen, (std::vector<std::string>{"13 data_get_hostid: wrong type", "13 data_get_hostid: wrong type",
                                                  "13 data_get_dataid: wrong type", "13 data_get_dataid: wrong type"}));
}

TEST(TypeNames, VariableSize) {
    // Indexed by type id: true for VARCHAR, VARBINARY and BINARY. LVARCHAR and LVARBINARY are
    // false here, although they hold long data.
    const bool varsize[] = {true,  false, true,  false, false, false, false, false, false, false,
                            false, false, false, false, false, false, false, false, true};
    trace_log log;
    for (int round = 0; round < 2; ++round) // the second round asks the prototypes again
        for (dtype_id t = 0; t < DT_COUNT; ++t)
            EXPECT_EQ(data_varsize(t), varsize[t]) << t;
    EXPECT_TRUE(log.seen.empty());
    // An unknown type answers true, the same as a variable-size one, so the report is what sets
    // the two apart.
    EXPECT_TRUE(data_varsize(25));
    EXPECT_EQ(log.seen, std::vector<std::string>{"13 data_varsize: wrong type"});
}

TEST(ValueText, AppendsTheValueText) {
    integer_t i42(42, 0);
    smallint_t s(std::int16_t{-7}, 0);
    tiny_t t(std::int8_t{5}, 0);
    number_t n("2.5", 0);
    money_t m("-1.25", 0);
    real_t r(0.5f, 0);
    bigint_t b(-3, 0);
    char_t v("abc", 0);
    fchar_t c("ab", 0);
    // Day 0 is 12/31/1899, as the stored 0 of a NULL date shows in the next test.
    date_t day(35124, 0); // 1 March 1996
    // Times count milliseconds from midnight: 12 * 3600000 = 43200000 is noon.
    tim_t noon(12 * 3600000, 0);
    tid_hdl_t tid(1, 2, 3, 4);
    data_tid_t row(&tid, 7, 0);
    auto lvc = val(DT_LVARCHAR, "long text"), lvb = val(DT_LVARBINARY, "0a0b");
    // INTEGER, SMALLINT and TINYINT print as plain digits, while NUMERIC, MONEY, REAL and BIGINT
    // print with six decimals, so a BIGINT of -3 becomes "-3.000000". The pointers are borrowed;
    // lvc and lvb keep owning their values until the test ends.
    struct {
        const data_t *v;
        const char *start;
        const char *want;
    } cases[] = {
        {&i42, "", "42"},
        {&i42, "x=", "x=42"},
        {&s, "", "-7"},
        {&t, "", "5"},
        {&n, "", "2.500000"},
        {&m, "", "-1.250000"},
        {&r, "", "0.500000"},
        {&b, "", "-3.000000"},
        {&v, "[", "[abc"},
        {&c, "", "ab"},
        {&day, "", "03/01/1996"},
        {&noon, "", "12:00:00:000"},
        {lvc.get(), "", "lvarchar:mem1"}, // the locator, not the data
        {lvb.get(), "", "lvarbinary:mem1"},
        {&row, "r", "r"}, // a row id appends nothing
    };
    for (auto &c : cases)
        EXPECT_EQ(appended(*c.v, c.start), c.want) << c.want;
}

// NULL leaves no mark in the text: what is appended is whatever the value has stored. A caller
// that must tell NULL from 0 has to ask is_null first.
TEST(ValueText, NullValuesAndRoom) {
    char_t null_text(5, 0);
    integer_t null_int(0);
    date_t null_day(0);
    EXPECT_EQ(appended(null_text, "a"), "a");          // its get_char writes an empty text
    EXPECT_EQ(appended(null_int, "a"), "a0");          // its get_integer writes the stored 0
    EXPECT_EQ(appended(null_day, "a"), "a12/31/1899"); // the stored day 0

    integer_t i(12345, 0);
    EXPECT_EQ(appended(i, "ab", 8), "ab12345"); // 2 + 5 + 1 = 8: fits
    EXPECT_EQ(appended(i, "abc", 8), "abc");    // 9 would be needed
    // The end of the existing text is looked for within the given length. With no terminator
    // there, nothing is appended and the four bytes stay untouched.
    char unterminated[4] = {'x', 'x', 'x', 'x'};
    data_to_text(i, unterminated, sizeof unterminated); // no terminator within the length
    EXPECT_EQ(std::string(unterminated, 4), "xxxx");
    // A text that does not fit is left out whole; no first part of it is written.
    std::string big(900, 'z');
    char_t wide(big.c_str(), 0);
    EXPECT_EQ(appended(wide, "", 64), ""); // 900 characters do not fit 64
}
