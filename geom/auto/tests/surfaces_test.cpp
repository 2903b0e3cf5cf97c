// The bounded surfaces as a script reads and changes them through a graphic's IDispatch: their
// boundaries, flags and range, and the frames and radii of planes, spheres, cones and tori.
#include "geom/auto/tests/host.h"

#include "platform/framework/basekit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Runs the bounded surfaces through the calls a script can make, first what the kinds share, then
// what is peculiar to planes, spheres, cones and tori. A test starts from an object without a
// record, a stored hand-made record or the host's sample graphic, makes its change by name, and
// checks the outcome through the getters and a fetched record. Refusals are told apart by the
// HRESULT, the list of pending changes and the log flags. A change refused after its announcement
// leaves an entry in that list, so ZRelRecompute has to clear it before a test can expect an empty
// one.
constexpr double pi = std::numbers::pi;

// The kinds of auto_kinds whose records end in the surface tail.
constexpr int bounded_kinds[] = {7, 8, 9, 10, 11};

// The kind numbers index gtype_kinds and pick the collections: 7 is planes, 8 cones, 10 spheres
// and 11 tori. Kind 9 shares the boundary calls but has GetBounds and SetBounds where the others
// have GetRange and SetRange.
class Surfaces : public Adds {
  protected:
    // A new geometry type object of the kind, created without a record.
    com_ptr<IDispatch> new_surface(int kind) {
        // query takes a reference of its own, so the object outlives the temporary that create
        // returns.
        return query<IDispatch>(create(gtype_kinds[kind].type_class).get(), IID_IDispatch);
    }
    // A complex string graphic of one line string member through the points: closed by the
    // first point, or open along them.
    com_ptr<IDispatch> string_of(const std::vector<Point3d> &points, bool closed) {
        com_ptr<IZComplexStringCollection> strings = collection_as<IZComplexStringCollection>(6);
        com_ptr<IDispatch> made;
        if (closed) {
            GComplexString *boundaries = nullptr;
            std::uint32_t count = 0;
            int status = CL_OK;
            // The library builds the closed outline from the bare points and allocates it; the
            // count it returns is needed again for the release.
            cl_boundary_from_points(std::uint32_t(points.size()), points.data(), &boundaries, &count, &status);
            EXPECT_EQ(status, CL_OK);
            EXPECT_EQ(strings->AddFromRecord(boundaries, made.put()), S_OK);
            cl_free_boundaries(&boundaries, &count, &status);
        } else {
            // These records sit on the stack and point at the caller's points, which is enough
            // because they are needed just for the AddFromRecord call. The two zero class bytes
            // mark the curve as unclassified.
            GLineString along{const_cast<Point3d *>(points.data()), std::uint32_t(points.size()), 0, 0};
            GeomRef member{&along, GTypeKind::GLineString};
            GComplexString open{&member, 1, 0, 0};
            EXPECT_EQ(strings->AddFromRecord(&open, made.put()), S_OK);
        }
        return made;
    }
    // A closed triangle whose first point is at (x, 0, 0).
    com_ptr<IDispatch> triangle(double x) { return string_of({{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}}, true); }
    // The first point of a boundary record (its line string member).
    static Point3d first_point(const GComplexString &boundary) {
        // The cast is unchecked: the first member must be a line string, as in the boundaries
        // string_of makes. The sample sphere's boundary starts with an ellipse and must not be
        // passed here.
        return static_cast<const GLineString *>(boundary.members[0].geometry)->points[0];
    }
    // GetRange's five outs through by-reference variables.
    HRESULT range_of(IDispatch *surface, LONG *type, double values[4], const char16_t *name = u"GetRange") {
        // The four doubles are low u, low v, high u and high v: {0, 0, 0, 1} is the range without
        // width and {0, 0, 1, 0} the one without height. Kind 9 needs the other name.
        return call(surface, name,
                    {by_ref(VT_I4, type), by_ref(VT_R8, &values[0]), by_ref(VT_R8, &values[1]),
                     by_ref(VT_R8, &values[2]), by_ref(VT_R8, &values[3])});
    }
    HRESULT set_range(IDispatch *surface, LONG type, std::initializer_list<double> range,
                      const char16_t *name = u"SetRange") {
        return call(surface, name, joined({{long_value(type)}, reals(range)}));
    }
    // A graphic of the record, stored by its kind's collection.
    com_ptr<IDispatch> stored(const GSphere &sphere) {
        com_ptr<IDispatch> made;
        EXPECT_EQ(collection_as<IZSphereCollection>(10)->AddFromRecord(&sphere, made.put()), S_OK);
        return made;
    }
    com_ptr<IDispatch> stored(const GTorus &torus) {
        com_ptr<IDispatch> made;
        EXPECT_EQ(collection_as<IZTorusCollection>(11)->AddFromRecord(&torus, made.put()), S_OK);
        return made;
    }
    com_ptr<IDispatch> stored(const GCone &cone) {
        com_ptr<IDispatch> made;
        EXPECT_EQ(collection_as<IZConeCollection>(8)->AddFromRecord(&cone, made.put()), S_OK);
        return made;
    }
};

} // namespace

// ---- what the bounded surfaces share ----

TEST_F(Surfaces, ANewSurfaceHasNoBoundaryToHandOut) {
    for (int kind : bounded_kinds) {
        SCOPED_TRACE(kind);
        com_ptr<IDispatch> s = new_surface(kind);
        ASSERT_TRUE(s);
        EXPECT_EQ(long_of(s.get(), u"BoundaryCount"), 0);
        variant out;
        EXPECT_EQ(call(s.get(), u"Boundary", {long_value(0)}, &out.v), E_INVALIDARG);
        // With a count of 0, index 0 is already past the end; the -1 checks the other side.
        EXPECT_EQ(call(s.get(), u"Boundary", {long_value(-1)}, &out.v), E_INVALIDARG);
        EXPECT_EQ(out.v.vt, VT_EMPTY);
    }
}

