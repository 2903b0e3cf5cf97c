// Document class tables: one row per object of a class, the object id in column 0 and one
// column per member. Static members are read as automation properties, dynamic ones through
// the object's attribute sets. The column plan (DISPIDs, attribute ids, accessors) is made by
// the first fetch of a handle and used for every later row, so a handle's callers pass the same
// column list on every fetch; how each column is read (its DISPID, attribute set and id) is
// found once per class table and kept in its catalog entry for the later handles. A scan may
// read a row in parts: the columns of its fetch, then (tpl_scan_fetch_rest) further ones of one
// or two more lists, each with a plan of its own; an attribute set is bound to a row's object only when a column of
// the row is read through it. A scan asks the extent's enumerator for its elements in batches
// and reads each row through the object the enumerator gave, without asking for it by id.
//
//   cls_scan_make    a scan over the objects of the class's extent
//   cls_table_make   the class table handle (fetch by row id, and by object id: the object id
//                    is the table's key, its row id carries it; the keys in order from a
//                    given one on, for ranges of object ids)
#include "engine/store/store_impl.h"

#include "engine/runtime/values/data.h"
#include "engine/runtime/values/fldl_val.h"
#include "platform/framework/propbag.h"

#include <algorithm>
#include <cstdio>

namespace {

enum plan_kind : std::int16_t { PLAN_ATTRIBUTE = 1, PLAN_PROPERTY = 16, PLAN_OBJECT_ID = 256 };

// A column of a plan; set indexes the reader's accessors.
using plan_node_t = mm_read_t;

// One attribute set of the current row's object, and what rebinds it to the next object.
struct accessor_t {
    com_ptr<IZAttributeSet> set;
    com_ptr<IZAttributeDefinitions> definitions;
    ULONG_PTR data[4] = {};
    ULONG_PTR descriptor = 0;
    unsigned row = 0; // the reader's row the set is bound to
};

// What the scan and the table handle share: the plan of one class table and the reading of
// one object's row through it.
class class_reader_t {
  public:
    // Fills fields with the row of object id of the table at catalog position pos; a scan
    // passes the object its enumerator gave (it holds a reference until the next row), else the
    // object is asked of the persist manager by its id.
    status_t read(int pos, ZObjectId id, std::span<const sm_field_t> fields, IUnknown *given = nullptr);
    // The same for a scan's next row, in line once the plan is made: the object it gives holds
    // the document.
    [[gnu::always_inline]] status_t read_given(int pos, ZObjectId id, std::span<const sm_field_t> fields,
                                               IUnknown *given) {
        if (!planned_ || pos != pos_)
            return read(pos, id, fields, given);
        return read_planned(id, fields, given);
    }
    // The same for a lookup by id, in line once the plan is made through the same persist manager.
    [[gnu::always_inline]] status_t read_key(int pos, ZObjectId id, std::span<const sm_field_t> fields,
                                             const IZPersistManager *persist) {
        if (!planned_ || pos != pos_ || persist != persist_)
            return read(pos, id, fields);
        return read_planned(id, fields, nullptr);
    }
    // The further parts a row may be read in after its first, each by a plan of its own.
    static constexpr int REST_PARTS = 2;
    // Fills further fields of the row read last, those of its part'th further part.
    status_t read_rest(int part, std::span<const sm_field_t> fields);
    // The scan no longer holds the object it gave: a later read of the row asks for it by id.
    void drop_given() {
        given_ = nullptr;
        object_.reset();
        dispatch_.reset();
    }

