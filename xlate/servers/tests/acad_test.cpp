// dwgxfer: drawings made by ezdxf read through the AutoCAD reader and its converter library,
// and the AutoCAD writer's outputs as ezdxf reads them.
#include "xlate/servers/tests/xfer_test.h"

#include "platform/dwgfile/tests/dwg_test.h"
#include "xlate/servers/acadconv.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace {

HMODULE converter() { return LoadLibraryA((xfer_directory() + "libadconv.so").c_str()); }

// The converter library's log since it was last cleared, line by line; ADProcessYourself's
// lines only when asked for.
std::vector<std::string> converter_log(bool with_conversions = false) {
    auto log = reinterpret_cast<const char *(*)()>(GetProcAddress(converter(), "ADConvLog"));
    std::vector<std::string> lines;
    std::istringstream in(log ? log() : "");
    for (std::string line; std::getline(in, line);)
        if (with_conversions || line.rfind("ADProcessYourself", 0) != 0)
            lines.push_back(line);
    return lines;
}

void clear_converter_log() {
    if (auto clear = reinterpret_cast<void (*)()>(GetProcAddress(converter(), "ADConvClearLog")))
        clear();
}

// The configuration of a direction with the given lines added under [Options].
std::string configuration(const char *ini, const std::string &options) {
    std::string text = dwg_file_text(xfer_directory() + ini);
    std::size_t at = text.find("[Options]\n");
    return text.insert(at + 10, options);
}

bool near(const Point3d &p, double x, double y, double z) {
    return std::fabs(p.x - x) < 1e-9 && std::fabs(p.y - y) < 1e-9 && std::fabs(p.z - z) < 1e-9;
}

Point3d line_end(const GType *r) {
    Point3d a{}, b{};
    int status = CL_OK;
    cl_line_end_points(static_cast<const GLine *>(r->geometry), &a, &b, &status);
    return b;
}

// The expected log line of a table the reader hands over, or "" for an empty one.
std::string table_line(const std::string &path, int table) {
    AD_FILE file = ad_rdOpenFile(path.c_str());
    int count = 0;
    const AdTableEntry *entries = nullptr;
    ad_rdGetTbl(file, table, &count, &entries);
    ad_rdCloseFile(file);
    return count ? "ADAddTable " + std::to_string(table) + " " + std::to_string(count) + " 1" : "";
}

// A drawing made by ezdxf, in a temporary file.
class AcadDrawing : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = temp_.add("made.dxf");
        ASSERT_TRUE(dwg_make_drawing(path_));
        reader_ = xfer_reader(CLSID_ZReadAcad);
        ASSERT_TRUE(reader_);
        ASSERT_EQ(reader_->OpenFile(path_.c_str()), XFER_OK);
    }

    DwgTempFiles temp_;
    std::string path_;
    com_ptr<IZReadData> reader_;
};

// A hand-written drawing: the blocks named, then a point per entity.
std::string drawing_text(const std::vector<std::string> &blocks, int points) {
    std::string text = "0\nSECTION\n2\nBLOCKS\n";
    for (const std::string &b : blocks)
        text += "0\nBLOCK\n8\n0\n2\n" + b + "\n70\n0\n10\n0\n20\n0\n30\n0\n3\n" + b +
                "\n0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n0\nENDBLK\n8\n0\n";
    text += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < points; ++i)
        text += "0\nPOINT\n8\n0\n10\n" + std::to_string(i) + "\n20\n0\n30\n0\n";
    return text + "0\nENDSEC\n0\nEOF\n";
}

} // namespace

