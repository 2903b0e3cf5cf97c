// Surface and solid elements: the chaining of boundary curves, surfaces of revolution,
// projection and ruled surfaces with their caps, and the assembly decomposition.
#include "xlate/conv/tests/conv_test.h"

#include "xlate/conv/convchain.h"
#include "xlate/conv/convcurves.h"
#include "xlate/conv/convsurf.h"
#include "platform/geomlib/tests/expect.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr std::int32_t one_degree = 360000;
constexpr std::int32_t unit_quaternion[4] = {2147483647, 0, 0, 0};

using Element = std::unique_ptr<TelvElement>;

// A point of design units in master units.
Point3d master(std::int32_t x, std::int32_t y, std::int32_t z) {
    std::int32_t d[3] = {x, y, z};
    Point3d p;
    dgn_points_to_master(1, d, nullptr, &p.x);
    return p;
}

Vector3d master_vector(std::int32_t x, std::int32_t y, std::int32_t z) {
    return la_vector_between(master(0, 0, 0), master(x, y, z));
}

void expect_point(const Point3d &got, const Point3d &want) { expect_near(got, want, 1e-9); }

Element as_rule(Element e) {
    auto word = telv_get<std::uint16_t>(e.get(), TELV_PROPERTIES);
    telv_put<std::uint16_t>(e.get(), TELV_PROPERTIES, static_cast<std::uint16_t>((word & ~0xF) | 4));
    return e;
}

Element line(const std::vector<std::int32_t> &xyz) { return conv_line_element(xyz); }
Element rule_line(const std::vector<std::int32_t> &xyz) { return as_rule(conv_line_element(xyz)); }

// A circle (ELLIPSE) or arc (ARC) in the xy plane about the centre (design units), its major
// axis along x.
Element ellipse(int type, double radius, std::int32_t sweep, const std::vector<double> &centre) {
    auto e = dgn_fresh(type);
    telv_put<std::int32_t>(e.get(), TELV_ARC_SWEEP, sweep);
    telv_put<double>(e.get(), TELV_ELLIPSE_PRIMARY, radius);
    telv_put<double>(e.get(), TELV_ELLIPSE_SECONDARY, radius);
    for (int i = 0; i < 4; ++i)
        telv_put<std::int32_t>(e.get(), TELV_ELLIPSE_ROTATION + 4 * i, unit_quaternion[i]);
    for (int i = 0; i < 3; ++i)
        telv_put<double>(e.get(), TELV_ELLIPSE_ORIGIN + 8 * i, centre[i]);
    auto r = static_cast<std::int32_t>(radius) + 1;
    auto c = [&](int i) { return static_cast<std::int32_t>(centre[i]); };
    dgn_set_range(e.get(), {c(0) - r, c(1) - r, c(2), c(0) + r, c(1) + r, c(2)});
    return e;
}

// A rule arc about the z axis through the origin, of the sweep in degrees.
Element rule_arc(double degrees) {
    return as_rule(ellipse(16, 1000, static_cast<std::int32_t>(degrees * one_degree), {0, 0, 0}));
}

// A closed SHAPE through the points.
Element shape(std::vector<std::int32_t> xyz) {
    xyz.insert(xyz.end(), xyz.begin(), xyz.begin() + 3);
    return conv_points_element(6, xyz);
}

// A square of side 1000 at the height.
Element square(std::int32_t z) { return shape({0, 0, z, 1000, 0, z, 1000, 1000, z, 0, 1000, z}); }

// An open non-rational cubic B-spline curve (a header and its pole element) through the
// poles (master units).
Element bspline(const std::vector<Point3d> &poles) {
    auto e = dgn_fresh(27);
    telv_put<std::uint16_t>(e.get(), TELV_BSP_FLAGS, 2);
    telv_put<std::int16_t>(e.get(), TELV_BSP_POLES, static_cast<std::int16_t>(poles.size()));
    e->lib.components.poles = new std::int32_t[3 * poles.size()];
    dgn_points_to_design(static_cast<int>(poles.size()), &poles[0].x, e->lib.components.poles);
    return e;
}

