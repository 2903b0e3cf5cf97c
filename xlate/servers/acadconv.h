// The entry points of an AutoCAD converter library, which dwgxfer binds by name: what the
// AutoCAD reader and writer hand it and what it answers. Also the records dwgxfer hands its
// hosts in the native format.
//
//   AD...Fn                 the entry points' types, named after the exports
//   AcadGlobalData          the native global data: a drawing's header and tables
//   acad_global_table       a table's (count, entries) pair of that block
//   AcadBlockSelector       what GetSymbolDefinition selects a block by
//   ACAD_READER, ACAD_WRITER    who adds tables and blocks
//
// Converters answer 1 when they did their work, 0 when not; the servers read only what
// ADProcessYourself answers. Tables and blocks are lent for the call: a converter that keeps
// one keeps its own copy, except that blocks a writer adds stay the writer's until its file is
// closed, so ADGetAllBlocks may hand out the writer's own blocks. The records and entities
// ADProcessYourself makes are the caller's: records (GType, c2d_alloc) released with the free
// routines, entities (AdEntity, c2d_alloc) with ad_genFreeEntLst and c2d_free, the array with
// delete[].
#pragma once

#include "geom/gtypefree/gtype.h"
#include "platform/dwgfile/dwgfile.h"
#include "platform/geomlib/linalg1.h"
#include "xlate/conv/convcore.h"

#include <cstdint>

enum : int { ACAD_WRITER = 0, ACAD_READER = 1 };

// File kinds of ADInitializeGlobals: another kind is 0 for an output, 255 for an input.
enum : int { ACAD_KIND_NONE = 0, ACAD_KIND_DXF = 1, ACAD_KIND_DWG = 2, ACAD_KIND_OTHER = 255 };

// The configuration file and the direction: 4 reading, 5 writing.
using ADSetSymbologyMapFileFn = int (*)(const char *config, int direction);
// The server's first library, its binding (libraries and entity map) and the file kind.
using ADInitializeGlobalsFn = int (*)(HMODULE module, ConverterBinding *binding, int file_kind);
// The option row of the font section (19) and its rows.
using ADSetTextFontFn = int (*)(int row, int count, const FontMapRow *rows);
using ADSetHeaderFn = int (*)(const AdHeader *header, int unused);
using ADSetFileVersionFn = int (*)();
// The reader's unit scale: the size of the drawing's unit in database units.
using ADSetConvFactorFn = int (*)(double factor);
using ADSetFileNameFn = int (*)(const char *path);
// A table of the drawing (its number, dwgfile.h), from a reader or a writer.
using ADAddTableFn = int (*)(int table, int count, const AdTableEntry *entries, int direction);
// A block, its 0-based place among the drawing's blocks; from a reader or a writer.
using ADAddBlocksFn = int (*)(int direction, int index, AdBlock *block);
// Reading: an AdEntity, the reader's 4x4 matrix (16 doubles, row order), its DXF name, out
// count and a new[] array of GType records. Writing: a GType record, the writer's placement
// (Transform3d), its class name, out count and a new[] array of AdEntity records.
using ADProcessYourselfFn = int (*)(void *input, void *transform, const char *name, int *count, void *array);
using ADBlockToGSymbolDefinitionFn = int (*)(AdBlock *block, int index, int *count, GType ***records);
using ADResetGlobalsFn = void (*)();
// The table the writer writes: its entries, and 1 in *release when the writer releases them
// afterwards (with c2d_free).
using ADGetTableFn = int (*)(int table, int *count, AdTableEntry **entries, int *release);
// The blocks the writer writes (an array the converter keeps).
using ADGetAllBlocksFn = int (*)(int *count, AdBlock ***blocks);
// The linetypes a global data record names: their count and array.
using ADCreateLtypeTableFromGSymbologyFn = int (*)(int count, const GSymbology *linetypes);

// The native global data (formats 0x800 and 0x1000): the header, then the (count, entries)
// pairs of tables 0, 1, 3, 2, 4, 5, 6, 7 and 8. One block: the entries lie in it after the
// pairs, so FreeData releases them with it.
struct AcadTablePair {
    std::int32_t count;
    AdTableEntry *entries;
};

struct AcadGlobalData {
    AdHeader header;
    AcadTablePair tables[AD_TABLES];
};

// The pair of a table number.
inline AcadTablePair &acad_global_table(AcadGlobalData &data, int table) {
    static constexpr int place[AD_TABLES] = {0, 1, 3, 2, 4, 5, 6, 7, 8};
    return data.tables[place[table]];
}

// GetSymbolDefinition's selector: an index (-1: select by the name) and a name.
struct AcadBlockSelector {
    std::int32_t index;
    std::uint8_t reserved[9];
    char name[AD_NAME_CHARS];
};
static_assert(offsetof(AcadBlockSelector, name) == 13);
