// Inside dgnfile: the open input and output files and the library's counters.
#pragma once

#include "platform/dgnfile/dgnfile.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Byte offsets in the stored control element (type 9).
constexpr std::size_t DGN_TCB_SUBUNITS = 1112, DGN_TCB_UORS = 1116, DGN_TCB_NAMES = 1120, DGN_TCB_FLAGS = 1214,
                      DGN_TCB_ORIGIN = 1240, DGN_TCB_MIN_BYTES = 1264;
constexpr std::uint8_t DGN_TCB_3D = 0x40;

// User ids of the user-data linkages this library knows.
constexpr std::uint16_t DGN_LINK_ELEMENT_ID = 0x7D2F, DGN_LINK_FILL = 0x0041, DGN_LINK_TEXT = 0x7E00;

struct DgnFile {
    bool open = false;
    std::string path;
    std::vector<std::uint8_t> bytes; // the whole file (the output: as written so far)
    std::size_t controlBytes = 0;    // size of the control element at the file's start
    int dimension = 0;
    double uors = 0;
    double origin[3] = {};
    DgnHeader header{};
    bool hasColors = false;
    std::uint8_t colors[256][3] = {};
};

struct DgnLibrary {
    DgnFile input, output;
    std::size_t position = 0; // next element of the input
    int elementCount = 0;
    std::vector<std::pair<std::int16_t, std::int32_t>> groups;
    int filter = 0xFFFF;
    std::string directory;
    std::map<int, std::string> fonts;
    std::uint32_t lastElementId = 0;
    std::uint16_t lastGroup = 0, lastTextNode = 0;
};

DgnLibrary &dgn_library();

// The stored element at `at` of the bytes: 0 and its size, 3 at the end word or the end of the
// bytes, 5 when the bytes end inside it.
int dgn_stored_element(const std::vector<std::uint8_t> &bytes, std::size_t at, std::size_t *size);
// A user-data linkage of that user id among stored linkages; null when there is none.
const std::uint8_t *dgn_find_user_linkage(const std::uint8_t *at, std::size_t bytes, std::uint16_t user_id,
                                          std::size_t *size);
// The linkages of a stored element.
void dgn_stored_linkages(const std::uint8_t *element, std::size_t size, const std::uint8_t **at, std::size_t *bytes);
