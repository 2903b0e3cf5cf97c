// The automation helper kit over the framework stand-in's documents, with members of the test's
// own classes.
#include "geom/auto/auto_ids.h" // another class than the extension's
#include "geom/autokit/autokit.h"
#include "geom/autokit/autoobject.h"
#include "geom/autokit/autoops.h"

#include "platform/framework/objcore.h"
#include "platform/framework/persist.h"
#include "platform/framework/relnet.h"
#include "platform/framework/vtd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// {6C1D0000-0000-4000-8000-0000000000A1} and ...A2: two member classes.
constexpr CLSID class_a{0x6c1d0000, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0xa1}};
// Differs from class_a in the last byte only, so a filter that compared less than the whole GUID
// would count both classes as one.
constexpr CLSID class_b{0x6c1d0000, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0xa2}};

// A member of an owner: its class, an IDispatch, and a name for the test's messages.
class member final : public com_object<IZPersistObject, IDispatch> {
  public:
    // With persistent false the member still answers for IUnknown and IDispatch and can be stored,
    // but it refuses the interface its class is read through.
    member(const CLSID &cls, std::string name, bool persistent = true)
        : name(std::move(name)), cls_(cls), persistent_(persistent) {}
    // The one way the kit can learn a member's class: cls_ is private and is read nowhere else, so
    // the counts and positions by class below rest on this answer.
    HRESULT GetClassID(CLSID *out) override {
        *out = cls_;
        return S_OK;
    }
    void *GetObjectAddress() override { return this; }
    // The members exist for their identity, class and dispatch pointer. No test here streams,
    // clones or invokes one, so the remaining methods only fill the two interfaces.
    HRESULT Transfer(ZArchiveBlock *) override { return E_NOTIMPL; }
    HRESULT TransferWithHeader(ZArchiveBlock *) override { return E_NOTIMPL; }
    HRESULT Clone(IUnknown *, IUnknown **) override { return E_NOTIMPL; }
    HRESULT Reserved() override { return S_OK; }
    HRESULT GetTypeInfoCount(UINT *) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *, UINT *) override {
        return E_NOTIMPL;
    }
    // Both bases derive from IUnknown, so a plain conversion would be ambiguous. Going through
    // IZPersistObject gives the same pointer com_interface answers for IID_IUnknown, which is what
    // lets the tests compare identities as plain pointers.
    IUnknown *unknown() { return static_cast<IZPersistObject *>(this); }
    // Another base, so another address than unknown() for the same member. name_of compares
    // against this pointer and would not recognise the other one.
    IDispatch *dispatch() { return static_cast<IDispatch *>(this); }

    const std::string name;

  private:
    // Returns a borrowed pointer, or null for an interface the member does not have. IUnknown must
    // give the same pointer on every request, since it is the object's identity under COM.
    void *com_interface(REFIID iid) override {
        if (iid == IID_IUnknown)
            return unknown();
        // One pointer serves both identifiers because IZPersistObject derives from IPersist. The
        // flag drops both together, which leaves no path to GetClassID.
        if ((iid == IID_IZPersistObject || iid == IID_IPersist) && persistent_)
            return static_cast<IZPersistObject *>(this);
        return iid == IID_IDispatch ? dispatch() : nullptr;
    }
    CLSID cls_;
    bool persistent_;
};

