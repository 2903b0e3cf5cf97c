// ZMsgTarget: the base class of the framework's interactive commands, built once and linked
// into groupcmd and embedcmd, which export it with its methods.
//
//   IZCommand           the command interface the command manager drives
//   ZMsgTarget          the base class: context, message dispatch, dynamics, LocateHelper
//   ZMsgTargetBuild     which deliverable's behaviour an object has
//   ZCommandClass       what a command class adds for its class factory (comserver.h)
//   cmd_module          the counters of the deliverable the class is linked into (defined there)
#pragma once

#include "geom/types/ginterfaces.h"
#include "platform/com/comserver.h"
#include "platform/framework/corekit.h"
#include "platform/framework/interfaces.h"
#include "platform/gdi/gdi.h"

#include <new>

// The counters of the deliverable that links the class: its constructors and destructors
// change the object count.
com_module_counters &cmd_module();

// {6E1C3B52-9A47-4D08-B6F3-2D5C8E1A7B90}
inline constexpr IID IID_IZCommand{0x6e1c3b52, 0x9a47, 0x4d08, {0xb6, 0xf3, 0x2d, 0x5c, 0x8e, 0x1a, 0x7b, 0x90}};

struct IZCommand : IUnknown {
    virtual HRESULT Init(IUnknown *document, IUnknown *view, const void *arg) = 0;
    virtual HRESULT Sleep(ULONG) = 0;
    virtual HRESULT WakeUp(ULONG) = 0;
    virtual HRESULT OnIdle(LONG) = 0;
    virtual HRESULT Draw(IUnknown *, IUnknown *, HDC) = 0;
    virtual HRESULT SetCursor(IUnknown *, IZView *view, HWND window, UINT hit_test, UINT mouse_message) = 0;
    virtual HRESULT GetProperties(ULONG *type, ULONG *flags) = 0;
    virtual HRESULT WindowProc(IUnknown *, IZView *view, UINT message, UINT wparam, LONG lparam, LONG *result) = 0;

  protected:
    ~IZCommand() = default;
};

// groupcmd's build leaves WM_MOUSEACTIVATE to the framework and does not end the command on a
// right-button release; embedcmd's is the full one.
enum class ZMsgTargetBuild { full, group };

class __attribute__((visibility("default"))) ZMsgTarget : public IUnknown {
  public:
    ZMsgTarget();
    explicit ZMsgTarget(IUnknown *outer, ZMsgTargetBuild build = ZMsgTargetBuild::full);
    ZMsgTarget(const ZMsgTarget &other);
    ZMsgTarget &operator=(const ZMsgTarget &other);

