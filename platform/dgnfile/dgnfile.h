// dgnfile: our stand-in for the design-file library. Design files of version 7, 2D and 3D, are
// read and written byte for byte; their elements are decoded into element buffers and encoded
// back.
//
//   TelvElement, telv_get, telv_put          the 7,920-byte element buffer and its fields
//   DGN_SETUP_TYPES, DGN_MEMBER_HEADER_TYPES, dgn_setup_type, dgn_member_header_type
//                                            the kinds of element types callers tell apart
//   DgnHeader, dgn_header_get, dgn_header_put   the decoded header block
//   dgn_set_directory, dgn_set_resource_files   where the library finds fonts
//   dgn_open_input, dgn_close_input          the input file
//   dgn_create_output, dgn_store_header, dgn_write_header_and_finish   the output file
//   dgn_end_work                             closes both and forgets the counters
//   dgn_input_header, dgn_output_header      the header blocks
//   dgn_file_control, dgn_normalize_unit_name    units of the input
//   dgn_element_count, dgn_graphic_group_count, dgn_graphic_groups   what the input holds
//   dgn_input_dimension, dgn_output_dimension, dgn_input_uors, dgn_output_uors
//   dgn_set_graphics_filter                  which element classes are read
//   dgn_new_element_id, dgn_new_graphic_group, dgn_new_text_node   fresh numbers
//   dgn_read_element, dgn_read_position, dgn_rewind, dgn_restore_position   reading
//   dgn_type_name                            an element's TELV_ name
//   dgn_load_components, dgn_release_components   members of complex and B-spline headers
//   dgn_write_element, dgn_write_complex_element   writing
//   dgn_empty_range, dgn_enlarge_range, dgn_range_of_points   ranges
//   dgn_points_to_master, dgn_doubles_to_master, dgn_points_to_design, dgn_doubles_to_design
//   dgn_matrix_from_quaternion, dgn_matrix_from_angle, dgn_quaternion_from_matrix
//   dgn_find_linkage, dgn_linkage_query, dgn_add_fill_color   user-data linkages
//   dgn_symbology_word, dgn_color_table, dgn_nearest_color    symbology and colours
//   dgn_text_attributes, dgn_write_text_attributes, dgn_font_name, dgn_font_number   text
//   dgn_element_words, dgn_radix50_to_text   sizes and cell names
//   dgn_region_cell, dgn_associated_point, dgn_dimension_matrix   cell and dimension queries
//
// Decisions this library fixes once for its callers:
// - A file is a run of elements, each a 16-bit word (level in bits 0-5, complex-member bit 7,
//   type in bits 8-14, deleted bit 15), the words to follow, and the rest; a word 0xFFFF or the
//   end of the file ends it. 16-bit words are little-endian; 32-bit integers are two 16-bit
//   words, high half first; doubles are VAX D-floats; ranges are stored with their sign bit
//   flipped; cell names are radix-50.
// - Element buffers hold either the element as stored (mode 1) or its decoded form (mode 0):
//   the 36-byte header and the element's data at fixed offsets from byte 1,504, integers and
//   doubles native, read and written through telv_get and telv_put. The offsets are those of a
//   3D element; a 2D element decodes into them with z = 0 and its angle in the first rotation
//   word, and encodes back. The table of offsets per type is below (TELV_ constants). Types
//   without a table (and every element of type 8 or 9) keep their stored bytes behind the
//   decoded header; types 8 and 9 keep their header as stored too.
// - Linkages and whatever else follows an element's data are kept in the buffer's private
//   bytes and written back behind the data.
// - The header block is a decoded 3,728-byte view, not the stored control element: the stored
//   control element's first 1,536 bytes, then its units, names, design range, global origin
//   and dimension at the offsets below. The design range is one range held twice, at 1,568 (the
//   range a writer grows) and at 2,672 (the range a reader reads): opening an input fills both
//   with the union of its element ranges; no range is stored in the file.
// - Loading the components of a header moves the read position past them. A mode-1 read of a
//   member header (DGN_MEMBER_HEADER_TYPES: 18, 19, 24, 27) attaches its members as stored (components.members); a
//   mode-0 read attaches nothing until dgn_load_components. Loading a SURF (18, 19) also
//   attaches the components of its boundaries' B-spline curve headers.
// - Type names are TELV_ names; types 18 and 19 are both TELV_SURF.
// - Linkage kind 1 is the element identifier (a user-data linkage of user id 0x7D2F whose data
//   is one 32-bit word); kind 2 is the fill-colour linkage (user id 0x0041, colour index in the
//   low byte of its fifth word); kind 3 the text attributes (user id 0x7E00, this library's own).
// - A region cell is a cell whose components are closed shapes (SHAPE, CPLXSHAPE, ELLIPSE, or a
//   closed B-spline curve), the first one solid and every other one a hole (hole bit set): the
//   form in which GDAL writes a polygon with holes.
// - A rotation matrix maps an element's own axes into the design: its columns are the element's
//   x, y and z axes (so its third column, not its third row, is an arc's normal). A stored
//   quaternion is the inverse rotation, as GDAL writes it: (w, -x, -y, -z) of the rotation,
//   each a fraction of 2^31 - 1.
//
// One input and one output file are open at a time; the library's state is global and used by
// one caller at a time. Status answers: 0 success; reading answers 3 at the end of the file, 4
// for a read error or an element this library cannot hold, 5 for a file that ends inside an
// element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// ---- Element buffers ----

