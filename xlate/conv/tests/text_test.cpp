// The text converters of the 3D library: TEXT and TEXT_NODE elements read into text records,
// text records written into TEXT and TEXT_NODE elements, round trips through a design file,
// and files of GDAL's read and listed.
#include "xlate/conv/tests/text_test.h"

#include "xlate/conv/convcurves.h"
#include "xlate/conv/convwriters.h"

#include <cmath>
#include <fstream>
#include <limits>

namespace {

// Text tests: an output from GDAL's seed with 1000 design units per master unit, which
// reopen() turns into the input, and font maps of their own.
class TextTest : public ConvOutputTest {
  protected:
    // The map pairs each record or element name with its converter. GLine is here beside the text
    // entries because a text record can carry an attached line, which is converted by its own
    // entry when the text is written.
    TextTest()
        : ConvOutputTest(
              {{"GLine", GC_GLineToTELV_LINE}, {"GText", GC_GTextBoxToTELVtext}, {"TELV_TEXT", GC_TELV_TEXTToGTextBox}},
              "text.dgn") {}
    // The base class sets up the output first. The two configuration files must exist before
    // DGNCONVInitializeGlobals is given the ini path, and the units are stored before a test
    // writes its first element.
    void SetUp() override {
        ConvOutputTest::SetUp();
        // The temporary stream closes its file at the end of the statement, so the text is on disk
        // before the next call. The read map is keyed by font number and gives a face; the write
        // map is keyed by face and gives a font number or a font name.
        std::ofstream(ini_) << "[Read Text Fonts]\n7=Monotype\n[Write Text Fonts]\nZero=0\nNamed=Engineering\n"
                               "Seven=7\nArial=1\n";
        // One font of the resource file, number and name split by a tab. It lets the write map's
        // "Named=Engineering" end at font 3.
        std::ofstream(fonts_) << "3\tEngineering\n";
        dgn_set_resource_files(fonts_.c_str());
        DGNCONVInitializeGlobals(conv_test_module(), map_.binding(), ini_.c_str());
        DGNCONVStartLogging(log_.writer());
        set_units(&header_);
    }
    // The resource file setting outlives the fixture object, so it is cleared before the file
    // goes; otherwise a later test would start with the path of a deleted file.
    void TearDown() override {
        ConvOutputTest::TearDown();
        dgn_set_resource_files(nullptr);
        std::remove(ini_.c_str());
        std::remove(fonts_.c_str());
    }
    // Static and given the header, because a test that creates a second output has to set that
    // file's units too. 10 subunits of 100 design units each make the 1000 per master unit on
    // which the expected numbers in these tests rest.
    static void set_units(DgnHeader *header) {
        dgn_header_put<std::int32_t>(header, DGN_HDR_SUBUNITS, 10);
        dgn_header_put<std::int32_t>(header, DGN_HDR_UORS, 100);
        ASSERT_EQ(dgn_store_header(header), 0);
        ASSERT_EQ(dgn_output_uors(), 1000.0);
    }
    // Writes the elements into the output and reads them back as the input.
    void write_and_reopen(const std::vector<const TelvElement *> &elements) {
        // Elements go out in the order of the vector, and the reading converters meet them in that
        // order, so a node has to stand directly before its lines.
        for (const TelvElement *e : elements)
            ASSERT_EQ(dgn_write_element(e, 0), 0);
        reopen();
    }
    // Takes what a writing converter returned, which for a node is the node followed by its TEXT
    // elements, and sends it through the other overload.
    void write_and_reopen(const ConvWritten &w) {
        std::vector<const TelvElement *> all(w.elements, w.elements + w.count);
        write_and_reopen(all);
    }
    void read(ConverterEntry entry, ConvRead *out, const double *transform = nullptr) {
        conv_read_next(entry, out, transform);
    }
    // The converter takes a pointer to a non-const transform, hence the cast. The default identity
    // is a temporary that lives until the end of the full expression calling write(), so the
    // pointer is good for the whole conversion but must not be kept after it.
    void write(GType *record, ConvWritten *out, const Transform3d &placement = la_identity()) {
        out->result = GC_GTextBoxToTELVtext(record, const_cast<Transform3d *>(&placement), &out->count, &out->elements);
    }
    std::string ini_ = dgn_temp("text.ini"), fonts_ = dgn_temp("text.fonts");
};

} // namespace

// ---- Reading ----

TEST_F(TextTest, ATextOfNoCharactersIsARunOfNone) {
    // An empty string still gives a record with one run, so entry_of() and format_of() can be used
    // on it. The run has a count of 0 and a terminator at chars[0].
    auto e = text_element("");
    write_and_reopen({e.get()});
    ConvRead r;
    read(GC_TELV_TEXTToGTextBox, &r);
    ASSERT_EQ(r.result, 1);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0]->kind, GTypeKind::GText);
    EXPECT_EQ(conv_kind_class_name(CONV_FORMAT_3D, r[0]), "GText");
    const GTextBox &box = box_of(r[0]);
    EXPECT_EQ(box.runCount, 1);
    EXPECT_EQ(box.record, nullptr);
    EXPECT_EQ(entry_of(r[0]).run->charCount, 0);
    EXPECT_EQ(entry_of(r[0]).run->chars[0], 0);
    EXPECT_EQ(entry_of(r[0]).run->placementForm, GTEXT_PLACEMENT_3D);
    // The helper's TEXT has justification 2, which is read as 8. Writing turns 8 back into 2.
    EXPECT_EQ(entry_of(r[0]).run->justification, 8);
    EXPECT_EQ(entry_of(r[0]).format->tag, 12);
    EXPECT_EQ(entry_of(r[0]).format->ownsCharFormat, 1);
    EXPECT_EQ(format_of(r[0]).tag, 12);
    EXPECT_EQ(format_of(r[0]).formatFlags, 0x0800);
    EXPECT_EQ(format_of(r[0]).sizeTag, 13);
    EXPECT_NE(log_.drain().find("Converted TELV_TEXT to 1 GTextBox\n"), std::string::npos);
}

