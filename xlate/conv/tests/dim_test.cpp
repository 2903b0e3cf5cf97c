// The dimension reader on DIMENSION elements built with dgnfile and read back from a 2D design
// file: the three families, associations, the text block and the dimension style.
#include "xlate/conv/tests/conv_test.h"

#include "xlate/conv/convdim.h"
#include "platform/framework/unitsys.h"
#include "platform/geomlib/tests/expect.h"

#include <cmath>

namespace {

using Element = std::unique_ptr<TelvElement>;

// One point record in the layout that dimension() writes: four 32-bit values, then a flag byte.
// Bit 0 of flags marks an associated record, and in that case x and z hold no coordinates. The
// defaults give a free point at the origin with a text value of 0.
struct DimPoint {
    std::int32_t x = 0, y = 0, z = 0, text = 0;
    std::uint8_t flags = 0;
};

// An associated point record: the element's identifier and its point number.
DimPoint associated(std::uint32_t id, int number) {
    // y, text and the lower half of z stay 0; a test that needs a text distance sets it
    // afterwards. associated(77, 1) stores x = 77 and z = 65536.
    DimPoint p;
    p.x = static_cast<std::int32_t>(id);
    p.z = number << 16;
    p.flags = 1;
    return p;
}

// A DIMENSION of the type over the point records, rotated by the angle (1/360,000 degree).
Element dimension(int type, const std::vector<DimPoint> &points, std::int32_t angle = 0) {
    // Type 33 is what read_next() insists on when the element comes back from the file.
    auto e = dgn_fresh(33);
    telv_put<std::uint8_t>(e.get(), TELV_DIM_TYPE, static_cast<std::uint8_t>(type));
    // The count is one byte, so a list of more than 255 points would be written with a wrong
    // count.
    telv_put<std::uint8_t>(e.get(), TELV_DIM_POINT_COUNT, static_cast<std::uint8_t>(points.size()));
    telv_put<std::int32_t>(e.get(), TELV_DIM_ROTATION, angle);
    std::vector<std::int32_t> xyz;
    for (std::size_t k = 0; k < points.size(); ++k) {
        // Records follow each other at a fixed stride. The four values fill bytes 0 to 15 of a
        // record and the flags go to byte 18.
        std::size_t at = TELV_DIM_POINTS + TELV_DIM_POINT_BYTES * k;
        const DimPoint &p = points[k];
        dgn_put_points(e.get(), at, {p.x, p.y, p.z, p.text});
        telv_put<std::uint8_t>(e.get(), at + 18, p.flags);
        // An associated record is kept out of the range, because its x is an identifier and would
        // stretch the range to a place where nothing is drawn.
        if (!(p.flags & 1))
            xyz.insert(xyz.end(), {p.x, p.y, 0});
    }
    // With associated records alone there are no coordinates to take a range from, so the element
    // keeps the one it was made with.
    if (!xyz.empty())
        dgn_set_range(e.get(), xyz);
    return e;
}

template <class T>
T at(const void *block, std::size_t offset) {
    // Copying the bytes keeps the read defined at an offset that is not a multiple of the type's
    // alignment, such as a char16_t or double inside a byte block. T must be trivially copyable.
    T v;
    std::memcpy(&v, static_cast<const std::uint8_t *>(block) + offset, sizeof v);
    return v;
}

// Reads 16-bit characters up to the first zero. The block must hold that zero: style() fills its
// block with 0xAA beforehand, so a string the filler failed to end would run on into that pattern.
std::u16string text_at(const void *block, std::size_t offset) {
    std::u16string s;
    // The growing string is also the read position: for "MM" at offset 14 the loop reads offsets
    // 14, 16 and 18 and stops at the zero.
    for (char16_t c; (c = at<char16_t>(block, offset + 2 * s.size())) != 0;)
        s += c;
    return s;
}

// A point of design units in master units.
Point3d master(std::int32_t x, std::int32_t y, std::int32_t z = 0) {
    // Expected points go through the library's own conversion, so they follow the open input's
    // units. The result is written from p.x onwards, which relies on x, y and z lying next to each
    // other.
    std::int32_t d[3] = {x, y, z};
    Point3d p;
    dgn_points_to_master(1, d, nullptr, &p.x);
    return p;
}

// The length of one design unit in master units. Tests multiply distances by it and send positions
// through master(). It depends on the input, so it is called once a ConvInput exists.
double s() { return 1.0 / dgn_input_uors(); }

// The cast is unchecked, so the record must be a dimension. The reference is good for as long as
// the DimRead that owns the record.
const GDimension &dim_of(const GType *record) { return *static_cast<const GDimension *>(record->geometry); }

// What the reader made of one element; the records go at the end, every other one with the 2D
// free routine.
struct DimRead {
    // The -1 values differ from what a finished read is expected to give, so a read that never
    // happened fails the caller's check on count. The destructor's loop then runs zero times.
    int result = -1, count = -1;
    GType **records = nullptr;
    DimRead() = default;
    // The destructor frees the records, so a copy would free them a second time.
    DimRead(const DimRead &) = delete;
    ~DimRead() {
        // With three records, 0 and 2 go to GType2dFree and 1 goes to GTypeFree, so both routines
        // have to cope with what the reader allocates.
        for (int i = 0; i < count; ++i)
            (i % 2 ? GTypeFree : GType2dFree)(records[i]);
        delete[] records;
    }
    // There is no range check; tests assert the count before they index.
    const GType *operator[](int i) const { return records[i]; }
};

// Returns nothing and fills a parameter, because the ASSERT macros can be used only in functions
// returning void. After a failed assertion the caller continues with *out unchanged.
void read_next(DimRead *out) {
    auto e = std::make_unique<TelvElement>();
    // Reads from the input's current position, so successive calls deliver the elements in the
    // order given to ConvInput. The element is released when this function ends, while the records
    // are examined later, so they must not depend on it.
    ASSERT_EQ(dgn_read_element(e.get(), 0), 0);
    ASSERT_EQ(telv_type(e.get()), 33);
    out->result = GC_TELV_DIMENSIONToGDimension(e.get(), nullptr, &out->count, &out->records);
}

class Dimensions : public ConvEntryTest {
  protected:
    Dimensions() : ConvEntryTest({}) {}
};

// Four points give three dimensions. Type 1 chains them, from each point to the next, while type 3
// measures each one from point 0. The two types share all other expectations.
TEST_F(Dimensions, LinearDimensionsMeasureFromTheirStartOrFromPointZero) {
    auto make = [](int type) {
        std::vector<DimPoint> p(4);
        for (int k = 0; k < 4; ++k) {
            p[k].x = 1200 * k;
            p[k].y = 240 * k;
            p[k].text = 120 * (k + 1); // record 0's is the dimension line offset
        }
        auto e = dimension(type, p);
        // The value written at byte 1624 comes back as head.elementId of each record.
        telv_put<std::int32_t>(e.get(), 1624, 4321);
        return e;
    };
    // The line behind the two dimensions shows that the reader stops at the end of its own
    // element: its type, 3, must be the next one found.
    Element one = make(1), three = make(3), after = conv_line(500);
    ConvInput input({one.get(), three.get(), after.get()}, 2);
    for (int type : {1, 3}) {
        SCOPED_TRACE("type " + std::to_string(type));
        DimRead r;
        read_next(&r);
        ASSERT_EQ(r.result, 1);
        ASSERT_EQ(r.count, 3);
        EXPECT_NE(log_.drain().find("Converted TELV_DIMENSION to 3 GType2d\n"), std::string::npos);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE("dimension " + std::to_string(i));
            const GType *rec = r[i];
            ASSERT_NE(rec, nullptr);
            EXPECT_EQ(rec->kind, GTypeKind::GDimension);
            EXPECT_EQ(rec->head.elementId, 4321u);
            EXPECT_EQ(rec->headerCopyCount, 0);
            EXPECT_EQ(rec->headerCopies, nullptr);
            const GDimension &d = dim_of(rec);
            // For i = 2, type 1 runs from (2400, 480) to (3600, 720) and type 3 from (0, 0) to the
            // same end.
            int first = type == 3 ? 0 : i;
            EXPECT_EQ(d.pointCount, 2);
            expect_near(d.points[0].point, master(1200 * first, 240 * first), 1e-9);
            expect_near(d.points[1].point, master(1200 * (i + 1), 240 * (i + 1)), 1e-9);
            EXPECT_EQ(d.points[0].associative, 0);
            // Offset vector along y (line offset 120), text offset of record i + 1 along x.
            Point3d start = la_add(d.points[0].point, la_vector(0, 120 * s(), 0));
            // Record i + 1 carries 120 * (i + 2), so the first dimension's text lies 240 design
            // units along x.
            Point3d text = la_add(start, la_vector(120 * (i + 2) * s(), 0, 0));
            expect_near(*d.textPoint, text, 1e-9);
            EXPECT_NEAR(d.line.origin.x, start.x, 1e-9);
            EXPECT_NEAR(d.line.origin.y, start.y, 1e-9);
            // The end parameter is the distance from the line's origin to the text, here again 120
            // * (i + 2) design units.
            EXPECT_NEAR(d.line.endParam, la_length(la_vector_between(start, text)), 1e-9);
            EXPECT_EQ(d.textBlock[0], 1);
            EXPECT_EQ(at<std::uint8_t>(d.style, 398), 3);
        }
    }
    EXPECT_EQ(conv_next_type(), 3);
}

