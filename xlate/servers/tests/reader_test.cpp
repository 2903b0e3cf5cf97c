// The design-file reader through dgnxfer, created by class identifier: opening, units, views,
// global data, graphics with graphic groups, native elements, estimates, logging and the
// answers for what it does not do.
#include "xlate/conv/tests/conv_test.h"
#include "xlate/servers/tests/xfer_test.h"

#include <unistd.h>

#include <cstdlib>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char *TEST_CONVERTER = "libxfer_testconv.so";

std::string config_3d() { return xfer_directory() + "DGNGT3D.INI"; }

std::unique_ptr<TelvElement> grouped(std::unique_ptr<TelvElement> e, std::uint16_t group) {
    telv_put<std::uint16_t>(e.get(), TELV_GROUP, group);
    return e;
}

// The records of the output, by kind name, in order.
std::vector<GTypeKind> kinds(const XferRecords &r) {
    std::vector<GTypeKind> out;
    for (int i = 0; i < r.count; ++i)
        out.push_back(r[i]->kind);
    return out;
}

std::string group_name(const GType *g) {
    std::string name;
    for (const char16_t *n = static_cast<GGroupHeader *>(g->geometry)->name; *n; ++n)
        name += static_cast<char>(*n);
    return name;
}

class Reader : public DgnTest {
  protected:
    void SetUp() override {
        DgnTest::SetUp();
        reader_ = xfer_reader();
        ASSERT_TRUE(reader_);
        reader_->StartLogging(log_.writer());
    }
    void TearDown() override {
        reader_->StopLogging();
        reader_->CloseFile();
        reader_ = nullptr;
        DgnTest::TearDown();
    }
    // Opens the file with the configuration (the 3D one by default).
    int open(const std::string &path, const std::string &config = config_3d()) {
        EXPECT_EQ(reader_->SetConfigurationFile(config.c_str()), 1);
        return reader_->OpenFile(path.c_str());
    }
    com_ptr<IZReadData> reader_;
    LogPipe log_;
};

} // namespace

TEST_F(Reader, NothingWithoutAnOpenFile) {
    int count = -1;
    void **records = reinterpret_cast<void **>(8);
    EXPECT_EQ(reader_->GetAllGraphics(0x200, &count, &records), XFER_FAILED);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(records, nullptr);
    EXPECT_EQ(reader_->GetTotalNumberOfElements(&count), XFER_FAILED);
    void *data = nullptr;
    EXPECT_EQ(reader_->GetGlobalData(0x200, &data), XFER_FAILED);
    std::string logged = log_.drain();
    EXPECT_NE(logged.find("Error (ZReadDgn::ImpIZReadData::GetAllGraphics) : No current input file\n"),
              std::string::npos);
    EXPECT_EQ(reader_->CloseFile(), 1);
}

TEST_F(Reader, OpeningRefusesWhatItCannotRead) {
    EXPECT_EQ(reader_->OpenFile("/no/such/file.dgn"), XFER_NO_FILE);
    std::string long_name = dgn_temp(std::string(300, 'x'));
    EXPECT_EQ(reader_->SetConfigurationFile("/no/such.ini"), 0);
    std::string logged = log_.drain();
    EXPECT_NE(logged.find("Error: File /no/such/file.dgn does not exist or does not have read permission\n"),
              std::string::npos);
    EXPECT_NE(logged.find("Error: File /no/such.ini not opened\n"), std::string::npos);
    // A readable file that is no design file.
    TempFile text("plain.txt", "not a design file\n");
    EXPECT_EQ(open(text.path()), XFER_NOT_OPENED);
    EXPECT_NE(log_.drain().find("is an invalid Microstation file and cannot be translated"), std::string::npos);
    const char *name = reinterpret_cast<const char *>(8);
    EXPECT_EQ(reader_->GetFileName(&name), XFER_OK);
    EXPECT_STREQ(name, ""); // a failed open keeps no input path
    // A configuration without an entity map.
    TempFile bare("bare.ini", "[Options]\nDlls=libdgnconv3.so\n");
    auto line = conv_line_element({0, 0, 0, 10, 10, 10});
    std::string path = xfer_design_file(files_, {line.get()});
    EXPECT_EQ(open(path, bare.path()), XFER_NO_CONFIG);
    EXPECT_NE(log_.drain().find("Configuration file not loaded"), std::string::npos);
}

