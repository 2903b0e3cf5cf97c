// The plan print, print_tuple, the debug dump and the list prints of the tree classes. Every
// node's print goes to the standard output stream and is flushed at its end.
#include "engine/front/model/print.h"

#include "engine/front/model/etree.h"
#include "engine/front/model/ftrace.h"
#include "engine/front/model/qtree.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/values/data.h"

#include <cstdio>
#include <cstring>
#include <ostream>

namespace {

// Fetched anew at each use, so the prints keep no stream reference of their own. The indentation
// from ftrace goes to the same stream through INDENT.
std::ostream &out() { return elog_trace(); }

void INDENT(int n) { indent(out(), n); }

// EXPR(n, l): the expression numbered n, or "???".
void EXPR(qexpinfo_t *ctx, int n, int level) {
    etree_t *x = ctx ? ctx->expr(n) : nullptr;
    if (x)
        x->print(level, ctx);
    else
        out() << "???";
}

// CHILD(c, l): the child's print, or "(DBTBL)".
void CHILD(sql_tree_t *c, int level, qexpinfo_t *ctx) {
    // The child starts on the current column, so the caller has to indent before the call; the
    // level passed on governs only the lines that the child begins itself.
    if (c)
        c->print(level, ctx);
    else
        out() << "(DBTBL)";
}

// True only while no internal statement runs and the seventh letter of the trace switch is Y or y:
// "NNNNNNY" shows costs, "Y" alone is too short and does not.
bool costs_shown() { return vz_tracing(7); }

// COST(l): the node's plan cost when the seventh trace letter asks for it. The table scans
// fill an object handed to them; the other nodes make one.
void COST(qtree_t *node, int level, qexpinfo_t *ctx, bool fresh) {
    if (!costs_shown())
        return;
    std::int32_t cost = 0, card = 0;
    // The line break comes only after the figures are known, so a node without figures leaves its
    // output as if costs were switched off.
    if (!cost_print_figures(node, ctx, fresh, cost, card))
        return;
    out() << "\n";
    INDENT(level);
    // The line stays open after the brace, since the callers go on with their own "(" on it.
    out() << "{ cost: " << cost << "; cardinality: " << card << "}";
}

// TABLE(t): owner and "." when there is one, then the alias or else the table name.
void TABLE(qexpinfo_t *ctx, int t) {
    // The number is looked up in the context's table list; without a context or an entry the bare
    // number is printed. With owner "A", alias "X" and table name "T" the result is "A.X"; with an
    // empty alias it is "A.T".
    tblinfo_t *e = ctx ? ctx->table(t) : nullptr;
    if (!e) {
        out() << "(DBTBL (" << t << ")";
        return;
    }
    if (e->owner[0])
        out() << e->owner << ".";
    out() << (e->alias[0] ? e->alias : e->tblname);
}

// Joins ask with extended false and get only the six comparisons, because their codes 6 and 7 mean
// exists and not exists, while in a relational expression the same codes mean "in" and "not in". A
// code outside the range yields an empty string, never a null pointer that would be streamed.
const char *relop_word(int op, bool extended) {
    static const char *const words[] = {" = ",  " <> ",     " < ",    " > ",        " <= ",      " >= ",
                                        " in ", " not in ", " like ", " not like ", " between ", " not between "};
    int n = extended ? 12 : 6;
    return op >= 0 && op < n ? words[op] : "";
}

// Codes other than 0 and 1 mean no quantifier and add nothing to the print.
const char *quant_word(int q) { return q == 0 ? " all " : q == 1 ? " any " : ""; }

void flush() { out().flush(); }

} // namespace

void print_chain(etree_t *first, int level, qexpinfo_t *ctx, const char *separator) {
    if (!first) {
        out() << "???";
        return;
    }
    first->print(level, ctx);
    for (etree_t *x = first->next; x; x = x->next) {
        out() << separator;
        x->print(level, ctx);
    }
}

// ---------------------------------------------------------------------------------------------
// Bases

void sql_tree_t::print(int level, qexpinfo_t *) {
    INDENT(level);
    out() << "TREE_T\n";
    flush();
}

