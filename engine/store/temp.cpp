// The in-memory temporary tables and their indexes, with the handles that reach them.
#include "engine/store/temp.h"

#include "engine/runtime/lists.h"
#include "engine/runtime/values/char.h"
#include "engine/runtime/values/data.h"
#include "engine/runtime/values/fldl_val.h"
#include "engine/runtime/values/float.h"
#include "engine/runtime/values/integer.h"
#include "engine/runtime/values/numval.h"
#include "engine/runtime/values/rowid.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>

namespace {

// Order of two stored values; a missing value (never inserted) is NULL, which sorts first.
int value_order(const data_t *a, const data_t *b) {
    bool a_null = !a || a->is_null(), b_null = !b || b->is_null();
    if (a_null || b_null)
        return a_null == b_null ? 0 : a_null ? -1 : 1;
    int c = a->compare(*b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

struct key_part_t {
    int column; // position in the table's columns
    bool descending;
};

// Told by the address of the type information, as the value classes tell theirs (a class told
// apart from its own only takes the general way): asked for every value stored or compared.
template <class T>
bool is_exactly(const data_t &v) {
    return &typeid(v) == &typeid(T);
}

// A value of a number type as the double it compares as; false for other types, NaN and the
// infinities (whose comparisons are not an order), which sort as values. Asked on every probe:
// an integer, the common join key, is read without the host conversion.
bool number_key(const data_t *v, double *out) {
    if (is_exactly<integer_t>(*v)) {
        *out = static_cast<const integer_t *>(v)->value();
        return true;
    }
    switch (v->type()) {
    case DT_TINYINT:
    case DT_SMALLINT:
    case DT_INTEGER:
    case DT_REAL:
    case DT_FLOAT: break;
    default: return false;
    }
    return v->get_double(out, sizeof *out) == ST_OK && std::isfinite(*out);
}

// A number key (NaN for NULL) as a double whose plain ascending order is the index's order:
// NULL below every number, as -infinity (no number key is infinite), and the whole order
// negated for a descending key (NULL then last).
double order_key(double number, bool descending) {
    const double key = std::isnan(number) ? -INFINITY : number;
    return descending ? -key : key;
}

// The entries of one order key in a number index: its first position and how many.
struct key_run_t {
    double key;
    int from;
    int count; // 0: an empty slot
};

// A stored value. Values of the common classes are kept in the cell (a text in the table's text
// store), as the copy that data_dup would make holds them; a value of any other class is kept as
// its copy. A value-initialised (zero) cell is ABSENT; the type stays trivial, so that rows are
// made and moved as plain bytes.
struct tmp_cell_t {
    enum kind_t : std::uint8_t { ABSENT, NUL, I16, I32, F64, TEXT, TID, COPY };
    kind_t kind;  // ABSENT: never inserted
    bool has_tid; // TID: the value holds a row id object
    // NUL: the copy's type; TEXT: the text value's capacity; TID: the table word.
    std::int32_t aux;
    union {
        std::int32_t i;
        double d;
        struct {
            std::size_t at;
            std::uint32_t size;
        } text;
        std::int32_t parts[4];
        data_t *copy;
    };
};
static_assert(std::is_trivial_v<tmp_cell_t>);

// The cell kind that keeps a value of this class: COPY for every other class.
tmp_cell_t::kind_t cell_kind(const data_t &v) {
    switch (v.type()) {
    case DT_SMALLINT: return is_exactly<smallint_t>(v) ? tmp_cell_t::I16 : tmp_cell_t::COPY;
    case DT_INTEGER: return is_exactly<integer_t>(v) ? tmp_cell_t::I32 : tmp_cell_t::COPY;
    case DT_FLOAT: return is_exactly<dbl_t>(v) ? tmp_cell_t::F64 : tmp_cell_t::COPY;
    case DT_VARCHAR: return is_exactly<char_t>(v) ? tmp_cell_t::TEXT : tmp_cell_t::COPY;
    case DT_CHAR: return is_exactly<fchar_t>(v) ? tmp_cell_t::TEXT : tmp_cell_t::COPY;
    case DT_ROWID: return is_exactly<data_tid_t>(v) ? tmp_cell_t::TID : tmp_cell_t::COPY;
    default: return tmp_cell_t::COPY;
    }
}

tid_hdl_t tid_of(const tmp_cell_t &c) { return {c.parts[0], c.parts[1], c.parts[2], c.parts[3]}; }

// A kept value made again as a value of its class, for the operations without a fast form;
// null for NULL. The text is a TEXT cell's.
class tmp_view_t {
  public:
    tmp_view_t(const tmp_cell_t &c, const char *text) {
        switch (c.kind) {
        case tmp_cell_t::I16: value_ = &made_.emplace<smallint_t>(static_cast<std::int16_t>(c.i), 0); break;
        case tmp_cell_t::I32: value_ = &made_.emplace<integer_t>(c.i, 0); break;
        case tmp_cell_t::F64: value_ = &made_.emplace<dbl_t>(c.d, 0); break;
        case tmp_cell_t::TEXT: {
            auto &made = made_.emplace<char_t>(int{c.aux}, 0);
            made.store_text(text, c.text.size);
            value_ = &made;
            break;
        }
        case tmp_cell_t::TID:
            if (c.has_tid) {
                const tid_hdl_t tid = tid_of(c);
                value_ = &made_.emplace<data_tid_t>(&tid, int{c.aux}, 0);
            } else {
                auto &rowid = made_.emplace<data_tid_t>(int{c.aux}, 0);
                rowid.clear_null();
                value_ = &rowid;
            }
            break;
        case tmp_cell_t::COPY: value_ = c.copy; break;
        default: break;
        }
    }
    const data_t *value() const { return value_; }

  private:
    std::variant<std::monostate, smallint_t, integer_t, dbl_t, char_t, data_tid_t> made_;
    const data_t *value_ = nullptr;
};

// The order of two row ids, as the row-id class compares them.
int rowid_order(const tmp_cell_t &a, const tmp_cell_t &b) {
    if (a.aux != b.aux) // another table's row id
        return -1;
    if (!a.has_tid || !b.has_tid)
        return a.has_tid == b.has_tid ? 0 : 1;
    return tid_of(a).equal(tid_of(b)) ? 0 : 1;
}

// A number key (NaN for NULL, which no number key is) as a word whose unsigned order is the one
// value_order gives: NULL lowest, -0 equal to 0.
std::uint64_t ordered_word(double d) {
    if (std::isnan(d))
        return 0;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(d == 0 ? 0.0 : d);
    return bits >> 63 ? ~bits : bits | std::uint64_t{1} << 63;
}

struct ordered_key_t {
    std::uint64_t word;
    int row;
};

// A stable sort by the words. Keys that arrive in order (a class scan on its object ids, rows
// read back from a sorted table) are left as they came, without a pass of their bytes.
void sort_by_words(std::vector<ordered_key_t> &keys) {
    if (std::ranges::is_sorted(keys, {}, &ordered_key_t::word))
        return;
    std::vector<std::array<std::size_t, 256>> counts(8);
    for (const ordered_key_t &k : keys)
        for (int b = 0; b < 8; ++b)
            ++counts[static_cast<std::size_t>(b)][k.word >> (8 * b) & 255];
    std::vector<ordered_key_t> other(keys.size());
    for (int b = 0; b < 8; ++b) {
        auto &count = counts[static_cast<std::size_t>(b)];
        if (count[keys[0].word >> (8 * b) & 255] == keys.size())
            continue; // every key has this byte
        std::size_t at = 0;
        for (std::size_t &c : count)
            at += std::exchange(c, at);
        for (const ordered_key_t &k : keys)
            other[count[k.word >> (8 * b) & 255]++] = k;
        keys.swap(other);
    }
}

struct tmp_index_t {
    int id;
    char method;
    std::vector<key_part_t> keys;
    std::vector<int> entries; // row numbers in key order, ties in row order
    // One key column of numbers only: each entry's order key, so that probes compare no values.
    bool by_number = false;
    std::vector<double> numbers; // parallel to entries
    // The runs of equal keys by hash, for equality probes of a number index that does not
    // change between them: made once the probes since the last change have searched about as
    // many keys as making it reads, dropped by the next change.
    mutable std::vector<key_run_t> runs;
    mutable std::size_t probes = 0; // equality probes since the last change
};

// The entries changed: the runs no longer hold.
void index_changed(tmp_index_t &index) {
    index.runs.clear();
    index.probes = 0;
}

// Whole keys keep their neighbours near (probes in key order read along the table), their high
// bits folded in so that multiples of a large power of two still spread; other keys are mixed.
std::size_t run_slot(double key, std::size_t mask) {
    std::uint64_t bits = 0;
    if (key == std::trunc(key) && std::fabs(key) < 0x1p62) {
        bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(key)); // -0 is 0
        bits ^= (bits >> 16) ^ (bits >> 32) ^ (bits >> 48);
    } else {
        std::memcpy(&bits, &key, sizeof bits);
        bits *= 0x9e3779b97f4a7c15ull;
        bits ^= bits >> 29;
    }
    return static_cast<std::size_t>(bits) & mask;
}

// A table of at most half-used slots, each run in the first free slot from its hash on.
void make_runs(const tmp_index_t &index) {
    const std::vector<double> &n = index.numbers;
    std::size_t size = 16;
    while (size < 2 * n.size())
        size *= 2;
    index.runs.assign(size, key_run_t{0, 0, 0});
    for (std::size_t i = 0, j = 0; i < n.size(); i = j) {
        for (j = i + 1; j < n.size() && n[j] == n[i]; ++j) {
        }
        std::size_t at = run_slot(n[i], size - 1);
        while (index.runs[at].count)
            at = (at + 1) & (size - 1);
        index.runs[at] = key_run_t{n[i], static_cast<int>(i), static_cast<int>(j - i)};
    }
}

// The run of an order key (count 0 when there is none), or false while a binary search is
// still the cheaper answer.
bool hashed_run(const tmp_index_t &index, double key, key_run_t *run) {
    if (index.runs.empty()) {
        if (++index.probes * 16 < index.numbers.size())
            return false;
        make_runs(index);
    }
    const std::size_t mask = index.runs.size() - 1;
    for (std::size_t at = run_slot(key, mask);; at = (at + 1) & mask) {
        const key_run_t &r = index.runs[at];
        if (r.count == 0 || r.key == key) {
            *run = r;
            return true;
        }
    }
}

// The rows of a table kept distinct on key columns: a set of the rows inserted, by a hash of
// their keys that agrees with cell_order (equal keys hash alike). It keeps watch over what it
// saves: once most rows have been new, or a key is of a class it cannot hash, it gives up and
// the table takes every row (its reader removes the duplicates left).
struct tmp_distinct_t {
    static constexpr std::size_t CHECK_EVERY = 4096; // rows between checks of the savings
    enum key_class_t : std::uint8_t { NONE, NUMBER, TEXT };

    bool on = false;
    bool stale = false; // rows were deleted or changed: the set starts again at the next insert
    std::vector<key_part_t> keys;
    std::vector<key_class_t> classes;  // per key: the class of its values seen so far
    std::vector<int> slots;            // row numbers, -1 free; at most half used
    std::vector<std::uint64_t> hashes; // parallel to slots
    std::vector<const data_t *> probe; // the key values of the row being inserted
    std::size_t rows = 0;              // rows in the set
    std::size_t offered = 0;           // inserts asked since the set was (re)started

    void stop() {
        on = false;
        slots = {};
        hashes = {};
    }
    // Whether the set saves too little, asked at each insert: on the way to the first check
    // (nearly every key new until then) and at each check (most keys new).
    bool costly() const {
        if (offered % CHECK_EVERY == 0)
            return rows * 2 > offered;
        const bool early = offered == CHECK_EVERY / 8 || offered == CHECK_EVERY / 4 || offered == CHECK_EVERY / 2;
        return early && rows * 10 > offered * 9;
    }
    void restart() {
        std::fill(slots.begin(), slots.end(), -1);
        rows = offered = 0;
        stale = false;
    }
};

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h * 0xff51afd7ed558ccdull;
}

// The slot a hash starts its probe at. The product mix makes has its low bits from the low bits
// of the words only, and a whole number's word has them all zero: its high bits are folded down
// first, or the keys of one range would pile up in a few slots.
std::size_t distinct_slot(std::uint64_t hash, std::size_t mask) {
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ull;
    hash ^= hash >> 33;
    return static_cast<std::size_t>(hash) & mask;
}

// A column-value list read in place as (column, value) pairs: the handles pass one on every row,
// which a copy into a vector of pairs would cost each time.
class fv_view_t {
  public:
    explicit fv_view_t(const fldl_val_t *list) : list_(list), size_(list ? list->count() : 0) {}

