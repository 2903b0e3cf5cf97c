// The definition statements run: each statement's catalog statements in order with their
// parameters, the storage calls around them, a failure at each step ending the statement with
// that failure and nothing after it, and the read-only catalog refusing the first write.
#include "psr_harness.h"

#include "engine/dict/auth.h"
#include "engine/dict/ops/tblcat.h"
#include "engine/dict/remt.h"
#include "engine/store/temp.h"
#include "engine/front/model/cmd_ddl.h"
#include "engine/runtime/tests/log_capture.h"
#include "engine/runtime/lists.h"
#include "engine/runtime/values/factory.h"
#include "engine/runtime/values/fldl_val.h"

#include <cstring>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// The status the tests inject. Its value differs from the literal codes the tests expect
// elsewhere, such as -20051 and -20079, so a statement answering it has passed the injected
// failure on unchanged.
constexpr status_t FAIL = -77;

// A table handle that logs its lock and passes everything else on (or refuses it).
class spy_tpl_t final : public tpl_hdl_t {
  public:
    // Takes over real, which the destructor deletes. It may be null when the store behind it made
    // no handle, which is why each forwarding method tests it and answers ST_NOTIMPL. The log and
    // the failure map stay the fixture's and are held by reference, so they must outlive the
    // handle.
    spy_tpl_t(tpl_hdl_t *real, std::vector<std::string> &log, std::map<std::string, status_t> &fail)
        : real_(real), log_(log), fail_(fail) {}
    ~spy_tpl_t() override { delete real_; }
    status_t tpl_insert(const fldl_val_t *v, const tid_hdl_t *n, tid_hdl_t *t) override {
        return real_ ? real_->tpl_insert(v, n, t) : status_t(ST_NOTIMPL);
    }
    status_t tpl_delete(const tid_hdl_t *t) override { return real_ ? real_->tpl_delete(t) : status_t(ST_NOTIMPL); }
    status_t tpl_update(const tid_hdl_t *t, const fldl_val_t *v) override {
        return real_ ? real_->tpl_update(t, v) : status_t(ST_NOTIMPL);
    }
    status_t tpl_fetch(const tid_hdl_t *t, int l, fldl_val_t *f) override {
        return real_ ? real_->tpl_fetch(t, l, f) : status_t(ST_NOTIMPL);
    }
    // Logged before the call is passed on, so a sort shows in the sequence even when there is no
    // real handle to do it.
    status_t tpl_sort(const keydesc_t *k, const fldl_val_t *v) override {
        log_.push_back("sort");
        return real_ ? real_->tpl_sort(k, v) : status_t(ST_NOTIMPL);
    }
    status_t tpl_getsortcost(int, const keydesc_t *, double *) override { return ST_NOTIMPL; }
    status_t tpl_getcostinfo(int, int *) override { return ST_NOTIMPL; }
    status_t tpl_getcolsel(int, const fldl_val_t *, int, double *) override { return ST_OK; }
    status_t tpl_gettblinfo(tpl_tblinfo_t *) override { return ST_NOTIMPL; }
    // The lock is never passed to the real handle. It is logged first and answered from the map
    // afterwards, so a refused lock still leaves its entry: mode 2 with flag 0 gives "lock 2,0"
    // whether the answer is ST_OK or FAIL.
    status_t lock_table(int mode, int flag) override {
        log_.push_back("lock " + std::to_string(mode) + "," + std::to_string(flag));
        auto f = fail_.find("lock");
        return f != fail_.end() ? f->second : status_t(ST_OK);
    }

  private:
    tpl_hdl_t *real_;
    std::vector<std::string> &log_;
    std::map<std::string, status_t> &fail_;
};

// An index handle that logs what is appended to it.
class spy_idx_t final : public idx_hdl_t {
  public:
    explicit spy_idx_t(std::vector<std::string> &log) : log_(log) {}
    void ix_set_options(int) override {}
    status_t ix_insert(const fldl_val_t *, const tid_hdl_t *) override { return ST_NOTIMPL; }
    // Writes the key values as text after the word "append", one blank before each, so a single
    // integer key of 10 gives "append 10". The row's tid is left out of the entry because its
    // value depends on the store.
    status_t ix_append(const fldl_val_t *keys, const tid_hdl_t *) override {
        std::string text = "append";
        for (int i = 0; i < keys->count(); ++i) {
            char buf[64] = {};
            keys->item(i)->value->get_char(buf, sizeof buf);
            text += std::string(" ") + buf;
        }
        log_.push_back(text);
        return ST_OK;
    }
    status_t ix_delete(const fldl_val_t *, const tid_hdl_t *) override { return ST_NOTIMPL; }
    status_t ix_getcostinfo(int, double *) override { return ST_NOTIMPL; }
    status_t ix_getkeysel(const fldl_val_t *, int, double *) override { return ST_NOTIMPL; }
    status_t ix_getnentries(int *) override { return ST_NOTIMPL; }

  private:
    std::vector<std::string> &log_;
};

// A record-store handle whose storage accepts definitions: a permanent table is made as a
// temporary one of the in-memory store, indexes and alterations are logged. fail names the
// operations that answer a status instead.
class spy_rss_t final : public rss_hdl_t {
  public:
    // The real handle is made over the current store manager, so the fixture's SetUp must have set
    // one before a spy is built. The expectation turns a forgotten manager into a named test
    // failure.
    spy_rss_t(std::vector<std::string> &log, std::map<std::string, status_t> &fail) : log_(log), fail_(fail) {
        rss_hdl_ctor(sm_current(), 0, &real_);
        EXPECT_NE(sm_current(), nullptr);
    }
    ~spy_rss_t() override { delete real_; }

