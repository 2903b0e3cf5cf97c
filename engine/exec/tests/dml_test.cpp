// INSERT, UPDATE and DELETE through their statement objects, on temporary tables that a fixture
// dictionary describes: keys, a unique key, foreign keys on both sides, a check clause, a view
// WITH CHECK OPTION, indexes and defaults of every kind. The rows read back after each statement
// are compared with SQLite running the same statements on the same rows.
#include "compiled.h"

#include "engine/dict/catrun.h"
#include "engine/dict/tests/test_runner.h"
#include "engine/exec/cnst.h"
#include "engine/exec/idxmaint.h"
#include "engine/exec/xec_conn.h"
#include "engine/exec/xec_node.h"
#include "engine/front/model/cmd.h"
#include "engine/front/parser/psr.h"
#include "engine/runtime/conf.h"
#include "engine/runtime/hostconv.h"
#include "engine/runtime/sqlda.h"
#include "engine/runtime/values/fldl_val.h"

#include <algorithm>
#include <cstring>
#include <memory>

using json = nlohmann::json;

namespace {

// Every statement the tests expect to be refused is matched by its exact status. This one stands
// for a failed check clause, a foreign key without its parent row, and a referenced key that is
// deleted or moved alike, so a test cannot tell from the status which of them fired.
constexpr int CONSTRAINT = -20116;
constexpr int NULL_MANDATORY = -20016;
constexpr int VIEW_CHECK = -20080;
// Both belong to SET (columns) = (subquery): SUBQ_MULTI when the subquery gives more than one row
// and SUBQ_NONE when it gives no row, which is refused instead of setting NULL.
constexpr int SUBQ_MULTI = -20015;
constexpr int SUBQ_NONE = -20092;

// One entry feeds three places that must agree: the storage table made in make_table, the
// syscolumns row of the catalog, and the CREATE TABLE text run in SQLite.
struct col_t {
    const char *name;
    const char *type; // catalog type name
    int width;
    // Stored the other way round in syscolumns, which holds whether the column may be NULL: true
    // here is written as "N". SQLite's table gets no NOT NULL, because refused statements are not
    // sent to it.
    bool notnull;
    // Of the defaults, SQLite's table takes over just the literal none. Columns whose default is
    // the user or the clock stay NULL there, so comparisons with SQLite must leave them out.
    const char *dflt; // stored default text, or null
    // "BSTR" becomes TEXT in SQLite's table and any other value becomes INTEGER.
    const char *vt;   // the oracle's column type
};

struct table_t {
    const char *name;
    std::vector<col_t> cols;
    // One letter for each name, in this order, cut out by position in make_table. "NYNN" of task
    // therefore means that foreign keys are its sole kind of constraint.
    const char *flags;                              // has_pcnstrs, has_fcnstrs, has_ccnstrs, has_ucnstrs
    // An index is named after its table and its first key column, so {"dno", "sal"} of emp becomes
    // emp_dno. Two indexes of one table must not start with the same column, or the second would
    // replace the first in indexes_.
    std::vector<std::vector<const char *>> indexes; // key columns of each index
};

// dept (d) is referenced by emp.dno; emp's primary key (id) by task.eid, its unique key (code)
// by badge.bcode; emp's check clause is sal > 0; rich is the view of emp with sal > 100.
const table_t tables[] = {
    {"dept", {{"d", "integer", 10, true, nullptr, "I4"}, {"dname", "varchar", 20, false, nullptr, "BSTR"}}, "YNNN", {}},
    {"emp",
     {{"id", "integer", 10, true, nullptr, "I4"},
      {"code", "varchar", 8, false, nullptr, "BSTR"},
      {"dno", "integer", 10, false, nullptr, "I4"},
      {"sal", "integer", 10, false, nullptr, "I4"},
      {"note", "varchar", 20, false, "none", "BSTR"},
      {"who", "varchar", 32, false, "user", "BSTR"},
      {"made", "date", 10, false, "sysdate", "BSTR"},
      {"made2", "date", 10, false, "sysdate", "BSTR"},
      {"at", "time", 8, false, "systime", "BSTR"},
      {"stamp", "timestamp", 26, false, "systimestamp", "BSTR"},
      {"uid", "integer", 10, false, "uid", "I4"}},
     "YYYY",
     {{"id"}, {"code"}, {"dno", "sal"}}},
    {"task", {{"tno", "integer", 10, true, nullptr, "I4"}, {"eid", "integer", 10, false, nullptr, "I4"}}, "NYNN", {}},
    {"badge",
     {{"bno", "integer", 10, true, nullptr, "I4"}, {"bcode", "varchar", 8, false, nullptr, "BSTR"}},
     "NYNN",
     {}},
};

// The owner of the tables and views in the catalog, and the user for whom statements are parsed.
// Execution runs under another name, "dba", which is the one the user default delivers.
const char *const OWNER = "davavo";

// Gives the oracle the tables and their column types with no objects in them; the rows come later,
// from the statements that change() repeats in SQLite.
json oracle_doc() {
    json doc = {{"classes", json::array()}, {"objects", json::array()}};
    for (const table_t &t : tables) {
        json members = json::array();
        for (const col_t &c : t.cols)
            members.push_back({{"name", c.name}, {"type", c.vt}});
        doc["classes"].push_back({{"name", t.name}, {"members", members}});
    }
    return doc;
}

// Runs the referential checkers' lookups ("select 1 from ... where ... = :param0") for real:
// compiled and executed through the select statement; everything else goes to the catalog
// runner of the tests.
class lookup_runner_t final : public cat_runner_t {
  public:
    // The wrapped runner is borrowed, not owned, and must outlive this one.
    explicit lookup_runner_t(cat_runner_t *inner) : inner_(inner) {}

