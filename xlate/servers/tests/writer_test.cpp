// The design-file writer through dgnxfer, created by class identifier: opening from a seed,
// global data with units and origin, records through the converters, native elements of a
// reader, whole-file copies, graphic groups, and what GDAL lists of the output.
#include "xlate/conv/tests/conv_test.h"
#include "xlate/servers/tests/xfer_test.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

// The file name is appended as it stands, so xfer_directory() has to end with a separator.
std::string config_write() { return xfer_directory() + "GT3DDGN.INI"; }
std::string config_read() { return xfer_directory() + "DGNGT3D.INI"; }

// Records made for a test, released at the end.
class Records {
  public:
    Records() = default;
    // A copy would hold the same pointers, and both destructors would release the same records.
    Records(const Records &) = delete;
    ~Records() {
        for (void *r : records_)
            GTypeFree(static_cast<GType *>(r));
    }
    // The record stays owned by this object. The returned pointer is for changing level or
    // symbology before the record is put, and a caller must not release it or the geometry itself.
    GType *add(GTypeKind kind, void *geometry, int level = 0) {
        GType *r = gtype_new(kind, geometry);
        r->level = level;
        r->symbology.secondColorUnset = 1;
        r->symbology.symbologyCode = 13;
        records_.push_back(r);
        return r;
    }
    // The status is checked with EXPECT because the ASSERT macros need a function that returns
    // void. A failed construction is therefore reported and the record is still added.
    GType *line(const Point3d &a, const Point3d &b, int level = 0) {
        auto *l = static_cast<GLine *>(c2d_alloc(sizeof(GLine)));
        int status = CL_OK;
        cl_line_from_points(&a, &b, l, &status);
        EXPECT_EQ(status, CL_OK);
        return add(GTypeKind::GLine, l, level);
    }
    // A B-spline needs at least as many poles as its order: the five poles used below suffice for
    // order 4, a cubic.
    GType *bspline(const std::vector<Point3d> &poles, int order) {
        auto *c = static_cast<GBspCurve *>(c2d_alloc(sizeof(GBspCurve)));
        int status = CL_OK;
        cl_bspcurve_from_poles(poles.data(), nullptr, nullptr, static_cast<std::uint32_t>(poles.size()), 0, order, 0, c,
                               &status);
        EXPECT_EQ(status, CL_OK);
        return add(GTypeKind::GBspCurve, c);
    }
    // This points into the vector's own storage, so take it after the last add(), which may move
    // that storage. PutGraphics can change the records through it.
    void **array() { return records_.data(); }
    int count() const { return static_cast<int>(records_.size()); }

  private:
    std::vector<void *> records_;
};

// The same low and high serve x, y and z: the first three numbers of the range are its minimum
// corner, the last three its maximum. Unit 0 names no unit, which leaves the choice to the seed or
// the default.
GlobalDataRecord global_range(double low, double high, std::uint32_t unit = 0) {
    return GlobalDataRecord{{low, low, low, high, high, high}, unit, 0, nullptr};
}

// The far end b is fetched because cl_line_end_points gives both ends at once; only a is returned.
Point3d start_of(const GType *r) {
    Point3d a{}, b{};
    int status = CL_OK;
    cl_line_end_points(static_cast<const GLine *>(r->geometry), &a, &b, &status);
    return a;
}

// The output opened as the input of the test's own design-file library; its header block.
const DgnHeader *open_output(const std::string &path) {
    // The library keeps its open input as shared state, without a handle. Callers read what they
    // need from the header and then call dgn_close_input() before another file is opened.
    EXPECT_EQ(dgn_open_input(path.c_str()), 0);
    return dgn_input_header();
}

