// The AutoCAD file library on drawings made by ezdxf, and its outputs as ezdxf reads them.
#include "platform/dwgfile/tests/dwg_test.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Gives each test its own ezdxf drawing, already opened. Its units value is 4, not the 2 that both
// dwg_make_drawing and the default header use, so a 4 read back must have come from the file.
class DrawingFile : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = temp_.add("made.dxf");
        ASSERT_TRUE(dwg_make_drawing(path_, 4));
        file_ = ad_rdOpenFile(path_.c_str());
        ASSERT_NE(file_, nullptr);
    }
    // TearDown also runs when an assertion in SetUp failed, and then file_ may still be null.
    // temp_ removes the drawing later, when the fixture is destroyed.
    void TearDown() override {
        if (file_)
            ad_rdCloseFile(file_);
    }

    // Restarts the walk at each call. The records are copied with their pointers and nothing is
    // freed here, so the caller must pass each element to ad_genFreeEntLst once.
    std::vector<AdEntity> entities() {
        std::vector<AdEntity> all;
        ad_rdInitGetNext(file_);
        AdEntity e;
        while (ad_rdGetNext(file_, &e) == 0)
            all.push_back(e);
        return all;
    }

    // Finds an entry by name; *index receives its place in the table, the number that
    // linetypeIndex and layerIndex refer to. The result points into the table the library handed
    // out, so it is used only while file_ is open.
    const AdTableEntry &entry(int table, const char *name, int *index = nullptr) {
        int count = 0;
        const AdTableEntry *entries = nullptr;
        EXPECT_EQ(ad_rdGetTbl(file_, table, &count, &entries), 0);
        for (int i = 0; i < count; ++i)
            if (dxf_equal(entries[i].name, name)) {
                if (index)
                    *index = i;
                return entries[i];
            }
        ADD_FAILURE() << "no entry " << name << " in table " << table;
        // ADD_FAILURE does not stop the test, so a zeroed entry is returned for the comparisons
        // that follow.
        static AdTableEntry none{};
        return none;
    }

    static bool dxf_equal(const char *a, const char *b) { return strcasecmp(a, b) == 0; }

    DwgTempFiles temp_;
    std::string path_;
    AD_FILE file_ = nullptr;
};

// Writes the whole file read into a new output, as a copying host would.
void copy_drawing(AD_FILE in, const std::string &out_path) {
    AD_FILE out = nullptr;
    // ASSERT macros return from the function they stand in, which is why this helper returns void.
    // The calling test goes on after such a failure.
    ASSERT_EQ(ad_wrtOpenFile(out_path.c_str(), &out, 102), 0);
    // Entities first: the output still comes in the file's order.
    ad_wrtInitEntitySection(out);
    ad_rdInitGetNext(in);
    AdEntity e;
    while (ad_rdGetNext(in, &e) == 0) {
        EXPECT_EQ(ad_wrtPutThis(out, &e), 0);
        // The reader hands out a polyline with its vertices attached but without its sequence end,
        // and ad_wrtPutThis does not add one, so the copy has to put it.
        if (e.kind == AD_POLYLINE) {
            AdEntity end = e;
            end.kind = AD_SEQEND;
            // The sequence end starts as a copy of the polyline and keeps only the bytes before
            // AD_ENTITY_COMMON; what lies behind them belongs to the polyline.
            std::memset(reinterpret_cast<char *>(&end) + AD_ENTITY_COMMON, 0, sizeof end - AD_ENTITY_COMMON);
            EXPECT_EQ(ad_wrtPutThis(out, &end), 0);
        }
        // Can be freed already, as the writer has turned the entity into text.
        ad_genFreeEntLst(&e);
    }
    std::vector<AdBlock> blocks;
    ad_rdInitGetNextBlock(in);
    AdBlock b;
    while (ad_rdGetNextBlock(in, &b) == 0)
        blocks.push_back(b);
    // The addresses are taken only once blocks is complete, since push_back may move its elements.
    std::vector<AdBlock *> pointers;
    for (AdBlock &block : blocks)
        pointers.push_back(&block);
    EXPECT_EQ(ad_wrtPutBlockSection(out, 102, static_cast<int>(pointers.size()), pointers.data()), 0);
    ad_wrtDxfInitTableSection(out);
    // The eight tables that are copied, deliberately out of numeric order. Number 8 can be read
    // but is refused by ad_wrtPutTbl.
    for (int table : {7, 2, 3, 4, 6, 5, 0, 1}) {
        int count = 0;
        const AdTableEntry *entries = nullptr;
        ASSERT_EQ(ad_rdGetTbl(in, table, &count, &entries), 0);
        EXPECT_EQ(ad_wrtPutTbl(out, 102, table, count, entries), 0);
    }
    ad_wrtDxfEndSection(out);
    AdHeader header;
    ASSERT_EQ(ad_rdGetHdrVar(in, &header), 0);
    // Put last, yet it has to come out first in the file.
    EXPECT_EQ(ad_wrtPutHdrVar(out, &header), 0);
    EXPECT_EQ(ad_wrtCloseFile(out), 0);
    // The blocks had to live until here, because the writer was given pointers to them.
    for (AdBlock &block : blocks)
        ad_genFreeBlock(&block);
}

} // namespace

