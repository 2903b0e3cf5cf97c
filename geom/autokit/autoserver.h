// What the automation deliverables' module entry points share; header only, compiled into each.
//
//   auto_dll_main   DllMain over the module's type library
#pragma once

#include "platform/framework/automate.h"

#include <span>

// The type library is registered when the module is loaded and released when it is unloaded;
// both answers are ignored. Thread notifications answer TRUE.
inline BOOL auto_dll_main(HINSTANCE module, DWORD reason, REFGUID libid, std::span<const zauto_type> types) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        zauto_set_types(libid, types.data(), types.size());
        ZAutoRegisterTypeLib(libid, 1, 0, module, 0, 0);
        return TRUE;
    case DLL_PROCESS_DETACH: ZAutoReleaseTypeLib(module); return TRUE;
    case DLL_THREAD_ATTACH:
    case DLL_THREAD_DETACH: return TRUE;
    default: return FALSE;
    }
}
