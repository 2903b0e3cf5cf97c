// Test support: small value classes standing in for the SQL value classes, and a trace
// recorder.
#pragma once

#include "engine/runtime/values/data.h"

#include <string>
#include <vector>

// An integer value that counts its live instances.
class probe_int_t : public data_t {
  public:
    probe_int_t(int v, int mode) : data_t(DT_INTEGER, mode), v_(v) {
        clear_null();
        ++live;
    }
    ~probe_int_t() override { --live; }
    // A value on the current engine heap.
    static probe_int_t *make(int v) { return new (on_heap) probe_int_t(v, 2); }
    static probe_int_t *make_null() {
        probe_int_t *p = make(0);
        p->set_null();
        return p;
    }

    void print() const override;
    std::int16_t precision() const override { return 10; }
    std::int16_t scale() const override { return 0; }
    std::int16_t data_max_hostsize() const override { return 4; }
    std::int16_t data_hostsize() const override { return 4; }
    status_t get_char(void *buf, int len) const override;
    data_t *data_dup(bool use_new) const override;

    int v_;
    static inline int live = 0;
};

// Records every err_trace call while it lives.
class trace_log {
  public:
    trace_log();
    ~trace_log();
    bool has(const std::string &tag) const;
    // Whether some call passed this text.
    bool has_text(const std::string &text) const;
    std::vector<std::string> tags;
    std::vector<std::string> texts;

  private:
    static void on_err(int, const char *tag, const char *);
    static inline trace_log *current = nullptr;
    trace_log *prev_;
};
