// Parser driver and environment (see psr_env.h).
#include "engine/front/parser/psr_env.h"

#include "engine/dict/ddm.h"
#include "engine/front/model/cmd.h"
#include "engine/front/model/ftrace.h"
#include "engine/front/parser/grammar/psr_lex.h"
#include "engine/front/parser/grammar/psr_mask.h"
#include "engine/front/parser/grammar/psr_rec.h"
#include "engine/front/parser/psr.h"
#include "engine/front/parser/qblock.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/mem.h"

#include <cstring>
#include <new>

// Parses can nest, and this pointer and the level below describe the innermost one. psr_senv moves
// both to the next slot of env_pool and hands the old pointer to its caller; psr_uenv moves both
// back. In between, psr_do_parse resets the environment, runs the grammar and picks up the
// statement that the grammar actions left in it. Outside a parse they are null and -1.
psr_env_t *psr_cur_env = nullptr;
int psr_env_level = -1;

namespace {

// The first two levels use static storage. Deeper ones are allocated by psr_senv when first needed
// and stay in the pool for reuse.
psr_env_t env_static[2];
psr_env_t *env_pool[PSR_LEVELS];

void name_copy(char *to, const char *from) { ddm_name_copy(to, from, PSR_NAME); }

// Makes env the current environment; new tree nodes take their ids from its counter.
void set_cur_env(psr_env_t *env) {
    psr_cur_env = env;
    // The counter must switch together with the environment. Otherwise a nested parse would take
    // node ids from the suspended one.
    psr_nodecnt_cur = env ? &env->nodecnt : nullptr;
}

// Fails a push that cannot happen: the code goes to the caller's SQLCA.
void senv_fail(status_t &st, status_t code, SQLCA *ca) {
    st = code;
    if (ca)
        ca->sqlcode = code;
}

void release_free_blocks(psr_env_t *env) {
    // Entries of the free list are raw memory blocks, while query blocks are objects and need
    // their typed delete. This runs once after the parse and again in psr_uenv, so free_nodes must
    // leave each list empty or the same blocks would be released twice.
    if (ptr_list_t *list = env->freelist) {
        pl_iter_t it(*list);
        while (void *block = it.next())
            eng_delete(block);
        list->free_nodes();
    }
    if (ptr_list_t *list = env->blocks) {
        pl_iter_t it(*list);
        while (void *blk = it.next())
            delete static_cast<psr_blk *>(blk);
        list->free_nodes();
    }
}

} // namespace

psr_env_t::psr_env_t() {
    // Clears the whole object first; the init calls must follow, or their settings would be wiped
    // out again.
    std::memset(static_cast<void *>(this), 0, sizeof *this);
    tblinfo_init(&tbl);
    tblinfo_init(&target);
    tblinfo_init(&priv.tbl);
    fldinfo_init(&fld);
    cnst_seq = -1;
}

psr_env_t &psr_env_t::operator=(const psr_env_t &other) {
    if (this == &other)
        return *this;
    // The byte copy makes both environments share their pointers, the lists included. The four
    // records are then copied again through their own functions. Old contents are overwritten
    // without being released, so assign only to an environment that owns nothing, as psr_init
    // does.
    std::memcpy(static_cast<void *>(this), &other, sizeof *this);
    tblinfo_copy(&tbl, &other.tbl);
    tblinfo_copy(&target, &other.target);
    tblinfo_copy(&priv.tbl, &other.priv.tbl);
    fldinfo_copy(&fld, &other.fld);
    return *this;
}

psr_env_t::~psr_env_t() {
    tblinfo_free(&tbl);
    tblinfo_free(&target);
    tblinfo_free(&priv.tbl);
    fldinfo_free(&fld);
    // explicit_bzero is used because a compiler may drop a plain memset on an object that is about
    // to end.
    explicit_bzero(link.rpasswd, sizeof link.rpasswd);
}

bool psr_tracing() { return vz_tracing(1); }

// Needs a current environment. The reference follows env->level and denotes another entry once the
// level changes, so do not keep it across that.
psr_blkent_t &psr_cur_blk() { return psr_cur_env->blks[psr_cur_env->level]; }

