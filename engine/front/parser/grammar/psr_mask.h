// Statement texts as traces may show them: a password written after IDENTIFIED BY is replaced.
//
//   psr_has_secret   whether a text holds such a password
//   psr_mask_secret  a copy of a text with each such password replaced by "*****"
//
// The texts are read the way the scanner reads them (white space, comments, quoted strings and
// delimited identifiers), so a password is found wherever the parser would take one.
#pragma once

#include <cstddef>
#include <string>

bool psr_has_secret(const char *text);
std::string psr_mask_secret(const char *text);
