// Host-type conversions between every pair of host types.
#include "test_env.h"

#include "engine/runtime/datepic.h"
#include "engine/runtime/hostconv.h"
#include "engine/runtime/int64.h"
#include "engine/runtime/numconv.h"
#include "engine/runtime/status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A host buffer: its type and bytes.
struct hbuf {
    int type;
    // For a fixed-size type this is exactly the record, without slack, so size() can be passed to
    // the converter as the source length.
    std::vector<unsigned char> bytes;
    int size() const { return static_cast<int>(bytes.size()); }
};

// Copies the object's raw bytes into a buffer of sizeof v, so T must be trivially copyable and
// already have the layout the host type uses.
template <class T>
hbuf make(int type, T v) {
    hbuf b{type, std::vector<unsigned char>(sizeof v)};
    std::memcpy(b.bytes.data(), &v, sizeof v);
    return b;
}

// The terminator is part of the buffer, so text("1") has size 2.
hbuf text(const char *s) { return {HOST_TEXT, std::vector<unsigned char>(s, s + std::strlen(s) + 1)}; }
// The decimal is parsed by num_from_host, the library's own reader. A text it refuses fails the
// running test with the text named, and the record is still returned so the test goes on.
hbuf packed(int type, const char *s) {
    packdec_t n{};
    EXPECT_EQ(num_from_host(HOST_TEXT, static_cast<int>(std::strlen(s)) + 1, s, &n), 0) << s;
    return make(type, n);
}
// Numeric and money share the packdec_t record and differ only in the type code; the two-decimal
// form of money appears when it is converted to text.
hbuf numeric(const char *s) { return packed(HOST_NUMERIC, s); }
hbuf money(const char *s) { return packed(HOST_MONEY, s); }
// The integer helpers cast without a range check, so the caller must pass a value that fits.
// bit(2) does fit its byte and is used to build a bit that is neither 0 nor 1.
hbuf smallint(int v) { return make(HOST_SMALLINT, static_cast<std::int16_t>(v)); }
hbuf integer(long v) { return make(HOST_INTEGER, static_cast<std::int32_t>(v)); }
hbuf tinyint(int v) { return make(HOST_TINYINT, static_cast<std::int8_t>(v)); }
hbuf bit(int v) { return make(HOST_BIT, static_cast<std::uint8_t>(v)); }
hbuf real(float v) { return make(HOST_REAL, v); }
hbuf flt(double v) { return make(HOST_FLOAT, v); }
// The host form of a bigint is the eight bytes that int64_pair_t writes, not a plain 64-bit
// integer. from_int64 must answer 0, so the value has to lie within the range of the pair.
hbuf bigint(std::int64_t v) {
    int64_pair_t p;
    EXPECT_EQ(p.from_int64(v), 0);
    unsigned char host[8];
    p.to_host(host);
    return {HOST_BIGINT, std::vector<unsigned char>(host, host + 8)};
}
// Nothing is validated here, which lets a test build a date such as 2001-02-29 and expect the
// converter to refuse it.
date_rec_t ymd(int y, int m, int d) {
    return {static_cast<std::int16_t>(y), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(d)};
}
// The literal 0 fills the member between the seconds and the milliseconds; without it the
// milliseconds would land one member too early.
time_rec_t hms(int h, int m, int s, int ms) {
    return {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(s), 0,
            static_cast<std::uint16_t>(ms)};
}
hbuf date(int y, int m, int d) { return make(HOST_DATE, ymd(y, m, d)); }
hbuf time(int h, int m, int s, int ms = 0) { return make(HOST_TIME, hms(h, m, s, ms)); }
hbuf stamp(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return make(HOST_TIMESTAMP, tstamp_rec_t{ymd(y, mo, d), hms(h, mi, s, ms)});
}
// A four-byte length word followed by the data. The room adds zero bytes that belong to the buffer
// but not to the value: binary({1, 2}, 3) is 9 bytes long and its length word says 2.
hbuf binary(std::vector<unsigned char> bytes, int room = 0) {
    hbuf b{HOST_BINARY, std::vector<unsigned char>(4)};
    // Taken before the room is added, so that the length word counts the data alone.
    std::int32_t n = static_cast<std::int32_t>(bytes.size());
    std::memcpy(b.bytes.data(), &n, 4);
    b.bytes.insert(b.bytes.end(), bytes.begin(), bytes.end());
    b.bytes.resize(b.bytes.size() + static_cast<std::size_t>(room));
    return b;
}
// Only the type code matters: the tests use this buffer to see the type refused, so its 16 zero
// bytes carry no value.
hbuf lvarchar() { return {HOST_LVARCHAR, std::vector<unsigned char>(16)}; }