void qtree_t::print(int level, qexpinfo_t *) {
    out() << "QTREE_T\n";
    INDENT(level);
    flush();
}

void etree_t::print(int level, qexpinfo_t *) {
    INDENT(level);
    out() << "ETREE_T\n";
    flush();
}

// ---------------------------------------------------------------------------------------------
// Query nodes

void qt_project_t::print(int L, qexpinfo_t *ctx) {
    // L is the level of the node's closing parenthesis and d that of its content. The heading is
    // written without indentation because the parent has already placed the cursor; the other plan
    // nodes keep the same convention.
    const int d = L + 1;
    out() << "PROJECT [" << id << "]";
    if (attr.intotemp == 1)
        out() << " [ INTO TEMP" << attr.ttblno << (attr.intokind == 1 ? " IN RR/PH ]" : " ]");
    if (attr.errmulti == 1)
        out() << " ERR-ON-MULTI";
    // The duplicate error mark is looked at only for a distinct projection; without distinct,
    // errdups has no effect on the print.
    if (attr.distinct == 1) {
        out() << " distinct";
        if (attr.errdups == 1)
            out() << " ERR-ON-DUPS";
    }
    COST(this, L, ctx, false);
    out() << " (\n";
    INDENT(d);
    CHILD(left, d, ctx);
    // Counts the printed expressions, so that a null list and an empty one are treated alike
    // further down.
    int n = 0;
    if (pelist) {
        pl_iter_t it(*pelist);
        // The iterator's result is cast without a check, so the list must hold pe_item_t entries
        // and nothing else.
        while (auto *e = static_cast<pe_item_t *>(it.next())) {
            out() << "\n";
            INDENT(L);
            // The comma stands before the first expression too, since the child plan above it is
            // already the first item within the parentheses.
            out() << ", ";
            EXPR(ctx, e->penum, d);
            ++n;
        }
    }
    // A projection into a temporary table with neither expressions nor grouping shows the TID of
    // each table in the context instead, leaving out those marked skip. A single printed
    // expression is enough to suppress this list.
    if (attr.intotemp == 1 && n == 0 && !attr.grplist && ctx && ctx->tables) {
        dls_iter_t it(ctx->tables);
        while (auto *t = static_cast<tblinfo_t *>(it.next())) {
            if (t->skip)
                continue;
            out() << "\n";
            INDENT(L);
            out() << ", " << (t->alias[0] ? t->alias : t->tblname) << ".TID";
        }
    }
    if (attr.grplist) {
        out() << "\n";
        INDENT(d);
        out() << "GROUP BY (";
        pl_iter_t it(*attr.grplist);
        while (auto *g = static_cast<pe_item_t *>(it.next())) {
            out() << "\n";
            INDENT(d);
            out() << ", ";
            // Group entries carry expression numbers just as the projection list does, and are
            // resolved through the same context; they sit one level deeper because the GROUP BY
            // parenthesis is itself at d.
            EXPR(ctx, g->penum, L + 2);
        }
        out() << "\n";
        INDENT(d);
        out() << ")";
    }
    out() << "\n";
    INDENT(L);
    out() << ")";
    flush();
}

void qt_restrict_t::print(int L, qexpinfo_t *ctx) {
    const int d = L + 1;
    out() << "RESTRICT [" << id << "] ";
    COST(this, L, ctx, false);
    out() << "(\n";
    INDENT(d);
    CHILD(left, d, ctx);
    out() << "\n";
    INDENT(L);
    out() << ",\n";
    INDENT(d);
    // The predicate is held as a number, not as a pointer, so it can be shown only with a context
    // that knows it; otherwise a placeholder takes its place.
    etree_t *pred = ctx ? ctx->expr(predno) : nullptr;
    if (pred)
        pred->print(d, ctx);
    else
        out() << "(?]";
    out() << "\n";
    INDENT(L);
    out() << ")";
    flush();
}

