// Graphic-group records (ggroup.h).
#include "xlate/common/ggroup.h"

#include "geom/gtypefree/gtypefree.h"
#include "platform/win32/win32.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Builds, finds, fills and orders group records, each a GType whose geometry is a GGroupHeader and
// whose headerCopies array holds copies of its members' heads. A new record has a capacity but no
// array; xfer_add_members allocates it and keeps headerCopyCount and the header's memberCount
// equal. xfer_order_check matches those copies to records by element identifier alone, so a record
// needs its identifier before it is added to a group.
constexpr int FORMAT_2D = 0x100;
constexpr int FORMAT_3D = 0x200;
constexpr std::uint32_t MOST_ENTRIES = 255;

// The name in wide characters into a buffer of GGROUP_NAME_CHARS, cut to fit.
void widen(const char *name, char16_t *out) {
    out[0] = 0;
    if (!name)
        return;
    // At most GGROUP_NAME_CHARS - 1 bytes are kept, which leaves room for the terminator that the
    // length of -1 also converts; without the cut a long name would make the conversion fail
    // instead of being shortened.
    std::string cut(name, strnlen(name, GGROUP_NAME_CHARS - 1));
    if (MultiByteToWideChar(CP_ACP, 0, cut.c_str(), -1, reinterpret_cast<LPWSTR>(out), GGROUP_NAME_CHARS) == 0)
        out[0] = 0;
}

bool same_name(const char16_t *a, const char16_t *b) {
    if (!a || !b)
        return false;
    while (*a && *a == *b)
        ++a, ++b;
    // The loop ends at a difference or at the end of a, so equality here means both ended
    // together: "1" does not match "12".
    return *a == *b;
}

GGroupHeader *header_of(const GType *record) { return static_cast<GGroupHeader *>(record->geometry); }

// Whether the element identifier is an entry of a group record of the list.
bool in_a_nested_group(std::uint32_t id, int count, GType *const *records, const std::vector<bool> &groups) {
    for (int g = 0; g < count; ++g) {
        if (!groups[static_cast<std::size_t>(g)])
            continue;
        // A set flag implies a non-null record, so the pointer needs no test here.
        const GType *group = records[g];
        for (std::uint8_t e = 0; group->headerCopies && e < group->headerCopyCount; ++e)
            if (group->headerCopies[e].elementId == id)
                return true;
    }
    return false;
}

} // namespace

int xfer_make_group_header(const char *name, GGroupHeader **out) {
    *out = nullptr;
    auto *header = static_cast<GGroupHeader *>(c2d_alloc(sizeof(GGroupHeader)));
    auto *text = static_cast<char16_t *>(c2d_alloc(GGROUP_NAME_CHARS * sizeof(char16_t)));
    if (!header || !text) {
        c2d_free(header);
        c2d_free(text);
        return 0;
    }
    widen(name, text);
    header->name = text;
    header->memberFormat = GGROUP_MEMBERS_2D;
    *out = header;
    return 1;
}

int xfer_make_group_record(int format, const char *name, std::uint32_t capacity, GType **out) {
    *out = nullptr;
    if (format != FORMAT_2D && format != FORMAT_3D)
        return 0;
    GGroupHeader *header;
    if (!xfer_make_group_header(name, &header))
        return 0;
    // Only the number is stored; the first xfer_add_members allocates an array of at least this
    // size.
    header->memberCapacity = capacity;
    header->memberFormat = format == FORMAT_2D ? GGROUP_MEMBERS_2D : GGROUP_MEMBERS_3D;
    GType *record = gtype_new(GTypeKind::GGroup, header);
    if (!record) {
        // Without a record nothing else owns the header, so it is released here, the name first
        // because its pointer is read from the header.
        c2d_free(header->name);
        c2d_free(header);
        return 0;
    }
    *out = record;
    return 1;
}

