// The text readers and the text writer of both converter libraries (convtext.h).
#include "xlate/conv/convtext.h"

#include "geom/gtypefree/gtypefree.h"
#include "xlate/conv/convheader.h"
#include "xlate/conv/convwalk.h"
#include "xlate/common/xlatenames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

// Turns design-file text elements into text-box records and such records back into elements, for
// the 3D and the 2D build alike. Reading gathers the characters and raw fields of a TEXT, or of a
// TEXT_NODE and the TEXTs that follow it in the file, and BuildTextBox makes one run of them.
// Writing cuts the runs at their line feeds, makes a TEXT of each line it can convert, and puts a
// node in front unless there is exactly one line. The build passed in picks the placement form and
// the function that makes the record. A half-built box stays with the reader until a record takes
// it over.
const ConvTextBuild conv_text_3d{false, CONV_FORMAT_3D, conv_make_record};
const ConvTextBuild conv_text_2d{true, CONV_FORMAT_2D, conv_make_record_2d};

namespace {

// The count is stored in one byte. In the 16-bit form 125 codes take 250 bytes, 252 with the mark
// in front, so both limits stay within the same 254 bytes.
constexpr int max_chars = 254;      // characters of one TEXT
constexpr int max_wide_chars = 125; // in the 16-bit form
constexpr int face_chars = 100;
constexpr double angle_units = 360000.0; // per degree
constexpr double degrees_per_radian = 57.29577951308232;
constexpr std::uint8_t wide_mark[2] = {0xFE, 0xFF};
constexpr char16_t line_feed = 10;
constexpr std::uint16_t prop_new = 0x0200;

// Node justification codes and the run codes they stand for; every other node code is a
// run's bottom left.
constexpr std::uint8_t node_codes[9] = {0, 1, 2, 6, 7, 8, 12, 13, 14};
// Paired with node_codes by index, so the two tables must keep the same length and order. Index 4,
// for instance, makes node code 7 and run code 5 the same justification.
constexpr std::uint8_t run_codes[9] = {0, 4, 8, 1, 5, 9, 2, 6, 10};

std::uint8_t run_justification(int node_code) {
    for (int i = 0; i < 9; ++i)
        if (node_codes[i] == node_code)
            return run_codes[i];
    return GTEXT_JUST_LEFT_BOTTOM;
}

std::uint8_t node_justification(int run_code) {
    for (int i = 0; i < 9; ++i)
        if (run_codes[i] == run_code)
            return node_codes[i];
    // 2 is the node code paired with run code 8, so an unlisted run code falls back to an entry of
    // the table.
    return 2;
}

template <class T>
T *new_block(std::size_t count = 1) {
    // The memory is raw: no constructor runs. The readers OR bits into fresh blocks and leave some
    // fields unset, so they count on c2d_alloc handing out zeroed memory. The blocks go back
    // through c2d_free, not delete.
    return static_cast<T *>(c2d_alloc(sizeof(T) * count));
}

// ---- Reading ----

// The characters of a TEXT: its count of 8-bit codes (with pad, zeros after the first 0), or
// of 16-bit codes behind 0xFE 0xFF.
void append_codes(const TelvElement *e, bool pad, std::u16string &out) {
    int n = telv_get<std::uint8_t>(e, TELV_TEXT_COUNT);
    // The mark is looked for only when there is a count. The count covers the 16-bit codes alone
    // and leaves out the two mark bytes, which is also how put_chars stores it.
    bool wide = n > 0 && telv_get<std::uint8_t>(e, TELV_TEXT_CHARS) == wide_mark[0] &&
                telv_get<std::uint8_t>(e, TELV_TEXT_CHARS + 1) == wide_mark[1];
    bool ended = false;
    for (int i = 0; i < n; ++i) {
        // Wide code i lies behind the two mark bytes at 2 + 2 * i, so code 3 is at byte 8 of the
        // characters.
        char16_t c = wide ? telv_get<std::uint16_t>(e, TELV_TEXT_CHARS + 2 + 2 * i)
                          : telv_get<std::uint8_t>(e, TELV_TEXT_CHARS + i);
        // Once a zero is met, ended stays set, so the length is kept but the tail is blanked: 'A',
        // 0, 'B' comes out as 'A', 0, 0 with pad and unchanged without it.
        ended = ended || (pad && c == 0);
        out.push_back(ended ? char16_t(0) : c);
    }
}

// The linear part of the row-order transformation applied to a vector; none leaves it.
Vector3d map_vector(const double *t, const Vector3d &v) {
    if (!t)
        return v;
    // Elements 3, 7 and 11 are the translation and are left out, because a direction or a size
    // must not move with the origin.
    return {t[0] * v.x + t[1] * v.y + t[2] * v.z, t[4] * v.x + t[5] * v.y + t[6] * v.z,
            t[8] * v.x + t[9] * v.y + t[10] * v.z};
}

// A size along the text's axis, rotated and mapped: its length, with the size's sign.
double mapped_size(const Transform3d &rotation, const double *t, const Vector3d &along, double size) {
    // Rotating before mapping matters when the transformation scales its axes differently: the
    // size then grows by the factor of the direction the text really runs in. The length loses the
    // sign, so it is put back from size; callers that want a positive result pass 1.
    double length = la_length(map_vector(t, la_transform_vector(rotation, along)));
    return size < 0 ? -length : length;
}

// Master-unit points of design-file ones, through the transformation.
Point3d master_point(const std::int32_t design[3], const double *t) {
    Point3d p{};
    // The call writes three doubles from &p.x on, so x, y and z of a Point3d must lie back to
    // back.
    dgn_points_to_master(1, design, t, &p.x);
    return p;
}

// The face of a font number: the "Read Text Fonts" value of its name (or of its number in
// digits when dgnfile has no name), else "Arial".
void face_of_font(int font, char16_t *face) {
    char name[CONV_NAME_CHARS] = {}, mapped[CONV_NAME_CHARS] = {};
    // A nonzero result means the font has no name; its number in digits then serves as the key for
    // the lookup below.
    if (dgn_font_name(font, name, sizeof name) != 0)
        std::snprintf(name, sizeof name, "%d", font);
    const char *chosen = conv_read_font(name, mapped) ? mapped : "Arial";
    int i = 0;
    // The cast through unsigned char keeps codes above 127 from being sign-extended: 0xE9 must
    // become 0x00E9, not 0xFFE9. A name is cut at 99 characters to leave room for the closing
    // zero.
    for (; chosen[i] && i < face_chars - 1; ++i)
        face[i] = static_cast<unsigned char>(chosen[i]);
    face[i] = 0;
}

// The range box of the element's range in master units, through the transformation (z 0 in
// the 2D build).
Point3d *range_box(const ConvTextBuild &build, const TelvElement *e, const double *t) {
    auto *box = new_block<Point3d>(2);
    if (!box)
        return nullptr;
    std::int32_t range[6];
    for (int i = 0; i < 6; ++i)
        range[i] = telv_get<std::int32_t>(e, TELV_RANGE + 4 * i);
    // No transformation is passed here, so that the 2D build can clear z in master units before
    // the mapping below is applied.
    dgn_points_to_master(2, range, nullptr, &box[0].x);
    for (int i = 0; i < 2; ++i) {
        if (build.flat)
            box[i].z = 0;
        // The new point is built whole before it is assigned, so each coordinate is computed from
        // the old x, y and z.
        if (t)
            box[i] = {t[0] * box[i].x + t[1] * box[i].y + t[2] * box[i].z + t[3],
                      t[4] * box[i].x + t[5] * box[i].y + t[6] * box[i].z + t[7],
                      t[8] * box[i].x + t[9] * box[i].y + t[10] * box[i].z + t[11]};
    }
    return box;
}

// The record of the box, handed out in a one-slot array with message 4; the box belongs to
// the record from here on. 0 (count 0, no array) when the record or the array cannot be made.
int hand_out_text(const ConvTextBuild &build, const TelvElement *e, const char *type, GTextBox *box, int *count,
                  GType ***array) {
    GType *record = nullptr;
    // makeRecord takes the header from the element. When it fails, the box still belongs to the
    // caller, and both readers free it on a 0 from here.
    if (!build.makeRecord(GTypeKind::GText, box, e, &record)) {
        *count = 0;
        *array = nullptr;
        return 0;
    }
    auto *one = new (std::nothrow) GType *[1];
    if (!one) {
        record->geometry = nullptr; // the caller frees the box
        build.flat ? GType2dFree(record) : GTypeFree(record);
        *count = 0;
        *array = nullptr;
        return 0;
    }
    one[0] = record;
    *count = 1;
    *array = one;
    conv_write_message(4, type, 1, "GTextBox");
    return 1;
}

void free_box(GTextBox *box) {
    GFreeText(box);
    // The box may be null, as when a node fails before its box is allocated. The block itself goes
    // last, since the list inside it has to be released first.
    if (box)
        GFreeBuffer(&box->list);
    c2d_free(box);
}

std::int32_t int_at(const TelvElement *e, std::size_t offset) { return telv_get<std::int32_t>(e, offset); }

ConvTextFields fields_at(const TelvElement *e, std::size_t length, std::size_t height, std::size_t font,
                         std::size_t rotation, std::size_t origin) {
    // The offsets are parameters because a TEXT and a TEXT_NODE hold the same fields at different
    // places. The font is a single byte; the others are 32-bit integers, the origin three and the
    // rotation four in a row.
    ConvTextFields f{};
    f.lengthMultiplier = int_at(e, length);
    f.heightMultiplier = int_at(e, height);
    f.font = telv_get<std::uint8_t>(e, font);
    for (int i = 0; i < 3; ++i)
        f.origin[i] = int_at(e, origin + 4 * i);
    for (int i = 0; i < 4; ++i)
        f.rotation[i] = int_at(e, rotation + 4 * i);
    return f;
}

// ---- Writing ----

std::int32_t held_int32(double v) {
    constexpr double low = std::numeric_limits<std::int32_t>::min(), high = std::numeric_limits<std::int32_t>::max();
    // Converting a double outside the range of the integer is undefined, so the value is clamped
    // first; both limits are exact as doubles.
    return static_cast<std::int32_t>(std::clamp(v, low, high));
}

// A multiplier of 6/1000 design units for a master-unit size, rounded.
std::int32_t multiplier_of(double size, double uors) { return held_int32(size * uors * 1000.0 / 6.0 + 0.5); }

// A normal through the placement: the cofactor matrix, signed by the determinant.
Vector3d map_normal(const Transform3d &t, const Vector3d &n) {
    // A normal has to stay perpendicular to the mapped surface, which the matrix itself does not
    // ensure under uneven scaling; its cofactors do. The result is not of unit length, and
    // put_rotation normalises it.
    const double(*m)[3] = t.m;
    double c[3][3];
    // The cyclic indices give each cofactor its sign, so no alternating factor is needed.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            c[r][k] = m[(r + 1) % 3][(k + 1) % 3] * m[(r + 2) % 3][(k + 2) % 3] -
                      m[(r + 1) % 3][(k + 2) % 3] * m[(r + 2) % 3][(k + 1) % 3];
    double det = m[0][0] * c[0][0] + m[0][1] * c[0][1] + m[0][2] * c[0][2];
    // Without the sign a mirroring would leave the normal on the wrong side. For z to -z the
    // cofactors are diag(-1, -1, 1) and the determinant is -1, so (0, 0, 1) correctly becomes (0,
    // 0, -1).
    double sign = det < 0 ? -1.0 : 1.0;
    return {sign * (c[0][0] * n.x + c[0][1] * n.y + c[0][2] * n.z),
            sign * (c[1][0] * n.x + c[1][1] * n.y + c[1][2] * n.z),
            sign * (c[2][0] * n.x + c[2][1] * n.y + c[2][2] * n.z)};
}

// The font number of a face: its "Write Text Fonts" value (a number, or a name dgnfile
// knows), else dgnfile's number of the face itself; 0 for a face without 8-bit text.
int font_of_face(const char16_t *face) {
    char name[face_chars + 1] = {};
    if (!face)
        return 0;
    std::size_t n = wcstombs(name, face, face_chars);
    // One character that does not convert makes the whole conversion fail, and the text then gets
    // font 0.
    if (n == static_cast<std::size_t>(-1))
        return 0;
    // A name that fills all 100 bytes is left without a terminator by wcstombs; the buffer has one
    // byte more for it.
    name[std::min<std::size_t>(n, face_chars)] = 0;
    char value[CONV_NAME_CHARS] = {};
    if (!conv_write_font(name, value))
        return dgn_font_number(name);
    long number = std::strtol(value, nullptr, 10);
    // The element holds the font in one byte, so larger numbers are reduced: "12" gives 12 and
    // "300" gives 44.
    if (number != 0)
        return static_cast<int>(number & 0xFF);
    // strtol gives 0 both for "0" and for text that is no number; the comparison tells font 0 from
    // a name to look up.
    return std::strcmp(value, "0") == 0 ? 0 : dgn_font_number(value);
}

// The characters into the TEXT: 8-bit codes when every one converts, else the 16-bit form;
// message 37 when they were cut.
void put_chars(TelvElement *e, const char16_t *chars, int count) {
    int n = std::min(count, max_chars);
    if (count > max_chars)
        conv_write_message(37);
    // wcstombs needs a terminated string, and the line is usually a piece from the middle of a
    // run, so it is copied and closed first.
    char16_t line[max_chars + 1];
    std::copy(chars, chars + n, line);
    line[n] = 0;
    char *bytes = reinterpret_cast<char *>(e) + TELV_TEXT_CHARS;
    // The codes go straight into the element. A zero character ends the conversion, and the count
    // stored is that of the codes before it: 'A', 0, 'B' is stored as one code.
    std::size_t converted = wcstombs(bytes, line, static_cast<std::size_t>(n));
    if (converted != static_cast<std::size_t>(-1)) {
        telv_put<std::uint8_t>(e, TELV_TEXT_COUNT, static_cast<std::uint8_t>(converted));
        return;
    }
    // The failed conversion may have left the codes before the bad character in place; they are
    // cleared before the 16-bit form is written.
    std::memset(bytes, 0, static_cast<std::size_t>(n));
    int wide = std::min(count, max_wide_chars);
    // Above 254 characters the message has already been written at the top, so the second test
    // keeps it from coming twice. 200 characters pass the first limit and are cut to 125 here; 300
    // are reported once.
    if (count > max_wide_chars && count <= max_chars)
        conv_write_message(37);
    telv_put(e, TELV_TEXT_CHARS, wide_mark[0]);
    telv_put(e, TELV_TEXT_CHARS + 1, wide_mark[1]);
    for (int i = 0; i < wide; ++i)
        telv_put<std::uint16_t>(e, TELV_TEXT_CHARS + 2 + 2 * i, chars[i]);
    telv_put<std::uint8_t>(e, TELV_TEXT_COUNT, static_cast<std::uint8_t>(wide));
}

// Character format into multipliers, attributes, font and colour.
void put_char_format(TelvElement *e, const GTextRun *run, const GTextCharFormat &cf, double scale,
                     TextAttributes *attributes) {
    double uors = dgn_output_uors();
    telv_put<std::uint8_t>(e, TELV_TEXT_FONT, static_cast<std::uint8_t>(font_of_face(cf.faceName)));
    double hs = cf.height * scale;
    // The width factor is in thousandths of the height, so 667 at height 3 gives a width of about
    // 2.
    double ws = cf.widthFactor * 0.001 * hs;
    std::int32_t height = multiplier_of(hs, uors), length = multiplier_of(ws, uors);
    // The signs go on after the rounding, because multiplier_of adds 0.5 and truncates, which
    // rounds to nearest only for values that are not negative.
    if (run->flags & GTEXT_LENGTH_NEGATIVE)
        length = -length;
    if (run->flags & GTEXT_HEIGHT_NEGATIVE)
        height = -height;
    telv_put(e, TELV_TEXT_LENGTH_MULT, length);
    telv_put(e, TELV_TEXT_HEIGHT_MULT, height);
    // Spacing of up to a third of the width is not written; only the excess becomes an attribute.
    // Height 3, width factor 1000 and spacing 0.5 at scale 1 give 1.5 - 1 = 0.5.
    double extra = cf.spacing * hs - ws / 3.0;
    if (extra > 0 && !conv_within_library_tolerance(extra, 0.0)) {
        attributes->flags |= 0x01;
        attributes->spacing = extra;
    }
    if (cf.styleWord & 0x04)
        attributes->flags |= 0x04;
    if (cf.slant != 0) {
        attributes->flags |= 0x08;
        attributes->slant = static_cast<std::int32_t>(cf.slant * angle_units);
    }
    // The flags must be complete before this call, since the attributes are written in one go,
    // including those BuildTextElement set from the run.
    dgn_write_text_attributes(e, attributes, 3);
    int index = 0;
    dgn_nearest_color(static_cast<int>(cf.color & 0xFF), static_cast<int>((cf.color >> 8) & 0xFF),
                      static_cast<int>((cf.color >> 16) & 0xFF), &index);
    // The colour index goes into the high byte, where BuildTextBox takes it from with word >> 8;
    // the low byte is written as 0.
    telv_put<std::uint16_t>(e, TELV_SYMBOLOGY, static_cast<std::uint16_t>((index & 0xFF) << 8));
}

// The run's placement: origin, baseline and normal of its form; false for another form.
bool run_frame(const GTextRun *run, Point3d *origin, Vector3d *baseline, Vector3d *normal) {
    const double *p = run->placement;
    if (!p)
        return false;
    if (run->placementForm == GTEXT_PLACEMENT_2D) {
        *origin = {p[0], p[1], 0};
        *baseline = {p[2], p[3], 0};
        *normal = {0, 0, 1};
        return true;
    }
    // In this form the normal comes before the baseline, the order in which BuildTextBox stores
    // the nine doubles.
    if (run->placementForm == GTEXT_PLACEMENT_3D) {
        *origin = {p[0], p[1], p[2]};
        *normal = {p[3], p[4], p[5]};
        *baseline = {p[6], p[7], p[8]};
        return true;
    }
    return false;
}

void put_rotation(TelvElement *e, const Vector3d &baseline, const Vector3d &normal) {
    if (dgn_output_dimension() == 2) {
        // A baseline of (0, 1) is 90 degrees and gives 32400000. atan2 does not depend on the
        // baseline's length, so it need not be a unit vector here.
        double angle = std::atan2(baseline.y, baseline.x) * degrees_per_radian * angle_units;
        telv_put(e, TELV_TEXT_ROTATION, static_cast<std::int32_t>(angle));
        return;
    }
    // The y axis is taken from the other two, so the matrix, with the axes as its columns, is
    // right-handed even when the placement mirrors the text.
    Vector3d x = la_unit(baseline), z = la_unit(normal), y = la_unit(la_cross(z, x));
    const double matrix[3][3] = {{x.x, y.x, z.x}, {x.y, y.y, z.y}, {x.z, y.z, z.z}};
    std::int32_t quaternion[4];
    dgn_quaternion_from_matrix(matrix, quaternion);
    for (int i = 0; i < 4; ++i)
        telv_put(e, TELV_TEXT_ROTATION + 4 * i, quaternion[i]);
}

void put_range(TelvElement *e, const Point3d *box, const Transform3d &placement) {
    // The corners are copied because the box belongs to the record and must not be changed by the
    // placement.
    Point3d corners[2] = {box[0], box[1]};
    std::int32_t design[6], own[6], range[6];
    for (Point3d &c : corners)
        la_transform_point(placement, c);
    dgn_points_to_design(2, &corners[0].x, design);
    // A rotation can swap which corner is lower on an axis; taking the range of the two mapped
    // points sorts them again.
    dgn_range_of_points(2, design, own);
    dgn_empty_range(range);
    dgn_enlarge_range(own, range);
    for (int i = 0; i < 6; ++i)
        telv_put(e, TELV_RANGE + 4 * i, range[i]);
}

// The runs' lines: where each begins in its run and how long it is.
struct TextLine {
    // Points into the box's run array, so the box must outlive the lines.
    const GTextRunEntry *entry;
    // first and count are in characters and leave out the line feed; index starts at 0 in each run
    // and tells BuildTextElement how many lines to step down.
    int first, count, index;
};

std::vector<TextLine> lines_of(const GTextBox &box) {
    std::vector<TextLine> lines;
    for (int r = 0; box.runs && r < box.runCount; ++r) {
        const GTextRunEntry &entry = box.runs[r];
        const GTextRun *run = entry.run;
        // A missing run, missing characters or a negative count all become length 0, which still
        // yields one empty line below.
        int n = run && run->chars ? std::max(run->charCount, 0) : 0;
        int first = 0, index = 0;
        // The loop goes one past the end so that the last line is closed as well. "AB", line feed,
        // "C" gives (first 0, count 2) and (first 3, count 1); a line feed at the very end adds an
        // empty line.
        for (int i = 0; i <= n; ++i)
            if (i == n || run->chars[i] == line_feed) {
                lines.push_back({&entry, first, i - first, index++});
                first = i + 1;
            }
    }
    return lines;
}

// The TEXT_NODE over its first TEXT: that element's header, then the node's own fields.
void start_node(TelvElement *node, const TelvElement *first, double line_spacing, double scale) {
    // The first TEXT must be complete by now, with level and group, because the node takes them
    // from this header. It also has to happen before add_to_node sets the high level bit on that
    // TEXT, or the node would carry the bit too.
    std::memcpy(static_cast<void *>(node), first, TELV_DATA);
    std::int32_t empty[6];
    // The copied range is that of the first TEXT; the node starts empty instead and grows as
    // add_to_node adds its members.
    dgn_empty_range(empty);
    for (int i = 0; i < 6; ++i)
        telv_put(node, TELV_RANGE + 4 * i, empty[i]);
    telv_put<std::uint8_t>(node, TELV_TYPE, 7);
    // The length of the node alone, in words; add_to_node adds those of each TEXT.
    telv_put<std::uint16_t>(node, TELV_TOTAL_LENGTH, dgn_output_dimension() == 2 ? 17 : 25);
    telv_put<std::int16_t>(node, TELV_MEMBER_COUNT, 0);
    telv_put<std::uint16_t>(node, TELV_NODE_NUMBER, dgn_new_text_node());
    telv_put<std::uint8_t>(node, TELV_NODE_MAX_LENGTH, max_chars);
    telv_put(node, TELV_NODE_SPACING, held_int32(std::trunc(line_spacing * scale * dgn_output_uors())));
    telv_put(node, TELV_NODE_FONT, telv_get<std::uint8_t>(first, TELV_TEXT_FONT));
    telv_put(node, TELV_NODE_JUST, telv_get<std::uint8_t>(first, TELV_TEXT_JUST));
    telv_put(node, TELV_NODE_LENGTH_MULT, int_at(first, TELV_TEXT_LENGTH_MULT));
    telv_put(node, TELV_NODE_HEIGHT_MULT, int_at(first, TELV_TEXT_HEIGHT_MULT));
    for (int i = 0; i < 4; ++i)
        telv_put(node, TELV_NODE_ROTATION + 4 * i, int_at(first, TELV_TEXT_ROTATION + 4 * i));
    for (int i = 0; i < 3; ++i)
        telv_put(node, TELV_NODE_ORIGIN + 4 * i, int_at(first, TELV_TEXT_ORIGIN + 4 * i));
}

// One more TEXT of the node: its words, the line count, the longest line, the range.
void add_to_node(TelvElement *node, TelvElement *text) {
    int words = dgn_element_words(text, dgn_output_dimension());
    telv_put<std::uint16_t>(node, TELV_TOTAL_LENGTH,
                            static_cast<std::uint16_t>(telv_get<std::uint16_t>(node, TELV_TOTAL_LENGTH) + words));
    telv_put<std::int16_t>(node, TELV_MEMBER_COUNT,
                           static_cast<std::int16_t>(telv_get<std::int16_t>(node, TELV_MEMBER_COUNT) + 1));
    // Keeps the highest character count among the TEXTs added so far.
    telv_put(node, TELV_NODE_USED,
             std::max(telv_get<std::uint8_t>(node, TELV_NODE_USED), telv_get<std::uint8_t>(text, TELV_TEXT_COUNT)));
    std::int32_t own[6], range[6];
    for (int i = 0; i < 6; ++i) {
        own[i] = int_at(text, TELV_RANGE + 4 * i);
        range[i] = int_at(node, TELV_RANGE + 4 * i);
    }
    dgn_enlarge_range(own, range);
    for (int i = 0; i < 6; ++i)
        telv_put(node, TELV_RANGE + 4 * i, range[i]);
    // The top bit of the level byte marks an element as a component of a complex one, here the
    // node.
    telv_put<std::uint8_t>(text, TELV_LEVEL,
                           static_cast<std::uint8_t>(telv_get<std::uint8_t>(text, TELV_LEVEL) | 0x80));
}

using Elements = std::vector<std::unique_ptr<TelvElement>>;

// The attached record's elements, converted under its own class name, after the text's.
void append_attached(const GTextBox &box, void *placement, std::uint16_t group, Elements &out) {
    int format = box.recordFormat == 0 ? CONV_FORMAT_2D : CONV_FORMAT_3D;
    std::string name = conv_kind_class_name(format, box.record);
    int count = 0;
    TelvElement **elements = nullptr;
    // An attached record without a class name, or one that fails to convert, is left out and does
    // not fail the text.
    if (name.empty() || !DGNCONVProcessYourself(box.record, placement, name.c_str(), &count, &elements))
        return;
    for (int i = 0; elements && i < count; ++i) {
        telv_put(elements[i], TELV_GROUP, group);
        // The element passes to the list, so only the array of pointers is deleted below.
        out.emplace_back(elements[i]);
    }
    delete[] elements;
}

} // namespace

