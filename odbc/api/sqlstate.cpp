// The SQLSTATE table, its lookup and message prefixes, SQLError's report and the message file.
#include "odbc/api/sqlstate.h"

#include <algorithm>
#include <cstring>

// Maps native status codes to SQLSTATEs and texts, and builds from them both the report of one
// handle's error slot and the engine's message file. A report looks its code up, formats the row's
// message with a prefix chosen by the code, adds the condition's own detail and empties the slot.
// Several codes have more than one row, and the order decides between them: -20003 reports 37000
// because that row stands above its S1000 row, so moving rows can change what applications see.
// The file writer follows the same rule of the first row. The table is constant, so the functions
// share no state that changes.
const sqlstate_entry_t sqlstate_table[SQLSTATE_ROWS + 1] = {
    {0, "00000", "Success"},
    {-61, "01002", "Disconnect Error"},
    {-2, "01004", "Data truncated"},
    {-3, "01006", "Privilege not revoked"},
    {-4, "01S00", "Invalid connection string attribute"},
    {-54, "28000", "Invalid authorization specification"},
    {-300, "S1000", "User cancelled operation"},
    {-301, "S1000", "Host and Database must be specified"},
    {-58, "IM007", "No datasource specified and dialog prohibited"},
    {-5, "07001", "Wrong number of parameters"},
    {-6, "08001", "Unable to connect to datasource"},
    {-7, "08002", "Connection in use"},
    {-8, "08003", "Connection not open"},
    {-9, "08004", "Data source rejected establishment of connection"},
    {-10, "08007", "Connection failure during transaction"},
    {-11, "08S01", "Communication link failure"},
    {-12, "21S01", "Insert value list does not match column list"},
    {-13, "24000", "Invalid cursor state"},
    {-14, "34000", "Invalid cursor name"},
    {-15, "S1000", "General Error"},
    {-16, "S1001", "Memory Allocation Failure"},
    {-17, "S1010", "Function Sequence Error"},
    {-18, "S1092", "Option type out of range"},
    {-19, "S1090", "Invalid string or buffer length"},
    {-20, "IM002", "Data source not found and no default driver specified"},
    {-21, "37000", "Syntax error in ODBC escape sequence"},
    {-22, "S1009", "Invalid Argument Value"},
    {-24, "S1004", "SQL datatype out of range"},
    {-25, "07006", "Restricted data type attribute violation"},
    {-26, "S1C00", "Driver not capable"},
    {-27, "S1093", "Invalid parameter number"},
    {-28, "S1015", "No cursor name available"},
    {-29, "S1012", "Invalid transaction operation code specified"},
    {-30, "IM009", "Unable to load translation DLL"},
    {-31, "S1002", "Invalid column number"},
    {-56, "S1003", "Program type out of range"},
    {-32, "S1091", "Descriptor type out of range"},
    {-33, "S1096", "Information type out of range"},
    {-34, "S1095", "Function type out of range"},
    {-57, "22001", "String data right truncation"},
    {-35, "22005", "Error in assignment"},
    {-55, "22008", "Datetime field overflow"},
    {-36, "S1097", "Column type out of range"},
    {-37, "S1098", "Scope type out of range"},
    {-38, "S1100", "Uniqueness option type out of range"},
    {-39, "S1101", "Accuracy option type out of range"},
    {-40, "S1102", "Table type out of range"},
    {-41, "IM001", "Driver does not support this function"},
    {-42, "S0002", "Base Table not found"},
    {-43, "23000", "Integrity constraint violation"},
    {-44, "S0001", "Base Table or view already exists"},
    {-45, "S0011", "Index already exists"},
    {-46, "08003", "Connection not open"},
    {-47, "IM008", "Dialog failed "},
    {-48, "S1110", "Invalid driver completion"},
    {-49, "S1099", "Nullable type out of range"},
    {-50, "25000", "Invalid transaction state"},
    {-52, "S1DE0", "No data at execution values pending"},
    {-59, "S1104", "Invalid Precision Value"},
    {-60, "S1094", "Invalid Scale Value"},
    {-62, "S1011", "Operation invalid at this time "},
    {-53, "22003", "Numeric value out of range"},
    {-75, "01000", "Error while freeing stmt"},
    {-30001, "S1000", "No Memory"},
    {-30002, "S1000", "Invalid Handle"},
    {-30003, "S1000", "Invalid Interface"},
    {-30004, "S1000", "Invalid Process"},
    {-30005, "S1000", "Already Attached"},
    {-30006, "S1000", "Entry Not found"},
    {-30007, "S1000", "Entry Already exists"},
    {-30008, "S1000", "Packet Size Mismatch"},
    {-30009, "S1000", "Invalid Server Id"},
    {-30010, "S1000", "Invalid Reply from server"},
    {-30031, "S1000", "Transmit Error"},
    {-30032, "S1000", "Receive Error"},
    {-30033, "S1000", "No Data"},
    {-30051, "S1000", "In Progress"},
    {-30061, "S1000", "Daemon Error"},
    {-30062, "S1000", "Argument count mismatch"},
    {-30063, "S1000", "Interface Not found"},
    {-30064, "S1000", "Invalid PROCID"},
    {-30065, "S1000", "Server Not Available"},
    {-30066, "S1000", "Invalid Configuaration"},
    {-30067, "S1000", "Interface Not supported"},
    {-30091, "S1000", "Service Error, Please check services and hosts files"},
    {-30093, "S1000", "Host error"},
    {-30094, "S1000", "Connect Error"},
    {-30095, "S1000", "Bind Error"},
    {-30096, "S1000", "Socket Error"},
    {-30101, "S1000", "Interrupted"},
    {-20096, "01S00", "Connect String not specified/incorrect."},
    {-20216, "08001", "Unable to connect to datasource"},
    {-20220, "08002", "Duplicate connection name"},
    {-20053, "08003", "Connection not opened"},
    {-20223, "08004", "Data source rejected establishment of connection"},
    {-20224, "08S01", "Communication link failure"},
    {-20038, "24000", "Cursor not closed"},
    {-20001, "S1001", "Memory allocation failure"},
    {-20222, "IM002", "Data source not found and no default driver specified"},
    {-20003, "37000", "Syntax error"},
    {-20014, "22005", "Missing input parameters"},
    {-20005, "S0002", "Table/View/Synonym not found"},
    {-20016, "23000", "Null value supplied for a mandatory (not null) column"},
    {-20041, "S0001", "Table/View/Synonym already exists"},
    {-20028, "S0011", "An index with the same name already exists"},
    {-20236, "22012", "Division by zero attempted."},
    {-20127, "S1000", "Bad parameter specification for the statement"},
    {-20016, "23000", "Integrity constraint violation"},
    {-20040, "24000", "Cursor not opened"},
    {-20029, "S0012", "Referenced index not found"},
    {-20212, "S1000", "SQL client bind to daemon failed"},
    {-20000, "S1000", "SQL internal error"},
    {-20001, "S1000", "Insufficient memory"},
    {-20002, "S1000", "Open database failed"},
    {-20003, "S1000", "Syntax error"},
    {-20004, "S1000", "User not found"},
    {-20005, "S1000", "Table/View/Synonym not found"},
    {-20006, "S1000", "Column not found/specified"},
    {-20007, "S1000", "No columns in table"},
    {-20008, "S1000", "Inconsistent types"},
    {-20009, "S1000", "Column ambiguously specified"},
    {-20010, "S1000", "Duplicate column specification"},
    {-20011, "S1000", "Invalid length"},
    {-20012, "S1000", "Invalid precision"},
    {-20013, "S1000", "Invalid scale"},
    {-20014, "S1000", "Check option specified for non-insertable view. "},
    {-20015, "S1000", "Subquery returns multiple rows"},
    {-20016, "S1000", "Bad Null value"},
    {-20017, "S1000", "Too many values specified"},
    {-20018, "S1000", "Too few values specified"},
    {-20019, "S1000", "Can not modify table referred to in subquery"},
    {-20020, "S1000", "Bad column specification for group by clause"},
    {-20021, "S1000", "Non-group-by expression in having clause"},
    {-20022, "S1000", "Non-group-by expression in select clause"},
    {-20023, "S1000", "Aggregate function not allowed here"},
    {-20024, "S1000", "Sorry, operation not implemented yet"},
    {-20025, "S1000", "Aggregate functions nested"},
    {-20026, "S1000", "Too many table references"},
    {-20027, "S1000", "Bad field specification in order by clause"},
    {-20028, "S1000", "Duplicate Index"},
    {-20029, "S1000", "No Index"},
    {-20030, "S1000", "Table space with same name already exists"},
    {-20031, "S1000", "Cluster with same name already exists"},
    {-20032, "S1000", "No cluster with this name"},
    {-20033, "S1000", "Tablespace not found"},
    {-20034, "S1000", "Bad free percentage specification"},
    {-20035, "S1000", "At least column spec or null clause should be specified"},
    {-20036, "S1000", "Statement not prepared"},
    {-20037, "S1000", "Executing select statement"},
    {-20038, "S1000", "Cursor not closed"},
    {-20039, "S1000", "Open for non select statement"},
    {-20040, "S1000", "Cursor not opened"},
    {-20041, "S1000", "Table/View/Synonym already exists"},
    {-20042, "S1000", "Distinct specified more than once in query"},
    {-20043, "S1000", "Tuple size too high"},
    {-20044, "S1000", "Array size too high"},
    {-20045, "S1000", "File does not exist or is not accessible"},
    {-20046, "S1000", "Field value not null for some tuples"},
    {-20047, "S1000", "Granting to self not allowed"},
    {-20048, "S1000", "Revoking for self not allowed"},
    {-20049, "S1000", "Keyword used for a name"},
    {-20050, "S1000", "Too many fields specified"},
    {-20051, "S1000", "Too many indexes on this table"},
    // A numeric overflow is a data exception: 22003, as the driver's own range check (-53)
    // reports it, not the general S1000, so that applications tell it from a failure.
    {-20052, "22003", "Overflow error"},
    {-20057, "S1000", "No RESOURCE privileges"},
    {-20058, "S1000", "Executing SQL statement for an aborted transaction"},
    {-20059, "S1000", "No files in the table space"},
    {-20060, "S1000", "Table not empty"},
    {-20061, "S1000", "Input parameter size too high"},
    {-20064, "S1000", "Invalid attach type"},
    {-20065, "S1000", "Invalid statement type"},
    {-20066, "S1000", "Invalid sqlda"},
    {-20068, "S1000", "Bad arguments"},
    {-20069, "S1000", "SQLDA size not enough"},
    {-20070, "S1000", "SQLDA buffer length too high"},
    {-20071, "S1000", "Specified operation not allowed on the view"},
    {-20072, "S1000", "Server is not allocated  "},
    {-20073, "S1000", "View query specification for view too long"},
    {-20074, "S1000", "View column list must be specified as expressions are given"},
    {-20075, "21S02", "Number of columns in column list is less than in select list"},
    {-20076, "21S02", "Number of columns in column list is more than in select list"},
    {-20077, "S1000", "Check option specified for non-insertable view.  "},
    {-20078, "S1000", "Given SQL statement is not allowed on the view"},
    {-20079, "S1000", "More Tables cannot be created."},
    {-20080, "S1000", "View check option violation"},
    {-20081, "S1000", "No of expressions projected on either side of set-op don't match"},
    {-20082, "S1000", "Column names not allowed in order by clause for this statement"},
    {-20083, "S1000", "Outerjoin specified on a complex predicate"},
    {-20084, "S1000", "Outerjoin specified on a sub_query"},
    {-20085, "S1000", "Invalid Outerjoin specification"},
    {-20086, "S1000", "Duplicate table constraint specification"},
    {-20087, "S1000", "Column count mismatch"},
    {-20088, "S1000", "Invalid user name"},
    {-20089, "S1000", "System date retrieval failed"},
    {-20090, "S1000", "Table columnlist must be specified as expressions are given"},
    {-20091, "S1000", "Query statement too long."},
    {-20092, "S1000", "No tuples selected by the subquery for update"},
    {-20093, "S1000", "Synonym already exists"},
    {-20094, "S1000", "Database link with same name already exists"},
    {-20095, "S1000", "Database link not found"},
    {-20096, "S1000", ""},
    {-20097, "S1000", "Specified operation not allowed on a remote table"},
    {-20098, "S1000", "More than one row selected by the query"},
    {-20099, "S1000", "Cursor not positioned on a valid row"},
    {-20100, "S1000", "Subquery not allowed here"},
    {-20101, "S1000", "No references for the table"},
    {-20102, "S1000", "Primary/Candidate key column defined null"},
    {-20103, "S1000", "No matching key defined for the referenced table"},
    {-20104, "S1000", "Keys in reference constraint incompatible"},
    {-20105, "S1000", "Statement not allowed in readonly isolation level"},
    {-20106, "S1000", "Invalid ROWID"},
    {-20107, "S1000", "Remote Database not started."},
    {-20108, "S1000", "Remote Network Server not started."},
    {-20109, "S1000", "Remote Database Name not valid."},
    {-20110, "S1000", "TCP/IP Remote HostName is unknown."},
    {-20122, "S1000", "procedure not found"},
    {-20123, "S1000", "invalid arguments to procedure"},
    {-20211, "08S01", "Remote procedure call error"},
    {-20212, "S1000", "Error in Network Daemon"},
    {-20213, "S1000", "SQL client bind to SQL server failed"},
    {-20214, "S1000", "SQL NETWORK service entry is not available"},
    {-20215, "S1000", "Invalid TCP/IP hostname "},
    {-20216, "S1000", "Invalid Database"},
    {-20217, "S1000", "network error on server"},
    {-20218, "S1000", "Invalid Protocol"},
    {-20219, "S1000", "Invalid connection name"},
    {-20220, "S1000", "Duplicate Connection Name"},
    {-20221, "S1000", "No active connection"},
    {-20222, "S1000", "No environment defined Database"},
    {-20223, "S1000", "Multiple Local COnnections"},
    {-20224, "S1000", "Invalid Protocol"},
    {-20225, "S1000", "Exceeding permissible number of connections"},
    {-20226, "S1000", "Bad database handle"},
    {-20227, "S1000", "Invalid host name in connect string"},
    {-20114, "22002", "Fetched Value NULL & indicator var not defined."},
    {-30001, "S1000", "Query aborted on user request"},
    {-20235, "S1000", "Invalid time stamp string"},
    {-20229, "S1000", "Invalid date value"},
    {-20230, "S1000", "Invalid date string"},
    {-20231, "S1000", "Invalid number value "},
    {-20232, "S1000", "Invalid number string"},
    {-20233, "S1000", "Invalid time value"},
    {-20234, "S1000", "Invalid time string"},
    {-20054, "IM002", "Database not specified or improperly specified"},
    {-20300, "22003", "Column group column doesn't exist"},
    {-20301, "01004", "Column group column already specified"},
    {-20302, "S1000", "Transaction rolled back because of an earlier failure"},
    {-20125, "S1000", "Too many open cursors"},
    {-20130, "22019", "Invalid escape character"},
    {-20131, "22025", "Invalid escape sequence"},
    {-20132, "S1000", "Input string too long, limit 910"},
    {-20133, "S1000", "Identifier too long, limit 32"},
    {-11004, "S1000", "Entry not found in Hosts/Services file"},
    {-15001, "S1000", "FF: File IO error"},
    {-15002, "S1000", "FF: No more records"},
    {-15003, "S1000", "FF: Table already exists"},
    {-15004, "S1000", "FF: Invalid record number"},
    {-15005, "S1000", "FF: Record deleted"},
    {-15006, "S1000", "FF: Invalid type"},
    {-15007, "S1000", "FF: Duplicate value"},
    {-15008, "S1000", "FF: Database exists"},
    {-15009, "S1000", "FF: No database found"},
    {-15010, "S1000", "FF: Version mis-match"},
    {-15011, "S1000", "FF: Virtual file cache exceeded"},
    {-15012, "S1000", "FF: Physical file open error"},
    {-15013, "S1000", "FF: Corrupt virtual file handle"},
    // The engine's codes that have no row above.
    {-20121, "42000", "No privileges for the operation"},
    {-20056, "42000", "No DBA privileges"},
    {-20115, "S1000", "Table or key referenced by a foreign key"},
    {-20116, "23000", "Constraint violated"},
    {-20117, "S1000", "Operation not allowed on this table"},
    {-20118, "S1000", "Constraint already exists"},
    {-20119, "S1000", "Constraint not found"},
    {-20120, "S1000", "Constraint name may not begin with sys_"},
    {-20124, "S1000", "Query cost exceeds the cost limit"},
    {-20055, "S1000", "No connection for the transaction request"},
    {-10400, "S1000", "Invalid file size"},
    {-10002, "S1000", "End of table scan"},
    {-10101, "S1000", "End of index scan"},
    {-10920, "S1000", "Duplicate list item"},
    {-10921, "S1000", "List full"},
    {-11100, "25000", "Request of another transaction"},
    {-11102, "S1001", "No memory for transaction data"},
    {-11103, "S1000", "Transaction data not found"},
    {-11104, "25000", "Transaction marked for rollback"},
    {-11109, "S1000", "No transaction handle"},
    {-11111, "S1009", "Invalid isolation level"},
    {-40001, "S1000", "Configuration area too small"},
    {-1, "S1000", "General error"},
    {-51, "22018", "Text parameter holds a NUL character"},
    {0, nullptr, nullptr},
};

