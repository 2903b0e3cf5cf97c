// The record header of the converters' 3D records, the symbology of elements and records both
// ways, and the rotation stored in an element.
//
//   conv_make_record          a new GType of an accepted kind with the element's header
//   conv_make_record_2d       the same for a GType2d
//   conv_fill_symbology       the record's symbology from the element
//   conv_color_of_index       a colour index through the input's colour table
//   conv_element_symbology    the record's symbology into an element being written
//   conv_write_level          the level bits a record's level is written as
//   conv_rotation_transform   the transform of an element's four rotation words
//   conv_transform_from_matrix   a rotation transform from a 3x3 matrix
#pragma once

#include "geom/gtypefree/gtype.h"
#include "platform/dgnfile/dgnfile.h"

#include <cstdint>

// A new record holding the geometry, numbered by the library's counter, with the element's
// identifier (its kind-1 linkage, or 0), level, hole flag and symbology: 1, for the kinds 3,
// 4, 12, 14, 15, 16, 23, 24, 27, 31, 32, 33, 40 and 117. Any other kind (or no memory): 0 and
// a null record; the geometry stays the caller's.
int conv_make_record(GTypeKind kind, void *geometry, const TelvElement *element, GType **out);
// The same header on a 2D record, for the kinds 103, 104, 112, 115, 116, 117, 127, 140 and 233.
int conv_make_record_2d(GTypeKind kind, void *geometry, const TelvElement *element, GType2d **out);

// All 56 bytes: line style code, colour, weight, the fill colour of a kind-2 linkage, code 13.
void conv_fill_symbology(const TelvElement *element, GSymbology *out);
// 0x00BBGGRR of index c: entry c + 1 of the input's colour table, entry 0 for 255; 0 when the
// input has no colour table.
void conv_color_of_index(int index, std::uint32_t *color);
// Colour, weight and style into the element's symbology word (the nearest colours of the
// output's table), and a fill-colour linkage when the record has a fill colour.
void conv_element_symbology(const GSymbology *symbology, TelvElement *element);
// The six level bits of an element written from a record: levels 0 to 63 as they are, higher
// ones modulo 63 (64 gives 1), so a level read from a file is written back unchanged.
std::uint8_t conv_write_level(std::uint32_t level);

// In a 2D input the first word is an angle in 1/360,000 degree; in a 3D input the four are a
// quaternion. 1 and the transform, or 0 for the zero quaternion (no rotation).
int conv_rotation_transform(const std::int32_t words[4], Transform3d *out);
// The transform whose matrix has the given matrix's columns, origin 0 and scale 1; 1.
int conv_transform_from_matrix(const double matrix[3][3], Transform3d *out);