  private:
    [[gnu::always_inline]] status_t read_planned(ZObjectId id, std::span<const sm_field_t> fields, IUnknown *given) {
        id_ = id;
        given_ = given;
        ++row_;
        object_.reset();
        dispatch_.reset();
        if (!by_dispatch_)
            return object() ? fill(plan_, fields, nullptr) : status_t(SM_END_OF_SCAN);
        IDispatch *properties = dispatch(); // asked once, then handed to each property read
        return properties ? fill(plan_, fields, properties) : status_t(SM_END_OF_SCAN);
    }
    status_t build_plan(mm_table_t &table, std::span<const sm_field_t> fields, std::vector<plan_node_t> &plan);
    status_t plan_column(mm_column_t &column, plan_node_t *node);
    status_t plan_member(IZMetaMember *member, plan_node_t *node);
    status_t plan_attribute(IZMetaMember *member, BSTR name, plan_node_t *node);
    status_t plan_property(BSTR name, plan_node_t *node);
    status_t find_sets();
    status_t bind(accessor_t &a);
    // properties is the row's object as IDispatch when it was asked already, else null.
    [[gnu::always_inline]] status_t fill(const std::vector<plan_node_t> &plan, std::span<const sm_field_t> fields,
                                         IDispatch *properties);
    [[gnu::always_inline]] status_t read_property(DISPID dispid, data_t *value, IDispatch *properties);
    [[gnu::always_inline]] status_t read_attribute(const plan_node_t &node, data_t *value);
    void clear_variant();
    [[gnu::always_inline]] IUnknown *object();
    [[gnu::always_inline]] IDispatch *dispatch();
    [[gnu::always_inline]] bool row_exists();

