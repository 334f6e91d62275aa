// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "common/Error.h"
#include "store/StoreConnection.h"
#include "store/StoreQuery.h"
#include "support/StoreBuilder.h"
#include "support/TempDir.h"

namespace qb {
namespace {

using test::ExecSql;
using test::TempDir;

// What a column of the given declared type, holding the given SQL literal,
// reads as. The integer reading is its number, or the error's message.
struct Reading {
    // What ReadText gives for the column, byte for byte, so it may hold a NUL.
    std::string text;
    // Filled from exactly one of two paths in ReadBack, the number in decimal or the caught
    // message, so a case needs just one expected string for both outcomes.
    std::string integer;
};

// Makes a new database with one table, one column and one row, and reads that value back twice
// through an open query. Both arguments are pasted into the SQL as they stand: a text literal
// brings its own quotes, an expression such as 'ab' || char(0) works too, and an empty `declared`
// makes a column without a type.
Reading ReadBack(const std::string& declared, const std::string& literal) {
    // Declared first and so destroyed last, after the query and the connection that use a file in
    // it.
    TempDir dir;
    const std::string db = dir / "values.db";
    ExecSql(db, "CREATE TABLE T (V " + declared + "); INSERT INTO T VALUES (" + literal + ");");
    StoreTransaction transaction;
    StoreConnection connection("sqlTest", transaction);
    StoreQuery query("qryTest", {"select * from T"}, connection);
    connection.Connect(db);
    query.Open();
    // Stands outside the try: a failing text reading is no expected outcome, so its exception ends
    // the test as a failure.
    Reading reading{query.ReadText("V"), ""};
    try {
        reading.integer = std::to_string(query.ReadInteger("V"));
    } catch (const Error& error) {
        reading.integer = error.message();
    }
    return reading;
}

// One row of the tables below. The expected values are std::string, not const char*, because some
// of them hold NUL bytes that a C string would end at.
struct ValueCase {
    const char* declared;
    const char* literal;
    std::string text;
    std::string integer;
};

// GoogleTest finds this by its name and the argument's type, and shows a failing case as its
// column type and literal.
void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.declared << " " << c.literal; }

class ValueReadingTest : public testing::TestWithParam<ValueCase> {};

TEST_P(ValueReadingTest, TextAndInteger) {
    const ValueCase& c = GetParam();
    const Reading reading = ReadBack(c.declared, c.literal);
    // EXPECT, not ASSERT, so that a wrong text still lets the integer be checked.
    EXPECT_EQ(reading.text, c.text) << c.declared << " " << c.literal;
    EXPECT_EQ(reading.integer, c.integer) << c.declared << " " << c.literal;
}

// For columns whose type has no integer reading at all, whatever the value; text columns that do
// have one fail with a message that quotes the value instead. V is the column that ReadBack
// creates.
const std::string kTypeError = "Invalid type conversion to Integer in field V";

// Values wrap to the column's width: 4294967312 is 2^32 + 16 and gives 16, 70000 - 65536 gives
// 4464 in a SMALLINT, and -1 in the unsigned WORD gives 65535. A BIGINT keeps its full value as
// text and wraps only in the integer reading. NULL is empty text but the integer 0.
INSTANTIATE_TEST_SUITE_P(
    Integers, ValueReadingTest,
    testing::Values(
        // MsgPos past 32 bits keeps its low 32 bits, in every integer column.
        ValueCase{"INTEGER", "4294967312", "16", "16"},
        ValueCase{"INTEGER", "2147483648", "-2147483648", "-2147483648"},
        ValueCase{"BIGINT", "4294967312", "4294967312", "16"},
        ValueCase{"BIGINT", "2147483648", "2147483648", "-2147483648"},
        ValueCase{"", "4294967312", "4294967312", "16"}, ValueCase{"INTEGER", "-12", "-12", "-12"},
        ValueCase{"INTEGER", "'120'", "120", "120"}, ValueCase{"INTEGER", "NULL", "", "0"},
        ValueCase{"SMALLINT", "70000", "4464", "4464"}, ValueCase{"SMALLINT", "40000", "-25536", "-25536"},
        ValueCase{"WORD", "-1", "65535", "65535"}, ValueCase{"BOOLEAN", "5", "True", "1"},
        ValueCase{"BOOLEAN", "0", "False", "0"}, ValueCase{"BOOLEAN", "NULL", "", "0"}));

// Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2. What is too large
// keeps its low 32 bits, so 1e20 gives 0x63100000, which is 1661992960. A DOUBLE shows 15
// significant digits, and DECIMAL(10,2) shows 12.34567 with four decimals, not two. The CAST to
// BLOB keeps SQLite's numeric affinity from turning the long number into a double and losing
// digits.
INSTANTIATE_TEST_SUITE_P(
    Floats, ValueReadingTest,
    testing::Values(
        ValueCase{"REAL", "2.5", "2.5", "2"}, ValueCase{"REAL", "3.5", "3.5", "4"},
        ValueCase{"REAL", "-2.5", "-2.5", "-2"}, ValueCase{"REAL", "2.51", "2.51", "3"},
        ValueCase{"REAL", "100", "100", "100"}, ValueCase{"REAL", "1e20", "1E20", "1661992960"},
        ValueCase{"REAL", "0.1", "0.1", "0"}, ValueCase{"REAL", "1.5e-7", "1.5E-7", "0"},
        ValueCase{"REAL", "4294967312.0", "4294967312", "16"},
        ValueCase{"DOUBLE", "0.123456789012345678", "0.123456789012346", "0"},
        ValueCase{"REAL", "NULL", "", "0"}, ValueCase{"DECIMAL(10,2)", "12.34567", "12.3457", "12"},
        ValueCase{"DECIMAL(10,2)", "-2.5", "-2.5", "-2"}, ValueCase{"DECIMAL(10,2)", "7.5", "7.5", "8"},
        ValueCase{
            "NUMERIC(30,10)", "CAST('-1234567890123456789.5' AS BLOB)", "-1234567890123456789.5",
            std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(-1234567890123456790LL)))},
        ValueCase{"NUMERIC(30,10)", "'abc'", "0", "0"},
        ValueCase{"NUMERIC(30,10)", "'1.5e3'", "1500", "1500"}, ValueCase{"DECIMAL", "'42'", "42", "42"}));

