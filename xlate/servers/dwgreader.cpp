// The AutoCAD reader ZReadAcad (dwgxfer.h).
#include "xlate/servers/dwgxfer.h"

#include "geom/gtypefree/gtypefree.h"
#include "platform/framework/unitsys.h"
#include "xlate/common/xlateoptions.h"
#include "xlate/servers/xferconfig.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr int TABLE_ORDER[] = {3, 2, 4, 6, 5, 7, 1, 0, 8}; // the order the converter gets them

const char *format_name(int format) { return format == XFER_FORMAT_GT2D ? "GT2D" : "GT3D"; }

bool is_records(int format) { return format == XFER_FORMAT_GT2D || format == XFER_FORMAT_GT3D; }

// The file kind ADInitializeGlobals gets: the extension compared exactly.
int file_kind(const std::string &path) {
    std::size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot);
    if (ext == ".DXF" || ext == ".dxf")
        return ACAD_KIND_DXF;
    if (ext == ".DWG" || ext == ".dwg")
        return ACAD_KIND_DWG;
    return ACAD_KIND_OTHER;
}

// Appends the records an entity or a block gave to the output and deletes their array; when
// the output has no room the records go again: false.
bool append_made(xfer_output &output, int format, int n, GType **made) {
    if (n <= 0 || !made) {
        delete[] made;
        return true;
    }
    bool room = output.room_for(n);
    if (room) {
        for (int i = 0; i < n; ++i)
            if (made[i])
                output.push(made[i]);
    } else {
        xfer_free_records(format, n, reinterpret_cast<void **>(made));
    }
    delete[] made;
    return room;
}

// A native record: an entity or a block, each with its lists.
void free_native(void *record) {
    if (!record)
        return;
    if (static_cast<AdEntity *>(record)->kind == AD_BLOCK)
        ad_genFreeBlock(static_cast<AdBlock *>(record));
    else
        ad_genFreeEntLst(static_cast<AdEntity *>(record));
    c2d_free(record);
}

// The entities of an open file, counted (the walk is left at its end).
int entity_count(AD_FILE file) {
    int n = 0;
    ad_rdInitGetNext(file);
    AdEntity e;
    while (ad_rdGetNext(file, &e) == 0) {
        ++n;
        ad_genFreeEntLst(&e);
    }
    return n;
}

} // namespace

// The open input, or the input path opened for one call and closed after it.
class ZReadAcad::Occasion {
  public:
    explicit Occasion(ZReadAcad &reader) : reader_(reader) {
        if (reader.file_ || reader.input_.empty())
            return;
        ad_genInitRead();
        own_ = ad_rdOpenFile(reader.input_.c_str());
        if (!own_)
            ad_genQuitRead();
    }
    ~Occasion() {
        if (own_) {
            ad_rdCloseFile(own_);
            ad_genQuitRead();
        }
    }
    AD_FILE file() const { return own_ ? own_ : reader_.file_; }

  private:
    ZReadAcad &reader_;
    AD_FILE own_ = nullptr;
};

// What converting the entities needs: the matrix and the converter's entry point.
struct ZReadAcad::Conversion {
    Matrix4d matrix;
    ADProcessYourselfFn process;
};

ZReadAcad::~ZReadAcad() {
    CloseFile();
    delete[] fonts_.rows;
}

template <class F>
F ZReadAcad::entry(const char *name) const {
    return converter_ ? reinterpret_cast<F>(GetProcAddress(converter_, name)) : nullptr;
}

int ZReadAcad::SetConfigurationFile(const char *path) {
    if (!xfer_readable(path))
        return 0;
    config_ = path;
    return 1;
}

int ZReadAcad::OpenFile(const char *path) {
    if (!xfer_readable(path))
        return XFER_NO_FILE;
    CloseFile(); // an earlier file and what it loaded
    input_ = path;
    ad_genInitRead();
    file_ = ad_rdOpenFile(path);
    if (!file_) {
        ad_genQuitRead();
        input_.clear();
        return XFER_NOT_OPENED;
    }
    AdHeader header;
    ad_rdGetHdrVar(file_, &header);
    int code = header.lunits == 3 || header.lunits == 4 ? 64 : 0;
    if (code == 0 && !config_.empty())
        code = static_cast<int>(GetPrivateProfileIntA("Options", "Read Default Units", 0, config_.c_str()));
    scale_ = 1.0;
    if (code != 0 && FAILED(ConvertUnitToDbu(UNITSYS_LENGTH, code, 1.0, &scale_)))
        scale_ = 1.0;
    unitCode_ = static_cast<std::uint32_t>(code);
    return XFER_OK;
}

