// The geometry type classes (gtypeobj.h): their class table, the relationship filter and the
// identifiers they refuse.
#include "geom/types/gtypeobj.h"

// Both 1 and 0 pass SUCCEEDED, so a caller has to compare the value to tell them apart. The loop
// accepts the geometry interface of every listed kind because one filter serves all the classes.
HRESULT gtype_interface_filter(REFIID iid) {
    if (iid == IID_IZGraphic || iid == IID_IZGeometry || iid == IID_IZGeometryProvider || iid == IID_IZGraphicOps)
        return 1;
    if (iid == IID_IZStyleHolder)
        return 0;
    for (const gtype_kind_ids &ids : gtype_kinds)
        if (iid == ids.geometry)
            return 0;
    return E_FAIL;
}

// QueryInterface asks this after its own parts and before the extension, so an extension cannot
// answer for another kind: a line object asked for the arc's geometry interface ends with
// E_NOINTERFACE.
bool gtype_refused(REFIID iid, REFIID own_geometry) {
    if (iid == IID_IZGeometryFamilyReserved || iid == IID_IZOwner || iid == IID_IZSemanticHolder ||
        iid == IID_IZFrameworkReserved)
        return true;
    for (const gtype_kind_ids &ids : gtype_kinds)
        if (iid == ids.geometry && iid != own_geometry)
            return true;
    return false;
}

// GTYPE_CLASS(Arc) pairs CLSID_ZGTypeArc with the factory of ZGType<GTypeKind::GArc>.
#define GTYPE_CLASS(Kind)                                                                                              \
    { CLSID_ZGType##Kind, com_factory_of<ZGType<GTypeKind::G##Kind>> }

const com_class_entry gtype_object_classes[16] = {
    GTYPE_CLASS(Point),      GTYPE_CLASS(Line),       GTYPE_CLASS(LineString),    GTYPE_CLASS(Ellipse),
    GTYPE_CLASS(Arc),        GTYPE_CLASS(BspCurve),   GTYPE_CLASS(ComplexString), GTYPE_CLASS(Plane),
    GTYPE_CLASS(Cone),       GTYPE_CLASS(BspSurface), GTYPE_CLASS(Sphere),        GTYPE_CLASS(Torus),
    GTYPE_CLASS(Projection), GTYPE_CLASS(Revolution), GTYPE_CLASS(Ruled),         GTYPE_CLASS(Polymesh),
};