TEST_F(Dimensions, TheRotationGivesTheAxisAndTheOffsetVector) {
    std::vector<DimPoint> p(2);
    p[0].text = 240;
    p[1] = {1200, 0, 0, 120, 0};
    // 90 degrees are 32,400,000 units, which fits 32 bits. The 120 along the axis then ends up in
    // y and the line offset of 240 in negative x; turning the other way would flip both signs.
    Element e = dimension(1, p, 90 * 360000);
    ConvInput input({e.get()}, 2);
    DimRead r;
    read_next(&r);
    ASSERT_EQ(r.count, 1);
    // x axis (0, 1), offset vector (-1, 0) times the line offset.
    expect_near(*dim_of(r[0]).textPoint, la_add(master(0, 0), la_vector(-240 * s(), 120 * s(), 0)), 1e-9);
}

TEST_F(Dimensions, AnAngularDimensionHasItsTextAtTheMidpoint) {
    std::vector<DimPoint> p(3);
    // Record 0 is the vertex, and its text value of 60 is the line offset. The 360 of record 1 is
    // the distance along the axis.
    p[0] = {0, 0, 0, 60, 0};
    p[1] = {2400, 0, 0, 360, 0};
    p[2] = {0, 2400, 0, 0, 0};
    Element five = dimension(5, p), six = dimension(6, p);
    ConvInput input({five.get(), six.get()}, 2);
    for (int type : {5, 6}) {
        SCOPED_TRACE("type " + std::to_string(type));
        DimRead r;
        read_next(&r);
        ASSERT_EQ(r.count, 1);
        const GDimension &d = dim_of(r[0]);
        // pointCount is not the length of the points array: type 6 reports 1, yet points[2] is
        // filled and checked below for both types.
        EXPECT_EQ(d.pointCount, type == 5 ? 3 : 1);
        EXPECT_EQ(d.textBlock[0], type == 5 ? 3 : 6);
        expect_near(d.points[2].point, master(0, 2400), 1e-9);
        // The midpoint lies between records 1 and 2, (2400, 0) and (0, 2400); the vertex has no
        // part in it.
        Point3d mid = master(1200, 1200);
        expect_near(*d.textPoint, la_add(mid, la_vector(360 * s(), 60 * s(), 0)), 1e-9);
        EXPECT_NEAR(d.line.origin.x, mid.x, 1e-9);
        // The line starts at the midpoint moved by the line offset alone; the text lies a further
        // 360 along x.
        EXPECT_NEAR(d.line.origin.y, mid.y + 60 * s(), 1e-9);
    }
}

