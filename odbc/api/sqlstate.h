// The driver's status codes and the SQLSTATE table: every native code to its SQLSTATE and
// message, and SQLError's reading of a handle's error slot.
//
//   odbc_code            the driver's own native codes
//   sqlstate_entry_t     one row of the table: native code, SQLSTATE, message text
//   sqlstate_table       the 290 rows in search order, ended by a row whose SQLSTATE is null
//   sqlstate_find        the first row of a code, or null
//   sqlstate_message     the full message of a row: its prefix, then its text
//   sqlstate_report      reports and empties one error slot (the work of SQLError)
//   sqlstate_write_erro  the engine's message file "qre_erro" from the table
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The driver's own conditions; the engine's and the session layer's codes arrive as they are.
enum odbc_code : int {
    OE_TRUNCATED = -2,         // 01004
    OE_CONNSTR = -4,           // 01S00
    OE_PARAM_COUNT = -5,       // 07001
    OE_IN_USE = -7,            // 08002
    OE_NOT_OPEN = -8,          // 08003
    OE_CURSOR_STATE = -13,     // 24000
    OE_CURSOR_NAME = -14,      // 34000
    OE_GENERAL = -15,          // S1000
    OE_NOMEM = -16,            // S1001
    OE_SEQUENCE = -17,         // S1010
    OE_OPTION = -18,           // S1092
    OE_LENGTH = -19,           // S1090
    OE_ESCAPE = -21,           // 37000
    OE_ARGUMENT = -22,         // S1009
    OE_SQL_TYPE = -24,         // S1004
    OE_RESTRICTED = -25,       // 07006
    OE_NOT_CAPABLE = -26,      // S1C00
    OE_PARAM_NUMBER = -27,     // S1093
    OE_NO_CURSOR_NAME = -28,   // S1015
    OE_TXN_CODE = -29,         // S1012
    OE_COLUMN = -31,           // S1002
    OE_DESC_TYPE = -32,        // S1091
    OE_INFO_TYPE = -33,        // S1096
    OE_COLUMN_TYPE = -36,      // S1097
    OE_SCOPE_OPTION = -37,     // S1098
    OE_UNIQUE_OPTION = -38,    // S1100
    OE_ACCURACY_OPTION = -39,  // S1101
    OE_NOT_SUPPORTED = -41,    // IM001
    OE_DIALOG = -47,           // IM008
    OE_COMPLETION = -48,       // S1110
    OE_NULLABLE_OPTION = -49,  // S1099
    OE_TXN_STATE = -50,        // 25000
    OE_TEXT_NUL = -51,         // 22018 a text parameter holds a NUL character
    OE_RIGHT_TRUNCATION = -57, // 22001
    OE_RANGE = -53,            // 22003
    OE_DATETIME = -55,         // 22008
    OE_AUTHORIZATION = -54,    // 28000
    OE_C_TYPE = -56,           // S1003
    OE_NO_DSN = -58,           // IM007
    OE_PRECISION = -59,        // S1104
    OE_SCALE = -60,            // S1094
    OE_DISCONNECT = -61,       // 01002
    OE_INVALID_NOW = -62,      // S1011
    OE_CANCELLED = -300,       // S1000 "User cancelled operation"
    OE_HOST_DATABASE = -301,   // S1000 "Host and Database must be specified"
    // The engine's codes for texts the driver refuses before the engine sees them.
    OE_SYNTAX = -20003,        // 37000 "Syntax error"
    OE_TEXT_TOO_LONG = -20091, // S1000 "Query statement too long."
};

struct sqlstate_entry_t {
    std::int32_t code;
    const char *sqlstate; // five characters
    const char *text;
};

constexpr int SQLSTATE_ROWS = 290;
extern const sqlstate_entry_t sqlstate_table[SQLSTATE_ROWS + 1];

// A linear search from the top: the first row of the code wins.
const sqlstate_entry_t *sqlstate_find(int code);

// The row's message with its prefix ("[Kavora][ODBC Kavora Driver  4.1.0 ] -8 " for the driver's
// codes -62 to -2, with "[Kavora/SQL]" for all others) into out, at most size - 1 characters
// and a terminator; answers the full length.
int sqlstate_message(const sqlstate_entry_t &row, char *out, int size);

// Reports the code in *slot. A null state answers -1. An empty slot answers 100 (with "00000"
// and an empty message when msg_max is above 0). A code without a row reports as S1000
// "General error" under its own number. The slot is emptied, native and state receive the code
// and its SQLSTATE
// (state must hold six characters), msg as much of the message as fits msg_max with a
// terminator (nothing at all for a null msg or a msg_max of 0 or below), msg_len the full
// length; answers 1 when the message was cut (or none of it fitted), else 0. Null native,
// msg and msg_len are skipped. A detail that is not empty (the reason the condition gives of
// itself, such as the loader's message for a document that cannot be opened) follows the
// message after ": " and is emptied with the slot.
int sqlstate_report(std::int32_t *slot, char *state, std::int32_t *native, char *msg, int msg_max,
                    std::int16_t *msg_len, std::string *detail = nullptr);

// The engine's message file: a comment line, then "code text" for the first row of every code
// from -10000 down, in table order. Answers 0, or -1 when the file cannot be written.
int sqlstate_write_erro(std::FILE *out);
