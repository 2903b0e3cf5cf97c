// The binary and BIT value classes.
#include "engine/runtime/values/binary.h"

#include "engine/runtime/heap.h"
#include "engine/runtime/values/bit.h"
#include "engine/runtime/values/bigint.h"
#include "engine/runtime/values/char.h"
#include "engine/runtime/values/integer.h"
#include "engine/runtime/values/tests/test_values.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using bytes_t = std::vector<std::uint8_t>;

// A value without a buffer yields an empty vector, the same as a value of length zero. The null
// flag isn't consulted, so tests that care about NULL check is_null separately.
bytes_t bytes_of(const varbinary_t &v) { return v.bytes() ? bytes_t(v.bytes(), v.bytes() + v.length()) : bytes_t{}; }

// A host binary record of the bytes.
bytes_t record(const bytes_t &b, int count = -1) {
    // The record is a 4-byte count in the host's byte order followed by the content, so record({1,
    // 2}) is six bytes long. Tests derive their lengths from this: content begins at offset 4.
    bytes_t r(4 + b.size());
    // A count of zero or more replaces the real size, so a record can claim a number of bytes
    // other than it carries; the default -1 takes b.size().
    std::int32_t n = count >= 0 ? count : static_cast<std::int32_t>(b.size());
    std::memcpy(r.data(), &n, 4);
    std::copy(b.begin(), b.end(), r.begin() + 4);
    return r;
}

// The content goes in through set_binary, so the capacity rules apply before a test sees the
// value: BINARY(4) from {0x01} holds 01 00 00 00, while a VARBINARY keeps just the one byte. The
// status isn't checked here, so callers pass content that the type accepts.
std::unique_ptr<varbinary_t> bin_value(dtype_id type, int capacity, const bytes_t &b) {
    std::unique_ptr<varbinary_t> v(type == DT_BINARY ? new binary_t(capacity, 1) : new varbinary_t(capacity, 1));
    auto r = record(b);
    v->set_binary(r.data(), static_cast<int>(r.size()));
    return v;
}

// The bit enters through set_bit as a one-byte host buffer, which also leaves the value not null.
// The caller owns the result.
std::unique_ptr<bit_t> bit_value(int b) {
    std::unique_ptr<bit_t> v(data_new<bit_t>(1));
    std::uint8_t byte = static_cast<std::uint8_t>(b);
    v->set_bit(&byte, 1);
    return v;
}

// The size counts the terminator: with size 4 a value reading "05a0ff" comes back as "05a". The
// buffer starts as zeros and the result ends at the first NUL.
std::string text_of(const data_t &v, int size = 64) {
    std::vector<char> t(static_cast<std::size_t>(size), 0);
    v.get_char(t.data(), size);
    return t.data();
}

// Reduces a comparison to -1, 0 or 1, since the tables state the order of two values and not the
// size of the difference.
int sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

} // namespace

// ----- VARBINARY and BINARY

TEST(Binary, LiteralConstructor) {
    // The prefix picks the base: b101 is binary 5, while x0a0b and 0a0b are both hexadecimal. An
    // odd number of hex digits is filled on the left, so 5a0 becomes 05 a0 and not 5a 00. Once the
    // b is taken as a prefix, b102 fails on its 2, even though the four characters would also be
    // hex digits.
    struct {
        const char *text;
        bool null;
        bytes_t want;
    } cases[] = {
        {"b101", false, {0x05}},
        {"x0a0b", false, {0x0a, 0x0b}},
        {"0a0b", false, {0x0a, 0x0b}},
        {"5a0", false, {0x05, 0xa0}},
        {"zz", true, {}},
        {"b102", true, {}},
        {nullptr, true, {}},
    };
    for (auto &c : cases) {
        varbinary_t v(c.text, c.text ? static_cast<int>(std::strlen(c.text)) : 0, 0);
        EXPECT_EQ(v.is_null(), c.null) << (c.text ? c.text : "null");
        EXPECT_EQ(bytes_of(v), c.want);
        // The literal sets its own capacity, exactly the bytes it produced: two for 5a0, none for
        // a text that can't be read.
        EXPECT_EQ(v.capacity(), static_cast<int>(c.want.size()));
    }
    // The heap is a local object, so the value allocated from it is deleted first and the current
    // handle is then cleared; otherwise later tests would run with a handle to a heap that no
    // longer exists.
    hm_hdl_t heap(hm_hdl_t::HM_TREE);
    hm_set_hdl(&heap);
    auto *on_heap = data_new<varbinary_t>(2, "ff00", 4);
    ASSERT_TRUE(on_heap);
    EXPECT_EQ(bytes_of(*on_heap), (bytes_t{0xff, 0x00}));
    delete on_heap;
    hm_set_hdl(nullptr);
}