TEST_F(Reader, AFileWithoutElementsHasTheOriginForItsRange) {
    for (int dimension : {2, 3}) {
        ASSERT_EQ(open(dgn_seed(dimension)), XFER_OK);
        for (DWORD format : {DWORD{XFER_FORMAT_GT2D}, DWORD{XFER_FORMAT_GT3D}}) {
            void *data = nullptr;
            ASSERT_EQ(reader_->GetGlobalData(format, &data), XFER_OK);
            const auto *global = static_cast<const GlobalDataRecord *>(data);
            for (double v : global->range)
                EXPECT_EQ(v, 0.0) << dimension << " " << format;
            reader_->FreeData(data);
        }
        reader_->CloseFile();
    }
}

TEST_F(Reader, AFileTooLargeToHoldIsRefusedNotRead) {
    const test_dir dir("xfer-large-");
    std::string path = dir.file("huge.dgn");
    dgn_put_file(path, dgn_file_bytes(dgn_seed(3)));
    ASSERT_EQ(truncate(path.c_str(), off_t{3} << 30), 0); // a hole: no disk taken
    EXPECT_EQ(open(path), XFER_NOT_OPENED);
    EXPECT_NE(log_.drain().find("huge.dgn is an invalid Microstation file and cannot be translated"),
              std::string::npos);
}

TEST_F(Reader, WithoutAConfigurationNoFileIsOpened) {
    // DGNGT2D.INI lies beside the server, but only SetView falls back to it.
    auto line = conv_line_element({0, 0, 0, 10, 10, 10});
    std::string path = xfer_design_file(files_, {line.get()});
    ASSERT_EQ(reader_->OpenFile(path.c_str()), XFER_NO_CONFIG);
    EXPECT_EQ(log_.drain(), "Error(ZReadDgn::ImpIZReadData::OpenFile):  Configuration file not loaded\n");
    int count = -1;
    EXPECT_EQ(reader_->GetTotalNumberOfElements(&count), XFER_FAILED);
    EXPECT_EQ(reader_->SetView(nullptr), XFER_OK);
    ASSERT_EQ(open(path, xfer_directory() + "DGNGT2D.INI"), XFER_OK);
    XferRecords r(reader_.get(), 0x100);
    EXPECT_EQ(r.status, XFER_OK);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0]->kind, GTypeKind::GLine2d);
}