    // Runs a lookup to its end at once and keeps just whether it found a row. The later fetch and
    // close then need no open cursor, and the checker still sees the usual open, fetch, close
    // sequence.
    void open(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text, const cat_vars_t *in,
              SQLCA *ca) override {
        if (!lookup(text))
            return inner_->open(st, user, id, textsent, text, in, ca);
        // Counted for lookups alone, not for catalog statements, so that a test can prove that a
        // key of NULLs ran none.
        ++lookups;
        std::int16_t n = -1;
        SQLCA pca;
        sqlca_init(&pca);
        sql_cmd_t *stmt = psr_parse(user, text, &n, &pca);
        ASSERT_NE(stmt, nullptr) << text << ": " << pca.sqlcode;
        stmt->vm_view_substn(st);
        ASSERT_EQ(st, ST_OK) << text;
        stmt->optimize(st, &pca);
        ASSERT_EQ(st, ST_OK) << text;
        const int count = in ? in->count() : 0;
        // At least one entry is allocated, here and for the indicators, even when the lookup has
        // no input; n_used below still gives the true count, which may be 0.
        SQLDA *area = sqlda_alloc(count > 0 ? count : 1, 0);
        // The input area keeps pointers into this vector, so it is sized in full beforehand and
        // must live until run_select has returned. The copy also narrows the indicators to 16
        // bits, as the area wants them.
        std::vector<std::int16_t> inds(static_cast<std::size_t>(count > 0 ? count : 1));
        for (int i = 0; i < count; ++i) {
            area->type[i] = (*in)[i].host;
            area->len[i] = static_cast<std::int16_t>((*in)[i].len);
            area->data[i] = (*in)[i].data;
            inds[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(*(*in)[i].ind);
            area->ind[i] = &inds[static_cast<std::size_t>(i)];
        }
        area->n_used = static_cast<std::int16_t>(count);
        SQLCA rca;
        sqlca_init(&rca);
        fetched_t f = run_select(static_cast<sql_select_t *>(stmt), rca, area, user);
        sqlda_free(area);
        st = f.status;
        found_ = !f.rows.empty();
        if (ca)
            ca->sqlcode = st;
    }
    void fetch(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
               const cat_vars_t &out, SQLCA *ca) override {
        if (!lookup(text))
            return inner_->fetch(st, user, id, textsent, text, out, ca);
        st = ST_OK;
        ca->sqlcode = found_ ? 0 : ST_NODATA;
        if (found_)
            put_row({std::string("1")}, out);
        // Cleared after the one row, so a second fetch answers ST_NODATA. A lookup with a match
        // thus yields "1" and then the end of data, however many rows the select returned.
        found_ = false;
    }
    void close(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
               SQLCA *ca) override {
        if (!lookup(text))
            return inner_->close(st, user, id, textsent, text, ca);
        // Nothing is left to release, because open already ran the select to its end.
        st = ST_OK;
    }
    void select(status_t &st, const char *user, const qre_uid_t *id, const char *text, const cat_vars_t *in,
                const cat_vars_t &out, SQLCA *ca) override {
        // Passed on without looking at the text: lookups are recognised on the open, fetch and
        // close path and not here.
        inner_->select(st, user, id, text, in, out, ca);
    }
    void execute(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
                 const cat_vars_t *in, SQLCA *ca) override {
        inner_->execute(st, user, id, textsent, text, in, ca);
    }
    void prepare(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
                 SQLCA *ca) override {
        inner_->prepare(st, user, id, textsent, text, ca);
    }
    void prepexec(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
                  std::int32_t *work, SQLCA *ca) override {
        inner_->prepexec(st, user, id, textsent, text, work, ca);
    }
    int isolation() override { return inner_->isolation(); }
    qre_uid_t transid() override { return inner_->transid(); }
    status_t admin(int request, void *parameters) override { return inner_->admin(request, parameters); }

    int lookups = 0;

  private:
    // Tells the checkers' statements from the catalog's by this fragment alone. A catalog
    // statement written with the same marker text would be compiled and run by the engine too,
    // instead of reaching the test runner.
    static bool lookup(const char *text) { return text && std::strstr(text, " = :param0"); }

    cat_runner_t *inner_;
    // One result for all lookups, set by open and used up by fetch. Opening a second lookup before
    // the first has been fetched would overwrite the first one's answer.
    bool found_ = false;
};

// What one statement answered.
struct answer_t {
    status_t status = ST_OK;
    std::int32_t sqlcode = 0;
    // Stays -1 when the statement did not get as far as its execute step, which keeps that case
    // apart from an execution that changed 0 rows.
    int rows = -1;
    char warn0 = ' ', warn4 = ' ';
};

// A marker's value for a statement's input area: an integer, a text, or NULL.
struct param_t {
    // NUL is the default kind, which is why null() can return an empty object.
    enum { INT, TEXT, NUL } kind = NUL;
    std::int32_t n = 0;
    std::string text;
    static param_t i(std::int32_t v) { return {INT, v, {}}; }
    static param_t t(const char *s) { return {TEXT, 0, s}; }
    static param_t null() { return {}; }
};

// Each test gets its own set of tables twice, in the engine's storage with catalog rows and in
// SQLite. A test changes both through change() and compares them with same_rows() or the index
// helpers; a statement that SQLite cannot take is sent to the engine alone and followed by an
// equivalent one for SQLite.
class Dml : public compiled_test {
  protected:
    // Hides any suite-wide set-up of the base class; everything this fixture needs is built for
    // each test in SetUp.
    static void SetUpTestSuite() {}
    void SetUp() override {
        compiled_test::SetUp();
        attach_sample();
        oracle_ = std::make_unique<oracle_t>(oracle_doc());
        for (const table_t &t : tables) {
            // The same columns with the literal defaults.
            std::string ddl = std::string("CREATE TABLE ") + t.name + " (";
            for (const col_t &c : t.cols) {
                // The address comparison finds the first column, which takes no comma before it.
                // For dept the text becomes CREATE TABLE dept (d INTEGER, dname TEXT), with no
                // keys or constraints, so SQLite never judges a row itself.
                ddl += std::string(&c == &t.cols[0] ? "" : ", ") + c.name +
                       (std::strcmp(c.vt, "BSTR") == 0 ? " TEXT" : " INTEGER");
                if (c.dflt && std::strcmp(c.dflt, "none") == 0)
                    ddl += " DEFAULT 'none'";
            }
            // The name is freed first, since the table is created anew here to carry the literal
            // default that the oracle's own description does not mention.
            oracle_->query(std::string("DROP TABLE ") + t.name);
            oracle_->query(ddl + ")");
        }
        for (const table_t &t : tables)
            make_table(t);
        add_constraints();
        add_view();
        // Wraps the runner that is current at this moment, so it must come after the base class
        // set-up; the catalog statements of the tests then still reach that runner.
        lookups_ = std::make_unique<lookup_runner_t>(&cat_runner());
        previous_ = cat_set_runner(lookups_.get());
    }
    void TearDown() override {
        // The earlier runner goes back before the base class cleans up and before lookups_ is
        // destroyed with the fixture, so the global runner never points to a dead object.
        cat_set_runner(previous_);
        compiled_test::TearDown();
    }

    // Creates the table in storage first, because the id and index numbers that storage hands out
    // are what the catalog rows must contain. The rows for systables, syscolumns and sysindexes
    // are then added from the same description.
    void make_table(const table_t &t) {
        const int n = static_cast<int>(t.cols.size());
        fldl_val_t values(n, 1);
        // Owns one typed value for each column for the whole of this method: the column list is
        // derived from them, and the index part below asks them for type and size.
        std::vector<std::unique_ptr<data_t>> held;
        for (int c = 0; c < n; ++c) {
            held.emplace_back(data_get_obj(data_get_typeid(t.cols[c].type), t.cols[c].width << 8, 1));
            ASSERT_EQ(values.fv_add_val(c, held.back().get(), 0), ST_OK);
        }
        std::unique_ptr<fld_list_t> cols(xec_ttbl_columns(&values, "dml_test"));
        rssid_t id;
        ASSERT_EQ(rss()->tpl_add_table(rssid_t(0), 0, 1, cols.get(), t.name, 0, &id, nullptr, nullptr, 0), ST_OK);
        // The same id goes into ids_ and into systables, so a table found through the catalog is
        // the one in storage.
        ids_[t.name] = id.value();
        const std::string f = t.flags;
        runner()->add("systables", {std::to_string(id.value()), t.name, OWNER, OWNER, "T", "0", "0", f.substr(0, 1),
                                    f.substr(1, 1), f.substr(2, 1), f.substr(3, 1), "Y", "0"});
        for (int c = 0; c < n; ++c) {
            const col_t &k = t.cols[c];
            // A column without a default gets a NULL cell, not an empty text.
            cell_t dflt = k.dflt ? cell_t(k.dflt) : std::nullopt;
            runner()->add("syscolumns", {std::to_string(c), k.name, t.name, OWNER, k.type, std::to_string(k.width), "0",
                                         k.notnull ? "N" : "Y", dflt});
        }
        for (const auto &keys : t.indexes) {
            keydesc_t desc(static_cast<int>(keys.size()), 'B', 0, 3);
            std::string name = std::string(t.name) + "_" + keys[0];
            for (std::size_t k = 0; k < keys.size(); ++k) {
                // Two numberings meet here: c is the column's place in the table and k its place
                // in the key. For {"dno", "sal"} of emp, c runs 2, 3 while k runs 0, 1.
                const int c = column(t, keys[k]);
                ASSERT_EQ(desc.kd_add_key(c, held[c]->data_max_hostsize(), static_cast<int>(k), held[c]->type(), 0),
                          ST_OK);
            }
            std::int16_t index = 0;
            ASSERT_EQ(rss()->create_index(rssid_t(0), id, &desc, nullptr, &index), ST_OK);
            indexes_[name] = index;
            // The catalog holds one row for each key column, not one for each index, with the
            // place in the key last. emp_dno therefore takes two rows that share one index number.
            for (std::size_t k = 0; k < keys.size(); ++k)
                runner()->add("sysindexes", {std::to_string(index), "0", name, OWNER, t.name, OWNER, keys[k], "N", "A",
                                             "N", "B", std::to_string(k)});
        }
    }

