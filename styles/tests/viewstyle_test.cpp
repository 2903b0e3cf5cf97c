// viewstylehelp's three classes over the views and view styles of the framework stand-in,
// reached through the build tree's registry; scripts' calls through ZViewStyleAuto's dispatcher.
#include "styles/stylekit.h"
#include "styles/tests/style_testing.h"
#include "styles/viewstyle_interfaces.h"

#include "platform/framework/automate.h"
#include "platform/framework/objcore.h"
#include "platform/framework/helper.h"
#include "platform/framework/objfactory.h"
#include "platform/framework/relnet.h"
#include "platform/framework/vtd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using DllCanUnloadNowFn = HRESULT (*)();
using DllGetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void **);

// A view style's block, read from the style, that frees itself.
struct read_block {
    explicit read_block(IUnknown *style) {
        com_ptr<IZStyleData> data = query<IZStyleData>(style, IID_IZViewStyleData);
        EXPECT_TRUE(data);
        if (data) {
            EXPECT_EQ(data->ReadData(reinterpret_cast<void **>(&block)), S_OK);
        }
    }
    ~read_block() { view_style_block_free(block); }
    ZViewStyleData *operator->() const { return block; }
    ZViewStyleData *block = nullptr;
};

// A script's call through a dispatcher: arguments in the script's order.
class script {
  public:
    explicit script(IDispatch *dispatch) : dispatch_(dispatch) {}
    DISPID id(const char16_t *name) {
        DISPID id = DISPID_UNKNOWN;
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK) << tt(name);
        return id;
    }
    HRESULT call(const char16_t *name, WORD flags, std::vector<VARIANT> args, VARIANT *result = nullptr) {
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS params{reversed.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr,
                          static_cast<UINT>(reversed.size()), flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
        UINT bad = 0;
        return dispatch_->Invoke(id(name), IID_NULL, 0, flags, &params, result, nullptr, &bad);
    }
    HRESULT put(const char16_t *name, VARIANT value) { return call(name, DISPATCH_PROPERTYPUT, {value}); }
    HRESULT get(const char16_t *name, VARIANT *result) { return call(name, DISPATCH_PROPERTYGET, {}, result); }

  private:
    static std::string tt(const char16_t *name) {
        return std::string(name, name + std::char_traits<char16_t>::length(name));
    }
    IDispatch *dispatch_;
};

VARIANT long_value(LONG v) {
    VARIANT x;
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}
VARIANT float_value(float v) {
    VARIANT x;
    x.vt = VT_R4;
    x.fltVal = v;
    return x;
}
VARIANT float_ref(float *v) {
    VARIANT x;
    x.vt = VT_BYREF | VT_R4;
    x.pfltVal = v;
    return x;
}

constexpr float quarter_pi = std::numbers::pi_v<float> / 4, sixth_pi = std::numbers::pi_v<float> / 6;

// A running application with an empty document, the document's first view (without a view
// style), and its style manager.
class ViewStyles : public testing::Test {
  protected:
    void SetUp() override {
        zrel_reset();
        ASSERT_EQ(zfw_parse_document(R"({"classes": [], "objects": []})", "views.vtd", document_.put(), nullptr), S_OK);
        zfw_run_application(document_.get());
        com_ptr<IZApplication> app = com_ptr<IZApplication>::adopt(
            static_cast<IZApplication *>(ZGetApplicationObject(IID_IZApplication)));
        ASSERT_TRUE(app);
        ASSERT_EQ(app->GetActiveView(view_.put()), S_OK);
        ASSERT_EQ(GetStyleManager(view_.get(), styles_.put()), S_OK);
    }
    void TearDown() override {
        styles_.reset();
        view_.reset();
        document_.reset();
        zfw_reset();
        zrel_reset();
        DllCanUnloadNowFn can_unload = server_export<DllCanUnloadNowFn>(CLSID_ZViewStyleAuto, "DllCanUnloadNow");
        ASSERT_NE(can_unload, nullptr);
        EXPECT_EQ(can_unload(), S_OK); // nothing outlives the document
    }

