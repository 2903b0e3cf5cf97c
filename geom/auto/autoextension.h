// Z<Kind>GraphicExtension: the sixteen graphic extensions (not part of the module's interface;
// the geometry type objects attach them by class identifier).
//
//   ZGraphicExtension<K>     the extension of kind K (the index of auto_kinds)
//   graphic_extension_style  Style: the graphic's style as the style automation's IDispatch
//
// The geometry type object of the kind hands every request it does not answer to its
// extension, whose dispatcher then answers IDispatch for the graphic (variant B of
// ZAutoObject: the host is the controlling object while the extension is attached).
#pragma once

#include "geom/auto/auto_interfaces.h"
#include "geom/auto/automodule.h"

// Asks the graphic for IZStyleHolder and that for DIID_ZStyle3dAuto into *out (left as it was
// on failure). E_POINTER for a null out.
HRESULT graphic_extension_style(IUnknown *graphic, IDispatch **out);

template <int K>
class ZGraphicExtension final : public auto_object<ZGraphicExtension<K>, auto_variant::B> {
    using base = auto_object<ZGraphicExtension<K>, auto_variant::B>;

  public:
    using own_interface = IZGraphicExtension3d;
    static constexpr const CLSID &class_id = gtype_kinds[K].extension;
    static constexpr const IID &own_iid = auto_kinds[K].extension_iid;
    static constexpr const IID &dispatch_iid = auto_kinds[K].extension_dispatch;
    static constexpr bool passes_to_dispatcher = true;

    own_interface *own_face() { return &face_; }

  private:
    friend base;
    explicit ZGraphicExtension(IUnknown *outer) : base(outer), face_(this) {}

    struct face final : auto_face<IZGraphicExtension3d, ZGraphicExtension> {
        using auto_face<IZGraphicExtension3d, ZGraphicExtension>::auto_face;
        HRESULT get_Style(IDispatch **out) override {
            return graphic_extension_style(this->object->controlling(), out);
        }
    };
    face face_;
};
