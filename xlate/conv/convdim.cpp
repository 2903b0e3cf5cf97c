// The dimension reader of the 2D converter library, with the style and text block fill.
#include "xlate/conv/convdim.h"

#include "geom/gtypefree/gtypefree.h"
#include "platform/framework/unitsys.h"
#include "platform/geomlib/linalg1.h"
#include "xlate/conv/convframe.h"
#include "xlate/conv/convheader.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

namespace {

// DIMENSION fields (decoded buffer offsets).
constexpr std::size_t DIM_STYLE_DOUBLE = 1544, DIM_COLOR = 1560, DIM_TEXT_WIDTH = 1564, DIM_TEXT_HEIGHT = 1568,
                      DIM_FORMAT = 1576, DIM_FLAGS = 1578, DIM_FLAGS_HIGH = 1579, DIM_SIZES = 1580,
                      DIM_WORD_1608 = 1608, DIM_UNITS = 1616, DIM_PLACEMENT = 1617, DIM_BYTE_1618 = 1618,
                      DIM_TERMINATORS = 1620, DIM_TERMINATORS_HIGH = 1621, DIM_WORD_1622 = 1622,
                      DIM_WORD_1622_HIGH = 1623, DIM_IDENTIFIER = 1624, DIM_POINT_FLAGS = 18, DIM_POINT_NUMBER = 10;
// Bit 0 of a point record's flag byte. When set, the words of the record refer to a point of
// another element and must not be read as coordinates.
constexpr std::uint8_t DIM_ASSOCIATIVE = 0x01;

template <class T>
void put(void *block, std::size_t at, T value) {
    // Copied bytewise, so any offset works whatever its alignment. There is no bounds check: the
    // caller keeps the offset plus the value's size within the block.
    std::memcpy(static_cast<std::uint8_t *>(block) + at, &value, sizeof value);
}

// Widens each char to one 16-bit unit, which suits the plain ASCII labels used here. No terminator
// is written; the zeros of the cleared block end the text, so the block must be cleared first.
// "MM" at offset 56 fills bytes 56 to 59.
void put_text(void *block, std::size_t at, const char *text) {
    for (std::size_t i = 0; text[i]; ++i)
        put<char16_t>(block, at + 2 * i, static_cast<char16_t>(text[i]));
}

std::uint8_t byte_at(const TelvElement *e, std::size_t at) { return telv_get<std::uint8_t>(e, at); }
std::uint16_t word_at(const TelvElement *e, std::size_t at) { return telv_get<std::uint16_t>(e, at); }
std::int32_t int_at(const TelvElement *e, std::size_t at) { return telv_get<std::int32_t>(e, at); }

int point_count(const TelvElement *e) { return byte_at(e, TELV_DIM_POINT_COUNT); }
int dimension_type(const TelvElement *e) { return byte_at(e, TELV_DIM_TYPE); }

// Computes the offset without checking k; record_word and record_flags compare k with the point
// count before they read.
std::size_t record_at(int k) { return TELV_DIM_POINTS + TELV_DIM_POINT_BYTES * static_cast<std::size_t>(k); }

// Word i (x, y, z, text offset) of point record k; records past the element's count are 0.
std::int32_t record_word(const TelvElement *e, int k, int i) {
    return k < point_count(e) ? int_at(e, record_at(k) + 4 * static_cast<std::size_t>(i)) : 0;
}

// A record past the count answers 0, so it counts as not associated and none of its flags is set.
std::uint8_t record_flags(const TelvElement *e, int k) {
    return k < point_count(e) ? byte_at(e, record_at(k) + DIM_POINT_FLAGS) : 0;
}

// A length in millimetres in database units.
double mm(double n) {
    double dbu = 0.0;
    ConvertUnitToDbu(UNITSYS_LENGTH, 61, n, &dbu);
    return dbu;
}

// The code of a terminator field under a = bits 6 and 7 of byte 1617; 2 when unmapped.
std::uint8_t terminator_code(int field, int a) {
    switch (field) {
    case 0: return 6;
    case 1: return a == 0 ? 3 : a == 1 ? 1 : 2;
    case 2: return 5;
    case 3: return 8;
    case 4: return 7;
    default: return 2;
    }
}

// The tests run in order of precedence: bit 0x04 of byte 1617 wins over everything in word 1622,
// and 0x100 wins over 0x200. With 0x200 alone the answer is 1, but 3 when the pair bits read 0x20.
std::uint8_t placement_code(const TelvElement *e) {
    std::uint8_t b1617 = byte_at(e, DIM_PLACEMENT);
    std::uint16_t w1622 = word_at(e, DIM_WORD_1622);
    bool pair = (b1617 & 0x30) == 0x20;
    if (b1617 & 0x04)
        return 1;
    if (w1622 & 0x100)
        return pair ? 4 : 2;
    if ((w1622 & 0x200) && !pair)
        return 1;
    return 3;
}

// Units mode (style 8) and the unit label when shown (style 14).
void units_of(const TelvElement *e, std::uint8_t *mode, const char **label) {
    // Two independent bits choose among four modes. The labels are string literals, so the pointer
    // handed back stays valid after the call.
    bool master = byte_at(e, DIM_PLACEMENT) & 0x08;
    bool metric = byte_at(e, DIM_UNITS) & 0x20;
    if (master) {
        *mode = metric ? 2 : 1;
        *label = metric ? "M" : "'";
    } else {
        *mode = metric ? 3 : 5;
        *label = metric ? "MM" : "\"";
    }
}

} // namespace