    static int column(const table_t &t, const char *name) {
        for (std::size_t c = 0; c < t.cols.size(); ++c)
            if (std::strcmp(t.cols[c].name, name) == 0)
                return static_cast<int>(c);
        // A wrong name in the table description marks the test as failed, and the 0 merely lets
        // the caller go on.
        ADD_FAILURE() << name;
        return 0;
    }

    void add_constraints() {
        test_runner_t *r = runner();
        // Each row gives owner, table, constraint, column and place in the key. Referenced and
        // referencing constraints are listed alike; the rows of sys_ref_constrs below join them in
        // pairs, such as emp_dept to dept_pk.
        for (row_t k : std::initializer_list<row_t>{{OWNER, "dept", "dept_pk", "d", "0"},
                                                    {OWNER, "emp", "emp_pk", "id", "0"},
                                                    {OWNER, "emp", "emp_code", "code", "0"},
                                                    {OWNER, "emp", "emp_dept", "dno", "0"},
                                                    {OWNER, "task", "task_emp", "eid", "0"},
                                                    {OWNER, "badge", "badge_code", "bcode", "0"}})
            r->add("sys_keycol_usage", k);
        r->add("sys_ref_constrs", {OWNER, "emp", "emp_dept", OWNER, "dept", "dept_pk", "D"});
        r->add("sys_ref_constrs", {OWNER, "task", "task_emp", OWNER, "emp", "emp_pk", "D"});
        r->add("sys_ref_constrs", {OWNER, "badge", "badge_code", OWNER, "emp", "emp_code", "D"});
        r->add("sys_chk_constrs", {OWNER, "emp", "emp_sal", "0", "sal > 0"});
        r->add("sys_chkcol_usage", {OWNER, "emp", "emp_sal", "sal"});
        // Declared without any rows, as none of these tests describes a constraint there.
        r->declare("sys_tbl_constrs");
    }

    void add_view() {
        // The type is "C" here, while the views added by add_view_rows have "V". The view text
        // carries no check option clause, so this row is the sole place in the fixture where rich
        // differs in kind from those views.
        runner()->add("systables", {"60", "rich", OWNER, OWNER, "C", "0", "0", "N", "N", "N", "N", "Y", "0"});
        const char *cols[][2] = {{"id", "integer"}, {"code", "varchar"}, {"sal", "integer"}};
        for (int c = 0; c < 3; ++c)
            runner()->add("syscolumns", {std::to_string(c), cols[c][0], "rich", OWNER, cols[c][1], c == 1 ? "8" : "10",
                                         "0", c == 0 ? "N" : "Y", std::nullopt});
        runner()->add("sysviews", {"rich", OWNER, OWNER, "0", "select id, code, sal from emp where sal > 100"});
    }

    // The statement compiled as the statement manager compiles it: parsed, views substituted,
    // optimized and initialised; null (status in st) when a step fails.
    sql_cmd_t *prepare(const std::string &text, status_t &st) {
        sqlca_init(&ca_);
        std::int16_t n = -1;
        SQLCA pca;
        sqlca_init(&pca);
        sql_cmd_t *s = psr_parse(OWNER, text.c_str(), &n, &pca);
        if (!s) {
            // A parser that returns nothing but leaves sqlcode at 0 still has to count as a
            // failure, so -1 stands in. A null result thus comes with a status other than 0.
            st = pca.sqlcode ? pca.sqlcode : -1;
            return nullptr;
        }
        st = ST_OK;
        s->vm_view_substn(st);
        if (st == ST_OK)
            s->optimize(st, &pca);
        qre_uid_t id{};
        if (st == ST_OK)
            s->init(st, &id, &ca_);
        if (st != ST_OK) {
            // A statement that failed after parsing is released here; one that is returned belongs
            // to the caller.
            delete s;
            return nullptr;
        }
        return s;
    }

    // One execution of a compiled statement, its operations in the statement manager's order.
    answer_t run_once(sql_cmd_t *s, const std::vector<param_t> &params) {
        answer_t a;
        sqlca_init(&ca_);
        // The input area holds pointers into these three vectors. They are sized once before any
        // address is taken and stay alive until the statement's parameters have been cleared.
        std::vector<std::string> texts(params.size());
        std::vector<std::int32_t> ints(params.size());
        std::vector<std::int16_t> inds(params.size());
        SQLDA *in = params.empty() ? nullptr : sqlda_alloc(static_cast<int>(params.size()), 0);
        for (std::size_t i = 0; in && i < params.size(); ++i) {
            in->ind[i] = &inds[i];
            // NULL is told by the indicator -1 alone. Such a parameter still goes through the
            // integer branch below, with a valid type and address and the value 0.
            inds[i] = params[i].kind == param_t::NUL ? -1 : 0;
            if (params[i].kind == param_t::TEXT) {
                texts[i] = params[i].text;
                in->type[i] = HOST_TEXT;
                // The length includes the terminating zero: 'd40' is passed with length 4.
                in->len[i] = static_cast<std::int16_t>(texts[i].size() + 1);
                in->data[i] = texts[i].data();
            } else {
                ints[i] = params[i].n;
                in->type[i] = HOST_INTEGER;
                in->len[i] = 4;
                in->data[i] = &ints[i];
            }
        }
        if (in)
            in->n_used = static_cast<std::int16_t>(params.size());
        status_t st = ST_OK;
        // From here on, each step runs only if the one before it succeeded; the first failing
        // status is kept and execute is skipped. The clean-up after the block runs in either case.
        s->xec_getlocks(st, &ca_);
        if (st == ST_OK)
            s->xec_reset(st, &ca_);
        if (st == ST_OK)
            s->set_params(st, 1, in, &ca_);
        if (st == ST_OK)
            s->xec_init_rsshdls(st);
        if (st == ST_OK) {
            // Steps before this one were given the same SQLCA, so the code is cleared to make sure
            // that what is read after execute was set by execute.
            ca_.sqlcode = 0;
            s->execute(st, "dba", &ca_);
            // The answers are copied out before the reset and the dropping of temporary tables
            // below, because both receive the same SQLCA and could change it.
            a.sqlcode = ca_.sqlcode;
            a.rows = ca_.sqlerrd[2];
            a.warn0 = ca_.sqlwarn[0];
            a.warn4 = ca_.sqlwarn[4];
            // The clean-up gets a status of its own so that it cannot replace the status of the
            // execution, which is what the tests look at.
            status_t ignored = ST_OK;
            s->xec_reset(ignored, &ca_);
            s->droporflush_ttbls(ignored, &ca_);
        }
        status_t cleared = ST_OK;
        s->xec_clear_rsshdls(cleared);
        status_t ignored = ST_OK;
        s->clr_params(ignored, 1, &ca_);
        sqlda_free(in);
        a.status = st;
        // A failure while the handles are released is reported only for a statement that otherwise
        // succeeded; an earlier error takes precedence.
        if (st == ST_OK && cleared != ST_OK)
            a.status = cleared;
        return a;
    }

