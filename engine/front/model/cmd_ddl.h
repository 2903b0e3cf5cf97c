// Statements that change the catalog or authorities, lock tables or pass storage requests.
//
//   sql_crtbl_t  CREATE TABLE           sql_rename_t    RENAME
//   sql_updtstat_t  UPDATE STATISTICS   sql_crindex_t, sql_drindex_t  CREATE and DROP INDEX
//   sql_drtbl_t  DROP TABLE             sql_drview_t    DROP VIEW
//   sql_crview_t CREATE VIEW            sql_alttbl_t    ALTER TABLE
//   sql_grant_t, sql_revoke_t           GRANT and REVOKE of table privileges
//   sql_grantdb_t, sql_revokedb_t       GRANT and REVOKE of database authority
//   sql_lktbl_t  LOCK TABLE             sql_crsyn_t, sql_drsyn_t   CREATE and DROP SYNONYM
//   sql_crdblink_t, sql_drdblink_t      CREATE and DROP DATABASE LINK
//   sql_stgreq6_t, sql_stgreq7_t, sql_stgreq8_t   storage administration requests 6, 7, 8
//   sql_fdef_t, sql_fdeflist_t, sql_cnstdef_t, sql_def2_t   the definition lists of CREATE TABLE
//
// Names are 33 characters copied with their terminator (longer ones are cut). Each class has
// its own execute and xec_isauth; their sz is the base's 0. The request records of the grammar
// are copied whole.
#pragma once

#include "engine/front/model/cmd.h"

#include <cstdint>

class rss_hdl_t;

// A column definition of CREATE TABLE; it owns its default literal.
struct sql_fdef_t {
    pl_node_t link;
    std::int16_t colno;
    char name[DDM_NAME];
    char tyname[DDM_NAME];
    std::int32_t size; // length x 256, or precision x 256 + scale
    std::uint8_t notnull;
    std::uint8_t unique;
    std::int32_t dkind; // 0 none, 1 literal, 2 current user, 3 NULL, 4 date, 5 time,
                        // 6 timestamp, 7 user id
    char *dflt;         // engine-heap block
};

class sql_fdeflist_t : public sql_list_t<sql_fdef_t> {
  public:
    using sql_list_t::sql_list_t;
};

// An element of CREATE TABLE's second definition list: a PRIMARY KEY or UNIQUE constraint of
// the first list and the names of the foreign keys of other tables that refer to it (an
// sql_idlist it owns, null while there are none).
struct sql_def2_t {
    pl_node_t link;
    ptr_list_t *list;
    sql_cnstdef_t *key;
};

class sql_crtbl_t : public sql_cmd_t {
  public:
    // A null segment name stores "default", a null fifth name an empty name.
    sql_crtbl_t(const char *name1, const char *name2, const char *name3, sql_fdeflist_t *cols, std::int16_t v1,
                std::int16_t v2, int textlen, const char *text, const qexpinfo_t &qe, ptr_list_t *cnstrs,
                ptr_list_t *defs2, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, const char *segname,
                const char *name5);
    ~sql_crtbl_t() override;

    qexpinfo_t *vm_get_qexpinfo() override;
    void vm_view_substn(status_t &st) override;
    void optimize(status_t &st, SQLCA *ca) override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    void set_params(status_t &st, std::uint8_t dyn, SQLDA *in, SQLCA *ca) override;
    void init(status_t &st, const qre_uid_t *stmtuid, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;
    void xec_init_rsshdls(status_t &st) override;
    void xec_clear_rsshdls(status_t &st) override;

    char names[3][DDM_NAME]; // the second, the first and the third argument
    std::int16_t v1, v2;
    sql_fdeflist_t *cols;
    char *text = nullptr; // the statement text (engine heap)
    std::int32_t textlen;
    qexpinfo_t qe;
    ptr_list_t *cnstrs; // sql_cnstdef_t
    ptr_list_t *defs2;  // sql_def2_t
    std::uint8_t b1, b2, b3;
    char segname[DDM_NAME];
    char name5[DDM_NAME];
    // Executor: the record-store handle of the creation (opened when missing, released by it),
    // the parameters of the query form kept for the fill and the fill statement's id.
    rss_hdl_t *rss = nullptr;
    SQLDA *params = nullptr;
    qre_uid_t filluid{};
};

class sql_rename_t : public sql_cmd_t {
  public:
    sql_rename_t(const char *n1, const char *n2, const char *n3, const char *n4, std::int32_t v);
    ~sql_rename_t() override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;

