// The line string's vertices and the complex string's members, read and edited as a script
// does, with the classes the geometry library gives the edited records.
#include "geom/auto/tests/host.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Edits line string and complex string graphics by calling their methods by name through
// IDispatch, then compares the answers with the record the graphic stores. The fixture's builders
// make a graphic from plain values, and its readers fetch a vertex, a member's ends or the whole
// record. A refused edit can leave a change pending, so ZRelRecompute has to clear the list before
// a test can check that a later refusal announced nothing. Counts, lengths and classes expected
// after an edit are worked out by hand from small coordinates.
class Strings : public Adds {
  protected:
    // The count passed is the number of doubles, not of vertices: {0, 0, 0, 1, 0, 0, 2, 0, 0}
    // passes 9 and makes three vertices. The add is checked with EXPECT because ASSERT needs a
    // function that returns void.
    com_ptr<IDispatch> line_string(const std::vector<double> &values) {
        variant array;
        variant::array_of(values, &array);
        com_ptr<IDispatch> made;
        EXPECT_EQ(add(2, {long_value(LONG(values.size())), array.v}, &made), S_OK);
        return made;
    }
    // The members are borrowed pointers, so the caller's references must last through the call.
    // The string joins them end to end: lines to (1, 0, 0), (0, 1, 0) and (0, 0, 1), drawn from
    // the origin, give a string ending at (1, 1, 1).
    com_ptr<IDispatch> complex_string(const std::vector<IDispatch *> &members) {
        variant array;
        variant::array_of(members, &array);
        com_ptr<IDispatch> made;
        EXPECT_EQ(add(6, {long_value(LONG(members.size())), array.v}, &made), S_OK);
        return made;
    }
    // Starts from -9s, which match no vertex these tests expect, so a call that writes nothing
    // shows up in the caller's comparison.
    Point3d vertex(IDispatch *string, LONG index) {
        Point3d p{-9, -9, -9};
        EXPECT_EQ(call_triple(string, u"GetVertex", &p, {long_value(index)}), S_OK) << index;
        return p;
    }
    held<GComplexString> members_record(IDispatch *string) {
        return record_of<IZComplexStringGeometry>(string, IID_IZComplexStringGeometry);
    }
    // Start and end of member i of a complex string graphic.
    void ends(IDispatch *string, std::uint32_t i, Point3d *start, Point3d *end) {
        held<GComplexString> r = members_record(string);
        // In a helper ASSERT returns to the calling test, which then goes on with start and end as
        // they were.
        ASSERT_TRUE(r && i < r->memberCount);
        int status = CL_OK;
        cl_end_points(&r->members[i], start, end, &status);
        ASSERT_EQ(status, CL_OK);
    }
    // Whether every member starts where the one before it ends.
    bool joined_up(IDispatch *string) {
        held<GComplexString> r = members_record(string);
        // Starts at 1 because each step looks back at the member before. A one-member string
        // therefore counts as joined, while a null record skips the loop and returns false.
        for (std::uint32_t i = 1; r && i < r->memberCount; ++i) {
            Point3d s0, e0, s1, e1;
            int status = CL_OK;
            cl_end_points(&r->members[i - 1], &s0, &e0, &status);
            cl_end_points(&r->members[i], &s1, &e1, &status);
            if (!la_points_equal(e0, s1))
                return false;
        }
        return r != nullptr;
    }
};

} // namespace

// ---- line strings ----

TEST_F(Strings, VerticesAreInsertedBeforeTheirIndexAndAppended) {
    com_ptr<IDispatch> s = line_string({0, 0, 0, 1, 0, 0, 2, 0, 0});
    ASSERT_EQ(call(s.get(), u"InsertVertex", joined({{long_value(0)}, reals({-1, 5, 0})})), S_OK);
    EXPECT_EQ(long_of(s.get(), u"VertexCount"), 4);
    expect_point(vertex(s.get(), 0), -1, 5, 0);
    expect_point(vertex(s.get(), 1), 0, 0, 0);
    expect_point(vertex(s.get(), 3), 2, 0, 0);
    // Not at the end: AddVertex appends.
    EXPECT_EQ(call(s.get(), u"InsertVertex", joined({{long_value(4)}, reals({9, 9, 9})})), E_INVALIDARG);
    EXPECT_EQ(long_of(s.get(), u"VertexCount"), 4);
    ASSERT_EQ(call(s.get(), u"AddVertex", reals({3, 0, 0})), S_OK);
    EXPECT_EQ(long_of(s.get(), u"VertexCount"), 5);
    expect_point(vertex(s.get(), 4), 3, 0, 0);
    ASSERT_EQ(call(s.get(), u"SetVertex", joined({{long_value(2)}, reals({1, 1, 1})})), S_OK);
    expect_point(vertex(s.get(), 2), 1, 1, 1);
    // Index 5 equals the count after the append, so it is one past the last vertex.
    EXPECT_EQ(call(s.get(), u"SetVertex", joined({{long_value(5)}, reals({1, 1, 1})})), E_INVALIDARG);

    // Reading past the vertices, or before them without reading at all.
    Point3d p{7, 7, 7};
    EXPECT_EQ(call_triple(s.get(), u"GetVertex", &p, {long_value(5)}), E_INVALIDARG);
    EXPECT_EQ(call_triple(s.get(), u"GetVertex", &p, {long_value(-1)}), E_INVALIDARG);
    // Both refused reads must leave the caller's point alone, hence the 7s.
    expect_point(p, 7, 7, 7);
    ASSERT_EQ(ZRelRecompute(), S_OK);
}

