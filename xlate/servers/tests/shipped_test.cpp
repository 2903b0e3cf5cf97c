// The shipped configurations: every element kind of a design file reaches its records through
// the reader's 3D and 2D configurations, and a B-spline surface record through the writer's.
#include "xlate/servers/tests/xfer_test.h"

#include "xlate/conv/tests/cell_test.h"
#include "xlate/conv/tests/text_test.h"

#include <functional>

namespace {

// Writes the elements of one kind into the open output.
using Fill = std::function<void()>;

void write(Element e) { ASSERT_EQ(dgn_write_element(e.get(), 0), 0); }

void line_string(int type) { write(conv_points_element(type, {0, 0, 0, 1000, 0, 0, 1000, 1000, 0, 0, 0, 0})); }

void complex_string() {
    auto a = conv_line_element({0, 0, 0, 1000, 0, 0});
    auto b = conv_line_element({1000, 0, 0, 1000, 1000, 0});
    auto h = conv_complex_element(12, {a.get(), b.get()});
    ASSERT_EQ(dgn_write_complex_element(h.get(), 0), 0);
    dgn_release_components(h.get());
}

void region_cell() {
    Node n = header(cell("REGION"), {});
    n.components.push_back(leaf(shape({0, 0, 0, 4000, 0, 0, 4000, 4000, 0, 0, 4000, 0, 0, 0, 0})));
    n.components.push_back(leaf(as_hole(shape({1000, 1000, 0, 2000, 1000, 0, 2000, 2000, 0, 1000, 1000, 0}))));
    write_node(n);
}

void line_cell() {
    Node n = header(cell("LINES"), {});
    n.components.push_back(leaf(conv_line_element({0, 0, 0, 1000, 0, 0})));
    n.components.push_back(leaf(conv_line_element({0, 0, 0, 0, 1000, 0})));
    write_node(n);
}

// A linear DIMENSION over three points: two dimensions.
void dimension() {
    auto e = dgn_fresh(33);
    telv_put<std::uint8_t>(e.get(), TELV_DIM_TYPE, 1);
    telv_put<std::uint8_t>(e.get(), TELV_DIM_POINT_COUNT, 3);
    for (int k = 0; k < 3; ++k)
        dgn_put_points(e.get(), TELV_DIM_POINTS + TELV_DIM_POINT_BYTES * static_cast<std::size_t>(k),
                       {1000 * k, 0, 0, 0});
    dgn_set_range(e.get(), {0, 0, 0, 2000, 0, 0});
    write(std::move(e));
}

struct Row {
    const char *what;
    Fill fill;
    std::vector<GTypeKind> kinds3d; // read through DGNGT3D.INI as 3D records
    std::vector<GTypeKind> kinds2d; // read through DGNGT2D.INI as 2D records (a cone: its outline)
};

class Shipped : public DgnTest {
  protected:
    std::string file(int dimension, const Fill &fill) {
        static int made = 0;
        std::string path = files_.make("shipped" + std::to_string(++made) + ".dgn");
        DgnHeader header;
        EXPECT_EQ(dgn_create_output(dgn_seed(dimension).c_str(), path.c_str(), &header), 0);
        fill();
        EXPECT_EQ(dgn_write_header_and_finish(&header), 0);
        return path;
    }
    // The kinds of the records the shipped configuration gives for the file.
    std::vector<GTypeKind> read(const std::string &path, const char *config, DWORD format) {
        com_ptr<IZReadData> reader = xfer_reader();
        EXPECT_EQ(reader->SetConfigurationFile((xfer_directory() + config).c_str()), 1);
        EXPECT_EQ(reader->OpenFile(path.c_str()), XFER_OK);
        std::vector<GTypeKind> kinds;
        {
            XferRecords r(reader.get(), format);
            EXPECT_EQ(r.status, XFER_OK);
            for (int i = 0; i < r.count; ++i)
                kinds.push_back(r[i]->kind);
        }
        reader->CloseFile();
        return kinds;
    }
};

using K = GTypeKind;

} // namespace

