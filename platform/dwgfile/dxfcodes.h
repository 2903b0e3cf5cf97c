// dwgfile's map between DXF group codes and the fields of its records, shared by its reader
// and writer, and the state of an open file.
//
//   DxfField, entity_field, table_field, header_field   where a group's value lives
//   DxfGroup, DxfKind, dxf_kind, dxf_kind_named         the groups each entity kind writes
//   DxfTable, dxf_table, dxf_table_named                the groups each table writes
//   DxfHeaderVar, dxf_header_vars                       the header variables kept
//   dxf_names_equal, dxf_copy_text                      names and texts
//   dxf_copy_entity, dxf_copy_block, dxf_free_entities  deep copies and lists
//   DxfStored                                           an entity of an input, kept packed
//   ad_file                                             an open input or output
#pragma once

#include "platform/dwgfile/dwgfile.h"

#include <cstdio>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Where the value of a group lives: text of a size, a double, a 16-bit or 32-bit integer.
struct DxfField {
    enum Type { NONE, TEXT, REAL, INT16, INT32 } type = NONE;
    void *at = nullptr;
    std::size_t size = 0; // TEXT: the buffer's size
};

DxfField entity_field(AdEntity &entity, int code);
DxfField table_field(AdTableEntry &entry, int table, int code);

// A group an entity kind writes: points by their x code (10 ... 16). Written when `always` or
// when the value differs from `preset` (texts: when not empty).
struct DxfGroup {
    short code;
    bool always;
    double preset;
};

struct DxfKind {
    std::int16_t kind;
    const char *name;
    std::span<const DxfGroup> groups;
};

// The kind's row, or null for a kind this library does not know.
const DxfKind *dxf_kind(int kind);
const DxfKind *dxf_kind_named(const std::string &name);

struct DxfTable {
    int number;
    const char *name;
    std::span<const short> groups; // LTYPE's dashes (49) follow its 40 as many as it has
};

const DxfTable *dxf_table(int number);
const DxfTable *dxf_table_named(const std::string &name);

// A header variable: its name, the group code of its first value and where the value lives
// (points: 2 or 3 doubles from the offset, under the codes 10, 20, 30).
struct DxfHeaderVar {
    const char *name;
    short code;
    DxfField::Type type;
    std::size_t offset;
    std::size_t size; // TEXT: the buffer's size; REAL: the doubles (1, 2 or 3)
};

std::span<const DxfHeaderVar> dxf_header_vars();
// The field of the variable's group code in the header (points: x at the first code).
DxfField header_field(AdHeader &header, const DxfHeaderVar &var, int code);

// Names compare without regard to the case of ASCII letters.
bool dxf_names_equal(const char *a, const char *b);
// Copies at most size - 1 characters and a terminator.
void dxf_copy_text(char *to, std::size_t size, const char *from, std::size_t length);

// A new copy of the record's lists into `to` (a copy of the record itself); the copy's next
// is cleared. false when memory ran out: `to` then owns what was copied.
bool dxf_copy_entity(const AdEntity &from, AdEntity *to);
bool dxf_copy_block(const AdBlock &from, AdBlock *to);
void dxf_free_xdata(AdXdata *xdata);
// Releases a list linked through next: each record's lists, then the record.
void dxf_free_entities(AdEntity *first);

// An entity of an input, 16 bytes: its values as they differ from a new record of its kind (at
// `packed` in the file's packed text, dxfread.cpp), for a polyline the number of vertices that
// follow it among the file's records, and its extended data (1 + its index in the file's
// xdata, 0 for none).
struct DxfStored {
    std::uint64_t packed;
    std::uint32_t vertices;
    std::uint32_t xdata;
};

// An open file. An input is parsed whole when it is opened and keeps its entities packed,
// each built into a record when it is handed out; an output keeps the text of each section
// until it is closed.
struct ad_file {
    // Input.
    AdHeader header{};
    std::vector<AdTableEntry> tables[AD_TABLES];
    std::vector<DxfStored> records; // every entity, blocks' too, in the file's order
    std::string packed;
    std::vector<AdXdata *> xdata;                                  // the records' extended data, owned
    std::vector<std::uint32_t> entities;                           // the ENTITIES section's, as indexes of records
    std::vector<AdBlock> blocks;                                   // without their entities: those are records
    std::vector<std::pair<std::size_t, std::size_t>> blockRecords; // each block's: first, end
    std::size_t nextEntity = 0, nextBlock = 0;

    // Output.
    std::FILE *out = nullptr;
    int version = 0;
    bool hasHeader = false, hasTables = false, hasBlocks = false;
    std::string headerText, tableText, blockText, entityText;

    ~ad_file();
};