void ZReadAcad::release_converter() {
    if (auto reset = entry<ADResetGlobalsFn>("ADResetGlobals"))
        reset();
    converter_ = nullptr;
    ZTranslatorConfig::free_binding(&binding_);
    loaded_ = headerHanded_ = tablesHanded_ = blocksHanded_ = false;
}

int ZReadAcad::CloseFile() {
    if (file_) {
        ad_rdCloseFile(file_);
        ad_genQuitRead();
        file_ = nullptr;
    }
    release_converter();
    scale_ = 1.0;
    unitCode_ = 0;
    view_.reset();
    walking_ = walkMoved_ = false;
    walked_ = 0;
    return 1;
}

int ZReadAcad::SetGraphicsFilter(int filter) {
    filter_ = filter;
    return XFER_OK;
}

// The configuration set, else the default from "AD" to `to`, composed for the call and not
// kept: a later call for the other format composes its own.
bool ZReadAcad::configuration(const char *to, std::string *path) const {
    if (!config_.empty()) {
        *path = config_;
        return true;
    }
    return ZTranslatorConfig::configuration_path(CLSID_ZReadAcad, "AD", to, path);
}

int ZReadAcad::default_view(Matrix4d *out) {
    std::string config;
    if (!configuration("GT2D", &config))
        return XFER_NO_CONFIG;
    ViewRecord configured;
    if (!ZTranslatorConfig::read_default_view(config.c_str(), &configured) ||
        !ZTranslatorConfig::view_matrix(configured, out))
        *out = la_identity_4x4();
    return XFER_OK;
}

int ZReadAcad::SetView(const ViewRecord *view) {
    std::unique_ptr<Matrix4d> made(new (std::nothrow) Matrix4d);
    if (!made)
        return XFER_NO_MEMORY;
    if (view) {
        if (!ZTranslatorConfig::view_matrix(*view, made.get()))
            *made = la_identity_4x4();
    } else if (int status = default_view(made.get()); status != XFER_OK) {
        return status;
    }
    view_ = std::move(made);
    return XFER_OK;
}

int ZReadAcad::GetView(ViewRecord **view) {
    if (!view)
        return 1;
    auto *out = static_cast<ViewRecord *>(c2d_alloc(sizeof(ViewRecord)));
    if (out) {
        Matrix4d m = view_ ? *view_ : la_identity_4x4();
        out->type = XFER_VIEW_MATRIX;
        std::memcpy(out->matrix, m.m, sizeof out->matrix);
        out->scale = 1.0;
    }
    *view = out;
    return 1;
}

void ZReadAcad::restart_walk() {
    ad_rdInitGetNext(file_);
    walkMoved_ = true;
}

int ZReadAcad::GetTotalNumberOfElements(int *count) {
    if (!file_)
        return XFER_FAILED;
    walkMoved_ = true;
    int n = entity_count(file_);
    if (count)
        *count = n;
    return XFER_OK;
}

// Loads the converter of the configuration for the format, once per open file.
int ZReadAcad::load_converter(int format) {
    if (loaded_)
        return XFER_OK;
    std::string config;
    if (!configuration(format_name(format), &config))
        return XFER_NO_CONFIG;
    std::string directory;
    ZTranslatorConfig::server_directory(CLSID_ZReadAcad, &directory);
    if (!ZTranslatorConfig::load_entity_map(config.c_str(), directory, &binding_)) {
        ZTranslatorConfig::free_binding(&binding_);
        return XFER_NO_CONFIG;
    }
    converter_ = binding_.libraryCount > 0 ? binding_.libraries[0] : nullptr;
    if (auto symbology = entry<ADSetSymbologyMapFileFn>("ADSetSymbologyMapFile"))
        symbology(config.c_str(), 4);
    if (!input_.empty())
        if (auto init = entry<ADInitializeGlobalsFn>("ADInitializeGlobals"))
            init(converter_, &binding_, file_kind(input_));
    if (!fontsRead_) {
        conv_read_section(config.c_str(), XLATE_ROW_READ_TEXT_FONTS, &fonts_);
        fontsRead_ = true;
    }
    if (auto fonts = entry<ADSetTextFontFn>("ADSetTextFont"))
        fonts(XLATE_ROW_READ_TEXT_FONTS, fonts_.count, fonts_.rows);
    loaded_ = true;
    return XFER_OK;
}

