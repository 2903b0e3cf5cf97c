// shapecore3d_register <library>: registers the library as the server of shapecore3d's 32
// classes in the registry file in use (OMBRIX_REGISTRY, else beside the platform libraries).
#include "geom/types/gtype_ids.h"

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <path of libshapecore3d.so>\n", argv[0]);
        return 2;
    }
    for (const gtype_kind_ids &ids : gtype_kinds) {
        for (const CLSID &clsid : {ids.type_class, ids.xformed_class}) {
            if (FAILED(com_register_server(clsid, argv[1]))) {
                std::fprintf(stderr, "%s: cannot register %s in %s\n", argv[0], com_guid_text(clsid).c_str(),
                             win32_registry_file().c_str());
                return 1;
            }
        }
    }
    return 0;
}
