// The transform stack and the mapping of coordinates: truncation toward zero, the object's own
// reading of an XFORM, composition, the view matrices and their cache; the slots that map
// points, those that pass them unmapped, and those that draw nothing.
#include "display/gdi/tests/gdiview_host.h"
#include "platform/geomlib/linalg1.h"
#include "platform/geomlib/linalgw1.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Pins down how world coordinates become device coordinates: a test sets a transform, calls a slot
// and reads the arguments of the GDI call that came out. The calls() of display_object hands over
// what was logged since it was last read, so a test reads it once to discard older calls before
// the step it checks. Single points are followed through set, composed and stacked transforms,
// then the view matrices are compared with the same mapping and their rebuilding is counted. The
// remaining tests separate the slots that map coordinates from those that pass them on and those
// that draw nothing.
std::intptr_t handle(const void *pointer) { return reinterpret_cast<std::intptr_t>(pointer); }

// The device point the last LineTo of the log reached.
POINT reached(const std::vector<gdi_call> &calls) {
    // Searched from the end, because a log may hold several LineTo calls. Argument 0 is the device
    // context, so the point is in arguments 1 and 2.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->name == "LineTo")
            return {static_cast<LONG>(it->args[1]), static_cast<LONG>(it->args[2])};
    // Marks the test as failed but lets it go on, with (0, 0) as the answer.
    ADD_FAILURE() << "no LineTo";
    return {};
}

// The object reads an XFORM as x' = eM11 x + eM12 y + eDx and y' = eM21 x + eM22 y + eDy. GDI
// itself uses eM12 and eM21 the other way round, so the two cases with b and c would fail if the
// fields were taken in GDI's sense.
TEST(GdiviewMapping, LineToReachesTheTruncatedDevicePoint) {
    struct line_case {
        const char *what;
        XFORM transform;
        double x, y;
        POINT device;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With e = -0.75 the x of 3 becomes 2.25 and then 2; an offset of -2.9 gives -2, where
    // rounding down would give -3. The scale of 1e10 leaves the int range on both sides and is
    // held at its ends.
    const line_case cases[] = {
        {"identity", xform(1, 0, 0, 1, 0, 0), 3, 4, {3, 4}},
        {"e = 0.75", xform(1, 0, 0, 1, 0.75f, 0), 3, 4, {3, 4}},
        {"e = -0.75", xform(1, 0, 0, 1, -0.75f, 0), 3, 4, {2, 4}},
        {"toward zero below it", xform(1, 0, 0, 1, -2.9f, -2.9f), 0, 0, {-2, -2}},
        {"b multiplies y in x'", xform(1, 2, 0, 1, 0, 0), 1, 1, {3, 1}},
        {"c multiplies x in y'", xform(1, 0, 5, 1, 0, 0), 1, 1, {1, 6}},
        {"held at the ends of int", xform(1e10f, 0, 0, -1e10f, 0, 0), 1, 1, {INT32_MAX, INT32_MIN}},
        {"NaN gives 0", xform(nan, 0, 0, 1, 0, 0), 1, 1, {0, 1}},
    };
    // Both ways of making the object must lead to the same mapping.
    for (bool made_by_export : {false, true}) {
        SCOPED_TRACE(made_by_export ? "made by CreateStdZGDIX" : "made through the registry");
        display_object display(8, 8, made_by_export);
        ASSERT_TRUE(display.ok());
        for (const line_case &c : cases) {
            ASSERT_EQ(display->SetTransform(&c.transform), S_OK);
            display.calls();
            // The integer slot is tried only for whole coordinates, since the conversion to int
            // would change others.
            if (c.x == std::floor(c.x) && c.y == std::floor(c.y)) {
                EXPECT_TRUE(display->LineTo(int(c.x), int(c.y))) << c.what;
                const POINT p = reached(display.calls());
                EXPECT_EQ(p.x, c.device.x) << c.what << ", integer slot";
                EXPECT_EQ(p.y, c.device.y) << c.what << ", integer slot";
            }
            EXPECT_TRUE(display->LineTo(c.x, c.y)) << c.what;
            const POINT p = reached(display.calls());
            EXPECT_EQ(p.x, c.device.x) << c.what << ", double slot";
            EXPECT_EQ(p.y, c.device.y) << c.what << ", double slot";
        }
    }
}

TEST(GdiviewMapping, TransformsAreSetComposedResetAndStacked) {
    display_object display(8, 8);
    ASSERT_TRUE(display.ok());
    const XFORM scale = xform(2, 0, 0, 3, 1, 1), turn = xform(0, 1, -1, 0, 5, 0);
    display->SetTransform(&scale);
    display->MultiplyTransform(&turn);
    display->LineTo(1, 2);
    POINT p = reached(display.calls());
    EXPECT_EQ(p.x, 15) << "the given transform first: (1, 2) -> (7, -1) -> (15, -2)";
    EXPECT_EQ(p.y, -2);
    XFORM t{};
    display->GetTransform(&t);
    // The composed fields, traced: eM11 = 2 * 0 + 0 * -1 = 0, eM12 = 2 * 1 + 0 * 0 = 2, eM21 = 0 *
    // 0 + 3 * -1 = -3 and eDx = 2 * 5 + 0 * 0 + 1 = 11.
    EXPECT_EQ(t.eM11, 0.0f);
    EXPECT_EQ(t.eM12, 2.0f);
    EXPECT_EQ(t.eM21, -3.0f);
    EXPECT_EQ(t.eDx, 11.0f);

    ASSERT_EQ(display->PushTransform(), S_OK);
    display->GetTransform(&t);
    EXPECT_EQ(t.eDx, 11.0f) << "the new level starts as a copy";
    // A reset changes the current level only, which is what the pop below relies on to bring the
    // composed transform back.
    ASSERT_EQ(display->ResetTransform(), S_OK);
    display->LineTo(1, 2);
    p = reached(display.calls());
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    ASSERT_EQ(display->PopTransform(), S_OK);
    display->LineTo(1, 2);
    p = reached(display.calls());
    EXPECT_EQ(p.x, 15) << "the level below is as it was";
}

// A world point through 16 column-major doubles.
std::array<double, 2> through(const double *m, double x, double y) {
    // Elements 0 and 1 weigh x, 4 and 5 weigh y, and the translation is in the fourth column at 12
    // and 13. World z is taken as 0, so the third column drops out.
    return {m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13]};
}

