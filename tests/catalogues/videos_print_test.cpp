// Printing from the videos window over five known videos: each report
// kind's videos and order read back from the text output (the actor kind
// through a filter that is gone afterwards), supports outside the list
// printed empty in lists and cards, the record card and the loan receipt.
#include "catalogue_print_support.h"
#include "catalogues/videos.h"
#include "catalogues/videos_print.h"
#include "shell/entrypoints.h"

using namespace printtest;

namespace {

// One fixture row, written into the VI columns of the same meaning by the constructor; an empty
// borrower with an invalid lentOn marks a video that is not lent.
struct Video {
    const char* code;
    const char16_t* title;
    const char16_t* subject;
    const char16_t* owner;
    const char16_t* location;
    const char16_t* director;
    const char16_t* actor;
    const char16_t* actress;
    const char16_t* collection;
    const char16_t* producer;
    int year;
    QDate bought;
    // The stored VISOPORTE number: by the tests below, V01's 2 prints DVD and V05's 5 prints Otro,
    // while V03's 0 and V04's 9 print nothing.
    int support;
    const char16_t* borrower;
    QDate lentOn;
};

// Titles sort: Amelie (V01), Brazil (V03), Casablanca (V02), Dogville (V04),
// Eyes Wide Shut (V05).
const Video kVideos[] = {
    { "V01", u"Amelie", u"Comedia", u"Ana", u"Salón", u"Jeunet, J.-P.", u"Kassovitz, M.", u"Tautou, A.",
        u"Cine europeo", u"UGC", 2001, QDate(2020, 1, 10), 2, u"", QDate() },
    { "V02", u"Casablanca", u"Drama", u"Luis", u"Despacho", u"Curtiz, M.", u"Bogart, H.", u"Bergman, I.", u"Clásicos",
        u"Warner", 1942, QDate(2021, 6, 1), 1, u"Marta", QDate(2024, 3, 1) },
    { "V03", u"Brazil", u"Comedia negra", u"Ana", u"Salón", u"Gilliam, T.", u"Pryce, J.", u"Greist, K.", u"",
        u"Universal", 1985, QDate(), 0, u"", QDate() },
    { "V04", u"Dogville", u"Drama", u"Luis", u"Despacho", u"von Trier, L.", u"Bettany, P.", u"Kidman, N.",
        u"Cine europeo", u"Zentropa", 2003, QDate(2022, 2, 2), 9, u"Pablo", QDate(2024, 1, 15) },
    { "V05", u"Eyes Wide Shut", u"Drama", u"Ana", u"Biblioteca", u"Kubrick, S.", u"Kidman, N.", u"Cruise, T.", u"",
        u"Warner", 1999, QDate(2019, 12, 31), 5, u"", QDate() },
};

class VideosPrintTest : public CataloguePrintTest {
protected:
    // Every video also gets VICALIFIC "+13" and VIPRECIO 9.95, which the record card test reads
    // back.
    VideosPrintTest()
    {
        // Emptying VI first leaves exactly these five videos, which the key count of 5 and every
        // expected list rely on.
        zap("VI");
        for (const Video& v : kVideos)
            append("VI",
                { { "VINUMERO", QString::fromLatin1(v.code) }, { "VITITULO", QString::fromUtf16(v.title) },
                    { "VIMATERIA", QString::fromUtf16(v.subject) }, { "VIPROPIET", QString::fromUtf16(v.owner) },
                    { "VIUBICACI", QString::fromUtf16(v.location) }, { "VIDIRECTOR", QString::fromUtf16(v.director) },
                    { "VIACTOR", QString::fromUtf16(v.actor) }, { "VIACTRIZ", QString::fromUtf16(v.actress) },
                    { "VICOLECC", QString::fromUtf16(v.collection) }, { "VIPRODUCT", QString::fromUtf16(v.producer) },
                    { "VIANYO", v.year }, { "VIFCHADQ", v.bought }, { "VISOPORTE", v.support },
                    { "VICALIFIC", u"+13"_s }, { "VIPRECIO", 9.95 }, { "VIPRESTAD", QString::fromUtf16(v.borrower) },
                    { "VIFCHPRES", v.lentOn } });
        // The window's starting state is code order on the first record, so the "all" kind expects
        // V01 to V05 in code order.
        EXPECT_TRUE(data::workAreas().select("VI").ok());
        EXPECT_TRUE(table("VI").selectOrder("CODIGO").ok());
        EXPECT_TRUE(table("VI").goTop().ok());
    }

