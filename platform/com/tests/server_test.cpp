// Class factories, module counters, aggregation and creation by class identifier, over a small
// test server loaded through a registry of the test's own.
#include "platform/com/comserver.h"
#include "platform/com/tests/test_server.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class Server : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // One registry per process, in a directory of its own: CTest runs the cases side by side.
        dir_ = new test_dir("com_server_test-");
        setenv("OMBRIX_REGISTRY", dir_->file("registry.reg").c_str(), 1);
        ASSERT_EQ(com_register_server(CLSID_TestValue, COM_TEST_SERVER), S_OK);
        ASSERT_EQ(com_register_server(CLSID_TestMissing, COM_TEST_SERVER), S_OK);
    }
    static void TearDownTestSuite() {
        unsetenv("OMBRIX_REGISTRY");
        delete dir_;
    }
    static HMODULE server() {
        std::string path;
        EXPECT_EQ(com_server_library(CLSID_TestValue, &path), S_OK);
        return LoadLibraryA(path.c_str()); // already loaded: the same module
    }
    template <class F>
    static F entry(const char *name) {
        return reinterpret_cast<F>(GetProcAddress(server(), name));
    }
    static LONG objects() { return entry<TestServerObjectsFn>("TestServerObjects")(); }
    static HRESULT can_unload() { return entry<HRESULT (*)()>("DllCanUnloadNow")(); }

    static test_dir *dir_;
};

test_dir *Server::dir_ = nullptr;

// An outer object that aggregates a test value: it holds the inner unknown and answers
// ITestValue through it.
class outer final : public com_object<IUnknown> {
  public:
    HRESULT make() {
        return CoCreateInstance(CLSID_TestValue, this, CLSCTX_INPROC_SERVER, IID_IUnknown, inner.put_void());
    }
    com_ptr<IUnknown> inner;
    int asked = 0;

  private:
    void *com_interface(REFIID iid) override {
        ++asked;
        if (iid == IID_IUnknown)
            return static_cast<IUnknown *>(this);
        if (iid == IID_ITestValue && inner) {
            void *face = nullptr;
            inner->QueryInterface(iid, &face);
            static_cast<IUnknown *>(face)->Release(); // com_object adds our own reference
            return face;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(Server, ClassesAreCreatedThroughTheRegisteredLibrary) {
    std::string path;
    ASSERT_EQ(com_server_library(CLSID_TestValue, &path), S_OK);
    EXPECT_EQ(path.front(), '/'); // registered absolute
    com_ptr<ITestValue> value;
    ASSERT_EQ(CoCreateInstance(CLSID_TestValue, nullptr, CLSCTX_INPROC_SERVER, IID_ITestValue, value.put_void()), S_OK);
    EXPECT_EQ(objects(), 1);
    EXPECT_EQ(value->SetValue(42), S_OK);
    LONG n = 0;
    EXPECT_EQ(value->GetValue(&n), S_OK);
    EXPECT_EQ(n, 42);
    EXPECT_EQ(can_unload(), S_FALSE);
    value.reset();
    EXPECT_EQ(objects(), 0);
    EXPECT_EQ(can_unload(), S_OK);
}

TEST_F(Server, CreationFailuresSayWhy) {
    // {00000000-0000-0000-0000-000000000001}
    constexpr CLSID unknown{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    constexpr CLSID no_library{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
    constexpr CLSID no_entry{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};
    ASSERT_EQ(com_register_server(no_library, "/no/such/server.so"), S_OK);
    ASSERT_EQ(com_register_server(no_entry, "libm.so.6"), S_OK);
    void *out = reinterpret_cast<void *>(1);
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CoCreateInstance(no_library, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out), CO_E_DLLNOTFOUND);
    EXPECT_EQ(CoCreateInstance(no_entry, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out), CO_E_ERRORINDLL);
    EXPECT_EQ(CoCreateInstance(CLSID_TestValue, nullptr, 0x4 /* local server */, IID_IUnknown, &out),
              REGDB_E_CLASSNOTREG);
    // Registered to the server, but not one of its classes.
    EXPECT_EQ(CoCreateInstance(CLSID_TestMissing, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(com_register_server(unknown, ""), E_INVALIDARG);
    std::string path = "x";
    EXPECT_EQ(com_server_library(unknown, &path), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(path, "");
}

TEST_F(Server, FactoriesAreNewEachTimeAndAnswerOnlyTheirInterfaces) {
    com_ptr<IClassFactory> a, b;
    ASSERT_EQ(CoGetClassObject(CLSID_TestValue, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, a.put_void()), S_OK);
    ASSERT_EQ(CoGetClassObject(CLSID_TestValue, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, b.put_void()), S_OK);
    EXPECT_NE(a.get(), b.get());
    void *out = reinterpret_cast<void *>(1);
    EXPECT_EQ(CoGetClassObject(CLSID_TestValue, CLSCTX_INPROC_SERVER, nullptr, IID_ITestValue, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(a->QueryInterface(IID_ITestValue, &out), E_NOINTERFACE);
    com_ptr<IUnknown> same;
    ASSERT_EQ(a.query(IID_IUnknown, &same), S_OK);
    EXPECT_EQ(same.get(), static_cast<IUnknown *>(a.get()));
    same.reset();
    EXPECT_EQ(a->Release(), 0u); // its one reference: gone
    a.detach();
    EXPECT_EQ(objects(), 0); // factories are no objects
}

TEST_F(Server, LocksKeepTheServerLoaded) {
    com_ptr<IClassFactory> f;
    ASSERT_EQ(CoGetClassObject(CLSID_TestValue, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, f.put_void()), S_OK);
    EXPECT_EQ(f->LockServer(FALSE), E_UNEXPECTED); // holds no lock
    EXPECT_EQ(can_unload(), S_OK);
    EXPECT_EQ(f->LockServer(TRUE), S_OK);
    EXPECT_EQ(can_unload(), S_FALSE);
    EXPECT_EQ(f->LockServer(FALSE), S_OK);
    EXPECT_EQ(can_unload(), S_OK);
    EXPECT_EQ(f->LockServer(FALSE), E_UNEXPECTED);
}

TEST_F(Server, AnAggregatedObjectAnswersForItsOuterObject) {
    com_ptr<IClassFactory> f;
    ASSERT_EQ(CoGetClassObject(CLSID_TestValue, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, f.put_void()), S_OK);
    com_ptr<outer> host = com_ptr<outer>::adopt(new outer);
    void *out = reinterpret_cast<void *>(1);
    EXPECT_EQ(f->CreateInstance(host.get(), IID_ITestValue, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(objects(), 0); // nothing made
    ASSERT_EQ(host->make(), S_OK);
    EXPECT_EQ(objects(), 1);

    com_ptr<ITestValue> value;
    ASSERT_EQ(host.query(IID_ITestValue, &value), S_OK);
    com_ptr<IUnknown> identity;
    ASSERT_EQ(value.query(IID_IUnknown, &identity), S_OK); // the part asks the outer object
    EXPECT_EQ(identity.get(), static_cast<IUnknown *>(host.get()));
    EXPECT_NE(identity.get(), host->inner.get());
    // References on the part count on the outer object.
    ULONG outer_refs = host->AddRef();
    value->AddRef();
    EXPECT_EQ(host->Release(), outer_refs);
    value->Release();
    identity.reset();
    value.reset();
    host->inner.reset();
    EXPECT_EQ(objects(), 0);
}