// The steps done once per open file before converting: header, version, conversion factor
// and file name; the tables; the blocks.
int ZReadAcad::hand_over_once() {
    if (!headerHanded_) {
        AdHeader header;
        ad_rdGetHdrVar(file_, &header);
        if (auto set = entry<ADSetHeaderFn>("ADSetHeader"))
            set(&header, 0);
        if (auto set = entry<ADSetFileVersionFn>("ADSetFileVersion"))
            set();
        if (auto set = entry<ADSetConvFactorFn>("ADSetConvFactor"))
            set(scale_);
        if (auto set = entry<ADSetFileNameFn>("ADSetFileName"))
            set(input_.c_str());
        headerHanded_ = true;
    }
    if (!tablesHanded_) {
        auto add = entry<ADAddTableFn>("ADAddTable");
        for (int table : TABLE_ORDER) {
            int count = 0;
            const AdTableEntry *entries = nullptr;
            if (ad_rdGetTbl(file_, table, &count, &entries) != 0)
                return XFER_READ_ERROR;
            if (add && count > 0)
                add(table, count, entries, ACAD_READER);
        }
        tablesHanded_ = true;
    }
    if (!blocksHanded_) {
        auto add = entry<ADAddBlocksFn>("ADAddBlocks");
        if (ad_rdInitGetNextBlock(file_) != 0)
            return XFER_READ_ERROR;
        AdBlock block;
        for (int index = 0; ad_rdGetNextBlock(file_, &block) == 0; ++index) {
            if (add)
                add(ACAD_READER, index, &block);
            ad_genFreeBlock(&block);
        }
        blocksHanded_ = true;
    }
    return XFER_OK;
}

// Loading, the one-time steps, the matrix (the view, flattened for 2D records, scaled by the
// unit scale) and the converter's entry point.
int ZReadAcad::prepare(int format, Conversion *c) {
    if (int status = load_converter(format); status != XFER_OK)
        return status;
    if (int status = hand_over_once(); status != XFER_OK)
        return status;
    Matrix4d view = la_identity_4x4();
    if (view_)
        view = *view_;
    else if (default_view(&view) != XFER_OK)
        view = la_identity_4x4();
    if (format == XFER_FORMAT_GT2D) {
        Matrix4d flatten = la_identity_4x4();
        flatten.m[2][2] = 0;
        view = la_multiply_4x4(flatten, view);
    }
    if (scale_ != 0)
        view = la_multiply_4x4(la_scale_4x4(scale_), view);
    c->matrix = view;
    c->process = entry<ADProcessYourselfFn>("ADProcessYourself");
    return c->process ? XFER_OK : XFER_NO_ENTRY;
}

// The entity's records, numbered with the entity's number; 0 records when it gives none.
int ZReadAcad::convert(const Conversion &c, AdEntity *entity, int number, int *count, GType ***made) {
    *count = 0;
    *made = nullptr;
    Matrix4d m = c.matrix;
    c.process(entity, &m.m[0][0], ad_genGetEntName(entity), count, made);
    if (*count <= 0 || !*made) {
        delete[] * made;
        *count = 0;
        *made = nullptr;
        return 0;
    }
    for (int i = 0; i < *count; ++i)
        if ((*made)[i])
            (*made)[i]->head.sequence = static_cast<std::uint32_t>(number);
    return *count;
}

