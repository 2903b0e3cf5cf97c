// The file format of our type libraries (typelib.h): writing a library and reading it back.
#include "platform/com/typelib_model.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <sstream>
#include <string_view>

namespace {

// Pairs a VARTYPE with its spelling in the file. The writer searches the table by type and the
// reader by name, so one row serves both directions and they cannot drift apart.
struct base_name {
    VARTYPE vt;
    const char *name;
};

// Serves type descriptions and values alike: EMPTY and NULL are here for values, I1 or LPSTR for
// types. PTR, SAFEARRAY, CARRAY and USER have no row because type_text and parse_type handle their
// brackets themselves. Changing a spelling makes files already saved unreadable.
constexpr base_name base_names[] = {
    {VT_I2, "I2"},
    {VT_I4, "I4"},
    {VT_R4, "R4"},
    {VT_R8, "R8"},
    {VT_DATE, "DATE"},
    {VT_BSTR, "BSTR"},
    {VT_DISPATCH, "DISPATCH"},
    {VT_ERROR, "ERROR"},
    {VT_BOOL, "BOOL"},
    {VT_VARIANT, "VARIANT"},
    {VT_UNKNOWN, "UNKNOWN"},
    {VT_I1, "I1"},
    {VT_UI1, "UI1"},
    {VT_UI2, "UI2"},
    {VT_UI4, "UI4"},
    {VT_INT, "INT"},
    {VT_UINT, "UINT"},
    {VT_VOID, "VOID"},
    {VT_HRESULT, "HRESULT"},
    {VT_LPSTR, "LPSTR"},
    {VT_LPWSTR, "LPWSTR"},
    {VT_EMPTY, "EMPTY"},
    {VT_NULL, "NULL"},
};

// Null for a type without a row; both callers turn that into a failed record.
const char *name_of(VARTYPE vt) {
    for (const base_name &b : base_names)
        if (b.vt == vt)
            return b.name;
    return nullptr;
}

// Leaves *vt unset when the name is unknown, so callers must test the answer before using it.
bool vt_named(std::string_view name, VARTYPE *vt) {
    for (const base_name &b : base_names)
        if (name == b.name) {
            *vt = b.vt;
            return true;
        }
    return false;
}

// ---- Writing ----

// One record: words separated by blanks. A fault (a text that is not UTF-16, a value of a
// type the format does not carry) marks the writer failed.
class record_writer {
  public:
    // Appends to a string shared by all records and does not own it. Each record needs its own
    // writer, because first_ is never set back after end().
    explicit record_writer(std::string *out) : out_(out) {}

