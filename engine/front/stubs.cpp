// Own forms of the tree and statement classes whose bodies belong to later phases. Each
// reports "not yet implemented" to err_trace and answers its neutral value; the phase that
// provides an operation removes it from here.
#include "engine/front/cmd_ddl.h"
#include "engine/front/etree.h"
#include "engine/front/qtree.h"

// ---------------------------------------------------------------------------------------------
// Parse time (parser, query blocks, deep copies)

etree_t *et_arithop_t::psr_copy() {
    err_trace(MOD_PSR, "et_arithop_t::psr_copy", "not yet implemented");
    return nullptr;
}

void et_arithop_t::validate(status_t &st, std::uint8_t, int, std::uint8_t &complete) {
    err_trace(MOD_PSR, "et_arithop_t::validate", "not yet implemented");
    st = ST_OK;
    complete = 1;
}

void et_const_t::is_gexpr(status_t &st, int &cls) {
    err_trace(MOD_PSR, "et_const_t::is_gexpr", "not yet implemented");
    st = ST_OK;
    cls = 2;
}

etree_t *et_const_t::psr_copy() {
    err_trace(MOD_PSR, "et_const_t::psr_copy", "not yet implemented");
    return nullptr;
}

void et_fldref_t::chg_fldrefs(sql_pelist *, int &, etree_t *&repl) {
    err_trace(MOD_PSR, "et_fldref_t::chg_fldrefs", "not yet implemented");
    repl = this;
}

void et_fldref_t::chg_grattrs(sql_pelist *, int &, etree_t *&repl) {
    err_trace(MOD_PSR, "et_fldref_t::chg_grattrs", "not yet implemented");
    repl = this;
}

void et_fldref_t::get_chkcols(sql_fldlist *&) {
    err_trace(MOD_PSR, "et_fldref_t::get_chkcols", "not yet implemented");
}

void et_fldref_t::is_gexpr(status_t &st, int &cls) {
    err_trace(MOD_PSR, "et_fldref_t::is_gexpr", "not yet implemented");
    st = ST_OK;
    cls = 2;
}

etree_t *et_fldref_t::psr_copy() {
    err_trace(MOD_PSR, "et_fldref_t::psr_copy", "not yet implemented");
    return nullptr;
}

void et_fldref_t::validate(status_t &st, std::uint8_t, int, std::uint8_t &complete) {
    err_trace(MOD_PSR, "et_fldref_t::validate", "not yet implemented");
    st = ST_OK;
    complete = 1;
}

void et_fnop_t::chg_grattrs(sql_pelist *, int &, etree_t *&repl) {
    err_trace(MOD_PSR, "et_fnop_t::chg_grattrs", "not yet implemented");
    repl = this;
}

void et_fnop_t::is_gexpr(status_t &st, int &cls) {
    err_trace(MOD_PSR, "et_fnop_t::is_gexpr", "not yet implemented");
    st = ST_OK;
    cls = 2;
}

etree_t *et_fnop_t::psr_copy() {
    err_trace(MOD_PSR, "et_fnop_t::psr_copy", "not yet implemented");
    return nullptr;
}

void et_fnop_t::validate(status_t &st, std::uint8_t, int, std::uint8_t &complete) {
    err_trace(MOD_PSR, "et_fnop_t::validate", "not yet implemented");
    st = ST_OK;
    complete = 1;
}

void et_param_t::is_gexpr(status_t &st, int &cls) {
    err_trace(MOD_PSR, "et_param_t::is_gexpr", "not yet implemented");
    st = ST_OK;
    cls = 2;
}

etree_t *et_param_t::psr_copy() {
    err_trace(MOD_PSR, "et_param_t::psr_copy", "not yet implemented");
    return nullptr;
}

void et_pexpr_t::is_gexpr(status_t &st, int &cls) {
    err_trace(MOD_PSR, "et_pexpr_t::is_gexpr", "not yet implemented");
    st = ST_OK;
    cls = 2;
}

void et_pexpr_t::psr_chg_penum(std::int16_t *, std::int16_t *, int, bool) {
    err_trace(MOD_PSR, "et_pexpr_t::psr_chg_penum", "not yet implemented");
}

etree_t *et_pexpr_t::psr_copy() {
    err_trace(MOD_PSR, "et_pexpr_t::psr_copy", "not yet implemented");
    return nullptr;
}

void et_relop_t::psr_chg_base(std::int16_t *, qtree_t *&, int) {
    err_trace(MOD_PSR, "et_relop_t::psr_chg_base", "not yet implemented");
}

etree_t *et_relop_t::psr_copy() {
    err_trace(MOD_PSR, "et_relop_t::psr_copy", "not yet implemented");
    return nullptr;
}

void et_relop_t::validate(status_t &st, std::uint8_t, int, std::uint8_t &complete) {
    err_trace(MOD_PSR, "et_relop_t::validate", "not yet implemented");
    st = ST_OK;
    complete = 1;
}

void et_sfn_todate_t::is_gexpr(status_t &st, int &cls) {
    err_trace(MOD_PSR, "et_sfn_todate_t::is_gexpr", "not yet implemented");
    st = ST_OK;
    cls = 2;
}

etree_t *et_sfn_todate_t::psr_copy() {
    err_trace(MOD_PSR, "et_sfn_todate_t::psr_copy", "not yet implemented");
    return nullptr;
}

void et_sfn_todate_t::validate(status_t &st, std::uint8_t, int, std::uint8_t &complete) {
    err_trace(MOD_PSR, "et_sfn_todate_t::validate", "not yet implemented");
    st = ST_OK;
    complete = 1;
}

status_t qt_inter_t::do_qtr(qtree_t *&repl) {
    err_trace(MOD_PSR, "qt_inter_t::do_qtr", "not yet implemented");
    repl = this;
    return ST_OK;
}

void qt_inter_t::psr_build_tree(status_t &st, sql_selist *, int, qtree_t *&root) {
    err_trace(MOD_PSR, "qt_inter_t::psr_build_tree", "not yet implemented");
    st = ST_OK;
    root = this;
}

qtree_t *qt_join_t::psr_copy() {
    err_trace(MOD_PSR, "qt_join_t::psr_copy", "not yet implemented");
    return nullptr;
}

status_t qt_minus_t::do_qtr(qtree_t *&repl) {
    err_trace(MOD_PSR, "qt_minus_t::do_qtr", "not yet implemented");
    repl = this;
    return ST_OK;
}

void qt_minus_t::psr_build_tree(status_t &st, sql_selist *, int, qtree_t *&root) {
    err_trace(MOD_PSR, "qt_minus_t::psr_build_tree", "not yet implemented");
    st = ST_OK;
    root = this;
}

status_t qt_project_t::do_orderby(sql_selist *&, qtree_t *&root) {
    err_trace(MOD_PSR, "qt_project_t::do_orderby", "not yet implemented");
    root = this;
    return ST_OK;
}

status_t qt_project_t::do_qtr(qtree_t *&repl) {
    err_trace(MOD_PSR, "qt_project_t::do_qtr", "not yet implemented");
    repl = this;
    return ST_OK;
}

