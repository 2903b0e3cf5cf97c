#include "psr_harness.h"

#include "engine/front/grammar/psr_lex.h"
#include "engine/front/print.h"
#include "engine/front/qexp.h"

#include "psr_gram.hh"

#include <iostream>
#include <sstream>

void psr_test::SetUp() {
    heap_test::SetUp();
    psr_reset_strgtab();
    sqlca_init(&ca);
}

void psr_test::TearDown() {
    EXPECT_EQ(psr_env_level, -1);
    EXPECT_EQ(psr_cur_env, nullptr);
    heap_test::TearDown();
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

namespace {

void print_tree(std::ostream &out, qtree_t *root, qexpinfo_t *qe) {
    capture_out cap;
    if (root)
        root->print(0, qe);
    else
        std::cout << "(no tree)";
    out << cap.text() << "\n";
}

void print_expr(std::ostream &out, etree_t *e, qexpinfo_t *qe) {
    capture_out cap;
    if (e)
        print_chain(e, 0, qe, ", ");
    else
        std::cout << "NULL";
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
    sql_print_tbllist(std::cout, qe->tables);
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
