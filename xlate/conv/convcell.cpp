// The cell reader's body: the group form over a cell's components, and in the 3D library the
// plane of a region cell.
#include "xlate/conv/convcell.h"

#include "geom/gtypefree/gtypefree.h"
#include "xlate/conv/convcurves.h"
#include "xlate/conv/convgeom.h"
#include "xlate/conv/convheader.h"
#include "xlate/conv/convwalk.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Turns a CELL element and the components behind it into records placed in the caller's count and
// array. conv_read_cell picks the route: a 3D region cell goes to ReadRegionCell, which reads the
// components itself and tries to bound one plane with them, while other cells have their members
// gathered and a group record put last. ReadRegionCell ends in the same group form when a boundary
// or the plane cannot be made. Until its hand-out it owns the records it collected, next to the
// complex strings it builds itself, so its later exits have to release both.
int make_group(int format, const char *name, int count, GType *const *members, GType **out) {
    return (format == CONV_FORMAT_2D ? MakeGroupRecord2d : MakeGroupRecord)(name, count, members, out);
}

// The cell's name: two radix-50 words as six characters.
void cell_name(const TelvElement *cell, char name[7]) {
    // The two 16-bit words lie two bytes apart; at three characters a word they fill six of the
    // seven places in the name.
    std::uint16_t words[2] = {telv_get<std::uint16_t>(cell, TELV_CELL_NAME),
                              telv_get<std::uint16_t>(cell, TELV_CELL_NAME + 2)};
    dgn_radix50_to_text(words, 2, name);
}

// Words the components take in the file: the description's length less the header's own words.
int component_words(const TelvElement *cell) {
    // Both values widen to int before the subtraction, so a small length gives a negative result
    // instead of wrapping. A length of 100 with a word count of 40 gives 100 - 40 + 17 = 77.
    return telv_get<std::int16_t>(cell, TELV_TOTAL_LENGTH) - telv_get<std::uint16_t>(cell, TELV_WORDS) + 17;
}

// Null entries are passed over, and the list is left empty so that a second call frees nothing
// twice.
void free_records(std::vector<GType *> &records) {
    for (GType *r : records)
        if (r)
            GTypeFree(r);
    records.clear();
}

// The records handed out as a new array with the count.
int hand_out(ConvReadCall &call, std::vector<GType *> &records) {
    // Without memory the records are freed here, so a caller has nothing left to release and just
    // returns 0.
    auto *out = new (std::nothrow) GType *[records.size()];
    if (!out) {
        free_records(records);
        conv_write_message(14, call.type);
        return 0;
    }
    // Only the pointers are copied: the records now belong to whoever takes the array, and the
    // vector must not free them.
    std::copy(records.begin(), records.end(), out);
    *call.count = static_cast<int>(records.size());
    *call.array = out;
    return 1;
}

// The reader of a region component's type, called directly.
ConverterEntry region_reader(int type) {
    // A type outside these four gives null, which makes ReadRegionCell pass the component over
    // with its slot left empty.
    switch (type) {
    case 6: return GC_TELV_SHAPEToGLineString;
    case 14: return GC_TELV_CPLXSHAPEToGComplexString;
    case 15: return GC_TELV_ELLIPSEToGEllipse;
    case 27: return GC_TELV_BSPCURHDRToGBspCurve;
    default: return nullptr;
    }
}

// One complex string over copies of the curves of the records (which keep theirs); false
// with message 13 when they do not join.
bool joined_boundary(const std::vector<GType *> &records, double tolerance, GeomRef *out) {
    int n = 0;
    GeomRef *members = nullptr;
    if (!CollectCurveMembers(static_cast<int>(records.size()), records.data(), &n, &members))
        return false;
    // Entries before `copied` are copies owned here; those from it on still point into the
    // records. If the third of four copies fails, `copied` is 2 and the cleanup frees entries 0
    // and 1 only.
    int copied = 0;
    for (GeomRef copy; copied < n; ++copied) {
        if (!CopyGeometry(members[copied], &copy))
            break;
        members[copied] = copy;
    }
    // The string is tried only when each member was copied. On success neither the array nor the
    // copies are freed here, since they now make up the string.
    bool made = copied == n && MakeComplexStringGeometry(n, members, 0, tolerance, out);
    if (!made) {
        for (int i = 0; i < copied; ++i)
            FreeGeometry(members[i]);
        c2d_free(members);
        // A failed copy stays silent; the message is for members that were all there but did not
        // join.
        if (copied == n)
            conv_write_message(13, "TELV_CELL"); // the message names its element
    }
    return made;
}

} // namespace