    class iterator {
      public:
        iterator(const fldl_val_t *list, int at) : list_(list), at_(at) {}
        sm_field_t operator*() const {
            const fv_item_t *it = list_->item(at_);
            return {it->fv_field, it->value};
        }
        iterator &operator++() {
            ++at_;
            return *this;
        }
        bool operator!=(const iterator &other) const { return at_ != other.at_; }

      private:
        const fldl_val_t *list_;
        int at_;
    };
    iterator begin() const { return {list_, 0}; }
    iterator end() const { return {list_, size_}; }

  private:
    const fldl_val_t *list_;
    int size_;
};

} // namespace

// The row storage of the last tables that went, kept empty for the next tables: a sort or a
// dynamic index fills a new table on each run, and a plan may hold a few of them, each of which
// would otherwise grow its vectors (and copy them) from nothing.
template <class T>
struct tmp_kept_t {
    static constexpr std::size_t MOST_BYTES = std::size_t{16} << 20; // per vector
    static constexpr std::size_t MOST = 4;                           // vectors kept
    static constexpr std::size_t MOST_KEPT = std::size_t{32} << 20;  // their bytes together
    std::vector<std::vector<T>> kept;                                // by capacity, smallest first

    // The largest kept vector becomes mine.
    void take(std::vector<T> &mine) {
        if (kept.empty())
            return;
        mine.swap(kept.back());
        kept.pop_back();
    }
    // Mine, emptied, is kept when it is not too large; the smallest kept ones go while too many
    // are kept (mine too when it is the smallest).
    void give(std::vector<T> &mine) {
        const std::size_t capacity = mine.capacity();
        if (capacity == 0 || capacity * sizeof(T) > MOST_BYTES)
            return;
        mine.clear();
        auto at = std::find_if(kept.begin(), kept.end(),
                               [&](const std::vector<T> &v) { return v.capacity() > capacity; });
        kept.emplace(at)->swap(mine);
        std::size_t bytes = 0;
        for (const std::vector<T> &v : kept)
            bytes += v.capacity() * sizeof(T);
        for (; kept.size() > MOST || bytes > MOST_KEPT; kept.erase(kept.begin()))
            bytes -= kept.front().capacity() * sizeof(T);
    }
};

struct tmp_spare_t {
    tmp_kept_t<tmp_cell_t> cells;
    tmp_kept_t<char> texts;
    tmp_kept_t<char> live;
    tmp_kept_t<int> order;
};

class tmp_table_t {
  public:
    explicit tmp_table_t(std::shared_ptr<tmp_spare_t> spare) : spare_(std::move(spare)) {
        if (spare_) {
            spare_->cells.take(cells_);
            spare_->texts.take(texts_);
            spare_->live.take(live_);
            spare_->order.take(order_);
        }
    }
    ~tmp_table_t() {
        for (tmp_cell_t &c : cells_)
            if (c.kind == tmp_cell_t::COPY)
                delete c.copy;
        if (spare_) {
            spare_->cells.give(cells_);
            spare_->texts.give(texts_);
            spare_->live.give(live_);
            spare_->order.give(order_);
        }
    }
    tmp_table_t(const tmp_table_t &) = delete;
    tmp_table_t &operator=(const tmp_table_t &) = delete;