// ---- The readers ----

int BuildTextBox(const ConvTextBuild &build, const TelvElement *element, const ConvTextFields &fields,
                 const std::u16string &chars, const double *transform, GTextBox *box) {
    const char *type = dgn_type_name(element);
    double s = conv_master_scale();
    Point3d origin = master_point(fields.origin, transform);
    Transform3d rotation;
    if (!conv_rotation_transform(fields.rotation, &rotation)) {
        conv_write_message(34, type);
        return 0;
    }
    // Both axes are mapped, not just rotated, so that the direction and normal stored below
    // include the caller's transformation.
    Vector3d baseline = map_vector(transform, la_transform_vector(rotation, la_vector(1, 0, 0)));
    Vector3d up = map_vector(transform, la_transform_vector(rotation, la_vector(0, 1, 0)));
    if (build.flat && (conv_within_library_tolerance(baseline.x, 0) || conv_within_library_tolerance(baseline.y, 0)) &&
        baseline.z != 0)
        return 0;

    // Each block is hung into the box as soon as it exists, so on a 0 from here the caller
    // releases whatever was made with free_box.
    box->runs = new_block<GTextRunEntry>();
    if (!box->runs)
        return 0;
    box->runCount = 1;
    GTextRunEntry &entry = box->runs[0];
    entry.run = new_block<GTextRun>();
    // One more than the characters; the spare slot is the terminator and is not written below.
    auto *codes = new_block<char16_t>(chars.size() + 1);
    if (!entry.run || !codes) {
        // The codes are not yet part of the run, so free_box would not reach them and they are
        // freed here.
        c2d_free(codes);
        conv_write_message(33, static_cast<int>(chars.size()));
        return 0;
    }
    std::copy(chars.begin(), chars.end(), codes);
    GTextRun &run = *entry.run;
    run.chars = codes;
    run.charCount = static_cast<std::int32_t>(chars.size());

    TextAttributes attributes{};
    dgn_text_attributes(element, &attributes);

    run.placementForm = build.flat ? GTEXT_PLACEMENT_2D : GTEXT_PLACEMENT_3D;
    run.placement = new_block<double>(build.flat ? 4 : 9);
    entry.format = new_block<GTextFormat>();
    // The writer uses a character format only where this is 1.
    if (entry.format)
        entry.format->ownsCharFormat = 1;
    GTextCharFormat *cf = entry.format ? (entry.format->charFormat = new_block<GTextCharFormat>()) : nullptr;
    char16_t *face = cf ? (cf->faceName = new_block<char16_t>(face_chars)) : nullptr;
    // The face exists only if the format and the character format do, so this one test covers all
    // three allocations.
    if (!run.placement || !face)
        return 0;
    if (build.flat) {
        // The baseline keeps the length the mapping gave it; in the 3D form it is made a unit
        // vector.
        const double p[4] = {origin.x, origin.y, baseline.x, baseline.y};
        std::copy(p, p + 4, run.placement);
    } else {
        // The normal comes from the mapped axes, so a mirroring turns it: baseline (-1, 0, 0) and
        // up (0, 1, 0) give (0, 0, -1).
        Vector3d normal = la_unit(la_cross(baseline, up)), unit = la_unit(baseline);
        const double p[9] = {origin.x, origin.y, origin.z, normal.x, normal.y, normal.z, unit.x, unit.y, unit.z};
        std::copy(p, p + 9, run.placement);
    }
    if (attributes.flags & 0x20)
        run.flags |= GTEXT_FLAG_20;
    if (attributes.flags & 0x10)
        run.flags |= GTEXT_FLAG_10;
    // The signs of the multipliers live on as flags, while the sizes below are taken as positive;
    // put_char_format turns the flags back into signs.
    if (fields.lengthMultiplier < 0)
        run.flags |= GTEXT_LENGTH_NEGATIVE;
    if (fields.heightMultiplier < 0)
        run.flags |= GTEXT_HEIGHT_NEGATIVE;
    // Converted to double before the sign is dropped, since the lowest 32-bit integer has no
    // positive counterpart.
    double length = std::fabs(static_cast<double>(fields.lengthMultiplier));
    double height = std::fabs(static_cast<double>(fields.heightMultiplier));
    // A default only; both readers replace it with the element's own code.
    run.justification = GTEXT_JUST_LEFT_BOTTOM;

    entry.format->tag = 12;
    cf->tag = 12;
    cf->formatFlags = 0x0800;
    cf->sizeTag = 13;
    // Multipliers are thousandths of six design units: 250000 with s = 0.001 gives 1.5 master
    // units. The height is measured along the text's own up direction.
    double h = mapped_size(rotation, transform, la_vector(0, height * 6 * s / 1000, 0), 1);
    cf->height = h;
    // The width uses 4 where the height uses 6, so equal multipliers without uneven scaling give a
    // width factor of 667.
    double w = mapped_size(rotation, transform, la_vector(length * 4 * s / 1000, 0, 0), 1);
    double x = length * 2 * s / 1000 + ((attributes.flags & 0x01) ? attributes.spacing : 0.0);
    double spacing = mapped_size(rotation, transform, la_vector(x, 0, 0), x);
    // A zero height leaves width factor and spacing 0.
    cf->widthFactor = h > 0 ? static_cast<std::uint16_t>(static_cast<long>(w / h * 1000 + 0.5)) : 0;
    // With equal multipliers and no extra spacing this is 2 / 6, about 0.333 of the height.
    cf->spacing = h > 0 ? static_cast<float>(spacing / h) : 0.0f;
    if (attributes.flags & 0x04)
        cf->styleWord = 4;
    face_of_font(fields.font, face);
    std::uint16_t word;
    if (dgn_symbology_word(element, 1, &word) != 0)
        word = telv_get<std::uint16_t>(element, TELV_SYMBOLOGY);
    conv_color_of_index(word >> 8, &cf->color);
    // The division drops the fraction: 5400000 gives 15 degrees.
    if (attributes.flags & 0x08)
        cf->slant = static_cast<std::int8_t>(attributes.slant / 360000);
    return 1;
}