    int pos_ = -1; // the table the plans belong to
    bool planned_ = false, rest_planned_[REST_PARTS] = {};
    bool by_dispatch_ = false; // the plan reads properties
    std::vector<plan_node_t> plan_, rest_plans_[REST_PARTS];
    unsigned row_ = 0;                  // counts the rows read
    std::vector<accessor_t> accessors_; // the last one is always empty
    bool sets_found_ = false;
    IZPersistManager *persist_ = nullptr;
    ZObjectId id_ = 0;
    IUnknown *given_ = nullptr;                       // the current row's object as the scan holds it, or null
    com_ptr<IUnknown> object_;                        // of the current row, asked once
    com_ptr<IDispatch> dispatch_;                     // likewise
    VARIANT variant_{};                               // a property's value: VT_EMPTY between reads
    EXCEPINFO exception_{};                           // what a failing Invoke told: empty between reads
    DISPPARAMS no_arguments_{nullptr, nullptr, 0, 0}; // a property get's, never changed
    UINT bad_argument_ = 0;
};

inline IUnknown *class_reader_t::object() {
    if (given_)
        return given_;
    if (!object_)
        persist_->GetObject(id_, IID_IUnknown, object_.put_void());
    return object_.get();
}

inline IDispatch *class_reader_t::dispatch() {
    if (!dispatch_) {
        if (given_)
            given_->QueryInterface(IID_IDispatch, dispatch_.put_void());
        else
            persist_->GetObject(id_, IID_IDispatch, dispatch_.put_void());
    }
    return dispatch_.get();
}

status_t class_reader_t::read(int pos, ZObjectId id, std::span<const sm_field_t> fields, IUnknown *given) {
    MetadataManager *mm = MetadataManager::get();
    if (!mm || !mm->persist || pos < 0 || pos >= mm->table_count() || !mm->tables[static_cast<std::size_t>(pos)].cls)
        return SM_END_OF_SCAN;
    persist_ = mm->persist.get();
    id_ = id;
    given_ = given;
    ++row_;
    object_.reset();
    dispatch_.reset();
    if (pos != pos_) { // a row of another table than the plans'
        pos_ = pos, planned_ = by_dispatch_ = false, plan_.clear(), accessors_.clear(), sets_found_ = false;
        for (int i = 0; i < REST_PARTS; ++i)
            rest_planned_[i] = false, rest_plans_[i].clear();
    }
    if (!row_exists())
        return SM_END_OF_SCAN; // no object bears that id
    if (!planned_) {
        if (status_t st = build_plan(mm->tables[static_cast<std::size_t>(pos)], fields, plan_); st != ST_OK)
            return st;
        planned_ = true;
        by_dispatch_ = std::any_of(plan_.begin(), plan_.end(),
                                   [](const plan_node_t &n) { return n.kind == PLAN_PROPERTY; });
    }
    return fill(plan_, fields, nullptr);
}

// The row's object is asked for in the form its first part reads first: as IDispatch when
// that part reads properties, else as IUnknown; a row asks for IUnknown only when it binds an
// attribute set.
inline bool class_reader_t::row_exists() { return by_dispatch_ ? dispatch() != nullptr : object() != nullptr; }

status_t class_reader_t::read_rest(int part, std::span<const sm_field_t> fields) {
    MetadataManager *mm = MetadataManager::get();
    if (!planned_ || !mm || pos_ < 0 || pos_ >= mm->table_count() || !row_exists())
        return SM_END_OF_SCAN;
    std::vector<plan_node_t> &plan = rest_plans_[part];
    if (!rest_planned_[part]) {
        if (status_t st = build_plan(mm->tables[static_cast<std::size_t>(pos_)], fields, plan); st != ST_OK)
            return st;
        rest_planned_[part] = true;
    }
    return fill(plan, fields, nullptr);
}

status_t class_reader_t::build_plan(mm_table_t &table, std::span<const sm_field_t> fields,
                                    std::vector<plan_node_t> &plan) {
    plan.clear();
    for (const sm_field_t &f : fields) {
        plan_node_t node{PLAN_OBJECT_ID, -1, 0, VT_EMPTY};
        if (f.column != 0) {
            if (f.column < 0 || f.column >= table.column_count)
                return E_FAIL;
            status_t st = plan_column(table.columns[static_cast<std::size_t>(f.column)], &node);
            if (st != ST_OK)
                return st;
        }
        plan.push_back(node);
    }
    return ST_OK;
}

// How the column is read: found by its table's first read, then taken from the catalog entry.
// An attribute's set is still looked up on the reader's own object, once.
status_t class_reader_t::plan_column(mm_column_t &column, plan_node_t *node) {
    if (column.read.kind == 0) {
        if (!column.member)
            return E_FAIL;
        plan_node_t found{};
        status_t st = plan_member(column.member.get(), &found);
        if (st != ST_OK)
            return st;
        column.read = found;
    }
    *node = column.read;
    if (node->kind == PLAN_ATTRIBUTE && node->set >= 0) {
        if (status_t st = find_sets(); st != ST_OK)
            return st;
        if (static_cast<std::size_t>(node->set) + 1 >= accessors_.size())
            node->set = -1; // this object has fewer sets: none defines the member
    }
    return ST_OK;
}

status_t class_reader_t::plan_member(IZMetaMember *member, plan_node_t *node) {
    BSTR name = nullptr;
    HRESULT hr = member->GetName(&name);
    if (FAILED(hr))
        return hr;
    BOOL dynamic = 0;
    hr = member->IsDynamic(&dynamic);
    status_t st = FAILED(hr) ? status_t(hr) : dynamic ? plan_attribute(member, name, node) : plan_property(name, node);
    SysFreeString(name);
    return st;
}

// The first attribute set whose definitions define the member's name reads it.
status_t class_reader_t::plan_attribute(IZMetaMember *member, BSTR name, plan_node_t *node) {
    *node = {PLAN_ATTRIBUTE, -1, 0, VT_EMPTY};
    status_t st = find_sets();
    if (st != ST_OK)
        return st;
    std::string text;
    if (!ole_narrow(name, SysStringLen(name), &text))
        return SM_NO_TEXT;
    for (std::size_t i = 0; i + 1 < accessors_.size(); ++i) {
        LONG id = 0;
        if (accessors_[i].definitions->FindAttribute(text.c_str(), &id) == S_OK) {
            node->set = static_cast<int>(i), node->id = id;
            break;
        }
    }
    HRESULT hr = member->GetValueType(&node->type);
    return FAILED(hr) ? status_t(hr) : status_t(ST_OK);
}

status_t class_reader_t::plan_property(BSTR name, plan_node_t *node) {
    IDispatch *object = dispatch();
    if (!object)
        return E_FAIL;
    DISPID dispid = DISPID_UNKNOWN;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_SYSTEM_DEFAULT, &dispid);
    if (FAILED(hr))
        return hr;
    *node = {PLAN_PROPERTY, -1, dispid, VT_EMPTY};
    return ST_OK;
}