psr_blk *psr_new_blk() {
    psr_env_t *env = psr_cur_env;
    auto *blk = new psr_blk(ssm_internal_depth != 0 ? 1 : 0);
    pl_node_t *node = blk ? new pl_node_t : nullptr;
    if (!node) {
        err_trace(MOD_PSR, "psr_new_blk", "No mem !");
        delete blk;
        return nullptr;
    }
    // The environment owns the block from here on, and release_free_blocks deletes it. Callers
    // must not delete it themselves.
    env->blocks->append(node, blk);
    return blk;
}

// Takes over the block even when it fails: if it cannot be listed, it is freed at once. After a
// false result the caller must neither use nor free it. A null block is refused without a log
// entry.
bool psr_free_add(void *block) {
    if (!block)
        return false;
    pl_node_t *node = psr_cur_env && psr_cur_env->freelist ? new pl_node_t : nullptr;
    if (!node) {
        err_trace(MOD_PSR, "psr_free_add", "No mem !");
        eng_delete(block);
        return false;
    }
    psr_cur_env->freelist->append(node, block);
    return true;
}

status_t psr_init() {
    psr_env_t tmpl;
    // Forgets all pooled environments and the current one, so it must not run while a parse is
    // active.
    for (auto &slot : env_pool)
        slot = nullptr;
    env_static[0] = tmpl;
    env_static[1] = tmpl;
    env_pool[0] = &env_static[0];
    env_pool[1] = &env_static[1];
    set_cur_env(nullptr);
    psr_env_level = -1;
    status_t st;
    if (psr_yacc_saveinit(st) == ST_OK)
        psr_lex_saveinit();
    return st;
}

void psr_senv(status_t &st, psr_env_t *&saved, SQLCA *ca) {
    saved = psr_cur_env;
    // An outermost parse gets level 0 and a nested one the level above the current. The pointer
    // decides, not the old level number.
    int level = psr_cur_env ? psr_env_level + 1 : 0;
    if (!env_pool[0])
        psr_init();
    if (level >= PSR_LEVELS) {
        err_trace(MOD_PSR, "psr_senv", "1");
        senv_fail(st, ST_INTERNAL, ca);
        return;
    }
    if (!env_pool[level]) {
        void *block = eng_new(sizeof(psr_env_t));
        if (!block) {
            senv_fail(st, ST_NOMEM, ca);
            return;
        }
        // eng_new returns raw memory, so the object is constructed in place. The memset below then
        // clears new and reused environments alike.
        env_pool[level] = new (block) psr_env_t;
    }
    psr_env_t *env = env_pool[level];
    std::memset(static_cast<void *>(env), 0, sizeof *env);
    env->ca = ca;
    env->freelist = new ptr_list_t(2);
    env->blocks = new ptr_list_t(0);
    // Each step runs only if the one before it succeeded, and the slots start as null from the
    // memset. Testing lex_slot alone therefore covers the two lists and both save slots.
    if (env->freelist && env->blocks)
        env->yacc_slot = psr_yacc_senv(level);
    if (env->yacc_slot)
        env->lex_slot = psr_lex_senv(level);
    if (!env->lex_slot) {
        // Without its save slots the suspended parse could not continue: refuse the level.
        err_trace(MOD_PSR, "psr_senv", "No mem !");
        if (env->yacc_slot)
            psr_yacc_uenv(level);
        delete env->freelist;
        delete env->blocks;
        env->freelist = nullptr;
        env->blocks = nullptr;
        senv_fail(st, ST_NOMEM, ca);
        return;
    }
    // The globals change only after everything has succeeded. A refused push leaves the suspended
    // parse current, and its caller must not call psr_uenv.
    psr_env_level = level;
    set_cur_env(env);
    st = ST_OK;
}

