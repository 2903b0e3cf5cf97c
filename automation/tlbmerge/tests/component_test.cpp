// Component strings, the component helpers, and the dispatch interfaces that extension and
// component modules make: member codes, conflicts, excluded bases and repeated extensions.
#include "automation/tlbmerge/tests/merge_testing.h"

namespace {

std::string text_of(BSTR b) { return b ? tt_text(b) : "(null)"; }

std::string parsed(const char16_t *text, HRESULT *hr) {
    tagZCOMPONENT c;
    *hr = ZGetComponentNames(const_cast<LPOLESTR>(text), &c);
    return text_of(c.CoClassName) + "|" + text_of(c.DispatchName) + "|" + text_of(c.InterfaceName) + "|" +
           std::to_string(c.Included);
}

// The member ids of a library's type, in order.
std::vector<MEMBERID> func_ids(ITypeLib *library, const std::u16string &name) {
    std::vector<MEMBERID> ids;
    com_ptr<ITypeInfo> type = tt_type_named(library, name);
    TYPEATTR *attr = nullptr;
    if (!type || FAILED(type->GetTypeAttr(&attr)))
        return ids;
    for (UINT k = 0; k < attr->cFuncs; ++k) {
        FUNCDESC *desc = nullptr;
        type->GetFuncDesc(k, &desc);
        ids.push_back(desc->memid);
        type->ReleaseFuncDesc(desc);
    }
    type->ReleaseTypeAttr(attr);
    return ids;
}

// A dispatch interface with one method per name, member ids 1, 2, ...
void add_dispatch(ICreateTypeLib *lib, const std::u16string &name, const std::vector<std::u16string> &methods) {
    com_ptr<ICreateTypeInfo> type = tt_new_type(lib, name, TKIND_DISPATCH);
    type->AddImplType(0, tt_ref(type.get(), stdole_type(u"IDispatch").get()));
    MEMBERID id = 1;
    for (const std::u16string &m : methods)
        tt_dispatch_method(type.get(), id++, {m}, {});
}

void add_module(ICreateTypeLib *lib, const std::u16string &name, const std::vector<std::u16string> &components) {
    com_ptr<ICreateTypeInfo> module = tt_new_type(lib, name, TKIND_MODULE);
    for (std::size_t k = 0; k < components.size(); ++k) {
        std::string var = "comp" + std::to_string(k);
        tt_const_text(module.get(), static_cast<MEMBERID>(k), std::u16string(var.begin(), var.end()), components[k]);
    }
}

} // namespace

TEST(Components, ComponentStringsParse) {
    struct parse_case {
        const char16_t *text;
        const char *expected;
        HRESULT hr;
    };
    const parse_case cases[] = {
        {u"Shape", "(null)|Shape|(null)|1", S_OK},
        {u"+Shape", "(null)|Shape|(null)|1", S_OK},
        {u"-A,B,C", "A|B|C|0", S_OK},
        {u"A,B", "A|(null)|(null)|1", E_INVALIDARG},
        {u"A,B,C,D", "A|B|C,D|1", S_OK},
        {u"", "(null)||(null)|1", S_OK},
    };
    for (const parse_case &c : cases) {
        HRESULT hr;
        EXPECT_EQ(parsed(c.text, &hr), c.expected) << tt_text(c.text);
        EXPECT_EQ(hr, c.hr) << tt_text(c.text);
    }
    tagZCOMPONENT c;
    EXPECT_EQ(ZGetComponentNames(nullptr, &c), E_INVALIDARG);
}

TEST(Components, GetCompStrDropsTheSignAndCopiesFollowTheNames) {
    tagZCOMPONENT three, one;
    ASSERT_EQ(ZGetComponentNames(const_cast<LPOLESTR>(u"+A,B,C"), &three), S_OK);
    ASSERT_EQ(ZGetComponentNames(const_cast<LPOLESTR>(u"-B"), &one), S_OK);
    BSTR text = nullptr;
    ASSERT_EQ(three.GetCompStr(&text), S_OK);
    EXPECT_EQ(tt_text(text), "A,B,C");
    SysFreeString(text);
    ASSERT_EQ(one.GetCompStr(&text), S_OK);
    EXPECT_EQ(tt_text(text), "B");
    SysFreeString(text);

    tagZCOMPONENT copy;
    copy = three;
    three.ClearNames();
    EXPECT_EQ(three.DispatchName, nullptr);
    EXPECT_EQ(text_of(copy.InterfaceName), "C");
    copy = one;
    EXPECT_EQ(copy.CoClassName, nullptr);
    EXPECT_EQ(copy.Included, 0);

    std::u16string long_name(256, u'x');
    tagZCOMPONENT too_long;
    ASSERT_EQ(ZGetComponentNames(long_name.data(), &too_long), S_OK);
    EXPECT_EQ(too_long.GetCompStr(&text), E_FAIL);
}

