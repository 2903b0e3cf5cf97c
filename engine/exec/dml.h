// What the statements that change rows (insert, update, delete) share.
//
//   xec_expected_type   the type a parameter marker takes from the column it is assigned to
//   xec_col_value       a NULL value object of a column's type, width and scale
//   xec_row_source      the query's table entry of the target, clearing the temporary tables
//                       before it
//   xec_chain_target    the base table at the end of a statement's chain of views
//   xec_open_source     the row source with its storage handles, ready for the row loop
//   xec_each_row        the row loop of a searched or positioned UPDATE or DELETE
//   xec_store_code      a storage failure stored straight into the SQLCA
//   xec_end_count       the row count into the SQLCA: warnings, no data
//   xec_trace_count     the trace line "XEC: %d TUPLE/S <verb>"
#pragma once

#include "engine/dict/ddm_types.h"
#include "engine/front/model/qexp.h"

constexpr int ST_NULL_MANDATORY = -20016; // "Null value supplied for a mandatory (not null) column"
constexpr int ST_SUBQ_MULTI = -20015;     // "Subquery returns multiple rows"
constexpr int ST_SUBQ_NONE = -20092;      // "No tuples selected by the subquery for update"
constexpr int ST_CONSTRAINT = -20116;     // a check or referential constraint is violated
constexpr int ST_VIEW_CHECK = -20080;     // "View check option violation"

// Fills scratch with col's type name, precision and scale as a marker assigned to it is
// described; false for a type without a description (scratch then stays empty).
bool xec_expected_type(const fldinfo_t &col, fldinfo_t &scratch);
// On the current engine heap; null after "No mem !".
data_t *xec_col_value(const char *tyname, int width, int scale, const char *tag);
// The entry of qe's table list with the owner and name of target, its table number in tblno;
// with clear, every temporary entry up to it forgets that its table was made. Null (after a
// report) when there is none.
tblinfo_t *xec_row_source(qexpinfo_t &qe, const tblinfo_t &target, int &tblno, bool clear);
// The last entry of the chain; null (after a report) when the chain is empty.
tblinfo_t *xec_chain_target(dls_head_t *chain, const char *tag);
// The row source of target in rec (created flags of the temporary entries before it cleared)
// with its record-store and table handles; null with st set when it cannot be had.
tblinfo_t *xec_open_source(qexpinfo_t &rec, const tblinfo_t &target, int &tblno, status_t &st, const char *tag);
// Runs the query for the target's rows and hands each row's id to change; with the one-row flag
// set (a positioned statement, or a plan of one row) it stops after the first. Answers the first
// failure, count the rows changed.
template <class F>
status_t xec_each_row(qexp_t &qexp, const tblinfo_t &target, int tblno, int &count, F change) {
    char name[DDM_NAME] = {};
    ddm_name_copy(name, target.tblname, sizeof name);
    qexpinfo_t &rec = qexp.rec;
    count = 0;
    for (;;) {
        std::uint8_t row = 0;
        if (status_t st = qexp.execute(row, name); st != ST_OK || !row)
            return st;
        if (status_t st = change(rec.tids ? rec.tids[tblno] : nullptr); st != ST_OK)
            return st;
        ++count;
        if (rec.onerow)
            return ST_OK;
    }
}
// Stores st as the current level's sqlcode (not through Xec_err) and answers it.
status_t xec_store_code(status_t st);
// After a row loop ended with st 0: count as rows processed; with nowhere the warnings 0 and 4
// for a count above 0; a count of 0 of a statement of the application's is no data (100).
void xec_end_count(SQLCA *ca, int count, bool nowhere);
void xec_trace_count(int count, const char *verb);
