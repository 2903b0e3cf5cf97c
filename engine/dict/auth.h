// Authorization: database authority and table and column privileges, read from the catalog
// through three small caches. The checks that statements make before they run, over these, are
// the statement classes' (engine/dict/ops/stmtauth.h).
//
//   auth_init               start-up: the system schema's name, the caches, the version
//   perm_max                the stronger of two privilege characters ("gy* ")
//   auth_isdba              whether a user is a database administrator
//   auth_isresource         whether a user holds RESOURCE authority
//   auth_check              whether a user may do the operation of a code on a table or column
//   auth_dba_seluser        a user's sysdbauth row
//   auth_tba_getusrperms    a grantee's combined table privileges (own and public rows)
//   auth_tba_grseluser      the table privileges one grantor gave one grantee
//   auth_cola_getusrperms   a grantee's combined column privileges
//   auth_cola_seluser       the column privileges one grantor gave one grantee
//   auth_cache_renew        a new authorization version and empty caches (after GRANT, REVOKE)
//   auth_cache_flush        empty the caches
//
// Authorization is by user name only. The system schema's owner is always a database
// administrator. While the engine runs one of its own statements, that statement's checks
// answer "allowed" (cat_internal_for); the checks of any other statement are made for real.
#pragma once

#include "engine/dict/ddm_types.h"

#include <cstdint>

// Authorization codes: the index of a privilege in every set of seven characters.
enum auth_code : int {
    AUTH_INSERT = 0,
    AUTH_DELETE = 1,
    AUTH_UPDATE = 2,
    AUTH_SELECT = 3,
    AUTH_INDEX = 4,
    AUTH_ALTER = 5,
    AUTH_REFERENCES = 6,
};
constexpr int AUTH_CODES = 7;

constexpr int ST_NEED_DBA = -20056;      // the statement needs DBA authority
constexpr int ST_NEED_RESOURCE = -20057; // "No RESOURCE privileges"

void auth_init(status_t &st);
char perm_max(char a, char b);
bool auth_isdba(const char *user, int groups);
bool auth_isresource(const char *user, int groups);
bool auth_check(const char *user, int groups, const char *owner, const char *tblname, const char *colname, int code,
                std::uint8_t view, std::uint8_t *grant);

// Status 0 found, 100 none, or a failure.
void auth_dba_seluser(status_t &st, const char *user, char &dba, char &res);
// perms receives the seven characters in code order.
void auth_tba_getusrperms(status_t &st, const char *grantee, const char *owner, const char *tblname,
                          char perms[AUTH_CODES], int cacheonly);
void auth_tba_grseluser(status_t &st, const char *grantee, const char *owner, const char *tblname, const char *grantor,
                        char perms[AUTH_CODES]);
void auth_cola_getusrperms(status_t &st, const char *grantee, const char *owner, const char *tblname,
                           const char *colname, char &upd, char &ref, int cacheonly);
void auth_cola_seluser(status_t &st, const char *grantee, const char *owner, const char *tblname, const char *colname,
                       const char *grantor, char &upd, char &ref);
void auth_cache_renew();
void auth_cache_flush();

// Test support: forget the start-up and delete the caches.
void auth_shutdown();
