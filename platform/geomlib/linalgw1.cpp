// linalgw1 (linalgw1.h): an XFORM as a 4x4 matrix.
#include "platform/geomlib/linalgw1.h"

#include <atomic>

namespace {

std::atomic<unsigned long> matrices{0};

} // namespace

Matrix4d lw_matrix_from_xform(const XFORM &xform) {
    ++matrices;
    return {
        {{xform.eM11, xform.eM12, 0, xform.eDx}, {xform.eM21, xform.eM22, 0, xform.eDy}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

unsigned long lw_test_matrices() { return matrices; }
