// The translator servers' read and write interfaces, shared by the three servers and their
// hosts: data formats, status codes, the common records, the interface and class identifiers.
//
//   XFER_FORMAT_..., xfer_format_of   data formats; a format argument's low 16 bits count
//   XFER_OK ... XFER_NO_MEMORY         the status codes most slots answer
//   ViewRecord, GlobalDataRecord       a reader's view and global data
//   SatFileRecord                      the ACIS servers' record
//   IZReadData, IZWriteData            the interfaces (answers are status codes, not HRESULTs)
//   IID_IZReadData, IID_IZWriteData    one identifier each, whichever server implements it
//   CLSID_ZReadDgn ... CLSID_ZWriteAcis   the reader and writer classes of dgnxfer, dwgxfer,
//                                      satxfer
//
// Every block a reader hands out (arrays, records, global data, views) is the caller's; it
// returns records with FreeGraphics (the records, not the array) and every other block, the
// array too, with FreeData.
#pragma once

#include "platform/com/com.h"
#include "platform/geomlib/linalg1.h"

#include <cstdint>

enum : std::uint16_t {
    XFER_FORMAT_DGN = 11, // file kinds: only configuration file names use them
    XFER_FORMAT_AD = 12,
    XFER_FORMAT_SAT = 13,
    XFER_FORMAT_GT2D = 0x100,    // GType2d records
    XFER_FORMAT_GT3D = 0x200,    // GType records
    XFER_FORMAT_STEP = 0x400,    // a name only
    XFER_FORMAT_COPY = 0x800,    // whole-file copy
    XFER_FORMAT_NATIVE = 0x1000, // the server's own records (design-file element buffers, ...)
    XFER_FORMAT_ACIS = 0x4000,   // ACIS file records
};

// The format a 32-bit format argument names.
inline int xfer_format_of(DWORD format) { return static_cast<int>(format & 0xFFFF); }

enum : int {
    XFER_OK = 0,
    XFER_FAILED = 10,       // no current file, unsupported format, missing argument or entry point
    XFER_NO_FILE = 11,      // input missing, unreadable or its name too long; output not created
    XFER_NOT_OPENED = 12,   // invalid input file, missing seed file or output file name
    XFER_BAD_FILTER = 13,   // also: native records offered to a writer without a reader
    XFER_READ_ERROR = 14,   // fatal read error or no open file; symbol definition not found
    XFER_NO_ENTRY = 15,     // converter entry point missing, or the group order check failed
    XFER_NO_CONFIG = 16,    // configuration file missing or not loaded
    XFER_OUT_OF_RANGE = 17, // the global range does not fit the design file's coordinates
    XFER_NO_MEMORY = 20,    // out of memory while growing an output array
};

enum : std::uint32_t {
    XFER_VIEW_NAMED = 1,
    XFER_VIEW_ORTHOGRAPHIC = 2,
    XFER_VIEW_PERSPECTIVE = 3,
    XFER_VIEW_MATRIX = 4,
};

// 168 bytes: the view type, its data, the scale and the origin.
struct ViewRecord {
    std::uint32_t type;
    union {
        double matrix[4][4]; // XFER_VIEW_MATRIX, row order
        std::uint32_t named; // XFER_VIEW_NAMED: 1 "Top" ... 12 "SE Isometric"
        struct {
            Point3d reference, normal, projection;
        } orthographic; // XFER_VIEW_ORTHOGRAPHIC
    };
    double scale;
    Point3d origin;
};
static_assert(sizeof(ViewRecord) == 168);

struct GSymbology;

// 64 bytes: the global range (low x, y, z, high x, y, z), the master unit's unitsys code (0
// when unknown), and linetypes for a writer to hand its converter (none from the readers).
struct GlobalDataRecord {
    double range[6];
    std::uint32_t unitCode;
    std::uint32_t linetypeCount;
    const GSymbology *linetypes;
};
static_assert(sizeof(GlobalDataRecord) == 64);

// 16 bytes: the one record of format 0x4000.
struct SatFileRecord {
    std::uint32_t kind;      // SAT_RECORD_FILE or SAT_RECORD_BODY
    std::uint32_t temporary; // a file record: its file is removed when the record is released
    void *data;              // the file name (BSTR) or the solid kernel's body
};

enum : std::uint32_t { SAT_RECORD_FILE = 0, SAT_RECORD_BODY = 3 };

