// The long value classes LONG VARCHAR and LONG VARBINARY over a field handle.
#include "engine/runtime/values/long.h"

#include "engine/runtime/elog.h"
#include "engine/runtime/values/char.h"
#include "engine/runtime/values/vstore.h"

#include <algorithm>
#include <cstring>

namespace {

// Passed as the first argument of each err_trace call below.
constexpr int DTM = MOD_DTM;
constexpr int TEXT_WORK = 902;  // a text of at most 901 characters
// Counts the four-byte length in front of the data as well, so 908 - 4 = 904 bytes of data fit.
constexpr int BIN_RECORD = 908; // a host binary record of at most 904 bytes
// The four-byte count is included here too, which leaves 901 - 4 = 897 bytes for data.
constexpr int BYTES_WORK = 901; // the binary record of a source assigned to an lvarbinary

// Field handle calls take 16-bit lengths and offsets. An int outside that range is pinned to the
// nearest limit instead of wrapping: 40000 becomes 32767, where a plain cast would give a negative
// number.
std::int16_t to_int16(int n) { return static_cast<std::int16_t>(std::clamp(n, -32768, 32767)); }

// A binary record starts with a four-byte count in native byte order, followed by the data. The
// count is copied out with memcpy because the record is a plain byte buffer that need not be
// aligned for an int32.
std::int32_t record_count(const void *record) {
    std::int32_t n;
    std::memcpy(&n, record, sizeof n);
    return n;
}

} // namespace

// ----- what both classes share

lv_data_t::lv_data_t(dtype_id type, int mode) : data_t(type, mode) {}

// The new value gets a handle of its own and has the source assigned to it, so the two values
// never share one handle object. The test of fld_ after xec_init_rsshdls is needed because that
// method returns ST_OK even when it could not create a handle.
lv_data_t::lv_data_t(dtype_id type, const fld_hdl_t *source, int mode) : data_t(type, mode) {
    if (source) {
        xec_init_rsshdls();
        if (fld_)
            fld_->fld_assign(*source);
    }
    clear_null();
}

// The value owns its handle, so the handle goes with it.
lv_data_t::~lv_data_t() { xec_clear_rsshdls(); }

// Creates the handle on first use and keeps an existing one, so repeated calls do no harm. Failure
// shows only in fld_ staying null, not in the status; the methods that need a handle test fld_
// themselves and return ST_NOTIMPL.
status_t lv_data_t::xec_init_rsshdls() {
    if (fld_)
        return ST_OK;
    if (data_storage().fld_hdl_ctor(0, &fld_) != ST_OK || !fld_) {
        // Covers a failed call that left something in fld_: the destructor must not delete it, and
        // later calls must see that there is no handle.
        fld_ = nullptr;
        err_trace(DTM, "fld_hdl_t::xec_init_rsshdls", " no mem ! ");
    }
    return ST_OK;
}

// Resetting the pointer after the delete lets this run twice, as when the destructor follows an
// explicit call, and lets xec_init_rsshdls create a fresh handle later.
status_t lv_data_t::xec_clear_rsshdls() {
    delete fld_;
    fld_ = nullptr;
    return ST_OK;
}

// Produces the type name, a colon and the handle's locator as one text; the content itself is not
// read. With a name of 12 characters prefix is 13, so len must be at least 14 to hold the prefix
// and a terminator.
status_t lv_data_t::get_long(void *buf, int len) const {
    if (!fld_)
        return ST_NOTIMPL;
    const char *name = type_name();
    int prefix = static_cast<int>(std::strlen(name)) + 1;
    if (len < prefix + 1)
        return ST_OVERFLOW;
    auto *out = static_cast<char *>(buf);
    std::memcpy(out, name, static_cast<std::size_t>(prefix - 1));
    out[prefix - 1] = ':';
    // Terminates the text before the locator is added, so the prefix is already a complete string
    // when fld_get_locator gets the remaining len - prefix bytes.
    out[prefix] = 0;
    return fld_->fld_get_locator(out + prefix, len - prefix);
}

