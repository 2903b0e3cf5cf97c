// The interfaces of shapeauto3d's objects that other components and scripts call. Their
// identifiers are in auto_ids.h; scripts reach them through the dispatchers (IDispatch).
//
//   IZGeometry3dRoot           the sixteen typed collections of the active view's owner
//   IZGraphic3dCollection      what every typed collection answers (slots 3 to 7)
//   IZ<Kind>Collection         a kind's collection: its Add methods, the last AddFromRecord
//   IZGraphicExtension3d       what every graphic extension answers: the graphic's style
//   IZ<Kind>GraphicExtension   a kind's graphic extension
//   IZGraphic3dAuto            what every 3D graphic answers: name, place, transforms, copy,
//                              selection, insertion and deletion
//   IZ<Kind>GeometryAuto       a kind's geometry, read and changed (points, curves, surfaces
//                              and polymeshes)
//   IZGraphicOpsAuto           a graphic's handles (in geom/autokit/autoops.h, which every
//                              server of ZGraphicOpsExtension compiles in)
//
// Every operation returns an HRESULT; interfaces handed out carry one reference. The
// value-based Add methods end with the optional NoInsert flag (a VARIANT, VT_ERROR when absent)
// and the new graphic's IDispatch. AddCircle, AddThroughThreePoints, AddByCenterStartEnd,
// AddByPointAndNormal and AddByAxis are slots the system does not provide: they answer
// E_NOTIMPL and read nothing, as do the other operations marked so below.
//
// The geometry automation objects work on the record of the graphic they are attached to,
// through the kind's geometry interface (ginterfaces.h). Yes/no answers are SHORTs holding 1
// or 0; indexes are counted from 0. A change answers E_ACCESSDENIED first when the object is
// read-only (fixed when it was attached); gets never look at the flag. The changes marked
// "logs" follow a failure that comes after their argument checks with HRSetLogErrFlags 4 and 0.
#pragma once

#include "geom/auto/auto_ids.h"
#include "geom/gtypefree/gtype.h"
#include "platform/com/oleauto.h"

struct IZGeometry3dRoot : IUnknown {
    // 3 to 18: the collection of each kind for the owner of the active view.
    virtual HRESULT get_Points(IDispatch **out) = 0;
    virtual HRESULT get_Lines(IDispatch **out) = 0;
    virtual HRESULT get_LineStrings(IDispatch **out) = 0;
    virtual HRESULT get_Ellipses(IDispatch **out) = 0;
    virtual HRESULT get_Arcs(IDispatch **out) = 0;
    virtual HRESULT get_BspCurves(IDispatch **out) = 0;
    virtual HRESULT get_ComplexStrings(IDispatch **out) = 0;
    virtual HRESULT get_Planes(IDispatch **out) = 0;
    virtual HRESULT get_Cones(IDispatch **out) = 0;
    virtual HRESULT get_BspSurfaces(IDispatch **out) = 0;
    virtual HRESULT get_Spheres(IDispatch **out) = 0;
    virtual HRESULT get_Tori(IDispatch **out) = 0;
    virtual HRESULT get_Projections(IDispatch **out) = 0;
    virtual HRESULT get_Revolutions(IDispatch **out) = 0;
    virtual HRESULT get_RuledSurfaces(IDispatch **out) = 0;
    virtual HRESULT get_Polymeshes(IDispatch **out) = 0;

  protected:
    ~IZGeometry3dRoot() = default;
};

struct IZGraphic3dCollection : IUnknown {
    virtual HRESULT get_Application(IDispatch **out) = 0;     // 3
    virtual HRESULT get_Count(LONG *count) = 0;               // 4
    virtual HRESULT get_Parent(IDispatch **out) = 0;          // 5
    virtual HRESULT Item(VARIANT index, IDispatch **out) = 0; // 6
    virtual HRESULT get__NewEnum(IUnknown **out) = 0;         // 7

  protected:
    ~IZGraphic3dCollection() = default;
};

#define AUTO_COLLECTION(Kind)                                                                                          \
    struct IZ##Kind##Collection : IZGraphic3dCollection {                                                              \
        AUTO_##Kind##_ADDS protected : ~IZ##Kind##Collection() = default;                                              \
    }

#define AUTO_Point_ADDS                                                                                                \
    virtual HRESULT Add(double x, double y, double z, VARIANT NoInsert, IDispatch **out) = 0;                          \
    virtual HRESULT AddFromRecord(const GPoint *record, IDispatch **out) = 0;
#define AUTO_Line_ADDS                                                                                                 \
    virtual HRESULT Add(double x1, double y1, double z1, double x2, double y2, double z2, VARIANT NoInsert,            \
                        IDispatch **out) = 0;                                                                          \
    virtual HRESULT AddByDirection(double x, double y, double z, double dx, double dy, double dz, double end,          \
                                   VARIANT NoInsert, IDispatch **out) = 0;                                             \
    virtual HRESULT AddFromRecord(const GLine *record, IDispatch **out) = 0;
