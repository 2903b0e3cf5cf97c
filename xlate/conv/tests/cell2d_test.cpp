// The cell reader of the 2D library: every cell, a region cell too, in the group form over
// 2D records.
#include "xlate/conv/tests/cell_test.h"

#include "xlate/conv/convcell.h"
#include "xlate/conv/convcurves2d.h"

namespace {

// Writes cells of 2D-convertible components, reads them back through the cell converter and checks
// the records and the group that follows them. The reader map connects the two halves: the cell
// converter hands components to the entries listed here, so a component comes out as the 2D record
// its entry makes. CellRead holds the output and frees it, and it must outlive the pointers a test
// takes from it. The file has to be reopened between writing and reading.
std::vector<std::pair<std::string, ConverterEntry>> readers_2d() {
    return {{"TELV_LINE", GC_TELV_LINEToGLine2d},
            {"TELV_SHAPE", GC_TELV_SHAPEToGLineString2d},
            {"TELV_ELLIPSE", GC_TELV_ELLIPSEToGEllipse2d}};
}

class Cells2d : public ConvOutputTest {
  protected:
    Cells2d() : ConvOutputTest(readers_2d(), "cells2d.dgn") {}
};

// What the reader made of a cell; the 2D records go at the end.
struct CellRead {
    // The result starts at -1, which neither success (1) nor failure (0) returns, so a read that
    // never took place is noticed.
    int result = -1, count = 0;
    GType **records = nullptr;
    CellRead() = default;
    // The destructor frees the records, so a copy would free them twice.
    CellRead(const CellRead &) = delete;
    // The records are released one by one with the 2D form of the free function, then the array
    // that listed them. With no read the count is 0 and the pointer null, and nothing happens.
    ~CellRead() {
        for (int i = 0; i < count; ++i)
            GType2dFree(records[i]);
        delete[] records;
    }
    // One read per object: a second would overwrite the pointer to the first records without
    // freeing them.
    void read(TelvElement *cell) { result = GC_TELV_CELLToGGroup(cell, nullptr, &count, &records); }
    // The next element of the input, which must be a cell.
    void read_next() {
        auto e = std::make_unique<TelvElement>();
        // A failed ASSERT leaves this function but not the test that called it. The result is then
        // still -1, and the caller's own check for 1 stops it.
        ASSERT_EQ(dgn_read_element(e.get(), 0), 0);
        ASSERT_EQ(telv_type(e.get()), 2);
        read(e.get());
    }
};

TEST_F(Cells2d, ThreeLinesAndTheirGroup) {
    std::vector<Node> lines;
    for (int i = 0; i < 3; ++i)
        lines.push_back(leaf(conv_line_element({100 * i, 0, 0, 100 * i + 50, 50, 0})));
    Node n = header(cell("LINES "), std::move(lines));
    write_node(n);
    reopen();
    CellRead r;
    r.read_next();
    ASSERT_EQ(r.result, 1);
    ASSERT_EQ(r.count, 4);
    GType **records = r.records;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(records[i]->kind, GTypeKind::GLine2d);
    ASSERT_EQ(records[3]->kind, GTypeKind::GGroup);
    const auto *group = static_cast<const GGroupHeader *>(records[3]->geometry);
    // Cell names have six characters, and the trailing blank is part of the name that comes back.
    EXPECT_EQ(std::u16string(group->name), u"LINES ");
    EXPECT_EQ(group->memberFormat, GGROUP_MEMBERS_2D);
    // The group refers to its members through copies of their headers, one for each of the three
    // lines in front of it.
    EXPECT_EQ(records[3]->headerCopyCount, 3);
    EXPECT_NE(log_.drain().find("Converted TELV_CELL to 1 GGroup\n"), std::string::npos);
}

TEST_F(Cells2d, ARegionCellIsReadAsAGroup) {
    std::vector<Node> components;
    components.push_back(leaf(shape({0, 0, 0, 4000, 0, 0, 4000, 4000, 0, 0, 4000, 0})));
    // The hole mark is set on the element and must survive as a flag on the record, since in the
    // group form nothing else tells the hole from the outline.
    components.push_back(leaf(as_hole(circle(500, 2000, 2000))));
    Node n = header(cell("REGION"), std::move(components));
    write_node(n);
    // A LINE behind the cell shows where reading stopped. The last check finds it as type 3, so
    // the cell took its components and no more.
    ASSERT_EQ(dgn_write_element(conv_line(9000).get(), 0), 0);
    reopen();
    CellRead r;
    r.read_next();
    ASSERT_EQ(r.result, 1);
    ASSERT_EQ(r.count, 3); // the outline, the hole and the group
    GType **records = r.records;
    EXPECT_EQ(records[0]->kind, GTypeKind::GLineString2d);
    EXPECT_EQ(records[1]->kind, GTypeKind::GEllipse2d);
    EXPECT_EQ(records[1]->flags, GTYPE_FLAG_HOLE);
    EXPECT_EQ(records[2]->kind, GTypeKind::GGroup);
    EXPECT_EQ(conv_next_type(), 3);
}

// ogr2ogr's polygon with a hole in a 2D file: the two rings as line strings and their group.
TEST_F(Cells2d, APolygonWithAHoleWrittenByOgr2ogr) {
    ASSERT_TRUE(dgn_gdal_present()) << "ogr2ogr is missing: run scripts/setup";
    std::string path = dgn_temp("holed2d.dgn");
    std::vector<std::vector<Point3d>> rings = holed_polygon_by_ogr2ogr(path, 2);
    ASSERT_EQ(rings.size(), 2u);
    int cells = read_each_cell(path, [&](TelvElement *e) {
        // The reader is given the element directly because read_each_cell has already taken the
        // cell from the file. An ASSERT in here leaves just the lambda.
        CellRead r;
        r.read(e);
        ASSERT_EQ(r.result, 1);
        ASSERT_EQ(r.count, 3);
        GType **records = r.records;
        for (int b = 0; b < 2; ++b) {
            SCOPED_TRACE("ring " + std::to_string(b));
            ASSERT_EQ(records[b]->kind, GTypeKind::GLineString2d);
            const auto &s = *static_cast<const GLineString2d *>(records[b]->geometry);
            ASSERT_EQ(s.pointCount, rings[b].size());
            for (std::uint32_t i = 0; i < s.pointCount; ++i) {
                EXPECT_NEAR(s.points[i].x, rings[b][i].x, 1e-6);
                EXPECT_NEAR(s.points[i].y, rings[b][i].y, 1e-6);
            }
        }
        EXPECT_EQ(records[2]->kind, GTypeKind::GGroup);
    });
    // Without this count the test would pass on a file in which no cell was found, as the lambda
    // would not run.
    EXPECT_EQ(cells, 1);
    std::remove(path.c_str());
}

} // namespace