int conv_read_text(const ConvTextBuild &build, void *input, void *transform, int *count, void *array) {
    auto *e = static_cast<TelvElement *>(input);
    if (!e)
        return 0;
    const double *t = static_cast<const double *>(transform);
    const char *type = dgn_type_name(e);
    auto *box = new_block<GTextBox>();
    std::u16string chars;
    append_codes(e, false, chars);
    ConvTextFields fields = fields_at(e, TELV_TEXT_LENGTH_MULT, TELV_TEXT_HEIGHT_MULT, TELV_TEXT_FONT,
                                      TELV_TEXT_ROTATION, TELV_TEXT_ORIGIN);
    // The order matters: the range box is stored in run 0, which exists only once BuildTextBox has
    // succeeded, and from there it is freed along with the box.
    if (!box || !BuildTextBox(build, e, fields, chars, t, box) || !(box->runs[0].rangeBox = range_box(build, e, t))) {
        free_box(box);
        conv_write_message(5, type);
        return 0;
    }
    box->runs[0].run->justification = run_justification(telv_get<std::uint8_t>(e, TELV_TEXT_JUST));
    if (!hand_out_text(build, e, type, box, count, static_cast<GType ***>(array))) {
        free_box(box);
        conv_write_message(5, type);
        return 0;
    }
    return 1;
}

