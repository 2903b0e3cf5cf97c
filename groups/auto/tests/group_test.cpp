// group through the registry: the group automation through Invoke, the 2D graphic automation
// over groupkern's groups and test graphics, and the helper exports.
#include "geom/auto/auto_ids.h"
#include "geom/autokit/autokit.h"
#include "groups/auto/group.h"
#include "groups/engine/tests/testgraphic.h"
#include "platform/com/tests/registry_copy.h"
#include "platform/com/tests/server_host.h"
#include "platform/framework/automate.h"
#include "platform/framework/helper.h"
#include "platform/framework/objcore.h"
#include "platform/framework/owner.h"
#include "platform/framework/relnet.h"
#include "platform/framework/vtd.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

testing::Environment *const registry = testing::AddGlobalTestEnvironment(
    new registry_copy_environment("group_test", {}));

HMODULE group_module_handle() {
    static HMODULE module = server_module_of(CLSID_ZGroupsAuto);
    return module;
}

template <class F>
F group_export(const char *name) {
    return reinterpret_cast<F>(GetProcAddress(group_module_handle(), name));
}

template <class I>
com_ptr<I> query(IUnknown *object, REFIID iid) {
    com_ptr<I> out;
    if (object)
        object->QueryInterface(iid, out.put_void());
    return out;
}

IUnknown *identity(IUnknown *object) { return query<IUnknown>(object, IID_IUnknown).get(); }

// The test graphics' dispatch type, whose name the long names show.
// {0E7B3C51-6A2D-4F18-9C40-B5D3E8F1A627}
constexpr IID DIID_TestGraphic{0x0e7b3c51, 0x6a2d, 0x4f18, {0x9c, 0x40, 0xb5, 0xd3, 0xe8, 0xf1, 0xa6, 0x27}};
// {0E7B3C52-6A2D-4F18-9C40-B5D3E8F1A627}
constexpr GUID LIBID_TestGraphic{0x0e7b3c52, 0x6a2d, 0x4f18, {0x9c, 0x40, 0xb5, 0xd3, 0xe8, 0xf1, 0xa6, 0x27}};
const zauto_type test_types[] = {{DIID_TestGraphic, u"TestGraphic"}};

// A test graphic's IDispatch (a dispatcher without members) and its IZGraphic2dAuto (group's
// extension attached through the helper).
HRESULT automated(test_graphic *self, REFIID iid, void **out) {
    if (iid == IID_IDispatch) {
        if (!self->aggregated &&
            FAILED(ZAutoMakeDispatcher(self->unknown(), DIID_TestGraphic, nullptr, 0, self->aggregated.put())))
            return E_NOINTERFACE;
        return self->aggregated->QueryInterface(iid, out);
    }
    if (iid == IID_IZGraphic2dAuto) {
        com_ptr<IUnknown> extension;
        HRESULT hr = ZHelperGetExtension(CLSID_ZGraphic2dAuto, self->unknown(), extension.put());
        return FAILED(hr) ? hr : extension->QueryInterface(iid, out);
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

VARIANT missing() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}
VARIANT number(LONG value, VARTYPE vt = VT_I4) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    if (vt == VT_I2)
        v.iVal = static_cast<SHORT>(value);
    else if (vt == VT_R8)
        v.dblVal = value;
    else if (vt == VT_BOOL)
        v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    else
        v.lVal = value;
    return v;
}

std::string text(BSTR s) {
    std::string out;
    for (UINT i = 0; s && i < SysStringLen(s); ++i)
        out.push_back(static_cast<char>(s[i]));
    return out;
}