    com_ptr<IZStyle> add_style(const char16_t *name, bool current = false) {
        com_ptr<IZStyle> style;
        EXPECT_EQ(zfw_add_style(document_.get(), CLSID_ZViewStyle, name, current, style.put()), S_OK);
        return style;
    }
    // A view style derived from base through the style manager: its changes are told against
    // base.
    com_ptr<IZStyle> derived_style(IZStyle *base) {
        com_ptr<IUnknown> made;
        EXPECT_EQ(ZCoCreateInstance(CLSID_ZViewStyle, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, made.put_void(), 1),
                  S_OK);
        com_ptr<IZStyle> use;
        EXPECT_EQ(styles_->RegisterStyle(base, made.get(), use.put()), S_OK);
        return use;
    }
    template <class I>
    com_ptr<I> extension(REFCLSID cls, IUnknown *host, REFIID iid) {
        com_ptr<IUnknown> made;
        EXPECT_EQ(ZHelperGetExtension(cls, host, made.put()), S_OK);
        return query<I>(made.get(), iid);
    }
    com_ptr<IZStyle> style_of(IUnknown *holder) {
        com_ptr<IZStyle> style;
        query<IZStyleHolder>(holder, IID_IZStyleHolder)->GetStyle(style.put());
        return style;
    }

    com_ptr<IUnknown> document_, view_;
    com_ptr<IZStyleManager> styles_;
};

} // namespace

TEST(ViewStyleKit, DifferenceMasks) {
    ZViewLight lights_a[2] = {{1, 1, 1, 0.5f, 0.5f}, {0, 0, 0, 0, 0}};
    struct mask_case {
        const char *what;
        void (*change)(ZViewStyleData &b, ZViewLight *lights);
        DWORD mask;
    };
    const mask_case cases[] = {
        {"identical", [](ZViewStyleData &, ZViewLight *) {}, 0},
        {"word 0", [](ZViewStyleData &b, ZViewLight *) { b.word0 = 1; }, 0x200},
        {"mode", [](ZViewStyleData &b, ZViewLight *) { b.mode = 2; }, 0x1},
        {"value 8", [](ZViewStyleData &b, ZViewLight *) { b.value8 = 9; }, 0x2},
        {"choice 12", [](ZViewStyleData &b, ZViewLight *) { b.choice12 = 3; }, 0x4},
        {"value 16", [](ZViewStyleData &b, ZViewLight *) { b.value16 = 1; }, 0x8},
        {"value 20", [](ZViewStyleData &b, ZViewLight *) { b.value20 = 1; }, 0x10},
        {"value 24", [](ZViewStyleData &b, ZViewLight *) { b.value24 = 1; }, 0x20},
        {"an ambient float", [](ZViewStyleData &b, ZViewLight *) { b.ambient[2] = 0.9f; }, 0x80},
        {"choice 48", [](ZViewStyleData &b, ZViewLight *) { b.choice48 = 1; }, 0x400},
        {"value 52", [](ZViewStyleData &b, ZViewLight *) { b.value52 = 0.25f; }, 0x800},
        {"the light count", [](ZViewStyleData &b, ZViewLight *) { b.light_count = 1; }, 0x40},
        {"an angle of a light", [](ZViewStyleData &, ZViewLight *l) { l[1].angle2 = 1; }, 0x40},
        {"a NaN compares equal", [](ZViewStyleData &b, ZViewLight *) { b.value52 = std::nanf(""); }, 0},
        {"two at once", [](ZViewStyleData &b, ZViewLight *l) { b.mode = 5, l[0].red = 0; }, 0x41},
    };
    for (const mask_case &c : cases) {
        ZViewLight lights_b[2] = {lights_a[0], lights_a[1]};
        ZViewStyleData a{0, 1, 0, 0, 0, 0, 50, 2, lights_a, {0.1f, 0.2f, 0.3f}, 2, 0.5f};
        ZViewStyleData b = a;
        b.lights = lights_b;
        c.change(b, lights_b);
        EXPECT_EQ(ViewStyleDifference(a, b), c.mask) << c.what;
    }
}

