// The executor's operations whose bodies are not built yet. Each reports "not yet implemented"
// to err_trace and answers its neutral value, except that running a statement answers
// ST_NOTIMPL rather than an empty success. The issue that builds an operation removes its entry
// from here.
#include "engine/front/cmd_ddl.h"
#include "engine/front/etree.h"
#include "engine/front/qtree.h"

// ---------------------------------------------------------------------------------------------
// Run-time operations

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

status_t qt_restrict_t::cnst_replace_pexpr(qexpinfo_t *, int &, sql_fldlist *&, etree_t *&) {
    err_trace(MOD_XEC, "qt_restrict_t::cnst_replace_pexpr", "not yet implemented");
    return ST_OK;
}

void sql_crtbl_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_crtbl_t::execute", "not yet implemented");
    st = ST_NOTIMPL;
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

void sql_delete_t::clr_params(status_t &st, std::uint8_t, SQLCA *) {
    err_trace(MOD_XEC, "sql_delete_t::clr_params", "not yet implemented");
    st = ST_OK;
}

void sql_delete_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_delete_t::execute", "not yet implemented");
    st = ST_NOTIMPL;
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

void sql_drtbl_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_drtbl_t::execute", "not yet implemented");
    st = ST_NOTIMPL;
}

void sql_drtbl_t::xec_clear_rsshdls(status_t &st) {
    err_trace(MOD_XEC, "sql_drtbl_t::xec_clear_rsshdls", "not yet implemented");
    st = ST_OK;
}

void sql_insert_t::clr_params(status_t &st, std::uint8_t, SQLCA *) {
    err_trace(MOD_XEC, "sql_insert_t::clr_params", "not yet implemented");
    st = ST_OK;
}

void sql_insert_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_insert_t::execute", "not yet implemented");
    st = ST_NOTIMPL;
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

void sql_rename_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_rename_t::execute", "not yet implemented");
    st = ST_NOTIMPL;
}

void sql_update_t::clr_params(status_t &st, std::uint8_t, SQLCA *) {
    err_trace(MOD_XEC, "sql_update_t::clr_params", "not yet implemented");
    st = ST_OK;
}

void sql_update_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_update_t::execute", "not yet implemented");
    st = ST_NOTIMPL;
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

