// The test host of groupkern: it loads the server only through the registry (creation by class
// identifier and its exports bound by name), in a copy of the build tree's registry with the
// test automation server registered for the group automation class; and a fixture with a
// document of the framework stand-in whose master group is a master group engine.
#pragma once

#include "groups/engine/groupkern.h"
#include "groups/engine/tests/testgraphic.h"
#include "platform/framework/owner.h"
#include "platform/framework/persist.h"
#include "platform/framework/relnet.h"

#include <gtest/gtest.h>

#include <vector>

HMODULE groupkern_module();
template <class F>
F groupkern_export(const char *name) {
    return reinterpret_cast<F>(GetProcAddress(groupkern_module(), name));
}
HRESULT can_unload();    // groupkern's DllCanUnloadNow
LONG test_autos_alive(); // the test automation server's live objects

// A new object by class identifier (aggregated into outer when given), or null.
com_ptr<IUnknown> create(REFCLSID clsid, IUnknown *outer = nullptr);

template <class I>
com_ptr<I> query(IUnknown *object, REFIID iid) {
    com_ptr<I> out;
    if (object)
        object->QueryInterface(iid, out.put_void());
    return out;
}

IUnknown *identity(IUnknown *object);

template <class T>
com_ptr<T> made(T *object) {
    return com_ptr<T>::adopt(object);
}

// A transfer of an object's data (IZPersistObject slot 5) into new bytes, or from bytes.
std::vector<BYTE> saved(IUnknown *object, HRESULT *hr = nullptr);
HRESULT load(IUnknown *object, const std::vector<BYTE> &bytes, DWORD extra = 0);
// 32-bit values as 4 little-endian bytes each.
std::vector<BYTE> words(std::initializer_list<DWORD> values);

class Groups : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A test graphic stored in the document under its default owner.
    com_ptr<test_graphic> graphic(std::vector<double> box = {0, 0, 0, 1, 1, 1});
    // A new object of clsid stored in the document under no owner.
    com_ptr<IUnknown> stored(REFCLSID clsid);
    ZObjectId id_of(IUnknown *object);
    LONG id_refs(IUnknown *object) { return zpersist_id_references(manager_.get(), id_of(object)); }
    // The members of an owner in enumeration order.
    std::vector<IUnknown *> members_of(IUnknown *owner);

    com_ptr<IUnknown> document_;
    com_ptr<IZPersistManager> manager_;
    com_ptr<IUnknown> default_owner_;
    com_ptr<IUnknown> master_; // the document's master group
};
