// Element walking and the shared geometry routines of the converter libraries.
#include "xlate/conv/convwalk.h"

#include "geom/gtypefree/gtypefree.h"
#include "xlate/conv/convcore.h"
#include "xlate/common/xlatenames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// Reads and converts input elements one at a time, gathers the records of compound elements, and
// supplies the knot, tolerance and pole-closure routines used around them. conv_next_element hands
// the element to DGNCONVProcessYourself; gather calls it repeatedly and measures progress in
// member slots or description words. Record pointers arrive in one array per element, which gather
// copies into its own growing array before freeing the emptied one. A pole closure can be asked
// for its size first and filled on a second call.
int conv_next_element(TelvElement *buffer, void *transform, int *count, GType ***records) {
    *count = 0;
    *records = nullptr;
    int status = dgn_read_element(buffer, 0);
    // The reader's status goes back unchanged, so its codes have to agree with CONV_END,
    // CONV_READ_ERROR and CONV_UNEXPECTED_END, which gather tests.
    if (status != 0)
        return status;
    int n = 0;
    GType **made = nullptr;
    if (DGNCONVProcessYourself(buffer, transform, dgn_type_name(buffer), &n, &made) == 1) {
        *count = n;
        *records = made;
        return CONV_CONVERTED;
    }
    delete[] made;
    return CONV_NOT_CONVERTED;
}

namespace {

// The format picks the free routine, so it must be the one the records were made in. Null entries
// are passed over, and a null array with count 0 is accepted.
void free_records(int format, GType **records, int count) {
    for (int i = 0; i < count; ++i)
        if (records[i])
            (format == CONV_FORMAT_2D ? GType2dFree : GTypeFree)(records[i]);
    delete[] records;
}

// The records gathered so far and their array, which doubles while it is too small.
struct Gathered {
    GType **records = nullptr;
    int count = 0, capacity = 100;

    // Copies the n pointers, not the records; the caller still frees the array they came in. On
    // false nothing was added and the earlier records are intact, so the caller must also free the
    // new records.
    bool append(GType **more, int n) {
        if (!records && !(records = new (std::nothrow) GType *[capacity]))
            return false;
        // Growth starts as soon as the new total reaches the capacity: 90 records plus 10 make
        // 100, so the array doubles to 200. One large batch may need several doublings, hence the
        // loop.
        if (count + n >= capacity) {
            int grown = capacity;
            while (count + n >= grown)
                grown *= 2;
            auto *bigger = new (std::nothrow) GType *[grown];
            if (!bigger)
                return false;
            std::copy(records, records + count, bigger);
            delete[] records;
            records = bigger;
            capacity = grown;
        }
        std::copy(more, more + n, records + count);
        count += n;
        return true;
    }
};

// The members of a B-spline curve header in a complex element: header and poles, and the
// knot and weight elements when it has them.
int complex_member_slots(const TelvElement *member) {
    if (telv_type(member) != 27)
        return 1;
    // A curve with neither stored knots nor weights takes 2 slots, one with both takes 4. The
    // weight bit 0x40 is the one conv_write_bspline sets for a rational curve.
    int slots = 2;
    if (telv_get<std::int16_t>(member, TELV_BSP_KNOTS) != 0)
        ++slots;
    if (telv_get<std::uint8_t>(member, TELV_BSP_FLAGS) & 0x40)
        ++slots;
    return slots;
}

// Walks members until `amount` is consumed; `consumed` tells what a member takes and
// `skip_unconverted` whether a member that does not convert is passed over (a cell, a SURF)
// or ends the walk (a complex element); *skipped (when given) counts the members passed over
// without records.
template <class Consumed>
int gather(int format, void *transform, int amount, bool skip_unconverted, Consumed consumed, int *count,
           GType ***records, int *skipped = nullptr) {
    *count = 0;
    *records = nullptr;
    // Nothing is read for an empty amount, so the element after an empty header stays in the input
    // for the next read.
    if (amount <= 0)
        return CONV_CONVERTED;
    Gathered gathered;
    auto buffer = std::make_unique<TelvElement>();
    int status = CONV_CONVERTED;
    // The walk ends once the amount is reached or passed, since one member can consume several
    // units at once.
    for (int done = 0; done < amount;) {
        int n;
        GType **made;
        status = conv_next_element(buffer.get(), transform, &n, &made);
        if (status == CONV_READ_ERROR) {
            free_records(format, gathered.records, gathered.count);
            return CONV_READ_ERROR;
        }
        // These exits keep the status, so the caller gets the reason together with the records
        // gathered so far. The outputs of conv_next_element are empty here, so nothing is left to
        // free.
        if (status == CONV_END || status == CONV_UNEXPECTED_END || (status == CONV_NOT_CONVERTED && !skip_unconverted))
            break;
        if (skipped && (status == CONV_NOT_CONVERTED || n == 0))
            ++*skipped;
        // free_records has already deleted the array, so the pointer is cleared; otherwise the
        // delete below would free it a second time.
        if (status == CONV_CONVERTED && n > 0 && !gathered.append(made, n))
            free_records(format, made, n), made = nullptr; // no room: the member's records are dropped
        delete[] made;
        // A member passed over counts as well, because the input has moved beyond it.
        done += consumed(buffer.get());
        // Without this reset, a passed-over last member would make the whole walk answer
        // CONV_NOT_CONVERTED.
        status = CONV_CONVERTED;
    }
    *count = gathered.count;
    *records = gathered.records;
    return status;
}

} // namespace

