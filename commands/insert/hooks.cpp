// embedcmd's hooks around embedui's insert-object dialog: the request's preparation, the
// placement dialog for an insertable class, the registry test and the dialog's browse hook.
#include "commands/insert/embedcmd.h"

#include "platform/framework/interfaces.h"
#include "platform/framework/objcore.h"

#include <cstdio>
#include <string>

namespace {

// The class of the file, or of the object running under its name: from the moniker given, else
// from a file moniker of the name.
HRESULT ClassOfFile(LPCOLESTR file, IMoniker *moniker, CLSID *clsid) {
    if (!file && !moniker)
        return E_INVALIDARG;
    com_ptr<IMoniker> named;
    HRESULT hr;
    if (moniker) {
        named = com_ptr<IMoniker>(moniker);
    } else if (FAILED(hr = CreateFileMoniker(file, named.put()))) {
        return hr;
    }
    com_ptr<IRunningObjectTable> table;
    com_ptr<IUnknown> running;
    com_ptr<IOleObject> ole_object;
    if (SUCCEEDED(GetRunningObjectTable(0, table.put())) && table->IsRunning(named.get()) == S_OK &&
        SUCCEEDED(table->GetObject(named.get(), running.put())) &&
        SUCCEEDED(running->QueryInterface(IID_IOleObject, ole_object.put_void())))
        return ole_object->GetUserClassID(clsid);
    if (file)
        return GetClassFile(file, clsid);
    com_ptr<IBindCtx> context;
    LPOLESTR name = nullptr;
    if (FAILED(hr = CreateBindCtx(0, context.put())) ||
        FAILED(hr = named->GetDisplayName(context.get(), nullptr, &name)))
        return hr;
    hr = GetClassFile(name, clsid);
    CoTaskMemFree(name);
    return hr;
}

// The hook procedure: the browse button asks the application for a file and, when one was
// chosen, writes it into the file-name control and confirms the dialog.
UINT InsertHookDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    if (message != WM_COMMAND || (wparam & 0xFFFF) != IDC_INSERT_BROWSE)
        return FALSE;
    auto *application = static_cast<IZApplication *>(ZGetApplicationObject(IID_IZApplication));
    if (!application)
        return FALSE;
    VARIANT options[4], answer;
    for (VARIANT &option : options)
        VariantInit(&option);
    VariantInit(&answer);
    BSTR name = nullptr;
    application->BrowseForFile(&name, options[0], options[1], options[2], options[3], &answer);
    UINT handled = FALSE;
    if (answer.vt == VT_BSTR) {
        char text[256] = {};
        WideCharToMultiByte(CP_ACP, 0, answer.bstrVal, -1, text, sizeof text - 1, nullptr, nullptr);
        SetDlgItemTextA(dialog, IDC_INSERT_FILE, text);
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        handled = TRUE;
    } else if (answer.vt == VT_BOOL) {
        handled = TRUE;
    }
    for (VARIANT &option : options)
        VariantClear(&option);
    VariantClear(&answer);
    SysFreeString(name);
    application->Release();
    return handled;
}

} // namespace

COM_EXPORT BOOL IsHookInsertable(LPCSTR file, CLSID clsid) {
    if (file) {
        OLECHAR wide[256] = {};
        if (!MultiByteToWideChar(CP_ACP, 0, file, -1, wide, 256) || FAILED(ClassOfFile(wide, nullptr, &clsid)))
            return FALSE;
    }
    LPOLESTR wide_class = nullptr;
    if (FAILED(StringFromCLSID(clsid, &wide_class)))
        return FALSE;
    char text[80] = {};
    WideCharToMultiByte(CP_ACP, 0, wide_class, -1, text, sizeof text - 1, nullptr, nullptr);
    CoTaskMemFree(wide_class);
    char key[160];
    std::snprintf(key, sizeof key, INSERTABLE_KEY_FORMAT, text);
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return FALSE;
    RegCloseKey(opened);
    return TRUE;
}

COM_EXPORT HRESULT ZOlePreInsertObjectHook(OLEUIINSERTOBJECTA *request, OLEHVUIPLACEMENT *placement) {
    request->dwFlags = IOF_SELECTCREATEFROMFILE | IOF_CHECKLINK | IOF_DISABLEDISPLAYASICON;
    request->lpszCaption = "HookObject";
    request->lpfnHook = InsertHookDialogProc;
    request->hInstance = nullptr;
    request->lpszTemplate = nullptr;
    placement->dwFlags = 0x204;
    return S_OK;
}

COM_EXPORT HRESULT ZOlePostInsertObjectHook(OLEUIINSERTOBJECTA *request, OLEHVUIPLACEMENT *placement) {
    LPCSTR file = (request->dwFlags & IOF_SELECTCREATENEW) ? nullptr : request->lpszFile;
    if (!IsHookInsertable(file, request->clsid))
        return S_OK;
    if (OleHVUIInsertObject(placement) != OLEUI_OK)
        return E_ABORT;
    // Thirteen values of any size: the text is cut to the buffer rather than run past it.
    char text[1000];
    const double *o = &placement->orientation[0][0];
    std::snprintf(text, sizeof text,
                  "Location : \t%lf, %lf, %lf\nScale Factor : \t%lf\nView Orientation: %lf,%lf,%lf\n\t\t%lf,%lf,%lf\n"
                  "\t\t%lf,%lf,%lf\n",
                  placement->location[0], placement->location[1], placement->location[2], placement->scale, o[0], o[1],
                  o[2], o[3], o[4], o[5], o[6], o[7], o[8]);
    MessageBoxA(nullptr, text, "Insert", MB_OK);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            placement->second[row][column] = row == column ? 1.0 : 0.0;
    return S_OK;
}
