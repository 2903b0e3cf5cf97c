// Values of design files: units, rotations, linkages, colours, text, cell and dimension queries.
#include "platform/dgnfile/dgncodec.h"
#include "platform/dgnfile/dgnstate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

constexpr double fraction_unit = 2147483647.0; // quaternion words are fractions of 2^31 - 1

// Applies a row-major 4x4 matrix to the point in place; a null matrix leaves it as it is. The
// coordinates are copied first because every output row needs all three old values, and the loop
// overwrites them one by one.
void map_point(const double *m, double *p) {
    if (!m)
        return;
    double x = p[0], y = p[1], z = p[2];
    double w = m[12] * x + m[13] * y + m[14] * z + m[15];
    for (int r = 0; r < 3; ++r)
        p[r] = m[4 * r] * x + m[4 * r + 1] * y + m[4 * r + 2] * z + m[4 * r + 3];
    // A divisor of 0 is skipped, so such a point keeps its undivided coordinates rather than
    // becoming infinite.
    if (w != 0.0 && w != 1.0)
        for (int r = 0; r < 3; ++r)
            p[r] /= w;
}

// The origin is held in design units, so it is subtracted before the division: with 1000 units per
// master unit and origin 500, a stored 2500 becomes 2.0. When no input is open the values pass
// through unscaled, but the matrix still applies. Both arrays hold three values per point.
template <class T>
void to_master(int count, const T *points, const double *matrix, double *out) {
    const DgnFile &in = dgn_library().input;
    for (int i = 0; i < 3 * count; ++i) {
        double v = static_cast<double>(points[i]);
        out[i] = in.open ? (v - in.origin[i % 3]) / in.uors : v;
    }
    // The matrix works on master units, so it has to follow the scaling.
    for (int p = 0; p < count; ++p)
        map_point(matrix, out + 3 * p);
}

// The reverse of to_master, but with the units and origin of the output file. A point read from
// one file and written to another is thereby rescaled: 2.0 at 1000 units and origin 500 gives
// 2500.
double to_design(double master, int axis) {
    const DgnFile &out = dgn_library().output;
    return out.open ? master * out.uors + out.origin[axis] : master;
}

// The linkages of a decoded buffer that this library may change: its private tail.
bool changeable_linkages(const TelvElement *e) {
    return e && e->lib.form == TELV_FORM_DECODED && dgn_type_decoded(telv_type(e)) && telv_type(e) != 8 &&
           telv_type(e) != 9;
}

// Puts the user-data linkage (head word, user id and data words, stored form) into the
// element, replacing one of the same user id. False when it does not fit.
bool set_linkage(TelvElement *e, const std::uint8_t *linkage, std::size_t bytes) {
    TelvPrivate &lib = e->lib;
    // The tail holds the filler bytes first and the linkages directly behind them, so both must
    // fit in it together.
    std::uint8_t *at = lib.tail + lib.fillerBytes;
    std::size_t old_size = 0;
    const std::uint8_t *old = dgn_find_user_linkage(at, lib.linkageBytes, dgn_read_u16(linkage + 2), &old_size);
    // A missing linkage is treated as one of no length at the end, which turns the replacement
    // into an append. With 40 bytes of linkages and an old one of 16 bytes at 8, a new one of 20
    // keeps 8 before and 16 after, 44 in all.
    std::size_t keep_before = old ? static_cast<std::size_t>(old - at) : lib.linkageBytes;
    std::size_t after = old ? lib.linkageBytes - keep_before - old_size : 0;
    std::size_t total = keep_before + bytes + after;
    // Checked before anything moves, so a refusal leaves the element unchanged.
    if (lib.fillerBytes + total > sizeof lib.tail)
        return false;
    // The linkages behind the old one shift first; copying the new one first could overwrite them
    // when it is longer. The two ranges may overlap, hence memmove.
    std::memmove(at + keep_before + bytes, at + keep_before + old_size, after);
    std::memcpy(at + keep_before, linkage, bytes);
    lib.linkageBytes = static_cast<std::uint16_t>(total);
    lib.keepAttrIndex = 0;
    telv_put<std::uint16_t>(e, TELV_PROPERTIES, telv_get<std::uint16_t>(e, TELV_PROPERTIES) | TELV_PROP_LINKAGES);
    return true;
}