    // Writes w as it stands. Free text has to come through text() or quoted(), otherwise a blank
    // in it would split the word in two when read.
    record_writer &word(std::string_view w) {
        if (!first_)
            out_->push_back(' ');
        first_ = false;
        out_->append(w);
        return *this;
    }
    // Every integer field and enumeration goes through long long, so unsigned 32-bit values print
    // as positive numbers and negative member ids keep their sign.
    record_writer &number(long long n) { return word(std::to_string(n)); }
    record_writer &guid(REFGUID g) { return word(com_guid_text(g)); }
    record_writer &text(const tl_text &t) {
        // The bare - means no text, while an empty text is written as "" and a text consisting of
        // a dash as "-" in quotes. The reader tells them apart by the quotes alone.
        if (!t)
            return word("-");
        std::string utf8;
        if (!ole_narrow(t->data(), t->size(), &utf8))
            failed = true;
        return quoted(utf8);
    }
    // Escapes the quote, the backslash and the newline. The newline matters most: records are read
    // line by line, so a raw one would cut the record in half. Working on UTF-8 bytes is sound
    // because no byte of a multi-byte character equals one of these ASCII characters.
    record_writer &quoted(std::string_view utf8) {
        std::string q = "\"";
        for (char c : utf8) {
            if (c == '"' || c == '\\')
                q.push_back('\\');
            if (c == '\n')
                q.append("\\n");
            else
                q.push_back(c);
        }
        q.push_back('"');
        return word(q);
    }
    record_writer &type(const tl_type &t) {
        std::string w;
        // A type that cannot be spelled still puts its partial word into the string. That does no
        // harm, since the failed mark makes write_type refuse and tl_save then writes no file.
        failed |= !type_text(t, 0, &w);
        return word(w);
    }
    // Writes one word for no value, otherwise two: the type name and the content. An I4 of 7
    // becomes "I4 7", and EMPTY becomes "EMPTY -", which keeps it distinct from a missing value.
    record_writer &value(const std::optional<tl_value> &v) {
        if (!v)
            return word("-");
        const VARIANT &x = v->get();
        const char *vt = name_of(x.vt);
        if (!vt) {
            failed = true;
            return word("-");
        }
        word(vt);
        char real[40];
        switch (x.vt) {
        case VT_EMPTY:
        case VT_NULL: return word("-");
        case VT_I2: return number(x.iVal);
        case VT_I4: return number(x.lVal);
        case VT_UI1: return number(x.bVal);
        case VT_UI4: return number(x.ulVal);
        case VT_INT: return number(x.intVal);
        case VT_BOOL: return number(x.boolVal);
        case VT_ERROR: return number(x.scode);
        // Nine significant digits identify every float and seventeen every double, so reading the
        // text back gives the same number. With fewer digits neighbouring values would merge. The
        // longest output, about 24 characters, fits the buffer.
        case VT_R4: std::snprintf(real, sizeof real, "%.9g", x.fltVal); return word(real);
        case VT_R8: std::snprintf(real, sizeof real, "%.17g", x.dblVal); return word(real);
        case VT_DATE: std::snprintf(real, sizeof real, "%.17g", x.date); return word(real);
        // Takes the length from the BSTR itself, so embedded null characters survive. A null BSTR
        // has length 0, is written as "" and comes back as an empty, non-null string.
        case VT_BSTR: return text(std::u16string(x.bstrVal ? x.bstrVal : u"", SysStringLen(x.bstrVal)));
        // Reached by types that have a name in the table but no value form here, such as DISPATCH
        // or UI2.
        default: failed = true; return word("-");
        }
    }
    void end() { out_->push_back('\n'); }

    // Only ever set, never cleared. Callers finish the record and look at it afterwards.
    bool failed = false;

  private:
    // Spells the levels from the given one inwards, recursing between the opening and closing
    // bracket. The levels PTR, CARRAY with bound 0:3, I4 give PTR(CARRAY(I4;0:3)).
    static bool type_text(const tl_type &t, std::size_t level, std::string *w) {
        // Running out of levels means that a pointer or array has nothing below it.
        if (level >= t.size())
            return false;
        const tl_level &l = t[level];
        switch (l.vt) {
        case VT_PTR: w->append("PTR("); break;
        case VT_SAFEARRAY: w->append("SAFEARRAY("); break;
        case VT_CARRAY: w->append("CARRAY("); break;
        case VT_USERDEFINED: w->append("USER(" + std::to_string(l.href) + ")"); return true;
        default: {
            const char *n = name_of(l.vt);
            if (!n)
                return false;
            w->append(n);
            return true;
        }
        }
        if (!type_text(t, level + 1, w))
            return false;
        // The bounds follow the element type, so they can be written only after the recursion
        // returns. A semicolon starts them and commas separate the rest: lower bounds 0 and 1 with
        // 3 and 2 elements give ;0:3,1:2.
        if (l.vt == VT_CARRAY) {
            for (std::size_t i = 0; i < l.bounds.size(); ++i) {
                w->append(i ? "," : ";");
                w->append(std::to_string(l.bounds[i].lLbound));
                w->push_back(':');
                w->append(std::to_string(l.bounds[i].cElements));
            }
        }
        w->push_back(')');
        return true;
    }

