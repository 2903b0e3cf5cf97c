// Test support of the storage layer: a value class that records how it was set, column lists,
// documents made from text, and a fixture with an attached storage manager.
#pragma once

#include "engine/store/metadata.h"
#include "engine/store/store_impl.h"
#include "engine/store/temp.h"
#include "engine/runtime/datetime.h"
#include "engine/runtime/values/data.h"
#include "engine/runtime/values/fldl_val.h"
#include "platform/framework/tests/fw_test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A value that keeps what it was set to: a number (integers and reals), a text or a timestamp,
// and the host type it arrived as.
class tv_t final : public data_t {
  public:
    explicit tv_t(dtype_id type = DT_VARCHAR) : data_t(type, 1) {}

    int host = 0; // host type of the last set
    // A double holds each 32-bit integer exactly, so one field serves the integer and the real
    // types.
    double number = 0;
    std::string text;
    tstamp_rec_t stamp{};

    bool is_text() const { return type() == DT_VARCHAR || type() == DT_CHAR; }
    // Ten significant digits are enough for any 32-bit integer. A timestamp value prints its
    // number, not its stamp; tests of dates read the stamp field.
    std::string str() const {
        if (is_null())
            return "NULL";
        if (is_text())
            return text;
        char b[32];
        std::snprintf(b, sizeof b, "%.10g", number);
        return b;
    }

    void print() const override {}
    std::int16_t precision() const override { return 0; }
    std::int16_t scale() const override { return 0; }
    std::int16_t data_hostsize() const override { return static_cast<std::int16_t>(is_text() ? text.size() : 24); }
    std::int16_t data_max_hostsize() const override { return 255; }
    data_t *data_dup(bool) const override {
        auto *copy = new tv_t(type());
        copy->copy_from(*this);
        return copy;
    }
    // The length has to leave room for the terminator: "NULL", the text of a null value, needs 5.
    // When it does not fit, the buffer is left untouched.
    status_t get_char(void *buf, int len) const override {
        std::string s = str();
        if (static_cast<int>(s.size()) + 1 > len)
            return ST_OVERFLOW;
        std::memcpy(buf, s.c_str(), s.size() + 1);
        return ST_OK;
    }

    // Takes exactly len bytes and needs no terminator, so zero characters inside the text are
    // kept.
    status_t set_char(const void *buf, int len) override {
        text.assign(static_cast<const char *>(buf), static_cast<std::size_t>(len));
        return arrived(HOST_TEXT);
    }
    status_t set_smallint(const void *buf, int) override { return set_int<std::int16_t>(buf, HOST_SMALLINT); }
    status_t set_integer(const void *buf, int) override { return set_int<std::int32_t>(buf, HOST_INTEGER); }
    status_t set_tinyint(const void *buf, int) override { return set_int<std::uint8_t>(buf, HOST_TINYINT); }
    status_t set_real(const void *buf, int) override { return set_int<float>(buf, HOST_REAL); }
    status_t set_double(const void *buf, int) override { return set_int<double>(buf, HOST_FLOAT); }
    status_t set_timestamp(const void *buf, int) override {
        std::memcpy(&stamp, buf, sizeof stamp);
        return arrived(HOST_TIMESTAMP);
    }

// Each typed comparison leads to order(), which goes by this value's own type and not by the name
// it was called under.
#define TV_CMP(name)                                                                                                   \
    int name(const data_t &other) const override { return order(other); }
    TV_CMP(cmp_varchar)
    TV_CMP(cmp_char)
    TV_CMP(cmp_integer)
    TV_CMP(cmp_smallint)
    TV_CMP(cmp_tinyint)
    TV_CMP(cmp_real)
    TV_CMP(cmp_float)
    TV_CMP(cmp_timestamp)
#undef TV_CMP
#define TV_ASSIGN(name)                                                                                                \
    status_t name(const data_t &src) override { return assign(src); }
    TV_ASSIGN(assign_varchar)
    TV_ASSIGN(assign_char)
    TV_ASSIGN(assign_integer)
    TV_ASSIGN(assign_smallint)
    TV_ASSIGN(assign_tinyint)
    TV_ASSIGN(assign_real)
    TV_ASSIGN(assign_float)
    TV_ASSIGN(assign_timestamp)
#undef TV_ASSIGN

  private:
    // Serves the real types as well as the integers. The bytes are copied with memcpy, so the
    // buffer needs no alignment for T.
    template <class T>
    status_t set_int(const void *buf, int h) {
        T v;
        std::memcpy(&v, buf, sizeof v);
        number = static_cast<double>(v);
        return arrived(h);
    }
    // The last step of each setter: it notes the host type and ends the NULL state.
    status_t arrived(int h) {
        host = h;
        clear_null();
        return ST_OK;
    }
    // Copies the contents even of a NULL source, but not the type, which is fixed at construction.
    void copy_from(const tv_t &o) {
        host = o.host, number = o.number, text = o.text, stamp = o.stamp;
        if (o.is_null())
            set_null();
        else
            clear_null();
    }
    // The cast is unchecked, so the source has to be a tv_t too. Its fields are taken over as they
    // are, without conversion between types.
    status_t assign(const data_t &src) {
        copy_from(static_cast<const tv_t &>(src));
        return ST_OK;
    }
    // Needs another tv_t, like assign(). NULL plays no part in the order.
    int order(const data_t &other) const {
        const auto &o = static_cast<const tv_t &>(other);
        if (is_text())
            return text.compare(o.text);
        return number < o.number ? -1 : number > o.number ? 1 : 0;
    }
};