void qt_project_t::psr_build_tree(status_t &st, sql_selist *, int, qtree_t *&root) {
    err_trace(MOD_PSR, "qt_project_t::psr_build_tree", "not yet implemented");
    st = ST_OK;
    root = this;
}

qtree_t *qt_project_t::psr_copy() {
    err_trace(MOD_PSR, "qt_project_t::psr_copy", "not yet implemented");
    return nullptr;
}

status_t qt_project_t::psr_nest() {
    err_trace(MOD_PSR, "qt_project_t::psr_nest", "not yet implemented");
    return ST_OK;
}

status_t qt_project_t::psr_sep_aggrs(std::uint8_t, qtree_t *&root) {
    err_trace(MOD_PSR, "qt_project_t::psr_sep_aggrs", "not yet implemented");
    root = this;
    return ST_OK;
}

status_t qt_project_t::set_shmem(qtree_t *&root) {
    err_trace(MOD_PSR, "qt_project_t::set_shmem", "not yet implemented");
    root = this;
    return ST_OK;
}

qtree_t *qt_remtbl_t::psr_copy() {
    err_trace(MOD_PSR, "qt_remtbl_t::psr_copy", "not yet implemented");
    return nullptr;
}

void qt_restrict_t::chg_fldrefs(sql_pelist *, int &) {
    err_trace(MOD_PSR, "qt_restrict_t::chg_fldrefs", "not yet implemented");
}

void qt_restrict_t::chg_grattrs(sql_pelist *, int &) {
    err_trace(MOD_PSR, "qt_restrict_t::chg_grattrs", "not yet implemented");
}

status_t qt_restrict_t::chg_logop_or(qtree_t *, qtree_t *&root, std::uint8_t) {
    err_trace(MOD_PSR, "qt_restrict_t::chg_logop_or", "not yet implemented");
    root = this;
    return ST_OK;
}

qtree_t *qt_restrict_t::psr_copy() {
    err_trace(MOD_PSR, "qt_restrict_t::psr_copy", "not yet implemented");
    return nullptr;
}

status_t qt_restrict_t::psr_merge_restricts() {
    err_trace(MOD_PSR, "qt_restrict_t::psr_merge_restricts", "not yet implemented");
    return ST_OK;
}

void qt_restrict_t::psr_set_base(std::int16_t *, std::int16_t *, int) {
    err_trace(MOD_PSR, "qt_restrict_t::psr_set_base", "not yet implemented");
}

qtree_t *qt_sort_t::psr_copy() {
    err_trace(MOD_PSR, "qt_sort_t::psr_copy", "not yet implemented");
    return nullptr;
}

qtree_t *qt_tbl_t::psr_copy() {
    err_trace(MOD_PSR, "qt_tbl_t::psr_copy", "not yet implemented");
    return nullptr;
}

status_t qt_union_t::do_distinct(qtree_t *&repl) {
    err_trace(MOD_PSR, "qt_union_t::do_distinct", "not yet implemented");
    repl = this;
    return ST_OK;
}

status_t qt_union_t::do_orderby(sql_selist *&, qtree_t *&root) {
    err_trace(MOD_PSR, "qt_union_t::do_orderby", "not yet implemented");
    root = this;
    return ST_OK;
}

status_t qt_union_t::do_qtr(qtree_t *&repl) {
    err_trace(MOD_PSR, "qt_union_t::do_qtr", "not yet implemented");
    repl = this;
    return ST_OK;
}

void qt_union_t::psr_build_tree(status_t &st, sql_selist *, int, qtree_t *&root) {
    err_trace(MOD_PSR, "qt_union_t::psr_build_tree", "not yet implemented");
    st = ST_OK;
    root = this;
}

qtree_t *qt_union_t::psr_copy() {
    err_trace(MOD_PSR, "qt_union_t::psr_copy", "not yet implemented");
    return nullptr;
}

status_t qt_union_t::set_shmem(qtree_t *&root) {
    err_trace(MOD_PSR, "qt_union_t::set_shmem", "not yet implemented");
    root = this;
    return ST_OK;
}

status_t sql_et_logop_t::do_etr(etree_t *&root) {
    err_trace(MOD_PSR, "sql_et_logop_t::do_etr", "not yet implemented");
    root = this;
    return ST_OK;
}

