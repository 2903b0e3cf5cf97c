// Test support: what the engine writes to its trace and error logs while the object lives.
#pragma once

#include "engine/runtime/elog.h"
#include "tests/support/test_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

// Points QRESQLOUT and QRESQLERR at a fresh directory and reopens the logs there; the
// destructor closes them, restores both variables and removes the directory.
class log_capture_t {
  public:
    log_capture_t() {
        for (auto &[name, old] : saved_) {
            const char *value = std::getenv(name);
            old = value ? std::make_pair(true, std::string(value)) : std::make_pair(false, std::string());
            setenv(name, dir_.path().c_str(), 1);
        }
        elog_reset();
    }
    ~log_capture_t() {
        elog_reset();
        for (auto &[name, old] : saved_) {
            if (old.first)
                setenv(name, old.second.c_str(), 1);
            else
                unsetenv(name);
        }
    }
    log_capture_t(const log_capture_t &) = delete;
    log_capture_t &operator=(const log_capture_t &) = delete;

    // Everything written to the trace log ("sql.log") and the error log ("sqlerr.log") so far.
    std::string trace() const {
        elog_trace().flush();
        return read("sql.log");
    }
    std::string errors() const { return read("sqlerr.log"); }

  private:
    std::string read(const char *file) const {
        std::ifstream in(dir_.path() / file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    test_dir dir_{"zor-log-"};
    std::pair<const char *, std::pair<bool, std::string>> saved_[2] = {{"QRESQLOUT", {}}, {"QRESQLERR", {}}};
};