// A document whose default owner holds the test graphics a, b and c and the group G (with m).
class Groups : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        zauto_set_types(LIBID_TestGraphic, test_types, 1);
        ZAutoRegisterTypeLib(LIBID_TestGraphic, 1, 0, win32_module_of(reinterpret_cast<const void *>(&automated)), 0,
                             0);
    }
    void SetUp() override {
        ASSERT_TRUE(group_module_handle());
        ASSERT_EQ(zfw_parse_document(R"({"classes": [], "objects": []})", "groups.vtd", document_.put(), nullptr),
                  S_OK);
        zfw_run_application(document_.get());
        ASSERT_EQ(document_.query(IID_IZPersistManager, &manager_), S_OK);
        ASSERT_EQ(manager_->GetDefaultOwner(owner_.put()), S_OK);
        names_[identity(owner_.get())] = "owner";
        CoCreateInstance(CLSID_ZMasterGroupEngine, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, master_.put_void());
        ASSERT_TRUE(master_);
        ASSERT_EQ(zfw_set_master_group(document_.get(), master_.get()), S_OK);
        add("a", {0, 0, 0, 1, 1, 1});
        group_ = new_group("G", owner_.get());
        add("b", {0.5, 0.5, 0, 1.5, 1.5, 1});
        add("c", {5, 5, 0, 6, 6, 1});
        add("m", {2, 2, 0, 3, 3, 1}, group_.get());
        com_ptr<IZApplication> app = com_ptr<IZApplication>::adopt(
            static_cast<IZApplication *>(ZGetApplicationObject(IID_IZApplication)));
        com_ptr<IUnknown> holder;
        ASSERT_EQ(app->GetSelectSet(holder.put()), S_OK);
        ASSERT_EQ(holder.query(IID_IZSelectSet, &selection_), S_OK);
        selection_->Clear();
        ZRelRecompute();
        zrel_reset();
    }
    void TearDown() override {
        if (selection_)
            selection_->Clear();
        zfw_set_master_group(document_.get(), nullptr);
        zrel_reset();
        zfw_reset();
    }

    IUnknown *add(const std::string &name, std::vector<double> box, IUnknown *into = nullptr) {
        auto g = com_ptr<test_graphic>::adopt(new test_graphic(std::move(box)));
        g->name = name;
        g->more = automated;
        static constexpr BYTE none[16] = {};
        EXPECT_EQ(manager_->StoreObject(g->unknown(), nullptr, ZPERSIST_NO_OWNER, none), S_OK);
        EXPECT_EQ(ZObjInsert(into ? into : owner_.get(), g->unknown()), S_OK);
        names_[g->unknown()] = name;
        graphics_[name] = g;
        return g->unknown();
    }
    com_ptr<IUnknown> new_group(const std::string &name, IUnknown *into) {
        com_ptr<IUnknown> group;
        CoCreateInstance(CLSID_ZGroup, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, group.put_void());
        EXPECT_TRUE(group);
        static constexpr BYTE none[16] = {};
        EXPECT_EQ(manager_->StoreObject(group.get(), nullptr, ZPERSIST_NO_OWNER, none), S_OK);
        EXPECT_EQ(ZObjInsert(into, group.get()), S_OK);
        names_[identity(group.get())] = name;
        return group;
    }
    std::string name_of(IUnknown *object) {
        auto found = names_.find(identity(object));
        if (found != names_.end())
            return found->second;
        for (auto &[name, g] : graphics_)
            if (g->unknown() == identity(object))
                return name;
        if (auto *g = dynamic_cast<test_graphic *>(
                static_cast<IZGraphic *>(query<IZGraphic>(object, IID_IZGraphic).get())))
            return g->name;
        return "new";
    }
    std::string members(IUnknown *owner) {
        com_ptr<IEnumUnknown> items;
        query<IZOwner>(owner, IID_IZOwner)->EnumMembers(items.put());
        std::string out;
        for (;;) {
            com_ptr<IUnknown> item;
            ULONG fetched = 0;
            if (!items || items->Next(1, item.put(), &fetched) != S_OK || fetched != 1)
                return "[" + out + "]";
            out += (out.empty() ? "" : " ") + name_of(item.get());
        }
    }
    // What was evaluated, then what is still queued.
    std::string notifications() {
        std::string out;
        std::vector<zrel_notification> all = zrel_evaluated();
        all.insert(all.end(), zrel_pending().begin(), zrel_pending().end());
        for (const zrel_notification &n : all) {
            const char *kind = n.kind == zrel_notification::ADDED     ? "+"
                               : n.kind == zrel_notification::REMOVED ? "-"
                                                                      : "~";
            out += std::string(out.empty() ? "" : " ") + kind + name_of(n.object);
        }
        return out;
    }
    void select(std::initializer_list<IUnknown *> objects) {
        for (IUnknown *o : objects)
            selection_->AddObject(o);
    }
    com_ptr<IZGraphic2dAuto> auto2d(IUnknown *graphic) { return query<IZGraphic2dAuto>(graphic, IID_IZGraphic2dAuto); }
    IUnknown *g(const std::string &name) { return graphics_.at(name)->unknown(); }
    ZObjectId id_of(IUnknown *object) {
        ZObjectId id = 0;
        manager_->GetObjectId(object, &id, nullptr);
        manager_->ReleaseObjectId(id, nullptr);
        return id;
    }

    com_ptr<IUnknown> document_, owner_, master_, group_;
    com_ptr<IZPersistManager> manager_;
    com_ptr<IZSelectSet> selection_;
    std::map<IUnknown *, std::string> names_;
    std::map<std::string, com_ptr<test_graphic>> graphics_;
};

