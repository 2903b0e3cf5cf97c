// Transform and range of 100,000 geometry records of mixed kinds (the sixteen 3D kinds in
// turn, with their boundaries, members, profiles and rails).
#include "platform/geomlib/curvelib1.h"
#include "platform/geomlib/tests/samples.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr std::size_t record_count = 100000;

struct Records {
    std::vector<GeomRef> refs;
    Records() {
        refs.reserve(record_count);
        for (std::size_t i = 0; i < record_count; ++i)
            refs.push_back(make_sample(sample_kinds3d[i % sample_kinds3d.size()]));
    }
    ~Records() {
        int st;
        for (GeomRef &r : refs)
            cl_free_geom(&r, &st);
    }
};

Records &records() {
    static Records r;
    return r;
}

// A rotation with a uniform scale and a move, and its inverse, so the records come back.
struct Pair {
    Transform3d forward, back;
    Pair() {
        Transform3d rot, unrot;
        la_rotation(0.3, la_direction(1, 2, 3), &rot);
        la_rotation(-0.3, la_direction(1, 2, 3), &unrot);
        forward = la_compose(la_compose(rot, la_scale(2.0)), la_translation(la_vector(1, -2, 3)));
        back = la_compose(la_compose(la_translation(la_vector(-1, 2, -3)), la_scale(0.5)), unrot);
    }
};

void BM_TransformMixed(benchmark::State &state) {
    Records &r = records();
    Pair t;
    int st = 0;
    for (auto _ : state) {
        for (GeomRef &g : r.refs)
            cl_transform_geom(&g, &t.forward, &st);
        for (GeomRef &g : r.refs)
            cl_transform_geom(&g, &t.back, &st);
        benchmark::DoNotOptimize(st);
    }
    state.SetItemsProcessed(state.iterations() * 2 * r.refs.size());
}
BENCHMARK(BM_TransformMixed)->Unit(benchmark::kMillisecond);

void BM_RangeMixed(benchmark::State &state) {
    Records &r = records();
    Point3d low, high;
    int st = 0;
    for (auto _ : state) {
        for (const GeomRef &g : r.refs) {
            cl_range_geom(&g, &low, &high, &st);
            benchmark::DoNotOptimize(high);
        }
    }
    state.SetItemsProcessed(state.iterations() * r.refs.size());
}
BENCHMARK(BM_RangeMixed)->Unit(benchmark::kMillisecond);

} // namespace
