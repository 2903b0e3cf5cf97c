// Stored numbers and the decoded layout of every element type, both ways, in 2D and 3D.
#include "platform/dgnfile/tests/dgn_test.h"

#include <cmath>
#include <limits>
#include <random>

namespace {

// Takes ints so the tables can list hex literals without casts: a literal such as 0xd5 is an int,
// and narrowing it to a byte inside braces would need a cast at each entry. Values are expected to
// be 0 to 255; the cast keeps just the low eight bits of anything larger.
std::vector<std::uint8_t> bytes_of(std::initializer_list<int> list) {
    std::vector<std::uint8_t> v;
    for (int b : list)
        v.push_back(static_cast<std::uint8_t>(b));
    return v;
}

// Decodes the stored element, checks that it encodes back to the same bytes, and hands out
// the decoded buffer.
std::unique_ptr<TelvElement> round_trip(const std::vector<std::uint8_t> &stored, int dimension) {
    auto e = std::make_unique<TelvElement>();
    // EXPECT is used because ASSERT needs a function that returns void. A failed decode is
    // therefore reported but does not stop here, and the caller still gets a buffer to read.
    EXPECT_EQ(dgn_decode(stored.data(), stored.size(), dimension, e.get()), 0);
    std::vector<std::uint8_t> again;
    EXPECT_EQ(dgn_encode(e.get(), dimension, &again), 0);
    EXPECT_EQ(again, stored);
    return e;
}

// Like the encoding half of round_trip, a failure is recorded and whatever bytes were produced are
// still returned, so callers that index into the result check its size first or rely on the layout
// they built.
std::vector<std::uint8_t> encode(const TelvElement *e, int dimension) {
    std::vector<std::uint8_t> out;
    EXPECT_EQ(dgn_encode(e, dimension, &out), 0);
    return out;
}

// Elements GDAL wrote (ogr2ogr from GeoJSON into its 2D and 3D seeds).
const std::vector<std::uint8_t> gdal_text_2d = bytes_of(
    {0x00, 0x11, 0x25, 0x00, 0x28, 0x56, 0x40, 0x1c, 0x5f, 0x56, 0xe0, 0x26, 0x00, 0x80, 0x00, 0x00,
     0x28, 0x56, 0xc0, 0x8c, 0x5f, 0x56, 0x20, 0x5f, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x0f, 0x00,
     0x00, 0x08, 0x00, 0x00, 0x01, 0x02, 0x12, 0x00, 0x80, 0x4f, 0x12, 0x00, 0x80, 0x4f, 0xa4, 0x00,
     0x80, 0xcb, 0x28, 0xd6, 0x80, 0x54, 0x5f, 0xd6, 0x00, 0x43, 0x02, 0x00, 0x48, 0x69, 0x07, 0x10,
     0x62, 0x5e, 0x81, 0x0f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
// Two bytes of text, as in the 2D element, but 16 bytes longer: three more rotation words and a z
// for the origin. The length word 0x2d gives (45 + 2) * 2 = 94 bytes, and the index word 0x17 puts
// the linkages at 32 + 2 * 23 = 78.
const std::vector<std::uint8_t> gdal_text_3d = bytes_of(
    {0x00, 0x11, 0x2d, 0x00, 0x28, 0x56, 0x40, 0x1c, 0x5f, 0x56, 0xe0, 0x26, 0x00, 0x00, 0x01, 0x00, 0x28, 0x56, 0xc0,
     0x8c, 0x5f, 0x56, 0x20, 0x5f, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x17, 0x00, 0x00, 0x08, 0x00, 0x00, 0x01, 0x02,
     0x12, 0x00, 0x80, 0x4f, 0x12, 0x00, 0x80, 0x4f, 0xa3, 0x7b, 0x1c, 0x75, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00, 0xdf, 0xde, 0x7e, 0x04, 0x28, 0xd6, 0x80, 0x54, 0x5f, 0xd6, 0x00, 0x43, 0x00, 0x80, 0x01, 0x00, 0x02, 0x00,
     0x48, 0x69, 0x07, 0x10, 0x62, 0x5e, 0x81, 0x0f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
const std::vector<std::uint8_t> gdal_line_string_3d = bytes_of(
    {0x00, 0x04, 0x25, 0x00, 0x4c, 0x55, 0x80, 0x9a, 0x83, 0x55, 0x00, 0x89, 0x00, 0x00, 0x01, 0x00,
     0xba, 0x55, 0x80, 0x77, 0xf1, 0x55, 0x00, 0x66, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0f, 0x00,
     0x00, 0x08, 0x00, 0x00, 0x02, 0x00, 0x4c, 0xd5, 0x80, 0x9a, 0x83, 0xd5, 0x00, 0x89, 0x00, 0x80,
     0x01, 0x00, 0xba, 0xd5, 0x80, 0x77, 0xf1, 0xd5, 0x00, 0x66, 0x00, 0x80, 0x01, 0x00, 0x07, 0x10,
     0x62, 0x5e, 0x81, 0x0f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
// A cell header (a polygon with a hole) and one of its shapes, which has no linkages.
const std::vector<std::uint8_t> gdal_cell_2d = bytes_of(
    {0x00, 0x02, 0x3c, 0x00, 0x15, 0x55, 0x00, 0xac, 0x15, 0x55, 0x00, 0xac, 0x00, 0x80, 0x00, 0x00, 0x3a, 0x57,
     0x00, 0xfd, 0x3a, 0x57, 0x00, 0xfd, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x1e, 0x00, 0x00, 0x08, 0x00, 0x00,
     0x65, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x03, 0x00, 0xdc, 0x46,
     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0xdc, 0x46, 0x15, 0xd5, 0x00, 0xac, 0x15, 0xd5,
     0x00, 0xac, 0x07, 0x10, 0x41, 0x00, 0x02, 0x08, 0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x07, 0x10, 0x62, 0x5e, 0x81, 0x0f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
// The index word 0x13 gives 32 + 2 * 19 = 70, which is also the element's size, so nothing follows
// the four 8-byte vertices.
const std::vector<std::uint8_t> gdal_hole_2d = bytes_of(
    {0x80, 0x06, 0x21, 0x00, 0x83, 0x55, 0x00, 0x89, 0x83, 0x55, 0x00, 0x89, 0x00, 0x80, 0x00, 0x00, 0xf1, 0x55,
     0x00, 0x66, 0xf1, 0x55, 0x00, 0x66, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x13, 0x00, 0x00, 0x80, 0x00, 0x00,
     0x04, 0x00, 0x83, 0xd5, 0x00, 0x89, 0x83, 0xd5, 0x00, 0x89, 0xf1, 0xd5, 0x00, 0x66, 0x83, 0xd5, 0x00, 0x89,
     0xf1, 0xd5, 0x00, 0x66, 0xf1, 0xd5, 0x00, 0x66, 0x83, 0xd5, 0x00, 0x89, 0x83, 0xd5, 0x00, 0x89});

} // namespace

// Each 16-bit word is itself low byte first, so 4c d5 80 9a is the words 0xd54c and 0x9a80, joined
// as 0xd54c9a80. That mixed order is why the value 1 puts its byte third, not first or last.
TEST(StoredNumbers, IntegersAreTwoWordsHighHalfFirst) {
    auto b = bytes_of({0x4c, 0xd5, 0x80, 0x9a});
    EXPECT_EQ(dgn_read_i32(b.data()), static_cast<std::int32_t>(0xd54c9a80u));
    std::uint8_t out[4];
    dgn_write_i32(out, static_cast<std::int32_t>(0xd54c9a80u));
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4), b);
    dgn_write_i32(out, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4), bytes_of({0, 0, 1, 0}));
}

TEST(StoredNumbers, VaxDoublesReadAndWrite) {
    // Each value is checked in both directions. The first word holds the sign, an exponent biased
    // by 128 and the top fraction bits, with the mantissa taken as 0.5 or more: 0x4080 has
    // exponent 129, so 0.5 * 2^1 = 1.0, while 0xc000 has the sign bit and exponent 128, so -0.5.
    // Zero is all zero bytes.
    struct Case {
        std::vector<std::uint8_t> stored;
        double value;
    } cases[] = {
        {bytes_of({0x80, 0x40, 0, 0, 0, 0, 0, 0}), 1.0},
        {bytes_of({0x2b, 0xcf, 0x50, 0xa9, 0, 0, 0, 0}), -720000000.0},
        {bytes_of({0, 0, 0, 0, 0, 0, 0, 0}), 0.0},
        {bytes_of({0x00, 0x41, 0, 0, 0, 0, 0, 0}), 2.0},
        {bytes_of({0x00, 0xc0, 0, 0, 0, 0, 0, 0}), -0.5},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(dgn_read_f64(c.stored.data()), c.value);
        std::uint8_t out[8];
        dgn_write_f64(out, c.value);
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + 8), c.stored) << c.value;
    }
}

TEST(StoredNumbers, IeeeToVaxToIeeeIsExactAndVaxRoundsToNearest) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-120, 120);
    for (int i = 0; i < 2000; ++i) {
        // A VAX double of this form has 55 stored fraction bits against 52 in an IEEE double, so
        // no fraction bit is lost on the way out. The exponents are kept to 120 either way because
        // the VAX range, near 2^127 at the top, is far narrower than the IEEE one.
        double v = std::ldexp(mantissa(random), exponent(random));
        std::uint8_t stored[8];
        dgn_write_f64(stored, v);
        ASSERT_EQ(dgn_read_f64(stored), v);
    }
    // 1 + 3 x 2^-55: the three extra bits round down; 1 + 5 x 2^-55 rounds up; 1 + 4 x 2^-55 is
    // a tie, kept even.
    auto with_low_bits = [](int bits) {
        // Starting from 1.0 leaves the other fraction bits zero, so the result is 1 + bits *
        // 2^-55. One step of an IEEE double at 1.0 is 2^-52, or eight of these units.
        std::uint8_t stored[8];
        dgn_write_f64(stored, 1.0);
        stored[6] = static_cast<std::uint8_t>(bits); // the lowest word holds the last fraction bits
        return dgn_read_f64(stored);
    };
    EXPECT_EQ(with_low_bits(3), 1.0);
    EXPECT_EQ(with_low_bits(5), 1.0 + std::ldexp(1.0, -52));
    EXPECT_EQ(with_low_bits(4), 1.0);
    // The other kind of tie: 12 units are one and a half steps, halfway between an odd and an even
    // last bit, and here the even neighbour lies above. Together with the case of 4 this tells
    // ties-to-even from always rounding ties down.
    EXPECT_EQ(with_low_bits(12), 1.0 + 2 * std::ldexp(1.0, -52));
    // Out of the VAX range: tiny values store 0, huge ones the largest magnitude.
    std::uint8_t stored[8];
    dgn_write_f64(stored, 1e-300);
    EXPECT_EQ(dgn_read_f64(stored), 0.0);
    dgn_write_f64(stored, -1e300);
    // The largest VAX magnitude is about 1.7e38, so the bound of 1e38 shows that the value was
    // clamped with its sign kept, without fixing its exact bits.
    EXPECT_LT(dgn_read_f64(stored), -1e38);
    // There is no NaN to store in this format, so the writer gives it the bytes of zero.
    dgn_write_f64(stored, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(dgn_read_f64(stored), 0.0);
}

TEST(ElementLayout, GdalTextIn2DDecodesIntoTheThreeDimensionalOffsets) {
    auto e = round_trip(gdal_text_2d, 2);
    EXPECT_EQ(telv_type(e.get()), 17);
    EXPECT_EQ(telv_get<std::uint8_t>(e.get(), TELV_TEXT_FONT), 1);
    EXPECT_EQ(telv_get<std::uint8_t>(e.get(), TELV_TEXT_JUST), 2);
    EXPECT_EQ(telv_get<std::int32_t>(e.get(), TELV_TEXT_LENGTH_MULT), 1200000);
    EXPECT_EQ(telv_get<std::int32_t>(e.get(), TELV_TEXT_HEIGHT_MULT), 1200000);
    // A 2D element stores a single angle in units of 1/360000 of a degree: the bytes a4 00 80 cb
    // are 0x00a4cb80 = 10800000, which is 30 degrees. It goes into the first of the four rotation
    // words, and the remaining three have no stored source and must read 0.
    EXPECT_EQ(telv_get<std::int32_t>(e.get(), TELV_TEXT_ROTATION), 30 * 360000);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(telv_get<std::int32_t>(e.get(), TELV_TEXT_ROTATION + 4 * i), 0);
    EXPECT_EQ(telv_get<std::int32_t>(e.get(), TELV_TEXT_ORIGIN + 8), 0); // z
    EXPECT_EQ(telv_get<std::uint8_t>(e.get(), TELV_TEXT_COUNT), 2);
    EXPECT_EQ(telv_get<char>(e.get(), TELV_TEXT_CHARS), 'H');
    EXPECT_EQ(telv_get<char>(e.get(), TELV_TEXT_CHARS + 1), 'i');
    // The text data ends at 60 + 2 = 62 and the element at 78, which leaves 16 bytes of linkages.
    EXPECT_EQ(e->lib.linkageBytes, 16);
    // The range is the stored range with its sign bit flipped: the origin lies inside it.
    std::int32_t x = telv_get<std::int32_t>(e.get(), TELV_TEXT_ORIGIN);
    EXPECT_LE(telv_get<std::int32_t>(e.get(), TELV_RANGE), x);
    EXPECT_GE(telv_get<std::int32_t>(e.get(), TELV_RANGE + 12), x);
}

TEST(ElementLayout, GdalTextIn3DKeepsItsQuaternion) {
    auto e = round_trip(gdal_text_3d, 3);
    // The same 30-degree turn as the 2D text, here as quaternion parts scaled by 2^31 - 1: the
    // first is about 0.9659, the cosine of 15 degrees, and the last about -0.2588, minus its sine.
    // Code that reads the first word must know the dimension, since it is an angle in 2D and a
    // fraction here.
    EXPECT_EQ(telv_get<std::int32_t>(e.get(), TELV_TEXT_ROTATION), 0x7ba3751c);
    EXPECT_EQ(telv_get<std::int32_t>(e.get(), TELV_TEXT_ROTATION + 12), static_cast<std::int32_t>(0xdedf047eu));
    EXPECT_EQ(telv_get<std::uint8_t>(e.get(), TELV_TEXT_COUNT), 2);
    // A 2D text and a 3D text of the same place decode to the same origin.
    auto flat = round_trip(gdal_text_2d, 2);
    EXPECT_EQ(telv_get<std::int32_t>(e.get(), TELV_TEXT_ORIGIN), telv_get<std::int32_t>(flat.get(), TELV_TEXT_ORIGIN));
    EXPECT_EQ(telv_get<std::int32_t>(e.get(), TELV_TEXT_ORIGIN + 4),
              telv_get<std::int32_t>(flat.get(), TELV_TEXT_ORIGIN + 4));
}

TEST(ElementLayout, TextInTheSixteenBitFormKeepsEveryCode) {
    for (int dimension : {2, 3}) {
        SCOPED_TRACE(std::to_string(dimension) + "D");
        auto e = dgn_fresh(17);
        telv_put<std::uint8_t>(e.get(), TELV_TEXT_COUNT, 3);
        telv_put<std::uint8_t>(e.get(), TELV_TEXT_CHARS, 0xFE);
        telv_put<std::uint8_t>(e.get(), TELV_TEXT_CHARS + 1, 0xFF);
        // One code above 255, one ASCII and one between them, so a codec that drops to single
        // bytes for small codes would be caught as well as one that cuts large codes.
        const std::uint16_t codes[3] = {u'A', 0x263A, 233};
        for (int i = 0; i < 3; ++i)
            telv_put(e.get(), TELV_TEXT_CHARS + 2 + 2 * i, codes[i]);
        // The count of 3 is in codes, not bytes: two mark bytes plus 3 * 2 gives the 8 bytes after
        // the fixed part, which is 60 bytes in 2D and 76 in 3D.
        std::vector<std::uint8_t> stored = encode(e.get(), dimension);
        EXPECT_EQ(stored.size(), (dimension == 2 ? 60u : 76u) + 8u); // the marks, three codes
        auto back = round_trip(stored, dimension);
        EXPECT_EQ(telv_get<std::uint8_t>(back.get(), TELV_TEXT_COUNT), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(telv_get<std::uint16_t>(back.get(), TELV_TEXT_CHARS + 2 + 2 * i), codes[i]) << i;
        // Guards the size rule for marked text. Counting three one-byte characters would end the
        // data at 64 after padding, and the last four bytes would be taken for filler; the bytes
        // would still round trip, so the other checks might not show it.
        EXPECT_EQ(back->lib.fillerBytes, 0);
    }
}

TEST(ElementLayout, GdalLineStringAndCellAndHole) {
    auto ls = round_trip(gdal_line_string_3d, 3);
    EXPECT_EQ(telv_get<std::int16_t>(ls.get(), TELV_VERTEX_COUNT), 2);
    EXPECT_EQ(telv_get<std::int32_t>(ls.get(), TELV_VERTICES), -716400000);
    // A decoded vertex is 12 bytes, x, y and z, so offset 12 is the second vertex's x.
    EXPECT_EQ(telv_get<std::int32_t>(ls.get(), TELV_VERTICES + 12), -709200000);

    auto cell = round_trip(gdal_cell_2d, 2);
    EXPECT_EQ(telv_get<std::uint16_t>(cell.get(), TELV_TOTAL_LENGTH), 101);
    EXPECT_EQ(telv_get<std::int32_t>(cell.get(), TELV_CELL_RANGE + 12), 10); // high x
    EXPECT_EQ(telv_get<std::int32_t>(cell.get(), TELV_CELL_RANGE + 20), 0);  // high z
    // A 2D cell stores a 2 x 2 matrix, which decoding spreads over a 3 x 3 one in row order. Its
    // diagonal lands at indexes 0 and 4, and index 8, the z scale, has no stored value and stays
    // 0.
    const int diagonal[] = {0, 4};
    for (int at : diagonal)
        EXPECT_EQ(telv_get<std::int32_t>(cell.get(), TELV_CELL_MATRIX + 4 * at), 214748);
    EXPECT_EQ(telv_get<std::int32_t>(cell.get(), TELV_CELL_MATRIX + 4 * 8), 0);
    // The cell carries two linkages of 16 bytes each; the search has to pick the one of the
    // requested kind and return its value, here the 06 00 in the first.
    std::uint32_t fill = 0;
    EXPECT_EQ(dgn_find_linkage(cell.get(), 2, &fill), 0);
    EXPECT_EQ(fill, 6u);

    auto hole = round_trip(gdal_hole_2d, 2);
    // The raw byte is compared, top bit included. That bit marks a member of a complex element and
    // shares the byte with the level number.
    EXPECT_EQ(telv_get<std::uint8_t>(hole.get(), TELV_LEVEL), 0x80);
    EXPECT_EQ(telv_get<std::uint16_t>(hole.get(), TELV_PROPERTIES), TELV_PROP_HOLE);
    EXPECT_EQ(hole->lib.linkageBytes, 0);
}

namespace {

// One decoded element of each type with a layout, filled with distinct values.
struct Sample {
    // Also picks the rules for z in the round-trip test, which depend on the element type.
    int type;
    // Pairs of a byte offset in the decoded buffer and the value put there. The offsets are those
    // of the 3D layout even when the sample is stored in 2D.
    std::vector<std::pair<std::size_t, std::int32_t>> ints;
    std::vector<std::pair<std::size_t, double>> doubles;
    // Counts belong here and must cover the offsets used in ints: the type 11 sample sets
    // TELV_VERTICES + 40, which is vertex 3's y, and so needs a vertex count of at least 4. Values
    // past the count would not be stored and would come back as 0.
    std::vector<std::pair<std::size_t, std::uint16_t>> words;
};

// Samples avoid fields that a 2D file cannot hold, apart from those the round-trip test lists as
// dropped. A new entry with another z or a later rotation word needs a matching rule there, or it
// fails in 2D.
std::vector<Sample> samples() {
    return {
        {3,
         {{TELV_LINE_START, 1},
          {TELV_LINE_START + 4, -2},
          {TELV_LINE_START + 8, 3},
          {TELV_LINE_END, 4},
          {TELV_LINE_END + 4, 5},
          {TELV_LINE_END + 8, -6}},
         {},
         {}},
        {4,
         {{TELV_VERTICES, 7},
          {TELV_VERTICES + 4, 8},
          {TELV_VERTICES + 8, 9},
          {TELV_VERTICES + 12, -10},
          {TELV_VERTICES + 16, 11},
          {TELV_VERTICES + 20, 12}},
         {},
         {{TELV_VERTEX_COUNT, 2}}},
        {6, {{TELV_VERTICES, 1}, {TELV_VERTICES + 12, 2}, {TELV_VERTICES + 24, 3}}, {}, {{TELV_VERTEX_COUNT, 3}}},
        {11, {{TELV_VERTICES + 40, 99}}, {}, {{TELV_VERTEX_COUNT, 5}}},
        {21, {{TELV_VERTICES, -1}}, {}, {{TELV_VERTEX_COUNT, 1}}},
        {2,
         {{TELV_CELL_RANGE, -5},
          {TELV_CELL_RANGE + 12, 5},
          {TELV_CELL_MATRIX, 1000},
          {TELV_CELL_MATRIX + 16, 1000},
          {TELV_CELL_ORIGIN + 4, 77}},
         {},
         {{TELV_TOTAL_LENGTH, 57}, {TELV_CELL_NAME, 0x1234}, {TELV_CELL_CLASS, 1}}},
        {7,
         {{TELV_NODE_SPACING, 600},
          {TELV_NODE_LENGTH_MULT, 1000},
          {TELV_NODE_HEIGHT_MULT, -1000},
          {TELV_NODE_ROTATION, 32400000},
          {TELV_NODE_ORIGIN, 9},
          {TELV_NODE_ORIGIN + 4, 10}},
         {},
         {{TELV_TOTAL_LENGTH, 17}, {TELV_MEMBER_COUNT, 3}, {TELV_NODE_NUMBER, 4}}},
        {12, {}, {}, {{TELV_TOTAL_LENGTH, 40}, {TELV_MEMBER_COUNT, 2}}},
        {14, {}, {}, {{TELV_TOTAL_LENGTH, 80}, {TELV_MEMBER_COUNT, 4}}},
        {15,
         {{TELV_ELLIPSE_ROTATION, 32400000}},
         {{TELV_ELLIPSE_PRIMARY, 2.5},
          {TELV_ELLIPSE_SECONDARY, 1.25},
          {TELV_ELLIPSE_ORIGIN, 1000.5},
          {TELV_ELLIPSE_ORIGIN + 8, -3.0}},
         {}},
        {16,
         {{TELV_ARC_START, 9000000}, {TELV_ARC_SWEEP, -4500000}, {TELV_ELLIPSE_ROTATION, 7}},
         {{TELV_ELLIPSE_PRIMARY, 10.0}, {TELV_ELLIPSE_SECONDARY, 10.0}, {TELV_ELLIPSE_ORIGIN + 8, 4.0}},
         {}},
        {17,
         {{TELV_TEXT_LENGTH_MULT, 166667},
          {TELV_TEXT_HEIGHT_MULT, 166667},
          {TELV_TEXT_ROTATION, 1},
          {TELV_TEXT_ORIGIN, 5}},
         {},
         {{TELV_TEXT_FONT, 0x0203}, {TELV_TEXT_COUNT, 3}, {TELV_TEXT_CHARS, 0x4241}, {TELV_TEXT_CHARS + 2, 0x43}}},
        {18, {}, {}, {{TELV_TOTAL_LENGTH, 30}, {TELV_MEMBER_COUNT, 4}, {TELV_SURF_TYPE, 0x0108}}},
        {19, {}, {}, {{TELV_TOTAL_LENGTH, 30}, {TELV_MEMBER_COUNT, 4}, {TELV_SURF_TYPE, 0x0001}}},
        {23,
         {{TELV_CONE_ROTATION, 2147483647}},
         {{TELV_CONE_CENTRE1, 1.0}, {TELV_CONE_RADIUS1, 2.0}, {TELV_CONE_CENTRE2 + 16, 10.0}, {TELV_CONE_RADIUS2, 1.0}},
         {{TELV_CONE_WORD, 0x8005}}},
        {24,
         {{TELV_BSP_DESCRIPTION, 123}},
         {},
         {{TELV_BSP_FLAGS, 0x0052},
          {TELV_BSP_POLES, 3},
          {TELV_BSP_KNOTS, 1},
          {TELV_BSP_RULES, 6},
          {TELV_BSP_V_FLAGS, 0x0002},
          {TELV_BSP_V_POLES, 4},
          {TELV_BSP_V_RULES, 6},
          {TELV_BSP_BOUNDARIES, 2}}},
        {25,
         {{TELV_BOUNDARY_POINTS, 0},
          {TELV_BOUNDARY_POINTS + 4, 2147483647},
          {TELV_BOUNDARY_POINTS + 8, 1073741823},
          {TELV_BOUNDARY_POINTS + 12, 5}},
         {},
         {{TELV_BOUNDARY_NUMBER, 1}, {TELV_BOUNDARY_COUNT, 2}}},
        {27, {{TELV_BSP_DESCRIPTION, 55}}, {}, {{TELV_BSP_FLAGS, 0x00D2}, {TELV_BSP_POLES, 5}, {TELV_BSP_KNOTS, 1}}},
        {33,
         {{1564, 300},
          {1568, 400},
          {1580, -1},
          {1624, 42},
          {TELV_DIM_ROTATION, 5},
          {TELV_DIM_POINTS, 10},
          {TELV_DIM_POINTS + 20, 20},
          {TELV_DIM_POINTS + 32, 7}},
         {{1544, 0.25}},
         {{1554, 0x0100}, {1556, 0x0200}, {1560, 0x0300}, {TELV_DIM_POINTS + 18, 0x0011}}},
    };
}

} // namespace

TEST(ElementLayout, EveryTypeEncodesAndDecodesBackInBothDimensions) {
    for (int dimension : {2, 3}) {
        for (const Sample &s : samples()) {
            SCOPED_TRACE("type " + std::to_string(s.type) + " in " + std::to_string(dimension) + "D");
            // The buffer starts zeroed, so fields a sample leaves out are encoded as 0 and not as
            // leftovers.
            auto e = dgn_fresh(s.type, 5);
            telv_put<std::uint16_t>(e.get(), TELV_GROUP, 12);
            telv_put<std::uint16_t>(e.get(), TELV_SYMBOLOGY, 0x0A3B);
            // The low x of -100 is 0xffffff9c in memory and 0x7fffff9c in the file. With the sign
            // bit flipped, stored ranges keep their order when compared as unsigned numbers.
            dgn_put_points(e.get(), TELV_RANGE, {-100, -200, -300, 100, 200, 300});
            for (auto [at, v] : s.words)
                telv_put(e.get(), at, v);
            for (auto [at, v] : s.ints)
                telv_put(e.get(), at, v);
            for (auto [at, v] : s.doubles)
                telv_put(e.get(), at, v);
            std::vector<std::uint8_t> stored = encode(e.get(), dimension);
            // Stops the test if the fixed 36-byte start is incomplete, because the next checks
            // read the words at 2, 4 and 30.
            ASSERT_GE(stored.size(), 36u);
            EXPECT_EQ(stored.size() % 2, 0u);
            // The length word counts the 16-bit words after the first two. A 3D line is 36 + 6 * 4
            // = 60 bytes, so it stores 28, and (28 + 2) * 2 = 60.
            EXPECT_EQ((static_cast<std::size_t>(dgn_read_u16(&stored[2])) + 2) * 2, stored.size());
            // The index word counts words from byte 32 to where linkages would start. With none it
            // points at the end: for the 60-byte line it is 14, and 32 + 28 = 60.
            EXPECT_EQ(32 + 2 * static_cast<std::size_t>(dgn_read_u16(&stored[30])), stored.size()); // no linkages
            // The range is stored with its sign bit flipped.
            EXPECT_EQ(static_cast<std::uint32_t>(dgn_read_i32(&stored[4])), 0x80000000u - 100);
            auto back = round_trip(stored, dimension);
            for (auto [at, v] : s.words)
                EXPECT_EQ(telv_get<std::uint16_t>(back.get(), at), v) << at;
            // What a 2D file holds of 3D values: z and the last rotation words are dropped.
            auto dropped = [&](std::size_t at) {
                if (dimension == 3)
                    return false;
                bool z_of_line = s.type == 3 && (at == TELV_LINE_START + 8 || at == TELV_LINE_END + 8);
                // The lower bound comes first because the offsets are unsigned, and subtracting
                // from a smaller one would wrap. Past it, remainder 8 in each 12-byte vertex is z:
                // TELV_VERTICES + 20 gives 8 and is dropped, while + 40 gives 4, a y, and is kept.
                bool z_of_vertex = (s.type == 4 || s.type == 6 || s.type == 11 || s.type == 21) &&
                                   at >= TELV_VERTICES && (at - TELV_VERTICES) % 12 == 8;
                bool z_of_ellipse = (s.type == 15 || s.type == 16) && at == TELV_ELLIPSE_ORIGIN + 16;
                return z_of_line || z_of_vertex || z_of_ellipse;
            };
            for (auto [at, v] : s.ints)
                EXPECT_EQ(telv_get<std::int32_t>(back.get(), at), dropped(at) ? 0 : v) << at;
            for (auto [at, v] : s.doubles)
                EXPECT_EQ(telv_get<double>(back.get(), at), dropped(at) ? 0.0 : v) << at;
            EXPECT_EQ(telv_get<std::uint16_t>(back.get(), TELV_GROUP), 12);
            EXPECT_EQ(telv_get<std::uint16_t>(back.get(), TELV_SYMBOLOGY), 0x0A3B);
            EXPECT_EQ(telv_level(back.get()), 5);
        }
    }
}

TEST(ElementLayout, ArcSweepsAreStoredAsSignAndMagnitude) {
    auto arc = dgn_fresh(16);
    // In memory the sweep is an ordinary signed number; in the file the top bit is the sign and
    // the other 31 bits the size, so -4500000 keeps the bits of 4500000. The sweep follows the
    // start angle, at byte 40.
    telv_put<std::int32_t>(arc.get(), TELV_ARC_SWEEP, -4500000);
    std::vector<std::uint8_t> stored = encode(arc.get(), 3);
    EXPECT_EQ(static_cast<std::uint32_t>(dgn_read_i32(&stored[40])), 0x80000000u | 4500000u);
    // A sweep stored as a negative zero reads back as itself.
    dgn_write_i32(&stored[40], static_cast<std::int32_t>(0x80000000u));
    auto back = round_trip(stored, 3);
    // Memory has no negative zero, and decoding it to plain 0 would write back different bytes.
    // The smallest 32-bit integer can stand for it because its magnitude does not fit in 31 bits,
    // so no real sweep uses it.
    EXPECT_EQ(telv_get<std::int32_t>(back.get(), TELV_ARC_SWEEP), std::numeric_limits<std::int32_t>::min());
}

TEST(ElementLayout, KnotsAndWeightsTakeTheWholeDataOfTheirElement) {
    auto knots = dgn_fresh(26);
    // The element has no count field of its own, so the encoder takes the number of values from
    // here and it has to be set before encoding. Decoding works it out from the size: (48 - 36) /
    // 4 = 3.
    knots->lib.values = 3;
    dgn_put_points(knots.get(), TELV_VALUES, {1, 1073741823, 2147483647});
    std::vector<std::uint8_t> stored = encode(knots.get(), 3);
    EXPECT_EQ(stored.size(), 36u + 12);
    auto back = round_trip(stored, 3);
    EXPECT_EQ(back->lib.values, 3u);
    EXPECT_EQ(telv_get<std::int32_t>(back.get(), TELV_VALUES + 8), 2147483647);
}

TEST(ElementLayout, LinkagesAndFillerAreKeptAsStored) {
    // A line string whose data is followed by two filler bytes and a linkage.
    std::vector<std::uint8_t> stored = encode(dgn_fresh(4).get(), 3);
    ASSERT_EQ(stored.size(), 38u);
    // Ten bytes are added to the 38. The linkage's first word, 0x1003, has 3 in its low byte, the
    // number of words after it, so it spans 8 bytes; its last four bytes are 42 with the high word
    // first.
    stored.insert(stored.end(), {0xAA, 0xBB, 0x03, 0x10, 0x2F, 0x7D, 0x00, 0x00, 0x2A, 0x00});
    // Length, index and linkage bit must agree with the new bytes. The length becomes 48 / 2 - 2 =
    // 22, and the index 4 starts the linkages at byte 40, so the bytes from 38 to 40 belong to
    // neither the vertices nor the linkages and count as filler.
    dgn_write_u16(&stored[2], static_cast<std::uint16_t>(stored.size() / 2 - 2));
    dgn_write_u16(&stored[30], static_cast<std::uint16_t>((40 - 32) / 2));
    dgn_write_u16(&stored[32], TELV_PROP_LINKAGES);
    auto e = round_trip(stored, 3);
    EXPECT_EQ(e->lib.fillerBytes, 2);
    EXPECT_EQ(e->lib.linkageBytes, 8);
    std::uint32_t id = 0;
    EXPECT_EQ(dgn_find_linkage(e.get(), 1, &id), 0);
    EXPECT_EQ(id, 42u);

    // Without the linkage bit the index is kept as read, wherever it points.
    std::vector<std::uint8_t> odd = encode(dgn_fresh(3).get(), 2);
    // Index 0 points at byte 32, ahead of the line's own points. The round trip requires it to be
    // written back as it is, not recomputed from the layout.
    dgn_write_u16(&odd[30], 0);
    round_trip(odd, 2);
    // A text of an odd number of characters ends with a pad byte.
    auto text = dgn_fresh(17);
    telv_put<std::uint8_t>(text.get(), TELV_TEXT_COUNT, 1);
    std::vector<std::uint8_t> padded = encode(text.get(), 2);
    EXPECT_EQ(padded.size(), 62u);
    round_trip(padded, 2);
}

TEST(ElementLayout, OtherTypesKeepTheirStoredBodyBehindADecodedHeader) {
    std::vector<std::uint8_t> stored = encode(dgn_fresh(3).get(), 3);
    // Only the type byte changes, giving a type whose body the codec passes through. The bytes
    // after the line's points then stand for data it does not interpret.
    stored[1] = 66;
    stored.push_back(0x12);
    stored.push_back(0x34);
    dgn_write_u16(&stored[2], static_cast<std::uint16_t>(stored.size() / 2 - 2));
    auto e = round_trip(stored, 3);
    // The body keeps its stored offsets, so the last stored byte is found at the same distance
    // from the start of the decoded element.
    EXPECT_EQ(telv_get<std::uint8_t>(e.get(), TELV_ELEMENT + stored.size() - 1), 0x34);
    EXPECT_EQ(telv_get<std::int32_t>(e.get(), TELV_RANGE), 0); // decoded: stored 0x80000000
}

TEST(ElementLayout, ElementsThatDoNotFitAreRefused) {
    // A vertex count running past the element.
    std::vector<std::uint8_t> stored = encode(dgn_fresh(4).get(), 3);
    // Five 3D vertices need 60 bytes after the count, and the element ends right there at 38. The
    // decoder must compare the count with the element's size before it reads any vertex.
    dgn_write_u16(&stored[36], 5);
    TelvElement e;
    EXPECT_EQ(dgn_decode(stored.data(), stored.size(), 3, &e), 4);
    // A 2D line string of 600 vertices is stored in 4,838 bytes but decodes past the buffer.
    auto wide = dgn_fresh(4);
    // Each vertex grows from 8 bytes to 12, so 600 of them need 7,200 bytes of decoded
    // coordinates. Length and index are set to match the size, which leaves the decoded size as
    // the reason for refusing it.
    std::vector<std::uint8_t> big(38 + 8 * 600, 0);
    std::memcpy(big.data(), encode(wide.get(), 2).data(), 36);
    dgn_write_u16(&big[2], static_cast<std::uint16_t>(big.size() / 2 - 2));
    dgn_write_u16(&big[30], static_cast<std::uint16_t>((big.size() - 32) / 2));
    dgn_write_u16(&big[36], 600);
    EXPECT_EQ(dgn_decode(big.data(), big.size(), 2, &e), 4);
    // Patched before the copy below so that the shorter element takes the count with it. Its 530
    // vertices need 6,360 decoded bytes and fit; its length and index are then redone for the
    // smaller size of 4,278.
    dgn_write_u16(&big[36], 531 - 1);
    std::vector<std::uint8_t> fits(big.begin(), big.begin() + 38 + 8 * 530);
    dgn_write_u16(&fits[2], static_cast<std::uint16_t>(fits.size() / 2 - 2));
    dgn_write_u16(&fits[30], static_cast<std::uint16_t>((fits.size() - 32) / 2));
    EXPECT_EQ(dgn_decode(fits.data(), fits.size(), 2, &e), 0);
    // Too many vertices to encode.
    auto many = dgn_fresh(4);
    // The encoder reports 2 for a count it cannot use, where the decoder reports 4.
    telv_put<std::int16_t>(many.get(), TELV_VERTEX_COUNT, 600);
    std::vector<std::uint8_t> out;
    EXPECT_EQ(dgn_encode(many.get(), 3, &out), 2);
    // The count is signed, so a check against the upper limit alone would let -1 through to the
    // size calculation.
    telv_put<std::int16_t>(many.get(), TELV_VERTEX_COUNT, -1);
    EXPECT_EQ(dgn_encode(many.get(), 3, &out), 2);
}