// A member called by name through IDispatch, with its arguments in script order.
HRESULT invoke(IUnknown *object, const char16_t *name, std::vector<VARIANT> args, VARIANT *result,
               WORD kind = DISPATCH_METHOD) {
    com_ptr<IDispatch> dispatch = query<IDispatch>(object, IID_IDispatch);
    if (!dispatch)
        return E_NOINTERFACE;
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(hr))
        return hr;
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    VariantInit(result);
    UINT bad = 0;
    return dispatch->Invoke(id, IID_NULL, 0, kind, &params, result, nullptr, &bad);
}

TEST_F(Groups, UngroupMovesEveryMemberToTheOwner) {
    for (int n : {300, 301}) {
        com_ptr<IUnknown> big = new_group("B", owner_.get());
        std::string expected;
        for (int i = 0; i < n; ++i)
            add("x" + std::to_string(i), {0, 0, 0, 1, 1, 1}, big.get());
        zrel_reset();
        VARIANT result;
        ASSERT_EQ(invoke(big.get(), u"Ungroup", {}, &result), S_OK) << n;
        LONG left = -1, count = 0;
        query<IZOwner>(big.get(), IID_IZOwner)->GetMemberCount(&left);
        query<IZOwner>(owner_.get(), IID_IZOwner)->GetMemberCount(&count);
        EXPECT_EQ(left, 0) << n;
        EXPECT_EQ(count, 4 + 1 + n) << n; // a G b c, the emptied group, its members
        std::string all = members(owner_.get());
        EXPECT_EQ(all.substr(0, 16), "[a G b c B x0 x1") << n;
        EXPECT_TRUE(all.ends_with(" x" + std::to_string(n - 1) + "]")) << all.substr(all.size() - 8);
        EXPECT_EQ(notifications(), "-B") << n;
        query<IZOwner>(owner_.get(), IID_IZOwner)->RemoveAllMembers();
        add("a", {0, 0, 0, 1, 1, 1});
        ZObjInsert(owner_.get(), group_.get());
        add("b", {0.5, 0.5, 0, 1.5, 1.5, 1});
        add("c", {5, 5, 0, 6, 6, 1});
    }
}

TEST_F(Groups, ItemByPositionOfAOneMemberGroup) {
    VARIANT result;
    ASSERT_EQ(invoke(group_.get(), u"Item", {number(1)}, &result), S_OK);
    ASSERT_EQ(result.vt, VT_DISPATCH);
    EXPECT_EQ(identity(result.pdispVal), g("m"));
    VariantClear(&result);
    ASSERT_EQ(invoke(group_.get(), u"Item", {number(1, VT_I2)}, &result), S_OK);
    VariantClear(&result);
    for (LONG at : {0, 2}) {
        EXPECT_EQ(invoke(group_.get(), u"Item", {number(at)}, &result), S_FALSE) << at;
        VariantClear(&result);
    }
    EXPECT_EQ(invoke(group_.get(), u"Item", {number(1, VT_R8)}, &result), DISP_E_TYPEMISMATCH);
    ASSERT_EQ(invoke(group_.get(), u"Count", {}, &result, DISPATCH_PROPERTYGET), S_OK);
    EXPECT_EQ(result.lVal, 1);
}

TEST_F(Groups, AddWithOneSelectedGroupHandsItOut) {
    com_ptr<IUnknown> extension;
    ASSERT_EQ(ZHelperGetExtension(CLSID_ZGroupExtension, owner_.get(), extension.put()), S_OK);
    com_ptr<IDispatch> groups;
    ASSERT_EQ(query<IZGroupExtension>(extension.get(), IID_IZGroupExtension)->get_Groups(groups.put()), S_OK);
    VARIANT result;
    ASSERT_TRUE(SUCCEEDED(invoke(groups.get(), u"Count", {}, &result, DISPATCH_PROPERTYGET)));
    EXPECT_EQ(result.lVal, 1);
    select({group_.get()});
    ASSERT_EQ(invoke(groups.get(), u"Add", {}, &result), S_OK);
    ASSERT_EQ(result.vt, VT_DISPATCH);
    EXPECT_EQ(identity(result.pdispVal), identity(group_.get()));
    VariantClear(&result);
    EXPECT_EQ(members(owner_.get()), "[a G b c]");
    EXPECT_EQ(notifications(), "");

    // Two selected graphics make a new group in the container.
    selection_->Clear();
    select({g("a"), g("c")});
    ASSERT_EQ(invoke(groups.get(), u"Add", {}, &result), S_OK);
    ASSERT_EQ(result.vt, VT_DISPATCH);
    EXPECT_EQ(members(owner_.get()), "[G b new]");
    EXPECT_EQ(members(result.pdispVal), "[a c]");
    VariantClear(&result);
    EXPECT_EQ(notifications(), "+new ~owner ~a ~c");
}

