// Catalog statements: descriptors, the four descriptor tables, and completion of their texts.
#include "engine/dict/catstmt.h"

#include "engine/dict/ddm_types.h"
#include "engine/runtime/conf.h"
#include "engine/runtime/mem.h"
#include "engine/runtime/status.h"

#include <cassert>
#include <cstring>
#include <utility>

// Adjacent string literals join, so S before a quoted table name puts the schema text directly in
// front of that name. The macro is a single letter and is therefore undefined again after the
// tables.
#define S CAT_SCHEMA

namespace {

// The name that complete() writes into the texts. The texts take their own copy of it, so it must
// be loaded before the four init functions run; a change made afterwards reaches a table only when
// that table is filled again.
char schema_name[DDM_NAME];

// The mark that complete() searches for. It is 15 characters long, shorter than the 32 that are
// written over it.
constexpr char placeholder[] = "SUP USER STRING";
// The width of the whole field that is replaced. Each placeholder in a text must therefore be
// followed by at least 17 characters that belong to the field, or the name would run over the SQL
// behind it.
constexpr std::size_t PLACEHOLDER_WIDTH = 32;

// Replaces every placeholder, left to right, by the schema name left-aligned in 32 blanks.
void complete(char *text) {
    // Holds the 32 characters of the field and a terminator; only the 32 are copied into a text.
    char name[36];
    // The blanks come first and the name is laid over them. A schema name of 5 characters gives
    // those 5 and 27 blanks, so nothing of the placeholder or of its padding is left over.
    std::memset(name, ' ', PLACEHOLDER_WIDTH);
    name[PLACEHOLDER_WIDTH] = '\0';
    // strnlen stops at 32, so a name that fills the field is copied without its terminator and
    // without trailing blanks.
    std::memcpy(name, schema_name, strnlen(schema_name, PLACEHOLDER_WIDTH));
    // The terminator is not copied, so the SQL after the field stays attached. The search goes on
    // from the field just written, which requires that the schema name does not itself contain the
    // placeholder.
    for (char *at = std::strstr(text, placeholder); at; at = std::strstr(at, placeholder))
        std::memcpy(at, name, PLACEHOLDER_WIDTH);
}

// The stored texts are literals and must not be written to, so the schema name is put into a copy
// on the engine's heap. The copy belongs to the descriptor that asked for it, and its destructor
// or the next assignment releases it.
char *completed_copy(const char *text) {
    // A descriptor made without a text keeps a null text; this is not treated as an error and
    // nothing is reported.
    if (!text)
        return nullptr;
    std::size_t n = std::strlen(text);
    // The length of the raw text is enough, because complete() replaces 32 characters by 32 and
    // never makes the text longer.
    auto *copy = static_cast<char *>(eng_new(n + 1));
    // Lack of memory is reported but does not stop the filling of the table: the descriptor gets
    // its number and id with a null text. Code that uses text has to allow for that, as
    // cat_prepexec does by formatting an empty string instead.
    if (!copy) {
        err_trace(MOD_DDM, "catstmt_t", "No mem !");
        return nullptr;
    }
    // Copies the terminator too, which the search in complete() depends on.
    std::memcpy(copy, text, n + 1);
    complete(copy);
    return copy;
}

// ---------------------------------------------------------------------------------------------
// The stored texts, in number order.

const char *const catalog_texts[CAT_LAST - CAT_FIRST + 1] = {
    /* 1001 */ "select id, segid, rssid ,tbltype,has_pcnstrs,has_fcnstrs,has_ccnstrs,has_ucnstrs, "
               "tbl_status from " S "systables where owner = :owner and tbl = :tbl",
    /* 1002 */
    "insert into " S "systables values (:id, :tbl, :creator, :owner, :ctype, :freepct, "
    ":tsid, :has_pcnstrs, :has_fcnstrs, :has_ccnstrs, :has_ucnstrs, :tbl_status, :rssid)",
    /* 1003 */
    "insert into " S "syscolumns values (:id, :col, :tbl, :owner, :ctype, :width, :scale, "
    ":nullflag, :dflt_value)",
    /* 1004 */ "select id from " S "sysusers where username = :usr",
    /* 1005 */
    "select id, coltype, width, scale, nullflag from " S "syscolumns where owner = :owner "
    "and tbl = :tbl and col = :col",
    /* 1006 */
    "select id, coltype, width, scale, nullflag, col, dflt_value from " S "syscolumns "
    "where owner = :owner and tbl = :tbl",
    /* 1007 */ "delete from " S "syscolumns where owner = :owner and tbl = :tbl",
    /* 1008 */ "delete from " S "systables where owner = :owner and tbl = :tbl",
    /* 1009 */
    "select id, tblowner, tbl from " S "sysindexes where idxowner = :owner and idxname = "
    ":idxname",
    /* 1010 */
    "insert into " S "sysindexes values (:id, :segid, :idx, :idxowner, :tbl, :tblowner, "
    ":col, :ctype, :ord, :idxcompress, :idxmethod, :seq)",
    /* 1011 */ "delete from " S "sysindexes where id = :id",
    /* 1012 */ "select id from " S "systblspaces where tsname = :tsname",
    /* 1013 */ "insert into " S "systblspaces values (-1, :tsname)",
    /* 1014 */ "update " S "systblspaces set id = :id where tsname = :tsname",
    /* 1015 */ "select id from " S "sysclusters where clname = :clname",
    /* 1016 */
    "select id from " S "syscolumns where col = :colname and owner = :owner and tbl = "
    ":tblname",
    /* 1017 */
    "update " S "syscolumns set coltype = :ctype, width = :width, scale = :scale, "
    "nullflag = :nullflag where owner = :owner and tbl = :tbl and col = :col",
    /* 1018 */ "insert into " S "sysclusters (id, clname, clowner) values (-1, :name, :owner)",
    /* 1019 */ "insert into " S "syscol values (:tbl, :col, :num, :ctype, :width, :scale, :null)",
    /* 1020 */ "delete from " S "sysclusters where clname = :clname",
    /* 1021 */ "delete from " S "syscol where tbl = :clname",
    /* 1022 */ "delete from " S "sysclustercol where clname = :clname",
    /* 1023 */ "select dba_acc, res_acc from " S "sysdbauth where grantee = :usr",
    /* 1024 */
    "update " S "sysdbauth set dba_acc = :dba_acc, res_acc = :res_acc where grantee = "
    ":usr",
    /* 1025 */
    "insert into " S "sysdbauth (dba_acc, res_acc, grantee) values (:accdba, :accres, "
    ":usr)",
    // The grantee comes last so that a grantor's search can tell its own grantee's rows from
    // the rows given to public.
    /* 1026 */
    "select grantor, ins, del, upd, sel, ndx, alt, ref, grantee from " S "systabauth "
    "where tblowner = :owner and tbl = :tbl and (grantee = 'public' or grantee = :usr)",
    /* 1027 */
    "update " S "systabauth set ins = :ins, del = :del, upd = :upd, sel = :sel, ndx = "
    ":ndx, alt = :alt, ref = :ref where tblowner = :owner and tbl = :tbl and grantee = "
    ":usr and grantor = :grantor",
    /* 1028 */
    "insert into " S "systabauth (ins, del, upd, sel, ndx, alt, ref, tblowner, tbl, "
    "grantee, grantor) values (:ins, :del, :upd, :sel, :ndx, :alt, :ref, :owner, :tbl, "
    ":usr, :grantor)",
    /* 1029 */
    "delete from " S "systabauth where tblowner = :tblowner and tbl = :tbl and grantor = "
    ":grantor and grantee = :usr",
    /* 1030 */
    "select grantor, upd, ref from " S "syscolauth where tblowner = :tblowner and tbl = "
    ":tbl and col = :col and grantee = :usr",
    /* 1031 */
    "update " S "syscolauth set upd = :upd, ref = :ref where tblowner = :tblowner and "
    "tbl = :tbl and col = :col and grantee = :usr and grantor = :grantor",
    /* 1032 */
    "insert into " S "syscolauth (upd, ref, tblowner, tbl, col, grantee, grantor) values "
    "(:upd, :ref, :owner, :tbl, :col, :usr, :grantor)",
    /* 1033 */
    "delete from " S "syscolauth where tblowner = :tblowner and tbl = :tbl and grantor = "
    ":grantor and grantee = :usr",
    /* 1034 */
    "select id, idxsegid, idxname, idxowner, colname, idxtype, idxorder, idxcompress, "
    "idxmethod, idxseq from " S "sysindexes where tblowner = :tblowner and tbl = :tbl",
    /* 1035 */ "delete from " S "sysindexes where tblowner = :tblowner and tbl = :tbl",
    /* 1036 */ "insert into " S "systsfiles values (:id, :filename, :nblocks, :fid)",
    /* 1037 */ "select filename from " S "systsfiles",
    /* 1038 */ "select filename from " S "syslogfiles",
    /* 1039 */ "insert into " S "syslogfiles (id, filename, nblocks) values (:id, :fname, :nblks)",
    /* 1040 */ "select count(*) from " S "sysindexes where tblowner = :tblowner and tbl = :tbl",
    /* 1041 */ "delete from " S "syscolauth where tblowner = :tblowner and tbl = :tbl",
    /* 1042 */ "delete from " S "systabauth where tblowner = :tblowner and tbl = :tbl",
    /* 1043 */ "insert into " S "sysdbbackup values (:tbspname, 0, 0)",
    /* 1044 */
    "update " S "sysdbsyncpt set sync_time = :sync_time, lsn = :lsn, file_no = :file_no, "
    "seq_no = :seq_no, logfilename = :logfilename",
    /* 1045 */ "select sync_time, lsn, file_no, seq_no, logfilename from " S "sysdbsyncpt",
    /* 1046 */ "select filename, nblocks from " S "systsfiles where id = :id",
    /* 1047 */
    "insert into " S "sysviews values (:vi_view, :vi_creator, :vi_user, :vi_seq, "
    ":vi_text)",
    /* 1048 */ "delete from " S "sysviews where owner = :vi_user and viewname = :vi_view",
    /* 1049 */
    "select viewtext from " S "sysviews where owner = :owner and viewname = :v order by "
    "seq",
    /* 1050 */ "select count(*) from " S "sysviews where owner = :owner and viewname = :v",
    /* 1051 */ "select max (id) from " S "systables where tbltype in ('V', 'C') ",
    /* 1052 */ "update " S "systables set tbl = :tbl1 where owner = :tblowner and tbl = :tbl2",
    /* 1053 */
    "update " S "sysviews set viewname = :tbl1 where owner = :tblowner and viewname = "
    ":tbl2",
    /* 1054 */
    "update " S "syssynonyms set sname = :tbl1 where sowner = :tblowner and sname = "
    ":tbl2",
    /* 1055 */ "update " S "syscolumns set tbl = :tbl1 where owner = :tblowner and tbl = :tbl2",
    /* 1056 */ "update " S "systabauth set tbl = :tbl1 where tblowner = :tblowner and tbl = :tbl2",
    /* 1057 */
    "insert into " S "syssynonyms values (:syn_name, :syn_owner, :syn_creator, :syn_tbl, "
    ":syn_tblowner, :syn_ispublic, :syn_remdb)",
    /* 1058 */
    "delete from " S "syssynonyms where sname = :syn_name and sowner = :syn_owner and "
    "ispublic = :syn_ispublic",
    /* 1059 */
    "select stbl, stblowner, sremdb from " S "syssynonyms where sname = :syn_name and "
    "sowner = :syn_owner and ispublic = 0",
    /* 1060 */
    "select stbl, stblowner, sremdb from " S "syssynonyms where sname = :syn_name and "
    "sowner = :syn_owner and ispublic = 1",
    /* 1061 */
    "update " S "syssynonyms set stbl = :tbl1 where stblowner = :tblowner and stbl = "
    ":tbl2",
    /* 1062 */
    "insert into " S "sysdblinks values (  :ownername, :linkname,\t:username:userindvar "
    ", :password:passwdindvar, :hoststr )",
    /* 1063 */ "delete from " S "sysdblinks where db_link = :linkname and owner = :ownername",
    /* 1064 */
    "select username, password, host from " S "sysdblinks where owner = :ownername and "
    "db_link = :db_linkname",
    /* 1065 */
    "select username, password, host from " S "sysdblinks where db_link = :dblinkname "
    "and owner = 'public'",
    /* 1066 */ "insert into " S "sys_chkcol_usage values (:owner, :tblname, :cnstrname, :colname)",
    /* 1067 */
    "insert into " S "sys_keycol_usage values (:owner, :tblname, :cnstrname, :colname, "
    ":colposition)",
    /* 1068 */
    "insert into " S "sys_ref_constrs values (:owner, :tblname, :cnstrname, :refowner, "
    ":reftblname, :refcnstrname, :delete_rl)",
    /* 1069 */
    "insert into " S "sys_chk_constrs values (:owner, :tblname, :cnstrname, :clause_seq, "
    ":clause)",
    /* 1070 */
    "insert into " S "sys_tbl_constrs values (:owner, :tblname, :cnstrname, :constrtype, "
    ":idxname)",
    /* 1071 */
    "select refowner, reftblname from " S "sys_ref_constrs where owner = :owner and "
    "tblname = :tbl",
    /* 1072 */
    "select cnstrname, colname, colposition from " S "sys_keycol_usage where owner = "
    ":owner and tblname = :reftblname and cnstrname in ( select cnstrname from " S
    "sys_tbl_constrs where owner = :owner  and tblname=:reftblname and ((:flag = 'Y' and "
    "cnstrtype = 'P' ) or (:flag = 'N' and (cnstrtype = 'P' or cnstrtype = 'U') ) ) ) "
    "order by  cnstrname, colposition",
    /* 1073 */
    "update " S "systables  set tbl_status = 'Y' where tbl in (select tblname from " S
    "sys_ref_constrs x where x.refowner = :owner and  x.reftblname = :tblname and  "
    "systables.owner = x.owner and 0 = (select count(*) from  " S "sys_ref_constrs z "
    "where x.owner = z.owner and x.tblname = z.tblname and not( z.refowner = :owner and "
    "z.reftblname = :tblname ) and  0 = (select count(*) from " S "systables where "
    "systables.owner = z.refowner and systables.tbl = z.reftblname ))) ",
    /* 1074 */ "select rowid from " S "sys_tbl_constrs where owner = :owner and tblname = :tblname",
    /* 1075 */
    "select sys_tbl_constrs.cnstrname, sys_tbl_constrs.cnstrtype, "
    "sys_keycol_usage.colname, sys_keycol_usage.colposition, sys_ref_constrs.owner, "
    "sys_ref_constrs.tblname, sys_ref_constrs.cnstrname from " S "sys_tbl_constrs,  " S "sys_ref_constrs, " S
    "sys_keycol_usage where sys_tbl_constrs.owner = :owner and "
    "sys_tbl_constrs.tblname = :tblname and sys_keycol_usage.owner = :owner and "
    "sys_keycol_usage.tblname = :tblname and sys_keycol_usage.cnstrname (+) = "
    "sys_tbl_constrs.cnstrname  and sys_ref_constrs.refowner = :owner and "
    "sys_ref_constrs.reftblname = :tblname and sys_tbl_constrs.cnstrname = "
    "sys_ref_constrs.refcnstrname order by sys_keycol_usage.cnstrname, "
    "sys_keycol_usage.colposition ",
    /* 1076 */
    "select colname, colposition from " S "sys_keycol_usage where owner = :owner and "
    "tblname = :tblname and cnstrname = :cnstrname",
    /* 1077 */
    "update " S "sys_ref_constrs set refcnstrname = :cnstrname where refowner = "
    ":refowner and reftblname = :reftblname and refcnstrname = :refcnstrname",
    /* 1078 */ "delete from " S "sys_ref_constrs where owner = :owner and tblname = :tblname",
    /* 1079 */ "delete from " S "sys_keycol_usage where owner = :owner and tblname = :tblname",
    /* 1080 */ "delete from " S "sys_tbl_constrs where owner = :owner and tblname = :tblname",
    /* 1081 */ "delete from " S "sys_chk_constrs where owner = :owner and tblname = :tblname",
    /* 1082 */ "delete from " S "sys_chkcol_usage where owner = :owner and tblname = :tblname",
    /* 1083 */
    "delete from " S "sys_keycol_usage where cnstrname in  (select refcnstrname from " S
    "sys_ref_constrs where refowner = sys_keycol_usage.owner and reftblname = "
    "sys_keycol_usage.tblname and owner = :owner and tblname = :tblname )",
    /* 1084 */
    "delete from " S "sys_tbl_constrs where cnstrname in  (select refcnstrname from " S
    "sys_ref_constrs where refowner = sys_tbl_constrs.owner and reftblname = "
    "sys_tbl_constrs.tblname and owner = :owner and tblname = :tblname )",
    /* 1085 */
    "select 1 from " S "sys_ref_constrs where refowner = :owner and reftblname = "
    ":tblname",
    /* 1086 */
    "select cnstrname, chkclause from " S "sys_chk_constrs where owner = :owner and "
    "tblname = :tblname order by cnstrname, chkseq",
    /* 1087 */
    "select sys_chk_constrs.cnstrname, sys_chk_constrs.chkclause from " S "sys_chk_constrs, " S
    "sys_chkcol_usage where sys_chk_constrs.owner = "
    "sys_chkcol_usage.owner and sys_chk_constrs.tblname = sys_chkcol_usage.tblname and "
    "sys_chk_constrs.cnstrname = sys_chkcol_usage.cnstrname and sys_chkcol_usage.owner = "
    ":owner and sys_chkcol_usage.tblname = :tbl and  sys_chkcol_usage.colname = :colname "
    "order by 1, chkseq ",
    /* 1088 */
    "select x.cnstrname, x.colname, x.colposition, y.owner, y.tblname, y.cnstrname, "
    "y.colname, y.colposition  from " S "sys_keycol_usage x, " S "sys_keycol_usage y,  " S
    "sys_ref_constrs where x.owner = :owner and  x.tblname = :tblname and x.cnstrname = "
    "sys_ref_constrs.cnstrname and y.owner = sys_ref_constrs.refowner and y.tblname = "
    "sys_ref_constrs.reftblname and y.cnstrname = sys_ref_constrs.refcnstrname and "
    "x.colposition = y.colposition and  sys_ref_constrs.owner = :owner and "
    "sys_ref_constrs.tblname = :tblname order by x.cnstrname, x.colposition ",
    /* 1089 */
    "select x.cnstrname, x.colname, x.colposition, y.owner, y.tblname, y.cnstrname, "
    "y.colname, y.colposition from " S "sys_keycol_usage x, " S "sys_keycol_usage y,  " S
    "sys_ref_constrs  where x.owner = :owner and  x.tblname = :tblname and x.cnstrname = "
    "sys_ref_constrs.cnstrname and y.owner = sys_ref_constrs.refowner and y.tblname = "
    "sys_ref_constrs.reftblname and y.cnstrname = sys_ref_constrs.refcnstrname and "
    "x.colposition = y.colposition and  sys_ref_constrs.owner = :owner and "
    "sys_ref_constrs.tblname = :tblname   and x.cnstrname in (select cnstrname from " S
    "sys_keycol_usage  where owner = :owner and tblname = :tblname and colname = "
    ":colname ) order by x.cnstrname, x.colposition ",
    /* 1090 */
    "select x.cnstrname, x.colname, x.colposition, y.owner, y.tblname,  y.cnstrname, "
    "y.colname, y.colposition  from " S "sys_keycol_usage x,  " S "sys_keycol_usage y,  " S
    "sys_ref_constrs   where x.owner = :owner and   x.tblname = :tblname and  "
    "x.cnstrname = sys_ref_constrs.refcnstrname and  y.owner = sys_ref_constrs.owner and  "
    "y.tblname = sys_ref_constrs.tblname and  y.cnstrname = sys_ref_constrs.cnstrname and  "
    "x.colposition = y.colposition and   sys_ref_constrs.refowner = :owner and  "
    "sys_ref_constrs.reftblname = :tblname and x.cnstrname in  (select cnstrname from " S
    "sys_keycol_usage  where  owner = :owner and  tblname = :tblname and  colname = "
    ":colname )  order by y.owner, y.tblname, y.cnstrname, y.colposition ",
    /* 1091 */
    "select x.cnstrname, x.colname, x.colposition, y.owner, y.tblname,  y.cnstrname, "
    "y.colname, y.colposition  from " S "sys_keycol_usage x,  " S "sys_keycol_usage y,  " S
    "sys_ref_constrs   where x.owner = :owner and   x.tblname = :tblname and  "
    "x.cnstrname = sys_ref_constrs.refcnstrname and  y.owner = sys_ref_constrs.owner and "
    "y.tblname = sys_ref_constrs.tblname and y.cnstrname = sys_ref_constrs.cnstrname and "
    "x.colposition = y.colposition and sys_ref_constrs.refowner = :owner and "
    "sys_ref_constrs.reftblname = :tblname order by y.owner, y.tblname, y.cnstrname, "
    "y.colposition ",
    /* 1092 */
    "select cnstrtype, idxname from " S "sys_tbl_constrs where owner = :owner and "
    "tblname = :tblname and cnstrname = :cnstrname",
    /* 1093 */
    "delete from " S "sys_ref_constrs where owner = :owner and tblname = :tblname and "
    "cnstrname = :cnstrname",
    /* 1094 */
    "delete from " S "sys_keycol_usage where owner = :owner and tblname = :tblname and "
    "cnstrname = :cnstrname",
    /* 1095 */
    "delete from " S "sys_tbl_constrs where owner = :owner and tblname = :tblname and "
    "cnstrname = :cnstrname",
    /* 1096 */
    "delete from " S "sys_chk_constrs where owner = :owner and tblname = :tblname and "
    "cnstrname = :cnstrname",
    /* 1097 */
    "delete from " S "sys_chkcol_usage where owner = :owner and tblname = :tblname and "
    "cnstrname = :cnstrname",
    /* 1098 */
    "select 1 from " S "sys_ref_constrs where refowner = :owner and reftblname = "
    ":tblname and refcnstrname = :cnstrname",
    /* 1099 */
    "select 1 from " S "sys_tbl_constrs where idxname = :idxname and tblname in (select "
    "tbl from " S "sysindexes where idxowner = :owner and idxname = :idxname ) ",
    /* 1100 */
    "select idxname from " S "sys_tbl_constrs where owner = :owner and tblname = "
    ":tblname and cnstrname = :cnstrname",
    /* 1101 */ "update " S "systables set has_pcnstrs = :flag where owner = :owner and tbl = :tbl ",
    /* 1102 */
    "update " S "systables set has_ucnstrs = :flag where owner = :owner and tbl = :tbl "
    "and 0 = (select count (*) from " S "sys_tbl_constrs where owner = :owner and tblname "
    "= :tbl and cnstrtype = 'U' ) ",
    /* 1103 */
    "update " S "systables set has_fcnstrs = :flag where owner = :owner and tbl = :tbl "
    "and 0 = (select count (*) from " S "sys_tbl_constrs where owner = :owner and tblname "
    "= :tbl and cnstrtype = 'F' )",
    /* 1104 */
    "update " S "systables set has_ccnstrs = :flag where owner = :owner and tbl = :tbl "
    "and 0 = (select count (*) from " S "sys_chk_constrs where owner = :owner and tblname "
    "= :tbl )",
    /* 1105 */
    "update " S "syscolauth set ref = :ref where tblowner = :tblowner and tbl = :tbl and "
    "grantee = :usr and grantor = :grantor",
    /* 1106 */
    "update " S "syscolauth set ref = :ref where tblowner = :tblowner and tbl = :tbl and "
    "col = :col and grantee = :usr and grantor = :grantor",
    /* 1107 */
    "update " S "syscolauth set upd = :upd where tblowner = :tblowner and tbl = :tbl and "
    "grantee = :usr and grantor = :grantor",
    /* 1108 */
    "update " S "syscolauth set upd = :upd where tblowner = :tblowner and tbl = :tbl and "
    "col = :col and grantee = :usr and grantor = :grantor",
    /* 1109 */
    "delete from " S "syscolauth where tblowner = :tblowner and tbl = :tbl and grantor = "
    ":grantor and grantee = :usr and upd = ' ' and ref = ' '",
    /* 1110 */ "delete from " S "syssynonyms where stblowner = :owner and stbl = :tbl",
    /* 1111 */ "select procname, procowner from sysprocedures where procname = :procname",
    /* 1112 */
    "select procname, argname, argtype, datatype, argprecision, arglength, scale, "
    "nullable, radix from " S "sysprocolumns where procname = :procname order by "
    "argposition",
    /* 1113 */
    "call sqlproc (:qualifier, :qualifierlen, :owner, \t:ownerlen, :procname, "
    ":procnamelen)",
    /* 1114 */
    "call sqlprocedurecols (:qualifier, :qualifierlen, :owner, \t:ownerlen, :procname, "
    ":procnamelen, :colname, :colnamelen)",
    /* 1115 */ "select rssid  from " S "systables  \t where id = :tblid",
};

// These texts are printf formats for cat_prepexec, and the arguments must be strings in the order
// of the %s marks. They carry no schema of their own, so the caller supplies the owner as well as
// the table. The numbers repeat those of the stored texts above; the table that is asked, and the
// kind character in the id, tell the two apart.
const char *const catalog_templates[CAT_TMPL_LAST - CAT_FIRST + 1] = {
    /* 1001 */ "insert into %s.%s %s",
    /* 1002 */ "create %s index %s on %s.%s (%s) ",
    /* 1003 */ "drop index %s on %s.%s ",
};

// One query for twelve tables that differ only in name, so all of them deliver the same ten
// columns in the same order and take the table id before the column id. The argument has to be a
// string literal, because it is joined to the text around it. Rows whose val10 is NULL are left
// out.
#define HIST(table)                                                                                                    \
    "select val1, val2, val3, val4, val5, val6, val7, val8, val9, val10 from " S table                                 \
    " where tblid = :tblid and colid = :colid and val10 is not null"

// The place in the list decides the number, so a text left out in the middle would shift all those
// after it. Parameters and results are passed without names, so reordering markers or selected
// columns changes what a caller must add to its cat_vars_t. The inserts without a column list also
// depend on the column order of the catalog tables. 2005 and 2015 differ only in idxseq = 0, which
// limits the answer to the index columns with sequence 0. 2011 finds the columns of a table that
// occur in its indexes and takes table and owner twice.
const char *const statistics_texts[STAT_LAST - STAT_FIRST + 1] = {
    /* 2001 */ "select tbl, owner from " S "systables where id = :id and segid = :segid",
    /* 2002 */
    "update " S "systblstat set card = :card, npages = :npages, recsz = :recsz, pagesz = "
    ":pagesz where tblid = :id",
    /* 2003 */ "select id, segid from " S "systables",
    /* 2004 */
    "update " S "syscolstat set coltype = :coltype where tblid = :tblid and colid = "
    ":colid",
    /* 2005 */
    "select id, idxname, colname from " S "sysindexes where tbl = :tbl and tblowner = "
    ":tblowner",
    /* 2006 */
    "update " S "sysidxstat set nleaf = :nleaf, nlevels = :nlevels, recsz = :recsz where "
    "tblid = :tblid and idxid = :idxid",
    /* 2007 */ "insert into " S "systblstat values (:tblid, :card, :npages, :recsz, :pagesz)",
    /* 2008 */ "insert into " S "syscolstat values (:tblid, :colid, :coltype)",
    /* 2009 */ "insert into " S "sysidxstat values (:tblid, :idxid, :nleaf, :nlevel, :recsz)",
    /* 2010 */ "select card from " S "systblstat where tblid = :tblid and segid = :segid",
    /* 2011 */
    "select syscolumns.id,syscolumns.col from " S "syscolumns where  syscolumns.tbl = "
    ":tbl and syscolumns.owner = :owner and  syscolumns.col in (select "
    "sysindexes.colname from " S "sysindexes where sysindexes.tbl = :tbl1 and "
    "sysindexes.tblowner = :owner1 and sysindexes.colname in ( select syscolumns.col from " S "syscolumns) ) ",
    /* 2012 */ "select coltype from " S "syscolstat where tblid = :tblid and colid = :colid",
    /* 2013 */ "select card, npages, recsz, pagesz from " S "systblstat where tblid = :tblid",
    /* 2014 */
    "select nleaf, nlevels, recsz from " S "sysidxstat where tblid = :tblid and idxid = "
    ":idxid",
    /* 2015 */
    "select id, idxname, colname from " S "sysindexes where tbl = :tbl and tblowner = "
    ":tblowner and idxseq = 0",
    /* 2016 */ HIST("sysvarcharstat"),
    /* 2017 */ HIST("syssmintstat"),
    /* 2018 */ HIST("sysintstat"),
    /* 2019 */ HIST("sysnumstat"),
    /* 2020 */ HIST("sysdatestat"),
    /* 2021 */ HIST("sysmoneystat"),
    /* 2022 */ HIST("systimestat"),
    /* 2023 */ HIST("syscharstat"),
    /* 2024 */ HIST("sysfloatstat"),
    /* 2025 */ HIST("sysrealstat"),
    /* 2026 */ HIST("systinyintstat"),
    /* 2027 */ HIST("sysbigintstat"),
};

// Values enter these texts in two steps: formatting fills the %s marks with names, while markers
// such as :tid stay in the text and are bound when it runs. 2007 uses the condition 1 = 0, which
// is never true, to create a table with the columns of another but none of its rows. 2012 and 2013
// also contain the schema, completed when the table is filled, so their first %s is a bare table
// name. Their two column lists must agree in number and order.
const char *const statistics_templates[STAT_TMPL_LAST - STAT_FIRST + 1] = {
    /* 2001 */ "select count(%s) from %s.%s ",
    /* 2002 */ "select count(distinct %s) from %s.%s ",
    /* 2003 */ "select max(%s) from %s.%s ",
    /* 2004 */ "select min(%s) from %s.%s ",
    /* 2005 */
    "select val1, val2, val3, val4, val5, val6, val7, val8, val9, val10 from %s.%s where "
    "tblid = :tblid and colid = :colid",
    /* 2006 */ "select * from %s.%s ",
    /* 2007 */ "create table %s.%s as select * from  %s.%s  where 1 = 0",
    /* 2008 */ "select rowid from %s.%s where %s = %s",
    /* 2009 */ "insert into %s.%s select * from %s.%s where rowid = :tid",
    /* 2010 */ "drop table %s.%s ",
    /* 2011 */ "select rowid from %s.%s order by %s",
    /* 2012 */
    "insert into " S "%s ( tblid,colid,%s) select :tblid,:colid,%s from %s.%s where "
    "rowid = :tid",
    /* 2013 */
    "update " S "%s set (%s) =( select %s from %s.%s where rowid = :tid) where tblid = "
    ":tblid  and colid = :colid",
};

#undef HIST

// A descriptor table: the descriptors in number order, then the end entry.
template <int N>
struct table_t {
    // One more than there are texts. The additional entry at the end is a default descriptor, so a
    // walk over the table can stop there without knowing N.
    catstmt_t entries[N + 1];