// The argument has to be the pointer that the matching psr_senv returned. The scanner and grammar
// states are restored first, then the memory of this level is released. A mismatch in the nesting
// is logged but does not stop the pop.
void psr_uenv(psr_env_t *saved) {
    psr_env_t *env = psr_cur_env;
    int level = psr_env_level;
    psr_yacc_uenv(level);
    psr_lex_uenv(level);
    if (env) {
        release_free_blocks(env);
        delete env->freelist;
        delete env->blocks;
        env->freelist = nullptr;
        env->blocks = nullptr;
    }
    if (level < 0 || env != env_pool[level])
        err_trace(MOD_PSR, "psr_uenv", "1");
    psr_env_level = level - 1;
    set_cur_env(saved);
    if (psr_env_level >= 0 && env_pool[psr_env_level] != saved)
        err_trace(MOD_PSR, "psr_uenv", "2");
}

void psr_clr_blk() {
    psr_blkent_t &ent = psr_cur_blk();
    std::memset(static_cast<void *>(&ent), 0, sizeof ent);
}

// Prepares the environment for one statement. The SQLCA, the two release lists and the save slots
// set up by psr_senv are left alone, because they belong to the level and not to the statement.
void psr_reset_env() {
    psr_env_t *env = psr_cur_env;
    env->stmt = nullptr;
    env->blkkind = 0;
    env->next_blkno = 1;
    env->level = 0;
    env->option = 0;
    // May stay null when memory runs out. psr_do_parse checks for that and does not start the
    // grammar.
    env->tables = static_cast<dls_head_t *>(hm_alloc(sizeof(dls_head_t)));
    if (env->tables)
        dls_init(env->tables);
    else
        err_trace(MOD_PSR, "psr_reset_env", "No mem !");
    env->exprs = nullptr;
    env->nodecnt = 0;
    env->nparams = 0;
    env->savetext = 0;
    env->view = 0;
    env->del_ok = env->ins_ok = env->upd_ok = 0;
    env->chkopt = 0;
    env->subqs = nullptr;
    env->cnstrs = env->keycnstrs = nullptr;
    env->remote = 0;
    env->setop = env->forupdt = env->pend_not = 0;
    env->subq_seen = env->subq_kind = 0;
    env->in_aggr = env->dist_arg = 0;
    env->set_mark = 0;
    env->last_subq_selist = nullptr;
    env->procname[0] = '\0';
    env->set_list = nullptr;
    env->pending_link[0] = '\0';
    env->stmt_owner[0] = '\0';
    tblinfo_init(&env->tbl);
    tblinfo_init(&env->target);
    fldinfo_init(&env->fld);
    env->new_owner[0] = env->new_table[0] = '\0';
    env->coldef = sql_fdef_t{};
    env->coldefs = nullptr;
    env->colflag = env->systbl = 0;
    env->save_drop = 0;
    env->cnstname[0] = env->other_owner[0] = env->other_tbl[0] = '\0';
    env->idx = idxdesc_t{};
    env->ts = tsinfo_t{};
    env->ts.id = -1;
    env->priv = sql_privreq_t{};
    // Has to follow the assignment above, which resets the embedded table record to its plain
    // value.
    tblinfo_init(&env->priv.tbl);
    env->privcols[0] = env->privcols[1] = nullptr;
    env->dbauth = sql_dbauthreq_t{};
    dblink_init(&env->link);
    env->identified = 0;
    // Clears the entry of the current level, so env->level must already be 0. Block number 0 marks
    // the outermost block, which outer_base_table tests for; further numbers start at next_blkno,
    // 1.
    psr_clr_blk();
    env->blks[0].blkno = 0;
}

void psr_set_user(const char *user) {
    // The owner starts out the same as the user.
    name_copy(psr_cur_env->user, user);
    name_copy(psr_cur_env->owner, user);
}

void psr_set_chkmode(std::uint8_t mode) { psr_cur_env->chkmode = mode; }

