// ZMsgTarget: construction and copies, the command interface, the context, message dispatch,
// dynamics and LocateHelper.
#include "commands/msgtarget/msgtarget.h"

#include <cstddef>

namespace {

// The member with a reference, as the public accessors hand it out.
template <class T>
HRESULT hand_out_member(T *member, T **out) {
    // A null out pointer is the caller's mistake and gives E_INVALIDARG; a member that is not set
    // gives E_POINTER with *out null. On success the caller owns the added reference and must
    // release it.
    if (!out)
        return E_INVALIDARG;
    *out = member;
    if (!member)
        return E_POINTER;
    member->AddRef();
    return S_OK;
}

// Nulling the pointer makes a second call harmless and lets LocateHelper see that the array has to
// be created again.
template <class T>
void release(T *&pointer) {
    if (pointer)
        pointer->Release();
    pointer = nullptr;
}

} // namespace

// ---- Construction, copies, destruction ----

ZMsgTarget::ZMsgTarget() : ZMsgTarget(nullptr) {}

// With an outer object, controlling_ points to it and the command interface shares its identity
// and lifetime; without one, the target controls itself. InitAllMembers leaves controlling_,
// build_, refs_ and locate_info_ alone.
ZMsgTarget::ZMsgTarget(IUnknown *outer, ZMsgTargetBuild build)
    : controlling_(outer ? outer : this), command_(this), build_(build) {
    InitAllMembers();
    ++cmd_module().objects;
}

// A copy counts as an object of the module (its destructor takes one away), stands alone when
// the original did, and holds its own reference on the locate-information array.
ZMsgTarget::ZMsgTarget(const ZMsgTarget &other) : IUnknown(), controlling_(this), command_(this), build_(other.build_) {
    copy_from(other);
    ++cmd_module().objects;
}

ZMsgTarget &ZMsgTarget::operator=(const ZMsgTarget &other) {
    // Without this test, self-assignment would release the array and null the pointer before
    // copy_from could read it.
    if (this != &other) {
        // copy_from overwrites locate_info_ without releasing it, so the old reference must go
        // first. If both objects share one array, the other's reference keeps it alive meanwhile.
        release(locate_info_);
        copy_from(other);
    }
    return *this;
}

void ZMsgTarget::copy_from(const ZMsgTarget &other) {
    refs_ = other.refs_;
    // An original that controls itself must not leave the copy pointing back at it, so the copy
    // controls itself; an outer object is carried over as it is.
    controlling_ = other.controlling_ == &other ? this : other.controlling_;
    locate_info_ = other.locate_info_;
    if (locate_info_)
        locate_info_->AddRef();
    // The context pointers are copied without AddRef because the target owns none of them;
    // locate_info_ is the one member it holds a reference on.
    view_ = other.view_;
    select_set_ = other.select_set_;
    graphic_view_ = other.graphic_view_;
    display_manager_ = other.display_manager_;
    document_ = other.document_;
    command_manager_ = other.command_manager_;
    persist_manager_ = other.persist_manager_;
    arg_ = other.arg_;
    dynamics_ = other.dynamics_;
    dynamics_view_ = other.dynamics_view_;
    build_ = other.build_;
}

// The derived part is already gone here, so DynamicsOff reaches this class's own DoDynamics, which
// draws nothing. The context pointers are not released, since they were never owned.
ZMsgTarget::~ZMsgTarget() {
    release(locate_info_);
    DynamicsOff();
    --cmd_module().objects;
}

// Clears the context and the dynamics state by plain assignment; nothing is released, which fits
// borrowed pointers.
void ZMsgTarget::InitAllMembers() {
    view_ = nullptr;
    select_set_ = nullptr;
    graphic_view_ = nullptr;
    display_manager_ = nullptr;
    document_ = nullptr;
    command_manager_ = nullptr;
    persist_manager_ = nullptr;
    arg_ = nullptr;
    dynamics_ = 0;
    dynamics_view_ = nullptr;
}

// ---- IUnknown (the inner one) and the command interface ----

