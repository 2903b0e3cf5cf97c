// The input and output design files: opening, the header block, reading and writing elements.
#include "platform/dgnfile/dgncodec.h"
#include "platform/dgnfile/dgnstate.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <new>

DgnLibrary &dgn_library() {
    static DgnLibrary library;
    return library;
}

int dgn_stored_element(const std::vector<std::uint8_t> &bytes, std::size_t at, std::size_t *size) {
    *size = 0;
    if (at >= bytes.size())
        return 3;
    if (bytes.size() - at < 2)
        return 5;
    if (dgn_read_u16(&bytes[at]) == 0xFFFF)
        return 3;
    if (bytes.size() - at < 4)
        return 5;
    std::size_t n = (static_cast<std::size_t>(dgn_read_u16(&bytes[at + 2])) + 2) * 2;
    if (n > bytes.size() - at)
        return 5;
    *size = n;
    return 0;
}

const std::uint8_t *dgn_find_user_linkage(const std::uint8_t *at, std::size_t bytes, std::uint16_t user_id,
                                          std::size_t *size) {
    std::size_t o = 0;
    while (o + 4 <= bytes) {
        std::uint16_t head = dgn_read_u16(at + o);
        if (head == 0)
            break; // the rest is padding
        bool user = head & 0x1000;
        std::size_t n = user ? (static_cast<std::size_t>(head & 0xFF) + 1) * 2 : 8;
        if (o + n > bytes)
            break;
        if (user && dgn_read_u16(at + o + 2) == user_id) {
            *size = n;
            return at + o;
        }
        o += n;
    }
    return nullptr;
}

void dgn_stored_linkages(const std::uint8_t *element, std::size_t size, const std::uint8_t **at, std::size_t *bytes) {
    *at = nullptr;
    *bytes = 0;
    int type = element[1] & 0x7F;
    if (type == 8 || type == 9 || size < 36 || !(dgn_read_u16(element + 32) & TELV_PROP_LINKAGES))
        return;
    std::size_t start = 32 + 2 * static_cast<std::size_t>(dgn_read_u16(element + 30));
    if (start < size) {
        *at = element + start;
        *bytes = size - start;
    }
}

namespace {

bool has_header(int type) { return type != 8 && type != 9; }

std::int32_t stored_range_value(const std::uint8_t *p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(dgn_read_i32(p)) ^ 0x80000000u);
}

// Where the elements read so far stop being a design file's: the control element first, then
// elements whose header fits them; `checked` moves past the whole elements that passed, and
// stays at the end word once it is found.
enum class walk { more, ended, refused };
walk check_elements(const std::vector<std::uint8_t> &bytes, std::size_t *checked) {
    std::size_t size;
    for (int status; (status = dgn_stored_element(bytes, *checked, &size)) == 0; *checked += size) {
        int type = bytes[*checked + 1] & 0x7F;
        bool fits = *checked == 0 ? type == 9 && size >= DGN_TCB_MIN_BYTES : !has_header(type) || size >= 36;
        if (!fits)
            return walk::refused;
    }
    return *checked < bytes.size() && dgn_read_u16(&bytes[*checked]) == 0xFFFF ? walk::ended : walk::more;
}

// Reads a design file by blocks, checking its elements as they arrive, so that a file that is
// no design file (or is larger than DGN_MAX_FILE_BYTES) is refused before its body is read. 0,
// 1 for a file that cannot be read or is no design file, 2 for one that does not fit.
int read_file(const std::string &path, std::vector<std::uint8_t> *bytes) {
    bytes->clear();
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f || std::fseek(f.get(), 0, SEEK_END) != 0)
        return 1;
    long length = std::ftell(f.get());
    if (length < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0)
        return 1;
    if (static_cast<unsigned long>(length) > DGN_MAX_FILE_BYTES)
        return 2;
    constexpr std::size_t block = 1 << 20;
    std::size_t checked = 0;
    walk state = walk::more;
    try {
        for (;;) {
            std::size_t at = bytes->size();
            bytes->resize(at + block);
            std::size_t n = std::fread(bytes->data() + at, 1, block, f.get());
            bytes->resize(at + n);
            if (state == walk::more)
                state = check_elements(*bytes, &checked);
            if (state == walk::refused)
                return 1;
            if (n < block)
                break;
        }
    } catch (const std::bad_alloc &) {
        bytes->clear();
        bytes->shrink_to_fit();
        return 2;
    }
    return std::ferror(f.get()) ? 1 : 0;
}

// The control element's header block: its first 1,536 bytes, then the decoded fields.
void control_to_header(const std::uint8_t *control, std::size_t bytes, DgnHeader *h) {
    std::memset(h, 0, sizeof *h);
    std::memcpy(h->bytes + DGN_HDR_CONTROL, control, std::min(bytes, DGN_HDR_CONTROL_BYTES));
    dgn_header_put<std::int32_t>(h, DGN_HDR_SUBUNITS, dgn_read_i32(control + DGN_TCB_SUBUNITS));
    dgn_header_put<std::int32_t>(h, DGN_HDR_UORS, dgn_read_i32(control + DGN_TCB_UORS));
    std::memcpy(h->bytes + DGN_HDR_MASTER_NAME, control + DGN_TCB_NAMES, 4);
    for (int i = 0; i < 3; ++i)
        dgn_header_put<double>(h, DGN_HDR_ORIGIN + 8 * i, dgn_read_f64(control + DGN_TCB_ORIGIN + 8 * i));
    dgn_header_put<std::uint32_t>(h, DGN_HDR_DIMENSION, (control[DGN_TCB_FLAGS] & DGN_TCB_3D) ? 1 : 0);
}

