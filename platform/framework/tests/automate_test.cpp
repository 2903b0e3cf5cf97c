// The automation dispatch library: type libraries and dispatchers aggregated into objects.
#include "platform/framework/automate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// {9A1B2C3D-0000-4000-8000-000000000001}
constexpr GUID libid{0x9a1b2c3d, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
// {9A1B2C3D-0000-4000-8000-000000000002}
constexpr IID dispatch_iid{0x9a1b2c3d, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};
// Stands in no type table, so a dispatcher for it must be refused even while the library is
// registered.
constexpr IID unknown_iid{0x9a1b2c3d, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x03}};

// Names the type but gives it no member table: its type information can be asked for its name,
// while every member lookup and Invoke fails.
const zauto_type names[] = {{dispatch_iid, u"LineGraphic"}};

// Finds the module that contains this code by the function's own address. Registering and
// releasing the type library must use the same module, so both go through here.
HINSTANCE module() { return win32_module_of(reinterpret_cast<const void *>(&module)); }

// The smallest object a dispatcher can be attached to. It answers IUnknown alone, so any IDispatch
// found in the test comes from the dispatcher.
class host final : public com_object<IUnknown> {
  private:
    void *com_interface(REFIID iid) override { return iid == IID_IUnknown ? this : nullptr; }
};

} // namespace

TEST(Automate, DispatchersDescribeTheirTypeAndCountOnTheirObject) {
    com_ptr<host> object = com_ptr<host>::adopt(new host);
    com_ptr<IUnknown> dispatcher;
    // The calls up to the first success each lack one thing: first a registered library, then the
    // type table, then the right major version, and last a known interface.
    EXPECT_EQ(ZAutoMakeDispatcher(object.get(), dispatch_iid, nullptr, 0, dispatcher.put()), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(ZAutoRegisterTypeLib(libid, 1, 0, module(), 0, 0), TYPE_E_LIBNOTREGISTERED); // no names yet
    zauto_set_types(libid, names, 1);
    EXPECT_EQ(ZAutoRegisterTypeLib(libid, 2, 0, module(), 0, 0), TYPE_E_LIBNOTREGISTERED);
    ASSERT_EQ(ZAutoRegisterTypeLib(libid, 1, 0, module(), 0, 0), S_OK);
    EXPECT_EQ(ZAutoMakeDispatcher(object.get(), unknown_iid, nullptr, 0, dispatcher.put()), TYPE_E_ELEMENTNOTFOUND);
    ASSERT_EQ(ZAutoMakeDispatcher(object.get(), dispatch_iid, nullptr, 0, dispatcher.put()), S_OK);

    com_ptr<IDispatch> dispatch;
    ASSERT_EQ(dispatcher.query(IID_IDispatch, &dispatch), S_OK);
    // Both counts come from AddRef's return value. The second is exactly one higher only if the
    // dispatcher has no count of its own, so holding the dispatcher keeps the object alive.
    ULONG refs = object->AddRef();
    EXPECT_EQ(dispatch->AddRef(), refs + 1); // counted on the object
    dispatch->Release();
    object->Release();
    com_ptr<IUnknown> identity;
    // COM identity: asking any interface of an object for IUnknown must give the same pointer. The
    // dispatcher therefore has to pass this query on to the object instead of answering with
    // itself.
    ASSERT_EQ(dispatch.query(IID_IUnknown, &identity), S_OK);
    EXPECT_EQ(identity.get(), static_cast<IUnknown *>(object.get()));
    identity.reset();

    UINT count = 0;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    com_ptr<ITypeInfo> info;
    // There is one type information, so index 0 is the only valid one.
    EXPECT_EQ(dispatch->GetTypeInfo(1, 0, info.put()), DISP_E_BADINDEX);
    ASSERT_EQ(dispatch->GetTypeInfo(0, 0, info.put()), S_OK);
    BSTR name = nullptr;
    // MEMBERID_NIL asks about the type itself; a number asks about a member, and this type has
    // none.
    ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::u16string(name), u"LineGraphic");
    SysFreeString(name);
    EXPECT_EQ(info->GetDocumentation(3, &name, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);

    // GetIDsOfNames takes pointers to writable text, so the name is an array and not a literal.
    OLECHAR member[] = u"Length";
    LPOLESTR members[] = {member};
    DISPID id = 0;
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, members, 1, 0, &id), DISP_E_UNKNOWNNAME);
    // The id started at 0, so this shows that a failed lookup writes DISPID_UNKNOWN rather than
    // leaving the variable alone.
    EXPECT_EQ(id, DISPID_UNKNOWN);
    EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    // Everything obtained through the type library is let go before the library itself is
    // released.
    info.reset();
    dispatch.reset();
    dispatcher.reset();

    EXPECT_EQ(ZAutoReleaseTypeLib(module()), S_OK);
    // Releasing the library undoes the registration: the same request that succeeded above fails
    // as it did at the start.
    EXPECT_EQ(ZAutoMakeDispatcher(object.get(), dispatch_iid, nullptr, 0, dispatcher.put()), TYPE_E_ELEMENTNOTFOUND);
}

