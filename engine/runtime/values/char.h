// The character value classes, and the storage helpers of the values that own a buffer.
//
//   char_t            VARCHAR: a terminated text in a buffer of capacity + 1 bytes
//   fchar_t           CHAR: the same, every stored text blank-padded to the capacity
//   like_match        the LIKE rules: "%", "_", an escape character, trailing text blanks
//   text_order        the order of two texts as character values compare them
//   data_buf_alloc    a value's own buffer, from the storage its allocation mode names
//   data_buf_free     gives such a buffer back
//   host_fixed_size   bytes a host buffer of a fixed-size host type holds
//
// Texts of other values come and go through host_convert (hostconv.h); a text longer than the
// capacity is cut without a report. A value keeps the length of its text: comparisons, copies
// and host sizes never measure it again.
#pragma once

#include "engine/runtime/values/data.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Zero-filled bytes from the current engine heap for a value on the heap, else from the
// engine's operator new; null when memory runs out or bytes is 0.
void *data_buf_alloc(const data_t &owner, std::size_t bytes);
void data_buf_free(const data_t &owner, void *buffer);

// The record size of a fixed-size host type; 0 for text, binary, the long types and others.
int host_fixed_size(int host);

// LIKE: text against pattern, both terminated. escape is a byte value, or -1 for none. An
// escape character takes the next pattern character literally (at the end of the pattern it
// matches nothing); "%" matches any run, "_" any one character; once the pattern is used up only
// blanks may remain in the text. Time O(text x pattern), no backtracking.
bool like_match(const char *text, const char *pattern, int escape);
// The same for a text of length bytes before its terminator (as a value keeps it, with no zero
// byte inside), which the common patterns then read without measuring it.
bool like_match(const char *text, std::size_t length, const char *pattern, int escape);

// <0, 0, >0 for texts of la and lb characters, the shorter read as padded with blanks: trailing
// blanks never matter ('abc' equals 'abc  '); otherwise the bytes decide (as memcmp orders them),
// so a longer text whose tail has a byte below the blank is the smaller ('ab\t' < 'ab'), which
// keeps the order transitive. Always inline, short texts byte by byte: the comparisons and the
// sorts meet it per row.
[[gnu::always_inline]] inline int text_order(const char *a, std::size_t la, const char *b, std::size_t lb) {
    constexpr std::size_t BY_BYTE = 16; // longer common parts go to memcmp
    const std::size_t n = la < lb ? la : lb;
    if (n > BY_BYTE) {
        if (int c = std::memcmp(a, b, n))
            return c;
    } else {
        for (std::size_t i = 0; i < n; ++i)
            if (a[i] != b[i])
                return static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
    }
    const char *rest = la > lb ? a + n : b + n, *end = la > lb ? a + la : b + lb;
    while (rest < end && *rest == ' ')
        ++rest;
    if (rest == end)
        return 0;
    const int longer = static_cast<unsigned char>(*rest) > ' ' ? 1 : -1;
    return la > lb ? longer : -longer;
}

class char_t : public data_t {
  public:
    // Capacity 0, no buffer; NULL.
    explicit char_t(int mode);
    // A buffer of capacity + 1 bytes (the current heap in mode 2); NULL.
    char_t(int capacity, int mode);
    // Capacity = the text's length, the text copied, not NULL; a null text gives capacity 0,
    // no buffer, NULL.
    char_t(const char *text, int mode);
    ~char_t() override;

    int cmp_varchar(const data_t &other) const override;
    int cmp_char(const data_t &other) const override;
    int cmp_varbinary(const data_t &other) const override;
    int cmp_date(const data_t &other) const override;
    int cmp_time(const data_t &other) const override;
    int cmp_timestamp(const data_t &other) const override;
    int cmp_integer(const data_t &other) const override;
    int cmp_tinyint(const data_t &other) const override;
    int cmp_smallint(const data_t &other) const override;
    int cmp_real(const data_t &other) const override;
    int cmp_float(const data_t &other) const override;
    int cmp_numeric(const data_t &other) const override;
    int cmp_money(const data_t &other) const override;
    int cmp_bigint(const data_t &other) const override;
    int cmp_binary(const data_t &other) const override;
    int cmp_bit(const data_t &other) const override;

    int match(const data_t &pattern, const data_t *escape) const override;
    // match's answer for a text pattern, both values not NULL, and an escape byte (or -1): a
    // value without a buffer matches only a pattern without one. Inline: LIKE meets it per row.
    bool like(const char_t &pattern, int escape) const {
        if (!text_ || !pattern.text_)
            return !text_ && !pattern.text_;
        return like_match(text_, length_, pattern.text_, escape);
    }
    std::int16_t data_hostsize() const override;