    // Prints the choice to `name` in the test folder and returns the text read back.
    QString print(const itemprint::Choice& c, const QString& name = u"list.txt"_s)
    {
        return printText(videosPrintDescription(), c, name);
    }
    // Codes are taken in the order they appear in the text; the pattern only covers V01 to V09.
    static QStringList codes(const QString& text) { return codesOf(text, u"V0\\d"_s); }
};

TEST_F(VideosPrintTest, EachListKindPrintsItsVideosInItsOrderWithTheCount)
{
    itemprint::Choice year = kind(9);
    year.year = 2001;
    itemprint::Choice upTo = kind(10);
    upTo.to = QDate(2021, 6, 30);
    struct Case {
        const char* name;
        itemprint::Choice choice;
        QStringList codes;
    };
    // Worked cases: "Comedia" also takes "Comedia negra", so subjects match by their start; "ana"
    // finds Ana, so owner ignores case; "kidman, n.   " with trailing spaces finds the whole name,
    // but "Kidman" alone finds nothing; up to 2021-06-30 gives undated V03 first, then V05
    // (2019-12-31), V01 (2020-01-10), V02 (2021-06-01), with V04 (2022) left out; lent videos come
    // by loan date, V04 (2024-01-15) before V02 (2024-03-01).
    const Case cases[] = {
        { "all, in the window's order", kind(1), { u"V01"_s, u"V02"_s, u"V03"_s, u"V04"_s, u"V05"_s } },
        { "subject, and the subjects it begins", kind(2, u"Comedia"_s), { u"V01"_s, u"V03"_s } },
        { "owner", kind(3, u"ana"_s), { u"V01"_s, u"V03"_s, u"V05"_s } },
        { "location", kind(4, u"Despacho"_s), { u"V02"_s, u"V04"_s } },
        { "director", kind(5, u"Kubrick, S."_s), { u"V05"_s } },
        // An actress in one video, an actor in the other.
        { "actor or actress", kind(6, u"kidman, n.   "_s), { u"V04"_s, u"V05"_s } },
        { "actor", kind(6, u"Bogart, H."_s), { u"V02"_s } },
        { "a name that only begins one", kind(6, u"Kidman"_s), {} },
        { "collection", kind(7, u"Cine europeo"_s), { u"V01"_s, u"V04"_s } },
        { "producer", kind(8, u"Warner"_s), { u"V02"_s, u"V05"_s } },
        { "year", year, { u"V01"_s } },
        { "bought up to a day, the undated first", upTo, { u"V03"_s, u"V05"_s, u"V01"_s, u"V02"_s } },
        { "lent, by loan date", kind(11), { u"V04"_s, u"V02"_s } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = print(c.choice);
        // The printed text is attached on failure so the misplaced or missing code can be seen.
        EXPECT_EQ(codes(text), c.codes) << text.toStdString();
        // The total line must state the number of expected codes.
        EXPECT_TRUE(hasTotal(text, u"Total videos:"_s, c.codes.size())) << text.toStdString();
    }
}

// The window is put in title order on V04, so both the printed order and the restored record can
// be told apart from the fixture's code order.
TEST_F(VideosPrintTest, TheActorKindLeavesEveryVideoInTheWindowsOrderAndRecord)
{
    dbf::Table& t = table("VI");
    ASSERT_TRUE(t.selectOrder("TITULO").ok());
    goToCode("VI", "VINUMERO", u"V04"_s);
    const std::uint32_t recno = t.recno();
    const int order = t.orderNumber();
    // In the window's order: by title.
    EXPECT_EQ(codes(print(kind(6, u"Kidman, N."_s))), (QStringList { u"V04"_s, u"V05"_s }));
    // Actor, subject, year and card kinds must each leave no filter, the same order and record,
    // and all five videos countable.
    for (int k : { 6, 2, 9, 12 }) {
        SCOPED_TRACE(k);
        print(kind(k, u"Drama"_s));
        EXPECT_FALSE(t.hasFilter());
        EXPECT_EQ(t.orderNumber(), order);
        EXPECT_EQ(t.recno(), recno);
        auto count = t.keyCount();
        ASSERT_TRUE(count.ok());
        EXPECT_EQ(*count, 5u);
    }
}

TEST_F(VideosPrintTest, ASupportOutsideTheListPrintsEmptyInTheListAndOnTheCard)
{
    // A report dialog aimed at support.txt, whose shown columns are cut down to the code and the
    // support so each line ends right after them.
    auto informe = textDialog(videosPrintDescription(), folder + u"/support.txt"_s);
    for (int i = 0; i < informe->columns.size(); ++i)
        informe->aShow[i] = informe->aCampos.at(i) == u"VINUMERO"_s || informe->aCampos.at(i) == u"VISOPORTE"_s;
    itemprint::printChoice(videosPrintDescription(), *informe, kind(1));
    // The text output is read back as code page 437.
    const QString list = fromCp437(testsupport::readFile(folder + u"/support.txt"_s));
    // V03 (0) and V04 (9) end their lines after the code, while the named supports follow it.
    EXPECT_TRUE(matches(list, u"V01\\s+DVD\\s*\\r?\\n"_s)) << list.toStdString();
    EXPECT_TRUE(matches(list, u"V03\\s*\\r?\\n"_s)) << list.toStdString();
    EXPECT_TRUE(matches(list, u"V04\\s*\\r?\\n"_s)) << list.toStdString();
    EXPECT_TRUE(matches(list, u"V05\\s+Otro\\s*\\r?\\n"_s)) << list.toStdString();

    struct Case {
        const char* code;
        QString support;
    };
    // Each card's "Soporte:" is followed by the name, or by the line end when the support is
    // outside the list.
    for (const Case& c : { Case { "V01", u"DVD"_s }, Case { "V03", {} }, Case { "V04", {} } }) {
        SCOPED_TRACE(c.code);
        goToCode("VI", "VINUMERO", QString::fromLatin1(c.code));
        const QString card = print(kind(12), u"card.txt"_s);
        EXPECT_TRUE(card.contains(u"Ficha del video"_s));
        EXPECT_TRUE(matches(
            card, u"Año:\\s+\\d{4}\\s+Soporte:"_s + (c.support.isEmpty() ? u"\\s*\\r?\\n"_s : u"\\s+"_s + c.support)))
            << card.toStdString();
    }
    // A negative value and a non-integral 1.5 both give no name; 4 names (S)VCD.
    EXPECT_EQ(videoSupportName(-1), QString());
    EXPECT_EQ(videoSupportName(1.5), QString());
    EXPECT_EQ(videoSupportName(4), u"(S)VCD"_s);
}

TEST_F(VideosPrintTest, RecordCardLaysOutTheVideo)
{
    goToCode("VI", "VINUMERO", u"V01"_s);
    // The soundtrack title and the memo are set on V01 only for this card.
    ASSERT_TRUE(table("VI").putText("VIBSOTIT", "Amelie B.S.O.").ok());
    ASSERT_TRUE(table("VI").putMemo("VICOMENTA", "Vista dos veces.").ok());
    const QString text = print(kind(12), u"card.txt"_s);
    EXPECT_TRUE(matches(text, u"Código:\\s+V01\\s+Título:\\s+Amelie"_s)) << text.toStdString();
    EXPECT_TRUE(matches(text, u"Director:\\s+Jeunet, J.-P.\\s+Actor:\\s+Kassovitz, M."_s)) << text.toStdString();
    EXPECT_TRUE(matches(text, u"Actriz:\\s+Tautou, A."_s));
    // QDate(2020, 1, 10) prints as 10.01.2020 and the price 9.95 as 9,95 with a decimal comma.
    EXPECT_TRUE(matches(text, u"Fch. Compra:\\s+10.01.2020\\s+Precio:\\s+9,95"_s)) << text.toStdString();
    EXPECT_TRUE(matches(text, u"Título B.S.O.:\\s+Amelie B.S.O."_s));
    EXPECT_TRUE(matches(text, u"Calif. Moral:\\s+\\+13"_s));
    EXPECT_TRUE(text.contains(u"Comentarios"_s));
    EXPECT_TRUE(text.contains(u"Vista dos veces."_s));
}

TEST_F(VideosPrintTest, LoanReceiptLaysOutTheVideoAndTheLoan)
{
    // The print entries are registered here so both the receipt and the print commands can be
    // found.
    registerVideosPrintEntries();
    EXPECT_TRUE(hasEntry(u"VIIMPRIMIRJUSTIF"_s));
    EXPECT_TRUE(hasEntry(u"VIIMPRIMIR"_s));
    // V02 is the lent fixture video: borrower Marta, lent on 2024-03-01.
    goToCode("VI", "VINUMERO", u"V02"_s);
    const QString text = print(kind(13), u"receipt.txt"_s);
    for (const QString& line : { u"Justificante de préstamo del video"_s, u"Casablanca"_s,
             u"Este video ha sido objeto del siguiente préstamo:"_s, u"Firma del Prestatario:"_s })
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    EXPECT_TRUE(matches(text, u"Director:\\s+Curtiz, M."_s)) << text.toStdString();
    EXPECT_TRUE(matches(text, u"Prestatario:\\s+Marta"_s)) << text.toStdString();
    // The loan date prints day first, so 2024-03-01 shows as 01.03.2024.
    EXPECT_TRUE(matches(text, u"Fecha de Préstamo:\\s+01.03.2024"_s)) << text.toStdString();
    // Printing the receipt leaves the table on the same video.
    EXPECT_EQ(kit::fromAnsi(table("VI").text("VINUMERO")).trimmed(), u"V02"_s);
}

} // namespace
