// The automation helper kit: what the automation objects of shapeauto3d call, and what the
// group, style and view-style automation deliverables and the ACIS translator compile in.
//
//   CollectionCount, CollectionItem, CollectionNewEnum   Count, Item and _NewEnum over an
//                              owner's members of one class
//   MemberClassFilter          the fetch callback that yields the members of the wanted class
//   ZVariantEnum, ZMemberEnum  the kit's enumerators (IEnumVARIANT, IEnumUnknown)
//   NotifyObjectAdded, NotifyObjectRemoved, NotifyObjectModified   relationship notifications
//   GetDocumentRootOwner       the root owner of an object's document
//   GetStyleManager            the style manager of an object's document (member "StyleManager")
//   InsertGraphicIntoOwner     stores a new graphic under the active document's default owner
//   ApplyViewOperation         hands an object to the active view's document
//   AnsiToBstr, BstrToAnsi     text between the ANSI code page and BSTR
//
// The free functions keep nothing between calls and release every pointer they obtain on every
// path. A container is the owner whose members are listed; a member's class is the class
// identifier its IZPersistObject gives. The trailing flag of the collection functions (callers
// pass 0) is not used: a member's class always comes from its IZPersistObject.
#pragma once

#include "platform/com/oleauto.h"
#include "platform/framework/interfaces.h"

// Fetch callback of the kit's enumerators: produces one element into element (a VARIANT for
// ZVariantEnum, an IUnknown pointer for ZMemberEnum) or, with element null, skips one; adds 1
// to *position for each. S_OK after one element, S_FALSE at the end, or a failure. data is the
// wanted class of a ZVariantEnum; source is what the enumerator was made over.
using ZFetchCallback = HRESULT (*)(void *element, const CLSID *data, LONG *position, IUnknown *source);

// The number of the container's members of class wanted into *count; the answer of the member
// enumerator at its end (S_FALSE when it reports the end that way). DISP_E_PARAMNOTFOUND for a
// null or unusable container; any failure on the way is returned with *count unwritten, and a
// null member enumerator answers slot 8's result with *count unwritten.
HRESULT CollectionCount(IUnknown *container, REFCLSID wanted, LONG *count, int flag = 0);
// One member as IDispatch into *out (null after the container check, and on failure). index
// converts to a 16-bit position counted from 1 among the members of class wanted (0 or below:
// DISP_E_BADINDEX; past the last: S_FALSE and null), else to a name, whose text after the last
// blank is the persistent number of any object of the container's document (class and owner
// not checked). DISP_E_TYPEMISMATCH for an index that is neither, and for a name without a
// blank or without a number after it; DISP_E_PARAMNOTFOUND for a null or unusable container.
HRESULT CollectionItem(IUnknown *container, REFCLSID wanted, VARIANT index, IDispatch **out, int flag = 0);
// A new ZVariantEnum over the container's member enumerator with callback and wanted as its
// callback data, one reference, into *out (null on failure); the answer of slot 8. A null member
// enumerator gives an enumerator that MemberClassFilter finds empty. DISP_E_PARAMNOTFOUND for a
// null or unusable container, E_OUTOFMEMORY.
HRESULT CollectionNewEnum(IUnknown *container, ZFetchCallback callback, REFCLSID wanted, IUnknown **out, int flag = 0);
// The typed collections' callback: the next member of the source (an IEnumUnknown) whose class
// is *data, as VT_DISPATCH (the VARIANT is overwritten, not cleared). S_FALSE for a null source
// or at the end; a member without IZPersistObject or IDispatch ends it with that failure.
HRESULT MemberClassFilter(void *element, const CLSID *data, LONG *position, IUnknown *source);

// Enumerators produced by a fetch callback, one reference for their creator. ZVariantEnum is
// made over a member enumerator (an IEnumUnknown, held with a reference; may be null), which
// Reset rewinds and Clone copies; ZMemberEnum over one object (held with a reference; may be
// null), which it yields once. Null with E_OUTOFMEMORY when memory runs out.
HRESULT ZVariantEnumCreate(IEnumUnknown *members, ZFetchCallback callback, REFCLSID wanted, IEnumVARIANT **out);
HRESULT ZMemberEnumCreate(IUnknown *object, IEnumUnknown **out);

// Each answers S_OK and does nothing for a null object. Added: the notification, then the
// recompute when asked (its answer); removed: the notification, then the recompute; modified:
// only the notification (the caller changes the object and recomputes itself).
HRESULT NotifyObjectAdded(IUnknown *object, int recompute);
HRESULT NotifyObjectRemoved(IUnknown *object);
HRESULT NotifyObjectModified(IUnknown *object, REFIID iid);

// The root owner of the document that stores object: its persist manager (the persistence
// library's, else the object's own IZPersistManager) and the object engine's document root.
// A success without a persist manager leaves *out unwritten. E_POINTER for a null object.
HRESULT GetDocumentRootOwner(IUnknown *object, IZOwner **out);
// The document member "StyleManager" of the root owner of object's document, as
// IZStyleManager. E_FAIL when the root lookup succeeds without an owner.
HRESULT GetStyleManager(IUnknown *object, IZStyleManager **out);
// S_OK at once for a graphic already stored; otherwise stores it in the active document under
// its default owner (or, without one, under no owner) and answers the store. E_FAIL for a null
// graphic, E_POINTER when no application runs.
HRESULT InsertGraphicIntoOwner(IUnknown *graphic);
// Hands object (may be null), as a one-element ZMemberEnum, with the application's active view
// to that view's document: IZDocumentViewOps slot 3 for mode 0, slot 4 for mode 1, nothing and
// S_OK for another mode. E_OUTOFMEMORY, E_FAIL when no application runs.
HRESULT ApplyViewOperation(IUnknown *object, int mode);

// A null text gives a null BSTR; otherwise a BSTR of n characters for a text of n bytes, filled
// by MultiByteToWideChar from the ANSI code page.
HRESULT AnsiToBstr(const char *text, BSTR *out);
// A null BSTR gives a null text; otherwise n bytes and a zero for a BSTR of n characters
// (allocated as a BSTR: the caller frees it with SysFreeString), filled by WideCharToMultiByte.
// A character that does not fit into one byte of the ANSI code page (UTF-8 here) leaves the
// text as far as the conversion could not write it zero.
HRESULT BstrToAnsi(BSTR text, char **out);
