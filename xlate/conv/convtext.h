// The text converters of both converter libraries: TEXT and TEXT_NODE elements into text
// records (kind 117, a GTextBox), and text records back into TEXT and TEXT_NODE elements.
//
//   GC_TELV_TEXTToGTextBox        one TEXT into one record of one run
//   GC_TELV_TEXT_NODEToGTextBox   a TEXT_NODE and the TEXT lines after it into one run whose
//                                 lines are joined by line feeds
//   GC_GTextBoxToTELVtext         a text record into a TEXT, or a TEXT_NODE and its TEXTs,
//                                 and the attached record's elements under one graphic group
//   ConvTextBuild, conv_text_3d, conv_text_2d   what differs between the 3D and the 2D library
//   conv_read_text, conv_read_text_node, conv_write_text   the bodies of the entry points
//   BuildTextBox, BuildTextElement                         one run each way
//
// The entry points have the shape of ConverterEntry (convcore.h); each library defines its
// own three over the bodies here with its ConvTextBuild. Sizes are stored as multipliers of
// 6/1000 design units.
//
// Decisions:
// - A mapped size is the length of its vector (rotated by the element's rotation) through the
//   linear part of the reader's transformation, signed as the size: the scale along the text's
//   own axes, whatever its rotation.
// - A run is written line by line: each line feed ends a TEXT, and more than one TEXT in all
//   makes a TEXT_NODE, so a node read as one run is written back as a node. Each further line
//   of a run lies one character height plus the line spacing below the one before.
// - A run's justification is written as the node code the readers map back to it; a code
//   outside that table is written as bottom left. The TEXT reader maps a TEXT's code back the
//   same way, so justification survives a write and a read.
// - The readers read both character forms of a TEXT: 8-bit codes, and 0xFE 0xFF followed by
//   16-bit codes, which the writer makes for codes above 255.
#pragma once

#include "geom/gtypefree/gtype.h"
#include "platform/dgnfile/dgnfile.h"
#include "xlate/conv/convcore.h"

#include <cstdint>
#include <string>

CONV_EXPORT int GC_TELV_TEXTToGTextBox(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_TEXT_NODEToGTextBox(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_GTextBoxToTELVtext(void *input, void *placement, int *count, void *array);

// The library's make record (the 3D build's conv_make_record, or the 2D build's own).
using ConvMakeRecord = int (*)(GTypeKind kind, void *geometry, const TelvElement *element, GType **out);

struct ConvTextBuild {
    bool flat;        // the 2D build: placement form 231, ranges without z
    int recordFormat; // CONV_FORMAT_2D or CONV_FORMAT_3D, for class names in messages
    ConvMakeRecord makeRecord;
};

// dgnconv3's: placement form 230, conv_make_record, class names of the 3D format; dgnconv's:
// placement form 231, conv_make_record_2d, class names of the 2D format.
extern const ConvTextBuild conv_text_3d;
extern const ConvTextBuild conv_text_2d;

int conv_read_text(const ConvTextBuild &build, void *input, void *transform, int *count, void *array);
int conv_read_text_node(const ConvTextBuild &build, void *input, void *transform, int *count, void *array);
int conv_write_text(const ConvTextBuild &build, void *input, void *placement, int *count, void *array);

// What BuildTextBox reads of a TEXT or a TEXT_NODE.
struct ConvTextFields {
    std::int32_t lengthMultiplier;
    std::int32_t heightMultiplier;
    int font;
    std::int32_t origin[3];
    std::int32_t rotation[4];
};

// Fills the zeroed box with one run of the characters placed and formatted from the fields
// (the element gives its attributes, symbology and type name): 1, or 0 after message 34 (no
// rotation) or 33 (no memory), or without a message for a 2D build's tilted baseline. What it
// allocated stays in the box for GFreeTextBox either way.
int BuildTextBox(const ConvTextBuild &build, const TelvElement *element, const ConvTextFields &fields,
                 const std::u16string &chars, const double *transform, GTextBox *box);

// Fills the buffer with the TEXT of line `line` (the count codes from chars) of the run,
// placed through the placement: 1, or 0 when the run cannot be written (no placement, another
// placement form, a run not to convert).
int BuildTextElement(const GTextRun *run, const GTextFormat *format, const Point3d *range_box,
                     const Transform3d *placement, const char16_t *chars, int count, int line, TelvElement *element);
