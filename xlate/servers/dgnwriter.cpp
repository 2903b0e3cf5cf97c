// The design-file writer ZWriteDgn (dgnxfer.h).
#include "xlate/servers/dgnxfer.h"

#include "geom/gtypefree/gtype.h"
#include "platform/framework/unitsys.h"
#include "xlate/common/xlatenames.h"
#include "xlate/common/xlateoptions.h"
#include "xlate/servers/xferconfig.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace {

constexpr const char *OP_OPEN = "ZWriteDgn::ImpIZWriteData::OpenFile";
constexpr const char *OP_GLOBAL = "ZWriteDgn::ImpIZWriteData::PutGlobalData";
constexpr const char *OP_GRAPHICS = "ZWriteDgn::ImpIZWriteData::PutGraphics";

// The master unit name and the two unit words (sub units per master unit, positional units
// per sub unit) written for a unit code; 0 words keep the seed's. "CM" gets the words of "MM"
// and several units keep the seed's words: coordinates follow whatever words the header ends
// with (the unit scale converts to the named unit, the words only set its resolution), so the
// table stays as it is.
struct UnitRow {
    int code;
    char name[3];
    std::int32_t subunits, uors;
};
constexpr UnitRow unit_table[] = {
    {59, "M ", 1000, 10}, {61, "MM", 1000, 100}, {62, "CM", 1000, 100}, {63, "KM", 0, 0}, {64, "IN", 1000, 254},
    {65, "FT", 12, 8000}, {66, "YD", 0, 0},      {67, "MI", 0, 0},      {68, "TE", 0, 0}, {69, "HN", 0, 0},
    {70, "TH", 0, 0},     {71, "RD", 0, 0},      {72, "PL", 0, 0},      {73, "LK", 0, 0}, {74, "CH", 0, 0},
    {75, "PT", 0, 0},     {76, "FR", 0, 0},
};

// The unit table's name and words for the code into the header block: false for a code the
// table has no row for.
bool put_unit(int code, DgnHeader *header) {
    for (const UnitRow &row : unit_table) {
        if (row.code != code)
            continue;
        std::memcpy(header->bytes + DGN_HDR_MASTER_NAME, row.name, 2);
        if (row.subunits) {
            dgn_header_put<std::int32_t>(header, DGN_HDR_SUBUNITS, row.subunits);
            dgn_header_put<std::int32_t>(header, DGN_HDR_UORS, row.uors);
        }
        return true;
    }
    return false;
}

// 1 unit of the database (a metre) in the unit of the code; 1.0 when unitsys has no answer.
double unit_scale(int code) {
    double scale = 1.0;
    if (code == 0 || FAILED(ConvertDbuToUnit(UNITSYS_LENGTH, code, 1.0, &scale)))
        return 1.0;
    return scale;
}

bool has_directory(const std::string &path) { return path.find('/') != std::string::npos; }

// A graphic group number a group record's name gives: a whole number from 1 to 65,535, or 0.
std::uint16_t group_number_of(const GType *group) {
    auto *header = static_cast<const GGroupHeader *>(group->geometry);
    if (!header || !header->name || !header->name[0])
        return 0;
    std::uint32_t number = 0;
    for (const char16_t *c = header->name; *c; ++c) {
        if (*c < u'0' || *c > u'9' || (number = number * 10 + static_cast<std::uint32_t>(*c - u'0')) > 0xFFFF)
            return 0;
    }
    return static_cast<std::uint16_t>(number);
}

// The graphic group of each element identifier that a group record of the array lists.
std::unordered_map<std::uint32_t, std::uint16_t> graphic_groups(int count, void **records) {
    std::unordered_map<std::uint32_t, std::uint16_t> groups;
    for (int i = 0; i < count; ++i) {
        auto *r = static_cast<const GType *>(records[i]);
        if (!r || r->kind != GTypeKind::GGroup || !r->headerCopies || !r->headerCopyCount)
            continue;
        std::uint16_t number = group_number_of(r);
        if (!number)
            number = dgn_new_graphic_group();
        for (std::uint8_t m = 0; m < r->headerCopyCount; ++m)
            if (std::uint32_t id = r->headerCopies[m].elementId)
                groups.emplace(id, number);
    }
    return groups;
}

} // namespace