// The elements of a file after its seed's, as the test's own library reads them.
std::vector<std::unique_ptr<TelvElement>> elements_after_seed(const std::string &path, int seed_elements) {
    // The index i counts from 0, so with seed_elements 3 the elements 0, 1 and 2 are read and
    // dropped and element 3 is the first one kept. File order is preserved, which lets tests match
    // results to records by position.
    std::vector<std::unique_ptr<TelvElement>> out;
    EXPECT_EQ(dgn_open_input(path.c_str()), 0);
    for (int i = 0;; ++i) {
        // A new object for each read, since a kept one is moved into the result and has to outlast
        // the closing of the input.
        auto e = std::make_unique<TelvElement>();
        // Any nonzero answer ends the loop, so the end of the file and a failed read look alike
        // here. The callers therefore check the number of elements they get back.
        if (dgn_read_element(e.get(), 0) != 0)
            break;
        if (i >= seed_elements)
            out.push_back(std::move(e));
    }
    dgn_close_input();
    return out;
}

// Fixture with one writer per test, logging into a pipe that the tests drain. The calls go in the
// order SetConfigurationFile, OpenFile, PutGlobalData, PutGraphics, CloseFile; SetView may come
// before the opening.
class Writer : public DgnTest {
  protected:
    // Logging starts before any configuration or opening, so that the messages of a refused
    // OpenFile reach the pipe too.
    void SetUp() override {
        DgnTest::SetUp();
        writer_ = xfer_writer();
        ASSERT_TRUE(writer_);
        writer_->StartLogging(log_.writer());
    }
    // This also runs after a failed ASSERT in a test body, when the output may still be open.
    // After a test that closed it already, the second CloseFile finds nothing open and its answer
    // is ignored.
    void TearDown() override {
        writer_->StopLogging();
        writer_->CloseFile();
        // Released here and not by the member's destructor: members are destroyed in reverse
        // order, so log_ would go before the writer that logs into it.
        writer_ = nullptr;
        DgnTest::TearDown();
    }
    // The status of OpenFile is returned unchecked because some tests expect a refusal. With a
    // null seed the writer uses the one its configuration names.
    int open(const std::string &out, const char *seed = nullptr, const std::string &config = config_write()) {
        EXPECT_EQ(writer_->SetConfigurationFile(config.c_str()), 1);
        return writer_->OpenFile(out.c_str(), 0, seed);
    }
    // Opens the output from GDAL's 3D seed (metres) and puts global data of a small range.
    void start(const std::string &out, const char *seed = nullptr) {
        // The global data must follow the opening and precede any graphics; a PutGraphics in
        // between is refused.
        ASSERT_EQ(open(out, seed), XFER_OK);
        GlobalDataRecord g = global_range(-100, 100);
        ASSERT_EQ(writer_->PutGlobalData(XFER_FORMAT_GT3D, &g, nullptr), XFER_OK);
    }
    com_ptr<IZWriteData> writer_;
    LogPipe log_;
};

} // namespace

