// The geometry record that the whole graphics side passes around, shared by every deliverable
// that makes, reads or frees records: converters, translator servers, geometry type objects.
//
//   GTypeHead                 the record's head (running number, element id, reserved bytes),
//                             copied whole into a graphic group's header copies
//   GSymbology                symbology filled by the design-file converters
//   GType, GType2d            the record; a GType2d is a GType carrying a 2D kind code
//   GGroupHeader              geometry of a kind-2 (GGroup) record
//   GTextBox ... GDimension   the converters' own kinds: text, symbols, dimensions
//   gtype_new                 a zero-filled record of the given kind and geometry
//
// Kind codes, the sixteen 3D kind records with Point3d and GeomRef, and the 2D kind records
// are those of the geometry libraries (platform/geomlib/curvelib1.h, curvelib2d1.h).
//
// Ownership: a record owns its geometry, its headerCopies and, for a group, the header, the
// name and the members array, and every member record whose flavour matches the free routine
// used. Every block a record owns is one c2d_alloc (or plain ::operator new) block, never a
// new[] array, so the free routines (geom/gtypefree/gtypefree.h) release any of them with the
// runtime's delete. Every byte of a new record is zero before any field is set.
#pragma once

#include "platform/geomlib/curvelib1.h"
#include "platform/geomlib/curvelib2d1.h"
#include "platform/geomlib/linalg1.h"

#include <cstddef>
#include <cstdint>

struct GTypeHead {
    std::uint32_t sequence;  // the converter's running number of the record; 0 elsewhere
    std::uint32_t elementId; // identifier of the source element, 0 when none
    std::uint8_t reserved[136];
};

struct GSymbology {
    std::int32_t lineStyle; // 0..4
    std::uint8_t reserved1[12];
    std::uint32_t color; // first colour-table component in the low byte, then the second, third
    std::uint32_t reserved2;
    double lineWeight;             // 0..31
    std::int32_t secondColorUnset; // 1 when secondColor holds nothing
    std::uint32_t secondColor;
    std::uint8_t reserved3[8];
    std::int32_t symbologyCode; // 13 in every record the converters make
    std::uint32_t reserved4;
};

struct GType {
    GTypeHead head;
    GTypeKind kind;
    void *geometry; // the kind's record, or the GGroupHeader of kind 2
    GSymbology symbology;
    std::uint8_t headerCopyCount; // entries in headerCopies, at most 255
    GTypeHead *headerCopies;      // heads of a graphic group's member records, or null
    std::int32_t level;           // 0..63
    std::uint16_t flags;          // only bit 0x10: the source element's header flag
};

// The same record carrying a 2D kind code; the name says which free routine releases it.
using GType2d = GType;

constexpr std::uint16_t GTYPE_FLAG_HOLE = 0x10;

enum : std::uint32_t { GGROUP_MEMBERS_2D = 1, GGROUP_MEMBERS_3D = 2 };

constexpr std::uint32_t GGROUP_NAME_CHARS = 1024; // the name buffer: 2048 bytes of 16-bit text

struct GGroupHeader {
    char16_t *name;               // a GGROUP_NAME_CHARS buffer, zero-terminated, or null
    std::uint32_t memberCount;    // members, or headerCopies entries of a graphic group
    GType **members;              // memberCount member records, or null
    std::uint32_t memberFormat;   // GGROUP_MEMBERS_2D or GGROUP_MEMBERS_3D
    std::uint32_t memberCapacity; // slots allocated; members are released only when non-zero
};

// Text (kind 117): one or more runs of 16-bit characters, each with its placement, its format
// and its range box.
struct GTextCharFormat {
    std::int32_t tag;          // 12
    char16_t *faceName;        // owned: room for 100 codes, zero-terminated
    std::uint16_t formatFlags; // 0x0800
    std::uint16_t styleWord;   // 4: the style flag of the text attributes
    std::uint32_t color;       // 0x00BBGGRR
    std::int32_t sizeTag;      // 13
    double height;             // character height, master units
    std::uint16_t widthFactor; // thousandths of the height
    float spacing;             // character spacing as a fraction of the height
    std::int8_t slant;         // whole degrees
};