constexpr std::size_t TELV_BYTES = 7920;
constexpr std::size_t TELV_ELEMENT = 1504; // where the element begins
constexpr std::size_t TELV_ROOM = TELV_BYTES - TELV_ELEMENT;

// The decoded header (both forms share the first three fields and the 16-bit words at 1532 to
// 1538; the range is decoded only in mode 0).
constexpr std::size_t TELV_LEVEL = 1504;      // u8: level bits 0-5, complex-member bit 0x80
constexpr std::size_t TELV_TYPE = 1505;       // u8: type bits 0-6, deleted bit 0x80
constexpr std::size_t TELV_WORDS = 1506;      // u16: words to follow
constexpr std::size_t TELV_RANGE = 1508;      // 6 x int32: low x, y, z, high x, y, z
constexpr std::size_t TELV_GROUP = 1532;      // u16: graphic group
constexpr std::size_t TELV_ATTR_INDEX = 1534; // u16: words from here to the linkages, as read
constexpr std::size_t TELV_PROPERTIES = 1536; // u16: class 0-3, 0x0800 linkages, 0x8000 hole
constexpr std::size_t TELV_SYMBOLOGY = 1538;  // u16: style 0-2, weight 3-7, colour 8-15
constexpr std::size_t TELV_DATA = 1540;

constexpr std::uint16_t TELV_PROP_LINKAGES = 0x0800;
constexpr std::uint16_t TELV_PROP_HOLE = 0x8000;

// Decoded data by type (offsets from the start of the buffer; "points" are int32 triples).
// LINE (3)
constexpr std::size_t TELV_LINE_START = 1540, TELV_LINE_END = 1552;
// LINESTRING (4), SHAPE (6), CURVE (11), BSPPOLE (21): int16 count, points from 1544
constexpr std::size_t TELV_VERTEX_COUNT = 1540, TELV_VERTICES = 1544;
// complex headers: CELL (2), TEXT_NODE (7), CPLXSTR (12), CPLXSHAPE (14), SURF (18, 19):
// u16 words of the description after this word; CPLXSTR, CPLXSHAPE, SURF, TEXT_NODE: u16 members
constexpr std::size_t TELV_TOTAL_LENGTH = 1540, TELV_MEMBER_COUNT = 1542;
// CELL (2): name (2 radix-50 words), class, levels (4 words), range low and high (points),
// transformation (9 int32, row order), origin (point)
constexpr std::size_t TELV_CELL_NAME = 1542, TELV_CELL_CLASS = 1546, TELV_CELL_LEVELS = 1548, TELV_CELL_RANGE = 1556,
                      TELV_CELL_MATRIX = 1580, TELV_CELL_ORIGIN = 1616;