TEST_F(DrawingFile, HeaderTablesAndReferences) {
    AdHeader h;
    ASSERT_EQ(ad_rdGetHdrVar(file_, &h), 0);
    EXPECT_STREQ(h.version, "AC1009");
    EXPECT_EQ(h.lunits, 4);
    // Reads lunits once more at its byte offset, 752, so a change of AdHeader's layout fails here
    // even when the member itself still works.
    EXPECT_EQ(*reinterpret_cast<const std::int16_t *>(reinterpret_cast<const char *>(&h) + 752), 4);
    EXPECT_STREQ(h.clayer, "0");
    EXPECT_EQ(h.celtypeIndex, AD_BYLAYER);

    int dashed = -1, doors = -1;
    const AdTableEntry &ltype = entry(AD_TABLE_LTYPE, "DASHED", &dashed);
    EXPECT_EQ(ltype.dashCount, 2);
    // The whole pattern's length, 0.75, is the sum of a dash of 0.5 and a gap of 0.25; a gap is
    // stored as a negative dash.
    EXPECT_DOUBLE_EQ(ltype.reals[0], 0.75);
    EXPECT_DOUBLE_EQ(ltype.dashes[0], 0.5);
    EXPECT_DOUBLE_EQ(ltype.dashes[1], -0.25);
    const AdTableEntry &layer = entry(AD_TABLE_LAYER, "DOORS", &doors);
    EXPECT_EQ(layer.color, 3);
    EXPECT_EQ(layer.linetypeIndex, dashed);
    int count = -1;
    const AdTableEntry *entries = nullptr;
    // Table 8 is a valid number with no entries here, so the call succeeds with a count of 0.
    // Number 9 is refused.
    EXPECT_EQ(ad_rdGetTbl(file_, 8, &count, &entries), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ad_rdGetTbl(file_, 9, &count, &entries), 1);

    std::vector<AdEntity> all = entities();
    std::vector<int> kinds;
    for (const AdEntity &e : all)
        kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<int>{AD_LINE, AD_LINE, AD_CIRCLE, AD_ARC, AD_POLYLINE, AD_POLYLINE, AD_TEXT,
                                       AD_INSERT, AD_POINT}));
    // Stops the test before the fixed indexes below could run past the end.
    ASSERT_EQ(all.size(), 9u);
    EXPECT_STREQ(ad_genGetEntName(&all[0]), "LINE");
    EXPECT_STREQ(all[0].layer, "WALLS");
    EXPECT_DOUBLE_EQ(all[0].points[1].x, 10);
    EXPECT_DOUBLE_EQ(all[0].points[1].z, 1);
    EXPECT_EQ(all[1].layerIndex, doors);
    // BYBLOCK and BYLAYER are no entries of the linetype table, so they are given by constants of
    // their own, while DASHED is given by its place in the table.
    EXPECT_EQ(all[1].linetypeIndex, AD_BYBLOCK);
    EXPECT_EQ(all[2].linetypeIndex, dashed);
    EXPECT_EQ(all[0].linetypeIndex, AD_BYLAYER);
    // The arc runs from 350 through 0 to 10 degrees, so its start must remain the larger number
    // and neither angle may be converted or reordered.
    EXPECT_DOUBLE_EQ(all[3].angles[0], 350);
    EXPECT_DOUBLE_EQ(all[3].angles[1], 10);
    // The closed polyline: its three vertices attached, its sequence end not handed out.
    int vertices = 0;
    for (const AdEntity *v = all[4].attached; v; v = v->next, ++vertices)
        EXPECT_EQ(v->kind, AD_VERTEX);
    EXPECT_EQ(vertices, 3);
    // Bit 1 of a polyline's flags marks it as closed.
    EXPECT_EQ(all[4].ints[0] & 1, 1);
    EXPECT_STREQ(all[6].text, "Hello");
    EXPECT_STREQ(all[7].name, "B1");
    EXPECT_DOUBLE_EQ(all[7].reals[1], 1.0); // an insert's scales default to 1
    EXPECT_STREQ(ad_genGetEntName(&all[8]), "POINT");
    for (AdEntity &e : all)
        ad_genFreeEntLst(&e);

    // Blocks in file order, with their entities; the insert knows its block's place.
    std::vector<std::string> names;
    // The names are copied into strings because each block is freed within the loop. The size of
    // names before the push is the block's place in the walk.
    ad_rdInitGetNextBlock(file_);
    AdBlock b;
    int b1 = -1, entity_count = 0;
    while (ad_rdGetNextBlock(file_, &b) == 0) {
        EXPECT_EQ(b.kind, AD_BLOCK);
        if (std::string(b.name) == "B1") {
            b1 = static_cast<int>(names.size());
            for (AdEntity *e = b.entities; e; e = e->next)
                ++entity_count;
        }
        names.push_back(b.name);
        ad_genFreeBlock(&b);
    }
    EXPECT_EQ(names.back(), "B1");
    EXPECT_EQ(entity_count, 2);
    // The first set of entities has been freed, so the walk is made again, now that B1's place is
    // known for the comparison.
    all = entities();
    EXPECT_EQ(all[7].blockIndex, b1);
    for (AdEntity &e : all)
        ad_genFreeEntLst(&e);
}