HRESULT ZWriteDgn::post_create() {
    std::string name;
    if (!ZTranslatorConfig::server_file_name(CLSID_ZWriteDgn, &name))
        return E_OUTOFMEMORY;
    log_.attach();
    return S_OK;
}

ZWriteDgn::~ZWriteDgn() { CloseFile(); }

int ZWriteDgn::SetConfigurationFile(const char *path) { return dgn_keep_configuration(path, log_, &config_); }

int ZWriteDgn::fail_open(int status) {
    output_.clear();
    seed_.clear();
    return status;
}

int ZWriteDgn::OpenFile(const char *path, int, const char *seed) {
    if (!path) {
        log_.write(32, OP_OPEN);
        return fail_open(XFER_NOT_OPENED);
    }
    if (std::strlen(path) >= DGN_PATH_CHARS) {
        log_.write(4, path, static_cast<int>(DGN_PATH_CHARS));
        return fail_open(XFER_NOT_OPENED);
    }
    output_ = path;
    converters_.release(); // what an earlier open loaded
    if (config_.empty()) {
        log_.write(6, OP_OPEN);
        return fail_open(XFER_NO_CONFIG);
    }
    // The server's directory comes first: the converter libraries load from it.
    std::string directory;
    if (!ZTranslatorConfig::server_directory(CLSID_ZWriteDgn, &directory) || directory.empty()) {
        log_.write(8, OP_OPEN, com_guid_text(CLSID_ZWriteDgn).c_str());
        return fail_open(XFER_FAILED);
    }
    if (!converters_.load(config_, directory)) {
        log_.write(24, OP_OPEN);
        return fail_open(XFER_NO_CONFIG);
    }
    if (!converters_.initialize(config_))
        return fail_open(XFER_FAILED);
    dgn_set_directory(directory.c_str());

    if (seed && seed[0] && std::strlen(seed) < DGN_PATH_CHARS) {
        seed_ = seed;
    } else {
        char configured[DGN_PATH_CHARS] = "";
        const XlateOption &row = XlateOptionTable[XLATE_ROW_SEED_FILE];
        GetPrivateProfileStringA(row.section, row.key, row.defaultValue, configured, sizeof configured,
                                 config_.c_str());
        seed_ = configured;
    }
    if (seed_.empty()) {
        log_.write(25, OP_OPEN);
        return fail_open(XFER_NOT_OPENED);
    }
    if (!has_directory(seed_))
        seed_ = directory + seed_;
    if (!xfer_readable(seed_.c_str())) {
        log_.write(26, OP_OPEN, seed_.c_str());
        return fail_open(XFER_NOT_OPENED);
    }
    if (dgn_create_output(seed_.c_str(), output_.c_str(), &header_) != 0) {
        log_.write(27, OP_OPEN, output_.c_str());
        return fail_open(XFER_NO_FILE);
    }
    std::int32_t empty[6];
    dgn_empty_range(empty);
    std::memcpy(header_.bytes + DGN_HDR_RANGE, empty, sizeof empty);
    globalPut_ = false;
    scale_ = 1.0;
    if (log_.enabled())
        converters_.start_logging(log_.fd(), &log_); // a failure is reported; the output is open all the same
    return XFER_OK;
}

int ZWriteDgn::CloseFile() {
    int finished = 0;
    if (!output_.empty()) {
        // The output may be gone already when a reader in this process closed first.
        if (DgnHeader *stored = dgn_output_header()) {
            DgnHeader header = *stored;
            std::memcpy(header.bytes + DGN_HDR_RANGE, header_.bytes + DGN_HDR_RANGE, 24);
            finished = dgn_write_header_and_finish(&header) == 0 ? 1 : 0;
        }
        dgn_end_work();
        output_.clear();
    }
    globalPut_ = false;
    scale_ = 1.0;
    converters_.release();
    xfer_log::flush(); // what this file gave the log
    return finished;
}

int ZWriteDgn::SetView(const Transform3d *placement) { return view_.set(placement); }

int ZWriteDgn::GetView(Transform3d **placement) {
    if (placement)
        *placement = view_.get();
    return 1;
}

int ZWriteDgn::GetInputFormats(std::uint16_t *formats) {
    if (formats)
        *formats = XFER_FORMAT_GT2D | XFER_FORMAT_GT3D | XFER_FORMAT_COPY | XFER_FORMAT_NATIVE;
    return 1;
}