    // texts is taken as a reference to an array of exactly N, so a list whose size does not match
    // the table does not compile. Filling again is possible: each assignment releases the old text
    // and restores the fixed id. A cursor keeps a pointer to the text of its descriptor, so no
    // cursor on this table may be open while it is filled.
    void fill(int first, const char *kind, const char *const (&texts)[N]) {
        // The number follows from the position: with first 1001, entry 0 becomes 1001 and entry 22
        // becomes 1023. The three zeros go into the id, where catstmt_number expects them.
        for (int i = 0; i < N; ++i)
            entries[i] = catstmt_t(first + i, 0, 0, 0, kind, texts[i]);
        // Set again on every filling, so the end entry is a default one even if something had been
        // assigned to it.
        entries[N] = catstmt_t();
    }
    // Answers the entry itself and not a copy, so a change of its id stays in the table. The
    // address remains the same when the table is filled again; only the contents are exchanged.
    catstmt_t &at(int first, int number) {
        // The end entry is not reachable by number: number first + N is already outside. The test
        // is an assert and disappears in a build with NDEBUG, so callers must pass a number of the
        // right table.
        assert(number >= first && number < first + N);
        // For example, number 1026 in a table that starts at 1001 is entry 25.
        return entries[number - first];
    }
};

// The four tables exist from program start but hold no usable texts until their init functions
// have run. Each accessor below reads exactly one of them.
table_t<CAT_LAST - CAT_FIRST + 1> catalog_table;
table_t<CAT_TMPL_LAST - CAT_FIRST + 1> catalog_template_table;
// Numbered from STAT_FIRST, so its ids differ from those of the catalog statements by number
// although both have the kind "0".
table_t<STAT_LAST - STAT_FIRST + 1> statistics_table;
table_t<STAT_TMPL_LAST - STAT_FIRST + 1> statistics_template_table;

} // namespace

