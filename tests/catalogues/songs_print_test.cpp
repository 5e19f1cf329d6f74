// Printing from the songs window over four known songs and the tracks of a
// few discs: each report kind's songs and order read back from the text
// output, and the record card with the discs the song is on (only those
// holding this very title) or without them.
#include "catalogue_print_support.h"
#include "catalogues/canciones_print.h"
#include "shell/entrypoints.h"

using namespace printtest;

namespace {

class SongsPrintTest : public CataloguePrintTest {
protected:
    // Appends four songs, three discs and four tracks, then leaves the songs table selected,
    // ordered by title and on its first record, which is where the listings start.
    SongsPrintTest()
    {
        zap("CN");
        zap("CD");
        zap("MU");
        song(u"Yesterday"_s, u"McCartney, P."_s, u"Pop"_s, u"The Beatles"_s);
        song(u"Yesterday once more"_s, u"Carpenter, R."_s, u"Pop rock"_s, u"Carpenters"_s);
        song(u"Alfonsina y el mar"_s, u"Ramírez, A."_s, u"Folclore"_s, u"Mercedes Sosa"_s);
        song(u"So What"_s, u"Davis, M."_s, u"Jazz"_s, u"Miles Davis"_s);
        // The discs go in as D03, D01, D02, so record order differs from both code and title
        // order; the card test can then tell the discs' title order (Help!, then Live at the BBC)
        // from record order.
        disc("D03", u"Live at the BBC"_s, u"The Beatles"_s);
        disc("D01", u"Help!"_s, u"The Beatles"_s);
        disc("D02", u"The Singles"_s, u"Carpenters"_s);
        track("D01", u"Yesterday"_s);
        // Another song whose title begins with this one.
        track("D02", u"Yesterday once more"_s);
        // The same title in other letters.
        track("D03", u"YESTERDAY"_s);
        // A track left without a disc.
        track("", u"Yesterday"_s);
        // The all-songs case expects title order because this order is the one the listing
        // follows.
        EXPECT_TRUE(data::workAreas().select("CN").ok());
        EXPECT_TRUE(table("CN").selectOrder("TITULO").ok());
        EXPECT_TRUE(table("CN").goTop().ok());
        // The card test switches the discs to TITULO, so it can check that printing leaves that
        // order alone.
        EXPECT_TRUE(table("MU").selectOrder("CODIGO").ok());
    }

    // Every song gets the same duration and language, so the card's "Duración: 3:00 Idioma:
    // Inglés" line holds for whichever song is printed.
    static void song(const QString& title, const QString& composer, const QString& genre, const QString& performer)
    {
        append("CN",
            { { "CATITULO", title }, { "CAAUTOR", composer }, { "CAMATERIA", genre }, { "CAINTERP", performer },
                { "CADURACC", u"3:00"_s }, { "CAIDIOMA", u"Inglés"_s } });
    }
    static void disc(const char* code, const QString& title, const QString& performer)
    {
        append("MU", { { "MUCODIGO", QString::fromLatin1(code) }, { "MUTITULO", title }, { "MUAUTOR", performer } });
    }
    static void track(const char* code, const QString& title)
    {
        // Tracks carry only the disc code, an order of "01" and the title; the card links songs to
        // discs through these alone.
        append("CD", { { "CDMUCODIGO", QString::fromLatin1(code) }, { "CDORDEN", u"01"_s }, { "CDCATITULO", title } });
    }

