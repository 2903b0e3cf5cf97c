// Test support: a recording statement. The statement manager's parse step is replaced by one
// that builds a rec_stmt_t for each text; every operation the statement manager drives is
// written to a log, and any operation can be scripted to fail.
//
// Texts by their first word: "select [n]" a query of n rows (12 when no number), "insert",
// "update", "delete" data statements, "create", "drop" definition statements, "call" a
// procedure call, "bad" a syntax error (-20003). A "?" counts as a parameter marker.
// "select nest <text>" compiles <text> under a fresh key while it is being parsed (a nested
// compilation, as the dictionary's catalog statements are), "select self" compiles its own
// text again; rec_nested keeps the answers of such compilations.
#pragma once

#include "engine/front/model/cmd.h"

#include <map>
#include <string>
#include <vector>

// The operations in the order the statement manager called them, across statements.
extern std::vector<std::string> rec_log;
// Operation name -> the status it answers (xec_isauth: false with that code in the SQLCA).
extern std::map<std::string, status_t> rec_fail;
// Compilations so far (parse calls).
extern int rec_compiles;
extern std::vector<status_t> rec_nested;
// The user of the last authorization check.
extern std::string rec_user;
// The live recording statements, by address, with the text they were compiled from.
extern std::map<const sql_cmd_t *, std::string> rec_live;

// The log as one line ("op op op"), then emptied.
std::string rec_ops();
// The parse step.
sql_cmd_t *rec_parse(const char *user, const char *text, std::int16_t *nparams, SQLCA *ca);
void rec_reset();

class rec_stmt_t final : public sql_cmd_t {
  public:
    rec_stmt_t(char kind, int rows) : kind_(kind), rows_(rows) {}

    bool is_query() override { return log("is_query"), kind_ == 'q'; }
    bool is_proc() override { return log("is_proc"), kind_ == 'p'; }
    bool is_dml() override { return log("is_dml"), kind_ == 'q' || kind_ == 'm' || kind_ == 'p'; }
    bool is_ddl() override { return log("is_ddl"), kind_ == 'd'; }
    void vm_view_substn(status_t &st) override { st = op("vm_view_substn"); }
    void optimize(status_t &st, SQLCA *) override { st = op("optimize"); }
    void init(status_t &st, const qre_uid_t *id, SQLCA *ca) override;
    void xec_getlocks(status_t &st, SQLCA *) override { st = op("xec_getlocks"); }
    void xec_reset(status_t &st, SQLCA *) override {
        next_ = 0;
        st = op("xec_reset");
    }
    void xec_validate_stmtexec(status_t &st) override { st = op("xec_validate_stmtexec"); }
    bool xec_isauth(const char *user, SQLCA *ca) override;
    void set_params(status_t &st, std::uint8_t, SQLDA *, SQLCA *) override { st = op("set_params"); }
    void clr_params(status_t &st, std::uint8_t, SQLCA *) override { st = op("clr_params"); }
    void xec_init_rsshdls(status_t &st) override { st = op("xec_init_rsshdls"); }
    void xec_clear_rsshdls(status_t &st) override { st = op("xec_clear_rsshdls"); }
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    void getvals(status_t &st, SQLDA *out, int row, SQLCA *ca) override;
    void alloc(status_t &st, SQLCA *) override { st = op("alloc"); }
    void free(status_t &st, SQLCA *) override { st = op("free"); }
    void droporflush_ttbls(status_t &st, SQLCA *) override { st = op("droporflush_ttbls"); }
    void describe(status_t &st, SQLDA *, SQLCA *) override { st = op("describe"); }
    void xec_describe_param(status_t &st, SQLDA *) override { st = op("xec_describe_param"); }
    void xec_refetch(status_t &st, SQLCA *) override { st = op("xec_refetch"); }
    void xec_fetchtid(status_t &st, const char *, SQLDA *, SQLDA *, SQLCA *) override { st = op("xec_fetchtid"); }

    int rows_done() const { return next_; }

  private:
    void log(const char *name) { rec_log.emplace_back(name); }
    status_t op(const char *name);

    char kind_; // q query, m data, d definition, p procedure call
    int rows_;
    int next_ = 0;
};