    // Compiled, run once and released; SQLite runs the same statement when it succeeded.
    answer_t change(const std::string &text, const std::vector<param_t> &params = {}, bool oracle = true) {
        answer_t a;
        sql_cmd_t *s = prepare(text, a.status);
        if (!s) {
            a.sqlcode = a.status;
            return a;
        }
        a = run_once(s, params);
        delete s;
        // A refused statement is not repeated in SQLite, which therefore keeps the rows as they
        // were. That is how a following same_rows shows that a refused statement left nothing
        // behind.
        if (oracle && a.status == ST_OK)
            oracle_->query(sqlite_text(text, params));
        return a;
    }

    // The statement with its markers written out for SQLite.
    static std::string sqlite_text(const std::string &text, const std::vector<param_t> &params) {
        std::string out;
        std::size_t p = 0;
        for (char ch : text) {
            // Markers are replaced from left to right; a question mark beyond the last parameter
            // stays in the text. With 40, 'd40', NULL and 7, "values (?, ?, ?, ?)" becomes "values
            // (40, 'd40', NULL, 7)".
            if (ch != '?' || p >= params.size()) {
                out += ch;
                continue;
            }
            const param_t &v = params[p++];
            out += v.kind == param_t::NUL ? "NULL" : v.kind == param_t::INT ? std::to_string(v.n) : "'" + v.text + "'";
        }
        return out;
    }

    // The rows of the query from the engine against SQLite's.
    void same_rows(const std::string &query) {
        fetched_t f = run(query);
        ASSERT_EQ(f.status, ST_OK) << query;
        expect_same(f, oracle_->query(query), true, query);
    }

    std::vector<out_row_t> rows(const std::string &query) {
        fetched_t f = run(query);
        EXPECT_EQ(f.status, ST_OK) << query;
        return f.rows;
    }

    // The ids of the rows of a table in the order of one of its indexes (the storage's entries).
    std::vector<int> index_order(const char *table, const char *index, int column) {
        // Fetches straight from the storage index, without the select statement, so an entry that
        // is missing, left over or misplaced shows up even if the table's rows are right. An
        // unopened scan gives an empty list.
        ix_scanhdl_t *scan = nullptr;
        EXPECT_EQ(rss()->ix_scanhdl_ctor(0, rssid_t(ids_[table]), indexes_[index], 6, 0, nullptr, 0, 0, 0, &scan),
                  ST_OK);
        std::vector<int> out;
        std::unique_ptr<data_t> v(data_get_obj(DT_INTEGER, 10 << 8, 1));
        fldl_val_t fields(1, 1);
        // The scan delivers into this one value on each fetch, so it has to be read before the
        // next. The argument is the table's column number, and the tests pass 0 for id.
        fields.fv_add_val(column, v.get(), 0);
        tid_hdl_t tid;
        while (scan && scan->ix_scan_fetch(6, nullptr, &fields, &tid) == ST_OK)
            out.push_back(v->is_null() ? -1 : [&] {
                std::int32_t n = 0;
                v->data_to_host(&n, HOST_INTEGER, 4);
                return n;
            }());
        delete scan;
        return out;
    }
    std::vector<int> oracle_ids(const std::string &query) {
        std::vector<int> out;
        // NULL becomes -1 as in index_order, so the two lists can be compared directly.
        for (const out_row_t &r : oracle_->query(query))
            out.push_back(r[0].null ? -1 : static_cast<int>(r[0].num));
        return out;
    }

    // The order matters, since foreign keys are checked from the first insert: dept before emp,
    // emp before task and badge. Afterwards employee 10 is held by its id from task 1, employee 30
    // by its code from badge 1, and employee 20 is referenced by nothing and free to be deleted.
    void seed() {
        for (const char *s :
             {"insert into dept (d, dname) values (1, 'tools')", "insert into dept (d, dname) values (2, 'pipes')",
              "insert into emp (id, code, dno, sal) values (10, 'a10', 1, 150)",
              "insert into emp (id, code, dno, sal) values (20, 'b20', 2, 50)",
              "insert into emp (id, code, dno, sal) values (30, 'c30', 1, 300)",
              "insert into task (tno, eid) values (1, 10)", "insert into badge (bno, bcode) values (1, 'c30')"})
            ASSERT_EQ(change(s).status, ST_OK) << s;
    }

    // Made anew in SetUp, so changes of one test are not seen by the next.
    std::unique_ptr<oracle_t> oracle_;
    std::unique_ptr<lookup_runner_t> lookups_;
    cat_runner_t *previous_ = nullptr;
    // Table name to storage id, filled by make_table for the tests that go to storage directly.
    std::map<std::string, int> ids_;
    std::map<std::string, int> indexes_;
};

// Leaves out the columns defaulted from the user or the clock, as SQLite's copy has no such
// defaults. The note column can stay, because its literal default exists on both sides.
const char *const EMP = "select id, code, dno, sal, note from emp order by id";

// An index handle that writes down each key change as "insert k1,k2" or "delete k1,k2".
class spy_index_t final : public idx_hdl_t {
  public:
    // The log belongs to the storage spy and is shared by all the index handles it makes, so
    // entries of different indexes appear in the order in which they happened.
    explicit spy_index_t(std::vector<std::string> &log) : log_(log) {}
    void ix_set_options(int) override {}
    status_t ix_insert(const fldl_val_t *keys, const tid_hdl_t *) override { return note("insert", keys); }
    status_t ix_append(const fldl_val_t *keys, const tid_hdl_t *) override { return note("append", keys); }
    status_t ix_delete(const fldl_val_t *keys, const tid_hdl_t *) override { return note("delete", keys); }
    status_t ix_getcostinfo(int, double *) override { return ST_NOTIMPL; }
    status_t ix_getkeysel(const fldl_val_t *, int, double *) override { return ST_NOTIMPL; }
    status_t ix_getnentries(int *) override { return ST_NOTIMPL; }

