// The engine's trace and error logs (elog.h).
#include "engine/runtime/elog.h"

#include "engine/runtime/conf.h"

#include <cstdarg>
#include <cstdio>
#include <streambuf>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// One log file: opened at the first write, or known to be unavailable.
class log_file_t {
  public:
    explicit log_file_t(int item) : item_(item) {}

    std::FILE *file() {
        if (!tried_) {
            tried_ = true; // before the configuration is asked, which may itself log
            char path[CONF_PATH_MAX + 1] = {};
            if (conf_get_item(database().c_str(), item_, sizeof path, path) == 0 && path[0])
                file_ = open_for_append(path);
        }
        return file_;
    }

    // The file when it is open; never opens it.
    std::FILE *opened() const { return file_; }

    void close() {
        if (file_)
            std::fclose(file_);
        file_ = nullptr;
        tried_ = false;
    }

    static std::string &database() {
        static auto *name = new std::string; // never destroyed: the driver may log at exit
        return *name;
    }

  private:
    // Appends to the file at path, made with mode 0600 when new; a symbolic link there is not
    // followed (a log directory may be shared), and no child process inherits the file.
    static std::FILE *open_for_append(const char *path) {
        int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return nullptr;
        std::FILE *f = ::fdopen(fd, "a");
        if (!f)
            ::close(fd);
        return f;
    }

    int item_;
    std::FILE *file_ = nullptr;
    bool tried_ = false;
};

log_file_t &trace_log() {
    static auto *log = new log_file_t(4);
    return *log;
}

log_file_t &error_log() {
    static auto *log = new log_file_t(5);
    return *log;
}

// The stream side of the trace log.
class trace_buf_t : public std::streambuf {
  protected:
    int overflow(int c) override {
        if (c != traits_type::eof())
            if (std::FILE *f = trace_log().file())
                std::fputc(c, f);
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char *text, std::streamsize n) override {
        if (std::FILE *f = trace_log().file())
            std::fwrite(text, 1, static_cast<std::size_t>(n), f);
        return n;
    }
    // A flush with nothing written makes no log.
    int sync() override {
        if (std::FILE *f = trace_log().opened())
            std::fflush(f);
        return 0;
    }
};

} // namespace

std::ostream &elog_trace() {
    static auto *buf = new trace_buf_t;
    static auto *stream = new std::ostream(buf);
    return *stream;
}

// Through the stream, so that the prints of one trace keep their order whichever way each
// part is written.
void elog_tracef(const char *format, ...) {
    std::va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        std::string text(static_cast<std::size_t>(n), '\0');
        std::vsnprintf(text.data(), text.size() + 1, format, again);
        elog_trace() << text;
    }
    va_end(again);
}

void elog_errorf(const char *format, ...) {
    std::FILE *f = error_log().file();
    if (!f)
        return;
    std::va_list args;
    va_start(args, format);
    std::vfprintf(f, format, args);
    va_end(args);
    std::fflush(f);
}

void elog_set_database(const char *database) {
    if (log_file_t::database() == (database ? database : ""))
        return;
    log_file_t::database() = database ? database : "";
    elog_reset();
}

void elog_reset() {
    elog_trace().flush();
    trace_log().close();
    error_log().close();
}