// Each refusal must show in three places: the status, the logged message, and a CloseFile that
// answers 0 because no output was opened.
TEST_F(Writer, OpeningRefusesWhatItCannotUse) {
    std::string out = files_.make("refused.dgn");
    // This configuration has no entity map and fails there. The next one has a map but no seed
    // file, so it gets one step further before it is refused.
    TempFile bare("bare.ini", "[Options]\nDlls=libdgnconv3.so\n");
    TempFile seedless("seedless.ini", "[Options]\nDlls=libdgnconv3.so\n[Entity Map]\nGLine=TELV_LINE:0\n");
    TempFile text("plain.txt", "not a design file\n");
    // A null seed means that the configuration must supply one. The message may be just the
    // beginning of what is logged, as in the last case, because it is searched for as a substring.
    struct Case {
        const char *output;
        std::string config;
        const char *seed;
        int status;
        const char *message;
    } cases[] = {
        {nullptr, config_write(), nullptr, XFER_NOT_OPENED,
         "FATAL(ZWriteDgn::ImpIZWriteData::OpenFile): Output file name not specified..Translation aborted"},
        {"", bare.path(), nullptr, XFER_NO_CONFIG,
         "Error (ZWriteDgn::ImpIZWriteData::OpenFile): Cannot load entity map from configuration file\n"},
        {"", seedless.path(), nullptr, XFER_NOT_OPENED, "No seed file specified...Translation aborted\n"},
        {"", config_write(), "/no/such/seed.dgn", XFER_NOT_OPENED,
         "Seed file /no/such/seed.dgn does not exist or does not have read permission\n"},
        {"/no/such/directory/out.dgn", config_write(), nullptr, XFER_NO_FILE,
         "Cannot open output TELV file (/no/such/directory/out.dgn)\n"},
        {"", config_write(), text.path(), XFER_NO_FILE, "Cannot open output TELV file"},
    };
    for (const Case &c : cases) {
        // A null output is passed on as null, so that the missing name itself is tested. An output
        // without a first character stands for the usable path in out; any other is used as
        // written.
        const char *path = c.output && !c.output[0] ? out.c_str() : c.output;
        // One writer serves all cases, so each sets its configuration anew. The bare one must be
        // refused even though the full one was loaded just before it.
        EXPECT_EQ(writer_->SetConfigurationFile(c.config.c_str()), 1);
        EXPECT_EQ(writer_->OpenFile(path, 0, c.seed), c.status) << c.message;
        EXPECT_NE(log_.drain().find(c.message), std::string::npos) << c.message;
        EXPECT_EQ(writer_->CloseFile(), 0); // nothing was opened
    }
    // The 300 letters alone exceed the limit of 260, whatever directory precedes them. The writer
    // still holds the full configuration of the last case, so the length is what stops the
    // opening.
    std::string long_name = dgn_temp(std::string(300, 'x'));
    EXPECT_EQ(writer_->OpenFile(long_name.c_str(), 0, nullptr), XFER_NOT_OPENED);
    EXPECT_NE(log_.drain().find("(greater than 260 characters)"), std::string::npos);
    // Without a configuration file.
    com_ptr<IZWriteData> fresh = xfer_writer();
    // writer_ already has a configuration, so a new writer is needed. Logging is set up for each
    // writer separately, hence the second StartLogging on the same pipe.
    fresh->StartLogging(log_.writer());
    EXPECT_EQ(fresh->OpenFile(out.c_str(), 0, nullptr), XFER_NO_CONFIG);
    EXPECT_NE(log_.drain().find("Error(ZWriteDgn::ImpIZWriteData::OpenFile):  Configuration file not loaded\n"),
              std::string::npos);
}

TEST_F(Writer, ASeedWithoutADirectoryIsFoundBesideTheServer) {
    // The file goes into the server's own directory and not among the temporary files, so the
    // process number keeps parallel runs from sharing a name.
    std::string name = "writer_seed." + std::to_string(getpid()) + ".dgn";
    std::string beside = xfer_directory() + name;
    dgn_put_file(beside, dgn_file_bytes(dgn_seed(3)));
    std::string out = files_.make("beside.dgn");
    // EXPECT and not ASSERT, so that a failure still reaches the removal of the seed below.
    EXPECT_EQ(open(out, name.c_str()), XFER_OK);
    EXPECT_EQ(writer_->CloseFile(), 1);
    std::remove(beside.c_str());
    // Neither global data nor graphics were put, so the output must be a plain copy of the seed,
    // compared as far as dgn_through_end_word keeps it.
    EXPECT_EQ(dgn_file_bytes(out), dgn_through_end_word(dgn_file_bytes(dgn_seed(3))));
}

