// Helpers of the converter core's tests (beside the design-file library's own): design files
// made for a test, an entity map of test entry points, lines.
#pragma once

#include "geom/gtypefree/gtypefree.h"
#include "platform/dgnfile/tests/dgn_test.h"
#include "xlate/conv/tests/log_pipe.h"
#include "xlate/conv/convcore.h"
#include "xlate/conv/convgeom.h"
#include "xlate/conv/convheader.h"
#include "xlate/conv/convwalk.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A LINE between two points (design units) on the level.
inline std::unique_ptr<TelvElement> conv_line(std::int32_t x, int level = 0) {
    auto e = dgn_fresh(3, level);
    telv_put<std::int32_t>(e.get(), TELV_LINE_START, x);
    telv_put<std::int32_t>(e.get(), TELV_LINE_END, x + 1);
    return e;
}

// An element of the type with count points (int32 triples) from TELV_VERTICES and its range.
inline std::unique_ptr<TelvElement> conv_points_element(int type, const std::vector<std::int32_t> &xyz, int level = 0) {
    auto e = dgn_fresh(type, level);
    telv_put<std::int16_t>(e.get(), TELV_VERTEX_COUNT, static_cast<std::int16_t>(xyz.size() / 3));
    dgn_put_points(e.get(), TELV_VERTICES, xyz);
    dgn_set_range(e.get(), xyz);
    return e;
}

// A LINE through the two points (six int32) and its range.
inline std::unique_ptr<TelvElement> conv_line_element(const std::vector<std::int32_t> &xyz, int level = 0) {
    auto e = dgn_fresh(3, level);
    dgn_put_points(e.get(), TELV_LINE_START, xyz);
    dgn_set_range(e.get(), xyz);
    return e;
}

// A colour table element (group data on level 1): entry e holds (e, 2e, 255 - e).
inline std::unique_ptr<TelvElement> color_table() {
    std::vector<std::uint8_t> stored(38 + 768, 0);
    stored[0] = 1;
    stored[1] = 5;
    stored[2] = static_cast<std::uint8_t>((stored.size() / 2 - 2) & 0xFF);
    stored[3] = static_cast<std::uint8_t>((stored.size() / 2 - 2) >> 8);
    for (int e = 0; e < 256; ++e) {
        stored[38 + 3 * e] = static_cast<std::uint8_t>(e);
        stored[38 + 3 * e + 1] = static_cast<std::uint8_t>(2 * e);
        stored[38 + 3 * e + 2] = static_cast<std::uint8_t>(255 - e);
    }
    auto t = std::make_unique<TelvElement>();
    std::memset(t.get(), 0, sizeof *t);
    std::memcpy(t->element, stored.data(), stored.size());
    t->lib.form = TELV_FORM_STORED;
    return t;
}

inline std::uint32_t table_color(int entry) {
    return static_cast<std::uint32_t>(entry) | static_cast<std::uint32_t>((2 * entry) & 0xFF) << 8 |
           static_cast<std::uint32_t>(255 - entry) << 16;
}

// The stored rotation of no rotation.
constexpr std::int32_t conv_unit_quaternion[4] = {2147483647, 0, 0, 0};

// A CONE about the two centres (design units) with the two radii and the rotation, its range
// around both ends.
inline std::unique_ptr<TelvElement> conv_cone_element(std::uint16_t word, const Point3d &first, double r1,
                                                      const Point3d &second, double r2,
                                                      const std::int32_t rotation[4] = conv_unit_quaternion) {
    auto e = dgn_fresh(23);
    telv_put<std::uint16_t>(e.get(), TELV_CONE_WORD, word);
    for (int i = 0; i < 4; ++i)
        telv_put<std::int32_t>(e.get(), TELV_CONE_ROTATION + 4 * i, rotation[i]);
    const double a[3] = {first.x, first.y, first.z}, b[3] = {second.x, second.y, second.z};
    for (int i = 0; i < 3; ++i) {
        telv_put<double>(e.get(), TELV_CONE_CENTRE1 + 8 * i, a[i]);
        telv_put<double>(e.get(), TELV_CONE_CENTRE2 + 8 * i, b[i]);
    }
    telv_put<double>(e.get(), TELV_CONE_RADIUS1, r1);
    telv_put<double>(e.get(), TELV_CONE_RADIUS2, r2);
    double r = std::max(std::fabs(r1), std::fabs(r2)) + 1;
    std::vector<std::int32_t> corners;
    for (const double *c : {a, b})
        for (double sign : {-1.0, 1.0})
            for (int i = 0; i < 3; ++i)
                corners.push_back(static_cast<std::int32_t>(c[i] + sign * r));
    dgn_set_range(e.get(), corners);
    return e;
}

