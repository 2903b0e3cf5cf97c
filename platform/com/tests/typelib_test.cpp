// Type libraries: building, laying out, binding, saving and loading, and refusing broken files.
#include "platform/com/tests/typelib_testing.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

constexpr GUID guid_of(std::uint32_t n) { return GUID{n, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}}; }

// A private folder for the files of one test.
class TypeLibFiles : public ::testing::Test {
  protected:
    std::u16string path(const char *name) const {
        std::string narrow = file(name);
        std::u16string wide;
        ole_widen(narrow.data(), narrow.size(), &wide);
        return wide;
    }
    std::string file(const char *name) const { return dir_.file(name); }
    std::string read(const char *name) const {
        std::ifstream in(file(name));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void write(const char *name, const std::string &text) const { std::ofstream(file(name)) << text; }

    test_dir dir_{"typelib-"};
};

com_ptr<ITypeInfo> stdole_dispatch() {
    com_ptr<ITypeLib> stdole;
    EXPECT_EQ(LoadTypeLib(u"stdole32.tlb", stdole.put()), S_OK);
    com_ptr<ITypeComp> binder;
    EXPECT_EQ(stdole->GetTypeComp(binder.put()), S_OK);
    com_ptr<ITypeInfo> dispatch;
    com_ptr<ITypeComp> none;
    binder->BindType(const_cast<LPOLESTR>(u"IDispatch"), LHashValOfNameSys(SYS_WIN32, 0, u"IDispatch"), dispatch.put(),
                     none.put());
    return dispatch;
}

// A library with one of every kind a component library holds: a dual pair, an enumeration, a
// record, an alias, a module of constants and a coclass.
com_ptr<ICreateTypeLib> sample_library(const std::u16string &path) {
    com_ptr<ICreateTypeLib> lib = tt_library(path, u"Sample", guid_of(1));
    lib->SetDocString(const_cast<LPOLESTR>(u"Sample library"));
    lib->SetLcid(0x409);
    com_ptr<ITypeInfo> idispatch = stdole_dispatch();

    com_ptr<ICreateTypeInfo> color = tt_new_type(lib.get(), u"Color", TKIND_ENUM, guid_of(2));
    tt_const_number(color.get(), 0x40000000, u"Red", 0);
    tt_const_number(color.get(), 0x40000001, u"Green", 1);

    com_ptr<ICreateTypeInfo> point = tt_new_type(lib.get(), u"Point", TKIND_RECORD, guid_of(3));
    tt_field(point.get(), 0x40000000, u"X", tt_base(VT_R8));
    tt_field(point.get(), 0x40000001, u"Y", tt_base(VT_R8));
    HREFTYPE self_color = tt_ref(point.get(), tt_info(color.get()).get());
    tt_field(point.get(), 0x40000002, u"Tint", tt_carray(tt_user(self_color), {{4, 0}}));

    com_ptr<ICreateTypeInfo> length = tt_new_type(lib.get(), u"Length", TKIND_ALIAS, guid_of(4));
    TYPEDESC r8{};
    r8.vt = VT_R8;
    length->SetTypeDescAlias(&r8);

    com_ptr<ICreateTypeInfo> ishape = tt_new_type(lib.get(), u"IShape", TKIND_INTERFACE, guid_of(5));
    ishape->SetTypeFlags(TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION);
    ishape->AddImplType(0, tt_ref(ishape.get(), idispatch.get()));
    HREFTYPE point_ref = tt_ref(ishape.get(), tt_info(point.get()).get());
    tt_method(ishape.get(), 1, {u"Move", u"to"}, {{tt_ptr(tt_user(point_ref))}});
    tt_prop_get(ishape.get(), 2, u"Area", tt_base(VT_R8), FUNC_PUREVIRTUAL);
    ishape->SetFuncDocString(1, const_cast<LPOLESTR>(u"The area"));

    com_ptr<ICreateTypeInfo> shape = tt_new_type(lib.get(), u"Shape", TKIND_DISPATCH, guid_of(6));
    shape->AddImplType(0, tt_ref(shape.get(), idispatch.get()));
    tt_dispatch_method(shape.get(), 0x60000000, {u"QueryInterface"}, {});
    tt_dispatch_method(shape.get(), 0x60000001, {u"AddRef"}, {});
    tt_dispatch_method(shape.get(), 0x60000002, {u"Release"}, {});
    tt_dispatch_method(shape.get(), 1, {u"Move", u"to"},
                       {{tt_ptr(tt_user(tt_ref(shape.get(), tt_info(point.get()).get())))}});
    tt_prop_get(shape.get(), 2, u"Area", tt_base(VT_R8));

    com_ptr<ICreateTypeInfo> consts = tt_new_type(lib.get(), u"__ShapeCO", TKIND_MODULE, guid_of(7));
    tt_const_text(consts.get(), 0, u"comp0", u"ShapeObj,Shape,IShape");

    com_ptr<ICreateTypeInfo> shape_obj = tt_new_type(lib.get(), u"ShapeObj", TKIND_COCLASS, guid_of(8));
    shape_obj->SetTypeFlags(TYPEFLAG_FCANCREATE);
    shape_obj->AddImplType(0, tt_ref(shape_obj.get(), tt_info(shape.get()).get()));
    return lib;
}

} // namespace

