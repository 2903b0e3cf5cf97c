// dwgfile's reader: a DXF text file parsed whole into the records of dwgfile.h, and the walks
// over its entities and blocks.
#include "platform/dwgfile/dxfcodes.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <sstream>
#include <string_view>

namespace {

struct Pair {
    int code;
    std::string_view value;
};

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The file's lines as group code and value pairs, up to EOF and without comments; false for a code line that is no
// number or a code without its value.
bool split_pairs(std::string_view text, std::vector<Pair> *pairs) {
    std::size_t at = 0;
    auto next_line = [&](std::string_view *line) {
        if (at >= text.size())
            return false;
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        *line = text.substr(at, end - at);
        if (!line->empty() && line->back() == '\r')
            line->remove_suffix(1);
        at = end + 1;
        return true;
    };
    std::string_view code_line, value;
    while (next_line(&code_line)) {
        std::string_view code_text = trimmed(code_line);
        if (code_text.empty() && at >= text.size())
            break; // a last empty line
        int code = 0;
        auto [end, error] = std::from_chars(code_text.data(), code_text.data() + code_text.size(), code);
        if (error != std::errc() || end != code_text.data() + code_text.size() || !next_line(&value))
            return false;
        if (code == 999)
            continue; // a comment
        pairs->push_back({code, value});
        if (code == 0 && trimmed(value) == "EOF")
            break;
    }
    return true;
}

// Stores the value in the field; false for a value that is no number of the field's type.
bool store(const DxfField &f, std::string_view value) {
    switch (f.type) {
    case DxfField::NONE: return true;
    case DxfField::TEXT:
        dxf_copy_text(static_cast<char *>(f.at), f.size, value.data(), value.size());
        return true;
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

class Parser {
  public:
    Parser(const std::vector<Pair> &pairs, ad_file *file) : pairs_(pairs), file_(file) {}

    bool parse() {
        while (at_ < pairs_.size()) {
            if (is(0, "EOF"))
                return true;
            if (!is(0, "SECTION") || ++at_ >= pairs_.size() || pairs_[at_].code != 2)
                return false;
            std::string_view name = trimmed(pairs_[at_++].value);
            bool ok = name == "HEADER"     ? header()
                      : name == "TABLES"   ? tables()
                      : name == "BLOCKS"   ? blocks()
                      : name == "ENTITIES" ? entities(nullptr)
                                           : skip_section();
            if (!ok)
                return false;
        }
        return true; // a file that ends without EOF
    }

  private:
    bool is(int code, std::string_view value) const {
        return at_ < pairs_.size() && pairs_[at_].code == code && trimmed(pairs_[at_].value) == value;
    }
    // Moves past ENDSEC.
    bool end_section() {
        if (!is(0, "ENDSEC"))
            return false;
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
                    if (trimmed(p.value) == v.name)
                        var = &v;
            } else if (var && !store(header_field(file_->header, *var, p.code), p.value)) {
                return false;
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
                name = trimmed(pairs_[at_].value);
                table = dxf_table_named(std::string(name));
            }
            while (at_ < pairs_.size() && pairs_[at_].code != 0)
                ++at_; // the table's own groups: its name, count and handle
            while (at_ < pairs_.size() && !is(0, "ENDTAB")) {
                bool entry = table && trimmed(pairs_[at_].value) == name;
                ++at_;
                if (entry && !table_entry(table->number))
                    return false;
                while (!entry && at_ < pairs_.size() && pairs_[at_].code != 0)
                    ++at_;
            }
            if (!is(0, "ENDTAB"))
                return false;
            ++at_;
        }
        return end_section();
    }

    bool table_entry(int table) {
        AdTableEntry entry{};
        int dashes = 0; // a linetype's dashes (49) come in order
        for (; at_ < pairs_.size() && pairs_[at_].code != 0; ++at_) {
            const Pair &p = pairs_[at_];
            DxfField f = table_field(entry, table, p.code);
            if (table == AD_TABLE_LTYPE && p.code == 49)
                f = dashes < AD_MAX_DASHES ? DxfField{DxfField::REAL, &entry.dashes[dashes++], 0} : DxfField{};
            if (!store(f, p.value))
                return false;
        }
        try {
            file_->tables[table].push_back(entry);
        } catch (const std::bad_alloc &) {
            return false;
        }
        return true;
    }

    bool blocks() {
        while (is(0, "BLOCK")) {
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
                bool ok = p.code >= 1000 ? add_xdata(&block.xdata, p.code, p.value) : store(f, p.value);
                if (!ok) {
                    ad_genFreeBlock(&block);
                    return false;
                }
            }
            bool ok = entities(&block.entities) && is(0, "ENDBLK");
            if (ok) {
                for (++at_; at_ < pairs_.size() && pairs_[at_].code != 0; ++at_) {
                } // ENDBLK's own groups
                try {
                    file_->blocks.push_back(block);
                } catch (const std::bad_alloc &) {
                    ok = false;
                }
            }
            if (!ok) {
                ad_genFreeBlock(&block);
                return false;
            }
        }
        return end_section();
    }

