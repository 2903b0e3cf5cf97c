// The identifiers of stylehelp3d's classes and interfaces, shared by every component that
// creates, implements or asks for them.
//
//   CLSID_ZStyle3dAuto, IID_IZStyle3dAuto, DIID_ZStyle3dAuto   the 3D style automation object
//                              (its dispatch interface identifier is shapeauto3d's, auto_ids.h)
//   CLSID_ZStyle3dAuto2, IID_IZStyle3dAuto2                    the style of a style holder
//   CLSID_ZStyle3dExtension, IID_IZStyle3dExtension, DIID_ZStyle3dExtension   the 3D styles
//                              of a style manager as a collection
//   LIBID_StyleHelp3d          the module's type library (version 1.0)
#pragma once

#include "geom/auto/auto_ids.h"

// {7A3C0E01-F7AF-4BCD-B0C8-9FB2D025AAB5}
inline constexpr GUID CLSID_ZStyle3dAuto{0x7a3c0e01, 0xf7af, 0x4bcd, {0xb0, 0xc8, 0x9f, 0xb2, 0xd0, 0x25, 0xaa, 0xb5}};
// {7A3C0E02-E6F1-4450-AB6F-F65814A58DD4}
inline constexpr GUID CLSID_ZStyle3dAuto2{0x7a3c0e02, 0xe6f1, 0x4450, {0xab, 0x6f, 0xf6, 0x58, 0x14, 0xa5, 0x8d, 0xd4}};
// {7A3C0E03-C56A-4089-87C9-8D04FE17999E}
inline constexpr GUID CLSID_ZStyle3dExtension{
    0x7a3c0e03, 0xc56a, 0x4089, {0x87, 0xc9, 0x8d, 0x04, 0xfe, 0x17, 0x99, 0x9e}};
// {7A3C0E11-E6A5-40FB-8DE7-BC57EF018D2E}
inline constexpr GUID IID_IZStyle3dAuto{0x7a3c0e11, 0xe6a5, 0x40fb, {0x8d, 0xe7, 0xbc, 0x57, 0xef, 0x01, 0x8d, 0x2e}};
// {7A3C0E12-E180-42F3-A168-FE61EF8EA08F}
inline constexpr GUID IID_IZStyle3dAuto2{0x7a3c0e12, 0xe180, 0x42f3, {0xa1, 0x68, 0xfe, 0x61, 0xef, 0x8e, 0xa0, 0x8f}};
// {7A3C0E13-55E4-47DE-8B67-B195913A470C}
inline constexpr GUID IID_IZStyle3dExtension{
    0x7a3c0e13, 0x55e4, 0x47de, {0x8b, 0x67, 0xb1, 0x95, 0x91, 0x3a, 0x47, 0x0c}};
// {7A3C0E23-62A4-437C-80B3-E2AC1DBFB271}
inline constexpr GUID DIID_ZStyle3dExtension{
    0x7a3c0e23, 0x62a4, 0x437c, {0x80, 0xb3, 0xe2, 0xac, 0x1d, 0xbf, 0xb2, 0x71}};
// {7A3C0EFF-B752-44B2-8E00-A0C3483D9F72}
inline constexpr GUID LIBID_StyleHelp3d{0x7a3c0eff, 0xb752, 0x44b2, {0x8e, 0x00, 0xa0, 0xc3, 0x48, 0x3d, 0x9f, 0x72}};