#undef S

// Builds the id from the number, the spare values and the kind alone, so the same statement has
// the same id after every start. The statement manager relies on this: it compiles a stored text
// once under its id and takes it from its cache afterwards.
catstmt_t::catstmt_t(std::int32_t number, std::int16_t spare1, std::int16_t spare2, std::uint8_t spare3,
                     const char *kind, const char *t)
    : num(number) {
    // The number is stored whole in tick, which is where catstmt_number reads it back.
    id.tick = static_cast<std::uint32_t>(number);
    id.pid = static_cast<std::uint16_t>(spare1);
    // rest is filled byte by byte, and memcpy puts the two bytes of spare2 at rest[0] and rest[1]
    // without any demand on alignment. For the tables here both are zero.
    std::memcpy(id.rest, &spare2, sizeof spare2);
    id.rest[2] = spare3;
    // strncpy cuts a longer kind and fills a shorter one with zero bytes. The filling matters,
    // because all CAT_KIND_LEN bytes become part of the id and must not vary from one construction
    // to the next.
    std::strncpy(this->kind, kind ? kind : "", CAT_KIND_LEN);
    // The kind begins at rest[3]. Statement 1002 and template 1002 agree in every part of the id
    // before this byte, and '0' against '1' here is what keeps them apart.
    std::memcpy(id.rest + 3, this->kind, CAT_KIND_LEN);
    // The schema name is written in now, during construction, so the descriptor never shows a text
    // with the placeholder still in it.
    text = completed_copy(t);
}