TEST_F(TextTest, SizesOfTheMultipliers) {
    // A multiplier counts thousandths of 6 design units: 1000 x 6 / 1000 = 6 design units, which
    // at 1000 per master unit is 0.006.
    auto plain = text_element("A", 1000, 1000);
    auto mirrored = text_element("A", -1000, 2000);
    auto flat = text_element("A", 1000, 0);
    write_and_reopen({plain.get(), mirrored.get(), flat.get()});
    ConvRead a, b, c;
    read(GC_TELV_TEXTToGTextBox, &a);
    read(GC_TELV_TEXTToGTextBox, &b);
    read(GC_TELV_TEXTToGTextBox, &c);
    ASSERT_EQ(a.result, 1);
    EXPECT_NEAR(format_of(a[0]).height, 0.006, 1e-15);
    // The width factor is two thirds of length over height, in thousandths: 1000 / 1000 gives
    // 666.7, rounded to 667.
    EXPECT_EQ(format_of(a[0]).widthFactor, 667);
    // Spacing is relative to the height and starts from a third of the length: 0.002 / 0.006 =
    // 0.3333.
    EXPECT_NEAR(format_of(a[0]).spacing, 0.3333, 1e-4);
    EXPECT_EQ(entry_of(a[0]).run->flags, 0);
    // A negative length multiplier marks the run; the sizes come from its magnitude.
    ASSERT_EQ(b.result, 1);
    EXPECT_EQ(entry_of(b[0]).run->flags, GTEXT_LENGTH_NEGATIVE);
    EXPECT_NEAR(format_of(b[0]).height, 0.012, 1e-15);
    // Half the ratio of the first text gives half its values: 1000 / 2000 x 2 / 3 is 0.333, and a
    // third of 0.006 over a height of 0.012 is 0.1667.
    EXPECT_EQ(format_of(b[0]).widthFactor, 333);
    EXPECT_NEAR(format_of(b[0]).spacing, 0.1667, 1e-4);
    // A height of 0 leaves width factor and spacing 0.
    ASSERT_EQ(c.result, 1);
    // Width factor and spacing are both quotients by the height, so a height of 0 needs its own
    // case. The conversion still succeeds and returns a record.
    EXPECT_EQ(format_of(c[0]).height, 0.0);
    EXPECT_EQ(format_of(c[0]).widthFactor, 0);
    EXPECT_EQ(format_of(c[0]).spacing, 0.0f);
}

TEST_F(TextTest, RotatedAndScaledTextKeepsItsSizes) {
    auto turned = text_element("A", 1000, 1000, 90);
    write_and_reopen({turned.get()});
    // Scale 2 about the origin, moved by (5, 6, 7).
    const double t[16] = {2, 0, 0, 5, 0, 2, 0, 6, 0, 0, 2, 7, 0, 0, 0, 1};
    ConvRead r;
    read(GC_TELV_TEXTToGTextBox, &r, t);
    ASSERT_EQ(r.result, 1);
    // The transform's scale multiplies the height, 0.006 x 2. The width factor is a ratio of two
    // sizes that both double, so it stays 667.
    EXPECT_NEAR(format_of(r[0]).height, 0.012, 1e-12);
    EXPECT_EQ(format_of(r[0]).widthFactor, 667);
    // Placement holds nine numbers: origin in 0 to 2, normal in 3 to 5, baseline direction in 6 to
    // 8. Both directions stay at length 1 although the transform scales by 2.
    const double *p = entry_of(r[0]).run->placement;
    EXPECT_NEAR(p[5], 1, 1e-9); // normal z
    EXPECT_NEAR(p[6], 0, 1e-9); // baseline along y
    EXPECT_NEAR(p[7], 1, 1e-9);
}

TEST_F(TextTest, AttributesSlantStyleAndSpacing) {
    auto e = text_element("A");
    // The slant is stored in 360000ths of a degree, so 10800000 is 30 degrees. The last value is
    // an extra spacing of 0.002 master units.
    TextAttributes attributes{0x01 | 0x04 | 0x08 | 0x10 | 0x20, 10800000, 0.002};
    ASSERT_EQ(dgn_write_text_attributes(e.get(), &attributes, 3), 0);
    write_and_reopen({e.get()});
    ConvRead r;
    read(GC_TELV_TEXTToGTextBox, &r);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(format_of(r[0]).slant, 30);
    EXPECT_EQ(format_of(r[0]).styleWord, 4);
    EXPECT_EQ(entry_of(r[0]).run->flags, GTEXT_FLAG_10 | GTEXT_FLAG_20);
    // The extra spacing is added to the third of the length before the division by the height:
    // (0.002 + 0.002) / 0.006 = 0.6667.
    EXPECT_NEAR(format_of(r[0]).spacing, (0.002 + 0.002) / 0.006, 1e-6);
}