// ---- Invoke over a member table ----

namespace {

// {9A1B2C3D-0000-4000-8000-000000000004}
constexpr GUID table_libid{0x9a1b2c3d, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x04}};
// {9A1B2C3D-0000-4000-8000-000000000005}
constexpr IID table_iid{0x9a1b2c3d, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x05}};

// The own interface of a scripted object: what each member was given is recorded.
struct IScripted : IUnknown {
    virtual HRESULT get_Count(LONG *count) = 0;
    virtual HRESULT get_Name(BSTR *name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    // A trailing out parameter such as scaled is not passed by the script; its value becomes the
    // result of Invoke.
    virtual HRESULT Scale(double factor, SHORT times, float *scaled) = 0;
    // VARIANT parameters taken by value are the ones a script may leave out.
    virtual HRESULT Pick(VARIANT which, VARIANT flag, IDispatch **picked) = 0;
    virtual HRESULT Sum(SAFEARRAY *values, LONG *sum) = 0;
    virtual HRESULT Fail() = 0;
    // Writes the outs of corner index; nothing for a negative index, only x for 0.
    virtual HRESULT Corner(LONG index, double *x, float *y, SHORT *flag, BSTR *label) = 0;
    virtual HRESULT Rename(BSTR *first, BSTR *second) = 0;

  protected:
    // Protected, so that nobody can delete an object through this interface; its life ends through
    // Release.
    ~IScripted() = default;
};

class scripted final : public com_object<IScripted> {
  public:
    HRESULT get_Count(LONG *count) override {
        *count = 7;
        return S_OK;
    }
    HRESULT get_Name(BSTR *out) override {
        *out = SysAllocString(name.c_str());
        return S_FALSE; // passed on unchanged
    }
    HRESULT put_Name(BSTR text) override {
        // Takes the length stored with the BSTR, so the text is not cut at an embedded null.
        name.assign(text, SysStringLen(text));
        return S_OK;
    }
    HRESULT Scale(double factor, SHORT times, float *scaled) override {
        *scaled = static_cast<float>(factor * times);
        return S_OK;
    }
    HRESULT Pick(VARIANT which, VARIANT flag, IDispatch **picked) override {
        which_vt = which.vt;
        flag_vt = flag.vt;
        // scode shares its storage with the other values, so it means something only when the type
        // is VT_ERROR.
        flag_code = flag.vt == VT_ERROR ? flag.scode : 0;
        *picked = picks;
        // The caller receives a reference of its own, which it drops by clearing the result. A
        // null picks is a valid answer and needs none.
        if (picks)
            picks->AddRef();
        return S_OK;
    }
    // Answers the number of elements, not their total: a vector of three gives 3. A missing array
    // gives -1, which keeps it apart from an empty one with 0.
    HRESULT Sum(SAFEARRAY *values, LONG *sum) override {
        *sum = values ? static_cast<LONG>(values->rgsabound[0].cElements) : -1;
        return S_OK;
    }
    HRESULT Fail() override { return E_ACCESSDENIED; }
    HRESULT Corner(LONG index, double *x, float *y, SHORT *flag, BSTR *label) override {
        // The outs are written in stages so that tests can see which ones arrived: -1 writes none,
        // 0 writes x as 0.0 and then fails, and 2 writes x as 3.0, y as 2.0, the flag and the
        // label.
        if (index < 0)
            return E_INVALIDARG;
        *x = index * 1.5;
        if (index == 0)
            return E_FAIL;
        *y = static_cast<float>(index);
        *flag = 1;
        *label = SysAllocString(u"corner"); // an out: what was there is not freed here
        return S_OK;
    }
    HRESULT Rename(BSTR *first, BSTR *second) override {
        *first = SysAllocString(u"one");
        *second = SysAllocString(u"two");
        return S_OK;
    }

