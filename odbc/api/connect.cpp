// Connecting: SQLConnect, SQLDriverConnect, SQLBrowseConnect, the completion logic with the
// login dialog "EDRIVERCONNECT", and the dialog's procedure. A data source's keys come from
// "ODBC.INI" through the driver manager's installer library.
//
// The driver checks no password (there is no credential store); the password goes to the
// session layer once and is then wiped from the connection's attributes.
#include "engine/runtime/storage.h"
#include "odbc/api/connattr.h"
#include "odbc/api/ctype.h"
#include "odbc/api/drv.h"
#include "odbc/api/sesscall.h"
#include "odbc/api/sqlstate.h"

#include <odbcinst.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int ST_AUTHORIZATION = -20228; // the engine's authorization failure
constexpr int ST_NO_DATABASE = -20054;   // "Database not specified or improperly specified"
constexpr const char *LOGIN_CAPTION = "Kavora Data Source Login";
constexpr int TARGET_CAPACITY = 100;

enum dialog_control : int {
    ID_USER = 100,
    ID_PASSWORD = 101,
    ID_DSN = 102,
    ID_HOST = 103,
    ID_DATABASE = 104,
    ID_DESCRIPTION = 105,
};

// The connection the login dialog works on, while the completion logic runs.
odbc_dbc_t *dialog_dbc = nullptr;

conn_attr_t *attr(odbc_dbc_t *c, int index) { return c->attrs[index]; }

// The key of the data source's section into out (size bytes); false when the section has no
// such key.
bool ini_read(const char *dsn, const char *key, char *out, int size) {
    constexpr const char *absent = "\x7f";
    out[0] = 0;
    SQLGetPrivateProfileString(dsn, key, absent, out, size, "ODBC.INI");
    if (std::strcmp(out, absent) == 0) {
        out[0] = 0;
        return false;
    }
    return true;
}

// The attribute takes the section's key; always when `always` (an absent key gives an empty
// value), else only when the key is there.
void attr_from_ini(odbc_dbc_t *c, int index, const char *key, bool always) {
    char value[CONN_ATTR_VALUE_MAX] = {};
    bool found = ini_read(attr(c, CA_DSN)->value(), key, value, sizeof value);
    if (found || always)
        attr(c, index)->set_value(value, -3);
}

// Makes the attributes on the first connect, else clears their set flags.
int prepare_attrs(odbc_dbc_t *c) {
    if (!c->attrs[0])
        return conn_attrs_make(c->attrs);
    for (int i = 0; c->attrs[i]; ++i)
        c->attrs[i]->unset();
    return 0;
}

// A text argument's length: its own for SQL_NTS, the given one when it is not negative; -1 for
// another negative length.
int text_length(const SQLCHAR *text, SQLSMALLINT cb) {
    if (cb == SQL_NTS)
        return text ? static_cast<int>(std::strlen(reinterpret_cast<const char *>(text))) : 0;
    return cb >= 0 ? cb : -1;
}

// A data source name may not hold the characters that the connect string and the section names
// use, and must hold something besides blanks.
bool dsn_is_valid(const char *dsn) {
    if (std::strpbrk(dsn, "[]{}(),;?*=!.\\@"))
        return false;
    return dsn[std::strspn(dsn, " \t")] != 0;
}

void lower_in_place(char *text) {
    for (; *text; ++text)
        if (*text >= 'A' && *text <= 'Z')
            *text = static_cast<char>(*text - 'A' + 'a');
}

// The common part of every connect: the target, the slot name, the session layer's connect.
int connect_core(odbc_dbc_t *c) {
    c->err = 0;
    for (int i = 0; c->attrs[i]; ++i)
        if (int st = c->attrs[i]->append_to_target(c->target, TARGET_CAPACITY))
            return set_error(c, st);
    std::snprintf(c->sess_name, sizeof c->sess_name, "conn%d", c->env->conn_counter + 1);
    ++c->env->conn_counter;
    char user[CONN_ATTR_VALUE_MAX + 1];
    std::strcpy(user, attr(c, CA_UID)->value());
    lower_in_place(user);
    attr(c, CA_UID)->set_value(user, -3);
    std::strcpy(c->user, user);
    if (!user[0]) // the engine refuses every request of a connection without a user name
        return set_error(c, OE_AUTHORIZATION);
    int code = sess_connect(c, user, attr(c, CA_PWD)->value());
    if (code != 0) {
        if (!sess_in_use(c->env->session))
            ctype_registry_clear();
        if (code == SM_E_ATTACH) {
            c->detail_code = code;
            c->detail = sm_attach_failure();
        }
        return set_error(c, code);
    }
    dbc_after(c, DC_CONNECT, SQL_SUCCESS);
    return SQL_SUCCESS;
}

