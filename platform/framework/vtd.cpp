// Loading .vtd documents (the format and its rules: platform/framework/vtd.h).
#include "platform/framework/document.h"
#include "platform/framework/vtd.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <istream>
#include <set>
#include <stdexcept>
#include <streambuf>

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

std::string at(const std::string &pointer, const std::string &key) { return pointer + "/" + pointer_token(key); }

std::string at(const std::string &pointer, std::size_t index) { return pointer + "/" + std::to_string(index); }

// The length of the UTF-8 sequence (as RFC 3629 allows them) that starts at p, where n bytes
// are at hand: 1 to 4; 0 when the bytes there are no sequence; -1 when the n bytes begin one
// but end before it does.
int utf8_sequence(const char *p, std::size_t n) {
    unsigned char c = static_cast<unsigned char>(p[0]);
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    int length = 0;
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        length = 2;
    else if (c >= 0xE0 && c <= 0xEF)
        length = 3, low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
    else if (c >= 0xF0 && c <= 0xF4)
        length = 4, low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
    else
        return 0;
    for (int i = 1; i < length; ++i) {
        if (static_cast<std::size_t>(i) >= n)
            return -1;
        unsigned char b = static_cast<unsigned char>(p[i]);
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

// text as UTF-8 for a message: each byte that is not part of a UTF-8 sequence (a file name's,
// or a document's bytes that the parser quotes) shown as \xhh.
std::string shown_text(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        int n = utf8_sequence(text.data() + i, text.size() - i);
        if (n > 0) {
            shown.append(text.data() + i, static_cast<std::size_t>(n));
            i += static_cast<std::size_t>(n);
            continue;
        }
        static const char digits[] = "0123456789abcdef";
        unsigned char c = static_cast<unsigned char>(text[i++]);
        shown += "\\x";
        shown += digits[c >> 4];
        shown += digits[c & 15];
    }
    return shown;
}

// A first reading of the text that finds the first key repeated within one object (the parsed
// document would keep only one of its values) and the first syntax error, which is named
// before any repeated key. It reads only up to that error.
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
        if (!top.keys.insert(key).second && first_.empty())
            first_ = here();
        return true;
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
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &e) override {
        syntax_ = e.what();
        return false;
    }

    // The JSON pointer of the first repeated key, or empty.
    const std::string &first() const { return first_; }
    // The parser's message for the syntax error, or empty.
    const std::string &syntax() const { return syntax_; }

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
    std::string syntax_;
};

struct type_name {
    const char *name;
    VARTYPE type;
};

constexpr type_name member_types[] = {
    {"I2", VT_I2},
    {"I4", VT_I4},
    {"R4", VT_R4},
    {"R8", VT_R8},
    {"DATE", VT_DATE},
    {"BSTR", VT_BSTR},
    {"BOOL", VT_BOOL},
    {"UI1", VT_UI1},
    {"UI4", VT_UI4},
    {"INT", VT_INT},
    {"DISPATCH", VT_DISPATCH},
    {"UNKNOWN", VT_UNKNOWN},
    {"PTR", VT_PTR},
    {"VOID", VT_VOID},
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
bool read_date(std::string_view text, DATE *out) {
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
    if (!digits(0, 4, &y) || text.size() < 10 || text[4] != '-' || !digits(5, 2, &mo) || text[7] != '-' ||
        !digits(8, 2, &d))
        return false;
    if (text.size() != 10) {
        if (text.size() != 19 || (text[10] != ' ' && text[10] != 'T') || !digits(11, 2, &h) || text[13] != ':' ||
            !digits(14, 2, &mi) || text[16] != ':' || !digits(17, 2, &s))
            return false;
    }
    static const int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 100 || mo < 1 || mo > 12 || d < 1 || d > month_days[mo - 1] + (mo == 2 && leap_year(y)) || h > 23 ||
        mi > 59 || s > 59)
        return false;
    long days = days_from_civil(y, mo, d) - days_from_civil(1899, 12, 30);
    double time = (h * 3600 + mi * 60 + s) / 86400.0;
    // Before 1899-12-30 the fraction still counts forward from midnight: -1.25 is
    // 1899-12-29 06:00.
    *out = days < 0 ? days - time : days + time;
    return true;
}

// A value of the document as the rules see it: its JSON kind and content (OTHER: an array or
// an object). A text is a view that lasts while the value is read.
struct scalar {
    enum kind_t { NUL, BOOLEAN, SIGNED, UNSIGNED, REAL, TEXT, OTHER } kind = OTHER;
    bool boolean = false;
    long long integer = 0;          // SIGNED: a negative integer or -0
    unsigned long long natural = 0; // UNSIGNED
    double real = 0;                // REAL
    std::string_view text;