sql_cmd_t *psr_do_parse(const char *user, const char *text, std::int16_t *nparams, SQLCA *ca, std::uint8_t chkmode) {
    psr_reset_env();
    psr_set_input(text);
    psr_set_user(user);
    psr_set_chkmode(chkmode);
    psr_env_t *env = psr_cur_env;
    int rc = env->tables ? parse() : 1;
    // Everything registered with psr_free_add or psr_new_blk ends here, before the statement is
    // returned. The statement must not point into any of it.
    release_free_blocks(env);
    // A link's password lives no longer than its statement object.
    explicit_bzero(env->link.rpasswd, sizeof env->link.rpasswd);
    // Both conditions are needed, since the grammar can succeed without an action having left a
    // statement. nparams is written only on success.
    if (rc == 0 && env->stmt) {
        if (nparams)
            *nparams = env->nparams;
        return env->stmt;
    }
    // Every failure leaves its code: a null statement never comes back with code 0.
    if (ca && ca->sqlcode == 0)
        ca->sqlcode = env->tables ? ST_INTERNAL : ST_NOMEM;
    return nullptr;
}

sql_cmd_t *psr_parse(const char *user, const char *text, std::int16_t *nparams, SQLCA *ca) {
    // Empty input returns null without touching the SQLCA, so here a null result does not come
    // with an error code.
    if (!text || !*text)
        return nullptr;
    // Statement text can contain a password, so it is traced only in masked form.
    if (psr_tracing())
        elog_tracef("\n\nSTART %s\n", psr_mask_secret(text).c_str());
    status_t st;
    psr_env_t *saved = nullptr;
    sql_cmd_t *stmt = nullptr;
    psr_senv(st, saved, ca);
    if (st == ST_OK) {
        stmt = psr_do_parse(user, text, nparams, ca, 0);
        psr_uenv(saved);
    }
    if (psr_tracing())
        elog_tracef("END %s\n\n", psr_mask_secret(text).c_str());
    return stmt;
}

// Failures of the push or the parse are reported through the SQLCA and the statement pointer. st
// stays ST_OK then and allowed is not written, so callers must look at those first.
void psr_parse_chk(status_t &st, const char *user, const char *text, std::int16_t *nparams, SQLCA *ca, int kind,
                   std::uint8_t &allowed, sql_cmd_t *&stmt) {
    stmt = nullptr;
    st = ST_OK;
    psr_env_t *saved = nullptr;
    status_t pst;
    psr_senv(pst, saved, ca);
    if (pst != ST_OK)
        return;
    sql_cmd_t *s = psr_do_parse(user, text, nparams, ca, 1);
    if ((ca && ca->sqlcode != 0) || !s) {
        psr_uenv(saved);
        stmt = s;
        return;
    }
    // Must run before psr_uenv, because it reads the flags and the block entry of the environment
    // that was just used.
    psr_is_opn_allowed(st, kind, s->vm_get_qexpinfo(), allowed);
    psr_uenv(saved);
    if (st == ST_OK)
        stmt = s;
}

// ---------------------------------------------------------------------------------------------
// Operations allowed on a view

namespace {

// A base table of the outermost block.
bool outer_base_table(const void *owner) {
    auto *t = static_cast<const tblinfo_t *>(owner);
    return t->level == 0 && t->blkno == 0 && !t->temp;
}

// The only base table of the outermost block.
tblinfo_t *view_base_table(qexpinfo_t *qe) {
    // Returning the first match is enough: psr_view_opflags gets here only after psr_view_delflag
    // has counted exactly one.
    dls_iter_t it(qe->tables);
    while (auto *t = static_cast<tblinfo_t *>(it.next()))
        if (outer_base_table(t))
            return t;
    return nullptr;
}

} // namespace

status_t psr_view_delflag(qexpinfo_t *qe) {
    psr_env_t *env = psr_cur_env;
    psr_blkent_t &ent = psr_cur_blk();
    env->del_ok = 0;
    // DISTINCT, grouping and aggregates merge rows, so a result row no longer stands for one row
    // of the table. The answer goes into env->del_ok; the status is ST_OK either way.
    if (ent.distinct || ent.grplist || ent.aggr || !qe || !qe->tables)
        return ST_OK;
    env->del_ok = dls_count_open(qe->tables, outer_base_table) == 1 ? 1 : 0;
    return ST_OK;
}

