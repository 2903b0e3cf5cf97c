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

void qtree_t::rm_proj(qexpinfo_t *qe, qtree_t *&node, ptr_list_t *&map, int allowed) {
    node = this;
    for (sql_tree_t **child : {&left, &right}) {
        if (!*child)
            continue;
        auto *c = static_cast<qtree_t *>(*child);
        qtree_t *r = c;
        c->rm_proj(qe, r, map, allowed);
        if (r != c)
            child == &left ? take_left(r) : take_right(r);
    }
}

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

status_t qt_join_t::opt_joins(qexpinfo_t *qe, qtree_t *&node) {
    return qtree_t::opt_joins(qe, node);
}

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

status_t qt_sort_t::opt_sorts(qexpinfo_t *qe, qtree_t *&node) {
    return qtree_t::opt_sorts(qe, node);
}

void qt_project_t::idxaggr(qexpinfo_t *qe) { qtree_t::idxaggr(qe); }

void qt_project_t::rm_proj(qexpinfo_t *qe, qtree_t *&node, ptr_list_t *&map, int allowed) {
    qtree_t::rm_proj(qe, node, map, allowed);
}

void qt_sort_t::rm_proj(qexpinfo_t *qe, qtree_t *&node, ptr_list_t *&map, int allowed) {
    qtree_t::rm_proj(qe, node, map, allowed);
}

void qt_join_t::rm_proj(qexpinfo_t *qe, qtree_t *&node, ptr_list_t *&map, int allowed) {
    qtree_t::rm_proj(qe, node, map, allowed);
}

void qt_union_t::rm_proj(qexpinfo_t *qe, qtree_t *&node, ptr_list_t *&map, int allowed) {
    qtree_t::rm_proj(qe, node, map, allowed);
}

// ---------------------------------------------------------------------------------------------
// Base forms of the expression interface

void etree_t::rm_subpred(idxinfo_t *, etree_t *&out) {
    err_trace(MOD_PSR, "etree::rm_subpred", "not yet implemented");
    out = this;
}

