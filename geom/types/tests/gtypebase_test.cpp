// The record operations of the geometry type objects' base, over a small test object that
// holds one record of any kind.
#include "geom/gtypefree/gtypefree.h"
#include "geom/types/gtypebase.h"
#include "platform/framework/document.h"
#include "platform/framework/helper.h"
#include "platform/framework/tests/recording_collector.h"
#include "platform/geomlib/tests/samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr CLSID clsid_line{0x0a1b2c3d, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
// This identifier differs from the one above in its last byte alone, 0x67 against 0x66, so a
// header check that compares less than the whole identifier would take one class for the other.
constexpr CLSID clsid_arc{0x0a1b2c3d, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x67}};

std::vector<std::string> calls; // what the test objects were asked, in order

// Storage that lives on after a test (gtest's trace stack, the persistence library's table of
// stored objects, the call log) is made before measuring.
class NoLeak {
  public:
    // The comma operator fixes the order: the warm-up runs first, then the bytes are read. The
    // other way round, the tables made by the warm-up would count as leaked.
    NoLeak() : before_((warm_up(), live_bytes())) {}
    ~NoLeak() {
        if (before_ >= 0) {
            EXPECT_EQ(live_bytes(), before_);
        }
    }

  private:
    static void warm_up() {
        SCOPED_TRACE("warm up");
        ZPersistIsStored(nullptr);
        ZHelperReleaseHost(nullptr); // the helper's table of attachments
        calls.clear();
        // clear keeps the capacity, so with room for 64 entries the log can grow during a test
        // without the vector reallocating, which would look like a leak to the guard.
        calls.reserve(64);
    }
    long long before_;
};

// A geometry type object reduced to what the base needs: its record (a block of the library),
// its own IUnknown as the controlling object, and a relation context when a related object
// is set.
class graphic final : public ZGTypeBase {
  public:
    // The record is taken over as it is, without a copy. With owns set, the destructor frees it;
    // with owns false it is borrowed, and the caller must keep it alive for as long as this object
    // exists.
    explicit graphic(GeomRef g, bool owns = true) : context_(this), owns_(owns) {
        record = g.geometry;
        kind = g.kind;
        controllingUnknown = this;
    }
    HRESULT QueryInterface(REFIID iid, void **out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // The relation context is answered only while related is set, so a test switches the
        // relation on and off by assigning or resetting that one member. Other identifiers,
        // IZGraphic among them, are refused.
        if (iid == IID_IUnknown)
            *out = static_cast<IUnknown *>(this);
        else if (iid == IID_IZRelationContext && related)
            *out = static_cast<IZRelationContext *>(&context_);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        if (--refs_ == 0) {
            delete this;
            return 0;
        }
        return refs_;
    }
    // The reference is built from the current record and not from the constructor's argument,
    // since a load may have put another block or other parts in its place.
    ~graphic() override {
        GeomRef r{record, kind};
        int st;
        if (owns_)
            cl_free_geom(&r, &st);
    }
    void *held() const { return record; }
    ZObjectId style_reference() const { return styleReference; }
    IZGraphicOps *next_provider() const { return nextHandleProvider.get(); }

    com_ptr<IUnknown> related;

  private:
    struct context final : com_part<IZRelationContext> {
        explicit context(graphic *g) : com_part(g), g_(g) {}
        // The copied com_ptr adds a reference and detach hands it to the caller, who must release
        // it. The graphic keeps its own.
        HRESULT GetRelatedObject(IUnknown **out) override {
            *out = com_ptr<IUnknown>(g_->related).detach();
            return *out ? S_OK : S_FALSE;
        }
        void *com_interface(REFIID iid) override { return iid == IID_IZRelationContext ? this : nullptr; }
        graphic *g_;
    } context_;
    bool owns_;
    // The count starts at 1 for the creator, which is why new objects go through adopt; a plain
    // com_ptr would add a second reference that nobody gives back.
    ULONG refs_ = 1;
};

com_ptr<graphic> make(GTypeKind kind) { return com_ptr<graphic>::adopt(new graphic(make_sample(kind))); }