TEST_F(Groups, GroupsOfAContainerGivenOrTheActiveOwner) {
    com_ptr<IUnknown> other;
    ASSERT_EQ(zfw_add_owner(document_.get(), other.put()), S_OK);
    com_ptr<IUnknown> inner = new_group("H", other.get());
    com_ptr<IUnknown> second = new_group("K", other.get());
    struct container_case {
        IUnknown *given;
        LONG count;
    };
    for (const container_case &c : {container_case{other.get(), 2}, container_case{nullptr, 1}}) {
        com_ptr<IUnknown> groups;
        ASSERT_EQ(CoCreateInstance(CLSID_ZGroupsAuto, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, groups.put_void()),
                  S_OK);
        ASSERT_EQ(query<IZExtension>(groups.get(), IID_IZExtension)->PutIntoOwner(c.given), S_OK);
        LONG count = -1;
        ASSERT_TRUE(SUCCEEDED(query<IZGroupsAuto>(groups.get(), IID_IZGroupsAuto)->get_Count(&count)));
        EXPECT_EQ(count, c.count);
    }
}

TEST_F(Groups, CurveChainTest) {
    VARIANT result;
    graphics_["m"]->segments = {{0, 0, 1, 0}};
    add("n", {0, 0, 0, 1, 1, 1});
    LONG chains = -1, closed = -1;
    com_ptr<IZGroupAuto> group = query<IZGroupAuto>(group_.get(), IID_IZGroupAuto);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->TestCurveChain(&chains, &closed), S_OK);
    EXPECT_EQ(chains, 0);
    EXPECT_EQ(closed, 0);
    struct chain_case {
        std::vector<std::array<double, 4>> second;
        LONG chains, closed;
    };
    const chain_case cases[] = {
        {{{1, 0, 1, 1}}, 1, 0},
        {{{1, 0, 0, 1}, {0, 1, 0, 0}}, 1, 1},
        {{{3, 0, 4, 0}}, 0, 0},
    };
    IUnknown *second = add("s", {0, 0, 0, 1, 1, 1}, group_.get());
    for (const chain_case &c : cases) {
        graphics_["s"]->segments = c.second;
        EXPECT_EQ(group->TestCurveChain(&chains, &closed), S_OK);
        EXPECT_EQ(chains, c.chains);
        EXPECT_EQ(closed, c.closed);
    }
    (void)second;
    (void)result;
}

TEST_F(Groups, IndexAmongSameClassSiblings) {
    LONG index = 0, position = 0;
    ASSERT_EQ(auto2d(g("b"))->get_Index(&index), S_OK);
    EXPECT_EQ(index, 2); // a, then G of another class, then b
    ASSERT_EQ(auto2d(g("b"))->get_Position(&position), S_OK);
    EXPECT_EQ(position, 3);
}

TEST_F(Groups, NamesThroughANestedGroup) {
    BSTR name = nullptr;
    ASSERT_EQ(auto2d(g("m"))->get_LongName(number(1, VT_BOOL), 0, &name), S_OK);
    std::string id_m = std::to_string(id_of(g("m"))), id_g = std::to_string(id_of(group_.get()));
    EXPECT_EQ(text(name), "Group " + id_g + "\\TestGraphic " + id_m);
    SysFreeString(name);
    ASSERT_EQ(auto2d(g("m"))->get_LongName(missing(), 0, &name), S_OK);
    EXPECT_EQ(text(name), "TestGraphic " + id_m);
    SysFreeString(name);
    ASSERT_EQ(auto2d(g("a"))->get_LongName(number(1, VT_BOOL), 0, &name), S_OK);
    EXPECT_EQ(text(name), "TestGraphic " + std::to_string(id_of(g("a"))));
    SysFreeString(name);
    ASSERT_EQ(auto2d(g("m"))->get_ShortName(number(1, VT_BOOL), &name), S_OK);
    EXPECT_EQ(text(name), id_g + " " + id_m);
    SysFreeString(name);
    ASSERT_EQ(auto2d(g("m"))->get_ShortName(number(0, VT_BOOL), &name), S_OK);
    EXPECT_EQ(text(name), id_m);
    SysFreeString(name);
}

