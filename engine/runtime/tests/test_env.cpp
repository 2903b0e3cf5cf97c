// Test support: a clean engine environment and a scratch engine root.
#include "test_env.h"

#include "engine/runtime/conf.h"
#include "engine/runtime/status.h"

#include <cstdlib>
#include <unistd.h>

namespace {
// Gives a test an environment without the engine's variables, and puts the old values back when
// the object dies. A variable passed to set must be in this list, or it outlives the test.
const char *const engine_vars[] = {"QREROOT",       "QREDATADIR", "QRETMP_DIR", "QREDBSEG",  "QRELIB_DIR",
                                   "QREINC_DIR",    "QREBIN_DIR", "VOZEVEZIZ",  "QRESQLERR", "QRESQLOUT",
                                   "QRE_DFLT_DATE", "DB_NAME",    "TUNE_COSTS", "HELPDIRENV"};
}

clean_env::clean_env() {
    for (const char *v : engine_vars)
        if (const char *old = std::getenv(v)) {
            saved_.emplace_back(v, old);
            unsetenv(v);
        }
    conf_reset();
    errtxt_reset();
}

clean_env::~clean_env() {
    // Unsetting comes first, so that a variable only the test had set does not remain.
    for (const char *v : engine_vars)
        unsetenv(v);
    for (auto &[name, value] : saved_)
        setenv(name.c_str(), value.c_str(), 1);
    conf_reset();
    errtxt_reset();
}

void clean_env::set(const char *name, const std::string &value) {
    setenv(name, value.c_str(), 1);
    conf_reset();
}
