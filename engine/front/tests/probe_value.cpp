// Test support: the stand-in value classes and the trace recorder.
#include "probe_value.h"

#include "engine/runtime/elog.h"
#include "engine/runtime/status.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

// The null state is kept apart from v_, so it is tested first; a null value still holds some
// number, 0 when it came from make_null.
void probe_int_t::print() const {
    if (is_null())
        elog_trace() << "NULL";
    else
        elog_trace() << v_;
}

status_t probe_int_t::get_char(void *buf, int len) const {
    std::snprintf(static_cast<char *>(buf), static_cast<std::size_t>(len), "%d", v_);
    return ST_OK;
}

// With use_new the copy comes from plain new with mode 1, otherwise from the engine heap through
// make.
data_t *probe_int_t::data_dup(bool use_new) const {
    probe_int_t *p = use_new ? new probe_int_t(v_, 1) : make(v_);
    // The constructor clears the null state, so a null source has to be marked again on its copy.
    if (p && is_null())
        p->set_null();
    return p;
}

// Recorders nest as a stack through prev_, so they must end in the reverse order of their
// creation.
trace_log::trace_log() : prev_(current) {
    current = this;
    trace_set_sink({&trace_log::on_err, nullptr});
}

trace_log::~trace_log() {
    current = prev_;
    // The sink stays installed until the outermost recorder ends.
    if (!current)
        trace_set_sink({});
}

void trace_log::on_err(int, const char *tag, const char *text) {
    if (!current)
        return;
    // Both vectors grow together, so one index names the tag and text of the same call.
    current->tags.emplace_back(tag ? tag : "");
    current->texts.emplace_back(text ? text : "");
}

bool trace_log::has_text(const std::string &text) const {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

bool trace_log::has(const std::string &tag) const { return std::find(tags.begin(), tags.end(), tag) != tags.end(); }
