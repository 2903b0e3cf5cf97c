// Design files checked against GDAL: what dgnfile writes ogrinfo reads, what ogr2ogr writes
// dgnfile reads with the values ogrinfo reports, and both copy byte for byte.
#include "platform/dgnfile/tests/dgn_test.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {


// The design file's elements in file order, decoded.
std::vector<std::unique_ptr<TelvElement>> read_all(const std::string &path) {
    std::vector<std::unique_ptr<TelvElement>> elements;
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. The input
    // stays open on return, and callers depend on it: the dimension and the conversion to master
    // units are taken from the open input. An element's index here is also its feature id in
    // ogrinfo.
    EXPECT_EQ(dgn_open_input(path.c_str()), 0);
    for (;;) {
        auto e = std::make_unique<TelvElement>();
        int status = dgn_read_element(e.get(), 0);
        if (status != 0) {
            EXPECT_EQ(status, 3);
            break;
        }
        elements.push_back(std::move(e));
    }
    return elements;
}

// The element's points in master units (its vertices, a line's two ends, a text's origin).
std::vector<double> master_points(const TelvElement *e) {
    std::vector<std::int32_t> design;
    // Decoded points have three 32-bit values in 2D as well, so point n starts 12 * n bytes after
    // `at`.
    auto take = [&](std::size_t at, int count) {
        for (int i = 0; i < 3 * count; ++i)
            design.push_back(telv_get<std::int32_t>(e, at + 4 * i));
    };
    // A type without a case leaves the list empty, and the comparison with ogrinfo then fails on
    // the sizes if the feature does have coordinates.
    switch (telv_type(e)) {
    case 3: take(TELV_LINE_START, 2); break;
    case 4:
    case 6:
    case 11: take(TELV_VERTICES, telv_get<std::int16_t>(e, TELV_VERTEX_COUNT)); break;
    case 17: take(TELV_TEXT_ORIGIN, 1); break;
    }
    std::vector<double> master(design.size());
    dgn_points_to_master(static_cast<int>(design.size() / 3), design.data(), nullptr, master.data());
    return master;
}

// The points as ogrinfo prints them: x and y, and z in a 3D file.
std::vector<double> as_printed(const std::vector<double> &master, int dimension) {
    std::vector<double> out;
    // The z values sit at the indexes 2, 5, 8 and so on. In 2D the points {1, 2, 3, 4, 5.5, 6}
    // become {1, 2, 4, 5.5}.
    for (std::size_t i = 0; i < master.size(); ++i)
        if (dimension == 3 || i % 3 != 2)
            out.push_back(master[i]);
    return out;
}

void expect_near_all(const std::vector<double> &got, const std::vector<double> &want) {
    // Sizes are compared first and end the check when they differ, since the loop uses the same
    // index for both lists. The tolerance is relative for large values and never below 1e-9, so an
    // expected 0 does not ask for an exact match.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-9 * std::max(1.0, std::fabs(want[i]))) << i;
}

// A missing field makes at() throw, and a value that is no number makes stoi throw. GoogleTest
// reports either as a failure of the running test.
int field(const DgnFeature &f, const char *name) { return std::stoi(f.fields.at(name)); }

class GdalCheck : public DgnTest {
  protected:
    // The base fixture is set up first. A failed ASSERT in SetUp keeps the test body from running,
    // so without ogrinfo each test fails once with this message and not with many misleading ones.
    void SetUp() override {
        DgnTest::SetUp();
        ASSERT_TRUE(dgn_gdal_present()) << "ogrinfo is missing: run scripts/setup";
    }
};

// What a written element should show: its symbology and points in master units.
struct Written {
    // The ranges follow from the packing in make_element: color takes 8 bits (up to 255), weight 5
    // (up to 31) and style 3 (up to 7). Larger values would spill into their neighbor.
    int type, level, group, color, weight, style;
    std::vector<double> points; // x, y, z in master units
    std::string text;
};

