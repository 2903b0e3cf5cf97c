// Helpers of the translator servers' tests: the servers created by class identifier through the
// build tree's registry, their exports, temporary INI files, the reader's log.
#pragma once

#include "platform/dgnfile/tests/dgn_test.h"
#include "xlate/conv/tests/log_pipe.h"
#include "xlate/servers/xferiface.h"

#include "geom/gtypefree/gtype.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// The directory of the converter libraries and the servers, with its final "/".
inline std::string xfer_directory() { return XLATE_DIR "/"; }

// A design file of the elements made from the seed, its master unit renamed when asked.
inline std::string xfer_design_file(DgnTempFiles &files, const std::vector<const TelvElement *> &elements,
                                    int dimension = 3, const char *master = nullptr) {
    static int made = 0;
    std::string path = files.make("design" + std::to_string(++made) + ".dgn");
    DgnHeader header;
    EXPECT_EQ(dgn_create_output(dgn_seed(dimension).c_str(), path.c_str(), &header), 0);
    for (const TelvElement *e : elements)
        EXPECT_EQ(dgn_write_element(e, 0), 0);
    if (master)
        std::memcpy(header.bytes + DGN_HDR_MASTER_NAME, master, 2);
    EXPECT_EQ(dgn_write_header_and_finish(&header), 0);
    return path;
}

// A new object of the class answering the interface, or null.
template <class I>
com_ptr<I> xfer_create(REFCLSID clsid, REFIID iid) {
    com_ptr<I> made;
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, made.put_void());
    return made;
}

inline com_ptr<IZReadData> xfer_reader(REFCLSID clsid = CLSID_ZReadDgn) {
    return xfer_create<IZReadData>(clsid, IID_IZReadData);
}

inline com_ptr<IZWriteData> xfer_writer(REFCLSID clsid = CLSID_ZWriteDgn) {
    return xfer_create<IZWriteData>(clsid, IID_IZWriteData);
}

// The server library of a class, loaded once more (it stays loaded), for its exports.
inline HMODULE xfer_module(REFCLSID clsid) {
    std::string path;
    if (FAILED(com_server_library(clsid, &path)))
        return nullptr;
    return LoadLibraryA(path.c_str());
}

template <class F>
F xfer_export(REFCLSID clsid, const char *name) {
    return reinterpret_cast<F>(GetProcAddress(xfer_module(clsid), name));
}

// A file of the text, removed at the end.
class TempFile {
  public:
    TempFile(const std::string &name, const std::string &text) : path_(dgn_temp(name)) { std::ofstream(path_) << text; }
    ~TempFile() { std::remove(path_.c_str()); }
    const char *path() const { return path_.c_str(); }

  private:
    std::string path_;
};

// The reader's records of one GetAllGraphics, given back at the end.
struct XferRecords {
    IZReadData *reader = nullptr;
    DWORD format = XFER_FORMAT_GT3D;
    int status = -1, count = 0;
    void **records = nullptr;
    XferRecords(IZReadData *r, DWORD f) : reader(r), format(f) { status = r->GetAllGraphics(f, &count, &records); }
    XferRecords(const XferRecords &) = delete;
    ~XferRecords() {
        reader->FreeGraphics(format, count, records);
        reader->FreeData(records);
    }
    GType *operator[](int i) const { return static_cast<GType *>(records[i]); }
};