    // The number as a double or a float, converted from its own kind as JSON's getters do.
    template <class T>
    T number() const {
        return kind == SIGNED     ? static_cast<T>(integer)
               : kind == UNSIGNED ? static_cast<T>(natural)
                                  : static_cast<T>(real);
    }
    bool is_number() const { return kind == SIGNED || kind == UNSIGNED || kind == REAL; }
};

scalar scalar_of(const json &v) {
    scalar s;
    if (v.is_null())
        s.kind = scalar::NUL;
    else if (v.is_boolean())
        s.kind = scalar::BOOLEAN, s.boolean = v.get<bool>();
    else if (v.is_number_unsigned())
        s.kind = scalar::UNSIGNED, s.natural = v.get<unsigned long long>();
    else if (v.is_number_integer())
        s.kind = scalar::SIGNED, s.integer = v.get<long long>();
    else if (v.is_number_float())
        s.kind = scalar::REAL, s.real = v.get<double>();
    else if (v.is_string())
        s.kind = scalar::TEXT, s.text = v.get_ref<const std::string &>();
    return s;
}

bool read_integer(const scalar &v, long long low, long long high, long long *out) {
    if (v.kind == scalar::UNSIGNED) {
        if (v.natural > static_cast<unsigned long long>(high))
            return false;
        *out = static_cast<long long>(v.natural);
        return *out >= low;
    }
    if (v.kind != scalar::SIGNED)
        return false;
    *out = v.integer;
    return *out >= low && *out <= high;
}

// The document's one entry of text (see zfw_document::strings).
auto &interned(zfw_document &doc, std::string_view text) {
    auto found = doc.strings.find(text);
    if (found == doc.strings.end())
        found = doc.strings.emplace(std::string(text), nullptr).first;
    return *found;
}

// The document's one string of text (a BSTR), made once per text.
BSTR interned_bstr(zfw_document &doc, std::string_view text) {
    auto &entry = interned(doc, text);
    if (!entry.second) {
        std::u16string wide;
        ole_widen(text.data(), text.size(), &wide); // the parser has checked the UTF-8
        entry.second = doc.keep_text(wide.data(), static_cast<UINT>(wide.size()));
        if (!entry.second)
            throw std::bad_alloc();
    }
    return entry.second;
}

// Stores v as a value of member in *out: null, or what the member's type expected instead.
// A DISPATCH or UNKNOWN value keeps the id it names (resolve_targets makes it the object).
const char *store_value(zfw_document &doc, const zfw_member &member, const scalar &v, zfw_value *out) {
    long long n = 0;
    switch (member.type) {
    case VT_I2:
        if (!read_integer(v, INT16_MIN, INT16_MAX, &n))
            return "an integer from -32768 to 32767";
        out->i2 = static_cast<SHORT>(n);
        break;
    case VT_I4:
    case VT_INT:
        if (!read_integer(v, INT32_MIN, INT32_MAX, &n))
            return "an integer from -2147483648 to 2147483647";
        if (member.type == VT_I4)
            out->i4 = static_cast<LONG>(n);
        else
            out->integer = static_cast<INT>(n);
        break;
    case VT_UI1:
        if (!read_integer(v, 0, UINT8_MAX, &n))
            return "an integer from 0 to 255";
        out->ui1 = static_cast<BYTE>(n);
        break;
    case VT_UI4:
        if (!read_integer(v, 0, UINT32_MAX, &n))
            return "an integer from 0 to 4294967295";
        out->ui4 = static_cast<ULONG>(n);
        break;
    case VT_R4:
        if (!v.is_number() || std::fabs(v.number<double>()) > FLT_MAX)
            return "a number within the range of a 4-byte real";
        out->r4 = v.number<float>();
        break;
    case VT_R8:
        if (!v.is_number())
            return "a number";
        out->r8 = v.number<double>();
        break;
    case VT_BOOL:
        if (v.kind != scalar::BOOLEAN)
            return "true or false";
        out->boolean = v.boolean ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VT_DATE:
        if (v.kind != scalar::TEXT || !read_date(v.text, &out->r8))
            return "a date \"YYYY-MM-DD\" or \"YYYY-MM-DD hh:mm:ss\"";
        break;
    case VT_BSTR:
        if (v.kind != scalar::TEXT)
            return "a text";
        out->text = interned_bstr(doc, v.text);
        break;
    case VT_PTR:
        if (v.kind != scalar::TEXT || v.text.find('\0') != std::string_view::npos)
            return "a text without zero characters";
        out->narrow = interned(doc, v.text).first.c_str();
        break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        if (!read_integer(v, 1, INT32_MAX, &n))
            return "the id of an object of the document";
        out->target = static_cast<ZObjectId>(n);
        break;
    case VT_VOID:
        if (v.kind != scalar::NUL)
            return "null";
        break;
    }
    return nullptr;
}

