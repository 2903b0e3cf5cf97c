// The class identifiers of groupkern, shared by every component that creates or implements
// them (groupkern, group, groupcmd, their hosts).
//
//   CLSID_ZGroup, CLSID_ZGroupEngine, CLSID_ZMasterGroupEngine,
//   CLSID_ZGroupMemberCopyDeleteSemantic, CLSID_ZGroupDefinition   the five classes of groupkern
//   CLSID_ZGroupAuto   the automation extension that groupkern attaches to every group
#pragma once

#include "platform/com/com.h"

// The group object that documents contain.
// {B39CFD4B-8ABE-4D78-8520-10116895CEA8}
inline constexpr CLSID CLSID_ZGroup{0xb39cfd4b, 0x8abe, 0x4d78, {0x85, 0x20, 0x10, 0x11, 0x68, 0x95, 0xce, 0xa8}};
// The engine of a group, aggregated into it.
// {612B6CD5-2D39-45AB-9DDD-2106DCAE6E9F}
inline constexpr CLSID CLSID_ZGroupEngine{0x612b6cd5, 0x2d39, 0x45ab, {0x9d, 0xdd, 0x21, 0x06, 0xdc, 0xae, 0x6e, 0x9f}};
// The engine of a master group.
// {39850D17-0772-4AEA-8A21-229039A40DFE}
inline constexpr CLSID CLSID_ZMasterGroupEngine{
    0x39850d17, 0x0772, 0x4aea, {0x8a, 0x21, 0x22, 0x90, 0x39, 0xa4, 0x0d, 0xfe}};
// The copy and delete semantic a group registers for its members.
// {19A56746-0241-45E4-9195-9D9D1DDCCF2D}
inline constexpr CLSID CLSID_ZGroupMemberCopyDeleteSemantic{
    0x19a56746, 0x0241, 0x45e4, {0x91, 0x95, 0x9d, 0x9d, 0x1d, 0xdc, 0xcf, 0x2d}};
// The definition: a wrapper over the framework's standard owner.
// {B0567812-8382-456E-8642-35EB281CDB93}
inline constexpr CLSID CLSID_ZGroupDefinition{
    0xb0567812, 0x8382, 0x456e, {0x86, 0x42, 0x35, 0xeb, 0x28, 0x1c, 0xdb, 0x93}};
// The automation face of a group, served by the deliverable group.
// {A24EB80D-B189-4370-8D90-437BFD4F6854}
inline constexpr CLSID CLSID_ZGroupAuto{0xa24eb80d, 0xb189, 0x4370, {0x8d, 0x90, 0x43, 0x7b, 0xfd, 0x4f, 0x68, 0x54}};