// The records one read entry point made of the next element.
struct SurfRead : ConvRead {
    const GType *at(int i) const { return records[i]; }
    template <class K>
    const K &geometry(int i) const {
        return *static_cast<const K *>(records[i]->geometry);
    }
};

// The SURF tests' output and input (ConvOutputTest).
class Surfaces : public ConvOutputTest {
  protected:
    Surfaces() : ConvOutputTest({}, "surf.dgn") {}
    // A SURF (type 18) or solid (19) of the surface type, with boundaries of `per` elements
    // and its members in file order (B-spline curve headers write their pole element too).
    void surf(int type, int surface_type, int per, const std::vector<const TelvElement *> &members) {
        auto header = dgn_fresh(type);
        telv_put<std::uint8_t>(header.get(), TELV_SURF_TYPE, static_cast<std::uint8_t>(surface_type));
        telv_put<std::uint8_t>(header.get(), TELV_SURF_BOUNDARY_ELEMENTS, static_cast<std::uint8_t>(per - 1));
        // The description length counts the header and every stored member behind it.
        int stored = 0;
        long words = dgn_element_words(header.get(), 3);
        for (const TelvElement *m : members) {
            words += dgn_element_words(m, 3);
            ++stored;
            if (telv_type(m) == 27) {
                auto poles = dgn_fresh(21);
                telv_put<std::int16_t>(poles.get(), TELV_VERTEX_COUNT, telv_get<std::int16_t>(m, TELV_BSP_POLES));
                words += dgn_element_words(poles.get(), 3);
                ++stored;
            }
        }
        telv_put<std::uint16_t>(header.get(), TELV_TOTAL_LENGTH, static_cast<std::uint16_t>(words - 19));
        telv_put<std::int16_t>(header.get(), TELV_MEMBER_COUNT, static_cast<std::int16_t>(stored));
        EXPECT_EQ(dgn_write_element(header.get(), 0), 0);
        for (const TelvElement *m : members)
            EXPECT_EQ(telv_type(m) == 27 ? dgn_write_complex_element(const_cast<TelvElement *>(m), 0)
                                         : dgn_write_element(m, 0),
                      0);
    }
};

// ---- Chaining ----

// The chains of the elements, freed at the end.
struct Chained {
    int result = -1, count = 0;
    GeomRef *items = nullptr;
    explicit Chained(const std::vector<Element> &elements) {
        std::vector<TelvElement *> list;
        for (const Element &e : elements)
            list.push_back(e.get());
        result = BoundaryToCurveChains(static_cast<int>(list.size()), list.data(), nullptr, &count, &items);
    }
    Chained(const Chained &) = delete;
    ~Chained() {
        for (int i = 0; i < count; ++i)
            FreeGeometry(items[i]);
        c2d_free(items);
    }
    const GComplexString &string(int i) const {
        EXPECT_EQ(items[i].kind, GTypeKind::GComplexString);
        return *static_cast<const GComplexString *>(items[i].geometry);
    }
};

class Chaining : public ConvEntryTest {
  protected:
    Chaining() : ConvEntryTest({}) {}
    void SetUp() override {
        ConvEntryTest::SetUp();
        input_ = std::make_unique<ConvInput>(std::vector<const TelvElement *>{});
    }
    void TearDown() override {
        input_.reset();
        ConvEntryTest::TearDown();
    }
    std::unique_ptr<ConvInput> input_;
};