// TEXT_NODE (7)
constexpr std::size_t TELV_NODE_NUMBER = 1544, TELV_NODE_MAX_LENGTH = 1546, TELV_NODE_USED = 1547,
                      TELV_NODE_FONT = 1548, TELV_NODE_JUST = 1549, TELV_NODE_SPACING = 1552,
                      TELV_NODE_LENGTH_MULT = 1556, TELV_NODE_HEIGHT_MULT = 1560, TELV_NODE_ROTATION = 1564,
                      TELV_NODE_ORIGIN = 1580;
// ELLIPSE (15), ARC (16): int32 start and sweep (an ELLIPSE decodes both as 0), doubles
// primary and secondary axis, 4 x int32 rotation, 3 doubles origin
constexpr std::size_t TELV_ARC_START = 1540, TELV_ARC_SWEEP = 1544, TELV_ELLIPSE_PRIMARY = 1552,
                      TELV_ELLIPSE_SECONDARY = 1560, TELV_ELLIPSE_ROTATION = 1568, TELV_ELLIPSE_ORIGIN = 1584;
// TEXT (17): u8 font, u8 justification, int32 length and height multipliers, 4 x int32
// rotation, origin (point), u8 character count, u8 enter-data fields, characters: count bytes,
// or in the 16-bit form the bytes 0xFE 0xFF and count 16-bit codes (little-endian)
constexpr std::size_t TELV_TEXT_FONT = 1540, TELV_TEXT_JUST = 1541, TELV_TEXT_LENGTH_MULT = 1544,
                      TELV_TEXT_HEIGHT_MULT = 1548, TELV_TEXT_ROTATION = 1552, TELV_TEXT_ORIGIN = 1568,
                      TELV_TEXT_COUNT = 1580, TELV_TEXT_FIELDS = 1581, TELV_TEXT_CHARS = 1582;
// SURF (18, 19): u8 surface type, u8 elements per boundary - 1; after loading: int16 boundary
// count, int32 rule count, int32 rules per section (the arrays are in components)
constexpr std::size_t TELV_SURF_TYPE = 1544, TELV_SURF_BOUNDARY_ELEMENTS = 1545, TELV_SURF_BOUNDARIES = 1548,
                      TELV_SURF_RULES = 1556, TELV_SURF_RULES_PER_SECTION = 1560;
// CONE (23)
constexpr std::size_t TELV_CONE_WORD = 1540, TELV_CONE_ROTATION = 1544, TELV_CONE_CENTRE1 = 1560,
                      TELV_CONE_RADIUS1 = 1584, TELV_CONE_CENTRE2 = 1592, TELV_CONE_RADIUS2 = 1616;
// BSPCURHDR (27) and BSPSURHDR (24): int32 description words after this word, u16 flags
// (bits 0-3 order - 2, 0x40 rational, 0x80 closed; high byte the curve type), counts
constexpr std::size_t TELV_BSP_DESCRIPTION = 1540, TELV_BSP_FLAGS = 1544, TELV_BSP_POLES = 1546, TELV_BSP_KNOTS = 1548,
                      TELV_BSP_RULES = 1550, TELV_BSP_V_FLAGS = 1552, TELV_BSP_V_POLES = 1554, TELV_BSP_V_KNOTS = 1556,
                      TELV_BSP_V_RULES = 1558, TELV_BSP_BOUNDARIES = 1560;
// BSPBOUNDARY (25): u16 boundary number, u16 count, (u, v) int32 pairs from 1544
constexpr std::size_t TELV_BOUNDARY_NUMBER = 1540, TELV_BOUNDARY_COUNT = 1542, TELV_BOUNDARY_POINTS = 1544;
// BSPKNOT (26), BSPWEIGHT (28): int32 fractions of 2^31 - 1 from 1540, TelvPrivate::values many
constexpr std::size_t TELV_VALUES = 1540;
// DIMENSION (33): the stored layout, with native integers and doubles at: double 1544; u16
// 1560; int32 1564, 1568, 1580 to 1600 (six), 1608, 1624, rotation 1628 (4 x int32); point
// records of 20 bytes from 1644 (int32 x, y, z, text offset), as many as the u8 at 1557
constexpr std::size_t TELV_DIM_TYPE = 1555, TELV_DIM_POINT_COUNT = 1557, TELV_DIM_ROTATION = 1628,
                      TELV_DIM_POINTS = 1644, TELV_DIM_POINT_BYTES = 20;

