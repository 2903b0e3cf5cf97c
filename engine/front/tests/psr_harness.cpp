// Test support for the parser: the dictionary over the sample document and a parse per test.
#include "psr_harness.h"

#include "engine/dict/ddm.h"
#include "engine/front/ftrace.h"
#include "engine/front/grammar/psr_lex.h"
#include "engine/front/print.h"
#include "engine/front/qexp.h"

#include "engine/runtime/elog.h"
#include "psr_gram.hh"

#include <cstring>
#include <ostream>
#include <sstream>

void (*psr_catalog_hook)() = nullptr;

namespace {

// Passes every catalog statement to the dictionary's test runner, after the hook.
class hook_runner_t final : public cat_runner_t {
  public:
    explicit hook_runner_t(cat_runner_t *inner) : inner_(inner) {}
    void open(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
              const cat_vars_t *in, SQLCA *ca) override {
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
    void select(status_t &st, const char *user, const qre_uid_t *id, const char *text,
                const cat_vars_t *in, const cat_vars_t &out, SQLCA *ca) override {
        hook();
        inner_->select(st, user, id, text, in, out, ca);
    }
    void execute(status_t &st, const char *user, const qre_uid_t *id, int textsent,
                 const char *text, const cat_vars_t *in, SQLCA *ca) override {
        inner_->execute(st, user, id, textsent, text, in, ca);
    }
    void prepare(status_t &st, const char *user, const qre_uid_t *id, int textsent,
                 const char *text, SQLCA *ca) override {
        inner_->prepare(st, user, id, textsent, text, ca);
    }
    void prepexec(status_t &st, const char *user, const qre_uid_t *id, int textsent,
                  const char *text, std::int32_t *work, SQLCA *ca) override {
        inner_->prepexec(st, user, id, textsent, text, work, ca);
    }
    int isolation() override { return inner_->isolation(); }
    qre_uid_t transid() override { return inner_->transid(); }
    status_t admin(int request, void *parameters) override {
        return inner_->admin(request, parameters);
    }

  private:
    static void hook() {
        if (psr_catalog_hook)
            psr_catalog_hook();
    }
    cat_runner_t *inner_;
};

hook_runner_t *hook_runner = nullptr;

struct col_row {
    const char *name, *type;
    int width, scale;
    bool notnull;
};

void add_table(test_runner_t *r, int id, const char *owner, const char *name, const char *type,
               const char *status, std::initializer_list<col_row> cols) {
    r->add("systables", {std::to_string(id), name, owner, owner, type, "20", "0", "N", "N", "N",
                         "N", status, std::to_string(id)});
    int n = 0;
    for (const auto &c : cols)
        r->add("syscolumns", {std::to_string(++n), c.name, name, owner, c.type,
                              std::to_string(c.width), std::to_string(c.scale),
                              c.notnull ? "N" : "Y", std::nullopt});
}

} // namespace

void psr_test::SetUp() {
    dict_fixture::SetUp();
    add_table(runner, 501, "u1", "t", "T", "Y",
              {{"a", "integer", 4, 0, true}, {"b", "integer", 4, 0, false},
               {"c", "varchar", 10, 0, false}});
    add_table(runner, 502, "u1", "u", "T", "Y",
              {{"a", "integer", 4, 0, false}, {"b", "integer", 4, 0, false},
               {"d", "numeric", 8, 2, false}});
    add_table(runner, 503, "u1", "v", "T", "Y",
              {{"e", "integer", 4, 0, false}, {"f", "character", 5, 0, false},
               {"g", "float", 8, 0, false}});
    add_table(runner, 504, "u1", "w", "T", "Y",
              {{"a", "integer", 4, 0, false}, {"h", "date", 4, 0, false}});
    add_table(runner, 505, "u1", "emp", "T", "Y",
              {{"empno", "integer", 4, 0, true}, {"ename", "varchar", 20, 0, false},
               {"sal", "numeric", 10, 2, false}, {"mgr", "integer", 4, 0, false},
               {"deptno", "integer", 4, 0, false}});
    add_table(runner, 506, "u1", "dept", "T", "Y",
              {{"deptno", "integer", 4, 0, true}, {"dname", "varchar", 14, 0, false}});
    add_table(runner, 507, "u1", "vw", "V", "Y",
              {{"x", "integer", 4, 0, false}, {"y", "varchar", 10, 0, false}});
    add_table(runner, 508, "u1", "bad", "T", "N", {{"z", "integer", 4, 0, false}});
    add_table(runner, 509, "u2", "o", "T", "Y", {{"x", "integer", 4, 0, false}});
    runner->add("sysviews", {"vw", "507", "u1", "0", "select a, c from t "});
    runner->add("syssynonyms", {"syn", "u1", "u1", "t", "u1", "0", std::nullopt});
    runner->add("syssynonyms", {"rsyn", "u1", "u1", "r", "scott", "0", "lnk"});
    runner->add("sysdblinks", {"u1", "lnk", "scott", "tiger", "oracle:tcp:dbhost:sales"});
    hook_runner = new hook_runner_t(runner);
    cat_set_runner(hook_runner);
    split_ = hm_split();
    hm_set_split(true);
    heap_ = new hm_hdl_t(1);
    prev_ = hm_set_hdl(heap_);
    psr_reset_strgtab();
    sqlca_init(&ca);
}

void psr_test::TearDown() {
    EXPECT_EQ(psr_env_level, -1);
    EXPECT_EQ(psr_cur_env, nullptr);
    psr_catalog_hook = nullptr;
    hm_set_hdl(prev_);
    delete heap_;
    hm_set_split(split_);
    cat_set_runner(runner);
    delete hook_runner;
    hook_runner = nullptr;
    dict_fixture::TearDown();
}

sql_cmd_t *psr_test::parse(const std::string &text) {
    sqlca_init(&ca);
    nparams = -1;
    return psr_parse("u1", text.c_str(), &nparams, &ca);
}

std::string psr_test::outcome(const std::string &text) {
    sql_cmd_t *stmt;
    std::string out;
    {
        capture_out cap;
        stmt = parse(text);
        if (stmt)
            out = psr_dump(stmt);
    }
    if (!stmt)
        return "error " + std::to_string(ca.sqlcode) + " at " + std::to_string(ca.sqlerrd[4]);
    return out;
}

// The procedure metadata of the catalog procedures comes later; the tests know p1.
void ddm_get_procinfo(status_t &st, const char *name, char *, ptr_list_t **cols, int *results) {
    *cols = nullptr;
    *results = 0;
    if (std::strcmp(name, "p1") != 0) {
        st = ST_PROC_NOTFOUND;
        return;
    }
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
        list->append(&c->link, c);
    }
    *cols = list;
    st = ST_OK;
}

