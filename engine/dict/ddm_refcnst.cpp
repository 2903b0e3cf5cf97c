// Constraint metadata for data changes: whether foreign keys refer to a table or a key, a
// table's check clauses as one predicate text, and the foreign keys of a table or the keys it
// holds for others as two parallel lists of constraint records.
#include "engine/dict/ddm.h"

#include "engine/dict/catrun.h"
#include "engine/dict/ddm_impl.h"
#include "engine/dict/sqllist.h"
#include "engine/runtime/heap.h"

#include <cstring>

namespace {

constexpr int MAX_TAKEN = 31; // constraint names an update lookup remembers
constexpr int CLAUSE_PIECE = DDM_PIECE + 2;

bool same(const char *a, const char *b) { return std::strcmp(a, b) == 0; }

// Runs a catalog cursor to its end, handing every row to on_row; on_row answers 0 to go on,
// else the status that stops the walk. The close's failure comes first, then a failed fetch,
// then the row handler's answer.
template <class F>
status_t each_row(const catstmt_t &stmt, const cat_vars_t &in, const cat_vars_t &out, const char *tag, F on_row) {
    cat_cursor_t cur(stmt);
    status_t st = cur.open(&in);
    if (st != ST_OK)
        return st;
    status_t fetched, handled = ST_OK;
    while ((fetched = cur.fetch(out)) == ST_OK && (handled = on_row()) == ST_OK) {
    }
    if (cur.close(tag) != ST_OK)
        return -1;
    if (handled != ST_OK)
        return handled;
    return fetched == ST_NODATA ? status_t(ST_OK) : fetched;
}

status_t references(const catstmt_t &stmt, const cat_vars_t &in, const char *tag) {
    std::int32_t one = 0;
    cat_vars_t out;
    out.out_int(&one);
    int rows = 0;
    status_t st = each_row(stmt, in, out, tag, [&]() -> status_t { return ++rows, ST_OK; });
    if (st != ST_OK)
        return st;
    return rows ? ST_KEY_REFERENCED : ST_OK;
}

// Names already taken by an update lookup: the first 31 are remembered. A later one is not,
// and may contribute again for another column, which repeats a condition without changing it.
struct taken_t {
    char names[MAX_TAKEN][DDM_NAME];
    int n = 0;

    bool has(const char *name) const {
        for (int i = 0; i < n; ++i)
            if (same(names[i], name))
                return true;
        return false;
    }
    void add(const char *name) {
        if (n < MAX_TAKEN)
            ddm_name_copy(names[n++], name, DDM_NAME);
    }
};

// The predicate text being joined in the caller's buffer: "(" at 0, the next character at p.
// A piece that would reach size - 2 is refused and p stays, so ")" and the terminator always
// fit where the buffer has room for them.
struct clause_t {
    char *text;
    int size;
    int p = 1;
    int k = 0;
    char prev[DDM_NAME] = {};