// Makes every DISPATCH and UNKNOWN value the object whose id it names: false when one names
// no object of the document.
bool resolve_targets(zfw_document &doc) {
    for (const auto &cls : doc.classes)
        for (const auto &m : cls->members) {
            if (m->type != VT_DISPATCH && m->type != VT_UNKNOWN)
                continue;
            for (std::uint32_t row = 0; row < cls->rows; ++row) {
                if (!m->present[row])
                    continue;
                zfw_object *target = doc.find(m->values[row].target);
                if (!target)
                    return false;
                if (m->type == VT_DISPATCH)
                    m->values[row].dispatch = target;
                else
                    m->values[row].unknown = target->unknown();
            }
        }
    return true;
}

// Turns the checked JSON of a document into a zfw_document, checking in the order the rules
// are listed, so that a document with several faults is refused for the first.
class loader {
  public:
    loader(const char *name, zfw_document &document) : name_(name), doc_(document) {}

    void load(const json &root) {
        if (!root.is_object())
            fail("", "the document is not a JSON object");
        keys(root, "", {"classes", "objects"});
        if (root.contains("classes"))
            for_each(root["classes"], "/classes", [&](const json &c, const std::string &p) { add_class(c, p); });
        if (root.contains("objects")) {
            for_each(root["objects"], "/objects", [&](const json &o, const std::string &p) { add_object(o, p); });
            std::size_t i = 0;
            for (const json &o : root["objects"]) {
                fill_values(doc_.objects[i], o, at("/objects", i));
                ++i;
            }
        }
        resolve_targets(doc_); // every value was checked to name an object
        zfw_finish_document(doc_);
    }

    [[noreturn]] void fail(const std::string &pointer, const std::string &text) const {
        throw load_error(ZFW_E_BADDOCUMENT, name_ + ": " + (pointer.empty() ? "" : pointer + ": ") + text);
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
            for_each(c["members"], at(pointer, "members"),
                     [&](const json &m, const std::string &p) { add_member(*cls, m, p); });
        doc_.classes.push_back(std::move(cls));
    }

  private:
    template <class F>
    void for_each(const json &array, const std::string &pointer, F each) {
        if (!array.is_array())
            fail(pointer, "expected an array");
        for (std::size_t i = 0; i < array.size(); ++i)
            each(array[i], at(pointer, i));
    }

    void keys(const json &object, const std::string &pointer, std::initializer_list<const char *> known) const {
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

    void add_member(zfw_class &cls, const json &m, const std::string &pointer) {
        if (!m.is_object())
            fail(pointer, "expected a member object");
        keys(m, pointer, {"name", "type", "required", "dynamic"});
        auto member = std::make_unique<zfw_member>(doc_.unknown());
        member->name = name(m, pointer);
        member->wide_name = widen(member->name);
        for (const auto &other : cls.members)
            if (fold_ascii(other->name) == fold_ascii(member->name))
                fail(at(pointer, "name"), "class \"" + cls.name + "\" already has a member \"" + other->name + "\"");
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
        if (!read_integer(scalar_of(required(o, pointer, "id")), 1, INT32_MAX, &id))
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
        zfw_object &object = doc_.objects.emplace_back(doc_, *cls, static_cast<ZObjectId>(id), cls->add_row());
        doc_.by_id.add(&object);
    }

    void fill_values(zfw_object &object, const json &o, const std::string &pointer) {
        const zfw_class &cls = object.cls;
        if (o.contains("values")) {
            const json &values = o["values"];
            std::string where = at(pointer, "values");
            if (!values.is_object())
                fail(where, "expected an object of member values");
            for (const auto &item : values.items()) {
                zfw_member *member = nullptr;
                for (const auto &m : cls.members)
                    if (m->name == item.key())
                        member = m.get();
                if (!member)
                    fail(at(where, item.key()), "class \"" + cls.name + "\" has no member \"" + item.key() + "\"");
                zfw_value &value = member->values[object.row];
                const char *expected = store_value(doc_, *member, scalar_of(item.value()), &value);
                if (!expected && (member->type == VT_DISPATCH || member->type == VT_UNKNOWN) &&
                    !doc_.find(value.target))
                    expected = "the id of an object of the document";
                if (expected)
                    fail(at(where, item.key()), std::string("expected ") + expected + " for the " +
                                                    type_text(member->type) + " member \"" + member->name + "\"");
                member->present[object.row] = true;
            }
        }
        for (const auto &m : cls.members)
            if (m->required && !m->present[object.row])
                fail(pointer, "object " + std::to_string(object.id) + " has no value for the required member \"" +
                                  m->name + "\"");
    }

    std::string name_;
    zfw_document &doc_;
};

// ---- Reading in one pass ----

// The text being read: all of it in memory, or a window over an open file that reads on when
// the reader reaches its end, so that a document's text is never all in memory at once.
class text_window {
  public:
    explicit text_window(std::string_view text) : start_(text.data()), end_(text.data() + text.size()), eof_(true) {}
    explicit text_window(int fd) : fd_(fd) {}

