// xlate_host: a host of the translator servers for users and tests. It creates the design-file
// reader and writer by class identifier and drives IZReadData and IZWriteData as a host does.
//
//   xlate_host read [--fmt 0x100|0x200|0x1000] [--config INI] FILE
//
// prints the global data (native: the dimension and the units per master unit) and a line per
// record: its number, class, element id, level, colour and coordinates (a group: its name and
// the numbers of its members; a native element: its type name, level, colour index and graphic
// group), then the count and the status. Without --config the 3D and native formats use
// DGNGT3D.INI beside the server, the 2D format the reader's own default.
//
//   xlate_host copy [--fmt 0x200|0x100|0x1000] [--seed SEED] IN OUT
//
// reads IN with the reader and writes OUT with the writer from the seed (a name without a
// directory is one in the current directory; without --seed, the one the writer's
// configuration names): the global data, then the records (native: the
// elements, but for the file's own setup elements (DGN_SETUP_TYPES), which the seed
// brings). The readers use DGNGT3D.INI (2D records: DGNGT2D.INI), the writer
// GT3DDGN.INI or GT2DDGN.INI beside the server. It prints the records read, what PutGraphics
// answered and whether the output was finished. The servers' messages go to standard error.
#include "platform/dgnfile/dgnfile.h"
#include "xlate/servers/xferiface.h"

#include "geom/gtypefree/gtype.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: xlate_host read [--fmt 0x100|0x200|0x1000] [--config INI] FILE\n"
                         "       xlate_host copy [--fmt 0x200|0x100|0x1000] [--seed SEED] IN OUT\n");
    return 2;
}

void print_point(const Point3d &p) { std::printf(" %.12g %.12g %.12g", p.x, p.y, p.z); }
void print_point(const Point2d &p) { std::printf(" %.12g %.12g", p.x, p.y); }

void print_geometry(const GeomRef &g);

template <class P>
void print_points(const P *points, std::uint32_t count) {
    for (std::uint32_t i = 0; points && i < count; ++i)
        print_point(points[i]);
}

void print_ellipse(const GEllipse &e) {
    print_point(e.center);
    print_point(e.majorAxis);
    std::printf(" %.12g", e.axisRatio);
}

void print_ellipse(const GEllipse2d &e) {
    print_point(e.center);
    print_point(e.majorAxis);
    std::printf(" %.12g %d", e.axisRatio, e.sense);
}

void print_members(const GeomRef *members, std::uint32_t count) {
    for (std::uint32_t i = 0; members && i < count; ++i)
        print_geometry(members[i]);
}

// The coordinates of a curve or point, in the order its record keeps them.
void print_geometry(const GeomRef &g) {
    const void *p = g.geometry;
    if (!p)
        return;
    int status = CL_OK;
    switch (g.kind) {
    case GTypeKind::GPoint: print_point(static_cast<const GPoint *>(p)->position); break;
    case GTypeKind::GPoint2d: print_point(static_cast<const GPoint2d *>(p)->position); break;
    case GTypeKind::GLine: {
        Point3d a{}, b{};
        cl_line_end_points(static_cast<const GLine *>(p), &a, &b, &status);
        print_point(a), print_point(b);
        break;
    }
    case GTypeKind::GLine2d:
    case GTypeKind::GLineString2d:
    case GTypeKind::GBspCurve2d: {
        if (g.kind == GTypeKind::GLineString2d) {
            auto *s = static_cast<const GLineString2d *>(p);
            print_points(s->points, s->pointCount);
        } else if (g.kind == GTypeKind::GBspCurve2d) {
            auto *c = static_cast<const GBspCurve2d *>(p);
            print_points(c->poles, c->poleCount);
        } else {
            Point2d a{}, b{};
            c2d_end_points(&g, &a, &b, &status);
            print_point(a), print_point(b);
        }
        break;
    }
    case GTypeKind::GLineString: {
        auto *s = static_cast<const GLineString *>(p);
        print_points(s->points, s->pointCount);
        break;
    }
    case GTypeKind::GBspCurve: {
        auto *c = static_cast<const GBspCurve *>(p);
        print_points(c->poles, c->poleCount);
        break;
    }
    case GTypeKind::GEllipse: print_ellipse(*static_cast<const GEllipse *>(p)); break;
    case GTypeKind::GEllipse2d: print_ellipse(*static_cast<const GEllipse2d *>(p)); break;
    case GTypeKind::GArc: {
        auto *a = static_cast<const GArc *>(p);
        print_ellipse(*a);
        std::printf(" %.12g %.12g", a->startAngle, a->endAngle);
        break;
    }
    case GTypeKind::GArc2d: {
        auto *a = static_cast<const GArc2d *>(p);
        print_ellipse(*a);
        std::printf(" %.12g %.12g", a->startAngle, a->endAngle);
        break;
    }
    case GTypeKind::GComplexString: {
        auto *c = static_cast<const GComplexString *>(p);
        print_members(c->members, c->memberCount);
        break;
    }
    case GTypeKind::GComplexString2d: {
        auto *c = static_cast<const GComplexString2d *>(p);
        print_members(c->members, c->memberCount);
        break;
    }
    case GTypeKind::GText: { // the first run's origin
        auto *box = static_cast<const GTextBox *>(p);
        const GTextRun *run = box->runCount && box->runs ? box->runs[0].run : nullptr;
        if (run && run->placement) {
            const double *o = run->placement;
            print_point(Point3d{o[0], o[1], run->placementForm == GTEXT_PLACEMENT_3D ? o[2] : 0.0});
        }
        break;
    }
    default: break;
    }
}

