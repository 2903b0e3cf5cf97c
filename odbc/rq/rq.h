// The request layer: numbered requests handed in process to the engine's handlers.
//
//   rq_type             the request numbers 0..18
//   rq_block_t          the SQL request block (requests 0..9); tm_block_t, adm_block_t
//   rq_handler_t, epv   the entry-point table: row r holds request r's handler
//   rq_init_table       per request: attach, storage preparation, attach kind
//   bhdl_t, cm_t        the handle bases (a message layer's shape; their operations report)
//   cm_srv_t            the server half of a handle
//   cm_mrg_t            a connection's request handle: fills its block, calls the handler
//   cm_current          the engine's current connection handle (its server half)
//   sql_fn, tm_fn, adm_fn   the SQL, transaction and administration handlers
//   sql_do_init         the preparation every handler runs before its request
//   stg_admin           a storage administration call
//   rq_runner           the dictionary's catalog-statement runner over the statement manager
//
// A handle makes itself the current connection handle for the duration of each request and
// makes the previous one current again afterwards; a handle being destroyed is never left
// current. The password given at connection is not kept.
#pragma once

#include "engine/runtime/status.h"
#include "engine/runtime/uid.h"
#include "engine/txn/tm.h"

#include <cstdint>

struct SQLDA;

enum rq_type : int {
    RQ_PREPARE = 0,
    RQ_EXECUTE = 1,
    RQ_OPEN = 2,
    RQ_DESCRIBE = 3,
    RQ_DESCRIBE_PARAM = 4,
    RQ_FETCH = 5,
    RQ_CLOSE = 6,
    RQ_SELECT = 7,
    RQ_GETDATA = 8,
    RQ_FETCHTID = 9,
    RQ_BEGIN = 10,
    RQ_COMMIT = 11,
    RQ_ROLLBACK = 12,
    RQ_MARKABORT = 13,
    RQ_STG_ADMIN0 = 14,
    RQ_STG_ADMIN2 = 15,
    RQ_ADMIN = 16,
    RQ_ADMIN_FLAG = 17,
    RQ_STG_ADMIN1 = 18,
};
constexpr int RQ_COUNT = 19;

constexpr int RQ_TEXT_MAX = 10000; // characters of a statement text (the ODBC layer's limit)
constexpr int RQ_NAME = 33;        // user and cursor names: 32 characters and a terminator
constexpr int RQ_OUTPARAMS = 64;   // output parameters of a CALL
constexpr int ST_TRANS_BUSY = -50; // "Invalid transaction state": another connection's transaction is open
constexpr int ST_TM_NOHANDLE = -11109;

// The get-data descriptor of request 8.
struct rq_getdata_t {
    std::int16_t offset;
    std::int16_t *length; // in: the buffer's size; out: the bytes delivered
    void *buffer;
    std::int16_t size;
    const char *locator;
};

struct rq_block_t {
    std::uint8_t dynamic;
    SQLDA *sqlda1;
    std::uint8_t outparams[RQ_OUTPARAMS];
    std::int16_t n1;
    std::int16_t noutparams;
    SQLDA *sqlda2;
    std::int16_t n2;
    char text[RQ_TEXT_MAX + 1];
    char cursor[RQ_NAME];
    tmhdl_t header;
    char user[RQ_NAME];
    qre_uid_t stmtuid;
    std::int32_t status;
    rq_getdata_t *getdata;
};

struct tm_block_t {
    std::int32_t status;
    tmhdl_t header;
    std::int32_t word;
    char user[RQ_NAME];
};

constexpr int ADM_DATA_WORDS = 80;
constexpr int ADM_RESULT_WORDS = 73;
struct adm_block_t {
    tmhdl_t header;
    std::int32_t data[ADM_DATA_WORDS];
    std::int32_t result[ADM_RESULT_WORDS];
    std::int32_t flag;
};