// Only types 6 and 8 look past the type, at bit 0 of the flags word. The code goes into byte 0 of
// the text block and, for the angular family, also serves as the style type.
int conv_dimension_kind_code(const TelvElement *element) {
    switch (dimension_type(element)) {
    case 1:
    case 2:
    case 3:
    case 15: return 1;
    case 5:
    case 7:
    case 9:
    case 50:
    case 51: return 3;
    case 6:
    case 8: return (word_at(element, DIM_FLAGS) & 1) ? 7 : 6;
    case 11:
    case 17: return 2;
    case 12:
    case 18: return 4;
    case 13:
    case 14: return 5;
    default: return 0;
    }
}

// Applied to either byte of the format word. For the single bits 1 to 32 the top bit makes no
// difference, so 4 and 132 both give 4; without a lower bit it does, as 0 gives 1 and 128 gives 9.
// A mix such as 5 is unmapped and gives 0.
int conv_dimension_format_map(int format_byte) {
    switch (format_byte) {
    case 0: return 1;
    case 1:
    case 129: return 2;
    case 2:
    case 130: return 3;
    case 4:
    case 132: return 4;
    case 8:
    case 136: return 5;
    case 16:
    case 144: return 6;
    case 32:
    case 160: return 7;
    case 192: return 8;
    case 128: return 9;
    default: return 0;
    }
}

int conv_fill_dimension_text_block(const TelvElement *element, int kind_code, std::uint8_t *block) {
    std::memset(block, 0, GDIMENSION_TEXT_BLOCK_BYTES);
    block[0] = static_cast<std::uint8_t>(kind_code);
    block[1] = 1;
    block[2] = 2;
    // Stays 0 for codes other than 1, 3, 6 and 7. Among the angular codes, type 51 is the one that
    // gets 4 instead of 1.
    std::uint16_t flags = 0;
    if (kind_code == 1)
        flags = (byte_at(element, DIM_PLACEMENT) & 0x30) ? 1 : 0;
    else if (kind_code == 3 || kind_code == 6 || kind_code == 7)
        flags = dimension_type(element) == 51 ? 4 : 1;
    put<std::uint16_t>(block, 4, flags);
    float b = la_tolerance() > 0 ? 0.035f : 0.0f;
    put<float>(block, 12, 0.5f);
    // With a positive tolerance b is 0.035, so code 3 gives 1.75, codes 2 and 4 give 0.5 and the
    // others 0.07. Without one the values built on b become 0.
    put<float>(block, 16, kind_code == 3 ? 50 * b : (kind_code == 2 || kind_code == 4) ? 0.5f : 2 * b);
    put<float>(block, 20, 0.5f);
    put<float>(block, 24, 2 * b);
    put<std::uint32_t>(block, 64, 64);
    return 1;
}