    std::u16string name = u"first";
    VARTYPE which_vt = 0, flag_vt = 0;
    SCODE flag_code = 0;
    // Not counted. The dispatcher put here counts on this very object, so a counted pointer would
    // keep the object alive through itself.
    IDispatch *picks = nullptr;

  private:
    // The cast matters because the result is an untyped pointer: it has to be the address of the
    // IScripted part. IDispatch and the table's identifier are not answered here but by the
    // dispatcher.
    void *com_interface(REFIID iid) override { return iid == IID_IUnknown ? static_cast<IScripted *>(this) : nullptr; }
};

// The numbers are the ids that GetIDsOfNames returns and Invoke expects. Name stands twice under
// id 2, once to get and once to put; the flags given to Invoke choose between them.
const zauto_member scripted_members[] = {
    zauto_get<IScripted, &IScripted::get_Count>(u"Count", 1),
    zauto_get<IScripted, &IScripted::get_Name>(u"Name", 2),
    zauto_put<IScripted, &IScripted::put_Name>(u"Name", 2),
    zauto_method<IScripted, &IScripted::Scale>(u"Scale", 3),
    zauto_method<IScripted, &IScripted::Pick>(u"Pick", 4),
    zauto_method<IScripted, &IScripted::Sum>(u"Sum", 5),
    zauto_method<IScripted, &IScripted::Fail>(u"Fail", 6),
    zauto_method<IScripted, &IScripted::Corner>(u"Corner", 7),
    zauto_method<IScripted, &IScripted::Rename>(u"Rename", 8),
};
const zauto_type scripted_types[] = {{table_iid, u"Scripted", scripted_members, std::size(scripted_members)}};

class Dispatcher : public testing::Test {
  protected:
    // The order is fixed: registering needs the types, and making a dispatcher needs the
    // registered library.
    void SetUp() override {
        zauto_set_types(table_libid, scripted_types, 1);
        ASSERT_EQ(ZAutoRegisterTypeLib(table_libid, 1, 0, module(), 0, 0), S_OK);
        object_ = com_ptr<scripted>::adopt(new scripted);
        // The third argument is the interface the table's members are called on, so it must be an
        // IScripted pointer, the type the table was built with.
        ASSERT_EQ(ZAutoMakeDispatcher(object_.get(), table_iid, static_cast<IScripted *>(object_.get()), 0,
                                      dispatcher_.put()),
                  S_OK);
        ASSERT_EQ(dispatcher_.query(table_iid, &dispatch_), S_OK); // its own identifier answers too
    }
    // The dispatcher goes before the library it was made from. The object is let go afterwards,
    // when the fixture is destroyed.
    void TearDown() override {
        dispatch_.reset();
        dispatcher_.reset();
        ZAutoReleaseTypeLib(module());
    }