int xfer_find_group(int format, int count, GType *const *records, const char *name, GType **out) {
    *out = nullptr;
    if (!records || (format != FORMAT_2D && format != FORMAT_3D))
        return 0;
    char16_t wanted[GGROUP_NAME_CHARS];
    // The wanted name is cut just as stored names are, so an overlong name still finds its group.
    // A null name becomes the empty one.
    widen(name, wanted);
    for (int i = 0; i < count; ++i) {
        GType *record = records[i];
        if (!record || (format == FORMAT_2D && record->kind != GTypeKind::GGroup) || !record->geometry)
            continue;
        if (same_name(header_of(record)->name, wanted)) {
            *out = record;
            return 1;
        }
    }
    return 0;
}

int xfer_add_members(int format, GType *group, int count, GType *const *records) {
    if ((format != FORMAT_2D && format != FORMAT_3D) || !group || !group->geometry || (count > 0 && !records))
        return 0;
    if (count <= 0)
        return 1;
    GGroupHeader *header = header_of(group);
    std::vector<bool> groups(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        groups[static_cast<std::size_t>(i)] = records[i] && records[i]->kind == GTypeKind::GGroup;
    std::vector<const GType *> joining;
    for (int i = 0; i < count; ++i) {
        const GType *r = records[i];
        // An identifier repeated in the list, or already an entry of a target group outside the
        // list, is appended again.
        if (r && r->head.elementId != 0 && !in_a_nested_group(r->head.elementId, count, records, groups))
            joining.push_back(r);
    }
    std::uint32_t entries = group->headerCopyCount;
    // Tested before anything changes, so a refused call leaves the group as it was, and the count
    // below fits its byte.
    if (entries + joining.size() > MOST_ENTRIES)
        return 0;
    if (joining.empty())
        return 1;
    std::uint32_t needed = entries + static_cast<std::uint32_t>(joining.size());
    std::uint32_t capacity = header->memberCapacity;
    // The shortfall is rounded up to a multiple of 50: from capacity 0 with 255 needed, (255 + 49)
    // / 50 * 50 gives 300.
    if (capacity < needed)
        capacity += (needed - capacity + 49) / 50 * 50;
    // The first add allocates even when the capacity suffices, since the record starts without an
    // array.
    if (!group->headerCopies || capacity != header->memberCapacity) {
        auto *grown = static_cast<GTypeHead *>(c2d_alloc(capacity * sizeof(GTypeHead)));
        if (!grown)
            return 0;
        if (group->headerCopies)
            std::memcpy(grown, group->headerCopies, entries * sizeof(GTypeHead));
        // The old array goes only after its entries are copied; a failed allocation has already
        // returned with the group intact.
        c2d_free(group->headerCopies);
        group->headerCopies = grown;
        header->memberCapacity = capacity;
    }
    for (const GType *r : joining)
        group->headerCopies[entries++] = r->head;
    group->headerCopyCount = static_cast<std::uint8_t>(entries);
    header->memberCount = entries;
    return 1;
}

int xfer_order_check(GType **records, int count) {
    if (!records || count < 2)
        return 1;
    int first = 0;
    while (first < count && (!records[first] || records[first]->head.elementId == 0))
        ++first;
    if (first >= count - 1)
        return 1;
    long n = count - first;
    // Groups that hold each other would swap forever, so the passes are bounded.
    for (long pass = 0; pass < n * (n - 1); ++pass) {
        bool swapped = false;
        for (int i = first; i < count; ++i) {
            GType *group = records[i];
            if (!group || !group->headerCopies)
                continue;
            for (std::uint8_t e = 0; e < group->headerCopyCount; ++e) {
                std::uint32_t id = group->headerCopies[e].elementId;
                int at = i + 1;
                while (at < count && !(records[at] && records[at]->head.elementId == id))
                    ++at;
                if (at < count) {
                    std::swap(records[i], records[at]);
                    swapped = true;
                    // The group now stands at a later index, which this same pass still reaches;
                    // there its entries are searched again from the first.
                    break;
                }
            }
        }
        // Only a whole pass without a swap proves the order; after a return of 0 the list keeps
        // the swaps made.
        if (!swapped)
            return 1;
    }
    return 0;
}
