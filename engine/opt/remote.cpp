// The remote-access phase: each largest piece of the plan over tables of one database link that
// one SELECT can say (the tables with the restrictions, projection, grouping and order above
// them) is written as SQL text and replaced by a remote-table node that sends it.
//
//   opt_rep_remtbl     per node class: collects the piece into the record, or closes it
//   opt_form_stmt      the record as one SELECT statement
//   opt_form_token     per expression class: its SQL text appended
//
// The text is written for the remote side to read back the same thing: names delimited,
// constants of other types than text as typed literals (dates as date literals, negative numbers
// in parentheses, so that no "--" opens a comment), parameter markers as markers. A statement
// longer than the buffer's 9,999 characters fails the optimization. While the pieces are
// collected a marker carries its parameter's number ("?", MARK_OPEN, the number, MARK_CLOSE),
// so that it travels with the texts that copy it; the statement keeps the "?" alone and the
// node the numbers in the text's order, to send their values.
#include "engine/front/model/etree.h"
#include "engine/front/model/nodekind.h"
#include "engine/front/model/qtree.h"
#include "engine/opt/opt.h"
#include "engine/runtime/datetime.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/data.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {


struct text_item_t {
    pl_node_t link;
    char *text;
};

status_t too_long() {
    opt_error("opt_form_stmt", "remote statement too long", ST_OVERFLOW);
    return ST_OVERFLOW;
}

// Appends s at len, within the buffer.
status_t put(char *buf, int &len, const char *s) {
    const int n = static_cast<int>(std::strlen(s));
    if (len + n > OPT_REMOTE_TEXT - 1)
        return too_long();
    std::memcpy(buf + len, s, static_cast<std::size_t>(n) + 1);
    len += n;
    return ST_OK;
}

status_t put(char *buf, int &len, const std::string &s) { return put(buf, len, s.c_str()); }

// A name in double quotes, its own double quotes written twice.
std::string delimited(const char *name) {
    std::string out = "\"";
    for (const char *c = name; *c; ++c)
        out += *c == '"' ? std::string("\"\"") : std::string(1, *c);
    return out + "\"";
}

constexpr char MARK_OPEN = '\x01', MARK_CLOSE = '\x02';

// An operand: a parameter marker is a marker with its number; the others write themselves.
status_t operand(etree_t *x, ptr_list_t *selist, char *buf, int &len) {
    if (!x) {
        ERR_INVARIANT(MOD_OPT, "opt_form_token", "no operand");
        return ST_OK;
    }
    if (x->psr_nodetype() == ET_PARAM)
        return put(buf, len,
                   "?" + std::string(1, MARK_OPEN) + std::to_string(static_cast<et_param_t *>(x)->pno) + MARK_CLOSE);
    return x->opt_form_token(selist, buf, len);
}

status_t form_stmt(opt_remrec_t *rec, char *buf);

// Drops the numbers of the markers in text, collecting them in order when markers is given.
void strip_markers(char *text, std::vector<std::int16_t> *markers) {
    char *out = text;
    for (const char *in = text; *in;) {
        if (*in != MARK_OPEN) {
            *out++ = *in++;
            continue;
        }
        const char *end = std::strchr(in, MARK_CLOSE);
        if (!end)
            break;
        if (markers)
            markers->push_back(static_cast<std::int16_t>(std::atoi(in + 1)));
        in = end + 1;
    }
    *out = '\0';
}

// The operand list of x, separated.
status_t operands(etree_t *first, ptr_list_t *selist, char *buf, int &len, const char *sep) {
    for (etree_t *x = first; x; x = x->next) {
        if (x != first)
            if (status_t st = put(buf, len, sep); st != ST_OK)
                return st;
        if (status_t st = operand(x, selist, buf, len); st != ST_OK)
            return st;
    }
    return ST_OK;
}

