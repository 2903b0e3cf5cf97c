// ZGTypeBase: geometry record operations of the geometry type objects (gtypebase.h).
#include "geom/types/gtypebase.h"

#include "platform/win32/win32.h"

#include <cstring>

namespace {

// Short local name for the pointer test that the entry points below apply to caller-supplied
// pointers, in place of a plain null check.
bool usable(const void *p) { return gtype_usable(p); }

// Narrows a geometry library status to an HRESULT: CL_OK gives S_OK and every other status gives
// E_FAIL, so callers can't tell library errors apart.
HRESULT library(int status) { return status == CL_OK ? S_OK : E_FAIL; }

// The library's copy is chosen by the static record type, so the untyped pointers are cast to K
// here. K must match the kind of both blocks, because nothing checks it at run time.
template <class K>
int copy_as(const void *src, void *dst) {
    int status = CL_OK;
    cl_copy(static_cast<const K *>(src), static_cast<K *>(dst), &status);
    return status;
}

// The record of kind copied into dst: bytes for the kinds without heap parts, the library's
// deep copy for the others. Another kind copies nothing.
int copy_record(GTypeKind kind, const void *src, void *dst) {
    // This switch and the one in free_parts must stay in step: a kind that is deep-copied here
    // owns heap parts and needs a case there too. An unlisted kind returns CL_OK with dst
    // untouched.
    switch (kind) {
    case GTypeKind::GLine:
    case GTypeKind::GEllipse:
    case GTypeKind::GArc:
    case GTypeKind::GPoint: std::memcpy(dst, src, cl_record_size(kind)); return CL_OK;
    case GTypeKind::GLineString: return copy_as<GLineString>(src, dst);
    case GTypeKind::GComplexString: return copy_as<GComplexString>(src, dst);
    case GTypeKind::GPlane: return copy_as<GPlane>(src, dst);
    case GTypeKind::GCone: return copy_as<GCone>(src, dst);
    case GTypeKind::GBspSurface: return copy_as<GBspSurface>(src, dst);
    case GTypeKind::GBspCurve: return copy_as<GBspCurve>(src, dst);
    case GTypeKind::GSphere: return copy_as<GSphere>(src, dst);
    case GTypeKind::GTorus: return copy_as<GTorus>(src, dst);
    case GTypeKind::GProjection: return copy_as<GProjection>(src, dst);
    case GTypeKind::GRevolution: return copy_as<GRevolution>(src, dst);
    case GTypeKind::GRuled: return copy_as<GRuled>(src, dst);
    case GTypeKind::GPolymesh: return copy_as<GPolymesh>(src, dst);
    default: return CL_OK;
    }
}

// The object's archive as the geometry library's byte stream: item transfers in the
// archive's own direction.
class archive_stream final : public GeomArchive {
  public:
    // The archive is borrowed, not owned. Each stream is a local that lives only for one library
    // read or write call.
    explicit archive_stream(ZArchive *archive) : archive_(archive) {}
    int put(const void *bytes, std::size_t count) override {
        // One TransferItem call serves both directions, so a put on a loading archive would
        // overwrite the bytes it was given. The stream answers -1 instead; get makes the opposite
        // test.
        if (archive_->loading())
            return -1;
        return FAILED(archive_->TransferItem(ULONG(count), const_cast<void *>(bytes))) ? -1 : 0;
    }
    int get(void *bytes, std::size_t count) override {
        if (!archive_->loading())
            return -1;
        return FAILED(archive_->TransferItem(ULONG(count), bytes)) ? -1 : 0;
    }

