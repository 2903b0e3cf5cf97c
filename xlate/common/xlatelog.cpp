// Numbered messages of the translators (xlatelog.h).
#include "xlate/common/xlatelog.h"

#include "platform/framework/msgtext.h"

#include <cstring>

int xlate_write_message(HINSTANCE resources, int fd, int id, va_list args) {
    if (!resources || fd == -1)
        return 0;
    GUserText text;
    if (!text.FormatStringWithVargs(resources, static_cast<UINT>(id), args))
        return 0;
    const char *bytes = text;
    _write(fd, bytes, static_cast<unsigned>(std::strlen(bytes)));
    return 1;
}