#define AUTO_LineString_ADDS                                                                                           \
    virtual HRESULT Add(LONG count, SAFEARRAY *values, VARIANT NoInsert, IDispatch **out) = 0;                         \
    virtual HRESULT AddFromRecord(const GLineString *record, IDispatch **out) = 0;
#define AUTO_Ellipse_ADDS                                                                                              \
    virtual HRESULT Add(double cx, double cy, double cz, double nx, double ny, double nz, double mx, double my,        \
                        double mz, double ratio, VARIANT NoInsert, IDispatch **out) = 0;                               \
    virtual HRESULT AddCircle(double a, double b, double c, double d, double e, double f, double g, VARIANT NoInsert,  \
                              IDispatch **out) = 0;                                                                    \
    virtual HRESULT AddFromRecord(const GEllipse *record, IDispatch **out) = 0;
#define AUTO_Arc_ADDS                                                                                                  \
    virtual HRESULT Add(double cx, double cy, double cz, double nx, double ny, double nz, double mx, double my,        \
                        double mz, double ratio, double start, double sweep, VARIANT NoInsert, IDispatch **out) = 0;   \
    virtual HRESULT AddThroughThreePoints(double a, double b, double c, double d, double e, double f, double g,        \
                                          double h, double i, VARIANT NoInsert, IDispatch **out) = 0;                  \
    virtual HRESULT AddByCenterStartEnd(double a, double b, double c, double d, double e, double f, double g,          \
                                        double h, double i, VARIANT NoInsert, IDispatch **out) = 0;                    \
    virtual HRESULT AddFromRecord(const GArc *record, IDispatch **out) = 0;
#define AUTO_BspCurve_ADDS                                                                                             \
    virtual HRESULT Add(LONG order, LONG count, SAFEARRAY *poles, SAFEARRAY *weights, SAFEARRAY *knots,                \
                        VARIANT NoInsert, IDispatch **out) = 0;                                                        \
    virtual HRESULT AddThroughPoints(LONG order, LONG count, SAFEARRAY *points, double sx, double sy, double sz,       \
                                     double ex, double ey, double ez, LONG mode, VARIANT NoInsert,                     \
                                     IDispatch **out) = 0;                                                             \
    virtual HRESULT AddFromRecord(const GBspCurve *record, IDispatch **out) = 0;
#define AUTO_ComplexString_ADDS                                                                                        \
    virtual HRESULT Add(LONG count, SAFEARRAY *members, VARIANT NoInsert, IDispatch **out) = 0;                        \
    virtual HRESULT AddFromRecord(const GComplexString *record, IDispatch **out) = 0;
#define AUTO_Plane_ADDS                                                                                                \
    virtual HRESULT Add(LONG count, SAFEARRAY *values, VARIANT NoInsert, IDispatch **out) = 0;                         \
    virtual HRESULT AddByPointAndNormal(double a, double b, double c, double d, double e, double f, double g,          \
                                        VARIANT NoInsert, IDispatch **out) = 0;                                        \
    virtual HRESULT AddFromRecord(const GPlane *record, IDispatch **out) = 0;
#define AUTO_Cone_ADDS                                                                                                 \
    virtual HRESULT Add(IDispatch *base, double half_angle, double height, LONG boundary, LONG sense,                  \
                        VARIANT NoInsert, IDispatch **out) = 0;                                                        \
    virtual HRESULT AddByAxis(double a, double b, double c, double d, double e, double f, double g, double h,          \
                              double i, VARIANT NoInsert, IDispatch **out) = 0;                                        \
    virtual HRESULT AddFromRecord(const GCone *record, IDispatch **out) = 0;
#define AUTO_BspSurface_ADDS                                                                                           \
    virtual HRESULT Add(LONG u_count, LONG v_count, SAFEARRAY *poles, SAFEARRAY *weights, LONG u_order, LONG v_order,  \
                        SAFEARRAY *u_knots, SAFEARRAY *v_knots, VARIANT NoInsert, IDispatch **out) = 0;                \
    virtual HRESULT AddThroughRows(LONG rows, SAFEARRAY *counts, SAFEARRAY *points, LONG a, LONG b, LONG c, LONG d,    \
                                   VARIANT NoInsert, IDispatch **out) = 0;                                             \
    virtual HRESULT AddFromRecord(const GBspSurface *record, IDispatch **out) = 0;
#define AUTO_Sphere_ADDS                                                                                               \
    virtual HRESULT Add(double cx, double cy, double cz, double rx, double ry, double rz, double ax, double ay,        \
                        double az, double radius, LONG boundary, LONG count, SAFEARRAY *values, VARIANT NoInsert,      \
                        IDispatch **out) = 0;                                                                          \
    virtual HRESULT AddFromRecord(const GSphere *record, IDispatch **out) = 0;
#define AUTO_Torus_ADDS                                                                                                \
    virtual HRESULT Add(double cx, double cy, double cz, double ax, double ay, double az, double rx, double ry,        \
                        double rz, double radius1, double radius2, LONG reserved, VARIANT NoInsert,                    \
                        IDispatch **out) = 0;                                                                          \
    virtual HRESULT AddFromRecord(const GTorus *record, IDispatch **out) = 0;