TEST_F(AcadDrawing, ReadsThroughTheConverterLibrary) {
    clear_converter_log();
    XferRecords all(reader_.get(), XFER_FORMAT_GT3D);
    ASSERT_EQ(all.status, XFER_OK);
    // Entities 7 and 8 (the text and the insert) have no converter: no records.
    ASSERT_EQ(all.count, 7);
    const GTypeKind kinds[] = {GTypeKind::GLine,       GTypeKind::GLine,       GTypeKind::GEllipse, GTypeKind::GArc,
                               GTypeKind::GLineString, GTypeKind::GLineString, GTypeKind::GPoint};
    const std::uint32_t numbers[] = {1, 2, 3, 4, 5, 6, 9};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(all[i]->kind, kinds[i]) << i;
        EXPECT_EQ(all[i]->head.sequence, numbers[i]) << i;
    }
    // Levels are the layers' places: 0, Defpoints, WALLS, DOORS.
    EXPECT_EQ(all[0]->level, 2);
    EXPECT_EQ(all[1]->level, 3);
    EXPECT_EQ(all[6]->level, 0);
    EXPECT_TRUE(near(line_end(all[0]), 10, 5, 1));
    auto *circle = static_cast<const GEllipse *>(all[2]->geometry);
    EXPECT_TRUE(near(circle->center, 3, 4, 0));
    EXPECT_NEAR(la_length(la_as_vector(circle->majorAxis)), 2, 1e-12);
    auto *arc = static_cast<const GArc *>(all[3]->geometry);
    Point3d start{}, end{};
    int status = CL_OK;
    cl_arc_point(arc, arc->startAngle, &start, &status);
    cl_arc_point(arc, arc->endAngle, &end, &status);
    EXPECT_TRUE(near(start, 1 + 3 * std::cos(350 * M_PI / 180), 1 + 3 * std::sin(350 * M_PI / 180), 0));
    EXPECT_TRUE(near(end, 1 + 3 * std::cos(10 * M_PI / 180), 1 + 3 * std::sin(10 * M_PI / 180), 0));
    EXPECT_NEAR(arc->endAngle - arc->startAngle, 20 * M_PI / 180, 1e-12);
    auto *closed = static_cast<const GLineString *>(all[4]->geometry);
    ASSERT_EQ(closed->pointCount, 4u);
    EXPECT_EQ(closed->closureClass, 2);
    EXPECT_TRUE(near(closed->points[3], 0, 0, 0));
    auto *spatial = static_cast<const GLineString *>(all[5]->geometry);
    ASSERT_EQ(spatial->pointCount, 3u);
    EXPECT_TRUE(near(spatial->points[2], 1, 1, 3));
    EXPECT_TRUE(near(static_cast<const GPoint *>(all[6]->geometry)->position, 7, 8, 9));

    // The converter was loaded, given the drawing and its tables and blocks, in this order.
    std::vector<std::string> expected = {"ADSetSymbologyMapFile 4", "ADInitializeGlobals 1", "ADSetTextFont 19 0",
                                         "ADSetHeader AC1009",      "ADSetFileVersion",      "ADSetConvFactor 1",
                                         "ADSetFileName " + path_};
    for (int table : {3, 2, 4, 6, 5, 7, 1, 0, 8})
        if (std::string line = table_line(path_, table); !line.empty())
            expected.push_back(line);
    for (const char *block : {"ADAddBlocks 1 0 $Model_Space", "ADAddBlocks 1 1 $Paper_Space", "ADAddBlocks 1 2 B1"})
        expected.push_back(block);
    EXPECT_EQ(converter_log(), expected);
    EXPECT_EQ(converter_log(true).size(), expected.size() + 9); // a conversion per entity
    EXPECT_EQ(table_line(path_, 6), "");
    EXPECT_NE(table_line(path_, 3), "");

    // The one-time steps are done once per open file.
    clear_converter_log();
    XferRecords again(reader_.get(), XFER_FORMAT_GT3D);
    EXPECT_EQ(again.count, 7);
    EXPECT_EQ(converter_log(), std::vector<std::string>{});
    EXPECT_EQ(reader_->CloseFile(), 1);
    EXPECT_EQ(converter_log(), std::vector<std::string>{"ADResetGlobals"});

    // A name whose extension mixes the cases is of no kind the converter knows.
    std::string mixed = temp_.add("mixed.Dxf");
    ASSERT_TRUE(dwg_make_drawing(mixed));
    ASSERT_EQ(reader_->OpenFile(mixed.c_str()), XFER_OK);
    clear_converter_log();
    XferRecords flat(reader_.get(), XFER_FORMAT_GT2D);
    EXPECT_EQ(flat.status, XFER_OK);
    std::vector<std::string> log = converter_log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1], "ADInitializeGlobals 255");
    ASSERT_EQ(flat.count, 7);
    EXPECT_EQ(flat[0]->kind, GTypeKind::GLine2d);
    EXPECT_EQ(flat[2]->kind, GTypeKind::GEllipse2d);
    EXPECT_EQ(flat[3]->kind, GTypeKind::GArc2d);
    EXPECT_EQ(flat[5]->kind, GTypeKind::GLineString2d);
    auto *flat_path = static_cast<const GLineString2d *>(flat[5]->geometry);
    ASSERT_EQ(flat_path->pointCount, 3u);
    EXPECT_EQ(flat_path->points[2].x, 1);
    EXPECT_EQ(flat_path->points[2].y, 1);
    EXPECT_EQ(flat[6]->kind, GTypeKind::GPoint2d);
}