TEST_F(Chaining, TouchingCurvesChainAndDistantOnesDoNot) {
    // The chain tolerance is 100 design units; the second line is given backwards.
    std::vector<Element> touching;
    touching.push_back(line({0, 0, 0, 1000, 0, 0}));
    touching.push_back(line({1000, 1000, 0, 1000, 0, 0}));
    Chained one(touching);
    ASSERT_EQ(one.result, 1);
    ASSERT_EQ(one.count, 1);
    ASSERT_EQ(one.string(0).memberCount, 2u);
    expect_point(conv_start_of(one.string(0).members[1]), master(1000, 0, 0));
    expect_point(conv_end_of(one.string(0).members[1]), master(1000, 1000, 0));

    std::vector<Element> apart;
    apart.push_back(line({0, 0, 0, 1000, 0, 0}));
    apart.push_back(line({1150, 0, 0, 1150, 1000, 0}));
    Chained two(apart);
    ASSERT_EQ(two.count, 2);
    EXPECT_EQ(two.string(0).memberCount, 1u);
    EXPECT_EQ(two.string(1).memberCount, 1u);
    expect_point(conv_start_of(two.string(1).members[0]), master(1150, 0, 0));

    std::vector<Element> single;
    single.push_back(line({0, 0, 0, 1000, 0, 0}));
    Chained alone(single);
    ASSERT_EQ(alone.count, 1);
    EXPECT_EQ(alone.items[0].kind, GTypeKind::GLine);
}

TEST_F(Chaining, ASquareShortOfItsStartIsClosedByItsLastLine) {
    std::vector<Element> sides;
    sides.push_back(line({0, 0, 0, 1000, 0, 0}));
    sides.push_back(line({1000, 0, 0, 1000, 1000, 0}));
    sides.push_back(line({1000, 1000, 0, 0, 1000, 0}));
    sides.push_back(line({0, 1000, 0, 0, 50, 0}));
    Chained c(sides);
    ASSERT_EQ(c.count, 1);
    const GComplexString &s = c.string(0);
    ASSERT_EQ(s.memberCount, 4u);
    EXPECT_EQ(s.members[3].kind, GTypeKind::GLine);
    expect_point(conv_start_of(s.members[3]), master(0, 1000, 0));
    expect_point(conv_end_of(s.members[3]), master(0, 0, 0));
    EXPECT_EQ(IsClosedCurve(c.items[0]), 1);
}

TEST_F(Chaining, ACircleStartsAChainOfItsOwn) {
    // The circle's end point (centre + major axis) is where the first line ends, and the
    // second line starts there too.
    std::vector<Element> curves;
    curves.push_back(line({0, 0, 0, 2000, 0, 0}));
    curves.push_back(ellipse(15, 500, 0, {1500, 0, 0}));
    curves.push_back(line({2000, 0, 0, 3000, 0, 0}));
    Chained c(curves);
    ASSERT_EQ(c.count, 3);
    EXPECT_EQ(c.string(0).memberCount, 1u);
    ASSERT_EQ(c.string(1).memberCount, 1u);
    EXPECT_EQ(c.string(1).members[0].kind, GTypeKind::GArc); // of sweep 0: the whole circle
    EXPECT_EQ(IsClosedCurve(c.string(1).members[0]), 1);
    EXPECT_EQ(c.string(2).memberCount, 1u);
}

TEST_F(Chaining, AGapWithinTheToleranceIsSnappedByMovingTheMember) {
    std::vector<Element> curves;
    curves.push_back(line({0, 0, 0, 1000, 0, 0}));
    curves.push_back(line({1050, 0, 0, 1050, 1000, 0}));
    Chained c(curves);
    ASSERT_EQ(c.count, 1);
    const GComplexString &s = c.string(0);
    ASSERT_EQ(s.memberCount, 2u); // no line inserted
    expect_point(conv_start_of(s.members[1]), master(1000, 0, 0));
    expect_point(conv_end_of(s.members[1]), master(1000, 1000, 0));
}

TEST_F(Chaining, AnElementWithoutCurveFailsTheBoundary) {
    std::vector<Element> curves;
    curves.push_back(line({0, 0, 0, 1000, 0, 0}));
    curves.push_back(dgn_fresh(17)); // a TEXT
    Chained c(curves);
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.count, 0);
    EXPECT_EQ(c.items, nullptr);
}

// ---- Revolutions ----

