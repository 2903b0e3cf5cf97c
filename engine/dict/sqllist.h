// Statement lists and the index description of a scan.
//
//   pe_item_t, pe_entry_t, se_item_t, ke_item_t, id_item_t, pred_item_t   list elements
//   num_item_t, numlist_new, numlist_add, numlist_at   lists of 16-bit numbers (columns,
//                  maps, directions)
//   sql_pelist     projection elements (a node's output list, group-by and join predicate lists)
//   sql_pexprlist  projected-expression entries (a statement's expression list)
//   sql_fldlist    field descriptors of column references (ownership 1)
//   sql_idlist     identifiers (ownership 1)
//   sql_selist     sort elements of ORDER BY
//   sql_keylist    key columns of a constraint or a dynamic index
//   sql_predlist   predicate and key records; global allocator, releases its elements itself
//   sql_idxlist    index descriptions of the index choice; global allocator, released by clear
//   sql_didxlist   per-scan key values of the dynamic-index scan
//   sql_vallist    vector list of pointer items on the engine heap, unsorted
//   idxinfo_t      index description of an index scan: names, flags, key values and arrays
//     idx_alloc      key arrays for n key columns
//     idx_release    releases the key arrays (the pointers keep their values)
//     idx_free       idx_release, clears the pointers, deletes the owned index handle
//
// The dictionary's index lookups fill index descriptions; the parse-time copies (psr_copy of
// the lists) are the front end's deep copy (engine/front/parser/deepcopy.cpp).
//
// Every element begins with its list's link (pl_node_t), so a list built around a first
// element uses that element as its own node. A list's ownership says how its elements are
// released (1 hm_free, 2 operator delete, 0 not at all).
#pragma once

#include "engine/dict/ddm_types.h"
#include "engine/runtime/lists.h"

#include <cstdint>
#include <new>

class etree_t;
class fldl_val_t;

// Projected-expression entry of a statement's expression list.
struct pe_entry_t {
    pl_node_t link;
    etree_t *expr;
    std::int32_t w;
    std::uint8_t shared; // 1: the tree belongs to another entry and sz does not count it
};

// Projection element: an output column of a node, a grouping key or a join predicate.
struct pe_item_t {
    pl_node_t link;
    std::int32_t penum; // number of the expression in the statement's expression list
    pe_entry_t *entry;  // that entry, once resolved
    char *name;         // column name (alias) or null
};

// Sort element of qt_sort_t.
struct se_item_t {
    pl_node_t link;
    std::uint8_t bynum; // 1: num is a projected-expression position counted from 0
    std::int32_t num;   // expression number or position
    std::uint8_t desc;  // 1: DESC
};

// Key column of a constraint or a dynamic index.
struct ke_item_t {
    pl_node_t link;
    std::uint8_t bypos;
    std::int16_t pos;
    std::uint8_t order; // 0 ascending
};

// Identifier.
struct id_item_t {
    pl_node_t link;
    char name[DDM_NAME];
};

// Predicate record of the index choice and of an index scan's key list.
struct pred_item_t {
    pl_node_t link;
    std::int32_t op;    // comparison code
    std::int16_t colid; // key column (501 the row id)
    etree_t *pred;      // the comparison node
};

// A 16-bit number of a column list, renumbering map or direction list; the list's item points
// at num.
struct num_item_t {
    pl_node_t link;
    std::int16_t num;
};

// An empty list of numbers on the engine heap, or null ("No mem !").
ptr_list_t *numlist_new();
// Appends a number, making the list on the engine heap when it is null; "No mem !" and
// -20001 when a block cannot be had.
status_t numlist_add(ptr_list_t *&list, std::int16_t num);
// The number at index, -1 when there is none.
std::int16_t numlist_at(const ptr_list_t *list, int index);

// A list of elements of type T that begin with their link.
template <class T>
class sql_list_t : public ptr_list_t {
  public:
    explicit sql_list_t(int mode = 0) : ptr_list_t(mode) {}
    sql_list_t(T *first, int mode) : ptr_list_t(mode) { set_first(&first->link, first); }
    void add(T *elem) { append(&elem->link, elem); }
    T *at(int index) const { return static_cast<T *>(nth(index)); }
};

class sql_pelist : public sql_list_t<pe_item_t> {
  public:
    using sql_list_t::sql_list_t;
    // A new list whose elements refer to new projection elements holding copies of the
    // expressions (parse time); null for a null source.
    static sql_pelist *psr_copy(const sql_pelist *src);
};

// Projected-expression list of a statement (entries, not projection elements).
class sql_pexprlist : public sql_list_t<pe_entry_t> {
  public:
    using sql_list_t::sql_list_t;
};

class sql_fldlist : public sql_list_t<fldinfo_t> {
  public:
    explicit sql_fldlist(int mode = 0) : sql_list_t(mode) { set_ownership(PL_OWN_HEAP); }
    sql_fldlist(fldinfo_t *first, int mode) : sql_list_t(first, mode) { set_ownership(PL_OWN_HEAP); }
    // A new list with a copy of every descriptor (parser allocator); null for a null source.
    static sql_fldlist *psr_copy(const sql_fldlist *src);
};

