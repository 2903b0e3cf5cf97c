// The catalog-statement runner: the dictionary's catalog statements run through the statement
// manager's own requests as internal runs (the dictionary's cat_scope_t has raised the internal
// counter).
//
//   rq_runner   the runner that the engine's start installs
#include "odbc/rq/rq.h"

#include "engine/dict/catrun.h"
#include "engine/exec/xec_env.h"
#include "engine/runtime/sqlda.h"
#include "odbc/ssm/ssm_impl.h"

#include <cstring>

namespace {

// One SQLDA over the columns of a call: entry i takes column i's host type, length and data;
// the 16-bit indicators live here and are copied from and to the columns' 32-bit ones.
class vars_area_t {
  public:
    explicit vars_area_t(const cat_vars_t *vars) : vars_(vars) {
        const int n = vars ? vars->count() : 0;
        if (n == 0)
            return;
        area_ = sqlda_alloc(n, 0);
        if (!area_)
            return;
        for (int i = 0; i < n; ++i) {
            const cat_var_t &v = (*vars)[i];
            area_->type[i] = v.host;
            area_->len[i] = static_cast<std::int16_t>(v.len);
            area_->data[i] = v.data;
            ind_[i] = static_cast<std::int16_t>(v.ind ? *v.ind : 0);
            area_->ind[i] = &ind_[i];
        }
        area_->n_used = static_cast<std::int16_t>(n);
        area_->rows = 1;
    }
    ~vars_area_t() { sqlda_free(area_); }
    vars_area_t(const vars_area_t &) = delete;
    vars_area_t &operator=(const vars_area_t &) = delete;

    // Null for no columns; ok() is false when columns exist but the area could not be had.
    SQLDA *area() const { return area_; }
    bool ok() const { return area_ || !vars_ || vars_->count() == 0; }
    // The indicators of a delivered row back into the columns.
    void copy_back() const {
        for (int i = 0; area_ && i < vars_->count(); ++i)
            if (std::int32_t *ind = (*vars_)[i].ind)
                *ind = ind_[i] < 0 ? -1 : 0;
    }

  private:
    const cat_vars_t *vars_;
    SQLDA *area_ = nullptr;
    std::int16_t ind_[CAT_VARS] = {};
};

status_t refuse(status_t &st, SQLCA *ca) {
    st = ST_NOMEM;
    if (ca)
        ca->sqlcode = st;
    return st;
}

class rq_runner_t final : public cat_runner_t {
  public:
    void open(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text, const cat_vars_t *in,
              SQLCA *ca) override {
        vars_area_t area(in);
        if (!area.ok()) {
            refuse(st, ca);
            return;
        }
        st = ssm_open(user, id, dyn(textsent), text, area.area(), ca, "");
    }
    void fetch(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
               const cat_vars_t &out, SQLCA *ca) override {
        vars_area_t area(&out);
        if (!area.area()) {
            refuse(st, ca);
            return;
        }
        st = ssm_fetch(user, id, dyn(textsent), text, area.area(), ca);
        if (st == ST_OK && ca->sqlcode == 0)
            area.copy_back();
    }
    void close(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
               SQLCA *ca) override {
        st = ssm_close(user, id, dyn(textsent), text, ca);
    }
    void select(status_t &st, const char *user, const qre_uid_t *id, const char *text, const cat_vars_t *in,
                const cat_vars_t &out, SQLCA *ca) override {
        vars_area_t input(in), output(&out);
        if (!input.ok() || !output.area()) {
            refuse(st, ca);
            return;
        }
        st = ssm_select(user, id, text, input.area(), output.area(), ca);
        if (st == ST_OK && ca->sqlcode == 0)
            output.copy_back();
    }
    void execute(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
                 const cat_vars_t *in, SQLCA *ca) override {
        vars_area_t area(in);
        if (!area.ok()) {
            refuse(st, ca);
            return;
        }
        st = ssm_execute(user, id, dyn(textsent), text, area.area(), ca);
    }
    void prepare(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text,
                 SQLCA *ca) override {
        st = ssm_prepare(user, id, dyn(textsent), text, ca);
    }
    // The caller's scope already counts the run: prepare and execute without raising the
    // counter again (the dictionary recognises its own run by the depth).
    void prepexec(status_t &st, const char *user, const qre_uid_t *id, int textsent, const char *text, std::int32_t *,
                  SQLCA *ca) override {
        st = ssm_prepare(user, id, dyn(textsent), text, ca);
        if (st == ST_OK)
            st = ssm_execute(user, id, dyn(textsent), text, nullptr, ca);
        if (st != ST_OK)
            st = Xec_err(st);
    }
    int isolation() override { return ssm_isolation(); }
    qre_uid_t transid() override { return ssm_curr_transid(); }
    status_t admin(int request, void *parameters) override { return stg_admin(request, parameters); }
    status_t senv(xec_env_t **previous, SQLCA *ca) override { return xec_senv(previous, ca); }
    void uenv(xec_env_t *previous) override { xec_uenv(previous); }

  private:
    static std::uint8_t dyn(int textsent) { return textsent ? 1 : 0; }
};

rq_runner_t runner;

} // namespace

cat_runner_t *rq_runner() { return &runner; }