    // Looks up one name. A failed lookup is recorded with the name and the test goes on with
    // whatever id was written.
    DISPID id_of(const char16_t *name) {
        std::u16string text(name);
        LPOLESTR names[] = {text.data()};
        DISPID id = 0;
        EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK) << narrow(name);
        return id;
    }
    // Cuts each unit down to a char, which is enough for the ASCII member names shown in failure
    // messages.
    static std::string narrow(const char16_t *text) { return std::string(text, text + std::u16string(text).size()); }

    // Invokes with the arguments in the script's order.
    HRESULT invoke(DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT *result, UINT *bad = nullptr) {
        // Automation passes arguments last first. The vector is the callee's own copy, so the
        // caller's order stays as it was, but the copied VARIANTs still share their strings and
        // arrays with the caller, who has to clear them.
        std::reverse(args.begin(), args.end());
        DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        return dispatch_->Invoke(id, IID_NULL, 0, flags, &params, result, nullptr, bad);
    }
    static VARIANT i4(LONG v) {
        VARIANT x{};
        x.vt = VT_I4;
        x.lVal = v;
        return x;
    }
    template <class T>
    static VARIANT ref(VARTYPE vt, T *variable) {
        // Nothing checks that the type code fits the variable; the caller must pair them, such as
        // VT_R8 with a double. The VARIANT only points at the variable, which has to outlive the
        // call.
        VARIANT x{};
        x.vt = VT_BYREF | vt;
        x.byref = variable;
        return x;
    }
    static VARIANT text(const char16_t *t) {
        VARIANT x{};
        x.vt = VT_BSTR;
        // The string is newly allocated, so whoever receives the VARIANT must clear it.
        x.bstrVal = SysAllocString(t);
        return x;
    }

    // Members are destroyed in reverse order, so if SetUp or TearDown leaves them set, the two
    // dispatcher pointers still go before the object.
    com_ptr<scripted> object_;
    com_ptr<IUnknown> dispatcher_;
    com_ptr<IDispatch> dispatch_;
};

} // namespace