std::unique_ptr<TelvElement> make_element(const Written &w, bool member) {
    // An output must be open before this is called, since the scale and the dimension are taken
    // from it. The top bit of the level byte marks a member of a complex element.
    auto e = dgn_fresh(w.type, w.level | (member ? 0x80 : 0));
    telv_put<std::uint16_t>(e.get(), TELV_GROUP, static_cast<std::uint16_t>(w.group));
    // Color 3, weight 2 and style 1 pack into 768 + 16 + 1 = 785. The shape in the test below uses
    // the highest value of each field, which fills all 16 bits: 65535.
    telv_put<std::uint16_t>(e.get(), TELV_SYMBOLOGY,
                            static_cast<std::uint16_t>(w.color << 8 | w.weight << 3 | w.style));
    std::vector<std::int32_t> design(w.points.size());
    dgn_points_to_design(static_cast<int>(w.points.size() / 3), w.points.data(), design.data());
    switch (w.type) {
    case 3: dgn_put_points(e.get(), TELV_LINE_START, design); break;
    case 4:
    case 6:
        telv_put<std::int16_t>(e.get(), TELV_VERTEX_COUNT, static_cast<std::int16_t>(design.size() / 3));
        dgn_put_points(e.get(), TELV_VERTICES, design);
        break;
    case 17: {
        // The origin goes into the element before `design` grows. The corner added at the end of
        // this case only serves dgn_set_range, which needs two points to enclose an area.
        dgn_put_points(e.get(), TELV_TEXT_ORIGIN, design);
        telv_put<std::uint8_t>(e.get(), TELV_TEXT_FONT, 1);
        telv_put<std::int32_t>(e.get(), TELV_TEXT_LENGTH_MULT, 1000);
        telv_put<std::int32_t>(e.get(), TELV_TEXT_HEIGHT_MULT, 1000);
        // The meaning of this field depends on the dimension: in 3D the largest integer stands for
        // no turn, in 2D it is an angle and 0 does. The 2D value therefore replaces the one set
        // here.
        telv_put<std::int32_t>(e.get(), TELV_TEXT_ROTATION, 2147483647); // no turn, in 3D
        if (dgn_output_dimension() == 2)
            telv_put<std::int32_t>(e.get(), TELV_TEXT_ROTATION, 0);
        telv_put<std::uint8_t>(e.get(), TELV_TEXT_COUNT, static_cast<std::uint8_t>(w.text.size()));
        for (std::size_t i = 0; i < w.text.size(); ++i)
            telv_put<char>(e.get(), TELV_TEXT_CHARS + i, w.text[i]);
        // A text's range encloses its characters: one multiplier unit high and wide each.
        design.push_back(design[0] + 6);
        design.push_back(design[1] + 6);
        design.push_back(design[2]);
        break;
    }
    }
    dgn_set_range(e.get(), design);
    return e;
}

} // namespace

TEST_F(GdalCheck, ElementsWrittenIntoBothSeedsShowInOgrinfo) {
    for (int dimension : {2, 3}) {
        SCOPED_TRACE(std::to_string(dimension) + "D");
        // Coordinates in whole half units: the 2D seed has 120 positional units per master unit.
        const std::vector<Written> simple = {
            {3, 5, 0, 3, 2, 1, {1, 2, 3, 4, 5.5, 6}, ""},
            {4, 10, 7, 10, 5, 2, {0, 0, 0, 10, 0, 1, 10, 10.5, 2}, ""},
            {6, 63, 0, 255, 31, 7, {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0, 0, 0, 0}, ""},
            {17, 20, 9, 6, 0, 0, {7, 8, 9}, "Hello"},
        };
        // The chain head has no points of its own. It shares level, group and symbology with its
        // members, and the test sets its range by hand further down.
        const Written chain = {12, 2, 8, 4, 1, 0, {}, ""};
        const std::vector<Written> members = {
            {4, 2, 8, 4, 1, 0, {0, 0, 0, 1, 0, 0, 1, 1, 0}, ""},
            {4, 2, 8, 4, 1, 0, {1, 1, 0, 2, 1, 0, 2, 2, 0}, ""},
        };
        std::string path = files_.make("written.dgn");
        DgnHeader header;
        // Creating the output comes before each make_element call, which converts with this
        // output's units: 5.5 becomes 660 in the 2D file and 5500 units long in the 3D one, both
        // whole, so nothing is lost by rounding.
        ASSERT_EQ(dgn_create_output(dgn_seed(dimension).c_str(), path.c_str(), &header), 0);
        for (const Written &w : simple)
            ASSERT_EQ(dgn_write_element(make_element(w, false).get(), 0), 0);
        auto head = make_element(chain, false);
        head->lib.components.memberCount = 2;
        head->lib.components.members = new TelvElement *[2];
        // Members carry the member bit, 0x80 with level 2. release() passes them to the head, and
        // dgn_release_components frees them together with the array after the write.
        for (int i = 0; i < 2; ++i)
            head->lib.components.members[i] = make_element(members[i], true).release();
        std::int32_t range[6];
        // Two corners, (0, 0, 0) and (2, 2, 0), enclose both members. Converted they are the six
        // integers of a range in its stored order, low point first.
        dgn_points_to_design(2, std::vector<double>{0, 0, 0, 2, 2, 0}.data(), range);
        for (int i = 0; i < 6; ++i)
            telv_put<std::int32_t>(head.get(), TELV_RANGE + 4 * i, range[i]);
        ASSERT_EQ(dgn_write_complex_element(head.get(), 0), 0);
        dgn_release_components(head.get());
        ASSERT_EQ(dgn_write_header_and_finish(&header), 0);

        std::map<int, DgnFeature> features = dgn_ogrinfo(path);
        // ogrinfo numbers features by their place in the file, so the first written element has
        // the id 12 in 2D and 3 in 3D.
        int first = dimension == 2 ? 12 : 3; // the seed's own elements come first
        for (std::size_t i = 0; i < simple.size(); ++i) {
            const Written &w = simple[i];
            SCOPED_TRACE("element type " + std::to_string(w.type));
            // The check comes before the lookup because operator[] would add an empty feature for
            // a missing id, and the field checks would then throw.
            ASSERT_TRUE(features.count(first + static_cast<int>(i)));
            const DgnFeature &f = features[first + static_cast<int>(i)];
            EXPECT_EQ(field(f, "Type"), w.type);
            EXPECT_EQ(field(f, "Level"), w.level);
            EXPECT_EQ(field(f, "GraphicGroup"), w.group);
            EXPECT_EQ(field(f, "ColorIndex"), w.color);
            EXPECT_EQ(field(f, "Weight"), w.weight);
            EXPECT_EQ(field(f, "Style"), w.style);
            expect_near_all(f.coordinates, as_printed(w.points, dimension));
            if (w.type == 17) {
                EXPECT_EQ(f.fields.at("Text"), w.text);
            }
        }
        // The complex chain is one feature whose line runs through both members, one after the
        // other.
        int at = first + static_cast<int>(simple.size());
        ASSERT_TRUE(features.count(at));
        const DgnFeature &f = features[at];
        EXPECT_EQ(field(f, "Type"), 12);
        EXPECT_EQ(field(f, "Level"), 2);
        EXPECT_EQ(field(f, "GraphicGroup"), 8);
        EXPECT_EQ(field(f, "ColorIndex"), 4);
        EXPECT_EQ(field(f, "Weight"), 1);
        // Each member adds all its vertices, so the point (1, 1) where they meet appears twice:
        // six points and not five.
        expect_near_all(f.coordinates, as_printed({0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 2, 1, 0, 2, 2, 0}, dimension));
    }
}