int ReadRegionCell(ConvReadCall &call, const char *name, int components) {
    const TelvElement *cell = call.element;
    if (!cell || telv_type(cell) != 2)
        return 0;
    int ignored;
    // This test comes before the outputs are cleared, so a zero count on a region cell returns
    // with the caller's count and array untouched by this function.
    if (components == 0 && dgn_region_cell(cell, &ignored) == 1)
        return 0;
    *call.count = 0;
    *call.array = nullptr;
    // Each slot references a boundary curve: a record's geometry, or a complex string made
    // here (owned) for a component that gave several records.
    std::vector<GeomRef> slots(static_cast<std::size_t>(std::max(components, 0)), GeomRef{nullptr, GTypeKind(0)});
    std::vector<GeomRef> owned;
    // Owns every record read so far. The slots borrow geometry from these records, so they must
    // live until the plane has been made.
    std::vector<GType *> collected;
    auto release_owned = [&]() {
        for (const GeomRef &g : owned)
            FreeGeometry(g);
        owned.clear();
    };
    // Joining tolerance in master units: a master scale of 0.001 gives 0.01.
    double tolerance = 10.0 * conv_master_scale();
    bool failed = false;
    auto buffer = std::make_unique<TelvElement>();
    for (int k = 0; k < components; ++k) {
        // One read per component, even for one that is then skipped, keeps k in step with the
        // slots and moves the input past the cell.
        int status = dgn_read_element(buffer.get(), 0);
        if (status == CONV_READ_ERROR) {
            release_owned();
            free_records(collected);
            return 0;
        }
        ConverterEntry reader = status == 0 ? region_reader(telv_type(buffer.get())) : nullptr;
        if (!reader)
            continue;
        int n = 0;
        GType **made = nullptr;
        reader(buffer.get(), const_cast<double *>(call.transform), &n, &made);
        if (n <= 0 || !made) {
            // The array may exist with a zero count, so it is released before the component is
            // passed over.
            delete[] made;
            continue;
        }
        std::vector<GType *> records(made, made + n);
        delete[] made;
        // From here the records are released through `collected`; the reader's array held nothing
        // but the pointers.
        collected.insert(collected.end(), records.begin(), records.end());
        // After a failed boundary the plane is given up, but the remaining components are still
        // read and collected because the group form needs them all.
        if (failed)
            continue;
        if (n > 1) {
            GeomRef chain;
            if (!joined_boundary(records, tolerance, &chain)) {
                failed = true;
                continue;
            }
            owned.push_back(chain);
            slots[static_cast<std::size_t>(k)] = chain;
        } else {
            GTypeKind code;
            void *geometry;
            // The slot borrows the geometry; the record goes on owning it.
            if (GetRecordGeometry(records[0], &code, &geometry) && geometry)
                slots[static_cast<std::size_t>(k)] = GeomRef{geometry, code};
        }
    }
    if (!failed) {
        GeomRef plane;
        GType *record = nullptr;
        if (MakePlaneGeometry(components, slots.data(), 0, &plane)) {
            if (conv_make_record(GTypeKind::GPlane, plane.geometry, cell, &record)) {
                // Safe to release only now: the plane holds its own copies of the boundary curves,
                // so neither the strings nor the component records are needed.
                release_owned();
                free_records(collected);
                return conv_hand_out(call, record);
            }
            // The plane was made but got no record, so it still belongs to this function; control
            // then falls through to the group form.
            FreeGeometry(plane);
        }
    }
    release_owned();
    // The group form over the records collected.
    GType *group = nullptr;
    if (!make_group(CONV_FORMAT_3D, name, static_cast<int>(collected.size()), collected.data(), &group)) {
        free_records(collected);
        return 0;
    }
    // The group goes last, after its members, and from here hand_out frees it with them on
    // failure.
    collected.push_back(group);
    if (!hand_out(call, collected))
        return 0;
    conv_write_message(4, call.type, 1, "GGroup");
    return 1;
}

int conv_read_cell(int format, void *input, void *transform, int *count, void *array) {
    ConvReadCall call(input, transform, count, array, format);
    if (!call.begin())
        return 0;
    char name[7];
    cell_name(call.element, name);
    int components = 0;
    // The count filled in by this test is the one ReadRegionCell loops over.
    if (format == CONV_FORMAT_3D && dgn_region_cell(call.element, &components) == 1)
        return ReadRegionCell(call, name, components);
    int n = 0;
    GType **records = nullptr;
    int status = conv_gather_cell_members(format, const_cast<double *>(call.transform), component_words(call.element),
                                          &n, &records);
    if (status == CONV_END || status == CONV_UNEXPECTED_END) {
        conv_write_message(10, call.type);
        // The members already converted are dropped as well, so a truncated cell hands nothing
        // out.
        for (int i = 0; i < n; ++i)
            conv_free_record(format, records[i]);
        delete[] records;
        return 0;
    }
    if (status == CONV_READ_ERROR) {
        conv_write_message(11, "GC_TELV_CELLToGGroup", call.type);
        return 0;
    }
    if (n == 0) {
        delete[] records;
        return 0;
    }
    *call.count = n;
    *call.array = records;
    GType *group = nullptr;
    // Count and array were set before this attempt, so a failure still returns 1 with the
    // components alone.
    if (!make_group(format, name, n, records, &group))
        return 1;
    records[n] = group; // the gathered array keeps room for one more
    *call.count = n + 1;
    conv_write_message(4, call.type, 1, "GGroup");
    return 1;
}
