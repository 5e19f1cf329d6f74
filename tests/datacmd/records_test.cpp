// The routines over the orders and current record of the open tables: the
// next item code, the key look-up, the list filled from a tag, the loan test,
// the window counter and the completion lists. Each leaves the table's order
// and record as it found them.
#include "datacmd_support.h"

#include "data/tags.h"
#include "datacmd/agetreader.h"
#include "datacmd/areas.h"
#include "datacmd/open.h"
#include "datacmd/records.h"
#include "platform/kit/responder.h"
#include "shell/aget.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace datatest;
using namespace Qt::Literals::StringLiterals;
namespace fs = std::filesystem;

namespace {

// Each test fills one table through fill, which writes its records (the positions in deleted are
// written as deleted), indexes the whole folder so every tag exists, and opens the table under the
// first two letters of its definition's alias. table then fetches an open work area by that alias,
// so it is only called for tables fill or DB_OPEN has opened.
class Records : public DataFolderTest {
protected:
    // Writes the records of one table, indexes the folder and opens the table.
    void fill(const char* table, const std::vector<Record>& records, const std::set<size_t>& deleted = {})
    {
        write(table, records, deleted);
        ASSERT_TRUE(data::indexFolder(dir.path(), false).ok());
        const data::TableDef* def = data::tableByName(table);
        ASSERT_TRUE(DB_OPEN(QString::fromLatin1(table), QString::fromLatin1(def->alias.data(), 2)));
    }
    dbf::Table& table(const char* alias) { return *data::workAreas().find(alias); }
};

// The alert GETNEWCOD gives when the last code cannot be incremented; the test expects kHint after
// it only when the call is not made from the button.
const QString kNotNumeric = u"Es imposible incrementar automáticamente el código porque no está siguiendo un "
                            u"patrón numérico."_s;
const QString kHint = u" Si no desea que el programa lo intente generar, desactive la opción desde el panel de "
                      u"configuración."_s;

} // namespace

TEST_F(Records, NextItemCodeFollowsTheLastCodeInTextOrder)
{
    // The codes are written in this order and sorted by the code tag; proposed is the padded
    // ten-digit code the test expects back.
    struct Case {
        std::vector<const char*> codes; // the last one listed is deleted when `lastDeleted`
        bool lastDeleted;
        const char* proposed; // nullptr: the warning, code unchanged
    };
    // Worked cases: "0000000041" sorts after "0000000007", so 42 follows; "9" sorts after "10", so
    // 9 + 1 gives 10; "12AB" sorts last and yields 13; a deleted "0000000099" is skipped, leaving
    // 5 and so 6; "ABC" and "9999999999" get the alert instead.
    const Case cases[] = {
        { {}, false, "0000000001" },
        { { "0000000041", "0000000007" }, false, "0000000042" },
        { { "9", "10" }, false, "0000000010" }, // "9" sorts after "10"
        { { "0000000003", "12AB" }, false, "0000000013" },
        { { "0000000000" }, false, "0000000001" },
        { { "" }, false, "0000000001" },
        { { "0000000005", "0000000099" }, true, "0000000006" }, // deleted codes are not in the tag
        { { "0000000005", "ABC" }, false, nullptr },
        { { "9999999999" }, false, nullptr },
    };
    for (const Case& c : cases) {
        // Cases are named by their last code, the one that decides the result.
        SCOPED_TRACE(c.codes.empty() ? std::string("empty") : std::string(c.codes.back()));
        std::vector<Record> records;
        for (const char* code : c.codes)
            records.push_back({ { "LICODIGO", code }, { "LITITULO", std::string("T") + code } });
        std::set<size_t> deleted;
        if (c.lastDeleted)
            deleted.insert(records.size() - 1);
        fill("libros", records, deleted);
        dbf::Table& t = table("LI");
        // A different order and a known record, so the loop can check that GETNEWCOD puts both
        // back.
        ASSERT_TRUE(t.selectOrder("titulo").ok());
        ASSERT_TRUE(t.goTop().ok());
        const std::uint32_t here = t.recno();

        // Both callers are tried on the same table; only the alert text differs between them.
        for (const bool fromButton : { false, true }) {
            boxes.clear();
            QString code = u"sin tocar"_s;
            GETNEWCOD(fromButton, u"LI"_s, u"LiCodigo"_s, code);
            if (c.proposed) {
                EXPECT_EQ(code, QString::fromLatin1(c.proposed));
                EXPECT_TRUE(boxes.requests().empty());
            } else {
                EXPECT_EQ(code, u"sin tocar"_s);
                ASSERT_EQ(boxes.requests().size(), 1u);
                EXPECT_EQ(boxes.requests()[0].kind, kit::MessageKind::Alert);
                // Only the non-numeric case checks the text; the full case checks the alert's kind
                // alone.
                if (std::string(c.codes.back()) == "ABC") {
                    EXPECT_EQ(boxes.requests()[0].text, fromButton ? kNotNumeric : kNotNumeric + kHint);
                }
            }
            EXPECT_EQ(t.orderName(), "TITULO");
            EXPECT_EQ(t.recno(), here);
        }
        // Closing every area lets the next case's fill write and open the table afresh.
        DBCLOSEALL();
    }
}

