// ZStyle3dAuto: a style's data for scripts (styleclasses.h). It extends a style object, whose
// IZStyle3dData it takes at each load: every operation loads the data when it is not loaded,
// acts, and unless an edit bracket is open stores it again (a changed block is written back and
// the change told to the style against its owner style; then the data interface and the block
// are given up). A put marks the data changed; a failed check answers the check's failure and
// changes nothing.
#include "styles/style_interfaces.h"
#include "styles/styleclasses.h"
#include "styles/styleparts.h"

#include <bit>
#include <iterator>

namespace {

// Lets scripts read and change a style's 3D data through small properties, although the data is
// one block with two optional records, one for colour and one for material. The nested face turns
// a property into a callable on that block and hands it to data.run, with true for a change and
// false for a read. A read answers a fixed default when the record is absent, and a write creates
// the record first. Colour bytes and material floats are each reachable both singly and as a
// triple, over the same storage. The members table gives the face's methods their script names and
// ids.
class ZStyle3dAuto final : public style_object<ZStyle3dAuto, auto_variant::B> {
    using base = style_object<ZStyle3dAuto, auto_variant::B>;

  public:
    using own_interface = IZStyle3dAuto;
    static constexpr const CLSID &class_id = CLSID_ZStyle3dAuto;
    static constexpr const IID &own_iid = IID_IZStyle3dAuto;
    static constexpr const IID &dispatch_iid = DIID_ZStyle3dAuto;
    static constexpr bool passes_to_dispatcher = true;

    // The pointer leads into this object and no reference is added here, so it is good only while
    // the object lives.
    own_interface *own_face() { return &face_; }

    // Declared before face_ and therefore built before it. The face's reads and changes go through
    // this one member, which is how single properties and triples see the same block.
    style_data<style3d_kind> data;

  private:
    friend base;
    // The base is built first, so controlling_ already exists when data takes its address.
    // Private, so creation goes through the base, which is a friend.
    explicit ZStyle3dAuto(IUnknown *outer) : base(outer), data(&controlling_), face_(this) {}
    // Gives up the data interface that data holds. Nothing in this class calls it; the friend
    // declaration above is what lets the base do so.
    void stands_alone() { data.drop_interface(); }

    // The own interface, over the object's block.
    struct face final : auto_face<IZStyle3dAuto, ZStyle3dAuto> {
        using auto_face::auto_face;

        // Shared path of the single-value reads. read gets the loaded block and returns the value,
        // and its result is converted to T on assignment.
        template <class T, class Read>
        HRESULT get(T *out, Read read) {
            // Tested before run, so a null pointer answers E_POINTER without loading the style's
            // data.
            if (!out)
                return E_POINTER;
            // False marks this as a read, so the block is not taken as changed and is not written
            // back on its account.
            return object->data.run(false, [&](ZStyle3dData &b) {
                *out = read(b);
                return S_OK;
            });
        }
        template <class Change>
        HRESULT put(Change change) {
            // True marks a change. The callable must do its checks before it touches the block,
            // because its HRESULT is the only sign of failure and a failed put must leave the data
            // as it was.
            return object->data.run(true, change);
        }

