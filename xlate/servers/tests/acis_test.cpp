// satxfer: the input handed out as a file record, the writer's copies, texts and bodies, and
// what it reports to the debugger's output.
#include "xlate/servers/tests/xfer_test.h"

#include "geom/autokit/autokit.h"
#include "platform/dwgfile/tests/dwg_test.h"
#include "platform/solidkern1/solidkern1.h"
#include "xlate/servers/xferparts.h"

#include <memory>

namespace {

// A function-local static, because the hook is a plain function and can only reach text that is
// global. All tests in the file share it, so whatever one test leaves stays until the next
// DebugCapture or an explicit clear.
std::string &debugger() {
    static std::string text;
    return text;
}

void capture(LPCSTR text) { debugger() += text; }

// Captures the debugger's output while it lives.
struct DebugCapture {
    // The text is emptied before the hook goes in, since the tests compare the whole of it and not
    // just its end.
    DebugCapture() {
        debugger().clear();
        win32_set_debug_output_hook(capture);
    }
    // Sets no hook instead of putting back an earlier one, so captures must not be nested: the
    // inner one's end would silence the outer. The text itself is kept.
    ~DebugCapture() { win32_set_debug_output_hook(nullptr); }
};

// A file record of its own name.
struct FileRecord {
    SatFileRecord record{SAT_RECORD_FILE, 0, nullptr};
    // The record owns the BSTR made here until the destructor frees it, so a FileRecord has to
    // outlive every call that is given &record.
    explicit FileRecord(const std::string &path) { AnsiToBstr(path.c_str(), reinterpret_cast<BSTR *>(&record.data)); }
    ~FileRecord() { SysFreeString(static_cast<BSTR>(record.data)); }
};

// What ezdxf's ACIS tools load of the SAT data in the file from the offset.
std::string acis_loaded(const std::string &path, std::size_t offset) {
    int status = 0;
    return dwg_run(
        std::string(ZOR_SYSTEM_PYTHON) + " " + ACIS_TEST_SCRIPT + " '" + path + "' " + std::to_string(offset), &status);
}

// Square base of side 2 at z = 0 with its apex at height 1. The base runs a, d, c, b so that its
// normal points down and out; the sides run the other way along the shared edges, as a to b
// against the base's b to a. Turning one face round would break that agreement.
std::unique_ptr<BODY> pyramid() {
    auto body = std::make_unique<BODY>();
    const SPAposition a{0, 0, 0}, b{2, 0, 0}, c{2, 2, 0}, d{0, 2, 0}, top{1, 1, 1};
    const SPAposition base[4] = {a, d, c, b};
    body->add_face(4, base);
    const SPAposition sides[4][3] = {{a, b, top}, {b, c, top}, {c, d, top}, {d, a, top}};
    for (const auto &s : sides)
        body->add_face(3, s);
    return body;
}

} // namespace