    int id = 0;
    bool dropped = false;
    std::vector<int> fldnos; // field number of each column

    // From now on an insert whose values of the key columns equal those of a row inserted before
    // adds no row; *row names that row instead. A table without key columns takes every row.
    status_t set_distinct(const keydesc_t *keys);
    status_t insert(fv_view_t values, int *row);
    status_t remove(int row);
    status_t update(int row, fv_view_t values);
    status_t fill(int row, fv_view_t fields) const;
    status_t sort(const keydesc_t *keys);
    bool sort_by_number(const key_part_t &key);
    bool sort_by_slots(const key_part_t &key);
    bool sort_by_text(const std::vector<key_part_t> &parts);
    // A TEXT cell's first eight bytes padded with blanks, the first byte highest.
    std::uint64_t text_word(const tmp_cell_t &c) const;
    status_t add_index(const keydesc_t *keys, std::int16_t *index_id);
    status_t drop_index(int index_id);
    tmp_index_t *index(int index_id);
    // Replaces *found by the row numbers of the entries that qualify (its storage is reused).
    void search(const tmp_index_t &index, int kind, std::span<const sm_field_t> probe, std::vector<int> *found) const;
    void index_add(tmp_index_t &index, int row);
    void index_remove(tmp_index_t &index, int row);

    bool live(int row) const { return row >= 0 && row < rows() && live_[static_cast<std::size_t>(row)]; }
    // The row that a row id of this table names, or -1.
    int row_of(const tid_hdl_t *tid) const {
        return tid && tid->part(0) == id && live(tid->part(1)) ? tid->part(1) : -1;
    }
    // The scan order's entry at, skipping deleted rows: the row number, or -1 past the end.
    int next_in_order(std::size_t *at) const {
        while (*at < order_.size()) {
            int row = order_[(*at)++];
            if (!deleted_ || live(row)) {
                prefetch(*at);
                return row;
            }
        }
        return -1;
    }

  private:
    int column_of(int fldno) const {
        if (fldno >= 0 && static_cast<std::size_t>(fldno) < fldnos.size() &&
            fldnos[static_cast<std::size_t>(fldno)] == fldno)
            return fldno; // the usual numbering
        for (std::size_t i = 0; i < fldnos.size(); ++i)
            if (fldnos[i] == fldno)
                return static_cast<int>(i);
        return -1;
    }
    status_t key_parts(const keydesc_t *keys, std::vector<key_part_t> *parts) const;
    // Order of two rows by the key parts, then by row number.
    int row_order(const std::vector<key_part_t> &keys, int a, int b) const;
    int probe_order(const std::vector<key_part_t> &keys, int row, std::span<const sm_field_t> probe) const;
    // A row's value of a column as a number key: NaN for NULL; false when it is no number.
    bool row_number(int row, int column, double *out) const;
    bool index_by_number(tmp_index_t &index);
    bool search_by_number(const tmp_index_t &index, int kind, const data_t *probe, std::vector<int> *found) const;
    int rows() const { return static_cast<int>(live_.size()); }
    tmp_cell_t *cells_of(int row) { return cells_.data() + static_cast<std::size_t>(row) * fldnos.size(); }
    const tmp_cell_t *cells_of(int row) const { return cells_.data() + static_cast<std::size_t>(row) * fldnos.size(); }
    const tmp_cell_t &cell(int row, int column) const { return cells_of(row)[column]; }
    // A store that holds only empty texts may have no storage: those read as "".
    const char *text_of(const tmp_cell_t &c) const { return texts_.empty() ? "" : texts_.data() + c.text.at; }
    tmp_view_t view_of(const tmp_cell_t &c) const {
        return tmp_view_t(c, c.kind == tmp_cell_t::TEXT ? text_of(c) : nullptr);
    }
    // A scan reads rows in sort order, all over the cells: the cells of a row a few entries on,
    // and the texts of a nearer one, are asked for early. Always inline: the compiler takes a
    // call of its own for one that does nothing and drops it.
    [[gnu::always_inline]] void prefetch(std::size_t at) const {
        constexpr std::size_t CELLS_AHEAD = 16, TEXTS_AHEAD = 4;
        const std::size_t width = fldnos.size() * sizeof(tmp_cell_t);
        if (at + CELLS_AHEAD < order_.size()) {
            const char *p = reinterpret_cast<const char *>(cells_of(order_[at + CELLS_AHEAD]));
            for (std::size_t off = 0; off < width; off += 64)
                __builtin_prefetch(p + off);
        }
        if (at + TEXTS_AHEAD < order_.size() && !texts_.empty()) {
            const tmp_cell_t *cells = cells_of(order_[at + TEXTS_AHEAD]);
            for (std::size_t i = 0; i < fldnos.size(); ++i)
                if (cells[i].kind == tmp_cell_t::TEXT)
                    __builtin_prefetch(text_of(cells[i]));
        }
    }

    status_t set_values(tmp_cell_t *row, fv_view_t values);
    // The row of the distinct set whose keys equal those of the values, or -1 with *hash the
    // values' hash for taking their row into the set (or the set given up).
    int repeated(fv_view_t values, std::uint64_t *hash);
    // A hash of key values that equal keys share; false for a value the set cannot hash.
    bool distinct_hash(std::span<const data_t *const> keys, std::uint64_t *out);
    void add_distinct(int row, std::uint64_t hash);
    void grow_distinct();
    // Keeps the value (null: none) in the cell, in place of what it held.
    status_t keep(tmp_cell_t &c, const data_t *v);
    void release(tmp_cell_t &c);
    void release_row(int row);
    // Gives back the text store's space of texts no cell holds, once it is most of the store.
    void tidy_texts();
    // Assigns the kept value to a value, as data_assign from its copy does.
    status_t fill_value(const tmp_cell_t &c, data_t &to) const;
    // value_order of two kept values, and of a kept value and another value.
    int cell_order(const tmp_cell_t &a, const tmp_cell_t &b) const;
    int cell_order(const tmp_cell_t &a, const data_t *b) const;

    std::vector<tmp_cell_t> cells_; // by row number, one per column; a deleted row holds nothing
    std::vector<char> texts_;       // the texts of the TEXT cells
    std::size_t dead_texts_ = 0;    // bytes of texts_ that no cell holds
    std::vector<char> live_;        // by row number
    std::size_t deleted_ = 0;       // rows deleted
    std::vector<int> order_;        // the scan order
    std::vector<tmp_index_t> indexes_;
    int next_index_ = 1;
    tmp_distinct_t distinct_;
    std::shared_ptr<tmp_spare_t> spare_;
};

// ---- Rows ----

status_t tmp_table_t::keep(tmp_cell_t &c, const data_t *v) {
    release(c);
    if (!v)
        return ST_OK;
    const tmp_cell_t::kind_t kind = cell_kind(*v);
    if (kind != tmp_cell_t::COPY && v->is_null()) {
        c.kind = tmp_cell_t::NUL;
        c.aux = kind == tmp_cell_t::TEXT ? DT_VARCHAR : v->type(); // a text's copy is a VARCHAR
        return ST_OK;
    }
    switch (kind) {
    case tmp_cell_t::I16: c.i = static_cast<const smallint_t *>(v)->value(); break;
    case tmp_cell_t::I32: c.i = static_cast<const integer_t *>(v)->value(); break;
    case tmp_cell_t::F64: c.d = static_cast<const dbl_t *>(v)->value(); break;
    case tmp_cell_t::TEXT: {
        const auto *text = static_cast<const char_t *>(v);
        const char *p = text->text() ? text->text() : "";
        const std::size_t n = text->text() ? text->length() : 0;
        c.aux = text->capacity();
        c.text = {texts_.size(), static_cast<std::uint32_t>(n)};
        texts_.insert(texts_.end(), p, p + n);
        break;
    }
    case tmp_cell_t::TID: {
        const auto *rowid = static_cast<const data_tid_t *>(v);
        c.aux = rowid->table();
        c.has_tid = rowid->tid() != nullptr;
        for (int k = 0; k < 4; ++k)
            c.parts[k] = c.has_tid ? rowid->tid()->part(k) : 0;
        break;
    }
    default:
        if (!(c.copy = v->data_dup(true)))
            return ST_NOMEM;
        break;
    }
    c.kind = kind;
    return ST_OK;
}

