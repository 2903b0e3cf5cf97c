// Test support for the parser: the dictionary over the sample document and a parse per test.
#include "psr_harness.h"

#include "engine/dict/ddm.h"
#include "engine/front/model/ftrace.h"
#include "engine/front/parser/grammar/psr_lex.h"
#include "engine/front/model/print.h"
#include "engine/front/model/qexp.h"

#include "engine/runtime/elog.h"
#include "psr_gram.hh"

#include <cstring>
#include <ostream>
#include <sstream>

// Parses SQL text against a small made-up catalog and turns the resulting statement, or its token
// list, into text that tests compare. SetUp fills the dictionary's test runner with rows, puts
// hook_runner_t in front of it and switches to a fresh engine heap; TearDown undoes this. In
// between, outcome runs parse and hands the statement to psr_dump, which picks a printer by the
// statement's type. Three dictionary and parser functions are defined here with fixed answers.
// This hook, when set, runs before a catalog open or select, and TearDown clears it.
void (*psr_catalog_hook)() = nullptr;
// Counts the calls of ddm_updt_tblstatus below. SetUp sets it back to 0, so a test sees only its
// own calls.
int psr_tblstatus_calls = 0;

namespace {

// Passes every catalog statement to the dictionary's test runner, after the hook.
class hook_runner_t final : public cat_runner_t {
  public:
    // Keeps the runner without owning it; inner has to outlive this object.
    explicit hook_runner_t(cat_runner_t *inner) : inner_(inner) {}
    void open(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text, const cat_vars_t *in,
              SQLCA *ca) override {
        // The hook runs first, so whatever it changes is in place before the inner runner sees the
        // statement. Only open and select call it; fetch, close, execute, prepare and prepexec go
        // straight through.
        hook();
        inner_->open(st, user, id, textsent, text, in, ca);
    }
    void fetch(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
               const cat_vars_t &out, SQLCA *ca) override {
        inner_->fetch(st, user, id, textsent, text, out, ca);
    }
    void close(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
               SQLCA *ca) override {
        inner_->close(st, user, id, textsent, text, ca);
    }
    void select(status_t &st, const char *user, const qre_uid_t *id, const char *text, const cat_vars_t *in,
                const cat_vars_t &out, SQLCA *ca) override {
        hook();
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

  private:
    static void hook() {
        // A null hook is the normal case and costs a test nothing.
        if (psr_catalog_hook)
            psr_catalog_hook();
    }
    cat_runner_t *inner_;
};

// Made anew by each SetUp and deleted by TearDown once the dictionary has its own runner back.
hook_runner_t *hook_runner = nullptr;

// One column of a sample table, in the order the lists in SetUp are written: name, type, width,
// scale, not null.
struct col_row {
    const char *name, *type;
    int width, scale;
    bool notnull;
};

void add_table(test_runner_t *r, int id, const char *owner, const char *name, const char *type, const char *status,
               std::initializer_list<col_row> cols) {
    // Catalog values are given as text, numbers included. The table id fills both the first and
    // the last column of the row.
    r->add("systables",
           {std::to_string(id), name, owner, owner, type, "20", "0", "N", "N", "N", "N", status, std::to_string(id)});
    // Columns are numbered from 1 in list order, so table t gets a as 1, b as 2 and c as 3. The
    // not-null flag is turned round on the way: true is stored as "N", false as "Y".
    int n = 0;
    for (const auto &c : cols)
        r->add("syscolumns", {std::to_string(++n), c.name, name, owner, c.type, std::to_string(c.width),
                              std::to_string(c.scale), c.notnull ? "N" : "Y", std::nullopt});
}

// The constraint catalog: keys, placeholder keys and the foreign keys that wait for them.
void add_constraints(test_runner_t *run) {
    // Two tables, newt and newp, share the constraint name dummycnstr001, so a lookup by name
    // alone cannot tell them apart; the table name has to go with it. SetUp gives neither of them
    // a systables row.
    for (row_t r : std::initializer_list<row_t>{{"u1", "dept", "dept_pk", "P", "dept_pk"},
                                                {"u1", "emp", "emp_pk", "P", "emp_pk"},
                                                {"u1", "emp", "emp_uk", "U", "emp_uk"},
                                                {"u1", "newt", "dummycnstr001", "D", ""},
                                                {"u1", "newp", "dummycnstr001", "P", ""}})
        run->add("sys_tbl_constrs", r);
    // The last value is the column's place in the key: emp_uk covers ename as 1 and mgr as 2. For
    // newp there is no row, so its placeholder key has no columns.
    for (row_t r : std::initializer_list<row_t>{{"u1", "dept", "dept_pk", "deptno", "1"},
                                                {"u1", "emp", "emp_pk", "empno", "1"},
                                                {"u1", "emp", "emp_uk", "ename", "1"},
                                                {"u1", "emp", "emp_uk", "mgr", "2"},
                                                {"u1", "newt", "dummycnstr001", "k", "1"}})
        run->add("sys_keycol_usage", r);
    // Both foreign keys of w point at placeholder keys, one at newt and one at newp. The third
    // belongs to another owner, u2, and points at the two-column key emp_uk.
    run->add("sys_ref_constrs", {"u1", "w", "w_fk", "u1", "newt", "dummycnstr001", "R"});
    run->add("sys_ref_constrs", {"u1", "w", "w_fk2", "u1", "newp", "dummycnstr001", "R"});
    run->add("sys_ref_constrs", {"u2", "o", "o_fk", "u1", "emp", "emp_uk", "D"});
}

} // namespace

void psr_test::SetUp() {
    // The base comes first, since the rows below are added to its runner.
    dict_fixture::SetUp();
    // Column a is not null here but nullable in u and w, and the name occurs in all three, which
    // gives joins an ambiguous column to resolve.
    add_table(runner, 501, "u1", "t", "T", "Y",
              {{"a", "integer", 4, 0, true}, {"b", "integer", 4, 0, false}, {"c", "varchar", 10, 0, false}});
    add_table(runner, 502, "u1", "u", "T", "Y",
              {{"a", "integer", 4, 0, false}, {"b", "integer", 4, 0, false}, {"d", "numeric", 8, 2, false}});
    add_table(runner, 503, "u1", "v", "T", "Y",
              {{"e", "integer", 4, 0, false}, {"f", "character", 5, 0, false}, {"g", "float", 8, 0, false}});
    add_table(runner, 504, "u1", "w", "T", "Y", {{"a", "integer", 4, 0, false}, {"h", "date", 4, 0, false}});
    add_table(runner, 505, "u1", "emp", "T", "Y",
              {{"empno", "integer", 4, 0, true},
               {"ename", "varchar", 20, 0, false},
               {"sal", "numeric", 10, 2, false},
               {"mgr", "integer", 4, 0, false},
               {"deptno", "integer", 4, 0, false}});
    add_table(runner, 506, "u1", "dept", "T", "Y",
              {{"deptno", "integer", 4, 0, true}, {"dname", "varchar", 14, 0, false}});
    // The view's columns x and y stand for a and c of the select text in its sysviews row below;
    // that row and this one share the id 507.
    add_table(runner, 507, "u1", "vw", "V", "Y", {{"x", "integer", 4, 0, false}, {"y", "varchar", 10, 0, false}});
    // The one table whose status is "N"; the others have "Y".
    add_table(runner, 508, "u1", "bad", "T", "N", {{"z", "integer", 4, 0, false}});
    add_table(runner, 509, "u2", "o", "T", "Y", {{"x", "integer", 4, 0, false}});
    runner->add("sysviews", {"vw", "507", "u1", "0", "select a, c from t "});
    // The synonym syn leads to the local table t, while rsyn names a table behind the database
    // link lnk, which has its own row in sysdblinks.
    runner->add("syssynonyms", {"syn", "u1", "u1", "t", "u1", "0", std::nullopt});
    runner->add("syssynonyms", {"rsyn", "u1", "u1", "r", "scott", "0", "lnk"});
    runner->add("sysdblinks", {"u1", "lnk", "scott", "tiger", "oracle:tcp:dbhost:sales"});
    runner->add("sysindexes", {"7", "0", "t_idx", "u1", "t", "u1", "a", "U", "A", "N", "B", "0"});
    // The flag is read here, so a test class has to set it before SetUp runs.
    if (constraint_catalog)
        add_constraints(runner);
    psr_tblstatus_calls = 0;
    hook_runner = new hook_runner_t(runner);
    cat_set_runner(hook_runner);
    // The former split setting and heap handle are kept so that TearDown can put them back.
    split_ = hm_split();
    hm_set_split(true);
    heap_ = new hm_hdl_t(1);
    prev_ = hm_set_hdl(heap_);
    psr_reset_strgtab();
    sqlca_init(&ca);
}

void psr_test::TearDown() {
    // Each parse has to close the environments it opened. A level other than -1, or a current
    // environment left behind, means some path returned without doing so.
    EXPECT_EQ(psr_env_level, -1);
    EXPECT_EQ(psr_cur_env, nullptr);
    psr_catalog_hook = nullptr;
    // The previous handle goes back before the heap is deleted, so the current handle does not
    // point at a freed heap.
    hm_set_hdl(prev_);
    delete heap_;
    hm_set_split(split_);
    // The dictionary gets its own runner back before the wrapper is deleted; the other way round
    // it would hold a dangling pointer into the base's TearDown.
    cat_set_runner(runner);
    delete hook_runner;
    hook_runner = nullptr;
    dict_fixture::TearDown();
}

sql_cmd_t *psr_test::parse(const std::string &text) {
    // Clears the codes of an earlier parse, so that what ca holds afterwards belongs to this text.
    sqlca_init(&ca);
    // Starts at -1, a value no real count has, so a test can tell whether the parser stored one.
    nparams = -1;
    // The user is u1, the owner of most sample tables; o belongs to u2.
    return psr_parse("u1", text.c_str(), &nparams, &ca);
}

std::string psr_test::outcome(const std::string &text) {
    sql_cmd_t *stmt;
    std::string out;
    {
        // Trace output written while parsing is caught here and dropped. The printers under
        // psr_dump open captures of their own inside this one, so capture_out has to nest.
        capture_out cap;
        stmt = parse(text);
        if (stmt)
            out = psr_dump(stmt);
    }
    // A null statement is the sign of failure. With sqlcode -100 and sqlerrd[4] 12 the result is
    // "error -100 at 12".
    if (!stmt)
        return "error " + std::to_string(ca.sqlcode) + " at " + std::to_string(ca.sqlerrd[4]);
    return out;
}

// The procedure metadata of the catalog procedures comes later; the tests know p1.
void ddm_get_procinfo(status_t &st, const char *name, char *, ptr_list_t **cols, int *results) {
    *cols = nullptr;
    *results = 0;
    // For an unknown name the outputs are already set, to no columns and no results, before the
    // status is returned.
    if (std::strcmp(name, "p1") != 0) {
        st = ST_PROC_NOTFOUND;
        return;
    }
    // List and descriptors are both placed on the engine heap, which TearDown deletes.
    auto *list = new (on_heap) ptr_list_t(0);
    struct {
        const char *name, *type;
        int length, nullable;
    } params[] = {{"n", "integer", 4, 0}, {"s", "varchar", 5, 1}};
    for (const auto &p : params) {
        auto *c = static_cast<ddm_proccol_t *>(hm_alloc(sizeof(ddm_proccol_t)));
        ddm_name_copy(c->name, p.name, DDM_NAME);
        c->coltype = 2;
        ddm_name_copy(c->tyname, p.type, DDM_NAME);
        c->length = p.length;
        c->nullable = static_cast<std::uint8_t>(p.nullable);
        // The list node is the link member inside the descriptor, so one allocation serves for
        // both.
        list->append(&c->link, c);
    }
    *cols = list;
    st = ST_OK;
}

// The key columns of a constraint come later; the tests know the foreign keys w_fk and w_fk2
// of u1.w (over its column a).
void psr_get_keycols(status_t &st, const char *owner, const char *tblname, const char *cnstname, ptr_list_t **cols) {
    *cols = nullptr;
    // Another table or constraint is no error: the caller gets ST_OK with a null list and has to
    // test the list itself.
    st = ST_OK;
    if (std::strcmp(owner, "u1") != 0 || std::strcmp(tblname, "w") != 0 ||
        (std::strcmp(cnstname, "w_fk") != 0 && std::strcmp(cnstname, "w_fk2") != 0))
        return;
    // Made with new and eng_new, whereas ddm_get_procinfo uses on_heap and hm_alloc. The node is a
    // separate object here, not a member of the column descriptor.
    auto *list = new ptr_list_t(1);
    auto *f = static_cast<fldinfo_t *>(eng_new(sizeof(fldinfo_t)));
    fldinfo_init(f);
    ddm_name_copy(f->colname, "a", DDM_NAME);
    list->append(new pl_node_t, f);
    *cols = list;
}

void ddm_updt_tblstatus(status_t &st, const char *, const char *) {
    // Only the call is counted. No catalog row changes, so a later lookup still finds the old
    // status.
    ++psr_tblstatus_calls;
    st = ST_OK;
}

namespace {

void print_tree(std::ostream &out, qtree_t *root, qexpinfo_t *qe) {
    // Trees print to the trace, so the text is captured and then copied to out. The other printers
    // that go through the trace work the same way.
    capture_out cap;
    if (root)
        root->print(0, qe);
    else
        elog_trace() << "(no tree)";
    out << cap.text() << "\n";
}

void print_expr(std::ostream &out, etree_t *e, qexpinfo_t *qe) {
    capture_out cap;
    // Prints the whole chain that starts at e, its members separated by ", ", and adds no newline,
    // so callers can go on with the line.
    if (e)
        print_chain(e, 0, qe, ", ");
    else
        elog_trace() << "NULL";
    out << cap.text();
}

// The column names (aliases) of the tree's output, when it has any.
void print_names(std::ostream &out, qtree_t *root) {
    // A statement without a tree, or a tree without an output list, leaves names empty.
    sql_pelist *list = root ? root->psr_getpelist() : nullptr;
    std::string names;
    if (list) {
        pl_iter_t it(*list);
        // An item without a name shows as "-", which keeps the positions of the others readable.
        while (auto *item = static_cast<pe_item_t *>(it.next()))
            names += std::string(" ") + (item->name ? item->name : "-");
    }
    // The line appears only if some column has a name: " - total" is printed, while " - -" and the
    // empty string hold nothing but spaces and dashes and are left out.
    if (names.find_first_not_of(" -") != std::string::npos)
        out << "Names :" << names << "\n";
}

void print_exprs(std::ostream &out, qexpinfo_t *qe) {
    if (!qe->pelist)
        return;
    out << "Expressions :\n";
    // Numbers start at 0 and are positions in the list, not ids stored in the entries.
    int n = 0;
    pl_iter_t it(*qe->pelist);
    while (auto *e = static_cast<pe_entry_t *>(it.next())) {
        out << "  " << n++ << ": ";
        print_expr(out, e->expr, qe);
        out << "\n";
    }
}

void print_tables(std::ostream &out, qexpinfo_t *qe) {
    capture_out cap;
    sql_print_tbllist(elog_trace(), qe->tables);
    out << cap.text();
}

// The elements of a list between parentheses, separated by ", ", each as write puts it.
template <class T, class Write>
void print_list(std::ostream &out, const ptr_list_t *list, Write write) {
    // A null list prints as "()", the same as an empty one.
    out << "(";
    if (list) {
        pl_iter_t it(*list);
        bool first = true;
        // The list stores untyped elements, so T has to be the type that was put in; nothing
        // checks the cast.
        while (auto *e = static_cast<const T *>(it.next())) {
            out << (first ? "" : ", ");
            write(*e);
            first = false;
        }
    }
    out << ")";
}

void print_fields(std::ostream &out, ptr_list_t *list) {
    print_list<fldinfo_t>(out, list, [&](const fldinfo_t &f) { out << f.colname << ":" << f.tyname; });
}

// Keeps a null pointer apart from an empty string: the first gives null without quotes, the second
// a pair of quotes.
std::string q(const char *text) { return text ? std::string("\"") + text + "\"" : "null"; }

void print_ids(std::ostream &out, const ptr_list_t *list) {
    print_list<id_item_t>(out, list, [&](const id_item_t &id) { out << id.name; });
}

// Column descriptors with their types and widths.
void print_cols(std::ostream &out, const ptr_list_t *list) {
    print_list<fldinfo_t>(out, list,
                          [&](const fldinfo_t &f) { out << f.colname << ":" << f.tyname << ":" << f.width; });
}

void print_defs(std::ostream &out, const ptr_list_t *defs) {
    if (!defs)
        return;
    pl_iter_t it(*defs);
    while (auto *d = static_cast<const sql_fdef_t *>(it.next())) {
        // One number holds both sizes, the first above the low 8 bits and the second within them:
        // 2562 is 10 * 256 + 2 and prints as (10, 2). An empty type name prints as "-".
        out << "COLUMN " << d->name << " " << (d->tyname[0] ? d->tyname : "-") << " (" << (d->size >> 8) << ", "
            << (d->size & 0xff) << ")" << (d->notnull ? " not null" : "") << (d->unique ? " unique" : "");
        // Kind 0 means no default clause. A kind without text prints just its number.
        if (d->dkind)
            out << " default " << d->dkind << (d->dflt ? " " + q(d->dflt) : "");
        out << "\n";
    }
}

void print_constraints(std::ostream &out, const ptr_list_t *cnstrs) {
    if (!cnstrs)
        return;
    // Indexed by the constraint's kind, 0 to 3. The range test below prints "?" for any other
    // value instead of reading past the array.
    static const char *const kinds[] = {"PRIMARY KEY", "UNIQUE", "FOREIGN KEY", "CHECK"};
    pl_iter_t it(*cnstrs);
    while (auto *c = static_cast<const sql_cnstdef_t *>(it.next())) {
        const altinfo_t &a = c->info;
        out << "CONSTRAINT " << a.cnstname << " " << a.seq << " " << (a.kind >= 0 && a.kind < 4 ? kinds[a.kind] : "?")
            << " ";
        print_cols(out, a.keycols);
        // Kind 2 is the foreign key, the only one for which the referenced table, columns and key
        // are printed.
        if (a.kind == 2) {
            out << " REFERENCES " << a.refowner << "." << a.reftbl << " ";
            print_cols(out, a.refcols);
            out << " key " << a.refkey << " " << a.refseq << " table " << a.reftblid;
        }
        if (a.chktext)
            out << " " << q(a.chktext);
        out << "\n";
    }
}

void print_keys(std::ostream &out, const ptr_list_t *keys) {
    if (!keys)
        return;
    pl_iter_t it(*keys);
    // One line for each key, followed by the names in its list.
    while (auto *k = static_cast<const sql_def2_t *>(it.next())) {
        out << "KEY " << k->key->info.cnstname << " referenced by ";
        print_ids(out, k->list);
        out << "\n";
    }
}

// The order has to match the slots of privs, since the loop below uses one index for both.
// "update" is slot 5 and "references" slot 7, the two that can carry a column list.
const char *const priv_names[] = {"alter", "delete", "index", "insert", "select", "update", "all", "references"};

void print_privileges(std::ostream &out, const sql_privreq_t &r) {
    bool first = true;
    for (int i = 0; i < 8; ++i) {
        if (!r.privs[i])
            continue;
        out << (first ? "" : ", ") << priv_names[i];
        first = false;
        // Columns follow only if a list was given; a privilege on the whole table prints its name
        // alone. Select with update on a and b, granted by u1 to u2 on u1.t, gives "select, update
        // (a, b) ON u1.t TO (u2) BY u1".
        if (i == PRIV_UPDATE && r.updcols)
            print_ids(out << " ", r.updcols);
        if (i == PRIV_REFERENCES && r.refcols)
            print_ids(out << " ", r.refcols);
    }
    out << " ON " << r.tbl.owner << "." << r.tbl.tblname << " TO ";
    print_ids(out, r.grantees);
    out << " BY " << r.name << (r.grantopt ? " WITH GRANT OPTION" : "") << "\n";
}

void print_tablespace(std::ostream &out, const tsinfo_t &ts) {
    out << ts.owner << "." << ts.name << " file " << q(ts.file) << (ts.nofile ? " named" : "") << " size " << ts.size
        << " id " << ts.id << "\n";
}

// The definition and administrative statements; false for any other.
bool print_ddl(std::ostream &out, sql_cmd_t *stmt) {
    // The types are tried one after another and the first match prints. A dynamic_cast also
    // accepts derived classes, so a type derived from one in this chain has to be tested before
    // it. Each branch ends its own line, and nothing is written when no type matches.
    if (auto *s = dynamic_cast<sql_crtbl_t *>(stmt)) {
        out << "CREATE TABLE " << s->names[0] << "." << s->names[2] << " BY " << s->names[1] << " tablespace " << s->v1
            << " pctfree " << s->v2 << " store " << int(s->b1) << " manager " << q(s->segname) << " attributes "
            << q(s->name5) << "\n";
        print_defs(out, s->cols);
        print_constraints(out, s->cnstrs);
        print_keys(out, s->defs2);
        // The text is printed only when its length is not zero.
        if (s->textlen)
            out << "TEXT " << q(s->text) << "\n";
        // A tree is present only when the statement carries a query; its tables are then printed
        // after it.
        if (s->qe.root) {
            print_tree(out, s->qe.root, &s->qe);
            print_tables(out, &s->qe);
        }
    } else if (auto *s = dynamic_cast<sql_crview_t *>(stmt)) {
        out << "CREATE VIEW " << s->names[0] << "." << s->names[2] << " BY " << s->names[1]
            << (s->chk ? " WITH CHECK OPTION" : "") << " COLUMNS ";
        print_ids(out, s->cols);
        out << "\nTEXT " << q(s->text) << " (" << s->textlen << ")\n";
        print_tree(out, s->qe.root, &s->qe);
        print_tables(out, &s->qe);
    } else if (auto *s = dynamic_cast<sql_grant_t *>(stmt)) {
        print_privileges(out << "GRANT ", s->req);
    } else if (auto *s = dynamic_cast<sql_revoke_t *>(stmt)) {
        print_privileges(out << "REVOKE ", s->req);
    } else if (auto *g = dynamic_cast<sql_grantdb_t *>(stmt)) {
        out << "GRANT" << (g->req.dba ? " DBA" : "") << (g->req.resource ? " RESOURCE" : "") << " TO ";
        print_ids(out, g->req.users);
        out << " BY " << g->req.grantor << "\n";
    } else if (auto *r = dynamic_cast<sql_revokedb_t *>(stmt)) {
        out << "REVOKE" << (r->req.dba ? " DBA" : "") << (r->req.resource ? " RESOURCE" : "") << " FROM ";
        print_ids(out, r->req.users);
        out << " BY " << r->req.grantor << "\n";
    } else if (auto *s = dynamic_cast<sql_drtbl_t *>(stmt)) {
        out << "DROP TABLE " << s->tbl.owner << "." << s->tbl.tblname << " id " << s->tbl.tblid.value() << " BY "
            << s->name << "\n";
    } else if (auto *s = dynamic_cast<sql_drview_t *>(stmt)) {
        out << "DROP VIEW " << s->tbl.owner << "." << s->tbl.tblname << " view " << int(s->tbl.view) << " BY "
            << s->name << "\n";
    } else if (auto *s = dynamic_cast<sql_crindex_t *>(stmt)) {
        const idxdesc_t &i = s->req;
        out << "CREATE" << (i.unique ? " UNIQUE" : "") << " INDEX " << i.idxowner << "." << i.idxname << " ON "
            << i.tblowner << "." << i.tblname << " id " << i.tblid.value() << " method " << i.method << " compress "
            << int(i.compress) << " pctfree " << i.pctfree << " keys " << i.nkeys << " ";
        print_cols(out, i.keycols);
        out << " order (";
        // A null order list counts as empty and gives " order ()".
        for (int k = 0; k < (i.order ? i.order->count() : 0); ++k)
            out << (k ? ", " : "") << numlist_at(i.order, k);
        out << ")\n";
    } else if (auto *s = dynamic_cast<sql_drindex_t *>(stmt)) {
        const idxdesc_t &i = s->req;
        out << "DROP INDEX " << i.idxowner << "." << i.idxname << " ON " << i.tblowner << "." << i.tblname << " id "
            << i.tblid.value() << "\n";
    } else if (auto *s = dynamic_cast<sql_crsyn_t *>(stmt)) {
        out << "CREATE" << (s->b ? " PUBLIC" : "") << " SYNONYM " << s->names[2] << "." << s->names[0] << " FOR "
            << s->name5 << "." << s->names[3];
        // The link name is added only with a nonzero count, as in "u1.t@lnk".
        if (s->count)
            out << "@" << s->name6;
        out << " BY " << s->names[1] << "\n";
    } else if (auto *s = dynamic_cast<sql_drsyn_t *>(stmt)) {
        out << "DROP" << (s->b ? " PUBLIC" : "") << " SYNONYM " << s->names[0] << " BY " << s->names[1] << "\n";
    } else if (auto *s = dynamic_cast<sql_crdblink_t *>(stmt)) {
        // The password is never shown: only whether one is held.
        out << "CREATE" << (s->pub ? " PUBLIC" : "") << " DATABASE LINK " << s->names[1] << "." << s->names[0]
            << " CONNECT TO " << q(s->names[2]) << (s->names[3][0] ? " with password" : "") << " USING " << q(s->conn)
            << "\n";
    } else if (auto *s = dynamic_cast<sql_drdblink_t *>(stmt)) {
        out << "DROP" << (s->pub ? " PUBLIC" : "") << " DATABASE LINK " << s->names[1] << "." << s->names[0] << "\n";
    } else if (auto *s = dynamic_cast<sql_alttbl_t *>(stmt)) {
        // Indexed by kind under the same kind of range test as the constraint names. Kinds 0 and 1
        // change columns, which print_defs lists; 2 and 3 concern a constraint.
        static const char *const actions[] = {"ADD", "MODIFY", "ADD CONSTRAINT", "DROP CONSTRAINT"};
        out << "ALTER TABLE " << s->tbl.owner << "." << s->tbl.tblname << " "
            << (s->kind >= 0 && s->kind < 4 ? actions[s->kind] : "?") << " BY " << s->name;
        // The constraint's name and kind are shown only for the two actions that deal with one.
        if (s->kind >= 2)
            out << " " << s->item.cnstname << " kind " << s->item.kind;
        out << "\n";
        print_defs(out, s->cols);
    } else if (auto *s = dynamic_cast<sql_stgreq6_t *>(stmt)) {
        print_tablespace(out << "CREATE TABLE SPACE BY " << s->name << " ", s->ts);
    } else if (auto *s = dynamic_cast<sql_stgreq7_t *>(stmt)) {
        print_tablespace(out << "ALTER TABLE SPACE BY " << s->name << " ", s->ts);
    } else if (auto *s = dynamic_cast<sql_stgreq8_t *>(stmt)) {
        out << "ALTER LOG SPACE BY " << s->name << " file " << q(s->path) << "\n";
    } else if (auto *s = dynamic_cast<sql_lktbl_t *>(stmt)) {
        out << "LOCK TABLE mode " << s->req.mode << (s->req.nowait ? " nowait" : "") << " BY " << s->req.user << "\n";
        // A lock request has tables but no query, so they are put into an otherwise untouched
        // qexpinfo_t to suit print_tables.
        qexpinfo_t none;
        none.tables = s->req.tables;
        print_tables(out, &none);
    } else if (auto *s = dynamic_cast<sql_rename_t *>(stmt)) {
        out << "RENAME " << s->names[1] << "." << s->names[2] << " TO " << s->names[3] << " view " << s->v << " BY "
            << s->names[0] << "\n";
    } else if (auto *s = dynamic_cast<sql_updtstat_t *>(stmt)) {
        out << "UPDATE STATISTICS form " << int(s->form);
        for (const auto &n : s->names)
            out << " " << q(n);
        // The ids are shown as signed 16-bit numbers, so 65535 prints as -1.
        out << " value " << s->v << " ids " << static_cast<std::int16_t>(s->ids[0].value()) << " "
            << static_cast<std::int16_t>(s->ids[1].value()) << "\n";
    } else {
        return false;
    }
    return true;
}

} // namespace

std::string psr_dump(sql_cmd_t *stmt) {
    std::ostringstream out;
    // Set by the SELECT, INSERT, DELETE and UPDATE branches, which go on to the common part at the
    // end. The remaining branches, and an INSERT with VALUES, return before that part, so it can
    // use qe without a null test.
    qexpinfo_t *qe = nullptr;
    if (auto *s = dynamic_cast<sql_select_t *>(stmt)) {
        qe = &s->qe;
        out << "SELECT" << (qe->forupdt ? " FOR UPDATE" : "") << "\n";
    } else if (auto *s = dynamic_cast<sql_insert_t *>(stmt)) {
        qe = &s->qe;
        out << "INSERT INTO " << s->tbl.owner << "." << s->tbl.tblname << " ";
        print_fields(out, s->cols[0]);
        out << (s->b ? " all columns" : "") << "\n";
        // With a VALUES list there is no query to print, so the function returns here. An INSERT
        // from a query skips this block and prints its tree below.
        if (s->vals) {
            out << "VALUES (";
            pl_iter_t it(*s->vals);
            bool first = true;
            while (auto *e = static_cast<pe_entry_t *>(it.next())) {
                out << (first ? "" : ", ");
                print_expr(out, e->expr, &s->qe);
                first = false;
            }
            out << ")\n";
            // The values are printed a second time, numbered, by passing them off as the
            // expression list of an empty query expression.
            qexpinfo_t none;
            none.pelist = s->vals;
            print_exprs(out, &none);
            return out.str();
        }
    } else if (auto *s = dynamic_cast<sql_delete_t *>(stmt)) {
        qe = s->qexp->get_qexpinfo();
        out << "DELETE";
        // The cast succeeds only for a delete by cursor; a searched delete prints no cursor name.
        // strnlen reads at most 32 characters, so a name that fills the field without a terminator
        // still prints correctly.
        if (auto *c = dynamic_cast<qexp_cur_t *>(s->qexp))
            out << " WHERE CURRENT OF " << std::string(c->curname, strnlen(c->curname, 32));
        out << (s->b ? " (all rows)" : "") << "\n";
    } else if (auto *s = dynamic_cast<sql_update_t *>(stmt)) {
        qe = s->qexp->get_qexpinfo();
        out << "UPDATE";
        if (auto *c = dynamic_cast<qexp_cur_t *>(s->qexp))
            out << " WHERE CURRENT OF " << std::string(c->curname, strnlen(c->curname, 32));
        out << (s->b ? " (all rows)" : "") << "\n";
        // The set list is used without a null test, so an UPDATE has to arrive with one.
        pl_iter_t it(*s->setlist);
        while (auto *u = static_cast<upd_item_t *>(it.next())) {
            out << "SET " << u->fld->colname << ":" << u->fld->tyname << " kind " << u->kind;
            // Kind 3 takes its value from a column of a subquery, so the two numbers are printed
            // in place of an expression.
            if (u->kind == 3)
                out << " subquery " << u->subqno << " column " << u->penum;
            else if (u->expr) {
                out << " = ";
                print_expr(out, u->expr, qe);
            }
            out << "\n";
        }
        if (s->subqs) {
            pl_iter_t si(*s->subqs);
            int n = 0;
            // Each subquery has a query expression of its own, and its tree is printed against
            // that, not the UPDATE's. Within this loop the name q hides the quoting function.
            while (auto *q = static_cast<subq_item_t *>(si.next())) {
                out << "SUBQUERY " << n++ << (q->qe.remote ? " remote" : "") << "\n";
                print_tree(out, q->qe.root, &q->qe);
            }
        }
    } else if (auto *s = dynamic_cast<sql_proc_t *>(stmt)) {
        out << "CALL " << s->owner << "." << s->name << " (";
        if (s->list1) {
            pl_iter_t it(*s->list1);
            bool first = true;
            while (auto *e = static_cast<pe_entry_t *>(it.next())) {
                out << (first ? "" : ", ");
                // Arguments are printed against an empty query expression, since a call has no
                // tables or expression list to refer to.
                qexpinfo_t none;
                print_expr(out, e->expr, &none);
                first = false;
            }
        }
        out << ")\n";
        return out.str();
    } else if (print_ddl(out, stmt)) {
        return out.str();
    } else {
        return "unknown statement\n";
    }
    // A newline follows only from print_tree, so the view and remote marks stand on the same line
    // as the start of the tree.
    out << (qe->view ? "view " : "") << (qe->remote ? "remote " : "");
    print_tree(out, qe->root, qe);
    print_names(out, qe->root);
    print_exprs(out, qe);
    print_tables(out, qe);
    return out.str();
}

std::vector<psr_token_t> psr_scan(const std::string &text, SQLCA *ca) {
    std::vector<psr_token_t> tokens;
    status_t st;
    psr_env_t *saved = nullptr;
    psr_senv(st, saved, ca);
    // No environment was opened, so there is none to give back, and the caller gets an empty list.
    if (st != ST_OK)
        return tokens;
    psr_set_input(text.c_str());
    for (;;) {
        psr_value_t v{};
        int code = ZIZ_lex(&v);
        // A code of zero or below ends the input and is not stored.
        if (code <= 0)
            break;
        psr_token_t t{code, ""};
        switch (code) {
        // Identifiers arrive in name and literals in str. Both are copied into the token's own
        // string, so the tokens stay valid after the environment is closed. Other codes, such as
        // keywords, keep an empty value.
        case T_IDENT: t.value = v.name; break;
        case T_STRING:
        case T_NUMLIT:
        case T_BITLIT: t.value = v.str; break;
        case T_INTEGER: t.value = std::to_string(v.num); break;
        default: break;
        }
        tokens.push_back(t);
        // Code 256 also ends the scan, but only after it was stored, so it shows up as the last
        // token.
        if (code == 256)
            break;
    }
    // Puts the saved environment back, which TearDown's check of psr_env_level relies on.
    psr_uenv(saved);
    return tokens;
}
