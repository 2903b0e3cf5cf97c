#include "engine/opt/cost.h"

void cost_qt_t::cost_eval(status_t &st, sql_tree_t *, qexpinfo_t *, cost_qt_t *, cost_qt_t *,
                          cost_et_t *) {
    err_trace(MOD_COST, "cost_qt_t::cost_eval", "not yet implemented");
    st = ST_OK;
}

void cost_qt_t::cost_sum(status_t &st, cost_qt_t *, cost_qt_t *) {
    err_trace(MOD_COST, "cost_qt_t::cost_sum", "not yet implemented");
    st = ST_OK;
}

void cost_qt_t::cost_getcpuio(status_t &st, std::int32_t &total) {
    err_trace(MOD_COST, "cost_qt_t::cost_getcpuio", "not yet implemented");
    total = cost;
    st = ST_OK;
}

void cost_qt_t::cost_cmp(status_t &st, cost_qt_t *, std::int16_t &result) {
    err_trace(MOD_COST, "cost_qt_t::cost_cmp", "not yet implemented");
    result = 1;
    st = ST_OK;
}

// The statistics class comes with the statistics module; until then no cost record holds one.
cost_et_t::~cost_et_t() {
    if (stat)
        err_trace(MOD_COST, "cost_et_t", "statistics not released");
}

void cost_et_t::cost_eval(status_t &st, sql_tree_t *, cost_et_t *, cost_et_t *) {
    err_trace(MOD_COST, "cost_et_t::cost_eval", "not yet implemented");
    st = ST_OK;
}

void cost_et_t::cost_sum(status_t &st, cost_et_t *) {
    err_trace(MOD_COST, "cost_et_t::cost_sum", "not yet implemented");
    st = ST_OK;
}

void cost_et_t::get_expstat(status_t &st, sql_tree_t *, cost_et_t *) {
    err_trace(MOD_COST, "cost_et_t::get_expstat", "not yet implemented");
    st = ST_OK;
}

std::int32_t cost_et_t::total() const {
    err_trace(MOD_COST, "cost_et_t::total", "not yet implemented");
    return io;
}

int cost_et_t::nodekind() const { return 9; }
