// What the Add methods and the geometry automation objects share (autogeom.h).
#include "geom/auto/autogeom.h"

#include "geom/auto/automodule.h"
#include "geom/types/gtype_exports.h"
#include "platform/framework/helper.h"
#include "platform/framework/objfactory.h"
#include "platform/geomlib/curvelib2d1.h"

#include <utility>

HRESULT auto_classify(GComplexString *list) {
    int status = CL_OK;
    cl_classify_closure(list, &status);
    if (status == CL_OK)
        cl_classify_planarity(list, &status);
    return auto_library(status);
}

HRESULT provided_geometry::take(IUnknown *graphic) {
    HRESULT hr = graphic->QueryInterface(IID_IZGeometryProvider, provider_.put_void());
    if (FAILED(hr))
        return hr;
    ULONG count = 0;
    if (FAILED(hr = provider_->GetGeometries(&count, &record_, GTYPE_GEOMETRIES, nullptr)))
        return hr;
    int status = CL_OK;
    cl_ref_from_provided(record_, &ref_, &status);
    return auto_library(status);
}

int provided_geometry::release() {
    int status = CL_OK;
    if (record_)
        cl_release_provided(record_, &status);
    record_ = nullptr;
    ref_ = GeomRef{};
    provider_.reset();
    return status;
}

namespace {

// The IDispatch of kind's graphic extension attached to graphic.
HRESULT extension_dispatch(const gtype_kind_ids &ids, IUnknown *graphic, com_ptr<IDispatch> *dispatch) {
    com_ptr<IUnknown> extension;
    HRESULT hr = ZHelperGetExtension(ids.extension, graphic, extension.put());
    return FAILED(hr) ? hr : extension.query(IID_IDispatch, dispatch);
}

} // namespace

HRESULT auto_new_graphic(GTypeKind kind, const void *record, const char *module, int line, com_ptr<IUnknown> *graphic,
                         com_ptr<IDispatch> *dispatch) {
    const gtype_kind_ids *ids = gtype_ids_of(kind);
    if (!ids)
        return E_INVALIDARG;
    com_ptr<IUnknown> made;
    HRESULT hr = ZCoCreateInstance(ids->type_class, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, made.put_void(), 1);
    if (FAILED(hr)) {
        auto_report_failed_creation(ids->type_class, hr, module, line);
        return hr;
    }
    void *face = nullptr;
    if (FAILED(hr = made->QueryInterface(ids->geometry, &face)))
        return hr;
    com_ptr<IUnknown> geometry = com_ptr<IUnknown>::adopt(static_cast<IUnknown *>(face));
    if (FAILED(hr = gtype_set_record(kind, face, record)))
        return hr;
    if (FAILED(hr = extension_dispatch(*ids, made.get(), dispatch)))
        return hr;
    if (graphic)
        *graphic = std::move(made);
    return S_OK;
}

HRESULT auto_hand_out(const GeomRef &curve, LONG *kind, com_ptr<IDispatch> *dispatch) {
    const gtype_kind_ids *ids = gtype_ids_of(curve.kind);
    if (!ids || !cl_is_curve_kind(curve.kind))
        return E_INVALIDARG;
    GeomRef copied{};
    int status = CL_OK;
    cl_copy_geom(&curve, &copied, &status);
    if (status != CL_OK)
        return E_FAIL;
    IID ignored{};
    com_ptr<IUnknown> made;
    HRESULT hr = ZCreateGTypeCOM(nullptr, DWORD(copied.kind), copied.geometry, &ignored, made.put());
    if (SUCCEEDED(hr)) {
        *kind = LONG(copied.kind);
        hr = extension_dispatch(*ids, made.get(), dispatch);
    }
    cl_free_geom(&copied, &status);
    return auto_released(hr, status);
}

HRESULT auto_take_curve(IUnknown *graphic, provided_geometry *provided, GeomRef **curve) {
    if (!graphic)
        return E_INVALIDARG;
    HRESULT hr = provided->take(graphic);
    if (FAILED(hr))
        return hr;
    if (!cl_is_curve_kind(provided->ref().kind))
        return E_INVALIDARG;
    auto *block = static_cast<GeomRef *>(c2d_alloc(sizeof(GeomRef)));
    if (!block)
        return E_OUTOFMEMORY;
    int status = CL_OK;
    cl_copy_geom(&provided->ref(), block, &status);
    if (status != CL_OK) {
        c2d_free(block);
        return E_FAIL;
    }
    *curve = block;
    return S_OK;
}

std::uint8_t auto_profile_normal_flag(GeomRef *profile, const Vector3d &direction, bool parallel) {
    GComplexString alone{profile, 1, 0, 0};
    Vector3d normal{};
    int status = CL_OK;
    cl_plane_normal(&alone, &normal, &status);
    if (status != CL_OK)
        return 0;
    Vector3d unit = la_unit(normal);
    return (parallel ? la_is_parallel(direction, unit) : la_is_perpendicular(direction, unit)) ? 1 : 0;
}
