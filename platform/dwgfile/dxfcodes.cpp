// dwgfile's group codes, kinds, tables and header variables (dxfcodes.h), and the records'
// lists.
#include "platform/dwgfile/dxfcodes.h"

#include <cstdlib>
#include <cstring>

namespace {

// The three helpers wrap an address in the caller's record, so a field is valid only as long as
// that record. Only TEXT carries a size; the numeric kinds leave it 0.
DxfField text(char *at, std::size_t size) { return {DxfField::TEXT, at, size}; }
DxfField real(double *at) { return {DxfField::REAL, at, 0}; }
DxfField int16(std::int16_t *at) { return {DxfField::INT16, at, 0}; }

// The coordinate of a point code (10 ... 16, 20 ... 26, 30 ... 36 with first = 10).
DxfField point_field(AdPoint *points, int count, int code) {
    // The tens digit picks the axis and the units digit the point: code 21 gives axis 1 and which
    // 1, so points[1].y, and code 36 gives points[6].z.
    int axis = code / 10 - 1, which = code % 10;
    if (axis < 0 || axis > 2 || which >= count)
        return {};
    AdPoint &p = points[which];
    return real(axis == 0 ? &p.x : axis == 1 ? &p.y : &p.z);
}

// Each row is code, always, preset. A point is listed by its x code alone. A preset other than 0
// is also what ad_genNewEntity stores in a new record, so changing one changes both new records
// and the base the reader packs against.
constexpr DxfGroup line_groups[] = {{10, true, 0}, {11, true, 0}};
constexpr DxfGroup point_groups[] = {{10, true, 0}, {50, false, 0}};
constexpr DxfGroup circle_groups[] = {{10, true, 0}, {40, true, 0}};
// Group 41 has the preset 1 here and in the text, insert and attribute lists, so a new record
// starts with reals[1] = 1 instead of 0.
constexpr DxfGroup shape_groups[] = {{10, true, 0},  {40, true, 0},  {2, true, 0},
                                     {50, false, 0}, {41, false, 1}, {51, false, 0}};
constexpr DxfGroup text_groups[] = {{10, true, 0},  {40, true, 0},  {1, true, 0},  {50, false, 0},
                                    {41, false, 1}, {51, false, 0}, {7, false, 0}, {71, false, 0},
                                    {72, false, 0}, {11, false, 0}, {73, false, 0}};
constexpr DxfGroup arc_groups[] = {{10, true, 0}, {40, true, 0}, {50, true, 0}, {51, true, 0}};
constexpr DxfGroup corner_groups[] = {{10, true, 0}, {11, true, 0}, {12, true, 0}, {13, true, 0}};
// Five presets are 1: 41, 42 and 43 fill reals[1] to reals[3], and 70 and 71 fill ints[0] and
// ints[1].
constexpr DxfGroup insert_groups[] = {{66, false, 0}, {2, true, 0},   {10, true, 0},  {41, false, 1},
                                      {42, false, 1}, {43, false, 1}, {50, false, 0}, {70, false, 1},
                                      {71, false, 1}, {44, false, 0}, {45, false, 0}};
constexpr DxfGroup attdef_groups[] = {{10, true, 0}, {40, true, 0},  {1, true, 0},   {3, true, 0},   {2, true, 0},
                                      {70, true, 0}, {73, false, 0}, {50, false, 0}, {41, false, 1}, {51, false, 0},
                                      {7, false, 0}, {71, false, 0}, {72, false, 0}, {11, false, 0}, {74, false, 0}};
constexpr DxfGroup attrib_groups[] = {{10, true, 0},  {40, true, 0},  {1, true, 0},   {2, true, 0},   {70, true, 0},
                                      {73, false, 0}, {50, false, 0}, {41, false, 1}, {51, false, 0}, {7, false, 0},
                                      {71, false, 0}, {72, false, 0}, {11, false, 0}, {74, false, 0}};
// Group 66 has the preset 0 although a new polyline carries 1: ad_genNewEntity sets that flag by
// hand after it has applied the presets.
constexpr DxfGroup polyline_groups[] = {{66, true, 0},  {10, true, 0},  {70, false, 0}, {40, false, 0}, {41, false, 0},
                                        {71, false, 0}, {72, false, 0}, {73, false, 0}, {74, false, 0}, {75, false, 0}};
constexpr DxfGroup vertex_groups[] = {{10, true, 0},  {40, false, 0}, {41, false, 0}, {42, false, 0}, {70, false, 0},
                                      {50, false, 0}, {71, false, 0}, {72, false, 0}, {73, false, 0}, {74, false, 0}};
constexpr DxfGroup face_groups[] = {{10, true, 0}, {11, true, 0}, {12, true, 0}, {13, true, 0}, {70, false, 0}};
// Groups 2 and 3 land in the record's name and prompt. For a dimension the reader looks these up
// as its block and its dimension style.
constexpr DxfGroup dimension_groups[] = {{2, true, 0},   {10, true, 0},  {11, true, 0},  {12, false, 0},
                                         {70, true, 0},  {1, false, 0},  {13, false, 0}, {14, false, 0},
                                         {15, false, 0}, {16, false, 0}, {40, false, 0}, {50, false, 0},
                                         {51, false, 0}, {52, false, 0}, {53, false, 0}, {3, false, 0}};
constexpr DxfGroup viewport_groups[] = {{10, true, 0}, {40, true, 0}, {41, true, 0}, {68, true, 0}, {69, true, 0}};

// The names are what the reader matches against the value of group 0, and a name without a row
// makes it pass over that entity. The spans point at the static lists above. SEQEND's is empty, as
// it has no groups of its own.
const DxfKind kinds[] = {
    {AD_LINE, "LINE", line_groups},
    {AD_POINT, "POINT", point_groups},
    {AD_CIRCLE, "CIRCLE", circle_groups},
    {AD_SHAPE, "SHAPE", shape_groups},
    {AD_TEXT, "TEXT", text_groups},
    {AD_ARC, "ARC", arc_groups},
    {AD_TRACE, "TRACE", corner_groups},
    {AD_SOLID, "SOLID", corner_groups},
    {AD_INSERT, "INSERT", insert_groups},
    {AD_ATTDEF, "ATTDEF", attdef_groups},
    {AD_ATTRIB, "ATTRIB", attrib_groups},
    {AD_SEQEND, "SEQEND", {}},
    {AD_POLYLINE, "POLYLINE", polyline_groups},
    {AD_VERTEX, "VERTEX", vertex_groups},
    {AD_3DFACE, "3DFACE", face_groups},
    {AD_DIMENSION, "DIMENSION", dimension_groups},
    {AD_VIEWPORT, "VIEWPORT", viewport_groups},
};

constexpr short appid_groups[] = {2, 70};
// Unlike the entity lists, these hold bare codes without presets, and a point's y and z codes are
// listed one by one.
constexpr short dimstyle_groups[] = {2,  70, 3,   4,   5,   6,   7,   40,  41,  42,  43,  44,  45, 46,
                                     47, 48, 140, 141, 142, 143, 144, 145, 146, 147, 71,  72,  73, 74,
                                     75, 76, 77,  78,  170, 171, 172, 173, 174, 175, 176, 177, 178};
// 73 is the dash count, which table_field keeps apart from the other integers. The dashes
// themselves (49) repeat, so they have no entry here and no field in table_field.
constexpr short ltype_groups[] = {2, 70, 3, 72, 73, 40};
constexpr short layer_groups[] = {2, 70, 62, 6};
constexpr short style_groups[] = {2, 70, 40, 41, 50, 71, 42, 3, 4};
constexpr short ucs_groups[] = {2, 70, 10, 20, 30, 11, 21, 31, 12, 22, 32};
constexpr short view_groups[] = {2, 70, 40, 10, 20, 41, 11, 21, 31, 12, 22, 32, 42, 43, 44, 50, 71};
// The codes 17, 27 and 37 are the eighth point, which is why table_field allows 8 points where
// entity_field allows 7.
constexpr short vport_groups[] = {2,  70, 10, 20, 11, 21, 12, 22, 13, 23, 14, 24, 15, 25, 16, 26, 36, 17,
                                  27, 37, 40, 41, 42, 43, 44, 50, 51, 71, 72, 73, 74, 75, 76, 77, 78};

// The number is also the index the reader uses into ad_file::tables, so it has to stay below
// AD_TABLES.
const DxfTable tables[] = {
    {AD_TABLE_APPID, "APPID", appid_groups}, {AD_TABLE_DIMSTYLE, "DIMSTYLE", dimstyle_groups},
    {AD_TABLE_LTYPE, "LTYPE", ltype_groups}, {AD_TABLE_LAYER, "LAYER", layer_groups},
    {AD_TABLE_STYLE, "STYLE", style_groups}, {AD_TABLE_UCS, "UCS", ucs_groups},
    {AD_TABLE_VIEW, "VIEW", view_groups},    {AD_TABLE_VPORT, "VPORT", vport_groups},
};

// Offsets instead of addresses let one constant table serve any AdHeader; header_field adds the
// header's own address.
#define HEADER_AT(field) offsetof(AdHeader, field)
// The last column depends on the type: the buffer's size for TEXT, the count of doubles for REAL,
// unused for INT16. $LIMMIN has 2, so its group 30 finds no field and is ignored on reading.
const DxfHeaderVar header_vars[] = {
    {"$ACADVER", 1, DxfField::TEXT, HEADER_AT(version), sizeof(AdHeader::version)},
    {"$DWGCODEPAGE", 3, DxfField::TEXT, HEADER_AT(codepage), AD_NAME_CHARS},
    {"$INSBASE", 10, DxfField::REAL, HEADER_AT(insbase), 3},
    {"$EXTMIN", 10, DxfField::REAL, HEADER_AT(extmin), 3},
    {"$EXTMAX", 10, DxfField::REAL, HEADER_AT(extmax), 3},
    {"$LIMMIN", 10, DxfField::REAL, HEADER_AT(limmin), 2},
    {"$LIMMAX", 10, DxfField::REAL, HEADER_AT(limmax), 2},
    {"$VIEWCTR", 10, DxfField::REAL, HEADER_AT(viewctr), 2},
    {"$VIEWSIZE", 40, DxfField::REAL, HEADER_AT(viewsize), 1},
    {"$LTSCALE", 40, DxfField::REAL, HEADER_AT(ltscale), 1},
    {"$TEXTSIZE", 40, DxfField::REAL, HEADER_AT(textsize), 1},
    {"$TRACEWID", 40, DxfField::REAL, HEADER_AT(tracewid), 1},
    {"$PDMODE", 70, DxfField::INT16, HEADER_AT(pdmode), 0},
    {"$PDSIZE", 40, DxfField::REAL, HEADER_AT(pdsize), 1},
    {"$LUNITS", 70, DxfField::INT16, HEADER_AT(lunits), 0},
    {"$LUPREC", 70, DxfField::INT16, HEADER_AT(luprec), 0},
    {"$AUNITS", 70, DxfField::INT16, HEADER_AT(aunits), 0},
    {"$AUPREC", 70, DxfField::INT16, HEADER_AT(auprec), 0},
    {"$CECOLOR", 62, DxfField::INT16, HEADER_AT(cecolor), 0},
    {"$CLAYER", 8, DxfField::TEXT, HEADER_AT(clayer), AD_NAME_CHARS},
    {"$CELTYPE", 6, DxfField::TEXT, HEADER_AT(celtype), AD_NAME_CHARS},
    {"$TEXTSTYLE", 7, DxfField::TEXT, HEADER_AT(textstyle), AD_NAME_CHARS},
    {"$DIMSTYLE", 2, DxfField::TEXT, HEADER_AT(dimstyle), AD_NAME_CHARS},
};
#undef HEADER_AT

// Copies in order by keeping the address of the pointer to fill next. *ok is only ever set to
// false, so the caller has to start it at true. When memory runs out, the items copied so far are
// returned as a properly ended list, which the caller owns.
AdXdata *copy_xdata(const AdXdata *from, bool *ok) {
    AdXdata *first = nullptr, **link = &first;
    for (; from; from = from->next) {
        auto *item = static_cast<AdXdata *>(std::malloc(sizeof(AdXdata)));
        if (!item) {
            *ok = false;
            break;
        }
        *item = *from;
        // The assignment above also copied the source's next. Left in place, it would tie the copy
        // to the source's items and have them freed twice.
        item->next = nullptr;
        *link = item;
        link = &item->next;
    }
    return first;
}

// Copies of the records of a list linked through next.
AdEntity *copy_entities(const AdEntity *from, bool *ok) {
    // Works in mutual recursion with dxf_copy_entity, which copies each record's own lists, so
    // attached records are copied to any depth.
    AdEntity *first = nullptr, **link = &first;
    for (; from && *ok; from = from->next) {
        auto *copy = static_cast<AdEntity *>(std::malloc(sizeof(AdEntity)));
        if (!copy) {
            *ok = false;
            break;
        }
        *link = copy;
        // The record is linked before it is filled, so one whose lists were copied only in part
        // still belongs to the returned list and is freed with it. Its next is set to null by
        // dxf_copy_entity, which ends the list.
        link = &copy->next;
        *ok = dxf_copy_entity(*from, copy);
    }
    return first;
}

} // namespace

