// The AutoCAD writer ZWriteAcad (dwgxfer.h).
#include "xlate/servers/dwgxfer.h"

#include "platform/framework/objfactory.h"
#include "platform/framework/unitsys.h"
#include "xlate/common/xlatenames.h"
#include "xlate/common/xlateoptions.h"
#include "xlate/servers/xferconfig.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Bounds both sources of the seed path: OpenFile ignores a seed argument of 260 or more
// characters, and the configured one is read into a buffer of this size.
constexpr std::size_t PATH_CHARS = 260;
constexpr int TABLE_ORDER[] = {7, 2, 3, 4, 6, 5, 0, 1}; // the order the tables are written in

// The target must hold AD_NAME_CHARS characters and the source must not be null. A longer name is
// cut to fit and still terminated.
void copy_name(char *to, const char *from) { std::snprintf(to, AD_NAME_CHARS, "%s", from); }

// Compares the tail without regard to case, so "PLAN.DWG" matches ".dwg". The length test comes
// first because the pointer would otherwise start before a path shorter than the extension.
bool has_extension(const std::string &path, const char *ext) {
    std::size_t n = std::strlen(ext);
    return path.size() >= n && strcasecmp(path.c_str() + path.size() - n, ext) == 0;
}

// The tables a DXF output gets when its converter has none to give.
std::vector<AdTableEntry> default_table(int table) {
    std::vector<AdTableEntry> entries;
    AdTableEntry e{};
    switch (table) {
    case AD_TABLE_VPORT:
        copy_name(e.name, "*ACTIVE");
        e.points[1] = {1, 1, 0};   // upper right corner
        e.points[2] = {76, 36, 0}; // centre
        e.points[4] = {1, 1, 0};   // snap spacing
        e.points[6] = {0, 0, 1};   // view direction
        e.reals[0] = 36;           // height
        e.reals[1] = 1.604229;     // aspect ratio
        e.reals[2] = 50;           // lens length
        e.ints[1] = 100;           // circle zoom
        e.ints[2] = 1;             // fast zoom
        e.ints[3] = 1;             // UCS icon
        entries.push_back(e);
        break;
    case AD_TABLE_LTYPE:
        copy_name(e.name, "CONTINUOUS");
        std::snprintf(e.text3, sizeof e.text3, "Solid line");
        e.ints[1] = 65; // alignment
        entries.push_back(e);
        // Clears the whole entry so that nothing set for CONTINUOUS carries over into DASHED.
        e = {};
        copy_name(e.name, "DASHED");
        std::snprintf(e.text3, sizeof e.text3, "__ __ __ __ __ __ __ __ __ __ __ __ __ __ __ __");
        e.ints[1] = 65;
        e.dashCount = 2;
        // The length of one repeat of the pattern: a 0.5 dash and a 0.25 gap, the gap being stored
        // as a negative dash.
        e.reals[0] = 0.75;
        e.dashes[0] = 0.5;
        e.dashes[1] = -0.25;
        entries.push_back(e);
        break;
    case AD_TABLE_LAYER:
        // Both layers name CONTINUOUS, which the default linetype table above supplies.
        for (auto [name, color] : {std::pair<const char *, int>{"0", 7}, {"1", 1}}) {
            e = {};
            copy_name(e.name, name);
            e.color = static_cast<std::int16_t>(color);
            copy_name(e.linetype, "CONTINUOUS");
            entries.push_back(e);
        }
        break;
    case AD_TABLE_STYLE:
        copy_name(e.name, "STANDARD");
        e.reals[1] = 1.0; // width factor
        e.reals[2] = 0.2; // last height
        e.reals[3] = 0.2; // the record's second height, which DXF does not carry
        std::snprintf(e.text3, sizeof e.text3, "txt");
        entries.push_back(e);
        break;
    default: break; // VIEW, UCS, APPID, DIMSTYLE: empty
    }
    return entries;
}

