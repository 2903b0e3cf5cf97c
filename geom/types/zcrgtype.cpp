// ZCreateGTypeCOM: a geometry type object from a kind code and a record (gtype_exports.h).
#include "geom/types/gtype_exports.h"
#include "geom/types/gtypekinds.h"
#include "geom/types/gtypebase.h"
#include "platform/framework/objfactory.h"

// The kind code picks the identifiers, the geometry identifier is written, then the object is
// created and its record set. With a null object the call stops after the identifier, so it can
// serve as a plain lookup; with a null record the new object stays as created.
COM_EXPORT HRESULT ZCreateGTypeCOM(IUnknown *outer, DWORD kind, const void *record, IID *geometryIid,
                                   IUnknown **object) {
    // Only the low byte selects the kind, so 0x103 means the same as 3.
    const gtype_kind_ids *ids = gtype_ids_of(static_cast<GTypeKind>(kind & 0xFF));
    if (!ids)
        return E_INVALIDARG;
    if (!geometryIid || IsBadWritePtr(geometryIid, sizeof *geometryIid))
        return E_INVALIDARG;
    *geometryIid = ids->geometry;
    if (!object)
        return S_OK;
    if (!gtype_usable(object) || (outer && !gtype_usable(outer)))
        return E_INVALIDARG;
    HRESULT hr = ZCoCreateInstance(ids->type_class, outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void **>(object), 1);
    if (FAILED(hr)) {
        gtype_report_failed_creation(ids->type_class, hr, "zcrgtype", 143);
        return hr;
    }
    if (!record)
        return S_OK;
    void *geometry = nullptr;
    hr = (*object)->QueryInterface(*geometryIid, &geometry);
    if (FAILED(hr))
        return hr;
    hr = gtype_set_record(ids->kind, geometry, record);
    // This gives back the reference of the query above; the caller's own reference is the one in
    // *object.
    static_cast<IUnknown *>(geometry)->Release();
    return hr;
}