struct TelvElement;

// A boundary of a B-spline surface: count (u, v) pairs of int32 fractions.
struct TelvBoundary {
    std::int16_t count;
    std::int32_t *pairs;
};

// A rule element of a SURF and the section (the boundary before it) it belongs to.
struct TelvSurfRule {
    std::int32_t section;
    TelvElement *element;
};

// What a header carries once its components are loaded or attached. Arrays that dgnfile loads
// it also releases (dgn_release_components); a caller that attaches arrays for writing
// allocates them with new[] (and boundaries and members with new) and hands them over.
struct TelvComponents {
    std::int32_t *poles;       // BSPCURHDR, BSPSURHDR: points (row after row for a surface)
    std::int32_t *knots;       // BSPCURHDR; BSPSURHDR: u knots then v knots
    std::int32_t *weights;     // one per pole, rational only
    TelvBoundary **boundaries; // BSPSURHDR: boundaryCount of them
    std::int32_t boundaryCount;
    TelvElement **boundaryElements; // SURF: boundary after boundary, each its elements long
    TelvSurfRule *rules;            // SURF: its rule count of them
    TelvElement **members;          // members in file order (SURF, complex headers, mode 1)
    std::int32_t memberCount;
};

constexpr std::uint32_t TELV_FORM_DECODED = 0; // mode 0, and every buffer a caller fills
constexpr std::uint32_t TELV_FORM_STORED = 1;  // mode 1

// dgnfile's bytes of a buffer. Callers read components; the rest is the library's.
struct TelvPrivate {
    std::uint32_t form;
    std::uint32_t position;    // where the element was read, or 0xFFFFFFFF
    std::uint32_t storedBytes; // its size in the file, or 0
    std::uint32_t values;      // decoded knots or weights of a BSPKNOT or BSPWEIGHT element
    std::uint16_t fillerBytes; // bytes behind the data before the linkages
    std::uint16_t linkageBytes;
    std::uint8_t keepAttrIndex; // write TELV_ATTR_INDEX back as it was read
    std::uint8_t reserved[7];
    TelvComponents components;
    std::uint8_t tail[1280]; // the filler, then the linkages, as stored
};
static_assert(sizeof(TelvPrivate) <= TELV_ELEMENT);

struct TelvElement {
    TelvPrivate lib;
    std::uint8_t spare[TELV_ELEMENT - sizeof(TelvPrivate)];
    std::uint8_t element[TELV_ROOM];
};
static_assert(sizeof(TelvElement) == TELV_BYTES);

// A field at a byte offset of the buffer (TELV_ constants), copied so that no alignment or
// aliasing rule is broken.
template <class T>
T telv_get(const TelvElement *e, std::size_t offset) {
    T v;
    std::memcpy(&v, reinterpret_cast<const std::uint8_t *>(e) + offset, sizeof v);
    return v;
}
template <class T>
void telv_put(TelvElement *e, std::size_t offset, T v) {
    std::memcpy(reinterpret_cast<std::uint8_t *>(e) + offset, &v, sizeof v);
}
inline int telv_type(const TelvElement *e) { return telv_get<std::uint8_t>(e, TELV_TYPE) & 0x7F; }
inline int telv_level(const TelvElement *e) { return telv_get<std::uint8_t>(e, TELV_LEVEL) & 0x3F; }

// ---- Kinds of element types ----

// The file's own setup (digitizer setup 8, the control element 9, level symbology 10, the
// application's view data 66): a copy leaves them to the seed and a reader makes no record of
// them.
constexpr int DGN_SETUP_TYPES[] = {8, 9, 10, 66};
// Headers that own their members (SURF 18 and 19, BSPSURHDR 24, BSPCURHDR 27): a mode-1 read
// attaches the members as stored, and the members go with the header.
constexpr int DGN_MEMBER_HEADER_TYPES[] = {18, 19, 24, 27};

