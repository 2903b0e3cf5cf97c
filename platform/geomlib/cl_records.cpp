// curvelib1: kind categories and sizes, new records, deep copies and releases (curvelib1.h).
#include "platform/geomlib/cl_internal.h"

using namespace geomlib;

// --- kinds ---------------------------------------------------------------------------------

bool cl_is_curve_kind(GTypeKind kind) {
    // Together with cl_is_surface_kind this splits the 3D kinds; GPoint belongs to neither group.
    switch (kind) {
    case GTypeKind::GLine:
    case GTypeKind::GLineString:
    case GTypeKind::GComplexString:
    case GTypeKind::GEllipse:
    case GTypeKind::GArc:
    case GTypeKind::GBspCurve: return true;
    default: return false;
    }
}

bool cl_is_surface_kind(GTypeKind kind) {
    switch (kind) {
    case GTypeKind::GPlane:
    case GTypeKind::GCone:
    case GTypeKind::GBspSurface:
    case GTypeKind::GSphere:
    case GTypeKind::GTorus:
    case GTypeKind::GProjection:
    case GTypeKind::GRevolution:
    case GTypeKind::GRuled:
    case GTypeKind::GPolymesh: return true;
    default: return false;
    }
}

std::size_t cl_record_size(GTypeKind kind) {
    std::size_t size = 0;
    // The record pointer is null, but sizeof looks only at its type. A kind that visit3d does not
    // know leaves the size at 0, and cl_copy_geom and cl_ref_from_provided use that as their test
    // for a 3D kind.
    visit3d(kind, static_cast<void *>(nullptr), [&](auto *rec) { size = sizeof(*rec); });
    return size;
}

// --- new records ---------------------------------------------------------------------------

namespace {

template <class K>
void zero(K *rec) {
    // Overwrites the record without releasing anything, so cl_init is meant for fresh memory or
    // for a record whose heap fields have already been freed.
    std::memset(static_cast<void *>(rec), 0, sizeof(K));
}

const Point3d x_axis{1, 0, 0};
const Point3d z_axis{0, 0, 1};

} // namespace

void cl_init(GPoint *rec) { zero(rec); }
void cl_init(GLine *rec) {
    zero(rec);
    rec->direction = x_axis;
}
void cl_init(GLineString *rec) { zero(rec); }
void cl_init(GComplexString *rec) { zero(rec); }
// The new value is a unit circle about the origin in the xy plane.
void cl_init(GEllipse *rec) {
    zero(rec);
    rec->normal = z_axis;
    rec->majorAxis = la_as_point(la_unit(la_vector(1, 0, 0)));
    rec->axisRatio = 1.0;
}
void cl_init(GArc *rec) {
    // The ellipse's initialiser clears only its own part, so the angles have to be zeroed here
    // first.
    zero(rec);
    cl_init(static_cast<GEllipse *>(rec));
}
void cl_init(GPlane *rec) {
    zero(rec);
    rec->normal = z_axis;
    rec->refDirection = x_axis;
}
void cl_init(GCone *rec) {
    // The half-angle's sine and cosine stay zero, and the range code refuses such a cone until
    // they are set.
    zero(rec);
    cl_init(&rec->base);
}
void cl_init(GBspSurface *rec) { zero(rec); }
void cl_init(GBspCurve *rec) {
    zero(rec);
    rec->curveTolerance = -1.0;
}
void cl_init(GSphere *rec) {
    zero(rec);
    rec->refDirection = x_axis;
    rec->axis = z_axis;
}
void cl_init(GTorus *rec) {
    zero(rec);
    rec->axis = z_axis;
    rec->refDirection = x_axis;
}
void cl_init(GProjection *rec) { zero(rec); }
void cl_init(GRevolution *rec) {
    zero(rec);
    rec->axisDirection = z_axis;
}
void cl_init(GRuled *rec) { zero(rec); }
void cl_init(GPolymesh *rec) { zero(rec); }

// --- generic members -----------------------------------------------------------------------

