// ZScriptBinding created through the build tree's registry: what it hands the scripting
// runtime stand-in at creation, in its ten operations and at its end.
#include "automation/scriptbind/scriptbind.h"

#include "platform/scriptrt/scriptrt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using DllCanUnloadNowFn = HRESULT (*)();
using DllGetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void **);

// Sets or unsets an environment variable for one test.
class scoped_env {
  public:
    scoped_env(const char *name, const char *value) : name_(name) {
        if (const char *old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~scoped_env() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char *name_;
    std::optional<std::string> old_;
};

class ScriptBinding : public ::testing::Test {
  protected:
    void SetUp() override { scriptrt_clear(); }
    void TearDown() override { scriptrt_clear(); }

    static com_ptr<IZScriptBinding> create() {
        com_ptr<IZScriptBinding> binding;
        EXPECT_EQ(CoCreateInstance(CLSID_ZScriptBinding, nullptr, CLSCTX_INPROC_SERVER, IID_IZScriptBinding,
                                   binding.put_void()),
                  S_OK);
        return binding;
    }
    // The instance and context handles, from the log of the creation.
    static std::string handle_in(const std::string &prefix) {
        for (const std::string &line : scriptrt_calls())
            if (line.rfind(prefix, 0) == 0)
                return line.substr(prefix.size());
        return "?";
    }
    // The calls after the creation's.
    static std::vector<std::string> calls_since(std::size_t first) {
        std::vector<std::string> all = scriptrt_calls();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())),
                                        all.end());
    }
    template <class Fn>
    static Fn server_export(const char *name) {
        std::string path;
        EXPECT_EQ(com_server_library(CLSID_ZScriptBinding, &path), S_OK);
        HMODULE module = LoadLibraryA(path.c_str()); // loaded already: one load more, never freed
        return reinterpret_cast<Fn>(GetProcAddress(module, name));
    }
};

} // namespace

TEST_F(ScriptBinding, CreationHandsTheRuntimeAWindowAndTheEnvironmentsPaths) {
    std::string long_path(3000, 'p');
    long_path[0] = '/';
    scoped_env path("PATH", long_path.c_str());
    scoped_env include("include", nullptr);
    scoped_env upper_include("INCLUDE", nullptr);
    com_ptr<IZScriptBinding> binding = create();
    ASSERT_TRUE(binding);
    std::vector<std::string> calls = scriptrt_calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "create_instance");
    std::string instance = calls[1].substr(std::string("open_context ").size());
    EXPECT_EQ(calls[1], "open_context " + instance);
    EXPECT_EQ(calls[2], "set_search_path " + instance + " " + long_path); // whole, from a second read
    EXPECT_TRUE(IsWindow(scriptrt_window(static_cast<SRT_HANDLE>(std::stoul(instance)))));
}

TEST_F(ScriptBinding, AnEmptyIncludeIsNotSetAndAShortOneIs) {
    {
        scoped_env include("include", "");
        scoped_env upper_include("INCLUDE", nullptr);
        com_ptr<IZScriptBinding> binding = create();
        ASSERT_TRUE(binding);
        for (const std::string &line : scriptrt_calls())
            EXPECT_NE(line.rfind("set_include_path", 0), 0u) << line;
    }
    scriptrt_clear();
    scoped_env include("INCLUDE", "/opt/basic/include");
    com_ptr<IZScriptBinding> binding = create();
    std::vector<std::string> calls = scriptrt_calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "set_include_path " + handle_in("open_context ") + " /opt/basic/include");
}

TEST_F(ScriptBinding, RunPassesItsValuesAndAPositiveAnswerComesBack) {
    com_ptr<IZScriptBinding> binding = create();
    ASSERT_TRUE(binding);
    std::string instance = handle_in("open_context ");
    std::size_t start = scriptrt_calls().size();
    int result = -7;
    EXPECT_EQ(binding->Run(1, 2, 3, 4, &result), S_OK);
    EXPECT_EQ(result, -7);
    scriptrt_answer("run", 3);
    EXPECT_EQ(binding->Run(1, 2, 3, 4, &result), E_FAIL);
    EXPECT_EQ(result, 3);
    scriptrt_answer("run", -2);
    result = -7;
    EXPECT_EQ(binding->Run(1, 2, 3, 4, &result), E_FAIL);
    EXPECT_EQ(result, -7);
    scriptrt_answer("run", 5);
    EXPECT_EQ(binding->Run(1, 2, 3, 4, nullptr), E_FAIL);
    // first, second, fourth, the callback (which answers 10), third, 0
    EXPECT_EQ(calls_since(start).front(), "run " + instance + " 1 2 4 callback=10 3 0");
}

