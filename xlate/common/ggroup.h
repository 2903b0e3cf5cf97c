// Graphic-group records: a GGroup record (kind 2) named by its group number, whose membership
// entries are copies of the heads of its members' records. Compiled into the design-file
// server and both converter libraries.
//
//   xfer_make_group_header   an 80-byte header with the name in wide characters
//   xfer_make_group_record   a group record of the 2D or 3D record format
//   xfer_find_group          the first group record of a list with the name
//   xfer_add_members         the members' heads appended as entries
//   xfer_order_check         every group after its members
//
// A group record holds at most 255 entries (the count is one byte). Its entry array is made
// when the first members are added, so that a record without entries owns no array (the
// free routines release the array only when the count is not 0).
#pragma once

#include "geom/gtypefree/gtype.h"

#include <cstdint>

// A zeroed header whose name block (GGROUP_NAME_CHARS wide characters) holds the name; member
// format 2D. 1, or 0 when memory runs out (nothing is left allocated).
int xfer_make_group_header(const char *name, GGroupHeader **out);
// A group record for format 0x100 (member format 2D) or 0x200 (3D) with room for `capacity`
// entries. 0 for another format or no memory.
int xfer_make_group_record(int format, const char *name, std::uint32_t capacity, GType **out);
// Format 0x100 looks at kind-2 records only; format 0x200 compares every record's header, so
// the list must hold group records only. 1 and the record, or 0.
int xfer_find_group(int format, int count, GType *const *records, const char *name, GType **out);
// Appends the head of each record of the list that has an element identifier and is not
// already an entry of a group record in the same list; the header's member count follows.
// 1, also for no records; 0 for another format, no group, no list, no memory, or when the
// entries would exceed 255 (nothing added then).
int xfer_add_members(int format, GType *group, int count, GType *const *records);
// Swaps members before the groups that hold them, pass after pass: 1 when ordered, 0 when the
// pass limit n (n - 1) ends with a swap.
int xfer_order_check(GType **records, int count);