namespace {

// A GeomRef block holding a deep copy of src, or null (src null: null with ok true).
bool copy_ref_block(const GeomRef *src, GeomRef **out) {
    *out = nullptr;
    // A missing reference is a valid value here, so the result is true and a caller can tell it
    // from a failed allocation.
    if (!src)
        return true;
    auto *ref = static_cast<GeomRef *>(c2d_alloc(sizeof(GeomRef)));
    if (!ref)
        return false;
    // copy_any leaves ref unset when it fails, so only the block itself has to go back.
    if (!copy_any(*src, ref)) {
        c2d_free(ref);
        return false;
    }
    *out = ref;
    return true;
}

// Releases a GeomRef block and its geometry; CL_ code of the geometry's release.
int free_ref_block(GeomRef *&ref) {
    int code = CL_OK;
    // The geometry goes first, since its pointer is stored in the block that is dropped next.
    if (ref)
        code = free_any(*ref);
    drop(ref);
    return code;
}

// The deep copy of a 3D record into a fresh block of its size.
template <class K>
bool copy_block(const K *src, void **out) {
    auto *dst = static_cast<K *>(c2d_alloc(sizeof(K)));
    if (!dst)
        return false;
    // Records that have a cl_copy overload are copied deeply and the others by assignment. A
    // record type that gains a heap field therefore needs an overload too, or source and copy
    // would share that field and both would release it.
    if constexpr (requires(int *s) { cl_copy(src, dst, s); }) {
        int st = CL_OK;
        // The new block is uninitialised at this point; that works because cl_copy assigns the
        // destination as a whole and does not read or release what it held.
        cl_copy(src, dst, &st);
        if (st != CL_OK) {
            c2d_free(dst);
            return false;
        }
    } else {
        *dst = *src;
    }
    *out = dst;
    return true;
}

template <class K>
int free_parts(K *rec) {
    int st = CL_OK;
    // Record types without a cl_free overload own no parts, and the result is CL_OK.
    if constexpr (requires(int *s) { cl_free(rec, s); })
        cl_free(rec, &st);
    return st;
}

} // namespace

bool geomlib::copy_any(const GeomRef &src, GeomRef *dst) {
    // The copy is made in r so that dst keeps its old value on failure. A reference without
    // geometry copies as just its kind.
    GeomRef r{nullptr, src.kind};
    bool ok = true;
    if (src.geometry) {
        // visit3d returns false for a kind it does not handle, and the copy is then left to the 2D
        // library.
        if (!visit3d(src.kind, src.geometry, [&](const auto *rec) { ok = copy_block(rec, &r.geometry); })) {
            int st = CL_OK;
            c2d_copy_geom(&src, &r, &st);
            ok = st == CL_OK;
        }
    }
    if (ok)
        *dst = r;
    return ok;
}

int geomlib::free_any(GeomRef &ref) {
    int code = CL_OK;
    if (ref.geometry) {
        if (!visit3d(ref.kind, ref.geometry, [&](auto *rec) { code = free_parts(rec); })) {
            // For a 2D kind the whole reference is handed to c2d_free_geom, so the drop below is
            // passed over.
            if (c2d_is_2d_kind(ref.kind)) {
                c2d_free_geom(&ref, &code);
                return code;
            }
            code = CL_BAD_KIND; // parts unknown: only the block can go
        }
    }
    drop(ref.geometry);
    return code;
}

bool geomlib::copy_boundaries(const GComplexString *src, std::uint32_t count, GComplexString **out) {
    *out = nullptr;
    // Nothing to copy is a success with a null result. Callers therefore set their count only when
    // the pointer is not null.
    if (!src || !count)
        return true;
    GComplexString *a = new_array<GComplexString>(count);
    if (!a)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        int st = CL_OK;
        cl_copy(&src[i], &a[i], &st);
        if (st != CL_OK) {
            // Only the boundaries before i are complete, so a failure at i = 2 releases 0 and 1. A
            // separate variable is passed because free_boundaries resets the count it is given.
            std::uint32_t n = i;
            free_boundaries(a, n);
            return false;
        }
    }
    *out = a;
    return true;
}

// Goes on after a boundary fails to release, so the rest and the array are still freed; the code
// of the last failure is returned. Pointer and count are taken by reference and end up empty.
int geomlib::free_boundaries(GComplexString *&boundaries, std::uint32_t &count) {
    int code = CL_OK;
    if (count && !boundaries)
        code = CL_INVALID;
    for (std::uint32_t i = 0; boundaries && i < count; ++i) {
        int st = CL_OK;
        cl_free(&boundaries[i], &st);
        if (st != CL_OK)
            code = st;
    }
    drop(boundaries);
    count = 0;
    return code;
}

// --- per-kind copies and releases ------------------------------------------------------------
//
// Each copy builds the destination in a temporary whose heap fields start empty, so a copy
// that runs out of memory releases what it made and leaves the destination alone. Each free
// ends with every heap field empty; when the parts did not hold together it also resets the
// record to its new value.