// The three flags build on each other: an updatable view must also allow deletes, and an
// insertable one must also allow updates. The first condition that fails leaves the remaining
// flags at 0.
status_t psr_view_opflags(qexpinfo_t *qe) {
    psr_env_t *env = psr_cur_env;
    psr_view_delflag(qe);
    env->upd_ok = env->ins_ok = 0;
    if (!env->del_ok)
        return ST_OK;
    sql_pelist *selist = psr_cur_blk().selist;
    int n = selist ? selist->count() : 0;
    auto *flds = new (on_heap) sql_fldlist(2);
    ptr_list_t targets(3);
    std::int32_t *pos = n ? static_cast<std::int32_t *>(hm_alloc(n * sizeof(std::int32_t))) : nullptr;
    if (!flds || (n && !pos))
        return ST_NOMEM;
    for (int i = 0; i < n; ++i) {
        auto *f = static_cast<fldinfo_t *>(hm_alloc(sizeof(fldinfo_t)));
        auto *node = new pl_node_t;
        if (!f || !node)
            return ST_NOMEM;
        fldinfo_init(f);
        flds->add(f);
        pos[i] = i;
        // The list stores the address of each position, not its value. The positions therefore
        // live in their own array, which has to outlast the call to vm_get_fldlist.
        targets.append(node, &pos[i]);
    }
    std::uint8_t hasexpr = 0;
    status_t st = ST_OK;
    if (qe->root)
        st = qe->root->vm_get_fldlist(qe, &targets, flds, hasexpr);
    targets.free_nodes();
    if (st != ST_OK)
        return st;
    // A computed column cannot be traced back to a table column, so one expression in the select
    // list rules out both updates and inserts.
    if (hasexpr)
        return ST_OK;
    env->upd_ok = 1;
    tblinfo_t *base = view_base_table(qe);
    ddm_col_t **cols = nullptr;
    int ncols = 0;
    if (base)
        ddm_get_flds(st, base->owner, base->tblname, base->dblink, cols, ncols);
    if (st != ST_OK) {
        Psr_err(st);
        return st;
    }
    if (ncols == 0) {
        Psr_err(ST_NO_COLUMNS);
        return ST_NO_COLUMNS;
    }
    env->ins_ok = 1;
    // An insert through the view cannot supply a column the view leaves out, so every NOT NULL
    // column must be selected. If a and c are NOT NULL and the view selects a and b, c is missing:
    // ins_ok becomes 0 while upd_ok stays 1.
    for (int i = 0; i < ncols && env->ins_ok; ++i) {
        if (!cols[i]->notnull)
            continue;
        bool mapped = false;
        for (int k = 0; k < flds->count() && !mapped; ++k)
            mapped = flds->at(k)->colid.value() == cols[i]->colid;
        if (!mapped)
            env->ins_ok = 0;
    }
    return ST_OK;
}

status_t psr_view_updflag(qexpinfo_t *qe) { return psr_view_opflags(qe); }

void psr_is_opn_allowed(status_t &st, int kind, qexpinfo_t *qe, std::uint8_t &allowed) {
    psr_env_t *env = psr_cur_env;
    allowed = 1;
    st = ST_OK;
    // Kind 2 asks for the insert flag, 3 for update and 4 for delete. Kind 1 and unknown values
    // are allowed without looking at the query. Kinds 0 and 5 are logged and then handled like an
    // insert.
    switch (kind) {
    case 1: return;
    case 2:
        st = psr_view_opflags(qe);
        allowed = env->ins_ok;
        break;
    case 3:
        st = psr_view_updflag(qe);
        allowed = env->upd_ok;
        break;
    case 4:
        st = psr_view_delflag(qe);
        allowed = env->del_ok;
        break;
    case 0:
    case 5:
        err_trace(MOD_PSR, "psr_is_opn_allowed", "1");
        st = psr_view_opflags(qe);
        allowed = env->ins_ok;
        break;
    default: return;
    }
    // A flag may already be set when a later step fails, for example upd_ok before the column
    // lookup. An error therefore always withdraws the permission.
    if (st != ST_OK)
        allowed = 0;
}