    // The virtual operations, in the order of the class's dispatch table.
    HRESULT QueryInterface(REFIID iid, void **out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    virtual HRESULT Init(IUnknown *document, IUnknown *view, const void *arg);
    virtual HRESULT Sleep(ULONG);
    virtual HRESULT WakeUp(ULONG);
    virtual HRESULT OnIdle(LONG);
    virtual HRESULT Draw(IUnknown *, IUnknown *, HDC);
    virtual HRESULT SetCursor(IUnknown *, IZView *view, HWND window, UINT hit_test, UINT mouse_message);
    virtual HRESULT GetProperties(ULONG *type, ULONG *flags);
    virtual HRESULT WindowProc(IUnknown *, IZView *view, UINT message, UINT wparam, LONG lparam, LONG *result);
    virtual ~ZMsgTarget();
    virtual ULONG GetCommandType();
    virtual ULONG GetCommandFlags();
    virtual BOOL ValidViewType(ULONG view_type);
    virtual HRESULT Initialize();
    virtual HRESULT DoDynamics();
    virtual HRESULT SetArg(const void *arg);
    virtual HRESULT SetView(IZView *view);
    virtual HRESULT SetDocument(IUnknown *document);

  protected:
    virtual void OnMouseMove(UINT keys, POINT point);
    virtual void OnLButtonDown(UINT keys, POINT point);
    virtual void OnLButtonUp(UINT keys, POINT point);
    virtual void OnLButtonDblClk(UINT keys, POINT point);
    virtual void OnRButtonDown(UINT keys, POINT point);
    virtual void OnRButtonUp(UINT keys, POINT point);
    virtual void OnSetFocus(HWND window);
    virtual void OnKillFocus(HWND window);
    virtual void OnSize(UINT type, int width, int height);
    virtual void OnChar(UINT ch, UINT repeat, UINT flags);
    virtual BOOL OnSetCursor(HWND window, UINT hit_test, UINT mouse_message);

  public:
    // The object under a window point that passes the filter, as IZGraphic (and IUnknown when
    // asked); S_OK with nulls over an empty spot, 1 when nothing acceptable was found.
    HRESULT LocateHelper(POINT point, const GUID *filter, ULONG flags, IUnknown **unknown, IZGraphic **graphic);
    HRESULT SetMode(ULONG, ULONG);
    const void *GetArg() const { return arg_; }
    // Each hands out the member with a reference: E_INVALIDARG for a null out, E_POINTER (and
    // null) when the member is not set.
    HRESULT GetView(IZView **out);
    HRESULT GetGraphicView(IZGraphicView **out);
    HRESULT GetDocument(IUnknown **out);
    HRESULT GetSelectSet(IZSelectSet **out);
    HRESULT GetDisplayManager(IZDisplayManager **out);
    HRESULT GetCommandManager(IZCommandManager **out);
    HRESULT GetPersistManager(IZPersistManager **out);

    // What the class factory needs (comserver.h).
    IUnknown *inner() { return this; }
    HRESULT post_create() { return Initialize(); }

  protected:
    // A derived command sets the flag once its dynamics are drawn (after DoDynamics).
    void SetDynamicsOn() { dynamics_ = 1; }
    BOOL DynamicsShown() const { return dynamics_ != 0; }

  private:
    // The command interface: IUnknown to the controlling unknown, the rest to the virtuals.
    struct command_face final : IZCommand {
        explicit command_face(ZMsgTarget *owner) : owner(owner) {}
        HRESULT QueryInterface(REFIID iid, void **out) override;
        ULONG AddRef() override;
        ULONG Release() override;
        HRESULT Init(IUnknown *document, IUnknown *view, const void *arg) override;
        HRESULT Sleep(ULONG) override;
        HRESULT WakeUp(ULONG) override;
        HRESULT OnIdle(LONG) override;
        HRESULT Draw(IUnknown *, IUnknown *, HDC) override;
        HRESULT SetCursor(IUnknown *, IZView *view, HWND window, UINT hit_test, UINT mouse_message) override;
        HRESULT GetProperties(ULONG *type, ULONG *flags) override;
        HRESULT WindowProc(IUnknown *, IZView *view, UINT message, UINT wparam, LONG lparam, LONG *result) override;
        ZMsgTarget *object() const { return owner; }
        ZMsgTarget *owner;
    };

    IZView *View() const { return view_; }
    IZSelectSet *SelectSet() const { return select_set_; }
    IZGraphicView *GraphicView() const { return graphic_view_; }
    IZDisplayManager *DisplayManager() const { return display_manager_; }
    IUnknown *Document() const { return document_; }
    IZCommandManager *CommandManager() const { return command_manager_; }
    IZPersistManager *PersistManager() const { return persist_manager_; }
    void InitAllMembers();
    void DynamicsOff();
    HRESULT DynamicsOffViewNoFocus();
    void copy_from(const ZMsgTarget &other);

    LONG refs_ = 0;
    IUnknown *controlling_;
    IZLocateResults *locate_info_ = nullptr; // with a reference
    IZView *view_ = nullptr;                 // the context pointers are borrowed
    IZSelectSet *select_set_ = nullptr;
    IZGraphicView *graphic_view_ = nullptr;
    IZDisplayManager *display_manager_ = nullptr;
    IUnknown *document_ = nullptr;
    IZCommandManager *command_manager_ = nullptr;
    IZPersistManager *persist_manager_ = nullptr;
    const void *arg_ = nullptr;
    command_face command_;
    DWORD dynamics_ = 0;
    IZView *dynamics_view_ = nullptr;
    ZMsgTargetBuild build_;
};

// What a command class adds for its class factory: creation with the outer unknown (the
// command's constructor takes it) and the deliverable's counters.
template <class Derived, class Base = ZMsgTarget>
class ZCommandClass : public Base {
  public:
    static Derived *create(IUnknown *outer) { return new (std::nothrow) Derived(outer); }
    static com_module_counters &module_counters() { return cmd_module(); }

  protected:
    using Base::Base;
};