TEST_F(Surfaces, RevolutionSweepsAndAxes) {
    // The profile: a line parallel to the z axis at x = 1000. Rule arcs of the sections.
    struct Case {
        std::vector<double> sweeps;
        double sweep;
        double axis_z;
    } cases[] = {
        {{200, 200}, 2 * pi, 1},    // over a full turn
        {{-90}, pi / 2, -1},        // negative: the axis turns round
        {{-200, -200}, 2 * pi, -1}, // below a full turn the other way
        {{30, 60}, pi / 2, 1},
    };
    std::vector<Element> keep;
    for (const Case &c : cases) {
        std::vector<const TelvElement *> members;
        keep.push_back(line({1000, 0, 0, 1000, 0, 1000}));
        members.push_back(keep.back().get());
        for (double s : c.sweeps) {
            keep.push_back(rule_arc(s));
            members.push_back(keep.back().get());
            keep.push_back(line({0, 1000, 0, 0, 1000, 1000}));
            members.push_back(keep.back().get());
        }
        surf(18, 8, 1, members);
    }
    reopen();
    for (const Case &c : cases) {
        SurfRead r;
        conv_read_next(GC_TELV_SURFToGType, &r);
        ASSERT_EQ(r.result, 1);
        ASSERT_EQ(r.count, 1);
        ASSERT_EQ(r.at(0)->kind, GTypeKind::GRevolution);
        const auto &rev = r.geometry<GRevolution>(0);
        EXPECT_NEAR(rev.sweepAngle, c.sweep, 1e-9);
        expect_point(rev.axisDirection, {0, 0, c.axis_z});
        expect_point(rev.axisOrigin, master(0, 0, 0));
        ASSERT_NE(rev.profile, nullptr);
        EXPECT_EQ(rev.profile->kind, GTypeKind::GLine);
    }
    EXPECT_NE(log_.drain().find("Converted TELV_SURF to 1 GRevolution\n"), std::string::npos);
}

TEST_F(Surfaces, AProfileCrossingTheAxisIsCutThere) {
    auto crossing = line({-1000, 0, 500, 1000, 0, 500});
    auto touching = line({0, 0, 500, 1000, 0, 500});
    auto arc = rule_arc(90);
    auto end = line({0, 0, 0, 0, 1000, 0});
    surf(18, 8, 1, {crossing.get(), arc.get(), end.get()});
    surf(18, 8, 1, {touching.get(), arc.get(), end.get()});
    reopen();
    SurfRead cut, whole;
    conv_read_next(GC_TELV_SURFToGType, &cut);
    ASSERT_EQ(cut.count, 2);
    ASSERT_EQ(cut.at(0)->kind, GTypeKind::GRevolution);
    ASSERT_EQ(cut.at(1)->kind, GTypeKind::GRevolution);
    expect_point(conv_end_of(*cut.geometry<GRevolution>(0).profile), master(0, 0, 500));
    expect_point(conv_start_of(*cut.geometry<GRevolution>(1).profile), master(0, 0, 500));
    expect_point(conv_start_of(*cut.geometry<GRevolution>(0).profile), master(-1000, 0, 500));
    expect_point(conv_end_of(*cut.geometry<GRevolution>(1).profile), master(1000, 0, 500));
    EXPECT_NE(log_.drain().find("Converted TELV_SURF to 2 GType\n"), std::string::npos);
    conv_read_next(GC_TELV_SURFToGType, &whole);
    ASSERT_EQ(whole.count, 1);
    EXPECT_EQ(whole.at(0)->kind, GTypeKind::GRevolution);
}

TEST_F(Surfaces, MissingBoundariesRulesAndArcsAreReported) {
    auto profile = line({1000, 0, 0, 1000, 0, 1000});
    auto not_arc = rule_line({0, 0, 0, 0, 0, 100});
    surf(18, 8, 1, {profile.get()});                // no rules
    surf(18, 8, 1, {profile.get(), not_arc.get()}); // no rule arc
    reopen();
    SurfRead a, b;
    conv_read_next(GC_TELV_SURFToGType, &a);
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.count, 0);
    EXPECT_NE(log_.drain().find("Error: The surface has no rule elements\n"), std::string::npos);
    conv_read_next(GC_TELV_SURFToGType, &b);
    EXPECT_EQ(b.result, 0);
    EXPECT_NE(log_.drain().find("Error: The parameters or the profile of a surface of revolution could not be read\n"),
              std::string::npos);
}