    clause_t(char *buffer, int bytes) : text(buffer), size(bytes) {
        if (size > 0)
            text[0] = '(';
    }
    bool put(const char *s) {
        const int n = static_cast<int>(std::strlen(s));
        if (p + n >= size - 2)
            return false;
        std::memcpy(text + p, s, static_cast<std::size_t>(n));
        p += n;
        return true;
    }
    // One row of a clause: continues the current clause or begins the next one.
    status_t row(const char *name, const char *piece) {
        if (k > 0 && same(name, prev))
            return put(piece) ? ST_OK : ST_INTERNAL;
        if ((k > 0 && !put(" and ")) || !put(piece))
            return ST_INTERNAL;
        ddm_name_copy(prev, name, DDM_NAME);
        ++k;
        return ST_OK;
    }
    void finish() {
        if (k == 0 || p + 2 > size) {
            if (size > 0)
                text[0] = '\0';
            return;
        }
        text[p] = ')';
        text[p + 1] = '\0';
    }
};

void nomem(const char *tag) { err_trace(MOD_DDM, tag, "No mem !"); }

fldinfo_t *new_col(const char *name) {
    auto *f = static_cast<fldinfo_t *>(ddm_hm_alloc(sizeof(fldinfo_t)));
    if (f) {
        fldinfo_init(f);
        ddm_name_copy(f->colname, name, DDM_NAME);
    }
    return f;
}

ptr_list_t *new_list() {
    void *block = ddm_hm_alloc(sizeof(ptr_list_t));
    if (!block)
        return nullptr;
    auto *list = ::new (block) ptr_list_t(0);
    list->set_ownership(PL_OWN_HEAP);
    return list;
}

sql_cnstdef_t *new_record(const char *name) {
    auto *rec = static_cast<sql_cnstdef_t *>(ddm_hm_alloc(sizeof(sql_cnstdef_t)));
    if (!rec)
        return nullptr;
    altinfo_init(&rec->info);
    ddm_name_copy(rec->info.cnstname, name, DDM_NAME);
    if (!(rec->info.keycols = new_list())) {
        hm_free(rec);
        return nullptr;
    }
    return rec;
}

// Frees each item of a list whose items carry their own nodes: the next node is read before
// the item that holds the current one goes.
template <class F>
void free_each(ptr_list_t *list, F release) {
    pl_node_t *node = list->head();
    for (int i = list->count(); i > 0; --i) {
        pl_node_t *next = node->next;
        release(node->item);
        node = next;
    }
    list->reset();
    ptr_list_delete(list);
}

void free_record(void *item) {
    auto *rec = static_cast<sql_cnstdef_t *>(item);
    if (ptr_list_t *cols = rec->info.keycols)
        free_each(cols, hm_free);
    hm_free(rec);
}

// The column names of an updated-column list, in order; nothing for a null list.
template <class F>
status_t each_column(const ptr_list_t *cols, F on_col) {
    if (!cols)
        return ST_OK;
    pl_iter_t it(*cols);
    while (auto *col = static_cast<const fldinfo_t *>(it.next()))
        if (status_t st = on_col(col->colname); st != ST_OK)
            return st;
    return ST_OK;
}

// One row of statements 1088 to 1091: x is this table's side, y the other table's.
struct pair_row_t {
    char xname[DDM_NAME], xcol[DDM_NAME], yowner[DDM_NAME], ytbl[DDM_NAME], yname[DDM_NAME], ycol[DDM_NAME];
    std::int32_t xpos = 0, ypos = 0;
    cat_vars_t out;

    pair_row_t() {
        out.out_text(xname, DDM_NAME)
            .out_text(xcol, DDM_NAME)
            .out_int(&xpos)
            .out_text(yowner, DDM_NAME)
            .out_text(ytbl, DDM_NAME)
            .out_text(yname, DDM_NAME)
            .out_text(ycol, DDM_NAME)
            .out_int(&ypos);
    }
};

// The two parallel lists of a foreign-key reader and the pair being filled.
struct pairs_t {
    const char *tag;
    ptr_list_t *first = nullptr, *second = nullptr;
    sql_cnstdef_t *a = nullptr, *b = nullptr;
    int npairs = 0;

    explicit pairs_t(const char *t) : tag(t) {}
    ~pairs_t() {
        ddm_free_cnstrlist(first);
        ddm_free_cnstrlist(second);
    }