// Each surface kind gets two triangles told apart by their x, 0 and 5, so a fetched boundary shows
// which one it is.
TEST_F(Surfaces, OnlyClosedBoundariesAreAddedAndTheyAreHandedOutAsCopies) {
    for (int kind : bounded_kinds) {
        SCOPED_TRACE(kind);
        com_ptr<IDispatch> s = new_surface(kind);
        // Two edges from (0, 0, 0) to (1, 1, 0) with no way back, so the ends do not meet.
        com_ptr<IDispatch> open = string_of({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false);
        EXPECT_EQ(call(s.get(), u"AddBoundary", {object_value(open.get())}), E_INVALIDARG);
        EXPECT_EQ(long_of(s.get(), u"BoundaryCount"), 0);
        ASSERT_EQ(call(s.get(), u"AddBoundary", {object_value(triangle(0).get())}), S_OK);
        ASSERT_EQ(call(s.get(), u"AddBoundary", {object_value(triangle(5).get())}), S_OK);
        EXPECT_EQ(long_of(s.get(), u"BoundaryCount"), 2);

        // The last one comes back as a complex string graphic of its own.
        com_ptr<IDispatch> last = call_dispatch(s.get(), u"Boundary", {long_value(1)});
        ASSERT_TRUE(last);
        EXPECT_EQ(type_name(last.get()), "ComplexString");
        held<GComplexString> copy = record_of<IZComplexStringGeometry>(last.get(), IID_IZComplexStringGeometry);
        ASSERT_TRUE(copy);
        expect_point(first_point(*copy), 5, 0, 0);
        // Moving it leaves the surface's boundary where it was.
        ASSERT_EQ(call(last.get(), u"Move", reals({0, 0, 0, 0, 0, 7})), S_OK);
        // Fetched again because the earlier record was taken before the move; z goes from 0 to 7.
        copy = record_of<IZComplexStringGeometry>(last.get(), IID_IZComplexStringGeometry);
        expect_point(first_point(*copy), 5, 0, 7);
        // A second request builds another copy from the surface, still at z 0.
        com_ptr<IDispatch> again = call_dispatch(s.get(), u"Boundary", {long_value(1)});
        copy = record_of<IZComplexStringGeometry>(again.get(), IID_IZComplexStringGeometry);
        expect_point(first_point(*copy), 5, 0, 0);
    }
    ASSERT_EQ(ZRelRecompute(), S_OK);
}

TEST_F(Surfaces, BoundedByItsBoundariesASurfaceOnlyLosesThem) {
    com_ptr<IDispatch> plane = sample_graphic(GTypeKind::GPlane); // mode 2, one boundary
    com_ptr<IDispatch> extra = triangle(3);
    VARIANT curve = object_value(extra.get());
    // The curve is closed and index 0 exists, so in mode 2 the three calls are refused for the
    // mode alone.
    EXPECT_EQ(call(plane.get(), u"AddBoundary", {curve}), E_INVALIDARG);
    EXPECT_EQ(call(plane.get(), u"InsertBoundary", {long_value(0), curve}), E_INVALIDARG);
    EXPECT_EQ(call(plane.get(), u"ReplaceBoundary", {long_value(0), curve}), E_INVALIDARG);
    EXPECT_EQ(long_of(plane.get(), u"BoundaryCount"), 1);
    ZRelRecompute();

    // The last one goes too, and the surface is no longer bounded by boundaries it lacks.
    ASSERT_EQ(call(plane.get(), u"RemoveBoundary", {long_value(0)}), S_OK);
    EXPECT_EQ(long_of(plane.get(), u"BoundaryCount"), 0);
    LONG type = -1;
    double range[4] = {};
    ASSERT_EQ(range_of(plane.get(), &type, range), S_OK);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(range[2], 1.0); // the range stays
    held<GPlane> record = record_of<IZPlaneGeometry>(plane.get(), IID_IZPlaneGeometry);
    // The record shows the mode itself was reset, which GetRange's 0 alone does not prove: a range
    // set with type 7 reads back as 0 too.
    EXPECT_EQ(record->boundsMode, 0);
}

TEST_F(Surfaces, InsertReplaceAndRemoveTakeTheIndexesOfTheList) {
    com_ptr<IDispatch> s = new_surface(7);
    com_ptr<IDispatch> a = triangle(0), b = triangle(10), c = triangle(20), d = triangle(30);
    // Lists the x of each boundary's first point, which is enough to see order and content: 0, 10,
    // 20 and 30 stand for a, b, c and d.
    auto firsts = [&] {
        std::vector<double> out;
        held<GPlane> r = record_of<IZPlaneGeometry>(s.get(), IID_IZPlaneGeometry);
        for (std::uint32_t i = 0; r && i < r->boundaryCount; ++i)
            out.push_back(first_point(r->boundaries[i]).x);
        return out;
    };
    // Index 0 of an empty list takes the curve; the count itself is refused (that is Add).
    ASSERT_EQ(call(s.get(), u"InsertBoundary", {long_value(0), object_value(a.get())}), S_OK);
    EXPECT_EQ(call(s.get(), u"InsertBoundary", {long_value(1), object_value(b.get())}), E_INVALIDARG);
    ASSERT_EQ(call(s.get(), u"InsertBoundary", {long_value(0), object_value(b.get())}), S_OK);
    EXPECT_EQ(firsts(), (std::vector<double>{10, 0}));
    EXPECT_EQ(call(s.get(), u"InsertBoundary", {long_value(-1), object_value(c.get())}), E_INVALIDARG);

    // Replace: a boundary's index only; past the end the record stays as it was.
    ASSERT_EQ(call(s.get(), u"ReplaceBoundary", {long_value(1), object_value(c.get())}), S_OK);
    EXPECT_EQ(firsts(), (std::vector<double>{10, 20}));
    // 2 is the count and 3 lies beyond it; unlike on an empty list, the count is refused here.
    EXPECT_EQ(call(s.get(), u"ReplaceBoundary", {long_value(2), object_value(d.get())}), E_INVALIDARG);
    EXPECT_EQ(call(s.get(), u"ReplaceBoundary", {long_value(3), object_value(d.get())}), E_INVALIDARG);
    EXPECT_EQ(firsts(), (std::vector<double>{10, 20}));

    // On an empty list only index 0.
    com_ptr<IDispatch> empty = new_surface(7);
    EXPECT_EQ(call(empty.get(), u"ReplaceBoundary", {long_value(1), object_value(d.get())}), E_INVALIDARG);
    // Replacing at 0 in an empty list adds the curve, so the count becomes 1.
    ASSERT_EQ(call(empty.get(), u"ReplaceBoundary", {long_value(0), object_value(d.get())}), S_OK);
    EXPECT_EQ(long_of(empty.get(), u"BoundaryCount"), 1);

    EXPECT_EQ(call(s.get(), u"RemoveBoundary", {long_value(2)}), E_INVALIDARG);
    EXPECT_EQ(call(s.get(), u"RemoveBoundary", {long_value(-1)}), E_INVALIDARG);
    ASSERT_EQ(call(s.get(), u"RemoveBoundary", {long_value(0)}), S_OK);
    EXPECT_EQ(firsts(), (std::vector<double>{20}));
    ASSERT_EQ(ZRelRecompute(), S_OK);
}

TEST_F(Surfaces, CurvesThatAreMissingOrNoComplexStringsChangeNothing) {
    com_ptr<IDispatch> s = new_surface(10);
    // Starts from an empty pending list, which the check after the three refusals depends on.
    ASSERT_EQ(ZRelRecompute(), S_OK);
    EXPECT_EQ(call(s.get(), u"AddBoundary", {nothing()}), E_INVALIDARG);
    EXPECT_EQ(call(s.get(), u"InsertBoundary", {long_value(0), nothing()}), E_INVALIDARG);
    EXPECT_EQ(call(s.get(), u"ReplaceBoundary", {long_value(0), nothing()}), E_INVALIDARG);
    EXPECT_TRUE(zrel_pending().empty()); // refused before the announcement
    com_ptr<IDispatch> line = loose_line({0, 0, 0, 1, 0, 0});
    // The line is a real object without the complex string interface, hence E_NOINTERFACE where a
    // null curve gives E_INVALIDARG.
    EXPECT_EQ(call(s.get(), u"AddBoundary", {object_value(line.get())}), E_NOINTERFACE);
    EXPECT_EQ(long_of(s.get(), u"BoundaryCount"), 0);
    ASSERT_EQ(ZRelRecompute(), S_OK);
}

TEST_F(Surfaces, TheRangeTypeIsTheBoundsMode) {
    // announced says whether the change is declared before the answer, logged whether the refusal
    // sets log flags, and type_after what the getter must answer afterwards.
    struct range_case {
        const char *what;
        LONG type;
        std::vector<double> range;
        HRESULT answer;
        bool announced, logged;
        LONG type_after;
    };
    // The rows run in this order on one surface, so type_after depends on the rows before: the
    // three refusals expect the 0 of a new surface, and would expect 1 if they stood right after
    // the type 1 row.
    const range_case cases[] = {
        {"bounded without boundaries", 2, {0, 0, 1, 1}, E_INVALIDARG, true, true, 0},
        {"a range without width", 3, {0, 0, 0, 1}, E_INVALIDARG, false, false, 0},
        {"a range without height", 2, {0, 0, 1, 0}, E_INVALIDARG, false, false, 0},
        {"any range for type 1", 1, {5, 5, 0, 0}, S_OK, true, false, 1},
        {"type 3", 3, {0, 0, 2, 3}, S_OK, true, false, 3},
        {"another type", 7, {1, 2, 3, 4}, S_OK, true, false, 0},
        {"a negative type", -1, {1, 2, 3, 4}, S_OK, true, false, 0},
    };
    for (int kind : {7, 9}) {
        const char16_t *get = kind == 9 ? u"GetBounds" : u"GetRange";
        const char16_t *set = kind == 9 ? u"SetBounds" : u"SetRange";
        com_ptr<IDispatch> s = new_surface(kind);
        for (const range_case &c : cases) {
            SCOPED_TRACE(c.what);
            zbase_clear_log_flags();
            HRESULT hr = call(s.get(), set,
                              joined({{long_value(c.type)}, reals({c.range[0], c.range[1], c.range[2], c.range[3]})}));
            EXPECT_EQ(hr, c.answer);
            // Success counts as announced because an accepted change may leave nothing pending.
            // For a refusal the list decides: the row without boundaries must leave an entry, and
            // the rows without width or height none.
            EXPECT_EQ(!zrel_pending().empty() || SUCCEEDED(hr), c.announced);
            EXPECT_EQ(zbase_log_flags_set(), (c.logged ? std::vector<DWORD>{4, 0} : std::vector<DWORD>{}));
            ZRelRecompute();
            LONG type = -1;
            double stored[4] = {};
            ASSERT_EQ(range_of(s.get(), &type, stored, get), S_OK);
            EXPECT_EQ(type, c.type_after);
            // An accepted range is stored as given, even {5, 5, 0, 0}, whose width and height are
            // negative.
            if (SUCCEEDED(hr)) {
                EXPECT_EQ(std::vector<double>(stored, stored + 4), c.range);
            }
        }
        // With a boundary, type 2.
        ASSERT_EQ(call(s.get(), u"AddBoundary", {object_value(triangle(0).get())}), S_OK);
        // The arguments of the first row, refused there and taken now that there is a boundary.
        ASSERT_EQ(set_range(s.get(), 2, {0, 0, 1, 1}, set), S_OK);
        LONG type = -1;
        double stored[4] = {};
        ASSERT_EQ(range_of(s.get(), &type, stored, get), S_OK);
        EXPECT_EQ(type, 2);
    }
}

TEST_F(Surfaces, FlagsAreStoredAsOneOrZero) {
    com_ptr<IDispatch> plane = new_surface(7);
    // -1 is the automation value for true; the stored flag is 1.
    ASSERT_EQ(put_value(plane.get(), u"SurfaceFlag", long_value(-1)), S_OK);
    EXPECT_EQ(short_of(plane.get(), u"SurfaceFlag"), 1);
    ASSERT_EQ(put_value(plane.get(), u"SurfaceFlag", long_value(0)), S_OK);
    EXPECT_EQ(short_of(plane.get(), u"SurfaceFlag"), 0);

    // The boundary flag only while the surface is bounded by its boundaries; that refusal logs.
    for (int kind : {8, 10, 11}) {
        SCOPED_TRACE(kind);
        com_ptr<IDispatch> s = new_surface(kind);
        zbase_clear_log_flags();
        EXPECT_EQ(put_value(s.get(), u"BoundaryFlag", long_value(1)), E_INVALIDARG);
        EXPECT_EQ(zbase_log_flags_set(), (std::vector<DWORD>{4, 0}));
        ZRelRecompute();
        // The order matters: type 2 needs a boundary, and the flag needs type 2.
        ASSERT_EQ(call(s.get(), u"AddBoundary", {object_value(triangle(0).get())}), S_OK);
        ASSERT_EQ(set_range(s.get(), 2, {0, 0, 1, 1}), S_OK);
        ASSERT_EQ(put_value(s.get(), u"BoundaryFlag", long_value(-1)), S_OK);
        EXPECT_EQ(short_of(s.get(), u"BoundaryFlag"), 1);
    }
}

TEST_F(Surfaces, TheValidityTestChecksTheBoundaries) {
    for (int kind : bounded_kinds) {
        SCOPED_TRACE(kind);
        com_ptr<IDispatch> s = sample_graphic(gtype_kinds[kind].kind);
        EXPECT_EQ(short_of(s.get(), u"IsValid"), 1);
    }
    // A sphere bounded by boundaries it does not have is not valid.
    GSphere sphere{};
    cl_init(&sphere);
    sphere.radius = 1;
    sphere.boundsMode = 2;
    sphere.uMax = sphere.vMax = 1;
    // SetRange would refuse this state, so the record is stored whole through the collection. The
    // radius is 1 and the range 1 by 1, which leaves the missing boundaries as the reason it is
    // invalid.
    com_ptr<IDispatch> s = stored(sphere);
    EXPECT_EQ(short_of(s.get(), u"IsValid"), 0);
}

TEST_F(Surfaces, ReadOnlySurfacesRefuseEveryChangeAndStillAnswer) {
    com_ptr<IDispatch> closed = triangle(0);
    VARIANT curve = object_value(closed.get());
    for (int kind : bounded_kinds) {
        SCOPED_TRACE(kind);
        com_ptr<IDispatch> s = sample_graphic(gtype_kinds[kind].kind);
        zrel_set_read_only(s.get(), true);
        zbase_clear_log_flags();
        EXPECT_EQ(call(s.get(), u"AddBoundary", {curve}), E_ACCESSDENIED);
        // Index -1 and a null curve would each give E_INVALIDARG on a writable surface;
        // E_ACCESSDENIED shows the read-only check comes first.
        EXPECT_EQ(call(s.get(), u"InsertBoundary", {long_value(-1), nothing()}), E_ACCESSDENIED);
        EXPECT_EQ(call(s.get(), u"ReplaceBoundary", {long_value(0), curve}), E_ACCESSDENIED);
        EXPECT_EQ(call(s.get(), u"RemoveBoundary", {long_value(0)}), E_ACCESSDENIED);
        EXPECT_EQ(set_range(s.get(), 3, {0, 0, 0, 0}, kind == 9 ? u"SetBounds" : u"SetRange"), E_ACCESSDENIED);
        if (kind != 9) {
            EXPECT_EQ(put_value(s.get(), u"SurfaceFlag", long_value(1)), E_ACCESSDENIED);
        }
        if (kind != 7 && kind != 9) {
            EXPECT_EQ(put_value(s.get(), u"BoundaryFlag", long_value(1)), E_ACCESSDENIED);
        }
        EXPECT_TRUE(zrel_pending().empty());
        EXPECT_TRUE(zbase_log_flags_set().empty());
        // The sample cone has two boundaries, the other samples one.
        EXPECT_EQ(long_of(s.get(), u"BoundaryCount"), LONG(kind == 8 ? 2 : 1));
        EXPECT_TRUE(call_dispatch(s.get(), u"Boundary", {long_value(0)}));
    }
    com_ptr<IDispatch> plane = sample_graphic(GTypeKind::GPlane);
    zrel_set_read_only(plane.get(), true);
    com_ptr<IZPlaneGeometryAuto> face = query<IZPlaneGeometryAuto>(plane.get(), IID_IZPlaneGeometryAuto);
    ASSERT_TRUE(face);
    EXPECT_EQ(call(plane.get(), u"SetOrigin", reals({1, 1, 1})), E_ACCESSDENIED);
    GPlane *record = nullptr;
    // record is null on entry, so GetGeometry allocates a copy that the test must release.
    ASSERT_EQ(face->GetGeometry(&record), S_OK);
    EXPECT_EQ(face->SetGeometry(record), E_ACCESSDENIED);
    int status = CL_OK;
    cl_release(record, &status);
}

// Boundary has to create a complex string object to hand out. The test breaks that creation by
// registering a library path that does not exist, and looks for the kind's own text in the fatal
// report.
TEST_F(Surfaces, AFailedCreationInBoundaryIsReportedWithTheKindsSource) {
    struct report_case {
        int kind;
        const char *where;
    };
    const report_case cases[] = {{7, "chplaneg, line 730"},
                                 {8, "chconeg, line 1011"},
                                 {9, "chbspsfg, line 1287"},
                                 {10, "chspherg, line 885"},
                                 {11, "chtorusg, line 963"}};
    std::string served;
    // The registered path is kept so that it can be put back after each call.
    ASSERT_EQ(com_server_library(CLSID_ZGTypeComplexString, &served), S_OK);
    for (const report_case &c : cases) {
        // Made before the registration is broken, so that the Boundary call is the one that meets
        // it.
        com_ptr<IDispatch> s = sample_graphic(gtype_kinds[c.kind].kind);
        ASSERT_EQ(com_register_server(CLSID_ZGTypeComplexString, "/nonexistent/libshapecore3d.so"), S_OK);
        zbase_take_fatal_reports(); // forget earlier reports
        variant out;
        HRESULT hr = call(s.get(), u"Boundary", {long_value(0)}, &out.v);
        std::string report = zbase_take_fatal_reports();
        // Put back before the checks, so later work finds the real library whatever they show.
        ASSERT_EQ(com_register_server(CLSID_ZGTypeComplexString, served.c_str()), S_OK);
        EXPECT_EQ(hr, CO_E_DLLNOTFOUND);
        EXPECT_EQ(out.v.vt, VT_EMPTY);
        EXPECT_NE(report.find(c.where), std::string::npos) << report;
    }
}

// ---- planes ----

TEST_F(Surfaces, ANewPlaneTurnsAboutTheOtherDirectionOfItsFrame) {
    com_ptr<IDispatch> plane = new_surface(7);
    expect_point(triple_of(plane.get(), u"GetOrigin"), 0, 0, 0);
    expect_point(triple_of(plane.get(), u"GetNormal"), 0, 0, 1);
    expect_point(triple_of(plane.get(), u"GetRefDirection"), 1, 0, 0);
    EXPECT_EQ(short_of(plane.get(), u"SurfaceFlag"), 0);

    // y is perpendicular to the reference x, so x can stay; a normal along x would leave no such
    // frame and is refused below.
    ASSERT_EQ(call(plane.get(), u"SetNormal", reals({0, 1, 0})), S_OK);
    expect_point(triple_of(plane.get(), u"GetNormal"), 0, 1, 0);
    expect_point(triple_of(plane.get(), u"GetRefDirection"), 1, 0, 0);
    // Refused after the change was announced.
    EXPECT_EQ(call(plane.get(), u"SetNormal", reals({1, 0, 0})), E_INVALIDARG);
    // The refused put leaves its entry, in contrast with refusals that come before the
    // announcement.
    EXPECT_EQ(zrel_pending().size(), 1u);
    ZRelRecompute();

    com_ptr<IDispatch> other = new_surface(7);
    ASSERT_EQ(call(other.get(), u"SetRefDirection", reals({0, 1, 0})), S_OK);
    expect_point(triple_of(other.get(), u"GetNormal"), 0, 0, 1);
    expect_point(triple_of(other.get(), u"GetRefDirection"), 0, 1, 0);
    EXPECT_EQ(call(other.get(), u"SetRefDirection", reals({0, 0, 1})), E_INVALIDARG);
    ZRelRecompute();
}

TEST_F(Surfaces, ThePlanesBoundariesMoveWithItsFrame) {
    com_ptr<IDispatch> plane = sample_graphic(GTypeKind::GPlane); // the unit square at the origin
    ASSERT_EQ(call(plane.get(), u"SetOrigin", reals({1, 2, 3})), S_OK);
    expect_point(triple_of(plane.get(), u"GetOrigin"), 1, 2, 3);
    held<GPlane> record = record_of<IZPlaneGeometry>(plane.get(), IID_IZPlaneGeometry);
    // Points into record's memory, so it is valid only while this record is held.
    const GLineString *square = static_cast<const GLineString *>(record->boundaries[0].members[0].geometry);
    expect_point(square->points[1], 2, 2, 3);

    // A quarter turn about the normal takes the square with it; the normal stays.
    ASSERT_EQ(call(plane.get(), u"SetRefDirection", reals({0, 1, 0})), S_OK);
    expect_point(triple_of(plane.get(), u"GetNormal"), 0, 0, 1);
    record = record_of<IZPlaneGeometry>(plane.get(), IID_IZPlaneGeometry);
    // record now holds another record, so the old square pointer must not be used again.
    square = static_cast<const GLineString *>(record->boundaries[0].members[0].geometry);
    // Relative to the origin (1, 2, 3) the corner (1, 0, 0) turns to (0, 1, 0), which gives (1, 3,
    // 3).
    expect_point(square->points[1], 1, 3, 3);
}

// ---- spheres ----

TEST_F(Surfaces, TheSpheresRadiusScalesItAboutTheCoordinateOrigin) {
    GSphere sphere{};
    cl_init(&sphere);
    sphere.center = {1, 0, 0};
    sphere.radius = 1;
    com_ptr<IDispatch> s = stored(sphere);
    ASSERT_EQ(put_value(s.get(), u"Radius", reals({2})[0]), S_OK);
    EXPECT_DOUBLE_EQ(real_of(s.get(), u"Radius"), 2);
    // The factor is 2 / 1, so the centre (1, 0, 0) goes to (2, 0, 0).
    expect_point(triple_of(s.get(), u"GetCenter"), 2, 0, 0);

    // Zero of either sign before any announcement and without a log; a negative factor is taken.
    zbase_clear_log_flags();
    EXPECT_EQ(put_value(s.get(), u"Radius", reals({0.0})[0]), E_INVALIDARG);
    EXPECT_EQ(put_value(s.get(), u"Radius", reals({-0.0})[0]), E_INVALIDARG);
    // The accepted put above leaves nothing pending, so an entry here could come only from the
    // refusals.
    EXPECT_TRUE(zrel_pending().empty());
    EXPECT_TRUE(zbase_log_flags_set().empty());
    ASSERT_EQ(put_value(s.get(), u"Radius", reals({-2})[0]), S_OK);
    EXPECT_EQ(real_of(s.get(), u"Radius"), -2);
    // From radius 2 to -2 the factor is -1, which mirrors the centre through the coordinate
    // origin.
    expect_point(triple_of(s.get(), u"GetCenter"), -2, 0, 0);

    // A new sphere has radius 0: the put gives it the radius.
    com_ptr<IDispatch> fresh = new_surface(10);
    // No factor leads from 0 to 3, so scaling cannot give this result.
    ASSERT_EQ(put_value(fresh.get(), u"Radius", reals({3})[0]), S_OK);
    EXPECT_DOUBLE_EQ(real_of(fresh.get(), u"Radius"), 3);
    expect_point(triple_of(fresh.get(), u"GetCenter"), 0, 0, 0);
}

// The radius reads back as given, of either sign, whatever the sign before; the centre and the
// boundary scale by the factor, negative ones included.
TEST_F(Surfaces, TheSpheresRadiusKeepsTheValueGiven) {
    struct radius_case {
        double before, given;
    };
    const radius_case cases[] = {{1, 2}, {1, -2}, {-2, 3}, {-2, -4}, {2, -0.5}, {-1, 1}};
    for (const radius_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " to " << c.given);
        com_ptr<IDispatch> s = sample_graphic(GTypeKind::GSphere);
        held<GSphere> record = record_of<IZSphereGeometry>(s.get(), IID_IZSphereGeometry);
        const double start = record->radius;
        const Point3d centre = record->center;
        // Copied by value, as the start radius and centre are, because the record they come from
        // is let go before the puts.
        const GEllipse circle = *static_cast<const GEllipse *>(record->boundaries[0].members[0].geometry);
        record.reset();
        ASSERT_EQ(put_value(s.get(), u"Radius", reals({c.before})[0]), S_OK);
        ASSERT_EQ(real_of(s.get(), u"Radius"), c.before);
        ASSERT_EQ(put_value(s.get(), u"Radius", reals({c.given})[0]), S_OK);
        EXPECT_EQ(real_of(s.get(), u"Radius"), c.given);
        // The first put cancels out: for {1, -2} the factors 1 / start and -2 / 1 multiply to -2 /
        // start.
        const double factor = c.given / start;
        expect_point(triple_of(s.get(), u"GetCenter"), factor * centre.x, factor * centre.y, factor * centre.z);
        record = record_of<IZSphereGeometry>(s.get(), IID_IZSphereGeometry);
        const GEllipse &moved = *static_cast<const GEllipse *>(record->boundaries[0].members[0].geometry);
        expect_point(moved.center, factor * circle.center.x, factor * circle.center.y, factor * circle.center.z);
        ZRelRecompute();
    }
}