void qt_sort_t::print(int L, qexpinfo_t *ctx) {
    const int d = L + 1;
    out() << "SORT [" << id << "] IN TEMP" << attr.ttblno;
    COST(this, L, ctx, false);
    out() << "(\n";
    INDENT(d);
    CHILD(left, d, ctx);
    out() << "\n";
    INDENT(L);
    out() << "SORT BY (";
    COST(this, L, ctx, false);
    if (attr.sortlist) {
        pl_iter_t it(*attr.sortlist);
        while (auto *s = static_cast<se_item_t *>(it.next())) {
            out() << "\n";
            INDENT(d);
            out() << ", ";
            // With bynum set, num is a zero-based position and is printed one higher without being
            // resolved: num 0 with desc 1 gives "PEXPR1 DESC". Otherwise num is an expression
            // number, the expression itself is printed, and desc is not shown.
            if (s->bynum == 1)
                out() << "PEXPR" << s->num + 1 << (s->desc == 1 ? " DESC" : "");
            else
                EXPR(ctx, s->num, L + 2);
        }
    }
    out() << "\n";
    INDENT(L);
    out() << "),";
    // The sort's own output expressions follow the closed SORT BY list, at the node's level, each
    // with a leading comma.
    if (pelist) {
        pl_iter_t it(*pelist);
        while (auto *e = static_cast<pe_item_t *>(it.next())) {
            out() << "\n";
            INDENT(L);
            out() << ", ";
            EXPR(ctx, e->penum, d);
        }
    }
    out() << "\n";
    INDENT(L);
    out() << ")";
    flush();
}

// Continues the line the caller left open, and ends without a line break. Predicates take
// precedence: FIRST (scanpos 6) and LAST (scanpos 7) appear only when the index has no predicates.
// An index with neither prints nothing, not even the comma.
void qt_tbl_t::print_idxpreds(int L, int pindent, qexpinfo_t *ctx) {
    idxinfo_t *x = idx;
    if (x && x->preds && x->preds->count() > 0) {
        out() << ",\n";
        bool first = true;
        pl_iter_t it(*x->preds);
        while (auto *p = static_cast<pred_item_t *>(it.next())) {
            // The break goes between predicates only; the first already has its line from the
            // ",\n" above, and the caller ends the last one.
            if (!first)
                out() << "\n";
            first = false;
            INDENT(pindent);
            if (p->pred)
                p->pred->print(L + 2, ctx);
        }
    } else if (x && x->scanpos == 6) {
        out() << ","
              << "FIRST";
    } else if (x && x->scanpos == 7) {
        out() << ","
              << "LAST";
    }
}

// Writes the closing parenthesis at L but not the opening one: the caller must have written "(\n"
// and indented to d before the call, as print_scan and qt_didx_t::print do.
void qt_tbl_t::print_tblscan(int L, qexpinfo_t *ctx) {
    const int d = L + 1;
    out() << "TABLE SCAN\n";
    if (costs_shown()) {
        std::int32_t cost = 0, card = 0;
        // The answer is not consulted here, so the cost line appears whenever costs are shown. The
        // two zeros above are what it prints if the figures are not filled in.
        cost_print_figures(this, ctx, true, cost, card);
        INDENT(d);
        out() << "{ cost: " << cost << "; cardinality: " << card << "}\n";
    }
    INDENT(L);
    out() << ")";
}

void qt_tbl_t::print_scan(int L, qexpinfo_t *ctx) {
    const int d = L + 1;
    out() << "(\n";
    INDENT(d);
    // Both the flag and the index description are needed, as the branch reads the index name; if
    // either is missing the node prints as a table scan.
    if (iscan == 1 && idx) {
        out() << "INDEX SCAN OF ";
        COST(this, d, ctx, true);
        out() << "(\n";
        INDENT(L + 2);
        out() << idx->name;
        print_idxpreds(L, L + 3, ctx);
        out() << "\n";
        INDENT(d);
        out() << ")\n";
        INDENT(L);
        out() << ")";
    } else {
        print_tblscan(L, ctx);
    }
}

