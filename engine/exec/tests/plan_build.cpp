// Test support for query trees: documents, row sources and hand-built plans.
#include "plan_build.h"

#include "engine/store/metadata.h"
#include "engine/exec/didx.h"
#include "engine/exec/xec_node.h"
#include "engine/store/store_impl.h"
#include "engine/store/temp.h"
#include "engine/runtime/values/long.h"
#include "engine/runtime/values/tests/test_values.h"
#include "platform/framework/tests/fw_test.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>

// NULL equals only NULL, and a number never equals a text, so 1 and '1' differ. The null test
// comes first because a NULL cell still carries the defaults of the other fields, which would
// match a number 0.
bool out_cell_t::operator==(const out_cell_t &o) const {
    if (null || o.null)
        return null == o.null;
    if (text != o.text)
        return false;
    if (text)
        return str == o.str;
    // The tolerance is relative for large numbers and absolute below 1, since the scale never
    // drops under 1.0: 0 equals 0.0000005, and at 2,000,000 values up to about 2 apart still
    // compare equal.
    const double scale = std::max({1.0, std::fabs(num), std::fabs(o.num)});
    return std::fabs(num - o.num) <= 1e-6 * scale;
}

// Texts are quoted so that the text '1' and the number 1 look different in a failure message.
std::ostream &operator<<(std::ostream &out, const out_cell_t &c) {
    if (c.null)
        return out << "NULL";
    if (c.text)
        return out << "'" << c.str << "'";
    return out << c.num;
}

// One line per row with '|' between cells: a row of 1 and the text a followed by a row of NULL
// gives 1|'a' and then NULL, each ended by a newline.
std::string show(const std::vector<out_row_t> &rows) {
    std::ostringstream out;
    for (const out_row_t &r : rows) {
        for (std::size_t i = 0; i < r.size(); ++i)
            out << (i ? "|" : "") << r[i];
        out << "\n";
    }
    return out.str();
}

// ---------------------------------------------------------------------------------------------
// Documents

void doc_test::TearDown() {
    // manager_ stays null when no attach got as far as building one, and then there is nothing to
    // shut down. The current manager is cleared first so that it does not go on pointing at the
    // deleted object.
    if (manager_) {
        sm_set_current(nullptr);
        manager_->sm_shutdown();
        delete manager_;
        manager_ = nullptr;
    }
    zfw_reset();
    MetadataManager::release();
    xec_test::TearDown();
}

void doc_test::attach_text(const std::string &json) {
    com_ptr<IUnknown> document;
    std::string message;
    // ASSERT_EQ leaves this function only, not the test that called it. After a failed parse no
    // document is attached, and doc_table later reports its own failure.
    ASSERT_EQ(zfw_parse_document(json, "generated.vtd", document.put(), &message), S_OK) << message;
    attach_document(document.get());
}

// The order matters: the environment variables, the framework and the metadata of an earlier
// document are cleared before the application runs, and the storage manager is built last, over
// the document then active. manager_ is written over, so it is expected to be null on entry.
void doc_test::attach_document(IUnknown *document) {
    unsetenv("VTD_ACTIVE_DOCUMENT");
    unsetenv("VTD_OPEN_DOCUMENT");
    zfw_reset();
    MetadataManager::release();
    zfw_run_application(document);
    ASSERT_EQ(sm_hdl_ctor(nullptr, nullptr, nullptr, &manager_), ST_OK);
    sm_set_current(manager_);
}

// Unlike attach_document, this names the active document by path instead of running a parsed one,
// and leaves VTD_ACTIVE_DOCUMENT alone.
void doc_test::attach_sample() {
    unsetenv("VTD_OPEN_DOCUMENT");
    zfw_reset();
    MetadataManager::release();
    zfw_set_active_document(sample_path().c_str());
    ASSERT_EQ(sm_hdl_ctor(nullptr, nullptr, nullptr, &manager_), ST_OK);
    sm_set_current(manager_);
}

int doc_table_t::column(const std::string &n) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i] == n)
            return static_cast<int>(i);
    // A missing column is a non-fatal failure: the test goes on and the caller gets -1, which is
    // not a valid index.
    ADD_FAILURE() << "no column " << n << " in " << name;
    return -1;
}

