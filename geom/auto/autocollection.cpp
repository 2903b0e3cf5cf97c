// What the sixteen typed collections share (autocollection.h): the collection slots over the
// helper kit, and the common road of the Add methods.
#include "geom/auto/autocollection.h"

#include "geom/auto/shapeauto3d.h"
#include "geom/autokit/autokit.h"
#include "geom/types/ginterfaces.h"
#include "platform/framework/objcore.h"

namespace {

// The source-module names that the kinds' failure reports carry.
constexpr const char *collection_modules[16] = {"chpoints", "chlines",  "chlnstrs", "chellips", "charcs",   "chbspcvs",
                                                "chcmpsts", "chplanes", "chcones",  "chbspsfs", "chsphers", "chtoruss",
                                                "chprojs",  "chrevols", "chruleds", "chpolyms"};

const CLSID &wanted_class(int kind) { return auto_kinds[kind].types->type_class; }

// The optional NoInsert flag: absent (VT_ERROR) is false; otherwise its VT_BOOL conversion,
// whose failure is the answer.
HRESULT no_insert_flag(const VARIANT *flag, bool *set) {
    *set = false;
    if (!flag || flag->vt == VT_ERROR)
        return S_OK;
    VARIANT converted;
    VariantInit(&converted);
    HRESULT hr = VariantChangeType(&converted, flag, 0, VT_BOOL);
    if (SUCCEEDED(hr))
        *set = converted.boolVal != 0;
    VariantClear(&converted);
    return hr;
}

// Places the new graphic: into the container with the current 3D style, or under the active
// document's default owner without a style.
HRESULT place_graphic(IUnknown *container, IUnknown *graphic, IDispatch *dispatch) {
    if (!container)
        return InsertGraphicIntoOwner(graphic);
    com_ptr<IZExtension> extension;
    HRESULT hr = dispatch->QueryInterface(IID_IZExtension, extension.put_void());
    if (FAILED(hr))
        return hr;
    hr = extension->PutIntoOwner(container);
    if (FAILED(hr))
        return hr;
    return HAddToStyle3d(graphic);
}

// Places the new graphic unless no_insert is true, and announces it with recompute.
HRESULT place_new_graphic(IUnknown *container, IUnknown *graphic, IDispatch *dispatch, const VARIANT *no_insert) {
    bool stay_out = false;
    HRESULT hr = no_insert_flag(no_insert, &stay_out);
    if (FAILED(hr) || stay_out)
        return hr;
    if (FAILED(hr = place_graphic(container, graphic, dispatch)))
        return hr;
    return NotifyObjectAdded(graphic, 1);
}

} // namespace

HRESULT collection_application(IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = static_cast<IDispatch *>(ZGetApplicationObject(IID_IDispatch));
    return S_OK;
}

HRESULT collection_count(IUnknown *container, int kind, LONG *count) {
    return CollectionCount(container, wanted_class(kind), count);
}

HRESULT collection_parent(IUnknown *container, IDispatch **out) { return ZGetDispatchPointer(container, out); }

HRESULT collection_item(IUnknown *container, int kind, VARIANT index, IDispatch **out) {
    return CollectionItem(container, wanted_class(kind), index, out);
}

HRESULT collection_new_enum(IUnknown *container, int kind, IUnknown **out) {
    return CollectionNewEnum(container, MemberClassFilter, wanted_class(kind), out);
}

HRESULT collection_add(IUnknown *container, int kind, const void *record, const VARIANT *no_insert, int line,
                       IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    com_ptr<IUnknown> graphic;
    com_ptr<IDispatch> dispatch;
    HRESULT hr = auto_new_graphic(auto_kinds[kind].types->kind, record, collection_modules[kind], line, &graphic,
                                  &dispatch);
    if (SUCCEEDED(hr))
        hr = place_new_graphic(container, graphic.get(), dispatch.get(), no_insert);
    if (SUCCEEDED(hr))
        *out = dispatch.detach();
    return hr;
}
