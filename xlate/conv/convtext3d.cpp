// dgnconv3's text entry points (convtext.h).
#include "xlate/conv/convtext.h"

// Exports the text converters of the 3D library: the two readers and the writer hand their
// arguments unchanged to shared bodies, and conv_text_3d makes those bodies follow the 3D rules.
CONV_EXPORT int GC_TELV_TEXTToGTextBox(void *input, void *transform, int *count, void *array) {
    return conv_read_text(conv_text_3d, input, transform, count, array);
}

CONV_EXPORT int GC_TELV_TEXT_NODEToGTextBox(void *input, void *transform, int *count, void *array) {
    return conv_read_text_node(conv_text_3d, input, transform, count, array);
}

CONV_EXPORT int GC_GTextBoxToTELVtext(void *input, void *placement, int *count, void *array) {
    return conv_write_text(conv_text_3d, input, placement, count, array);
}