TEST(Binary, SetFromText) {
    // Each value starts out holding 01, which is how the failing row shows that nothing was
    // stored. Upper-case digits and trailing blanks are accepted, and an empty text is a success:
    // no bytes for VARBINARY, all padding for BINARY.
    struct {
        dtype_id type;
        int capacity;
        const char *text;
        int status;
        bytes_t want;
    } cases[] = {
        {DT_VARBINARY, 4, "0a0b", 0, {0x0a, 0x0b}},
        {DT_BINARY, 4, "0a0b", 0, {0x0a, 0x0b, 0, 0}},
        {DT_VARBINARY, 1, "0a0b", 0, {0x0a}}, // cut to the capacity
        {DT_VARBINARY, 4, "5a0", 0, {0x05, 0xa0}},
        {DT_VARBINARY, 4, "0A0B  ", 0, {0x0a, 0x0b}},
        {DT_VARBINARY, 4, "xyz", ST_INCONSISTENT, {0x01}}, // unchanged
        {DT_BINARY, 2, "", 0, {0, 0}},
        {DT_VARBINARY, 4, "", 0, {}},
    };
    for (auto &c : cases) {
        auto v = bin_value(c.type, c.capacity, {0x01});
        // The length passed to set_char includes the terminator, hence strlen + 1.
        EXPECT_EQ(v->set_char(c.text, static_cast<int>(std::strlen(c.text)) + 1), c.status) << c.text;
        EXPECT_EQ(bytes_of(*v), c.want) << c.text;
    }
}

TEST(Binary, SetFromHostRecordsAndBits) {
    // Nine bytes: the count 5 and five bytes of content. Given as length 6, only two bytes of
    // content remain for a count of 5, which is refused; given as 3, not even the count fits.
    auto five = record({1, 2, 3, 4, 5});
    // Just a count of -1 with no content. It has to be refused before it is used as a size.
    const bytes_t negative = {0xff, 0xff, 0xff, 0xff};
    struct {
        dtype_id type;
        int capacity;
        bytes_t rec;
        int len;
        int status;
        bytes_t want;
    } cases[] = {
        {DT_VARBINARY, 2, five, 9, 0, {1, 2}},           {DT_BINARY, 8, five, 9, 0, {1, 2, 3, 4, 5, 0, 0, 0}},
        {DT_VARBINARY, 8, five, 6, ST_OVERFLOW, {}}, // the count says more than the buffer holds
        {DT_VARBINARY, 8, negative, 4, ST_OVERFLOW, {}}, {DT_VARBINARY, 8, five, 3, ST_OVERFLOW, {}},
        {DT_VARBINARY, 8, record({}), 4, 0, {}},
    };
    for (auto &c : cases) {
        // The value is fresh and still null, so after a refused record it must remain null and
        // without bytes. A record longer than the capacity is no failure: it is cut, as five into
        // VARBINARY(2) gives 01 02.
        std::unique_ptr<varbinary_t> v(c.type == DT_BINARY ? new binary_t(c.capacity, 1)
                                                           : new varbinary_t(c.capacity, 1));
        EXPECT_EQ(v->host_to_data(c.rec.data(), HOST_BINARY, c.len), c.status);
        EXPECT_EQ(v->is_null(), c.status != 0);
        EXPECT_EQ(bytes_of(*v), c.want);
    }
    // A bit is stored as one byte of content. BINARY(3) pads it to 01 00 00, VARBINARY(2) has
    // length 1.
    std::uint8_t one = 1;
    binary_t b3(3, 0);
    EXPECT_EQ(b3.set_bit(&one, 1), 0);
    EXPECT_FALSE(b3.is_null());
    EXPECT_EQ(bytes_of(b3), (bytes_t{1, 0, 0}));
    varbinary_t v2(2, 0);
    EXPECT_EQ(v2.set_bit(&one, 1), 0);
    EXPECT_EQ(bytes_of(v2), (bytes_t{1}));
}

