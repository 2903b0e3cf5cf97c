// The SQL value base class and the type system.
//
//   data_t              base of every SQL value: type, NULL flag, allocation flags, the virtual
//                       interface with the base answers, and the dispatchers
//   compare             comparison dispatcher (type test, then NULL rule, then the class)
//   data_to_host        output dispatcher to a host buffer
//   host_to_data        input dispatcher from a host buffer
//   data_arith          arithmetic dispatcher into a result value chosen by data_result_type
//   data_arith_dispatch data_arith after its in-place step (data_compute has tried that)
//   data_assign         assignment dispatcher
//   data_can_convert    the conversion matrix
//   data_result_type    the result-type table
//   host_to_dtype       host buffer type to the type the dispatchers test
//   fp_check_*          floating-point check around computations
//
// A value is destroyed with delete; its storage is freed by its flags (engine heap, the
// engine's operator new, or not at all for values owned by their holder).
#pragma once

#include "engine/runtime/hostconv.h"
#include "engine/runtime/mem.h"
#include "engine/runtime/status.h"

#include <cstdint>
#include <new>

class tid_hdl_t;

using dtype_id = std::int32_t;
enum : dtype_id {
    DT_NONE = -1,
    DT_VARCHAR = 0,
    DT_CHAR = 1,
    DT_VARBINARY = 2,
    DT_ROWID = 3,
    DT_TINYINT = 4,
    DT_SMALLINT = 5,
    DT_INTEGER = 6,
    DT_REAL = 7,
    DT_FLOAT = 8,
    DT_NUMERIC = 9,
    DT_MONEY = 10,
    DT_DATE = 11,
    DT_TIME = 12,
    DT_TIMESTAMP = 13,
    DT_LVARCHAR = 14,
    DT_LVARBINARY = 15,
    DT_BIGINT = 16,
    DT_BIT = 17,
    DT_BINARY = 18,
};
constexpr int DT_COUNT = 19;

// Arithmetic operators.
enum : int { AR_ADD = 0, AR_SUB = 1, AR_MUL = 2, AR_DIV = 3 };

// Value flags.
enum : std::uint16_t { DF_NULL = 1, DF_HEAP = 2, DF_NEW = 4, DF_OWNED = 8 };

// Host types are host_type_id values (hostconv.h); the dispatchers take them as int so that
// they can refuse any other number.
dtype_id host_to_dtype(int host);

class data_t {
  public:
    data_t(const data_t &) = delete;
    data_t &operator=(const data_t &) = delete;
    virtual ~data_t() = default;

    // Comparisons with an operand of the type the name gives: <0, 0, >0.
    virtual int cmp_varchar(const data_t &other) const;
    virtual int cmp_char(const data_t &other) const;
    virtual int cmp_varbinary(const data_t &other) const;
    virtual int cmp_date(const data_t &other) const;
    virtual int cmp_time(const data_t &other) const;
    virtual int cmp_timestamp(const data_t &other) const;
    virtual int cmp_integer(const data_t &other) const;
    virtual int cmp_tinyint(const data_t &other) const;
    virtual int cmp_smallint(const data_t &other) const;
    virtual int cmp_real(const data_t &other) const;
    virtual int cmp_float(const data_t &other) const;
    virtual int cmp_numeric(const data_t &other) const;
    virtual int cmp_money(const data_t &other) const;
    virtual int cmp_rowid(const data_t &other) const;
    virtual int cmp_bigint(const data_t &other) const;
    virtual int cmp_binary(const data_t &other) const;
    virtual int cmp_bit(const data_t &other) const;

    // LIKE: 0 when this value matches the pattern, -1 when not.
    virtual int match(const data_t &pattern, const data_t *escape) const;
    virtual std::int16_t data_hostsize() const;

    // Writes the value into a host buffer of that form.
    virtual status_t get_char(void *buf, int len) const;
    virtual status_t get_numeric(void *buf, int len) const;
    virtual status_t get_tinyint(void *buf, int len) const;
    virtual status_t get_smallint(void *buf, int len) const;
    virtual status_t get_integer(void *buf, int len) const;
    virtual status_t get_real(void *buf, int len) const;
    virtual status_t get_double(void *buf, int len) const;
    virtual status_t get_date(void *buf, int len) const;
    virtual status_t get_money(void *buf, int len) const;
    virtual status_t get_time(void *buf, int len) const;
    virtual status_t get_timestamp(void *buf, int len) const;
    virtual status_t get_long(void *buf, int len) const;
    virtual status_t get_binary(void *buf, int len) const;
    virtual status_t get_bit(void *buf, int len) const;
    virtual status_t get_bigint(void *buf, int len) const;

    // The input dispatcher; no class replaces it.
    virtual status_t host_to_data(const void *buf, int host, int len);

