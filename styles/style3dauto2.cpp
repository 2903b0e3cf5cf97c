// ZStyle3dAuto2: the style of a style holder (styleclasses.h). It extends the holder (a
// graphic) and has no dispatcher; its gets and puts work on the holder's style as
// style_holder (styleparts.h) says.
#include "styles/style_interfaces.h"
#include "styles/styleclasses.h"
#include "styles/styleparts.h"

namespace {

// Offers the 3D settings of a holder's style as properties, with colours available both as floats
// and as packed numbers. The face wraps each data property in a callable on the style's block and
// passes it to the holder, which does the loading and storing. A read has two levels of default:
// the fallback handed to the holder, and the same value inside the reader for an absent record.
// Colour and material also stand in for each other when read, while a write goes to its own record
// only and creates it if needed.
class ZStyle3dAuto2 final : public style_object<ZStyle3dAuto2, auto_variant::A> {
    using base = style_object<ZStyle3dAuto2, auto_variant::A>;

  public:
    using own_interface = IZStyle3dAuto2;
    static constexpr const CLSID &class_id = CLSID_ZStyle3dAuto2;
    static constexpr const IID &own_iid = IID_IZStyle3dAuto2;
    static constexpr const IID *modify_test_iid = nullptr;

    own_interface *own_face() { return &face_; }

    // The one route to the style. The face keeps no style data of its own, so its properties all
    // work through this member.
    style_holder<style3d_kind> holder;

  private:
    friend base;
    // The base comes first because holder takes the address of its controlling_ member.
    explicit ZStyle3dAuto2(IUnknown *outer) : base(outer), holder(&controlling_), face_(this) {}
    void stands_alone() { holder.drop(); }

    struct face final : auto_face<IZStyle3dAuto2, ZStyle3dAuto2> {
        using auto_face::auto_face;

        template <class T, class Read>
        HRESULT get(T *out, T fallback, Read read) {
            // fallback and read must agree on the default, or the same property would answer
            // differently depending on which of the two supplied it.
            return object->holder.get(out, fallback, read);
        }
        template <class Change>
        HRESULT put(Change change) {
            return object->holder.put(change);
        }

        // Colour components: the colour record's byte, else the material's float, else 128/255.
        HRESULT get_component(int i, float *out) {
            // Example: colour 0x00804020 gives red 32/255, about 0.125. With no colour record but
            // a material red of 0.25, the answer is 0.25 straight from the float, with no byte
            // conversion.
            return get(out, style_float(128), [&](ZStyle3dData &b) {
                if (b.color)
                    return style_float(BYTE(b.color->color >> (8 * i)));
                return b.material ? b.material->values[i] : style_float(128);
            });
        }
        HRESULT put_component(int i, float value) {
            return put([&](ZStyle3dData &b) {
                // Creating the colour record has a side effect on reads: after a first put_Red,
                // Green and Blue come from the new record and no longer from the material.
                HRESULT hr = EnsureStyleColor(&b);
                // Only the addressed byte changes, and the top byte is kept. Example: 0xFF804020
                // with i 1 and byte 0x10 becomes 0xFF801020.
                if (SUCCEEDED(hr))
                    b.color->color = (b.color->color & ~(DWORD(0xFF) << (8 * i))) | DWORD(style_byte(value)) << (8 * i);
                return hr;
            });
        }
        // Material colour: the material's float, else the colour's byte / 255, else 0.5.
        HRESULT get_material_color(int i, float *out) {
            // The mirror of get_component, with the material asked first. It serves indexes 0 to 2
            // only, since i also selects one of the three bytes of the packed colour.
            return get(out, 0.5f, [&](ZStyle3dData &b) {
                if (b.material)
                    return b.material->values[i];
                return b.color ? style_float(BYTE(b.color->color >> (8 * i))) : 0.5f;
            });
        }
        // The other material floats: the record's, else fallback.
        HRESULT get_material(int i, float fallback, float *out) {
            return get(out, fallback, [&](ZStyle3dData &b) { return b.material ? b.material->values[i] : fallback; });
        }
        HRESULT put_material(int i, float value) {
            return put([&](ZStyle3dData &b) {
                // A first write to one slot creates the whole record, so from then on MaterialRed,
                // MaterialGreen and MaterialBlue read the material even when a colour record
                // exists.
                HRESULT hr = EnsureStyleMaterial(&b);
                if (SUCCEEDED(hr))
                    b.material->values[i] = value;
                return hr;
            });
        }
        // A packed triple of the material from index first: truncated bytes, else fallback.
        HRESULT get_packed(int first, LONG fallback, LONG *out) {
            // The packed fallbacks are the float defaults times 255, truncated as stored values
            // are: 0.6 gives 153 or 0x99, and 0.1 gives 25.5, cut to 25 or 0x19.
            return get(out, fallback, [&](ZStyle3dData &b) {
                return b.material ? style_packed_truncated(&b.material->values[first]) : fallback;
            });
        }
        HRESULT put_packed(int first, LONG rgb) {
            return put([&](ZStyle3dData &b) {
                HRESULT hr = EnsureStyleMaterial(&b);
                // The loop condition tests hr, so a failed EnsureStyleMaterial skips the writes
                // and its code is returned.
                for (int i = 0; SUCCEEDED(hr) && i < 3; ++i)
                    b.material->values[first + i] = style_float(BYTE(rgb >> (8 * i)));
                return hr;
            });
        }
        template <class T, class Field>
        HRESULT put_color_field(T value, Field field) {
            // The value arrives already converted to the field's type, as put_Color and put_Short2
            // do with their casts, so the assignment is the same for each field.
            return put([&](ZStyle3dData &b) {
                HRESULT hr = EnsureStyleColor(&b);
                if (SUCCEEDED(hr))
                    b.color->*field = value;
                return hr;
            });
        }

