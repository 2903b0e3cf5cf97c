// The design-file reader ZReadDgn (dgnxfer.h).
#include "xlate/servers/dgnxfer.h"

#include "geom/gtypefree/gtypefree.h"
#include "platform/dgnfile/dgnfile.h"
#include "platform/framework/unitsys.h"
#include "xlate/common/xlateoptions.h"
#include "xlate/common/ggroup.h"
#include "xlate/servers/xferconfig.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

constexpr const char *OP_OPEN = "ZReadDgn::ImpIZReadData::OpenFile";
constexpr const char *OP_ELEMENTS = "ZReadDgn::ImpIZReadData::GetTotalNumberOfElements";
constexpr const char *OP_GLOBAL = "ZReadDgn::ImpIZReadData::GetGlobalData";
constexpr const char *OP_ALL = "ZReadDgn::ImpIZReadData::GetAllGraphics";
constexpr const char *OP_ESTIMATE = "ZReadDgn::ImpIZReadData::GetEstimatedProcessingTimeOfGetAllGraphics";

using ProcessYourselfFn = int (*)(void *, void *, const char *, int *, void *);

// The graphic groups of the input as group records, found by their numbers.
struct Groups {
    // Owns the group records until they are handed out; clearing the vector is what gives them up,
    // and whatever is still in it at scope end is freed. by_number points at the same records and
    // owns nothing.
    std::vector<GType *> records;
    std::unordered_map<std::uint16_t, GType *> by_number;
    bool in_use = false;

    ~Groups() { release(); }
    void release() {
        for (GType *g : records)
            GTypeFree(g);
        records.clear();
        by_number.clear();
    }
};

// Every element buffer of the native format is one block.
TelvElement *new_element() { return static_cast<TelvElement *>(c2d_alloc(sizeof(TelvElement))); }

// The type is read and the components of a member header are released while the block still
// exists, because both need its contents. The block itself goes last.
void free_element(TelvElement *e) {
    int type = telv_type(e);
    if (dgn_member_header_type(type))
        dgn_release_components(e);
    c2d_free(e);
}

} // namespace

ZReadDgn::~ZReadDgn() { CloseFile(); }

HRESULT ZReadDgn::post_create() {
    std::string name;
    // Only the success of the lookup counts here; the name is not used further.
    if (!ZTranslatorConfig::server_file_name(CLSID_ZReadDgn, &name))
        return E_OUTOFMEMORY;
    log_.attach(); // without it the reader writes no message
    return S_OK;
}

// Returns 1 and replaces *kept only for a readable path shorter than DGN_PATH_CHARS, which leaves
// room for the terminating zero. Otherwise it returns 0, *kept stays as it was, and the log gets
// the particular reason followed by message 5.
int dgn_keep_configuration(const char *path, const xfer_log &log, std::string *kept) {
    const char *shown = path ? path : "";
    if (!xfer_readable(path)) {
        log.write(3, shown);
    } else if (std::strlen(path) >= DGN_PATH_CHARS) {
        log.write(4, shown, static_cast<int>(DGN_PATH_CHARS));
    } else {
        *kept = path;
        return 1;
    }
    log.write(5, shown);
    return 0;
}

// Divides the amount by the rate of the format and rounds to the nearest whole number: 7200000 at
// a flat rate of 72000 gives 100, and 36000 gives 0.5, rounded to 1. An unknown format fails and
// leaves *estimate untouched; a null estimate merely checks the format.
int dgn_estimate(double amount, DWORD format, double flat, double solid, double native, int *estimate) {
    double per;
    switch (xfer_format_of(format)) {
    case XFER_FORMAT_GT2D: per = flat; break;
    case XFER_FORMAT_GT3D: per = solid; break;
    case XFER_FORMAT_NATIVE: per = native; break;
    default: return XFER_FAILED;
    }
    if (estimate)
        *estimate = static_cast<int>(std::lround(amount / per));
    return XFER_OK;
}

