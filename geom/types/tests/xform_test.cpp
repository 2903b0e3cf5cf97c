// The transformed geometry adapters: aggregated into an object that answers IZMatrixSource,
// they hand out the source's geometry mapped through its placement, read-only.
#include "geom/types/tests/host.h"

#include <gtest/gtest.h>

namespace {

// An object placing an adapter of the kind over a geometry type object holding g.
outer_object *placed(const gtype_kind_ids &ids, const geom_holder &g, const Transform3d &placement) {
    // The caller owns the returned host and ends it with Release. The source is a separate
    // geometry type object with its own copy of the record, so tests can compare it with g
    // afterwards or take it away.
    auto *host = new outer_object;
    host->matrix_source = true;
    host->source = create(ids.type_class);
    EXPECT_EQ(set_record(host->source.get(), ids.kind, g.record()), S_OK);
    host->placement = placement;
    EXPECT_EQ(host->aggregate(ids.xformed_class), S_OK);
    return host;
}

// A copy of g mapped through t by the library.
geom_holder mapped(const geom_holder &g, const Transform3d &t) {
    GeomRef copy{};
    int st = 0;
    // The transform works in place, so it is applied to a copy and g keeps its original position
    // for later comparisons.
    GeomRef src = g.get();
    cl_copy_geom(&src, &copy, &st);
    cl_transform_geom(&copy, &t, &st);
    EXPECT_EQ(st, CL_OK);
    return geom_holder(copy);
}

class Adapters : public testing::TestWithParam<gtype_kind_ids> {};

std::string kind_name(const testing::TestParamInfo<gtype_kind_ids> &info) {
    // Test name suffixes may hold only letters, digits and underscores and must differ from each
    // other, which the numeric kind code gives.
    return "kind" + std::to_string(static_cast<int>(info.param.kind));
}

INSTANTIATE_TEST_SUITE_P(All, Adapters, testing::ValuesIn(gtype_kinds), kind_name);

// A source that hands out two lines, as an object aggregating several geometries would.
class two_lines final : public com_object<IZLineGeometry> {
  public:
    HRESULT Transform(const Transform3d *) override { return E_NOTIMPL; }
    HRESULT GetGeometries(ULONG *count, GeomRef **refs, DWORD flags, IZStyle **) override {
        *count = 0;
        // Without the geometry flag the call succeeds with a count of zero. With it the count is 2
        // even when refs is null, so a caller can ask for the size first.
        if (!(flags & GTYPE_GEOMETRIES))
            return S_OK;
        *count = 2;
        for (int i = 0; refs && i < 2; ++i) {
            refs[i] = static_cast<GeomRef *>(c2d_alloc(sizeof(GeomRef)));
            *refs[i] = sample_line({0, 0, double(i)}, {1, 0, double(i)});
        }
        return S_OK;
    }
    HRESULT GetRecord(GLine *) override { return E_NOTIMPL; }
    HRESULT SetRecord(const GLine *) override { return E_NOTIMPL; }

  private:
    void *com_interface(REFIID iid) override {
        return iid == IID_IUnknown || iid == IID_IZLineGeometry ? static_cast<IZLineGeometry *>(this) : nullptr;
    }
};

} // namespace

