// Statement execution base: the plan-cost prologue of the data-manipulation statements' init.
//
//   sql_cmd_t::init_plan_cost   the heap's size as tree size, the plan counts into the SQLCA,
//                               the COST_LIMIT check; skipped for the engine's own statements
#include "engine/exec/xec_env.h"
#include "engine/front/model/cmd.h"
#include "engine/front/model/ftrace.h"
#include "engine/runtime/heap.h"

#include <cstring>

// At init the current heap is the one that holds the statement's compiled trees.
void sql_cmd_t::init_plan_cost(status_t &st, SQLCA *ca) {
    st = ST_OK;
    if (ssm_internal_depth > 0)
        return;
    hm_stat_t stat{};
    if (hm_hdl_t *heap = hm_get_hdl())
        hm_hdl_t_stat(heap, &stat);
    cost.set_aux(static_cast<std::int32_t>(stat.total)); // a negative size is not stored
    std::int32_t words[4];
    cost.get(words);
    if (ca)
        std::memcpy(&ca->sqlerrd[4], words, sizeof words);
    if ((st = cost.chk_cost_limit()) != ST_OK)
        st = Xec_err(st);
}