int ZReadDgn::SetConfigurationFile(const char *path) { return dgn_keep_configuration(path, log_, &config_); }

int ZReadDgn::OpenFile(const char *path) {
    const char *shown = path ? path : "";
    if (!xfer_readable(path)) {
        log_.write(3, shown);
        return XFER_NO_FILE;
    }
    if (std::strlen(path) >= DGN_PATH_CHARS) {
        log_.write(4, shown, static_cast<int>(DGN_PATH_CHARS));
        return XFER_NO_FILE;
    }
    // From here on input_ is also the mark that a file is open: the other methods test it for
    // empty. Each later failing exit therefore clears it again. The two path checks above return
    // before anything of the reader's state changes.
    input_ = path;
    converters_.release(); // what an earlier open loaded
    // Without a configuration file set, no file is opened: the default one serves SetView only.
    if (config_.empty()) {
        log_.write(6, OP_OPEN);
        input_.clear();
        return XFER_NO_CONFIG;
    }
    // The server's directory comes first: the converter libraries load from it.
    std::string directory;
    if (!ZTranslatorConfig::server_directory(CLSID_ZReadDgn, &directory) || directory.empty()) {
        log_.write(8, OP_OPEN, com_guid_text(CLSID_ZReadDgn).c_str());
        input_.clear();
        return XFER_FAILED;
    }
    if (!converters_.load(config_, directory)) {
        log_.write(6, OP_OPEN);
        input_.clear();
        return XFER_NO_CONFIG;
    }
    converters_.initialize(config_);
    dgn_set_directory(directory.c_str());
    char resources[2560] = "";
    GetPrivateProfileStringA("Options", "MS Resource Files", "", resources, sizeof resources, config_.c_str());
    if (resources[0])
        dgn_set_resource_files(resources);
    if (dgn_open_input(path) != 0) {
        log_.write(9, OP_OPEN, shown);
        input_.clear();
        return XFER_NOT_OPENED;
    }
    DgnFileControl control{};
    dgn_file_control(&control);
    dgn_normalize_unit_name(control.masterUnits);
    int code = 0;
    // The master unit named in the file decides. Only when that name has no code does the
    // configuration's "Read Default Units" apply, and a code of 0 means no conversion, so the
    // scale stays 1.0.
    if (ZTranslatorConfig::unit_code(control.masterUnits, &code) != XFER_OK)
        code = static_cast<int>(GetPrivateProfileIntA("Options", "Read Default Units", 0, config_.c_str()));
    scale_ = 1.0;
    if (code != 0 && FAILED(ConvertUnitToDbu(UNITSYS_LENGTH, code, 1.0, &scale_)))
        scale_ = 1.0;
    unitCode_ = static_cast<std::uint32_t>(code);
    // Logging may have been started before any library was loaded, when StartLogging could reach
    // only the reader's own log. The libraries are given the same descriptor now.
    if (log_.enabled() && converters_.loaded())
        converters_.start_logging(log_.fd(), &log_); // a failure is reported; the file is open all the same
    return XFER_OK;
}

int ZReadDgn::CloseFile() {
    // Closing twice, or without an open file, skips the calls on the input but still resets
    // everything below. The destructor relies on this, as it calls CloseFile in any state.
    if (!input_.empty()) {
        dgn_close_input();
        dgn_end_work();
        input_.clear();
    }
    converters_.release();
    xfer_log::flush(); // what this file gave the log
    // View and units last for one file. With viewSet_ false, the next read without a SetView takes
    // the configured default view again.
    viewSet_ = false;
    view_ = la_identity_4x4();
    scale_ = 1.0;
    unitCode_ = 0;
    return 1;
}

int ZReadDgn::SetGraphicsFilter(int filter) {
    if (filter == 0) {
        log_.write(12);
        return XFER_BAD_FILTER;
    }
    dgn_set_graphics_filter(filter);
    return XFER_OK;
}