TEST_F(DrawingFile, ACopyListsAsTheOriginalDoes) {
    std::string copy = temp_.add("copy.dxf");
    copy_drawing(file_, copy);
    // Both files are listed by ezdxf, so the comparison does not depend on this library's own
    // reader.
    nlohmann::json original = dwg_listing(path_), copied = dwg_listing(copy);
    ASSERT_FALSE(copied.is_null()) << dwg_file_text(copy);
    EXPECT_EQ(copied["errors"], nlohmann::json::array()) << copied["errors"];
    EXPECT_EQ(copied["version"], "AC1009");
    EXPECT_EQ(copied["entities"], original["entities"]);
    EXPECT_EQ(copied["blocks"], original["blocks"]);
    EXPECT_EQ(copied["layers"], original["layers"]);
    EXPECT_EQ(copied["linetypes"], original["linetypes"]);
    EXPECT_EQ(copied["lunits"], 4);
    // The sections stand in the file's order whatever order they were put in.
    std::string text = dwg_file_text(copy);
    // A missing TABLES, BLOCKS or ENTITIES gives npos, the largest value, and so fails the
    // comparison in which it stands on the left.
    std::size_t header = text.find("HEADER"), tables = text.find("TABLES"), blocks = text.find("BLOCKS"),
                entities = text.find("ENTITIES"), eof = text.find("\nEOF");
    EXPECT_LT(header, tables);
    EXPECT_LT(tables, blocks);
    EXPECT_LT(blocks, entities);
    EXPECT_LT(entities, eof);
    EXPECT_EQ(text.find("$HANDLING"), std::string::npos);
}

