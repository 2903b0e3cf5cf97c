// The geometry root's common getter (autoroot.h).
#include "geom/auto/autoroot.h"

HRESULT root_kind_collection(REFCLSID collection, IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    com_ptr<IZApplication> application =
        com_ptr<IZApplication>::adopt(static_cast<IZApplication *>(ZGetApplicationObject(IID_IZApplication)));
    if (!application)
        return S_OK;
    com_ptr<IUnknown> view, owner;
    HRESULT hr = application->GetActiveView(view.put());
    if (FAILED(hr))
        return hr;
    com_ptr<IZView> shown;
    if (FAILED(hr = view.query(IID_IZView, &shown)))
        return hr;
    if (FAILED(hr = shown->GetGraphicsOwner(owner.put())))
        return hr;
    com_ptr<IZOwner> graphics;
    if (FAILED(hr = owner.query(IID_IZOwner, &graphics)))
        return hr;
    com_ptr<IUnknown> found;
    if (FAILED(hr = ZHelperGetExtension(collection, graphics.get(), found.put())))
        return hr;
    return found->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(out));
}