void etree_t::setidxaggr(qexpinfo_t *, int &, ptr_list_t *, qt_tbl_t *, etree_t *&out) {
    err_trace(MOD_PSR, "etree::setidxaggr", "not yet implemented");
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

bool et_fldref_t::isidxfld(qexpinfo_t *, qtree_t *, idxinfo_t *) {
    err_trace(MOD_OPT, "et_fldref_t::isidxfld", "not yet implemented");
    return false;
}

bool et_fldref_t::ismcidxfld(qexpinfo_t *, qtree_t *, idxinfo_t *) {
    err_trace(MOD_OPT, "et_fldref_t::ismcidxfld", "not yet implemented");
    return false;
}

status_t et_fldref_t::opt_form_token(ptr_list_t *, char *, int &) {
    err_trace(MOD_OPT, "et_fldref_t::opt_form_token", "not yet implemented");
    return ST_OK;
}

bool et_fnop_t::chkidxaggr(qexpinfo_t *, qt_tbl_t *) {
    err_trace(MOD_OPT, "et_fnop_t::chkidxaggr", "not yet implemented");
    return false;
}

status_t et_fnop_t::opt_form_token(ptr_list_t *, char *, int &) {
    err_trace(MOD_OPT, "et_fnop_t::opt_form_token", "not yet implemented");
    return ST_OK;
}

void et_fnop_t::setidxaggr(qexpinfo_t *, int &, ptr_list_t *, qt_tbl_t *, etree_t *&out) {
    err_trace(MOD_OPT, "et_fnop_t::setidxaggr", "not yet implemented");
    out = this;
}

void et_pexpr_t::getidxflds(qexpinfo_t *, qtree_t *, sql_idxlist *&) {
    err_trace(MOD_OPT, "et_pexpr_t::getidxflds", "not yet implemented");
}

bool et_pexpr_t::isidxfld(qexpinfo_t *, qtree_t *, idxinfo_t *) {
    err_trace(MOD_OPT, "et_pexpr_t::isidxfld", "not yet implemented");
    return false;
}

bool et_pexpr_t::ismcidxfld(qexpinfo_t *, qtree_t *, idxinfo_t *) {
    err_trace(MOD_OPT, "et_pexpr_t::ismcidxfld", "not yet implemented");
    return false;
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

void qt_didx_t::opt_updt_penum(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_didx_t::opt_updt_penum", "not yet implemented");
}

bool qt_join_t::chkidx(qexpinfo_t *, ptr_list_t *, std::uint8_t &, std::uint8_t &, std::uint8_t &,
                       int &, int &, idxinfo_t *) {
    err_trace(MOD_OPT, "qt_join_t::chkidx", "not yet implemented");
    return false;
}

bool qt_join_t::chkmcidx(qexpinfo_t *, ptr_list_t *, std::uint8_t &, std::uint8_t &, std::uint8_t &,
                         int &, int &, idxinfo_t *) {
    err_trace(MOD_OPT, "qt_join_t::chkmcidx", "not yet implemented");
    return false;
}

bool qt_join_t::isdistinct(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_join_t::isdistinct", "not yet implemented");
    return false;
}

bool qt_join_t::ismcdistinct(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_join_t::ismcdistinct", "not yet implemented");
    return false;
}

void qt_join_t::opt_updt_penum(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_join_t::opt_updt_penum", "not yet implemented");
}

void qt_join_t::setidx(qexpinfo_t *, ptr_list_t *, int, qtree_t *&node) {
    err_trace(MOD_OPT, "qt_join_t::setidx", "not yet implemented");
    node = this;
}

void qt_join_t::setmcidx(qexpinfo_t *, ptr_list_t *, int, idxinfo_t *, int, qtree_t *&node) {
    err_trace(MOD_OPT, "qt_join_t::setmcidx", "not yet implemented");
    node = this;
}

bool qt_project_t::chkidx(qexpinfo_t *, ptr_list_t *, std::uint8_t &, std::uint8_t &,
                          std::uint8_t &, int &, int &, idxinfo_t *) {
    err_trace(MOD_OPT, "qt_project_t::chkidx", "not yet implemented");
    return false;
}

bool qt_project_t::chkmcidx(qexpinfo_t *, ptr_list_t *, std::uint8_t &, std::uint8_t &,
                            std::uint8_t &, int &, int &, idxinfo_t *) {
    err_trace(MOD_OPT, "qt_project_t::chkmcidx", "not yet implemented");
    return false;
}

void qt_project_t::get_sortlist(qexpinfo_t *, ptr_list_t *, ptr_list_t *, ptr_list_t *,
                                ptr_list_t *) {
    err_trace(MOD_OPT, "qt_project_t::get_sortlist", "not yet implemented");
}

bool qt_project_t::isdistinct(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_project_t::isdistinct", "not yet implemented");
    return false;
}

bool qt_project_t::ismcdistinct(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_project_t::ismcdistinct", "not yet implemented");
    return false;
}

void qt_project_t::opt_updt_penum(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_project_t::opt_updt_penum", "not yet implemented");
}

void qt_project_t::setidx(qexpinfo_t *, ptr_list_t *, int, qtree_t *&node) {
    err_trace(MOD_OPT, "qt_project_t::setidx", "not yet implemented");
    node = this;
}

void qt_project_t::setmcidx(qexpinfo_t *, ptr_list_t *, int, idxinfo_t *, int, qtree_t *&node) {
    err_trace(MOD_OPT, "qt_project_t::setmcidx", "not yet implemented");
    node = this;
}

void qt_remtbl_t::get_sortlist(qexpinfo_t *, ptr_list_t *, ptr_list_t *, ptr_list_t *,
                               ptr_list_t *) {
    err_trace(MOD_OPT, "qt_remtbl_t::get_sortlist", "not yet implemented");
}

void qt_restrict_t::opt_updt_penum(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_restrict_t::opt_updt_penum", "not yet implemented");
}

bool qt_sort_t::chkidx(qexpinfo_t *, ptr_list_t *, std::uint8_t &, std::uint8_t &, std::uint8_t &,
                       int &, int &, idxinfo_t *) {
    err_trace(MOD_OPT, "qt_sort_t::chkidx", "not yet implemented");
    return false;
}

bool qt_sort_t::chkmcidx(qexpinfo_t *, ptr_list_t *, std::uint8_t &, std::uint8_t &, std::uint8_t &,
                         int &, int &, idxinfo_t *) {
    err_trace(MOD_OPT, "qt_sort_t::chkmcidx", "not yet implemented");
    return false;
}

void qt_sort_t::get_sortlist(qexpinfo_t *, ptr_list_t *, ptr_list_t *, ptr_list_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_sort_t::get_sortlist", "not yet implemented");
}

void qt_sort_t::opt_updt_penum(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_sort_t::opt_updt_penum", "not yet implemented");
}

void qt_sort_t::setidx(qexpinfo_t *, ptr_list_t *, int, qtree_t *&node) {
    err_trace(MOD_OPT, "qt_sort_t::setidx", "not yet implemented");
    node = this;
}

void qt_sort_t::setmcidx(qexpinfo_t *, ptr_list_t *, int, idxinfo_t *, int, qtree_t *&node) {
    err_trace(MOD_OPT, "qt_sort_t::setmcidx", "not yet implemented");
    node = this;
}

void qt_tbl_t::get_sortlist(qexpinfo_t *, ptr_list_t *, ptr_list_t *, ptr_list_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_tbl_t::get_sortlist", "not yet implemented");
}

void qt_tbl_t::opt_updt_penum(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_tbl_t::opt_updt_penum", "not yet implemented");
}

bool qt_union_t::chkidx(qexpinfo_t *, ptr_list_t *, std::uint8_t &, std::uint8_t &, std::uint8_t &,
                        int &, int &, idxinfo_t *) {
    err_trace(MOD_OPT, "qt_union_t::chkidx", "not yet implemented");
    return false;
}

bool qt_union_t::chkmcidx(qexpinfo_t *, ptr_list_t *, std::uint8_t &, std::uint8_t &,
                          std::uint8_t &, int &, int &, idxinfo_t *) {
    err_trace(MOD_OPT, "qt_union_t::chkmcidx", "not yet implemented");
    return false;
}

void qt_union_t::get_sortlist(qexpinfo_t *, ptr_list_t *, ptr_list_t *, ptr_list_t *,
                              ptr_list_t *) {
    err_trace(MOD_OPT, "qt_union_t::get_sortlist", "not yet implemented");
}

bool qt_union_t::isdistinct(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_union_t::isdistinct", "not yet implemented");
    return false;
}

bool qt_union_t::ismcdistinct(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_union_t::ismcdistinct", "not yet implemented");
    return false;
}

void qt_union_t::opt_updt_penum(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_union_t::opt_updt_penum", "not yet implemented");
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