int conv_gather_complex_members(int format, void *transform, int members, int *count, GType ***records) {
    return gather(format, transform, members, false, complex_member_slots, count, records);
}

int conv_gather_surf_members(int format, void *transform, int members, int *count, GType ***records, int *skipped) {
    *skipped = 0;
    return gather(format, transform, members, true, complex_member_slots, count, records, skipped);
}

int conv_cell_member_words(const TelvElement *member) {
    int type = telv_type(member);
    switch (type) {
    case 1: return telv_get<std::uint16_t>(member, 1548) + 19;
    case 2:
    case 7:
    case 12:
    case 14:
    case 18:
    case 19:
    // The stored length leaves out the first 19 words of the header, as write_pieces computes it.
    // A 24-word header with 200 words of members stores 205, and 205 + 19 gives back the 224 words
    // in all.
    case 34: return telv_get<std::int16_t>(member, TELV_TOTAL_LENGTH) + 19;
    case 24:
    case 27: return telv_get<std::int32_t>(member, TELV_BSP_DESCRIPTION) + 20;
    default:
        // Every other element takes its own words, so a cell cannot swallow what follows it.
        return telv_get<std::uint16_t>(member, TELV_WORDS) + 2;
    }
}

int conv_gather_cell_members(int format, void *transform, int words, int *count, GType ***records) {
    return gather(format, transform, words, true, conv_cell_member_words, count, records);
}

int conv_uniform_knots(int k, int n, int periodic, double *knots) {
    if (k < 2 || n < 2 || n < k || !knots)
        return 1;
    // There are m interior knots, evenly spaced between knots[k - 1] = 0 and knots[n] = 1. Order 4
    // with 6 poles gives m = 2 and a step of 1/3, so unless periodic the 10 knots are 0, 0, 0, 0,
    // 1/3, 2/3, 1, 1, 1, 1.
    int m = n - k;
    double step = 1.0 / (m + 1);
    knots[k - 1] = 0.0;
    knots[n] = 1.0;
    for (int i = 1; i <= m; ++i)
        knots[k + i - 1] = i * step;
    if (!periodic) {
        for (int j = 0; j <= k - 2; ++j)
            knots[j] = 0.0;
        for (int j = n + 1; j <= n + k - 1; ++j)
            knots[j] = 1.0;
    } else {
        for (int j = 0; j <= k - 2; ++j)
            knots[j] = knots[m + 1 + j] - 1.0;
        for (int j = 0; j <= k - 2; ++j)
            knots[n + 1 + j] = knots[k + j] + 1.0;
    }
    return 0;
}

int conv_stored_knots(int k, int n, int periodic, double *knots) {
    if (k <= 1 || n <= 1 || n < k || !knots)
        return 1;
    // The stored values lie at the start of the same array that receives the result, so the vector
    // is built aside; writing in place could overwrite values not yet moved.
    std::vector<double> work;
    try {
        work.assign(static_cast<std::size_t>(n + k), 0.0);
    } catch (const std::bad_alloc &) {
        return 1;
    }
    if (!periodic) {
        // The zeros from assign serve as the first k knots. With order 4 and 6 poles the two
        // stored values move to indices 4 and 5, and indices 6 to 9 become 1.
        for (int i = 0; i < n - k; ++i)
            work[k + i] = knots[i];
        for (int i = n; i < n + k; ++i)
            work[i] = 1.0;
    } else {
        // A period spans n - 1 knots, and the stored ones start at index s. With order 4 and 6
        // poles, s is 2 and the five values fill indices 2 to 6; indices 1 and 0 come from 6 and 5
        // less 1, and indices 7 to 9 from 2 to 4 plus 1.
        int s = (k + 1) / 2;
        for (int i = 0; i < n - 1; ++i)
            work[s + i] = knots[i];
        for (int p = s - 1; p >= 0; --p)
            work[p] = work[p + n - 1] - 1.0;
        for (int p = n + s - 1; p < n + k; ++p)
            work[p] = work[p - (n - 1)] + 1.0;
    }
    std::copy(work.begin(), work.end(), knots);
    return 0;
}

int conv_within_library_tolerance(double a, double b) { return std::fabs(a - b) <= la_tolerance() ? 1 : 0; }
int conv_within_tolerance(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance ? 1 : 0; }

int conv_points_within_tolerance(const Point3d &p, const Point3d &q, double tolerance) {
    return conv_within_tolerance(p.x, q.x, tolerance) && conv_within_tolerance(p.y, q.y, tolerance) &&
                   conv_within_tolerance(p.z, q.z, tolerance)
               ? 1
               : 0;
}

