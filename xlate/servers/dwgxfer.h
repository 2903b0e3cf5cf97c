// dwgxfer, the AutoCAD drawing-file translator server: its reader ZReadAcad and writer
// ZWriteAcad over the AutoCAD file library and the converter library its INI file names.
//
//   dwgxfer_module          the server's two counters
//   ZReadAcad               IZReadData over a drawing
//   ZWriteAcad              IZWriteData into a drawing
//
// Neither writes messages. Records a converter gives carry the 1-based number of their
// entity; native records (format 0x1000) are AdEntity records, or AdBlock records among
// symbol definitions, each a c2d_alloc block released with FreeGraphics (native global data,
// one block, with FreeData).
#pragma once

#include "platform/com/comserver.h"
#include "platform/dwgfile/dwgfile.h"
#include "platform/geomlib/linalg1.h"
#include "xlate/conv/convcore.h"
#include "xlate/servers/acadconv.h"
#include "xlate/servers/xferiface.h"
#include "xlate/servers/xferobject.h"
#include "xlate/servers/xferparts.h"

#include <memory>
#include <string>
#include <vector>

com_module_counters &dwgxfer_module();

// Reads a drawing into geometry records through the converter library, or hands out its
// entities, blocks and header (formats 0x800 and 0x1000).
class ZReadAcad final : public xfer_kept_reader {
  public:
    explicit ZReadAcad(IUnknown *const *controlling) : xfer_kept_reader(controlling) {}
    ~ZReadAcad();
    static com_module_counters &module() { return dwgxfer_module(); }
    HRESULT post_create() { return S_OK; }

    int SetConfigurationFile(const char *path) override;
    int OpenFile(const char *path) override;
    int CloseFile() override;
    int SetGraphicsFilter(int filter) override;
    int SetView(const ViewRecord *view) override;
    int GetView(ViewRecord **view) override;
    int GetTotalNumberOfElements(int *count) override;
    int GetGlobalData(DWORD format, void **data) override;
    int GetOutputFormats(std::uint16_t *formats) override;
    int GetAllGraphics(DWORD format, int *count, void ***records) override;
    int GetNextGraphics(DWORD format, int *count, void ***records) override;
    int GetGraphicsByNumber(DWORD format, int number, int *count, void ***records) override;
    int GetAllSymbolDefinitions(DWORD format, int *count, void ***records) override;
    int GetSymbolDefinition(DWORD format, const void *selector, void **record) override;
    int GetEstimatedProcessingTimeOfGetAllGraphics(DWORD format, const char *path, int *estimate) override;
    int FreeGraphics(DWORD format, int count, void **records) override;

  private:
    class Occasion;
    struct Conversion;

    bool configuration(const char *to, std::string *path) const;
    int load_converter(int format);
    int hand_over_once();
    int prepare(int format, Conversion *conversion);
    int default_view(Matrix4d *out);
    void restart_walk();
    int convert(const Conversion &c, AdEntity *entity, int number, int *count, GType ***made);
    int native_walk(int from, int upto, int *count, void ***records);
    void release_converter();
    template <class F>
    F entry(const char *name) const;

    AD_FILE file_ = nullptr;
    ConverterBinding binding_{0, nullptr, nullptr};
    HMODULE converter_ = nullptr; // the first library loaded: the entry points
    bool loaded_ = false, headerHanded_ = false, tablesHanded_ = false, blocksHanded_ = false;
    FontMap fonts_{-1, 0, nullptr};
    bool fontsRead_ = false;
    std::unique_ptr<Matrix4d> view_;
    double scale_ = 1.0;
    std::uint32_t unitCode_ = 0;
    int filter_ = 0;
    // GetNextGraphics' walk: entities read so far; moved when another walk used the file's.
    int walked_ = 0;
    bool walking_ = false, walkMoved_ = false;
};

// Writes geometry records, or a reader's native entities, blocks and tables, into a drawing.
class ZWriteAcad final : public xfer_kept_writer {
  public:
    explicit ZWriteAcad(IUnknown *const *controlling) : xfer_kept_writer(controlling) {}
    ~ZWriteAcad();
    static com_module_counters &module() { return dwgxfer_module(); }
    HRESULT post_create() { return S_OK; }

    int OpenFile(const char *path, int value, const char *seed) override;
    int CloseFile() override;
    int SetView(const Transform3d *placement) override;
    int GetView(Transform3d **placement) override;
    int GetInputFormats(std::uint16_t *formats) override;
    int PutGlobalData(DWORD formats, const GlobalDataRecord *data, IZReadData *reader) override;
    int PutGraphics(DWORD format, int count, void **records, IZReadData *reader, int unused) override;
    int PutSymbolDefinitions(DWORD format, int count, void **definitions, IZReadData *reader, int unused) override;
    int GetEstimatedProcessingTime(DWORD format, int count, int *estimate) override;

  private:
    struct Translation;
    // Symbol definitions fetched from a reader, kept (with the reader) until the file closes.
    struct Fetched {
        IZReadData *reader;
        DWORD format;
        int count;
        void **records;
    };

    IZReadData *seed_reader();
    bool dxf_output() const { return version_ >= 100 && version_ <= 102; }
    bool dwg_output() const { return version_ >= 10 && version_ <= 12; }
    void write_tables();
    void start_entities();
    Translation translation_from(IZReadData *source, void **tables) const;
    int copy_native(IZReadData *source, int count, void **numbers);
    int convert_records(int format, int count, void **records);
    void release_converter();
    template <class F>
    F entry(const char *name) const;

    std::string output_, seed_;
    AD_FILE out_ = nullptr;
    int version_ = 0;
    com_ptr<IZReadData> seedReader_;
    ConverterBinding binding_{0, nullptr, nullptr};
    HMODULE converter_ = nullptr;
    xfer_placement view_;
    bool entitiesStarted_ = false;
    std::vector<Fetched> fetched_;
};

using AcadReadObject = xfer_object<ZReadAcad, IID_IZReadData>;
using AcadWriteObject = xfer_object<ZWriteAcad, IID_IZWriteData>;
