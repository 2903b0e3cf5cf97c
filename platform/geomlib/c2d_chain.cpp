// curvelib2d1: the chaining verdict over curves' end points.
#include "platform/geomlib/curvelib2d1.h"

namespace {

bool meet(const Point2d &a, const Point2d &b) {
    double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy <= la_tolerance() * la_tolerance();
}

} // namespace

void c2d_chain_curves(int count, const C2dEndPoints *records, int *verdict, int *order, int *at_head, int *used,
                      int *closed, int *error) {
    if (!error)
        return;
    if (count < 1 || !records || !verdict || !order || !at_head || !used || !closed) {
        *error = CL_BAD_ARGUMENT;
        return;
    }
    for (int i = 0; i < count; ++i)
        order[i] = at_head[i] = used[i] = closed[i] = 0;
    // The path grows from record 0 at either end; when no record left meets an end of what
    // is built, it is broken.
    used[0] = 1;
    Point2d head = records[0].start, tail = records[0].end;
    int placed = 1;
    for (; placed < count; ++placed) {
        int found = -1;
        for (int r = 0; r < count && found < 0; ++r) {
            if (used[r])
                continue;
            const C2dEndPoints &c = records[r];
            if (meet(tail, c.start) || meet(tail, c.end)) {
                tail = meet(tail, c.start) ? c.end : c.start;
                found = r;
            } else if (meet(head, c.start) || meet(head, c.end)) {
                head = meet(head, c.start) ? c.end : c.start;
                at_head[placed] = 1;
                found = r;
            }
        }
        if (found < 0)
            break;
        used[found] = 1;
        order[placed] = found;
    }
    *verdict = placed == count ? 1 : 0;
    closed[0] = placed == count && meet(head, tail) ? 1 : 0;
    *error = CL_OK;
}
