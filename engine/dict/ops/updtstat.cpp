// UPDATE STATISTICS: the statement's execution over the statistics of one table or of all.
#include "engine/dict/ddm.h"
#include "engine/dict/stat.h"
#include "engine/front/model/cmd_ddl.h"

// Only a statement of the application's own runs it: nested inside the engine's own work it
// does nothing. The table's segment id comes from its descriptor (the statement keeps only the
// table id); a synonym's statement names its target in the third and fourth names.
void sql_updtstat_t::execute(status_t &st, const char *, SQLCA *ca) {
    st = ST_OK;
    if (ssm_internal_depth != 0)
        return;
    ++ssm_internal_depth;
    if (form == 0) {
        stat_updt_all(st);
    } else {
        const bool synonym = v == 2;
        tblinfo_t t;
        tblinfo_init(&t);
        ddm_name_copy(t.tblname, synonym ? names[2] : names[0], DDM_NAME);
        ddm_name_copy(t.owner, synonym ? names[3] : names[1], DDM_NAME);
        ddm_get_tblid(st, t.owner, &t, 0);
        if (st == ST_OK)
            stat_updt_tbl(st, t.segid, t.tblid.value());
        tblinfo_free(&t);
    }
    --ssm_internal_depth;
    if (ca)
        ca->sqlcode = st;
    if (st == ST_OK)
        stat_inval_cache();
}
