// stylehelp3d's three classes, as the module's class table needs them (not part of the
// module's interface; the framework and scripts reach them by class identifier).
//
//   ZStyle3dAutoFactory       ZStyle3dAuto: a style's data, with a dispatcher (style3dauto.cpp)
//   ZStyle3dAuto2Factory      ZStyle3dAuto2: the style of a holder (style3dauto2.cpp)
//   ZStyle3dExtensionFactory  ZStyle3dExtension: a style manager's 3D styles (styleext.cpp)
//   style3dauto_members, style3dextension_members   their dispatch members
//
// Each answers a new class factory with count 0, or null when memory runs out.
#pragma once

#include "platform/framework/automate.h"
#include "styles/stylemodule.h"

#include <span>

IClassFactory *ZStyle3dAutoFactory();
IClassFactory *ZStyle3dAuto2Factory();
IClassFactory *ZStyle3dExtensionFactory();

std::span<const zauto_member> style3dauto_members();
std::span<const zauto_member> style3dextension_members();