class style_object final : public com_object<IZStyle> {
  public:
    // The answer can be set from a test, and the call is logged even when it fails. That shows
    // whether drawing went on after a failed start.
    HRESULT BeginDraw(ZDrawRequest *) override {
        calls.push_back("begin");
        return begin_answer;
    }
    HRESULT EndDraw(ZDrawRequest *) override {
        calls.push_back("end");
        return S_OK;
    }
    HRESULT begin_answer = S_OK;

  private:
    void *com_interface(REFIID iid) override { return iid == IID_IUnknown || iid == IID_IZStyle ? this : nullptr; }
};

class renderer final : public com_object<IZRenderer> {
  public:
    // The kind is logged as its number, so an ellipse appears as "draw 15". The record is
    // remembered as a bare address, to be compared with the object's own record and not to be read
    // later.
    HRESULT DrawGeometry(BYTE kind, void *record) override {
        calls.push_back("draw " + std::to_string(kind));
        drawn = record;
        return answer;
    }
    HRESULT answer = S_OK;
    void *drawn = nullptr;

  private:
    void *com_interface(REFIID iid) override { return iid == IID_IUnknown || iid == IID_IZRenderer ? this : nullptr; }
};

// A drawing target that answers IZRenderer through QueryInterface, or not at all.
class canvas final : public com_object<IZStyle> {
  public:
    explicit canvas(renderer *r) : r_(r) {}
    HRESULT BeginDraw(ZDrawRequest *) override { return E_NOTIMPL; }
    HRESULT EndDraw(ZDrawRequest *) override { return E_NOTIMPL; }
    // The renderer handed out is a separate object with its own count. r_ is not counted, so the
    // renderer has to outlive the canvas; the drawing test declares it first for that.
    HRESULT QueryInterface(REFIID iid, void **out) override {
        if (iid == IID_IZRenderer && r_)
            return r_->QueryInterface(iid, out);
        return com_object::QueryInterface(iid, out);
    }

  private:
    // IZStyle is not answered, though the class derives from it. The draw request can name that
    // interface for the pointer it carries, yet a query has just IUnknown and perhaps the renderer
    // to find.
    void *com_interface(REFIID iid) override { return iid == IID_IUnknown ? this : nullptr; }
    renderer *r_;
};

class provider final : public com_object<IZGraphicOps> {
  public:
    HRESULT GetHandleCount(LONG *count) override {
        *count = 1;
        return S_OK;
    }
    // S_FALSE marks the answer as coming from here: the base's own box handles give S_OK, and an
    // index it refuses gives E_INVALIDARG.
    HRESULT GetHandle(LONG index, Point3d *, DWORD *, DWORD *) override {
        calls.push_back("next " + std::to_string(index));
        return S_FALSE;
    }
    HRESULT MoveHandle(LONG, const Point3d *) override { return S_OK; }
    HRESULT SetNextHandleProvider(IZGraphicOps *) override { return S_OK; }

  private:
    void *com_interface(REFIID iid) override { return iid == IID_IUnknown || iid == IID_IZGraphicOps ? this : nullptr; }
};

com_ptr<IZPersistManager> new_document() {
    zfw_document *doc = zfw_new_document();
    com_ptr<IZPersistManager> pm;
    // The manager interface holds the document from here on, so the creation reference can go. The
    // document ends with the last such interface.
    doc->QueryInterface(IID_IZPersistManager, pm.put_void());
    doc->Release();
    return pm;
}

void store(IZPersistManager *doc, IUnknown *object) {
    const BYTE zeros[16] = {};
    // A fatal assertion in a helper leaves the helper alone. The calling test goes on, and its
    // later checks run against an object that was not stored.
    ASSERT_EQ(doc->StoreObject(object, nullptr, ZPERSIST_NO_OWNER, zeros), S_OK);
}