// Fills a block of GDIMENSION_STYLE_BYTES at fixed offsets, clearing it first, so a field skipped
// below reads as 0. The style type is 1 for linear, 2 for radial and the kind code for angular
// dimensions; index tells which dimension of the element this is, and s is master units per design
// unit. Answers 0 only for a null block.
int conv_fill_dimension_style(const TelvElement *e, int style_type, int index, double s, void *style) {
    if (!style)
        return 0;
    std::memset(style, 0, GDIMENSION_STYLE_BYTES);
    // Style type 6 is not in this test, so an angular dimension of that code takes the length
    // units and formats.
    bool angle = style_type == 3 || style_type == 7;
    std::uint16_t format = word_at(e, DIM_FORMAT), flags = word_at(e, DIM_FLAGS);
    // The two bytes of the format word are mapped separately: 0x0201 gives 3 for the high byte and
    // 2 for the low one.
    int high = format >> 8, low = format & 0xFF;
    std::uint8_t units = byte_at(e, DIM_UNITS), b1617 = byte_at(e, DIM_PLACEMENT);
    std::uint16_t w1622 = word_at(e, DIM_WORD_1622), terminators = word_at(e, DIM_TERMINATORS);
    auto u8 = [&](std::size_t at, int v) { put<std::uint8_t>(style, at, static_cast<std::uint8_t>(v)); };
    auto f64 = [&](std::size_t at, double v) { put<double>(style, at, v); };

    u8(0, 1);
    u8(2, 1);
    u8(3, (byte_at(e, DIM_FLAGS_HIGH) & 1) ? 2 : 1);
    u8(4, 18);
    u8(5, (units & 0x40) ? 1 : 0);
    u8(6, (byte_at(e, DIM_BYTE_1618) & 0x04) ? 2 : 1);
    // These defaults hold for angles, which skip units_of. For lengths the mode is always taken
    // over, while the label is blanked unless flag 0x20 asks for it.
    std::uint8_t mode = 5;
    const char *label = "";
    if (!angle) {
        units_of(e, &mode, &label);
        if (!(flags & 0x20))
            label = "";
    }
    u8(8, mode);
    u8(9, 3);
    u8(10, angle ? 5 : conv_dimension_format_map(high));
    u8(11, angle ? 1 : conv_dimension_format_map(low));
    u8(12, (units & 0x08) ? 1 : 0);
    u8(13, (units & 0x10) ? 1 : 0);
    put_text(style, 14, label);
    u8(50, angle ? 3 : (flags & 0x8000) ? 2 : 1);
    u8(51, 3);
    u8(52, angle ? 4 : conv_dimension_format_map(high));
    u8(53, angle ? 1 : conv_dimension_format_map(low));
    u8(54, (units & 0x18) ? 1 : 0);
    put_text(style, 56, "MM");
    u8(92, angle && (flags & 0x02) ? 1 : 3);
    u8(93, 2);
    u8(94, angle ? conv_dimension_format_map(high) : 2);
    u8(95, 1);

    // Sizes relative to the text height; a height of 0 leaves them 0.
    double h = telv_get<std::uint32_t>(e, DIM_TEXT_HEIGHT) * s;
    // The scale stands in both the size and the height and cancels out: a size word of 50 with a
    // height word of 100 gives 0.5. The test keeps a zero height out of the division.
    auto per_h = [&](std::size_t at, std::size_t word) {
        if (h != 0.0)
            f64(at, int_at(e, word) * s / h);
    };
    f64(96, h);
    // Stores width over height, guarded against a zero height; a width of 30 and a height of 40
    // give 0.75.
    if (std::uint32_t height = telv_get<std::uint32_t>(e, DIM_TEXT_HEIGHT))
        f64(104, static_cast<double>(telv_get<std::uint32_t>(e, DIM_TEXT_WIDTH)) / height);
    f64(112, mm(0.7));
    f64(120, 0.8);
    f64(128, mm(0.7));
    put_text(style, 136, "Arial");

    int a = b1617 >> 6;
    u8(393, placement_code(e));
    u8(394, (b1617 & 0x02) ? 2 : 1);
    u8(395, 2);
    u8(396, 1);
    // Bits 6 to 8 cross a byte boundary, which is why the field is taken from the 16-bit word.
    u8(397, terminator_code((terminators >> 6) & 7, a));
    std::uint8_t b1621 = byte_at(e, DIM_TERMINATORS_HIGH);
    int rule = 3;
    // A linear element with n points has n - 1 dimensions, so the difference is 2 exactly for the
    // last one. With 4 points, indexes 0 and 1 can get rule 1 and index 2 cannot. This test comes
    // first and so wins over the rule for type 2.
    if (style_type == 1 && point_count(e) - index != 2 && (b1621 & 0x0E))
        rule = 1;
    else if (dimension_type(e) == 2 && index != 0)
        rule = 2;
    u8(398, rule);
    // Bits 3 to 5 are the general choice. In a linear chain the first dimension may replace it
    // with bits 0 to 2 and later ones with bits 9 to 11; a zero there means no replacement.
    int field = (terminators >> 3) & 7;
    if (style_type == 1 && index == 0 && (terminators & 7))
        field = terminators & 7;
    else if (style_type == 1 && index > 0 && ((terminators >> 9) & 7))
        field = (terminators >> 9) & 7;
    u8(399, terminator_code(field, a));
    u8(400, 7);
    u8(401, 1);
    per_h(416, DIM_SIZES + 20);
    f64(424, 3.0);
    per_h(432, DIM_SIZES + 16);
    f64(440, mm(0.35));
    per_h(448, DIM_SIZES);
    per_h(456, DIM_SIZES + 4);
    std::int32_t w1608 = int_at(e, DIM_WORD_1608);
    // Unlike the neighbouring sizes this one is not divided by the text height. A zero or negative
    // word falls back to 3.0.
    f64(472, w1608 > 0 ? w1608 * s : 3.0);
    f64(480, 3.0);
    u8(489, (units & 0x01) ? 1 : 0);
    u8(490, 1);
    u8(491, style_type == 2 && !(byte_at(e, DIM_WORD_1622_HIGH) & 0x04) ? 0 : 1);
    // Bits 0x40 and 0x80 switch on the sides at records index and index + 1, and flag 0x10 of a
    // record switches its own side off. The result is 1 for the first side alone, 2 for the
    // second, 3 for both and 0 for neither; 0xC0 with flag 0x10 on the second record gives 1.
    bool next_open = (w1622 & 0x80) && !(record_flags(e, index + 1) & 0x10);
    if ((w1622 & 0x40) && !(record_flags(e, index) & 0x10))
        u8(493, next_open ? 3 : 1);
    else
        u8(493, next_open ? 2 : 0);
    f64(496, 2.0);
    u8(504, 1);
    u8(505, 2);
    u8(506, 7);
    u8(512, !(b1621 & 0x70) && !(w1622 & 7) ? 1 : 0);
    // Here t takes bits 12 to 14 of the terminator word and wins over w: a nonzero t gives 2
    // whatever w holds, and w decides between 1 and 3 only when t is 0.
    int t = (terminators >> 12) & 7, w = w1622 & 7;
    u8(513, t == 0 ? (w == 0 ? 1 : 3) : 2);
    f64(520, telv_get<double>(e, DIM_STYLE_DOUBLE));
    put<std::uint32_t>(style, 532, 0x00FF0000);
    put<std::uint32_t>(style, 536, 0x000000FF);
    std::uint8_t red[256], green[256], blue[256];
    // This colour stays when the colour table cannot be read. Otherwise the high byte of the
    // colour word is the index looked up.
    std::uint32_t color = 0x0000FFFF;
    if (dgn_color_table(red, green, blue) == 0)
        conv_color_of_index(word_at(e, DIM_COLOR) >> 8, &color);
    put<std::uint32_t>(style, 540, color);
    f64(544, 0.5);
    f64(552, 1.0);
    per_h(560, DIM_SIZES + 8);
    per_h(568, DIM_SIZES + 12);
    // Eight consecutive doubles for offsets 576 to 639; adding one would run into the fields that
    // start at 648.
    const double tail[] = {0.3, 0.5, 0.2, 0.7, 0.2, 0.6, 1.0, 0.5};
    for (std::size_t i = 0; i < std::size(tail); ++i)
        f64(576 + 8 * i, tail[i]);
    u8(648, 1);
    u8(649, 1);
    f64(656, 1.0);
    f64(664, 1.0);
    f64(672, mm(0.35));
    u8(681, 1);
    u8(682, 1);
    return 1;
}

