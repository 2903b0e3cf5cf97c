// Test support for compiled statements: the dictionary over an attached document with the
// catalog runner of the tests, statement texts compiled as the statement manager compiles them
// (parsed, views substituted, optimized) and run through the select statement's operations with
// every row fetched into a descriptor area; the fixtures of the sample document and of the
// generated one, each with an SQLite copy loaded once.
#pragma once

#include "oracle.h"

#include "engine/runtime/storage.h"
#include "platform/com/com.h"

#include <string>
#include <vector>

class test_runner_t;

// A query of the tests, with SQLite's spelling when it differs.
struct sql_t {
    const char *text;
    bool ordered;
    const char *sqlite = nullptr;
};

class compiled_test : public xec_test {
  protected:
    void TearDown() override;
    void attach_sample();
    void attach_document(IUnknown *document);
    sql_select_t *compile(const std::string &text);
    fetched_t run(const std::string &text);
    // The same without expecting success: the status is the first failure, at preparation
    // (parse or optimization) or at execution. The rows are executed on behalf of user.
    fetched_t attempt(const std::string &text, const char *user = "dba");
    // The engine's rows of text against the oracle's rows of the same text, or of sqlite where
    // SQLite spells the query differently; no temporary table is left behind.
    void check(oracle_t &oracle, const std::string &text, bool ordered, const std::string &sqlite = "");
    // Each query so.
    void check(oracle_t &oracle, const std::vector<sql_t> &queries);
    // The temporary tables the storage manager keeps.
    int temp_tables() const;
    test_runner_t *runner() const { return runner_; }
    rss_hdl_t *rss() const { return rss_; }

  private:
    void reset();
    void start();
    void stop();

    sm_hdl_t *manager_ = nullptr;
    rss_hdl_t *rss_ = nullptr;
    test_runner_t *runner_ = nullptr;
};

// The sample document, attached for each test.
class CompiledSample : public compiled_test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    static oracle_t *oracle_;
};

// Parses the generated document and loads SQLite with the same items (the suites' set-up over
// it), and releases both.
void load_generated(com_ptr<IUnknown> *&document, oracle_t *&oracle);
void free_generated(com_ptr<IUnknown> *&document, oracle_t *&oracle);

// The generated document of 100,000 objects, made once.
class CompiledLarge : public compiled_test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    static com_ptr<IUnknown> *document_;
    static oracle_t *oracle_;
};
