// Key and FOR expressions: every expression the program's tags use parses
// with the right type and key width, evaluation follows xBase rules, and a
// bad expression is reported with its text.
#include "platform/dbf/expr.h"
#include "platform/dbf/numtext.h"

#include "cdx_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using cdxtest::RawField;
using dbf::Expression;
using dbf::ValueType;

// The fields that the program's tags name, with their types and widths.
const cdxtest::RawTable& programFields()
{
    static const cdxtest::RawTable table = cdxtest::makeTable(
        {
            { "AUCATEGOR", 'C', 1, 0, 0 },
            { "AUMATERIA", 'C', 30, 0, 0 },
            { "AUNOMBRE", 'C', 60, 0, 0 },
            { "CAAUTOR", 'C', 60, 0, 0 },
            { "CADURACC", 'C', 10, 0, 0 },
            { "CAINTERP", 'C', 60, 0, 0 },
            { "CAMATERIA", 'C', 40, 0, 0 },
            { "CATEGORIA", 'C', 30, 0, 0 },
            { "CATITULO", 'C', 60, 0, 0 },
            { "CDCAAUTOR", 'C', 60, 0, 0 },
            { "CDCATITULO", 'C', 60, 0, 0 },
            { "CDMUCODIGO", 'C', 10, 0, 0 },
            { "CDORDEN", 'C', 2, 0, 0 },
            { "CLNOMBRE", 'C', 40, 0, 0 },
            { "CLTIPO", 'C', 1, 0, 0 },
            { "EDNOMBRE", 'C', 30, 0, 0 },
            { "EDTIPO", 'C', 1, 0, 0 },
            { "IDIOMA", 'C', 15, 0, 0 },
            { "INCODIGO", 'C', 10, 0, 0 },
            { "INCONTENI", 'N', 1, 0, 0 },
            { "INDIRECC", 'C', 60, 0, 0 },
            { "INDISENO", 'N', 1, 0, 0 },
            { "INFCHVIS", 'D', 8, 0, 0 },
            { "INNOMBRE", 'C', 60, 0, 0 },
            { "INVALORAC", 'N', 1, 0, 0 },
            { "LIANOEDIC", 'N', 4, 0, 0 },
            { "LIAUTOR", 'C', 60, 0, 0 },
            { "LIFCHADQ", 'D', 8, 0, 0 },
            { "LIFECHAPR", 'D', 8, 0, 0 },
            { "LIPRESTAD", 'C', 30, 0, 0 },
            { "LITITULO", 'C', 70, 0, 0 },
            { "MATIPO", 'C', 1, 0, 0 },
            { "MAMATERIA", 'C', 30, 0, 0 },
            { "MUSOPORTE", 'N', 1, 0, 0 },
            { "NOTIPO", 'N', 1, 0, 0 },
            { "NOTITULO", 'C', 70, 0, 0 },
            { "PECOMPRAS", 'L', 1, 0, 0 },
            { "PENOMBRE", 'C', 50, 0, 0 },
            { "PEPROPIET", 'L', 1, 0, 0 },
            { "SMSOPORTE", 'C', 20, 0, 0 },
            { "SOGUARDADO", 'C', 40, 0, 0 },
            { "SOTITULO", 'C', 60, 0, 0 },
            { "UBTIPO", 'C', 1, 0, 0 },
            { "UBUBICACI", 'C', 60, 0, 0 },
            { "LIOBSERV", 'M', 10, 0, 0 },
            { "LIPRECIO", 'N', 9, 2, 0 },
        },
        { {} });
    return table;
}

