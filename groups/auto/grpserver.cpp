// group's module entry points: its counters, DllMain over its type library, the class objects
// of its own three classes, of ZGraphicOpsExtension and of ZGraphic2dAuto, and its unload test.
#include "geom/autokit/autoops.h"
#include "geom/autokit/autoserver.h"
#include "groups/auto/grpmodule.h"

com_module_counters &group_module() {
    static com_module_counters module;
    return module;
}

namespace {

BOOL DllMain(HINSTANCE module, DWORD reason, void *) {
    static const std::span<const zauto_type> types = group_types();
    return auto_dll_main(module, reason, LIBID_Group, types);
}
HINSTANCE this_module() { return win32_module_of(reinterpret_cast<const void *>(&this_module)); }
__attribute__((constructor)) void module_attach() { DllMain(this_module(), DLL_PROCESS_ATTACH, nullptr); }
__attribute__((destructor)) void module_detach() { DllMain(this_module(), DLL_PROCESS_DETACH, nullptr); }

} // namespace

// The module's own classes, then the kit's two class-object routines; E_FAIL when no one
// knows the class.
COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void **out) {
    static const com_class_entry classes[] = {
        {CLSID_ZGroupsAuto, ZGroupsAutoFactory},
        {CLSID_ZGroupAuto, ZGroupAutoFactory},
        {CLSID_ZGroupExtension, ZGroupExtensionFactory},
    };
    HRESULT hr = com_get_class_object(classes, clsid, iid, out);
    if (hr != E_FAIL)
        return hr;
    if (SUCCEEDED(ZGraphicOpsExtensionClassObject<&group_module>(clsid, iid, out)) ||
        SUCCEEDED(ZGraphic2dAutoClassObject(clsid, iid, out)))
        return S_OK;
    return E_FAIL;
}

COM_EXPORT HRESULT DllCanUnloadNow() { return com_can_unload(group_module()); }
