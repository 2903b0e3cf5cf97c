// The solid kernel's bodies saved as SAT text and loaded by ezdxf's ACIS tools; lists,
// transactions.
#include "platform/solidkern1/solidkern1.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

// The path of name in the process's private directory of temporary files, removed at exit.
std::string temp(const std::string &name) {
    static const test_dir dir("solidkern1_test-");
    return dir.file(name);
}

// What acis_check.py prints of the SAT data in the file from the offset.
std::string loaded(const std::string &path, long offset = 0) {
    std::string command = std::string(ZOR_SYSTEM_PYTHON) + " " + ACIS_TEST_SCRIPT + " '" + path + "' " +
                          std::to_string(offset) + " 2>&1";
    std::string out;
    if (std::FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

std::unique_ptr<BODY> cube(double size) {
    auto body = std::make_unique<BODY>();
    const double s = size;
    const SPAposition faces[6][4] = {
        {{0, 0, 0}, {0, s, 0}, {s, s, 0}, {s, 0, 0}}, {{0, 0, s}, {s, 0, s}, {s, s, s}, {0, s, s}},
        {{0, 0, 0}, {s, 0, 0}, {s, 0, s}, {0, 0, s}}, {{s, 0, 0}, {s, s, 0}, {s, s, s}, {s, 0, s}},
        {{s, s, 0}, {0, s, 0}, {0, s, s}, {s, s, s}}, {{0, s, 0}, {0, 0, 0}, {0, 0, s}, {0, s, s}},
    };
    for (const auto &f : faces)
        EXPECT_TRUE(body->add_face(4, f).ok());
    return body;
}

std::unique_ptr<BODY> tetrahedron() {
    auto body = std::make_unique<BODY>();
    const SPAposition a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0}, d{0, 0, 1};
    const SPAposition faces[4][3] = {{a, c, b}, {a, b, d}, {b, c, d}, {c, a, d}};
    for (const auto &f : faces)
        EXPECT_TRUE(body->add_face(3, f).ok());
    return body;
}

struct Other final : ENTITY {
    const char *type_name() const override { return "other"; }
};

} // namespace

TEST(SolidKernel, BodiesSaveAsSatTextThatEzdxfLoads) {
    std::string path = temp("bodies.sat");
    std::FILE *file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    for (char c : std::string("before\n"))
        EXPECT_EQ(windows_putc(c, file), c);
    long offset = std::ftell(file);
    auto box = cube(2), tetra = tetrahedron();
    ENTITY_LIST list;
    EXPECT_EQ(list.add(box.get()), 0);
    EXPECT_EQ(list.add(tetra.get()), 1);
    EXPECT_EQ(list.add(box.get()), 0); // at most once
    EXPECT_EQ(list.add(nullptr), -1);
    EXPECT_EQ(list.count(), 2);
    EXPECT_TRUE(api_save_entity_list(file, 1, list).ok());
    std::fclose(file);

    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("before\n700 0 2 0\n@17 Ombrix solidkern1 @11 ACIS 7.0 NT @24 ", 0), 0u) << text;
    EXPECT_NE(text.find("\n1 9.9999999999999995e-07 1e-10\nbody $-1 -1 $-1 $1 $-1 $-1 #\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 17), "End-of-ACIS-data\n");
    EXPECT_EQ(loaded(path, offset), "6 0,0,0 0,0,2 0,2,0 0,2,2 2,0,0 2,0,2 2,2,0 2,2,2\n"
                                    "4 0,0,0 0,0,1 0,1,0 1,0,0\n");
    std::remove(path.c_str());
}

TEST(SolidKernel, WhatItRefuses) {
    BODY body;
    const SPAposition line[3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    EXPECT_EQ(body.add_face(2, line).error_number(), SK_BAD_FACE);
    EXPECT_EQ(body.add_face(3, line).error_number(), SK_BAD_FACE);
    EXPECT_EQ(body.add_face(3, nullptr).error_number(), SK_BAD_FACE);
    EXPECT_EQ(body.face_count(), 0);

    std::string path = temp("refused.sat");
    std::FILE *file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    Other other;
    auto box = cube(1);
    ENTITY_LIST list;
    list.add(box.get());
    EXPECT_EQ(api_save_entity_list(file, 0, list).error_number(), SK_NOT_TEXT);
    list.add(&other);
    EXPECT_EQ(api_save_entity_list(file, 1, list).error_number(), SK_NOT_A_BODY);
    EXPECT_EQ(std::ftell(file), 0); // nothing written
    std::fclose(file);
    std::remove(path.c_str());
    EXPECT_EQ(api_save_entity_list(nullptr, 1, list).error_number(), SK_WRITE_FAILED);
    EXPECT_EQ(windows_putc('x', nullptr), EOF);
}

TEST(SolidKernel, TransactionsKeepTheirMarkerOnlyOnSuccess) {
    BULLETIN_BOARD *marker = nullptr;
    ASSERT_TRUE(api_bb_begin(&marker).ok());
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(api_bb_end(outcome(), &marker).ok());
    ASSERT_NE(marker, nullptr);                                                  // kept for a roll back
    EXPECT_EQ(api_bb_end(outcome(), &marker).error_number(), SK_NO_TRANSACTION); // ended already
    EXPECT_TRUE(api_bb_delete(marker).ok());

    ASSERT_TRUE(api_bb_begin(&marker).ok());
    EXPECT_EQ(api_bb_end(outcome(SK_WRITE_FAILED), &marker).error_number(), SK_WRITE_FAILED);
    EXPECT_EQ(marker, nullptr); // rolled back and released
    EXPECT_EQ(api_bb_end(outcome(), &marker).error_number(), SK_NO_TRANSACTION);
    EXPECT_EQ(api_bb_end(outcome(), nullptr).error_number(), SK_NO_TRANSACTION);
    EXPECT_EQ(api_bb_delete(nullptr).error_number(), SK_NO_TRANSACTION);
    EXPECT_EQ(api_bb_begin(nullptr).error_number(), SK_NO_TRANSACTION);
}