    std::string *out_;
    bool first_ = true;
};

// The path and name by which a file names another library's type.
HRESULT foreign_name(ITypeInfo *info, tl_text *path, tl_text *name) {
    // Holds the other library while its path is copied out. The path is written exactly as that
    // library keeps it.
    com_ptr<ITypeLib> library;
    HRESULT hr = info->GetContainingTypeLib(library.put(), nullptr);
    if (FAILED(hr))
        return hr;
    const tl_library *ours = tl_library_of(library.get());
    auto *type = dynamic_cast<tl_type_info *>(info);
    // Only a library and type of our own classes have a path and a name that LoadTypeLib can find
    // again.
    if (!ours || !type)
        return TYPE_E_UNSUPFORMAT;
    *path = ours->path;
    *name = type->name;
    return S_OK;
}

// Appends one type, from its head line to its end line. Text and type faults are gathered and
// answered at the end, while a foreign reference that cannot be named returns at once. In both
// cases the half-written string must be thrown away, as tl_save does.
HRESULT write_type(const tl_type_info &type, std::string *out) {
    record_writer head(out);
    head.word("type").number(type.kind).guid(type.guid).number(type.flags).number(type.major).number(type.minor);
    head.number(type.alignment).number(type.help_context).text(type.name).text(type.doc).end();
    bool failed = head.failed;
    // A ref line carries no handle number; its position is the handle. The lines must therefore
    // keep the order of refs, or every impl and USER(n) would point at another type.
    for (const tl_ref &ref : type.refs) {
        record_writer r(out);
        r.word("ref");
        if (!ref.foreign) {
            r.number(ref.index);
        } else {
            tl_text path, name;
            if (HRESULT hr = foreign_name(ref.foreign.get(), &path, &name); FAILED(hr))
                return hr;
            r.text(path).text(name);
        }
        r.end();
        failed |= r.failed;
    }
    for (HREFTYPE impl : type.impls) {
        record_writer r(out);
        // Numbers cannot fail to be written, so there is no mark to collect here, nor for scode
        // lines.
        r.word("impl").number(impl).end();
    }
    if (!type.alias.empty()) {
        record_writer r(out);
        r.word("alias").type(type.alias).end();
        failed |= r.failed;
    }
    for (const tl_var &v : type.vars) {
        record_writer r(out);
        r.word("var").number(v.memid).number(v.kind).number(v.flags).number(v.offset).number(v.help_context);
        r.type(v.elem.type).number(v.elem.flags).value(v.value).text(v.name).text(v.doc).end();
        failed |= r.failed;
    }
    for (const tl_func &f : type.funcs) {
        record_writer r(out);
        r.word("func").number(f.memid).number(f.funckind).number(f.invkind).number(f.callconv);
        r.number(f.optional).number(f.vtable_offset).number(f.flags).number(f.help_context);
        // The name count precedes the names because their number varies and need not match the
        // parameters: trailing parameters may be unnamed. The documentation comes before the count
        // so that the names can run to the end of the line.
        r.type(f.result.type).number(f.result.flags).text(f.doc).number(static_cast<long long>(f.names.size()));
        for (const tl_text &n : f.names)
            r.text(n);
        r.end();
        failed |= r.failed;
        // Parameters and SCODEs directly follow their func line, since the reader attaches them to
        // the last function it has read. Their number is not stored; it is the number of lines.
        for (const tl_elem &p : f.params) {
            record_writer pr(out);
            pr.word("param").type(p.type).number(p.flags).value(p.default_value).end();
            failed |= pr.failed;
        }
        for (SCODE s : f.scodes) {
            record_writer sr(out);
            sr.word("scode").number(s).end();
        }
    }
    record_writer(out).word("end").end();
    return failed ? TYPE_E_UNSUPFORMAT : S_OK;
}

// ---- Reading ----

// The words of one record; texts are unquoted. Any fault marks the reader failed, after which
// every read answers an empty or zero value.
class record_reader {
  public:
    // Splits the whole line at once, so callers can ask how many words are left before reading
    // them.
    explicit record_reader(std::string_view line) {
        std::size_t at = 0;
        while (at < line.size() && !failed) {
            if (line[at] == ' ') {
                ++at;
                continue;
            }
            std::string w;
            bool quoted = line[at] == '"';
            if (quoted) {
                for (++at; at < line.size() && line[at] != '"'; ++at) {
                    // Takes escapes in pairs from the left, so an escaped backslash followed by n
                    // stays a backslash and an n and does not become a newline. Any escaped
                    // character other than n stands for itself.
                    if (line[at] == '\\' && at + 1 < line.size()) {
                        ++at;
                        w.push_back(line[at] == 'n' ? '\n' : line[at]);
                    } else {
                        w.push_back(line[at]);
                    }
                }
                // The line ended before the closing quote.
                failed |= at >= line.size();
                ++at;
            } else {
                while (at < line.size() && line[at] != ' ')
                    w.push_back(line[at++]);
            }
            words_.push_back({std::move(w), quoted});
        }
    }