        // Colour components: the byte at shift of the packed colour.
        HRESULT get_component(int shift, float *out) {
            // Example: with colour 0x00804020 and shift 8, the shifted value is 0x8040, BYTE keeps
            // 0x40, and the result is 64/255, about 0.25. Without a colour record each component
            // reads 128/255, about 0.502, and no record is created by reading.
            return get(out, [&](ZStyle3dData &b) {
                return b.color ? style_float(BYTE(b.color->color >> shift)) : style_float(128);
            });
        }
        static HRESULT set_component(ZStyle3dData &b, int shift, float value) {
            // Comes before EnsureStyleColor, so a rejected value does not leave a new colour
            // record behind, which would make HasColor turn true.
            if (!style_unit(value))
                return E_INVALIDARG;
            HRESULT hr = EnsureStyleColor(&b);
            if (FAILED(hr))
                return hr;
            // Keeps the other two components and clears both the target byte and the top byte.
            // Example: 0x11804020 with shift 8 keeps 0x00800020, and a new byte 0xFF then gives
            // 0x0080FF20.
            DWORD kept = b.color->color & 0xFFFFFF & ~(DWORD(0xFF) << shift);
            b.color->color = kept | DWORD(style_byte(value)) << shift;
            return S_OK;
        }
        HRESULT put_component(int shift, float value) {
            return put([&](ZStyle3dData &b) { return set_component(b, shift, value); });
        }
        // Material floats: index i of the record's fifteen, its default without the record.
        HRESULT get_material(int i, float fallback, float *out) {
            // Reading does not create the record, so the caller's fallback has to be the default
            // for that index. The properties below use indexes 0 to 13.
            return get(out, [&](ZStyle3dData &b) { return b.material ? b.material->values[i] : fallback; });
        }
        static HRESULT set_material(ZStyle3dData &b, int i, float value) {
            // Same order as for colours: test the value first, then create the record, so that a
            // refused value adds no material.
            if (!style_unit(value))
                return E_INVALIDARG;
            HRESULT hr = EnsureStyleMaterial(&b);
            if (FAILED(hr))
                return hr;
            // Reached only when EnsureStyleMaterial has succeeded, so b.material can be
            // dereferenced.
            b.material->values[i] = value;
            return S_OK;
        }
        HRESULT put_material(int i, float value) {
            return put([&](ZStyle3dData &b) { return set_material(b, i, value); });
        }
        // A colour record field that puts create the record for.
        template <class T, class Field>
        HRESULT put_color_field(T value, Field field) {
            // field is a pointer to a ZStyleColor member, which lets one body serve short1, short2
            // and factor. No range is checked here; a property with a limit, such as Factor, tests
            // its value before calling.
            return put([&](ZStyle3dData &b) {
                HRESULT hr = EnsureStyleColor(&b);
                if (SUCCEEDED(hr))
                    b.color->*field = value;
                return hr;
            });
        }
        HRESULT get_triple(int first, float fallback, float *r, float *g, float *b) {
            // All three pointers are tested before the first write, so a call with one null
            // pointer leaves the other two variables untouched.
            if (!r || !g || !b)
                return E_POINTER;
            return object->data.run(false, [&](ZStyle3dData &d) {
                float *out[3] = {r, g, b};
                // first is the index of the red value, with green and blue in the next two slots.
                // For first 6, slots 6, 7 and 8 are read, the same ones BRed, BGreen and BBlue
                // use.
                for (int i = 0; i < 3; ++i)
                    *out[i] = d.material ? d.material->values[first + i] : fallback;
                return S_OK;
            });
        }
        HRESULT set_triple(int first, float r, float g, float b) {
            // One bad component refuses the whole triple. The failure is returned from inside a
            // run with false, so the call still goes through the usual load but does not count as
            // a change.
            if (!style_unit(r) || !style_unit(g) || !style_unit(b))
                return object->data.run(false, [](ZStyle3dData &) { return E_INVALIDARG; });
            return put([&](ZStyle3dData &d) {
                // Called once before the three writes, so either all three values are stored or,
                // when the record cannot be had, none is.
                HRESULT hr = EnsureStyleMaterial(&d);
                if (FAILED(hr))
                    return hr;
                d.material->values[first] = r;
                d.material->values[first + 1] = g;
                d.material->values[first + 2] = b;
                return S_OK;
            });
        }