const char *class_name(GTypeKind kind) {
    switch (kind) {
    case GTypeKind::GGroup: return "GGroup";
    case GTypeKind::GPoint: return "GPoint";
    case GTypeKind::GLine: return "GLine";
    case GTypeKind::GLineString: return "GLineString";
    case GTypeKind::GComplexString: return "GComplexString";
    case GTypeKind::GEllipse: return "GEllipse";
    case GTypeKind::GArc: return "GArc";
    case GTypeKind::GBspCurve: return "GBspCurve";
    case GTypeKind::GPlane: return "GPlane";
    case GTypeKind::GText: return "GText";
    case GTypeKind::GPoint2d: return "GPoint2d";
    case GTypeKind::GLine2d: return "GLine2d";
    case GTypeKind::GLineString2d: return "GLineString2d";
    case GTypeKind::GComplexString2d: return "GComplexString2d";
    case GTypeKind::GEllipse2d: return "GEllipse2d";
    case GTypeKind::GArc2d: return "GArc2d";
    case GTypeKind::GBspCurve2d: return "GBspCurve2d";
    default: return "GType";
    }
}

void print_record(const GType *r) {
    std::uint32_t c = r->symbology.color;
    std::printf("%u %s %u %d #%02x%02x%02x", r->head.sequence, class_name(r->kind), r->head.elementId, r->level,
                c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    if (r->kind == GTypeKind::GGroup) {
        auto *h = static_cast<const GGroupHeader *>(r->geometry);
        std::string name;
        for (const char16_t *n = h && h->name ? h->name : u""; *n; ++n)
            name += *n < 0x80 ? static_cast<char>(*n) : '?';
        std::printf(" \"%s\" members", name.c_str());
        for (std::uint8_t i = 0; r->headerCopies && i < r->headerCopyCount; ++i)
            std::printf(" %u", r->headerCopies[i].sequence);
    } else {
        print_geometry({r->geometry, r->kind});
    }
    std::printf("\n");
}

void print_element(int number, const TelvElement *e) {
    std::printf("%d %s %d %d %u\n", number, dgn_type_name(e), telv_level(e),
                telv_get<std::uint16_t>(e, TELV_SYMBOLOGY) >> 8, telv_get<std::uint16_t>(e, TELV_GROUP));
}

std::string beside_server(const char *file) {
    std::string library;
    if (FAILED(com_server_library(CLSID_ZReadDgn, &library)))
        return {};
    return library.substr(0, library.rfind('/') + 1) + file;
}

// A server object of the class answering the interface, logging to standard error and
// configured by the file when one is named; null after a message when it cannot be.
template <class I>
com_ptr<I> server(REFCLSID clsid, REFIID iid, const char *what, const std::string &configuration) {
    com_ptr<I> made;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, made.put_void());
    if (FAILED(hr)) {
        std::fprintf(stderr, "xlate_host: cannot create the design-file %s (0x%08x)\n", what, unsigned(hr));
        return nullptr;
    }
    made->StartLogging(STDERR_FILENO);
    if (!configuration.empty() && made->SetConfigurationFile(configuration.c_str()) != 1) {
        std::fprintf(stderr, "xlate_host: configuration %s refused\n", configuration.c_str());
        return nullptr;
    }
    return made;
}

// The reader of the file; null after a message when it cannot be opened.
com_ptr<IZReadData> open_reader(DWORD format, const char *config, const char *file) {
    std::string configuration = config                       ? config
                                : format != XFER_FORMAT_GT2D ? beside_server("DGNGT3D.INI")
                                                             : beside_server("DGNGT2D.INI");
    com_ptr<IZReadData> reader = server<IZReadData>(CLSID_ZReadDgn, IID_IZReadData, "reader", configuration);
    if (!reader)
        return nullptr;
    int status = reader->OpenFile(file);
    if (status != XFER_OK) {
        std::fprintf(stderr, "xlate_host: OpenFile answered %d\n", status);
        return nullptr;
    }
    return reader;
}