// The text of an expression alone.
status_t text_of(etree_t *x, ptr_list_t *selist, std::string &out) {
    char buf[OPT_REMOTE_TEXT];
    int len = 0;
    buf[0] = '\0';
    status_t st = operand(x, selist, buf, len);
    out = buf;
    return st;
}

void add_text(ptr_list_t *&list, const std::string &text) {
    auto *item = opt_mem_ok() ? static_cast<text_item_t *>(hm_alloc(sizeof(text_item_t))) : nullptr;
    char *copy = item ? static_cast<char *>(hm_alloc(text.size() + 1)) : nullptr;
    if (!list && copy)
        list = new (on_heap) ptr_list_t(0);
    if (!copy || !list) {
        hm_free(item);
        hm_free(copy);
        opt_nomem("opt_rep_remtbl");
        return;
    }
    std::memcpy(copy, text.c_str(), text.size() + 1);
    item->text = copy;
    list->append(&item->link, item);
}

const char *text_at(const ptr_list_t *list, int i) {
    auto *item = list && i >= 0 && i < list->count() ? static_cast<text_item_t *>(list->nth(i)) : nullptr;
    return item ? item->text : nullptr;
}

int texts(const ptr_list_t *list) { return list ? list->count() : 0; }

void free_texts(ptr_list_t *&list) {
    if (!list)
        return;
    for (int i = 0; i < list->count(); ++i)
        if (auto *item = static_cast<text_item_t *>(list->nth(i)))
            hm_free(item->text);
    list->free_nodes_hm();
    hm_free(list);
    list = nullptr;
}

void reset(opt_remrec_t *rec) {
    for (ptr_list_t **l : {&rec->selects, &rec->froms, &rec->wheres, &rec->groups, &rec->havings, &rec->orders})
        free_texts(*l);
    *rec = opt_remrec_t{};
}

etree_t *element(qexpinfo_t *qe, pe_item_t *e) {
    if (!e)
        return nullptr;
    return e->entry ? e->entry->expr : qe ? qe->expr(e->penum) : nullptr;
}

// The piece in the record, shipped: a remote-table node whose columns are the select items;
// the node's own output columns become references to them. The node goes in at slot.
status_t close_statement(qexpinfo_t *qe, qtree_t *owner, bool right, opt_remrec_t *rec, sql_pelist *outputs) {
    char text[OPT_REMOTE_TEXT];
    std::vector<std::int16_t> markers;
    if (status_t st = opt_form_stmt(rec, text, &markers); st != ST_OK)
        return st;
    auto *cols = opt_mem_ok() ? new (on_heap) sql_pelist(0) : nullptr;
    if (!cols) {
        opt_nomem("opt_rep_remtbl");
        return ST_NOMEM;
    }
    for (int k = 0; k < texts(rec->selects); ++k) {
        const int no = addexpr(qe, opt_get_pexpr(k));
        if (!opt_add_item(cols, no, "opt_rep_remtbl"))
            return ST_NOMEM;
        const char *t = text_at(rec->selects, k);
        auto *name = static_cast<char *>(hm_alloc(std::strlen(t) + 1));
        if (name) {
            std::strcpy(name, t);
            strip_markers(name, nullptr);
        }
        cols->at(k)->name = name;
        if (outputs && k < outputs->count()) {
            outputs->at(k)->penum = no;
            outputs->at(k)->entry = nullptr;
        }
    }
    qt_remtbl_t *remote = psr_get_remtnode(rec->link, text, cols);
    if (!remote)
        return ST_NOMEM;
    if (!markers.empty()) {
        remote->params = static_cast<std::int16_t *>(hm_alloc(sizeof(std::int16_t) * markers.size()));
        if (!remote->params) {
            opt_nomem("opt_rep_remtbl");
            return ST_NOMEM;
        }
        std::copy(markers.begin(), markers.end(), remote->params);
        remote->nparams = static_cast<std::int16_t>(markers.size());
    }
    right ? owner->set_rchild(remote) : owner->set_lchild(remote);
    reset(rec);
    return ST_OK;
}

