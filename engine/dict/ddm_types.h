// Dictionary records shared by the front end, the optimizer and the executor.
//
//   tblinfo_t      table descriptor: one entry of a statement's table list
//   fldinfo_t      column descriptor: one element of a field list (column references)
//   idxdesc_t      index request record of CREATE INDEX and DROP INDEX
//   tsinfo_t       table-space record; ddm_tsreq_t the block of the storage's table-space requests
//   altinfo_t      one table constraint of CREATE TABLE or ALTER TABLE
//   dblink_t       database-link record
//   tblinfo_init, tblinfo_copy, tblinfo_free     clear, assign, release a table descriptor
//   fldinfo_init, fldinfo_copy, fldinfo_free     the same for a column descriptor
//   altinfo_init, altinfo_copy                   clear and assign a constraint item
//   dblink_init                                  clear a link record
//   ddm_name_copy                                a name copied with its terminator, cut to fit
//
// Names are 33 characters: 32 and a terminator. Fields marked "front end" belong to the
// parser, the optimizer and the executor, which set and read them; the dictionary fills the
// catalog part.
//
// Naming: the column descriptor is fldinfo_t. Some texts call it idxdesc_t; here idxdesc_t is
// only the CREATE and DROP INDEX record, and the column descriptor's three routines are the
// fldinfo_ ones.
#pragma once

#include "engine/runtime/storage.h"
#include "engine/runtime/lists.h"

#include <cstdint>

constexpr int DDM_NAME = 33;

struct dblink_t {
    char owner[DDM_NAME];
    char linkname[DDM_NAME];
    char ruser[DDM_NAME];
    char rpasswd[DDM_NAME]; // stored protected, never in clear
    char target[101];       // connect target engine:protocol:host:database
    std::int32_t dbtype;    // engine kind of the target (conn_target_dbtype)
    char dbname[DDM_NAME];
};

constexpr int DDM_PATH = 200; // a file name of 199 characters and its terminator

// A table-space record: its owner and name, a file of it with a size, and its id.
struct tsinfo_t {
    char owner[DDM_NAME];
    char name[DDM_NAME];
    char file[DDM_PATH];
    std::uint8_t nofile; // no file name was written
    std::int32_t size;
    std::int32_t id; // -1 while unknown
};

// The block of storage administration requests 9 and 10: the user and a table-space record.
struct ddm_tsreq_t {
    char user[DDM_NAME];
    tsinfo_t ts;
};

struct tblinfo_t {
    dls_node_t link; // the table list's node; its owner is the record itself
    char owner[DDM_NAME];
    char tblname[DDM_NAME];
    char linkname[DDM_NAME];
    char alias[DDM_NAME];                                                // exposed (correlation) name
    char has_pcnstrs, has_fcnstrs, has_ccnstrs, has_ucnstrs, tbl_status; // "Y" or "N"
    std::uint8_t remote;
    dblink_t *dblink;
    std::uint8_t view;
    std::uint8_t chkopt;
    std::uint8_t system;  // one of the engine's own catalog tables (tbltype "S")
    std::int16_t level;   // front end: nesting level of the naming query block
    std::int16_t blkno;   // front end: number of that block
    std::int16_t tblno;   // front end: position in the table list (0..249)
    std::int32_t context; // front end: storage context word for rss_hdl_ctor
    std::int32_t rssid;
    std::int16_t segid;
    rssid_t tblid;         // storage id the storage layer opens the table by
    std::int16_t rt_tblid; // front end: run-time copy of the storage id, -1 until set
    // Owned objects, deleted by tblinfo_free in the order 1, 2, 3, 6, 4, 5. The dictionary
    // clears the first and the third (the handles) whenever it fills a descriptor.
    tpl_hdl_t *tplhdl;
    tpl_scanhdl_t *scanhdl;
    rss_hdl_t *rsshdl;
    tid_hdl_t *null_tid;
    tid_hdl_t *saved_tid;
    tid_hdl_t *cur_tid;
    std::uint8_t temp; // a temporary table of the statement or the executor
    // Front end and executor.
    vec_list *proj_list; // temporary table: projection entries by column number
    vec_list *val_list;  // temporary table: value objects by column number
    std::uint8_t temp_kind;
    std::uint8_t created;
    std::uint8_t filled;
    void *segcopy;
    std::int16_t segoff;
    std::int16_t skip; // skip mark: the entry is passed over by the TID prints and walks
    tblinfo_t *origin; // view through which the table came into the statement
    std::uint8_t last; // the dictionary writes 0
    // Executor: temporary tables kept between requests and shared between entries.
    std::uint8_t keepseg; // the entry's state is kept in the select's transaction data segment
    std::uint8_t segflag; // this record is that copy
    std::uint8_t reread;  // the temporary table is to be read again from its first row
    std::uint16_t tsid;   // the temporary table space the table was made in
    tblinfo_t *shares;    // the entry whose temporary table this one uses; null: its own
};

