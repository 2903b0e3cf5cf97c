// What the entry points of the style automation servers (stylehelp3d, viewstylehelp) share;
// header only, compiled into each.
//
//   style_types         the two dispatch types of a style server's type library
//   style_class_object  DllGetClassObject over the module's class table
//   STYLE_SERVER_ENTRY_POINTS   a server's DllMain and exports
#pragma once

#include "geom/autokit/autoserver.h"
#include "platform/com/comserver.h"

#include <array>
#include <span>

// The style automation object's type and the collection's.
inline std::array<zauto_type, 2> style_types(REFIID style_iid, const OLECHAR *style_name,
                                             std::span<const zauto_member> style, REFIID collection_iid,
                                             const OLECHAR *collection_name, std::span<const zauto_member> collection) {
    return {{{style_iid, style_name, style.data(), style.size()},
             {collection_iid, collection_name, collection.data(), collection.size()}}};
}

// The output is left alone for an interface that is not asked of class objects; E_FAIL for a
// class that is not in the table.
inline HRESULT style_class_object(std::span<const com_class_entry> classes, REFCLSID clsid, REFIID iid, void **out) {
    if (iid != IID_IUnknown && iid != IID_IClassFactory)
        return E_NOINTERFACE;
    return com_get_class_object(classes, clsid, iid, out);
}

// The entry points of a style server, written once in its module: DllMain (its type library,
// from types(), registered while the module is loaded; the platform calls it at load and
// unload) and the exports DllGetClassObject over the class table classes and DllCanUnloadNow
// over the module's counters().
#define STYLE_SERVER_ENTRY_POINTS(counters, libid, classes, types)                                                     \
    namespace {                                                                                                        \
    BOOL DllMain(HINSTANCE module, DWORD reason, void *) { return auto_dll_main(module, reason, libid, types()); }     \
    HINSTANCE this_module() { return win32_module_of(reinterpret_cast<const void *>(&this_module)); }                  \
    __attribute__((constructor)) void module_attach() { DllMain(this_module(), DLL_PROCESS_ATTACH, nullptr); }         \
    __attribute__((destructor)) void module_detach() { DllMain(this_module(), DLL_PROCESS_DETACH, nullptr); }          \
    }                                                                                                                  \
    COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void **out) {                                     \
        return style_class_object(classes, clsid, iid, out);                                                           \
    }                                                                                                                  \
    COM_EXPORT HRESULT DllCanUnloadNow() { return com_can_unload(counters()); }