TEST_F(TextTest, FaceNames) {
    // Font 9 is in neither the resource file nor the read map and falls back to Arial. Font 7 is
    // found in the map by its number. Font 3 has a name in the resource file, but the map lists
    // neither that name nor the number, so it falls back too.
    auto unnamed = text_element("A");
    auto mapped = text_element("A");
    auto named = text_element("A");
    telv_put<std::uint8_t>(unnamed.get(), TELV_TEXT_FONT, 9);
    telv_put<std::uint8_t>(mapped.get(), TELV_TEXT_FONT, 7);
    telv_put<std::uint8_t>(named.get(), TELV_TEXT_FONT, 3);
    write_and_reopen({unnamed.get(), mapped.get(), named.get()});
    ConvRead a, b, c;
    read(GC_TELV_TEXTToGTextBox, &a);
    read(GC_TELV_TEXTToGTextBox, &b);
    read(GC_TELV_TEXTToGTextBox, &c);
    EXPECT_EQ(face_of(a[0]), "Arial");
    EXPECT_EQ(face_of(b[0]), "Monotype");
    EXPECT_EQ(face_of(c[0]), "Arial"); // "Engineering" is no key of the read map
}

TEST_F(TextTest, EightBitCodesAreTheirSixteenBitCodes) {
    // The literal is split because a hex escape takes every hex digit after it: in one piece, the
    // A would become part of the escape.
    auto e = text_element("\xE9"
                          "A");
    write_and_reopen({e.get()});
    ConvRead r;
    read(GC_TELV_TEXTToGTextBox, &r);
    ASSERT_EQ(r.result, 1);
    // The byte 0xE9 must arrive as 233. Widened as a signed char it would become 0xFFE9.
    EXPECT_EQ(text_of(*entry_of(r[0]).run), std::u16string({233, u'A'}));
}

TEST_F(TextTest, ANodeJoinsItsLinesWithLineFeeds) {
    // The node announces three lines and has a line spacing of 500 design units, which is 0.5
    // master units when read.
    auto node = node_element(3, 2, 500);
    auto a = text_element("AB"), empty = text_element(""), c = text_element("C");
    write_and_reopen({node.get(), a.get(), empty.get(), c.get()});
    ConvRead r;
    read(GC_TELV_TEXT_NODEToGTextBox, &r);
    ASSERT_EQ(r.result, 1);
    ASSERT_EQ(r.count, 1);
    // The empty line adds no characters but keeps its separator, so two line feeds stand together.
    // The joined text has 5 characters and its terminator at index 5.
    EXPECT_EQ(text_of(*entry_of(r[0]).run), u"AB\n\nC");
    EXPECT_EQ(entry_of(r[0]).run->chars[5], 0);
    EXPECT_NEAR(entry_of(r[0]).format->lineSpacing, 0.5, 1e-12);
    EXPECT_EQ(conv_next_type(), 0); // the lines were consumed
    EXPECT_NE(log_.drain().find("Converted TELV_TEXT_NODE to 1 GTextBox\n"), std::string::npos);
}

TEST_F(TextTest, ANodeKeepsTextLongerThanSixteenBitsCount) {
    // 260 lines of 254 characters with 259 line feeds between them make 66299 characters, more
    // than the 65535 a 16-bit count can hold. 254 is also the most that the writing converter puts
    // into one 8-bit TEXT.
    constexpr int lines = 260;
    auto node = node_element(lines);
    std::vector<std::unique_ptr<TelvElement>> texts;
    std::vector<const TelvElement *> all{node.get()};
    for (int i = 0; i < lines; ++i) {
        texts.push_back(text_element(std::string(254, static_cast<char>('a' + i % 26))));
        all.push_back(texts.back().get());
    }
    write_and_reopen(all);
    ConvRead r;
    read(GC_TELV_TEXT_NODEToGTextBox, &r);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(entry_of(r[0]).run->charCount, lines * 254 + lines - 1);
    EXPECT_EQ(entry_of(r[0]).run->chars[lines * 255 - 2], u'z'); // line 259 is 'z'
}

