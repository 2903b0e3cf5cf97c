// Helpers of the design-file library's tests: seeds, temporary files, element buffers, what GDAL
// lists of a file.
#pragma once

#include "platform/dgnfile/dgncodec.h"
#include "platform/dgnfile/dgnfile.h"
#include "platform/dgnfile/dgnstate.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// GDAL's two seed files (Debian gdal-data).
inline std::string dgn_seed(int dimension) {
    return dimension == 2 ? "/usr/share/gdal/seed_2d.dgn" : "/usr/share/gdal/seed_3d.dgn";
}

// The process's private directory of temporary files, removed at exit.
inline const test_dir &dgn_temp_dir() {
    static const test_dir dir("dgnfile_test-");
    return dir;
}

inline std::string dgn_temp(const std::string &name) { return dgn_temp_dir().file(name); }

inline std::vector<std::uint8_t> dgn_file_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void dgn_put_file(const std::string &path, const std::vector<std::uint8_t> &bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A zeroed decoded buffer of the type on the level.
inline std::unique_ptr<TelvElement> dgn_fresh(int type, int level = 0) {
    auto e = std::make_unique<TelvElement>();
    std::memset(e.get(), 0, sizeof *e);
    telv_put<std::uint8_t>(e.get(), TELV_LEVEL, static_cast<std::uint8_t>(level));
    telv_put<std::uint8_t>(e.get(), TELV_TYPE, static_cast<std::uint8_t>(type));
    return e;
}

inline void dgn_put_points(TelvElement *e, std::size_t offset, const std::vector<std::int32_t> &xyz) {
    for (std::size_t i = 0; i < xyz.size(); ++i)
        telv_put<std::int32_t>(e, offset + 4 * i, xyz[i]);
}

// Sets the range from the points.
inline void dgn_set_range(TelvElement *e, const std::vector<std::int32_t> &xyz) {
    std::int32_t range[6];
    dgn_range_of_points(static_cast<int>(xyz.size() / 3), xyz.data(), range);
    for (int i = 0; i < 6; ++i)
        telv_put<std::int32_t>(e, TELV_RANGE + 4 * i, range[i]);
}

// A stored element: the decoded one encoded, with a linkage of kind 1 (element id) appended.
inline std::unique_ptr<TelvElement> dgn_with_id(std::unique_ptr<TelvElement> e, std::uint32_t id, int dimension) {
    std::vector<std::uint8_t> stored;
    EXPECT_EQ(dgn_encode(e.get(), dimension, &stored), 0);
    std::uint8_t linkage[8];
    dgn_write_u16(linkage, 0x1003);
    dgn_write_u16(linkage + 2, 0x7D2F);
    dgn_write_i32(linkage + 4, static_cast<std::int32_t>(id));
    stored.insert(stored.end(), linkage, linkage + 8);
    dgn_write_u16(&stored[2], static_cast<std::uint16_t>(stored.size() / 2 - 2));
    dgn_write_u16(&stored[32], dgn_read_u16(&stored[32]) | TELV_PROP_LINKAGES);
    auto out = std::make_unique<TelvElement>();
    std::memset(out.get(), 0, sizeof *out);
    std::memcpy(out->element, stored.data(), stored.size());
    out->lib.form = TELV_FORM_STORED;
    return out;
}

// Removes the files it was given at the end of the test.
class DgnTempFiles {
  public:
    std::string make(const std::string &name) {
        paths_.push_back(dgn_temp(name));
        return paths_.back();
    }
    ~DgnTempFiles() {
        for (const std::string &p : paths_)
            std::remove(p.c_str());
    }

  private:
    std::vector<std::string> paths_;
};

// Every test starts and ends without open files.
class DgnTest : public ::testing::Test {
  protected:
    void SetUp() override { dgn_end_work(); }
    void TearDown() override {
        dgn_end_work();
        dgn_set_graphics_filter(0xFFFF);
        dgn_set_resource_files(nullptr);
        dgn_set_directory(nullptr);
    }
    DgnTempFiles files_;
};

// Copies the input element by element into a new file made from the same seed's bytes:
// mode 1 writes what it read as stored (headers of 18, 19, 24, 27 with their members), mode 0
// decodes and encodes every element.
inline void dgn_copy_elements(const std::string &from, const std::string &to, int mode) {
    ASSERT_EQ(dgn_open_input(from.c_str()), 0);
    // The output starts as the input's own control element and nothing else; what follows is
    // copied element by element.
    std::vector<std::uint8_t> bytes = dgn_file_bytes(from);
    std::size_t control = (static_cast<std::size_t>(dgn_read_u16(&bytes[2])) + 2) * 2;
    bytes.resize(control);
    std::string seed = to + ".seed";
    dgn_put_file(seed, bytes);
    DgnHeader header;
    ASSERT_EQ(dgn_create_output(seed.c_str(), to.c_str(), &header), 0);
    std::remove(seed.c_str());
    auto e = std::make_unique<TelvElement>();
    ASSERT_EQ(dgn_read_element(e.get(), mode), 0); // the control element, already there
    int status;
    while ((status = dgn_read_element(e.get(), mode)) == 0) {
        int type = telv_type(e.get());
        bool complex = mode == 1 && (type == 18 || type == 19 || type == 24 || type == 27);
        ASSERT_EQ(complex ? dgn_write_complex_element(e.get(), mode) : dgn_write_element(e.get(), mode), 0)
            << dgn_type_name(e.get());
        dgn_release_components(e.get());
    }
    EXPECT_EQ(status, 3);
    ASSERT_EQ(dgn_write_header_and_finish(&header), 0);
    dgn_close_input();
}

// The bytes of a design file up to and with its end word.
inline std::vector<std::uint8_t> dgn_through_end_word(std::vector<std::uint8_t> bytes) {
    std::size_t at = 0, size;
    while (dgn_stored_element(bytes, at, &size) == 0)
        at += size;
    bytes.resize(at);
    bytes.push_back(0xFF);
    bytes.push_back(0xFF);
    return bytes;
}

// GDAL, the checker: one feature as `ogrinfo -ro -al` lists it.
struct DgnFeature {
    std::map<std::string, std::string> fields;
    std::string geometry;            // "LINESTRING", "POLYGON", "POINT", ...
    std::vector<double> coordinates; // every number of the geometry in order
    bool z = false;
};

// What the shell command writes to its standard output.
inline std::string dgn_run(const std::string &command) {
    std::string out;
    std::FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Features by their id, which is the element's place in the file.
inline std::map<int, DgnFeature> dgn_ogrinfo(const std::string &path) {
    std::map<int, DgnFeature> features;
    std::istringstream lines(dgn_run("ogrinfo -ro -al -q '" + path + "' 2>/dev/null"));
    std::string line;
    DgnFeature *current = nullptr;
    while (std::getline(lines, line)) {
        if (line.rfind("OGRFeature(", 0) == 0) {
            current = &features[std::stoi(line.substr(line.find("):") + 2))];
            continue;
        }
        if (!current || line.size() < 3 || line.substr(0, 2) != "  ")
            continue;
        std::string body = line.substr(2);
        std::size_t typed = body.find(") = ");
        if (typed != std::string::npos && body.find(" (") < typed) {
            current->fields[body.substr(0, body.find(" ("))] = body.substr(typed + 4);
            continue;
        }
        std::size_t open = body.find('(');
        if (open == std::string::npos || body.rfind("Style", 0) == 0)
            continue;
        current->geometry = body.substr(0, body.find(' '));
        current->z = body.find(" Z ") != std::string::npos;
        std::string numbers = body.substr(open);
        for (char &c : numbers)
            if (c == '(' || c == ')' || c == ',')
                c = ' ';
        std::istringstream in(numbers);
        double v;
        while (in >> v)
            current->coordinates.push_back(v);
    }
    return features;
}

inline bool dgn_gdal_present() { return std::system("ogrinfo --version >/dev/null 2>&1") == 0; }