    bool more() const { return next_ < words_.size(); }
    // Lets the two forms of a ref record be told apart by their word count.
    std::size_t left() const { return words_.size() - next_; }
    bool next_quoted() const { return more() && words_[next_].quoted; }
    // Reading past the end marks the reader failed instead of stopping, so a record can be read
    // field by field and checked once at the end.
    std::string word() {
        if (!more()) {
            failed = true;
            return {};
        }
        return words_[next_++].text;
    }
    template <class T>
    T number() {
        std::string w = word();
        long long n = 0;
        auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), n);
        // The number is parsed wide and checked against T before it is narrowed: 70000 for a WORD
        // fails instead of wrapping to 4464. The end test refuses trailing characters, as in 12x.
        if (ec != std::errc() || end != w.data() + w.size() || w.empty() ||
            n < static_cast<long long>(std::numeric_limits<T>::min()) ||
            n > static_cast<long long>(std::numeric_limits<T>::max()))
            failed = true;
        return failed ? T{} : static_cast<T>(n);
    }
    // An enumeration's value, which must be one of allowed.
    template <class E>
    E enumerator(std::initializer_list<E> allowed) {
        int n = number<int>();
        for (E e : allowed)
            if (static_cast<int>(e) == n)
                return e;
        // The value returned after this is merely a valid enumerator to carry on with; only the
        // failed mark tells that it was not in the file.
        failed = true;
        return *allowed.begin();
    }
    double real() {
        std::string w = word();
        char *end = nullptr;
        double d = std::strtod(w.c_str(), &end);
        // The whole word must be consumed. strtod also accepts the inf that the writer's format
        // prints for an infinity.
        if (w.empty() || end != w.c_str() + w.size())
            failed = true;
        return d;
    }
    GUID guid() {
        std::string narrow = word();
        std::u16string w;
        GUID g{};
        if (!ole_widen(narrow.data(), narrow.size(), &w) || FAILED(CLSIDFromString(w.c_str(), &g)))
            failed = true;
        return g;
    }
    tl_text text() {
        // Must be asked before word(), which moves on to the next token.
        bool quoted = next_quoted();
        std::string w = word();
        if (!quoted) {
            failed |= w != "-";
            return std::nullopt;
        }
        std::u16string wide;
        if (!ole_widen(w.data(), w.size(), &wide))
            failed = true;
        return wide;
    }
    tl_type type() {
        std::string w = word();
        std::string_view rest = w;
        tl_type t;
        // Characters left over after a complete type, as in I4), are a fault too.
        if (!parse_type(&rest, &t, 0) || !rest.empty())
            failed = true;
        return t;
    }
    std::optional<tl_value> value() {
        std::string vt_name = word();
        if (vt_name == "-")
            return std::nullopt;
        VARTYPE vt;
        if (!vt_named(vt_name, &vt)) {
            failed = true;
            return std::nullopt;
        }
        // Starts as an initialised, empty VARIANT. Its type is set only after the content has been
        // read, so a record that fails part way never leaves a VARIANT whose type promises content
        // it lacks.
        std::optional<tl_value> held(std::in_place);
        VARIANT &v = held->get();
        switch (vt) {
        case VT_EMPTY:
        case VT_NULL: failed |= word() != "-"; break;
        case VT_I2: v.iVal = number<SHORT>(); break;
        case VT_I4: v.lVal = number<LONG>(); break;
        case VT_UI1: v.bVal = number<BYTE>(); break;
        case VT_UI4: v.ulVal = number<ULONG>(); break;
        case VT_INT: v.intVal = number<INT>(); break;
        case VT_BOOL: v.boolVal = number<VARIANT_BOOL>(); break;
        case VT_ERROR: v.scode = number<SCODE>(); break;
        case VT_R4: v.fltVal = static_cast<float>(real()); break;
        case VT_R8: v.dblVal = real(); break;
        case VT_DATE: v.date = real(); break;
        case VT_BSTR: {
            tl_text t = text();
            // A BSTR needs a quoted text; the bare - does not stand for an empty string here.
            if (!t) {
                failed = true;
                break;
            }
            v.bstrVal = SysAllocStringLen(t->data(), static_cast<UINT>(t->size()));
            failed |= !v.bstrVal;
            break;
        }
        default: failed = true; break;
        }
        if (failed)
            return std::nullopt;
        v.vt = vt;
        return held;
    }

    bool failed = false;

  private:
    struct token {
        std::string text;
        // Keeps "-" in quotes, a text, apart from the bare -, which is none.
        bool quoted;
    };
    // Consumes prefix when rest starts with it, otherwise leaves rest untouched, so alternatives
    // can be tried one after another.
    static bool take(std::string_view *rest, std::string_view prefix) {
        if (rest->substr(0, prefix.size()) != prefix)
            return false;
        rest->remove_prefix(prefix.size());
        return true;
    }
    // Unlike number(), stops at the first character that is not part of the number and leaves it
    // for the caller, such as the colon in 0:3. A value too large for T fails.
    template <class T>
    static bool parse_number(std::string_view *rest, T *out) {
        auto [end, ec] = std::from_chars(rest->data(), rest->data() + rest->size(), *out);
        if (ec != std::errc())
            return false;
        rest->remove_prefix(static_cast<std::size_t>(end - rest->data()));
        return true;
    }
    // Mirrors type_text: adds a level, recurses for the one below it, then reads the bounds and
    // the closing bracket. On failure t may hold some levels already, so callers go by the answer.
    static bool parse_type(std::string_view *rest, tl_type *t, int depth) {
        // Bounds the recursion, so a line with thousands of nested PTR( fails instead of using up
        // the stack.
        if (depth > 32)
            return false;
        tl_level level;
        if (take(rest, "USER(")) {
            level.vt = VT_USERDEFINED;
            t->push_back(level);
            return parse_number(rest, &t->back().href) && take(rest, ")");
        }
        if (take(rest, "PTR("))
            level.vt = VT_PTR;
        else if (take(rest, "SAFEARRAY("))
            level.vt = VT_SAFEARRAY;
        else if (take(rest, "CARRAY("))
            level.vt = VT_CARRAY;
        if (level.vt == VT_EMPTY) {
            // A base name ends at a closing bracket, at the semicolon before bounds, or with the
            // word. tl_base_type is asked as well because the table also holds names meant for
            // values.
            std::size_t end = rest->find_first_of(");,");
            VARTYPE vt;
            if (!vt_named(rest->substr(0, end), &vt) || !tl_base_type(vt))
                return false;
            rest->remove_prefix(end == std::string_view::npos ? rest->size() : end);
            t->push_back(tl_level{vt, 0, {}});
            return true;
        }
        // Remembers the level by index, not by reference: the recursion pushes more levels and may
        // move the vector's storage.
        std::size_t at = t->size();
        t->push_back(level);
        if (!parse_type(rest, t, depth + 1))
            return false;
        if ((*t)[at].vt == VT_CARRAY) {
            // The first bound must follow a semicolon and each further one a comma, so the
            // expected separator changes after the first round.
            char sep = ';';
            while (take(rest, std::string_view(&sep, 1))) {
                SAFEARRAYBOUND b;
                if (!parse_number(rest, &b.lLbound) || !take(rest, ":") || !parse_number(rest, &b.cElements))
                    return false;
                (*t)[at].bounds.push_back(b);
                sep = ',';
            }
            // A fixed array without bounds, as in CARRAY(I4), is refused.
            if ((*t)[at].bounds.empty())
                return false;
        }
        return take(rest, ")");
    }

    std::vector<token> words_;
    std::size_t next_ = 0;
};

