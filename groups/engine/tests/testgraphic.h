// The objects a framework would supply to groupkern's tests:
//
//   test_graphic     a member graphic: relnet's IZOwnedObject (as the geometry type objects
//                    answer it), IZGraphic with a box the test sets, IZTransform that moves the
//                    box, IZStyleHolder, IZPersistObject (a clone copies it), and when given 2D
//                    segments IZGeometry2dProvider; it records what it is asked
//   source_enum      a member source: an enumerator over graphics it holds, whose clones share
//                    its list and record the filters they are given
//   affected_set     the set of objects a deletion reaches, recording what joins it
#pragma once

#include "geom/types/ginterfaces.h"
#include "platform/framework/relnet.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// {6F3B2A10-5E4C-4D8B-9A71-0C2E8D4F6B93}
inline constexpr CLSID CLSID_TestGraphic{0x6f3b2a10, 0x5e4c, 0x4d8b, {0x9a, 0x71, 0x0c, 0x2e, 0x8d, 0x4f, 0x6b, 0x93}};

class test_graphic final
    : public com_object<IZGraphic, IZTransform, IZStyleHolder, IZPersistObject, IZGeometry2dProvider> {
  public:
    explicit test_graphic(std::vector<double> box = {0, 0, 0, 1, 1, 1});

    HRESULT QueryInterface(REFIID iid, void **out) override;

    HRESULT GetGraphicClass(DWORD *value) override;
    HRESULT Locate(DWORD a, const ZLocateRequest *request, IZLocateCollector *collector) override;
    HRESULT Draw(ZDrawRequest *request) override;
    HRESULT GetRange(double box[6], ZRangeStatus *accuracy) override;
    HRESULT Transform(const Transform3d *matrix) override;
    HRESULT SetStyle(IZStyle *style) override;
    HRESULT GetStyle(IZStyle **out) override;
    HRESULT GetClassID(CLSID *out) override;
    void *GetObjectAddress() override { return this; }
    HRESULT Transfer(ZArchiveBlock *) override { return S_OK; }
    HRESULT TransferWithHeader(ZArchiveBlock *) override { return S_OK; }
    // A new test graphic with the same box, segments, log and more, named name + "'".
    HRESULT Clone(IUnknown *outer, IUnknown **out) override;
    HRESULT GetCurves2d(ULONG *count, GeomRef *curves, void **extra) override;
    HRESULT Reserved() override { return S_OK; }

    IUnknown *unknown() { return static_cast<IZGraphic *>(this); }
    ULONG refs();

    std::vector<double> box; // what GetRange hands out
    HRESULT range_answer = S_OK;
    HRESULT draw_answer = S_OK;
    HRESULT transform_answer = S_OK;
    ZRangeStatus accuracy{};   // written by GetRange
    bool styled = true;        // answers IZStyleHolder
    bool ownable = true;       // answers IZOwnedObject
    bool transformable = true; // answers IZTransform
    int draws = 0, ranges = 0;
    std::vector<ZRangeStatus> range_accuracies; // what each range request brought
    std::vector<DWORD> locates;                 // the first argument of each locate
    std::vector<Transform3d> transforms;
    com_ptr<IZStyle> style;
    // A log shared by several graphics: "draw", "locate", "range" with the graphic's name.
    std::shared_ptr<std::vector<std::string>> log;
    std::string name;
    // 2D line strings of two points each (x1, y1, x2, y2): with any, IZGeometry2dProvider
    // answers them.
    std::vector<std::array<double, 4>> segments;
    // Asked for the interfaces the graphic does not answer itself (when set).
    std::function<HRESULT(test_graphic *self, REFIID iid, void **out)> more;
    com_ptr<IUnknown> aggregated; // an inner object that more may keep here

  private:
    // The extensions the helper attached to the graphic are given up.
    ~test_graphic() override;
    void *com_interface(REFIID iid) override;
    void note(const char *what);
};

class source_enum final : public com_object<IEnumUnknown, IZEnumFilter> {
  public:
    using list = std::vector<com_ptr<IUnknown>>;
    source_enum();
    source_enum(std::shared_ptr<list> items, std::shared_ptr<std::vector<DWORD>> filters, std::size_t at);

    HRESULT Next(ULONG count, IUnknown **items, ULONG *fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumUnknown **out) override;
    HRESULT SetFilter(DWORD flags) override;

    void add(IUnknown *item) { items->push_back(com_ptr<IUnknown>(item)); }
    std::shared_ptr<list> items;                 // held with references
    std::shared_ptr<std::vector<DWORD>> filters; // every SetFilter of the enumerator and its clones
    int clones = 0;

  private:
    ~source_enum() override = default;
    void *com_interface(REFIID iid) override;
    std::size_t at_ = 0;
};

class affected_set final : public com_object<IZObjectSet> {
  public:
    HRESULT AddObject(IUnknown *object) override;
    std::vector<IUnknown *> added;

  private:
    void *com_interface(REFIID iid) override;
};
