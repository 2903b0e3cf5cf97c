// A test server of one graphic component: a variant A automation object that a graphic's
// extension answers for, registered by the test host as a component of lines.
//
//   CLSID_TestComponent, IID_ITestComponent   its class and its own interface
//   ITestComponent                            what it answers: the line's start, its flag
#pragma once

#include "platform/com/oleauto.h"

// {C43B5F94-25A8-47B6-840E-CCA6E7CAAC3D}
inline constexpr CLSID CLSID_TestComponent{
    0xc43b5f94, 0x25a8, 0x47b6, {0x84, 0x0e, 0xcc, 0xa6, 0xe7, 0xca, 0xac, 0x3d}};
// {DEC93E57-CEFC-4302-A9F1-07AEF3E41772}
inline constexpr IID IID_ITestComponent{0xdec93e57, 0xcefc, 0x4302, {0xa9, 0xf1, 0x07, 0xae, 0xf3, 0xe4, 0x17, 0x72}};

struct ITestComponent : IUnknown {
    // 3: the start point of the line it is attached to; nothing written for another host.
    virtual HRESULT Probe(double *x, double *y, double *z) = 0;
    // 4: its read-only flag, fixed when it was attached.
    virtual HRESULT get_ReadOnly(LONG *flag) = 0;

  protected:
    ~ITestComponent() = default;
};