    // The entry is logged before the injected failure is looked up, so a refused creation is still
    // visible in the log. Bit 0 of kind decides between "temp table" and "add table" there, and
    // null lists count as 0.
    status_t tpl_add_table(rssid_t space, int pct, int kind, const fld_list_t *cols, const char *name, int w,
                           rssid_t *id, const keydesc_t *keys, const fldl_val_t *kv, int w2) override {
        log_.push_back(std::string(kind & 1 ? "temp table " : "add table ") + name + " " +
                       std::to_string(cols ? cols->count() : 0) + " keys " + std::to_string(keys ? keys->count() : 0));
        if (status_t st = failed("add table"); st != ST_OK)
            return st;
        // Setting bit 0 makes even a permanent table a temporary one, which the in-memory store
        // accepts. The log entry above still shows the kind the statement asked for.
        status_t st = real_->tpl_add_table(space, pct, kind | 1, cols, name, w, id, keys, kv, w2);
        // With next_id set, the statement is told that id while the store's own goes to made_.
        // With 1600, the catalog rows and index names carry 1600 on every run, and tpl_drop_table
        // turns 1600 back into the real id.
        if (st == ST_OK && next_id >= 0)
            made_ = *id, *id = rssid_t(next_id);
        return st;
    }
    status_t tpl_alter_table(rssid_t, rssid_t, int op, int n, const char *name, const fld_list_t *items) override {
        log_.push_back("alter " + std::to_string(op) + " " + name + " " + std::to_string(n) + " " +
                       std::to_string(items ? items->count() : 0));
        return failed("alter");
    }
    // The log shows the id as the statement knows it, before it is translated. With next_id 30001
    // the entry reads "drop table 30001" while the store drops the table in made_. An id below
    // SM_FIRST_TEMP_ID was not made by the store, so its drop is logged and answered ST_OK without
    // reaching it.
    status_t tpl_drop_table(rssid_t second, rssid_t id) override {
        log_.push_back("drop table " + std::to_string(id.value()));
        if (status_t st = failed("drop table"); st != ST_OK)
            return st;
        if (next_id >= 0 && id.value() == next_id)
            id = made_;
        return id.value() >= SM_FIRST_TEMP_ID ? real_->tpl_drop_table(second, id) : status_t(ST_OK);
    }
    // The status of the real constructor is not passed on: a stored table known only to the
    // catalog may have no handle in the in-memory store, yet its lock must still be logged. The
    // wrapper is handed out in either case and copes with a null real handle.
    status_t tpl_hdl_ctor(int c, rssid_t id, tpl_hdl_t **out) override {
        tpl_hdl_t *real = nullptr;
        real_->tpl_hdl_ctor(c, id, &real);
        *out = new spy_tpl_t(real, log_, fail_);
        return ST_OK;
    }
    // A scan of a stored table is sent to the table in scan_id, which lets a test choose the rows
    // the statement sees. Ids from SM_FIRST_TEMP_ID up pass unchanged, so a temporary table the
    // statement made itself, such as a sorted copy, is still read as itself.
    status_t tpl_scanhdl_ctor(int c, rssid_t id, int l, tpl_scanhdl_t **out) override {
        return real_->tpl_scanhdl_ctor(c, scan_id >= 0 && id.value() < SM_FIRST_TEMP_ID ? rssid_t(scan_id) : id, l,
                                       out);
    }
    status_t idx_hdl_ctor(int, rssid_t, int index_id, int, idx_hdl_t **out) override {
        log_.push_back("open index " + std::to_string(index_id));
        *out = new spy_idx_t(log_);
        return ST_OK;
    }
    status_t ix_scanhdl_ctor(int c, rssid_t id, int i, int k, std::int16_t n, const fldl_val_t *keys, int f, int w,
                             int l, ix_scanhdl_t **out) override {
        return real_->ix_scanhdl_ctor(c, id, i, k, n, keys, f, w, l, out);
    }
    status_t tid_hdl_ctor(tid_hdl_t **out) override { return real_->tid_hdl_ctor(out); }
    // The index always gets id 9, which the tests then look for in the catalog rows ("1010
    // 9,0,i9,...") and in "open index 9". A nonzero keys->value() is logged as " dup", zero as "
    // unique". The id is set even when the answer is an injected failure.
    status_t create_index(rssid_t, rssid_t, const keydesc_t *keys, const idxdesc_t *, std::int16_t *id) override {
        log_.push_back("create index " + std::to_string(keys->count()) + (keys->value() ? " dup" : " unique"));
        *id = 9;
        return failed("create index");
    }
    status_t drop_index(rssid_t, rssid_t, int id) override {
        log_.push_back("drop index " + std::to_string(id));
        return failed("drop index");
    }
    // Answers kind 1 itself when engine_fills is set, and leaves other kinds to the real handle.
    // With this answer CREATE INDEX copies the table, sorts the copy and appends the keys through
    // spy_idx_t.
    status_t rss_get_idxmethods(const int *kind, const char *method, int *length, unsigned char *buffer,
                                int *count) override {
        if (*kind == 1 && engine_fills) {
            buffer[0] = 1, buffer[1] = buffer[2] = buffer[3] = 0, *count = 4;
            return ST_OK;
        }
        return real_->rss_get_idxmethods(kind, method, length, buffer, count);
    }

    // When set, CREATE INDEX is led to fill the index itself; see rss_get_idxmethods.
    bool engine_fills = false;
    int next_id = -1; // the storage id a created table gets, when set
    int scan_id = -1; // the table a scan of a stored table reads instead, when set

  private:
    // Looks the operation up at the moment of the call. The map is the fixture's own, so a change
    // a test makes to it also takes effect in spies that already exist. An operation not in the
    // map succeeds.
    status_t failed(const std::string &op) {
        auto f = fail_.find(op);
        return f != fail_.end() ? f->second : status_t(ST_OK);
    }
    // Owned: made in the constructor, deleted in the destructor.
    rss_hdl_t *real_ = nullptr;
    std::vector<std::string> &log_;
    std::map<std::string, status_t> &fail_;
    // The store's id of the last table made while next_id was set. Only one is kept, so a spy can
    // translate next_id back for a single table.
    rssid_t made_ = rssid_t(-1);
};

// Joins the parameters with commas. An absent value prints as NULL and an empty string as nothing,
// so the two stay apart in the expected rows: "...,Y,NULL" against "...,Y,".
std::string cells(const std::vector<cell_t> &p) {
    std::string out;
    for (std::size_t i = 0; i < p.size(); ++i)
        out += (i ? "," : "") + (p[i] ? *p[i] : std::string("NULL"));
    return out;
}

// Runs statements against two recorders: runner keeps the catalog calls and log keeps the storage
// calls. A test sets fail, engine_fills, next_id and scan_id before it runs a statement. The spies
// share log and fail by reference but receive copies of the other three, so changing those affects
// only spies made later.
class Ddl : public psr_test {
  protected:
    // The base class sets up first because manager and runner are used right after it. The manager
    // is made current so that spy_rss_t can open its real handle on it, and the one before is kept
    // for TearDown.
    void SetUp() override {
        psr_test::SetUp();
        previous_ = sm_set_current(manager);
        for (const char *t : {"systabauth", "syscolauth", "sysdbauth", "sys_chk_constrs", "sys_chkcol_usage"})
            runner->declare(t);
    }
    // Undoes SetUp in reverse: the injected failures go and the earlier store manager is current
    // again before the base class tears down.
    void TearDown() override {
        runner->fail_execute.clear();
        sm_set_current(previous_);
        psr_test::TearDown();
    }

