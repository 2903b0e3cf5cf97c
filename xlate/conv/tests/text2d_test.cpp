// The text converters of the 2D library: TEXT and TEXT_NODE elements of a 2D file read into
// 2D text records, and 2D text records with a 2D attached record written back.
#include "xlate/conv/tests/text_test.h"

#include "xlate/conv/convcurves2d.h"
#include "xlate/conv/convwriters2d.h"

namespace {

// An output from GDAL's 2D seed with 1000 design units per master unit; reopen() makes it the
// input.
class Text2d : public ConvEntryTest {
  protected:
    Text2d() : ConvEntryTest({{"GLine2d", &GC_GLine2dToTELV_LINE}}), path_(dgn_temp("text2d.dgn")) {}
    void SetUp() override {
        ConvEntryTest::SetUp();
        ASSERT_EQ(dgn_create_output(dgn_seed(2).c_str(), path_.c_str(), &header_), 0);
        dgn_header_put<std::int32_t>(&header_, DGN_HDR_SUBUNITS, 10);
        dgn_header_put<std::int32_t>(&header_, DGN_HDR_UORS, 100);
        ASSERT_EQ(dgn_store_header(&header_), 0);
    }
    void TearDown() override {
        ConvEntryTest::TearDown();
        std::remove(path_.c_str());
    }
    void write_and_reopen(const std::vector<const TelvElement *> &elements) {
        for (const TelvElement *e : elements)
            ASSERT_EQ(dgn_write_element(e, 0), 0);
        ASSERT_EQ(dgn_write_header_and_finish(&header_), 0);
        ASSERT_EQ(dgn_open_input(path_.c_str()), 0);
        auto skip = std::make_unique<TelvElement>();
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ(dgn_read_element(skip.get(), 0), 0);
    }
    std::string path_;
    DgnHeader header_;
};

// A 2D file's rotation: an angle in the first word.
void set_angle(TelvElement *e, std::size_t at, double degrees) {
    telv_put(e, at, static_cast<std::int32_t>(degrees * 360000));
    for (int i = 1; i < 4; ++i)
        telv_put<std::int32_t>(e, at + 4 * i, 0);
}

} // namespace

TEST_F(Text2d, ATextIsARunPlacedInThePlane) {
    auto e = text_element("Up");
    set_angle(e.get(), TELV_TEXT_ROTATION, 90);
    telv_put<std::int32_t>(e.get(), TELV_TEXT_ORIGIN, 3000);
    auto node = node_element(2, 13);
    set_angle(node.get(), TELV_NODE_ROTATION, 0);
    auto a = text_element("A"), b = text_element("B");
    write_and_reopen({e.get(), node.get(), a.get(), b.get()});
    ConvRead text(true), lines(true);
    conv_read_next(GC_TELV_TEXTToGTextBox, &text);
    ASSERT_EQ(text.result, 1);
    EXPECT_EQ(text[0]->kind, GTypeKind::GText);
    const GTextRunEntry &entry = entry_of(text[0]);
    EXPECT_EQ(entry.run->placementForm, GTEXT_PLACEMENT_2D);
    Point3d origin{};
    const std::int32_t design[3] = {3000, 0, 0};
    dgn_points_to_master(1, design, nullptr, &origin.x);
    EXPECT_NEAR(entry.run->placement[0], origin.x, 1e-12);
    EXPECT_NEAR(entry.run->placement[2], 0, 1e-9); // the baseline turned to y
    EXPECT_NEAR(entry.run->placement[3], 1, 1e-9);
    EXPECT_EQ(entry.rangeBox[0].z, 0);
    EXPECT_EQ(entry.rangeBox[1].z, 0);
    EXPECT_NEAR(format_of(text[0]).height, 0.006, 1e-15);
    conv_read_next(GC_TELV_TEXT_NODEToGTextBox, &lines);
    ASSERT_EQ(lines.result, 1);
    EXPECT_EQ(text_of(*entry_of(lines[0]).run), u"A\nB");
    EXPECT_EQ(entry_of(lines[0]).run->justification, 6);
    EXPECT_EQ(entry_of(lines[0]).run->placementForm, GTEXT_PLACEMENT_2D);
}

TEST_F(Text2d, ABaselineTurnedOutOfThePlaneGivesNoRecord) {
    auto e = text_element("T");
    set_angle(e.get(), TELV_TEXT_ROTATION, 0);
    write_and_reopen({e.get()});
    // A quarter turn about y: the baseline runs along -z.
    const double t[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};
    ConvRead r(true);
    r.count = 0;
    conv_read_next(GC_TELV_TEXTToGTextBox, &r, t);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(log_.drain(), "Error: Could not make a record of element TELV_TEXT\n");
}

TEST_F(Text2d, ATextWithAnAttachedLineRoundTrips) {
    GLine2d l;
    Point2d from{0, 0}, to{3, 0};
    int status = CL_OK;
    c2d_line_from_points(&from, &to, &l, &status);
    auto *block2d = static_cast<GLine2d *>(c2d_alloc(sizeof(GLine2d)));
    *block2d = l;
    GType2d *line = gtype_new(GTypeKind::GLine2d, block2d);
    line->symbology.secondColorUnset = 1;
    Spec run;
    run.placementForm = GTEXT_PLACEMENT_2D;
    run.chars = u"two\nlines";
    GType2d *record = text_record({run}, 3, line, 0);
    ConvWritten w;
    Transform3d identity = la_identity();
    w.result = GC_GTextBoxToTELVtext(record, &identity, &w.count, &w.elements);
    ASSERT_EQ(w.result, 1);
    ASSERT_EQ(w.count, 4); // the node, its two lines, the line
    EXPECT_EQ(telv_type(w[0]), 7);
    EXPECT_EQ(telv_get<std::uint16_t>(w[0], TELV_TOTAL_LENGTH),
              17 + dgn_element_words(w[1], 2) + dgn_element_words(w[2], 2));
    EXPECT_EQ(telv_type(w[3]), 3);
    std::uint16_t group = telv_get<std::uint16_t>(w[0], TELV_GROUP);
    EXPECT_NE(group, 0);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(telv_get<std::uint16_t>(w[i], TELV_GROUP), group) << i;
    std::string logged = log_.drain();
    EXPECT_NE(logged.find("Converted GLine2d to 1 TELV_LINE\n"), std::string::npos);
    EXPECT_NE(logged.find("Converted GText to 1 TELV_TEXT_NODE\n"), std::string::npos);
    GType2dFree(record);

    std::vector<const TelvElement *> all(w.elements, w.elements + w.count);
    write_and_reopen(all);
    ConvRead text(true), back(true);
    conv_read_next(GC_TELV_TEXT_NODEToGTextBox, &text);
    ASSERT_EQ(text.result, 1);
    EXPECT_EQ(text_of(*entry_of(text[0]).run), u"two\nlines");
    EXPECT_EQ(text[0]->level, 3);
    EXPECT_NEAR(entry_of(text[0]).run->placement[0], 1, 1e-3);
    EXPECT_NEAR(entry_of(text[0]).run->placement[1], 2, 1e-3);
    conv_read_next(GC_TELV_LINEToGLine2d, &back);
    ASSERT_EQ(back.result, 1);
    EXPECT_EQ(back[0]->kind, GTypeKind::GLine2d);
}
