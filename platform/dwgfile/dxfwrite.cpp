// dwgfile's writer: the sections of a DXF text file kept as text and written in the file's
// order when the file is closed.
#include "platform/dwgfile/dxfcodes.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <new>

namespace {

// The overload that the number overloads end in. The code is padded on the left to three columns,
// so 0 becomes "  0" and 62 becomes " 62", while 210 and 1001 stand as they are. A group is
// exactly two lines, so value must hold no line break of its own.
void put(std::string &out, int code, std::string_view value) {
    char number[16];
    auto [end, error] = std::to_chars(number, number + sizeof number, code);
    (void)error;
    std::size_t digits = static_cast<std::size_t>(end - number);
    out.append(digits < 3 ? 3 - digits : 0, ' ');
    out.append(number, digits);
    out += '\n';
    out += value;
    out += '\n';
}

// to_chars without a precision gives the shortest text that reads back as the same double,
// whatever the locale: 0.2 stays "0.2", 3 gives "3" and is completed to "3.0", and 1e20 gives
// "1e+20", which passes unchanged because of its e.
void put(std::string &out, int code, double value) {
    char number[32];
    auto [end, error] = std::to_chars(number, number + sizeof number, value);
    (void)error;
    std::string_view text(number, static_cast<std::size_t>(end - number));
    // A whole number is written with its decimal point, as readers of reals expect.
    if (text.find_first_of(".eEn") == std::string_view::npos) {
        std::string with(text);
        with += ".0";
        put(out, code, with);
    } else {
        put(out, code, text);
    }
}

// Callers cast their integers to long, since an int would convert equally well to double and make
// the call ambiguous.
void put(std::string &out, int code, long value) {
    char number[24];
    auto [end, error] = std::to_chars(number, number + sizeof number, value);
    (void)error;
    put(out, code, std::string_view(number, static_cast<std::size_t>(end - number)));
}

// The field's value under its code.
void put_field(std::string &out, int code, const DxfField &f) {
    // f.type decides how the address f.at is read, so each integer is loaded at its own width
    // before it is widened. NONE writes nothing, not even the code.
    switch (f.type) {
    case DxfField::NONE: break;
    case DxfField::TEXT: put(out, code, std::string_view(static_cast<const char *>(f.at))); break;
    case DxfField::REAL: put(out, code, *static_cast<const double *>(f.at)); break;
    case DxfField::INT16: put(out, code, static_cast<long>(*static_cast<const std::int16_t *>(f.at))); break;
    case DxfField::INT32: put(out, code, static_cast<long>(*static_cast<const std::int32_t *>(f.at))); break;
    }
}

// The eight codes index AdEntity::points once 10 is subtracted: 10 is points[0], 17 is points[7].
bool is_point(int code) { return code >= 10 && code <= 17; }

// Tells put_entity whether an optional group needs writing. Text ignores preset and counts as
// different as soon as it is not empty; 16-bit and 32-bit integers convert to double exactly, so
// comparing them with preset loses nothing.
bool differs(const DxfField &f, double preset) {
    switch (f.type) {
    case DxfField::NONE: return false;
    case DxfField::TEXT: return static_cast<const char *>(f.at)[0] != 0;
    case DxfField::REAL: return *static_cast<const double *>(f.at) != preset;
    case DxfField::INT16: return *static_cast<const std::int16_t *>(f.at) != preset;
    case DxfField::INT32: return *static_cast<const std::int32_t *>(f.at) != preset;
    }
    return false;
}

void put_xdata(std::string &out, const AdXdata *x) {
    for (; x; x = x->next) {
        int code = x->code;
        // A point is one node in the list but three groups in the file: 1011 is written as 1011,
        // 1021 and 1031.
        if (code >= 1010 && code <= 1013) {
            put(out, code, x->point.x);
            put(out, code + 10, x->point.y);
            put(out, code + 20, x->point.z);
        } else if (code >= 1040 && code <= 1042) {
            put(out, code, x->real);
        } else if (code == 1070 || code == 1071) {
            put(out, code, static_cast<long>(x->integer));
        } else {
            // Every remaining code is written as text. A node that refers to a table entry goes
            // out by its name; its index is not written.
            put(out, code, std::string_view(x->text));
        }
    }
}

// Writes the common groups first, then those of the kind's row, then the extrusion. Extended data
// has to come last, as DXF expects it after an entity's ordinary groups.
void put_entity(std::string &out, const AdEntity &entity, const DxfKind &kind) {
    auto &e = const_cast<AdEntity &>(entity); // fields are only read
    put(out, 0, kind.name);
    // The layer is written even when it is the default one; an empty name becomes "0".
    put(out, 8, std::string_view(e.layer[0] ? e.layer : "0"));
    if (e.linetype[0] && !dxf_names_equal(e.linetype, "BYLAYER"))
        put(out, 6, std::string_view(e.linetype));
    if (e.color != AD_COLOR_BYLAYER)
        put(out, 62, static_cast<long>(e.color));
    if (e.elevation != 0)
        put(out, 38, e.elevation);
    if (e.thickness != 0)
        put(out, 39, e.thickness);
    if (e.paperSpace != 0)
        put(out, 67, static_cast<long>(e.paperSpace));
    for (const DxfGroup &g : kind.groups) {
        if (is_point(g.code)) {
            const AdPoint &p = e.points[g.code - 10];
            // One coordinate that is not zero brings out all three: (0, 5, 0) under code 11 gives
            // groups 11, 21 and 31. A point's preset is not consulted.
            if (g.always || p.x != 0 || p.y != 0 || p.z != 0) {
                put(out, g.code, p.x);
                put(out, g.code + 10, p.y);
                put(out, g.code + 20, p.z);
            }
            continue;
        }
        // A group is left out only when it equals its preset, so with a preset of 1 a value of 1
        // is dropped and a value of 0 is written.
        DxfField f = entity_field(e, g.code);
        if (g.always || differs(f, g.preset))
            put_field(out, g.code, f);
    }
    // (0, 0, 1) is the direction a DXF reader assumes when the groups are absent.
    if (e.extrusion.x != 0 || e.extrusion.y != 0 || e.extrusion.z != 1) {
        put(out, 210, e.extrusion.x);
        put(out, 220, e.extrusion.y);
        put(out, 230, e.extrusion.z);
    }
    put_xdata(out, e.xdata);
}

// The entity with its attached vertices; false for a kind without a row.
bool put_with_vertices(std::string &out, const AdEntity &e) {
    // The kind is looked up before anything is appended, so a refused entity leaves out as it was.
    const DxfKind *kind = dxf_kind(e.kind);
    if (!kind)
        return false;
    put_entity(out, e, *kind);
    // Attached entities are written by the VERTEX row whatever their own kind. No SEQEND is added
    // here: ad_wrtPutBlockSection adds it for blocks, and callers of ad_wrtPutThis put an
    // AD_SEQEND entity themselves.
    for (const AdEntity *v = e.attached; v; v = v->next)
        put_entity(out, *v, *dxf_kind(AD_VERTEX));
    return true;
}

// Unlike an entity's, a table entry's groups are written without comparing them with any preset.
void put_table_entry(std::string &out, const DxfTable &table, const AdTableEntry &entry) {
    auto &t = const_cast<AdTableEntry &>(entry); // fields are only read
    put(out, 0, table.name);
    for (short code : table.groups) {
        put_field(out, code, table_field(t, table.number, code));
        // The dash lengths have no row of their own: they follow group 40 as repeated 49 groups.
        // The limit keeps the loop inside the dashes array.
        if (table.number == AD_TABLE_LTYPE && code == 40) {
            int dashes = t.dashCount < AD_MAX_DASHES ? t.dashCount : AD_MAX_DASHES;
            for (int i = 0; i < dashes; ++i)
                put(out, 49, t.dashes[i]);
        }
    }
}

void put_header(std::string &out, const AdHeader &header) {
    auto &h = const_cast<AdHeader &>(header); // fields are only read
    put(out, 0, "SECTION");
    put(out, 2, "HEADER");
    for (const DxfHeaderVar &var : dxf_header_vars()) {
        // The test comes before the name is written, since a group 9 must not stand without its
        // value.
        if (var.type == DxfField::TEXT && !*(reinterpret_cast<const char *>(&h) + var.offset))
            continue; // a name the header does not give
        put(out, 9, var.name);
        // A REAL of size 2 or 3 is a point, one group for each axis and 10 between their codes:
        // 10, 20 and, for three, 30.
        if (var.type == DxfField::REAL && var.size > 1) {
            for (std::size_t axis = 0; axis < var.size; ++axis)
                put_field(out, var.code + 10 * static_cast<int>(axis),
                          header_field(h, var, var.code + 10 * static_cast<int>(axis)));
        } else {
            put_field(out, var.code, header_field(h, var, var.code));
        }
    }
    put(out, 0, "ENDSEC");
}

// The bound is AD_NAME_CHARS whatever to points at, so to must have room for that many characters.
void copy_name(char *to, const char *name) { dxf_copy_text(to, AD_NAME_CHARS, name, std::strlen(name)); }

} // namespace

