// Record headers, symbology both ways, and rotations, on elements of design files made here.
#include "xlate/conv/tests/conv_test.h"

#include <cmath>

namespace {

// Packs colour into the high byte, weight into bits 3 to 7 and style into bits 0 to 2. Nothing is
// masked, so values above 255, 31 or 7 would spill into the neighbouring field. The largest values
// together give 0xFFFF.
std::unique_ptr<TelvElement> symbolized_line(int level, int color, int weight, int style) {
    auto e = conv_line(0, level);
    telv_put<std::uint16_t>(e.get(), TELV_SYMBOLOGY, static_cast<std::uint16_t>(color << 8 | weight << 3 | style));
    return e;
}

// Each test opens an input made of a colour table and the elements it reads back.
class RecordHeader : public ::testing::Test {
  protected:
    // Puts the colour table in front of the given elements, opens them as one input and reads them
    // back in the same order. The returned elements are new ones, separate from those passed in.
    std::vector<std::unique_ptr<TelvElement>> read_back(const std::vector<const TelvElement *> &elements) {
        auto table = color_table();
        std::vector<const TelvElement *> all{table.get()};
        all.insert(all.end(), elements.begin(), elements.end());
        // One mode for each element at the same index, with just the table's set to 1.
        std::vector<int> modes(all.size(), 0);
        modes[0] = 1;
        input_ = std::make_unique<ConvInput>(all, 3, modes);
        std::vector<std::unique_ptr<TelvElement>> out;
        auto skip = std::make_unique<TelvElement>();
        dgn_read_element(skip.get(), 0); // the colour table
        for (std::size_t i = 0; i < elements.size(); ++i) {
            out.push_back(std::make_unique<TelvElement>());
            // Not fatal, because a fatal assertion cannot return from a function with a result.
            EXPECT_EQ(dgn_read_element(out.back().get(), 0), 0);
        }
        return out;
    }
    // Tests that did not read anything back arrive with an empty input_, for which reset does
    // nothing.
    void TearDown() override {
        input_.reset();
        dgn_end_work();
    }
    // Kept by the fixture so that the input outlives read_back while a test converts the elements.
    std::unique_ptr<ConvInput> input_;
};

} // namespace

TEST_F(RecordHeader, LevelColourWeightAndStyleOfALine) {
    // The temporary elements live until the end of this statement, so their raw pointers hold for
    // the whole call.
    auto elements = read_back({symbolized_line(63, 255, 31, 7).get(), symbolized_line(1, 4, 2, 5).get()});
    GType *record = nullptr;
    auto *geometry = static_cast<GLine *>(c2d_alloc(sizeof(GLine)));
    ASSERT_EQ(conv_make_record(GTypeKind::GLine, geometry, elements[0].get(), &record), 1);
    EXPECT_EQ(record->kind, GTypeKind::GLine);
    EXPECT_EQ(record->geometry, geometry);
    EXPECT_EQ(record->level, 63);
    // The entry is the colour plus one, wrapping at 256: 255 becomes 0, 4 becomes 5 and 9 becomes
    // 10.
    EXPECT_EQ(record->symbology.color, table_color(0)); // colour 255 is entry 0
    EXPECT_EQ(record->symbology.lineWeight, 31.0);
    EXPECT_EQ(record->symbology.lineStyle, 3);
    EXPECT_EQ(record->symbology.secondColorUnset, 1);
    EXPECT_EQ(record->symbology.symbologyCode, 13);
    EXPECT_EQ(record->flags, 0);
    EXPECT_EQ(record->head.elementId, 0u);
    // Saved before the record is freed. The next record made must carry the following number, so
    // the count runs on from one call to the next.
    std::uint32_t first = record->head.sequence;
    GTypeFree(record);

    ASSERT_EQ(conv_make_record(GTypeKind::GPoint, c2d_alloc(sizeof(GPoint)), elements[1].get(), &record), 1);
    EXPECT_EQ(record->head.sequence, first + 1);
    EXPECT_EQ(record->symbology.color, table_color(5)); // colour 4 is entry 5
    EXPECT_EQ(record->symbology.lineStyle, 1);          // style 5 reads as code 1
    GTypeFree(record);
}

