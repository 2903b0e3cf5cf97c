// The storage interface: the handles through which the engine reaches rows.
//
//   rss_hdl_ctor   a record storage handle (the factory of table, scan, index and row-id handles)
//   rss_hdl_t      record storage handle
//   tpl_hdl_t, tpl_scanhdl_t, idx_hdl_t, ix_scanhdl_t   the handles it makes
//   fld_hdl_ctor   long-data field handles are not provided: -20024
//   fld_hdl_t      the field handle of a long value
//   sm_query_flag, sm_query_list   capability queries over rss_get_idxmethods
#pragma once

#include "engine/dict/store/tid.h"

// The platform's out-of-memory HRESULT, answered as a status by the factories that report it.
constexpr int SM_E_OUTOFMEMORY = static_cast<int>(0x8007000EU);

class sm_hdl_t;
class fldl_val_t;

// Table, table scan, index and index scan handles: deleted through their virtual destructors by
// whoever holds them; their operations come with the storage layer's tables and indexes.
class tpl_hdl_t : public eng_obj_t {
  public:
    virtual ~tpl_hdl_t() = default;
};
class tpl_scanhdl_t : public eng_obj_t {
  public:
    virtual ~tpl_scanhdl_t() = default;
};
class idx_hdl_t : public eng_obj_t {
  public:
    virtual ~idx_hdl_t() = default;
};
class ix_scanhdl_t : public eng_obj_t {
  public:
    virtual ~ix_scanhdl_t() = default;
};

class rss_hdl_t : public eng_obj_t {
  public:
    virtual ~rss_hdl_t() = default;
    virtual status_t tpl_hdl_ctor(void *context, rssid_t id, tpl_hdl_t **out) = 0;
    virtual status_t tpl_scanhdl_ctor(void *context, rssid_t id, int ignored, tpl_scanhdl_t **out) = 0;
    virtual status_t idx_hdl_ctor(void *context, rssid_t id, int index_id, int ignored, idx_hdl_t **out) = 0;
    virtual status_t ix_scanhdl_ctor(void *context, rssid_t id, int index_id, int search_kind,
                                     int count, fldl_val_t *keys, ix_scanhdl_t **out) = 0;
    // A new row id with all fields 0.
    virtual status_t tid_hdl_ctor(tid_hdl_t **out) = 0;
    // Capabilities of an index method (see sm_query_flag).
    virtual status_t rss_get_idxmethods(const int *kind, const char *method, int *length,
                                        unsigned char *buffer, int *count) = 0;
};

// Makes a record storage handle; it reads neither the manager nor the context word. Answers 0
// also when memory runs out, leaving *out null.
status_t rss_hdl_ctor(sm_hdl_t *manager, int context, rss_hdl_t **out);

bool sm_query_flag(rss_hdl_t *rss, char method, int kind);
void sm_query_list(rss_hdl_t *rss, char method, int kind, int *count, int *list);

class fld_hdl_t : public eng_obj_t {
  public:
    virtual ~fld_hdl_t() = default;
    virtual status_t fld_assign(const fld_hdl_t &other) = 0;
    virtual status_t fld_get_locator(char *text, int length) = 0;
    virtual status_t fld_set_locator(int host_type, const char *text, int length) = 0;
    virtual status_t fld_read(void *buffer, std::int16_t *length, std::int16_t offset) = 0;
    virtual status_t fld_write(const void *buffer, std::int16_t *length, std::int16_t offset) = 0;
};

status_t fld_hdl_ctor(int column, fld_hdl_t **out);