// The fields of a record as the library archives them, for comparisons; the record stays
// the caller's.
std::vector<BYTE> fields(GTypeKind kind, void *record) {
    // The borrowed form keeps the destructor from freeing a record that belongs to someone else.
    // Comparing archived bytes follows the parts a record points to, where memcmp would compare
    // their addresses. Points cannot be compared this way, because the base's Transfer refuses
    // them.
    com_ptr<graphic> g = com_ptr<graphic>::adopt(new graphic({record, kind}, false));
    ZArchive out;
    ZArchiveBlock block{&out, 0, ZARCHIVE_SAVE};
    EXPECT_EQ(g->Transfer(&block), S_OK);
    return out.bytes();
}

} // namespace

TEST(GTypeBase, CategoriesAndTransforms) {
    NoLeak guard;
    Transform3d move = la_translation({1, 2, 3});
    // The axes double x and leave y and z alone. A circle or sphere would lose its round shape,
    // and a record with a single radius cannot express the result.
    Transform3d shear = la_from_matrix(la_matrix_from_axes({2, 0, 0}, {0, 1, 0}, {0, 0, 1}), {0, 0, 0});
    for (GTypeKind kind : sample_kinds3d) {
        SCOPED_TRACE(int(kind));
        com_ptr<graphic> g = make(kind);
        bool curve = cl_is_curve_kind(kind), surface = cl_is_surface_kind(kind);
        // The checks answer 0 for yes and 1 for no, the COM order of S_OK and S_FALSE, so the
        // result must not be used as a truth value. A kind in neither category gets 1 from both
        // and is refused by both transforms.
        EXPECT_EQ(g->CheckCurveKind(), curve ? 0 : 1);
        EXPECT_EQ(g->CheckSurfaceKind(), surface ? 0 : 1);
        EXPECT_EQ(g->TransformCurve(&move), curve ? S_OK : E_INVALIDARG);
        EXPECT_EQ(g->TransformSurface(&move), surface ? S_OK : E_INVALIDARG);
    }
    com_ptr<graphic> line = make(GTypeKind::GLine);
    // The transform works in place on the held record: the sample line starts at x = 0, and the
    // move by 1 shows in the same block read below.
    line->TransformCurve(&move);
    auto *l = static_cast<GLine *>(line->held());
    EXPECT_EQ(l->origin.x, 1.0);
    com_ptr<graphic> sphere = make(GTypeKind::GSphere);
    EXPECT_EQ(sphere->TransformSurface(&shear), E_FAIL); // the library cannot follow a shear
    EXPECT_EQ(sphere->TransformSurface(nullptr), E_INVALIDARG);
}

TEST(GTypeBase, GetGeometriesHandsOutADeepCopy) {
    NoLeak guard;
    for (GTypeKind kind : sample_kinds3d) {
        SCOPED_TRACE(int(kind));
        com_ptr<graphic> g = make(kind);
        ULONG count = 9;
        // A null reference asks the object to allocate both the GeomRef and its block. The count
        // starts at 9 to prove that it is overwritten with 1.
        GeomRef *ref = nullptr;
        ASSERT_EQ(g->GetGeometries(&count, &ref, 1, nullptr), S_OK);
        EXPECT_EQ(count, 1u);
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(ref->kind, kind);
        EXPECT_NE(ref->geometry, g->held());
        int st;
        if (kind != GTypeKind::GPoint) {
            EXPECT_EQ(fields(kind, ref->geometry), fields(kind, g->held()));
        } else {
            EXPECT_EQ(std::memcmp(ref->geometry, g->held(), sizeof(GPoint)), 0);
        }
        // Everything the copy points to is freed here, while the object frees its own record at
        // the end of the loop body. A shared part would be freed twice.
        cl_release_provided(ref, &st); // the copy shares nothing with the object
        EXPECT_EQ(st, CL_OK);
    }
}