    char names[4][DDM_NAME];
    std::int32_t v;
};

class sql_updtstat_t : public sql_cmd_t {
  public:
    // The whole database: four empty names, form 0, value 0, ids (0, -1).
    sql_updtstat_t();
    sql_updtstat_t(const char *owner, const char *tbl, std::int32_t v, rssid_t id1, rssid_t id2);
    sql_updtstat_t(const char *n1, const char *n2, const char *n3, const char *n4, std::int32_t v, rssid_t id1,
                   rssid_t id2);
    ~sql_updtstat_t() override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;

    char names[4][DDM_NAME];
    std::uint8_t form;
    std::int32_t v;
    rssid_t ids[2];
};

class sql_crindex_t : public sql_cmd_t {
  public:
    explicit sql_crindex_t(const idxdesc_t &req);
    ~sql_crindex_t() override;
    bool is_ddl() override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;
    void droporflush_ttbls(status_t &st, SQLCA *ca) override;

    idxdesc_t req;
    std::int16_t v1 = -1, v2 = -1;
    // Executor: the table's record-store handle (opened when missing, released by the
    // execution) and the sorted copy of an engine-filled build, -1 while there is none.
    rss_hdl_t *rss = nullptr;
    rssid_t ttblid = rssid_t(-1);
};

class sql_drindex_t : public sql_cmd_t {
  public:
    explicit sql_drindex_t(const idxdesc_t &req);
    ~sql_drindex_t() override;
    bool is_ddl() override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;

    idxdesc_t req;
    rss_hdl_t *rss = nullptr; // executor: as CREATE INDEX's
};

class sql_drtbl_t : public sql_cmd_t {
  public:
    sql_drtbl_t(const char *name, const tblinfo_t &tbl);
    ~sql_drtbl_t() override;
    bool is_ddl() override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;
    void xec_clear_rsshdls(status_t &st) override;

    char name[DDM_NAME];
    tblinfo_t tbl;
};

class sql_drview_t : public sql_cmd_t {
  public:
    sql_drview_t(const char *name, const tblinfo_t &tbl);
    ~sql_drview_t() override;
    bool is_ddl() override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;

    std::int16_t w = 0;
    char name[DDM_NAME];
    tblinfo_t tbl;
};

class sql_crview_t : public sql_cmd_t {
  public:
    // Keeps exactly the first textlen characters of the text, then a terminator.
    sql_crview_t(const char *name1, const char *name2, const char *name3, sql_idlist *cols, const qexpinfo_t &qe,
                 std::uint8_t chk, const char *text, int textlen);
    ~sql_crview_t() override;
    qexpinfo_t *vm_get_qexpinfo() override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;

    char names[3][DDM_NAME];
    char *text = nullptr;
    sql_idlist *cols;               // null when the view names no columns
    sql_fdeflist_t *defs = nullptr; // the view's columns with their types, owned
    std::uint8_t chk;
    std::int32_t textlen;
    qexpinfo_t qe;
};

// ALTER TABLE: the action (0 ADD, 1 MODIFY columns, 2 ADD, 3 DROP a constraint), the columns
// of ADD and MODIFY, the constraint item of the others.
class sql_alttbl_t : public sql_cmd_t {
  public:
    sql_alttbl_t(const char *name, const tblinfo_t &tbl, std::int32_t kind, sql_fdeflist_t *cols,
                 const altinfo_t &item);
    ~sql_alttbl_t() override;
    bool is_ddl() override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;

    char name[DDM_NAME];
    tblinfo_t tbl;
    std::int32_t kind;
    sql_fdeflist_t *cols;
    altinfo_t item;
};

// The privilege flags of a privilege request, in the order of its eight bytes.
enum sql_priv : int {
    PRIV_ALTER = 0,
    PRIV_DELETE,
    PRIV_INDEX,
    PRIV_INSERT,
    PRIV_SELECT,
    PRIV_UPDATE,
    PRIV_ALL,
    PRIV_REFERENCES,
};

// The grammar's privilege request: the grantor, the privileges named, the column lists of
// UPDATE (a, ...) and REFERENCES (a, ...) or null, the table, the grantees ("public" for
// PUBLIC) and WITH GRANT OPTION.
struct sql_privreq_t {
    char name[DDM_NAME];
    std::uint8_t privs[8];
    sql_idlist *updcols;
    sql_idlist *refcols;
    tblinfo_t tbl;
    sql_idlist *grantees;
    std::uint8_t grantopt;
};

class sql_grant_t : public sql_cmd_t {
  public:
    explicit sql_grant_t(const sql_privreq_t &req);
    ~sql_grant_t() override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;

