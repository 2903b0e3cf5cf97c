// The free routines on records of every kind, groups, texts, symbols and dimensions. The
// sanitizer build checks that each case returns the heap to where it was and touches no
// freed or foreign memory.
#include "geom/gtypefree/gtypefree.h"
#include "platform/geomlib/tests/samples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

// gtest keeps the storage of its trace stack once used: use it before measuring.
class NoLeak {
  public:
    NoLeak() : before_((warm_up(), live_bytes())) {}
    ~NoLeak() {
        if (before_ >= 0) {
            EXPECT_EQ(live_bytes(), before_);
        }
    }

  private:
    static void warm_up() { SCOPED_TRACE("warm up"); }
    long long before_;
};

template <class T>
T *block() {
    return static_cast<T *>(c2d_alloc(sizeof(T)));
}
void *bytes(std::size_t n) { return c2d_alloc(n); }

GType *record_of(GeomRef g) { return gtype_new(g.kind, g.geometry); }

// A group header with the given members.
GGroupHeader *group(std::vector<GType *> members, std::uint32_t format, std::uint32_t capacity) {
    auto *h = block<GGroupHeader>();
    h->name = static_cast<char16_t *>(bytes(GGROUP_NAME_CHARS * sizeof(char16_t)));
    h->memberCount = std::uint32_t(members.size());
    h->memberFormat = format;
    h->memberCapacity = capacity;
    if (!members.empty()) {
        h->members = static_cast<GType **>(bytes(members.size() * sizeof(GType *)));
        std::memcpy(h->members, members.data(), members.size() * sizeof(GType *));
    }
    return h;
}

GTextRunEntry run_entry(bool owns_char_format) {
    GTextRunEntry e{};
    e.run = block<GTextRun>();
    e.run->chars = static_cast<char16_t *>(bytes(20));
    e.run->auxiliary = bytes(8);
    e.run->placement = static_cast<double *>(bytes(9 * sizeof(double)));
    e.format = block<GTextFormat>();
    e.format->charFormat = block<GTextCharFormat>();
    e.format->charFormat->faceName = static_cast<char16_t *>(bytes(200));
    e.format->ownsCharFormat = owns_char_format ? 1 : 0;
    e.rangeBox = static_cast<Point3d *>(bytes(2 * sizeof(Point3d)));
    return e;
}

// A text with two runs and two list entries, one of which is shared with someone else.
struct Text {
    GTextBox *box;
    GTextCharFormat *foreign_format; // the run's format does not own it
    GTextListBlock *shared_block;    // the shared list entry's block
};

Text text(std::uint8_t format, GType *attached) {
    Text t{block<GTextBox>(), nullptr, nullptr};
    t.box->runCount = 2;
    t.box->runs = static_cast<GTextRunEntry *>(bytes(2 * sizeof(GTextRunEntry)));
    t.box->runs[0] = run_entry(true);
    t.box->runs[1] = run_entry(false);
    t.foreign_format = t.box->runs[1].format->charFormat;
    t.box->list.count = 2;
    t.box->list.entries = static_cast<GTextListEntry *>(bytes(2 * sizeof(GTextListEntry)));
    for (int i = 0; i < 2; ++i) {
        t.box->list.entries[i].block = block<GTextListBlock>();
        t.box->list.entries[i].block->buffer = bytes(16);
    }
    t.box->list.entries[1].shared = 1;
    t.shared_block = t.box->list.entries[1].block;
    t.box->recordFormat = format;
    t.box->record = attached;
    return t;
}

void free_foreign(Text &t) {
    c2d_free(t.foreign_format->faceName);
    c2d_free(t.foreign_format);
    c2d_free(t.shared_block->buffer);
    c2d_free(t.shared_block);
}

GSymbolDefinition *symbol(std::vector<GType *> members, std::uint32_t format) {
    auto *s = block<GSymbolDefinition>();
    s->name = bytes(32);
    s->description = bytes(64);
    s->memberCount = std::uint32_t(members.size());
    s->members = static_cast<GType **>(bytes(members.size() * sizeof(GType *)));
    if (!members.empty())
        std::memcpy(s->members, members.data(), members.size() * sizeof(GType *));
    s->memberFormat = format;
    return s;
}

