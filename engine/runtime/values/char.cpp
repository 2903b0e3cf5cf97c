// The character value classes CHAR and VARCHAR, and the buffer helpers of the values that own one.
#include "engine/runtime/values/char.h"

#include "engine/runtime/elog.h"
#include "engine/runtime/heap.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr int DTM = MOD_DTM;
constexpr int TEXT_WORK = 902;          // another value's text: at most 901 characters
constexpr int WIDE_WORK = 901;          // texts of bigint, timestamp and binary sources
constexpr int DATE_WORK = 12;           // the text of a date
constexpr std::size_t ASSIGN_CUT = 900; // an assigned character text keeps at most this much
constexpr int BIN_RECORD = 908;         // a host binary record: 32-bit count, then 904 bytes
constexpr int HOST_TEXT_MAX = 901;      // texts above this length are reported by the size queries

// An absent text sorts after any other.
int compare_text(const char *a, std::size_t la, const char *b, std::size_t lb) {
    if (!a || !b)
        return !a && !b ? 0 : !a ? 1 : -1;
    return text_order(a, la, b, lb);
}

// A small array on the stack, on the free store when large.
template <class T>
class work_array {
  public:
    explicit work_array(std::size_t n) : p_(n <= sizeof local_ / sizeof(T) ? local_ : nullptr) {
        if (!p_) {
            big_.resize(n);
            p_ = big_.data();
        }
    }
    T &operator[](std::size_t i) { return p_[i]; }
    T *data() { return p_; }

  private:
    T local_[256];
    std::vector<T> big_;
    T *p_;
};

// Pattern tokens: a literal byte 0..255, or one of these.
constexpr std::uint16_t TOK_ONE = 256, TOK_RUN = 257, TOK_DEAD = 258;

// States that a run ("%") token reaches without consuming text.
void close_runs(unsigned char *state, const std::uint16_t *tok, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (state[i] && tok[i] == TOK_RUN)
            state[i + 1] = 1;
}

// Any number of tokens: one byte per state.
bool run_array(const char *text, const std::uint16_t *tok, std::size_t n) {
    work_array<unsigned char> cur(n + 1), next(n + 1);
    std::memset(cur.data(), 0, n + 1);
    cur[0] = 1;
    close_runs(cur.data(), tok, n);
    for (const char *t = text; *t; ++t) {
        auto c = static_cast<unsigned char>(*t);
        std::memset(next.data(), 0, n + 1);
        bool alive = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (!cur[i])
                continue;
            if (tok[i] == TOK_RUN)
                next[i] = 1, alive = true;
            else if (tok[i] == TOK_ONE || tok[i] == c)
                next[i + 1] = 1, alive = true;
        }
        if (cur[n] && c == ' ')
            next[n] = 1, alive = true;
        if (!alive)
            return false;
        close_runs(next.data(), tok, n);
        std::memcpy(cur.data(), next.data(), n + 1);
    }
    return cur[n] != 0;
}

// Fewer than 64 tokens: the states as the bits of one word, each text character one step.
bool run_word(const char *text, const std::uint16_t *tok, std::size_t n) {
    std::uint8_t slot[256] = {}; // byte -> its slot in lit (0: not in the pattern)
    std::uint64_t lit[65];       // lit[k]: the literal tokens of the byte in slot k
    lit[0] = 0;
    std::uint64_t one = 0, run = 0;
    int slots = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t bit = std::uint64_t{1} << i;
        if (tok[i] == TOK_ONE) {
            one |= bit;
        } else if (tok[i] == TOK_RUN) {
            run |= bit;
        } else if (tok[i] < 256) {
            if (!slot[tok[i]])
                slot[tok[i]] = static_cast<std::uint8_t>(++slots), lit[slots] = 0;
            lit[slot[tok[i]]] |= bit;
        }
    }
    const std::uint64_t end = std::uint64_t{1} << n;
    auto close = [run](std::uint64_t s) {
        for (std::uint64_t t = s | (s & run) << 1; t != s; t = s | (s & run) << 1)
            s = t;
        return s;
    };
    std::uint64_t s = close(1);
    for (const char *t = text; *t; ++t) {
        auto c = static_cast<unsigned char>(*t);
        std::uint64_t next = (s & (lit[slot[c]] | one)) << 1 | (s & run) | (c == ' ' ? s & end : 0);
        if (!next)
            return false;
        s = close(next);
    }
    return (s & end) != 0;
}

} // namespace

