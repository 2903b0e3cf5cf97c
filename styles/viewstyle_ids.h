// The identifiers of viewstylehelp's classes and interfaces, shared by every component that
// creates, implements or asks for them.
//
//   CLSID_ZViewStyleAuto, IID_IZViewStyleAuto, DIID_ZViewStyleAuto   a view style's data
//   CLSID_ZViewStyleAuto2, IID_IZViewStyleAuto2                      the view style of a view
//   CLSID_ZViewStyleExtension, IID_IZViewStyleExtension, DIID_ZViewStyleExtension   the view
//                              styles of a style manager as a collection
//   LIBID_ViewStyleHelp        the module's type library (version 1.0)
#pragma once

#include "platform/com/com.h"

// {7E57C11F-299F-4875-A989-631BFB3094DE}
inline constexpr GUID CLSID_ZViewStyleAuto{
    0x7e57c11f, 0x299f, 0x4875, {0xa9, 0x89, 0x63, 0x1b, 0xfb, 0x30, 0x94, 0xde}};
// {B6C3FC4A-72D2-4270-BD32-D8051C1AD058}
inline constexpr GUID CLSID_ZViewStyleAuto2{
    0xb6c3fc4a, 0x72d2, 0x4270, {0xbd, 0x32, 0xd8, 0x05, 0x1c, 0x1a, 0xd0, 0x58}};
// {7451B1A2-C241-47F9-A244-F8F6249F666D}
inline constexpr GUID CLSID_ZViewStyleExtension{
    0x7451b1a2, 0xc241, 0x47f9, {0xa2, 0x44, 0xf8, 0xf6, 0x24, 0x9f, 0x66, 0x6d}};
// {842AFF9B-53EB-4DF7-8C32-96B3273A857F}
inline constexpr GUID IID_IZViewStyleAuto{0x842aff9b, 0x53eb, 0x4df7, {0x8c, 0x32, 0x96, 0xb3, 0x27, 0x3a, 0x85, 0x7f}};
// {35BC36FC-8B5F-4F7A-977B-DD68ABEE7EC9}
inline constexpr GUID IID_IZViewStyleAuto2{
    0x35bc36fc, 0x8b5f, 0x4f7a, {0x97, 0x7b, 0xdd, 0x68, 0xab, 0xee, 0x7e, 0xc9}};
// {D5F3F4D1-AEA5-48D8-B0FF-2C233C505277}
inline constexpr GUID IID_IZViewStyleExtension{
    0xd5f3f4d1, 0xaea5, 0x48d8, {0xb0, 0xff, 0x2c, 0x23, 0x3c, 0x50, 0x52, 0x77}};
// {6773B2F5-CD43-44C5-AECF-EFABCE6DA041}
inline constexpr GUID DIID_ZViewStyleAuto{0x6773b2f5, 0xcd43, 0x44c5, {0xae, 0xcf, 0xef, 0xab, 0xce, 0x6d, 0xa0, 0x41}};
// {DC20A256-5689-48DC-8B21-D622BE89D733}
inline constexpr GUID DIID_ZViewStyleExtension{
    0xdc20a256, 0x5689, 0x48dc, {0x8b, 0x21, 0xd6, 0x22, 0xbe, 0x89, 0xd7, 0x33}};
// {754A3A8C-22C6-4651-9272-33F6C10578F9}
inline constexpr GUID LIBID_ViewStyleHelp{0x754a3a8c, 0x22c6, 0x4651, {0x92, 0x72, 0x33, 0xf6, 0xc1, 0x05, 0x78, 0xf9}};