// The block back into the control element: its copy of the element (the element's own size
// words kept), then the decoded fields over it.
void header_to_control(const DgnHeader *h, std::uint8_t *control, std::size_t bytes) {
    std::uint8_t own[4];
    std::memcpy(own, control, 4);
    std::memcpy(control, h->bytes + DGN_HDR_CONTROL, std::min(bytes, DGN_HDR_CONTROL_BYTES));
    std::memcpy(control, own, 4);
    dgn_write_i32(control + DGN_TCB_SUBUNITS, dgn_header_get<std::int32_t>(h, DGN_HDR_SUBUNITS));
    dgn_write_i32(control + DGN_TCB_UORS, dgn_header_get<std::int32_t>(h, DGN_HDR_UORS));
    std::memcpy(control + DGN_TCB_NAMES, h->bytes + DGN_HDR_MASTER_NAME, 4);
    for (int i = 0; i < 3; ++i)
        dgn_write_f64(control + DGN_TCB_ORIGIN + 8 * i, dgn_header_get<double>(h, DGN_HDR_ORIGIN + 8 * i));
    if (dgn_header_get<std::uint32_t>(h, DGN_HDR_DIMENSION))
        control[DGN_TCB_FLAGS] |= DGN_TCB_3D;
    else
        control[DGN_TCB_FLAGS] &= static_cast<std::uint8_t>(~DGN_TCB_3D);
}

// Units, origin and dimension of a file from its header block; false when the units are 0.
bool take_units(DgnFile *f) {
    double sub = dgn_header_get<std::int32_t>(&f->header, DGN_HDR_SUBUNITS);
    double uor = dgn_header_get<std::int32_t>(&f->header, DGN_HDR_UORS);
    f->uors = sub * uor;
    f->dimension = dgn_header_get<std::uint32_t>(&f->header, DGN_HDR_DIMENSION) ? 3 : 2;
    // A 2D file has no z: the z origin its header may hold is kept there but never applied, so
    // its points read with z = 0.
    for (int i = 0; i < f->dimension; ++i)
        f->origin[i] = dgn_header_get<double>(&f->header, DGN_HDR_ORIGIN + 8 * i);
    f->origin[2] = f->dimension == 3 ? f->origin[2] : 0.0;
    return f->uors > 0;
}

// Opens the bytes as a design file: the control element first, then every element walked for
// the header block's design range and the colour table. Calls `each` with every element.
template <class Each>
bool open_bytes(DgnFile *f, Each each) {
    std::size_t size;
    if (dgn_stored_element(f->bytes, 0, &size) != 0 || (f->bytes[1] & 0x7F) != 9 || size < DGN_TCB_MIN_BYTES)
        return false;
    f->controlBytes = size;
    control_to_header(f->bytes.data(), size, &f->header);
    if (!take_units(f))
        return false;
    std::int32_t range[6];
    dgn_empty_range(range);
    f->hasColors = false;
    for (std::size_t at = 0; dgn_stored_element(f->bytes, at, &size) == 0; at += size) {
        const std::uint8_t *e = &f->bytes[at];
        int type = e[1] & 0x7F;
        bool live = !(e[1] & 0x80);
        if (live && type == 5 && (e[0] & 0x3F) == 1 && size >= 38 + 768) {
            f->hasColors = true;
            std::memcpy(f->colors, e + 38, 768);
        }
        if (live && has_header(type) && dgn_type_decoded(type) && size >= 36) {
            std::int32_t own[6];
            for (int i = 0; i < 6; ++i)
                own[i] = stored_range_value(e + 4 + 4 * i);
            dgn_enlarge_range(own, range);
        }
        each(e, size);
    }
    for (int i = 0; i < 6; ++i) {
        dgn_header_put<std::int32_t>(&f->header, DGN_HDR_RANGE + 4 * i, range[i]);
        dgn_header_put<std::int32_t>(&f->header, DGN_HDR_DESIGN_RANGE + 4 * i, range[i]);
    }
    return true;
}

// Keeps the largest graphic group, text node and element id of a stored element.
void note_numbers(const std::uint8_t *e, std::size_t size) {
    DgnLibrary &lib = dgn_library();
    int type = e[1] & 0x7F;
    if (!has_header(type) || size < 36)
        return;
    lib.lastGroup = std::max(lib.lastGroup, dgn_read_u16(e + 28));
    if (type == 7 && size >= 42)
        lib.lastTextNode = std::max(lib.lastTextNode, dgn_read_u16(e + 40));
    const std::uint8_t *linkages;
    std::size_t bytes, n;
    dgn_stored_linkages(e, size, &linkages, &bytes);
    if (const std::uint8_t *id = dgn_find_user_linkage(linkages, bytes, DGN_LINK_ELEMENT_ID, &n); id && n >= 8)
        lib.lastElementId = std::max(lib.lastElementId, static_cast<std::uint32_t>(dgn_read_i32(id + 4)));
}

// The member types that belong to a B-spline header, or none for other headers.
bool is_component(int header_type, int type) {
    if (header_type == 27)
        return type == 21 || type == 26 || type == 28;
    if (header_type == 24)
        return type == 21 || type == 25 || type == 26 || type == 28;
    return true;
}

