// dwgfile: our stand-in for the AutoCAD file library. It reads and writes drawing exchange
// files (DXF, text form, as release 12 writes them) through the library's ad_ calls; binary
// drawing files (".dwg") are neither read nor written.
//
//   AdPoint, AdHeader, AdEntity, AdXdata, AdTableEntry, AdBlock   the library's records
//   ad_genInitRead, ad_genQuitRead            reading starts and ends
//   ad_rdOpenFile, ad_rdCloseFile, ad_rdGetHdrVar   an input file and its header
//   ad_rdLastError                            why the last file was refused, and where
//   ad_rdInitGetNext, ad_rdGetNext            the walk over the entities
//   ad_rdGetTbl                               a table's entries
//   ad_rdInitGetNextBlock, ad_rdGetNextBlock  the walk over the blocks
//   ad_genGetEntName                          an entity's DXF name
//   ad_genNewEntity                           a record of a kind with its defaults
//   ad_genFreeEntLst, ad_genFreeBlock         the lists a record owns
//   ad_genInitWrite, ad_genQuitWrite          writing starts and ends
//   ad_wrtOpenFile, ad_wrtCloseFile           an output file
//   ad_wrtGetDefHdrVar, ad_wrtPutHdrVar       the default header; the output's header
//   ad_wrtDxfInitTableSection, ad_wrtPutTbl, ad_wrtDxfEndSection   the tables
//   ad_wrtPutBlockSection                     the blocks
//   ad_wrtInitEntitySection, ad_wrtPutThis    the entities
//
// Decisions this library fixes for its callers:
// - Entity kinds are release 12's entity numbers (AD_LINE 1 ... AD_VIEWPORT 24). A polyline's
//   vertices are its attached list, and the end of sequence after them is not handed out
//   (a writer appends one); attributes and the end of sequence after an insert are entities
//   of their own, in file order. Entities of kinds this library does not know are skipped.
// - Records keep each value under its group code: points 10-16, reals 40-48, angles 50-58
//   (degrees, as the file has them), integers 70-78, texts 1, 2, 3 and 7. Table references
//   are kept twice: the name as the file gives it and its index in the table (-1 when the
//   table has no such name, AD_BYLAYER and AD_BYBLOCK for the linetypes of those names).
//   Names compare without regard to the case of ASCII letters, as the format's do.
// - Tables are numbered 0 APPID, 1 DIMSTYLE, 2 LTYPE, 3 LAYER, 4 STYLE, 5 UCS, 6 VIEW,
//   7 VPORT; table 8 is always empty.
// - The header keeps $ACADVER, $DWGCODEPAGE, $INSBASE, $EXTMIN, $EXTMAX, $LIMMIN, $LIMMAX,
//   $VIEWCTR, $VIEWSIZE, $LTSCALE, $TEXTSIZE, $TRACEWID, $PDMODE, $PDSIZE, $LUNITS (at byte
//   752), $LUPREC, $AUNITS, $AUPREC, $CECOLOR and the current names $CLAYER, $CELTYPE,
//   $DIMSTYLE, $TEXTSTYLE with their indexes; other variables are dropped.
// - Handles are not kept: outputs carry none (and no $HANDLING).
// - Writing keeps each section and writes them in the file's order (HEADER, TABLES, BLOCKS,
//   ENTITIES, EOF) at ad_wrtCloseFile, whatever order the calls came in; a header, a table
//   section or a block section put again replaces the earlier one; without a header put the
//   default header is written. Versions 100, 101 and 102 are DXF outputs; 10, 11 and 12
//   (DWG) and any other version are refused.
// - Every list a record owns (extended data, attached entities, a block's entities) is made
//   here with malloc and released by ad_genFreeEntLst or ad_genFreeBlock; the record itself is
//   the caller's.
//
// Several files may be open at a time; the calls on one file are made by one caller at a
// time.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int AD_NAME_CHARS = 32;  // a table or block name: 31 characters
constexpr int AD_TEXT_CHARS = 256; // a text value: 255 characters

