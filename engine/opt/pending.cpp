// The optimizer's operations whose bodies are not built yet. The issue that builds an operation
// removes its entry from here.
//
// The node classes' own forms of the twelve rewrite phases pass the phase to the node's
// children and change nothing, so that the driver always runs all twelve over a tree that runs.
// Every other entry reports "not yet implemented" to err_trace and answers its neutral value.
#include "engine/front/cmd_ddl.h"
#include "engine/front/etree.h"
#include "engine/front/qtree.h"
#include "engine/opt/opt.h"

// ---------------------------------------------------------------------------------------------
// Walks of the phases whose base form the tree classes do not give

// ---------------------------------------------------------------------------------------------
// Phase 6: restrictions

// ---------------------------------------------------------------------------------------------
// Phase 7: joins

// ---------------------------------------------------------------------------------------------
// Phase 4: remote accesses

// ---------------------------------------------------------------------------------------------
// Phases 8, 9 and 11: sorts, aggregations, projections

// ---------------------------------------------------------------------------------------------
// Base forms of the expression interface

void etree_t::rm_subpred(idxinfo_t *, etree_t *&out) {
    err_trace(MOD_PSR, "etree::rm_subpred", "not yet implemented");
    out = this;
}

// ---------------------------------------------------------------------------------------------
// The operations of the index, sort, aggregate and remote-access choices

void et_pexpr_t::getidxflds(qexpinfo_t *, qtree_t *, sql_idxlist *&) {
    err_trace(MOD_OPT, "et_pexpr_t::getidxflds", "not yet implemented");
}

void et_relop_t::getidxflds(qexpinfo_t *, qtree_t *, sql_idxlist *&) {
    err_trace(MOD_OPT, "et_relop_t::getidxflds", "not yet implemented");
}

void et_relop_t::rm_subpred(idxinfo_t *, etree_t *&out) {
    err_trace(MOD_OPT, "et_relop_t::rm_subpred", "not yet implemented");
    out = this;
}

void sql_et_logop_t::getidxflds(qexpinfo_t *, qtree_t *, sql_idxlist *&) {
    err_trace(MOD_OPT, "sql_et_logop_t::getidxflds", "not yet implemented");
}

void sql_et_logop_t::rm_subpred(idxinfo_t *, etree_t *&out) {
    err_trace(MOD_OPT, "sql_et_logop_t::rm_subpred", "not yet implemented");
    out = this;
}