HRESULT ZMsgTarget::QueryInterface(REFIID iid, void **out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    // This is the inner IUnknown, which knows just two interfaces. The command interface is a
    // separate member object, so its pointer differs from that of the target.
    if (iid == IID_IZCommand)
        *out = static_cast<IZCommand *>(&command_);
    else if (iid == IID_IUnknown)
        *out = static_cast<IUnknown *>(this);
    else
        return E_NOINTERFACE;
    // The reference is added through the pointer handed out: for IZCommand it lands on the
    // controlling object, for IUnknown on refs_ here. Calling this class's AddRef directly would
    // miscount when aggregated.
    static_cast<IUnknown *>(*out)->AddRef();
    return S_OK;
}

ULONG ZMsgTarget::AddRef() { return static_cast<ULONG>(++refs_); }

ULONG ZMsgTarget::Release() {
    // The object is deleted while the count still reads 1, so a balanced AddRef and Release during
    // destruction goes 1, 2, 1 and does not delete it a second time.
    if (refs_ == 1) {
        delete this;
        return 0;
    }
    return static_cast<ULONG>(--refs_);
}

// The three IUnknown methods go to the controlling object, as COM aggregation demands, so a client
// holding IZCommand can reach the outer object's interfaces. The remaining command methods go
// straight to the target.
HRESULT ZMsgTarget::command_face::QueryInterface(REFIID iid, void **out) {
    return object()->controlling_->QueryInterface(iid, out);
}
ULONG ZMsgTarget::command_face::AddRef() { return object()->controlling_->AddRef(); }
ULONG ZMsgTarget::command_face::Release() { return object()->controlling_->Release(); }
HRESULT ZMsgTarget::command_face::Init(IUnknown *document, IUnknown *view, const void *arg) {
    return object()->Init(document, view, arg);
}
HRESULT ZMsgTarget::command_face::Sleep(ULONG a) { return object()->Sleep(a); }
HRESULT ZMsgTarget::command_face::WakeUp(ULONG a) { return object()->WakeUp(a); }
HRESULT ZMsgTarget::command_face::OnIdle(LONG a) { return object()->OnIdle(a); }
HRESULT ZMsgTarget::command_face::Draw(IUnknown *a, IUnknown *b, HDC dc) { return object()->Draw(a, b, dc); }
HRESULT ZMsgTarget::command_face::SetCursor(IUnknown *a, IZView *view, HWND window, UINT hit, UINT mouse) {
    return object()->SetCursor(a, view, window, hit, mouse);
}
HRESULT ZMsgTarget::command_face::GetProperties(ULONG *type, ULONG *flags) {
    return object()->GetProperties(type, flags);
}
HRESULT ZMsgTarget::command_face::WindowProc(IUnknown *a, IZView *view, UINT message, UINT wparam, LONG lparam,
                                             LONG *result) {
    return object()->WindowProc(a, view, message, wparam, lparam, result);
}

// ---- The life cycle ----

HRESULT ZMsgTarget::Init(IUnknown *document, IUnknown *view, const void *arg) {
    if (!document || !view)
        return E_INVALIDARG;
    // The view is queried before anything is stored, so an object that is not a view leaves the
    // current context untouched. The reference taken here ends with this method; SetView keeps a
    // bare pointer.
    com_ptr<IZView> zview;
    HRESULT hr = view->QueryInterface(IID_IZView, zview.put_void());
    if (FAILED(hr))
        return hr;
    // The first failure stops the sequence, and what was set before it stays set: if SetView
    // fails, the document is already in place and the argument is not stored.
    hr = SetDocument(document);
    if (SUCCEEDED(hr))
        hr = SetView(zview.get());
    if (SUCCEEDED(hr))
        hr = SetArg(arg);
    return hr;
}

HRESULT ZMsgTarget::Sleep(ULONG) {
    // Dynamics are erased before the command is suspended; WakeUp does not draw them again.
    DynamicsOff();
    return S_OK;
}

HRESULT ZMsgTarget::WakeUp(ULONG) { return S_OK; }

// The value 1 is S_FALSE, a success code, so FAILED does not catch it.
HRESULT ZMsgTarget::OnIdle(LONG) { return 1; }

HRESULT ZMsgTarget::Draw(IUnknown *, IUnknown *, HDC) {
    // Just the flag is cleared, with no erasing pass, so a later DynamicsOff will not draw over
    // the freshly drawn view.
    dynamics_ = 0;
    return S_OK;
}

