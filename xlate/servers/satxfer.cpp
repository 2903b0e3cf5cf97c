// satxfer, the ACIS translator server: its reader ZReadAcis, which hands out the input's name
// as one file record, and its writer ZWriteAcis, which copies ".sat" files into its output or
// has the solid kernel save bodies there, and copies one file to another. Problems go to the
// debugger's output.
//
// A record the reader hands out names its file in a BSTR of its own: FreeGraphics releases the
// name of every file record, and removes the file of a record flagged temporary.
#include "geom/autokit/autokit.h"
#include "platform/solidkern1/solidkern1.h"
#include "xlate/servers/xferobject.h"
#include "xlate/servers/xferparts.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

com_module_counters &satxfer_module() {
    static com_module_counters module;
    return module;
}

void debug(const char *text) { OutputDebugStringA(text); }

// The record's file name as 8-bit text (a BSTR block to release), or null.
struct FileName {
    char *text = nullptr;
    HRESULT status = S_OK;
    explicit FileName(const SatFileRecord &record) { status = BstrToAnsi(static_cast<BSTR>(record.data), &text); }
    ~FileName() { SysFreeString(reinterpret_cast<BSTR>(text)); }
};

class ZReadAcis final : public xfer_kept_reader {
  public:
    explicit ZReadAcis(IUnknown *const *controlling) : xfer_kept_reader(controlling) {}
    ~ZReadAcis() { CloseFile(); }
    static com_module_counters &module() { return satxfer_module(); }
    HRESULT post_create() { return S_OK; }

    int SetConfigurationFile(const char *path) override {
        config_ = path ? path : "";
        return 1;
    }
    int OpenFile(const char *path) override {
        if (!xfer_readable(path))
            return XFER_NO_FILE;
        CloseFile();
        input_ = path;
        in_ = std::fopen(path, "r");
        if (!in_) {
            input_.clear();
            return XFER_NOT_OPENED;
        }
        return XFER_OK;
    }
    int CloseFile() override {
        if (in_)
            std::fclose(in_);
        in_ = nullptr;
        return 1;
    }
    int SetGraphicsFilter(int) override { return XFER_OK; }
    int SetView(const ViewRecord *) override { return 1; }
    int GetView(ViewRecord **) override { return XFER_OK; } // the out pointer is left as it is
    int GetTotalNumberOfElements(int *count) override {
        if (count)
            *count = 0;
        return XFER_OK;
    }
    int GetGlobalData(DWORD, void **data) override {
        if (data)
            *data = nullptr;
        return XFER_OK;
    }
    int GetOutputFormats(std::uint16_t *formats) override {
        if (formats)
            *formats = XFER_FORMAT_NATIVE | XFER_FORMAT_ACIS;
        return 1;
    }
    // One record naming the input file; the file is closed, so a second call answers 14.
    int GetAllGraphics(DWORD format, int *count, void ***records) override {
        if (count)
            *count = 0;
        if (records)
            *records = nullptr;
        if (xfer_format_of(format) != XFER_FORMAT_ACIS || !count || !records)
            return XFER_FAILED;
        if (!in_)
            return XFER_READ_ERROR;
        CloseFile();
        auto **array = static_cast<void **>(c2d_alloc(sizeof(void *)));
        auto *record = static_cast<SatFileRecord *>(c2d_alloc(sizeof(SatFileRecord)));
        if (!array || !record) {
            debug("Error: No memory\n");
            c2d_free(array);
            c2d_free(record);
            return XFER_NO_MEMORY;
        }
        BSTR name = nullptr;
        if (FAILED(AnsiToBstr(input_.c_str(), &name))) {
            c2d_free(array);
            c2d_free(record);
            return XFER_FAILED;
        }
        *record = {SAT_RECORD_FILE, 0, name};
        array[0] = record;
        *count = 1;
        *records = array;
        return XFER_OK;
    }
    int GetNextGraphics(DWORD, int *, void ***) override { return XFER_FAILED; }
    int GetGraphicsByNumber(DWORD, int, int *, void ***) override { return XFER_FAILED; }
    int GetAllSymbolDefinitions(DWORD, int *, void ***) override { return XFER_OK; }
    int GetSymbolDefinition(DWORD, const void *, void **) override { return XFER_OK; }
    int GetEstimatedProcessingTimeOfGetAllGraphics(DWORD, const char *, int *estimate) override {
        if (estimate)
            *estimate = 0;
        return XFER_OK;
    }
    int FreeGraphics(DWORD format, int count, void **records) override {
        if (xfer_format_of(format) != XFER_FORMAT_ACIS || !records)
            return 1;
        for (int i = 0; i < count; ++i) {
            auto *record = static_cast<SatFileRecord *>(records[i]);
            if (record && record->kind == SAT_RECORD_FILE) {
                auto *name = static_cast<BSTR>(record->data);
                if (record->temporary && name)
                    _wremove(name);
                SysFreeString(name);
            }
            c2d_free(record);
        }
        return 1;
    }

