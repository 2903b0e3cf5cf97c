// Host buffers of every length against values of every type: no get operation writes or reads
// past the length it is given, no set operation reads past it. The buffers have exactly that
// length, so the sanitizer sees any step outside them.
#include "engine/runtime/values/data.h"

#include "engine/runtime/values/tests/test_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using get_t = status_t (data_t::*)(void *, int) const;
using set_t = status_t (data_t::*)(const void *, int);

const get_t gets[] = {&data_t::get_char,    &data_t::get_numeric, &data_t::get_tinyint,   &data_t::get_smallint,
                      &data_t::get_integer, &data_t::get_real,    &data_t::get_double,    &data_t::get_date,
                      &data_t::get_money,   &data_t::get_time,    &data_t::get_timestamp, &data_t::get_long,
                      &data_t::get_binary,  &data_t::get_bit,     &data_t::get_bigint};
const set_t sets[] = {&data_t::set_char,    &data_t::set_numeric, &data_t::set_tinyint,   &data_t::set_smallint,
                      &data_t::set_integer, &data_t::set_real,    &data_t::set_double,    &data_t::set_date,
                      &data_t::set_money,   &data_t::set_time,    &data_t::set_timestamp, &data_t::set_long,
                      &data_t::set_binary,  &data_t::set_bit,     &data_t::set_bigint};

// A value of each type, at the long end of what its text form takes.
const char *const samples[DT_COUNT] = {
    "abcdefghijklmnopqrstuvw",
    "abcdefghijklmnopqrstuvw",
    "0a0b0c0d0e0f0102",
    "11111,22222,33333,4",
    "-128",
    "-32768",
    "-2147483647",
    "-1.17549435e-38",
    "-1.2345678901234567e-300",
    "-12345678901234567890.123456789012",
    "-99999999999999999999.99",
    "12/31/1999",
    "23:59:59.999",
    "12/31/1999 23:59:59.999",
    "a long text of forty-odd characters..",
    "0a0b0c0d0e0f10111213",
    "-4611686018427387903",
    "1",
    "0a0b",
};

} // namespace

TEST(HostBuffers, GetsStayWithinTheLength) {
    for (dtype_id t = 0; t < DT_COUNT; ++t)
        for (const char *text : {samples[t], static_cast<const char *>(nullptr)}) {
            auto v = val(t, text);
            for (get_t get : gets)
                for (int len = 0; len <= 40; ++len) {
                    auto buf = std::make_unique<unsigned char[]>(static_cast<std::size_t>(len));
                    ((*v).*get)(buf.get(), len);
                }
        }
}

// Buffers of digits without a terminator: a text ends at the length, a binary record's count
// (0x31313131) is far beyond it.
TEST(HostBuffers, SetsStayWithinTheLength) {
    for (dtype_id t = 0; t < DT_COUNT; ++t)
        for (set_t set : sets)
            for (int len = 0; len <= 40; ++len) {
                auto v = val(t, samples[t]);
                auto buf = std::make_unique<unsigned char[]>(static_cast<std::size_t>(len));
                std::memset(buf.get(), '1', static_cast<std::size_t>(len));
                ((*v).*set)(buf.get(), len);
            }
}

// A buffer shorter than the record of its host form is refused (-20052) and the value kept.
TEST(HostBuffers, ShortRecordsAreRefused) {
    struct {
        dtype_id type;
        set_t set;
        int len;
    } cases[] = {
        {DT_TINYINT, &data_t::set_tinyint, 0},  {DT_SMALLINT, &data_t::set_smallint, 1},
        {DT_SMALLINT, &data_t::set_real, 3},    {DT_SMALLINT, &data_t::set_double, 7},
        {DT_INTEGER, &data_t::set_integer, 3},  {DT_INTEGER, &data_t::set_double, 7},
        {DT_REAL, &data_t::set_double, 7},      {DT_FLOAT, &data_t::set_double, 7},
        {DT_NUMERIC, &data_t::set_numeric, 19}, {DT_MONEY, &data_t::set_numeric, 19},
        {DT_BIGINT, &data_t::set_real, 3},      {DT_BIGINT, &data_t::set_double, 7},
        {DT_BIGINT, &data_t::set_bigint, 7},    {DT_VARCHAR, &data_t::set_binary, 3},
        {DT_CHAR, &data_t::set_binary, 0},      {DT_DATE, &data_t::set_date, 3},
        {DT_TIME, &data_t::set_time, 5},        {DT_TIMESTAMP, &data_t::set_timestamp, 9},
    };
    for (auto &c : cases) {
        auto v = val(c.type, samples[c.type]);
        char before[64] = {}, after[64] = {};
        v->get_char(before, sizeof before);
        auto buf = std::make_unique<unsigned char[]>(static_cast<std::size_t>(c.len));
        EXPECT_EQ(((*v).*c.set)(buf.get(), c.len), ST_OVERFLOW) << c.type << " len " << c.len;
        v->get_char(after, sizeof after);
        EXPECT_STREQ(after, before) << c.type;
    }
}