const std::uint8_t *find_linkage(const TelvElement *e, std::uint16_t user_id, std::size_t *size) {
    const std::uint8_t *at;
    std::size_t bytes;
    dgn_linkages(e, &at, &bytes);
    return dgn_find_user_linkage(at, bytes, user_id, size);
}

} // namespace

void dgn_points_to_master(int count, const std::int32_t *points, const double *matrix, double *out) {
    to_master(count, points, matrix, out);
}

void dgn_doubles_to_master(int count, const double *points, const double *matrix, double *out) {
    to_master(count, points, matrix, out);
}

void dgn_points_to_design(int count, const double *points, std::int32_t *out) {
    for (int i = 0; i < 3 * count; ++i) {
        double v = std::nearbyint(to_design(points[i], i % 3));
        constexpr double lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
        out[i] = std::isnan(v) ? 0 : static_cast<std::int32_t>(std::clamp(v, lo, hi));
    }
}

// Unlike dgn_points_to_design, this neither rounds nor clamps.
void dgn_doubles_to_design(int count, const double *points, double *out) {
    for (int i = 0; i < 3 * count; ++i)
        out[i] = to_design(points[i], i % 3);
}

// Words are converted to double before negation, as the smallest 32-bit integer has no positive
// counterpart. Stored words (k, 0, 0, k) with positive k give m[0][1] = 1 and m[1][0] = -1, a
// quarter turn clockwise about z.
void dgn_matrix_from_quaternion(const std::int32_t quaternion[4], double m[3][3]) {
    // The stored words are the inverse rotation: its conjugate is the element's rotation.
    double w = quaternion[0], x = -static_cast<double>(quaternion[1]), y = -static_cast<double>(quaternion[2]),
           z = -static_cast<double>(quaternion[3]);
    // Dividing by the length also removes the integer scale, so fraction_unit is not needed here.
    double norm = std::sqrt(w * w + x * x + y * y + z * z);
    // Four zero words have no direction and would divide by zero; they yield the identity.
    if (norm == 0.0) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m[r][c] = r == c ? 1.0 : 0.0;
        return;
    }
    w /= norm, x /= norm, y /= norm, z /= norm;
    m[0][0] = 1 - 2 * (y * y + z * z), m[0][1] = 2 * (x * y - w * z), m[0][2] = 2 * (x * z + w * y);
    m[1][0] = 2 * (x * y + w * z), m[1][1] = 1 - 2 * (x * x + z * z), m[1][2] = 2 * (y * z - w * x);
    m[2][0] = 2 * (x * z - w * y), m[2][1] = 2 * (y * z + w * x), m[2][2] = 1 - 2 * (x * x + y * y);
}

// The angle counts 360000 to the degree, counterclockwise about z: 32400000 is 90 degrees and
// gives m[1][0] = 1, m[0][1] = -1.
void dgn_matrix_from_angle(std::int32_t angle, double m[3][3]) {
    double radians = angle / 360000.0 * 3.14159265358979323846 / 180.0;
    double c = std::cos(radians), s = std::sin(radians);
    double r[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
    std::memcpy(m, r, sizeof r);
}

// The inverse of dgn_matrix_from_quaternion; it expects a rotation matrix. The branch follows the
// trace or the largest diagonal entry, which keeps the divisor s well away from zero. A half turn
// about x has diagonal 1, -1, -1 and trace -1, so the second branch runs with s = 4, giving x = 1
// and w = 0.
void dgn_quaternion_from_matrix(const double m[3][3], std::int32_t q[4]) {
    double w, x, y, z;
    double trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0) {
        double s = 2 * std::sqrt(trace + 1);
        w = s / 4, x = (m[2][1] - m[1][2]) / s, y = (m[0][2] - m[2][0]) / s, z = (m[1][0] - m[0][1]) / s;
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        double s = 2 * std::sqrt(1 + m[0][0] - m[1][1] - m[2][2]);
        w = (m[2][1] - m[1][2]) / s, x = s / 4, y = (m[0][1] + m[1][0]) / s, z = (m[0][2] + m[2][0]) / s;
    } else if (m[1][1] > m[2][2]) {
        double s = 2 * std::sqrt(1 + m[1][1] - m[0][0] - m[2][2]);
        w = (m[0][2] - m[2][0]) / s, x = (m[0][1] + m[1][0]) / s, y = s / 4, z = (m[1][2] + m[2][1]) / s;
    } else {
        double s = 2 * std::sqrt(1 + m[2][2] - m[0][0] - m[1][1]);
        w = (m[1][0] - m[0][1]) / s, x = (m[0][2] + m[2][0]) / s, y = (m[1][2] + m[2][1]) / s, z = s / 4;
    }
    double norm = std::sqrt(w * w + x * x + y * y + z * z);
    // Written as a negated test so that NaN from a bad matrix also ends in the identity.
    if (!(norm > 0)) {
        q[0] = static_cast<std::int32_t>(fraction_unit), q[1] = q[2] = q[3] = 0;
        return;
    }
    // A quaternion and its negative are the same rotation. Negating the divisor flips all four
    // signs, so the stored first word is not negative.
    if (w < 0)
        norm = -norm;
    // Stored as the inverse rotation.
    const double stored[4] = {w / norm, -x / norm, -y / norm, -z / norm};
    // The clamp absorbs rounding slightly past 1, which would otherwise exceed the 32-bit range
    // after scaling.
    for (int i = 0; i < 4; ++i)
        q[i] = static_cast<std::int32_t>(std::lround(std::clamp(stored[i], -1.0, 1.0) * fraction_unit));
}