// A given view is turned into a matrix; null asks for the default view of the configuration. A
// view that can't be read or converted becomes the identity and still counts as set, so the only
// failure is having no configuration at all.
int ZReadDgn::SetView(const ViewRecord *view) {
    if (view) {
        if (!ZTranslatorConfig::view_matrix(*view, &view_))
            view_ = la_identity_4x4();
    } else {
        if (config_.empty() && !ZTranslatorConfig::configuration_path(CLSID_ZReadDgn, "DGN", "GT2D", &config_)) {
            log_.write(13);
            return XFER_NO_CONFIG;
        }
        ViewRecord configured;
        if (!ZTranslatorConfig::read_default_view(config_.c_str(), &configured) ||
            !ZTranslatorConfig::view_matrix(configured, &view_))
            view_ = la_identity_4x4();
    }
    viewSet_ = true;
    return XFER_OK;
}

int ZReadDgn::GetView(ViewRecord **view) {
    if (!view)
        return 1;
    // The caller gets its own block, to be given back through FreeData. If the allocation fails,
    // *view is null although the result is still 1, so callers must test the pointer.
    auto *out = static_cast<ViewRecord *>(c2d_alloc(sizeof(ViewRecord)));
    if (out) {
        // The matrix already holds the whole view, so the record is always of the matrix type with
        // a scale of 1.0, whatever kind of view was set.
        out->type = XFER_VIEW_MATRIX;
        std::memcpy(out->matrix, view_.m, sizeof out->matrix);
        out->scale = 1.0;
    }
    *view = out;
    return 1;
}

int ZReadDgn::GetTotalNumberOfElements(int *count) {
    if (input_.empty()) {
        log_.write(15, OP_ELEMENTS);
        return XFER_FAILED;
    }
    if (count)
        *count = dgn_element_count();
    return XFER_OK;
}

int ZReadDgn::GetGlobalData(DWORD format, void **data) {
    if (data)
        *data = nullptr;
    if (input_.empty()) {
        log_.write(15, OP_GLOBAL);
        return XFER_FAILED;
    }
    int fmt = xfer_format_of(format);
    const DgnHeader *header = dgn_input_header();
    // The native format gets a plain copy of the file header, without view or unit scale; the
    // other two get a record computed from the design range.
    if (fmt == XFER_FORMAT_NATIVE) {
        auto *copy = static_cast<DgnHeader *>(c2d_alloc(sizeof(DgnHeader)));
        if (!copy)
            return XFER_NO_MEMORY;
        *copy = *header;
        *data = copy;
        return XFER_OK;
    }
    if (fmt != XFER_FORMAT_GT2D && fmt != XFER_FORMAT_GT3D) {
        log_.write(16, OP_GLOBAL, fmt);
        return XFER_FAILED;
    }
    // The design range in master units (the unit the records' coordinates are in), z 0 in a
    // 2D file, through the view and the unit scale.
    std::int32_t range[6];
    // The range is six 32-bit integers in a row, the low x, y, z and then the high x, y, z. For i
    // = 3 the offset is 12 bytes, the high x.
    for (int i = 0; i < 6; ++i)
        range[i] = dgn_header_get<std::int32_t>(header, DGN_HDR_DESIGN_RANGE + 4 * i);
    Point3d corners[2] = {};
    // A file without elements has an empty range (low above high): its records' range is the
    // point at the origin, which fits any output.
    bool empty = range[0] > range[3] || range[1] > range[4] || range[2] > range[5];
    if (!empty)
        dgn_points_to_master(2, range, nullptr, &corners[0].x);
    // A dimension word of 0 marks a 2D file, whose z range says nothing about its elements.
    if (dgn_header_get<std::uint32_t>(header, DGN_HDR_DIMENSION) == 0)
        corners[0].z = corners[1].z = 0;
    // Unlike read_records, this does not fetch the configured default view: until a view has been
    // set, null is passed in its place.
    GlobalDataRecord *global = xfer_global_data(corners[0], corners[1], viewSet_ ? &view_ : nullptr, scale_, unitCode_);
    if (!global)
        return XFER_NO_MEMORY;
    *data = global;
    return XFER_OK;
}