// Codes with a field of their own are handled in the switch; the rest fall into runs that index
// arrays, as 42 gives reals[2] and 74 gives ints[4]. The same field serves different kinds, so
// what it means depends on the entity.
DxfField entity_field(AdEntity &e, int code) {
    switch (code) {
    case 1: return text(e.text, sizeof e.text);
    case 2: return text(e.name, sizeof e.name);
    case 3: return text(e.prompt, sizeof e.prompt);
    case 6: return text(e.linetype, sizeof e.linetype);
    case 7: return text(e.style, sizeof e.style);
    case 8: return text(e.layer, sizeof e.layer);
    case 38: return real(&e.elevation);
    case 39: return real(&e.thickness);
    case 62: return int16(&e.color);
    case 66: return int16(&e.followFlag);
    case 67: return int16(&e.paperSpace);
    // 68 is viewport[0] and 69 is viewport[1].
    case 68:
    case 69: return int16(&e.viewport[code - 68]);
    case 210: return real(&e.extrusion.x);
    case 220: return real(&e.extrusion.y);
    case 230: return real(&e.extrusion.z);
    default: break;
    }
    // The units digit has to be checked too: 17 to 19 and 27 to 29 lie inside the range but name
    // no point of the seven.
    if (code >= 10 && code <= 36 && code % 10 <= 6)
        return point_field(e.points, 7, code);
    if (code >= 40 && code <= 48)
        return real(&e.reals[code - 40]);
    if (code >= 50 && code <= 58)
        return real(&e.angles[code - 50]);
    if (code >= 70 && code <= 78)
        return int16(&e.ints[code - 70]);
    // An empty field has the type NONE, which the reader's store accepts without writing, so
    // unknown groups are skipped instead of refused.
    return {};
}

