// ZViewStyleAuto2: the view style of a view (viewstyleclasses.h). It extends the view (a style
// holder) and has no dispatcher; its gets and puts work on the view's view style as
// style_holder (styleparts.h) says: without a view style the gets answer the defaults with
// S_FALSE (the light: 1, 1, 1, pi/4, pi/6) and the puts change nothing.
#include "styles/styleparts.h"
#include "styles/viewstyleclasses.h"
#include "styles/viewstylefields.h"

namespace {

class ZViewStyleAuto2 final : public view_style_object<ZViewStyleAuto2, auto_variant::A> {
    using base = view_style_object<ZViewStyleAuto2, auto_variant::A>;

  public:
    using own_interface = IZViewStyleAuto2;
    static constexpr const CLSID &class_id = CLSID_ZViewStyleAuto2;
    static constexpr const IID &own_iid = IID_IZViewStyleAuto2;
    static constexpr const IID *modify_test_iid = nullptr;

    own_interface *own_face() { return &face_; }

    style_holder<view_style_kind> holder;

  private:
    friend base;
    explicit ZViewStyleAuto2(IUnknown *outer) : base(outer), holder(&controlling_), face_(this) {}
    void stands_alone() { holder.drop(); }

    struct face final : auto_face<IZViewStyleAuto2, ZViewStyleAuto2> {
        using auto_face::auto_face;

        template <class Field, class T>
        HRESULT get(T *out) {
            return object->holder.get(out, static_cast<T>(Field::fallback),
                                      [](ZViewStyleData &b) { return Field::read(b); });
        }
        template <class Field, class T>
        HRESULT put(T value) {
            return object->holder.put([&](ZViewStyleData &b) { return Field::write(b, value); });
        }

        HRESULT put_Style(BSTR name) override { return object->holder.put_style(name); }
        HRESULT get_Style(BSTR *name) override { return object->holder.get_style(name); }
        VIEW_STYLE_PROPERTIES(VIEW_STYLE_FACE_PROPERTY)
        HRESULT GetLight(LONG index, float *r, float *g, float *b, float *a1, float *a2) override {
            float *const outs[5] = {r, g, b, a1, a2};
            for (float *out : outs)
                if (!out)
                    return E_INVALIDARG;
            HRESULT hr = object->holder.load();
            if (hr == S_FALSE)
                view_hand_out(view_default_light, outs);
            if (hr != S_OK)
                return hr;
            return view_get_light(object->holder.block(), index, outs);
        }
        HRESULT SetLight(LONG index, float r, float g, float b, float a1, float a2) override {
            return object->holder.put([&](ZViewStyleData &d) { return view_set_light(d, index, {r, g, b, a1, a2}); });
        }
        HRESULT GetLightIntensity(LONG index, float *out) override {
            if (!out)
                return E_INVALIDARG;
            HRESULT hr = object->holder.load();
            if (hr == S_FALSE)
                *out = 1.0f;
            if (hr != S_OK)
                return hr;
            return view_light_intensity(object->holder.block(), index, out);
        }
        HRESULT SetLightIntensity(LONG index, float value) override {
            return object->holder.put([&](ZViewStyleData &d) { return view_set_light_intensity(d, index, value); });
        }
        HRESULT UseCurrentStyle() override { return object->holder.use_current_style(); }
    };

    face face_;
};

} // namespace

IClassFactory *ZViewStyleAuto2Factory() { return com_factory_of<ZViewStyleAuto2>(); }