    // Parses text as u1, gives the statement the spy storage where it takes one, runs it.
    status_t run(const std::string &text, const std::function<void(sql_cmd_t *)> &prep = {}) {
        // A text that does not parse fails the test and returns the parser's code. Otherwise prep
        // may change the parsed statement before it executes, for instance to give it a spy or to
        // put another name in it.
        sql_cmd_t *stmt = parse(text);
        EXPECT_NE(stmt, nullptr) << text << ": " << ca.sqlcode;
        if (!stmt)
            return ca.sqlcode;
        if (prep)
            prep(stmt);
        SQLCA run_ca;
        sqlca_init(&run_ca);
        // Starts at a value that is not ST_OK, so a statement that returns without setting its
        // status is not taken for a success.
        status_t st = 1;
        stmt->execute(st, "u1", &run_ca);
        // Checked after failures too: a statement that raises the depth for its own internal work
        // has to lower it on every way out, or later statements would count as nested and do
        // nothing.
        EXPECT_EQ(ssm_internal_depth, 0) << text;
        if (st != ST_OK) {
            EXPECT_EQ(run_ca.sqlcode, st) << text << ": the failure is the statement's code";
        }
        // The cleanup answers into a status of its own, so it cannot overwrite the result being
        // returned. The handles are cleared and the temporary tables dropped while the statement
        // still exists; the test of the sorted copy relies on this when it counts the store's
        // tables.
        status_t cleared;
        stmt->xec_clear_rsshdls(cleared);
        stmt->droporflush_ttbls(cleared, &run_ca);
        delete stmt;
        return st;
    }
    // The spy storage for the statement's table handles.
    std::function<void(sql_cmd_t *)> with_storage() {
        // The settings are read when the returned function runs, not when it is made, and each run
        // gets a new spy. This is why each_step_fails can pass the same prep to many runs.
        return [this](sql_cmd_t *s) {
            auto *spy = new spy_rss_t(log, fail);
            spy->engine_fills = engine_fills;
            spy->next_id = next_id;
            spy->scan_id = scan_id;
            // Each statement type keeps its storage handle in a different member, so the type
            // decides where the spy goes. A spy that no type takes is deleted here, since nothing
            // else would hold it.
            if (auto *c = dynamic_cast<sql_crtbl_t *>(s))
                c->rss = spy;
            else if (auto *i = dynamic_cast<sql_crindex_t *>(s))
                i->rss = spy;
            else if (auto *x = dynamic_cast<sql_drindex_t *>(s))
                x->rss = spy;
            else if (auto *d = dynamic_cast<sql_drtbl_t *>(s))
                d->tbl.rsshdl = spy;
            else if (auto *a = dynamic_cast<sql_alttbl_t *>(s))
                a->tbl.rsshdl = spy;
            else if (auto *r = dynamic_cast<sql_revoke_t *>(s))
                r->req.tbl.rsshdl = spy;
            else
                delete spy;
        };
    }
    // The writes since the last forget: "number params" (text runs: their text).
    std::vector<std::string> writes() const {
        // Keeps only the calls that execute, in their order; reads and plain prepares are left
        // out. A write that failed is kept as well, so a failing run ends with the write that was
        // refused. A call without a number is shown by its operation and text.
        std::vector<std::string> out;
        for (const auto &c : runner->calls)
            if (c.op == "execute" || c.op == "prepexec")
                out.push_back(c.number ? std::to_string(c.number) + " " + cells(c.params) : c.op + " " + c.text);
        return out;
    }
    // The statement's whole sequence with writes allowed, then a failure at each write in turn:
    // the statement answers it and writes nothing after it.
    // last: what the statement answers when its last write fails, where that differs.
    std::vector<std::string> each_step_fails(const std::string &text, const std::function<void(sql_cmd_t *)> &prep = {},
                                             status_t last = FAIL) {
        // Sets what the first, clean run needs. The log is cleared only here, so it afterwards
        // holds the clean run's entries followed by whatever the failing runs added. Tests
        // therefore compare its front, or all of it when the failing runs should not have reached
        // the storage.
        runner->writes = true;
        runner->forget();
        log.clear();
        EXPECT_EQ(run(text, prep), ST_OK) << text;
        const std::vector<std::string> full = writes();
        // A write is identified by its number and by how many times that number came before. Three
        // rows of an index give {1010,0}, {1010,1} and {1010,2}, so the second row can be made to
        // fail while the first succeeds.
        std::vector<std::pair<int, int>> steps;
        std::map<int, int> seen;
        for (const auto &c : runner->calls)
            if (c.op == "execute" || c.op == "prepexec")
                steps.push_back({c.number, seen[c.number]++});
        // Runs the whole statement again for each write, with just that one failing. For k = 1 the
        // expected writes are the first two of the clean run: one that succeeded and the refused
        // one. Anything longer means the statement went on after its failure.
        for (std::size_t k = 0; k < steps.size(); ++k) {
            runner->forget();
            runner->fail_execute = {{steps[k].first, {steps[k].second, FAIL}}};
            EXPECT_EQ(run(text, prep), k + 1 == steps.size() ? last : FAIL) << text << " failing at " << full[k];
            std::vector<std::string> done = writes();
            EXPECT_EQ(done, std::vector<std::string>(full.begin(), full.begin() + static_cast<long>(k) + 1))
                << text << " failing at " << full[k];
        }
        // Leaves no injected failure and no recorded calls behind, so writes() is empty again when
        // the caller goes on.
        runner->fail_execute.clear();
        runner->forget();
        return full;
    }
    // The statement through the read-only catalog: -20024 at the first write, nothing after.
    void refused_at_first_write(const std::string &text, const std::function<void(sql_cmd_t *)> &prep = {}) {
        // This stays false after the method returns, so a test that goes on to expect successful
        // writes has to set it to true again; each_step_fails does so itself.
        runner->writes = false;
        runner->forget();
        EXPECT_EQ(run(text, prep), ST_NOTIMPL) << text;
        // The one write counted is the refused one, since runner records a call whatever its
        // answer.
        EXPECT_EQ(writes().size(), 1u) << text << ": " << ::testing::PrintToString(writes());
    }
    int reads(int number) const { return runner->runs(number); }

    std::vector<std::string> log;
    std::map<std::string, status_t> fail;
    bool engine_fills = false;
    int next_id = -1;
    int scan_id = -1;
    // The store manager that was current before the test, put back by TearDown.
    sm_hdl_t *previous_ = nullptr;
};

// Keeps what stands before the first blank: "1035 u1,t" becomes "1035". Used where the order of
// the statements matters and their parameters do not.
std::vector<std::string> numbers(const std::vector<std::string> &w) {
    std::vector<std::string> out;
    for (const auto &s : w)
        out.push_back(s.substr(0, s.find(' ')));
    return out;
}

// ---------------------------------------------------------------------------------------------
// CREATE TABLE