TEST_P(Adapters, HandOutTheSourceMappedThroughThePlacement) {
    const gtype_kind_ids &ids = GetParam();
    geom_holder g = sample(ids.kind);
    Transform3d shift = la_translation(la_vector(1, 2, 3));
    outer_object *host = placed(ids, g, shift);
    // The expected geometry comes straight from the library, without the adapter, so the two
    // results are reached on separate paths and are compared within 1e-12.
    geom_holder expected = mapped(g, shift);

    com_ptr<IUnknown> geometry;
    ASSERT_EQ(host->QueryInterface(ids.geometry, geometry.put_void()), S_OK);
    geom_holder got = record_of(host, ids.kind);
    ASSERT_TRUE(got.record());
    EXPECT_TRUE(same_geometry(got.get(), expected.get(), 1e-12));
    // The source is unchanged.
    geom_holder source = record_of(host->source.get(), ids.kind);
    EXPECT_TRUE(same_geometry(source.get(), g.get()));

    // Through the provider slot too.
    auto *provider = static_cast<IZGeometryProvider *>(static_cast<IZGeometry *>(geometry.get()));
    ULONG count = 0;
    GeomRef *ref = nullptr;
    ASSERT_EQ(provider->GetGeometries(&count, &ref, GTYPE_GEOMETRIES, nullptr), S_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_TRUE(same_geometry(*ref, expected.get(), 1e-12));
    int st;
    // The reference handed out belongs to the caller, so the test has to release it.
    cl_release_provided(ref, &st);
    EXPECT_EQ(provider->GetGeometries(&count, nullptr, 0, nullptr), S_OK);
    EXPECT_EQ(count, 0u); // flags 0: nothing
    EXPECT_EQ(provider->GetGeometries(&count, nullptr, GTYPE_GEOMETRIES, nullptr), S_OK);
    EXPECT_EQ(count, 1u); // no array: only the count

    // Read-only.
    EXPECT_EQ(static_cast<IZGeometry *>(geometry.get())->Transform(&shift), E_UNEXPECTED);
    // Writing is refused through both ways in: the transform of the geometry interface and the
    // setting of a record.
    EXPECT_EQ(set_record(host, ids.kind, g.record()), E_UNEXPECTED);
    // The interface counts on the host, so it goes first. can_unload answers S_OK only when no
    // object of the module is left, which makes the last line a check for leaked references.
    geometry.reset();
    host->Release();
    EXPECT_EQ(can_unload(), S_OK);
}

TEST(Adapters, APlacementThatWritesNothingIsTheIdentity) {
    geom_holder g = sample(GTypeKind::GArc);
    outer_object *host = placed(gtype_ids_of(GTypeKind::GArc)[0], g, la_scale(3));
    // The flag is cleared after the aggregation and the placement still holds the scale by 3. An
    // adapter that used it would return an arc three times as large, so equality with g shows that
    // the identity was taken.
    host->writes_transform = false;
    geom_holder got = record_of(host, GTypeKind::GArc);
    EXPECT_TRUE(same_geometry(got.get(), g.get()));
    host->Release();
}

TEST(Adapters, APointAdapterFillsTheCallersBuffer) {
    geom_holder g = sample(GTypeKind::GPoint);
    outer_object *host = placed(gtype_ids_of(GTypeKind::GPoint)[0], g, la_translation(la_vector(10, 0, 0)));
    com_ptr<IZPointGeometry> geometry;
    ASSERT_EQ(host->QueryInterface(IID_IZPointGeometry, geometry.put_void()), S_OK);
    // The record is a plain structure owned by the caller. Its x has to come back as the source's
    // x plus 10, and a null buffer is refused with E_INVALIDARG.
    GPoint p{};
    ASSERT_EQ(geometry->GetRecord(&p), S_OK);
    EXPECT_EQ(p.position.x, static_cast<GPoint *>(g.record())->position.x + 10);
    EXPECT_EQ(geometry->GetRecord(nullptr), E_INVALIDARG);
    geometry.reset();
    host->Release();
}

TEST(Adapters, WithoutASourceOnlyIUnknownIsAnswered) {
    com_ptr<IUnknown> alone = create(CLSID_ZGTypeXformedLine);
    // The pointer starts as a non-null value, so the check for null below proves that the failing
    // query cleared it.
    void *out = reinterpret_cast<void *>(1);
    EXPECT_EQ(alone->QueryInterface(IID_IZLineGeometry, &out), E_NOINTERFACE); // no IZMatrixSource
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(query<IUnknown>(alone.get(), IID_IUnknown));
    EXPECT_EQ(alone->QueryInterface(IID_IZGeometry, &out), E_NOINTERFACE);

    geom_holder g = sample(GTypeKind::GLine);
    outer_object *host = placed(*gtype_ids_of(GTypeKind::GLine), g, la_identity());
    com_ptr<IZLineGeometry> geometry;
    ASSERT_EQ(host->QueryInterface(IID_IZLineGeometry, geometry.put_void()), S_OK);
    // The interface already obtained stays valid, since it holds the host and not the source.
    // Calls through it now report E_POINTER, while a new query for it is refused with
    // E_NOINTERFACE.
    host->source.reset(); // the source goes away
    GLine line{};
    EXPECT_EQ(geometry->GetRecord(&line), E_POINTER);
    // Starting from 5 shows that the count is set to zero even when the call fails.
    ULONG count = 5;
    EXPECT_EQ(geometry->GetGeometries(&count, nullptr, GTYPE_GEOMETRIES, nullptr), E_POINTER);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(host->QueryInterface(IID_IZLineGeometry, &out), E_NOINTERFACE);
    geometry.reset();
    host->Release();
}

// Every geometry the source hands out is mapped, not just the first (the entries are the
// array's GeomRef pointers, not memory that follows the first GeomRef).
TEST(Adapters, MapEveryGeometryOfTheSource) {
    auto *host = new outer_object;
    host->matrix_source = true;
    // The new object comes with one reference, which adopt takes over without adding another.
    host->source = com_ptr<IUnknown>::adopt(new two_lines);
    host->placement = la_translation(la_vector(0, 5, 0));
    ASSERT_EQ(host->aggregate(CLSID_ZGTypeXformedLine), S_OK);
    com_ptr<IZLineGeometry> geometry;
    ASSERT_EQ(host->QueryInterface(IID_IZLineGeometry, geometry.put_void()), S_OK);
    GeomRef *refs[2] = {};
    ULONG count = 0;
    ASSERT_EQ(geometry->GetGeometries(&count, refs, GTYPE_GEOMETRIES, nullptr), S_OK);
    ASSERT_EQ(count, 2u);
    for (int i = 0; i < 2; ++i) {
        Point3d start, end;
        int st;
        cl_line_end_points(static_cast<GLine *>(refs[i]->geometry), &start, &end, &st);
        EXPECT_EQ(start.y, 5.0) << i;
        EXPECT_EQ(start.z, double(i)) << i;
        cl_release_provided(refs[i], &st);
    }
    geometry.reset();
    host->Release();
}