// The table name and id form the heading; print_scan then adds the parenthesized access path on
// the same line.
void qt_tbl_t::print(int L, qexpinfo_t *ctx) {
    TABLE(ctx, tblno);
    out() << " [" << id << "]";
    print_scan(L, ctx);
    flush();
}

void qt_didx_t::print(int L, qexpinfo_t *ctx) {
    const int d = L + 1;
    // Without an index scan the node prints as a plain table scan: neither its id nor its child
    // appears. Past this point idx is known to be non-null.
    if (iscan != 1 || !idx) {
        out() << "(\n";
        INDENT(d);
        print_tblscan(L, ctx);
        flush();
        return;
    }
    out() << "INDEX SCAN OF DYN. INDEX ON";
    tblinfo_t *t = ctx ? ctx->table(ttblno) : nullptr;
    if (t) {
        out() << " ";
        if (t->owner[0])
            out() << t->owner << ".";
        out() << (t->alias[0] ? t->alias : t->tblname);
    } else {
        out() << "(DIDX TEMPTBL (" << ttblno << ")";
    }
    out() << " [" << id << "]"
          << "\n";
    INDENT(d);
    out() << "[DYN. IDX ON PEXPRs ";
    if (keylist && keylist->count() > 0) {
        // Key positions are stored from zero and printed from one, so positions 0 and 2 read "1,
        // 3".
        for (int i = 0; i < keylist->count(); ++i)
            out() << (i ? ", " : "") << keylist->at(i)->pos + 1;
        out() << " ]";
    }
    out() << "\n";
    INDENT(d);
    out() << "[ Pexprs ";
    if (pelist) {
        for (int i = 0; i < pelist->count(); ++i) {
            out() << (i ? ", " : "");
            // Unlike the projection's list, this one runs on a single line, so the comma is
            // written only from the second expression on.
            EXPR(ctx, pelist->at(i)->penum, d);
        }
    }
    out() << " ]\n";
    INDENT(d);
    out() << "[ Fldids ";
    int shown = 0;
    // A null list is tested in the loop condition and simply gives an empty bracket.
    for (int i = 0; fldids && i < fldids->count(); ++i) {
        pe_item_t *e = fldids->at(i);
        // The expression attached to the entry wins; the number is looked up in the context only
        // when no entry is attached.
        etree_t *x = e->entry ? e->entry->expr : (ctx ? ctx->expr(e->penum) : nullptr);
        fldinfo_t *f = x ? x->get_fld() : nullptr;
        if (!f) {
            // An expression without a field is reported to the trace and passed over; the
            // remaining ones are still printed.
            err_trace(MOD_PSR, "didx print", "2");
            continue;
        }
        // The comma depends on the number of ids shown, not on i: if the first entry is passed
        // over, the second still starts the list without a comma. The cast makes the id print as a
        // number whatever its narrow type.
        out() << (shown++ ? ", " : "") << "FLDID" << static_cast<unsigned>(f->colid.value());
    }
    out() << " ]";
    COST(this, d, ctx, true);
    out() << "(\n";
    INDENT(d);
    if (left)
        left->print(d, ctx);
    out() << "\n";
    INDENT(L);
    // The child's output ended its line, so the index predicates start from a fresh one at L, with
    // their own lines at d.
    print_idxpreds(L, d, ctx);
    out() << "\n";
    INDENT(L);
    out() << ")";
    flush();
}

void qt_remtbl_t::print(int L, qexpinfo_t *ctx) {
    const int d = L + 1;
    out() << rname << "[" << id << "] REMOTE TABLE SCAN";
    COST(this, L, ctx, false);
    out() << "(\n";
    INDENT(d);
    // The statement text may be null, and a null character pointer must not be streamed.
    out() << (text ? text : "");
    out() << "\n";
    INDENT(L);
    out() << ")";
    flush();
}