// ---- Projections, ruled surfaces and caps ----

TEST_F(Surfaces, ParallelRulesProjectNonParallelOnesRule) {
    auto profile = line({0, 0, 0, 1000, 0, 0});
    auto up = rule_line({0, 0, 0, 0, 0, 1000});
    auto up_longer = rule_line({1000, 0, 0, 1000, 0, 2000});
    auto top = line({0, 0, 1000, 1000, 0, 1000});
    auto across = rule_line({0, 0, 0, 0, 1000, 0});
    auto slanted = rule_line({1000, 0, 0, 1000, 1000, 500});
    auto other = line({0, 1000, 0, 1000, 1000, 500});
    surf(18, 0, 1, {profile.get(), up.get(), up_longer.get(), top.get()});
    surf(18, 0, 1, {profile.get(), across.get(), slanted.get(), other.get()});
    reopen();
    SurfRead p, r;
    conv_read_next(GC_TELV_SURFToGType, &p);
    ASSERT_EQ(p.count, 1);
    ASSERT_EQ(p.at(0)->kind, GTypeKind::GProjection);
    const auto &projection = p.geometry<GProjection>(0);
    expect_near(projection.direction, la_as_point(master_vector(0, 0, 1000)), 1e-9);
    EXPECT_EQ(projection.surfaceCode, 1);
    EXPECT_EQ(projection.profileNormalFlag, 1); // a line perpendicular to the vector
    conv_read_next(GC_TELV_SURFToGType, &r);
    ASSERT_EQ(r.count, 1);
    ASSERT_EQ(r.at(0)->kind, GTypeKind::GRuled);
    const auto &ruled = r.geometry<GRuled>(0);
    expect_point(conv_start_of(*ruled.curve1), master(0, 0, 0));
    expect_point(conv_end_of(*ruled.curve2), master(1000, 1000, 500));
    EXPECT_EQ(ruled.surface, nullptr);
}

TEST_F(Surfaces, AClosedProfileAlongItsOwnPlaneIsRefused) {
    auto profile = square(0);
    auto along = rule_line({0, 0, 0, 500, 0, 0});
    auto end = square(0);
    surf(18, 0, 1, {profile.get(), along.get(), end.get()});
    reopen();
    SurfRead r;
    conv_read_next(GC_TELV_SURFToGType, &r);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.records, nullptr);
    std::string log = log_.drain();
    EXPECT_NE(log.find("Error: A projection or ruled surface was refused or gave no record\n"), std::string::npos);
    EXPECT_EQ(log.find("Converted"), std::string::npos);
}

TEST_F(Surfaces, ASolidWithPlanarEndsGetsTwoCaps) {
    auto bottom = square(0);
    auto top = square(1000);
    std::vector<Element> rules;
    for (auto [x, y] : {std::pair{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}})
        rules.push_back(rule_line({x, y, 0, x, y, 1000}));
    surf(19, 0, 1, {bottom.get(), rules[0].get(), rules[1].get(), rules[2].get(), rules[3].get(), top.get()});
    reopen();
    SurfRead r;
    conv_read_next(GC_TELV_SURFToGType, &r);
    ASSERT_EQ(r.count, 3);
    EXPECT_EQ(r.at(0)->kind, GTypeKind::GProjection);
    EXPECT_EQ(r.geometry<GProjection>(0).profileNormalFlag, 1);
    ASSERT_EQ(r.at(1)->kind, GTypeKind::GPlane);
    ASSERT_EQ(r.at(2)->kind, GTypeKind::GPlane);
    EXPECT_NEAR(r.geometry<GPlane>(1).origin.z, master(0, 0, 0).z, 1e-9);
    EXPECT_NEAR(r.geometry<GPlane>(2).origin.z, master(0, 0, 1000).z, 1e-9);
    EXPECT_EQ(r.geometry<GPlane>(1).boundaryCount, 1u);
    EXPECT_EQ(r.geometry<GPlane>(1).surfaceFlag, 0);
    EXPECT_NE(log_.drain().find("Converted TELV_SURF to 3 GType\n"), std::string::npos);
}

