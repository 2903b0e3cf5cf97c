// Statement objects: the base class and the statements that read or change rows.
//
//   sql_cmd_t      base of every statement: the interface the statement manager drives
//   sql_select_t   SELECT
//   sql_insert_t   INSERT ... VALUES and INSERT ... SELECT
//   sql_update_t   UPDATE, searched and positioned
//   sql_delete_t   DELETE, searched and positioned
//   sql_proc_t     call of a built-in catalog procedure
//   sql_chkopt_t   the WITH CHECK OPTION checker of a view that INSERT or UPDATE writes through
//   xec_cnst_t     base of the executor's constraint checkers held by UPDATE
//
// Statements live on the engine heap (zero-filled); the deleting destructors return them with
// hm_free. Operations answer their status through the first argument. init takes the
// statement id (Stmtuid, four words) as the caller's record; the data-manipulation forms then
// fill the plan cost, hand its four words to the SQLCA's sqlerrd[4..7] and check COST_LIMIT,
// all skipped while an internal statement runs.
#pragma once

#include "engine/dict/sqllist.h"
#include "engine/front/model/qexp.h"
#include "engine/runtime/uid.h"

#include <cstdint>

class bproc_t;
class sql_chkopt_t;
class xec_chkcnst_t;
class xec_refcnst_t;
struct xec_envent_t;
struct xec_env_t;

constexpr int ST_READONLY = -20105; // "Statement not allowed in readonly isolation level"
constexpr int USER_NAME = 33;

class sql_cmd_t {
  public:
    sql_cmd_t() = default;
    sql_cmd_t(const sql_cmd_t &) = delete;
    sql_cmd_t &operator=(const sql_cmd_t &) = delete;
    virtual ~sql_cmd_t() = default;

    virtual std::uint8_t get_flag_a();
    virtual std::uint8_t set_flag_a(std::uint8_t flag);
    virtual std::uint8_t get_flag_b();
    virtual std::uint8_t set_flag_b(std::uint8_t flag);
    virtual void print();
    virtual void print_body();
    // Memory size for the statement cache; the base stores 0.
    virtual void sz(std::int32_t &total);
    virtual bool is_query();
    virtual bool is_proc();
    virtual bool is_dml();
    virtual qexpinfo_t *vm_get_qexpinfo();
    virtual void vm_view_substn(status_t &st);
    virtual void optimize(status_t &st, SQLCA *ca);
    virtual void xec_getlocks(status_t &st, SQLCA *ca);
    virtual bool is_ddl();
    virtual void describe(status_t &st, SQLDA *out, SQLCA *ca);
    virtual void xec_describe_param(status_t &st, SQLDA *out);
    virtual void xec_reset(status_t &st, SQLCA *ca);
    virtual void execute(status_t &st, const char *user, SQLCA *ca);
    virtual void getvals(status_t &st, SQLDA *out, int row, SQLCA *ca);
    // execute, then, when it delivered a row (sqlcode 0), getvals into row of out; *in_getvals
    // tells whether a failing st is getvals'.
    virtual void fetch_row(status_t &st, const char *user, SQLDA *out, int row, SQLCA *ca, bool *in_getvals);
    virtual void set_params(status_t &st, std::uint8_t dyn, SQLDA *in, SQLCA *ca);
    virtual void init(status_t &st, const qre_uid_t *stmtuid, SQLCA *ca);
    virtual void alloc(status_t &st, SQLCA *ca);
    virtual void xec_refetch(status_t &st, SQLCA *ca);
    virtual void free(status_t &st, SQLCA *ca);
    virtual void clr_params(status_t &st, std::uint8_t dyn, SQLCA *ca);
    virtual void xec_validate_stmtexec(status_t &st);
    virtual bool xec_isauth(const char *user, SQLCA *ca);
    // The base clears the SQLCA's code.
    virtual void droporflush_ttbls(status_t &st, SQLCA *ca);
    virtual void xec_fetchtid(status_t &st, const char *user, SQLDA *in, SQLDA *out, SQLCA *ca);
    virtual void xec_getioparams(status_t &st, std::uint8_t *outflags, int &count);
    virtual void xec_init_rsshdls(status_t &st);
    virtual void xec_clear_rsshdls(status_t &st);