void qt_join_t::print(int L, qexpinfo_t *ctx) {
    const int d = L + 1;
    static const char *const methods[] = {"NESTED_LOOP-JOIN", "MERGE-JOIN", "AUG_NESTED_LOOP-JOIN"};
    if (outer == 1)
        out() << "OUTER ";
    if (ojpred_exists == 1)
        out() << "OJPRED EXISTS ";
    out() << "JOIN "
          << "[" << id << "]"
          << "[" << (method >= 0 && method <= 2 ? methods[method] : "") << "]";
    if (outer_condn == 1)
        out() << "-OUTER_CONDN";
    // The sort line is written if either side is sorted. Order and distinctness are shown only for
    // a sorted side: a sorted left side with lhs_desc 0 and lhs_distinct 1 gives
    // "LHS-SORTED-ASC-DISTINCT".
    if (lhs_sorted == 1 || rhs_sorted == 1) {
        out() << "\n";
        INDENT(d);
        out() << "[";
        if (lhs_sorted == 1)
            out() << "LHS-SORTED" << (lhs_desc ? "-DESC" : "-ASC") << (lhs_distinct ? "-DISTINCT" : "-DUPS") << " ";
        if (rhs_sorted == 1)
            out() << "RHS-SORTED" << (rhs_desc ? "-DESC" : "-ASC") << (rhs_distinct ? "-DISTINCT" : "-DUPS") << " ";
        out() << " ]";
    }
    COST(this, L, ctx, false);
    out() << "(\n";
    INDENT(d);
    CHILD(left, d, ctx);
    out() << "\n";
    INDENT(L);
    out() << ",\n";
    INDENT(d);
    // Closes the current line, puts a comma on a line of its own at L, and indents for the next
    // part, so whatever follows starts at d.
    auto separator = [&] {
        out() << "\n";
        INDENT(L);
        out() << ",\n";
        INDENT(d);
    };
    // A negative number means that the join has no key on that side. Otherwise the number names
    // the head of a chain, so a key of several parts prints as "(a, b)".
    auto operand = [&](int n) {
        if (n < 0) {
            out() << "(?]";
            return;
        }
        out() << "(";
        print_chain(ctx ? ctx->expr(n) : nullptr, d, ctx, ", ");
        out() << ")";
    };
    // Types 6 and 7 print only their word, since they compare no keys; type 8 prints neither word
    // nor keys. The others print both keys around the operator: type 0 with quant 1 gives "(a) =
    // any (b)", with two blanks because each word brings its own.
    if (jtype == 6 || jtype == 7) {
        out() << (jtype == 6 ? " exists " : " not exists ");
        separator();
    } else if (jtype != 8) {
        operand(lkey_penum);
        out() << relop_word(jtype, false) << quant_word(quant);
        operand(rkey_penum);
        separator();
    }
    // The further join predicates are joined by "and" and closed with a separator, so that the
    // right child again starts on its own line.
    if (jpreds && jpreds->count() > 0) {
        for (int i = 0; i < jpreds->count(); ++i) {
            if (i)
                out() << " and ";
            EXPR(ctx, jpreds->at(i)->penum, d);
        }
        out() << "\n";
        INDENT(L);
        separator();
    }
    CHILD(right, d, ctx);
    out() << "\n";
    INDENT(L);
    out() << ")";
    flush();
}

namespace {
// The word must bring the opening bracket with it, as in "UNION [", because only the id and the
// closing bracket are added here.
void print_setop(qtree_t *node, const char *word, int L, qexpinfo_t *ctx) {
    const int d = L + 1;
    out() << word << node->id << "]";
    COST(node, L, ctx, false);
    out() << "(\n";
    INDENT(d);
    CHILD(node->left, d, ctx);
    out() << "\n";
    INDENT(L);
    out() << ",\n";
    INDENT(d);
    CHILD(node->right, d, ctx);
    out() << "\n";
    INDENT(L);
    out() << ")";
    flush();
}
} // namespace

void qt_inter_t::print(int L, qexpinfo_t *ctx) { print_setop(this, "INTERSECTION [", L, ctx); }
void qt_minus_t::print(int L, qexpinfo_t *ctx) { print_setop(this, "SET-MINUS [", L, ctx); }
void qt_union_t::print(int L, qexpinfo_t *ctx) { print_setop(this, "UNION [", L, ctx); }