// Counterpart of get_long. Everything up to the first colon is dropped without comparing the name
// with this type; a text with no colon is taken as a bare locator.
status_t lv_data_t::set_long(const void *buf, int len) {
    if (!fld_)
        return ST_NOTIMPL;
    const char *text = static_cast<const char *>(buf);
    // The search for the colon stops at the terminator or at len, whichever comes first, so the
    // text need not be terminated.
    std::size_t n = len > 0 ? strnlen(text, static_cast<std::size_t>(len)) : 0;
    const char *colon = static_cast<const char *>(std::memchr(text, ':', n));
    if (!colon)
        return fld_->fld_set_locator(long_host(), text, len);
    // The length is what remains of len after the colon, not the length of the string: with len 20
    // and the colon at index 12, 20 - 12 - 1 = 7.
    return fld_->fld_set_locator(long_host(), colon + 1, to_int16(len - static_cast<int>(colon - text) - 1));
}

bool lv_data_t::data_attr(int attribute) const {
    if (attribute == 0)
        return true;
    err_trace(DTM, type() == DT_LVARCHAR ? "lvc_t::data_attr" : "lvb_t::data_attr", "wrong attribute");
    return false;
}

// Traces the locator, not the data. A missing handle or a locator that cannot be built prints as
// NULL too.
void lv_data_t::print() const {
    char locator[TEXT_WORK];
    if (is_null() || !fld_ || get_long(locator, sizeof locator) != ST_OK)
        elog_trace() << ("NULL");
    else
        elog_trace() << (locator);
}

// The common end of the set and assign paths that carry bytes. One call passes at most 32767 bytes
// on, since n is clamped, and the value stops being NULL only once the write has succeeded.
status_t lv_data_t::write_piece(const void *bytes, int n, int offset) {
    if (!fld_)
        return ST_NOTIMPL;
    std::int16_t length = to_int16(n);
    status_t st = fld_->fld_write(bytes, &length, to_int16(offset));
    if (st == ST_OK)
        clear_null();
    return st;
}

// Assigns handle to handle without a work buffer, so the size limits of the text and binary
// assignments do not apply. The cast is unchecked: src must be one of the long classes.
status_t lv_data_t::assign_handle(const data_t &src) {
    const fld_hdl_t *from = static_cast<const lv_data_t &>(src).fld_;
    if (!fld_ || !from)
        return ST_NOTIMPL;
    status_t st = fld_->fld_assign(*from);
    if (st == ST_OK)
        clear_null();
    return st;
}

// The getters have no offset parameter, so pos_ carries it both ways: the offset goes in, and the
// getter replaces it with the length it read, which is handed out through piece. A getter that
// fails early leaves pos_ alone, so *piece then holds the offset; use it only after success.
// Because pos_ is shared state, two piecewise reads of one value must not overlap.
template <class F>
status_t lv_data_t::read_piece(std::int16_t offset, std::int16_t *piece, F get) const {
    pos_ = offset;
    status_t st = get();
    if (piece)
        *piece = pos_;
    // The setters also use pos_ as their write offset, so a leftover length would shift a later
    // write.
    pos_ = 0;
    return st;
}

// ----- long character data

status_t lvc_t::data_to_host(int host, void *dest, int len, std::int16_t offset, std::int16_t *piece) const {
    // Only text is read in pieces. The other forms ignore offset and leave *piece untouched.
    if (host == HOST_TEXT)
        return read_piece(offset, piece, [&] { return get_char(dest, len); });
    // This form receives the locator from get_long, not the characters.
    if (host == HOST_LVARBINARY)
        return get_long(dest, len);
    if (host < HOST_TEXT || host > HOST_BIGINT)
        return ST_INCONSISTENT;
    // The base class method takes dest before host, the reverse of this one.
    return data_t::data_to_host(dest, host, len);
}

// Reads from pos_ and keeps one byte for the terminator: with len 11 at most 10 characters are
// requested.
status_t lvc_t::get_char(void *buf, int len) const {
    if (!fld_)
        return ST_NOTIMPL;
    if (len < 1)
        return ST_OVERFLOW;
    auto *out = static_cast<char *>(buf);
    std::int16_t n = to_int16(len - 1);
    status_t st = fld_->fld_read(out, &n, pos_);
    // Runs before the status is returned, so the buffer is terminated even after a failed read.
    // The clamp keeps the index inside the buffer whatever fld_read left in n.
    out[std::clamp<int>(n, 0, len - 1)] = 0;
    pos_ = n;
    return st;
}