TEST_F(Surfaces, TheSpheresAxisAndReferenceDirectionStayPerpendicular) {
    com_ptr<IDispatch> s = sample_graphic(GTypeKind::GSphere); // axis z, reference x, at (1, 1, 1)
    ASSERT_EQ(call(s.get(), u"SetAxis", reals({0, 1, 0})), S_OK);
    expect_point(triple_of(s.get(), u"GetAxis"), 0, 1, 0);
    expect_point(triple_of(s.get(), u"GetRefDirection"), 1, 0, 0);
    EXPECT_EQ(call(s.get(), u"SetAxis", reals({1, 0, 0})), E_INVALIDARG);
    ZRelRecompute();
    EXPECT_EQ(call(s.get(), u"SetRefDirection", reals({0, 1, 0})), E_INVALIDARG);
    ZRelRecompute();

    // The boundary moves with the centre.
    ASSERT_EQ(call(s.get(), u"SetCenter", reals({1, 1, 4})), S_OK);
    held<GSphere> record = record_of<IZSphereGeometry>(s.get(), IID_IZSphereGeometry);
    const GEllipse &circle = *static_cast<const GEllipse *>(record->boundaries[0].members[0].geometry);
    // The centre went from (1, 1, 1) to (1, 1, 4), and the circle shifted by the same (0, 0, 3).
    expect_point(circle.center, 1, 1, 4);
}

