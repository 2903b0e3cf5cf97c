// The complex string's geometry automation (autogeometry.h).
#include "geom/auto/autogeometry.h"

#include "platform/geomlib/curvelib2d1.h"

#include <utility>

namespace {

using face = geometry_auto_face<6>;
using string_copy = record_copy<IZComplexStringGeometry>;

// The curves scripts may put into a complex string.
bool member_kind(GTypeKind kind) {
    switch (kind) {
    case GTypeKind::GLine:
    case GTypeKind::GLineString:
    case GTypeKind::GComplexString:
    case GTypeKind::GArc:
    case GTypeKind::GBspCurve: return true;
    default: return false;
    }
}

// Translates member onto the end of before.
int join(const GeomRef &before, GeomRef &member) {
    Point3d before_start, before_end, start, end;
    int status = CL_OK;
    cl_end_points(&before, &before_start, &before_end, &status);
    if (status == CL_OK)
        cl_end_points(&member, &start, &end, &status);
    if (status != CL_OK)
        return status;
    Transform3d move = la_translation(la_vector_between(start, before_end));
    cl_curve_transform(&member, &move, &status);
    return status;
}

} // namespace

HRESULT face::get_MemberCount(LONG *count) {
    return read_value(count, [](const GComplexString &string) { return LONG(string.memberCount); });
}

// The new member comes from the graphic's IZGeometryProvider. The new member array holds deep
// copies of the curves, and every position from the first that changed on (but position 0)
// is joined onto the one before it; it replaces the copy's members, and the copy is classified
// and handed back. A null graphic is refused before the change is announced.
HRESULT face::edit_members(edit kind, LONG index, IUnknown *graphic) {
    HRESULT checked = S_OK;
    if (kind != edit::add && index < 0)
        checked = E_INVALIDARG;
    else if (kind != edit::remove && !graphic)
        checked = E_INVALIDARG;
    provided_geometry member;
    GComplexString built{}; // the new array while the copy does not hold it
    HRESULT hr = change(checked, {}, [&](string_copy &copy) {
        GComplexString &old = copy.get();
        std::uint32_t n = old.memberCount;
        bool closed = false;
        if (kind != edit::remove) {
            HRESULT taken = member.take(graphic);
            if (FAILED(taken))
                return taken;
            if (!member_kind(member.ref().kind))
                return E_INVALIDARG;
            int answer = 0, status = CL_OK;
            cl_is_closed(&member.ref(), &answer, &status);
            if (status != CL_OK)
                return E_FAIL;
            closed = answer != 0;
        }
        std::uint32_t count = n;
        switch (kind) {
        case edit::add:
            if (n == 0 || closed)
                return E_INVALIDARG;
            count = n + 1;
            break;
        case edit::insert:
            if (closed || !road_below(index, n))
                return E_INVALIDARG;
            count = n + 1;
            break;
        case edit::replace:
            if ((closed && n > 1) || !road_below(index, n))
                return E_INVALIDARG;
            break;
        case edit::remove:
            if (!road_below(index, n) || n <= 1)
                return E_INVALIDARG;
            count = n - 1;
            break;
        }
        built.members = static_cast<GeomRef *>(c2d_alloc(std::size_t(count) * sizeof(GeomRef)));
        if (!built.members)
            return E_OUTOFMEMORY;
        std::uint32_t changed = kind == edit::add ? n : std::uint32_t(index);
        for (std::uint32_t p = 0; p < count; ++p) {
            const GeomRef *source = &member.ref();
            if (p < changed || (kind == edit::replace && p > changed))
                source = &old.members[p];
            else if (kind == edit::remove)
                source = &old.members[p + 1];
            else if (p > changed)
                source = &old.members[p - 1];
            int status = CL_OK;
            cl_copy_geom(source, &built.members[p], &status);
            if (status != CL_OK)
                return E_FAIL;
            built.memberCount = p + 1;
            if (p >= changed && p > 0 && join(built.members[p - 1], built.members[p]) != CL_OK)
                return E_FAIL;
        }
        int status = CL_OK;
        cl_free(&old, &status);
        old.members = std::exchange(built.members, nullptr);
        old.memberCount = std::exchange(built.memberCount, 0);
        if (status != CL_OK)
            return E_FAIL;
        HRESULT classified = auto_classify(&old);
        return FAILED(classified) ? classified : copy.set();
    });
    int status = CL_OK;
    if (built.members)
        cl_free(&built, &status);
    hr = auto_released(hr, status);
    return auto_released(hr, member.release());
}

HRESULT face::AddMember(IUnknown *graphic) { return edit_members(edit::add, 0, graphic); }
HRESULT face::InsertMember(LONG index, IUnknown *graphic) { return edit_members(edit::insert, index, graphic); }
HRESULT face::ReplaceMember(LONG index, IUnknown *graphic) { return edit_members(edit::replace, index, graphic); }
HRESULT face::RemoveMember(LONG index) { return edit_members(edit::remove, index, nullptr); }

// A new geometry type object holding a copy of member index, wrapped in its kind's graphic
// extension; it belongs to no document. A member of a kind that has no extension to hand it
// out with answers E_INVALIDARG, *kind untouched.
HRESULT face::GetMember(LONG index, LONG *kind, IDispatch **out) {
    if (index < 0)
        return E_INVALIDARG;
    if (!kind || !out)
        return E_POINTER;
    *out = nullptr;
    com_ptr<IDispatch> handed;
    HRESULT hr = read([&](const GComplexString &string) {
        if (!road_below(index, string.memberCount))
            return E_INVALIDARG;
        return auto_hand_out(string.members[index], kind, &handed);
    });
    if (SUCCEEDED(hr))
        *out = handed.detach();
    return hr;
}

HRESULT face::GetGeometry(GComplexString **record) { return get_geometry(record); }
HRESULT face::SetGeometry(const GComplexString *record) { return set_geometry(record); }
