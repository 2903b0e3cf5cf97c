// What the translator servers' reader and writer classes keep as they are given it: a reader's
// log descriptor and input path, a writer's configuration path and log descriptor, a writer's
// copy of its placement.
//
//   xfer_descriptor    a log descriptor kept and forgotten
//   xfer_kept_reader   reader slots that only keep or hand back: logging, the file name, FreeData
//   xfer_kept_writer   writer slots that only keep: the configuration path, logging
//   xfer_placement     a writer's own copy of the placement SetView gives
//   xfer_output        the array of record pointers a reader hands out
//   xfer_free_records  releases the geometry records of an array (2D or 3D)
//   xfer_global_data   a reader's GlobalDataRecord of a range through its view and unit scale
//   xfer_readable      whether a path names a regular file that can be read
//   xfer_copy_file     a whole-file copy (format 0x800)
#pragma once

#include "geom/gtypefree/gtypefree.h"
#include "platform/com/comserver.h"
#include "platform/geomlib/curvelib2d1.h"
#include "platform/geomlib/linalg1.h"
#include "xlate/servers/xferiface.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>

inline bool xfer_readable(const char *path) {
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, R_OK) == 0;
}

// Copies the file `from` over `to` (made or overwritten): true when done. A file is never
// copied onto itself, which would empty it.
inline bool xfer_copy_file(const char *from, const char *to) { return from && to && CopyFileA(from, to, FALSE); }

struct xfer_descriptor {
    int fd = -1;
    int start(int descriptor) {
        fd = descriptor;
        return XFER_OK;
    }
    int stop() { return start(-1); }
};

class xfer_kept_reader : public com_delegating_part<IZReadData> {
  public:
    using com_delegating_part::com_delegating_part;

    int StartLogging(int fd) override { return log_.start(fd); }
    int StopLogging() override { return log_.stop(); }
    int GetFileName(const char **name) override {
        if (name)
            *name = input_.c_str();
        return XFER_OK;
    }
    int FreeData(void *block) override {
        c2d_free(block);
        return 1;
    }

  protected:
    ~xfer_kept_reader() = default;
    std::string config_, input_;
    xfer_descriptor log_;
};

class xfer_kept_writer : public com_delegating_part<IZWriteData> {
  public:
    using com_delegating_part::com_delegating_part;

    int SetConfigurationFile(const char *path) override {
        config_ = path ? path : "";
        return 1;
    }
    int StartLogging(int fd) override { return log_.start(fd); }
    int StopLogging() override { return log_.stop(); }

  protected:
    ~xfer_kept_writer() = default;
    std::string config_;
    xfer_descriptor log_;
};

class xfer_placement {
  public:
    xfer_placement() = default;
    xfer_placement(const xfer_placement &) = delete;
    xfer_placement &operator=(const xfer_placement &) = delete;
    ~xfer_placement() { c2d_free(kept_); }

    // A new copy replaces the one kept before: 1, or 0 for no placement or no memory.
    int set(const Transform3d *placement) {
        auto *copy = placement ? static_cast<Transform3d *>(c2d_alloc(sizeof(Transform3d))) : nullptr;
        if (!copy)
            return 0;
        *copy = *placement;
        c2d_free(kept_);
        kept_ = copy;
        return 1;
    }
    // The kept copy, or null.
    Transform3d *get() const { return kept_; }

  private:
    Transform3d *kept_ = nullptr;
};

// The record pointers a reader hands out: one c2d_alloc block, with room for `first` pointers
// at first, then raised to the next multiple of `step` (doubled when step is 0) when full.
class xfer_output {
  public:
    xfer_output(int first, int step) : first_(first), step_(step) {}
    xfer_output(const xfer_output &) = delete;
    xfer_output &operator=(const xfer_output &) = delete;
    ~xfer_output() { c2d_free(items_); }

    // false when the block cannot grow; the pointers kept stay.
    bool room_for(int more) {
        if (count_ + more <= capacity_ && items_)
            return true;
        int grown = capacity_ ? capacity_ : first_;
        while (count_ + more > grown)
            grown = step_ ? (grown / step_ + 1) * step_ : grown * 2;
        auto *bigger = static_cast<void **>(c2d_alloc(static_cast<std::size_t>(grown) * sizeof(void *)));
        if (!bigger)
            return false;
        if (items_)
            std::memcpy(bigger, items_, static_cast<std::size_t>(count_) * sizeof(void *));
        c2d_free(items_);
        items_ = bigger;
        capacity_ = grown;
        return true;
    }
    void push(void *item) { items_[count_++] = item; }
    int count() const { return count_; }
    void **items() { return items_; }
    // Hands the block out; the output is empty again.
    void hand_out(int *count, void ***records) {
        *count = count_;
        *records = items_;
        items_ = nullptr;
        count_ = capacity_ = 0;
    }

  private:
    int first_, step_;
    void **items_ = nullptr;
    int count_ = 0, capacity_ = 0;
};

// Releases the records of the array with the free routine of the format's kind (2D or 3D).
inline void xfer_free_records(int format, int count, void **records) {
    for (int i = 0; i < count; ++i)
        if (records[i])
            (format == XFER_FORMAT_GT2D ? GType2dFree : GTypeFree)(static_cast<GType *>(records[i]));
}

// A new GlobalDataRecord (c2d_alloc) of the box from low to high, its corners transformed by
// the view (when given) and scaled by the unit scale (when not 0); null out of memory.
inline GlobalDataRecord *xfer_global_data(Point3d low, Point3d high, const Matrix4d *view, double scale,
                                          std::uint32_t unit_code) {
    Point3d box[8];
    la_box_corners(low, high, box);
    low = {INFINITY, INFINITY, INFINITY};
    high = {-INFINITY, -INFINITY, -INFINITY};
    for (Point3d &p : box) {
        if (view)
            la_transform_point_4x4(*view, p);
        if (scale != 0)
            p = {p.x * scale, p.y * scale, p.z * scale};
        low = {std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z)};
        high = {std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z)};
    }
    auto *global = static_cast<GlobalDataRecord *>(c2d_alloc(sizeof(GlobalDataRecord)));
    if (!global)
        return nullptr;
    const double values[6] = {low.x, low.y, low.z, high.x, high.y, high.z};
    std::memcpy(global->range, values, sizeof values);
    global->unitCode = unit_code;
    return global;
}
