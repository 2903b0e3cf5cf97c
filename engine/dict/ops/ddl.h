// The frame of a definition statement's execute, and what several of them share.
//
//   ddl_frame_t    an executor level for the statement's SQLCA (through the catalog runner),
//                  popped on every way out; fail stores a failure as the SQLCA's code
//   ddl_rss        a table's record-store handle, opened when missing
//   ddl_lock       a table's handle opened when missing and its lock taken (-20024 is success)
//   ddl_by_table   a catalog statement with the owner and the table name as its parameters
//   ddl_lookup     a fresh descriptor of a named table, filled by the dictionary
//   ddl_name_free  whether no table, view or synonym of the owner has the name
#pragma once

#include "engine/dict/catrun.h"
#include "engine/dict/ddm_types.h"

class ddl_frame_t {
  public:
    explicit ddl_frame_t(SQLCA *ca) : ca_(ca), st_(cat_senv(&previous_, ca)) {}
    ~ddl_frame_t() {
        if (st_ == ST_OK)
            cat_uenv(previous_);
    }
    ddl_frame_t(const ddl_frame_t &) = delete;
    ddl_frame_t &operator=(const ddl_frame_t &) = delete;
    bool ok() const { return st_ == ST_OK; }
    status_t status() const { return st_; }
    status_t fail(status_t st) {
        if (st != ST_OK && ca_)
            ca_->sqlcode = st;
        return st;
    }

  private:
    SQLCA *ca_;
    xec_env_t *previous_ = nullptr;
    status_t st_;
};

// The handle is the descriptor's; a failure is only reported with tag.
void ddl_rss(tblinfo_t &t, const char *tag);
status_t ddl_lock(tblinfo_t &t, int mode, const char *tag);
status_t ddl_by_table(int number, const char *owner, const char *tblname);
// t is initialised with named's owner, name and context; the dictionary's answer.
status_t ddl_lookup(tblinfo_t &t, const tblinfo_t &named);
// 0 when the lookup finds nothing (-20005), -20041 when it finds the name, else its answer.
status_t ddl_name_free(const char *owner, const char *name);
