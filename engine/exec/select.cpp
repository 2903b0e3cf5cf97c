// Select statement execution: each operation of the statement object hands its work to the
// root of the query tree inside an executor-environment level of statement kind 1.
//
//   sql_select_t::init                the statement id, the plan cost, the tree's init, the
//                                     segment layout of the temporary tables kept between requests
//   sql_select_t::set_params, clr_params   the parameters of one binding
//   sql_select_t::describe, xec_describe_param   the result columns and the parameters
//   sql_select_t::xec_reset           rewinds the tree for the next open
//   sql_select_t::execute             the next row (sqlcode 100 at the end; a one-row query
//                                     delivers one row per binding)
//   sql_select_t::getvals             the current row into an output area
//   sql_select_t::fetch_row           execute and getvals under one level
//   sql_select_t::alloc, xec_refetch, free   the transaction data segment of the kept tables
//   sql_select_t::xec_fetchtid        the current row id of a named table (positioned statements)
//   sql_select_t::print_body          the current row ids
//   xec_layout_segment                the segment layout, shared with CREATE TABLE ... AS SELECT
#include "engine/exec/expr.h"
#include "engine/exec/stmt.h"
#include "engine/exec/xec_env.h"
#include "engine/exec/xec_node.h"
#include "engine/front/model/cmd.h"
#include "engine/front/model/ftrace.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/sqlda.h"
#include "engine/runtime/values/factory.h"
#include "engine/txn/tm.h"

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>

namespace {

constexpr int ST_NOT_POSITIONED = -20099; // "Cursor not positioned on a valid row"
constexpr int SEGMENT = 0;

// Sets the remembered isolation level back on every way out.
class isolation_guard_t {
  public:
    isolation_guard_t() = default;
    ~isolation_guard_t() {
        if (tm_)
            tm_->tm_set_isolation(level_);
    }
    isolation_guard_t(const isolation_guard_t &) = delete;
    isolation_guard_t &operator=(const isolation_guard_t &) = delete;
    void arm(tm_t *tm, int level) { tm_ = tm, level_ = level; }

  private:
    tm_t *tm_ = nullptr;
    int level_ = 0;
};

std::int16_t round_up(std::int32_t offset) { return static_cast<std::int16_t>(offset + offset % 8); }

template <class F>
void for_each_table(qexpinfo_t &qe, F f) {
    if (!qe.tables)
        return;
    dls_iter_t it(qe.tables);
    while (auto *t = static_cast<tblinfo_t *>(it.next()))
        f(t);
}

tblinfo_t *segment_copy(tblinfo_t *t, void *base) {
    return base ? reinterpret_cast<tblinfo_t *>(static_cast<char *>(base) + t->segoff) : nullptr;
}

tds_hdl_t segment_handle(const sql_select_t &s) { return tds_hdl_t(tm_current(), s.stmtuid); }

} // namespace

status_t xec_layout_segment(qexpinfo_t &qe) {
    std::int32_t offset = 0;
    for_each_table(qe, [&](tblinfo_t *t) {
        if (!t->keepseg)
            return;
        offset = round_up(offset);
        t->segoff = static_cast<std::int16_t>(offset);
        offset += static_cast<std::int32_t>(sizeof(tblinfo_t));
    });
    if (offset > TDS_DATA) // more kept tables than one segment holds
        return Xec_err(ST_BAD_ARGS);
    qe.segsz = static_cast<std::int16_t>(offset);
    return ST_OK;
}

void sql_select_t::init(status_t &st, const qre_uid_t *id, SQLCA *ca) {
    trace_letters = -1; // read again by the next execute
    xec_level_t level(ca, XEC_SELECT);
    if (!level.ok()) {
        st = level.status();
        return;
    }
    sql_cmd_t::init(st, id, ca);
    init_plan_cost(st, ca);
    if (st != ST_OK)
        return;
    if (qe.root && (st = qe.root->init(&qe)) != ST_OK) {
        st = Xec_err(st);
        return;
    }
    st = xec_layout_segment(qe);
}

void sql_select_t::set_params(status_t &st, std::uint8_t dyn, SQLDA *in, SQLCA *ca) {
    trace_letters = -1; // read again by the next execute
    xec_level_t level(ca, XEC_SELECT);
    if (!level.ok()) {
        st = level.status();
        return;
    }
    bound = 1;
    currow = 0;
    st = qe.root ? qe.root->set_params(dyn, &qe, in) : status_t(ST_OK);
    if (st != ST_OK)
        st = Xec_err(st);
}

void sql_select_t::clr_params(status_t &st, std::uint8_t dyn, SQLCA *ca) {
    xec_level_t level(ca, XEC_SELECT);
    if (level.ok() && qe.root)
        qe.root->clr_params(dyn, &qe);
    st = ST_OK;
}