    const char *end() const { return end_; }
    bool eof() const { return eof_; }
    // Moves the text from *keep on to the window's start, growing the window when that text
    // fills half of it, and reads after it; *keep follows the text. False on a read error.
    bool refill(const char **keep);
    // Where p, a place in the window, is in the text.
    std::uint64_t offset_of(const char *p) const { return base_ + static_cast<std::uint64_t>(p - start_); }
    // The window from offset (one of offset_of) on: its first byte, or null on a read error.
    const char *seek(std::uint64_t offset);

  private:
    static constexpr std::size_t first_size = 256 * 1024;
    int fd_ = -1;
    std::vector<char> buffer_;
    const char *start_ = nullptr; // the window's first byte, at base_ in the text
    const char *end_ = nullptr;
    std::uint64_t base_ = 0;
    bool eof_ = false;
};

const char *text_window::seek(std::uint64_t offset) {
    if (fd_ < 0)
        return start_ + offset;
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
        return nullptr;
    start_ = end_ = nullptr;
    base_ = offset;
    eof_ = false;
    const char *first = nullptr;
    return refill(&first) ? first : nullptr;
}

bool text_window::refill(const char **keep) {
    base_ = *keep ? offset_of(*keep) : offset_of(end_);
    std::size_t kept = *keep ? static_cast<std::size_t>(end_ - *keep) : 0;
    std::size_t size = std::max(buffer_.size(), first_size);
    if (kept * 2 > size)
        size = kept * 2;
    if (size != buffer_.size()) {
        std::vector<char> bigger(size);
        if (kept)
            std::memcpy(bigger.data(), *keep, kept);
        buffer_.swap(bigger);
    } else if (kept) {
        std::memmove(buffer_.data(), *keep, kept);
    }
    std::size_t filled = kept;
    bool read = true;
    while (filled < size && !eof_ && read) {
        ssize_t n = ::read(fd_, buffer_.data() + filled, size - filled);
        if (n > 0)
            filled += static_cast<std::size_t>(n);
        else if (n == 0)
            eof_ = true;
        else
            read = errno == EINTR;
    }
    *keep = start_ = buffer_.data();
    end_ = buffer_.data() + filled;
    return read;
}

// Reads a document's text in one pass straight into the model, with the rules' checks. It gives
// up (refused) at the first thing that JSON or the rules refuse, and at what it leaves to the
// loader: a byte-order mark, values before their object's class, a number from_chars cannot
// read. The loader then reads the text again and names the first fault, or loads it. Objects
// that come before the classes are stepped over, their syntax checked, and read from their
// place in the text once the classes are known. Texts it returns are views that last until the
// next token is read.
class stream_reader {
  public:
    struct refused {};

    stream_reader(const char *text, text_window &window, zfw_document &doc, loader &classes)
        : p_(text), token_(text), window_(window), doc_(doc), classes_(classes) {}

    void read() {
        if (peek() == 0xEF)
            give_up();
        expect('{');
        bool classes_seen = false, objects_seen = false, objects_later = false;
        std::uint64_t objects_at = 0;
        if (next() == '}') {
            ++p_;
        } else {
            for (;;) {
                std::string_view key = string();
                bool classes = key == "classes", objects = key == "objects";
                expect(':');
                if (classes && !classes_seen) {
                    classes_seen = true, read_classes();
                } else if (objects && !objects_seen && classes_seen) {
                    objects_seen = true, read_objects();
                } else if (objects && !objects_seen) {
                    next();
                    objects_seen = objects_later = true, objects_at = window_.offset_of(p_);
                    skip(0);
                } else {
                    give_up();
                }
                if (!more('}'))
                    break;
            }
        }
        skip_space();
        if (peek() != -1)
            give_up();
        if (objects_later) {
            p_ = token_ = window_.seek(objects_at);
            if (!p_)
                give_up();
            read_objects();
        }
        if (!resolve_targets(doc_))
            give_up();
        zfw_finish_document(doc_);
    }

