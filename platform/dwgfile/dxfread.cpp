// dwgfile's reader: a DXF text file parsed whole, its entities kept packed (each as the words in
// which it differs from a new record of its kind), and the walks over its entities and blocks,
// which build the records of dwgfile.h as they hand them out.
#include "platform/dwgfile/dxfcodes.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string_view>

namespace {

// 8 bytes, as a file holds up to one for every 3 bytes: the value is the line from `at` in the
// file's text, and the line of the group code the number of line ends before it.
struct Pair {
    std::uint32_t at;
    int code;
};

// The value of the pair: its line without the line end.
std::string_view value_of(std::string_view text, const Pair &p) {
    std::size_t end = text.find('\n', p.at);
    std::string_view v = text.substr(p.at, end == std::string_view::npos ? end : end - p.at);
    if (!v.empty() && v.back() == '\r')
        v.remove_suffix(1);
    return v;
}

// Why the last drawing was refused, and where.
std::string &last_error() {
    static std::string text;
    return text;
}

bool refused_at(int line, const std::string &why) {
    last_error() = "line " + std::to_string(line) + ": " + why;
    return false;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The file's lines as group code and value pairs, up to EOF and without comments; false for a
// code line that is no number or a code without its value.
bool split_pairs(std::string_view text, std::vector<Pair> *pairs) {
    std::size_t at = 0;
    int line = 0;
    auto next_line = [&](std::string_view *out) {
        if (at >= text.size())
            return false;
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        *out = text.substr(at, end - at);
        if (!out->empty() && out->back() == '\r')
            out->remove_suffix(1);
        at = end + 1;
        ++line;
        return true;
    };
    std::string_view code_line, value;
    while (next_line(&code_line)) {
        std::string_view code_text = trimmed(code_line);
        if (code_text.empty() && at >= text.size())
            break; // a last empty line
        int code = 0, code_at = line;
        auto [end, error] = std::from_chars(code_text.data(), code_text.data() + code_text.size(), code);
        if (error != std::errc() || end != code_text.data() + code_text.size())
            return refused_at(code_at, "the group code \"" + std::string(code_text) + "\" is no number");
        if (!next_line(&value))
            return refused_at(code_at, "group code " + std::to_string(code) + " has no value");
        if (code == 999)
            continue; // a comment
        pairs->push_back({static_cast<std::uint32_t>(value.data() - text.data()), code});
        if (code == 0 && trimmed(value) == "EOF")
            break;
    }
    return true;
}

// Stores the value in the field; false for a value that is no number of the field's type.
bool store(const DxfField &f, std::string_view value) {
    switch (f.type) {
    case DxfField::NONE: return true;
    case DxfField::TEXT: dxf_copy_text(static_cast<char *>(f.at), f.size, value.data(), value.size()); return true;
    case DxfField::REAL: {
        std::string_view v = trimmed(value);
        double d = 0;
        auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), d);
        if (error != std::errc() || end != v.data() + v.size())
            return false;
        *static_cast<double *>(f.at) = d;
        return true;
    }
    case DxfField::INT16:
    case DxfField::INT32: {
        std::string_view v = trimmed(value);
        long n = 0;
        auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), n);
        if (error != std::errc() || end != v.data() + v.size())
            return false;
        if (f.type == DxfField::INT32) {
            if (n < INT32_MIN || n > INT32_MAX)
                return false;
            *static_cast<std::int32_t *>(f.at) = static_cast<std::int32_t>(n);
        } else {
            if (n < INT16_MIN || n > INT16_MAX)
                return false;
            *static_cast<std::int16_t *>(f.at) = static_cast<std::int16_t>(n);
        }
        return true;
    }
    }
    return false;
}

// Extended data: a point's y and z follow its x; every other group starts an item.
bool add_xdata(AdXdata **list, int code, std::string_view value) {
    AdXdata **link = list, *last = nullptr;
    while (*link) {
        last = *link;
        link = &(*link)->next;
    }
    if (last && code >= 1020 && code <= 1033 && last->code == 1010 + code % 10) {
        return store({DxfField::REAL, code < 1030 ? &last->point.y : &last->point.z, 0}, value);
    }
    auto *item = static_cast<AdXdata *>(std::calloc(1, sizeof(AdXdata)));
    if (!item)
        return false;
    *link = item;
    item->code = static_cast<std::int16_t>(code);
    item->index = -1;
    if (code >= 1010 && code <= 1013)
        return store({DxfField::REAL, &item->point.x, 0}, value);
    if (code >= 1040 && code <= 1042)
        return store({DxfField::REAL, &item->real, 0}, value);
    if (code == 1070 || code == 1071)
        return store({DxfField::INT32, &item->integer, 0}, value);
    return store({DxfField::TEXT, item->text, sizeof item->text}, value);
}