// The section's keys for every attribute the connect string left unset.
void fill_from_ini(odbc_dbc_t *c) {
    const struct {
        int index;
        const char *key;
    } keys[] = {{CA_HOST, "Host"}, {CA_DATABASE, "Database"}, {CA_UID, "User ID"}, {CA_PWD, "Password"}};
    for (auto k : keys)
        if (!attr(c, k.index)->is_set())
            attr_from_ini(c, k.index, k.key, false);
}

// The six attributes as "name=value" pairs into out; 1 (with -2 stored) when a pair does not
// fit, else 0.
int output_pairs(odbc_dbc_t *c, SQLCHAR *out, SQLSMALLINT out_max, SQLSMALLINT *pcb_out) {
    if (!out || out_max <= 0)
        return 0;
    char *text = reinterpret_cast<char *>(out);
    text[0] = 0;
    int rc = 0;
    for (int i = 0; c->attrs[i]; ++i)
        if (c->attrs[i]->append_pair(text, out_max - 1) != 0) {
            c->err = OE_TRUNCATED;
            rc = 1;
            break;
        }
    if (pcb_out)
        *pcb_out = static_cast<SQLSMALLINT>(std::strlen(text));
    return rc;
}

// The login dialog; IDOK, or the answer of a cancelled (-300) or failed (-47) dialog.
int login_dialog(odbc_dbc_t *c, HWND owner) {
    for (;;) {
        INT_PTR answer = DialogBoxParamA(drv_module_handle(), "EDRIVERCONNECT", owner, drv_dialog_proc, 0);
        if (answer == IDCANCEL)
            return OE_CANCELLED;
        if (answer != IDOK)
            return OE_DIALOG;
        if (attr(c, CA_DSN)->is_set() && attr(c, CA_DSN)->value()[0])
            return IDOK;
        if (MessageBoxA(owner, "Datasource name required", LOGIN_CAPTION, MB_OK) != IDOK)
            return OE_DIALOG;
    }
}

bool any_unset(odbc_dbc_t *c) {
    for (int i : {CA_DSN, CA_HOST, CA_UID, CA_PWD, CA_DATABASE})
        if (!attr(c, i)->is_set())
            return true;
    return false;
}

// The completion logic of SQLDriverConnect: asks the person where the mode allows, connects,
// and asks again after an authorization failure. Every failure is stored before -1 is answered.
int complete(odbc_dbc_t *c, int mode, HWND owner) {
    if (mode < SQL_DRIVER_NOPROMPT || mode > SQL_DRIVER_COMPLETE_REQUIRED)
        return set_error(c, OE_COMPLETION);
    for (;;) {
        bool ask = mode == SQL_DRIVER_PROMPT || (mode != SQL_DRIVER_NOPROMPT && any_unset(c));
        if (mode == SQL_DRIVER_NOPROMPT) {
            if (!attr(c, CA_DSN)->is_set())
                return set_error(c, OE_NO_DSN);
            if (!attr(c, CA_HOST)->is_set() || !attr(c, CA_DATABASE)->is_set())
                return set_error(c, OE_HOST_DATABASE);
        }
        if (ask) {
            int answer = login_dialog(c, owner);
            if (answer != IDOK)
                return set_error(c, answer);
        }
        std::strcpy(c->target, attr(c, CA_DSN)->value());
        SQLRETURN rc = static_cast<SQLRETURN>(connect_core(c));
        if (rc != SQL_ERROR || c->err != ST_AUTHORIZATION || mode == SQL_DRIVER_NOPROMPT)
            return rc;
        c->err = 0;
        MessageBoxA(owner, "Authorization failure", LOGIN_CAPTION, MB_OK);
        attr(c, CA_PWD)->wipe();
    }
}

// Scoped: the dialog's connection while the completion logic runs.
struct dialog_scope_t {
    explicit dialog_scope_t(odbc_dbc_t *c) { dialog_dbc = c; }
    ~dialog_scope_t() { dialog_dbc = nullptr; }
};