  private:
    ZArchive *archive_;
};

// Releases the heap parts a record of kind holds (nothing for the plain kinds).
template <class K>
void free_as(void *rec) {
    // The status is required by the library call but dropped, as the release has no way to report
    // failure to its callers.
    int ignored;
    cl_free(static_cast<K *>(rec), &ignored);
}

void free_parts(GTypeKind kind, void *rec) {
    switch (kind) {
    case GTypeKind::GLineString: return free_as<GLineString>(rec);
    case GTypeKind::GComplexString: return free_as<GComplexString>(rec);
    case GTypeKind::GPlane: return free_as<GPlane>(rec);
    case GTypeKind::GCone: return free_as<GCone>(rec);
    case GTypeKind::GBspSurface: return free_as<GBspSurface>(rec);
    case GTypeKind::GBspCurve: return free_as<GBspCurve>(rec);
    case GTypeKind::GSphere: return free_as<GSphere>(rec);
    case GTypeKind::GTorus: return free_as<GTorus>(rec);
    case GTypeKind::GProjection: return free_as<GProjection>(rec);
    case GTypeKind::GRevolution: return free_as<GRevolution>(rec);
    case GTypeKind::GRuled: return free_as<GRuled>(rec);
    case GTypeKind::GPolymesh: return free_as<GPolymesh>(rec);
    default: return;
    }
}

// Reads one geometry of the category; geometry of another kind than want is refused (the
// record it would be copied into has that kind's size). On success the record's old parts
// are released and it takes the read geometry over.
HRESULT load_into(ZArchive *archive, GTypeKind want, void *record, void (*read)(GeomArchive *, GeomRef *, int *)) {
    if (!archive)
        return E_INVALIDARG;
    // The read goes into a temporary GeomRef, not into the object's record, so a failed read or a
    // wrong kind leaves the record as it was.
    archive_stream stream(archive);
    GeomRef read_ref{};
    int status = CL_OK;
    read(&stream, &read_ref, &status);
    if (status != CL_OK)
        return E_FAIL;
    if (read_ref.kind != want) {
        // The geometry was read in full but can't be kept, so both its parts and its block are
        // released here.
        cl_free_geom(&read_ref, &status);
        return E_FAIL;
    }
    // Order matters: the old parts go first, since the memcpy overwrites the only pointers to
    // them. The copy is shallow, so the record then holds the pointers just read, and only the
    // outer block is freed afterwards. Freeing it with cl_free_geom instead would leave the record
    // pointing at released memory.
    free_parts(want, record);
    std::memcpy(record, read_ref.geometry, cl_record_size(want));
    c2d_free(read_ref.geometry); // its parts now belong to the record
    return S_OK;
}

} // namespace

// Both checks answer 0 for yes and 1 for no, so callers compare with 0 and must not use the result
// as a truth value.
int ZGTypeBase::CheckCurveKind() const { return cl_is_curve_kind(kind) ? 0 : 1; }
int ZGTypeBase::CheckSurfaceKind() const { return cl_is_surface_kind(kind) ? 0 : 1; }

HRESULT ZGTypeBase::TransformCurve(const Transform3d *transform) {
    if (CheckCurveKind() != 0 || !transform)
        return E_INVALIDARG;
    // The GeomRef points at the object's own record, so the library transforms it in place and
    // nothing has to be copied back.
    GeomRef ref{record, kind};
    int status = CL_OK;
    cl_curve_transform(&ref, transform, &status);
    return library(status);
}

HRESULT ZGTypeBase::TransformSurface(const Transform3d *transform) {
    if (CheckSurfaceKind() != 0 || !transform)
        return E_INVALIDARG;
    GeomRef ref{record, kind};
    int status = CL_OK;
    cl_surface_transform(&ref, transform, &status);
    return library(status);
}

// Works in stages, each ending early when the caller asked for no more: the count, then the
// geometry copy, then the style. With flags 0x1 and null refs it only reports a count of 1; with
// flags 0x100 alone the count is 0 and no style is fetched.
HRESULT ZGTypeBase::GetGeometries(ULONG *count, GeomRef **refs, DWORD flags, IZStyle **styles) {
    if (!usable(count))
        return E_INVALIDARG;
    *count = 0;
    if (!(flags & 0x1))
        return S_OK;
    *count = 1;
    if (!refs)
        return S_OK;
    if (!usable(refs))
        return E_INVALIDARG;
    if (!usable(*refs)) {
        auto *made = static_cast<GeomRef *>(c2d_alloc(sizeof(GeomRef)));
        if (!made)
            return E_OUTOFMEMORY;
        // Cleared so that the test below sees no geometry block and allocates one.
        made->geometry = nullptr;
        *refs = made;
    }
    GeomRef *ref = *refs;
    if (!usable(ref->geometry)) {
        // The block has one fixed size for every kind, not the size of this kind's record.
        ref->geometry = c2d_alloc(cl_geom_block_bytes);
        if (!ref->geometry)
            return E_OUTOFMEMORY;
    }
    ref->kind = kind;
    if (copy_record(kind, record, ref->geometry) != CL_OK)
        return E_FAIL;
    if (!(flags & 0x100))
        return S_OK;
    if (!usable(styles))
        return E_INVALIDARG;
    // The result is ignored: an object without a style still hands out its geometry with S_OK.
    GetStyle(styles);
    return S_OK;
}

HRESULT ZGTypeBase::GetGraphicClass(DWORD *value) {
    if (!value)
        return E_INVALIDARG;
    *value = 4;
    return S_OK;
}

HRESULT ZGTypeBase::Locate(DWORD, const ZLocateRequest *request, IZLocateCollector *collector) {
    // Receives an output of the locate call that is not used here.
    DWORD scratch = 0;
    return GTypeLocate(0, BYTE(kind), record, request, controllingUnknown, collector, &scratch);
}

