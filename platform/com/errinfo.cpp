// The error objects of failed calls: CreateErrorInfo, SetErrorInfo and GetErrorInfo (oleauto.h).
#include "platform/com/oleauto.h"

#include <new>
#include <string>

namespace {

// Builds and stores the error details that one call leaves for its caller on the same thread. A
// failing call fills an object through ICreateErrorInfo and passes its IErrorInfo side to
// SetErrorInfo, which parks it in a thread-local slot holding one reference. GetErrorInfo then
// empties that slot, so an error is read once.
class error_info final : public com_object<IErrorInfo, ICreateErrorInfo> {
  public:
    HRESULT GetGUID(GUID *guid) override {
        if (!guid)
            return E_INVALIDARG;
        *guid = guid_;
        return S_OK;
    }
    HRESULT GetSource(BSTR *source) override { return hand_out(source_, source); }
    HRESULT GetDescription(BSTR *description) override { return hand_out(description_, description); }
    HRESULT GetHelpFile(BSTR *file) override { return hand_out(help_file_, file); }
    HRESULT GetHelpContext(DWORD *context) override {
        if (!context)
            return E_INVALIDARG;
        *context = help_context_;
        return S_OK;
    }

    HRESULT SetGUID(REFGUID guid) override {
        guid_ = guid;
        return S_OK;
    }
    HRESULT SetSource(LPOLESTR source) override { return keep(source, &source_); }
    HRESULT SetDescription(LPOLESTR description) override { return keep(description, &description_); }
    HRESULT SetHelpFile(LPOLESTR file) override { return keep(file, &help_file_); }
    HRESULT SetHelpContext(DWORD context) override {
        help_context_ = context;
        return S_OK;
    }

  private:
    void *com_interface(REFIID iid) override {
        // Both bases derive from IUnknown, so IUnknown goes through IErrorInfo every time: COM
        // compares that pointer to tell objects apart.
        if (iid == IID_IUnknown || iid == IID_IErrorInfo)
            return static_cast<IErrorInfo *>(this);
        return iid == IID_ICreateErrorInfo ? static_cast<ICreateErrorInfo *>(this) : nullptr;
    }

    // An empty field gives a zero-length BSTR, not null, so null here means only that memory ran
    // out.
    static HRESULT hand_out(const std::u16string &text, BSTR *out) {
        if (!out)
            return E_INVALIDARG;
        *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    // A null text clears the field. The exception stops here because COM callers expect an
    // HRESULT.
    static HRESULT keep(LPCOLESTR text, std::u16string *field) {
        try {
            field->assign(text ? text : u"", ole_strlen(text));
        } catch (const std::bad_alloc &) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    GUID guid_{};
    std::u16string source_, description_, help_file_;
    DWORD help_context_ = 0;
};

// The thread's error object, released when the thread ends.
struct thread_error {
    IErrorInfo *info = nullptr;
    ~thread_error() {
        if (info)
            info->Release();
    }
};

thread_local thread_error current;

} // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo **out) {
    if (!out)
        return E_INVALIDARG;
    *out = new (std::nothrow) error_info;
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT SetErrorInfo(ULONG, IErrorInfo *info) {
    // AddRef comes before Release: if info is already the current object and the slot holds its
    // last reference, releasing first would destroy it.
    if (info)
        info->AddRef();
    if (current.info)
        current.info->Release();
    current.info = info;
    return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo **out) {
    if (!out)
        return E_INVALIDARG;
    *out = current.info;
    // The slot's reference passes to the caller, hence no AddRef; clearing the slot keeps the
    // thread's end from releasing it again.
    current.info = nullptr;
    return *out ? S_OK : S_FALSE;
}
