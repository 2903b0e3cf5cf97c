// The design-file server's message log (xferlog.h).
#include "xlate/servers/xferlog.h"

#include "platform/framework/localekit.h"
#include "xlate/common/xlatelog.h"

#include <cstdarg>

bool xfer_log::attach() {
    detach();
    static int anchor;
    resources_ = AttachLocaleResDLL(win32_module_of(&anchor), "dgnxfer.drx", 3, 0, 0);
    return resources_ != nullptr;
}

void xfer_log::detach() {
    if (resources_) {
        xlate_forget_resources(resources_);
        FreeLibrary(resources_);
    }
    resources_ = nullptr;
}

void xfer_log::write(int id, ...) const {
    if (!enabled_)
        return;
    va_list args;
    va_start(args, id);
    xlate_write_message(resources_, fd_, id, args);
    va_end(args);
}

void xfer_log::stop() {
    flush();
    fd_ = -1;
    enabled_ = false;
}

void xfer_log::flush() { xlate_flush_log(); }
