// Test support: a clean engine environment and a scratch engine root.
#pragma once

#include "tests/support/test_dir.h"

#include <string>
#include <vector>

// Unsets every engine variable for its lifetime, restoring them afterwards, and makes the
// configuration forget what it computed once per process.
class clean_env {
  public:
    clean_env();
    ~clean_env();
    void set(const char *name, const std::string &value);

  private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

// A fresh directory that is removed with the object.
using scratch_dir = test_dir;
