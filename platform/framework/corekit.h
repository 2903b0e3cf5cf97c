// Our stand-in for the framework's engine utilities corekit.
//
//   ZMemberRoute             one step of a roadmap: the bytes that name a member
//   ZMemberRoadmap           the path to a member: a document's named member for IZMemberBinder,
//                            a group's members by persistent id for IZOwner
//   ZLocateRequest           the criterion of a locate pass
//   IZLocateCollector        what a locate pass reports to
//   GTypeLocate              the locate test of one geometry record
//   ZViewLocateRequest       a locate request in a view's window space
//   IZLocateResults, CreateStdZLocateInfoArray   the locate-information array and its results
//   ZIsObjectAcceptable      whether a located object passes a filter (answers a test sets)
//   ZDetermineIIDHandleType  the handle type of a graphic's handles
#pragma once

#include "platform/framework/interfaces.h"
#include "platform/geomlib/linalg1.h"

#include <cstddef>
#include <string>
#include <vector>

// A route: the name of a document member (its characters), or a group member's persistent id
// (4 bytes, little-endian).
class ZMemberRoute {
  public:
    ZMemberRoute() = default;
    ZMemberRoute(const void *bytes, ULONG size);
    ZMemberRoute(const ZMemberRoute &) = default;
    ZMemberRoute &operator=(const ZMemberRoute &) = default;
    ~ZMemberRoute() = default;

    const BYTE *data() const { return bytes_.data(); }
    ULONG size() const { return static_cast<ULONG>(bytes_.size()); }
    bool empty() const { return bytes_.empty(); }
    // The id of a route of at least 4 bytes (its first 4); false for a shorter one.
    bool id(DWORD *out) const;
    static ZMemberRoute of_id(DWORD id);

  private:
    std::vector<BYTE> bytes_;
};

// Built on the caller's stack: empty, or from a wide member name and its length in bytes (two
// per character, no terminator), which becomes its one route.
class ZMemberRoadmap {
  public:
    ZMemberRoadmap() = default;
    ZMemberRoadmap(const OLECHAR *name, ULONG bytes);
    ~ZMemberRoadmap();

    // The first route read as a member name (empty without routes).
    std::u16string member() const;
    void AppendRoute(const ZMemberRoute &route);
    ULONG RouteCount() const { return static_cast<ULONG>(routes_.size()); }
    // The first route, or null for an empty roadmap.
    const ZMemberRoute *FirstRoute() const { return routes_.empty() ? nullptr : &routes_.front(); }
    // The roadmap without its first route (empty for an empty one).
    ZMemberRoadmap Rest() const;

  private:
    std::vector<ZMemberRoute> routes_;
};

// Kinds of a locate criterion, each with its geometry.
constexpr DWORD ZLOCATE_POINT = 0;    // point, tolerance: graphics near the point
constexpr DWORD ZLOCATE_FENCE = 1;    // point, other: the box with these opposite corners
constexpr DWORD ZLOCATE_APERTURE = 2; // point, tolerance: the cube of that half side about it
constexpr DWORD ZLOCATE_SEGMENT = 3;  // point, other, tolerance: near the segment between them

// The criterion of a locate pass: a kind at byte 4, the kind's geometry from byte 8 on.
struct ZLocateRequest {
    DWORD reserved;
    DWORD kind;
    Point3d point;
    Point3d other;
    double tolerance;
};
static_assert(offsetof(ZLocateRequest, kind) == 4);
static_assert(offsetof(ZLocateRequest, point) == 8);

// {C1E6A9D2-5B37-4F08-9E4A-61D2B8C07F35}
inline constexpr IID IID_IZLocateCollector{
    0xc1e6a9d2, 0x5b37, 0x4f08, {0x9e, 0x4a, 0x61, 0xd2, 0xb8, 0xc0, 0x7f, 0x35}};

// The collector of one locate pass (the framework's locate-information array): graphics
// report what they hit, owners bracket the walk of their members and ask whether a member is
// to be tried.
struct IZLocateCollector : IUnknown {
    // 3: a graphic (its controlling object) hit the criterion with a geometry record.
    virtual HRESULT AddHit(IUnknown *graphic, BYTE kind, const void *record, const ZLocateRequest *request) = 0;
    // 5: an owner starts the walk of its members.
    virtual HRESULT EnterOwner(IZOwner *owner) = 0;
    // 6: the owner's walk ended (reserved is 0).
    virtual HRESULT LeaveOwner(IZOwner *owner, DWORD reserved) = 0;
    // 8: S_OK (0) when the member is to be tried, anything else passes it over.
    virtual HRESULT CheckMember(IUnknown *member) = 0;