  private:
    std::FILE *in_ = nullptr;
};

class ZWriteAcis final : public xfer_kept_writer {
  public:
    explicit ZWriteAcis(IUnknown *const *controlling) : xfer_kept_writer(controlling) {}
    ~ZWriteAcis() { CloseFile(); }
    static com_module_counters &module() { return satxfer_module(); }
    HRESULT post_create() { return S_OK; }

    int OpenFile(const char *path, int value, const char *) override {
        CloseFile();
        if (!path)
            return XFER_NOT_OPENED;
        output_ = path;
        out_ = std::fopen(path, "w");
        if (!out_) {
            output_.clear();
            return XFER_NOT_OPENED;
        }
        value_ = value;
        return XFER_OK;
    }
    int CloseFile() override {
        if (out_)
            std::fclose(out_);
        out_ = nullptr;
        output_.clear();
        value_ = 0;
        return 1;
    }
    int SetView(const Transform3d *) override { return 1; }  // the placement is not kept
    int GetView(Transform3d **) override { return XFER_OK; } // the out pointer is left as it is
    int GetInputFormats(std::uint16_t *formats) override {
        if (formats)
            *formats = XFER_FORMAT_COPY | XFER_FORMAT_NATIVE | XFER_FORMAT_ACIS;
        return 1;
    }
    int PutGlobalData(DWORD, const GlobalDataRecord *, IZReadData *) override { return XFER_OK; }
    int PutGraphics(DWORD format, int count, void **records, IZReadData *, int) override {
        if (count <= 0)
            return XFER_OK;
        int fmt = xfer_format_of(format);
        if (fmt == XFER_FORMAT_COPY)
            return copy(count, records);
        // Only file records and bodies are written: any other format writes nothing and succeeds.
        if (fmt != XFER_FORMAT_ACIS)
            return XFER_OK;
        if (!records || !out_)
            return XFER_FAILED;
        ENTITY_LIST bodies;
        for (int i = 0; i < count; ++i) {
            auto *record = static_cast<SatFileRecord *>(records[i]);
            if (record && record->kind == SAT_RECORD_BODY) {
                bodies.add(static_cast<ENTITY *>(record->data));
            } else if (record && record->kind == SAT_RECORD_FILE) {
                FileName name(*record);
                if (FAILED(name.status))
                    return XFER_FAILED;
                std::FILE *in = name.text ? std::fopen(name.text, "r") : nullptr;
                if (!in) {
                    debug("ERROR: Cannot open file.");
                    continue;
                }
                for (int c; (c = std::fgetc(in)) != EOF;)
                    windows_putc(c, out_);
                std::fclose(in);
            } else {
                debug("ERROR: Not a body pointer.");
                return XFER_FAILED;
            }
        }
        if (bodies.count() > 0)
            save(bodies);
        return XFER_OK;
    }
    int PutSymbolDefinitions(DWORD, int, void **, IZReadData *, int) override { return XFER_OK; }
    int GetEstimatedProcessingTime(DWORD, int, int *) override { return XFER_OK; } // the out value is left

  private:
    // The first file record's file copied to the second's.
    int copy(int count, void **records) {
        if (count != 2 || !records) {
            debug("ERROR: Not 2 elements in list.\n");
            return XFER_FAILED;
        }
        auto *from = static_cast<SatFileRecord *>(records[0]), *to = static_cast<SatFileRecord *>(records[1]);
        if (!from || !to || from->kind != SAT_RECORD_FILE || to->kind != SAT_RECORD_FILE) {
            debug("ERROR: Reading bodies not yet implemented.\n");
            return XFER_FAILED;
        }
        FileName source(*from), target(*to);
        if (FAILED(source.status) || FAILED(target.status))
            return XFER_FAILED;
        return xfer_copy_file(source.text, target.text) ? XFER_OK : XFER_FAILED;
    }

    // The bodies saved by the kernel inside one transaction.
    void save(const ENTITY_LIST &bodies) {
        BULLETIN_BOARD *marker = nullptr;
        api_bb_begin(&marker);
        outcome saved = api_save_entity_list(out_, 1, bodies);
        if (!saved.ok())
            debug(" api_save_entity_list FAILED !!!!\n");
        outcome ended = api_bb_end(saved, &marker);
        if (marker)
            api_bb_delete(marker);
        if (!ended.ok())
            debug("Save Acis Body Failed\n");
    }

    std::string output_;
    int value_ = 0;
    std::FILE *out_ = nullptr;
};

const com_class_entry satxfer_classes[] = {
    xfer_class_entry<ZReadAcis, IID_IZReadData>(CLSID_ZReadAcis),
    xfer_class_entry<ZWriteAcis, IID_IZWriteData>(CLSID_ZWriteAcis),
};

} // namespace

COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void **out) {
    return com_get_class_object(satxfer_classes, clsid, iid, out);
}

COM_EXPORT HRESULT DllCanUnloadNow() { return com_can_unload(satxfer_module()); }