namespace {

Vector3d times(const Vector3d &v, double f) { return la_vector(v.x * f, v.y * f, v.z * f); }

enum class Family { Linear, Angular, Radial, None };

// Must list the same types as conv_dimension_kind_code: code 1 is Linear, codes 3, 6 and 7 are
// Angular, codes 2, 4 and 5 Radial, and 0 is None. A type added to one switch alone would get a
// style and a geometry that do not match.
Family family_of(int type) {
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 15: return Family::Linear;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 50:
    case 51: return Family::Angular;
    case 11:
    case 12:
    case 13:
    case 14:
    case 17:
    case 18: return Family::Radial;
    default: return Family::None;
    }
}

// What every dimension of one element shares: master units per design unit, the x axis of the
// rotation and the offset of the dimension line.
struct DimensionFrame {
    const TelvElement *e;
    int kind;
    double s;
    Vector3d x;
    Vector3d offset;

    // The axes are the columns of the matrix: the first, made a unit vector, is the direction of
    // the text, and the second carries the line offset. The offset comes from record 0 and holds
    // for every dimension of the element; a word of 500 at a scale of 0.01 moves the line by 5
    // master units.
    DimensionFrame(const TelvElement *element, int kind_code) : e(element), kind(kind_code), s(conv_master_scale()) {
        double m[3][3];
        dgn_dimension_matrix(e, m);
        x = la_unit(la_vector(m[0][0], m[1][0], m[2][0]));
        offset = times(la_vector(m[0][1], m[1][1], m[2][1]), record_word(e, 0, 3) * s);
    }