// Returns 0 when found and 1 otherwise, leaving the value untouched on failure. A linkage too
// short for the field being read counts as absent.
int dgn_find_linkage(const TelvElement *element, int kind, std::uint32_t *value) {
    if (!element || !value)
        return 1;
    std::size_t size = 0;
    if (kind == 1) {
        const std::uint8_t *l = find_linkage(element, DGN_LINK_ELEMENT_ID, &size);
        if (!l || size < 8)
            return 1;
        *value = static_cast<std::uint32_t>(dgn_read_i32(l + 4));
        return 0;
    }
    if (kind == 2) {
        const std::uint8_t *l = find_linkage(element, DGN_LINK_FILL, &size);
        if (!l || size < 10)
            return 1;
        *value = dgn_read_u16(l + 8) & 0xFFu;
        return 0;
    }
    return 1;
}

int dgn_linkage_query(int kind) { return kind >= 1 && kind <= 3 ? 1 : 0; }

// Writes the colour into the word at byte 8, where dgn_find_linkage reads it back for kind 2. Only
// the low byte is kept, so 261 is stored as 5; the bytes after the fifth word stay zero.
int dgn_add_fill_color(TelvElement *element, int kind, int color_index) {
    if (kind != 2 || !changeable_linkages(element))
        return 1;
    std::uint8_t linkage[16] = {};
    const std::uint16_t words[5] = {0x1007, DGN_LINK_FILL, 0x0802, 0x0001,
                                    static_cast<std::uint16_t>(color_index & 0xFF)};
    for (int i = 0; i < 5; ++i)
        dgn_write_u16(linkage + 2 * i, words[i]);
    return set_linkage(element, linkage, sizeof linkage) ? 0 : 1;
}

int dgn_symbology_word(const TelvElement *element, int mode, std::uint16_t *word) {
    if (!element || !word || mode != 1)
        return 1;
    *word = telv_get<std::uint16_t>(element, TELV_SYMBOLOGY);
    return 0;
}

// Entries are copied in stored order, without the shift that dgn_nearest_color applies to its
// result.
int dgn_color_table(std::uint8_t red[256], std::uint8_t green[256], std::uint8_t blue[256]) {
    const DgnFile &in = dgn_library().input;
    if (!in.open || !in.hasColors)
        return 1;
    for (int i = 0; i < 256; ++i)
        red[i] = in.colors[i][0], green[i] = in.colors[i][1], blue[i] = in.colors[i][2];
    return 0;
}

// Compares squared RGB distances over the output's table. The index is set to 0 even when the call
// fails for want of an open output or a table.
int dgn_nearest_color(int red, int green, int blue, int *index) {
    const DgnFile &out = dgn_library().output;
    *index = 0;
    if (!out.open || !out.hasColors)
        return 1;
    long best = std::numeric_limits<long>::max();
    for (int entry = 0; entry < 256; ++entry) {
        long dr = red - out.colors[entry][0], dg = green - out.colors[entry][1], db = blue - out.colors[entry][2];
        long d = dr * dr + dg * dg + db * db;
        // The strict comparison lets the earliest of equally near entries win. A best match at
        // entry 5 is reported as colour 4.
        if (d < best) {
            best = d;
            *index = entry == 0 ? 255 : entry - 1; // entry 0 is colour 255
        }
    }
    return 0;
}