// Words a header's description takes in the file, itself included (0: counted by members).
long description_words(int type, const std::uint8_t *stored) {
    if (type == 24 || type == 27)
        return static_cast<long>(dgn_read_i32(stored + 36)) + 20;
    if (type == 2 || type == 18 || type == 19)
        return static_cast<long>(dgn_read_u16(stored + 36)) + 19;
    return 0;
}

// Reads the stored members of the header just read (its stored bytes given) from the read
// position: by its description length, or by its member count; a B-spline header's members
// end at the first element that is none of its components. Decodes them (mode 0) or keeps
// them as stored. 0, or the reading status.
int read_members(const std::uint8_t *stored, std::size_t header_bytes, int mode, std::vector<TelvElement *> *members) {
    DgnLibrary &lib = dgn_library();
    int type = stored[1] & 0x7F;
    long words = description_words(type, stored);
    long remaining = words ? words - static_cast<long>(header_bytes / 2) : 0;
    long count = words ? 0 : header_bytes >= 40 ? dgn_read_u16(stored + 38) : 0;
    while (words ? remaining > 0 : count-- > 0) {
        std::size_t size;
        int status = dgn_stored_element(lib.input.bytes, lib.position, &size);
        if (status != 0)
            return status;
        const std::uint8_t *e = &lib.input.bytes[lib.position];
        if (!is_component(type, e[1] & 0x7F))
            break;
        auto member = std::make_unique<TelvElement>();
        if (mode == 1) {
            if (size > TELV_ROOM)
                return 4;
            std::memset(member.get(), 0, sizeof *member);
            std::memcpy(member->element, e, size);
            member->lib.form = TELV_FORM_STORED;
            member->lib.storedBytes = static_cast<std::uint32_t>(size);
        } else if (dgn_decode(e, size, lib.input.dimension, member.get()) != 0) {
            return 4;
        }
        member->lib.position = static_cast<std::uint32_t>(lib.position);
        lib.position += size;
        remaining -= static_cast<long>(size / 2);
        members->push_back(member.release());
    }
    return 0;
}

void free_members(std::vector<TelvElement *> *members) {
    for (TelvElement *m : *members) {
        dgn_release_components(m);
        delete m;
    }
    members->clear();
}

void attach_members(TelvElement *header, std::vector<TelvElement *> *members) {
    TelvComponents &c = header->lib.components;
    c.memberCount = static_cast<std::int32_t>(members->size());
    c.members = members->empty() ? nullptr : new TelvElement *[members->size()];
    std::copy(members->begin(), members->end(), c.members);
    members->clear();
}

// A zeroed int32 array of n values (null for none).
std::int32_t *new_values(std::size_t n) { return n ? new std::int32_t[n]() : nullptr; }

// Copies the values of decoded element `from` (count values at `offset`) into the array, at
// most `room` of them.
void copy_values(const TelvElement *from, std::size_t offset, std::size_t count, std::int32_t *to, std::size_t room) {
    if (!to || !count || !room)
        return; // a header that counts no values has no array for them
    std::memcpy(to, reinterpret_cast<const std::uint8_t *>(from) + offset, 4 * std::min(count, room));
}

std::size_t vertex_count(const TelvElement *e) {
    return static_cast<std::size_t>(std::max<std::int16_t>(0, telv_get<std::int16_t>(e, TELV_VERTEX_COUNT)));
}

// A BSPCURHDR's arrays from its decoded components, the first elements of the list.
void build_curve(TelvElement *header, TelvElement *const *list, std::size_t count) {
    TelvComponents &c = header->lib.components;
    std::size_t poles = std::max<std::int16_t>(0, telv_get<std::int16_t>(header, TELV_BSP_POLES));
    std::size_t knots = std::max<std::int16_t>(0, telv_get<std::int16_t>(header, TELV_BSP_KNOTS));
    for (std::size_t i = 0; i < count && is_component(27, telv_type(list[i])); ++i) {
        const TelvElement *m = list[i];
        if (telv_type(m) == 21 && !c.poles) {
            std::size_t n = std::max(poles, vertex_count(m));
            c.poles = new_values(3 * n);
            copy_values(m, TELV_VERTICES, 3 * vertex_count(m), c.poles, 3 * n);
        } else if (telv_type(m) == 26 && !c.knots) {
            std::size_t n = std::max<std::size_t>(knots, m->lib.values);
            c.knots = new_values(n);
            copy_values(m, TELV_VALUES, m->lib.values, c.knots, n);
        } else if (telv_type(m) == 28 && !c.weights) {
            std::size_t n = std::max<std::size_t>(poles, m->lib.values);
            c.weights = new_values(n);
            copy_values(m, TELV_VALUES, m->lib.values, c.weights, n);
        }
    }
    // What the header counts but the file does not hold reads as zeros.
    if (!c.poles)
        c.poles = new_values(3 * poles);
    if (!c.knots)
        c.knots = new_values(knots);
    if (!c.weights && (telv_get<std::uint16_t>(header, TELV_BSP_FLAGS) & 0x40))
        c.weights = new_values(poles);
}

