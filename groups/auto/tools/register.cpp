// group_register <library>: registers the library as the server of group's own classes and of
// ZGraphic2dAuto in the registry file in use (OMBRIX_REGISTRY, else beside the platform
// libraries), and ZGraphic2dAuto as a component of a group's dispatch type, so that a group
// answers IZGraphic2dAuto too. ZGraphicOpsExtension stays registered to shapeauto3d, which
// serves it as well.
#include "groups/auto/group.h"
#include "platform/framework/helper.h"

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <path of the server library>\n", argv[0]);
        return 2;
    }
    for (const CLSID &clsid : {CLSID_ZGroupsAuto, CLSID_ZGroupAuto, CLSID_ZGroupExtension, CLSID_ZGraphic2dAuto}) {
        if (FAILED(com_register_server(clsid, argv[1]))) {
            std::fprintf(stderr, "%s: cannot register %s in %s\n", argv[0], com_guid_text(clsid).c_str(),
                         win32_registry_file().c_str());
            return 1;
        }
    }
    if (FAILED(ZHelperRegisterComponent(DIID_ZGroupAuto, CLSID_ZGraphic2dAuto, IID_IZGraphic2dAuto))) {
        std::fprintf(stderr, "%s: cannot register the group's components in %s\n", argv[0],
                     win32_registry_file().c_str());
        return 1;
    }
    return 0;
}