struct AdPoint {
    double x, y, z;
};

enum : std::int16_t {
    AD_LINE = 1,
    AD_POINT = 2,
    AD_CIRCLE = 3,
    AD_SHAPE = 4,
    AD_TEXT = 7,
    AD_ARC = 8,
    AD_TRACE = 9,
    AD_SOLID = 11,
    AD_BLOCK = 12,
    AD_INSERT = 14,
    AD_ATTDEF = 15,
    AD_ATTRIB = 16,
    AD_SEQEND = 17,
    AD_POLYLINE = 19,
    AD_VERTEX = 20,
    AD_3DFACE = 22,
    AD_DIMENSION = 23,
    AD_VIEWPORT = 24,
};

// Linetype indexes of the names BYLAYER and BYBLOCK; colour numbers of the same.
constexpr std::int16_t AD_BYLAYER = 0x7FFF;
constexpr std::int16_t AD_BYBLOCK = 0x7FFE;
constexpr std::int16_t AD_COLOR_BYLAYER = 256;
constexpr std::int16_t AD_COLOR_BYBLOCK = 0;

enum : int {
    AD_TABLE_APPID = 0,
    AD_TABLE_DIMSTYLE = 1,
    AD_TABLE_LTYPE = 2,
    AD_TABLE_LAYER = 3,
    AD_TABLE_STYLE = 4,
    AD_TABLE_UCS = 5,
    AD_TABLE_VIEW = 6,
    AD_TABLE_VPORT = 7,
    AD_TABLES = 9, // table 8 has no entries
};

// One item of an entity's or a block's extended data (groups 1000 to 1071).
struct AdXdata {
    AdXdata *next;
    std::int16_t code;        // 1000 ... 1071
    std::int16_t index;       // 1001: the application's APPID index, 1003: the layer's index; else -1
    std::int32_t integer;     // 1070, 1071
    double real;              // 1040, 1041, 1042
    AdPoint point;            // 1010 ... 1013
    char text[AD_TEXT_CHARS]; // 1000 ... 1005 (1004 as its hexadecimal text)
};

// 2,024 bytes.
struct AdHeader {
    char version[16];              // $ACADVER
    AdPoint insbase;               // $INSBASE
    AdPoint extmin;                // $EXTMIN
    AdPoint extmax;                // $EXTMAX
    double limmin[2];              // $LIMMIN
    double limmax[2];              // $LIMMAX
    double viewctr[2];             // $VIEWCTR
    double viewsize;               // $VIEWSIZE
    double ltscale;                // $LTSCALE
    double textsize;               // $TEXTSIZE
    double tracewid;               // $TRACEWID
    double pdsize;                 // $PDSIZE
    char clayer[AD_NAME_CHARS];    // $CLAYER
    char celtype[AD_NAME_CHARS];   // $CELTYPE
    char dimstyle[AD_NAME_CHARS];  // $DIMSTYLE
    char textstyle[AD_NAME_CHARS]; // $TEXTSTYLE
    char codepage[AD_NAME_CHARS];  // $DWGCODEPAGE
    std::uint8_t reserved1[416];
    std::int16_t lunits;  // $LUNITS, byte 752: 1 scientific, 2 decimal, 3 engineering, 4 architectural, 5 fractional
    std::int16_t luprec;  // $LUPREC
    std::int16_t aunits;  // $AUNITS
    std::int16_t auprec;  // $AUPREC
    std::int16_t pdmode;  // $PDMODE
    std::int16_t cecolor; // $CECOLOR
    std::int16_t clayerIndex, celtypeIndex, dimstyleIndex, textstyleIndex; // as entities keep theirs
    std::uint8_t reserved2[1252];
};
static_assert(sizeof(AdHeader) == 2024 && offsetof(AdHeader, lunits) == 752);

