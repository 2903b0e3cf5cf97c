// A scripted OLE insert service for embedcmd's tests: each insert answers what the test set
// and hands out a new test object with the scripted range, which IZTransformable moves.
#include "geom/types/ginterfaces.h"
#include "platform/com/comserver.h"
#include "platform/framework/interfaces.h"
#include "platform/geomlib/linalg1.h"

#include <algorithm>
#include <new>

namespace {

// One counter set per library: fake_inserter raises and lowers its object count here, and
// DllCanUnloadNow asks the same set whether unloading is possible.
com_module_counters &counters() {
    static com_module_counters module;
    return module;
}

// Until a test calls FakeInserterScript, inserts succeed and hand out a box from (0,0,0) to
// (1,1,1).
HRESULT insert_answer = S_OK;
double insert_range[6] = {0, 0, 0, 1, 1, 1};
LONG insert_calls = 0;
double last_range[6] = {}; // of the object made or moved last

class ole_test_object final : public com_object<IZGraphic, IZTransformable> {
  public:
    explicit ole_test_object(const double range[6]) {
        // The range goes to the shared copy as well, so a test can read it through
        // FakeInserterLastRange without holding the object.
        std::copy(range, range + 6, range_);
        std::copy(range, range + 6, last_range);
    }

    HRESULT GetGraphicClass(DWORD *value) override {
        *value = 4;
        return S_OK;
    }
    HRESULT Locate(DWORD, const ZLocateRequest *, IZLocateCollector *) override { return S_OK; }
    HRESULT Draw(ZDrawRequest *) override { return S_OK; }
    HRESULT GetRange(double box[6], ZRangeStatus *) override {
        std::copy(range_, range_ + 6, box);
        return S_OK;
    }
    HRESULT ApplyTransform(const Transform3d *transform) override {
        // Only the two stored corners are moved, and they are not sorted again: a shift of 2 along
        // x turns 0..1 into 2..3.
        Point3d low{range_[0], range_[1], range_[2]}, high{range_[3], range_[4], range_[5]};
        la_transform_point(*transform, low);
        la_transform_point(*transform, high);
        double moved[6] = {low.x, low.y, low.z, high.x, high.y, high.z};
        std::copy(moved, moved + 6, range_);
        std::copy(moved, moved + 6, last_range);
        return S_OK;
    }

  private:
    void *com_interface(REFIID iid) override {
        // IUnknown has to come from one fixed base, because both interfaces derive from it and COM
        // compares IUnknown pointers to tell objects apart.
        if (iid == IID_IUnknown || iid == IID_IZGraphic)
            return static_cast<IZGraphic *>(this);
        if (iid == IID_IZTransformable)
            return static_cast<IZTransformable *>(this);
        return nullptr;
    }
    double range_[6];
};

// Made by the class factory, which takes the first reference.
class fake_inserter final : public IZOleInserter {
  public:
    // Aggregation is refused: a non-null outer gives null, just as a failed allocation does.
    static fake_inserter *create(IUnknown *outer) { return outer ? nullptr : new (std::nothrow) fake_inserter; }
    static com_module_counters &module_counters() { return counters(); }
    IUnknown *inner() { return this; }
    HRESULT post_create() { return S_OK; }

    HRESULT QueryInterface(REFIID iid, void **out) override {
        *out = iid == IID_IUnknown || iid == IID_IZOleInserter ? this : nullptr;
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The count is kept in a local because refs_ no longer exists once the object has deleted
        // itself.
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT InsertObject(HWND, IZPersistManager *manager, IZView *view, REFIID iid, void **object) override {
        // Counted before any check, so refused and scripted-to-fail inserts show up in
        // FakeInserterCalls too.
        ++insert_calls;
        *object = nullptr;
        if (!manager || !view)
            return E_INVALIDARG;
        // Anything but S_OK ends here with a null object, including success codes such as S_FALSE.
        if (insert_answer != S_OK)
            return insert_answer;
        auto *made = new ole_test_object(insert_range);
        HRESULT hr = made->QueryInterface(iid, object);
        // Drops the creating reference: after a successful query the caller's is the one left, and
        // after a failed one the object goes away.
        made->Release();
        return hr;
    }

  private:
    fake_inserter() { ++counters().objects; }
    ~fake_inserter() { --counters().objects; }
    ULONG refs_ = 0;
};

constexpr com_class_entry classes[] = {{CLSID_ZOleInserter, com_factory_of<fake_inserter>}};

} // namespace

COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void **out) {
    return com_server_class_object(classes, clsid, iid, out);
}
COM_EXPORT HRESULT DllCanUnloadNow() { return com_can_unload(counters()); }
// What the inserts answer from now on, and the range of the objects they hand out.
COM_EXPORT void FakeInserterScript(HRESULT answer, const double range[6]) {
    insert_answer = answer;
    // The numbers are copied, so the caller's array may go afterwards; objects already handed out
    // keep their range.
    std::copy(range, range + 6, insert_range);
}
COM_EXPORT LONG FakeInserterCalls() { return insert_calls; }
COM_EXPORT void FakeInserterLastRange(double range[6]) { std::copy(last_range, last_range + 6, range); }
