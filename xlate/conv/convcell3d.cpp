// dgnconv3's cell entry point (convcell.h).
#include "xlate/conv/convcell.h"

CONV_EXPORT int GC_TELV_CELLToGGroup(void *input, void *transform, int *count, void *array) {
    return conv_read_cell(CONV_FORMAT_3D, input, transform, count, array);
}