TEST_F(TextTest, NodesThatGiveNoRecord) {
    // Three ways to fail: a node that announces no lines, a node whose announced line turns out to
    // be a LINE element, and a node whose rotation is all zeros. The final TEXT shows how far the
    // reading went.
    auto empty = node_element(0);
    auto before_line = node_element(1);
    auto line = conv_line(5);
    auto unrotated = node_element(1);
    put_text_fields(unrotated.get(), TELV_NODE_LENGTH_MULT, TELV_NODE_HEIGHT_MULT, TELV_NODE_ROTATION, 1, 1,
                    {0, 0, 0, 0});
    auto after = text_element("X");
    write_and_reopen({empty.get(), before_line.get(), line.get(), unrotated.get(), after.get()});
    for (const char *expected : {"Error: Could not make a record of element TELV_TEXT_NODE\n",
                                 "Error: Could not make a record of element TELV_TEXT_NODE\n",
                                 "Error: Element TELV_TEXT_NODE has no rotation\n"}) {
        SCOPED_TRACE(expected);
        // The node is read here by hand and handed to the converter directly, so that count can
        // start at 7 and show that a failed read does not touch it. The writing converter differs:
        // on failure it sets the count to 0.
        auto node = std::make_unique<TelvElement>();
        ASSERT_EQ(dgn_read_element(node.get(), 0), 0);
        int count = 7;
        GType **records = nullptr;
        EXPECT_EQ(GC_TELV_TEXT_NODEToGTextBox(node.get(), nullptr, &count, &records), 0);
        EXPECT_EQ(count, 7); // left as the caller set it
        EXPECT_EQ(log_.drain(), expected);
    }
    // Four elements stood before the last TEXT and the loop read three, so the LINE was used up
    // when the second node looked for its text. The third node failed on its rotation before it
    // looked for lines.
    EXPECT_EQ(conv_next_type(), 17); // the node without rotation read none of its lines
}

TEST_F(TextTest, NodeJustificationCodes) {
    // Node codes 0 to 2, 6 to 8 and 12 to 14 are three columns of three. The run's code is the
    // column plus 4 times the place within it: 7 is column 1, place 1, giving 1 + 4 = 5, and 14 is
    // 2 + 8 = 10. The codes between, 3 to 5 and 9 to 11, have no column of their own and become 8.
    const std::vector<std::pair<int, int>> codes = {{0, 0}, {1, 4}, {2, 8},  {3, 8},  {4, 8},  {5, 8},  {6, 1},  {7, 5},
                                                    {8, 9}, {9, 8}, {10, 8}, {11, 8}, {12, 2}, {13, 6}, {14, 10}};
    std::vector<std::unique_ptr<TelvElement>> elements;
    std::vector<const TelvElement *> all;
    // Every node announces one line, so a TEXT must follow it before the next node.
    for (auto [node, run] : codes) {
        elements.push_back(node_element(1, node));
        all.push_back(elements.back().get());
        elements.push_back(text_element("J"));
        all.push_back(elements.back().get());
    }
    write_and_reopen(all);
    for (auto [node, run] : codes) {
        ConvRead r;
        read(GC_TELV_TEXT_NODEToGTextBox, &r);
        ASSERT_EQ(r.result, 1) << node;
        EXPECT_EQ(entry_of(r[0]).run->justification, run) << node;
    }
}

// ---- Writing ----

TEST_F(TextTest, OneRunIsOneText) {
    // One run without a line feed needs no node around it and gives a single TEXT. Its group stays
    // 0 because nothing is attached to the record.
    Record rec(text_record({Spec{}}, 5));
    ConvWritten w;
    write(rec.record, &w);
    ASSERT_EQ(w.result, 1);
    ASSERT_EQ(w.count, 1);
    const TelvElement *e = w[0];
    EXPECT_EQ(telv_type(e), 17);
    EXPECT_EQ(telv_level(e), 5);
    EXPECT_EQ(telv_get<std::uint16_t>(e, TELV_PROPERTIES), 0x0200 | TELV_PROP_LINKAGES); // the attributes' linkage
    EXPECT_EQ(telv_get<std::uint16_t>(e, TELV_GROUP), 0);
    EXPECT_EQ(telv_get<std::uint8_t>(e, TELV_TEXT_JUST), 2);
    EXPECT_EQ(telv_get<std::uint8_t>(e, TELV_TEXT_COUNT), 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(e) + TELV_TEXT_CHARS, 4), "Text");
    EXPECT_EQ(telv_get<std::uint8_t>(e, TELV_TEXT_FONT), 1); // "Arial=1" in the write map
    EXPECT_NE(log_.drain().find("Converted GText to 1 TELV_TEXT\n"), std::string::npos);
}