TEST(AcadReader, UnitsOfTheDrawing) {
    DwgTempFiles temp;
    TempFile millimetres("mm.ini", configuration("ADGT3D.INI", "Read Default Units=61\n"));
    struct Case {
        int lunits;
        std::uint32_t code;
        double scale;
    } cases[] = {{4, 64, 0.0254}, {3, 64, 0.0254}, {2, 61, 0.001}};
    for (const Case &c : cases) {
        std::string path = temp.add("units" + std::to_string(c.lunits) + ".dxf");
        ASSERT_TRUE(dwg_make_drawing(path, c.lunits));
        com_ptr<IZReadData> reader = xfer_reader(CLSID_ZReadAcad);
        ASSERT_EQ(reader->SetConfigurationFile(millimetres.path()), 1);
        ASSERT_EQ(reader->OpenFile(path.c_str()), XFER_OK);
        void *data = nullptr;
        ASSERT_EQ(reader->GetGlobalData(XFER_FORMAT_GT3D, &data), XFER_OK);
        EXPECT_EQ(static_cast<GlobalDataRecord *>(data)->unitCode, c.code) << c.lunits;
        EXPECT_EQ(static_cast<GlobalDataRecord *>(data)->linetypeCount, 0u);
        reader->FreeData(data);
        XferRecords all(reader.get(), XFER_FORMAT_GT3D);
        ASSERT_GT(all.count, 0);
        EXPECT_TRUE(near(line_end(all[0]), 10 * c.scale, 5 * c.scale, c.scale)) << c.lunits;
    }
    com_ptr<IZReadData> reader = xfer_reader(CLSID_ZReadAcad);
    EXPECT_EQ(reader->SetConfigurationFile("/no/such.ini"), 0);
}