    // The entities up to ENDSEC (into the file) or ENDBLK (into the list): a polyline takes
    // the vertices after it and drops the end of sequence that closes them; vertices without
    // a polyline and kinds this library does not know are passed over.
    bool entities(AdEntity **list) {
        AdEntity *polyline = nullptr;
        AdEntity **vertices = nullptr;
        AdEntity **link = list;
        while (at_ < pairs_.size() && !is(0, "ENDSEC") && !is(0, "ENDBLK")) {
            const DxfKind *kind = dxf_kind_named(std::string(trimmed(pairs_[at_].value)));
            ++at_;
            if (!kind || (kind->kind == AD_VERTEX && !polyline) || (kind->kind == AD_SEQEND && polyline)) {
                while (at_ < pairs_.size() && pairs_[at_].code != 0)
                    ++at_;
                polyline = nullptr;
                continue;
            }
            auto *e = static_cast<AdEntity *>(std::malloc(sizeof(AdEntity)));
            if (!e)
                return false;
            ad_genNewEntity(e, kind->kind);
            if (kind->kind == AD_VERTEX) {
                *vertices = e;
                vertices = &e->next;
            } else if (list) {
                *link = e;
                link = &e->next;
            } else {
                try {
                    file_->entities.push_back(e);
                } catch (const std::bad_alloc &) {
                    std::free(e);
                    return false;
                }
            }
            if (kind->kind == AD_POLYLINE) {
                polyline = e;
                vertices = &e->attached;
            } else if (kind->kind != AD_VERTEX) {
                polyline = nullptr;
            }
            for (; at_ < pairs_.size() && pairs_[at_].code != 0; ++at_) {
                const Pair &p = pairs_[at_];
                bool ok = p.code >= 1000 ? add_xdata(&e->xdata, p.code, p.value) : store(entity_field(*e, p.code), p.value);
                if (!ok)
                    return false;
            }
        }
        if (list)
            return true;
        return end_section();
    }

    const std::vector<Pair> &pairs_;
    ad_file *file_;
    std::size_t at_ = 0;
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

void resolve_entities(const ad_file &f, AdEntity *e) {
    for (; e; e = e->next) {
        e->layerIndex = index_in(f.tables[AD_TABLE_LAYER], e->layer);
        e->linetypeIndex = linetype_index(f, e->linetype);
        if (e->style[0])
            e->styleIndex = index_in(f.tables[AD_TABLE_STYLE], e->style);
        if (e->kind == AD_INSERT || e->kind == AD_DIMENSION)
            e->blockIndex = block_index(f, e->name);
        if (e->kind == AD_DIMENSION)
            e->dimstyleIndex = index_in(f.tables[AD_TABLE_DIMSTYLE], e->prompt);
        resolve_xdata(f, e->xdata);
        resolve_entities(f, e->attached);
    }
}

// Every name the file uses is given its index in the table that holds it.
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
        resolve_entities(f, b.entities);
    }
    for (AdEntity *e : f.entities) {
        AdEntity *next = e->next;
        e->next = nullptr; // top-level entities are not linked
        resolve_entities(f, e);
        e->next = next;
    }
}

// A header before the file says otherwise: what a drawing without these variables means.
void default_header(AdHeader *h) {
    ad_wrtGetDefHdrVar(h);
    h->version[0] = 0;
}

} // namespace

AD_FILE ad_rdOpenFile(const char *path) {
    if (!path)
        return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    std::string text;
    try {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    if (in.bad() || text.rfind("AC10", 0) == 0 || text.rfind("AutoCAD Binary DXF", 0) == 0)
        return nullptr; // binary drawings
    std::unique_ptr<ad_file> file(new (std::nothrow) ad_file);
    if (!file)
        return nullptr;
    default_header(&file->header);
    try {
        std::vector<Pair> pairs;
        if (!split_pairs(text, &pairs) || pairs.empty() || !Parser(pairs, file.get()).parse())
            return nullptr;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    resolve(*file);
    return file.release();
}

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
    if (!dxf_copy_entity(*file->entities[file->nextEntity], entity)) {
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
    if (!dxf_copy_block(file->blocks[file->nextBlock], block)) {
        ad_genFreeBlock(block);
        return 1;
    }
    ++file->nextBlock;
    return 0;
}
