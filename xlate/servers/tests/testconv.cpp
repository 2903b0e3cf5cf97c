// A converter library for the design-file reader's tests: its five lifecycle exports record
// their calls, and DGNCONVProcessYourself answers by element type as a faulty converter might:
// TELV_LINE gives three slots with a null one between two points, TELV_SHAPE answers without
// touching the count and array, every other type gives nothing.
#include "geom/gtypefree/gtype.h"
#include "platform/dgnfile/dgnfile.h"
#include "platform/win32/win32.h"

#include <cstring>

#define TESTCONV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Calls {
    int initialized = 0, reset = 0, started = 0, stopped = 0, processed = 0;
    int fd = -1;
} calls;

int start_answer = 1;

GType *point_record(const TelvElement *e) {
    GType *r = gtype_new(GTypeKind::GPoint, c2d_alloc(sizeof(GPoint)));
    r->level = telv_level(e);
    return r;
}

} // namespace

TESTCONV_EXPORT int DGNCONVInitializeGlobals(HMODULE, void *, const char *) {
    ++calls.initialized;
    return 1;
}

TESTCONV_EXPORT int DGNCONVProcessYourself(void *input, void *, const char *name, int *count, void *array) {
    ++calls.processed;
    auto *e = static_cast<TelvElement *>(input);
    auto *out = static_cast<GType ***>(array);
    if (std::strcmp(name, "TELV_LINE") == 0) {
        *count = 3;
        *out = new GType *[3] { point_record(e), nullptr, point_record(e) };
        return 1;
    }
    if (std::strcmp(name, "TELV_SHAPE") == 0)
        return 1; // count and array left as they were
    *count = 0;
    return 0;
}

TESTCONV_EXPORT void DGNCONVResetGlobals() { ++calls.reset; }

TESTCONV_EXPORT int DGNCONVStartLogging(int fd) {
    ++calls.started;
    calls.fd = fd;
    return start_answer;
}

TESTCONV_EXPORT int DGNCONVStopLogging() {
    ++calls.stopped;
    calls.fd = -1;
    return 1;
}

// The calls so far, in the order initialized, reset, started, stopped, processed, fd.
TESTCONV_EXPORT void TestConvCalls(int out[6]) {
    const int values[6] = {calls.initialized, calls.reset, calls.started, calls.stopped, calls.processed, calls.fd};
    std::memcpy(out, values, sizeof values);
}

// What DGNCONVStartLogging answers from now on.
TESTCONV_EXPORT void TestConvStartAnswer(int answer) { start_answer = answer; }
