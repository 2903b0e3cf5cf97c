// Element decoding and encoding: stored numbers, the layout of each element type, linkages.
#include "platform/dgnfile/dgncodec.h"

#include <cmath>
#include <cstring>
#include <limits>

// ---- Stored numbers ----

std::uint16_t dgn_read_u16(const std::uint8_t *p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Words are stored low byte first, whatever the byte order of the machine.
void dgn_write_u16(std::uint8_t *p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// The high word comes first, but each word has its low byte first: 0x01020304 is stored as the
// bytes 02 01 04 03.
std::int32_t dgn_read_i32(const std::uint8_t *p) {
    std::uint32_t v = static_cast<std::uint32_t>(dgn_read_u16(p)) << 16 | dgn_read_u16(p + 2);
    return static_cast<std::int32_t>(v);
}

void dgn_write_i32(std::uint8_t *p, std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    dgn_write_u16(p, static_cast<std::uint16_t>(u >> 16));
    dgn_write_u16(p + 2, static_cast<std::uint16_t>(u));
}

// A D-float is sign, 8-bit exponent (bias 128) and 55 fraction bits behind a hidden bit, in
// four 16-bit words from the most significant on: 0.1f x 2^(e - 128) = 1.f x 2^(e - 129).
double dgn_read_f64(const std::uint8_t *p) {
    // Collects the four words into one integer with the sign in bit 63, the exponent in bits 55 to
    // 62 and the fraction below.
    std::uint64_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = v << 16 | dgn_read_u16(p + 2 * i);
    std::uint64_t sign = v >> 63, exponent = (v >> 55) & 0xFF, fraction = v & ((std::uint64_t(1) << 55) - 1);
    // A zero exponent means zero here whatever the sign and fraction bits hold, so such a pattern
    // is not reproduced when the value is written back.
    if (exponent == 0)
        return 0.0;
    // 55 fraction bits to 52, to the nearest with ties to even.
    std::uint64_t kept = fraction >> 3, dropped = fraction & 7;
    // The three dropped bits count eighths of the last kept bit, so 4 is exactly half; the tie
    // goes up only when kept is odd.
    if (dropped > 4 || (dropped == 4 && (kept & 1)))
        ++kept;
    // Rebiases from 129 to 1023. For 1.0 the stored exponent is 129 and becomes 1023. Stored
    // exponents 1 to 255 give 895 to 1149, so the result is a normal double and needs no range
    // check.
    std::uint64_t ieee_exponent = exponent + 1023 - 129;
    // Rounding up a fraction of all ones carries out of the 52 bits: the fraction becomes 0 and
    // the value moves to the next power of two.
    if (kept >> 52) {
        kept = 0;
        ++ieee_exponent;
    }
    std::uint64_t bits = sign << 63 | ieee_exponent << 52 | kept;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Zeros of either sign and NaN are written as eight zero bytes. Other values keep their 52
// fraction bits exactly, since the stored form has three more.
void dgn_write_f64(std::uint8_t *p, double d) {
    std::uint64_t v = 0;
    if (d != 0.0 && !std::isnan(d)) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        std::uint64_t sign = bits >> 63;
        std::int64_t exponent = static_cast<std::int64_t>((bits >> 52) & 0x7FF) - 1023 + 129;
        std::uint64_t fraction = (bits & ((std::uint64_t(1) << 52) - 1)) << 3;
        // Infinities and values too large for the 8-bit exponent are clamped to the largest
        // magnitude, keeping their sign.
        if (std::isinf(d) || exponent > 255) {
            exponent = 255;
            fraction = (std::uint64_t(1) << 55) - 1;
        }
        // Exponents below 1, which include the denormal doubles, leave v at 0, so values too small
        // for the format are stored as zero.
        if (exponent >= 1)
            v = sign << 63 | static_cast<std::uint64_t>(exponent) << 55 | fraction;
    }
    // Most significant word first. For 1.0 the first word is 129 << 7 = 0x4080, stored as the
    // bytes 80 40, and the other six bytes are 0.
    for (int i = 0; i < 4; ++i)
        dgn_write_u16(p + 2 * i, static_cast<std::uint16_t>(v >> (48 - 16 * i)));
}

namespace {

// Arc sweeps are stored as sign and magnitude; the magnitude 0 with the sign set reads as the
// smallest int32, so that it is written back as it was.
std::int32_t read_sweep(const std::uint8_t *p) {
    auto u = static_cast<std::uint32_t>(dgn_read_i32(p));
    if (!(u & 0x80000000u))
        return static_cast<std::int32_t>(u);
    // Clearing the sign bit leaves the magnitude: 0x8000000A reads as -10. This is not two's
    // complement, so a plain integer read would give a wrong sweep.
    std::uint32_t magnitude = u & 0x7FFFFFFFu;
    return magnitude ? -static_cast<std::int32_t>(magnitude) : std::numeric_limits<std::int32_t>::min();
}

// The smallest int32 has to be caught before the negation, which would overflow for it. It stands
// for a magnitude of 0 with the sign set, the inverse of read_sweep.
void write_sweep(std::uint8_t *p, std::int32_t v) {
    std::uint32_t u;
    if (v >= 0)
        u = static_cast<std::uint32_t>(v);
    else if (v == std::numeric_limits<std::int32_t>::min())
        u = 0x80000000u;
    else
        u = 0x80000000u | static_cast<std::uint32_t>(-v);
    dgn_write_i32(p, static_cast<std::int32_t>(u));
}

// ---- Layouts ----

// Field kinds. Those marked "by dimension" take fewer stored values in a 2D file: a point two
// coordinates (z decodes as 0), a rotation one angle (the other three words decode as 0), a
// cell matrix its 2x2 part.
enum class Kind : std::uint8_t {
    Bytes,    // count bytes as they are
    Words,    // count 16-bit words
    Ints,     // count 32-bit integers
    Sweep,    // one 32-bit sign-and-magnitude integer
    Doubles,  // count doubles
    Point,    // int32 point, by dimension
    DPoint,   // double point, by dimension
    Rotation, // quaternion, by dimension
    Matrix,   // 3x3 int32, by dimension
};

// stored3 and stored2 are the offsets in a 3D and a 2D file; they part after the first field that
// is shorter in 2D. The decoded offset is the same for both. count is used by Bytes, Words, Ints
// and Doubles only; for the other kinds the kind itself fixes the size.
struct Field {
    std::uint16_t stored3, stored2, decoded; // offsets from the element's start
    Kind kind;
    std::uint8_t count;
};

// The part whose length the element's own counts give.
enum class Tail : std::uint8_t { None, Vertices, Chars, Pairs, Values, DimensionRecords };

// The variable part starts at end3 or end2 in the stored element and at tailDecoded in the decoded
// one.
struct Layout {
    int type;
    std::uint16_t end3, end2; // where the fixed fields end in the stored element
    Tail tail;
    std::uint16_t tailDecoded; // where the variable part lies in the decoded buffer
    std::vector<Field> fields;
};

// Each row gives type, end3, end2, tail, tailDecoded and fields. In the first row a 3D point takes
// 12 bytes, so the second starts at 48 and the fields end at 60; in 2D a point takes 8, giving 44
// and 52. Decoded offsets can leave gaps: in type 15 the doubles stored at 36 are decoded at 48, a
// multiple of 8.
const std::vector<Layout> &layouts() {
    // Field order matters in the type 33 row: its first field copies all 104 bytes from 36 to 140,
    // and the later fields overwrite the numbers among them with converted values. Moved to the
    // end, the copy would undo those conversions, in decoding and in encoding alike.
    static const std::vector<Layout> table = {
        {3, 60, 52, Tail::None, 0, {{36, 36, 36, Kind::Point, 1}, {48, 44, 48, Kind::Point, 1}}},
        {2,
         124,
         92,
         Tail::None,
         0,
         {{36, 36, 36, Kind::Words, 1},
          {38, 38, 38, Kind::Words, 2},
          {42, 42, 42, Kind::Words, 1},
          {44, 44, 44, Kind::Words, 4},
          {52, 52, 52, Kind::Point, 1},
          {64, 60, 64, Kind::Point, 1},
          {76, 68, 76, Kind::Matrix, 1},
          {112, 84, 112, Kind::Point, 1}}},
        {7,
         86,
         70,
         Tail::None,
         0,
         {{36, 36, 36, Kind::Words, 3},
          {42, 42, 42, Kind::Bytes, 4},
          {46, 46, 48, Kind::Ints, 3},
          {58, 58, 60, Kind::Rotation, 1},
          {74, 62, 76, Kind::Point, 1}}},
        {12, 40, 40, Tail::None, 0, {{36, 36, 36, Kind::Words, 2}}},
        {14, 40, 40, Tail::None, 0, {{36, 36, 36, Kind::Words, 2}}},
        {15,
         92,
         76,
         Tail::None,
         0,
         {{36, 36, 48, Kind::Doubles, 2}, {52, 52, 64, Kind::Rotation, 1}, {68, 60, 80, Kind::DPoint, 1}}},
        {16,
         100,
         80,
         Tail::None,
         0,
         {{36, 36, 36, Kind::Ints, 1},
          {40, 40, 40, Kind::Sweep, 1},
          {44, 44, 48, Kind::Doubles, 2},
          {60, 60, 64, Kind::Rotation, 1},
          {76, 64, 80, Kind::DPoint, 1}}},
        {17,
         76,
         60,
         Tail::Chars,
         78,
         {{36, 36, 36, Kind::Bytes, 2},
          {38, 38, 40, Kind::Ints, 2},
          {46, 46, 48, Kind::Rotation, 1},
          {62, 50, 64, Kind::Point, 1},
          {74, 58, 76, Kind::Bytes, 2}}},
        {18, 42, 42, Tail::None, 0, {{36, 36, 36, Kind::Words, 2}, {40, 40, 40, Kind::Bytes, 2}}},
        {19, 42, 42, Tail::None, 0, {{36, 36, 36, Kind::Words, 2}, {40, 40, 40, Kind::Bytes, 2}}},
        {23,
         118,
         118,
         Tail::None,
         0,
         {{36, 36, 36, Kind::Words, 1},
          {38, 38, 40, Kind::Ints, 4},
          {54, 54, 56, Kind::Doubles, 3},
          {78, 78, 80, Kind::Doubles, 1},
          {86, 86, 88, Kind::Doubles, 3},
          {110, 110, 112, Kind::Doubles, 1}}},
        {24, 58, 58, Tail::None, 0, {{36, 36, 36, Kind::Ints, 1}, {40, 40, 40, Kind::Words, 9}}},
        {25, 40, 40, Tail::Pairs, 40, {{36, 36, 36, Kind::Words, 2}}},
        {26, 36, 36, Tail::Values, 36, {}},
        {27, 46, 46, Tail::None, 0, {{36, 36, 36, Kind::Ints, 1}, {40, 40, 40, Kind::Words, 3}}},
        {28, 36, 36, Tail::Values, 36, {}},
        {33,
         140,
         140,
         Tail::DimensionRecords,
         140,
         {{36, 36, 36, Kind::Bytes, 104},
          {40, 40, 40, Kind::Doubles, 1},
          {60, 60, 60, Kind::Ints, 2},
          {76, 76, 76, Kind::Ints, 6},
          {104, 104, 104, Kind::Ints, 1},
          {120, 120, 120, Kind::Ints, 5}}},
    };
    return table;
}

// Returns null for types without a layout, whose elements are carried as stored. The pointers stay
// valid because the table is a static constant that is never resized.
const Layout *layout_of(int type) {
    static const Layout *by_type[128] = {};
    // Its initialiser fills by_type once, on the first call. A type of 128 or more in the table
    // would index past the array.
    static const bool filled = [] {
        for (const Layout &l : layouts())
            by_type[l.type] = &l;
        return true;
    }();
    (void)filled;
    // Four types share this layout: a vertex count at 36 and the vertices from 38 on, which are
    // decoded from 40 so that their integers lie on multiples of 4.
    static const Layout vertices = {4, 38, 38, Tail::Vertices, 40, {{36, 36, 36, Kind::Words, 1}}};
    if (type == 4 || type == 6 || type == 11 || type == 21)
        return &vertices;
    return type >= 0 && type < 128 ? by_type[type] : nullptr;
}

// Stored positions of the 2x2 part of a cell matrix in its 3x3 form.
constexpr int flat_matrix[4] = {0, 1, 3, 4};

// s and d point at the field itself, not at the element; of f only kind and count are read. Values
// go through memcpy, so neither pointer needs to be aligned.
void decode_field(const Field &f, const std::uint8_t *s, std::uint8_t *d, int dimension) {
    bool flat = dimension == 2;
    auto put_i32 = [&](int i, std::int32_t v) { std::memcpy(d + 4 * i, &v, 4); };
    auto put_f64 = [&](int i, double v) { std::memcpy(d + 8 * i, &v, 8); };
    switch (f.kind) {
    case Kind::Bytes: std::memcpy(d, s, f.count); break;
    case Kind::Words:
        for (int i = 0; i < f.count; ++i) {
            std::uint16_t w = dgn_read_u16(s + 2 * i);
            std::memcpy(d + 2 * i, &w, 2);
        }
        break;
    case Kind::Ints:
        for (int i = 0; i < f.count; ++i)
            put_i32(i, dgn_read_i32(s + 4 * i));
        break;
    case Kind::Sweep: put_i32(0, read_sweep(s)); break;
    case Kind::Doubles:
        for (int i = 0; i < f.count; ++i)
            put_f64(i, dgn_read_f64(s + 8 * i));
        break;
    case Kind::Point:
        // The test for the missing coordinate comes before the read, because in 2D the bytes
        // behind y already belong to the next field.
        for (int i = 0; i < 3; ++i)
            put_i32(i, flat && i == 2 ? 0 : dgn_read_i32(s + 4 * i));
        break;
    case Kind::DPoint:
        for (int i = 0; i < 3; ++i)
            put_f64(i, flat && i == 2 ? 0.0 : dgn_read_f64(s + 8 * i));
        break;
    case Kind::Rotation:
        for (int i = 0; i < 4; ++i)
            put_i32(i, flat && i > 0 ? 0 : dgn_read_i32(s + 4 * i));
        break;
    case Kind::Matrix:
        // All nine are cleared first, because in 2D only places 0, 1, 3 and 4 are filled; the last
        // diagonal entry also stays 0.
        for (int i = 0; i < 9; ++i)
            put_i32(i, 0);
        for (int i = 0; i < (flat ? 4 : 9); ++i)
            put_i32(flat ? flat_matrix[i] : i, dgn_read_i32(s + 4 * i));
        break;
    }
}

// The inverse of decode_field, with the source first. In 2D the values that have no stored place
// are dropped: a z set in the decoded element is lost without an error.
void encode_field(const Field &f, const std::uint8_t *d, std::uint8_t *s, int dimension) {
    bool flat = dimension == 2;
    auto get_i32 = [&](int i) {
        std::int32_t v;
        std::memcpy(&v, d + 4 * i, 4);
        return v;
    };
    auto get_f64 = [&](int i) {
        double v;
        std::memcpy(&v, d + 8 * i, 8);
        return v;
    };
    switch (f.kind) {
    case Kind::Bytes: std::memcpy(s, d, f.count); break;
    case Kind::Words:
        for (int i = 0; i < f.count; ++i) {
            std::uint16_t w;
            std::memcpy(&w, d + 2 * i, 2);
            dgn_write_u16(s + 2 * i, w);
        }
        break;
    case Kind::Ints:
        for (int i = 0; i < f.count; ++i)
            dgn_write_i32(s + 4 * i, get_i32(i));
        break;
    case Kind::Sweep: write_sweep(s, get_i32(0)); break;
    case Kind::Doubles:
        for (int i = 0; i < f.count; ++i)
            dgn_write_f64(s + 8 * i, get_f64(i));
        break;
    case Kind::Point:
        // Writing a third coordinate in 2D would run into the field that follows.
        for (int i = 0; i < (flat ? 2 : 3); ++i)
            dgn_write_i32(s + 4 * i, get_i32(i));
        break;
    case Kind::DPoint:
        for (int i = 0; i < (flat ? 2 : 3); ++i)
            dgn_write_f64(s + 8 * i, get_f64(i));
        break;
    case Kind::Rotation:
        for (int i = 0; i < (flat ? 1 : 4); ++i)
            dgn_write_i32(s + 4 * i, get_i32(i));
        break;
    case Kind::Matrix:
        for (int i = 0; i < (flat ? 4 : 9); ++i)
            dgn_write_i32(s + 4 * i, get_i32(flat ? flat_matrix[i] : i));
        break;
    }
}

// A TEXT's characters: as many bytes as its count, or in the 16-bit form (the bytes 0xFE 0xFF
// first) those two and count 16-bit codes.
long text_bytes(std::uint8_t count, const std::uint8_t *chars, std::size_t available) {
    // The marker is looked at only if two bytes are available. In the wide form count is the
    // number of codes, so a count of 3 means 2 + 2 * 3 = 8 bytes; otherwise it means 3.
    bool wide = count > 0 && available >= 2 && chars[0] == 0xFE && chars[1] == 0xFF;
    return wide ? 2 + 2L * count : count;
}

// The element's own count for the variable part, read from its decoded fields; a TEXT's
// characters (stored or decoded, `available` bytes of them at most) tell their form.
long tail_count(const Layout &l, const std::uint8_t *d, const TelvPrivate &lib, const std::uint8_t *chars,
                std::size_t available) {
    switch (l.tail) {
    case Tail::None: return 0;
    case Tail::Vertices: {
        // Read as signed, so a stored count above 32767 comes out negative; both callers refuse a
        // negative count.
        std::int16_t n;
        std::memcpy(&n, d + 36, 2);
        return n;
    }
    case Tail::Chars: return text_bytes(d[76], chars, available);
    case Tail::Pairs: {
        std::int16_t n;
        std::memcpy(&n, d + 38, 2);
        return n;
    }
    // These elements hold no count of their own. decode_data works it out from the data's length
    // and keeps it in lib.values, where encoding finds it.
    case Tail::Values: return static_cast<long>(lib.values);
    // Byte 53 lies in the block that the type 33 layout copies unchanged, so it is the same in the
    // stored and the decoded form.
    case Tail::DimensionRecords: return d[53];
    }
    return 0;
}

// Size in bytes of one item in the file; only vertices depend on the dimension.
std::size_t tail_stored_item(Tail t, int dimension) {
    switch (t) {
    case Tail::None: return 0;
    case Tail::Vertices: return dimension == 2 ? 8 : 12;
    case Tail::Chars: return 1;
    case Tail::Pairs: return 8;
    case Tail::Values: return 4;
    case Tail::DimensionRecords: return TELV_DIM_POINT_BYTES;
    }
    return 0;
}

// A decoded vertex has a z in 2D files too, so its size is 12 regardless of dimension. The
// remaining kinds are as large decoded as stored.
std::size_t tail_decoded_item(Tail t) {
    switch (t) {
    case Tail::Vertices: return 12;
    case Tail::DimensionRecords: return TELV_DIM_POINT_BYTES;
    default: return tail_stored_item(t, 3);
    }
}

// Borrows decode_field with a throwaway Field; its offsets are 0 because s and d already point at
// the item.
void decode_tail_item(Tail t, const std::uint8_t *s, std::uint8_t *d, int dimension) {
    switch (t) {
    case Tail::Vertices: decode_field({0, 0, 0, Kind::Point, 1}, s, d, dimension); break;
    case Tail::Chars: *d = *s; break;
    case Tail::Pairs: decode_field({0, 0, 0, Kind::Ints, 2}, s, d, dimension); break;
    case Tail::Values: decode_field({0, 0, 0, Kind::Ints, 1}, s, d, dimension); break;
    case Tail::DimensionRecords:
        // A record is four integers followed by four bytes that are copied without conversion.
        decode_field({0, 0, 0, Kind::Ints, 4}, s, d, dimension);
        std::memcpy(d + 16, s + 16, 4);
        break;
    case Tail::None: break;
    }
}

void encode_tail_item(Tail t, const std::uint8_t *d, std::uint8_t *s, int dimension) {
    switch (t) {
    case Tail::Vertices: encode_field({0, 0, 0, Kind::Point, 1}, d, s, dimension); break;
    case Tail::Chars: *s = *d; break;
    case Tail::Pairs: encode_field({0, 0, 0, Kind::Ints, 2}, d, s, dimension); break;
    case Tail::Values: encode_field({0, 0, 0, Kind::Ints, 1}, d, s, dimension); break;
    case Tail::DimensionRecords:
        encode_field({0, 0, 0, Kind::Ints, 4}, d, s, dimension);
        std::memcpy(s + 16, d + 16, 4);
        break;
    case Tail::None: break;
    }
}

// Elements of types 8 and 9 are carried byte for byte, with no range to convert and no linkages to
// look for.
bool has_header(int type) { return type != 8 && type != 9; }

// The 36-byte header: the range is stored with its sign bits flipped.
void decode_header(const std::uint8_t *s, std::uint8_t *d) {
    // The first four and last eight header bytes are copied as stored, so the length word at 2,
    // the linkage index at 30 and the properties at 32 must be read with dgn_read_u16 in a decoded
    // element too.
    std::memcpy(d, s, 4);
    for (int i = 0; i < 6; ++i) {
        // A stored 0x80000000 becomes 0 and a stored 0 becomes the smallest int32.
        std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(dgn_read_i32(s + 4 + 4 * i)) ^
                                                   0x80000000u);
        std::memcpy(d + 4 + 4 * i, &v, 4);
    }
    std::memcpy(d + 28, s + 28, 8);
}

// Flipping the same bit a second time restores it, so this undoes decode_header exactly.
void encode_header(const std::uint8_t *d, std::uint8_t *s) {
    std::memcpy(s, d, 4);
    for (int i = 0; i < 6; ++i) {
        std::int32_t v;
        std::memcpy(&v, d + 4 + 4 * i, 4);
        dgn_write_i32(s + 4 + 4 * i, static_cast<std::int32_t>(static_cast<std::uint32_t>(v) ^ 0x80000000u));
    }
    std::memcpy(s + 28, d + 28, 8);
}

// The fixed fields and the variable part, which must end by data_end; the end of the data
// is left in fillerBytes. 0, or 4 when they do not fit.
int decode_data(const Layout &l, const std::uint8_t *stored, std::size_t bytes, int dimension, std::size_t data_end,
                TelvElement *out) {
    std::uint8_t *d = out->element;
    // The linkage index comes from the element and may point past its end, so the limit is cut to
    // the bytes that exist.
    if (data_end > bytes)
        data_end = bytes;
    std::size_t end = dimension == 2 ? l.end2 : l.end3;
    if (end > data_end)
        return 4;
    // The fixed fields have to be decoded first, because tail_count reads the count from the
    // decoded element.
    for (const Field &f : l.fields)
        decode_field(f, stored + (dimension == 2 ? f.stored2 : f.stored3), d + f.decoded, dimension);
    // Values fill the space up to data_end: with end at 36 and data_end at 50 there are 14 / 4 = 3
    // of them, and the two bytes left over become filler.
    long count = l.tail == Tail::Values ? static_cast<long>((data_end - end) / 4)
                                        : tail_count(l, d, out->lib, stored + end, data_end - end);
    std::size_t item = tail_stored_item(l.tail, dimension);
    // The count is checked against both the stored data and the room in the decoded element, which
    // can differ: a 2D vertex grows from 8 to 12 bytes. Nothing of the variable part is written
    // before this test, so the caller can try again with another data_end.
    if (count < 0 || end + count * item > data_end || l.tailDecoded + count * tail_decoded_item(l.tail) > TELV_ROOM)
        return 4;
    if (l.tail == Tail::Values)
        out->lib.values = static_cast<std::uint32_t>(count);
    for (long i = 0; i < count; ++i)
        decode_tail_item(l.tail, stored + end + i * item, d + l.tailDecoded + i * tail_decoded_item(l.tail), dimension);
    out->lib.fillerBytes = static_cast<std::uint16_t>(end + count * item);
    return 0;
}

} // namespace

bool dgn_type_decoded(int type) { return layout_of(type) != nullptr; }

// Returns 0, or 4 when the element does not fit. stored must hold at least two bytes, since the
// type is read before any length check.
int dgn_decode(const std::uint8_t *stored, std::size_t bytes, int dimension, TelvElement *out) {
    // Clearing everything makes the gaps between decoded fields 0.
    std::memset(out, 0, sizeof *out);
    out->lib.form = TELV_FORM_DECODED;
    out->lib.storedBytes = static_cast<std::uint32_t>(bytes);
    std::uint8_t *d = out->element;
    // Only the low seven bits of the byte are the type; the high bit is kept with the copied
    // header bytes.
    int type = stored[1] & 0x7F;
    // An element too short for the 36-byte header takes the undecoded path even if its type has a
    // layout.
    const Layout *l = has_header(type) && bytes >= 36 ? layout_of(type) : nullptr;
    if (!l) {
        // Kept as stored, behind a decoded header.
        if (bytes > TELV_ROOM)
            return 4;
        std::memcpy(d, stored, bytes);
        if (has_header(type) && bytes >= 36)
            decode_header(stored, d);
        return 0;
    }
    decode_header(stored, d);
    std::uint16_t properties = dgn_read_u16(stored + 32);
    // The index counts 16-bit words from byte 32: an index of 4 puts the linkages at byte 40.
    std::size_t linkage_start = 32 + 2 * static_cast<std::size_t>(dgn_read_u16(stored + 30));
    // The data ends where the linkages begin; an element whose linkage index points into its
    // data (or nowhere) is read as having none, and its index is written back as it was.
    if (decode_data(*l, stored, bytes, dimension, (properties & TELV_PROP_LINKAGES) ? linkage_start : bytes, out) !=
            0 &&
        decode_data(*l, stored, bytes, dimension, bytes, out) != 0)
        return 4;
    std::size_t end = out->lib.fillerBytes; // decode_data leaves the data's end here
    bool linked = (properties & TELV_PROP_LINKAGES) && linkage_start >= end && linkage_start <= bytes;
    // Bytes between the data and the linkages are kept as filler so that encoding can give them
    // back. Without linkages everything behind the data is filler.
    std::size_t filler = linked ? linkage_start - end : bytes - end;
    std::size_t linkages = bytes - end - filler;
    if (filler + linkages > sizeof out->lib.tail)
        return 4;
    out->lib.fillerBytes = static_cast<std::uint16_t>(filler);
    out->lib.linkageBytes = static_cast<std::uint16_t>(linkages);
    // When set, dgn_encode leaves the index copied with the header alone. Without linkages the
    // expected index points at the element's end, so one that points there already needs no
    // keeping.
    out->lib.keepAttrIndex = end + filler != linkage_start; // the index is not the one encoding gives
    // One block holds the filler and then the linkages; dgn_encode and dgn_linkages split it at
    // fillerBytes.
    std::memcpy(out->lib.tail, stored + end, filler + linkages);
    return 0;
}

// Appends the stored form to out and returns 0, or returns 2 with out unchanged, because the size
// checks come before out grows.
int dgn_encode(const TelvElement *e, int dimension, std::vector<std::uint8_t> *out) {
    const std::uint8_t *d = e->element;
    int type = d[1] & 0x7F;
    const Layout *l = has_header(type) ? layout_of(type) : nullptr;
    if (!l) {
        // The length word counts 16-bit words beyond the first two, so a value of 16 means (16 +
        // 2) * 2 = 36 bytes.
        std::size_t bytes = (static_cast<std::size_t>(dgn_read_u16(d + 2)) + 2) * 2;
        if (bytes > TELV_ROOM)
            return 2;
        std::size_t at = out->size();
        out->insert(out->end(), d, d + bytes);
        // The bytes were inserted with the header in decoded form, so its range is converted in
        // place afterwards.
        if (has_header(type) && bytes >= 36)
            encode_header(d, out->data() + at);
        return 0;
    }
    // Here the characters are the decoded ones, so a TEXT's form follows from the element as it is
    // now, including changes made since decoding.
    long count = tail_count(*l, d, e->lib, d + l->tailDecoded, TELV_ROOM - l->tailDecoded);
    std::size_t end = dimension == 2 ? l->end2 : l->end3;
    if (count < 0 || l->tailDecoded + count * tail_decoded_item(l->tail) > TELV_ROOM ||
        e->lib.fillerBytes + e->lib.linkageBytes > sizeof e->lib.tail)
        return 2;
    std::size_t data_end = end + count * tail_stored_item(l->tail, dimension);
    std::size_t linkage_start = data_end + e->lib.fillerBytes;
    // The index can only express even offsets, so an odd start moves up by one: 79 becomes 80. The
    // byte skipped is zero from the resize below.
    linkage_start += linkage_start & 1;
    std::size_t bytes = linkage_start + e->lib.linkageBytes;
    // The length is stored in words too, so odd linkages get a zero byte at the end. The check
    // that follows makes sure the word count fits in 16 bits.
    bytes += bytes & 1;
    if (bytes / 2 - 2 > 0xFFFF || linkage_start < 32)
        return 2;

    std::size_t at = out->size();
    out->resize(at + bytes, 0);
    // Taken after the resize, which may move the buffer.
    std::uint8_t *s = out->data() + at;
    encode_header(d, s);
    // The length has to follow encode_header, which copies the old one from the decoded element.
    // Writing it anew keeps it right when the variable part has changed size.
    dgn_write_u16(s + 2, static_cast<std::uint16_t>(bytes / 2 - 2));
    // The index likewise moves with the data, unless decoding found one that does not point to
    // where the linkages would be written.
    if (!e->lib.keepAttrIndex)
        dgn_write_u16(s + 30, static_cast<std::uint16_t>((linkage_start - 32) / 2));
    for (const Field &f : l->fields)
        encode_field(f, d + f.decoded, s + (dimension == 2 ? f.stored2 : f.stored3), dimension);
    std::size_t item = tail_stored_item(l->tail, dimension);
    for (long i = 0; i < count; ++i)
        encode_tail_item(l->tail, d + l->tailDecoded + i * tail_decoded_item(l->tail), s + end + i * item, dimension);
    // Filler goes directly behind the data and the linkages at the rounded start, so any padding
    // byte falls between the two.
    std::memcpy(s + data_end, e->lib.tail, e->lib.fillerBytes);
    std::memcpy(s + linkage_start, e->lib.tail + e->lib.fillerBytes, e->lib.linkageBytes);
    return 0;
}

// Gives a pointer into e, not a copy, so it holds only while e exists and is unchanged. Where no
// linkages can be located the result is null and 0, but a decoded element without linkages gives a
// non-null pointer with 0 bytes; callers should test the size.
void dgn_linkages(const TelvElement *e, const std::uint8_t **at, std::size_t *bytes) {
    *at = nullptr;
    *bytes = 0;
    int type = telv_type(e);
    if (!has_header(type))
        return;
    // Both conditions are needed, because dgn_decode also marks elements without a layout as
    // decoded, though their linkages are still inside the element bytes.
    if (e->lib.form == TELV_FORM_DECODED && layout_of(type)) {
        *at = e->lib.tail + e->lib.fillerBytes;
        *bytes = e->lib.linkageBytes;
        return;
    }
    const std::uint8_t *d = e->element;
    // Here the linkages are found from the header alone: they run from the indexed start to the
    // end given by the length word.
    std::size_t size = (static_cast<std::size_t>(dgn_read_u16(d + 2)) + 2) * 2;
    std::size_t start = 32 + 2 * static_cast<std::size_t>(dgn_read_u16(d + 30));
    // An element without the property flag, with a start at or past its end, or longer than the
    // buffer is reported as having no linkages; this also keeps the subtraction below from
    // wrapping.
    if (!(dgn_read_u16(d + 32) & TELV_PROP_LINKAGES) || start >= size || size > TELV_ROOM)
        return;
    *at = d + start;
    *bytes = size - start;
}
