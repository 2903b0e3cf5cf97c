// The BIT value class.
#include "engine/runtime/values/bit.h"

#include "engine/runtime/numtext.h"
#include "engine/runtime/values/char.h"

#include <cstring>

namespace {

// a - b as an int whose sign is the comparison's.
int difference(long long a, long long b) {
    // The operands are at most 32 bits wide, so the 64-bit subtraction cannot overflow.
    long long d = a - b;
    // Clamping keeps the sign when the result is narrowed: 1 - (-2147483648) is 2147483649 and
    // answers 2147483647. The lower bound of -2147483647 can still be negated as an int.
    return d > 2147483647LL ? 2147483647 : d < -2147483647LL ? -2147483647 : static_cast<int>(d);
}

} // namespace

status_t bit_t::store_bit(int value) {
    // Both tests come before the write, so a refused value changes neither the byte nor the NULL
    // state.
    if (value != 0 && value != 1)
        return ST_OVERFLOW;
    if (!bytes_)
        return ST_NOMEM;
    bytes_[0] = static_cast<std::uint8_t>(value);
    return finish_store(1);
}

int bit_t::cmp_integer(const data_t &other) const {
    // An operand that fails without writing v compares as 0.
    std::int32_t v = 0;
    other.get_integer(&v, sizeof v);
    return byte() > v ? 1 : byte() < v ? -1 : 0;
}

int bit_t::cmp_tinyint(const data_t &other) const {
    // The 16-bit read holds the whole tinyint range, with no narrowing before the comparison.
    std::int16_t v = 0;
    other.get_smallint(&v, sizeof v);
    return difference(byte(), v);
}

int bit_t::cmp_smallint(const data_t &other) const {
    std::int32_t v = 0;
    other.get_integer(&v, sizeof v);
    return difference(byte(), v);
}

status_t bit_t::put_int(int host, int value, void *buf, int len) const {
    // The size needed is 1, 2 or 4 bytes, and nothing is written when len is smaller.
    if (len < host_fixed_size(host))
        return ST_OVERFLOW;
    switch (host) {
    case HOST_TINYINT: *static_cast<std::int8_t *>(buf) = static_cast<std::int8_t>(value); break;
    case HOST_SMALLINT: {
        auto v = static_cast<std::int16_t>(value);
        std::memcpy(buf, &v, sizeof v);
        break;
    }
    // The callers pass three host types only, so this case is HOST_INTEGER.
    default: {
        auto v = static_cast<std::int32_t>(value);
        std::memcpy(buf, &v, sizeof v);
        break;
    }
    }
    return ST_OK;
}

// byte() does not look at the NULL state, so a caller that cares must ask is_null first.
status_t bit_t::get_tinyint(void *buf, int len) const { return put_int(HOST_TINYINT, byte() != 0, buf, len); }
status_t bit_t::get_smallint(void *buf, int len) const { return put_int(HOST_SMALLINT, byte() != 0, buf, len); }
status_t bit_t::get_integer(void *buf, int len) const { return put_int(HOST_INTEGER, byte() != 0, buf, len); }

status_t bit_t::set_char(const void *buf, int len) {
    text_arg_t text(buf, len);
    return store_bit(str_to_int(text.get()));
}

status_t bit_t::set_from_int(int host, const void *buf, int len) {
    // The length is checked before host_convert reads the buffer.
    if (len < host_fixed_size(host))
        return ST_OVERFLOW;
    // The conversion fills a local byte, so its failure leaves the value alone.
    std::uint8_t b = 0;
    if (status_t st = host_convert(host, len, buf, " ", HOST_BIT, 1, &b))
        return st;
    return store_bit(b);
}

status_t bit_t::set_tinyint(const void *buf, int len) { return set_from_int(HOST_TINYINT, buf, len); }
status_t bit_t::set_smallint(const void *buf, int len) { return set_from_int(HOST_SMALLINT, buf, len); }
status_t bit_t::set_integer(const void *buf, int len) { return set_from_int(HOST_INTEGER, buf, len); }

status_t bit_t::set_binary(const void *buf, int len) {
    // A buffer too short for the count keeps 0 here and falls into the refusal below.
    std::int32_t count = 0;
    if (len >= 4)
        std::memcpy(&count, buf, sizeof count);
    if (count != 1 || len < 5)
        return ST_OVERFLOW;
    // A one-byte record holding 80 in hex stores 1.
    return store_bit(static_cast<const std::uint8_t *>(buf)[4] != 0);
}

status_t bit_t::set_bit(const void *buf, int len) {
    if (len < 1)
        return ST_OVERFLOW;
    // The byte is mapped to 0 or 1, where varbinary_t::set_bit keeps it as it is.
    return store_bit(*static_cast<const std::uint8_t *>(buf) != 0);
}

bool bit_t::data_attr(int attribute) const {
    if (attribute != 0)
        err_trace(MOD_DTM, "binary_t::data_attr", "wrong attribute");
    return false;
}

// No capacity is passed, as the constructor fixes it at 1.
data_t *bit_t::data_dup(bool use_new) const { return fill_copy(data_new<bit_t>(use_new ? 1 : 2), "bit_t::data_dup"); }

status_t bit_t::assign_varchar(const data_t &src) {
    // The text is read as a number, so 2 arrives here as 2 and store_bit refuses it. A failed read
    // keeps the old value, where varbinary_t would turn NULL.
    std::int16_t v = 0;
    if (status_t st = src.get_smallint(&v, sizeof v))
        return st;
    return store_bit(v);
}

status_t bit_t::assign_char(const data_t &src) { return assign_varchar(src); }

status_t bit_t::assign_from_bit(const data_t &src) {
    // The source's own get_bit sets the rule: a VARBINARY whose first byte is 2 is refused, not
    // stored as 1.
    std::uint8_t b = 0;
    if (status_t st = src.get_bit(&b, 1))
        return st;
    return store_bit(b);
}

status_t bit_t::assign_smallint(const data_t &src) { return assign_from_bit(src); }
status_t bit_t::assign_integer(const data_t &src) { return assign_from_bit(src); }
status_t bit_t::assign_tinyint(const data_t &src) { return assign_from_bit(src); }
status_t bit_t::assign_varbinary(const data_t &src) { return assign_from_bit(src); }
status_t bit_t::assign_binary(const data_t &src) { return assign_from_bit(src); }

status_t bit_t::assign_bit(const data_t &src) {
    // A BIT source is also a varbinary_t, so its byte is read in place; no buffer counts as 0.
    const std::uint8_t *b = static_cast<const varbinary_t &>(src).bytes();
    return store_bit(b && b[0] != 0);
}
