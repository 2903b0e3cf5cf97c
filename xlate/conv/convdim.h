// The dimension reader of the 2D converter library, and the dimension style and text block it
// fills from a DIMENSION element.
//
//   GC_TELV_DIMENSIONToGDimension    a DIMENSION element into GDimension records
//   conv_dimension_kind_code         the kind code of the element's dimension type
//   conv_fill_dimension_text_block   the text block of a GDimension
//   conv_fill_dimension_style        the dimension style a GDimension points to
//   conv_dimension_format_map        the code of a format byte
//
// A linear element of n points gives n - 1 dimensions, an angular one n - 2, a radial one a
// single dimension; each is a GType2d of kind 233 whose geometry is a GDimension (gtype.h).
// Every family resolves an associated point through dgnfile and converts its points to master
// units as dgnfile converts every other element's points; a point whose association cannot be
// resolved stays (0, 0, 0) and keeps its flag and identifier.
#pragma once

#include "geom/gtypefree/gtype.h"
#include "platform/dgnfile/dgnfile.h"
#include "xlate/conv/convcore.h"

#include <cstdint>

// The read entry point (the transformation is not used): 1 and one record per dimension made,
// packed, with message 4 (and message 9 when a dimension gave no record); 0 for no element,
// and message 31 for a dimension type no family reads.
CONV_EXPORT int GC_TELV_DIMENSIONToGDimension(void *input, void *transform, int *count, void *array);

// 1 for the linear types 1, 2, 3, 15; 3 for 5, 7, 9, 50, 51; 6 for 6 and 8 (7 with bit 0 of
// the flag word); 2 for 11, 17; 4 for 12, 18; 5 for 13, 14; 0 for any other type.
int conv_dimension_kind_code(const TelvElement *element);
// Fills the GDIMENSION_TEXT_BLOCK_BYTES block for the kind code; 1.
int conv_fill_dimension_text_block(const TelvElement *element, int kind_code, std::uint8_t *block);
// Fills the GDIMENSION_STYLE_BYTES style for the style type (1 linear, the kind code for an
// angular dimension, 2 radial) and the dimension's index; s is master units per design unit.
// 1, or 0 for a null style.
int conv_fill_dimension_style(const TelvElement *element, int style_type, int index, double s, void *style);
// 0 -> 1; 1, 129 -> 2; 2, 130 -> 3; 4, 132 -> 4; 8, 136 -> 5; 16, 144 -> 6; 32, 160 -> 7;
// 192 -> 8; 128 -> 9; anything else 0.
int conv_dimension_format_map(int format_byte);