  private:
    // Answers success without touching storage. The keys are joined by commas in key order, so
    // removing dno 1 and sal 300 is logged as "delete 1,300", and a NULL part is written as NULL.
    status_t note(const char *what, const fldl_val_t *keys) {
        std::string line = what;
        for (int i = 0; i < keys->count(); ++i)
            line += (i ? "," : " ") + text_of(keys->item(i)->value);
        log_.push_back(line);
        return ST_OK;
    }
    std::vector<std::string> &log_;
};

// The storage handle of the tests that leaves index upkeep to the executor: the real one, with
// capability kind 1 answered yes and index handles that only write down the keys.
class spy_rss_t final : public rss_hdl_t {
  public:
    // Borrowed; apart from index handles and the capability question, calls are forwarded to it
    // and work on the fixture's real tables.
    explicit spy_rss_t(rss_hdl_t *real) : real_(real) {}
    status_t tpl_add_table(rssid_t s, int p, int k, const fld_list_t *c, const char *n, int w, rssid_t *id,
                           const keydesc_t *keys, const fldl_val_t *v, int w2) override {
        return real_->tpl_add_table(s, p, k, c, n, w, id, keys, v, w2);
    }
    status_t tpl_alter_table(rssid_t a, rssid_t b, int o, int c, const char *n, const fld_list_t *i) override {
        return real_->tpl_alter_table(a, b, o, c, n, i);
    }
    status_t tpl_drop_table(rssid_t a, rssid_t b) override { return real_->tpl_drop_table(a, b); }
    status_t tpl_hdl_ctor(int c, rssid_t id, tpl_hdl_t **out) override { return real_->tpl_hdl_ctor(c, id, out); }
    status_t tpl_scanhdl_ctor(int c, rssid_t id, int l, tpl_scanhdl_t **out) override {
        return real_->tpl_scanhdl_ctor(c, id, l, out);
    }
    status_t idx_hdl_ctor(int, rssid_t, int index_id, int, idx_hdl_t **out) override {
        // Opening a handle is logged too, which shows to which index the key lines after it
        // belong.
        log.push_back("index " + std::to_string(index_id));
        *out = new spy_index_t(log);
        return ST_OK;
    }
    status_t ix_scanhdl_ctor(int c, rssid_t id, int x, int k, std::int16_t n, const fldl_val_t *keys, int f, int w,
                             int l, ix_scanhdl_t **out) override {
        return real_->ix_scanhdl_ctor(c, id, x, k, n, keys, f, w, l, out);
    }
    status_t tid_hdl_ctor(tid_hdl_t **out) override { return real_->tid_hdl_ctor(out); }
    status_t create_index(rssid_t s, rssid_t id, const keydesc_t *k, const idxdesc_t *d, std::int16_t *x) override {
        return real_->create_index(s, id, k, d, x);
    }
    status_t drop_index(rssid_t s, rssid_t id, int x) override { return real_->drop_index(s, id, x); }
    status_t rss_get_idxmethods(const int *kind, const char *method, int *length, unsigned char *buffer,
                                int *count) override {
        // Kind 1 alone is answered here, with one byte set to 1. This is the answer under which
        // xec_maintains_indexes is expected to return true for a table using this handle.
        if (*kind != 1)
            return real_->rss_get_idxmethods(kind, method, length, buffer, count);
        buffer[0] = 1;
        *count = 1;
        return ST_OK;
    }
    std::vector<std::string> log;