// The attribute sets of the current object, once per plan; sets that do not answer the
// attribute-set interface are skipped.
status_t class_reader_t::find_sets() {
    if (sets_found_)
        return ST_OK;
    sets_found_ = true;
    IUnknown *target = object();
    com_ptr<IEnumUnknown> sets;
    HRESULT hr = target ? ZPropGetAttributeSets(target, sets.put()) : E_FAIL;
    if (FAILED(hr))
        return hr;
    accessors_.assign(1, accessor_t{});
    for (;;) {
        com_ptr<IUnknown> element;
        ULONG fetched = 0;
        if (sets->Next(1, element.put(), &fetched) != S_OK || fetched != 1)
            break;
        accessor_t a;
        a.row = row_; // the set of the current object
        if (element.query(IID_IZAttributeSet, &a.set) != S_OK)
            continue;
        hr = ZPropDescribeSet(a.set.get(), &a.descriptor);
        if (SUCCEEDED(hr))
            hr = a.set->GetDefinitions(a.definitions.put());
        if (SUCCEEDED(hr))
            hr = a.definitions->GetDefinitionData(a.data);
        if (FAILED(hr))
            return hr;
        accessors_.insert(accessors_.end() - 1, std::move(a));
    }
    return ST_OK;
}

// Moves the accessor to the current object's set.
status_t class_reader_t::bind(accessor_t &a) {
    if (a.row == row_)
        return ST_OK;
    a.set.reset();
    IUnknown *target = object();
    HRESULT hr = target ? ZPropBindSet(a.descriptor, target, a.data, a.set.put()) : E_FAIL;
    if (FAILED(hr))
        return hr;
    a.row = row_;
    return ST_OK;
}

// Properties first: most columns are static members.
inline status_t class_reader_t::fill(const std::vector<plan_node_t> &plan, std::span<const sm_field_t> fields,
                                     IDispatch *properties) {
    std::size_t n = std::min(fields.size(), plan.size());
    for (std::size_t i = 0; i < n; ++i) {
        const plan_node_t &node = plan[i];
        data_t *value = fields[i].value;
        status_t st = ST_OK;
        if (node.kind == PLAN_PROPERTY)
            st = read_property(node.id, value, properties);
        else if (node.kind == PLAN_OBJECT_ID)
            st = mm_set_int(value, id_);
        else if (node.kind == PLAN_ATTRIBUTE)
            st = read_attribute(node, value);
        if (st != ST_OK)
            return st;
    }
    return ST_OK;
}

inline status_t class_reader_t::read_attribute(const plan_node_t &node, data_t *value) {
    if (node.set < 0) {
        value->set_null(); // no attribute set defines the member
        return ST_OK;
    }
    accessor_t &a = accessors_[static_cast<std::size_t>(node.set)];
    if (status_t bound = bind(a); bound != ST_OK)
        return bound;
    void *p = nullptr;
    HRESULT hr = a.set->GetValue(a.descriptor, node.id, &p);
    if (FAILED(hr))
        return hr;
    if (hr == S_FALSE) {
        value->set_null(); // the object has no value
        return ST_OK;
    }
    return mm_set_value(value, node.type, p, persist_);
}

inline status_t class_reader_t::read_property(DISPID dispid, data_t *value, IDispatch *properties) {
    IDispatch *object = properties ? properties : dispatch();
    if (!object)
        return E_FAIL;
    HRESULT hr = object->Invoke(dispid, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &no_arguments_,
                                &variant_, &exception_, &bad_argument_);
    if (FAILED(hr)) {
        SysFreeString(exception_.bstrSource);
        SysFreeString(exception_.bstrDescription);
        SysFreeString(exception_.bstrHelpFile);
        exception_ = EXCEPINFO{};
        return hr;
    }
    status_t st = ST_OK; // most numbers are stored without a call, and own nothing to clear
    if (variant_.vt == VT_BSTR) {
        st = mm_set_bstr(value, variant_.bstrVal);
        SysFreeString(variant_.bstrVal);
        variant_.vt = VT_EMPTY;
        return st;
    }
    if (mm_store_number(value, variant_.vt, &variant_.iVal, &st)) {
        variant_.vt = VT_EMPTY;
        return st;
    }
    st = mm_set_variant(value, variant_, persist_);
    clear_variant();
    return st;
}

