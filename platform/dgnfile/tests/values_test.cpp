// Values of design files: units, rotations, linkages, colours, text attributes, fonts, names,
// and the cell and dimension queries.
#include "platform/dgnfile/tests/dgn_test.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

// An output made from the 2D seed, then reopened as the input, with the elements `fill` wrote.
template <class Fill>
void make_input(DgnTempFiles &files, int dimension, Fill fill) {
    std::string path = files.make("values.dgn");
    DgnHeader header;
    ASSERT_EQ(dgn_create_output(dgn_seed(dimension).c_str(), path.c_str(), &header), 0);
    // No handle is passed: dgn_write_element goes to the output that dgn_create_output opened, so
    // `fill` has to run between the create and the finish.
    fill();
    ASSERT_EQ(dgn_write_header_and_finish(&header), 0);
    ASSERT_EQ(dgn_open_input(path.c_str()), 0);
}

} // namespace

using DesignValues = DgnTest;

// dgn_points_to_design runs while the output is open and dgn_points_to_master after the file is
// reopened as the input, so the origin must also survive being written and read back.
TEST_F(DesignValues, PointsGoToMasterUnitsAndBack) {
    std::string path = files_.make("units.dgn");
    DgnHeader header;
    ASSERT_EQ(dgn_create_output(dgn_seed(3).c_str(), path.c_str(), &header), 0);
    // The origin is three doubles, x at +0 and z at +16. The edit touches the caller's copy, and
    // dgn_store_header hands it over before anything is converted.
    dgn_header_put<double>(&header, DGN_HDR_ORIGIN, 5000.0);
    dgn_header_put<double>(&header, DGN_HDR_ORIGIN + 16, -2000.0);
    ASSERT_EQ(dgn_store_header(&header), 0);
    const double master[6] = {1.0, -2.5, 0.0004, 0.0006, 0.0, -1.0};
    std::int32_t design[6];
    // Design = master x 1000 + origin, rounded to the nearest unit: 1.0 gives 1000 + 5000 = 6000,
    // and 0.0004 on z gives 0.4 - 2000 = -1999.6, stored as -2000.
    dgn_points_to_design(2, master, design);
    EXPECT_EQ(design[0], 6000);
    EXPECT_EQ(design[1], -2500);
    EXPECT_EQ(design[2], -2000); // 0.4 of a unit rounds down
    EXPECT_EQ(design[3], 5001);  // 0.6 rounds up
    EXPECT_EQ(design[5], -3000);
    // 1e12 master units are about 1e15 design units, far outside 32 bits, so the results are held
    // at the two ends of the range instead of wrapping.
    const double huge[3] = {1e12, -1e12, 0};
    dgn_points_to_design(1, huge, design);
    EXPECT_EQ(design[0], 2147483647);
    EXPECT_EQ(design[1], -2147483647 - 1);
    double kept[3];
    dgn_doubles_to_design(1, master, kept);
    EXPECT_EQ(kept[0], 6000.0);
    ASSERT_EQ(dgn_write_header_and_finish(&header), 0);

    ASSERT_EQ(dgn_open_input(path.c_str()), 0);
    const std::int32_t stored[3] = {6000, -2500, -1000};
    double out[3];
    // The inverse takes the origin off before dividing: (6000 - 5000) / 1000 = 1 and (-1000 +
    // 2000) / 1000 = 1.
    dgn_points_to_master(1, stored, nullptr, out);
    EXPECT_EQ(out[0], 1.0);
    EXPECT_EQ(out[1], -2.5);
    EXPECT_EQ(out[2], 1.0);
    // Then through a 4x4 matrix in row order: scale 2 and move by (10, 0, 0).
    const double matrix[16] = {2, 0, 0, 10, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    // The matrix works on master units, after the origin and scale: x is 1.0 x 2 + 10 = 12.
    // Applied to design units, the move of 10 would shrink to 0.01.
    dgn_points_to_master(1, stored, matrix, out);
    EXPECT_EQ(out[0], 12.0);
    EXPECT_EQ(out[1], -5.0);
    const double centre[3] = {5500.0, 0.0, -2000.0};
    dgn_doubles_to_master(1, centre, nullptr, out);
    EXPECT_EQ(out[0], 0.5);
    EXPECT_EQ(out[2], 0.0);
}

TEST_F(DesignValues, ATwoDimensionalFilesZOriginIsNeverApplied) {
    for (int dimension : {2, 3}) {
        std::string path = files_.make("z" + std::to_string(dimension) + ".dgn");
        DgnHeader header;
        ASSERT_EQ(dgn_create_output(dgn_seed(dimension).c_str(), path.c_str(), &header), 0);
        // Design units per master unit are the product of the two header counts. They are read
        // from the header so that the expected values hold whatever scale either seed has.
        double uors = dgn_header_get<std::int32_t>(&header, DGN_HDR_SUBUNITS) *
                      static_cast<double>(dgn_header_get<std::int32_t>(&header, DGN_HDR_UORS));
        dgn_header_put<double>(&header, DGN_HDR_ORIGIN + 16, 5000.0);
        ASSERT_EQ(dgn_store_header(&header), 0);
        const double master[3] = {1.0, 2.0, 0.0};
        std::int32_t design[3];
        // Master z is 0, so the result on z is the origin alone: 5000 in 3D, and 0 in 2D, where
        // the origin is left out.
        dgn_points_to_design(1, master, design);
        ASSERT_EQ(dgn_write_header_and_finish(&header), 0);
        ASSERT_EQ(dgn_open_input(path.c_str()), 0);
        // The header keeps the z origin as it was stored.
        EXPECT_EQ(dgn_header_get<double>(dgn_input_header(), DGN_HDR_ORIGIN + 16), 5000.0);
        const std::int32_t stored[3] = {0, 0, 0};
        double out[3];
        dgn_points_to_master(1, stored, nullptr, out);
        EXPECT_EQ(out[2], dimension == 2 ? 0.0 : -5000.0 / uors) << dimension;
        const double centre[3] = {0.0, 0.0, 0.0};
        dgn_doubles_to_master(1, centre, nullptr, out);
        EXPECT_EQ(out[2], dimension == 2 ? 0.0 : -5000.0 / uors) << dimension;
        EXPECT_EQ(design[2], dimension == 2 ? 0 : 5000) << dimension;
        // The next pass creates an output and opens an input of its own, so this pass's work is
        // ended first.
        dgn_end_work();
    }
}

TEST_F(DesignValues, RotationsMapTheElementsAxesIntoTheDesign) {
    // GDAL's quaternion of a text turned by 30 degrees.
    const std::int32_t thirty[4] = {0x7ba3751c, 0, 0, static_cast<std::int32_t>(0xdedf047eu)};
    double m[3][3];
    // The words are fractions of 2^31 with the scalar part first, and they hold the half angle:
    // 0x7ba3751c is cos 15 and the last word is -sin 15. That negative z part still has to give a
    // turn from x towards y.
    dgn_matrix_from_quaternion(thirty, m);
    EXPECT_NEAR(m[0][0], std::cos(pi / 6), 1e-9);
    EXPECT_NEAR(m[1][0], std::sin(pi / 6), 1e-9); // the x axis turns towards y
    EXPECT_NEAR(m[0][1], -std::sin(pi / 6), 1e-9);
    EXPECT_NEAR(m[2][2], 1.0, 1e-9);
    std::int32_t q[4];
    // A quaternion and its negative are the same rotation, so this also pins the sign that is
    // returned. The tolerance of 2 leaves room for rounding to integers.
    dgn_quaternion_from_matrix(m, q);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(q[i], thirty[i], 2) << i;

    // 90 degrees as an angle is 32,400,000 units.
    double a[3][3];
    // There are 360,000 units to a degree, so 90 degrees is 90 x 360,000.
    dgn_matrix_from_angle(32400000, a);
    EXPECT_NEAR(a[0][0], 0.0, 1e-12);
    EXPECT_NEAR(a[1][0], 1.0, 1e-12);
    EXPECT_NEAR(a[0][1], -1.0, 1e-12);

    // A matrix made of axes comes back from its quaternion; the zero quaternion is no turn.
    double tilted[3][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    // This matrix sends x to y, y to z and z to x, a turn about (1, 1, 1). It brings in the x and
    // y parts that are zero for a turn about z. Matrices are compared, so either sign of the
    // quaternion would pass.
    dgn_quaternion_from_matrix(tilted, q);
    dgn_matrix_from_quaternion(q, m);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m[r][c], tilted[r][c], 1e-9);
    const std::int32_t zero[4] = {0, 0, 0, 0};
    // A zero quaternion has no length to normalise by, so it needs a case of its own, which yields
    // the identity.
    dgn_matrix_from_quaternion(zero, m);
    EXPECT_EQ(m[0][0], 1.0);
    EXPECT_EQ(m[0][1], 0.0);
}

TEST_F(DesignValues, FillColourAndTextAttributeLinkages) {
    // The query answers 1 for a linkage kind it knows, while dgn_find_linkage and the calls that
    // add linkages return 0 for success.
    EXPECT_EQ(dgn_linkage_query(1), 1);
    EXPECT_EQ(dgn_linkage_query(2), 1);
    EXPECT_EQ(dgn_linkage_query(9), 0);
    auto shape = dgn_fresh(6);
    std::uint32_t value = 99;
    EXPECT_EQ(dgn_find_linkage(shape.get(), 2, &value), 1);
    ASSERT_EQ(dgn_add_fill_color(shape.get(), 2, 5), 0);
    ASSERT_EQ(dgn_add_fill_color(shape.get(), 2, 300), 0); // replaces; the low byte counts
    EXPECT_EQ(dgn_find_linkage(shape.get(), 2, &value), 0);
    EXPECT_EQ(value, 300u & 0xFF);
    // Two adds leave one linkage of 16 bytes, so the second replaced the first instead of being
    // appended. The colour kept is 300 & 0xFF = 44.
    EXPECT_EQ(shape->lib.linkageBytes, 16);
    EXPECT_TRUE(telv_get<std::uint16_t>(shape.get(), TELV_PROPERTIES) & TELV_PROP_LINKAGES);
    EXPECT_EQ(dgn_add_fill_color(shape.get(), 1, 5), 1);
    std::vector<std::uint8_t> stored;
    ASSERT_EQ(dgn_encode(shape.get(), 3, &stored), 0);
    // A shape without vertices takes 38 bytes and its linkage 16. The low byte of the linkage's
    // first word, 7, counts the words after it: (7 + 1) x 2 = 16. The colour is 8 bytes in, at 46.
    ASSERT_EQ(stored.size(), 38u + 16);
    EXPECT_EQ(dgn_read_u16(&stored[38]), 0x1007);
    EXPECT_EQ(dgn_read_u16(&stored[40]), 0x0041);
    EXPECT_EQ(stored[46], 300 & 0xFF);
    // The word at byte 30 counts words from byte 32 to where the linkages start; here it is 3, and
    // 32 + 2 x 3 = 38.
    EXPECT_EQ(32 + 2 * dgn_read_u16(&stored[30]), 38);

    auto text = dgn_fresh(17);
    TextAttributes attributes{0x09, 10800000, 0.125};
    EXPECT_EQ(dgn_write_text_attributes(text.get(), &attributes, 2), 1);
    ASSERT_EQ(dgn_write_text_attributes(text.get(), &attributes, 3), 0);
    // Added after the text attributes, so both lookups must find their own linkage among two.
    ASSERT_EQ(dgn_add_fill_color(text.get(), 2, 1), 0);
    TextAttributes read{};
    ASSERT_EQ(dgn_text_attributes(text.get(), &read), 0);
    EXPECT_EQ(read.flags, 0x09u);
    EXPECT_EQ(read.slant, 10800000);
    EXPECT_EQ(read.spacing, 0.125);
    // Both survive the file.
    stored.clear();
    ASSERT_EQ(dgn_encode(text.get(), 2, &stored), 0);
    auto back = std::make_unique<TelvElement>();
    ASSERT_EQ(dgn_decode(stored.data(), stored.size(), 2, back.get()), 0);
    ASSERT_EQ(dgn_text_attributes(back.get(), &read), 0);
    EXPECT_EQ(read.slant, 10800000);
    EXPECT_EQ(dgn_find_linkage(back.get(), 2, &value), 0);
    EXPECT_EQ(value, 1u);
    // A text without the linkage is no error: the call succeeds and clears the flags still held
    // from the read before.
    ASSERT_EQ(dgn_text_attributes(dgn_fresh(17).get(), &read), 0);
    EXPECT_EQ(read.flags, 0u);

    std::uint16_t word = 0;
    telv_put<std::uint16_t>(text.get(), TELV_SYMBOLOGY, 0xFFFF);
    EXPECT_EQ(dgn_symbology_word(text.get(), 1, &word), 0);
    EXPECT_EQ(word, 0xFFFF);
    EXPECT_EQ(dgn_symbology_word(text.get(), 0, &word), 1);
}

TEST_F(DesignValues, ColourTableAndNearestColour) {
    std::uint8_t r[256], g[256], b[256];
    std::string path = files_.make("colours.dgn");
    DgnHeader header;
    ASSERT_EQ(dgn_create_output(dgn_seed(2).c_str(), path.c_str(), &header), 0);
    int index = -1;
    // Without a table the call reports 1 but still sets the index to 0, replacing the -1.
    EXPECT_EQ(dgn_nearest_color(255, 0, 0, &index), 1); // the seed has no colour table
    EXPECT_EQ(index, 0);
    // A colour table element: group data on level 1, the screen flag, then 256 triples; the
    // first is colour 255, colour c is entry c + 1.
    std::vector<std::uint8_t> table(38 + 768, 0);
    table[0] = 1;
    table[1] = 5;
    // Both counts are in 16-bit words. For 806 bytes, the one at byte 2 leaves out the first four
    // bytes, 403 - 2 = 401; the one at byte 30 starts at byte 32, (806 - 32) / 2 = 387, which
    // leaves no linkages.
    dgn_write_u16(&table[2], static_cast<std::uint16_t>(table.size() / 2 - 2));
    dgn_write_u16(&table[30], static_cast<std::uint16_t>((table.size() - 32) / 2));
    for (int entry = 0; entry < 256; ++entry) {
        // Entry n is (n, 255 - n, 0), so the colours differ from one another and an exact match
        // names one entry.
        table[38 + 3 * entry] = static_cast<std::uint8_t>(entry);
        table[38 + 3 * entry + 1] = static_cast<std::uint8_t>(255 - entry);
    }
    table[38 + 3 * 5 + 2] = 200; // colour 4 has blue
    auto stored = std::make_unique<TelvElement>();
    std::memset(stored.get(), 0, sizeof *stored);
    std::memcpy(stored->element, table.data(), table.size());
    // The bytes were laid out by hand as the file has them, so the record is marked as being in
    // stored form.
    stored->lib.form = TELV_FORM_STORED;
    ASSERT_EQ(dgn_write_element(stored.get(), 1), 0);
    ASSERT_EQ(dgn_write_header_and_finish(&header), 0);

    EXPECT_EQ(dgn_color_table(r, g, b), 1); // no input yet
    ASSERT_EQ(dgn_open_input(path.c_str()), 0);
    ASSERT_EQ(dgn_color_table(r, g, b), 0);
    // The arrays are in entry order, not by colour number: r[10] is entry 10, which is colour 9.
    // dgn_nearest_color below returns colour numbers, so (10, 245, 0) gives 9 and entry 0, (0,
    // 255, 0), gives 255.
    EXPECT_EQ(r[10], 10);
    EXPECT_EQ(g[10], 245);
    EXPECT_EQ(b[5], 200);

    // An output made from that file takes its colour table.
    ASSERT_EQ(dgn_create_output(path.c_str(), files_.make("colours2.dgn").c_str(), &header), 0);
    ASSERT_EQ(dgn_nearest_color(10, 245, 0, &index), 0);
    EXPECT_EQ(index, 9);
    ASSERT_EQ(dgn_nearest_color(5, 250, 200, &index), 0);
    EXPECT_EQ(index, 4);
    ASSERT_EQ(dgn_nearest_color(0, 255, 0, &index), 0);
    EXPECT_EQ(index, 255);
}

TEST_F(DesignValues, FontsComeFromTheResourceFiles) {
    std::string dir = dgn_temp_dir().path().string() + "/";
    std::string fonts = files_.make("fonts.txt");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // it is read. The carriage return must not end up in the name, and the malformed line must not
    // stop the reading before 105.
    std::ofstream(fonts) << "0\tSTANDARD\n1\tWORKING\r\nbad line\n105\tENGINEERING\n";
    char name[32];
    EXPECT_EQ(dgn_font_name(1, name, sizeof name), 1);
    dgn_set_directory(dir.c_str());
    // Names are split at semicolons, stripped of blanks and looked up in the directory set above,
    // hence the path without its `dir` prefix. A file that does not exist is passed over.
    dgn_set_resource_files(("missing.rsc ; " + fonts.substr(dir.size())).c_str());
    ASSERT_EQ(dgn_font_name(1, name, sizeof name), 0);
    EXPECT_STREQ(name, "WORKING");
    char small[4];
    // A short buffer still counts as success: the name is cut to three characters and the
    // terminating zero.
    ASSERT_EQ(dgn_font_name(105, small, sizeof small), 0);
    EXPECT_STREQ(small, "ENG");
    EXPECT_EQ(dgn_font_name(7, name, sizeof name), 1);
    EXPECT_EQ(dgn_font_number("ENGINEERING"), 105);
    // Names match by exact case. An unknown name gives 0, which is also the number of STANDARD in
    // this list.
    EXPECT_EQ(dgn_font_number("working"), 0);
}

TEST_F(DesignValues, SizesAndRadix50Names) {
    auto e = dgn_fresh(4);
    telv_put<std::int16_t>(e.get(), TELV_VERTEX_COUNT, 3);
    // Sizes are in 16-bit words and depend on the dimension: three vertices take 3 x 3 x 4 = 36
    // bytes in 3D and 3 x 2 x 4 = 24 in 2D, after 38 bytes of fixed part. Linkage bytes are
    // counted too.
    EXPECT_EQ(dgn_element_words(e.get(), 3), (38 + 36) / 2);
    EXPECT_EQ(dgn_element_words(e.get(), 2), (38 + 24) / 2);
    ASSERT_EQ(dgn_add_fill_color(e.get(), 2, 1), 0);
    EXPECT_EQ(dgn_element_words(e.get(), 2), (38 + 24 + 16) / 2);
    // "ABC" is 1 x 1600 + 2 x 40 + 3; "$.9" is 27 x 1600 + 28 x 40 + 39; a blank is 0.
    const std::uint16_t words[3] = {1 * 1600 + 2 * 40 + 3, 27 * 1600 + 28 * 40 + 39, 0};
    // Three characters for each of the three words and a terminating zero. The zero word becomes
    // three blanks, which are kept at the end.
    char text[10];
    dgn_radix50_to_text(words, 3, text);
    EXPECT_STREQ(text, "ABC$.9   ");
}

TEST_F(DesignValues, RegionCellsAreASolidShapeAndHoles) {
    // Cells as GDAL writes a polygon with a hole: the shapes are members (bit 0x80 of the
    // level byte), every shape after the first is a hole.
    auto shape = [](bool hole) {
        auto s = dgn_fresh(6, 0x80);
        telv_put<std::int16_t>(s.get(), TELV_VERTEX_COUNT, 4);
        if (hole)
            telv_put<std::uint16_t>(s.get(), TELV_PROPERTIES, TELV_PROP_HOLE);
        return s;
    };
    make_input(files_, 2, [&] {
        ASSERT_EQ(dgn_write_element(dgn_fresh(2).get(), 0), 0);
        ASSERT_EQ(dgn_write_element(shape(false).get(), 0), 0);
        ASSERT_EQ(dgn_write_element(shape(true).get(), 0), 0);
        ASSERT_EQ(dgn_write_element(shape(true).get(), 0), 0);
        ASSERT_EQ(dgn_write_element(dgn_fresh(3).get(), 0), 0); // not a member: the cell ends
        // A cell whose second shape is solid, and a cell holding a line.
        ASSERT_EQ(dgn_write_element(dgn_fresh(2).get(), 0), 0);
        ASSERT_EQ(dgn_write_element(shape(false).get(), 0), 0);
        ASSERT_EQ(dgn_write_element(shape(false).get(), 0), 0);
        ASSERT_EQ(dgn_write_element(dgn_fresh(2).get(), 0), 0);
        ASSERT_EQ(dgn_write_element(dgn_fresh(3, 0x80).get(), 0), 0);
    });
    auto e = std::make_unique<TelvElement>();
    std::vector<std::pair<int, int>> cells;
    while (dgn_read_element(e.get(), 0) == 0)
        if (telv_type(e.get()) == 2) {
            int components = -1;
            long at = dgn_read_position();
            int region = dgn_region_cell(e.get(), &components);
            // Judging a cell means looking at the elements that follow it. The read position must
            // be put back, or this loop would carry on from the wrong element.
            EXPECT_EQ(dgn_read_position(), at);
            // The count is compared just for region cells; for others -1 is recorded, so the test
            // does not depend on what the call leaves there.
            cells.emplace_back(region, region ? components : -1);
        }
    // The first cell counts its solid shape and two holes, 3, without the line that is not a
    // member.
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{1, 3}, {0, -1}, {0, -1}}));
    EXPECT_EQ(dgn_region_cell(dgn_fresh(3).get(), nullptr), 0);
}

