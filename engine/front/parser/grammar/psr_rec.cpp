// The parser's error recorders, allocator and code maps (see psr_rec.h).
#include "engine/front/parser/grammar/psr_rec.h"

#include "engine/front/parser/grammar/psr_lex.h"
#include "engine/front/parser/grammar/psr_mask.h"
#include "engine/front/parser/psr_env.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/mem.h"

#include <cstring>

namespace {
psr_yacc_save_t yacc_static[2];
psr_yacc_save_t *yacc_slots[PSR_LEVELS];
psr_yacc_save_t *yacc_cur;
} // namespace

// Without an environment or an SQLCA the code reaches at most the trace. The message text in the
// SQLCA is left alone, so psr_yyerror can store it before calling here.
void Psr_err(status_t code) {
    psr_env_t *env = psr_cur_env;
    if (psr_tracing()) {
        err_trace(MOD_PSR, "Psr_err", "%d", static_cast<int>(code));
        // A text that holds a password shows neither it nor a token that may be it.
        const bool secret = psr_has_secret(psr_lex_input());
        elog_errorf("Syntax error: <%s>\n%s\n", secret ? "*****" : psr_lex_text(),
                    psr_mask_secret(psr_lex_input()).c_str());
    }
    if (!env || !env->ca)
        return;
    env->ca->sqlcode = code;
    env->ca->sqlerrd[4] = psr_get_inpos();
}

void psr_yyerror(const char *message) {
    // The automaton's own words for a full stack.
    if (std::strcmp(message, "memory exhausted") == 0)
        message = "yacc stack overflow";
    psr_env_t *env = psr_cur_env;
    if (env && env->ca) {
        std::size_t n = std::strlen(message);
        // A message that does not fit is cut so that the terminator keeps the last byte; sqlerrml
        // then holds the cut length.
        if (n >= sizeof env->ca->sqlerrmc)
            n = sizeof env->ca->sqlerrmc - 1;
        std::memcpy(env->ca->sqlerrmc, message, n);
        env->ca->sqlerrmc[n] = '\0';
        env->ca->sqlerrml = static_cast<std::int16_t>(n);
    }
    Psr_err(ST_SYNTAX);
}

void *sql_malloc(std::size_t size) {
    void *block = eng_new(size);
    if (!block)
        err_trace(MOD_XEC, "sql_malloc", "No mem !");
    return block;
}

void *psr_alloc(std::size_t size, int global) {
    if (global)
        return sql_malloc(size);
    void *block = hm_alloc(size);
    if (!block)
        err_trace(MOD_PSR, "psr_alloc", "No mem !");
    return block;
}

int psr_neg_relop(int op) {
    // The table pairs the codes, so negating twice gives the first code back: 2 becomes 5 and 5
    // becomes 2. A code outside 0..11 answers 1.
    static const int neg[] = {1, 0, 5, 4, 3, 2, 7, 6, 9, 8, 11, 10};
    return op >= 0 && op < 12 ? neg[op] : 1;
}

// Codes 0 to 5 pass through as the value; 6 and 7 set the environment's option to 1 and 0 and
// answer value 0. For another code the caller's value is left untouched.
status_t psr_set_quant(status_t &st, int code, int &value) {
    st = ST_OK;
    if (code >= 0 && code <= 5) {
        value = code;
    } else if (code == 6 || code == 7) {
        if (psr_cur_env)
            psr_cur_env->option = code == 6 ? 1 : 0;
        value = 0;
    } else {
        Psr_err(ST_INTERNAL);
        st = ST_INTERNAL;
    }
    return st;
}

status_t psr_yacc_saveinit(status_t &st) {
    // Levels 0 and 1 use static slots; psr_yacc_senv allocates a deeper slot on first use and
    // keeps it in the table.
    yacc_slots[0] = &yacc_static[0];
    yacc_slots[1] = &yacc_static[1];
    st = ST_OK;
    return st;
}

psr_yacc_save_t *psr_yacc_senv(int level) {
    if (level < 0 || level >= PSR_LEVELS)
        return nullptr;
    if (!yacc_slots[level] && !(yacc_slots[level] = static_cast<psr_yacc_save_t *>(eng_new(sizeof(psr_yacc_save_t)))))
        return nullptr;
    yacc_cur = yacc_slots[level];
    yacc_cur->level = level;
    return yacc_cur;
}

// The slot one level down becomes current, or none after level 0. A mismatch with this level's
// slot is only traced, and the step down still happens.
void psr_yacc_uenv(int level) {
    psr_yacc_save_t *slot = level >= 0 && level < PSR_LEVELS ? yacc_slots[level] : nullptr;
    if (yacc_cur != slot)
        err_trace(MOD_PSR, "psr_uenv", "yacc slot");
    yacc_cur = level > 0 ? yacc_slots[level - 1] : nullptr;
}