TEST_F(Surfaces, RuledBetweenBsplineBoundaries) {
    // Each boundary is a B-spline curve header and its pole element.
    Point3d o = master(0, 0, 0);
    auto shifted = [&](double y, double z) {
        std::vector<Point3d> poles;
        for (int i = 0; i < 4; ++i)
            poles.push_back({o.x + i, o.y + y + (i % 2) * 0.1, o.z + z});
        return poles;
    };
    auto first = bspline(shifted(0, 0));
    auto second = bspline(shifted(1, 0.5));
    auto r1 = rule_line({0, 0, 0, 0, 1000, 500});
    auto r2 = rule_line({3000, 0, 0, 3000, 1000, 0});
    surf(18, 0, 2, {first.get(), r1.get(), r2.get(), second.get()});
    dgn_release_components(first.get());
    dgn_release_components(second.get());
    reopen();
    SurfRead r;
    conv_read_next(GC_TELV_SURFToGType, &r);
    ASSERT_EQ(r.count, 1);
    ASSERT_EQ(r.at(0)->kind, GTypeKind::GRuled);
    EXPECT_EQ(r.geometry<GRuled>(0).curve1->kind, GTypeKind::GBspCurve);
    EXPECT_EQ(r.geometry<GRuled>(0).curve2->kind, GTypeKind::GBspCurve);
    expect_near(conv_end_of(*r.geometry<GRuled>(0).curve2), shifted(1, 0.5)[3], 1e-6);
}

TEST_F(Surfaces, ACircleIsRuledToAPointOnlyGivenAsABspline) {
    auto circle = ellipse(15, 500, 0, {0, 0, 0});
    auto r1 = rule_line({500, 0, 0, 0, 0, 1000});
    auto r2 = rule_line({-500, 0, 0, 0, 0, 1000});
    auto apex = line({0, 0, 1000, 0, 0, 1000});
    surf(18, 0, 1, {circle.get(), r1.get(), r2.get(), apex.get()});
    reopen();
    SurfRead r;
    conv_read_next(GC_TELV_SURFToGType, &r);
    EXPECT_EQ(r.result, 0);
    EXPECT_NE(log_.drain().find("Error: A projection or ruled surface was refused or gave no record\n"),
              std::string::npos);

    auto *c = static_cast<GEllipse *>(c2d_alloc(sizeof(GEllipse)));
    *c = GEllipse{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1.0};
    auto *p = static_cast<GPoint *>(c2d_alloc(sizeof(GPoint)));
    *p = GPoint{{0, 0, 2}};
    GeomRef ring{c, GTypeKind::GEllipse}, point{p, GTypeKind::GPoint}, surface{};
    EXPECT_EQ(MakeRuledSurface(ring, point, &surface), 0);
    std::vector<Point3d> same(4, Point3d{0, 0, 2});
    auto *b = static_cast<GBspCurve *>(c2d_alloc(sizeof(GBspCurve)));
    int status = CL_OK;
    cl_bspcurve_from_poles(same.data(), nullptr, nullptr, 4, 0, 4, 0, b, &status);
    ASSERT_EQ(status, CL_OK);
    GeomRef bspoint{b, GTypeKind::GBspCurve};
    EXPECT_EQ(MakeRuledSurface(point, bspoint, &surface), 0);   // a GPoint is no curve
    EXPECT_EQ(MakeRuledSurface(bspoint, bspoint, &surface), 0); // both points
    ASSERT_EQ(MakeRuledSurface(ring, bspoint, &surface), 1);
    EXPECT_EQ(surface.kind, GTypeKind::GRuled);
    EXPECT_EQ(static_cast<GRuled *>(surface.geometry)->curve2->geometry, b);
    FreeGeometry(surface);
    FreeGeometry(point);
}