// The const_cast is there only because acad_global_table takes a non-const reference; the result
// is const again. Null tables give a null pair, which name_at and index_of both accept.
const AcadTablePair *pair_of(const AcadGlobalData *tables, int table) {
    return tables ? &acad_global_table(const_cast<AcadGlobalData &>(*tables), table) : nullptr;
}

// The name of an entry, or null for an index outside the table.
const char *name_at(const AcadGlobalData *tables, int table, int index) {
    const AcadTablePair *pair = pair_of(tables, table);
    return pair && index >= 0 && index < pair->count ? pair->entries[index].name : nullptr;
}

// The place of a name in the table, 0 when it has none.
std::int16_t index_of(const AcadGlobalData *tables, int table, const char *name) {
    // The search ignores case and the first match wins. A result of 0 is ambiguous: it means
    // either the first entry or no match, and null tables also give 0.
    const AcadTablePair *pair = pair_of(tables, table);
    for (int i = 0; pair && i < pair->count; ++i)
        if (strcasecmp(pair->entries[i].name, name) == 0)
            return static_cast<std::int16_t>(i);
    return 0;
}

// A linetype index as a name: BYLAYER and BYBLOCK, else the table's entry.
const char *linetype_name(const AcadGlobalData *tables, int index) {
    // The two special values are tested before the table is consulted, so they yield their names
    // even when there are no tables.
    if (index == AD_BYLAYER)
        return "BYLAYER";
    if (index == AD_BYBLOCK)
        return "BYBLOCK";
    return name_at(tables, AD_TABLE_LTYPE, index);
}

} // namespace

// How a source's table references become the output's: a DXF output names tables by text, a
// DWG output by index (0 for a name its table lacks). The names a DWG source holds are its
// indexes' names.
struct ZWriteAcad::Translation {
    // Borrowed from the block that translation_from fetches, so that block may be freed only after
    // the last use of this object.
    const AcadGlobalData *tables = nullptr;
    // A block's position here is its index, so the names must be added in the source's own order.
    // translation_from leaves the list empty and its callers fill it.
    std::vector<std::string> blocks; // the source's block names, for block references
    bool indexed_source = false, dxf = true;

    // Exactly one side is rewritten. For a DXF output the name is replaced only if the source is
    // indexed and the index is in range; otherwise the text already there stands. For a DWG output
    // the index is always recomputed from the name.
    void reference(char *name, std::int16_t *index, int table) const {
        if (dxf) {
            if (const char *n = indexed_source ? name_at(tables, table, *index) : nullptr)
                copy_name(name, n);
        } else {
            *index = index_of(tables, table, name);
        }
    }

    // Only two group codes refer to tables: 1001 names an application and 1003 a layer. Other
    // items in the chain pass unchanged.
    void xdata(AdXdata *x) const {
        for (; x; x = x->next)
            if (x->code == 1001 || x->code == 1003) {
                int table = x->code == 1001 ? AD_TABLE_APPID : AD_TABLE_LAYER;
                const char *n = dxf && indexed_source ? name_at(tables, table, x->index) : nullptr;
                if (n)
                    std::snprintf(x->text, sizeof x->text, "%s", n);
                else if (!dxf)
                    x->index = index_of(tables, table, x->text);
            }
    }