namespace {

template <class K>
int finish_free(K *rec, int code, int *status) {
    // By now the caller has dropped the heap fields, so wiping the record loses no memory. After a
    // clean release the remaining fields, such as closure or planarity classes, keep their values.
    if (code != CL_OK)
        cl_init(rec);
    set_status(status, code);
    return code;
}

// Ends each copy. The destination is overwritten without being released, so whatever it owned must
// be freed beforehand. A failure is reported as CL_NO_MEMORY whichever step caused it.
template <class K>
void finish_copy(K *tmp, bool ok, K *dst, int *status) {
    if (!ok) {
        int ignored;
        cl_free(tmp, &ignored);
        set_status(status, CL_NO_MEMORY);
        return;
    }
    *dst = *tmp;
    set_status(status, CL_OK);
}

// A count that claims elements behind a null array.
template <class T>
int check_pair(const T *array, std::uint32_t count) {
    return (count && !array) ? CL_INVALID : CL_OK;
}

// Keeps the first failure. Both arguments are evaluated before the call, so a release written as
// an argument runs even when an earlier step has already failed.
int worst(int a, int b) { return a != CL_OK ? a : b; }

} // namespace

void cl_copy(const GLineString *src, GLineString *dst, int *status) {
    if (!src || !dst)
        return set_status(status, CL_BAD_ARGUMENT);
    GLineString tmp = *src;
    // Must come before the first step that can fail: with the source's pointer still in tmp, the
    // clean-up would free the source's points. The other copies clear their heap fields for the
    // same reason.
    tmp.points = nullptr;
    bool ok = dup_array(src->points, src->pointCount, &tmp.points);
    // A source that claims points behind a null array yields a consistent empty copy.
    if (!src->points)
        tmp.pointCount = 0;
    finish_copy(&tmp, ok, dst, status);
}

void cl_free(GLineString *rec, int *status) {
    if (!rec)
        return set_status(status, CL_BAD_ARGUMENT);
    // The check has to come before the drop and the reset of the count, which erase what it looks
    // at.
    int code = check_pair(rec->points, rec->pointCount);
    drop(rec->points);
    rec->pointCount = 0;
    finish_free(rec, code, status);
}

void cl_copy(const GComplexString *src, GComplexString *dst, int *status) {
    if (!src || !dst)
        return set_status(status, CL_BAD_ARGUMENT);
    GComplexString tmp = *src;
    tmp.members = nullptr;
    tmp.memberCount = 0;
    bool ok = true;
    if (src->members && src->memberCount) {
        tmp.members = new_array<GeomRef>(src->memberCount);
        ok = tmp.members != nullptr;
        // The count follows the members really copied. If the third of three fails, it stands at 2
        // and the clean-up releases exactly those two.
        for (std::uint32_t i = 0; ok && i < src->memberCount; ++i) {
            ok = copy_any(src->members[i], &tmp.members[i]);
            if (ok)
                tmp.memberCount = i + 1;
        }
    }
    finish_copy(&tmp, ok, dst, status);
}

void cl_free(GComplexString *rec, int *status) {
    if (!rec)
        return set_status(status, CL_BAD_ARGUMENT);
    int code = check_pair(rec->members, rec->memberCount);
    for (std::uint32_t i = 0; rec->members && i < rec->memberCount; ++i) {
        int st = free_any(rec->members[i]);
        // The kind of the complex string itself is known, so an unknown kind inside it is reported
        // as a fault of its contents.
        code = worst(code, st == CL_BAD_KIND ? CL_INVALID : st);
    }
    drop(rec->members);
    rec->memberCount = 0;
    finish_free(rec, code, status);
}

// The bounded surfaces other than the b-spline surface own only their boundaries.
namespace {

template <class K>
void copy_bounded(const K *src, K *dst, int *status) {
    if (!src || !dst)
        return set_status(status, CL_BAD_ARGUMENT);
    K tmp = *src;
    tmp.boundaries = nullptr;
    tmp.boundaryCount = 0;
    bool ok = copy_boundaries(src->boundaries, src->boundaryCount, &tmp.boundaries);
    // Until the boundaries exist the count stays zero, so the clean-up does not see a count
    // without an array.
    if (ok && tmp.boundaries)
        tmp.boundaryCount = src->boundaryCount;
    finish_copy(&tmp, ok, dst, status);
}

template <class K>
void free_bounded(K *rec, int *status) {
    if (!rec)
        return set_status(status, CL_BAD_ARGUMENT);
    // This also empties the pointer and the count, which finish_free expects to have happened.
    int code = free_boundaries(rec->boundaries, rec->boundaryCount);
    finish_free(rec, code, status);
}

} // namespace