TEST_F(Strings, ALineStringKeepsTwoVertices) {
    com_ptr<IDispatch> s = line_string({0, 0, 0, 1, 0, 0, 2, 0, 0});
    // Takes the middle vertex out, so (2, 0, 0) moves down from index 2 to 1.
    ASSERT_EQ(call(s.get(), u"RemoveVertex", {long_value(1)}), S_OK);
    EXPECT_EQ(long_of(s.get(), u"VertexCount"), 2);
    expect_point(vertex(s.get(), 1), 2, 0, 0);
    held<GLineString> before = record_of<IZLineStringGeometry>(s.get(), IID_IZLineStringGeometry);
    // Index 0 exists, so this refusal comes from the two-vertex minimum. Had the vertex gone,
    // points[0] below would read (2, 0, 0) and the count 1.
    EXPECT_EQ(call(s.get(), u"RemoveVertex", {long_value(0)}), E_INVALIDARG);
    EXPECT_EQ(call(s.get(), u"RemoveVertex", {long_value(-1)}), E_INVALIDARG);
    held<GLineString> after = record_of<IZLineStringGeometry>(s.get(), IID_IZLineStringGeometry);
    ASSERT_EQ(after->pointCount, 2u);
    expect_point(after->points[0], before->points[0].x, before->points[0].y, before->points[0].z);
    ASSERT_EQ(ZRelRecompute(), S_OK);
}