    static void *operator new(std::size_t bytes) noexcept;
    static void operator delete(void *block) noexcept;

    std::uint8_t flag_a = 0;
    std::uint8_t flag_b = 0;
    std::int32_t w1 = 0;
    std::int32_t ssm_a[4]; // the statement manager's working words
    std::int32_t w2 = 0;
    std::int32_t ssm_b[4];
    sql_costinfo_t cost; // the plan's cost and cardinality
    sql_costinfo_t cost2;
    qre_uid_t stmtuid{}; // the caller's record, copied by init

  protected:
    // The plan-cost step of the data-manipulation statements' init.
    void init_plan_cost(status_t &st, SQLCA *ca);
};

// A checker entry of the executor: six words, the sixth an engine-heap block.
struct xec_chk_t {
    std::int32_t w[5];
    void *block;
};

class xec_cnst_t {
  public:
    virtual ~xec_cnst_t() = default;
};

// UPDATE's checker entry: the sixth word is a checker object.
struct xec_updchk_t {
    std::int32_t w[5];
    xec_cnst_t *obj;
};

class sql_select_t : public sql_cmd_t {
  public:
    sql_select_t(const char *user, const qexpinfo_t &qe);
    // The record's tree, table list and expression list (hm_free), its executor block.
    ~sql_select_t() override;

    void print() override;
    void print_body() override;
    void sz(std::int32_t &total) override;
    bool is_query() override;
    bool is_dml() override;
    qexpinfo_t *vm_get_qexpinfo() override;
    void vm_view_substn(status_t &st) override;
    void optimize(status_t &st, SQLCA *ca) override;
    void xec_getlocks(status_t &st, SQLCA *ca) override;
    void describe(status_t &st, SQLDA *out, SQLCA *ca) override;
    void xec_describe_param(status_t &st, SQLDA *out) override;
    void xec_reset(status_t &st, SQLCA *ca) override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    void getvals(status_t &st, SQLDA *out, int row, SQLCA *ca) override;
    // Both under one executor level.
    void fetch_row(status_t &st, const char *user, SQLDA *out, int row, SQLCA *ca, bool *in_getvals) override;
    void set_params(status_t &st, std::uint8_t dyn, SQLDA *in, SQLCA *ca) override;
    void init(status_t &st, const qre_uid_t *stmtuid, SQLCA *ca) override;
    void alloc(status_t &st, SQLCA *ca) override;
    void xec_refetch(status_t &st, SQLCA *ca) override;
    void free(status_t &st, SQLCA *ca) override;
    void clr_params(status_t &st, std::uint8_t dyn, SQLCA *ca) override;
    void xec_validate_stmtexec(status_t &st) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;
    void droporflush_ttbls(status_t &st, SQLCA *ca) override;
    void xec_fetchtid(status_t &st, const char *user, SQLDA *in, SQLDA *out, SQLCA *ca) override;
    void xec_init_rsshdls(status_t &st) override;
    void xec_clear_rsshdls(status_t &st) override;

  private:
    void next_row(status_t &st, xec_env_t *env, const char *user, SQLCA *ca);

  public:
    char user[36];
    qexpinfo_t qe;
    std::uint8_t lockrows = 0;       // the query locks the rows it reads
    std::uint8_t bound = 0;          // parameters bound since the last execute
    std::uint8_t currow = 0;         // the last execute produced a row
    std::int16_t trace_letters = -1; // the executor's trace letters of this opening, -1 unread
};

constexpr int INSERT_COLLISTS = 25;

class sql_insert_t : public sql_cmd_t {
  public:
    sql_insert_t(const char *user, const tblinfo_t &tbl, sql_fldlist *cols, sql_pexprlist *vals, const qexpinfo_t &qe,
                 std::uint8_t b);
    ~sql_insert_t() override;

