// Every pair of types the conversion matrix accepts, with real values of both classes: the
// answer of compare and of data_assign through the dispatchers, one table per family of
// receivers.
#include "engine/runtime/values/data.h"

#include "engine/runtime/values/tests/test_values.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

enum : dtype_id {
    VC = DT_VARCHAR,
    CH = DT_CHAR,
    VB = DT_VARBINARY,
    ROW = DT_ROWID,
    TI = DT_TINYINT,
    SI = DT_SMALLINT,
    IN = DT_INTEGER,
    RE = DT_REAL,
    FL = DT_FLOAT,
    NU = DT_NUMERIC,
    MO = DT_MONEY,
    DA = DT_DATE,
    TM = DT_TIME,
    TS = DT_TIMESTAMP,
    LC = DT_LVARCHAR,
    LB = DT_LVARBINARY,
    BI = DT_BIGINT,
    BT = DT_BIT,
    BN = DT_BINARY,
};

// A receiver made from its text (val) and another value: a.compare(b) (its sign, or the exact
// code when it is a status), then a fresh receiver's data_assign(b) and the receiver's text
// afterwards (trailing blanks cut; the bytes read as hex for an LVARBINARY, whose own text
// always has the length of the buffer; "NULL" for a NULL value).
struct pair_row {
    dtype_id a;
    const char *a_text;
    dtype_id b;
    const char *b_text;
    int compare;
    status_t assign;
    const char *after;
};

std::string shown(const data_t &v) {
    if (v.is_null())
        return "NULL";
    if (v.type() == DT_LVARBINARY) {
        std::uint8_t record[4 + 64] = {};
        if (status_t st = v.get_binary(record, sizeof record - 4))
            return "<" + std::to_string(st) + ">";
        std::int32_t n;
        std::memcpy(&n, record, 4);
        std::string hex;
        for (int i = 0; i < n; ++i) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", record[4 + i]);
            hex += two;
        }
        return hex;
    }
    char text[256] = {};
    if (status_t st = v.get_char(text, sizeof text))
        return "<" + std::to_string(st) + ">";
    std::string s = text;
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

int sign_or_code(int v) { return v <= -20000 ? v : v < 0 ? -1 : v > 0 ? 1 : 0; }

void check(const std::vector<pair_row> &rows) {
    for (const pair_row &r : rows) {
        std::string where = std::to_string(r.a) + " '" + r.a_text + "' / " + std::to_string(r.b) + " '" + r.b_text +
                            "'";
        auto a = val(r.a, r.a_text), b = val(r.b, r.b_text);
        ASSERT_FALSE(a->is_null()) << where;
        ASSERT_FALSE(b->is_null()) << where;
        EXPECT_EQ(sign_or_code(a->compare(*b)), r.compare) << where;
        auto receiver = val(r.a, r.a_text);
        EXPECT_EQ(receiver->data_assign(*b), r.assign) << where;
        EXPECT_EQ(shown(*receiver), r.after) << where;
    }
}

} // namespace

