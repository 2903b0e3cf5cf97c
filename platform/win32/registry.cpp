// The registry stand-in (win32.h): keys and text values kept in one file.
//
// The file reads like a registry export:
//
//   [HKEY_LOCAL_MACHINE\Software\Ombrix\Applications\Clsid\{...}\InprocServer32]
//   @="/opt/ombrix/lib/libshapecore3d.so"
//   "Name"="text"
//
// "@" is the default value; backslashes and quotes inside quoted text are written \\ and \".
#include "platform/win32/win32.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

struct win32_registry_key {
    std::string path; // the root's name, then the subkeys, separated by backslashes
};

namespace {

// Keys and value names compare without regard to ASCII case.
std::string folded(const std::string &text) {
    std::string out = text;
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return out;
}

struct registry_value {
    std::string name; // as written; empty for the default value
    std::string text;
};

struct registry_key {
    std::string path;
    std::map<std::string, registry_value> values; // by folded name
};

using registry_keys = std::map<std::string, registry_key>; // by folded path

std::mutex &registry_mutex() {
    static std::mutex m;
    return m;
}

const char *root_name(HKEY key) {
    if (key == HKEY_CLASSES_ROOT)
        return "HKEY_CLASSES_ROOT";
    if (key == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    return nullptr;
}

// The full path of subkey below key, or false for a key that is no key. Empty names between
// backslashes are dropped.
bool full_path(HKEY key, LPCSTR subkey, std::string *out) {
    if (!key)
        return false;
    const char *root = root_name(key);
    std::string path = root ? root : key->path;
    std::string part;
    for (const char *p = subkey ? subkey : "";; ++p) {
        if (*p == '\\' || *p == 0) {
            if (!part.empty())
                path += "\\" + part;
            part.clear();
            if (*p == 0)
                break;
        } else {
            part += *p;
        }
    }
    *out = path;
    return true;
}

std::string quoted(const std::string &text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Reads a quoted text starting at line[*at]; false when it is not one.
bool unquote(const std::string &line, std::size_t *at, std::string *out) {
    if (*at >= line.size() || line[*at] != '"')
        return false;
    out->clear();
    for (std::size_t i = *at + 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            *out += line[++i];
        } else if (line[i] == '"') {
            *at = i + 1;
            return true;
        } else {
            *out += line[i];
        }
    }
    return false;
}

// Lines that do not read as a key or a value are skipped.
registry_keys parse(std::istream &in) {
    registry_keys keys;
    registry_key *current = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            std::string path = line.substr(1, line.size() - 2);
            current = &keys[folded(path)];
            current->path = path;
            continue;
        }
        if (!current || line.empty())
            continue;
        std::size_t at = 0;
        std::string name, text;
        if (line[0] == '@')
            at = 1;
        else if (!unquote(line, &at, &name))
            continue;
        if (at >= line.size() || line[at] != '=')
            continue;
        ++at;
        if (!unquote(line, &at, &text))
            continue;
        current->values[folded(name)] = registry_value{name, text};
    }
    return keys;
}

registry_keys load(const std::string &file) {
    std::ifstream in(file);
    return in ? parse(in) : registry_keys{};
}