TEST_F(Reader, GraphicGroupsEndTheOutput) {
    auto a = grouped(conv_line_element({0, 0, 0, 1000, 0, 0}, 3), 7);
    auto b = conv_line_element({0, 0, 0, 0, 1000, 0}, 4);
    auto c = grouped(conv_points_element(4, {0, 0, 0, 10, 0, 0, 10, 10, 0}, 5), 7);
    auto other = dgn_fresh(22, 6);                        // a point string: no entity-map row
    telv_put<std::uint16_t>(other.get(), TELV_WORDS, 16); // its header alone
    dgn_set_range(other.get(), {0, 0, 0, 1, 1, 1});
    auto d = grouped(conv_line_element({5, 5, 5, 6, 6, 6}), 9);
    std::string path = xfer_design_file(files_, {a.get(), b.get(), c.get(), other.get(), d.get()});
    ASSERT_EQ(open(path), XFER_OK);
    int elements = 0;
    ASSERT_EQ(reader_->GetTotalNumberOfElements(&elements), XFER_OK);
    EXPECT_EQ(elements, 3 + 5); // the seed's elements and ours
    XferRecords r(reader_.get(), 0x200);
    ASSERT_EQ(r.status, XFER_OK);
    ASSERT_EQ(kinds(r), (std::vector<GTypeKind>{GTypeKind::GLine, GTypeKind::GLine, GTypeKind::GLineString,
                                                GTypeKind::GLine, GTypeKind::GGroup, GTypeKind::GGroup}));
    for (int i = 0; i < r.count; ++i)
        EXPECT_EQ(r[i]->head.sequence, std::uint32_t(i + 1)); // their places in the output
    EXPECT_EQ(r[0]->level, 3);
    EXPECT_EQ(r[2]->level, 5);
    GType *seven = r[4];
    EXPECT_EQ(group_name(seven), "7");
    ASSERT_EQ(seven->headerCopyCount, 2);
    EXPECT_EQ(seven->headerCopies[0].sequence, 1u);
    EXPECT_EQ(seven->headerCopies[1].sequence, 3u);
    EXPECT_NE(r[0]->head.elementId, 0u); // members got identifiers
    EXPECT_EQ(seven->headerCopies[0].elementId, r[0]->head.elementId);
    EXPECT_EQ(r[1]->head.elementId, 0u);
    EXPECT_EQ(group_name(r[5]), "9");
    std::string logged = log_.drain();
    // A type without a row: the converter says so (30), the reader too (20), and reading goes on.
    EXPECT_NE(logged.find("Error: No converter for TELV_POINTSTRING in the entity map\n"), std::string::npos);
    EXPECT_NE(logged.find("Error:  Could not convert element (Type TELV_POINTSTRING) to GTypes\n"), std::string::npos);
    EXPECT_NE(logged.find("Processed MSTN entity type TELV_LINESTRING to 1 GType entities\n"), std::string::npos);
}

TEST_F(Reader, NativeElementsAndTheSeedsOwn) {
    auto line = conv_line_element({0, 0, 0, 1000, 0, 0});
    std::string path = xfer_design_file(files_, {line.get()});
    ASSERT_EQ(open(path), XFER_OK);
    XferRecords native(reader_.get(), 0x1000);
    ASSERT_EQ(native.status, XFER_OK);
    ASSERT_EQ(native.count, 4);
    auto *first = static_cast<TelvElement *>(native.records[0]);
    EXPECT_EQ(telv_type(first), 9); // the file's header elements are handed out natively
    EXPECT_EQ(telv_type(static_cast<TelvElement *>(native.records[3])), 3);
    XferRecords records(reader_.get(), 0x200);
    EXPECT_EQ(records.count, 1); // but never reach a converter
    void *header = nullptr;
    ASSERT_EQ(reader_->GetGlobalData(0x1000, &header), XFER_OK);
    EXPECT_EQ(std::memcmp(header, dgn_input_header(), DGN_HEADER_BYTES), 0);
    reader_->FreeData(header);
}

TEST_F(Reader, OtherFormatsAreRefused) {
    auto line = conv_line_element({0, 0, 0, 1000, 0, 0});
    std::string path = xfer_design_file(files_, {line.get()});
    ASSERT_EQ(open(path), XFER_OK);
    for (DWORD format : {0x400u, 0x800u, 0x4000u, 0x300u}) {
        XferRecords r(reader_.get(), format);
        EXPECT_EQ(r.status, XFER_FAILED) << format;
        EXPECT_EQ(r.count, 0);
        EXPECT_EQ(r.records, nullptr);
        void *data = reinterpret_cast<void *>(8);
        EXPECT_EQ(reader_->GetGlobalData(format, &data), XFER_FAILED);
        EXPECT_EQ(data, nullptr);
    }
    XferRecords high(reader_.get(), 0x10200); // the low 16 bits count
    EXPECT_EQ(high.status, XFER_OK);
    EXPECT_NE(log_.drain().find("Error(ZReadDgn::ImpIZReadData::GetAllGraphics):  Unsupported output format 1024\n"),
              std::string::npos);
    // What the reader does not offer answers so, and hands out nothing.
    int count = -1;
    void **records = reinterpret_cast<void **>(8);
    EXPECT_EQ(reader_->GetNextGraphics(0x200, &count, &records), XFER_FAILED);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(records, nullptr);
    EXPECT_EQ(reader_->GetGraphicsByNumber(0x200, 1, &count, &records), XFER_FAILED);
    EXPECT_EQ(reader_->GetAllSymbolDefinitions(0x200, &count, &records), XFER_OK);
    EXPECT_EQ(count, 0);
    void *definition = nullptr;
    EXPECT_EQ(reader_->GetSymbolDefinition(0x200, nullptr, &definition), XFER_READ_ERROR);
}