    // Reads the value from a host buffer of that form; success clears NULL.
    virtual status_t set_char(const void *buf, int len);
    virtual status_t set_numeric(const void *buf, int len);
    virtual status_t set_tinyint(const void *buf, int len);
    virtual status_t set_smallint(const void *buf, int len);
    virtual status_t set_integer(const void *buf, int len);
    virtual status_t set_real(const void *buf, int len);
    virtual status_t set_double(const void *buf, int len);
    virtual status_t set_date(const void *buf, int len);
    virtual status_t set_money(const void *buf, int len);
    virtual status_t set_time(const void *buf, int len);
    virtual status_t set_timestamp(const void *buf, int len);
    virtual status_t set_long(const void *buf, int len);
    virtual status_t set_binary(const void *buf, int len);
    virtual status_t set_bit(const void *buf, int len);
    virtual status_t set_bigint(const void *buf, int len);

    virtual status_t get_tid(tid_hdl_t *tid) const;
    virtual status_t set_tid(const tid_hdl_t *tid);

    // this op other into result (of the type data_result_type gave).
    virtual status_t add(const data_t &other, data_t *result) const;
    virtual status_t subtract(const data_t &other, data_t *result) const;
    virtual status_t multiply(const data_t &other, data_t *result) const;
    virtual status_t divide(const data_t &other, data_t *result) const;

    // Attribute 0: the type has variable size.
    virtual bool data_attr(int attribute) const;
    // An independent copy: operator new (mode 1) when use_new, else the current heap (mode 2).
    virtual data_t *data_dup(bool use_new) const;
    // The value's text, or "NULL", to standard output.
    virtual void print() const = 0;

    // Converts a non-NULL source of the type the name gives into this value; clears NULL.
    virtual status_t assign_varchar(const data_t &src);
    virtual status_t assign_char(const data_t &src);
    virtual status_t assign_smallint(const data_t &src);
    virtual status_t assign_integer(const data_t &src);
    virtual status_t assign_tinyint(const data_t &src);
    virtual status_t assign_real(const data_t &src);
    virtual status_t assign_float(const data_t &src);
    virtual status_t assign_numeric(const data_t &src);
    virtual status_t assign_money(const data_t &src);
    virtual status_t assign_date(const data_t &src);
    virtual status_t assign_time(const data_t &src);
    virtual status_t assign_timestamp(const data_t &src);
    virtual status_t assign_rowid(const data_t &src);
    virtual status_t assign_bigint(const data_t &src);
    virtual status_t assign_varbinary(const data_t &src);
    virtual status_t assign_lvarchar(const data_t &src);
    virtual status_t assign_lvarbinary(const data_t &src);
    virtual status_t assign_bit(const data_t &src);
    virtual status_t assign_binary(const data_t &src);

    virtual std::int16_t data_max_hostsize() const;
    virtual std::int16_t precision() const = 0;
    virtual std::int16_t scale() const = 0;

    // The storage-layer object a row-id or long value works through.
    virtual status_t xec_init_rsshdls();
    virtual status_t xec_clear_rsshdls();

    // Non-virtual operations of every value.
    dtype_id type() const { return dtype_; }
    bool is_null() const { return flags_ & DF_NULL; }
    void set_null() { flags_ |= DF_NULL; }
    void clear_null() { flags_ &= static_cast<std::uint16_t>(~DF_NULL); }
    bool is_heap() const { return flags_ & DF_HEAP; }
    bool is_new() const { return flags_ & DF_NEW; }
    std::uint16_t flags() const { return flags_; }

    bool data_can_convert(dtype_id other) const;
    dtype_id data_result_type(int op, dtype_id other) const;
    int compare(const data_t &other) const;
    status_t data_to_host(void *buf, int host, int len) const;
    status_t data_arith(int op, const data_t &other, data_t *result) const;
    status_t data_arith_dispatch(int op, const data_t &other, data_t *result) const;
    status_t data_assign(const data_t &src);

    // Storage: mode 1 values come from the engine's operator new, mode 2 from the current heap.
    static void *operator new(std::size_t bytes) noexcept { return eng_new(bytes); }
    static void *operator new(std::size_t bytes, on_heap_t) noexcept;
    static void *operator new(std::size_t, void *place) noexcept { return place; }
    // Destroys the value, then frees its storage by its flags.
    static void operator delete(data_t *value, std::destroying_delete_t) noexcept;
    static void operator delete(void *block) noexcept { eng_delete(block); } // failed construction
    static void operator delete(void *block, on_heap_t) noexcept;
    static void operator delete(void *, void *) noexcept {}

  protected:
    // Modes: 0 or 3 owned by the holder, 1 operator new, 2 the current engine heap. A value is
    // born NULL.
    data_t(dtype_id type, int mode);

  private:
    dtype_id dtype_;
    std::uint16_t flags_;
};

// Makes a value in the allocation mode's storage: 1 operator new, 2 the current heap.
template <class T, class... Args>
T *data_new(int mode, Args &&...args) {
    return mode == 2 ? new (on_heap) T(static_cast<Args &&>(args)..., 2) : new T(static_cast<Args &&>(args)..., 1);
}

bool dtype_can_convert(dtype_id receiver, dtype_id other);
dtype_id dtype_result_type(dtype_id receiver, int op, dtype_id other);

void fp_check_begin();
std::uint8_t fp_check_status();
void fp_check_end();