// The writer's header block follows what dgnfile stored; its own range stays.
void ZWriteDgn::keep_header() {
    std::int32_t range[6];
    std::memcpy(range, header_.bytes + DGN_HDR_RANGE, sizeof range);
    if (const DgnHeader *stored = dgn_output_header())
        header_ = *stored;
    std::memcpy(header_.bytes + DGN_HDR_RANGE, range, sizeof range);
}

int ZWriteDgn::PutGlobalData(DWORD formats, const GlobalDataRecord *data, IZReadData *reader) {
    if (output_.empty()) {
        log_.write(15, OP_GLOBAL);
        return XFER_FAILED;
    }
    if (!data) {
        log_.write(29, OP_GLOBAL);
        return XFER_FAILED;
    }
    int status = XFER_OK;
    if (formats & (XFER_FORMAT_GT2D | XFER_FORMAT_GT3D))
        status = put_units_and_range(*data);
    else if ((formats & (XFER_FORMAT_NATIVE | XFER_FORMAT_COPY)) && reader)
        status = put_reader_header(reader);
    if (status == XFER_OK)
        globalPut_ = true;
    return status;
}

// The output's master unit (the record's, or the default unit, when the seed's name is not
// one unitsys knows), the unit scale of the records, and a global origin that brings the range
// into the design file's coordinates.
int ZWriteDgn::put_units_and_range(const GlobalDataRecord &data) {
    const DgnHeader *stored = dgn_output_header();
    if (!stored)
        return XFER_FAILED;
    DgnHeader header = *stored;
    char name[3] = {static_cast<char>(header.bytes[DGN_HDR_MASTER_NAME]),
                    static_cast<char>(header.bytes[DGN_HDR_MASTER_NAME + 1]), 0};
    dgn_normalize_unit_name(name);
    int code = 0;
    if (ZTranslatorConfig::unit_code(name, &code) != XFER_OK) {
        code = static_cast<int>(data.unitCode);
        if (code == 0 && FAILED(GetDefaultUnits(UNITSYS_LENGTH, &code)))
            code = 0;
        if (code != 0 && put_unit(code, &header)) {
            dgn_store_header(&header);
            keep_header();
        }
    }
    scale_ = unit_scale(code);

    double uors = dgn_output_uors();
    double low[3], high[3];
    bool outside = false;
    for (int i = 0; i < 3; ++i) {
        low[i] = data.range[i] * scale_ * uors;
        high[i] = data.range[i + 3] * scale_ * uors;
        if (high[i] - low[i] > 4294967295.0)
            return XFER_OUT_OF_RANGE;
        outside = outside || low[i] < -2147483648.0 || high[i] > 2147483647.0;
    }
    if (outside) {
        header = *dgn_output_header();
        for (int i = 0; i < 3; ++i)
            dgn_header_put<double>(&header, DGN_HDR_ORIGIN + 8 * i, -(low[i] + (high[i] - low[i]) / 2));
        dgn_store_header(&header);
        keep_header();
    }
    return XFER_OK;
}

// The reader's own header block stored as the output's: XFER_OK, or XFER_FAILED when the
// reader gives none.
int ZWriteDgn::put_reader_header(IZReadData *reader) {
    void *block = nullptr;
    int answer = reader->GetGlobalData(XFER_FORMAT_NATIVE, &block);
    if (answer == XFER_OK && block) {
        dgn_store_header(static_cast<const DgnHeader *>(block));
        keep_header();
    }
    reader->FreeData(block);
    return answer == XFER_OK && block ? XFER_OK : XFER_FAILED;
}

int ZWriteDgn::PutGraphics(DWORD format, int count, void **records, IZReadData *reader, int) {
    if (!records)
        return XFER_FAILED;
    int fmt = xfer_format_of(format);
    if (fmt == XFER_FORMAT_COPY) {
        auto *paths = reinterpret_cast<const char *const *>(records);
        if (!paths[0] || !paths[1] || !xfer_copy_file(paths[0], paths[1])) {
            log_.write(30, OP_GRAPHICS, paths[0] ? paths[0] : "", paths[1] ? paths[1] : "");
            return XFER_FAILED;
        }
        return XFER_OK;
    }
    if (output_.empty()) {
        log_.write(32, OP_GRAPHICS);
        return XFER_FAILED;
    }
    if (!globalPut_) {
        log_.write(29, OP_GRAPHICS);
        return XFER_FAILED;
    }
    switch (fmt) {
    case XFER_FORMAT_GT2D:
    case XFER_FORMAT_GT3D: return put_records(fmt, count, records);
    case XFER_FORMAT_NATIVE: return reader ? put_native(count, records, reader) : XFER_BAD_FILTER;
    default: return XFER_FAILED;
    }
}

