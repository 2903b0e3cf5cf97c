// The hook points of requests and long row loops.
//
//   cm_hook_t           a hook object: asked before and after each request and inside the long
//                       row loops of the executor
//   cm_hook             the process-wide hook object; none is installed in this system
//   cm_hook_before_rq   before a request; non-zero ends it with that answer
//   cm_hook_after_rq    after a request; non-zero replaces its answer
//   cm_hook_poll        inside a long row loop; non-zero stops the loop with that status
//
// Without an installed object every hook answers 0.
#pragma once

#include "engine/runtime/status.h"

class cm_hook_t {
  public:
    virtual ~cm_hook_t() = default;
    virtual status_t before_rq(int request) = 0;
    virtual status_t after_rq(int request, status_t answer) = 0;
    virtual status_t poll() = 0;
};

extern cm_hook_t *cm_hook;

status_t cm_hook_before_rq(int request);
status_t cm_hook_after_rq(int request, status_t answer);
status_t cm_hook_poll();
