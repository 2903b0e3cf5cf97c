// ZMergeTypelib: the checks, the copy of a base alone, and what merging an extension does with
// enumerations, conflicts, references and placeholders.
#include "automation/tlbmerge/tests/merge_testing.h"

namespace {

std::string dump_of(ITypeLib *library, const std::u16string &name, bool guids = true) {
    com_ptr<ITypeInfo> type = tt_type_named(library, name);
    return type ? tt_dump_type(type.get(), guids) : "(none)\n";
}

// The library that the type a handle of from refers to lives in.
com_ptr<ITypeLib> library_of_ref(ITypeInfo *from, HREFTYPE href) {
    com_ptr<ITypeInfo> to;
    com_ptr<ITypeLib> library;
    if (SUCCEEDED(from->GetRefTypeInfo(href, to.put())))
        to->GetContainingTypeLib(library.put(), nullptr);
    return library;
}

// The handle of the user type in the first parameter of function index.
HREFTYPE first_param_ref(ITypeInfo *type, UINT index) {
    FUNCDESC *desc = nullptr;
    if (FAILED(type->GetFuncDesc(index, &desc)))
        return 0xFFFFFFFF;
    const TYPEDESC *t = &desc->lprgelemdescParam[0].tdesc;
    while (t->vt == VT_PTR)
        t = t->lptdesc;
    HREFTYPE href = t->hreftype;
    type->ReleaseFuncDesc(desc);
    return href;
}

TLIBATTR attributes(ITypeLib *library) {
    TLIBATTR *attr = nullptr, copy{};
    if (SUCCEEDED(library->GetLibAttr(&attr))) {
        copy = *attr;
        library->ReleaseTLibAttr(attr);
    }
    return copy;
}

} // namespace

TEST_F(MergeTest, ABaseAloneIsCopiedInOrderAndItsDualDispatchKeepsOnlyItsLink) {
    com_ptr<ICreateTypeLib> base = geometry_base();
    com_ptr<ITypeLib> out = merged(base.get(), nullptr);
    com_ptr<ITypeLib> in = tt_reader(base.get());
    ASSERT_EQ(out->GetTypeInfoCount(), in->GetTypeInfoCount());
    for (UINT i = 0; i < in->GetTypeInfoCount(); ++i) {
        com_ptr<ITypeInfo> a, b;
        in->GetTypeInfo(i, a.put());
        out->GetTypeInfo(i, b.put());
        if (i == shape_at)
            EXPECT_EQ(tt_dump_type(b.get()), "dispatch Shape " + com_guid_text(test_guid(6)) +
                                                 " 1.0 flags 0x0 doc \"A shape\"\n"
                                                 "  implements 0 IDispatch@stdole\n"
                                                 "  implements 1 IShape@Geometry\n");
        else
            EXPECT_EQ(tt_dump_type(b.get()), tt_dump_type(a.get())) << i;
    }
    EXPECT_TRUE(messages().empty());

    // Without a new name the output is the base's library, doc string included.
    TLIBATTR attr = attributes(out.get());
    EXPECT_EQ(attr.guid, test_guid(1));
    EXPECT_EQ(attr.wMajorVerNum, 2);
    EXPECT_EQ(attr.wMinorVerNum, 3);
    EXPECT_EQ(attr.lcid, 0x409u);
    EXPECT_EQ(tt_dump(out.get()).substr(0, tt_dump(out.get()).find('\n')),
              tt_dump(in.get()).substr(0, tt_dump(in.get()).find('\n')));

    // Own references now lead to the output's copies; IDispatch stays with stdole.
    com_ptr<ITypeInfo> ishape = tt_type_named(out.get(), u"IShape");
    EXPECT_EQ(library_of_ref(ishape.get(), first_param_ref(ishape.get(), 0)).get(), out.get());
    HREFTYPE base_ref = 0;
    ASSERT_EQ(ishape->GetRefTypeOfImplType(0, &base_ref), S_OK);
    EXPECT_EQ(library_of_ref(ishape.get(), base_ref).get(), stdole_library().get());
}

TEST_F(MergeTest, ANewNameGivesAFreshGuidAndVersionOne) {
    com_ptr<ICreateTypeLib> base = geometry_base();
    com_ptr<ITypeLib> first = merged(base.get(), nullptr, S_OK, const_cast<LPOLESTR>(u"Renamed"));
    com_ptr<ITypeLib> second = merged(base.get(), nullptr, S_OK, const_cast<LPOLESTR>(u"Renamed"));
    TLIBATTR a = attributes(first.get()), b = attributes(second.get());
    EXPECT_NE(a.guid, test_guid(1));
    EXPECT_NE(a.guid, b.guid);
    EXPECT_EQ(a.wMajorVerNum, 1);
    EXPECT_EQ(a.wMinorVerNum, 0);
    EXPECT_EQ(tt_dump(first.get()).substr(0, 16), "library Renamed ");
}