TEST_F(TypeLibFiles, ALibraryOfEveryKindSavesAndLoadsAsItWasBuilt) {
    com_ptr<ICreateTypeLib> lib = sample_library(path("sample.tlb"));
    ASSERT_EQ(lib->SaveAllChanges(), S_OK);
    std::string built = tt_dump(tt_reader(lib.get()).get());

    com_ptr<ITypeLib> loaded;
    ASSERT_EQ(LoadTypeLib(path("sample.tlb").c_str(), loaded.put()), S_OK);
    EXPECT_EQ(tt_dump(loaded.get()), built);
    EXPECT_NE(built.find("dispatch Shape"), std::string::npos);
    EXPECT_NE(built.find("  implements 0 IDispatch@stdole\n"), std::string::npos);
    EXPECT_NE(built.find("Tint"), std::string::npos);
    EXPECT_NE(built.find("Color@Sample[0:4]"), std::string::npos);
    EXPECT_NE(built.find("= BSTR \"ShapeObj,Shape,IShape\""), std::string::npos);

    // The stdole reference is one to the built-in library's own type.
    com_ptr<ITypeInfo> shape;
    ASSERT_EQ(loaded->GetTypeInfo(4, shape.put()), S_OK);
    HREFTYPE href = 0;
    ASSERT_EQ(shape->GetRefTypeOfImplType(0, &href), S_OK);
    com_ptr<ITypeInfo> base;
    ASSERT_EQ(shape->GetRefTypeInfo(href, base.put()), S_OK);
    EXPECT_EQ(base.get(), stdole_dispatch().get());
}

TEST_F(TypeLibFiles, ALoadedLibraryIsReadOnly) {
    ASSERT_EQ(sample_library(path("sample.tlb"))->SaveAllChanges(), S_OK);
    com_ptr<ITypeLib> loaded;
    ASSERT_EQ(LoadTypeLib(path("sample.tlb").c_str(), loaded.put()), S_OK);
    com_ptr<ICreateTypeLib> writer;
    EXPECT_EQ(loaded->QueryInterface(IID_ICreateTypeLib, writer.put_void()), E_NOINTERFACE);
    com_ptr<ITypeInfo> type;
    ASSERT_EQ(loaded->GetTypeInfo(0, type.put()), S_OK);
    com_ptr<ICreateTypeInfo> type_writer;
    EXPECT_EQ(type->QueryInterface(IID_ICreateTypeInfo, type_writer.put_void()), E_NOINTERFACE);
}

TEST_F(TypeLibFiles, AReferenceIntoAnotherSavedLibraryIsKeptByPathAndName) {
    com_ptr<ICreateTypeLib> lib = sample_library(path("sample.tlb"));
    ASSERT_EQ(lib->SaveAllChanges(), S_OK);
    com_ptr<ITypeLib> sample;
    ASSERT_EQ(LoadTypeLib(path("sample.tlb").c_str(), sample.put()), S_OK);
    com_ptr<ITypeInfo> point;
    ASSERT_EQ(sample->GetTypeInfo(1, point.put()), S_OK);

    com_ptr<ICreateTypeLib> user = tt_library(path("user.tlb"), u"User");
    com_ptr<ICreateTypeInfo> iface = tt_new_type(user.get(), u"IUser", TKIND_INTERFACE);
    tt_method(iface.get(), 1, {u"Take", u"p"}, {{tt_user(tt_ref(iface.get(), point.get()))}});
    ASSERT_EQ(user->SaveAllChanges(), S_OK);
    EXPECT_NE(read("user.tlb").find("\"Point\""), std::string::npos);

    com_ptr<ITypeLib> loaded;
    ASSERT_EQ(LoadTypeLib(path("user.tlb").c_str(), loaded.put()), S_OK);
    EXPECT_NE(tt_dump(loaded.get()).find("Take([in] Point@Sample p)"), std::string::npos);
}