// Goes through memcpy because a byte pointer, such as p + 4 in a record, promises no alignment for
// T.
template <class T>
T load(const unsigned char *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A target buffer shown as text, in a form of the test's own.
std::string render(int type, const unsigned char *p) {
    char s[128];
    switch (type) {
    // Reads up to the terminator, so a conversion to text that answers 0 must have terminated its
    // target, even one of a single byte.
    case HOST_TEXT: return reinterpret_cast<const char *>(p);
    case HOST_NUMERIC:
    case HOST_MONEY: {
        // The digits are shown as stored: money holding 1.239 renders as 1.239, since num_to_host
        // is not told that the type is money.
        packdec_t n = load<packdec_t>(p);
        num_to_host(&n, HOST_TEXT, sizeof s, s);
        return s;
    }
    case HOST_SMALLINT: return std::to_string(load<std::int16_t>(p));
    case HOST_INTEGER: return std::to_string(load<std::int32_t>(p));
    case HOST_TINYINT: return std::to_string(load<std::int8_t>(p));
    case HOST_BIT: return std::to_string(load<std::uint8_t>(p));
    // Nine significant digits tell any two floats apart, as seventeen do for doubles below, so the
    // expected values show rounding: 0.1 narrowed to a float reads 0.100000001.
    case HOST_REAL: std::snprintf(s, sizeof s, "%.9g", load<float>(p)); return s;
    case HOST_FLOAT: std::snprintf(s, sizeof s, "%.17g", load<double>(p)); return s;
    // Shown as the two halves of the pair, where the value is high * 2^31 + low and both halves
    // carry the sign. For -5000000000 that is -2:-705032704, because -2 * 2147483648 - 705032704
    // gives the value back.
    case HOST_BIGINT: {
        int64_pair_t v;
        v.from_host(p);
        std::snprintf(s, sizeof s, "%d:%d", v.high, v.low);
        return s;
    }
    case HOST_DATE: {
        auto d = load<date_rec_t>(p);
        std::snprintf(s, sizeof s, "%d-%d-%d", d.year, d.month, d.day);
        return s;
    }
    case HOST_TIME: {
        auto t = load<time_rec_t>(p);
        std::snprintf(s, sizeof s, "%d:%d:%d.%d", t.hour, t.minute, t.second, t.msec);
        return s;
    }
    case HOST_TIMESTAMP: {
        auto v = load<tstamp_rec_t>(p);
        std::snprintf(s, sizeof s, "%d-%d-%d %d:%d:%d.%d", v.date.year, v.date.month, v.date.day, v.time.hour,
                      v.time.minute, v.time.second, v.time.msec);
        return s;
    }
    case HOST_BINARY: {
        // The length word decides how many bytes are shown, so a wrong length changes the text
        // even when the data is right: two bytes 05 a0 read "2:05a0".
        std::string out = std::to_string(load<std::int32_t>(p)) + ":";
        for (int i = 0; i < load<std::int32_t>(p); ++i) {
            std::snprintf(s, sizeof s, "%02x", p[4 + i]);
            out += s;
        }
        return out;
    }
    // Reached only if a conversion into a type without a form here answers 0.
    default: return "?";
    }
}

// The value is left empty whenever the status is not 0.
struct conv_result {
    int status;
    std::string value;
};

// Converts into a target of exactly dst_size heap bytes (ASan sees a write past it).
conv_result convert(const hbuf &src, int dst_type, int dst_size, const char *picture = "") {
    // A size of 0 is allowed and still gives a non-null pointer. The bytes are not initialized, so
    // a value that renders correctly was really written.
    std::unique_ptr<unsigned char[]> dst(new unsigned char[static_cast<std::size_t>(dst_size)]);
    // Kept to prove that host_convert leaves its input alone, whatever status it answers.
    std::vector<unsigned char> before = src.bytes;
    int st = host_convert(src.type, src.size(), src.bytes.data(), picture, dst_type, dst_size, dst.get());
    EXPECT_EQ(src.bytes, before) << "the source was changed";
    // The target is rendered on success only; after a failure it may still hold uninitialized
    // bytes.
    return {st, st == 0 ? render(dst_type, dst.get()) : ""};
}

// One row of a table: the source, the target type and its size in bytes, then the expected answer.
// The value is compared only when the status is 0, so failing rows leave it empty.
struct conv_case {
    const char *what;
    hbuf src;
    int dst_type;
    int dst_size;
    int status;
    const char *value;
};

// Uses expectations rather than assertions so that one wrong row does not hide the rows after it;
// each failure names its row. Rows run with the empty picture.
void check(const std::vector<conv_case> &cases) {
    for (const conv_case &c : cases) {
        conv_result r = convert(c.src, c.dst_type, c.dst_size);
        EXPECT_EQ(r.status, c.status) << c.what;
        if (c.status == 0) {
            EXPECT_EQ(r.value, c.value) << c.what;
        }
    }
}

// Short names for the target column of the row tables.
const int T = HOST_TEXT, N = HOST_NUMERIC, S = HOST_SMALLINT, I = HOST_INTEGER, R = HOST_REAL, F = HOST_FLOAT,
          D = HOST_DATE, M = HOST_MONEY, TM = HOST_TIME, TS = HOST_TIMESTAMP, TI = HOST_TINYINT, B = HOST_BINARY,
          BIT = HOST_BIT, BIG = HOST_BIGINT;

} // namespace

