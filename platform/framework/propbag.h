// Our stand-in for the framework's dynamic attribute library propbag.
//
//   ZPropGetAttributeSets  (ordinal 26) an enumerator over an object's attribute sets
//   ZPropDescribeSet       (ordinal 3)  the descriptor word of an attribute set
//   ZPropBindSet           (ordinal 23) the same set (by descriptor and data) of another object
#pragma once

#include "platform/framework/interfaces.h"

// An enumerator (possibly empty) over the object's attribute sets, each as IUnknown answering
// IZAttributeSet; E_INVALIDARG for an object of no document of ours.
HRESULT ZPropGetAttributeSets(IUnknown *object, IEnumUnknown **out);

// The word that describes the set, passed back to IZAttributeSet::GetValue and ZPropBindSet.
HRESULT ZPropDescribeSet(IZAttributeSet *set, ULONG_PTR *descriptor);

// The attribute set of object that has the same definitions as the set described by
// descriptor and data (the definition data of that set); E_INVALIDARG when the object has no
// such set (another class, say) or data does not belong to descriptor.
HRESULT ZPropBindSet(ULONG_PTR descriptor, IUnknown *object, const ULONG_PTR data[4], IZAttributeSet **out);
