// The test extension server: a graphic extension class for each of the sixteen extension
// class identifiers, shared by the server and the tests. It stands in for shapeauto3d's
// extensions: attached through IZExtension, it answers IDispatch through a dispatcher of the
// automation library named after its kind ("LineGraphicExtension", ...).
#pragma once

#include "platform/com/com.h"

// {5E1D0C4B-8A73-4F29-B6E0-1D2C3B4A5F60}
inline constexpr IID IID_ITestExtension{0x5e1d0c4b, 0x8a73, 0x4f29, {0xb6, 0xe0, 0x1d, 0x2c, 0x3b, 0x4a, 0x5f, 0x60}};

struct ITestExtension : IUnknown {
    // The object the extension is attached to (its controlling object), without a reference.
    virtual IUnknown *Host() = 0;

  protected:
    ~ITestExtension() = default;
};

using TestExtLiveFn = LONG (*)(); // extensions alive