etree_t *sql_et_logop_t::psr_copy() {
    err_trace(MOD_PSR, "sql_et_logop_t::psr_copy", "not yet implemented");
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// View manager

status_t qt_didx_t::vm_alter_attrs(qexpinfo_t *, int, int, int &) {
    err_trace(MOD_VM, "qt_didx_t::vm_alter_attrs", "not yet implemented");
    return ST_OK;
}

status_t qt_didx_t::vm_chk_n_bldtree(qexpinfo_t *) {
    err_trace(MOD_VM, "qt_didx_t::vm_chk_n_bldtree", "not yet implemented");
    return ST_OK;
}

status_t qt_join_t::vm_alter_attrs(qexpinfo_t *, int, int, int &) {
    err_trace(MOD_VM, "qt_join_t::vm_alter_attrs", "not yet implemented");
    return ST_OK;
}

status_t qt_join_t::vm_get_fldlist(qexpinfo_t *, ptr_list_t *, sql_fldlist *, std::uint8_t &) {
    err_trace(MOD_VM, "qt_join_t::vm_get_fldlist", "not yet implemented");
    return ST_OK;
}

status_t qt_project_t::vm_alter_attrs(qexpinfo_t *, int, int, int &) {
    err_trace(MOD_VM, "qt_project_t::vm_alter_attrs", "not yet implemented");
    return ST_OK;
}

status_t qt_project_t::vm_conv_fldref(qexpinfo_t *) {
    err_trace(MOD_VM, "qt_project_t::vm_conv_fldref", "not yet implemented");
    return ST_OK;
}

status_t qt_project_t::vm_get_fldlist(qexpinfo_t *, ptr_list_t *, sql_fldlist *, std::uint8_t &) {
    err_trace(MOD_VM, "qt_project_t::vm_get_fldlist", "not yet implemented");
    return ST_OK;
}

status_t qt_restrict_t::vm_alter_attrs(qexpinfo_t *, int, int, int &) {
    err_trace(MOD_VM, "qt_restrict_t::vm_alter_attrs", "not yet implemented");
    return ST_OK;
}

status_t qt_sort_t::vm_alter_attrs(qexpinfo_t *, int, int, int &) {
    err_trace(MOD_VM, "qt_sort_t::vm_alter_attrs", "not yet implemented");
    return ST_OK;
}

status_t qt_tbl_t::vm_alter_attrs(qexpinfo_t *, int, int, int &) {
    err_trace(MOD_VM, "qt_tbl_t::vm_alter_attrs", "not yet implemented");
    return ST_OK;
}

status_t qt_tbl_t::vm_chk_n_bldtree(qexpinfo_t *) {
    err_trace(MOD_VM, "qt_tbl_t::vm_chk_n_bldtree", "not yet implemented");
    return ST_OK;
}

void sql_crtbl_t::vm_view_substn(status_t &st) {
    err_trace(MOD_VM, "sql_crtbl_t::vm_view_substn", "not yet implemented");
    st = ST_OK;
}

void sql_delete_t::vm_view_substn(status_t &st) {
    err_trace(MOD_VM, "sql_delete_t::vm_view_substn", "not yet implemented");
    st = ST_OK;
}

void sql_insert_t::vm_view_substn(status_t &st) {
    err_trace(MOD_VM, "sql_insert_t::vm_view_substn", "not yet implemented");
    st = ST_OK;
}

void sql_select_t::vm_view_substn(status_t &st) {
    err_trace(MOD_VM, "sql_select_t::vm_view_substn", "not yet implemented");
    st = ST_OK;
}

void sql_update_t::vm_view_substn(status_t &st) {
    err_trace(MOD_VM, "sql_update_t::vm_view_substn", "not yet implemented");
    st = ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Optimizer phases

etree_t *et_arithop_t::get_copy(int &, etree_t *) {
    err_trace(MOD_OPT, "et_arithop_t::get_copy", "not yet implemented");
    return nullptr;
}

status_t et_arithop_t::opt_form_token(ptr_list_t *, char *, int &) {
    err_trace(MOD_OPT, "et_arithop_t::opt_form_token", "not yet implemented");
    return ST_OK;
}

etree_t *et_const_t::get_copy(int &, etree_t *) {
    err_trace(MOD_OPT, "et_const_t::get_copy", "not yet implemented");
    return nullptr;
}

status_t et_const_t::opt_form_token(ptr_list_t *, char *, int &) {
    err_trace(MOD_OPT, "et_const_t::opt_form_token", "not yet implemented");
    return ST_OK;
}

etree_t *et_fldref_t::get_copy(int &, etree_t *) {
    err_trace(MOD_OPT, "et_fldref_t::get_copy", "not yet implemented");
    return nullptr;
}

void et_fldref_t::get_fldid(qexpinfo_t *, qtree_t *, int &) {
    err_trace(MOD_OPT, "et_fldref_t::get_fldid", "not yet implemented");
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

etree_t *et_fnop_t::get_copy(int &, etree_t *) {
    err_trace(MOD_OPT, "et_fnop_t::get_copy", "not yet implemented");
    return nullptr;
}

status_t et_fnop_t::opt_form_token(ptr_list_t *, char *, int &) {
    err_trace(MOD_OPT, "et_fnop_t::opt_form_token", "not yet implemented");
    return ST_OK;
}

void et_fnop_t::setidxaggr(qexpinfo_t *, int &, ptr_list_t *, qt_tbl_t *, etree_t *&out) {
    err_trace(MOD_OPT, "et_fnop_t::setidxaggr", "not yet implemented");
    out = this;
}

etree_t *et_param_t::get_copy(int &, etree_t *) {
    err_trace(MOD_OPT, "et_param_t::get_copy", "not yet implemented");
    return nullptr;
}

bool et_pexpr_t::aggrfn(qexpinfo_t *, qtree_t *) {
    err_trace(MOD_OPT, "et_pexpr_t::aggrfn", "not yet implemented");
    return false;
}

etree_t *et_pexpr_t::get_copy(int &, etree_t *) {
    err_trace(MOD_OPT, "et_pexpr_t::get_copy", "not yet implemented");
    return nullptr;
}

void et_pexpr_t::get_fldid(qexpinfo_t *, qtree_t *, int &) {
    err_trace(MOD_OPT, "et_pexpr_t::get_fldid", "not yet implemented");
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

void et_pexpr_t::subst_pexprs(qexpinfo_t *, sql_pelist *, etree_t *&expr) {
    err_trace(MOD_OPT, "et_pexpr_t::subst_pexprs", "not yet implemented");
    expr = this;
}

etree_t *et_relop_t::get_copy(int &, etree_t *) {
    err_trace(MOD_OPT, "et_relop_t::get_copy", "not yet implemented");
    return nullptr;
}

status_t et_relop_t::get_predlist(qexpinfo_t *, qtree_t *, qt_restrict_t *, sql_predlist *&) {
    err_trace(MOD_OPT, "et_relop_t::get_predlist", "not yet implemented");
    return ST_OK;
}

void et_relop_t::getidxflds(qexpinfo_t *, qtree_t *, sql_idxlist *&) {
    err_trace(MOD_OPT, "et_relop_t::getidxflds", "not yet implemented");
}

status_t et_relop_t::opt_form_token(ptr_list_t *, char *, int &) {
    err_trace(MOD_OPT, "et_relop_t::opt_form_token", "not yet implemented");
    return ST_OK;
}

status_t et_relop_t::rm_pred(idxinfo_t *, etree_t *&out) {
    err_trace(MOD_OPT, "et_relop_t::rm_pred", "not yet implemented");
    out = this;
    return ST_OK;
}

void et_relop_t::rm_subpred(idxinfo_t *, etree_t *&out) {
    err_trace(MOD_OPT, "et_relop_t::rm_subpred", "not yet implemented");
    out = this;
}

status_t et_relop_t::transform_pred(qexpinfo_t *, qtree_t *, qt_restrict_t *, etree_t *&out) {
    err_trace(MOD_OPT, "et_relop_t::transform_pred", "not yet implemented");
    out = this;
    return ST_OK;
}

etree_t *et_sfn_todate_t::get_copy(int &, etree_t *) {
    err_trace(MOD_OPT, "et_sfn_todate_t::get_copy", "not yet implemented");
    return nullptr;
}

status_t et_sfn_todate_t::opt_form_token(ptr_list_t *, char *, int &) {
    err_trace(MOD_OPT, "et_sfn_todate_t::opt_form_token", "not yet implemented");
    return ST_OK;
}

bool qt_didx_t::chkidx(qexpinfo_t *, ptr_list_t *, std::uint8_t &, std::uint8_t &, std::uint8_t &,
                       int &, int &, idxinfo_t *) {
    err_trace(MOD_OPT, "qt_didx_t::chkidx", "not yet implemented");
    return false;
}

bool qt_didx_t::chkmcidx(qexpinfo_t *, ptr_list_t *, std::uint8_t &, std::uint8_t &, std::uint8_t &,
                         int &, int &, idxinfo_t *) {
    err_trace(MOD_OPT, "qt_didx_t::chkmcidx", "not yet implemented");
    return false;
}

void qt_didx_t::get_rsts(qexpinfo_t *, ptr_list_t *, ptr_list_t *, ptr_list_t *&) {
    err_trace(MOD_OPT, "qt_didx_t::get_rsts", "not yet implemented");
}

void qt_didx_t::get_sortlist(qexpinfo_t *, ptr_list_t *, ptr_list_t *, ptr_list_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_didx_t::get_sortlist", "not yet implemented");
}

bool qt_didx_t::is_singletpl() {
    err_trace(MOD_OPT, "qt_didx_t::is_singletpl", "not yet implemented");
    return false;
}

bool qt_didx_t::isdistinct(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_didx_t::isdistinct", "not yet implemented");
    return false;
}

bool qt_didx_t::ismcdistinct(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_didx_t::ismcdistinct", "not yet implemented");
    return false;
}

status_t qt_didx_t::opt_rep_remtbl(qexpinfo_t *, std::uint8_t &remote, char *, opt_remrec_t *) {
    err_trace(MOD_OPT, "qt_didx_t::opt_rep_remtbl", "not yet implemented");
    remote = 0;
    return ST_OK;
}

void qt_didx_t::opt_updt_penum(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_didx_t::opt_updt_penum", "not yet implemented");
}

status_t qt_didx_t::set_idxscan(qexpinfo_t *, ptr_list_t *, idxinfo_t *, qtree_t *&node,
                                sql_predlist *&) {
    err_trace(MOD_OPT, "qt_didx_t::set_idxscan", "not yet implemented");
    node = this;
    return ST_OK;
}

void qt_didx_t::set_iscan(qexpinfo_t *, idxinfo_t *, int, int &oldkey) {
    err_trace(MOD_OPT, "qt_didx_t::set_iscan", "not yet implemented");
    oldkey = -1;
}

void qt_didx_t::setidx(qexpinfo_t *, ptr_list_t *, int, qtree_t *&node) {
    err_trace(MOD_OPT, "qt_didx_t::setidx", "not yet implemented");
    node = this;
}

void qt_didx_t::setmcidx(qexpinfo_t *, ptr_list_t *, int, idxinfo_t *, int, qtree_t *&node) {
    err_trace(MOD_OPT, "qt_didx_t::setmcidx", "not yet implemented");
    node = this;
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

void qt_join_t::equi_joins(qexpinfo_t *) {
    err_trace(MOD_OPT, "qt_join_t::equi_joins", "not yet implemented");
}

void qt_join_t::get_rsts(qexpinfo_t *, ptr_list_t *, ptr_list_t *, ptr_list_t *&) {
    err_trace(MOD_OPT, "qt_join_t::get_rsts", "not yet implemented");
}

bool qt_join_t::isdistinct(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_join_t::isdistinct", "not yet implemented");
    return false;
}

bool qt_join_t::ismcdistinct(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_join_t::ismcdistinct", "not yet implemented");
    return false;
}

void qt_join_t::mvdown(qexpinfo_t *, qt_restrict_t *, int, int) {
    err_trace(MOD_OPT, "qt_join_t::mvdown", "not yet implemented");
}

status_t qt_join_t::opt_joins(qexpinfo_t *, qtree_t *&node) {
    err_trace(MOD_OPT, "qt_join_t::opt_joins", "not yet implemented");
    node = this;
    return ST_OK;
}

status_t qt_join_t::opt_rep_remtbl(qexpinfo_t *, std::uint8_t &remote, char *, opt_remrec_t *) {
    err_trace(MOD_OPT, "qt_join_t::opt_rep_remtbl", "not yet implemented");
    remote = 0;
    return ST_OK;
}

void qt_join_t::opt_updt_penum(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_join_t::opt_updt_penum", "not yet implemented");
}

void qt_join_t::rm_proj(qexpinfo_t *, qtree_t *&node, ptr_list_t *&, int) {
    err_trace(MOD_OPT, "qt_join_t::rm_proj", "not yet implemented");
    node = this;
}

void qt_join_t::setidx(qexpinfo_t *, ptr_list_t *, int, qtree_t *&node) {
    err_trace(MOD_OPT, "qt_join_t::setidx", "not yet implemented");
    node = this;
}

void qt_join_t::setmcidx(qexpinfo_t *, ptr_list_t *, int, idxinfo_t *, int, qtree_t *&node) {
    err_trace(MOD_OPT, "qt_join_t::setmcidx", "not yet implemented");
    node = this;
}

void qt_project_t::chg_tblscan(qexpinfo_t *) {
    err_trace(MOD_OPT, "qt_project_t::chg_tblscan", "not yet implemented");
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

void qt_project_t::get_rsts(qexpinfo_t *, ptr_list_t *, ptr_list_t *, ptr_list_t *&) {
    err_trace(MOD_OPT, "qt_project_t::get_rsts", "not yet implemented");
}

void qt_project_t::get_sortlist(qexpinfo_t *, ptr_list_t *, ptr_list_t *, ptr_list_t *,
                                ptr_list_t *) {
    err_trace(MOD_OPT, "qt_project_t::get_sortlist", "not yet implemented");
}

void qt_project_t::idxaggr(qexpinfo_t *) {
    err_trace(MOD_OPT, "qt_project_t::idxaggr", "not yet implemented");
}

bool qt_project_t::isdistinct(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_project_t::isdistinct", "not yet implemented");
    return false;
}

bool qt_project_t::ismcdistinct(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_project_t::ismcdistinct", "not yet implemented");
    return false;
}

void qt_project_t::mvdown(qexpinfo_t *, qt_restrict_t *, int, int) {
    err_trace(MOD_OPT, "qt_project_t::mvdown", "not yet implemented");
}

status_t qt_project_t::opt_rep_remtbl(qexpinfo_t *, std::uint8_t &remote, char *, opt_remrec_t *) {
    err_trace(MOD_OPT, "qt_project_t::opt_rep_remtbl", "not yet implemented");
    remote = 0;
    return ST_OK;
}

void qt_project_t::opt_updt_penum(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_project_t::opt_updt_penum", "not yet implemented");
}

void qt_project_t::rm_proj(qexpinfo_t *, qtree_t *&node, ptr_list_t *&, int) {
    err_trace(MOD_OPT, "qt_project_t::rm_proj", "not yet implemented");
    node = this;
}

std::uint8_t qt_project_t::rm_ttbl(qexpinfo_t *, int) {
    err_trace(MOD_OPT, "qt_project_t::rm_ttbl", "not yet implemented");
    return 0;
}

status_t qt_project_t::set_idxscan(qexpinfo_t *, ptr_list_t *, idxinfo_t *, qtree_t *&node,
                                   sql_predlist *&) {
    err_trace(MOD_OPT, "qt_project_t::set_idxscan", "not yet implemented");
    node = this;
    return ST_OK;
}

void qt_project_t::set_iscan(qexpinfo_t *, idxinfo_t *, int, int &oldkey) {
    err_trace(MOD_OPT, "qt_project_t::set_iscan", "not yet implemented");
    oldkey = -1;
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

status_t qt_remtbl_t::set_idxscan(qexpinfo_t *, ptr_list_t *, idxinfo_t *, qtree_t *&node,
                                  sql_predlist *&) {
    err_trace(MOD_OPT, "qt_remtbl_t::set_idxscan", "not yet implemented");
    node = this;
    return ST_OK;
}

void qt_remtbl_t::set_iscan(qexpinfo_t *, idxinfo_t *, int, int &oldkey) {
    err_trace(MOD_OPT, "qt_remtbl_t::set_iscan", "not yet implemented");
    oldkey = -1;
}

bool qt_restrict_t::brk_rsts(qexpinfo_t *) {
    err_trace(MOD_OPT, "qt_restrict_t::brk_rsts", "not yet implemented");
    return false;
}

void qt_restrict_t::get_rsts(qexpinfo_t *, ptr_list_t *, ptr_list_t *, ptr_list_t *&) {
    err_trace(MOD_OPT, "qt_restrict_t::get_rsts", "not yet implemented");
}

bool qt_restrict_t::mrg_rsts(qexpinfo_t *, qtree_t *&node, int &) {
    err_trace(MOD_OPT, "qt_restrict_t::mrg_rsts", "not yet implemented");
    node = this;
    return false;
}

bool qt_restrict_t::mv_rsts(qexpinfo_t *, qtree_t *&node, int &) {
    err_trace(MOD_OPT, "qt_restrict_t::mv_rsts", "not yet implemented");
    node = this;
    return false;
}

void qt_restrict_t::mvdown(qexpinfo_t *, qt_restrict_t *, int, int) {
    err_trace(MOD_OPT, "qt_restrict_t::mvdown", "not yet implemented");
}

status_t qt_restrict_t::opt_idx_for_restricts(qexpinfo_t *, qtree_t *&node) {
    err_trace(MOD_OPT, "qt_restrict_t::opt_idx_for_restricts", "not yet implemented");
    node = this;
    return ST_OK;
}

status_t qt_restrict_t::opt_rep_remtbl(qexpinfo_t *, std::uint8_t &remote, char *, opt_remrec_t *) {
    err_trace(MOD_OPT, "qt_restrict_t::opt_rep_remtbl", "not yet implemented");
    remote = 0;
    return ST_OK;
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

void qt_sort_t::mvdown(qexpinfo_t *, qt_restrict_t *, int, int) {
    err_trace(MOD_OPT, "qt_sort_t::mvdown", "not yet implemented");
}

status_t qt_sort_t::opt_rep_remtbl(qexpinfo_t *, std::uint8_t &remote, char *, opt_remrec_t *) {
    err_trace(MOD_OPT, "qt_sort_t::opt_rep_remtbl", "not yet implemented");
    remote = 0;
    return ST_OK;
}

status_t qt_sort_t::opt_sorts(qexpinfo_t *, qtree_t *&node) {
    err_trace(MOD_OPT, "qt_sort_t::opt_sorts", "not yet implemented");
    node = this;
    return ST_OK;
}

void qt_sort_t::opt_updt_penum(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_sort_t::opt_updt_penum", "not yet implemented");
}

void qt_sort_t::rm_proj(qexpinfo_t *, qtree_t *&node, ptr_list_t *&, int) {
    err_trace(MOD_OPT, "qt_sort_t::rm_proj", "not yet implemented");
    node = this;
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

bool qt_tbl_t::is_singletpl() {
    err_trace(MOD_OPT, "qt_tbl_t::is_singletpl", "not yet implemented");
    return false;
}

status_t qt_tbl_t::opt_rep_remtbl(qexpinfo_t *, std::uint8_t &remote, char *, opt_remrec_t *) {
    err_trace(MOD_OPT, "qt_tbl_t::opt_rep_remtbl", "not yet implemented");
    remote = 0;
    return ST_OK;
}

void qt_tbl_t::opt_updt_penum(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_tbl_t::opt_updt_penum", "not yet implemented");
}

status_t qt_tbl_t::set_idxscan(qexpinfo_t *, ptr_list_t *, idxinfo_t *, qtree_t *&node,
                               sql_predlist *&) {
    err_trace(MOD_OPT, "qt_tbl_t::set_idxscan", "not yet implemented");
    node = this;
    return ST_OK;
}

void qt_tbl_t::set_iscan(qexpinfo_t *, idxinfo_t *, int, int &oldkey) {
    err_trace(MOD_OPT, "qt_tbl_t::set_iscan", "not yet implemented");
    oldkey = -1;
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

void qt_union_t::mvdown(qexpinfo_t *, qt_restrict_t *, int, int) {
    err_trace(MOD_OPT, "qt_union_t::mvdown", "not yet implemented");
}

status_t qt_union_t::opt_rep_remtbl(qexpinfo_t *, std::uint8_t &remote, char *, opt_remrec_t *) {
    err_trace(MOD_OPT, "qt_union_t::opt_rep_remtbl", "not yet implemented");
    remote = 0;
    return ST_OK;
}

void qt_union_t::opt_updt_penum(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "qt_union_t::opt_updt_penum", "not yet implemented");
}

void qt_union_t::rm_proj(qexpinfo_t *, qtree_t *&node, ptr_list_t *&, int) {
    err_trace(MOD_OPT, "qt_union_t::rm_proj", "not yet implemented");
    node = this;
}

void sql_crtbl_t::optimize(status_t &st, SQLCA *) {
    err_trace(MOD_OPT, "sql_crtbl_t::optimize", "not yet implemented");
    st = ST_OK;
}

void sql_delete_t::optimize(status_t &st, SQLCA *) {
    err_trace(MOD_OPT, "sql_delete_t::optimize", "not yet implemented");
    st = ST_OK;
}

etree_t *sql_et_logop_t::get_copy(int &, etree_t *) {
    err_trace(MOD_OPT, "sql_et_logop_t::get_copy", "not yet implemented");
    return nullptr;
}

status_t sql_et_logop_t::get_predlist(qexpinfo_t *, qtree_t *, qt_restrict_t *, sql_predlist *&) {
    err_trace(MOD_OPT, "sql_et_logop_t::get_predlist", "not yet implemented");
    return ST_OK;
}

void sql_et_logop_t::getidxflds(qexpinfo_t *, qtree_t *, sql_idxlist *&) {
    err_trace(MOD_OPT, "sql_et_logop_t::getidxflds", "not yet implemented");
}

status_t sql_et_logop_t::opt_form_token(ptr_list_t *, char *, int &) {
    err_trace(MOD_OPT, "sql_et_logop_t::opt_form_token", "not yet implemented");
    return ST_OK;
}

status_t sql_et_logop_t::rm_pred(idxinfo_t *, etree_t *&out) {
    err_trace(MOD_OPT, "sql_et_logop_t::rm_pred", "not yet implemented");
    out = this;
    return ST_OK;
}

void sql_et_logop_t::rm_subpred(idxinfo_t *, etree_t *&out) {
    err_trace(MOD_OPT, "sql_et_logop_t::rm_subpred", "not yet implemented");
    out = this;
}

status_t sql_et_logop_t::transform_pred(qexpinfo_t *, qtree_t *, qt_restrict_t *, etree_t *&out) {
    err_trace(MOD_OPT, "sql_et_logop_t::transform_pred", "not yet implemented");
    out = this;
    return ST_OK;
}

void sql_insert_t::optimize(status_t &st, SQLCA *) {
    err_trace(MOD_OPT, "sql_insert_t::optimize", "not yet implemented");
    st = ST_OK;
}

void sql_select_t::optimize(status_t &st, SQLCA *) {
    err_trace(MOD_OPT, "sql_select_t::optimize", "not yet implemented");
    st = ST_OK;
}


void sql_update_t::optimize(status_t &st, SQLCA *) {
    err_trace(MOD_OPT, "sql_update_t::optimize", "not yet implemented");
    st = ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Cost model

void et_const_t::eval_expcost(status_t &st, qexpinfo_t *, qtree_t *, cost_et_t *&cost) {
    err_trace(MOD_COST, "et_const_t::eval_expcost", "not yet implemented");
    st = ST_OK;
    cost = nullptr;
}

void et_fldref_t::eval_expcost(status_t &st, qexpinfo_t *, qtree_t *, cost_et_t *&cost) {
    err_trace(MOD_COST, "et_fldref_t::eval_expcost", "not yet implemented");
    st = ST_OK;
    cost = nullptr;
}

void et_fldref_t::eval_fldcost(status_t &st, qexpinfo_t *, ptr_list_t *, cost_et_t *&cost) {
    err_trace(MOD_COST, "et_fldref_t::eval_fldcost", "not yet implemented");
    st = ST_OK;
    cost = nullptr;
}

void et_pexpr_t::eval_expcost(status_t &st, qexpinfo_t *, qtree_t *, cost_et_t *&cost) {
    err_trace(MOD_COST, "et_pexpr_t::eval_expcost", "not yet implemented");
    st = ST_OK;
    cost = nullptr;
}

void et_relop_t::eval_expcost(status_t &st, qexpinfo_t *, qtree_t *, cost_et_t *&cost) {
    err_trace(MOD_COST, "et_relop_t::eval_expcost", "not yet implemented");
    st = ST_OK;
    cost = nullptr;
}

void et_relop_t::eval_predcost(status_t &st, qexpinfo_t *, opt_predctx_t *, qtree_t *,
                               cost_et_t *&cost) {
    err_trace(MOD_COST, "et_relop_t::eval_predcost", "not yet implemented");
    st = ST_OK;
    cost = nullptr;
}

void qt_didx_t::eval_treecost(status_t &st, qexpinfo_t *, int, idxinfo_t *, sql_predlist *,
                              cost_qt_t *&cost, opt_scanord_t *) {
    err_trace(MOD_COST, "qt_didx_t::eval_treecost", "not yet implemented");
    st = ST_OK;
    cost = nullptr;
}

void qt_didx_t::get_treecost(status_t &st, qexpinfo_t *, cost_qt_t *&) {
    err_trace(MOD_COST, "qt_didx_t::get_treecost", "not yet implemented");
    st = ST_OK;
}

void qt_join_t::eval_treecost(status_t &st, qexpinfo_t *, int, idxinfo_t *, sql_predlist *,
                              cost_qt_t *&cost, opt_scanord_t *) {
    err_trace(MOD_COST, "qt_join_t::eval_treecost", "not yet implemented");
    st = ST_OK;
    cost = nullptr;
}

void qt_project_t::eval_treecost(status_t &st, qexpinfo_t *, int, idxinfo_t *, sql_predlist *,
                                 cost_qt_t *&cost, opt_scanord_t *) {
    err_trace(MOD_COST, "qt_project_t::eval_treecost", "not yet implemented");
    st = ST_OK;
    cost = nullptr;
}

void qt_remtbl_t::eval_treecost(status_t &st, qexpinfo_t *, int, idxinfo_t *, sql_predlist *,
                                cost_qt_t *&cost, opt_scanord_t *) {
    err_trace(MOD_COST, "qt_remtbl_t::eval_treecost", "not yet implemented");
    st = ST_OK;
    cost = nullptr;
}

void qt_restrict_t::eval_treecost(status_t &st, qexpinfo_t *, int, idxinfo_t *, sql_predlist *,
                                  cost_qt_t *&cost, opt_scanord_t *) {
    err_trace(MOD_COST, "qt_restrict_t::eval_treecost", "not yet implemented");
    st = ST_OK;
    cost = nullptr;
}

void qt_sort_t::eval_treecost(status_t &st, qexpinfo_t *, int, idxinfo_t *, sql_predlist *,
                              cost_qt_t *&cost, opt_scanord_t *) {
    err_trace(MOD_COST, "qt_sort_t::eval_treecost", "not yet implemented");
    st = ST_OK;
    cost = nullptr;
}

void qt_tbl_t::get_treecost(status_t &st, qexpinfo_t *, cost_qt_t *&) {
    err_trace(MOD_COST, "qt_tbl_t::get_treecost", "not yet implemented");
    st = ST_OK;
}

void qt_union_t::eval_treecost(status_t &st, qexpinfo_t *, int, idxinfo_t *, sql_predlist *,
                               cost_qt_t *&cost, opt_scanord_t *) {
    err_trace(MOD_COST, "qt_union_t::eval_treecost", "not yet implemented");
    st = ST_OK;
    cost = nullptr;
}

void sql_et_logop_t::eval_predcost(status_t &st, qexpinfo_t *, opt_predctx_t *, qtree_t *,
                                   cost_et_t *&cost) {
    err_trace(MOD_COST, "sql_et_logop_t::eval_predcost", "not yet implemented");
    st = ST_OK;
    cost = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Executor

status_t et_fldref_t::cnst_replace_pexpr(qexpinfo_t *, int &, sql_fldlist *&, etree_t *&repl,
                                         qtree_t *) {
    err_trace(MOD_XEC, "et_fldref_t::cnst_replace_pexpr", "not yet implemented");
    repl = this;
    return ST_OK;
}

status_t et_pexpr_t::cnst_replace_pexpr(qexpinfo_t *, int &, sql_fldlist *&, etree_t *&repl,
                                        qtree_t *) {
    err_trace(MOD_XEC, "et_pexpr_t::cnst_replace_pexpr", "not yet implemented");
    repl = this;
    return ST_OK;
}

status_t qexp_cur_t::execute(std::uint8_t &, void *) {
    err_trace(MOD_XEC, "qexp_cur_t::execute", "not yet implemented");
    return ST_OK;
}

bool qt_didx_t::clr_params(std::uint8_t, qexpinfo_t *) {
    err_trace(MOD_XEC, "qt_didx_t::clr_params", "not yet implemented");
    return false;
}

status_t qt_didx_t::execute(qexpinfo_t *, std::uint8_t &) {
    err_trace(MOD_XEC, "qt_didx_t::execute", "not yet implemented");
    return ST_OK;
}

bool qt_didx_t::get_cursor_stab(qexpinfo_t *) {
    err_trace(MOD_XEC, "qt_didx_t::get_cursor_stab", "not yet implemented");
    return false;
}

status_t qt_didx_t::init(qexpinfo_t *) {
    err_trace(MOD_XEC, "qt_didx_t::init", "not yet implemented");
    return ST_OK;
}

status_t qt_didx_t::scan_demote_rowlock(int) {
    err_trace(MOD_XEC, "qt_didx_t::scan_demote_rowlock", "not yet implemented");
    return ST_OK;
}

status_t qt_didx_t::scan_unlock_row() {
    err_trace(MOD_XEC, "qt_didx_t::scan_unlock_row", "not yet implemented");
    return ST_OK;
}

status_t qt_didx_t::set_params(std::uint8_t, qexpinfo_t *, SQLDA *) {
    err_trace(MOD_XEC, "qt_didx_t::set_params", "not yet implemented");
    return ST_OK;
}

status_t qt_didx_t::xec_clear_rsshdls(qexpinfo_t *) {
    err_trace(MOD_XEC, "qt_didx_t::xec_clear_rsshdls", "not yet implemented");
    return ST_OK;
}

status_t qt_didx_t::xec_describe_param(qexpinfo_t *, SQLDA *, fldinfo_t *) {
    err_trace(MOD_XEC, "qt_didx_t::xec_describe_param", "not yet implemented");
    return ST_OK;
}

status_t qt_didx_t::xec_get_tplhdl(qexpinfo_t *, tpl_hdl_t *&hdl) {
    err_trace(MOD_XEC, "qt_didx_t::xec_get_tplhdl", "not yet implemented");
    hdl = nullptr;
    return ST_OK;
}

status_t qt_didx_t::xec_init_rsshdls(qexpinfo_t *) {
    err_trace(MOD_XEC, "qt_didx_t::xec_init_rsshdls", "not yet implemented");
    return ST_OK;
}

void qt_didx_t::xec_resetscans(qexpinfo_t *) {
    err_trace(MOD_XEC, "qt_didx_t::xec_resetscans", "not yet implemented");
}

status_t qt_didx_t::xec_setidxvals(qexpinfo_t *, fldl_val_t *) {
    err_trace(MOD_XEC, "qt_didx_t::xec_setidxvals", "not yet implemented");
    return ST_OK;
}

bool qt_join_t::clr_params(std::uint8_t, qexpinfo_t *) {
    err_trace(MOD_XEC, "qt_join_t::clr_params", "not yet implemented");
    return false;
}

status_t qt_join_t::execute(qexpinfo_t *, std::uint8_t &) {
    err_trace(MOD_XEC, "qt_join_t::execute", "not yet implemented");
    return ST_OK;
}

status_t qt_join_t::init(qexpinfo_t *) {
    err_trace(MOD_XEC, "qt_join_t::init", "not yet implemented");
    return ST_OK;
}

status_t qt_join_t::set_params(std::uint8_t, qexpinfo_t *, SQLDA *) {
    err_trace(MOD_XEC, "qt_join_t::set_params", "not yet implemented");
    return ST_OK;
}

status_t qt_join_t::xec_clear_rsshdls(qexpinfo_t *) {
    err_trace(MOD_XEC, "qt_join_t::xec_clear_rsshdls", "not yet implemented");
    return ST_OK;
}

status_t qt_join_t::xec_describe_param(qexpinfo_t *, SQLDA *, fldinfo_t *) {
    err_trace(MOD_XEC, "qt_join_t::xec_describe_param", "not yet implemented");
    return ST_OK;
}

status_t qt_join_t::xec_init_rsshdls(qexpinfo_t *) {
    err_trace(MOD_XEC, "qt_join_t::xec_init_rsshdls", "not yet implemented");
    return ST_OK;
}

bool qt_remtbl_t::clr_params(std::uint8_t, qexpinfo_t *) {
    err_trace(MOD_XEC, "qt_remtbl_t::clr_params", "not yet implemented");
    return false;
}

status_t qt_remtbl_t::execute(qexpinfo_t *, std::uint8_t &) {
    err_trace(MOD_XEC, "qt_remtbl_t::execute", "not yet implemented");
    return ST_OK;
}

data_t *qt_remtbl_t::get_peval(qexpinfo_t *, int) {
    err_trace(MOD_XEC, "qt_remtbl_t::get_peval", "not yet implemented");
    return nullptr;
}

status_t qt_remtbl_t::init(qexpinfo_t *) {
    err_trace(MOD_XEC, "qt_remtbl_t::init", "not yet implemented");
    return ST_OK;
}

void qt_remtbl_t::print_tuple(qexpinfo_t *) {
    err_trace(MOD_XEC, "qt_remtbl_t::print_tuple", "not yet implemented");
}

status_t qt_remtbl_t::set_params(std::uint8_t, qexpinfo_t *, SQLDA *) {
    err_trace(MOD_XEC, "qt_remtbl_t::set_params", "not yet implemented");
    return ST_OK;
}

void qt_remtbl_t::xec_resetscans(qexpinfo_t *) {
    err_trace(MOD_XEC, "qt_remtbl_t::xec_resetscans", "not yet implemented");
}

status_t qt_restrict_t::cnst_replace_pexpr(qexpinfo_t *, int &, sql_fldlist *&, etree_t *&) {
    err_trace(MOD_XEC, "qt_restrict_t::cnst_replace_pexpr", "not yet implemented");
    return ST_OK;
}

bool qt_tbl_t::get_cursor_stab(qexpinfo_t *) {
    err_trace(MOD_XEC, "qt_tbl_t::get_cursor_stab", "not yet implemented");
    return false;
}

status_t qt_union_t::execute(qexpinfo_t *, std::uint8_t &) {
    err_trace(MOD_XEC, "qt_union_t::execute", "not yet implemented");
    return ST_OK;
}

status_t qt_union_t::init(qexpinfo_t *) {
    err_trace(MOD_XEC, "qt_union_t::init", "not yet implemented");
    return ST_OK;
}

status_t qt_union_t::set_params(std::uint8_t, qexpinfo_t *, SQLDA *) {
    err_trace(MOD_XEC, "qt_union_t::set_params", "not yet implemented");
    return ST_OK;
}

status_t qt_union_t::xec_clear_rsshdls(qexpinfo_t *) {
    err_trace(MOD_XEC, "qt_union_t::xec_clear_rsshdls", "not yet implemented");
    return ST_OK;
}

status_t qt_union_t::xec_init_rsshdls(qexpinfo_t *) {
    err_trace(MOD_XEC, "qt_union_t::xec_init_rsshdls", "not yet implemented");
    return ST_OK;
}

void qt_union_t::xec_resetscans(qexpinfo_t *) {
    err_trace(MOD_XEC, "qt_union_t::xec_resetscans", "not yet implemented");
}

void sql_alttbl_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_alttbl_t::execute", "not yet implemented");
    st = ST_OK;
}

void sql_crdblink_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_crdblink_t::execute", "not yet implemented");
    st = ST_OK;
}

void sql_crindex_t::droporflush_ttbls(status_t &st, SQLCA *) {
    err_trace(MOD_XEC, "sql_crindex_t::droporflush_ttbls", "not yet implemented");
    st = ST_OK;
}

void sql_crindex_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_crindex_t::execute", "not yet implemented");
    st = ST_OK;
}

void sql_crsyn_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_crsyn_t::execute", "not yet implemented");
    st = ST_OK;
}

void sql_crtbl_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_crtbl_t::execute", "not yet implemented");
    st = ST_OK;
}

void sql_crtbl_t::init(status_t &st, const qre_uid_t *id, SQLCA *ca) {
    err_trace(MOD_XEC, "sql_crtbl_t::init", "not yet implemented");
    sql_cmd_t::init(st, id, ca);
}

void sql_crtbl_t::set_params(status_t &st, std::uint8_t, SQLDA *, SQLCA *) {
    err_trace(MOD_XEC, "sql_crtbl_t::set_params", "not yet implemented");
    st = ST_OK;
}

void sql_crtbl_t::xec_clear_rsshdls(status_t &st) {
    err_trace(MOD_XEC, "sql_crtbl_t::xec_clear_rsshdls", "not yet implemented");
    st = ST_OK;
}

void sql_crtbl_t::xec_init_rsshdls(status_t &st) {
    err_trace(MOD_XEC, "sql_crtbl_t::xec_init_rsshdls", "not yet implemented");
    st = ST_OK;
}

void sql_crview_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_crview_t::execute", "not yet implemented");
    st = ST_OK;
}

void sql_delete_t::clr_params(status_t &st, std::uint8_t, SQLCA *) {
    err_trace(MOD_XEC, "sql_delete_t::clr_params", "not yet implemented");
    st = ST_OK;
}

void sql_delete_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_delete_t::execute", "not yet implemented");
    st = ST_OK;
}

void sql_delete_t::print() {
    err_trace(MOD_XEC, "sql_delete_t::print", "not yet implemented");
    sql_cmd_t::print();
}

void sql_delete_t::set_params(status_t &st, std::uint8_t, SQLDA *, SQLCA *) {
    err_trace(MOD_XEC, "sql_delete_t::set_params", "not yet implemented");
    st = ST_OK;
}

void sql_delete_t::xec_clear_rsshdls(status_t &st) {
    err_trace(MOD_XEC, "sql_delete_t::xec_clear_rsshdls", "not yet implemented");
    st = ST_OK;
}

void sql_delete_t::xec_describe_param(status_t &st, SQLDA *) {
    err_trace(MOD_XEC, "sql_delete_t::xec_describe_param", "not yet implemented");
    st = ST_OK;
}

void sql_delete_t::xec_init_rsshdls(status_t &st) {
    err_trace(MOD_XEC, "sql_delete_t::xec_init_rsshdls", "not yet implemented");
    st = ST_OK;
}

void sql_delete_t::xec_reset(status_t &st, SQLCA *) {
    err_trace(MOD_XEC, "sql_delete_t::xec_reset", "not yet implemented");
    st = ST_OK;
}

void sql_drdblink_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_drdblink_t::execute", "not yet implemented");
    st = ST_OK;
}

void sql_drindex_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_drindex_t::execute", "not yet implemented");
    st = ST_OK;
}

void sql_drsyn_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_drsyn_t::execute", "not yet implemented");
    st = ST_OK;
}

void sql_drtbl_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_drtbl_t::execute", "not yet implemented");
    st = ST_OK;
}