// VARCHAR and CHAR receivers meet every type: their own comparison for text and binary, the
// other class's comparison (sign reversed) for the rest; no comparison and no assignment with a
// row id (compare) or the long types.
const std::vector<pair_row> character_receivers = {
    {VC, "abc", VC, "abd", -1, 0, "abd"},
    {VC, "abc", CH, "abc", 0, 0, "abc"},
    {VC, "0a0b", VB, "0a0b", 0, 0, "0a0b"},
    {VC, "1,2,3,4", ROW, "1,2,3,4", 1, 0, "1,2,3,4"}, // no cmp_rowid: the base answer
    {VC, "7", TI, "5", 1, 0, "5"},
    {VC, "-3", SI, "-3", 0, 0, "-3"},
    {VC, "12", IN, "100", -1, 0, "100"}, // by value, not by text
    {VC, "0.5", RE, "0.25", 1, 0, "0.25"},
    {VC, "1e2", FL, "100", 0, 0, "100"},
    {VC, "2.50", NU, "2.5", 0, 0, "2.5"},
    {VC, "3", MO, "2.99", 1, 0, "2.99"},
    {VC, "03/01/1996", DA, "03/01/1996", 0, 0, "03/01/1996"},
    {VC, "11:59:59", TM, "12:00:00", -1, 0, "12:00:00:000"},
    {VC, "03/01/1996 13:00:00", TS, "03/01/1996 13:00:00", 0, 0, "03/01/1996 13:00:00:000"},
    {VC, "abc", LC, "abc", 1, ST_INCONSISTENT, "abc"},
    {VC, "0a", LB, "0a", 1, ST_INCONSISTENT, "0a"},
    {VC, "9000000000", BI, "9000000001", -1, 0, "9000000001"},
    {VC, "01", BT, "1", 0, 0, "1"},
    {VC, "0a0b", BN, "0a0b", 0, 0, "0a0b"},
    {CH, "abc", VC, "abd", -1, 0, "abd"},
    {CH, "ab", CH, "abc", -1, 0, "abc"},
    {CH, "0a0b", VB, "0a0b", 0, 0, "0a0b"},
    {CH, "1,2,3,4", ROW, "1,2,3,4", 1, 0, "1,2,3,4"},
    {CH, "5", TI, "5", 0, 0, "5"},
    {CH, "40000", SI, "32767", 1, 0, "32767"},
    {CH, " 7", IN, "7", 0, 0, "7"},
    {CH, "2.5", RE, "2.5", 0, 0, "2.5"},
    {CH, "2.4", FL, "2.5", -1, 0, "2.5"},
    {CH, "abc", NU, "2", 1, 0, "2"}, // the number's failure code comes back as "after"
    {CH, "1.5", MO, "1.5", 0, 0, "1.5"},
    {CH, "1996/03/02", DA, "03/01/1996", 1, 0, "03/01/1996"},
    {CH, "12:00:00", TM, "12:00:00", 0, 0, "12:00:00:000"},
    {CH, "03/01/1996 13:00:00", TS, "03/01/1996 13:00:00", 0, 0, "03/01/1996 13:00:00:000"},
    {CH, "abc", LC, "abc", 1, ST_INCONSISTENT, "abc"},
    {CH, "0a", LB, "0a", 1, ST_INCONSISTENT, "0a"},
    {CH, "3", BI, "3", 0, 0, "3"},
    {CH, "00", BT, "1", -1, 0, "1"},
    {CH, "0a0a", BN, "0a0b", -1, 0, "0a0b"},
};

TEST(ConversionMatrix, CharacterReceivers) { check(character_receivers); }

