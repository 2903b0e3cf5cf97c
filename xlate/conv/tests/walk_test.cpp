// Element walking and the shared routines: next element, member gathering of complex elements
// and cells, knots, tolerances, repeated points, pole rows and nets, class names.
#include "xlate/conv/tests/conv_test.h"

#include "platform/geomlib/curvelib2d1.h"

namespace {

// A test converter: one GPoint record per element (its element's first coordinate as x).
int point_of(void *input, void *, int *count, void *array) {
    auto *e = static_cast<TelvElement *>(input);
    auto *geometry = static_cast<GPoint *>(c2d_alloc(sizeof(GPoint)));
    geometry->position = la_point(telv_get<std::int32_t>(e, TELV_LINE_START), 0, 0);
    GType *record;
    if (!conv_make_record(GTypeKind::GPoint, geometry, e, &record)) {
        c2d_free(geometry);
        return 0;
    }
    *count = 1;
    *static_cast<GType ***>(array) = new GType *[1] { record };
    return 1;
}

// A B-spline curve header converter that reads its components, as the real one does.
int curve_of(void *input, void *transform, int *count, void *array) {
    auto copy = std::make_unique<TelvElement>(*static_cast<TelvElement *>(input));
    dgn_load_components(copy.get());
    dgn_release_components(copy.get());
    return point_of(input, transform, count, array);
}

// A converter that produces nothing.
int nothing(void *, void *, int *count, void *) {
    *count = 0;
    return 0;
}

class ElementWalk : public ::testing::Test {
  protected:
    void SetUp() override { DGNCONVInitializeGlobals(nullptr, map_.binding(), nullptr); }
    void TearDown() override {
        DGNCONVResetGlobals();
        dgn_end_work();
    }
    ConvEntityMap map_{
        {{"TELV_LINE", &point_of}, {"TELV_BSPCURHDR", &curve_of}, {"TELV_CPLXSTR", &point_of}, {"TELV_ARC", &nothing}}};
};

std::unique_ptr<TelvElement> curve_header(bool rational, int knots) {
    auto h = dgn_fresh(27);
    telv_put<std::uint16_t>(h.get(), TELV_BSP_FLAGS, static_cast<std::uint16_t>(0x12 | (rational ? 0x40 : 0)));
    telv_put<std::int16_t>(h.get(), TELV_BSP_POLES, 4);
    telv_put<std::int16_t>(h.get(), TELV_BSP_KNOTS, static_cast<std::int16_t>(knots));
    TelvComponents &c = h->lib.components;
    c.poles = new std::int32_t[12]();
    if (knots)
        c.knots = new std::int32_t[knots]();
    if (rational)
        c.weights = new std::int32_t[4]();
    return h;
}

std::vector<double> xs(int count, GType **records) {
    std::vector<double> out;
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<GPoint *>(records[i]->geometry)->position.x);
    return out;
}

} // namespace

TEST_F(ElementWalk, NextElementConvertsOrSaysWhyNot) {
    auto text = dgn_fresh(17);
    ConvInput input({conv_line(5).get(), text.get(), conv_line(6).get()});
    auto buffer = std::make_unique<TelvElement>();
    int count = -1;
    GType **records = reinterpret_cast<GType **>(1);
    ASSERT_EQ(conv_next_element(buffer.get(), nullptr, &count, &records), CONV_CONVERTED);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(xs(count, records), std::vector<double>{5});
    conv_free_records(count, records);
    EXPECT_EQ(conv_next_element(buffer.get(), nullptr, &count, &records), CONV_NOT_CONVERTED); // no TELV_TEXT row
    EXPECT_EQ(count, 0);
    EXPECT_EQ(records, nullptr);
    ASSERT_EQ(conv_next_element(buffer.get(), nullptr, &count, &records), CONV_CONVERTED);
    conv_free_records(count, records);
    EXPECT_EQ(conv_next_element(buffer.get(), nullptr, &count, &records), CONV_END);
}