TEST(Binary, GetOperations) {
    auto v = bin_value(DT_VARBINARY, 4, {0x05, 0xa0, 0xff});
    std::uint8_t rec[8] = {};
    // Six bytes less the 4-byte count leave room for two. The count written is the 2 that were
    // copied, not the value's length 3, so a reader of the record stays within the buffer.
    EXPECT_EQ(v->get_binary(rec, 6), 0); // cut to the two bytes that fit
    EXPECT_EQ(rec[0], 2);
    EXPECT_EQ(rec[5], 0xa0);
    EXPECT_EQ(v->get_binary(rec, 3), ST_OVERFLOW);
    EXPECT_EQ(text_of(*v), "05a0ff"); // two lower-case digits a byte
    // Room for three digits and the terminator, so the cut can fall in the middle of a byte.
    EXPECT_EQ(text_of(*v, 4), "05a");
    std::uint8_t bit = 9;
    // The first byte must be 0 or 1 to be read as a bit, so 02 overflows. In the next case the
    // first byte is 1 and the 07 after it has no effect.
    EXPECT_EQ(bin_value(DT_VARBINARY, 2, {2})->get_bit(&bit, 1), ST_OVERFLOW);
    EXPECT_EQ(bin_value(DT_VARBINARY, 2, {1, 7})->get_bit(&bit, 1), 0);
    EXPECT_EQ(bit, 1);
    std::int32_t i = 0;
    EXPECT_EQ(v->data_to_host(&i, HOST_INTEGER, 4), ST_INCONSISTENT);
}

// Length decides before content.
TEST(Binary, CompareRecords) {
    struct {
        dtype_id ta;
        bytes_t a;
        dtype_id tb;
        bytes_t b;
        int want;
    } cases[] = {
        {DT_VARBINARY, {0x0a, 0x05}, DT_VARBINARY, {0x0a, 0x05, 0x00}, -1},
        {DT_VARBINARY, {0xff}, DT_VARBINARY, {0x00, 0x00}, -1},
        {DT_VARBINARY, {0x0a, 0x06}, DT_VARBINARY, {0x0a, 0x05}, 1},
        {DT_VARBINARY, {0x80}, DT_VARBINARY, {0x7f}, 1}, // unsigned bytes
        {DT_VARBINARY, {}, DT_VARBINARY, {}, 0},
        {DT_BINARY, {1, 2}, DT_VARBINARY, {1, 2}, 0},
        {DT_VARBINARY, {1, 2}, DT_BINARY, {1, 2}, -1}, // BINARY(3) holds 01 02 00
        {DT_BINARY, {1}, DT_VARBINARY, {1}, 1},        // BINARY(2) holds 01 00
    };
    for (auto &c : cases) {
        // The capacities 2 and 3 matter for the BINARY rows, because padding counts as length: {1}
        // in BINARY(2) is two bytes and so sorts after the one byte of VARBINARY {1}.
        auto a = bin_value(c.ta, 2, c.a);
        auto b = bin_value(c.tb, 3, c.b);
        EXPECT_EQ(sign(a->compare(*b)), c.want);
    }
    // A bit takes part as the single byte 01. It equals VARBINARY {1} but sorts before BINARY(2)
    // {1}, which is 01 00 and therefore longer.
    auto one = bit_value(1);
    EXPECT_EQ(bin_value(DT_VARBINARY, 2, {1})->compare(*one), 0);
    EXPECT_EQ(one->compare(*bin_value(DT_BINARY, 2, {1})), -1);
}

TEST(Binary, CompareWithText) {
    // The text is read as hex digits and the two byte records are compared, length first: "0a" is
    // one byte against two, so the value is greater, and "0a0b00" is three, so it is less.
    auto v = bin_value(DT_VARBINARY, 4, {0x0a, 0x0b});
    struct {
        const char *text;
        int want;
    } cases[] = {
        {"0a0b", 0}, {"0a0c", -1}, {"0a", 1}, {"0a0b00", -1}, {"zz", 1}, // no hex digits: an empty record
    };
    for (auto &c : cases) {
        char_t t(c.text, 0);
        EXPECT_EQ(sign(v->compare(t)), c.want) << c.text;
    }
}