TEST_F(Shipped, EveryElementKindReachesItsRecords) {
    const Row rows[] = {
        {"LINE",
         [] {
             write(conv_line_element({0, 0, 0, 1000, 1000, 0}));
         },
         {K::GLine},
         {K::GLine2d}},
        {"LINESTRING", [] { line_string(4); }, {K::GLineString}, {K::GLineString2d}},
        {"SHAPE", [] { line_string(6); }, {K::GLineString}, {K::GLineString2d}},
        {"CPLXSTR", complex_string, {K::GComplexString}, {K::GComplexString2d}},
        {"TEXT", [] { write(text_element("Hi")); }, {GTypeKind(117)}, {GTypeKind(117)}},
        {"CONE",
         [] {
             write(conv_cone_element(0, {0, 0, 0}, 1000, {0, 0, 3000}, 500));
         },
         {K::GCone},
         {K::GEllipse2d, K::GEllipse2d, K::GLine2d, K::GLine2d}},
        {"region CELL", region_cell, {K::GPlane}, {K::GLineString2d, K::GLineString2d, GTypeKind(2)}},
        {"CELL", line_cell, {K::GLine, K::GLine, GTypeKind(2)}, {K::GLine2d, K::GLine2d, GTypeKind(2)}},
        {"DIMENSION", dimension, {}, {GTypeKind(233), GTypeKind(233)}},
    };
    // One file of the kind (a 3D one: the cells' helpers size their components for 3D), read
    // through both configurations.
    for (const Row &row : rows) {
        std::string path = file(3, row.fill);
        EXPECT_EQ(read(path, "DGNGT3D.INI", XFER_FORMAT_GT3D), row.kinds3d) << row.what;
        EXPECT_EQ(read(path, "DGNGT2D.INI", XFER_FORMAT_GT2D), row.kinds2d) << row.what;
    }
}

TEST_F(Shipped, ABsplineSurfaceRecordIsWrittenAndReadBackInBothForms) {
    // A 4 x 3 net, order 3 in u and 2 in v.
    std::vector<Point3d> poles;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            poles.push_back({double(i), double(j), j == 1 && (i == 1 || i == 2) ? 1.0 : 0.0});
    const double knots[7] = {0, 0, 0, 1, 2, 2, 2};
    auto *surface = static_cast<GBspSurface *>(c2d_alloc(sizeof(GBspSurface)));
    int status = CL_OK;
    cl_bspsurface_from_poles(poles.data(), nullptr, knots, nullptr, 4, 3, 0, 3, 2, 0, 0, 0, surface, &status);
    ASSERT_EQ(status, CL_OK);
    GType *record = gtype_new(GTypeKind::GBspSurface, surface);
    std::string out = files_.make("surface.dgn");
    {
        com_ptr<IZWriteData> writer = xfer_writer();
        ASSERT_EQ(writer->SetConfigurationFile((xfer_directory() + "GT3DDGN.INI").c_str()), 1);
        ASSERT_EQ(writer->OpenFile(out.c_str(), 0, nullptr), XFER_OK);
        GlobalDataRecord global{{-10, -10, -10, 10, 10, 10}, 0, 0, nullptr};
        ASSERT_EQ(writer->PutGlobalData(XFER_FORMAT_GT3D, &global, nullptr), XFER_OK);
        void *records[1] = {record};
        EXPECT_EQ(writer->PutGraphics(XFER_FORMAT_GT3D, 1, records, nullptr, 0), XFER_OK);
        EXPECT_EQ(writer->CloseFile(), 1);
    }
    GTypeFree(record);
    EXPECT_EQ(read(out, "DGNGT3D.INI", XFER_FORMAT_GT3D), std::vector<GTypeKind>{K::GBspSurface});
    // In 2D: the rule curves and the boundary, as B-spline curves.
    std::vector<GTypeKind> flat = read(out, "DGNGT2D.INI", XFER_FORMAT_GT2D);
    EXPECT_FALSE(flat.empty());
    for (GTypeKind k : flat)
        EXPECT_EQ(k, K::GBspCurve2d);
}