// The libraries being loaded on this thread, to find rings of references.
thread_local std::vector<std::u16string> loading;

HRESULT resolve_foreign(const tl_text &path, const tl_text &name, com_ptr<ITypeInfo> *out) {
    if (!path || !name)
        return TYPE_E_INVDATAREAD;
    // If A refers to B and B back to A, reading B finds A still on the stack and stops here.
    // Without this test the two would load each other endlessly. The failure then passes up and
    // ends the load of A as well.
    for (const std::u16string &busy : loading)
        if (busy == *path)
            return TYPE_E_CIRCULARTYPE;
    com_ptr<ITypeLib> library;
    HRESULT hr = LoadTypeLib(path->c_str(), library.put());
    if (FAILED(hr))
        return hr;
    tl_library *ours = tl_library_of(library.get());
    // The type found is held through *out, and a held type keeps its library alive after the local
    // pointer lets go.
    tl_type_info *type = ours ? ours->type_named(name->c_str()) : nullptr;
    if (!type)
        return TYPE_E_ELEMENTNOTFOUND;
    *out = com_ptr<ITypeInfo>(type);
    return S_OK;
}

// Reads the records of one type after its head line, up to its end line.
HRESULT read_type_records(std::istream &in, tl_type_info *type) {
    // Fills the type as it goes and may leave it half filled on failure; the whole library is then
    // dropped by tl_load. Ending the file without an end line is a fault, and so is a blank line.
    std::string line;
    while (std::getline(in, line)) {
        record_reader r(line);
        std::string kind = r.word();
        if (kind == "end")
            return r.more() || r.failed ? TYPE_E_INVDATAREAD : S_OK;
        if (kind == "ref") {
            tl_ref ref;
            // One word left is an index into this library, which cannot be checked yet because the
            // type may come later in the file. Anything else is read as path and name.
            if (r.left() == 1) {
                ref.index = r.number<UINT>();
            } else {
                tl_text path = r.text(), name = r.text();
                // Checked here and not with the other records below, so that no library is loaded
                // for a malformed line.
                if (r.failed)
                    return TYPE_E_INVDATAREAD;
                if (HRESULT hr = resolve_foreign(path, name, &ref.foreign); FAILED(hr))
                    return hr;
            }
            type->refs.push_back(std::move(ref));
        } else if (kind == "impl") {
            type->impls.push_back(r.number<HREFTYPE>());
        } else if (kind == "alias") {
            type->alias = r.type();
        } else if (kind == "var") {
            tl_var v;
            v.memid = r.number<MEMBERID>();
            v.kind = r.enumerator({VAR_PERINSTANCE, VAR_STATIC, VAR_CONST, VAR_DISPATCH});
            v.flags = r.number<WORD>();
            v.offset = r.number<ULONG>();
            v.help_context = r.number<DWORD>();
            v.elem.type = r.type();
            v.elem.flags = r.number<USHORT>();
            v.value = r.value();
            v.name = r.text();
            v.doc = r.text();
            // A constant must have a value and no other variable may: kind 2 with - is refused,
            // and so is kind 0 with I4 7. GetVarDesc has one union for offset and value, so the
            // kind has to settle which is meant.
            if ((v.kind == VAR_CONST) != v.value.has_value())
                return TYPE_E_INVDATAREAD;
            type->vars.push_back(std::move(v));
        } else if (kind == "func") {
            tl_func f;
            f.memid = r.number<MEMBERID>();
            f.funckind = r.enumerator({FUNC_VIRTUAL, FUNC_PUREVIRTUAL, FUNC_NONVIRTUAL, FUNC_STATIC, FUNC_DISPATCH});
            f.invkind = r.enumerator({INVOKE_FUNC, INVOKE_PROPERTYGET, INVOKE_PROPERTYPUT, INVOKE_PROPERTYPUTREF});
            f.callconv = r.enumerator({CC_CDECL, CC_PASCAL, CC_STDCALL});
            f.optional = r.number<SHORT>();
            f.vtable_offset = r.number<SHORT>();
            f.flags = r.number<WORD>();
            f.help_context = r.number<DWORD>();
            f.result.type = r.type();
            f.result.flags = r.number<USHORT>();
            f.doc = r.text();
            // Stops at the first missing name, so a count of 30000 on a line with two names ends
            // after the third read.
            for (auto n = r.number<SHORT>(); n > 0 && !r.failed; --n)
                f.names.push_back(r.text());
            // A param or scode line that comes before any func has nothing to attach to and falls
            // through to the last branch.
            type->funcs.push_back(std::move(f));
        } else if (kind == "param" && !type->funcs.empty()) {
            tl_elem p;
            p.type = r.type();
            p.flags = r.number<USHORT>();
            p.default_value = r.value();
            type->funcs.back().params.push_back(std::move(p));
        } else if (kind == "scode" && !type->funcs.empty()) {
            type->funcs.back().scodes.push_back(r.number<SCODE>());
        } else {
            return TYPE_E_INVDATAREAD;
        }
        // The one check for all record kinds: no field was bad and no word is left over.
        if (r.failed || r.more())
            return TYPE_E_INVDATAREAD;
    }
    return TYPE_E_INVDATAREAD;
}

