// Loading .vtd documents (the format and its rules: platform/framework/vtd.h).
#include "platform/framework/document.h"
#include "platform/framework/vtd.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <set>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using json = nlohmann::json;

namespace {

constexpr std::size_t name_limit = 32;

// A refusal; its text is the whole message.
struct load_error : std::runtime_error {
    HRESULT hr;
    load_error(HRESULT code, const std::string &text) : std::runtime_error(text), hr(code) {}
};

// JSON pointer helpers.
std::string pointer_token(const std::string &key) {
    std::string token;
    for (char c : key) {
        if (c == '~')
            token += "~0";
        else if (c == '/')
            token += "~1";
        else
            token += c;
    }
    return token;
}

std::string at(const std::string &pointer, const std::string &key) {
    return pointer + "/" + pointer_token(key);
}

std::string at(const std::string &pointer, std::size_t index) {
    return pointer + "/" + std::to_string(index);
}

// A first reading of the text that finds the first key repeated within one object (the parsed
// document would keep only one of its values). It stops at the first syntax error, which the
// parse proper then reports.
class duplicate_keys : public nlohmann::json_sax<json> {
  public:
    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t &) override { return value(); }
    bool string(string_t &) override { return value(); }
    bool binary(binary_t &) override { return value(); }
    bool start_object(std::size_t) override {
        value();
        frames_.push_back(frame{false, -1, {}, {}});
        return true;
    }
    bool key(string_t &key) override {
        frame &top = frames_.back();
        top.key = key;
        if (top.keys.insert(key).second)
            return true;
        first_ = here();
        return false;
    }
    bool end_object() override {
        frames_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        value();
        frames_.push_back(frame{true, -1, {}, {}});
        return true;
    }
    bool end_array() override {
        frames_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override {
        return false;
    }

    // The JSON pointer of the first repeated key, or empty.
    const std::string &first() const { return first_; }

  private:
    struct frame {
        bool array;
        long index;
        std::string key;
        std::set<std::string> keys;
    };
    bool value() {
        if (!frames_.empty() && frames_.back().array)
            ++frames_.back().index;
        return true;
    }
    std::string here() const {
        std::string pointer;
        for (const frame &f : frames_)
            pointer = f.array ? at(pointer, static_cast<std::size_t>(f.index)) : at(pointer, f.key);
        return pointer;
    }

    std::vector<frame> frames_;
    std::string first_;
};

struct type_name {
    const char *name;
    VARTYPE type;
};

constexpr type_name member_types[] = {
    {"I2", VT_I2},     {"I4", VT_I4},     {"R4", VT_R4},         {"R8", VT_R8},
    {"DATE", VT_DATE}, {"BSTR", VT_BSTR}, {"BOOL", VT_BOOL},     {"UI1", VT_UI1},
    {"UI4", VT_UI4},   {"INT", VT_INT},   {"DISPATCH", VT_DISPATCH}, {"UNKNOWN", VT_UNKNOWN},
    {"PTR", VT_PTR},   {"VOID", VT_VOID},
};

const char *type_text(VARTYPE type) {
    for (const auto &t : member_types)
        if (t.type == type)
            return t.name;
    return "?";
}

std::string fold_ascii(const std::string &text) {
    std::string folded = text;
    for (char &c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return folded;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long days_from_civil(long y, long m, long d) {
    y -= m <= 2;
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool leap_year(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Reads "YYYY-MM-DD", optionally followed by " hh:mm:ss" or "Thh:mm:ss", as an OLE DATE;
// false for anything else.
bool read_date(const std::string &text, DATE *out) {
    auto digits = [&](std::size_t from, std::size_t count, long *value) {
        if (from + count > text.size())
            return false;
        *value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            *value = *value * 10 + (text[i] - '0');
        }
        return true;
    };
    long y, mo, d, h = 0, mi = 0, s = 0;
    if (!digits(0, 4, &y) || text.size() < 10 || text[4] != '-' || !digits(5, 2, &mo) ||
        text[7] != '-' || !digits(8, 2, &d))
        return false;
    if (text.size() != 10) {
        if (text.size() != 19 || (text[10] != ' ' && text[10] != 'T') || !digits(11, 2, &h) ||
            text[13] != ':' || !digits(14, 2, &mi) || text[16] != ':' || !digits(17, 2, &s))
            return false;
    }
    static const int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 100 || mo < 1 || mo > 12 || d < 1 ||
        d > month_days[mo - 1] + (mo == 2 && leap_year(y)) || h > 23 || mi > 59 || s > 59)
        return false;
    long days = days_from_civil(y, mo, d) - days_from_civil(1899, 12, 30);
    double time = (h * 3600 + mi * 60 + s) / 86400.0;
    // Before 1899-12-30 the fraction still counts forward from midnight: -1.25 is
    // 1899-12-29 06:00.
    *out = days < 0 ? days - time : days + time;
    return true;
}

bool read_integer(const json &value, long long low, long long high, long long *out) {
    if (value.is_number_unsigned()) {
        auto u = value.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(high))
            return false;
        *out = static_cast<long long>(u);
        return *out >= low;
    }
    if (!value.is_number_integer())
        return false;
    *out = value.get<long long>();
    return *out >= low && *out <= high;
}

// Turns the checked JSON of a document into a zfw_document.
class loader {
  public:
    loader(const char *name, zfw_document &document) : name_(name), doc_(document) {}

    void load(const json &root) {
        if (!root.is_object())
            fail("", "the document is not a JSON object");
        keys(root, "", {"classes", "objects"});
        if (root.contains("classes"))
            for_each(root["classes"], "/classes", [&](const json &c, const std::string &p) {
                add_class(c, p);
            });
        if (root.contains("objects")) {
            for_each(root["objects"], "/objects", [&](const json &o, const std::string &p) {
                add_object(o, p);
            });
            std::size_t i = 0;
            for (const json &o : root["objects"]) {
                fill_values(*doc_.objects[i], o, at("/objects", i));
                ++i;
            }
        }
        zfw_finish_document(doc_);
    }

    [[noreturn]] void fail(const std::string &pointer, const std::string &text) const {
        throw load_error(ZFW_E_BADDOCUMENT,
                         name_ + ": " + (pointer.empty() ? "" : pointer + ": ") + text);
    }

  private:
    template <class F>
    void for_each(const json &array, const std::string &pointer, F each) {
        if (!array.is_array())
            fail(pointer, "expected an array");
        for (std::size_t i = 0; i < array.size(); ++i)
            each(array[i], at(pointer, i));
    }

    void keys(const json &object, const std::string &pointer,
              std::initializer_list<const char *> known) const {
        for (const auto &item : object.items()) {
            bool found = false;
            for (const char *k : known)
                found = found || item.key() == k;
            if (!found)
                fail(at(pointer, item.key()), "unknown key \"" + item.key() + "\"");
        }
    }

    const json &required(const json &object, const std::string &pointer, const char *key) const {
        if (!object.contains(key))
            fail(pointer, std::string("missing \"") + key + "\"");
        return object[key];
    }

    std::string text(const json &value, const std::string &pointer) const {
        if (!value.is_string())
            fail(pointer, "expected a text");
        return value.get<std::string>();
    }

    bool flag(const json &object, const std::string &pointer, const char *key) const {
        if (!object.contains(key))
            return false;
        if (!object[key].is_boolean())
            fail(at(pointer, key), "expected true or false");
        return object[key].get<bool>();
    }

    std::string name(const json &object, const std::string &pointer) const {
        std::string where = at(pointer, "name");
        std::string n = text(required(object, pointer, "name"), where);
        if (n.empty())
            fail(where, "the name is empty");
        if (n.size() > name_limit)
            fail(where, "the name \"" + n + "\" is longer than 32 characters");
        if (n.find('\0') != std::string::npos)
            fail(where, "the name holds a zero character");
        return n;
    }

    static std::u16string widen(const std::string &text) {
        std::u16string wide;
        ole_widen(text.data(), text.size(), &wide); // the parser has checked the UTF-8
        return wide;
    }

    void add_class(const json &c, const std::string &pointer) {
        if (!c.is_object())
            fail(pointer, "expected a class object");
        keys(c, pointer, {"name", "extent", "members"});
        auto cls = std::make_unique<zfw_class>(doc_.unknown());
        cls->name = name(c, pointer);
        cls->wide_name = widen(cls->name);
        for (const auto &other : doc_.classes)
            if (other->name == cls->name)
                fail(at(pointer, "name"), "a second class \"" + cls->name + "\"");
        if (c.contains("extent")) {
            std::string extent = text(c["extent"], at(pointer, "extent"));
            if (extent != "objects" && extent != "ids")
                fail(at(pointer, "extent"), "expected \"objects\" or \"ids\", not \"" + extent + "\"");
            cls->ids_extent = extent == "ids";
        }
        if (c.contains("members"))
            for_each(c["members"], at(pointer, "members"), [&](const json &m, const std::string &p) {
                add_member(*cls, m, p);
            });
        doc_.classes.push_back(std::move(cls));
    }

    void add_member(zfw_class &cls, const json &m, const std::string &pointer) {
        if (!m.is_object())
            fail(pointer, "expected a member object");
        keys(m, pointer, {"name", "type", "required", "dynamic"});
        auto member = std::make_unique<zfw_member>(doc_.unknown());
        member->name = name(m, pointer);
        member->wide_name = widen(member->name);
        for (const auto &other : cls.members)
            if (fold_ascii(other->name) == fold_ascii(member->name))
                fail(at(pointer, "name"), "class \"" + cls.name + "\" already has a member \"" +
                                              other->name + "\"");
        std::string type = text(required(m, pointer, "type"), at(pointer, "type"));
        for (const auto &t : member_types)
            if (type == t.name)
                member->type = t.type;
        if (member->type == VT_EMPTY)
            fail(at(pointer, "type"), "unknown member type \"" + type + "\"");
        member->required = flag(m, pointer, "required");
        member->dynamic = flag(m, pointer, "dynamic");
        member->index = cls.members.size();
        if (member->dynamic) {
            LONG dynamic_count = 0;
            for (const auto &other : cls.members)
                dynamic_count += other->dynamic;
            member->attribute_id = dynamic_count + 1;
        }
        cls.members.push_back(std::move(member));
    }

    void add_object(const json &o, const std::string &pointer) {
        if (!o.is_object())
            fail(pointer, "expected an object");
        keys(o, pointer, {"id", "class", "values"});
        long long id;
        if (!read_integer(required(o, pointer, "id"), 1, INT32_MAX, &id))
            fail(at(pointer, "id"), "expected an object id from 1 to 2147483647");
        if (doc_.find(static_cast<ZObjectId>(id)))
            fail(at(pointer, "id"), "a second object with the id " + std::to_string(id));
        std::string class_name = text(required(o, pointer, "class"), at(pointer, "class"));
        zfw_class *cls = nullptr;
        for (const auto &c : doc_.classes)
            if (c->name == class_name)
                cls = c.get();
        if (!cls)
            fail(at(pointer, "class"), "no class \"" + class_name + "\"");
        auto object = std::make_unique<zfw_object>(doc_.unknown(), doc_, *cls, static_cast<ZObjectId>(id));
        doc_.by_id.emplace(object->id, object.get());
        doc_.objects.push_back(std::move(object));
    }

    void fill_values(zfw_object &object, const json &o, const std::string &pointer) {
        const zfw_class &cls = object.cls;
        if (o.contains("values")) {
            const json &values = o["values"];
            std::string where = at(pointer, "values");
            if (!values.is_object())
                fail(where, "expected an object of member values");
            for (const auto &item : values.items()) {
                const zfw_member *member = nullptr;
                for (const auto &m : cls.members)
                    if (m->name == item.key())
                        member = m.get();
                if (!member)
                    fail(at(where, item.key()),
                         "class \"" + cls.name + "\" has no member \"" + item.key() + "\"");
                read_value(*member, item.value(), at(where, item.key()), &object.values[member->index]);
            }
        }
        for (const auto &m : cls.members)
            if (m->required && !object.values[m->index].present)
                fail(pointer, "object " + std::to_string(object.id) + " has no value for the required member \"" +
                                  m->name + "\"");
    }

    void read_value(const zfw_member &member, const json &v, const std::string &pointer,
                    zfw_value *out) {
        auto refuse = [&](const std::string &expected) {
            fail(pointer, std::string("expected ") + expected + " for the " + type_text(member.type) +
                              " member \"" + member.name + "\"");
        };
        long long n = 0;
        switch (member.type) {
        case VT_I2:
            if (!read_integer(v, INT16_MIN, INT16_MAX, &n))
                refuse("an integer from -32768 to 32767");
            out->i2 = static_cast<SHORT>(n);
            break;
        case VT_I4:
        case VT_INT:
            if (!read_integer(v, INT32_MIN, INT32_MAX, &n))
                refuse("an integer from -2147483648 to 2147483647");
            if (member.type == VT_I4)
                out->i4 = static_cast<LONG>(n);
            else
                out->integer = static_cast<INT>(n);
            break;
        case VT_UI1:
            if (!read_integer(v, 0, UINT8_MAX, &n))
                refuse("an integer from 0 to 255");
            out->ui1 = static_cast<BYTE>(n);
            break;
        case VT_UI4:
            if (!read_integer(v, 0, UINT32_MAX, &n))
                refuse("an integer from 0 to 4294967295");
            out->ui4 = static_cast<ULONG>(n);
            break;
        case VT_R4:
            if (!v.is_number() || std::fabs(v.get<double>()) > FLT_MAX)
                refuse("a number within the range of a 4-byte real");
            out->r4 = v.get<float>();
            break;
        case VT_R8:
            if (!v.is_number())
                refuse("a number");
            out->r8 = v.get<double>();
            break;
        case VT_BOOL:
            if (!v.is_boolean())
                refuse("true or false");
            out->boolean = v.get<bool>() ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case VT_DATE:
            if (!v.is_string() || !read_date(v.get<std::string>(), &out->r8))
                refuse("a date \"YYYY-MM-DD\" or \"YYYY-MM-DD hh:mm:ss\"");
            break;
        case VT_BSTR: {
            if (!v.is_string())
                refuse("a text");
            std::u16string wide = widen(v.get<std::string>());
            out->text = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
            if (!out->text)
                throw std::bad_alloc();
            break;
        }
        case VT_PTR:
            if (!v.is_string() || v.get<std::string>().find('\0') != std::string::npos)
                refuse("a text without zero characters");
            out->narrow = doc_.texts.emplace_back(v.get<std::string>()).c_str();
            break;
        case VT_DISPATCH:
        case VT_UNKNOWN: {
            zfw_object *target = nullptr;
            if (read_integer(v, 1, INT32_MAX, &n))
                target = doc_.find(static_cast<ZObjectId>(n));
            if (!target)
                refuse("the id of an object of the document");
            if (member.type == VT_DISPATCH)
                out->dispatch = target;
            else
                out->unknown = target->unknown();
            break;
        }
        case VT_VOID:
            if (!v.is_null())
                refuse("null");
            break;
        }
        out->present = true;
    }

    std::string name_;
    zfw_document &doc_;
};

// "line L, column C: what" from the parser's message, else its message without the tag.
std::string syntax_message(const char *name, const json::exception &e) {
    std::string what = e.what();
    std::size_t tag_end = what.find("] ");
    if (tag_end != std::string::npos)
        what.erase(0, tag_end + 2);
    std::size_t line = what.find("at line ");
    if (line != std::string::npos) {
        std::size_t colon = what.find(": ", line);
        if (colon != std::string::npos)
            what = what.substr(line + 3, colon - line - 3) + ": " + what.substr(colon + 2);
    }
    return std::string(name) + ": " + what;
}

HRESULT finish(HRESULT hr, const std::string &text, std::string *message) {
    if (message)
        *message = text;
    return hr;
}

// Whether a file of size bytes can be read at all: not when it is larger than the machine's
// memory (its document would be larger still).
bool fits_memory(off_t size) {
    long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
    return pages <= 0 || page <= 0 || size / page < pages;
}

// Reads the whole regular file at path into *text: 0, or the errno of the failure (ENODEV for a
// file that is not a regular one: a FIFO, a device or a directory would block or never end;
// ENOMEM for one larger than memory). Opening does not wait for a FIFO's writer.
int read_regular_file(const char *path, std::string *text) {
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st {};
    int error = ::fstat(fd, &st) != 0  ? errno
                : !S_ISREG(st.st_mode) ? ENODEV
                : !fits_memory(st.st_size) ? ENOMEM
                                           : 0;
    if (!error) {
        text->reserve(static_cast<std::size_t>(st.st_size)); // may throw std::bad_alloc
        char buffer[65536];
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                text->append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                error = errno;
            break;
        }
    }
    ::close(fd);
    return error;
}

} // namespace

