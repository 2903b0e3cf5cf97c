// The ODBC escape clauses of a statement text, and its class.
//
//   esc_rewrite     rewrites the escape clauses in place and counts the parameter markers
//   stmt_classify   the statement class of a rewritten text: other, select, call, commit,
//                   rollback
//
// The rewrite blanks what it removes, so the text keeps its length and every position: a date
// escape {d '1999-12-31'} becomes the quoted literal between blanks, {fn f(x)} the bare call,
// {oj ...} the bare join and {call p(?)} the word call and the procedure call. The vendor
// clause "--(*vendor(Microsoft),product(ODBC) ... *)--" opens and closes like a brace.
#pragma once

// Rewrites text[0..length) in place. *markers receives the number of '?' outside quotes (escape
// bodies included). A quote that is not closed ends the scan with 0, leaving the text from it on
// as it stands for the parser to report. Else 0, or -21 for an unbalanced brace or vendor
// clause, an unknown escape keyword or a date or time escape without its literal, or -55 (22008) for a
// date, time or timestamp literal that is no "yyyy-mm-dd", "hh:mm:ss" or
// "yyyy-mm-dd hh:mm:ss[.fffffffff]" of a day and time that exist.
int esc_rewrite(char *text, int length, int *markers);

// Without regard to case: a text whose first word (after blanks, line ends, '(' and '{') is
// "select" 1 or "call" 2; a text that is exactly COMMIT [WORK] 3 or ROLLBACK [WORK] 4 between
// blanks; anything else 0.
int stmt_classify(const char *text);