HRESULT ZMsgTarget::SetCursor(IUnknown *, IZView *view, HWND window, UINT hit_test, UINT mouse_message) {
    if (!view)
        return E_INVALIDARG;
    ULONG type = 0;
    HRESULT hr = view->GetViewType(&type);
    if (FAILED(hr))
        return hr;
    // A view of an unsuitable type is no error: S_FALSE tells the caller that the cursor was not
    // set here. Unlike WindowProc, this path does not make the view the current one.
    if (!ValidViewType(type))
        return S_FALSE;
    return OnSetCursor(window, hit_test, mouse_message) ? S_OK : S_FALSE;
}

HRESULT ZMsgTarget::GetProperties(ULONG *type, ULONG *flags) {
    if (!type || !flags)
        return E_INVALIDARG;
    *type = GetCommandType();
    *flags = GetCommandFlags();
    return S_OK;
}

namespace {

// The cast to SHORT restores the sign: 0xFFFB becomes -5, where low_word gives 65531.
LONG signed_word(LONG value) { return static_cast<SHORT>(value & 0xFFFF); }
UINT low_word(LONG value) { return static_cast<UINT>(value) & 0xFFFF; }
UINT high_word(LONG value) { return (static_cast<UINT>(value) >> 16) & 0xFFFF; }

} // namespace

HRESULT ZMsgTarget::WindowProc(IUnknown *, IZView *view, UINT message, UINT wparam, LONG lparam, LONG *result) {
    // Cleared before any check, so the caller reads 0 whenever no handler supplies an answer.
    if (result)
        *result = 0;
    if (!view)
        return E_INVALIDARG;
    ULONG type = 0;
    HRESULT hr = view->GetViewType(&type);
    if (FAILED(hr))
        return hr;
    if (!ValidViewType(type))
        return S_FALSE;
    // The handlers and the dynamics work on view_, so it must follow the view the message came
    // from before dispatch. This happens even for messages that end in S_FALSE below.
    if (view != view_)
        SetView(view);
    // Mouse positions can be negative, so both halves are sign-extended: lparam 0x0010FFFB gives x
    // = -5, y = 16. Sizes in WM_SIZE are read unsigned from the same halves.
    POINT point{signed_word(lparam), static_cast<LONG>(static_cast<SHORT>(high_word(lparam)))};
    switch (message) {
    case WM_SIZE: OnSize(wparam, static_cast<int>(low_word(lparam)), static_cast<int>(high_word(lparam))); break;
    case WM_SETFOCUS: OnSetFocus(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(wparam))); break;
    case WM_KILLFOCUS: OnKillFocus(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(wparam))); break;
    case WM_SETCURSOR: {
        // The hit-test code is sign-extended because Windows has negative ones: 0xFFFE must arrive
        // as HTERROR, which is -2.
        BOOL answer = OnSetCursor(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(wparam)),
                                  static_cast<UINT>(signed_word(lparam)), high_word(lparam));
        if (result)
            *result = answer;
        break;
    }
    case WM_MOUSEACTIVATE:
        // A group build leaves activation to the caller; the other builds answer that only a click
        // in the client area activates the window.
        if (build_ == ZMsgTargetBuild::group)
            return S_FALSE;
        if (result)
            *result = low_word(lparam) == HTCLIENT ? MA_ACTIVATE : MA_NOACTIVATE;
        break;
    case WM_CHAR: OnChar(wparam, low_word(lparam), high_word(lparam)); break;
    case WM_MOUSEMOVE: OnMouseMove(wparam, point); break;
    case WM_LBUTTONDOWN: OnLButtonDown(wparam, point); break;
    case WM_LBUTTONUP: OnLButtonUp(wparam, point); break;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(wparam, point); break;
    case WM_RBUTTONDOWN: OnRButtonDown(wparam, point); break;
    case WM_RBUTTONUP: OnRButtonUp(wparam, point); break;
    // S_FALSE marks the message as not handled, while every case that reaches the end of the
    // switch returns S_OK.
    default: return S_FALSE;
    }
    return S_OK;
}

