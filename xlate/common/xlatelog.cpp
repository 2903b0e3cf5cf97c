// Numbered messages of the translators (xlatelog.h).
#include "xlate/common/xlatelog.h"

#include "platform/framework/msgtext.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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
                compile(&at->second);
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
            append_plain(format, args);
        else if (!append_formatted(format.text, args))
            return false;
        if (used_ >= XLATE_LOG_BUFFER)
            write_out();
        return true;
    }
    void forget(HINSTANCE resources) {
        std::lock_guard<std::mutex> hold(lock_);
        formats_.erase(formats_.lower_bound({resources, 0}), formats_.upper_bound({resources, ~UINT(0)}));
    }

    static inline bool gone = false;

  private:
    // A plain format ("%s", "%d" and "%%" conversions only) is kept as its pieces: literal
    // text, each followed by a conversion ('s', 'd' or 0 for none), which append_plain formats
    // as the C library does, without its cost per call.
    struct piece {
        std::string literal;
        char conversion;
    };
    struct message_format {
        std::string text; // empty: no such message
        bool plain = false;
        std::vector<piece> pieces;
    };

    static void compile(message_format *f) {
        std::string literal;
        for (std::size_t i = 0; i < f->text.size(); ++i) {
            char c = f->text[i];
            if (c != '%') {
                literal += c;
                continue;
            }
            if (++i == f->text.size() || !std::strchr("sd%", f->text[i]))
                return; // not plain
            if (f->text[i] == '%') {
                literal += '%';
                continue;
            }
            f->pieces.push_back({std::move(literal), f->text[i]});
            literal.clear();
        }
        f->pieces.push_back({std::move(literal), 0});
        f->plain = true;
    }
    void append_plain(const message_format &format, va_list args) {
        va_list copy;
        va_copy(copy, args);
        for (const piece &p : format.pieces) {
            put(p.literal.data(), p.literal.size());
            if (p.conversion == 's') {
                const char *text = va_arg(copy, const char *);
                text = text ? text : "(null)";
                put(text, std::strlen(text));
            } else if (p.conversion == 'd') {
                char digits[16];
                auto [end, error] = std::to_chars(digits, digits + sizeof digits, va_arg(copy, int));
                put(digits, static_cast<std::size_t>(end - digits));
            }
        }
        va_end(copy);
    }
    // Appends the bytes, the buffer grown when a long message needs it.
    void put(const char *bytes, std::size_t n) {
        if (used_ + n > pending_.size())
            pending_.resize(std::max(2 * pending_.size(), used_ + n));
        std::memcpy(pending_.data() + used_, bytes, n);
        used_ += n;
    }
    bool append_formatted(const std::string &format, va_list args) {
        va_list sizing;
        va_copy(sizing, args);
        int n = std::vsnprintf(nullptr, 0, format.c_str(), sizing);
        va_end(sizing);
        if (n < 0)
            return false;
        std::vector<char> text(static_cast<std::size_t>(n) + 1);
        va_list writing;
        va_copy(writing, args);
        std::vsnprintf(text.data(), text.size(), format.c_str(), writing);
        va_end(writing);
        put(text.data(), static_cast<std::size_t>(n));
        return true;
    }

    // A descriptor that takes part of the text is given the rest; one that fails loses it.
    void write_out() {
        std::size_t at = 0;
        while (at < used_) {
            int n = _write(fd_, pending_.data() + at, static_cast<unsigned>(used_ - at));
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        used_ = 0;
    }

    std::mutex lock_;
    std::map<std::pair<HINSTANCE, UINT>, message_format> formats_;
    std::vector<char> pending_ = std::vector<char>(XLATE_LOG_BUFFER + 1024);
    std::size_t used_ = 0; // bytes of pending_ that wait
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