VARIANT number(LONG n) {
    VARIANT v{};
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

// A VARIANT text that frees itself.
struct text_index {
    // SysAllocString copies the text, so the argument may be a temporary. The BSTR belongs to this
    // struct: a copy of v shares it and must neither be cleared nor outlive the struct.
    explicit text_index(const char16_t *text) {
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(text);
    }
    ~text_index() { VariantClear(&v); }
    VARIANT v{};
};

// A running application with an empty document; the owner under test is its default owner,
// holding a, b, a, a, b, a (names a1 b1 a2 a3 b2 a4).
class Kit : public testing::Test {
  protected:
    // A failed ASSERT leaves this function early and the test body is then not run, while TearDown
    // still is. The pointers not yet filled are empty at that point.
    void SetUp() override {
        // The notification lists are shared by all tests in the process; entries left by an
        // earlier one would spoil the test that expects both lists to start empty.
        zrel_reset();
        ASSERT_EQ(zfw_parse_document(R"({"classes": [], "objects": []})", "kit.vtd", document_.put(), nullptr), S_OK);
        zfw_run_application(document_.get());
        ASSERT_EQ(document_.query(IID_IZPersistManager, &manager_), S_OK);
        ASSERT_EQ(manager_->GetDefaultOwner(owner_.put()), S_OK);
        int a = 0, b = 0;
        // The classes are interleaved so that a position within a class differs from the position
        // in the owner: the third member of class_a, a3, is the fourth object stored, after a1, b1
        // and a2.
        for (const CLSID &cls : {class_a, class_b, class_a, class_a, class_b, class_a}) {
            bool is_a = cls == class_a;
            add(cls, std::string(is_a ? "a" : "b") + std::to_string(is_a ? ++a : ++b));
        }
    }
    // The fixture gives up its members, owner, manager and document before the framework and the
    // notification state are reset, so no reference of its own reaches into a framework that is
    // already reset.
    void TearDown() override {
        members_.clear();
        owner_.reset();
        manager_.reset();
        document_.reset();
        zfw_reset();
        zrel_reset();
    }

    // adopt takes over the reference that new created, and members_ keeps it until TearDown. The
    // raw pointer returned therefore stays valid while the vector grows, since only the smart
    // pointers move.
    member *add(const CLSID &cls, std::string name, bool persistent = true) {
        members_.push_back(com_ptr<member>::adopt(new member(cls, std::move(name), persistent)));
        static const BYTE none[16] = {};
        EXPECT_EQ(manager_->StoreObject(members_.back()->unknown(), nullptr, owner_.get(), none), S_OK);
        return members_.back().get();
    }
    // Null for an unknown name; callers use the result unchecked, so they have to ask for a name
    // SetUp or add has given.
    member *find(const std::string &name) {
        for (const auto &m : members_)
            if (m->name == name)
                return m.get();
        return nullptr;
    }
    ZObjectId id_of(member *m) {
        ZObjectId id = 0;
        EXPECT_EQ(manager_->GetObjectId(m->unknown(), &id, nullptr), S_OK);
        return id;
    }
    // The member an element of an enumerator names, by its name ("" for none).
    std::string name_of(IDispatch *dispatch) {
        for (const auto &m : members_)
            if (m->dispatch() == dispatch)
                return m->name;
        return "";
    }
    // Takes one element and gives its member's name. The end of the enumeration and a failing Next
    // both come out as "", and an element that is not an IDispatch as "?", so neither can pass for
    // a member.
    std::string next_name(IEnumVARIANT *e) {
        VARIANT v;
        VariantInit(&v);
        ULONG fetched = 0;
        if (e->Next(1, &v, &fetched) != S_OK || fetched != 1)
            return "";
        // The name has to be found before VariantClear, which drops the element's reference and
        // empties the variant.
        std::string name = v.vt == VT_DISPATCH ? name_of(v.pdispVal) : "?";
        VariantClear(&v);
        return name;
    }
    // CollectionNewEnum hands out a plain IUnknown, as a collection's enumerator property does, so
    // the IEnumVARIANT is queried from it. The first reference ends with this function and the
    // returned one keeps the enumerator alive.
    com_ptr<IEnumVARIANT> enumerator(const CLSID &cls) {
        com_ptr<IUnknown> made;
        EXPECT_EQ(CollectionNewEnum(owner_.get(), MemberClassFilter, cls, made.put()), S_OK);
        com_ptr<IEnumVARIANT> e;
        EXPECT_EQ(made.query(IID_IEnumVARIANT, &e), S_OK);
        return e;
    }

    com_ptr<IUnknown> document_, owner_;
    com_ptr<IZPersistManager> manager_;
    std::vector<com_ptr<member>> members_;
};

} // namespace