#define AUTO_Projection_ADDS                                                                                           \
    virtual HRESULT Add(IDispatch *profile, double dx, double dy, double dz, double length, LONG surface,              \
                        VARIANT NoInsert, IDispatch **out) = 0;                                                        \
    virtual HRESULT AddFromRecord(const GProjection *record, IDispatch **out) = 0;
#define AUTO_Revolution_ADDS                                                                                           \
    virtual HRESULT Add(IDispatch *profile, double dx, double dy, double dz, double px, double py, double pz,          \
                        double sweep, LONG surface, VARIANT NoInsert, IDispatch **out) = 0;                            \
    virtual HRESULT AddFromRecord(const GRevolution *record, IDispatch **out) = 0;
#define AUTO_Ruled_ADDS                                                                                                \
    virtual HRESULT Add(IDispatch *curve1, IDispatch *curve2, LONG surface, VARIANT NoInsert, IDispatch **out) = 0;    \
    virtual HRESULT AddFromRecord(const GRuled *record, IDispatch **out) = 0;
#define AUTO_Polymesh_ADDS virtual HRESULT AddFromRecord(const GPolymesh *record, IDispatch **out) = 0;

AUTO_COLLECTION(Point);
AUTO_COLLECTION(Line);
AUTO_COLLECTION(LineString);
AUTO_COLLECTION(Ellipse);
AUTO_COLLECTION(Arc);
AUTO_COLLECTION(BspCurve);
AUTO_COLLECTION(ComplexString);
AUTO_COLLECTION(Plane);
AUTO_COLLECTION(Cone);
AUTO_COLLECTION(BspSurface);
AUTO_COLLECTION(Sphere);
AUTO_COLLECTION(Torus);
AUTO_COLLECTION(Projection);
AUTO_COLLECTION(Revolution);
AUTO_COLLECTION(Ruled);
AUTO_COLLECTION(Polymesh);

#undef AUTO_COLLECTION
#undef AUTO_Point_ADDS
#undef AUTO_Line_ADDS
#undef AUTO_LineString_ADDS
#undef AUTO_Ellipse_ADDS
#undef AUTO_Arc_ADDS
#undef AUTO_BspCurve_ADDS
#undef AUTO_ComplexString_ADDS
#undef AUTO_Plane_ADDS
#undef AUTO_Cone_ADDS
#undef AUTO_BspSurface_ADDS
#undef AUTO_Sphere_ADDS
#undef AUTO_Torus_ADDS
#undef AUTO_Projection_ADDS
#undef AUTO_Revolution_ADDS
#undef AUTO_Ruled_ADDS
#undef AUTO_Polymesh_ADDS

struct IZGraphicExtension3d : IUnknown {
    // 3: the graphic's style as the 3D style automation object's IDispatch (DIID_ZStyle3dAuto);
    // the first failing request's HRESULT, *out unchanged.
    virtual HRESULT get_Style(IDispatch **out) = 0;

  protected:
    ~IZGraphicExtension3d() = default;
};

#define AUTO_EXTENSION(Kind)                                                                                           \
    struct IZ##Kind##GraphicExtension : IZGraphicExtension3d {                                                         \
      protected:                                                                                                       \
        ~IZ##Kind##GraphicExtension() = default;                                                                       \
    }

AUTO_EXTENSION(Point);
AUTO_EXTENSION(Line);
AUTO_EXTENSION(LineString);
AUTO_EXTENSION(Ellipse);
AUTO_EXTENSION(Arc);
AUTO_EXTENSION(BspCurve);
AUTO_EXTENSION(ComplexString);
AUTO_EXTENSION(Plane);
AUTO_EXTENSION(Cone);
AUTO_EXTENSION(BspSurface);
AUTO_EXTENSION(Sphere);
AUTO_EXTENSION(Torus);
AUTO_EXTENSION(Projection);
AUTO_EXTENSION(Revolution);
AUTO_EXTENSION(Ruled);
AUTO_EXTENSION(Polymesh);

#undef AUTO_EXTENSION

struct IZGraphic3dAuto : IUnknown {
    virtual HRESULT get_Application(IDispatch **out) = 0; // 3: null when no application runs
    // 4: the position, from 1, among the parent's members of the graphic's class; -1 on failure.
    virtual HRESULT get_Index(LONG *index) = 0;
    // 5: "<type> <handle>"; qualified (VT_ERROR: absent) puts the name of the group holding
    // the graphic and a backslash in front.
    virtual HRESULT get_Name(VARIANT qualified, LCID locale, BSTR *name) = 0;
    virtual HRESULT get_Parent(IDispatch **out) = 0; // 6: the owner or group
    virtual HRESULT get_ClassCode(LONG *code) = 0;   // 7: the class identifier's first field
    virtual HRESULT get_State(SHORT *state) = 0;     // 8: writes 1; E_NOTIMPL
    virtual HRESULT put_State(SHORT state) = 0;      // 9: E_NOTIMPL
    virtual HRESULT ViewOn() = 0;                    // 10
    virtual HRESULT ViewOff() = 0;                   // 11
    virtual HRESULT Delete() = 0;                    // 12
    // 13 to 16: transform the graphic's geometry in place.
    virtual HRESULT Move(double x1, double y1, double z1, double x2, double y2, double z2) = 0;
    virtual HRESULT Scale(double factor) = 0;
    virtual HRESULT Rotate(double angle, double px, double py, double pz, double ax, double ay, double az) = 0;
    virtual HRESULT Transform(const Transform3d *transform) = 0;
    virtual HRESULT Range(double *low_x, double *low_y, double *low_z, double *high_x, double *high_y,
                          double *high_z) = 0;                                     // 17
    virtual HRESULT Copy(VARIANT dx, VARIANT dy, VARIANT dz, IDispatch **out) = 0; // 18
    // 19: in the plane through point 1 normal to point 2 - point 1.
    virtual HRESULT Mirror(double x1, double y1, double z1, double x2, double y2, double z2, VARIANT copy,
                           IDispatch **out) = 0;
    virtual HRESULT Select() = 0;                 // 20
    virtual HRESULT Insert(IUnknown *object) = 0; // 21: beside object, else into the active view