int ZReadDgn::GetOutputFormats(std::uint16_t *formats) {
    if (formats)
        *formats = XFER_FORMAT_GT2D | XFER_FORMAT_GT3D | XFER_FORMAT_NATIVE;
    return 1;
}

int ZReadDgn::GetAllGraphics(DWORD format, int *count, void ***records) {
    if (!count || !records)
        return XFER_FAILED;
    *count = 0;
    *records = nullptr;
    if (input_.empty()) {
        log_.write(15, OP_ALL);
        return XFER_FAILED;
    }
    int fmt = xfer_format_of(format);
    if (fmt == XFER_FORMAT_NATIVE)
        return read_native(count, records);
    // Only these records have a free routine; others would be handed out for good.
    if (fmt != XFER_FORMAT_GT2D && fmt != XFER_FORMAT_GT3D) {
        log_.write(16, OP_ALL, fmt);
        return XFER_FAILED;
    }
    return read_records(fmt, count, records);
}

// Builds one transformation from view, unit scale and, for GT2D, a flattening of z, then lets the
// converter library turn each element into records. Graphic groups are created beforehand, filled
// during the walk and appended after the element records.
int ZReadDgn::read_records(int format, int *count, void ***records) {
    // A missing configuration must not stop the read, so the identity view stands in. Setting
    // viewSet_ keeps later calls from trying again until the file is closed.
    if (!viewSet_ && SetView(nullptr) != XFER_OK) {
        view_ = la_identity_4x4();
        viewSet_ = true;
    }
    Matrix4d transformation = view_;
    if (scale_ != 0)
        transformation = la_multiply_4x4(la_scale_4x4(scale_), transformation);
    if (format == XFER_FORMAT_GT2D) {
        Matrix4d flatten = la_identity_4x4();
        flatten.m[2][2] = 0;
        transformation = la_multiply_4x4(flatten, transformation);
    }

    Groups groups;
    if (int n = dgn_graphic_group_count(); n > 0) {
        std::vector<std::int16_t> numbers;
        std::vector<std::int32_t> members;
        // Lack of memory here costs only the groups: in_use stays false, the loop below makes
        // none, and the elements are read without them. Reserving the records first means
        // push_back needs no new memory later.
        try {
            numbers.resize(static_cast<std::size_t>(n));
            members.resize(static_cast<std::size_t>(n));
            groups.records.reserve(static_cast<std::size_t>(n));
            dgn_graphic_groups(numbers.data(), members.data());
            groups.in_use = true;
        } catch (const std::bad_alloc &) {
            log_.write(37);
            log_.write(38);
        }
        for (int i = 0; groups.in_use && i < n; ++i) {
            // The numbers arrive signed but are looked up by the unsigned group word of an
            // element, so both sides use the same 16 bits: -1 becomes 65535, which is also the
            // name of that group.
            auto number = static_cast<std::uint16_t>(numbers[static_cast<std::size_t>(i)]);
            char name[16];
            std::snprintf(name, sizeof name, "%d", number);
            GType *group = nullptr;
            if (!xfer_make_group_record(format, name, static_cast<std::uint32_t>(members[static_cast<std::size_t>(i)]),
                                        &group)) {
                log_.write(36, int(number));
                // Elements carrying this number will find no group later; they are still handed
                // out, with message 40.
                continue;
            }
            groups.records.push_back(group);
            groups.by_number[number] = group;
        }
    }

    // The walk always starts at the beginning of the file. The position from before is put back on
    // every way out, so other users of the input notice nothing.
    long position = dgn_read_position();
    dgn_rewind();
    auto process = converters_.lifecycle<ProcessYourselfFn>("DGNCONVProcessYourself");
    if (!process) {
        log_.write(10, "DGNCONVProcessYourself", converters_.file_name().c_str());
        log_.write(17, OP_ALL);
        dgn_restore_position(position);
        return XFER_NO_ENTRY;
    }
    xfer_output output(1000, 0); // doubled while full
    // One buffer serves all reads, since only the records made from it outlive the loop.
    // read_native instead needs a new block for each element, because it hands out the elements
    // themselves.
    auto element = std::unique_ptr<TelvElement>(new (std::nothrow) TelvElement);
    if (!element || !output.room_for(0)) {
        log_.write(14, OP_ALL);
        dgn_restore_position(position);
        return XFER_NO_MEMORY;
    }
    int status = XFER_OK;
    for (;;) {
        // 0 is an element and 3 the normal end. 5 also ends the walk, but with a message and
        // without an error. Any other value stops it with XFER_READ_ERROR.
        int read = dgn_read_element(element.get(), 0);
        if (read == 3)
            break;
        if (read == 5) {
            log_.write(18);
            break;
        }
        if (read != 0) {
            log_.write(19, OP_ALL);
            log_.write(17, OP_ALL);
            status = XFER_READ_ERROR;
            break;
        }
        int type = telv_type(element.get());
        if (dgn_setup_type(type))
            continue;
        const char *type_name = dgn_type_name(element.get());
        int n = 0;
        GType **made = nullptr;
        process(element.get(), &transformation.m[0][0], type_name, &n, &made);
        if (n <= 0) {
            log_.write(20, type_name);
            // The array comes from the converter and is deleted on each path, apart from the
            // records it points to, which have their own owner.
            delete[] made;
            continue;
        }
        log_.write(1, type_name, n);
        if (!made || !output.room_for(n)) {
            // No room to hand them out: the records go again.
            if (made)
                xfer_free_records(format, n, reinterpret_cast<void **>(made));
            delete[] made;
            log_.write(14, OP_ALL);
            continue;
        }
        // Null entries are skipped and take no number, so sequences run without gaps from 1. With
        // 10 records already out and three made, the second null, the new ones get 11 and 12;
        // first is 10 and added below is 2.
        int first = output.count();
        for (int i = 0; i < n; ++i)
            if (made[i]) {
                made[i]->head.sequence = static_cast<std::uint32_t>(output.count() + 1);
                output.push(made[i]);
            }
        std::uint16_t number = telv_get<std::uint16_t>(element.get(), TELV_GROUP);
        // Group number 0 means the element belongs to no group. Records without an element id get
        // one before they are added to the group, while ids already set are kept.
        if (groups.in_use && number != 0) {
            auto found = groups.by_number.find(number);
            GType **mine = reinterpret_cast<GType **>(output.items()) + first;
            int added = output.count() - first;
            for (int i = 0; i < added; ++i)
                if (mine[i]->head.elementId == 0)
                    mine[i]->head.elementId = dgn_new_element_id();
            if (found == groups.by_number.end() || !xfer_add_members(format, found->second, added, mine))
                log_.write(40, added, int(number));
        }
        delete[] made;
    }
    if (status == XFER_OK) {
        // Groups come last and continue the numbering of the elements. After a read error they are
        // not handed out, and the Groups destructor frees them; the same happens when the output
        // has no room.
        int made = static_cast<int>(groups.records.size());
        if (output.room_for(made)) {
            for (GType *group : groups.records) {
                group->head.sequence = static_cast<std::uint32_t>(output.count() + 1);
                output.push(group);
            }
            groups.records.clear(); // handed out
        } else {
            log_.write(14, OP_ALL);
        }
        if (!xfer_order_check(reinterpret_cast<GType **>(output.items()), output.count()))
            status = XFER_NO_ENTRY;
    }
    dgn_restore_position(position);
    // What was gathered goes out with any status, so a caller must free the records even when the
    // result is an error.
    output.hand_out(count, records);
    return status;
}