GSymbolInstance *instance() {
    auto *s = block<GSymbolInstance>();
    s->name = bytes(32);
    s->definitionName = bytes(32);
    s->attributes = bytes(100);
    return s;
}

GDimension *dimension() {
    auto *d = block<GDimension>();
    d->textPoint = block<Point3d>();
    d->style = bytes(776);
    return d;
}

GeomRef line2d() {
    auto *l = block<GLine2d>();
    *l = {{0, 0}, {1, 0}, 0, 1};
    return {l, GTypeKind::GLine2d};
}

} // namespace

TEST(GTypeFree, EveryThreeDimensionalKind) {
    // Sphere, torus and polymesh records are released with their boundaries and arrays.
    NoLeak guard;
    for (GTypeKind kind : sample_kinds3d) {
        GType *rec = record_of(make_sample(kind));
        rec->symbology.symbologyCode = 13;
        GTypeFree(rec);
    }
}

TEST(GTypeFree, EveryTwoDimensionalKind) {
    // The rectangle's block goes like every other 2D geometry block.
    NoLeak guard;
    for (GTypeKind kind : sample_kinds2d)
        GType2dFree(record_of(make_sample(kind)));
}

TEST(GTypeFree, SurfaceBoundariesAreFreedAsTheCurvesTheyAre) {
    NoLeak guard;
    // Model boundaries of a line, an arc and a line, one of an ellipse, one of a nested chain;
    // parameter boundaries of 2D lines and a 2D line string.
    GeomRef s = make_sample(GTypeKind::GBspSurface);
    auto *surface = static_cast<GBspSurface *>(s.geometry);
    int st;
    cl_free_boundaries(&surface->boundaries, &surface->boundaryCount, &st);
    GeomRef inner_chain{block<GComplexString>(), GTypeKind::GComplexString};
    *static_cast<GComplexString *>(inner_chain.geometry) = sample_chain(
        {sample_line({0, 0, 0}, {1, 0, 0}), sample_line({1, 0, 0}, {0, 0, 0})});
    std::vector<GComplexString> list{
        sample_chain({sample_line({0, 0, 0}, {2, 0, 0}), sample_arc({2, 1, 0}, {0, -1, 0}, 0, pi),
                      sample_line({2, 2, 0}, {0, 0, 0})}),
        sample_chain({sample_ellipse({0, 0, 0}, {1, 0, 0}, 0.5)}),
        sample_chain({inner_chain}),
    };
    surface->boundaries = static_cast<GComplexString *>(bytes(list.size() * sizeof(GComplexString)));
    std::memcpy(surface->boundaries, list.data(), list.size() * sizeof(GComplexString));
    surface->boundaryCount = std::uint32_t(list.size());

    GComplexString *uv = surface->paramBoundaries;
    GeomRef extra = line2d();
    auto *members = static_cast<GeomRef *>(bytes(2 * sizeof(GeomRef)));
    members[0] = uv[0].members[0];
    members[1] = extra;
    c2d_free(uv[0].members);
    uv[0].members = members;
    uv[0].memberCount = 2;
    GTypeFree(record_of(s));
}

TEST(GTypeFree, SurfaceListsWithoutEntries) {
    NoLeak guard;
    GeomRef s = make_sample(GTypeKind::GBspSurface);
    auto *surface = static_cast<GBspSurface *>(s.geometry);
    int st;
    cl_free_boundaries(&surface->boundaries, &surface->boundaryCount, &st);
    cl_free_boundaries(&surface->paramBoundaries, &surface->paramBoundaryCount, &st);
    // Empty lists behind non-null pointers: the walk skips them, the library's release takes
    // the empty arrays.
    surface->boundaries = static_cast<GComplexString *>(bytes(sizeof(GComplexString)));
    surface->paramBoundaries = static_cast<GComplexString *>(bytes(sizeof(GComplexString)));
    GTypeFree(record_of(s));
}

TEST(GTypeFree, RuledSurfaceWithoutItsSurfaceForm) {
    NoLeak guard;
    GeomRef r = make_sample(GTypeKind::GRuled);
    auto *ruled = static_cast<GRuled *>(r.geometry);
    int st;
    cl_release(ruled->surface, &st);
    ruled->surface = nullptr;
    GTypeFree(record_of(r));
}

