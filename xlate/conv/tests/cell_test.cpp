// The cell reader of the 3D library on cells written with dgnfile and by ogr2ogr: the group
// form over the components and the plane of a region cell.
#include "xlate/conv/tests/cell_test.h"
#include "xlate/conv/tests/text_test.h"

#include "xlate/conv/convcell.h"
#include "xlate/conv/convcurves.h"
#include "platform/geomlib/tests/expect.h"

#include <cmath>

namespace {

// Writes cells built from nodes, reads them back through the 3D cell converter and checks which of
// two forms comes out. Ordinary cells give their components' records followed by a group that
// refers to them, while a region cell gives one plane bounded by its outline and holes. The
// components are converted through the reader map set up here, so its entries decide what a cell
// can yield. Most tests end by looking at the next element or at the log, which are shared through
// the fixture, so drains and reads must keep their order.
std::vector<std::pair<std::string, ConverterEntry>> readers() {
    return {{"TELV_LINE", GC_TELV_LINEToGLine},
            {"TELV_LINESTRING", GC_TELV_LINESTRINGToGLineString},
            {"TELV_SHAPE", GC_TELV_SHAPEToGLineString},
            {"TELV_ELLIPSE", GC_TELV_ELLIPSEToGEllipse},
            {"TELV_CPLXSHAPE", GC_TELV_CPLXSHAPEToGComplexString},
            {"TELV_TEXT", converts_nothing}};
}

class Cells : public ConvOutputTest {
  protected:
    Cells() : ConvOutputTest(readers(), "cells.dgn") {}
    // Taking the node by value lets a test pass the temporary that header() returns, and gives
    // write_node a named object to work on.
    void write(Node n) { write_node(n); }
};

TEST_F(Cells, ThreeLinesAndTheirGroup) {
    write(header(cell("ABCDEF"), [] {
        // The nodes are moved into the vector one at a time, since they own their elements and an
        // initializer list would have to copy them.
        std::vector<Node> lines;
        for (int i = 0; i < 3; ++i)
            lines.push_back(leaf(conv_line_element({100 * i, 0, 0, 100 * i + 50, 50, 0})));
        return lines;
    }()));
    ASSERT_EQ(dgn_write_element(conv_line(7000).get(), 0), 0);
    reopen();
    ConvRead r;
    conv_read_next(GC_TELV_CELLToGGroup, &r);
    ASSERT_EQ(r.result, 1);
    ASSERT_EQ(r.count, 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r[i]->kind, GTypeKind::GLine);
        EXPECT_NE(r[i]->head.elementId, 0u); // given one for the group
    }
    const GType *group = r[3];
    ASSERT_EQ(group->kind, GTypeKind::GGroup);
    EXPECT_EQ(group_name(group), u"ABCDEF");
    ASSERT_EQ(group->headerCopyCount, 3);
    // The copies are in the order of the records and are matched by element id, which is why the
    // members need ids of their own before the group is made.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(group->headerCopies[i].elementId, r[i]->head.elementId);
    EXPECT_NE(log_.drain().find("Converted TELV_CELL to 1 GGroup\n"), std::string::npos);
    EXPECT_EQ(conv_next_type(), 3); // the cell's components were read, what follows was not
}

TEST_F(Cells, ADescriptionPastTheEndOfTheFileGivesNothing) {
    Element c = cell("LONG  ");
    Element line = conv_line_element({0, 0, 0, 10, 10, 0});
    // The top bit of the level byte marks the element as a component of the cell. It is set by
    // hand because the cell is written here element by element, without write_node.
    telv_put<std::uint8_t>(line.get(), TELV_LEVEL, 0x80);
    // The length covers three lines of this size but one is written, so the reader runs out of
    // file while it still expects components.
    telv_put<std::uint16_t>(
        c.get(), TELV_TOTAL_LENGTH,
        static_cast<std::uint16_t>(dgn_element_words(c.get(), 3) - 19 + 3 * dgn_element_words(line.get(), 3)));
    ASSERT_EQ(dgn_write_element(c.get(), 0), 0);
    ASSERT_EQ(dgn_write_element(line.get(), 0), 0);
    reopen();
    ConvRead r;
    conv_read_next(GC_TELV_CELLToGGroup, &r);
    // Although one line could be read, nothing is handed out: the count is 0 and the array null,
    // so the caller has nothing to free.
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.records, nullptr);
    EXPECT_NE(log_.drain().find("Error: The file ended inside element TELV_CELL\n"), std::string::npos);
}