// An element without the linkage, or with one under 20 bytes, still succeeds and yields the
// default attributes.
int dgn_text_attributes(const TelvElement *element, TextAttributes *out) {
    if (!element || !out)
        return 1;
    *out = TextAttributes{};
    std::size_t size = 0;
    const std::uint8_t *l = find_linkage(element, DGN_LINK_TEXT, &size);
    if (l && size >= 20) {
        out->flags = static_cast<std::uint32_t>(dgn_read_i32(l + 4));
        out->slant = dgn_read_i32(l + 8);
        out->spacing = dgn_read_f64(l + 12);
    }
    return 0;
}

// The field offsets 4, 8 and 12 are the ones dgn_text_attributes reads; change both together.
int dgn_write_text_attributes(TelvElement *element, const TextAttributes *attributes, int mode) {
    if (mode != 3 || !attributes || !changeable_linkages(element))
        return 1;
    std::uint8_t linkage[20] = {};
    dgn_write_u16(linkage, 0x1009);
    dgn_write_u16(linkage + 2, DGN_LINK_TEXT);
    dgn_write_i32(linkage + 4, static_cast<std::int32_t>(attributes->flags));
    dgn_write_i32(linkage + 8, attributes->slant);
    dgn_write_f64(linkage + 12, attributes->spacing);
    return set_linkage(element, linkage, sizeof linkage) ? 0 : 1;
}