    // Walks the whole next chain and rewrites the entities in place, so a caller that wants a
    // single entity must cut the chain first, as copy_native does.
    void entities(AdEntity *e) const {
        for (; e; e = e->next) {
            reference(e->layer, &e->layerIndex, AD_TABLE_LAYER);
            if (dxf) {
                // The two special indexes become names even for a source that is not indexed;
                // other indexes are looked up only when the source is.
                const char *n = e->linetypeIndex == AD_BYLAYER || e->linetypeIndex == AD_BYBLOCK || indexed_source
                                    ? linetype_name(tables, e->linetypeIndex)
                                    : nullptr;
                if (n)
                    copy_name(e->linetype, n);
            } else {
                // The special names are matched before the table search, since index_of would
                // return 0 for a name its table lacks and turn BYLAYER into a reference to the
                // first linetype.
                e->linetypeIndex = strcasecmp(e->linetype, "BYLAYER") == 0 ? AD_BYLAYER
                                   : strcasecmp(e->linetype, "BYBLOCK") == 0
                                       ? AD_BYBLOCK
                                       : index_of(tables, AD_TABLE_LTYPE, e->linetype);
            }
            // These two kinds refer to a block as well. A block index outside the list leaves the
            // entity's name as it was.
            if (e->kind == AD_INSERT || e->kind == AD_DIMENSION) {
                if (dxf && indexed_source && e->blockIndex >= 0 &&
                    static_cast<std::size_t>(e->blockIndex) < blocks.size())
                    copy_name(e->name, blocks[static_cast<std::size_t>(e->blockIndex)].c_str());
                else if (!dxf)
                    e->blockIndex = block_index(e->name);
            }
            xdata(e->xdata);
            // Recurses so that attached entities, and those attached to them in turn, get the same
            // translation.
            entities(e->attached);
        }
    }

    // Follows the same convention as index_of: case is ignored, and 0 stands for both the first
    // block and an unknown name.
    std::int16_t block_index(const char *name) const {
        for (std::size_t i = 0; i < blocks.size(); ++i)
            if (strcasecmp(blocks[i].c_str(), name) == 0)
                return static_cast<std::int16_t>(i);
        return 0;
    }
};

// Destroying the writer finishes an open output, including the sections of a DWG that are written
// only at closing.
ZWriteAcad::~ZWriteAcad() { CloseFile(); }

template <class F>
F ZWriteAcad::entry(const char *name) const {
    // The lookup is repeated on each call and gives null without a converter or without such an
    // export, so callers test the result before using it. F must match the signature of the
    // exported function, as the cast checks nothing.
    return converter_ ? reinterpret_cast<F>(GetProcAddress(converter_, name)) : nullptr;
}

// The converter's reset has to run while its library is still bound. converter_ is a copy of a
// handle held in binding_, so it is cleared along with the binding. Calling this with nothing
// loaded is allowed.
void ZWriteAcad::release_converter() {
    if (auto reset = entry<ADResetGlobalsFn>("ADResetGlobals"))
        reset();
    converter_ = nullptr;
    ZTranslatorConfig::free_binding(&binding_);
}