TEST_F(DesignValues, AssociatedPointsAndDimensionRotation) {
    make_input(files_, 3, [&] {
        auto l = dgn_fresh(3);
        dgn_put_points(l.get(), TELV_LINE_START, {1, 2, 3, 4, 5, 6});
        ASSERT_EQ(dgn_write_element(dgn_with_id(std::move(l), 77, 3).get(), 1), 0);
        auto s = dgn_fresh(4);
        telv_put<std::int16_t>(s.get(), TELV_VERTEX_COUNT, 3);
        dgn_put_points(s.get(), TELV_VERTICES, {0, 0, 0, 10, 0, 0, 10, 10, 0});
        ASSERT_EQ(dgn_write_element(dgn_with_id(std::move(s), 78, 3).get(), 1), 0);
    });
    // One above the highest id in the opened input, 78.
    EXPECT_EQ(dgn_new_element_id(), 79u);
    std::int32_t p[3];
    // The vertex number sits in the upper 16 bits and counts from 0: 1 << 16 is the line's second
    // point, (4, 5, 6). With three vertices 3 << 16 is past the end and is refused, as is an id
    // that no element has.
    ASSERT_EQ(dgn_associated_point(77, 0, 1 << 16, p), 0);
    EXPECT_EQ(p[0], 4);
    EXPECT_EQ(p[2], 6);
    ASSERT_EQ(dgn_associated_point(78, 0, 2 << 16, p), 0);
    EXPECT_EQ(p[1], 10);
    EXPECT_EQ(dgn_associated_point(78, 0, 3 << 16, p), 1);
    EXPECT_EQ(dgn_associated_point(79, 0, 0, p), 1);
    auto id = std::make_unique<TelvElement>();
    while (dgn_read_element(id.get(), 0) == 0)
        if (telv_type(id.get()) == 4) {
            std::uint32_t value = 0;
            // Linkage 1 carries the element id, here the one dgn_with_id gave the line string.
            ASSERT_EQ(dgn_find_linkage(id.get(), 1, &value), 0);
            EXPECT_EQ(value, 78u);
        }

    auto dim = dgn_fresh(33);
    const std::int32_t thirty[4] = {0x7ba3751c, 0, 0, static_cast<std::int32_t>(0xdedf047eu)};
    for (int i = 0; i < 4; ++i)
        telv_put<std::int32_t>(dim.get(), TELV_DIM_ROTATION + 4 * i, thirty[i]);
    double m[3][3];
    // The element itself does not say how its rotation is stored; the dimension of the open input
    // decides. That is why the same record is read again below under a 2D input.
    dgn_dimension_matrix(dim.get(), m);
    EXPECT_NEAR(m[1][0], 0.5, 1e-9); // a 3D input: the quaternion
    dgn_close_input();
    make_input(files_, 2, [] {});
    // Only the first word is replaced. The other three still hold quaternion parts, which must not
    // affect the 2D reading.
    telv_put<std::int32_t>(dim.get(), TELV_DIM_ROTATION, 32400000);
    dgn_dimension_matrix(dim.get(), m);
    EXPECT_NEAR(m[1][0], 1.0, 1e-12); // a 2D input: the first word is an angle
}