// A declared length cuts the text, counted in characters: NVARCHAR(3) keeps "hél", which is four
// bytes. A NUL ends a VARCHAR's text but not a TEXT's. As an integer, a leading space and a "$"
// for hexadecimal are accepted, a trailing space and NULL are not. The BLOB's expected bytes are
// split before "A", which would otherwise be read as another digit of \xFF.
INSTANTIATE_TEST_SUITE_P(
    Texts, ValueReadingTest,
    testing::Values(
        ValueCase{"VARCHAR(20)", "'120'", "120", "120"}, ValueCase{"VARCHAR(20)", "' 120'", " 120", "120"},
        ValueCase{"VARCHAR(20)", "'120 '", "120 ", "\"120 \" is an invalid integer"},
        ValueCase{"VARCHAR(20)", "NULL", "", "\"\" is an invalid integer"},
        ValueCase{"VARCHAR(20)", "120", "120", "120"},
        ValueCase{"VARCHAR(8)", "'Inbox-Archive'", "Inbox-Ar", "\"Inbox-Ar\" is an invalid integer"},
        ValueCase{"VARCHAR(20)", "'ab' || char(0) || 'cd'", "ab", "\"ab\" is an invalid integer"},
        ValueCase{"NVARCHAR(3)", "'h\xC3\xA9llo'", "h\xC3\xA9l", "\"h\xC3\xA9l\" is an invalid integer"},
        ValueCase{"NVARCHAR(20)", "'$7F'", "$7F", "127"}, ValueCase{"TEXT", "'120'", "120", kTypeError},
        ValueCase{"TEXT", "'ab' || char(0) || 'cd'", std::string("ab\0cd", 5), kTypeError},
        ValueCase{"TEXT", "NULL", "", kTypeError},
        ValueCase{"NCLOB", "'\xE2\x82\xAC'", "\xE2\x82\xAC", kTypeError},
        ValueCase{"BLOB", "x'00FF41'",
                  std::string("\0\xFF"
                              "A",
                              3),
                  kTypeError}));

// A number counts days from 1899-12-30, so 2 is 1900-01-01, and the fraction .5 in 45000.5 is
// noon. Milliseconds show only when the value has them.
INSTANTIATE_TEST_SUITE_P(
    DatesAndTimes, ValueReadingTest,
    testing::Values(ValueCase{"DATETIME", "'2024-03-05 13:45:07'", "2024-03-05 13:45:07", kTypeError},
                    ValueCase{"DATETIME", "'2024-03-05 13:45:07.250'", "2024-03-05 13:45:07.250", kTypeError},
                    ValueCase{"DATE", "'2000-02-29'", "2000-02-29", kTypeError},
                    ValueCase{"TIME", "'23:59:59'", "23:59:59", kTypeError},
                    ValueCase{"DATETIME", "2", "1900-01-01 00:00:00", kTypeError},
                    ValueCase{"DATETIME", "45000.5", "2023-03-15 12:00:00", kTypeError},
                    ValueCase{"DATETIME", "NULL", "", kTypeError}));

// `message` is the error expected from Open itself, before any field is read.
struct BadDateCase {
    const char* declared;
    const char* literal;
    const char* message;
};

void PrintTo(const BadDateCase& c, std::ostream* out) { *out << c.declared << " " << c.literal; }

class BadDateTest : public testing::TestWithParam<BadDateCase> {};

TEST_P(BadDateTest, OpenFailsAndLeavesTheQueryClosed) {
    TempDir dir;
    const std::string db = dir / "dates.db";
    ExecSql(db, std::string("CREATE TABLE T (V ") + GetParam().declared + "); INSERT INTO T VALUES (" +
                    GetParam().literal + ");");
    StoreTransaction transaction;
    StoreConnection connection("sqlTest", transaction);
    StoreQuery query("qryTest", {"select * from T"}, connection);
    connection.Connect(db);
    try {
        query.Open();
        // FAIL returns from the test, so the state checks below run only after an Error was
        // caught.
        FAIL() << "Open did not fail";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), GetParam().message);
    }
    // The failed Open must leave the query closed without ending the transaction.
    EXPECT_FALSE(query.Active());
    EXPECT_TRUE(transaction.Active());
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadDateTest,
    testing::Values(BadDateCase{"DATE", "'2023-02-29'", "2023-2-29 is not a valid date specification"},
                    BadDateCase{"DATETIME", "'2024-13-01 10:00'",
                                "2024-13-1 is not a valid date specification"},
                    BadDateCase{"DATETIME", "'hello'", "0-0-0 is not a valid date specification"},
                    BadDateCase{"TIME", "'24:00:00'", "24:0:0.0 is not a valid time specification"},
                    BadDateCase{"TIME", "'12:61:00.5'", "12:61:0.500 is not a valid time specification"}));

}  // namespace
}  // namespace qb