// A new record of each kind, the base the packed entities differ from.
const AdEntity &preset(int kind) {
    static const auto presets = [] {
        auto *all = new AdEntity[AD_VIEWPORT + 1];
        for (int k = 0; k <= AD_VIEWPORT; ++k)
            ad_genNewEntity(&all[k], k);
        return all;
    }();
    return presets[kind >= 0 && kind <= AD_VIEWPORT ? kind : 0];
}

// The record (its lists cleared) appended to the packed text: its kind, then each run of 8-byte
// words that differ from the kind's preset as its first word, its length and its words; 0xFF
// ends the runs.
constexpr std::size_t ENTITY_WORDS = sizeof(AdEntity) / 8;
static_assert(sizeof(AdEntity) % 8 == 0 && ENTITY_WORDS < 0xFF);

void pack(const AdEntity &e, std::string *packed) {
    const auto *from = reinterpret_cast<const char *>(&e);
    const auto *base = reinterpret_cast<const char *>(&preset(e.kind));
    packed->append(from, sizeof e.kind);
    auto same = [&](std::size_t w) { return std::memcmp(from + 8 * w, base + 8 * w, 8) == 0; };
    for (std::size_t w = 0; w < ENTITY_WORDS;) {
        if (same(w)) {
            ++w;
            continue;
        }
        std::size_t end = w + 1;
        while (end < ENTITY_WORDS && !same(end))
            ++end;
        packed->push_back(static_cast<char>(w));
        packed->push_back(static_cast<char>(end - w));
        packed->append(from + 8 * w, 8 * (end - w));
        w = end;
    }
    packed->push_back(static_cast<char>(0xFF));
}

// The record packed at `at`, lists empty.
void unpack(const std::string &packed, std::size_t at, AdEntity *e) {
    std::int16_t kind = 0;
    std::memcpy(&kind, packed.data() + at, sizeof kind);
    at += sizeof kind;
    *e = preset(kind);
    auto *to = reinterpret_cast<char *>(e);
    for (unsigned char w; (w = static_cast<unsigned char>(packed[at])) != 0xFF;) {
        std::size_t n = static_cast<unsigned char>(packed[at + 1]);
        std::memcpy(to + 8 * w, packed.data() + at + 2, 8 * n);
        at += 2 + 8 * n;
    }
}

class Parser {
  public:
    Parser(std::string_view text, const std::vector<Pair> &pairs, ad_file *file)
        : text_(text), pairs_(pairs), file_(file) {}

    bool parse() {
        while (at_ < pairs_.size()) {
            if (is(0, "EOF"))
                return inserts_no_cycle();
            if (!is(0, "SECTION"))
                return refuse("SECTION expected");
            if (++at_ >= pairs_.size() || pairs_[at_].code != 2)
                return refuse("a section without its name (group code 2)");
            std::string_view name = trimmed(value(pairs_[at_++]));
            bool ok = name == "HEADER"     ? header()
                      : name == "TABLES"   ? tables()
                      : name == "BLOCKS"   ? blocks()
                      : name == "ENTITIES" ? entities(false)
                                           : skip_section();
            if (!ok)
                return false;
        }
        return refuse("the drawing ends without EOF");
    }

  private:
    bool is(int code, std::string_view expected) const {
        return at_ < pairs_.size() && pairs_[at_].code == code && trimmed(value(pairs_[at_])) == expected;
    }
    // Refuses the drawing at the current group (the last one past the end).
    bool refuse(const std::string &why) const {
        if (pairs_.empty())
            return refused_at(1, why);
        const Pair &p = pairs_[std::min(at_, pairs_.size() - 1)];
        return refused_at(line_of(p), "group code " + std::to_string(p.code) + ": " + why);
    }
    bool bad_value() const {
        return refuse("the value \"" + std::string(trimmed(value(pairs_[at_]))) + "\" does not fit");
    }
    // Moves past ENDSEC.
    bool end_section() {
        if (!is(0, "ENDSEC"))
            return refuse("ENDSEC expected");
        ++at_;
        return true;
    }

    bool skip_section() {
        while (at_ < pairs_.size() && !is(0, "ENDSEC"))
            ++at_;
        return end_section();
    }