TEST_F(TextTest, MultipliersFromSizes) {
    // The sign flags of the run become the signs of the multipliers; the magnitudes are the same
    // as without them.
    Spec mirrored;
    mirrored.flags = GTEXT_LENGTH_NEGATIVE | GTEXT_HEIGHT_NEGATIVE;
    Spec unformatted;
    unformatted.format = false;
    Spec huge;
    huge.height = 1e9;
    huge.flags = GTEXT_HEIGHT_NEGATIVE;
    Record a(text_record({Spec{}})), b(text_record({mirrored})), c(text_record({unformatted})), d(text_record({huge}));
    ConvWritten wa, wb, wc, wd;
    write(a.record, &wa);
    write(b.record, &wb);
    write(c.record, &wc);
    write(d.record, &wd);
    // Sizes beyond what a multiplier holds are held to its range.
    EXPECT_EQ(int_at(wd[0], TELV_TEXT_HEIGHT_MULT), -std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(int_at(wd[0], TELV_TEXT_LENGTH_MULT), std::numeric_limits<std::int32_t>::max());
    // The reverse of the reading rule: 1.0 master unit is 1000 design units, and 1000 x 1000 / 6 =
    // 166666.7 rounds to 166667. The length is 0.667 of that before rounding, 111166.7, giving
    // 111167.
    EXPECT_EQ(int_at(wa[0], TELV_TEXT_HEIGHT_MULT), 166667);
    EXPECT_EQ(int_at(wa[0], TELV_TEXT_LENGTH_MULT), 111167);
    EXPECT_EQ(int_at(wb[0], TELV_TEXT_HEIGHT_MULT), -166667);
    EXPECT_EQ(int_at(wb[0], TELV_TEXT_LENGTH_MULT), -111167);
    // Without a character format: a size of one master unit, and message 36.
    ASSERT_EQ(wc.result, 1);
    EXPECT_EQ(int_at(wc[0], TELV_TEXT_HEIGHT_MULT), 166667);
    EXPECT_EQ(int_at(wc[0], TELV_TEXT_LENGTH_MULT), 166667);
    EXPECT_NE(log_.drain().find("Warning: A text run has no character format\n"), std::string::npos);
}

TEST_F(TextTest, AttributesWritten) {
    // The height is 1.0, so the run's spacing of 1.0 is one master unit. What goes into the
    // linkage is the part beyond a third of the character length, 1 - 0.667 / 3 = 0.7777.
    Spec run;
    run.spacing = 1.0f; // extra spacing 1 - 0.667 / 3
    run.slant = -15;
    run.style = 4;
    run.flags = GTEXT_FLAG_10 | GTEXT_FLAG_20;
    Record rec(text_record({run}));
    ConvWritten w;
    write(rec.record, &w);
    TextAttributes a{};
    ASSERT_EQ(dgn_text_attributes(w[0], &a), 0);
    // With both run flags set the linkage has 0x40 and not 0x20, while GTEXT_FLAG_20 alone gives
    // 0x20 below. The written bits therefore depend on the two flags together.
    EXPECT_EQ(a.flags, 0x01u | 0x04 | 0x08 | 0x10 | 0x40);
    EXPECT_EQ(a.slant, -15 * 360000);
    EXPECT_NEAR(a.spacing, 1.0 - 0.667 / 3, 1e-9);
    Spec only_20;
    only_20.flags = GTEXT_FLAG_20;
    Record rec20(text_record({only_20}));
    ConvWritten w20;
    write(rec20.record, &w20);
    ASSERT_EQ(dgn_text_attributes(w20[0], &a), 0);
    // The equality covers the whole word: a spacing, slant and style of 0 set no bits of their
    // own.
    EXPECT_EQ(a.flags, 0x20u);
}

TEST_F(TextTest, FontsOfFaces) {
    // "Zero" and "Seven" get their numbers from the write map. "Named" is mapped to a font name,
    // which the resource file turns into 3, and "Engineering" is not in the map but is found in
    // the resource file directly. A face found in neither place gets font 0, also when its name
    // does not fit in 8 bits.
    const std::vector<std::pair<std::u16string, int>> faces = {{u"Zero", 0},        {u"Named", 3},   {u"Seven", 7},
                                                               {u"Engineering", 3}, {u"Unknown", 0}, {u"\u263A", 0}};
    for (const auto &[face, font] : faces) {
        Spec run;
        run.face = face;
        Record rec(text_record({run}));
        ConvWritten w;
        write(rec.record, &w);
        ASSERT_EQ(w.result, 1);
        EXPECT_EQ(telv_get<std::uint8_t>(w[0], TELV_TEXT_FONT), font) << face.size();
    }
}

TEST_F(TextTest, LevelsAreWrittenModulo63AboveIt) {
    // Levels up to 63 are kept. 63 is the boundary to watch, as the modulo would turn it into 0;
    // 64 becomes 1, and 130 becomes 130 - 126 = 4.
    for (auto [level, written] : std::vector<std::pair<int, int>>{{0, 0}, {62, 62}, {63, 63}, {64, 1}, {130, 4}}) {
        Record rec(text_record({Spec{}}, level));
        ConvWritten w;
        write(rec.record, &w);
        EXPECT_EQ(telv_level(w[0]), written) << level;
    }
}

TEST_F(TextTest, ThreeRunsAreANodeAndThreeTexts) {
    // Only the first run has a line spacing, and the node's spacing comes from it. The empty third
    // run still becomes a TEXT and is counted as a member.
    Spec a, b, c;
    a.chars = u"one";
    b.chars = u"three";
    c.chars = u"";
    a.lineSpacing = 0.25;
    Record rec(text_record({a, b, c}, 4));
    ConvWritten w;
    write(rec.record, &w, la_scale(2));
    ASSERT_EQ(w.result, 1);
    ASSERT_EQ(w.count, 4);
    const TelvElement *node = w[0];
    EXPECT_EQ(telv_type(node), 7);
    EXPECT_EQ(telv_get<std::int16_t>(node, TELV_MEMBER_COUNT), 3);
    // The longest line in use is "three", 5 characters; the maximum beside it is the limit of a
    // TEXT and does not depend on the runs.
    EXPECT_EQ(telv_get<std::uint8_t>(node, TELV_NODE_USED), 5);
    EXPECT_EQ(telv_get<std::uint8_t>(node, TELV_NODE_MAX_LENGTH), 254);
    EXPECT_EQ(int_at(node, TELV_NODE_SPACING), 500); // 0.25 x 2 x 1000
    // The node's total length starts with 25 words of its own and then takes in the full length of
    // each TEXT, so it has to be stored after the lines have been made.
    int words = 25;
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(telv_type(w[i]), 17);
        // The high bit of the level byte marks the TEXT as a member of the node. The raw byte is
        // compared because the bit is part of what is tested; the node itself must not have it.
        EXPECT_EQ(telv_get<std::uint8_t>(w[i], TELV_LEVEL), 0x80 | 4);
        words += dgn_element_words(w[i], 3);
    }
    EXPECT_EQ(telv_get<std::uint16_t>(node, TELV_TOTAL_LENGTH), words);
    EXPECT_EQ(telv_level(node), 4);
    EXPECT_EQ(telv_get<std::uint8_t>(node, TELV_LEVEL) & 0x80, 0);
    // The node's header is its first TEXT's, its fields copied from that element.
    EXPECT_EQ(telv_get<std::uint16_t>(node, TELV_SYMBOLOGY), telv_get<std::uint16_t>(w[1], TELV_SYMBOLOGY));
    EXPECT_EQ(int_at(node, TELV_NODE_HEIGHT_MULT), int_at(w[1], TELV_TEXT_HEIGHT_MULT));
    EXPECT_EQ(int_at(node, TELV_NODE_LENGTH_MULT), int_at(w[1], TELV_TEXT_LENGTH_MULT));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(int_at(node, TELV_NODE_ORIGIN + 4 * i), int_at(w[1], TELV_TEXT_ORIGIN + 4 * i));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(int_at(node, TELV_NODE_ROTATION + 4 * i), int_at(w[1], TELV_TEXT_ROTATION + 4 * i));
    EXPECT_EQ(telv_get<std::uint8_t>(node, TELV_NODE_FONT), telv_get<std::uint8_t>(w[1], TELV_TEXT_FONT));
    // Its range covers its lines'.
    EXPECT_LE(int_at(node, TELV_RANGE), int_at(w[1], TELV_RANGE));
    EXPECT_GE(int_at(node, TELV_RANGE + 12), int_at(w[3], TELV_RANGE + 12));
    EXPECT_NE(log_.drain().find("Converted GText to 1 TELV_TEXT_NODE\n"), std::string::npos);
}