TEST(TypeLib, LayOutRefusesAnUnresolvedReferenceAndMissingNames) {
    com_ptr<ICreateTypeLib> lib = tt_library(u"unused.tlb", u"Checks");
    com_ptr<ICreateTypeInfo> iface = tt_new_type(lib.get(), u"IChecked", TKIND_INTERFACE);
    ASSERT_EQ(tt_method(iface.get(), 1, {u"Take", u"p"}, {{tt_user(7)}}), S_OK);
    EXPECT_EQ(iface->LayOut(), TYPE_E_UNDEFINEDTYPE);
    EXPECT_EQ(lib->SaveAllChanges(), TYPE_E_UNDEFINEDTYPE);

    com_ptr<ICreateTypeInfo> impl = tt_new_type(lib.get(), u"IImpl", TKIND_INTERFACE);
    ASSERT_EQ(impl->AddImplType(0, 3), S_OK);
    EXPECT_EQ(impl->LayOut(), TYPE_E_UNDEFINEDTYPE);

    com_ptr<ICreateTypeInfo> unnamed = tt_new_type(lib.get(), u"Unnamed", TKIND_RECORD);
    VARDESC field{};
    field.elemdescVar.tdesc.vt = VT_I4;
    ASSERT_EQ(unnamed->AddVarDesc(0, &field), S_OK);
    EXPECT_EQ(unnamed->LayOut(), TYPE_E_INVALIDSTATE);
    ASSERT_EQ(unnamed->SetVarName(0, const_cast<LPOLESTR>(u"Value")), S_OK);
    EXPECT_EQ(unnamed->LayOut(), S_OK);

    com_ptr<ICreateTypeInfo> alias = tt_new_type(lib.get(), u"Nothing", TKIND_ALIAS);
    EXPECT_EQ(alias->LayOut(), TYPE_E_INVALIDSTATE);
}

TEST(TypeLib, TypeNamesAreUniqueWithoutRegardToCase) {
    com_ptr<ICreateTypeLib> lib = tt_library(u"unused.tlb", u"Names");
    ASSERT_TRUE(tt_new_type(lib.get(), u"Shape", TKIND_DISPATCH));
    com_ptr<ICreateTypeInfo> again;
    EXPECT_EQ(lib->CreateTypeInfo(const_cast<LPOLESTR>(u"SHAPE"), TKIND_ENUM, again.put()), TYPE_E_NAMECONFLICT);
    EXPECT_EQ(lib->CreateTypeInfo(const_cast<LPOLESTR>(u""), TKIND_ENUM, again.put()), E_INVALIDARG);
    EXPECT_EQ(lib->CreateTypeInfo(const_cast<LPOLESTR>(u"Other"), TKIND_MAX, again.put()), E_INVALIDARG);
    EXPECT_EQ(tt_reader(lib.get())->GetTypeInfoCount(), 1u);
}

TEST(TypeLib, BindTypeFindsANameWithTheLibrarysHash) {
    com_ptr<ICreateTypeLib> lib = tt_library(u"unused.tlb", u"Binding");
    lib->SetLcid(0x409);
    ASSERT_TRUE(tt_new_type(lib.get(), u"Shape", TKIND_DISPATCH));
    com_ptr<ITypeComp> binder;
    ASSERT_EQ(tt_reader(lib.get())->GetTypeComp(binder.put()), S_OK);
    auto bind = [&](const char16_t *name, ULONG hash) {
        com_ptr<ITypeInfo> found;
        com_ptr<ITypeComp> comp;
        EXPECT_EQ(binder->BindType(const_cast<LPOLESTR>(name), hash, found.put(), comp.put()), S_OK);
        EXPECT_FALSE(comp);
        return static_cast<bool>(found);
    };
    EXPECT_EQ(LHashValOfNameSys(SYS_WIN32, 0x409, u"shape"), LHashValOfNameSys(SYS_WIN32, 0x409, u"SHAPE"));
    EXPECT_TRUE(bind(u"shape", LHashValOfNameSys(SYS_WIN32, 0x409, u"shape")));
    EXPECT_FALSE(bind(u"Shape", LHashValOfNameSys(SYS_WIN32, 0x407, u"Shape")));
    EXPECT_FALSE(bind(u"Circle", LHashValOfNameSys(SYS_WIN32, 0x409, u"Circle")));
}

