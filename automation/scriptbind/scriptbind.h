// The interface of scriptbind's binding object ZScriptBinding, which hosts one instance of the
// BASIC scripting runtime for the framework, and the server's identifiers.
//
//   CLSID_ZScriptBinding, IID_IZScriptBinding   the class and its interface
//   ZScriptModule                               an opaque reference to a loaded module
//   IZScriptBinding                             running scripts, modules and their entries
//
// At creation the object gives the runtime a hidden window, opens a context and hands it the
// environment's "path" as the search path and "include" as the include path (each when set
// and not empty). Caller values go to the runtime as they are. Loaded modules are shared by
// every binding object of the process, counted per load; a reference outlives the object that
// loaded it.
#pragma once

#include "platform/com/comserver.h"

// {7B96D0D9-5172-48BD-8060-642A74F3FF3D}
inline constexpr CLSID CLSID_ZScriptBinding{
    0x7b96d0d9, 0x5172, 0x48bd, {0x80, 0x60, 0x64, 0x2a, 0x74, 0xf3, 0xff, 0x3d}};
// {8F1A93E9-D38F-411F-A739-C5FEF1D013A3}
inline constexpr IID IID_IZScriptBinding{0x8f1a93e9, 0xd38f, 0x411f, {0xa7, 0x39, 0xc5, 0xfe, 0xf1, 0xd0, 0x13, 0xa3}};

struct ZScriptModule; // opaque

// A runtime status other than 0 is E_FAIL, but for Run's positive answer. A module reference
// that the binding did not hand out (or has released for good) is E_INVALIDARG, and nothing is
// called.
struct IZScriptBinding : IUnknown {
    // 3: the run operation with (first, second, fourth, a callback, third); its answer 0 is
    // S_OK, a positive one is written to *result (when given) and is E_FAIL, a negative one E_FAIL.
    virtual HRESULT Run(DWORD first, DWORD second, DWORD third, DWORD fourth, int *result) = 0;
    // 4: the context operation with (first, second).
    virtual HRESULT ContextCommand(DWORD first, DWORD second) = 0;
    // 5: loads module, finds entry in it, calls it with argument and releases the module; any
    // failure gives back the reference it took.
    virtual HRESULT CallInModule(DWORD module, DWORD entry, DWORD argument) = 0;
    // 6: calls the entry of a loaded module.
    virtual HRESULT CallEntry(ZScriptModule *module, WORD entry_id, DWORD argument) = 0;
    // 7: the id of an entry of a loaded module.
    virtual HRESULT FindEntry(ZScriptModule *module, DWORD entry, int *id) = 0;
    // 8: loads module: the same reference for the same runtime module, one count more. The
    // load's result word, taken as an HRESULT, is answered when it is a failure (and the count
    // taken is given back); else S_OK.
    virtual HRESULT LoadModule(DWORD module, ZScriptModule **out) = 0;
    // 9: one count less; at none the runtime unloads the module (a failed unload is E_FAIL and
    // keeps it listed without a count).
    virtual HRESULT ReleaseModule(ZScriptModule *module) = 0;

  protected:
    ~IZScriptBinding() = default;
};
