// The converter libraries of an open design file (DgnConverters, dgnxfer.h).
#include "xlate/servers/dgnxfer.h"

#include "xlate/servers/xferconfig.h"

#include <cstring>

namespace {

using InitializeGlobalsFn = int (*)(HMODULE, ConverterBinding *, const char *);
using ResetGlobalsFn = void (*)();
using StartLoggingFn = int (*)(int);
using StopLoggingFn = int (*)();

} // namespace

// Releases what an earlier load bound before filling the binding again, so a repeated call starts
// from nothing. The first library of the binding becomes module_, or null when none was bound. The
// result of load_entity_map goes back unchanged; OpenFile takes 0 as failure.
int DgnConverters::load(const std::string &config, const std::string &directory) {
    release();
    int loaded = ZTranslatorConfig::load_entity_map(config.c_str(), directory, &binding_);
    module_ = binding_.libraryCount > 0 ? binding_.libraries[0] : nullptr;
    return loaded;
}

// False means only that the library has no such entry; the result of the call itself is not passed
// on.
bool DgnConverters::initialize(const std::string &config) {
    auto init = lifecycle<InitializeGlobalsFn>("DGNCONVInitializeGlobals");
    if (!init)
        return false;
    init(module_, &binding_, config.c_str());
    return true;
}

void DgnConverters::release() {
    // The reset entry is called first, while module_ and the binding are still in place.
    if (auto reset = lifecycle<ResetGlobalsFn>("DGNCONVResetGlobals"))
        reset();
    module_ = nullptr;
    ZTranslatorConfig::free_binding(&binding_);
}

ConverterEntry DgnConverters::entry_for(const char *name) const { return xlate_find_entry(binding_.entityMap, name); }

std::string DgnConverters::file_name() const {
    char name[1024] = "";
    if (module_)
        GetModuleFileNameA(module_, name, sizeof name);
    return name;
}

int DgnConverters::start_logging(int fd, const xfer_log *log) const {
    auto start = lifecycle<StartLoggingFn>("DGNCONVStartLogging");
    if (start && start(fd) == 1)
        return XFER_OK;
    // A failure gives two messages: 10 for a missing entry or 35 for a start that did not return
    // 1, then 11 in both cases.
    if (log) {
        std::string module = file_name();
        if (!start)
            log->write(10, "DGNCONVStartLogging", module.c_str());
        else
            log->write(35, module.c_str());
        log->write(11, module.c_str());
    }
    return XFER_FAILED;
}

int DgnConverters::stop_logging() const {
    auto stop = lifecycle<StopLoggingFn>("DGNCONVStopLogging");
    return stop && stop() == 1 ? XFER_OK : XFER_FAILED;
}