TEST(GdiviewViewMatrices, MapWorldPointsAsTheCurrentLevelDoes) {
    display_object display(8, 8);
    ASSERT_TRUE(display.ok());
    // The determinant 0.5 * 1.5 - 2 * -1 = 2.75 is not zero, so there is an inverse. The values
    // are exact in float, so they reach the double matrix without rounding.
    const XFORM t = xform(0.5f, 2, -1, 1.5f, 10, -4);
    display->SetTransform(&t);
    double to_device[16], to_world[16];
    ASSERT_EQ(display->GetViewMatrices(to_device, to_world), S_OK);
    // The point (3, -2), for example, goes to x' = 1.5 - 4 + 10 = 7.5 and y' = -3 - 3 - 4 = -10.
    for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {3.0, -2.0}, {-7.5, 4.25}}) {
        const auto d = through(to_device, x, y);
        EXPECT_DOUBLE_EQ(d[0], 0.5 * x + 2 * y + 10) << x << "," << y;
        EXPECT_DOUBLE_EQ(d[1], -1 * x + 1.5 * y - 4) << x << "," << y;
        const auto back = through(to_world, d[0], d[1]);
        // The way back divides by the determinant, which rounds, hence a tolerance here.
        EXPECT_NEAR(back[0], x, 1e-12);
        EXPECT_NEAR(back[1], y, 1e-12);
    }
    EXPECT_EQ(to_device[10], 1.0) << "z stays";
    EXPECT_EQ(to_device[15], 1.0);
}