// Conversions to other host forms start at offset 0 regardless of pos_ and see at most the first
// 901 characters, which host_convert then turns into the requested form.
status_t lvc_t::text_to_host(int host, void *buf, int len) const {
    if (!fld_)
        return ST_NOTIMPL;
    char text[TEXT_WORK];
    std::int16_t n = TEXT_WORK - 1;
    if (status_t st = fld_->fld_read(text, &n, 0))
        return st;
    text[std::clamp<int>(n, 0, TEXT_WORK - 1)] = 0;
    return host_convert(HOST_TEXT, sizeof text, text, " ", host, len, buf);
}

status_t lvc_t::get_numeric(void *buf, int len) const { return text_to_host(HOST_NUMERIC, buf, len); }
status_t lvc_t::get_tinyint(void *buf, int len) const { return text_to_host(HOST_TINYINT, buf, len); }
status_t lvc_t::get_smallint(void *buf, int len) const { return text_to_host(HOST_SMALLINT, buf, len); }
status_t lvc_t::get_integer(void *buf, int len) const { return text_to_host(HOST_INTEGER, buf, len); }
status_t lvc_t::get_real(void *buf, int len) const { return text_to_host(HOST_REAL, buf, len); }
status_t lvc_t::get_double(void *buf, int len) const { return text_to_host(HOST_FLOAT, buf, len); }
status_t lvc_t::get_date(void *buf, int len) const { return text_to_host(HOST_DATE, buf, len); }
status_t lvc_t::get_time(void *buf, int len) const { return text_to_host(HOST_TIME, buf, len); }
status_t lvc_t::get_timestamp(void *buf, int len) const { return text_to_host(HOST_TIMESTAMP, buf, len); }
status_t lvc_t::get_binary(void *buf, int len) const { return text_to_host(HOST_BINARY, buf, len); }
status_t lvc_t::get_bit(void *buf, int len) const { return text_to_host(HOST_BIT, buf, len); }
status_t lvc_t::get_bigint(void *buf, int len) const { return text_to_host(HOST_BIGINT, buf, len); }

// Stores the characters up to the terminator or len, without the terminator, starting at pos_.
status_t lvc_t::set_char(const void *buf, int len) {
    std::size_t n = len > 0 ? strnlen(static_cast<const char *>(buf), static_cast<std::size_t>(len)) : 0;
    return write_piece(buf, static_cast<int>(n), pos_);
}

// Converts the host value to text and writes that at offset 0. text_len is the room host_convert
// may use and must not exceed TEXT_WORK, the size of the local buffer.
status_t lvc_t::host_to_text(int host, const void *buf, int len, int text_len) {
    if (!fld_)
        return ST_NOTIMPL;
    // Keeps the conversion from reading past a buffer shorter than the fixed size of its host
    // form.
    if (len < host_fixed_size(host))
        return ST_OVERFLOW;
    char text[TEXT_WORK];
    if (status_t st = host_convert(host, len, buf, "", HOST_TEXT, text_len, text))
        return st;
    // A failed write is reported as 1, whatever status write_piece gave.
    return write_piece(text, static_cast<int>(std::strlen(text)), 0) == ST_OK ? 0 : 1;
}

// The last argument is the text room including the terminator. For example, the longest SMALLINT,
// -32768, needs 7 of its 10 bytes; binary uses the whole work area.
status_t lvc_t::set_numeric(const void *buf, int len) { return host_to_text(HOST_NUMERIC, buf, len, 144); }
status_t lvc_t::set_tinyint(const void *buf, int len) { return host_to_text(HOST_TINYINT, buf, len, 10); }
status_t lvc_t::set_smallint(const void *buf, int len) { return host_to_text(HOST_SMALLINT, buf, len, 10); }
status_t lvc_t::set_integer(const void *buf, int len) { return host_to_text(HOST_INTEGER, buf, len, 15); }
status_t lvc_t::set_real(const void *buf, int len) { return host_to_text(HOST_REAL, buf, len, 72); }
status_t lvc_t::set_double(const void *buf, int len) { return host_to_text(HOST_FLOAT, buf, len, 72); }
status_t lvc_t::set_date(const void *buf, int len) { return host_to_text(HOST_DATE, buf, len, 128); }
status_t lvc_t::set_time(const void *buf, int len) { return host_to_text(HOST_TIME, buf, len, 128); }
status_t lvc_t::set_timestamp(const void *buf, int len) { return host_to_text(HOST_TIMESTAMP, buf, len, 128); }
status_t lvc_t::set_binary(const void *buf, int len) { return host_to_text(HOST_BINARY, buf, len, 902); }
status_t lvc_t::set_bit(const void *buf, int len) { return host_to_text(HOST_BIT, buf, len, 10); }
status_t lvc_t::set_bigint(const void *buf, int len) { return host_to_text(HOST_BIGINT, buf, len, 41); }