// The number receivers with every number type, text and (the integer types) BIT.
const std::vector<pair_row> number_receivers = {
    {TI, "5", VC, "4.5", 1, 0, "4"},
    {TI, "5", CH, "x", -1, ST_NUM_STRING, "NULL"},
    {TI, "-5", TI, "-5", 0, 0, "-5"},
    {TI, "5", SI, "300", -1, ST_OVERFLOW, "5"},
    {TI, "1", IN, "2147483647", -1, ST_OVERFLOW, "1"},
    {TI, "5", RE, "127.9", -1, 0, "127"},
    {TI, "5", FL, "-128.9", 1, 0, "-128"},
    {TI, "5", NU, "4.99", 1, 0, "4"},
    {TI, "5", MO, "128", -1, ST_OVERFLOW, "5"},
    {TI, "5", BI, "300", -1, ST_OVERFLOW, "NULL"}, // the BIGINT's own reading fails
    {TI, "1", BT, "1", 0, 0, "1"},
    {SI, "13", VC, "12.5", 1, 0, "12"},
    {SI, "5", CH, "70000", -1, ST_OVERFLOW, "5"},
    {SI, "100", TI, "100", 0, 0, "100"},
    {SI, "-32768", SI, "32767", -1, 0, "32767"},
    {SI, "5", IN, "70000", -1, ST_OVERFLOW, "5"},
    {SI, "3", RE, "3", 0, 0, "3"},
    {SI, "5", FL, "-32768.5", 1, ST_OVERFLOW, "5"},
    {SI, "3", NU, "3.01", -1, 0, "3"},
    {SI, "5", MO, "-32767.99", 1, 0, "-32767"},
    {SI, "-1", BI, "-1", 0, 0, "-1"},
    {SI, "0", BT, "1", -1, 0, "1"},
    {IN, "13", VC, "12.5", -1, ST_NUM_STRING, "NULL"}, // read as an integer: fails
    {IN, "5", CH, " 7", -1, 0, "7"},
    {IN, "-200", TI, "-128", -1, 0, "-128"},
    {IN, "40000", SI, "32767", 1, 0, "32767"},
    {IN, "2147483647", IN, "-1", 1, 0, "-1"},
    {IN, "2", RE, "2.5", -1, 0, "2"},
    {IN, "3", FL, "2147483647.5", -1, ST_OVERFLOW, "3"},
    {IN, "7", NU, "7.0", 0, 0, "7"},
    {IN, "7", MO, "7.01", -1, 0, "7"},
    {IN, "5", BI, "5000000000", -1, ST_OVERFLOW, "NULL"},
    {IN, "2", BT, "1", 1, 0, "1"},
    {RE, "2.5", VC, "2.5", 0, 0, "2.5"},
    {RE, "1", CH, "abc", -1, ST_NUM_STRING, "1"},
    {RE, "-1", TI, "-1", 0, 0, "-1"},
    {RE, "-1", SI, "-1", 0, 0, "-1"},
    {RE, "1", IN, "16777217", -1, 0, "1.677722E+7"},
    {RE, "0.1", RE, "0.1", 0, 0, "0.1"},
    {RE, "0.1", FL, "0.1", 1, 0, "0.1"}, // the single value is the larger
    {RE, "0.1", NU, "1e38", -1, ST_OVERFLOW, "0.1"},
    {RE, "1", MO, "1.25", -1, 0, "1.25"},
    {RE, "5", BI, "5", 0, 0, "5"},
    {FL, "2.5", VC, "2.5", 0, 0, "2.5"},
    {FL, "2.5", CH, "2.4", 1, 0, "2.4"},
    {FL, "3", TI, "4", -1, 0, "4"},
    {FL, "7", SI, "7", 0, 0, "7"},
    {FL, "2147483647.5", IN, "2147483647", 1, 0, "2147483647"},
    {FL, "0.1", RE, "0.1", -1, 0, "0.100000001490116"},
    {FL, "1e308", FL, "-1e308", 1, 0, "-1E+308"},
    {FL, "1", NU, "1.0000000000000001", 0, 0, "1"}, // in binary
    {FL, "2", MO, "2.01", -1, 0, "2.01"},
    {FL, "5", BI, "-3", 1, 0, "-3"},
    {NU, "2", VC, "abc", ST_NUM_STRING, ST_NUM_STRING, "NULL"}, // the failure code
    {NU, "2", CH, "10", -1, 0, "10"},
    {NU, "127.01", TI, "127", 1, 0, "127"},
    {NU, "-3.5", SI, "-3", -1, 0, "-3"},
    {NU, "-3", IN, "-3", 0, 0, "-3"},
    {NU, "0.1", RE, "0.1", 0, 0, "0.1"}, // in decimal, through the text
    {NU, "0.1", FL, "0.1", 0, 0, "0.1"},
    {NU, "1.5", NU, "1.50", 0, 0, "1.5"},
    {NU, "1.009", MO, "1.00", 1, 0, "1"},
    {NU, "5", BI, "5000000000", -1, 0, "5000000000"},
    {MO, "1.25", VC, "1.25", 0, 0, "1.25"},
    {MO, "2", CH, "1.239", 1, 0, "1.24"}, // fitted with rounding
    {MO, "5", TI, "5", 0, 0, "5"},
    {MO, "5", SI, "-300", 1, 0, "-300"},
    {MO, "7.5", IN, "8", -1, 0, "8"},
    {MO, "0.1", RE, "0.1", 0, 0, "0.1"},
    {MO, "1.25", FL, "1.26", -1, 0, "1.26"},
    {MO, "1.00", NU, "1.009", 0, 0, "1.01"}, // compared as if cut, assigned fitted
    {MO, "1.25", MO, "1.25", 0, 0, "1.25"},
    {MO, "2", BI, "5", -1, 0, "5"},
    {BI, "3", VC, "3", 0, 0, "3"},
    {BI, "3", CH, " 4", -1, 0, "4"},
    {BI, "5", TI, "-128", 1, 0, "-128"},
    {BI, "-1", SI, "-1", 0, 0, "-1"},
    {BI, "5000000000", IN, "2147483647", 1, 0, "2147483647"},
    {BI, "5", RE, "-2.5", 1, 0, "-2"},
    {BI, "5", FL, "5", 0, 0, "5"},
    {BI, "5", NU, "5.5", -1, 0, "5"},
    {BI, "5", MO, "4.99", 1, 0, "4"},
    {BI, "4294967301", BI, "4294967301", 0, 0, "4294967301"},
};