    void print() override;
    void sz(std::int32_t &total) override;
    bool is_dml() override;
    qexpinfo_t *vm_get_qexpinfo() override;
    void vm_view_substn(status_t &st) override;
    void optimize(status_t &st, SQLCA *ca) override;
    void xec_getlocks(status_t &st, SQLCA *ca) override;
    void xec_describe_param(status_t &st, SQLDA *out) override;
    void xec_reset(status_t &st, SQLCA *ca) override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    void set_params(status_t &st, std::uint8_t dyn, SQLDA *in, SQLCA *ca) override;
    void init(status_t &st, const qre_uid_t *stmtuid, SQLCA *ca) override;
    void clr_params(status_t &st, std::uint8_t dyn, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;
    void droporflush_ttbls(status_t &st, SQLCA *ca) override;
    void xec_init_rsshdls(status_t &st) override;
    void xec_clear_rsshdls(status_t &st) override;
    // Releases what init made (the executor's); the destructor calls it.
    void xec_release();
    // The constraint checkers of the target (the executor's): the check clauses, with the
    // column of each marker; the foreign keys, with the key lists of this table's side.
    status_t cnst_bld_chktree(sql_fldlist *&cols);
    status_t cnst_bld_frntree(ptr_list_t *&keys);

    char user[USER_NAME];
    tblinfo_t tbl;              // the target table
    dls_head_t *rows = nullptr; // row-list header (engine heap)
    std::int16_t lastcol = 0;   // last column-list index in use
    sql_fldlist *cols[INSERT_COLLISTS] = {};
    sql_pexprlist *vals; // INSERT ... VALUES; null for INSERT ... SELECT
    qexpinfo_t qe;       // the query of INSERT ... SELECT
    std::int32_t nval = 0;
    void *block = nullptr;
    fldl_val_t *vallist = nullptr; // the row by field id, handed to the storage layer
    std::int16_t nchk = 0;
    xec_chk_t *chks = nullptr;
    std::uint8_t b;
    sql_chkopt_t *chkopt = nullptr;
    // Made by init on the statement's heap.
    std::int16_t ngiven = 0;        // columns the statement names
    std::uint8_t special = 0;       // an appended default is computed at each execution
    etree_t **exprs = nullptr;      // per column: the VALUES expression, or the default's constant
    std::int32_t *dkinds = nullptr; // per column: the default kind of an appended column, else 0
    data_t **rowv = nullptr;        // per column: the row's value (the objects of vallist)
    std::int16_t nidx = 0;
    xec_envent_t *idx = nullptr; // index summaries (getidxlist)
    xec_chkcnst_t *chk = nullptr;
    std::int16_t nfrn = 0;
    xec_refcnst_t **frn = nullptr; // foreign-key checkers
};

// An assignment of UPDATE's SET list.
struct upd_item_t {
    pl_node_t link;
    fldinfo_t *fld;    // the column assigned
    std::int32_t kind; // 0 NULL, 1 expression, 2 projection element, 3 subquery value
    etree_t *expr;
    data_t *value;
    std::int32_t subqno;
    std::int32_t penum;
};

// An element of the statement's subquery list.
struct subq_item_t {
    pl_node_t link;
    qexpinfo_t qe;
};

constexpr int UPDATE_BLOCKS = 25;

class sql_update_t : public sql_cmd_t {
  public:
    // Searched form.
    sql_update_t(const char *user, qexpinfo_t &qe, ptr_list_t *setlist, std::uint8_t b, ptr_list_t *subqs);
    // Positioned form (WHERE CURRENT OF cursor).
    sql_update_t(const char *user, qexpinfo_t &qe, ptr_list_t *setlist, ptr_list_t *subqs, const char *cursor);
    ~sql_update_t() override;