        HRESULT get_Flag(LONG *v) override {
            return get(v, [](ZStyle3dData &b) { return LONG(b.flag); });
        }
        HRESULT put_Flag(LONG v) override {
            return put([&](ZStyle3dData &b) {
                // Only 0 and 1 are accepted; other nonzero values are refused, not folded to 1.
                if (v != 0 && v != 1)
                    return E_INVALIDARG;
                b.flag = DWORD(v);
                return S_OK;
            });
        }
        HRESULT get_Mode(LONG *v) override {
            return get(v, [](ZStyle3dData &b) { return LONG(b.mode); });
        }
        HRESULT put_Mode(LONG v) override {
            return put([&](ZStyle3dData &b) {
                // The unsigned cast lets one comparison cover both ends: -1 becomes 0xFFFFFFFF and
                // fails like 12 does, leaving 0 to 11.
                if (DWORD(v) > 11)
                    return E_INVALIDARG;
                b.mode = DWORD(v);
                return S_OK;
            });
        }
        // Red lies in the low byte, green at bit 8 and blue at bit 16, the COLORREF order.
        // GetColor and SetColor rely on the same layout.
        HRESULT get_Red(float *v) override { return get_component(0, v); }
        HRESULT put_Red(float v) override { return put_component(0, v); }
        HRESULT get_Green(float *v) override { return get_component(8, v); }
        HRESULT put_Green(float v) override { return put_component(8, v); }
        HRESULT get_Blue(float *v) override { return get_component(16, v); }
        HRESULT put_Blue(float v) override { return put_component(16, v); }
        HRESULT get_Short2(SHORT *v) override {
            // The default -1 is what a script sees without a colour record. Storing any Short2,
            // even -1, creates the record and so changes HasColor.
            return get(v, [](ZStyle3dData &b) { return b.color ? b.color->short2 : SHORT(-1); });
        }
        HRESULT put_Short2(SHORT v) override { return put_color_field(v, &ZStyleColor::short2); }
        HRESULT get_Short1(SHORT *v) override {
            return get(v, [](ZStyle3dData &b) { return b.color ? b.color->short1 : SHORT(1); });
        }
        HRESULT put_Short1(SHORT v) override { return put_color_field(v, &ZStyleColor::short1); }
        HRESULT get_Factor(float *v) override {
            return get(v, [](ZStyle3dData &b) { return b.color ? b.color->factor : 1.0f; });
        }
        // Its bit pattern read as a signed integer must be positive: 0, -0 and negatives fail.
        HRESULT put_Factor(float v) override {
            // Example: 1.0f is 0x3F800000, a positive integer, and passes, while -0.0f is
            // 0x80000000, the lowest signed integer, and fails. The refusal runs as a read, so
            // nothing is marked changed.
            if (std::bit_cast<std::int32_t>(v) <= 0)
                return object->data.run(false, [](ZStyle3dData &) { return E_INVALIDARG; });
            return put_color_field(v, &ZStyleColor::factor);
        }
        HRESULT get_Code(SHORT *v) override {
            // The code sits in bits 2 and 3 of flags: flags 0x0D gives 3. A stored 3 is returned
            // as it is, although put_Code takes only 0 to 2.
            return get(v, [](ZStyle3dData &b) { return b.color ? SHORT((b.color->flags >> 2) & 3) : SHORT(0); });
        }
        HRESULT put_Code(SHORT v) override {
            return put([&](ZStyle3dData &b) {
                if (v < 0 || v > 2)
                    return E_INVALIDARG;
                HRESULT hr = EnsureStyleColor(&b);
                // Clears bits 2 and 3 and leaves the rest of flags alone. Example: flags 0x0F with
                // v 1 keeps 0x03, adds 0x04 and ends as 0x07.
                if (SUCCEEDED(hr))
                    b.color->flags = (b.color->flags & ~DWORD(0xC)) | DWORD(v) << 2;
                return hr;
            });
        }
        // Index and default belong together from here to ValueE: slots 0 to 2 default to 0.5, 3 to
        // 5 to 0.6, 6 to 8 to 0.1, 9 to 11 to 0, slot 12 to 0.9 and slot 13 to 1. The triple
        // getters repeat these defaults, so a change must be made in both places.
        HRESULT get_MaterialRed(float *v) override { return get_material(0, 0.5f, v); }
        HRESULT put_MaterialRed(float v) override { return put_material(0, v); }
        HRESULT get_MaterialGreen(float *v) override { return get_material(1, 0.5f, v); }
        HRESULT put_MaterialGreen(float v) override { return put_material(1, v); }
        HRESULT get_MaterialBlue(float *v) override { return get_material(2, 0.5f, v); }
        HRESULT put_MaterialBlue(float v) override { return put_material(2, v); }
        HRESULT get_ARed(float *v) override { return get_material(3, 0.6f, v); }
        HRESULT put_ARed(float v) override { return put_material(3, v); }
        HRESULT get_AGreen(float *v) override { return get_material(4, 0.6f, v); }
        HRESULT put_AGreen(float v) override { return put_material(4, v); }
        HRESULT get_ABlue(float *v) override { return get_material(5, 0.6f, v); }
        HRESULT put_ABlue(float v) override { return put_material(5, v); }
        HRESULT get_BRed(float *v) override { return get_material(6, 0.1f, v); }
        HRESULT put_BRed(float v) override { return put_material(6, v); }
        HRESULT get_BGreen(float *v) override { return get_material(7, 0.1f, v); }
        HRESULT put_BGreen(float v) override { return put_material(7, v); }
        HRESULT get_BBlue(float *v) override { return get_material(8, 0.1f, v); }
        HRESULT put_BBlue(float v) override { return put_material(8, v); }
        HRESULT get_CRed(float *v) override { return get_material(9, 0.0f, v); }
        HRESULT put_CRed(float v) override { return put_material(9, v); }
        HRESULT get_CGreen(float *v) override { return get_material(10, 0.0f, v); }
        HRESULT put_CGreen(float v) override { return put_material(10, v); }
        HRESULT get_CBlue(float *v) override { return get_material(11, 0.0f, v); }
        HRESULT put_CBlue(float v) override { return put_material(11, v); }
        HRESULT get_ValueD(float *v) override { return get_material(12, 0.9f, v); }
        HRESULT put_ValueD(float v) override { return put_material(12, v); }
        HRESULT get_ValueE(float *v) override { return get_material(13, 1.0f, v); }
        HRESULT put_ValueE(float v) override { return put_material(13, v); }
        // Between BeginEdit and EndEdit the puts work on the loaded block without storing it after
        // each one, so a script that sets several properties can have them stored together. The
        // two calls belong in pairs.
        HRESULT BeginEdit() override { return object->data.begin_edit(); }
        HRESULT EndEdit() override { return object->data.end_edit(); }
        HRESULT get_HasColor(BOOL *v) override {
            // The way to tell a stored value from a default, since the other reads answer alike in
            // both cases.
            return get(v, [](ZStyle3dData &b) { return BOOL(b.color != nullptr); });
        }
        HRESULT get_HasMaterial(BOOL *v) override {
            return get(v, [](ZStyle3dData &b) { return BOOL(b.material != nullptr); });
        }
        HRESULT RemoveColor() override {
            return put([](ZStyle3dData &b) {
                // The pointer is cleared as the record is freed, so the block never keeps a
                // dangling one. CoTaskMemFree accepts null, so removing an absent record succeeds.
                // Afterwards Red, Green and Blue read 128/255 again.
                CoTaskMemFree(std::exchange(b.color, nullptr));
                return S_OK;
            });
        }
        HRESULT RemoveMaterial() override {
            return put([](ZStyle3dData &b) {
                // Same pattern for the material: ownership leaves the block and the fifteen floats
                // are freed, so later reads give the per-index defaults.
                CoTaskMemFree(std::exchange(b.material, nullptr));
                return S_OK;
            });
        }
        HRESULT GetColor(float *r, float *g, float *b) override {
            if (!r || !g || !b)
                return E_POINTER;
            return object->data.run(false, [&](ZStyle3dData &d) {
                float *out[3] = {r, g, b};
                for (int i = 0; i < 3; ++i)
                    *out[i] = d.color ? style_float(BYTE(d.color->color >> (8 * i))) : style_float(128);
                return S_OK;
            });
        }
        HRESULT SetColor(float r, float g, float b) override {
            if (!style_unit(r) || !style_unit(g) || !style_unit(b))
                return object->data.run(false, [](ZStyle3dData &) { return E_INVALIDARG; });
            return put([&](ZStyle3dData &d) {
                HRESULT hr = EnsureStyleColor(&d);
                // Replaces the packed value as a whole, so the top byte becomes 0. Example: bytes
                // 0x20, 0x40 and 0x80 give 0x00804020.
                if (SUCCEEDED(hr))
                    d.color->color = DWORD(style_byte(r)) | DWORD(style_byte(g)) << 8 | DWORD(style_byte(b)) << 16;
                return hr;
            });
        }
        HRESULT GetMaterialColor(float *r, float *g, float *b) override { return get_triple(0, 0.5f, r, g, b); }
        HRESULT SetMaterialColor(float r, float g, float b) override { return set_triple(0, r, g, b); }
        HRESULT GetTripleA(float *r, float *g, float *b) override { return get_triple(3, 0.6f, r, g, b); }
        HRESULT SetTripleA(float r, float g, float b) override { return set_triple(3, r, g, b); }
        HRESULT GetTripleB(float *r, float *g, float *b) override { return get_triple(6, 0.1f, r, g, b); }
        HRESULT SetTripleB(float r, float g, float b) override { return set_triple(6, r, g, b); }
        HRESULT GetTripleC(float *r, float *g, float *b) override { return get_triple(9, 0.0f, r, g, b); }
        HRESULT SetTripleC(float r, float g, float b) override { return set_triple(9, r, g, b); }
    };