HRESULT zfw_parse_document(std::string_view text, const char *name, IUnknown **document,
                           std::string *message) {
    if (!document)
        return E_POINTER;
    *document = nullptr;
    if (!name)
        name = "(document)";
    zfw_document *doc = nullptr;
    try {
        duplicate_keys duplicates;
        json::sax_parse(text.begin(), text.end(), &duplicates);
        json root = json::parse(text.begin(), text.end());
        doc = zfw_new_document();
        loader load(name, *doc);
        if (!duplicates.first().empty())
            load.fail(duplicates.first(), "a key given twice");
        load.load(root);
    } catch (const load_error &e) {
        if (doc)
            doc->Release();
        return finish(e.hr, e.what(), message);
    } catch (const json::exception &e) {
        if (doc)
            doc->Release();
        return finish(ZFW_E_BADDOCUMENT, syntax_message(name, e), message);
    } catch (const std::bad_alloc &) {
        if (doc)
            doc->Release();
        return finish(E_OUTOFMEMORY, std::string(name) + ": out of memory", message);
    } catch (const std::exception &e) { // nothing leaves the loader as an exception
        if (doc)
            doc->Release();
        return finish(E_FAIL, std::string(name) + ": " + e.what(), message);
    }
    *document = doc->unknown();
    if (message)
        message->clear();
    return S_OK;
}

HRESULT zfw_load_document(const char *path, IUnknown **document, std::string *message) {
    if (!document)
        return E_POINTER;
    *document = nullptr;
    if (!path || !*path)
        return finish(E_INVALIDARG, "no document file named", message);
    std::string text;
    int error = 0;
    try {
        error = read_regular_file(path, &text);
    } catch (const std::bad_alloc &) {
        return finish(E_OUTOFMEMORY, std::string(path) + ": out of memory", message);
    }
    if (error == ENODEV)
        return finish(ZFW_E_CANTOPEN, std::string(path) + ": not a regular file", message);
    if (error == ENOMEM)
        return finish(E_OUTOFMEMORY, std::string(path) + ": out of memory", message);
    if (error)
        return finish(ZFW_E_CANTOPEN, std::string(path) + ": cannot read the file: " + std::strerror(error),
                      message);
    return zfw_parse_document(text, path, document, message);
}
