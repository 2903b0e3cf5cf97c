// What the sixteen typed collections share (autocollection.h): the collection slots over the
// helper kit, and the common road of the Add methods.
#include "geom/auto/autocollection.h"

#include "geom/auto/shapeauto3d.h"
#include "geom/autokit/autokit.h"
#include "geom/types/ginterfaces.h"
#include "platform/framework/objfactory.h"

namespace {

// The source-module names that the kinds' failure reports carry.
constexpr const char *collection_modules[16] = {
    "chpoints", "chlines",  "chlnstrs", "chellips", "charcs",   "chbspcvs", "chcmpsts", "chplanes",
    "chcones",  "chbspsfs", "chsphers", "chtoruss", "chprojs",  "chrevols", "chruleds", "chpolyms"};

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

// Steps 2 to 8 of the road for the created graphic; *dispatch receives the extension's
// IDispatch as soon as there is one.
HRESULT build_graphic(IUnknown *container, int kind, IUnknown *graphic, const void *record,
                      const VARIANT *no_insert, com_ptr<IDispatch> *dispatch) {
    const gtype_kind_ids &ids = *auto_kinds[kind].types;
    void *face = nullptr;
    HRESULT hr = graphic->QueryInterface(ids.geometry, &face);
    if (FAILED(hr))
        return hr;
    com_ptr<IUnknown> geometry = com_ptr<IUnknown>::adopt(static_cast<IUnknown *>(face));
    if (FAILED(hr = gtype_set_record(ids.kind, face, record)))
        return hr;
    com_ptr<IUnknown> extension;
    if (FAILED(hr = ZHelperGetExtension(ids.extension, graphic, extension.put())))
        return hr;
    if (FAILED(hr = extension.query(IID_IDispatch, dispatch)))
        return hr;
    bool stay_out = false;
    if (FAILED(hr = no_insert_flag(no_insert, &stay_out)))
        return hr;
    if (stay_out)
        return S_OK;
    if (FAILED(hr = place_graphic(container, graphic, dispatch->get())))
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
    const CLSID &type_class = auto_kinds[kind].types->type_class;
    com_ptr<IUnknown> graphic;
    HRESULT hr = ZCoCreateInstance(type_class, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, graphic.put_void(), 1);
    if (FAILED(hr)) {
        auto_report_failed_creation(type_class, hr, collection_modules[kind], line);
        return hr;
    }
    com_ptr<IDispatch> dispatch;
    hr = build_graphic(container, kind, graphic.get(), record, no_insert, &dispatch);
    if (SUCCEEDED(hr))
        *out = dispatch.detach();
    return hr;
}
