// ZGraphicOpsExtension: a graphic's handles for scripts. Every automation deliverable that
// serves the class (shapeauto3d, the group automation) compiles it in with its own module
// counters, under the one class identifier of autoops_ids.h.
//
//   IZGraphicOpsAuto                     the class's own interface
//   ZGraphicOpsExtension<M>              the extension: a ZAutoObject of variant A without a
//                                        read-only flag, counted in the counters M hands out
//   ZGraphicOpsExtensionClassObject<M>   its class-object routine
//   graphic_ops_members                  its members as scripts call them (DISPIDs are slots)
//
// Each operation asks the graphic the extension is attached to (its controlling object) for
// IZGraphicOps and makes one call there; a failure of that request is the answer and nothing
// is written. Standing alone, the extension has no IZGraphicOps to ask.
#pragma once

#include "geom/autokit/autoobject.h"
#include "geom/autokit/autoops_ids.h"
#include "geom/types/ginterfaces.h"

struct IZGraphicOpsAuto : IUnknown {
    virtual HRESULT HandleCount(LONG *count) = 0; // 3
    // 4: handle index's point, flags and handle type (ZHANDLE_*). x and y, and z when it is
    // given, receive the point whatever the graphic answered.
    virtual HRESULT GetHandle(LONG index, double *x, double *y, double *z, LONG *flags, LONG *type) = 0;
    virtual HRESULT MoveHandle(LONG index, double x, double y, double z) = 0; // 5
    // 6: the graphic's IZGraphicOps answers the handle numbers past this graphic's own;
    // E_INVALIDARG for null. The graphic holds it with a reference while it is chained.
    virtual HRESULT SetNextProvider(IUnknown *graphic) = 0;
    virtual HRESULT SetNextProviderOrNone(IUnknown *graphic) = 0; // 7: null clears the chain

  protected:
    ~IZGraphicOpsAuto() = default;
};

template <com_module_counters &(*Module)()>
class ZGraphicOpsExtension final : public ZAutoObject<ZGraphicOpsExtension<Module>, auto_variant::A, Module> {
    using base = ZAutoObject<ZGraphicOpsExtension<Module>, auto_variant::A, Module>;

  public:
    using own_interface = IZGraphicOpsAuto;
    static constexpr const CLSID &class_id = CLSID_ZGraphicOpsExtension;
    static constexpr const IID &own_iid = IID_IZGraphicOpsAuto;
    static constexpr const IID *modify_test_iid = nullptr;

    own_interface *own_face() { return &face_; }

  private:
    friend base;
    explicit ZGraphicOpsExtension(IUnknown *outer) : base(outer), face_(this) {}

    struct face final : auto_face<IZGraphicOpsAuto, ZGraphicOpsExtension> {
        using auto_face<IZGraphicOpsAuto, ZGraphicOpsExtension>::auto_face;

        HRESULT HandleCount(LONG *count) override {
            return with_ops([&](IZGraphicOps *ops) { return ops->GetHandleCount(count); });
        }
        HRESULT GetHandle(LONG index, double *x, double *y, double *z, LONG *flags, LONG *type) override {
            if (!x || !y)
                return E_POINTER;
            return with_ops([&](IZGraphicOps *ops) {
                Point3d point{*x, *y, z ? *z : 0.0};
                HRESULT hr = ops->GetHandle(index, &point, reinterpret_cast<DWORD *>(flags),
                                            reinterpret_cast<DWORD *>(type));
                *x = point.x;
                *y = point.y;
                if (z)
                    *z = point.z;
                return hr;
            });
        }
        HRESULT MoveHandle(LONG index, double x, double y, double z) override {
            return with_ops([&](IZGraphicOps *ops) {
                Point3d point = la_point(x, y, z);
                return ops->MoveHandle(index, &point);
            });
        }
        HRESULT SetNextProvider(IUnknown *graphic) override {
            return graphic ? SetNextProviderOrNone(graphic) : E_INVALIDARG;
        }
        HRESULT SetNextProviderOrNone(IUnknown *graphic) override {
            return with_ops([&](IZGraphicOps *ops) {
                com_ptr<IZGraphicOps> next;
                if (graphic) {
                    HRESULT hr = graphic->QueryInterface(IID_IZGraphicOps, next.put_void());
                    if (FAILED(hr))
                        return hr;
                }
                return ops->SetNextHandleProvider(next.get());
            });
        }

        // call (IZGraphicOps *) -> HRESULT on the controlling object's IZGraphicOps.
        template <class Call>
        HRESULT with_ops(Call &&call) const {
            com_ptr<IZGraphicOps> ops;
            HRESULT hr = this->object->controlling()->QueryInterface(IID_IZGraphicOps, ops.put_void());
            return FAILED(hr) ? hr : call(ops.get());
        }
    };

    face face_;
};

// *out cleared first; E_NOINTERFACE unless iid is IUnknown or IClassFactory, E_FAIL for any
// class identifier but CLSID_ZGraphicOpsExtension, E_OUTOFMEMORY; else a new factory with one
// reference.
template <com_module_counters &(*Module)()>
HRESULT ZGraphicOpsExtensionClassObject(REFCLSID clsid, REFIID iid, void **out) {
    static constexpr com_class_entry classes[] = {
        {CLSID_ZGraphicOpsExtension, com_factory_of<ZGraphicOpsExtension<Module>>}};
    return com_get_class_object(classes, clsid, iid, out);
}

namespace graphic_ops_detail {

// GetHandle as a script calls it: a z left out (or Empty) passes no z.
struct scripted_handle {
    IZGraphicOpsAuto *ops;
    HRESULT get(LONG index, double *x, double *y, VARIANT z, LONG *flags, LONG *type) {
        if (z.vt == VT_ERROR || z.vt == VT_EMPTY)
            return ops->GetHandle(index, x, y, nullptr, flags, type);
        zauto_detail::ref_arg<double> variable;
        if (FAILED(variable.load(&z)))
            return DISP_E_TYPEMISMATCH;
        HRESULT hr = ops->GetHandle(index, x, y, variable.value(), flags, type);
        variable.store();
        return hr;
    }
};

inline HRESULT invoke_get_handle(void *own, DISPPARAMS *params, VARIANT *result, UINT *bad_argument) {
    scripted_handle handle{static_cast<IZGraphicOpsAuto *>(own)};
    return zauto_method<scripted_handle, &scripted_handle::get>(u"GetHandle", 4)
        .call(&handle, params, result, bad_argument);
}

} // namespace graphic_ops_detail

inline constexpr zauto_member graphic_ops_members[] = {
    zauto_method<IZGraphicOpsAuto, &IZGraphicOpsAuto::HandleCount>(u"HandleCount", 3),
    {u"GetHandle", 4, DISPATCH_METHOD, &graphic_ops_detail::invoke_get_handle},
    zauto_method<IZGraphicOpsAuto, &IZGraphicOpsAuto::MoveHandle>(u"MoveHandle", 5),
    zauto_method<IZGraphicOpsAuto, &IZGraphicOpsAuto::SetNextProvider>(u"SetNextProvider", 6),
    zauto_method<IZGraphicOpsAuto, &IZGraphicOpsAuto::SetNextProviderOrNone>(u"SetNextProviderOrNone", 7),
};