void sql_drtbl_t::xec_clear_rsshdls(status_t &st) {
    err_trace(MOD_XEC, "sql_drtbl_t::xec_clear_rsshdls", "not yet implemented");
    st = ST_OK;
}

void sql_drview_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_drview_t::execute", "not yet implemented");
    st = ST_OK;
}

void sql_grant_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_grant_t::execute", "not yet implemented");
    st = ST_OK;
}

void sql_grantdb_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_grantdb_t::execute", "not yet implemented");
    st = ST_OK;
}

void sql_insert_t::clr_params(status_t &st, std::uint8_t, SQLCA *) {
    err_trace(MOD_XEC, "sql_insert_t::clr_params", "not yet implemented");
    st = ST_OK;
}

void sql_insert_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_insert_t::execute", "not yet implemented");
    st = ST_OK;
}

void sql_insert_t::print() {
    err_trace(MOD_XEC, "sql_insert_t::print", "not yet implemented");
    sql_cmd_t::print();
}

void sql_insert_t::set_params(status_t &st, std::uint8_t, SQLDA *, SQLCA *) {
    err_trace(MOD_XEC, "sql_insert_t::set_params", "not yet implemented");
    st = ST_OK;
}

void sql_insert_t::xec_describe_param(status_t &st, SQLDA *) {
    err_trace(MOD_XEC, "sql_insert_t::xec_describe_param", "not yet implemented");
    st = ST_OK;
}

