// curvelib1 and curvelib2d1: typed geometry written to and read from a GeomArchive.
//
// A typed geometry is its kind code (one byte) and its record, field by field in declaration
// order, little-endian; an array is its 32-bit count and its elements (arrays whose length
// follows from other fields omit the count), an optional part a presence byte, a member or
// profile again a typed geometry. One description per kind serves both directions. Reading
// trusts nothing: counts are capped, nesting is capped, the kinds must be known, and a
// partly read record is released before the failure is answered.
#include "platform/geomlib/cl_internal.h"

using namespace geomlib;

namespace {

// Cap on the elements of one array or net, 4194304, so that a damaged count is refused before
// memory is asked for.
constexpr std::uint32_t max_elements = 1u << 22;
// The sixteenth level of nesting is still handled and a seventeenth is refused, which bounds the
// recursion when complex strings hold complex strings.
constexpr int max_depth = 16;

// Writer and Reader offer the same raw call, so the templates below take either. reading is a
// compile-time constant, which leaves the allocating branches out of the writing side. raw takes a
// non-const pointer because one signature serves both directions.
struct Writer {
    static constexpr bool reading = false;
    GeomArchive *archive;
    int depth = 0;
    int raw(void *bytes, std::size_t n) { return archive->put(bytes, n) == 0 ? CL_OK : CL_ARCHIVE; }
};

struct Reader {
    static constexpr bool reading = true;
    GeomArchive *archive;
    int depth = 0;
    int raw(void *bytes, std::size_t n) { return archive->get(bytes, n) == 0 ? CL_OK : CL_ARCHIVE; }
};

// Leaves the enclosing function with the first failing code. A record therefore stops at its first
// bad field, and releasing what was read before it is left to geom.
#define IO_TRY(expr)                                                                                                   \
    do {                                                                                                               \
        int io_code_ = (expr);                                                                                         \
        if (io_code_ != CL_OK)                                                                                         \
            return io_code_;                                                                                           \
    } while (0)

// Copies the object's own bytes, so the width of a field's type is its width in the archive.
// Changing a field's type, or the order of calls in a record, changes the format for data already
// written.
template <class IO, class T>
int scalar(IO &io, T &v) {
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
    return io.raw(&v, sizeof v);
}

template <class IO>
int value(IO &io, Point3d &p) {
    IO_TRY(scalar(io, p.x));
    IO_TRY(scalar(io, p.y));
    return scalar(io, p.z);
}

template <class IO>
int value(IO &io, Point2d &p) {
    IO_TRY(scalar(io, p.x));
    return scalar(io, p.y);
}

template <class IO>
int value(IO &io, double &v) {
    return scalar(io, v);
}
template <class IO>
int value(IO &io, std::uint32_t &v) {
    return scalar(io, v);
}

// Elements of a record-owned array of n elements; when reading, the array is made first.
template <class IO, class T>
int elements(IO &io, T *&array, std::size_t n) {
    // A writer already has its array and skips this step. The length is checked before the
    // allocation, and with n of 0 a null array is not an error.
    if constexpr (IO::reading) {
        if (n > max_elements)
            return CL_ARCHIVE;
        array = new_array<T>(n);
        if (n && !array)
            return CL_NO_MEMORY;
    }
    for (std::size_t i = 0; i < n; ++i)
        IO_TRY(value(io, array[i]));
    return CL_OK;
}

// A counted array: the count, then the elements. When reading, the count is set only once
// the array exists, so a record that fails half-way stays releasable.
template <class IO, class T, class C>
int counted(IO &io, T *&array, C &count) {
    // A null array is written as count 0 whatever its count field says. When reading, this value
    // is a placeholder that the next line overwrites.
    std::uint32_t n = array ? count : 0;
    IO_TRY(scalar(io, n));
    if constexpr (IO::reading) {
        if (n > max_elements)
            return CL_ARCHIVE;
        array = new_array<T>(n);
        if (n && !array)
            return CL_NO_MEMORY;
        count = C(n);
    }
    for (std::uint32_t i = 0; i < n; ++i)
        IO_TRY(value(io, array[i]));
    return CL_OK;
}

// An array whose length follows from other fields, present or not (the weights).
template <class IO, class T>
int optional_elements(IO &io, T *&array, std::size_t n) {
    // When reading, the byte from the archive replaces this value, and anything but 0 means
    // present. The caller passes n, so the field it comes from must have been read before this
    // call.
    std::uint8_t present = array ? 1 : 0;
    IO_TRY(scalar(io, present));
    if (!present) {
        array = nullptr;
        return CL_OK;
    }
    return elements(io, array, n);
}

// geom and record call each other: geom picks the record by kind, and a record that holds members
// or a profile comes back to geom for each of them.
template <class IO>
int geom(IO &io, GeomRef &ref);

template <class IO>
int value(IO &io, GeomRef &ref) {
    return geom(io, ref);
}

// A record-owned GeomRef block, present or not (profiles and rails).
template <class IO>
int optional_ref(IO &io, GeomRef *&ref) {
    std::uint8_t present = ref ? 1 : 0;
    IO_TRY(scalar(io, present));
    if (!present) {
        ref = nullptr;
        return CL_OK;
    }
    // The block hangs on the outer record before it is filled, so if the nested read fails the
    // outer record still leads to it.
    if constexpr (IO::reading) {
        ref = static_cast<GeomRef *>(c2d_alloc(sizeof(GeomRef)));
        if (!ref)
            return CL_NO_MEMORY;
    }
    return geom(io, *ref);
}

template <class IO>
int range(IO &io, double &u0, double &v0, double &u1, double &v1) {
    IO_TRY(scalar(io, u0));
    IO_TRY(scalar(io, v0));
    IO_TRY(scalar(io, u1));
    return scalar(io, v1);
}

// Boundary lists hold complex strings directly, not as GeomRef, so each is stored without a kind
// code and adds no nesting level of its own; its members go through geom and do both.
template <class IO>
int value(IO &io, GComplexString &s);

// --- the kinds -----------------------------------------------------------------------------

template <class IO>
int record(IO &io, GPoint &p) {
    return value(io, p.position);
}

template <class IO>
int record(IO &io, GLine &l) {
    IO_TRY(value(io, l.origin));
    IO_TRY(value(io, l.direction));
    IO_TRY(scalar(io, l.startParam));
    return scalar(io, l.endParam);
}

template <class IO>
int record(IO &io, GLineString &s) {
    IO_TRY(counted(io, s.points, s.pointCount));
    IO_TRY(scalar(io, s.closureClass));
    return scalar(io, s.planarityClass);
}

template <class IO>
int record(IO &io, GComplexString &s) {
    IO_TRY(counted(io, s.members, s.memberCount));
    IO_TRY(scalar(io, s.closureClass));
    return scalar(io, s.planarityClass);
}

template <class IO>
int value(IO &io, GComplexString &s) {
    return record(io, s);
}

template <class IO>
int record(IO &io, GEllipse &e) {
    IO_TRY(value(io, e.center));
    IO_TRY(value(io, e.normal));
    IO_TRY(value(io, e.majorAxis));
    return scalar(io, e.axisRatio);
}

template <class IO>
int record(IO &io, GArc &a) {
    // The cast picks the GEllipse overload; without it the call would resolve to this same
    // function and recurse without end.
    IO_TRY(record(io, static_cast<GEllipse &>(a)));
    IO_TRY(scalar(io, a.startAngle));
    return scalar(io, a.endAngle);
}

// The boundaries, flags and parameter range of plane, cone, sphere and torus.
template <class IO, class K>
int bounded_tail(IO &io, K &s) {
    // One template serves four kinds, so each must have these fields under the same names. The
    // records of cone, sphere and torus add their boundaryFlag after this tail; the plane's ends
    // with it.
    IO_TRY(counted(io, s.boundaries, s.boundaryCount));
    IO_TRY(scalar(io, s.surfaceFlag));
    IO_TRY(scalar(io, s.boundsMode));
    return range(io, s.uMin, s.vMin, s.uMax, s.vMax);
}

template <class IO>
int record(IO &io, GPlane &p) {
    IO_TRY(value(io, p.origin));
    IO_TRY(value(io, p.normal));
    IO_TRY(value(io, p.refDirection));
    return bounded_tail(io, p);
}

template <class IO>
int record(IO &io, GCone &c) {
    // The type of base is fixed, so its record is nested without a kind code and does not count
    // towards max_depth.
    IO_TRY(record(io, c.base));
    IO_TRY(scalar(io, c.sinHalfAngle));
    IO_TRY(scalar(io, c.cosHalfAngle));
    IO_TRY(bounded_tail(io, c));
    return scalar(io, c.boundaryFlag);
}

template <class IO>
int record(IO &io, GSphere &s) {
    IO_TRY(value(io, s.center));
    IO_TRY(value(io, s.refDirection));
    IO_TRY(value(io, s.axis));
    IO_TRY(scalar(io, s.radius));
    IO_TRY(bounded_tail(io, s));
    return scalar(io, s.boundaryFlag);
}

template <class IO>
int record(IO &io, GTorus &t) {
    IO_TRY(value(io, t.center));
    IO_TRY(value(io, t.axis));
    IO_TRY(value(io, t.refDirection));
    IO_TRY(scalar(io, t.radius1));
    IO_TRY(scalar(io, t.radius2));
    IO_TRY(bounded_tail(io, t));
    return scalar(io, t.boundaryFlag);
}

template <class IO>
int record(IO &io, GBspCurve &c) {
    // The poles must come first: on reading, their call sets poleCount, and the weights that
    // follow carry no count of their own.
    IO_TRY(counted(io, c.poles, c.poleCount));
    IO_TRY(optional_elements(io, c.weights, c.poleCount));
    IO_TRY(counted(io, c.knots, c.knotCount));
    IO_TRY(scalar(io, c.curveTolerance));
    IO_TRY(scalar(io, c.rationalFlag));
    IO_TRY(scalar(io, c.order));
    IO_TRY(scalar(io, c.closureClass));
    return scalar(io, c.planarityClass);
}

template <class IO>
int record(IO &io, GBspSurface &s) {
    std::uint32_t nu = s.poles ? s.uPoleCount : 0, nv = s.poles ? s.vPoleCount : 0;
    IO_TRY(scalar(io, nu));
    IO_TRY(scalar(io, nv));
    // The product is taken in size_t: in 32 bits, 65536 by 65536 would wrap to 0 and pass the cap.
    // A net of 2048 by 2048 just fits. Unlike the cap in counted, this one applies to writing too.
    std::size_t n = std::size_t(nu) * nv;
    if (n > max_elements)
        return CL_ARCHIVE;
    IO_TRY(elements(io, s.poles, n));
    // The counts are stored once the poles are in place; until then the local n gives the length,
    // and it sizes the weights as well.
    if constexpr (IO::reading) {
        s.uPoleCount = nu;
        s.vPoleCount = nv;
    }
    IO_TRY(optional_elements(io, s.weights, n));
    IO_TRY(counted(io, s.uKnots, s.uKnotCount));
    IO_TRY(counted(io, s.vKnots, s.vKnotCount));
    IO_TRY(scalar(io, s.surfaceTolerance));
    IO_TRY(scalar(io, s.rationalFlag));
    IO_TRY(counted(io, s.paramBoundaries, s.paramBoundaryCount));
    IO_TRY(counted(io, s.boundaries, s.boundaryCount));
    IO_TRY(scalar(io, s.uOrder));
    IO_TRY(scalar(io, s.vOrder));
    IO_TRY(scalar(io, s.planarityClass));
    IO_TRY(scalar(io, s.uClosureClass));
    IO_TRY(scalar(io, s.vClosureClass));
    IO_TRY(scalar(io, s.boundsMode));
    return range(io, s.uMin, s.vMin, s.uMax, s.vMax);
}

template <class IO>
int record(IO &io, GProjection &p) {
    IO_TRY(value(io, p.direction));
    // An absent profile takes one zero byte; a present one is a full typed geometry with its kind
    // code. A profile block whose geometry is null is not written as absent but fails with
    // CL_BAD_ARGUMENT.
    IO_TRY(optional_ref(io, p.profile));
    IO_TRY(scalar(io, p.surfaceCode));
    IO_TRY(scalar(io, p.profileNormalFlag));
    return scalar(io, p.surfaceFlag);
}

template <class IO>
int record(IO &io, GRevolution &r) {
    IO_TRY(value(io, r.axisOrigin));
    IO_TRY(value(io, r.axisDirection));
    IO_TRY(scalar(io, r.sweepAngle));
    IO_TRY(optional_ref(io, r.profile));
    IO_TRY(scalar(io, r.surfaceCode));
    IO_TRY(scalar(io, r.profileNormalFlag));
    return scalar(io, r.surfaceFlag);
}

template <class IO>
int record(IO &io, GRuled &r) {
    IO_TRY(optional_ref(io, r.curve1));
    IO_TRY(optional_ref(io, r.curve2));
    // Not done through optional_ref because surface points at a GBspSurface, not a GeomRef: the
    // archive holds a presence byte and then the bare record, with no kind code.
    std::uint8_t present = r.surface ? 1 : 0;
    IO_TRY(scalar(io, present));
    if (present) {
        if constexpr (IO::reading) {
            r.surface = static_cast<GBspSurface *>(c2d_alloc(sizeof(GBspSurface)));
            if (!r.surface)
                return CL_NO_MEMORY;
        }
        IO_TRY(record(io, *r.surface));
    }
    IO_TRY(scalar(io, r.surfaceCode));
    IO_TRY(scalar(io, r.reserved));
    return scalar(io, r.surfaceFlag);
}

template <class IO>
int record(IO &io, GPolymesh &m) {
    IO_TRY(counted(io, m.vertices, m.vertexCount));
    std::uint32_t faces = m.indices ? m.faceCount : 0, per = m.indices ? m.verticesPerFace : 0;
    IO_TRY(scalar(io, faces));
    IO_TRY(scalar(io, per));
    // The indices are one flat array: 100 faces of 4 vertices are 400 entries. Both factors are
    // archived and the length is derived from them, under the same cap as a surface net.
    std::size_t n = std::size_t(faces) * per;
    if (n > max_elements)
        return CL_ARCHIVE;
    IO_TRY(elements(io, m.indices, n));
    if constexpr (IO::reading) {
        m.faceCount = faces;
        m.verticesPerFace = per;
    }
    return scalar(io, m.flags);
}

template <class IO>
int record(IO &io, GPoint2d &p) {
    return value(io, p.position);
}

template <class IO>
int record(IO &io, GLine2d &l) {
    IO_TRY(value(io, l.origin));
    IO_TRY(value(io, l.direction));
    IO_TRY(scalar(io, l.startParam));
    return scalar(io, l.endParam);
}

template <class IO>
int record(IO &io, GLineString2d &s) {
    IO_TRY(counted(io, s.points, s.pointCount));
    IO_TRY(scalar(io, s.closureClass));
    return scalar(io, s.shapeClass);
}

template <class IO>
int record(IO &io, GRectangle2d &r) {
    IO_TRY(value(io, r.origin));
    IO_TRY(value(io, r.xDirection));
    IO_TRY(scalar(io, r.width));
    return scalar(io, r.height);
}

template <class IO>
int record(IO &io, GComplexString2d &s) {
    IO_TRY(counted(io, s.members, s.memberCount));
    IO_TRY(scalar(io, s.closureClass));
    return scalar(io, s.planarityClass);
}

template <class IO>
int record(IO &io, GEllipse2d &e) {
    IO_TRY(value(io, e.center));
    IO_TRY(value(io, e.majorAxis));
    IO_TRY(scalar(io, e.axisRatio));
    return scalar(io, e.sense);
}

template <class IO>
int record(IO &io, GArc2d &a) {
    IO_TRY(record(io, static_cast<GEllipse2d &>(a)));
    IO_TRY(scalar(io, a.startAngle));
    return scalar(io, a.endAngle);
}

// Field for field the same layout as the GBspCurve record, but written out separately, so a change
// to one does not carry over to the other.
template <class IO>
int record(IO &io, GBspCurve2d &c) {
    IO_TRY(counted(io, c.poles, c.poleCount));
    IO_TRY(optional_elements(io, c.weights, c.poleCount));
    IO_TRY(counted(io, c.knots, c.knotCount));
    IO_TRY(scalar(io, c.curveTolerance));
    IO_TRY(scalar(io, c.rationalFlag));
    IO_TRY(scalar(io, c.order));
    IO_TRY(scalar(io, c.closureClass));
    return scalar(io, c.planarityClass);
}

// --- typed geometry ------------------------------------------------------------------------

std::size_t any_record_size(GTypeKind kind) {
    // A size of 0 means the 3d side does not know the kind and the 2d side is asked; 0 from both
    // is how geom recognises an unknown kind.
    std::size_t n = cl_record_size(kind);
    return n ? n : c2d_record_size(kind);
}

// The result tells whether a visitor knew the kind, not whether f succeeded. geom therefore takes
// the record's outcome through a captured code.
template <class F>
bool visit_any(GTypeKind kind, void *g, F &&f) {
    return visit3d(kind, g, f) || visit2d(kind, g, f);
}

// The kind code and the record. A reader allocates the record and, on failure, releases what
// it read and leaves ref empty.
template <class IO>
int geom(IO &io, GeomRef &ref) {
    // Checked before the count goes up, so this early return leaves depth balanced; the later
    // paths all run to the end and lower it again.
    if (io.depth >= max_depth)
        return CL_ARCHIVE;
    ++io.depth;
    int code = CL_OK;
    if constexpr (IO::reading) {
        ref = {nullptr, GTypeKind::GGroup};
        std::uint8_t kind = 0;
        code = scalar(io, kind);
        std::size_t size = code == CL_OK ? any_record_size(GTypeKind(kind)) : 0;
        if (code == CL_OK && !size)
            code = CL_ARCHIVE;
        if (code == CL_OK) {
            ref = {c2d_alloc(size), GTypeKind(kind)};
            if (!ref.geometry)
                code = CL_NO_MEMORY;
        }
        if (code == CL_OK)
            visit_any(ref.kind, ref.geometry, [&](auto *rec) { code = record(io, *rec); });
        // The record may be partly filled here, so the release depends on fields not yet reached
        // being empty in a fresh block.
        if (code != CL_OK && ref.geometry)
            free_any(ref);
    } else {
        std::uint8_t kind = std::uint8_t(ref.kind);
        // The kind byte goes out before the record, so a failure further in leaves the bytes
        // already put in the archive.
        code = ref.geometry ? scalar(io, kind) : CL_BAD_ARGUMENT;
        if (code == CL_OK && !visit_any(ref.kind, ref.geometry, [&](auto *rec) { code = record(io, *rec); }))
            code = CL_BAD_KIND;
    }
    --io.depth;
    return code;
}

// One typed geometry whose kind passes accept.
int read_top(GeomArchive *archive, GeomRef *out, bool (*accept)(GTypeKind)) {
    if (!archive || !out)
        return CL_BAD_ARGUMENT;
    Reader io{archive};
    GeomRef ref;
    // The kind is judged after the whole record has been read, so a refused geometry has been
    // consumed from the archive and is released here. out is written on success alone.
    int code = geom(io, ref);
    if (code == CL_OK && !accept(ref.kind)) {
        free_any(ref);
        code = CL_BAD_KIND;
    }
    if (code == CL_OK)
        *out = ref;
    return code;
}

int write_top(GeomArchive *archive, const GeomRef *ref, bool (*accept)(GTypeKind)) {
    if (!archive || !ref || !ref->geometry)
        return CL_BAD_ARGUMENT;
    if (!accept(ref->kind))
        return CL_BAD_KIND;
    Writer io{archive};
    // geom takes a non-const reference because reading fills it. A shallow copy is enough, as the
    // writing branches allocate and release nothing.
    GeomRef copy = *ref;
    return geom(io, copy);
}

} // namespace

// The six entry points differ in direction and in the kind test they pass; a geometry that fails
// the test yields CL_BAD_KIND.
void cl_curve_read(GeomArchive *archive, GeomRef *out, int *status) {
    set_status(status, read_top(archive, out, cl_is_curve_kind));
}

void cl_surface_read(GeomArchive *archive, GeomRef *out, int *status) {
    set_status(status, read_top(archive, out, cl_is_surface_kind));
}

void cl_curve_write(GeomArchive *archive, const GeomRef *ref, int *status) {
    set_status(status, write_top(archive, ref, cl_is_curve_kind));
}

void cl_surface_write(GeomArchive *archive, const GeomRef *ref, int *status) {
    set_status(status, write_top(archive, ref, cl_is_surface_kind));
}

void c2d_read_geom(GeomArchive *archive, GeomRef *out, int *status) {
    set_status(status, read_top(archive, out, c2d_is_2d_kind));
}

void c2d_write_geom(GeomArchive *archive, const GeomRef *ref, int *status) {
    set_status(status, write_top(archive, ref, c2d_is_2d_kind));
}