// Reads the version line, the library line and then types until the file ends. A library without
// types is valid. The fields are read in the order in which tl_save writes them, so a change to
// one needs the same change in the other and a new version number.
HRESULT read_library(std::istream &in, tl_library *library) {
    std::string line;
    if (!std::getline(in, line))
        return TYPE_E_INVDATAREAD;
    record_reader magic(line);
    if (magic.word() != "ombrix-typelib")
        return TYPE_E_INVDATAREAD;
    // The version is compared as text before anything else is interpreted, so a file of another
    // version is reported as such and not as damaged.
    if (magic.word() != "1" || magic.more())
        return TYPE_E_UNSUPFORMAT;
    if (!std::getline(in, line))
        return TYPE_E_INVDATAREAD;
    record_reader head(line);
    if (head.word() != "library")
        return TYPE_E_INVDATAREAD;
    library->guid = head.guid();
    library->lcid = head.number<LCID>();
    library->syskind = head.enumerator({SYS_WIN16, SYS_WIN32, SYS_MAC, SYS_WIN64});
    library->major = head.number<WORD>();
    library->minor = head.number<WORD>();
    library->flags = head.number<WORD>();
    library->help_context = head.number<DWORD>();
    tl_text name = head.text();
    library->doc = head.text();
    library->help_file = head.text();
    if (head.failed || head.more() || !name)
        return TYPE_E_INVDATAREAD;
    library->name = *name;
    while (std::getline(in, line)) {
        record_reader r(line);
        if (r.word() != "type")
            return TYPE_E_INVDATAREAD;
        TYPEKIND kind = r.enumerator({TKIND_ENUM, TKIND_RECORD, TKIND_MODULE, TKIND_INTERFACE, TKIND_DISPATCH,
                                      TKIND_COCLASS, TKIND_ALIAS, TKIND_UNION});
        GUID guid = r.guid();
        WORD flags = r.number<WORD>(), major = r.number<WORD>(), minor = r.number<WORD>();
        WORD alignment = r.number<WORD>();
        DWORD help_context = r.number<DWORD>();
        tl_text type_name = r.text(), doc = r.text();
        // Names must be unique without regard to ASCII case, since lookups by name could never
        // reach the second of two. The fields are kept in locals until this passes, so a bad head
        // line adds no type.
        if (r.failed || r.more() || !type_name || library->type_named(type_name->c_str()))
            return TYPE_E_INVDATAREAD;
        tl_type_info *type = library->add_type(*type_name, kind);
        type->guid = guid;
        type->flags = flags;
        type->major = major;
        type->minor = minor;
        type->alignment = alignment;
        type->help_context = help_context;
        type->doc = doc;
        if (HRESULT hr = read_type_records(in, type); FAILED(hr))
            return hr;
    }
    // References within the library, and what LayOut would refuse, make the file unreadable.
    for (const auto &type : library->types) {
        // Runs after all types are read, because a type may refer to one further down. With 3
        // types, index 2 is the last one accepted. Foreign references were already resolved when
        // read.
        for (const tl_ref &ref : type->refs)
            if (!ref.foreign && ref.index >= library->types.size())
                return TYPE_E_INVDATAREAD;
        if (FAILED(type->LayOut()))
            return TYPE_E_INVDATAREAD;
    }
    return S_OK;
}

} // namespace