// The steps build on each other: each starts with the cache its predecessor left, so they cannot
// be reordered without changing the expected counts.
TEST(GdiviewViewMatrices, MatrixIsMadeOncePerTransformAndTheInverseOnlyWhenAsked) {
    display_object display(8, 8);
    ASSERT_TRUE(display.ok());
    double m[16], inverse[16];
    struct step {
        const char *what;
        std::function<void()> act;
        unsigned long matrices, inverses; // made by the step
    };
    const XFORM t = xform(2, 0, 0, 2, 1, 1);
    const step steps[] = {
        {"first, no inverse", [&] { display->GetViewMatrices(m, nullptr); }, 1, 0},
        {"again", [&] { display->GetViewMatrices(m, nullptr); }, 0, 0},
        {"with the inverse", [&] { display->GetViewMatrices(m, inverse); }, 0, 1},
        {"the inverse again", [&] { display->GetViewMatrices(m, inverse); }, 0, 0},
        {"after a push",
         [&] {
             // A push copies the current transform, so neither matrix has to be made again.
             display->PushTransform();
             display->GetViewMatrices(m, inverse);
         },
         0, 0},
        {"after SetTransform",
         [&] {
             display->SetTransform(&t);
             display->GetViewMatrices(m, inverse);
         },
         1, 1},
        {"after MultiplyTransform",
         [&] {
             // The inverse is not asked for here, so none is made although the old one no longer
             // fits.
             display->MultiplyTransform(&t);
             display->GetViewMatrices(m, nullptr);
         },
         1, 0},
        {"after PopTransform",
         [&] {
             // Back on level 0, where the transform differs from that of the level just left; both
             // matrices are made anew.
             display->PopTransform();
             display->GetViewMatrices(m, inverse);
         },
         1, 1},
        {"after ResetTransform",
         [&] {
             // Level 0 already holds the identity, yet the matrix is made again: a reset drops the
             // cache without comparing.
             display->ResetTransform();
             display->GetViewMatrices(m, nullptr);
         },
         1, 0},
        {"a null first argument", [&] { EXPECT_EQ(display->GetViewMatrices(nullptr, inverse), E_POINTER); }, 0, 0},
    };
    for (const step &s : steps) {
        // The counters are running totals, so only the difference across a step says what it made.
        const unsigned long matrices = lw_test_matrices(), inverses = la_test_inverses();
        s.act();
        EXPECT_EQ(lw_test_matrices() - matrices, s.matrices) << s.what;
        EXPECT_EQ(la_test_inverses() - inverses, s.inverses) << s.what;
    }
    // Last written by the step after ResetTransform; the refused call with a null first argument
    // leaves it alone.
    EXPECT_EQ(m[0], 1.0) << "the identity again";
}