    void print() override;
    void sz(std::int32_t &total) override;
    bool is_dml() override;
    qexpinfo_t *vm_get_qexpinfo() override;
    void vm_view_substn(status_t &st) override;
    void optimize(status_t &st, SQLCA *ca) override;
    void xec_getlocks(status_t &st, SQLCA *ca) override;
    void xec_describe_param(status_t &st, SQLDA *out) override;
    void xec_reset(status_t &st, SQLCA *ca) override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    void set_params(status_t &st, std::uint8_t dyn, SQLDA *in, SQLCA *ca) override;
    void init(status_t &st, const qre_uid_t *stmtuid, SQLCA *ca) override;
    void clr_params(status_t &st, std::uint8_t dyn, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;
    void droporflush_ttbls(status_t &st, SQLCA *ca) override;
    void xec_init_rsshdls(status_t &st) override;
    void xec_clear_rsshdls(status_t &st) override;
    // Releases what init made (the executor's); the destructor calls it.
    void xec_release();
    // The constraint checkers of the target over the assigned columns (the executor's): the
    // check clauses, the foreign keys and the referenced keys that hold one of them.
    status_t cnst_bld_chktree(sql_fldlist *&cols);
    status_t cnst_bld_frntree(ptr_list_t *&keys);
    status_t cnst_bld_prmtree(ptr_list_t *&keys);

    std::uint8_t b;
    char user[USER_NAME];
    dls_head_t *rows = nullptr;
    ptr_list_t *setlist;    // upd_item_t
    qexp_t *qexp = nullptr; // qexp_dml_t or qexp_cur_t
    std::int16_t lastblk = 0;
    void *blocks[UPDATE_BLOCKS] = {};
    std::int32_t nval = 0; // update items
    void *block = nullptr;
    fldl_val_t *vallist = nullptr; // the new row by column id
    std::int16_t nchk = 0;
    xec_updchk_t *chks = nullptr;
    sql_chkopt_t *chkopt = nullptr;
    ptr_list_t *subqs; // subq_item_t
    // Made by init on the statement's heap.
    upd_item_t **items = nullptr; // the SET list by position
    data_t **newv = nullptr;      // per item: the new value (the objects of vallist)
    fldl_val_t *stored = nullptr; // old values the checks read, fetched per row
    std::int16_t nidx = 0;
    xec_envent_t *idx = nullptr; // summaries of the indexes with an assigned key column
    xec_chkcnst_t *chk = nullptr;
    std::int16_t nfrn = 0, nprm = 0;
    xec_refcnst_t **frn = nullptr; // foreign keys holding an assigned column
    xec_refcnst_t **prm = nullptr; // referenced keys holding an assigned column
    // The users who last passed the authorization check, each with the authorization version
    // it was passed under; the next slot to reuse when all are taken.
    struct auth_slot_t {
        char user[USER_NAME];
        qre_uid_t version;
    } authok[4] = {};
    std::int16_t authnext = 0;

  private:
    void build(const char *user, qexpinfo_t &qe, const char *cursor);
};

class sql_delete_t : public sql_cmd_t {
  public:
    sql_delete_t(const char *user, const qexpinfo_t &qe, std::uint8_t b);
    sql_delete_t(const char *user, const qexpinfo_t &qe, const char *cursor);
    ~sql_delete_t() override;

    void print() override;
    void sz(std::int32_t &total) override;
    bool is_dml() override;
    qexpinfo_t *vm_get_qexpinfo() override;
    void vm_view_substn(status_t &st) override;
    void optimize(status_t &st, SQLCA *ca) override;
    void xec_getlocks(status_t &st, SQLCA *ca) override;
    void xec_describe_param(status_t &st, SQLDA *out) override;
    void xec_reset(status_t &st, SQLCA *ca) override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    void set_params(status_t &st, std::uint8_t dyn, SQLDA *in, SQLCA *ca) override;
    void init(status_t &st, const qre_uid_t *stmtuid, SQLCA *ca) override;
    void clr_params(status_t &st, std::uint8_t dyn, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;
    void droporflush_ttbls(status_t &st, SQLCA *ca) override;
    void xec_init_rsshdls(status_t &st) override;
    void xec_clear_rsshdls(status_t &st) override;
    // Releases what init made (the executor's); the destructor calls it.
    void xec_release();
    // The checkers of the target's keys that other tables reference (the executor's).
    status_t cnst_bld_prmtree(ptr_list_t *&keys);

    std::uint8_t b;
    char user[USER_NAME];
    qexp_t *qexp = nullptr;
    dls_head_t *rows = nullptr;
    std::int16_t nchk = 0;
    xec_chk_t *chks = nullptr;
    // Made by init on the statement's heap.
    std::int16_t nidx = 0;
    xec_envent_t *idx = nullptr; // index summaries (getidxlist)
    std::int16_t nprm = 0;
    xec_refcnst_t **prm = nullptr; // keys of the target that other tables reference
    fldl_val_t *stored = nullptr;  // the key columns those checks read, fetched per row
};

class sql_proc_t : public sql_cmd_t {
  public:
    // A failing procedure lookup is reported ("sql_proc_t_ctor"); the statement is made anyway.
    // results: the procedure's result flag (its result columns are kept for the fetches).
    sql_proc_t(const char *owner, const char *name, const char *third, ptr_list_t *list1, ptr_list_t *list2,
               int results);
    // The two executor blocks, the two lists and the procedure object.
    ~sql_proc_t() override;