// ---- Assembly ----

TEST_F(Surfaces, AssemblyDecomposesProjectionsAndRevolutions) {
    auto profile = line({0, 0, 0, 1000, 0, 0});
    auto up = rule_line({0, 0, 0, 0, 0, 1000});
    auto top = line({0, 0, 1000, 1000, 0, 1000});
    auto side = line({1000, 0, 0, 1000, 0, 1000});
    auto arc = rule_arc(360);
    auto end = line({0, 1000, 0, 0, 1000, 1000});
    auto circle = ellipse(15, 500, 0, {0, 0, 0});
    surf(18, 0, 1, {profile.get(), up.get(), top.get()});
    surf(18, 8, 1, {side.get(), arc.get(), end.get()});
    surf(18, 0, 1, {circle.get(), up.get(), top.get()});
    reopen();
    SurfRead plane, cylinder, tube;
    conv_read_next(GC_TELV_SURFToGTypeForAssembly, &plane);
    ASSERT_EQ(plane.count, 1);
    EXPECT_EQ(plane.at(0)->kind, GTypeKind::GPlane);
    conv_read_next(GC_TELV_SURFToGTypeForAssembly, &cylinder);
    ASSERT_EQ(cylinder.count, 1);
    ASSERT_EQ(cylinder.at(0)->kind, GTypeKind::GCone);
    EXPECT_NEAR(cylinder.geometry<GCone>(0).sinHalfAngle, 0, 1e-12);
    // A circle (ELLIPSE) reads as an arc of sweep 0, which is the whole circle.
    conv_read_next(GC_TELV_SURFToGTypeForAssembly, &tube);
    ASSERT_EQ(tube.count, 1);
    ASSERT_EQ(tube.at(0)->kind, GTypeKind::GCone);
    EXPECT_NEAR(tube.geometry<GCone>(0).vMax, la_length(master_vector(0, 0, 1000)), 1e-9);
}

TEST_F(Surfaces, AssemblyKeepsWhatDoesNotDecompose) {
    // A B-spline surface passes; a revolution of a circular arc about its diameter would be a
    // sphere, which no record takes, so it is kept.
    std::vector<Point3d> poles{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}};
    auto *s = static_cast<GBspSurface *>(c2d_alloc(sizeof(GBspSurface)));
    int status = CL_OK;
    cl_bspsurface_from_poles(poles.data(), nullptr, nullptr, nullptr, 2, 2, 0, 2, 2, 0, 0, 0, s, &status);
    ASSERT_EQ(status, CL_OK);
    auto *a = static_cast<GArc *>(c2d_alloc(sizeof(GArc)));
    *a = GArc{};
    a->normal = {0, 1, 0};
    a->majorAxis = {1, 0, 0};
    a->axisRatio = 1;
    a->startAngle = 0;
    a->endAngle = pi;
    auto *profile = static_cast<GeomRef *>(c2d_alloc(sizeof(GeomRef)));
    *profile = {a, GTypeKind::GArc};
    auto *rev = static_cast<GRevolution *>(c2d_alloc(sizeof(GRevolution)));
    *rev = GRevolution{{0, 0, 0}, {1, 0, 0}, 2 * pi, profile, 0, 0, 0};
    std::vector<GType *> records{gtype_new(GTypeKind::GBspSurface, s), gtype_new(GTypeKind::GRevolution, rev)};
    GType *surface = records[0], *revolution = records[1];
    auto element = dgn_fresh(18);
    DecomposeForAssembly(element.get(), &records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], surface);
    EXPECT_EQ(records[1], revolution);
    EXPECT_NE(log_.drain().find("Warning: The assembly decomposition of GRevolution failed; the record is kept\n"),
              std::string::npos);
    for (GType *r : records)
        GTypeFree(r);
}

} // namespace
