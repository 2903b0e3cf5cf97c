// Connection attributes and the connect-string parser.
#include "odbc/api/connattr.h"

#include "engine/runtime/status.h"
#include "odbc/api/sqlstate.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Holds the six connection attributes and splits a connect string into the key and value pairs
// that fill them. conn_str_parse produces the pairs, match_pairs lets an attribute pick its value,
// browse_request asks for what is still unset, and append_pair writes a value back as text.
// append_to_target builds the engine's target piece by piece; DSN has to go first because it
// overwrites the buffer while the others append. Capacities count characters without the
// terminator, so buffers need one byte more.
void copy_cut(char *out, int size, const char *from, std::size_t n) {
    if (size <= 0)
        return;
    if (n > static_cast<std::size_t>(size - 1))
        n = static_cast<std::size_t>(size - 1);
    std::memmove(out, from, n);
    out[n] = 0;
}

// "DSN": the target starts afresh with the driver's engine word and protocol.
class dsn_attr_t : public conn_attr_t {
  public:
    dsn_attr_t() : conn_attr_t("DSN") {}
    int append_to_target(char *buf, int capacity) const override {
        constexpr const char *head = "kavora:T";
        // The head has 8 characters, so a capacity of 8 passes and strcpy writes 9 bytes with the
        // terminator.
        if (capacity < static_cast<int>(std::strlen(head)))
            return OE_LENGTH;
        std::strcpy(buf, head);
        return 0;
    }
};

// "HOST" and "DATABASE": ":" and the value, when set.
class field_attr_t : public conn_attr_t {
  public:
    explicit field_attr_t(const char *name) : conn_attr_t(name) {}
    int append_to_target(char *buf, int capacity) const override {
        std::size_t have = std::strlen(buf), add = std::strlen(value_);
        // The extra 1 is the colon: "kavora:T" followed by "db1" needs 8 + 3 + 1 = 12 characters.
        if (static_cast<std::size_t>(capacity) < have + add + 1)
            return OE_LENGTH;
        if (set_) {
            buf[have] = ':';
            std::memcpy(buf + have + 1, value_, add + 1);
        }
        return 0;
    }
};

// "UID", "PWD" and "CALLER" travel beside the target, not in it.
class plain_attr_t : public conn_attr_t {
  public:
    explicit plain_attr_t(const char *name) : conn_attr_t(name) {}
    int append_to_target(char *, int) const override { return 0; }
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

} // namespace

conn_attr_t::conn_attr_t(const char *name) { copy_cut(name_, sizeof name_, name, std::strlen(name)); }

conn_attr_t::~conn_attr_t() { wipe(); }

void conn_attr_t::set_value(const char *text, int length) {
    std::size_t n = 0;
    // -3 is SQL_NTS, a terminated text. Zero or another negative length gives an empty value.
    if (text)
        n = length == -3 ? std::strlen(text) : length > 0 ? static_cast<std::size_t>(length) : 0;
    // A counted text may end early at a terminator, so the copy never reads past it.
    if (text && length != -3)
        n = strnlen(text, n);
    copy_cut(value_, sizeof value_, text ? text : "", n);
    // Even a null or empty text counts as set, so browse_request will not ask for it again.
    set_ = true;
}

// Keys are compared exactly, case included, and the first match wins: "HOST=a;HOST=b" yields "a".
bool conn_attr_t::match_pairs(const conn_pair_t *pairs, int count) {
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(pairs[i].key, name_) != 0)
            continue;
        set_value(pairs[i].value, -3);
        return true;
    }
    return false;
}

// An unset HOST adds "HOST=?;" and raises running by 7. The missing flag is only ever raised here,
// so one flag can serve several attributes if the caller clears it first.
int conn_attr_t::browse_request(char *out, int capacity, bool *missing, int *running) const {
    if (set_)
        return 0;
    std::string piece = std::string(name_) + "=?;";
    std::size_t have = std::strlen(out);
    if (have + piece.size() > static_cast<std::size_t>(capacity))
        return OE_TRUNCATED;
    std::memcpy(out + have, piece.c_str(), piece.size() + 1);
    *running += static_cast<int>(piece.size());
    *missing = true;
    return 0;
}

