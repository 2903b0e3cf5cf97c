// The exports of embedcmd: the OLE insert-object command and the hooks embedui calls around its
// insert-object dialog.
//
//   DllGetClassObject, DllCanUnloadNow   the command's class factory and the unload test
//   ZDllCommandActive                    always TRUE
//   ZOlePreInsertObjectHook              prepares the dialog's request and the placement request
//   ZOlePostInsertObjectHook             the placement dialog for an insertable class
//   IsHookInsertable                     whether a class (or a file's class) is insertable
#pragma once

#include "platform/com/comserver.h"
#include "platform/framework/embedui.h"

// {5D2E8B41-6A93-4C7F-B0E5-3F1A9C6D2E78}
inline constexpr CLSID CLSID_ZInsertObjectCommand{
    0x5d2e8b41, 0x6a93, 0x4c7f, {0xb0, 0xe5, 0x3f, 0x1a, 0x9c, 0x6d, 0x2e, 0x78}};

// The key under HKEY_CLASSES_ROOT that marks a class insertable, with the class's text form.
inline constexpr const char *INSERTABLE_KEY_FORMAT = "CLSID\\%s\\InsertableforOLEHV";
// The dialog's browse button and the file-name control it fills.
constexpr int IDC_INSERT_BROWSE = 2106;
constexpr int IDC_INSERT_FILE = 2107;

COM_EXPORT BOOL ZDllCommandActive(void *, void *, void *, void *, void *, void *, void *, void *, void *);
COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void **out);
COM_EXPORT HRESULT DllCanUnloadNow();
COM_EXPORT HRESULT ZOlePreInsertObjectHook(OLEUIINSERTOBJECTA *request, OLEHVUIPLACEMENT *placement);
COM_EXPORT HRESULT ZOlePostInsertObjectHook(OLEUIINSERTOBJECTA *request, OLEHVUIPLACEMENT *placement);
COM_EXPORT BOOL IsHookInsertable(LPCSTR file, CLSID clsid);
