// Loading a document: the executor tests' generated objects (the first 80,000) written to a
// .vtd file, loaded by our framework stand-in and by Python's json.load in one run, and the peak
// memory of a fresh process that only loads it, against the file's size. The main prints both,
// for the classes before the objects and again for the objects before the classes.
//
//   load_seconds   the best of a few loads of the file in this process
//   python_seconds the best of as many json.load calls of the same file (python3)
//   peak_after     this program run again as "--peak FILE": VmHWM before and after one load
#include "engine/exec/tests/items.h"
#include "platform/framework/vtd.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int LOADED_OBJECTS = 80000;
constexpr int RUNS = 5;

// The process's VmHWM (peak resident memory) in kB, from /proc/self/status.
long peak_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// The child's part: one load, then the peak before and after it.
int report_peak(const char *path) {
    long before = peak_kb();
    IUnknown *document = nullptr;
    std::string message;
    if (FAILED(zfw_load_document(path, &document, &message))) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    std::printf("%ld %ld\n", before, peak_kb());
    document->Release();
    return 0;
}

double load_seconds(const std::string &path) {
    double best = 1e9;
    for (int i = 0; i < RUNS; ++i) {
        IUnknown *document = nullptr;
        std::string message;
        auto start = std::chrono::steady_clock::now();
        HRESULT hr = zfw_load_document(path.c_str(), &document, &message);
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (FAILED(hr)) {
            std::fprintf(stderr, "%s\n", message.c_str());
            std::exit(1);
        }
        document->Release();
        best = std::min(best, took);
    }
    return best;
}

// The output of a command run through the shell ("" when it cannot run).
std::string output_of(const std::string &command) {
    std::string text;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        pclose(pipe);
    }
    return text;
}

double python_seconds(const std::string &path) {
    std::string script = "import json, sys, time\n"
                         "best = 1e9\n"
                         "for _ in range(" +
                         std::to_string(RUNS) +
                         "):\n"
                         "    start = time.perf_counter()\n"
                         "    with open(sys.argv[1], 'rb') as f: json.load(f)\n"
                         "    best = min(best, time.perf_counter() - start)\n"
                         "print(best)\n";
    std::string text = output_of("python3 -c \"" + script + "\" '" + path + "'");
    return text.empty() ? -1 : std::strtod(text.c_str(), nullptr);
}

// This program run again with "--peak path": the peaks before and after its load, in kB.
bool child_peaks(const std::string &path, long *before, long *after) {
    std::string out = std::filesystem::temp_directory_path() / ("vtd_bench_peak_" + std::to_string(getpid()));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string self = std::filesystem::read_symlink("/proc/self/exe");
    char *args[] = {self.data(), const_cast<char *>("--peak"), const_cast<char *>(path.c_str()), nullptr};
    pid_t child = 0;
    int status = 0;
    bool ran = posix_spawn(&child, self.c_str(), &actions, nullptr, args, environ) == 0 &&
               waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream result(out);
    ran = ran && (result >> *before >> *after);
    std::filesystem::remove(out);
    return ran;
}

// The document with its "objects" before its "classes".
std::string objects_first(const std::string &document) {
    std::size_t classes = document.find("\"classes\""), objects = document.find(", \"objects\"");
    std::size_t end = document.rfind('}');
    return "{ " + document.substr(objects + 2, end - objects - 2) + ", " + document.substr(classes, objects - classes) +
           " }";
}

// Both measures of the document in the file at path.
void measure(const std::string &path, const char *order) {
    double size_mb = static_cast<double>(std::filesystem::file_size(path)) / (1024 * 1024);
    double ours = load_seconds(path), python = python_seconds(path);
    std::printf("load of %d objects (%.1f MiB, %s): zfw_load_document %.3f s, python3 json.load %.3f s, ratio %.2f\n",
                LOADED_OBJECTS, size_mb, order, ours, python, python > 0 ? ours / python : 0.0);
    long before = 0, after = 0;
    if (child_peaks(path, &before, &after))
        std::printf("peak memory of a process that loads it: %.1f MiB (%.1f before the load), %.2f times the "
                    "file's size\n",
                    after / 1024.0, before / 1024.0, after / 1024.0 / size_mb);
    else
        std::printf("peak memory: the loading process failed\n");
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::string(argv[1]) == "--peak")
        return report_peak(argv[2]);
    std::vector<item_t> items = generated_items();
    items.resize(LOADED_OBJECTS);
    std::string path = std::filesystem::temp_directory_path() / ("vtd_bench_" + std::to_string(getpid()) + ".vtd");
    const std::string document = document_of(items);
    items.clear();
    std::ofstream(path) << document;
    measure(path, "classes first");
    std::ofstream(path, std::ios::trunc) << objects_first(document);
    measure(path, "objects first");
    std::filesystem::remove(path);
    return 0;
}
