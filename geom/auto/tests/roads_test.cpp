// The read and change roads of the sixteen geometry automation objects, one table: the read-only
// refusal, argument checks before the announcement, the announcement before set record before
// the recompute, and the log that only the operations that log write after a later failure.
#include "geom/auto/tests/host.h"

#include "platform/framework/basekit.h"

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

namespace {

// Answers a graphic's geometry interface G in its place, and notes at each set record and each
// transform what the relationship library had queued then.
template <class G>
class geometry_spy final : public G {
  public:
    // The creator owns the first reference. It also releases its own reference to real right after
    // construction, so real_ has to hold one of its own for the forwarded calls.
    geometry_spy(G *real, REFIID iid) : real_(real), iid_(iid) {}
    HRESULT QueryInterface(REFIID iid, void **out) override {
        *out = nullptr;
        // Only IUnknown and the one geometry interface are answered. An automation object attached
        // to the spy therefore cannot reach the real graphic by another interface and bypass the
        // notes.
        if (iid != IID_IUnknown && iid != iid_)
            return E_NOINTERFACE;
        *out = static_cast<G *>(this);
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
    HRESULT Transform(const Transform3d *t) override {
        // The queue is copied before the call is forwarded, so nothing the real object does can
        // show up in the note.
        pending_at_set.push_back(zrel_pending());
        return real_->Transform(t);
    }
    HRESULT GetGeometries(ULONG *count, GeomRef **refs, DWORD flags, IZStyle **styles) override {
        return real_->GetGeometries(count, refs, flags, styles);
    }
    // The out type comes from G because records differ: plain ones are filled in place, those with
    // heap parts are handed out as a pointer to a copy.
    HRESULT GetRecord(typename G::record_out out) override { return real_->GetRecord(out); }
    HRESULT SetRecord(const typename G::record_type *record) override {
        pending_at_set.push_back(zrel_pending());
        return real_->SetRecord(record);
    }

    // One entry for each write, by Transform or SetRecord alike, so the number of entries is also
    // the number of writes a change made.
    std::vector<std::vector<zrel_notification>> pending_at_set;

  private:
    ~geometry_spy() = default;
    com_ptr<G> real_;
    IID iid_;
    ULONG refs_ = 1;
};

// One change of each class, one argument it refuses (none for the polymesh), and whether the
// change logs. Both are called on the object's own interface.
struct road_case {
    // Index into auto_kinds, gtype_kinds and root_getters alike, so the three tables must keep the
    // same order.
    int kind;
    // The pointer must be the one QueryInterface gave for this kind's geometry_auto_iid: it
    // travels as void * and is cast back without a check.
    std::function<HRESULT(void *own)> change;
    // May be empty, so test it before calling; an empty std::function throws when called.
    std::function<HRESULT(void *own)> refused;
    // Speaks of change alone. For kind 11 the refused call is another operation, put_Radius1, and
    // its logging is not described here.
    bool logs;
};

template <class I>
I *as(void *own) {
    return static_cast<I *>(own);
}

// Serves both to make the polymesh graphic and as the record its change sets. The values thus stay
// the same, and the test sees the change only through its notifications.
sample_record polymesh_sample(GTypeKind::GPolymesh);

// Each change must pass its argument checks on the graphic that Roads::graphic builds: kind 6 gets
// two members, for example, so RemoveMember(1) is in range. Each refused call must fail on its
// argument alone, such as an index of -1, a zero length or a null pointer.
const road_case cases[] = {
    {0, [](void *o) { return as<IZPointGeometryAuto>(o)->put_PositionX(4); },
     [](void *o) { return as<IZPointGeometryAuto>(o)->SetGeometry(nullptr); }, true},
    {1, [](void *o) { return as<IZLineGeometryAuto>(o)->put_Length(2); },
     [](void *o) { return as<IZLineGeometryAuto>(o)->put_Length(-1); }, true},
    {2, [](void *o) { return as<IZLineStringGeometryAuto>(o)->SetVertex(0, 5, 5, 5); },
     [](void *o) { return as<IZLineStringGeometryAuto>(o)->SetVertex(-1, 5, 5, 5); }, false},
    {3, [](void *o) { return as<IZEllipseGeometryAuto>(o)->put_AxisRatio(0.25); },
     [](void *o) { return as<IZEllipseGeometryAuto>(o)->put_AxisRatio(0); }, true},
    {4, [](void *o) { return as<IZArcGeometryAuto>(o)->put_SweepAngle(1); },
     [](void *o) { return as<IZArcGeometryAuto>(o)->put_SweepAngle(0); }, true},
    {5, [](void *o) { return as<IZBspCurveGeometryAuto>(o)->SetPole(0, 1, 2, 3, 0); },
     [](void *o) { return as<IZBspCurveGeometryAuto>(o)->SetPole(-1, 1, 2, 3, 0); }, false},
    {6, [](void *o) { return as<IZComplexStringGeometryAuto>(o)->RemoveMember(1); },
     [](void *o) { return as<IZComplexStringGeometryAuto>(o)->RemoveMember(-1); }, false},
    {7, [](void *o) { return as<IZPlaneGeometryAuto>(o)->put_SurfaceFlag(1); },
     [](void *o) { return as<IZPlaneGeometryAuto>(o)->SetRange(3, 0, 0, 0, 1); }, true},
    {8, [](void *o) { return as<IZConeGeometryAuto>(o)->put_HalfAngle(0.2); },
     [](void *o) { return as<IZConeGeometryAuto>(o)->put_HalfAngle(2.0); }, true},
    {9, [](void *o) { return as<IZBspSurfaceGeometryAuto>(o)->SetPole(0, 1, 2, 3, 0); },
     [](void *o) { return as<IZBspSurfaceGeometryAuto>(o)->SetPole(-1, 1, 2, 3, 0); }, false},
    {10, [](void *o) { return as<IZSphereGeometryAuto>(o)->put_Radius(3); },
     [](void *o) { return as<IZSphereGeometryAuto>(o)->put_Radius(0); }, true},
    {11, [](void *o) { return as<IZTorusGeometryAuto>(o)->SetCenter(1, 2, 3); },
     [](void *o) { return as<IZTorusGeometryAuto>(o)->put_Radius1(-1); }, false},
    {12, [](void *o) { return as<IZProjectionGeometryAuto>(o)->put_Length(2); },
     [](void *o) { return as<IZProjectionGeometryAuto>(o)->put_Length(0); }, true},
    {13, [](void *o) { return as<IZRevolutionGeometryAuto>(o)->put_SweepAngle(1); },
     [](void *o) { return as<IZRevolutionGeometryAuto>(o)->SetProfile(nullptr); }, true},
    {14, [](void *o) { return as<IZRuledGeometryAuto>(o)->put_SurfaceFlag(1); },
     [](void *o) { return as<IZRuledGeometryAuto>(o)->SetCurve1(nullptr); }, true},
    {15,
     [](void *o) {
         return as<IZPolymeshGeometryAuto>(o)->SetGeometry(static_cast<const GPolymesh *>(polymesh_sample.get()));
     },
     nullptr, false},
};

class Roads : public Adds {
  protected:
    // A graphic of the kind, made by its collection.
    com_ptr<IDispatch> graphic(int kind) {
        com_ptr<IDispatch> made;
        // Declared outside the switch because they own the arrays they pass: call releases no
        // argument, so these free them when the function ends. The one named none stays VT_EMPTY.
        variant values, members, none;
        switch (kind) {
        case 0: EXPECT_EQ(add(0, reals({1, 2, 3}), &made), S_OK); break;
        case 1: EXPECT_EQ(add(1, reals({0, 0, 0, 1, 0, 0}), &made), S_OK); break;
        case 2:
            variant::array_of(std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 0}, &values);
            // The count is of doubles, not of points: three vertices of three coordinates make 9.
            EXPECT_EQ(add(2, {long_value(9), values.v}, &made), S_OK);
            break;
        case 3: EXPECT_EQ(add(3, reals({0, 0, 0, 0, 0, 1, 2, 0, 0, 0.5}), &made), S_OK); break;
        case 4: EXPECT_EQ(add(4, reals({0, 0, 0, 0, 0, 1, 2, 0, 0, 0.5, 0, 2}), &made), S_OK); break;
        case 5:
            variant::array_of(std::vector<double>{0, 0, 0, 1, 1, 0, 2, 0, 0}, &values);
            EXPECT_EQ(add(5, {long_value(3), long_value(9), values.v, none.v, none.v}, &made), S_OK);
            break;
        case 6: {
            // The second line starts at (1, 0, 0), where the first ends, so the two members join
            // up. The count passed below is of objects, 2.
            com_ptr<IDispatch> a = loose_line({0, 0, 0, 1, 0, 0}), b = loose_line({1, 0, 0, 1, 1, 0});
            variant::array_of(std::vector<IDispatch *>{a.get(), b.get()}, &members);
            EXPECT_EQ(add(6, {long_value(2), members.v}, &made), S_OK);
            break;
        }
        // Kinds 7 to 14 skip their collections: the graphic is built from the kind's sample record
        // and belongs to no document.
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 14: made = sample_graphic(gtype_kinds[kind].kind); break;
        case 15: {
            com_ptr<IZPolymeshCollection> meshes = collection_as<IZPolymeshCollection>(15);
            EXPECT_EQ(meshes->AddFromRecord(static_cast<const GPolymesh *>(polymesh_sample.get()), made.put()), S_OK);
            break;
        }
        }
        return made;
    }
    // The object's own interface, from the graphic (which attaches it) or from the object.
    static void *own(IUnknown *object, int kind) {
        // The caller owns the reference in the returned pointer and gives it back with release.
        // The pointer stays null when the interface is not answered, which the callers assert
        // against.
        void *face = nullptr;
        object->QueryInterface(auto_kinds[kind].geometry_auto_iid, &face);
        return face;
    }
};

// The cast from void * holds because a COM interface pointer of any type begins with the IUnknown
// methods.
void release(void *face) {
    if (face)
        static_cast<IUnknown *>(face)->Release();
}

} // namespace

