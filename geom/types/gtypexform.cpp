// The transformed geometry adapter classes (gtypexform.h): their class table.
#include "geom/types/gtypexform.h"

// Pastes one kind name into both halves of an entry, so identifier and adapter class cannot
// disagree: Arc gives CLSID_ZGTypeXformedArc and ZGTypeXformed<GTypeKind::GArc>.
#define GTYPE_XFORMED_CLASS(Kind)                                                                                      \
    { CLSID_ZGTypeXformed##Kind, com_factory_of<ZGTypeXformed<GTypeKind::G##Kind>> }

// DllGetClassObject searches this table only when gtype_object_classes yields E_FAIL. The bound is
// repeated in the header, so both must change together.
const com_class_entry gtype_xformed_classes[16] = {
    GTYPE_XFORMED_CLASS(Point),         GTYPE_XFORMED_CLASS(Line),       GTYPE_XFORMED_CLASS(LineString),
    GTYPE_XFORMED_CLASS(Ellipse),       GTYPE_XFORMED_CLASS(Arc),        GTYPE_XFORMED_CLASS(BspCurve),
    GTYPE_XFORMED_CLASS(ComplexString), GTYPE_XFORMED_CLASS(Plane),      GTYPE_XFORMED_CLASS(Cone),
    GTYPE_XFORMED_CLASS(BspSurface),    GTYPE_XFORMED_CLASS(Sphere),     GTYPE_XFORMED_CLASS(Torus),
    GTYPE_XFORMED_CLASS(Projection),    GTYPE_XFORMED_CLASS(Revolution), GTYPE_XFORMED_CLASS(Ruled),
    GTYPE_XFORMED_CLASS(Polymesh),
};
