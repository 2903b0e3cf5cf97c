// Our stand-in for the framework's engine utilities corekit.
//
//   ZMemberRoadmap           the path to a named member of a document, for IZMemberBinder
//   GTypeLocate              the locate test of one geometry record
//   ZDetermineIIDHandleType  the handle type of a graphic's handles
#pragma once

#include "platform/framework/interfaces.h"

#include <string>

// Built on the caller's stack from a wide member name and its length in bytes (two per
// character, no terminator); it copies the name.
class ZMemberRoadmap {
  public:
    ZMemberRoadmap(const OLECHAR *name, ULONG bytes);
    ~ZMemberRoadmap();

    const std::u16string &member() const { return member_; }

  private:
    std::u16string member_;
};

// A locate request and its result. The stand-in's locate test does not look at geometry: it
// writes into the result what it was asked (the kind code, the record, the request and the
// controlling object) and answers S_OK, located.
struct ZLocateRequest {
    double point[3];
    double tolerance;
};
struct ZLocateResult {
    BYTE kind;
    const void *record;
    const ZLocateRequest *request;
    IUnknown *controlling;
};
HRESULT GTypeLocate(int reserved, BYTE kind, const void *record, const ZLocateRequest *request,
                    IUnknown *controlling, ZLocateResult *result, DWORD *scratch);

// Handle types: the stand-in has one, ZHANDLE_TYPE_GEOMETRY, for every graphic and
// interface. E_POINTER for a null controlling object or out.
constexpr DWORD ZHANDLE_TYPE_GEOMETRY = 1;
HRESULT ZDetermineIIDHandleType(IUnknown *controlling, REFIID iid, DWORD *type);