TEST(GTypeBase, GetGeometriesFlagsAndCallerBlocks) {
    NoLeak guard;
    com_ptr<graphic> g = make(GTypeKind::GLineString);
    ULONG count = 9;
    // An address that must not be followed; the checks after the call show that neither the
    // pointer nor its target was used when the flag is absent.
    GeomRef *ref = reinterpret_cast<GeomRef *>(0x1); // not looked at without flag 1
    EXPECT_EQ(g->GetGeometries(&count, &ref, 0, nullptr), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ref, reinterpret_cast<GeomRef *>(0x1));
    EXPECT_EQ(g->GetGeometries(&count, nullptr, 1, nullptr), S_OK); // nothing allocated
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(g->GetGeometries(nullptr, nullptr, 1, nullptr), E_INVALIDARG);

    // A caller's GeomRef and block are reused and the block overwritten.
    GeomRef mine{c2d_alloc(cl_geom_block_bytes), GTypeKind::GPoint};
    void *block = mine.geometry;
    GeomRef *refp = &mine;
    ASSERT_EQ(g->GetGeometries(&count, &refp, 1, nullptr), S_OK);
    EXPECT_EQ(refp, &mine);
    EXPECT_EQ(mine.geometry, block);
    EXPECT_EQ(mine.kind, GTypeKind::GLineString);
    EXPECT_EQ(static_cast<GLineString *>(block)->pointCount, 4u);
    int st;
    // This frees the block and the points but not the GeomRef, which is on the stack.
    // cl_release_provided, used for the references the object allocated, frees the GeomRef as well
    // and would be wrong here.
    cl_free_geom(&mine, &st);

    // Flag 0x100 without a style array: the geometry is handed out, then E_INVALIDARG.
    GeomRef *fresh = nullptr;
    // 0x101 asks for geometry (1) and style (0x100) together. The error arrives after the geometry
    // has been handed out, so a caller has to release it even though the call failed.
    EXPECT_EQ(g->GetGeometries(&count, &fresh, 0x101, nullptr), E_INVALIDARG);
    ASSERT_NE(fresh, nullptr);
    cl_release_provided(fresh, &st);
    // With one: the style, here none (the object is in no document).
    IZStyle *style = reinterpret_cast<IZStyle *>(0x1);
    fresh = nullptr;
    EXPECT_EQ(g->GetGeometries(&count, &fresh, 0x101, &style), S_OK);
    EXPECT_EQ(style, nullptr);
    cl_release_provided(fresh, &st);
}

TEST(GTypeBase, GraphicClassAndLocate) {
    com_ptr<graphic> g = make(GTypeKind::GArc);
    DWORD value = 0;
    EXPECT_EQ(g->GetGraphicClass(&value), S_OK);
    EXPECT_EQ(value, 4u);
    ZLocateRequest request{0, ZLOCATE_POINT, {1, 2, 3}, {}, 0.5};
    com_ptr<recording_collector> collector = com_ptr<recording_collector>::adopt(new recording_collector);
    EXPECT_EQ(g->Locate(12345, &request, collector.get()), S_OK);
    ASSERT_EQ(collector->hits.size(), 1u);
    EXPECT_EQ(collector->hits[0].kind, BYTE(GTypeKind::GArc));
    // Locating passes the object's own record and not a copy, in contrast to GetGeometries. The
    // collector may look at it but must not free it.
    EXPECT_EQ(collector->hits[0].record, g->held());
    EXPECT_EQ(collector->hits[0].request, &request);
    EXPECT_EQ(collector->hits[0].graphic, static_cast<IUnknown *>(g.get()));
    // A missing collector is E_POINTER here, whereas most null arguments of this class give
    // E_INVALIDARG.
    EXPECT_EQ(g->Locate(0, &request, nullptr), E_POINTER);
}