TEST_F(Dispatcher, NamesAndTypeInformationComeFromTheTable) {
    EXPECT_EQ(id_of(u"count"), 1); // names ignore case
    EXPECT_EQ(id_of(u"NAME"), 2);
    std::u16string unknown = u"Length";
    LPOLESTR names[] = {unknown.data()};
    DISPID id = 0;
    EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
    com_ptr<ITypeInfo> info;
    ASSERT_EQ(dispatch_->GetTypeInfo(0, 0, info.put()), S_OK);
    BSTR name = nullptr;
    ASSERT_EQ(info->GetDocumentation(3, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::u16string(name), u"Scale");
    SysFreeString(name);
    // The table's ids run from 1 to 8.
    EXPECT_EQ(info->GetDocumentation(9, &name, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);
}

TEST_F(Dispatcher, GetsAndPutsPassTheMembersAnswers) {
    VARIANT result;
    ASSERT_EQ(invoke(1, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 7);

    VARIANT value = text(u"second");
    // A property put passes the new value as an argument named DISPID_PROPERTYPUT. The invoke
    // helper sends no named arguments, so the parameters are built by hand here.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &put, 1, 1};
    EXPECT_EQ(dispatch_->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr), S_OK);
    // The member only read the text; the argument still belongs to the caller.
    VariantClear(&value);
    EXPECT_EQ(object_->name, u"second");
    // Scripts often cannot tell a call from a property read and set both flags; the getter must be
    // found all the same. S_FALSE is a success code, so the result is filled in as well.
    ASSERT_EQ(invoke(2, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &result), S_FALSE);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(result.bstrVal), u"second");
    VariantClear(&result);
    // Without a result the member's BSTR is freed (the sanitizers see a leak otherwise).
    EXPECT_EQ(invoke(2, DISPATCH_PROPERTYGET, {}, nullptr), S_FALSE);
    EXPECT_EQ(invoke(6, DISPATCH_METHOD, {}, &result), E_ACCESSDENIED);
    // A failed call leaves the result empty instead of keeping what an earlier call put there.
    EXPECT_EQ(result.vt, VT_EMPTY);
    // Members are found by id and kind together: id 1 exists, but only as a getter.
    EXPECT_EQ(invoke(1, DISPATCH_PROPERTYPUT, {i4(1)}, nullptr), DISP_E_MEMBERNOTFOUND); // no put
    EXPECT_EQ(invoke(42, DISPATCH_METHOD, {}, nullptr), DISP_E_MEMBERNOTFOUND);
}

TEST_F(Dispatcher, ArgumentsAreConvertedToTheParameterTypes) {
    VARIANT result;
    VARIANT factor = text(u"2.5");
    // The text becomes the double 2.5 and the long becomes the SHORT 4, so the member computes 10.
    // The result is VT_R4 because scaled points to a float.
    ASSERT_EQ(invoke(3, DISPATCH_METHOD, {factor, i4(4)}, &result), S_OK);
    VariantClear(&factor);
    EXPECT_EQ(result.vt, VT_R4);
    EXPECT_EQ(result.fltVal, 10.0f);

    struct refused_case {
        const char *what;
        std::vector<VARIANT> args;
        HRESULT answer;
        UINT bad;
    };
    VARIANT word = text(u"many");
    VARIANT array{};
    array.vt = VT_ARRAY | VT_R8;
    array.parray = SafeArrayCreateVector(VT_R8, 0, 3);
    // The index of a bad argument counts in the reversed order in which arguments are passed. With
    // two arguments the second one is 0 and the first one is 1. A wrong number of arguments points
    // at no single one, so the 99 set before the call stays.
    const refused_case refused[] = {
        {"text that is no number", {i4(1), word}, DISP_E_TYPEMISMATCH, 0},
        {"an array for a number", {array, i4(1)}, DISP_E_TYPEMISMATCH, 1},
        {"one argument too few", {i4(1)}, DISP_E_BADPARAMCOUNT, 99},
        {"one argument too many", {i4(1), i4(1), i4(1)}, DISP_E_BADPARAMCOUNT, 99},
    };
    for (const refused_case &c : refused) {
        UINT bad = 99;
        // Each call gets shallow copies of the arguments, so the text and the array are cleared
        // only once, after their last use.
        EXPECT_EQ(invoke(3, DISPATCH_METHOD, c.args, &result, &bad), c.answer) << c.what;
        EXPECT_EQ(bad, c.bad) << c.what;
    }
    ASSERT_EQ(invoke(5, DISPATCH_METHOD, {array}, &result), S_OK);
    EXPECT_EQ(result.lVal, 3);
    VariantClear(&array);
    // An empty VARIANT is accepted for an array and arrives as a null pointer, hence the -1.
    VARIANT empty{};
    ASSERT_EQ(invoke(5, DISPATCH_METHOD, {empty}, &result), S_OK);
    EXPECT_EQ(result.lVal, -1);
    VariantClear(&word);

    // An ordinary named argument, unlike the one of a property put, is refused. There is also one
    // argument too few for Scale, but the named one is what gets reported.
    DISPID named = 0;
    VARIANT one = i4(1);
    DISPPARAMS params{&one, &named, 1, 1};
    EXPECT_EQ(dispatch_->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr),
              DISP_E_NONAMEDARGS);
}

TEST_F(Dispatcher, AnOptionalVariantLeftOutIsAnAbsentArgument) {
    object_->picks = dispatch_.get();
    VARIANT result;
    // One argument for two parameters: the missing flag is filled in as VT_ERROR with
    // DISP_E_PARAMNOTFOUND, the usual mark of an argument left out.
    ASSERT_EQ(invoke(4, DISPATCH_METHOD, {i4(2)}, &result), S_OK);
    EXPECT_EQ(object_->which_vt, VT_I4);
    EXPECT_EQ(object_->flag_vt, VT_ERROR);
    EXPECT_EQ(object_->flag_code, DISP_E_PARAMNOTFOUND);
    ASSERT_EQ(result.vt, VT_DISPATCH);
    EXPECT_EQ(result.pdispVal, dispatch_.get());
    // Drops the reference that Pick added for its caller.
    VariantClear(&result);
    EXPECT_EQ(invoke(4, DISPATCH_METHOD, {}, &result), S_OK); // both may be left out
    EXPECT_EQ(object_->which_vt, VT_ERROR);
    VariantClear(&result);
    object_->picks = nullptr;
}