TEST_F(TextTest, RunsThatCannotBeWritten) {
    // Each Spec differs from the default in one field. An unfamiliar placement form or a nonzero
    // convertFlag makes the writer pass the run over; a different justification does not.
    Spec justified, other_form, not_converted;
    justified.justification = 5;
    other_form.placementForm = 229;
    not_converted.convertFlag = 1;
    // A run of another justification is written with it.
    Record two(text_record({Spec{}, justified}));
    ConvWritten w2;
    write(two.record, &w2);
    ASSERT_EQ(w2.result, 1);
    ASSERT_EQ(w2.count, 3);
    // Run code 5 is written as 7, the inverse of the table used for reading nodes.
    EXPECT_EQ(telv_get<std::uint8_t>(w2[2], TELV_TEXT_JUST), 7);
    // The others are passed over.
    Record three(text_record({other_form, Spec{}, not_converted}));
    ConvWritten w3;
    write(three.record, &w3);
    // A node is written though only one run is left. The record's own number of runs decides
    // between a node and a lone TEXT, while the member count tells how many were really written.
    ASSERT_EQ(w3.count, 2);
    EXPECT_EQ(telv_get<std::int16_t>(w3[0], TELV_MEMBER_COUNT), 1);
    // Drops the messages of the two conversions above, so that the loop can compare the whole log
    // with one line.
    log_.drain();
    for (auto runs : {std::vector<Spec>{}, std::vector<Spec>{other_form, not_converted}}) {
        Record none(text_record(runs));
        ConvWritten w;
        // Starts from a value the converter would not give, to show that a failed write resets the
        // count itself.
        w.count = 9;
        write(none.record, &w);
        EXPECT_EQ(w.result, 0);
        EXPECT_EQ(w.count, 0);
        EXPECT_EQ(w.elements, nullptr);
        EXPECT_EQ(log_.drain(), "Error: Nothing was written of GTextBox\n");
    }
    // Another kind or no record: nothing, no message.
    Record line(line_record({0, 0, 0}, {1, 0, 0}));
    ConvWritten other;
    write(line.record, &other);
    EXPECT_EQ(other.result, 0);
    EXPECT_EQ(GC_GTextBoxToTELVtext(nullptr, nullptr, &other.count, &other.elements), 0);
    EXPECT_EQ(log_.drain(), "");
}