TEST(GTypeFree, Groups) {
    NoLeak guard;
    // The geometries of one graphic.
    std::vector<GType *> three{record_of(make_sample(GTypeKind::GLine)), record_of(make_sample(GTypeKind::GPlane)),
                               record_of(make_sample(GTypeKind::GTorus))};
    GTypeFree(gtype_new(GTypeKind::GGroup, group(three, GGROUP_MEMBERS_3D, 3)));

    // Nested groups, 2D members under the 2D routine.
    GType *inner = gtype_new(GTypeKind::GGroup, group({record_of(line2d())}, GGROUP_MEMBERS_2D, 1));
    GType2dFree(
        gtype_new(GTypeKind::GGroup, group({inner, record_of(make_sample(GTypeKind::GArc2d))}, GGROUP_MEMBERS_2D, 2)));

    // Members of the other flavour stay: only the members array goes.
    GType *flat2d = record_of(line2d());
    GTypeFree(gtype_new(GTypeKind::GGroup, group({flat2d}, GGROUP_MEMBERS_2D, 1)));
    GType2dFree(flat2d);
    GType *flat3d = record_of(make_sample(GTypeKind::GLine));
    GType2dFree(gtype_new(GTypeKind::GGroup, group({flat3d}, GGROUP_MEMBERS_3D, 1)));
    GTypeFree(flat3d);

    // Capacity 0: the members and their array stay.
    GType *kept = record_of(make_sample(GTypeKind::GPoint));
    GGroupHeader *h = group({kept}, GGROUP_MEMBERS_3D, 0);
    GType **array = h->members;
    GTypeFree(gtype_new(GTypeKind::GGroup, h));
    GTypeFree(kept);
    c2d_free(array);

    // A header without name or members, and a group record without header.
    auto *bare = block<GGroupHeader>();
    bare->memberCapacity = 5;
    GTypeFree(gtype_new(GTypeKind::GGroup, bare));
    GTypeFree(gtype_new(GTypeKind::GGroup, nullptr));
}

TEST(GTypeFree, GraphicGroupHeaderCopies) {
    NoLeak guard;
    // A graphic group read from a design file: its name, no members, a head copy per member.
    for (int copies : {1, 255}) {
        GGroupHeader *h = group({}, GGROUP_MEMBERS_3D, 300);
        h->name[0] = u'7';
        h->memberCount = std::uint32_t(copies);
        GType *rec = gtype_new(GTypeKind::GGroup, h);
        rec->headerCopyCount = std::uint8_t(copies);
        rec->headerCopies = static_cast<GTypeHead *>(bytes(300 * sizeof(GTypeHead)));
        rec->headerCopies[copies - 1].elementId = 42;
        GTypeFree(rec);
    }
    // A count of 0 keeps the block.
    GType *rec = record_of(make_sample(GTypeKind::GLine));
    GTypeHead *heads = static_cast<GTypeHead *>(bytes(sizeof(GTypeHead)));
    rec->headerCopies = heads;
    GTypeFree(rec);
    c2d_free(heads);
}

TEST(GTypeFree, Texts) {
    NoLeak guard;
    enum Attached { NONE, FLAT, SOLID };
    struct Case {
        std::uint8_t format;
        Attached attached;
        bool freed_with_the_text;
    } cases[] = {
        {0, FLAT, true},   // a GType2d attached
        {1, SOLID, true},  // a GType attached
        {7, SOLID, false}, // another format: not ours to release
        {0, NONE, false},
    };
    for (const Case &c : cases) {
        GType *attached = c.attached == SOLID  ? record_of(make_sample(GTypeKind::GComplexString))
                          : c.attached == FLAT ? record_of(make_sample(GTypeKind::GComplexString2d))
                                               : nullptr;
        Text t = text(c.format, attached);
        GType *rec = gtype_new(GTypeKind::GText, t.box);
        if (c.attached == SOLID)
            GTypeFree(rec);
        else
            GType2dFree(rec);
        free_foreign(t);
        if (attached && !c.freed_with_the_text)
            GTypeFree(attached);
    }
}