template <std::size_t N>
constexpr bool dgn_type_in(const int (&types)[N], int type) {
    for (int t : types)
        if (t == type)
            return true;
    return false;
}
constexpr bool dgn_setup_type(int type) { return dgn_type_in(DGN_SETUP_TYPES, type); }
constexpr bool dgn_member_header_type(int type) { return dgn_type_in(DGN_MEMBER_HEADER_TYPES, type); }

// ---- The header block ----

constexpr std::size_t DGN_HEADER_BYTES = 3728;
constexpr std::size_t DGN_HDR_CONTROL = 0; // the stored control element, 1,536 bytes
constexpr std::size_t DGN_HDR_CONTROL_BYTES = 1536;
constexpr std::size_t DGN_HDR_SUBUNITS = 1556;     // int32 sub units per master unit
constexpr std::size_t DGN_HDR_UORS = 1560;         // int32 positional units per sub unit
constexpr std::size_t DGN_HDR_MASTER_NAME = 1564;  // 2 characters
constexpr std::size_t DGN_HDR_SUB_NAME = 1566;     // 2 characters
constexpr std::size_t DGN_HDR_RANGE = 1568;        // 6 x int32, the design range
constexpr std::size_t DGN_HDR_ORIGIN = 1592;       // 3 doubles, global origin, design units
constexpr std::size_t DGN_HDR_DESIGN_RANGE = 2672; // 6 x int32, the same design range
constexpr std::size_t DGN_HDR_DIMENSION = 3632;    // u32: 0 a 2D file, 1 a 3D file

struct DgnHeader {
    std::uint8_t bytes[DGN_HEADER_BYTES];
};

template <class T>
T dgn_header_get(const DgnHeader *h, std::size_t offset) {
    T v;
    std::memcpy(&v, h->bytes + offset, sizeof v);
    return v;
}
template <class T>
void dgn_header_put(DgnHeader *h, std::size_t offset, T v) {
    std::memcpy(h->bytes + offset, &v, sizeof v);
}

// ---- Files ----

// The directory that relative resource file names are read from.
void dgn_set_directory(const char *path);
// The font resource files: names separated by ";", each a text file of "number<TAB>name"
// lines that names the design file's fonts. Null or empty: none.
void dgn_set_resource_files(const char *text);

// The largest design file this library reads (its element positions are 32-bit).
constexpr unsigned long DGN_MAX_FILE_BYTES = 0x7FFFFFFF;

// Opens the input; 0, 1 when the file cannot be read or is no design file (its first element
// is not a control element of at least 1,264 bytes, an element with a header is too short to
// hold it, or its units are 0), or 2 when it does not fit (larger than DGN_MAX_FILE_BYTES, or
// no memory to hold it). The file is read by blocks and checked as they arrive: what is no
// design file is refused at its first wrong element, before the rest is read. Closes an input
// that was open.
int dgn_open_input(const char *path);
void dgn_close_input();
// Makes the output from the seed: every element of the seed (up to its end word) is copied,
// and the header block is filled from the seed's control element. 0, or 1 when the seed cannot
// be read or is no design file, 2 when the output cannot be created. The output is written by
// dgn_write_header_and_finish.
int dgn_create_output(const char *seed, const char *output, DgnHeader *header);
// Encodes the block into the output's control element (units, names, origin, dimension over
// the block's copy of the control element); the range is not stored. 0, or 1 without output.
int dgn_store_header(const DgnHeader *header);
// Stores the block, writes the output file with its end word and closes it. 0, or 1 without
// output, 2 when the file cannot be written.
int dgn_write_header_and_finish(const DgnHeader *header);
// Closes the input and drops an unfinished output; the fresh-number counters start again.
void dgn_end_work();

// The header blocks of the input and of the output; null when the file is not open.
const DgnHeader *dgn_input_header();
DgnHeader *dgn_output_header();

