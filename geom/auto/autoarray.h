// Reading the arrays that scripts hand to the collections' Add methods (not part of the
// module's interface).
//
//   auto_read_doubles     elements as doubles
//   auto_read_longs       elements as 32-bit counts
//   auto_read_interfaces  elements as interface pointers
//
// The array must have one dimension (E_INVALIDARG, also for a null array) and elements of the
// type read: VT_R8, VT_I4, VT_DISPATCH or VT_UNKNOWN (DISP_E_TYPEMISMATCH otherwise, so that an
// array of VARIANTs is never copied into a double). Elements 0 to count - 1 are read with
// SafeArrayGetElement, from index 0 whatever the array's lower bound; its failure ends the read
// with its HRESULT.
#pragma once

#include "platform/com/oleauto.h"

HRESULT auto_read_doubles(SAFEARRAY *array, LONG count, double *out);
HRESULT auto_read_longs(SAFEARRAY *array, LONG count, LONG *out);
// Each pointer read carries a reference; on failure the ones read so far are released and set
// to null.
HRESULT auto_read_interfaces(SAFEARRAY *array, LONG count, IUnknown **out);