// Every failure after the entity map has loaded gives the binding back and leaves out_ null, so
// the Put methods that need an open output do not write.
int ZWriteAcad::OpenFile(const char *path, int value, const char *seed) {
    CloseFile(); // an earlier output
    // The configuration path is kept between outputs and looked up only while it is empty. It is
    // found under the reader's class, so reader and writer share one configuration.
    if (config_.empty() && !ZTranslatorConfig::configuration_path(CLSID_ZReadAcad, "GT2D", "AD", &config_))
        return XFER_NO_CONFIG;
    std::string directory;
    ZTranslatorConfig::server_directory(CLSID_ZWriteAcad, &directory);
    if (!ZTranslatorConfig::load_entity_map(config_.c_str(), directory, &binding_)) {
        ZTranslatorConfig::free_binding(&binding_);
        return XFER_NO_CONFIG;
    }
    // Only the first library serves as converter. Having none is not an error here: the output
    // still opens, and each entry lookup then gives null.
    converter_ = binding_.libraryCount > 0 ? binding_.libraries[0] : nullptr;
    // An empty seed argument counts as given and means no seed. Only a null or overlong one falls
    // back to the "Seed File" setting.
    if (seed && std::strlen(seed) < PATH_CHARS) {
        seed_ = seed;
    } else {
        char configured[PATH_CHARS] = "";
        GetPrivateProfileStringA("Options", "Seed File", "", configured, sizeof configured, config_.c_str());
        seed_ = configured;
    }
    // A name without a slash is taken relative to the server directory. The two are joined without
    // adding a separator, so the directory must end in one.
    if (!seed_.empty() && seed_.find('/') == std::string::npos) {
        if (directory.empty()) {
            release_converter();
            seed_.clear();
            return XFER_FAILED;
        }
        seed_ = directory + seed_;
    }
    // An unreadable seed is dropped without an error, and the output goes on as if none had been
    // named.
    if (!xfer_readable(seed_.c_str()))
        seed_.clear();
    std::string output = path ? path : "";
    int kind = ACAD_KIND_NONE, version = value;
    // Values up to 9 let the extension decide: 0 with "a.dxf" gives version 102, and with "a.dwg"
    // version 12. Any other extension keeps the value as the version. A value above 9 is itself
    // the version, and the kind stays ACAD_KIND_NONE.
    if (value <= 9) {
        if (has_extension(output, ".dxf"))
            kind = ACAD_KIND_DXF, version = 102;
        else if (has_extension(output, ".dwg"))
            kind = ACAD_KIND_DWG, version = 12;
    }
    // Each ad_genInitWrite is paired with one ad_genQuitWrite, either in the failure branch below
    // or in CloseFile.
    ad_genInitWrite();
    if (ad_wrtOpenFile(path, &out_, version) != 0 || !out_) {
        ad_genQuitWrite();
        out_ = nullptr;
        release_converter();
        seed_.clear();
        return XFER_NOT_OPENED;
    }
    output_ = output;
    version_ = version;
    if (auto init = entry<ADInitializeGlobalsFn>("ADInitializeGlobals"))
        init(converter_, &binding_, kind);
    if (auto symbology = entry<ADSetSymbologyMapFileFn>("ADSetSymbologyMapFile"))
        symbology(config_.c_str(), 5);
    return XFER_OK;
}

// May be called with nothing open, and always returns 1. The order matters: the pending DWG
// sections need the open output, the converter and the fetched blocks, so they are written before
// any of these is given up.
int ZWriteAcad::CloseFile() {
    if (out_) {
        if (dwg_output()) {
            int count = 0;
            AdBlock **blocks = nullptr;
            // Blocks come only from the converter; if it has none to give, no block section is
            // written. The tables have defaults and are written regardless.
            if (auto all = entry<ADGetAllBlocksFn>("ADGetAllBlocks"); all && all(&count, &blocks))
                ad_wrtPutBlockSection(out_, version_, count, blocks);
            write_tables();
        }
        ad_wrtCloseFile(out_);
        ad_genQuitWrite();
        out_ = nullptr;
    }
    output_.clear();
    entitiesStarted_ = false;
    // Returns the records, then their array, then the reference PutSymbolDefinitions took on the
    // reader. The reader may be the seed reader, so this comes before that one is closed.
    for (Fetched &f : fetched_) {
        f.reader->FreeGraphics(f.format, f.count, f.records);
        f.reader->FreeData(f.records);
        f.reader->Release();
    }
    fetched_.clear();
    if (seedReader_) {
        seedReader_->CloseFile();
        seedReader_ = nullptr;
    }
    seed_.clear();
    release_converter();
    version_ = 0;
    return 1;
}

int ZWriteAcad::SetView(const Transform3d *placement) { return view_.set(placement); }

int ZWriteAcad::GetView(Transform3d **placement) {
    if (placement)
        *placement = view_.get();
    return 1;
}

int ZWriteAcad::GetInputFormats(std::uint16_t *formats) {
    if (formats)
        *formats = XFER_FORMAT_GT2D | XFER_FORMAT_GT3D | XFER_FORMAT_COPY | XFER_FORMAT_NATIVE;
    return 1;
}