// Clears the property value as VariantClear would: a number owns nothing; whatever else is
// VariantClear's.
void class_reader_t::clear_variant() {
    if (!variant_owns_nothing(variant_.vt))
        VariantClear(&variant_);
    variant_.vt = VT_EMPTY;
}

// ---- The scan ----

class class_scan_t final : public tpl_scanhdl_t {
  public:
    status_t open(int table_id);

    status_t tpl_scan_fetch(fldl_val_t *fields, tid_hdl_t *tid) override;
    status_t tpl_scan_fetch_rest(fldl_val_t *fields) override;
    status_t tpl_scan_lck_demote_row(int) override {
        // Document rows are read without row locks: nothing to demote or release.
        err_trace(MOD_TPL, "tpl_scan_lck_demote_row", "not yet implemented");
        return ST_OK;
    }
    status_t tpl_scan_lck_unlock_row() override {
        err_trace(MOD_TPL, "tpl_scan_lck_unlock_row", "not yet implemented");
        return ST_OK;
    }
    ~class_scan_t() override;
    // The id of the extent's next object; -10002 at the end. With an object enumerator the
    // scan holds the object until the next call.
    status_t next_id(ZObjectId *id);

  private:
    // The enumerator is asked for this many elements at a time.
    static constexpr ULONG BATCH = 64;
    // Rows between a row whose object is prefetched and the current one.
    static constexpr ULONG AHEAD = 8;
    status_t refill();
    void drop_batch();

    int pos_ = -1;
    com_ptr<IZEnumObjectIds> ids_;
    com_ptr<IEnumUnknown> objects_;
    // The batch: ids (an id enumerator) or objects, each with the enumerator's reference, from
    // next_ on; ended_ once the enumerator answered fewer than asked.
    ZObjectId batch_ids_[BATCH] = {};
    IUnknown *batch_objects_[BATCH] = {};
    ULONG fetched_ = 0, next_ = 0;
    bool ended_ = false;
    com_ptr<IUnknown> current_;         // the object of the current row, from the object enumerator
    com_ptr<IZPersistManager> persist_; // the document's, which gives each object's id
    class_reader_t reader_;
    sm_fields_t fields_, rest_[class_reader_t::REST_PARTS];
    const fldl_val_t *listed_ = nullptr;                             // the field list fields_ holds
    const fldl_val_t *rest_listed_[class_reader_t::REST_PARTS] = {}; // and each of rest_
};

status_t class_scan_t::open(int table_id) {
    MetadataManager *mm = MetadataManager::get();
    pos_ = mm ? mm->position_of(table_id) : -1;
    if (pos_ < 0 || !mm->extents)
        return SM_NO_TABLE;
    persist_ = mm->persist;
    const mm_table_t &table = mm->tables[static_cast<std::size_t>(pos_)];
    com_ptr<IUnknown> key;
    HRESULT hr = table.cls->GetExtentKey(key.put());
    if (FAILED(hr))
        return hr;
    com_ptr<IUnknown> extent;
    hr = mm->extents->GetExtent(key.get(), 1, extent.put());
    key.reset();
    if (FAILED(hr))
        return hr;
    if (!extent)
        return SM_NO_TABLE;
    com_ptr<IZExtentDescription> description;
    extent.query(IID_IZExtentDescription, &description);
    if (!description)
        return SM_NO_TABLE;
    com_ptr<IUnknown> contents;
    hr = description->GetContents(contents.put());
    if (FAILED(hr))
        return hr;
    LONG kind = 0;
    hr = description->GetContentKind(&kind);
    if (FAILED(hr))
        return hr;
    return kind == ZEXTENT_OBJECTS ? contents.query(IID_IEnumUnknown, &objects_)
                                   : contents.query(IID_IZEnumObjectIds, &ids_);
}

class_scan_t::~class_scan_t() { drop_batch(); }

void class_scan_t::drop_batch() {
    for (ULONG i = next_; objects_ && i < fetched_; ++i)
        batch_objects_[i]->Release();
    fetched_ = next_ = 0;
}