// A BSPSURHDR's arrays: one pole element per row of u poles, the knots (u then v) and the
// weights in as many elements as the file uses, one boundary element per boundary.
void build_surface(TelvElement *header, TelvElement *const *list, std::size_t count) {
    TelvComponents &c = header->lib.components;
    auto field = [&](std::size_t at) {
        return static_cast<std::size_t>(std::max<std::int16_t>(0, telv_get<std::int16_t>(header, at)));
    };
    std::size_t u = field(TELV_BSP_POLES), v = field(TELV_BSP_V_POLES);
    std::size_t knots = field(TELV_BSP_KNOTS) + field(TELV_BSP_V_KNOTS);
    c.poles = new_values(3 * u * v);
    c.knots = new_values(knots);
    if (telv_get<std::uint16_t>(header, TELV_BSP_FLAGS) & 0x40)
        c.weights = new_values(u * v);
    std::vector<TelvBoundary *> boundaries;
    std::size_t row = 0, knot = 0, weight = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const TelvElement *m = list[i];
        switch (telv_type(m)) {
        case 21:
            if (row < v)
                copy_values(m, TELV_VERTICES, 3 * vertex_count(m), c.poles + 3 * u * row, 3 * u);
            ++row;
            break;
        case 26:
            if (knot < knots)
                copy_values(m, TELV_VALUES, m->lib.values, c.knots + knot, knots - knot);
            knot += m->lib.values;
            break;
        case 28:
            if (c.weights && weight < u * v)
                copy_values(m, TELV_VALUES, m->lib.values, c.weights + weight, u * v - weight);
            weight += m->lib.values;
            break;
        case 25: {
            auto *b = new TelvBoundary{};
            b->count = std::max<std::int16_t>(0, telv_get<std::int16_t>(m, TELV_BOUNDARY_COUNT));
            b->pairs = new_values(2 * static_cast<std::size_t>(b->count));
            copy_values(m, TELV_BOUNDARY_POINTS, 2 * static_cast<std::size_t>(b->count), b->pairs,
                        2 * static_cast<std::size_t>(b->count));
            boundaries.push_back(b);
            break;
        }
        }
    }
    std::size_t listed = std::max(field(TELV_BSP_BOUNDARIES), boundaries.size());
    if (listed) {
        c.boundaries = new TelvBoundary *[listed];
        c.boundaryCount = static_cast<std::int32_t>(listed);
        for (std::size_t i = 0; i < listed; ++i)
            c.boundaries[i] = i < boundaries.size() ? boundaries[i] : new TelvBoundary{};
    }
}

// A SURF's boundary elements (every member that is not a rule, class 4 or 6, in order) and its
// rules, each with the boundary it follows; the B-spline curve headers among the boundaries get
// their components from the members behind them.
void build_surf(TelvElement *header) {
    TelvComponents &c = header->lib.components;
    std::vector<TelvElement *> bounds;
    std::vector<TelvSurfRule> rules;
    int per = telv_get<std::uint8_t>(header, TELV_SURF_BOUNDARY_ELEMENTS) + 1;
    for (std::int32_t i = 0; i < c.memberCount; ++i) {
        TelvElement *m = c.members[i];
        int cls = telv_get<std::uint16_t>(m, TELV_PROPERTIES) & 0xF;
        if (cls == 4 || cls == 6) {
            rules.push_back({static_cast<std::int32_t>(bounds.size() / per) - 1, m});
        } else {
            bounds.push_back(m);
            if (telv_type(m) == 27)
                build_curve(m, c.members + i + 1, static_cast<std::size_t>(c.memberCount - i - 1));
        }
    }
    if (!bounds.empty()) {
        c.boundaryElements = new TelvElement *[bounds.size()];
        std::copy(bounds.begin(), bounds.end(), c.boundaryElements);
    }
    if (!rules.empty()) {
        c.rules = new TelvSurfRule[rules.size()];
        std::copy(rules.begin(), rules.end(), c.rules);
    }
    std::int32_t first_section = static_cast<std::int32_t>(
        std::count_if(rules.begin(), rules.end(), [](const TelvSurfRule &r) { return r.section == 0; }));
    telv_put<std::int16_t>(header, TELV_SURF_BOUNDARIES, static_cast<std::int16_t>(bounds.size() / per));
    telv_put<std::int32_t>(header, TELV_SURF_RULES, static_cast<std::int32_t>(rules.size()));
    telv_put<std::int32_t>(header, TELV_SURF_RULES_PER_SECTION, first_section);
}

} // namespace

// ---- Files ----

void dgn_set_directory(const char *path) { dgn_library().directory = path ? path : ""; }

void dgn_set_resource_files(const char *text) {
    DgnLibrary &lib = dgn_library();
    lib.fonts.clear();
    std::string list = text ? text : "";
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        std::string name = list.substr(start, end - start);
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        if (!name.empty()) {
            if (name[0] != '/' && !lib.directory.empty())
                name = lib.directory + (lib.directory.back() == '/' ? "" : "/") + name;
            std::ifstream in(name);
            std::string line;
            while (std::getline(in, line)) {
                std::size_t tab = line.find('\t');
                if (tab == std::string::npos || tab == 0 || line.find_first_not_of("0123456789") != tab)
                    continue;
                std::string font = line.substr(tab + 1);
                if (!font.empty() && font.back() == '\r')
                    font.pop_back();
                lib.fonts.emplace(std::stoi(line.substr(0, tab)), font);
            }
        }
        start = end + 1;
    }
}