void cl_copy(const GPlane *src, GPlane *dst, int *status) { copy_bounded(src, dst, status); }
void cl_free(GPlane *rec, int *status) { free_bounded(rec, status); }
void cl_copy(const GCone *src, GCone *dst, int *status) { copy_bounded(src, dst, status); }
void cl_free(GCone *rec, int *status) { free_bounded(rec, status); }
void cl_copy(const GSphere *src, GSphere *dst, int *status) { copy_bounded(src, dst, status); }
void cl_free(GSphere *rec, int *status) { free_bounded(rec, status); }
void cl_copy(const GTorus *src, GTorus *dst, int *status) { copy_bounded(src, dst, status); }
void cl_free(GTorus *rec, int *status) { free_bounded(rec, status); }

void cl_copy(const GBspCurve *src, GBspCurve *dst, int *status) {
    if (!src || !dst)
        return set_status(status, CL_BAD_ARGUMENT);
    GBspCurve tmp = *src;
    tmp.poles = nullptr;
    tmp.weights = nullptr;
    tmp.knots = nullptr;
    // The chain stops at the first failed array. The later pointers are still null then, so the
    // release of tmp meets only real copies and empty fields.
    bool ok = dup_array(src->poles, src->poleCount, &tmp.poles) &&
              dup_array(src->weights, src->poleCount, &tmp.weights) &&
              dup_array(src->knots, src->knotCount, &tmp.knots);
    finish_copy(&tmp, ok, dst, status);
}

void cl_free(GBspCurve *rec, int *status) {
    if (!rec)
        return set_status(status, CL_BAD_ARGUMENT);
    // The weights are not checked, because a curve may have poles and no weights.
    int code = worst(check_pair(rec->poles, rec->poleCount), check_pair(rec->knots, rec->knotCount));
    drop(rec->poles);
    drop(rec->weights);
    drop(rec->knots);
    rec->poleCount = 0;
    rec->knotCount = 0;
    finish_free(rec, code, status);
}

void cl_copy(const GBspSurface *src, GBspSurface *dst, int *status) {
    if (!src || !dst)
        return set_status(status, CL_BAD_ARGUMENT);
    GBspSurface tmp = *src;
    tmp.poles = nullptr;
    tmp.weights = nullptr;
    tmp.uKnots = nullptr;
    tmp.vKnots = nullptr;
    tmp.paramBoundaries = nullptr;
    tmp.paramBoundaryCount = 0;
    tmp.boundaries = nullptr;
    tmp.boundaryCount = 0;
    // Poles and weights share this count, one weight per pole; it is widened so that the product
    // is not formed in 32 bits.
    std::size_t poles = std::size_t(src->uPoleCount) * src->vPoleCount;
    bool ok = dup_array(src->poles, poles, &tmp.poles) && dup_array(src->weights, poles, &tmp.weights) &&
              dup_array(src->uKnots, src->uKnotCount, &tmp.uKnots) &&
              dup_array(src->vKnots, src->vKnotCount, &tmp.vKnots);
    if (ok) {
        // The two boundary sets are copied one after the other, each with its own count, so a
        // failure in the second still releases the first correctly.
        ok = copy_boundaries(src->paramBoundaries, src->paramBoundaryCount, &tmp.paramBoundaries);
        if (ok && tmp.paramBoundaries)
            tmp.paramBoundaryCount = src->paramBoundaryCount;
    }
    if (ok) {
        ok = copy_boundaries(src->boundaries, src->boundaryCount, &tmp.boundaries);
        if (ok && tmp.boundaries)
            tmp.boundaryCount = src->boundaryCount;
    }
    finish_copy(&tmp, ok, dst, status);
}

void cl_free(GBspSurface *rec, int *status) {
    if (!rec)
        return set_status(status, CL_BAD_ARGUMENT);
    int code = worst(check_pair(rec->poles, rec->uPoleCount * rec->vPoleCount),
                     worst(check_pair(rec->uKnots, rec->uKnotCount), check_pair(rec->vKnots, rec->vKnotCount)));
    // Boundaries are released whatever the array checks found, and the first bad code is the one
    // reported.
    code = worst(code, free_boundaries(rec->paramBoundaries, rec->paramBoundaryCount));
    code = worst(code, free_boundaries(rec->boundaries, rec->boundaryCount));
    drop(rec->poles);
    drop(rec->weights);
    drop(rec->uKnots);
    drop(rec->vKnots);
    // The pole counts are cleared after the check above, which multiplies them.
    rec->uPoleCount = rec->vPoleCount = 0;
    rec->uKnotCount = rec->vKnotCount = 0;
    finish_free(rec, code, status);
}