using rq_handler_t = status_t (*)(int request, void *block, SQLCA *ca);
struct rq_epv_t {
    int request;
    rq_handler_t handler;
};
// 19 rows in request order, then {0, null}.
extern const rq_epv_t epv[RQ_COUNT + 1];

struct rq_init_t {
    std::uint8_t attach;
    std::uint8_t storage;
    int kind;
};
extern const rq_init_t rq_init_table[RQ_COUNT];

status_t sql_fn(int request, void *block, SQLCA *ca);
status_t tm_fn(int request, void *block, SQLCA *ca);
status_t adm_fn(int request, void *block, SQLCA *ca);
status_t sql_do_init(int request, tmhdl_t *header, const qre_uid_t &transid, char *user);
status_t stg_admin(int operation, void *parameters);

class cat_runner_t;
cat_runner_t *rq_runner();

// ---- Handles ----

class bhdl_t {
  public:
    virtual ~bhdl_t() = default;
    virtual status_t sql_exec();
    virtual status_t tm_exec();
    virtual status_t adm_exec();
    virtual void note(int) {}
};

class cm_t : public bhdl_t {
  public:
    virtual status_t sqlexec(int request, tmhdl_t *tmhdl, const qre_uid_t *stmtuid, const char *cursor,
                             std::uint8_t dynamic, const char *text, SQLDA *sqlda1, SQLDA *sqlda2, void *spare,
                             SQLCA *ca);
    virtual status_t tmexec(int request, tmhdl_t *tmhdl, SQLCA *ca);
    virtual status_t admexec(int request, const std::int32_t *data, void *spare, std::int32_t *result);
    virtual void set_isolation(int level) { isolation_ = level; }
    virtual status_t send_rq();
    virtual status_t await_rp();

  protected:
    int isolation_ = 0;
};

// The server half: what the engine reads of the connection behind a request.
class cm_srv_t {
  public:
    virtual ~cm_srv_t() = default;
    virtual status_t cm_exec();
    virtual status_t await_rq();
    virtual status_t send_rp();

    char target[RQ_NAME]; // the connect target, at most 32 characters
    char user[RQ_NAME];   // the connected user
    std::uint16_t pid = 0;
};

class cm_mrg_t : public cm_t, public cm_srv_t {
  public:
    // Builds both halves, makes the server half current and starts the engine; the start's
    // status is st. After a failed start the previous current handle is current again.
    cm_mrg_t(const char *target, const char *user, const char *password, const rq_epv_t *table, status_t &st);
    ~cm_mrg_t() override;
    cm_mrg_t(const cm_mrg_t &) = delete;
    cm_mrg_t &operator=(const cm_mrg_t &) = delete;

    status_t sqlexec(int request, tmhdl_t *tmhdl, const qre_uid_t *stmtuid, const char *cursor, std::uint8_t dynamic,
                     const char *text, SQLDA *sqlda1, SQLDA *sqlda2, void *spare, SQLCA *ca) override;
    status_t tmexec(int request, tmhdl_t *tmhdl, SQLCA *ca) override;
    status_t admexec(int request, const std::int32_t *data, void *spare, std::int32_t *result) override;
    status_t send_rq() override;
    status_t await_rp() override;
    status_t await_rq() override;
    status_t send_rp() override;

    const char *connect_target() const { return full_target_; }

    static void *operator new(std::size_t bytes) noexcept;
    static void operator delete(void *block) noexcept;

  private:
    // The request block of sqlexec, reused from request to request; a request made while it
    // is in use (a nested one) gets a block of its own.
    rq_block_t *take_block();
    void give_block(rq_block_t *b);

    char full_target_[101];
    std::uint16_t pid2_ = 0;
    rq_block_t block_{};
    bool block_busy_ = false;
    const rq_epv_t *epv_;
    SQLCA own_ca_;
};

// The engine's current connection handle, or null.
cm_srv_t *cm_current();
cm_srv_t *cm_set_current(cm_srv_t *handle);