TEST_F(Dimensions, RadialTypeThirteenPutsItsTextAboveOrBesideTheCentre) {
    auto make = [](std::int32_t dx, std::int32_t dy) {
        // Record 0 is the centre. Records 1 and 2 hold offsets from it, not positions.
        std::vector<DimPoint> p(3);
        p[0] = {1200, 1200, 0, 0, 0};
        p[1] = {dx, dy, 0, 0, 0};
        p[2] = {360, 480, 0, 0, 0};
        return dimension(13, p);
    };
    // The direction of record 1 decides the placement: a dy of 0 puts the text above the centre, a
    // dx of 0 puts it beside.
    Element level = make(600, 0), upright = make(0, 600);
    ConvInput input({level.get(), upright.get()}, 2);
    {
        DimRead r;
        read_next(&r);
        ASSERT_EQ(r.count, 1);
        const GDimension &d = dim_of(r[0]);
        EXPECT_EQ(d.pointCount, 1);
        // Same y as the centre: straight above it at the third point's height.
        expect_near(*d.textPoint, master(1200, 1680), 1e-9);
        // The lift is the length of record 1's offset. The line starts 600 above the centre and
        // its end parameter is that same 600, not the 120 between the line's origin and the text
        // at 480.
        double lift = 600 * s();
        EXPECT_NEAR(d.line.origin.x, master(1200, 0).x, 1e-9);
        EXPECT_NEAR(d.line.origin.y, master(0, 1200).y + lift, 1e-9);
        EXPECT_NEAR(d.line.endParam, lift, 1e-9);
        EXPECT_EQ(d.textBlock[0], 5);
        EXPECT_EQ(at<std::uint8_t>(d.style, 491), 0); // style type 2 without bit 2 of byte 1623
    }
    {
        DimRead r;
        read_next(&r);
        ASSERT_EQ(r.count, 1);
        const GDimension &d = dim_of(r[0]);
        // The text takes the x of the third record, 1200 + 360, and keeps the centre's y. The
        // line's origin moves sideways too, to x = 1800.
        expect_near(*d.textPoint, master(1560, 1200), 1e-9);
        EXPECT_NEAR(d.line.origin.x, master(1200, 0).x + 600 * s(), 1e-9);
    }
}

TEST_F(Dimensions, TypesNoFamilyReadsAndSinglePoints) {
    std::vector<DimPoint> two(2);
    Element four = dimension(4, two), ten = dimension(10, two), sixteen = dimension(16, two),
            single = dimension(1, std::vector<DimPoint>(1));
    ConvInput input({four.get(), ten.get(), sixteen.get(), single.get()}, 2);
    for (int type : {4, 10, 16}) {
        DimRead r;
        read_next(&r);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.count, 0);
        EXPECT_EQ(r.records, nullptr);
        // The log is drained for each element, so a message left by an earlier type cannot satisfy
        // the check for a later one.
        EXPECT_NE(log_.drain().find("Error: Dimension type " + std::to_string(type) + " is not read\n"),
                  std::string::npos);
    }
    // A linear element yields one dimension fewer than it has points. A single point therefore
    // gives none, but the type is known, so the call succeeds and logs a count of 0 without a
    // warning.
    DimRead r;
    read_next(&r);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.count, 0);
    std::string logged = log_.drain();
    EXPECT_NE(logged.find("Converted TELV_DIMENSION to 0 GType2d\n"), std::string::npos);
    EXPECT_EQ(logged.find("Warning"), std::string::npos);
    // A null element is answered with 0. Nothing is allocated, so there is nothing to free here.
    int count = 7;
    GType **records = nullptr;
    EXPECT_EQ(GC_TELV_DIMENSIONToGDimension(nullptr, nullptr, &count, &records), 0);
}

