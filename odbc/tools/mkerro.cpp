// mkerro <file>: writes the engine's message file "qre_erro" from the SQLSTATE table.
#include "odbc/api/sqlstate.h"

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkerro <file>\n");
        return 2;
    }
    std::FILE *out = std::fopen(argv[1], "w");
    if (!out || sqlstate_write_erro(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
