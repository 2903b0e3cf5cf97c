// corekit stand-in: member routes and roadmaps, locate and handle-type answers.
#include "platform/framework/corekit.h"

#include <algorithm>

// Builds and reads the byte routes that name members, either a name's characters or a
// little-endian id, and keeps them in order in a roadmap that is consumed from the front. The
// locate and handle-type functions answer without examining geometry.
ZMemberRoute::ZMemberRoute(const void *bytes, ULONG size) {
    if (bytes && size)
        bytes_.assign(static_cast<const BYTE *>(bytes), static_cast<const BYTE *>(bytes) + size);
}

bool ZMemberRoute::id(DWORD *out) const {
    // The bytes 78 56 34 12 read as 0x12345678, the order of_id writes.
    if (bytes_.size() < 4)
        return false;
    *out = DWORD(bytes_[0]) | DWORD(bytes_[1]) << 8 | DWORD(bytes_[2]) << 16 | DWORD(bytes_[3]) << 24;
    return true;
}

ZMemberRoute ZMemberRoute::of_id(DWORD id) {
    const BYTE bytes[4] = {BYTE(id), BYTE(id >> 8), BYTE(id >> 16), BYTE(id >> 24)};
    return ZMemberRoute(bytes, 4);
}

ZMemberRoadmap::ZMemberRoadmap(const OLECHAR *name, ULONG bytes) {
    // Rounds down to whole characters: 7 bytes keep 6, three characters. A null name still adds
    // one route, an empty one.
    routes_.emplace_back(name, name ? bytes / sizeof(OLECHAR) * sizeof(OLECHAR) : 0);
}

ZMemberRoadmap::~ZMemberRoadmap() = default;

std::u16string ZMemberRoadmap::member() const {
    if (routes_.empty())
        return {};
    const ZMemberRoute &first = routes_.front();
    // An odd last byte is dropped by the division, so the copy below stays within the route.
    std::u16string name(first.size() / sizeof(OLECHAR), u'\0');
    std::copy(first.data(), first.data() + name.size() * sizeof(OLECHAR), reinterpret_cast<BYTE *>(name.data()));
    return name;
}

void ZMemberRoadmap::AppendRoute(const ZMemberRoute &route) { routes_.push_back(route); }

ZMemberRoadmap ZMemberRoadmap::Rest() const {
    ZMemberRoadmap rest;
    if (routes_.size() > 1)
        rest.routes_.assign(routes_.begin() + 1, routes_.end());
    return rest;
}

HRESULT GTypeLocate(int, BYTE kind, const void *record, const ZLocateRequest *request, IUnknown *controlling,
                    IZLocateCollector *collector, DWORD *scratch) {
    if (!collector)
        return E_POINTER;
    if (scratch)
        *scratch = 0;
    HRESULT hr = collector->AddHit(controlling, kind, record, request);
    // Other success codes from the collector, such as S_FALSE, become S_OK.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT ZDetermineIIDHandleType(IUnknown *controlling, REFIID, DWORD *type) {
    if (!controlling || !type)
        return E_POINTER;
    *type = ZHANDLE_TYPE_GEOMETRY;
    return S_OK;
}