TEST(Expression, TheProgramsTagExpressionsParseWithTheirKeyWidths)
{
    struct Case {
        const char* text;
        ValueType type;
        int width;
    };
    const Case cases[] = {
        { "upper(Matipo)+upper(MaMateria)", ValueType::character, 31 },
        { "upper(UbTipo)+upper(UbUbicaci)", ValueType::character, 61 },
        { "str(Notipo,1)+upper(NoTitulo)", ValueType::character, 71 },
        { "upper(LiAutor)+upper(LiTitulo)", ValueType::character, 130 },
        { "str(LiAnoEdic,4)+upper(LiTitulo)", ValueType::character, 74 },
        { "dTOs(LiFchAdq)+upper(LiTitulo)", ValueType::character, 78 },
        { "dTOs(LiFechaPr)+upper(LiPrestad)", ValueType::character, 38 },
        { "MuSoporte", ValueType::numeric, 0 },
        { "upper(CdMuCodigo)+upper(CdOrden)", ValueType::character, 12 },
        { "str(InValorac,1)+upper(InNombre)", ValueType::character, 61 },
        { "AuMateria+AuNombre", ValueType::character, 90 },
        { "upper(SMSOPORTE)", ValueType::character, 20 },
        { "! deleted()", ValueType::logical, 0 },
        { "(Matipo == \"L\" .AND. !deleted())", ValueType::logical, 0 },
        { "! deleted() .AND. str(NoTipo,1)==\"1\"", ValueType::logical, 0 },
        { "( !empty(LiFechaPr) .AND. !empty(LiPrestad) .AND. !deleted() )", ValueType::logical, 0 },
        { "(EdTipo==\"L\" .AND. !deleted())", ValueType::logical, 0 },
        { "( ( AUCATEGOR==\"I\" .OR. AUCATEGOR==\"C\" .OR. AUCATEGOR==\"D\" ) .AND. !deleted())", ValueType::logical,
            0 },
        { "( PePropiet==.F. .AND. PeCompras==.F. .AND. !deleted() )", ValueType::logical, 0 },
        { "( PePropiet==.T.  .AND. !deleted())", ValueType::logical, 0 },
        { "Upper( AUNOMBRE ) + Upper( CATEGORIA )", ValueType::character, 90 },
        { "LiFchAdq", ValueType::date, 8 },
        { "LIPRECIO", ValueType::numeric, 0 },
    };
    for (const Case& c : cases) {
        auto e = Expression::parse(c.text, cdxtest::RawRecord(programFields()));
        ASSERT_TRUE(e.ok()) << c.text << ": " << e.status().message();
        EXPECT_EQ(e->type(), c.type) << c.text;
        EXPECT_EQ(e->width(), c.width) << c.text;
        EXPECT_EQ(e->text(), c.text);
    }
}

// A table of two records for evaluation: record 1 live, record 2 deleted.
const cdxtest::RawTable& sample()
{
    static const cdxtest::RawTable table = cdxtest::makeTable(
        {
            { "TIPO", 'C', 1, 0, 0 },
            { "NOMBRE", 'C', 12, 0, 0 },
            { "NUM", 'N', 3, 0, 0 },
            { "PRECIO", 'N', 8, 2, 0 },
            { "FECHA", 'D', 8, 0, 0 },
            { "PRESTA", 'L', 1, 0, 0 },
            { "OBSERV", 'M', 10, 0, 0 },
        },
        {
            { "L", "Pe\361a Ana", "7", "-2.50", "20240131", "T" },
            { "m", "", "", "", "", "F" },
        },
        { false, true });
    return table;
}

TEST(Expression, EvaluatesTextKeys)
{
    struct Case {
        const char* text;
        std::size_t recno;
        std::string expected;
    };
    const Case cases[] = {
        { "upper(nombre)", 1, "PE\321A ANA    " },
        { "Tipo + Nombre", 2, "m            " },
        { "str(num,2)+upper(tipo)", 1, " 7L" },
        { "str(Precio,6,1)", 1, "  -2.5" },
        { "str(Precio)", 1, "        -3" },
        { "str(num,2)", 2, " 0" },
        { "dtos(fecha)+\"x\"", 1, "20240131x" },
        { "dtos(fecha)+\"x\"", 2, "        x" },
        { "FECHA", 1, "20240131" },
    };
    for (const Case& c : cases) {
        auto e = Expression::parse(c.text, cdxtest::RawRecord(sample()));
        ASSERT_TRUE(e.ok()) << c.text << ": " << e.status().message();
        cdxtest::RawRecord rec(sample(), c.recno);
        EXPECT_EQ(e->evalString(rec), c.expected) << c.text << " on record " << c.recno;
    }
}

TEST(Expression, EvaluatesConditions)
{
    struct Case {
        const char* text;
        bool onFirst;
        bool onSecond;
    };
    const Case cases[] = {
        { "! Deleted()", true, false }, { ".NOT. deleted()", true, false },
        { "tipo == \"L\" .AND. !deleted()", true, false }, { "tipo == \"l\"", false, false },
        { "upper(tipo) == \"M\" .OR. num = 7", true, true },
        { "nombre = \"Pe\"", true, false }, // = compares as far as the right side goes
        { "nombre == \"Pe\"", false, false }, // == wants the whole text
        { "nombre != \"Pe\"", false, true }, { "nombre <> \"Pe\"", false, true }, { "nombre # \"Pe\"", false, true },
        { "tipo = \"\"", true, true }, { "presta", true, false }, { "presta == .T.", true, false },
        { "presta == .F.", false, true }, { "!empty(fecha) .AND. !empty(nombre)", true, false },
        { "empty(num)", false, true }, { "empty(precio)", false, true }, { "empty(presta)", false, true },
        { "str(num,1) == \"7\"", true, false },
        { "num > 5 .AND. num <= 7 .AND. precio < 0 .AND. -precio >= 2.5", true, false }, { "num - 7 = 0", true, false },
        { "(tipo = \"L\" .OR. tipo = \"m\") .AND. .T.", true, true },
        { "! tipo == \"L\"", false, true }, // the negation applies to the comparison
    };
    for (const Case& c : cases) {
        auto e = Expression::parse(c.text, cdxtest::RawRecord(sample()));
        ASSERT_TRUE(e.ok()) << c.text << ": " << e.status().message();
        ASSERT_EQ(e->type(), ValueType::logical) << c.text;
        cdxtest::RawRecord rec(sample(), 1);
        EXPECT_EQ(e->evalLogical(rec), c.onFirst) << c.text << " on record 1";
        rec.go(2);
        EXPECT_EQ(e->evalLogical(rec), c.onSecond) << c.text << " on record 2";
    }
}