  protected:
    ~IZLocateCollector() = default;
};

// The stand-in's locate test does not look at geometry: it reports to the collector what it
// was asked (the controlling object, the kind code, the record and the request) and answers
// S_OK, located. E_POINTER for a null collector; the collector's failure is the answer.
HRESULT GTypeLocate(int reserved, BYTE kind, const void *record, const ZLocateRequest *request, IUnknown *controlling,
                    IZLocateCollector *collector, DWORD *scratch);

// Handle types: the stand-in has one, ZHANDLE_TYPE_GEOMETRY, for every graphic and
// interface. E_POINTER for a null controlling object or out.
constexpr DWORD ZHANDLE_TYPE_GEOMETRY = 1;
HRESULT ZDetermineIIDHandleType(IUnknown *controlling, REFIID iid, DWORD *type);

// A window point of a locate request: client coordinates and the aperture in pixels.
struct ZWindowPoint {
    LONG x, y;
    DWORD aperture;
    DWORD reserved;
};
// A locate request in window space (IZGraphicView slot 3): mode 1, space 2 (window points),
// the point.
struct ZViewLocateRequest {
    DWORD reserved;
    DWORD mode;
    DWORD space;
    const ZWindowPoint *point;
};
constexpr DWORD ZLOCATE_MODE_SINGLE = 1;
constexpr DWORD ZLOCATE_SPACE_WINDOW = 2;

// One level of a located object, from outermost (an owner the pass entered) to the graphic
// hit: object (with a reference, for the caller to release) and, in the fifth word, non-zero
// when a deeper level follows it.
struct ZLocateEntry {
    IUnknown *object;
    ULONG_PTR reserved[3];
    ULONG_PTR deeper;
    ULONG_PTR reserved2;
};
static_assert(offsetof(ZLocateEntry, deeper) == 4 * sizeof(void *));

// {C1E6A9D3-5B37-4F08-9E4A-61D2B8C07F35}
inline constexpr IID IID_IZLocateResults{0xc1e6a9d3, 0x5b37, 0x4f08, {0x9e, 0x4a, 0x61, 0xd2, 0xb8, 0xc0, 0x7f, 0x35}};

// The hits of the passes reported to the array since its last reset, each with the owners that
// were entered around it. Indexes name one level of one hit; a hit's levels follow one another.
struct IZLocateResults : IUnknown {
    // 3: the number of levels of all hits (0: nothing was hit).
    virtual HRESULT GetCount(LONG *count) = 0;
    // 4: the outermost level of the hit at index (callers pass 0), with a reference;
    // E_INVALIDARG past the end.
    virtual HRESULT GetFirst(LONG index, IUnknown **object) = 0;
    // 5: the outermost level of the hit after the one *index belongs to, into *index and
    // *object (with a reference); S_FALSE (1) and null at the end.
    virtual HRESULT GetNext(LONG *index, IUnknown **object) = 0;
    // 6: the level below *index, into *index and *entry with deeper set (a deeper level
    // exists), or, at the hit's last level, that level again with deeper 0; S_FALSE (1) for an
    // index past the end.
    virtual HRESULT GetDeeper(LONG *index, ZLocateEntry *entry) = 0;
    // 7: forgets every hit.
    virtual HRESULT Reset() = 0;

  protected:
    ~IZLocateResults() = default;
};

// A new locate-information array (it answers IZLocateCollector and IZLocateResults) as
// results_iid, one reference. E_POINTER for a null out, E_NOINTERFACE for another identifier.
// The four further arguments are not used.
HRESULT CreateStdZLocateInfoArray(REFIID results_iid, void **out, int, int, int, int);

// S_OK (0) when object passes, 1 when not: what zcore_set_acceptable set for it (S_OK by
// default); E_POINTER for a null object. Every call is logged (zcore_acceptance_calls).
// count filters (class identifiers), flags and the first int are not looked at otherwise.
HRESULT ZIsObjectAcceptable(LONG count, const GUID *const *filters, DWORD flags, IUnknown *object, int, int final_pass);
// The answer for object (its identity) from now on; zcore_reset_acceptance forgets all.
void zcore_set_acceptable(IUnknown *object, HRESULT answer);
struct zcore_acceptance_call {
    IUnknown *object; // identity
    const GUID *filter;
    DWORD flags;
    int final_pass;
};
const std::vector<zcore_acceptance_call> &zcore_acceptance_calls();
void zcore_reset_acceptance();