TEST_F(Strings, AnEditClassifiesTheLineStringAgain) {
    com_ptr<IDispatch> s = line_string({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    // Three sides of a square: the ends (0, 0, 0) and (0, 1, 0) differ, which is class 1, open; 2
    // is closed.
    EXPECT_EQ(long_of(s.get(), u"ClosureClass"), 1);
    // Classes the library has not given yet read 0, until an edit classifies the record.
    GLineString unclassified{nullptr, 0, 0, 0};
    Point3d points[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    unclassified.points = points;
    unclassified.pointCount = 4;
    com_ptr<IZLineStringGeometryAuto> face = query<IZLineStringGeometryAuto>(s.get(), IID_IZLineStringGeometryAuto);
    ASSERT_EQ(face->SetGeometry(&unclassified), S_OK);
    EXPECT_EQ(long_of(s.get(), u"ClosureClass"), 0);
    EXPECT_EQ(long_of(s.get(), u"PlanarityClass"), 0);
    SHORT planar = -1;
    ASSERT_EQ(call(s.get(), u"IsPlanar", {by_ref(VT_I2, &planar)}), S_OK);
    // The four points do lie in the plane z = 0; the 0 shows that IsPlanar answers from the stored
    // class and does not work it out from the points.
    EXPECT_EQ(planar, 0);

    // The last vertex onto the first: closed, as the library classifies it.
    ASSERT_EQ(call(s.get(), u"SetVertex", joined({{long_value(3)}, reals({0, 0, 0})})), S_OK);
    SHORT closed = 0;
    ASSERT_EQ(call(s.get(), u"IsClosed", {by_ref(VT_I2, &closed)}), S_OK);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(long_of(s.get(), u"ClosureClass"), 2);
    // The edit classified the whole record, so the planarity class left at 0 above is now 1 as
    // well.
    EXPECT_EQ(long_of(s.get(), u"PlanarityClass"), 1);
    ASSERT_EQ(call(s.get(), u"IsPlanar", {by_ref(VT_I2, &planar)}), S_OK);
    EXPECT_EQ(planar, 1);
    held<GLineString> held_record = record_of<IZLineStringGeometry>(s.get(), IID_IZLineStringGeometry);
    EXPECT_EQ(held_record->closureClass, 2);
    // The vertices are now (0, 0, 0), (1, 0, 0), (1, 1, 0) and (0, 0, 0): two unit sides and a
    // diagonal of sqrt(2).
    EXPECT_DOUBLE_EQ(real_of(s.get(), u"Length"), 2.0 + std::sqrt(2.0));

    // Class bytes out of their range read 0; SetGeometry stores the caller's bytes as they are.
    unclassified.closureClass = 7;
    unclassified.planarityClass = 5;
    ASSERT_EQ(face->SetGeometry(&unclassified), S_OK);
    EXPECT_EQ(long_of(s.get(), u"ClosureClass"), 0);
    EXPECT_EQ(long_of(s.get(), u"PlanarityClass"), 0);
    held_record = record_of<IZLineStringGeometry>(s.get(), IID_IZLineStringGeometry);
    // The getter's 0 is a filtered answer; the stored byte is still 7.
    EXPECT_EQ(held_record->closureClass, 7);

    // GetGeometry with a null record pointer hands out a copy the caller owns.
    GLineString *copy = nullptr;
    ASSERT_EQ(face->GetGeometry(&copy), S_OK);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->pointCount, 4u);
    int status = CL_OK;
    // The copy belongs to the test, so it goes back through cl_release.
    cl_release(copy, &status);
    EXPECT_EQ(status, CL_OK);
}

// ---- complex strings ----

TEST_F(Strings, AnAddedMemberStartsAtTheStringsEndAndItsGraphicStaysAsItWas) {
    com_ptr<IDispatch> a = loose_line({0, 0, 0, 1, 0, 0});
    com_ptr<IDispatch> s = complex_string({a.get()});
    com_ptr<IDispatch> far = loose_line({5, 5, 5, 5, 7, 5});
    variant member(far.get());
    ASSERT_EQ(call(s.get(), u"AddMember", {member.v}), S_OK);
    EXPECT_EQ(long_of(s.get(), u"MemberCount"), 2);
    Point3d start, end;
    ends(s.get(), 1, &start, &end);
    // The member is shifted by (1, 0, 0) - (5, 5, 5) = (-4, -5, -5), which takes its end from (5,
    // 7, 5) to (1, 2, 0).
    expect_point(start, 1, 0, 0);
    expect_point(end, 1, 2, 0); // shape and direction kept
    Point3d kept{};
    ASSERT_EQ(call_triple(far.get(), u"GetStartPoint", &kept), S_OK);
    expect_point(kept, 5, 5, 5);
    EXPECT_EQ(real_of(s.get(), u"Length"), 3.0);
    EXPECT_EQ(long_of(s.get(), u"ClosureClass"), 1);
}

// Offers each refused graphic to both AddMember and InsertMember, then compares the member count
// with the one taken beforehand. The ellipse and the ring are closed curves; the plane is no curve
// at all.
TEST_F(Strings, MembersOfOtherKindsAndClosedMembersAreRefused) {
    com_ptr<IDispatch> a = loose_line({0, 0, 0, 1, 0, 0});
    com_ptr<IDispatch> s = complex_string({a.get()});
    com_ptr<IDispatch> ellipse, plane, ring;
    ASSERT_EQ(add(3, joined({reals({0, 0, 0, 0, 0, 1, 1, 0, 0, 1}), {yes(true)}}), &ellipse), S_OK);
    variant corners;
    variant::array_of(std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 0}, &corners);
    ASSERT_EQ(add(7, {long_value(9), corners.v, yes(true)}, &plane), S_OK);
    variant ring_values;
    variant::array_of(std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0}, &ring_values);
    // The fourth point repeats the first, which makes this line string closed; an open one could
    // be a member.
    ASSERT_EQ(add(2, {long_value(12), ring_values.v, yes(true)}, &ring), S_OK);
    held<GComplexString> before = members_record(s.get());
    for (IDispatch *refused : {ellipse.get(), plane.get(), ring.get()}) {
        variant member(refused);
        EXPECT_EQ(call(s.get(), u"AddMember", {member.v}), E_INVALIDARG);
        EXPECT_EQ(call(s.get(), u"InsertMember", {long_value(0), member.v}), E_INVALIDARG);
    }
    EXPECT_EQ(members_record(s.get())->memberCount, before->memberCount);
    // A null graphic is refused before the change is announced.
    ASSERT_EQ(ZRelRecompute(), S_OK);
    variant none;
    EXPECT_EQ(call(s.get(), u"AddMember", {none.v}), E_INVALIDARG);
    EXPECT_EQ(call(s.get(), u"ReplaceMember", {long_value(0), none.v}), E_INVALIDARG);
    EXPECT_TRUE(zrel_pending().empty());

    // A closed curve may replace the only member of a one-member string, not one of two.
    variant closed(ring.get());
    ASSERT_EQ(call(s.get(), u"ReplaceMember", {long_value(0), closed.v}), S_OK);
    SHORT is_closed = 0;
    ASSERT_EQ(call(s.get(), u"IsClosed", {by_ref(VT_I2, &is_closed)}), S_OK);
    EXPECT_EQ(is_closed, 1);
    // The unnamed line lives until the end of this statement, long enough for complex_string to
    // use the raw pointer.
    com_ptr<IDispatch> two = complex_string({a.get(), loose_line({1, 0, 0, 2, 0, 0}).get()});
    EXPECT_EQ(call(two.get(), u"ReplaceMember", {long_value(1), closed.v}), E_INVALIDARG);
    ASSERT_EQ(ZRelRecompute(), S_OK);

    // A complex string made without members takes none.
    com_ptr<IUnknown> empty = create(CLSID_ZGTypeComplexString);
    com_ptr<IZComplexStringGeometryAuto> face = query<IZComplexStringGeometryAuto>(empty.get(),
                                                                                   IID_IZComplexStringGeometryAuto);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->AddMember(a.get()), E_INVALIDARG);
    ASSERT_EQ(ZRelRecompute(), S_OK);
}