// A column list: (column, value) items over values it owns, handed over as a field-value list
// (sorted by column number; the values keep the order they were added in).
class row_t {
  public:
    row_t() = default;
    // One value of the given type per column number.
    row_t(std::initializer_list<std::pair<int, dtype_id>> columns) {
        for (auto [column, type] : columns)
            add(column, type);
    }
    // The returned reference stays valid when more columns are added, since the vector moves only
    // the pointers. The list made so far is dropped, as it lacks the new column.
    tv_t &add(int column, dtype_id type = DT_VARCHAR) {
        values_.push_back(std::make_unique<tv_t>(type));
        columns_.push_back(column);
        list_.reset();
        return *values_.back();
    }
    // The number is cut to a 32-bit integer. Going through host_to_data sets the value as the
    // engine would, which also ends its NULL state.
    tv_t &add_int(int column, double number) {
        tv_t &v = add(column, DT_INTEGER);
        std::int32_t n = static_cast<std::int32_t>(number);
        v.host_to_data(&n, HOST_INTEGER, 4);
        return v;
    }
    tv_t &add_text(int column, const std::string &text) {
        tv_t &v = add(column, DT_VARCHAR);
        v.host_to_data(text.c_str(), HOST_TEXT, static_cast<int>(text.size()));
        return v;
    }
    // The index is the order of adding, not the column number.
    tv_t &operator[](std::size_t i) { return *values_[i]; }
    std::size_t size() const { return values_.size(); }
    // Built on first use and kept until a column is added, so a scan fills the same values at each
    // fetch. The list refers to the values of this row, and their new contents are read through
    // operator[] or str().
    fldl_val_t *list() {
        if (!list_) {
            list_.reset(new fldl_val_t(static_cast<int>(values_.size()) + 1, 1));
            for (std::size_t i = 0; i < values_.size(); ++i)
                EXPECT_EQ(list_->fv_add_val(columns_[i], values_[i].get(), 0), ST_OK);
        }
        return list_.get();
    }
    std::string str(std::size_t i) const { return values_[i]->str(); }

  private:
    std::vector<std::unique_ptr<tv_t>> values_;
    std::vector<int> columns_;
    // Declared after the values and therefore destroyed before them, while the values it refers to
    // still exist.
    std::unique_ptr<fldl_val_t> list_;
};

// A text that does not parse is reported with the parser's message, but the caller still gets the
// pointer and goes on.
inline com_ptr<IUnknown> parse_document(const std::string &text) {
    com_ptr<IUnknown> document;
    std::string message;
    HRESULT hr = zfw_parse_document(text, "fixture.vtd", document.put(), &message);
    EXPECT_EQ(hr, S_OK) << message;
    return document;
}

// A storage manager attached to a document: the sample, or one made from text.
class attached : public ::testing::Test {
  protected:
    // Clears the variables that could name a document, so that the environment of the test run
    // does not decide what gets attached.
    void SetUp() override {
        unsetenv("VTD_ACTIVE_DOCUMENT");
        unsetenv("VTD_OPEN_DOCUMENT");
        zfw_reset();
    }
    // The manager is shut down before it is deleted. The final release covers a back end that no
    // manager owns, as when a test calls MetadataManager::make() itself; tests that delete the
    // manager set the pointer to null first.
    void TearDown() override {
        if (manager) {
            manager->sm_shutdown();
            delete manager;
        }
        delete rss;
        zfw_reset();
        MetadataManager::release();
    }
    // The document has to be named before connect(), because making the manager is what attaches.
    void attach_sample() {
        zfw_set_active_document(sample_path().c_str());
        connect();
    }
    void attach_text(const std::string &text) {
        zfw_run_application(parse_document(text).get());
        connect();
    }
    // If the first ASSERT fails, rss stays null, and a failure ends only this function, not the
    // calling test.
    void connect() {
        ASSERT_EQ(sm_hdl_ctor(nullptr, nullptr, nullptr, &manager), ST_OK);
        ASSERT_EQ(rss_hdl_ctor(manager, 0, &rss), ST_OK);
    }
    // Asks for the back end at each call and dereferences it, so it may be used only while one is
    // attached.
    MetadataManager &mm() { return *MetadataManager::get(); }

    // Every row of a table scan, each as its values' texts joined by "|".
    std::vector<std::string> scan_all(int id, row_t &row, std::vector<tid_hdl_t> *tids = nullptr) {
        tpl_scanhdl_t *scan = nullptr;
        EXPECT_EQ(rss->tpl_scanhdl_ctor(0, rssid_t(id), 0, &scan), ST_OK);
        std::vector<std::string> rows;
        // Gives the same empty result as a table without rows.
        if (!scan)
            return rows;
        tid_hdl_t tid;
        status_t st;
        while ((st = scan->tpl_scan_fetch(row.list(), &tid)) == ST_OK) {
            // Each fetch overwrites the same values, so the row is turned into text before the
            // next one.
            rows.push_back(joined(row));
            if (tids)
                tids->emplace_back().copy(tid);
        }
        // Tells a scan that ran to its end from one that an error stopped.
        EXPECT_EQ(st, SM_END_OF_SCAN);
        delete scan;
        return rows;
    }
    static std::string joined(const row_t &row) {
        std::string s;
        for (std::size_t i = 0; i < row.size(); ++i)
            s += (i ? "|" : "") + row.str(i);
        return s;
    }

    // Owned by the fixture and freed in TearDown.
    sm_hdl_t *manager = nullptr;
    rss_hdl_t *rss = nullptr;
};