TEST(Binary, Assignments) {
    auto five = bin_value(DT_VARBINARY, 8, {1, 2, 3, 4, 5});
    // Holds 09 00. The padding is ordinary content to a receiver, which is why a VARBINARY
    // assigned from it gets two bytes.
    auto two = bin_value(DT_BINARY, 2, {9});
    auto one = bit_value(1);
    char_t hex("0a0b", 0), bad("zz", 0);
    struct {
        dtype_id type;
        int capacity;
        const data_t *src;
        int status;
        bool null;
        bytes_t want;
    } cases[] = {
        {DT_VARBINARY, 2, five.get(), 0, false, {1, 2}},
        {DT_BINARY, 6, five.get(), 0, false, {1, 2, 3, 4, 5, 0}},
        {DT_VARBINARY, 4, two.get(), 0, false, {9, 0}},
        {DT_VARBINARY, 4, &hex, 0, false, {0x0a, 0x0b}},
        {DT_BINARY, 3, &hex, 0, false, {0x0a, 0x0b, 0}},
        {DT_VARBINARY, 4, &bad, ST_INCONSISTENT, true, {7}}, // the receiver becomes NULL
        {DT_VARBINARY, 4, one.get(), 0, false, {1}},
        {DT_BINARY, 3, one.get(), 0, false, {1, 0, 0}},
    };
    for (auto &c : cases) {
        // Starting from a value that is not null makes the null flag after a failed assignment an
        // effect of data_assign and not a leftover.
        auto v = bin_value(c.type, c.capacity, {7});
        EXPECT_EQ(v->data_assign(*c.src), c.status);
        EXPECT_EQ(v->is_null(), c.null);
        // Bytes are compared only for successful rows; a failed one is judged by its status and
        // null flag.
        if (c.status == 0) {
            EXPECT_EQ(bytes_of(*v), c.want);
        }
    }
    auto v = bin_value(DT_VARBINARY, 4, {7});
    // A null source is no error: the status is 0 and the receiver becomes null. An integer source,
    // by contrast, is refused with a status.
    varbinary_t null_src(3, 0);
    EXPECT_EQ(v->data_assign(null_src), 0);
    EXPECT_TRUE(v->is_null());
    integer_t i(1, 0);
    EXPECT_EQ(v->data_assign(i), ST_INCONSISTENT);
}

TEST(Binary, CopiesAndSizes) {
    varbinary_t null_v(5, 0);
    std::unique_ptr<data_t> c1(null_v.data_dup(true));
    ASSERT_TRUE(c1);
    EXPECT_TRUE(c1->is_null());
    // Capacity 5 plus the 4-byte count. The copy of a null value keeps the capacity of its source.
    EXPECT_EQ(c1->data_max_hostsize(), 9);
    auto v = bin_value(DT_VARBINARY, 5, {1, 2, 3});
    std::unique_ptr<data_t> c2(v->data_dup(true));
    EXPECT_EQ(c2->type(), DT_VARBINARY);
    EXPECT_EQ(bytes_of(static_cast<varbinary_t &>(*c2)), (bytes_t{1, 2, 3}));
    auto b = bin_value(DT_BINARY, 3, {4});
    // A copy of a BINARY stays a BINARY and includes the padding, unlike CHAR, whose copy is a
    // VARCHAR.
    std::unique_ptr<data_t> c3(b->data_dup(true));
    EXPECT_EQ(c3->type(), DT_BINARY);
    EXPECT_EQ(bytes_of(static_cast<varbinary_t &>(*c3)), (bytes_t{4, 0, 0}));

    // data_hostsize is the content alone, 3 bytes, without the count; data_max_hostsize is the
    // capacity with it, 5 + 4 = 9.
    EXPECT_EQ(v->data_hostsize(), 3);
    EXPECT_EQ(v->data_max_hostsize(), 9);
    EXPECT_EQ(v->precision(), 1);
    EXPECT_EQ(v->scale(), 1);
    // Attribute 0 is true for the type of variable length and false for the fixed one.
    EXPECT_TRUE(v->data_attr(0));
    EXPECT_FALSE(b->data_attr(0));
    EXPECT_FALSE(v->data_attr(2));
    EXPECT_EQ(v->data_arith(AR_ADD, *v, c2.get()), ST_INCONSISTENT);
}