int dgn_open_input(const char *path) {
    DgnLibrary &lib = dgn_library();
    dgn_close_input();
    if (!path)
        return 1;
    DgnFile &in = lib.input;
    if (int status = read_file(path, &in.bytes); status != 0) {
        in = DgnFile{};
        return status;
    }
    std::map<std::int16_t, std::int32_t> groups;
    int count = 0;
    bool valid = open_bytes(&in, [&](const std::uint8_t *e, std::size_t size) {
        ++count;
        note_numbers(e, size);
        int type = e[1] & 0x7F;
        if (has_header(type) && size >= 36 && !(e[1] & 0x80))
            if (std::uint16_t group = dgn_read_u16(e + 28))
                ++groups[static_cast<std::int16_t>(group)];
    });
    if (!valid) {
        in = DgnFile{};
        return 1;
    }
    in.open = true;
    in.path = path;
    lib.position = 0;
    lib.elementCount = count;
    lib.groups.assign(groups.begin(), groups.end());
    return 0;
}

void dgn_close_input() {
    DgnLibrary &lib = dgn_library();
    lib.input = DgnFile{};
    lib.position = 0;
    lib.elementCount = 0;
    lib.groups.clear();
}

int dgn_create_output(const char *seed, const char *output, DgnHeader *header) {
    DgnLibrary &lib = dgn_library();
    lib.output = DgnFile{};
    DgnFile out;
    if (!seed || read_file(seed, &out.bytes) != 0)
        return 1;
    // The seed up to its end word.
    std::size_t end = 0, size;
    while (dgn_stored_element(out.bytes, end, &size) == 0)
        end += size;
    out.bytes.resize(end);
    if (!open_bytes(&out, [](const std::uint8_t *, std::size_t) {}))
        return 1;
    if (!output)
        return 2;
    std::FILE *f = std::fopen(output, "wb");
    if (!f)
        return 2;
    std::fclose(f);
    out.open = true;
    out.path = output;
    lib.output = std::move(out);
    if (header)
        *header = lib.output.header;
    return 0;
}

int dgn_store_header(const DgnHeader *header) {
    DgnFile &out = dgn_library().output;
    if (!out.open || !header)
        return 1;
    header_to_control(header, out.bytes.data(), out.controlBytes);
    control_to_header(out.bytes.data(), out.controlBytes, &out.header);
    // The range is the block's, not the file's.
    std::memcpy(out.header.bytes + DGN_HDR_RANGE, header->bytes + DGN_HDR_RANGE, 24);
    std::memcpy(out.header.bytes + DGN_HDR_DESIGN_RANGE, header->bytes + DGN_HDR_RANGE, 24);
    if (!take_units(&out))
        out.uors = 1;
    return 0;
}

int dgn_write_header_and_finish(const DgnHeader *header) {
    DgnFile &out = dgn_library().output;
    if (!out.open)
        return 1;
    if (header)
        dgn_store_header(header);
    out.bytes.push_back(0xFF);
    out.bytes.push_back(0xFF);
    std::FILE *f = std::fopen(out.path.c_str(), "wb");
    bool written = f && std::fwrite(out.bytes.data(), 1, out.bytes.size(), f) == out.bytes.size();
    if (f && std::fclose(f) != 0)
        written = false;
    out = DgnFile{};
    return written ? 0 : 2;
}

void dgn_end_work() {
    DgnLibrary &lib = dgn_library();
    dgn_close_input();
    lib.output = DgnFile{};
    lib.lastElementId = 0;
    lib.lastGroup = 0;
    lib.lastTextNode = 0;
}

const DgnHeader *dgn_input_header() { return dgn_library().input.open ? &dgn_library().input.header : nullptr; }
DgnHeader *dgn_output_header() { return dgn_library().output.open ? &dgn_library().output.header : nullptr; }

int dgn_file_control(DgnFileControl *out) {
    const DgnHeader *h = dgn_input_header();
    if (!h || !out)
        return 1;
    *out = DgnFileControl{};
    std::memcpy(out->masterUnits, h->bytes + DGN_HDR_MASTER_NAME, 2);
    std::memcpy(out->subUnits, h->bytes + DGN_HDR_SUB_NAME, 2);
    out->subunitsPerMaster = dgn_header_get<std::int32_t>(h, DGN_HDR_SUBUNITS);
    out->uorsPerSubunit = dgn_header_get<std::int32_t>(h, DGN_HDR_UORS);
    return 0;
}

void dgn_normalize_unit_name(char *name) {
    if (!name)
        return;
    std::size_t n = 0;
    for (const char *p = name; *p; ++p)
        name[n++] = static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 'a' + 'A' : *p);
    while (n > 0 && name[n - 1] == ' ')
        --n;
    name[n] = 0;
}

int dgn_element_count() { return dgn_library().elementCount; }
int dgn_graphic_group_count() { return static_cast<int>(dgn_library().groups.size()); }

void dgn_graphic_groups(std::int16_t *numbers, std::int32_t *member_counts) {
    const auto &groups = dgn_library().groups;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (numbers)
            numbers[i] = groups[i].first;
        if (member_counts)
            member_counts[i] = groups[i].second;
    }
}

int dgn_input_dimension() { return dgn_library().input.open ? dgn_library().input.dimension : 0; }
int dgn_output_dimension() { return dgn_library().output.open ? dgn_library().output.dimension : 0; }
double dgn_input_uors() { return dgn_library().input.open ? dgn_library().input.uors : 0; }
double dgn_output_uors() { return dgn_library().output.open ? dgn_library().output.uors : 0; }

