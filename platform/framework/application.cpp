// The running application of the framework stand-in: objcore's application object, its active
// view, its selection, the document opener, and the settings by which tests and the
// environment decide what runs.
#include "platform/framework/document.h"
#include "platform/framework/internal.h"
#include "platform/framework/objcore.h"
#include "platform/framework/vtd.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// Tells the caller why its call fails, as COM servers do: the thread's error object gets the
// text (the real application shows it in a message box). The loader's messages are UTF-8
// whatever the file's name and text hold, so none is lost here.
void report_failure(const std::string &message) {
    std::u16string text;
    com_ptr<ICreateErrorInfo> create;
    com_ptr<IErrorInfo> info;
    if (!ole_widen(message.data(), message.size(), &text) || FAILED(CreateErrorInfo(create.put())) ||
        FAILED(create->SetSource(const_cast<LPOLESTR>(u"vtd"))) || FAILED(create->SetDescription(text.data())) ||
        FAILED(create.query(IID_IErrorInfo, &info)))
        return;
    SetErrorInfo(0, info.get());
}

class application final : public zfw_plain_dispatch<com_object<IZApplication, IDispatch>> {
  public:
    // The document opener, a part of the application.
    class opener final : public com_part<IZDocumentOpener> {
      public:
        opener(IUnknown *owner, application &app) : com_part(owner), app_(app) {}
        HRESULT OpenDocument(BSTR path, IUnknown **document) override { return app_.open(path, document); }

      private:
        void *com_interface(REFIID iid) override {
            return iid == IID_IUnknown || iid == IID_IZDocumentOpener ? static_cast<IZDocumentOpener *>(this) : nullptr;
        }
        application &app_;
    };

    // The selection, a part of the application.
    class selection final : public com_part<IZSelectSet> {
      public:
        explicit selection(IUnknown *owner) : com_part(owner) {}
        HRESULT AddObject(IUnknown *object) override {
            IUnknown *id = identity_of(object);
            if (!id)
                return E_POINTER;
            auto held = std::find_if(selected_.begin(), selected_.end(),
                                     [&](const com_ptr<IUnknown> &s) { return s.get() == id; });
            if (held != selected_.end())
                return S_FALSE;
            selected_.emplace_back(id);
            return S_OK;
        }
        HRESULT Clear() override {
            selected_.clear();
            return S_OK;
        }
        // The enumerator keeps its own references, so a Clear meanwhile frees nothing it
        // still hands out.
        HRESULT EnumObjects(IEnumUnknown **out) override {
            auto snapshot = com_ptr<held_objects>::adopt(new held_objects(selected_));
            return com_enum_unknown_create(snapshot->list, snapshot.get(), out);
        }
        HRESULT GetCount(LONG *count) override {
            if (!count)
                return E_POINTER;
            *count = static_cast<LONG>(selected_.size());
            return S_OK;
        }

      private:
        struct held_objects final : com_object<IUnknown> {
            explicit held_objects(const std::vector<com_ptr<IUnknown>> &objects) : kept(objects) {
                auto ids = std::make_shared<std::vector<IUnknown *>>();
                for (const com_ptr<IUnknown> &o : kept)
                    ids->push_back(o.get());
                list = std::move(ids);
            }
            void *com_interface(REFIID iid) override { return iid == IID_IUnknown ? this : nullptr; }
            std::vector<com_ptr<IUnknown>> kept;
            com_unknown_list list;
        };
        void *com_interface(REFIID iid) override {
            return iid == IID_IUnknown || iid == IID_IZSelectSet ? static_cast<IZSelectSet *>(this) : nullptr;
        }
        std::vector<com_ptr<IUnknown>> selected_;
    };

    application()
        : opener_(static_cast<IZApplication *>(this), *this), selection_(static_cast<IZApplication *>(this)) {}

    // Starts with document open (null: none); failure and its message are what
    // GetActiveDocument answers while no document is open.
    void start(IUnknown *document, HRESULT failure, std::string message = {}) {
        active_ = com_ptr<IUnknown>(document);
        failure_ = failure;
        failure_message_ = std::move(message);
    }

    HRESULT GetActiveDocument(IUnknown **document) override {
        if (!document)
            return E_POINTER;
        *document = nullptr;
        if (!active_) {
            if (!failure_message_.empty())
                report_failure(failure_message_);
            return failure_;
        }
        *document = com_ptr<IUnknown>(active_).detach();
        return S_OK;
    }