namespace {

// The blanks at both ends are part of the text: it fills the %s of either prefix as it stands, so
// they show up in each message and count in its length.
constexpr const char *DRIVER_VERSION = " 4.1.0 ";

// The row whose code reports first, skipping rows that an earlier row of the code shadows.
bool is_first_of_code(int row) {
    // Only the rows above are compared, so the first row passes without a comparison and of
    // several equal codes just the topmost passes. For -20016 the row "Null value supplied for a
    // mandatory (not null) column" passes, while "Integrity constraint violation" and "Bad Null
    // value" further down do not.
    for (int i = 0; i < row; ++i)
        if (sqlstate_table[i].code == sqlstate_table[row].code)
            return false;
    // True also for a code that has a single row, as nothing above matched it.
    return true;
}

} // namespace

// The answer points into the constant table, so it stays valid for the whole run and the caller
// has nothing to free.
const sqlstate_entry_t *sqlstate_find(int code) {
    // The null SQLSTATE ends the walk, not the code 0: the first row has code 0 too, and a loop
    // that stopped at 0 would find nothing. A row with a null SQLSTATE put in the middle would
    // hide the rows below it.
    for (const sqlstate_entry_t *row = sqlstate_table; row->sqlstate; ++row)
        if (row->code == code)
            return row;
    // Null means that the code has no row at all; sqlstate_report puts a general error in its
    // place, and any new caller needs a test of its own before it uses the row.
    return nullptr;
}

