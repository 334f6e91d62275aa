// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "store/ColumnKind.h"

namespace qb {
namespace {

// Checks how the declared type of a database column and the storage class of its first row are
// turned into a column kind and, for short texts, a size. Every case runs through the one
// parameterised test below, so a new rule needs only a new line in the table. A declared type that
// is recognised decides alone; the storage class counts only when none matches.
struct KindCase {
    const char* declared;
    StorageClass firstRow;
    ColumnKind kind;
    int size;  // checked for the short text kinds only
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// KindCase. Failures then show the declared type instead of raw bytes.
void PrintTo(const KindCase& c, std::ostream* out) { *out << '"' << c.declared << '"'; }

class ColumnKindTest : public testing::TestWithParam<KindCase> {};

TEST_P(ColumnKindTest, DeclaredTypeDecides) {
    const KindCase& c = GetParam();
    const ColumnType type = ColumnTypeFromDeclared(c.declared, c.firstRow);
    EXPECT_EQ(type.kind, c.kind) << c.declared;
    // For other kinds the 0 in the table is a filler and is not compared.
    if (c.kind == ColumnKind::ShortText || c.kind == ColumnKind::WideShortText) {
        EXPECT_EQ(type.size, c.size) << c.declared;
    }
}

// Used where the declared type has to decide without help from the first row.
constexpr auto N = StorageClass::Null;
// A length above 8192 is cut to 8192, even one with too many digits for an integer; a length that
// is no number or lacks its closing bracket gives 255. Decimals go by precision and scale: (18)
// has no decimals and still fits a large integer, (19) does not. (14,4) is a fixed decimal, while
// (10,5) has too many decimals for that and (20,4) too many digits, so both become wide decimals.
INSTANTIATE_TEST_SUITE_P(
    Table, ColumnKindTest,
    testing::Values(
        KindCase{"INTEGER", N, ColumnKind::Integer, 0}, KindCase{"int64", N, ColumnKind::Integer, 0},
        KindCase{"LARGEINT", N, ColumnKind::LargeInteger, 0},
        KindCase{"BigInt", N, ColumnKind::LargeInteger, 0}, KindCase{"WORD", N, ColumnKind::Word, 0},
        KindCase{"SMALLINT", N, ColumnKind::SmallInteger, 0}, KindCase{"BOOLEAN", N, ColumnKind::Boolean, 0},
        KindCase{"REAL", N, ColumnKind::Float, 0}, KindCase{"FLOAT", N, ColumnKind::Float, 0},
        KindCase{"DOUBLE PRECISION", N, ColumnKind::Float, 0}, KindCase{"CURRENCY", N, ColumnKind::Float, 0},
        KindCase{"TIMESTAMP", N, ColumnKind::DateTime, 0}, KindCase{"DATETIME", N, ColumnKind::DateTime, 0},
        KindCase{"DATE", N, ColumnKind::Date, 0}, KindCase{"TIME", N, ColumnKind::Time, 0},
        KindCase{"TEXT", N, ColumnKind::LongText, 0}, KindCase{"CLOB", N, ColumnKind::LongText, 0},
        KindCase{"BLOB", N, ColumnKind::Bytes, 0}, KindCase{"NCLOB", N, ColumnKind::WideLongText, 0},
        // Sizes of the short texts.
        KindCase{"VARCHAR", N, ColumnKind::ShortText, 255},
        KindCase{"VARCHAR(40)", N, ColumnKind::ShortText, 40},
        KindCase{"CHAR(40,2)", N, ColumnKind::ShortText, 40},
        KindCase{"CHARACTER(20)", N, ColumnKind::ShortText, 20},
        KindCase{"varchar( 12 )", N, ColumnKind::ShortText, 12},
        KindCase{"VARCHAR(9000)", N, ColumnKind::ShortText, 8192},
        KindCase{"VARCHAR(99999999999999999999)", N, ColumnKind::ShortText, 8192},
        KindCase{"VARCHAR(x)", N, ColumnKind::ShortText, 255},
        KindCase{"VARCHAR(40", N, ColumnKind::ShortText, 255},
        KindCase{"NCHAR(10)", N, ColumnKind::WideShortText, 10},
        KindCase{"NVARCHAR(40)", N, ColumnKind::WideShortText, 40},
        // Decimals: small whole numbers read as large integers.
        KindCase{"NUMERIC", N, ColumnKind::LargeInteger, 0},
        KindCase{"DECIMAL(18)", N, ColumnKind::LargeInteger, 0},
        KindCase{"DECIMAL(10,2)", N, ColumnKind::FixedDecimal, 0},
        KindCase{"NUMERIC(14,4)", N, ColumnKind::FixedDecimal, 0},
        KindCase{"NUMERIC(19)", N, ColumnKind::WideDecimal, 0},
        KindCase{"DECIMAL(10,5)", N, ColumnKind::WideDecimal, 0},
        KindCase{"DECIMAL(20,4)", N, ColumnKind::WideDecimal, 0},
        // No entry matches: the first row's storage class decides.
        KindCase{"", StorageClass::Integer, ColumnKind::LargeInteger, 0},
        KindCase{"UNSIGNED BIG INT", StorageClass::Integer, ColumnKind::LargeInteger, 0},
        KindCase{"", StorageClass::Float, ColumnKind::Float, 0},
        KindCase{"", StorageClass::Blob, ColumnKind::Bytes, 0},
        KindCase{"", StorageClass::Text, ColumnKind::ShortText, 255},
        KindCase{"", N, ColumnKind::ShortText, 255},
        KindCase{"STRING(40)", StorageClass::Text, ColumnKind::ShortText, 40},
        // A known prefix wins over the storage class.
        KindCase{"TEXT", StorageClass::Integer, ColumnKind::LongText, 0}));

}  // namespace
}  // namespace qb