// ---- by-reference arguments ----

TEST_F(Dispatcher, ByReferenceVariablesReceiveTheOuts) {
    double x = -1;
    float y = -1;
    // VARIANT_BOOL is a 16-bit integer like the member's SHORT, so such a variable is accepted for
    // it. The value is passed through as it is and not turned into VARIANT_TRUE, which is -1.
    VARIANT_BOOL flag = 0;
    BSTR label = SysAllocString(u"old"); // freed when the member replaces it
    VARIANT result;
    ASSERT_EQ(invoke(7, DISPATCH_METHOD,
                     {i4(2), ref(VT_R8, &x), ref(VT_R4, &y), ref(VT_BOOL, &flag), ref(VT_BSTR, &label)}, &result),
              S_OK);
    EXPECT_EQ(result.vt, VT_EMPTY); // every out went to a variable
    EXPECT_EQ(x, 3.0);
    EXPECT_EQ(y, 2.0f);
    EXPECT_EQ(flag, 1); // yes is 1, as the members write it
    EXPECT_EQ(std::u16string(label), u"corner");

    // Without a variable for the last one, it is the result.
    ASSERT_EQ(invoke(7, DISPATCH_METHOD, {i4(4), ref(VT_R8, &x), ref(VT_R4, &y), ref(VT_I2, &flag)}, &result), S_OK);
    // The member was called with 4, and 4 * 1.5 is 6.
    EXPECT_EQ(x, 6.0);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(result.bstrVal), u"corner");
    VariantClear(&result);
    EXPECT_EQ(std::u16string(label), u"corner"); // not the result's: untouched
    SysFreeString(label);
}

// The outs are written back whatever the member answers; an out it leaves alone keeps the
// script's value.
TEST_F(Dispatcher, OutsTheMemberLeavesAloneKeepTheScriptsValues) {
    // Each variable starts with a value that Corner would not write for these two indexes, so a
    // stray write back shows.
    double x = -1;
    float y = -1;
    SHORT flag = 5;
    BSTR label = SysAllocString(u"kept");
    std::vector<VARIANT> args = {i4(-1), ref(VT_R8, &x), ref(VT_R4, &y), ref(VT_I2, &flag), ref(VT_BSTR, &label)};
    EXPECT_EQ(invoke(7, DISPATCH_METHOD, args, nullptr), E_INVALIDARG);
    EXPECT_EQ(x, -1.0);
    // Only the index is exchanged; the other entries still point at the same variables. For 0 the
    // member writes x as 0 * 1.5 and then fails.
    args[0] = i4(0);
    EXPECT_EQ(invoke(7, DISPATCH_METHOD, args, nullptr), E_FAIL);
    EXPECT_EQ(x, 0.0); // written before the failure
    EXPECT_EQ(y, -1.0f);
    EXPECT_EQ(flag, 5);
    EXPECT_EQ(std::u16string(label), u"kept");
    SysFreeString(label);
}

