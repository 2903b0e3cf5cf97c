// The binary value classes BINARY and VARBINARY.
#include "engine/runtime/values/binary.h"

#include "engine/runtime/elog.h"
#include "engine/runtime/values/char.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int DTM = MOD_DTM;
constexpr int BIN_RECORD = 908; // a host binary record: 32-bit count, then at most 904 bytes
constexpr int TEXT_WORK = 901;  // the text of a character source

// The count is copied out with memcpy, so the record may start at any address, aligned or not.
std::int32_t record_count(const void *record) {
    std::int32_t n;
    std::memcpy(&n, record, sizeof n);
    return n;
}

} // namespace

varbinary_t::varbinary_t(int capacity, int mode) : varbinary_t(DT_VARBINARY, capacity, mode) {}

// The type passed in lets BINARY and BIT share this buffer handling; finish_store later reads it
// back to decide whether to pad.
varbinary_t::varbinary_t(dtype_id type, int capacity, int mode) : data_t(type, mode) { make_buffer(capacity); }

varbinary_t::varbinary_t(const char *literal, int length, int mode) : data_t(DT_VARBINARY, mode) {
    if (!literal)
        return;
    std::uint8_t record[BIN_RECORD];
    if (bin_literal(length, literal, sizeof record, record) != ST_OK)
        return;
    std::int32_t n = record_count(record);
    // Exactly n bytes are asked for here, without the spare byte of make_buffer. For n = 0
    // data_buf_alloc answers null, which is not a failure: the value becomes an empty, non-NULL
    // one with no buffer.
    bytes_ = static_cast<std::uint8_t *>(data_buf_alloc(*this, static_cast<std::size_t>(n)));
    // Leaving before capacity_ and length_ are set keeps both at 0, so no later store writes
    // through the null pointer.
    if (n > 0 && !bytes_)
        return;
    if (n > 0)
        std::memcpy(bytes_, record + 4, static_cast<std::size_t>(n));
    capacity_ = static_cast<std::int16_t>(n);
    length_ = static_cast<std::uint16_t>(n);
    clear_null();
}

varbinary_t::~varbinary_t() {
    // data_buf_free asks the owner whether it lives on the heap and so picks the release that
    // matches data_buf_alloc; the buffer must not be freed any other way.
    data_buf_free(*this, bytes_);
    bytes_ = nullptr;
}

void varbinary_t::make_buffer(int capacity) {
    // capacity_ is a signed 16-bit field, so 32767 is the largest size it can hold; a request of
    // 40000 becomes 32767 and a negative one 0.
    capacity = std::clamp(capacity, 0, 32767);
    bytes_ = static_cast<std::uint8_t *>(data_buf_alloc(*this, static_cast<std::size_t>(capacity) + 1));
    // A failed allocation leaves capacity 0. The stores cut their byte count to the capacity, so a
    // nonzero capacity must always mean that bytes_ is there.
    capacity_ = bytes_ ? static_cast<std::int16_t>(capacity) : 0;
}

// The caller has already written n bytes and n is at most capacity_. For a BINARY of capacity 4
// and n = 2, bytes 2 and 3 become zero and the length 4; the other types keep length n.
status_t varbinary_t::finish_store(int n) {
    length_ = static_cast<std::uint16_t>(n);
    if (type() == DT_BINARY && bytes_) {
        std::memset(bytes_ + n, 0, static_cast<std::size_t>(capacity_ - n));
        length_ = static_cast<std::uint16_t>(capacity_);
    }
    clear_null();
    return ST_OK;
}

// ----- comparisons: every operand is read as a binary record

int varbinary_t::compare_record(const data_t &other) const {
    // At most 904 bytes of each operand take part, the room left after the 4-byte count.
    std::uint8_t mine[BIN_RECORD] = {}, theirs[BIN_RECORD] = {};
    // The status needs no check, since this get_binary fails only for a buffer under 4 bytes.
    get_binary(mine, sizeof mine);
    if (other.get_binary(theirs, sizeof theirs) != ST_OK)
        std::memset(theirs, 0, 4); // an operand that does not convert reads as empty
    std::int16_t r = 0;
    host_compare(HOST_BINARY, sizeof mine, mine, sizeof theirs, theirs, &r);
    return r;
}

// Text operands are turned into bytes by their own get_binary, not this value into text. char_t
// compares with binary values by calling this method and reversing the sign.
int varbinary_t::cmp_varchar(const data_t &other) const { return compare_record(other); }
int varbinary_t::cmp_char(const data_t &other) const { return compare_record(other); }
int varbinary_t::cmp_varbinary(const data_t &other) const { return compare_record(other); }
int varbinary_t::cmp_binary(const data_t &other) const { return compare_record(other); }
int varbinary_t::cmp_bit(const data_t &other) const { return compare_record(other); }

// ----- host buffers

status_t varbinary_t::get_char(void *buf, int len) const {
    std::uint8_t record[BIN_RECORD];
    get_binary(record, sizeof record);
    return host_convert(HOST_BINARY, sizeof record, record, " ", HOST_TEXT, len, buf);
}

status_t varbinary_t::get_binary(void *buf, int len) const {
    if (len < 4)
        return ST_OVERFLOW;
    // The count written is the cut one, so the record always agrees with the bytes behind it:
    // length 10 and len 8 give count 4 and four bytes.
    std::int32_t n = std::min<std::int32_t>(length_, len - 4);
    auto *out = static_cast<std::uint8_t *>(buf);
    std::memcpy(out, &n, sizeof n);
    if (n > 0)
        std::memcpy(out + 4, bytes_, static_cast<std::size_t>(n));
    return ST_OK;
}