data_t *lvc_t::data_dup(bool use_new) const {
    int mode = use_new ? 1 : 2;
    // A NULL value is copied without a source because the constructor taking one clears the NULL
    // state. Otherwise the copy gets its own handle, assigned from this one.
    data_t *copy = is_null() ? data_new<lvc_t>(mode) : data_new<lvc_t>(mode, static_cast<const fld_hdl_t *>(fld_));
    if (!copy)
        err_trace(DTM, "lvc_t::data_dup", "no mem");
    return copy;
}

// The text is written with its own length (never more than the work area holds).
status_t lvc_t::assign_text_of(const data_t &src, int work) {
    if (!fld_)
        return ST_NOTIMPL;
    char text[TEXT_WORK];
    // work limits what the source may write and must stay within TEXT_WORK; dates pass 12 and bits
    // 3. A failure returns before anything is written, so the old content stays.
    if (status_t st = src.get_char(text, work))
        return st;
    return write_piece(text, static_cast<int>(std::strlen(text)), 0);
}

status_t lvc_t::assign_varchar(const data_t &src) { return assign_text_of(src, TEXT_WORK); }
status_t lvc_t::assign_char(const data_t &src) { return assign_text_of(src, TEXT_WORK); }
status_t lvc_t::assign_smallint(const data_t &src) { return assign_text_of(src, TEXT_WORK); }
status_t lvc_t::assign_integer(const data_t &src) { return assign_text_of(src, TEXT_WORK); }
status_t lvc_t::assign_tinyint(const data_t &src) { return assign_text_of(src, TEXT_WORK); }
status_t lvc_t::assign_real(const data_t &src) { return assign_text_of(src, TEXT_WORK); }
status_t lvc_t::assign_float(const data_t &src) { return assign_text_of(src, TEXT_WORK); }
status_t lvc_t::assign_numeric(const data_t &src) { return assign_text_of(src, TEXT_WORK); }
status_t lvc_t::assign_money(const data_t &src) { return assign_text_of(src, TEXT_WORK); }
status_t lvc_t::assign_date(const data_t &src) { return assign_text_of(src, 12); }
status_t lvc_t::assign_time(const data_t &src) { return assign_text_of(src, TEXT_WORK); }
status_t lvc_t::assign_timestamp(const data_t &src) { return assign_text_of(src, TEXT_WORK); }
status_t lvc_t::assign_bigint(const data_t &src) { return assign_text_of(src, TEXT_WORK); }
status_t lvc_t::assign_bit(const data_t &src) { return assign_text_of(src, 3); }
status_t lvc_t::assign_binary(const data_t &src) { return assign_text_of(src, TEXT_WORK); }
status_t lvc_t::assign_lvarchar(const data_t &src) { return assign_handle(src); }

// ----- long binary data

status_t lvb_t::data_to_host(int host, void *dest, int len, std::int16_t offset, std::int16_t *piece) const {
    switch (host) {
    case HOST_TEXT: return read_piece(offset, piece, [&] { return get_char(dest, len); });
    case HOST_BINARY:
        return read_piece(offset, piece, [&] {
            std::uint8_t record[BIN_RECORD] = {};
            // The record needs four bytes more than the host buffer for its count: len 100 gives a
            // record of 104. Above 904 the record size is capped, so one call delivers at most 904
            // bytes and the caller continues with a higher offset.
            status_t st = get_binary(record, len > BIN_RECORD - 4 ? BIN_RECORD : len + 4);
            if (st == ST_OK)
                std::memcpy(dest, record + 4, static_cast<std::size_t>(record_count(record)));
            return st;
        });
    case HOST_LVARBINARY: return get_long(dest, len);
    default: return ST_INCONSISTENT;
    }
}

