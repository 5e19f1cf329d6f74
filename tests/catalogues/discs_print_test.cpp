// Printing from the discs window over five known discs and their tracks:
// each report kind's discs and order read back from the text output, the
// kind by medium against the medium text the form writes, the record card
// with and without tracks, the loan receipt, and the table's order, record
// and filter after every kind.
#include "catalogue_print_support.h"
#include "catalogues/discos_print.h"
#include "shell/entrypoints.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

using namespace printtest;

namespace {

struct Disc {
    const char* code;
    const char16_t* title;
    const char16_t* performer;
    const char16_t* genre;
    const char16_t* owner;
    const char16_t* location;
    const char16_t* collection;
    const char16_t* label;
    const char16_t* medium; // the text the form writes
    // The number disagrees with the medium text across the rows: CD appears as 4, 0 and 1, and
    // Vinilo (D02) shares 1 with Casete (D04) and CD (D05). So only a kind-8 report that compares
    // the text can pass the medium cases.
    int mediumNumber; // the legacy number, out of step on purpose
    int year;
    // D03 is left undated, so the period report has a disc with no purchase date to place.
    QDate bought;
    // Only D02 and D04 are lent. The lent report orders them by loan date: D04 (15 Jan 2024) comes
    // before D02 (1 Mar 2024).
    const char16_t* borrower;
    QDate lentOn;
};

// Titles sort: Abbey Road (D01), Blue Train (D03), Kind of Blue (D02),
// Rumours (D04), Zeta (D05).
const Disc kDiscs[] = {
    { "D01", u"Abbey Road", u"The Beatles", u"Rock", u"Ana", u"Salón", u"Clásicos", u"Apple", u"CD", 4, 1969,
        QDate(2020, 1, 10), u"", QDate() },
    { "D02", u"Kind of Blue", u"Miles Davis", u"Jazz", u"Luis", u"Despacho", u"", u"Columbia", u"Vinilo", 1, 1959,
        QDate(2021, 6, 1), u"Marta", QDate(2024, 3, 1) },
    { "D03", u"Blue Train", u"John Coltrane", u"Jazz moderno", u"Ana", u"Salón", u"", u"Blue Note", u"CD", 0, 1957,
        QDate(), u"", QDate() },
    { "D04", u"Rumours", u"Fleetwood Mac", u"Rock", u"Luis", u"Despacho", u"Clásicos", u"Warner", u"Casete", 1, 1977,
        QDate(2022, 2, 2), u"Pablo", QDate(2024, 1, 15) },
    { "D05", u"Zeta", u"The Beatles", u"Pop", u"Ana", u"Biblioteca", u"", u"Parlophone", u"CD", 1, 1969,
        QDate(2019, 12, 31), u"", QDate() },
};

// Each test starts from the five discs and four tracks, with MU selected in code order at its
// first record. Tests that need another state set it themselves.
class DiscsPrintTest : public CataloguePrintTest {
protected:
    DiscsPrintTest()
    {
        zap("MU");
        zap("CD");
        // Every disc gets the same price, 15.5; no test selects by it.
        for (const Disc& d : kDiscs)
            append("MU",
                { { "MUCODIGO", QString::fromLatin1(d.code) }, { "MUTITULO", QString::fromUtf16(d.title) },
                    { "MUAUTOR", QString::fromUtf16(d.performer) }, { "MUMATERIA", QString::fromUtf16(d.genre) },
                    { "MUPROPIET", QString::fromUtf16(d.owner) }, { "MUUBICACI", QString::fromUtf16(d.location) },
                    { "MUCOLECC", QString::fromUtf16(d.collection) }, { "MUEDITOR", QString::fromUtf16(d.label) },
                    { "MUSOPTXT", QString::fromUtf16(d.medium) }, { "MUSOPORTE", d.mediumNumber },
                    { "MUANOEDIC", d.year }, { "MUFCHADQ", d.bought }, { "MUPRECIO", 15.5 },
                    { "MUPRESTAD", QString::fromUtf16(d.borrower) }, { "MUFCHPRES", d.lentOn } });
        // Tracks out of their order, and a disc whose code begins with D01.
        track("D01", "02", u"Something", u"Harrison, G.", u"3:02");
        // "02" is appended before "01". Record order would print Something first, so the card
        // test's order check fails unless the card follows CDORDEN.
        track("D01", "01", u"Come Together", u"Lennon, J.", u"4:20");
        // D011 begins with D01, so a prefix match on the code would wrongly pull this track onto
        // D01's card.
        track("D011", "01", u"Otra canción", u"Nadie", u"1:00");
        track("D02", "01", u"So What", u"Davis, M.", u"9:22");
        EXPECT_TRUE(data::workAreas().select("MU").ok());
        // The CODIGO order is what makes kind 1 in the first test list D01 to D05 in code order.
        EXPECT_TRUE(table("MU").selectOrder("CODIGO").ok());
        EXPECT_TRUE(table("MU").goTop().ok());
    }