TEST_F(Reader, UnitsScaleRecordsAndGlobalData) {
    auto line = conv_line_element({0, 0, 0, 1000, 2000, 0});
    std::string feet = xfer_design_file(files_, {line.get()}, 3, "FT");
    ASSERT_EQ(open(feet), XFER_OK);
    void *data = nullptr;
    ASSERT_EQ(reader_->GetGlobalData(0x200, &data), XFER_OK);
    auto *global = static_cast<GlobalDataRecord *>(data);
    EXPECT_EQ(global->unitCode, 65u);
    const std::int32_t corner[3] = {1000, 2000, 0};
    Point3d master;
    dgn_points_to_master(1, corner, nullptr, &master.x);
    // The range is that of the records: master units times the foot in metres.
    EXPECT_NEAR(global->range[3], master.x * 0.3048, 1e-9);
    EXPECT_NEAR(global->range[4], master.y * 0.3048, 1e-9);
    reader_->FreeData(data);
    XferRecords r(reader_.get(), 0x200);
    ASSERT_EQ(r.count, 1);
    Point3d a{}, b{};
    int st;
    cl_line_end_points(static_cast<GLine *>(r[0]->geometry), &a, &b, &st);
    EXPECT_NEAR(b.x, master.x * 0.3048, 1e-9);
    reader_->CloseFile();
    // An unknown unit name takes "Read Default Units".
    std::string odd = xfer_design_file(files_, {line.get()}, 3, "QQ");
    TempFile ini("units.ini", "[Options]\nDlls=libdgnconv3.so\nRead Default Units=61\n[Entity Map]\n"
                              "TELV_LINE=GLine:0\n");
    ASSERT_EQ(open(odd, ini.path()), XFER_OK);
    ASSERT_EQ(reader_->GetGlobalData(0x100, &data), XFER_OK);
    EXPECT_EQ(static_cast<GlobalDataRecord *>(data)->unitCode, 61u);
    reader_->FreeData(data);
}

TEST_F(Reader, ATwoDimensionalFilesRecordsHaveZeroZWhateverItsZOrigin) {
    std::string path = files_.make("flat.dgn");
    DgnHeader header;
    ASSERT_EQ(dgn_create_output(dgn_seed(2).c_str(), path.c_str(), &header), 0);
    dgn_header_put<double>(&header, DGN_HDR_ORIGIN + 16, 2147483647.0);
    ASSERT_EQ(dgn_store_header(&header), 0);
    auto line = conv_line_element({0, 0, 0, 1000, 2000, 0});
    ASSERT_EQ(dgn_write_element(line.get(), 0), 0);
    ASSERT_EQ(dgn_write_header_and_finish(&header), 0);
    ASSERT_EQ(open(path), XFER_OK);
    void *data = nullptr;
    ASSERT_EQ(reader_->GetGlobalData(0x200, &data), XFER_OK);
    auto *global = static_cast<GlobalDataRecord *>(data);
    EXPECT_EQ(global->range[2], 0.0);
    EXPECT_EQ(global->range[5], 0.0);
    reader_->FreeData(data);
    XferRecords r(reader_.get(), 0x200);
    ASSERT_EQ(r.count, 1);
    ASSERT_EQ(r[0]->kind, GTypeKind::GLine);
    Point3d a{}, b{};
    int st;
    cl_line_end_points(static_cast<GLine *>(r[0]->geometry), &a, &b, &st);
    EXPECT_EQ(a.z, 0.0);
    EXPECT_EQ(b.z, 0.0);
    EXPECT_GT(b.y, 0.0);
}

