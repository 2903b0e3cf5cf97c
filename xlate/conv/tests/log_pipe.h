// The converter tests' log: a pipe whose reading end the test drains.
#pragma once

#include "xlate/common/xlatelog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

// Everything the log received, read from the pipe the log writes to (the process's log buffer
// written out first).
class LogPipe {
  public:
    LogPipe() {
        EXPECT_EQ(pipe(fds_), 0);
        fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    }
    ~LogPipe() {
        close(fds_[0]);
        close(fds_[1]);
    }
    int writer() const { return fds_[1]; }
    std::string drain() {
        xlate_flush_log();
        std::string got;
        char buffer[512];
        ssize_t n;
        while ((n = read(fds_[0], buffer, sizeof buffer)) > 0)
            got.append(buffer, static_cast<std::size_t>(n));
        return got;
    }

  private:
    int fds_[2] = {-1, -1};
};