// Walks the writer through its states with one record: no output, output without global data, null
// global data, then accepted. After that, a format other than that of the global data and an empty
// array are both refused.
TEST_F(Writer, GraphicsNeedGlobalDataFirst) {
    std::string out = files_.make("first.dgn");
    Records records;
    records.line({0, 0, 0}, {1, 2, 3}, 4);
    EXPECT_EQ(writer_->PutGraphics(0x200, records.count(), records.array(), nullptr, 0), XFER_FAILED);
    EXPECT_NE(log_.drain().find("Output file name not specified"), std::string::npos);
    ASSERT_EQ(open(out), XFER_OK);
    EXPECT_EQ(writer_->PutGraphics(0x200, records.count(), records.array(), nullptr, 0), XFER_FAILED);
    EXPECT_NE(log_.drain().find("Error(ZWriteDgn::ImpIZWriteData::PutGraphics): No global data"), std::string::npos);
    EXPECT_EQ(writer_->PutGlobalData(0x200, nullptr, nullptr), XFER_FAILED);
    GlobalDataRecord g = global_range(-10, 10);
    ASSERT_EQ(writer_->PutGlobalData(0x200, &g, nullptr), XFER_OK);
    EXPECT_EQ(writer_->PutGraphics(0x200, records.count(), records.array(), nullptr, 0), XFER_OK);
    EXPECT_EQ(writer_->PutGraphics(0x400, records.count(), records.array(), nullptr, 0), XFER_FAILED);
    EXPECT_EQ(writer_->PutGraphics(0x200, 0, nullptr, nullptr, 0), XFER_FAILED);
    EXPECT_EQ(writer_->CloseFile(), 1);
    // The record was passed in four calls and accepted in one, so the refused calls left nothing
    // behind in the count.
    EXPECT_NE(log_.drain().find("Processed type GLine to 1 TELV entities\n"), std::string::npos);

    // The reader gives the line back.
    com_ptr<IZReadData> reader = xfer_reader();
    ASSERT_EQ(reader->SetConfigurationFile(config_read().c_str()), 1);
    ASSERT_EQ(reader->OpenFile(out.c_str()), XFER_OK);
    XferRecords r(reader.get(), 0x200);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0]->kind, GTypeKind::GLine);
    EXPECT_EQ(r[0]->level, 4);
    Point3d s = start_of(r[0]);
    // Coordinates are stored as whole positional units. At 1,000 units per metre, 1e-3 is one such
    // unit.
    EXPECT_NEAR(s.x, 0, 1e-3);
    reader->CloseFile();
}

TEST_F(Writer, RangesBeyondTheCoordinatesMoveTheOrigin) {
    std::string out = files_.make("origin.dgn");
    ASSERT_EQ(open(out), XFER_OK);
    // GDAL's 3D seed has 1,000 positional units per metre.
    GlobalDataRecord wide{{0, 0, 0, 5.0e6, 1, 1}, 0, 0, nullptr};
    // 5,000,000 m are 5,000,000,000 positional units, more than the 4,294,967,296 values of a
    // 32-bit coordinate, so no origin can make the range fit. The output stays open and takes the
    // next global data.
    EXPECT_EQ(writer_->PutGlobalData(0x200, &wide, nullptr), XFER_OUT_OF_RANGE);
    // 3,000,000 m are 3,000,000,000 units: beyond the largest signed 32-bit value, 2,147,483,647,
    // yet narrow enough to fit once the origin moves to the middle of the range.
    GlobalDataRecord far{{0, 0, 0, 3.0e6, 1, 1}, 0, 0, nullptr};
    ASSERT_EQ(writer_->PutGlobalData(0x200, &far, nullptr), XFER_OK);
    Records records;
    records.line({2.9e6, 0, 0}, {3.0e6, 1, 1});
    ASSERT_EQ(writer_->PutGraphics(0x200, records.count(), records.array(), nullptr, 0), XFER_OK);
    ASSERT_EQ(writer_->CloseFile(), 1);
    const DgnHeader *h = open_output(out);
    ASSERT_NE(h, nullptr);
    // The stored origin is the negated middle of the range in positional units. In x the middle of
    // 0 to 3,000,000,000 gives -1.5e9; in y, 0 to 1 m is 0 to 1,000 units and gives -500.
    EXPECT_EQ(dgn_header_get<double>(h, DGN_HDR_ORIGIN), -1.5e9);
    EXPECT_EQ(dgn_header_get<double>(h, DGN_HDR_ORIGIN + 8), -500.0);
    dgn_close_input();
    // The line's far end, 3,000,000 m, is 1,500,000,000 positional units from the new origin.
    auto written = elements_after_seed(out, 3);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(telv_get<std::int32_t>(written[0].get(), TELV_LINE_END), 1500000000);
}