    // Keeps a pointer back to this object, through which its methods reach data.
    face face_;
};

using I = IZStyle3dAuto;

// Gives the getter and the putter one name and one id. STYLE_PAIR(Red, 3) becomes a zauto_get for
// get_Red and a zauto_put for put_Red, both named u"Red" with id 3, so it fills two entries of the
// table.
#define STYLE_PAIR(Name, id) zauto_get<I, &I::get_##Name>(u## #Name, id), zauto_put<I, &I::put_##Name>(u## #Name, id)

// The scriptable members; the Get triples hand their three values out into the script's
// variables (by reference).
constexpr zauto_member members[] = {
    STYLE_PAIR(Flag, 1),
    STYLE_PAIR(Mode, 2),
    STYLE_PAIR(Red, 3),
    STYLE_PAIR(Green, 4),
    STYLE_PAIR(Blue, 5),
    STYLE_PAIR(Short2, 6),
    STYLE_PAIR(Short1, 7),
    STYLE_PAIR(Factor, 8),
    STYLE_PAIR(Code, 9),
    STYLE_PAIR(MaterialRed, 10),
    STYLE_PAIR(MaterialGreen, 11),
    STYLE_PAIR(MaterialBlue, 12),
    STYLE_PAIR(ARed, 13),
    STYLE_PAIR(AGreen, 14),
    STYLE_PAIR(ABlue, 15),
    STYLE_PAIR(BRed, 16),
    STYLE_PAIR(BGreen, 17),
    STYLE_PAIR(BBlue, 18),
    STYLE_PAIR(CRed, 19),
    STYLE_PAIR(CGreen, 20),
    STYLE_PAIR(CBlue, 21),
    STYLE_PAIR(ValueD, 22),
    STYLE_PAIR(ValueE, 23),
    zauto_method<I, &I::BeginEdit>(u"BeginEdit", 24),
    zauto_method<I, &I::EndEdit>(u"EndEdit", 25),
    zauto_get<I, &I::get_HasColor>(u"HasColor", 26),
    zauto_get<I, &I::get_HasMaterial>(u"HasMaterial", 27),
    zauto_method<I, &I::RemoveColor>(u"RemoveColor", 28),
    zauto_method<I, &I::RemoveMaterial>(u"RemoveMaterial", 29),
    zauto_method<I, &I::SetColor>(u"SetColor", 30),
    zauto_method<I, &I::SetMaterialColor>(u"SetMaterialColor", 31),
    zauto_method<I, &I::SetTripleA>(u"SetTripleA", 32),
    zauto_method<I, &I::SetTripleB>(u"SetTripleB", 33),
    zauto_method<I, &I::SetTripleC>(u"SetTripleC", 34),
    zauto_method<I, &I::GetColor>(u"GetColor", 35),
    zauto_method<I, &I::GetMaterialColor>(u"GetMaterialColor", 36),
    zauto_method<I, &I::GetTripleA>(u"GetTripleA", 37),
    zauto_method<I, &I::GetTripleB>(u"GetTripleB", 38),
    zauto_method<I, &I::GetTripleC>(u"GetTripleC", 39),
};

#undef STYLE_PAIR

} // namespace

IClassFactory *ZStyle3dAutoFactory() { return com_factory_of<ZStyle3dAuto>(); }

// The span refers to the constant table itself, which lasts for the whole program, so callers may
// keep it.
std::span<const zauto_member> style3dauto_members() { return members; }