// A join's or a dynamic index's input that is remote: its statement closes below the node,
// with one select item for each of the input's columns.
status_t close_input(qexpinfo_t *qe, qtree_t *n, bool right, opt_remrec_t *rec) {
    qtree_t *in = right ? n->rq() : n->lq();
    const int count = in->get_nexprs(qe);
    if (texts(rec->selects) != count)
        err_trace(MOD_OPT, "join_t::opt_rep_remtbl", "select list and columns differ");
    return close_statement(qe, n, right, rec, nullptr);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// opt_form_stmt


status_t opt_form_stmt(opt_remrec_t *rec, char *buf, std::vector<std::int16_t> *markers) {
    const status_t st = form_stmt(rec, buf);
    strip_markers(buf, markers);
    return st;
}

namespace {

status_t form_stmt(opt_remrec_t *rec, char *buf) {
    int len = 0;
    buf[0] = '\0';
    if (!texts(rec->selects) || !texts(rec->froms))
        err_trace(MOD_OPT, "opt_form_stmt", "no select or from list");
    auto list = [&](const char *head, ptr_list_t *items, const char *open, const char *close) -> status_t {
        if (!items)
            return ST_OK;
        if (status_t st = put(buf, len, head); st != ST_OK)
            return st;
        for (int i = 0; i < texts(items); ++i) {
            if (i > 0)
                if (status_t st = put(buf, len, close); st != ST_OK)
                    return st;
            for (const char *part : {open, text_at(items, i)})
                if (status_t st = put(buf, len, part); st != ST_OK)
                    return st;
        }
        return ST_OK;
    };
    status_t st = put(buf, len, "select ");
    if (st == ST_OK && rec->distinct)
        st = put(buf, len, "distinct ");
    if (st == ST_OK)
        st = list("", rec->selects, "", ",");
    if (st == ST_OK)
        st = list(" from ", rec->froms, "", ",");
    if (st == ST_OK && rec->wheres) {
        st = list(" where ", rec->wheres, "(", ") and ");
        if (st == ST_OK)
            st = put(buf, len, ") ");
    }
    if (st == ST_OK)
        st = list(" group by ", rec->groups, "", ",");
    if (st == ST_OK && rec->havings) {
        st = list(" having ", rec->havings, "(", " ) and ");
        if (st == ST_OK)
            st = put(buf, len, " ) ");
    }
    if (st == ST_OK)
        st = list(" order by ", rec->orders, "", ",");
    return st;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// opt_form_token

status_t et_fldref_t::opt_form_token(ptr_list_t *, char *buf, int &len) {
    fldinfo_t *f = get_fld();
    if (!f) {
        ERR_INVARIANT(MOD_OPT, "et_fldref_t::opt_form_token", "no column");
        return ST_OK;
    }
    return put(buf, len, delimited(f->colname));
}

status_t et_pexpr_t::opt_form_token(ptr_list_t *selist, char *buf, int &len) {
    const char *t = text_at(selist, get_penum());
    if (!t) {
        ERR_INVARIANT(MOD_OPT, "et_expr_t::opt_form_token", "no select item");
        return ST_OK;
    }
    return put(buf, len, t);
}

status_t et_const_t::opt_form_token(ptr_list_t *, char *buf, int &len) {
    data_t *v = value;
    if (null || (v && v->is_null()))
        return put(buf, len, "null");
    const dtype_id type = v ? v->type() : DT_VARCHAR;
    char text[128] = {};
    if (type == DT_DATE || type == DT_TIME || type == DT_TIMESTAMP) {
        date_rec_t d{};
        time_rec_t t{};
        tstamp_rec_t ts{};
        if (type == DT_DATE && v->get_date(&d, sizeof d) == ST_OK)
            std::snprintf(text, sizeof text, "date '%04d-%02d-%02d'", d.year, d.month, d.day);
        else if (type == DT_TIME && v->get_time(&t, sizeof t) == ST_OK)
            std::snprintf(text, sizeof text, "time '%02d:%02d:%02d'", t.hour, t.minute, t.second);
        else if (type == DT_TIMESTAMP && v->get_timestamp(&ts, sizeof ts) == ST_OK)
            std::snprintf(text, sizeof text, "timestamp '%04d-%02d-%02d %02d:%02d:%02d'", ts.date.year, ts.date.month,
                          ts.date.day, ts.time.hour, ts.time.minute, ts.time.second);
        return put(buf, len, text);
    }
    if (type == DT_VARCHAR || type == DT_CHAR) {
        std::string quoted = "'";
        const char *s = this->text;
        std::string own;
        if (v && !s) {
            char tmp[OPT_REMOTE_TEXT] = {};
            if (v->get_char(tmp, sizeof tmp - 1) == ST_OK)
                own = tmp;
            s = own.c_str();
        }
        for (const char *c = s ? s : ""; *c; ++c)
            quoted += *c == '\'' ? std::string("''") : std::string(1, *c);
        return put(buf, len, quoted + "'");
    }
    // A number: its value's text; a negative one in parentheses.
    std::string number;
    if (v && v->get_char(text, sizeof text - 1) == ST_OK)
        number = text;
    else if (this->text)
        number = this->text;
    while (number.rfind("--", 0) == 0)
        number.erase(0, 2);
    std::size_t first = number.find_first_not_of(' ');
    number = first == std::string::npos ? "" : number.substr(first);
    if (!number.empty() && number[0] == '-')
        number = "(" + number + ")";
    return put(buf, len, number);
}

status_t sql_et_logop_t::opt_form_token(ptr_list_t *selist, char *buf, int &len) {
    static const char *const words[] = {" and ", " or ", " not "};
    if (op == 2 && !left) {
        if (status_t st = put(buf, len, "not "); st != ST_OK)
            return st;
        return operand(re(), selist, buf, len);
    }
    if (status_t st = put(buf, len, "("); st != ST_OK)
        return st;
    if (status_t st = operand(le(), selist, buf, len); st != ST_OK)
        return st;
    if (status_t st = put(buf, len, op >= 0 && op <= 2 ? words[op] : " "); st != ST_OK)
        return st;
    if (status_t st = operand(re(), selist, buf, len); st != ST_OK)
        return st;
    return put(buf, len, ")");
}

status_t et_arithop_t::opt_form_token(ptr_list_t *selist, char *buf, int &len) {
    static const char *const signs[] = {" + ", " - ", " * ", " / "};
    if (status_t st = put(buf, len, "("); st != ST_OK)
        return st;
    if (status_t st = operand(le(), selist, buf, len); st != ST_OK)
        return st;
    if (status_t st = put(buf, len, op >= 0 && op <= 3 ? signs[op] : " "); st != ST_OK)
        return st;
    if (status_t st = operand(re(), selist, buf, len); st != ST_OK)
        return st;
    return put(buf, len, ")");
}

status_t et_relop_t::opt_form_token(ptr_list_t *selist, char *buf, int &len) {
    static const char *const ops[] = {" = ",   " <> ",      " < ",    " > ",        " <= ",      " >= ",
                                      " in (", " not in (", " like ", " not like ", " between ", " not between "};
    const bool null_test = marks[3] != 0;
    if (status_t st = operand(le(), selist, buf, len); st != ST_OK)
        return st;
    const char *word = null_test && op == 0   ? " is "
                       : null_test && op == 1 ? " is not "
                       : op >= 0 && op <= 11  ? ops[op]
                                              : "";
    if (status_t st = put(buf, len, word); st != ST_OK)
        return st;
    const char *sep = op == 6 || op == 7 ? "," : op == 10 || op == 11 ? " and " : "";
    if (status_t st = operands(re(), selist, buf, len, sep); st != ST_OK)
        return st;
    return op == 6 || op == 7 ? put(buf, len, ")") : status_t(ST_OK);
}

status_t et_fnop_t::opt_form_token(ptr_list_t *selist, char *buf, int &len) {
    static const char *const names[] = {" max ( ", " min ( ", " count ( ", " sum ( ", " avg ( "};
    if (attr.fn < 0 || attr.fn > 4) {
        ERR_INVARIANT(MOD_OPT, "fnop_t::opt_form_token", "no aggregate");
        return ST_OK;
    }
    if (status_t st = put(buf, len, names[attr.fn]); st != ST_OK)
        return st;
    if (attr.distinct)
        if (status_t st = put(buf, len, "distinct "); st != ST_OK)
            return st;
    status_t st = le() ? operands(le(), selist, buf, len, ",") : put(buf, len, " * ");
    return st != ST_OK ? st : put(buf, len, " )");
}

status_t et_sfn_todate_t::opt_form_token(ptr_list_t *selist, char *buf, int &len) {
    if (status_t st = put(buf, len, fn && fn->name ? fn->name : ""); st != ST_OK)
        return st;
    if (status_t st = put(buf, len, "( "); st != ST_OK)
        return st;
    if (status_t st = operands(le(), selist, buf, len, ","); st != ST_OK)
        return st;
    return put(buf, len, " )");
}

// ---------------------------------------------------------------------------------------------
// opt_rep_remtbl

status_t qtree_t::opt_rep_remtbl(qexpinfo_t *, std::uint8_t &remote, char *, opt_remrec_t *) {
    remote = 0;
    err_trace(MOD_OPT, "opt_rep_remtbl", "not a node of a remote statement");
    return ST_OK;
}

status_t qt_tbl_t::opt_rep_remtbl(qexpinfo_t *qe, std::uint8_t &remote, char *linkname, opt_remrec_t *rec) {
    remote = 0;
    tblinfo_t *t = qe ? qe->table(tblno) : nullptr;
    if (!t || !t->remote || !t->dblink)
        return ST_OK;
    remote = 1;
    std::snprintf(linkname, DDM_NAME, "%s", t->dblink->linkname);
    rec->link = t->dblink;
    char owner[DDM_NAME];
    std::snprintf(owner, sizeof owner, "%s", t->owner[0] ? t->owner : t->dblink->ruser);
    add_text(rec->froms, delimited(owner) + "." + delimited(t->tblname));
    return opt_env() ? opt_env()->st : status_t(ST_OK);
}

status_t qt_restrict_t::opt_rep_remtbl(qexpinfo_t *qe, std::uint8_t &remote, char *linkname, opt_remrec_t *rec) {
    remote = 0;
    if (!left)
        return ST_OK;
    if (status_t st = lq()->opt_rep_remtbl(qe, remote, linkname, rec); st != ST_OK || !remote)
        return st;
    std::string text;
    if (status_t st = text_of(qe ? qe->expr(predno) : nullptr, rec->selects, text); st != ST_OK)
        return st;
    add_text(rec->aggr || rec->groups || rec->havings ? rec->havings : rec->wheres, text);
    return opt_env() ? opt_env()->st : status_t(ST_OK);
}

status_t qt_sort_t::opt_rep_remtbl(qexpinfo_t *qe, std::uint8_t &remote, char *linkname, opt_remrec_t *rec) {
    remote = 0;
    if (!left)
        return ST_OK;
    if (status_t st = lq()->opt_rep_remtbl(qe, remote, linkname, rec); st != ST_OK || !remote)
        return st;
    free_texts(rec->orders);
    for (int i = 0; attr.sortlist && i < attr.sortlist->count(); ++i) {
        se_item_t *k = attr.sortlist->at(i);
        const char *item = text_at(rec->selects, k->num);
        if (!item) {
            err_trace(MOD_OPT, "sort_t::opt_rep_remtbl", "no select item");
            continue;
        }
        // A number first would be read as a position.
        const bool digit = item[0] >= '0' && item[0] <= '9';
        add_text(rec->orders, std::string(item) + (digit ? "*1" : "") + (k->desc ? " desc" : digit ? " " : ""));
    }
    return opt_env() ? opt_env()->st : status_t(ST_OK);
}

status_t qt_project_t::opt_rep_remtbl(qexpinfo_t *qe, std::uint8_t &remote, char *linkname, opt_remrec_t *rec) {
    remote = 0;
    if (!left)
        return ST_OK;
    if (status_t st = lq()->opt_rep_remtbl(qe, remote, linkname, rec); st != ST_OK || !remote)
        return st;
    ptr_list_t *selects = nullptr;
    for (int i = 0; pelist && i < pelist->count(); ++i) {
        std::string text;
        if (status_t st = text_of(element(qe, pelist->at(i)), rec->selects, text); st != ST_OK) {
            free_texts(selects);
            return st;
        }
        add_text(selects, text);
    }
    rec->distinct = attr.distinct;
    const bool groups = attr.grplist && attr.grplist->count() > 0;
    if (groups) {
        if (rec->groups)
            err_trace(MOD_OPT, "qt_proj::opt_rep_remtbl", "nested groupbys");
        free_texts(rec->orders);
        free_texts(rec->groups);
        for (int i = 0; i < attr.grplist->count(); ++i) {
            std::string text;
            if (status_t st = text_of(element(qe, attr.grplist->at(i)), rec->selects, text); st != ST_OK) {
                free_texts(selects);
                return st;
            }
            add_text(rec->groups, text);
        }
    }
    free_texts(rec->selects);
    rec->selects = selects;
    if (status_t st = opt_env() ? opt_env()->st : status_t(ST_OK); st != ST_OK)
        return st;
    auto *above = static_cast<qtree_t *>(parent);
    if (above && above->nodetype() != NODE_UNION) {
        if (!rec->aggr) {
            rec->aggr = attr.aggr;
            return ST_OK;
        }
        if (!attr.aggr && !rec->groups && !rec->havings)
            return ST_OK;
    }
    if (!rec->aggr)
        rec->aggr = attr.aggr;
    remote = 0;
    attr.aggr = 0;
    attr.grplist = nullptr;
    return close_statement(qe, this, false, rec, pelist);
}

status_t qt_join_t::opt_rep_remtbl(qexpinfo_t *qe, std::uint8_t &remote, char *linkname, opt_remrec_t *rec) {
    remote = 0;
    for (bool right_side : {false, true}) {
        qtree_t *in = right_side ? (right ? rq() : nullptr) : (left ? lq() : nullptr);
        if (!in)
            continue;
        std::uint8_t below = 0;
        if (status_t st = in->opt_rep_remtbl(qe, below, linkname, rec); st != ST_OK)
            return st;
        if (below)
            if (status_t st = close_input(qe, this, right_side, rec); st != ST_OK)
                return st;
        reset(rec);
    }
    return ST_OK;
}

status_t qt_didx_t::opt_rep_remtbl(qexpinfo_t *qe, std::uint8_t &remote, char *linkname, opt_remrec_t *rec) {
    remote = 0;
    if (!left)
        return ST_OK;
    std::uint8_t below = 0;
    if (status_t st = lq()->opt_rep_remtbl(qe, below, linkname, rec); st != ST_OK)
        return st;
    status_t st = below ? close_input(qe, this, false, rec) : status_t(ST_OK);
    reset(rec);
    return st;
}

status_t qt_union_t::opt_rep_remtbl(qexpinfo_t *qe, std::uint8_t &remote, char *linkname, opt_remrec_t *rec) {
    remote = 0;
    for (qtree_t *in : {left ? lq() : nullptr, right ? rq() : nullptr}) {
        if (!in)
            continue;
        std::uint8_t below = 0;
        status_t st = in->opt_rep_remtbl(qe, below, linkname, rec);
        if (st != ST_OK || below)
            err_trace(MOD_OPT, "union_t::opt_rep_remtbl", "a branch did not close its statement");
        if (st != ST_OK)
            return st;
        reset(rec);
    }
    return ST_OK;
}
