// Private-profile (INI) files and the C runtime's _write.
#include "platform/win32/win32.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string_view trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// One section of the file: its name and its lines (comments and empty lines left out), each
// without its line end.
struct ini_section {
    std::string name;
    std::vector<std::string> lines;
};

std::vector<ini_section> read_ini(LPCSTR file) {
    std::vector<ini_section> sections;
    if (!file)
        return sections;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string_view t = trim(line);
        if (t.empty() || t.front() == ';')
            continue;
        if (t.front() == '[') {
            std::size_t close = t.find(']');
            std::string_view name = t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
            sections.push_back({std::string(trim(name)), {}});
        } else if (!sections.empty()) {
            sections.back().lines.push_back(line);
        }
    }
    return sections;
}

const ini_section *find_section(const std::vector<ini_section> &sections, LPCSTR name) {
    for (const ini_section &s : sections)
        if (same_name(s.name, name))
            return &s;
    return nullptr;
}

// Copies the texts as a list of zero-terminated texts followed by one more zero. When they do
// not fit, the list is cut so that it still ends with two zeros and size - 2 is answered.
DWORD copy_list(const std::vector<std::string> &texts, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0)
        return 0;
    if (size == 1) {
        buffer[0] = 0;
        return 0;
    }
    DWORD at = 0;
    for (const std::string &t : texts) {
        if (at + t.size() + 2 > size) {
            // What fits of this text, its zero and the final zero.
            DWORD room = at < size - 2 ? size - 2 - at : 0;
            std::memcpy(buffer + at, t.data(), room);
            buffer[size - 2] = 0;
            buffer[size - 1] = 0;
            return size - 2;
        }
        std::memcpy(buffer + at, t.data(), t.size());
        at += static_cast<DWORD>(t.size());
        buffer[at++] = 0;
    }
    buffer[at] = 0;
    if (at == 0 && size > 1)
        buffer[1] = 0;
    return at;
}

DWORD copy_text(std::string_view text, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0)
        return 0;
    DWORD n = text.size() < size - 1 ? static_cast<DWORD>(text.size()) : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return n;
}

// The value of key in the section, or false when the key is not there.
bool find_value(const ini_section &section, LPCSTR key, std::string *value) {
    for (const std::string &line : section.lines) {
        std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        if (same_name(trim(std::string_view(line).substr(0, eq)), key)) {
            *value = std::string(trim(std::string_view(line).substr(eq + 1)));
            return true;
        }
    }
    return false;
}

} // namespace

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file) {
    std::vector<ini_section> sections = read_ini(file);
    const ini_section *found = section ? find_section(sections, section) : nullptr;
    static const std::vector<std::string> none;
    return copy_list(found ? found->lines : none, buffer, size);
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size,
                               LPCSTR file) {
    std::vector<ini_section> sections = read_ini(file);
    if (!section) {
        std::vector<std::string> names;
        for (const ini_section &s : sections)
            names.push_back(s.name);
        return copy_list(names, buffer, size);
    }
    const ini_section *found = find_section(sections, section);
    if (!key) {
        std::vector<std::string> keys;
        if (found)
            for (const std::string &line : found->lines)
                if (std::size_t eq = line.find('='); eq != std::string::npos)
                    keys.emplace_back(trim(std::string_view(line).substr(0, eq)));
        return copy_list(keys, buffer, size);
    }
    std::string value;
    if (found && find_value(*found, key, &value)) {
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return copy_text(value, buffer, size);
    }
    std::string_view fallback = default_value ? default_value : "";
    while (!fallback.empty() && fallback.back() == ' ')
        fallback.remove_suffix(1);
    return copy_text(fallback, buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int default_value, LPCSTR file) {
    std::vector<ini_section> sections = read_ini(file);
    const ini_section *found = section ? find_section(sections, section) : nullptr;
    std::string value;
    if (!found || !key || !find_value(*found, key, &value))
        return static_cast<UINT>(default_value);
    std::size_t at = 0;
    bool negative = false;
    if (at < value.size() && (value[at] == '-' || value[at] == '+'))
        negative = value[at++] == '-';
    long long n = 0;
    for (; at < value.size() && std::isdigit(static_cast<unsigned char>(value[at])); ++at) {
        n = n * 10 + (value[at] - '0');
        if (n > 0xFFFFFFFFLL)
            n = 0xFFFFFFFFLL;
    }
    return negative ? 0 : static_cast<UINT>(n);
}

int _write(int fd, const void *buffer, unsigned int count) {
    if (!buffer && count)
        return -1;
    // A pipe whose reader is gone answers -1 instead of ending the process with SIGPIPE: the
    // signal is held back for the call and a pending one taken away afterwards.
    sigset_t pipe_only, previous;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
    ssize_t written;
    do {
        written = ::write(fd, buffer, count);
    } while (written < 0 && errno == EINTR);
    if (written < 0 && errno == EPIPE) {
        timespec none{};
        while (sigtimedwait(&pipe_only, nullptr, &none) == SIGPIPE)
            ;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written < 0 ? -1 : static_cast<int>(written);
}