// Hands out the elements as read, with neither view nor scale applied. A block is allocated before
// each read, so the last one, which meets the end or an error, is left over and freed. Only code 4
// counts as a read error here; any other non-zero code ends the list normally.
int ZReadDgn::read_native(int *count, void ***records) {
    long position = dgn_read_position();
    dgn_rewind();
    xfer_output output(1000, 0); // doubled while full
    int status = XFER_OK;
    for (;;) {
        TelvElement *element = new_element();
        if (!element || !output.room_for(1)) {
            c2d_free(element);
            log_.write(14, OP_ALL);
            status = XFER_NO_MEMORY;
            break;
        }
        int read = dgn_read_element(element, 1);
        if (read != 0) {
            free_element(element);
            if (read == 4)
                status = XFER_READ_ERROR;
            break;
        }
        output.push(element);
    }
    dgn_restore_position(position);
    output.hand_out(count, records);
    return status;
}

// Not offered by this reader: the walk element by element, and symbol definitions.
int ZReadDgn::GetNextGraphics(DWORD, int *count, void ***records) {
    if (count)
        *count = 0;
    if (records)
        *records = nullptr;
    return XFER_FAILED;
}

int ZReadDgn::GetGraphicsByNumber(DWORD, int, int *count, void ***records) {
    if (count)
        *count = 0;
    if (records)
        *records = nullptr;
    return XFER_FAILED;
}