namespace {

// Seven features that make ogr2ogr write lines, shapes, a shape with a hole and texts. The
// OGR_STYLE labels turn two of the points into texts; the last point has none and becomes a line
// element.
const char *const geojson =
    R"json({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[1,2],[3,4]]}},
{"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[1,2],[3,4],[5,7.5],[-2,0.25]]}},
{"type":"Feature","properties":{},"geometry":{"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]]]}},
{"type":"Feature","properties":{},"geometry":{"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]],[[2,2],[4,2],[4,4],[2,2]]]}},
{"type":"Feature","properties":{"OGR_STYLE":"LABEL(t:\"Hi\",a:30,s:2)"},"geometry":{"type":"Point","coordinates":[5,6]}},
{"type":"Feature","properties":{"OGR_STYLE":"LABEL(t:\"Label two\")"},"geometry":{"type":"Point","coordinates":[-3.5,6.25]}},
{"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[-5,-6]}}
]})json";

// A design file made by ogr2ogr from the GeoJSON above.
std::string made_by_gdal(DgnTempFiles &files, int dimension) {
    std::string json = files.make("features.geojson");
    // The stream is a temporary that is closed at the end of this statement, so the text is on
    // disk before ogr2ogr starts.
    std::ofstream(json) << geojson;
    std::string out = files.make(dimension == 2 ? "gdal2.dgn" : "gdal3.dgn");
    // Anything at the output path goes first. ogr2ogr then creates the file itself, and if it
    // fails, no older file is there to be read in its place.
    std::remove(out.c_str());
    // DGN files come out 2D unless the creation option 3D=YES is given. The quotes keep each path
    // one argument for the shell.
    std::string command = "ogr2ogr -f DGN " + std::string(dimension == 3 ? "-dsco 3D=YES " : "") + "'" + out + "' '" +
                          json + "' >/dev/null 2>&1";
    std::system(command.c_str());
    return out;
}

} // namespace

TEST_F(GdalCheck, FilesMadeByOgr2ogrReadWithTheValuesOgrinfoReports) {
    for (int dimension : {2, 3}) {
        SCOPED_TRACE(std::to_string(dimension) + "D");
        std::string path = made_by_gdal(files_, dimension);
        std::map<int, DgnFeature> features = dgn_ogrinfo(path);
        ASSERT_EQ(features.size(), 8u); // lines, the polygon, the two rings of the holed one, texts, the point
        // This must come before the loop: it opens the file whose dimension and units the checks
        // below use.
        auto elements = read_all(path);
        EXPECT_EQ(dgn_input_dimension(), dimension);
        std::map<int, int> types;
        for (const auto &[id, f] : features) {
            SCOPED_TRACE("feature " + std::to_string(id));
            // Ids are indexes into all elements, and not every element is a feature: the cell
            // header is left out, for one. The ids may therefore have gaps, and only the bound is
            // checked.
            ASSERT_LT(static_cast<std::size_t>(id), elements.size());
            const TelvElement *e = elements[id].get();
            ++types[telv_type(e)];
            EXPECT_EQ(field(f, "Type"), telv_type(e));
            EXPECT_EQ(field(f, "Level"), telv_level(e));
            EXPECT_EQ(field(f, "GraphicGroup"), telv_get<std::uint16_t>(e, TELV_GROUP));
            std::uint16_t symbology = telv_get<std::uint16_t>(e, TELV_SYMBOLOGY);
            // The reverse of the packing when writing: the high byte is the color, the next five
            // bits the weight, the last three the style. 785 gives 3, 2 and 1 again.
            EXPECT_EQ(field(f, "ColorIndex"), symbology >> 8);
            EXPECT_EQ(field(f, "Weight"), (symbology >> 3) & 31);
            EXPECT_EQ(field(f, "Style"), symbology & 7);
            EXPECT_EQ(f.z, dimension == 3);
            expect_near_all(f.coordinates, as_printed(master_points(e), dimension));
            if (telv_type(e) == 17) {
                std::string text;
                for (int i = 0; i < telv_get<std::uint8_t>(e, TELV_TEXT_COUNT); ++i)
                    text += telv_get<char>(e, TELV_TEXT_CHARS + i);
                EXPECT_EQ(f.fields.at("Text"), text);
            }
        }
        // The three shapes are the plain polygon and the two rings of the holed one, and the two
        // texts are the labels. The two line strings and the bare point account for the three
        // elements of types 3 and 4.
        EXPECT_EQ(types, (std::map<int, int>{{3, 1}, {4, 2}, {6, 3}, {17, 2}}));
        // The polygon with a hole is a region cell: one solid shape and one hole.
        bool found = false;
        // read_all left the position at the end, so without the rewind the loop would see nothing.
        // `found` makes a file without any cell fail as well.
        dgn_rewind();
        auto e = std::make_unique<TelvElement>();
        while (dgn_read_element(e.get(), 0) == 0) {
            if (telv_type(e.get()) == 2) {
                int components = 0;
                EXPECT_EQ(dgn_region_cell(e.get(), &components), 1);
                EXPECT_EQ(components, 2);
                found = true;
            }
        }
        EXPECT_TRUE(found);
        dgn_close_input();
    }
}

TEST_F(GdalCheck, ATruncatedCopyEndsWithFive) {
    std::string path = made_by_gdal(files_, 2);
    std::vector<std::uint8_t> bytes = dgn_file_bytes(path);
    auto e = std::make_unique<TelvElement>();
    ASSERT_EQ(dgn_open_input(path.c_str()), 0);
    int status, read = 0;
    // The whole file is counted first, since the number of elements ogr2ogr writes is not fixed
    // here. The cut copy is then measured against it.
    while ((status = dgn_read_element(e.get(), 0)) == 0)
        ++read;
    EXPECT_EQ(status, 3);
    std::string cut = files_.make("cut.dgn");
    // The offset of the end word itself. It is taken from the trimmed bytes, so that any bytes
    // behind the end word do not shift the cut.
    std::size_t end = dgn_through_end_word(bytes).size() - 2;
    // The end word and the 11 bytes before it are gone. That is less than an element header of 36
    // bytes, so only the last element is damaged: the others are still read and the next read
    // gives 5.
    dgn_put_file(cut, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(end) - 11));
    ASSERT_EQ(dgn_open_input(cut.c_str()), 0);
    int before = 0;
    while ((status = dgn_read_element(e.get(), 0)) == 0)
        ++before;
    EXPECT_EQ(status, 5);
    EXPECT_EQ(before, read - 1);
}

TEST_F(GdalCheck, FilesMadeByOgr2ogrCopyByteForByteInBothModes) {
    for (int dimension : {2, 3})
        for (int mode : {0, 1}) {
            SCOPED_TRACE(std::to_string(dimension) + "D, mode " + std::to_string(mode));
            // The source is made anew for each mode, so each copy starts from what ogr2ogr wrote
            // and never from the output of the pass before.
            std::string path = made_by_gdal(files_, dimension);
            std::string out = files_.make("gdalcopy.dgn");
            dgn_copy_elements(path, out, mode);
            EXPECT_EQ(dgn_file_bytes(out), dgn_through_end_word(dgn_file_bytes(path)));
        }
}
