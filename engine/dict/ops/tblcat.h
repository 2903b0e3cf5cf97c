// The catalog rows of created and dropped tables and views.
//
//   xec_put_systables   the object's row of systables
//   xec_put_syscolns    one syscolumns row per column definition, its default as text
//   xec_dr_upd_dict     deletes the rows that describe a dropped table or view
//   xec_dflt_text       the dflt_value text of a default kind and literal
//
// Each runs catalog statements under the system schema's name; a failing statement ends the
// routine with its status and the rows written or deleted before it stay for the transaction.
#pragma once

#include "engine/dict/ddm_types.h"

#include <cstdint>

class sql_fdeflist_t;

constexpr int XEC_DFLT_TEXT = 251;    // a stored default and its terminator
constexpr int XEC_DFLT_LITERAL = 247; // the longest literal default

// The flags are "Y" or "N"; type is "T", "S", "V" or "C".
struct xec_tblrow_t {
    const char *creator;
    const char *owner;
    const char *tblname;
    std::int32_t id;
    const char *type;
    std::int32_t freepct;
    std::int32_t tsid;
    char has_pcnstrs, has_fcnstrs, has_ccnstrs, has_ucnstrs, tbl_status;
    std::int32_t rssid;
};

status_t xec_put_systables(const xec_tblrow_t &row);
// cols may be null (no rows). A literal longer than 247 characters: -20052, the rows before it
// written.
status_t xec_put_syscolns(const char *owner, const char *tblname, const sql_fdeflist_t *cols);
// The descriptor's constraint flags and record-store handle are used; a handle it lacks is
// opened into it (the descriptor's owner releases it).
status_t xec_dr_upd_dict(const char *owner, const char *tblname, tblinfo_t *tbl);
// Into out (251 bytes); false for a literal that is too long. null is set for no text.
bool xec_dflt_text(std::int32_t kind, const char *literal, char *out, bool &null);

class fld_list_t;

// The storage column list of column definitions, numbered from 0 in list order: number, the
// type's largest host size (one less for char and varchar), type id, NOT NULL, width, scale.
// Null after a report with tag when a type has no value class or memory is short. The caller
// frees it with vl_delete.
fld_list_t *xec_fdef_fields(const sql_fdeflist_t *cols, const char *tag);