// ---------------------------------------------------------------------------------------------
// Expression nodes

void et_const_t::print(int, qexpinfo_t *) {
    // The null mark takes precedence over any text; a constant with neither prints nothing.
    if (null == 1)
        out() << "null";
    else if (text)
        out() << text;
    flush();
}

void et_param_t::print(int, qexpinfo_t *) {
    out() << "PARAM" << pno;
    // A second parameter number is appended only when it is not zero: pno 3 with ino 4 gives
    // "PARAM3:PARAM4".
    if (ino != 0)
        out() << ":"
              << "PARAM" << ino;
    flush();
}

void et_pexpr_t::print(int, qexpinfo_t *) {
    // penum counts from zero and the print from one, matching the numbering in the SORT BY list.
    out() << "PEXPR" << penum + 1;
    flush();
}

void et_sfn_todate_t::print(int L, qexpinfo_t *ctx) {
    out() << (fn && fn->name ? fn->name : "???") << " (";
    if (left)
        print_chain(le(), L, ctx, ",");
    out() << ")";
    flush();
}

void sql_et_logop_t::print(int L, qexpinfo_t *ctx) {
    static const char *const words[] = {" and ", " or ", " not "};
    out() << "(";
    if (left)
        left->print(L, ctx);
    else
        out() << "???";
    out() << ")\n";
    INDENT(L);
    out() << (op >= 0 && op <= 2 ? words[op] : "") << "(";
    if (right)
        right->print(L, ctx);
    else
        out() << "???";
    out() << ")";
    if (right_first)
        out() << " ( RIGHT FIRST )";
    flush();
}

void et_relop_t::print(int L, qexpinfo_t *ctx) {
    out() << "(";
    // Both sides are printed as chains, which lets a value list appear in full: op 6 with two
    // values on the right gives "(a) in (1,2)".
    print_chain(le(), L, ctx, ",");
    out() << ")" << relop_word(op, true) << quant_word(quant) << "(";
    print_chain(re(), L, ctx, ",");
    out() << ")";
    if (marks[RM_OJPRED] == 1)
        out() << " ( OJ PRED )";
    flush();
}

void et_arithop_t::print(int L, qexpinfo_t *ctx) {
    static const char *const words[] = {" + ", " - ", " * ", " / "};
    out() << "(";
    // Only the operand itself is printed, not its siblings, since an arithmetic side is a single
    // expression.
    if (left)
        left->print(L, ctx);
    else
        out() << "???";
    out() << ")" << (op >= 0 && op <= 3 ? words[op] : "") << "(";
    if (right)
        right->print(L, ctx);
    else
        out() << "???";
    out() << ")";
    flush();
}

void et_fnop_t::print(int L, qexpinfo_t *ctx) {
    static const char *const words[] = {"max (", "min (", "count (", "sum (", "avg ("};
    out() << (attr.fn >= 0 && attr.fn <= 4 ? words[attr.fn] : "");
    if (attr.distinct == 1)
        out() << "distinct ";
    if (left)
        left->print(L, ctx);
    else
        out() << (attr.fn == 2 ? "*" : "???");
    out() << ") ";
    flush();
}

void et_fldref_t::print(int, qexpinfo_t *ctx) {
    bool first = true;
    // One reference may stand for several fields, which are listed with commas, each qualified by
    // its own table; a null list prints nothing.
    if (flds) {
        pl_iter_t it(*flds);
        while (auto *f = static_cast<fldinfo_t *>(it.next())) {
            if (!first)
                out() << ", ";
            first = false;
            TABLE(ctx, f->tblno);
            out() << "." << f->colname;
        }
    }
    flush();
}

// ---------------------------------------------------------------------------------------------
// print_tuple