// 1,352 bytes. The first AD_ENTITY_COMMON bytes are what every kind has; they hold no pointer.
struct AdEntity {
    std::int16_t kind;
    std::int16_t color; // 62
    std::int16_t layerIndex;
    std::int16_t linetypeIndex; // AD_BYLAYER, AD_BYBLOCK or an LTYPE index
    std::int16_t paperSpace;    // 67
    std::int16_t followFlag;    // 66
    std::int32_t reserved0;
    double elevation;             // 38
    double thickness;             // 39
    AdPoint extrusion;            // 210
    char layer[AD_NAME_CHARS];    // 8
    char linetype[AD_NAME_CHARS]; // 6
    std::uint8_t reserved1[48];
    // 168: the kind's own values.
    AdPoint points[7];          // 10 ... 16
    double reals[9];            // 40 ... 48
    double angles[9];           // 50 ... 58
    std::int16_t ints[9];       // 70 ... 78
    std::int16_t viewport[2];   // 68, 69
    std::int16_t blockIndex;    // of name: inserts and dimensions
    std::int16_t styleIndex;    // of style
    std::int16_t dimstyleIndex; // of prompt: dimensions
    std::int16_t reserved2;
    char text[AD_TEXT_CHARS];   // 1
    char prompt[AD_TEXT_CHARS]; // 3: an attribute definition's prompt, a dimension's style
    char name[AD_NAME_CHARS];   // 2: a block, shape or attribute tag
    char style[AD_NAME_CHARS];  // 7
    AdXdata *xdata;
    AdEntity *attached; // a polyline's vertices
    AdEntity *next;     // the next entity of a list
    std::uint8_t reserved3[240];
};

constexpr std::size_t AD_ENTITY_COMMON = 168;
static_assert(sizeof(AdEntity) == 1352 && offsetof(AdEntity, points) == AD_ENTITY_COMMON);

// A block and its entities. kind is AD_BLOCK, where an entity record has its kind, so that
// a list of native records may hold both.
struct AdBlock {
    std::int16_t kind;
    std::int16_t flags; // 70
    std::int16_t layerIndex;
    std::int16_t reserved;
    char name[AD_NAME_CHARS];  // 2
    char layer[AD_NAME_CHARS]; // 8
    char xref[AD_TEXT_CHARS];  // 1: an external reference's file
    AdPoint base;              // 10
    AdXdata *xdata;
    AdEntity *entities; // linked through next
};

// An entry of any table; each table uses its own groups of these.
struct AdTableEntry {
    char name[AD_NAME_CHARS];         // 2
    std::int16_t flags;               // 70
    std::int16_t color;               // 62: LAYER
    std::int16_t linetypeIndex;       // LAYER: of linetype
    std::int16_t dashCount;           // 73: LTYPE
    std::int16_t ints[8];             // 71 ... 78
    std::int16_t moreInts[9];         // 170 ... 178: DIMSTYLE
    char linetype[AD_NAME_CHARS];     // 6: LAYER
    char text3[64];                   // 3: LTYPE description, STYLE font, DIMSTYLE DIMPOST
    char text4[64];                   // 4: STYLE big font, DIMSTYLE DIMAPOST
    char dimBlocks[3][AD_NAME_CHARS]; // 5, 6, 7: DIMSTYLE
    AdPoint points[8];                // 10 ... 17
    double reals[9];                  // 40 ... 48
    double moreReals[8];              // 140 ... 147: DIMSTYLE
    double angles[2];                 // 50, 51
    double dashes[12];                // 49: LTYPE
};

constexpr int AD_MAX_DASHES = 12;

struct ad_file;
using AD_FILE = ad_file *;

// ---- Reading ----

void ad_genInitRead();
void ad_genQuitRead();
// The largest drawing this library reads.
constexpr unsigned long long AD_MAX_FILE_BYTES = 0x7FFFFFFF;
// The most entries a table, and blocks a drawing, may have: their 16-bit indexes stay below
// AD_BYBLOCK.
constexpr int AD_MAX_TABLE_ENTRIES = 0x7FFE;