struct DgnFileControl {
    char masterUnits[3]; // as stored, zero-terminated
    char subUnits[3];
    std::int32_t subunitsPerMaster;
    std::int32_t uorsPerSubunit;
};
// The input's units; 0, or 1 without input.
int dgn_file_control(DgnFileControl *out);
// A unit name as the unit tables compare it: ASCII letters upper-cased, zeros and trailing
// blanks removed ("m\0" gives "M"). In place.
void dgn_normalize_unit_name(char *name);

// Elements of the input, all types counted; 0 without input.
int dgn_element_count();
// Distinct non-zero graphic groups of the input's elements, and for each its number and its
// elements, in ascending order of the numbers; arrays of at least the group count.
int dgn_graphic_group_count();
void dgn_graphic_groups(std::int16_t *numbers, std::int32_t *member_counts);

// 2 for a 2D file, 3 for a 3D file; 0 when the file is not open.
int dgn_input_dimension();
int dgn_output_dimension();
// Positional units per master unit (a whole number); 0 when the file is not open.
double dgn_input_uors();
double dgn_output_uors();

// Bit c of the filter lets elements of class c (bits 0-3 of the properties word) be read;
// elements of types 8, 9 and of other classes are skipped by dgn_read_element. The filter is
// every class until set; 0 is refused (answer 1).
int dgn_set_graphics_filter(int filter);

// One more than the largest element identifier (kind 1 linkage) of the input and of the
// numbers given before; one more than the largest graphic group or text node number read or
// written so far.
std::uint32_t dgn_new_element_id();
std::uint16_t dgn_new_graphic_group();
std::uint16_t dgn_new_text_node();

// ---- Reading ----

// Reads the next element of the input into the buffer (mode 0 decoded, 1 as stored), clearing
// it first (a mode-1 read of a type 18, 19, 24 or 27 header also attaches its members). 0, 3
// at the end, 4 on a read error or an element that does not fit, 5 when the file ends inside
// an element; 4 without input or with another mode.
int dgn_read_element(TelvElement *buffer, int mode);
// The place of the next element, to give back to dgn_restore_position.
long dgn_read_position();
void dgn_rewind();
void dgn_restore_position(long position);
// "TELV_LINE" and the like; both forms; never null.
const char *dgn_type_name(const TelvElement *element);

// Reads the components that follow a header read in mode 0 (a copy of it will do) and
// attaches them: BSPCURHDR poles, knots and weights (the arrays as long as the header's counts
// ask, missing values 0); BSPSURHDR poles, knots, weights and boundaries; SURF members,
// boundary elements and rules, setting the counts at 1548, 1556 and 1560; other complex
// headers their members. Status as dgn_read_element; 4 for a header of another type.
int dgn_load_components(TelvElement *header);
// Frees what is attached to the buffer (members' own components too) and clears the pointers.
void dgn_release_components(TelvElement *header);

// ---- Writing ----

// Appends the element to the output; mode 0 encodes a decoded buffer (words to follow and the
// linkage index are computed), mode 1 writes a stored one as it is. 0; 1 without output or
// with a buffer of the other form; 2 when the element cannot be encoded.
int dgn_write_element(const TelvElement *element, int mode);
// The header and what is attached to it: mode 1 its stored members; mode 0 a BSPCURHDR's knot,
// pole and weight elements made from its arrays, a BSPSURHDR's knot, pole rows, weight rows and
// boundaries, another header's members; the description length (and member count) of a mode-0
// header is set from what is written. Status as dgn_write_element.
int dgn_write_complex_element(TelvElement *header, int mode);

// Ranges are 6 x int32, low x, y, z then high x, y, z.
void dgn_empty_range(std::int32_t range[6]);
void dgn_enlarge_range(const std::int32_t range[6], std::int32_t target[6]);
// The range of count points (int32 triples); an empty range for none.
void dgn_range_of_points(int count, const std::int32_t *points, std::int32_t range[6]);

// ---- Values ----

