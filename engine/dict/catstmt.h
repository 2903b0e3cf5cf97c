// Catalog statements: the fixed SQL texts through which the engine reads and writes its catalog.
//
//   catstmt_t        one statement descriptor: its 16-byte statement id and its completed text
//   ddm_stmt_init    the catalog statements 1001..1115
//   ddm_tmpl_init    the catalog templates 1001..1003
//   stat_stmt_init   the statistics statements 2001..2027
//   stat_tmpl_init   the statistics templates 2001..2013
//   cat_stmt, cat_tmpl, stat_stmt, stat_tmpl    a descriptor of its table, by number
//   catstmt_number   the statement number an id carries, 0 for any other id
//   sys_schema       the system schema's name buffer (filled by the authorization start-up)
//   sys_schema_load  fills it from configuration item 32
//
// The stored texts name the schema with a 32-character placeholder; a descriptor's constructor
// completes its text with the system schema's name left-aligned in 32 blanks, so the running
// text reads "davavo" followed by 26 blanks and the point of the qualified name.
#pragma once

#include "engine/runtime/uid.h"

#include <cstdint>

constexpr int CAT_FIRST = 1001;
constexpr int CAT_LAST = 1115;
constexpr int CAT_TMPL_LAST = 1003;
constexpr int STAT_FIRST = 2001;
constexpr int STAT_LAST = 2027;
constexpr int STAT_TMPL_LAST = 2013;
constexpr int CAT_KIND_LEN = 7;

// The placeholder in the stored texts: "SUP USER STRING" and 17 blanks.
#define CAT_SCHEMA "SUP USER STRING                 ."

class catstmt_t {
  public:
    // The end entry of a table: number 0, no text.
    catstmt_t() = default;
    // Stores the number, the spare values and the first 7 characters of the kind in the id and
    // keeps a completed copy of the text (null stays null).
    catstmt_t(std::int32_t number, std::int16_t spare1, std::int16_t spare2, std::uint8_t spare3, const char *kind,
              const char *text);
    catstmt_t(const catstmt_t &) = delete;
    catstmt_t &operator=(catstmt_t &&other) noexcept;
    ~catstmt_t();

    // The statement id under which the statement manager caches the compiled statement: number,
    // spares and kind until a template's first run, a generated id from then on.
    qre_uid_t id{};
    // The number the descriptor was built with; unlike the id it never changes.
    std::int32_t num = 0;
    char kind[CAT_KIND_LEN + 1] = {};
    char *text = nullptr;

    bool is_template() const { return kind[0] == '1'; }
    // A template gets a fresh id before each run: its text changes from run to run.
    void renew() { uid_renew(&id); }
};

void ddm_stmt_init();
void ddm_tmpl_init();
void stat_stmt_init();
void stat_tmpl_init();

// The descriptor of a statement of the table; the number must lie in the table's range.
catstmt_t &cat_stmt(int number);
catstmt_t &cat_tmpl(int number);
catstmt_t &stat_stmt(int number);
catstmt_t &stat_tmpl(int number);

// The number of a fixed statement (kind "0") whose descriptor made the id, else 0: generated
// ids carry the process id where a descriptor's id carries its zero spares.
std::int32_t catstmt_number(const qre_uid_t *id);

char *sys_schema();
// Reads configuration item 32 into the buffer; answers the configuration reader's status.
int sys_schema_load();
