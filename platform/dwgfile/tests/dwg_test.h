// Helpers of the tests of the AutoCAD file library and of dwgxfer: temporary files, drawings
// made and listed by ezdxf (ezdxf_check.py under Debian's interpreter), walking a file.
#pragma once

#include "platform/dwgfile/dwgfile.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// The path of name in the process's private directory of temporary files, removed at exit.
inline std::string dwg_temp(const std::string &name) {
    static const test_dir dir("dwg_test-");
    return dir.file(name);
}

inline void dwg_put_text(const std::string &path, const std::string &text) { std::ofstream(path) << text; }

inline std::string dwg_file_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the command writes to standard output; the exit status in *status.
inline std::string dwg_run(const std::string &command, int *status) {
    std::string out;
    if (std::FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        *status = pclose(pipe);
    } else {
        *status = -1;
    }
    return out;
}

inline std::string dwg_script() { return std::string(ZOR_SYSTEM_PYTHON) + " " + DWG_TEST_SCRIPT; }

// The ezdxf drawing of ezdxf_check.py at path, with the units value given.
inline bool dwg_make_drawing(const std::string &path, int lunits = 2) {
    int status = 0;
    dwg_run(dwg_script() + " make '" + path + "' " + std::to_string(lunits), &status);
    return status == 0;
}

// ezdxf's listing of the drawing; null when ezdxf could not read it.
inline nlohmann::json dwg_listing(const std::string &path) {
    int status = 0;
    std::string out = dwg_run(dwg_script() + " list '" + path + "'", &status);
    if (status != 0)
        return nullptr;
    return nlohmann::json::parse(out, nullptr, false);
}

// Removes the files it was given at the end of the test.
struct DwgTempFiles {
    std::vector<std::string> paths;
    std::string add(const std::string &name) {
        paths.push_back(dwg_temp(name));
        return paths.back();
    }
    ~DwgTempFiles() {
        for (const std::string &p : paths)
            std::remove(p.c_str());
    }
};

// The kinds of the file's entities, in the order of the walk.
inline std::vector<int> dwg_entity_kinds(AD_FILE file) {
    std::vector<int> kinds;
    ad_rdInitGetNext(file);
    AdEntity e;
    while (ad_rdGetNext(file, &e) == 0) {
        kinds.push_back(e.kind);
        ad_genFreeEntLst(&e);
    }
    return kinds;
}