// Takes each kind through four states: a read-only graphic, a writable one given a bad argument,
// an object attached to a spy, and an object with nothing attached. Every round must end with an
// empty queue, since the next one begins by expecting it.
TEST_F(Roads, EveryGeometryObjectTakesTheChangeRoad) {
    for (const road_case &c : cases) {
        SCOPED_TRACE(c.kind);
        const IID &iid = gtype_kinds[c.kind].geometry;

        // Read-only: refused first, whatever the arguments; nothing queued, nothing logged.
        com_ptr<IDispatch> fixed = graphic(c.kind);
        ASSERT_TRUE(fixed);
        zrel_set_read_only(fixed.get(), true);
        void *face = own(fixed.get(), c.kind);
        ASSERT_TRUE(face);
        // The list of evaluated notifications is not emptied between rounds, so the test compares
        // its size with this starting value.
        std::size_t evaluated = zrel_evaluated().size();
        zbase_clear_log_flags();
        EXPECT_EQ(c.change(face), E_ACCESSDENIED);
        if (c.refused) {
            // The same call gives E_INVALIDARG on a writable graphic below, which proves that the
            // flag is looked at before the arguments.
            EXPECT_EQ(c.refused(face), E_ACCESSDENIED);
        }
        EXPECT_TRUE(zrel_pending().empty());
        EXPECT_EQ(zrel_evaluated().size(), evaluated);
        EXPECT_TRUE(zbase_log_flags_set().empty());
        release(face);

        // An argument refused before the announcement, and not logged.
        com_ptr<IDispatch> free = graphic(c.kind);
        face = own(free.get(), c.kind);
        ASSERT_TRUE(face);
        if (c.refused) {
            EXPECT_EQ(c.refused(face), E_INVALIDARG);
            EXPECT_TRUE(zrel_pending().empty());
            EXPECT_TRUE(zbase_log_flags_set().empty());
        }
        release(face);

        // Announced, set, then recomputed: a stand-in for the graphic's geometry interface
        // notes what was queued when the record was set.
        void *real = nullptr;
        ASSERT_EQ(free->QueryInterface(iid, &real), S_OK);
        IUnknown *spy = nullptr;
        std::function<std::vector<std::vector<zrel_notification>>()> noted;
        // The callback receives the interface pointer with its real type, which lets one generic
        // lambda build the matching spy for each kind. It keeps a raw pointer in noted, so noted
        // may be called only while the reference in spy is held.
        gtype_with_geometry(gtype_kinds[c.kind].kind, real, [&](auto *geometry) {
            using G = std::remove_pointer_t<decltype(geometry)>;
            auto *made = new geometry_spy<G>(geometry, iid);
            spy = made;
            noted = [made] { return made->pending_at_set; };
            return S_OK;
        });
        release(real);
        // A separate automation object rather than the one the graphic attaches: it must sit on
        // the spy for its reads and writes to pass through it.
        com_ptr<IUnknown> object = create(auto_kinds[c.kind].geometry_auto);
        IZExtension *attach = query<IZExtension>(object.get(), IID_IZExtension).get();
        ASSERT_EQ(attach->Attach(spy), S_OK);
        face = own(object.get(), c.kind);
        ASSERT_TRUE(face);
        evaluated = zrel_evaluated().size();
        EXPECT_EQ(c.change(face), S_OK);
        std::vector<std::vector<zrel_notification>> at_set = noted();
        // One write, with exactly one notification already waiting, shows that the change was
        // announced before the record was set.
        ASSERT_EQ(at_set.size(), 1u);
        ASSERT_EQ(at_set[0].size(), 1u);
        EXPECT_EQ(at_set[0][0].kind, zrel_notification::MODIFIED);
        // The notification must name the object attached to, which is the spy and not the graphic
        // behind it.
        EXPECT_EQ(at_set[0][0].object, spy);
        EXPECT_EQ(at_set[0][0].iid, iid);
        EXPECT_TRUE(zrel_pending().empty());
        // An empty queue and one more evaluation show that the recompute ran after the write,
        // within the same call.
        ASSERT_EQ(zrel_evaluated().size(), evaluated + 1);
        EXPECT_EQ(zrel_evaluated().back().object, spy);
        EXPECT_TRUE(zbase_log_flags_set().empty());
        release(face);
        object.reset();
        // Drops the creator's reference, after the automation object has let go of its own. The
        // notes were copied out earlier, because this can delete the spy.
        spy->Release();

        // Standing alone the object answers no geometry interface: a failure after the
        // announcement, which only the operations that log follow with 4 and 0.
        object = create(auto_kinds[c.kind].geometry_auto);
        face = own(object.get(), c.kind);
        ASSERT_TRUE(face);
        EXPECT_EQ(c.change(face), E_NOINTERFACE);
        // The order counts: 4 is set first and 0 follows. Operations that do not log must leave
        // the list empty after the very same failure.
        std::vector<DWORD> logged = c.logs ? std::vector<DWORD>{4, 0} : std::vector<DWORD>{};
        EXPECT_EQ(zbase_log_flags_set(), logged);
        zbase_clear_log_flags();
        release(face);
        // The failed change left its announcement queued; without this recompute the next kind's
        // check for an empty queue would fail.
        ASSERT_EQ(ZRelRecompute(), S_OK);
    }
}

