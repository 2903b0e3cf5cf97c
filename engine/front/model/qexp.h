// The query-expression record of a statement, its holders and the plan-cost record.
//
//   qexpinfo_t        a statement's query tree, table list and projected-expression list
//     sz                adds the tree, table entries and unshared expressions to a total
//   qexp_t            holder of a query expression (searched and positioned UPDATE, DELETE)
//   qexp_dml_t        holder that forwards set_params and execute to its tree
//   qexp_cur_t        holder of a positioned UPDATE or DELETE: the cursor name
//   sql_costinfo_t    plan cost: cost, cardinality, aux, a fourth word
//     chk_cost_limit    -20124 when the cost exceeds the configured COST_LIMIT
//   cost_limit_forget test support: the limit is read again at the next check
#pragma once

#include "engine/dict/sqllist.h"
#include "engine/front/model/tree.h"

#include <cstdint>

constexpr int ST_COST_LIMIT = -20124; // the plan's cost exceeds COST_LIMIT

class qexpinfo_t {
  public:
    qexpinfo_t();
    ~qexpinfo_t() = default;
    qexpinfo_t(const qexpinfo_t &other) : qexpinfo_t() { *this = other; }
    // Copies every field but the first two words; nothing for a self-assignment.
    qexpinfo_t &operator=(const qexpinfo_t &other);

    void sz(std::int32_t &total);
    // The table-list entry numbered tblno (from 0), or null.
    tblinfo_t *table(int tblno) const;
    // The projected-expression entry numbered penum (from 0), or null.
    pe_entry_t *entry(int penum) const;
    etree_t *expr(int penum) const;

    std::int32_t w0, w1;  // the owner's; not assigned
    std::int32_t nodecnt; // node counter when the statement was built
    qtree_t *root;
    dls_head_t *tables;    // tblinfo_t entries numbered from 0 in list order
    sql_pexprlist *pelist; // projected-expression entries numbered from 0
    tid_hdl_t **tids;      // executor block: one row id per table (global allocator)
    std::int16_t segsz;
    std::uint8_t onerow;  // the temporary-table phase's answer: at most one row
    std::uint8_t view;    // the statement reads through a view
    std::uint8_t remote;  // the statement reaches a remote table
    std::uint8_t forupdt; // select-materialize: the query reads rows for later change
    std::uint8_t modread; // the statement modifies a table its query reads
    std::uint8_t updt;    // update target
};

class qexp_t {
  public:
    explicit qexp_t(const qexpinfo_t &rec) : rec(rec) {}
    qexp_t(const qexp_t &) = delete;
    qexp_t &operator=(const qexp_t &) = delete;
    // Releases the record's tree, table list and expression list (hm_free) and its executor
    // block (global release).
    virtual ~qexp_t();

    virtual status_t vm_chk_n_bldtree();
    virtual data_t *get_peval(int col);
    virtual status_t init();
    // Stores the mode; answers success.
    virtual status_t set_params(std::uint8_t mode, SQLDA *in);
    virtual bool clr_params(std::uint8_t mode);
    // The plain holder answers success without doing anything.
    virtual status_t execute(std::uint8_t &row, void *pass);
    virtual void xec_resetscans();

    qexpinfo_t *get_qexpinfo() { return &rec; }
    void sz(std::int32_t &total) { rec.sz(total); }

    // Holders live on the engine heap.
    static void *operator new(std::size_t bytes) noexcept;
    static void operator delete(void *block) noexcept;

    qexpinfo_t rec;
    std::int32_t mode = 0;
};

class qexp_dml_t : public qexp_t {
  public:
    using qexp_t::qexp_t;
    status_t set_params(std::uint8_t mode, SQLDA *in) override;
    status_t execute(std::uint8_t &row, void *pass) override;
};

constexpr int CURSOR_NAME = 32;

class qexp_cur_t : public qexp_t {
  public:
    // Keeps at most 32 characters of the name; a name of 32 has no terminator.
    qexp_cur_t(const qexpinfo_t &rec, const char *cursor);
    ~qexp_cur_t() override;
    // Runs the positioned statement through the named cursor's current row.
    status_t execute(std::uint8_t &row, void *pass) override;

    std::int32_t w2 = 0;
    char curname[CURSOR_NAME];
    std::int32_t w3 = 0;
};

class sql_costinfo_t {
  public:
    // Copies the four words into the caller's record.
    status_t get(std::int32_t out[4]) const;
    // A negative value is refused with -1 and nothing is stored.
    status_t set_cost(std::int32_t value);
    status_t set_card(std::int32_t value);
    status_t set_aux(std::int32_t value);
    // The limit is configuration item 10, read once per process (-1 when unreadable).
    status_t chk_cost_limit() const;

    std::int32_t cost = 0;
    std::int32_t card = 0;
    std::int32_t aux = 0;
    std::int32_t w4 = 0;
};

void cost_limit_forget();