TEST(Components, SpecialNames) {
    BSTR name = nullptr;
    ASSERT_EQ(ZCreateSpecialName(u"Shape", u"CO", &name), S_OK);
    EXPECT_EQ(tt_text(name), "__ShapeCO");
    SysFreeString(name);
    EXPECT_EQ(ZCreateSpecialName(std::u16string(252, u'a').c_str(), u"EX", &name), E_FAIL);
    EXPECT_EQ(ZCreateSpecialName(std::u16string(251, u'a').c_str(), u"EX", &name), S_OK);
    SysFreeString(name);
}

TEST(Components, TheComponentBaseTypesOfALibrary) {
    com_ptr<ICreateTypeLib> plain = geometry_base();
    int count = 9;
    EXPECT_EQ(ZGetCompBaseTypeCount(tt_reader(plain.get()).get(), &count), S_OK);
    EXPECT_EQ(count, 0);
    tagZCOMPONENT c;
    EXPECT_EQ(ZGetComponentBase(tt_reader(plain.get()).get(), 0, &c), TYPE_E_ELEMENTNOTFOUND);

    add_module(plain.get(), u"__COMPBASETYPES__", {u"ShapeObj,Shape,IShape", u"-Circle"});
    EXPECT_EQ(ZGetCompBaseTypeCount(tt_reader(plain.get()).get(), &count), S_OK);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(ZGetComponentBase(tt_reader(plain.get()).get(), 1, &c), S_OK);
    EXPECT_EQ(text_of(c.DispatchName), "Circle");
    EXPECT_EQ(c.Included, 0);
    EXPECT_EQ(ZGetComponentBase(tt_reader(plain.get()).get(), 2, &c), TYPE_E_ELEMENTNOTFOUND);
}

class ComponentMerge : public MergeTest {};

TEST_F(ComponentMerge, MemberIdsCarryTheirComponentsCode) {
    com_ptr<ICreateTypeLib> base = geometry_base(), ext = extension_library();
    add_dispatch(ext.get(), u"Sized", {u"Grow2", u"Shrink"});
    add_dispatch(ext.get(), u"Named", {u"Rename"});
    // Circle extended by two components: three in all.
    add_module(ext.get(), u"__CircleEX", {u"Circle", u"Sized", u"Named"});
    com_ptr<ITypeLib> out = merged(base.get(), ext.get());
    ASSERT_TRUE(messages().empty());
    EXPECT_EQ(func_ids(out.get(), u"Circle"), (std::vector<MEMBERID>{1, 1, 2, 0x2001, 0x2002, 0x4001}));
    // The extension module is copied, so that a later merge finds it.
    EXPECT_TRUE(tt_type_named(out.get(), u"__CircleEX"));

    com_ptr<ICreateTypeLib> two = extension_library();
    add_dispatch(two.get(), u"Sized", {u"Grow2"});
    add_module(two.get(), u"__CircleEX", {u"Circle", u"Sized"});
    com_ptr<ITypeLib> out2 = merged(base.get(), two.get());
    EXPECT_EQ(func_ids(out2.get(), u"Circle"), (std::vector<MEMBERID>{1, 1, 2, 0x4001}));
}

TEST_F(ComponentMerge, AMemberTwoComponentsDefineIsANameConflict) {
    com_ptr<ICreateTypeLib> base = geometry_base(), ext = extension_library();
    add_dispatch(ext.get(), u"Again", {u"grow"});
    add_module(ext.get(), u"__CircleEX", {u"Circle", u"Again"});
    merged(base.get(), ext.get(), TYPE_E_NAMECONFLICT);
    EXPECT_EQ(messages(), std::vector<std::string>{"Duplicate function name.  grow\n"});
}

TEST_F(ComponentMerge, APropertyTwoComponentsDefineIsANameConflict) {
    com_ptr<ICreateTypeLib> base = geometry_base(), ext = extension_library();
    com_ptr<ICreateTypeInfo> a = tt_new_type(ext.get(), u"A", TKIND_DISPATCH);
    tt_dispatch_var(a.get(), 0, u"Weight", tt_base(VT_R8));
    com_ptr<ICreateTypeInfo> b = tt_new_type(ext.get(), u"B", TKIND_DISPATCH);
    tt_dispatch_var(b.get(), 0, u"WEIGHT", tt_base(VT_R8));
    add_module(ext.get(), u"__BothCO", {u"A", u"B"});
    merged(base.get(), ext.get(), TYPE_E_NAMECONFLICT);
    EXPECT_EQ(messages(), std::vector<std::string>{"Duplicate property (var) name.  WEIGHT\n"});
}