// Reads look at no flag and log nothing; E_NOTIMPL looks at nothing either.
TEST_F(Roads, ReadsAndUnprovidedOperationsIgnoreTheReadOnlyFlag) {
    for (const road_case &c : cases) {
        SCOPED_TRACE(c.kind);
        com_ptr<IDispatch> fixed = graphic(c.kind);
        zrel_set_read_only(fixed.get(), true);
        variant valid;
        ASSERT_EQ(call(fixed.get(), u"IsValid", {}, &valid.v), S_OK);
        EXPECT_EQ(valid.v.vt, VT_I2);
        EXPECT_EQ(valid.v.iVal, 1);
    }
    com_ptr<IDispatch> curve = graphic(5);
    zrel_set_read_only(curve.get(), true);
    // Starts a clean log for the unprovided operations, which are tried on a read-only curve so
    // that E_ACCESSDENIED would show if the flag were looked at.
    zbase_clear_log_flags();
    EXPECT_EQ(call(curve.get(), u"Order", {long_value(3)}, nullptr, true), E_NOTIMPL);
    // An index of -1 is out of range, yet the answer is E_NOTIMPL and not E_INVALIDARG, so the
    // arguments are not examined either.
    EXPECT_EQ(call(curve.get(), u"InsertPole", joined({{long_value(-1)}, reals({0, 0, 0, 1})})), E_NOTIMPL);
    EXPECT_EQ(call(curve.get(), u"AddPole", reals({0, 0, 0, 1})), E_NOTIMPL);
    EXPECT_EQ(call(curve.get(), u"RemovePole", {long_value(0)}), E_NOTIMPL);
    EXPECT_EQ(call(curve.get(), u"AddKnot", reals({0.5})), E_NOTIMPL);
    EXPECT_EQ(call(curve.get(), u"InsertKnot", joined({{long_value(0)}, reals({0.5})})), E_NOTIMPL);
    EXPECT_EQ(call(curve.get(), u"RemoveKnot", {long_value(0)}), E_NOTIMPL);
    // None of the seven calls may announce a change, since an operation that does nothing must not
    // cause a recompute.
    EXPECT_TRUE(zrel_pending().empty());
    EXPECT_TRUE(zbase_log_flags_set().empty());
}
