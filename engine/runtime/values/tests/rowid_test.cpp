// The row-id value class.
#include "engine/runtime/values/rowid.h"

#include "engine/runtime/storage.h"
#include "engine/runtime/tests/log_capture.h"
#include "engine/runtime/values/char.h"
#include "engine/runtime/values/integer.h"
#include "engine/runtime/values/tests/test_values.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string text_of(const data_t &v) {
    char t[32] = {};
    v.get_char(t, sizeof t);
    return t;
}

std::unique_ptr<data_tid_t> row(int table, int a, int b, int c, int d) {
    tid_hdl_t t(a, b, c, d);
    return std::unique_ptr<data_tid_t>(data_new<data_tid_t>(1, &t, table));
}

std::vector<std::string> traced;
void record_trace(int, const char *tag, const char *) { traced.push_back(tag); }

} // namespace

TEST(RowId, SetFromText) {
    struct {
        const char *text;
        int status;
        bool null;
        const char *want;
    } cases[] = {
        {"1,2,3,4", 0, false, "1,2,3,4"},
        {"", 0, true, ""},
        {"1,2", ST_TID_TEXT, true, ""}, // not a row id: the value stays as it was
        {"-3,-1,-1,42", 0, false, "-3,-1,-1,42"},
        {"11111,22222,33333,44444", 0, false, "11111,22222,33333,4"}, // the first 19 characters
    };
    for (auto &c : cases) {
        data_tid_t v(7, 0);
        EXPECT_EQ(v.set_char(c.text, static_cast<int>(std::strlen(c.text)) + 1), c.status) << c.text;
        EXPECT_EQ(v.is_null(), c.null) << c.text;
        EXPECT_EQ(text_of(v), c.want) << c.text;
    }
    auto v = row(7, 5, 6, 7, 8);
    EXPECT_EQ(v->set_char("9,9", 4), ST_TID_TEXT);
    EXPECT_EQ(text_of(*v), "5,6,7,8");
}

TEST(RowId, TextThatDoesNotFit) {
    auto v = row(7, 1, 2, 3, 4);
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(v->get_char(buf, 7), ST_TID_TEXT);
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(v->data_to_host(buf, HOST_TEXT, 8), 0);
    EXPECT_STREQ(buf, "1,2,3,4");
    std::int32_t i;
    EXPECT_EQ(v->data_to_host(&i, HOST_INTEGER, 4), ST_INCONSISTENT);
}

TEST(RowId, Comparisons) {
    auto a = row(7, 1, 2, 3, 4);
    struct {
        int table;
        int d;
        int want;
    } rows[] = {{7, 4, 0}, {7, 5, 1}, {8, 4, ST_BAD_ROWID}};
    for (auto &r : rows) {
        auto b = row(r.table, 1, 2, 3, r.d);
        EXPECT_EQ(a->compare(*b), r.want);
        EXPECT_EQ(b->compare(*a), r.want); // no order, either way
    }
    struct {
        const char *text;
        int want;
    } texts[] = {{"1,2,3,4", 0}, {"1,2,3,5", -1}, {"1,2,3,3", 1}};
    for (auto &t : texts) {
        char_t v(t.text, 0);
        int r = a->compare(v);
        EXPECT_EQ(r > 0 ? 1 : r < 0 ? -1 : 0, t.want) << t.text;
    }
    integer_t i(1, 0);
    EXPECT_EQ(a->compare(i), ST_INCONSISTENT);
}

TEST(RowId, Assignments) {
    auto src = row(7, 1, 2, 3, 4);
    data_tid_t fresh(7, 0); // NULL, no row id object yet
    EXPECT_EQ(fresh.data_assign(*src), 0);
    EXPECT_FALSE(fresh.is_null());
    EXPECT_EQ(fresh.compare(*src), 0);
    data_tid_t other_table(9, 0);
    EXPECT_EQ(other_table.data_assign(*src), ST_BAD_ROWID);
    EXPECT_TRUE(other_table.is_null());

    auto v = row(7, 1, 1, 1, 1);
    char_t empty("", 0), text("4,3,2,1", 0), null_text(5, 0);
    EXPECT_EQ(v->data_assign(text), 0);
    EXPECT_EQ(text_of(*v), "4,3,2,1");
    EXPECT_EQ(v->data_assign(empty), 0);
    EXPECT_TRUE(v->is_null());
    auto w = row(7, 1, 1, 1, 1);
    EXPECT_EQ(w->data_assign(null_text), 0);
    EXPECT_TRUE(w->is_null());
}

TEST(RowId, StorageRowIds) {
    data_tid_t v(7, 0);
    tid_hdl_t in(4, 5, 6, 7), out;
    EXPECT_EQ(v.set_tid(&in), 0);
    EXPECT_FALSE(v.is_null());
    EXPECT_EQ(v.get_tid(&out), 0);
    EXPECT_TRUE(out.equal(in));
    data_tid_t null_value(7, 0);
    tid_hdl_t zero(9, 9, 9, 9);
    EXPECT_EQ(null_value.get_tid(&zero), 0); // a new row id object is all zeros
    EXPECT_TRUE(zero.equal(tid_hdl_t()));
    EXPECT_EQ(v.xec_clear_rsshdls(), 0);
    EXPECT_EQ(v.tid(), nullptr);
    EXPECT_EQ(v.xec_init_rsshdls(), 0);
    EXPECT_NE(v.tid(), nullptr);
}

TEST(RowId, CopiesPrintSizes) {
    auto v = row(7, 1, 2, 3, 4);
    std::unique_ptr<data_t> copy(v->data_dup(true));
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->is_null());
    EXPECT_EQ(copy->compare(*v), 0);
    EXPECT_EQ(static_cast<data_tid_t &>(*copy).table(), 7);
    data_tid_t null_value(7, 0);
    std::unique_ptr<data_t> null_copy(null_value.data_dup(true));
    EXPECT_TRUE(null_copy->is_null());
    EXPECT_EQ(static_cast<data_tid_t &>(*null_copy).tid(), nullptr);

    log_capture_t log;
    v->print();
    null_value.print();
    EXPECT_EQ(log.trace(), "7.1,2,3,4NULL");

    EXPECT_EQ(v->data_hostsize(), 19);
    EXPECT_EQ(v->data_max_hostsize(), 19);
    EXPECT_EQ(v->precision(), 1);
    EXPECT_EQ(v->scale(), 1);
    EXPECT_FALSE(v->data_attr(0));
    EXPECT_EQ(v->data_arith(AR_ADD, *v, copy.get()), ST_INCONSISTENT);
}

TEST(RowId, ConstructorWithoutSourceInModeZero) {
    traced.clear();
    trace_sink_t old = trace_set_sink({record_trace, nullptr});
    data_tid_t v(static_cast<const tid_hdl_t *>(nullptr), 7, 0);
    data_tid_t w(static_cast<const tid_hdl_t *>(nullptr), 7, 3);
    trace_set_sink(old);
    EXPECT_TRUE(v.is_null());
    EXPECT_EQ(traced, std::vector<std::string>{"data_tid_t_C"});
}