TEST_F(Dimensions, AssociationsAreResolvedOrKeepTheirIdentifier) {
    // Element 77 is the line that associations point at. Point number 0 is its start, (1200,
    // 2400), and number 1 its end, (3600, 4800).
    Element target = dgn_with_id(conv_line_element({1200, 2400, 0, 3600, 4800, 0}), 77, 2);
    std::vector<DimPoint> linear_points = {associated(77, 1), associated(99, 0)};
    linear_points[0].text = 120;
    // One free vertex, one record that can be resolved and one that cannot, so the slots of the
    // header copies can be told apart.
    std::vector<DimPoint> angular_points = {DimPoint{}, associated(77, 0), associated(98, 1)};
    std::vector<DimPoint> radial_points = {associated(77, 0), {120, 0, 0, 0, 0}, {0, 240, 0, 0, 0}};
    Element linear = dimension(1, linear_points), angular = dimension(5, angular_points),
            radial = dimension(11, radial_points);
    ConvInput input({target.get(), linear.get(), angular.get(), radial.get()}, 2, {1, 0, 0, 0});
    // Takes the target line off the input, so that the first read_next() finds the linear
    // dimension.
    EXPECT_EQ(conv_next_type(), 3);
    auto expect_association = [](const GDimensionPoint &p, std::uint32_t id, std::uint32_t number) {
        EXPECT_EQ(p.associative, 1);
        EXPECT_EQ(p.association.elementId, id);
        // The record held the number in the upper half of z; in the result it is a plain 32-bit
        // value at its own offset.
        EXPECT_EQ(at<std::uint32_t>(&p.association, GDIMENSION_POINT_NUMBER), number);
    };
    {
        DimRead r;
        read_next(&r);
        ASSERT_EQ(r.count, 1);
        const GDimension &d = dim_of(r[0]);
        expect_association(d.points[0], 77, 1);
        expect_near(d.points[0].point, master(3600, 4800), 1e-9);
        // dgnfile cannot find element 99: the point stays (0, 0, 0), flag and identifier kept.
        expect_association(d.points[1], 99, 0);
        // The tolerance of 0 asks for an exact origin: a point that could not be resolved must not
        // show the identifier as a coordinate.
        expect_near(d.points[1].point, la_point(0, 0, 0), 0);
        ASSERT_EQ(r[0]->headerCopyCount, 2);
        EXPECT_EQ(r[0]->headerCopies[0].elementId, 77u);
        EXPECT_EQ(r[0]->headerCopies[1].elementId, 99u);
        // The text is placed from the resolved point. Record 1 has a text value of 0, so just the
        // line offset of 120 is added.
        expect_near(*d.textPoint, la_add(master(3600, 4800), la_vector(0, 120 * s(), 0)), 1e-9);
    }
    {
        DimRead r;
        read_next(&r);
        ASSERT_EQ(r.count, 1);
        const GDimension &d = dim_of(r[0]);
        EXPECT_EQ(d.points[0].associative, 0);
        expect_association(d.points[1], 77, 0);
        expect_near(d.points[1].point, master(1200, 2400), 1e-9);
        expect_association(d.points[2], 98, 1);
        // Heads in the slots of their entries.
        ASSERT_EQ(r[0]->headerCopyCount, 2);
        // headerCopyCount counts the associated points and is not the length of the array. With
        // two associations the slots in use are 1 and 2, so a loop that ended at the count would
        // miss the last head.
        EXPECT_EQ(r[0]->headerCopies[0].elementId, 0u);
        EXPECT_EQ(r[0]->headerCopies[1].elementId, 77u);
        EXPECT_EQ(r[0]->headerCopies[2].elementId, 98u);
    }
    {
        DimRead r;
        read_next(&r);
        ASSERT_EQ(r.count, 1);
        const GDimension &d = dim_of(r[0]);
        expect_association(d.points[0], 77, 0);
        // The offsets of records 1 and 2 from the resolved centre.
        expect_near(d.points[1].point, master(1320, 2400), 1e-9);
        // 2400 + 240 = 2640 in y. For type 11 this third point is also where the text goes.
        expect_near(d.points[2].point, master(1200, 2640), 1e-9);
        expect_near(*d.textPoint, master(1200, 2640), 1e-9);
        EXPECT_EQ(r[0]->headerCopyCount, 1);
    }
}