TEST_F(ElementWalk, ComplexMembersCountBsplineComponents) {
    // A rational curve with knots takes four member places (header, poles, knots, weights).
    auto curve = curve_header(true, 1);
    auto text = dgn_fresh(17); // no converter: it does not convert
    auto one = conv_line(1), two = conv_line(2), three = conv_line(3);
    {
        DgnHeader header;
        std::string path = dgn_temp("complex.dgn");
        ASSERT_EQ(dgn_create_output(dgn_seed(3).c_str(), path.c_str(), &header), 0);
        ASSERT_EQ(dgn_write_complex_element(curve.get(), 0), 0);
        dgn_release_components(curve.get());
        for (const TelvElement *e : {one.get(), two.get(), text.get(), three.get()})
            ASSERT_EQ(dgn_write_element(e, 0), 0);
        ASSERT_EQ(dgn_write_header_and_finish(&header), 0);
        ASSERT_EQ(dgn_open_input(path.c_str()), 0);
        std::remove(path.c_str());
    }
    auto skip = std::make_unique<TelvElement>();
    for (int i = 0; i < 3; ++i)
        dgn_read_element(skip.get(), 0);
    long start = dgn_read_position();
    int count;
    GType **records;
    EXPECT_EQ(conv_gather_complex_members(CONV_FORMAT_3D, nullptr, 5, &count, &records), CONV_CONVERTED);
    ASSERT_EQ(count, 2); // the curve and the first line
    EXPECT_EQ(xs(count, records)[1], 1);
    conv_free_records(count, records);
    EXPECT_EQ(conv_next_type(), 3); // the second line was not a member
    // A member that does not convert ends the gathering with what came before.
    dgn_restore_position(start);
    EXPECT_EQ(conv_gather_complex_members(CONV_FORMAT_3D, nullptr, 8, &count, &records), CONV_NOT_CONVERTED);
    EXPECT_EQ(count, 3);
    conv_free_records(count, records);
    EXPECT_EQ(conv_next_type(), 3);
    // The end of the file inside the element.
    EXPECT_EQ(conv_gather_complex_members(CONV_FORMAT_3D, nullptr, 3, &count, &records), CONV_END);
    EXPECT_EQ(count, 0);
    delete[] records;
    EXPECT_EQ(conv_gather_complex_members(CONV_FORMAT_3D, nullptr, 0, &count, &records), CONV_CONVERTED);
    EXPECT_EQ(records, nullptr);
}

TEST_F(ElementWalk, AReadErrorFreesWhatWasGathered) {
    // The third element's vertex count runs past it.
    auto bad = dgn_fresh(4);
    std::vector<std::uint8_t> stored;
    ASSERT_EQ(dgn_encode(bad.get(), 3, &stored), 0);
    stored[36] = 9;
    std::memset(bad.get(), 0, sizeof *bad);
    std::memcpy(bad->element, stored.data(), stored.size());
    bad->lib.form = TELV_FORM_STORED;
    ConvInput input({conv_line(1).get(), conv_line(2).get(), bad.get()}, 3, {0, 0, 1});
    int count = -1;
    GType **records = nullptr;
    EXPECT_EQ(conv_gather_complex_members(CONV_FORMAT_3D, nullptr, 3, &count, &records), CONV_READ_ERROR);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(records, nullptr);
}

