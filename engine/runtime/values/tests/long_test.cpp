// The long value classes, with and without a field handle.
#include "engine/runtime/values/long.h"

#include "engine/runtime/datetime.h"
#include "engine/runtime/tests/log_capture.h"
#include "engine/runtime/values/binary.h"
#include "engine/runtime/values/char.h"
#include "engine/runtime/values/dtvalue.h"
#include "engine/runtime/values/integer.h"
#include "engine/runtime/values/number.h"
#include "engine/runtime/values/tests/test_values.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using store_t = mem_fld_t::store_t;

using lvc_h = with_handle_t<lvc_t>;
using lvb_h = with_handle_t<lvb_t>;

} // namespace

// ----- without field handles, as the storage layer is

TEST(LongValue, WithoutHandles) {
    // Built from a bare 0, a value starts NULL and has no field handle. Calls that need the handle
    // answer ST_NOTIMPL here, and a refused write or assignment must leave the value NULL.
    lvc_t c(0);
    lvb_t b(0);
    EXPECT_TRUE(c.is_null());
    EXPECT_EQ(c.xec_init_rsshdls(), 0);
    EXPECT_EQ(c.handle(), nullptr);
    char buf[32];
    EXPECT_EQ(c.get_long(buf, sizeof buf), ST_NOTIMPL);
    EXPECT_EQ(c.set_long("lvarchar:x", 11), ST_NOTIMPL);
    EXPECT_EQ(c.set_char("abc", 4), ST_NOTIMPL);
    EXPECT_EQ(c.data_to_host(buf, HOST_INTEGER, 4), ST_NOTIMPL);
    EXPECT_EQ(b.set_char("0a", 3), ST_NOTIMPL);
    // The five-argument form reads a piece: the host type, buffer and buffer length, then the
    // offset to start at and a place for the piece length. It meets the same missing handle as the
    // short form.
    std::int16_t piece = -1;
    EXPECT_EQ(b.data_to_host(HOST_TEXT, buf, 9, 100, &piece), ST_NOTIMPL);
    char_t text("abc", 0);
    EXPECT_EQ(c.data_assign(text), ST_NOTIMPL);
    EXPECT_EQ(b.data_assign(text), ST_NOTIMPL);
    EXPECT_TRUE(c.is_null());

    log_capture_t log;
    c.print();
    EXPECT_EQ(log.trace(), "NULL");

    // The cast picks the constructor that takes a handle pointer. The pointer is null but the
    // value is not NULL, so the two states are independent, and data_dup has to carry the NULL
    // flag over.
    lvc_t bound(static_cast<const fld_hdl_t *>(nullptr), 0); // made from a source: not NULL
    EXPECT_FALSE(bound.is_null());
    // data_dup returns a new object that the caller owns, hence the unique_ptr around each copy.
    std::unique_ptr<data_t> copy(bound.data_dup(true)), null_copy(c.data_dup(true));
    EXPECT_FALSE(copy->is_null());
    EXPECT_TRUE(null_copy->is_null());
    EXPECT_EQ(null_copy->type(), DT_LVARCHAR);
    std::unique_ptr<data_t> bcopy(b.data_dup(true));
    EXPECT_EQ(bcopy->type(), DT_LVARBINARY);
}

TEST(LongValue, SizesAndTypes) {
    lvc_t c(0);
    lvb_t b(0);
    // The casts give the braced list one element type, without which the loop would not compile,
    // and send the calls through the base class.
    for (const data_t *v : {static_cast<const data_t *>(&c), static_cast<const data_t *>(&b)}) {
        EXPECT_EQ(v->data_hostsize(), 901);
        EXPECT_EQ(v->data_max_hostsize(), 901);
        EXPECT_EQ(v->precision(), 901);
        EXPECT_EQ(v->scale(), 0);
        EXPECT_TRUE(v->data_attr(0));
        EXPECT_FALSE(v->data_attr(1));
    }
    char_t text("x", 0);
    EXPECT_EQ(text.compare(c), 1); // no comparison with a long value
    EXPECT_EQ(c.data_arith(AR_ADD, c, &b), ST_INCONSISTENT);
    char buf[16];
    // Neither value has a handle, yet the answer is ST_INCONSISTENT and not ST_NOTIMPL: a host
    // type the class does not serve is refused before the handle matters.
    EXPECT_EQ(c.data_to_host(buf, HOST_LVARBINARY, 16), ST_INCONSISTENT);
    EXPECT_EQ(b.data_to_host(buf, HOST_INTEGER, 16), ST_INCONSISTENT);
}

// ----- locators

