// What the converter libraries and the translator servers both compile in of the converter
// routines: names copied into the converters' rows, the font sections read as font maps, and
// the class names of record kinds (xlatenames.h).
#include "xlate/common/xlatenames.h"
#include "xlate/common/xlateoptions.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

namespace {

// The text without the spaces around it.
void trim_spaces(char *text) {
    // Two indexes close in on the text from both ends and only the blank counts, so a tab stays.
    // The second loop stops at start, which turns a text of blanks alone into an empty one.
    std::size_t start = 0, end = std::strlen(text);
    while (start < end && text[start] == ' ')
        ++start;
    while (end > start && text[end - 1] == ' ')
        --end;
    // The two ranges can overlap, hence memmove. For "  ab " start is 2 and end is 4, so two
    // characters move to the front and the terminator goes to position 2.
    std::memmove(text, text + start, end - start);
    text[end - start] = 0;
}

} // namespace

// The length alone decides how much is read, so the source needs no terminator. A length of 150
// copies 99 characters and puts the zero at to[99]; the target must have room for the copied
// characters and that zero.
void conv_copy_name(char *to, const char *from, std::size_t length) {
    std::size_t n = std::min(length, static_cast<std::size_t>(CONV_NAME_CHARS - 1));
    std::memcpy(to, from, n);
    to[n] = 0;
}

// A row with a key is refused, which leaves rows 1, 4, 5, 19 and 20. The map is untouched when the
// arguments are refused and reset on later failures. After a 1 the caller owns the rows, even with
// a count of 0 when no line held an equals sign.
int conv_read_section(const char *config_path, int row, FontMap *out) {
    if (row < 0 || row >= XLATE_OPTION_ROWS || XlateOptionTable[row].key || !out)
        return 0;
    *out = FontMap{-1, 0, nullptr};
    std::string section = xlate_read_section(XlateOptionTable[row].section, config_path);
    if (section.empty())
        return 0;
    std::int32_t capacity = 100, count = 0;
    FontMapRow *rows = new (std::nothrow) FontMapRow[capacity];
    if (!rows)
        return 0;
    // Each entry ends in a zero and an empty entry ends the list, so the step passes the text and
    // its terminator.
    for (const char *entry = section.c_str(); *entry; entry += std::strlen(entry) + 1) {
        // The first equals sign splits the line, so the value may hold more of them: "a = b = c"
        // gives the key "a" and the value "b = c".
        const char *equals = std::strchr(entry, '=');
        if (!equals)
            continue;
        if (count == capacity) {
            auto *grown = new (std::nothrow) FontMapRow[capacity + 100];
            if (!grown)
                break;
            std::copy(rows, rows + count, grown);
            delete[] rows;
            rows = grown;
            capacity += 100;
        }
        FontMapRow &r = rows[count++];
        // The cut to 99 characters comes before the trimming, so blanks in front of a long name
        // use up part of its room.
        conv_copy_name(r.key, entry, static_cast<std::size_t>(equals - entry));
        conv_copy_name(r.value, equals + 1, std::strlen(equals + 1));
        trim_spaces(r.key);
        trim_spaces(r.value);
    }
    *out = FontMap{row, count, rows};
    return 1;
}

namespace {

struct Name {
    int kind;
    const char *name;
};

constexpr Name names_3d[] = {{3, "GLine"},
                             {4, "GLineString"},
                             {12, "GComplexString"},
                             {14, "GPlane"},
                             {15, "GEllipse"},
                             {16, "GArc"},
                             {23, "GCone"},
                             {24, "GBspSurface"},
                             {25, "GBoundaries"},
                             {27, "GBspCurve"},
                             {29, "GSphere"},
                             {30, "GTorus"},
                             {31, "GProjection"},
                             {32, "GRevolution"},
                             {33, "GRuled"},
                             {34, "GSymbolDefinition"},
                             {35, "GSymbolInstance"},
                             {40, "GPoint"}};
constexpr Name names_2d[] = {{103, "GLine2d"},           {104, "GLineString2d"}, {105, "GRectangle2d"},
                             {112, "GComplexString2d"},  {115, "GEllipse2d"},    {116, "GArc2d"},
                             {125, "GBoundaries2d"},     {127, "GBspCurve2d"},   {134, "GSymbolDefinition2d"},
                             {135, "GSymbolInstance2d"}, {140, "GPoint2d"}};

} // namespace

// Four kinds have one name in both formats and are answered first; the rest depend on the format's
// own table. Kind 3 is "GLine" under 0x200 but gives "" under 0x100, where the line is kind 103.
const char *xlate_kind_class_name(int format, GTypeKind kind) {
    if (format != 0x100 && format != 0x200)
        return "";
    switch (static_cast<int>(kind)) {
    case 2: return "GGroup";
    case 117: return "GText";
    case 199: return "GSatSolid";
    case 233: return "GDimension";
    }
    for (const Name &n : format == 0x100 ? std::span<const Name>(names_2d) : std::span<const Name>(names_3d))
        if (n.kind == static_cast<int>(kind))
            return n.name;
    return "";
}