TEST(DwgFile, ExtendedDataKeepsItsReferences) {
    DwgTempFiles temp;
    std::string path = temp.add("xdata.dxf"), out_path = temp.add("xdata_out.dxf");
    // The line names its layer "pipes" while the table has PIPES as its second entry. The extended
    // data refers to an application and to a layer, so both kinds of reference can be followed to
    // their indexes.
    dwg_put_text(path,
                 "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n2\n0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n"
                 "0\nLAYER\n2\nPIPES\n70\n0\n62\n5\n6\nCONTINUOUS\n0\nENDTAB\n0\nTABLE\n2\nAPPID\n70\n1\n0\nAPPID\n"
                 "2\nMYAPP\n70\n0\n0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n8\npipes\n10\n0\n20\n0\n"
                 "30\n0\n11\n1\n21\n1\n31\n0\n1001\nMYAPP\n1000\ntag\n1003\nPIPES\n1010\n1.5\n1020\n2.5\n1030\n3.5\n"
                 "1040\n0.25\n1070\n7\n0\nENDSEC\n0\nEOF\n");
    AD_FILE file = ad_rdOpenFile(path.c_str());
    ASSERT_NE(file, nullptr);
    ad_rdInitGetNext(file);
    AdEntity e;
    ASSERT_EQ(ad_rdGetNext(file, &e), 0);
    EXPECT_EQ(e.layerIndex, 1); // names compare without regard to case
    std::vector<int> codes;
    for (const AdXdata *x = e.xdata; x; x = x->next)
        codes.push_back(x->code);
    // Eight groups make six nodes: 1020 and 1030 are folded into the point of 1010.
    EXPECT_EQ(codes, (std::vector<int>{1001, 1000, 1003, 1010, 1040, 1070}));
    const AdXdata *x = e.xdata;
    // The 1001 node holds the place of MYAPP in the APPID table, 0, and the 1003 node the place of
    // PIPES in the LAYER table, 1.
    EXPECT_EQ(x->index, 0);
    EXPECT_EQ(x->next->next->index, 1);
    EXPECT_DOUBLE_EQ(x->next->next->next->point.z, 3.5);
    EXPECT_EQ(x->next->next->next->next->next->integer, 7);

    AD_FILE out = nullptr;
    ASSERT_EQ(ad_wrtOpenFile(out_path.c_str(), &out, 102), 0);
    EXPECT_EQ(ad_wrtPutThis(out, &e), 0);
    EXPECT_EQ(ad_wrtCloseFile(out), 0);
    ad_genFreeEntLst(&e);
    // Freeing also clears the pointer, so the record does not keep a dangling list.
    EXPECT_EQ(e.xdata, nullptr);
    ad_rdCloseFile(file);
    std::string text = dwg_file_text(out_path);
    // Codes of four digits get no padding, so the text matches without leading spaces. Searching
    // for it as one piece also checks that the groups follow one another in their old order.
    EXPECT_NE(text.find("1001\nMYAPP\n1000\ntag\n1003\nPIPES\n1010\n1.5\n1020\n2.5\n1030\n3.5\n1040\n0.25\n1070\n7\n"),
              std::string::npos)
        << text;
}