TEST_F(ViewStyles, ScriptsSetTheLightCountAndReadLightsByReference) {
    com_ptr<IZStyle> style = add_style(u"Lit");
    com_ptr<IDispatch> dispatch = extension<IDispatch>(CLSID_ZViewStyleAuto, style.get(), IID_IDispatch);
    ASSERT_TRUE(dispatch);
    script s(dispatch.get());
    EXPECT_EQ(s.put(u"LightCount", long_value(0)), E_INVALIDARG);
    EXPECT_EQ(s.put(u"LightCount", long_value(-1)), E_INVALIDARG);
    EXPECT_EQ(s.put(u"LightCount", long_value(214748365)), E_INVALIDARG); // x 20 beyond 32 bits
    ASSERT_EQ(s.put(u"LightCount", long_value(2)), S_OK);
    VARIANT count;
    ASSERT_EQ(s.get(u"LightCount", &count), S_OK);
    EXPECT_EQ(count.lVal, 2);

    float v[5] = {-1, -1, -1, -1, -1};
    auto light_args = [&](LONG index) {
        return std::vector<VARIANT>{long_value(index), float_ref(&v[0]), float_ref(&v[1]),
                                    float_ref(&v[2]),  float_ref(&v[3]), float_ref(&v[4])};
    };
    EXPECT_EQ(s.call(u"GetLight", DISPATCH_METHOD, light_args(2)), E_INVALIDARG); // the count itself
    EXPECT_EQ(v[0], -1);
    // A new light takes the light of a view without a view style.
    ASSERT_EQ(s.call(u"GetLight", DISPATCH_METHOD, light_args(1)), S_OK);
    EXPECT_EQ(std::vector<float>(v, v + 5), (std::vector<float>{1, 1, 1, quarter_pi, sixth_pi}));

    ASSERT_EQ(s.call(u"SetLight", DISPATCH_METHOD,
                     {long_value(0), float_value(0.25f), float_value(0.5f), float_value(0.75f), float_value(1),
                      float_value(2)}),
              S_OK);
    ASSERT_EQ(s.call(u"GetLight", DISPATCH_METHOD, light_args(0)), S_OK);
    EXPECT_EQ(std::vector<float>(v, v + 5), (std::vector<float>{0.25f, 0.5f, 0.75f, 1, 2}));
    VARIANT intensity;
    ASSERT_EQ(s.call(u"GetLightIntensity", DISPATCH_METHOD, {long_value(0)}, &intensity), S_OK);
    EXPECT_EQ(intensity.fltVal, 0.75f);
    read_block b(style.get());
    EXPECT_EQ(b->light_count, 2u);
    EXPECT_EQ(b->lights[0].angle2, 2.0f);
}

TEST_F(ViewStyles, TheAmbientIntensityIsTheLargestColourFloat) {
    com_ptr<IZStyle> style = add_style(u"Lit");
    com_ptr<IDispatch> dispatch = extension<IDispatch>(CLSID_ZViewStyleAuto, style.get(), IID_IDispatch);
    ASSERT_TRUE(dispatch);
    script s(dispatch.get());
    ASSERT_EQ(s.put(u"AmbientRed", float_value(0.2f)), S_OK);
    ASSERT_EQ(s.put(u"AmbientGreen", float_value(0.7f)), S_OK);
    ASSERT_EQ(s.put(u"AmbientBlue", float_value(0.4f)), S_OK);
    VARIANT got;
    ASSERT_EQ(s.get(u"AmbientIntensity", &got), S_OK);
    EXPECT_EQ(got.fltVal, 0.7f);
    ASSERT_EQ(s.get(u"AmbientColor", &got), S_OK);
    EXPECT_EQ(got.lVal, 51 | 178 << 8 | 102 << 16); // trunc(float * 255) each
    ASSERT_EQ(s.put(u"AmbientIntensity", float_value(0.3f)), S_OK);
    read_block b(style.get());
    EXPECT_EQ(std::vector<float>(b->ambient, b->ambient + 3), (std::vector<float>{0.3f, 0.3f, 0.3f}));
    EXPECT_EQ(s.put(u"AmbientIntensity", float_value(1.5f)), E_INVALIDARG);
}