// Moves the text instead of copying it. fill() depends on this: it builds a temporary descriptor
// for each entry, and the text allocated there passes to the table without a second allocation.
catstmt_t &catstmt_t::operator=(catstmt_t &&other) noexcept {
    // Without this test, assigning a descriptor to itself would release the text and then keep the
    // pointer to it.
    if (this != &other) {
        // The old text goes first, so pointers to it that were taken earlier are no longer valid
        // after the assignment.
        eng_delete(text);
        id = other.id;
        num = other.num;
        std::memcpy(kind, other.kind, sizeof kind);
        // The source is left with a null text, so its destructor does not release the one that has
        // just moved here. Its id, number and kind stay as they were.
        text = std::exchange(other.text, nullptr);
    }
    return *this;
}

// The descriptor is the only owner of its text. After a move, or for an entry without a text, the
// pointer passed here is null.
catstmt_t::~catstmt_t() { eng_delete(text); }

// Kind "0" marks a stored text that runs under its fixed id. The schema name must be in place
// before this call and the three after it, because each one writes the name into its texts at
// once.
void ddm_stmt_init() { catalog_table.fill(CAT_FIRST, "0", catalog_texts); }
// Kind "1" marks a template, whose text is not complete SQL until it has been formatted.
// catstmt_number does not recognize this kind.
void ddm_tmpl_init() { catalog_template_table.fill(CAT_FIRST, "1", catalog_templates); }
void stat_stmt_init() { statistics_table.fill(STAT_FIRST, "0", statistics_texts); }
void stat_tmpl_init() { statistics_template_table.fill(STAT_FIRST, "1", statistics_templates); }

