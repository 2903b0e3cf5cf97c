// Files of the Win32 stand-in: CopyFileA.
#include "platform/win32/win32.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// All of count bytes to the descriptor, through interruptions and short writes.
bool write_all(int fd, const char *bytes, ssize_t count) {
    while (count > 0) {
        ssize_t n = write(fd, bytes, static_cast<std::size_t>(count));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        count -= n;
    }
    return true;
}

BOOL fail(DWORD code, int in, int out = -1) {
    if (in >= 0)
        close(in);
    if (out >= 0)
        close(out);
    SetLastError(code);
    return FALSE;
}

} // namespace

BOOL CopyFileA(LPCSTR existing, LPCSTR target, BOOL fail_if_exists) {
    if (!existing || !target)
        return fail(ERROR_INVALID_PARAMETER, -1);
    int in = open(existing, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED, -1);
    struct stat from;
    if (fstat(in, &from) != 0 || !S_ISREG(from.st_mode))
        return fail(ERROR_ACCESS_DENIED, in);
    // Opened without truncating, so that a target that is the source itself is refused before
    // anything of it is lost.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (fail_if_exists ? O_EXCL : 0);
    int out = open(target, flags, from.st_mode & 0777);
    if (out < 0)
        return fail(errno == EEXIST ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED, in);
    struct stat to;
    if (fstat(out, &to) != 0)
        return fail(ERROR_ACCESS_DENIED, in, out);
    if (to.st_dev == from.st_dev && to.st_ino == from.st_ino)
        return fail(ERROR_SHARING_VIOLATION, in, out);
    if (ftruncate(out, 0) != 0)
        return fail(ERROR_ACCESS_DENIED, in, out);
    char buffer[65536];
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(ERROR_READ_FAULT, in, out);
        if (n == 0)
            break;
        if (!write_all(out, buffer, n))
            return fail(ERROR_WRITE_FAULT, in, out);
    }
    close(in);
    if (close(out) != 0) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}
