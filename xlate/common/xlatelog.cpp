// Numbered messages of the translators (xlatelog.h).
#include "xlate/common/xlatelog.h"

#include "platform/framework/msgtext.h"

#include <algorithm>
#include <array>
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
        message_format &format = format_of(resources, id);
        if (format.text.empty())
            return false; // no such message, remembered as none
        if (fd != fd_)
            write_out();
        fd_ = fd;
        if (format.plain && same_as_last(format, args))
            put(format.lastText.data(), format.lastText.size());
        else if (format.plain)
            append_plain(&format, args);
        else if (!append_formatted(format.text, args))
            return false;
        if (used_ >= XLATE_LOG_BUFFER)
            write_out();
        return true;
    }
    void forget(HINSTANCE resources) {
        std::lock_guard<std::mutex> hold(lock_);
        recent_ = {};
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
        std::size_t literals = 0; // the bytes of the pieces' literal texts
        // A plain format's last arguments and text, given again for the same arguments (a
        // converter writes the same message for element after element).
        std::vector<std::string> lastStrings;
        std::vector<int> lastNumbers;
        std::string lastText;
        bool hasLast = false;
    };

    // The message's format, loaded and compiled at its first use. The formats used last are
    // found in recent_ (a slot for each of a few ids) without a search of the map, whose
    // entries stay where they are until forgotten.
    message_format &format_of(HINSTANCE resources, UINT id) {
        recent_slot &slot = recent_[id % recent_.size()];
        if (slot.format && slot.resources == resources && slot.id == id)
            return *slot.format;
        auto [at, added] = formats_.try_emplace({resources, id});
        if (added) {
            if (GUserText::LoadFormat(resources, id, &at->second.text))
                compile(&at->second);
            else
                at->second.text.clear();
        }
        slot = {resources, id, &at->second};
        return at->second;
    }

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
            f->literals += literal.size();
            f->pieces.push_back({std::move(literal), f->text[i]});
            literal.clear();
        }
        f->literals += literal.size();
        f->pieces.push_back({std::move(literal), 0});
        f->plain = true;
    }
    static const char *text_arg(va_list *args) {
        const char *text = va_arg(*args, const char *);
        return text ? text : "(null)";
    }
    // Whether the arguments are those of the format's last message.
    static bool same_as_last(const message_format &format, va_list args) {
        if (!format.hasLast)
            return false;
        va_list copy;
        va_copy(copy, args);
        bool same = true;
        std::size_t strings = 0, numbers = 0;
        for (const piece &p : format.pieces) {
            if (p.conversion == 's')
                same = std::strcmp(text_arg(&copy), format.lastStrings[strings++].c_str()) == 0;
            else if (p.conversion == 'd')
                same = va_arg(copy, int) == format.lastNumbers[numbers++];
            if (!same)
                break;
        }
        va_end(copy);
        return same;
    }
    // The message formatted, kept with its arguments as the format's last.
    void append_plain(message_format *format, va_list args) {
        std::size_t start = used_;
        format_plain(*format, args);
        va_list copy;
        va_copy(copy, args);
        format->lastStrings.clear();
        format->lastNumbers.clear();
        for (const piece &p : format->pieces)
            if (p.conversion == 's')
                format->lastStrings.emplace_back(text_arg(&copy));
            else if (p.conversion == 'd')
                format->lastNumbers.push_back(va_arg(copy, int));
        va_end(copy);
        format->lastText.assign(pending_.data() + start, used_ - start);
        format->hasLast = true;
    }
    // Room is made once for the literals and the numbers (11 characters at most each); each
    // text argument makes its own.
    void format_plain(const message_format &format, va_list args) {
        reserve(format.literals + 11 * format.pieces.size());
        va_list copy;
        va_copy(copy, args);
        char *to = pending_.data() + used_;
        for (const piece &p : format.pieces) {
            std::memcpy(to, p.literal.data(), p.literal.size());
            to += p.literal.size();
            if (p.conversion == 's') {
                const char *text = text_arg(&copy);
                std::size_t n = std::strlen(text);
                used_ = static_cast<std::size_t>(to - pending_.data());
                reserve(n + format.literals + 11 * format.pieces.size());
                to = pending_.data() + used_;
                std::memcpy(to, text, n);
                to += n;
            } else if (p.conversion == 'd') {
                to = std::to_chars(to, to + 11, va_arg(copy, int)).ptr;
            }
        }
        va_end(copy);
        used_ = static_cast<std::size_t>(to - pending_.data());
    }
    // Room for n more bytes.
    void reserve(std::size_t n) {
        if (used_ + n > pending_.size())
            pending_.resize(std::max(2 * pending_.size(), used_ + n));
    }
    // Appends the bytes, the buffer grown when a long message needs it.
    void put(const char *bytes, std::size_t n) {
        reserve(n);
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
    struct recent_slot {
        HINSTANCE resources = nullptr;
        UINT id = 0;
        message_format *format = nullptr;
    };
    std::array<recent_slot, 16> recent_{};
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