ULONG ZMsgTarget::GetCommandType() { return 3; }
ULONG ZMsgTarget::GetCommandFlags() { return 0; }
// SetCursor and WindowProc both use this as their gate: a view type other than 0 never reaches the
// handlers.
BOOL ZMsgTarget::ValidViewType(ULONG view_type) { return view_type == 0; }
HRESULT ZMsgTarget::Initialize() { return S_OK; }

HRESULT ZMsgTarget::DoDynamics() {
    // Remembers where the dynamics were drawn, so that DynamicsOff can erase them there even after
    // view_ has moved to another view.
    dynamics_view_ = view_;
    return S_OK;
}

HRESULT ZMsgTarget::SetArg(const void *arg) {
    arg_ = arg;
    return S_OK;
}

// ---- The context ----

HRESULT ZMsgTarget::SetView(IZView *view) {
    // The view is stored and everything derived from the old one is cleared first, so a failure
    // further down leaves null members rather than pointers belonging to another view. Passing
    // null simply empties the view context.
    view_ = view;
    select_set_ = nullptr;
    graphic_view_ = nullptr;
    display_manager_ = nullptr;
    if (!view)
        return S_OK;
    com_ptr<IZViewContext> context;
    HRESULT hr = view->QueryInterface(IID_IZViewContext, context.put_void());
    if (FAILED(hr))
        return hr;
    com_ptr<IUnknown> holder;
    if (FAILED(hr = context->GetSelectSetHolder(holder.put())))
        return hr;
    com_ptr<IZSelectSet> select_set;
    if (FAILED(hr = holder->QueryInterface(IID_IZSelectSet, select_set.put_void())))
        return hr;
    // The com_ptr gives its reference back on return, so this pointer is borrowed, like the
    // graphic view and display manager below. The view and its select set must outlive their use
    // here, or SetView must be called again.
    select_set_ = select_set.get();
    com_ptr<IZGraphicView> graphic_view;
    if (FAILED(hr = view->QueryInterface(IID_IZGraphicView, graphic_view.put_void())))
        return hr;
    graphic_view_ = graphic_view.get();
    com_ptr<IZDisplayManager> display_manager;
    if (FAILED(hr = view->QueryInterface(IID_IZDisplayManager, display_manager.put_void())))
        return hr;
    display_manager_ = display_manager.get();
    return hr;
}

HRESULT ZMsgTarget::SetDocument(IUnknown *document) {
    // Works like SetView: old managers are cleared before the new document is queried, and a null
    // document leaves the context empty with S_OK.
    command_manager_ = nullptr;
    persist_manager_ = nullptr;
    document_ = document;
    if (!document)
        return S_OK;
    com_ptr<IZDocumentFrame> frame;
    HRESULT hr = document->QueryInterface(IID_IZDocumentFrame, frame.put_void());
    if (FAILED(hr))
        return hr;
    // The command manager is reached through a carrier object supplied by the frame, whereas the
    // persist manager is an interface of the document itself. If the latter is missing, the
    // command manager stays set although an error is returned.
    com_ptr<IUnknown> carrier;
    if (FAILED(hr = frame->GetCommandManagerCarrier(carrier.put())))
        return hr;
    com_ptr<IZCommandManager> manager;
    if (FAILED(hr = carrier->QueryInterface(IID_IZCommandManager, manager.put_void())))
        return hr;
    command_manager_ = manager.get();
    com_ptr<IZPersistManager> persist;
    if (FAILED(hr = document->QueryInterface(IID_IZPersistManager, persist.put_void())))
        return hr;
    persist_manager_ = persist.get();
    return hr;
}

HRESULT ZMsgTarget::GetView(IZView **out) { return hand_out_member(view_, out); }
HRESULT ZMsgTarget::GetGraphicView(IZGraphicView **out) { return hand_out_member(graphic_view_, out); }
HRESULT ZMsgTarget::GetDocument(IUnknown **out) { return hand_out_member(document_, out); }
HRESULT ZMsgTarget::GetSelectSet(IZSelectSet **out) { return hand_out_member(select_set_, out); }
HRESULT ZMsgTarget::GetDisplayManager(IZDisplayManager **out) { return hand_out_member(display_manager_, out); }
HRESULT ZMsgTarget::GetCommandManager(IZCommandManager **out) { return hand_out_member(command_manager_, out); }
HRESULT ZMsgTarget::GetPersistManager(IZPersistManager **out) { return hand_out_member(persist_manager_, out); }