TEST_F(Strings, InsertingAndRemovingKeepTheMembersJoined) {
    com_ptr<IDispatch> a = loose_line({0, 0, 0, 1, 0, 0}), b = loose_line({0, 0, 0, 0, 1, 0});
    com_ptr<IDispatch> c = loose_line({0, 0, 0, 0, 0, 1});
    com_ptr<IDispatch> s = complex_string({a.get(), b.get(), c.get()});
    Point3d start, end;
    ends(s.get(), 2, &start, &end);
    expect_point(end, 1, 1, 1);

    // At 0 the new member stays where it is, and the old ones follow from its end.
    com_ptr<IDispatch> first = loose_line({10, 0, 0, 10, 0, 2});
    variant member(first.get());
    ASSERT_EQ(call(s.get(), u"InsertMember", {long_value(0), member.v}), S_OK);
    EXPECT_EQ(long_of(s.get(), u"MemberCount"), 4);
    ends(s.get(), 0, &start, &end);
    expect_point(start, 10, 0, 0);
    ends(s.get(), 1, &start, &end);
    expect_point(start, 10, 0, 2);
    // Old member 0 ran from (0, 0, 0) to (1, 0, 0); shifted by (10, 0, 2) it ends at (11, 0, 2).
    expect_point(end, 11, 0, 2);
    EXPECT_TRUE(joined_up(s.get()));
    // 4 is the member count; as with vertices, an insert at the count is refused and appending is
    // left to AddMember.
    EXPECT_EQ(call(s.get(), u"InsertMember", {long_value(4), member.v}), E_INVALIDARG);

    // Removing a middle member: the later ones move up to stay joined.
    ASSERT_EQ(call(s.get(), u"RemoveMember", {long_value(2)}), S_OK);
    EXPECT_EQ(long_of(s.get(), u"MemberCount"), 3);
    EXPECT_TRUE(joined_up(s.get()));
    ends(s.get(), 2, &start, &end);
    // The order was first, a, b, c, so b went. c drops back from (11, 1, 2) to a's end at (11, 0,
    // 2).
    expect_point(start, 11, 0, 2);
    expect_point(end, 11, 0, 3);
    EXPECT_EQ(call(s.get(), u"RemoveMember", {long_value(3)}), E_INVALIDARG);

    // The only member stays.
    com_ptr<IDispatch> one = complex_string({a.get()});
    EXPECT_EQ(call(one.get(), u"RemoveMember", {long_value(0)}), E_INVALIDARG);
    EXPECT_EQ(long_of(one.get(), u"MemberCount"), 1);
    ASSERT_EQ(ZRelRecompute(), S_OK);
}