HRESULT tl_save(const tl_library &library) {
    // The whole file is built in memory first. Opening it cuts the old file to nothing, so
    // anything that cannot be expressed has to be found before that, leaving the previous file as
    // it was.
    std::string out = "ombrix-typelib 1\n";
    record_writer head(&out);
    head.word("library").guid(library.guid).number(library.lcid).number(library.syskind).number(library.major);
    head.number(library.minor).number(library.flags).number(library.help_context).text(library.name);
    head.text(library.doc).text(library.help_file).end();
    if (head.failed)
        return TYPE_E_UNSUPFORMAT;
    for (const auto &type : library.types)
        if (HRESULT hr = write_type(*type, &out); FAILED(hr))
            return hr;
    std::string path;
    if (!ole_narrow(library.path.data(), library.path.size(), &path))
        return TYPE_E_IOERROR;
    // Binary mode keeps line ends as a single newline on every platform, which is what the reader
    // splits at.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    file.close();
    // Tested after close, which flushes the buffer: a full disk may show up only then. A failed
    // open ends here too, as the write and close then leave the stream failed.
    return file ? S_OK : TYPE_E_IOERROR;
}

HRESULT tl_load(const std::u16string &path, ITypeLib **out) {
    std::string narrow;
    if (!ole_narrow(path.data(), path.size(), &narrow))
        return TYPE_E_CANTLOADLIBRARY;
    std::ifstream file(narrow, std::ios::binary);
    if (!file)
        return TYPE_E_CANTLOADLIBRARY;
    // The system kind is only a start value that the library line replaces. The path is kept so
    // that another library referring to a type in this one can name the file when it is saved.
    auto *library = new (std::nothrow) tl_library(SYS_WIN32, path, false);
    if (!library)
        return E_OUTOFMEMORY;
    loading.push_back(path);
    HRESULT hr = read_library(file, library);
    // Popped before the result is looked at, so failures leave the stack too. Otherwise a later
    // reference to this path on the same thread would be taken for a ring.
    loading.pop_back();
    if (FAILED(hr)) {
        // Drops everything read so far, including libraries held through foreign references. The
        // destructor is private, so the object can be let go only by Release.
        library->Release();
        return hr;
    }
    *out = library;
    return S_OK;
}
