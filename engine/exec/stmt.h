// What the statements that run a query of their own share with the select statement.
//
//   xec_layout_segment        the offsets of the kept temporary tables in the transaction data
//                             segment, and its size
//   xec_query_handles         the row-id array and every table's record-store handle and row ids
//   xec_clear_query_handles   releases them
#pragma once

#include "engine/front/model/qexp.h"

// -20068 when the kept tables do not fit one segment.
status_t xec_layout_segment(qexpinfo_t &qe);
// A handle or row id that cannot be made ends it with its status.
status_t xec_query_handles(qexpinfo_t &qe);
void xec_clear_query_handles(qexpinfo_t &qe);