namespace {

void print_tree(std::ostream &out, qtree_t *root, qexpinfo_t *qe) {
    capture_out cap;
    if (root)
        root->print(0, qe);
    else
        elog_trace() << "(no tree)";
    out << cap.text() << "\n";
}

void print_expr(std::ostream &out, etree_t *e, qexpinfo_t *qe) {
    capture_out cap;
    if (e)
        print_chain(e, 0, qe, ", ");
    else
        elog_trace() << "NULL";
    out << cap.text();
}

// The column names (aliases) of the tree's output, when it has any.
void print_names(std::ostream &out, qtree_t *root) {
    sql_pelist *list = root ? root->psr_getpelist() : nullptr;
    std::string names;
    if (list) {
        pl_iter_t it(*list);
        while (auto *item = static_cast<pe_item_t *>(it.next()))
            names += std::string(" ") + (item->name ? item->name : "-");
    }
    if (names.find_first_not_of(" -") != std::string::npos)
        out << "Names :" << names << "\n";
}

void print_exprs(std::ostream &out, qexpinfo_t *qe) {
    if (!qe->pelist)
        return;
    out << "Expressions :\n";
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

void print_fields(std::ostream &out, ptr_list_t *list) {
    out << "(";
    if (list) {
        pl_iter_t it(*list);
        bool first = true;
        while (auto *f = static_cast<fldinfo_t *>(it.next())) {
            out << (first ? "" : ", ") << f->colname << ":" << f->tyname;
            first = false;
        }
    }
    out << ")";
}

} // namespace

std::string psr_dump(sql_cmd_t *stmt) {
    std::ostringstream out;
    qexpinfo_t *qe = nullptr;
    if (auto *s = dynamic_cast<sql_select_t *>(stmt)) {
        qe = &s->qe;
        out << "SELECT" << (qe->forupdt ? " FOR UPDATE" : "") << "\n";
    } else if (auto *s = dynamic_cast<sql_insert_t *>(stmt)) {
        qe = &s->qe;
        out << "INSERT INTO " << s->tbl.owner << "." << s->tbl.tblname << " ";
        print_fields(out, s->cols[0]);
        out << (s->b ? " all columns" : "") << "\n";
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
            qexpinfo_t none;
            none.pelist = s->vals;
            print_exprs(out, &none);
            return out.str();
        }
    } else if (auto *s = dynamic_cast<sql_delete_t *>(stmt)) {
        qe = s->qexp->get_qexpinfo();
        out << "DELETE";
        if (auto *c = dynamic_cast<qexp_cur_t *>(s->qexp))
            out << " WHERE CURRENT OF " << std::string(c->curname, strnlen(c->curname, 32));
        out << (s->b ? " (all rows)" : "") << "\n";
    } else if (auto *s = dynamic_cast<sql_update_t *>(stmt)) {
        qe = s->qexp->get_qexpinfo();
        out << "UPDATE";
        if (auto *c = dynamic_cast<qexp_cur_t *>(s->qexp))
            out << " WHERE CURRENT OF " << std::string(c->curname, strnlen(c->curname, 32));
        out << (s->b ? " (all rows)" : "") << "\n";
        pl_iter_t it(*s->setlist);
        while (auto *u = static_cast<upd_item_t *>(it.next())) {
            out << "SET " << u->fld->colname << ":" << u->fld->tyname << " kind " << u->kind;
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
                qexpinfo_t none;
                print_expr(out, e->expr, &none);
                first = false;
            }
        }
        out << ")\n";
        return out.str();
    } else {
        return "unknown statement\n";
    }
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
    if (st != ST_OK)
        return tokens;
    psr_set_input(text.c_str());
    for (;;) {
        psr_value_t v{};
        int code = ZIZ_lex(&v);
        if (code <= 0)
            break;
        psr_token_t t{code, ""};
        switch (code) {
        case T_IDENT: t.value = v.name; break;
        case T_STRING: case T_NUMLIT: case T_BITLIT: t.value = v.str; break;
        case T_INTEGER: t.value = std::to_string(v.num); break;
        default: break;
        }
        tokens.push_back(t);
        if (code == 256)
            break;
    }
    psr_uenv(saved);
    return tokens;
}
