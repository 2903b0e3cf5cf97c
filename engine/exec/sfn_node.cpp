// Scalar-function call node at run time.
//
//   sfn_result_value                     the check routine over the argument values, then the
//                                        call's result value
//   et_sfn_todate_t::init                makes the result value once every argument has one
//   et_sfn_todate_t::set_params          the same after the arguments were bound
//   et_sfn_todate_t::execute             evaluates the arguments, then the function
//   et_sfn_todate_t::clr_params          releases the result when the first argument changed
//   et_sfn_todate_t::get_nullability     unknown
//   et_sfn_todate_t::describe            name(argument headings)
//   et_sfn_todate_t::xec_describe_param  markers inside function arguments: -20024
//
// The arguments are left and its list-link chain.
#include "engine/exec/expr.h"
#include "engine/exec/sfn.h"
#include "engine/exec/xec_env.h"
#include "engine/front/model/nodekind.h"

namespace {

// The argument value objects in list order. complete is false when an argument has none yet.
status_t collect(etree_t *first, data_t **argv, int &argc, bool &complete) {
    argc = 0;
    complete = true;
    for (etree_t *e = first; e; e = e->next) {
        if (argc == SFN_MAX_ARGS)
            return ST_TOO_MANY;
        if (!e->value) {
            complete = false;
            return ST_OK;
        }
        argv[argc++] = e->value;
    }
    return ST_OK;
}

// What a check routine may read of an argument: the value of a constant or of a bound marker.
// Any other node's value object holds no row yet (a new number is 0, not NULL), so the check is
// shown it as NULL, not known, and the mark is taken back afterwards.
class unknown_args_t {
  public:
    unknown_args_t(etree_t *first, data_t **argv, int argc) : argv_(argv), argc_(argc) {
        int i = 0;
        for (etree_t *e = first; e && i < argc; e = e->next, ++i) {
            const int kind = e->psr_nodetype();
            hidden_[i] = kind != ET_CONST && kind != ET_PARAM && !argv[i]->is_null();
            if (hidden_[i])
                argv[i]->set_null();
        }
    }
    ~unknown_args_t() {
        for (int i = 0; i < argc_; ++i)
            if (hidden_[i])
                argv_[i]->clear_null();
    }
    unknown_args_t(const unknown_args_t &) = delete;
    unknown_args_t &operator=(const unknown_args_t &) = delete;

  private:
    data_t **argv_;
    int argc_;
    bool hidden_[SFN_MAX_ARGS] = {};
};

} // namespace

status_t sfn_result_value(const sfn_entry_t *fn, etree_t *first, data_t *&value) {
    data_t *argv[SFN_MAX_ARGS];
    int argc = 0;
    bool complete = true;
    if (status_t st = collect(first, argv, argc, complete); st != ST_OK || !complete)
        return st;
    std::int32_t type = -1;
    std::int16_t len = -1;
    status_t cst = ST_OK;
    status_t st = ST_OK;
    {
        unknown_args_t unknown(first, argv, argc);
        st = fn->check(cst, type, len, argc, argv);
    }
    if (st != ST_OK)
        return st;
    if (type < 0 || len < 0)
        return ST_INCONSISTENT;
    int length = len;
    if (type != DT_VARCHAR && type != DT_CHAR)
        length += 8;
    value = xec_new_value(type, length, 8, "sfn_t::init");
    return ST_OK;
}

status_t et_sfn_todate_t::init(qexpinfo_t *ctx, qtree_t *node) {
    if (status_t st = etree_t::init(ctx, node); st != ST_OK)
        return st;
    if (value || !left || !fn)
        return ST_OK;
    return sfn_result_value(fn, le(), value);
}

status_t et_sfn_todate_t::set_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node, SQLDA *in,
                                     std::uint8_t &bound) {
    if (status_t st = etree_t::set_params(mode, ctx, node, in, bound); st != ST_OK)
        return st;
    if (!bound || value || !left || !fn)
        return ST_OK;
    return sfn_result_value(fn, le(), value);
}

status_t et_sfn_todate_t::execute(qexpinfo_t *ctx, int &truth) {
    if (!fn || !value) {
        err_trace(MOD_XEC, "sfn::execute", "no result value");
        return Xec_err(ST_INCONSISTENT);
    }
    data_t *argv[SFN_MAX_ARGS];
    int argc = 0;
    for (etree_t *e = le(); e; e = e->next) {
        if (argc == SFN_MAX_ARGS)
            return Xec_err(ST_TOO_MANY);
        int t = TV_UNKNOWN;
        if (status_t st = e->execute(ctx, t); st != ST_OK)
            return st;
        if (!e->value)
            return Xec_err(ST_INCONSISTENT);
        argv[argc++] = e->value;
    }
    value->set_null();
    status_t est = ST_OK;
    if (status_t st = fn->evaluate(est, value, argc, argv); st != ST_OK)
        return Xec_err(st);
    truth = TV_TRUE;
    return ST_OK;
}

bool et_sfn_todate_t::clr_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node) {
    bool changed = left && le()->clr_params(mode, ctx, node);
    if (changed)
        xec_release_value(value);
    bool rest = next && next->clr_params(mode, ctx, node);
    return changed || rest;
}

int et_sfn_todate_t::get_nullability(qexpinfo_t *, qtree_t *) { return 2; }

status_t et_sfn_todate_t::describe(char *buf, int size, qexpinfo_t *ctx, qtree_t *node) {
    xec_append(buf, size, fn ? fn->name : "");
    xec_append(buf, size, "(");
    for (etree_t *e = le(); e; e = e->next) {
        if (e != le())
            xec_append(buf, size, ",");
        if (status_t st = e->describe(buf, size, ctx, node); st != ST_OK)
            return st;
    }
    xec_append(buf, size, ")");
    return ST_OK;
}

status_t et_sfn_todate_t::xec_describe_param(qexpinfo_t *, SQLDA *, qtree_t *, fldinfo_t *) { return ST_NOTIMPL; }