    // X times the text offset of record k.
    Vector3d along(int k) const { return times(x, record_word(e, k, 3) * s); }
};

// A measured point in design units: an associated one resolved through dgnfile, another one
// its words added to `base`. False for an association dgnfile cannot resolve.
bool design_point(const TelvElement *e, int k, const std::int32_t base[3], std::int32_t out[3]) {
    if (record_flags(e, k) & DIM_ASSOCIATIVE)
        return dgn_associated_point(static_cast<std::uint32_t>(record_word(e, k, 0)), record_word(e, k, 1),
                                    record_word(e, k, 2), out) == 0;
    for (int i = 0; i < 3; ++i)
        out[i] = base[i] + record_word(e, k, i);
    return true;
}

// Entry `slot` from record k (relative to `base` when not associated); answers its design
// point (0, 0, 0 when unresolved).
void fill_entry(const TelvElement *e, int k, const std::int32_t base[3], GDimensionPoint *entry,
                std::int32_t design[3]) {
    *entry = GDimensionPoint{};
    // The reference is recorded before it is resolved, so an entry that cannot be resolved keeps
    // its association while its point stays 0.
    if (record_flags(e, k) & DIM_ASSOCIATIVE) {
        entry->associative = 1;
        entry->association.elementId = static_cast<std::uint32_t>(record_word(e, k, 0));
        // Offset 10 lies inside word 2 of the record (bytes 8 to 11), so the number is one byte of
        // the same word that design_point passes to dgn_associated_point.
        std::uint32_t number = k < point_count(e) ? byte_at(e, record_at(k) + DIM_POINT_NUMBER) : 0;
        std::memcpy(entry->association.reserved + (GDIMENSION_POINT_NUMBER - 8), &number, sizeof number);
    }
    if (design_point(e, k, base, design))
        dgn_points_to_master(1, design, nullptr, &entry->point.x);
    else
        design[0] = design[1] = design[2] = 0;
}

Point2d flat(const Point3d &p) { return la_point2d(p.x, p.y); }

// The dimension line between two 2D points; coincident points give a line of span 0 at the
// first.
void dimension_line(const Point2d &a, const Point2d &b, GLine2d *line) {
    int status = CL_OK;
    c2d_line_from_points(&a, &b, line, &status);
    // The direction is still a unit vector, so the line keeps a valid direction although its span
    // is 0.
    if (status != CL_OK)
        *line = GLine2d{a, {1, 0}, 0.0, 0.0};
}