// Walks the document's views and their display managers; nothing is changed.
HRESULT ZMsgTarget::SetMode(ULONG, ULONG) {
    if (!document_)
        return E_POINTER;
    com_ptr<IZDocumentFrame> frame;
    HRESULT hr = document_->QueryInterface(IID_IZDocumentFrame, frame.put_void());
    if (FAILED(hr))
        return hr;
    com_ptr<IZViewCollection> views;
    if (FAILED(hr = frame->GetViews(views.put())))
        return hr;
    LONG count = 0;
    if (FAILED(hr = views->GetCount(&count)))
        return hr;
    // The collection counts from 1, so with three views the items asked for are 1, 2 and 3. The
    // first view without a display manager ends the walk with its error.
    for (LONG i = 1; i <= count; ++i) {
        VARIANT index{};
        index.vt = VT_I4;
        index.lVal = i;
        com_ptr<IUnknown> view;
        if (FAILED(hr = views->Item(index, view.put())))
            return hr;
        com_ptr<IZDisplayManager> display;
        if (FAILED(hr = view->QueryInterface(IID_IZDisplayManager, display.put_void())))
            return hr;
    }
    return hr;
}

// ---- Messages and dynamics ----

void ZMsgTarget::OnMouseMove(UINT, POINT) { DynamicsOffViewNoFocus(); }
void ZMsgTarget::OnLButtonDown(UINT, POINT) { DynamicsOffViewNoFocus(); }
void ZMsgTarget::OnLButtonUp(UINT, POINT) { DynamicsOffViewNoFocus(); }
void ZMsgTarget::OnLButtonDblClk(UINT, POINT) {}
void ZMsgTarget::OnRButtonDown(UINT, POINT) { DynamicsOffViewNoFocus(); }

void ZMsgTarget::OnRButtonUp(UINT, POINT) {
    HRESULT hr = DynamicsOffViewNoFocus();
    // Dynamics are erased before the command ends. With no current view the helper returns S_OK,
    // so a right click still ends the command; builds other than full leave it running.
    if (build_ == ZMsgTargetBuild::full && SUCCEEDED(hr) && command_manager_)
        command_manager_->EndCommand();
}

void ZMsgTarget::OnSetFocus(HWND) {
    HWND window = nullptr;
    // Dynamics are erased only when the focus is outside the current view's window; if the window
    // cannot be obtained, they stay.
    if (view_ && SUCCEEDED(view_->GetWindow(&window)) && GetFocus() != window && dynamics_)
        DynamicsOff();
}

void ZMsgTarget::OnKillFocus(HWND) {
    if (dynamics_)
        DynamicsOff();
}

void ZMsgTarget::OnSize(UINT, int, int) {}

void ZMsgTarget::OnChar(UINT ch, UINT, UINT) {
    // Escape is the one key handled, and it needs a command manager to act on.
    if (ch != VK_ESCAPE || !command_manager_)
        return;
    // The high bit of GetKeyState means the key is down: Shift+Escape ends the command, plain
    // Escape stops it.
    if (GetKeyState(VK_SHIFT) & 0x8000)
        command_manager_->EndCommand();
    else
        command_manager_->StopCommand();
}

BOOL ZMsgTarget::OnSetCursor(HWND, UINT, UINT) { return FALSE; }

// Drawing the dynamics again in their view erases them.
void ZMsgTarget::DynamicsOff() {
    // Both are needed: the flag says something is on the screen, the view says where. Draw clears
    // the flag alone, and then nothing is drawn here.
    if (dynamics_ && dynamics_view_) {
        // DoDynamics works on view_, so the view that holds the dynamics takes its place for the
        // call, and the current view is put back afterwards.
        IZView *current = view_;
        view_ = dynamics_view_;
        DoDynamics();
        view_ = current;
    }
    // Cleared after the call because DoDynamics records its view again in dynamics_view_.
    dynamics_ = 0;
    dynamics_view_ = nullptr;
}

