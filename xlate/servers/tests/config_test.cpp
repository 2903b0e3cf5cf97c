// The translator configuration on temporary INI files: converter libraries, entity maps, entry
// points, default views and placements, unit names, and the server's own files.
#include "xlate/servers/tests/xfer_test.h"
#include "platform/geomlib/tests/expect.h"
#include "xlate/servers/xferconfig.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

// A binding freed at the end of the test.
struct Binding {
    ConverterBinding b{0, nullptr, nullptr};
    ~Binding() { ZTranslatorConfig::free_binding(&b); }
    int rows() const {
        int n = 0;
        while (std::strcmp(b.entityMap[n].name, "NULL") != 0)
            ++n;
        return n;
    }
    ConverterEntry entry(const char *name) const {
        for (int i = 0; i < rows(); ++i)
            if (std::strcmp(b.entityMap[i].name, name) == 0)
                return b.entityMap[i].entry;
        return nullptr;
    }
};

int libraries(const std::string &dlls, const std::string &directory = xfer_directory()) {
    TempFile ini("dlls.ini", "[Options]\nDlls=" + dlls + "\n");
    Binding binding;
    ZTranslatorConfig::load_converter_libraries(ini.path(), directory, &binding.b);
    return binding.b.libraryCount;
}

Point3d mapped(const Matrix4d &m, Point3d p) {
    la_transform_point_4x4(m, p);
    return p;
}

ViewRecord view_of(const std::string &section) {
    TempFile ini("view.ini", "[Read Default View]\n" + section);
    ViewRecord v;
    EXPECT_EQ(ZTranslatorConfig::read_default_view(ini.path(), &v), 1);
    return v;
}

} // namespace

TEST(Configuration, ConverterLibraries) {
    EXPECT_EQ(libraries("  libdgnconv3.so : libdgnconv.so  "), 2);
    EXPECT_EQ(libraries("libdgnconv3.so: :libdgnconv.so"), 2); // the blank name loads nothing
    EXPECT_EQ(libraries(""), 0);
    // Eleven names (short links to one library, to fit the 100 characters): ten load.
    std::string links = dgn_temp("links/"), eleven;
    mkdir(links.c_str(), 0700);
    for (int i = 0; i < 11; ++i) {
        std::string name = std::to_string(i) + ".so";
        symlink((xfer_directory() + "libdgnconv.so").c_str(), (links + name).c_str());
        eleven += (i ? ":" : "") + name;
    }
    EXPECT_EQ(libraries(eleven, links), 10);
    for (int i = 0; i < 11; ++i)
        std::remove((links + std::to_string(i) + ".so").c_str());
    rmdir(links.c_str());
    // Names without a directory load from the server's directory only: a system library the
    // search path would find is not loaded; relative names go from the server's directory too.
    EXPECT_EQ(libraries("libm.so.6"), 0);
    EXPECT_EQ(libraries("libdgnconv3.so", "/no/such/directory/"), 0);
    EXPECT_EQ(libraries("../xlate/libdgnconv3.so"), 1);
    EXPECT_EQ(libraries(xfer_directory() + "libdgnconv.so"), 1); // a full path as it stands
}

TEST(Configuration, EntityMapRowsAndEntryPoints) {
    std::string text = "[Options]\nDlls=libdgnconv3.so:libdgnconv.so\n[Entity Map]\n"
                       "TELV_LINE=GLine:0\n"
                       "  TELV_ARC =  GArc : whatever \n"
                       "TELV_OTHER=0:GC_TELV_ELLIPSEToGEllipse\n"
                       "TELV_NOCOLON=GLine\n"
                       "TELV_NOTHING=0:0\n"
                       "TELV_EXPORT=0:DGNCONVResetGlobals\n"
                       "TELV_MISSING=GNowhere:0\n";
    TempFile ini("map.ini", text);
    Binding binding;
    ASSERT_EQ(ZTranslatorConfig::load_entity_map(ini.path(), xfer_directory(), &binding.b), 1);
    EXPECT_EQ(binding.b.libraryCount, 2);
    EXPECT_EQ(binding.rows(), 3);
    HMODULE three = LoadLibraryA((xfer_directory() + "libdgnconv3.so").c_str());
    auto exported = [&](const char *name) { return reinterpret_cast<ConverterEntry>(GetProcAddress(three, name)); };
    EXPECT_EQ(binding.entry("TELV_LINE"), exported("GC_TELV_LINEToGLine"));
    EXPECT_EQ(binding.entry("TELV_ARC"), exported("GC_TELV_ARCToGArc"));
    EXPECT_EQ(binding.entry("TELV_OTHER"), exported("GC_TELV_ELLIPSEToGEllipse"));
    EXPECT_EQ(binding.entry("TELV_EXPORT"), nullptr); // target "0" must name a converter entry point
    // Two libraries export the lifecycle names: the one loaded later wins.
    HMODULE two = LoadLibraryA((xfer_directory() + "libdgnconv.so").c_str());
    EXPECT_EQ(ZTranslatorConfig::find_entry_point(&binding.b, "DGNCONVProcessYourself"),
              reinterpret_cast<ConverterEntry>(GetProcAddress(two, "DGNCONVProcessYourself")));
    EXPECT_EQ(ZTranslatorConfig::find_entry_point(&binding.b, "GC_Nothing"), nullptr);
    FreeLibrary(three);
    FreeLibrary(two);

    TempFile empty("nomap.ini", "[Options]\nDlls=libdgnconv3.so\n");
    Binding none;
    EXPECT_EQ(ZTranslatorConfig::load_entity_map(empty.path(), xfer_directory(), &none.b), 0);
}

