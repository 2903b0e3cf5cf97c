// groupcmd_register <library>: registers the library as the server of groupcmd's eight
// commands in the registry file in use (OMBRIX_REGISTRY, else beside the platform libraries).
#include "commands/group/groupcmd.h"

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <path of libgroupcmd.so>\n", argv[0]);
        return 2;
    }
    for (const CLSID *clsid : groupcmd_classes) {
        if (FAILED(com_register_server(*clsid, argv[1]))) {
            std::fprintf(stderr, "%s: cannot register %s in %s\n", argv[0], com_guid_text(*clsid).c_str(),
                         win32_registry_file().c_str());
            return 1;
        }
    }
    return 0;
}