// Dimension i measures from record i to record i + 1. Type 3 measures from record 0 each time, so
// its dimension 2 runs from record 0 to record 3. The dimension line starts at the first point
// moved by the frame's offset and runs along x by the text offset of record i + 1, ending at the
// text point.
void linear(const DimensionFrame &f, int i, GDimension *d) {
    static const std::int32_t origin[3] = {0, 0, 0};
    std::int32_t design[3];
    fill_entry(f.e, dimension_type(f.e) == 3 ? 0 : i, origin, &d->points[0], design);
    fill_entry(f.e, i + 1, origin, &d->points[1], design);
    d->pointCount = 2;
    Point3d start = la_add(d->points[0].point, f.offset);
    *d->textPoint = la_add(start, f.along(i + 1));
    dimension_line(flat(start), flat(*d->textPoint), &d->line);
}

// Dimension m uses records m, m + 1 and m + 2, with types 7 and 8 keeping record 0 as the first
// entry. The line starts midway between the second and third points, moved by the offset: (0, 0,
// 0) and (4, 2, 0) give (2, 1, 0) before the offset.
void angular(const DimensionFrame &f, int m, GDimension *d) {
    static const std::int32_t origin[3] = {0, 0, 0};
    int type = dimension_type(f.e);
    std::int32_t design[3];
    fill_entry(f.e, type == 7 || type == 8 ? 0 : m, origin, &d->points[0], design);
    fill_entry(f.e, m + 1, origin, &d->points[1], design);
    fill_entry(f.e, m + 2, origin, &d->points[2], design);
    // All three entries are filled either way, since the midpoint needs the last two; the count
    // decides how many of them attach_associations looks at.
    d->pointCount = f.kind == 3 ? 3 : 1;
    const Point3d &p2 = d->points[1].point, &p3 = d->points[2].point;
    Point3d start = la_add(la_point((p2.x + p3.x) / 2, (p2.y + p3.y) / 2, (p2.z + p3.z) / 2), f.offset);
    *d->textPoint = la_add(start, f.along(1));
    dimension_line(flat(start), flat(*d->textPoint), &d->line);
}

// Records 1 and 2 are stored relative to the centre in record 0, so the centre must be filled
// first: centre (100, 100, 0) and words (50, 0, 0) give (150, 100, 0).
void radial(const DimensionFrame &f, GDimension *d) {
    static const std::int32_t origin[3] = {0, 0, 0};
    std::int32_t centre[3], second[3], third[3];
    fill_entry(f.e, 0, origin, &d->points[0], centre);
    fill_entry(f.e, 1, centre, &d->points[1], second);
    fill_entry(f.e, 2, centre, &d->points[2], third);
    d->pointCount = 1;
    const Point3d &p1 = d->points[0].point, &p2 = d->points[1].point, &p3 = d->points[2].point;
    if (dimension_type(f.e) != 13) {
        Point3d start = la_add(p3, f.offset);
        *d->textPoint = la_add(start, f.along(1));
        // Type 13 with the second point level with the centre, tested on design integers to avoid
        // rounding. The line is lifted by the horizontal distance: centre (0, 0) and second point
        // (5, 0) give a line from (0, 5) to (5, 5).
        dimension_line(flat(start), flat(*d->textPoint), &d->line);
    } else if (second[1] == centre[1]) {
        *d->textPoint = la_point(p1.x, p3.y, p1.z);
        double lift = std::fabs(p1.x - p2.x);
        dimension_line(la_point2d(p1.x, p1.y + lift), la_point2d(p2.x, p2.y + lift), &d->line);
    } else {
        *d->textPoint = la_point(p3.x, p1.y, p1.z);
        // The same construction turned by a quarter: centre (0, 0) and second point (0, 5) give a
        // line from (5, 0) to (5, 5).
        double shift = std::fabs(p1.y - p2.y);
        dimension_line(la_point2d(p1.x + shift, p1.y), la_point2d(p2.x + shift, p2.y), &d->line);
    }
}

// For a dimension that no record owns yet, also a partly built one or null. The parts go before
// the block that points to them.
void free_dimension(GDimension *d) {
    if (!d)
        return;
    c2d_free(d->textPoint);
    c2d_free(d->style);
    c2d_free(d);
}

