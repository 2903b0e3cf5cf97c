// The optimizer's node builders: references to output columns, projection elements, table
// entries and temporary tables, projections, sorts, table, join and dynamic-index nodes,
// comparisons, constants, logical operators and remote-table nodes.
//
// Every node takes its id from the current environment's counter. A failed allocation reports
// "No mem !" under the builder's name and answers null (or -1 for a number), and the running
// driver then fails with -20001; a table list that is full fails it with -20026.
#include "engine/dict/catstmt.h"
#include "engine/front/model/etree.h"
#include "engine/front/parser/psr.h"
#include "engine/front/model/qtree.h"
#include "engine/opt/opt.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/factory.h"

#include <cstdio>
#include <cstring>

namespace {

// addtbl refuses an entry once the list holds this many, so table numbers run from 0 to 249.
constexpr int MAX_TABLES = 250;

// Each call draws a node id. The builders call it inside the branch taken after opt_mem_ok, so a
// failed check uses up no id.
tree_kids_t kids(sql_tree_t *left = nullptr, sql_tree_t *right = nullptr) {
    return tree_kids_t{left, right, opt_take_nodeid()};
}

// An element of an output list or a predicate list: the projection element n.
pe_item_t *new_item(int n, const char *tag) {
    auto *e = opt_mem_ok() ? static_cast<pe_item_t *>(hm_alloc(sizeof(pe_item_t))) : nullptr;
    if (!e) {
        opt_nomem(tag);
        return nullptr;
    }
    e->penum = n;
    // With entry null the item carries only its number, and a reader such as
    // et_pexpr_t::subst_pexprs looks the expression up through qexpinfo_t by penum.
    e->entry = nullptr;
    e->name = nullptr;
    return e;
}

sql_pelist *new_pelist(const char *tag) {
    auto *list = opt_mem_ok() ? new (on_heap) sql_pelist(0) : nullptr;
    if (!list)
        opt_nomem(tag);
    return list;
}

// An output list of new projection elements, each a reference to column i of the input, for
// i from 0 to n-1.
sql_pelist *column_refs(qexpinfo_t *qe, int n, const char *tag) {
    // The list holds the numbers addexpr returns, not the column positions. If qe already has 5
    // elements and n is 3, the items are 5, 6 and 7, and their expressions refer to input columns
    // 0, 1 and 2. With n at 0 the result is an empty list, which callers can tell from the null of
    // a failure.
    sql_pelist *list = new_pelist(tag);
    for (int i = 0; list && i < n; ++i) {
        if (!opt_add_item(list, addexpr(qe, opt_get_pexpr(i)), tag))
            return nullptr;
    }
    return list;
}

void default_owner(char *owner) {
    const char *schema = sys_schema();
    ddm_name_copy(owner, schema && schema[0] ? schema : "davavo", DDM_NAME);
}

// Keys for the listed positions, each position once, all in the direction desc.
sql_keylist *position_keys(ptr_list_t *cols, int desc, const char *tag) {
    auto *keys = opt_mem_ok() ? new (on_heap) sql_keylist(0) : nullptr;
    if (!keys) {
        opt_nomem(tag);
        return nullptr;
    }
    // A null cols gives an empty key list, not null. The first occurrence of a position fixes its
    // rank: 3, 1, 3 becomes 3, 1.
    for (int i = 0; cols && i < cols->count(); ++i) {
        const std::int16_t c = numlist_at(cols, i);
        bool seen = false;
        pl_iter_t it(*keys);
        while (auto *k = static_cast<ke_item_t *>(it.next()))
            seen = seen || k->pos == c;
        if (seen)
            continue;
        auto *k = opt_mem_ok() ? static_cast<ke_item_t *>(hm_alloc(sizeof(ke_item_t))) : nullptr;
        if (!k) {
            opt_nomem(tag);
            return keys;
        }
        k->bypos = 1;
        k->pos = c;
        k->order = desc ? 1 : 0;
        keys->add(k);
    }
    return keys;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Expressions

etree_t *opt_get_pexpr(int n) {
    auto *x = opt_mem_ok() ? new et_pexpr_t(kids(), et_value_t{}, et_pexpr_rec_t{n, nullptr, nullptr}) : nullptr;
    if (!x)
        opt_nomem("opt_get_pexpr");
    return x;
}

etree_t *get_logop(etree_t *first, int op, etree_t *second) {
    auto *n = opt_mem_ok() ? new sql_et_logop_t(kids(first, second), et_value_t{}, op) : nullptr;
    if (!n)
        opt_nomem("get_logop");
    return n;
}

et_relop_t *opt_get_relop(etree_t *left, int code, etree_t *right) {
    et_relop_rec_t rec;
    rec.op = code;
    auto *n = opt_mem_ok() ? new et_relop_t(kids(left, right), et_value_t{}, rec) : nullptr;
    if (!n)
        opt_nomem("opt_get_relop");
    return n;
}

et_const_t *opt_get_const(int type, int width) {
    // Character types use width as it stands, the others add 8. The length then goes above the low
    // byte of the type argument, which is 8: a DT_CHAR of width 10 gives 10 * 256 + 8 = 2568, a
    // non-character type of width 4 gives 12 * 256 + 8 = 3080.
    const int length = type == DT_CHAR || type == DT_VARCHAR ? width : width + 8;
    data_t *v = opt_mem_ok() ? data_get_obj(static_cast<dtype_id>(type), length * 256 + 8, 0) : nullptr;
    auto *n = v ? new et_const_t(kids(), et_value_t{v, 0}, et_const_rec_t{}) : nullptr;
    if (!n) {
        // Here either v is null, and delete does nothing, or the node was not made and v still has
        // no owner.
        delete v;
        opt_nomem("opt_get_const");
    }
    return n;
}

et_const_t *opt_get_numconst(int number) {
    char text[16];
    // The text is padded on the left to three characters, so 7 becomes two blanks and a 7, while
    // 1234 keeps its four digits. The longest 32-bit value, with sign and terminator, takes 12 of
    // the 16 bytes.
    std::snprintf(text, sizeof text, "%3d", number);
    auto *t = opt_mem_ok() ? static_cast<char *>(hm_alloc(std::strlen(text) + 1)) : nullptr;
    auto *n = t ? new et_const_t(kids(), et_value_t{}, et_const_rec_t{t, 0}) : nullptr;
    if (!n) {
        hm_free(t);
        opt_nomem("opt_get_numconst");
        return nullptr;
    }
    // The node received t before it was filled, so its constructor must keep the pointer and not
    // read the characters. Copying only now means that both allocations have succeeded.
    std::strcpy(t, text);
    return n;
}

// Makes three linked objects: the field description, a list holding it and the node holding the
// list. The description is filled in last, through f, and the node sees the values because its
// list points to the same object.
et_fldref_t *get_fref(int ttblno, int colid) {
    static const char tag[] = "get_fref";
    auto *f = opt_mem_ok() ? static_cast<fldinfo_t *>(hm_alloc(sizeof(fldinfo_t))) : nullptr;
    if (f)
        fldinfo_init(f); // before the list links it
    auto *list = f ? new (on_heap) sql_fldlist(f, 0) : nullptr;
    auto *n = list ? new et_fldref_t(kids(), et_value_t{}, list) : nullptr;
    if (!n) {
        if (list)
            hm_free(list);
        hm_free(f);
        opt_nomem(tag);
        return nullptr;
    }
    default_owner(f->owner);
    // This must match the name addtbl gives a temporary table: entry 4 is called TEMP4 there, and
    // get_fref(4, 2) refers to its column "2".
    std::snprintf(f->tblname, sizeof f->tblname, "TEMP%d", ttblno);
    std::snprintf(f->colname, sizeof f->colname, "%d", colid);
    std::strcpy(f->tyname, "UNKNOWN");
    f->tblno = ttblno;
    f->colid = rssid_t(colid);
    return n;
}

// ---------------------------------------------------------------------------------------------
// Projection elements and table entries

int addexpr(qexpinfo_t *qe, etree_t *expr) {
    if (!expr)
        return -1; // the builder of expr reported it
    auto *e = opt_mem_ok() ? static_cast<pe_entry_t *>(hm_alloc(sizeof(pe_entry_t))) : nullptr;
    if (!e || !qe || !qe->pelist) {
        hm_free(e);
        opt_nomem("addexpr");
        return -1;
    }
    e->expr = expr;
    e->w = 0;
    e->shared = 0;
    qe->pelist->add(e);
    // The element was appended, so its number is its index: with 5 elements before the call the
    // answer is 5. Numbers handed out earlier keep their meaning.
    return qe->pelist->count() - 1;
}

void opt_free_numbers(ptr_list_t *list) {
    if (!list)
        return;
    // The nodes go first because hm_free releases only the list object and runs no destructor that
    // could reach them.
    list->free_nodes_hm();
    hm_free(list);
}

bool opt_add_item(sql_pelist *list, int n, const char *tag) {
    // A negative n is the failure answer of addexpr, which has already reported it. Callers can
    // therefore nest the two calls and test only this result.
    if (!list || n < 0)
        return false;
    pe_item_t *e = new_item(n, tag);
    if (e)
        list->add(e);
    return e != nullptr;
}

// Numbers the entry, then links a heap copy of it. The number, and for a temporary table the
// generated name, are also written to the caller's entry.
int addtbl(qexpinfo_t *qe, tblinfo_t *entry) {
    if (!qe || !qe->tables || !entry)
        return -1;
    // The count before the append becomes the table number, so a number equals the entry's
    // position in the list.
    const int n = dls_count(qe->tables);
    if (n >= MAX_TABLES) {
        opt_error("addtbl", "Too many table references", ST_TOO_MANY_TABLES);
        return -1;
    }
    auto *copy = opt_mem_ok() ? static_cast<tblinfo_t *>(hm_alloc(sizeof(tblinfo_t))) : nullptr;
    if (!copy) {
        opt_nomem("addtbl");
        return -1;
    }
    entry->tblno = static_cast<std::int16_t>(n);
    // A temporary table is named after its number, which is known only here. Whatever name, column
    // lists, segment copy or origin the caller left in the entry is overwritten before the copy is
    // taken.
    if (entry->temp) {
        std::snprintf(entry->tblname, sizeof entry->tblname, "TEMP%d", n);
        std::memcpy(entry->alias, entry->tblname, sizeof entry->alias);
        entry->proj_list = entry->val_list = nullptr;
        entry->segcopy = nullptr;
        entry->origin = nullptr;
    }
    tblinfo_init(copy);
    tblinfo_copy(copy, entry);
    // The link must lead to the heap copy, not to the caller's entry: opt_add_ttbl passes a local
    // variable that is gone after the call.
    copy->link.owner = copy;
    dls_append(qe->tables, &copy->link);
    return n;
}

int opt_add_ttbl(qexpinfo_t *qe) {
    tblinfo_t t;
    tblinfo_init(&t);
    default_owner(t.owner);
    // Only a placeholder: because temp is set, addtbl replaces both name and alias with TEMP and
    // the number.
    ddm_name_copy(t.tblname, "TEMP", DDM_NAME);
    ddm_name_copy(t.alias, "TEMP", DDM_NAME);
    t.temp = 1;
    return addtbl(qe, &t);
}

// ---------------------------------------------------------------------------------------------
// Query-tree nodes

qt_tbl_t *get_tnode(int tblno) {
    sql_pelist *out = new_pelist("get_tnode");
    auto *n = out ? new qt_tbl_t(kids(), qt_base_t{nullptr, out, nullptr}, tblno) : nullptr;
    // When out is null, new_pelist has already reported the failure, so only a failed node is
    // reported here.
    if (!n && out)
        opt_nomem("get_tnode");
    return n;
}

qt_project_t *get_pnode(qtree_t *child, int distinct, sql_pelist *out, int ttblno, int aggr, sql_pelist *grplist,
                        int errmulti, int errdups) {
    auto *n = opt_mem_ok() ? new qt_project_t(kids(), qt_base_t{}, qt_project_attr_t{}) : nullptr;
    if (!n) {
        opt_nomem("get_pnode");
        return nullptr;
    }
    n->set_project(child, distinct, out, ttblno, aggr, grplist, errmulti, errdups, 0);
    return n;
}

qt_project_t *opt_get_pepnode(qexpinfo_t *qe, int n, int intotemp, qtree_t *child) {
    static const char tag[] = "opt_get_pepnode";
    sql_pelist *out = column_refs(qe, n, tag);
    if (!out)
        return nullptr;
    // Without intotemp, -1 means that there is no temporary table. The same value is the failure
    // answer of opt_add_ttbl, so the next test must look at intotemp too.
    const int ttblno = intotemp ? opt_add_ttbl(qe) : -1;
    if (intotemp && ttblno < 0)
        return nullptr;
    return get_pnode(child, 0, out, ttblno, 0, nullptr, 0, 0);
}

// A sort gets a new temporary table on every call, registered before the node is built. A null out
// is replaced by an empty list.
qt_sort_t *get_snode(qexpinfo_t *qe, qtree_t *child, sql_pelist *out, sql_selist *keys) {
    static const char tag[] = "get_snode";
    const int ttblno = opt_add_ttbl(qe);
    if (ttblno < 0)
        return nullptr;
    if (!out && !(out = new_pelist(tag)))
        return nullptr;
    qt_sort_attr_t attr;
    attr.ttblno = ttblno;
    attr.sortlist = keys;
    auto *n = opt_mem_ok() ? new qt_sort_t(kids(child), qt_base_t{nullptr, out, nullptr}, attr) : nullptr;
    if (!n)
        opt_nomem(tag);
    return n;
}

// Builds a sort without a child, which the caller has to attach. position_keys drops repeated
// positions first: cols 2, 0, 2 with desc set sorts by 2, then 0, both descending.
qt_sort_t *get_pesnode(qexpinfo_t *qe, ptr_list_t *cols, int n, int desc) {
    static const char tag[] = "get_pesnode";
    sql_keylist *positions = position_keys(cols, desc, tag);
    auto *keys = positions && opt_mem_ok() ? new (on_heap) sql_selist(0) : nullptr;
    if (positions && !keys)
        opt_nomem(tag);
    for (int i = 0; keys && i < positions->count(); ++i) {
        auto *k = opt_mem_ok() ? static_cast<se_item_t *>(hm_alloc(sizeof(se_item_t))) : nullptr;
        if (!k) {
            opt_nomem(tag);
            break;
        }
        k->bynum = 1;
        k->num = positions->at(i)->pos;
        k->desc = static_cast<std::uint8_t>(desc ? 1 : 0);
        keys->add(k);
    }
    // The position list was only an intermediate form; its values are now in keys.
    delete positions;
    sql_pelist *out = keys ? column_refs(qe, n, tag) : nullptr;
    return out ? get_snode(qe, nullptr, out, keys) : nullptr;
}

qt_join_t *get_jnode(qtree_t *left, qtree_t *right, int code, int quant, int outer, int ojpred) {
    qt_join_rec_t rec;
    rec.jtype = code;
    rec.quant = quant;
    rec.outer = static_cast<std::uint8_t>(outer);
    rec.ojpred_exists = static_cast<std::uint8_t>(ojpred);
    auto *n = opt_mem_ok() ? new qt_join_t(kids(left, right), qt_base_t{}, rec) : nullptr;
    if (!n)
        opt_nomem("get_jnode");
    return n;
}

// The node delivers the columns its output list names (by default every column of the child).
// The temporary table holds them: the key columns take the ids 0 to k-1 in key order, the
// others the ids after them in column order.
qt_didx_t *create_didxnode(qexpinfo_t *qe, qtree_t *child, sql_keylist *keys, int ordered, sql_pelist *out) {
    static const char tag[] = "create_didxnode";
    const int ttblno = opt_add_ttbl(qe);
    if (ttblno < 0 || !child)
        return nullptr;
    if (!out && !(out = column_refs(qe, child->get_nexprs(qe), tag)))
        return nullptr;
    sql_pelist *fields = new_pelist(tag);
    const int nkeys = keys ? keys->count() : 0;
    // Non-key columns are numbered from here, after the ids reserved for the keys. With keys on
    // positions 2 and 0 and output columns 0, 1, 2, 3, the ids are 1, 2, 0, 3.
    int next = nkeys;
    for (int i = 0; fields && i < out->count(); ++i) {
        etree_t *x = qe ? qe->expr(out->at(i)->penum) : nullptr;
        const int col = x ? x->get_penum() : -1;
        int id = -1;
        for (int k = 0; k < nkeys && id < 0; ++k)
            if (keys->at(k)->pos == col)
                id = k;
        if (id < 0)
            id = next++;
        // One field is added for each output item and in the same order, so fields and out can be
        // read in parallel.
        if (!opt_add_item(fields, addexpr(qe, get_fref(ttblno, id)), tag))
            return nullptr;
    }
    auto *n = fields && opt_mem_ok()
                  ? new qt_didx_t(kids(child), qt_base_t{nullptr, out, nullptr}, ttblno, keys, fields, nullptr)
                  : nullptr;
    if (!n) {
        if (fields)
            opt_nomem(tag);
        return nullptr;
    }
    n->idxkind = static_cast<std::uint8_t>(ordered ? 'B' : 'H');
    return n;
}

qt_didx_t *get_didxnode(qexpinfo_t *qe, qtree_t *child, ptr_list_t *cols, int n, int desc, int ordered) {
    static const char tag[] = "get_didxnode";
    // Removing repeated positions keeps the ids dense. With keys 2, 2, 0 the search in
    // create_didxnode would stop at the first 2, and id 1 would go to no column.
    sql_keylist *keys = position_keys(cols, desc, tag);
    sql_pelist *out = keys ? column_refs(qe, n, tag) : nullptr;
    return out ? create_didxnode(qe, child, keys, ordered, out) : nullptr;
}

// Builds a leaf node. The builder copies neither text nor link but passes on the caller's
// pointers, and unlike get_snode it hands on a null out unchanged.
qt_remtbl_t *psr_get_remtnode(const dblink_t *link, const char *text, sql_pelist *out) {
    qt_remote_t rec;
    rec.text = text;
    rec.link = link;
    auto *n = opt_mem_ok() ? new qt_remtbl_t(kids(), qt_base_t{nullptr, out, nullptr}, rec) : nullptr;
    if (!n)
        opt_nomem("psr_get_remtnode");
    return n;
}