void tmp_table_t::release(tmp_cell_t &c) {
    if (c.kind == tmp_cell_t::COPY)
        delete c.copy;
    else if (c.kind == tmp_cell_t::TEXT)
        dead_texts_ += c.text.size;
    c = tmp_cell_t{};
}

void tmp_table_t::release_row(int row) {
    tmp_cell_t *cells = cells_of(row);
    for (std::size_t i = 0; i < fldnos.size(); ++i)
        release(cells[i]);
}

void tmp_table_t::tidy_texts() {
    if (dead_texts_ < 65536 || dead_texts_ < texts_.size() / 2)
        return;
    std::vector<char> kept;
    kept.reserve(texts_.size() - dead_texts_);
    for (tmp_cell_t &c : cells_)
        if (c.kind == tmp_cell_t::TEXT) {
            const char *p = text_of(c);
            c.text.at = kept.size();
            kept.insert(kept.end(), p, p + c.text.size);
        }
    texts_.swap(kept);
    dead_texts_ = 0;
}

status_t tmp_table_t::set_values(tmp_cell_t *row, fv_view_t values) {
    for (const sm_field_t &f : values) {
        int column = column_of(f.column);
        if (column < 0)
            return SM_NO_COLUMN;
        if (status_t st = keep(row[column], f.value); st != ST_OK)
            return st;
    }
    return ST_OK;
}

status_t tmp_table_t::insert(fv_view_t values, int *row) {
    std::uint64_t hash = 0;
    if (distinct_.on)
        if (const int same = repeated(values, &hash); same >= 0) {
            *row = same;
            return ST_OK;
        }
    const int n = rows();
    cells_.resize(cells_.size() + fldnos.size());
    live_.push_back(1);
    if (status_t st = set_values(cells_of(n), values); st != ST_OK) {
        release_row(n);
        cells_.resize(cells_.size() - fldnos.size());
        live_.pop_back();
        return st;
    }
    if (distinct_.on)
        add_distinct(n, hash);
    order_.push_back(n);
    for (auto &index : indexes_)
        index_add(index, n);
    *row = n;
    return ST_OK;
}

status_t tmp_table_t::remove(int row) {
    distinct_.stale = distinct_.on;
    for (auto &index : indexes_)
        index_remove(index, row);
    release_row(row);
    live_[static_cast<std::size_t>(row)] = 0;
    ++deleted_;
    tidy_texts();
    return ST_OK;
}

status_t tmp_table_t::update(int row, fv_view_t values) {
    distinct_.stale = distinct_.on;
    for (auto &index : indexes_)
        index_remove(index, row);
    status_t st = set_values(cells_of(row), values);
    for (auto &index : indexes_)
        index_add(index, row);
    tidy_texts();
    return st;
}

status_t tmp_table_t::fill_value(const tmp_cell_t &c, data_t &to) const {
    switch (c.kind) {
    case tmp_cell_t::ABSENT: to.set_null(); return ST_OK;
    case tmp_cell_t::NUL:
        if (!to.data_can_convert(c.aux))
            return ST_INCONSISTENT;
        to.set_null();
        return ST_OK;
    case tmp_cell_t::I16:
        if (is_exactly<smallint_t>(to))
            return static_cast<smallint_t &>(to).store(static_cast<std::int16_t>(c.i));
        break;
    case tmp_cell_t::I32:
        if (is_exactly<integer_t>(to))
            return static_cast<integer_t &>(to).store(c.i);
        break;
    case tmp_cell_t::F64:
        if (is_exactly<dbl_t>(to))
            return static_cast<dbl_t &>(to).store(c.d);
        break;
    case tmp_cell_t::TEXT:
        if (is_exactly<char_t>(to) || is_exactly<fchar_t>(to))
            return static_cast<char_t &>(to).assign_text(text_of(c), c.text.size);
        break;
    case tmp_cell_t::TID:
        if (is_exactly<data_tid_t>(to)) {
            auto &rowid = static_cast<data_tid_t &>(to);
            if (c.aux != rowid.table() || !c.has_tid)
                return ST_BAD_ROWID;
            const tid_hdl_t tid = tid_of(c);
            return rowid.set_tid(&tid);
        }
        break;
    case tmp_cell_t::COPY: return to.data_assign(*c.copy);
    }
    const tmp_view_t view = view_of(c);
    return to.data_assign(*view.value());
}

status_t tmp_table_t::fill(int row, fv_view_t fields) const {
    const tmp_cell_t *cells = cells_of(row);
    for (const sm_field_t &f : fields) {
        int column = column_of(f.column);
        if (column < 0 || !f.value)
            continue;
        if (status_t st = fill_value(cells[column], *f.value); st != ST_OK)
            return st;
    }
    return ST_OK;
}

// ---- Distinct rows ----

status_t tmp_table_t::set_distinct(const keydesc_t *keys) {
    std::vector<key_part_t> parts;
    if (status_t st = key_parts(keys, &parts); st != ST_OK)
        return st;
    distinct_.stop();
    if (parts.empty())
        return ST_OK;
    distinct_.on = true;
    distinct_.classes.assign(parts.size(), tmp_distinct_t::NONE);
    distinct_.probe.assign(parts.size(), nullptr);
    distinct_.keys = std::move(parts);
    distinct_.restart();
    return ST_OK;
}

// Numbers hash as the double they compare as (-0 as 0), texts without their trailing blanks;
// NULL and a missing value alike. A key column holding both numbers and texts, or values the
// table keeps as copies or row ids, has no such hash.
bool tmp_table_t::distinct_hash(std::span<const data_t *const> keys, std::uint64_t *out) {
    std::uint64_t h = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const data_t *v = keys[i];
        const tmp_cell_t::kind_t cell = v ? cell_kind(*v) : tmp_cell_t::NUL;
        if (cell == tmp_cell_t::COPY || cell == tmp_cell_t::TID)
            return false;
        if (!v || v->is_null()) {
            h = mix(h, 1);
            continue;
        }
        tmp_distinct_t::key_class_t kind = tmp_distinct_t::NUMBER;
        double number = 0;
        std::uint64_t word = 0;
        switch (cell) {
        case tmp_cell_t::I16: number = static_cast<const smallint_t *>(v)->value(); break;
        case tmp_cell_t::I32: number = static_cast<const integer_t *>(v)->value(); break;
        case tmp_cell_t::F64: number = static_cast<const dbl_t *>(v)->value(); break;
        default: { // TEXT
            kind = tmp_distinct_t::TEXT;
            const auto *text = static_cast<const char_t *>(v);
            const char *t = text->text();
            std::size_t n = t ? text->length() : 0;
            while (n > 0 && t[n - 1] == ' ')
                --n;
            word = 0xcbf29ce484222325ull;
            for (std::size_t k = 0; k < n; ++k)
                word = (word ^ static_cast<unsigned char>(t[k])) * 0x100000001b3ull;
            break;
        }
        }
        if (kind == tmp_distinct_t::NUMBER)
            word = std::bit_cast<std::uint64_t>(number == 0 ? 0.0 : number);
        tmp_distinct_t::key_class_t &seen = distinct_.classes[i];
        if (seen != tmp_distinct_t::NONE && seen != kind)
            return false;
        seen = kind;
        h = mix(h, word);
    }
    *out = h;
    return true;
}

