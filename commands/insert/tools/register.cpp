// embedcmd_register <library>: registers the library as the server of the insert-object command
// in the registry file in use (OMBRIX_REGISTRY, else beside the platform libraries).
#include "commands/insert/embedcmd.h"

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <path of libembedcmd.so>\n", argv[0]);
        return 2;
    }
    if (FAILED(com_register_server(CLSID_ZInsertObjectCommand, argv[1]))) {
        std::fprintf(stderr, "%s: cannot register %s in %s\n", argv[0],
                     com_guid_text(CLSID_ZInsertObjectCommand).c_str(), win32_registry_file().c_str());
        return 1;
    }
    return 0;
}