TEST(LongValue, Locators) {
    store_t store;
    lvc_h c(&store);
    char buf[32];
    EXPECT_EQ(c.get_long(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "lvarchar:mem1");
    // "lvarchar:" alone fills 9 bytes, which leaves no space even for the terminator.
    EXPECT_EQ(c.get_long(buf, 9), ST_OVERFLOW); // no room for the name, ":" and a terminator
    EXPECT_EQ(c.data_to_host(buf, HOST_LVARCHAR, sizeof buf), 0);
    EXPECT_STREQ(buf, "lvarchar:mem1");

    store_t other;
    lvc_h d(&other);
    // A writable array and not a literal, so that a parser cutting the text at the colon in place
    // would be noticed below. The length passed, 12, counts the terminator.
    char text[] = "lvarchar:L2";
    EXPECT_EQ(d.set_long(text, sizeof text), 0);
    EXPECT_EQ(other.locator, "L2");
    EXPECT_EQ(other.last_host, HOST_LVARCHAR);
    EXPECT_STREQ(text, "lvarchar:L2"); // the caller's text is not changed
    EXPECT_TRUE(d.is_null());          // binding does not change the NULL flag
    // The type name in front is optional: a bare locator is taken as it stands.
    EXPECT_EQ(d.set_long("L3", 3), 0);
    EXPECT_EQ(other.locator, "L3");

    // The same store now serves a binary value. Its locator is still mem1, so the prefix comes
    // from the class and not from the store.
    lvb_h b(&store);
    EXPECT_EQ(b.get_long(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "lvarbinary:mem1");
    EXPECT_EQ(b.set_long("lvarbinary:B", 13), 0);
    EXPECT_EQ(store.last_host, HOST_LVARBINARY);

    log_capture_t log;
    // Binding leaves the NULL flag alone and a NULL value prints as NULL, so the flag is cleared
    // to see the locator.
    b.clear_null();
    b.print();
    EXPECT_EQ(log.trace(), "lvarbinary:B");
}

// ----- long character data

TEST(LongChar, GetAsHostTypes) {
    store_t store;
    store.data = "42";
    lvc_h c(&store);
    struct {
        int host;
        int len;
        int status;
        std::int64_t want;
    } cases[] = {
        {HOST_INTEGER, 4, 0, 42},          {HOST_SMALLINT, 2, 0, 42},         {HOST_TINYINT, 1, 0, 42},
        {HOST_BIGINT, 8, 0, 42},           {HOST_INTEGER, 2, ST_OVERFLOW, 0}, {HOST_BIT, 1, ST_OVERFLOW, 0},
        {HOST_DATE, 4, ST_DATE_STRING, 0},
    };
    // The stored text "42" is converted to each host type. The refused rows fail for different
    // reasons: 2 bytes cannot hold an INTEGER, 42 does not fit a BIT, and the text is no date.
    for (auto &c2 : cases) {
        std::uint8_t buf[8] = {};
        std::int16_t piece = -1;
        // The data has only 2 characters, so an offset of 100 would find nothing if it were used.
        // ASSERT ends the test on a wrong status, before buf is read as a number.
        ASSERT_EQ(c.data_to_host(c2.host, buf, c2.len, 100, &piece), c2.status) << c2.host; // offset ignored
        if (c2.status)
            continue;
        std::int64_t got = c2.host == HOST_INTEGER    ? *reinterpret_cast<std::int32_t *>(buf)
                           : c2.host == HOST_SMALLINT ? *reinterpret_cast<std::int16_t *>(buf)
                           : c2.host == HOST_TINYINT  ? static_cast<std::int8_t>(buf[0])
                                                      : *reinterpret_cast<std::int32_t *>(buf);
        EXPECT_EQ(got, c2.want) << c2.host;
        EXPECT_EQ(store.last_offset, 0);
    }
    char buf[8];
    std::int16_t piece = 0;
    EXPECT_EQ(c.data_to_host(17, buf, 8, 0, &piece), ST_INCONSISTENT);
    // A failing handle's code must reach the caller unchanged.
    store.fail = -5;
    std::int32_t i = 0;
    EXPECT_EQ(c.get_integer(&i, 4), -5);
}

TEST(LongChar, PieceOfText) {
    store_t store;
    store.data = "hello world";
    lvc_h c(&store);
    char buf[8];
    std::int16_t piece = -1;
    // Offset 6 is the "w" of "world". Of the 4 bytes one goes to the terminator, which leaves
    // "wor" and a piece length of 3.
    EXPECT_EQ(c.data_to_host(HOST_TEXT, buf, 4, 6, &piece), 0);
    EXPECT_STREQ(buf, "wor");
    EXPECT_EQ(store.last_offset, 6);
    EXPECT_EQ(piece, 3);
    // The terminator must be placed by the buffer length: placed by the reported 50 it would land
    // far beyond the 8 bytes of buf.
    store.reported = 50; // what remains, say: the text is still cut to the buffer
    EXPECT_EQ(c.data_to_host(HOST_TEXT, buf, 4, 0, &piece), 0);
    EXPECT_STREQ(buf, "hel");
    EXPECT_EQ(piece, 50);
    EXPECT_EQ(c.get_char(buf, 4), 0); // the position is 0 again
    EXPECT_EQ(store.last_offset, 0);
}

TEST(LongChar, SetFromHostTypes) {
    std::int32_t i = 12345;
    std::int8_t t = -5;
    std::uint8_t bit = 1;
    double f = 0.5;
    date_rec_t date{1996, 3, 1};
    time_rec_t time{13, 5, 9, 0, 250};
    // A binary host record is a four-byte count, low byte first, followed by the data: 2, then 05
    // a0. A long character value stores it as the hex text "05a0".
    std::uint8_t bin[6] = {2, 0, 0, 0, 0x05, 0xa0};
    struct {
        int host;
        const void *buf;
        int len;
        int status;
        const char *want;
    } cases[] = {
        {HOST_INTEGER, &i, 4, 0, "12345"},
        {HOST_TINYINT, &t, 1, 0, "-5"},
        {HOST_BIT, &bit, 1, 0, "1"},
        {HOST_FLOAT, &f, 8, 0, "0.5"},
        {HOST_DATE, &date, 4, 0, "03/01/1996"},
        {HOST_TIME, &time, 6, 0, "13:05:09:250"},
        {HOST_BINARY, bin, 6, 0, "05a0"},
        {HOST_INTEGER, &i, 3, ST_OVERFLOW, ""},
    };
    for (auto &c : cases) {
        store_t store;
        lvc_h v(&store);
        EXPECT_EQ(v.host_to_data(c.buf, c.host, c.len), c.status) << c.want;
        EXPECT_EQ(store.data, c.want);
        // The NULL flag goes away only with a successful write. The 3-byte INTEGER row stores
        // nothing and stays NULL.
        EXPECT_EQ(v.is_null(), c.status != 0);
    }
    store_t failing;
    failing.fail = -7;
    lvc_h v(&failing);
    EXPECT_EQ(v.set_integer(&i, 4), 1); // a failed write answers 1
    EXPECT_TRUE(v.is_null());
    // set_char passes on the store's own code where set_integer answers 1, so a caller can rely
    // only on the status being nonzero.
    EXPECT_EQ(v.set_char("abc", 4), -7);
}

TEST(LongChar, Assignments) {
    char_t text("abc", 0);
    fchar_t padded("ab", 0);
    // Room for 20 characters but only 2 in use; the assignment must write 2.
    char_t wide(20, 0);
    wide.set_char("xy", 3);
    number_t n("2.5", 0);
    integer_t i(-17, 0);
    date_t day(35124, 0);
    // The second argument is milliseconds since midnight: 46800000 + 300000 + 9250 is
    // 13:05:09:250.
    timestamp_t stamp(35124, 13 * 3600000 + 5 * 60000 + 9250, 0);
    struct {
        const data_t *src;
        const char *want;
    } cases[] = {
        {&text, "abc"}, {&padded, "ab"}, {&wide, "xy"}, // the text, not the source's largest size
        {&n, "2.5"},    {&i, "-17"},     {&day, "03/01/1996"}, {&stamp, "03/01/1996 13:05:09:250"}, // the whole text
    };
    for (auto &c : cases) {
        store_t store;
        lvc_h v(&store);
        EXPECT_EQ(v.data_assign(*c.src), 0) << c.want;
        EXPECT_EQ(store.data, c.want);
        EXPECT_EQ(store.last_offset, 0);
        EXPECT_FALSE(v.is_null());
    }
    // Assigning a long value to one of its own type copies no text into mine: dst moves over to
    // shared, so a later write through dst changes what src reads.
    store_t shared, mine;
    lvc_h src(&shared), dst(&mine);
    src.clear_null();
    EXPECT_EQ(dst.data_assign(src), 0);
    EXPECT_EQ(dst.set_char("same data", 10), 0);
    EXPECT_EQ(shared.data, "same data"); // bound to the source's data
    lvb_t other(0);
    EXPECT_EQ(dst.data_assign(other), ST_INCONSISTENT);
    varbinary_t bytes("0a0b", 4, 0); // accepted by the table, but no operation of the class
    EXPECT_EQ(dst.data_assign(bytes), ST_INCONSISTENT);
    store_t failing;
    failing.fail = -7;
    lvc_h broken(&failing);
    // The integer goes in as text, and unlike set_integer this path keeps the store's -7.
    EXPECT_EQ(broken.data_assign(i), -7); // the failed write is answered
    EXPECT_TRUE(broken.is_null());
}

// ----- long binary data

TEST(LongBinary, PieceAsHexText) {
    store_t store;
    // The 100 leading zero bytes make a lost offset visible: reading from 0 would give "00000000".
    // Ten bytes follow them, so a request for 9 at offset 100 is met in full, though only 4 fit as
    // hex digits.
    store.data = std::string(100, '\0') + "\x01\x02\xab\xcd\xef\x10\x20\x30\x40\x50";
    lvb_h b(&store);
    char buf[9];
    std::int16_t piece = -1;
    EXPECT_EQ(b.data_to_host(HOST_TEXT, buf, sizeof buf, 100, &piece), 0);
    EXPECT_STREQ(buf, "0102abcd"); // (9 - 1) / 2 bytes
    EXPECT_EQ(store.last_offset, 100);
    EXPECT_EQ(piece, 9); // what the handle reported for the 9 bytes asked for
    EXPECT_EQ(b.get_char(buf, sizeof buf), 0);
    EXPECT_EQ(store.last_offset, 0); // the position was reset
}

TEST(LongBinary, PieceAsBytesStaysInTheBuffer) {
    store_t store;
    store.data = "0123456789";
    lvb_h b(&store);
    // The filler shows any byte written past the requested length. This form writes the raw bytes,
    // with neither a count nor a terminator.
    std::vector<char> dest(8, '#');
    std::int16_t piece = -1;
    EXPECT_EQ(b.data_to_host(HOST_BINARY, dest.data(), 5, 2, &piece), 0);
    EXPECT_EQ(std::string(dest.data(), 8), "23456###");
    EXPECT_EQ(piece, 5);

    std::uint8_t rec[8];
    std::memset(rec, '#', sizeof rec);
    // get_binary writes the count record instead: 4 of the 6 bytes hold the count, so 2 data bytes
    // fit and the last two fillers survive. A buffer of 3 cannot hold even the count.
    EXPECT_EQ(b.get_binary(rec, 6), 0); // at most 2 bytes after the count
    EXPECT_EQ(rec[0], 2);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(rec) + 4, 4), "01##");
    EXPECT_EQ(b.get_binary(rec, 3), ST_OVERFLOW);
}

