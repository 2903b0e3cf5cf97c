// shapecore3d's module entry points: the class objects of its 32 classes, its unload test and
// its two counters.
#include "geom/types/gtype_exports.h"
#include "geom/types/gtypeobj.h"
#include "geom/types/gtypexform.h"
#include "platform/framework/basekit.h"

#include <csignal>

com_module_counters &gtype_module() {
    static com_module_counters module;
    return module;
}

void gtype_report_failed_creation(REFCLSID clsid, HRESULT hr, const char *module, int line) {
    if (RCfatalerr(clsid, 1, hr, module, line) != 0)
        std::raise(SIGTRAP);
}

COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void **out) {
    HRESULT hr = com_get_class_object(gtype_object_classes, clsid, iid, out);
    if (hr == E_FAIL)
        hr = com_get_class_object(gtype_xformed_classes, clsid, iid, out);
    return hr;
}

COM_EXPORT HRESULT DllCanUnloadNow() { return com_can_unload(gtype_module()); }