// Dimension `index` of the element, with its text block and style; null without memory.
GDimension *make_dimension(const DimensionFrame &f, Family family, int index) {
    auto *d = static_cast<GDimension *>(c2d_alloc(sizeof(GDimension)));
    if (!d)
        return nullptr;
    // Both pointers are set before either is tested, so free_dimension never meets an unset one.
    d->textPoint = static_cast<Point3d *>(c2d_alloc(sizeof(Point3d)));
    d->style = c2d_alloc(GDIMENSION_STYLE_BYTES);
    if (!d->textPoint || !d->style) {
        free_dimension(d);
        return nullptr;
    }
    conv_fill_dimension_text_block(f.e, f.kind, d->textBlock);
    int style_type = family == Family::Linear ? 1 : family == Family::Angular ? f.kind : 2;
    conv_fill_dimension_style(f.e, style_type, family == Family::Radial ? 0 : index, f.s, d->style);
    switch (family) {
    case Family::Linear: linear(f, index, d); break;
    case Family::Angular: angular(f, index, d); break;
    default: radial(f, d); break;
    }
    return d;
}

// The 2D record of a dimension: the element's header, its identifier word when not 0.
GType2d *dimension_record(GDimension *d, const TelvElement *e) {
    GType2d *record = nullptr;
    if (!conv_make_record_2d(GTypeKind::GDimension, d, e, &record))
        return nullptr;
    if (auto id = static_cast<std::uint32_t>(int_at(e, DIM_IDENTIFIER)))
        record->head.elementId = id;
    return record;
}

// The heads of the associated entries, each in the slot of its entry; none leaves the list
// empty. False without memory.
bool attach_associations(GType2d *record, const GDimension *d) {
    int associated = 0;
    for (int j = 0; j < d->pointCount; ++j)
        associated += d->points[j].associative;
    if (!associated)
        return true;
    auto *heads = static_cast<GTypeHead *>(c2d_alloc(static_cast<std::size_t>(d->pointCount) * sizeof(GTypeHead)));
    if (!heads)
        return false;
    for (int j = 0; j < d->pointCount; ++j)
        if (d->points[j].associative)
            heads[j] = d->points[j].association;
    record->headerCopies = heads;
    record->headerCopyCount = static_cast<std::uint8_t>(associated);
    return true;
}

} // namespace

// Makes one record per dimension, all sharing one frame. A dimension that fails is skipped rather
// than ending the call, so the count handed out can be smaller than the number the element
// describes.
CONV_EXPORT int GC_TELV_DIMENSIONToGDimension(void *input, void *transform, int *count, void *array) {
    ConvReadCall call(input, transform, count, array, CONV_FORMAT_2D);
    if (!call.begin())
        return 0;
    const TelvElement *e = call.element;
    Family family = family_of(dimension_type(e));
    if (family == Family::None) {
        conv_write_message(31, dimension_type(e));
        return 0;
    }
    int points = point_count(e);
    // Four points give 3 linear or 2 angular dimensions; a radial element is always one. Too few
    // points would go negative (one angular point gives -1), so the number is raised to 0 before
    // it sizes the array.
    int dimensions = family == Family::Linear ? points - 1 : family == Family::Angular ? points - 2 : 1;
    if (dimensions < 0)
        dimensions = 0;
    DimensionFrame frame(e, conv_dimension_kind_code(e));
    GType **records = dimensions ? new (std::nothrow) GType *[dimensions] : nullptr;
    if (dimensions && !records) {
        conv_write_message(14, call.type);
        return 0;
    }
    int made = 0;
    for (int i = 0; i < dimensions; ++i) {
        GDimension *d = make_dimension(frame, family, i);
        GType2d *record = d ? dimension_record(d, e) : nullptr;
        if (!record) {
            // Ownership changes once the record exists: before that the dimension is freed by
            // itself, afterwards GType2dFree is called on the record.
            free_dimension(d);
            continue;
        }
        if (!attach_associations(record, d)) {
            GType2dFree(record);
            continue;
        }
        // The index moves only on success, so the records stay packed at the front of the array
        // without gaps.
        records[made++] = record;
    }
    *call.count = made;
    *call.array = records;
    conv_write_message(4, call.type, made, "GType2d");
    // Message 9 follows the normal message 4 when some dimensions were dropped; the call still
    // counts as successful.
    if (made != dimensions)
        conv_write_message(9, call.type);
    return 1;
}
