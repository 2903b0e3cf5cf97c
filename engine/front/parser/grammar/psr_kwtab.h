// The keyword table of the scanner.
//
//   psr_kw_t    one entry: a lower-case word and its token code
//   psr_kwtab   the entries in byte order of the words, closed by an entry with a null word
#pragma once

struct psr_kw_t {
    const char *word;
    int code;
};

extern const psr_kw_t psr_kwtab[];