// The reader made on the seed file, made when first needed; null without a seed.
IZReadData *ZWriteAcad::seed_reader() {
    // The reader is kept once made, and CloseFile closes it.
    if (seedReader_ || seed_.empty())
        return seedReader_.get();
    com_ptr<IZReadData> reader;
    if (FAILED(ZCoCreateInstance(CLSID_ZReadAcad, nullptr, CLSCTX_INPROC_SERVER, IID_IZReadData, reader.put_void(), 1)))
        return nullptr;
    // The reader is stored only after the seed has opened, so a failed attempt leaves nothing
    // behind and the next call tries again.
    if (reader->OpenFile(seed_.c_str()) != XFER_OK)
        return nullptr;
    seedReader_ = reader;
    return seedReader_.get();
}

// The table section in the fixed order: the converter's tables, or the default ones.
void ZWriteAcad::write_tables() {
    auto get = entry<ADGetTableFn>("ADGetTable");
    ad_wrtDxfInitTableSection(out_);
    for (int table : TABLE_ORDER) {
        int count = 0, release = 0;
        AdTableEntry *entries = nullptr;
        // The choice is made table by table, so one output can mix converter tables with default
        // ones. A nonzero release flag hands the entries over to this method to free.
        if (get && get(table, &count, &entries, &release)) {
            ad_wrtPutTbl(out_, version_, table, count, entries);
            if (release)
                c2d_free(entries);
        } else {
            std::vector<AdTableEntry> defaults = default_table(table);
            ad_wrtPutTbl(out_, version_, table, static_cast<int>(defaults.size()), defaults.data());
        }
    }
    ad_wrtDxfEndSection(out_);
}

int ZWriteAcad::PutGlobalData(DWORD formats, const GlobalDataRecord *data, IZReadData *reader) {
    // formats is a set of bits here, and a record format may be combined with XFER_FORMAT_COPY.
    // The record formats need data; a copy alone does not.
    bool records = (formats & (XFER_FORMAT_GT2D | XFER_FORMAT_GT3D)) != 0;
    if (!records && !(formats & XFER_FORMAT_COPY))
        return XFER_FAILED;
    if (!out_ || (records && !data))
        return XFER_FAILED;
    // The caller's reader is used only when the copy bit is set; otherwise the seed supplies the
    // native data. With neither, block stays null and the steps that depend on native are skipped.
    IZReadData *source = formats & XFER_FORMAT_COPY && reader ? reader : seed_reader();
    void *block = nullptr;
    if (source)
        source->GetGlobalData(XFER_FORMAT_COPY, &block);
    auto *native = static_cast<AcadGlobalData *>(block);
    if (native) {
        // The header's indexes are turned into names, with a standard name for each index that has
        // no entry. This must precede the copy of the header made below, which carries the names
        // into the output.
        AdHeader &h = native->header;
        const char *layer = name_at(native, AD_TABLE_LAYER, h.clayerIndex);
        const char *linetype = linetype_name(native, h.celtypeIndex);
        const char *dimstyle = name_at(native, AD_TABLE_DIMSTYLE, h.dimstyleIndex);
        const char *style = name_at(native, AD_TABLE_STYLE, h.textstyleIndex);
        copy_name(h.clayer, layer ? layer : "0");
        copy_name(h.celtype, linetype ? linetype : "BYLAYER");
        copy_name(h.dimstyle, dimstyle ? dimstyle : "*UNNAMED");
        copy_name(h.textstyle, style ? style : "STANDARD");
    }
    if (records) {
        AdHeader header;
        if (native)
            header = native->header;
        else
            ad_wrtGetDefHdrVar(&header);
        if (version_ == 102 || version_ == 12)
            copy_name(header.version, "ac1009");
        // The range holds the minimum x, y, z and then the maximum. From (0, 0, 0) to (10, 4, 0)
        // the view centre is (5, 2) and the view size, taken from the height alone, is 4.
        const double *r = data->range;
        header.extmin = {r[0], r[1], r[2]};
        header.extmax = {r[3], r[4], r[5]};
        header.viewctr[0] = (r[0] + r[3]) / 2;
        header.viewctr[1] = (r[1] + r[4]) / 2;
        header.viewsize = r[4] - r[1];
        ad_wrtPutHdrVar(out_, &header);
        if (auto set = entry<ADSetHeaderFn>("ADSetHeader"))
            set(&header, 0);
        if (auto set = entry<ADSetFileVersionFn>("ADSetFileVersion"))
            set();
    }
    if (native) {
        // Layers name their linetypes, and know their places.
        AcadTablePair &layers = acad_global_table(*native, AD_TABLE_LAYER);
        for (int i = 0; i < layers.count; ++i) {
            AdTableEntry &layer = layers.entries[i];
            // Name and index are brought into agreement: an empty name is filled from the index,
            // while a name that is present wins and sets the index, giving 0 if the linetype table
            // lacks it.
            if (!layer.linetype[0]) {
                if (const char *n = linetype_name(native, layer.linetypeIndex))
                    copy_name(layer.linetype, n);
            } else {
                layer.linetypeIndex = index_of(native, AD_TABLE_LTYPE, layer.linetype);
            }
        }
        // The converter receives the tables after the layers are completed and before write_tables
        // asks for them back through ADGetTable.
        if (auto add = entry<ADAddTableFn>("ADAddTable"))
            for (int table : {2, 3, 4, 0, 1, 5, 6, 7}) {
                AcadTablePair &pair = acad_global_table(*native, table);
                add(table, pair.count, pair.entries, ACAD_WRITER);
            }
    }
    // Linetypes from the records are added after the native tables and still ahead of the table
    // section of a DXF output.
    if (records && data->linetypeCount > 0)
        if (auto ltypes = entry<ADCreateLtypeTableFromGSymbologyFn>("ADCreateLtypeTableFromGSymbology"))
            ltypes(static_cast<int>(data->linetypeCount), data->linetypes);
    // A DXF file is sequential, with tables ahead of blocks and entities, so its tables go out
    // now. For such an output this method therefore has to be called before PutSymbolDefinitions
    // and PutGraphics. A DWG output gets its tables in CloseFile.
    if (dxf_output())
        write_tables();
    if (source && block)
        source->FreeData(block);
    return XFER_OK;
}