// "el cam" matches "El camino" as the upper-cased start of its key, while "camino" is not a start
// of any key; the tag name matches whatever its case.
TEST_F(Records, FindRecLooksForTheUpperCasedKeyAndPutsTheTableBack)
{
    fill("libros",
        { { { "LITITULO", "El camino" } }, { { "LITITULO", ansi("Ñandú") } }, { { "LITITULO", "Zapatos" } } });
    dbf::Table& t = table("LI");
    ASSERT_TRUE(t.selectOrder("codigo").ok());
    ASSERT_TRUE(t.goTo(3).ok());
    EXPECT_TRUE(FINDREC(u"LI"_s, u"el cam"_s, u"titulo"_s));
    EXPECT_TRUE(FINDREC(u"LI"_s, u"ñandú"_s, u"TITULO"_s));
    EXPECT_FALSE(FINDREC(u"LI"_s, u"camino"_s, u"titulo"_s));
    EXPECT_FALSE(FINDREC(u"MU"_s, u"el"_s, u"titulo"_s)); // not open
    EXPECT_EQ(t.orderName(), "CODIGO");
    EXPECT_EQ(t.recno(), 3u);
}

// Only the two owners are in the propietarios tag, listed in its order (Ana before Zoe) and padded
// to the field's width of 50, after the item the list already held; first becomes the list's first
// item.
TEST_F(Records, FillCmbListsAFieldInTheOrderOfATag)
{
    fill("agenda",
        { { { "PENOMBRE", "Zoe" }, { "PEPROPIET", "T" } }, { { "PENOMBRE", "Ana" }, { "PEPROPIET", "T" } },
            { { "PENOMBRE", "Tienda" }, { "PECOMPRAS", "T" } }, { { "PENOMBRE", "Luis" } } });
    dbf::Table& t = table("AG");
    ASSERT_TRUE(t.selectOrder("compras").ok());
    ASSERT_TRUE(t.goTo(3).ok());

    QStringList owners { u"(todos)"_s };
    QString first = u"x"_s;
    FILLCMB(u"AG"_s, u"propietarios"_s, owners, u"PENOMBRE"_s, std::nullopt, std::nullopt, first);
    const QString pad(47, u' ');
    EXPECT_EQ(owners, (QStringList { u"(todos)"_s, u"Ana"_s + pad, u"Zoe"_s + pad }));
    EXPECT_EQ(first, u"(todos)"_s);
    EXPECT_EQ(t.orderName(), "COMPRAS");
    EXPECT_EQ(t.recno(), 3u);

    // An order and record to go back to instead of the present ones.
    QStringList contacts;
    // The last two arguments name the order and record left selected afterwards instead of the
    // ones found (COMPRAS, 3), as the checks below show.
    FILLCMB(u"AG"_s, u"contactos"_s, contacts, u"PENOMBRE"_s, u"propietarios"_s, 2u, first);
    EXPECT_EQ(contacts, QStringList { u"Luis"_s + QString(46, u' ') });
    EXPECT_EQ(first, contacts.first());
    EXPECT_EQ(t.orderName(), "PROPIETARI");
    EXPECT_EQ(t.recno(), 2u);

    // The first call appends Ana and Zoe again; a call on the unopened ID alias adds nothing, so
    // the size stays 2.
    QStringList none;
    FILLCMB(u"AG"_s, u"propietarios"_s, none, u"PENOMBRE"_s, std::nullopt, std::nullopt, first);
    FILLCMB(u"ID"_s, u"idioma"_s, none, u"IDIOMA"_s, std::nullopt, std::nullopt, first); // not open
    EXPECT_EQ(none.size(), 2);
    QStringList empty;
    first = u"x"_s;
    // With no table open and an empty list, first is cleared rather than left as "x".
    FILLCMB(u"ID"_s, u"idioma"_s, empty, u"IDIOMA"_s, std::nullopt, std::nullopt, first);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(first, QString());
}

