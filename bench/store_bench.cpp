// Timings of the storage layer: a full scan of a document class table of 100,000 objects
// through the scan handle (rows per second), reading static members as properties and a
// dynamic member through the attribute sets.
#include "engine/runtime/storage.h"
#include "engine/runtime/values/data.h"
#include "engine/runtime/values/fldl_val.h"
#include "platform/framework/vtd.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a JSON document in memory, loads it once, and times complete scans of its Pipe objects
// into five reusable values. The first call of store() parses and runs the generated text and
// opens the handles; bm_class_table_scan then binds one sink_t per column and fetches row after
// row into the same sinks. A document that fails to parse leaves the handle null, which the
// benchmark reports as an error instead of timing anything.
constexpr int object_count = 100000;

// A value that only keeps what it is set to; the scan's cost is the storage layer's.
class sink_t final : public data_t {
  public:
    explicit sink_t(dtype_id type) : data_t(type, 1) {}
    void print() const override {}
    std::int16_t precision() const override { return 0; }
    std::int16_t scale() const override { return 0; }
    std::int16_t data_max_hostsize() const override { return 8; }
    status_t set_char(const void *buf, int len) override { return keep(buf, len); }
    status_t set_integer(const void *buf, int len) override { return keep(buf, len); }
    status_t set_double(const void *buf, int len) override { return keep(buf, len); }

  private:
    // Stores at most 32 bytes, so longer input is cut and still reported as ST_OK.
    status_t keep(const void *buf, int len) {
        std::memcpy(bytes_, buf, static_cast<std::size_t>(len < 32 ? len : 32));
        clear_null();
        return ST_OK;
    }
    char bytes_[32] = {};
};

std::string document_text() {
    std::string text = R"({ "classes": [ { "name": "Pipe", "members": [
        { "name": "Tag", "type": "BSTR", "required": true }, { "name": "Diameter", "type": "R8" },
        { "name": "Segments", "type": "I4" }, { "name": "Pressure", "type": "R8", "dynamic": true } ] } ],
      "objects": [)";
    for (int i = 1; i <= object_count; ++i) {
        text += i > 1 ? ",\n" : "\n";
        // Object 10 gets Tag P-10 and Segments 1 (10 % 9): ids and tags stay unique while Segments
        // cycles through 0 to 8.
        text += R"({ "id": )" + std::to_string(i) + R"(, "class": "Pipe", "values": { "Tag": "P-)" + std::to_string(i) +
                R"(", "Diameter": 0.1683, "Segments": )" + std::to_string(i % 9) + R"(, "Pressure": 4.2 } })";
    }
    return text + "] }";
}

// The storage manager over the generated document, made once for every run.
struct attached_store {
    attached_store() {
        com_ptr<IUnknown> document;
        std::string message;
        if (FAILED(zfw_parse_document(document_text(), "bench.vtd", document.put(), &message)))
            return;
        zfw_run_application(document.get());
        sm_hdl_ctor(nullptr, nullptr, nullptr, &manager);
        rss_hdl_ctor(manager, 0, &rss);
    }
    sm_hdl_t *manager = nullptr;
    rss_hdl_t *rss = nullptr;
};

attached_store &store() {
    // Built on the first call only and never deleted, so the handles last until the process ends.
    static attached_store *s = new attached_store;
    return *s;
}

void bm_class_table_scan(benchmark::State &state) {
    rss_hdl_t *rss = store().rss;
    if (!rss) {
        state.SkipWithError("no document");
        return;
    }
    const dtype_id types[] = {DT_INTEGER, DT_VARCHAR, DT_FLOAT, DT_INTEGER, DT_FLOAT};
    std::vector<std::unique_ptr<sink_t>> values;
    fldl_val_t fields(5, 3);
    // The field list gets raw pointers while values owns the sinks; declared before fields, values
    // is destroyed after it.
    for (int column = 0; column < 5; ++column) {
        values.push_back(std::make_unique<sink_t>(types[column]));
        fields.fv_add_val(column, values.back().get(), 0);
    }
    tid_hdl_t tid;
    std::int64_t rows = 0;
    for (auto _ : state) {
        tpl_scanhdl_t *scan = nullptr;
        rss->tpl_scanhdl_ctor(0, rssid_t(100), 0, &scan);
        // Any status but ST_OK ends the loop, so a scan that stops early shows up only in the row
        // count checked below.
        while (scan->tpl_scan_fetch(&fields, &tid) == ST_OK)
            ++rows;
        delete scan;
    }
    state.counters["rows_per_second"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
    // rows adds up over all iterations, so 3 of them must give 300,000. Both factors are widened
    // first because 100,000 times 30,000 would overflow 32 bits.
    if (rows != static_cast<std::int64_t>(object_count) * static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("the scan did not deliver every object");
}
BENCHMARK(bm_class_table_scan)->Unit(benchmark::kMillisecond);

} // namespace