TEST_F(Ddl, CreateTableWritesItsRowsPrivilegesAndKeyIndexes) {
    // A fixed storage id makes the rows and the generated index names predictable. It appears in
    // them padded to nine digits: 1600 gives "sys_001_000001600".
    next_id = 1600;
    const std::string text =
        "create table t9 (k integer not null primary key, n varchar(10) not null default 'abc', d date default sysdate, "
        "who varchar(20) default user, x integer default null, unique (n))";
    const auto full = each_step_fails(text, with_storage());
    ASSERT_GE(full.size(), 9u) << ::testing::PrintToString(full);
    EXPECT_EQ(full[0], "1002 1600,t9,u1,u1,T,20,0,Y,N,N,Y,N,0");
    EXPECT_EQ(full[1], "1003 0,k,t9,u1,integer,4,0,N,NULL");
    // A character default is stored between double quotes, which tells it apart from the keywords
    // sysdate and user in the rows below. An explicit default null, as for x, is stored like no
    // default at all.
    EXPECT_EQ(full[2], "1003 1,n,t9,u1,varchar,10,0,N,\"abc\"");
    EXPECT_EQ(full[3], "1003 2,d,t9,u1,date,4,0,Y,sysdate");
    EXPECT_EQ(full[4], "1003 3,who,t9,u1,varchar,20,0,Y,user");
    EXPECT_EQ(full[5], "1003 4,x,t9,u1,integer,4,0,Y,NULL");
    EXPECT_EQ(full[6], "1028 g,g,g,g,g,g,g,u1,t9,u1,u1");
    // The key indexes are made by running a CREATE INDEX text after the table's rows are written,
    // the primary key's first and then the unique column's. Only part of the text is looked for,
    // so the rest of the call may vary.
    EXPECT_NE(full[7].find("create unique index \"sys_001_000001600\" on \"u1\".\"t9\" (\"k\")"), std::string::npos)
        << full[7];
    EXPECT_NE(full[8].find("create unique index \"sys_002_000001600\" on \"u1\".\"t9\" (\"n\")"), std::string::npos)
        << full[8];
    EXPECT_EQ(log.front(), "add table t9 5 keys 1") << "the storage table, with its primary key";
}

TEST_F(Ddl, CreateTableChecksBeforeItMakesAnything) {
    runner->writes = true;
    // The parser refuses a name that is taken; one taken since is refused at execution.
    EXPECT_EQ(run("create table t9 (k integer)",
                  [&](sql_cmd_t *s) {
                      // Puts the name of an existing table into the parsed statement, as if t had
                      // been created between the parse and the execution.
                      std::strcpy(static_cast<sql_crtbl_t *>(s)->names[2], "t");
                      with_storage()(s);
                  }),
              ST_EXISTS);
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(log.empty()) << "no storage table for a name that is taken";

    // Ids above 30000 are the views': the table made for it goes again, no row is written.
    next_id = 30001;
    EXPECT_EQ(run("create table t9 (k integer)", with_storage()), -20079);
    EXPECT_TRUE(writes().empty());
    // The spy hands out 30001 as the new table's id, so the refusal comes only after the storage
    // table exists. The second entry shows that the statement drops it by that same id.
    EXPECT_EQ(log, (std::vector<std::string>{"add table t9 1 keys 0", "drop table 30001"}));

    // The storage layer's refusal is the answer, before any catalog row.
    next_id = -1;
    log.clear();
    runner->forget();
    fail["add table"] = ST_NOTIMPL;
    EXPECT_EQ(run("create table t9 (k integer)", with_storage()), ST_NOTIMPL);
    EXPECT_TRUE(writes().empty());
}

TEST_F(Ddl, DefaultLiteralsUpTo247Characters) {
    runner->writes = true;
    next_id = 1601;
    // The column is 250 wide, so both literals would fit in it: the limit tested is that of the
    // stored default. With its two quotes the longer accepted one takes 249 characters.
    const std::string ok(247, 'q'), over(248, 'q');
    EXPECT_EQ(run("create table t9 (k varchar(250) default '" + ok + "')", with_storage()), ST_OK);
    ASSERT_GE(writes().size(), 2u);
    EXPECT_EQ(writes()[1], "1003 0,k,t9,u1,varchar,250,0,Y,\"" + ok + "\"");
    runner->forget();
    EXPECT_EQ(run("create table t9 (k varchar(250) default '" + over + "')", with_storage()), ST_OVERFLOW);
    // The literal's length is checked while the column's row is being prepared, so the table's own
    // row has already been written when the statement gives up.
    EXPECT_EQ(numbers(writes()), (std::vector<std::string>{"1002"}));
}

TEST_F(Ddl, CreateTableAsSelectFillsWithTheCreatorsRights) {
    next_id = 1602;
    const auto full = each_step_fails("create table t9 (p, q) as select a, c from t", with_storage());
    ASSERT_FALSE(full.empty());
    // The fill is the last write: the table's and columns' rows must be there before the insert
    // can find u1.t9.
    EXPECT_EQ(full.back(), "execute insert into u1.t9 select a , c from t ");
    runner->writes = true;
    // Run once more because each_step_fails has forgotten its calls, and the loop below needs
    // their users.
    EXPECT_EQ(run("create table t9 (p, q) as select a, c from t", with_storage()), ST_OK);
    int fills = 0;
    for (const auto &c : runner->calls)
        if (c.text.rfind("insert into u1.t9", 0) == 0) {
            ++fills;
            EXPECT_EQ(c.user, "u1") << "the insert runs as the creating user, checked as any of theirs";
            EXPECT_FALSE(cat_internal_for("u1"));
        }
    EXPECT_EQ(fills, 2) << "prepared, then executed";
    // The names come from the list (p, q), while type, length and nullability come from the
    // selected columns: p is NOT NULL like a, q is a varchar(10) like c.
    EXPECT_EQ(writes()[1], "1003 0,p,t9,u1,integer,4,0,N,NULL");
    EXPECT_EQ(writes()[2], "1003 1,q,t9,u1,varchar,10,0,Y,NULL");
}

TEST_F(Ddl, CreateTableThroughTheReadOnlyStorage) {
    runner->writes = false;
    // No spy is given here, so the statement works with the storage handle it got from the parse.
    EXPECT_EQ(run("create table t9 (k integer)"), ST_NOTIMPL);
    EXPECT_TRUE(writes().empty()) << "the storage table is refused before any catalog row";
}

// ---------------------------------------------------------------------------------------------
// DROP TABLE and RENAME

