// The engine's log files, the only place the engine and the driver write to: traces and the
// prints of trees, statements and memory go to the trace log "sql.log" (directory QRESQLOUT),
// messages of the engine's own failures to the error log "sqlerr.log" (QRESQLERR). The host's
// standard output and error are never written.
//
//   elog_trace, elog_tracef     the trace log, as a stream and printf-style
//   elog_errorf                 the error log, printf-style
//   elog_set_database           the database whose data directory holds the logs by default
//   elog_reset                  test support: closes both logs, to be opened again from the
//                               configuration of the next write
//
// A log is opened for appending at its first write, at the path the configuration gives (items
// 4 and 5 of conf_get_item), made with mode 0600 when new and never through a symbolic link;
// when it cannot be opened, what is written to it is dropped.
#pragma once

#include <ostream>

std::ostream &elog_trace();
void elog_tracef(const char *format, ...) __attribute__((format(printf, 1, 2)));
void elog_errorf(const char *format, ...) __attribute__((format(printf, 1, 2)));

void elog_set_database(const char *database);
void elog_reset();