  protected:
    ~IZGraphic3dAuto() = default;
};

struct IZPointGeometryAuto : IUnknown {
    virtual HRESULT put_PositionX(double value) = 0; // 3, logs (as do the other two puts)
    virtual HRESULT get_PositionX(double *value) = 0;
    virtual HRESULT put_PositionY(double value) = 0; // 5
    virtual HRESULT get_PositionY(double *value) = 0;
    virtual HRESULT put_PositionZ(double value) = 0; // 7
    virtual HRESULT get_PositionZ(double *value) = 0;
    virtual HRESULT get_IsValid(SHORT *valid) = 0; // 9: 1, without reading the record
    virtual HRESULT GetPosition(double *x, double *y, double *z) = 0;
    virtual HRESULT SetPosition(double x, double y, double z) = 0;
    virtual HRESULT GetGeometry(GPoint *record) = 0;       // 12
    virtual HRESULT SetGeometry(const GPoint *record) = 0; // 13

  protected:
    ~IZPointGeometryAuto() = default;
};

struct IZLineGeometryAuto : IUnknown {
    virtual HRESULT put_Length(double length) = 0; // 3: moves the end point; logs
    virtual HRESULT get_Length(double *length) = 0;
    virtual HRESULT get_IsValid(SHORT *valid) = 0; // 5
    virtual HRESULT GetStartPoint(double *x, double *y, double *z) = 0;
    virtual HRESULT SetStartPoint(double x, double y, double z) = 0;
    virtual HRESULT GetEndPoint(double *x, double *y, double *z) = 0;
    virtual HRESULT SetEndPoint(double x, double y, double z) = 0;
    virtual HRESULT GetDirection(double *x, double *y, double *z) = 0; // 10: as stored
    virtual HRESULT SetDirection(double x, double y, double z) = 0;    // turns about the origin
    virtual HRESULT GetGeometry(GLine *record) = 0;                    // 12
    virtual HRESULT SetGeometry(const GLine *record) = 0;              // 13

  protected:
    ~IZLineGeometryAuto() = default;
};

// What the curves that keep their classes answer, in this order: the closed test, 1 for class
// 1 (planar), the closure class (1 to 6) and the planarity class (1 to 4), 0 for one outside
// them, the length, the validity test.
#define AUTO_CURVE_CLASSES                                                                                             \
    virtual HRESULT get_IsClosed(SHORT *closed) = 0;                                                                   \
    virtual HRESULT get_IsPlanar(SHORT *planar) = 0;                                                                   \
    virtual HRESULT get_ClosureClass(LONG *value) = 0;                                                                 \
    virtual HRESULT get_PlanarityClass(LONG *value) = 0;                                                               \
    virtual HRESULT get_Length(double *length) = 0;                                                                    \
    virtual HRESULT get_IsValid(SHORT *valid) = 0;

struct IZLineStringGeometryAuto : IUnknown {
    virtual HRESULT get_VertexCount(LONG *count) = 0; // 3
    AUTO_CURVE_CLASSES                                // 4 to 9
        virtual HRESULT
        GetVertex(LONG index, double *x, double *y, double *z) = 0;
    virtual HRESULT SetVertex(LONG index, double x, double y, double z) = 0;
    virtual HRESULT InsertVertex(LONG index, double x, double y, double z) = 0; // before index
    virtual HRESULT AddVertex(double x, double y, double z) = 0;
    virtual HRESULT RemoveVertex(LONG index) = 0; // 14: two vertices stay at least
    // 15: a new copy the caller owns when *record is null.
    virtual HRESULT GetGeometry(GLineString **record) = 0;
    virtual HRESULT SetGeometry(const GLineString *record) = 0; // 16

  protected:
    ~IZLineStringGeometryAuto() = default;
};