TEST_F(TextTest, CharactersAreCutAndWideOnesTakeTheSixteenBitForm) {
    // The three runs cover an 8-bit text over the limit, a short text with one character beyond 8
    // bits, and a long text made only of such characters.
    Spec long_run, wide, long_wide;
    long_run.chars = std::u16string(300, u'x');
    wide.chars = u"a\u263Ab";
    long_wide.chars = std::u16string(200, u'\u263A');
    Record a(text_record({long_run})), b(text_record({wide})), c(text_record({long_wide}));
    ConvWritten wa, wb, wc;
    write(a.record, &wa);
    EXPECT_EQ(telv_get<std::uint8_t>(wa[0], TELV_TEXT_COUNT), 254);
    EXPECT_NE(log_.drain().find("Warning: The text was cut\n"), std::string::npos);
    write(b.record, &wb);
    EXPECT_EQ(log_.drain().find("cut"), std::string::npos);
    EXPECT_EQ(telv_get<std::uint8_t>(wb[0], TELV_TEXT_COUNT), 3);
    // The 16-bit form begins with the bytes 0xFE 0xFF, then takes two bytes per character. The
    // count is of characters without that mark. The second character is therefore at offset 2 + 2
    // = 4.
    EXPECT_EQ(telv_get<std::uint8_t>(wb[0], TELV_TEXT_CHARS), 0xFE);
    EXPECT_EQ(telv_get<std::uint8_t>(wb[0], TELV_TEXT_CHARS + 1), 0xFF);
    EXPECT_EQ(telv_get<std::uint16_t>(wb[0], TELV_TEXT_CHARS + 4), 0x263A);
    write(c.record, &wc);
    // 125 characters of two bytes and the mark of two bytes take 252 bytes, so the 16-bit form
    // cuts a text at less than half the length of the 8-bit form.
    EXPECT_EQ(telv_get<std::uint8_t>(wc[0], TELV_TEXT_COUNT), 125);
    std::string logged = log_.drain();
    EXPECT_EQ(logged.find("Warning: The text was cut\n"), logged.rfind("Warning: The text was cut\n")); // once
}

TEST_F(TextTest, RotationInA2DFileIsAnAngle) {
    // The fixture has already opened a 3D output. That work is ended first, because this test
    // needs an output made from the 2D seed, with units set again in its own header.
    dgn_end_work();
    std::string path = dgn_temp("text2d.dgn");
    DgnHeader header;
    ASSERT_EQ(dgn_create_output(dgn_seed(2).c_str(), path.c_str(), &header), 0);
    set_units(&header);
    Spec up;
    up.baseline = {0, 1, 0};
    Spec flat = up;
    flat.placementForm = GTEXT_PLACEMENT_2D;
    for (const Spec &run : {up, flat}) {
        Record rec(text_record({run}));
        ConvWritten w;
        write(rec.record, &w);
        ASSERT_EQ(w.result, 1);
        // In a 2D file the rotation is one angle in 360000ths of a degree instead of a quaternion:
        // 90 x 360000 = 32400000. Both placement forms must lead to the same angle, since each
        // gives a baseline along y.
        EXPECT_EQ(int_at(w[0], TELV_TEXT_ROTATION), 32400000);
    }
    dgn_end_work();
    std::remove(path.c_str());
}

// ---- Round trips ----

TEST_F(TextTest, RoundTripsOfCodesLinesAndJustification) {
    // One run for each path through the converters: characters that fit in 8 bits, characters that
    // need 16, a line feed that makes one run into a node, and a justification other than the
    // default.
    Spec latin, wide, lines, centred;
    latin.chars = u"\u00E9t\u00E9";
    wide.chars = u"\u263A smile";
    lines.chars = u"first\nsecond";
    lines.lineSpacing = 0.5;
    centred.chars = u"middle";
    centred.justification = 5;
    std::vector<Spec> runs = {latin, wide, lines, centred};
    std::vector<std::unique_ptr<ConvWritten>> written;
    for (const Spec &run : runs) {
        Record rec(text_record({run}));
        // The record is freed at the end of each pass while its elements are kept for writing
        // later, so the elements must not point into the record.
        written.push_back(std::make_unique<ConvWritten>());
        write(rec.record, written.back().get());
        ASSERT_EQ(written.back()->result, 1);
    }
    EXPECT_EQ(written[2]->count, 3); // a node and its two lines
    std::vector<const TelvElement *> all;
    for (const auto &w : written)
        all.insert(all.end(), w->elements, w->elements + w->count);
    write_and_reopen(all);
    for (const Spec &run : runs) {
        ConvRead r;
        // The text decides the converter: a line feed means that a node comes next in the file.
        // The elements are read in the order written, so a wrong choice would upset the runs after
        // it as well.
        bool node = run.chars.find(u'\n') != std::u16string::npos;
        read(node ? GC_TELV_TEXT_NODEToGTextBox : GC_TELV_TEXTToGTextBox, &r);
        ASSERT_EQ(r.result, 1);
        EXPECT_EQ(text_of(*entry_of(r[0]).run), run.chars);
        EXPECT_EQ(entry_of(r[0]).run->justification, run.justification);
        // Rounding the multiplier loses a little: 166667 x 6 / 1000 design units are 1.000002
        // master units. The origin is checked to within one design unit, and it must come back as
        // (1, 2) for the centred run too.
        EXPECT_NEAR(format_of(r[0]).height, 1.0, 1e-5);
        const double *p = entry_of(r[0]).run->placement;
        EXPECT_NEAR(p[0], 1, 1e-3);
        EXPECT_NEAR(p[1], 2, 1e-3);
        if (node) {
            EXPECT_NEAR(entry_of(r[0]).format->lineSpacing, 0.5, 1e-3);
        }
    }
}