HRESULT ZGTypeBase::Draw(ZDrawRequest *request) {
    if (!request || !request->target || !request->target_iid)
        return E_INVALIDARG;
    com_ptr<IZRenderer> renderer;
    // A target already declared as a renderer is cast directly, so target_iid must truthfully
    // describe the pointer. Any other target is queried, and one that offers no renderer gives
    // S_FALSE with nothing drawn.
    if (*request->target_iid == IID_IZRenderer)
        renderer = com_ptr<IZRenderer>(static_cast<IZRenderer *>(request->target));
    else if (FAILED(request->target->QueryInterface(IID_IZRenderer, renderer.put_void())) || !renderer)
        return S_FALSE;
    com_ptr<IZStyle> style;
    // The pointer, not the HRESULT, decides: without a style the geometry is drawn bare, otherwise
    // the style's BeginDraw and EndDraw bracket the drawing.
    GetStyle(style.put());
    if (!style)
        return renderer->DrawGeometry(BYTE(kind), record);
    HRESULT hr = style->BeginDraw(request);
    if (FAILED(hr))
        return hr;
    hr = renderer->DrawGeometry(BYTE(kind), record);
    if (FAILED(hr))
        return hr;
    return style->EndDraw(request);
}

namespace {

void clear_status(ZRangeStatus *status) {
    if (!usable(status))
        return;
    status->code = 0;
    std::memset(status->detail, 0, sizeof status->detail);
}

// Shared by curves and surfaces, with the library's range function passed in. The box is written
// only after success, so on failure the caller's values stay.
HRESULT range(GTypeKind kind, void *record, double box[6], void (*of)(const GeomRef *, Point3d *, Point3d *, int *)) {
    if (!box)
        return E_INVALIDARG;
    GeomRef ref{record, kind};
    Point3d low, high;
    int status = CL_OK;
    of(&ref, &low, &high, &status);
    if (status != CL_OK)
        return E_FAIL;
    const double values[6] = {low.x, low.y, low.z, high.x, high.y, high.z};
    std::memcpy(box, values, sizeof values);
    return S_OK;
}

} // namespace

HRESULT ZGTypeBase::GetCurveRange(double box[6], ZRangeStatus *status) {
    // Cleared before the kind check, so the status block is reset even when the call is refused.
    clear_status(status);
    if (CheckCurveKind() != 0)
        return E_INVALIDARG;
    return range(kind, record, box, cl_curve_range);
}

HRESULT ZGTypeBase::GetSurfaceRange(double box[6], ZRangeStatus *status) {
    clear_status(status);
    if (CheckSurfaceKind() != 0)
        return E_INVALIDARG;
    return range(kind, record, box, cl_surface_range);
}

HRESULT ZGTypeBase::Transfer(ZArchiveBlock *block) {
    if (!block || !block->archive)
        return E_INVALIDARG;
    bool curve = CheckCurveKind() == 0, surface = CheckSurfaceKind() == 0;
    // Load is tested first, so a block with both direction bits set loads. A kind that is neither
    // curve nor surface is refused in both directions.
    if (block->direction & ZARCHIVE_LOAD)
        return curve ? LoadCurve(block->archive) : surface ? LoadSurface(block->archive) : E_INVALIDARG;
    if (block->direction & ZARCHIVE_SAVE)
        return curve ? SaveCurve(block->archive) : surface ? SaveSurface(block->archive) : E_INVALIDARG;
    return E_INVALIDARG;
}

HRESULT ZGTypeBase::TransferWithHeader(ZArchiveBlock *block, REFCLSID clsid) {
    DWORD scratch1 = 0, scratch2 = 0;
    // The class header precedes the geometry in the archive, so it must be exchanged first for
    // loading and saving alike.
    HRESULT hr = ZPersistExchangeClassHeader(block, &clsid, &scratch1, &scratch2);
    if (FAILED(hr))
        return hr;
    return Transfer(block);
}

HRESULT ZGTypeBase::LoadCurve(ZArchive *archive) { return load_into(archive, kind, record, cl_curve_read); }
HRESULT ZGTypeBase::LoadSurface(ZArchive *archive) { return load_into(archive, kind, record, cl_surface_read); }

HRESULT ZGTypeBase::SaveCurve(ZArchive *archive) {
    archive_stream stream(archive);
    GeomRef ref{record, kind};
    int status = CL_OK;
    cl_curve_write(&stream, &ref, &status);
    return library(status);
}