void qtree_t::print_tuple(qexpinfo_t *ctx) {
    // The order must follow the NODE_ codes from 0 to 9, and the words are padded to eight
    // characters so that the ids line up. Code 2, the dynamic index, has the same word as an
    // unknown kind.
    static const char *const words[] = {"TBL     ", "REMTBL  ", "NODE    ", "RESTRICT", "PROJECT ",
                                        "JOIN    ", "INTER   ", "UNION   ", "MINUS   ", "SORT    "};
    int kind = nodetype();
    out() << (kind >= 0 && kind <= 9 ? words[kind] : "NODE    ") << id << " : <";
    if (pelist) {
        pl_iter_t it(*pelist);
        while (auto *e = static_cast<pe_item_t *>(it.next())) {
            etree_t *x = e->entry ? e->entry->expr : (ctx ? ctx->expr(e->penum) : nullptr);
            data_t *v = x ? x->get_data() : nullptr;
            if (!v) {
                // A column without a value is traced and left out, so the tuple may show fewer
                // values than the list has entries.
                err_trace(MOD_XEC, "print_tuple", "no value");
                continue;
            }
            if (v->is_null()) {
                out() << "NULL ";
            } else {
                // The value prints itself without being handed this stream, so the text written so
                // far is flushed first to keep the order.
                out().flush();
                v->print();
                out() << " ";
            }
        }
    }
    out() << ">\n";
    flush();
}

// ---------------------------------------------------------------------------------------------
// Debug dump

void sql_tree_t::dump_shape(int depth, const char *caption) {
    // Writes the node before its children, left before right, each one level deeper. The letter
    // tells the node's place: N without a parent, L if it is the parent's left, R for any other
    // node with a parent.
    for (int i = 0; i < depth; ++i)
        out() << "|   ";
    if (caption)
        out() << caption << "\t";
    out() << (!parent ? "N" : parent->left == this ? "L" : "R") << "[" << id << "]\n";
    flush();
    // The children are entered through dump, not dump_shape, so each adds its own caption; the
    // null caption keeps them from printing an extra caption line.
    if (left)
        left->dump(depth + 1, nullptr);
    if (right)
        right->dump(depth + 1, nullptr);
}

void sql_tree_t::dump(int depth, const char *caption) { dump_shape(depth, caption); }

void qtree_t::dump(int depth, const char *caption) {
    char line[1000];
    // The buffer is filled only when there is a caption, and is read only under the same condition
    // below. A caption too long for it is cut off.
    if (caption)
        std::snprintf(line, sizeof line, "Q[%s]", caption);
    dump_shape(depth, caption ? line : "Qtree");
}

// The caption gets a line of its own and the node's word goes into the brackets, unlike
// qtree_t::dump, which puts the caption itself there.
void qtree_t::dump_node(int depth, const char *caption, const char *word) {
    if (caption) {
        INDENT(depth);
        out() << caption << "\n";
    }
    char line[1000];
    std::snprintf(line, sizeof line, "Q[%s]", word);
    dump_shape(depth, line);
}

void qt_tbl_t::dump(int depth, const char *caption) { dump_node(depth, caption, "TABLE"); }
void qt_didx_t::dump(int depth, const char *caption) { dump_node(depth, caption, "TABLE"); }
void qt_remtbl_t::dump(int depth, const char *caption) { dump_node(depth, caption, "REMOTE"); }
void qt_restrict_t::dump(int depth, const char *caption) { dump_node(depth, caption, "RESTRICT"); }
void qt_project_t::dump(int depth, const char *caption) { dump_node(depth, caption, "PROJECT"); }
void qt_join_t::dump(int depth, const char *caption) { dump_node(depth, caption, "JOIN"); }
void qt_inter_t::dump(int depth, const char *caption) { dump_node(depth, caption, "INTER"); }
void qt_minus_t::dump(int depth, const char *caption) { dump_node(depth, caption, "MINUS"); }
void qt_union_t::dump(int depth, const char *caption) { dump_node(depth, caption, "UNION"); }
void qt_sort_t::dump(int depth, const char *caption) { dump_node(depth, caption, "SORT"); }