  private:
    rss_hdl_t *real_;
};

// Builds the column list that a parsed statement would supply. The number given with each name is
// the column's place in the table, counted from 0 as in syscolumns.
sql_fldlist *columns_named(std::initializer_list<std::pair<const char *, int>> cols) {
    auto *list = new (on_heap) sql_fldlist(0);
    for (auto [name, colid] : cols) {
        auto *f = static_cast<fldinfo_t *>(hm_alloc(sizeof(fldinfo_t)));
        fldinfo_init(f);
        ddm_name_copy(f->colname, name, sizeof f->colname);
        f->colid = rssid_t(colid);
        list->add(f);
    }
    return list;
}

} // namespace

// Salaries of 150, 50 and 300 make two employees exceed 100, so departments 10 and 30 are added
// with the codes as names. A subquery without rows is a success with 0 rows and ST_NODATA in
// sqlcode, and the row given by markers has a NULL dno, which needs no department.
TEST_F(Dml, InsertValuesAndSubquery) {
    seed();
    same_rows(EMP);
    same_rows("select d, dname from dept order by d");
    answer_t a = change("insert into dept (d, dname) select id, code from emp where sal > 100");
    EXPECT_EQ(a.status, ST_OK);
    EXPECT_EQ(a.rows, 2);
    same_rows("select d, dname from dept order by d");
    a = change("insert into dept (d) select id from emp where sal > 1000");
    EXPECT_EQ(a.status, ST_OK);
    EXPECT_EQ(a.sqlcode, ST_NODATA);
    EXPECT_EQ(a.rows, 0);
    a = change("insert into emp (id, code, dno, sal) values (?, ?, ?, ?)",
               {param_t::i(40), param_t::t("d40"), param_t::null(), param_t::i(7)});
    EXPECT_EQ(a.status, ST_OK);
    EXPECT_EQ(a.rows, 1);
    same_rows(EMP);
}

// The NULL arrives in five ways: as a literal, by leaving the column out, from a marker, and by an
// update with a literal or a marker. The marker's value is unknown at compile time, so those cases
// must be caught during execution.
TEST_F(Dml, NotNullColumns) {
    seed();
    EXPECT_EQ(change("insert into dept (d, dname) values (null, 'x')").status, NULL_MANDATORY);
    EXPECT_EQ(change("insert into dept (dname) values ('x')").status, NULL_MANDATORY);
    EXPECT_EQ(change("insert into dept (d, dname) values (?, 'x')", {param_t::null()}).status, NULL_MANDATORY);
    EXPECT_EQ(change("update emp set id = null").status, NULL_MANDATORY);
    EXPECT_EQ(change("update emp set id = ? where id = 10", {param_t::null()}).status, NULL_MANDATORY);
    same_rows(EMP);
    same_rows("select d, dname from dept order by d");
}

// With the clock fixed, the expected texts can be exact. SQLite is left out because its tables
// lack these defaults; the rows are compared with written values instead.
TEST_F(Dml, DefaultsOfEveryKindAreRefreshedPerExecution) {
    tstamp_rec_t first{{2024, 2, 3}, {4, 5, 6, 0, 0}};
    sys_clock_fix(&first);
    ASSERT_EQ(change("insert into emp (id, sal) values (1, 5)", {}, false).status, ST_OK);
    tstamp_rec_t second{{2025, 7, 8}, {9, 10, 11, 0, 0}};
    sys_clock_fix(&second);
    ASSERT_EQ(change("insert into emp (id, sal) values (2, 5)", {}, false).status, ST_OK);
    // Lifts the fixed time again, since it was set by a global function and would otherwise reach
    // beyond this test.
    sys_clock_fix(nullptr);
    auto got = rows("select id, note, who, made, made2, at, stamp, uid from emp order by id");
    ASSERT_EQ(got.size(), 2u);
    // Both sysdate columns take the clock of each execution, and the user is the executing one.
    EXPECT_EQ(show(got), "1|'none'|'dba'|'02/03/2024'|'02/03/2024'|'04:05:06:000'|'02/03/2024 04:05:06:000'|0\n"
                         "2|'none'|'dba'|'07/08/2025'|'07/08/2025'|'09:10:11:000'|'07/08/2025 09:10:11:000'|0\n");
}

TEST_F(Dml, UpdateOfEachSetKind) {
    seed();
    struct {
        const char *text;
        int rows;
    } cases[] = {
        {"update emp set sal = sal + 5 where dno = 1", 2},
        {"update emp set note = null where id = 20", 1},
        {"update emp set note = 'x', sal = 7 where id = 20", 1},
        {"update emp set (sal) = (select max(d) from dept) where id = 30", 1},
        {"update emp set (note, sal) = (select dname, d + 10 from dept where d = 2) where id > 10", 2},
        {"update emp set code = 'z10' where id = 10", 1},
    };
    // Each case works on the rows left by the one before, so their order counts. The fourth sets
    // the salary of 30 to 2, the largest department number, and the fifth gives 20 and 30 the note
    // 'pipes' and the salary 12, from 2 + 10.
    for (const auto &c : cases) {
        answer_t a = change(c.text);
        EXPECT_EQ(a.status, ST_OK) << c.text;
        EXPECT_EQ(a.rows, c.rows) << c.text;
        same_rows(EMP);
    }
    // An update without a condition reaches all three rows and raises the warnings warn0 and
    // warn4. The update after it has a condition that no row meets and must leave warn4 blank.
    answer_t a = change("update emp set note = 'all'");
    EXPECT_EQ(a.rows, 3);
    EXPECT_EQ(a.warn0, 'W');
    EXPECT_EQ(a.warn4, 'W');
    same_rows(EMP);
    a = change("update emp set note = 'none' where id = 99");
    EXPECT_EQ(a.status, ST_OK);
    EXPECT_EQ(a.sqlcode, ST_NODATA);
    EXPECT_EQ(a.warn4, ' ');
}

// Departments 1 and 2 exist, so the first subquery gives two rows and the second, asking for d >
// 5, gives none. Both statements fail and the salary of employee 10 stays 150.
TEST_F(Dml, SetSubqueriesYieldOneRow) {
    seed();
    EXPECT_EQ(change("update emp set (sal) = (select d from dept) where id = 10").status, SUBQ_MULTI);
    EXPECT_EQ(change("update emp set (sal) = (select d from dept where d > 5) where id = 10").status, SUBQ_NONE);
    same_rows(EMP);
}

// One index entry has to move, be removed or be added for each kind of change. The rows left are 5
// (b00, 1, 9), 10 (a10, 1, 150) and 30 (c30, 2, 1), so emp_id and emp_dno read 5, 10, 30 while
// emp_code reads 10, 5, 30.
TEST_F(Dml, KeysMoveInEveryIndex) {
    seed();
    ASSERT_EQ(change("update emp set dno = 2, sal = 1 where id = 30").status, ST_OK);
    ASSERT_EQ(change("update emp set code = 'a99' where id = 20").status, ST_OK);
    ASSERT_EQ(change("delete from emp where id = 20").status, ST_OK);
    ASSERT_EQ(change("insert into emp (id, code, dno, sal) values (5, 'b00', 1, 9)").status, ST_OK);
    EXPECT_EQ(index_order("emp", "emp_id", 0), oracle_ids("select id from emp order by id"));
    EXPECT_EQ(index_order("emp", "emp_code", 0), oracle_ids("select id from emp order by code, id"));
    EXPECT_EQ(index_order("emp", "emp_dno", 0), oracle_ids("select id from emp order by dno, sal, id"));
    // Code 'a99' was given to row 20 and then deleted with it, so this query must find nothing.
    same_rows("select id from emp where code = 'a99'");
    same_rows("select id, sal from emp where dno = 2 order by id");
}

// Only employee 20, with a salary of 50, is below 100, and nothing references it. Deleting task
// without a condition sets warn4 just as an update without one does.
TEST_F(Dml, DeleteSearched) {
    seed();
    answer_t a = change("delete from emp where sal < 100");
    EXPECT_EQ(a.status, ST_OK);
    EXPECT_EQ(a.rows, 1);
    same_rows(EMP);
    a = change("delete from emp where id = 99");
    EXPECT_EQ(a.sqlcode, ST_NODATA);
    a = change("delete from task");
    EXPECT_EQ(a.rows, 1);
    EXPECT_EQ(a.warn4, 'W');
    same_rows("select tno, eid from task");
}

// A check clause that comes out unknown, here from a NULL salary, refuses the row as well;
// standard SQL would let it pass. The remaining cases break a foreign key from the referencing
// side or take away a key that another table still uses.
TEST_F(Dml, ConstraintViolationsChangeNothing) {
    seed();
    struct {
        const char *text;
        const char *what;
    } cases[] = {
        {"insert into emp (id, code, dno, sal) values (50, 'e50', 1, 0)", "check clause"},
        {"insert into emp (id, code, dno, sal) values (50, 'e50', 1, null)", "check clause unknown"},
        {"update emp set sal = -1 where id = 10", "check clause on update"},
        {"insert into emp (id, code, dno, sal) values (50, 'e50', 9, 5)", "foreign key, referencing side"},
        {"update emp set dno = 9 where id = 30", "foreign key on update"},
        {"insert into task (tno, eid) values (2, 77)", "foreign key to a primary key"},
        {"delete from emp where id = 10", "referenced primary key"},
        {"update emp set id = 11 where id = 10", "referenced primary key moved"},
        {"delete from emp where code = 'c30'", "referenced unique key"},
        {"update emp set code = 'q' where id = 30", "referenced unique key moved"},
        {"delete from dept where d = 1", "referenced key of another table"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(change(c.text).status, CONSTRAINT) << c.what;
        same_rows(EMP);
        same_rows("select d from dept order by d");
        same_rows("select tno, eid from task order by tno");
    }
    // A key of only NULLs constrains nothing and runs no lookup.
    const int before = lookups_->lookups;
    EXPECT_EQ(change("insert into task (tno, eid) values (3, null)").status, ST_OK);
    EXPECT_EQ(lookups_->lookups, before);
    // Employee 30 is referenced by its code, not by its department, and department 2 exists, so
    // this change is allowed.
    EXPECT_EQ(change("update emp set dno = 2, sal = 1 where id = 30").status, ST_OK);
    same_rows(EMP);
}

// A salary of 50 or 99 fails the view's condition sal > 100. The count of temporary tables is
// taken beforehand and must be the same after refused and accepted statements alike.
TEST_F(Dml, CheckOptionRefusesARowOutsideTheView) {
    seed();
    const int temps = temp_tables();
    EXPECT_EQ(change("insert into rich (id, code, sal) values (60, 'f60', 50)", {}, false).status, VIEW_CHECK);
    EXPECT_EQ(change("update rich set sal = 99 where id = 10", {}, false).status, VIEW_CHECK);
    same_rows(EMP);
    EXPECT_EQ(temp_tables(), temps);
    answer_t a = change("insert into rich (id, code, sal) values (61, 'f61', 500)", {}, false);
    EXPECT_EQ(a.status, ST_OK);
    oracle_->query("insert into emp (id, code, sal, note) values (61, 'f61', 500, 'none')");
    // The view's condition limits the update although the statement has none: rows 10, 30 and the
    // new 61 change, and 20 with salary 50 does not. SQLite therefore needs the condition written
    // out.
    a = change("update rich set sal = sal + 1", {}, false);
    EXPECT_EQ(a.status, ST_OK);
    EXPECT_EQ(a.rows, 3);
    oracle_->query("update emp set sal = sal + 1 where sal > 100");
    same_rows(EMP);
    EXPECT_EQ(temp_tables(), temps);
}

// A statement through the view bound and run again: each binding makes the check table afresh
// and drops the one before.
TEST_F(Dml, CheckOptionRunsAgainAfterEachBinding) {
    seed();
    const int temps = temp_tables();
    status_t st = ST_OK;
    sql_cmd_t *s = prepare("insert into rich (id, code, sal) values (?, 'g', ?)", st);
    ASSERT_NE(s, nullptr) << st;
    EXPECT_EQ(run_once(s, {param_t::i(70), param_t::i(700)}).status, ST_OK);
    // The refused row stands between two good ones on purpose: the statement has to remain usable
    // after a failed execution.
    EXPECT_EQ(run_once(s, {param_t::i(71), param_t::i(7)}).status, VIEW_CHECK);
    EXPECT_EQ(run_once(s, {param_t::i(72), param_t::i(720)}).status, ST_OK);
    delete s;
    EXPECT_EQ(temp_tables(), temps);
    oracle_->query("insert into emp (id, code, sal) values (70, 'g', 700), (72, 'g', 720)");
    same_rows(EMP);
}

// Nothing is executed here and no rows are needed: after init, a marker already has the type and
// width of the column it is assigned to or compared with, such as text of 8 for code.
TEST_F(Dml, ParametersTakeTheTypesOfTheirColumns) {
    struct {
        const char *text;
        std::vector<std::pair<int, int>> types; // host type, precision
    } cases[] = {
        {"insert into emp (id, code, sal) values (?, ?, ?)", {{HOST_INTEGER, 10}, {HOST_TEXT, 8}, {HOST_INTEGER, 10}}},
        {"update emp set code = ?, sal = ? where id = ?", {{HOST_TEXT, 8}, {HOST_INTEGER, 10}, {HOST_INTEGER, 10}}},
        {"delete from emp where code = ? and sal > ?", {{HOST_TEXT, 8}, {HOST_INTEGER, 10}}},
        {"insert into dept (d) select id from emp where sal = ?", {{HOST_INTEGER, 10}}},
    };
    for (const auto &c : cases) {
        std::int16_t n = -1;
        SQLCA pca;
        sqlca_init(&pca);
        sql_cmd_t *s = psr_parse(OWNER, c.text, &n, &pca);
        ASSERT_NE(s, nullptr) << c.text;
        status_t st = ST_OK;
        s->vm_view_substn(st);
        s->optimize(st, &pca);
        qre_uid_t id{};
        if (st == ST_OK)
            s->init(st, &id, &ca_);
        ASSERT_EQ(st, ST_OK) << c.text;
        SQLDA *out = sqlda_alloc(8, 0);
        s->xec_describe_param(st, out);
        EXPECT_EQ(st, ST_OK) << c.text;
        ASSERT_EQ(out->n_used, static_cast<int>(c.types.size())) << c.text;
        for (std::size_t i = 0; i < c.types.size(); ++i) {
            EXPECT_EQ(out->type[i], c.types[i].first) << c.text << " marker " << i;
            EXPECT_EQ(out->prec[i], c.types[i].second) << c.text << " marker " << i;
        }
        sqlda_free(out);
        delete s;
    }
}

// The executor's own index upkeep, where the storage layer asks for it: the kept indexes per
// mode and the keys that go and come for one row.
TEST_F(Dml, IndexSummariesAndKeysOfOneRow) {
    seed();
    spy_rss_t spy(rss());
    tblinfo_t emp;
    tblinfo_init(&emp);
    ddm_name_copy(emp.owner, OWNER, sizeof emp.owner);
    ddm_name_copy(emp.tblname, "emp", sizeof emp.tblname);
    emp.tblid = rssid_t(ids_["emp"]);
    // Everything the executor asks of storage for this table now passes through the spy, including
    // the question whether it must keep the indexes itself.
    emp.rsshdl = &spy;
    EXPECT_TRUE(xec_maintains_indexes(&emp));
    // The count is of key columns, not of indexes: emp has three indexes but four key columns,
    // hence 4 for insert and delete. Changing sal gives 2, since the whole key (dno, sal) is
    // needed to move an entry, and note gives 0 because no index uses it.
    struct {
        std::initializer_list<std::pair<const char *, int>> cols;
        int mode, count;
    } cases[] = {
        {{{"id", 0}, {"code", 1}, {"dno", 2}, {"sal", 3}}, IDX_INSERT, 4},
        {{{"code", 1}}, IDX_UPDATE, 1},
        {{{"sal", 3}}, IDX_UPDATE, 2},
        {{{"note", 4}}, IDX_UPDATE, 0},
        {{}, IDX_DELETE, 4},
    };
    for (const auto &c : cases) {
        std::int16_t n = -1;
        xec_envent_t *sums = nullptr;
        EXPECT_EQ(getidxlist(0, &emp, c.mode == IDX_DELETE ? nullptr : columns_named(c.cols), c.mode, n, sums), ST_OK);
        EXPECT_EQ(n, c.count) << c.mode;
        xec_free_idxlist(sums, n);
    }
    // Row 30 (dno 1, sal 300): sal set to 7 moves the (dno, sal) key from (1, 300) to (1, 7).
    fetched_t f = run("select rowid from emp where id = 30");
    ASSERT_EQ(f.rows.size(), 1u);
    tid_hdl_t tid;
    ASSERT_EQ(tid.tid_from_char(f.rows[0][0].str.c_str(), 19), ST_OK);
    sql_fldlist *sal = columns_named({{"sal", 3}});
    std::int16_t n = 0;
    xec_envent_t *sums = nullptr;
    ASSERT_EQ(getidxlist(0, &emp, sal, IDX_UPDATE, n, sums), ST_OK);
    std::unique_ptr<data_t> seven(v_int(7));
    // Runs parallel to the column list: the first value belongs to the first column named in it.
    data_t *vals[] = {seven.get()};
    spy.log.clear();
    // Only sal is supplied; the dno of both keys and the old sal come from the stored row that tid
    // points to. The table's row itself is not changed, which is why the delete below still logs
    // 1,300.
    EXPECT_EQ(updtidx(&emp, sal, vals, sums, n, &tid, IDX_UPDATE), ST_OK);
    EXPECT_EQ(spy.log,
              (std::vector<std::string>{"index " + std::to_string(indexes_["emp_dno"]), "delete 1,300", "insert 1,7"}));
    spy.log.clear();
    EXPECT_EQ(updtidx(&emp, nullptr, nullptr, sums, n, &tid, IDX_DELETE), ST_OK);
    EXPECT_EQ(spy.log, (std::vector<std::string>{"index " + std::to_string(indexes_["emp_dno"]), "delete 1,300"}));
    xec_free_idxlist(sums, n);
    // An insert naming only part of a composite key writes NULL for the rest.
    sql_fldlist *dno = columns_named({{"dno", 2}});
    ASSERT_EQ(getidxlist(0, &emp, dno, IDX_INSERT, n, sums), ST_OK);
    std::unique_ptr<data_t> two(v_int(2));
    data_t *dvals[] = {two.get()};
    spy.log.clear();
    EXPECT_EQ(updtidx(&emp, dno, dvals, sums, n, &tid, IDX_INSERT), ST_OK);
    // Insert mode works on all indexes of emp, so the log holds other entries too; the test looks
    // for exactly one with this composite key.
    EXPECT_EQ(std::count(spy.log.begin(), spy.log.end(), "insert 2,NULL"), 1) << ::testing::PrintToString(spy.log);
    xec_free_idxlist(sums, n);
    // The table handle hanging on emp is released and cleared before emp is copied for dept, as
    // the copy would otherwise hold a pointer to a deleted handle of another table.
    delete emp.tplhdl;
    emp.tplhdl = nullptr;
    emp.rsshdl = nullptr;
    // A table without indexes keeps nothing in any mode.
    tblinfo_t dept = emp;
    ddm_name_copy(dept.tblname, "dept", sizeof dept.tblname);
    dept.tblid = rssid_t(ids_["dept"]);
    // No sysindexes rows exist for dept, so the call succeeds with a count of 0 and a null list,
    // and there is nothing to free.
    for (int mode : {IDX_INSERT, IDX_UPDATE, IDX_DELETE}) {
        EXPECT_EQ(getidxlist(0, &dept, columns_named({{"d", 0}}), mode, n, sums), ST_OK);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(sums, nullptr);
    }
}

namespace {

// A connection whose cursor "cur1" stands on the row the test names.
class positioned_conn_t final : public xec_conn_t {
  public:
    const char *target() const override { return nullptr; }
    status_t cursor_rowid(const char *, const char *cursor, char *, char *rowid, SQLCA *ca) const override {
        // Any other cursor name fails, with the same code in the SQLCA and as the result, so a
        // test can see the error come through the statement unchanged.
        if (std::strcmp(cursor, "cur1") != 0) {
            ca->sqlcode = -20099;
            return -20099;
        }
        // Writes at most 18 characters and the terminating zero, so the caller's buffer must hold
        // 19 bytes.
        std::snprintf(rowid, 19, "%s", current.c_str());
        return ST_OK;
    }
    std::string current;
};

} // namespace

TEST_F(Dml, PositionedDeleteAndUpdate) {
    seed();
    positioned_conn_t conn;
    // The connection is a local object registered globally, so it is taken out again at the end of
    // the test.
    xec_set_conn(&conn);
    // Puts cur1 on the employee with this id by reading the row id through an ordinary select. It
    // must be called again before each change that is meant for another row.
    auto on = [&](int id) {
        fetched_t f = run("select rowid from emp where id = " + std::to_string(id));
        ASSERT_EQ(f.rows.size(), 1u);
        conn.current = f.rows[0][0].str;
    };
    on(20);
    answer_t a = change("delete from emp where current of cur1", {}, false);
    EXPECT_EQ(a.status, ST_OK);
    EXPECT_EQ(a.rows, 1);
    // SQLite knows no cursor position, so the same row is named by its id; the update further down
    // is repeated in the same way.
    oracle_->query("delete from emp where id = 20");
    same_rows(EMP);
    on(30);
    a = change("update emp set note = 'here', sal = sal * 2 where current of cur1", {}, false);
    EXPECT_EQ(a.status, ST_OK);
    EXPECT_EQ(a.rows, 1);
    oracle_->query("update emp set note = 'here', sal = sal * 2 where id = 30");
    same_rows(EMP);
    // The referenced row stays where its key is still referenced.
    on(10);
    // Employee 10 is still referenced by task 1, so deleting by position runs into the same
    // constraint as a searched delete.
    EXPECT_EQ(change("delete from emp where current of cur1", {}, false).status, CONSTRAINT);
    EXPECT_EQ(change("delete from emp where current of nope", {}, false).status, -20099);
    same_rows(EMP);
    xec_set_conn(nullptr);
}

// The check of a row outside the view answers -20080 and leaves the statement's kind as it was.
TEST_F(Dml, CheckOptionPutsTheStatementKindBack) {
    status_t st = ST_OK;
    auto *s = static_cast<sql_insert_t *>(prepare("insert into rich (id, code, sal) values (80, 'h', 8)", st));
    ASSERT_NE(s, nullptr) << st;
    ASSERT_NE(s->chkopt, nullptr);
    // Binding and opening the handles are done by hand and the insert itself is never executed, so
    // the check can be called alone on the statement's values.
    s->set_params(st, 1, nullptr, &ca_);
    s->xec_init_rsshdls(st);
    ASSERT_EQ(st, ST_OK);
    // Sets the kind a running insert would have. The check runs work of its own in the same
    // environment, and the comparison after it shows that the kind is put back even when the row,
    // with salary 8, is refused.
    xec_curr_env()->kind = XEC_INSERT;
    EXPECT_EQ(s->chkopt->execute(nullptr, s->vallist), VIEW_CHECK);
    EXPECT_EQ(xec_curr_env()->kind, XEC_INSERT);
    s->droporflush_ttbls(st, &ca_);
    s->xec_clear_rsshdls(st);
    delete s;
    // Once the check table is gone, what remains is the four tables of the fixture.
    EXPECT_EQ(temp_tables(), static_cast<int>(std::size(tables)));
}

namespace {

// The catalog rows of a view of owner OWNER: its systables row, its columns and its text.
void add_view_rows(test_runner_t *r, const char *id, const char *name, const char *type,
                   std::vector<std::pair<const char *, const char *>> cols, const char *text) {
    r->add("systables", {id, name, OWNER, OWNER, type, "0", "0", "N", "N", "N", "N", "Y", "0"});
    // All columns are entered as nullable and without default, with width 8 for varchar and 10 for
    // any other type, matching the columns of emp that the views select.
    for (std::size_t c = 0; c < cols.size(); ++c)
        r->add("syscolumns", {std::to_string(c), cols[c].first, name, OWNER, cols[c].second,
                              std::strcmp(cols[c].second, "varchar") == 0 ? "8" : "10", "0", "Y", std::nullopt});
    r->add("sysviews", {name, OWNER, OWNER, "0", text});
}

} // namespace

// Selecting through views: a view on a view gives the rows of both restrictions, the row id of
// a view's row is the row id of its table's row, and a statement a view cannot take is refused.
TEST_F(Dml, SelectingThroughViews) {
    seed();
    ASSERT_EQ(change("insert into emp (id, code, dno, sal) values (40, 'd40', 2, 400)").status, ST_OK);
    // Reads from rich, not from emp, so substitution has to go through two levels and keep both
    // conditions.
    add_view_rows(runner(), "61", "richer", "V", {{"id", "integer"}, {"sal", "integer"}},
                  "select id, sal from rich where sal > 200");
    add_view_rows(runner(), "62", "codes", "V", {{"code", "varchar"}}, "select distinct code from emp");
    fetched_t f = run("select id, code, sal from rich order by id");
    ASSERT_EQ(f.status, ST_OK);
    expect_same(f, oracle_->query("select id, code, sal from emp where sal > 100 order by id"), true, "rich");
    f = run("select id, sal from richer order by id");
    ASSERT_EQ(f.status, ST_OK);
    expect_same(f, oracle_->query("select id, sal from emp where sal > 100 and sal > 200 order by id"), true, "richer");
    // Salaries of 300 and 400 pass both conditions, so employees 30 and 40 remain; 10 with 150 is
    // in rich but not in this view.
    ASSERT_EQ(f.rows.size(), 2u);
    f = run("select r.id, e.code from richer r, emp e where r.id = e.id order by r.id");
    ASSERT_EQ(f.status, ST_OK);
    expect_same(f, oracle_->query("select id, code from emp where sal > 200 order by id"), true, "richer join");

    // The row id through the views is the table's.
    for (const char *view : {"rich", "richer"}) {
        // The condition on id is applied through the view, and the row id must match the one read
        // directly from emp.
        fetched_t through = run(std::string("select rowid from ") + view + " where id = 30");
        fetched_t direct = run("select rowid from emp where id = 30");
        ASSERT_EQ(through.rows.size(), 1u) << view;
        ASSERT_EQ(direct.rows.size(), 1u);
        EXPECT_EQ(through.rows[0][0].str, direct.rows[0][0].str) << view;
    }

    // A view of distinct rows takes no change; reading it is allowed.
    EXPECT_EQ(change("delete from codes where code = 'a10'", {}, false).status, -20078);
    EXPECT_EQ(change("update codes set code = 'x' where code = 'a10'", {}, false).status, -20078);
    EXPECT_EQ(change("insert into codes (code) values ('z')", {}, false).status, -20078);
    f = run("select code from codes order by code");
    ASSERT_EQ(f.status, ST_OK);
    expect_same(f, oracle_->query("select distinct code from emp order by code"), true, "codes");
    // Confirms that the three refused changes through the view of distinct codes did not reach the
    // table beneath it.
    same_rows(EMP);
}