int ZReadAcad::GetGlobalData(DWORD format, void **data) {
    if (!data)
        return XFER_FAILED;
    *data = nullptr;
    int fmt = xfer_format_of(format);
    if (fmt == XFER_FORMAT_COPY || fmt == XFER_FORMAT_NATIVE) {
        Occasion occasion(*this);
        AD_FILE file = occasion.file();
        if (!file)
            return XFER_FAILED;
        int counts[AD_TABLES] = {};
        const AdTableEntry *entries[AD_TABLES] = {};
        std::size_t total = 0;
        for (int t = 0; t < AD_TABLES; ++t) {
            ad_rdGetTbl(file, t, &counts[t], &entries[t]);
            total += static_cast<std::size_t>(counts[t]);
        }
        // One block: the pairs' entries lie behind the record.
        auto *global = static_cast<AcadGlobalData *>(c2d_alloc(sizeof(AcadGlobalData) + total * sizeof(AdTableEntry)));
        if (!global)
            return XFER_NO_MEMORY;
        ad_rdGetHdrVar(file, &global->header);
        auto *next = reinterpret_cast<AdTableEntry *>(global + 1);
        for (int t = 0; t < AD_TABLES; ++t) {
            AcadTablePair &pair = acad_global_table(*global, t);
            pair.count = counts[t];
            pair.entries = counts[t] ? next : nullptr;
            if (counts[t])
                std::memcpy(next, entries[t], static_cast<std::size_t>(counts[t]) * sizeof(AdTableEntry));
            next += counts[t];
        }
        *data = global;
        return XFER_OK;
    }
    if (!is_records(fmt))
        return XFER_FAILED;
    if (!file_)
        return XFER_FAILED;
    if (int status = load_converter(fmt); status != XFER_OK)
        return status;
    AdHeader header;
    ad_rdGetHdrVar(file_, &header);
    Point3d low{header.extmin.x, header.extmin.y, header.extmin.z};
    Point3d high{header.extmax.x, header.extmax.y, header.extmax.z};
    GlobalDataRecord *global = xfer_global_data(low, high, view_.get(), scale_, unitCode_);
    if (!global)
        return XFER_NO_MEMORY;
    // A drawing without extents keeps its empty range: it has no corners to map.
    if (low.x > high.x || low.y > high.y || low.z > high.z) {
        const double values[6] = {low.x, low.y, low.z, high.x, high.y, high.z};
        std::memcpy(global->range, values, sizeof values);
    }
    *data = global;
    return XFER_OK;
}

int ZReadAcad::GetOutputFormats(std::uint16_t *formats) {
    if (formats)
        *formats = XFER_FORMAT_GT2D | XFER_FORMAT_GT3D | XFER_FORMAT_NATIVE;
    return 1;
}

// Native records of the entities numbered from `from` to `upto` (1-based, inclusive; upto 0:
// to the end), from the open file or the input opened for the occasion.
int ZReadAcad::native_walk(int from, int upto, int *count, void ***records) {
    Occasion occasion(*this);
    AD_FILE file = occasion.file();
    if (!file)
        return XFER_READ_ERROR;
    if (file == file_)
        walkMoved_ = true;
    xfer_output output(100, 100);
    if (!output.room_for(0))
        return XFER_NO_MEMORY;
    ad_rdInitGetNext(file);
    AdEntity skipped;
    for (int number = 1; upto == 0 || number <= upto; ++number) {
        if (number < from) {
            if (ad_rdGetNext(file, &skipped) != 0)
                break;
            ad_genFreeEntLst(&skipped);
            continue;
        }
        auto *e = static_cast<AdEntity *>(c2d_alloc(sizeof(AdEntity)));
        if (!e || !output.room_for(1)) {
            c2d_free(e);
            output.hand_out(count, records);
            return XFER_NO_MEMORY;
        }
        if (ad_rdGetNext(file, e) != 0) {
            c2d_free(e);
            break;
        }
        output.push(e);
    }
    output.hand_out(count, records);
    return XFER_OK;
}

