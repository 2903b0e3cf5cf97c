// The storage manager and the storage transaction.
//
//   sm_hdl_ctor    the storage manager; the first one attaches the document back end; every one
//                  installs the handle factories of the value classes (data_set_storage)
//   sm_attach_failure  why the last attach failed
//   sm_trans_ctor  the storage transaction (every operation succeeds and changes nothing)
//   sm_current, sm_set_current   the process global that holds the storage manager
//   sm_proc_ctor, sm_proc_list   the stored procedures (there are none)
#include "engine/store/temp.h"
#include "engine/runtime/values/vstore.h"

#include <string>

namespace {

sm_hdl_t *current_manager = nullptr;

std::string &attach_failure() {
    static auto *text = new std::string; // never destroyed: read by the driver at any time
    return *text;
}

class sm_impl_t final : public sm_hdl_t {
  public:
    ~sm_impl_t() override { release_back_end(); }

    status_t sm_prepare() override { return ST_OK; }
    status_t sm_shutdown() override {
        release_back_end();
        return ST_OK;
    }
    status_t sm_get_id(const char *, int *id) override {
        if (id)
            *id = 0;
        return ST_OK;
    }
    status_t sm_admin(int, void *) override { return sm_not_implemented(MOD_SM, "sm_admin"); }

    int sm_add_user() override { return ++users_; }
    int sm_drop_user() override { return users_ > 0 ? --users_ : 0; }
    int sm_users() const override { return users_; }
    tmp_store_t *sm_temp_store() override { return &temp_; }

  private:
    void release_back_end() {
        temp_.clear();
        MetadataManager::release();
    }

    int users_ = 1;
    tmp_store_t temp_;
};

class sm_trans_impl_t final : public sm_trans_t {
  public:
    status_t tr_begin(const char *, int, int, const qre_uid_t *) override { return ST_OK; }
    status_t tr_commit() override { return ST_OK; }
    status_t tr_abort() override { return ST_OK; }
    status_t tr_stmt_begin(int) override { return ST_OK; }
    status_t tr_stmt_undo() override { return ST_OK; }
    status_t tr_set_isolation(int, int) override { return ST_OK; }
    int tr_get_isolation() override { return 0; }
    status_t tr_stmt_stamp(int *, int) override { return ST_OK; }
    void tr_hook(int *) override {}
};

} // namespace

status_t sm_hdl_ctor(const char *, const char *, const char *, sm_hdl_t **out) {
    data_set_storage({rss_hdl_ctor, fld_hdl_ctor});
    auto *manager = new sm_impl_t;
    *out = manager;
    if (!manager)
        return SM_E_OUTOFMEMORY;
    if (!MetadataManager::get()) {
        mm_register_strings();
        MetadataManager *mm = MetadataManager::make();
        if (!mm)
            return SM_E_OUTOFMEMORY;
        attach_failure().clear();
        HRESULT hr = mm->attach();
        // Without a document the catalogs stay empty and the connection goes on.
        if (FAILED(hr) && hr != E_ABORT && hr != CO_E_APPNOTFOUND && hr != ZFW_E_NODOCUMENT) {
            attach_failure() = mm->failure;
            return SM_E_ATTACH;
        }
    }
    return ST_OK;
}

const char *sm_attach_failure() { return attach_failure().c_str(); }

status_t sm_trans_ctor(sm_hdl_t *, sm_trans_t **out) {
    *out = new sm_trans_impl_t;
    return ST_OK;
}

sm_hdl_t *sm_current() { return current_manager; }

sm_hdl_t *sm_set_current(sm_hdl_t *manager) {
    sm_hdl_t *previous = current_manager;
    current_manager = manager;
    return previous;
}

status_t sm_proc_ctor(const char *, const char *, bproc_t **out) {
    *out = nullptr;
    return ST_NOTIMPL;
}

status_t sm_proc_list(void *, int *count) {
    *count = 0;
    return ST_OK;
}