int dgn_set_graphics_filter(int filter) {
    if (filter == 0)
        return 1;
    dgn_library().filter = filter;
    return 0;
}

std::uint32_t dgn_new_element_id() { return ++dgn_library().lastElementId; }
std::uint16_t dgn_new_graphic_group() { return ++dgn_library().lastGroup; }
std::uint16_t dgn_new_text_node() { return ++dgn_library().lastTextNode; }

// ---- Reading ----

int dgn_read_element(TelvElement *buffer, int mode) {
    DgnLibrary &lib = dgn_library();
    if (!buffer)
        return 4;
    std::memset(buffer, 0, sizeof *buffer);
    if (!lib.input.open || (mode != 0 && mode != 1))
        return 4;
    for (;;) {
        std::size_t size;
        int status = dgn_stored_element(lib.input.bytes, lib.position, &size);
        if (status != 0)
            return status;
        std::size_t at = lib.position;
        const std::uint8_t *e = &lib.input.bytes[at];
        lib.position += size;
        int type = e[1] & 0x7F;
        if (mode == 0 && has_header(type) && size >= 36 &&
            ((e[1] & 0x80) || !(lib.filter & (1 << (dgn_read_u16(e + 32) & 0xF)))))
            continue; // deleted, or of a class the filter leaves out
        if (mode == 1) {
            if (size > TELV_ROOM)
                return 4;
            std::memcpy(buffer->element, e, size);
            buffer->lib.form = TELV_FORM_STORED;
        } else if (dgn_decode(e, size, lib.input.dimension, buffer) != 0) {
            std::memset(buffer, 0, sizeof *buffer);
            return 4;
        }
        buffer->lib.position = static_cast<std::uint32_t>(at);
        buffer->lib.storedBytes = static_cast<std::uint32_t>(size);
        if (mode == 1 && dgn_member_header_type(type)) {
            std::vector<TelvElement *> members;
            status = read_members(e, size, 1, &members);
            attach_members(buffer, &members);
            if (status == 4) {
                dgn_release_components(buffer);
                return 4;
            }
        }
        return 0;
    }
}

long dgn_read_position() { return static_cast<long>(dgn_library().position); }
void dgn_rewind() { dgn_library().position = 0; }

void dgn_restore_position(long position) {
    DgnLibrary &lib = dgn_library();
    lib.position = position < 0 ? 0 : std::min(static_cast<std::size_t>(position), lib.input.bytes.size());
}

const char *dgn_type_name(const TelvElement *element) {
    static const auto names = [] {
        std::vector<std::string> n(128);
        for (int t = 0; t < 128; ++t)
            n[t] = "TELV_TYPE_" + std::to_string(t);
        const std::pair<int, const char *> known[] = {{1, "TELV_CELL_LIB"},
                                                      {2, "TELV_CELL"},
                                                      {3, "TELV_LINE"},
                                                      {4, "TELV_LINESTRING"},
                                                      {5, "TELV_GROUP_DATA"},
                                                      {6, "TELV_SHAPE"},
                                                      {7, "TELV_TEXT_NODE"},
                                                      {8, "TELV_DIGITIZER"},
                                                      {9, "TELV_TCB"},
                                                      {10, "TELV_LEVEL_SYMBOLOGY"},
                                                      {11, "TELV_CURVE"},
                                                      {12, "TELV_CPLXSTR"},
                                                      {13, "TELV_CONIC"},
                                                      {14, "TELV_CPLXSHAPE"},
                                                      {15, "TELV_ELLIPSE"},
                                                      {16, "TELV_ARC"},
                                                      {17, "TELV_TEXT"},
                                                      {18, "TELV_SURF"},
                                                      {19, "TELV_SURF"},
                                                      {21, "TELV_BSPPOLE"},
                                                      {22, "TELV_POINTSTRING"},
                                                      {23, "TELV_CONE"},
                                                      {24, "TELV_BSPSURHDR"},
                                                      {25, "TELV_BSPBOUNDARY"},
                                                      {26, "TELV_BSPKNOT"},
                                                      {27, "TELV_BSPCURHDR"},
                                                      {28, "TELV_BSPWEIGHT"},
                                                      {33, "TELV_DIMENSION"},
                                                      {34, "TELV_SHAREDCELLDEF"},
                                                      {35, "TELV_SHAREDCELL"},
                                                      {36, "TELV_MULTILINE"},
                                                      {37, "TELV_ATTRIBUTE"},
                                                      {66, "TELV_APPLICATION"},
                                                      {87, "TELV_RASTER_HEADER"},
                                                      {88, "TELV_RASTER_DATA"}};
        for (const auto &[t, name] : known)
            n[t] = name;
        return n;
    }();
    return names[element ? telv_type(element) : 0].c_str();
}

