// Expression copies and rewrites shared by the phases: get_copy of every expression class,
// subst_pexprs, and freeing a subtree.
//
// A copy is made on the current engine heap; every new node takes its id from the counter the
// caller passes, which is incremented. Each class copies its own fields, then the common part
// copies the value object, the left child, the right child and the next link. A copy that
// cannot be completed is freed, reported ("No mem !", which makes the running driver fail with
// -20001) and answered as null.
#include "engine/front/model/etree.h"
#include "engine/front/model/qtree.h"
#include "engine/opt/opt.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/data.h"

#include <cstring>

namespace {

bool dup_value(const data_t *from, data_t *&to) {
    to = nullptr;
    if (!from)
        return true;
    to = from->data_dup(false);
    return to != nullptr;
}

// The node of class T with the value object of self; null after "No mem !".
template <class T, class... A>
T *make_node(etree_t *self, int &counter, etree_t *parent, const char *tag, A &&...args) {
    data_t *value = nullptr;
    T *n = nullptr;
    if (opt_mem_ok() && dup_value(self->value, value)) {
        n = new T(tree_kids_t{nullptr, nullptr, static_cast<std::int16_t>(counter++)}, et_value_t{value, self->kind},
                  static_cast<A &&>(args)...);
        if (!n)
            delete value;
    }
    if (!n) {
        opt_nomem(tag);
        return nullptr;
    }
    n->parent = parent;
    return n;
}

// The children and the next link of self copied below n; null, with n freed, when one fails.
etree_t *copy_kids(etree_t *self, etree_t *n, int &counter, etree_t *parent) {
    if (!n)
        return nullptr;
    bool ok = true;
    if (self->left) {
        etree_t *c = self->le()->get_copy(counter, n);
        ok = c != nullptr;
        n->set_lchild(c);
    }
    if (ok && self->right) {
        etree_t *c = self->re()->get_copy(counter, n);
        ok = c != nullptr;
        n->set_rchild(c);
    }
    if (ok && self->next) {
        n->next = self->next->get_copy(counter, parent);
        ok = n->next != nullptr;
    }
    if (!ok) {
        opt_free_expr(n);
        return nullptr;
    }
    return n;
}

// The common part: the value object, then the children and the next link by their own copies.
template <class T, class... A>
etree_t *copy_node(etree_t *self, int &counter, etree_t *parent, const char *tag, A &&...args) {
    return copy_kids(self, make_node<T>(self, counter, parent, tag, static_cast<A &&>(args)...), counter, parent);
}

char *text_copy(const char *text) {
    if (!text)
        return nullptr;
    std::size_t n = std::strlen(text) + 1;
    auto *t = static_cast<char *>(hm_alloc(n));
    if (t)
        std::memcpy(t, text, n);
    return t;
}

// The counter of the current environment, or a scratch one outside the optimizer.
int &node_counter() {
    static int scratch = 0;
    return opt_env() ? opt_env()->nodecnt : scratch;
}

} // namespace

etree_t *etree_t::get_copy(int &, etree_t *) {
    err_trace(MOD_OPT, "etree::get_copy", "no copy of this class");
    return nullptr;
}

etree_t *sql_et_logop_t::get_copy(int &counter, etree_t *parent) {
    return copy_node<sql_et_logop_t>(this, counter, parent, "logop::get_copy", op);
}

etree_t *et_arithop_t::get_copy(int &counter, etree_t *parent) {
    return copy_node<et_arithop_t>(this, counter, parent, "arithop::get_copy", op);
}

etree_t *et_param_t::get_copy(int &counter, etree_t *parent) {
    return copy_node<et_param_t>(this, counter, parent, "param::get_copy", et_param_rec_t{pno, ino});
}

etree_t *et_sfn_todate_t::get_copy(int &counter, etree_t *parent) {
    return copy_node<et_sfn_todate_t>(this, counter, parent, "sfn::get_copy", fn);
}

etree_t *et_relop_t::get_copy(int &counter, etree_t *parent) {
    et_relop_rec_t rec;
    rec.op = op;
    rec.quant = quant;
    std::memcpy(rec.marks, marks, sizeof rec.marks);
    rec.joinptr = joinptr;
    rec.on_tbl = on_tbl;
    return copy_node<et_relop_t>(this, counter, parent, "relop::get_copy", rec);
}

etree_t *et_pexpr_t::get_copy(int &counter, etree_t *parent) {
    return copy_node<et_pexpr_t>(this, counter, parent, "pexpr::get_copy", et_pexpr_rec_t{penum, ref, refval});
}