// Which pairs convert at all: every pair the conversion tables list, and no other.
TEST(HostConvert, TypeMatrix) {
    const std::vector<int> numbers = {T, N, M, S, I, R, F, TI, BIT, BIG};
    // States the expected matrix by target type, independently of the library's tables. Text
    // counts among the numbers because it can be parsed into each of them. A time converts to text
    // or time but not to a timestamp, as it has no date to give, while a date does convert to a
    // timestamp.
    auto listed = [&](int src, int dst) {
        auto in = [](const std::vector<int> &v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); };
        switch (dst) {
        case T: return src != HOST_LVARCHAR && src != HOST_LVARBINARY;
        case N:
        case M:
        case S:
        case I:
        case R:
        case F:
        case TI:
        case BIT:
        case BIG: return in(numbers, src);
        case D: return in({T, D, TS}, src);
        case TM: return in({T, TM, TS}, src);
        case TS: return in({T, D, TS}, src);
        case B: return in({T, B}, src);
        default: return false;
        }
    };
    // One sample for each source type. The text is "1" because it must also be a valid hexadecimal
    // digit: text that is not hexadecimal answers ST_INCONSISTENT for a binary target, which would
    // look like a pair that is not listed.
    const hbuf samples[] = {
        text("1"),  numeric("1"),     smallint(1), integer(1),    real(1),
        flt(1),     date(2001, 3, 5), money("1"),  time(1, 2, 3), stamp(2001, 3, 5, 1, 2, 3),
        tinyint(1), binary({1}),      bit(1),      lvarchar(),    {HOST_LVARBINARY, std::vector<unsigned char>(16)},
        bigint(1)};
    for (const hbuf &src : samples)
        for (int dst = 0; dst <= 17; ++dst) {
            conv_result r = convert(src, dst, 64);
            // Only ST_INCONSISTENT means that the pair does not exist. Any other status counts as
            // a known pair, so the text "1" need not be a valid date for the text to date pair to
            // pass.
            EXPECT_EQ(r.status == ST_INCONSISTENT, !listed(src.type, dst))
                << src.type << " -> " << dst << ": " << r.status;
        }
    // The bytes are those of a valid smallint and the target is text, which takes nearly every
    // source, so the type code 17 alone can cause the refusal.
    hbuf unknown = smallint(1);
    unknown.type = 17;
    EXPECT_EQ(convert(unknown, T, 64).status, ST_INCONSISTENT);
}

// Every sample into every target type and every small size: nothing is written past the
// target, and a fixed-size target that is too small answers -20052.
TEST(HostConvert, NeverWritesPastTheTarget) {
    // Values are chosen to need a long text or many digits, so that small targets really run out
    // of room.
    const hbuf samples[] = {text("-12345.678"),
                            text("2001-03-05 13:05:09:250"),
                            numeric("-123456789012.5"),
                            money("1.5"),
                            smallint(-300),
                            integer(-123456),
                            real(-1.25e20f),
                            flt(2.0 / 3.0),
                            date(2001, 3, 5),
                            time(13, 5, 9, 250),
                            stamp(2001, 3, 5, 13, 5, 9, 250),
                            tinyint(-7),
                            binary({0xde, 0xad, 0xbe, 0xef, 1, 2, 3}),
                            bit(1),
                            bigint(-4611686018427387903)};
    // Indexed by host type code: the bytes a target of that type needs. Zero marks the types
    // without a fixed size to check, such as text and binary.
    const int fixed[17] = {0, 0, 20, 2, 4, 4, 8, 4, 20, 6, 10, 1, 0, 1, 0, 0, 8};
    for (const hbuf &src : samples)
        for (int dst = 1; dst <= 16; ++dst)
            for (int size = 0; size <= 26; ++size) {
                // This call is a check even where no status is compared below, since convert
                // allocates exactly size bytes. Sizes up to 26 pass the largest fixed record, 20
                // bytes, and the full timestamp text, 23 characters and a terminator.
                conv_result r = convert(src, dst, size);
                // A pair that does not exist, or a text that cannot be parsed, may be reported
                // before the size is looked at, so these statuses are accepted too. Otherwise a
                // numeric target, for example, must answer ST_OVERFLOW for each size from 0 to 19.
                if (fixed[dst] && size < fixed[dst] && r.status != ST_INCONSISTENT && r.status != ST_NUM_STRING &&
                    r.status != ST_DATE_STRING && r.status != ST_TIME_STRING) {
                    EXPECT_EQ(r.status, ST_OVERFLOW) << src.type << " -> " << dst << " in " << size;
                }
            }
}

