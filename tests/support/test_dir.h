// Test support: a private directory of one test under the temporary directory.
//   test_dir          makes the directory with mkdtemp, removes it with its contents
//   test_dir::path    the directory
//   test_dir::file    the path of a file inside it
//   test_dir::write   writes a file inside it, making its folders
//   test_dir::keep    leaves the directory on disk, for a look after a failure
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

// A fresh directory PREFIXXXXXXX under TMPDIR (else /tmp), removed with everything in it
// when the object ends in the process that made it (a forked child that exits leaves it to
// its parent). Throws std::system_error when the directory cannot be made, so no
// test writes beside it by mistake.
class test_dir {
  public:
    explicit test_dir(std::string_view prefix = "zor_test_") {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        path_ = pattern;
    }
    ~test_dir() {
        std::error_code ec;
        if (!kept_ && getpid() == owner_)
            std::filesystem::remove_all(path_, ec);
    }
    test_dir(const test_dir &) = delete;
    test_dir &operator=(const test_dir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    // The path of name (which may hold folders) inside the directory.
    std::string file(std::string_view name) const { return (path_ / name).string(); }
    // Writes text as the file name inside the directory, making its folders; its path.
    std::string write(std::string_view name, std::string_view text) const {
        std::filesystem::path target = path_ / name;
        std::filesystem::create_directories(target.parent_path());
        std::ofstream(target, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
        return target.string();
    }
    void keep() { kept_ = true; }

  private:
    std::filesystem::path path_;
    pid_t owner_ = getpid();
    bool kept_ = false;
};
