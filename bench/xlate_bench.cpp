// A design file of 100,000 line strings made by ogr2ogr, read and copied by dgnxfer and by GDAL
// in one run; the ratios of the times end the report.
//
//   bm_read_dgnxfer   OpenFile, GetAllGraphics, FreeGraphics, CloseFile (format 0x200, created
//                     by class identifier as a host does)
//   bm_read_gdal      ogr's DGN driver over every feature in python3-gdal (the loop's own time,
//                     without the interpreter's start)
//   bm_copy_dgnxfer   the copy xlate_host makes through 3D records, in this process; logged:1
//                     with the servers' and converters' log going to /dev/null, logged:0 without
//                     a log, so that the two give the log's share of a copy
//   bm_host_read, bm_ogrinfo_read   xlate_host read printing every record, and ogrinfo -al
//                     printing every feature (whole processes, output to /dev/null)
//   bm_host_copy, bm_ogr2ogr_copy   xlate_host copy, and ogr2ogr -f DGN, of the file
#include "xlate/servers/xferiface.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int ELEMENTS = 100000;

// The scratch directory with the design file, made once for every run.
struct source_t {
    source_t() {
        char pattern[] = "/tmp/zor-xlate-bench-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        dir = pattern;
        fs::path json = dir / "lines.geojson";
        std::ofstream out(json);
        out << "{\"type\":\"FeatureCollection\",\"features\":[";
        for (int i = 0; i < ELEMENTS; ++i) {
            double x = i % 1000, y = i / 1000;
            out << (i ? "," : "") << "{\"type\":\"Feature\",\"properties\":{\"Level\":" << i % 63 + 1
                << "},\"geometry\":{\"type\":\"LineString\",\"coordinates\":[[" << x << "," << y << ",0],[" << x + 0.5
                << "," << y << ",1],[" << x + 0.5 << "," << y + 0.5 << ",2]]}}";
        }
        out << "]}";
        out.close();
        path = (dir / "lines.dgn").string();
        std::string command = "ogr2ogr -f DGN -dsco 3D=YES '" + path + "' '" + json.string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0 || !fs::exists(path))
            path.clear();
    }
    ~source_t() {
        if (!dir.empty())
            fs::remove_all(dir);
    }
    fs::path dir;
    std::string path;
};

source_t &source() {
    static source_t s;
    return s;
}

void bm_read_dgnxfer(benchmark::State &state) {
    if (source().path.empty()) {
        state.SkipWithError("ogr2ogr made no design file");
        return;
    }
    com_ptr<IZReadData> reader;
    CoCreateInstance(CLSID_ZReadDgn, nullptr, CLSCTX_INPROC_SERVER, IID_IZReadData, reader.put_void());
    if (!reader || reader->SetConfigurationFile(XLATE_DIR "/DGNGT3D.INI") != 1) {
        state.SkipWithError("no design-file reader");
        return;
    }
    for (auto _ : state) {
        int count = 0;
        void **records = nullptr;
        if (reader->OpenFile(source().path.c_str()) != XFER_OK ||
            reader->GetAllGraphics(XFER_FORMAT_GT3D, &count, &records) != XFER_OK || count != ELEMENTS) {
            state.SkipWithError("the reader did not hand out every record");
            return;
        }
        reader->FreeGraphics(XFER_FORMAT_GT3D, count, records);
        reader->FreeData(records);
        reader->CloseFile();
    }
    state.SetItemsProcessed(state.iterations() * ELEMENTS);
}

// Runs the feature loop in python3-gdal and reads the seconds it took.
double gdal_pass(const std::string &path) {
    // Debian's interpreter, whose packages hold the GDAL bindings.
    std::string command = "/usr/bin/python3 -c '"
                          "import sys, time\n"
                          "from osgeo import ogr\n"
                          "ds = ogr.Open(sys.argv[1]); layer = ds.GetLayer(0)\n"
                          "start = time.perf_counter(); n = 0\n"
                          "for f in layer:\n"
                          "    g = f.GetGeometryRef(); n += g.GetPointCount() if g else 0\n"
                          "print(time.perf_counter() - start, layer.GetFeatureCount())\n"
                          "' '" +
                          path + "' 2>/dev/null";
    std::FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    double seconds = -1;
    long features = 0;
    if (std::fscanf(pipe, "%lf %ld", &seconds, &features) != 2 || features < ELEMENTS)
        seconds = -1;
    pclose(pipe);
    return seconds;
}

