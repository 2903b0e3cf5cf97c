// Test support: a private directory, the sample document and the attach steps of the storage
// back end.
#pragma once

#include "platform/framework/basekit.h"
#include "platform/framework/corekit.h"
#include "platform/framework/objcore.h"
#include "platform/framework/propbag.h"
#include "platform/framework/relmeta.h"
#include "platform/framework/vtd.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// A fresh directory of one test under the temporary directory (TMPDIR, else /tmp), removed
// with the object.
class private_dir {
  public:
    private_dir() {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "fw_test_XXXXXX").string();
        if (!ec && mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~private_dir() {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    private_dir(const private_dir &) = delete;
    private_dir &operator=(const private_dir &) = delete;

    // Empty when the directory could not be made.
    const std::string &path() const { return path_; }
    // The path of name in the directory.
    std::string at(const std::string &name) const { return path_ + "/" + name; }
    // Writes text as the file name in the directory; its path.
    std::string write(const std::string &name, const std::string &text) const {
        std::ofstream(at(name), std::ios::binary) << text;
        return at(name);
    }

  private:
    std::string path_;
};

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