struct GTextFormat {
    std::int32_t tag; // 12
    GTextCharFormat *charFormat;
    std::uint8_t ownsCharFormat; // 1: charFormat is present and belongs to the format
    double lineSpacing;          // master units; set from a text node
};

// Placement forms of a run: origin, unit normal, unit baseline (9 doubles); origin x, y and
// baseline x, y (4 doubles).
constexpr std::uint16_t GTEXT_PLACEMENT_3D = 230, GTEXT_PLACEMENT_2D = 231;

// Run flags: the text attributes' run flags 0x10 and 0x20, mirrored length and height.
enum : std::uint8_t {
    GTEXT_FLAG_10 = 0x02,
    GTEXT_FLAG_20 = 0x04,
    GTEXT_LENGTH_NEGATIVE = 0x40,
    GTEXT_HEIGHT_NEGATIVE = 0x80
};

// Justification of a run: horizontal 0 left, 1 centre, 2 right, plus vertical 0 top, 4 middle,
// 8 bottom.
constexpr std::uint8_t GTEXT_JUST_LEFT_BOTTOM = 8;

struct GTextRun {
    std::int32_t charCount;
    char16_t *chars;          // owned: charCount codes and a 0
    void *auxiliary;          // owned
    std::int32_t convertFlag; // 0: the run is written
    std::uint16_t placementForm;
    double *placement; // owned
    std::uint8_t flags;
    std::uint8_t justification;
};

// One run: the run, its format and its range box (two points), all owned.
struct GTextRunEntry {
    GTextRun *run;
    GTextFormat *format;
    Point3d *rangeBox;
};

struct GTextListBlock {
    std::int32_t tag;
    void *buffer; // owned
};

struct GTextListEntry {
    std::uint64_t reserved;
    GTextListBlock *block;
    std::uint32_t shared; // 0 when block belongs to the entry
};

// A count and a buffer; GFreeBuffer releases the buffer.
struct GTextHolder {
    std::uint16_t count;
    GTextListEntry *entries;
};

struct GTextBox {
    std::uint16_t runCount;
    GTextRunEntry *runs;
    GTextHolder list;
    std::uint8_t recordFormat; // 0: record is a GType2d, 1: a GType
    GType *record;             // attached record, or null
};

enum : std::uint32_t { GSYMBOL_MEMBERS_2D = 0, GSYMBOL_MEMBERS_3D = 1 };

// Symbol definition (kinds 34 and 134) and instance (35 and 135): their owned buffers.
struct GSymbolDefinition {
    void *name;
    GType **members;
    std::uint32_t memberCount;
    void *description;
    std::uint32_t memberFormat; // GSYMBOL_MEMBERS_2D or GSYMBOL_MEMBERS_3D
};

struct GSymbolInstance {
    void *name;
    void *definitionName;
    void *attributes;
};

// Dimension (kind 233). The text block and the style are the framework's dimension model:
// byte blocks whose fields sit at fixed offsets and hold no pointers.
constexpr std::size_t GDIMENSION_TEXT_BLOCK_BYTES = 76;
constexpr std::size_t GDIMENSION_STYLE_BYTES = 776;
constexpr std::size_t GDIMENSION_POINT_NUMBER = 8; // u32 in an association head: the point number

// A measured point: whether it is associated with another element, that association (the
// element's identifier in elementId, its point number at GDIMENSION_POINT_NUMBER) and the
// point in master units.
struct GDimensionPoint {
    std::int32_t associative; // 1 associated, 0 not
    GTypeHead association;
    Point3d point;
};

// Owns its text point and its style (GDIMENSION_STYLE_BYTES).
struct GDimension {
    Point3d *textPoint;
    std::uint8_t textBlock[GDIMENSION_TEXT_BLOCK_BYTES];
    void *style;
    std::int32_t pointCount; // entries of points in use
    GDimensionPoint points[3];
    GLine2d line; // from the dimension line's start to the text point
};

// A zero-filled record (from c2d_alloc) holding kind and geometry; null when memory runs out.
inline GType *gtype_new(GTypeKind kind, void *geometry) {
    auto *rec = static_cast<GType *>(c2d_alloc(sizeof(GType)));
    if (rec) {
        rec->kind = kind;
        rec->geometry = geometry;
    }
    return rec;
}