TEST_F(Writer, UnitsOfTheOutput) {
    // A seed whose master unit name unitsys does not know takes the record's unit, or the
    // default unit: the name, the unit words and the scale of the records.
    std::string unknown = xfer_design_file(files_, {}, 3, "QQ");
    // The product of subunits and uors is the number of positional units in one master unit: for
    // "FT" 12 * 8,000 = 96,000, for "YD" 1,000 * 1 = 1,000.
    struct Case {
        std::uint32_t code;
        const char *name;
        std::int32_t subunits, uors;
        double metres; // one master unit
    } cases[] = {
        {65, "FT", 12, 8000, 0.3048},
        {62, "CM", 1000, 100, 0.01}, // the words of "MM"
        {0, "M ", 1000, 10, 1.0},    // the default unit, the metre
        {66, "YD", 1000, 1, 0.9144}, // the seed's words stay
    };
    for (const Case &c : cases) {
        std::string out = files_.make(std::string("units_") + c.name + ".dgn");
        ASSERT_EQ(open(out, unknown.c_str()), XFER_OK);
        GlobalDataRecord g = global_range(-10, 10, c.code);
        ASSERT_EQ(writer_->PutGlobalData(0x200, &g, nullptr), XFER_OK);
        Records records;
        // The record's coordinates are in metres whatever the output's unit is, so a foot is given
        // as 0.3048.
        records.line({0, 0, 0}, {c.metres, 0, 0}); // one master unit long
        ASSERT_EQ(writer_->PutGraphics(0x200, records.count(), records.array(), nullptr, 0), XFER_OK);
        ASSERT_EQ(writer_->CloseFile(), 1);
        const DgnHeader *h = open_output(out);
        ASSERT_NE(h, nullptr);
        // The name is two bytes without a terminator, hence the explicit length and the blank in
        // "M ".
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(h->bytes + DGN_HDR_MASTER_NAME), 2), c.name);
        EXPECT_EQ(dgn_header_get<std::int32_t>(h, DGN_HDR_SUBUNITS), c.subunits) << c.name;
        EXPECT_EQ(dgn_header_get<std::int32_t>(h, DGN_HDR_UORS), c.uors) << c.name;
        dgn_close_input();
        auto written = elements_after_seed(out, 3);
        ASSERT_EQ(written.size(), 1u);
        // The difference of the two ends is compared, so the result does not depend on where the
        // origin lies.
        EXPECT_EQ(telv_get<std::int32_t>(written[0].get(), TELV_LINE_END) -
                      telv_get<std::int32_t>(written[0].get(), TELV_LINE_START),
                  c.subunits * c.uors)
            << c.name;
    }
}

