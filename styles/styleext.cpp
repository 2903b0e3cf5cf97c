// ZStyle3dExtension: a style manager's 3D styles as a collection (styleclasses.h). It extends
// the style manager (its attached object, as a collection keeps its container: variant C).
#include "styles/style_interfaces.h"
#include "styles/styleclasses.h"

#include "geom/autokit/autokit.h"

#include <iterator>

namespace {

class ZStyle3dExtension final : public style_object<ZStyle3dExtension, auto_variant::C> {
    using base = style_object<ZStyle3dExtension, auto_variant::C>;

  public:
    using own_interface = IZStyle3dExtension;
    static constexpr const CLSID &class_id = CLSID_ZStyle3dExtension;
    static constexpr const IID &own_iid = IID_IZStyle3dExtension;
    static constexpr const IID &dispatch_iid = DIID_ZStyle3dExtension;

    own_interface *own_face() { return &face_; }
    IUnknown *extended() const { return container_; }

  private:
    friend base;
    explicit ZStyle3dExtension(IUnknown *outer) : base(outer), face_(this) {}

    struct face final : auto_face<IZStyle3dExtension, ZStyle3dExtension> {
        using auto_face::auto_face;
        IUnknown *manager() const { return object->extended(); }

        HRESULT Item(VARIANT index, IDispatch **out) override {
            return CollectionItem(manager(), CLSID_ZStyle3d, index, out);
        }
        HRESULT get__NewEnum(IUnknown **out) override {
            return CollectionNewEnum(manager(), MemberClassFilter, CLSID_ZStyle3d, out);
        }
        // Writes null: there is nothing else to hand out.
        HRESULT get_Application(IDispatch **out) override {
            if (out)
                *out = nullptr;
            return S_OK;
        }
        HRESULT get_Count(LONG *count) override { return CollectionCount(manager(), CLSID_ZStyle3d, count); }
        HRESULT get_Parent(IDispatch **out) override { return ZObjGetParent(manager(), out); }
        HRESULT Reserved4(VARIANT, VARIANT, VARIANT, VARIANT) override { return S_FALSE; }
        HRESULT Reserved1(VARIANT) override { return S_FALSE; }
    };

    face face_;
};

using I = IZStyle3dExtension;

constexpr zauto_member members[] = {
    zauto_method<I, &I::Item>(u"Item", DISPID_VALUE),
    zauto_get<I, &I::Item>(u"Item", DISPID_VALUE),
    zauto_get<I, &I::get__NewEnum>(u"_NewEnum", DISPID_NEWENUM),
    zauto_get<I, &I::get_Application>(u"Application", 1),
    zauto_get<I, &I::get_Count>(u"Count", 2),
    zauto_get<I, &I::get_Parent>(u"Parent", 3),
};

} // namespace

IClassFactory *ZStyle3dExtensionFactory() { return com_factory_of<ZStyle3dExtension>(); }

std::span<const zauto_member> style3dextension_members() { return members; }