TEST(DwgFile, FilesItDoesNotRead) {
    DwgTempFiles temp;
    struct Case {
        const char *name, *text, *why;
    } cases[] = {
        {"binary.dwg", "AC1009\x01\x02\x03", "line 1: a binary drawing, which this library does not read"},
        {"binary.dxf", "AutoCAD Binary DXF\r\n\x1a", "line 1: a binary drawing, which this library does not read"},
        {"code.dxf", "0\nSECTION\n2\nENTITIES\nzero\nLINE\n0\nENDSEC\n0\nEOF\n",
         "line 5: the group code \"zero\" is no number"},
        {"number.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1.5x\n0\nENDSEC\n0\nEOF\n",
         "line 7: group code 10: the value \"1.5x\" does not fit"},
        {"short.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n", "line 7: group code 10 has no value"},
        {"unended.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n0\nEOF\n", "line 9: group code 0: ENDSEC expected"},
        {"empty.dxf", "", "line 1: the drawing is empty"},
        {"integer.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n62\n40000\n0\nENDSEC\n0\nEOF\n",
         "line 7: group code 62: the value \"40000\" does not fit"},
        {"seqend.dxf",
         "0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n66\n1\n0\nVERTEX\n10\n1\n0\nLINE\n10\n2\n0\nENDSEC\n0\nEOF\n",
         "line 13: group code 0: the polyline's vertices end without SEQEND"},
        {"open.dxf", "0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n0\nVERTEX\n10\n1\n0\nENDSEC\n0\nEOF\n",
         "line 11: group code 0: the polyline's vertices end without SEQEND"},
        {"vertex.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n0\nVERTEX\n10\n2\n0\nENDSEC\n0\nEOF\n",
         "line 9: group code 0: a VERTEX without its POLYLINE"},
        {"noeof.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n0\nENDSEC\n",
         "line 9: group code 0: the drawing ends without EOF"},
        {"self.dxf", "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n0\nINSERT\n2\nB\n0\nENDBLK\n0\nENDSEC\n0\nEOF\n",
         "line 11: group code 2: the block B inserts itself"},
        {"cycle.dxf",
         "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nA\n0\nINSERT\n2\nB\n0\nENDBLK\n0\nBLOCK\n2\nB\n0\nINSERT\n2\nA\n0\nENDBLK\n"
         "0\nENDSEC\n0\nEOF\n",
         "line 27: the block A inserts itself through other blocks"},
    };
    for (const Case &c : cases) {
        std::string path = temp.add(c.name);
        dwg_put_text(path, c.text);
        AD_FILE file = ad_rdOpenFile(path.c_str());
        EXPECT_EQ(file, nullptr) << c.name;
        // The message is compared whole, so the line number and the wording are both part of what
        // callers can rely on.
        EXPECT_STREQ(ad_rdLastError(), c.why) << c.name;
        if (file)
            ad_rdCloseFile(file);
    }
    EXPECT_EQ(ad_rdOpenFile("/no/such/file.dxf"), nullptr);
    EXPECT_STREQ(ad_rdLastError(), "line 0: the file cannot be read");
    EXPECT_EQ(ad_rdOpenFile(nullptr), nullptr);

    // A file of a section this library does not know, with entities of kinds it does not
    // know and a vertex without its polyline: those are passed over.
    std::string lenient = temp.add("lenient.dxf");
    // The vertex here follows an LWPOLYLINE, a kind that is passed over, and is passed over with
    // it. In vertex.dxf above it follows a LINE, and there the file is refused.
    dwg_put_text(lenient, "999\ncomment\n0\nSECTION\n2\nCLASSES\n0\nCLASS\n1\nX\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                          "0\nLWPOLYLINE\n90\n2\n0\nVERTEX\n10\n1\n0\nPOINT\n10\n1\n20\n2\n30\n3\n0\nENDSEC\n0\nEOF\n");
    AD_FILE file = ad_rdOpenFile(lenient.c_str());
    ASSERT_NE(file, nullptr);
    // A successful open clears the message that the failures before it left.
    EXPECT_STREQ(ad_rdLastError(), "");
    // Only the point is handed out; the unknown section, the LWPOLYLINE and its vertex leave no
    // entity behind.
    EXPECT_EQ(dwg_entity_kinds(file), std::vector<int>{AD_POINT});
    ad_rdCloseFile(file);
}

// Tables and blocks up to the most their 16-bit indexes hold are read, one more is refused.
TEST(DwgFile, TablesAndBlocksBeyondTheirIndexesAreRefused) {
    DwgTempFiles temp;
    auto layers = [](int n) {
        std::string text = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n";
        for (int i = 0; i < n; ++i)
            text += "0\nLAYER\n2\nL" + std::to_string(i) + "\n";
        return text + "0\nENDTAB\n0\nENDSEC\n0\nEOF\n";
    };
    auto blocks = [](int n) {
        std::string text = "0\nSECTION\n2\nBLOCKS\n";
        for (int i = 0; i < n; ++i)
            text += "0\nBLOCK\n2\nB" + std::to_string(i) + "\n0\nENDBLK\n";
        return text + "0\nENDSEC\n0\nEOF\n";
    };
    struct Case {
        const char *name;
        std::string text;
        const char *why; // null: read
    } cases[] = {
        {"layers.dxf", layers(AD_MAX_TABLE_ENTRIES), nullptr},
        {"blocks.dxf", blocks(AD_MAX_TABLE_ENTRIES), nullptr},
        // Entry 32766 names itself at line 11 + 4 * 32766, block 32766 starts at 5 + 6 * 32766.
        {"morelayers.dxf", layers(AD_MAX_TABLE_ENTRIES + 1),
         "line 131075: group code 2: the table has more entries than its indexes hold"},
        {"moreblocks.dxf", blocks(AD_MAX_TABLE_ENTRIES + 1),
         "line 196601: group code 0: more blocks than their indexes hold"},
    };
    for (const Case &c : cases) {
        std::string path = temp.add(c.name);
        dwg_put_text(path, c.text);
        AD_FILE file = ad_rdOpenFile(path.c_str());
        if (c.why) {
            EXPECT_EQ(file, nullptr) << c.name;
            EXPECT_STREQ(ad_rdLastError(), c.why) << c.name;
            // A refused drawing gives no handle, so there is nothing to walk or close.
            continue;
        }
        ASSERT_NE(file, nullptr) << c.name << ": " << ad_rdLastError();
        int count = 0;
        const AdTableEntry *entries = nullptr;
        // Runs for both files that are read: the table can be asked for even in blocks.dxf, which
        // has no TABLES section.
        ASSERT_EQ(ad_rdGetTbl(file, AD_TABLE_LAYER, &count, &entries), 0);
        int walked = 0;
        ad_rdInitGetNextBlock(file);
        AdBlock b;
        for (; ad_rdGetNextBlock(file, &b) == 0; ++walked)
            ad_genFreeBlock(&b);
        // The comparison goes through std::string, as two char pointers would be compared by
        // address.
        if (c.name == std::string("layers.dxf")) {
            EXPECT_EQ(count, AD_MAX_TABLE_ENTRIES);
            // Entries count from L0, so the last of 32766 is L32765.
            EXPECT_STREQ(entries[count - 1].name, "L32765");
        } else {
            EXPECT_EQ(walked, AD_MAX_TABLE_ENTRIES);
        }
        ad_rdCloseFile(file);
    }
}

TEST(DwgFile, LargeFilesAreRefusedBeforeTheyAreRead) {
    const test_dir dir("dwgfile-large-");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the peak so far, not the present size, so the value before the loop is
    // subtracted at the end.
    long before = usage.ru_maxrss;
    struct Case {
        const char *name, *start;
        // The shifts are done in off_t because 3 << 30 is beyond a 32-bit int. The sizes come to 3
        // GiB and 1 GiB.
        off_t size;
        const char *why;
    } cases[] = {
        {"huge.dxf", "0\nSECTION\n", off_t{3} << 30, "line 0: the file is larger than this library reads"},
        {"binary.dwg", "AC1009", off_t{1} << 30, "line 1: a binary drawing, which this library does not read"},
    };
    for (const Case &c : cases) {
        std::string path = dir.file(c.name);
        // Only the few bytes of start are really written; truncate then extends the file, and the
        // rest reads as zeros.
        dwg_put_text(path, c.start);
        ASSERT_EQ(truncate(path.c_str(), c.size), 0); // a hole: no disk taken
        EXPECT_EQ(ad_rdOpenFile(path.c_str()), nullptr) << c.name;
        EXPECT_STREQ(ad_rdLastError(), c.why) << c.name;
        std::remove(path.c_str());
    }
    getrusage(RUSAGE_SELF, &usage);
    // 256 * 1024 kilobytes are 256 MiB, a quarter of the smaller file, so loading either one whole
    // would exceed the limit.
    EXPECT_LT(usage.ru_maxrss - before, 256 * 1024); // kilobytes: neither body was read
}

// The peak resident size of this process, in bytes.
long peak_bytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024L;
}

