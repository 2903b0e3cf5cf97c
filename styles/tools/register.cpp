// stylehelp3d_register <library>: registers the library as the server of stylehelp3d's three
// classes, and the 3D style automation object as what answers a style's DIID_ZStyle3dAuto and
// IDispatch, in the registry file in use (OMBRIX_REGISTRY, else beside the platform
// libraries).
#include "platform/framework/helper.h"
#include "styles/style_ids.h"

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <path of libstylehelp3d.so>\n", argv[0]);
        return 2;
    }
    for (const CLSID &clsid : {CLSID_ZStyle3dAuto, CLSID_ZStyle3dAuto2, CLSID_ZStyle3dExtension}) {
        if (FAILED(com_register_server(clsid, argv[1]))) {
            std::fprintf(stderr, "%s: cannot register %s in %s\n", argv[0], com_guid_text(clsid).c_str(),
                         win32_registry_file().c_str());
            return 1;
        }
    }
    if (FAILED(ZHelperRegisterStyleInterface(DIID_ZStyle3dAuto, CLSID_ZStyle3dAuto)) ||
        FAILED(ZHelperRegisterStyleInterface(IID_IDispatch, CLSID_ZStyle3dAuto))) {
        std::fprintf(stderr, "%s: cannot register the style interface in %s\n", argv[0], win32_registry_file().c_str());
        return 1;
    }
    return 0;
}
