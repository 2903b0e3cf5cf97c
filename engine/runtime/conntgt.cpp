// Connect targets taken apart.
#include "engine/runtime/conntgt.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

void put(const std::string &text, char *out, std::size_t size) {
    if (!out || size == 0)
        return;
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

std::vector<std::string> fields(const char *target) {
    std::vector<std::string> out(1);
    for (const char *p = target ? target : ""; *p; ++p) {
        if (*p == ':')
            out.emplace_back();
        else
            out.back() += *p;
    }
    return out;
}

int letter_code(char c) { return c == 'P' ? 1 : c == 'T' ? 2 : 3; }

} // namespace

int conn_target_ncolons(const char *target) {
    int n = 0;
    for (const char *p = target ? target : ""; *p && n < 3; ++p)
        n += *p == ':';
    return n;
}

int conn_target_dbtype(const char *target) {
    if (conn_target_ncolons(target) < 3 || target[0] == ':')
        return 3;
    if (std::strncmp(target, "oracle", 6) == 0 || std::strncmp(target, "ORACLE", 6) == 0)
        return 0;
    if (std::strncmp(target, "kavora", 6) == 0 || std::strncmp(target, "KAVORA", 6) == 0)
        return 1;
    return 2;
}

void conn_target_dbname(const char *target, char *out, std::size_t size) {
    const char *t = target ? target : "";
    const char *last = std::strrchr(t, ':');
    put(last ? last + 1 : t, out, size);
}

int conn_target_protocol(const char *target, char *out, std::size_t size) {
    const int colons = conn_target_ncolons(target);
    put("", out, size);
    if (colons < 2 || (colons == 2 && target[0] == ':'))
        return 0;
    const std::vector<std::string> f = fields(target);
    if (colons == 2) {
        // "...P:host:db": the letter ends the first field.
        const std::string &first = f[0];
        put(std::string(target + first.size() - 1), out, size);
        return letter_code(first.back());
    }
    if (f[0].empty() && f[1].empty())
        return 0;
    const char *after = std::strchr(target, ':') + 1;
    put(after, out, size);
    return letter_code(after[0]);
}

int conn_target_host(const char *target, char *out, std::size_t size) {
    put("", out, size);
    const int colons = conn_target_ncolons(target);
    const std::vector<std::string> f = fields(target);
    bool named = false;
    for (std::size_t i = 0; i + 1 < f.size(); ++i)
        named = named || !f[i].empty();
    if (!named)
        return 0;
    char rest[CONN_TARGET_MAX + 1];
    const int protocol = conn_target_protocol(target, rest, sizeof rest);
    if (protocol == 3)
        return 1;
    std::string host;
    if (colons == 1)
        host = f[0];
    else if (colons == 2)
        host = f[1];
    else
        host = f[2];
    if (protocol == 2) {
        put(host, out, size);
        return 0;
    }
    if (!conn_target_is_loopback(host.c_str()))
        return 1;
    put(host, out, size);
    return 0;
}

bool conn_target_is_loopback(const char *host) { return host && std::strcmp(host, CONN_LOOPBACK_HOST) == 0; }
