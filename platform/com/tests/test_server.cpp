// A small in-process server for the tests of class factories, aggregation and creation by
// class identifier: one aggregatable class holding a number.
#include "platform/com/comserver.h"
#include "platform/com/tests/test_server.h"

namespace {

com_module_counters &counters() {
    static com_module_counters module;
    return module;
}

class test_value final : public IUnknown {
  public:
    static test_value *create(IUnknown *outer) { return new (std::nothrow) test_value(outer); }
    static com_module_counters &module_counters() { return counters(); }
    IUnknown *inner() { return this; }
    HRESULT post_create() { return S_OK; }

    HRESULT QueryInterface(REFIID iid, void **out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown)
            *out = static_cast<IUnknown *>(this);
        else if (iid == IID_ITestValue)
            *out = static_cast<ITestValue *>(&value_);
        else
            return E_NOINTERFACE;
        static_cast<IUnknown *>(*out)->AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override {
        if (refs_ == 1) {
            delete this;
            return 0;
        }
        return static_cast<ULONG>(--refs_);
    }

  private:
    explicit test_value(IUnknown *outer) : controlling_(outer ? outer : this), value_(&controlling_, this) {
        ++counters().objects;
    }
    ~test_value() { --counters().objects; }

    struct value_part final : com_delegating_part<ITestValue> {
        value_part(IUnknown *const *controlling, test_value *object)
            : com_delegating_part(controlling), object_(object) {}
        HRESULT GetValue(LONG *value) override {
            if (!value)
                return E_POINTER;
            *value = object_->number_;
            return S_OK;
        }
        HRESULT SetValue(LONG value) override {
            object_->number_ = value;
            return S_OK;
        }
        test_value *object_;
    };

    IUnknown *controlling_;
    value_part value_;
    LONG refs_ = 0;
    LONG number_ = 0;
};

constexpr com_class_entry classes[] = {{CLSID_TestValue, com_factory_of<test_value>}};

} // namespace

COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void **out) {
    return com_get_class_object(classes, clsid, iid, out);
}

COM_EXPORT HRESULT DllCanUnloadNow() { return com_can_unload(counters()); }

COM_EXPORT LONG TestServerObjects() { return counters().objects; }