// The next elements of the enumerator; -10002 when it has none left.
status_t class_scan_t::refill() {
    drop_batch();
    if (ended_)
        return SM_END_OF_SCAN;
    ULONG fetched = 0;
    HRESULT hr = ids_       ? ids_->Next(BATCH, batch_ids_, &fetched)
                 : objects_ ? objects_->Next(BATCH, batch_objects_, &fetched)
                            : S_FALSE;
    if (FAILED(hr) || fetched > BATCH)
        fetched = 0;
    ended_ = hr != S_OK || fetched < BATCH;
    fetched_ = fetched;
    for (ULONG i = 0; objects_ && i < AHEAD && i < fetched; ++i)
        __builtin_prefetch(batch_objects_[i]); // the batch's first rows, which no earlier row prefetched
    return fetched ? status_t(ST_OK) : status_t(SM_END_OF_SCAN);
}

status_t class_scan_t::next_id(ZObjectId *id) {
    if (next_ == fetched_)
        if (status_t st = refill(); st != ST_OK)
            return st;
    const ULONG i = next_++;
    if (ids_) {
        *id = batch_ids_[i];
        return ST_OK;
    }
    current_ = com_ptr<IUnknown>::adopt(batch_objects_[i]); // the enumerator's reference
    if (i + AHEAD < fetched_)
        __builtin_prefetch(batch_objects_[i + AHEAD]); // a later row's object, read soon
    if (!persist_)
        return SM_END_OF_SCAN;
    if (HRESULT hr = persist_->GetObjectId(current_.get(), id, nullptr); FAILED(hr))
        return hr;
    // The id is read, not kept: the scan holds the object itself while its row is read.
    persist_->ReleaseObjectId(*id, nullptr);
    return ST_OK;
}

status_t class_scan_t::tpl_scan_fetch(fldl_val_t *fields, tid_hdl_t *tid) {
    ZObjectId id = 0;
    status_t st = next_id(&id);
    if (st != ST_OK) {
        reader_.drop_given(); // the object of the row read last may be gone
        return st;
    }
    if (fields != listed_ || fields_.size() != static_cast<std::size_t>(fields ? fields->count() : 0)) {
        fv_items(fields, &fields_); // a caller passes the same list on every fetch
        listed_ = fields;
    }
    st = current_ ? reader_.read_given(pos_, id, fields_, current_.get()) : reader_.read(pos_, id, fields_);
    if (st != ST_OK)
        return st;
    if (tid)
        tid->set(pos_, -1, -1, id);
    return ST_OK;
}

// A further part is told by its list: a caller passes the same lists on every row, the first
// list it passes being the first part.
status_t class_scan_t::tpl_scan_fetch_rest(fldl_val_t *fields) {
    int part = 0;
    while (part < class_reader_t::REST_PARTS && rest_listed_[part] && rest_listed_[part] != fields)
        ++part;
    if (part == class_reader_t::REST_PARTS)
        return sm_not_implemented(MOD_TPL, "tpl_scan_fetch_rest"); // a third further list
    sm_fields_t &rest = rest_[part];
    if (fields != rest_listed_[part] || rest.size() != static_cast<std::size_t>(fields ? fields->count() : 0)) {
        fv_items(fields, &rest);
        rest_listed_[part] = fields;
    }
    return reader_.read_rest(part, rest);
}

// ---- The table handle ----

class class_table_t final : public ro_table_t {
  public:
    class_table_t() : ro_table_t(MOD_TPL) {}
    status_t tpl_fetch(const tid_hdl_t *tid, int lock, fldl_val_t *fields) override;
    status_t tpl_fetch_key(rssid_t table, std::int32_t key, fldl_val_t *fields, tid_hdl_t *tid) override;
    status_t tpl_next_key(rssid_t table, std::int32_t from, std::int32_t *key) override;
    status_t lock_table(int, int) override {
        err_trace(MOD_TPL, "lock_table", "not yet implemented");
        return ST_OK;
    }

  private:
    int position(const MetadataManager &mm, int table_id);

    class_reader_t reader_;
    int position_ = -1;      // of the table the last lookup named
    bool refreshed_ = false; // its ids read again for a missing one
};

