// The interfaces of viewstylehelp's objects. Their identifiers are in viewstyle_ids.h; scripts
// reach ZViewStyleAuto and ZViewStyleExtension through their dispatchers.
//
//   VIEW_STYLE_PROPERTIES  the properties both style interfaces carry: type, name, dispatch id
//   IZViewStyleAuto        a view style's data, property by property or in an edit bracket
//   IZViewStyleAuto2       the view style of a view: every change moves it into a new style
//   IZViewStyleExtension   a style manager's view styles as a collection
//
// Colours are packed RGB (red in the low byte); colour components and the value at 52 are
// floats from 0 to 1; light angles are radians. Lights are indexed from 0. Every operation
// returns an HRESULT.
#pragma once

#include "platform/com/oleauto.h"
#include "styles/style_interfaces.h"
#include "styles/viewstyle_ids.h"

#define VIEW_STYLE_PROPERTIES(X)                                                                                       \
    X(LONG, Mode, 1)                                                                                                   \
    X(LONG, Value8, 2)                                                                                                 \
    X(LONG, Choice12, 3)                                                                                               \
    X(LONG, Value16, 4)                                                                                                \
    X(LONG, Value20, 5)                                                                                                \
    X(LONG, Value24, 6)                                                                                                \
    X(LONG, LightCount, 7)                                                                                             \
    X(LONG, AmbientColor, 8)                                                                                           \
    X(float, AmbientIntensity, 9)                                                                                      \
    X(float, AmbientRed, 10)                                                                                           \
    X(float, AmbientGreen, 11)                                                                                         \
    X(float, AmbientBlue, 12)                                                                                          \
    X(LONG, Choice48, 13)                                                                                              \
    X(float, Value52, 14)

#define VIEW_STYLE_DECLARE(Type, Name, Id)                                                                             \
    virtual HRESULT get_##Name(Type *value) = 0;                                                                       \
    virtual HRESULT put_##Name(Type value) = 0;

#define VIEW_STYLE_LIGHTS                                                                                              \
    virtual HRESULT GetLight(LONG index, float *red, float *green, float *blue, float *angle1, float *angle2) = 0;     \
    virtual HRESULT SetLight(LONG index, float red, float green, float blue, float angle1, float angle2) = 0;          \
    virtual HRESULT GetLightIntensity(LONG index, float *intensity) = 0;                                               \
    virtual HRESULT SetLightIntensity(LONG index, float intensity) = 0;

// Getters answer E_INVALIDARG for a missing output; puts check their ranges (E_INVALIDARG).
struct IZViewStyleAuto : IUnknown {
    VIEW_STYLE_PROPERTIES(VIEW_STYLE_DECLARE) // 3 ... 30
    virtual HRESULT BeginEdit() = 0;
    virtual HRESULT EndEdit() = 0;
    VIEW_STYLE_LIGHTS

  protected:
    ~IZViewStyleAuto() = default;
};

// Gets answer the view's view style's values, or the defaults with S_FALSE when it has none.
struct IZViewStyleAuto2 : IUnknown {
    virtual HRESULT put_Style(BSTR name) = 0;
    virtual HRESULT get_Style(BSTR *name) = 0;
    VIEW_STYLE_PROPERTIES(VIEW_STYLE_DECLARE)
    VIEW_STYLE_LIGHTS
    virtual HRESULT UseCurrentStyle() = 0;

  protected:
    ~IZViewStyleAuto2() = default;
};

#undef VIEW_STYLE_DECLARE
#undef VIEW_STYLE_LIGHTS

// The view styles.
struct IZViewStyleExtension : IZStyleCollection {
  protected:
    ~IZViewStyleExtension() = default;
};
