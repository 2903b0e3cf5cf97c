// Numbered messages formatted from resource libraries.
#include "platform/framework/msgtext.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The message as a C format: "%S" (8-bit text here) becomes "%s". False for a %n conversion,
// which would write through an argument.
bool c_format(const std::string &message, std::string *format) {
    *format = message;
    for (std::size_t i = 0; i < format->size(); ++i) {
        if ((*format)[i] != '%')
            continue;
        std::size_t j = i + 1;
        // Position, flags, width, precision and length, then the conversion letter.
        while (j < format->size() && std::strchr("0123456789$#-+ '.*hlLqjzt", (*format)[j]))
            ++j;
        if (j >= format->size())
            return true;
        char &conversion = (*format)[j];
        if (conversion == 'n')
            return false;
        if (conversion == 'S')
            conversion = 's';
        i = j;
    }
    return true;
}

// The format without its argument positions when every conversion names the next argument
// ("%1$s %2$d" as "%s %d"): the C library formats that without its slower positional pass.
// Formats with "*" or with positions out of order stay as they are.
void drop_positions_in_order(std::string *format) {
    std::string plain;
    int next = 1;
    for (std::size_t i = 0; i < format->size(); ++i) {
        plain += (*format)[i];
        if ((*format)[i] != '%')
            continue;
        if (i + 1 < format->size() && (*format)[i + 1] == '%') {
            plain += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < format->size() && std::isdigit(static_cast<unsigned char>((*format)[j])))
            ++j;
        if (j == format->size() || (*format)[j] != '$' || j == i + 1 ||
            std::stoi(format->substr(i + 1, j - i - 1)) != next)
            return;
        ++next;
        std::size_t end = j + 1;
        while (end < format->size() && std::strchr("0123456789#-+ '.hlLqjzt", (*format)[end]))
            ++end;
        if (end < format->size() && (*format)[end] == '*')
            return;
        i = j; // the conversion's flags and letter follow as they are
    }
    *format = plain;
}

} // namespace

BOOL GUserText::LoadFormat(HINSTANCE resources, UINT id, std::string *format) {
    std::vector<char> message(1024);
    int n;
    while ((n = LoadStringA(resources, id, message.data(), static_cast<int>(message.size()))) ==
           static_cast<int>(message.size()) - 1)
        message.resize(message.size() * 2);
    if (n <= 0 || !c_format(std::string(message.data(), n), format))
        return FALSE;
    drop_positions_in_order(format);
    return TRUE;
}

BOOL GUserText::FormatStringWithVargs(HINSTANCE resources, UINT id, va_list args) {
    text_.clear();
    std::string format;
    if (!LoadFormat(resources, id, &format))
        return FALSE;
    va_list sizing;
    va_copy(sizing, args);
    int length = std::vsnprintf(nullptr, 0, format.c_str(), sizing);
    va_end(sizing);
    if (length < 0)
        return FALSE;
    std::vector<char> out(static_cast<std::size_t>(length) + 1);
    va_list writing;
    va_copy(writing, args);
    std::vsnprintf(out.data(), out.size(), format.c_str(), writing);
    va_end(writing);
    text_.assign(out.data(), static_cast<std::size_t>(length));
    return TRUE;
}