TEST(GTypeBase, Ranges) {
    com_ptr<graphic> line = make(GTypeKind::GLine), plane = make(GTypeKind::GPlane), point = make(GTypeKind::GPoint);
    double box[6] = {};
    // Distinct start values show which fields the call writes: 7 and the 9s must become 0, the 8
    // must survive.
    ZRangeStatus status{7, 8, {9, 9}};
    ASSERT_EQ(line->GetCurveRange(box, &status), S_OK);
    EXPECT_EQ(status.code, 0u);
    EXPECT_EQ(status.kept, 8u); // bytes 4 to 7 stay the caller's
    EXPECT_EQ(status.detail[1], 0.0);
    // The range holds the low corner first and the high corner after it. The sample line runs from
    // the origin to (3, 4, 0), so box[3] to box[5] are its far end.
    const double want[6] = {0, 0, 0, 3, 4, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(box[i], want[i], 1e-12);
    status = {7, 8, {9, 9}};
    EXPECT_EQ(plane->GetCurveRange(box, &status), E_INVALIDARG); // cleared, then refused
    EXPECT_EQ(status.code, 0u);
    EXPECT_EQ(status.kept, 8u);
    EXPECT_EQ(plane->GetSurfaceRange(box, nullptr), S_OK);
    EXPECT_EQ(box[3], 1.0);
    // A point is neither a curve nor a surface, so both range calls refuse it.
    EXPECT_EQ(point->GetCurveRange(box, nullptr), E_INVALIDARG);
    EXPECT_EQ(point->GetSurfaceRange(box, nullptr), E_INVALIDARG);
    EXPECT_EQ(line->GetCurveRange(nullptr, nullptr), E_INVALIDARG);
    // A library failure: a line string without points.
    com_ptr<graphic> empty = com_ptr<graphic>::adopt(
        new graphic({c2d_alloc(sizeof(GLineString)), GTypeKind::GLineString}));
    // The kind is a proper curve, so the category check passes and the failure comes from the
    // library: E_FAIL, and not the E_INVALIDARG of a wrong kind.
    EXPECT_EQ(empty->GetCurveRange(box, nullptr), E_FAIL);
}

TEST(GTypeBase, TransferSavesAndLoadsEveryKind) {
    NoLeak guard;
    for (GTypeKind kind : sample_kinds3d) {
        SCOPED_TRACE(int(kind));
        com_ptr<graphic> source = make(kind);
        ZArchive out;
        ZArchiveBlock save{&out, 0, ZARCHIVE_SAVE};
        if (kind == GTypeKind::GPoint) { // the point has its own transfer
            EXPECT_EQ(source->Transfer(&save), E_INVALIDARG);
            continue;
        }
        ASSERT_EQ(source->Transfer(&save), S_OK);
        // Load into an object of the kind that already holds parts: they are released.
        com_ptr<graphic> target = make(kind);
        ZArchive in(out.bytes());
        ZArchiveBlock load{&in, 0, ZARCHIVE_LOAD | ZARCHIVE_SAVE}; // load wins
        ASSERT_EQ(target->Transfer(&load), S_OK);
        // A load has to consume exactly what the save wrote. A byte left over, or one too many
        // taken, would shift whatever follows in a real archive.
        EXPECT_EQ(in.left(), 0u);
        // Saving the loaded object again must give the same bytes, which covers the parts behind
        // the record's pointers as well.
        EXPECT_EQ(fields(kind, target->held()), out.bytes());
    }
}

TEST(GTypeBase, ALoadOfAnotherKindIsRefused) {
    NoLeak guard;
    com_ptr<graphic> line = make(GTypeKind::GLine), arc = make(GTypeKind::GArc), plane = make(GTypeKind::GPlane),
                     sphere = make(GTypeKind::GSphere);
    ZArchive from_line, from_plane;
    ZArchiveBlock save_line{&from_line, 0, ZARCHIVE_SAVE}, save_plane{&from_plane, 0, ZARCHIVE_SAVE};
    ASSERT_EQ(line->Transfer(&save_line), S_OK);
    ASSERT_EQ(plane->Transfer(&save_plane), S_OK);
    // The contents are kept as bytes before the attempts. A refused load must leave the object as
    // it was, so the new record has to be judged before the old one is replaced.
    std::vector<BYTE> arc_before = fields(GTypeKind::GArc, arc->held());
    std::vector<BYTE> sphere_before = fields(GTypeKind::GSphere, sphere->held());
    // A line (64-byte class record) into an arc, a plane into a sphere: refused, unchanged.
    ZArchive in_line(from_line.bytes()), in_plane(from_plane.bytes());
    ZArchiveBlock load_line{&in_line, 0, ZARCHIVE_LOAD}, load_plane{&in_plane, 0, ZARCHIVE_LOAD};
    EXPECT_EQ(arc->Transfer(&load_line), E_FAIL);
    EXPECT_EQ(sphere->Transfer(&load_plane), E_FAIL);
    EXPECT_EQ(fields(GTypeKind::GArc, arc->held()), arc_before);
    EXPECT_EQ(fields(GTypeKind::GSphere, sphere->held()), sphere_before);
    // A surface where a curve is expected, a truncated archive, no direction.
    ZArchive surface_as_curve(from_plane.bytes());
    ZArchiveBlock load_sc{&surface_as_curve, 0, ZARCHIVE_LOAD};
    EXPECT_EQ(line->Transfer(&load_sc), E_FAIL);
    std::vector<BYTE> cut(from_plane.bytes().begin(), from_plane.bytes().end() - 3);
    ZArchive truncated(cut);
    ZArchiveBlock load_cut{&truncated, 0, ZARCHIVE_LOAD};
    EXPECT_EQ(sphere->Transfer(&load_cut), E_FAIL);
    // With neither direction set the block is refused for its flags alone, so it does not matter
    // that this archive has already been read from.
    ZArchiveBlock neither{&in_line, 0, 0};
    EXPECT_EQ(line->Transfer(&neither), E_INVALIDARG);
    EXPECT_EQ(line->Transfer(nullptr), E_INVALIDARG);
    // A block that says load over an archive that is saving.
    ZArchive saving;
    ZArchiveBlock wrong_way{&saving, 0, ZARCHIVE_LOAD};
    EXPECT_EQ(line->Transfer(&wrong_way), E_FAIL);
}

TEST(GTypeBase, TransferWithHeader) {
    NoLeak guard;
    com_ptr<graphic> line = make(GTypeKind::GLine), copy = make(GTypeKind::GLine);
    ZArchive out;
    ZArchiveBlock save{&out, 0, ZARCHIVE_SAVE};
    ASSERT_EQ(line->TransferWithHeader(&save, clsid_line), S_OK);
    // Reading moves an archive's position, so each of the two loads gets its own archive over the
    // same bytes.
    ZArchive in(out.bytes()), other(out.bytes());
    ZArchiveBlock load{&in, 0, ZARCHIVE_LOAD}, load_other{&other, 0, ZARCHIVE_LOAD};
    EXPECT_EQ(copy->TransferWithHeader(&load, clsid_line), S_OK);
    EXPECT_EQ(std::memcmp(copy->held(), line->held(), sizeof(GLine)), 0);
    // The stored class identifier is compared with the expected one, so data of another class is
    // turned away even where the fields after it would fit.
    EXPECT_EQ(copy->TransferWithHeader(&load_other, clsid_arc), ZFW_E_ARCHIVE); // another class's data
}

TEST(GTypeBase, StylesThroughThePersistManager) {
    NoLeak guard;
    {
        com_ptr<IZPersistManager> doc = new_document();
        com_ptr<graphic> g = make(GTypeKind::GPlane);
        com_ptr<style_object> style = com_ptr<style_object>::adopt(new style_object);
        com_ptr<IZStyle> out;
        // Stored nowhere: the persistence library's answer comes back.
        EXPECT_EQ(g->GetStyle(out.put()), ZFW_E_NOTSTORED);
        EXPECT_EQ(g->SetStyle(style.get()), ZFW_E_NOTSTORED);
        EXPECT_EQ(g->GetStyle(nullptr), E_INVALIDARG);

        store(doc.get(), g.get());
        // Both objects need a place in the document, because the graphic refers to its style by
        // the identifier it has there and not by a pointer.
        store(doc.get(), style.get());
        // No handle yet and no relation context: nothing.
        EXPECT_EQ(g->GetStyle(out.put()), E_NOINTERFACE);
        EXPECT_EQ(out.get(), nullptr);
        // The related object becomes the style, and its handle is kept.
        g->related = com_ptr<IUnknown>(static_cast<IZStyle *>(style.get()));
        // Reading the style has a side effect here: the identifier of the related object is
        // written into the graphic, as the comparison with the document's own identifier shows.
        ASSERT_EQ(g->GetStyle(out.put()), S_OK);
        EXPECT_EQ(out.get(), static_cast<IZStyle *>(style.get()));
        ZObjectId id = 0;
        doc->GetObjectId(style.get(), &id, nullptr);
        EXPECT_EQ(g->style_reference(), id);
        // Now through the handle, even without the relation.
        g->related.reset();
        ASSERT_EQ(g->GetStyle(out.put()), S_OK);
        EXPECT_EQ(out.get(), static_cast<IZStyle *>(style.get()));
        // SetStyle(null) gives the handle back; a new style takes its place.
        EXPECT_EQ(g->SetStyle(nullptr), S_OK);
        EXPECT_EQ(g->style_reference(), 0);
        EXPECT_EQ(g->SetStyle(style.get()), S_OK);
        // The style gets the same identifier as before, since it stayed in the document while the
        // graphic had let go of it.
        EXPECT_EQ(g->style_reference(), id);
        // GetGeometries hands the style out too.
        ULONG count = 0;
        GeomRef *ref = nullptr;
        IZStyle *handed = nullptr;
        ASSERT_EQ(g->GetGeometries(&count, &ref, 0x101, &handed), S_OK);
        EXPECT_EQ(handed, static_cast<IZStyle *>(style.get()));
        // The style comes with a reference of its own, separate from the geometry; releasing the
        // provided geometry does not give it back.
        handed->Release();
        int st;
        cl_release_provided(ref, &st);
    }
}

TEST(GTypeBase, Draw) {
    NoLeak guard;
    calls.clear();
    com_ptr<renderer> r = com_ptr<renderer>::adopt(new renderer);
    com_ptr<graphic> g = make(GTypeKind::GEllipse);
    // The request names the interface its pointer already has. Here that is the renderer itself,
    // which can be used directly; the two requests below carry another interface and have to be
    // queried.
    ZDrawRequest direct{static_cast<IZRenderer *>(r.get()), &IID_IZRenderer};
    EXPECT_EQ(g->Draw(&direct), S_OK);
    EXPECT_EQ(r->drawn, g->held());
    com_ptr<canvas> through = com_ptr<canvas>::adopt(new canvas(r.get())),
                    blind = com_ptr<canvas>::adopt(new canvas(nullptr));
    ZDrawRequest asked{static_cast<IZStyle *>(through.get()), &IID_IZStyle};
    ZDrawRequest nothing{static_cast<IZStyle *>(blind.get()), &IID_IZStyle};
    // S_FALSE now stands for two outcomes, the renderer's own answer and a target without a
    // renderer. The log separates them: three draws leave two entries.
    r->answer = S_FALSE;
    EXPECT_EQ(g->Draw(&asked), S_FALSE);   // the renderer's answer
    EXPECT_EQ(g->Draw(&nothing), S_FALSE); // no renderer: nothing drawn
    EXPECT_EQ(calls, (std::vector<std::string>{"draw 15", "draw 15"}));
    EXPECT_EQ(g->Draw(nullptr), E_INVALIDARG);

    // With a style: before, draw, after; a failure ends the sequence.
    com_ptr<IZPersistManager> doc = new_document();
    com_ptr<style_object> style = com_ptr<style_object>::adopt(new style_object);
    store(doc.get(), g.get());
    store(doc.get(), style.get());
    // Setting the style works only after both objects are in a document; before that the
    // persistence library refuses it.
    ASSERT_EQ(g->SetStyle(style.get()), S_OK);
    calls.clear();
    r->answer = S_OK;
    EXPECT_EQ(g->Draw(&direct), S_OK);
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "draw 15", "end"}));
    calls.clear();
    r->answer = E_ABORT;
    // The renderer's error comes back unchanged and the style's EndDraw is not called, so a style
    // cannot count on being told the end after a failed draw.
    EXPECT_EQ(g->Draw(&direct), E_ABORT);
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "draw 15"}));
    calls.clear();
    style->begin_answer = E_FAIL;
    // The renderer is still set to answer E_ABORT. Getting E_FAIL, with "begin" alone in the log,
    // shows that drawing was not attempted.
    EXPECT_EQ(g->Draw(&direct), E_FAIL);
    EXPECT_EQ(calls, (std::vector<std::string>{"begin"}));
}