void sql_insert_t::xec_reset(status_t &st, SQLCA *) {
    err_trace(MOD_XEC, "sql_insert_t::xec_reset", "not yet implemented");
    st = ST_OK;
}

void sql_lktbl_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_lktbl_t::execute", "not yet implemented");
    st = ST_OK;
}

void sql_proc_t::alloc(status_t &st, SQLCA *) {
    err_trace(MOD_XEC, "sql_proc_t::alloc", "not yet implemented");
    st = ST_OK;
}

void sql_proc_t::describe(status_t &st, SQLDA *, SQLCA *) {
    err_trace(MOD_XEC, "sql_proc_t::describe", "not yet implemented");
    st = ST_OK;
}

void sql_proc_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_proc_t::execute", "not yet implemented");
    st = ST_OK;
}

void sql_proc_t::free(status_t &st, SQLCA *) {
    err_trace(MOD_XEC, "sql_proc_t::free", "not yet implemented");
    st = ST_OK;
}

void sql_proc_t::getvals(status_t &st, SQLDA *, int, SQLCA *) {
    err_trace(MOD_XEC, "sql_proc_t::getvals", "not yet implemented");
    st = ST_OK;
}

void sql_proc_t::set_params(status_t &st, std::uint8_t, SQLDA *, SQLCA *) {
    err_trace(MOD_XEC, "sql_proc_t::set_params", "not yet implemented");
    st = ST_OK;
}

