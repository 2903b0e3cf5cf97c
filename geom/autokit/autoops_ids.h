// The identifiers of the graphic operations extension (autoops.h), which shapeauto3d and the
// group automation both serve under the same class identifier.
//
//   CLSID_ZGraphicOpsExtension   the extension's class
//   IID_IZGraphicOpsAuto         its own interface
#pragma once

#include "platform/com/com.h"

// {7A3C0D20-0D24-4BED-A7E2-B7A1799F350B}
inline constexpr GUID CLSID_ZGraphicOpsExtension{
    0x7a3c0d20, 0x0d24, 0x4bed, {0xa7, 0xe2, 0xb7, 0xa1, 0x79, 0x9f, 0x35, 0x0b}};
// {7A3C0D21-5B0E-4C8A-9F61-2D7E3A48C915}
inline constexpr GUID IID_IZGraphicOpsAuto{
    0x7a3c0d21, 0x5b0e, 0x4c8a, {0x9f, 0x61, 0x2d, 0x7e, 0x3a, 0x48, 0xc9, 0x15}};
