// embedcmd: the OLE insert-object command, which has an object inserted and lets the user place
// it under a rubber-band box of its range, and the module's entry points.
#include "commands/insert/embedcmd.h"

#include "commands/msgtarget/msgtarget.h"
#include "platform/framework/basekit.h"
#include "platform/framework/objfactory.h"
#include "platform/framework/relnet.h"
#include "platform/geomlib/linalg1.h"

// One insertion runs from wake-up to button release. WakeUp calls place, which has the inserter
// make the object, moves it to the middle of the client area and draws its box. Mouse moves erase
// and redraw the box; the button's release applies the final translation, recomputes the relations
// and ends the command. The handlers share the held view, the object, its range and centre, and
// placement_, a translation measured from centre_, so place reads the range again once it has
// moved the object. The exports serve the class table and the counters below.
com_module_counters &cmd_module() {
    static com_module_counters module;
    return module;
}

namespace {

bool same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

// The box's twelve edges: from, to, and the point pairs whose coincidence skips the edge (so
// that no segment is drawn twice and exclusive-or drawing stays reversible).
struct box_edge {
    int from, to;
    int pairs[4][2];
    // Bounds the comparison: the unused slots of pairs are {0, 0}, which would compare corner 0
    // with itself and skip the edge.
    int pair_count;
};
// Corners 0 to 3 go round the low-z face and 4 to 7 round the high-z face in step. Seen from
// straight above, 0 and 4, 1 and 5, 2 and 6, 3 and 7 coincide, so the pairs drop eight edges and
// leave 0-1, 3-2, 0-3 and 1-2.
constexpr box_edge box_edges[12] = {
    {0, 1, {{0, 1}}, 1},
    {3, 2, {{2, 3}, {0, 3}}, 2},
    {4, 5, {{4, 5}, {0, 4}, {4, 3}}, 3},
    {7, 6, {{7, 6}, {0, 7}, {3, 7}, {4, 7}}, 4},
    {0, 4, {{0, 4}}, 1},
    {1, 5, {{1, 5}, {0, 1}}, 2},
    {2, 6, {{2, 6}, {0, 2}, {2, 1}}, 3},
    {3, 7, {{3, 7}, {0, 3}, {1, 3}, {2, 3}}, 4},
    {0, 3, {{0, 3}}, 1},
    {1, 2, {{2, 1}, {0, 1}}, 2},
    {4, 7, {{4, 7}, {0, 4}, {4, 1}}, 3},
    {5, 6, {{5, 6}, {0, 5}, {1, 5}, {4, 5}}, 4},
};

bool edge_skipped(const box_edge &edge, const POINT points[8]) {
    for (int i = 0; i < edge.pair_count; ++i)
        if (same(points[edge.pairs[i][0]], points[edge.pairs[i][1]]))
            return true;
    return false;
}

class ZInsertObjectCommand final : public ZCommandClass<ZInsertObjectCommand> {
  public:
    explicit ZInsertObjectCommand(IUnknown *outer) : ZCommandClass(outer) {}
    // The command owns one reference through each of the three pointers, and each may still be
    // null when place stopped early.
    ~ZInsertObjectCommand() override {
        if (object_)
            object_->Release();
        if (view_)
            view_->Release();
        if (graphic_view_)
            graphic_view_->Release();
    }

    HRESULT Sleep(ULONG) override { return S_OK; }
    HRESULT WakeUp(ULONG) override;

  protected:
    void OnMouseMove(UINT keys, POINT point) override;
    void OnLButtonUp(UINT keys, POINT point) override;

  private:
    HRESULT place();
    HRESULT read_range();
    HRESULT placement_for(POINT point);
    void draw_box();
    void end_command();
    void hold_view(IZView *view, IZGraphicView *graphic_view);

