// Numbered messages of the translators (xlatelog.h).
#include "xlate/common/xlatelog.h"

#include "platform/framework/msgtext.h"

#include <cstring>
#include <mutex>
#include <string>

namespace {

// The text waiting for its descriptor, written out when the library is unloaded or the process
// ends; a message written after that (another module's teardown) goes out at once.
class log_buffer {
  public:
    ~log_buffer() {
        flush();
        gone = true;
    }

    void add(int fd, const char *text, std::size_t length) {
        std::lock_guard<std::mutex> hold(lock_);
        if (fd != fd_)
            write_out();
        fd_ = fd;
        pending_.append(text, length);
        if (pending_.size() >= XLATE_LOG_BUFFER)
            write_out();
    }
    void flush() {
        std::lock_guard<std::mutex> hold(lock_);
        write_out();
    }

    static inline bool gone = false;

  private:
    // A descriptor that takes part of the text is given the rest; one that fails loses it.
    void write_out() {
        std::size_t at = 0;
        while (at < pending_.size()) {
            int n = _write(fd_, pending_.data() + at, static_cast<unsigned>(pending_.size() - at));
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        pending_.clear();
    }

    std::mutex lock_;
    std::string pending_;
    int fd_ = -1;
};

log_buffer buffer;

} // namespace

int xlate_write_message(HINSTANCE resources, int fd, int id, va_list args) {
    if (!resources || fd == -1)
        return 0;
    GUserText text;
    if (!text.FormatStringWithVargs(resources, static_cast<UINT>(id), args))
        return 0;
    const char *bytes = text;
    if (log_buffer::gone)
        _write(fd, bytes, static_cast<unsigned>(std::strlen(bytes)));
    else
        buffer.add(fd, bytes, std::strlen(bytes));
    return 1;
}

void xlate_flush_log() {
    if (!log_buffer::gone)
        buffer.flush();
}