TEST(ConversionMatrix, NumberReceivers) { check(number_receivers); }

// DATE, TIME and TIMESTAMP receivers with text and with each other.
const std::vector<pair_row> date_time_receivers = {
    {DA, "03/01/1996", VC, "03/01/1996", 0, 0, "03/01/1996"},
    {DA, "03/01/1996", CH, "1996/03/02", -1, 0, "03/02/1996"},
    {DA, "03/01/1996", DA, "02/29/1996", 1, 0, "02/29/1996"},
    {DA, "03/01/1996", TS, "03/01/1996 15:00:00", 0, 0, "03/01/1996"}, // the date alone
    {TM, "12:00:00", VC, "12:00:00", 0, 0, "12:00:00:000"},
    {TM, "12:00:00", CH, "11:59:59.999", 1, 0, "11:59:59:999"},
    {TM, "12:00:00", TM, "13:00:00", -1, 0, "13:00:00:000"},
    {TM, "12:00:00", TS, "03/01/1996 11:30:00", 1, ST_INCONSISTENT, "12:00:00:000"},
    {TS, "03/01/1996 13:00:00", VC, "03/01/1996 13:00:00", 0, 0, "03/01/1996 13:00:00:000"},
    {TS, "03/01/1996 13:00:00", CH, "03/01/1996", 1, 0, "03/01/1996 00:00:00:000"},
    {TS, "03/01/1996 13:00:00", DA, "03/02/1996", -1, 0, "03/02/1996 13:00:00:000"},
    {TS, "03/01/1996 13:00:00", TS, "03/01/1996 12:00:00", 1, 0, "03/01/1996 12:00:00:000"},
};

TEST(ConversionMatrix, DateTimeReceivers) { check(date_time_receivers); }

// VARBINARY, BINARY (capacity 2), BIT and LVARBINARY receivers. A long value has no
// comparison of its own (the base answer 1) and is no comparison operand (1).
const std::vector<pair_row> binary_receivers = {
    {VB, "0a0b", VC, "0a0b", 0, 0, "0a0b"},
    {VB, "0a0b", CH, "0a0c", -1, 0, "0a0c"},
    {VB, "0a05", VB, "0a0500", -1, 0, "0a0500"}, // fewer bytes sort first
    {VB, "0a", LB, "0a", 1, ST_INCONSISTENT, "0a"},
    {VB, "01", BT, "1", 0, 0, "01"},
    {VB, "ff", BN, "0000", -1, 0, "0000"},
    {BN, "0a0b", VC, "0a0b", 0, 0, "0a0b"},
    {BN, "0a0b", CH, "0a", 1, 0, "0a00"},
    {BN, "0a0b", VB, "0a0b", 0, 0, "0a0b"},
    {BN, "0a0b", LB, "0a", 1, ST_INCONSISTENT, "0a0b"},
    {BN, "0100", BT, "1", 1, 0, "0100"},
    {BN, "0a0b", BN, "0a0c", -1, 0, "0a0c"},
    {BT, "1", VC, "01", 0, 0, "01"},
    {BT, "1", CH, "0", 1, 0, "00"},
    {BT, "1", VB, "01", 0, 0, "01"},
    {BT, "1", TI, "0", 1, 0, "00"},
    {BT, "1", SI, "5", -1, ST_OVERFLOW, "01"},
    {BT, "0", IN, "1", -1, 0, "01"},
    {BT, "1", LB, "01", 1, ST_INCONSISTENT, "01"},
    {BT, "0", BT, "1", -1, 0, "01"},
    {BT, "1", BN, "0100", -1, 0, "01"},
    {LB, "0a", VC, "0b0c", 1, 0, "0b0c"},
    {LB, "0a", CH, "0b0c", 1, 0, "0b0c"},
    {LB, "0a", VB, "0b0c", 1, 0, "0b0c"},
    {LB, "0a", LB, "0b0c", 1, 0, "0b0c"}, // bound to the other's data
    {LB, "0a", BN, "0b0c", 1, 0, "0b0c"},
};