// The table matters only for the codes 5 to 7 and 73; every other code maps to the same field in
// all tables.
DxfField table_field(AdTableEntry &t, int table, int code) {
    switch (code) {
    case 2: return text(t.name, sizeof t.name);
    case 3: return text(t.text3, sizeof t.text3);
    case 4: return text(t.text4, sizeof t.text4);
    case 50:
    case 51: return real(&t.angles[code - 50]);
    case 62: return int16(&t.color);
    case 70: return int16(&t.flags);
    default: break;
    }
    // Code 6 is a layer's linetype, while 5, 6 and 7 are a dimension style's dimBlocks[0] to
    // dimBlocks[2]. In other tables these codes have no field.
    if (code >= 5 && code <= 7) {
        if (table == AD_TABLE_LAYER && code == 6)
            return text(t.linetype, sizeof t.linetype);
        if (table == AD_TABLE_DIMSTYLE)
            return text(t.dimBlocks[code - 5], sizeof t.dimBlocks[0]);
        return {};
    }
    // Has to come before the run 71 to 78, which would otherwise put a linetype's count into
    // ints[2].
    if (code == 73 && table == AD_TABLE_LTYPE)
        return int16(&t.dashCount);
    if (code >= 10 && code <= 37 && code % 10 <= 7)
        return point_field(t.points, 8, code);
    if (code >= 40 && code <= 48)
        return real(&t.reals[code - 40]);
    // Counts from 71, as 70 is the flags: 71 is ints[0] here but ints[1] in an entity.
    if (code >= 71 && code <= 78)
        return int16(&t.ints[code - 71]);
    if (code >= 140 && code <= 147)
        return real(&t.moreReals[code - 140]);
    if (code >= 170 && code <= 178)
        return int16(&t.moreInts[code - 170]);
    return {};
}

