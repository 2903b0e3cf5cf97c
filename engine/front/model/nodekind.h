// The kind codes of tree nodes: what qtree_t::nodetype answers for a query node and
// etree_t::psr_nodetype for an expression node.
#pragma once

// Query nodes (qtree_t::nodetype).
constexpr int NODE_TBL = 0;
constexpr int NODE_REMTBL = 1;
constexpr int NODE_DIDX = 2;
constexpr int NODE_RESTRICT = 3;
constexpr int NODE_PROJECT = 4;
constexpr int NODE_JOIN = 5;
constexpr int NODE_INTER = 6;
constexpr int NODE_UNION = 7;
constexpr int NODE_MINUS = 8;
constexpr int NODE_SORT = 9;

// Expression nodes (etree_t::psr_nodetype).
constexpr int ET_LOGOP = 0;
constexpr int ET_RELOP = 1;
constexpr int ET_ARITHOP = 2;
constexpr int ET_FNOP = 3;
constexpr int ET_SFN = 4;
constexpr int ET_FLDREF = 5;
constexpr int ET_CONST = 6;
constexpr int ET_PARAM = 7;
constexpr int ET_PEXPR = 8;