    status_t make_lists() {
        if (first)
            return ST_OK;
        first = new_list();
        second = new_list();
        if (!first || !second) {
            nomem(tag);
            return ST_NOMEM;
        }
        return ST_OK;
    }
    // A new pair: this side's constraint, and the other side's with its owner and table.
    status_t begin(const char *name, const pair_row_t &r) {
        if (make_lists() != ST_OK)
            return ST_NOMEM;
        a = new_record(name);
        b = new_record(r.yname);
        if (!a || !b) {
            if (a)
                free_record(a);
            if (b)
                free_record(b);
            a = b = nullptr;
            nomem(tag);
            return ST_NOMEM;
        }
        ddm_name_copy(b->info.refowner, r.yowner, DDM_NAME);
        ddm_name_copy(b->info.reftbl, r.ytbl, DDM_NAME);
        first->append(&a->link, a);
        second->append(&b->link, b);
        ++npairs;
        return ST_OK;
    }
    status_t columns(const pair_row_t &r) {
        fldinfo_t *x = new_col(r.xcol);
        fldinfo_t *y = new_col(r.ycol);
        if (!x || !y) {
            if (x)
                hm_free(x);
            if (y)
                hm_free(y);
            nomem(tag);
            return ST_NOMEM;
        }
        a->info.keycols->append(&x->link, x);
        b->info.keycols->append(&y->link, y);
        return ST_OK;
    }
    void hand_out(ptr_list_t **one, ptr_list_t **two) {
        *one = first;
        *two = second;
        first = second = nullptr;
    }
};

// In: owner and table, once for each of their occurrences in the text (twice or three times),
// then the column when one is given.
void pair_input(cat_vars_t &in, const char *owner, const char *tblname, int times, const char *colname) {
    for (int i = 0; i < times; ++i)
        in.in_text(owner).in_text(tblname);
    if (colname)
        in.in_text(colname);
}

// The keys of the table with the foreign keys that refer to them, from statement 1090 (per
// updated column) or 1091: a new pair for each referring constraint.
status_t key_pairs(pairs_t &pairs, const catstmt_t &stmt, const char *owner, const char *tblname, const char *colname) {
    cat_vars_t in;
    pair_input(in, owner, tblname, colname ? 3 : 2, colname);
    pair_row_t r;
    char powner[DDM_NAME] = {}, ptbl[DDM_NAME] = {}, pname[DDM_NAME] = {};
    bool any = false;
    return each_row(stmt, in, r.out, "ddm_get_updprmcnstrs", [&]() -> status_t {
        if (!any || !same(powner, r.yowner) || !same(ptbl, r.ytbl) || !same(pname, r.yname)) {
            if (status_t st = pairs.begin(r.xname, r); st != ST_OK)
                return st;
            ddm_name_copy(powner, r.yowner, DDM_NAME);
            ddm_name_copy(ptbl, r.ytbl, DDM_NAME);
            ddm_name_copy(pname, r.yname, DDM_NAME);
            any = true;
        }
        return pairs.columns(r);
    });
}

// The table's foreign keys with the keys they refer to, from statement 1088 or 1089 (per
// updated column); a foreign key in taken (from an earlier column) is skipped.
status_t foreign_pairs(pairs_t &pairs, const catstmt_t &stmt, const char *owner, const char *tblname,
                       const char *colname, taken_t *taken) {
    cat_vars_t in;
    pair_input(in, owner, tblname, colname ? 3 : 2, colname);
    pair_row_t r;
    char prev[DDM_NAME] = {};
    bool any = false;
    return each_row(stmt, in, r.out, pairs.tag, [&]() -> status_t {
        if (!any || !same(prev, r.xname)) {
            if (taken && taken->has(r.xname))
                return ST_OK;
            if (status_t st = pairs.begin(r.xname, r); st != ST_OK)
                return st;
            if (taken)
                taken->add(r.xname);
            ddm_name_copy(prev, r.xname, DDM_NAME);
            any = true;
        }
        return pairs.columns(r);
    });
}

} // namespace

void ddm_free_cnstrlist(ptr_list_t *list) {
    if (list)
        free_each(list, free_record);
}

void ddm_chk_references(status_t &st, const char *owner, const char *tblname) {
    cat_vars_t in;
    in.in_text(owner).in_text(tblname);
    st = references(cat_stmt(1085), in, "ddm_chk_references");
}