    bool header() {
        const DxfHeaderVar *var = nullptr;
        for (; at_ < pairs_.size() && pairs_[at_].code != 0; ++at_) {
            const Pair &p = pairs_[at_];
            if (p.code == 9) {
                var = nullptr;
                for (const DxfHeaderVar &v : dxf_header_vars())
                    if (trimmed(value(p)) == v.name)
                        var = &v;
            } else if (var && !store(header_field(file_->header, *var, p.code), value(p))) {
                return bad_value();
            }
        }
        return end_section();
    }

    bool tables() {
        while (is(0, "TABLE")) {
            ++at_;
            const DxfTable *table = nullptr;
            std::string_view name;
            if (at_ < pairs_.size() && pairs_[at_].code == 2) {
                name = trimmed(value(pairs_[at_]));
                table = dxf_table_named(std::string(name));
            }
            while (at_ < pairs_.size() && pairs_[at_].code != 0)
                ++at_; // the table's own groups: its name, count and handle
            while (at_ < pairs_.size() && !is(0, "ENDTAB")) {
                bool entry = table && trimmed(value(pairs_[at_])) == name;
                ++at_;
                if (entry && !table_entry(table->number))
                    return false;
                while (!entry && at_ < pairs_.size() && pairs_[at_].code != 0)
                    ++at_;
            }
            if (!is(0, "ENDTAB"))
                return refuse("ENDTAB expected");
            ++at_;
        }
        return end_section();
    }

    bool table_entry(int table) {
        if (file_->tables[table].size() >= AD_MAX_TABLE_ENTRIES)
            return refuse("the table has more entries than its indexes hold");
        AdTableEntry entry{};
        int dashes = 0; // a linetype's dashes (49) come in order
        for (; at_ < pairs_.size() && pairs_[at_].code != 0; ++at_) {
            const Pair &p = pairs_[at_];
            DxfField f = table_field(entry, table, p.code);
            if (table == AD_TABLE_LTYPE && p.code == 49)
                f = dashes < AD_MAX_DASHES ? DxfField{DxfField::REAL, &entry.dashes[dashes++], 0} : DxfField{};
            if (!store(f, value(p)))
                return bad_value();
        }
        try {
            file_->tables[table].push_back(entry);
        } catch (const std::bad_alloc &) {
            return refuse("no memory for a table entry");
        }
        return true;
    }

    bool blocks() {
        while (is(0, "BLOCK")) {
            if (file_->blocks.size() >= AD_MAX_TABLE_ENTRIES)
                return refuse("more blocks than their indexes hold");
            ++at_;
            AdBlock block{};
            block.kind = AD_BLOCK;
            block.layerIndex = -1;
            std::strcpy(block.layer, "0");
            for (; at_ < pairs_.size() && pairs_[at_].code != 0; ++at_) {
                const Pair &p = pairs_[at_];
                DxfField f;
                switch (p.code) {
                case 1: f = {DxfField::TEXT, block.xref, sizeof block.xref}; break;
                case 2: f = {DxfField::TEXT, block.name, sizeof block.name}; break;
                case 8: f = {DxfField::TEXT, block.layer, sizeof block.layer}; break;
                case 10: f = {DxfField::REAL, &block.base.x, 0}; break;
                case 20: f = {DxfField::REAL, &block.base.y, 0}; break;
                case 30: f = {DxfField::REAL, &block.base.z, 0}; break;
                case 70: f = {DxfField::INT16, &block.flags, 0}; break;
                default: break;
                }
                bool ok = p.code >= 1000 ? add_xdata(&block.xdata, p.code, value(p)) : store(f, value(p));
                if (!ok) {
                    ad_genFreeBlock(&block);
                    return bad_value();
                }
            }
            block_ = block.name;
            std::size_t first = file_->records.size();
            bool ok = entities(true) && (is(0, "ENDBLK") || refuse("ENDBLK expected"));
            block_.clear();
            if (ok) {
                for (++at_; at_ < pairs_.size() && pairs_[at_].code != 0; ++at_) {
                } // ENDBLK's own groups
                try {
                    file_->blockRecords.push_back({first, file_->records.size()});
                    file_->blocks.push_back(block);
                } catch (const std::bad_alloc &) {
                    ok = refuse("no memory for a block");
                }
            }
            if (!ok) {
                ad_genFreeBlock(&block);
                return false;
            }
        }
        return end_section();
    }