void cl_copy(const GProjection *src, GProjection *dst, int *status) {
    if (!src || !dst)
        return set_status(status, CL_BAD_ARGUMENT);
    GProjection tmp = *src;
    // copy_ref_block first sets tmp.profile to null, so the pointer taken over from the source is
    // gone before any clean-up could reach it.
    bool ok = copy_ref_block(src->profile, &tmp.profile);
    finish_copy(&tmp, ok, dst, status);
}

void cl_free(GProjection *rec, int *status) {
    if (!rec)
        return set_status(status, CL_BAD_ARGUMENT);
    int code = free_ref_block(rec->profile);
    // Whatever went wrong in the profile is reported as CL_INVALID for the projection, and
    // finish_free then resets the record.
    finish_free(rec, code == CL_OK ? CL_OK : CL_INVALID, status);
}

void cl_copy(const GRevolution *src, GRevolution *dst, int *status) {
    if (!src || !dst)
        return set_status(status, CL_BAD_ARGUMENT);
    GRevolution tmp = *src;
    // As with the projection, the profile pointer shared with the source is replaced before
    // anything can fail.
    bool ok = copy_ref_block(src->profile, &tmp.profile);
    finish_copy(&tmp, ok, dst, status);
}

void cl_free(GRevolution *rec, int *status) {
    if (!rec)
        return set_status(status, CL_BAD_ARGUMENT);
    int code = free_ref_block(rec->profile);
    finish_free(rec, code == CL_OK ? CL_OK : CL_INVALID, status);
}

void cl_copy(const GRuled *src, GRuled *dst, int *status) {
    if (!src || !dst)
        return set_status(status, CL_BAD_ARGUMENT);
    GRuled tmp = *src;
    // If copying curve1 fails, curve2 is not reached. Its pointer and the surface's must already
    // be null by then, or the clean-up would free the source's. curve1 needs no such line, since
    // copy_ref_block clears it.
    tmp.curve2 = nullptr;
    tmp.surface = nullptr;
    bool ok = copy_ref_block(src->curve1, &tmp.curve1) && copy_ref_block(src->curve2, &tmp.curve2);
    if (ok && src->surface) {
        void *block = nullptr;
        // On failure block stays null, and so does tmp.surface, which the release then skips.
        ok = copy_block(src->surface, &block);
        tmp.surface = static_cast<GBspSurface *>(block);
    }
    finish_copy(&tmp, ok, dst, status);
}

void cl_free(GRuled *rec, int *status) {
    if (!rec)
        return set_status(status, CL_BAD_ARGUMENT);
    int code = worst(free_ref_block(rec->curve1), free_ref_block(rec->curve2));
    if (rec->surface) {
        int st = CL_OK;
        // The surface's own arrays go first; the block that holds their pointers is dropped
        // afterwards.
        cl_free(rec->surface, &st);
        code = worst(code, st);
    }
    drop(rec->surface);
    finish_free(rec, code == CL_OK ? CL_OK : CL_INVALID, status);
}

void cl_copy(const GPolymesh *src, GPolymesh *dst, int *status) {
    if (!src || !dst)
        return set_status(status, CL_BAD_ARGUMENT);
    GPolymesh tmp = *src;
    tmp.vertices = nullptr;
    tmp.indices = nullptr;
    // The index array has one entry per corner of each face: 10 faces of 4 vertices take 40. The
    // product is widened before it is formed.
    bool ok = dup_array(src->vertices, src->vertexCount, &tmp.vertices) &&
              dup_array(src->indices, std::size_t(src->faceCount) * src->verticesPerFace, &tmp.indices);
    finish_copy(&tmp, ok, dst, status);
}

void cl_free(GPolymesh *rec, int *status) {
    if (!rec)
        return set_status(status, CL_BAD_ARGUMENT);
    int code = worst(check_pair(rec->vertices, rec->vertexCount),
                     check_pair(rec->indices, rec->faceCount * rec->verticesPerFace));
    drop(rec->vertices);
    drop(rec->indices);
    // verticesPerFace keeps its value; with no faces left the index count is zero all the same.
    rec->vertexCount = rec->faceCount = 0;
    finish_free(rec, code, status);
}