// A VARIANT variable takes the out as a value of the parameter's type; one the member leaves
// alone keeps its own type and value.
TEST_F(Dispatcher, VariantVariablesAreConvertedAndWrittenBack) {
    // The old values differ in type from the parameters: a long and a text for the numbers,
    // nothing for the flag. Each must still be convertible, even where the member only writes, so
    // "7" will do for a float.
    VARIANT vx = i4(5), vy = text(u"7"), vflag{}, vlabel = text(u"old");
    std::vector<VARIANT> args = {i4(0), ref(VT_VARIANT, &vx), ref(VT_VARIANT, &vy), ref(VT_VARIANT, &vflag),
                                 ref(VT_VARIANT, &vlabel)};
    EXPECT_EQ(invoke(7, DISPATCH_METHOD, args, nullptr), E_FAIL);
    // The long has become a double, the type of the parameter, although the call failed.
    ASSERT_EQ(vx.vt, VT_R8);
    EXPECT_EQ(vx.dblVal, 0.0);
    ASSERT_EQ(vy.vt, VT_BSTR); // untouched: still the text
    EXPECT_EQ(std::u16string(vy.bstrVal), u"7");
    EXPECT_EQ(vflag.vt, VT_EMPTY);
    // With 3 the member writes every out, so the variables left alone before now change their
    // types too. The strings held by vy and vlabel are replaced.
    args[0] = i4(3);
    ASSERT_EQ(invoke(7, DISPATCH_METHOD, args, nullptr), S_OK);
    ASSERT_EQ(vy.vt, VT_R4);
    EXPECT_EQ(vy.fltVal, 3.0f);
    ASSERT_EQ(vflag.vt, VT_I2);
    EXPECT_EQ(vflag.iVal, 1);
    ASSERT_EQ(vlabel.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(vlabel.bstrVal), u"corner");
    VariantClear(&vlabel);
    VariantClear(&vy);
}

TEST_F(Dispatcher, ByReferenceArgumentsOfAnotherTypeAreRefused) {
    double x = 0;
    float y = 0;
    SHORT flag = 0;
    LONG wrong = 0;
    BSTR label = nullptr;
    // Unlike the "7" in the test before, this text cannot be turned into a float, so the VARIANT
    // variable holding it is refused.
    VARIANT word = text(u"many");
    struct refused_case {
        const char *what;
        std::vector<VARIANT> args;
        UINT bad;
    };
    // The indexes again count from the last argument: with four arguments the variable for x is 2,
    // the one for y is 1 and the one for the flag is 0. In the last case the label is given too,
    // so it takes index 0.
    const refused_case refused[] = {
        {"a long for a double", {i4(1), ref(VT_I4, &wrong), ref(VT_R4, &y), ref(VT_I2, &flag)}, 2},
        {"a value for a variable", {i4(1), ref(VT_R8, &x), i4(3), ref(VT_I2, &flag)}, 1},
        {"text that is no number", {i4(1), ref(VT_R8, &x), ref(VT_VARIANT, &word), ref(VT_I2, &flag)}, 1},
        {"a variable without an address", {i4(1), ref(VT_R8, &x), ref(VT_R4, &y), ref<SHORT>(VT_I2, nullptr)}, 0},
        {"a double variable for the text",
         {i4(1), ref(VT_R8, &x), ref(VT_R4, &y), ref(VT_I2, &flag), ref(VT_R8, &x)},
         0},
    };
    for (const refused_case &c : refused) {
        UINT bad = 99;
        VARIANT result;
        EXPECT_EQ(invoke(7, DISPATCH_METHOD, c.args, &result, &bad), DISP_E_TYPEMISMATCH) << c.what;
        EXPECT_EQ(bad, c.bad) << c.what;
    }
    // Corner called with 1 would have stored 1.5 here. All arguments are checked before the member
    // runs, so one bad argument prevents the whole call.
    EXPECT_EQ(x, 0.0); // nothing was called
    VariantClear(&word);
    SysFreeString(label);
}

// Two outs into one variable: the later one stays, the earlier one and the old value are freed
// once each (the sanitizers watch).
TEST_F(Dispatcher, OutsIntoOneVariableFreeWhatTheyReplace) {
    BSTR name = SysAllocString(u"old");
    // The outs are written back in the order of the parameters, so "two" lands last and stays.
    ASSERT_EQ(invoke(8, DISPATCH_METHOD, {ref(VT_BSTR, &name), ref(VT_BSTR, &name)}, nullptr), S_OK);
    EXPECT_EQ(std::u16string(name), u"two");
    SysFreeString(name);
}