// *file is cleared before the other checks, so a failed open leaves a null handle. Success creates
// or empties the file at once, but its contents are written only by ad_wrtCloseFile, which also
// frees the handle.
int ad_wrtOpenFile(const char *path, AD_FILE *file, int version) {
    if (!file)
        return 1;
    *file = nullptr;
    if (!path || version < 100 || version > 102)
        return 1;
    // Allocated before fopen, so that running out of memory does not empty an existing file; the
    // unique_ptr frees it if fopen fails.
    std::unique_ptr<ad_file> made(new (std::nothrow) ad_file);
    if (!made)
        return 1;
    made->out = std::fopen(path, "wb");
    if (!made->out)
        return 1;
    made->version = version;
    *file = made.release();
    return 0;
}

void ad_wrtGetDefHdrVar(AdHeader *h) {
    if (!h)
        return;
    // Fields not set below stay zero, and put_header skips the text variables left empty.
    std::memset(h, 0, sizeof *h);
    copy_name(h->version, "AC1009");
    copy_name(h->codepage, "ANSI_1252");
    // The extents of an empty drawing: the minimum lies above the maximum, so the first point
    // compared replaces both.
    h->extmin = {1e20, 1e20, 1e20};
    h->extmax = {-1e20, -1e20, -1e20};
    h->limmax[0] = 12;
    h->limmax[1] = 9;
    h->viewctr[0] = 6;
    h->viewctr[1] = 4.5;
    h->viewsize = 9;
    h->ltscale = 1;
    h->textsize = 0.2;
    h->tracewid = 0.05;
    h->lunits = 2;
    h->luprec = 4;
    h->cecolor = AD_COLOR_BYLAYER;
    copy_name(h->clayer, "0");
    copy_name(h->celtype, "BYLAYER");
    copy_name(h->textstyle, "STANDARD");
    copy_name(h->dimstyle, "*UNNAMED");
    h->clayerIndex = 0;
    h->celtypeIndex = AD_BYLAYER;
    h->dimstyleIndex = h->textstyleIndex = -1;
}

