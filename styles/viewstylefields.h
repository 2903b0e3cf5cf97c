// What viewstylehelp's two style classes share about a view style's block (not part of the
// module's interface).
//
//   view_field_<Name>      one property (VIEW_STYLE_PROPERTIES): read, write with its range
//                          check, and the value of a view without a view style
//   view_default_light     the light of a view without a view style
//   view_set_light_count   the light array grown or shrunk
//   view_get_light, view_set_light, view_light_intensity, view_set_light_intensity
//
// A write or a light index out of range answers E_INVALIDARG and changes nothing.
#pragma once

#include "styles/stylekit.h"

#include <algorithm>
#include <cstdint>
#include <numbers>

inline constexpr ZViewLight view_default_light{1.0f, 1.0f, 1.0f, std::numbers::pi_v<float> / 4,
                                               std::numbers::pi_v<float> / 6};

inline HRESULT view_set_choice(DWORD *field, LONG value, DWORD largest) {
    if (static_cast<DWORD>(value) > largest)
        return E_INVALIDARG;
    *field = static_cast<DWORD>(value);
    return S_OK;
}

inline HRESULT view_set_unit(float *field, float value) {
    if (!style_unit(value))
        return E_INVALIDARG;
    *field = value;
    return S_OK;
}

inline float view_largest(const float rgb[3]) { return std::max({rgb[0], rgb[1], rgb[2]}); }

// Reallocates the light array to count entries (task allocator); new entries take the default
// light. A count that is not positive, or whose array would not fit 32 bits, is refused; on a
// failed allocation array and count stay as they were.
inline HRESULT view_set_light_count(ZViewStyleData &b, LONG count) {
    if (count <= 0 || static_cast<std::uint64_t>(count) * sizeof(ZViewLight) > UINT32_MAX)
        return E_INVALIDARG;
    com_ptr<IMalloc> allocator;
    HRESULT hr = CoGetMalloc(1, allocator.put());
    if (FAILED(hr))
        return hr;
    auto *lights = static_cast<ZViewLight *>(allocator->Realloc(b.lights, sizeof(ZViewLight) * count));
    if (!lights)
        return E_OUTOFMEMORY;
    for (DWORD k = b.light_count; k < static_cast<DWORD>(count); ++k)
        lights[k] = view_default_light;
    b.lights = lights;
    b.light_count = static_cast<DWORD>(count);
    return S_OK;
}

inline ZViewLight *view_light(ZViewStyleData &b, LONG index) {
    return index >= 0 && static_cast<DWORD>(index) < b.light_count ? &b.lights[index] : nullptr;
}

inline void view_hand_out(const ZViewLight &light, float *const outs[5]) {
    const float values[5] = {light.red, light.green, light.blue, light.angle1, light.angle2};
    for (int i = 0; i < 5; ++i)
        *outs[i] = values[i];
}

inline HRESULT view_get_light(ZViewStyleData &b, LONG index, float *const outs[5]) {
    const ZViewLight *light = view_light(b, index);
    if (!light)
        return E_INVALIDARG;
    view_hand_out(*light, outs);
    return S_OK;
}

inline HRESULT view_set_light(ZViewStyleData &b, LONG index, const ZViewLight &value) {
    ZViewLight *light = view_light(b, index);
    if (!light || !style_unit(value.red) || !style_unit(value.green) || !style_unit(value.blue))
        return E_INVALIDARG;
    *light = value;
    return S_OK;
}

inline HRESULT view_light_intensity(ZViewStyleData &b, LONG index, float *out) {
    const ZViewLight *light = view_light(b, index);
    if (!light)
        return E_INVALIDARG;
    const float rgb[3] = {light->red, light->green, light->blue};
    *out = view_largest(rgb);
    return S_OK;
}

inline HRESULT view_set_light_intensity(ZViewStyleData &b, LONG index, float value) {
    ZViewLight *light = view_light(b, index);
    if (!light || !style_unit(value))
        return E_INVALIDARG;
    light->red = light->green = light->blue = value;
    return S_OK;
}

