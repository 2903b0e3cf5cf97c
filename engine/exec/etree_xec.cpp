// Run-time defaults of the expression interface that the executor gives every node class.
//
//   etree_t::xec_describe_param   describes the parameter markers of a two-operand node from
//                                 the type of their neighbouring operand
//   xec_execute_chain             evaluates an operand list
#include "engine/exec/expr.h"
#include "engine/front/model/etree.h"

// A marker takes the type of the operand it meets: the left operand's when it has one, else
// the right's; with neither, each side describes its own markers from their neighbours.
status_t etree_t::xec_describe_param(qexpinfo_t *ctx, SQLDA *out, qtree_t *node, fldinfo_t *rec) {
    if (!left || !right)
        return ST_OK;
    if (xec_filled(le()->get_describe_info(ctx, node, rec), rec))
        return re()->xec_describe_param(ctx, out, node, rec);
    if (xec_filled(re()->get_describe_info(ctx, node, rec), rec))
        return le()->xec_describe_param(ctx, out, node, rec);
    re()->xec_describe_param(ctx, out, node, rec);
    rec->width = -1;
    return le()->xec_describe_param(ctx, out, node, rec);
}

status_t xec_execute_chain(qexpinfo_t *ctx, etree_t *first) {
    for (etree_t *x = first; x; x = x->next) {
        int truth = TV_TRUE;
        if (status_t st = x->execute(ctx, truth); st != ST_OK)
            return st;
    }
    return ST_OK;
}