// A complex header (12 or 14) with copies of its members attached for writing.
inline std::unique_ptr<TelvElement> conv_complex_element(int type, const std::vector<const TelvElement *> &members) {
    auto h = dgn_fresh(type);
    telv_put<std::int16_t>(h.get(), TELV_MEMBER_COUNT, static_cast<std::int16_t>(members.size()));
    TelvComponents &c = h->lib.components;
    c.members = new TelvElement *[members.size()];
    c.memberCount = static_cast<std::int32_t>(members.size());
    std::vector<std::int32_t> all;
    for (std::size_t i = 0; i < members.size(); ++i) {
        c.members[i] = new TelvElement(*members[i]);
        telv_put<std::uint8_t>(c.members[i], TELV_LEVEL, 0x80); // a member of the complex element
        for (int k = 0; k < 6; ++k)
            all.push_back(telv_get<std::int32_t>(members[i], TELV_RANGE + 4 * k));
    }
    dgn_set_range(h.get(), all);
    return h;
}

// An entity map of rows and its "NULL" end, and the binding over it.
class ConvEntityMap {
  public:
    explicit ConvEntityMap(std::vector<std::pair<std::string, ConverterEntry>> rows) {
        for (auto &[name, entry] : rows)
            add(name, entry);
        add("NULL", nullptr);
        binding_ = ConverterBinding{0, nullptr, rows_.data()};
    }
    ConverterBinding *binding() { return &binding_; }
    EntityMapEntry &row(std::size_t i) { return rows_[i]; }

  private:
    void add(const std::string &name, ConverterEntry entry) {
        EntityMapEntry row{};
        std::snprintf(row.name, sizeof row.name, "%s", name.c_str());
        row.entry = entry;
        rows_.push_back(row);
    }
    std::vector<EntityMapEntry> rows_;
    ConverterBinding binding_{};
};

// The module of the test program (the converter core is linked into it).
inline HMODULE conv_test_module() {
    static int anchor;
    return win32_module_of(&anchor);
}

// Tests of converter entry points: the core initialised with the entity map, its log to a
// pipe, and no design file open before or after.
class ConvEntryTest : public ::testing::Test {
  protected:
    explicit ConvEntryTest(std::vector<std::pair<std::string, ConverterEntry>> rows) : map_(std::move(rows)) {}
    void SetUp() override {
        dgn_end_work();
        DGNCONVInitializeGlobals(conv_test_module(), map_.binding(), nullptr);
        DGNCONVStartLogging(log_.writer());
    }
    void TearDown() override {
        DGNCONVStopLogging();
        DGNCONVResetGlobals();
        dgn_end_work();
    }
    ConvEntityMap map_;
    LogPipe log_;
};

// Writes the elements into a new file made from the seed and opens it as the input; the
// header elements of the seed are read past, so the next element is the first written.
class ConvInput {
  public:
    explicit ConvInput(const std::vector<const TelvElement *> &elements, int dimension = 3,
                       const std::vector<int> &modes = {})
        : path_(dgn_temp("input.dgn")) {
        DgnHeader header;
        EXPECT_EQ(dgn_create_output(dgn_seed(dimension).c_str(), path_.c_str(), &header), 0);
        for (std::size_t i = 0; i < elements.size(); ++i) {
            int mode = i < modes.size() ? modes[i] : 0;
            auto *e = const_cast<TelvElement *>(elements[i]);
            if (e->lib.components.memberCount > 0) { // a complex header with its members attached
                EXPECT_EQ(dgn_write_complex_element(e, mode), 0);
                dgn_release_components(e);
            } else {
                EXPECT_EQ(dgn_write_element(e, mode), 0);
            }
        }
        EXPECT_EQ(dgn_write_header_and_finish(&header), 0);
        EXPECT_EQ(dgn_open_input(path_.c_str()), 0);
        auto skip = std::make_unique<TelvElement>();
        int seed_elements = dimension == 2 ? 12 : 3;
        for (int i = 0; i < seed_elements; ++i)
            EXPECT_EQ(dgn_read_element(skip.get(), 0), 0);
    }
    ~ConvInput() {
        dgn_end_work();
        std::remove(path_.c_str());
    }

