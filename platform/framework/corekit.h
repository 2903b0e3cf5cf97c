// Our stand-in for the framework's engine utilities corekit.
//
//   ZMemberRoadmap   the path to a named member of a document, for IZMemberBinder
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