namespace {

// Compares with the last point kept rather than the previous source point, so a slow drift of tiny
// steps still yields a new point once it has moved far enough. A count of zero or less keeps none.
template <class P, class Equal>
void remove_repeated(int count, P *points, int *kept, Equal equal) {
    int n = count > 0 ? 1 : 0;
    for (int i = 1; i < count; ++i)
        if (!equal(points[i], points[n - 1]))
            points[n++] = points[i];
    *kept = n;
}

bool points2d_equal(const Point2d &a, const Point2d &b) {
    return la_points_equal(la_point(a.x, a.y, 0), la_point(b.x, b.y, 0));
}

// The order of the source indices that close a row of `count` points periodically for the
// order: lead points from the row's end, the row, its first point again when it is open, then
// points 1 to h. False when the row is too short for the closure.
bool closure_indices(int order, int count, bool closed, std::vector<int> *indices) {
    // For order 4, h and lead are both 1. A closed row of 5 gives 3, 0, 1, 2, 3, 4, 1, and the
    // same polygon as an open row of 4 gives 3, 0, 1, 2, 3, 0, 1: seven poles either way.
    int h = (order - 1) / 2;
    bool even = h < 1 || order % 2 == 0;
    int lead = h - (even ? 0 : 1);
    // In a closed row the last point repeats the first, so the lead points are taken from before
    // it; otherwise that point would appear twice running.
    int start = closed ? count - (even ? 1 : 0) - h : count - lead;
    if (count < 1 || h >= count || start < 0 || start + lead > count)
        return false;
    indices->clear();
    for (int i = 0; i < lead; ++i)
        indices->push_back(start + i);
    for (int i = 0; i < count; ++i)
        indices->push_back(i);
    if (!closed)
        indices->push_back(0);
    for (int i = 1; i <= h; ++i)
        indices->push_back(i);
    return true;
}

} // namespace

void conv_remove_repeated_points(int count, Point3d *points, int *kept) {
    remove_repeated(count, points, kept, la_points_equal);
}

void conv_remove_repeated_points_2d(int count, Point2d *points, int *kept) {
    remove_repeated(count, points, kept, points2d_equal);
}

int conv_close_pole_row(int order, int weights, int count, const Point3d *points, const double *point_weights,
                        int *out_count, Point3d *out_points, double *out_weights) {
    if (!points || count < 1 || (weights && !point_weights) || !out_count)
        return 0;
    std::vector<int> indices;
    if (!closure_indices(order, count, la_points_equal(points[0], points[count - 1]), &indices))
        return 0;
    *out_count = static_cast<int>(indices.size());
    // The count is set before this return, so a caller can size its arrays with a first call and
    // fill them with a second.
    if (!out_points)
        return 1;
    if (weights && !out_weights)
        return 0;
    // Outputs must not overlap the inputs: with lead points in front, the first writes would
    // replace points that are still to be read.
    for (std::size_t i = 0; i < indices.size(); ++i) {
        out_points[i] = points[indices[i]];
        if (weights)
            out_weights[i] = point_weights[indices[i]];
    }
    return 1;
}

int conv_close_pole_net(int u_order, int v_order, int weights, int u_count, int v_count, int u_periodic, int v_periodic,
                        const Point3d *points, const double *point_weights, int *out_u, int *out_v, Point3d *out_points,
                        double *out_weights) {
    if (!points || u_count < 1 || v_count < 1 || (weights && !point_weights) || !out_u || !out_v)
        return 0;
    try {
        std::vector<int> u_indices, v_indices;
        if (u_periodic) {
            // Only the first row decides whether the net is closed along u, and below only the
            // first column along v; the one answer applies to the whole net, which keeps it
            // rectangular.
            if (!closure_indices(u_order, u_count, la_points_equal(points[0], points[u_count - 1]), &u_indices))
                return 0;
        } else {
            for (int i = 0; i < u_count; ++i)
                u_indices.push_back(i);
        }
        if (v_periodic) {
            bool closed = la_points_equal(points[0], points[static_cast<std::size_t>(v_count - 1) * u_count]);
            if (!closure_indices(v_order, v_count, closed, &v_indices))
                return 0;
        } else {
            for (int i = 0; i < v_count; ++i)
                v_indices.push_back(i);
        }
        *out_u = static_cast<int>(u_indices.size());
        *out_v = static_cast<int>(v_indices.size());
        if (!out_points)
            return 1;
        if (weights && !out_weights)
            return 0;
        std::size_t at = 0;
        for (int row : v_indices)
            for (int column : u_indices) {
                // Rows are u_count points long in the source but u_indices.size() long in the
                // output, so the output runs on its own index.
                std::size_t from = static_cast<std::size_t>(row) * u_count + column;
                out_points[at] = points[from];
                if (weights)
                    out_weights[at] = point_weights[from];
                ++at;
            }
        return 1;
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

std::string conv_kind_class_name(int format, const GType *record) {
    return record ? xlate_kind_class_name(format, record->kind) : "";
}
