// shapeauto3d's module entry points: DllMain with its type library, the class objects, the
// unload test and the two counters (shapeauto3d.h).
#include "geom/auto/shapeauto3d.h"

#include "geom/auto/autocollection.h"
#include "geom/auto/autoextension.h"
#include "geom/auto/autogeometry.h"
#include "geom/auto/autographic.h"
#include "geom/auto/autoroot.h"
#include "geom/auto/autosurface.h"
#include "geom/autokit/autoops.h"
#include "geom/autokit/autoserver.h"
#include "platform/framework/basekit.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <iterator>
#include <utility>

com_module_counters &auto_module() {
    static com_module_counters module;
    return module;
}

void auto_report_failed_creation(REFCLSID clsid, HRESULT hr, const char *module, int line) {
    if (RCfatalerr(clsid, 1, hr, module, line) != 0)
        std::raise(SIGTRAP);
}

namespace {

// ---- The type library: the dispatch types and their members ----

template <class I>
constexpr std::array<zauto_member, 6> common_members = {
    zauto_get<I, &I::get_Application>(u"Application", 1), zauto_get<I, &I::get_Count>(u"Count", 2),
    zauto_get<I, &I::get_Parent>(u"Parent", 3),           zauto_method<I, &I::Item>(u"Item", DISPID_VALUE),
    zauto_get<I, &I::Item>(u"Item", DISPID_VALUE),        zauto_get<I, &I::get__NewEnum>(u"_NewEnum", DISPID_NEWENUM),
};

// The value-based Add methods of kind K, each with its slot number as DISPID. AddFromRecord
// takes a record's address, which a script cannot pass: it is called through the interface
// only.
template <int K>
constexpr auto kind_adds() {
    using I = typename collection_kind<K>::own_interface;
    if constexpr (K == 1)
        return std::array{zauto_method<I, &I::Add>(u"Add", 8),
                          zauto_method<I, &I::AddByDirection>(u"AddByDirection", 9)};
    else if constexpr (K == 3)
        return std::array{zauto_method<I, &I::Add>(u"Add", 8), zauto_method<I, &I::AddCircle>(u"AddCircle", 9)};
    else if constexpr (K == 4)
        return std::array{zauto_method<I, &I::Add>(u"Add", 8),
                          zauto_method<I, &I::AddThroughThreePoints>(u"AddThroughThreePoints", 9),
                          zauto_method<I, &I::AddByCenterStartEnd>(u"AddByCenterStartEnd", 10)};
    else if constexpr (K == 5)
        return std::array{zauto_method<I, &I::Add>(u"Add", 8),
                          zauto_method<I, &I::AddThroughPoints>(u"AddThroughPoints", 9)};
    else if constexpr (K == 7)
        return std::array{zauto_method<I, &I::Add>(u"Add", 8),
                          zauto_method<I, &I::AddByPointAndNormal>(u"AddByPointAndNormal", 9)};
    else if constexpr (K == 8)
        return std::array{zauto_method<I, &I::Add>(u"Add", 8), zauto_method<I, &I::AddByAxis>(u"AddByAxis", 9)};
    else if constexpr (K == 9)
        return std::array{zauto_method<I, &I::Add>(u"Add", 8),
                          zauto_method<I, &I::AddThroughRows>(u"AddThroughRows", 9)};
    else if constexpr (K == 15)
        return std::array<zauto_member, 0>{};
    else
        return std::array{zauto_method<I, &I::Add>(u"Add", 8)};
}

// Member tables joined in order.
template <std::size_t... N>
constexpr auto joined_members(const std::array<zauto_member, N> &...parts) {
    std::array<zauto_member, (N + ...)> all{};
    auto at = all.begin();
    ((at = std::copy(parts.begin(), parts.end(), at)), ...);
    return all;
}

template <int K>
constexpr auto collection_members = joined_members(common_members<typename collection_kind<K>::own_interface>,
                                                   kind_adds<K>());

constexpr zauto_member extension_members[] = {
    zauto_get<IZGraphicExtension3d, &IZGraphicExtension3d::get_Style>(u"Style", 1),
};

using root = IZGeometry3dRoot;
constexpr zauto_member root_members[] = {
    zauto_get<root, &root::get_Points>(u"Points", 1),
    zauto_get<root, &root::get_Lines>(u"Lines", 2),
    zauto_get<root, &root::get_LineStrings>(u"LineStrings", 3),
    zauto_get<root, &root::get_Ellipses>(u"Ellipses", 4),
    zauto_get<root, &root::get_Arcs>(u"Arcs", 5),
    zauto_get<root, &root::get_BspCurves>(u"BspCurves", 6),
    zauto_get<root, &root::get_ComplexStrings>(u"ComplexStrings", 7),
    zauto_get<root, &root::get_Planes>(u"Planes", 8),
    zauto_get<root, &root::get_Cones>(u"Cones", 9),
    zauto_get<root, &root::get_BspSurfaces>(u"BspSurfaces", 10),
    zauto_get<root, &root::get_Spheres>(u"Spheres", 11),
    zauto_get<root, &root::get_Tori>(u"Tori", 12),
    zauto_get<root, &root::get_Projections>(u"Projections", 13),
    zauto_get<root, &root::get_Revolutions>(u"Revolutions", 14),
    zauto_get<root, &root::get_RuledSurfaces>(u"RuledSurfaces", 15),
    zauto_get<root, &root::get_Polymeshes>(u"Polymeshes", 16),
};

constexpr const char16_t *collection_names[16] = {
    u"PointCollection",      u"LineCollection",       u"LineStringCollection",    u"EllipseCollection",
    u"ArcCollection",        u"BspCurveCollection",   u"ComplexStringCollection", u"PlaneCollection",
    u"ConeCollection",       u"BspSurfaceCollection", u"SphereCollection",        u"TorusCollection",
    u"ProjectionCollection", u"RevolutionCollection", u"RuledCollection",         u"PolymeshCollection"};

// The graphic types: a graphic's name begins with its type's name.
constexpr const char16_t *extension_names[16] = {
    u"Point", u"Line",       u"LineString", u"Ellipse", u"Arc",        u"BspCurve",   u"ComplexString", u"Plane",
    u"Cone",  u"BspSurface", u"Sphere",     u"Torus",   u"Projection", u"Revolution", u"Ruled",         u"Polymesh"};

// ---- The components of the graphic types, each under its own interface's identifier ----

// Name as a script calls it: the locale is the dispatcher's to give, and ours is the user's.
struct scripted_name {
    IZGraphic3dAuto *graphic;
    HRESULT get(VARIANT qualified, BSTR *name) { return graphic->get_Name(qualified, LOCALE_USER_DEFAULT, name); }
};

HRESULT invoke_name(void *own, DISPPARAMS *params, VARIANT *result, UINT *bad_argument) {
    scripted_name name{static_cast<IZGraphic3dAuto *>(own)};
    return zauto_get<scripted_name, &scripted_name::get>(u"Name", 5).call(&name, params, result, bad_argument);
}

// DISPIDs are the slots (a property's get and put share the first of the two). Transform and
// the GetGeometry and SetGeometry of the geometry objects take a record's address, which a
// script cannot pass: they are called through the interfaces only.
using G3 = IZGraphic3dAuto;
constexpr zauto_member graphic_members[] = {
    zauto_get<G3, &G3::get_Application>(u"Application", 3),
    zauto_get<G3, &G3::get_Index>(u"Index", 4),
    {u"Name", 5, DISPATCH_PROPERTYGET, &invoke_name},
    zauto_get<G3, &G3::get_Parent>(u"Parent", 6),
    zauto_get<G3, &G3::get_ClassCode>(u"ClassCode", 7),
    zauto_get<G3, &G3::get_State>(u"State", 8),
    zauto_put<G3, &G3::put_State>(u"State", 8),
    zauto_method<G3, &G3::ViewOn>(u"ViewOn", 10),
    zauto_method<G3, &G3::ViewOff>(u"ViewOff", 11),
    zauto_method<G3, &G3::Delete>(u"Delete", 12),
    zauto_method<G3, &G3::Move>(u"Move", 13),
    zauto_method<G3, &G3::Scale>(u"Scale", 14),
    zauto_method<G3, &G3::Rotate>(u"Rotate", 15),
    zauto_method<G3, &G3::Range>(u"Range", 17),
    zauto_method<G3, &G3::Copy>(u"Copy", 18),
    zauto_method<G3, &G3::Mirror>(u"Mirror", 19),
    zauto_method<G3, &G3::Select>(u"Select", 20),
    zauto_method<G3, &G3::Insert>(u"Insert", 21),
};

using PT = IZPointGeometryAuto;
constexpr zauto_member point_members[] = {
    zauto_put<PT, &PT::put_PositionX>(u"PositionX", 3),     zauto_get<PT, &PT::get_PositionX>(u"PositionX", 3),
    zauto_put<PT, &PT::put_PositionY>(u"PositionY", 5),     zauto_get<PT, &PT::get_PositionY>(u"PositionY", 5),
    zauto_put<PT, &PT::put_PositionZ>(u"PositionZ", 7),     zauto_get<PT, &PT::get_PositionZ>(u"PositionZ", 7),
    zauto_get<PT, &PT::get_IsValid>(u"IsValid", 9),         zauto_method<PT, &PT::GetPosition>(u"GetPosition", 10),
    zauto_method<PT, &PT::SetPosition>(u"SetPosition", 11),
};

using LN = IZLineGeometryAuto;
constexpr zauto_member line_members[] = {
    zauto_put<LN, &LN::put_Length>(u"Length", 3),
    zauto_get<LN, &LN::get_Length>(u"Length", 3),
    zauto_get<LN, &LN::get_IsValid>(u"IsValid", 5),
    zauto_method<LN, &LN::GetStartPoint>(u"GetStartPoint", 6),
    zauto_method<LN, &LN::SetStartPoint>(u"SetStartPoint", 7),
    zauto_method<LN, &LN::GetEndPoint>(u"GetEndPoint", 8),
    zauto_method<LN, &LN::SetEndPoint>(u"SetEndPoint", 9),
    zauto_method<LN, &LN::GetDirection>(u"GetDirection", 10),
    zauto_method<LN, &LN::SetDirection>(u"SetDirection", 11),
};

// The members of the curves that keep their classes, from DISPID First on.
template <class I, DISPID First>
constexpr std::array<zauto_member, 6> curve_class_members() {
    return {zauto_get<I, &I::get_IsClosed>(u"IsClosed", First),
            zauto_get<I, &I::get_IsPlanar>(u"IsPlanar", First + 1),
            zauto_get<I, &I::get_ClosureClass>(u"ClosureClass", First + 2),
            zauto_get<I, &I::get_PlanarityClass>(u"PlanarityClass", First + 3),
            zauto_get<I, &I::get_Length>(u"Length", First + 4),
            zauto_get<I, &I::get_IsValid>(u"IsValid", First + 5)};
}

using LS = IZLineStringGeometryAuto;
constexpr auto line_string_members = joined_members(
    std::array{zauto_get<LS, &LS::get_VertexCount>(u"VertexCount", 3)}, curve_class_members<LS, 4>(),
    std::array{zauto_method<LS, &LS::GetVertex>(u"GetVertex", 10), zauto_method<LS, &LS::SetVertex>(u"SetVertex", 11),
               zauto_method<LS, &LS::InsertVertex>(u"InsertVertex", 12),
               zauto_method<LS, &LS::AddVertex>(u"AddVertex", 13),
               zauto_method<LS, &LS::RemoveVertex>(u"RemoveVertex", 14)});

// The ellipse's and the arc's shared members; the arc's angles shift what follows Length by
// four slots.
template <class I, DISPID Shift>
constexpr std::array<zauto_member, 15> ellipse_members_of() {
    return {
        zauto_put<I, &I::put_MajorRadius>(u"MajorRadius", 3),
        zauto_get<I, &I::get_MajorRadius>(u"MajorRadius", 3),
        zauto_put<I, &I::put_MinorRadius>(u"MinorRadius", 5),
        zauto_get<I, &I::get_MinorRadius>(u"MinorRadius", 5),
        zauto_put<I, &I::put_AxisRatio>(u"AxisRatio", 7),
        zauto_get<I, &I::get_AxisRatio>(u"AxisRatio", 7),
        zauto_get<I, &I::get_Length>(u"Length", 9),
        zauto_method<I, &I::GetCenter>(u"GetCenter", 13 + Shift),
        zauto_method<I, &I::SetCenter>(u"SetCenter", 14 + Shift),
        zauto_method<I, &I::GetMajorAxis>(u"GetMajorAxis", 15 + Shift),
        zauto_method<I, &I::SetMajorAxis>(u"SetMajorAxis", 16 + Shift),
        zauto_method<I, &I::GetMinorAxis>(u"GetMinorAxis", 17 + Shift),
        zauto_method<I, &I::SetMinorAxis>(u"SetMinorAxis", 18 + Shift),
        zauto_method<I, &I::GetNormal>(u"GetNormal", 19 + Shift),
        zauto_method<I, &I::SetNormal>(u"SetNormal", 20 + Shift),
    };
}

using EL = IZEllipseGeometryAuto;
constexpr auto ellipse_members = joined_members(ellipse_members_of<EL, 0>(),
                                                std::array{zauto_get<EL, &EL::get_Area>(u"Area", 10),
                                                           zauto_get<EL, &EL::get_EllipseTest>(u"EllipseTest", 11),
                                                           zauto_get<EL, &EL::get_IsValid>(u"IsValid", 12)});

using AR = IZArcGeometryAuto;
constexpr auto arc_members = joined_members(ellipse_members_of<AR, 2>(),
                                            std::array{zauto_put<AR, &AR::put_StartAngle>(u"StartAngle", 10),
                                                       zauto_get<AR, &AR::get_StartAngle>(u"StartAngle", 10),
                                                       zauto_put<AR, &AR::put_SweepAngle>(u"SweepAngle", 12),
                                                       zauto_get<AR, &AR::get_SweepAngle>(u"SweepAngle", 12),
                                                       zauto_get<AR, &AR::get_IsValid>(u"IsValid", 14)});

using BC = IZBspCurveGeometryAuto;
constexpr auto bspcurve_members = joined_members(
    std::array{zauto_get<BC, &BC::get_PoleCount>(u"PoleCount", 3), zauto_put<BC, &BC::put_Order>(u"Order", 4),
               zauto_get<BC, &BC::get_Order>(u"Order", 4), zauto_get<BC, &BC::get_KnotCount>(u"KnotCount", 6)},
    curve_class_members<BC, 7>(),
    std::array{zauto_method<BC, &BC::GetPole>(u"GetPole", 13), zauto_method<BC, &BC::SetPole>(u"SetPole", 14),
               zauto_method<BC, &BC::InsertPole>(u"InsertPole", 15), zauto_method<BC, &BC::AddPole>(u"AddPole", 16),
               zauto_method<BC, &BC::RemovePole>(u"RemovePole", 17), zauto_method<BC, &BC::GetKnot>(u"GetKnot", 18),
               zauto_method<BC, &BC::AddKnot>(u"AddKnot", 19), zauto_method<BC, &BC::InsertKnot>(u"InsertKnot", 20),
               zauto_method<BC, &BC::RemoveKnot>(u"RemoveKnot", 21)});

using CS = IZComplexStringGeometryAuto;
constexpr auto complex_string_members = joined_members(
    std::array{zauto_get<CS, &CS::get_MemberCount>(u"MemberCount", 3)}, curve_class_members<CS, 4>(),
    std::array{
        zauto_method<CS, &CS::AddMember>(u"AddMember", 10), zauto_method<CS, &CS::InsertMember>(u"InsertMember", 11),
        zauto_method<CS, &CS::GetMember>(u"GetMember", 12), zauto_method<CS, &CS::ReplaceMember>(u"ReplaceMember", 13),
        zauto_method<CS, &CS::RemoveMember>(u"RemoveMember", 14)});

using PM = IZPolymeshGeometryAuto;
constexpr zauto_member polymesh_members[] = {
    zauto_get<PM, &PM::get_IsValid>(u"IsValid", 3),
};

// The bounded surfaces' boundary members, from DISPID First on.
template <class I, DISPID First>
constexpr std::array<zauto_member, 5> boundary_members() {
    return {zauto_method<I, &I::AddBoundary>(u"AddBoundary", First),
            zauto_method<I, &I::InsertBoundary>(u"InsertBoundary", First + 1),
            zauto_method<I, &I::Boundary>(u"Boundary", First + 2),
            zauto_method<I, &I::ReplaceBoundary>(u"ReplaceBoundary", First + 3),
            zauto_method<I, &I::RemoveBoundary>(u"RemoveBoundary", First + 4)};
}

// The boundary count and the surface flag of the plane, cone, sphere and torus, from First on.
template <class I, DISPID First>
constexpr std::array<zauto_member, 3> surface_flag_members() {
    return {zauto_get<I, &I::get_BoundaryCount>(u"BoundaryCount", First),
            zauto_put<I, &I::put_SurfaceFlag>(u"SurfaceFlag", First + 1),
            zauto_get<I, &I::get_SurfaceFlag>(u"SurfaceFlag", First + 1)};
}

template <class I, DISPID First>
constexpr std::array<zauto_member, 2> boundary_flag_members() {
    return {zauto_put<I, &I::put_BoundaryFlag>(u"BoundaryFlag", First),
            zauto_get<I, &I::get_BoundaryFlag>(u"BoundaryFlag", First)};
}

// IsValid, the range and the boundaries, from First on.
template <class I, DISPID First>
constexpr auto surface_tail_members() {
    return joined_members(std::array{zauto_get<I, &I::get_IsValid>(u"IsValid", First),
                                     zauto_method<I, &I::GetRange>(u"GetRange", First + 1),
                                     zauto_method<I, &I::SetRange>(u"SetRange", First + 2)},
                          boundary_members<I, First + 3>());
}

using PL = IZPlaneGeometryAuto;
constexpr auto plane_members = joined_members(
    surface_flag_members<PL, 3>(), surface_tail_members<PL, 6>(),
    std::array{zauto_method<PL, &PL::GetOrigin>(u"GetOrigin", 14), zauto_method<PL, &PL::SetOrigin>(u"SetOrigin", 15),
               zauto_method<PL, &PL::GetNormal>(u"GetNormal", 16), zauto_method<PL, &PL::SetNormal>(u"SetNormal", 17),
               zauto_method<PL, &PL::GetRefDirection>(u"GetRefDirection", 18),
               zauto_method<PL, &PL::SetRefDirection>(u"SetRefDirection", 19)});

using CN = IZConeGeometryAuto;
constexpr auto cone_members = joined_members(
    std::array{zauto_put<CN, &CN::put_HalfAngle>(u"HalfAngle", 3), zauto_get<CN, &CN::get_HalfAngle>(u"HalfAngle", 3)},
    surface_flag_members<CN, 5>(), boundary_flag_members<CN, 8>(),
    std::array{zauto_put<CN, &CN::put_Sense>(u"Sense", 10), zauto_get<CN, &CN::get_Sense>(u"Sense", 10)},
    surface_tail_members<CN, 12>(),
    std::array{zauto_get<CN, &CN::get_BaseEllipse>(u"BaseEllipse", 20),
               zauto_put<CN, &CN::put_BaseEllipse>(u"BaseEllipse", 20)});

using SP = IZSphereGeometryAuto;
constexpr auto sphere_members = joined_members(
    std::array{zauto_put<SP, &SP::put_Radius>(u"Radius", 3), zauto_get<SP, &SP::get_Radius>(u"Radius", 3)},
    surface_flag_members<SP, 5>(), boundary_flag_members<SP, 8>(), surface_tail_members<SP, 10>(),
    std::array{zauto_method<SP, &SP::GetCenter>(u"GetCenter", 18), zauto_method<SP, &SP::SetCenter>(u"SetCenter", 19),
               zauto_method<SP, &SP::GetRefDirection>(u"GetRefDirection", 20),
               zauto_method<SP, &SP::SetRefDirection>(u"SetRefDirection", 21),
               zauto_method<SP, &SP::GetAxis>(u"GetAxis", 22), zauto_method<SP, &SP::SetAxis>(u"SetAxis", 23)});

using TR = IZTorusGeometryAuto;
constexpr auto torus_members = joined_members(
    std::array{zauto_put<TR, &TR::put_Radius1>(u"Radius1", 3), zauto_get<TR, &TR::get_Radius1>(u"Radius1", 3),
               zauto_put<TR, &TR::put_Radius2>(u"Radius2", 5), zauto_get<TR, &TR::get_Radius2>(u"Radius2", 5)},
    surface_flag_members<TR, 7>(), boundary_flag_members<TR, 10>(), surface_tail_members<TR, 12>(),
    std::array{zauto_method<TR, &TR::GetCenter>(u"GetCenter", 20), zauto_method<TR, &TR::SetCenter>(u"SetCenter", 21),
               zauto_method<TR, &TR::GetAxis>(u"GetAxis", 22), zauto_method<TR, &TR::SetAxis>(u"SetAxis", 23),
               zauto_method<TR, &TR::GetRefDirection>(u"GetRefDirection", 24),
               zauto_method<TR, &TR::SetRefDirection>(u"SetRefDirection", 25)});

using BS = IZBspSurfaceGeometryAuto;
constexpr auto bspsurface_members = joined_members(
    std::array{zauto_get<BS, &BS::get_PoleCount>(u"PoleCount", 3),
               zauto_get<BS, &BS::get_UPoleCount>(u"UPoleCount", 4),
               zauto_get<BS, &BS::get_VPoleCount>(u"VPoleCount", 5),
               zauto_put<BS, &BS::put_UOrder>(u"UOrder", 6),
               zauto_get<BS, &BS::get_UOrder>(u"UOrder", 6),
               zauto_put<BS, &BS::put_VOrder>(u"VOrder", 8),
               zauto_get<BS, &BS::get_VOrder>(u"VOrder", 8),
               zauto_get<BS, &BS::get_UKnotCount>(u"UKnotCount", 10),
               zauto_get<BS, &BS::get_VKnotCount>(u"VKnotCount", 11),
               zauto_get<BS, &BS::get_IsPlanar>(u"IsPlanar", 12),
               zauto_get<BS, &BS::get_UClosureClass>(u"UClosureClass", 13),
               zauto_get<BS, &BS::get_VClosureClass>(u"VClosureClass", 14),
               zauto_get<BS, &BS::get_UClosureCode>(u"UClosureCode", 15),
               zauto_get<BS, &BS::get_VClosureCode>(u"VClosureCode", 16),
               zauto_get<BS, &BS::get_PlanarityClass>(u"PlanarityClass", 17),
               zauto_get<BS, &BS::get_ParamBoundaryCount>(u"ParamBoundaryCount", 18),
               zauto_get<BS, &BS::get_BoundaryCount>(u"BoundaryCount", 19),
               zauto_get<BS, &BS::get_Tolerance>(u"Tolerance", 20),
               zauto_get<BS, &BS::get_IsValid>(u"IsValid", 21),
               zauto_method<BS, &BS::GetBounds>(u"GetBounds", 22),
               zauto_method<BS, &BS::SetBounds>(u"SetBounds", 23),
               zauto_method<BS, &BS::AddParamBoundary>(u"AddParamBoundary", 24),
               zauto_method<BS, &BS::InsertParamBoundary>(u"InsertParamBoundary", 25),
               zauto_method<BS, &BS::ParamBoundary>(u"ParamBoundary", 26),
               zauto_method<BS, &BS::ReplaceParamBoundary>(u"ReplaceParamBoundary", 27),
               zauto_method<BS, &BS::RemoveParamBoundary>(u"RemoveParamBoundary", 28)},
    boundary_members<BS, 29>(),
    std::array{zauto_method<BS, &BS::GetPole>(u"GetPole", 34), zauto_method<BS, &BS::SetPole>(u"SetPole", 35),
               zauto_method<BS, &BS::InsertPole>(u"InsertPole", 36), zauto_method<BS, &BS::AddPole>(u"AddPole", 37),
               zauto_method<BS, &BS::RemovePole>(u"RemovePole", 38), zauto_method<BS, &BS::GetUKnot>(u"GetUKnot", 39),
               zauto_method<BS, &BS::AddUKnot>(u"AddUKnot", 40), zauto_method<BS, &BS::InsertUKnot>(u"InsertUKnot", 41),
               zauto_method<BS, &BS::RemoveUKnot>(u"RemoveUKnot", 42), zauto_method<BS, &BS::GetVKnot>(u"GetVKnot", 43),
               zauto_method<BS, &BS::AddVKnot>(u"AddVKnot", 44), zauto_method<BS, &BS::InsertVKnot>(u"InsertVKnot", 45),
               zauto_method<BS, &BS::RemoveVKnot>(u"RemoveVKnot", 46)});

// The swept surfaces' surface flag and validity, from First on.
template <class I, DISPID First>
constexpr std::array<zauto_member, 3> swept_flag_members() {
    return {zauto_put<I, &I::put_SurfaceFlag>(u"SurfaceFlag", First),
            zauto_get<I, &I::get_SurfaceFlag>(u"SurfaceFlag", First),
            zauto_get<I, &I::get_IsValid>(u"IsValid", First + 2)};
}

using RU = IZRuledGeometryAuto;
constexpr auto ruled_members = joined_members(
    std::array{zauto_get<RU, &RU::get_SurfaceCode>(u"SurfaceCode", 3)}, swept_flag_members<RU, 4>(),
    std::array{zauto_method<RU, &RU::GetCurve1>(u"GetCurve1", 7), zauto_method<RU, &RU::SetCurve1>(u"SetCurve1", 8),
               zauto_method<RU, &RU::GetCurve2>(u"GetCurve2", 9), zauto_method<RU, &RU::SetCurve2>(u"SetCurve2", 10)});

using PJ = IZProjectionGeometryAuto;
constexpr auto projection_members = joined_members(
    std::array{zauto_get<PJ, &PJ::get_SurfaceCode>(u"SurfaceCode", 3),
               zauto_get<PJ, &PJ::get_ProfileNormalFlag>(u"ProfileNormalFlag", 4),
               zauto_put<PJ, &PJ::put_Length>(u"Length", 5), zauto_get<PJ, &PJ::get_Length>(u"Length", 5)},
    swept_flag_members<PJ, 7>(),
    std::array{zauto_method<PJ, &PJ::GetProfile>(u"GetProfile", 10),
               zauto_method<PJ, &PJ::SetProfile>(u"SetProfile", 11),
               zauto_method<PJ, &PJ::GetDirection>(u"GetDirection", 12),
               zauto_method<PJ, &PJ::SetDirection>(u"SetDirection", 13)});

using RV = IZRevolutionGeometryAuto;
constexpr auto revolution_members = joined_members(
    std::array{zauto_get<RV, &RV::get_SurfaceCode>(u"SurfaceCode", 3),
               zauto_get<RV, &RV::get_ProfileNormalFlag>(u"ProfileNormalFlag", 4),
               zauto_put<RV, &RV::put_SweepAngle>(u"SweepAngle", 5),
               zauto_get<RV, &RV::get_SweepAngle>(u"SweepAngle", 5)},
    swept_flag_members<RV, 7>(),
    std::array{zauto_method<RV, &RV::GetProfile>(u"GetProfile", 10),
               zauto_method<RV, &RV::SetProfile>(u"SetProfile", 11),
               zauto_method<RV, &RV::GetAxisDirection>(u"GetAxisDirection", 12),
               zauto_method<RV, &RV::SetAxisDirection>(u"SetAxisDirection", 13),
               zauto_method<RV, &RV::GetAxisOrigin>(u"GetAxisOrigin", 14),
               zauto_method<RV, &RV::SetAxisOrigin>(u"SetAxisOrigin", 15)});

template <class Members>
constexpr zauto_type component_type(REFIID iid, const char16_t *name, const Members &members) {
    return {iid, name, std::data(members), std::size(members)};
}

constexpr zauto_type component_types[] = {
    component_type(IID_IZGraphic3dAuto, u"Graphic3dAuto", graphic_members),
    component_type(IID_IZGraphicOpsAuto, u"GraphicOpsAuto", graphic_ops_members),
    component_type(IID_IZPointGeometryAuto, u"PointGeometryAuto", point_members),
    component_type(IID_IZLineGeometryAuto, u"LineGeometryAuto", line_members),
    component_type(IID_IZLineStringGeometryAuto, u"LineStringGeometryAuto", line_string_members),
    component_type(IID_IZEllipseGeometryAuto, u"EllipseGeometryAuto", ellipse_members),
    component_type(IID_IZArcGeometryAuto, u"ArcGeometryAuto", arc_members),
    component_type(IID_IZBspCurveGeometryAuto, u"BspCurveGeometryAuto", bspcurve_members),
    component_type(IID_IZComplexStringGeometryAuto, u"ComplexStringGeometryAuto", complex_string_members),
    component_type(IID_IZPlaneGeometryAuto, u"PlaneGeometryAuto", plane_members),
    component_type(IID_IZConeGeometryAuto, u"ConeGeometryAuto", cone_members),
    component_type(IID_IZBspSurfaceGeometryAuto, u"BspSurfaceGeometryAuto", bspsurface_members),
    component_type(IID_IZSphereGeometryAuto, u"SphereGeometryAuto", sphere_members),
    component_type(IID_IZTorusGeometryAuto, u"TorusGeometryAuto", torus_members),
    component_type(IID_IZProjectionGeometryAuto, u"ProjectionGeometryAuto", projection_members),
    component_type(IID_IZRevolutionGeometryAuto, u"RevolutionGeometryAuto", revolution_members),
    component_type(IID_IZRuledGeometryAuto, u"RuledGeometryAuto", ruled_members),
    component_type(IID_IZPolymeshGeometryAuto, u"PolymeshGeometryAuto", polymesh_members),
};

template <int K>
constexpr zauto_type collection_type() {
    return {auto_kinds[K].collection_dispatch, collection_names[K], collection_members<K>.data(),
            collection_members<K>.size()};
}

constexpr std::size_t type_count = 33 + std::size(component_types);

template <int... K>
constexpr std::array<zauto_type, type_count> make_types(std::integer_sequence<int, K...>) {
    std::array<zauto_type, type_count> all = {
        zauto_type{DIID_ZGeometry3dRoot, u"Geometry3dRoot", root_members, std::size(root_members)},
        collection_type<K>()...,
        zauto_type{auto_kinds[K].extension_dispatch, extension_names[K], extension_members,
                   std::size(extension_members)}...};
    for (std::size_t i = 0; i < std::size(component_types); ++i)
        all[33 + i] = component_types[i];
    return all;
}

constexpr std::array<zauto_type, type_count> types = make_types(std::make_integer_sequence<int, 16>{});

// ---- The classes ----

// The 50 classes of the table; ZGraphicOpsExtension has a class-object routine of its own.
template <int... K>
constexpr auto make_classes(std::integer_sequence<int, K...>) {
    return std::array{com_class_entry{CLSID_ZGeometry3dRoot, com_factory_of<ZGeometry3dRoot>},
                      com_class_entry{CLSID_ZGraphic3dAuto, com_factory_of<ZGraphic3dAuto>},
                      com_class_entry{auto_kinds[K].collection, com_factory_of<ZCollection<K>>}...,
                      com_class_entry{gtype_kinds[K].extension, com_factory_of<ZGraphicExtension<K>>}...,
                      com_class_entry{auto_kinds[K].geometry_auto, com_factory_of<ZGeometryAuto<K>>}...};
}

constexpr auto classes = make_classes(std::make_integer_sequence<int, 16>{});

BOOL DllMain(HINSTANCE module, DWORD reason, void *) { return auto_dll_main(module, reason, LIBID_ShapeAuto3d, types); }

HINSTANCE this_module() { return win32_module_of(reinterpret_cast<const void *>(&this_module)); }

// The platform calls DllMain at load and unload.
__attribute__((constructor)) void module_attach() { DllMain(this_module(), DLL_PROCESS_ATTACH, nullptr); }
__attribute__((destructor)) void module_detach() { DllMain(this_module(), DLL_PROCESS_DETACH, nullptr); }

} // namespace

// An identifier that is not in the table goes to ZGraphicOpsExtension's class-object routine,
// whose failures all answer E_FAIL.
COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void **out) {
    HRESULT hr = com_get_class_object(classes, clsid, iid, out);
    if (hr != E_FAIL)
        return hr;
    hr = ZGraphicOpsExtensionClassObject<&auto_module>(clsid, iid, out);
    return SUCCEEDED(hr) ? hr : E_FAIL;
}

COM_EXPORT HRESULT DllCanUnloadNow() { return com_can_unload(auto_module()); }