    // The entities up to ENDSEC (into the file's) or ENDBLK (the block's): a polyline takes
    // the vertices after it and the end of sequence that closes them, which it drops. Kinds
    // this library does not know are passed over, and so is a vertex after one of them; a
    // vertex after another entity, a polyline whose vertices another entity or the section's
    // end follows, and a block that inserts itself are refused. Each entity is kept packed.
    bool entities(bool in_block) {
        constexpr std::size_t none = ~std::size_t{0};
        std::size_t polyline = none; // its index among the records
        bool after_unknown = false;
        while (at_ < pairs_.size() && !is(0, "ENDSEC") && !is(0, "ENDBLK")) {
            if (pairs_[at_].code != 0)
                return refuse("an entity expected (group code 0)");
            const DxfKind *kind = dxf_kind_named(std::string(trimmed(value(pairs_[at_]))));
            if (polyline != none && !(kind && (kind->kind == AD_VERTEX || kind->kind == AD_SEQEND)))
                return refuse("the polyline's vertices end without SEQEND");
            if (kind && kind->kind == AD_VERTEX && polyline == none && !after_unknown)
                return refuse("a VERTEX without its POLYLINE");
            ++at_;
            if (!kind || (kind->kind == AD_VERTEX && polyline == none) ||
                (kind->kind == AD_SEQEND && polyline != none)) {
                while (at_ < pairs_.size() && pairs_[at_].code != 0)
                    ++at_;
                after_unknown = !kind || (after_unknown && kind->kind == AD_VERTEX);
                polyline = none;
                continue;
            }
            after_unknown = false;
            AdEntity e;
            ad_genNewEntity(&e, kind->kind);
            if (!entity_groups(&e) || !keep(&e)) {
                dxf_free_xdata(e.xdata);
                return false;
            }
            std::size_t at = file_->records.size() - 1;
            if (kind->kind == AD_VERTEX) {
                ++file_->records[polyline].vertices;
            } else {
                if (!in_block) {
                    try {
                        file_->entities.push_back(static_cast<std::uint32_t>(at));
                    } catch (const std::bad_alloc &) {
                        return refuse("no memory for an entity");
                    }
                }
                polyline = kind->kind == AD_POLYLINE ? at : none;
            }
        }
        if (polyline != none)
            return refuse("the polyline's vertices end without SEQEND");
        if (in_block)
            return true;
        return end_section();
    }

    // The entity's groups into the record.
    bool entity_groups(AdEntity *e) {
        for (; at_ < pairs_.size() && pairs_[at_].code != 0; ++at_) {
            const Pair &p = pairs_[at_];
            bool ok = p.code >= 1000 ? add_xdata(&e->xdata, p.code, value(p))
                                     : store(entity_field(*e, p.code), value(p));
            if (!ok)
                return bad_value();
            if (e->kind == AD_INSERT && p.code == 2 && !block_.empty() && dxf_names_equal(e->name, block_.c_str()))
                return refuse("the block " + block_ + " inserts itself");
        }
        return true;
    }

    // The record packed among the file's records, which then own its extended data.
    bool keep(AdEntity *e) {
        std::size_t at = file_->packed.size(), lists = file_->xdata.size();
        try {
            pack(*e, &file_->packed);
            if (e->xdata)
                file_->xdata.push_back(e->xdata);
            file_->records.push_back({at, 0, e->xdata ? static_cast<std::uint32_t>(file_->xdata.size()) : 0});
        } catch (const std::bad_alloc &) {
            file_->packed.resize(at);
            file_->xdata.resize(lists); // the list stays the record's
            return refuse("no memory for an entity");
        }
        e->xdata = nullptr;
        return true;
    }

    // No block inserts itself through others: a walk of the inserts from every block.
    bool inserts_no_cycle() const {
        std::vector<int> state(file_->blocks.size(), 0); // 0 new, 1 on the walk, 2 done
        for (std::size_t i = 0; i < file_->blocks.size(); ++i)
            if (!walk_inserts(i, &state))
                return refused_at(line_of(pairs_.back()), "the block " + std::string(file_->blocks[i].name) +
                                                              " inserts itself through other blocks");
        return true;
    }
    bool walk_inserts(std::size_t i, std::vector<int> *state) const {
        if ((*state)[i] == 1)
            return false;
        if ((*state)[i] == 2)
            return true;
        (*state)[i] = 1;
        auto [first, end] = file_->blockRecords[i];
        for (std::size_t r = first; r < end; r += 1 + file_->records[r].vertices) {
            AdEntity e;
            unpack(file_->packed, file_->records[r].packed, &e);
            if (e.kind == AD_INSERT)
                for (std::size_t j = 0; j < file_->blocks.size(); ++j)
                    if (dxf_names_equal(file_->blocks[j].name, e.name) && !walk_inserts(j, state))
                        return false;
        }
        (*state)[i] = 2;
        return true;
    }

