// Test and benchmark support: one representative geometry of every kind, and a counter of the
// live heap bytes that the sanitizer build reports.
//
//   sample_kinds3d, sample_kinds2d   the sixteen 3D kinds and the eight 2D kinds
//   make_sample                      a new geometry of the kind (blocks from c2d_alloc), with
//                                    boundaries, members, profiles and rails where it has them
//   sample_line, sample_arc, ...     single records for building larger cases
//   live_bytes                       heap bytes in use (sanitizer builds), else -1
#pragma once

#include "platform/geomlib/curvelib1.h"
#include "platform/geomlib/curvelib2d1.h"

#include <cstddef>
#include <vector>

extern const std::vector<GTypeKind> sample_kinds3d;
extern const std::vector<GTypeKind> sample_kinds2d;

// The caller releases it with cl_free_geom (3D) or c2d_free_geom (2D).
GeomRef make_sample(GTypeKind kind);

// GeomRef blocks of single curves.
GeomRef sample_line(Point3d a, Point3d b);
GeomRef sample_arc(Point3d center, Point3d major, double start, double end);
GeomRef sample_ellipse(Point3d center, Point3d major, double ratio);
GeomRef sample_linestring(const std::vector<Point3d> &points);
// A closed complex string made of the given members (their blocks move into it).
GComplexString sample_chain(const std::vector<GeomRef> &members);

long long live_bytes();