class sql_idlist : public sql_list_t<id_item_t> {
  public:
    explicit sql_idlist(int mode = 0) : sql_list_t(mode) { set_ownership(PL_OWN_HEAP); }
    sql_idlist(id_item_t *first, int mode) : sql_list_t(first, mode) { set_ownership(PL_OWN_HEAP); }
    // A new list with a copy of every identifier (parser allocator); null for a null source.
    static sql_idlist *psr_copy(const sql_idlist *src);
};

class sql_selist : public sql_list_t<se_item_t> {
  public:
    using sql_list_t::sql_list_t;
    // A new list with a copy of every sort key; null for a null source.
    static sql_selist *psr_copy(const sql_selist *src);
};

class sql_keylist : public sql_list_t<ke_item_t> {
  public:
    using sql_list_t::sql_list_t;
};

class sql_didxlist : public ptr_list_t {
  public:
    explicit sql_didxlist(int mode = 0) : ptr_list_t(mode) {}
};

class sql_predlist : public sql_list_t<pred_item_t> {
  public:
    using sql_list_t::sql_list_t;
    // Releases every element: hm_free with a non-zero ownership, the global release with 0.
    ~sql_predlist();

    static void *operator new(std::size_t bytes) noexcept { return eng_new(bytes); }
    static void *operator new(std::size_t bytes, on_heap_t) noexcept;
    // Destroys the list, then returns it with hm_free for ownership 1, else the global release.
    static void operator delete(sql_predlist *list, std::destroying_delete_t) noexcept;
    static void operator delete(void *block) noexcept { eng_delete(block); }
    static void operator delete(void *block, on_heap_t) noexcept;
};

class idxinfo_t;

class sql_idxlist : public ptr_list_t {
  public:
    explicit sql_idxlist(int mode = 0) : ptr_list_t(mode) {}
    // For each index description: its predicate list (destroyed and released), idx_free, then
    // the record itself; the list is then empty (its nodes are the caller's).
    void clear();
};

class sql_vallist : public vec_list {
  public:
    sql_vallist(int capacity, int mode);
    ~sql_vallist() override { reset_items(); }
    status_t add(void *item) { return vl_add_item(&item); }
    void *at(int index) const {
        void **p = static_cast<void **>((*this)[index]);
        return p ? *p : nullptr;
    }
    // A new list with a duplicate of every value; null for a null source.
    static sql_vallist *psr_copy(const sql_vallist *src);
};

class idxinfo_t {
  public:
    idxinfo_t();                   // heap flag 0: record and key arrays on the global allocator
    explicit idxinfo_t(on_heap_t); // heap flag 1: on the engine heap
    idxinfo_t(const idxinfo_t &) = delete;
    idxinfo_t &operator=(const idxinfo_t &) = delete;

    // Every field but the heap flag back to its value after construction.
    void reset();
    // Releases any key arrays, then allocates the four arrays of n entries; a failed one is
    // reported ("No mem !") and left null. Answers success.
    void idx_alloc(status_t &st, int n);
    status_t idx_release();
    void idx_free();

    static void *operator new(std::size_t bytes) noexcept { return eng_new(bytes); }
    static void *operator new(std::size_t bytes, on_heap_t) noexcept;
    static void *operator new(std::size_t, void *place) noexcept { return place; }
    // Returns the record by its heap flag.
    static void operator delete(idxinfo_t *idx, std::destroying_delete_t) noexcept;
    static void operator delete(void *block) noexcept { eng_delete(block); }
    static void operator delete(void *block, on_heap_t) noexcept;
    static void operator delete(void *, void *) noexcept {}

    std::uint8_t heap;
    std::int32_t rflag; // restriction flag read by the dictionary's index lookups
    std::int32_t tblno; // table number the record belongs to
    char owner[DDM_NAME];
    char name[DDM_NAME];                            // the name the plan print shows
    char type[2], order[2], compress[2], method[2]; // one-letter codes with a terminator
    std::int16_t segid;
    rssid_t idxid[2]; // 0 and -1
    std::int16_t rt_idxid;
    std::int32_t scanpos; // search kind (0 =, 1 >, 2 >=, 3 <=, 4 <, 5 <>; -1 none); 6 and 7
                          // print "FIRST" and "LAST"
    idx_hdl_t *idxhdl;    // owned
    ix_scanhdl_t *scanhdl;
    fldl_val_t *keyvals;
    fldl_val_t *covvals;
    fldl_val_t *colvals;
    std::uint8_t nullcmp;
    std::uint8_t wholeidx; // order only: the scan reads the whole index for its order
    sql_predlist *preds;   // key predicates
    void *keyblock;        // key-value block, released when there is no predicate list
    std::int32_t keyop;    // comparison code of the key predicates (-1 for order only)
    std::int32_t w3;
    std::int16_t nused; // key columns used in the comparison
    std::uint8_t scanflag, multicol;
    std::int16_t *keycols;  // key column ids
    std::int16_t *keypos;   // key positions
    std::int32_t *keytype;  // per key: data type
    std::int32_t *keywidth; // per key: width
    std::int16_t nkeys;
    std::int32_t single; // 2
    // Filled by the dictionary's index lookups with the key arrays (nkeys entries): whether
    // every key column is NOT NULL and of fixed size, and whether only the leading column of a
    // longer key was asked for. idxid[0] is the table id, idxid[1] the index id.
    std::uint8_t fixedkey;
    std::uint8_t prefix;
};
