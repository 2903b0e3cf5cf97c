// Documents and the running application of our framework stand-in.
//
//   zfw_load_document        a document from a .vtd file
//   zfw_parse_document       a document from .vtd text in memory
//   zfw_set_active_document  which document a running application has open (else the
//                            environment's VTD_ACTIVE_DOCUMENT)
//   zfw_run_application      an application runs now, with a loaded document (or none)
//   zfw_reset                no application runs; the environment decides again
//   zfw_set_active_view      the running application's active view
//   zfw_add_owner, zfw_add_view        more owners and views in a document
//   zfw_set_master_group     a document's master group
//   zfw_add_style, zfw_set_current_style   a document's styles
//   zfw_style_members, zfw_style_changes   what a style holds and was told
//   zfw_view_operations      what a document's IZDocumentViewOps was asked
//   zfw_set_view_window, zfw_set_view_type, zfw_set_view_mapping   a view's window, type and
//                            the mapping of its window points to model points
//   zfw_script_locate, zfw_locate_criteria, zfw_view_updates   what a view's locating finds,
//                            what it was asked and how often it was updated
//   zfw_command_calls        what a document's command manager was asked
//
// Every document has its root owner (which binds the members "ExtentManager",
// "MetadataManager" and "StyleManager"), a default owner, a first view over the default owner,
// and a current 3D style named "Default" (CLSID_ZStyle3d, no data).
//
// The running application: while none runs, asking objcore for it (ZGetApplicationObject)
// starts one when the active-document setting names a file, with that document open (a file
// that does not load leaves it without a document: GetActiveDocument answers the failure, with
// the loader's message as the thread's error object). Otherwise none runs, until the open-file dialog
// (platform/win32, answering VTD_OPEN_DOCUMENT) chooses a document: that launches an
// application with no document open, which the caller then has open the chosen file. No UI is
// ever shown.
//
// A document is a JSON file (UTF-8):
//   { "classes": [ { "name": "Pipe", "extent": "objects",
//                    "members": [ { "name": "Diameter", "type": "R8", "required": true },
//                                 { "name": "Mass", "type": "R8", "dynamic": true } ] } ],
//     "objects": [ { "id": 1, "class": "Pipe", "values": { "Diameter": 0.5 } } ] }
// Rules checked at load: every key is one of those shown, with a value of the shown kind;
// names are 1 to 32 bytes (UTF-8) without zero characters; class names are unique as spelled
// and member names unique in their class ignoring case; "type" is one of I2 I4 R4 R8 DATE BSTR
// BOOL UI1 UI4 INT DISPATCH UNKNOWN PTR VOID; "extent" is "objects" (default) or "ids"; object
// ids are integers from 1 to 2147483647, unique in the document; "class" names a class;
// "values" holds only members of that class and every required one. A value fits its type:
// integers in the type's range (BOOL: true or false), R4 and R8 any number (R4 within the
// range of a float), BSTR any text, PTR a text without zero characters, DATE "YYYY-MM-DD" with
// an optional " hh:mm:ss" or "Thh:mm:ss", DISPATCH and UNKNOWN the id of an object of the
// document, VOID null. A member absent from "values" has no value.
#pragma once

#include "platform/framework/interfaces.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// Loads the document at path. S_OK with *document (its IUnknown; it answers
// IZPersistManager); ZFW_E_CANTOPEN when the file cannot be read or is no regular file (a
// FIFO, a device or a directory is refused at once), ZFW_E_BADDOCUMENT when it breaks a rule,
// E_OUTOFMEMORY when it does not fit in memory. message (when given) then holds the reason,
// starting with the file's name and the place: "line L, column C" for JSON syntax, else the
// JSON pointer of the offending value. The message is UTF-8: a byte of the name or of the
// quoted text that is not part of a UTF-8 sequence is shown as \xhh. A text that is not JSON
// is read only up to its fault. No exception leaves the loader.
HRESULT zfw_load_document(const char *path, IUnknown **document, std::string *message);
// The same for text in memory; name stands for the file in messages.
HRESULT zfw_parse_document(std::string_view text, const char *name, IUnknown **document, std::string *message);

// The active-document setting: stops the running application, if any; a path makes the next
// ask start an application with that document open, "" makes no application run, null goes
// back to VTD_ACTIVE_DOCUMENT.
void zfw_set_active_document(const char *path);
// Replaces the running application by a new one that has document open (null: none).
void zfw_run_application(IUnknown *document);
// Stops the running application and makes both the active-document setting and the open-file
// dialog's answer follow the environment again.
void zfw_reset();

// The running application's active view from now on (null: the active document's first view);
// nothing when no application runs.
void zfw_set_active_view(IUnknown *view);

// A new owner of the document (its IUnknown; it answers IZOwner); E_INVALIDARG for a document
// of no loader of ours.
HRESULT zfw_add_owner(IUnknown *document, IUnknown **owner);
// The document's master group from now on (null: none), which GetMasterGroup answers for its
// objects; it is stored in the document (under no owner) and kept with a reference.
// E_INVALIDARG for a document of no loader of ours.
HRESULT zfw_set_master_group(IUnknown *document, IUnknown *master);
// A new view of the document over one of its owners (IUnknown; it answers IZView).
HRESULT zfw_add_view(IUnknown *document, IUnknown *owner, IUnknown **view);
// A new style of the document of style class cls, named name; when current it becomes the
// current style of its class. style (may be null) receives it.
HRESULT zfw_add_style(IUnknown *document, REFCLSID cls, const OLECHAR *name, bool current, IZStyle **style);
// The current style of class cls becomes style (one of the document's), or none for null.
HRESULT zfw_set_current_style(IUnknown *document, REFCLSID cls, IZStyle *style);
// The identities of the style's members, and the change masks it was told of, in order.
std::vector<IUnknown *> zfw_style_members(IUnknown *style);
std::vector<DWORD> zfw_style_changes(IUnknown *style);

// One call of IZDocumentViewOps: its slot (3 or 4), the objects' identities and the view.
struct zfw_view_operation {
    int slot;
    std::vector<IUnknown *> objects;
    IUnknown *view;
};
std::vector<zfw_view_operation> zfw_view_operations(IUnknown *document);

// A view's window (null: none), its type (0: a graphic view), and its mapping: the window point
// (x, y) shows the model point (x0 + x * scale, y0 - y * scale, 0). E_INVALIDARG for a view of
// no document of ours, and for a scale that is not positive.
HRESULT zfw_set_view_window(IUnknown *view, HWND window);
HRESULT zfw_set_view_type(IUnknown *view, ULONG type);
HRESULT zfw_set_view_mapping(IUnknown *view, double x0, double y0, double scale);
// What the view's locating reports from now on, whatever the point: each hit is the owners
// entered around it, outermost first (each answers IZOwner), then the graphic hit.
HRESULT zfw_script_locate(IUnknown *view, const std::vector<std::vector<IUnknown *>> &hits);
// The criteria the view's locating made of its requests, in order: kind, point, other point
// and tolerance.
std::vector<std::array<double, 8>> zfw_locate_criteria(IUnknown *view);
// The number of IZGraphicView updates of the view (-1 for a view of no document of ours).
LONG zfw_view_updates(IUnknown *view);
// The calls of the document's command manager in order: "end" or "stop".
std::vector<std::string> zfw_command_calls(IUnknown *document);