struct fldinfo_t {
    pl_node_t link; // the field list's node
    char owner[DDM_NAME];
    char tblname[DDM_NAME]; // table or correlation name
    std::int32_t w1;        // front end
    char colname[DDM_NAME];
    char tyname[DDM_NAME]; // a type name data_get_typeid understands
    std::int32_t width;    // length; precision for NUMERIC and MONEY
    std::int32_t scale;
    std::uint8_t notnull;
    std::int32_t tblno; // table number in the statement
    rssid_t colid;      // 501 is the row id
    std::int32_t w2;    // front end
    void *block;        // owned engine-heap block (key-column list)
};

struct idxdesc_t {
    char idxowner[DDM_NAME];
    char idxname[DDM_NAME];
    char tblname[DDM_NAME];
    char tblowner[DDM_NAME];
    std::int16_t idxid;
    rssid_t tblid;         // storage id of the indexed table
    std::int32_t segid;    // the table's second id word
    std::uint8_t unique;   // 1: no duplicate keys
    std::uint8_t compress; // 1: NOCOMPRESS was written
    char method;           // "B" or "H" (HASH)
    std::int16_t pctfree;
    std::int16_t nkeys;
    ptr_list_t *keycols; // fldinfo_t in key order
    ptr_list_t *order;   // num_item_t per key column: 1 descending
    tsinfo_t *tsinfo;    // the table-space link
};

struct altinfo_t {
    std::int32_t v1, v2;
    char cnstname[DDM_NAME];
    char idxname[DDM_NAME];
    std::int32_t seq;
    std::int32_t kind;   // 0 primary key, 1 unique, 2 foreign key, 3 check
    ptr_list_t *keycols; // fldinfo_t in key order
    char refowner[DDM_NAME];
    char reftbl[DDM_NAME];
    std::int16_t reftblid; // -1 while the referenced table does not exist
    char refkey[DDM_NAME];
    ptr_list_t *earlier; // names under which other foreign keys already reference this key
    std::int32_t refseq;
    ptr_list_t *refcols; // fldinfo_t, when the statement names them
    char *chktext;
};

// A constraint definition: the constraint item, whose key-column and referenced-column lists
// and check text the definition owns.
struct sql_cnstdef_t {
    pl_node_t link;
    altinfo_t info;
};

void tblinfo_init(tblinfo_t *t);
// Assignment: names with their terminators, flags, ids; pointers are copied, not what they
// point to, so only one of the two records may later be freed.
void tblinfo_copy(tblinfo_t *to, const tblinfo_t *from);
// Deletes each owned object through its virtual destructor and clears the pointers.
void tblinfo_free(tblinfo_t *t);

void fldinfo_init(fldinfo_t *f);
void fldinfo_copy(fldinfo_t *to, const fldinfo_t *from);
// Releases the owned engine-heap block (nothing else).
void fldinfo_free(fldinfo_t *f);

void altinfo_init(altinfo_t *a);
void altinfo_copy(altinfo_t *to, const altinfo_t *from);

void dblink_init(dblink_t *d);

// Copies at most size - 1 characters of from (none for null) and a terminator.
void ddm_name_copy(char *to, const char *from, std::size_t size);