// A source shorter than its record is not read: every target answers -20052. The source is
// copied into a buffer of exactly the short size, so the sanitizer sees any read past it.
TEST(HostConvert, NeverReadsPastTheSource) {
    const hbuf samples[] = {numeric("-123456789012.5"),
                            money("1.5"),
                            smallint(-300),
                            integer(-123456),
                            real(-1.25e20f),
                            flt(2.0 / 3.0),
                            date(2001, 3, 5),
                            time(13, 5, 9, 250),
                            stamp(2001, 3, 5, 13, 5, 9, 250),
                            tinyint(-7),
                            binary({0xde, 0xad}),
                            bit(1),
                            bigint(-4611686018427387903)};
    for (const hbuf &src : samples) {
        // For a binary source the record is only its length word. Data shorter than the length
        // word claims is covered by the Binary test.
        int record = src.type == HOST_BINARY ? 4 : src.size();
        for (int size = 0; size < record; ++size) {
            auto shorter = std::make_unique<unsigned char[]>(static_cast<std::size_t>(size));
            std::memcpy(shorter.get(), src.bytes.data(), static_cast<std::size_t>(size));
            for (int dst = 1; dst <= 16; ++dst) {
                // No source converts into these two types, so they are left out of the
                // expectation.
                if (dst == HOST_LVARCHAR || dst == HOST_LVARBINARY)
                    continue;
                unsigned char out[64];
                // The source length has to be judged before the pair: a smallint of one byte
                // answers ST_OVERFLOW even for a date target, which a complete smallint answers
                // with ST_INCONSISTENT. The 64 bytes of out rule out the target as the cause.
                EXPECT_EQ(host_convert(src.type, size, shorter.get(), " ", dst, sizeof out, out), ST_OVERFLOW)
                    << src.type << " of " << size << " -> " << dst;
            }
        }
    }
}

TEST(HostConvert, ToText) {
    clean_env env;
    // Runs with the clean environment already in place; the rows for dates and times expect the
    // default pictures, as in 03/05/2001.
    date_conf_init();
    // The target size includes the terminator. An integer that does not fit becomes stars with
    // status 0: 123456 needs 7 bytes, and in 5 it gives four stars. Bigint stops at 18 stars even
    // where 19 would fit. Numeric first tries the scientific form, which needs 10 bytes for
    // 1.234E+11, and then gives stars. Text, binary and timestamps are cut with status 0, while a
    // float that would be cut answers ST_TEXT_CUT.
    check({
        {"integer stars", integer(123456), T, 5, 0, "****"},
        {"integer fits", integer(123456), T, 7, 0, "123456"},
        {"integer one short", integer(-123456), T, 7, 0, "******"},
        {"smallint", smallint(-32768), T, 7, 0, "-32768"},
        {"tinyint", tinyint(-128), T, 5, 0, "-128"},
        {"bigint all digits", bigint(-4611686018427387903), T, 21, 0, "-4611686018427387903"},
        {"bigint stars at most 18", bigint(-4611686018427387903), T, 20, 0, "******************"},
        {"binary", binary({0x05, 0xa0}), T, 10, 0, "05a0"},
        {"binary cut to the target", binary({0x05, 0xa0}), T, 4, 0, "05a"},
        {"binary with room after it", binary({1, 2}, 3), T, 10, 0, "0102"},
        {"bit", bit(1), T, 2, 0, "1"},
        {"bit zero", bit(0), T, 2, 0, "0"},
        {"bit without room", bit(1), T, 1, 0, ""},
        {"numeric", numeric("12.50"), T, 20, 0, "12.5"},
        {"numeric scientific", numeric("123456789012.5"), T, 10, 0, "1.234E+11"},
        {"numeric stars", numeric("123456789012.5"), T, 8, 0, "*******"},
        {"money two decimals", money("1.5"), T, 20, 0, "1.50"},
        {"money cut", money("1.239"), T, 20, 0, "1.23"},
        {"money integral", money("12"), T, 20, 0, "12"},
        {"money without room", money("1.5"), T, 4, 0, "1.5"},
        {"numeric keeps its digits", numeric("1.5"), T, 20, 0, "1.5"},
        {"real", real(0.5f), T, 20, 0, "0.5"},
        {"float cut", flt(2.0 / 3.0), T, 6, ST_TEXT_CUT, ""},
        {"float without text", flt(HUGE_VAL), T, 20, ST_TEXT_RANGE, ""},
        {"text copied", text("hello"), T, 20, 0, "hello"},
        {"text cut and terminated", text("hello"), T, 3, 0, "he"},
        {"text without room", text("hello"), T, 0, ST_OVERFLOW, ""},
        {"date default", date(2001, 3, 5), T, 20, 0, "03/05/2001"},
        {"time default", time(13, 5, 9, 250), T, 20, 0, "13:05:09:250"},
        {"timestamp", stamp(1996, 3, 1, 13, 5, 9, 250), T, 24, 0, "1996-03-01 13:05:09:250"},
        {"timestamp cut", stamp(1996, 3, 1, 13, 5, 9, 250), T, 17, 0, "1996-03-01 13:05"},
        {"invalid date", date(2001, 2, 29), T, 20, ST_DATE_VALUE, ""},
    });
    // A picture is read for dates and times only.
    conv_result r = convert(date(2001, 3, 5), T, 20, "DD-Mon-YYYY");
    EXPECT_EQ(r.value, "05-Mar-2001");
    r = convert(time(13, 5, 0), T, 20, "HH12:MI PM");
    EXPECT_EQ(r.value, "01:05 PM");
    r = convert(integer(5), T, 20, "DD");
    EXPECT_EQ(r.value, "5");
    // A null picture gives the default form, just as the empty one does.
    r = convert(date(2001, 3, 5), T, 20, nullptr);
    EXPECT_EQ(r.value, "03/05/2001");
}

