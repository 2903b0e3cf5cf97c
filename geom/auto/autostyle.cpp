// Style assignment: HAddToStyle3d (shapeauto3d.h).
#include "geom/auto/shapeauto3d.h"

#include "geom/autokit/autokit.h"

// Joins a graphic to its style manager's current style for CLSID_ZStyle3d from both sides: the
// style first takes the graphic as a member, then the graphic is given the style. The first
// failing HRESULT ends the sequence.
COM_EXPORT HRESULT HAddToStyle3d(IUnknown *graphic) {
    if (!graphic)
        return E_INVALIDARG;
    com_ptr<IZStyleManager> manager;
    HRESULT hr = GetStyleManager(graphic, manager.put());
    if (FAILED(hr))
        return hr;
    com_ptr<IZStyle> style;
    if (FAILED(hr = manager->GetCurrentStyle(CLSID_ZStyle3d, style.put())))
        return hr;
    // A success code with no style still counts as failure, since the steps below need an object.
    if (!style)
        return E_FAIL;
    com_ptr<IZStyleMembers> members;
    if (FAILED(hr = style.query(IID_IZStyleMembers, &members)))
        return hr;
    if (FAILED(hr = members->AddMember(graphic)))
        return hr;
    com_ptr<IZStyleHolder> holder;
    if (FAILED(hr = graphic->QueryInterface(IID_IZStyleHolder, holder.put_void())))
        return hr;
    return holder->SetStyle(style.get());
}