void tmp_table_t::grow_distinct() {
    tmp_distinct_t &d = distinct_;
    std::vector<int> slots(d.slots.empty() ? 64 : 2 * d.slots.size(), -1);
    std::vector<std::uint64_t> hashes(slots.size());
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = 0; i < d.slots.size(); ++i) {
        if (d.slots[i] < 0)
            continue;
        std::size_t at = distinct_slot(d.hashes[i], mask);
        while (slots[at] >= 0)
            at = (at + 1) & mask;
        slots[at] = d.slots[i];
        hashes[at] = d.hashes[i];
    }
    d.slots.swap(slots);
    d.hashes.swap(hashes);
}

int tmp_table_t::repeated(fv_view_t values, std::uint64_t *hash) {
    tmp_distinct_t &d = distinct_;
    if (d.stale)
        d.restart();
    // The sizes and data are read once: the stores of the loops would make the compiler read
    // them again on every turn.
    const std::size_t nkeys = d.keys.size();
    const key_part_t *keys = d.keys.data();
    const data_t **probe = d.probe.data(); // one per key, sized by set_distinct
    std::fill_n(probe, nkeys, nullptr);
    for (const sm_field_t &f : values) {
        const int column = column_of(f.column);
        for (std::size_t i = 0; i < nkeys; ++i)
            if (keys[i].column == column)
                probe[i] = f.value;
    }
    ++d.offered;
    if (d.costly() || !distinct_hash({probe, nkeys}, hash)) {
        d.stop(); // most rows are new (or cannot be hashed): the set costs more than it saves
        return -1;
    }
    if (d.slots.empty())
        return -1;
    const int *slots = d.slots.data();
    const std::uint64_t *hashes = d.hashes.data();
    const std::uint64_t h = *hash;
    const std::size_t mask = d.slots.size() - 1;
    for (std::size_t at = distinct_slot(h, mask);; at = (at + 1) & mask) {
        const int r = slots[at];
        if (r < 0)
            return -1;
        if (hashes[at] != h)
            continue;
        const tmp_cell_t *cells = cells_of(r);
        bool same = true;
        for (std::size_t i = 0; same && i < nkeys; ++i)
            same = cell_order(cells[keys[i].column], probe[i]) == 0;
        if (same)
            return r;
    }
}

void tmp_table_t::add_distinct(int row, std::uint64_t hash) {
    tmp_distinct_t &d = distinct_;
    if ((d.rows + 1) * 2 > d.slots.size())
        grow_distinct();
    const std::size_t mask = d.slots.size() - 1;
    std::size_t at = distinct_slot(hash, mask);
    while (d.slots[at] >= 0)
        at = (at + 1) & mask;
    d.slots[at] = row;
    d.hashes[at] = hash;
    ++d.rows;
}

int tmp_table_t::cell_order(const tmp_cell_t &a, const tmp_cell_t &b) const {
    const bool a_null = a.kind <= tmp_cell_t::NUL, b_null = b.kind <= tmp_cell_t::NUL;
    if (a_null || b_null)
        return a_null == b_null ? 0 : a_null ? -1 : 1;
    if (a.kind == b.kind)
        switch (a.kind) {
        case tmp_cell_t::I16:
        case tmp_cell_t::I32: return sign_of(a.i, b.i);
        case tmp_cell_t::F64: return float_order(a.d, b.d);
        case tmp_cell_t::TEXT: return sign_of(text_order(text_of(a), a.text.size, text_of(b), b.text.size), 0);
        case tmp_cell_t::TID: return rowid_order(a, b);
        default: break;
        }
    const tmp_view_t va = view_of(a), vb = view_of(b);
    return value_order(va.value(), vb.value());
}

int tmp_table_t::cell_order(const tmp_cell_t &a, const data_t *b) const {
    if (a.kind > tmp_cell_t::NUL && b && !b->is_null()) {
        if (a.kind == tmp_cell_t::I32 && is_exactly<integer_t>(*b)) {
            const std::int32_t v = static_cast<const integer_t *>(b)->value();
            return sign_of(a.i, v);
        }
        if (a.kind == tmp_cell_t::TEXT && is_exactly<char_t>(*b)) {
            const auto *text = static_cast<const char_t *>(b);
            const char *t = text->text();
            return t ? sign_of(text_order(text_of(a), a.text.size, t, text->length()), 0) : -1; // no text sorts last
        }
    }
    const tmp_view_t va = view_of(a);
    return value_order(va.value(), b);
}

// ---- Keys, sorting and indexes ----

status_t tmp_table_t::key_parts(const keydesc_t *keys, std::vector<key_part_t> *parts) const {
    struct positioned {
        int position;
        key_part_t part;
    };
    std::vector<positioned> found;
    for (int i = 0; keys && i < keys->count(); ++i) {
        const auto *item = static_cast<const key_item_t *>((*keys)[i]);
        int column = column_of(item->colno);
        if (column < 0)
            return SM_NO_COLUMN;
        found.push_back({item->v2, {column, (item->order & 1) != 0}});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const positioned &a, const positioned &b) { return a.position < b.position; });
    parts->clear();
    for (const auto &p : found)
        parts->push_back(p.part);
    return ST_OK;
}

int tmp_table_t::row_order(const std::vector<key_part_t> &keys, int a, int b) const {
    const tmp_cell_t *ra = cells_of(a), *rb = cells_of(b);
    for (const key_part_t &k : keys) {
        int c = cell_order(ra[k.column], rb[k.column]);
        if (c != 0)
            return k.descending ? -c : c;
    }
    return (a > b) - (a < b);
}

int tmp_table_t::probe_order(const std::vector<key_part_t> &keys, int row, std::span<const sm_field_t> probe) const {
    const tmp_cell_t *cells = cells_of(row);
    std::size_t n = std::min(keys.size(), probe.size());
    for (std::size_t i = 0; i < n; ++i) {
        int c = cell_order(cells[keys[i].column], probe[i].value);
        if (c != 0)
            return keys[i].descending ? -c : c;
    }
    return 0;
}

status_t tmp_table_t::sort(const keydesc_t *keys) {
    std::vector<key_part_t> parts;
    status_t st = key_parts(keys, &parts);
    if (st != ST_OK)
        return st;
    std::erase_if(order_, [&](int row) { return !live(row); });
    if (parts.size() == 1 && sort_by_number(parts[0]))
        return ST_OK;
    if (!parts.empty() && sort_by_text(parts))
        return ST_OK;
    // Equal keys keep the order that scans had before.
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        const tmp_cell_t *ra = cells_of(a), *rb = cells_of(b);
        for (const key_part_t &k : parts) {
            int c = cell_order(ra[k.column], rb[k.column]);
            if (c != 0)
                return k.descending ? c > 0 : c < 0;
        }
        return false;
    });
    return ST_OK;
}

// One key column of numbers: sorted by keys taken out of the rows once, in the order that
// value_order gives (NULL first); false, with the order untouched, when a value is no number.
// Integers of a range not much wider than the rows are many (object ids, references to them,
// codes, counts) are counted into one slot per value; other keys become words whose unsigned order is the keys'
// order, and the words are sorted by their bytes, lowest first (each pass stable), skipping
// the bytes that every key shares.
bool tmp_table_t::sort_by_number(const key_part_t &key) {
    if (sort_by_slots(key))
        return true;
    std::vector<ordered_key_t> keyed;
    keyed.reserve(order_.size());
    for (int row : order_) {
        double d = 0;
        if (!row_number(row, key.column, &d))
            return false;
        const std::uint64_t word = ordered_word(d);
        keyed.push_back({key.descending ? ~word : word, row});
    }
    sort_by_words(keyed);
    for (std::size_t i = 0; i < keyed.size(); ++i)
        order_[i] = keyed[i].row;
    return true;
}