// Reading a number into a type that cannot hold it answers -20052; nothing wraps.
TEST(HostConvert, ToIntegerTypes) {
    // Text must be a whole number, with blanks allowed around it, so "4.2" is refused, whereas
    // numeric and floating sources are truncated toward zero: -12.9 gives -12. The range is
    // checked after truncation: 1.7 fits a bit as 1, but 2 does not, even when the source is
    // itself a bit. Not-a-number answers ST_OVERFLOW.
    check({
        {"text", text("  -42  "), S, 2, 0, "-42"},
        {"text wraps no more", text("70000"), S, 2, ST_OVERFLOW, ""},
        {"text into integer", text("99999999999"), I, 4, ST_OVERFLOW, ""},
        {"text integer edge", text("-2147483648"), I, 4, 0, "-2147483648"},
        {"text into tinyint", text("128"), TI, 1, ST_OVERFLOW, ""},
        {"text with a point", text("4.2"), S, 2, ST_NUM_STRING, ""},
        {"blank text", text("   "), I, 4, ST_NUM_STRING, ""},
        {"lone sign", text("-"), I, 4, 0, "0"},
        {"smallint 300 to tinyint", smallint(300), TI, 1, ST_OVERFLOW, ""},
        {"smallint 100 to tinyint", smallint(100), TI, 1, 0, "100"},
        {"integer 256 to bit", integer(256), BIT, 1, ST_OVERFLOW, ""},
        {"integer 2 to bit", integer(2), BIT, 1, ST_OVERFLOW, ""},
        {"integer 1 to bit", integer(1), BIT, 1, 0, "1"},
        {"integer to smallint", integer(40000), S, 2, ST_OVERFLOW, ""},
        {"numeric 300 to tinyint", numeric("300"), TI, 1, ST_OVERFLOW, ""},
        {"numeric 70000 to smallint", numeric("70000"), S, 2, ST_OVERFLOW, ""},
        {"numeric truncated", numeric("-12.9"), I, 4, 0, "-12"},
        {"numeric to bit", numeric("1.7"), BIT, 1, 0, "1"},
        {"real truncated", real(-3.9f), S, 2, 0, "-3"},
        {"real too large", real(1e10f), I, 4, ST_OVERFLOW, ""},
        {"float not a number", flt(std::nan("")), S, 2, ST_OVERFLOW, ""},
        {"float to bit", flt(0.5), BIT, 1, 0, "0"},
        {"bigint to integer", bigint(std::int64_t{1} << 40), I, 4, ST_OVERFLOW, ""},
        {"bigint to smallint", bigint(-5), S, 2, 0, "-5"},
        {"tinyint widened", tinyint(-7), I, 4, 0, "-7"},
        {"bit widened", bit(1), S, 2, 0, "1"},
        {"bit copied", bit(1), TI, 1, 0, "1"},
        {"bit holding 2", bit(2), BIT, 1, ST_OVERFLOW, ""},
        {"target too small", integer(1), I, 2, ST_OVERFLOW, ""},
    });
}