int conn_attr_t::append_pair(char *out, int capacity) const {
    std::size_t have = std::strlen(out);
    char piece[1 + CONN_ATTR_NAME_MAX + 1 + CONN_ATTR_VALUE_MAX + 1];
    // The separator depends on what is already there: "DSN=x" into an empty buffer, then ";UID=y"
    // after it.
    auto n = static_cast<std::size_t>(std::snprintf(piece, sizeof piece, "%s%s=%s", have ? ";" : "", name_, value_));
    if (have + n > static_cast<std::size_t>(capacity))
        return OE_TRUNCATED;
    std::memcpy(out + have, piece, n + 1);
    return 0;
}

void conn_attr_t::wipe() {
    // Writing through volatile keeps the compiler from removing the zeroing as dead stores, above
    // all in the destructor, where the value is not read again.
    volatile char *v = value_;
    for (std::size_t i = 0; i < sizeof value_; ++i)
        v[i] = 0;
    set_ = false;
}

conn_attr_t *conn_attr_make(int index, int *status) {
    conn_attr_t *attr = nullptr;
    switch (index) {
    case CA_DSN: attr = new dsn_attr_t; break;
    case CA_HOST: attr = new field_attr_t("HOST"); break;
    case CA_UID: attr = new plain_attr_t("UID"); break;
    case CA_PWD: attr = new plain_attr_t("PWD"); break;
    case CA_DATABASE: attr = new field_attr_t("DATABASE"); break;
    case CA_CALLER: attr = new plain_attr_t("CALLER"); break;
    default: *status = ST_INCONSISTENT; return nullptr;
    }
    *status = attr ? 0 : OE_NOMEM;
    return attr;
}

// The caller's array needs CA_CALLER + 2 entries and should hold nulls on entry, because a failure
// part way deletes every slot, including those not reached yet.
int conn_attrs_make(conn_attr_t **attrs) {
    for (int i = 0; i <= CA_CALLER; ++i) {
        int st = 0;
        attrs[i] = conn_attr_make(i, &st);
        if (!attrs[i]) {
            conn_attrs_free(attrs);
            return st;
        }
    }
    attrs[CA_CALLER + 1] = nullptr;
    return 0;
}

void conn_attrs_free(conn_attr_t **attrs) {
    for (int i = 0; i <= CA_CALLER; ++i) {
        delete attrs[i];
        attrs[i] = nullptr;
    }
}

// Returns the number of pairs or a code. For "DSN=kv; UID=u1" the first pass stores DSN and kv,
// steps over the semicolon and the blank, the second stores UID and u1, and the result is 2.
int conn_str_parse(const char *text, int length, conn_pair_t *pairs, bool *cut) {
    std::size_t n = !text          ? 0
                    : length == -3 ? std::strlen(text)
                                   : strnlen(text, static_cast<std::size_t>(length > 0 ? length : 0));
    const char *p = text, *end = text + n;
    while (p < end && is_blank(*p))
        ++p;
    // A null, empty or blank text gets a different code from one that has content but no pair.
    if (p == end)
        return ST_SYNTAX;
    int count = 0;
    while (p < end) {
        const char *eq = static_cast<const char *>(std::memchr(p, '=', static_cast<std::size_t>(end - p)));
        // Trailing text without an equals sign is ignored; the pairs found so far still count.
        if (!eq)
            break;
        if (count == CONN_PAIRS_MAX)
            return OE_CONNSTR;
        const char *value = eq + 1;
        const char *semi = static_cast<const char *>(std::memchr(value, ';', static_cast<std::size_t>(end - value)));
        const char *value_end = semi ? semi : end;
        auto key_len = static_cast<std::size_t>(eq - p), value_len = static_cast<std::size_t>(value_end - value);
        // Overlong parts are shortened and parsing continues. The flag is only raised, so the
        // caller must clear it beforehand.
        if (key_len > CONN_ATTR_NAME_MAX || value_len > CONN_ATTR_VALUE_MAX)
            *cut = true;
        copy_cut(pairs[count].key, sizeof pairs[count].key, p, key_len);
        copy_cut(pairs[count].value, sizeof pairs[count].value, value, value_len);
        ++count;
        p = semi ? semi + 1 : end;
        while (p < end && is_blank(*p))
            ++p;
    }
    return count == 0 ? OE_CONNSTR : count;
}
