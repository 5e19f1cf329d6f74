// How a tag build makes its keys: the key writer (fields copied through the
// collation in one pass) must give exactly the bytes the expression tree
// gives before the weights are applied, and str() in a key exactly what the
// engine's number text (numtext.h) gives.
#include "platform/dbf/codepage.h"
#include "platform/dbf/expr.h"
#include "platform/dbf/numtext.h"

#include "cdx_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dbf::Expression;

const cdxtest::RawTable& sample()
{
    static const cdxtest::RawTable table = cdxtest::makeTable(
        {
            { "TITULO", 'C', 12, 0, 0 },
            { "AUTOR", 'C', 8, 0, 0 },
            { "ANO", 'N', 5, 0, 0 },
            { "PRECIO", 'N', 9, 2, 0 },
            { "FECHA", 'D', 8, 0, 0 },
            { "TIPO", 'C', 1, 0, 0 },
        },
        {
            { "el \xE1rbol", "Mu\xF1oz", "1999", "12.50", "20240229", "l" },
            { "", "", "", "", "", "" },
            { "\xFF\xE2z[]_`", "\xC1LVARO", "-42", "-0.01", "19700101", "\xE7" },
            { "zzzzzzzzzzzz", "aaaaaaaa", "99999", "999999.99", "        ", " " },
            { "\x01\x7F\x80 x", "Ib\xE1\xF1\x65z", "-0", "-12.345", "20001231", "X" },
        });
    return table;
}

TEST(KeyWriter, WritesTheExpressionsBytesThroughTheMap)
{
    const char* const expressions[] = {
        "titulo",
        "upper(titulo)",
        "upper(autor)+upper(titulo)",
        "upper(autor+titulo)",
        "str(ano,5)+upper(titulo)",
        "str(precio,9,2)+autor",
        "dtos(fecha)+upper(tipo)",
        "upper(\"ab\xF1\")+tipo+'-'+upper(str(ano))",
        "upper(upper(tipo)+titulo)",
        "fecha",
    };
    cdxtest::RawRecord record(sample());
    for (const char* text : expressions) {
        auto e = Expression::parse(text, record);
        ASSERT_TRUE(e.ok()) << text << ": " << e.status().message();
        for (const unsigned char* map : { dbf::collationTable(), static_cast<const unsigned char*>(nullptr) }) {
            const dbf::KeyWriter writer(e.value(), map);
            ASSERT_EQ(writer.width(), e->width()) << text;
            for (std::size_t r = 1; r <= sample().records.size(); ++r) {
                record.go(r);
                std::string expected = e->evalString(record);
                if (map)
                    dbf::toCollationWeights(reinterpret_cast<const unsigned char*>(expected.data()), expected.size(),
                        reinterpret_cast<unsigned char*>(expected.data()));
                std::string written(static_cast<std::size_t>(writer.width()), '?');
                writer.write(record, reinterpret_cast<unsigned char*>(written.data()));
                EXPECT_EQ(written, expected) << text << " record " << r << (map ? " collated" : " plain");
            }
        }
    }
}

TEST(KeyWriter, StrIsWhatTheNumberTextGives)
{
    // Whole numbers take a path of their own inside the number text, so the
    // edges matter: signs, zero, too wide, decimals of a whole number, the
    // largest whole numbers of that path and the first beyond it.
    const char* const values[] = { "0", "-0", "7", "-7", "1999", "-42", "99999", "123456", "999999999999999",
        "-999999999999999", "1000000000000000", "2.5", "-0.4", "0.00" };
    const int widths[] = { 1, 2, 4, 6, 10, 20 };
    const int decimals[] = { 0, 1, 2 };
    std::vector<std::vector<std::string>> rows;
    for (const char* v : values)
        rows.push_back({ v });
    const cdxtest::RawTable table = cdxtest::makeTable({ { "N", 'N', 20, 0, 0 } }, rows);
    cdxtest::RawRecord record(table);
    for (std::size_t r = 1; r <= rows.size(); ++r) {
        record.go(r);
        const double n = dbf::val(table.value(r, "N"));
        for (int w : widths)
            for (int d : decimals)
                for (const bool negated : { false, true }) { // "-n" of a zero is a negative zero
                    const std::string text = std::string("str(") + (negated ? "-" : "") + "n," + std::to_string(w) + ","
                        + std::to_string(d) + ")";
                    auto e = Expression::parse(text, record);
                    ASSERT_TRUE(e.ok()) << text << ": " << e.status().message();
                    EXPECT_EQ(e->evalString(record), dbf::str(negated ? -n : n, w, d))
                        << text << " of " << values[r - 1];
                }
    }
}

TEST(Expression, FieldsListsEveryFieldReadOnce)
{
    cdxtest::RawRecord record(sample());
    struct Case {
        const char* text;
        std::vector<int> fields;
    };
    const Case cases[] = {
        { "upper(autor)+upper(titulo)", { 0, 1 } },
        { "( !empty(fecha) .AND. !empty(autor) .AND. !deleted() )", { 1, 4 } },
        { "str(ano,4)+dtos(fecha)+upper(titulo)+titulo", { 0, 2, 4 } },
        { "-ano + precio > 3 .OR. tipo == \"x\"", { 2, 3, 5 } },
        { "! deleted()", {} },
    };
    for (const Case& c : cases) {
        auto e = Expression::parse(c.text, record);
        ASSERT_TRUE(e.ok()) << c.text;
        EXPECT_EQ(e->fields(), c.fields) << c.text;
    }
}

} // namespace