TEST_F(Writer, TheKeptViewAndTheConfiguredPlacement) {
    // A seed in feet: every PutGraphics scales the same way, the kept view is not changed.
    std::string feet = xfer_design_file(files_, {}, 3, "FT");
    std::string out = files_.make("view.dgn");
    Transform3d shift = la_translation(la_vector(3.048, 0, 0)); // ten feet, in metres
    // Set before the output is opened: the view has to survive both OpenFile and PutGlobalData.
    ASSERT_EQ(writer_->SetView(&shift), 1);
    start(out, feet.c_str());
    // Two passes, because a conversion to feet multiplied into the kept view would show up as a
    // different scale in the second.
    for (int pass = 0; pass < 2; ++pass) {
        // Made anew for each pass, since PutGraphics can move the caller's records, as the end of
        // this test shows.
        Records records;
        records.line({0, 0, 0}, {0.3048, 0, 0});
        ASSERT_EQ(writer_->PutGraphics(0x200, records.count(), records.array(), nullptr, 0), XFER_OK);
    }
    Transform3d *kept = nullptr;
    writer_->GetView(&kept);
    ASSERT_NE(kept, nullptr);
    // Exact comparison: the view must still be in metres, 3.048 and not 10, with its scale
    // untouched.
    EXPECT_EQ(kept->t[0], 3.048);
    EXPECT_EQ(kept->scale, 1.0);
    ASSERT_EQ(writer_->CloseFile(), 1);
    auto written = elements_after_seed(out, 3);
    ASSERT_EQ(written.size(), 2u);
    double uors = 1000; // the seed's words: positional units per foot now
    for (auto &e : written) {
        // The start at 0 moves by ten feet to 10 * 1,000 = 10,000 units. The end at 0.3048 m, one
        // foot, lands at 11,000. One unit is allowed for rounding.
        EXPECT_NEAR(telv_get<std::int32_t>(e.get(), TELV_LINE_START), 10 * uors, 1);
        EXPECT_NEAR(telv_get<std::int32_t>(e.get(), TELV_LINE_END), 11 * uors, 1);
    }

    // Without a view, the configuration's "Read Default View" transformation places them.
    TempFile moved("moved.ini", "[Options]\nDlls=libdgnconv3.so\nSeed File=" + dgn_seed(3) +
                                    "\n[Entity Map]\nGLine=TELV_LINE:0\n[Read Default View]\n"
                                    "Transformation=1 0 0 0 0 1 0 7 0 0 1 0 0 0 0 1\n");
    // writer_ still has the view set above, so the configured transformation needs a writer
    // without one. Its 16 numbers are read row by row, which makes the eighth, 7, the shift in y.
    com_ptr<IZWriteData> placed = xfer_writer();
    std::string out2 = files_.make("placed.dgn");
    ASSERT_EQ(placed->SetConfigurationFile(moved.path()), 1);
    ASSERT_EQ(placed->OpenFile(out2.c_str(), 0, nullptr), XFER_OK);
    GlobalDataRecord g = global_range(-10, 10);
    ASSERT_EQ(placed->PutGlobalData(0x200, &g, nullptr), XFER_OK);
    Records records;
    records.line({0, 0, 0}, {1, 0, 0});
    ASSERT_EQ(placed->PutGraphics(0x200, records.count(), records.array(), nullptr, 0), XFER_OK);
    EXPECT_NEAR(start_of(static_cast<GType *>(records.array()[0])).y, 7, 1e-12); // the caller's record moved
    ASSERT_EQ(placed->CloseFile(), 1);
}

// Unsupported records do not make PutGraphics fail: it answers XFER_OK, and the log is where the
// loss shows. The line is added last to prove that the records after them are still written.
TEST_F(Writer, RecordsWithoutAWriterAreReported) {
    std::string out = files_.make("unsupported.dgn");
    start(out);
    Records records;
    auto *chain = static_cast<GComplexString *>(c2d_alloc(sizeof(GComplexString)));
    *chain = GComplexString{};
    records.add(GTypeKind::GComplexString, chain);
    records.add(GTypeKind(99), nullptr); // no class name: passed over
    records.line({0, 0, 0}, {1, 1, 1});
    ASSERT_EQ(writer_->PutGraphics(0x200, records.count(), records.array(), nullptr, 0), XFER_OK);
    // Drained before CloseFile, so both messages must come from PutGraphics itself.
    std::string logged = log_.drain();
    EXPECT_NE(logged.find("Error: Element type GComplexString is unsupported..element ignored\n"), std::string::npos);
    EXPECT_NE(logged.find("Processed type GLine to 1 TELV entities\n"), std::string::npos);
    ASSERT_EQ(writer_->CloseFile(), 1);
    EXPECT_EQ(elements_after_seed(out, 3).size(), 1u);
}