// The ellipse's operations; the arc has them too, with its angles after Length. The puts of
// the radii, the ratio and the arc's angles log.
#define AUTO_ELLIPSE_RADII                                                                                             \
    virtual HRESULT put_MajorRadius(double value) = 0; /* 3 */                                                         \
    virtual HRESULT get_MajorRadius(double *value) = 0;                                                                \
    virtual HRESULT put_MinorRadius(double value) = 0;                                                                 \
    virtual HRESULT get_MinorRadius(double *value) = 0;                                                                \
    virtual HRESULT put_AxisRatio(double value) = 0;                                                                   \
    virtual HRESULT get_AxisRatio(double *value) = 0;                                                                  \
    virtual HRESULT get_Length(double *length) = 0; /* 9 */
#define AUTO_ELLIPSE_AXES(Record)                                                                                      \
    virtual HRESULT GetCenter(double *x, double *y, double *z) = 0;                                                    \
    virtual HRESULT SetCenter(double x, double y, double z) = 0;                                                       \
    virtual HRESULT GetMajorAxis(double *x, double *y, double *z) = 0;                                                 \
    virtual HRESULT SetMajorAxis(double x, double y, double z) = 0;                                                    \
    virtual HRESULT GetMinorAxis(double *x, double *y, double *z) = 0;                                                 \
    virtual HRESULT SetMinorAxis(double x, double y, double z) = 0;                                                    \
    virtual HRESULT GetNormal(double *x, double *y, double *z) = 0;                                                    \
    virtual HRESULT SetNormal(double x, double y, double z) = 0;                                                       \
    virtual HRESULT GetGeometry(Record *record) = 0;                                                                   \
    virtual HRESULT SetGeometry(const Record *record) = 0;

struct IZEllipseGeometryAuto : IUnknown {
    AUTO_ELLIPSE_RADII
    virtual HRESULT get_Area(double *area) = 0;         // 10
    virtual HRESULT get_EllipseTest(SHORT *answer) = 0; // 11
    virtual HRESULT get_IsValid(SHORT *valid) = 0;      // 12
    AUTO_ELLIPSE_AXES(GEllipse)                         // 13 to 22

  protected:
    ~IZEllipseGeometryAuto() = default;
};

struct IZArcGeometryAuto : IUnknown {
    AUTO_ELLIPSE_RADII
    virtual HRESULT put_StartAngle(double value) = 0; // 10: keeps the sweep
    virtual HRESULT get_StartAngle(double *value) = 0;
    virtual HRESULT put_SweepAngle(double value) = 0;
    virtual HRESULT get_SweepAngle(double *value) = 0;
    virtual HRESULT get_IsValid(SHORT *valid) = 0; // 14
    AUTO_ELLIPSE_AXES(GArc)                        // 15 to 24

  protected:
    ~IZArcGeometryAuto() = default;
};

#undef AUTO_ELLIPSE_RADII
#undef AUTO_ELLIPSE_AXES

struct IZBspCurveGeometryAuto : IUnknown {
    virtual HRESULT get_PoleCount(LONG *count) = 0; // 3
    virtual HRESULT put_Order(LONG order) = 0;      // E_NOTIMPL
    virtual HRESULT get_Order(LONG *order) = 0;
    virtual HRESULT get_KnotCount(LONG *count) = 0;
    AUTO_CURVE_CLASSES // 7 to 12
        // 13: weight 0.0 for a curve without weights.
        virtual HRESULT
        GetPole(LONG index, double *x, double *y, double *z, double *weight) = 0;
    // 14: weight 0 for a curve without weights, any other weight for one with them.
    virtual HRESULT SetPole(LONG index, double x, double y, double z, double weight) = 0;
    virtual HRESULT InsertPole(LONG index, double x, double y, double z, double weight) = 0; // E_NOTIMPL
    virtual HRESULT AddPole(double x, double y, double z, double weight) = 0;                // E_NOTIMPL
    virtual HRESULT RemovePole(LONG index) = 0;                                              // E_NOTIMPL
    virtual HRESULT GetKnot(LONG index, double *value) = 0;                                  // 18
    virtual HRESULT AddKnot(double value) = 0;                                               // E_NOTIMPL
    virtual HRESULT InsertKnot(LONG index, double value) = 0;                                // E_NOTIMPL
    virtual HRESULT RemoveKnot(LONG index) = 0;                                              // 21: E_NOTIMPL
    virtual HRESULT GetGeometry(GBspCurve **record) = 0;                                     // 22
    virtual HRESULT SetGeometry(const GBspCurve *record) = 0;

  protected:
    ~IZBspCurveGeometryAuto() = default;
};

// Members are curves taken from graphics (their IZGeometryProvider); each member starts where
// the one before it ends.
struct IZComplexStringGeometryAuto : IUnknown {
    virtual HRESULT get_MemberCount(LONG *count) = 0; // 3
    AUTO_CURVE_CLASSES                                // 4 to 9
        virtual HRESULT
        AddMember(IUnknown *graphic) = 0;
    virtual HRESULT InsertMember(LONG index, IUnknown *graphic) = 0;
    // 12: a new graphic of its own holding a copy of the member, and the member's kind code.
    virtual HRESULT GetMember(LONG index, LONG *kind, IDispatch **out) = 0;
    virtual HRESULT ReplaceMember(LONG index, IUnknown *graphic) = 0;
    virtual HRESULT RemoveMember(LONG index) = 0; // 14
    virtual HRESULT GetGeometry(GComplexString **record) = 0;
    virtual HRESULT SetGeometry(const GComplexString *record) = 0; // 16

