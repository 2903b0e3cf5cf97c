// The translator configuration (xferconfig.h).
#include "xlate/servers/xferconfig.h"

#include "platform/win32/win32.h"
#include "xlate/common/xlateoptions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>

namespace {

// Locates a server's INI file beside its registered library and turns the settings in it into
// converter entry points, view and placement matrices and unit codes. Settings are addressed by
// row of XlateOptionTable, which supplies section and key. The converter side builds on a
// caller-owned ConverterBinding: load_entity_map first loads the listed libraries into it, then
// resolves names against them, and free_binding releases both. The view side works in two steps,
// read_default_view filling a ViewRecord that view_matrix later turns into a matrix. Results go to
// the caller's structures; nothing is cached between calls.
constexpr double pi = 3.14159265358979323846;

// A directory that happens to bear the name is refused, as is a file the process may not read.
bool readable_file(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

// Text of blanks alone gives an empty string, which the callers take as "nothing named".
std::string trimmed(const std::string &text) {
    std::size_t start = text.find_first_not_of(" \t"), end = text.find_last_not_of(" \t");
    return start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
}

// The option row's value (its default when the key is missing), at most size - 1 characters.
std::string option(const char *config, int row, DWORD size = 1024) {
    const XlateOption &o = XlateOptionTable[row];
    std::string value(size, '\0');
    DWORD got = GetPrivateProfileStringA(o.section, o.key, o.defaultValue, value.data(), size, config);
    // The buffer was filled with size NULs; cutting it to the characters received lets callers
    // test empty() and append to the value.
    value.resize(got);
    return value;
}

// A library of the "Dlls" list: a path as it stands when absolute, else in the server's
// directory.
std::string library_path(const std::string &name, const std::string &directory) {
    return name[0] == '/' ? name : directory + name;
}

struct Name {
    const char *text;
    std::uint32_t code;
};

constexpr Name named_views[] = {{"Top", 1},          {"Bottom", 2},        {"Left", 3},          {"Right", 4},
                                {"Front", 5},        {"Back", 6},          {"Isometric", 7},     {"Right Isometric", 8},
                                {"NW Isometric", 9}, {"NE Isometric", 10}, {"SW Isometric", 11}, {"SE Isometric", 12}};
constexpr Name view_types[] = {{"Standard", 1}, {"Orthographic", 2}, {"Perspective", 3}, {"Transformation Matrix", 4}};

// Exact, case-sensitive match. The tables number from 1, so 0 can stand for an unknown text.
template <std::size_t N>
std::uint32_t code_of(const Name (&names)[N], const std::string &text) {
    for (const Name &n : names)
        if (text == n.text)
            return n.code;
    return 0;
}

// Turns apply in the order listed: each new rotation multiplies from the left, so {Z, X} gives X *
// Z and a point is turned about Z first.
Matrix4d rotations(std::initializer_list<std::pair<int, double>> turns) {
    Matrix4d m = la_identity_4x4();
    for (auto [axis, angle] : turns)
        m = la_multiply_4x4(la_axis_rotation_4x4(axis, angle), m);
    return m;
}

constexpr int X = 0, Y = 1, Z = 2;

// The library the registry names for the class, cut after its last "/" into the directory
// (with the "/") and the file name: 1, or 0 when the class has no registry key.
int registered_library(REFCLSID server, std::string *directory, std::string *name) {
    directory->clear();
    name->clear();
    std::string library;
    if (FAILED(com_server_library(server, &library)))
        return 0;
    std::size_t cut = library.rfind('/') + 1; // 0 without a "/"
    *directory = library.substr(0, cut);
    *name = library.substr(cut);
    return 1;
}

} // namespace

// Source and target are simply joined: "DGN" and "GT3D" give DGNGT3D.INI in the server's
// directory. An empty directory is refused, since the name would otherwise be looked up in the
// current directory. On 0, out is empty.
int ZTranslatorConfig::configuration_path(REFCLSID server, const char *source, const char *target, std::string *out) {
    out->clear();
    std::string directory;
    if (!source || !target || !server_directory(server, &directory) || directory.empty())
        return 0;
    std::string path = directory + source + target + ".INI";
    if (!readable_file(path))
        return 0;
    *out = path;
    return 1;
}

// Answers 1 with an empty directory when the registered library has no "/"; callers that need a
// real directory must test for that.
int ZTranslatorConfig::server_directory(REFCLSID server, std::string *out) {
    std::string name;
    return registered_library(server, out, &name);
}

int ZTranslatorConfig::server_file_name(REFCLSID server, std::string *out) {
    std::string directory;
    return registered_library(server, &directory, out) && !out->empty() ? 1 : 0;
}

// The binding is overwritten, not released, so one already filled must go through free_binding
// first. A library that fails to load is skipped, and one success is enough for 1. On 0 the array
// may still be allocated, so the caller frees the binding in that case too.
int ZTranslatorConfig::load_converter_libraries(const char *config, const std::string &directory,
                                                ConverterBinding *binding) {
    *binding = ConverterBinding{0, nullptr, nullptr};
    std::string dlls = option(config, XLATE_ROW_DLLS, CONV_NAME_CHARS);
    if (dlls.empty())
        return 0;
    binding->libraries = new (std::nothrow) HMODULE[CONV_MAX_LIBRARIES]();
    if (!binding->libraries)
        return 0;
    std::size_t from = 0;
    // Names are split at colons and empty ones dropped: "a.so::b.so" loads two libraries. Letting
    // from equal the size covers a trailing colon, where substr gives an empty name. Names past
    // CONV_MAX_LIBRARIES are ignored.
    while (from <= dlls.size() && binding->libraryCount < CONV_MAX_LIBRARIES) {
        std::size_t colon = dlls.find(':', from);
        std::string name = trimmed(dlls.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
        if (!name.empty())
            if (HMODULE module = LoadLibraryA(library_path(name, directory).c_str()))
                binding->libraries[binding->libraryCount++] = module;
        if (colon == std::string::npos)
            break;
        from = colon + 1;
    }
    return binding->libraryCount > 0 ? 1 : 0;
}

// Builds an array ended by a row named "NULL" with a null entry; no count is stored, so readers
// depend on that row. Rows keep the file's order, duplicates included. On 0 there is no map, yet
// the libraries loaded at the start stay in the binding until free_binding.
int ZTranslatorConfig::load_entity_map(const char *config, const std::string &directory, ConverterBinding *binding) {
    load_converter_libraries(config, directory, binding);
    std::string section = xlate_read_section(XlateOptionTable[XLATE_ROW_ENTITY_MAP].section, config);
    if (section.empty())
        return 0;
    int capacity = 100, count = 0;
    auto *rows = new (std::nothrow) EntityMapEntry[static_cast<std::size_t>(capacity)]();
    if (!rows)
        return 0;
    // Grows the array by 100 rows when full. If that allocation fails the old rows are untouched,
    // so the caller can still end or delete them.
    auto add = [&](const std::string &key, ConverterEntry entry) {
        if (count == capacity) {
            auto *grown = new (std::nothrow) EntityMapEntry[static_cast<std::size_t>(capacity) + 100]();
            if (!grown)
                return false;
            std::copy(rows, rows + count, grown);
            delete[] rows;
            rows = grown;
            capacity += 100;
        }
        EntityMapEntry &row = rows[count++];
        std::snprintf(row.name, sizeof row.name, "%s", key.c_str());
        row.entry = entry;
        return true;
    };
    // The section is a run of NUL-terminated lines; the empty string at its end stops the loop.
    for (const char *line = section.c_str(); *line; line += std::strlen(line) + 1) {
        std::string text(line);
        // The colon is looked for only after the "=", so one inside the key does not split the
        // line. Lines lacking either sign are skipped.
        std::size_t equals = text.find('='), colon = text.find(':', equals == std::string::npos ? 0 : equals);
        if (equals == std::string::npos || colon == std::string::npos)
            continue;
        std::string key = trimmed(text.substr(0, std::min<std::size_t>(equals, CONV_NAME_CHARS - 1)));
        std::string target = trimmed(text.substr(equals + 1, colon - equals - 1));
        std::string entry = trimmed(text.substr(colon + 1, CONV_NAME_CHARS - 1));
        // A target of "0" names the entry point itself; it must be a converter's.
        std::string name = target != "0" ? "GC_" + key + "To" + target : entry;
        if (target == "0" && name.rfind("GC_", 0) != 0)
            continue;
        // With key "GLine", the target "GPoint" looks up GC_GLineToGPoint and ignores the text
        // after the colon, while "0:GC_Own" looks up GC_Own. A name no library exports gets no
        // row.
        if (ConverterEntry found = find_entry_point(binding, name.c_str()))
            if (!add(key, found))
                break;
    }
    if (!add("NULL", nullptr)) {
        // No room for the end row: the map cannot be ended, so it is not kept.
        delete[] rows;
        return 0;
    }
    binding->entityMap = rows;
    return 1;
}

// Searches from the last library loaded to the first, so a library later in the "Dlls" list
// overrides the same export of an earlier one.
ConverterEntry ZTranslatorConfig::find_entry_point(const ConverterBinding *binding, const char *name) {
    if (!binding || !binding->libraries || !name)
        return nullptr;
    for (int i = binding->libraryCount - 1; i >= 0; --i)
        if (FARPROC found = GetProcAddress(binding->libraries[i], name))
            return reinterpret_cast<ConverterEntry>(found);
    return nullptr;
}

// The entries of the map point into the libraries unloaded here, so no copy of them may be called
// afterwards. The reset makes a repeated call do nothing.
void ZTranslatorConfig::free_binding(ConverterBinding *binding) {
    for (int i = 0; binding->libraries && i < binding->libraryCount; ++i)
        FreeLibrary(binding->libraries[i]);
    delete[] binding->libraries;
    delete[] binding->entityMap;
    *binding = ConverterBinding{0, nullptr, nullptr};
}

// Only spaces and tabs separate numbers: "1,2,3" is one word and reads as 1. Values beyond those
// found are left as they were, which lets callers preset defaults. A word that is no number counts
// as 0.
int ZTranslatorConfig::read_numbers(const char *text, double *values, int count) {
    int read = 0;
    const char *at = text ? text : "";
    while (read < count) {
        while (*at == ' ' || *at == '\t')
            ++at;
        if (!*at)
            break;
        const char *end = at;
        while (*end && *end != ' ' && *end != '\t')
            ++end;
        values[read++] = std::atof(std::string(at, end).c_str());
        at = end;
    }
    return read;
}

// Answers 0 for an empty type, or an orthographic view without reference or normal. An unknown
// type or view name still answers 1, with code 0 in the record.
int ZTranslatorConfig::read_default_view(const char *config, ViewRecord *out) {
    std::memset(out, 0, sizeof *out);
    std::string type = option(config, XLATE_ROW_READ_VIEW_TYPE);
    if (type.empty())
        return 0;
    out->type = code_of(view_types, type);
    if (out->type == XFER_VIEW_NAMED) {
        out->named = code_of(named_views, option(config, XLATE_ROW_READ_VIEW_NAME));
    } else if (out->type == XFER_VIEW_ORTHOGRAPHIC) {
        std::string reference = option(config, XLATE_ROW_READ_VIEW_REFERENCE),
                    normal = option(config, XLATE_ROW_READ_VIEW_NORMAL);
        if (reference.empty() || normal.empty())
            return 0;
        // Defaults are set before reading, so a short list is completed from them: a normal of "0
        // 1" becomes (0, 1, 1). Without a projection the view looks against the normal, here (0,
        // -1, -1).
        auto &o = out->orthographic;
        o.reference = {0, 0, 0};
        o.normal = {0, 0, 1};
        read_numbers(reference.c_str(), &o.reference.x, 3);
        read_numbers(normal.c_str(), &o.normal.x, 3);
        std::string projection = option(config, XLATE_ROW_READ_VIEW_PROJECTION);
        o.projection = {0, 0, 1};
        if (projection.empty())
            o.projection = {-o.normal.x, -o.normal.y, -o.normal.z};
        else
            read_numbers(projection.c_str(), &o.projection.x, 3);
    } else if (out->type == XFER_VIEW_MATRIX) {
        // Starting from the identity keeps the elements a short list does not reach; numbers fill
        // the matrix row by row.
        Matrix4d identity = la_identity_4x4();
        std::memcpy(out->matrix, identity.m, sizeof out->matrix);
        read_numbers(option(config, XLATE_ROW_READ_VIEW_TRANSFORMATION).c_str(), &out->matrix[0][0], 16);
    }
    // The memset left scale at 0, which would collapse all points in view_matrix; 1 and a zero
    // origin change nothing.
    out->scale = 1.0;
    out->origin = {0, 0, 0};
    return 1;
}

int ZTranslatorConfig::named_view_matrix(std::uint32_t code, Matrix4d *out) {
    switch (code) {
    case 1: *out = la_identity_4x4(); return 1;
    case 2: *out = rotations({{X, -pi}}); return 1;
    // This is the next case's pair of turns followed by a half turn about Y.
    case 3: *out = rotations({{Z, -pi / 2}, {X, -pi / 2}, {Y, -pi}}); return 1;
    case 4: *out = rotations({{Z, -pi / 2}, {X, -pi / 2}}); return 1;
    case 5: *out = rotations({{X, -pi / 2}}); return 1;
    case 6: *out = rotations({{Z, pi}, {X, -pi / 2}}); return 1;
    default: break;
    }
    // The isometric views look from (x, y, 1) towards the origin.
    static const double from[6][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    if (code < 7 || code > 12)
        return 0;
    // Code 10 takes row 3, so the eye is (1, 1, 1) and the direction (-1, -1, -1). Rows 4 and 5
    // repeat 0 and 1, so codes 11 and 12 give the same views as 7 and 8.
    const double *xy = from[code - 7];
    Vector3d eye = la_vector(xy[0], xy[1], 1);
    return la_look_at_4x4({0, 0, 0}, eye, la_vector(-eye.x, -eye.y, -eye.z), out) == CL_OK ? 1 : 0;
}

// Writes out only on success. With an identity view, scale 2 and origin (10, 0, 0), the point (1,
// 0, 0) goes to (12, 0, 0): scaling comes before the shift.
int ZTranslatorConfig::view_matrix(const ViewRecord &view, Matrix4d *out) {
    Matrix4d m;
    if (view.type == XFER_VIEW_MATRIX) {
        std::memcpy(m.m, view.matrix, sizeof m.m);
    } else if (view.type == XFER_VIEW_NAMED) {
        if (!named_view_matrix(view.named, &m))
            return 0;
    } else if (view.type == XFER_VIEW_ORTHOGRAPHIC) {
        const auto &o = view.orthographic;
        if (la_look_at_4x4(o.reference, la_as_vector(o.normal), la_as_vector(o.projection), &m) != CL_OK)
            return 0;
    } else {
        return 0;
    }
    // Then the record's scale and origin: p' = scale * view p + origin.
    *out = la_multiply_4x4(la_translation_4x4(la_as_vector(view.origin)), la_multiply_4x4(la_scale_4x4(view.scale), m));
    return 1;
}

// On 0, out holds the identity, so it can be used either way. The row must exist and have a key.
int ZTranslatorConfig::read_default_placement(const char *config, int row, Transform3d *out) {
    *out = la_identity();
    if (row < 0 || row >= XLATE_OPTION_ROWS || !XlateOptionTable[row].key)
        return 0;
    std::string text = option(config, row);
    if (text.empty())
        return 0;
    Matrix4d m = la_identity_4x4();
    read_numbers(text.c_str(), &m.m[0][0], 16);
    Transform3d t = la_identity();
    // The fourth column becomes the translation and the last element the scale; the rest of the
    // bottom row is dropped. "1 0 0 5" thus gives the identity moved by 5 in x.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            t.m[i][j] = m.m[i][j];
        t.t[i] = m.m[i][3];
    }
    t.scale = m.m[3][3];
    *out = t;
    return 1;
}

// Matching is case-sensitive, and code is left alone on failure.
int ZTranslatorConfig::unit_code(const char *name, int *code) {
    if (!name || !code)
        return XFER_FAILED;
    std::string n(name);
    struct Unit {
        const char *name;
        int code;
    };
    static const Unit units[] = {{"M", 59},  {"MM", 61}, {"CM", 62}, {"KM", 63}, {"IN", 64}, {"I", 64},
                                 {"''", 64}, {"FT", 65}, {"F", 65},  {"'", 65},  {"YD", 66}, {"MI", 67},
                                 {"ML", 67}, {"TE", 68}, {"HN", 69}, {"TH", 70}, {"RD", 71}, {"PL", 72},
                                 {"LK", 73}, {"CH", 74}, {"PT", 75}, {"FR", 76}};
    // Whole names go first, so "''" gives 64 before the leading-quote test below, which would make
    // it 65.
    for (const Unit &u : units)
        if (n == u.name) {
            *code = u.code;
            return XFER_OK;
        }
    if (!n.empty() && n[0] == '"') {
        *code = 64;
        return XFER_OK;
    }
    if (!n.empty() && n[0] == '\'') {
        *code = 65;
        return XFER_OK;
    }
    return XFER_FAILED;
}