TEST(LongBinary, WritesAndAssignments) {
    store_t store;
    lvb_h b(&store);
    // Text given to a long binary value is read as hex digits, so four characters become two
    // bytes, and "zz" is refused.
    EXPECT_EQ(b.host_to_data("0a0b", HOST_TEXT, 5), 0);
    EXPECT_EQ(store.data, "\x0a\x0b");
    EXPECT_FALSE(b.is_null());
    EXPECT_EQ(b.set_char("zz", 3), ST_INCONSISTENT);
    std::uint8_t rec[7] = {3, 0, 0, 0, 'x', 'y', 'z'};
    EXPECT_EQ(b.host_to_data(rec, HOST_BINARY, 7), 0);
    EXPECT_EQ(store.data, "xyz");
    // The record still claims 3 data bytes, but a length of 6 leaves only 2 after the count.
    // Trusting the count would read beyond the caller's buffer.
    EXPECT_EQ(b.set_binary(rec, 6), ST_OVERFLOW); // the count passes the buffer

    char_t hex("ff01", 0);
    varbinary_t bytes("0102", 4, 0);
    // A fixed binary of 3 bytes pads "07" with zeros, and the padding is assigned too. The
    // expected string needs its explicit length because it contains zero bytes.
    binary_t fixed(3, 0);
    fixed.set_char("07", 3);
    struct {
        const data_t *src;
        std::string want;
    } cases[] = {
        {&hex, "\xff\x01"},
        {&bytes, "\x01\x02"},
        {&fixed, std::string("\x07\0\0", 3)},
    };
    for (auto &c : cases) {
        store_t s;
        lvb_h v(&s);
        EXPECT_EQ(v.data_assign(*c.src), 0);
        EXPECT_EQ(s.data, c.want);
        EXPECT_FALSE(v.is_null());
    }
    // As with long character values, the assignment binds dst to the source's store, so the single
    // byte "q" written through dst arrives in shared.
    store_t shared, mine;
    lvb_h src(&shared), dst(&mine);
    src.clear_null();
    EXPECT_EQ(dst.data_assign(src), 0);
    std::uint8_t one[5] = {1, 0, 0, 0, 'q'};
    EXPECT_EQ(dst.set_binary(one, 5), 0);
    EXPECT_EQ(shared.data, "q");
    lvc_t text_long(0);
    // The source is made non-NULL so that the refusal rests on its type: a long binary value does
    // not take a long character one.
    text_long.clear_null();
    EXPECT_EQ(dst.data_assign(text_long), ST_INCONSISTENT);
}