status_t varbinary_t::get_bit(void *buf, int len) const {
    // The first byte alone decides. One above 1 is refused, not mapped to 1 as bit_t::set_bit
    // does.
    std::uint8_t b = bytes_ ? bytes_[0] : 0;
    if (len < 1 || b > 1)
        return ST_OVERFLOW;
    *static_cast<std::uint8_t *>(buf) = b;
    return ST_OK;
}

status_t varbinary_t::set_char(const void *buf, int len) {
    std::uint8_t record[BIN_RECORD];
    // The conversion goes to a local record, so a failure leaves the stored value as it was.
    if (status_t st = host_convert(HOST_TEXT, len, buf, " ", HOST_BINARY, sizeof record, record))
        return st;
    int n = std::min<int>(capacity_, record_count(record));
    if (n > 0)
        std::memcpy(bytes_, record + 4, static_cast<std::size_t>(n));
    return finish_store(n);
}

status_t varbinary_t::set_binary(const void *buf, int len) {
    if (len < 4)
        return ST_OVERFLOW;
    std::int32_t count = record_count(buf);
    // The count comes from the caller's buffer and is checked before it drives a copy: with len 8
    // only 4 bytes follow it, so a count of 5 is refused.
    if (count < 0 || count > len - 4)
        return ST_OVERFLOW;
    int n = std::min<int>(capacity_, count);
    // With memmove the source may overlap this value's own buffer.
    if (n > 0)
        std::memmove(bytes_, static_cast<const std::uint8_t *>(buf) + 4, static_cast<std::size_t>(n));
    return finish_store(n);
}

status_t varbinary_t::set_bit(const void *buf, int len) {
    if (len < 1)
        return ST_OVERFLOW;
    if (capacity_ <= 0)
        return ST_OK;
    bytes_[0] = *static_cast<const std::uint8_t *>(buf);
    // In a BINARY of capacity 4 the bytes after the first become zero here.
    return finish_store(1);
}

// ----- copies, print

bool varbinary_t::data_attr(int attribute) const {
    // Attribute 0 is the one number accepted without a trace, and its answer tells the classes
    // apart: true here, false in binary_t and bit_t.
    if (attribute == 0)
        return true;
    err_trace(DTM, "varbinary_t::data_attr", "wrong attribute");
    return false;
}

bool binary_t::data_attr(int attribute) const {
    if (attribute != 0)
        err_trace(DTM, "binary_t::data_attr", "wrong attribute");
    return false;
}

data_t *varbinary_t::fill_copy(varbinary_t *copy, const char *tag) const {
    // This method owns copy from here on and deletes it on failure. A missing buffer counts as
    // failure only when there is capacity to fill.
    if (!copy || (capacity_ > 0 && !copy->bytes_)) {
        delete copy;
        err_trace(DTM, tag, "no mem");
        return nullptr;
    }
    if (!is_null()) {
        // The copy was made with this value's capacity, so length_ bytes fit.
        if (length_)
            std::memcpy(copy->bytes_, bytes_, length_);
        copy->length_ = length_;
        copy->clear_null();
    }
    return copy;
}

data_t *varbinary_t::data_dup(bool use_new) const {
    // Each class makes its own type here, because fill_copy only fills what it is given. Mode 2
    // places the copy on the current heap.
    return fill_copy(data_new<varbinary_t>(use_new ? 1 : 2, int{capacity_}), "varbinary_t::data_dup");
}

data_t *binary_t::data_dup(bool use_new) const {
    return fill_copy(data_new<binary_t>(use_new ? 1 : 2, int{capacity_}), "binary_t::data_dup");
}

void varbinary_t::print() const {
    if (is_null()) {
        elog_trace() << ("NULL");
        return;
    }
    // Bytes are printed in decimal with blanks between them: 0a ff gives 10 255.
    for (int i = 0; i < length_; ++i)
        elog_tracef(i ? " %u" : "%u", static_cast<unsigned>(bytes_[i]));
}

// ----- assignments

status_t varbinary_t::assign_text_of(const data_t &src) {
    // A source text is cut to 900 characters and a terminator.
    char text[TEXT_WORK];
    status_t st = src.get_char(text, sizeof text);
    if (st == ST_OK)
        st = set_char(text, sizeof text);
    // Unlike set_char, a failed assignment does not keep the old value but makes it NULL.
    if (st != ST_OK)
        set_null();
    return st;
}

status_t varbinary_t::assign_bytes_of(const data_t &src) {
    // The cast needs a source of the varbinary_t family. Its bytes are taken directly, so the
    // 904-byte limit of a record does not apply.
    const auto &from = static_cast<const varbinary_t &>(src);
    int n = std::min<int>(capacity_, from.length_);
    if (n > 0)
        std::memmove(bytes_, from.bytes_, static_cast<std::size_t>(n));
    return finish_store(n);
}

status_t varbinary_t::assign_varchar(const data_t &src) { return assign_text_of(src); }
status_t varbinary_t::assign_char(const data_t &src) { return assign_text_of(src); }
status_t varbinary_t::assign_varbinary(const data_t &src) { return assign_bytes_of(src); }
status_t varbinary_t::assign_binary(const data_t &src) { return assign_bytes_of(src); }

status_t varbinary_t::assign_bit(const data_t &src) {
    const auto &from = static_cast<const varbinary_t &>(src);
    if (capacity_ < 1)
        return ST_OVERFLOW;
    // A source without a buffer counts as 0.
    bytes_[0] = from.bytes_ ? from.bytes_[0] : 0;
    return finish_store(1);
}