// The pairs of a connect string into the unset attributes (all of them for SQLDriverConnect);
// *odd is raised when keys were unknown, repeated or cut. Answers the pairs parsed or -4.
int take_pairs(odbc_dbc_t *c, const SQLCHAR *in, int cb, bool only_unset, bool *odd, conn_pair_t *pairs) {
    bool cut = false;
    int n = conn_str_parse(reinterpret_cast<const char *>(in), cb, pairs, &cut);
    if (n < 0)
        return OE_CONNSTR;
    int matched = 0;
    for (int i = 0; c->attrs[i]; ++i)
        if ((!only_unset || !c->attrs[i]->is_set()) && c->attrs[i]->match_pairs(pairs, n))
            ++matched;
    *odd = cut || matched < n;
    return n;
}

} // namespace

SQLRETURN drv_connect(SQLHDBC hdbc, SQLCHAR *dsn, SQLSMALLINT cb_dsn, SQLCHAR *uid, SQLSMALLINT cb_uid, SQLCHAR *auth,
                      SQLSMALLINT cb_auth) {
    odbc_dbc_t *c = handle_dbc(hdbc);
    if (!c)
        return SQL_INVALID_HANDLE;
    if (int code = dbc_check(c, DC_CONNECT))
        return refuse(c, code);
    c->err = 0;
    if (prepare_attrs(c) != 0)
        return set_error(c, OE_NOMEM);
    if (!dsn)
        return set_error(c, OE_GENERAL);
    int dsn_len = text_length(dsn, cb_dsn);
    if (dsn_len < 0 || dsn_len > 100 || (cb_uid < 0 && cb_uid != SQL_NTS) || (cb_auth < 0 && cb_auth != SQL_NTS))
        return set_error(c, OE_LENGTH);
    std::memcpy(c->target, dsn, static_cast<std::size_t>(dsn_len));
    c->target[dsn_len] = 0;
    c->target[strnlen(c->target, static_cast<std::size_t>(dsn_len))] = 0;
    if (c->target[std::strspn(c->target, " ")] == 0)
        std::strcpy(c->target, "Default");
    attr(c, CA_DSN)->set_value(c->target, -3);

    const struct {
        SQLCHAR *text;
        SQLSMALLINT cb;
        int index;
        const char *key;
    } given[] = {{uid, cb_uid, CA_UID, "User ID"}, {auth, cb_auth, CA_PWD, "Password"}};
    for (const auto &g : given) {
        int n = g.text ? text_length(g.text, g.cb) : 0;
        if (n > 0)
            attr(c, g.index)->set_value(reinterpret_cast<const char *>(g.text), n);
        else
            attr_from_ini(c, g.index, g.key, true);
    }
    attr_from_ini(c, CA_DATABASE, "Database", true);
    attr_from_ini(c, CA_HOST, "Host", true);
    SQLRETURN rc = static_cast<SQLRETURN>(connect_core(c));
    attr(c, CA_PWD)->wipe();
    return rc;
}

SQLRETURN drv_driver_connect(SQLHDBC hdbc, SQLHWND hwnd, SQLCHAR *in, SQLSMALLINT cb_in, SQLCHAR *out,
                             SQLSMALLINT cb_out_max, SQLSMALLINT *pcb_out, SQLUSMALLINT completion) {
    odbc_dbc_t *c = handle_dbc(hdbc);
    if (!c)
        return SQL_INVALID_HANDLE;
    if (int code = dbc_check(c, DC_CONNECT))
        return refuse(c, code);
    if (cb_in < 0 && cb_in != SQL_NTS)
        return set_error(c, OE_LENGTH);
    if (prepare_attrs(c) != 0)
        return set_error(c, OE_NOMEM);
    bool odd = false;
    if (in && cb_in != 0) {
        conn_pair_t pairs[CONN_PAIRS_MAX];
        if (take_pairs(c, in, cb_in, false, &odd, pairs) < 0)
            return set_error(c, OE_CONNSTR);
    }
    if (attr(c, CA_DSN)->is_set()) {
        if (!dsn_is_valid(attr(c, CA_DSN)->value()))
            return set_error(c, OE_CONNSTR);
        fill_from_ini(c);
    }
    SQLRETURN rc;
    {
        dialog_scope_t scope(c);
        rc = static_cast<SQLRETURN>(complete(c, completion, static_cast<HWND>(hwnd)));
    }
    if (rc == SQL_SUCCESS) {
        if (output_pairs(c, out, cb_out_max, pcb_out))
            rc = SQL_SUCCESS_WITH_INFO;
        if (odd) {
            c->err = OE_CONNSTR;
            rc = SQL_SUCCESS_WITH_INFO;
        }
    }
    attr(c, CA_PWD)->wipe();
    return rc;
}