  private:
    static constexpr int max_depth = 64; // of the classes' JSON

    [[noreturn]] static void give_up() { throw refused{}; }

    // The window ends before what is needed: reads on, keeping the text from token_ on.
    void read_on() {
        if (window_.eof())
            give_up();
        std::ptrdiff_t at = p_ - token_;
        if (!window_.refill(&token_))
            give_up();
        p_ = token_ + at;
    }
    // The byte at p_ (reading on when the window ends there), -1 at the end of the text.
    int peek() {
        while (p_ == window_.end()) {
            if (window_.eof())
                return -1;
            read_on();
        }
        return static_cast<unsigned char>(*p_);
    }
    // At least n bytes from p_ on in the window.
    void need(std::ptrdiff_t n) {
        while (window_.end() - p_ < n)
            read_on();
    }
    // Between tokens: nothing before p_ is kept when the window reads on.
    void skip_space() {
        token_ = p_;
        for (int c = peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = peek())
            ++p_;
    }
    // The next token's first byte, after white space.
    int next() {
        skip_space();
        return peek();
    }
    void expect(char c) {
        if (next() != c)
            give_up();
        ++p_;
    }
    // After an element of an object or array that closes with close: true for a comma, false
    // for close.
    bool more(char close) {
        int c = next();
        if (c != close && c != ',')
            give_up();
        ++p_;
        return c == ',';
    }

    std::string_view string() {
        if (next() != '"')
            give_up();
        token_ = ++p_;
        for (;;) {
            int c = peek();
            if (c == '"') {
                std::string_view text(token_, static_cast<std::size_t>(p_ - token_));
                ++p_;
                return text;
            }
            if (c == '\\')
                return escaped();
            if (c < 0x20)
                give_up();
            if (c < 0x80)
                ++p_;
            else
                utf8();
        }
    }

    // The rest of a string with an escape, from its first backslash on, in buf_.
    std::string_view escaped() {
        buf_.assign(token_, p_);
        for (;;) {
            token_ = p_;
            int c = peek();
            if (c == '"') {
                ++p_;
                return buf_;
            }
            if (c < 0x20)
                give_up();
            if (c >= 0x80) {
                utf8();
                buf_.append(token_, p_);
                continue;
            }
            ++p_;
            if (c != '\\') {
                buf_ += static_cast<char>(c);
                continue;
            }
            switch (peek()) {
            case '"': buf_ += '"'; break;
            case '\\': buf_ += '\\'; break;
            case '/': buf_ += '/'; break;
            case 'b': buf_ += '\b'; break;
            case 'f': buf_ += '\f'; break;
            case 'n': buf_ += '\n'; break;
            case 'r': buf_ += '\r'; break;
            case 't': buf_ += '\t'; break;
            case 'u': ++p_, unicode(); continue;
            default: give_up();
            }
            ++p_;
        }
    }

    unsigned hex4() {
        need(4);
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            char c = *p_++;
            unsigned digit = c >= '0' && c <= '9'   ? unsigned(c - '0')
                             : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                             : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                                    : 16;
            if (digit == 16)
                give_up();
            code = code * 16 + digit;
        }
        return code;
    }