// The stable counting sort of sort_by_number when every key is NULL or a 16- or 32-bit integer
// and the keys' range is at most four times the rows (or a thousand values; its counts then take
// less room than the words would): slot 0 holds NULL (the last slot when descending), the others
// one value each. false, nothing done, else.
bool tmp_table_t::sort_by_slots(const key_part_t &key) {
    std::int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (int row : order_) {
        const tmp_cell_t &c = cell(row, key.column);
        if (c.kind == tmp_cell_t::I16 || c.kind == tmp_cell_t::I32)
            lo = std::min<std::int64_t>(lo, c.i), hi = std::max<std::int64_t>(hi, c.i);
        else if (c.kind > tmp_cell_t::NUL)
            return false;
    }
    const std::int64_t values = hi >= lo ? hi - lo + 1 : 0;
    if (values > std::max<std::int64_t>(4 * static_cast<std::int64_t>(order_.size()), 1024))
        return false;
    const bool descending = key.descending;
    auto slot = [&](int row) {
        const tmp_cell_t &c = cell(row, key.column);
        if (c.kind <= tmp_cell_t::NUL)
            return static_cast<std::size_t>(descending ? values : 0);
        return static_cast<std::size_t>(descending ? hi - c.i : c.i - lo + 1);
    };
    std::vector<int> count(static_cast<std::size_t>(values) + 2, 0);
    for (int row : order_)
        ++count[slot(row) + 1];
    for (std::size_t i = 1; i < count.size(); ++i)
        count[i] += count[i - 1];
    std::vector<int> sorted(order_.size());
    for (int row : order_)
        sorted[static_cast<std::size_t>(count[slot(row)]++)] = row;
    std::ranges::copy(sorted, order_.begin());
    return true;
}

// A first key column of texts (or NULL): text_order is the byte order with the shorter text
// padded with blanks, so the first eight bytes so padded, taken out of the rows once, order them; the whole text is compared only
// where those are equal, the further keys where the texts are (a second key of numbers taken
// out once as well). false, nothing done, for any other first key.
bool tmp_table_t::sort_by_text(const std::vector<key_part_t> &parts) {
    struct text_key_t {
        std::uint64_t word; // the first eight bytes padded with blanks, the first byte highest
        std::uint64_t next; // a second key of numbers as sort_by_number orders it
        int row;
        bool null;
        bool whole; // the text has eight bytes or fewer: the word is all of it
    };
    std::vector<text_key_t> keyed;
    keyed.reserve(order_.size());
    const int column = parts[0].column;
    for (int row : order_) {
        const tmp_cell_t &c = cell(row, column);
        if (c.kind <= tmp_cell_t::NUL) {
            keyed.push_back({0, 0, row, true, true});
            continue;
        }
        if (c.kind != tmp_cell_t::TEXT)
            return false;
        keyed.push_back({text_word(c), 0, row, false, c.text.size <= 8});
    }
    // A second key of numbers is taken out of the rows too: ties of texts are common.
    bool numbers = parts.size() > 1;
    for (std::size_t i = 0; numbers && i < keyed.size(); ++i) {
        double d = 0;
        numbers = row_number(keyed[i].row, parts[1].column, &d);
        const std::uint64_t word = ordered_word(d);
        keyed[i].next = parts[1].descending ? ~word : word;
    }
    auto first_order = [&](const text_key_t &a, const text_key_t &b) {
        if (a.null || b.null)
            return a.null == b.null ? 0 : a.null ? -1 : 1;
        if (a.word != b.word)
            return a.word < b.word ? -1 : 1;
        if (a.whole && b.whole)
            return 0;
        const tmp_cell_t &ca = cell(a.row, column), &cb = cell(b.row, column);
        return sign_of(text_order(text_of(ca), ca.text.size, text_of(cb), cb.text.size), 0);
    };
    // The words order the rows but for ties (NULL as 0, below every text word, whose bytes are
    // blanks or above); the comparison sorts only the runs of one word that it must.
    std::vector<ordered_key_t> words(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        const std::uint64_t word = keyed[i].null ? 0 : keyed[i].word;
        words[i] = {parts[0].descending ? ~word : word, static_cast<int>(i)};
    }
    sort_by_words(words);
    auto before = [&](const text_key_t &a, const text_key_t &b) {
        if (int c = first_order(a, b); c != 0)
            return parts[0].descending ? c > 0 : c < 0;
        std::size_t k = 1;
        if (numbers) {
            if (a.next != b.next)
                return a.next < b.next;
            k = 2;
        }
        const tmp_cell_t *ra = cells_of(a.row), *rb = cells_of(b.row);
        for (; k < parts.size(); ++k) {
            int c = cell_order(ra[parts[k].column], rb[parts[k].column]);
            if (c != 0)
                return parts[k].descending ? c > 0 : c < 0;
        }
        return false;
    };
    // The rows are read through the words' order; only a run that the comparison must sort is
    // copied out for it.
    std::vector<text_key_t> run;
    for (std::size_t i = 0, j = 0; i < words.size(); i = j) {
        const text_key_t &first = keyed[static_cast<std::size_t>(words[i].row)];
        bool whole = first.whole;
        for (j = i + 1; j < words.size() && words[j].word == words[i].word; ++j)
            whole = whole && keyed[static_cast<std::size_t>(words[j].row)].whole;
        if (j - i > 1 && (!whole || parts.size() > 1)) {
            run.clear();
            for (std::size_t k = i; k < j; ++k)
                run.push_back(keyed[static_cast<std::size_t>(words[k].row)]);
            std::stable_sort(run.begin(), run.end(), before);
            for (std::size_t k = i; k < j; ++k)
                order_[k] = run[k - i].row;
        } else {
            for (std::size_t k = i; k < j; ++k)
                order_[k] = keyed[static_cast<std::size_t>(words[k].row)].row;
        }
    }
    return true;
}

std::uint64_t tmp_table_t::text_word(const tmp_cell_t &c) const {
    constexpr std::uint64_t BLANKS = 0x0101010101010101ull * ' ';
    const auto *t = reinterpret_cast<const unsigned char *>(text_of(c));
    const std::size_t n = c.text.size;
    if (n <= 8 && !texts_.empty() && c.text.at + 8 <= texts_.size()) {
        // A short text read as one word from the store (its next bytes are there), the bytes
        // past it made blanks.
        std::uint64_t bytes;
        std::memcpy(&bytes, t, sizeof bytes);
        if constexpr (std::endian::native == std::endian::little) {
            const std::uint64_t kept = n == 8 ? ~0ull : (1ull << (8 * n)) - 1;
            bytes = (bytes & kept) | (BLANKS & ~kept);
        } else {
            const std::uint64_t kept = n == 0 ? 0 : ~0ull << (8 * (8 - n));
            bytes = (bytes & kept) | (BLANKS & ~kept);
        }
        return std::endian::native == std::endian::little ? __builtin_bswap64(bytes) : bytes;
    }
    std::uint64_t w = 0;
    for (std::size_t i = 0; i < 8; ++i)
        w = w << 8 | (i < n ? t[i] : ' ');
    return w;
}

bool tmp_table_t::row_number(int row, int column, double *out) const {
    const tmp_cell_t &c = cell(row, column);
    switch (c.kind) {
    case tmp_cell_t::ABSENT:
    case tmp_cell_t::NUL: *out = NAN; return true;
    case tmp_cell_t::I16:
    case tmp_cell_t::I32: *out = c.i; return true;
    case tmp_cell_t::F64: *out = c.d; return std::isfinite(c.d);
    case tmp_cell_t::COPY: return c.copy->is_null() ? (*out = NAN, true) : number_key(c.copy, out);
    default: return false; // texts and row ids
    }
}

void tmp_table_t::index_add(tmp_index_t &index, int row) {
    auto at = std::lower_bound(index.entries.begin(), index.entries.end(), row,
                               [&](int entry, int r) { return row_order(index.keys, entry, r) < 0; });
    if (at != index.entries.end() && *at == row)
        return;
    index_changed(index);
    double d = 0;
    if (index.by_number && !row_number(row, index.keys[0].column, &d)) {
        index.by_number = false;
        index.numbers = {};
    }
    if (index.by_number)
        index.numbers.insert(index.numbers.begin() + (at - index.entries.begin()),
                             order_key(d, index.keys[0].descending));
    index.entries.insert(at, row);
}