status_t lvb_t::get_char(void *buf, int len) const {
    if (!fld_)
        return ST_NOTIMPL;
    if (len < 1)
        return ST_OVERFLOW;
    std::uint8_t record[BIN_RECORD] = {};
    std::int16_t n = to_int16(std::min(len, BIN_RECORD - 4));
    // The bytes go in behind the first four, which are kept for the count that host_convert
    // expects at the front of a binary record.
    if (status_t st = fld_->fld_read(record + 4, &n, pos_))
        return st;
    std::int32_t count = std::min((len - 1) / 2, BIN_RECORD - 4);
    std::memcpy(record, &count, sizeof count);
    status_t st = host_convert(HOST_BINARY, sizeof record, record, " ", HOST_TEXT, len, buf);
    pos_ = n;
    return st;
}

// Fills buf with a count and the bytes found at pos_; len covers both, so len 104 allows 100
// bytes. The count and pos_ are set only after a successful read.
status_t lvb_t::get_binary(void *buf, int len) const {
    if (len < 4)
        return ST_OVERFLOW;
    if (!fld_)
        return ST_NOTIMPL;
    auto *out = static_cast<std::uint8_t *>(buf);
    std::int16_t n = to_int16(len - 4);
    status_t st = fld_->fld_read(out + 4, &n, pos_);
    if (st == ST_OK) {
        std::int32_t count = std::clamp<int>(n, 0, len - 4);
        std::memcpy(out, &count, sizeof count);
        pos_ = n;
    }
    return st;
}

// Converts the text to a binary record first, so invalid input is rejected before the field is
// touched. Only the bytes behind the count are written.
status_t lvb_t::set_char(const void *buf, int len) {
    if (!fld_)
        return ST_NOTIMPL;
    std::uint8_t record[4 + 901];
    if (status_t st = host_convert(HOST_TEXT, len, buf, " ", HOST_BINARY, sizeof record, record))
        return st;
    return write_piece(record + 4, record_count(record), pos_);
}

status_t lvb_t::set_binary(const void *buf, int len) {
    if (len < 4)
        return ST_OVERFLOW;
    std::int32_t count = record_count(buf);
    // The count comes from the caller's buffer and must fit the bytes that follow it: with len 20
    // a count of 16 passes and 17 is refused. Otherwise the write would read beyond the buffer.
    if (count < 0 || count > len - 4)
        return ST_OVERFLOW;
    return write_piece(static_cast<const std::uint8_t *>(buf) + 4, count, pos_);
}

data_t *lvb_t::data_dup(bool use_new) const {
    int mode = use_new ? 1 : 2;
    // As in lvc_t::data_dup, NULL takes the constructor without a source so that the copy stays
    // NULL.
    data_t *copy = is_null() ? data_new<lvb_t>(mode) : data_new<lvb_t>(mode, static_cast<const fld_hdl_t *>(fld_));
    if (!copy)
        err_trace(DTM, "lvb_t::data_dup", "no mem");
    return copy;
}

// Fetches the source as a binary record and writes its bytes from offset 0. If the source cannot
// deliver one, its status is returned and the content stays as it was.
status_t lvb_t::assign_bytes_of(const data_t &src) {
    if (!fld_)
        return ST_NOTIMPL;
    std::uint8_t record[BYTES_WORK];
    if (status_t st = src.get_binary(record, sizeof record))
        return st;
    return write_piece(record + 4, record_count(record), 0);
}

status_t lvb_t::assign_varchar(const data_t &src) { return assign_bytes_of(src); }
status_t lvb_t::assign_char(const data_t &src) { return assign_bytes_of(src); }
status_t lvb_t::assign_varbinary(const data_t &src) { return assign_bytes_of(src); }
status_t lvb_t::assign_binary(const data_t &src) { return assign_bytes_of(src); }
status_t lvb_t::assign_lvarbinary(const data_t &src) { return assign_handle(src); }