TEST_F(ElementWalk, CellWordsByMemberType) {
    struct Case {
        int type;
        std::size_t field; // where the type's own length lies, 0 for words to follow
        int value, words;
    } cases[] = {
        {12, TELV_TOTAL_LENGTH, 40, 59}, // a complex string of 40 words in its description
        {2, TELV_TOTAL_LENGTH, 100, 119},
        {7, TELV_TOTAL_LENGTH, 17, 36},
        {14, TELV_TOTAL_LENGTH, 0, 19},
        {18, TELV_TOTAL_LENGTH, 30, 49},
        {34, TELV_TOTAL_LENGTH, 5, 24},
        {1, 1548, 60000, 60019},
        {27, TELV_BSP_DESCRIPTION, 55, 75},
        {24, TELV_BSP_DESCRIPTION, 1000, 1020},
        {3, 0, 28, 30},
        {17, 0, 30, 32},
        {33, 0, 70, 72},
        {66, 0, 10, 12}, // a type the table does not list takes its own words
        {22, 0, 20, 22},
    };
    for (const Case &c : cases) {
        auto e = dgn_fresh(c.type);
        if (c.field == TELV_BSP_DESCRIPTION)
            telv_put<std::int32_t>(e.get(), c.field, c.value);
        else if (c.field)
            telv_put<std::uint16_t>(e.get(), c.field, static_cast<std::uint16_t>(c.value));
        else
            telv_put<std::uint16_t>(e.get(), TELV_WORDS, static_cast<std::uint16_t>(c.value));
        EXPECT_EQ(conv_cell_member_words(e.get()), c.words) << "type " << c.type;
    }
}

TEST_F(ElementWalk, CellMembersPassOverWhatDoesNotConvertAndEndAtTheCell) {
    // Components: a line, an arc (converts to nothing), an application element (a type the
    // word table does not list), a line; then a line that is not the cell's.
    auto arc = dgn_fresh(16);
    auto application = dgn_fresh(66);
    telv_put<std::uint16_t>(application.get(), TELV_WORDS, 20);
    auto one = conv_line(1), two = conv_line(2), outside = conv_line(9);
    ConvInput input({one.get(), arc.get(), application.get(), two.get(), outside.get()});
    int words = 0;
    for (const TelvElement *e : {one.get(), arc.get(), application.get(), two.get()})
        words += dgn_element_words(e, 3);
    int count;
    GType **records;
    EXPECT_EQ(conv_gather_cell_members(CONV_FORMAT_3D, nullptr, words, &count, &records), CONV_CONVERTED);
    EXPECT_EQ(xs(count, records), (std::vector<double>{1, 2}));
    conv_free_records(count, records);
    EXPECT_EQ(conv_next_type(), 3); // the line after the cell is still there
    EXPECT_EQ(conv_next_type(), 0);
}

TEST(Knots, UniformVectors) {
    struct Case {
        int order, poles, periodic;
        std::vector<double> knots;
    } cases[] = {
        {2, 2, 0, {0, 0, 1, 1}},
        {3, 5, 0, {0, 0, 0, 1.0 / 3, 2.0 / 3, 1, 1, 1}},
        {4, 4, 0, {0, 0, 0, 0, 1, 1, 1, 1}},
        {3, 4, 1, {-1, -0.5, 0, 0.5, 1, 1.5, 2}},
    };
    for (const Case &c : cases) {
        std::vector<double> knots(c.knots.size(), -9);
        ASSERT_EQ(conv_uniform_knots(c.order, c.poles, c.periodic, knots.data()), 0);
        for (std::size_t i = 0; i < knots.size(); ++i)
            EXPECT_NEAR(knots[i], c.knots[i], 1e-12) << c.order << "/" << c.poles << " at " << i;
    }
    double knots[8];
    EXPECT_EQ(conv_uniform_knots(1, 4, 0, knots), 1);
    EXPECT_EQ(conv_uniform_knots(2, 1, 0, knots), 1);
    EXPECT_EQ(conv_uniform_knots(4, 3, 0, knots), 1);
}