TEST(Expression, EvaluatesNumbers)
{
    cdxtest::RawRecord rec(sample(), 1);
    auto e = Expression::parse("precio + num - 1", cdxtest::RawRecord(sample()));
    ASSERT_TRUE(e.ok()) << e.status().message();
    EXPECT_DOUBLE_EQ(e->evalNumber(rec), 3.5);
}

TEST(Expression, RejectsWhatItCannotParseNamingTheExpression)
{
    const char* bad[] = {
        "upper(nombre", // missing ')'
        "nombre +", // missing operand
        "nosuchfield", // unknown field
        "lower(nombre)", // unknown function
        "upper(num)", // wrong argument type
        "nombre + num", // text and number
        "tipo == 1", // comparison of different types
        "\"abc", // unterminated string
        "tipo .AND. .T.", // .AND. of a text
        "str(num, num)", // a width that is not a constant
        "deleted(1)", // wrong number of arguments
        "upper(nombre) ) ", // trailing garbage
        "nombre @ 3", // unknown character
        "", // nothing at all
        "upper(observ)", // memo fields are not keys
    };
    for (const char* text : bad) {
        auto e = Expression::parse(text, cdxtest::RawRecord(sample()));
        ASSERT_FALSE(e.ok()) << "accepted: " << text;
        EXPECT_EQ(e.status().code(), dbf::Status::Code::invalidArgument);
        EXPECT_NE(e.status().message().find(std::string("'") + text + "'"), std::string::npos) << e.status().message();
    }
}

TEST(Expression, DeepNestingIsRefusedRatherThanExhaustingTheStack)
{
    // Expressions come from index files: a hundred thousand parentheses,
    // negations or signs are an error, not a crash.
    const auto nested = [](int n, const std::string& open, const std::string& inner, const std::string& close) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += open;
        text += inner;
        for (int i = 0; i < n; ++i)
            text += close;
        return text;
    };
    cdxtest::RawRecord record(sample());
    struct Case {
        const char* open;
        const char* inner;
        const char* close;
    };
    const Case cases[] = { { "(", "tipo", ")" }, { "! ", ".T.", "" }, { "-", "num", "" }, { "upper(", "tipo", ")" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        EXPECT_TRUE(Expression::parse(nested(40, c.open, c.inner, c.close), record).ok());
        auto e = Expression::parse(nested(100000, c.open, c.inner, c.close), record);
        ASSERT_FALSE(e.ok());
        EXPECT_EQ(e.status().code(), dbf::Status::Code::invalidArgument);
        EXPECT_NE(e.status().message().find("nested more than"), std::string::npos)
            << e.status().message().substr(0, 80);
    }
}

TEST(Expression, StrAndNumberReadingFollowXbase)
{
    struct Case {
        double value;
        int width, decimals;
        const char* expected;
    };
    const Case cases[] = {
        { 7, 2, 0, " 7" },
        { 2.5, 1, 0, "3" }, // halves go away from zero
        { -2.5, 3, 0, " -3" },
        { 2.675, 5, 2, " 2.68" },
        { 1.005, 4, 2, "1.01" },
        { 123, 2, 0, "**" }, // overflow is asterisks
        { -0.4, 3, 0, "  0" }, // no negative zero
        { 0.05, 4, 1, " 0.1" },
        { 1234567.891, 12, 3, " 1234567.891" },
        { 99.99, 5, 1, "100.0" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(dbf::str(c.value, c.width, c.decimals), c.expected) << c.value;

    EXPECT_DOUBLE_EQ(dbf::val("  -12.50"), -12.5);
    EXPECT_DOUBLE_EQ(dbf::val("12AB"), 12);
    EXPECT_DOUBLE_EQ(dbf::val("     "), 0);
    EXPECT_EQ(dbf::val("6731.23"), 6731.23);
    EXPECT_FALSE(std::signbit(dbf::val(" -0.00")));
}

} // namespace