void *data_buf_alloc(const data_t &owner, std::size_t bytes) {
    if (bytes == 0)
        return nullptr;
    return owner.is_heap() ? hm_alloc(bytes) : eng_new(bytes);
}

void data_buf_free(const data_t &owner, void *buffer) {
    if (!buffer)
        return;
    if (owner.is_heap())
        hm_free(buffer);
    else
        eng_delete(buffer);
}

int host_fixed_size(int host) {
    switch (host) {
    case HOST_NUMERIC:
    case HOST_MONEY: return 20;
    case HOST_SMALLINT: return 2;
    case HOST_INTEGER:
    case HOST_REAL:
    case HOST_DATE: return 4;
    case HOST_FLOAT:
    case HOST_BIGINT: return 8;
    case HOST_TIME: return 6;
    case HOST_TIMESTAMP: return 10;
    case HOST_TINYINT:
    case HOST_BIT: return 1;
    default: return 0;
    }
}

namespace {

// The first '%' or '_' of a pattern, or its terminator.
const char *next_wildcard(const char *p) {
    while (*p && *p != '%' && *p != '_')
        ++p;
    return p;
}

// The first byte after a run of '%'.
const char *past_runs(const char *p) {
    while (*p == '%')
        ++p;
    return p;
}

// Whether the text of n bytes holds the k bytes of middle (k > 0): short texts byte by byte,
// longer ones by the library's search.
bool holds(const char *text, std::size_t n, const char *middle, std::size_t k) {
    constexpr std::size_t BY_BYTE = 64;
    if (k > n)
        return false;
    if (n > BY_BYTE)
        return std::string_view(text, n).find(std::string_view(middle, k)) != std::string_view::npos;
    const char lead = middle[0];
    for (const char *at = text, *end = text + (n - k) + 1; at != end; ++at) {
        if (*at != lead)
            continue;
        std::size_t j = 1;
        while (j < k && at[j] == middle[j])
            ++j;
        if (j == k)
            return true;
    }
    return false;
}

// Any pattern, compiled into tokens and run as a set of states over the text: state i means
// that the first i tokens matched a prefix of the text read so far; state n (all tokens used)
// stays alive on blanks. Out of line: the common patterns take no frame of its token array.
[[gnu::noinline]] bool compiled_match(const char *text, const char *pattern, int escape) {
    std::size_t plen = std::strlen(pattern);
    work_array<std::uint16_t> tok(plen + 1);
    std::size_t n = 0;
    for (std::size_t i = 0; i < plen; ++i) {
        auto c = static_cast<unsigned char>(pattern[i]);
        if (c == escape)
            tok[n++] = i + 1 < plen ? static_cast<unsigned char>(pattern[++i]) : TOK_DEAD;
        else
            tok[n++] = c == '%' ? TOK_RUN : c == '_' ? TOK_ONE : c;
    }
    return n < 64 ? run_word(text, tok.data(), n) : run_array(text, tok.data(), n);
}

} // namespace

bool like_match(const char *text, const char *pattern, int escape) {
    return like_match(text, std::strlen(text), pattern, escape);
}

bool like_match(const char *text, std::size_t length, const char *pattern, int escape) {
    // The common patterns, asked once per row of a scan, go without the compilation: literal
    // bytes followed by runs only (a prefix), or runs around literal bytes (an infix).
    // The patterns are short: they are read byte by byte, without the library's set searches.
    const char *first = next_wildcard(pattern);
    const bool plain_escape = escape < 0 || !std::strchr(pattern, escape);
    if (*first == '%' && plain_escape) {
        const std::size_t lead = static_cast<std::size_t>(first - pattern);
        const char *after = past_runs(first);
        if (!*after) { // the lead bytes, as strncmp compares them (a shorter text ends first)
            for (std::size_t i = 0; i < lead; ++i)
                if (text[i] != pattern[i])
                    return false;
            return true;
        }
        const char *last = next_wildcard(after);
        if (lead == 0 && *last == '%' && !*past_runs(last))
            return holds(text, length, after, static_cast<std::size_t>(last - after));
    }
    return compiled_match(text, pattern, escape);
}

// ----- construction

char_t::char_t(int mode) : data_t(DT_VARCHAR, mode) {}

char_t::char_t(int capacity, int mode) : char_t(DT_VARCHAR, capacity, mode) {}

char_t::char_t(const char *text, int mode) : char_t(DT_VARCHAR, text, mode) {}