  protected:
    ~IZComplexStringGeometryAuto() = default;
};

#undef AUTO_CURVE_CLASSES

// What the bounded surfaces (plane, cone, sphere, torus, b-spline surface) answer alike about
// the boundaries their records keep: closed complex strings, taken from any object that
// answers IZComplexStringGeometry, handed out as new complex string graphics of their own that
// belong to no document. Only Boundary reads without announcing a change.
#define AUTO_BOUNDARIES                                                                                                \
    virtual HRESULT AddBoundary(IUnknown *curve) = 0;                                                                  \
    virtual HRESULT InsertBoundary(LONG index, IUnknown *curve) = 0; /* before index */                                \
    virtual HRESULT Boundary(LONG index, IDispatch **out) = 0;                                                         \
    virtual HRESULT ReplaceBoundary(LONG index, IUnknown *curve) = 0;                                                  \
    virtual HRESULT RemoveBoundary(LONG index) = 0;

// The range type is the record's bounds mode (0 to 3): 2 bounds the surface by its boundaries,
// and needs one; 2 and 3 need a range of at least the tolerance in u and v. SetRange logs.
#define AUTO_RANGE(Get, Set)                                                                                           \
    virtual HRESULT Get(LONG *type, double *u_low, double *v_low, double *u_high, double *v_high) = 0;                 \
    virtual HRESULT Set(LONG type, double u_low, double v_low, double u_high, double v_high) = 0;

// The boundary count and the surface flag of the plane, the cone, the sphere and the torus;
// the put logs.
#define AUTO_SURFACE_FLAG                                                                                              \
    virtual HRESULT get_BoundaryCount(LONG *count) = 0;                                                                \
    virtual HRESULT put_SurfaceFlag(SHORT flag) = 0;                                                                   \
    virtual HRESULT get_SurfaceFlag(SHORT *flag) = 0;
// The boundary flag of the cone, the sphere and the torus: set only while the bounds mode is 2;
// the put logs.
#define AUTO_BOUNDARY_FLAG                                                                                             \
    virtual HRESULT put_BoundaryFlag(SHORT flag) = 0;                                                                  \
    virtual HRESULT get_BoundaryFlag(SHORT *flag) = 0;
// What follows them: the validity test with the boundaries checked, the range, the boundaries.
#define AUTO_SURFACE_TAIL                                                                                              \
    virtual HRESULT get_IsValid(SHORT *valid) = 0;                                                                     \
    AUTO_RANGE(GetRange, SetRange)                                                                                     \
    AUTO_BOUNDARIES

// A frame's point or direction: read as stored; a set moves the whole surface, boundaries
// included, by the rigid transform that carries the old frame onto the new one.
#define AUTO_FRAME_PART(Name)                                                                                          \
    virtual HRESULT Get##Name(double *x, double *y, double *z) = 0;                                                    \
    virtual HRESULT Set##Name(double x, double y, double z) = 0;

struct IZPlaneGeometryAuto : IUnknown {
    AUTO_SURFACE_FLAG                 // 3 to 5
        AUTO_SURFACE_TAIL             // 6 to 13
            AUTO_FRAME_PART(Origin)   // 14
        AUTO_FRAME_PART(Normal)       // 16: perpendicular to the reference direction; turns about it
        AUTO_FRAME_PART(RefDirection) // 18: perpendicular to the normal; turns about it
        virtual HRESULT GetGeometry(GPlane **record) = 0; // 20
    virtual HRESULT SetGeometry(const GPlane *record) = 0;

  protected:
    ~IZPlaneGeometryAuto() = default;
};

// The half angle is the record's pair s sin, s cos; s is the sense (1: cos not negative).
struct IZConeGeometryAuto : IUnknown {
    virtual HRESULT put_HalfAngle(double angle) = 0; // 3: inside (-pi/2, pi/2), keeps the sense; logs
    virtual HRESULT get_HalfAngle(double *angle) = 0;
    AUTO_SURFACE_FLAG      // 5 to 7
        AUTO_BOUNDARY_FLAG // 8, 9
        virtual HRESULT
        put_Sense(SHORT sense) = 0; // 10: keeps the half angle; logs
    virtual HRESULT get_Sense(SHORT *sense) = 0;
    AUTO_SURFACE_TAIL // 12 to 19
        // 20: a new ellipse graphic of its own holding a copy of the base.
        virtual HRESULT
        get_BaseEllipse(IDispatch **out) = 0;
    virtual HRESULT put_BaseEllipse(IUnknown *ellipse) = 0; // 21: the base becomes its ellipse
    virtual HRESULT GetGeometry(GCone **record) = 0;        // 22
    virtual HRESULT SetGeometry(const GCone *record) = 0;

  protected:
    ~IZConeGeometryAuto() = default;
};

