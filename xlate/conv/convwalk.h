// The converters' shared routines: the next element of the input converted, the members of a
// complex element or cell gathered, knot vectors, tolerance compares, repeated points, pole
// rows and nets closed for periodic B-splines, and the class names of record kinds.
//
//   conv_next_element              reads and converts one element
//   conv_gather_complex_members    the records of a complex element's members
//   conv_gather_cell_members       the records of a cell's components
//   conv_gather_surf_members       the records of a SURF's members
//   conv_cell_member_words         the words one member takes in its cell's description
//   conv_uniform_knots, conv_stored_knots   knot vectors of order + poles values
//   conv_within_library_tolerance, conv_within_tolerance, conv_points_within_tolerance
//   conv_remove_repeated_points, conv_remove_repeated_points_2d
//   conv_close_pole_row, conv_close_pole_net   periodic closure of poles and weights
//   conv_kind_class_name           "GLine" and the like
#pragma once

#include "geom/gtypefree/gtype.h"
#include "platform/dgnfile/dgnfile.h"

#include <string>

// Record formats: the 2D records (GType2d) and the 3D records (GType).
constexpr int CONV_FORMAT_2D = 0x100;
constexpr int CONV_FORMAT_3D = 0x200;

// Statuses of the element walk.
enum : int { CONV_CONVERTED = 0, CONV_NOT_CONVERTED = 1, CONV_END = 3, CONV_READ_ERROR = 4, CONV_UNEXPECTED_END = 5 };

// Reads the next element of the input into the buffer (mode 0) and converts it through
// DGNCONVProcessYourself with its type name. CONV_CONVERTED with the converter's count and
// array (new[]; the caller owns both), CONV_NOT_CONVERTED, or the reading status; the outputs
// are cleared first and hold nothing unless converted.
int conv_next_element(TelvElement *buffer, void *transform, int *count, GType ***records);

// Converts the next `members` elements of the input and gathers their records; a B-spline
// curve header counts for its pole, knot and weight elements too. Stops at a member that does
// not convert (CONV_NOT_CONVERTED) or at the end of the file, handing back what it gathered;
// a read error frees it (with the free routine of the record format) and answers
// CONV_READ_ERROR with nothing.
int conv_gather_complex_members(int format, void *transform, int members, int *count, GType ***records);
// The same for a SURF's members (counted as a complex element's), passing over those that
// give no records and counting them in *skipped.
int conv_gather_surf_members(int format, void *transform, int members, int *count, GType ***records, int *skipped);
// The same for a cell's components, counted in words of the description until `words` are
// consumed; components that do not convert are passed over.
int conv_gather_cell_members(int format, void *transform, int words, int *count, GType ***records);
// Words a component takes in a cell's description, by its type: cell library entries their
// word at 1548 + 19, complex headers their description length + 19, B-spline headers theirs
// + 20, every other element its own words (words to follow + 2).
int conv_cell_member_words(const TelvElement *member);

// Knot vectors of order + poles values. Uniform: 0 built, 1 for order < 2, poles < 2 or
// poles < order. From stored values (the interior knots, or poles - 1 of a periodic curve, at
// the array's start): 0 built, 1 for bad arguments or no memory.
int conv_uniform_knots(int order, int poles, int periodic, double *knots);
int conv_stored_knots(int order, int poles, int periodic, double *knots);

// 1 when |a - b| is not greater than linalg1's tolerance (or the given one), else 0; points:
// every coordinate within the tolerance.
int conv_within_library_tolerance(double a, double b);
int conv_within_tolerance(double a, double b, double tolerance);
int conv_points_within_tolerance(const Point3d &p, const Point3d &q, double tolerance);

// Compacts the points in place, keeping each one that linalg1 does not find equal to the last
// one kept; the count kept.
void conv_remove_repeated_points(int count, Point3d *points, int *kept);
void conv_remove_repeated_points_2d(int count, Point2d *points, int *kept);

// The poles of a periodic B-spline of the order from a polygon, with lead and trailing points
// (weights alongside when wanted). Without out_points only the count is given. 1, or 0 for no
// points, weights wanted and missing, no out count, or a polygon too short for the order.
int conv_close_pole_row(int order, int weights, int count, const Point3d *points, const double *point_weights,
                        int *out_count, Point3d *out_points, double *out_weights);
// The same closure along u (rows of u_count points) when u is periodic and along v (the rows)
// when v is periodic, of a net stored row by row. 1, or 0 for bad arguments or no memory.
int conv_close_pole_net(int u_order, int v_order, int weights, int u_count, int v_count, int u_periodic, int v_periodic,
                        const Point3d *points, const double *point_weights, int *out_u, int *out_v, Point3d *out_points,
                        double *out_weights);

// The class name of the record's kind in the record format; empty for another format, a kind
// the format does not name, or no record.
std::string conv_kind_class_name(int format, const GType *record);