TEST_F(Ddl, DropTableRemovesRowsThenIndexesAndTable) {
    const auto full = each_step_fails("drop table t", with_storage());
    EXPECT_EQ(numbers(full), (std::vector<std::string>{"1035", "1041", "1042", "1110", "1007", "1008"}));
    EXPECT_EQ(full[0], "1035 u1,t");
    // The whole log is compared although each_step_fails ran the statement again for every write.
    // Those failing runs added nothing, which shows that the lock and both drops wait until the
    // last row is deleted.
    EXPECT_EQ(log, (std::vector<std::string>{"lock 7,0", "drop index 7", "drop table 501"}));

    // The storage layer's failures are the statement's answer, not 0 after the rows went.
    runner->writes = true;
    for (const char *op : {"drop index", "drop table", "lock"}) {
        // The map is replaced, not added to, so exactly one storage step fails in each round.
        fail = {{op, FAIL}};
        EXPECT_EQ(run("drop table t", with_storage()), FAIL) << op;
    }
    fail.clear();
    refused_at_first_write("drop table t", with_storage());
}

TEST_F(Ddl, DropTableRefusesAView) {
    runner->writes = true;
    EXPECT_EQ(run("drop table vw", with_storage()), ST_TBL_NOTFOUND);
    EXPECT_TRUE(writes().empty());
}

TEST_F(Ddl, RenameTouchesTheTablesOfItsKind) {
    EXPECT_EQ(numbers(each_step_fails("rename t to t8")), (std::vector<std::string>{"1052", "1061", "1055", "1056"}));
    EXPECT_EQ(numbers(each_step_fails("rename vw to vw8")),
              (std::vector<std::string>{"1053", "1052", "1061", "1055", "1056"}));
    runner->writes = true;
    SQLCA c;
    sqlca_init(&c);
    status_t st;
    // Built directly, without the parser; here the last argument, 2, leads to the synonym's
    // statement 1054 alone.
    sql_rename_t syn("u1", "u1", "syn", "syn8", 2);
    syn.execute(st, "u1", &c);
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(writes(), (std::vector<std::string>{"1054 syn8,u1,syn"}));
    runner->forget();
    // Raised by hand to look like a statement running inside the engine's own work, and lowered
    // again at once because the counter is shared by everything that runs later.
    ++ssm_internal_depth;
    syn.execute(st, "u1", &c);
    --ssm_internal_depth;
    EXPECT_EQ(st, ST_OK);
    EXPECT_TRUE(writes().empty()) << "nested in the engine's own work it does nothing";
    refused_at_first_write("rename t to t8");
}

// ---------------------------------------------------------------------------------------------
// Views, synonyms, links, locks

TEST_F(Ddl, CreateViewRowsTextAndOwnerPrivileges) {
    // A failed privilege row answers -1.
    const auto full = each_step_fails("create view v9 (p, q) as select a, c from t", {}, -1);
    EXPECT_EQ(full, (std::vector<std::string>{
                        "1002 508,v9,u1,u1,V,0,0,N,N,N,N, ,0",
                        "1003 0,p,v9,u1,integer,4,0,N,NULL",
                        "1003 1,q,v9,u1,varchar,10,0,Y,NULL",
                        "1047 v9,u1,u1,0,select a , c from t ",
                        "1028  , , , , , , ,u1,v9,u1,davavo",
                    }));

    // Over two tables the owner gets select alone; a long text takes pieces of 239 characters.
    runner->writes = true;
    runner->forget();
    // The text starts with 36 characters and grows by 12 at a time up to 300, which is more than
    // one piece of 239 can hold and so has to be split.
    std::string query = "select t.a from t, u where t.b = u.b";
    while (query.size() < 300)
        query += " and t.a = 1";
    EXPECT_EQ(run("create view v9 as " + query), ST_OK);
    const auto w = writes();
    ASSERT_EQ(numbers(w), (std::vector<std::string>{"1002", "1003", "1047", "1047", "1028"}));
    const std::string first = "1047 v9,u1,u1,0,", second = "1047 v9,u1,u1,1,";
    // The first piece must be filled completely. The second is checked only by its number and for
    // not being empty, because the stored text is spaced differently from the one typed here and
    // its length is not fixed by the test.
    EXPECT_EQ(w[2].size(), first.size() + 239);
    EXPECT_EQ(w[3].substr(0, second.size()), second);
    EXPECT_GT(w[3].size(), second.size());
    EXPECT_EQ(w[4], "1028  , , ,y, , , ,u1,v9,u1,davavo");

    runner->forget();
    EXPECT_EQ(run("create view v9 as select a from u",
                  [](sql_cmd_t *s) { std::strcpy(static_cast<sql_crview_t *>(s)->names[2], "t"); }),
              ST_EXISTS);
    EXPECT_TRUE(writes().empty());
    refused_at_first_write("create view v9 as select a from t");
}

TEST_F(Ddl, DropView) {
    // After its own first statement, 1048, a view loses its rows through the same five statements,
    // in the same order, as a table in DROP TABLE.
    EXPECT_EQ(each_step_fails("drop view vw"), (std::vector<std::string>{"1048 u1,vw", "1041 u1,vw", "1042 u1,vw",
                                                                         "1110 u1,vw", "1007 u1,vw", "1008 u1,vw"}));
    refused_at_first_write("drop view vw");
}

TEST_F(Ddl, SynonymsPrivateAndPublic) {
    // The sixth parameter tells a private synonym (0) from a public one (1). The last is the link,
    // which is empty for a local object.
    EXPECT_EQ(each_step_fails("create synonym s9 for t"), (std::vector<std::string>{"1057 s9,u1,u1,t,u1,0,"}));
    EXPECT_EQ(each_step_fails("create public synonym ps9 for t"), (std::vector<std::string>{"1057 ps9,u1,u1,t,u1,1,"}));
    EXPECT_EQ(each_step_fails("create synonym rs9 for scott.r@lnk"),
              (std::vector<std::string>{"1057 rs9,u1,u1,r,scott,0,lnk"}))
        << "a remote synonym keeps its link";
    EXPECT_EQ(each_step_fails("drop synonym syn"), (std::vector<std::string>{"1058 syn,u1,0"}));
    // Names taken since the parse: a private synonym, a table of the owner.
    runner->writes = true;
    for (const char *taken : {"syn", "t"}) {
        runner->forget();
        // The statement is parsed with the free name s9 and only then given the taken one, so the
        // refusal has to come from the check at execution.
        EXPECT_EQ(run("create synonym s9 for u",
                      [&](sql_cmd_t *s) { std::strcpy(static_cast<sql_crsyn_t *>(s)->names[0], taken); }),
                  ST_EXISTS)
            << taken;
        EXPECT_TRUE(writes().empty()) << taken;
    }
    refused_at_first_write("create synonym s9 for t");
    refused_at_first_write("drop synonym syn");
}