    // Set as the last step of place, so a second WakeUp neither inserts another object nor draws
    // the box again, which would erase it.
    DWORD placing_ = 0;
    IZView *view_ = nullptr;
    IZGraphicView *graphic_view_ = nullptr;
    IZGraphic *object_ = nullptr;
    // The window point the box was last drawn for.
    POINT last_{0, 0};
    double range_[6] = {}; // the box of the point (0, 0, 0) until the object's is read
    Point3d centre_{1e30, 1e30, 1e30};
    // Where the box is drawn relative to range_, and what the button's release applies to the
    // object.
    Transform3d placement_ = la_identity();
};

void ZInsertObjectCommand::end_command() {
    com_ptr<IZCommandManager> manager;
    if (SUCCEEDED(GetCommandManager(manager.put())))
        manager->EndCommand();
}

// The new pointer gets its reference before the old one loses its own, so passing the view already
// held cannot destroy it. Null is accepted and leaves that member empty.
void ZInsertObjectCommand::hold_view(IZView *view, IZGraphicView *graphic_view) {
    if (view)
        view->AddRef();
    if (view_)
        view_->Release();
    view_ = view;
    if (graphic_view)
        graphic_view->AddRef();
    if (graphic_view_)
        graphic_view_->Release();
    graphic_view_ = graphic_view;
}

// The range holds the low corner and then the high one: 0, 0, 0, 10, 10, 4 gives the centre (5, 5,
// 2).
HRESULT ZInsertObjectCommand::read_range() {
    if (FAILED(object_->GetRange(range_, nullptr)))
        return E_FAIL;
    centre_ = {(range_[0] + range_[3]) * 0.5, (range_[1] + range_[4]) * 0.5, (range_[2] + range_[5]) * 0.5};
    return S_OK;
}

// The translation that puts the range's centre on the model point under the window point.
HRESULT ZInsertObjectCommand::placement_for(POINT point) {
    Point3d model{};
    HRESULT hr = graphic_view_->WindowToModel(1, &point, &model);
    if (FAILED(hr))
        return hr;
    placement_ = la_translation(la_vector_between(centre_, model));
    return S_OK;
}

// Drawn in exclusive-or, so that drawing it again erases it.
void ZInsertObjectCommand::draw_box() {
    if (!graphic_view_ || !view_)
        return;
    // Two corners are enough because placement_ is a pure translation: the moved box stays
    // parallel to the axes.
    Point3d low{range_[0], range_[1], range_[2]}, high{range_[3], range_[4], range_[5]};
    la_transform_point(placement_, low);
    la_transform_point(placement_, high);
    // The edge table walks each face around its corners; linalg1 numbers them by the bits of
    // x, y and z.
    constexpr int around[8] = {0, 1, 3, 2, 4, 5, 7, 6};
    Point3d by_bits[8], corners[8];
    la_box_corners(low, high, by_bits);
    for (int i = 0; i < 8; ++i)
        corners[i] = by_bits[around[i]];
    POINT points[8];
    HWND window = nullptr;
    if (FAILED(graphic_view_->ModelToWindow(8, corners, points)) || FAILED(view_->GetWindow(&window)))
        return;
    HDC dc = GetDC(window);
    if (!dc)
        return;
    // The stock objects replace the context's own, which go back afterwards.
    HGDIOBJ own_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ own_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // R2_NOT inverts the pixels under the line whatever the pen's colour, so a second pass over
    // the same segments restores them.
    int previous_mode = SetROP2(dc, R2_NOT);
    for (const box_edge &edge : box_edges) {
        if (edge_skipped(edge, points))
            continue;
        MoveToEx(dc, points[edge.from].x, points[edge.from].y, nullptr);
        LineTo(dc, points[edge.to].x, points[edge.to].y);
    }
    SetROP2(dc, previous_mode);
    if (own_brush)
        SelectObject(dc, own_brush);
    if (own_pen)
        SelectObject(dc, own_pen);
    ReleaseDC(window, dc);
}

// Returns a failure code for anything that prevents placing, including an insertion that was not
// carried out; WakeUp then ends the command.
HRESULT ZInsertObjectCommand::place() {
    com_ptr<IZView> view;
    com_ptr<IZGraphicView> graphic_view;
    com_ptr<IZPersistManager> manager;
    HWND window = nullptr;
    HRESULT hr;
    if (FAILED(hr = GetView(view.put())) || FAILED(hr = GetGraphicView(graphic_view.put())) ||
        FAILED(hr = view->GetWindow(&window)) || FAILED(hr = GetPersistManager(manager.put())))
        return hr;
    hold_view(view.get(), graphic_view.get());

    com_ptr<IZOleInserter> inserter;
    hr = ZCoCreateInstance(CLSID_ZOleInserter, nullptr, 1, IID_IZOleInserter, inserter.put_void(), 1);
    if (FAILED(hr)) {
        RCfatalerr(CLSID_ZOleInserter, 1, hr, "insert", 117);
        return hr;
    }
    hr = inserter->InsertObject(window, manager.get(), view.get(), IID_IZGraphic, reinterpret_cast<void **>(&object_));
    // The value 1 is a success code that FAILED lets through, so it is tested by itself. The
    // object was stored straight in the member, so the destructor releases it if a later step
    // fails.
    if (hr == 1 || FAILED(hr) || !object_)
        return E_FAIL;
    if (FAILED(read_range()))
        return E_FAIL;

    RECT client{};
    if (!GetClientRect(window, &client))
        return E_FAIL;
    last_ = {(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    if (FAILED(hr = placement_for(last_)))
        return hr;
    // The object itself is moved to the middle, not just its box, so its range and centre have to
    // be read again.
    com_ptr<IZTransformable> transformable;
    if (FAILED(object_->QueryInterface(IID_IZTransformable, transformable.put_void())) ||
        FAILED(transformable->ApplyTransform(&placement_)) || FAILED(read_range()))
        return E_FAIL;
    // Measured from the new centre. With the old translation the box would be drawn shifted by the
    // first move a second time.
    if (FAILED(hr = placement_for(last_)))
        return hr;

    // SetCursorPos takes screen coordinates, hence the window's rectangle here and the client's
    // above.
    RECT screen{};
    if (GetWindowRect(window, &screen))
        SetCursorPos((screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2);
    draw_box();
    placing_ = 1;
    return S_OK;
}

HRESULT ZInsertObjectCommand::WakeUp(ULONG) {
    if (placing_)
        return S_OK;
    // The failure is reported by ending the command; the caller gets S_OK either way.
    if (FAILED(place()))
        end_command();
    return S_OK;
}

void ZInsertObjectCommand::OnMouseMove(UINT, POINT point) {
    if (same(point, last_))
        return;
    com_ptr<IZView> current;
    if (FAILED(GetView(current.put())) || !current)
        return;
    // Erases the box, so it must come before the held view and placement_ change: draw_box has to
    // meet the same window and the same points as when it drew.
    draw_box();
    if (current.get() != view_) {
        com_ptr<IZGraphicView> graphic_view;
        GetGraphicView(graphic_view.put());
        hold_view(current.get(), graphic_view.get());
        if (!graphic_view_)
            return;
    }
    if (FAILED(placement_for(point)))
        return;
    draw_box();
    last_ = point;
}

void ZInsertObjectCommand::OnLButtonUp(UINT, POINT point) {
    if (!object_ || !graphic_view_)
        return;
    // The translation starts from the object's present centre, as place left it. The relations are
    // told of the change before they are recomputed, and the view is updated last. A step that
    // fails leaves the command running.
    com_ptr<IZTransformable> transformable;
    if (FAILED(object_->QueryInterface(IID_IZTransformable, transformable.put_void())) ||
        FAILED(placement_for(point)) || FAILED(transformable->ApplyTransform(&placement_)) ||
        FAILED(ZRelObjectModified(object_, IID_IZTransformable)) || FAILED(ZRelRecompute()) ||
        FAILED(graphic_view_->Update(0, 0)))
        return;
    end_command();
}

// The classes DllGetClassObject can serve; a further command needs its entry here.
constexpr com_class_entry classes[] = {
    {CLSID_ZInsertObjectCommand, com_factory_of<ZInsertObjectCommand>},
};

} // namespace

COM_EXPORT BOOL ZDllCommandActive(void *, void *, void *, void *, void *, void *, void *, void *, void *) {
    return TRUE;
}

COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void **out) {
    return com_server_class_object(classes, clsid, iid, out);
}

// Answers from the counters of cmd_module, so a living command keeps the module loaded.
COM_EXPORT HRESULT DllCanUnloadNow() { return com_can_unload(cmd_module()); }
