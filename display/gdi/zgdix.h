// ZGDIX, the class of gdiview's display object (not part of gdiview's interface; hosts reach
// it by class identifier or through CreateStdZGDIX).
//
//   gdiview_module   the module's two counters
//   ZGDIX::create    a new object (count 0) for the class factory and CreateStdZGDIX
//
// The object is aggregatable: its inner IUnknown answers IUnknown and IZGDIDisplay, whose part
// counts on the controlling unknown (the outer object, or the inner IUnknown when alone).
#pragma once

#include "display/gdi/gdiview.h"
#include "platform/com/comserver.h"
#include "platform/geomlib/linalg1.h"

#include <array>

com_module_counters &gdiview_module();

class ZGDIX final : public com_inner_unknown<ZGDIX> {
  public:
    // What the class factory and com_create_std need (platform/com/comserver.h).
    static ZGDIX *create(IUnknown *outer) { return new (std::nothrow) ZGDIX(outer); }
    static com_module_counters &module_counters() { return gdiview_module(); }
    IUnknown *inner() { return this; }
    HRESULT post_create() { return S_OK; }

    IUnknown *face_for(REFIID iid) {
        if (iid == IID_IUnknown)
            return this;
        return iid == IID_IZGDIDisplay ? &display_ : nullptr;
    }

  private:
    friend class com_inner_unknown<ZGDIX>;

    explicit ZGDIX(IUnknown *outer);
    ~ZGDIX();

    // A world transform: x' = a x + b y + e, y' = c x + d y + f.
    struct transform {
        double a, b, c, d, e, f;
    };
    static constexpr transform identity{1, 0, 0, 1, 0, 0};
    static constexpr int levels = 32;
    class point_buffer;

    struct display_part final : com_delegating_part<IZGDIDisplay> {
        explicit display_part(ZGDIX *object) : com_delegating_part(&object->controlling_), o_(object) {}

        HRESULT SetDeviceContext(HDC dc) override;
        HRESULT GetDeviceContext(HDC *dc) override;
        HRESULT ResetTransform() override;
        HRESULT SetTransform(const XFORM *xform) override;
        HRESULT GetTransform(XFORM *xform) override;
        HRESULT MultiplyTransform(const XFORM *xform) override;
        HRESULT PushTransform() override;
        HRESULT PopTransform() override;
        HRESULT GetViewMatrices(double *toDevice, double *toWorld) override;
#define GDI_SLOT(kind, result, name, parameters, arguments) result name parameters override;
#include "display/gdi/gdi_slots.h"
        HRESULT SetClientValue(int value) override;
        HRESULT GetClientValue(int *value) override;

        // The device point of a world point under the current transform.
        POINT map(double x, double y) const;
        // Deletes the derived device font, first putting back the font it replaced.
        void drop_device_font();
        void drop_view_matrices() { o_->matrixValid_ = false; }
        // The derived device font selected into the device context, made when there is none.
        void derive_device_font();
        BOOL arc(double cx, double cy, double rx, double ry, double x_start, double y_start, double x_end,
                 double y_end);
        BOOL ellipse(double cx, double cy, double rx, double ry);
        BOOL round_rect(double left, double top, double right, double bottom, double rx, double ry);
        BOOL rectangle(double left, double top, double right, double bottom);
        BOOL rect_visible(double left, double top, double right, double bottom);
        BOOL chord(double left, double top, double right, double bottom, double x_start, double y_start, double x_end,
                   double y_end);
        BOOL text_out(double x, double y, LPCSTR text, int count);
        template <class Gdi, class... Rest>
        auto at_device(Gdi gdi, double x, double y, Rest... rest);
        template <class Point>
        POINT *to_device(point_buffer &device, std::size_t count, Point point) const;
        template <class Point>
        BOOL poly_polygon(bool have_points, const int *counts, int polygons, Point point);
        BOOL point_pairs(BOOL (*gdi)(HDC, const POINT *, int), const double *points, int count);
        BOOL ext_text_out(double x, double y, UINT options, const RECT *rect, LPCSTR text, UINT count,
                          const int *spacing);

        ZGDIX *o_;
    };

    transform &current() { return stack_[static_cast<std::size_t>(level_)]; }
    const transform &current() const { return stack_[static_cast<std::size_t>(level_)]; }

    IUnknown *controlling_ = nullptr;
    display_part display_;
    HDC dc_ = nullptr; // the caller's
    std::array<transform, levels> stack_{};
    int level_ = 0;
    HFONT logicalFont_ = nullptr;
    HFONT deviceFont_ = nullptr;
    HDC deviceFontDc_ = nullptr;     // where the derived font was selected
    HGDIOBJ replacedFont_ = nullptr; // the font it replaced there
    Matrix4d matrix_{};
    bool matrixValid_ = false;
    Matrix4d inverse_{};
    bool inverseValid_ = false;
    int clientValue_ = 0;
};
