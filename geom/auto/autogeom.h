// What the Add methods and the geometry automation objects share (not part of the module's
// interface).
//
//   auto_library        a geometry library status as an answer
//   auto_released       an answer after a release that reported a status
//   auto_classify       closure and planarity classes of a curve list
//   provided_geometry   the record a graphic's IZGeometryProvider hands out
//   auto_new_graphic    a new graphic of a kind holding a copy of a record, by class identifier
//   auto_hand_out       a new graphic holding a copy of a curve, through ZCreateGTypeCOM
//   auto_take_curve     a copy of a graphic's curve in a GeomRef block of its own
//   auto_profile_normal_flag   how a sweep stands to the plane of its profile
#pragma once

#include "geom/types/ginterfaces.h"

inline HRESULT auto_library(int status) { return status == CL_OK ? S_OK : E_FAIL; }
// hr, or E_FAIL when hr is a success and the release that followed it failed.
inline HRESULT auto_released(HRESULT hr, int release_status) {
    return SUCCEEDED(hr) && release_status != CL_OK ? E_FAIL : hr;
}
// The closure and then the planarity classification of list.
HRESULT auto_classify(GComplexString *list);

// The one record a graphic's IZGeometryProvider hands out (slot 4, flags 1), and a reference
// to its geometry; release frees the record and gives the provider back, and so does the
// destructor when release was not called.
class provided_geometry {
  public:
    provided_geometry() = default;
    provided_geometry(const provided_geometry &) = delete;
    provided_geometry &operator=(const provided_geometry &) = delete;
    ~provided_geometry() { release(); }

    // The failure of the provider request or of slot 4 as it comes; E_FAIL when the record
    // gives no reference.
    HRESULT take(IUnknown *graphic);
    const GeomRef &ref() const { return ref_; }
    // The library status of the free (CL_OK when nothing was held).
    int release();

  private:
    com_ptr<IZGeometryProvider> provider_;
    GeomRef *record_ = nullptr;
    GeomRef ref_{};
};

// A new geometry type object of kind (created by class identifier through ZCoCreateInstance,
// whose failure is reported with module and line) holding a copy of record, with the kind's
// graphic extension attached: the object into *graphic (may be null) and the extension's
// IDispatch into *dispatch. It belongs to no document. The first failure is the answer;
// E_INVALIDARG for a kind without geometry type objects.
HRESULT auto_new_graphic(GTypeKind kind, const void *record, const char *module, int line, com_ptr<IUnknown> *graphic,
                         com_ptr<IDispatch> *dispatch);
// The same for a deep copy of curve, made by ZCreateGTypeCOM from a copy of the operation's
// own: *kind receives the curve's kind code once the object is made, *dispatch the IDispatch of
// its kind's graphic extension. E_INVALIDARG for a geometry that is no curve, E_FAIL for a
// status of the copy or of its release.
HRESULT auto_hand_out(const GeomRef &curve, LONG *kind, com_ptr<IDispatch> *dispatch);

// A GeomRef block of its own (c2d_alloc) holding a deep copy of the curve that graphic's
// IZGeometryProvider hands out; provided keeps the record handed out. E_INVALIDARG for a null
// graphic or a geometry that is no curve, the provider's failure, E_OUTOFMEMORY, E_FAIL.
HRESULT auto_take_curve(IUnknown *graphic, provided_geometry *provided, GeomRef **curve);
// 1 when the profile lies in a plane whose normal is parallel to direction (with parallel;
// else perpendicular to it), 0 otherwise and when it lies in no plane.
std::uint8_t auto_profile_normal_flag(GeomRef *profile, const Vector3d &direction, bool parallel);