SQLRETURN drv_browse_connect(SQLHDBC hdbc, SQLCHAR *in, SQLSMALLINT cb_in, SQLCHAR *out, SQLSMALLINT cb_out_max,
                             SQLSMALLINT *pcb_out) {
    odbc_dbc_t *c = handle_dbc(hdbc);
    if (!c)
        return SQL_INVALID_HANDLE;
    if (int code = dbc_check(c, DC_BROWSE_CONNECT))
        return refuse(c, code);
    if (cb_in < 0 && cb_in != SQL_NTS)
        return set_error(c, OE_LENGTH);
    if (!c->attrs[0] && conn_attrs_make(c->attrs) != 0)
        return set_error(c, OE_NOMEM);
    bool odd = false;
    conn_pair_t pairs[CONN_PAIRS_MAX] = {};
    int n = 0;
    bool bad_string = false;
    if (in && cb_in != 0) {
        n = take_pairs(c, in, cb_in, true, &odd, pairs);
        bad_string = n < 0;
        if (bad_string) {
            c->err = OE_CONNSTR; // the attributes still missing are listed all the same
            n = 0;
        }
    }
    SQLRETURN rc;
    if (!bad_string && attr(c, CA_DSN)->is_set()) {
        if (!dsn_is_valid(attr(c, CA_DSN)->value())) {
            rc = set_error(c, OE_CONNSTR);
        } else {
            fill_from_ini(c);
            std::strcpy(c->target, attr(c, CA_DSN)->value());
            rc = static_cast<SQLRETURN>(connect_core(c));
            if (rc == SQL_SUCCESS) {
                if (output_pairs(c, out, cb_out_max, pcb_out))
                    rc = SQL_SUCCESS_WITH_INFO;
            } else if (c->err == ST_AUTHORIZATION || c->err == ST_NO_DATABASE) {
                attr(c, CA_PWD)->wipe();
                rc = SQL_NEED_DATA;
            }
        }
    } else {
        rc = SQL_NEED_DATA;
        if (odd && n > 0 && std::strcmp(pairs[n - 1].key, "DRIVER") != 0)
            c->err = OE_CONNSTR;
    }
    if (rc == SQL_NEED_DATA && out && cb_out_max > 0) {
        char *text = reinterpret_cast<char *>(out);
        text[0] = 0;
        bool missing = false;
        int running = 0;
        for (int i = 0; c->attrs[i]; ++i)
            if (c->attrs[i]->browse_request(text, cb_out_max - 1, &missing, &running) != 0) {
                c->err = OE_TRUNCATED;
                break;
            }
        if (pcb_out)
            *pcb_out = static_cast<SQLSMALLINT>(std::strlen(text));
    }
    if (rc != SQL_NEED_DATA)
        attr(c, CA_PWD)->wipe();
    dbc_after(c, DC_BROWSE_CONNECT, rc);
    return rc;
}

INT_PTR drv_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    odbc_dbc_t *c = dialog_dbc;
    if (message == WM_INITDIALOG) {
        if (!c || !c->attrs[0])
            return FALSE;
        char description[CONN_ATTR_VALUE_MAX] = {};
        if (attr(c, CA_DSN)->is_set())
            ini_read(attr(c, CA_DSN)->value(), "Description", description, sizeof description);
        SetDlgItemTextA(dialog, ID_HOST, attr(c, CA_HOST)->value());
        SetDlgItemTextA(dialog, ID_DSN, attr(c, CA_DSN)->value());
        SetDlgItemTextA(dialog, ID_DESCRIPTION, description);
        SetDlgItemTextA(dialog, ID_DATABASE, attr(c, CA_DATABASE)->value());
        SetDlgItemTextA(dialog, ID_USER, attr(c, CA_UID)->value());
        SetDlgItemTextA(dialog, ID_PASSWORD, attr(c, CA_PWD)->value());
        for (int id : {ID_USER, ID_PASSWORD, ID_DATABASE, ID_HOST})
            SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, CONN_ATTR_VALUE_MAX, 0);
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    if (wparam == IDOK) {
        if (!c || !c->attrs[0])
            return FALSE;
        const struct {
            int id, index;
        } fields[] = {
            {ID_DSN, CA_DSN}, {ID_PASSWORD, CA_PWD}, {ID_USER, CA_UID}, {ID_DATABASE, CA_DATABASE}, {ID_HOST, CA_HOST}};
        for (auto f : fields) {
            char text[CONN_ATTR_VALUE_MAX] = {};
            GetDlgItemTextA(dialog, f.id, text, sizeof text);
            attr(c, f.index)->set_value(text, -3);
        }
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    if (wparam == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}