int ad_wrtPutHdrVar(AD_FILE file, const AdHeader *header) {
    if (!file || !file->out || !header)
        return 1;
    try {
        file->headerText.clear();
        put_header(file->headerText, *header);
    } catch (const std::bad_alloc &) {
        return 1;
    }
    // Until this is set, ad_wrtCloseFile writes the default header instead.
    file->hasHeader = true;
    return 0;
}

// Drops the tables put so far, so it has to come before the first ad_wrtPutTbl. On its own it
// still gives the output an empty TABLES section.
int ad_wrtDxfInitTableSection(AD_FILE file) {
    if (!file || !file->out)
        return 1;
    file->tableText.clear();
    file->hasTables = true;
    return 0;
}

// Tables are appended in the order of the calls, and ad_wrtDxfInitTableSection is not required
// first. A count of 0 may come with null entries and gives a table with only its head and ENDTAB.
int ad_wrtPutTbl(AD_FILE file, int, int table, int count, const AdTableEntry *entries) {
    const DxfTable *t = dxf_table(table);
    if (!file || !file->out || !t || count < 0 || (count > 0 && !entries))
        return 1;
    try {
        std::string &out = file->tableText;
        put(out, 0, "TABLE");
        put(out, 2, t->name);
        put(out, 70, static_cast<long>(count));
        for (int i = 0; i < count; ++i)
            put_table_entry(out, *t, entries[i]);
        put(out, 0, "ENDTAB");
    } catch (const std::bad_alloc &) {
        return 1;
    }
    file->hasTables = true;
    return 0;
}