TEST(GTypeBase, BoxHandles) {
    calls.clear();
    com_ptr<graphic> g = make(GTypeKind::GSphere), point = make(GTypeKind::GPoint);
    LONG count = 0;
    EXPECT_EQ(g->GetBoxHandleCount(&count), S_OK);
    EXPECT_EQ(count, 8);
    for (LONG i = 0; i < 8; ++i) {
        Point3d p;
        DWORD flags = 0, type = 99;
        ASSERT_EQ(g->GetBoxHandle(i, IID_IZGraphicOps, &p, &flags, &type), S_OK);
        // The handles are the corners of the range, and the bits of the index choose the side: bit
        // 0 for x, bit 1 for y, bit 2 for z. Index 5 is binary 101 and gives (3, -1, 3) for a
        // sphere reaching from -1 to 3.
        EXPECT_EQ(p.x, (i & 1) ? 3.0 : -1.0);
        EXPECT_EQ(p.y, (i & 2) ? 3.0 : -1.0);
        EXPECT_EQ(p.z, (i & 4) ? 3.0 : -1.0);
        EXPECT_EQ(flags, ZHANDLE_OTHER);
        EXPECT_EQ(type, ZHANDLE_TYPE_GEOMETRY);
    }
    DWORD type = 99;
    // Index 8 is the first past the eight corners. With no next provider chained, it is an error.
    EXPECT_EQ(g->GetBoxHandle(8, IID_IZGraphicOps, nullptr, nullptr, &type), E_INVALIDARG);
    EXPECT_EQ(type, 0u); // cleared first
    com_ptr<provider> next = com_ptr<provider>::adopt(new provider);
    EXPECT_EQ(g->SetNextHandleProvider(next.get()), S_OK);
    EXPECT_EQ(g->next_provider(), next.get());
    EXPECT_EQ(next->AddRef(), 3u); // the test's, the chain's and this one
    next->Release();
    // Indices outside 0 to 7 go on to the chained provider unchanged: it sees -1 and 8 as they
    // were passed, not renumbered from 0, and its S_FALSE is returned.
    EXPECT_EQ(g->GetBoxHandle(-1, IID_IZGraphicOps, nullptr, nullptr, nullptr), S_FALSE);
    EXPECT_EQ(g->GetBoxHandle(8, IID_IZGraphicOps, nullptr, nullptr, nullptr), S_FALSE);
    EXPECT_EQ(calls, (std::vector<std::string>{"next -1", "next 8"}));
    Point3d moved{100, 100, 100};
    EXPECT_EQ(g->MoveBoxHandle(0, &moved), S_OK);
    Point3d p;
    g->GetBoxHandle(0, IID_IZGraphicOps, &p, nullptr, nullptr);
    EXPECT_EQ(p.x, -1.0); // nothing moved
    EXPECT_EQ(g->SetNextHandleProvider(nullptr), S_OK);
    EXPECT_EQ(next->AddRef(), 2u); // unchained: its reference is given back
    next->Release();
    // With the chain gone the same index is an error again, as it was before a provider was set.
    EXPECT_EQ(g->GetBoxHandle(8, IID_IZGraphicOps, nullptr, nullptr, nullptr), E_INVALIDARG);
    // A point has no range and therefore no corners, so even index 0 is refused.
    EXPECT_EQ(point->GetBoxHandle(0, IID_IZGraphicOps, &p, nullptr, nullptr), E_INVALIDARG);
}