TEST_F(ComponentMerge, AnExcludedOrMissingComponentFails) {
    com_ptr<ICreateTypeLib> base = geometry_base();
    {
        com_ptr<ICreateTypeLib> ext = extension_library();
        add_module(ext.get(), u"__CircleEX", {u"-Shape"});
        merged(base.get(), ext.get(), E_FAIL);
        EXPECT_EQ(messages(),
                  std::vector<std::string>{"The base component \"-Shape\" of the Module component must exists\n"});
    }
    messages().clear();
    {
        com_ptr<ICreateTypeLib> ext = extension_library();
        add_module(ext.get(), u"__CircleEX", {u"Circle", u"Nowhere"});
        merged(base.get(), ext.get(), E_FAIL);
        EXPECT_EQ(messages(), std::vector<std::string>{"Could not locate Module component - Nowhere\n"});
    }
}

TEST_F(ComponentMerge, AnExcludedLaterComponentCountsButGivesNothing) {
    com_ptr<ICreateTypeLib> base = geometry_base(), ext = extension_library();
    add_dispatch(ext.get(), u"Hidden", {u"Secret"});
    add_dispatch(ext.get(), u"Shown", {u"Open"});
    add_module(ext.get(), u"__CircleEX", {u"Circle", u"-Hidden", u"Shown"});
    com_ptr<ITypeLib> out = merged(base.get(), ext.get());
    EXPECT_EQ(func_ids(out.get(), u"Circle"), (std::vector<MEMBERID>{1, 1, 2, 0x4001}));
}

TEST_F(ComponentMerge, AnExtensionMergedAgainRecodesEveryComponent) {
    com_ptr<ICreateTypeLib> base = geometry_base(), first = extension_library();
    add_dispatch(first.get(), u"Sized", {u"Grow2"});
    add_module(first.get(), u"__CircleEX", {u"Circle", u"Sized"});
    com_ptr<ICreateTypeLib> once = tt_library(u"once.tlb", u"Unnamed");
    ASSERT_EQ(ZMergeTypelib(tt_reader(base.get()).get(), tt_reader(first.get()).get(), once.get(), nullptr, nullptr),
              S_OK);
    EXPECT_EQ(func_ids(tt_reader(once.get()).get(), u"Circle"), (std::vector<MEMBERID>{1, 1, 2, 0x4001}));

    com_ptr<ICreateTypeLib> second = extension_library(u"Second", u"second.tlb");
    add_dispatch(second.get(), u"Named", {u"Rename"});
    add_module(second.get(), u"__CircleEX", {u"Circle", u"Named"});
    com_ptr<ITypeLib> out = merged(once.get(), second.get());
    ASSERT_TRUE(messages().empty());
    // Circle's own members keep code 0; Sized comes back from its own interface with the code
    // for three components, and Named gets the third.
    EXPECT_EQ(func_ids(out.get(), u"Circle"), (std::vector<MEMBERID>{1, 1, 2, 0x2001, 0x4001}));
    EXPECT_EQ(tt_dump_type(tt_type_named(out.get(), u"__CircleEX").get(), false),
              "module __CircleEX 1.0 flags 0x0\n"
              "  var 0x40000000 LPSTR comp0 = BSTR \"Circle\"\n"
              "  var 0x40000001 LPSTR comp1 = BSTR \"Sized\"\n"
              "  var 0x40000002 LPSTR comp1 = BSTR \"Named\"\n");
}

TEST_F(ComponentMerge, ComponentsThatImplementOneNameAtTwoIndexesConflict) {
    com_ptr<ICreateTypeLib> base = geometry_base(), ext = extension_library();
    com_ptr<ICreateTypeInfo> odd = tt_new_type(ext.get(), u"Odd", TKIND_DISPATCH);
    odd->AddImplType(0, tt_ref(odd.get(), stdole_type(u"IUnknown").get()));
    odd->AddImplType(1, tt_ref(odd.get(), stdole_type(u"IDispatch").get()));
    add_module(ext.get(), u"__CircleEX", {u"Circle", u"Odd"});
    merged(base.get(), ext.get(), E_FAIL);
    EXPECT_EQ(messages(), std::vector<std::string>{"Conflicting reference names - IDispatch (1,0)\n"});
}