TEST(Configuration, LongEntityMapsAreReadWhole) {
    std::string text = "[Options]\nDlls=libdgnconv3.so\n[Entity Map]\n";
    for (int i = 0; i < 300; ++i)
        text += "TELV_LINE" + std::to_string(i) + "=0:GC_TELV_LINEToGLine\n";
    ASSERT_GT(text.size(), 2560u * 3);
    TempFile ini("long.ini", text);
    Binding binding;
    ASSERT_EQ(ZTranslatorConfig::load_entity_map(ini.path(), xfer_directory(), &binding.b), 1);
    EXPECT_EQ(binding.rows(), 300);
    EXPECT_STREQ(binding.b.entityMap[299].name, "TELV_LINE299");
}

TEST(Configuration, DefaultViews) {
    // Without a type the view is a transformation matrix; without its key the identity.
    ViewRecord v = view_of("Name=Front\n");
    EXPECT_EQ(v.type, XFER_VIEW_MATRIX);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(v.matrix[i / 4][i % 4], i % 5 == 0 ? 1.0 : 0.0);
    EXPECT_EQ(v.scale, 1.0);
    v = view_of("Type=Transformation Matrix\nTransformation=2   0 0  5\t0 1 0 0\n");
    EXPECT_EQ(v.matrix[0][0], 2.0); // runs of blanks part the numbers
    EXPECT_EQ(v.matrix[0][3], 5.0);
    EXPECT_EQ(v.matrix[2][2], 1.0); // not given: the identity's
    v = view_of("Type=Standard\nName=Right Isometric\n");
    EXPECT_EQ(v.type, XFER_VIEW_NAMED);
    EXPECT_EQ(v.named, 8u);
    EXPECT_EQ(view_of("Type=Standard\nName=top\n").named, 0u); // names compare exactly
    EXPECT_EQ(view_of("Type=standard\n").type, 0u);
    v = view_of("Type=Orthographic\nReference Point=1 2 3\nNormal=0.0 1.0\n");
    EXPECT_EQ(v.type, XFER_VIEW_ORTHOGRAPHIC);
    expect_near(v.orthographic.reference, {1, 2, 3});
    expect_near(v.orthographic.normal, {0, 1, 1}); // the missing z keeps its default
    expect_near(v.orthographic.projection, {0, -1, -1});
    v = view_of("Type=Orthographic\nProjection Vector=1 0 -1\n");
    expect_near(v.orthographic.projection, {1, 0, -1});
    TempFile typeless("typeless.ini", "[Read Default View]\nType=\n");
    EXPECT_EQ(ZTranslatorConfig::read_default_view(typeless.path(), &v), 0);
}