TEST(AcisReader, HandsOutItsInputAsOneFileRecord) {
    DwgTempFiles temp;
    std::string path = temp.add("part.sat");
    dwg_put_text(path, "700 0 1 0\n");
    com_ptr<IZReadData> reader = xfer_reader(CLSID_ZReadAcis);
    int count = -1;
    // Neither starting value is one a refused call should leave, so the 0 and nullptr checked
    // below must have been written by the reader.
    void **records = reinterpret_cast<void **>(8);
    EXPECT_EQ(reader->GetAllGraphics(XFER_FORMAT_ACIS, &count, &records), XFER_READ_ERROR); // not open
    EXPECT_EQ(reader->OpenFile("/no/such.sat"), XFER_NO_FILE);
    ASSERT_EQ(reader->OpenFile(path.c_str()), XFER_OK);
    // A format the reader refuses does not use up the input: the ACIS call that follows still gets
    // the record.
    EXPECT_EQ(reader->GetAllGraphics(XFER_FORMAT_GT2D, &count, &records), XFER_FAILED);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(records, nullptr);
    ASSERT_EQ(reader->GetAllGraphics(XFER_FORMAT_ACIS, &count, &records), XFER_OK);
    ASSERT_EQ(count, 1);
    auto *record = static_cast<SatFileRecord *>(records[0]);
    EXPECT_EQ(record->kind, SAT_RECORD_FILE);
    EXPECT_EQ(record->temporary, 0u);
    char *name = nullptr;
    ASSERT_EQ(BstrToAnsi(static_cast<BSTR>(record->data), &name), S_OK);
    EXPECT_EQ(std::string(name), path);
    SysFreeString(reinterpret_cast<BSTR>(name));
    // The record is handed out once for each OpenFile, which is why the file is opened again
    // before the temporary case.
    int again = -1;
    void **more = nullptr;
    EXPECT_EQ(reader->GetAllGraphics(XFER_FORMAT_ACIS, &again, &more), XFER_READ_ERROR);
    // Released, the record keeps its file; flagged temporary, the file goes with it.
    EXPECT_EQ(reader->FreeGraphics(XFER_FORMAT_ACIS, count, records), 1);
    // The array is freed apart from its records and after them, as FreeGraphics still needs it to
    // find them.
    reader->FreeData(records);
    EXPECT_TRUE(xfer_readable(path.c_str()));
    ASSERT_EQ(reader->OpenFile(path.c_str()), XFER_OK);
    ASSERT_EQ(reader->GetAllGraphics(XFER_FORMAT_ACIS, &count, &records), XFER_OK);
    static_cast<SatFileRecord *>(records[0])->temporary = 1;
    EXPECT_EQ(reader->FreeGraphics(XFER_FORMAT_ACIS, count, records), 1);
    reader->FreeData(records);
    EXPECT_FALSE(xfer_readable(path.c_str()));
    EXPECT_EQ(reader->FreeGraphics(XFER_FORMAT_ACIS, 1, nullptr), 1);
}

TEST(AcisWriter, CopiesOneFileToAnother) {
    DwgTempFiles temp;
    std::string a = temp.add("a.sat"), b = temp.add("b.sat"), out = temp.add("out.sat");
    dwg_put_text(a, "first\n");
    FileRecord from(a), to(b), third(out);
    auto body = pyramid();
    SatFileRecord solid{SAT_RECORD_BODY, 0, body.get()};
    // OpenFile is never called here: a copy takes both its names from the records and needs no
    // open output.
    com_ptr<IZWriteData> writer = xfer_writer(CLSID_ZWriteAcis);
    DebugCapture debug;
    void *three[3] = {&from.record, &to.record, &third.record};
    EXPECT_EQ(writer->PutGraphics(XFER_FORMAT_COPY, 3, three, nullptr, 0), XFER_FAILED);
    EXPECT_EQ(debugger(), "ERROR: Not 2 elements in list.\n");
    debugger().clear();
    // The first record is a good file, so it is the body in second place that causes the refusal.
    void *with_body[2] = {&from.record, &solid};
    EXPECT_EQ(writer->PutGraphics(XFER_FORMAT_COPY, 2, with_body, nullptr, 0), XFER_FAILED);
    EXPECT_EQ(debugger(), "ERROR: Reading bodies not yet implemented.\n");
    // Source first, destination second.
    void *two[2] = {&from.record, &to.record};
    EXPECT_EQ(writer->PutGraphics(XFER_FORMAT_COPY, 2, two, nullptr, 0), XFER_OK);
    EXPECT_EQ(dwg_file_text(b), "first\n");
    // A file is not copied onto itself, which would empty it.
    void *same[2] = {&from.record, &from.record};
    EXPECT_EQ(writer->PutGraphics(XFER_FORMAT_COPY, 2, same, nullptr, 0), XFER_FAILED);
    EXPECT_EQ(dwg_file_text(a), "first\n");
    EXPECT_EQ(writer->PutGraphics(XFER_FORMAT_COPY, 0, nullptr, nullptr, 0), XFER_OK); // nothing to do
}