TEST_F(Writer, GraphicGroupsOfTheRecordsAreKept) {
    // The first and third elements share group 7 and the second has none. That way the test sees
    // both that the number is kept and that it does not spread to a neighbour.
    auto a = conv_line_element({0, 0, 0, 1000, 0, 0}, 3);
    auto b = conv_line_element({0, 0, 0, 0, 1000, 0}, 4);
    auto c = conv_points_element(4, {0, 0, 0, 10, 0, 0, 10, 10, 0}, 5);
    telv_put<std::uint16_t>(a.get(), TELV_GROUP, 7);
    telv_put<std::uint16_t>(c.get(), TELV_GROUP, 7);
    std::string in = xfer_design_file(files_, {a.get(), b.get(), c.get()});
    com_ptr<IZReadData> reader = xfer_reader();
    ASSERT_EQ(reader->SetConfigurationFile(config_read().c_str()), 1);
    ASSERT_EQ(reader->OpenFile(in.c_str()), XFER_OK);
    XferRecords r(reader.get(), 0x200);
    ASSERT_EQ(r.count, 4); // three records and the group
    std::string out = files_.make("groups.dgn");
    start(out);
    // The records belong to the reader's result, so the reader stays open until they have been
    // written.
    ASSERT_EQ(writer_->PutGraphics(0x200, r.count, r.records, reader.get(), 0), XFER_OK);
    ASSERT_EQ(writer_->CloseFile(), 1);
    reader->CloseFile();
    auto written = elements_after_seed(out, 3);
    // Four records go in and three elements come out: the group record adds no element of its own
    // and survives as the number 7 on its two members.
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(telv_get<std::uint16_t>(written[0].get(), TELV_GROUP), 7);
    EXPECT_EQ(telv_get<std::uint16_t>(written[1].get(), TELV_GROUP), 0);
    EXPECT_EQ(telv_get<std::uint16_t>(written[2].get(), TELV_GROUP), 7);
}

TEST_F(Writer, NativeElementsOfAReader) {
    auto a = conv_line_element({0, 0, 0, 120, 0, 0}, 3);
    auto b = conv_points_element(4, {0, 0, 0, 10, 0, 0, 10, 10, 0}, 5);
    auto c = conv_line_element({5, 5, 0, 6, 6, 0}, 8);
    std::string in = xfer_design_file(files_, {a.get(), b.get(), c.get()}, 2); // a 2D file in feet
    std::string out = files_.make("native.dgn");
    ASSERT_EQ(open(out), XFER_OK); // from the 3D seed
    // For this format the slots carry element numbers in place of pointers. Numbering starts at 1,
    // so after the seed's 12 elements a is 13, b is 14 and c is 15.
    void *numbers[] = {reinterpret_cast<void *>(std::intptr_t{13}), reinterpret_cast<void *>(std::intptr_t{15}),
                       reinterpret_cast<void *>(std::intptr_t{99})};
    EXPECT_EQ(writer_->PutGraphics(0x1000, 2, numbers, nullptr, 0), XFER_FAILED); // no global data yet
    com_ptr<IZReadData> reader = xfer_reader();
    ASSERT_EQ(reader->SetConfigurationFile(config_read().c_str()), 1);
    ASSERT_EQ(reader->OpenFile(in.c_str()), XFER_OK);
    GlobalDataRecord g = global_range(0, 1);
    ASSERT_EQ(writer_->PutGlobalData(0x1000, &g, reader.get()), XFER_OK); // the reader's header
    // Element numbers mean something only within a particular file, so without a reader the call
    // is refused even though the global data came from one.
    EXPECT_EQ(writer_->PutGraphics(0x1000, 3, numbers, nullptr, 0), XFER_BAD_FILTER);
    // Elements 13 and 15 of the input (its seed has 12); 99 is not there.
    ASSERT_EQ(writer_->PutGraphics(0x1000, 3, numbers, reader.get(), 0), XFER_OK);
    ASSERT_EQ(writer_->CloseFile(), 1);
    reader->CloseFile();
    const DgnHeader *h = open_output(out);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(dgn_header_get<std::uint32_t>(h, DGN_HDR_DIMENSION), 0u); // the input's: 2D
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(h->bytes + DGN_HDR_MASTER_NAME), 2), "ft");
    dgn_close_input();
    // The output took over the input's header but still begins with the three elements of its own
    // seed.
    auto written = elements_after_seed(out, 3);
    ASSERT_EQ(written.size(), 2u);
    // Levels 3 and 8 identify a and c; b, with level 5, was not asked for. The missing number 99
    // was passed over without failing the call.
    EXPECT_EQ(telv_level(written[0].get()), 3);
    // The end is still 120, the input's own positional units: native elements are not rescaled.
    EXPECT_EQ(telv_get<std::int32_t>(written[0].get(), TELV_LINE_END), 120);
    EXPECT_EQ(telv_level(written[1].get()), 8);
}