// Style fields of an element with the given bytes set.
class DimensionStyle : public Dimensions {
  protected:
    // Three points on the x axis, so a linear element has the dimensions 0 and 1, which the index
    // rules need.
    Element element(const std::vector<std::pair<std::size_t, std::uint8_t>> &bytes, int type = 1) {
        std::vector<DimPoint> p(3);
        p[1].x = 1200;
        p[2].x = 2400;
        Element e = dimension(type, p);
        // The bytes are set after the points, so a case can also overwrite the flags of a point
        // record.
        for (auto [offset, value] : bytes)
            telv_put<std::uint8_t>(e.get(), offset, value);
        return e;
    }
    std::vector<std::uint8_t> style(const TelvElement *e, int style_type, int index) {
        // The block starts as 0xAA, so a field expected to be 0 must really have been written by
        // the filler. The 0.5 passed below is the scale from the element's sizes to the style's
        // lengths.
        std::vector<std::uint8_t> block(GDIMENSION_STYLE_BYTES, 0xAA);
        EXPECT_EQ(conv_fill_dimension_style(e, style_type, index, 0.5, block.data()), 1);
        return block;
    }
};

TEST_F(DimensionStyle, FormatBytesMapToTheirCodes) {
    // A single bit k among bits 0 to 5 gives k + 2, with or without bit 7: 8 and 136 both give 5.
    // Without such a bit, 0 gives 1, 128 gives 9 and 192 gives 8. 64 alone, or several low bits as
    // in 3, gives 0.
    const std::vector<std::pair<int, int>> cases = {
        {0, 1},  {1, 2},   {129, 2}, {2, 3},   {130, 3}, {4, 4},   {132, 4}, {8, 5}, {136, 5},
        {16, 6}, {144, 6}, {32, 7},  {160, 7}, {192, 8}, {128, 9}, {64, 0},  {3, 0}, {255, 0},
    };
    for (auto [byte, code] : cases)
        EXPECT_EQ(conv_dimension_format_map(byte), code) << byte;
    // The high format byte into styles 10 and 52, the low one into 11 and 53; angular ones fixed.
    Element e = element({{1577, 130}, {1576, 192}});
    auto linear = style(e.get(), 1, 0);
    EXPECT_EQ(linear[10], 3);
    EXPECT_EQ(linear[52], 3);
    EXPECT_EQ(linear[11], 8);
    EXPECT_EQ(linear[53], 8);
    EXPECT_EQ(linear[94], 2);
    // The element still carries 130 and 192, so these values show that the angular style takes no
    // notice of the format bytes.
    auto angular = style(e.get(), 3, 0);
    EXPECT_EQ(angular[10], 5);
    EXPECT_EQ(angular[11], 1);
    EXPECT_EQ(angular[52], 4);
    EXPECT_EQ(angular[53], 1);
    EXPECT_EQ(angular[94], 3);
    EXPECT_EQ(angular[8], 5);
}

TEST_F(DimensionStyle, UnitsModeAndLabel) {
    struct Case {
        std::uint8_t b1616, b1617;
        bool shown;
        int mode;
        std::u16string label;
    };
    // Bit 0x20 of byte 1616 and bit 0x08 of byte 1617 together choose the unit. Bit 0x20 of byte
    // 1578 decides whether its label is written; in the last case the label is empty while the
    // mode stays 2.
    const std::vector<Case> cases = {
        {0x20, 0x08, true, 2, u"M"},  {0x00, 0x08, true, 1, u"'"}, {0x20, 0x00, true, 3, u"MM"},
        {0x00, 0x00, true, 5, u"\""}, {0x20, 0x08, false, 2, u""},
    };
    for (const Case &c : cases) {
        Element e = element({{1616, c.b1616}, {1617, c.b1617}, {1578, static_cast<std::uint8_t>(c.shown ? 0x20 : 0)}});
        auto block = style(e.get(), 1, 0);
        EXPECT_EQ(block[8], c.mode);
        EXPECT_EQ(text_at(block.data(), 14), c.label);
        EXPECT_EQ(text_at(block.data(), 56), u"MM");
        EXPECT_EQ(text_at(block.data(), 136), u"Arial");
        EXPECT_EQ(block[54], 0);
        // An angular style has an empty label even in the cases where the label is shown.
        auto angular = style(e.get(), 7, 0);
        EXPECT_EQ(text_at(angular.data(), 14), u"");
    }
}

