// Documents and the running application of our framework stand-in.
//
//   zfw_load_document        a document from a .vtd file
//   zfw_parse_document       a document from .vtd text in memory
//   zfw_set_active_document  which document a running application has open (else the
//                            environment's VTD_ACTIVE_DOCUMENT)
//   zfw_run_application      an application runs now, with a loaded document (or none)
//   zfw_reset                no application runs; the environment decides again
//
// The running application: while none runs, asking objcore for it (ZGetApplicationObject)
// starts one when the active-document setting names a file, with that document open (a file
// that does not load leaves it without a document: the reason is reported on standard error
// and GetActiveDocument answers the failure). Otherwise none runs, until the open-file dialog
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

#include <string>
#include <string_view>

// Loads the document at path. S_OK with *document (its IUnknown; it answers
// IZPersistManager); ZFW_E_CANTOPEN when the file cannot be read, ZFW_E_BADDOCUMENT when it
// breaks a rule, E_OUTOFMEMORY. message (when given) then holds the reason, starting with the
// file's name and the place: "line L, column C" for JSON syntax, else the JSON pointer of the
// offending value.
HRESULT zfw_load_document(const char *path, IUnknown **document, std::string *message);
// The same for text in memory; name stands for the file in messages.
HRESULT zfw_parse_document(std::string_view text, const char *name, IUnknown **document,
                           std::string *message);

// The active-document setting: stops the running application, if any; a path makes the next
// ask start an application with that document open, "" makes no application run, null goes
// back to VTD_ACTIVE_DOCUMENT.
void zfw_set_active_document(const char *path);
// Replaces the running application by a new one that has document open (null: none).
void zfw_run_application(IUnknown *document);
// Stops the running application and makes both the active-document setting and the open-file
// dialog's answer follow the environment again.
void zfw_reset();