// A polyline of 200,000 vertices, read in a child process whose peak size grows by a few times
// the file's size while the drawing is opened, and by the caller's records (one each) when the
// polyline is handed out.
TEST(DwgFile, ALongPolylineIsKeptInAFewTimesItsSize) {
    constexpr int VERTICES = 200000;
    const test_dir dir("dwgfile-long-");
    std::string path = dir.file("long.dxf");
    {
        // The inner block closes the stream, so everything is on disk before file_size is asked
        // below.
        std::ofstream out(path);
        out << "  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n  8\n0\n 66\n1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n8\n";
        char line[160];
        // The coordinates are multiples of 0.25 or whole numbers, which four decimals, or one for
        // z, write exactly. The child can therefore compare what it reads with != and needs no
        // tolerance.
        for (int i = 0; i < VERTICES; ++i) {
            std::snprintf(line, sizeof line, "  0\nVERTEX\n  8\n0\n 10\n%.4f\n 20\n%.4f\n 30\n%.1f\n 70\n32\n", i * 0.5,
                          (i % 1000) * 0.25, i % 7 * 1.0);
            out << line;
            // Only every thousandth vertex has a group 42; the others must come back with 0 in
            // reals[2].
            if (i % 1000 == 0)
                out << " 42\n0.5\n";
        }
        out << "  0\nSEQEND\n  8\n0\n  0\nENDSEC\n  0\nEOF\n";
    }
    long size = static_cast<long>(std::filesystem::file_size(path));
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    // The child's memory does not enter this process's own peak, which RUSAGE_SELF reports to the
    // other tests.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child uses no gtest assertions, as their failures would stay in its copy of the test. It
    // counts what is wrong and sends four numbers through the pipe.
    if (child == 0) {
        // The growth on opening, on handing out, the vertices and the values found wrong.
        long found[4] = {0, 0, 0, 0};
        long start = peak_bytes();
        AD_FILE file = ad_rdOpenFile(path.c_str());
        found[0] = peak_bytes() - start;
        AdEntity e;
        if (file && ad_rdInitGetNext(file) == 0 && ad_rdGetNext(file, &e) == 0) {
            found[1] = peak_bytes() - start;
            // Set here and added to further down: 8 is the flags value written for the polyline
            // above.
            found[3] = e.kind != AD_POLYLINE || e.ints[0] != 8;
            int i = 0;
            // Compares every 777th vertex and the last one, but counts them all. layerIndex has to
            // be -1 because the drawing has no layer table in which "0" could be found.
            for (const AdEntity *v = e.attached; v; v = v->next, ++i)
                if (i % 777 == 0 || i == VERTICES - 1)
                    found[3] += v->kind != AD_VERTEX || v->points[0].x != i * 0.5 ||
                                v->points[0].y != (i % 1000) * 0.25 || v->points[0].z != i % 7 || v->ints[0] != 32 ||
                                v->reals[2] != (i % 1000 == 0 ? 0.5 : 0) || std::strcmp(v->layer, "0") != 0 ||
                                v->layerIndex != -1;
            found[2] = i;
            ad_genFreeEntLst(&e);
            // The polyline is the only entity, so the next call must report the end with 1.
            found[3] += ad_rdGetNext(file, &e) != 1;
        }
        if (file)
            ad_rdCloseFile(file);
        // _exit skips exit handlers and static destructors and does not flush stdio buffers
        // inherited from the parent. An ordinary exit could remove temporary files the parent
        // still needs or print its pending output twice.
        _exit(write(report[1], found, sizeof found) == sizeof found ? 0 : 1);
    }
    // Closed before reading, so that a child that dies early gives an end of file; with this end
    // still open, read would wait for ever.
    close(report[1]);
    long found[4] = {-1, -1, -1, -1};
    ASSERT_EQ(read(report[0], found, sizeof found), static_cast<ssize_t>(sizeof found));
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    std::remove(path.c_str());
    // If the drawing could not be opened, the child leaves this count at 0 and the test fails
    // here.
    EXPECT_EQ(found[2], VERTICES);
    EXPECT_EQ(found[3], 0); // values found wrong
    std::printf("file %ld bytes; growth %ld on opening, %ld with the polyline handed out\n", size, found[0], found[1]);
#if defined(__SANITIZE_ADDRESS__)
    constexpr double slack = 1.6; // the sanitizer's shadow, red zones and quarantine
#else
    constexpr double slack = 1.0;
#endif
    // Opening may cost at most four times the file's size, times the allowance for the sanitizer.
    EXPECT_LT(found[0], slack * 4 * size) << "opening";
    // The caller's records: one each, not the library's second copy.
    EXPECT_LT(found[1], slack * (VERTICES * sizeof(AdEntity) * 1.25 + 4 * size)) << "handing out";
}

