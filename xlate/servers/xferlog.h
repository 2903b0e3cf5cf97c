// The design-file server's message log: its string table in "dgnxfer.drx" beside the server,
// written to the descriptor the host gives.
//
//   xfer_log   the resource library, the descriptor and the enabled flag of one object
#pragma once

#include "platform/win32/win32.h"

class xfer_log {
  public:
    xfer_log() = default;
    xfer_log(const xfer_log &) = delete;
    xfer_log &operator=(const xfer_log &) = delete;
    ~xfer_log() { detach(); }

    // Attaches dgnxfer.drx beside the server's own module; false when it is not there (the
    // object then writes no message).
    bool attach();
    void detach();
    void start(int fd) {
        fd_ = fd;
        enabled_ = true;
    }
    // Logging off; what the log holds is written out first.
    void stop();
    bool enabled() const { return enabled_; }
    int fd() const { return fd_; }
    // Message `id` with its arguments, when logging is enabled to a descriptor and the resource
    // library is attached (into the process's log buffer, xlate/common/xlatelog.h).
    void write(int id, ...) const;
    // Writes out what the process's log buffer holds.
    static void flush();

  private:
    HINSTANCE resources_ = nullptr;
    int fd_ = -1;
    bool enabled_ = false;
};
