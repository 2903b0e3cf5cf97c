// The geometry root's common getter (autoroot.h).
#include "geom/auto/autoroot.h"

HRESULT active_view_owner(IZApplication *application, com_ptr<IZOwner> *out) {
    com_ptr<IUnknown> view, owner;
    HRESULT hr = application->GetActiveView(view.put());
    if (FAILED(hr))
        return hr;
    com_ptr<IZView> shown;
    if (FAILED(hr = view.query(IID_IZView, &shown)))
        return hr;
    if (FAILED(hr = shown->GetGraphicsOwner(owner.put())))
        return hr;
    return owner.query(IID_IZOwner, out);
}

HRESULT root_kind_collection(REFCLSID collection, IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    com_ptr<IZApplication> application = com_ptr<IZApplication>::adopt(
        static_cast<IZApplication *>(ZGetApplicationObject(IID_IZApplication)));
    if (!application)
        return S_OK;
    com_ptr<IZOwner> graphics;
    HRESULT hr = active_view_owner(application.get(), &graphics);
    if (FAILED(hr))
        return hr;
    com_ptr<IUnknown> found;
    if (FAILED(hr = ZHelperGetExtension(collection, graphics.get(), found.put())))
        return hr;
    return found->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(out));
}