TEST_F(DimensionStyle, TerminatorCodesUnderTheTwoBitField) {
    // Field 1 in bits 0-2 (style 399 of the first linear dimension) and in bits 6-8 (style 397).
    const std::vector<std::pair<int, int>> by_a = {{0, 3}, {1, 1}, {2, 2}, {3, 2}};
    for (auto [a, code] : by_a) {
        // The word is 65, so both fields hold 1. That is the value whose code depends on a, the
        // top two bits of byte 1617. The word is stored low byte first.
        std::uint16_t word = 1 | (1 << 6);
        Element e = element({{1617, static_cast<std::uint8_t>(a << 6)},
                             {1620, static_cast<std::uint8_t>(word & 0xFF)},
                             {1621, static_cast<std::uint8_t>(word >> 8)}});
        auto block = style(e.get(), 1, 0);
        EXPECT_EQ(block[399], code) << "a = " << a;
        EXPECT_EQ(block[397], code) << "a = " << a;
    }
    // Fields 0, 2, 3, 4, 5 -> 6, 5, 8, 7, 2; bits 9-11 for a later linear dimension, bits 3-5
    // otherwise.
    std::uint16_t word = 2 | (3 << 3) | (4 << 9);
    // The word is 2074, stored as 0x1A and 0x08. Bits 0-2 hold 2, bits 3-5 hold 3, bits 6-8 hold 0
    // and bits 9-11 hold 4, so each check below shows which field was read.
    Element e = element({{1620, static_cast<std::uint8_t>(word & 0xFF)}, {1621, static_cast<std::uint8_t>(word >> 8)}});
    EXPECT_EQ(style(e.get(), 1, 0)[399], 5);
    EXPECT_EQ(style(e.get(), 1, 1)[399], 7);
    EXPECT_EQ(style(e.get(), 2, 0)[399], 8);
    EXPECT_EQ(style(e.get(), 1, 0)[397], 6);
    // The word is 360, which reaches into bit 8, so the field for style 397 is split across the
    // two bytes.
    word = 5 << 6 | 5 << 3;
    Element five = element(
        {{1620, static_cast<std::uint8_t>(word & 0xFF)}, {1621, static_cast<std::uint8_t>(word >> 8)}});
    EXPECT_EQ(style(five.get(), 2, 0)[397], 2);
    EXPECT_EQ(style(five.get(), 2, 0)[399], 2);
}

TEST_F(DimensionStyle, SizesAreRelativeToTheTextHeight) {
    Element e = element({});
    telv_put<std::uint32_t>(e.get(), 1568, 40);
    telv_put<std::uint32_t>(e.get(), 1564, 30);
    // Six different sizes, so two fields that were swapped would be noticed; their places in the
    // style do not follow the order in the element.
    const std::int32_t sizes[6] = {4, 8, 12, 16, 20, 24};
    for (int i = 0; i < 6; ++i)
        telv_put<std::int32_t>(e.get(), 1580 + 4 * i, sizes[i]);
    telv_put<std::int32_t>(e.get(), 1608, 6);
    telv_put<double>(e.get(), 1544, 2.5);
    auto block = style(e.get(), 1, 0);
    // The text height is 20 after scaling.
    double h = 40 * 0.5;
    EXPECT_EQ(at<double>(block.data(), 96), h);
    EXPECT_EQ(at<double>(block.data(), 104), 0.75);
    // The comparisons are exact, so the expected values repeat the calculation instead of a
    // rounded result. The scale cancels out: 4 * 0.5 / 20 equals 4 / 40.
    EXPECT_EQ(at<double>(block.data(), 448), 4 * 0.5 / h);
    EXPECT_EQ(at<double>(block.data(), 456), 8 * 0.5 / h);
    EXPECT_EQ(at<double>(block.data(), 560), 12 * 0.5 / h);
    EXPECT_EQ(at<double>(block.data(), 568), 16 * 0.5 / h);
    EXPECT_EQ(at<double>(block.data(), 432), 20 * 0.5 / h);
    EXPECT_EQ(at<double>(block.data(), 416), 24 * 0.5 / h);
    // Byte 1608 is scaled but not divided by the height: 6 * 0.5 = 3. The check at the end shows
    // that -6 gives 3 as well, so the sign is dropped.
    EXPECT_EQ(at<double>(block.data(), 472), 3.0);
    EXPECT_EQ(at<double>(block.data(), 520), 2.5);
    double mm = 0;
    ASSERT_EQ(ConvertUnitToDbu(UNITSYS_LENGTH, 61, 0.7, &mm), S_OK);
    EXPECT_EQ(at<double>(block.data(), 112), mm);
    EXPECT_EQ(at<double>(block.data(), 128), mm);
    ASSERT_EQ(ConvertUnitToDbu(UNITSYS_LENGTH, 61, 0.35, &mm), S_OK);
    EXPECT_EQ(at<double>(block.data(), 440), mm);
    EXPECT_EQ(at<double>(block.data(), 672), mm);
    EXPECT_EQ(at<double>(block.data(), 424), 3.0);
    EXPECT_EQ(at<std::uint32_t>(block.data(), 532), 0x00FF0000u);
    EXPECT_EQ(at<std::uint32_t>(block.data(), 536), 0x000000FFu);
    // Unused bytes are 0.
    EXPECT_EQ(block[1], 0);
    EXPECT_EQ(block[700], 0);
    telv_put<std::int32_t>(e.get(), 1608, -6);
    EXPECT_EQ(at<double>(style(e.get(), 1, 0).data(), 472), 3.0);
}