const DxfKind *dxf_kind(int kind) {
    for (const DxfKind &k : kinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

// The match is exact, case included, so the caller trims the value first. Null means the kind is
// unknown.
const DxfKind *dxf_kind_named(const std::string &name) {
    for (const DxfKind &k : kinds)
        if (name == k.name)
            return &k;
    return nullptr;
}

const DxfTable *dxf_table(int number) {
    for (const DxfTable &t : tables)
        if (t.number == number)
            return &t;
    return nullptr;
}

const DxfTable *dxf_table_named(const std::string &name) {
    for (const DxfTable &t : tables)
        if (name == t.name)
            return &t;
    return nullptr;
}

std::span<const DxfHeaderVar> dxf_header_vars() { return header_vars; }

// The field points into the given header, so storing through it changes that header. A code that
// is not the variable's gives an empty field.
DxfField header_field(AdHeader &header, const DxfHeaderVar &var, int code) {
    auto *at = reinterpret_cast<char *>(&header) + var.offset;
    // Texts, integers and single doubles answer to their own code alone; only points go on to the
    // axis.
    if (var.type != DxfField::REAL || var.size == 1)
        return code == var.code ? DxfField{var.type, at, var.size} : DxfField{};
    // 10, 20 and 30 give the axes 0, 1 and 2. For a variable of 2 doubles, 30 gives axis 2, which
    // is not below the size, and 11 fails on its units digit.
    int axis = code / 10 - 1;
    if (code % 10 != 0 || axis < 0 || axis >= static_cast<int>(var.size))
        return {};
    return real(reinterpret_cast<double *>(at) + axis);
}

// Both names have to be non-null and terminated. Only a to z are folded, independent of the
// locale; other bytes have to match exactly.
bool dxf_names_equal(const char *a, const char *b) {
    for (;; ++a, ++b) {
        char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
        char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 32) : *b;
        if (x != y)
            return false;
        // x and y are equal here, so a zero means both names ended together. A shorter name has
        // already failed above, its terminator differing from the other's letter.
        if (!x)
            return true;
    }
}

// The size has to be at least 1. The source needs no terminator, so a slice of the file's text
// will do.
void dxf_copy_text(char *to, std::size_t size, const char *from, std::size_t length) {
    // With a size of 4, a length of 3 is copied whole, while 4 or more is cut to 3, leaving room
    // for the terminator.
    std::size_t n = length < size ? length : size - 1;
    std::memcpy(to, from, n);
    to[n] = 0;
}

// Lists that *to held before are overwritten, not freed, and *to has to be another record than the
// source.
bool dxf_copy_entity(const AdEntity &from, AdEntity *to) {
    *to = from;
    // The plain assignment left *to sharing the source's lists. They are cleared before anything
    // is allocated, so that after a failure freeing *to releases only its own copies.
    to->next = to->attached = nullptr;
    to->xdata = nullptr;
    bool ok = true;
    to->xdata = copy_xdata(from.xdata, &ok);
    if (ok)
        to->attached = copy_entities(from.attached, &ok);
    return ok;
}

bool dxf_copy_block(const AdBlock &from, AdBlock *to) {
    *to = from;
    // Cleared first for the same reason as in dxf_copy_entity. The reader's stored blocks have no
    // entities, so for them only the extended data is copied and the reader appends the entities
    // it builds.
    to->xdata = nullptr;
    to->entities = nullptr;
    bool ok = true;
    to->xdata = copy_xdata(from.xdata, &ok);
    if (ok)
        to->entities = copy_entities(from.entities, &ok);
    return ok;
}

void dxf_free_xdata(AdXdata *xdata) {
    while (xdata) {
        // The link is read before the item is freed, as it is gone afterwards.
        AdXdata *next = xdata->next;
        std::free(xdata);
        xdata = next;
    }
}

// Records of one list are freed in a loop, and attached lists by recursion through
// ad_genFreeEntLst, so the depth follows the nesting and not the length. Each record has to come
// from malloc.
void dxf_free_entities(AdEntity *first) {
    while (first) {
        AdEntity *next = first->next;
        ad_genFreeEntLst(first);
        std::free(first);
        first = next;
    }
}

// The extended data of entities and that of blocks are separate lists, each freed once here. Code
// that closes out earlier has to set it to null.
ad_file::~ad_file() {
    for (AdXdata *x : xdata)
        dxf_free_xdata(x);
    for (AdBlock &b : blocks)
        ad_genFreeBlock(&b);
    if (out)
        std::fclose(out);
}

// ---- Calls every caller shares ----

const char *ad_genGetEntName(const AdEntity *entity) {
    // A null entity or an unknown kind gives an empty string, so the result is never null.
    const DxfKind *k = entity ? dxf_kind(entity->kind) : nullptr;
    return k ? k->name : "";
}

// For a raw or already emptied record: lists it still holds would be lost. The reader also builds
// its presets with this, and packed entities store only their differences from them.
void ad_genNewEntity(AdEntity *e, int kind) {
    // Clears the padding as well, which matters because the reader's pack compares whole 8-byte
    // words, padding included.
    std::memset(e, 0, sizeof *e);
    e->kind = static_cast<std::int16_t>(kind);
    e->color = AD_COLOR_BYLAYER;
    // 0 is a valid index, so "none" has to be -1, the value the reader's lookups also give for a
    // name they do not find.
    e->layerIndex = e->blockIndex = e->styleIndex = e->dimstyleIndex = -1;
    e->linetypeIndex = AD_BYLAYER;
    std::strcpy(e->layer, "0");
    std::strcpy(e->linetype, "BYLAYER");
    e->extrusion = {0, 0, 1};
    // A kind without a row keeps just the common defaults above.
    if (const DxfKind *k = dxf_kind(kind))
        for (const DxfGroup &g : k->groups)
            if (g.preset != 0) {
                // Presets go through entity_field, so the code alone decides where they land. An
                // INSERT's 41 sets reals[1] to 1.
                DxfField f = entity_field(*e, g.code);
                if (f.type == DxfField::REAL)
                    *static_cast<double *>(f.at) = g.preset;
                else if (f.type == DxfField::INT16)
                    *static_cast<std::int16_t *>(f.at) = static_cast<std::int16_t>(g.preset);
            }
    if (kind == AD_POLYLINE)
        e->followFlag = 1;
}

// Frees what the record owns but not the record itself, which may be the caller's own variable,
// and does not follow next. Clearing the pointers makes a second call harmless.
void ad_genFreeEntLst(AdEntity *entity) {
    if (!entity)
        return;
    dxf_free_xdata(entity->xdata);
    dxf_free_entities(entity->attached);
    entity->xdata = nullptr;
    entity->attached = nullptr;
}

// The block itself stays the caller's, as with ad_genFreeEntLst.
void ad_genFreeBlock(AdBlock *block) {
    if (!block)
        return;
    dxf_free_xdata(block->xdata);
    dxf_free_entities(block->entities);
    block->xdata = nullptr;
    block->entities = nullptr;
}

// These four calls do nothing: an open file's state is in its ad_file, and the reader's presets
// are built on first use.
void ad_genInitRead() {}
void ad_genQuitRead() {}
void ad_genInitWrite() {}
void ad_genQuitWrite() {}