TEST(ConversionMatrix, BinaryReceivers) { check(binary_receivers); }

const std::vector<pair_row> row_id_receiver = {
    {ROW, "1,2,3,4", VC, "1,2,3,4", 0, 0, "1,2,3,4"},
    {ROW, "1,2,3,4", CH, "1,2,3,5", -1, 0, "1,2,3,5"},
    {ROW, "1,2,3,4", ROW, "1,2,3,5", 1, 0, "1,2,3,5"}, // unequal, no order
};

TEST(ConversionMatrix, RowIdReceiver) { check(row_id_receiver); }

// An LVARCHAR receiver takes the text of every type but VARBINARY (no operation for it), and is
// bound to another LVARCHAR's data; it has no comparison of its own.
const std::vector<pair_row> long_char_receiver = {
    {LC, "", VC, "abc", 1, 0, "abc"},
    {LC, "", CH, "ab", 1, 0, "ab"},
    {LC, "", VB, "0a0b", 1, ST_INCONSISTENT, ""},
    {LC, "", TI, "-5", 1, 0, "-5"},
    {LC, "", SI, "-300", 1, 0, "-300"},
    {LC, "", IN, "12345", 1, 0, "12345"},
    {LC, "", RE, "1.5", 1, 0, "1.5"},
    {LC, "", FL, "0.125", 1, 0, "0.125"},
    {LC, "", NU, "2.5", 1, 0, "2.5"},
    {LC, "", MO, "1.25", 1, 0, "1.25"},
    {LC, "", DA, "03/01/1996", 1, 0, "03/01/1996"},
    {LC, "", TM, "13:05:09.250", 1, 0, "13:05:09:250"},
    {LC, "", TS, "03/01/1996 13:05:09.250", 1, 0, "03/01/1996 13:05:09:250"},
    {LC, "", LC, "shared", 1, 0, "shared"},
    {LC, "", BI, "9000000000", 1, 0, "9000000000"},
    {LC, "", BT, "1", 1, 0, "01"},
    {LC, "", BN, "0a0b", 1, 0, "0a0b"},
};

TEST(ConversionMatrix, LongCharReceiver) { check(long_char_receiver); }

// The tables above hold a row for every pair the matrix accepts (and for no other pair).

TEST(ConversionMatrix, EveryAcceptedPairHasARow) {
    std::set<std::pair<dtype_id, dtype_id>> accepted, rows;
    for (dtype_id a = 0; a < DT_COUNT; ++a)
        for (dtype_id b = 0; b < DT_COUNT; ++b)
            if (dtype_can_convert(a, b))
                accepted.insert({a, b});
    for (const auto *table : {&character_receivers, &number_receivers, &date_time_receivers, &binary_receivers,
                              &row_id_receiver, &long_char_receiver})
        for (const pair_row &r : *table)
            rows.insert({r.a, r.b});
    EXPECT_EQ(rows, accepted);
}
