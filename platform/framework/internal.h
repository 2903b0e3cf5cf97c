// Helpers shared by the framework stand-in's own files (not part of its interface).
#pragma once

#include "platform/framework/document.h"

#include <cstddef>
#include <string>

// Hands out part (an interface of an object counted through its owner) with a reference.
template <class T>
HRESULT hand_out(T *part, T **out) {
    if (!out)
        return E_POINTER;
    part->AddRef();
    *out = part;
    return S_OK;
}

// A new BSTR holding text.
inline HRESULT copy_bstr(const std::u16string &text, BSTR *out) {
    if (!out)
        return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// made (a new object with its creator's reference, or null) asked for iid; made's own
// reference goes. E_OUTOFMEMORY for null.
template <class Made>
HRESULT zfw_hand_out_made(Made *made, REFIID iid, void **out) {
    if (!made)
        return E_OUTOFMEMORY;
    HRESULT hr = made->QueryInterface(iid, out);
    made->Release();
    return hr;
}

// The identity of an object: its IUnknown, without a reference; null when it has none.
inline IUnknown *identity_of(IUnknown *object) {
    if (!object)
        return nullptr;
    IUnknown *unknown = nullptr;
    if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&unknown))))
        return nullptr;
    unknown->Release();
    return unknown;
}

// Our live objects by identity (objcore.cpp), which zfw_object_of and its siblings find.
void zfw_note_live(IUnknown *identity, zfw_document *document);
void zfw_note_live(IUnknown *identity, zfw_owner *owner);
void zfw_note_live(IUnknown *identity, zfw_style *style);
void zfw_forget_live(IUnknown *identity);

// Stores a new style in document, made the current one of its class (style.cpp).
void zfw_add_default_style(zfw_document &document, REFCLSID cls, const char16_t *name);

// The owner (its identity, no reference) that took the object whose identity this is, under
// relation (any when null); null when none did (relnet.cpp).
IUnknown *zrel_owner_of(IUnknown *identity, const GUID *relation);
// Forgets the read-only marks of the identities that lie in the bytes from, which are freed
// (relnet.cpp).
void zrel_forget_marks(const void *from, std::size_t bytes);

// The framework's own classes that ZCoCreateInstance makes (objfactory.cpp): each answers
// like an IClassFactory::CreateInstance (an outer object only for IID_IUnknown, or
// CLASS_E_NOAGGREGATION for the classes that stand alone).
HRESULT zfw_make_relation_host(IUnknown *outer, REFIID iid, void **out);
HRESULT zfw_make_standard_owner(IUnknown *outer, REFIID iid, void **out);
HRESULT zfw_make_semantic(REFCLSID cls, IUnknown *outer, REFIID iid, void **out);
HRESULT zfw_make_copy_operation(IUnknown *outer, REFIID iid, void **out); // copyop.cpp