TEST(GdiviewMapping, PointSlotsMapTheirPointAndGetPixelDoesNot) {
    display_object display(64, 64);
    ASSERT_TRUE(display.ok());
    const XFORM shift = xform(1, 0, 0, 1, 10, 20);
    display->SetTransform(&shift);
    POINT previous{};
    const std::intptr_t out = handle(&previous);
    struct slot_case {
        const char *name;
        std::function<void()> call;
        std::vector<std::intptr_t> args; // after the device context
    };
    // The shift adds 10 to x and 20 to y. Truncation follows the mapping: 1.9 gives 11.9 and then
    // 11, and -9.5 gives 0.5 and then 0. The last three entries keep their (1, 2), as those slots
    // pass coordinates on unmapped.
    const slot_case cases[] = {
        {"MoveToEx", [&] { display->MoveToEx(1, 2, &previous); }, {11, 22, out}},
        {"MoveToEx", [&] { display->MoveToEx(1.5, 2.5, &previous); }, {11, 22, out}},
        {"SetPixel", [&] { display->SetPixel(1, 2, RGB(1, 2, 3)); }, {11, 22, std::intptr_t(RGB(1, 2, 3))}},
        {"SetPixel", [&] { display->SetPixel(1.9, 2.1, RGB(1, 2, 3)); }, {11, 22, std::intptr_t(RGB(1, 2, 3))}},
        {"PtVisible", [&] { display->PtVisible(1, 2); }, {11, 22}},
        {"PtVisible", [&] { display->PtVisible(-9.5, 2.0); }, {0, 22}},
        {"FloodFill", [&] { display->FloodFill(1, 2, 7); }, {11, 22, 7}},
        {"FloodFill", [&] { display->FloodFill(1.0, 2.0, 7); }, {11, 22, 7}},
        {"ExtFloodFill", [&] { display->ExtFloodFill(1, 2, 7, FLOODFILLSURFACE); }, {11, 22, 7, 1}},
        {"ExtFloodFill", [&] { display->ExtFloodFill(1.0, 2.0, 7, FLOODFILLBORDER); }, {11, 22, 7, 0}},
        {"GetPixel", [&] { display->GetPixel(1, 2); }, {1, 2}},
        {"SetBrushOrgEx", [&] { display->SetBrushOrgEx(1, 2, nullptr); }, {1, 2, 0}},
        {"SetViewportOrgEx", [&] { display->SetViewportOrgEx(1, 2, nullptr); }, {1, 2, 0}},
    };
    for (const slot_case &c : cases) {
        display.calls();
        c.call();
        const std::vector<gdi_call> calls = display.calls();
        // One call to a slot must make one GDI call, with no extra queries around it.
        ASSERT_EQ(calls.size(), 1u) << c.name;
        EXPECT_EQ(calls[0].name, c.name);
        std::vector<std::intptr_t> expected{handle(display.dc())};
        expected.insert(expected.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(calls[0].args, expected) << c.name;
    }
    // The last case above moved the viewport origin of the context; it is put back before the
    // positions below are checked.
    display->SetViewportOrgEx(0, 0, nullptr);
    display->MoveToEx(1, 1, nullptr);
    EXPECT_TRUE(display->MoveToEx(0, 0, &previous));
    EXPECT_EQ(previous.x, 11) << "GDI's previous position, in device coordinates";
    EXPECT_EQ(previous.y, 21);
}

TEST(GdiviewMapping, PointArraysOfTheDoubleSlotsAreMappedAndPolyline120IsNot) {
    display_object display(32, 32);
    ASSERT_TRUE(display.ok());
    const XFORM t = xform(2, 0, 0, 2, 1, 0);
    display->SetTransform(&t);
    const POINT points[3] = {{1, 1}, {4, 1}, {4, 5}};
    // The 5.6 shows the order of steps: doubled it is 11.2 and becomes 11, whereas truncating
    // before the mapping would give 10.
    const double doubles[6] = {1, 1, 4, 1, 4, 5.6};

    ASSERT_TRUE(display->Polyline(points, 3));
    std::vector<gdi_call> calls = display.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(logged_points(calls[0], 2), (std::vector<POINT>{{1, 1}, {4, 1}, {4, 5}})) << "slot 120: unmapped";

    ASSERT_TRUE(display->Polyline(doubles, 3));
    calls = display.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(logged_points(calls[0], 2), (std::vector<POINT>{{3, 2}, {9, 2}, {9, 11}})) << "slot 121: mapped";

    ASSERT_TRUE(display->Polygon(doubles, 3));
    calls = display.calls();
    EXPECT_EQ(calls[0].name, "Polygon");
    EXPECT_EQ(logged_points(calls[0], 2), (std::vector<POINT>{{3, 2}, {9, 2}, {9, 11}}));

    // Two triangles lie one after the other in a single array, and the counts say where the first
    // ends.
    const int counts[2] = {3, 3};
    const POINT two[6] = {{0, 0}, {2, 0}, {2, 2}, {5, 5}, {7, 5}, {7, 7}};
    const double two_doubles[12] = {0, 0, 2, 0, 2, 2, 5, 5, 7, 5, 7, 7};
    const std::vector<POINT> mapped{{1, 0}, {5, 0}, {5, 4}, {11, 10}, {15, 10}, {15, 14}};
    ASSERT_TRUE(display->PolyPolygon(two, counts, 2));
    calls = display.calls();
    // A logged PolyPolygon holds the context, the number of polygons, the counts and then the
    // points, so with two polygons the points begin at argument 4.
    EXPECT_EQ(calls[0].args[1], 2);
    EXPECT_EQ(calls[0].args[2], 3);
    EXPECT_EQ(logged_points(calls[0], 4), mapped);
    ASSERT_TRUE(display->PolyPolygon(two_doubles, counts, 2));
    EXPECT_EQ(logged_points(display.calls()[0], 4), mapped);

    // Malformed arrays go to GDI without points, and GDI refuses them.
    const int negative[2] = {3, -3};
    // These counts add up to 0, so a check of the total alone would let them through; each count
    // has to be tested.
    EXPECT_FALSE(display->PolyPolygon(two, negative, 2));
    EXPECT_FALSE(display->PolyPolygon(two_doubles, nullptr, 2));
    EXPECT_FALSE(display->PolyPolygon(static_cast<const double *>(nullptr), counts, 2));
    EXPECT_FALSE(display->Polygon(nullptr, 3));
    EXPECT_FALSE(display->Polyline(static_cast<const double *>(nullptr), 3));
    EXPECT_FALSE(display->Polyline(doubles, -1));
    // Six refusals and six logged calls: the slots leave the refusing to GDI.
    EXPECT_EQ(display.calls().size(), 6u);
}

// Both logs and the pixels are checked, so a call on the context, a call without one and a change
// to the canvas would each be seen.
TEST(GdiviewMapping, BlitsAndPiesAnswerOneAndCallNoGdi) {
    display_object display(8, 8);
    ASSERT_TRUE(display.ok());
    const std::vector<std::uint32_t> before = display.canvas().pixels();
    BITMAPINFO info{};
    const BOOL answers[] = {
        display->BitBlt(0, 0, 4, 4, display.dc(), 0, 0, SRCCOPY),
        display->BitBlt(0.0, 0.0, 4.0, 4.0, display.dc(), 0.0, 0.0, SRCCOPY),
        display->PatBlt(0, 0, 4, 4, PATCOPY),
        display->PatBlt(0.0, 0.0, 4.0, 4.0, PATCOPY),
        display->Pie(0, 0, 4, 4, 4, 2, 0, 2),
        display->Pie(0.0, 0.0, 4.0, 4.0, 4.0, 2.0, 0.0, 2.0),
        display->StretchBlt(0, 0, 4, 4, display.dc(), 0, 0, 2, 2, SRCCOPY),
        display->StretchBlt(0.0, 0.0, 4.0, 4.0, display.dc(), 0.0, 0.0, 2.0, 2.0, SRCCOPY),
        display->StretchDIBits(0, 0, 4, 4, 0, 0, 2, 2, nullptr, &info, DIB_RGB_COLORS, SRCCOPY),
        display->StretchDIBits(0.0, 0.0, 4.0, 4.0, 0, 0, 2, 2, nullptr, &info, DIB_RGB_COLORS, SRCCOPY),
    };
    for (BOOL answer : answers)
        EXPECT_EQ(answer, 1);
    EXPECT_TRUE(display.calls().empty());
    EXPECT_TRUE(gdi_call_log(nullptr).empty());
    EXPECT_EQ(display.canvas().pixels(), before);
}

TEST(GdiviewForwarders, PlainSlotsCallGdiWithTheStoredContextFirst) {
    display_object display(16, 16);
    ASSERT_TRUE(display.ok());
    const std::intptr_t dc = handle(display.dc());
    EXPECT_EQ(display->SetBkColor(RGB(1, 2, 3)), RGB(255, 255, 255));
    EXPECT_EQ(display->GetBkColor(), RGB(1, 2, 3));
    // The setters return the previous value, here the defaults of a new context.
    EXPECT_EQ(display->SetROP2(R2_NOT), R2_COPYPEN);
    EXPECT_EQ(display->SaveDC(), 1);
    EXPECT_TRUE(display->RestoreDC(-1));
    EXPECT_EQ(display->GetDeviceCaps(HORZRES), 16);
    POINT p[1] = {{3, 4}};
    // The object's transform is still the identity, so the 10 added to x below can only come from
    // the viewport origin of the context.
    display->SetViewportOrgEx(10, 0, nullptr);
    EXPECT_TRUE(display->LPtoDP(p, 1));
    EXPECT_EQ(p[0].x, 13) << "GDI's own mapping, not the object's";
    HDC compatible = display->CreateCompatibleDC();
    EXPECT_EQ(GetObjectType(compatible), OBJ_MEMDC);
    // Names the new context, not the stored one, and so does not show up in the log read next.
    DeleteDC(compatible);

    std::vector<std::string> names;
    for (const gdi_call &call : display.calls()) {
        names.emplace_back(call.name);
        EXPECT_EQ(call.args.at(0), dc) << call.name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"SetBkColor", "GetBkColor", "SetROP2", "SaveDC", "RestoreDC",
                                               "GetDeviceCaps", "SetViewportOrgEx", "LPtoDP", "CreateCompatibleDC"}));

    // Object slots take no context.
    gdi_clear_call_log(nullptr);
    HGDIOBJ black = GetStockObject(BLACK_PEN);
    EXPECT_EQ(display->GetStockObject(BLACK_PEN), black);
    HPEN pen = display->CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    EXPECT_EQ(display->GetObjectType(pen), OBJ_PEN);
    EXPECT_EQ(display->SelectObject(pen), black) << "a pen goes to the device context";
    // The pen is taken out of the context again, because GDI does not delete an object while it is
    // selected.
    EXPECT_EQ(display->SelectObject(black), pen);
    EXPECT_TRUE(display->DeleteObject(pen));
    std::vector<std::string> unnamed;
    for (const gdi_call &call : gdi_call_log(nullptr))
        unnamed.emplace_back(call.name);
    // The first GetStockObject is the test's own. Of the three GetObjectType calls one comes from
    // the slot and two from SelectObject, which asks for the type of each object to find out
    // whether it is a font.
    EXPECT_EQ(unnamed, (std::vector<std::string>{"GetStockObject", "GetStockObject", "CreatePen", "GetObjectType",
                                                 "GetObjectType", "GetObjectType", "DeleteObject"}));
    EXPECT_EQ(display->GetTextMetricsA(nullptr), FALSE) << "nothing to answer here";
}

} // namespace
