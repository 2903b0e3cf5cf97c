// ZGTypeBase: the common base of the geometry type objects. It holds the pointer to the
// object's kind record and the kind code and carries the operations that work on any kind
// record through the geometry library.
//
//   CheckCurveKind, CheckSurfaceKind   0 when the kind is of the category, 1 otherwise
//   TransformCurve, TransformSurface   the record mapped in place
//   GetGeometries                      a GeomRef with a deep copy of the record, and the style
//   GetGraphicClass                    4
//   Locate, Draw                       through corekit's locate test and the renderer
//   GetCurveRange, GetSurfaceRange     the record's range box
//   Transfer, TransferWithHeader       the record to or from an archive
//   SetStyle, GetStyle                 the style, held as a persistent handle
//   GetBoxHandleCount, GetBoxHandle, MoveBoxHandle   the range box corners as handles
//   SetNextHandleProvider              the provider of handles past the object's own, held
//                                      with a reference
//   GetStyleByReference, SetStyleReference   the style link of any object
//
// The derived class embeds the record and sets controllingUnknown, record and kind. Library
// failures are E_FAIL, a kind outside an operation's category E_INVALIDARG (a point is in
// neither), results of the persistence manager, renderer, style and next provider pass on.
// Pointer arguments are accepted when non-null and 4 bytes at them are readable and
// writable (IsBadReadPtr, IsBadWritePtr).
#pragma once

#include "geom/types/ginterfaces.h"
#include "geom/gtypefree/gtype.h"
#include "platform/framework/corekit.h"
#include "platform/framework/persist.h"
#include "platform/win32/win32.h"

// Non-null, with 4 bytes at it readable and writable: the pointer test of every operation.
inline bool gtype_usable(const void *p) { return p && !IsBadReadPtr(p, 4) && !IsBadWritePtr(const_cast<void *>(p), 4); }

class ZGTypeBase : public IUnknown {
  public:
    // The deleting destructor is the entry after the inner IUnknown's three.
    virtual ~ZGTypeBase() = default;

    int CheckCurveKind() const;
    int CheckSurfaceKind() const;
    HRESULT TransformCurve(const Transform3d *transform);
    HRESULT TransformSurface(const Transform3d *transform);

    // flags bit 0 (1): hand out the geometry: *count becomes 1 and, when refs is given, the
    // GeomRef *refs names (made when null or unusable, with a geometry block of
    // cl_geom_block_bytes, also made when null or unusable) gets the kind and a deep copy of
    // the record, which the caller owns with the blocks. Bit 8 (0x100): also the style, into
    // styles[0] (E_INVALIDARG after the geometry when styles is unusable). Without bit 0 the
    // count is 0 and nothing else happens.
    HRESULT GetGeometries(ULONG *count, GeomRef **refs, DWORD flags, IZStyle **styles);
    HRESULT GetGraphicClass(DWORD *value);
    // GTypeLocate's answer for (0, kind, record, request, controllingUnknown, collector).
    HRESULT Locate(DWORD unused, const ZLocateRequest *request, IZLocateCollector *collector);
    // The request's renderer draws (kind, record), between the style's calls when the object
    // has a style; S_FALSE when the request's target answers no IZRenderer.
    HRESULT Draw(ZDrawRequest *request);
    // box: the low corner then the high corner. status, when usable, has code and detail
    // cleared before anything else.
    HRESULT GetCurveRange(double box[6], ZRangeStatus *status);
    HRESULT GetSurfaceRange(double box[6], ZRangeStatus *status);
    // Load (direction bit 2) or save (bit 1) the record; a load reads geometry of the object's
    // own kind only, refusing another kind with E_FAIL and the record unchanged, and releases
    // the record's old parts when it replaces them.
    HRESULT Transfer(ZArchiveBlock *block);
    HRESULT TransferWithHeader(ZArchiveBlock *block, REFCLSID clsid);
    HRESULT SetStyle(IZStyle *style);
    HRESULT GetStyle(IZStyle **out);
    HRESULT GetBoxHandleCount(LONG *count);
    // Handles 0 to 7 are the corners of the range box (la_box_corners' order), flags
    // ZHANDLE_OTHER, type from ZDetermineIIDHandleType(controllingUnknown, iid); other
    // indices go to the next handle provider (E_INVALIDARG when none is set).
    HRESULT GetBoxHandle(LONG index, REFIID iid, Point3d *point, DWORD *flags, DWORD *type);
    HRESULT MoveBoxHandle(LONG index, const Point3d *point);
    HRESULT SetNextHandleProvider(IZGraphicOps *provider);

  protected:
    ZGTypeBase() = default;

    IUnknown *controllingUnknown = nullptr; // the outer object or the object itself; no reference
    void *record = nullptr;                 // the kind record, embedded in the derived object
    GTypeKind kind{};
    ZObjectId styleReference = 0;             // the persist manager's handle of the style, 0 when none
    com_ptr<IZGraphicOps> nextHandleProvider; // held with a reference while it is chained

  private:
    HRESULT LoadCurve(ZArchive *archive);
    HRESULT LoadSurface(ZArchive *archive);
    HRESULT SaveCurve(ZArchive *archive);
    HRESULT SaveSurface(ZArchive *archive);
};

// The style of the object whose controlling object is given: through the persistent handle in
// *reference, or else the related object of its IZRelationContext, whose handle is then kept
// in *reference. E_INVALIDARG for a null argument; the persistence library's failure to find
// the object's document passes on with *out null.
HRESULT GetStyleByReference(IUnknown *controlling, ZObjectId *reference, IZStyle **out);
// Gives the held handle back and keeps the new style's (none for null).
HRESULT SetStyleReference(IUnknown *controlling, ZObjectId *reference, IZStyle *style);