int read(DWORD format, const char *config, const char *file) {
    com_ptr<IZReadData> opened = open_reader(format, config, file);
    if (!opened)
        return 1;
    IZReadData *reader = opened.get();
    void *global = nullptr;
    int status = reader->GetGlobalData(format, &global);
    if (status == XFER_OK && format == XFER_FORMAT_NATIVE) {
        auto *header = static_cast<const DgnHeader *>(global);
        std::printf("global native dimension %u subunits %d positional %d\n",
                    dgn_header_get<std::uint32_t>(header, DGN_HDR_DIMENSION) ? 3 : 2,
                    dgn_header_get<std::int32_t>(header, DGN_HDR_SUBUNITS),
                    dgn_header_get<std::int32_t>(header, DGN_HDR_UORS));
    } else if (status == XFER_OK) {
        auto *g = static_cast<const GlobalDataRecord *>(global);
        std::printf("global range %.12g %.12g %.12g %.12g %.12g %.12g unit %u\n", g->range[0], g->range[1], g->range[2],
                    g->range[3], g->range[4], g->range[5], g->unitCode);
    }
    reader->FreeData(global);
    int count = 0;
    void **records = nullptr;
    status = reader->GetAllGraphics(format, &count, &records);
    for (int i = 0; i < count; ++i) {
        if (format == XFER_FORMAT_NATIVE)
            print_element(i + 1, static_cast<const TelvElement *>(records[i]));
        else
            print_record(static_cast<const GType *>(records[i]));
    }
    std::printf("records %d status %d\n", count, status);
    reader->FreeGraphics(format, count, records);
    reader->FreeData(records);
    reader->StopLogging();
    reader->CloseFile();
    return status == XFER_OK ? 0 : 1;
}

// Elements a copy leaves to the seed: the file's setup, which the reader passes over for records.
bool setup_element(const TelvElement *e) { return dgn_setup_type(telv_type(e)); }

int copy(DWORD format, const char *seed, const char *in, const char *out) {
    com_ptr<IZReadData> opened = open_reader(format, nullptr, in);
    if (!opened)
        return 1;
    IZReadData *reader = opened.get();
    // Everything is read before the writer opens: the converter libraries, which reader and
    // writer share in one process, serve the server that initialised them last. For the native
    // format the writer takes the reader's header block and elements from the reader itself;
    // the global data handed over with it are the 3D records'.
    DWORD global_format = format == XFER_FORMAT_NATIVE ? DWORD{XFER_FORMAT_GT3D} : format;
    void *global = nullptr;
    int global_status = reader->GetGlobalData(global_format, &global);
    int count = 0;
    void **records = nullptr;
    int read_status = reader->GetAllGraphics(format, &count, &records);
    std::vector<void *> numbers;
    if (format == XFER_FORMAT_NATIVE)
        for (int i = 0; i < count; ++i)
            if (!setup_element(static_cast<const TelvElement *>(records[i])))
                numbers.push_back(reinterpret_cast<void *>(static_cast<std::intptr_t>(i + 1)));

    com_ptr<IZWriteData> writer = server<IZWriteData>(
        CLSID_ZWriteDgn, IID_IZWriteData, "writer",
        beside_server(format == XFER_FORMAT_GT2D ? "GT2DDGN.INI" : "GT3DDGN.INI"));
    // A seed named without a directory is the one here, not the one beside the server.
    std::string seed_path = seed && !std::strchr(seed, '/') ? std::string("./") + seed : seed ? seed : "";
    int status = writer ? writer->OpenFile(out, 0, seed ? seed_path.c_str() : nullptr) : XFER_FAILED;
    if (status == XFER_OK && global_status == XFER_OK)
        status = writer->PutGlobalData(format, static_cast<const GlobalDataRecord *>(global), reader);
    int put = XFER_FAILED;
    void *none = nullptr; // the array of an empty file: the writer refuses a null one
    if (status == XFER_OK)
        put = format == XFER_FORMAT_NATIVE ? writer->PutGraphics(format, static_cast<int>(numbers.size()),
                                                                 numbers.empty() ? &none : numbers.data(), reader, 0)
              : count == 0                 ? writer->PutGraphics(format, 0, &none, reader, 0)
                                           : writer->PutGraphics(format, count, records, reader, 0);
    else
        std::fprintf(stderr, "xlate_host: the writer answered %d\n", status);
    reader->FreeData(global);
    reader->FreeGraphics(format, count, records);
    reader->FreeData(records);
    // The writer closes first: closing either ends the design-file library's work.
    int finished = writer ? writer->CloseFile() : 0;
    if (writer)
        writer->StopLogging();
    reader->StopLogging();
    reader->CloseFile();
    std::printf("records %d read %d put %d finished %d\n", count, read_status, put, finished);
    return read_status == XFER_OK && put == XFER_OK && finished == 1 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    bool copying = argc >= 2 && std::strcmp(argv[1], "copy") == 0;
    if (argc < 3 || (!copying && std::strcmp(argv[1], "read") != 0))
        return usage();
    DWORD format = XFER_FORMAT_GT3D;
    const char *config = nullptr, *seed = nullptr;
    std::vector<const char *> files;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fmt") == 0 && i + 1 < argc) {
            format = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 0));
        } else if (!copying && std::strcmp(argv[i], "--config") == 0 && i + 1 < argc) {
            config = argv[++i];
        } else if (copying && std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = argv[++i];
        } else if (argv[i][0] != '-') {
            files.push_back(argv[i]);
        } else {
            return usage();
        }
    }
    if (files.size() != (copying ? 2u : 1u) ||
        (format != XFER_FORMAT_GT2D && format != XFER_FORMAT_GT3D && format != XFER_FORMAT_NATIVE))
        return usage();
    return copying ? copy(format, seed, files[0], files[1]) : read(format, config, files[0]);
}
