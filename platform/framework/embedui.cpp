// embedui stand-in: the placement dialog, which shows nothing and answers what a test set.
#include "platform/framework/embedui.h"

#include <atomic>

namespace {

std::atomic<UINT> placement_answer{OLEUI_CANCEL};
std::atomic<int> placement_calls{0};

} // namespace

UINT OleHVUIInsertObject(OLEHVUIPLACEMENT *) {
    ++placement_calls;
    return placement_answer;
}

void embedui_set_placement_answer(UINT answer) { placement_answer = answer; }
int embedui_placement_calls() { return placement_calls; }
