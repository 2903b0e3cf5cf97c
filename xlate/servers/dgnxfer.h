// dgnxfer, the design-file translator server: its reader ZReadDgn and writer ZWriteDgn over the
// design-file library, the converter libraries its INI file names and the server's messages.
//
//   dgnxfer_module          the server's two counters
//   DgnConverters           the converter libraries an open file loaded
//   ZReadDgn                IZReadData over a design file
//   ZWriteDgn               IZWriteData into a design file
//   DgnReadObject, DgnWriteObject   the COM objects of the two classes
//   dgn_keep_configuration, dgn_estimate   what the two classes share
#pragma once

#include "platform/com/comserver.h"
#include "platform/dgnfile/dgnfile.h"
#include "platform/geomlib/linalg1.h"
#include "xlate/conv/convcore.h"
#include "xlate/servers/xferiface.h"
#include "xlate/servers/xferlog.h"
#include "xlate/servers/xferobject.h"
#include "xlate/servers/xferparts.h"

#include <string>

com_module_counters &dgnxfer_module();

// Paths are kept up to this many characters less one.
constexpr std::size_t DGN_PATH_CHARS = 260;

// The converter libraries and the entity map a configuration names, loaded for an open file:
// the binding handed to them and the first library, whose lifecycle exports are used.
class DgnConverters {
  public:
    DgnConverters() = default;
    DgnConverters(const DgnConverters &) = delete;
    DgnConverters &operator=(const DgnConverters &) = delete;
    ~DgnConverters() { release(); }

    // Loads the libraries ("Dlls" names from the server's directory) and the entity map: 1, or
    // 0 when the map cannot be loaded (the libraries loaded stay until release).
    int load(const std::string &config, const std::string &directory);
    // DGNCONVInitializeGlobals of the first library with the binding: false when it has none.
    bool initialize(const std::string &config);
    // DGNCONVResetGlobals of the first library, then every library, the handles and the map.
    void release();
    bool loaded() const { return module_ != nullptr; }
    // A lifecycle export of the first library, or null.
    template <class F>
    F lifecycle(const char *name) const {
        return module_ ? reinterpret_cast<F>(GetProcAddress(module_, name)) : nullptr;
    }
    // The entry point of the entity map's first row named `name` (exact compare), or null.
    ConverterEntry entry_for(const char *name) const;
    // The first library's file.
    std::string file_name() const;
    // DGNCONVStartLogging with the descriptor: XFER_OK when found and answering 1, else
    // XFER_FAILED; with a log, the failure is written there (messages 10 or 35, then 11).
    int start_logging(int fd, const xfer_log *log) const;
    // DGNCONVStopLogging: XFER_OK when found and answering 1, else XFER_FAILED.
    int stop_logging() const;

  private:
    ConverterBinding binding_{0, nullptr, nullptr};
    HMODULE module_ = nullptr;
};

// Reads a design file into geometry records through the converter libraries, or hands out its
// element buffers (format 0x1000). One input file at a time (the design-file library's).
class ZReadDgn final : public com_delegating_part<IZReadData> {
  public:
    explicit ZReadDgn(IUnknown *const *controlling) : com_delegating_part(controlling) {}
    ~ZReadDgn();
    static com_module_counters &module() { return dgnxfer_module(); }
    // The server must be registered (E_OUTOFMEMORY otherwise); messages need dgnxfer.drx.
    HRESULT post_create();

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
    int StartLogging(int fd) override;
    int StopLogging() override;
    int GetFileName(const char **name) override;
    int FreeGraphics(DWORD format, int count, void **records) override;
    int FreeData(void *block) override;

  private:
    int read_records(int format, int *count, void ***records);
    int read_native(int *count, void ***records);

    std::string config_, input_;
    DgnConverters converters_;
    double scale_ = 1.0;
    std::uint32_t unitCode_ = 0;
    Matrix4d view_ = la_identity_4x4();
    bool viewSet_ = false;
    xfer_log log_;
};

// Writes geometry records into a design file made from a seed file through the converter
// libraries its INI file names, with the working units and global origin of the global data it
// is given. One output file at a time (the design-file library's). A host that also reads in
// the same process reads before it opens the writer (the converter libraries serve the server
// that initialised them last) and closes the writer before the reader (either's CloseFile ends
// the design-file library's work).
//
// Decisions beyond what the slots spell out:
// - PutGlobalData with 0x1000 or 0x800 and a reader answers 0 when it stored the reader's
//   header block, and PutGraphics with 0x1000 writes the reader's native elements (as stored)
//   whose 1-based numbers the slots of the array hold.
// - Records that a GGroup record of the same PutGraphics call lists (by element identifier)
//   are written in one graphic group: the group's number when its name is one, else a new
//   number; the group record itself has no element.
class ZWriteDgn final : public com_delegating_part<IZWriteData> {
  public:
    explicit ZWriteDgn(IUnknown *const *controlling) : com_delegating_part(controlling) {}
    ~ZWriteDgn();
    static com_module_counters &module() { return dgnxfer_module(); }
    HRESULT post_create();

    int SetConfigurationFile(const char *path) override;
    int OpenFile(const char *path, int value, const char *seed) override;
    int CloseFile() override;
    int SetView(const Transform3d *placement) override;
    int GetView(Transform3d **placement) override;
    int GetInputFormats(std::uint16_t *formats) override;
    int PutGlobalData(DWORD formats, const GlobalDataRecord *data, IZReadData *reader) override;
    int PutGraphics(DWORD format, int count, void **records, IZReadData *reader, int unused) override;
    int PutSymbolDefinitions(DWORD format, int count, void **definitions, IZReadData *reader, int unused) override;
    int GetEstimatedProcessingTime(DWORD format, int count, int *estimate) override;
    int StartLogging(int fd) override;
    int StopLogging() override;

  private:
    int fail_open(int status);
    void keep_header();
    int put_units_and_range(const GlobalDataRecord &data);
    int put_reader_header(IZReadData *reader);
    int put_records(int format, int count, void **records);
    int put_native(int count, void **numbers, IZReadData *reader);
    void write(TelvElement *element, int mode);

    std::string config_, output_, seed_;
    DgnConverters converters_;
    DgnHeader header_{}; // the output's header block; its range grows with what is written
    xfer_placement view_;
    double scale_ = 1.0;
    bool globalPut_ = false;
    xfer_log log_;
};

using DgnReadObject = xfer_object<ZReadDgn, IID_IZReadData>;
using DgnWriteObject = xfer_object<ZWriteDgn, IID_IZWriteData>;

// The configuration path checks the reader and writer share: messages 3, 4 and 5 and 0 for a
// path that cannot be read or is too long; else 1 and the path kept.
int dgn_keep_configuration(const char *path, const xfer_log &log, std::string *kept);
// An estimate of the amount (bytes or records) divided by the format's rate, rounded: XFER_OK,
// or XFER_FAILED for a format other than 0x100, 0x200 and 0x1000.
int dgn_estimate(double amount, DWORD format, double flat, double solid, double native, int *estimate);