// A long value stored as it is.
template <LONG ZViewStyleData::*Field, LONG Fallback>
struct view_value_field {
    static constexpr LONG fallback = Fallback;
    static LONG read(const ZViewStyleData &b) { return b.*Field; }
    static HRESULT write(ZViewStyleData &b, LONG v) {
        b.*Field = v;
        return S_OK;
    }
};

// A choice from 0 to Largest.
template <DWORD ZViewStyleData::*Field, DWORD Largest, LONG Fallback>
struct view_choice_field {
    static constexpr LONG fallback = Fallback;
    static LONG read(const ZViewStyleData &b) { return static_cast<LONG>(b.*Field); }
    static HRESULT write(ZViewStyleData &b, LONG v) { return view_set_choice(&(b.*Field), v, Largest); }
};

// An ambient colour component, 0 to 1.
template <int I>
struct view_ambient_field {
    static constexpr float fallback = 0.12f;
    static float read(const ZViewStyleData &b) { return b.ambient[I]; }
    static HRESULT write(ZViewStyleData &b, float v) { return view_set_unit(&b.ambient[I], v); }
};

using view_field_Mode = view_choice_field<&ZViewStyleData::mode, 11, 1>;
using view_field_Value8 = view_value_field<&ZViewStyleData::value8, 0>;
using view_field_Choice12 = view_choice_field<&ZViewStyleData::choice12, 3, 0>;
using view_field_Value16 = view_value_field<&ZViewStyleData::value16, 0>;
using view_field_Value20 = view_value_field<&ZViewStyleData::value20, 0>;
using view_field_Value24 = view_value_field<&ZViewStyleData::value24, 50>;
using view_field_Choice48 = view_choice_field<&ZViewStyleData::choice48, 2, 2>;
using view_field_AmbientRed = view_ambient_field<0>;
using view_field_AmbientGreen = view_ambient_field<1>;
using view_field_AmbientBlue = view_ambient_field<2>;

struct view_field_LightCount {
    static constexpr LONG fallback = 1;
    static LONG read(const ZViewStyleData &b) { return static_cast<LONG>(b.light_count); }
    static HRESULT write(ZViewStyleData &b, LONG v) { return view_set_light_count(b, v); }
};

// Packed from the three floats, each byte trunc(float * 255); written as bytes / 255.
struct view_field_AmbientColor {
    static constexpr LONG fallback = 0x1E1E1E;
    static LONG read(const ZViewStyleData &b) { return style_packed_truncated(b.ambient); }
    static HRESULT write(ZViewStyleData &b, LONG rgb) {
        for (int i = 0; i < 3; ++i)
            b.ambient[i] = style_float(BYTE(rgb >> (8 * i)));
        return S_OK;
    }
};

// The largest of the three floats; written into all three.
struct view_field_AmbientIntensity {
    static constexpr float fallback = 0.12f;
    static float read(const ZViewStyleData &b) { return view_largest(b.ambient); }
    static HRESULT write(ZViewStyleData &b, float v) {
        if (!style_unit(v))
            return E_INVALIDARG;
        b.ambient[0] = b.ambient[1] = b.ambient[2] = v;
        return S_OK;
    }
};

struct view_field_Value52 {
    static constexpr float fallback = 0.5f;
    static float read(const ZViewStyleData &b) { return b.value52; }
    static HRESULT write(ZViewStyleData &b, float v) { return view_set_unit(&b.value52, v); }
};

// A face's get and put of one property, through its get<Field> and put<Field>.
#define VIEW_STYLE_FACE_PROPERTY(Type, Name, Id)                                                                       \
    HRESULT get_##Name(Type *v) override { return get<view_field_##Name>(v); }                                         \
    HRESULT put_##Name(Type v) override { return put<view_field_##Name>(v); }
