// The automation dispatch library: type libraries and dispatchers aggregated into objects.
#include "platform/framework/automate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// {9A1B2C3D-0000-4000-8000-000000000001}
constexpr GUID libid{0x9a1b2c3d, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
// {9A1B2C3D-0000-4000-8000-000000000002}
constexpr IID dispatch_iid{0x9a1b2c3d, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};
constexpr IID unknown_iid{0x9a1b2c3d, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x03}};

const zauto_type_name names[] = {{dispatch_iid, u"LineGraphic"}};

HINSTANCE module() { return win32_module_of(reinterpret_cast<const void *>(&module)); }

class host final : public com_object<IUnknown> {
  private:
    void *com_interface(REFIID iid) override { return iid == IID_IUnknown ? this : nullptr; }
};

} // namespace

TEST(Automate, DispatchersDescribeTheirTypeAndCountOnTheirObject) {
    com_ptr<host> object = com_ptr<host>::adopt(new host);
    com_ptr<IUnknown> dispatcher;
    EXPECT_EQ(ZAutoMakeDispatcher(object.get(), dispatch_iid, nullptr, 0, dispatcher.put()), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(ZAutoRegisterTypeLib(libid, 1, 0, module(), 0, 0), TYPE_E_LIBNOTREGISTERED); // no names yet
    zauto_set_type_names(libid, names, 1);
    EXPECT_EQ(ZAutoRegisterTypeLib(libid, 2, 0, module(), 0, 0), TYPE_E_LIBNOTREGISTERED);
    ASSERT_EQ(ZAutoRegisterTypeLib(libid, 1, 0, module(), 0, 0), S_OK);
    EXPECT_EQ(ZAutoMakeDispatcher(object.get(), unknown_iid, nullptr, 0, dispatcher.put()), TYPE_E_ELEMENTNOTFOUND);
    ASSERT_EQ(ZAutoMakeDispatcher(object.get(), dispatch_iid, nullptr, 0, dispatcher.put()), S_OK);

    com_ptr<IDispatch> dispatch;
    ASSERT_EQ(dispatcher.query(IID_IDispatch, &dispatch), S_OK);
    ULONG refs = object->AddRef();
    EXPECT_EQ(dispatch->AddRef(), refs + 1); // counted on the object
    dispatch->Release();
    object->Release();
    com_ptr<IUnknown> identity;
    ASSERT_EQ(dispatch.query(IID_IUnknown, &identity), S_OK);
    EXPECT_EQ(identity.get(), static_cast<IUnknown *>(object.get()));
    identity.reset();

    UINT count = 0;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    com_ptr<ITypeInfo> info;
    EXPECT_EQ(dispatch->GetTypeInfo(1, 0, info.put()), DISP_E_BADINDEX);
    ASSERT_EQ(dispatch->GetTypeInfo(0, 0, info.put()), S_OK);
    BSTR name = nullptr;
    ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::u16string(name), u"LineGraphic");
    SysFreeString(name);
    EXPECT_EQ(info->GetDocumentation(3, &name, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);

    OLECHAR member[] = u"Length";
    LPOLESTR members[] = {member};
    DISPID id = 0;
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, members, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
    EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    info.reset();
    dispatch.reset();
    dispatcher.reset();

    EXPECT_EQ(ZAutoReleaseTypeLib(module()), S_OK);
    EXPECT_EQ(ZAutoMakeDispatcher(object.get(), dispatch_iid, nullptr, 0, dispatcher.put()), TYPE_E_ELEMENTNOTFOUND);
}