TEST(HostConvert, ToBigint) {
    // Values read high:low with low counting below 2^31. The largest is 2147483647 * 2^31 +
    // 2147483647 = 4611686018427387903, so one more overflows although 64 bits could hold it. The
    // numeric 9007199254740993 is 2^53 + 1, which a double cannot represent, so that row fails if
    // the conversion passes through one.
    check({
        {"smallint -5", smallint(-5), BIG, 8, 0, "0:-5"},
        {"2^31", integer(INT32_MIN), BIG, 8, 0, "-1:0"},
        {"text exact", text("4611686018427387903"), BIG, 8, 0, "2147483647:2147483647"},
        {"text beyond the pair", text("4611686018427387904"), BIG, 8, ST_OVERFLOW, ""},
        {"text beyond 64 bits", text("12345678901234567890"), BIG, 8, ST_OVERFLOW, ""},
        {"text with a fraction", text("1.5"), BIG, 8, ST_NUM_STRING, ""},
        {"numeric exact", numeric("9007199254740993"), BIG, 8, 0, "4194304:1"},
        {"float", flt(-5e9), BIG, 8, 0, "-2:-705032704"},
        {"float beyond the pair", flt(1e19), BIG, 8, ST_OVERFLOW, ""},
        {"bigint copied", bigint(12), BIG, 8, 0, "0:12"},
    });
}

TEST(HostConvert, ToFloatingTypes) {
    // The limit for a real target lies below what a float can hold: the numeric 1e37 is taken and
    // 2e37 refused, and 1e38 is refused from text and float. A real source is copied without that
    // limit, so 3e38 passes. Decimal values show the nearest float, which is why -1e36 reads
    // -9.99999962e+35.
    check({
        {"text", text("1.5e3 "), R, 4, 0, "1500"},
        {"text out of range", text("1e38"), R, 4, ST_OVERFLOW, ""},
        {"text in range", text("-1e36"), R, 4, 0, "-9.99999962e+35"},
        {"text not a number", text("1.2.3"), F, 8, ST_NUM_STRING, ""},
        {"text past double", text("1e999"), F, 8, ST_OVERFLOW, ""},
        {"float narrowed", flt(0.1), R, 4, 0, "0.100000001"},
        {"float out of range", flt(1e38), R, 4, ST_OVERFLOW, ""},
        {"real copied", real(3e38f), R, 4, 0, "3.00000001e+38"},
        {"real widened", real(0.5f), F, 8, 0, "0.5"},
        {"numeric", numeric("-0.1"), F, 8, 0, "-0.10000000000000001"},
        {"numeric 1e37", numeric("1e37"), R, 4, 0, "9.99999993e+36"},
        {"numeric 2e37", numeric("2e37"), R, 4, ST_OVERFLOW, ""},
        {"integer", integer(-7), F, 8, 0, "-7"},
        {"bigint", bigint(-4611686018427387903), F, 8, 0, "-4.6116860184273879e+18"},
        {"bit", bit(1), R, 4, 0, "1"},
    });
}

TEST(HostConvert, ToNumeric) {
    // Money keeps all its decimals when it is stored, so 1.239 stays 1.239; the cut to 1.23
    // happens only on the way to text. The record needs 20 bytes, and 19 are refused.
    check({
        {"text", text(" -12.5 "), N, 20, 0, "-12.5"},
        {"money from text", text("1.239"), M, 20, 0, "1.239"},
        {"bad text", text("12a"), N, 20, ST_NUM_STRING, ""},
        {"integer", integer(-2147483647 - 1), N, 20, 0, "-2147483648"},
        {"bigint", bigint(4611686018427387903), N, 20, 0, "4611686018427387903"},
        {"float", flt(1.25), N, 20, 0, "1.25"},
        {"money copied", money("7.5"), N, 20, 0, "7.5"},
        {"target too small", integer(1), N, 19, ST_OVERFLOW, ""},
        {"date", date(2001, 3, 5), N, 20, ST_INCONSISTENT, ""},
    });
}