void sql_select_t::describe(status_t &st, SQLDA *out, SQLCA *ca) {
    xec_level_t level(ca, XEC_SELECT);
    if (!level.ok()) {
        st = level.status();
        return;
    }
    st = qe.root ? qe.root->describe(&qe, out) : status_t(ST_OK);
}

void sql_select_t::xec_describe_param(status_t &st, SQLDA *out) {
    out->n_used = 0;
    fldinfo_t scratch;
    fldinfo_init(&scratch);
    scratch.width = -1;
    st = qe.root ? qe.root->xec_describe_param(&qe, out, &scratch) : status_t(ST_OK);
}

void sql_select_t::xec_reset(status_t &st, SQLCA *ca) {
    trace_letters = -1; // read again by the next execute
    xec_level_t level(ca, XEC_SELECT);
    if (level.ok() && qe.root)
        qe.root->xec_resetscans(&qe);
    st = ST_OK;
}

// execute's work inside the level pushed for it.
void sql_select_t::next_row(status_t &st, xec_env_t *env, const char *u, SQLCA *ca) {
    ddm_name_copy(env->user, u, sizeof env->user);
    if (!bound && qe.onerow == 1) { // the one row of this binding was delivered
        if (ca)
            ca->sqlcode = ST_NODATA;
        st = ST_OK;
        return;
    }
    isolation_guard_t guard;
    if (qe.forupdt == 1) {
        env->forupdt = 1;
        tm_t *tm = tm_current();
        if (tm && (env->isolation == 0 || env->isolation == 1)) {
            guard.arm(tm, tm->tm_get_isolation());
            tm->tm_set_isolation(2);
        }
    }
    std::uint8_t produced = 0;
    st = qe.root ? qe.root->execute(&qe, produced) : status_t(ST_OK);
    if (st == ST_OK) {
        if (produced)
            currow = 1;
        else if (ca)
            ca->sqlcode = ST_NODATA;
    }
    bound = 0;
    if (st != ST_OK && ca && ca->sqlcode == 0)
        Xec_err(st);
}

void sql_select_t::execute(status_t &st, const char *u, SQLCA *ca) {
    currow = 0;
    xec_level_t level(ca, XEC_SELECT, nullptr, &trace_letters);
    if (!level.ok()) {
        st = level.status();
        return;
    }
    next_row(st, level.env(), u, ca);
}

void sql_select_t::getvals(status_t &st, SQLDA *out, int row, SQLCA *ca) {
    xec_level_t level(ca, XEC_SELECT, nullptr, &trace_letters);
    if (!level.ok()) {
        st = level.status();
        return;
    }
    st = qe.root ? qe.root->xec_getvals(&qe, static_cast<std::int16_t>(row), out) : status_t(ST_OK);
}

// The level of execute serves getvals too, made again what a push of getvals' own would be.
void sql_select_t::fetch_row(status_t &st, const char *u, SQLDA *out, int row, SQLCA *ca, bool *in_getvals) {
    *in_getvals = false;
    currow = 0;
    xec_level_t level(ca, XEC_SELECT, nullptr, &trace_letters);
    if (!level.ok()) {
        st = level.status();
        return;
    }
    xec_env_t *env = level.env();
    next_row(st, env, u, ca);
    if (st != ST_OK || (ca && ca->sqlcode != 0))
        return;
    *in_getvals = true;
    // getvals' own push would leave the user and the mark of a select for update unset; the
    // isolation level is still the one the push read, as execute sets back any level it sets.
    env->user[0] = '\0';
    env->forupdt = 0;
    st = qe.root ? qe.root->xec_getvals(&qe, static_cast<std::int16_t>(row), out) : status_t(ST_OK);
}

void sql_select_t::alloc(status_t &st, SQLCA *ca) {
    xec_level_t level(ca, XEC_SELECT);
    if (!level.ok()) {
        st = level.status();
        return;
    }
    xec_env_t *env = level.env();
    tds_hdl_t seg = segment_handle(*this);
    if (qe.segsz != 0) {
        qe.segsz = round_up(qe.segsz);
        if ((st = seg.tds_malloc(SEGMENT, qe.segsz, &env->segbase)) != ST_OK) {
            st = Xec_err(st);
            return;
        }
    }
    for_each_table(qe, [&](tblinfo_t *t) {
        if (!t->temp)
            return;
        if (!t->keepseg || !env->segbase) {
            t->created = t->filled = 0;
            return;
        }
        t->segcopy = segment_copy(t, env->segbase);
        auto *copy = static_cast<tblinfo_t *>(t->segcopy);
        std::memcpy(static_cast<void *>(copy), t, sizeof *t);
        copy->created = copy->filled = 0;
        copy->segflag = 1;
        copy->segcopy = nullptr;
        copy->rsshdl = nullptr; // the copy makes handles of its own
        copy->tplhdl = nullptr;
        copy->scanhdl = nullptr;
        copy->cur_tid = copy->null_tid = copy->saved_tid = nullptr;
    });
    st = ST_OK;
}