void tmp_table_t::index_remove(tmp_index_t &index, int row) {
    auto at = std::lower_bound(index.entries.begin(), index.entries.end(), row,
                               [&](int entry, int r) { return row_order(index.keys, entry, r) < 0; });
    if (at == index.entries.end() || *at != row)
        return;
    index_changed(index);
    if (index.by_number)
        index.numbers.erase(index.numbers.begin() + (at - index.entries.begin()));
    index.entries.erase(at);
}

// One key column of numbers: the entries ordered by keys taken out of the rows once (ties by
// row number, as row_order gives); false, with nothing done, when a key is no number.
bool tmp_table_t::index_by_number(tmp_index_t &index) {
    if (index.keys.size() != 1)
        return false;
    struct keyed_t {
        double key;
        int row;
    };
    std::vector<keyed_t> keyed;
    keyed.reserve(live_.size());
    for (int row = 0; row < rows(); ++row) {
        double d = 0;
        if (!live(row))
            continue;
        if (!row_number(row, index.keys[0].column, &d))
            return false;
        keyed.push_back({d, row});
    }
    const bool descending = index.keys[0].descending;
    for (keyed_t &k : keyed)
        k.key = order_key(k.key, descending);
    std::sort(keyed.begin(), keyed.end(),
              [](const keyed_t &a, const keyed_t &b) { return a.key < b.key || (a.key == b.key && a.row < b.row); });
    index_changed(index);
    index.entries.clear();
    index.numbers.clear();
    index.entries.reserve(keyed.size());
    index.numbers.reserve(keyed.size());
    for (const keyed_t &k : keyed) {
        index.entries.push_back(k.row);
        index.numbers.push_back(k.key);
    }
    index.by_number = true;
    return true;
}

status_t tmp_table_t::add_index(const keydesc_t *keys, std::int16_t *index_id) {
    tmp_index_t index{};
    index.id = next_index_;
    index.method = keys ? keys->kind() : 'B';
    status_t st = key_parts(keys, &index.keys);
    if (st != ST_OK)
        return st;
    if (!index_by_number(index)) {
        for (int row = 0; row < rows(); ++row)
            if (live(row))
                index.entries.push_back(row);
        std::sort(index.entries.begin(), index.entries.end(),
                  [&](int a, int b) { return row_order(index.keys, a, b) < 0; });
    }
    ++next_index_;
    if (index_id)
        *index_id = static_cast<std::int16_t>(index.id);
    indexes_.push_back(std::move(index));
    return ST_OK;
}

tmp_index_t *tmp_table_t::index(int index_id) {
    for (auto &index : indexes_)
        if (index.id == index_id)
            return &index;
    return nullptr;
}

status_t tmp_table_t::drop_index(int index_id) {
    auto gone = std::erase_if(indexes_, [&](const tmp_index_t &x) { return x.id == index_id; });
    return gone ? status_t(ST_OK) : status_t(SM_NO_INDEX);
}

// A probe of an index by number with a number or NULL: a binary search on the keys, or for an
// equal key its run; false, with nothing found, for any other probe.
bool tmp_table_t::search_by_number(const tmp_index_t &index, int kind, const data_t *probe,
                                   std::vector<int> *found) const {
    double number = NAN;
    if (probe && !probe->is_null() && !number_key(probe, &number))
        return false;
    const double key = order_key(number, index.keys[0].descending);
    const double *n = index.numbers.data();
    const std::size_t size = index.numbers.size();
    auto first_not = [n, size](auto before) {
        return static_cast<std::size_t>(std::partition_point(n, n + size, before) - n);
    };
    auto lower = [&] { return first_not([key](double d) { return d < key; }); };
    auto upper = [&] { return first_not([key](double d) { return d <= key; }); };
    std::size_t from = 0, to = 0;
    key_run_t run{};
    switch (kind) {
    case 0:
        if (hashed_run(index, key, &run)) {
            from = static_cast<std::size_t>(run.from);
            to = from + static_cast<std::size_t>(run.count);
            break;
        }
        for (from = to = lower(); to < size && n[to] == key; ++to) { // the equal keys follow
        }
        break;
    case 1: from = upper(), to = size; break;
    case 2: from = lower(), to = size; break;
    case 3: from = 0, to = upper(); break;
    case 4: from = 0, to = lower(); break;
    default: return false;
    }
    const int *e = index.entries.data();
    if (to - from == 1) { // the usual answer of an equality probe, without a call to copy it
        found->resize(1);
        found->front() = e[from];
    } else {
        found->assign(e + from, e + to);
    }
    return true;
}

void tmp_table_t::search(const tmp_index_t &index, int kind, std::span<const sm_field_t> probe,
                         std::vector<int> *found) const {
    const auto &e = index.entries;
    if (index.by_number && !probe.empty() && search_by_number(index, kind, probe[0].value, found))
        return;
    auto lower = [&] {
        return std::partition_point(e.begin(), e.end(),
                                    [&](int row) { return probe_order(index.keys, row, probe) < 0; });
    };
    auto upper = [&] {
        return std::partition_point(e.begin(), e.end(),
                                    [&](int row) { return probe_order(index.keys, row, probe) <= 0; });
    };
    switch (kind) {
    case 0: found->assign(lower(), upper()); break;
    case 1: found->assign(upper(), e.end()); break;
    case 2: found->assign(lower(), e.end()); break;
    case 3: found->assign(e.begin(), upper()); break;
    case 4: found->assign(e.begin(), lower()); break;
    case 6: found->assign(e.begin(), e.end()); break;
    case 7: found->assign(e.empty() ? e.end() : e.end() - 1, e.end()); break;
    default: found->clear(); break;
    }
}

// ---- Handles ----

namespace {

using table_ptr = std::shared_ptr<tmp_table_t>;

class tmp_table_hdl_t final : public tpl_hdl_t {
  public:
    explicit tmp_table_hdl_t(table_ptr table) : table_(std::move(table)) {}

    status_t tpl_insert(const fldl_val_t *values, const tid_hdl_t *, tid_hdl_t *tid) override {
        if (table_->dropped)
            return SM_NO_TABLE;
        int row = -1;
        status_t st = table_->insert(fv_view_t(values), &row);
        if (st == ST_OK && tid)
            tid->set(table_->id, row, 0, 0);
        return st;
    }
    status_t tpl_delete(const tid_hdl_t *tid) override {
        int row = table_->dropped ? -1 : table_->row_of(tid);
        return row < 0 ? status_t(SM_END_OF_SCAN) : table_->remove(row);
    }
    status_t tpl_update(const tid_hdl_t *tid, const fldl_val_t *values) override {
        int row = table_->dropped ? -1 : table_->row_of(tid);
        if (row < 0)
            return SM_END_OF_SCAN;
        return table_->update(row, fv_view_t(values));
    }
    status_t tpl_fetch(const tid_hdl_t *tid, int, fldl_val_t *fields) override {
        int row = table_->dropped ? -1 : table_->row_of(tid);
        if (row < 0)
            return SM_END_OF_SCAN;
        return table_->fill(row, fv_view_t(fields));
    }
    status_t tpl_sort(const keydesc_t *keys, const fldl_val_t *) override {
        return table_->dropped ? status_t(SM_NO_TABLE) : table_->sort(keys);
    }
    status_t tpl_getsortcost(int, const keydesc_t *, double *) override { return ST_NOTIMPL; }
    status_t tpl_getcostinfo(int, int *) override { return ST_NOTIMPL; }
    status_t tpl_getcolsel(int, const fldl_val_t *, int, double *) override { return ST_OK; }
    status_t tpl_gettblinfo(tpl_tblinfo_t *) override { return ST_NOTIMPL; }
    status_t lock_table(int, int) override { return ST_OK; }

