// The test support's document switch, apart from the ODBC declarations (the framework's and the
// driver manager's Windows types differ).
#include "platform/framework/vtd.h"

void use_document(const char *path) { zfw_set_active_document(path); }