// Several PutGraphics calls share one entity section; the flag keeps it from being started again
// until CloseFile clears it.
void ZWriteAcad::start_entities() {
    if (!entitiesStarted_)
        ad_wrtInitEntitySection(out_);
    entitiesStarted_ = true;
}

int ZWriteAcad::PutGraphics(DWORD format, int count, void **records, IZReadData *reader, int) {
    int fmt = xfer_format_of(format);
    // For this format the first two records are file paths, not entities. The copy works on the
    // files themselves and needs no open output.
    if (fmt == XFER_FORMAT_COPY) {
        bool two = records && count >= 2;
        return two && xfer_copy_file(static_cast<const char *>(records[0]), static_cast<const char *>(records[1]))
                   ? XFER_OK
                   : XFER_FAILED;
    }
    if (fmt == XFER_FORMAT_NATIVE) {
        // Falls back on the seed when no reader is passed. A missing source is reported ahead of a
        // missing output, each with its own code.
        IZReadData *source = reader ? reader : seed_reader();
        if (!source)
            return XFER_BAD_FILTER;
        if (!out_)
            return XFER_FAILED;
        return copy_native(source, count, records);
    }
    if (fmt != XFER_FORMAT_GT2D && fmt != XFER_FORMAT_GT3D)
        return XFER_FAILED;
    if (!out_)
        return XFER_FAILED;
    return convert_records(fmt, count, records);
}

// How the source's references become this output's: the source's kind by its file name, and
// its native tables, a block the caller returns with the source's FreeData.
ZWriteAcad::Translation ZWriteAcad::translation_from(IZReadData *source, void **tables) const {
    const char *name = nullptr;
    source->GetFileName(&name);
    Translation t;
    // A source that gives no file name is treated as not indexed, so its references are taken from
    // their text.
    t.indexed_source = has_extension(name ? name : "", ".dwg");
    t.dxf = !dwg_output();
    *tables = nullptr;
    // The returned object points into this block, so the caller must finish translating before it
    // frees the tables.
    source->GetGlobalData(XFER_FORMAT_NATIVE, tables);
    t.tables = static_cast<const AcadGlobalData *>(*tables);
    return t;
}