// On failure the result has its name but tblid -1 and no columns, and the test is marked as failed
// without being stopped.
doc_table_t doc_table(const std::string &lower_name) {
    doc_table_t t;
    t.name = lower_name;
    MetadataManager *mm = MetadataManager::get();
    if (!mm) {
        ADD_FAILURE() << "no document";
        return t;
    }
    int pos = -1;
    // Widens byte by byte, which yields the right UTF-16 text only for ASCII names.
    std::u16string name(lower_name.begin(), lower_name.end());
    if (mm->lookup(MM_TABLES, name, &pos) != ST_OK) {
        ADD_FAILURE() << "no table " << lower_name;
        return t;
    }
    // lookup gives a position in the tables vector. The storage id is a separate value, taken from
    // the entry found there.
    const mm_table_t &entry = mm->tables[static_cast<std::size_t>(pos)];
    t.tblid = entry.id;
    for (const mm_column_t &c : entry.columns) {
        // A column without a class member is the object id. It has no name or type to ask for, so
        // both are supplied here.
        if (!c.member) {
            t.columns.push_back("oid");
            t.types.push_back("integer");
            continue;
        }
        bstr_holder n;
        c.member->GetName(&n.text);
        VARTYPE vt = VT_EMPTY;
        c.member->GetValueType(&vt);
        t.columns.push_back(n.str());
        // A value type without an SQL name is treated as varchar.
        t.types.push_back(mm_sql_type(vt) ? mm_sql_type(vt) : "varchar");
    }
    return t;
}

// ---------------------------------------------------------------------------------------------
// The row source

namespace {

// Node ids count up from 1000 across all tests of the process, while agg starts at 3000 and
// several plan_t builders use fixed ids from 1 to 5.
tree_kids_t kids(sql_tree_t *l = nullptr, sql_tree_t *r = nullptr) {
    static std::int16_t ids = 1000;
    return tree_kids_t{l, r, ids++};
}

} // namespace

namespace {
// Entries are held as void with a deleter of their own because state_t is private to rows_node_t.
// The deleter is written inside the constructor, where the type can be named.
std::vector<std::unique_ptr<void, void (*)(void *)>> &registry() {
    static std::vector<std::unique_ptr<void, void (*)(void *)>> kept;
    return kept;
}
} // namespace

rows_node_t::rows_node_t(std::vector<dtype_id> types, std::vector<std::vector<std::optional<std::string>>> rows,
                         int kind)
    : qtree_t(kids(), qt_base_t{}), s_(new state_t), kind_(kind) {
    // The registry becomes the owner of the state at once. The node keeps a plain pointer and must
    // not delete it.
    registry().emplace_back(s_, [](void *p) { delete static_cast<state_t *>(p); });
    s_->rows = std::move(rows);
    for (dtype_id t : types) {
        // A long value works through a raw pointer to its store, so both are put in longs to live
        // as long as the state. The constant node in cols likewise only points at the value.
        if (t == DT_LVARCHAR || t == DT_LVARBINARY) {
            auto store = std::make_shared<mem_fld_t::store_t>();
            std::shared_ptr<data_t> v;
            if (t == DT_LVARCHAR)
                v = std::make_shared<with_handle_t<lvc_t>>(store.get());
            else
                v = std::make_shared<with_handle_t<lvb_t>>(store.get());
            v->set_null();
            s_->cols.push_back(k(v.get()));
            s_->longs.push_back(store);
            s_->longs.push_back(v);
            continue;
        }
        s_->cols.push_back(k(t == DT_VARCHAR ? v_null(DT_VARCHAR, 30) : v_null(t)));
    }
}

// The owner is set to this node even when col is out of range and the result is null.
etree_t *rows_node_t::get_expr(qexpinfo_t *, int col, qtree_t *&owner) {
    owner = this;
    return col >= 0 && col < static_cast<int>(s_->cols.size()) ? s_->cols[static_cast<std::size_t>(col)] : nullptr;
}

data_t *rows_node_t::get_peval(qexpinfo_t *, int col) {
    return col >= 0 && col < static_cast<int>(s_->cols.size()) ? s_->cols[static_cast<std::size_t>(col)]->value
                                                               : nullptr;
}

