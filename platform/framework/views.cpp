// Views of the framework stand-in: their window and type, their context, their graphic view
// (locating over the hits a test scripts, window and model points), and a document's frame:
// its views and its recording command manager.
#include "platform/framework/corekit.h"
#include "platform/framework/internal.h"
#include "platform/framework/objcore.h"
#include "platform/framework/vtd.h"

#include <cmath>
#include <climits>

HRESULT zfw_view::GetWindow(HWND *out) {
    if (!out)
        return E_POINTER;
    *out = window;
    return S_OK;
}

HRESULT zfw_view::GetViewType(ULONG *out) {
    if (!out)
        return E_POINTER;
    *out = type;
    return S_OK;
}

HRESULT zfw_view::GetSelectSetHolder(IUnknown **holder) {
    if (!holder)
        return E_POINTER;
    *holder = nullptr;
    auto application = com_ptr<IZApplication>::adopt(
        static_cast<IZApplication *>(ZGetApplicationObject(IID_IZApplication)));
    return application ? application->GetSelectSet(holder) : E_FAIL;
}

// The window point becomes an aperture criterion about its model point, aperture pixels wide.
HRESULT zfw_view::Locate(const ZViewLocateRequest *request, DWORD, IUnknown *array) {
    if (!request || !request->point || !array)
        return E_POINTER;
    com_ptr<IZLocateCollector> collector;
    HRESULT hr = array->QueryInterface(IID_IZLocateCollector, collector.put_void());
    if (FAILED(hr))
        return hr;
    POINT at{request->point->x, request->point->y};
    ZLocateRequest criterion{};
    criterion.kind = ZLOCATE_APERTURE;
    WindowToModel(1, &at, &criterion.point);
    criterion.tolerance = request->point->aperture * scale;
    locate_criteria.push_back({double(criterion.kind), criterion.point.x, criterion.point.y, criterion.point.z,
                               criterion.other.x, criterion.other.y, criterion.other.z, criterion.tolerance});
    for (const auto &hit : locate_hits) {
        std::vector<com_ptr<IZOwner>> entered;
        for (std::size_t i = 0; SUCCEEDED(hr) && i + 1 < hit.size(); ++i) {
            com_ptr<IZOwner> owner;
            hr = hit[i]->QueryInterface(IID_IZOwner, owner.put_void());
            if (SUCCEEDED(hr))
                hr = collector->EnterOwner(owner.get());
            if (SUCCEEDED(hr))
                entered.push_back(owner);
        }
        if (SUCCEEDED(hr) && !hit.empty())
            hr = collector->AddHit(hit.back().get(), 0, nullptr, &criterion);
        for (auto owner = entered.rbegin(); owner != entered.rend(); ++owner)
            collector->LeaveOwner(owner->get(), 0);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT zfw_view::WindowToModel(LONG count, const POINT *points, Point3d *model) {
    if (count < 0)
        return E_INVALIDARG;
    if (count > 0 && (!points || !model))
        return E_POINTER;
    for (LONG i = 0; i < count; ++i)
        model[i] = {x0 + points[i].x * scale, y0 - points[i].y * scale, 0.0};
    return S_OK;
}

namespace {

// A window coordinate held within the int range (NaN gives 0).
LONG window_coordinate(double value) {
    if (!(value == value))
        return 0;
    double rounded = std::floor(value + 0.5);
    if (rounded <= double(INT_MIN))
        return INT_MIN;
    if (rounded >= double(INT_MAX))
        return INT_MAX;
    return static_cast<LONG>(rounded);
}

zfw_view *view_of(IUnknown *view) {
    IUnknown *identity = identity_of(view);
    zfw_document *document = zfw_document_of_part(identity);
    if (!document)
        return nullptr;
    for (const auto &candidate : document->views)
        if (candidate->unknown() == identity)
            return candidate.get();
    return nullptr;
}

} // namespace

HRESULT zfw_view::ModelToWindow(LONG count, const Point3d *model, POINT *points) {
    if (count < 0)
        return E_INVALIDARG;
    if (count > 0 && (!points || !model))
        return E_POINTER;
    for (LONG i = 0; i < count; ++i)
        points[i] = {window_coordinate((model[i].x - x0) / scale), window_coordinate((y0 - model[i].y) / scale)};
    return S_OK;
}

HRESULT zfw_view::Update(DWORD, DWORD) {
    ++updates;
    return S_OK;
}

HRESULT zfw_command_manager::EndCommand() {
    calls.push_back("end");
    return S_OK;
}

HRESULT zfw_command_manager::StopCommand() {
    calls.push_back("stop");
    return S_OK;
}

void *zfw_command_manager::com_interface(REFIID iid) {
    return iid == IID_IUnknown || iid == IID_IZCommandManager ? static_cast<IZCommandManager *>(this) : nullptr;
}

HRESULT zfw_view_list::GetCount(LONG *count) {
    if (!count)
        return E_POINTER;
    *count = static_cast<LONG>(document_.views.size());
    return S_OK;
}

HRESULT zfw_view_list::Item(VARIANT index, IUnknown **view) {
    if (!view)
        return E_POINTER;
    *view = nullptr;
    if (index.vt != VT_I4)
        return DISP_E_TYPEMISMATCH;
    if (index.lVal < 1 || static_cast<std::size_t>(index.lVal) > document_.views.size())
        return DISP_E_BADINDEX;
    return hand_out<IUnknown>(document_.views[index.lVal - 1]->unknown(), view);
}

void *zfw_view_list::com_interface(REFIID iid) {
    return iid == IID_IUnknown || iid == IID_IZViewCollection ? static_cast<IZViewCollection *>(this) : nullptr;
}

HRESULT zfw_document::GetCommandManagerCarrier(IUnknown **carrier) {
    if (!carrier)
        return E_POINTER;
    return hand_out<IUnknown>(static_cast<IZCommandManager *>(&command_manager), carrier);
}

HRESULT zfw_document::GetViews(IZViewCollection **out) { return hand_out<IZViewCollection>(&view_list, out); }

HRESULT zfw_set_view_window(IUnknown *view, HWND window) {
    zfw_view *ours = view_of(view);
    if (!ours)
        return E_INVALIDARG;
    ours->window = window;
    return S_OK;
}

HRESULT zfw_set_view_type(IUnknown *view, ULONG type) {
    zfw_view *ours = view_of(view);
    if (!ours)
        return E_INVALIDARG;
    ours->type = type;
    return S_OK;
}

HRESULT zfw_set_view_mapping(IUnknown *view, double x0, double y0, double scale) {
    zfw_view *ours = view_of(view);
    if (!ours || !(scale > 0))
        return E_INVALIDARG;
    ours->x0 = x0;
    ours->y0 = y0;
    ours->scale = scale;
    return S_OK;
}

HRESULT zfw_script_locate(IUnknown *view, const std::vector<std::vector<IUnknown *>> &hits) {
    zfw_view *ours = view_of(view);
    if (!ours)
        return E_INVALIDARG;
    ours->locate_hits.clear();
    for (const auto &hit : hits) {
        std::vector<com_ptr<IUnknown>> levels;
        for (IUnknown *level : hit)
            levels.emplace_back(level);
        ours->locate_hits.push_back(std::move(levels));
    }
    return S_OK;
}

std::vector<std::array<double, 8>> zfw_locate_criteria(IUnknown *view) {
    zfw_view *ours = view_of(view);
    return ours ? ours->locate_criteria : std::vector<std::array<double, 8>>{};
}

LONG zfw_view_updates(IUnknown *view) {
    zfw_view *ours = view_of(view);
    return ours ? ours->updates : -1;
}

std::vector<std::string> zfw_command_calls(IUnknown *document) {
    zfw_document *ours = zfw_document_of(document);
    return ours ? ours->command_manager.calls : std::vector<std::string>{};
}
