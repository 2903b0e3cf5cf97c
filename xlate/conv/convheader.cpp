// Record headers, symbology and rotations of the converter libraries.
#include "xlate/conv/convheader.h"

#include "xlate/conv/convcore.h"

#include <cstring>

namespace {

// Fills the headers of new records from a design-file element and writes a record's symbology back
// into an element. The two record makers differ only in their lists of accepted kinds; both end in
// make_record, which takes the symbology from conv_fill_symbology. Both symbology directions work
// on one 16-bit word, with the colour index in the high byte, the weight in bits 3 to 7 and the
// style in bits 0 to 2. Colour tables and the input dimension come from the file library, so
// results depend on its current state.
bool accepted_3d(GTypeKind kind) {
    switch (static_cast<int>(kind)) {
    case 3:
    case 4:
    case 12:
    case 14:
    case 15:
    case 16:
    case 23:
    case 24:
    case 27:
    case 31:
    case 32:
    case 33:
    case 40:
    case 117: return true;
    default: return false;
    }
}

bool accepted_2d(GTypeKind kind) {
    switch (static_cast<int>(kind)) {
    case 103:
    case 104:
    case 112:
    case 115:
    case 116:
    case 117:
    case 127:
    case 140:
    case 233: return true;
    default: return false;
    }
}

int make_record(bool accepted, GTypeKind kind, void *geometry, const TelvElement *element, GType **out) {
    *out = nullptr;
    if (!accepted || !element)
        return 0;
    GType *record = gtype_new(kind, geometry);
    if (!record)
        return 0;
    // The counter is asked only once a record exists, so a refused kind uses up no number.
    record->head.sequence = conv_next_element_id();
    std::uint32_t id = 0;
    record->head.elementId = dgn_find_linkage(element, 1, &id) == 0 ? id : 0;
    record->level = telv_level(element);
    record->flags = (telv_get<std::uint16_t>(element, TELV_PROPERTIES) & TELV_PROP_HOLE) ? GTYPE_FLAG_HOLE : 0;
    conv_fill_symbology(element, &record->symbology);
    *out = record;
    return 1;
}

// Design-file line styles and the records' line style codes.
constexpr std::int32_t style_code_of[8] = {0, 2, 1, 1, 3, 1, 4, 3};
// Not a full inverse of style_code_of, which folds eight styles into five codes: styles 2, 3 and 5
// all become code 1, and code 1 is written back as style 2.
constexpr int style_of_code[5] = {0, 2, 1, 4, 6};

std::uint16_t element_symbology_word(const TelvElement *element) {
    std::uint16_t word;
    if (dgn_symbology_word(element, 1, &word) != 0)
        word = telv_get<std::uint16_t>(element, TELV_SYMBOLOGY);
    return word;
}

int nearest_index(std::uint32_t color) {
    int index = 0;
    dgn_nearest_color(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                      static_cast<int>((color >> 16) & 0xFF), &index);
    return index;
}

} // namespace

int conv_make_record(GTypeKind kind, void *geometry, const TelvElement *element, GType **out) {
    return make_record(accepted_3d(kind), kind, geometry, element, out);
}

int conv_make_record_2d(GTypeKind kind, void *geometry, const TelvElement *element, GType2d **out) {
    return make_record(accepted_2d(kind), kind, geometry, element, out);
}

void conv_fill_symbology(const TelvElement *element, GSymbology *out) {
    std::memset(out, 0, sizeof *out);
    std::uint16_t word = element_symbology_word(element);
    // A word of 0x052A gives colour index 5, weight 5 (0x2A >> 3) and style 2, which becomes code
    // 1.
    conv_color_of_index(word >> 8, &out->color);
    // Stays set unless a fill linkage is found, so that a zero secondColor is not taken for a
    // black fill.
    out->secondColorUnset = 1;
    std::uint32_t fill;
    if (dgn_linkage_query(1) && dgn_find_linkage(element, 2, &fill) == 0) {
        conv_color_of_index(static_cast<int>(fill & 0xFF), &out->secondColor);
        out->secondColorUnset = 0;
    }
    out->symbologyCode = 13;
    out->lineWeight = (word >> 3) & 31;
    out->lineStyle = style_code_of[word & 7];
}

void conv_color_of_index(int index, std::uint32_t *color) {
    *color = 0;
    std::uint8_t red[256], green[256], blue[256];
    if (dgn_color_table(red, green, blue) != 0)
        return;
    // Index 254 already reaches entry 255, the last of the table, so 255 goes to entry 0 instead
    // of past the end.
    int entry = index == 255 ? 0 : (index & 0xFF) + 1;
    *color = static_cast<std::uint32_t>(red[entry]) | static_cast<std::uint32_t>(green[entry]) << 8 |
             static_cast<std::uint32_t>(blue[entry]) << 16;
}

void conv_element_symbology(const GSymbology *symbology, TelvElement *element) {
    std::uint16_t word = telv_get<std::uint16_t>(element, TELV_SYMBOLOGY);
    word = static_cast<std::uint16_t>((word & 0x00FF) | nearest_index(symbology->color) << 8);
    if (symbology->secondColorUnset == 0)
        dgn_add_fill_color(element, 2, nearest_index(symbology->secondColor));
    int weight = static_cast<int>(symbology->lineWeight);
    // The mask keeps a large weight out of the colour byte: 33 is written as 1.
    word = static_cast<std::uint16_t>((word & ~0x00F8) | ((weight << 3) & 0x00F8));
    // Also guards the table lookup; a code outside 0 to 4 leaves the element's own style bits
    // standing.
    if (symbology->lineStyle >= 0 && symbology->lineStyle <= 4)
        word = static_cast<std::uint16_t>((word & ~0x0007) | style_of_code[symbology->lineStyle]);
    telv_put(element, TELV_SYMBOLOGY, word);
}

std::uint8_t conv_write_level(std::uint32_t level) {
    // Level 63 stays 63, but 126 comes out as 0.
    return static_cast<std::uint8_t>(level <= 63 ? level : level % 63);
}

int conv_rotation_transform(const std::int32_t words[4], Transform3d *out) {
    double matrix[3][3];
    if (dgn_input_dimension() == 2) {
        dgn_matrix_from_angle(words[0], matrix);
    } else {
        // The output is not written in this case, so test the result before using it. A 2D angle
        // of 0 still gives a transform.
        if (!words[0] && !words[1] && !words[2] && !words[3])
            return 0;
        dgn_matrix_from_quaternion(words, matrix);
    }
    return conv_transform_from_matrix(matrix, out);
}

int conv_transform_from_matrix(const double m[3][3], Transform3d *out) {
    Matrix3d axes = la_matrix_from_axes(la_vector(m[0][0], m[1][0], m[2][0]), la_vector(m[0][1], m[1][1], m[2][1]),
                                        la_vector(m[0][2], m[1][2], m[2][2]));
    *out = la_from_matrix(axes, la_point(0, 0, 0));
    // Must follow the assignment above, which replaces the whole transform.
    out->scale = 1.0;
    return 1;
}