TEST_F(TextTest, AnAttachedRecordIsWrittenUnderTheTextsGraphicGroup) {
    // The text record takes ownership of the line record, and rec frees both. The text is written
    // first and the attached line after it, tied together by a new nonzero graphic group number.
    Record rec(text_record({Spec{}}, 0, line_record({0, 0, 0}, {3, 0, 0})));
    ConvWritten w;
    write(rec.record, &w);
    ASSERT_EQ(w.result, 1);
    ASSERT_EQ(w.count, 2);
    EXPECT_EQ(telv_type(w[0]), 17);
    EXPECT_EQ(telv_type(w[1]), 3);
    std::uint16_t group = telv_get<std::uint16_t>(w[0], TELV_GROUP);
    EXPECT_NE(group, 0);
    EXPECT_EQ(telv_get<std::uint16_t>(w[1], TELV_GROUP), group);
    std::string logged = log_.drain();
    EXPECT_NE(logged.find("Converted GLine to 1 TELV_LINE\n"), std::string::npos);
    EXPECT_NE(logged.find("Converted GText to 1 TELV_TEXT\n"), std::string::npos);
    write_and_reopen(w);
    ConvRead text, line;
    read(GC_TELV_TEXTToGTextBox, &text);
    read(GC_TELV_LINEToGLine, &line);
    ASSERT_EQ(text.result, 1);
    ASSERT_EQ(line.result, 1);
    EXPECT_EQ(line[0]->kind, GTypeKind::GLine);
    dgn_rewind();
    // The number of groups is asked for first, because the caller provides both arrays and they
    // must be large enough. One group with two members shows that the link between text and line
    // survives in the file.
    std::vector<std::int16_t> numbers(static_cast<std::size_t>(dgn_graphic_group_count()));
    std::vector<std::int32_t> members(numbers.size());
    dgn_graphic_groups(numbers.data(), members.data());
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0], group);
    EXPECT_EQ(members[0], 2);
}

// ---- GDAL ----

TEST_F(TextTest, GdalsLabelsReadWithTheirTextAndOgrinfoListsOursWithTheirs) {
    if (!dgn_gdal_present())
        GTEST_SKIP() << "GDAL is not installed";
    DgnTempFiles files;
    std::string json = files.make("labels.geojson"), gdal = files.make("labels.dgn");
    // The raw string needs its own delimiter, since the label styles contain a closing parenthesis
    // followed by a quote, which would end a plain raw string.
    std::ofstream(json) << R"json({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"OGR_STYLE":"LABEL(t:\"Hi\",a:30,s:2)"},"geometry":{"type":"Point","coordinates":[5,6]}},
{"type":"Feature","properties":{"OGR_STYLE":"LABEL(t:\"Label two\")"},"geometry":{"type":"Point","coordinates":[-3.5,6.25]}}]})json";
    // Without this, a file already at the path could be taken for the output of ogr2ogr, whose
    // exit status is not looked at; a conversion that made no file shows up when the input is
    // opened.
    std::remove(gdal.c_str());
    std::system(("ogr2ogr -f DGN -dsco 3D=YES '" + gdal + "' '" + json + "' >/dev/null 2>&1").c_str());
    // Ends the work on the fixture's output before GDAL's file is opened as the input.
    dgn_end_work();
    ASSERT_EQ(dgn_open_input(gdal.c_str()), 0);
    std::vector<std::string> texts;
    auto e = std::make_unique<TelvElement>();
    while (dgn_read_element(e.get(), 0) == 0) {
        // The file may hold other element types, and only TEXT elements are passed to the
        // converter.
        if (telv_type(e.get()) != 17)
            continue;
        int count = 0;
        GType **records = nullptr;
        ASSERT_EQ(GC_TELV_TEXTToGTextBox(e.get(), nullptr, &count, &records), 1);
        std::u16string chars = text_of(*entry_of(records[0]).run);
        texts.emplace_back(chars.begin(), chars.end());
        EXPECT_GT(format_of(records[0]).height, 0);
        // These records are not held by a ConvRead, so they are freed here on each pass, after the
        // text has been copied out.
        conv_free_records(count, records);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Hi", "Label two"}));
    dgn_close_input();

    // Our text written into a copy of their file.
    std::string both = files.make("both.dgn");
    DgnHeader header;
    // GDAL's file serves as the seed, so its labels are already in the output when our text is
    // added, and the units are those of its header.
    ASSERT_EQ(dgn_create_output(gdal.c_str(), both.c_str(), &header), 0);
    Spec ours;
    ours.chars = u"Ours";
    Record rec(text_record({ours}));
    ConvWritten w;
    write(rec.record, &w);
    ASSERT_EQ(w.count, 1);
    ASSERT_EQ(dgn_write_element(w[0], 0), 0);
    // The file must be finished before ogrinfo opens it, or it would be read while still
    // incomplete.
    ASSERT_EQ(dgn_write_header_and_finish(&header), 0);
    std::vector<std::string> listed;
    for (const auto &[id, f] : dgn_ogrinfo(both))
        if (f.fields.count("Text"))
            listed.push_back(f.fields.at("Text"));
    EXPECT_EQ(listed, (std::vector<std::string>{"Hi", "Label two", "Ours"}));
}