// The radius puts scale the whole surface about the coordinate origin; they log.
struct IZSphereGeometryAuto : IUnknown {
    virtual HRESULT put_Radius(double radius) = 0; // 3: not zero
    virtual HRESULT get_Radius(double *radius) = 0;
    AUTO_SURFACE_FLAG                   // 5 to 7
        AUTO_BOUNDARY_FLAG              // 8, 9
            AUTO_SURFACE_TAIL           // 10 to 17
                AUTO_FRAME_PART(Center) // 18
        AUTO_FRAME_PART(RefDirection)   // 20: perpendicular to the axis; turns about it
        AUTO_FRAME_PART(Axis)           // 22: perpendicular to the reference direction; turns about it
        virtual HRESULT GetGeometry(GSphere **record) = 0; // 24
    virtual HRESULT SetGeometry(const GSphere *record) = 0;

  protected:
    ~IZSphereGeometryAuto() = default;
};

struct IZTorusGeometryAuto : IUnknown {
    virtual HRESULT put_Radius1(double radius) = 0; // 3: above the tolerance
    virtual HRESULT get_Radius1(double *radius) = 0;
    virtual HRESULT put_Radius2(double radius) = 0; // 5: above the tolerance
    virtual HRESULT get_Radius2(double *radius) = 0;
    AUTO_SURFACE_FLAG                   // 7 to 9
        AUTO_BOUNDARY_FLAG              // 10, 11
            AUTO_SURFACE_TAIL           // 12 to 19
                AUTO_FRAME_PART(Center) // 20
        // 22: any direction; the torus turns about the reference direction until its axis points
        // along the part of the direction perpendicular to it.
        AUTO_FRAME_PART(Axis) AUTO_FRAME_PART(RefDirection) // 24: perpendicular to the axis; turns about it
        virtual HRESULT GetGeometry(GTorus **record) = 0;   // 26
    virtual HRESULT SetGeometry(const GTorus *record) = 0;

  protected:
    ~IZTorusGeometryAuto() = default;
};

// Poles are counted as one list of u x v, u fastest.
struct IZBspSurfaceGeometryAuto : IUnknown {
    virtual HRESULT get_PoleCount(LONG *count) = 0; // 3: u x v
    virtual HRESULT get_UPoleCount(LONG *count) = 0;
    virtual HRESULT get_VPoleCount(LONG *count) = 0;
    virtual HRESULT put_UOrder(LONG order) = 0; // 6: E_NOTIMPL
    virtual HRESULT get_UOrder(LONG *order) = 0;
    virtual HRESULT put_VOrder(LONG order) = 0; // 8: E_NOTIMPL
    virtual HRESULT get_VOrder(LONG *order) = 0;
    virtual HRESULT get_UKnotCount(LONG *count) = 0; // 10
    virtual HRESULT get_VKnotCount(LONG *count) = 0;
    virtual HRESULT get_IsPlanar(SHORT *planar) = 0;    // 12: the library's planarity test
    virtual HRESULT get_UClosureClass(LONG *value) = 0; // 13: 1 to 6, else 0
    virtual HRESULT get_VClosureClass(LONG *value) = 0;
    virtual HRESULT get_UClosureCode(LONG *value) = 0; // 15: 1 to 4, else 0
    virtual HRESULT get_VClosureCode(LONG *value) = 0;
    virtual HRESULT get_PlanarityClass(SHORT *value) = 0; // 17: the stored byte
    virtual HRESULT get_ParamBoundaryCount(LONG *count) = 0;
    virtual HRESULT get_BoundaryCount(LONG *count) = 0; // 19
    virtual HRESULT get_Tolerance(double *tolerance) = 0;
    virtual HRESULT get_IsValid(SHORT *valid) = 0; // 21
    AUTO_RANGE(GetBounds, SetBounds)               // 22, 23
    virtual HRESULT AddParamBoundary(LONG a) = 0;  // 24 to 28: E_NOTIMPL
    virtual HRESULT InsertParamBoundary(LONG a, LONG b) = 0;
    virtual HRESULT ParamBoundary(LONG a, LONG b) = 0;
    virtual HRESULT ReplaceParamBoundary(LONG a, LONG b) = 0;
    virtual HRESULT RemoveParamBoundary(LONG a) = 0;
    AUTO_BOUNDARIES // 29 to 33
        // 34: weight 0.0 for a surface without weights.
        virtual HRESULT
        GetPole(LONG index, double *x, double *y, double *z, double *weight) = 0;
    // 35: weight 0 for a surface without weights, any other weight for one with them.
    virtual HRESULT SetPole(LONG index, double x, double y, double z, double weight) = 0;
    virtual HRESULT InsertPole(LONG index, double x, double y, double z, double weight) = 0; // E_NOTIMPL
    virtual HRESULT AddPole(double x, double y, double z, double weight) = 0;                // E_NOTIMPL
    virtual HRESULT RemovePole(LONG index) = 0;                                              // E_NOTIMPL
    virtual HRESULT GetUKnot(LONG index, double *value) = 0;                                 // 39
    virtual HRESULT AddUKnot(double value) = 0;                                              // E_NOTIMPL
    virtual HRESULT InsertUKnot(LONG index, double value) = 0;                               // E_NOTIMPL
    virtual HRESULT RemoveUKnot(LONG index) = 0;                                             // E_NOTIMPL
    virtual HRESULT GetVKnot(LONG index, double *value) = 0;                                 // 43
    virtual HRESULT AddVKnot(double value) = 0;                                              // E_NOTIMPL
    virtual HRESULT InsertVKnot(LONG index, double value) = 0;                               // E_NOTIMPL
    virtual HRESULT RemoveVKnot(LONG index) = 0;                                             // 46: E_NOTIMPL
    virtual HRESULT GetGeometry(GBspSurface **record) = 0;                                   // 47
    virtual HRESULT SetGeometry(const GBspSurface *record) = 0;