  private:
    table_ptr table_;
};

class tmp_scan_t final : public tpl_scanhdl_t {
  public:
    explicit tmp_scan_t(table_ptr table) : table_(std::move(table)) {}

    status_t tpl_scan_fetch(fldl_val_t *fields, tid_hdl_t *tid) override {
        int row = table_->dropped ? -1 : table_->next_in_order(&at_);
        if (row < 0)
            return SM_END_OF_SCAN;
        status_t st = table_->fill(row, fv_view_t(fields));
        if (st == ST_OK && tid)
            tid->set(table_->id, row, 0, 0);
        return st;
    }
    status_t tpl_scan_lck_demote_row(int) override { return ST_OK; }
    status_t tpl_scan_lck_unlock_row() override { return ST_OK; }

  private:
    table_ptr table_;
    std::size_t at_ = 0;
};

class tmp_index_hdl_t final : public idx_hdl_t {
  public:
    tmp_index_hdl_t(table_ptr table, int index_id) : table_(std::move(table)), index_id_(index_id) {}

    void ix_set_options(int) override {}
    // The row the row id names joins the index (it already has when it was inserted).
    status_t ix_insert(const fldl_val_t *, const tid_hdl_t *tid) override { return change(tid, true); }
    status_t ix_append(const fldl_val_t *, const tid_hdl_t *tid) override { return change(tid, true); }
    status_t ix_delete(const fldl_val_t *, const tid_hdl_t *tid) override { return change(tid, false); }
    status_t ix_getcostinfo(int, double *) override { return ST_NOTIMPL; }
    status_t ix_getkeysel(const fldl_val_t *, int, double *) override { return ST_NOTIMPL; }
    status_t ix_getnentries(int *) override { return ST_NOTIMPL; }

  private:
    status_t change(const tid_hdl_t *tid, bool add) {
        tmp_index_t *index = table_->dropped ? nullptr : table_->index(index_id_);
        if (!index)
            return SM_NO_INDEX;
        int row = table_->row_of(tid);
        if (row < 0)
            return SM_END_OF_SCAN;
        if (add)
            table_->index_add(*index, row);
        else
            table_->index_remove(*index, row);
        return ST_OK;
    }

    table_ptr table_;
    int index_id_;
};

// The qualifying rows are taken when the scan opens, and again on each repositioning, which
// reuses the scan's storage: a probe per outer row of a join allocates nothing.
class tmp_index_scan_t final : public ix_scanhdl_t {
  public:
    tmp_index_scan_t(table_ptr table, int index_id) : table_(std::move(table)), index_id_(index_id) {}

    // The entries of the search kind from the first count key values (all of them when count
    // is 0 or more than they are); false for a dropped table or index, or a kind no index takes.
    bool position(int kind, int count, std::span<const sm_field_t> keys) {
        const tmp_index_t *index = table_->dropped ? nullptr : table_->index(index_id_);
        if (!index || !sm_search_kind(kind))
            return false;
        if (count > 0 && static_cast<std::size_t>(count) < keys.size())
            keys = keys.first(static_cast<std::size_t>(count));
        table_->search(*index, kind, keys, &rows_);
        at_ = 0;
        return true;
    }
    bool ix_scan_reposition(rssid_t id, int index_id, int kind, std::int16_t count, const fldl_val_t *keys) override {
        if (id.value() != table_->id || index_id != index_id_)
            return false;
        fv_items(keys, &keys_);
        return position(kind, count, keys_);
    }

    status_t ix_scan_fetch(int, const fldl_val_t *, fldl_val_t *fields, tid_hdl_t *tid) override {
        while (!table_->dropped && at_ < rows_.size()) {
            int row = rows_[at_++];
            if (!table_->live(row))
                continue;
            status_t st = table_->fill(row, fv_view_t(fields));
            if (st == ST_OK && tid)
                tid->set(table_->id, row, 0, 0);
            return st;
        }
        return SM_END_OF_INDEX;
    }
    status_t ix_scan_lck_demote_row(int) override { return ST_OK; }
    status_t ix_scan_lck_unlock_row() override { return ST_OK; }

  private:
    table_ptr table_;
    int index_id_;
    std::vector<int> rows_;
    std::size_t at_ = 0;
    sm_fields_t keys_;
};

} // namespace

// ---- The store ----

tmp_store_t::~tmp_store_t() { clear(); }

std::shared_ptr<tmp_table_t> tmp_store_t::find(rssid_t id) const {
    auto found = tables_.find(id.value());
    return found == tables_.end() ? nullptr : found->second;
}

bool tmp_store_t::holds(rssid_t id) const { return tables_.count(id.value()) != 0; }

status_t tmp_store_t::create(const fld_list_t *columns, const char *, rssid_t *id, const keydesc_t *distinct) {
    constexpr int span = SM_LAST_TEMP_ID - SM_FIRST_TEMP_ID + 1;
    if (static_cast<int>(tables_.size()) >= span)
        return ST_NOMEM;
    while (tables_.count(next_id_))
        next_id_ = next_id_ == SM_LAST_TEMP_ID ? SM_FIRST_TEMP_ID : next_id_ + 1;
    if (!spare_)
        spare_ = std::make_shared<tmp_spare_t>();
    auto table = std::make_shared<tmp_table_t>(spare_);
    table->id = next_id_;
    for (int i = 0; columns && i < columns->count(); ++i)
        table->fldnos.push_back(static_cast<const fld_item_t *>((*columns)[i])->fldno);
    if (distinct)
        if (status_t st = table->set_distinct(distinct); st != ST_OK)
            return st;
    tables_.emplace(next_id_, table);
    *id = rssid_t(next_id_);
    next_id_ = next_id_ == SM_LAST_TEMP_ID ? SM_FIRST_TEMP_ID : next_id_ + 1;
    return ST_OK;
}

status_t tmp_store_t::drop(rssid_t id) {
    auto found = tables_.find(id.value());
    if (found == tables_.end())
        return SM_NO_TABLE;
    found->second->dropped = true;
    tables_.erase(found);
    return ST_OK;
}

void tmp_store_t::clear() {
    for (auto &entry : tables_)
        entry.second->dropped = true;
    tables_.clear();
}

tpl_hdl_t *tmp_store_t::table_handle(rssid_t id) {
    table_ptr table = find(id);
    return table ? new tmp_table_hdl_t(std::move(table)) : nullptr;
}

tpl_scanhdl_t *tmp_store_t::scan_handle(rssid_t id) {
    table_ptr table = find(id);
    return table ? new tmp_scan_t(std::move(table)) : nullptr;
}

status_t tmp_store_t::create_index(rssid_t id, const keydesc_t *keys, std::int16_t *index_id) {
    table_ptr table = find(id);
    return table ? table->add_index(keys, index_id) : status_t(SM_NO_TABLE);
}

status_t tmp_store_t::drop_index(rssid_t id, int index_id) {
    table_ptr table = find(id);
    return table ? table->drop_index(index_id) : status_t(SM_NO_TABLE);
}

status_t tmp_store_t::index_handle(rssid_t id, int index_id, idx_hdl_t **out) {
    *out = nullptr;
    table_ptr table = find(id);
    if (!table)
        return SM_NO_TABLE;
    if (!table->index(index_id))
        return SM_NO_INDEX;
    *out = new tmp_index_hdl_t(std::move(table), index_id);
    return ST_OK;
}

status_t tmp_store_t::index_scan(rssid_t id, int index_id, int kind, int count, std::span<const sm_field_t> keys,
                                 ix_scanhdl_t **out) {
    *out = nullptr;
    table_ptr table = find(id);
    if (!table)
        return SM_NO_TABLE;
    const tmp_index_t *index = table->index(index_id);
    if (!index)
        return SM_NO_INDEX;
    if (!sm_search_kind(kind))
        return sm_not_implemented(MOD_INDEX, "ix_scanhdl_ctor");
    auto *scan = new tmp_index_scan_t(std::move(table), index_id);
    scan->position(kind, count, keys);
    *out = scan;
    return ST_OK;
}