TEST_F(Ddl, DatabaseLinksKeepThePasswordOutOfSight) {
    std::vector<std::string> full;
    {
        // Covers both the clean run and the one whose write fails, so the password must stay out
        // of the error messages as well as the trace.
        log_capture_t trace;
        full = each_step_fails("create database link l9 connect to scott identified by tiger using 'oracle:tcp:h:db'");
        EXPECT_EQ((trace.trace() + trace.errors()).find("tiger"), std::string::npos) << "never traced";
    }
    ASSERT_EQ(full.size(), 1u);
    const std::string prefix = "1062 u1,l9,scott,";
    ASSERT_EQ(full[0].substr(0, prefix.size()), prefix);
    // The protected form is as long as the clear one, so five characters can be cut out right
    // after the prefix, and the connect string must follow directly behind them.
    const std::string stored = full[0].substr(prefix.size(), 5);
    EXPECT_NE(stored, "tiger") << "the password is stored protected";
    char clear[DDM_NAME];
    dblink_unprotect(stored.c_str(), clear, sizeof clear);
    EXPECT_STREQ(clear, "tiger") << "the link's connection turns it back";
    EXPECT_EQ(full[0].substr(prefix.size() + 5), ",oracle:tcp:h:db");

    // A link without a connect clause stores NULL for both user and password, not empty strings.
    EXPECT_EQ(each_step_fails("create database link l8 using 'x'"),
              (std::vector<std::string>{"1062 u1,l8,NULL,NULL,x"}));
    EXPECT_EQ(each_step_fails("drop database link lnk"), (std::vector<std::string>{"1063 lnk,u1"}));
    refused_at_first_write("drop database link lnk");
}

TEST_F(Ddl, LinkPasswordFormsRoundTrip) {
    for (const std::string &clear :
         std::vector<std::string>{"", "a", "tiger", "~~~~", "P@ss word 1", std::string(32, 'z')}) {
        char stored[DDM_NAME + 1], back[DDM_NAME + 1];
        dblink_protect(clear.c_str(), stored, sizeof stored);
        // The stored form is read as a C string, so its length also shows that protecting a
        // character never yields a zero byte, which would cut the password short. Anything beyond
        // DDM_NAME characters is dropped, and the round trip below expects the same cut.
        EXPECT_EQ(std::strlen(stored), std::min<std::size_t>(clear.size(), DDM_NAME));
        // An empty password has nothing to change, so it is the one case where the stored form may
        // equal the clear one.
        if (!clear.empty()) {
            EXPECT_NE(std::string(stored), clear);
        }
        dblink_unprotect(stored, back, sizeof back);
        EXPECT_EQ(std::string(back), clear.substr(0, DDM_NAME));
    }
}

TEST_F(Ddl, LockTablesInOrderUntilTheFirstFailure) {
    std::vector<spy_rss_t *> spies;
    auto prep = [&](sql_cmd_t *s) {
        dls_iter_t it(static_cast<sql_lktbl_t *>(s)->req.tables);
        // Each table of the statement gets its own spy, all writing to the same log, which is how
        // the order across tables can be seen. The test keeps the pointers and deletes the spies
        // itself at the end.
        while (auto *t = static_cast<tblinfo_t *>(it.next()))
            spies.push_back(new spy_rss_t(log, fail)), t->rsshdl = spies.back();
    };
    EXPECT_EQ(run("lock table t, u in exclusive mode", prep), ST_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"lock 3,0", "lock 3,0"}));
    log.clear();
    fail["lock"] = FAIL;
    EXPECT_EQ(run("lock table t, u in share mode", prep), FAIL);
    // One entry only: after the refusal on t the statement must not try u. The mode is 2 for share
    // and was 3 for exclusive above.
    EXPECT_EQ(log, (std::vector<std::string>{"lock 2,0"}));
    EXPECT_TRUE(writes().empty());
    fail.clear();
    EXPECT_EQ(run("lock table davavo.pipe in share mode"), ST_OK) << "the storage's own lock answers 0";
    for (auto *s : spies)
        delete s;
}

// ---------------------------------------------------------------------------------------------
// Indexes

TEST_F(Ddl, CreateUniqueIndexOfThreeColumns) {
    // One row is written per key column. The 9 is the id the spy's create_index gave, the last
    // parameter is the column's position from 0, and "desc" on b turns its A into D.
    const auto full = each_step_fails("create unique index i9 on t (a, b desc, c)", with_storage());
    EXPECT_EQ(full, (std::vector<std::string>{"1010 9,0,i9,u1,t,u1,a,U,A,N,B,0", "1010 9,0,i9,u1,t,u1,b,U,D,N,B,1",
                                              "1010 9,0,i9,u1,t,u1,c,U,A,N,B,2"}));
    // Only the start is compared, since the failing runs add their own entries behind it. The lock
    // comes before the index is made, and the index before its rows, whose first value is the id
    // it was given.
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 2),
              (std::vector<std::string>{"lock 2,0", "create index 3 unique"}));
    fail["create index"] = FAIL;
    runner->forget();
    EXPECT_EQ(run("create index i9 on t (a)", with_storage()), FAIL);
    EXPECT_TRUE(writes().empty()) << "no rows for an index the storage layer refused";
    fail.clear();
    // Through the metadata storage the index itself is refused.
    runner->forget();
    EXPECT_EQ(run("create index i9 on t (a)"), ST_NOTIMPL);
    EXPECT_TRUE(writes().empty());
}

TEST_F(Ddl, AHundredIndexRowsAreTheLimit) {
    runner->writes = true;
    // Adds 98 rows, numbered 1 to 98; with the index row t already has, that makes 99. The limit
    // looks at the rows already present: at 99 an index of two columns still passes, and with one
    // more row even a single column is refused.
    for (int i = 1; i < 99; ++i)
        runner->add("sysindexes", {"8", "0", "x", "u1", "t", "u1", "b", "D", "A", "N", "B", std::to_string(i)});
    EXPECT_EQ(run("create index i9 on t (a, b)", with_storage()), ST_OK) << "99 rows take one more index";
    runner->add("sysindexes", {"8", "0", "x", "u1", "t", "u1", "b", "D", "A", "N", "B", "99"});
    runner->forget();
    log.clear();
    EXPECT_EQ(run("create index i9 on t (a)", with_storage()), -20051);
    // The refusal comes before the lock and before anything is made in the storage.
    EXPECT_TRUE(log.empty());
}

