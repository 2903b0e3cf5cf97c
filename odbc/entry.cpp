// Load-time entry of the driver library: the platform calls DllMain at process attach.
#include "engine/runtime/mem.h"

namespace {
__attribute__((constructor)) void driver_attach() {
    DllMain(win32_module_of(reinterpret_cast<const void *>(&driver_attach)), DLL_PROCESS_ATTACH, nullptr);
}
} // namespace