int ZReadAcad::GetAllGraphics(DWORD format, int *count, void ***records) {
    if (!count || !records)
        return XFER_FAILED;
    *count = 0;
    *records = nullptr;
    int fmt = xfer_format_of(format);
    if (fmt == XFER_FORMAT_NATIVE)
        return native_walk(1, 0, count, records);
    if (!is_records(fmt))
        return XFER_FAILED;
    if (!file_)
        return XFER_READ_ERROR;
    Conversion c;
    if (int status = prepare(fmt, &c); status != XFER_OK)
        return status;
    xfer_output output(100, 100);
    if (!output.room_for(0))
        return XFER_NO_MEMORY;
    restart_walk();
    AdEntity e;
    for (int number = 1; ad_rdGetNext(file_, &e) == 0; ++number) {
        int n = 0;
        GType **made = nullptr;
        convert(c, &e, number, &n, &made);
        append_made(output, fmt, n, made); // without room the entity's records go again
        ad_genFreeEntLst(&e);
    }
    output.hand_out(count, records);
    return XFER_OK;
}

int ZReadAcad::GetNextGraphics(DWORD format, int *count, void ***records) {
    if (!count || !records)
        return XFER_FAILED;
    *count = 0;
    *records = nullptr;
    int fmt = xfer_format_of(format);
    if (fmt != XFER_FORMAT_NATIVE && !is_records(fmt))
        return XFER_FAILED;
    if (!file_)
        return XFER_READ_ERROR;
    auto reset = [&] {
        walking_ = false;
        walked_ = 0;
    };
    Conversion c{};
    if (is_records(fmt))
        if (int status = prepare(fmt, &c); status != XFER_OK) {
            reset();
            return status; // the failed step's answer, not the end of the file
        }
    if (!walking_ || walkMoved_) {
        // Back to where this walk stood when another one used the file's.
        ad_rdInitGetNext(file_);
        AdEntity skipped;
        int passed = walking_ ? walked_ : 0;
        for (int i = 0; i < passed && ad_rdGetNext(file_, &skipped) == 0; ++i)
            ad_genFreeEntLst(&skipped);
        walked_ = passed;
        walking_ = true;
        walkMoved_ = false;
    }
    for (;;) {
        auto *e = static_cast<AdEntity *>(c2d_alloc(sizeof(AdEntity)));
        if (!e)
            return XFER_NO_MEMORY;
        if (ad_rdGetNext(file_, e) != 0) {
            c2d_free(e);
            reset();
            return 1; // the end: the next call starts again
        }
        ++walked_;
        if (fmt == XFER_FORMAT_NATIVE) {
            auto **one = static_cast<void **>(c2d_alloc(sizeof(void *)));
            if (!one) {
                free_native(e);
                return XFER_NO_MEMORY;
            }
            one[0] = e;
            *count = 1;
            *records = one;
            return XFER_OK;
        }
        int n = 0;
        GType **made = nullptr;
        convert(c, e, walked_, &n, &made);
        free_native(e);
        if (n == 0)
            continue;
        xfer_output output(n, 0);
        if (!append_made(output, fmt, n, made))
            return XFER_NO_MEMORY;
        output.hand_out(count, records);
        return XFER_OK;
    }
}

int ZReadAcad::GetGraphicsByNumber(DWORD format, int number, int *count, void ***records) {
    if (!count || !records)
        return XFER_FAILED;
    *count = 0;
    *records = nullptr;
    int fmt = xfer_format_of(format);
    if (fmt != XFER_FORMAT_NATIVE && !is_records(fmt))
        return XFER_FAILED;
    if (!file_)
        return XFER_READ_ERROR;
    if (fmt == XFER_FORMAT_NATIVE) {
        int status = number >= 1 ? native_walk(number, number, count, records) : XFER_OK;
        if (status == XFER_OK && *count == 0) {
            c2d_free(*records);
            *records = nullptr;
            return XFER_READ_ERROR;
        }
        return status;
    }
    Conversion c;
    if (int status = prepare(fmt, &c); status != XFER_OK)
        return status;
    restart_walk();
    AdEntity e;
    for (int at = 1; ad_rdGetNext(file_, &e) == 0; ++at) {
        int n = 0;
        GType **made = nullptr;
        if (at >= number)
            convert(c, &e, at, &n, &made);
        ad_genFreeEntLst(&e);
        if (n == 0)
            continue;
        xfer_output output(n, 0);
        if (!append_made(output, fmt, n, made))
            return XFER_NO_MEMORY;
        output.hand_out(count, records);
        return XFER_OK;
    }
    return XFER_FAILED;
}