TEST_F(Ddl, AnEngineFilledIndexIsBuiltFromASortedCopy) {
    // The table's rows are those of a temporary table of the in-memory store.
    tmp_store_t *store = manager->sm_temp_store();
    fld_list_t cols(3, 3);
    // Numbered as t's columns a, b, c.
    cols.fl_add_fld(1, 4, DT_INTEGER, 10, 0);
    cols.fl_add_fld(2, 4, DT_INTEGER, 10, 0);
    cols.fl_add_fld(3, 10, DT_VARCHAR, 10, 0);
    rssid_t rows(-1);
    ASSERT_EQ(store->create(&cols, "rows", &rows), ST_OK);
    {
        tpl_hdl_t *h = store->table_handle(rows);
        // Inserted out of order on purpose: only a sort can make the appends below come out as 10,
        // 20, 30.
        for (std::int32_t v : {30, 10, 20}) {
            data_t *a = data_get_obj(DT_INTEGER, 4 << 8, 1), *b = data_get_obj(DT_INTEGER, 4 << 8, 1),
                   *c = data_get_obj(DT_VARCHAR, 10 << 8, 1);
            const std::int32_t zero = 0;
            a->set_integer(&v, 4), b->set_integer(&zero, 4), c->set_char("x", 1);
            fldl_val_t row(3, 3);
            row.fv_add_val(1, a, 0), row.fv_add_val(2, b, 0), row.fv_add_val(3, c, 0);
            EXPECT_EQ(h->tpl_insert(&row, nullptr, nullptr), ST_OK);
            // The test owns the three values and deletes them once the row has been inserted.
            delete a, delete b, delete c;
        }
        delete h;
    }
    runner->writes = true;
    engine_fills = true;
    // The statement's scan of t now reads the temporary table filled above, through the spy's
    // tpl_scanhdl_ctor.
    scan_id = rows.value();
    EXPECT_EQ(run("create index i9 on t (a)", with_storage()), ST_OK);
    // An assertion rather than an expectation, because the next line indexes the log.
    ASSERT_EQ(log.size(), 8u) << ::testing::PrintToString(log);
    // The copy's full name and its counts are not part of the test, so the entry is cut to its
    // first 15 characters, "temp table TEMP".
    log[2] = log[2].substr(0, 15);
    EXPECT_EQ(log, (std::vector<std::string>{"lock 2,0", "create index 1 dup", "temp table TEMP", "sort",
                                             "open index 9", "append 10", "append 20", "append 30"}));
    // The one table left is the test's own, dropped on the next line.
    EXPECT_EQ(store->count(), 1) << "the sorted copy was dropped after the statement";
    store->drop(rows);
}

TEST_F(Ddl, DropIndexNeedsItsRowsGoneFirst) {
    // If the catalog row cannot be deleted, the statement stops there and the index stays, so no
    // row is left naming an index that is gone.
    EXPECT_EQ(each_step_fails("drop index t_idx", with_storage()), (std::vector<std::string>{"1011 7"}));
    refused_at_first_write("drop index t_idx");
}

// ---------------------------------------------------------------------------------------------
// ALTER TABLE

TEST_F(Ddl, AlterTableAddAndModifyColumns) {
    // A NOT NULL column needs an empty table: t's rows are those of an empty temporary table.
    fld_list_t cols(1, 3);
    cols.fl_add_fld(1, 4, DT_INTEGER, 10, 0);
    rssid_t empty(-1);
    ASSERT_EQ(manager->sm_temp_store()->create(&cols, "empty", &empty), ST_OK);
    // Sends the statement's check for existing rows to the empty table, so that the NOT NULL
    // column m is accepted.
    scan_id = empty.value();
    // Table t has columns 0 to 2, so the new ones are numbered 3 and 4.
    EXPECT_EQ(each_step_fails("alter table t add (n integer, m varchar(5) not null)", with_storage()),
              (std::vector<std::string>{"1003 3,n,t,u1,integer,4,0,Y,", "1003 4,m,t,u1,varchar,5,0,N,"}));
    ASSERT_FALSE(log.empty());
    // The clean run's entry: operation 2 on t with its 3 present columns and 2 new items. The
    // entries of the failing runs follow it, hence front().
    EXPECT_EQ(log.front(), "alter 2 t 3 2");
    // Reset before the table is dropped, so that later statements do not scan a table that no
    // longer exists.
    scan_id = -1;
    manager->sm_temp_store()->drop(empty);
    log.clear();
    EXPECT_EQ(each_step_fails("alter table t modify (c varchar(20))", with_storage()),
              (std::vector<std::string>{"1017 varchar,20,0,Y,u1,t,c"}));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "alter 3 t 3 1");
    runner->writes = true;
    runner->forget();
    EXPECT_EQ(run("alter table davavo.pipe modify (tag not null)", with_storage()), ST_VALUE_NOTNULL)
        << "an item without a type keeps the column's and is checked like a narrowing";

    // A NOT NULL column for a table with rows, a narrowed column holding values.
    runner->writes = true;
    EXPECT_EQ(run("alter table davavo.pipe add (n integer not null)", with_storage()), -20060);
    // The same table with the same rows takes the column when it may be null, so the refusal above
    // is due to NOT NULL alone.
    EXPECT_EQ(run("alter table davavo.pipe add (n integer)", with_storage()), ST_OK);
    EXPECT_EQ(run("alter table davavo.pipe modify (tag varchar(2))", with_storage()), ST_VALUE_NOTNULL);
    refused_at_first_write("alter table t add (n integer)", with_storage());
}

TEST_F(Ddl, AlterTableDropsAKeyConstraint) {
    const auto full = each_step_fails("alter table dept drop constraint dept_pk", with_storage());
    ASSERT_EQ(full.size(), 4u) << ::testing::PrintToString(full);
    EXPECT_EQ(full[0], "1094 u1,dept,dept_pk");
    EXPECT_EQ(full[1], "1095 u1,dept,dept_pk");
    EXPECT_EQ(full[2], "1101 N,u1,dept");
    // The index behind the key is dropped last, by running a DROP INDEX text, after the
    // constraint's own rows have been dealt with.
    EXPECT_NE(full[3].find("drop index \"dept_pk\" on \"u1\".\"dept\""), std::string::npos) << full[3];
    ASSERT_FALSE(log.empty());
    // Operation 8 carries no column items, which the spy logs as 0.
    EXPECT_EQ(log.front(), "alter 8 dept 2 0");
}

// ---------------------------------------------------------------------------------------------
// GRANT and REVOKE

TEST_F(Ddl, GrantTableAndColumnPrivileges) {
    // The first seven parameters are the privileges by position: insert is first, delete second,
    // update third and select fourth. A blank means not granted, "y" granted, and "g" granted with
    // the grant option.
    EXPECT_EQ(each_step_fails("grant select on t to u2 with grant option"),
              (std::vector<std::string>{"1028  , , ,g, , , ,u1,t,u2,u1"}));
    // A privilege on single columns is marked "*" in the table's row, and each named column then
    // gets a row of its own through 1032.
    EXPECT_EQ(
        each_step_fails("grant update (a, b) on t to u2"),
        (std::vector<std::string>{"1028  , ,*, , , , ,u1,t,u2,u1", "1032 y, ,u1,t,a,u2,u1", "1032 y, ,u1,t,b,u2,u1"}));
    EXPECT_EQ(numbers(each_step_fails("grant select, insert on t to public, u2, u3")),
              (std::vector<std::string>{"1028", "1028", "1028"}));
    // A grantee's row from this grantor is updated, its other privileges kept.
    runner->add("systabauth", {"u1", "u2", "u1", "t", "y", " ", " ", "g", " ", " ", " "});
    // The row added above holds insert "y" and select "g"; the grant fills the second position and
    // keeps both. Because the row exists, 1027 is used in place of 1028.
    EXPECT_EQ(each_step_fails("grant delete on t to u2"), (std::vector<std::string>{"1027 y,y, ,g, , , ,u1,t,u2,u1"}));
    refused_at_first_write("grant select on t to u3");
}