TEST(GTypeFree, TextPartsOneByOne) {
    NoLeak guard;
    GFreeText(nullptr);
    GFreeTextRun(nullptr);
    GFreeBuffer(nullptr);
    GTextRunEntry e = run_entry(true);
    GFreeTextRun(&e);
    EXPECT_EQ(e.run, nullptr);
    EXPECT_EQ(e.format, nullptr);
    EXPECT_EQ(e.rangeBox, nullptr);
    GTextRunEntry partial{};
    partial.format = block<GTextFormat>(); // a format without character format
    GFreeTextRun(&partial);
    GTextHolder holder{3, static_cast<GTextListEntry *>(bytes(3 * sizeof(GTextListEntry)))};
    GFreeBuffer(&holder);
    EXPECT_EQ(holder.entries, nullptr);
}

TEST(GTypeFree, Symbols) {
    NoLeak guard;
    GTypeFree(gtype_new(GTypeKind::GSymbolDefinition,
                        symbol({record_of(make_sample(GTypeKind::GCone)), record_of(make_sample(GTypeKind::GLine))},
                               GSYMBOL_MEMBERS_3D)));
    GType2dFree(gtype_new(GTypeKind::GSymbolDefinition2d, symbol({record_of(line2d())}, GSYMBOL_MEMBERS_2D)));
    // Member format 2: the members are not released, only their array.
    GType *kept = record_of(make_sample(GTypeKind::GLine));
    GTypeFree(gtype_new(GTypeKind::GSymbolDefinition, symbol({kept, nullptr}, 2)));
    GTypeFree(kept);
    GTypeFree(gtype_new(GTypeKind::GSymbolInstance, instance()));
    GType2dFree(gtype_new(GTypeKind::GSymbolInstance2d, instance()));
    GSymbolDefinition *s = symbol({}, GSYMBOL_MEMBERS_3D);
    GFreeSymbolDefinition(s);
    EXPECT_EQ(s->name, nullptr);
    EXPECT_EQ(s->members, nullptr);
    c2d_free(s);
}

TEST(GTypeFree, Dimensions) {
    NoLeak guard;
    GType2dFree(gtype_new(GTypeKind::GDimension, dimension()));
    GTypeFree(gtype_new(GTypeKind::GDimension, dimension()));
    auto *d = dimension();
    c2d_free(d->style);
    d->style = nullptr;
    GType2dFree(gtype_new(GTypeKind::GDimension, d));
}

TEST(GTypeFree, KindsWithoutLayoutsLeaveTheirGeometry) {
    NoLeak guard;
    for (GTypeKind kind : {GTypeKind::GBoundaries, GTypeKind::GSatSolid, GTypeKind(77)}) {
        void *g = bytes(40);
        GTypeFree(gtype_new(kind, g));
        c2d_free(g);
    }
    for (GTypeKind kind : {GTypeKind::GBoundaries2d, GTypeKind::GSatSolid, GTypeKind::GLine}) {
        void *g = bytes(40); // a 3D kind code means nothing to the 2D routine
        GType2dFree(gtype_new(kind, g));
        c2d_free(g);
    }
    GTypeFree(nullptr);
    GType2dFree(nullptr);
}

TEST(GTypeFree, GeometryRoutines) {
    NoLeak guard;
    // Curves and surfaces release their parts, not their blocks.
    GeomRef cs = make_sample(GTypeKind::GComplexString);
    GFreeGeometry3dCurve(cs.kind, cs.geometry);
    EXPECT_EQ(static_cast<GComplexString *>(cs.geometry)->members, nullptr);
    c2d_free(cs.geometry);
    GeomRef plane = make_sample(GTypeKind::GPlane);
    GFreeGeometry3dSurface(plane.kind, plane.geometry);
    EXPECT_EQ(static_cast<GPlane *>(plane.geometry)->boundaries, nullptr);
    c2d_free(plane.geometry);
    GeomRef bsp = make_sample(GTypeKind::GBspCurve2d);
    GFreeGeometry2d(bsp.kind, bsp.geometry);
    c2d_free(bsp.geometry);
    // A member: its geometry's parts and block, not the GeomRef.
    GeomRef m = make_sample(GTypeKind::GLineString);
    GFreeMember(&m);
    EXPECT_EQ(m.geometry, nullptr);
    GFreeMember(nullptr);
    GFreeGeometry3dCurve(GTypeKind::GLine, nullptr);
    GFreeGeometry3dSurface(GTypeKind::GPlane, nullptr);
    GFreeGeometry2d(GTypeKind::GLineString2d, nullptr);
}