    std::string_view value(const Pair &p) const { return value_of(text_, p); }
    int line_of(const Pair &p) const { return static_cast<int>(std::count(text_.data(), text_.data() + p.at, '\n')); }

    std::string_view text_;
    const std::vector<Pair> &pairs_;
    ad_file *file_;
    std::size_t at_ = 0;
    std::string block_; // the name of the block whose entities are being read
};

// The index of the name in the table, -1 when it has none.
std::int16_t index_in(const std::vector<AdTableEntry> &table, const char *name) {
    for (std::size_t i = 0; i < table.size(); ++i)
        if (dxf_names_equal(table[i].name, name))
            return static_cast<std::int16_t>(i);
    return -1;
}

std::int16_t linetype_index(const ad_file &f, const char *name) {
    if (dxf_names_equal(name, "BYLAYER"))
        return AD_BYLAYER;
    if (dxf_names_equal(name, "BYBLOCK"))
        return AD_BYBLOCK;
    return index_in(f.tables[AD_TABLE_LTYPE], name);
}

void resolve_xdata(const ad_file &f, AdXdata *x) {
    for (; x; x = x->next)
        if (x->code == 1001)
            x->index = index_in(f.tables[AD_TABLE_APPID], x->text);
        else if (x->code == 1003)
            x->index = index_in(f.tables[AD_TABLE_LAYER], x->text);
}

std::int16_t block_index(const ad_file &f, const char *name) {
    for (std::size_t i = 0; i < f.blocks.size(); ++i)
        if (dxf_names_equal(f.blocks[i].name, name))
            return static_cast<std::int16_t>(i);
    return -1;
}

// The entity's table and block references given their indexes.
void resolve_entity(const ad_file &f, AdEntity *e) {
    e->layerIndex = index_in(f.tables[AD_TABLE_LAYER], e->layer);
    e->linetypeIndex = linetype_index(f, e->linetype);
    if (e->style[0])
        e->styleIndex = index_in(f.tables[AD_TABLE_STYLE], e->style);
    if (e->kind == AD_INSERT || e->kind == AD_DIMENSION)
        e->blockIndex = block_index(f, e->name);
    if (e->kind == AD_DIMENSION)
        e->dimstyleIndex = index_in(f.tables[AD_TABLE_DIMSTYLE], e->prompt);
}

// Every name the header, tables and extended data use is given its index in the table that
// holds it; the entities' names are when they are built.
void resolve(ad_file &f) {
    AdHeader &h = f.header;
    h.clayerIndex = index_in(f.tables[AD_TABLE_LAYER], h.clayer);
    h.celtypeIndex = linetype_index(f, h.celtype);
    h.dimstyleIndex = index_in(f.tables[AD_TABLE_DIMSTYLE], h.dimstyle);
    h.textstyleIndex = index_in(f.tables[AD_TABLE_STYLE], h.textstyle);
    for (AdTableEntry &layer : f.tables[AD_TABLE_LAYER])
        layer.linetypeIndex = linetype_index(f, layer.linetype);
    for (AdBlock &b : f.blocks) {
        b.layerIndex = index_in(f.tables[AD_TABLE_LAYER], b.layer);
        resolve_xdata(f, b.xdata);
    }
    for (AdXdata *x : f.xdata)
        resolve_xdata(f, x);
}

// Record r built into *to with copies of its lists, a polyline's vertices attached; false
// when memory ran out (*to then owns what was built).
bool build(const ad_file &f, std::size_t r, AdEntity *to) {
    const DxfStored &stored = f.records[r];
    AdEntity e;
    unpack(f.packed, stored.packed, &e);
    resolve_entity(f, &e);
    e.xdata = stored.xdata ? f.xdata[stored.xdata - 1] : nullptr;
    if (!dxf_copy_entity(e, to))
        return false;
    AdEntity **link = &to->attached;
    for (std::size_t v = r + 1; v <= r + stored.vertices; ++v) {
        auto *vertex = static_cast<AdEntity *>(std::malloc(sizeof(AdEntity)));
        if (!vertex)
            return false;
        bool ok = build(f, v, vertex);
        *link = vertex;
        link = &vertex->next;
        if (!ok)
            return false;
    }
    return true;
}

