// Printing from the internet-addresses window over four known addresses:
// each report kind's addresses and order read back from the text output,
// and the record card with its ratings (empty when outside 1 to 5).
#include "catalogue_print_support.h"
#include "catalogues/internet_form.h"
#include "catalogues/internet_print.h"
#include "shell/entrypoints.h"

using namespace printtest;

namespace {

class InternetPrintTest : public CataloguePrintTest {
protected:
    InternetPrintTest()
    {
        zap("IN");
        // Titles sort: Archivo FTP (I02), Buscador (I04), Kestrova (I01),
        // Noticias (I03).
        address(
            "I01", u"Kestrova"_s, u"https://kestrova.example"_s, u"web"_s, u"Software"_s, QDate(2024, 1, 10), 5, 4, 3);
        address("I02", u"Archivo FTP"_s, u"ftp://files.example"_s, u"ftp"_s, u"Software libre"_s, QDate(2023, 6, 1), 0,
            9, 7);
        address("I03", u"Noticias"_s, u"news://news.example"_s, u"news"_s, u"Prensa"_s, QDate(), 1, 1, 1);
        address(
            "I04", u"Buscador"_s, u"https://buscar.example"_s, u"web"_s, u"Buscadores"_s, QDate(2024, 3, 1), 2, 2, 2);
        EXPECT_TRUE(data::workAreas().select("IN").ok());
        EXPECT_TRUE(table("IN").selectOrder("CODIGO").ok());
        EXPECT_TRUE(table("IN").goTop().ok());
    }

    static void address(const char* code, const QString& title, const QString& url, const QString& service,
        const QString& subject, QDate visited, int design, int content, int overall)
    {
        append("IN",
            { { "INCODIGO", QString::fromLatin1(code) }, { "INNOMBRE", title }, { "INDIRECC", url },
                { "INSERVIC", service }, { "INMATERIA", subject }, { "INIDIOMAC", u"Español"_s },
                { "INFCHVIS", visited }, { "INDISENO", design }, { "INCONTENI", content }, { "INVALORAC", overall },
                { "INEMAIL", u"info@example.org"_s } });
    }

    QString print(const itemprint::Choice& c, const QString& name = u"list.txt"_s)
    {
        return printText(internetPrintDescription(), c, name);
    }
    static QStringList codes(const QString& text) { return codesOf(text, u"I0\\d"_s); }
};

TEST_F(InternetPrintTest, EachListKindPrintsItsAddressesInItsOrderWithTheCount)
{
    auto visited = [](QDate from, QDate to) {
        itemprint::Choice c = kind(4);
        c.from = from;
        c.to = to;
        return c;
    };
    struct Case {
        const char* name;
        itemprint::Choice choice;
        QStringList codes;
    };
    const Case cases[] = {
        { "all, in the window's order", kind(1), { u"I01"_s, u"I02"_s, u"I03"_s, u"I04"_s } },
        { "subject, and the subjects it begins", kind(2, u"Software"_s), { u"I01"_s, u"I02"_s } },
        { "service", kind(3, u"web"_s), { u"I04"_s, u"I01"_s } },
        { "a service no address has", kind(3, u"gopher"_s), {} },
        { "visited up to a day, the undated first", visited(QDate(), QDate(2024, 1, 31)),
            { u"I03"_s, u"I02"_s, u"I01"_s } },
        { "visited in a period, both days included", visited(QDate(2024, 1, 10), QDate(2024, 3, 1)),
            { u"I01"_s, u"I04"_s } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = print(c.choice);
        EXPECT_EQ(codes(text), c.codes) << text.toStdString();
        EXPECT_TRUE(hasTotal(text, u"Total direcciones de internet:"_s, c.codes.size())) << text.toStdString();
    }
    EXPECT_EQ(internetServices().first(), u"web"_s);
    EXPECT_EQ(internetServices().size(), 6);
}

TEST_F(InternetPrintTest, RecordCardLaysOutTheAddressAndItsRatings)
{
    struct Case {
        const char* code;
        QStringList lines;
    };
    const Case cases[] = {
        { "I01",
            { u"Título:\\s+Kestrova\\s+Direc.URL:\\s+https://kestrova.example"_s,
                u"Servicio:\\s+web\\s+Idioma:\\s+Español"_s, u"Materia:\\s+Software\\s+Fch. Visita:\\s+10.01.2024"_s,
                u"Val.Global:\\s+3"_s, u"Val.Diseño:\\s+5\\s+Val.Contenido:\\s+4"_s,
                u"E-mail:\\s+info@example.org"_s } },
        // Ratings outside 1 to 5 print empty.
        { "I02", { u"Val.Global:\\s*\\r?\\n"_s, u"Val.Diseño:\\s+Val.Contenido:\\s*\\r?\\n"_s } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        goToCode("IN", "INCODIGO", QString::fromLatin1(c.code));
        const QString text = print(kind(5), u"card.txt"_s);
        EXPECT_TRUE(text.contains(u"Ficha del sitio web"_s));
        for (const QString& line : c.lines)
            EXPECT_TRUE(matches(text, line)) << line.toStdString() << "\n" << text.toStdString();
    }
}

TEST_F(InternetPrintTest, RecordCardPrintsTheDescriptionAndTheListOnlyIsRegistered)
{
    registerInternetPrintEntries();
    EXPECT_TRUE(hasEntry(u"INIMPRIMIR"_s));
    dbf::Table& t = table("IN");
    ASSERT_TRUE(t.selectOrder("TITULO").ok());
    goToCode("IN", "INCODIGO", u"I03"_s);
    const std::uint32_t recno = t.recno();
    ASSERT_TRUE(t.putMemo("INDESCRI", kit::toAnsi(u"Noticias del día."_s)).ok());
    const QString text = print(kind(5), u"card.txt"_s);
    EXPECT_TRUE(text.contains(u"Descripción"_s));
    EXPECT_TRUE(text.contains(u"Noticias del día."_s));
    print(kind(3, u"web"_s));
    EXPECT_EQ(t.orderNumber(), 2);
    EXPECT_EQ(t.recno(), recno);
}

} // namespace