  protected:
    ~IZBspSurfaceGeometryAuto() = default;
};

#undef AUTO_BOUNDARIES
#undef AUTO_RANGE
#undef AUTO_SURFACE_FLAG
#undef AUTO_BOUNDARY_FLAG
#undef AUTO_SURFACE_TAIL
#undef AUTO_FRAME_PART

// The swept surfaces' curves (the rails of a ruled surface, the profile of the others) are
// handed out as new curve graphics of their own with their kind code (S_FALSE, 0 and null for
// a record without one) and replaced by the curve of any graphic (its IZGeometryProvider):
// lines, line strings, complex strings, ellipses, arcs and b-spline curves. The surface flag's
// put, Length and SweepAngle log; the stored bytes are handed out as they are.
#define AUTO_SWEPT_CURVE(Name)                                                                                         \
    virtual HRESULT Get##Name(LONG *kind, IDispatch **out) = 0;                                                        \
    virtual HRESULT Set##Name(IUnknown *graphic) = 0;
#define AUTO_SWEPT_FLAGS                                                                                               \
    virtual HRESULT put_SurfaceFlag(SHORT flag) = 0;                                                                   \
    virtual HRESULT get_SurfaceFlag(SHORT *flag) = 0;                                                                  \
    virtual HRESULT get_IsValid(SHORT *valid) = 0;

struct IZRuledGeometryAuto : IUnknown {
    virtual HRESULT get_SurfaceCode(SHORT *code) = 0;     // 3
    AUTO_SWEPT_FLAGS                                      // 4 to 6
        AUTO_SWEPT_CURVE(Curve1)                          // 7
        AUTO_SWEPT_CURVE(Curve2)                          // 9
        virtual HRESULT GetGeometry(GRuled **record) = 0; // 11
    virtual HRESULT SetGeometry(const GRuled *record) = 0;

  protected:
    ~IZRuledGeometryAuto() = default;
};

// ProfileNormalFlag: 1 when the direction was last set parallel to the normal of the
// profile's plane (a revolution: the axis perpendicular to it).
struct IZProjectionGeometryAuto : IUnknown {
    virtual HRESULT get_SurfaceCode(SHORT *code) = 0; // 3
    virtual HRESULT get_ProfileNormalFlag(SHORT *flag) = 0;
    virtual HRESULT put_Length(double length) = 0; // 5: not zero; a negative one reverses
    virtual HRESULT get_Length(double *length) = 0;
    AUTO_SWEPT_FLAGS                                                       // 7 to 9
        AUTO_SWEPT_CURVE(Profile)                                          // 10
        virtual HRESULT GetDirection(double *x, double *y, double *z) = 0; // 12
    virtual HRESULT SetDirection(double x, double y, double z) = 0;        // not zero
    virtual HRESULT GetGeometry(GProjection **record) = 0;                 // 14
    virtual HRESULT SetGeometry(const GProjection *record) = 0;

  protected:
    ~IZProjectionGeometryAuto() = default;
};

struct IZRevolutionGeometryAuto : IUnknown {
    virtual HRESULT get_SurfaceCode(SHORT *code) = 0; // 3
    virtual HRESULT get_ProfileNormalFlag(SHORT *flag) = 0;
    virtual HRESULT put_SweepAngle(double angle) = 0; // 5: any angle
    virtual HRESULT get_SweepAngle(double *angle) = 0;
    AUTO_SWEPT_FLAGS                                                           // 7 to 9
        AUTO_SWEPT_CURVE(Profile)                                              // 10
        virtual HRESULT GetAxisDirection(double *x, double *y, double *z) = 0; // 12
    virtual HRESULT SetAxisDirection(double x, double y, double z) = 0;        // not zero
    virtual HRESULT GetAxisOrigin(double *x, double *y, double *z) = 0;        // 14
    virtual HRESULT SetAxisOrigin(double x, double y, double z) = 0;
    virtual HRESULT GetGeometry(GRevolution **record) = 0; // 16
    virtual HRESULT SetGeometry(const GRevolution *record) = 0;

  protected:
    ~IZRevolutionGeometryAuto() = default;
};

#undef AUTO_SWEPT_CURVE
#undef AUTO_SWEPT_FLAGS

struct IZPolymeshGeometryAuto : IUnknown {
    virtual HRESULT get_IsValid(SHORT *valid) = 0;            // 3
    virtual HRESULT GetGeometry(GPolymesh **record) = 0;      // 4
    virtual HRESULT SetGeometry(const GPolymesh *record) = 0; // 5

  protected:
    ~IZPolymeshGeometryAuto() = default;
};