TEST(HostConvert, Binary) {
    // An odd number of digits is filled with a zero on the left, so 5a0 becomes 05 a0. The target
    // size includes the four-byte length word: 8 bytes hold four data bytes, and a fifth from text
    // is refused. A binary source is cut instead, and its length word is rewritten: five bytes
    // into a target of 6 give a length of 2.
    check({
        {"text", text("5a0"), B, 10, 0, "2:05a0"},
        {"text upper case", text("0A0B  "), B, 10, 0, "2:0a0b"},
        {"text no hex", text("0x12"), B, 10, ST_INCONSISTENT, ""},
        {"text larger than the target", text("0102030405"), B, 8, ST_OVERFLOW, ""},
        {"text fills the target", text("01020304"), B, 8, 0, "4:01020304"},
        {"binary cut to the target", binary({1, 2, 3, 4, 5}), B, 6, 0, "2:0102"},
        {"binary copied", binary({1, 2, 3}), B, 64, 0, "3:010203"},
        {"target without its length word", binary({1}), B, 3, ST_OVERFLOW, ""},
    });
    // A length word that runs past its own buffer is refused, not read.
    hbuf lying = binary({1, 2});
    // The length word now claims 100 bytes where two follow it. The targets of 200 bytes would
    // have room for 100, so the refusal can come only from the source.
    std::int32_t n = 100;
    std::memcpy(lying.bytes.data(), &n, 4);
    EXPECT_EQ(convert(lying, B, 200).status, ST_OVERFLOW);
    EXPECT_EQ(convert(lying, T, 200).status, ST_OVERFLOW);
    // Text made into more than 904 bytes is refused even into a large target.
    std::string long_hex(1810, 'a');
    // 1810 digits make 905 bytes, one more than the limit, while the target has room for 1996.
    EXPECT_EQ(convert(text(long_hex.c_str()), B, 2000).status, ST_OVERFLOW);
    std::string max_hex(1808, 'a');
    // 1808 digits make exactly 904 bytes, which with the length word fill the 908 bytes of the
    // target.
    EXPECT_EQ(convert(text(max_hex.c_str()), B, 908).status, 0);
}

TEST(HostConvert, DatesAndTimes) {
    clean_env env;
    date_conf_init();
    // Numeric dates are read month first, so 13/01/95 is recognized as a date but has a bad value,
    // ST_DATE_VALUE, while "hello" holds no date at all, ST_DATE_STRING. Where one part is absent
    // it becomes zero: a date alone gives the time 0:0:0.0, and a date widened to a timestamp is
    // midnight. Milliseconds may follow a point or a colon.
    check({
        {"text to date", text("12-JAN-95"), D, 4, 0, "1995-1-12"},
        {"text to date, bad", text("13/01/95"), D, 4, ST_DATE_VALUE, ""},
        {"text to date, no date", text("hello"), D, 4, ST_DATE_STRING, ""},
        {"timestamp to date", stamp(1996, 3, 1, 13, 5, 9), D, 4, 0, "1996-3-1"},
        {"date copied", date(2001, 3, 5), D, 4, 0, "2001-3-5"},
        {"text to time", text("13:05:09.250"), TM, 6, 0, "13:5:9.250"},
        {"text date alone to time", text("03/01/1996"), TM, 6, 0, "0:0:0.0"},
        {"timestamp to time", stamp(1996, 3, 1, 13, 5, 9, 250), TM, 6, 0, "13:5:9.250"},
        {"text to timestamp", text("1996-03-01 13:05:09:250"), TS, 10, 0, "1996-3-1 13:5:9.250"},
        {"date to timestamp", date(1996, 3, 1), TS, 10, 0, "1996-3-1 0:0:0.0"},
        {"time to timestamp", time(1, 2, 3), TS, 10, ST_INCONSISTENT, ""},
        {"timestamp target too small", date(1996, 3, 1), TS, 8, ST_OVERFLOW, ""},
    });
    // A text source is read within its buffer, terminated or not.
    hbuf unterminated{HOST_TEXT, {'1', '2', ':', '0', '0', ':', '0', '1'}};
    // The buffer holds eight characters and no terminator, so the size passed is the only bound on
    // the read.
    EXPECT_EQ(convert(unterminated, TM, 6).value, "12:0:1.0");
}