// ----- BIT

TEST(Bit, SetFromText) {
    // The text is read as an integer and must then be 0 or 1. A text without digits reads as 0 and
    // succeeds here, whereas assigning the same text from a character value fails with
    // ST_NUM_STRING. The -1 in the failing rows is not compared.
    struct {
        const char *text;
        int status;
        int want;
    } cases[] = {
        {"1", 0, 1},
        {" +1", 0, 1},
        {"0", 0, 0},
        {"abc", 0, 0}, // str_to_int stops at "a"
        {"2", ST_OVERFLOW, -1},
        {"-1", ST_OVERFLOW, -1},
    };
    for (auto &c : cases) {
        bit_t b(0);
        EXPECT_EQ(b.host_to_data(c.text, HOST_TEXT, static_cast<int>(std::strlen(c.text)) + 1), c.status) << c.text;
        EXPECT_EQ(b.is_null(), c.status != 0);
        if (c.status == 0) {
            EXPECT_EQ(b.bytes()[0], c.want);
        }
    }
}

TEST(Bit, SetFromHostTypes) {
    std::int32_t i2 = 2, i1 = 1;
    // The low byte of 256 is zero, so a range check made after narrowing to a byte would let it
    // pass as 0. The whole value must be checked.
    std::int16_t s0 = 0, s256 = 256;
    std::int8_t t1 = 1;
    std::uint8_t bit_ff = 0xff;
    // A binary record must have one byte of content: two bytes overflow. Its byte counts as 1 when
    // it is not zero, so 0x80 gives 1. A length of 4 covers only the count and is refused as
    // short.
    auto two = record({1, 2}), high = record({0x80}), zero = record({0});
    struct {
        int host;
        const void *buf;
        int len;
        int status;
        int want;
    } cases[] = {
        {HOST_INTEGER, &i2, 4, ST_OVERFLOW, 1},
        {HOST_INTEGER, &i1, 4, 0, 1},
        {HOST_SMALLINT, &s0, 2, 0, 0},
        {HOST_SMALLINT, &s256, 2, ST_OVERFLOW, 1},
        {HOST_TINYINT, &t1, 1, 0, 1},
        {HOST_INTEGER, &i1, 2, ST_OVERFLOW, 1},
        {HOST_BIT, &bit_ff, 1, 0, 1},
        {HOST_BINARY, two.data(), 6, ST_OVERFLOW, 1},
        {HOST_BINARY, high.data(), 5, 0, 1},
        {HOST_BINARY, zero.data(), 5, 0, 0},
        {HOST_BINARY, zero.data(), 4, ST_OVERFLOW, 1},
    };
    for (auto &c : cases) {
        auto b = bit_value(1); // a failure leaves the 1
        EXPECT_EQ(b->host_to_data(c.buf, c.host, c.len), c.status) << c.host;
        EXPECT_EQ(b->bytes()[0], c.want) << c.host;
    }
    bit_t b(0);
    float r = 1;
    EXPECT_EQ(b.host_to_data(&r, HOST_REAL, 4), ST_INCONSISTENT);
}

TEST(Bit, ReadAsIntegers) {
    // The targets start at -1, so a stored 0 can be told from a target that was not written. As
    // text a bit gives two hex digits, "00" or "01".
    for (int v : {0, 1}) {
        auto b = bit_value(v);
        std::int32_t i = -1;
        std::int16_t s = -1;
        std::int8_t t = -1;
        EXPECT_EQ(b->data_to_host(&i, HOST_INTEGER, 4), 0);
        EXPECT_EQ(b->data_to_host(&s, HOST_SMALLINT, 2), 0);
        EXPECT_EQ(b->data_to_host(&t, HOST_TINYINT, 1), 0);
        EXPECT_EQ(i, v);
        EXPECT_EQ(s, v);
        EXPECT_EQ(t, v);
        EXPECT_EQ(b->data_to_host(&i, HOST_INTEGER, 2), ST_OVERFLOW);
        EXPECT_EQ(text_of(*b), v ? "01" : "00");
    }
}