TEST_F(ViewStyles, TheDataObjectChecksRangesAndOutputs) {
    com_ptr<IZStyle> style = add_style(u"Lit");
    com_ptr<IZViewStyleAuto> auto1 = extension<IZViewStyleAuto>(CLSID_ZViewStyleAuto, style.get(), IID_IZViewStyleAuto);
    ASSERT_TRUE(auto1);
    struct put_case {
        const char *what;
        HRESULT (*put)(IZViewStyleAuto *);
        HRESULT answer;
    };
    const put_case puts[] = {
        {"mode 12", [](IZViewStyleAuto *a) { return a->put_Mode(12); }, E_INVALIDARG},
        {"mode -1", [](IZViewStyleAuto *a) { return a->put_Mode(-1); }, E_INVALIDARG},
        {"mode 11", [](IZViewStyleAuto *a) { return a->put_Mode(11); }, S_OK},
        {"choice 12 of 4", [](IZViewStyleAuto *a) { return a->put_Choice12(4); }, E_INVALIDARG},
        {"choice 12 of 3", [](IZViewStyleAuto *a) { return a->put_Choice12(3); }, S_OK},
        {"choice 48 of 3", [](IZViewStyleAuto *a) { return a->put_Choice48(3); }, E_INVALIDARG},
        {"choice 48 of 2", [](IZViewStyleAuto *a) { return a->put_Choice48(2); }, S_OK},
        {"value 52 NaN", [](IZViewStyleAuto *a) { return a->put_Value52(std::nanf("")); }, E_INVALIDARG},
        {"value 52 of 1", [](IZViewStyleAuto *a) { return a->put_Value52(1.0f); }, S_OK},
        {"value 8 unchecked", [](IZViewStyleAuto *a) { return a->put_Value8(-77); }, S_OK},
        {"a light beyond the count", [](IZViewStyleAuto *a) { return a->SetLight(0, 0, 0, 0, 0, 0); }, E_INVALIDARG},
        {"packed ambient", [](IZViewStyleAuto *a) { return a->put_AmbientColor(0x0000FF); }, S_OK},
    };
    for (const put_case &c : puts)
        EXPECT_EQ(c.put(auto1.get()), c.answer) << c.what;
    read_block b(style.get());
    EXPECT_EQ(b->mode, 11u);
    EXPECT_EQ(b->choice12, 3u);
    EXPECT_EQ(b->choice48, 2u);
    EXPECT_EQ(b->value8, -77);
    EXPECT_EQ(b->ambient[0], 1.0f);
    EXPECT_EQ(b->ambient[1], 0.0f);

    LONG value = 0;
    float f = 0;
    EXPECT_EQ(auto1->get_Mode(nullptr), E_INVALIDARG);
    EXPECT_EQ(auto1->get_Value52(nullptr), E_INVALIDARG);
    EXPECT_EQ(auto1->GetLight(0, &f, &f, &f, &f, nullptr), E_INVALIDARG);
    EXPECT_EQ(auto1->GetLightIntensity(0, nullptr), E_INVALIDARG);
    EXPECT_EQ(auto1->get_LightCount(&value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(auto1->GetLight(0, &f, &f, &f, &f, &f), E_INVALIDARG); // no lights yet
    ASSERT_EQ(auto1->put_LightCount(3), S_OK);
    EXPECT_EQ(auto1->SetLightIntensity(2, 0.4f), S_OK);
    EXPECT_EQ(auto1->SetLightIntensity(2, -0.4f), E_INVALIDARG);
    ASSERT_EQ(auto1->GetLightIntensity(2, &f), S_OK);
    EXPECT_EQ(f, 0.4f);
    ASSERT_EQ(auto1->put_LightCount(1), S_OK); // shrinking keeps the first
    EXPECT_EQ(auto1->GetLightIntensity(1, &f), E_INVALIDARG);
}

TEST_F(ViewStyles, AnEditBracketWritesOnceAndTellsTheChangeAgainstTheOwnerStyle) {
    com_ptr<IZStyle> base = add_style(u"Lit");
    com_ptr<IZStyle> derived = derived_style(base.get());
    com_ptr<IZViewStyleAuto> auto1 = extension<IZViewStyleAuto>(CLSID_ZViewStyleAuto, derived.get(),
                                                                IID_IZViewStyleAuto);
    ASSERT_TRUE(auto1);
    ASSERT_EQ(auto1->put_Mode(4), S_OK);
    EXPECT_EQ(zfw_style_changes(derived.get()), std::vector<DWORD>{0x1});
    ASSERT_EQ(auto1->BeginEdit(), S_OK);
    ASSERT_EQ(auto1->put_Value24(7), S_OK);
    ASSERT_EQ(auto1->put_LightCount(1), S_OK);
    EXPECT_EQ(zfw_style_changes(derived.get()).size(), 1u); // nothing written inside the bracket
    ASSERT_EQ(auto1->EndEdit(), S_OK);
    EXPECT_EQ(zfw_style_changes(derived.get()), (std::vector<DWORD>{0x1, 0x1 | 0x20 | 0x40}));
    EXPECT_EQ(read_block(base.get())->mode, 0u); // the owner style is untouched
}

TEST_F(ViewStyles, AViewWithoutAViewStyleAnswersTheDefaults) {
    com_ptr<IZViewStyleAuto2> auto2 = extension<IZViewStyleAuto2>(CLSID_ZViewStyleAuto2, view_.get(),
                                                                  IID_IZViewStyleAuto2);
    ASSERT_TRUE(auto2);
    float v[5] = {};
    ASSERT_EQ(auto2->GetLight(3, &v[0], &v[1], &v[2], &v[3], &v[4]), S_FALSE);
    EXPECT_EQ(std::vector<float>(v, v + 5), (std::vector<float>{1, 1, 1, quarter_pi, sixth_pi}));
    struct long_case {
        const char *what;
        HRESULT (IZViewStyleAuto2::*get)(LONG *);
        LONG expected;
    };
    const long_case longs[] = {
        {"Mode", &IZViewStyleAuto2::get_Mode, 1},
        {"Value8", &IZViewStyleAuto2::get_Value8, 0},
        {"Choice12", &IZViewStyleAuto2::get_Choice12, 0},
        {"Value24", &IZViewStyleAuto2::get_Value24, 50},
        {"LightCount", &IZViewStyleAuto2::get_LightCount, 1},
        {"AmbientColor", &IZViewStyleAuto2::get_AmbientColor, 0x1E1E1E},
        {"Choice48", &IZViewStyleAuto2::get_Choice48, 2},
    };
    for (const long_case &c : longs) {
        LONG value = -9;
        EXPECT_EQ((auto2.get()->*c.get)(&value), S_FALSE) << c.what;
        EXPECT_EQ(value, c.expected) << c.what;
    }
    float f = 0;
    EXPECT_EQ(auto2->get_AmbientIntensity(&f), S_FALSE);
    EXPECT_EQ(f, 0.12f);
    EXPECT_EQ(auto2->get_Value52(&f), S_FALSE);
    EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(auto2->GetLightIntensity(0, &f), S_FALSE);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(auto2->get_Mode(nullptr), E_INVALIDARG);
    // Without a view style there is no data to change.
    EXPECT_EQ(auto2->put_Mode(3), S_FALSE);
    EXPECT_FALSE(style_of(view_.get()));
}

TEST_F(ViewStyles, AViewMovesIntoANewViewStyleForEveryChange) {
    com_ptr<IZStyle> current = add_style(u"Lit", true);
    com_ptr<IZStyle> other = add_style(u"Dark");
    com_ptr<IZViewStyleAuto2> auto2 = extension<IZViewStyleAuto2>(CLSID_ZViewStyleAuto2, view_.get(),
                                                                  IID_IZViewStyleAuto2);
    ASSERT_TRUE(auto2);
    ASSERT_EQ(auto2->UseCurrentStyle(), S_OK);
    EXPECT_EQ(identity(style_of(view_.get()).get()), identity(current.get()));

    EXPECT_EQ(auto2->put_Mode(12), E_INVALIDARG);
    EXPECT_EQ(identity(style_of(view_.get()).get()), identity(current.get()));
    ASSERT_EQ(auto2->put_Mode(3), S_OK);
    com_ptr<IZStyle> made = style_of(view_.get());
    ASSERT_NE(identity(made.get()), identity(current.get()));
    EXPECT_EQ(read_block(made.get())->mode, 3u);
    EXPECT_EQ(read_block(current.get())->mode, 0u);
    BSTR name = nullptr;
    ASSERT_EQ(auto2->get_Style(&name), S_OK);
    EXPECT_EQ(std::u16string(name), u"Lit"); // named after the style it was derived from
    SysFreeString(name);

    ASSERT_EQ(auto2->put_LightCount(2), S_OK);
    ASSERT_EQ(auto2->SetLight(1, 0.5f, 0.25f, 0, 1, 1), S_OK);
    float v[5];
    ASSERT_EQ(auto2->GetLight(1, &v[0], &v[1], &v[2], &v[3], &v[4]), S_OK);
    EXPECT_EQ(v[1], 0.25f);
    EXPECT_EQ(auto2->GetLight(2, &v[0], &v[1], &v[2], &v[3], &v[4]), E_INVALIDARG);
    LONG mode = 0;
    ASSERT_EQ(auto2->get_Mode(&mode), S_OK);
    EXPECT_EQ(mode, 3);

    BSTR dark = SysAllocString(u"Dark");
    ASSERT_EQ(auto2->put_Style(dark), S_OK);
    SysFreeString(dark);
    EXPECT_EQ(identity(style_of(view_.get()).get()), identity(other.get()));
}

TEST_F(ViewStyles, TheCollectionCountsTheViewStylesOnly) {
    add_style(u"Lit");
    add_style(u"Dark");
    com_ptr<IZViewStyleExtension> styles = extension<IZViewStyleExtension>(CLSID_ZViewStyleExtension, styles_.get(),
                                                                           IID_IZViewStyleExtension);
    ASSERT_TRUE(styles);
    LONG count = 0;
    ASSERT_EQ(styles->get_Count(&count), S_FALSE); // the member enumerator's end
    EXPECT_EQ(count, 2);                           // not the document's 3D style
    VARIANT index = long_value(1);
    com_ptr<IDispatch> item;
    EXPECT_EQ(styles->Item(index, item.put()), S_OK);
    EXPECT_TRUE(item);
}

TEST(ViewStyleServer, AnUnknownClassHasNoFactory) {
    DllGetClassObjectFn class_object = server_export<DllGetClassObjectFn>(CLSID_ZViewStyleAuto, "DllGetClassObject");
    ASSERT_NE(class_object, nullptr);
    com_ptr<IClassFactory> factory;
    EXPECT_EQ(class_object(CLSID_NULL, IID_IClassFactory, factory.put_void()), E_FAIL);
    EXPECT_EQ(class_object(CLSID_ZViewStyleAuto, IID_IClassFactory, factory.put_void()), S_OK);
}