namespace {
// Appends the value's text, or "no data", within the room left in the line.
void append_value(char *line, std::size_t size, data_t *value) {
    // The line must already be terminated, as the free room is measured from its end.
    std::size_t used = std::strlen(line);
    if (!value) {
        std::snprintf(line + used, size - used, "no data");
        return;
    }
    // One character and the terminator must fit, or the line is left as it is.
    if (used + 1 >= size)
        return;
    // The room passed below is at most size, so size must not exceed this buffer's 1000
    // characters; both callers pass a line of exactly that length.
    char text[1000] = {};
    if (value->data_to_host(text, HOST_TEXT, static_cast<int>(size - used)) == ST_OK) {
        // Terminates the text at the end of the room: with 12 characters used of 1000 the room is
        // 988 and the last index 987. If the conversion fails, the line keeps only its heading.
        text[size - used - 1] = '\0';
        std::snprintf(line + used, size - used, "%s", text);
    }
}
} // namespace

void etree_t::dump(int depth, const char *caption) {
    char line[1000];
    if (caption)
        std::snprintf(line, sizeof line, "E[%s] %d\t", caption, kind);
    else
        std::snprintf(line, sizeof line, "Etree %d\t", kind);
    append_value(line, sizeof line, value);
    dump_shape(depth, line);
    // Siblings follow at the same depth after the node's whole subtree, with "," as their caption.
    // Each one calls the next, so the recursion is as deep as the chain is long.
    if (next)
        next->dump(depth, ",");
}

void etree_t::dump_node(int depth, const char *caption, const char *word) {
    if (caption) {
        INDENT(depth);
        out() << caption << "\n";
    }
    char line[1000];
    std::snprintf(line, sizeof line, "E[%s] %d\t", word, kind);
    append_value(line, sizeof line, value);
    dump_shape(depth, line);
    // The "," passed on becomes a separate line before a sibling that dumps through this method,
    // and thus parts the members of a chain.
    if (next)
        next->dump(depth, ",");
}

void sql_et_logop_t::dump(int depth, const char *caption) {
    // Anything that is neither AND nor OR is shown as NOT.
    dump_node(depth, caption, is_and() ? "AND" : is_or() ? "OR" : "NOT");
}
void et_relop_t::dump(int depth, const char *caption) { dump_node(depth, caption, "RELOP"); }
void et_arithop_t::dump(int depth, const char *caption) { dump_node(depth, caption, "ARITH"); }
void et_fnop_t::dump(int depth, const char *caption) { dump_node(depth, caption, "FN"); }
void et_sfn_todate_t::dump(int depth, const char *caption) { dump_node(depth, caption, "SF"); }
void et_fldref_t::dump(int depth, const char *caption) { dump_node(depth, caption, "FIELD"); }
void et_const_t::dump(int depth, const char *caption) { dump_node(depth, caption, "CONST"); }
void et_param_t::dump(int depth, const char *caption) { dump_node(depth, caption, "PARAM"); }
void et_pexpr_t::dump(int depth, const char *caption) { dump_node(depth, caption, "PEXP"); }

// ---------------------------------------------------------------------------------------------
// List prints

void sql_print_tbllist(std::ostream &o, dls_head_t *tables) {
    o << "Table list :";
    if (tables) {
        bool first = true;
        dls_iter_t it(tables);
        while (auto *t = static_cast<tblinfo_t *>(it.next())) {
            // The comma is written when the next entry begins and so ends the line before it; the
            // last entry gets none.
            o << (first ? "\n" : " ,\n");
            first = false;
            // An empty owner is shown as USER, whereas an empty alias stays visible as an empty
            // "[alias = ]".
            o << "[" << t->level << "," << t->blkno << "] " << (t->owner[0] ? t->owner : "USER") << "." << t->tblname
              << " [alias = " << t->alias << "] "
              << " (tblno = " << t->tblno << ")" << (t->remote ? "   remtbl" : "   not remtbl");
        }
    }
    o << "\n";
    o.flush();
}

void sql_print_shortlist(std::ostream &o, const ptr_list_t *list) {
    // A null list is handled by the loop condition and prints just the line end, the same as an
    // empty list.
    for (int i = 0; list && i < list->count(); ++i)
        o << numlist_at(list, i) << " ";
    o << "\n";
    o.flush();
}
