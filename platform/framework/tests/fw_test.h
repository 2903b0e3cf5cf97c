// Test support: a private directory, the sample document and the attach steps of the storage
// back end.
#pragma once

#include "platform/framework/basekit.h"
#include "platform/framework/corekit.h"
#include "platform/framework/objcore.h"
#include "platform/framework/propbag.h"
#include "platform/framework/relmeta.h"
#include "platform/framework/vtd.h"
#include "tests/support/test_dir.h"

#include <cstdlib>
#include <filesystem>
#include <string>

// A fresh directory of one test under the temporary directory, removed with the object.
using private_dir = test_dir;

inline std::string sample_path() {
    const char *root = std::getenv("ZOR_SOURCE_DIR");
    return std::string(root ? root : ".") + "/samples/plant.vtd";
}

inline std::string narrow(const OLECHAR *text, std::size_t length) {
    std::string out;
    ole_narrow(text, length, &out);
    return out;
}

inline std::string narrow(BSTR text) { return narrow(text, SysStringLen(text)); }

// A BSTR that frees itself.
struct bstr_holder {
    BSTR text = nullptr;
    ~bstr_holder() { SysFreeString(text); }
    std::string str() const { return narrow(text); }
};

// The members of a document that the back end keeps, reached as it reaches them.
struct attached_document {
    com_ptr<IZPersistManager> persist;
    com_ptr<IZExtentManager> extents;
    com_ptr<IZMetadataManager> metadata;
};

inline HRESULT attach_document(IUnknown *document, attached_document *out) {
    HRESULT hr = document->QueryInterface(IID_IZPersistManager, out->persist.put_void());
    if (FAILED(hr))
        return hr;
    ZMemberRoadmap extent_path(u"ExtentManager", 13 * 2);
    ZMemberRoadmap metadata_path(u"MetadataManager", 15 * 2);
    com_ptr<IZMemberBinder> binder;
    hr = ZGetDocumentRoot(out->persist.get(), IID_IZMemberBinder, binder.put_void());
    if (FAILED(hr))
        return hr;
    hr = binder->BindMember(&extent_path, IID_IZExtentManager, out->extents.put_void());
    if (FAILED(hr))
        return hr;
    return binder->BindMember(&metadata_path, IID_IZMetadataManager, out->metadata.put_void());
}