char_t::char_t(dtype_id type, int capacity, int mode) : data_t(type, mode) { make_buffer(capacity); }

char_t::char_t(dtype_id type, const char *text, int mode) : data_t(type, mode) {
    if (!text)
        return;
    make_buffer(static_cast<int>(std::strlen(text)));
    if (text_)
        store_text(text, std::strlen(text));
}

char_t::~char_t() {
    data_buf_free(*this, text_);
    text_ = nullptr;
}

void char_t::make_buffer(int capacity) {
    capacity = std::clamp(capacity, 0, 65535);
    text_ = static_cast<char *>(data_buf_alloc(*this, static_cast<std::size_t>(capacity) + 1));
    capacity_ = text_ ? static_cast<std::uint16_t>(capacity) : 0;
    length_ = 0;
}

status_t char_t::store_text(const char *text, std::size_t n) {
    if (text_) {
        n = std::min(n, static_cast<std::size_t>(capacity_));
        std::memmove(text_, text, n);
        if (type() == DT_CHAR)
            std::memset(text_ + n, ' ', capacity_ - n), n = capacity_;
        text_[n] = 0;
        length_ = static_cast<std::uint16_t>(n);
    }
    clear_null();
    return ST_OK;
}

// ----- comparisons

int char_t::cmp_varchar(const data_t &other) const {
    const auto &o = static_cast<const char_t &>(other);
    return compare_text(text_, length_, o.text_, o.length_);
}

// Every CHAR value is a char_t: its text is read in place, as its get_char would give it (no
// buffer reads as empty, at most 901 characters).
int char_t::cmp_char(const data_t &other) const {
    const auto &o = static_cast<const char_t &>(other);
    const bool none = o.is_null() || !o.text_;
    if (!text_)
        return 1;
    return text_order(text_, length_, none ? "" : o.text_, none ? 0 : std::min<std::size_t>(o.length_, TEXT_WORK - 1));
}

int char_t::cmp_binary(const data_t &other) const {
    std::uint8_t mine[BIN_RECORD] = {}, theirs[BIN_RECORD] = {};
    get_binary(mine, sizeof mine);
    other.get_binary(theirs, sizeof theirs);
    std::int16_t r = 0;
    host_compare(HOST_BINARY, sizeof mine, mine, sizeof theirs, theirs, &r);
    return r;
}

#define CHAR_CMP_BY_OTHER(name)                                                                                        \
    int char_t::name(const data_t &other) const { return reversed(other.cmp_varchar(*this)); }
CHAR_CMP_BY_OTHER(cmp_varbinary)
CHAR_CMP_BY_OTHER(cmp_date)
CHAR_CMP_BY_OTHER(cmp_time)
CHAR_CMP_BY_OTHER(cmp_timestamp)
CHAR_CMP_BY_OTHER(cmp_integer)
CHAR_CMP_BY_OTHER(cmp_tinyint)
CHAR_CMP_BY_OTHER(cmp_smallint)
CHAR_CMP_BY_OTHER(cmp_real)
CHAR_CMP_BY_OTHER(cmp_float)
CHAR_CMP_BY_OTHER(cmp_numeric)
CHAR_CMP_BY_OTHER(cmp_money)
CHAR_CMP_BY_OTHER(cmp_bigint)
CHAR_CMP_BY_OTHER(cmp_bit)
#undef CHAR_CMP_BY_OTHER

int char_t::match(const data_t &pattern, const data_t *escape) const {
    if ((pattern.type() != DT_VARCHAR && pattern.type() != DT_CHAR) || pattern.is_null() || is_null())
        return -1;
    int e = -1;
    if (escape) {
        char first[2] = {};
        if (escape->get_char(first, sizeof first) == ST_OK && first[0])
            e = static_cast<unsigned char>(first[0]);
    }
    return like(static_cast<const char_t &>(pattern), e) ? 0 : -1;
}

// ----- host buffers

std::int16_t char_t::data_hostsize() const {
    std::size_t n = text_ ? length_ : 0;
    if (n > HOST_TEXT_MAX)
        err_trace(DTM, "char_t::host_size", "text too long");
    return static_cast<std::int16_t>(n + 1);
}

std::int16_t char_t::data_max_hostsize() const {
    if (capacity_ > HOST_TEXT_MAX)
        err_trace(DTM, "char_t::host_size", "capacity too large");
    return static_cast<std::int16_t>(capacity_ + 1);
}

std::int16_t char_t::precision() const { return static_cast<std::int16_t>(capacity_); }