    // Every track gets the language Inglés, which the card test then finds in the track line.
    static void track(
        const char* disc, const char* order, const char16_t* song, const char16_t* composer, const char16_t* duration)
    {
        append("CD",
            { { "CDMUCODIGO", QString::fromLatin1(disc) }, { "CDORDEN", QString::fromLatin1(order) },
                { "CDCATITULO", QString::fromUtf16(song) }, { "CDCAAUTOR", QString::fromUtf16(composer) },
                { "CDCADURACC", QString::fromUtf16(duration) }, { "CDCAIDIOMA", u"Inglés"_s } });
    }

    // The file name defaults to list.txt; the order test passes k1.txt to k13.txt so each kind
    // writes its own file.
    QString print(const itemprint::Choice& c, const QString& name = u"list.txt"_s)
    {
        return printText(discsPrintDescription(), c, name);
    }
    // Codes are taken in the order they appear in the text, using the pattern D0 followed by one
    // digit. The list is compared whole, so both membership and order count.
    static QStringList codes(const QString& text) { return codesOf(text, u"D0\\d"_s); }
};

TEST_F(DiscsPrintTest, EachListKindPrintsItsDiscsInItsOrderWithTheCount)
{
    // A null from date leaves the period open below, as the "up to a day" case relies on.
    auto period = [](QDate from, QDate to) {
        itemprint::Choice c = kind(10);
        c.from = from;
        c.to = to;
        return c;
    };
    itemprint::Choice year = kind(9);
    // 1969 is the year of both D01 and D05, the two discs expected.
    year.year = 1969;
    struct Case {
        const char* name;
        itemprint::Choice choice;
        QStringList codes;
    };
    // The argument is matched loosely. "ana" finds the owner Ana, and "Despacho" and "Vinilo"
    // still match with trailing blanks. For "up to 30 Jun 2021" the order is undated D03, then D05
    // (2019-12-31), D01 (2020-01-10), D02 (2021-06-01); D04, bought in 2022, is left out.
    const Case cases[] = {
        { "all, in the code order the window has", kind(1), { u"D01"_s, u"D02"_s, u"D03"_s, u"D04"_s, u"D05"_s } },
        // "Jazz" begins "Jazz moderno": the scope holds both.
        { "genre", kind(2, u"Jazz"_s), { u"D02"_s, u"D03"_s } },
        { "owner", kind(3, u"ana"_s), { u"D01"_s, u"D03"_s, u"D05"_s } },
        { "location", kind(4, u"Despacho  "_s), { u"D02"_s, u"D04"_s } },
        { "performer", kind(5, u"The Beatles"_s), { u"D01"_s, u"D05"_s } },
        { "collection", kind(6, u"Clásicos"_s), { u"D01"_s, u"D04"_s } },
        { "label", kind(7, u"Warner"_s), { u"D04"_s } },
        // The medium text decides, whatever the old number says.
        { "medium CD", kind(8, u"CD"_s), { u"D01"_s, u"D03"_s, u"D05"_s } },
        { "medium Vinilo, whose old number others share", kind(8, u"Vinilo              "_s), { u"D02"_s } },
        { "a medium no disc carries", kind(8, u"MiniDisc"_s), {} },
        { "year", year, { u"D01"_s, u"D05"_s } },
        { "bought up to a day, the undated first", period(QDate(), QDate(2021, 6, 30)),
            { u"D03"_s, u"D05"_s, u"D01"_s, u"D02"_s } },
        { "bought in a period", period(QDate(2020, 1, 1), QDate(2021, 12, 31)), { u"D01"_s, u"D02"_s } },
        { "lent, by loan date", kind(11), { u"D04"_s, u"D02"_s } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = print(c.choice);
        EXPECT_EQ(codes(text), c.codes) << text.toStdString();
        // The total must equal the expected count, so the MiniDisc case must print a total of 0.
        EXPECT_TRUE(hasTotal(text, u"Total discos:"_s, c.codes.size())) << text.toStdString();
    }
}

TEST_F(DiscsPrintTest, AfterEveryKindTheOrderTheRecordAndNoFilterRemain)
{
    dbf::Table& t = table("MU");
    // Title order differs from code order (D01, D03, D02, D04, D05). This lets the last check see
    // the report follow the window's current order.
    ASSERT_TRUE(t.selectOrder("TITULO").ok());
    goToCode("MU", "MUCODIGO", u"D04"_s);
    const std::uint32_t recno = t.recno();
    const int order = t.orderNumber();
    // Kind 8 gets a medium text and every other kind gets "Rock", for kinds 1 to 13.
    for (int k = 1; k <= 13; ++k) {
        SCOPED_TRACE(k);
        const QString text = print(kind(k, k == 8 ? u"CD"_s : u"Rock"_s), u"k%1.txt"_s.arg(k));
        EXPECT_FALSE(text.isEmpty());
        EXPECT_EQ(t.orderNumber(), order);
        EXPECT_EQ(t.recno(), recno);
        EXPECT_FALSE(t.hasFilter());
        // A key count of 5 shows that no scope or range narrowing the table is left behind after
        // printing.
        auto count = t.keyCount();
        ASSERT_TRUE(count.ok());
        EXPECT_EQ(*count, 5u);
    }
    // Kind 1 follows the window's order.
    EXPECT_EQ(codes(print(kind(1))), (QStringList { u"D01"_s, u"D03"_s, u"D02"_s, u"D04"_s, u"D05"_s }));
}

TEST_F(DiscsPrintTest, RecordCardListsTheDiscsTracksInOrderAndOnlyThem)
{
    dbf::Table& tracks = table("CD");
    // The tracks table is moved to its title order and top record. The checks after printing then
    // show the card restored both; this order is number 2.
    ASSERT_TRUE(tracks.selectOrder("CDCATITULO").ok());
    ASSERT_TRUE(tracks.goTop().ok());
    const std::uint32_t trackRecno = tracks.recno();
    goToCode("MU", "MUCODIGO", u"D01"_s);
    const QString text = print(kind(12), u"card.txt"_s);
    EXPECT_TRUE(text.contains(u"Ficha del disco"_s));
    EXPECT_TRUE(matches(text, u"Título:\\s+Abbey Road\\s+Intérprete:\\s+The Beatles"_s)) << text.toStdString();
    EXPECT_TRUE(matches(text, u"Año Edición:\\s+1969\\s+Soporte:\\s+CD"_s)) << text.toStdString();
    EXPECT_TRUE(matches(text, u"Canciones\\s*\\r?\\n"_s)) << text.toStdString();
    EXPECT_TRUE(matches(text, u"Nº\\s+Título\\s+Compositor\\s+Durac\\.\\s*Idioma"_s)) << text.toStdString();
    const qsizetype first = text.indexOf(u"Come Together"_s);
    const qsizetype second = text.indexOf(u"Something"_s);
    EXPECT_GE(first, 0);
    // Title order would also put Come Together first, but record order would not. The check
    // therefore rules out record order only.
    EXPECT_GT(second, first);
    EXPECT_TRUE(matches(text, u"01\\s+Come Together\\s+Lennon, J.\\s+4:20\\s+Inglés"_s)) << text.toStdString();
    // The tracks of D011 and D02 are not D01's.
    EXPECT_FALSE(text.contains(u"Otra canción"_s));
    EXPECT_FALSE(text.contains(u"So What"_s));
    // The tracks table is as it was.
    EXPECT_EQ(tracks.orderNumber(), 2);
    EXPECT_EQ(tracks.recno(), trackRecno);
    auto count = tracks.keyCount();
    ASSERT_TRUE(count.ok());
    // All four tracks are still counted, so no filter on the disc code remains on CD.
    EXPECT_EQ(*count, 4u);
    // The discs table is still on the disc whose card was printed.
    EXPECT_EQ(kit::fromAnsi(table("MU").text("MUCODIGO")).trimmed(), u"D01"_s);
}

TEST_F(DiscsPrintTest, RecordCardWithItsCoverStillListsTheTracks)
{
    // Both poppler tools are needed to read back the PDF's text and list its images.
    for (const char* tool : { "pdftotext", "pdfimages" })
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << "poppler-utils are not installed";
    QImage cover(300, 300, QImage::Format_RGB32);
    cover.fill(QColor(160, 40, 40));
    const testsupport::ShortTempDir pictures; // a path that fits the table's field
    const QString path = QString::fromStdString((pictures / "caratula.png").string());
    ASSERT_TRUE(cover.save(path));
    goToCode("MU", "MUCODIGO", u"D01"_s);
    // The cover path is written into the disc's MUIMAGEN field; the card can only find the picture
    // through this field.
    ASSERT_TRUE(table("MU").putText("MUIMAGEN", kit::toAnsi(path)).ok());
    auto run = [](const QString& tool, const QStringList& args) {
        QProcess p;
        p.start(tool, args);
        // A tool that hangs is given up after 60 seconds; whatever it printed by then is read.
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    // The same card is printed with the picture asked for and without it. The tracks must appear
    // in both.
    for (bool asked : { true, false }) {
        SCOPED_TRACE(asked);
        auto informe = reports::TInforme::New(discsReportColumns(), u"MU"_s, QStringList());
        informe->nDevice = reports::TInforme::PdfFile;
        informe->cPdfFile = asked ? u"con.pdf"_s : u"sin.pdf"_s;
        itemprint::Choice c = kind(12);
        c.picture = asked;
        itemprint::printChoice(discsPrintDescription(), *informe, c);
        ASSERT_TRUE(informe->pdfWritten);
        const QString text = run(u"pdftotext"_s, { u"-layout"_s, informe->pdfPath, u"-"_s });
        EXPECT_TRUE(text.contains(u"Abbey Road"_s)) << text.toStdString();
        EXPECT_TRUE(text.contains(u"Come Together"_s)) << text.toStdString();
        const QStringList images
            = run(u"pdfimages"_s, { u"-list"_s, informe->pdfPath }).split(u'\n', Qt::SkipEmptyParts);
        // pdfimages -list prints two heading lines, so with the cover exactly one image line
        // should follow, and none without it.
        EXPECT_EQ(images.size() - 2, asked ? 1 : 0); // two heading lines
    }
}

TEST_F(DiscsPrintTest, RecordCardOfADiscWithoutTracksHasNoTrackBlock)
{
    goToCode("MU", "MUCODIGO", u"D03"_s);
    // A memo note is added so the card still has a "Comentarios" block when the track block is
    // missing.
    ASSERT_TRUE(table("MU").putMemo("MUOBSERV", "Grabado en 1957.").ok());
    const QString text = print(kind(12), u"card.txt"_s);
    EXPECT_TRUE(matches(text, u"Código:\\s+D03"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"Canciones"_s));
    EXPECT_FALSE(text.contains(u"Durac."_s));
    EXPECT_TRUE(text.contains(u"Comentarios"_s));
    EXPECT_TRUE(text.contains(u"Grabado en 1957."_s));
}

TEST_F(DiscsPrintTest, RecordCardOfADiscWithAnEmptyCodeTakesNoTracks)
{
    // Tracks left without a disc code belong to no disc.
    track("", "01", u"Huérfana", u"Nadie", u"2:00");
    goToCode("MU", "MUCODIGO", u"D05"_s);
    // D05's code is blanked, so its empty key would match the orphan track if blank codes were
    // compared as equal.
    ASSERT_TRUE(table("MU").putText("MUCODIGO", "").ok());
    const QString text = print(kind(12), u"card.txt"_s);
    EXPECT_TRUE(text.contains(u"Zeta"_s));
    EXPECT_FALSE(text.contains(u"Huérfana"_s));
    EXPECT_FALSE(text.contains(u"Canciones"_s));
}

TEST_F(DiscsPrintTest, LoanReceiptLaysOutTheDiscAndTheLoan)
{
    // Both print entry names must be registered for the window to reach the receipt and the list.
    registerDiscsPrintEntries();
    EXPECT_TRUE(hasEntry(u"MUIMPRIMIRJUSTIF"_s));
    EXPECT_TRUE(hasEntry(u"MUIMPRIMIR"_s));
    goToCode("MU", "MUCODIGO", u"D02"_s);
    const QString text = print(kind(13), u"receipt.txt"_s);
    for (const QString& line : { u"Justificante de préstamo del disco"_s, u"Kind of Blue"_s,
             u"Este disco ha sido objeto del siguiente préstamo:"_s, u"Firma del Prestatario:"_s })
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    EXPECT_TRUE(matches(text, u"Intérprete:\\s+Miles Davis"_s)) << text.toStdString();
    // The dot in the pattern matches any date separator.
    EXPECT_TRUE(matches(text, u"Fecha de Compra:\\s+01.06.2021"_s)) << text.toStdString();
    EXPECT_TRUE(matches(text, u"Prestatario:\\s+Marta"_s)) << text.toStdString();
    EXPECT_TRUE(matches(text, u"Fecha de Préstamo:\\s+01.03.2024"_s)) << text.toStdString();
    // The receipt carries no ISBN line, which has no place on a disc.
    EXPECT_FALSE(text.contains(u"I.S.B.N."_s));
    // Printing the receipt leaves the discs table on D02.
    EXPECT_EQ(kit::fromAnsi(table("MU").text("MUCODIGO")).trimmed(), u"D02"_s);
}

} // namespace
