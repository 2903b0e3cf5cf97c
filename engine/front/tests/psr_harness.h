// Test support for the parser: a parse on a fresh engine heap as user "u1", the SQLCA it
// leaves, and a text dump of the statement it builds (the plan print of its tree, its own
// parts, its expression list and its table list).
#pragma once

#include "tree_build.h"

#include "engine/front/psr.h"

#include <string>
#include <vector>

class psr_test : public heap_test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Parses text; the statement or null, with the SQLCA and the parameter count kept.
    sql_cmd_t *parse(const std::string &text);
    // "error <code> at <offset>" after a failure, else the statement's dump.
    std::string outcome(const std::string &text);

    SQLCA ca{};
    std::int16_t nparams = -1;
};

// The test catalog's hook: runs on every table lookup while set (tests/fake_ddm.cpp).
extern void (*fake_ddm_hook)();

// The dump of a parsed statement.
std::string psr_dump(sql_cmd_t *stmt);

// One token of the scanner: its code and its value ("name", "text" or the number).
struct psr_token_t {
    int code;
    std::string value;
};
// Scans a text inside a pushed parser level, as a parse would; stops at the end or at the
// error token (code 256).
std::vector<psr_token_t> psr_scan(const std::string &text, SQLCA *ca);