status_t char_t::get_char(void *buf, int len) const {
    if (len <= 0)
        return ST_OK;
    auto *out = static_cast<char *>(buf);
    std::size_t n = is_null() || !text_ ? 0 : length_;
    n = std::min(n, static_cast<std::size_t>(len - 1));
    std::memmove(out, text_ ? text_ : "", n);
    out[n] = 0;
    return ST_OK;
}

status_t char_t::text_to_host(int host, void *buf, int len) const {
    return host_convert(HOST_TEXT, capacity_, text_ ? text_ : "", " ", host, len, buf);
}

status_t char_t::get_numeric(void *buf, int len) const { return text_to_host(HOST_NUMERIC, buf, len); }
status_t char_t::get_smallint(void *buf, int len) const { return text_to_host(HOST_SMALLINT, buf, len); }
status_t char_t::get_integer(void *buf, int len) const { return text_to_host(HOST_INTEGER, buf, len); }
status_t char_t::get_real(void *buf, int len) const { return text_to_host(HOST_REAL, buf, len); }
status_t char_t::get_double(void *buf, int len) const { return text_to_host(HOST_FLOAT, buf, len); }
status_t char_t::get_date(void *buf, int len) const { return text_to_host(HOST_DATE, buf, len); }
status_t char_t::get_time(void *buf, int len) const { return text_to_host(HOST_TIME, buf, len); }
status_t char_t::get_timestamp(void *buf, int len) const { return text_to_host(HOST_TIMESTAMP, buf, len); }
status_t char_t::get_binary(void *buf, int len) const { return text_to_host(HOST_BINARY, buf, len); }
status_t char_t::get_bigint(void *buf, int len) const { return text_to_host(HOST_BIGINT, buf, len); }
// Range-checked: a number outside -128..127 answers -20052 instead of its low byte.
status_t char_t::get_tinyint(void *buf, int len) const { return text_to_host(HOST_TINYINT, buf, len); }
// Only 0 and 1 pass; any other number answers -20052.
status_t char_t::get_bit(void *buf, int len) const { return text_to_host(HOST_BIT, buf, len); }

status_t char_t::set_char(const void *buf, int len) {
    std::size_t n = len > 0 ? strnlen(static_cast<const char *>(buf), static_cast<std::size_t>(len)) : 0;
    return store_text(static_cast<const char *>(buf), n);
}

// The text is written into a work area of the buffer's full size (capacity + 1) and stored only
// when the conversion succeeds, so a failure leaves the value as it was.
status_t char_t::host_to_text(int host, const void *buf, int len, const char *picture) {
    if (len < host_fixed_size(host))
        return ST_OVERFLOW;
    char work[2048]; // the longest text of a host buffer: 904 bytes as hex digits
    int size = std::min<int>(capacity_ + 1, sizeof work);
    if (status_t st = host_convert(host, len, buf, picture, HOST_TEXT, size, work))
        return st;
    return store_text(work, std::strlen(work));
}

status_t char_t::set_numeric(const void *buf, int len) { return host_to_text(HOST_NUMERIC, buf, len, " "); }
status_t char_t::set_tinyint(const void *buf, int len) { return host_to_text(HOST_TINYINT, buf, len, " "); }
status_t char_t::set_smallint(const void *buf, int len) { return host_to_text(HOST_SMALLINT, buf, len, " "); }
status_t char_t::set_integer(const void *buf, int len) { return host_to_text(HOST_INTEGER, buf, len, " "); }
status_t char_t::set_real(const void *buf, int len) { return host_to_text(HOST_REAL, buf, len, " "); }
status_t char_t::set_double(const void *buf, int len) { return host_to_text(HOST_FLOAT, buf, len, " "); }
status_t char_t::set_date(const void *buf, int len) { return host_to_text(HOST_DATE, buf, len, ""); }
status_t char_t::set_time(const void *buf, int len) { return host_to_text(HOST_TIME, buf, len, ""); }
status_t char_t::set_timestamp(const void *buf, int len) { return host_to_text(HOST_TIMESTAMP, buf, len, ""); }
status_t char_t::set_binary(const void *buf, int len) { return host_to_text(HOST_BINARY, buf, len, ""); }
status_t char_t::set_bigint(const void *buf, int len) { return host_to_text(HOST_BIGINT, buf, len, ""); }

status_t char_t::set_bit(const void *buf, int len) {
    if (len < 1 || capacity_ < 2)
        return ST_OVERFLOW;
    return store_text(*static_cast<const std::uint8_t *>(buf) ? "1" : "0", 1);
}

