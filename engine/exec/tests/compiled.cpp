// The compiled-statement fixtures of the executor's tests.
#include "compiled.h"

#include "engine/store/metadata.h"
#include "engine/store/temp.h"
#include "engine/dict/tests/test_runner.h"
#include "engine/front/parser/grammar/psr_lex.h"
#include "engine/front/parser/psr.h"
#include "platform/framework/tests/fw_test.h"

#include <cstdlib>
#include <fstream>

using json = nlohmann::json;

// Stopping comes before the base teardown, so the manager goes down while the base fixture is
// still set up. A test that attached no document has no manager, and the stop is skipped.
void compiled_test::TearDown() {
    if (manager_)
        stop();
    xec_test::TearDown();
}

// The path is set after reset, since reset calls zfw_reset, and before start, which builds the
// dictionary over the active document.
void compiled_test::attach_sample() {
    reset();
    zfw_set_active_document(sample_path().c_str());
    start();
}

void compiled_test::attach_document(IUnknown *document) {
    reset();
    zfw_run_application(document);
    start();
}

// Parse and optimizer errors go to a local SQLCA, so ca_ is left for the execution that follows.
// Returns null when parsing or optimization fails.
sql_select_t *compiled_test::compile(const std::string &text) {
    psr_reset_strgtab();
    std::int16_t nparams = -1;
    SQLCA pca;
    sqlca_init(&pca);
    sql_cmd_t *stmt = psr_parse("davavo", text.c_str(), &nparams, &pca);
    EXPECT_NE(stmt, nullptr) << text << ": " << pca.sqlcode;
    // EXPECT_NE records the failure but does not return, so the null statement must be caught
    // here.
    if (!stmt)
        return nullptr;
    EXPECT_TRUE(stmt->is_query()) << text;
    status_t st = ST_OK;
    stmt->vm_view_substn(st);
    EXPECT_EQ(st, ST_OK) << text;
    stmt->optimize(st, &pca);
    EXPECT_EQ(st, ST_OK) << text;
    return st == ST_OK ? static_cast<sql_select_t *>(stmt) : nullptr;
}

fetched_t compiled_test::run(const std::string &text) {
    sqlca_init(&ca_);
    sql_select_t *s = compile(text);
    if (!s) {
        fetched_t f;
        f.status = -1;
        return f;
    }
    return run_select(s, ca_);
}

fetched_t compiled_test::attempt(const std::string &text, const char *user) {
    sqlca_init(&ca_);
    psr_reset_strgtab();
    std::int16_t nparams = -1;
    SQLCA pca;
    sqlca_init(&pca);
    fetched_t f;
    sql_cmd_t *stmt = psr_parse("davavo", text.c_str(), &nparams, &pca);
    if (!stmt) {
        // A parse that yields no statement but leaves sqlcode 0 is reported as -1, never as
        // success.
        f.status = pca.sqlcode ? pca.sqlcode : -1;
        return f;
    }
    status_t st = ST_OK;
    stmt->vm_view_substn(st);
    if (st == ST_OK)
        stmt->optimize(st, &pca);
    // A statement that prepares well but is not a query also ends as -1, because the cast below
    // holds only for a select.
    if (st != ST_OK || !stmt->is_query()) {
        f.status = st != ST_OK ? st : status_t(-1);
        return f;
    }
    return run_select(static_cast<sql_select_t *>(stmt), ca_, nullptr, user);
}

void compiled_test::check(oracle_t &oracle, const std::string &text, bool ordered, const std::string &sqlite) {
    // Compared with the count after the run, so tables that were already there do not count as
    // left behind.
    const int before = temp_tables();
    fetched_t f = run(text);
    // Without this, two empty results would compare equal and a query that finds nothing would
    // pass.
    EXPECT_GT(f.rows.size(), 0u) << text;
    expect_same(f, oracle.query(sqlite.empty() ? text : sqlite), ordered, text);
    EXPECT_EQ(temp_tables(), before) << text;
}

void compiled_test::check(oracle_t &oracle, const std::vector<sql_t> &queries) {
    // A null spelling becomes an empty string, as std::string cannot be built from null; the other
    // overload then gives the oracle the engine's text.
    for (const sql_t &q : queries)
        check(oracle, q.text, q.ordered, q.sqlite ? q.sqlite : "");
}

int compiled_test::temp_tables() const { return manager_ ? manager_->sm_temp_store()->count() : -1; }

void compiled_test::reset() {
    if (manager_)
        stop();
    unsetenv("VTD_ACTIVE_DOCUMENT");
    unsetenv("VTD_OPEN_DOCUMENT");
    zfw_reset();
    MetadataManager::release();
}

void compiled_test::start() {
    dict_start(manager_, rss_, runner_);
    sm_set_current(manager_);
}

// The current manager is cleared first, so it never points to one being stopped; start sets it
// only after dict_start.
void compiled_test::stop() {
    sm_set_current(nullptr);
    dict_stop(manager_, rss_, runner_);
}

// ---------------------------------------------------------------------------------------------
// The sample document

oracle_t *CompiledSample::oracle_ = nullptr;

void CompiledSample::SetUpTestSuite() {
    std::ifstream in(sample_path());
    // The oracle loads the same file the engine attaches. json::parse throws if it cannot be read
    // or parsed.
    oracle_ = new oracle_t(json::parse(in));
}

void CompiledSample::TearDownTestSuite() {
    delete oracle_;
    oracle_ = nullptr;
}

void CompiledSample::SetUp() {
    compiled_test::SetUp();
    attach_sample();
}

// ---------------------------------------------------------------------------------------------
// The generated document

com_ptr<IUnknown> *CompiledLarge::document_ = nullptr;
oracle_t *CompiledLarge::oracle_ = nullptr;

void load_generated(com_ptr<IUnknown> *&document, oracle_t *&oracle) {
    const std::vector<item_t> items = generated_items();
    document = new com_ptr<IUnknown>;
    std::string message;
    // A failed ASSERT returns from this function only: document is then allocated but oracle stays
    // null, which free_generated accepts.
    ASSERT_EQ(zfw_parse_document(document_of(items), "generated.vtd", document->put(), &message), S_OK) << message;
    oracle = new oracle_t(classes_of_items());
    oracle->load_items(items);
}

void free_generated(com_ptr<IUnknown> *&document, oracle_t *&oracle) {
    delete oracle;
    delete document;
    oracle = nullptr;
    document = nullptr;
}

void CompiledLarge::SetUpTestSuite() { load_generated(document_, oracle_); }

void CompiledLarge::TearDownTestSuite() { free_generated(document_, oracle_); }

void CompiledLarge::SetUp() {
    compiled_test::SetUp();
    // The document is parsed once per suite and attached again for each test; document_ holds its
    // reference between them.
    attach_document(document_->get());
}