TEST_F(Records, TheWindowCounterShowsPositionAndKeysOfTheOrder)
{
    // Records what REFRESHCONT writes and how often it asks for a repaint.
    struct Menu {
        QString cTitle;
        int paints = 0;
        void Paint() { ++paints; }
    } menu;
    // Record 3 is deleted, so the titulo order counts three: Abismo, Bosque, Cumbres.
    fill("libros",
        { { { "LITITULO", "Cumbres" } }, { { "LITITULO", "Abismo" } }, { { "LITITULO", "Borrado" } },
            { { "LITITULO", "Bosque" } } },
        { 2 });
    dbf::Table& t = table("LI");
    ASSERT_TRUE(t.selectOrder("titulo").ok());
    ASSERT_TRUE(t.goTo(4).ok()); // Bosque: second of three
    REFRESHCONT(&menu, u"LI"_s, u"Libros: "_s);
    // The prefix is followed by the position and total, each right-aligned in seven places and
    // joined by " / "; with no prefix the alias takes its place.
    EXPECT_EQ(menu.cTitle, u"Libros:       2 /       3"_s);
    EXPECT_EQ(menu.paints, 1);
    REFRESHCONT(&menu, u"LI"_s);
    EXPECT_EQ(menu.cTitle, u"LI      2 /       3"_s);
    ASSERT_TRUE(t.goBottom().ok());
    ASSERT_TRUE(t.skip(1).ok()); // past the end
    // Past the end the position reads 0.
    EXPECT_EQ(counterTitle(u"LI"_s, u"Libros: "_s), u"Libros:       0 /       3"_s);
    // A null menu is expected to be accepted without a box.
    REFRESHCONT(static_cast<Menu*>(nullptr), u"LI"_s);

    ASSERT_TRUE(DB_OPEN(u"Videos"_s, u"VI"_s));
    ASSERT_TRUE(table("VI").selectOrder("titulo").ok());
    EXPECT_EQ(counterTitle(u"VI"_s, u"Videos: "_s), u"Videos:       0 /       0"_s);
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(Records, CompletionListsHoldTheirTagsNamesInTheEnginesOrder)
{
    fill("materias",
        { { { "MATIPO", "L" }, { "MAMATERIA", ansi("Zoología") } }, { { "MATIPO", "L" }, { "MAMATERIA", "arte" } },
            { { "MATIPO", "M" }, { "MAMATERIA", "Jazz" } }, { { "MATIPO", "L" }, { "MAMATERIA", ansi("Ñandúes") } },
            { { "MATIPO", "L" }, { "MAMATERIA", ansi("Ábacos") } }, { { "MATIPO", "L" }, { "MAMATERIA", "Novela" } },
            { { "MATIPO", "L" }, { "MAMATERIA", "Borrada" } } },
        { 6 });
    // goTop in the mmateria tag lands on record 3, the one the list must leave current.
    dbf::Table& t = table("MA");
    ASSERT_TRUE(t.selectOrder("mmateria").ok());
    ASSERT_TRUE(t.goTop().ok());
    // The source keyed "MaLi" lists the L-type subjects; Jazz (type M) and the deleted Borrada
    // stay out of it.
    const AGetSource* books = nullptr;
    for (const AGetSource& s : TAGet::sources())
        if (QString::fromUtf16(s.key) == u"MaLi"_s)
            books = &s;
    ASSERT_NE(books, nullptr);
    // Capitals first in the Spanish order (Á after A, Ñ after N), small letters after them.
    EXPECT_EQ(
        readCompletionList(*books), (QStringList { u"Ábacos"_s, u"Novela"_s, u"Ñandúes"_s, u"Zoología"_s, u"arte"_s }));
    EXPECT_EQ(t.orderName(), "MMATERIA");
    EXPECT_EQ(t.recno(), 3u);

    // Through the cache, as the start-up loads it.
    TAGet::setReader(readCompletionList);
    TAGet cache;
    cache.Load();
    EXPECT_EQ(cache.list(u"MaMu"_s)->join(u','), u"Jazz"_s);
    EXPECT_EQ(cache.list(u"MaLi"_s)->size(), 5);
    EXPECT_TRUE(cache.list(u"AuLi"_s)->isEmpty()); // its table is not open
    TAGet::setReader({});
}

TEST_F(Records, AnItemIsLentWhenItsBorrowerOrItsLoanDateIsFilled)
{
    // Each kind of item names its borrower and loan-date fields differently.
    struct Case {
        const char* table;
        const char* alias;
        const char* borrower;
        const char* date;
    };
    const Case cases[] = {
        { "libros", "LI", "LIPRESTAD", "LIFECHAPR" },
        { "musica", "MU", "MUPRESTAD", "MUFCHPRES" },
        { "videos", "VI", "VIPRESTAD", "VIFCHPRES" },
        { "software", "SO", "SOPRESTAD", "SOFECHA" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alias);
        // Record 1 has neither field, 2 only a borrower, 3 only a date, 4 both; any filled field
        // makes the item lent.
        fill(c.table,
            { {}, { { c.borrower, "Luis" } }, { { c.date, "20240105" } },
                { { c.borrower, "Ana" }, { c.date, "20240105" } } });
        dbf::Table* t = data::workAreas().current();
        const bool expected[] = { false, true, true, true };
        for (std::uint32_t r = 1; r <= 4; ++r) {
            ASSERT_TRUE(t->goTo(r).ok());
            // The alias is passed in lower case to show it is matched whatever its case.
            EXPECT_EQ(ISPRESTADO(QString::fromLatin1(c.alias).toLower()), expected[r - 1]) << "record " << r;
        }
        ASSERT_TRUE(t->goTo(5).ok()); // past the end
        EXPECT_FALSE(ISPRESTADO(QString::fromLatin1(c.alias)));
        DBCLOSEALL();
    }
    EXPECT_FALSE(ISPRESTADO(u"LI"_s)); // not open
    EXPECT_FALSE(ISPRESTADO(u"IN"_s)); // internet addresses are never lent
    EXPECT_TRUE(boxes.requests().empty());
}
