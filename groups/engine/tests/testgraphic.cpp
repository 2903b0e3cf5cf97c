// The test graphic, the member source and the affected set (testgraphic.h).
#include "groups/engine/tests/testgraphic.h"
#include "platform/framework/helper.h"
#include "platform/geomlib/curvelib2d1.h"

#include <algorithm>

test_graphic::test_graphic(std::vector<double> b) : box(std::move(b)) {}

test_graphic::~test_graphic() {
    aggregated.reset();
    ZHelperReleaseHost(unknown());
}

HRESULT test_graphic::QueryInterface(REFIID iid, void **out) {
    if (iid == IID_IZOwnedObject && ownable)
        return ZRelGetOwnedObject(unknown(), nullptr, out);
    HRESULT hr = com_object::QueryInterface(iid, out);
    if (hr == E_NOINTERFACE && more)
        return more(this, iid, out);
    return hr;
}

HRESULT test_graphic::Clone(IUnknown *outer, IUnknown **out) {
    if (outer)
        return CLASS_E_NOAGGREGATION;
    auto *copy = new test_graphic(box);
    copy->segments = segments;
    copy->log = log;
    copy->name = name + "'";
    copy->more = more;
    *out = copy->unknown();
    return S_OK;
}

HRESULT test_graphic::GetCurves2d(ULONG *count, GeomRef *curves, void **extra) {
    *count = static_cast<ULONG>(segments.size());
    if (extra)
        *extra = CoTaskMemAlloc(16);
    if (!curves)
        return S_OK;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        auto *line = static_cast<GLineString2d *>(CoTaskMemAlloc(sizeof(GLineString2d)));
        line->points = static_cast<Point2d *>(CoTaskMemAlloc(2 * sizeof(Point2d)));
        line->points[0] = {segments[i][0], segments[i][1]};
        line->points[1] = {segments[i][2], segments[i][3]};
        line->pointCount = 2;
        line->closureClass = 0;
        line->shapeClass = 0;
        curves[i] = {line, GTypeKind::GLineString2d};
    }
    return S_OK;
}

void *test_graphic::com_interface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IZGraphic)
        return static_cast<IZGraphic *>(this);
    if (iid == IID_IZTransform && transformable)
        return static_cast<IZTransform *>(this);
    if (iid == IID_IZStyleHolder && styled)
        return static_cast<IZStyleHolder *>(this);
    if (iid == IID_IZPersistObject || iid == IID_IPersist)
        return static_cast<IZPersistObject *>(this);
    if (iid == IID_IZGeometry2dProvider && !segments.empty())
        return static_cast<IZGeometry2dProvider *>(this);
    return nullptr;
}

ULONG test_graphic::refs() {
    ULONG n = AddRef();
    Release();
    return n - 1;
}

void test_graphic::note(const char *what) {
    if (log)
        log->push_back(std::string(what) + " " + name);
}

HRESULT test_graphic::GetGraphicClass(DWORD *value) {
    *value = 7;
    return S_OK;
}

HRESULT test_graphic::Locate(DWORD a, const ZLocateRequest *request, IZLocateCollector *collector) {
    locates.push_back(a);
    note("locate");
    return collector ? collector->AddHit(unknown(), 0, nullptr, request) : E_POINTER;
}

HRESULT test_graphic::Draw(ZDrawRequest *) {
    ++draws;
    note("draw");
    return draw_answer;
}

HRESULT test_graphic::GetRange(double out[6], ZRangeStatus *status) {
    ++ranges;
    note("range");
    if (status)
        range_accuracies.push_back(*status);
    if (FAILED(range_answer) || range_answer == S_FALSE)
        return range_answer;
    std::copy(box.begin(), box.end(), out);
    if (status)
        *status = accuracy;
    return range_answer;
}

// The box follows the transformation: the box of its moved corners.
HRESULT test_graphic::Transform(const Transform3d *matrix) {
    transforms.push_back(*matrix);
    if (FAILED(transform_answer))
        return transform_answer;
    Point3d corners[8];
    la_box_corners({box[0], box[1], box[2]}, {box[3], box[4], box[5]}, corners);
    double moved[6];
    la_box_empty(moved);
    for (Point3d &c : corners) {
        la_transform_point(*matrix, c);
        double point[6] = {c.x, c.y, c.z, c.x, c.y, c.z};
        la_box_union(moved, point, moved);
    }
    box.assign(moved, moved + 6);
    return transform_answer;
}

HRESULT test_graphic::SetStyle(IZStyle *s) {
    style = com_ptr<IZStyle>(s);
    return S_OK;
}

HRESULT test_graphic::GetStyle(IZStyle **out) {
    *out = com_ptr<IZStyle>(style).detach();
    return S_OK;
}

HRESULT test_graphic::GetClassID(CLSID *out) {
    *out = CLSID_TestGraphic;
    return S_OK;
}

source_enum::source_enum() : items(std::make_shared<list>()), filters(std::make_shared<std::vector<DWORD>>()) {}

source_enum::source_enum(std::shared_ptr<list> i, std::shared_ptr<std::vector<DWORD>> f, std::size_t at)
    : items(std::move(i)), filters(std::move(f)), at_(at) {}

HRESULT source_enum::Next(ULONG count, IUnknown **out, ULONG *fetched) {
    ULONG n = 0;
    for (; n < count && at_ < items->size(); ++n, ++at_)
        out[n] = com_ptr<IUnknown>((*items)[at_]).detach();
    if (fetched)
        *fetched = n;
    return n == count ? S_OK : S_FALSE;
}

HRESULT source_enum::Skip(ULONG count) {
    at_ = std::min(items->size(), at_ + count);
    return S_OK;
}

HRESULT source_enum::Reset() {
    at_ = 0;
    return S_OK;
}

HRESULT source_enum::Clone(IEnumUnknown **out) {
    ++clones;
    *out = new source_enum(items, filters, at_);
    return S_OK;
}

HRESULT source_enum::SetFilter(DWORD flags) {
    filters->push_back(flags);
    return S_OK;
}

void *source_enum::com_interface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IEnumUnknown)
        return static_cast<IEnumUnknown *>(this);
    if (iid == IID_IZEnumFilter)
        return static_cast<IZEnumFilter *>(this);
    return nullptr;
}

HRESULT affected_set::AddObject(IUnknown *object) {
    added.push_back(object);
    return S_OK;
}

void *affected_set::com_interface(REFIID iid) {
    return iid == IID_IUnknown || iid == IID_IZObjectSet ? static_cast<IZObjectSet *>(this) : nullptr;
}