TEST_F(ScriptBinding, ContextCommandsGoToTheContext) {
    com_ptr<IZScriptBinding> binding = create();
    ASSERT_TRUE(binding);
    std::size_t start = scriptrt_calls().size();
    EXPECT_EQ(binding->ContextCommand(8, 9), S_OK);
    scriptrt_answer("context_command", 4);
    EXPECT_EQ(binding->ContextCommand(8, 9), E_FAIL);
    std::string context = std::to_string(std::stoul(handle_in("open_context ")) + 1);
    EXPECT_EQ(calls_since(start).front(), "context_command " + context + " 8 9");
}

TEST_F(ScriptBinding, TwoLoadsOfOneModuleShareAReferenceAndUnloadAfterTwoReleases) {
    com_ptr<IZScriptBinding> binding = create();
    ASSERT_TRUE(binding);
    std::string instance = handle_in("open_context ");
    scriptrt_set_module(11, 77, 0);
    scriptrt_set_module(12, 77, 0);
    ZScriptModule *first = nullptr, *second = nullptr;
    ASSERT_EQ(binding->LoadModule(11, &first), S_OK);
    ASSERT_EQ(binding->LoadModule(12, &second), S_OK);
    EXPECT_EQ(first, second);
    int id = 0;
    EXPECT_EQ(binding->FindEntry(first, 0x12345, &id), S_OK);
    EXPECT_EQ(id, 0x2345);
    EXPECT_EQ(binding->CallEntry(first, 5, 99), S_OK);
    std::size_t before = scriptrt_calls().size();
    EXPECT_EQ(binding->ReleaseModule(first), S_OK);
    EXPECT_TRUE(calls_since(before).empty());
    EXPECT_EQ(binding->ReleaseModule(second), S_OK);
    EXPECT_EQ(calls_since(before), std::vector<std::string>{"unload " + instance + " 77"});
    // Released for good: the reference is no longer one.
    EXPECT_EQ(binding->ReleaseModule(first), E_INVALIDARG);
    EXPECT_EQ(binding->FindEntry(first, 1, &id), E_INVALIDARG);
    EXPECT_EQ(binding->CallEntry(first, 1, 1), E_INVALIDARG);
}

TEST_F(ScriptBinding, AReferenceOutlivesTheObjectThatLoadedIt) {
    scriptrt_set_module(21, 88, 0);
    ZScriptModule *module = nullptr;
    {
        com_ptr<IZScriptBinding> loader = create();
        ASSERT_TRUE(loader);
        ASSERT_EQ(loader->LoadModule(21, &module), S_OK);
    }
    scriptrt_clear();
    com_ptr<IZScriptBinding> other = create();
    ASSERT_TRUE(other);
    std::string instance = handle_in("open_context ");
    EXPECT_EQ(other->ReleaseModule(module), S_OK);
    EXPECT_EQ(scriptrt_calls().back(), "unload " + instance + " 88");
}

TEST_F(ScriptBinding, AFailedUnloadKeepsTheModuleListedWithoutACount) {
    com_ptr<IZScriptBinding> binding = create();
    ASSERT_TRUE(binding);
    scriptrt_set_module(31, 99, 0);
    ZScriptModule *module = nullptr;
    ASSERT_EQ(binding->LoadModule(31, &module), S_OK);
    scriptrt_answer("unload", 2);
    EXPECT_EQ(binding->ReleaseModule(module), E_FAIL);
    EXPECT_EQ(binding->ReleaseModule(module), E_INVALIDARG); // it holds no count to give back
    ZScriptModule *again = nullptr;
    ASSERT_EQ(binding->LoadModule(31, &again), S_OK);
    EXPECT_EQ(again, module);
    EXPECT_EQ(binding->ReleaseModule(again), S_OK);
}

TEST_F(ScriptBinding, FailingLoadsAndCallsGiveBackWhatTheyTook) {
    com_ptr<IZScriptBinding> binding = create();
    ASSERT_TRUE(binding);
    std::string instance = handle_in("open_context ");
    std::string context = std::to_string(std::stoul(instance) + 1);

    // The load's result word is a failure: answered, and the module unloaded again.
    scriptrt_set_module(41, 55, static_cast<std::uint32_t>(E_ACCESSDENIED));
    ZScriptModule *module = reinterpret_cast<ZScriptModule *>(1);
    std::size_t start = scriptrt_calls().size();
    EXPECT_EQ(binding->LoadModule(41, &module), E_ACCESSDENIED);
    EXPECT_EQ(module, reinterpret_cast<ZScriptModule *>(1));
    EXPECT_EQ(calls_since(start), (std::vector<std::string>{"load " + instance + " 41", "unload " + instance + " 55"}));

    scriptrt_answer("load", 1);
    EXPECT_EQ(binding->LoadModule(41, &module), E_FAIL);

    // A call in a module: load, find, call, release.
    scriptrt_set_module(42, 66, 0);
    start = scriptrt_calls().size();
    EXPECT_EQ(binding->CallInModule(42, 3, 4), S_OK);
    EXPECT_EQ(calls_since(start),
              (std::vector<std::string>{"load " + instance + " 42", "find_entry " + instance + " 66 3",
                                        "call_entry " + context + " 66 3 4", "unload " + instance + " 66"}));
    start = scriptrt_calls().size();
    scriptrt_answer("find_entry", 1);
    EXPECT_EQ(binding->CallInModule(42, 3, 4), E_FAIL);
    EXPECT_EQ(calls_since(start).back(), "unload " + instance + " 66");
    start = scriptrt_calls().size();
    scriptrt_answer("call_entry", 1);
    EXPECT_EQ(binding->CallInModule(42, 3, 4), E_FAIL);
    EXPECT_EQ(calls_since(start).back(), "unload " + instance + " 66");

    int id = 0;
    start = scriptrt_calls().size();
    EXPECT_EQ(binding->ReleaseModule(reinterpret_cast<ZScriptModule *>(&id)), E_INVALIDARG);
    EXPECT_TRUE(calls_since(start).empty()); // nothing reached the runtime
}

