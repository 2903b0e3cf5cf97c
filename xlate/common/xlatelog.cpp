// Numbered messages of the translators (xlatelog.h).
#include "xlate/common/xlatelog.h"

#include "platform/framework/msgtext.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace {

// The text waiting for its descriptor, written out when the library is unloaded or the process
// ends; a message written after that (another module's teardown) goes out at once.
class log_buffer {
  public:
    ~log_buffer() {
        flush();
        gone = true;
    }

    void flush() {
        std::lock_guard<std::mutex> hold(lock_);
        write_out();
    }
    // Message `id` of the resources formatted at the buffer's end: its format loaded once and
    // kept until the resources are forgotten. False for no such message or a failed format.
    bool add_message(HINSTANCE resources, UINT id, int fd, va_list args) {
        std::lock_guard<std::mutex> hold(lock_);
        auto [at, added] = formats_.try_emplace({resources, id});
        if (added && !GUserText::LoadFormat(resources, id, &at->second))
            at->second.clear(); // no such message: remembered as none
        if (at->second.empty())
            return false;
        if (fd != fd_)
            write_out();
        fd_ = fd;
        std::size_t start = pending_.size(), room = 256;
        for (;;) {
            pending_.resize(start + room);
            va_list copy;
            va_copy(copy, args);
            int n = std::vsnprintf(pending_.data() + start, room, at->second.c_str(), copy);
            va_end(copy);
            if (n < 0) {
                pending_.resize(start);
                return false;
            }
            if (static_cast<std::size_t>(n) < room) {
                pending_.resize(start + static_cast<std::size_t>(n));
                break;
            }
            room = static_cast<std::size_t>(n) + 1;
        }
        if (pending_.size() >= XLATE_LOG_BUFFER)
            write_out();
        return true;
    }
    void forget(HINSTANCE resources) {
        std::lock_guard<std::mutex> hold(lock_);
        formats_.erase(formats_.lower_bound({resources, 0}), formats_.upper_bound({resources, ~UINT(0)}));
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
    std::map<std::pair<HINSTANCE, UINT>, std::string> formats_;
    std::string pending_;
    int fd_ = -1;
};

log_buffer buffer;

} // namespace

int xlate_write_message(HINSTANCE resources, int fd, int id, va_list args) {
    if (!resources || fd == -1)
        return 0;
    if (!log_buffer::gone)
        return buffer.add_message(resources, static_cast<UINT>(id), fd, args) ? 1 : 0;
    GUserText text;
    if (!text.FormatStringWithVargs(resources, static_cast<UINT>(id), args))
        return 0;
    _write(fd, text.text(), static_cast<unsigned>(std::strlen(text)));
    return 1;
}

void xlate_forget_resources(HINSTANCE resources) {
    if (!log_buffer::gone)
        buffer.forget(resources);
}

void xlate_flush_log() {
    if (!log_buffer::gone)
        buffer.flush();
}