int dgn_load_components(TelvElement *header) {
    DgnLibrary &lib = dgn_library();
    if (!header || !lib.input.open || header->lib.form != TELV_FORM_DECODED)
        return 4;
    int type = telv_type(header);
    if (type != 2 && type != 7 && type != 12 && type != 14 && type != 18 && type != 19 && type != 24 && type != 27)
        return 4;
    dgn_release_components(header);
    // The header as stored tells how far its description runs.
    std::vector<std::uint8_t> stored;
    if (dgn_encode(header, lib.input.dimension, &stored) != 0)
        return 4;
    std::vector<TelvElement *> members;
    int status = read_members(stored.data(), stored.size(), 0, &members);
    if (status == 4) {
        free_members(&members);
        return 4;
    }
    if (type == 27 || type == 24) {
        (type == 27 ? build_curve : build_surface)(header, members.data(), members.size());
        free_members(&members);
    } else {
        attach_members(header, &members);
        if (type == 18 || type == 19)
            build_surf(header);
    }
    return status;
}

void dgn_release_components(TelvElement *header) {
    if (!header)
        return;
    TelvComponents &c = header->lib.components;
    delete[] c.poles;
    delete[] c.knots;
    delete[] c.weights;
    for (std::int32_t i = 0; c.boundaries && i < c.boundaryCount; ++i) {
        if (c.boundaries[i])
            delete[] c.boundaries[i]->pairs;
        delete c.boundaries[i];
    }
    delete[] c.boundaries;
    delete[] c.boundaryElements;
    delete[] c.rules;
    for (std::int32_t i = 0; i < c.memberCount; ++i) {
        dgn_release_components(c.members[i]);
        delete c.members[i];
    }
    delete[] c.members;
    c = TelvComponents{};
}

// ---- Writing ----

namespace {

void note_written(const TelvElement *e) {
    DgnLibrary &lib = dgn_library();
    int type = telv_type(e);
    if (!has_header(type))
        return;
    lib.lastGroup = std::max(lib.lastGroup, telv_get<std::uint16_t>(e, TELV_GROUP));
    if (type == 7 && e->lib.form == TELV_FORM_DECODED)
        lib.lastTextNode = std::max(lib.lastTextNode, telv_get<std::uint16_t>(e, TELV_NODE_NUMBER));
}

// The stored bytes of a buffer in mode 1, or its encoding in mode 0, appended to out.
int encode_for_output(const TelvElement *e, int mode, std::vector<std::uint8_t> *out) {
    if (mode == 1) {
        if (e->lib.form != TELV_FORM_STORED)
            return 1;
        std::size_t bytes = (static_cast<std::size_t>(telv_get<std::uint16_t>(e, TELV_WORDS)) + 2) * 2;
        if (bytes > TELV_ROOM)
            return 2;
        out->insert(out->end(), e->element, e->element + bytes);
        return 0;
    }
    if (mode != 0 || e->lib.form != TELV_FORM_DECODED)
        return 1;
    return dgn_encode(e, dgn_library().output.dimension, out);
}

// A component element of the header: its level as a member, its group, class, symbology and
// range.
std::unique_ptr<TelvElement> component_of(const TelvElement *header, int type) {
    auto c = std::make_unique<TelvElement>();
    std::memset(c.get(), 0, sizeof *c);
    telv_put<std::uint8_t>(c.get(), TELV_LEVEL, static_cast<std::uint8_t>(telv_level(header) | 0x80));
    telv_put<std::uint8_t>(c.get(), TELV_TYPE, static_cast<std::uint8_t>(type));
    std::memcpy(c->element + (TELV_RANGE - TELV_ELEMENT), header->element + (TELV_RANGE - TELV_ELEMENT), 24);
    telv_put(c.get(), TELV_GROUP, telv_get<std::uint16_t>(header, TELV_GROUP));
    telv_put<std::uint16_t>(c.get(), TELV_PROPERTIES,
                            telv_get<std::uint16_t>(header, TELV_PROPERTIES) &
                                static_cast<std::uint16_t>(~TELV_PROP_LINKAGES));
    telv_put(c.get(), TELV_SYMBOLOGY, telv_get<std::uint16_t>(header, TELV_SYMBOLOGY));
    return c;
}

std::unique_ptr<TelvElement> pole_element(const TelvElement *header, const std::int32_t *points, std::size_t count) {
    auto c = component_of(header, 21);
    telv_put<std::int16_t>(c.get(), TELV_VERTEX_COUNT, static_cast<std::int16_t>(count));
    std::memcpy(reinterpret_cast<std::uint8_t *>(c.get()) + TELV_VERTICES, points, 12 * count);
    std::int32_t range[6];
    dgn_range_of_points(static_cast<int>(count), points, range);
    std::memcpy(reinterpret_cast<std::uint8_t *>(c.get()) + TELV_RANGE, range, sizeof range);
    return c;
}

std::unique_ptr<TelvElement> value_element(const TelvElement *header, int type, const std::int32_t *values,
                                           std::size_t count) {
    auto c = component_of(header, type);
    c->lib.values = static_cast<std::uint32_t>(count);
    std::memcpy(reinterpret_cast<std::uint8_t *>(c.get()) + TELV_VALUES, values, 4 * count);
    return c;
}

// The components of a mode-0 B-spline header made from its arrays, in the file's order:
// knots, poles, weights, then (surface) boundaries. False when an array does not fit an element.
bool bspline_components(const TelvElement *header, std::vector<std::unique_ptr<TelvElement>> *out) {
    const TelvComponents &c = header->lib.components;
    auto field = [&](std::size_t at) {
        return static_cast<std::size_t>(std::max<std::int16_t>(0, telv_get<std::int16_t>(header, at)));
    };
    bool surface = telv_type(header) == 24;
    std::size_t u = field(TELV_BSP_POLES), v = surface ? field(TELV_BSP_V_POLES) : 1;
    std::size_t knots = field(TELV_BSP_KNOTS) + (surface ? field(TELV_BSP_V_KNOTS) : 0);
    bool rational = telv_get<std::uint16_t>(header, TELV_BSP_FLAGS) & 0x40;
    constexpr std::size_t most_points = (TELV_BYTES - TELV_VERTICES) / 12;
    constexpr std::size_t most_values = (TELV_BYTES - TELV_VALUES) / 4;
    if (u > most_points || knots > most_values || (rational && u > most_values))
        return false;
    if (knots && c.knots)
        out->push_back(value_element(header, 26, c.knots, knots));
    if (c.poles)
        for (std::size_t row = 0; row < v; ++row)
            out->push_back(pole_element(header, c.poles + 3 * u * row, u));
    if (rational && c.weights)
        for (std::size_t row = 0; row < v; ++row)
            out->push_back(value_element(header, 28, c.weights + u * row, u));
    if (surface && c.boundaries)
        for (std::size_t i = 0; i < std::min<std::size_t>(field(TELV_BSP_BOUNDARIES), std::max(0, c.boundaryCount));
             ++i) {
            const TelvBoundary *b = c.boundaries[i];
            std::size_t n = b ? static_cast<std::size_t>(std::max<std::int16_t>(0, b->count)) : 0;
            if (2 * n > most_values)
                return false;
            auto e = component_of(header, 25);
            telv_put<std::uint16_t>(e.get(), TELV_BOUNDARY_NUMBER, static_cast<std::uint16_t>(i + 1));
            telv_put<std::int16_t>(e.get(), TELV_BOUNDARY_COUNT, static_cast<std::int16_t>(n));
            if (n)
                std::memcpy(reinterpret_cast<std::uint8_t *>(e.get()) + TELV_BOUNDARY_POINTS, b->pairs, 8 * n);
            out->push_back(std::move(e));
        }
    return true;
}

} // namespace