    status_t get_char(void *buf, int len) const override;
    status_t get_numeric(void *buf, int len) const override;
    status_t get_tinyint(void *buf, int len) const override;
    status_t get_smallint(void *buf, int len) const override;
    status_t get_integer(void *buf, int len) const override;
    status_t get_real(void *buf, int len) const override;
    status_t get_double(void *buf, int len) const override;
    status_t get_date(void *buf, int len) const override;
    status_t get_time(void *buf, int len) const override;
    status_t get_timestamp(void *buf, int len) const override;
    status_t get_binary(void *buf, int len) const override;
    status_t get_bit(void *buf, int len) const override;
    status_t get_bigint(void *buf, int len) const override;

    status_t set_char(const void *buf, int len) override;
    status_t set_numeric(const void *buf, int len) override;
    status_t set_tinyint(const void *buf, int len) override;
    status_t set_smallint(const void *buf, int len) override;
    status_t set_integer(const void *buf, int len) override;
    status_t set_real(const void *buf, int len) override;
    status_t set_double(const void *buf, int len) override;
    status_t set_date(const void *buf, int len) override;
    status_t set_time(const void *buf, int len) override;
    status_t set_timestamp(const void *buf, int len) override;
    status_t set_binary(const void *buf, int len) override;
    status_t set_bit(const void *buf, int len) override;
    status_t set_bigint(const void *buf, int len) override;

    // Concatenation: this text, then the other's, into the character result (cut to it).
    status_t add(const data_t &other, data_t *result) const override;

    bool data_attr(int attribute) const override;
    // Always a VARCHAR of the same capacity (also for a CHAR value).
    data_t *data_dup(bool use_new) const override;
    void print() const override;

    status_t assign_varchar(const data_t &src) override;
    status_t assign_char(const data_t &src) override;
    status_t assign_smallint(const data_t &src) override;
    status_t assign_integer(const data_t &src) override;
    status_t assign_tinyint(const data_t &src) override;
    status_t assign_real(const data_t &src) override;
    status_t assign_float(const data_t &src) override;
    status_t assign_numeric(const data_t &src) override;
    status_t assign_money(const data_t &src) override;
    status_t assign_date(const data_t &src) override;
    status_t assign_time(const data_t &src) override;
    status_t assign_timestamp(const data_t &src) override;
    status_t assign_rowid(const data_t &src) override;
    status_t assign_bigint(const data_t &src) override;
    status_t assign_varbinary(const data_t &src) override;
    status_t assign_bit(const data_t &src) override;
    status_t assign_binary(const data_t &src) override;

    std::int16_t data_max_hostsize() const override;
    std::int16_t precision() const override;
    std::int16_t scale() const override { return 0; }

    // The text, or null when the value has no buffer; its length without the terminator.
    const char *text() const { return text_; }
    std::size_t length() const { return length_; }
    int capacity() const { return capacity_; }

    // Stores n characters of text (cut to the capacity; a CHAR pads with blanks) and clears NULL.
    status_t store_text(const char *text, std::size_t n);
    // What store_text does with the bytes of n UTF-16 units, narrowed straight into the buffer,
    // for a VARCHAR that holds them all when each is an ASCII character other than NUL; false,
    // and nothing stored, otherwise. In line: a document's texts come as such units, per row.
    [[gnu::always_inline]] bool store_ascii(const char16_t *units, std::size_t n) {
        if (type() != DT_VARCHAR || !text_ || n > capacity_)
            return false;
        // Each unit in 1 .. 0x7F, by a loop that may leave early: a short text passes it without
        // the set-up of a vector loop.
        for (std::size_t i = 0; i < n; ++i)
            if (units[i] - 1u >= 0x7Fu)
                return false;
        char *to = text_; // read once: a byte stored may alias the pointer
        for (std::size_t i = 0; i < n; ++i)
            to[i] = static_cast<char>(units[i]);
        to[n] = 0;
        length_ = static_cast<std::uint16_t>(n);
        clear_null();
        return true;
    }
    // The assignment from a VARCHAR value of that text: as store_text, at most 900 characters.
    status_t assign_text(const char *text, std::size_t n);

  protected:
    char_t(dtype_id type, int capacity, int mode);
    char_t(dtype_id type, const char *text, int mode);

  private:
    void make_buffer(int capacity);
    // The text converted into a host form.
    status_t text_to_host(int host, void *buf, int len) const;
    // A host buffer converted to text, stored only when the conversion succeeds.
    status_t host_to_text(int host, const void *buf, int len, const char *picture);
    // The source's text (its get_char into work bytes), stored.
    status_t assign_text_of(const data_t &src, int work);
    // A number's text; one that comes back as stars does not fit: -20052.
    status_t assign_number_of(const data_t &src);
    // The other's own comparison with this text, its sign reversed.
    int reversed(int answer) const { return answer > 0 ? -1 : answer < 0 ? 1 : 0; }

    std::uint16_t capacity_ = 0;
    std::uint16_t length_ = 0; // of the stored text, kept by every store
    char *text_ = nullptr;
};

class fchar_t : public char_t {
  public:
    fchar_t(int capacity, int mode) : char_t(DT_CHAR, capacity, mode) {}
    fchar_t(const char *text, int mode) : char_t(DT_CHAR, text, mode) {}

    bool data_attr(int attribute) const override;
};