// Delivers one row per call, overwriting the same value objects. A flag of 1 asks for a rewind and
// is reset to 0. With rows A and B and a flag of 1, three calls deliver A, B and then row = 0 with
// ST_OK. With a null flag the node rewinds on every call, so it delivers the first row each time.
status_t rows_node_t::execute(qexpinfo_t *, std::uint8_t &row) {
    row = 0;
    if (!flag || *flag == 1) {
        next = 0;
        if (flag)
            *flag = 0;
    }
    if (next >= s_->rows.size())
        return ST_OK;
    const auto &r = s_->rows[next++];
    for (std::size_t i = 0; i < s_->cols.size(); ++i) {
        data_t *v = s_->cols[i]->value;
        // A row shorter than the column list is filled up with NULLs; cells beyond the columns are
        // ignored.
        if (i >= r.size() || !r[i]) {
            v->set_null();
            continue;
        }
        if (v->type() == DT_VARCHAR) {
            // The length passed includes the terminating zero byte.
            EXPECT_EQ(v->host_to_data(r[i]->c_str(), HOST_TEXT, static_cast<int>(r[i]->size()) + 1), ST_OK);
        } else if (v->type() == DT_LVARCHAR || v->type() == DT_LVARBINARY) {
            EXPECT_EQ(v->set_long(r[i]->c_str(), static_cast<int>(r[i]->size()) + 1), ST_OK);
            // The value may still be marked NULL from construction or from the row before, so the
            // mark is cleared once the text is set.
            v->clear_null();
        } else {
            // Any type that is not varchar or long is given as a decimal integer. std::stoi throws
            // if the cell does not start with one.
            std::int32_t n = std::stoi(*r[i]);
            EXPECT_EQ(v->host_to_data(&n, HOST_INTEGER, 4), ST_OK);
        }
    }
    ++executes;
    row = 1;
    return ST_OK;
}

// plan_t allocates from the engine heap in its constructor, so p_ is an optional filled here: a
// plain member would be built before the base SetUp has run.
void rows_test::SetUp() {
    doc_test::SetUp();
    attach_text(R"({ "classes": [], "objects": [] })");
    p_.emplace(); // on the test's heap
}

rows_node_t *rows_test::source(std::vector<std::vector<std::optional<std::string>>> rows) {
    return new rows_node_t({DT_INTEGER, DT_VARCHAR}, std::move(rows));
}

int rows_test::temp_tables() { return manager_->sm_temp_store()->count(); }

// The texts are taken right after each execute because a node may reuse its value objects for the
// next row. A row of 1 and a followed by a status 5 gives "1|a" and "status 5". Reaching limit
// ends the list without a mark, so a result of exactly limit rows may be cut short.
std::vector<std::string> node_rows(qtree_t *n, qexpinfo_t *qe, int limit) {
    std::vector<std::string> out;
    for (int guard = 0; guard < limit; ++guard) {
        std::uint8_t row = 0;
        if (status_t st = n->execute(qe, row); st != ST_OK) {
            out.push_back("status " + std::to_string(st));
            break;
        }
        if (!row)
            break;
        std::string r;
        for (int i = 0; i < n->get_nexprs(qe); ++i)
            r += (i ? "|" : "") + text_of(n->get_peval(qe, i));
        out.push_back(r);
    }
    return out;
}

// With sortcol negative the lists are left untouched, which reports no order.
void rows_node_t::get_sortlist(qexpinfo_t *, ptr_list_t *cols, ptr_list_t *dirs, ptr_list_t *, ptr_list_t *) {
    if (sortcol < 0)
        return;
    numlist_add(cols, static_cast<std::int16_t>(sortcol));
    numlist_add(dirs, sortdir);
}

// The call is counted before it is passed on, so unlocks grows even if the child fails. The
// constructor gives the node no child, so it answers ST_OK unless a test sets left.
status_t rows_node_t::scan_unlock_row() {
    ++unlocks;
    return left ? lq()->scan_unlock_row() : status_t(ST_OK);
}

status_t rows_node_t::scan_demote_rowlock(int mode) {
    ++demotes;
    return left ? lq()->scan_demote_rowlock(mode) : status_t(ST_OK);
}

// ---------------------------------------------------------------------------------------------
// Plans