TEST(Knots, StoredVectors) {
    // Open: the interior knots between order zeros and order ones.
    double open[8] = {0.25, 0.75};
    ASSERT_EQ(conv_stored_knots(3, 5, 0, open), 0);
    const double open_want[8] = {0, 0, 0, 0.25, 0.75, 1, 1, 1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(open[i], open_want[i]) << i;
    // Periodic, order 4 and 4 poles: three stored knots from position (4 + 1) / 2 = 2.
    double periodic[8] = {0, 0.5, 1};
    ASSERT_EQ(conv_stored_knots(4, 4, 1, periodic), 0);
    const double periodic_want[8] = {-0.5, 0, 0, 0.5, 1, 1, 1.5, 2};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(periodic[i], periodic_want[i]) << i;
    EXPECT_EQ(conv_stored_knots(1, 4, 0, open), 1);
    EXPECT_EQ(conv_stored_knots(4, 3, 0, open), 1);
}

TEST(Tolerances, LibraryAndExplicit) {
    EXPECT_EQ(conv_within_library_tolerance(0.0, la_tolerance()), 1);
    EXPECT_EQ(conv_within_library_tolerance(0.0, 3 * la_tolerance()), 0);
    EXPECT_EQ(conv_within_tolerance(1.0, 1.5, 0.5), 1);
    EXPECT_EQ(conv_within_tolerance(1.0, 1.6, 0.5), 0);
    EXPECT_EQ(conv_points_within_tolerance({0, 0, 0}, {0.1, -0.1, 0.1}, 0.1), 1);
    EXPECT_EQ(conv_points_within_tolerance({0, 0, 0}, {0.1, -0.1, 0.2}, 0.1), 0);
}

TEST(RepeatedPoints, AreRemovedInPlace) {
    Point3d same[3] = {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}};
    int kept = 0;
    conv_remove_repeated_points(3, same, &kept);
    EXPECT_EQ(kept, 1);
    Point3d mixed[5] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    conv_remove_repeated_points(5, mixed, &kept);
    ASSERT_EQ(kept, 3);
    EXPECT_EQ(mixed[1].x, 1);
    EXPECT_EQ(mixed[2].x, 0);
    Point2d flat[4] = {{0, 0}, {1, 1}, {1, 1}, {2, 2}};
    conv_remove_repeated_points_2d(4, flat, &kept);
    EXPECT_EQ(kept, 3);
    EXPECT_EQ(flat[2].x, 2);
    conv_remove_repeated_points(0, nullptr, &kept);
    EXPECT_EQ(kept, 0);
}

namespace {

std::vector<double> first_coordinates(const Point3d *points, int count) {
    std::vector<double> out;
    for (int i = 0; i < count; ++i)
        out.push_back(points[i].x);
    return out;
}

} // namespace

TEST(PoleRows, ClosedForPeriodicCurves) {
    // Order 4 over an open polygon p0 to p4: p4, p0, p1, p2, p3, p4, p0, p1.
    Point3d open[5] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    double weights[5] = {10, 11, 12, 13, 14};
    int count = 0;
    ASSERT_EQ(conv_close_pole_row(4, 1, 5, open, weights, &count, nullptr, nullptr), 1);
    EXPECT_EQ(count, 8);
    Point3d out[8];
    double out_weights[8];
    ASSERT_EQ(conv_close_pole_row(4, 1, 5, open, weights, &count, out, out_weights), 1);
    EXPECT_EQ(first_coordinates(out, count), (std::vector<double>{4, 0, 1, 2, 3, 4, 0, 1}));
    EXPECT_EQ(out_weights[0], 14);
    EXPECT_EQ(out_weights[7], 11);
    // Over a closed polygon (p4 = p0): p3, p0, p1, p2, p3, p4, p1.
    Point3d closed[5] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 0, 0}};
    ASSERT_EQ(conv_close_pole_row(4, 0, 5, closed, nullptr, &count, out, nullptr), 1);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(first_coordinates(out, count), (std::vector<double>{3, 0, 1, 2, 3, 0, 1}));
    // Odd orders lead with one point less.
    ASSERT_EQ(conv_close_pole_row(3, 0, 5, open, nullptr, &count, out, nullptr), 1);
    EXPECT_EQ(first_coordinates(out, count), (std::vector<double>{0, 1, 2, 3, 4, 0, 1}));

    EXPECT_EQ(conv_close_pole_row(4, 0, 5, nullptr, nullptr, &count, out, nullptr), 0);
    EXPECT_EQ(conv_close_pole_row(4, 1, 5, open, nullptr, &count, out, nullptr), 0);
    EXPECT_EQ(conv_close_pole_row(4, 0, 5, open, nullptr, nullptr, out, nullptr), 0);
    EXPECT_EQ(conv_close_pole_row(4, 0, 0, open, nullptr, &count, out, nullptr), 0);
    // A polygon shorter than the closure reads would need is refused, not read past.
    EXPECT_EQ(conv_close_pole_row(8, 0, 3, open, nullptr, &count, out, nullptr), 0);
}