void ddm_chk_refrec(status_t &st, const char *owner, const char *tblname, const char *keyname) {
    cat_vars_t in;
    in.in_text(owner).in_text(tblname).in_text(keyname);
    st = references(cat_stmt(1098), in, "ddm_chk_refrec");
}

void ddm_get_inschkclause(status_t &st, const char *owner, const char *tblname, char *text, std::int16_t size) {
    clause_t c(text, size);
    cat_vars_t in;
    in.in_text(owner).in_text(tblname);
    char name[DDM_NAME], piece[CLAUSE_PIECE];
    cat_vars_t out;
    out.out_text(name, DDM_NAME).out_text(piece, CLAUSE_PIECE);
    st = each_row(cat_stmt(1086), in, out, "ddm_get_inschkclause", [&]() -> status_t { return c.row(name, piece); });
    c.finish();
}

void ddm_get_updchkclause(status_t &st, const char *owner, const char *tblname, char *text, const ptr_list_t *cols,
                          std::int16_t size) {
    clause_t c(text, size);
    taken_t taken;
    st = each_column(cols, [&](const char *colname) -> status_t {
        cat_vars_t in;
        in.in_text(owner).in_text(tblname).in_text(colname);
        char name[DDM_NAME], piece[CLAUSE_PIECE];
        cat_vars_t out;
        out.out_text(name, DDM_NAME).out_text(piece, CLAUSE_PIECE);
        c.prev[0] = '\0';
        return each_row(cat_stmt(1087), in, out, "ddm_get_updchkclause", [&]() -> status_t {
            const bool continues = c.k > 0 && same(name, c.prev);
            if (!continues && taken.has(name))
                return ST_OK;
            if (!continues)
                taken.add(name);
            return c.row(name, piece);
        });
    });
    c.finish();
}

void ddm_get_insfrncnstrs(status_t &st, const char *owner, const char *tblname, ptr_list_t **fkeys,
                          ptr_list_t **refkeys) {
    *fkeys = *refkeys = nullptr;
    pairs_t pairs("ddm_get_insfrncnstrs");
    st = pairs.make_lists();
    if (st == ST_OK)
        st = foreign_pairs(pairs, cat_stmt(1088), owner, tblname, nullptr, nullptr);
    if (st == ST_OK && pairs.npairs == 0)
        st = ST_INTERNAL;
    if (st == ST_OK)
        pairs.hand_out(fkeys, refkeys);
}

void ddm_get_updfrncnstrs(status_t &st, const char *owner, const char *tblname, const ptr_list_t *cols,
                          ptr_list_t **fkeys, ptr_list_t **refkeys) {
    *fkeys = *refkeys = nullptr;
    pairs_t pairs("ddm_get_updfrncnstrs");
    taken_t taken;
    st = each_column(cols, [&](const char *colname) -> status_t {
        return foreign_pairs(pairs, cat_stmt(1089), owner, tblname, colname, &taken);
    });
    if (st == ST_OK)
        pairs.hand_out(fkeys, refkeys);
}

void ddm_get_updprmcnstrs(status_t &st, const char *owner, const char *tblname, const ptr_list_t *cols,
                          ptr_list_t **keys, ptr_list_t **fkeys) {
    *keys = *fkeys = nullptr;
    pairs_t pairs("ddm_get_updprmcnstrs");
    st = each_column(cols, [&](const char *colname) -> status_t {
        return key_pairs(pairs, cat_stmt(1090), owner, tblname, colname);
    });
    if (st == ST_OK)
        pairs.hand_out(keys, fkeys);
}

void ddm_get_delprmcnstrs(status_t &st, const char *owner, const char *tblname, ptr_list_t **keys, ptr_list_t **fkeys) {
    *keys = *fkeys = nullptr;
    pairs_t pairs("ddm_get_updprmcnstrs");
    st = pairs.make_lists();
    if (st == ST_OK)
        st = key_pairs(pairs, cat_stmt(1091), owner, tblname, nullptr);
    if (st == ST_OK)
        pairs.hand_out(keys, fkeys);
}