// The text has an entry in the map, but one that yields no record. The cell is then dropped
// silently with a result of 0, unlike a cell cut short by the end of the file, which is logged.
TEST_F(Cells, NoConvertibleComponentGivesNothingAndNoMessage) {
    auto text = dgn_fresh(17);
    dgn_set_range(text.get(), {0, 0, 0, 10, 10, 0});
    std::vector<Node> components;
    components.push_back(leaf(std::move(text)));
    write(header(cell("EMPTY "), std::move(components)));
    reopen();
    // Clears what writing and opening may have logged, so the empty string checked below speaks
    // for the read alone.
    log_.drain();
    ConvRead r;
    conv_read_next(GC_TELV_CELLToGGroup, &r);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.records, nullptr);
    EXPECT_EQ(log_.drain(), "");
    int count = 5;
    GType **records = nullptr;
    // A null element is answered with 0 instead of being dereferenced.
    EXPECT_EQ(GC_TELV_CELLToGGroup(nullptr, nullptr, &count, &records), 0);
}

TEST_F(Cells, ARegionCellIsOnePlaneWithItsHoles) {
    std::vector<Node> components;
    components.push_back(leaf(shape({0, 0, 0, 4000, 0, 0, 4000, 4000, 0, 0, 4000, 0})));
    components.push_back(leaf(as_hole(circle(500, 2000, 2000))));
    write(header(cell("REGION"), std::move(components)));
    ASSERT_EQ(dgn_write_element(conv_line(9000).get(), 0), 0);
    reopen();
    ConvRead r;
    conv_read_next(GC_TELV_CELLToGGroup, &r);
    ASSERT_EQ(r.result, 1);
    // The outline and the hole become boundaries inside the plane, so there are no separate
    // records for them and no group. The 2D reader gives three records for the same cell.
    ASSERT_EQ(r.count, 1);
    ASSERT_EQ(r[0]->kind, GTypeKind::GPlane);
    EXPECT_NE(log_.drain().find("Converted TELV_CELL to 1 GPlane\n"), std::string::npos);
    const auto &plane = *static_cast<const GPlane *>(r[0]->geometry);
    // The outline is boundary 0 and the hole boundary 1, a fixed order that users of the plane can
    // rely on to tell them apart.
    ASSERT_EQ(plane.boundaryCount, 2u);
    ASSERT_EQ(plane.boundaries[0].memberCount, 1u);
    EXPECT_EQ(plane.boundaries[0].members[0].kind, GTypeKind::GLineString);
    ASSERT_EQ(plane.boundaries[1].memberCount, 1u);
    EXPECT_EQ(plane.boundaries[1].members[0].kind, GTypeKind::GEllipse);
    // The normal may point up or down depending on which way the outline runs, so its sign is left
    // open.
    EXPECT_NEAR(std::fabs(plane.normal.z), 1.0, 1e-9);
    EXPECT_EQ(conv_next_type(), 3);
}

TEST_F(Cells, AnUnjoinableComplexShapeGivesTheGroupForm) {
    // Two lines whose ends miss each other by less than the chaining tolerance but more than
    // the library's: no complex string is made of them.
    std::vector<Node> members;
    // The lines run out along y = 0 and back along y = 5, which leaves a gap of 5 units at both
    // ends.
    members.push_back(leaf(conv_line_element({0, 0, 0, 4000, 0, 0})));
    members.push_back(leaf(conv_line_element({4000, 5, 0, 0, 5, 0})));
    auto cplx = dgn_fresh(14);
    dgn_set_range(cplx.get(), {0, 0, 0, 4000, 5, 0});
    std::vector<Node> components;
    components.push_back(header(std::move(cplx), std::move(members)));
    // The hole gives the cell the make-up of a region, so the plane is tried first and the group
    // is what remains when the outline fails to join.
    components.push_back(leaf(as_hole(circle(500, 2000, 2000))));
    write(header(cell("BROKEN"), std::move(components)));
    ASSERT_EQ(dgn_write_element(conv_line(9000).get(), 0), 0);
    reopen();
    ConvRead r;
    conv_read_next(GC_TELV_CELLToGGroup, &r);
    ASSERT_EQ(r.result, 1);
    // The complex shape itself leaves no record: its two lines are taken into the group directly,
    // beside the circle.
    ASSERT_EQ(r.count, 4); // two lines, the circle and the group
    EXPECT_EQ(r[0]->kind, GTypeKind::GLine);
    EXPECT_EQ(r[1]->kind, GTypeKind::GLine);
    EXPECT_EQ(r[2]->kind, GTypeKind::GEllipse);
    ASSERT_EQ(r[3]->kind, GTypeKind::GGroup);
    EXPECT_EQ(group_name(r[3]), u"BROKEN");
    std::string logged = log_.drain();
    // The fallback is logged as a warning and the read still succeeds. The log is drained once
    // into a string because two messages are looked for and a second drain would find nothing.
    EXPECT_NE(logged.find("Warning: The members of element TELV_CELL do not form a complex string"), std::string::npos);
    EXPECT_NE(logged.find("Converted TELV_CELL to 1 GGroup\n"), std::string::npos);
    EXPECT_EQ(conv_next_type(), 3);
}