TEST(PoleNets, ClosedAlongEachPeriodicDirection) {
    // A net of 3 x 2 poles: x is the column, y the row.
    Point3d net[6] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
    double weights[6] = {1, 2, 3, 4, 5, 6};
    int u = 0, v = 0;
    ASSERT_EQ(conv_close_pole_net(3, 2, 1, 3, 2, 1, 0, net, weights, &u, &v, nullptr, nullptr), 1);
    EXPECT_EQ(u, 5); // 3 + 1 (open) + 2 - 1
    EXPECT_EQ(v, 2);
    Point3d out[5 * 3];
    double out_weights[5 * 3];
    ASSERT_EQ(conv_close_pole_net(3, 2, 1, 3, 2, 1, 0, net, weights, &u, &v, out, out_weights), 1);
    EXPECT_EQ(first_coordinates(out, 5), (std::vector<double>{0, 1, 2, 0, 1}));
    EXPECT_EQ(out[5].y, 1);
    EXPECT_EQ(out_weights[8], 4);
    // Both directions: v closes the rows the same way (order 2: the first row again).
    ASSERT_EQ(conv_close_pole_net(3, 2, 0, 3, 2, 1, 1, net, nullptr, &u, &v, out, nullptr), 1);
    EXPECT_EQ(u, 5);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(out[10].y, 0);
    EXPECT_EQ(out[12].x, 2);
    EXPECT_EQ(conv_close_pole_net(3, 2, 1, 3, 2, 1, 0, net, nullptr, &u, &v, out, nullptr), 0);
    EXPECT_EQ(conv_close_pole_net(3, 2, 0, 0, 2, 1, 0, net, nullptr, &u, &v, out, nullptr), 0);
}

TEST(ClassNames, ByFormatAndKind) {
    struct Case {
        int format, kind;
        const char *name;
    } cases[] = {
        {CONV_FORMAT_3D, 3, "GLine"},
        {CONV_FORMAT_2D, 3, ""},
        {CONV_FORMAT_3D, 117, "GText"},
        {CONV_FORMAT_2D, 117, "GText"},
        {CONV_FORMAT_2D, 103, "GLine2d"},
        {CONV_FORMAT_3D, 103, ""},
        {CONV_FORMAT_3D, 2, "GGroup"},
        {CONV_FORMAT_2D, 2, "GGroup"},
        {CONV_FORMAT_3D, 33, "GRuled"},
        {CONV_FORMAT_2D, 140, "GPoint2d"},
        {CONV_FORMAT_3D, 233, "GDimension"},
        {CONV_FORMAT_3D, 199, "GSatSolid"},
        {CONV_FORMAT_3D, 50, ""},
        {0x1000, 3, ""},
    };
    for (const Case &c : cases) {
        GType record{};
        record.kind = static_cast<GTypeKind>(c.kind);
        EXPECT_EQ(conv_kind_class_name(c.format, &record), c.name) << c.format << "/" << c.kind;
    }
    EXPECT_EQ(conv_kind_class_name(CONV_FORMAT_3D, nullptr), "");
}