// A name that does not fit is cut and still terminated: with size 4, "ROMAN" becomes "ROM". On
// failure the buffer is not written.
int dgn_font_name(int number, char *name, int size) {
    const auto &fonts = dgn_library().fonts;
    auto found = fonts.find(number);
    if (found == fonts.end() || !name || size <= 0)
        return 1;
    std::size_t n = std::min(found->second.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(name, found->second.data(), n);
    name[n] = 0;
    return 0;
}

// The map is ordered by number, so the lowest wins when fonts share a name. The result 0 also
// means not found.
int dgn_font_number(const char *name) {
    if (!name)
        return 0;
    for (const auto &[number, font] : dgn_library().fonts)
        if (font == name)
            return number;
    return 0;
}

int dgn_element_words(const TelvElement *element, int dimension) {
    if (!element)
        return 0;
    // The stored count leaves out the element's first two words, so a field of 30 means 32 words.
    // Other forms are encoded in full just to measure them, and a failed encoding gives 0.
    if (element->lib.form == TELV_FORM_STORED)
        return telv_get<std::uint16_t>(element, TELV_WORDS) + 2;
    std::vector<std::uint8_t> stored;
    if (dgn_encode(element, dimension == 2 ? 2 : 3, &stored) != 0)
        return 0;
    return static_cast<int>(stored.size() / 2);
}

// Each word packs three characters in base 40: 1683 = 1 * 1600 + 2 * 40 + 3 reads "ABC". The
// buffer needs 3 * count + 1 bytes.
void dgn_radix50_to_text(const std::uint16_t *words, int count, char *text) {
    static const char alphabet[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ$.?0123456789";
    for (int i = 0; i < count; ++i) {
        unsigned v = words[i];
        // Words from 64000 up would give index 40, past the last character; the remainder wraps it
        // to the space.
        text[3 * i] = alphabet[v / 1600 % 40];
        text[3 * i + 1] = alphabet[v / 40 % 40];
        text[3 * i + 2] = alphabet[v % 40];
    }
    text[3 * std::max(count, 0)] = 0;
}

// Tells whether the cell is one closed outline followed only by closed holes, by walking the input
// file behind the cell. A solid with two holes gives 3 components. The count is written only on
// success and may be null.
int dgn_region_cell(const TelvElement *cell, int *components) {
    const DgnLibrary &lib = dgn_library();
    if (!cell || telv_type(cell) != 2 || !lib.input.open || !cell->lib.storedBytes)
        return 0;
    const auto &bytes = lib.input.bytes;
    std::size_t at = cell->lib.position + cell->lib.storedBytes, size;
    int count = 0;
    // The components carry the complex-member bit; members of a complex shape and a B-spline
    // curve's components belong to their component.
    while (dgn_stored_element(bytes, at, &size) == 0 && (bytes[at] & 0x80)) {
        const std::uint8_t *e = &bytes[at];
        int type = e[1] & 0x7F;
        bool hole = size >= 36 && (dgn_read_u16(e + 32) & TELV_PROP_HOLE);
        bool closed = type == 6 || type == 14 || type == 15 || (type == 27 && size > 40 && (e[40] & 0x80));
        // The first component must be solid and each later one a hole; an open or other element
        // type, such as a nested cell, rejects the whole cell.
        if (!closed || hole != (count > 0))
            return 0;
        ++count;
        at += size;
        if (type == 14) {
            // Members are stepped over by the shape's own count, so they are not judged as
            // components. The walk also stops if the file ends first.
            for (int members = size > 38 ? dgn_read_u16(e + 38) : 0;
                 members > 0 && dgn_stored_element(bytes, at, &size) == 0; --members)
                at += size;
        } else if (type == 27) {
            while (dgn_stored_element(bytes, at, &size) == 0) {
                int t = bytes[at + 1] & 0x7F;
                if (t != 21 && t != 26 && t != 28)
                    break;
                at += size;
            }
        }
    }
    if (count == 0)
        return 0;
    if (components)
        *components = count;
    return 1;
}

// Scans the input from its start for the element carrying this id. The first match decides: if it
// cannot be decoded or has no such point, the result is 1 and the search ends.
int dgn_associated_point(std::uint32_t element_id, std::int32_t, std::int32_t word2, std::int32_t point[3]) {
    const DgnLibrary &lib = dgn_library();
    if (!lib.input.open || !point)
        return 1;
    // The point number is bits 16 to 23, so 0x00030000 asks for point 3. The unsigned cast keeps
    // the sign bit from spreading in the shift.
    int number = (static_cast<std::uint32_t>(word2) >> 16) & 0xFF;
    const auto &bytes = lib.input.bytes;
    std::size_t size;
    for (std::size_t at = 0; dgn_stored_element(bytes, at, &size) == 0; at += size) {
        const std::uint8_t *linkages, *e = &bytes[at];
        std::size_t n, id_size;
        dgn_stored_linkages(e, size, &linkages, &n);
        const std::uint8_t *id = dgn_find_user_linkage(linkages, n, DGN_LINK_ELEMENT_ID, &id_size);
        if (!id || id_size < 8 || static_cast<std::uint32_t>(dgn_read_i32(id + 4)) != element_id)
            continue;
        auto element = std::make_unique<TelvElement>();
        if (dgn_decode(e, size, lib.input.dimension, element.get()) != 0)
            return 1;
        // Zero stands for no such point; each case sets an offset only for a number it supports.
        std::size_t offset = 0;
        switch (telv_type(element.get())) {
        case 3:
            if (number <= 1)
                offset = number ? TELV_LINE_END : TELV_LINE_START;
            break;
        case 4:
        case 6:
        case 11:
            // Vertices are three 32-bit integers, 12 bytes apart, so number 2 lies 24 bytes into
            // the list.
            if (number < telv_get<std::int16_t>(element.get(), TELV_VERTEX_COUNT))
                offset = TELV_VERTICES + 12 * static_cast<std::size_t>(number);
            break;
        case 15:
        case 16:
            // The ellipse centre is held as doubles, so it is rounded and returned here instead of
            // going through the integer copy below.
            if (number == 0) {
                for (int i = 0; i < 3; ++i)
                    point[i] = static_cast<std::int32_t>(
                        std::lround(telv_get<double>(element.get(), TELV_ELLIPSE_ORIGIN + 8 * i)));
                return 0;
            }
            break;
        case 17:
            if (number == 0)
                offset = TELV_TEXT_ORIGIN;
            break;
        }
        if (!offset)
            return 1;
        for (int i = 0; i < 3; ++i)
            point[i] = telv_get<std::int32_t>(element.get(), offset + 4 * i);
        return 0;
    }
    return 1;
}

// The input file's dimension decides how the rotation is read: in 2D only the first word counts,
// as an angle; otherwise all four form a quaternion.
void dgn_dimension_matrix(const TelvElement *element, double matrix[3][3]) {
    std::int32_t words[4];
    for (int i = 0; i < 4; ++i)
        words[i] = telv_get<std::int32_t>(element, TELV_DIM_ROTATION + 4 * i);
    if (dgn_input_dimension() == 2)
        dgn_matrix_from_angle(words[0], matrix);
    else
        dgn_matrix_from_quaternion(words, matrix);
}