TEST_F(Reader, ViewsMapTheRecords) {
    auto line = conv_line_element({0, 0, 0, 0, 0, 1000});
    std::string path = xfer_design_file(files_, {line.get()});
    ASSERT_EQ(open(path), XFER_OK);
    ViewRecord front{};
    front.type = XFER_VIEW_NAMED;
    front.named = 5;
    front.scale = 1;
    ASSERT_EQ(reader_->SetView(&front), XFER_OK);
    XferRecords r(reader_.get(), 0x200);
    ASSERT_EQ(r.count, 1);
    Point3d a{}, b{};
    int st;
    cl_line_end_points(static_cast<GLine *>(r[0]->geometry), &a, &b, &st);
    EXPECT_NEAR(b.y - a.y, 1000 / dgn_input_uors(), 1e-9); // up is the screen's up
    EXPECT_NEAR(b.z - a.z, 0, 1e-9);
    ViewRecord *view = nullptr;
    ASSERT_EQ(reader_->GetView(&view), 1);
    EXPECT_EQ(view->type, XFER_VIEW_MATRIX);
    EXPECT_NEAR(view->matrix[1][2], 1, 1e-12);
    EXPECT_EQ(view->scale, 1.0);
    reader_->FreeData(view);
    // The global range follows the view as the records do; the configured view is the identity.
    void *data = nullptr;
    ASSERT_EQ(reader_->GetGlobalData(0x200, &data), XFER_OK);
    auto *global = static_cast<GlobalDataRecord *>(data);
    EXPECT_NEAR(global->range[4] - global->range[1], 1000 / dgn_input_uors(), 1e-9);
    reader_->FreeData(data);
    ASSERT_EQ(reader_->SetView(nullptr), XFER_OK);
    ASSERT_EQ(reader_->GetGlobalData(0x200, &data), XFER_OK);
    global = static_cast<GlobalDataRecord *>(data);
    EXPECT_NEAR(global->range[5] - global->range[2], 1000 / dgn_input_uors(), 1e-9);
    reader_->FreeData(data);
}

TEST_F(Reader, FiltersAndEstimates) {
    EXPECT_EQ(reader_->SetGraphicsFilter(0), XFER_BAD_FILTER);
    EXPECT_NE(log_.drain().find("Error: Graphics filter is invalid\n"), std::string::npos);
    EXPECT_EQ(reader_->SetGraphicsFilter(1), XFER_OK);
    dgn_set_graphics_filter(0xFFFF);
    std::string big = files_.make("big.bin");
    dgn_put_file(big, std::vector<std::uint8_t>(720000, 0));
    struct Case {
        DWORD format;
        int status, estimate;
    } cases[] = {{0x100, 0, 10}, {0x200, 0, 11}, {0x1000, 0, 6}, {0x800, 10, -1}};
    for (const Case &c : cases) {
        int estimate = -1;
        EXPECT_EQ(reader_->GetEstimatedProcessingTimeOfGetAllGraphics(c.format, big.c_str(), &estimate), c.status);
        EXPECT_EQ(estimate, c.estimate);
    }
    int estimate = -1;
    EXPECT_EQ(reader_->GetEstimatedProcessingTimeOfGetAllGraphics(0x100, "/no/such.dgn", &estimate), XFER_FAILED);
    EXPECT_NE(log_.drain().find("Cannot open file /no/such.dgn"), std::string::npos);
}