// The drawing at path, parsed whole and its entities kept packed (records are built as they are
// handed out); null for a file that cannot be read or is no DXF text
// file of this library's form: binary drawings (told by their start, before the rest is read),
// files over AD_MAX_FILE_BYTES, group codes that are no number or have no value, values that
// do not fit their fields, sections, tables and blocks that do not end, a drawing without EOF,
// a VERTEX after an entity that is not its POLYLINE, a polyline whose vertices do not end with
// SEQEND, a block that inserts itself (directly or through other blocks), and tables or blocks
// of more than AD_MAX_TABLE_ENTRIES.
AD_FILE ad_rdOpenFile(const char *path);
// Why the last ad_rdOpenFile refused its file, and where: "line N: group code C: ..." (line 0
// for the file as a whole); empty after a drawing was read.
const char *ad_rdLastError();
int ad_rdCloseFile(AD_FILE file); // 0; the handle is gone
// Copies the header: 0, or 1 for a null argument.
int ad_rdGetHdrVar(AD_FILE file, AdHeader *header);
// The walk over the entities of the ENTITIES section, restarted from the first.
int ad_rdInitGetNext(AD_FILE file);
// 0 and the next entity filled into the caller's record (with lists of its own to release
// with ad_genFreeEntLst), or 1 at the end of the walk (the record is left alone).
int ad_rdGetNext(AD_FILE file, AdEntity *entity);
// 0 with the table's entries (the file's own, valid until it is closed) and count, or 1 for
// a number that names no table.
int ad_rdGetTbl(AD_FILE file, int table, int *count, const AdTableEntry **entries);
int ad_rdInitGetNextBlock(AD_FILE file);
// 0 and the next block filled in (its lists to release with ad_genFreeBlock), or 1 at the end.
int ad_rdGetNextBlock(AD_FILE file, AdBlock *block);

// The DXF name of the entity's kind ("LINE"), "" for a kind this library does not know.
const char *ad_genGetEntName(const AdEntity *entity);
// Fills the record as a new entity of the kind: layer "0", linetype BYLAYER, colour BYLAYER,
// extrusion (0, 0, 1) and the kind's defaults (scales and width factors 1).
void ad_genNewEntity(AdEntity *entity, int kind);
// Releases the entity's extended data and attached entities (and theirs); the lists are
// empty after.
void ad_genFreeEntLst(AdEntity *entity);
// Releases the block's extended data and entities; the lists are empty after.
void ad_genFreeBlock(AdBlock *block);

// ---- Writing ----

void ad_genInitWrite();
void ad_genQuitWrite();
// Creates the output: 0 and the handle, or 1 and null for a version this library does not
// write or a file that cannot be created.
int ad_wrtOpenFile(const char *path, AD_FILE *file, int version);
// Writes the sections kept and EOF, closes the file: 0, or 1 when the file could not be
// written (it is gone then). The handle is gone either way.
int ad_wrtCloseFile(AD_FILE file);
// The header of a new drawing: "AC1009", empty extents, limits 12 by 9, current layer "0",
// linetype BYLAYER, text style STANDARD, dimension style *UNNAMED.
void ad_wrtGetDefHdrVar(AdHeader *header);
int ad_wrtPutHdrVar(AD_FILE file, const AdHeader *header);
int ad_wrtDxfInitTableSection(AD_FILE file);
// Appends the table to the table section: 0, or 1 for a number that names no table.
int ad_wrtPutTbl(AD_FILE file, int version, int table, int count, const AdTableEntry *entries);
int ad_wrtDxfEndSection(AD_FILE file);
// The block section: the blocks with their entities.
int ad_wrtPutBlockSection(AD_FILE file, int version, int count, AdBlock *const *blocks);
int ad_wrtInitEntitySection(AD_FILE file);
// Appends the entity with its attached list: 0, or 1 for a kind this library does not know.
int ad_wrtPutThis(AD_FILE file, const AdEntity *entity);