// Formats straight into the caller's buffer, or only measures when there is none. Called first to
// measure and then to fill, it lets sqlstate_report size its string exactly.
int sqlstate_message(const sqlstate_entry_t &row, char *out, int size) {
    // The number alone picks the prefix. -8 lies within -62 to -2 and gets the short one, while
    // -1, -75, -300 and -301 lie outside and get the longer one, just like the codes of -10000 and
    // below. A new driver code beyond -62 needs this range widened if it is to carry the short
    // prefix.
    const char *format = row.code >= -62 && row.code <= -2 ? "[Kavora][ODBC Kavora Driver %s] %d %s"
                                                           : "[Kavora][ODBC Kavora Driver %s][Kavora/SQL] %d %s";
    // Stands in for a missing buffer, so that the call below has one place for its terminator. It
    // must be declared outside the if, because out still points to it when the text is formatted.
    // A caller's buffer that comes with a size of 0 or below is left untouched, without even a
    // terminator, and a negative size never reaches the cast, which would make it huge.
    char scratch[1];
    if (!out || size <= 0)
        out = scratch, size = 1;
    // snprintf answers the length the whole text needs, without the terminator, however little was
    // stored; that is what makes the measuring call work. Both formats take the same three
    // arguments in the same order, so a change to one format must keep to that.
    return std::snprintf(out, static_cast<std::size_t>(size), format, DRIVER_VERSION, row.code, row.text);
}