TEST_F(Strings, GetMemberHandsOutAnIndependentCopy) {
    com_ptr<IDispatch> a = loose_line({0, 0, 0, 1, 0, 0});
    com_ptr<IDispatch> arc;
    ASSERT_EQ(add(4, joined({reals({0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 1}), {yes(true)}}), &arc), S_OK);
    com_ptr<IDispatch> s = complex_string({a.get(), arc.get()});

    LONG kind = -1;
    variant result;
    ASSERT_EQ(call(s.get(), u"GetMember", {long_value(1), by_ref(VT_I4, &kind)}, &result.v), S_OK);
    EXPECT_EQ(kind, 16);
    ASSERT_EQ(result.v.vt, VT_DISPATCH);
    // Borrowed from result, which holds the reference, so result must outlive the uses of copy.
    IDispatch *copy = result.v.pdispVal;
    EXPECT_EQ(extension_class(copy), CLSID_ZArcGraphicExtension);
    double before = real_of(s.get(), u"Length");
    ASSERT_EQ(call(copy, u"MajorRadius", reals({5}), nullptr, true), S_OK);
    EXPECT_EQ(real_of(copy, u"MajorRadius"), 5.0);
    // The copy's radius went from 1 to 5; a shared arc would have lengthened the string.
    EXPECT_EQ(real_of(s.get(), u"Length"), before);

    // -1 touches neither output; an index past the members writes a null IDispatch.
    com_ptr<IZComplexStringGeometryAuto> face = query<IZComplexStringGeometryAuto>(s.get(),
                                                                                   IID_IZComplexStringGeometryAuto);
    kind = -1;
    // A marker that is neither null nor a real object, compared but not dereferenced, so an
    // untouched output can be told from one set to null.
    IDispatch *out = reinterpret_cast<IDispatch *>(1);
    EXPECT_EQ(face->GetMember(-1, &kind, &out), E_INVALIDARG);
    EXPECT_EQ(kind, -1);
    EXPECT_EQ(out, reinterpret_cast<IDispatch *>(1));
    // 2 is the member count. out becomes null here while kind keeps its -1.
    EXPECT_EQ(face->GetMember(2, &kind, &out), E_INVALIDARG);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(kind, -1);

    // A member of a kind no graphic extension hands out (a record set whole may hold one).
    sample_record plane(GTypeKind::GPlane);
    // The reference borrows plane's record, so plane has to stay alive until SetGeometry has run.
    GeomRef odd{const_cast<void *>(plane.get()), GTypeKind::GPlane};
    GComplexString record{&odd, 1, 0, 0};
    ASSERT_EQ(face->SetGeometry(&record), S_OK);
    out = reinterpret_cast<IDispatch *>(1);
    // Index 0 is valid; the member's kind causes the refusal, and the outputs end up as for an
    // index past the end.
    EXPECT_EQ(face->GetMember(0, &kind, &out), E_INVALIDARG);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(kind, -1);
}

TEST_F(Strings, AfterAnEditTheClassesAreTheLibrarysAndAfterSetGeometryTheCallers) {
    com_ptr<IDispatch> a = loose_line({0, 0, 0, 1, 0, 0}), b = loose_line({0, 0, 0, 0, 1, 0});
    com_ptr<IDispatch> s = complex_string({a.get()});
    com_ptr<IZComplexStringGeometryAuto> face = query<IZComplexStringGeometryAuto>(s.get(),
                                                                                   IID_IZComplexStringGeometryAuto);
    held<GComplexString> r = members_record(s.get());
    // 0 stands for unclassified, and the getter answers 0 for the out-of-range 9 as well.
    r->closureClass = 0;
    r->planarityClass = 9;
    ASSERT_EQ(face->SetGeometry(r.get()), S_OK);
    EXPECT_EQ(long_of(s.get(), u"ClosureClass"), 0);
    EXPECT_EQ(long_of(s.get(), u"PlanarityClass"), 0);
    EXPECT_EQ(members_record(s.get())->planarityClass, 9);
    variant member(b.get());
    ASSERT_EQ(call(s.get(), u"AddMember", {member.v}), S_OK);
    // b is moved to run from (1, 0, 0) to (1, 1, 0), so the string stays open, and both bytes set
    // above are replaced.
    EXPECT_EQ(long_of(s.get(), u"ClosureClass"), 1);
    EXPECT_EQ(long_of(s.get(), u"PlanarityClass"), 1); // two lines at a right angle: a plane
    SHORT valid = 0;
    ASSERT_EQ(call(s.get(), u"IsValid", {by_ref(VT_I2, &valid)}), S_OK);
    EXPECT_EQ(valid, 1);
}