int ZReadAcad::GetAllSymbolDefinitions(DWORD format, int *count, void ***records) {
    if (!count || !records)
        return XFER_FAILED;
    *count = 0;
    *records = nullptr;
    int fmt = xfer_format_of(format);
    if (!file_)
        return XFER_FAILED;
    xfer_output output(10, 10);
    if (!output.room_for(0))
        return XFER_NO_MEMORY;
    if (is_records(fmt)) {
        Conversion c;
        int status = prepare(fmt, &c);
        if (status != XFER_OK && status != XFER_NO_ENTRY)
            return status;
        auto define = entry<ADBlockToGSymbolDefinitionFn>("ADBlockToGSymbolDefinition");
        ad_rdInitGetNextBlock(file_);
        AdBlock block;
        for (int index = 0; ad_rdGetNextBlock(file_, &block) == 0; ++index) {
            int n = 0;
            GType **made = nullptr;
            if (define)
                define(&block, index, &n, &made);
            ad_genFreeBlock(&block);
            append_made(output, fmt, n, made);
        }
    } else if (fmt == XFER_FORMAT_COPY || fmt == XFER_FORMAT_NATIVE) {
        ad_rdInitGetNextBlock(file_);
        for (;;) {
            auto *block = static_cast<AdBlock *>(c2d_alloc(sizeof(AdBlock)));
            if (!block || !output.room_for(1)) {
                c2d_free(block);
                output.hand_out(count, records);
                return XFER_NO_MEMORY;
            }
            if (ad_rdGetNextBlock(file_, block) != 0) {
                c2d_free(block);
                break;
            }
            output.push(block);
        }
    } else {
        return XFER_FAILED;
    }
    output.hand_out(count, records);
    return XFER_OK;
}

int ZReadAcad::GetSymbolDefinition(DWORD format, const void *selector, void **record) {
    if (xfer_format_of(format) != XFER_FORMAT_NATIVE || !selector || !record)
        return XFER_FAILED;
    *record = nullptr;
    const auto *wanted = static_cast<const AcadBlockSelector *>(selector);
    std::string name(wanted->name, strnlen(wanted->name, sizeof wanted->name));
    Occasion occasion(*this);
    AD_FILE file = occasion.file();
    if (!file)
        return XFER_READ_ERROR;
    ad_rdInitGetNextBlock(file);
    auto *block = static_cast<AdBlock *>(c2d_alloc(sizeof(AdBlock)));
    if (!block)
        return XFER_NO_MEMORY;
    for (int index = 0; ad_rdGetNextBlock(file, block) == 0; ++index) {
        if (wanted->index == -1 ? name == block->name : wanted->index == index) {
            *record = block;
            return XFER_OK;
        }
        ad_genFreeBlock(block);
    }
    c2d_free(block);
    return XFER_READ_ERROR;
}

int ZReadAcad::GetEstimatedProcessingTimeOfGetAllGraphics(DWORD format, const char *path, int *estimate) {
    int fmt = xfer_format_of(format);
    if ((fmt != XFER_FORMAT_NATIVE && !is_records(fmt)) || !path)
        return XFER_FAILED;
    int n = 0;
    if (file_ && input_ == path) {
        walkMoved_ = true;
        n = entity_count(file_);
    } else {
        ad_genInitRead();
        AD_FILE other = ad_rdOpenFile(path);
        if (other) {
            n = entity_count(other);
            ad_rdCloseFile(other);
        }
        ad_genQuitRead();
        if (!other)
            return XFER_FAILED;
    }
    if (estimate)
        *estimate = fmt == XFER_FORMAT_NATIVE ? 1 : static_cast<int>(std::lround(n * 0.001));
    return XFER_OK;
}

int ZReadAcad::FreeGraphics(DWORD format, int count, void **records) {
    if (!records)
        return 1;
    int fmt = xfer_format_of(format);
    if (is_records(fmt))
        xfer_free_records(fmt, count, records);
    else if (fmt == XFER_FORMAT_NATIVE || fmt == XFER_FORMAT_COPY)
        for (int i = 0; i < count; ++i)
            free_native(records[i]);
    return 1;
}