namespace {

template <class K>
void release_record(K *rec, int *status) {
    if (!rec)
        return set_status(status, CL_BAD_ARGUMENT);
    // Unlike cl_free, which leaves the record's own memory to its owner, this also returns the
    // block. It is thus only for records allocated with c2d_alloc, not for locals or members. The
    // block goes back even if the parts gave an error, which status still reports.
    cl_free(rec, status);
    c2d_free(rec);
}

} // namespace

void cl_release(GLineString *rec, int *status) { release_record(rec, status); }
void cl_release(GComplexString *rec, int *status) { release_record(rec, status); }
void cl_release(GPlane *rec, int *status) { release_record(rec, status); }
void cl_release(GCone *rec, int *status) { release_record(rec, status); }
void cl_release(GBspSurface *rec, int *status) { release_record(rec, status); }
void cl_release(GBspCurve *rec, int *status) { release_record(rec, status); }
void cl_release(GSphere *rec, int *status) { release_record(rec, status); }
void cl_release(GTorus *rec, int *status) { release_record(rec, status); }
void cl_release(GProjection *rec, int *status) { release_record(rec, status); }
void cl_release(GRevolution *rec, int *status) { release_record(rec, status); }
void cl_release(GRuled *rec, int *status) { release_record(rec, status); }
void cl_release(GPolymesh *rec, int *status) { release_record(rec, status); }

// --- on a GeomRef --------------------------------------------------------------------------

void cl_copy_geom(const GeomRef *src, GeomRef *dst, int *status) {
    // Stricter than copy_any, which accepts a reference without geometry.
    if (!src || !dst || !src->geometry)
        return set_status(status, CL_BAD_ARGUMENT);
    // The kind is settled first so that a failure of copy_any can be reported as lack of memory.
    if (!cl_record_size(src->kind) && !c2d_is_2d_kind(src->kind))
        return set_status(status, CL_BAD_KIND);
    set_status(status, copy_any(*src, dst) ? CL_OK : CL_NO_MEMORY);
}

void cl_free_geom(GeomRef *ref, int *status) {
    if (!ref)
        return set_status(status, CL_BAD_ARGUMENT);
    set_status(status, free_any(*ref));
}

void cl_ref_from_provided(const GeomRef *provided, GeomRef *out, int *status) {
    if (!provided || !out || !provided->geometry)
        return set_status(status, CL_BAD_ARGUMENT);
    // Only 3D kinds pass; a 2D reference gives CL_BAD_KIND. The assignment that follows copies
    // just the pointer, so both references share one geometry and only one of them may release it.
    if (!cl_record_size(provided->kind))
        return set_status(status, CL_BAD_KIND);
    *out = *provided;
    set_status(status, CL_OK);
}

void cl_release_provided(GeomRef *provided, int *status) {
    if (!provided)
        return set_status(status, CL_BAD_ARGUMENT);
    // Frees the geometry and then the reference block itself. A reference obtained from it through
    // cl_ref_from_provided points at freed memory afterwards.
    set_status(status, free_any(*provided));
    c2d_free(provided);
}

// --- line strings --------------------------------------------------------------------------

void cl_linestring_alloc(std::uint32_t count, GLineString *rec, int *status) {
    if (!rec)
        return set_status(status, CL_BAD_ARGUMENT);
    Point3d *points = new_array<Point3d>(count);
    // A null array is an error only when points were asked for. On failure the record is
    // untouched; on success its old points pointer is replaced without being released.
    if (count && !points)
        return set_status(status, CL_NO_MEMORY);
    rec->points = points;
    rec->pointCount = count;
    set_status(status, CL_OK);
}

void cl_linestring_copy_points(const GLineString *src, GLineString *dst, int *status) {
    // The destination must already have room for the same number of points, for example from
    // cl_linestring_alloc. The results of check_pair are used as truth values here, which relies
    // on CL_OK being zero.
    if (!src || !dst || dst->pointCount != src->pointCount || check_pair(src->points, src->pointCount) ||
        check_pair(dst->points, dst->pointCount))
        return set_status(status, CL_BAD_ARGUMENT);
    // memmove allows both records to share one array, and the test keeps null pointers away from
    // it when there are no points.
    if (src->pointCount)
        std::memmove(dst->points, src->points, src->pointCount * sizeof(Point3d));
    dst->closureClass = src->closureClass;
    dst->planarityClass = src->planarityClass;
    set_status(status, CL_OK);
}
