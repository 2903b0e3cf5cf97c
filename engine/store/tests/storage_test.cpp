// The storage interface: implementations by storage id, the storage manager and its users,
// the storage transaction.
#include "engine/store/tests/store_test.h"
#include "engine/runtime/uid.h"

namespace {

class Storage : public attached {};

} // namespace

// Ids below 1500 get a table implementation and higher ones none, which is no error: the status is
// ST_OK with a null pointer.
TEST_F(Storage, StorageIdsPickTheImplementation) {
    attach_sample();
    struct {
        int id;
        bool table;
    } cases[] = {
        {0, true},    {1, true},     {4, true},      {99, true},     {100, true},
        {1499, true}, {1500, false}, {32767, false}, {65535, false},
    };
    for (auto &c : cases) {
        // A made-up non-null pointer, so that a constructor that does not write its result is
        // noticed; the delete relies on it being replaced.
        tpl_hdl_t *handle = reinterpret_cast<tpl_hdl_t *>(1);
        EXPECT_EQ(rss->tpl_hdl_ctor(0, rssid_t(c.id), &handle), ST_OK) << c.id;
        EXPECT_EQ(handle != nullptr, c.table) << c.id;
        delete handle;
        tpl_scanhdl_t *scan = reinterpret_cast<tpl_scanhdl_t *>(1);
        status_t st = rss->tpl_scanhdl_ctor(0, rssid_t(c.id), 0, &scan);
        EXPECT_EQ(scan != nullptr, c.table) << c.id;
        // The five classes take ids 100 to 104. Id 1499 is in the range of classes but has none,
        // so its scan is made and reports SM_NO_TABLE.
        EXPECT_EQ(st, c.id >= 105 && c.id < 1500 ? SM_NO_TABLE : ST_OK) << c.id; // 5 classes
        delete scan;
    }
    for (int id : {0, 3, 4, 100}) {
        idx_hdl_t *index = reinterpret_cast<idx_hdl_t *>(1);
        EXPECT_EQ(rss->idx_hdl_ctor(0, rssid_t(id), 0, 0, &index), ST_OK);
        EXPECT_EQ(index != nullptr, id <= 3) << id;
        delete index;
    }
}

TEST_F(Storage, TheManagerCountsItsUsers) {
    attach_sample();
    EXPECT_EQ(manager->sm_users(), 1);
    EXPECT_EQ(manager->sm_add_user(), 2);
    EXPECT_EQ(manager->sm_drop_user(), 1); // a disconnect while another connection stays
    EXPECT_NE(MetadataManager::get(), nullptr);
    EXPECT_EQ(manager->sm_drop_user(), 0);
    // At zero the count stays there and does not turn negative.
    EXPECT_EQ(manager->sm_drop_user(), 0);
    EXPECT_EQ(manager->sm_prepare(), ST_OK);
    int id = -1;
    EXPECT_EQ(manager->sm_get_id("temp", &id), ST_OK);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(manager->sm_admin(9, nullptr), ST_NOTIMPL);
}

TEST_F(Storage, TheTransactionSucceedsWithoutEffect) {
    attach_sample();
    sm_trans_t *trans = nullptr;
    ASSERT_EQ(sm_trans_ctor(manager, &trans), ST_OK);
    ASSERT_NE(trans, nullptr);
    qre_uid_t id{};
    EXPECT_EQ(trans->tr_begin("davavo", 0, 2, &id), ST_OK);
    EXPECT_EQ(trans->tr_stmt_begin(0), ST_OK);
    EXPECT_EQ(trans->tr_stmt_undo(), ST_OK);
    EXPECT_EQ(trans->tr_set_isolation(3, 0), ST_OK);
    // The level 3 set before is accepted but not kept.
    EXPECT_EQ(trans->tr_get_isolation(), 0);
    int stamp = 7, word = 9;
    EXPECT_EQ(trans->tr_stmt_stamp(&stamp, 0), ST_OK);
    trans->tr_hook(&word);
    // The hook leaves the caller's word alone.
    EXPECT_EQ(word, 9);
    EXPECT_EQ(trans->tr_commit(), ST_OK);
    // Succeeds even after the commit, as no state of the transaction forbids it.
    EXPECT_EQ(trans->tr_abort(), ST_OK);
    delete trans;
}