TEST(AcadReader, GlobalDataFollowsTheViewAndTheExtents) {
    DwgTempFiles temp;
    std::string path = temp.add("extents.dxf");
    dwg_put_text(path, "0\nSECTION\n2\nHEADER\n9\n$EXTMIN\n10\n1\n20\n2\n30\n0\n9\n$EXTMAX\n10\n11\n20\n12\n30\n3\n"
                       "0\nENDSEC\n0\nEOF\n");
    com_ptr<IZReadData> reader = xfer_reader(CLSID_ZReadAcad);
    void *data = nullptr;
    EXPECT_EQ(reader->GetGlobalData(XFER_FORMAT_GT3D, &data), XFER_FAILED); // no file
    ASSERT_EQ(reader->OpenFile(path.c_str()), XFER_OK);
    ViewRecord view{};
    view.type = XFER_VIEW_MATRIX;
    Matrix4d shift = la_translation_4x4(la_vector(100, 0, 0));
    std::memcpy(view.matrix, shift.m, sizeof view.matrix);
    view.scale = 1;
    ASSERT_EQ(reader->SetView(&view), XFER_OK);
    ASSERT_EQ(reader->GetGlobalData(XFER_FORMAT_GT3D, &data), XFER_OK);
    auto *global = static_cast<GlobalDataRecord *>(data);
    const double expected[6] = {101, 2, 0, 111, 12, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(global->range[i], expected[i]) << i;
    reader->FreeData(data);
    ViewRecord *kept = nullptr;
    ASSERT_EQ(reader->GetView(&kept), 1);
    EXPECT_EQ(kept->type, XFER_VIEW_MATRIX);
    EXPECT_EQ(kept->matrix[0][3], 100);
    reader->FreeData(kept);
    EXPECT_EQ(reader->GetGlobalData(XFER_FORMAT_ACIS, &data), XFER_FAILED);
}

// Without a configuration set, each call composes the default of its own format: the view's
// default (read from the 2D one) leaves 3D records 3D.
TEST(AcadReader, TheDefaultConfigurationFollowsTheFormat) {
    DwgTempFiles temp;
    std::string path = temp.add("points.dxf");
    dwg_put_text(path, drawing_text({}, 2));
    com_ptr<IZReadData> reader = xfer_reader(CLSID_ZReadAcad);
    ASSERT_EQ(reader->OpenFile(path.c_str()), XFER_OK);
    ASSERT_EQ(reader->SetView(nullptr), XFER_OK);
    {
        XferRecords solid(reader.get(), XFER_FORMAT_GT3D);
        ASSERT_EQ(solid.count, 2);
        EXPECT_EQ(solid[1]->kind, GTypeKind::GPoint);
    }
    ASSERT_EQ(reader->OpenFile(path.c_str()), XFER_OK);
    XferRecords flat(reader.get(), XFER_FORMAT_GT2D);
    ASSERT_EQ(flat.count, 2);
    EXPECT_EQ(flat[1]->kind, GTypeKind::GPoint2d);
}

TEST(AcadReader, EstimatesCountTheEntities) {
    DwgTempFiles temp;
    std::string path = temp.add("many.dxf");
    dwg_put_text(path, drawing_text({}, 2400));
    com_ptr<IZReadData> reader = xfer_reader(CLSID_ZReadAcad);
    int estimate = -1;
    EXPECT_EQ(reader->GetEstimatedProcessingTimeOfGetAllGraphics(XFER_FORMAT_GT3D, path.c_str(), &estimate), XFER_OK);
    EXPECT_EQ(estimate, 2);
    EXPECT_EQ(reader->GetEstimatedProcessingTimeOfGetAllGraphics(XFER_FORMAT_NATIVE, path.c_str(), &estimate), XFER_OK);
    EXPECT_EQ(estimate, 1);
    EXPECT_EQ(reader->GetEstimatedProcessingTimeOfGetAllGraphics(XFER_FORMAT_ACIS, path.c_str(), &estimate),
              XFER_FAILED);
    EXPECT_EQ(reader->GetEstimatedProcessingTimeOfGetAllGraphics(XFER_FORMAT_GT3D, "/no/such.dxf", &estimate),
              XFER_FAILED);
    int count = 0;
    EXPECT_EQ(reader->GetTotalNumberOfElements(&count), XFER_FAILED); // no file
    ASSERT_EQ(reader->OpenFile(path.c_str()), XFER_OK);
    EXPECT_EQ(reader->GetTotalNumberOfElements(&count), XFER_OK);
    EXPECT_EQ(count, 2400);
    EXPECT_EQ(reader->GetEstimatedProcessingTimeOfGetAllGraphics(XFER_FORMAT_GT2D, path.c_str(), &estimate), XFER_OK);
    EXPECT_EQ(estimate, 2);
}

TEST_F(AcadDrawing, GraphicsByNumberAndOneByOne) {
    int count = 0;
    void **records = nullptr;
    ASSERT_EQ(reader_->GetGraphicsByNumber(XFER_FORMAT_GT3D, 3, &count, &records), XFER_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(static_cast<GType *>(records[0])->kind, GTypeKind::GEllipse);
    EXPECT_EQ(static_cast<GType *>(records[0])->head.sequence, 3u);
    reader_->FreeGraphics(XFER_FORMAT_GT3D, count, records);
    reader_->FreeData(records);
    // The text (7) gives nothing: the next entity that gives records, the point (9).
    ASSERT_EQ(reader_->GetGraphicsByNumber(XFER_FORMAT_GT3D, 7, &count, &records), XFER_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(static_cast<GType *>(records[0])->head.sequence, 9u);
    reader_->FreeGraphics(XFER_FORMAT_GT3D, count, records);
    reader_->FreeData(records);
    EXPECT_EQ(reader_->GetGraphicsByNumber(XFER_FORMAT_GT3D, 10, &count, &records), XFER_FAILED);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(reader_->GetGraphicsByNumber(XFER_FORMAT_NATIVE, 7, &count, &records), XFER_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(static_cast<AdEntity *>(records[0])->kind, AD_TEXT);
    reader_->FreeGraphics(XFER_FORMAT_NATIVE, count, records);
    reader_->FreeData(records);
    EXPECT_EQ(reader_->GetGraphicsByNumber(XFER_FORMAT_NATIVE, 10, &count, &records), XFER_READ_ERROR);
    EXPECT_EQ(reader_->GetGraphicsByNumber(XFER_FORMAT_ACIS, 1, &count, &records), XFER_FAILED);

    // The walk: records of entities 1 to 6 and 9, then the end; a count in between leaves it
    // where it was; after the end it starts again.
    std::vector<std::uint32_t> walked;
    int answer = XFER_OK;
    for (int call = 0; call < 20 && answer == XFER_OK; ++call) {
        answer = reader_->GetNextGraphics(XFER_FORMAT_GT3D, &count, &records);
        if (answer != XFER_OK)
            break;
        walked.push_back(static_cast<GType *>(records[0])->head.sequence);
        reader_->FreeGraphics(XFER_FORMAT_GT3D, count, records);
        reader_->FreeData(records);
        if (call == 2) {
            int total = 0;
            reader_->GetTotalNumberOfElements(&total);
            EXPECT_EQ(total, 9);
        }
    }
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(records, nullptr);
    EXPECT_EQ(walked, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 9}));
    ASSERT_EQ(reader_->GetNextGraphics(XFER_FORMAT_GT3D, &count, &records), XFER_OK);
    EXPECT_EQ(static_cast<GType *>(records[0])->head.sequence, 1u);
    reader_->FreeGraphics(XFER_FORMAT_GT3D, count, records);
    reader_->FreeData(records);
    ASSERT_EQ(reader_->GetNextGraphics(XFER_FORMAT_NATIVE, &count, &records), XFER_OK);
    EXPECT_EQ(static_cast<AdEntity *>(records[0])->kind, AD_LINE); // the second entity
    EXPECT_EQ(static_cast<AdEntity *>(records[0])->layerIndex, 3);
    reader_->FreeGraphics(XFER_FORMAT_NATIVE, count, records);
    reader_->FreeData(records);
}

TEST(AcadReader, AFailedStepIsAnsweredNotTheEnd) {
    DwgTempFiles temp;
    std::string path = temp.add("steps.dxf");
    ASSERT_TRUE(dwg_make_drawing(path));
    // No entity map: the converter cannot be loaded.
    TempFile no_map("nomap.ini", "[Options]\nDlls=libadconv.so\n");
    com_ptr<IZReadData> reader = xfer_reader(CLSID_ZReadAcad);
    ASSERT_EQ(reader->SetConfigurationFile(no_map.path()), 1);
    ASSERT_EQ(reader->OpenFile(path.c_str()), XFER_OK);
    int count = -1;
    void **records = reinterpret_cast<void **>(8);
    EXPECT_EQ(reader->GetNextGraphics(XFER_FORMAT_GT3D, &count, &records), XFER_NO_CONFIG);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(records, nullptr);
    EXPECT_EQ(reader->GetAllGraphics(XFER_FORMAT_GT3D, &count, &records), XFER_NO_CONFIG);
    void *data = nullptr;
    EXPECT_EQ(reader->GetGlobalData(XFER_FORMAT_GT2D, &data), XFER_NO_CONFIG);

    // A library without ADProcessYourself.
    TempFile other("other.ini", "[Options]\nDlls=libdgnconv3.so\n[Entity Map]\nTELV_LINE=GLine:0\n");
    reader = xfer_reader(CLSID_ZReadAcad);
    ASSERT_EQ(reader->SetConfigurationFile(other.path()), 1);
    ASSERT_EQ(reader->OpenFile(path.c_str()), XFER_OK);
    EXPECT_EQ(reader->GetAllGraphics(XFER_FORMAT_GT3D, &count, &records), XFER_NO_ENTRY);
    EXPECT_EQ(reader->GetNextGraphics(XFER_FORMAT_GT3D, &count, &records), XFER_NO_ENTRY);
}

TEST_F(AcadDrawing, NativeRecordsAndBlocks) {
    XferRecords native(reader_.get(), XFER_FORMAT_NATIVE);
    ASSERT_EQ(native.status, XFER_OK);
    ASSERT_EQ(native.count, 9);
    auto *polyline = static_cast<AdEntity *>(native.records[4]);
    EXPECT_EQ(polyline->kind, AD_POLYLINE);
    EXPECT_NE(polyline->attached, nullptr);

    void *data = nullptr;
    ASSERT_EQ(reader_->GetGlobalData(XFER_FORMAT_NATIVE, &data), XFER_OK);
    auto *global = static_cast<AcadGlobalData *>(data);
    EXPECT_STREQ(global->header.version, "AC1009");
    EXPECT_EQ(global->tables[2].count, 4); // layers stand third
    EXPECT_STREQ(acad_global_table(*global, AD_TABLE_LAYER).entries[2].name, "WALLS");
    EXPECT_EQ(global->tables[8].count, 0);
    reader_->FreeData(data);

    int count = 0;
    void **blocks = nullptr;
    ASSERT_EQ(reader_->GetAllSymbolDefinitions(XFER_FORMAT_NATIVE, &count, &blocks), XFER_OK);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(static_cast<AdBlock *>(blocks[2])->name, "B1");
    EXPECT_EQ(static_cast<AdBlock *>(blocks[2])->kind, AD_BLOCK);
    reader_->FreeGraphics(XFER_FORMAT_NATIVE, count, blocks);
    reader_->FreeData(blocks);
    EXPECT_EQ(reader_->GetAllSymbolDefinitions(XFER_FORMAT_GT3D, &count, &blocks), XFER_OK);
    EXPECT_EQ(count, 0); // the converter makes no symbol definitions
    reader_->FreeData(blocks);

    AcadBlockSelector by_name{-1, {}, "B1"}, by_place{1, {}, ""}, missing{-1, {}, "b1"};
    void *block = nullptr;
    ASSERT_EQ(reader_->GetSymbolDefinition(XFER_FORMAT_NATIVE, &by_name, &block), XFER_OK);
    EXPECT_NE(static_cast<AdBlock *>(block)->entities, nullptr);
    reader_->FreeGraphics(XFER_FORMAT_NATIVE, 1, &block);
    ASSERT_EQ(reader_->GetSymbolDefinition(XFER_FORMAT_NATIVE, &by_place, &block), XFER_OK);
    EXPECT_STREQ(static_cast<AdBlock *>(block)->name, "$Paper_Space");
    reader_->FreeGraphics(XFER_FORMAT_NATIVE, 1, &block);
    EXPECT_EQ(reader_->GetSymbolDefinition(XFER_FORMAT_NATIVE, &missing, &block), XFER_READ_ERROR);
    EXPECT_EQ(reader_->GetSymbolDefinition(XFER_FORMAT_GT3D, &by_name, &block), XFER_FAILED);

    // Closed, the file is opened for the occasion.
    reader_->CloseFile();
    XferRecords again(reader_.get(), XFER_FORMAT_NATIVE);
    EXPECT_EQ(again.count, 9);
    ASSERT_EQ(reader_->GetSymbolDefinition(XFER_FORMAT_NATIVE, &by_name, &block), XFER_OK);
    reader_->FreeGraphics(XFER_FORMAT_NATIVE, 1, &block);
    int total = 0;
    EXPECT_EQ(reader_->GetAllGraphics(XFER_FORMAT_GT3D, &total, &blocks), XFER_READ_ERROR);
}

TEST(AcadReader, FilesAndFormatsItRefuses) {
    DwgTempFiles temp;
    com_ptr<IZReadData> reader = xfer_reader(CLSID_ZReadAcad);
    int count = 0;
    void **records = nullptr;
    EXPECT_EQ(reader->GetAllGraphics(XFER_FORMAT_GT3D, &count, &records), XFER_READ_ERROR);
    EXPECT_EQ(reader->GetNextGraphics(XFER_FORMAT_GT3D, &count, &records), XFER_READ_ERROR);
    EXPECT_EQ(reader->OpenFile("/no/such.dxf"), XFER_NO_FILE);
    std::string binary = temp.add("binary.dwg");
    dwg_put_text(binary, "AC1009\x01\x02");
    EXPECT_EQ(reader->OpenFile(binary.c_str()), XFER_NOT_OPENED);
    const char *name = nullptr;
    reader->GetFileName(&name);
    EXPECT_STREQ(name, "");
    std::string path = temp.add("formats.dxf");
    dwg_put_text(path, drawing_text({}, 1));
    ASSERT_EQ(reader->OpenFile(path.c_str()), XFER_OK);
    EXPECT_EQ(reader->GetAllGraphics(XFER_FORMAT_ACIS, &count, &records), XFER_FAILED);
    EXPECT_EQ(reader->SetGraphicsFilter(0), XFER_OK);
    EXPECT_EQ(reader->SetView(nullptr), XFER_OK);
}

// ---- The writer ----

namespace {

// The range of a drawing's global data, for the writer.
GlobalDataRecord range_record(double low_x, double low_y, double high_x, double high_y) {
    GlobalDataRecord g{};
    const double r[6] = {low_x, low_y, 0, high_x, high_y, 0};
    std::memcpy(g.range, r, sizeof r);
    return g;
}

void *entity_number(std::intptr_t n) { return reinterpret_cast<void *>(n); }

} // namespace

TEST_F(AcadDrawing, RecordsWrittenAsADxfOfVersion102) {
    XferRecords all(reader_.get(), XFER_FORMAT_GT3D);
    ASSERT_EQ(all.count, 7);
    std::string out = temp_.add("OUT.DXF");
    com_ptr<IZWriteData> writer = xfer_writer(CLSID_ZWriteAcad);
    clear_converter_log();
    ASSERT_EQ(writer->OpenFile(out.c_str(), 0, nullptr), XFER_OK);
    GlobalDataRecord global = range_record(-1, -2, 11, 6);
    EXPECT_EQ(writer->PutGlobalData(XFER_FORMAT_GT3D, &global, nullptr), XFER_OK);
    EXPECT_EQ(writer->PutGraphics(XFER_FORMAT_GT3D, all.count, all.records, nullptr, 0), XFER_OK);
    EXPECT_EQ(writer->CloseFile(), 1);
    std::vector<std::string> log = converter_log();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], "ADInitializeGlobals 1");
    EXPECT_EQ(log[1], "ADSetSymbologyMapFile 5");
    EXPECT_EQ(log[2], "ADSetHeader ac1009");

    nlohmann::json listing = dwg_listing(out);
    ASSERT_FALSE(listing.is_null()) << dwg_file_text(out);
    EXPECT_EQ(listing["version"], "ac1009");
    EXPECT_EQ(listing["header_version"], "ac1009");
    EXPECT_EQ(listing["errors"], nlohmann::json::array()) << listing["errors"];
    // The default tables: a viewport, two linetypes, two layers, a text style.
    auto has = [&](const char *list, const char *name) {
        for (const auto &n : listing[list])
            if (strcasecmp(n.get<std::string>().c_str(), name) == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(has("vports", "*ACTIVE"));
    EXPECT_TRUE(has("linetypes", "CONTINUOUS"));
    EXPECT_TRUE(has("linetypes", "DASHED"));
    EXPECT_TRUE(has("layers", "0"));
    EXPECT_TRUE(has("layers", "1"));
    EXPECT_TRUE(has("styles", "STANDARD"));
    std::string text = dwg_file_text(out);
    EXPECT_NE(text.find("$EXTMIN\n 10\n-1.0\n 20\n-2.0\n"), std::string::npos);
    EXPECT_NE(text.find("$VIEWCTR\n 10\n5.0\n 20\n2.0\n"), std::string::npos);
    EXPECT_NE(text.find("$VIEWSIZE\n 40\n8.0\n"), std::string::npos);
    ASSERT_EQ(listing["entities"].size(), 7u);
    EXPECT_EQ(listing["entities"][6]["type"], "POINT");
}

TEST_F(AcadDrawing, ARoundTripKeepsKindsLayersAndCoordinates) {
    XferRecords all(reader_.get(), XFER_FORMAT_GT3D);
    void *data = nullptr;
    ASSERT_EQ(reader_->GetGlobalData(XFER_FORMAT_GT3D, &data), XFER_OK);
    std::string out = temp_.add("trip.dxf");
    com_ptr<IZWriteData> writer = xfer_writer(CLSID_ZWriteAcad);
    ASSERT_EQ(writer->OpenFile(out.c_str(), 0, nullptr), XFER_OK);
    // With the reader's native tables the converter names levels after the drawing's layers.
    EXPECT_EQ(writer->PutGlobalData(XFER_FORMAT_GT3D | XFER_FORMAT_COPY, static_cast<GlobalDataRecord *>(data),
                                    reader_.get()),
              XFER_OK);
    reader_->FreeData(data);
    EXPECT_EQ(writer->PutGraphics(XFER_FORMAT_GT3D, all.count, all.records, nullptr, 0), XFER_OK);
    EXPECT_EQ(writer->CloseFile(), 1);

    nlohmann::json original = dwg_listing(path_), copy = dwg_listing(out);
    ASSERT_FALSE(copy.is_null()) << dwg_file_text(out);
    nlohmann::json kept = nlohmann::json::array();
    for (auto e : original["entities"])
        if (e["type"] != "TEXT" && e["type"] != "INSERT") {
            e.erase("linetype");
            kept.push_back(e);
        }
    for (auto &e : copy["entities"])
        e.erase("linetype");
    ASSERT_EQ(copy["entities"].size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const auto &a = kept[i], &b = copy["entities"][i];
        EXPECT_EQ(a["type"], b["type"]) << i;
        EXPECT_EQ(a["layer"], b["layer"]) << i;
        ASSERT_EQ(a["points"].size(), b["points"].size()) << i;
        for (std::size_t p = 0; p < a["points"].size(); ++p)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(a["points"][p][c].get<double>(), b["points"][p][c].get<double>(), 1e-9) << i;
        if (a.contains("radius")) {
            EXPECT_NEAR(a["radius"].get<double>(), b["radius"].get<double>(), 1e-9) << i;
        }
        if (a.contains("angles")) {
            for (int k = 0; k < 2; ++k)
                EXPECT_NEAR(a["angles"][k].get<double>(), b["angles"][k].get<double>(), 1e-9) << i;
        }
        if (a.contains("closed")) {
            EXPECT_EQ(a["closed"], b["closed"]) << i;
        }
    }
}

TEST_F(AcadDrawing, ANativeCopyTranslatesTheReferences) {
    // The source names its linetype in another case: the copy names BYBLOCK from its index.
    std::string source = temp_.add("byblock.dxf"), out = temp_.add("native.dxf");
    std::string text = dwg_file_text(path_);
    std::size_t at = text.find("  6\nBYBLOCK\n");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 12, "  6\nByBlock\n");
    dwg_put_text(source, text);
    ASSERT_EQ(reader_->OpenFile(source.c_str()), XFER_OK);
    int total = 0;
    ASSERT_EQ(reader_->GetTotalNumberOfElements(&total), XFER_OK);
    std::vector<void *> numbers;
    for (int n = 1; n <= total; ++n)
        numbers.push_back(entity_number(n));
    numbers.push_back(entity_number(99)); // no such entity: passed over

    com_ptr<IZWriteData> writer = xfer_writer(CLSID_ZWriteAcad);
    ASSERT_EQ(writer->OpenFile(out.c_str(), 102, nullptr), XFER_OK);
    EXPECT_EQ(writer->PutGraphics(XFER_FORMAT_NATIVE, 1, numbers.data(), nullptr, 0), XFER_BAD_FILTER); // no reader
    EXPECT_EQ(writer->PutGlobalData(XFER_FORMAT_COPY, nullptr, reader_.get()), XFER_OK);
    EXPECT_EQ(writer->PutSymbolDefinitions(XFER_FORMAT_COPY, 0, nullptr, reader_.get(), 0), XFER_OK);
    EXPECT_EQ(
        writer->PutGraphics(XFER_FORMAT_NATIVE, static_cast<int>(numbers.size()), numbers.data(), reader_.get(), 0),
        XFER_OK);
    EXPECT_EQ(writer->CloseFile(), 1);

    std::string written = dwg_file_text(out);
    EXPECT_NE(written.find("  6\nBYBLOCK\n"), std::string::npos);
    EXPECT_EQ(written.find("ByBlock"), std::string::npos);
    nlohmann::json original = dwg_listing(path_), copy = dwg_listing(out);
    ASSERT_FALSE(copy.is_null()) << written;
    EXPECT_EQ(copy["entities"], original["entities"]);
    EXPECT_EQ(copy["blocks"], original["blocks"]);
}

TEST(AcadWriter, AnonymousDimensionBlocksTakeTheirPlace) {
    DwgTempFiles temp;
    std::string source = temp.add("blocks.dxf"), out = temp.add("blocks_out.dxf");
    dwg_put_text(source, drawing_text({"A", "B", "C", "D", "*D", "*DX"}, 1));
    com_ptr<IZReadData> reader = xfer_reader(CLSID_ZReadAcad);
    ASSERT_EQ(reader->OpenFile(source.c_str()), XFER_OK);
    com_ptr<IZWriteData> writer = xfer_writer(CLSID_ZWriteAcad);
    ASSERT_EQ(writer->OpenFile(out.c_str(), 0, nullptr), XFER_OK);
    clear_converter_log();
    EXPECT_EQ(writer->PutSymbolDefinitions(XFER_FORMAT_COPY, 0, nullptr, reader.get(), 0), XFER_OK);
    EXPECT_EQ(writer->CloseFile(), 1);
    std::vector<std::string> log = converter_log();
    ASSERT_GE(log.size(), 7u);
    EXPECT_EQ(log[4], "ADAddBlocks 0 4 *D4");
    EXPECT_EQ(log[5], "ADAddBlocks 0 5 *DX");
    EXPECT_EQ(log[6], "ADGetAllBlocks 6");
    nlohmann::json listing = dwg_listing(out);
    ASSERT_FALSE(listing.is_null()) << dwg_file_text(out);
    std::vector<std::string> names;
    for (const auto &b : listing["blocks"])
        names.push_back(b["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "D", "*D4", "*DX"}));
}

TEST_F(AcadDrawing, ASeedGivesTheHeaderAndTheTables) {
    std::string seed = temp_.add("seed.dxf"), out = temp_.add("seeded.dxf");
    ASSERT_TRUE(dwg_make_drawing(seed, 4));
    com_ptr<IZWriteData> writer = xfer_writer(CLSID_ZWriteAcad);
    ASSERT_EQ(writer->OpenFile(out.c_str(), 0, seed.c_str()), XFER_OK);
    clear_converter_log();
    GlobalDataRecord global = range_record(0, 0, 1, 1);
    EXPECT_EQ(writer->PutGlobalData(XFER_FORMAT_GT3D, &global, nullptr), XFER_OK);
    std::vector<void *> numbers = {entity_number(9)};
    EXPECT_EQ(writer->PutGraphics(XFER_FORMAT_NATIVE, 1, numbers.data(), nullptr, 0), XFER_OK); // from the seed
    EXPECT_EQ(writer->CloseFile(), 1);
    std::vector<std::string> log = converter_log();
    EXPECT_NE(std::find(log.begin(), log.end(), "ADAddTable 3 4 0"), log.end());
    nlohmann::json listing = dwg_listing(out);
    ASSERT_FALSE(listing.is_null());
    EXPECT_EQ(listing["lunits"], 4);
    ASSERT_EQ(listing["entities"].size(), 1u);
    EXPECT_EQ(listing["entities"][0]["type"], "POINT");
}

TEST(AcadWriter, CopiesAndOutputsItRefuses) {
    DwgTempFiles temp;
    std::string a = temp.add("a.dxf"), b = temp.add("b.dxf");
    dwg_put_text(a, drawing_text({}, 1));
    com_ptr<IZWriteData> writer = xfer_writer(CLSID_ZWriteAcad);
    std::string a_text = dwg_file_text(a);
    void *paths[2] = {const_cast<char *>(a.c_str()), const_cast<char *>(b.c_str())};
    EXPECT_EQ(writer->PutGraphics(XFER_FORMAT_COPY, 2, paths, nullptr, 0), XFER_OK);
    EXPECT_EQ(dwg_file_text(b), a_text);
    // Onto itself a copy would empty the file: refused.
    void *same[2] = {paths[0], paths[0]};
    EXPECT_EQ(writer->PutGraphics(XFER_FORMAT_COPY, 2, same, nullptr, 0), XFER_FAILED);
    EXPECT_EQ(dwg_file_text(a), a_text);
    EXPECT_EQ(writer->PutGraphics(XFER_FORMAT_COPY, 1, paths, nullptr, 0), XFER_FAILED);

    GlobalDataRecord global = range_record(0, 0, 1, 1);
    EXPECT_EQ(writer->PutGlobalData(XFER_FORMAT_GT3D, &global, nullptr), XFER_FAILED); // no output
    EXPECT_EQ(writer->PutGraphics(XFER_FORMAT_GT3D, 0, nullptr, nullptr, 0), XFER_FAILED);
    EXPECT_EQ(writer->OpenFile(temp.add("out.dwg").c_str(), 0, nullptr), XFER_NOT_OPENED); // version 12
    EXPECT_EQ(writer->OpenFile("/no/such/dir/out.dxf", 0, nullptr), XFER_NOT_OPENED);
    std::string out = temp.add("out.dxf");
    ASSERT_EQ(writer->OpenFile(out.c_str(), 0, nullptr), XFER_OK);
    EXPECT_EQ(writer->PutGlobalData(XFER_FORMAT_ACIS, &global, nullptr), XFER_FAILED);
    EXPECT_EQ(writer->PutGlobalData(XFER_FORMAT_GT3D, nullptr, nullptr), XFER_FAILED);
    EXPECT_EQ(writer->PutGraphics(XFER_FORMAT_ACIS, 0, nullptr, nullptr, 0), XFER_FAILED);
    EXPECT_EQ(writer->CloseFile(), 1);
    TempFile missing("missing.ini", "[Options]\nDlls=libadconv.so\n");
    ASSERT_EQ(writer->SetConfigurationFile(missing.path()), 1);
    EXPECT_EQ(writer->OpenFile(out.c_str(), 0, nullptr), XFER_NO_CONFIG); // no entity map
}