// ---- cones ----

TEST_F(Surfaces, TheConesHalfAngleKeepsItsSenseAndComesBack) {
    com_ptr<IDispatch> fresh = new_surface(8);
    EXPECT_EQ(real_of(fresh.get(), u"HalfAngle"), 0.0);
    EXPECT_EQ(short_of(fresh.get(), u"Sense"), 1);

    com_ptr<IDispatch> c = sample_graphic(GTypeKind::GCone); // half angle 0.3, sense 1
    zbase_clear_log_flags();
    // The angle must lie strictly between minus and plus a quarter turn. NaN compares false with
    // everything, so a test for too large an angle alone would let it through.
    for (double refused : {1.5707963267948966, -1.5707963267948966, 2.0, std::nan("")})
        EXPECT_EQ(put_value(c.get(), u"HalfAngle", reals({refused})[0]), E_INVALIDARG) << refused;
    EXPECT_TRUE(zrel_pending().empty());
    EXPECT_TRUE(zbase_log_flags_set().empty());

    ASSERT_EQ(put_value(c.get(), u"HalfAngle", reals({0.0})[0]), S_OK);
    held<GCone> record = record_of<IZConeGeometry>(c.get(), IID_IZConeGeometry);
    EXPECT_EQ(record->sinHalfAngle, 0.0);
    EXPECT_EQ(record->cosHalfAngle, 1.0);
    EXPECT_EQ(real_of(c.get(), u"HalfAngle"), 0.0);

    // A put of the angle must not disturb the sense. With sense 0 the cosine is negative, so for
    // -0.3 the terms are sin 0.3 and -cos 0.3, and the getter still has to answer -0.3.
    for (bool sense : {true, false}) {
        SCOPED_TRACE(sense);
        ASSERT_EQ(put_value(c.get(), u"Sense", yes(sense)), S_OK);
        ASSERT_EQ(put_value(c.get(), u"HalfAngle", reals({-0.3})[0]), S_OK);
        EXPECT_NEAR(real_of(c.get(), u"HalfAngle"), -0.3, 1e-12);
        EXPECT_EQ(short_of(c.get(), u"Sense"), sense ? 1 : 0);
    }
}