// The catalog position of the table, that of the last lookup when it still bears the id: a
// handle's lookups name one table.
int class_table_t::position(const MetadataManager &mm, int table_id) {
    if (position_ < 0 || position_ >= mm.table_count() ||
        mm.tables[static_cast<std::size_t>(position_)].id != table_id) {
        position_ = mm.position_of(table_id);
        refreshed_ = false;
    }
    return position_;
}

status_t class_table_t::tpl_fetch(const tid_hdl_t *tid, int, fldl_val_t *fields) {
    char text[100];
    status_t st = tid ? tid->tid_to_char(text, sizeof text) : status_t(ST_TID_TEXT);
    if (st < 0)
        return st;
    int pos = -1;
    ZObjectId id = 0;
    if (std::sscanf(text, "%d,%*d,%*d,%d", &pos, &id) != 2)
        return ST_TID_TEXT;
    fv_items(fields, &fields_);
    return reader_.read(pos, id, fields_);
}

// The ids of the objects of the class at catalog position pos, read from its extent when not
// yet read or when fresh (false when the extent cannot be read).
bool read_ids(int pos, int table_id, bool fresh) {
    mm_table_t &table = MetadataManager::get()->tables[static_cast<std::size_t>(pos)];
    if (table.object_ids_read && !fresh)
        return true;
    class_scan_t scan;
    if (scan.open(table_id) != ST_OK)
        return false;
    std::vector<ZObjectId> ids;
    for (ZObjectId next = 0; scan.next_id(&next) == ST_OK;)
        ids.push_back(next);
    table.object_ids.assign(std::move(ids));
    table.object_ids_read = true;
    return true;
}

// Whether an object of the class at catalog position pos bears the id. An id not among those
// read before has them read again, for an object added since, once per handle (a handle serves
// one execution of a statement): a join whose keys mostly name other classes' objects would
// otherwise read the whole extent for each of them.
bool class_holds(int pos, int table_id, ZObjectId id, bool *refreshed) {
    const mm_table_t &table = MetadataManager::get()->tables[static_cast<std::size_t>(pos)];
    const bool had = table.object_ids_read;
    if (had && table.object_ids.contains(id)) // most lookups: the ids are read and hold it
        return true;
    if (had && *refreshed)
        return false;
    *refreshed = true; // read now, for the first time or again
    return read_ids(pos, table_id, had) && table.object_ids.contains(id);
}

status_t class_table_t::tpl_fetch_key(rssid_t table, std::int32_t key, fldl_val_t *fields, tid_hdl_t *tid) {
    MetadataManager *mm = MetadataManager::get();
    const int pos = mm ? position(*mm, table.value()) : -1;
    if (pos < 0 || !mm->tables[static_cast<std::size_t>(pos)].cls || !class_holds(pos, table.value(), key, &refreshed_))
        return SM_END_OF_SCAN;
    fv_items(fields, &fields_);
    status_t st = reader_.read_key(pos, key, fields_, mm->persist.get());
    if (st == ST_OK && tid)
        tid->set(pos, -1, -1, key);
    return st;
}

// A range takes the ids as the last lookup read them: a class holds the objects its document
// was loaded with.
status_t class_table_t::tpl_next_key(rssid_t table, std::int32_t from, std::int32_t *key) {
    MetadataManager *mm = MetadataManager::get();
    const int pos = mm ? mm->position_of(table.value()) : -1;
    if (pos < 0 || !mm->tables[static_cast<std::size_t>(pos)].cls || !read_ids(pos, table.value(), false))
        return SM_END_OF_SCAN;
    ZObjectId id = 0;
    if (!mm->tables[static_cast<std::size_t>(pos)].object_ids.next(from, &id))
        return SM_END_OF_SCAN;
    *key = id;
    return ST_OK;
}

} // namespace

status_t cls_scan_make(int table_id, tpl_scanhdl_t **out) {
    auto *scan = new class_scan_t;
    *out = scan;
    return scan ? scan->open(table_id) : status_t(ST_OK);
}

tpl_hdl_t *cls_table_make() { return new class_table_t; }