    sql_privreq_t req;
};

class sql_revoke_t : public sql_cmd_t {
  public:
    explicit sql_revoke_t(const sql_privreq_t &req);
    ~sql_revoke_t() override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;

    sql_privreq_t req;
};

// The grammar's database-authority request: the grantor, DBA and RESOURCE as named, the users.
struct sql_dbauthreq_t {
    char grantor[DDM_NAME];
    std::uint8_t dba;
    std::uint8_t resource;
    sql_idlist *users;
};

class sql_grantdb_t : public sql_cmd_t {
  public:
    explicit sql_grantdb_t(const sql_dbauthreq_t &req) : req(req) {}
    ~sql_grantdb_t() override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;

    sql_dbauthreq_t req;
};

class sql_revokedb_t : public sql_cmd_t {
  public:
    explicit sql_revokedb_t(const sql_dbauthreq_t &req) : req(req) {}
    ~sql_revokedb_t() override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;

    sql_dbauthreq_t req;
};

// The grammar's lock request: user name, table list, lock mode, no-wait byte.
struct sql_lkreq_t {
    char user[36];
    dls_head_t *tables;
    std::int32_t mode;
    std::int32_t nowait;
};

class sql_lktbl_t : public sql_cmd_t {
  public:
    explicit sql_lktbl_t(const sql_lkreq_t &req) : req(req) {}
    ~sql_lktbl_t() override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;

    sql_lkreq_t req;
};

class sql_crsyn_t : public sql_cmd_t {
  public:
    // The sixth name is kept only when count is not 0.
    sql_crsyn_t(const char *n1, const char *n2, const char *n3, const char *n4, const char *n5, std::uint8_t b,
                std::int16_t count, const char *n6);
    ~sql_crsyn_t() override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;

    char names[4][DDM_NAME]; // the second, the first, the third and the fourth argument
    char name5[DDM_NAME];
    std::uint8_t b;
    std::int16_t count;
    char name6[DDM_NAME];
};

class sql_drsyn_t : public sql_cmd_t {
  public:
    sql_drsyn_t(const char *n1, const char *n2, std::uint8_t b);
    ~sql_drsyn_t() override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;

    char names[2][DDM_NAME]; // the second and the first argument
    std::uint8_t b;
};

// CREATE DATABASE LINK: the link's name, its owner, the remote user and the remote password,
// whose copy the destructor wipes; nothing prints it.
class sql_crdblink_t : public sql_cmd_t {
  public:
    sql_crdblink_t(const char *n1, const char *n2, const char *n3, const char *n4, const char *conn, std::uint8_t pub);
    ~sql_crdblink_t() override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;

    char names[4][DDM_NAME];
    char conn[101];
    std::uint8_t pub; // 1: a public link
};

class sql_drdblink_t : public sql_cmd_t {
  public:
    sql_drdblink_t(const char *n1, const char *n2, std::uint8_t pub);
    ~sql_drdblink_t() override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;

    char names[2][DDM_NAME];
    std::uint8_t pub;
};

// Storage requests 6 (CREATE TABLE SPACE) and 7 (ALTER TABLE SPACE ... ADD FILE): the owner and
// the table-space record.
class sql_stgreq6_t : public sql_cmd_t {
  public:
    sql_stgreq6_t(const char *name, const tsinfo_t &ts);
    ~sql_stgreq6_t() override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;

    char name[DDM_NAME];
    tsinfo_t ts;
};

class sql_stgreq7_t : public sql_cmd_t {
  public:
    sql_stgreq7_t(const char *name, const tsinfo_t &ts);
    bool is_ddl() override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;

    char name[DDM_NAME];
    tsinfo_t ts;
};

// Storage request 8 (ALTER LOG SPACE ADD FILE): the user and the log file.

class sql_stgreq8_t : public sql_cmd_t {
  public:
    sql_stgreq8_t(const char *name, const char *path);
    bool is_ddl() override;
    void execute(status_t &st, const char *user, SQLCA *ca) override;
    bool xec_isauth(const char *user, SQLCA *ca) override;

    char name[DDM_NAME];
    char path[DDM_PATH];
};
