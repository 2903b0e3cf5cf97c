// The graphic extensions' own operation (autoextension.h).
#include "geom/auto/autoextension.h"

HRESULT graphic_extension_style(IUnknown *graphic, IDispatch **out) {
    if (!out)
        return E_POINTER;
    com_ptr<IZStyleHolder> holder;
    HRESULT hr = graphic->QueryInterface(IID_IZStyleHolder, holder.put_void());
    if (FAILED(hr))
        return hr;
    void *style = nullptr;
    hr = holder->QueryInterface(DIID_ZStyle3dAuto, &style);
    if (FAILED(hr))
        return hr;
    *out = static_cast<IDispatch *>(style);
    return S_OK;
}