void sql_proc_t::xec_clear_rsshdls(status_t &st) {
    err_trace(MOD_XEC, "sql_proc_t::xec_clear_rsshdls", "not yet implemented");
    st = ST_OK;
}

void sql_proc_t::xec_getioparams(status_t &st, std::uint8_t *, int &count) {
    err_trace(MOD_XEC, "sql_proc_t::xec_getioparams", "not yet implemented");
    st = ST_OK;
    count = 0;
}

void sql_proc_t::xec_init_rsshdls(status_t &st) {
    err_trace(MOD_XEC, "sql_proc_t::xec_init_rsshdls", "not yet implemented");
    st = ST_OK;
}

void sql_rename_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_rename_t::execute", "not yet implemented");
    st = ST_OK;
}

void sql_revoke_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_revoke_t::execute", "not yet implemented");
    st = ST_OK;
}

void sql_revokedb_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_revokedb_t::execute", "not yet implemented");
    st = ST_OK;
}

void sql_stgreq6_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_stgreq6_t::execute", "not yet implemented");
    st = ST_OK;
}

void sql_stgreq7_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_stgreq7_t::execute", "not yet implemented");
    st = ST_OK;
}

void sql_stgreq8_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_stgreq8_t::execute", "not yet implemented");
    st = ST_OK;
}

void sql_update_t::clr_params(status_t &st, std::uint8_t, SQLCA *) {
    err_trace(MOD_XEC, "sql_update_t::clr_params", "not yet implemented");
    st = ST_OK;
}

void sql_update_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_update_t::execute", "not yet implemented");
    st = ST_OK;
}

void sql_update_t::print() {
    err_trace(MOD_XEC, "sql_update_t::print", "not yet implemented");
    sql_cmd_t::print();
}

void sql_update_t::set_params(status_t &st, std::uint8_t, SQLDA *, SQLCA *) {
    err_trace(MOD_XEC, "sql_update_t::set_params", "not yet implemented");
    st = ST_OK;
}

void sql_update_t::xec_describe_param(status_t &st, SQLDA *) {
    err_trace(MOD_XEC, "sql_update_t::xec_describe_param", "not yet implemented");
    st = ST_OK;
}

void sql_update_t::xec_reset(status_t &st, SQLCA *) {
    err_trace(MOD_XEC, "sql_update_t::xec_reset", "not yet implemented");
    st = ST_OK;
}

void sql_updtstat_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_updtstat_t::execute", "not yet implemented");
    st = ST_OK;
}