bool save(const std::string &file, const registry_keys &keys) {
    std::ostringstream text;
    text << "; Ombrix registry\n";
    for (const auto &[ignored, key] : keys) {
        text << "\n[" << key.path << "]\n";
        for (const auto &[unused, value] : key.values)
            text << (value.name.empty() ? "@" : quoted(value.name)) << "=" << quoted(value.text) << "\n";
    }
    std::string temp = file + ".new." + std::to_string(getpid());
    {
        std::ofstream out(temp, std::ios::trunc);
        if (!(out << text.str()) || !out.flush())
            return false;
    }
    if (std::rename(temp.c_str(), file.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// Read, change and write the file under a lock that other processes respect too.
template <class Change>
bool change_file(Change change) {
    std::lock_guard in_process(registry_mutex());
    std::string file = win32_registry_file();
    int fd = open((file + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    flock(fd, LOCK_EX);
    registry_keys keys = load(file);
    bool ok = change(keys) && save(file, keys);
    flock(fd, LOCK_UN);
    close(fd);
    return ok;
}

bool key_exists(const registry_keys &keys, const std::string &path) {
    std::string key = folded(path);
    auto it = keys.lower_bound(key);
    if (it == keys.end())
        return false;
    return it->first == key || it->first.compare(0, key.size() + 1, key + "\\") == 0;
}

void create_key(registry_keys &keys, const std::string &path) {
    registry_key &key = keys[folded(path)];
    key.path = path;
}

HKEY open_handle(const std::string &path) { return new win32_registry_key{path}; }

} // namespace

std::string win32_registry_file() {
    const char *env = std::getenv("OMBRIX_REGISTRY");
    if (env && *env)
        return env;
    Dl_info info{};
    std::string dir = ".";
    if (dladdr(reinterpret_cast<const void *>(&win32_registry_file), &info) && info.dli_fname) {
        std::string lib = info.dli_fname;
        std::size_t slash = lib.rfind('/');
        if (slash != std::string::npos)
            dir = lib.substr(0, slash);
    }
    return dir + "/ombrix.reg";
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subkey, DWORD, REGSAM, HKEY *out) {
    if (!out)
        return ERROR_INVALID_PARAMETER;
    *out = nullptr;
    std::string path;
    if (!full_path(key, subkey, &path))
        return ERROR_INVALID_HANDLE;
    bool exists;
    {
        std::lock_guard lock(registry_mutex());
        exists = key_exists(load(win32_registry_file()), path);
    }
    if (!exists)
        return ERROR_FILE_NOT_FOUND;
    *out = open_handle(path);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subkey, DWORD, LPSTR, DWORD, REGSAM, void *, HKEY *out, DWORD *disposition) {
    if (!out)
        return ERROR_INVALID_PARAMETER;
    *out = nullptr;
    std::string path;
    if (!full_path(key, subkey, &path))
        return ERROR_INVALID_HANDLE;
    bool existed = false;
    bool ok = change_file([&](registry_keys &keys) {
        existed = key_exists(keys, path);
        create_key(keys, path);
        return true;
    });
    if (!ok)
        return ERROR_ACCESS_DENIED;
    if (disposition)
        *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *out = open_handle(path);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, DWORD *, DWORD *type, BYTE *data, DWORD *size) {
    std::string path;
    if (!full_path(key, nullptr, &path))
        return ERROR_INVALID_HANDLE;
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    std::string text;
    {
        std::lock_guard lock(registry_mutex());
        registry_keys keys = load(win32_registry_file());
        auto found = keys.find(folded(path));
        if (found == keys.end())
            return ERROR_FILE_NOT_FOUND;
        auto value = found->second.values.find(folded(name ? name : ""));
        if (value == found->second.values.end())
            return ERROR_FILE_NOT_FOUND;
        text = value->second.text;
    }
    if (type)
        *type = REG_SZ;
    DWORD need = static_cast<DWORD>(text.size() + 1);
    if (!size)
        return ERROR_SUCCESS;
    if (!data) {
        *size = need;
        return ERROR_SUCCESS;
    }
    if (*size < need) {
        *size = need;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, text.c_str(), need);
    *size = need;
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE *data, DWORD size) {
    std::string path;
    if (!full_path(key, nullptr, &path))
        return ERROR_INVALID_HANDLE;
    if (type != REG_SZ || (!data && size))
        return ERROR_INVALID_PARAMETER;
    std::string text(reinterpret_cast<const char *>(data), size);
    if (std::size_t nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
    if (text.find('\n') != std::string::npos)
        return ERROR_INVALID_PARAMETER; // one value a line
    std::string value_name = name ? name : "";
    bool ok = change_file([&](registry_keys &keys) {
        create_key(keys, path);
        keys[folded(path)].values[folded(value_name)] = registry_value{value_name, text};
        return true;
    });
    return ok ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG RegCloseKey(HKEY key) {
    if (!key)
        return ERROR_INVALID_HANDLE;
    if (!root_name(key))
        delete key;
    return ERROR_SUCCESS;
}
