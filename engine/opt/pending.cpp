// The optimizer's operations whose bodies are not built yet. The issue that builds an operation
// removes its entry from here.
//
// The node classes' own forms of the twelve rewrite phases pass the phase to the node's
// children and change nothing, so that the driver always runs all twelve over a tree that runs.
// Every other entry reports "not yet implemented" to err_trace and answers its neutral value.
#include "engine/front/cmd_ddl.h"
#include "engine/front/etree.h"
#include "engine/front/qtree.h"
#include "engine/opt/opt.h"

// ---------------------------------------------------------------------------------------------
// Walks of the phases whose base form the tree classes do not give

status_t qtree_t::opt_rep_remtbl(qexpinfo_t *qe, std::uint8_t &remote, char *linkname,
                                 opt_remrec_t *rec) {
    remote = 0;
    for (sql_tree_t *child : {left, right}) {
        if (!child)
            continue;
        std::uint8_t below = 0;
        status_t st = static_cast<qtree_t *>(child)->opt_rep_remtbl(qe, below, linkname, rec);
        if (st != ST_OK)
            return st;
    }
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Phase 6: restrictions

// ---------------------------------------------------------------------------------------------
// Phase 7: joins

// ---------------------------------------------------------------------------------------------
// Phase 4: remote accesses

status_t qt_tbl_t::opt_rep_remtbl(qexpinfo_t *qe, std::uint8_t &remote, char *linkname,
                                  opt_remrec_t *rec) {
    return qtree_t::opt_rep_remtbl(qe, remote, linkname, rec);
}

status_t qt_didx_t::opt_rep_remtbl(qexpinfo_t *qe, std::uint8_t &remote, char *linkname,
                                   opt_remrec_t *rec) {
    return qtree_t::opt_rep_remtbl(qe, remote, linkname, rec);
}

status_t qt_restrict_t::opt_rep_remtbl(qexpinfo_t *qe, std::uint8_t &remote, char *linkname,
                                       opt_remrec_t *rec) {
    return qtree_t::opt_rep_remtbl(qe, remote, linkname, rec);
}

status_t qt_project_t::opt_rep_remtbl(qexpinfo_t *qe, std::uint8_t &remote, char *linkname,
                                      opt_remrec_t *rec) {
    return qtree_t::opt_rep_remtbl(qe, remote, linkname, rec);
}

status_t qt_sort_t::opt_rep_remtbl(qexpinfo_t *qe, std::uint8_t &remote, char *linkname,
                                   opt_remrec_t *rec) {
    return qtree_t::opt_rep_remtbl(qe, remote, linkname, rec);
}

status_t qt_join_t::opt_rep_remtbl(qexpinfo_t *qe, std::uint8_t &remote, char *linkname,
                                   opt_remrec_t *rec) {
    return qtree_t::opt_rep_remtbl(qe, remote, linkname, rec);
}

status_t qt_union_t::opt_rep_remtbl(qexpinfo_t *qe, std::uint8_t &remote, char *linkname,
                                    opt_remrec_t *rec) {
    return qtree_t::opt_rep_remtbl(qe, remote, linkname, rec);
}

// ---------------------------------------------------------------------------------------------
// Phases 8, 9 and 11: sorts, aggregations, projections

// ---------------------------------------------------------------------------------------------
// Base forms of the expression interface

void etree_t::rm_subpred(idxinfo_t *, etree_t *&out) {
    err_trace(MOD_PSR, "etree::rm_subpred", "not yet implemented");
    out = this;
}

// ---------------------------------------------------------------------------------------------
// The operations of the index, sort, aggregate and remote-access choices

status_t et_arithop_t::opt_form_token(ptr_list_t *, char *, int &) {
    err_trace(MOD_OPT, "et_arithop_t::opt_form_token", "not yet implemented");
    return ST_OK;
}

status_t et_const_t::opt_form_token(ptr_list_t *, char *, int &) {
    err_trace(MOD_OPT, "et_const_t::opt_form_token", "not yet implemented");
    return ST_OK;
}

status_t et_fldref_t::opt_form_token(ptr_list_t *, char *, int &) {
    err_trace(MOD_OPT, "et_fldref_t::opt_form_token", "not yet implemented");
    return ST_OK;
}

status_t et_fnop_t::opt_form_token(ptr_list_t *, char *, int &) {
    err_trace(MOD_OPT, "et_fnop_t::opt_form_token", "not yet implemented");
    return ST_OK;
}

void et_pexpr_t::getidxflds(qexpinfo_t *, qtree_t *, sql_idxlist *&) {
    err_trace(MOD_OPT, "et_pexpr_t::getidxflds", "not yet implemented");
}

status_t et_pexpr_t::opt_form_token(ptr_list_t *, char *, int &) {
    err_trace(MOD_OPT, "et_pexpr_t::opt_form_token", "not yet implemented");
    return ST_OK;
}

void et_relop_t::getidxflds(qexpinfo_t *, qtree_t *, sql_idxlist *&) {
    err_trace(MOD_OPT, "et_relop_t::getidxflds", "not yet implemented");
}

status_t et_relop_t::opt_form_token(ptr_list_t *, char *, int &) {
    err_trace(MOD_OPT, "et_relop_t::opt_form_token", "not yet implemented");
    return ST_OK;
}

void et_relop_t::rm_subpred(idxinfo_t *, etree_t *&out) {
    err_trace(MOD_OPT, "et_relop_t::rm_subpred", "not yet implemented");
    out = this;
}

status_t et_sfn_todate_t::opt_form_token(ptr_list_t *, char *, int &) {
    err_trace(MOD_OPT, "et_sfn_todate_t::opt_form_token", "not yet implemented");
    return ST_OK;
}

void sql_et_logop_t::getidxflds(qexpinfo_t *, qtree_t *, sql_idxlist *&) {
    err_trace(MOD_OPT, "sql_et_logop_t::getidxflds", "not yet implemented");
}

status_t sql_et_logop_t::opt_form_token(ptr_list_t *, char *, int &) {
    err_trace(MOD_OPT, "sql_et_logop_t::opt_form_token", "not yet implemented");
    return ST_OK;
}

void sql_et_logop_t::rm_subpred(idxinfo_t *, etree_t *&out) {
    err_trace(MOD_OPT, "sql_et_logop_t::rm_subpred", "not yet implemented");
    out = this;
}