TEST_F(Groups, CopyBesideTheGraphic) {
    struct copy_case {
        VARIANT dx, dy;
        std::vector<double> box;
    };
    const copy_case cases[] = {
        {number(2, VT_R8), number(3, VT_R8), {2, 3, 0, 3, 4, 1}},
        {number(0, VT_R8), number(0, VT_R8), {0, 0, 0, 1, 1, 1}},
        {missing(), number(1), {0, 1, 0, 1, 2, 1}},
    };
    for (const copy_case &c : cases) {
        com_ptr<IDispatch> copy;
        ASSERT_EQ(auto2d(g("a"))->Copy(c.dx, c.dy, copy.put()), S_OK);
        auto *made = dynamic_cast<test_graphic *>(query<IZGraphic>(copy.get(), IID_IZGraphic).get());
        ASSERT_TRUE(made);
        EXPECT_EQ(made->name, "a'");
        EXPECT_EQ(made->box, c.box);
        query<IZOwner>(owner_.get(), IID_IZOwner)->RemoveMember(identity(copy.get()));
    }
    EXPECT_EQ(graphics_["a"]->box, (std::vector<double>{0, 0, 0, 1, 1, 1}));
    com_ptr<IDispatch> copy;
    EXPECT_EQ(auto2d(g("a"))->Copy(number(1, VT_DISPATCH), missing(), copy.put()), DISP_E_TYPEMISMATCH);
}

TEST_F(Groups, MirrorByLineWithCopyTrueFalseMissing) {
    // The line x = 2 reflects a's box [0, 1] to [3, 4].
    com_ptr<IDispatch> out;
    ASSERT_EQ(auto2d(g("a"))->MirrorByLine(2, 0, 2, 5, number(1, VT_BOOL), out.put()), S_OK);
    ASSERT_TRUE(out);
    auto *made = dynamic_cast<test_graphic *>(query<IZGraphic>(out.get(), IID_IZGraphic).get());
    ASSERT_TRUE(made);
    EXPECT_NEAR(made->box[0], 3, 1e-12);
    EXPECT_NEAR(made->box[3], 4, 1e-12);
    EXPECT_EQ(graphics_["a"]->box[0], 0);
    ASSERT_EQ(auto2d(g("a"))->MirrorByLine(2, 0, 2, 5, number(0, VT_BOOL), out.put()), S_OK);
    EXPECT_FALSE(out);
    EXPECT_NEAR(graphics_["a"]->box[0], 3, 1e-12);
    ASSERT_EQ(auto2d(g("a"))->MirrorByLine(2, 0, 2, 5, missing(), out.put()), S_OK);
    ASSERT_TRUE(out);
    EXPECT_EQ(identity(out.get()), g("a"));
    EXPECT_NEAR(graphics_["a"]->box[0], 0, 1e-12);
}

TEST_F(Groups, StepsThroughOverlappingSiblings) {
    ASSERT_EQ(auto2d(g("c"))->StepLater(), S_OK);
    EXPECT_EQ(members(owner_.get()), "[a G b c]");
    EXPECT_EQ(notifications(), "");
    ASSERT_EQ(auto2d(g("a"))->StepLater(), S_OK);
    EXPECT_EQ(members(owner_.get()), "[G b a c]");
    ASSERT_EQ(auto2d(g("a"))->StepEarlier(), S_OK);
    EXPECT_EQ(members(owner_.get()), "[G a b c]");
    ASSERT_EQ(auto2d(g("c"))->ToStart(), S_OK);
    EXPECT_EQ(members(owner_.get()), "[c G a b]");
    ASSERT_EQ(auto2d(g("c"))->Move(0, 0, 1, 2), S_OK);
    EXPECT_EQ(graphics_["c"]->box, (std::vector<double>{6, 7, 0, 7, 8, 1}));
    double x0, y0, x1, y1;
    ASSERT_EQ(auto2d(g("c"))->Range2d(&x0, &y0, &x1, &y1), S_OK);
    EXPECT_EQ(std::vector<double>({x0, y0, x1, y1}), (std::vector<double>{6, 7, 7, 8}));
}

