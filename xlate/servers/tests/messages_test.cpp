// The design-file server's string table, "dgnxfer.drx" beside the server, message for message:
// the texts as written, each ending with a line feed but 29 and 32, and no message besides.
#include "xlate/servers/tests/xfer_test.h"

#include <set>

namespace {

struct Message {
    UINT id;
    const char *text;
};

const Message messages[] = {
    {1, "Processed MSTN entity type %1$S to %2$d GType entities"},
    {2, "Processed type %1$S to %2$d TELV entities"},
    {3, "Error: File %S does not exist or does not have read permission"},
    {4, "Error: Name of file %1$S is too long (greater than %2$d characters)"},
    {5, "Error: File %S not opened"},
    {6, "Error(%S):  Configuration file not loaded"},
    {7, "Error: Could not retrieve logging enabled flag from configuration file"},
    {8, "FATAL(%1$S): Cannot find DLL for class id %2$S"},
    {9, "FATAL(%1$S): File %2$S is an invalid Microstation file and cannot be translated"},
    {10, "Error: Cannot find routine %1$S in the module %2$s"},
    {11, "Warning: Logging disabled in module %S"},
    {12, "Error: Graphics filter is invalid"},
    {13, "Error: Default configuration file missing or unreadable"},
    {14, "FATAL (%S): Cannot allocate memory"},
    {15, "Error (%S) : No current input file"},
    {16, "Error(%1$S):  Unsupported output format %2$d"},
    {17, "FATAL(%S): Translation aborted"},
    {18, "Error:  Unexpected EOF encountered in Microstation file"},
    {19, "FATAL(%S): Irrecoverable error when reading Microstation file"},
    {20, "Error:  Could not convert element (Type %S) to GTypes"},
    {21, "Error(%1$S): Cannot open file %2$s"},
    {23, "Error(%1$S): Cannot attach resource DLL for module %2$S"},
    {24, "Error (%S): Cannot load entity map from configuration file"},
    {25, "FATAL(%S): No seed file specified...Translation aborted"},
    {26, "FATAL(%1$S): Seed file %2$S does not exist or does not have read permission"},
    {27, "FATAL(%1$S): Cannot open output TELV file (%2$S)"},
    {28, "Error(%1$S):  Unsupported input format %2$d"},
    {29, "Error(%S): No global data"},
    {30, "Error(%1$S):  Cannot copy file %2$S to file %3$S"},
    {31, "Error(%1$S): File %2$S is empty!"},
    {32, "FATAL(%S): Output file name not specified..Translation aborted"},
    {33, "Error(%1$S): Cannot write Microstation element (Type %2$d) to file %3$S"},
    {34, "Error: Element type %S is unsupported..element ignored"},
    {35, "Error: Cannot start logging in module %S"},
    {36, "Error: Cannot allocate memory for graphic group %d"},
    {37, "Error: Could not allocate memory for graphic groups"},
    {38, "Warning: Graphic group field of elements will be ignored"},
    {40, "Error: Could not add %1$d members to graphic group %2$d"},
};

std::string loaded(HMODULE resources, UINT id) {
    char text[1024] = "";
    int n = LoadStringA(resources, id, text, sizeof text);
    return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
}

} // namespace

TEST(ServerMessages, EveryTextIsAsWritten) {
    HMODULE resources = LoadLibraryExA((xfer_directory() + "dgnxfer.drx").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(resources, nullptr);
    std::set<UINT> ids;
    for (const Message &m : messages) {
        std::string want = m.text;
        if (m.id != 29 && m.id != 32)
            want += "\n";
        EXPECT_EQ(loaded(resources, m.id), want) << m.id;
        ids.insert(m.id);
    }
    for (UINT id = 0; id < 100; ++id) {
        if (!ids.count(id)) {
            EXPECT_EQ(loaded(resources, id), "") << id;
        }
    }
    FreeLibrary(resources);
}