  private:
    std::string path_;
};

// Tests that write their elements into an output made from GDAL's 3D seed and then read the
// same file as the input, with the seed's elements read past (reopen).
class ConvOutputTest : public ConvEntryTest {
  protected:
    ConvOutputTest(std::vector<std::pair<std::string, ConverterEntry>> rows, std::string name)
        : ConvEntryTest(std::move(rows)), path_(dgn_temp(name)) {}
    void SetUp() override {
        ConvEntryTest::SetUp();
        ASSERT_EQ(dgn_create_output(dgn_seed(3).c_str(), path_.c_str(), &header_), 0);
    }
    void TearDown() override {
        ConvEntryTest::TearDown();
        std::remove(path_.c_str());
    }
    void reopen() {
        ASSERT_EQ(dgn_write_header_and_finish(&header_), 0);
        ASSERT_EQ(dgn_open_input(path_.c_str()), 0);
        auto skip = std::make_unique<TelvElement>();
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(dgn_read_element(skip.get(), 0), 0);
    }
    DgnHeader header_;
    std::string path_;
};

// The type of the next element of the input, 0 at its end.
inline int conv_next_type() {
    auto e = std::make_unique<TelvElement>();
    return dgn_read_element(e.get(), 0) == 0 ? telv_type(e.get()) : 0;
}

inline void conv_free_records(int count, GType **records) {
    for (int i = 0; i < count; ++i)
        GTypeFree(records[i]);
    delete[] records;
}

// What one read entry point made of an element; the records go at the end.
struct ConvRead {
    int result = -1, count = -1;
    GType **records = nullptr;
    bool flat = false; // GType2d records
    ConvRead() = default;
    explicit ConvRead(bool records_2d) : flat(records_2d) {}
    ConvRead(const ConvRead &) = delete;
    ~ConvRead() {
        for (int i = 0; flat && i < count; ++i)
            GType2dFree(records[i]);
        if (flat)
            delete[] records;
        else
            conv_free_records(count > 0 ? count : 0, records);
    }
    GType *operator[](int i) const { return records[i]; }
};

// The entry point on the next element of the input.
inline void conv_read_next(ConverterEntry entry, ConvRead *out, const double *transform = nullptr) {
    auto e = std::make_unique<TelvElement>();
    ASSERT_EQ(dgn_read_element(e.get(), 0), 0);
    out->result = entry(e.get(), const_cast<double *>(transform), &out->count, &out->records);
}

// The ends of a curve, and of a curve record.
inline Point3d conv_start_of(const GeomRef &curve) {
    Point3d s{}, e{};
    EXPECT_EQ(GetCurveEndPoints(curve, &s, &e), 1);
    return s;
}

inline Point3d conv_end_of(const GeomRef &curve) {
    Point3d s{}, e{};
    EXPECT_EQ(GetCurveEndPoints(curve, &s, &e), 1);
    return e;
}

inline Point3d conv_start_of(const GType *record) { return conv_start_of(GeomRef{record->geometry, record->kind}); }
inline Point3d conv_end_of(const GType *record) { return conv_end_of(GeomRef{record->geometry, record->kind}); }

// What one writer entry point made of a record; the elements go at the end (their components
// too).
struct ConvWritten {
    int result = -1, count = -1;
    TelvElement **elements = nullptr;
    ConvWritten() = default;
    ConvWritten(const ConvWritten &) = delete;
    ~ConvWritten() {
        for (int i = 0; i < count; ++i) {
            dgn_release_components(elements[i]);
            delete elements[i];
        }
        delete[] elements;
    }
    TelvElement *operator[](int i) const { return elements[i]; }
};