// Only checks the handle; the section's end is written by ad_wrtCloseFile.
int ad_wrtDxfEndSection(AD_FILE file) { return file && file->out ? 0 : 1; }

int ad_wrtPutBlockSection(AD_FILE file, int, int count, AdBlock *const *blocks) {
    if (!file || !file->out || count < 0 || (count > 0 && !blocks))
        return 1;
    // Built apart and swapped in at the end, so a failure keeps the blocks of an earlier call. A
    // second successful call replaces them.
    std::string text;
    try {
        for (int i = 0; i < count; ++i) {
            const AdBlock *b = blocks[i];
            if (!b)
                continue;
            const char *layer = b->layer[0] ? b->layer : "0";
            put(text, 0, "BLOCK");
            put(text, 8, std::string_view(layer));
            put(text, 2, std::string_view(b->name));
            put(text, 70, static_cast<long>(b->flags));
            put(text, 10, b->base.x);
            put(text, 20, b->base.y);
            put(text, 30, b->base.z);
            put(text, 3, std::string_view(b->name));
            put(text, 1, std::string_view(b->xref));
            put_xdata(text, b->xdata);
            // A block is written whole: each polyline's vertices end with their sequence end.
            for (const AdEntity *e = b->entities; e; e = e->next) {
                // An entity of an unknown kind is passed over here, where ad_wrtPutThis reports it
                // with 1.
                if (!put_with_vertices(text, *e))
                    continue;
                if (e->kind == AD_POLYLINE) {
                    put(text, 0, "SEQEND");
                    put(text, 8, std::string_view(e->layer[0] ? e->layer : "0"));
                }
            }
            put(text, 0, "ENDBLK");
            put(text, 8, std::string_view(layer));
        }
    } catch (const std::bad_alloc &) {
        return 1;
    }
    file->blockText.swap(text);
    file->hasBlocks = true;
    return 0;
}

int ad_wrtInitEntitySection(AD_FILE file) { return file && file->out ? 0 : 1; }

// The entity becomes text during the call, so the caller may free it straight afterwards.
int ad_wrtPutThis(AD_FILE file, const AdEntity *entity) {
    if (!file || !file->out || !entity)
        return 1;
    try {
        return put_with_vertices(file->entityText, *entity) ? 0 : 1;
    } catch (const std::bad_alloc &) {
        return 1;
    }
}

int ad_wrtCloseFile(AD_FILE file) {
    if (!file || !file->out)
        return 1;
    bool ok = true;
    try {
        std::string text;
        if (file->hasHeader) {
            text = file->headerText;
        } else {
            // The default header names AC1009, which holds for versions 101 and 102; only 100
            // needs another name.
            AdHeader h;
            ad_wrtGetDefHdrVar(&h);
            if (file->version == 100)
                copy_name(h.version, "AC1006");
            put_header(text, h);
        }
        auto section = [&](const char *name, const std::string &body) {
            put(text, 0, "SECTION");
            put(text, 2, name);
            text += body;
            put(text, 0, "ENDSEC");
        };
        if (file->hasTables)
            section("TABLES", file->tableText);
        if (file->hasBlocks)
            section("BLOCKS", file->blockText);
        // Written even when no entity was put, unlike TABLES and BLOCKS.
        section("ENTITIES", file->entityText);
        put(text, 0, "EOF");
        ok = std::fwrite(text.data(), 1, text.size(), file->out) == text.size();
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    // fclose stands first in the condition so that it runs even after a failed write. Its result
    // counts too, as buffered data may fail to reach the disk only now.
    ok = std::fclose(file->out) == 0 && ok;
    file->out = nullptr;
    // The handle is gone whatever is returned, unless the check at the top refused it.
    delete file;
    return ok ? 0 : 1;
}
