// The graphic interfaces of the geometry type objects that other components call, and the
// values they pass.
//
//   IZGraphicOps     a graphic's handles, and the next handle provider past its own
//   ZRangeStatus     the status block of a range request
//   handle flags     what a handle is (start, end, centre, ...)
#pragma once

#include "platform/framework/interfaces.h"
#include "platform/geomlib/linalg1.h"

// {5B8E3F20-94C1-4A67-B2D8-0F3E6C9A7D41}
inline constexpr IID IID_IZGraphicOps{0x5b8e3f20, 0x94c1, 0x4a67, {0xb2, 0xd8, 0x0f, 0x3e, 0x6c, 0x9a, 0x7d, 0x41}};

// Handle flags, one value per handle.
enum : DWORD {
    ZHANDLE_START = 0x1,
    ZHANDLE_END = 0x2,
    ZHANDLE_CENTER = 0x4,
    ZHANDLE_MAJOR_END = 0x8,
    ZHANDLE_MINOR_END = 0x10,
    ZHANDLE_MIDPOINT = 0x20,
    ZHANDLE_POINT = 0x40,
    ZHANDLE_OTHER = 0x4000,
};

struct IZGraphicOps : IUnknown {
    // 3: the number of handles.
    virtual HRESULT GetHandleCount(LONG *count) = 0;
    // 4: handle index: its point, flags and handle type, each where the pointer is not null.
    virtual HRESULT GetHandle(LONG index, Point3d *point, DWORD *flags, DWORD *type) = 0;
    // 5: moves handle index to point.
    virtual HRESULT MoveHandle(LONG index, const Point3d *point) = 0;
    // 6: the provider that answers the handle numbers past the graphic's own (null: none);
    // kept without a reference.
    virtual HRESULT SetNextHandleProvider(IZGraphicOps *provider) = 0;

  protected:
    ~IZGraphicOps() = default;
};

// The status block of a range request: a range clears code and detail; kept is the caller's.
struct ZRangeStatus {
    DWORD code;
    DWORD kept;
    DWORD detail[4];
};