TEST(Configuration, ViewMatrices) {
    Matrix4d m;
    ViewRecord named{};
    named.type = XFER_VIEW_NAMED;
    named.scale = 1.0;
    struct Case {
        std::uint32_t code;
        Point3d from, to;
    } cases[] = {
        {1, {1, 2, 3}, {1, 2, 3}},                              // Top
        {2, {0, 1, 0}, {0, -1, 0}},                             // Bottom: -pi about x
        {5, {0, 0, 1}, {0, 1, 0}},                              // Front: up becomes the screen's up
        {5, {0, -1, 0}, {0, 0, 1}},                             // the front faces the viewer
        {4, {1, 0, 0}, {0, 0, 1}},                              // Right: x faces the viewer
        {4, {0, 0, 1}, {0, 1, 0}},  {3, {-1, 0, 0}, {0, 0, 1}}, // Left
        {6, {0, 1, 0}, {0, 0, 1}},                              // Back
    };
    for (const Case &c : cases) {
        named.named = c.code;
        ASSERT_EQ(ZTranslatorConfig::view_matrix(named, &m), 1) << c.code;
        expect_near(mapped(m, c.from), c.to);
    }
    // The isometric views look from (x, y, 1) at the origin.
    const Point3d eyes[] = {{-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {-1, -1, 1}, {1, -1, 1}};
    for (std::uint32_t code = 7; code <= 12; ++code) {
        named.named = code;
        ASSERT_EQ(ZTranslatorConfig::view_matrix(named, &m), 1);
        Point3d eye = mapped(m, eyes[code - 7]);
        EXPECT_NEAR(eye.x, 0, 1e-12);
        EXPECT_NEAR(eye.y, 0, 1e-12);
        EXPECT_NEAR(eye.z, std::sqrt(3.0), 1e-12);
    }
    named.named = 0;
    EXPECT_EQ(ZTranslatorConfig::view_matrix(named, &m), 0);
    // Scale and origin follow the view.
    ViewRecord scaled{};
    scaled.type = XFER_VIEW_MATRIX;
    Matrix4d id = la_identity_4x4();
    std::memcpy(scaled.matrix, id.m, sizeof id.m);
    scaled.scale = 2;
    scaled.origin = {1, 0, 0};
    ASSERT_EQ(ZTranslatorConfig::view_matrix(scaled, &m), 1);
    expect_near(mapped(m, {1, 1, 1}), {3, 2, 2});
    // An orthographic view from its reference point along its normal.
    ViewRecord ortho{};
    ortho.type = XFER_VIEW_ORTHOGRAPHIC;
    ortho.scale = 1;
    ortho.orthographic = {{5, 5, 0}, {0, 0, 1}, {0, 0, -1}};
    ASSERT_EQ(ZTranslatorConfig::view_matrix(ortho, &m), 1);
    expect_near(mapped(m, {5, 6, 0}), {0, 1, 0});
    ViewRecord perspective{};
    perspective.type = XFER_VIEW_PERSPECTIVE;
    EXPECT_EQ(ZTranslatorConfig::view_matrix(perspective, &m), 0);
    (void)pi;
}

TEST(Configuration, DefaultPlacementAndUnits) {
    TempFile ini("placement.ini", "[Read Default View]\nTransformation=0 -1 0 10  1 0 0 20  0 0 1 30  0 0 0 2.5\n");
    Transform3d t;
    ASSERT_EQ(ZTranslatorConfig::read_default_placement(ini.path(), 6, &t), 1);
    EXPECT_EQ(t.m[0][1], -1.0);
    EXPECT_EQ(t.t[2], 30.0);
    EXPECT_EQ(t.scale, 2.5);
    EXPECT_EQ(ZTranslatorConfig::read_default_placement(ini.path(), 1, &t), 0); // a whole-section row

    struct Case {
        const char *name;
        int status, code;
    } cases[] = {{"M", 0, 59},  {"MM", 0, 61}, {"CM", 0, 62},  {"KM", 0, 63},  {"IN", 0, 64},
                 {"I", 0, 64},  {"''", 0, 64}, {"\"x", 0, 64}, {"FT", 0, 65},  {"F", 0, 65},
                 {"'", 0, 65},  {"'x", 0, 65}, {"YD", 0, 66},  {"MI", 0, 67},  {"ML", 0, 67},
                 {"TE", 0, 68}, {"FR", 0, 76}, {"ft", 10, -1}, {"XY", 10, -1}, {"", 10, -1}};
    for (const Case &c : cases) {
        int code = -1;
        EXPECT_EQ(ZTranslatorConfig::unit_code(c.name, &code), c.status) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
    int code = -1;
    EXPECT_EQ(ZTranslatorConfig::unit_code(nullptr, &code), 10);
}

TEST(Configuration, TheServersOwnFiles) {
    std::string directory, name, path;
    ASSERT_EQ(ZTranslatorConfig::server_directory(CLSID_ZReadDgn, &directory), 1);
    EXPECT_EQ(directory, xfer_directory());
    ASSERT_EQ(ZTranslatorConfig::server_file_name(CLSID_ZWriteDgn, &name), 1);
    EXPECT_EQ(name, "libdgnxfer.so");
    ASSERT_EQ(ZTranslatorConfig::configuration_path(CLSID_ZReadDgn, "DGN", "GT2D", &path), 1);
    EXPECT_EQ(path, xfer_directory() + "DGNGT2D.INI");
    EXPECT_EQ(ZTranslatorConfig::configuration_path(CLSID_ZReadDgn, "DGN", "STEP", &path), 0);
    EXPECT_EQ(path, "");
    const GUID unregistered{0x12345678, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(ZTranslatorConfig::server_directory(unregistered, &directory), 0);
    EXPECT_EQ(ZTranslatorConfig::configuration_path(unregistered, "DGN", "GT2D", &path), 0);
}
