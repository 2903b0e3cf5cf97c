// The interfaces of stylehelp3d's objects. Their identifiers are in style_ids.h; scripts reach
// ZStyle3dAuto and ZStyle3dExtension through their dispatchers.
//
//   IZStyle3dAuto       a style's data, property by property or in an edit bracket
//   IZStyle3dAuto2      the style of a holder: every change moves the holder into a new style
//   IZStyle3dExtension  a style manager's 3D styles as a collection
//
// Colours are packed RGB (red in the low byte); colour components and the material's floats
// are read and set as floats from 0 to 1. Every operation returns an HRESULT.
#pragma once

#include "platform/com/oleauto.h"
#include "styles/style_ids.h"

#define STYLE_PROPERTY(Type, Name)                                                                                     \
    virtual HRESULT get_##Name(Type *value) = 0;                                                                       \
    virtual HRESULT put_##Name(Type value) = 0;
#define STYLE_TRIPLE(Name)                                                                                             \
    virtual HRESULT Get##Name(float *red, float *green, float *blue) = 0;                                              \
    virtual HRESULT Set##Name(float red, float green, float blue) = 0;

struct IZStyle3dAuto : IUnknown {
    STYLE_PROPERTY(LONG, Flag) // 3, 4: 0 or 1
    STYLE_PROPERTY(LONG, Mode) // 5, 6: 0 to 11
    STYLE_PROPERTY(float, Red) // 7 ...: the colour record's components
    STYLE_PROPERTY(float, Green)
    STYLE_PROPERTY(float, Blue)
    STYLE_PROPERTY(SHORT, Short2)
    STYLE_PROPERTY(SHORT, Short1)
    STYLE_PROPERTY(float, Factor)      // positive
    STYLE_PROPERTY(SHORT, Code)        // 0 to 2
    STYLE_PROPERTY(float, MaterialRed) // the material record's floats
    STYLE_PROPERTY(float, MaterialGreen)
    STYLE_PROPERTY(float, MaterialBlue)
    STYLE_PROPERTY(float, ARed)
    STYLE_PROPERTY(float, AGreen)
    STYLE_PROPERTY(float, ABlue)
    STYLE_PROPERTY(float, BRed)
    STYLE_PROPERTY(float, BGreen)
    STYLE_PROPERTY(float, BBlue)
    STYLE_PROPERTY(float, CRed)
    STYLE_PROPERTY(float, CGreen)
    STYLE_PROPERTY(float, CBlue)
    STYLE_PROPERTY(float, ValueD)
    STYLE_PROPERTY(float, ValueE)
    virtual HRESULT BeginEdit() = 0;
    virtual HRESULT EndEdit() = 0;
    virtual HRESULT get_HasColor(BOOL *has) = 0;
    virtual HRESULT get_HasMaterial(BOOL *has) = 0;
    virtual HRESULT RemoveColor() = 0;
    virtual HRESULT RemoveMaterial() = 0;
    STYLE_TRIPLE(Color)
    STYLE_TRIPLE(MaterialColor)
    STYLE_TRIPLE(TripleA)
    STYLE_TRIPLE(TripleB)
    STYLE_TRIPLE(TripleC)

  protected:
    ~IZStyle3dAuto() = default;
};

// Gets answer the holder's style's values, or the defaults with S_FALSE when it has none.
struct IZStyle3dAuto2 : IUnknown {
    virtual HRESULT put_Style(BSTR name) = 0;
    virtual HRESULT get_Style(BSTR *name) = 0;
    virtual HRESULT get_Mode(LONG *value) = 0;
    virtual HRESULT put_Mode(LONG value) = 0;
    virtual HRESULT put_Color(LONG rgb) = 0;
    virtual HRESULT get_Color(LONG *rgb) = 0;
    STYLE_PROPERTY(float, Red)
    STYLE_PROPERTY(float, Green)
    STYLE_PROPERTY(float, Blue)
    STYLE_PROPERTY(LONG, Short2) // read as an unsigned 16-bit value
    STYLE_PROPERTY(SHORT, Short1)
    STYLE_PROPERTY(float, Factor)
    STYLE_PROPERTY(SHORT, Code)
    virtual HRESULT put_MaterialColor(LONG rgb) = 0;
    virtual HRESULT get_MaterialColor(LONG *rgb) = 0;
    STYLE_PROPERTY(float, MaterialRed)
    STYLE_PROPERTY(float, MaterialGreen)
    STYLE_PROPERTY(float, MaterialBlue)
    virtual HRESULT put_TripleA(LONG rgb) = 0;
    virtual HRESULT get_TripleA(LONG *rgb) = 0;
    STYLE_PROPERTY(float, ARed)
    STYLE_PROPERTY(float, AGreen)
    STYLE_PROPERTY(float, ABlue)
    virtual HRESULT put_TripleB(LONG rgb) = 0;
    virtual HRESULT get_TripleB(LONG *rgb) = 0;
    STYLE_PROPERTY(float, BRed)
    STYLE_PROPERTY(float, BGreen)
    STYLE_PROPERTY(float, BBlue)
    virtual HRESULT put_TripleC(LONG rgb) = 0;
    virtual HRESULT get_TripleC(LONG *rgb) = 0;
    STYLE_PROPERTY(float, CRed)
    STYLE_PROPERTY(float, CGreen)
    STYLE_PROPERTY(float, CBlue)
    STYLE_PROPERTY(float, ValueD)
    STYLE_PROPERTY(float, ValueE)
    virtual HRESULT UseCurrentStyle() = 0;

  protected:
    ~IZStyle3dAuto2() = default;
};

#undef STYLE_PROPERTY
#undef STYLE_TRIPLE

// The operations of a style manager's styles of one class as a collection.
struct IZStyleCollection : IUnknown {
    virtual HRESULT Item(VARIANT index, IDispatch **out) = 0; // 3
    virtual HRESULT get__NewEnum(IUnknown **out) = 0;         // 4
    virtual HRESULT get_Application(IDispatch **out) = 0;     // 5: S_OK, null
    virtual HRESULT get_Count(LONG *count) = 0;               // 6
    virtual HRESULT get_Parent(IDispatch **out) = 0;          // 7
    // 8, 9: answer S_FALSE and do nothing.
    virtual HRESULT Reserved4(VARIANT a, VARIANT b, VARIANT c, VARIANT d) = 0;
    virtual HRESULT Reserved1(VARIANT a) = 0;

  protected:
    ~IZStyleCollection() = default;
};

// The 3D styles.
struct IZStyle3dExtension : IZStyleCollection {
  protected:
    ~IZStyle3dExtension() = default;
};