TEST_F(Ddl, GrantAfterPublicWritesTheGranteesOwnRow) {
    runner->add("systabauth", {"u1", "public", "u1", "t", " ", " ", " ", "y", " ", " ", " "});
    // The row for public must not be taken for u3's own: u3 gets a new row with insert alone, and
    // public's select is not copied into it.
    EXPECT_EQ(each_step_fails("grant insert on t to u3"), (std::vector<std::string>{"1028 y, , , , , , ,u1,t,u3,u1"}));
}

TEST_F(Ddl, RevokeTableAndColumnPrivileges) {
    // The starting point of every revoke below: u2 holds insert, update on single columns ("*")
    // and select. The writes are recorded but not applied to this row, so each statement starts
    // from the same privileges again.
    runner->add("systabauth", {"u1", "u2", "u1", "t", "y", " ", "*", "y", " ", " ", " "});
    runner->add("systabauth", {"u1", "public", "u1", "t", " ", " ", " ", "y", " ", " ", " "});
    EXPECT_EQ(each_step_fails("revoke select on t from u2", with_storage()),
              (std::vector<std::string>{"1027 y, ,*, , , , ,u1,t,u2,u1", "1109 u1,t,u1,u2"}));
    EXPECT_EQ(each_step_fails("revoke update on t from u2", with_storage()),
              (std::vector<std::string>{"1027 y, , ,y, , , ,u1,t,u2,u1", "1107  ,u1,t,u2,u1", "1109 u1,t,u1,u2"}));
    // Taking one column away clears the "*" in the table's row too, and uses 1108, which names the
    // column, where the revoke for the whole table used 1107.
    EXPECT_EQ(each_step_fails("revoke update (a) on t from u2", with_storage()),
              (std::vector<std::string>{"1027 y, , ,y, , , ,u1,t,u2,u1", "1108  ,u1,t,a,u2,u1", "1109 u1,t,u1,u2"}));
    // With these three gone nothing is left in the row, so it is deleted through 1029 and 1033
    // instead of being updated to blanks.
    EXPECT_EQ(each_step_fails("revoke select, insert, update on t from u2", with_storage()),
              (std::vector<std::string>{"1029 u1,t,u1,u2", "1033 u1,t,u1,u2"}));
    // The grantee's own row is found beside public's; the owner and a grantee without a row
    // are passed over.
    EXPECT_EQ(each_step_fails("revoke select on t from public, u1, u3", with_storage()),
              (std::vector<std::string>{"1029 u1,t,u1,public"}));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "lock 3,0");
    refused_at_first_write("revoke select on t from u2", with_storage());
}

TEST_F(Ddl, DatabaseAuthority) {
    EXPECT_EQ(each_step_fails("grant dba to u2"), (std::vector<std::string>{"1025 y, ,u2"}));
    runner->add("sysdbauth", {"u3", " ", "y"});
    // u2 has no row and gets one through 1025, while u3's existing row is updated through 1024.
    EXPECT_EQ(each_step_fails("grant dba, resource to u2, u3"),
              (std::vector<std::string>{"1025 y,y,u2", "1024 y,y,u3"}));
    // u3's row stays, with both authorities blank; unlike a table privilege row it is not deleted
    // when nothing is left in it.
    EXPECT_EQ(each_step_fails("revoke resource from u3"), (std::vector<std::string>{"1024  , ,u3"}));
    runner->writes = true;
    EXPECT_EQ(run("grant dba to u1"), -20047);
    EXPECT_EQ(run("revoke resource from u1"), -20048);
    EXPECT_EQ(run("revoke dba from nobody"), ST_USER_NOTFOUND);
    refused_at_first_write("grant resource to u2");
}

TEST_F(Ddl, EachPrivilegeStatementRenewsTheAuthorizationVersion) {
    runner->writes = true;
    runner->add("sysdbauth", {"u5", " ", "y"});
    for (const char *text :
         {"grant insert on t to u5", "revoke select on t from u4", "grant resource to u5", "revoke resource from u5"}) {
        // Copied by value, because proc_uid1 returns a pointer to the version that the statement
        // is about to change.
        const qre_uid_t before = *proc_uid1();
        EXPECT_EQ(run(text, with_storage()), ST_OK) << text;
        EXPECT_FALSE(uid_same(*proc_uid1(), before)) << text << ": every privilege cache is read again";
    }
    // A failed statement keeps the version.
    runner->forget();
    // Makes the first 1028 fail, the row u6 would get. The version must then stay as it was, since
    // no privilege has changed.
    runner->fail_execute = {{1028, {0, FAIL}}};
    const qre_uid_t before = *proc_uid1();
    EXPECT_EQ(run("grant insert on t to u6"), FAIL);
    EXPECT_TRUE(uid_same(*proc_uid1(), before));
}

} // namespace

namespace {

using ViewIds = dict_fixture;

// The first view of a catalog gets 30001, the next one above the highest.
TEST_F(ViewIds, FirstViewAndTheNext) {
    runner->writes = true;
    const std::pair<const char *, const char *> views[] = {{"v1", "30001"}, {"v2", "30002"}};
    for (const auto &[name, row] : views) {
        runner->forget();
        // Built directly, without the parser; 8 is the length of the text "select 1".
        sql_crview_t view("davavo", "davavo", name, nullptr, qexpinfo_t(), 0, "select 1", 8);
        SQLCA ca;
        sqlca_init(&ca);
        status_t st;
        view.execute(st, "davavo", &ca);
        EXPECT_EQ(st, ST_OK);
        ASSERT_FALSE(runner->calls.empty());
        // Without this flag the loop would pass silently when no 1002 was written at all.
        bool written = false;
        for (const auto &c : runner->calls)
            if (c.number == 1002) {
                ASSERT_FALSE(c.params.empty());
                EXPECT_EQ(c.params[0], cell_t(row));
                written = true;
            }
        EXPECT_TRUE(written);
        // The runner only records the write, so the row is added by hand. The second round then
        // finds 30001 as the highest view id and has to answer 30002.
        runner->add("systables", {row, name, "davavo", "davavo", "V", "0", "0", "N", "N", "N", "N", " ", "0"});
    }
}

} // namespace