    QString print(const itemprint::Choice& c, const QString& name = u"list.txt"_s)
    {
        return printText(songsPrintDescription(), c, name);
    }
    // "Yesterday once more" comes before "Yesterday" in the alternation, so a regex tries the
    // longer title first and never reads it as plain "Yesterday".
    static QStringList titles(const QString& text)
    {
        return codesOf(text, u"Alfonsina y el mar|So What|Yesterday once more|Yesterday"_s);
    }
    static void goToTitle(const QString& title) { goToCode("CN", "CATITULO", title); }
};

TEST_F(SongsPrintTest, EachListKindPrintsItsSongsInItsOrderWithTheCount)
{
    struct Case {
        const char* name;
        itemprint::Choice choice;
        QStringList titles;
    };
    // Genre "Pop" also takes "Pop rock", and the lower-case "ramírez, a." still finds "Ramírez,
    // A.". A composer with no song must print an empty list with a total of 0.
    const Case cases[] = {
        { "all, by title as the window has them", kind(1),
            { u"Alfonsina y el mar"_s, u"So What"_s, u"Yesterday"_s, u"Yesterday once more"_s } },
        { "genre, and the genres it begins", kind(2, u"Pop"_s), { u"Yesterday"_s, u"Yesterday once more"_s } },
        { "performer", kind(3, u"Miles Davis"_s), { u"So What"_s } },
        { "composer", kind(4, u"ramírez, a."_s), { u"Alfonsina y el mar"_s } },
        { "a composer with no song", kind(4, u"Nadie"_s), {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = print(c.choice);
        EXPECT_EQ(titles(text), c.titles) << text.toStdString();
        // The total line must equal the number of listed titles, 0 included.
        EXPECT_TRUE(hasTotal(text, u"Total canciones:"_s, c.titles.size())) << text.toStdString();
    }
}

// Records the discs' and tracks' order and record first, so it can show that the card restores
// both after scanning them.
TEST_F(SongsPrintTest, RecordCardListsTheDiscsHoldingThisVeryTitle)
{
    dbf::Table& discs = table("MU");
    ASSERT_TRUE(discs.selectOrder("TITULO").ok());
    goToCode("MU", "MUCODIGO", u"D02"_s);
    const std::uint32_t discRecno = discs.recno();
    dbf::Table& tracks = table("CD");
    ASSERT_TRUE(tracks.selectOrder("CDMUCODIGO").ok());
    ASSERT_TRUE(tracks.goTop().ok());
    const std::uint32_t trackRecno = tracks.recno();

    goToTitle(u"Yesterday"_s);
    // Of the four "Yesterday" tracks, only D01 (exact) and D03 (upper case) count; D02's longer
    // title and the disc-less track give no row.
    const QString text = print(kind(5), u"card.txt"_s);
    EXPECT_TRUE(text.contains(u"Ficha de la canción"_s));
    EXPECT_TRUE(matches(text, u"Compositor:\\s+McCartney, P.\\s+Género:\\s+Pop"_s)) << text.toStdString();
    EXPECT_TRUE(matches(text, u"Duración:\\s+3:00\\s+Idioma:\\s+Inglés"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Discos en que aparece"_s));
    EXPECT_TRUE(matches(text, u"Código\\s+Título\\s+Intérprete"_s)) << text.toStdString();
    // In the discs' current order (by title): Help! before Live at the BBC.
    EXPECT_EQ(codesOf(text, u"D0\\d"_s), (QStringList { u"D01"_s, u"D03"_s })) << text.toStdString();
    EXPECT_TRUE(matches(text, u"D01\\s+Help!\\s+The Beatles"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"The Singles"_s));

    // The discs and tracks are as they were.
    EXPECT_EQ(discs.orderNumber(), 2);
    EXPECT_EQ(discs.recno(), discRecno);
    EXPECT_EQ(tracks.orderNumber(), 1);
    EXPECT_EQ(tracks.recno(), trackRecno);
    auto count = tracks.keyCount();
    ASSERT_TRUE(count.ok());
    // All four tracks are still in the index, and the current song is still "Yesterday".
    EXPECT_EQ(*count, 4u);
    EXPECT_EQ(kit::fromAnsi(table("CN").text("CATITULO")).trimmed(), u"Yesterday"_s);
}

TEST_F(SongsPrintTest, RecordCardOfASongOnNoDiscHasNoDiscBlock)
{
    // "So What" has no track at all, while "Yesterday once more" is on D02 only, even though D01
    // and D03 hold titles it begins with.
    for (const QString& title : { u"So What"_s, u"Yesterday once more"_s }) {
        SCOPED_TRACE(title.toStdString());
        goToTitle(title);
        const QString text = print(kind(5), u"card.txt"_s);
        EXPECT_TRUE(matches(text, u"Título:\\s+"_s + title)) << text.toStdString();
        const bool onADisc = title != u"So What"_s;
        EXPECT_EQ(text.contains(u"Discos en que aparece"_s), onADisc) << text.toStdString();
        if (onADisc) {
            EXPECT_EQ(codesOf(text, u"D0\\d"_s), QStringList { u"D02"_s }) << text.toStdString();
        }
    }
}

TEST_F(SongsPrintTest, TheListOnlyIsRegisteredAndTheOrderIsKept)
{
    registerSongsPrintEntries();
    EXPECT_TRUE(hasEntry(u"CNIMPRIMIR"_s));
    dbf::Table& t = table("CN");
    ASSERT_TRUE(t.selectOrder("COMPOSITOR").ok());
    goToTitle(u"So What"_s);
    const std::uint32_t recno = t.recno();
    // Each of the five kinds, the card included, is run with "Pop" while the songs sit on
    // COMPOSITOR (order 3) at "So What"; that order and record must survive every print.
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        print(kind(k, u"Pop"_s), u"k%1.txt"_s.arg(k));
        EXPECT_EQ(t.orderNumber(), 3);
        EXPECT_EQ(t.recno(), recno);
    }
}

} // namespace