// Works in a fixed order: the early answers, the lookup, the emptying of the slot, then the full
// text in a local string, and last the copy cut to the caller's buffer. Building the whole text
// first is what allows the full length to be answered even when little or nothing is copied.
int sqlstate_report(std::int32_t *slot, char *state, std::int32_t *native, char *msg, int msg_max,
                    std::int16_t *msg_len, std::string *detail) {
    // This comes before the slot is touched, so the error is still there for a later call that
    // passes a state.
    if (!state)
        return -1;
    // With nothing to report, native is not written and detail is not emptied. The answer 100 is
    // ODBC's SQL_NO_DATA_FOUND.
    if (*slot == 0) {
        // With a msg_max of 0 or below even state stays as the caller left it, so only the answer
        // tells that the slot was empty.
        if (msg_max > 0) {
            // Six bytes are the five characters and their terminator.
            std::memcpy(state, "00000", 6);
            if (msg)
                msg[0] = 0;
            // Length 0 matches the empty message, so a caller that goes by the length does not
            // read an old one.
            if (msg_len)
                *msg_len = 0;
        }
        // The same answer whether or not the outputs above were filled.
        return 100;
    }
    // A code without a row still reports itself, as a general error.
    const sqlstate_entry_t unknown{*slot, "S1000", "General error"};
    // Looked up while the slot still holds the code. From here on the row carries it, since the
    // slot is set to 0 before the code is handed out.
    const sqlstate_entry_t *row = sqlstate_find(*slot);
    if (!row)
        row = &unknown;
    *slot = 0;
    // Taken from the row, because the slot already reads 0 here.
    if (native)
        *native = row->code;
    // Copies the terminator along with the five characters, so every SQLSTATE in the table must
    // have exactly five: a shorter one would make this read past its end.
    std::memcpy(state, row->sqlstate, 6);
    // The first of two passes: a null buffer makes sqlstate_message measure only. For code -8 it
    // answers 59, and the string gets 59 characters.
    std::string text(static_cast<std::size_t>(sqlstate_message(*row, nullptr, 0)), '\0');
    // The size passed is one more than the string's length, because the formatter counts the
    // terminator: 60 for the 59 characters of code -8. Passing 59 would lose the last character.
    // The terminator lands on the one the string itself keeps at its end.
    sqlstate_message(*row, text.data(), static_cast<int>(text.size()) + 1);
    // Added before the length is taken, so the detail counts in msg_len and in the test for a cut
    // message. A null or empty detail adds nothing, not even the separator.
    if (detail && !detail->empty()) {
        text += ": " + *detail;
        // Emptied once it is part of the text, so that it cannot be attached to a later, unrelated
        // error.
        detail->clear();
    }
    // msg_len has 16 bits, so the length is held to 32767; a detail that made the text 40000
    // characters long would otherwise come out as a negative length. The template argument is
    // spelled out because the two values differ in type.
    const int full = static_cast<int>(std::min<std::size_t>(text.size(), INT16_MAX));
    // Written before any cut and without counting the terminator, so a caller can compare it with
    // its buffer size to see how much room the message needs.
    if (msg_len)
        *msg_len = static_cast<std::int16_t>(full);
    // The test on msg_max also keeps the terminator below from being written in front of the
    // buffer when the size is 0.
    if (msg && msg_max > 0) {
        // One place is kept for the terminator. The 59 characters of code -8 fit a msg_max of 60
        // whole, with the terminator at index 59; a msg_max of 59 takes 58 characters and the
        // terminator at index 58.
        const int n = full < msg_max ? full : msg_max - 1;
        std::memcpy(msg, text.data(), static_cast<std::size_t>(n));
        msg[n] = 0;
    }
    // This must come before the size test, or a caller that passes no buffer and a size of 0 would
    // be told of a cut message. The slot is empty by now even so, and the next call for it answers
    // 100.
    if (!msg)
        return 0; // only the length was asked for
    // Strictly less, as the terminator needs a place too: 59 characters with a msg_max of 60
    // answer 0, with 59 they answer 1. A msg_max of 0 or below also ends in 1. The two values are
    // ODBC's SQL_SUCCESS and SQL_SUCCESS_WITH_INFO.
    return full < msg_max ? 0 : 1;
}

// Writes to a stream that the caller opened and still has to close. A failure stops at once and
// leaves behind what was written so far, so on -1 the file may be incomplete.
int sqlstate_write_erro(std::FILE *out) {
    // fprintf answers a negative number when it fails, which is the test used for the rows as
    // well.
    if (std::fprintf(out, "# The engine's messages: a code, blanks, the text.\n") < 0)
        return -1;
    // The bound leaves out the closing row, whose text is null.
    for (int i = 0; i < SQLSTATE_ROWS; ++i) {
        const sqlstate_entry_t &row = sqlstate_table[i];
        // The code test drops the driver's own rows, the success row and -1, while -10002 passes.
        // An empty text would give a line with a number only. The test for an earlier row comes
        // last because it walks the table again: -30001 is written once, as "No Memory", and its
        // later row is skipped.
        if (row.code > -10000 || !row.text[0] || !is_first_of_code(i))
            continue;
        if (std::fprintf(out, "%d %s\n", row.code, row.text) < 0)
            return -1;
    }
    // Output is buffered, so a full disk may show only when the buffer is flushed; without this
    // check such a file would be answered as written.
    return std::fflush(out) == 0 ? 0 : -1;
}
