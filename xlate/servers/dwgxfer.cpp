// dwgxfer, the AutoCAD drawing-file translator server: its counters, class objects and exports.
#include "xlate/servers/dwgxfer.h"

com_module_counters &dwgxfer_module() {
    static com_module_counters module;
    return module;
}

namespace {

const com_class_entry dwgxfer_classes[] = {
    xfer_class_entry<ZReadAcad, IID_IZReadData>(CLSID_ZReadAcad),
    xfer_class_entry<ZWriteAcad, IID_IZWriteData>(CLSID_ZWriteAcad),
};

} // namespace

COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void **out) {
    return com_get_class_object(dwgxfer_classes, clsid, iid, out);
}

COM_EXPORT HRESULT DllCanUnloadNow() { return com_can_unload(dwgxfer_module()); }
