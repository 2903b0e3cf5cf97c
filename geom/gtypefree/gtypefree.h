// The geometry-record free routines, compiled into every deliverable that receives records.
//
//   GTypeFree               a GType record and everything it owns
//   GType2dFree             a GType2d record and everything it owns
//   GFreeGeometry3dCurve    heap parts of a 3D curve geometry (kinds 4, 12, 27)
//   GFreeGeometry3dSurface  heap parts of a 3D surface geometry (14, 23, 24, 29 to 33, 50)
//   GFreeGeometry2d         heap parts of a 2D geometry (104, 112, 127)
//   GFreeMember             the referenced geometry's parts and block (not the GeomRef)
//   GFreeText               runs, list blocks and the attached record of a text geometry
//   GFreeTextRun            what one text run entry owns
//   GFreeSymbolDefinition   buffers and members of a symbol definition
//   GFreeSymbolInstance     the three buffers of a symbol instance
//   GFreeBuffer             the buffer of a holder, whose pointer is cleared
//
// None returns a value or reports failure; releasing null does nothing. Every block goes to
// c2d_free, which is the runtime's delete. The geometry blocks themselves are released by the
// two top-level routines; the others release only what the geometry owns. Geometry of a kind
// these routines do not know (25, 125, 199, unlisted codes) is left alone.
#pragma once

#include "geom/gtypefree/gtype.h"

void GTypeFree(GType *rec);
void GType2dFree(GType2d *rec);
void GFreeGeometry3dCurve(GTypeKind kind, void *geometry);
void GFreeGeometry3dSurface(GTypeKind kind, void *geometry);
void GFreeGeometry2d(GTypeKind kind, void *geometry);
void GFreeMember(GeomRef *ref);
void GFreeText(GTextBox *text);
void GFreeTextRun(GTextRunEntry *run);
void GFreeSymbolDefinition(GSymbolDefinition *def);
void GFreeSymbolInstance(GSymbolInstance *inst);
void GFreeBuffer(GTextHolder *holder);