// Design-file points of the input (int32 triples, or design-unit doubles) into master units:
// (design - global origin; a 2D file's z origin is taken as 0) / positional units per master
// unit, then mapped through the 4x4
// row-order matrix when one is given (rows times the column (x, y, z, 1)). Without input the
// points are copied.
void dgn_points_to_master(int count, const std::int32_t *points, const double *matrix, double *out);
void dgn_doubles_to_master(int count, const double *points, const double *matrix, double *out);
// Master-unit points into the output's design units: rounded to the nearest integer and held
// to the int32 range, or kept as doubles.
void dgn_points_to_design(int count, const double *points, std::int32_t *out);
void dgn_doubles_to_design(int count, const double *points, double *out);

// Rotation matrices in row order (see the decisions above).
void dgn_matrix_from_quaternion(const std::int32_t quaternion[4], double matrix[3][3]);
// An angle in 1/360,000 degree about z.
void dgn_matrix_from_angle(std::int32_t angle, double matrix[3][3]);
void dgn_quaternion_from_matrix(const double matrix[3][3], std::int32_t quaternion[4]);

// The first data word of the element's linkage of the kind: kind 1 the element identifier,
// kind 2 the fill colour index. 0 found, 1 not.
int dgn_find_linkage(const TelvElement *element, int kind, std::uint32_t *value);
// 1 when this library reads and writes linkages of the kind (1, 2 and 3), else 0.
int dgn_linkage_query(int kind);
// Sets the element's fill colour (kind 2; a decoded buffer only): 0, or 1 when the element
// cannot carry it.
int dgn_add_fill_color(TelvElement *element, int kind, int color_index);
// Mode 1: the symbology word that applies to the element; this library applies no level
// symbology, so it is the element's own word. 0 given; 1 for another mode.
int dgn_symbology_word(const TelvElement *element, int mode, std::uint16_t *word);
// The input's colour table, entries as stored (entry 0 is colour 255, entry c + 1 colour c);
// 0 given, 1 when the input has none.
int dgn_color_table(std::uint8_t red[256], std::uint8_t green[256], std::uint8_t blue[256]);
// The colour index (0 to 255) of the output's colour table nearest to the colour; 0 found,
// 1 when the output has no colour table (the index is then 0).
int dgn_nearest_color(int red, int green, int blue, int *index);

struct TextAttributes {
    std::uint32_t flags; // 0x01 spacing, 0x04 style, 0x08 slant, 0x10, 0x20 run flags, 0x40
    std::int32_t slant;  // 1/360,000 degree
    double spacing;      // extra character spacing, master units
};
// The text attributes of a TEXT element (zero when it has none); 0, or 1 for no element.
int dgn_text_attributes(const TelvElement *element, TextAttributes *out);
// Mode 3 sets all of them (a linkage of kind 3); 0, or 1 for another mode or an element that
// cannot carry them.
int dgn_write_text_attributes(TelvElement *element, const TextAttributes *attributes, int mode);
// The name of a font number from the resource files: 0 and the name (at most size - 1
// characters), or 1 when no file names it.
int dgn_font_name(int number, char *name, int size);
// The number of a font name (exact compare), 0 when no file names it.
int dgn_font_number(const char *name);

// Words the element takes in a file of that dimension (words to follow + 2), or 0 when it
// cannot be encoded.
int dgn_element_words(const TelvElement *element, int dimension);
// count radix-50 words into 3 x count characters and a terminating zero.
void dgn_radix50_to_text(const std::uint16_t *words, int count, char *text);

// Whether the cell element (read from the input) is a region cell; 1 and its number of
// components, else 0. The input's read position does not move.
int dgn_region_cell(const TelvElement *cell, int *components);
// The point numbered by bits 16-23 of word2 of the input element whose identifier (kind 1) is
// the one given: 0 and its design-file coordinates, 1 when there is no such element or point.
// word1 (the association's kind) is not read.
int dgn_associated_point(std::uint32_t element_id, std::int32_t word1, std::int32_t word2, std::int32_t point[3]);
// The rotation of a DIMENSION element: an angle in a 2D input, a quaternion in a 3D one.
void dgn_dimension_matrix(const TelvElement *element, double matrix[3][3]);
