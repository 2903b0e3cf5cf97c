// Numbered messages of the translators (xlatelog.h).
#include "xlate/common/xlatelog.h"

#include "platform/framework/msgtext.h"

#include <charconv>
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
        if (added) {
            if (GUserText::LoadFormat(resources, id, &at->second.text))
                at->second.plain = plain_format(at->second.text);
            else
                at->second.text.clear();
        }
        const message_format &format = at->second;
        if (format.text.empty())
            return false; // no such message, remembered as none
        if (fd != fd_)
            write_out();
        fd_ = fd;
        if (format.plain)
            append_plain(format.text, args);
        else if (!append_formatted(format.text, args))
            return false;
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
    struct message_format {
        std::string text; // empty: no such message
        bool plain = false;
    };

    // True for a format of "%s", "%d" and "%%" conversions only, which append_plain formats
    // as the C library does, without its cost per call.
    static bool plain_format(const std::string &format) {
        for (std::size_t i = 0; i < format.size(); ++i)
            if (format[i] == '%' && (++i == format.size() || !std::strchr("sd%", format[i])))
                return false;
        return true;
    }
    void append_plain(const std::string &format, va_list args) {
        va_list copy;
        va_copy(copy, args);
        for (std::size_t i = 0; i < format.size(); ++i) {
            if (format[i] != '%') {
                std::size_t next = format.find('%', i);
                pending_.append(format, i, next == std::string::npos ? std::string::npos : next - i);
                if (next == std::string::npos)
                    break;
                i = next - 1;
                continue;
            }
            char conversion = format[++i];
            if (conversion == 's') {
                const char *text = va_arg(copy, const char *);
                pending_.append(text ? text : "(null)");
            } else if (conversion == 'd') {
                char digits[16];
                auto [end, error] = std::to_chars(digits, digits + sizeof digits, va_arg(copy, int));
                pending_.append(digits, end);
            } else {
                pending_ += '%';
            }
        }
        va_end(copy);
    }
    bool append_formatted(const std::string &format, va_list args) {
        va_list sizing;
        va_copy(sizing, args);
        int n = std::vsnprintf(nullptr, 0, format.c_str(), sizing);
        va_end(sizing);
        if (n < 0)
            return false;
        std::size_t start = pending_.size();
        pending_.resize(start + static_cast<std::size_t>(n) + 1);
        va_list writing;
        va_copy(writing, args);
        std::vsnprintf(pending_.data() + start, static_cast<std::size_t>(n) + 1, format.c_str(), writing);
        va_end(writing);
        pending_.resize(start + static_cast<std::size_t>(n));
        return true;
    }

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
    std::map<std::pair<HINSTANCE, UINT>, message_format> formats_;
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