TEST_F(ScriptBinding, DestructionClosesEndsAndDestroysInOrder) {
    com_ptr<IZScriptBinding> binding = create();
    ASSERT_TRUE(binding);
    SRT_HANDLE instance = static_cast<SRT_HANDLE>(std::stoul(handle_in("open_context ")));
    HWND window = scriptrt_window(instance);
    struct watch {
        HWND window;
        std::vector<std::string> seen;
    } w{window, {}};
    scriptrt_set_listener(
        [](const std::string &line, void *context) {
            auto *watched = static_cast<watch *>(context);
            watched->seen.push_back(line + (IsWindow(watched->window) ? " (window)" : ""));
        },
        &w);
    binding.reset();
    EXPECT_EQ(w.seen, (std::vector<std::string>{"close_context " + std::to_string(instance + 1) + " (window)",
                                                "end_instance " + std::to_string(instance) + " (window)"}));
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(ScriptBinding, AFailedCloseStopsTheDestruction) {
    com_ptr<IZScriptBinding> binding = create();
    ASSERT_TRUE(binding);
    SRT_HANDLE instance = static_cast<SRT_HANDLE>(std::stoul(handle_in("open_context ")));
    HWND window = scriptrt_window(instance);
    scriptrt_answer("close_context", 1);
    binding.reset();
    EXPECT_EQ(scriptrt_calls().back(), "close_context " + std::to_string(instance + 1));
    EXPECT_TRUE(IsWindow(window)); // left as the runtime's failure leaves it
    DestroyWindow(window);
}

TEST_F(ScriptBinding, AFailedInitialisationDestroysTheObject) {
    DllCanUnloadNowFn can_unload = server_export<DllCanUnloadNowFn>("DllCanUnloadNow");
    ASSERT_NE(can_unload, nullptr);
    scriptrt_answer("open_context", 1);
    com_ptr<IZScriptBinding> binding;
    EXPECT_EQ(
        CoCreateInstance(CLSID_ZScriptBinding, nullptr, CLSCTX_INPROC_SERVER, IID_IZScriptBinding, binding.put_void()),
        E_FAIL);
    EXPECT_FALSE(binding);
    std::vector<std::string> calls = scriptrt_calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].rfind("end_instance ", 0), 0u);
    EXPECT_EQ(can_unload(), S_OK);
}

TEST_F(ScriptBinding, TheServerCountsItsObjectsAndRefusesAggregation) {
    DllCanUnloadNowFn can_unload = server_export<DllCanUnloadNowFn>("DllCanUnloadNow");
    DllGetClassObjectFn class_object = server_export<DllGetClassObjectFn>("DllGetClassObject");
    ASSERT_TRUE(can_unload && class_object);
    EXPECT_EQ(can_unload(), S_OK);
    {
        com_ptr<IZScriptBinding> binding = create();
        EXPECT_EQ(can_unload(), S_FALSE);
        com_ptr<IUnknown> unknown;
        ASSERT_EQ(binding.query(IID_IUnknown, &unknown), S_OK);
        EXPECT_EQ(static_cast<void *>(unknown.get()), static_cast<void *>(binding.get()));
        void *out = reinterpret_cast<void *>(1);
        EXPECT_EQ(binding->QueryInterface(IID_IClassFactory, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(can_unload(), S_OK);

    com_ptr<IClassFactory> factory;
    void *out = reinterpret_cast<void *>(1);
    EXPECT_EQ(class_object(CLSID_NULL, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(class_object(CLSID_ZScriptBinding, IID_IZScriptBinding, factory.put_void()), E_NOINTERFACE);
    ASSERT_EQ(class_object(CLSID_ZScriptBinding, IID_IClassFactory, factory.put_void()), S_OK);
    com_ptr<IUnknown> inner;
    EXPECT_EQ(factory->CreateInstance(factory.get(), IID_IUnknown, inner.put_void()), CLASS_E_NOAGGREGATION);
    EXPECT_FALSE(inner);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(can_unload(), S_FALSE);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(can_unload(), S_OK);
}