void bm_read_gdal(benchmark::State &state) {
    if (source().path.empty()) {
        state.SkipWithError("ogr2ogr made no design file");
        return;
    }
    for (auto _ : state) {
        double seconds = gdal_pass(source().path);
        if (seconds < 0) {
            state.SkipWithError("python3-gdal did not read the file");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * ELEMENTS);
}

// Copies the file through 3D records as xlate_host does (everything read before the writer
// opens); logging to the descriptor when it is not -1. False when a step failed.
bool copy_once(const std::string &out, int log) {
    com_ptr<IZReadData> reader;
    com_ptr<IZWriteData> writer;
    CoCreateInstance(CLSID_ZReadDgn, nullptr, CLSCTX_INPROC_SERVER, IID_IZReadData, reader.put_void());
    CoCreateInstance(CLSID_ZWriteDgn, nullptr, CLSCTX_INPROC_SERVER, IID_IZWriteData, writer.put_void());
    if (!reader || !writer || reader->SetConfigurationFile(XLATE_DIR "/DGNGT3D.INI") != 1 ||
        writer->SetConfigurationFile(XLATE_DIR "/GT3DDGN.INI") != 1)
        return false;
    if (log != -1)
        reader->StartLogging(log), writer->StartLogging(log);
    if (reader->OpenFile(source().path.c_str()) != XFER_OK)
        return false;
    void *global = nullptr;
    int count = 0;
    void **records = nullptr;
    bool done = reader->GetGlobalData(XFER_FORMAT_GT3D, &global) == XFER_OK &&
                reader->GetAllGraphics(XFER_FORMAT_GT3D, &count, &records) == XFER_OK && count == ELEMENTS &&
                writer->OpenFile(out.c_str(), 0, nullptr) == XFER_OK &&
                writer->PutGlobalData(XFER_FORMAT_GT3D, static_cast<const GlobalDataRecord *>(global), reader.get()) ==
                    XFER_OK &&
                writer->PutGraphics(XFER_FORMAT_GT3D, count, records, reader.get(), 0) == XFER_OK;
    reader->FreeData(global);
    reader->FreeGraphics(XFER_FORMAT_GT3D, count, records);
    reader->FreeData(records);
    done = writer->CloseFile() == 1 && done;
    writer->StopLogging();
    reader->StopLogging();
    reader->CloseFile();
    return done;
}

void bm_copy_dgnxfer(benchmark::State &state) {
    if (source().path.empty()) {
        state.SkipWithError("ogr2ogr made no design file");
        return;
    }
    int log = state.range(0) ? open("/dev/null", O_WRONLY) : -1;
    std::string out = (source().dir / "copy.dgn").string();
    for (auto _ : state)
        if (!copy_once(out, log)) {
            state.SkipWithError("the copy failed");
            break;
        }
    if (log != -1)
        close(log);
    state.SetItemsProcessed(state.iterations() * ELEMENTS);
}

// The seconds a shell command takes, or -1 when it fails.
double command_seconds(const std::string &command) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A whole process per iteration, timed by hand; the command's %1 is the design file, %2 an
// output beside it (removed first).
void run_command(benchmark::State &state, const std::string &command) {
    if (source().path.empty()) {
        state.SkipWithError("ogr2ogr made no design file");
        return;
    }
    std::string out = (source().dir / "out.dgn").string();
    std::string line = command;
    for (auto [mark, with] : {std::pair<std::string, std::string>{"%1", source().path}, {"%2", out}})
        for (std::size_t at; (at = line.find(mark)) != std::string::npos;)
            line.replace(at, 2, "'" + with + "'");
    for (auto _ : state) {
        fs::remove(out);
        double seconds = command_seconds(line + " >/dev/null 2>&1");
        if (seconds < 0) {
            state.SkipWithError(("failed: " + line).c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * ELEMENTS);
}

void bm_host_read(benchmark::State &state) { run_command(state, XLATE_DIR "/xlate_host read %1"); }
void bm_ogrinfo_read(benchmark::State &state) { run_command(state, "ogrinfo -al %1"); }
void bm_host_copy(benchmark::State &state) { run_command(state, XLATE_DIR "/xlate_host copy %1 %2"); }
void bm_ogr2ogr_copy(benchmark::State &state) { run_command(state, "ogr2ogr -f DGN -dsco 3D=YES %2 %1"); }

// The console report, and the ratios of the times at its end.
class ratio_reporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        // With repetitions, the medians; the copies in this process by their CPU time, which a
        // busy machine disturbs less.
        for (const Run &run : runs)
            if (!run.error_occurred && (run.run_type != Run::RT_Aggregate || run.aggregate_name == "median"))
                seconds_[run.run_name.str()] = run.run_name.function_name == "bm_copy_dgnxfer"
                                                   ? run.GetAdjustedCPUTime()
                                                   : run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        ratio("dgnxfer / GDAL read time", "bm_read_dgnxfer", "bm_read_gdal");
        ratio("xlate_host read / ogrinfo -al time", "bm_host_read", "bm_ogrinfo_read");
        ratio("xlate_host copy / ogr2ogr -f DGN time", "bm_host_copy", "bm_ogr2ogr_copy");
        double logged = time_of("bm_copy_dgnxfer/logged:1"), quiet = time_of("bm_copy_dgnxfer/logged:0");
        if (logged > 0 && quiet > 0)
            std::printf("the log's share of a copy: %.1f%% (%.1f ms logged, %.1f ms without a log)\n",
                        100 * (logged - quiet) / logged, logged, quiet);
    }

  private:
    double time_of(const std::string &prefix) const {
        for (const auto &[name, time] : seconds_)
            if (name.rfind(prefix, 0) == 0)
                return time;
        return 0;
    }
    void ratio(const char *what, const char *ours, const char *theirs) const {
        double a = time_of(ours), b = time_of(theirs);
        if (a > 0 && b > 0)
            std::printf("%s: %.2f (%.1f ms against %.1f ms for %d elements)\n", what, a / b, a, b, ELEMENTS);
    }

    std::map<std::string, double> seconds_;
};

} // namespace

BENCHMARK(bm_read_dgnxfer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(bm_read_gdal)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(bm_copy_dgnxfer)->ArgName("logged")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(bm_host_read)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(bm_ogrinfo_read)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(bm_host_copy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(bm_ogr2ogr_copy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
