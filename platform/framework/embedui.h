// Our stand-in for the framework's OLE insert-object user interface library embedui: its two
// requests and the placement dialog.
//
//   OLEUIINSERTOBJECTA    the insert-object request, in the OLE 2 user-interface layout
//   OLEHVUIPLACEMENT      the placement request (location, scale, orientations)
//   OleHVUIInsertObject   the placement dialog
//   embedui_set_placement_answer, embedui_placement_calls   for tests
#pragma once

#include "platform/com/com.h"

#include <cstddef>

constexpr DWORD IOF_SHOWHELP = 0x0001;
constexpr DWORD IOF_SELECTCREATENEW = 0x0002;
constexpr DWORD IOF_SELECTCREATEFROMFILE = 0x0004;
constexpr DWORD IOF_CHECKLINK = 0x0008;
constexpr DWORD IOF_CHECKDISPLAYASICON = 0x0010;
constexpr DWORD IOF_DISABLEDISPLAYASICON = 0x0400;

constexpr UINT OLEUI_OK = 1;
constexpr UINT OLEUI_CANCEL = 2;

using LPFNOLEUIHOOK = UINT (*)(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

struct OLEUIINSERTOBJECTA {
    DWORD cbStruct;
    DWORD dwFlags;
    HWND hWndOwner;
    LPCSTR lpszCaption;
    LPFNOLEUIHOOK lpfnHook;
    LPARAM lCustData;
    HINSTANCE hInstance;
    LPCSTR lpszTemplate;
    void *hResource;
    CLSID clsid;
    LPSTR lpszFile;
    UINT cchFile;
    UINT cClsidExclude;
    CLSID *lpClsidExclude;
    IID iid;
    DWORD oleRender;
    void *lpFormatEtc;
    IUnknown *lpIOleClientSite;
    IUnknown *lpIStorage;
    void **ppvObj;
    SCODE sc;
    void *hMetaPict;
};

// The placement request; what lies between the flags and the location is embedui's own.
struct OLEHVUIPLACEMENT {
    DWORD cbStruct;
    DWORD dwFlags;
    BYTE reserved[64];
    double location[3];
    double scale;
    double orientation[3][3];
    double second[3][3];
};
static_assert(offsetof(OLEHVUIPLACEMENT, dwFlags) == 4 && offsetof(OLEHVUIPLACEMENT, location) == 72 &&
              offsetof(OLEHVUIPLACEMENT, scale) == 96 && offsetof(OLEHVUIPLACEMENT, orientation) == 104 &&
              offsetof(OLEHVUIPLACEMENT, second) == 176);

// The placement dialog. No dialog is shown: it answers OLEUI_CANCEL, or what a test set, and
// leaves the request as it is.
UINT OleHVUIInsertObject(OLEHVUIPLACEMENT *placement);

// What OleHVUIInsertObject answers from now on; the number of its calls so far.
void embedui_set_placement_answer(UINT answer);
int embedui_placement_calls();