TEST_F(Writer, WholeFileCopies) {
    std::string from = xfer_design_file(files_, {});
    std::string to = files_.make("copy.dgn");
    // The array's two slots hold the paths.
    void *paths[] = {from.data(), to.data()};
    // This format copies one file to another and needs neither a configuration, an opened output
    // nor global data.
    EXPECT_EQ(writer_->PutGraphics(0x800, 2, paths, nullptr, 0), XFER_OK); // no open output needed
    EXPECT_EQ(dgn_file_bytes(to), dgn_file_bytes(from));
    // Onto itself: refused, and the file keeps its bytes.
    void *same[] = {from.data(), from.data()};
    // The bytes are taken beforehand because opening the target for writing would already empty a
    // file that is also the source.
    std::vector<std::uint8_t> before = dgn_file_bytes(from);
    EXPECT_EQ(writer_->PutGraphics(0x800, 2, same, nullptr, 0), XFER_FAILED);
    EXPECT_EQ(dgn_file_bytes(from), before);
    EXPECT_NE(log_.drain().find("Error(ZWriteDgn::ImpIZWriteData::PutGraphics):  Cannot copy file " + from +
                                " to file " + from + "\n"),
              std::string::npos);
    GlobalDataRecord g = global_range(0, 1);
    std::string out = files_.make("copied_global.dgn");
    ASSERT_EQ(open(out), XFER_OK);
    com_ptr<IZReadData> reader = xfer_reader();
    // A reader that is passed must have a file open, since its header is wanted. Passing none is
    // accepted, as the next call shows.
    EXPECT_EQ(writer_->PutGlobalData(0x800, &g, reader.get()), XFER_FAILED); // the reader has no file
    EXPECT_EQ(writer_->PutGlobalData(0x800, &g, nullptr), XFER_OK);
}

TEST_F(Writer, GdalListsTheLineAfterABspline) {
    std::string out = files_.make("bspline_line.dgn");
    start(out);
    Records records;
    records.bspline({{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}, {5, 1, 0}}, 4);
    // The symbology is changed through the returned pointer, which has to happen before
    // PutGraphics writes the record.
    GType *line = records.line({1, 2, 3}, {4, 5, 6}, 12);
    line->symbology.lineWeight = 5;
    line->symbology.lineStyle = 2;
    ASSERT_EQ(writer_->PutGraphics(0x200, records.count(), records.array(), nullptr, 0), XFER_OK);
    ASSERT_EQ(writer_->CloseFile(), 1);
    std::map<int, DgnFeature> listed = dgn_ogrinfo(out);
    // The line is looked up by its type, 3 in a design file, so the test does not depend on how
    // many elements the seed and the B-spline put before it.
    auto line_feature = std::find_if(listed.begin(), listed.end(), [](const auto &f) {
        auto type = f.second.fields.find("Type");
        return type != f.second.fields.end() && type->second == "3";
    });
    ASSERT_NE(line_feature, listed.end());
    const DgnFeature &f = line_feature->second;
    EXPECT_EQ(f.fields.at("Level"), "12");
    EXPECT_EQ(f.fields.at("Weight"), "5");
    // The record's style 2 is listed as 1, while level 12 and weight 5 come through unchanged.
    EXPECT_EQ(f.fields.at("Style"), "1");
    EXPECT_EQ(f.geometry, "LINESTRING");
    // Exact comparison works because whole metres are whole multiples of 1,000 positional units,
    // so storing them loses nothing.
    EXPECT_EQ(f.coordinates, (std::vector<double>{1, 2, 3, 4, 5, 6}));
}