HRESULT ZGTypeBase::SaveSurface(ZArchive *archive) {
    archive_stream stream(archive);
    GeomRef ref{record, kind};
    int status = CL_OK;
    cl_surface_write(&stream, &ref, &status);
    return library(status);
}

HRESULT ZGTypeBase::SetStyle(IZStyle *style) { return SetStyleReference(controllingUnknown, &styleReference, style); }
HRESULT ZGTypeBase::GetStyle(IZStyle **out) { return GetStyleByReference(controllingUnknown, &styleReference, out); }

HRESULT ZGTypeBase::GetBoxHandleCount(LONG *count) {
    if (!count)
        return E_INVALIDARG;
    *count = 8;
    return S_OK;
}

HRESULT ZGTypeBase::GetBoxHandle(LONG index, REFIID iid, Point3d *point, DWORD *flags, DWORD *type) {
    if (type)
        *type = 0;
    double box[6];
    // The range is computed before the index is looked at, so a failing range also stops requests
    // meant for the chained provider.
    HRESULT hr = CheckCurveKind() == 0     ? GetCurveRange(box, nullptr)
                 : CheckSurfaceKind() == 0 ? GetSurfaceRange(box, nullptr)
                                           : E_INVALIDARG;
    if (FAILED(hr))
        return hr;
    if (index < 0 || index > 7) {
        if (!nextHandleProvider)
            return E_INVALIDARG;
        // The index is passed on unchanged: index 8, the first past the eight corners, reaches the
        // next provider as 8, not 0.
        return nextHandleProvider->GetHandle(index, point, flags, type);
    }
    Point3d corners[8];
    la_box_corners({box[0], box[1], box[2]}, {box[3], box[4], box[5]}, corners);
    if (point)
        *point = corners[index];
    if (flags)
        *flags = ZHANDLE_OTHER;
    // Point and flags are already written here, so a failure to determine the type doesn't undo
    // them.
    return type ? ZDetermineIIDHandleType(controllingUnknown, iid, type) : S_OK;
}

HRESULT ZGTypeBase::MoveBoxHandle(LONG, const Point3d *) { return S_OK; }

// The provider is held with a reference: a provider that its caller released while it stays
// chained would otherwise be called after its end.
HRESULT ZGTypeBase::SetNextHandleProvider(IZGraphicOps *provider) {
    // Assigning drops the reference to the provider chained before; null ends the chain.
    nextHandleProvider = com_ptr<IZGraphicOps>(provider);
    return S_OK;
}

// Finds the style by the stored id when there is one, otherwise through the object related to the
// controlling one. Several paths return a success code with *out null, so callers must test the
// pointer as well as the HRESULT.
HRESULT GetStyleByReference(IUnknown *controlling, ZObjectId *reference, IZStyle **out) {
    if (!controlling || !reference || !out)
        return E_INVALIDARG;
    *out = nullptr;
    com_ptr<IZPersistManager> manager;
    HRESULT hr = ZPersistGetManager(controlling, manager.put());
    if (hr != S_OK || !manager)
        return hr;
    if (*reference)
        return manager->GetObject(*reference, IID_IZStyle, reinterpret_cast<void **>(out));
    com_ptr<IZRelationContext> context;
    hr = controlling->QueryInterface(IID_IZRelationContext, context.put_void());
    if (FAILED(hr) || !context)
        return hr;
    com_ptr<IUnknown> related;
    hr = context->GetRelatedObject(related.put());
    if (FAILED(hr) || !related)
        return hr;
    hr = related->QueryInterface(IID_IZStyle, reinterpret_cast<void **>(out));
    // Remembers the related object's id in *reference, so the next call takes the short path
    // through the manager and skips the relation context.
    if (SUCCEEDED(hr))
        hr = manager->GetObjectId(related.get(), reference, nullptr);
    if (FAILED(hr) && *out) {
        // A failed answer hands out nothing.
        (*out)->Release();
        *out = nullptr;
    }
    return hr;
}

HRESULT SetStyleReference(IUnknown *controlling, ZObjectId *reference, IZStyle *style) {
    if (!controlling || !reference)
        return E_INVALIDARG;
    com_ptr<IZPersistManager> manager;
    HRESULT hr = ZPersistGetManager(controlling, manager.put());
    if (hr != S_OK || !manager)
        return hr;
    if (*reference) {
        // The old id is given up before a new one is taken; if that fails, *reference keeps it. It
        // is zeroed next, so a failing GetObjectId can't leave a released id behind. A null style
        // stops there, which clears the style.
        hr = manager->ReleaseObjectId(*reference, nullptr);
        if (FAILED(hr))
            return hr;
        *reference = 0;
    }
    if (style)
        hr = manager->GetObjectId(style, reference, nullptr);
    return hr;
}