TEST(HostCompare, ByType) {
    // Both sides of a row have the same type, as host_compare takes a single type code. Text and
    // binary bytes compare unsigned, so \xff comes after "a". Binary compares lengths first: the
    // single byte ff is less than 00 00. Not-a-number sorts above numbers and equals itself, which
    // gives floats a total order.
    struct {
        const char *what;
        hbuf a, b;
        int result;
    } cases[] = {
        {"text", text("abc"), text("abd"), -1},
        {"text prefix", text("abc"), text("ab"), 1},
        {"text equal", text("abc"), text("abc"), 0},
        {"text unsigned", text("\xff"), text("a"), 1},
        {"numeric", numeric("-2"), numeric("-1.5"), -1},
        {"money", money("0"), money("0.01"), -1},
        {"integers", integer(2000000000), integer(-2000000000), 1},
        {"smallint", smallint(-1), smallint(1), -1},
        {"tinyint signed", tinyint(-1), tinyint(1), -1},
        {"real not a number", real(std::nanf("")), real(1e30f), 1},
        {"float", flt(-0.5), flt(-0.25), -1},
        {"float both not numbers", flt(std::nan("")), flt(std::nan("")), 0},
        {"date", date(2001, 3, 5), date(2001, 2, 28), 1},
        {"time", time(1, 2, 3, 4), time(1, 2, 3, 5), -1},
        {"timestamp", stamp(2001, 3, 5, 0, 0, 0), stamp(2001, 3, 4, 23, 0, 0), 1},
        {"binary length first", binary({0xff}), binary({0, 0}), -1},
        {"binary unsigned bytes", binary({0x80}), binary({0x7f}), 1},
        {"bigint", bigint(-(std::int64_t{1} << 40)), bigint(5), -1},
    };
    for (auto &c : cases) {
        // Starts at 9, which is no comparison result, so a call that answers 0 without storing one
        // is noticed.
        std::int16_t r = 9;
        ASSERT_EQ(host_compare(c.a.type, c.a.size(), c.a.bytes.data(), c.b.size(), c.b.bytes.data(), &r), 0) << c.what;
        EXPECT_EQ(r, c.result) << c.what;
    }
    std::int16_t r = 9;
    hbuf l = lvarchar();
    // A type without an ordering answers -1 as its status, not as a result, and must leave r
    // untouched.
    EXPECT_EQ(host_compare(HOST_LVARCHAR, 16, l.bytes.data(), 16, l.bytes.data(), &r), -1);
    EXPECT_EQ(r, 9);
}

TEST(BinaryLiteral, DigitsFillFromTheLastByte) {
    // A leading "b" marks bits and a leading "x" hexadecimal; without either the digits are
    // hexadecimal. Both fill from the right: b111111111 has nine bits and gives 01 ff. "B1" is
    // therefore the hexadecimal byte b1, while "X01" is refused because X is no digit. No digits
    // at all give a length of 0 and no error.
    struct {
        const char *text;
        int status;
        const char *value;
    } cases[] = {
        {"b101", 0, "1:05"},
        {"b111111111", 0, "2:01ff"},
        {"x0a0b", 0, "2:0a0b"},
        {"5a0", 0, "2:05a0"},
        {"B1", 0, "1:b1"}, // only a lower-case "b" marks bits
        {"", 0, "0:"},
        {"b", 0, "0:"},
        {"b102", ST_INCONSISTENT, ""},
        {"xg", ST_INCONSISTENT, ""},
        {"X01", ST_INCONSISTENT, ""},
    };
    for (auto &c : cases) {
        // 908 bytes are the length word and the 904 data bytes of a full record. A new area for
        // each row keeps bytes of an earlier literal from showing up.
        std::vector<unsigned char> area(908);
        int st = bin_literal(static_cast<int>(std::strlen(c.text)), c.text, 908, area.data());
        EXPECT_EQ(st, c.status) << c.text;
        if (st == 0) {
            EXPECT_EQ(render(HOST_BINARY, area.data()), c.value) << c.text;
        }
    }
}

// The literal is bounded by the target buffer, not only by the 904 bytes of a record.
TEST(BinaryLiteral, BoundedByTheTarget) {
    std::string hex(20, 'f'); // 10 bytes
    std::unique_ptr<unsigned char[]> small(new unsigned char[13]);
    // Ten data bytes and the length word need 14 bytes, so 13 must be refused and 14, just below,
    // accepted.
    EXPECT_EQ(bin_literal(20, hex.c_str(), 13, small.get()), ST_OVERFLOW);
    std::unique_ptr<unsigned char[]> exact(new unsigned char[14]);
    EXPECT_EQ(bin_literal(20, hex.c_str(), 14, exact.get()), 0);
    // 2000 hexadecimal digits make 1000 bytes, which exceed both the target and the limit of 904.
    std::string huge(2000, '1');
    std::vector<unsigned char> record(908);
    EXPECT_EQ(bin_literal(static_cast<int>(huge.size()), huge.c_str(), 908, record.data()), ST_OVERFLOW);
    // 7240 bits make 905 bytes. The size passed, 4000, would hold them, so only the record limit
    // can refuse them, and it must do so before writing, since record really has 908 bytes.
    std::string bits = "b" + std::string(905 * 8, '1');
    EXPECT_EQ(bin_literal(static_cast<int>(bits.size()), bits.c_str(), 4000, record.data()), ST_OVERFLOW);
    // Only `length` characters are read.
    EXPECT_EQ(bin_literal(3, "x0a0b", 908, record.data()), 0);
    // The three characters read are x0a, so the result is the single byte 0a and the trailing 0b
    // is ignored.
    EXPECT_EQ(render(HOST_BINARY, record.data()), "1:0a");
}