// The id of this entry is handed to the runner by address, and cat_select and cat_execute send it
// with text-sent 0. It must therefore stay unchanged while the engine runs, or the cached
// compilation would no longer be found.
catstmt_t &cat_stmt(int number) { return catalog_table.at(CAT_FIRST, number); }
// The reference is not const because cat_prepexec gives the template a fresh id for each run. The
// entry is shared, so after a run it holds the id of that run and not the one set by
// ddm_tmpl_init.
catstmt_t &cat_tmpl(int number) { return catalog_template_table.at(CAT_FIRST, number); }
catstmt_t &stat_stmt(int number) { return statistics_table.at(STAT_FIRST, number); }
// Works as cat_tmpl does. Number 2005 here is a format, while the same number in stat_stmt is a
// stored query, so a caller has to choose the accessor as carefully as the number.
catstmt_t &stat_tmpl(int number) { return statistics_template_table.at(STAT_FIRST, number); }

// The reverse of the constructor: it recovers the number from an id. It answers for catalog and
// statistics statements alike, since the two share the kind "0" and their numbers do not overlap.
std::int32_t catstmt_number(const qre_uid_t *id) {
    // Everything except tick must look as fill() leaves it: zero spare values, then '0' and a zero
    // byte. An id with tick 1026 and that pattern gives 1026; the same id with '1' at rest[3] is a
    // template and gives 0. A null id gives 0 as well, so 0 means that this is no stored
    // statement.
    if (!id || id->pid != 0 || id->rest[0] || id->rest[1] || id->rest[2] || id->rest[3] != '0' || id->rest[4] != '\0')
        return 0;
    // The number is not compared with the ranges of the tables, so a caller that wants to use it
    // as an index has to do that first.
    return static_cast<std::int32_t>(id->tick);
}

// Answers the buffer itself, not a copy, so the pointer stays valid for the whole run and shows a
// name loaded later. Writing through it changes the user name of later catalog runs but not the
// texts that are already completed.
char *sys_schema() { return schema_name; }

int sys_schema_load() {
    // The item is read into a local buffer first, so a failed read cannot leave half a name in
    // schema_name.
    char name[DDM_NAME] = {};
    // Any result other than 0 means that the earlier name stays in force, which at start-up is the
    // empty one. The code goes back to the caller unchanged, and nothing is reported here.
    int rc = conf_get_item(nullptr, 32, DDM_NAME, name);
    if (rc == 0)
        ddm_name_copy(schema_name, name, DDM_NAME);
    return rc;
}
