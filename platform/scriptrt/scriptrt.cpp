// The scripting runtime stand-in (scriptrt.h): instances, contexts and modules as values, every
// call logged and its status taken from the scripted answers.
#include "platform/scriptrt/scriptrt.h"

#include <deque>
#include <map>
#include <mutex>

namespace {

struct runtime_state {
    std::mutex mutex;
    SRT_HANDLE next_handle = 1;
    std::map<SRT_HANDLE, HWND> instances;
    std::map<SRT_HANDLE, SRT_HANDLE> contexts; // context to its instance
    std::map<std::string, std::deque<SRT_STATUS>> answers;
    std::map<std::uint32_t, SRT_MODULE_RECORD> modules;
    std::vector<std::string> calls;
    scriptrt_listener listener = nullptr;
    void *listener_context = nullptr;
};

runtime_state &state() {
    static auto *s = new runtime_state; // never destroyed
    return *s;
}

// One call: logs it and answers the scripted status, else fallback. The listener is called
// without the lock held.
class call {
  public:
    call(const char *operation, const std::vector<std::string> &arguments) : operation_(operation) {
        line_ = operation;
        for (const std::string &a : arguments)
            line_ += " " + a;
    }
    // The status: -1 when valid is false, else the scripted one or 0.
    SRT_STATUS answer(bool valid) {
        runtime_state &s = state();
        SRT_STATUS status = 0;
        scriptrt_listener listener;
        void *context;
        {
            std::lock_guard lock(s.mutex);
            s.calls.push_back(line_);
            auto &queue = s.answers[operation_];
            if (!queue.empty()) {
                status = queue.front();
                queue.pop_front();
            }
            listener = s.listener;
            context = s.listener_context;
        }
        if (listener)
            listener(line_, context);
        return valid ? status : SRT_STATUS(-1);
    }

  private:
    std::string operation_;
    std::string line_;
};

std::string number(std::uint32_t value) { return std::to_string(value); }

bool live_instance(SRT_HANDLE instance) {
    std::lock_guard lock(state().mutex);
    return state().instances.count(instance) != 0;
}

bool live_context(SRT_HANDLE context) {
    std::lock_guard lock(state().mutex);
    return state().contexts.count(context) != 0;
}

SRT_HANDLE new_handle() {
    std::lock_guard lock(state().mutex);
    return state().next_handle++;
}

} // namespace

SRT_STATUS SrtCreateInstance(SRT_HANDLE *instance, HWND window) {
    SRT_STATUS status = call("create_instance", {}).answer(instance && window);
    if (status == 0) {
        *instance = new_handle();
        std::lock_guard lock(state().mutex);
        state().instances[*instance] = window;
    }
    return status;
}

SRT_STATUS SrtOpenContext(SRT_HANDLE instance, SRT_HANDLE *context) {
    SRT_STATUS status = call("open_context", {number(instance)}).answer(context && live_instance(instance));
    if (status == 0) {
        *context = new_handle();
        std::lock_guard lock(state().mutex);
        state().contexts[*context] = instance;
    }
    return status;
}

SRT_STATUS SrtSetSearchPath(SRT_HANDLE instance, const char *text) {
    return call("set_search_path", {number(instance), text ? text : "(null)"}).answer(text && live_instance(instance));
}

SRT_STATUS SrtSetIncludePath(SRT_HANDLE instance, const char *text) {
    return call("set_include_path", {number(instance), text ? text : "(null)"}).answer(text && live_instance(instance));
}

SRT_STATUS SrtCloseContext(SRT_HANDLE context) {
    SRT_STATUS status = call("close_context", {number(context)}).answer(live_context(context));
    if (status == 0) {
        std::lock_guard lock(state().mutex);
        state().contexts.erase(context);
    }
    return status;
}

SRT_STATUS SrtEndInstance(SRT_HANDLE instance) {
    SRT_STATUS status = call("end_instance", {number(instance)}).answer(live_instance(instance));
    if (status == 0) {
        std::lock_guard lock(state().mutex);
        state().instances.erase(instance);
    }
    return status;
}

SRT_STATUS SrtRun(SRT_HANDLE instance, std::uint32_t first, std::uint32_t second, std::uint32_t third,
                  SRT_CALLBACK callback, std::uint32_t fourth, std::uint32_t last) {
    std::string called = callback ? number(static_cast<std::uint16_t>(callback(instance, first))) : "none";
    return call("run", {number(instance), number(first), number(second), number(third), "callback=" + called,
                        number(fourth), number(last)})
        .answer(live_instance(instance));
}

SRT_STATUS SrtContextCommand(SRT_HANDLE context, std::uint32_t first, std::uint32_t second) {
    return call("context_command", {number(context), number(first), number(second)}).answer(live_context(context));
}

SRT_STATUS SrtLoadModule(SRT_HANDLE instance, std::uint32_t value, SRT_MODULE_RECORD *record) {
    SRT_STATUS status = call("load", {number(instance), number(value)}).answer(record && live_instance(instance));
    if (status == 0) {
        std::lock_guard lock(state().mutex);
        auto found = state().modules.find(value);
        *record = found != state().modules.end() ? found->second : SRT_MODULE_RECORD{value, 0};
    }
    return status;
}

SRT_STATUS SrtUnloadModule(SRT_HANDLE instance, std::uint32_t module) {
    return call("unload", {number(instance), number(module)}).answer(live_instance(instance));
}

SRT_STATUS SrtFindEntry(SRT_HANDLE instance, std::uint32_t module, std::uint32_t entry, std::uint16_t *id) {
    SRT_STATUS status =
        call("find_entry", {number(instance), number(module), number(entry)}).answer(id && live_instance(instance));
    if (status == 0)
        *id = static_cast<std::uint16_t>(entry);
    return status;
}

SRT_STATUS SrtCallEntry(SRT_HANDLE context, std::uint32_t module, std::uint16_t id, std::uint32_t argument) {
    return call("call_entry", {number(context), number(module), number(id), number(argument)})
        .answer(live_context(context));
}

std::vector<std::string> scriptrt_calls() {
    std::lock_guard lock(state().mutex);
    return state().calls;
}

void scriptrt_clear() {
    std::lock_guard lock(state().mutex);
    state().calls.clear();
    state().answers.clear();
    state().modules.clear();
    state().listener = nullptr;
    state().listener_context = nullptr;
}

void scriptrt_answer(const char *operation, SRT_STATUS status) {
    std::lock_guard lock(state().mutex);
    state().answers[operation].push_back(status);
}

void scriptrt_set_module(std::uint32_t value, std::uint32_t module, std::uint32_t result) {
    std::lock_guard lock(state().mutex);
    state().modules[value] = SRT_MODULE_RECORD{module, result};
}

void scriptrt_set_listener(scriptrt_listener listener, void *context) {
    std::lock_guard lock(state().mutex);
    state().listener = listener;
    state().listener_context = context;
}

HWND scriptrt_window(SRT_HANDLE instance) {
    std::lock_guard lock(state().mutex);
    auto found = state().instances.find(instance);
    return found != state().instances.end() ? found->second : nullptr;
}
