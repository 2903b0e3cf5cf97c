// Status lines, the error-text registry, the message file provider and the trace hooks.
#include "engine/runtime/status.h"

#include "engine/runtime/conf.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/numtext.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char *const module_names[] = {"TPL", "INDEX", "PTPL",  "LCK",  "LOG",  "CACHE", "SEG", "FILE", "DSL",
                                    "EM",  "SHM",   "TRANS", "UUID", "DTM",  "SSM",   "PSR", "OPT",  "XEC",
                                    "DDM", "AUTH",  "SHD",   "VM",   "COMM", "SNAP",  "SM",  "COST"};
constexpr int module_count = sizeof module_names / sizeof module_names[0];

errtxt_provider_t providers[ERRTXT_SLOTS];
FILE *message_file;
trace_sink_t sink;
void (*abort_callback)();

int code_slot(int code) { return code / -10000; }

} // namespace

const char *status_module_name(int code) {
    int m = (code < 0 ? -code : code) / 100;
    return m < module_count ? module_names[m] : "QREUTIL";
}

void status_t::status_line() const {
    if (code == 0)
        return;
    char line[160];
    std::snprintf(line, sizeof line, ":\t%s - %s error %d errno %d\n", code < 0 ? "ERROR - " : "STATUS - ",
                  status_module_name(code), (code < 0 ? -code : code) / 100, errno);
    trace_out(0, line);
    trace_flush();
}

const char *status_t::status_report(int module, const char *tag, const char *text) const {
    status_line();
    err_trace(module, tag, text);
    return text;
}

int errtxt_register(int slot, const char *, errtxt_provider_t provider) {
    if (slot < 0 || slot >= ERRTXT_SLOTS)
        return -1;
    providers[slot] = provider;
    return 0;
}

int errtxt_get(int code, int length, char *out) {
    int slot = code_slot(code);
    if (slot < 0 || slot >= ERRTXT_SLOTS || !providers[slot] || length <= 0)
        return -1;
    std::vector<char> work(static_cast<std::size_t>(length) + 32, 0);
    if (providers[slot](code, length, work.data()) != 0)
        std::snprintf(work.data(), work.size(), "Unknown error %d", code);
    work[static_cast<std::size_t>(length) - 1] = 0;
    std::strcpy(out, work.data());
    return 0;
}

int errmsg_lookup(int code, int length, char *out) {
    if (code == 0 || code == 100) {
        if (length > 0)
            out[0] = 0;
        return 0;
    }
    if (!message_file) {
        char path[256];
        if (conf_get_item("", 33, sizeof path, path) != 0)
            return -1;
        message_file = std::fopen(path, "r");
        if (!message_file)
            return -1;
    }
    std::rewind(message_file);
    char line[256];
    const int wanted = code < 0 ? -code : code;
    while (std::fgets(line, sizeof line, message_file)) {
        if (line[0] == '#' || line[0] == '\n' || line[0] == 0)
            continue;
        std::size_t n = std::strlen(line);
        while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
            line[--n] = 0;
        char *p = line + std::strspn(line, " \t");
        char *rest = p + std::strcspn(p, " \t");
        int got = str_to_long(p);
        if ((got < 0 ? -got : got) != wanted)
            continue;
        rest += std::strspn(rest, " \t");
        int len = static_cast<int>(std::strlen(rest));
        if (len == 0 || len >= length)
            return -1;
        std::memcpy(out, rest, static_cast<std::size_t>(len) + 1);
        return 0;
    }
    return -1;
}

void errtxt_reset() {
    for (auto &p : providers)
        p = nullptr;
    if (message_file)
        std::fclose(message_file);
    message_file = nullptr;
}

void sqlca_init(SQLCA *ca) {
    std::memcpy(ca->sqlcaid, "SQLCA", 6);
    ca->sqlcode = 0;
    ca->sqlerrml = 0;
    ca->sqlerrmc[0] = 0;
    for (int i = 0; i < 8; ++i) {
        ca->sqlerrp[i] = 0;
        ca->sqlerrd[i] = 0;
        ca->sqlext[i] = 0;
        ca->sqlwarn[i] = ' ';
    }
}

int ssm_internal_depth = 0;

void err_trace(int module, const char *tag, const char *text, ...) {
    if (sink.on_err)
        sink.on_err(module, tag, text);
}

void err_trace2(const char *tag, int, const char *text) {
    if (sink.on_err)
        sink.on_err(MOD_NONE, tag, text);
}

void err_invariant_abort(int module, const char *tag, const char *text) {
    err_trace(module, tag, text);
    elog_errorf("invariant: %s: %s\n", tag ? tag : "", text ? text : "");
    std::abort();
}

int trace_out(int level, const char *text) {
    if (sink.on_out)
        sink.on_out(level, text);
    return 0;
}

bool trace_out_wanted() { return sink.on_out != nullptr; }

void *trace_flush() { return nullptr; }

void set_abort_callback(void (*callback)()) { abort_callback = callback; }

trace_sink_t trace_set_sink(trace_sink_t s) {
    trace_sink_t old = sink;
    sink = s;
    return old;
}
