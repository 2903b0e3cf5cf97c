// Helpers of the text converters' tests: TEXT and TEXT_NODE elements, text records of runs.
#pragma once

#include "xlate/conv/tests/conv_test.h"

#include "xlate/conv/convtext.h"

#include <cmath>
#include <string>
#include <vector>

constexpr double text_pi = 3.14159265358979323846;

// The quaternion dgnfile stores for the rotation about z by the angle.
inline std::vector<std::int32_t> quaternion_about_z(double degrees) {
    // For 90 degrees the cosine is 0 and the sine 1, so the matrix takes the x axis to the y axis
    // and leaves z alone.
    double c = std::cos(degrees * text_pi / 180), s = std::sin(degrees * text_pi / 180);
    const double m[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
    std::int32_t q[4];
    dgn_quaternion_from_matrix(m, q);
    return {q[0], q[1], q[2], q[3]};
}

// The offsets are arguments because TEXT and TEXT_NODE keep the same three fields at different
// places. The rotation is a run of 32-bit values 4 bytes apart; passing four zeros makes an
// element without a usable rotation.
inline void put_text_fields(TelvElement *e, std::size_t length_at, std::size_t height_at, std::size_t rotation_at,
                            std::int32_t length, std::int32_t height, const std::vector<std::int32_t> &rotation) {
    telv_put(e, length_at, length);
    telv_put(e, height_at, height);
    for (std::size_t i = 0; i < rotation.size(); ++i)
        telv_put(e, rotation_at + 4 * i, rotation[i]);
}

// A TEXT of 8-bit characters.
inline std::unique_ptr<TelvElement> text_element(const std::string &chars, std::int32_t length = 1000,
                                                 std::int32_t height = 1000, double degrees = 0) {
    auto e = dgn_fresh(17);
    put_text_fields(e.get(), TELV_TEXT_LENGTH_MULT, TELV_TEXT_HEIGHT_MULT, TELV_TEXT_ROTATION, length, height,
                    quaternion_about_z(degrees));
    telv_put<std::uint8_t>(e.get(), TELV_TEXT_JUST, 2);
    // The count is a single byte, so a string must not be longer than 255 characters or the count
    // wraps around.
    telv_put<std::uint8_t>(e.get(), TELV_TEXT_COUNT, static_cast<std::uint8_t>(chars.size()));
    for (std::size_t i = 0; i < chars.size(); ++i)
        telv_put<char>(e.get(), TELV_TEXT_CHARS + i, chars[i]);
    // A fixed range in design units that does not follow the characters, the multipliers or the
    // rotation.
    dgn_set_range(e.get(), {0, 0, 0, 1000, 1000, 0});
    return e;
}

// A TEXT_NODE that says it has `lines` lines.
inline std::unique_ptr<TelvElement> node_element(int lines, int justification = 2, std::int32_t spacing = 0) {
    auto e = dgn_fresh(7);
    put_text_fields(e.get(), TELV_NODE_LENGTH_MULT, TELV_NODE_HEIGHT_MULT, TELV_NODE_ROTATION, 1000, 1000,
                    quaternion_about_z(0));
    // Only the announced number is stored. The caller writes the TEXT elements after the node, or
    // leaves them out to test how the converter copes.
    telv_put<std::int16_t>(e.get(), TELV_MEMBER_COUNT, static_cast<std::int16_t>(lines));
    telv_put<std::uint8_t>(e.get(), TELV_NODE_JUST, static_cast<std::uint8_t>(justification));
    telv_put(e.get(), TELV_NODE_SPACING, spacing);
    dgn_set_range(e.get(), {0, 0, 0, 1000, 1000, 0});
    return e;
}

// Goes by charCount and not by the terminator, so a wrong count shows up in the comparison.
inline std::u16string text_of(const GTextRun &run) { return std::u16string(run.chars, run.chars + run.charCount); }

// The cast holds only for a record of kind GText. The two helpers below add conditions of their
// own: entry_of() needs at least one run, and format_of() a run that has a character format.
inline const GTextBox &box_of(const GType *record) { return *static_cast<const GTextBox *>(record->geometry); }
inline const GTextRunEntry &entry_of(const GType *record) { return box_of(record).runs[0]; }
inline const GTextCharFormat &format_of(const GType *record) { return *entry_of(record).format->charFormat; }

inline std::string face_of(const GType *record) {
    std::string face;
    // Narrows each character to a char, which keeps the name intact only for ASCII faces.
    for (const char16_t *c = format_of(record).faceName; *c; ++c)
        face += static_cast<char>(*c);
    return face;
}

// One run of a text record being written.
struct Spec {
    std::u16string chars = u"Text";
    double height = 1.0;
    // In thousandths of the height: with a height of 1.0, 667 is a character length of 0.667.
    std::uint16_t widthFactor = 667;
    float spacing = 0;
    std::uint8_t justification = GTEXT_JUST_LEFT_BOTTOM;
    std::uint8_t flags = 0;
    // When false, the run gets no character format at all, and the size, face, color, slant and
    // style given here are not used.
    bool format = true;
    std::u16string face = u"Arial";
    std::uint32_t color = 0;
    std::int8_t slant = 0;
    std::uint16_t style = 0;
    double lineSpacing = 0;
    Point3d origin{1, 2, 0};
    Vector3d baseline{1, 0, 0};
    std::uint16_t placementForm = GTEXT_PLACEMENT_3D;
    std::int32_t convertFlag = 0;
};

template <class T>
T *block(std::size_t count = 1) {
    // No constructor runs. text_record() never writes the string terminators, nor charFormat when
    // a run has no format, so it depends on this memory being zero.
    return static_cast<T *>(c2d_alloc(sizeof(T) * count));
}

// A text record of the runs (and the attached record, which it then owns).
inline GType *text_record(const std::vector<Spec> &runs, int level = 0, GType *attached = nullptr,
                          std::uint8_t record_format = 1) {
    auto *box = block<GTextBox>();
    box->runCount = static_cast<std::uint16_t>(runs.size());
    box->runs = runs.empty() ? nullptr : block<GTextRunEntry>(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Spec &r = runs[i];
        GTextRunEntry &e = box->runs[i];
        e.run = block<GTextRun>();
        e.run->charCount = static_cast<std::int32_t>(r.chars.size());
        // One place more than the characters, for the terminator.
        e.run->chars = block<char16_t>(r.chars.size() + 1);
        std::copy(r.chars.begin(), r.chars.end(), e.run->chars);
        e.run->placementForm = r.placementForm;
        e.run->convertFlag = r.convertFlag;
        e.run->placement = block<double>(9);
        // The 3D form is origin, normal and baseline, with the normal fixed along z; the 2D form
        // is just the x and y of origin and baseline. The block has room for nine numbers in
        // either case, and any other form value gets the 3D layout.
        const double p[9] = {r.origin.x, r.origin.y, r.origin.z, 0, 0, 1, r.baseline.x, r.baseline.y, r.baseline.z};
        const double flat[4] = {r.origin.x, r.origin.y, r.baseline.x, r.baseline.y};
        if (r.placementForm == GTEXT_PLACEMENT_2D)
            std::copy(flat, flat + 4, e.run->placement);
        else
            std::copy(p, p + 9, e.run->placement);
        e.run->flags = r.flags;
        e.run->justification = r.justification;
        e.format = block<GTextFormat>();
        e.format->tag = 12;
        e.format->lineSpacing = r.lineSpacing;
        if (r.format) {
            e.format->ownsCharFormat = 1;
            GTextCharFormat *cf = e.format->charFormat = block<GTextCharFormat>();
            // Room for 99 characters and a terminator; a longer face would be copied past the end.
            cf->faceName = block<char16_t>(100);
            std::copy(r.face.begin(), r.face.end(), cf->faceName);
            cf->height = r.height;
            cf->widthFactor = r.widthFactor;
            cf->spacing = r.spacing;
            cf->color = r.color;
            cf->slant = r.slant;
            cf->styleWord = r.style;
        }
        // Low and high corner, 2 by 1 from the origin: the default origin (1, 2, 0) gives (3, 3,
        // 0). A turned baseline does not change it.
        e.rangeBox = block<Point3d>(2);
        e.rangeBox[0] = r.origin;
        e.rangeBox[1] = la_add(r.origin, la_vector(2, 1, 0));
    }
    box->recordFormat = record_format;
    box->record = attached;
    GType *record = gtype_new(GTypeKind::GText, box);
    record->level = level;
    return record;
}

// Owns a record for the length of a scope. Copying is disabled because two owners would free the
// same record twice.
struct Record {
    GType *record;
    explicit Record(GType *r) : record(r) {}
    Record(const Record &) = delete;
    ~Record() { GTypeFree(record); }
};

inline GType *line_record(const Point3d &a, const Point3d &b) {
    GeomRef g;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // has to return a record.
    EXPECT_EQ(MakePointOrLine(a, b, &g), 1);
    GType *r = gtype_new(g.kind, g.geometry);
    r->symbology.secondColorUnset = 1;
    return r;
}

inline std::int32_t int_at(const TelvElement *e, std::size_t at) { return telv_get<std::int32_t>(e, at); }