// The listed entities (1-based numbers) of the source, their references translated; a
// polyline is followed by its sequence end, made of its first bytes.
int ZWriteAcad::copy_native(IZReadData *source, int count, void **numbers) {
    void *tables = nullptr;
    Translation t = translation_from(source, &tables);
    // Block names are needed to turn an index into a name or a name into an index. From a text
    // source to a DXF output neither happens, so the fetch is skipped.
    if (t.indexed_source || !t.dxf) {
        int n = 0;
        void **blocks = nullptr;
        source->GetAllSymbolDefinitions(XFER_FORMAT_NATIVE, &n, &blocks);
        // The names are copied into strings, which lets the blocks go back to the source at once.
        for (int i = 0; i < n; ++i)
            t.blocks.push_back(static_cast<AdBlock *>(blocks[i])->name);
        source->FreeGraphics(XFER_FORMAT_NATIVE, n, blocks);
        source->FreeData(blocks);
    }
    int n = 0;
    void **entities = nullptr;
    source->GetAllGraphics(XFER_FORMAT_NATIVE, &n, &entities);
    start_entities();
    for (int i = 0; numbers && i < count; ++i) {
        // The number is carried in the pointer value itself, not in memory it points to. With n =
        // 5, number 1 picks entities[0] and 5 picks entities[4], while 0 and 6 are skipped without
        // an error.
        std::intptr_t number = reinterpret_cast<std::intptr_t>(numbers[i]);
        if (number < 1 || number > n)
            continue;
        auto *e = static_cast<AdEntity *>(entities[number - 1]);
        // Translation follows the next chain, so the link is cut to keep later entities out of it
        // and then restored, leaving the source's list whole when it is returned.
        AdEntity *next = e->next;
        e->next = nullptr; // the entity alone, its attached list with it
        t.entities(e);
        e->next = next;
        ad_wrtPutThis(out_, e);
        if (e->kind == AD_POLYLINE) {
            AdEntity end{};
            // The kind is set after the copy, which would otherwise overwrite it with that of the
            // polyline. Fields beyond the common part stay zero.
            std::memcpy(&end, e, AD_ENTITY_COMMON);
            end.kind = AD_SEQEND;
            ad_wrtPutThis(out_, &end);
        }
    }
    source->FreeGraphics(XFER_FORMAT_NATIVE, n, entities);
    source->FreeData(entities);
    source->FreeData(tables);
    return XFER_OK;
}

int ZWriteAcad::convert_records(int format, int count, void **records) {
    Transform3d placement = la_identity();
    // A view given through SetView replaces the configured default placement; the two are not
    // combined.
    if (view_.get())
        placement = *view_.get();
    else
        ZTranslatorConfig::read_default_placement(config_.c_str(), XLATE_ROW_READ_VIEW_TRANSFORMATION, &placement);
    int unit = 0;
    double size = 1;
    // The scale is multiplied by the size of one default length unit in database units: if that is
    // 1000, a scale of 1 becomes 1000. If either call fails, the scale stays as it was.
    if (SUCCEEDED(GetDefaultUnits(UNITSYS_LENGTH, &unit)) &&
        SUCCEEDED(ConvertUnitToDbu(UNITSYS_LENGTH, unit, 1.0, &size)))
        placement.scale *= size;
    start_entities();
    auto process = entry<ADProcessYourselfFn>("ADProcessYourself");
    if (!process)
        return XFER_FAILED;
    for (int i = 0; records && i < count; ++i) {
        auto *record = static_cast<GType *>(records[i]);
        // A null record and a kind without a class name both give an empty string and are skipped,
        // without affecting the result.
        const char *name = record ? xlate_kind_class_name(format, record->kind) : "";
        if (!*name)
            continue;
        int n = 0;
        AdEntity **made = nullptr;
        process(record, &placement, name, &n, &made);
        for (int j = 0; made && j < n; ++j) {
            if (!made[j])
                continue;
            // One record may yield several entities. Each is written and then freed in two steps,
            // its contents first and the entity after; the array holding them was made with new[]
            // and is deleted separately.
            ad_wrtPutThis(out_, made[j]);
            ad_genFreeEntLst(made[j]);
            c2d_free(made[j]);
        }
        delete[] made;
    }
    return XFER_OK;
}