// ----- arithmetic, copies, print

status_t char_t::add(const data_t &other, data_t *result) const {
    const char *right = static_cast<const char_t &>(other).text_;
    std::string joined = text_ ? text_ : "";
    joined += right ? right : "";
    return result->set_char(joined.c_str(), static_cast<int>(joined.size()) + 1);
}

bool char_t::data_attr(int attribute) const {
    if (attribute == 0)
        return true;
    err_trace(DTM, "char_t::data_attr", "wrong attribute");
    return false;
}

bool fchar_t::data_attr(int attribute) const {
    if (attribute != 0)
        err_trace(DTM, "fchar_t::data_attr", "wrong attribute");
    return false;
}

data_t *char_t::data_dup(bool use_new) const {
    auto *copy = data_new<char_t>(use_new ? 1 : 2, static_cast<int>(capacity_));
    if (!copy || !copy->text_) {
        delete copy;
        err_trace(DTM, "char_t::data_dup", "no mem");
        return nullptr;
    }
    if (!is_null()) {
        if (text_) {
            std::memcpy(copy->text_, text_, capacity_ + 1u);
            copy->length_ = length_;
        }
        copy->clear_null();
    }
    return copy;
}

void char_t::print() const { elog_trace() << (is_null() ? "NULL" : text_ ? text_ : ""); }

// ----- assignments

status_t char_t::assign_varchar(const data_t &src) {
    const auto &o = static_cast<const char_t &>(src);
    return o.text_ ? assign_text(o.text_, o.length_) : assign_text("", 0);
}

status_t char_t::assign_text(const char *text, std::size_t n) { return store_text(text, std::min(n, ASSIGN_CUT)); }

// Every CHAR source is a char_t: its text is taken in place, as its get_char would give it.
status_t char_t::assign_char(const data_t &src) {
    const auto &o = static_cast<const char_t &>(src);
    if (o.is_null() || !o.text_)
        return store_text("", 0);
    return store_text(o.text_, std::min<std::size_t>(o.length_, ASSIGN_CUT));
}

status_t char_t::assign_text_of(const data_t &src, int work_size) {
    char work[TEXT_WORK];
    if (status_t st = src.get_char(work, work_size))
        return st;
    return store_text(work, std::strlen(work));
}

status_t char_t::assign_smallint(const data_t &src) { return assign_text_of(src, TEXT_WORK); }
status_t char_t::assign_integer(const data_t &src) { return assign_text_of(src, TEXT_WORK); }
status_t char_t::assign_tinyint(const data_t &src) { return assign_text_of(src, TEXT_WORK); }
status_t char_t::assign_rowid(const data_t &src) { return assign_text_of(src, TEXT_WORK); }
status_t char_t::assign_time(const data_t &src) { return assign_text_of(src, TEXT_WORK); }
status_t char_t::assign_bigint(const data_t &src) { return assign_text_of(src, WIDE_WORK); }
status_t char_t::assign_timestamp(const data_t &src) { return assign_text_of(src, WIDE_WORK); }
status_t char_t::assign_varbinary(const data_t &src) { return assign_text_of(src, WIDE_WORK); }
status_t char_t::assign_binary(const data_t &src) { return assign_text_of(src, WIDE_WORK); }
status_t char_t::assign_date(const data_t &src) { return assign_text_of(src, DATE_WORK); }

// The number is written into a work area of this value's full size (capacity + 1), so a text
// that fits the capacity is kept whole.
status_t char_t::assign_number_of(const data_t &src) {
    char work[TEXT_WORK];
    int size = std::min<int>(capacity_ + 1, sizeof work);
    if (status_t st = src.get_char(work, size))
        return st;
    if (work[0] == '*')
        return ST_OVERFLOW;
    return store_text(work, std::strlen(work));
}

status_t char_t::assign_real(const data_t &src) { return assign_number_of(src); }
status_t char_t::assign_float(const data_t &src) { return assign_number_of(src); }
status_t char_t::assign_numeric(const data_t &src) { return assign_number_of(src); }
status_t char_t::assign_money(const data_t &src) { return assign_number_of(src); }

status_t char_t::assign_bit(const data_t &src) {
    std::uint8_t bit = 0;
    if (status_t st = src.get_bit(&bit, 1))
        return st;
    if (capacity_ < 2)
        return ST_OVERFLOW;
    return store_text(bit ? "1" : "0", 1);
}