plan_t::plan_t() {
    qe.tables = static_cast<dls_head_t *>(hm_alloc(sizeof(dls_head_t)));
    dls_init(qe.tables);
    qe.pelist = new (on_heap) sql_pexprlist(0);
}

namespace {

tblinfo_t *new_entry(qexpinfo_t &qe) {
    auto *t = static_cast<tblinfo_t *>(hm_alloc(sizeof(tblinfo_t)));
    tblinfo_init(t);
    // The number is the count before the append, so the first table is 0 and the next is 1.
    // Setting it after the append would shift the numbers by one.
    t->tblno = static_cast<std::int16_t>(dls_count(qe.tables));
    // Lets code that walks the list get from a link back to its entry.
    t->link.owner = t;
    dls_append(qe.tables, &t->link);
    return t;
}

// The elements hold expression numbers, as returned by expr, and not the trees themselves.
sql_pelist *element_list(const std::vector<int> &penums) {
    auto *list = new (on_heap) sql_pelist(0);
    for (int n : penums) {
        auto *e = static_cast<pe_item_t *>(hm_alloc(sizeof(pe_item_t)));
        e->penum = n;
        list->add(e);
    }
    return list;
}

} // namespace

int plan_t::table(const doc_table_t &t) {
    tblinfo_t *e = new_entry(qe);
    std::strcpy(e->owner, "dba");
    ddm_name_copy(e->tblname, t.name.c_str(), sizeof e->tblname);
    e->tblid = rssid_t(t.tblid);
    return e->tblno;
}

int plan_t::catalog_table(int id, const char *name) {
    tblinfo_t *e = new_entry(qe);
    std::strcpy(e->owner, "davavo");
    std::strcpy(e->tblname, name);
    e->tblid = rssid_t(id);
    return e->tblno;
}

// Temporary tables share one name and get no storage id here; the temp mark and the table number
// tell them apart.
int plan_t::temp_table() {
    tblinfo_t *e = new_entry(qe);
    std::strcpy(e->owner, "davavo");
    std::strcpy(e->tblname, "TEMP");
    e->temp = 1;
    return e->tblno;
}

// The number returned is the position in the statement's expression list, which nodes store in
// place of the tree. Adding a tree twice gives it two numbers.
int plan_t::expr(etree_t *x) {
    auto *e = static_cast<pe_entry_t *>(hm_alloc(sizeof(pe_entry_t)));
    e->expr = x;
    qe.pelist->add(e);
    return qe.pelist->count() - 1;
}

et_fldref_t *plan_t::column(int tblno, const doc_table_t &t, const std::string &name) {
    const int c = t.column(name);
    col_def_t def;
    def.name = t.columns[static_cast<std::size_t>(c)].c_str();
    def.type = t.types[static_cast<std::size_t>(c)].c_str();
    // The std::string makes this a comparison of contents; two char pointers would compare
    // addresses.
    def.width = def.type == std::string("varchar") ? 255 : 8;
    // The column id is the position in the document table, so "oid" is 0.
    def.colid = c;
    def.tblno = tblno;
    et_fldref_t *f = fref(def);
    f->value = xec_column_value(f);
    return f;
}

// With an empty expression list, the columns a and b become expressions 0 and 1, and the
// projection's element list is 0, 1. scan_node gives the test the scan under the projection, which
// is otherwise hidden by the result.
qt_project_t *plan_t::scan(int tblno, const doc_table_t &t, const std::vector<std::string> &cols, idxinfo_t *idx,
                           qt_tbl_t **scan_node) {
    auto *s = new qt_tbl_t(tree_kids_t{nullptr, nullptr, 1}, qt_base_t{}, tblno);
    if (idx) {
        s->iscan = 1;
        s->idx = idx;
    }
    if (scan_node)
        *scan_node = s;
    std::vector<int> penums;
    for (const std::string &c : cols)
        penums.push_back(expr(column(tblno, t, c)));
    return new qt_project_t(tree_kids_t{s, nullptr, 2}, qt_base_t{nullptr, element_list(penums), nullptr},
                            qt_project_attr_t{});
}

et_pexpr_t *plan_t::ref(int i) { return pex(i); }