        // Works on the holder's choice of style and not on a field of the block, so it bypasses
        // the face's put; get_Style and UseCurrentStyle do likewise.
        HRESULT put_Style(BSTR name) override { return object->holder.put_style(name); }
        HRESULT get_Style(BSTR *name) override { return object->holder.get_style(name); }
        HRESULT get_Mode(LONG *v) override {
            return get(v, LONG(0), [](ZStyle3dData &b) { return LONG(b.mode); });
        }
        HRESULT put_Mode(LONG v) override {
            return put([&](ZStyle3dData &b) {
                b.mode = DWORD(v);
                return S_OK;
            });
        }
        // Stores all 32 bits as given, and get_Color returns them unchanged when the colour record
        // is there.
        HRESULT put_Color(LONG rgb) override { return put_color_field(DWORD(rgb), &ZStyleColor::color); }
        HRESULT get_Color(LONG *rgb) override {
            // Looks in the colour record, then in the first three material floats packed to bytes,
            // then answers 128 for each component. A material of 0.5, 0.5, 0.5 reads 0x7F7F7F, as
            // 127.5 is truncated.
            return get(rgb, LONG(0x808080), [](ZStyle3dData &b) {
                if (b.color)
                    return LONG(b.color->color);
                return b.material ? style_packed_truncated(b.material->values) : LONG(0x808080);
            });
        }
        HRESULT get_Red(float *v) override { return get_component(0, v); }
        HRESULT put_Red(float v) override { return put_component(0, v); }
        HRESULT get_Green(float *v) override { return get_component(1, v); }
        HRESULT put_Green(float v) override { return put_component(1, v); }
        HRESULT get_Blue(float *v) override { return get_component(2, v); }
        HRESULT put_Blue(float v) override { return put_component(2, v); }
        HRESULT get_Short2(LONG *v) override {
            // The USHORT cast makes the result 0 to 65535: a stored -1 reads 65535, the same as
            // the default, where a plain widening would give -1.
            return get(v, LONG(65535),
                       [](ZStyle3dData &b) { return b.color ? LONG(USHORT(b.color->short2)) : LONG(65535); });
        }
        // Keeps the low 16 bits, the counterpart of the unsigned read. Example: 40000 is stored as
        // -25536 and reads back as 40000.
        HRESULT put_Short2(LONG v) override { return put_color_field(SHORT(v & 0xFFFF), &ZStyleColor::short2); }
        HRESULT get_Short1(SHORT *v) override {
            return get(v, SHORT(1), [](ZStyle3dData &b) { return b.color ? b.color->short1 : SHORT(1); });
        }
        HRESULT put_Short1(SHORT v) override { return put_color_field(v, &ZStyleColor::short1); }
        HRESULT get_Factor(float *v) override {
            return get(v, 1.0f, [](ZStyle3dData &b) { return b.color ? b.color->factor : 1.0f; });
        }
        HRESULT put_Factor(float v) override { return put_color_field(v, &ZStyleColor::factor); }
        HRESULT get_Code(SHORT *v) override {
            return get(v, SHORT(0),
                       [](ZStyle3dData &b) { return b.color ? SHORT((b.color->flags >> 2) & 3) : SHORT(0); });
        }
        HRESULT put_Code(SHORT v) override {
            return put([&](ZStyle3dData &b) {
                HRESULT hr = EnsureStyleColor(&b);
                if (SUCCEEDED(hr))
                    b.color->flags = (b.color->flags & ~DWORD(0xC)) | (DWORD(v) & 3) << 2;
                return hr;
            });
        }
        HRESULT put_MaterialColor(LONG rgb) override { return put_packed(0, rgb); }
        HRESULT get_MaterialColor(LONG *rgb) override {
            // The reverse order of get_Color: material first, then the packed colour as stored.
            // The last default is 0x7F7F7F and not 0x808080, because 0.5 times 255 is cut to 127.
            return get(rgb, LONG(0x7F7F7F), [](ZStyle3dData &b) {
                if (b.material)
                    return style_packed_truncated(b.material->values);
                return b.color ? LONG(b.color->color) : LONG(0x7F7F7F);
            });
        }
        HRESULT get_MaterialRed(float *v) override { return get_material_color(0, v); }
        HRESULT put_MaterialRed(float v) override { return put_material(0, v); }
        HRESULT get_MaterialGreen(float *v) override { return get_material_color(1, v); }
        HRESULT put_MaterialGreen(float v) override { return put_material(1, v); }
        HRESULT get_MaterialBlue(float *v) override { return get_material_color(2, v); }
        HRESULT put_MaterialBlue(float v) override { return put_material(2, v); }
        HRESULT put_TripleA(LONG rgb) override { return put_packed(3, rgb); }
        // Reads and writes the same slots 3 to 5 as ARed, AGreen and ABlue. These have no colour
        // record to stand in for them, so an absent material gives the constant.
        HRESULT get_TripleA(LONG *rgb) override { return get_packed(3, 0x999999, rgb); }
        HRESULT get_ARed(float *v) override { return get_material(3, 0.6f, v); }
        HRESULT put_ARed(float v) override { return put_material(3, v); }
        HRESULT get_AGreen(float *v) override { return get_material(4, 0.6f, v); }
        HRESULT put_AGreen(float v) override { return put_material(4, v); }
        HRESULT get_ABlue(float *v) override { return get_material(5, 0.6f, v); }
        HRESULT put_ABlue(float v) override { return put_material(5, v); }
        HRESULT put_TripleB(LONG rgb) override { return put_packed(6, rgb); }
        HRESULT get_TripleB(LONG *rgb) override { return get_packed(6, 0x191919, rgb); }
        HRESULT get_BRed(float *v) override { return get_material(6, 0.1f, v); }
        HRESULT put_BRed(float v) override { return put_material(6, v); }
        HRESULT get_BGreen(float *v) override { return get_material(7, 0.1f, v); }
        HRESULT put_BGreen(float v) override { return put_material(7, v); }
        HRESULT get_BBlue(float *v) override { return get_material(8, 0.1f, v); }
        HRESULT put_BBlue(float v) override { return put_material(8, v); }
        HRESULT put_TripleC(LONG rgb) override { return put_packed(9, rgb); }
        HRESULT get_TripleC(LONG *rgb) override { return get_packed(9, 0, rgb); }
        HRESULT get_CRed(float *v) override { return get_material(9, 0.0f, v); }
        HRESULT put_CRed(float v) override { return put_material(9, v); }
        HRESULT get_CGreen(float *v) override { return get_material(10, 0.0f, v); }
        HRESULT put_CGreen(float v) override { return put_material(10, v); }
        HRESULT get_CBlue(float *v) override { return get_material(11, 0.0f, v); }
        HRESULT put_CBlue(float v) override { return put_material(11, v); }
        // Slots 12 and 13 are single values outside the triples, so they have no packed form.
        HRESULT get_ValueD(float *v) override { return get_material(12, 0.9f, v); }
        HRESULT put_ValueD(float v) override { return put_material(12, v); }
        HRESULT get_ValueE(float *v) override { return get_material(13, 1.0f, v); }
        HRESULT put_ValueE(float v) override { return put_material(13, v); }
        HRESULT UseCurrentStyle() override { return object->holder.use_current_style(); }
    };

    // Holds the pointer back to this object that its methods use to reach holder.
    face face_;
};

} // namespace

// The class is in an unnamed namespace, so other source files create it through this factory and
// not by name.
IClassFactory *ZStyle3dAuto2Factory() { return com_factory_of<ZStyle3dAuto2>(); }