TEST_F(Reader, ReadErrorsHandOutWhatWasRead) {
    auto a = conv_line_element({0, 0, 0, 1000, 0, 0});
    auto b = conv_points_element(4, {0, 0, 0, 10, 0, 0, 10, 10, 0});
    std::string path = xfer_design_file(files_, {a.get(), b.get()});
    // Claim more vertices than the line string's words hold: the library cannot read it.
    std::vector<std::uint8_t> bytes = dgn_file_bytes(path);
    std::size_t at = 0, size;
    int index = 0;
    while (dgn_stored_element(bytes, at, &size) == 0 && index++ < 4)
        at += size;
    ASSERT_EQ(bytes[at + 1] & 0x7F, 4);
    bytes[at + 36] = 200;
    dgn_put_file(path, bytes);
    ASSERT_EQ(open(path), XFER_OK);
    XferRecords r(reader_.get(), 0x200);
    EXPECT_EQ(r.status, XFER_READ_ERROR);
    EXPECT_EQ(r.count, 1);
    EXPECT_NE(log_.drain().find("Irrecoverable error when reading Microstation file"), std::string::npos);
}

TEST_F(Reader, ConvertersFaultsAreContained) {
    // Null slots are passed over, and a converter that leaves its outputs alone gives nothing.
    TempFile ini("faulty.ini",
                 std::string("[Options]\nDlls=") + TEST_CONVERTER + "\n[Entity Map]\nTELV_LINE=0:GC_Whatever\n");
    HMODULE converter = LoadLibraryA((xfer_directory() + TEST_CONVERTER).c_str());
    ASSERT_NE(converter, nullptr);
    auto calls = reinterpret_cast<void (*)(int *)>(GetProcAddress(converter, "TestConvCalls"));
    auto answer = reinterpret_cast<void (*)(int)>(GetProcAddress(converter, "TestConvStartAnswer"));
    int before[6], after[6];
    calls(before);
    auto line = conv_line_element({0, 0, 0, 1000, 0, 0}, 2);
    auto shape = conv_points_element(6, {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 0, 0});
    std::string path = xfer_design_file(files_, {line.get(), shape.get(), line.get()});
    ASSERT_EQ(open(path, ini.path()), XFER_OK);
    calls(after);
    EXPECT_EQ(after[0], before[0] + 1); // initialised
    EXPECT_EQ(after[2], before[2] + 1); // logging started, to our descriptor
    EXPECT_EQ(after[5], log_.writer());
    {
        XferRecords r(reader_.get(), 0x200);
        ASSERT_EQ(r.status, XFER_OK);
        ASSERT_EQ(r.count, 4);
        for (int i = 0; i < 4; ++i) {
            ASSERT_NE(r[i], nullptr);
            EXPECT_EQ(r[i]->head.sequence, std::uint32_t(i + 1));
        }
        EXPECT_NE(log_.drain().find("Could not convert element (Type TELV_SHAPE) to GTypes"), std::string::npos);
    }
    // Logging through the converter: its answers decide.
    answer(0);
    EXPECT_EQ(reader_->StartLogging(log_.writer()), XFER_FAILED);
    EXPECT_NE(log_.drain().find("Error: Cannot start logging in module"), std::string::npos);
    answer(1);
    EXPECT_EQ(reader_->StartLogging(log_.writer()), XFER_OK);
    EXPECT_EQ(reader_->StopLogging(), XFER_OK);
    EXPECT_EQ(reader_->CloseFile(), 1);
    calls(after);
    EXPECT_EQ(after[1], before[1] + 1); // reset when closed
    FreeLibrary(converter);
}

TEST(ReaderCreation, NeedsTheServersRegistration) {
    auto get = xfer_export<DllGetClassObjectFn>(CLSID_ZReadDgn, "DllGetClassObject");
    ASSERT_NE(get, nullptr);
    com_ptr<IClassFactory> factory;
    ASSERT_EQ(get(CLSID_ZReadDgn, IID_IClassFactory, factory.put_void()), S_OK);
    std::string empty = dgn_temp("empty.reg");
    std::ofstream(empty) << "";
    setenv("OMBRIX_REGISTRY", empty.c_str(), 1);
    void *made = reinterpret_cast<void *>(8);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IZReadData, &made), E_OUTOFMEMORY);
    EXPECT_EQ(made, nullptr);
    unsetenv("OMBRIX_REGISTRY");
    std::remove(empty.c_str());
    std::remove((empty + ".lock").c_str());
}