qt_restrict_t *plan_t::where(qtree_t *child, etree_t *pred) {
    return new qt_restrict_t(tree_kids_t{child, nullptr, 3}, qt_base_t{}, expr(pred));
}

// Works on a copy of attr. A non-empty grp replaces its grouping list, while an empty one leaves
// whatever attr holds. aggr is switched on when an entry of exprs answers is_aggr and is never
// switched off, so a caller can also set it.
qt_project_t *plan_t::project(qtree_t *child, const std::vector<etree_t *> &exprs, const qt_project_attr_t &attr,
                              const std::vector<etree_t *> &grp) {
    std::vector<int> penums, keys;
    for (etree_t *x : exprs)
        penums.push_back(expr(x));
    for (etree_t *x : grp)
        keys.push_back(expr(x));
    qt_project_attr_t a = attr;
    if (!grp.empty())
        a.grplist = element_list(keys);
    for (etree_t *x : exprs)
        if (x->is_aggr())
            a.aggr = 1;
    return new qt_project_t(tree_kids_t{child, nullptr, 4}, qt_base_t{nullptr, element_list(penums), nullptr}, a);
}

// Passes the child's columns through by reference and registers a temporary table for the sort.
// Keys are stored by position: the pair (1, true) becomes num 1 with desc 1, in the order given.
qt_sort_t *plan_t::sort(qtree_t *child, int n, const std::vector<std::pair<int, bool>> &keys) {
    std::vector<int> penums;
    for (int i = 0; i < n; ++i)
        penums.push_back(expr(pex(i)));
    qt_sort_attr_t a;
    a.ttblno = temp_table();
    a.sortlist = new (on_heap) sql_selist(0);
    for (auto [pos, desc] : keys) {
        auto *e = static_cast<se_item_t *>(hm_alloc(sizeof(se_item_t)));
        e->bynum = 1;
        e->num = pos;
        e->desc = desc ? 1 : 0;
        a.sortlist->add(e);
    }
    return new qt_sort_t(tree_kids_t{child, nullptr, 5}, qt_base_t{nullptr, element_list(penums), nullptr}, a);
}

qt_project_t *plan_t::all(qtree_t *child, int n, const qt_project_attr_t &attr) {
    std::vector<etree_t *> exprs;
    for (int i = 0; i < n; ++i)
        exprs.push_back(pex(i));
    return project(child, exprs, attr);
}

qt_join_t *plan_t::join(qtree_t *l, qtree_t *r, const join_spec_t &spec) {
    qt_join_rec_t rec;
    rec.jtype = spec.jtype;
    rec.outer = spec.outer;
    rec.outer_condn = spec.outer_condn;
    // Links the key references through next and registers just the first, so a key of several
    // columns takes one expression number. Keys 0 and 1 give pex(0) with pex(1) as its next; no
    // keys give -1. For a left input of two columns, the right input's first column is 2.
    auto key_chain = [&](const std::vector<int> &cols) {
        etree_t *first = nullptr, *last = nullptr;
        for (int c : cols) {
            etree_t *x = pex(c);
            (last ? last->next : first) = x;
            last = x;
        }
        return first ? expr(first) : -1;
    };
    rec.lkey_penum = key_chain(spec.lkeys);
    rec.rkey_penum = key_chain(spec.rkeys);
    // Unlike the keys, the predicates are numbered one by one and are not chained.
    if (!spec.preds.empty()) {
        std::vector<int> penums;
        for (etree_t *p : spec.preds)
            penums.push_back(expr(p));
        rec.jpreds = element_list(penums);
    }
    auto *j = new qt_join_t(kids(l, r), qt_base_t{}, rec);
    j->method = spec.method;
    j->lhs_sorted = spec.lsorted, j->rhs_sorted = spec.rsorted;
    j->lhs_desc = j->rhs_desc = spec.desc;
    j->lhs_distinct = spec.ldistinct, j->rhs_distinct = spec.rdistinct;
    return j;
}