etree_t *et_const_t::get_copy(int &counter, etree_t *parent) {
    char *t = text_copy(text);
    if (text && !t) {
        opt_nomem("const::get_copy");
        return nullptr;
    }
    // Once made, the node owns what it was given (text, list, values), also when a later copy fails.
    et_const_t *n = make_node<et_const_t>(this, counter, parent, "const::get_copy", et_const_rec_t{t, null});
    if (!n) {
        hm_free(t);
        return nullptr;
    }
    return copy_kids(this, n, counter, parent);
}

etree_t *et_fldref_t::get_copy(int &counter, etree_t *parent) {
    fldinfo_t *first = get_fld();
    fldinfo_t *f = nullptr;
    if (first) {
        f = static_cast<fldinfo_t *>(hm_alloc(sizeof(fldinfo_t)));
        if (!f) {
            opt_nomem("fldref::get_copy");
            return nullptr;
        }
        fldinfo_copy(f, first);
        f->block = nullptr; // the key-column block stays with the original
    }
    auto *list = f ? new (on_heap) sql_fldlist(f, 0) : new (on_heap) sql_fldlist(0);
    if (!list) {
        hm_free(f);
        opt_nomem("fldref::get_copy");
        return nullptr;
    }
    et_fldref_t *n = make_node<et_fldref_t>(this, counter, parent, "fldref::get_copy", list);
    if (!n) {
        hm_free(list);
        hm_free(f);
        return nullptr;
    }
    return copy_kids(this, n, counter, parent);
}

etree_t *et_fnop_t::get_copy(int &counter, etree_t *parent) {
    et_fnop_attr_t a = attr;
    data_t **values[] = {&a.prev, &a.sum, &a.cnt, &a.quot};
    bool ok = true;
    for (data_t **v : values)
        ok = dup_value(*v, *v) && ok;
    et_fnop_t *n = ok ? make_node<et_fnop_t>(this, counter, parent, "fnop::get_copy", a) : nullptr;
    if (!n) {
        if (!ok)
            opt_nomem("fnop::get_copy");
        for (data_t **v : values)
            delete *v;
        return nullptr;
    }
    return copy_kids(this, n, counter, parent);
}

// ---------------------------------------------------------------------------------------------
// Helpers

etree_t *opt_copy_expr(etree_t *x, etree_t *parent) {
    if (!x)
        return nullptr;
    etree_t *next = x->next;
    x->next = nullptr;
    etree_t *copy = x->get_copy(node_counter(), parent);
    x->next = next;
    return copy;
}

void opt_free_expr(etree_t *x) {
    while (x) {
        etree_t *next = x->next;
        x->next = nullptr;
        opt_free_expr(x->le());
        opt_free_expr(x->re());
        x->left = x->right = nullptr;
        delete x;
        x = next;
    }
}

// ---------------------------------------------------------------------------------------------
// subst_pexprs: bottom-up, each reference to an output column of the list becomes a copy of
// that column's expression; a replaced subtree is freed.

namespace {

void subst_member(sql_tree_t *&slot, etree_t *self, qexpinfo_t *qe, sql_pelist *out) {
    if (!slot)
        return;
    auto *old = static_cast<etree_t *>(slot);
    etree_t *repl = old;
    old->subst_pexprs(qe, out, repl);
    if (repl == old)
        return;
    old->next = nullptr; // the replacement took it over
    opt_free_expr(old);
    slot = repl;
    repl->parent = self;
}

void subst_members(etree_t *self, qexpinfo_t *qe, sql_pelist *out) {
    subst_member(self->left, self, qe, out);
    subst_member(self->right, self, qe, out);
    if (self->next) {
        etree_t *old = self->next;
        etree_t *repl = old;
        old->subst_pexprs(qe, out, repl);
        if (repl != old) {
            old->next = nullptr;
            opt_free_expr(old);
            self->next = repl;
        }
    }
}

} // namespace

void etree_t::subst_pexprs(qexpinfo_t *qe, sql_pelist *out, etree_t *&expr) {
    subst_members(this, qe, out);
    expr = this;
}

void et_pexpr_t::subst_pexprs(qexpinfo_t *qe, sql_pelist *out, etree_t *&expr) {
    subst_members(this, qe, out);
    expr = this;
    if (!out || penum < 0 || penum >= out->count())
        return;
    pe_item_t *e = out->at(penum);
    etree_t *x = e->entry ? e->entry->expr : qe ? qe->expr(e->penum) : nullptr;
    if (!x) {
        ERR_INVARIANT(MOD_OPT, "pexpr::subst_pexprs", "no expression");
        return;
    }
    etree_t *copy = opt_copy_expr(x, static_cast<etree_t *>(parent));
    if (!copy)
        return;
    copy->next = next;
    expr = copy;
}
