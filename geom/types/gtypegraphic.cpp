// HGetGType3dFrom3dGeomGraphic and HFreeAllGType3d: a graphic's geometry as one GType record,
// and its release (gtype_exports.h).
#include "geom/gtypefree/gtypefree.h"
#include "geom/types/gtype_exports.h"
#include "geom/types/gtypebase.h"

namespace {

// The kinds a record carries here (a polymesh has no place in a GType).
bool record_kind(GTypeKind kind) {
    switch (kind) {
    case GTypeKind::GLine:
    case GTypeKind::GLineString:
    case GTypeKind::GComplexString:
    case GTypeKind::GPlane:
    case GTypeKind::GEllipse:
    case GTypeKind::GArc:
    case GTypeKind::GCone:
    case GTypeKind::GBspSurface:
    case GTypeKind::GBspCurve:
    case GTypeKind::GSphere:
    case GTypeKind::GTorus:
    case GTypeKind::GProjection:
    case GTypeKind::GRevolution:
    case GTypeKind::GRuled:
    case GTypeKind::GPoint: return true;
    default: return false;
    }
}

// Stores the reference's kind in the record and, for a kind a record carries, moves the
// geometry into it (the reference then names none); E_INVALIDARG leaves the geometry.
HRESULT CopyGeomRefToRecord(GType *record, GeomRef *ref) {
    record->kind = ref->kind;
    if (!record_kind(ref->kind))
        return E_INVALIDARG;
    record->geometry = ref->geometry;
    ref->geometry = nullptr;
    return S_OK;
}

// The handed-out geometries and styles, released whatever became of them: geometry that no
// record took is released too.
struct handed_out {
    ULONG capacity = 0;
    GeomRef **refs = nullptr;
    IZStyle **styles = nullptr;

    ~handed_out() {
        for (ULONG i = 0; refs && i < capacity; ++i) {
            if (!refs[i])
                continue;
            int ignored;
            if (refs[i]->geometry)
                cl_free_geom(refs[i], &ignored);
            c2d_free(refs[i]);
        }
        for (ULONG i = 0; styles && i < capacity; ++i)
            if (styles[i])
                styles[i]->Release();
        c2d_free(refs);
        c2d_free(styles);
    }
};

// The group of count members. The header goes into the record first and counts only the
// members made, so a record left by a failure is whole.
HRESULT make_group(GType *record, const handed_out &given, ULONG count) {
    record->kind = GTypeKind::GGroup;
    auto *header = static_cast<GGroupHeader *>(c2d_alloc(sizeof(GGroupHeader)));
    if (!header)
        return E_OUTOFMEMORY;
    header->memberFormat = GGROUP_MEMBERS_3D;
    record->geometry = header;
    header->members = static_cast<GType **>(c2d_alloc(count * sizeof(GType *)));
    if (!header->members)
        return E_OUTOFMEMORY;
    header->memberCapacity = count;
    for (ULONG i = 0; i < count; ++i) {
        GType *member = static_cast<GType *>(c2d_alloc(sizeof(GType)));
        if (!member)
            return E_OUTOFMEMORY;
        header->members[i] = member;
        header->memberCount = i + 1;
        if (!given.refs[i])
            return E_FAIL;
        HRESULT hr = CopyGeomRefToRecord(member, given.refs[i]);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

} // namespace

COM_EXPORT HRESULT HGetGType3dFrom3dGeomGraphic(IUnknown *graphic, GType *record) {
    if (!gtype_usable(graphic) || !gtype_usable(record))
        return E_INVALIDARG;
    com_ptr<IZGeometryProvider> provider;
    if (FAILED(graphic->QueryInterface(IID_IZGeometryProvider, provider.put_void())) || !provider)
        return S_FALSE;
    constexpr DWORD flags = GTYPE_GEOMETRIES | GTYPE_STYLES;
    ULONG count = 0;
    HRESULT hr = provider->GetGeometries(&count, nullptr, flags, nullptr);
    if (FAILED(hr))
        return hr;
    if (count == 0)
        return E_FAIL;
    handed_out given;
    given.refs = static_cast<GeomRef **>(c2d_alloc(count * sizeof(GeomRef *)));
    given.styles = static_cast<IZStyle **>(c2d_alloc(count * sizeof(IZStyle *)));
    if (!given.refs || !given.styles)
        return E_OUTOFMEMORY;
    given.capacity = count;
    ULONG made = count;
    hr = provider->GetGeometries(&made, given.refs, flags, given.styles);
    if (FAILED(hr))
        return hr;
    made = made < count ? made : count; // never past the arrays
    if (made == 0)
        return E_FAIL;
    if (made == 1)
        return given.refs[0] ? CopyGeomRefToRecord(record, given.refs[0]) : E_FAIL;
    return make_group(record, given, made);
}

COM_EXPORT HRESULT HFreeAllGType3d(GType *record) {
    if (!gtype_usable(record))
        return E_INVALIDARG;
    GTypeFree(record);
    return S_OK;
}