    bool is_proc() override;
    bool is_dml() override;
    void describe(status_t &st, SQLDA *out, SQLCA *ca) override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    void getvals(status_t &st, SQLDA *out, int row, SQLCA *ca) override;
    void set_params(status_t &st, std::uint8_t dyn, SQLDA *in, SQLCA *ca) override;
    void init(status_t &st, const qre_uid_t *stmtuid, SQLCA *ca) override;
    void alloc(status_t &st, SQLCA *ca) override;
    void free(status_t &st, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;
    void xec_getioparams(status_t &st, std::uint8_t *outflags, int &count) override;
    void xec_init_rsshdls(status_t &st) override;
    void xec_clear_rsshdls(status_t &st) override;
    // A call with result columns keeps its procedure object from execute to the fetches.
    bool has_results() const { return hasargs != 0; }

    void *xblock1 = nullptr; // the input area of the arguments
    ptr_list_t *list1;       // the arguments (pe_entry_t)
    char owner[DDM_NAME];
    char name[DDM_NAME];
    char third[DDM_NAME];
    void *xblock2 = nullptr; // the arguments' indicators and the constants' buffers
    ptr_list_t *list2;       // the procedure's parameter and result columns (ddm_proccol_t)
    bproc_t *proc = nullptr;
    std::uint8_t hasargs; // the result flag
};

class sql_chkopt_t {
  public:
    // Looks the table up, makes its storage handle when the lookup gave none, and keeps a
    // row-id object of it; failures are reported and the checker is made anyway.
    sql_chkopt_t(const qexpinfo_t &qe, std::int32_t tmpidx, const char *owner, const char *tblname, dblink_t *link,
                 std::int16_t s1, std::int16_t s2);

    void sz(std::int32_t &total);
    // "CHKOPT TREE.\n", the tree, a line end and the table list.
    void print();
    // Always grants.
    bool xec_isauth(const char *user);

    // The executor's; each works under statement kind 1 and puts the level's kind back.
    status_t xec_init();
    // Binds the view query's markers; the temporary table of an earlier binding is dropped.
    status_t set_params(std::uint8_t dyn, SQLDA *in);
    status_t clr_params(std::uint8_t dyn);
    status_t xec_reset();
    // The row about to be written, into the temporary table, and the view's query over it:
    // for an insert (tid null or of no row) the new values as they are, for an update the new
    // values over the stored row of tid. -20080 when the query yields no row.
    status_t execute(const tid_hdl_t *tid, const fldl_val_t *newvals);
    status_t xec_init_rsshdls();
    status_t xec_clear_rsshdls();
    status_t xec_getlocks();
    status_t droporflush_ttbls();

    static void *operator new(std::size_t bytes) noexcept;
    static void operator delete(void *block) noexcept;

    qexpinfo_t qe;
    std::int32_t tmpidx; // position of the temporary table in the table list
    char owner[DDM_NAME];
    char tblname[DDM_NAME];
    dblink_t *link;
    std::int16_t s1, s2;
    std::int16_t rssid = -1;
    tid_hdl_t *tid = nullptr; // filled by the table's storage handle
    std::uint8_t created = 0;
    std::int32_t w = 0;
    // Made by xec_init on the statement's heap.
    fldl_val_t *fullrow = nullptr; // one value per column of the base table, by column id
    fld_list_t *tmpcols = nullptr; // the temporary table's columns
    tblinfo_t base{};              // the base table's handles (filled at xec_init_rsshdls)
};