TEST_F(DimensionStyle, AZeroTextHeightLeavesTheRelativeSizesZero) {
    Element e = element({});
    // The width and the six sizes are set but the height is not. Dividing by it would give
    // infinities, so the ratios have to come out as 0.
    telv_put<std::uint32_t>(e.get(), 1564, 30);
    for (int i = 0; i < 6; ++i)
        telv_put<std::int32_t>(e.get(), 1580 + 4 * i, 10);
    auto block = style(e.get(), 1, 0);
    for (std::size_t offset : {96, 104, 416, 432, 448, 456, 560, 568})
        EXPECT_EQ(at<double>(block.data(), offset), 0.0) << offset;
}

// Style 393 shows how flags combine. It is 3 without flags. Bit 0x01 of byte 1623 makes it 2, or 4
// together with 0x20 of byte 1617, or 1 together with 0x04. Bit 0x02 of byte 1623 makes it 1, or 3
// together with 0x20.
TEST_F(DimensionStyle, FlagRulesOfPlacementTerminatorsAndWitnessLines) {
    struct Case {
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
        int style_type, index;
        std::size_t offset;
        int want;
    };
    // In style 493, bits 0x40 and 0x80 of byte 1622 become bits 0 and 1. A 0x10 at 1644 + 18
    // cancels the first and one at 1664 + 18 the second, so 0xC0 drops from 3 to 1. In style 513,
    // bit 0x10 of byte 1621 wins over bit 0x01 of byte 1622.
    const std::vector<Case> cases = {
        {{}, 1, 0, 393, 3},
        {{{1617, 0x04}, {1623, 0x01}}, 1, 0, 393, 1},
        {{{1623, 0x01}}, 1, 0, 393, 2},
        {{{1623, 0x01}, {1617, 0x20}}, 1, 0, 393, 4},
        {{{1623, 0x02}}, 1, 0, 393, 1},
        {{{1623, 0x02}, {1617, 0x20}}, 1, 0, 393, 3},
        {{{1617, 0x02}}, 1, 0, 394, 2},
        {{{1621, 0x02}}, 1, 0, 398, 1}, // 3 points - index 0 is not 2
        {{{1621, 0x02}}, 1, 1, 398, 3}, // 3 - 1 is 2
        {{{1579, 0x01}}, 1, 0, 3, 2},
        {{{1616, 0x40}}, 1, 0, 5, 1},
        {{{1618, 0x04}}, 1, 0, 6, 2},
        {{{1616, 0x08}}, 1, 0, 12, 1},
        {{{1616, 0x10}}, 1, 0, 13, 1},
        {{{1616, 0x10}}, 1, 0, 54, 1},
        {{{1616, 0x01}}, 1, 0, 489, 1},
        {{{1579, 0x80}}, 1, 0, 50, 2},
        {{}, 1, 0, 50, 1},
        {{{1579, 0x80}}, 3, 0, 50, 3},
        {{{1578, 0x02}}, 3, 0, 92, 1},
        {{{1578, 0x02}}, 1, 0, 92, 3},
        {{{1623, 0x04}}, 2, 0, 491, 1},
        {{}, 1, 0, 491, 1},
        {{{1622, 0x40}}, 1, 0, 493, 1},
        {{{1622, 0xC0}}, 1, 0, 493, 3},
        {{{1622, 0x80}}, 1, 0, 493, 2},
        {{{1622, 0x40}, {1644 + 18, 0x10}}, 1, 0, 493, 0},
        {{{1622, 0xC0}, {1664 + 18, 0x10}}, 1, 0, 493, 1},
        {{}, 1, 0, 512, 1},
        {{{1621, 0x10}}, 1, 0, 512, 0},
        {{{1622, 0x01}}, 1, 0, 512, 0},
        {{}, 1, 0, 513, 1},
        {{{1622, 0x01}}, 1, 0, 513, 3},
        {{{1621, 0x10}}, 1, 0, 513, 2},
        {{{1621, 0x10}, {1622, 0x01}}, 1, 0, 513, 2},
    };
    // c must stay a reference: the failure message derives the case number from its address within
    // the vector.
    for (const Case &c : cases) {
        Element e = element(c.bytes);
        EXPECT_EQ(style(e.get(), c.style_type, c.index)[c.offset], c.want)
            << "style " << c.offset << " of case " << (&c - cases.data());
    }
    // Style 398 gives 2 for a later dimension of type 2.
    Element two = element({}, 2);
    // The style type passed is 1 both times; the 2 comes from the element's own type together with
    // the index.
    EXPECT_EQ(style(two.get(), 1, 1)[398], 2);
    EXPECT_EQ(style(two.get(), 1, 0)[398], 3);
    // A null block is refused with 0.
    EXPECT_EQ(conv_fill_dimension_style(two.get(), 1, 0, 1.0, nullptr), 0);
}

TEST_F(DimensionStyle, TheColourComesFromTheInputsTable) {
    Element e = element({{1561, 3}});
    // This must come before the ConvInput below, since the same element gives another colour once
    // an input with a table is open.
    EXPECT_EQ(at<std::uint32_t>(style(e.get(), 1, 0).data(), 540), 0x0000FFFFu); // no input
    Element table = color_table();
    ConvInput input({table.get()}, 2, {1});
    std::uint32_t want = table_color(4); // colour 3 is entry 4
    EXPECT_EQ(at<std::uint32_t>(style(e.get(), 1, 0).data(), 540), want);
}