TEST_F(Surfaces, TheConesSenseNegatesBothTerms) {
    com_ptr<IDispatch> c = sample_graphic(GTypeKind::GCone);
    EXPECT_EQ(short_of(c.get(), u"Sense"), 1); // not -1
    ASSERT_EQ(put_value(c.get(), u"Sense", yes(false)), S_OK);
    held<GCone> record = record_of<IZConeGeometry>(c.get(), IID_IZConeGeometry);
    // The angle depends on the ratio of the terms, so negating both turns the sense and leaves
    // 0.3; negating one would change the angle's sign.
    EXPECT_DOUBLE_EQ(record->sinHalfAngle, -std::sin(0.3));
    EXPECT_DOUBLE_EQ(record->cosHalfAngle, -std::cos(0.3));
    EXPECT_EQ(short_of(c.get(), u"Sense"), 0);
    EXPECT_NEAR(real_of(c.get(), u"HalfAngle"), 0.3, 1e-12);
    ASSERT_EQ(put_value(c.get(), u"Sense", yes(false)), S_OK); // already so
    // A second put of the same sense must not negate again, which would bring back +cos 0.3.
    EXPECT_DOUBLE_EQ(record_of<IZConeGeometry>(c.get(), IID_IZConeGeometry)->cosHalfAngle, -std::cos(0.3));

    // A zero cosine keeps its terms whatever the sense.
    GCone flat{};
    cl_init(&flat);
    flat.sinHalfAngle = 1;
    com_ptr<IDispatch> f = stored(flat);
    ASSERT_EQ(put_value(f.get(), u"Sense", yes(false)), S_OK);
    // A cosine of 0 has no sign to tell the sense by, so the sine of 1 is left alone.
    EXPECT_EQ(record_of<IZConeGeometry>(f.get(), IID_IZConeGeometry)->sinHalfAngle, 1.0);
}

