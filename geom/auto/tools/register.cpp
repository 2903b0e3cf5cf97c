// shapeauto3d_register <library>: registers the library as the server of shapeauto3d's classes
// in the registry file in use (OMBRIX_REGISTRY, else beside the platform libraries), and the
// common graphic object, the geometry automation objects and the graphic operations extension
// as the components of the graphic types.
#include "geom/auto/auto_ids.h"
#include "platform/framework/helper.h"

#include <cstdio>
#include <vector>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <path of libshapeauto3d.so>\n", argv[0]);
        return 2;
    }
    // The 51 classes. The group automation serves ZGraphicOpsExtension too, and leaves an
    // entry that is there alone: this server keeps it.
    std::vector<CLSID> classes{CLSID_ZGeometry3dRoot, CLSID_ZGraphic3dAuto, CLSID_ZGraphicOpsExtension};
    for (const auto_kind_ids &ids : auto_kinds) {
        classes.push_back(ids.collection);
        classes.push_back(ids.types->extension);
        classes.push_back(ids.geometry_auto);
    }
    for (const CLSID &clsid : classes) {
        if (FAILED(com_register_server(clsid, argv[1]))) {
            std::fprintf(stderr, "%s: cannot register %s in %s\n", argv[0], com_guid_text(clsid).c_str(),
                         win32_registry_file().c_str());
            return 1;
        }
    }
    // Every graphic type answers the common graphic object's members, then its geometry's,
    // then the handle operations'.
    bool registered = true;
    for (const auto_kind_ids &ids : auto_kinds) {
        const ZHelperComponent components[] = {{CLSID_ZGraphic3dAuto, IID_IZGraphic3dAuto},
                                               {ids.geometry_auto, ids.geometry_auto_iid},
                                               {CLSID_ZGraphicOpsExtension, IID_IZGraphicOpsAuto}};
        for (const ZHelperComponent &c : components)
            registered = registered && SUCCEEDED(ZHelperRegisterComponent(ids.extension_dispatch, c.clsid, c.iid));
    }
    if (!registered) {
        std::fprintf(stderr, "%s: cannot register the graphic components in %s\n", argv[0],
                     win32_registry_file().c_str());
        return 1;
    }
    return 0;
}