TEST(AcisWriter, TextsOfFilesThenTheBodies) {
    DwgTempFiles temp;
    std::string one = temp.add("one.sat"), two = temp.add("two.sat"), out = temp.add("bodies.sat");
    // The second text has a line break inside, so a writer that took only the first line of a file
    // would be caught.
    const std::string first = "first file\n", second = "second\nfile\n";
    dwg_put_text(one, first);
    dwg_put_text(two, second);
    FileRecord a(one), b(two), missing(temp.add("missing.sat"));
    auto body = pyramid();
    SatFileRecord solid{SAT_RECORD_BODY, 0, body.get()};
    com_ptr<IZWriteData> writer = xfer_writer(CLSID_ZWriteAcis);
    ASSERT_EQ(writer->OpenFile(out.c_str(), 7, nullptr), XFER_OK);
    DebugCapture debug;
    // The body comes between the files but is saved after them; the missing file is reported
    // and passed over.
    void *records[4] = {&a.record, &solid, &missing.record, &b.record};
    EXPECT_EQ(writer->PutGraphics(XFER_FORMAT_ACIS, 4, records, nullptr, 0), XFER_OK);
    EXPECT_EQ(debugger(), "ERROR: Cannot open file.");
    // Closed before the file is read back, so that everything written has reached it.
    EXPECT_EQ(writer->CloseFile(), 1);
    std::string text = dwg_file_text(out);
    // rfind from position 0 can only match at the very start, which makes this a "starts with"
    // test: both texts in list order, then the header of the saved body.
    ASSERT_EQ(text.rfind(first + second + "700 0 1 0\n", 0), 0u) << text;
    // The SAT data starts after 11 + 12 = 23 characters of text. The points listed are a, d, top,
    // b and c: the faces use 16 corners between them, yet each shared point appears once.
    EXPECT_EQ(acis_loaded(out, first.size() + second.size()), "5 0,0,0 0,2,0 1,1,1 2,0,0 2,2,0\n");
}

TEST(AcisWriter, RecordsAndFormatsItRefuses) {
    DwgTempFiles temp;
    std::string out = temp.add("refused.sat");
    com_ptr<IZWriteData> writer = xfer_writer(CLSID_ZWriteAcis);
    EXPECT_EQ(writer->OpenFile("/no/such/dir/x.sat", 0, nullptr), XFER_NOT_OPENED);
    ASSERT_EQ(writer->OpenFile(out.c_str(), 0, nullptr), XFER_OK);
    FileRecord a(out);
    SatFileRecord odd{7, 0, nullptr};
    DebugCapture debug;
    void *records[2] = {&a.record, &odd};
    // An unknown kind fails the call, unlike a missing file, which is reported while the call
    // still answers XFER_OK.
    EXPECT_EQ(writer->PutGraphics(XFER_FORMAT_ACIS, 2, records, nullptr, 0), XFER_FAILED);
    EXPECT_EQ(debugger(), "ERROR: Not a body pointer.");
    // A format it writes nothing for answers 0 and writes nothing.
    for (DWORD format : {DWORD{XFER_FORMAT_GT3D}, DWORD{XFER_FORMAT_GT2D}, DWORD{XFER_FORMAT_NATIVE}}) {
        EXPECT_EQ(writer->PutGraphics(format, 1, records, nullptr, 0), XFER_OK) << format;
        EXPECT_EQ(debugger(), "ERROR: Not a body pointer.") << format; // nothing more reported
    }
    EXPECT_EQ(writer->PutGraphics(XFER_FORMAT_ACIS, 0, records, nullptr, 0), XFER_OK);
    // A body the kernel cannot save is reported twice: the save and the transaction.
    struct NoBody final : ENTITY {
        const char *type_name() const override { return "none"; }
    } none;
    SatFileRecord fake{SAT_RECORD_BODY, 0, static_cast<ENTITY *>(&none)};
    void *bad[1] = {&fake};
    debugger().clear();
    // The failed save does not show in the result, so the debugger's text is the only sign of it.
    EXPECT_EQ(writer->PutGraphics(XFER_FORMAT_ACIS, 1, bad, nullptr, 0), XFER_OK);
    EXPECT_EQ(debugger(), " api_save_entity_list FAILED !!!!\nSave Acis Body Failed\n");
    EXPECT_EQ(writer->CloseFile(), 1);
    // The same list's first record is a proper file, so the refusal comes from the closed output
    // alone.
    EXPECT_EQ(writer->PutGraphics(XFER_FORMAT_ACIS, 1, records, nullptr, 0), XFER_FAILED); // no output
}