int conv_read_text_node(const ConvTextBuild &build, void *input, void *transform, int *count, void *array) {
    auto *e = static_cast<TelvElement *>(input);
    if (!e)
        return 0;
    const double *t = static_cast<const double *>(transform);
    const char *type = dgn_type_name(e);
    ConvTextFields fields = fields_at(e, TELV_NODE_LENGTH_MULT, TELV_NODE_HEIGHT_MULT, TELV_NODE_FONT,
                                      TELV_NODE_ROTATION, TELV_NODE_ORIGIN);
    Transform3d rotation;
    // Needed here for the line spacing below, and checked before any member of the node is read.
    if (!conv_rotation_transform(fields.rotation, &rotation)) {
        conv_write_message(34, type);
        return 0;
    }
    auto fail = [&](GTextBox *box) {
        free_box(box);
        conv_write_message(5, type);
        return 0;
    };
    int lines = telv_get<std::int16_t>(e, TELV_MEMBER_COUNT);
    if (lines == 0)
        return fail(nullptr);
    std::u16string chars;
    auto line = std::make_unique<TelvElement>();
    for (int i = 0; i < lines; ++i) {
        // The lines are read from the current position of the file, which must be just behind the
        // node. One that cannot be read, or is not a TEXT (type 17), fails the whole node.
        if (dgn_read_element(line.get(), 0) != 0 || telv_type(line.get()) != 17)
            return fail(nullptr);
        append_codes(line.get(), true, chars);
        // A line feed goes between lines and not after the last: three TEXTs give two. lines_of
        // splits at the same character when writing.
        if (i + 1 < lines)
            chars.push_back(line_feed);
    }
    auto *box = new_block<GTextBox>();
    if (!box || !BuildTextBox(build, e, fields, chars, t, box))
        return fail(box);
    GTextRunEntry &entry = box->runs[0];
    entry.run->justification = run_justification(telv_get<std::uint8_t>(e, TELV_NODE_JUST));
    double spacing = int_at(e, TELV_NODE_SPACING) * conv_master_scale();
    // The spacing runs along the text's up direction, so it is mapped along y, and a negative one
    // stays negative.
    entry.format->lineSpacing = mapped_size(rotation, t, la_vector(0, spacing, 0), spacing);
    if (!(entry.rangeBox = range_box(build, e, t)))
        return fail(box);
    if (!hand_out_text(build, e, type, box, count, static_cast<GType ***>(array)))
        return fail(box);
    return 1;
}