class IZReadData : public IUnknown {
  public:
    // 1 when the path was kept, 0 when refused.
    virtual int SetConfigurationFile(const char *path) = 0;
    virtual int OpenFile(const char *path) = 0;
    virtual int CloseFile() = 0; // 1
    virtual int SetGraphicsFilter(int filter) = 0;
    // Null: the configured default view.
    virtual int SetView(const ViewRecord *view) = 0;
    virtual int GetView(ViewRecord **view) = 0; // 1, a new block
    virtual int GetTotalNumberOfElements(int *count) = 0;
    virtual int GetGlobalData(DWORD format, void **data) = 0;
    virtual int GetOutputFormats(std::uint16_t *formats) = 0; // 1
    virtual int GetAllGraphics(DWORD format, int *count, void ***records) = 0;
    // 1 when the walk reached the end of the file.
    virtual int GetNextGraphics(DWORD format, int *count, void ***records) = 0;
    virtual int GetGraphicsByNumber(DWORD format, int number, int *count, void ***records) = 0;
    virtual int GetAllSymbolDefinitions(DWORD format, int *count, void ***records) = 0;
    virtual int GetSymbolDefinition(DWORD format, const void *selector, void **record) = 0;
    virtual int GetEstimatedProcessingTimeOfGetAllGraphics(DWORD format, const char *path, int *estimate) = 0;
    // A C runtime file descriptor.
    virtual int StartLogging(int fd) = 0;
    virtual int StopLogging() = 0;
    // The reader's own copy of the input path.
    virtual int GetFileName(const char **name) = 0;
    virtual int FreeGraphics(DWORD format, int count, void **records) = 0; // 1
    virtual int FreeData(void *block) = 0;                                 // 1
};

class IZWriteData : public IUnknown {
  public:
    virtual int SetConfigurationFile(const char *path) = 0;
    virtual int OpenFile(const char *path, int value, const char *seed) = 0;
    // 1 when the file was finished, else 0.
    virtual int CloseFile() = 0;
    // The placement is copied; 1, or 0 out of memory.
    virtual int SetView(const Transform3d *placement) = 0;
    virtual int GetView(Transform3d **placement) = 0;        // 1
    virtual int GetInputFormats(std::uint16_t *formats) = 0; // 1
    virtual int PutGlobalData(DWORD formats, const GlobalDataRecord *data, IZReadData *reader) = 0;
    // For the native format with a reader, records holds 1-based entity numbers; the last
    // argument is not read.
    virtual int PutGraphics(DWORD format, int count, void **records, IZReadData *reader, int unused) = 0;
    virtual int PutSymbolDefinitions(DWORD format, int count, void **definitions, IZReadData *reader, int unused) = 0;
    virtual int GetEstimatedProcessingTime(DWORD format, int count, int *estimate) = 0;
    virtual int StartLogging(int fd) = 0;
    virtual int StopLogging() = 0;
};

// {4C7DB028-FB77-4E58-AA35-544A926FABBD}
inline constexpr GUID IID_IZReadData{0x4c7db028, 0xfb77, 0x4e58, {0xaa, 0x35, 0x54, 0x4a, 0x92, 0x6f, 0xab, 0xbd}};
// {057ECB4D-3A67-4549-9EB8-960B4523D888}
inline constexpr GUID IID_IZWriteData{0x057ecb4d, 0x3a67, 0x4549, {0x9e, 0xb8, 0x96, 0x0b, 0x45, 0x23, 0xd8, 0x88}};
// {ADCEF202-8203-4AFF-8608-9B2F7F0B21F2}
inline constexpr GUID CLSID_ZReadDgn{0xadcef202, 0x8203, 0x4aff, {0x86, 0x08, 0x9b, 0x2f, 0x7f, 0x0b, 0x21, 0xf2}};
// {5D2D1E57-7BD4-4860-99B6-0FCCFFEA492D}
inline constexpr GUID CLSID_ZWriteDgn{0x5d2d1e57, 0x7bd4, 0x4860, {0x99, 0xb6, 0x0f, 0xcc, 0xff, 0xea, 0x49, 0x2d}};
// {3E807D18-A378-4925-B543-5188E848ED5D}
inline constexpr GUID CLSID_ZReadAcad{0x3e807d18, 0xa378, 0x4925, {0xb5, 0x43, 0x51, 0x88, 0xe8, 0x48, 0xed, 0x5d}};
// {A499A6F4-139F-4246-916E-195EBB6AFC69}
inline constexpr GUID CLSID_ZWriteAcad{0xa499a6f4, 0x139f, 0x4246, {0x91, 0x6e, 0x19, 0x5e, 0xbb, 0x6a, 0xfc, 0x69}};
// {B37C1438-E855-44E6-8645-AEC0780CC390}
inline constexpr GUID CLSID_ZReadAcis{0xb37c1438, 0xe855, 0x44e6, {0x86, 0x45, 0xae, 0xc0, 0x78, 0x0c, 0xc3, 0x90}};
// {AE5ED8FC-2104-4D39-9539-0C968190CC0E}
inline constexpr GUID CLSID_ZWriteAcis{0xae5ed8fc, 0x2104, 0x4d39, {0x95, 0x39, 0x0c, 0x96, 0x81, 0x90, 0xcc, 0x0e}};

// The exports of every translator server, for hosts that bind them by name.
using DllGetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void **);
using DllCanUnloadNowFn = HRESULT (*)();