// S_FALSE is a success code here: the count is complete and written when it is answered. Callers
// that compare with S_OK would take a good count for a failure.
TEST_F(Kit, CountSeesTheMembersOfTheWantedClass) {
    LONG count = -1;
    EXPECT_EQ(CollectionCount(owner_.get(), class_a, &count), S_FALSE); // the enumerator's end
    EXPECT_EQ(count, 4);
    EXPECT_EQ(CollectionCount(owner_.get(), class_b, &count), S_FALSE);
    EXPECT_EQ(count, 2);
    // The null class is no wildcard. It matches none of the six members and the count is 0.
    EXPECT_EQ(CollectionCount(owner_.get(), CLSID_NULL, &count), S_FALSE);
    EXPECT_EQ(count, 0);

    // A value no count can have, to show that the three failures below leave the caller's variable
    // unwritten.
    count = -1;
    EXPECT_EQ(CollectionCount(nullptr, class_a, &count), DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(CollectionCount(members_[0]->unknown(), class_a, &count), E_NOINTERFACE); // no owner
    EXPECT_EQ(count, -1);
    // A member that cannot tell its class is not skipped: it fails the whole count, and the four
    // members that do match are not reported as a partial result.
    add(class_a, "plain", false);
    EXPECT_EQ(CollectionCount(owner_.get(), class_a, &count), E_NOINTERFACE); // no IZPersistObject
    EXPECT_EQ(count, -1);
}

TEST_F(Kit, ItemByPositionOrByName) {
    member *b1 = find("b1");
    struct item_case {
        const char *what;
        // A flat copy of the caller's VARIANT. The table never clears it, so the text_index
        // objects that own the strings must live as long as the table does.
        VARIANT index;
        HRESULT answer;
        std::string found;
    };
    text_index three(u"3"), blankless(u"Line12"), no_number(u"Line x"), far(u"Line 999");
    // The name is built from the number the manager gave b1, so the case does not depend on how
    // numbers are assigned. Widening the digits one by one is enough because they are plain ASCII.
    text_index b1_name((u"Line " +
                        [&] {
                            std::string n = std::to_string(id_of(b1));
                            return std::u16string(n.begin(), n.end());
                        }())
                           .c_str());
    // Borrows b1's dispatch pointer without AddRef. The variant is never cleared, so no release is
    // owed for it.
    VARIANT object{};
    object.vt = VT_DISPATCH;
    object.pdispVal = b1->dispatch();
    // Positions start at 1 and count only members of class_a. Running past the fourth answers
    // S_FALSE, which FAILED does not catch, so a caller has to look at the pointer as well.
    const item_case cases[] = {
        {"1 skips the members of other classes", number(1), S_OK, "a1"},
        {"4 is the last of the class", number(4), S_OK, "a4"},
        {"a text that converts is a position", three.v, S_OK, "a3"},
        {"0", number(0), DISP_E_BADINDEX, ""},
        {"a negative position", number(-2), DISP_E_BADINDEX, ""},
        {"past the last", number(5), S_FALSE, ""},
        {"a name ends with the object's number, whatever its class", b1_name.v, S_OK, "b1"},
        {"a name without a blank carries no number", blankless.v, DISP_E_TYPEMISMATCH, ""},
        {"a name without a number after its blank", no_number.v, DISP_E_TYPEMISMATCH, ""},
        {"a number no object has", far.v, ZFW_E_NOOBJECT, ""},
        {"an index that is neither", object, DISP_E_TYPEMISMATCH, ""},
    };
    for (const item_case &c : cases) {
        // Starts as a non-null value that is no object, so an answer without an object has to
        // clear it: the comparison and the Release below both act on whatever is left here.
        IDispatch *out = reinterpret_cast<IDispatch *>(1);
        EXPECT_EQ(CollectionItem(owner_.get(), class_a, c.index, &out), c.answer) << c.what;
        EXPECT_EQ(out ? name_of(out) : "", c.found) << c.what;
        if (out)
            out->Release();
    }
    // With no container the pointer stays as it was, unlike CollectionNewEnum, which clears its
    // result even then. A caller has to set it to null beforehand or go by the answer.
    IDispatch *out = reinterpret_cast<IDispatch *>(1);
    EXPECT_EQ(CollectionItem(nullptr, class_a, number(1), &out), DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(out, reinterpret_cast<IDispatch *>(1)); // unwritten before the container check
}

// Both enumerators walk the same owner. Each must keep its own position and class: a shared
// position would make the second a step skip members that b has passed.
TEST_F(Kit, EnumeratorsOfTwoKindsAdvanceInTurns) {
    com_ptr<IEnumVARIANT> a = enumerator(class_a), b = enumerator(class_b);
    EXPECT_EQ(next_name(a.get()), "a1");
    EXPECT_EQ(next_name(b.get()), "b1");
    EXPECT_EQ(next_name(a.get()), "a2");
    EXPECT_EQ(next_name(b.get()), "b2");
    // The end of b has to leave a untouched, which still stands before a3.
    EXPECT_EQ(next_name(b.get()), "");
    EXPECT_EQ(next_name(a.get()), "a3");
}

TEST_F(Kit, ResetSkipAndClone) {
    com_ptr<IEnumVARIANT> e = enumerator(class_a);
    VARIANT two[2];
    VariantInit(&two[0]);
    VariantInit(&two[1]);
    // Asking for more than one element without a place for the number fetched is refused, since
    // the caller could not tell how many to clear. Asking for none, further down, needs no such
    // place.
    EXPECT_EQ(e->Next(2, two, nullptr), E_INVALIDARG);
    ULONG fetched = 0;
    ASSERT_EQ(e->Next(2, two, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(name_of(two[1].pdispVal), "a2");
    // Each element fetched carries its own reference, which the caller gives back by clearing the
    // variant.
    VariantClear(&two[0]);
    VariantClear(&two[1]);

    com_ptr<IEnumVARIANT> clone;
    // The clone takes over the position as well as the contents: two elements are already gone, so
    // both go on at a3.
    ASSERT_EQ(e->Clone(clone.put()), S_OK);
    EXPECT_EQ(next_name(clone.get()), "a3");
    EXPECT_EQ(next_name(clone.get()), "a4");
    EXPECT_EQ(next_name(e.get()), "a3"); // the clone advanced alone

    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(next_name(e.get()), "a1");
    // After a1 this passes over a2 and a3 and leaves a4 as the last. The next Skip finds nothing
    // and answers S_FALSE.
    EXPECT_EQ(e->Skip(2), S_OK);
    EXPECT_EQ(next_name(e.get()), "a4");
    EXPECT_EQ(e->Skip(1), S_FALSE);
    EXPECT_EQ(e->Next(0, two, nullptr), S_OK);

    VARIANT rest[3];
    for (VARIANT &v : rest)
        VariantInit(&v);
    e->Reset();
    e->Skip(3);
    // Only a4 is left after three skips, so a request for three delivers one and answers S_FALSE.
    // The number fetched tells that just rest[0] needs clearing.
    EXPECT_EQ(e->Next(3, rest, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    VariantClear(&rest[0]);

    com_ptr<IUnknown> identity;
    EXPECT_EQ(e.query(IID_IUnknown, &identity), S_OK);
    com_ptr<IEnumUnknown> wrong;
    EXPECT_EQ(e.query(IID_IEnumUnknown, &wrong), E_NOINTERFACE);
}

// The result is cleared before the container is looked at, so the caller is left with null and not
// with its old value.
TEST_F(Kit, AnEnumeratorOverNoContainerIsRefused) {
    IUnknown *out = reinterpret_cast<IUnknown *>(1);
    EXPECT_EQ(CollectionNewEnum(nullptr, MemberClassFilter, class_a, &out), DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(out, nullptr);
    // Without a member enumerator the filter finds nothing.
    com_ptr<IEnumVARIANT> empty;
    // A null source is accepted one level below CollectionNewEnum: the enumerator is made and is
    // empty, and Reset and Clone must cope with having nothing to forward to.
    ASSERT_EQ(ZVariantEnumCreate(nullptr, MemberClassFilter, class_a, empty.put()), S_OK);
    EXPECT_EQ(next_name(empty.get()), "");
    EXPECT_EQ(empty->Reset(), S_OK);
    com_ptr<IEnumVARIANT> clone;
    EXPECT_EQ(empty->Clone(clone.put()), S_OK);
}

// Wraps a single object as an enumeration, so its whole state is whether the object has been
// handed out. Reset makes it available again.
TEST_F(Kit, AMemberEnumYieldsItsObjectOnce) {
    com_ptr<IEnumUnknown> one;
    ASSERT_EQ(ZMemberEnumCreate(members_[0]->unknown(), one.put()), S_OK);
    IUnknown *got = nullptr;
    ULONG fetched = 0;
    ASSERT_EQ(one->Next(1, &got, &fetched), S_OK);
    EXPECT_EQ(got, members_[0]->unknown());
    // Next passed a reference along with the pointer. After the S_FALSE answers below nothing was
    // fetched, so got must not be released again there.
    got->Release();
    com_ptr<IEnumUnknown> clone;
    ASSERT_EQ(one->Clone(clone.put()), S_OK);
    EXPECT_EQ(one->Next(1, &got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(clone->Next(1, &got, &fetched), S_FALSE); // it continues where the first stood
    EXPECT_EQ(one->Reset(), S_OK);
    ASSERT_EQ(one->Next(1, &got, &fetched), S_OK);
    got->Release();
}

// The lists show when a recompute happens: a notification waits in pending until one runs, then
// moves to evaluated. Null objects are accepted with S_OK and leave no entry in either list.
TEST_F(Kit, NotificationsQueueAndRecompute) {
    member *m = members_[0].get();
    EXPECT_EQ(NotifyObjectAdded(nullptr, 1), S_OK);
    EXPECT_EQ(NotifyObjectRemoved(nullptr), S_OK);
    EXPECT_EQ(NotifyObjectModified(nullptr, IID_IZStyleHolder), S_OK);
    EXPECT_TRUE(zrel_pending().empty());
    EXPECT_TRUE(zrel_evaluated().empty());

    EXPECT_EQ(NotifyObjectModified(m->unknown(), IID_IZStyleHolder), S_OK);
    EXPECT_EQ(NotifyObjectAdded(m->unknown(), 0), S_OK);
    ASSERT_EQ(zrel_pending().size(), 2u); // no recompute yet
    EXPECT_EQ(zrel_pending()[0].kind, zrel_notification::MODIFIED);
    EXPECT_EQ(zrel_pending()[0].iid, IID_IZStyleHolder);
    // A removal recomputes at once and takes the waiting entries with it: modified, added and
    // removed make three, with the removal last at index 2.
    EXPECT_EQ(NotifyObjectRemoved(m->unknown()), S_OK);
    EXPECT_TRUE(zrel_pending().empty());
    ASSERT_EQ(zrel_evaluated().size(), 3u);
    EXPECT_EQ(zrel_evaluated()[2].kind, zrel_notification::REMOVED);
    // With 1 as second argument an addition is evaluated immediately, making four; with 0, above,
    // it was only queued.
    EXPECT_EQ(NotifyObjectAdded(m->unknown(), 1), S_OK);
    EXPECT_EQ(zrel_evaluated().size(), 4u);
}

TEST_F(Kit, InsertingAGraphicStoresItUnderTheDefaultOwner) {
    com_ptr<member> fresh = com_ptr<member>::adopt(new member(class_a, "fresh"));
    EXPECT_EQ(InsertGraphicIntoOwner(nullptr), E_FAIL);
    ASSERT_EQ(InsertGraphicIntoOwner(fresh->unknown()), S_OK);
    com_ptr<IUnknown> owner;
    ASSERT_EQ(ZPersistGetOwner(fresh->unknown(), owner.put()), S_OK);
    EXPECT_EQ(owner.get(), owner_.get());
    LONG count = 0;
    CollectionCount(owner_.get(), class_a, &count);
    // The fixture's four members of class_a and the fresh one.
    EXPECT_EQ(count, 5);

    // A stored graphic needs nothing else, not even a running application.
    zfw_set_active_document("");
    EXPECT_EQ(InsertGraphicIntoOwner(fresh->unknown()), S_OK);
    // This one has no owner yet, so the default owner must be found through the active document,
    // and without one the insertion fails.
    com_ptr<member> loose = com_ptr<member>::adopt(new member(class_a, "loose"));
    EXPECT_EQ(InsertGraphicIntoOwner(loose->unknown()), E_POINTER);
}

// Operation 0 arrives at slot 3 and operation 1 at slot 4. The value 2 is answered with S_OK but
// makes no call, which is why only two entries are recorded.
TEST_F(Kit, ViewOperationsReachTheActiveViewsDocument) {
    member *m = members_[0].get();
    // adopt, because the reference ZGetApplicationObject returns already belongs to the caller;
    // taking another would leave one over.
    com_ptr<IZApplication> app = com_ptr<IZApplication>::adopt(
        static_cast<IZApplication *>(ZGetApplicationObject(IID_IZApplication)));
    com_ptr<IUnknown> view;
    ASSERT_EQ(app->GetActiveView(view.put()), S_OK);
    EXPECT_EQ(ApplyViewOperation(m->unknown(), 0), S_OK);
    EXPECT_EQ(ApplyViewOperation(m->unknown(), 1), S_OK);
    EXPECT_EQ(ApplyViewOperation(m->unknown(), 2), S_OK); // no call
    std::vector<zfw_view_operation> done = zfw_view_operations(document_.get());
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].slot, 3);
    EXPECT_EQ(done[1].slot, 4);
    EXPECT_EQ(done[1].objects, std::vector<IUnknown *>{m->unknown()});
    EXPECT_EQ(done[1].view, view.get());
    app.reset();
    zfw_set_active_document("");
    EXPECT_EQ(ApplyViewOperation(m->unknown(), 0), E_FAIL);
}

// The way to the document leads through the object's own storage, so the root must be the one the
// manager that stored it reports. An object stored nowhere gives E_NOINTERFACE, and null gives
// E_POINTER.
TEST_F(Kit, TheStyleManagerOfAStoredObjectsDocument) {
    com_ptr<IZOwner> root;
    ASSERT_EQ(GetDocumentRootOwner(members_[0]->unknown(), root.put()), S_OK);
    com_ptr<IZOwner> expected;
    ASSERT_EQ(ZGetDocumentRoot(manager_.get(), IID_IZOwner, expected.put_void()), S_OK);
    EXPECT_EQ(root.get(), expected.get());
    com_ptr<IZStyleManager> styles;
    ASSERT_EQ(GetStyleManager(members_[0]->unknown(), styles.put()), S_OK);
    com_ptr<IZStyle> current;
    EXPECT_EQ(styles->GetCurrentStyle(CLSID_ZStyle3d, current.put()), S_OK);

    com_ptr<member> loose = com_ptr<member>::adopt(new member(class_a, "loose"));
    EXPECT_EQ(GetStyleManager(loose->unknown(), styles.put()), E_NOINTERFACE); // stored nowhere
    EXPECT_EQ(GetDocumentRootOwner(nullptr, root.put()), E_POINTER);
}

// Null and empty text are kept apart: null becomes a null BSTR with S_OK, while "" becomes an
// allocated string of length 0 that has to be freed.
TEST(KitStrings, AnsiAndBstr) {
    BSTR wide = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(AnsiToBstr(nullptr, &wide), S_OK);
    EXPECT_EQ(wide, nullptr);
    ASSERT_EQ(AnsiToBstr("", &wide), S_OK);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(SysStringLen(wide), 0u);
    SysFreeString(wide);
    ASSERT_EQ(AnsiToBstr("Line 12", &wide), S_OK);
    EXPECT_EQ(std::u16string(wide, SysStringLen(wide)), u"Line 12");

    char *narrow = reinterpret_cast<char *>(1);
    ASSERT_EQ(BstrToAnsi(wide, &narrow), S_OK);
    EXPECT_EQ(std::string(narrow), "Line 12");
    // The narrow text lives in a block of the BSTR allocator, with its length in bytes in front.
    // It has to be released with SysFreeString; free or delete would be handed a pointer they did
    // not allocate.
    EXPECT_EQ(SysStringByteLen(reinterpret_cast<BSTR>(narrow)), 7u); // one byte a character
    SysFreeString(reinterpret_cast<BSTR>(narrow));
    SysFreeString(wide);
    EXPECT_EQ(BstrToAnsi(nullptr, &narrow), S_OK);
    EXPECT_EQ(narrow, nullptr);
}

// The process code page is UTF-8: a character may take several bytes, and the BSTR holds the
// characters, the 8-bit text every byte.
TEST(KitStrings, TextOfSeveralBytesACharacter) {
    // Seven characters in ten bytes: the umlaut takes two and the euro sign three, the other five
    // one each. A buffer sized by the number of characters would be three bytes short on the way
    // back.
    BSTR wide = nullptr;
    ASSERT_EQ(AnsiToBstr("Pl\xC3\xA4ne \xE2\x82\xAC", &wide), S_OK); // "Pläne €"
    EXPECT_EQ(std::u16string(wide, SysStringLen(wide)), u"Pl\u00E4ne \u20AC");
    char *narrow = nullptr;
    ASSERT_EQ(BstrToAnsi(wide, &narrow), S_OK);
    EXPECT_EQ(std::string(narrow), "Pl\xC3\xA4ne \xE2\x82\xAC");
    EXPECT_EQ(SysStringByteLen(reinterpret_cast<BSTR>(narrow)), 10u);
    SysFreeString(reinterpret_cast<BSTR>(narrow));
    SysFreeString(wide);
}

// ---- the automation object pattern ----

namespace {

// A function and not a plain object because the extension templates take it as their Module
// argument. test_auto and test_ops count in the same counters, so each test has to bring objects
// back to 0 before the next one checks it.
com_module_counters &test_module() {
    static com_module_counters module;
    return module;
}

// {6C1D0000-0000-4000-8000-0000000000B1}, ...B2
constexpr CLSID CLSID_TestAuto{0x6c1d0000, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0xb1}};
constexpr IID IID_ITestOwn{0x6c1d0000, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0xb2}};

// Opens the inner workings to the tests: the flag that attach sets, and the step that leaves the
// host, which is otherwise reached through counts and attaches.
struct ITestOwn : IUnknown {
    virtual LONG ReadOnly() = 0;
    virtual void Leave() = 0;

  protected:
    // Protected and not virtual, so nobody can delete through the interface; an object ends only
    // through Release.
    ~ITestOwn() = default;
};

// A class of variant A whose attach runs the modify test for IZStyleHolder.
class test_auto final : public ZAutoObject<test_auto, auto_variant::A, &test_module> {
    using base = ZAutoObject<test_auto, auto_variant::A, &test_module>;

  public:
    using own_interface = ITestOwn;
    static constexpr const CLSID &class_id = CLSID_TestAuto;
    static constexpr const IID &own_iid = IID_ITestOwn;
    // Not null, so attaching asks whether the host may be modified under this interface and keeps
    // the answer in readOnly_. ZGraphicOpsExtension sets null here and has no such flag.
    static constexpr const IID *modify_test_iid = &IID_IZStyleHolder;

    ITestOwn *own_face() { return &face_; }

  private:
    // The constructor is private, so instances come into being only through base, which needs this
    // friendship.
    friend base;
    explicit test_auto(IUnknown *outer) : base(outer), face_(this) {}
    struct face final : auto_face<ITestOwn, test_auto> {
        using auto_face::auto_face;
        LONG ReadOnly() override { return object->readOnly_; }
        void Leave() override { object->leave_host(); }
    };
    // A part of the object itself and not allocated apart. Pointers to it are good only as long as
    // the object lives.
    face face_;
};

// Offers nothing but its identity, which makes it a host to attach to and, further down, a graphic
// without a handle part.
class plain_host final : public com_object<IUnknown> {
    void *com_interface(REFIID iid) override { return iid == IID_IUnknown ? this : nullptr; }
};

com_ptr<IUnknown> make_test_auto() {
    com_ptr<IClassFactory> factory = com_ptr<IClassFactory>(com_factory_of<test_auto>());
    com_ptr<IUnknown> made;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, made.put_void()), S_OK);
    return made;
}

// Attaches through IZExtension without keeping a reference on a part across the attach.
HRESULT attach(IUnknown *object, IUnknown *host) {
    IZExtension *face = nullptr;
    object->QueryInterface(IID_IZExtension, reinterpret_cast<void **>(&face));
    // The pointer stays usable after this Release because the face is part of object, on which the
    // caller holds a reference of its own.
    face->Release();
    return face->Attach(host);
}

} // namespace

// The flag follows each attach and not only the first: 1 on the locked host, 0 on the open one.
// The inner block releases hosts and object before the counter is checked.
TEST(AutoObject, TheReadOnlyFlagComesFromTheModifyTestAtAttach) {
    zrel_reset();
    {
        com_ptr<plain_host> locked = com_ptr<plain_host>::adopt(new plain_host);
        com_ptr<plain_host> open = com_ptr<plain_host>::adopt(new plain_host);
        zrel_set_read_only(locked.get(), true);
        com_ptr<IUnknown> object = make_test_auto();
        EXPECT_EQ(test_module().objects, 1);
        com_ptr<IDispatch> none;
        EXPECT_EQ(object.query(IID_IDispatch, &none), E_NOINTERFACE); // variant A has no dispatcher
        ASSERT_EQ(attach(object.get(), locked.get()), S_OK);
        com_ptr<ITestOwn> own;
        ASSERT_EQ(object.query(IID_ITestOwn, &own), S_OK);
        EXPECT_EQ(own->ReadOnly(), 1);
        // The face is let go before each attach so that no reference taken under one host is
        // outstanding when the host changes.
        own.reset();
        ASSERT_EQ(attach(object.get(), open.get()), S_OK);
        ASSERT_EQ(object.query(IID_ITestOwn, &own), S_OK);
        EXPECT_EQ(own->ReadOnly(), 0);
        own.reset();
        // Back to the locked host first, so the flag is 1 again and the 0 read afterwards can only
        // come from standing alone.
        ASSERT_EQ(attach(object.get(), locked.get()), S_OK);
        ASSERT_EQ(attach(object.get(), nullptr), S_OK); // standing alone: 0
        ASSERT_EQ(object.query(IID_ITestOwn, &own), S_OK);
        EXPECT_EQ(own->ReadOnly(), 0);
    }
    EXPECT_EQ(test_module().objects, 0);
    zrel_reset();
}

// Reads the count by adding a reference and taking what Release returns. On an attached extension
// with a count of 1 the probe itself would fall from 2 to 1 and make it leave its host.
ULONG count_of(IUnknown *object) {
    object->AddRef();
    return object->Release();
}

// References handed out on the faces while attached count on the host; leaving it gives them
// back to it, and their releases then reach the object itself.
TEST(AutoObject, LeavingTheHostGivesBackTheReferencesTheFacesHoldOnIt) {
    {
        com_ptr<plain_host> host = com_ptr<plain_host>::adopt(new plain_host);
        com_ptr<IUnknown> object = make_test_auto();
        com_ptr<IUnknown> kept = object; // a count above 1: counting probes leave it attached
        ASSERT_EQ(attach(object.get(), host.get()), S_OK);
        ULONG before = count_of(host.get());
        com_ptr<ITestOwn> first, second;
        ASSERT_EQ(object.query(IID_ITestOwn, &first), S_OK);
        ASSERT_EQ(object.query(IID_ITestOwn, &second), S_OK);
        EXPECT_EQ(count_of(host.get()), before + 2);
        ULONG own = count_of(object.get());
        // The two face references move in one step: the host falls by 2 and the object rises by 2.
        // The face remains valid throughout, as the reference it was called through is among those
        // moved.
        first->Leave();
        EXPECT_EQ(count_of(host.get()), before);
        EXPECT_EQ(count_of(object.get()), own + 2);
        com_ptr<IUnknown> probe;
        // While attached, this request would have been the host's to answer; now the object
        // answers with its own identity.
        EXPECT_EQ(first->QueryInterface(IID_IUnknown, probe.put_void()), S_OK);
        EXPECT_EQ(probe.get(), object.get()); // its own controlling object again
        probe.reset();
        first.reset();
        second.reset();
        EXPECT_EQ(count_of(object.get()), own);
        EXPECT_EQ(count_of(host.get()), before);
    }
    EXPECT_EQ(test_module().objects, 0);
}

// ---- the graphic operations extension ----

namespace {

// A graphic's handle part that notes what it is asked.
class handle_graphic final : public com_object<IZGraphicOps> {
  public:
    HRESULT GetHandleCount(LONG *count) override {
        *count = 4;
        return S_OK;
    }
    // The index comes back as x, so a test can see which handle was asked for. The point is
    // written before the answer is given, also when that answer is a failure, and null flags or
    // type are allowed because the extension passes them on as they come.
    HRESULT GetHandle(LONG index, Point3d *point, DWORD *flags, DWORD *type) override {
        *point = {double(index), 2, 3};
        if (flags)
            *flags = ZHANDLE_END;
        if (type)
            *type = 9;
        return answer;
    }
    HRESULT MoveHandle(LONG index, const Point3d *point) override {
        moved_index = index;
        moved = *point;
        return S_OK;
    }
    // Keeps the pointer for comparison only, without a reference, so the test has to hold the
    // provider itself.
    HRESULT SetNextHandleProvider(IZGraphicOps *provider) override {
        ++chained;
        next = provider;
        return S_OK;
    }

    HRESULT answer = S_OK;
    LONG moved_index = -1;
    Point3d moved{};
    // Counts the calls, since next alone cannot tell a request that was refused earlier from one
    // that arrived.
    int chained = 0;
    IZGraphicOps *next = nullptr;

  private:
    void *com_interface(REFIID iid) override {
        return iid == IID_IUnknown || iid == IID_IZGraphicOps ? static_cast<IZGraphicOps *>(this) : nullptr;
    }
};

using test_ops = ZGraphicOpsExtension<&test_module>;

// Goes the way a client does, from the class-object routine to CreateInstance. Without a factory
// the failure is already recorded and the result is null.
com_ptr<IUnknown> make_ops() {
    com_ptr<IClassFactory> factory;
    EXPECT_EQ(ZGraphicOpsExtensionClassObject<&test_module>(CLSID_ZGraphicOpsExtension, IID_IClassFactory,
                                                            factory.put_void()),
              S_OK);
    com_ptr<IUnknown> made;
    if (factory) {
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, made.put_void()), S_OK);
    }
    return made;
}

} // namespace

TEST(GraphicOps, TheClassObjectRoutineAnswersForItsOwnClassOnly) {
    void *out = reinterpret_cast<void *>(1);
    // The interface is a valid one, so the class alone causes E_FAIL. The next request turns this
    // round and gets E_NOINTERFACE; the pointer is cleared in both.
    EXPECT_EQ(ZGraphicOpsExtensionClassObject<&test_module>(CLSID_ZGraphic3dAuto, IID_IClassFactory, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<void *>(1);
    EXPECT_EQ(ZGraphicOpsExtensionClassObject<&test_module>(CLSID_ZGraphicOpsExtension, IID_IDispatch, &out),
              E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(ZGraphicOpsExtensionClassObject<&test_module>(CLSID_ZGraphicOpsExtension, IID_IUnknown, &out), S_OK);
    static_cast<IUnknown *>(out)->Release();
    {
        com_ptr<IUnknown> ops = make_ops();
        EXPECT_EQ(test_module().objects, 1);
        com_ptr<IDispatch> none;
        EXPECT_EQ(ops.query(IID_IDispatch, &none), E_NOINTERFACE);
        EXPECT_FALSE(none);
        com_ptr<IZExtension> extension;
        ASSERT_EQ(ops.query(IID_IZExtension, &extension), S_OK);
        CLSID cls{};
        ASSERT_EQ(extension->GetClassId(&cls), S_OK);
        EXPECT_EQ(cls, CLSID_ZGraphicOpsExtension);
    }
    EXPECT_EQ(test_module().objects, 0);
}

// The values are chosen to show their origin: 4 is the graphic's count, x repeats the index and y
// is fixed at 2. Anything else means a slot was mixed up or never reached the graphic.
TEST(GraphicOps, EachSlotMakesOneCallOnTheGraphicsHandlePart) {
    com_ptr<handle_graphic> graphic = com_ptr<handle_graphic>::adopt(new handle_graphic);
    com_ptr<handle_graphic> other = com_ptr<handle_graphic>::adopt(new handle_graphic);
    com_ptr<IUnknown> ops = make_ops();
    ASSERT_EQ(attach(ops.get(), graphic.get()), S_OK);
    com_ptr<IZGraphicOpsAuto> own;
    ASSERT_EQ(ops.query(IID_IZGraphicOpsAuto, &own), S_OK);

    LONG count = 0;
    ASSERT_EQ(own->HandleCount(&count), S_OK);
    EXPECT_EQ(count, 4);
    double x = 0, y = 0, z = -1;
    LONG flags = 0, type = 0;
    ASSERT_EQ(own->GetHandle(1, &x, &y, nullptr, &flags, &type), S_OK);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 2.0);
    EXPECT_EQ(flags, LONG(ZHANDLE_END));
    EXPECT_EQ(type, 9);
    ASSERT_EQ(own->GetHandle(2, &x, &y, &z, nullptr, nullptr), S_OK);
    EXPECT_EQ(z, 3.0);
    // The point is copied out whatever the graphic answered.
    graphic->answer = E_INVALIDARG;
    // A failing answer still brings the point of handle 5 with it, so callers must go by the
    // HRESULT and not by changed coordinates.
    EXPECT_EQ(own->GetHandle(5, &x, &y, &z, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(x, 5.0);

    ASSERT_EQ(own->MoveHandle(2, 4, 5, 6), S_OK);
    EXPECT_EQ(graphic->moved_index, 2);
    EXPECT_EQ(graphic->moved.z, 6.0);

    ASSERT_EQ(own->SetNextProvider(other.get()), S_OK);
    EXPECT_EQ(graphic->next, static_cast<IZGraphicOps *>(other.get()));
    // Null is turned away before the graphic is asked, and the host below fails when its
    // IZGraphicOps is requested. Only the form that permits null passes it on, which raises the
    // call count to 2 and clears next.
    EXPECT_EQ(own->SetNextProvider(nullptr), E_INVALIDARG);
    com_ptr<plain_host> no_handles = com_ptr<plain_host>::adopt(new plain_host);
    EXPECT_EQ(own->SetNextProviderOrNone(no_handles.get()), E_NOINTERFACE);
    EXPECT_EQ(graphic->chained, 1); // neither reached the graphic
    ASSERT_EQ(own->SetNextProviderOrNone(nullptr), S_OK);
    EXPECT_EQ(graphic->chained, 2);
    EXPECT_EQ(graphic->next, nullptr);
}

TEST(GraphicOps, StandingAloneTheExtensionHasNoHandlePartToAsk) {
    com_ptr<handle_graphic> graphic = com_ptr<handle_graphic>::adopt(new handle_graphic);
    com_ptr<IUnknown> ops = make_ops();
    com_ptr<IZGraphicOpsAuto> own;
    ASSERT_EQ(ops.query(IID_IZGraphicOpsAuto, &own), S_OK);
    // Odd starting values, here and for x and y, show that a failed request for IZGraphicOps
    // writes nothing.
    LONG count = -5;
    EXPECT_EQ(own->HandleCount(&count), E_NOINTERFACE);
    EXPECT_EQ(count, -5);
    double x = 7, y = 7;
    EXPECT_EQ(own->GetHandle(0, &x, &y, nullptr, nullptr, nullptr), E_NOINTERFACE);
    EXPECT_EQ(x, 7.0);
    own.reset();

    // Attached and held twice, it stands alone again when its count falls to 1.
    ASSERT_EQ(attach(ops.get(), graphic.get()), S_OK);
    ops->AddRef();
    ASSERT_EQ(ops.query(IID_IZGraphicOpsAuto, &own), S_OK);
    EXPECT_EQ(own->HandleCount(&count), S_OK);
    own.reset();
    // The face's reference counted on the host, so ops and the AddRef above make 2. This Release
    // brings that to 1, and the extension leaves the graphic while ops still keeps it alive.
    EXPECT_EQ(ops->Release(), 1u);
    ASSERT_EQ(ops.query(IID_IZGraphicOpsAuto, &own), S_OK);
    EXPECT_EQ(own->HandleCount(&count), E_NOINTERFACE);
}