TEST(DwgFile, OutputsItWrites) {
    DwgTempFiles temp;
    // A value that is not null and is never followed: it shows that a refused open really sets the
    // handle to null.
    AD_FILE out = reinterpret_cast<AD_FILE>(8);
    // Version 12 lies outside 100 to 102, so the call is refused before any file is created.
    EXPECT_EQ(ad_wrtOpenFile(temp.add("v12.dwg").c_str(), &out, 12), 1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ad_wrtOpenFile(temp.add("v103.dxf").c_str(), &out, 103), 1);
    EXPECT_EQ(ad_wrtOpenFile("/no/such/dir/out.dxf", &out, 102), 1);
    EXPECT_EQ(out, nullptr);

    // Nothing but entities: the default header and no table section; an unknown kind is
    // refused.
    std::string path = temp.add("plain.dxf");
    // Version 100, so the default header written on closing must name AC1006.
    ASSERT_EQ(ad_wrtOpenFile(path.c_str(), &out, 100), 0);
    AdEntity circle;
    ad_genNewEntity(&circle, AD_CIRCLE);
    circle.points[0] = {1, 2, 0};
    circle.reals[0] = 3;
    EXPECT_EQ(ad_wrtPutThis(out, &circle), 0);
    AdEntity odd;
    // Kind 99 has no row. The refusal must leave no text behind, which the listing confirms by
    // holding a single entity.
    ad_genNewEntity(&odd, 99);
    EXPECT_EQ(ad_wrtPutThis(out, &odd), 1);
    // A refused table must not turn the table section on, so TABLES is expected to be absent from
    // the text below.
    EXPECT_EQ(ad_wrtPutTbl(out, 100, 8, 0, nullptr), 1);
    EXPECT_EQ(ad_wrtCloseFile(out), 0);
    std::string text = dwg_file_text(path);
    EXPECT_NE(text.find("$ACADVER\n  1\nAC1006\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("TABLES"), std::string::npos);
    nlohmann::json listing = dwg_listing(path);
    ASSERT_FALSE(listing.is_null()) << text;
    ASSERT_EQ(listing["entities"].size(), 1u);
    EXPECT_EQ(listing["entities"][0]["type"], "CIRCLE");
    EXPECT_EQ(listing["entities"][0]["radius"], 3.0);
    // The circle was given no layer by the test, and the writer puts "0" for an empty name.
    EXPECT_EQ(listing["entities"][0]["layer"], "0");

    // A header put twice: the second replaces the first.
    ASSERT_EQ(ad_wrtOpenFile(path.c_str(), &out, 102), 0);
    AdHeader h;
    ad_wrtGetDefHdrVar(&h);
    std::strcpy(h.clayer, "FIRST");
    ad_wrtPutHdrVar(out, &h);
    std::strcpy(h.clayer, "SECOND");
    ad_wrtPutHdrVar(out, &h);
    EXPECT_EQ(ad_wrtCloseFile(out), 0);
    text = dwg_file_text(path);
    // Searches the whole file, so any remainder of the first header would be found, wherever it
    // stood.
    EXPECT_EQ(text.find("FIRST"), std::string::npos);
    EXPECT_NE(text.find("$CLAYER\n  8\nSECOND\n"), std::string::npos);
}