TEST(Bit, Assignments) {
    integer_t i2(2, 0), i1(1, 0);
    smallint_t s0(std::int16_t{0}, 0);
    tiny_t t1(std::int8_t{1}, 0);
    char_t one("1", 0), five("5", 0), word("abc", 0);
    // Assignment from a binary value is stricter than the host record: the byte 02 overflows here,
    // while a HOST_BINARY record holding 0x80 is taken as 1.
    auto vb1 = bin_value(DT_VARBINARY, 2, {1}), vb2 = bin_value(DT_VARBINARY, 2, {2});
    auto b1 = bin_value(DT_BINARY, 1, {1});
    auto other_bit = bit_value(1);
    struct {
        const data_t *src;
        int status;
        int want;
    } cases[] = {
        {&i2, ST_OVERFLOW, 0},
        {&i1, 0, 1},
        {&s0, 0, 0},
        {&t1, 0, 1},
        {&one, 0, 1},
        {&five, ST_OVERFLOW, 0},
        {&word, ST_NUM_STRING, 0},
        {vb1.get(), 0, 1},
        {vb2.get(), ST_OVERFLOW, 0},
        {b1.get(), 0, 1},
        {other_bit.get(), 0, 1},
    };
    for (auto &c : cases) {
        // Starting from 0 shows that a failed row leaves the stored byte alone.
        auto b = bit_value(0);
        EXPECT_EQ(b->data_assign(*c.src), c.status);
        EXPECT_EQ(b->bytes()[0], c.want);
    }
    // A BIGINT is refused by its type, even though its value 1 would fit.
    bigint_t big(1, 0);
    auto b = bit_value(0);
    EXPECT_EQ(b->data_assign(big), ST_INCONSISTENT);
}

TEST(Bit, Comparisons) {
    auto one = bit_value(1), zero = bit_value(0);
    integer_t i1(1, 0), i0(0, 0);
    tiny_t t0(std::int8_t{0}, 0);
    // The 5 lies outside the range of a bit, yet comparing with it is no error: the two are
    // compared as numbers, 1 before 5.
    smallint_t s1(std::int16_t{1}, 0), s5(std::int16_t{5}, 0);
    char_t text01("01", 0), text1("1", 0);
    struct {
        const data_t *bit;
        const data_t *other;
        int want;
    } cases[] = {
        {one.get(), &i1, 0},  {one.get(), &i0, 1},     {zero.get(), &i1, -1},  {one.get(), &t0, 1}, {one.get(), &s1, 0},
        {one.get(), &s5, -1}, {one.get(), &text01, 0}, {one.get(), &text1, 0}, // "1" reads as the byte 01
    };
    for (auto &c : cases)
        EXPECT_EQ(sign(c.bit->compare(*c.other)), c.want);
    EXPECT_EQ(one->cmp_tinyint(t0), 1); // byte - value
}

// Both arithmetic calls are refused, with an integer operand and with another bit. Copies keep the
// type and the null flag, and the host size is one byte with no count in front.
TEST(Bit, NoArithmeticCopiesSizes) {
    auto one = bit_value(1);
    integer_t i1(1, 0);
    bit_t r(0);
    EXPECT_EQ(one->data_arith(AR_ADD, i1, &r), ST_INCONSISTENT);
    EXPECT_EQ(one->data_arith(AR_SUB, *one, &r), ST_INCONSISTENT);
    bit_t null_bit(0);
    std::unique_ptr<data_t> c1(null_bit.data_dup(true)), c2(one->data_dup(true));
    EXPECT_EQ(c1->type(), DT_BIT);
    EXPECT_TRUE(c1->is_null());
    EXPECT_FALSE(c2->is_null());
    EXPECT_EQ(c2->compare(*one), 0);
    EXPECT_EQ(one->data_hostsize(), 1);
    EXPECT_EQ(one->data_max_hostsize(), 1);
    EXPECT_EQ(one->precision(), 1);
    EXPECT_FALSE(one->data_attr(0));
    EXPECT_FALSE(one->data_attr(3));
}
