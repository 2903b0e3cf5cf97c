// The executor's operations whose bodies are not built yet. Each reports "not yet implemented"
// to err_trace and answers its neutral value, except that running a statement answers
// ST_NOTIMPL rather than an empty success. The issue that builds an operation removes its entry
// from here.
#include "engine/front/cmd_ddl.h"
#include "engine/front/etree.h"
#include "engine/front/qtree.h"

// ---------------------------------------------------------------------------------------------
// Run-time operations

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

void sql_drtbl_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_drtbl_t::execute", "not yet implemented");
    st = ST_NOTIMPL;
}

void sql_drtbl_t::xec_clear_rsshdls(status_t &st) {
    err_trace(MOD_XEC, "sql_drtbl_t::xec_clear_rsshdls", "not yet implemented");
    st = ST_OK;
}

void sql_rename_t::execute(status_t &st, const char *, SQLCA *) {
    err_trace(MOD_XEC, "sql_rename_t::execute", "not yet implemented");
    st = ST_NOTIMPL;
}