int ZWriteAcad::PutSymbolDefinitions(DWORD format, int, void **, IZReadData *reader, int) {
    int fmt = xfer_format_of(format);
    // The count and records passed in are unused: all of the source's blocks are taken. The
    // caller's reader serves only the copy format; the native format draws on the seed.
    IZReadData *source = fmt == XFER_FORMAT_COPY && reader ? reader : seed_reader();
    // Only the blocks themselves (formats 0x800 and 0x1000) can go into a drawing.
    if (!source || !out_ || (fmt != XFER_FORMAT_COPY && fmt != XFER_FORMAT_NATIVE))
        return XFER_OK;
    void *tables = nullptr;
    Translation t = translation_from(source, &tables);
    Fetched fetched{source, static_cast<DWORD>(fmt), 0, nullptr};
    source->GetAllSymbolDefinitions(static_cast<DWORD>(fmt), &fetched.count, &fetched.records);
    // All names are collected before any block is translated, because an entity may refer to a
    // block that comes later in the list.
    for (int i = 0; i < fetched.count; ++i)
        t.blocks.push_back(static_cast<AdBlock *>(fetched.records[i])->name);
    auto add = entry<ADAddBlocksFn>("ADAddBlocks");
    for (int i = 0; i < fetched.count; ++i) {
        auto *block = static_cast<AdBlock *>(fetched.records[i]);
        t.reference(block->layer, &block->layerIndex, AD_TABLE_LAYER);
        t.xdata(block->xdata);
        t.entities(block->entities);
        // In a DXF output a block named just "*D" gets its position appended, so the one at i = 3
        // becomes "*D3".
        if (t.dxf && std::strcmp(block->name, "*D") == 0)
            std::snprintf(block->name, sizeof block->name, "*D%d", i);
        if (add)
            add(ACAD_WRITER, i, block);
    }
    source->FreeData(tables);
    // The converter may hand these blocks back until the file is closed.
    try {
        // The entry is stored before the reference is taken, so if push_back throws there is no
        // reference to undo.
        fetched_.push_back(fetched);
        source->AddRef();
    } catch (const std::bad_alloc &) {
        source->FreeGraphics(fetched.format, fetched.count, fetched.records);
        source->FreeData(fetched.records);
        return XFER_OK;
    }
    // In a DXF the block section must come before the entities, so it is written here; a DWG
    // output has it written by CloseFile.
    if (dxf_output()) {
        int count = 0;
        AdBlock **blocks = nullptr;
        if (auto all = entry<ADGetAllBlocksFn>("ADGetAllBlocks"); all && all(&count, &blocks))
            ad_wrtPutBlockSection(out_, version_, count, blocks);
    }
    return XFER_OK;
}

int ZWriteAcad::GetEstimatedProcessingTime(DWORD format, int count, int *estimate) {
    int fmt = xfer_format_of(format);
    if (fmt != XFER_FORMAT_GT2D && fmt != XFER_FORMAT_GT3D && fmt != XFER_FORMAT_NATIVE)
        return XFER_FAILED;
    // Native copies are always estimated at 1. Records count a thousandth each, rounded: 400 give
    // 0 and 2600 give 3. A null estimate is allowed and leaves just the format check.
    if (estimate)
        *estimate = fmt == XFER_FORMAT_NATIVE ? 1 : static_cast<int>(std::lround(count * 0.001));
    return XFER_OK;
}