// Two sets of expressions are built: targets read the child's columns, refs read the same columns
// back from the temporary table. The child must have value objects before it is executed, because
// the column types are taken from them.
qt_didx_t *plan_t::didx(qtree_t *child, int n, const std::vector<int> &keys, int op) {
    const int ttblno = temp_table();
    std::vector<int> targets;
    for (int i = 0; i < n; ++i)
        targets.push_back(expr(pex(i)));
    // Maps a child position to its column in the temporary table, which depends on the keys and
    // need not be the same position.
    const std::vector<int> fields = xec_ttbl_fields(keys, n);
    std::vector<int> refs;
    for (int i = 0; i < n; ++i) {
        const data_t *v = child->get_peval(&qe, i);
        EXPECT_NE(v, nullptr) << "column " << i;
        char type[DDM_NAME] = "integer";
        if (v)
            data_get_typename(v->type(), type, sizeof type);
        col_def_t def;
        // The columns share a name; the column id and table number are what tell them apart.
        def.name = "c";
        def.type = type;
        def.colid = fields[static_cast<std::size_t>(i)];
        def.tblno = ttblno;
        refs.push_back(expr(fref(def)));
    }
    auto *keylist = new (on_heap) sql_keylist(0);
    for (int p : keys) {
        auto *e = static_cast<ke_item_t *>(hm_alloc(sizeof(ke_item_t)));
        e->bypos = 1;
        e->pos = static_cast<std::int16_t>(p);
        e->order = 0;
        keylist->add(e);
    }
    auto *d = new qt_didx_t(kids(child), qt_base_t{nullptr, element_list(targets), nullptr}, ttblno, keylist,
                            element_list(refs), nullptr);
    // Op 0 selects kind 'H' and any other comparison 'B'. The kind is set before the descriptor is
    // made, since xec_didx_desc is handed the node itself.
    d->idxkind = op == 0 ? 'H' : 'B';
    d->didx = xec_didx_desc(*d);
    // One empty constant per key, chained through next like join keys. They form the right side of
    // a single comparison whose left side is null, so two keys still make one key predicate.
    etree_t *probes = nullptr, *last = nullptr;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        etree_t *c = new et_const_t(kids(), et_value_t{}, et_const_rec_t{nullptr, 0});
        (last ? last->next : probes) = c;
        last = c;
    }
    const int keypred = expr(rel(op, nullptr, probes));
    ptr_list_t *cols = numlist_new();
    for (int p : keys)
        numlist_add(cols, static_cast<std::int16_t>(p));
    // The same descriptor goes through both calls, chkmcidx first and setmcidx after it.
    auto *desc = new (on_heap) idxinfo_t(on_heap);
    std::uint8_t descending = 0, unique = 0, noorder = 0;
    int dtype = 0, width = 0;
    EXPECT_TRUE(d->chkmcidx(&qe, cols, descending, unique, noorder, dtype, width, desc));
    qtree_t *node = nullptr;
    d->setmcidx(&qe, cols, keypred, desc, static_cast<int>(keys.size()), node);
    // setmcidx returns the node to use through its last argument; here it has to be the dynamic
    // index itself.
    EXPECT_EQ(node, d);
    return d;
}

sql_select_t *plan_t::select(qtree_t *root) {
    // The root goes in before the statement is built, because the constructor receives the
    // expression context and not the tree.
    qe.root = root;
    return new sql_select_t("dba", qe);
}

et_fnop_t *agg(int fn, etree_t *arg, bool distinct) {
    et_fnop_attr_t a;
    a.fn = fn;
    a.distinct = distinct ? 1 : 0;
    // Counts up across the process, as the ids in kids do.
    static std::int16_t ids = 3000;
    return new et_fnop_t(tree_kids_t{arg, nullptr, ids++}, et_value_t{}, a);
}

// ---------------------------------------------------------------------------------------------
// Running a select

namespace {

// Decided by exclusion, so date, time and timestamp types count as numeric here too. Callers have
// to ask date_host first.
bool numeric_host(int host) {
    return host != HOST_TEXT && host != HOST_BINARY && host != HOST_LVARCHAR && host != HOST_LVARBINARY;
}
// Dates, times and timestamps are fetched in their text forms.
bool date_host(int host) { return host == HOST_DATE || host == HOST_TIME || host == HOST_TIMESTAMP; }
constexpr int DATE_TEXT = 32;

} // namespace