TEST_F(Surfaces, TheConesBaseEllipseIsHandedOutAsACopyAndTakenBack) {
    com_ptr<IDispatch> c = sample_graphic(GTypeKind::GCone); // base radius 2
    com_ptr<IDispatch> base = call_dispatch(c.get(), u"BaseEllipse");
    ASSERT_TRUE(base);
    EXPECT_EQ(type_name(base.get()), "Ellipse");
    EXPECT_DOUBLE_EQ(real_of(base.get(), u"MajorRadius"), 2);
    ASSERT_EQ(put_value(base.get(), u"MajorRadius", reals({5})[0]), S_OK);
    held<GCone> record = record_of<IZConeGeometry>(c.get(), IID_IZConeGeometry);
    // The record holds the radius as the length of the major axis vector, so the test measures
    // that.
    EXPECT_DOUBLE_EQ(la_length(la_as_vector(record->base.majorAxis)), 2);

    ASSERT_EQ(put_value(c.get(), u"BaseEllipse", object_value(base.get())), S_OK);
    record = record_of<IZConeGeometry>(c.get(), IID_IZConeGeometry);
    EXPECT_DOUBLE_EQ(la_length(la_as_vector(record->base.majorAxis)), 5);
    // The new base leaves the half angle and the two boundaries in place.
    EXPECT_DOUBLE_EQ(record->sinHalfAngle, std::sin(0.3));
    EXPECT_EQ(record->boundaryCount, 2u);

    com_ptr<IDispatch> line = loose_line({0, 0, 0, 1, 0, 0});
    EXPECT_EQ(put_value(c.get(), u"BaseEllipse", object_value(line.get())), E_NOINTERFACE);
    // Clears the list so that the empty check after the null put does not see the refused line.
    ZRelRecompute();
    EXPECT_EQ(put_value(c.get(), u"BaseEllipse", nothing()), E_INVALIDARG);
    EXPECT_TRUE(zrel_pending().empty());
    EXPECT_DOUBLE_EQ(la_length(la_as_vector(record_of<IZConeGeometry>(c.get(), IID_IZConeGeometry)->base.majorAxis)),
                     5);
}