TEST_F(DimensionStyle, TextBlockByKindCode) {
    // The expected distances are multiples of this base. With a positive tolerance, 2 * b is 0.07
    // and 50 * b is 1.75; otherwise both are 0.
    float b = la_tolerance() > 0 ? 0.035f : 0.0f;
    struct Case {
        int type, kind;
        std::uint8_t b1617;
        std::uint16_t flags;
        float f16;
    };
    const std::vector<Case> cases = {
        {1, 1, 0x10, 1, 2 * b}, {1, 1, 0x00, 0, 2 * b}, {5, 3, 0, 1, 50 * b}, {51, 3, 0, 4, 50 * b},
        {6, 6, 0, 1, 2 * b},    {11, 2, 0, 0, 0.5f},    {12, 4, 0, 0, 0.5f},  {13, 5, 0, 0, 2 * b},
    };
    for (const Case &c : cases) {
        Element e = element({{1617, c.b1617}}, c.type);
        // Ties the element type to its kind code before the block is filled. Types 5 and 51 share
        // kind 3 but differ in their flags, so the filler must look at the type as well.
        ASSERT_EQ(conv_dimension_kind_code(e.get()), c.kind);
        std::uint8_t block[GDIMENSION_TEXT_BLOCK_BYTES];
        std::memset(block, 0xAA, sizeof block);
        EXPECT_EQ(conv_fill_dimension_text_block(e.get(), c.kind, block), 1);
        EXPECT_EQ(block[0], c.kind);
        EXPECT_EQ(block[1], 1);
        EXPECT_EQ(block[2], 2);
        EXPECT_EQ(block[3], 0);
        EXPECT_EQ(at<std::uint16_t>(block, 4), c.flags) << c.type;
        EXPECT_EQ(at<float>(block, 12), 0.5f);
        EXPECT_EQ(at<float>(block, 16), c.f16) << c.type;
        EXPECT_EQ(at<float>(block, 20), 0.5f);
        EXPECT_EQ(at<float>(block, 24), 2 * b);
        EXPECT_EQ(at<std::uint32_t>(block, 64), 64u);
        EXPECT_EQ(block[70], 0);
    }
    // Bit 0 of byte 1578 is set for this type 8 element, which gives kind 7. Type 4 has kind 0 and
    // is among the types the reader rejects.
    Element flagged = element({{1578, 1}}, 8);
    EXPECT_EQ(conv_dimension_kind_code(flagged.get()), 7);
    EXPECT_EQ(conv_dimension_kind_code(element({}, 4).get()), 0);
}

// ogrinfo walks past the dimensions written by dgnfile and still lists what follows them.
TEST_F(Dimensions, OgrinfoWalksPastTheDimensions) {
    ASSERT_TRUE(dgn_gdal_present()) << "ogrinfo is missing: run scripts/setup";
    std::string path = dgn_temp("dimensions.dgn");
    DgnHeader header;
    ASSERT_EQ(dgn_create_output(dgn_seed(2).c_str(), path.c_str(), &header), 0);
    std::vector<DimPoint> p(4);
    for (int k = 0; k < 4; ++k)
        p[k] = {1200 * k, 600, 0, 120, 0};
    ASSERT_EQ(dgn_write_element(dimension(1, p).get(), 0), 0);
    ASSERT_EQ(dgn_write_element(dimension(5, std::vector<DimPoint>(p.begin(), p.begin() + 3)).get(), 0), 0);
    ASSERT_EQ(dgn_write_element(conv_line_element({120, 240, 0, 360, 480, 0}).get(), 0), 0);
    // The file has to be finished before ogrinfo opens it by its path.
    ASSERT_EQ(dgn_write_header_and_finish(&header), 0);
    std::map<int, DgnFeature> features = dgn_ogrinfo(path);
    ASSERT_FALSE(features.empty());
    // The map is ordered by its key, so the last entry is the line written after both dimensions.
    const DgnFeature &last = features.rbegin()->second;
    EXPECT_EQ(last.geometry, "LINESTRING");
    EXPECT_EQ(last.fields.at("Type"), "3");
    // The same file is now read with dgnfile, to show that the dimensions ogrinfo walked past are
    // really in it.
    ASSERT_EQ(dgn_open_input(path.c_str()), 0);
    auto e = std::make_unique<TelvElement>();
    int dimensions = 0;
    while (dgn_read_element(e.get(), 0) == 0)
        if (telv_type(e.get()) == 33) {
            ++dimensions;
            int n = 0;
            GType **records = nullptr;
            EXPECT_EQ(GC_TELV_DIMENSIONToGDimension(e.get(), nullptr, &n, &records), 1);
            // The linear element comes first and gives 3 dimensions from 4 points; the angular one
            // gives 1.
            EXPECT_EQ(n, dimensions == 1 ? 3 : 1);
            for (int i = 0; i < n; ++i)
                GType2dFree(records[i]);
            delete[] records;
        }
    EXPECT_EQ(dimensions, 2);
    std::remove(path.c_str());
}

} // namespace