TEST_F(RecordHeader, OnlyTheConvertersKindsAreAccepted) {
    auto e = conv_line(0);
    // Acceptance goes by a list and not by a range: 117 passes while 103 is refused, and 27 and 31
    // pass while 29 and 30 do not. Null geometry is no reason to refuse.
    for (int kind : {3, 4, 12, 14, 15, 16, 23, 24, 27, 31, 32, 33, 40, 117}) {
        GType *record = nullptr;
        EXPECT_EQ(conv_make_record(static_cast<GTypeKind>(kind), nullptr, e.get(), &record), 1) << kind;
        GTypeFree(record);
    }
    int geometry_stays = 0;
    for (int kind : {29, 30, 2, 103, 233}) {
        // Starts with an address that is not null, so the null afterwards proves that the refusal
        // cleared it. The geometry is a stack variable as well: on failure it stays with the
        // caller, and the call must not free it.
        GType *record = reinterpret_cast<GType *>(&geometry_stays);
        EXPECT_EQ(conv_make_record(static_cast<GTypeKind>(kind), &geometry_stays, e.get(), &record), 0) << kind;
        EXPECT_EQ(record, nullptr);
    }
}

TEST_F(RecordHeader, HoleFlagIdentifierAndFillColour) {
    auto hole = dgn_fresh(6, 3);
    telv_put<std::uint16_t>(hole.get(), TELV_PROPERTIES, TELV_PROP_HOLE);
    ASSERT_EQ(dgn_add_fill_color(hole.get(), 2, 9), 0);
    auto elements = read_back({hole.get()});
    GType *record = nullptr;
    ASSERT_EQ(conv_make_record(GTypeKind::GLineString, nullptr, elements[0].get(), &record), 1);
    EXPECT_EQ(record->flags, GTYPE_FLAG_HOLE);
    // The fill colour on the element turns this to 0; for the plain line above it was 1 and there
    // was no second colour to read.
    EXPECT_EQ(record->symbology.secondColorUnset, 0);
    EXPECT_EQ(record->symbology.secondColor, table_color(10));
    GTypeFree(record);

    // The identifier comes from a kind-1 linkage of the element.
    std::vector<std::uint8_t> stored;
    // The element is encoded to bytes first, so that the linkage can be appended to its stored
    // form and come back through the normal decoder.
    ASSERT_EQ(dgn_encode(conv_line(0).get(), 3, &stored), 0);
    const std::uint8_t linkage[8] = {0x03, 0x10, 0x2F, 0x7D, 0x00, 0x00, 0x39, 0x30}; // id 12345
    stored.insert(stored.end(), linkage, linkage + 8);
    // This byte holds the element's length in 16-bit words without the first two, so it must be
    // worked out again after appending. The 8 bytes of linkage add 4.
    stored[2] = static_cast<std::uint8_t>(stored.size() / 2 - 2);
    stored[33] |= 0x08;
    auto with_id = std::make_unique<TelvElement>();
    ASSERT_EQ(dgn_decode(stored.data(), stored.size(), 3, with_id.get()), 0);
    ASSERT_EQ(conv_make_record(GTypeKind::GLine, nullptr, with_id.get(), &record), 1);
    EXPECT_EQ(record->head.elementId, 12345u);
    GTypeFree(record);
}

TEST_F(RecordHeader, StylesBothWays) {
    // Stored style -> record code -> stored style.
    const int code_of[8] = {0, 2, 1, 1, 3, 1, 4, 3};
    const int written[8] = {0, 1, 2, 2, 4, 2, 6, 4};
    auto output = dgn_temp("styles.dgn");
    DgnHeader header;
    ASSERT_EQ(dgn_create_output(dgn_seed(3).c_str(), output.c_str(), &header), 0);
    for (int style = 0; style < 8; ++style) {
        auto e = symbolized_line(0, 0, 0, style);
        GSymbology symbology;
        conv_fill_symbology(e.get(), &symbology);
        EXPECT_EQ(symbology.lineStyle, code_of[style]) << style;
        auto out = dgn_fresh(3);
        // All three style bits start set, so the write has to clear the old bits and not merely
        // add new ones. Otherwise style 0 would read back as 7.
        telv_put<std::uint16_t>(out.get(), TELV_SYMBOLOGY, 0x0007);
        conv_element_symbology(&symbology, out.get());
        EXPECT_EQ(telv_get<std::uint16_t>(out.get(), TELV_SYMBOLOGY) & 7, written[style]) << style;
    }
    // A code the table does not know leaves the style bits; weight replaces bits 3 to 7.
    GSymbology unknown{};
    unknown.lineStyle = 9;
    // The fraction is cut off, not rounded: 17.9 is written as 17, and with the old style 5 the
    // word becomes 17 * 8 + 5 = 141.
    unknown.lineWeight = 17.9;
    unknown.secondColorUnset = 1;
    auto out = dgn_fresh(3);
    telv_put<std::uint16_t>(out.get(), TELV_SYMBOLOGY, 0x0005);
    conv_element_symbology(&unknown, out.get());
    EXPECT_EQ(telv_get<std::uint16_t>(out.get(), TELV_SYMBOLOGY), 17 << 3 | 5);
    EXPECT_EQ(out->lib.linkageBytes, 0); // no fill colour, no linkage
    // TearDown calls this again after the test, so a second call in a row has to be harmless.
    dgn_end_work();
    std::remove(output.c_str());
}

