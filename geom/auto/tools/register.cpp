// shapeauto3d_register <library>: registers the library as the server of shapeauto3d's classes
// in the registry file in use (OMBRIX_REGISTRY, else beside the platform libraries).
#include "geom/auto/auto_ids.h"

#include <cstdio>
#include <vector>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <path of libshapeauto3d.so>\n", argv[0]);
        return 2;
    }
    std::vector<CLSID> classes{CLSID_ZGeometry3dRoot};
    for (const auto_kind_ids &ids : auto_kinds) {
        classes.push_back(ids.collection);
        classes.push_back(ids.types->extension);
    }
    for (const CLSID &clsid : classes) {
        if (FAILED(com_register_server(clsid, argv[1]))) {
            std::fprintf(stderr, "%s: cannot register %s in %s\n", argv[0], com_guid_text(clsid).c_str(),
                         win32_registry_file().c_str());
            return 1;
        }
    }
    return 0;
}