TEST_F(Groups, CreateGroupFromAnEmptySelection) {
    auto create = group_export<HCreateGroupFromSelectSetFn>("HCreateGroupFromSelectSet");
    ASSERT_TRUE(create);
    com_ptr<IUnknown> made;
    EXPECT_EQ(create(CLSID_ZGroup, nullptr, selection_.get(), made.put()), E_FAIL);
    ASSERT_EQ(create(CLSID_ZGroup, owner_.get(), selection_.get(), made.put()), S_OK);
    EXPECT_EQ(members(owner_.get()), "[a G b c new]");
    EXPECT_EQ(members(made.get()), "[]");
    EXPECT_EQ(notifications(), "+new");
}

TEST_F(Groups, AddToAGroupThatIsSelected) {
    auto add_to = group_export<HAddToGroupFromSelectSetFn>("HAddToGroupFromSelectSet");
    ASSERT_TRUE(add_to);
    select({group_.get(), g("a"), g("c")});
    ASSERT_EQ(add_to(identity(group_.get()), selection_.get()), S_OK);
    EXPECT_EQ(members(owner_.get()), "[G b]");
    EXPECT_EQ(members(group_.get()), "[m a c]");
    LONG count = -1;
    selection_->GetCount(&count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(notifications(), "~a ~c ~G");
}

TEST_F(Groups, DuplicateWithOffsetsLeftOut) {
    auto duplicate = group_export<HDuplicateGroupFn>("HDuplicateGroup");
    ASSERT_TRUE(duplicate);
    com_ptr<IUnknown> made;
    ASSERT_EQ(duplicate(CLSID_ZGroup, owner_.get(), group_.get(), missing(), missing(), made.put()), S_OK);
    EXPECT_EQ(members(made.get()), "[m']");
    EXPECT_EQ(members(group_.get()), "[m]");
    auto *copy = dynamic_cast<test_graphic *>(
        query<IZGraphic>(query<IZOwner>(made.get(), IID_IZOwner).get() ? nullptr : nullptr, IID_IZGraphic).get());
    (void)copy;
    com_ptr<IEnumUnknown> items;
    query<IZOwner>(made.get(), IID_IZOwner)->EnumMembers(items.put());
    com_ptr<IUnknown> first;
    ULONG fetched = 0;
    ASSERT_EQ(items->Next(1, first.put(), &fetched), S_OK);
    auto *m2 = dynamic_cast<test_graphic *>(query<IZGraphic>(first.get(), IID_IZGraphic).get());
    ASSERT_TRUE(m2);
    EXPECT_EQ(m2->box, graphics_["m"]->box);
}

TEST_F(Groups, UnGroupOfAnEmptyGroupOnlySendsRemoved) {
    auto ungroup = group_export<HUnGroupFn>("HUnGroup");
    ASSERT_TRUE(ungroup);
    com_ptr<IUnknown> empty = new_group("E", owner_.get());
    zrel_reset();
    ULONG fetched = 77;
    IUnknown **array = reinterpret_cast<IUnknown **>(std::uintptr_t(1));
    ASSERT_EQ(ungroup(empty.get(), &fetched, &array), S_OK);
    EXPECT_EQ(fetched, 77u);
    EXPECT_EQ(array, reinterpret_cast<IUnknown **>(std::uintptr_t(1)));
    EXPECT_EQ(notifications(), "-E");
    EXPECT_EQ(ungroup(nullptr, nullptr, nullptr), S_OK);

    ASSERT_EQ(ungroup(group_.get(), &fetched, &array), S_OK);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(identity(array[0]), g("m"));
    ::operator delete(array);
    EXPECT_EQ(members(owner_.get()), "[a G b c E m]");
}

TEST(GroupServer, ClassObjectsAndUnload) {
    ASSERT_TRUE(group_module_handle());
    auto get = group_export<HRESULT (*)(REFCLSID, REFIID, void **)>("DllGetClassObject");
    ASSERT_TRUE(get);
    for (const CLSID *clsid : {&CLSID_ZGroupsAuto, &CLSID_ZGroupAuto, &CLSID_ZGroupExtension, &CLSID_ZGraphic2dAuto,
                               &CLSID_ZGraphicOpsExtension}) {
        com_ptr<IClassFactory> factory;
        EXPECT_EQ(get(*clsid, IID_IClassFactory, factory.put_void()), S_OK);
    }
    void *out = &out;
    EXPECT_EQ(get(CLSID_ZGroup, IID_IClassFactory, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(get(CLSID_ZGroupsAuto, IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(server_can_unload(group_module_handle()), S_OK);
}

} // namespace
