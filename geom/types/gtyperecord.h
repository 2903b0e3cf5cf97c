// The held record of a geometry type object: its starting value, the get and set of the
// kind's geometry interface (slots 5 and 6) and its release at the object's end; and the
// point's own transform, range and transfer (not part of shapecore3d's interface).
//
//   held_init             the record a new object starts with
//   held_get, held_set    copy the record out (a deep copy the caller owns) and in
//   held_free             release what the record owns, at the object's end
//   held_map              map the record in place through a transform (the adapters)
//   point_range, point_transfer   the point's range box and archive transfer
//
// Point, line, ellipse and arc are plain records, copied whole. The other kinds own heap
// parts, copied and released by the geometry library; their get takes the address of a record
// pointer and allocates the record (c2d_alloc) when the pointer is null or unusable.
// Library failures are E_FAIL, unusable addresses E_INVALIDARG.
//
// Layout: the records (GType and its group header in gtype.h, the kind records and GeomRef in
// curvelib1.h) take the natural layout of the 64-bit build, not the 32-bit offsets of the
// exchange format they come from: a pointer is 8 bytes and aligned on 8, so every field after
// one moves. A GType is 240 bytes (232 with 4-byte pointers), a GeomRef 16 (8), a line string
// or complex string 16 (12); the group header is 32 bytes, its five fields without the 60
// reserved bytes of the exchange format. Records pass as raw memory only between the
// libraries of one process; archives and design files take them field by field. The asserts
// below hold these sizes.
#pragma once

#include "geom/types/gtypebase.h"

#include <concepts>
#include <cstddef>
#include <cstring>

static_assert(sizeof(void *) == 8, "the records' layout is that of the 64-bit build");
static_assert(sizeof(GTypeHead) == 144, "a graphic group's header copies are 144 bytes");
static_assert(sizeof(GType) == 240 && offsetof(GType, kind) == 144 && offsetof(GType, geometry) == 152);
static_assert(sizeof(GGroupHeader) == 32);
static_assert(sizeof(GeomRef) == 16);
static_assert(sizeof(GLineString) == 16 && sizeof(GComplexString) == 16);
static_assert(sizeof(GEllipse) == 80 && sizeof(GArc) == 96, "the plain records are those of the exchange format");
static_assert(cl_geom_block_bytes == sizeof(GCone) && sizeof(GCone) == 152, "the cone is the largest kind record");

template <class R>
concept plain_record = std::same_as<R, GPoint> || std::same_as<R, GLine> || std::same_as<R, GEllipse> ||
    std::same_as<R, GArc>;

template <class R>
void held_init(R &held) {
    cl_init(&held);
}

template <plain_record R>
HRESULT held_get(const R &held, R *out) {
    if (!gtype_usable(out))
        return E_INVALIDARG;
    std::memcpy(out, &held, sizeof held);
    return S_OK;
}

template <plain_record R>
HRESULT held_set(R &held, const R *in) {
    if (!gtype_usable(in))
        return E_INVALIDARG;
    std::memmove(&held, in, sizeof held);
    return S_OK;
}

template <plain_record R>
void held_free(R &) {}

namespace gtype_detail {

inline HRESULT library(int status) { return status == CL_OK ? S_OK : E_FAIL; }

// The deep copy into target: a line string has its points allocated first, then copied.
template <class R>
int copy_into(const R &held, R *target) {
    int status = CL_OK;
    cl_copy(&held, target, &status);
    return status;
}

inline int copy_into(const GLineString &held, GLineString *target) {
    if (held.pointCount == 0) {
        target->pointCount = 0;
        target->points = nullptr;
        return CL_OK;
    }
    int status = CL_OK;
    cl_linestring_alloc(held.pointCount, target, &status);
    if (status == CL_OK)
        cl_linestring_copy_points(&held, target, &status);
    return status;
}

// Projection and revolution free their old contents only when the profile is set.
template <class R>
bool has_contents(const R &) {
    return true;
}
inline bool has_contents(const GProjection &held) { return gtype_usable(held.profile); }
inline bool has_contents(const GRevolution &held) { return gtype_usable(held.profile); }

} // namespace gtype_detail

// The deep copy into *out, allocated there when *out is null or unusable (E_OUTOFMEMORY when
// that fails, *out left null). A record the caller passes is overwritten without freeing what
// it held. A copy that fails into a record made here releases the record again.
template <class R>
requires(!plain_record<R>) HRESULT held_get(const R &held, R **out) {
    if (!gtype_usable(out))
        return E_INVALIDARG;
    R *target = *out;
    bool made = false;
    if (!gtype_usable(target)) {
        target = static_cast<R *>(c2d_alloc(sizeof(R)));
        if (!target)
            return E_OUTOFMEMORY;
        made = true;
    }
    if (gtype_detail::copy_into(held, target) != CL_OK) {
        if (made)
            c2d_free(target);
        return E_FAIL;
    }
    *out = target;
    return S_OK;
}

// Releases the held contents, then copies in's deep. in is the caller's and stays so.
template <class R>
requires(!plain_record<R>) HRESULT held_set(R &held, const R *in) {
    if (!gtype_usable(in))
        return E_INVALIDARG;
    if (in == &held)
        return S_OK;
    int status = CL_OK;
    if (gtype_detail::has_contents(held))
        cl_free(&held, &status);
    if (status != CL_OK)
        return E_FAIL;
    cl_copy(in, &held, &status);
    return gtype_detail::library(status);
}

inline HRESULT held_set(GLineString &held, const GLineString *in) {
    if (!gtype_usable(in))
        return E_INVALIDARG;
    if (in == &held)
        return S_OK;
    int status = CL_OK;
    if (held.pointCount != 0)
        cl_free(&held, &status);
    if (status == CL_OK && in->pointCount != 0)
        cl_linestring_alloc(in->pointCount, &held, &status);
    if (status == CL_OK)
        cl_linestring_copy_points(in, &held, &status);
    return gtype_detail::library(status);
}

// The release at the object's end; failures are ignored.
template <class R>
requires(!plain_record<R>) void held_free(R &held) {
    int ignored = CL_OK;
    cl_free(&held, &ignored);
}

inline void held_free(GLineString &held) {
    int ignored = CL_OK;
    if (held.pointCount != 0)
        cl_free(&held, &ignored);
}

// The record mapped in place: the point by the math library (it cannot fail), the others by
// the kind's library transform.
inline HRESULT held_map(GPoint &rec, const Transform3d &t) {
    la_transform_point(t, rec.position);
    return S_OK;
}

template <class R>
HRESULT held_map(R &rec, const Transform3d &t) {
    int status = CL_OK;
    cl_transform(&rec, &t, &status);
    return gtype_detail::library(status);
}

// The point's range box: the position less 1 to the position plus 1 in each coordinate.
inline void point_range(const GPoint &rec, double box[6]) {
    const Point3d &p = rec.position;
    const double values[6] = {p.x - 1.0, p.y - 1.0, p.z - 1.0, p.x + 1.0, p.y + 1.0, p.z + 1.0};
    std::memcpy(box, values, sizeof values);
}

// x, y and z as three 8-byte items in the archive's direction; the first failure ends it.
inline HRESULT point_transfer(GPoint &rec, ZArchiveBlock *block) {
    if (!block || !block->archive)
        return E_INVALIDARG;
    HRESULT hr = block->archive->TransferItem(8, &rec.position.x);
    if (SUCCEEDED(hr))
        hr = block->archive->TransferItem(8, &rec.position.y);
    if (SUCCEEDED(hr))
        hr = block->archive->TransferItem(8, &rec.position.z);
    return hr;
}