// ---- The writer ----

int BuildTextElement(const GTextRun *run, const GTextFormat *format, const Point3d *range, const Transform3d *placement,
                     const char16_t *chars, int count, int line, TelvElement *e) {
    if (!placement || !e || !run || !format || !range)
        return 0;
    const GTextCharFormat *cf = format->charFormat && format->ownsCharFormat == 1 ? format->charFormat : nullptr;
    // Without a usable character format the text is still written, with the unit multipliers set
    // below.
    if (!cf)
        conv_write_message(36);
    if (run->convertFlag != 0)
        return 0;
    Point3d origin;
    Vector3d baseline, normal;
    if (!run_frame(run, &origin, &baseline, &normal))
        return 0;

    std::memset(static_cast<void *>(e), 0, sizeof *e);
    telv_put<std::uint8_t>(e, TELV_TYPE, 17); // the type first: dgnfile adds the attributes only to a TEXT
    double uors = dgn_output_uors(), scale = placement->scale;
    // The multiplier for a size of one master unit; at 1000 design units per master unit it is
    // 166667. put_char_format overwrites it when there is a format.
    std::int32_t unit = multiplier_of(1.0, uors);
    telv_put(e, TELV_TEXT_LENGTH_MULT, unit);
    telv_put(e, TELV_TEXT_HEIGHT_MULT, unit);
    put_chars(e, chars, count);

    if (line > 0) {
        // Each further line of a run lies a line below the one before.
        Vector3d up = la_unit(la_cross(normal, baseline));
        double step = line * ((cf ? cf->height : 0.0) + format->lineSpacing);
        origin = la_sub(origin, la_vector(up.x * step, up.y * step, up.z * step));
    }
    la_transform_point(*placement, origin);
    put_rotation(e, la_transform_vector(*placement, baseline), map_normal(*placement, normal));
    std::int32_t design[3];
    dgn_points_to_design(1, &origin.x, design);
    for (int i = 0; i < 3; ++i)
        telv_put(e, TELV_TEXT_ORIGIN + 4 * i, design[i]);
    telv_put(e, TELV_TEXT_JUST, node_justification(run->justification));

    TextAttributes attributes{};
    bool flag10 = run->flags & GTEXT_FLAG_10, flag20 = run->flags & GTEXT_FLAG_20;
    // The two flags together have a code of their own, 0x50, which is not the sum of 0x10 and
    // 0x20.
    attributes.flags = flag10 && flag20 ? 0x50 : flag20 ? 0x20 : flag10 ? 0x10 : 0;
    if (cf)
        put_char_format(e, run, *cf, scale, &attributes);
    telv_put(e, TELV_PROPERTIES, static_cast<std::uint16_t>(telv_get<std::uint16_t>(e, TELV_PROPERTIES) | prop_new));
    // The range is that of the whole run, so each line of a run gets the same one.
    put_range(e, range, *placement);
    return 1;
}