    HRESULT GetActiveView(IUnknown **view) override {
        if (!view)
            return E_POINTER;
        *view = nullptr;
        if (active_view_) {
            *view = com_ptr<IUnknown>(active_view_).detach();
            return S_OK;
        }
        com_ptr<IUnknown> document;
        HRESULT hr = GetActiveDocument(document.put());
        if (FAILED(hr))
            return hr;
        zfw_document *ours = zfw_document_of(document.get());
        if (!ours || ours->views.empty())
            return ZFW_E_NODOCUMENT;
        return ours->views.front()->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(view));
    }

    void set_active_view(IUnknown *view) { active_view_ = com_ptr<IUnknown>(view); }

    HRESULT GetSelectSet(IUnknown **out) override {
        if (!out)
            return E_POINTER;
        return hand_out<IUnknown>(static_cast<IZSelectSet *>(&selection_), out);
    }

    HRESULT GetDocumentOpener(IUnknown **out) override {
        if (!out)
            return E_POINTER;
        opener_.AddRef();
        *out = static_cast<IZDocumentOpener *>(&opener_);
        return S_OK;
    }

    HRESULT BrowseForFile(BSTR *name, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT *answer) override {
        if (!name || !answer)
            return E_POINTER;
        *name = nullptr;
        VariantInit(answer);
        OLECHAR path[260] = {}, title[260] = {};
        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.lpstrFile = path;
        dialog.nMaxFile = 260;
        dialog.lpstrFileTitle = title;
        dialog.nMaxFileTitle = 260;
        dialog.Flags = OFN_FILEMUSTEXIST;
        if (!GetOpenFileNameW(&dialog)) {
            answer->vt = VT_BOOL;
            answer->boolVal = VARIANT_FALSE;
            return S_OK;
        }
        answer->vt = VT_BSTR;
        answer->bstrVal = SysAllocString(path);
        *name = SysAllocString(title);
        return answer->bstrVal && *name ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT open(BSTR path, IUnknown **document) {
        if (document)
            *document = nullptr;
        std::string narrow;
        if (SysStringLen(path) == 0 || !ole_narrow(path, SysStringLen(path), &narrow))
            return E_INVALIDARG;
        com_ptr<IUnknown> opened;
        std::string message;
        HRESULT hr = zfw_load_document(narrow.c_str(), opened.put(), &message);
        if (FAILED(hr)) {
            report_failure(message);
            return hr;
        }
        active_ = opened;
        if (document)
            *document = opened.detach();
        return S_OK;
    }

  private:
    void *com_interface(REFIID iid) override {
        if (iid == IID_IUnknown || iid == IID_IZApplication)
            return static_cast<IZApplication *>(this);
        return iid == IID_IDispatch ? static_cast<IDispatch *>(this) : nullptr;
    }

    opener opener_;
    selection selection_;
    com_ptr<IUnknown> active_;
    com_ptr<IUnknown> active_view_;
    HRESULT failure_ = ZFW_E_NODOCUMENT;
    std::string failure_message_;
};

// What runs, and what decides it. Never destroyed: the application may outlive every static
// object of the program.
struct running_state {
    std::mutex mutex;
    com_ptr<application> running;
    bool setting_given = false; // else VTD_ACTIVE_DOCUMENT decides
    std::string setting;
};

running_state &state() {
    static auto *s = new running_state;
    return *s;
}

// Starts an application with the document at path open; a document that does not load leaves
// the application without one, whose GetActiveDocument tells why. Called with the state locked.
void start_with_file(running_state &s, const std::string &path) {
    com_ptr<IUnknown> document;
    std::string message;
    HRESULT hr = zfw_load_document(path.c_str(), document.put(), &message);
    s.running = com_ptr<application>::adopt(new application);
    s.running->start(document.get(), hr, std::move(message));
}

// Choosing a document in the open-file dialog launches the application that opens it.
void document_chosen(LPCWSTR) {
    running_state &s = state();
    std::lock_guard lock(s.mutex);
    if (!s.running) {
        s.running = com_ptr<application>::adopt(new application);
        s.running->start(nullptr, ZFW_E_NODOCUMENT);
    }
}

[[maybe_unused]] const bool listening = (win32_set_open_file_listener(&document_chosen), true);

} // namespace

void *ZGetApplicationObject(REFIID iid) {
    running_state &s = state();
    std::lock_guard lock(s.mutex);
    if (!s.running) {
        const char *env = std::getenv("VTD_ACTIVE_DOCUMENT");
        std::string path = s.setting_given ? s.setting : env ? env : "";
        if (path.empty())
            return nullptr;
        start_with_file(s, path);
    }
    void *out = nullptr;
    s.running->QueryInterface(iid, &out);
    return out;
}

void zfw_set_active_document(const char *path) {
    running_state &s = state();
    std::lock_guard lock(s.mutex);
    s.running.reset();
    s.setting_given = path != nullptr;
    s.setting = path ? path : "";
}

void zfw_run_application(IUnknown *document) {
    running_state &s = state();
    std::lock_guard lock(s.mutex);
    s.running = com_ptr<application>::adopt(new application);
    s.running->start(document, ZFW_E_NODOCUMENT);
}

void zfw_set_active_view(IUnknown *view) {
    running_state &s = state();
    std::lock_guard lock(s.mutex);
    if (s.running)
        s.running->set_active_view(view);
}

void zfw_reset() {
    zfw_set_active_document(nullptr);
    win32_set_open_file_answer(nullptr);
}