TEST_F(Surfaces, AFailedCreationOfTheBaseEllipseIsReported) {
    com_ptr<IDispatch> c = sample_graphic(GTypeKind::GCone);
    std::string served;
    ASSERT_EQ(com_server_library(CLSID_ZGTypeEllipse, &served), S_OK);
    // From here until the path is restored no ellipse object can be created this way, so nothing
    // but the call under test belongs between the two registrations.
    ASSERT_EQ(com_register_server(CLSID_ZGTypeEllipse, "/nonexistent/libshapecore3d.so"), S_OK);
    zbase_take_fatal_reports(); // forget earlier reports
    variant out;
    HRESULT hr = call(c.get(), u"BaseEllipse", {}, &out.v);
    std::string report = zbase_take_fatal_reports();
    ASSERT_EQ(com_register_server(CLSID_ZGTypeEllipse, served.c_str()), S_OK);
    EXPECT_EQ(hr, CO_E_DLLNOTFOUND);
    EXPECT_EQ(out.v.vt, VT_EMPTY);
    EXPECT_NE(report.find("chconeg, line 1271"), std::string::npos) << report;
}

// ---- tori ----

TEST_F(Surfaces, ATorusRadiusScalesTheWholeTorus) {
    GTorus torus{};
    cl_init(&torus);
    torus.radius1 = 10;
    torus.radius2 = 1;
    com_ptr<IDispatch> t = stored(torus);
    // The factor 2 / 1 from the second radius applies to the first as well: 10 becomes 20.
    ASSERT_EQ(put_value(t.get(), u"Radius2", reals({2})[0]), S_OK);
    EXPECT_DOUBLE_EQ(real_of(t.get(), u"Radius1"), 20);
    EXPECT_DOUBLE_EQ(real_of(t.get(), u"Radius2"), 2);

    zbase_clear_log_flags();
    // The tolerance itself is refused, so a radius has to be greater than it; unlike a sphere, a
    // torus takes no negative radius.
    for (double refused : {-1.0, 0.0, la_tolerance()}) {
        EXPECT_EQ(put_value(t.get(), u"Radius1", reals({refused})[0]), E_INVALIDARG) << refused;
        EXPECT_EQ(put_value(t.get(), u"Radius2", reals({refused})[0]), E_INVALIDARG) << refused;
    }
    EXPECT_TRUE(zrel_pending().empty());
    EXPECT_TRUE(zbase_log_flags_set().empty());

    com_ptr<IDispatch> fixed = stored(torus);
    zrel_set_read_only(fixed.get(), true);
    EXPECT_EQ(put_value(fixed.get(), u"Radius1", reals({2})[0]), E_ACCESSDENIED);
    EXPECT_EQ(put_value(fixed.get(), u"Radius2", reals({2})[0]), E_ACCESSDENIED);

    // A new torus has radii 0: a put gives the radius and leaves everything finite.
    com_ptr<IDispatch> fresh = new_surface(11);
    ASSERT_EQ(put_value(fresh.get(), u"Radius1", reals({3})[0]), S_OK);
    EXPECT_DOUBLE_EQ(real_of(fresh.get(), u"Radius1"), 3);
    // A ratio to the old radius 0 would be infinite, and 0 times infinity is NaN; the second
    // radius must stay 0.
    EXPECT_EQ(real_of(fresh.get(), u"Radius2"), 0);
    expect_point(triple_of(fresh.get(), u"GetCenter"), 0, 0, 0);
}

TEST_F(Surfaces, TheTorusTakesAnyAxisButOneAlongItsReferenceDirection) {
    com_ptr<IDispatch> t = new_surface(11);
    EXPECT_EQ(call(t.get(), u"SetRefDirection", reals({0, 0, 1})), E_INVALIDARG);
    ZRelRecompute();
    // The axis need not be perpendicular: its part along the reference x is dropped, which leaves
    // (0, 1, 0) of (1, 1, 0).
    ASSERT_EQ(call(t.get(), u"SetAxis", reals({1, 1, 0})), S_OK);
    Point3d axis = triple_of(t.get(), u"GetAxis");
    // Compared as a unit vector because the test fixes the direction and not the length.
    expect_point(la_as_point(la_unit(la_as_vector(axis))), 0, 1, 0);
    expect_point(triple_of(t.get(), u"GetRefDirection"), 1, 0, 0);
    // Along the reference direction the new frame has no second direction.
    EXPECT_EQ(call(t.get(), u"SetAxis", reals({2, 0, 0})), E_FAIL);
    ZRelRecompute();
    expect_point(la_as_point(la_unit(la_as_vector(triple_of(t.get(), u"GetAxis")))), 0, 1, 0);
}
