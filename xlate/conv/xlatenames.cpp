// The class names of record kinds (xlatenames.h).
#include "xlate/conv/xlatenames.h"

#include <span>

namespace {

// Maps a record kind to its class name: kinds common to both formats are answered by a switch, the
// others by a linear scan of the table for the format. Each result is a string literal, "" when
// nothing matches, so it is never null and must not be freed.
struct Name {
    int kind;
    const char *name;
};

constexpr Name names_3d[] = {
    {3, "GLine"},       {4, "GLineString"}, {12, "GComplexString"},     {14, "GPlane"},
    {15, "GEllipse"},   {16, "GArc"},       {23, "GCone"},              {24, "GBspSurface"},
    {25, "GBoundaries"}, {27, "GBspCurve"}, {29, "GSphere"},            {30, "GTorus"},
    {31, "GProjection"}, {32, "GRevolution"}, {33, "GRuled"},           {34, "GSymbolDefinition"},
    {35, "GSymbolInstance"}, {40, "GPoint"}};
// Apart from 105, each kind is a 3D kind plus 100: 3 GLine becomes 103 GLine2d.
constexpr Name names_2d[] = {
    {103, "GLine2d"},    {104, "GLineString2d"}, {105, "GRectangle2d"},       {112, "GComplexString2d"},
    {115, "GEllipse2d"}, {116, "GArc2d"},        {125, "GBoundaries2d"},      {127, "GBspCurve2d"},
    {134, "GSymbolDefinition2d"}, {135, "GSymbolInstance2d"}, {140, "GPoint2d"}};

} // namespace

const char *xlate_kind_class_name(int format, GTypeKind kind) {
    // Must precede the switch, which ignores the format, and the scan, which takes any format but
    // 0x100 as 3D.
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
    // Also reached by a kind of the other format, such as 103 with 0x200.
    return "";
}