HRESULT ZMsgTarget::DynamicsOffViewNoFocus() {
    if (!view_)
        return S_OK;
    HWND window = nullptr;
    HRESULT hr = view_->GetWindow(&window);
    // Dynamics stay while the view's window has the focus. GetFocus returns null when the focus
    // belongs to another thread's window, which counts as being elsewhere.
    if (SUCCEEDED(hr) && GetFocus() != window)
        DynamicsOff();
    return hr;
}

// ---- Locating ----

HRESULT ZMsgTarget::LocateHelper(POINT point, const GUID *filter, ULONG flags, IUnknown **unknown,
                                 IZGraphic **graphic) {
    if (!graphic)
        return E_INVALIDARG;
    *graphic = nullptr;
    if (unknown)
        *unknown = nullptr;
    ZWindowPoint where{point.x, point.y, 5, 0};
    // The request points to the local variable above, so it is valid only for the Locate call made
    // in this method.
    ZViewLocateRequest request{0, ZLOCATE_MODE_SINGLE, ZLOCATE_SPACE_WINDOW, &where};
    HRESULT hr = S_OK;
    // The array is created on first use and kept for later calls; the destructor releases it. It
    // is made before the view check, so it remains even if there is no view.
    if (!locate_info_) {
        hr = CreateStdZLocateInfoArray(IID_IZLocateResults, reinterpret_cast<void **>(&locate_info_), 0, 0, 0, 0);
        if (FAILED(hr))
            return hr;
    }
    if (!view_)
        return E_POINTER;
    // Empties the shared array on every return from here on, so hits do not leak into the next
    // call. It is declared before the com_ptr variables, so they release their references first,
    // and the returned pointers already hold their own.
    struct reset_after {
        IZLocateResults *array;
        ~reset_after() { array->Reset(); }
    } reset{locate_info_};

    com_ptr<IZGraphicView> graphic_view;
    if (FAILED(hr = view_->QueryInterface(IID_IZGraphicView, graphic_view.put_void())))
        return hr;
    if (FAILED(hr = graphic_view->Locate(&request, 0, locate_info_)))
        return hr;
    com_ptr<IZLocateResults> results;
    if (FAILED(hr = locate_info_->QueryInterface(IID_IZLocateResults, results.put_void())))
        return hr;
    LONG count = 0;
    // Finding nothing is not a failure: a success code comes back with *graphic null, so callers
    // have to test the pointer as well as the result.
    if (FAILED(hr = results->GetCount(&count)) || count == 0)
        return hr;

    LONG index = 0;
    com_ptr<IUnknown> current;
    if (FAILED(hr = results->GetFirst(0, current.put())))
        return hr;
    // Walks down one hit at a time: a refused object is replaced by the next hit, an accepted one
    // is searched for something deeper. If A is refused, B accepted and B has C below it, C is
    // tested next.
    for (;;) {
        hr = ZIsObjectAcceptable(1, &filter, flags, current.get(), 1, 0);
        if (FAILED(hr))
            return hr;
        if (hr != S_OK) {
            // The new object goes back through the same test; when no hit is left, the method
            // returns 1, which is S_FALSE.
            if (results->GetNext(&index, current.put()) != S_OK)
                return 1;
            continue;
        }
        ZLocateEntry entry{};
        if (results->GetDeeper(&index, &entry) != S_OK)
            return 1;
        // Takes over the reference that came with the entry, without adding one, so it is released
        // on every path.
        auto deeper = com_ptr<IUnknown>::adopt(entry.object);
        // When nothing lies deeper, current stays the last accepted object and becomes the
        // candidate for the final test.
        if (!entry.deeper)
            break;
        current = deeper;
    }
    // The chosen object is tested again with the last argument 1 instead of 0. A refusal here
    // gives S_FALSE at once, without trying further hits.
    hr = ZIsObjectAcceptable(1, &filter, flags, current.get(), 1, 1);
    if (FAILED(hr))
        return hr;
    if (hr != S_OK)
        return 1;
    if (unknown && FAILED(hr = current->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(unknown))))
        return hr;
    // QueryInterface adds the reference the caller receives, so the object outlives both current
    // and the array's reset.
    return current->QueryInterface(IID_IZGraphic, reinterpret_cast<void **>(graphic));
}