fetched_t run_select(sql_select_t *s, SQLCA &ca, SQLDA *params, const char *user) {
    fetched_t out;
    // Records the status on each use, so out.status is the latest one when the function returns
    // early.
    auto failed = [&](status_t st) {
        out.status = st;
        return st != ST_OK;
    };
    status_t st = ST_OK;
    qre_uid_t id{};
    s->init(st, &id, &ca);
    if (failed(st))
        return out;
    s->set_params(st, 0, params, &ca);
    if (failed(st))
        return out;
    s->alloc(st, &ca);
    if (failed(st))
        return out;
    s->xec_getlocks(st, &ca);
    if (failed(st))
        return out;
    s->xec_init_rsshdls(st);
    if (failed(st))
        return out;
    SQLDA *area = sqlda_alloc(20, SQLDA_NAME_SLOT);
    s->describe(st, area, &ca);
    // A negative count means the area was too small and gives the size needed: -25 leads to a new
    // area of 25 entries and a second describe.
    if (st == ST_OK && area->n_used < 0) {
        const int n = -area->n_used;
        sqlda_free(area);
        area = sqlda_alloc(n, SQLDA_NAME_SLOT);
        s->describe(st, area, &ca);
    }
    if (failed(st)) {
        sqlda_free(area);
        return out;
    }
    const int n = area->n_used;
    // The area keeps pointers into these vectors, so they get their full size here and must not
    // grow while rows are fetched.
    std::vector<std::vector<char>> buffers(static_cast<std::size_t>(n));
    std::vector<std::int16_t> inds(static_cast<std::size_t>(n));
    std::vector<std::int16_t *> indp(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        out.names.push_back(area->names[i]);
        // Tested before numeric_host, which would otherwise claim dates and have them fetched as
        // doubles.
        if (date_host(area->type[i])) {
            area->type[i] = HOST_TEXT;
            area->len[i] = DATE_TEXT;
        } else if (numeric_host(area->type[i])) {
            area->type[i] = HOST_FLOAT;
            area->len[i] = 8;
        } else {
            area->type[i] = HOST_TEXT;
            // One more byte for the terminating zero: a described length of 10 becomes 11, and the
            // buffer below gets 19 bytes with its 8 spare ones.
            area->len[i] = static_cast<std::int16_t>(area->len[i] + 1);
        }
        buffers[static_cast<std::size_t>(i)].assign(static_cast<std::size_t>(area->len[i]) + 8, 0);
        area->data[i] = buffers[static_cast<std::size_t>(i)].data();
        indp[static_cast<std::size_t>(i)] = &inds[static_cast<std::size_t>(i)];
        area->ind[i] = indp[static_cast<std::size_t>(i)];
    }
    area->n_alloc = static_cast<std::int16_t>(n);
    for (;;) {
        // The end of the rows arrives in sqlcode while st stays ST_OK, so the code is reset before
        // each execute to keep an old value from being read as the end.
        ca.sqlcode = 0;
        s->execute(st, user, &ca);
        if (st != ST_OK) {
            out.status = st;
            break;
        }
        if (ca.sqlcode == ST_NODATA)
            break;
        s->getvals(st, area, 0, &ca);
        if (failed(st))
            break;
        out_row_t row;
        for (int i = 0; i < n; ++i) {
            // A negative indicator means NULL. It is tested before the data because the buffers
            // are reused and may still hold the previous row's value.
            if (inds[static_cast<std::size_t>(i)] < 0)
                row.push_back(out_cell_t{});
            else if (area->type[i] == HOST_FLOAT) {
                double d = 0;
                // The buffer is an array of char, so the double is copied out instead of being
                // read through a cast pointer.
                std::memcpy(&d, area->data[i], sizeof d);
                row.push_back(out_cell_t::of(d));
            } else {
                // The text is read up to its first zero byte.
                row.push_back(out_cell_t::of(std::string(static_cast<const char *>(area->data[i]))));
            }
        }
        out.rows.push_back(std::move(row));
    }
    sqlda_free(area);
    // Errors inside the fetch loop also come through here, with the rows read so far kept. The
    // clean-up has its own status, which is reported only if nothing failed earlier, so the first
    // failure is not hidden.
    status_t cleared = ST_OK;
    s->xec_clear_rsshdls(cleared);
    s->free(cleared, &ca);
    if (out.status == ST_OK)
        out.status = cleared;
    return out;
}