// No symbols is a valid answer, so this succeeds with an empty list, while the two calls above
// fail.
int ZReadDgn::GetAllSymbolDefinitions(DWORD, int *count, void ***records) {
    if (count)
        *count = 0;
    if (records)
        *records = nullptr;
    return XFER_OK;
}

int ZReadDgn::GetSymbolDefinition(DWORD, const void *, void **) { return XFER_READ_ERROR; }

// Works from the length of the file in bytes alone, so the file need not be open in this reader.
int ZReadDgn::GetEstimatedProcessingTimeOfGetAllGraphics(DWORD format, const char *path, int *estimate) {
    std::FILE *file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) {
        log_.write(21, OP_ESTIMATE, path ? path : "");
        return XFER_FAILED;
    }
    std::fseek(file, 0, SEEK_END);
    double length = static_cast<double>(std::ftell(file));
    std::fclose(file);
    return dgn_estimate(length, format, 72000, 68000, 121000, estimate);
}

// Starts the reader's own log in any case and the library's only if one is loaded; otherwise
// OpenFile does that part later.
int ZReadDgn::StartLogging(int fd) {
    log_.start(fd);
    return converters_.loaded() ? converters_.start_logging(fd, &log_) : XFER_OK;
}

int ZReadDgn::StopLogging() {
    log_.stop();
    return converters_.loaded() ? converters_.stop_logging() : XFER_OK;
}

// The pointer leads into input_, so it holds only until the next OpenFile or CloseFile. Without an
// open file it is an empty string.
int ZReadDgn::GetFileName(const char **name) {
    if (name)
        *name = input_.c_str();
    return XFER_OK;
}

// The format must be the one the records were read with, as it selects how each is freed. The
// native branch frees the elements and skips nulls, but leaves the array itself to the caller.
int ZReadDgn::FreeGraphics(DWORD format, int count, void **records) {
    if (!records)
        return 1;
    int fmt = xfer_format_of(format);
    if (fmt == XFER_FORMAT_GT2D || fmt == XFER_FORMAT_GT3D) {
        xfer_free_records(fmt, count, records);
    } else if (fmt == XFER_FORMAT_NATIVE) {
        for (int i = 0; i < count; ++i)
            if (records[i])
                free_element(static_cast<TelvElement *>(records[i]));
    }
    return 1;
}

// Meant for single blocks from c2d_alloc, such as the view of GetView or the native header copy.
int ZReadDgn::FreeData(void *block) {
    c2d_free(block);
    return 1;
}