// A cell of a line and a text, with the text reader in the entity map.
class CellsWithText : public ConvOutputTest {
  protected:
    // Here the text entry makes a real record, where the map of the other fixture has one that
    // yields nothing.
    CellsWithText()
        : ConvOutputTest({{"TELV_LINE", GC_TELV_LINEToGLine}, {"TELV_TEXT", GC_TELV_TEXTToGTextBox}}, "textcell.dgn") {}
};

TEST_F(CellsWithText, TheGroupHoldsTheTextRecord) {
    std::vector<Node> components;
    components.push_back(leaf(conv_line_element({0, 0, 0, 500, 500, 0})));
    components.push_back(leaf(text_element("HI")));
    Node labelled = header(cell("LABEL "), std::move(components));
    write_node(labelled);
    reopen();
    ConvRead r;
    conv_read_next(GC_TELV_CELLToGGroup, &r);
    ASSERT_EQ(r.result, 1);
    ASSERT_EQ(r.count, 3);
    EXPECT_EQ(r[0]->kind, GTypeKind::GLine);
    ASSERT_EQ(r[1]->kind, GTypeKind::GText);
    EXPECT_EQ(text_of(*entry_of(r[1]).run), u"HI");
    ASSERT_EQ(r[2]->kind, GTypeKind::GGroup);
    // The text counts as a full member: it has a header copy and an element id like the line, in
    // the same position as in the records.
    ASSERT_EQ(r[2]->headerCopyCount, 2);
    EXPECT_EQ(r[2]->headerCopies[1].elementId, r[1]->head.elementId);
}

// A polygon with a hole as ogr2ogr writes it reads as one plane whose boundaries run through
// the rings ogrinfo lists.
TEST_F(Cells, APolygonWithAHoleWrittenByOgr2ogr) {
    ASSERT_TRUE(dgn_gdal_present()) << "ogr2ogr is missing: run scripts/setup";
    std::string path = dgn_temp("holed.dgn");
    std::vector<std::vector<Point3d>> rings = holed_polygon_by_ogr2ogr(path, 3);
    ASSERT_EQ(rings.size(), 2u);
    int cells = read_each_cell(path, [&](TelvElement *e) {
        ConvRead r;
        // The converter is called directly because the cell has already been read from the file.
        // The ConvRead still receives the records.
        r.result = GC_TELV_CELLToGGroup(e, nullptr, &r.count, &r.records);
        ASSERT_EQ(r.result, 1);
        ASSERT_EQ(r.count, 1);
        ASSERT_EQ(r[0]->kind, GTypeKind::GPlane);
        const auto &plane = *static_cast<const GPlane *>(r[0]->geometry);
        ASSERT_EQ(plane.boundaryCount, 2u);
        for (std::uint32_t b = 0; b < 2; ++b) {
            SCOPED_TRACE("boundary " + std::to_string(b));
            ASSERT_EQ(plane.boundaries[b].memberCount, 1u);
            const GeomRef &m = plane.boundaries[b].members[0];
            ASSERT_EQ(m.kind, GTypeKind::GLineString);
            const auto &s = *static_cast<const GLineString *>(m.geometry);
            // Equal sizes are asserted before the loop, since rings[b] is indexed by the record's
            // point count and a longer boundary would read past its end.
            ASSERT_EQ(s.pointCount, rings[b].size());
            for (std::uint32_t i = 0; i < s.pointCount; ++i)
                expect_near(s.points[i], rings[b][i], 1e-6);
        }
    });
    // Exactly one cell must have been visited, otherwise the checks in the lambda would not have
    // run.
    EXPECT_EQ(cells, 1);
    std::remove(path.c_str());
}

} // namespace