// A header before the file says otherwise: what a drawing without these variables means.
void default_header(AdHeader *h) {
    ad_wrtGetDefHdrVar(h);
    h->version[0] = 0;
}

} // namespace

AD_FILE ad_rdOpenFile(const char *path) {
    last_error().clear();
    if (!path)
        return nullptr;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        refused_at(0, "the file cannot be read");
        return nullptr;
    }
    std::streamoff size = in.tellg();
    in.seekg(0);
    // The start tells a binary drawing before the body is read; a size beyond what the
    // positions of the pairs hold is refused unread.
    char start[18] = {};
    in.read(start, sizeof start);
    std::string_view head(start, static_cast<std::size_t>(in.gcount()));
    if (head.rfind("AC10", 0) == 0 || head.rfind("AutoCAD Binary DXF", 0) == 0) {
        refused_at(1, "a binary drawing, which this library does not read");
        return nullptr;
    }
    if (size < 0 || static_cast<unsigned long long>(size) > AD_MAX_FILE_BYTES) {
        refused_at(0, "the file is larger than this library reads");
        return nullptr;
    }
    in.clear();
    in.seekg(0);
    std::unique_ptr<ad_file> file(new (std::nothrow) ad_file);
    if (!file)
        return nullptr;
    default_header(&file->header);
    try {
        std::string text(static_cast<std::size_t>(size), '\0');
        if (!in.read(text.data(), size)) {
            refused_at(0, "the file cannot be read");
            return nullptr;
        }
        std::vector<Pair> pairs;
        pairs.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) / 2 + 1);
        if (!split_pairs(text, &pairs))
            return nullptr;
        if (pairs.empty()) {
            refused_at(1, "the drawing is empty");
            return nullptr;
        }
        // At most one entity for each group 0: room made once, not grown by doubling.
        auto starts = static_cast<std::size_t>(
            std::count_if(pairs.begin(), pairs.end(), [](const Pair &p) { return p.code == 0; }));
        file->records.reserve(starts);
        file->entities.reserve(starts);
        if (!Parser(text, pairs, file.get()).parse())
            return nullptr;
        resolve(*file);
    } catch (const std::bad_alloc &) {
        refused_at(0, "no memory for the drawing");
        return nullptr;
    }
    return file.release();
}

const char *ad_rdLastError() { return last_error().c_str(); }

int ad_rdCloseFile(AD_FILE file) {
    delete file;
    return 0;
}

int ad_rdGetHdrVar(AD_FILE file, AdHeader *header) {
    if (!file || !header)
        return 1;
    *header = file->header;
    return 0;
}

int ad_rdInitGetNext(AD_FILE file) {
    if (!file)
        return 1;
    file->nextEntity = 0;
    return 0;
}

int ad_rdGetNext(AD_FILE file, AdEntity *entity) {
    if (!file || !entity || file->nextEntity >= file->entities.size())
        return 1;
    if (!build(*file, file->entities[file->nextEntity], entity)) {
        ad_genFreeEntLst(entity);
        return 1;
    }
    ++file->nextEntity;
    return 0;
}

int ad_rdGetTbl(AD_FILE file, int table, int *count, const AdTableEntry **entries) {
    if (!file || table < 0 || table >= AD_TABLES || !count || !entries)
        return 1;
    *count = static_cast<int>(file->tables[table].size());
    *entries = file->tables[table].empty() ? nullptr : file->tables[table].data();
    return 0;
}

int ad_rdInitGetNextBlock(AD_FILE file) {
    if (!file)
        return 1;
    file->nextBlock = 0;
    return 0;
}

int ad_rdGetNextBlock(AD_FILE file, AdBlock *block) {
    if (!file || !block || file->nextBlock >= file->blocks.size())
        return 1;
    bool ok = dxf_copy_block(file->blocks[file->nextBlock], block);
    auto [first, end] = file->blockRecords[file->nextBlock];
    AdEntity **link = &block->entities;
    for (std::size_t r = first; ok && r < end; r += 1 + file->records[r].vertices) {
        auto *e = static_cast<AdEntity *>(std::malloc(sizeof(AdEntity)));
        ok = e && build(*file, r, e);
        *link = e;
        if (e)
            link = &e->next;
    }
    if (!ok) {
        ad_genFreeBlock(block);
        return 1;
    }
    ++file->nextBlock;
    return 0;
}