TEST_F(RecordHeader, ColoursWrittenThroughTheOutputsTable) {
    // An output made from a seed with a colour table finds the nearest index.
    auto seed = dgn_temp("colour_seed.dgn");
    {
        DgnHeader header;
        ASSERT_EQ(dgn_create_output(dgn_seed(3).c_str(), seed.c_str(), &header), 0);
        ASSERT_EQ(dgn_write_element(color_table().get(), 1), 0);
        // The seed has to be finished before the output is created from it, since the table must
        // already be in the file by then.
        ASSERT_EQ(dgn_write_header_and_finish(&header), 0);
    }
    auto output = dgn_temp("colours.dgn");
    DgnHeader header;
    ASSERT_EQ(dgn_create_output(seed.c_str(), output.c_str(), &header), 0);
    GSymbology s{};
    // The symbology holds colour values and not indexes, so writing has to search the table and
    // then undo the shift by one, with entry 0 wrapping to 255.
    s.color = table_color(11);      // entry 11 is colour 10
    s.secondColor = table_color(0); // entry 0 is colour 255
    s.secondColorUnset = 0;
    auto e = dgn_fresh(6);
    conv_element_symbology(&s, e.get());
    EXPECT_EQ(telv_get<std::uint16_t>(e.get(), TELV_SYMBOLOGY) >> 8, 10);
    std::uint32_t fill = 0;
    // The second colour has no room in the symbology word, so it is stored as a linkage. It is
    // written here because secondColorUnset is 0.
    ASSERT_EQ(dgn_find_linkage(e.get(), 2, &fill), 0);
    EXPECT_EQ(fill, 255u);
    dgn_end_work();
    std::remove(seed.c_str());
    std::remove(output.c_str());
}

TEST_F(RecordHeader, RotationsOfTwoAndThreeDimensionalFiles) {
    Transform3d t;
    {
        // The input has no elements; it is opened for its dimension, which decides how the four
        // numbers are read. The braces close it before the 2D input opens.
        ConvInput input({}, 3);
        const std::int32_t none[4] = {0, 0, 0, 0};
        // In a 3D file four zeros describe no rotation and are refused, while the same numbers
        // succeed in the 2D file below.
        EXPECT_EQ(conv_rotation_transform(none, &t), 0);
        const std::int32_t thirty[4] = {0x7ba3751c, 0, 0, static_cast<std::int32_t>(0xdedf047eu)};
        ASSERT_EQ(conv_rotation_transform(thirty, &t), 1);
        // Turning the x axis shows both the angle and its sense: (cos 30, 0.5) is
        // counterclockwise, and a transposed matrix would give -0.5 for y.
        Vector3d x = la_transform_vector(t, la_vector(1, 0, 0));
        EXPECT_NEAR(x.x, std::cos(3.14159265358979323846 / 6), 1e-9);
        EXPECT_NEAR(x.y, 0.5, 1e-9);
        EXPECT_EQ(t.scale, 1.0);
    }
    {
        // In a 2D file 90 degrees is stored as 32,400,000, and a zero angle still rotates.
        ConvInput input({}, 2);
        // This makes 360,000 units to a degree: 90 * 360,000 = 32,400,000.
        const std::int32_t ninety[4] = {32400000, 0, 0, 0};
        ASSERT_EQ(conv_rotation_transform(ninety, &t), 1);
        Vector3d x = la_transform_vector(t, la_vector(1, 0, 0));
        EXPECT_NEAR(x.x, 0.0, 1e-12);
        EXPECT_NEAR(x.y, 1.0, 1e-12);
        const std::int32_t zero[4] = {0, 0, 0, 0};
        EXPECT_EQ(conv_rotation_transform(zero, &t), 1);
    }
}