    // A \u escape (after the "\u"), a surrogate pair taking two, appended as UTF-8.
    void unicode() {
        unsigned code = hex4();
        if (code >= 0xDC00 && code <= 0xDFFF)
            give_up();
        if (code >= 0xD800 && code <= 0xDBFF) {
            need(2);
            if (p_[0] != '\\' || p_[1] != 'u')
                give_up();
            p_ += 2;
            unsigned low = hex4();
            if (low < 0xDC00 || low > 0xDFFF)
                give_up();
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        auto add = [&](unsigned byte) { buf_ += static_cast<char>(byte); };
        if (code < 0x80) {
            add(code);
        } else if (code < 0x800) {
            add(0xC0 | code >> 6), add(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            add(0xE0 | code >> 12), add(0x80 | (code >> 6 & 0x3F)), add(0x80 | (code & 0x3F));
        } else {
            add(0xF0 | code >> 18), add(0x80 | (code >> 12 & 0x3F)), add(0x80 | (code >> 6 & 0x3F));
            add(0x80 | (code & 0x3F));
        }
    }

    // Steps over one UTF-8 sequence of two to four bytes.
    void utf8() {
        int n;
        while ((n = utf8_sequence(p_, static_cast<std::size_t>(window_.end() - p_))) < 0)
            read_on();
        if (n == 0)
            give_up();
        p_ += n;
    }

    void literal(std::string_view word) {
        need(static_cast<std::ptrdiff_t>(word.size()));
        if (std::string_view(p_, word.size()) != word)
            give_up();
        p_ += word.size();
    }

    // Steps over digits; false when there was none.
    bool digits() {
        std::ptrdiff_t first = p_ - token_; // the window may read on
        for (int c = peek(); c >= '0' && c <= '9'; c = peek())
            ++p_;
        return p_ - token_ != first;
    }

    // Steps over the text of a JSON number, which then starts at token_: false when it has a
    // fraction or an exponent.
    bool number_text() {
        token_ = p_;
        if (peek() == '-')
            ++p_;
        if (peek() == '0')
            ++p_;
        else if (!digits())
            give_up();
        bool integral = true;
        if (peek() == '.') {
            ++p_, integral = false;
            if (!digits())
                give_up();
        }
        if (peek() == 'e' || peek() == 'E') {
            ++p_, integral = false;
            if (peek() == '+' || peek() == '-')
                ++p_;
            if (!digits())
                give_up();
        }
        return integral;
    }

    // A JSON number: an integer that fits 64 bits as JSON's own reader keeps it (UNSIGNED when
    // not negative), else a real.
    scalar number() {
        bool integral = number_text();
        bool negative = *token_ == '-';
        std::ptrdiff_t sign = negative;
        scalar v;
        if (integral) {
            unsigned long long magnitude = 0;
            auto [end, error] = std::from_chars(token_ + sign, p_, magnitude);
            if (error == std::errc() && end == p_) {
                if (!negative) {
                    v.kind = scalar::UNSIGNED, v.natural = magnitude;
                    return v;
                }
                if (magnitude <= 1ull << 63) {
                    v.kind = scalar::SIGNED;
                    v.integer = magnitude == 1ull << 63 ? INT64_MIN : -static_cast<long long>(magnitude);
                    return v;
                }
            }
        }
        auto [end, error] = std::from_chars(token_, p_, v.real);
        if (error != std::errc() || end != p_)
            give_up();
        v.kind = scalar::REAL;
        return v;
    }

    scalar value() {
        scalar v;
        switch (next()) {
        case '"': v.kind = scalar::TEXT, v.text = string(); break;
        case 't': literal("true"), v.kind = scalar::BOOLEAN, v.boolean = true; break;
        case 'f': literal("false"), v.kind = scalar::BOOLEAN; break;
        case 'n': literal("null"), v.kind = scalar::NUL; break;
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9': return number();
        default: give_up();
        }
        return v;
    }

    // Any JSON value as the loader's JSON (for the classes, which are few and small).
    json any(int depth) {
        if (depth > max_depth)
            give_up();
        int c = next();
        if (c == '{' || c == '[') {
            ++p_;
            json made = c == '{' ? json::object() : json::array();
            char close = c == '{' ? '}' : ']';
            if (next() == close) {
                ++p_;
                return made;
            }
            do {
                if (c == '[') {
                    made.push_back(any(depth + 1));
                    continue;
                }
                std::string key(string());
                expect(':');
                if (made.contains(key))
                    give_up();
                made[key] = any(depth + 1);
            } while (more(close));
            return made;
        }
        scalar v = value();
        switch (v.kind) {
        case scalar::NUL: return json(nullptr);
        case scalar::BOOLEAN: return json(v.boolean);
        case scalar::SIGNED: return json(v.integer);
        case scalar::UNSIGNED: return json(v.natural);
        case scalar::REAL: return json(v.real);
        default: return json(std::string(v.text));
        }
    }

    // Steps over a JSON value, checking its syntax.
    void skip(int depth) {
        if (depth > max_depth)
            give_up();
        int c = next();
        if (c == '-' || (c >= '0' && c <= '9')) {
            number_text(); // read as a number when the objects are read
            return;
        }
        if (c != '{' && c != '[') {
            value();
            return;
        }
        ++p_;
        char close = c == '{' ? '}' : ']';
        if (next() == close) {
            ++p_;
            return;
        }
        do {
            if (c == '{') {
                string();
                expect(':');
            }
            skip(depth + 1);
        } while (more(close));
    }

    void read_classes() {
        json classes = any(0);
        if (!classes.is_array())
            give_up();
        for (std::size_t i = 0; i < classes.size(); ++i)
            classes_.add_class(classes[i], at("/classes", i)); // a load_error gives up too
    }

    void read_objects() {
        expect('[');
        if (next() == ']') {
            ++p_;
            return;
        }
        do
            read_object();
        while (more(']'));
    }

    zfw_class *find_class(std::string_view name) {
        if (last_class_ && last_class_->name == name)
            return last_class_;
        for (const auto &cls : doc_.classes)
            if (cls->name == name)
                return last_class_ = cls.get();
        return nullptr;
    }

    // The member named exactly name, tried first after the last one found (values tend to come
    // in member order).
    static zfw_member *find_member(zfw_class &cls, std::string_view name, std::size_t *hint) {
        std::size_t n = cls.members.size();
        for (std::size_t i = 0; i < n; ++i) {
            zfw_member *m = cls.members[(*hint + i) % n].get();
            if (m->name == name) {
                *hint = m->index + 1;
                return m;
            }
        }
        return nullptr;
    }

    void read_object() {
        expect('{');
        scalar id;
        bool has_id = false, has_values = false;
        zfw_class *cls = nullptr;
        std::uint32_t row = 0;
        do {
            std::string_view key = string();
            int which = key == "id" ? 0 : key == "class" ? 1 : key == "values" ? 2 : -1;
            expect(':');
            if (which == 0 && !has_id) {
                has_id = true, id = value();
            } else if (which == 1 && !cls) {
                cls = find_class(string());
                if (!cls)
                    give_up();
            } else if (which == 2 && !has_values && cls) {
                has_values = true, row = cls->add_row();
                read_values(*cls, row);
            } else {
                give_up();
            }
        } while (more('}'));
        long long n = 0;
        if (!cls || !has_id || !read_integer(id, 1, INT32_MAX, &n))
            give_up();
        if (!has_values)
            row = cls->add_row();
        for (const auto &m : cls->members)
            if (m->required && !m->present[row])
                give_up();
        zfw_object &object = doc_.objects.emplace_back(doc_, *cls, static_cast<ZObjectId>(n), row);
        if (!doc_.by_id.add(&object))
            give_up();
    }

    void read_values(zfw_class &cls, std::uint32_t row) {
        expect('{');
        if (next() == '}') {
            ++p_;
            return;
        }
        std::size_t hint = 0;
        do {
            zfw_member *member = find_member(cls, string(), &hint);
            if (!member || member->present[row])
                give_up();
            expect(':');
            if (store_value(doc_, *member, value(), &member->values[row]))
                give_up();
            member->present[row] = true;
        } while (more('}'));
    }

    const char *p_;
    const char *token_; // where the token being read starts: kept when the window reads on
    text_window &window_;
    zfw_document &doc_;
    loader &classes_;
    std::string buf_; // a string with escapes
    zfw_class *last_class_ = nullptr;
};

// The document read in one pass from the start of window (text its first byte, null for a
// window over a file not yet read), or null when the reader gave up.
zfw_document *read_in_one_pass(const char *text, text_window &window, const char *name) {
    zfw_document *doc = zfw_new_document();
    try {
        loader classes(name, *doc);
        stream_reader(text, window, *doc, classes).read();
        return doc;
    } catch (const stream_reader::refused &) {
    } catch (const load_error &) {
    } catch (...) {
        doc->Release();
        throw;
    }
    doc->Release();
    return nullptr;
}

// "line L, column C: what" from the parser's message, else its message without the tag.
std::string syntax_message(const char *name, std::string what) {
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

// Every message leaves the loader as UTF-8, whatever bytes the file's name or text holds.
HRESULT finish(HRESULT hr, const std::string &text, std::string *message) {
    if (message)
        *message = shown_text(text);
    return hr;
}

// Whether a file of size bytes can be read at all: not when it is larger than the machine's
// memory (its document would be larger still).
bool fits_memory(off_t size) {
    long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
    return pages <= 0 || page <= 0 || size / page < pages;
}

// Opens the regular file at path for reading into *fd: 0, or the errno of the failure (ENODEV
// for a file that is not a regular one: a FIFO, a device or a directory would block or never
// end; ENOMEM for one larger than memory). Opening does not wait for a FIFO's writer.
int open_regular_file(const char *path, int *fd) {
    *fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (*fd < 0)
        return errno;
    struct stat st {};
    int error = ::fstat(*fd, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? ENODEV : !fits_memory(st.st_size) ? ENOMEM : 0;
    if (error) {
        ::close(*fd);
        *fd = -1;
    }
    return error;
}

// An open file's text for the JSON parser, read a part at a time from its start; a read error
// ends the text and is kept.
class file_text : public std::streambuf {
  public:
    explicit file_text(int fd) : fd_(fd) {}

    // The text from its start again.
    void rewind() {
        setg(buffer_, buffer_, buffer_);
        if (::lseek(fd_, 0, SEEK_SET) != 0)
            error_ = errno;
    }
    int error() const { return error_; }

  protected:
    int_type underflow() override {
        ssize_t n;
        do
            n = ::read(fd_, buffer_, sizeof buffer_);
        while (n < 0 && errno == EINTR);
        if (n <= 0) {
            if (n < 0)
                error_ = errno;
            return traits_type::eof();
        }
        setg(buffer_, buffer_, buffer_ + n);
        return traits_type::to_int_type(buffer_[0]);
    }

  private:
    int fd_;
    int error_ = 0;
    char buffer_[65536];
};

HRESULT loaded(zfw_document *doc, IUnknown **document, std::string *message) {
    *document = doc->unknown();
    if (message)
        message->clear();
    return S_OK;
}

// The document of the text that open() hands to the JSON parser (from its start, each time it
// is called), read by the loader, which checks in the rules' order and words the refusal of the
// first fault. The parser reads the text up to its first syntax error, which it names; only a
// text that is JSON is read again into the loader's JSON. unreadable(), when not empty, is why
// the text could not be read to its end.
template <class Open, class Unreadable>
HRESULT load_checked(Open open, Unreadable unreadable, const char *name, IUnknown **document, std::string *message) {
    zfw_document *doc = nullptr;
    try {
        duplicate_keys duplicates;
        json::sax_parse(open(), &duplicates);
        if (std::string why = unreadable(); !why.empty())
            return finish(ZFW_E_CANTOPEN, std::string(name) + ": cannot read the file: " + why, message);
        if (!duplicates.syntax().empty())
            return finish(ZFW_E_BADDOCUMENT, syntax_message(name, duplicates.syntax()), message);
        json root = json::parse(open());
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
        return finish(ZFW_E_BADDOCUMENT, syntax_message(name, e.what()), message);
    } catch (const std::bad_alloc &) {
        if (doc)
            doc->Release();
        return finish(E_OUTOFMEMORY, std::string(name) + ": out of memory", message);
    } catch (const std::exception &e) { // nothing leaves the loader as an exception
        if (doc)
            doc->Release();
        return finish(E_FAIL, std::string(name) + ": " + e.what(), message);
    }
    return loaded(doc, document, message);
}

// The document of the open file fd named path: read in one pass, else by the loader.
HRESULT load_file(int fd, const char *path, IUnknown **document, std::string *message) {
    try {
        text_window window(fd);
        if (zfw_document *doc = read_in_one_pass(nullptr, window, path))
            return loaded(doc, document, message);
    } catch (const std::bad_alloc &) {
        return finish(E_OUTOFMEMORY, std::string(path) + ": out of memory", message);
    } catch (const std::exception &) { // the loader tells
    }
    file_text text(fd);
    std::istream stream(&text);
    auto open = [&]() -> std::istream & {
        text.rewind();
        stream.clear();
        return stream;
    };
    auto unreadable = [&] { return text.error() ? std::string(std::strerror(text.error())) : std::string(); };
    return load_checked(open, unreadable, path, document, message);
}

} // namespace

HRESULT zfw_parse_document(std::string_view text, const char *name, IUnknown **document, std::string *message) {
    if (!document)
        return E_POINTER;
    *document = nullptr;
    if (!name)
        name = "(document)";
    try {
        text_window window(text);
        if (zfw_document *doc = read_in_one_pass(text.data(), window, name))
            return loaded(doc, document, message);
    } catch (const std::bad_alloc &) {
        return finish(E_OUTOFMEMORY, std::string(name) + ": out of memory", message);
    } catch (const std::exception &) { // the loader tells
    }
    return load_checked([&] { return text; }, [] { return std::string(); }, name, document, message);
}

HRESULT zfw_load_document(const char *path, IUnknown **document, std::string *message) {
    if (!document)
        return E_POINTER;
    *document = nullptr;
    if (!path || !*path)
        return finish(E_INVALIDARG, "no document file named", message);
    int fd = -1;
    int error = open_regular_file(path, &fd);
    if (error == ENODEV)
        return finish(ZFW_E_CANTOPEN, std::string(path) + ": not a regular file", message);
    if (error == ENOMEM)
        return finish(E_OUTOFMEMORY, std::string(path) + ": out of memory", message);
    if (error)
        return finish(ZFW_E_CANTOPEN, std::string(path) + ": cannot read the file: " + std::strerror(error), message);
    HRESULT hr = load_file(fd, path, document, message);
    ::close(fd);
    return hr;
}