int conv_write_text(const ConvTextBuild &build, void *input, void *placement_arg, int *count, void *array) {
    auto *record = static_cast<GType *>(input);
    if (!record)
        return 0;
    const auto *placement = static_cast<const Transform3d *>(placement_arg);
    double scale = placement ? placement->scale : 1.0;
    std::string class_name = conv_kind_class_name(build.recordFormat, record);
    if (record->kind != GTypeKind::GText || !record->geometry)
        return 0;
    const GTextBox &box = *static_cast<const GTextBox *>(record->geometry);
    std::vector<TextLine> lines = lines_of(box);
    // No lines at all also takes this path, but without a TEXT the node is not handed out.
    bool with_node = lines.size() != 1;
    // A group of their own ties the text and its attached record together; a text without one gets
    // group 0.
    std::uint16_t group = box.record ? dgn_new_graphic_group() : 0;

    Elements out;
    // Slot 0 is kept for the node, which must come before its TEXTs in the output but can be
    // filled in only from the first of them.
    if (with_node)
        out.emplace_back(new (std::nothrow) TelvElement());
    for (const TextLine &l : lines) {
        std::unique_ptr<TelvElement> e(new (std::nothrow) TelvElement());
        const GTextRunEntry &entry = *l.entry;
        if (!e || (with_node && !out[0]))
            break;
        const char16_t *chars = entry.run && entry.run->chars ? entry.run->chars + l.first : nullptr;
        // A line that cannot be converted is skipped and the others still go out, so a node may
        // end up with fewer TEXTs than there were lines.
        if (!BuildTextElement(entry.run, entry.format, entry.rangeBox, placement, chars, l.count, l.index, e.get()))
            continue;
        // Keeps the top two bits of the byte and replaces the rest with the written level.
        telv_put<std::uint8_t>(e.get(), TELV_LEVEL,
                               static_cast<std::uint8_t>((telv_get<std::uint8_t>(e.get(), TELV_LEVEL) & 0xC0) |
                                                         conv_write_level(record->level)));
        telv_put(e.get(), TELV_GROUP, group);
        if (with_node) {
            // Only the reserved slot is in the list, so this is the first TEXT that succeeded, not
            // necessarily the first line.
            if (out.size() == 1) {
                const GTextFormat *first = box.runs[0].format;
                start_node(out[0].get(), e.get(), first ? first->lineSpacing : 0.0, scale);
            }
            add_to_node(out[0].get(), e.get());
        }
        out.push_back(std::move(e));
    }
    // Counted before the attached record is added, so its elements cannot make up for a text that
    // gave none.
    std::size_t texts = out.size() - (with_node ? 1 : 0);
    if (texts == 0) {
        *count = 0;
        *static_cast<TelvElement ***>(array) = nullptr;
        conv_write_message(39, "GTextBox");
        return 0;
    }
    const char *target = with_node ? "TELV_TEXT_NODE" : "TELV_TEXT";
    if (box.record)
        append_attached(box, placement_arg, group, out);
    auto *elements = new (std::nothrow) TelvElement *[out.size()];
    if (!elements) {
        conv_write_message(14, class_name.c_str());
        return 0;
    }
    // Ownership is released only once the array exists; until then a return frees the elements
    // through the list.
    for (std::size_t i = 0; i < out.size(); ++i)
        elements[i] = out[i].release();
    *count = static_cast<int>(out.size());
    *static_cast<TelvElement ***>(array) = elements;
    conv_write_message(4, class_name.c_str(), 1, target);
    return 1;
}
