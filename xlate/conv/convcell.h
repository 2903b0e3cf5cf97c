// The cell reader of the converter libraries: a CELL element and its components into the
// components' records and a group named after the cell, or in the 3D library a region cell
// (an outline with its holes) into one plane.
//
//   GC_TELV_CELLToGGroup   the read entry point, each library's own (convcell3d.cpp,
//                          convcell2d.cpp)
//   conv_read_cell         its body, for the record format of the library
//   ReadRegionCell         a region cell's components as one GPlane (3D library)
#pragma once

#include "xlate/conv/convcore.h"
#include "xlate/conv/convframe.h"

// The components, converted through the entity map in file order (those that give nothing are
// passed over), followed by a GGroup over them: 1 and message 4 naming "GGroup"; when no group
// can be made, the components alone. 0 for no element, for a cell without converted
// components (no message), for a file that ends inside the cell (message 10, nothing handed
// out) or a read error (message 11). The 3D library reads a region cell with ReadRegionCell;
// the 2D library reads every cell in the group form.
CONV_EXPORT int GC_TELV_CELLToGGroup(void *input, void *transform, int *count, void *array);
int conv_read_cell(int format, void *input, void *transform, int *count, void *array);

// The `components` closed components that follow the cell as the boundaries of one GPlane
// (message 4 naming "GPlane"); the plane owns copies of its boundary curves, the components'
// records are released. A boundary that does not join (message 13 for a complex one), or a
// plane that cannot be made, gives the group form over the components' records instead. 0 for
// no cell, a zero count on a region cell, or a read error (no message).
int ReadRegionCell(ConvReadCall &call, const char *name, int components);