void sql_select_t::xec_refetch(status_t &st, SQLCA *ca) {
    xec_level_t level(ca, XEC_SELECT);
    st = ST_OK;
    if (!level.ok())
        return;
    xec_env_t *env = level.env();
    tds_hdl_t seg = segment_handle(*this);
    if (seg.tds_bind(SEGMENT, &env->segbase) != ST_OK)
        return;
    for_each_table(qe, [&](tblinfo_t *t) {
        if (t->keepseg)
            t->segcopy = segment_copy(t, env->segbase);
    });
}

// The segment is bound before the kept copies are read: a new level has no segment base.
void sql_select_t::free(status_t &st, SQLCA *ca) {
    xec_level_t level(ca, XEC_SELECT);
    st = ST_OK;
    if (!level.ok()) {
        st = level.status();
        return;
    }
    xec_env_t *env = level.env();
    tds_hdl_t seg = segment_handle(*this);
    const bool bound_segment = seg.tds_bind(SEGMENT, &env->segbase) == ST_OK;
    status_t failed = ST_OK;
    for_each_table(qe, [&](tblinfo_t *t) {
        if (!t->temp || failed != ST_OK)
            return;
        tblinfo_t *e = t;
        if (t->keepseg) {
            if (!bound_segment)
                return;
            e = static_cast<tblinfo_t *>(t->segcopy = segment_copy(t, env->segbase));
        }
        if (!e->created)
            return;
        status_t s = xec_rss(e);
        if (s == ST_OK)
            s = e->rsshdl->tpl_drop_table(rssid_t(e->segid), e->tblid);
        if (s != ST_OK) {
            failed = Xec_err(s);
            return;
        }
        e->created = e->filled = 0;
        if (e != t) { // the copy's handles are its own
            delete e->tplhdl;
            delete e->scanhdl;
            delete e->rsshdl;
            e->tplhdl = nullptr, e->scanhdl = nullptr, e->rsshdl = nullptr;
        }
    });
    if (failed != ST_OK) {
        st = failed;
        return;
    }
    if (bound_segment)
        seg.tds_release();
    env->segbase = nullptr;
}

void sql_select_t::xec_fetchtid(status_t &st, const char *u, SQLDA *in, SQLDA *out, SQLCA *ca) {
    auto refuse = [&] {
        if (ca)
            ca->sqlcode = ST_NOT_POSITIONED;
        st = ST_NOT_POSITIONED;
    };
    if (!currow || !in || !out || in->n_alloc < 1 || !in->data[0] || out->n_alloc < 1 || !qe.tids) {
        refuse();
        return;
    }
    const char *text = static_cast<const char *>(in->data[0]);
    std::string name(text, strnlen(text, in->len[0] > 0 ? static_cast<std::size_t>(in->len[0]) : 0));
    std::string owner = u ? u : "";
    if (std::size_t dot = name.find('.'); dot != std::string::npos) {
        owner = name.substr(0, dot);
        name = name.substr(dot + 1);
    }
    for (char &c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    tblinfo_t *cur = nullptr;
    for_each_table(qe, [&](tblinfo_t *t) {
        if (!cur && owner == t->owner && name == t->tblname)
            cur = t;
    });
    if (!cur) {
        refuse();
        return;
    }
    int tblno = cur->tblno;
    const int ntables = dls_count(qe.tables);
    for (int round = 0; round < ntables; ++round) {
        tblinfo_t *next = nullptr;
        for_each_table(qe, [&](tblinfo_t *t) {
            if (!next && t->origin == cur)
                next = t;
        });
        if (!next)
            break;
        if (!next->view) {
            tblno = next->tblno;
            break;
        }
        cur = next;
    }
    data_t *rowid = data_get_obj(DT_ROWID, 0, 1);
    if (!rowid || tblno < 0 || tblno >= ntables || !qe.tids[tblno]) {
        delete rowid;
        refuse();
        return;
    }
    rowid->set_tid(qe.tids[tblno]);
    st = rowid->data_to_host(out->data[0], HOST_TEXT, out->len[0]);
    const bool trace = xec_tracing();
    if (trace) {
        const std::string rule(79, '-');
        elog_trace() << rule << "\nSQL_FETCHTID Output: \n"
                     << "Username = " << owner << "\nTablename = " << name << "\nTblnum = " << tblno
                     << "\nRowid = " << static_cast<const char *>(out->data[0]) << "\n"
                     << rule << "\n";
    }
    delete rowid;
    if (ca)
        ca->sqlerrd[3] = 1;
}

void sql_select_t::print_body() {
    const int n = qe.tables ? dls_count(qe.tables) : 0;
    for (int i = 0; qe.tids && i < n; ++i) {
        char text[18] = {};
        if (qe.tids[i])
            qe.tids[i]->tid_to_char(text, sizeof text);
        elog_trace() << text << " ";
    }
    elog_trace() << "\n";
}