TEST(TypeLib, DescriptionsComeBackAsTheyWentIn) {
    com_ptr<ICreateTypeLib> lib = tt_library(u"unused.tlb", u"Descriptions");
    com_ptr<ICreateTypeInfo> iface = tt_new_type(lib.get(), u"IThing", TKIND_INTERFACE);
    ELEMDESC params[2] = {};
    params[0].tdesc.vt = VT_I4;
    params[0].paramdesc.wParamFlags = PARAMFLAG_FIN | PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT;
    PARAMDESCEX fallback{sizeof(PARAMDESCEX), {}};
    fallback.varDefaultValue.vt = VT_I4;
    fallback.varDefaultValue.lVal = 42;
    params[0].paramdesc.pparamdescex = &fallback;
    TYPEDESC inner{};
    inner.vt = VT_BSTR;
    params[1].tdesc.vt = VT_SAFEARRAY;
    params[1].tdesc.lptdesc = &inner;
    SCODE codes[] = {E_FAIL, E_INVALIDARG};
    FUNCDESC desc{};
    desc.memid = 9;
    desc.funckind = FUNC_PUREVIRTUAL;
    desc.invkind = INVOKE_FUNC;
    desc.callconv = CC_STDCALL;
    desc.cParams = 2;
    desc.cParamsOpt = 1;
    desc.lprgelemdescParam = params;
    desc.cScodes = 2;
    desc.lprgscode = codes;
    desc.elemdescFunc.tdesc.vt = VT_HRESULT;
    ASSERT_EQ(iface->AddFuncDesc(0, &desc), S_OK);
    fallback.varDefaultValue.lVal = 0; // the library keeps its own copy

    FUNCDESC *got = nullptr;
    ASSERT_EQ(tt_info(iface.get())->GetFuncDesc(0, &got), S_OK);
    EXPECT_EQ(got->memid, 9);
    EXPECT_EQ(got->cParams, 2);
    EXPECT_EQ(got->cParamsOpt, 1);
    ASSERT_EQ(got->cScodes, 2);
    EXPECT_EQ(got->lprgscode[1], E_INVALIDARG);
    ASSERT_NE(got->lprgelemdescParam[0].paramdesc.pparamdescex, nullptr);
    EXPECT_EQ(got->lprgelemdescParam[0].paramdesc.pparamdescex->varDefaultValue.lVal, 42);
    EXPECT_EQ(got->lprgelemdescParam[1].tdesc.vt, VT_SAFEARRAY);
    EXPECT_EQ(got->lprgelemdescParam[1].tdesc.lptdesc->vt, VT_BSTR);
    tt_info(iface.get())->ReleaseFuncDesc(got);

    // A chain that breaks off, an unknown type and out-of-range indexes are refused.
    TYPEDESC broken{};
    broken.vt = VT_PTR;
    params[1].tdesc = broken;
    EXPECT_EQ(iface->AddFuncDesc(1, &desc), E_INVALIDARG);
    params[1].tdesc.vt = 0x77;
    EXPECT_EQ(iface->AddFuncDesc(1, &desc), E_INVALIDARG);
    params[1].tdesc.vt = VT_I4;
    EXPECT_EQ(iface->AddFuncDesc(5, &desc), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(iface->SetFuncAndParamNames(3, nullptr, 0), TYPE_E_ELEMENTNOTFOUND);
    LPOLESTR too_many[4] = {const_cast<LPOLESTR>(u"F"), nullptr, nullptr, nullptr};
    EXPECT_EQ(iface->SetFuncAndParamNames(0, too_many, 4), E_INVALIDARG);
}

TEST(TypeLib, GetNamesStopsAtTheFirstUnnamedParameter) {
    com_ptr<ICreateTypeLib> lib = tt_library(u"unused.tlb", u"Names");
    com_ptr<ICreateTypeInfo> iface = tt_new_type(lib.get(), u"IThing", TKIND_INTERFACE);
    ASSERT_EQ(tt_method(iface.get(), 1, {u"Put"}, {{tt_base(VT_I4)}, {tt_base(VT_I4)}}), S_OK);
    BSTR names[4] = {};
    UINT count = 9;
    ASSERT_EQ(tt_info(iface.get())->GetNames(1, names, 4, &count), S_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(tt_text(names[0]), "Put");
    SysFreeString(names[0]);
    EXPECT_EQ(tt_info(iface.get())->GetNames(2, names, 4, &count), TYPE_E_ELEMENTNOTFOUND);
}

TEST(TypeLib, TheStandardLibraryHoldsIUnknownAndIDispatch) {
    com_ptr<ITypeLib> stdole;
    ASSERT_EQ(LoadTypeLib(u"STDOLE32.TLB", stdole.put()), S_OK);
    std::string text = tt_dump(stdole.get());
    EXPECT_NE(text.find("library stdole {00020430-0000-0000-C000-000000000046} 1.0"), std::string::npos);
    EXPECT_NE(text.find("interface IDispatch {00020400-0000-0000-C000-000000000046}"), std::string::npos);
    EXPECT_NE(text.find("  implements 0 IUnknown@stdole\n"), std::string::npos);
    EXPECT_NE(text.find("GetIDsOfNames"), std::string::npos);
}

TEST_F(TypeLibFiles, BrokenFilesAreRefused) {
    ASSERT_EQ(sample_library(path("sample.tlb"))->SaveAllChanges(), S_OK);
    const std::string good = read("sample.tlb");
    auto replaced = [&](const std::string &from, const std::string &to) {
        std::string text = good;
        std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    struct broken {
        const char *what;
        std::string text;
        HRESULT expected;
    };
    const broken cases[] = {
        {"another version", replaced("ombrix-typelib 1", "ombrix-typelib 2"), TYPE_E_UNSUPFORMAT},
        {"no magic", replaced("ombrix-typelib 1", "typelib 1"), TYPE_E_INVDATAREAD},
        {"empty", "", TYPE_E_INVDATAREAD},
        {"cut in a type", good.substr(0, good.find("end")), TYPE_E_INVDATAREAD},
        {"unknown record", replaced("end\n", "extra 1\nend\n"), TYPE_E_INVDATAREAD},
        {"open quote", replaced("\"Sample\"", "\"Sample"), TYPE_E_INVDATAREAD},
        {"bad number", replaced("type 0", "type x"), TYPE_E_INVDATAREAD},
        {"kind out of range", replaced("type 0", "type 9"), TYPE_E_INVDATAREAD},
        {"handle out of range", replaced("impl 0", "impl 40"), TYPE_E_INVDATAREAD},
        {"own index out of range", replaced("ref 1\n", "ref 99\n"), TYPE_E_INVDATAREAD},
        {"unknown type", replaced(" R8 ", " R9 "), TYPE_E_INVDATAREAD},
        {"missing library", replaced("\"stdole32.tlb\"", "\"" + file("none.tlb") + "\""), TYPE_E_CANTLOADLIBRARY},
        {"missing type", replaced("\"IDispatch\"", "\"IMissing\""), TYPE_E_ELEMENTNOTFOUND},
        {"duplicate type", replaced("\"Length\"", "\"Color\""), TYPE_E_INVDATAREAD},
    };
    for (const broken &c : cases) {
        write("broken.tlb", c.text);
        com_ptr<ITypeLib> loaded;
        EXPECT_EQ(LoadTypeLib(path("broken.tlb").c_str(), loaded.put()), c.expected) << c.what;
        EXPECT_FALSE(loaded) << c.what;
    }
    com_ptr<ITypeLib> none;
    EXPECT_EQ(LoadTypeLib(path("absent.tlb").c_str(), none.put()), TYPE_E_CANTLOADLIBRARY);
}

TEST_F(TypeLibFiles, LibrariesThatReferToEachOtherInARingAreRefused) {
    // a.tlb refers to b.tlb, which refers back to a.tlb.
    com_ptr<ICreateTypeLib> b = tt_library(path("b.tlb"), u"B");
    com_ptr<ICreateTypeInfo> ib = tt_new_type(b.get(), u"IB", TKIND_INTERFACE);
    ASSERT_EQ(b->SaveAllChanges(), S_OK);
    com_ptr<ICreateTypeLib> a = tt_library(path("a.tlb"), u"A");
    com_ptr<ICreateTypeInfo> ia = tt_new_type(a.get(), u"IA", TKIND_INTERFACE);
    ia->AddImplType(0, tt_ref(ia.get(), tt_info(ib.get()).get()));
    ASSERT_EQ(a->SaveAllChanges(), S_OK);
    write("b.tlb",
          read("b.tlb").replace(read("b.tlb").find("end\n"), 4, "ref \"" + file("a.tlb") + "\" \"IA\"\nimpl 0\nend\n"));
    com_ptr<ITypeLib> loaded;
    EXPECT_EQ(LoadTypeLib(path("a.tlb").c_str(), loaded.put()), TYPE_E_CIRCULARTYPE);
}