int dgn_write_element(const TelvElement *element, int mode) {
    DgnFile &out = dgn_library().output;
    if (!out.open || !element)
        return 1;
    int status = encode_for_output(element, mode, &out.bytes);
    if (status == 0)
        note_written(element);
    return status;
}

int dgn_write_complex_element(TelvElement *header, int mode) {
    DgnFile &out = dgn_library().output;
    if (!out.open || !header)
        return 1;
    const TelvComponents &c = header->lib.components;
    std::vector<std::uint8_t> bytes;
    int status = 0;
    if (mode == 1) {
        status = encode_for_output(header, 1, &bytes);
        for (std::int32_t i = 0; status == 0 && i < c.memberCount; ++i)
            status = encode_for_output(c.members[i], 1, &bytes);
    } else {
        if (header->lib.form != TELV_FORM_DECODED || mode != 0)
            return 1;
        int type = telv_type(header);
        std::vector<std::unique_ptr<TelvElement>> made;
        if ((type == 24 || type == 27) && !bspline_components(header, &made))
            return 2;
        std::vector<std::uint8_t> members;
        for (const auto &m : made)
            if ((status = dgn_encode(m.get(), out.dimension, &members)) != 0)
                return status;
        if (type != 24 && type != 27)
            for (std::int32_t i = 0; i < c.memberCount; ++i)
                if ((status = encode_for_output(c.members[i], 0, &members)) != 0)
                    return status;
        // The description length counts the header and everything behind it.
        long words = dgn_element_words(header, out.dimension) + static_cast<long>(members.size() / 2);
        if (type == 24 || type == 27) {
            telv_put<std::int32_t>(header, TELV_BSP_DESCRIPTION, static_cast<std::int32_t>(words - 20));
        } else if (type == 2 || type == 7 || type == 12 || type == 14 || type == 18 || type == 19) {
            if (words - 19 > 0xFFFF)
                return 2;
            telv_put<std::uint16_t>(header, TELV_TOTAL_LENGTH, static_cast<std::uint16_t>(words - 19));
            if (type != 2)
                telv_put<std::uint16_t>(header, TELV_MEMBER_COUNT, static_cast<std::uint16_t>(c.memberCount));
        }
        status = dgn_encode(header, out.dimension, &bytes);
        bytes.insert(bytes.end(), members.begin(), members.end());
    }
    if (status != 0)
        return status;
    out.bytes.insert(out.bytes.end(), bytes.begin(), bytes.end());
    note_written(header);
    return 0;
}

void dgn_empty_range(std::int32_t range[6]) {
    for (int i = 0; i < 3; ++i) {
        range[i] = std::numeric_limits<std::int32_t>::max();
        range[i + 3] = std::numeric_limits<std::int32_t>::min();
    }
}

void dgn_enlarge_range(const std::int32_t range[6], std::int32_t target[6]) {
    for (int i = 0; i < 3; ++i) {
        target[i] = std::min(target[i], range[i]);
        target[i + 3] = std::max(target[i + 3], range[i + 3]);
    }
}

void dgn_range_of_points(int count, const std::int32_t *points, std::int32_t range[6]) {
    dgn_empty_range(range);
    for (int p = 0; p < count; ++p)
        for (int i = 0; i < 3; ++i) {
            range[i] = std::min(range[i], points[3 * p + i]);
            range[i + 3] = std::max(range[i + 3], points[3 * p + i]);
        }
}
