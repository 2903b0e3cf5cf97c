// Expression builders and expression validation: every node the grammar asks for, typed with
// its value object by the validate member of its class; the GROUP BY checks of select lists.
#include "engine/front/model/ftrace.h"
#include "engine/front/model/nodekind.h"
#include "engine/front/parser/grammar/psr_rec.h"
#include "engine/front/parser/psr.h"
#include "engine/front/parser/psr_types.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/numtext.h"
#include "engine/runtime/values/binary.h"
#include "engine/runtime/values/char.h"
#include "engine/runtime/values/dtvalue.h"
#include "engine/runtime/values/float.h"
#include "engine/runtime/values/integer.h"
#include "engine/runtime/values/number.h"

#include <cstring>

namespace {

// Builds the nodes of an expression tree and gives them result types. A builder collects the
// operands and a fresh node number, constructs the node and, for most kinds, has finish validate
// it without recursion, because operands are built before the node above them. The validate
// members derive a node's value object from the value objects of its operands; an operand that has
// no value yet leaves the node untyped without raising an error. Callers can validate again with
// recursion once columns are resolved, and the old value object is then replaced. The select-list
// checks at the end read the select list of the current query block.
tree_kids_t kids(sql_tree_t *l = nullptr, sql_tree_t *r = nullptr) { return tree_kids_t{l, r, psr_take_nodeid()}; }

// Width and scale share one integer: the scale takes the low eight bits and the width the bits
// above. packed(32, 8) is 32 * 256 + 8 = 8200.
std::int32_t packed(int len, int scale) { return (len << 8) | (scale & 0xff); }

bool is_char(dtype_id t) { return t == DT_VARCHAR || t == DT_CHAR; }

// The current query block's number.
int cur_blkno() { return psr_cur_env ? psr_cur_blk().blkno : 0; }

// Reports the code through Psr_err and also stores it in st, so a caller can fail and return in
// one expression.
status_t fail(status_t &st, status_t code) {
    Psr_err(code);
    return st = code;
}

// Validates a node just built, without recursion; hands it out unless validation failed.
void finish(status_t &st, etree_t *node, std::uint8_t validate, etree_t *&out) {
    // The output is cleared first, so a caller that gets an error status also gets a null node.
    out = nullptr;
    if (!node) {
        st = ST_NOMEM;
        return;
    }
    st = ST_OK;
    if (validate) {
        // The completeness answer is dropped here: a node with an operand still untyped is handed
        // out like a finished one, and a later recursive pass can type it.
        std::uint8_t complete = 0;
        node->validate(st, 0, cur_blkno(), complete);
        if (st != ST_OK)
            return;
    }
    out = node;
}

// Validates one child with recursion; false (and complete 0) on failure or when incomplete.
bool child_ok(status_t &st, etree_t *child, int block, std::uint8_t &complete) {
    // A missing child passes, which lets unary nodes, leaves and the end of an operand chain go
    // through the same check.
    if (!child)
        return true;
    std::uint8_t c = 0;
    child->validate(st, 1, block, c);
    // An incomplete child stops the walk although st may still be ST_OK, so callers must look at
    // the returned bool and not just at the status.
    if (st != ST_OK || !c) {
        complete = 0;
        return false;
    }
    return true;
}

// The children and the next operand, each with recursion.
bool children_ok(etree_t *node, status_t &st, int block, std::uint8_t &complete) {
    st = ST_OK;
    // The && matters: the validate members here reset st to ST_OK on entry, so going on after a
    // failed child would wipe out its error.
    return child_ok(st, node->le(), block, complete) && child_ok(st, node->re(), block, complete) &&
           child_ok(st, node->next, block, complete);
}

// Gives null, after a trace, when no object can be made; st is not touched, so callers that go on
// to use the result test it first.
data_t *new_value(dtype_id type, int len, int scale, const char *tag) {
    data_t *v = data_get_obj(type, packed(len, scale), 0);
    if (!v)
        err_trace(MOD_PSR, tag, "No mem !");
    return v;
}

// The scale written in a CAST to numeric(p,s), carried in the first argument's text.
int cast_scale(const sfn_entry_t *fn, etree_t *first) {
    // The argument text has the form "p,s": "10,2" gives 2, while "10" has no comma and gives -1,
    // meaning that no scale was named. Other functions and first arguments that are not constants
    // give -1 too.
    if (!fn || std::strcmp(fn->name, "convert") != 0 || !first || first->psr_nodetype() != ET_CONST)
        return -1;
    const char *text = static_cast<et_const_t *>(first)->text;
    const char *comma = text ? std::strchr(text, ',') : nullptr;
    return comma ? str_to_int(comma + 1) : -1;
}

// Turns literal text into a value object according to the literal's type code. A code without a
// case gives null and leaves st alone, so the constant is then built without a value.
data_t *const_value(const char *text, int type, status_t &st) {
    switch (type) {
    case 0: return data_new<char_t>(2, text);
    case 1: return data_new<fchar_t>(2, text);
    case 2: return data_new<varbinary_t>(2, text, static_cast<int>(std::strlen(text)));
    // The integer constructor receives st, so a conversion problem can reach the caller of
    // psr_get_const through it.
    case 6: return data_new<integer_t>(2, text, &st);
    case 7: return data_new<real_t>(2, text);
    case 9: {
        // The scanner hands over only well-formed numbers: one the packed decimal cannot hold
        // is out of its range.
        data_t *number = data_new<number_t>(2, text);
        if (number && number->is_null())
            st = ST_OVERFLOW;
        return number;
    }
    case 11: return data_new<date_t>(2, text);
    case 12: return data_new<tim_t>(2, text);
    case 13: return data_new<timestamp_t>(2, text);
    default: return nullptr;
    }
}

// Walks the select list of the current block: each item's grouping class.
template <class Each>
status_t each_select_class(status_t &st, Each each) {
    // The callback sees one class at a time, and the first false it returns ends the walk with
    // ST_SELECT_NONGROUP. A missing list or an item whose expression number is unknown counts as
    // no objection.
    st = ST_OK;
    sql_pelist *list = psr_cur_blk().selist;
    if (!list)
        return st;
    pl_iter_t it(*list);
    while (auto *item = static_cast<pe_item_t *>(it.next())) {
        etree_t *e = psr_expr(item->penum);
        if (!e)
            continue;
        // Preset to 2, the class that both callbacks accept, so an expression that leaves it
        // untouched causes no error.
        int cls = 2;
        e->is_gexpr(st, cls);
        if (st != ST_OK)
            return st;
        if (!each(cls))
            return fail(st, ST_SELECT_NONGROUP);
    }
    return st;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Builders

void psr_get_arithop(status_t &st, etree_t *left, int op, etree_t *right, std::uint8_t validate, etree_t *&node) {
    // kids draws the node number before validation, so a node that then fails its type check has
    // still used one up.
    finish(st, new et_arithop_t(kids(left, right), et_value_t{}, op), validate, node);
}

void psr_get_fnop(status_t &st, int fn, std::uint8_t distinct, etree_t *operand, std::uint8_t validate,
                  etree_t *&node) {
    et_fnop_attr_t attr;
    attr.fn = fn;
    attr.distinct = distinct;
    finish(st, new et_fnop_t(kids(operand), et_value_t{}, attr), validate, node);
}

// The two marks are only stored in the record; validation compares the operand types and does not
// read them.
void psr_get_relop(status_t &st, etree_t *left, int op, etree_t *right, std::uint8_t validate, std::uint8_t ojmark,
                   std::uint8_t mark2, etree_t *&node) {
    et_relop_rec_t rec;
    rec.op = op;
    rec.quant = 2;
    rec.marks[RM_OJPRED] = ojmark;
    rec.marks[RM_NULLCMP] = mark2;
    finish(st, new et_relop_t(kids(left, right), et_value_t{}, rec), validate, node);
}

// Passes 0 for validate, so the operands are not checked here and the sole failure possible is
// running out of memory.
void psr_get_logop(status_t &st, etree_t *left, int op, etree_t *right, etree_t *&node) {
    finish(st, new sql_et_logop_t(kids(left, right), et_value_t{}, op), 0, node);
}

void get_sfnop(status_t &st, const char *name, etree_t *first, std::uint8_t validate, etree_t *&node) {
    node = nullptr;
    // The lookup comes before anything is built, so an unknown function name is recorded as a
    // syntax error and takes no node number.
    const sfn_entry_t *fn = sfn_lookup(name);
    if (!fn) {
        fail(st, ST_SYNTAX);
        return;
    }
    // This one class serves whatever function the lookup found, despite its name; the table entry
    // fn tells the functions apart.
    finish(st, new et_sfn_todate_t(kids(first), et_value_t{}, fn), validate, node);
}

void psr_get_const(status_t &st, const char *text, int type, etree_t *&node) {
    st = ST_OK;
    et_const_rec_t rec;
    data_t *value = nullptr;
    // A null text stands for the NULL literal: the node is marked null and carries neither text
    // nor value.
    if (!text) {
        rec.null = 1;
    } else {
        // The literal is kept as written beside its converted value, since cast_scale later reads
        // "p,s" from this text.
        std::size_t n = std::strlen(text) + 1;
        rec.text = static_cast<char *>(psr_alloc(n, 0));
        if (rec.text)
            std::memcpy(rec.text, text, n);
        value = const_value(text, type, st);
    }
    node = new et_const_t(kids(), et_value_t{value, 0}, rec);
    // A conversion error already in st is kept. The node is handed out even then, so callers have
    // to test st rather than the pointer.
    if (!node && st == ST_OK)
        st = ST_NOMEM;
}

// The node starts without a value object, so an arithmetic or comparison node above it skips its
// type check while that lasts.
void psr_get_param(status_t &st, int pno, int ino, etree_t *&node) {
    et_param_rec_t rec{static_cast<std::int16_t>(pno), static_cast<std::int16_t>(ino)};
    node = new et_param_t(kids(), et_value_t{}, rec);
    st = node ? status_t(ST_OK) : status_t(ST_NOMEM);
}

// ---------------------------------------------------------------------------------------------
// Validation

void etree_t::validate(status_t &st, std::uint8_t recurse, int block, std::uint8_t &complete) {
    // The base version has no type rule of its own: complete becomes 1 when both children and the
    // next operand are complete. A call without recursion is traced, but the children are walked
    // all the same.
    if (!recurse)
        err_trace(MOD_PSR, "etree::validate", "1");
    complete = 0;
    if (!children_ok(this, st, block, complete))
        return;
    complete = 1;
}

// Works out the result type, width and scale from the two operands' value objects. Without
// recursion it relies on the operands having been validated already.
void et_arithop_t::validate(status_t &st, std::uint8_t recurse, int block, std::uint8_t &complete) {
    st = ST_OK;
    complete = 0;
    if (recurse && !children_ok(this, st, block, complete))
        return;
    complete = 1;
    etree_t *l = le(), *r = re();
    // An operand without a value is no error: complete stays 1 and the node keeps the value it
    // had.
    if (!l || !r || !l->value || !r->value)
        return;
    const data_t *lv = l->value, *rv = r->value;
    dtype_id rt = lv->data_result_type(op, rv->type());
    // A negative type means that the operator cannot combine these two types.
    if (rt < 0) {
        complete = 0;
        fail(st, ST_INCONSISTENT);
        return;
    }
    int lmax = lv->data_max_hostsize(), rmax = rv->data_max_hostsize();
    int len, scale = 8;
    // Two character operands get room for both texts, capped at 900: widths 600 and 500 give 900,
    // not 1100. Other pairs take the wider operand plus 8, so 4 and 8 give 16.
    if (is_char(lv->type()) && is_char(rv->type())) {
        len = lmax + rmax;
        len = len > 900 ? 900 : len;
    } else {
        len = (lmax > rmax ? lmax : rmax) + 8;
    }
    if (rt == DT_NUMERIC) {
        len = 32;
        // li and ri are the digits before the decimal point. Adding numeric(10,2) and numeric(8,4)
        // gives li 8 and ri 4, hence scale 4 and 8 + 1 = 9 digits, the extra one for the carry.
        int ls = lv->scale(), rs = rv->scale();
        int li = lv->precision() - ls, ri = rv->precision() - rs;
        int digits;
        if (op == AR_ADD || op == AR_SUB) {
            scale = ls > rs ? ls : rs;
            digits = (li > ri ? li : ri) + 1;
        } else if (op == AR_MUL) {
            scale = ls + rs > 127 ? 127 : ls + rs;
            digits = li + ri;
        } else {
            scale = 8;
            digits = 0;
        }
        // With more than 32 digits in total, the fraction gives way to the integer part.
        // Multiplying numeric(30,4) by numeric(10,2) asks for scale 6 and 26 + 8 = 34 digits; the
        // scale becomes 32 - 34 = -2 and is then raised to 0.
        if (scale + digits > 32)
            scale = 32 - digits;
        if (scale < 0)
            scale = 0;
        // A NUMERIC operand without a declared precision (a literal) makes the result one too:
        // a fixed scale would round its fraction away at every assignment.
        if ((lv->type() == DT_NUMERIC && lv->precision() == 0) || (rv->type() == DT_NUMERIC && rv->precision() == 0))
            len = 0, scale = 0;
    }
    delete value;
    value = new_value(rt, len, scale, "arithop::validate");
}

// Sets the result value of an aggregate and the working values it keeps in attr, chosen by
// function code. An operand without a value leaves everything as it was.
void et_fnop_t::validate(status_t &st, std::uint8_t recurse, int block, std::uint8_t &complete) {
    st = ST_OK;
    complete = 0;
    if (recurse && !children_ok(this, st, block, complete))
        return;
    complete = 1;
    etree_t *operand = le();
    // Code 2, COUNT, is the one function that may come without an operand, as in COUNT(*).
    if (!operand && attr.fn != 2)
        err_trace(MOD_PSR, "fnop::validate", "no operand");
    if (operand && !operand->value)
        return;
    const data_t *ov = operand ? operand->value : nullptr;
    delete value;
    value = nullptr;
    switch (attr.fn) {
    case 2: // COUNT
        value = new_value(DT_INTEGER, 4, 0, "fnop::validate");
        // COUNT yields an integer, but DISTINCT also needs an object of the operand's own type, so
        // prev follows the operand and not the result.
        if (attr.distinct && ov)
            attr.prev = new_value(ov->type(), 900, 8, "fnop::validate");
        break;
    case 3: // SUM
    case 4: // AVG
    {
        dtype_id rt;
        // A missing operand is mapped to DT_NONE and ends in the default case, so the code after
        // this switch can rely on ov being set.
        switch (ov ? ov->type() : DT_NONE) {
        case DT_TINYINT:
        case DT_SMALLINT:
        case DT_INTEGER:
        case DT_NUMERIC:
        case DT_BIGINT: rt = DT_NUMERIC; break;
        case DT_MONEY: rt = DT_MONEY; break;
        case DT_REAL:
        case DT_FLOAT: rt = DT_FLOAT; break;
        default:
            complete = 0;
            fail(st, ST_INCONSISTENT);
            return;
        }
        value = new_value(rt, 32, 8, "fnop::validate");
        if (attr.distinct)
            attr.prev = new_value(ov->type(), 32, 8, "fnop::validate");
        // The accumulator's type is that of result plus operand, which need not equal either of
        // them. If there is none, the case is traced and left with st still ST_OK.
        dtype_id acc = value ? value->data_result_type(AR_ADD, ov->type()) : DT_NONE;
        if (acc < 0) {
            err_trace(MOD_PSR, "fnop::validate", "accumulator type");
            break;
        }
        attr.sum = new_value(acc, 32, 8, "fnop::validate");
        // AVG needs a row count and a quotient besides the sum; the quotient's type comes from
        // dividing the sum by an integer.
        if (attr.fn == 4) {
            attr.cnt = new_value(DT_INTEGER, 4, 0, "fnop::validate");
            dtype_id avg = attr.sum ? attr.sum->data_result_type(AR_DIV, DT_INTEGER) : DT_NONE;
            if (avg < 0)
                err_trace(MOD_PSR, "fnop::validate", "average type");
            else
                attr.quot = new_value(avg, 32, 8, "fnop::validate");
            for (data_t *v : {attr.prev, attr.sum, attr.cnt, attr.quot})
                if (v)
                    v->set_null();
        }
        break;
    }
    case 0: // MAX
    case 1: // MIN
        value = ov->data_dup(false);
        break;
    default: ERR_INVARIANT(MOD_PSR, "fnop::validate", "function code"); break;
    }
}

// Checks types and sets no value of its own. The left operand is tested against the right one and
// those chained behind it, as in an IN list, up to the end or to an operand without a value.
void et_relop_t::validate(status_t &st, std::uint8_t recurse, int block, std::uint8_t &complete) {
    st = ST_OK;
    complete = 0;
    if (recurse && !children_ok(this, st, block, complete))
        return;
    complete = 1;
    etree_t *l = le();
    if (!l || !re() || !l->value)
        return;
    for (etree_t *r = re(); r && r->value; r = r->next) {
        if (!l->value->data_can_convert(r->value->type())) {
            complete = 0;
            fail(st, ST_INCONSISTENT);
            return;
        }
    }
}

void et_sfn_todate_t::validate(status_t &st, std::uint8_t recurse, int block, std::uint8_t &complete) {
    st = ST_OK;
    complete = 0;
    if (recurse && !children_ok(this, st, block, complete))
        return;
    complete = 1;
    if (!fn)
        return;
    data_t *v = nullptr;
    // The result type can depend on the whole argument chain, so it is computed from the first
    // argument onward; a failure code is recorded unchanged.
    if (status_t rst = sfn_result_value(fn, le(), v); rst != ST_OK) {
        complete = 0;
        fail(st, rst);
        return;
    }
    if (!v)
        return; // an argument has no value yet
    // CAST to numeric(p,s) keeps the scale it names.
    int s = cast_scale(fn, le());
    // For a CAST to numeric(10,2) the value is made again with scale 2 and its precision kept. If
    // that allocation fails, the unscaled value stays in use.
    if (s >= 0 && (v->type() == DT_NUMERIC || v->type() == DT_MONEY)) {
        data_t *scaled = new_value(v->type(), v->precision(), s, "sfn_t::validate");
        if (scaled) {
            delete v;
            v = scaled;
        }
    }
    // The old value goes only once its replacement exists, so the early returns above leave the
    // node as it was.
    delete value;
    value = v;
}

// ---------------------------------------------------------------------------------------------
// Select-list checks

void psr_chk_grpproj(status_t &st) {
    // Rejects just class 0; other classes may be mixed freely.
    each_select_class(st, [](int cls) { return cls != 0; });
}

// The first class other than 2 sets the norm for the rest of the list: classes 2, 1, 1 pass, while
// 1, 0 fails with ST_SELECT_NONGROUP.
void psr_chkif_grpproj(status_t &st) {
    int fixed = -1;
    each_select_class(st, [&fixed](int cls) {
        if (cls == 2)
            return true;
        if (fixed < 0)
            fixed = cls;
        return cls == fixed;
    });
}

// One item that is more than a plain column reference is enough for true; a null or empty list
// gives false.
bool psr_chkif_exprs(sql_pelist *list) {
    if (!list)
        return false;
    pl_iter_t it(*list);
    while (auto *item = static_cast<pe_item_t *>(it.next())) {
        etree_t *e = psr_expr(item->penum);
        if (e && !e->is_col_ref())
            return true;
    }
    return false;
}

std::uint8_t psr_chkif_qs_has_exprs() { return psr_chkif_exprs(psr_cur_blk().selist) ? 1 : 0; }