// Writes one element (a member header with its members, which are released then);
// a failure is reported and writing goes on.
void ZWriteDgn::write(TelvElement *element, int mode) {
    int type = telv_type(element);
    int status = dgn_member_header_type(type) ? dgn_write_complex_element(element, mode)
                                              : dgn_write_element(element, mode);
    if (status != 0)
        log_.write(33, OP_GRAPHICS, type, output_.c_str());
}

int ZWriteDgn::put_records(int format, int count, void **records) {
    Transform3d placement;
    if (const Transform3d *kept = view_.get())
        placement = *kept;
    else if (!ZTranslatorConfig::read_default_placement(config_.c_str(), XLATE_ROW_READ_VIEW_TRANSFORMATION,
                                                        &placement))
        placement = la_identity();
    // The unit scale joins the placement: lengths and coordinates follow it.
    if (scale_ != 0)
        placement = la_compose(placement, la_scale(scale_));

    auto groups = graphic_groups(count, records);
    const char *last = nullptr;
    ConverterEntry entry = nullptr;
    for (int i = 0; i < count; ++i) {
        auto *record = static_cast<GType *>(records[i]);
        if (!record)
            continue;
        const char *name = xlate_kind_class_name(format, record->kind);
        if (!name[0])
            continue;
        if (!last || std::strcmp(name, last) != 0) {
            last = name;
            entry = converters_.entry_for(name);
        }
        if (!entry) {
            log_.write(34, name);
            continue;
        }
        int made = 0;
        TelvElement **elements = nullptr;
        entry(record, &placement, &made, &elements);
        log_.write(2, name, made);
        auto group = record->head.elementId ? groups.find(record->head.elementId) : groups.end();
        for (int e = 0; e < made && elements; ++e) {
            TelvElement *element = elements[e];
            if (!element)
                continue;
            std::int32_t range[6], grown[6];
            std::memcpy(range, reinterpret_cast<const std::uint8_t *>(element) + TELV_RANGE, sizeof range);
            std::memcpy(grown, header_.bytes + DGN_HDR_RANGE, sizeof grown);
            dgn_enlarge_range(range, grown);
            std::memcpy(header_.bytes + DGN_HDR_RANGE, grown, sizeof grown);
            if (group != groups.end())
                telv_put<std::uint16_t>(element, TELV_GROUP, group->second);
            write(element, 0);
            dgn_release_components(element);
            delete element;
        }
        delete[] elements;
    }
    return XFER_OK;
}

// The reader's elements as stored, by their 1-based numbers in the slots of the array.
int ZWriteDgn::put_native(int count, void **numbers, IZReadData *reader) {
    int read = 0;
    void **elements = nullptr;
    int answer = reader->GetAllGraphics(XFER_FORMAT_NATIVE, &read, &elements);
    if (answer == XFER_OK) {
        for (int i = 0; i < count; ++i) {
            auto number = reinterpret_cast<std::intptr_t>(numbers[i]);
            if (number >= 1 && number <= read && elements[number - 1])
                write(static_cast<TelvElement *>(elements[number - 1]), 1);
        }
    }
    reader->FreeGraphics(XFER_FORMAT_NATIVE, read, elements);
    reader->FreeData(elements);
    return answer == XFER_OK ? XFER_OK : XFER_FAILED;
}

int ZWriteDgn::PutSymbolDefinitions(DWORD, int, void **, IZReadData *, int) { return XFER_OK; }

int ZWriteDgn::GetEstimatedProcessingTime(DWORD format, int count, int *estimate) {
    return dgn_estimate(count, format, 1300, 1300, 1800, estimate);
}

int ZWriteDgn::StartLogging(int fd) {
    log_.start(fd);
    return converters_.loaded() ? converters_.start_logging(fd, nullptr) : XFER_OK;
}

int ZWriteDgn::StopLogging() {
    log_.stop();
    return converters_.loaded() ? converters_.stop_logging() : XFER_OK;
}
