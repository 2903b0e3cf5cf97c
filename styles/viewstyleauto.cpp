// ZViewStyleAuto: a view style's data for scripts (viewstyleclasses.h). It extends a view
// style object, whose IZViewStyleData it takes at each load; loading, storing, the edit bracket
// and the change notification are style_data's (styleparts.h). Getters answer E_INVALIDARG for
// a missing output before anything else; a failed check answers E_INVALIDARG and changes nothing.
#include "styles/styleparts.h"
#include "styles/viewstyleclasses.h"
#include "styles/viewstylefields.h"

namespace {

class ZViewStyleAuto final : public view_style_object<ZViewStyleAuto, auto_variant::B> {
    using base = view_style_object<ZViewStyleAuto, auto_variant::B>;

  public:
    using own_interface = IZViewStyleAuto;
    static constexpr const CLSID &class_id = CLSID_ZViewStyleAuto;
    static constexpr const IID &own_iid = IID_IZViewStyleAuto;
    static constexpr const IID &dispatch_iid = DIID_ZViewStyleAuto;
    static constexpr bool passes_to_dispatcher = true;

    own_interface *own_face() { return &face_; }

    style_data<view_style_kind> data;

  private:
    friend base;
    explicit ZViewStyleAuto(IUnknown *outer) : base(outer), data(&controlling_), face_(this) {}
    void stands_alone() { data.drop_interface(); }

    // The own interface, over the object's block.
    struct face final : auto_face<IZViewStyleAuto, ZViewStyleAuto> {
        using auto_face::auto_face;

        template <class Field, class T>
        HRESULT get(T *out) {
            if (!out)
                return E_INVALIDARG;
            return object->data.run(false, [&](ZViewStyleData &b) {
                *out = Field::read(b);
                return S_OK;
            });
        }
        template <class Field, class T>
        HRESULT put(T value) {
            return object->data.run(true, [&](ZViewStyleData &b) { return Field::write(b, value); });
        }

        VIEW_STYLE_PROPERTIES(VIEW_STYLE_FACE_PROPERTY)
        HRESULT BeginEdit() override { return object->data.begin_edit(); }
        HRESULT EndEdit() override { return object->data.end_edit(); }
        HRESULT GetLight(LONG index, float *r, float *g, float *b, float *a1, float *a2) override {
            float *const outs[5] = {r, g, b, a1, a2};
            for (float *out : outs)
                if (!out)
                    return E_INVALIDARG;
            return object->data.run(false, [&](ZViewStyleData &d) { return view_get_light(d, index, outs); });
        }
        HRESULT SetLight(LONG index, float r, float g, float b, float a1, float a2) override {
            return object->data.run(true, [&](ZViewStyleData &d) {
                return view_set_light(d, index, {r, g, b, a1, a2});
            });
        }
        HRESULT GetLightIntensity(LONG index, float *out) override {
            if (!out)
                return E_INVALIDARG;
            return object->data.run(false, [&](ZViewStyleData &d) { return view_light_intensity(d, index, out); });
        }
        HRESULT SetLightIntensity(LONG index, float value) override {
            return object->data.run(true, [&](ZViewStyleData &d) { return view_set_light_intensity(d, index, value); });
        }
    };

    face face_;
};

using I = IZViewStyleAuto;

#define VIEW_STYLE_PAIR(Type, Name, Id)                                                                                \
    zauto_get<I, &I::get_##Name>(u## #Name, Id), zauto_put<I, &I::put_##Name>(u## #Name, Id),

// The scriptable members; GetLight hands its five values out into the script's variables (by
// reference).
constexpr zauto_member members[] = {
    VIEW_STYLE_PROPERTIES(VIEW_STYLE_PAIR) zauto_method<I, &I::BeginEdit>(u"BeginEdit", 15),
    zauto_method<I, &I::EndEdit>(u"EndEdit", 16),
    zauto_method<I, &I::GetLight>(u"GetLight", 17),
    zauto_method<I, &I::SetLight>(u"SetLight", 18),
    zauto_method<I, &I::GetLightIntensity>(u"GetLightIntensity", 19),
    zauto_method<I, &I::SetLightIntensity>(u"SetLightIntensity", 20),
};

#undef VIEW_STYLE_PAIR

} // namespace

IClassFactory *ZViewStyleAutoFactory() { return com_factory_of<ZViewStyleAuto>(); }

std::span<const zauto_member> viewstyleauto_members() { return members; }
