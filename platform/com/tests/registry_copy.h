// A test environment over a copy of the build tree's registry (where the servers' registration
// tools registered their classes), so that a test can register classes of its own: the copy is
// in use (OMBRIX_REGISTRY) from the start of the tests to their end, then removed.
#pragma once

#include "platform/com/com.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class registry_copy_environment final : public testing::Environment {
  public:
    // name names the copy; each registration makes a library the server of a class in it.
    registry_copy_environment(std::string name, std::vector<std::pair<CLSID, std::string>> registrations)
        : name_(std::move(name)), registrations_(std::move(registrations)) {}

    void SetUp() override {
        std::string shared = win32_registry_file();
        dir_.emplace(name_ + "-");
        file_ = dir_->file(name_ + ".reg");
        std::error_code ec;
        std::filesystem::copy_file(shared, file_, std::filesystem::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << "no registry at " << shared << ": build the servers first";
        setenv("OMBRIX_REGISTRY", file_.c_str(), 1);
        for (const auto &[clsid, library] : registrations_)
            ASSERT_EQ(com_register_server(clsid, library.c_str()), S_OK) << library;
    }
    void TearDown() override {
        unsetenv("OMBRIX_REGISTRY");
        dir_.reset();
    }

  private:
    std::string name_, file_;
    std::optional<test_dir> dir_;
    std::vector<std::pair<CLSID, std::string>> registrations_;
};