TEST_F(MergeTest, TheChecksComeInOrderWithTheirMessages) {
    com_ptr<ICreateTypeLib> base = geometry_base();
    com_ptr<ICreateTypeLib> out = output();
    EXPECT_EQ(ZMergeTypelib(nullptr, nullptr, out.get(), nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(ZMergeTypelib(tt_reader(base.get()).get(), nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);

    com_ptr<ICreateTypeLib> win16;
    ASSERT_EQ(CreateTypeLib(SYS_WIN16, u"win16.tlb", win16.put()), S_OK);
    EXPECT_EQ(ZMergeTypelib(tt_reader(win16.get()).get(), nullptr, out.get(), nullptr, nullptr), TYPE_E_UNSUPFORMAT);
    EXPECT_EQ(ZMergeTypelib(tt_reader(base.get()).get(), tt_reader(win16.get()).get(), out.get(), nullptr, nullptr),
              TYPE_E_UNSUPFORMAT);

    com_ptr<ICreateTypeLib> german = extension_library();
    german->SetLcid(0x407);
    EXPECT_EQ(ZMergeTypelib(tt_reader(base.get()).get(), tt_reader(german.get()).get(), out.get(), nullptr, nullptr),
              TYPE_E_UNSUPFORMAT);

    ASSERT_TRUE(tt_new_type(out.get(), u"Already", TKIND_ENUM));
    EXPECT_EQ(ZMergeTypelib(tt_reader(base.get()).get(), nullptr, out.get(), nullptr, nullptr), E_FAIL);
    EXPECT_EQ(tt_reader(out.get())->GetTypeInfoCount(), 1u);

    const std::vector<std::string> expected = {
        "Base library or output library not specified.\n",
        "Base library or output library not specified.\n",
        "Base library is not a Windows 32-bit library.\n",
        "Extension library is not a Windows 32-bit library.\n",
        "Local IDs (LCID) of base and extension libraries donot match.\n",
        "Output type library is not empty.\n",
    };
    EXPECT_EQ(messages(), expected);
}

TEST_F(MergeTest, EnumerationsOfOneNameBecomeOneNumberedFrom0x40000000) {
    com_ptr<ICreateTypeLib> base = geometry_base(), ext = extension_library();
    com_ptr<ICreateTypeInfo> color = tt_new_type(ext.get(), u"Color", TKIND_ENUM, test_guid(200));
    tt_const_number(color.get(), 0x40000000, u"Blue", 2);
    tt_const_number(color.get(), 7, u"Black", 3);
    color->SetVarDocString(1, const_cast<LPOLESTR>(u"No light"));
    com_ptr<ITypeLib> out = merged(base.get(), ext.get());
    EXPECT_EQ(dump_of(out.get(), u"Color"), "enum Color " + com_guid_text(test_guid(2)) +
                                                " 1.0 flags 0x0\n"
                                                "  var 0x40000000 I4 Red = I4 0\n"
                                                "  var 0x40000001 I4 Green = I4 1\n"
                                                "  var 0x40000002 I4 Blue = I4 2\n"
                                                "  var 0x40000003 I4 Black = I4 3 doc \"No light\"\n");
    EXPECT_EQ(out->GetTypeInfoCount(), tt_reader(base.get())->GetTypeInfoCount());
}

TEST_F(MergeTest, AnExtensionTypeOfABaseNameIsAConflict) {
    struct conflict {
        TYPEKIND kind;
        const char16_t *name;
        const char *message;
    };
    const conflict cases[] = {
        {TKIND_RECORD, u"Point", "Duplicate typeinfo name.  Point (1,0)\n"},
        {TKIND_INTERFACE, u"ishape", "Duplicate typeinfo name.  ishape (3,0)\n"},
        {TKIND_COCLASS, u"ShapeObj", "Duplicate typeinfo name.  ShapeObj (7,0)\n"},
        {TKIND_ALIAS, u"Length", "Duplicate typeinfo name.  Length (2,0)\n"},
        {TKIND_UNION, u"Color", "Duplicate typeinfo name.  Color (0,0)\n"},
        {TKIND_DISPATCH, u"Circle", "Duplicate DISPATCH typeinfo name.  Circle (5,0)\n"},
        {TKIND_MODULE, u"Solid", "Duplicate MODULE typeinfo name.  Solid (6,0)\n"},
        // An enumeration merges only with an enumeration.
        {TKIND_ENUM, u"Point", "Duplicate typeinfo name.  Point (1,0)\n"},
    };
    com_ptr<ICreateTypeLib> base = geometry_base();
    for (const conflict &c : cases) {
        messages().clear();
        com_ptr<ICreateTypeLib> ext = extension_library();
        ASSERT_TRUE(tt_new_type(ext.get(), c.name, c.kind));
        merged(base.get(), ext.get(), E_FAIL);
        EXPECT_EQ(messages(), std::vector<std::string>{c.message}) << c.message;
    }
}

TEST_F(MergeTest, ReferencesLeadToTheOutputsCopiesOrStayInTheirThirdLibrary) {
    com_ptr<ICreateTypeLib> base = geometry_base(), ext = extension_library();
    com_ptr<ITypeLib> base_reader = tt_reader(base.get());
    com_ptr<ICreateTypeInfo> mover = tt_new_type(ext.get(), u"IMover", TKIND_INTERFACE);
    mover->AddImplType(0, tt_ref(mover.get(), stdole_type(u"IDispatch").get()));
    HREFTYPE to_shape = tt_ref(mover.get(), tt_type_named(base_reader.get(), u"IShape").get());
    tt_method(mover.get(), 1, {u"Push", u"shape"}, {{tt_ptr(tt_user(to_shape))}});
    // A fixed array of a user type keeps its reference too.
    HREFTYPE to_point = tt_ref(mover.get(), tt_type_named(base_reader.get(), u"Point").get());
    tt_method(mover.get(), 2, {u"Path", u"points"}, {{tt_carray(tt_user(to_point), {{3, 0}})}});
    com_ptr<ITypeLib> out = merged(base.get(), ext.get());
    ASSERT_TRUE(messages().empty());
    EXPECT_EQ(tt_names(out.get()), "Color Point Length IShape Shape Circle Solid ShapeObj IMover");

    com_ptr<ITypeInfo> copied = tt_type_named(out.get(), u"IMover");
    EXPECT_EQ(tt_dump_type(copied.get(), false), "interface IMover 1.0 flags 0x0\n"
                                                 "  implements 0 IDispatch@stdole\n"
                                                 "  func 0x1 func HRESULT Push([in] IShape@Geometry* shape)\n"
                                                 "  func 0x2 func HRESULT Path([in] Point@Geometry[0:3] points)\n");
    EXPECT_EQ(library_of_ref(copied.get(), first_param_ref(copied.get(), 0)).get(), out.get());
    HREFTYPE base_ref = 0;
    copied->GetRefTypeOfImplType(0, &base_ref);
    EXPECT_EQ(library_of_ref(copied.get(), base_ref).get(), stdole_library().get());
}

TEST_F(MergeTest, AReferenceToAnExtensionEnumerationLeadsToTheMergedOne) {
    com_ptr<ICreateTypeLib> base = geometry_base(), ext = extension_library();
    com_ptr<ICreateTypeInfo> color = tt_new_type(ext.get(), u"Color", TKIND_ENUM);
    tt_const_number(color.get(), 0, u"Blue", 2);
    com_ptr<ICreateTypeInfo> paint = tt_new_type(ext.get(), u"IPaint", TKIND_INTERFACE);
    tt_method(paint.get(), 1, {u"Fill", u"with"}, {{tt_user(tt_ref(paint.get(), tt_info(color.get()).get()))}});
    com_ptr<ITypeLib> out = merged(base.get(), ext.get());
    com_ptr<ITypeInfo> copied = tt_type_named(out.get(), u"IPaint");
    EXPECT_EQ(library_of_ref(copied.get(), first_param_ref(copied.get(), 0)).get(), out.get());
}

TEST_F(MergeTest, AComponentModuleReplacesAnEmptyPlaceholderAndReferencesFollow) {
    com_ptr<ICreateTypeLib> base = geometry_base(), ext = extension_library();
    com_ptr<ITypeLib> base_reader = tt_reader(base.get());
    com_ptr<ICreateTypeInfo> module = tt_new_type(ext.get(), u"__SolidCO", TKIND_MODULE, test_guid(300));
    tt_const_text(module.get(), 0, u"comp0", u"Circle");
    tt_const_text(module.get(), 1, u"comp1", u"Shape");
    com_ptr<ICreateTypeInfo> user = tt_new_type(ext.get(), u"IUser", TKIND_INTERFACE);
    tt_method(user.get(), 1, {u"Take", u"solid"},
              {{tt_ptr(tt_user(tt_ref(user.get(), tt_type_named(base_reader.get(), u"Solid").get())))}});
    com_ptr<ITypeLib> out = merged(base.get(), ext.get());
    ASSERT_TRUE(messages().empty());
    EXPECT_EQ(tt_names(out.get()), "Color Point Length IShape Shape Circle ShapeObj Solid IUser __SolidCO");

    // The new interface: Circle's members, then Shape's with the second component's code.
    EXPECT_EQ(dump_of(out.get(), u"Solid"), "dispatch Solid " + com_guid_text(test_guid(300)) +
                                                " 1.0 flags 0x0\n"
                                                "  implements 0 IDispatch@stdole\n"
                                                "  func 0x1 dispatch get R8 Radius()\n"
                                                "  func 0x1 dispatch put VOID Radius([in] R8)\n"
                                                "  func 0x2 dispatch func VOID Grow([in] R8 factor)\n"
                                                "  func 0x4001 dispatch func VOID Move([in] Point@Geometry* to)\n"
                                                "  func 0x4002 dispatch get R8 Area()\n");
    com_ptr<ITypeInfo> copied_user = tt_type_named(out.get(), u"IUser");
    EXPECT_NE(tt_dump_type(copied_user.get()).find("Take([in] Solid@Geometry* solid)"), std::string::npos);
    com_ptr<ITypeInfo> solid;
    ASSERT_EQ(copied_user->GetRefTypeInfo(first_param_ref(copied_user.get(), 0), solid.put()), S_OK);
    EXPECT_EQ(solid.get(), tt_type_named(out.get(), u"Solid").get());

    // The module itself follows, with a GUID of its own.
    com_ptr<ITypeInfo> copied_module = tt_type_named(out.get(), u"__SolidCO");
    TYPEATTR *attr = nullptr;
    ASSERT_EQ(copied_module->GetTypeAttr(&attr), S_OK);
    EXPECT_NE(attr->guid, test_guid(300));
    EXPECT_EQ(attr->cVars, 2);
    copied_module->ReleaseTypeAttr(attr);
}

TEST_F(MergeTest, SpecialModulesThatCannotBeResolvedFail) {
    com_ptr<ICreateTypeLib> base = geometry_base();
    {
        // Nothing between the underscores and the suffix: a failure without a message.
        com_ptr<ICreateTypeLib> ext = extension_library();
        com_ptr<ICreateTypeInfo> module = tt_new_type(ext.get(), u"__CO", TKIND_MODULE);
        tt_const_text(module.get(), 0, u"comp0", u"Circle");
        merged(base.get(), ext.get(), E_FAIL);
        EXPECT_TRUE(messages().empty());
    }
    {
        com_ptr<ICreateTypeLib> ext = extension_library();
        com_ptr<ICreateTypeInfo> module = tt_new_type(ext.get(), u"__CubeCO", TKIND_MODULE);
        tt_const_text(module.get(), 0, u"comp0", u"Cube");
        merged(base.get(), ext.get(), E_FAIL);
        EXPECT_EQ(messages(), std::vector<std::string>{"Missing typeinfo for Module entry 2  Cube\n"});
    }
}

TEST_F(MergeTest, ALongNameIsShownWhole) {
    com_ptr<ICreateTypeLib> base = geometry_base(), ext = extension_library();
    std::u16string long_name(300, u'P');
    ASSERT_TRUE(tt_new_type(base.get(), long_name, TKIND_RECORD));
    ASSERT_TRUE(tt_new_type(ext.get(), long_name, TKIND_RECORD));
    merged(base.get(), ext.get(), E_FAIL);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "Duplicate typeinfo name.  " + std::string(300, 'P') + " (8,0)\n");
}

TEST_F(MergeTest, NamesThatGetNamesDoesNotGiveStayUnnamed) {
    // A dispatch method whose parameters have no names: its copy names the function only.
    com_ptr<ICreateTypeLib> base = geometry_base(), ext = extension_library();
    com_ptr<ICreateTypeInfo> quiet = tt_new_type(ext.get(), u"Quiet", TKIND_DISPATCH);
    ASSERT_EQ(tt_dispatch_method(quiet.get(), 1, {u"Hush"}, {{tt_base(VT_I4)}, {tt_base(VT_I4)}}), S_OK);
    com_ptr<ITypeLib> out = merged(base.get(), ext.get());
    EXPECT_EQ(dump_of(out.get(), u"Quiet", false),
              "dispatch Quiet 1.0 flags 0x0\n  func 0x1 dispatch func VOID Hush([in] I4, [in] I4)\n");
}
