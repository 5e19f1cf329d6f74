// A data folder with known lent items and loan-book entries, for the loan
// book's window and printing tests. The sample generator writes the folder;
// the four catalogues and the loan book are then emptied and given:
//
//   books     1 "0000000001" Zafiro      Ana     10-01-2024  entry
//             2 ""           Cien años   Berta   01-02-2024  entry (no code)
//             3 ""           Cien años   -                   (no code, not lent)
//             4 "0000000005" Ensayo      Carlos  05-05-2023  entry
//             5 "0000000005" Abismo      Ana     12-12-2023  entry (code shared)
//   discs     1 "D1"         Disco uno   Eva     03-03-2024  entry
//   videos    1 "V1"         Película    Ana     20-06-2023  entry
//             2 "V2"         Otra        Luis    15-08-2024  entry
//   software  1 "S1"         Editor      Berta   11-11-2022  entry
//   and an entry whose book no longer exists: "0000000099" Perdido, Dora,
//   01-01-2022.
//
// Texts are given as Unicode and stored as the tables store them.
#pragma once

#include "data/loanbook.h"
#include "kgen/sampledata.h"
#include "platform/dbf/table.h"
#include "platform/dbf/xbase.h"
#include "platform/kit/ansi.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace loanstest {

using loanbook::ItemType;

struct LentItem {
    ItemType type;
    const char16_t* code;
    const char16_t* title;
    const char16_t* borrower;
    QDate date;
    bool entry;
};

inline const std::vector<LentItem>& lentItems()
{
    static const std::vector<LentItem> items = {
        { ItemType::Book, u"0000000001", u"Zafiro", u"Ana", QDate(2024, 1, 10), true },
        { ItemType::Book, u"", u"Cien años", u"Berta", QDate(2024, 2, 1), true },
        { ItemType::Book, u"", u"Cien años", u"", QDate(), false },
        { ItemType::Book, u"0000000005", u"Ensayo", u"Carlos", QDate(2023, 5, 5), true },
        { ItemType::Book, u"0000000005", u"Abismo", u"Ana", QDate(2023, 12, 12), true },
        { ItemType::Disc, u"D1", u"Disco uno", u"Eva", QDate(2024, 3, 3), true },
        { ItemType::Video, u"V1", u"Película", u"Ana", QDate(2023, 6, 20), true },
        { ItemType::Video, u"V2", u"Otra", u"Luis", QDate(2024, 8, 15), true },
        { ItemType::Software, u"S1", u"Editor", u"Berta", QDate(2022, 11, 11), true },
    };
    return items;
}

inline dbf::Date dbfDate(const QDate& d)
{
    return d.isValid() ? dbf::Date { d.year(), d.month(), d.day() } : dbf::Date {};
}

inline const char* tableFile(ItemType type)
{
    switch (type) {
    case ItemType::Book:
        return "libros.dbf";
    case ItemType::Disc:
        return "musica.dbf";
    case ItemType::Video:
        return "videos.dbf";
    case ItemType::Software:
        return "software.dbf";
    }
    return "";
}

inline std::unique_ptr<dbf::Table> openTable(const std::filesystem::path& file)
{
    auto opened = dbf::Table::open(file);
    EXPECT_TRUE(opened.ok()) << file << ": " << opened.status().toString();
    return opened.ok() ? std::move(*opened) : nullptr;
}

// Writes the sample folder and replaces its items and loan book by the
// fixture above (the tables are closed again at the end).
inline void writeLoanFolder(const std::filesystem::path& data)
{
    ASSERT_TRUE(kgen::writeSampleFolder(data, 10).ok());
    auto notas = openTable(data / "notas.dbf");
    ASSERT_TRUE(notas);
    ASSERT_TRUE(notas->zap().ok());
    for (ItemType type : { ItemType::Book, ItemType::Disc, ItemType::Video, ItemType::Software }) {
        auto t = openTable(data / tableFile(type));
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->zap().ok());
        const loanbook::ItemFields& f = loanbook::itemFields(type);
        for (const LentItem& it : lentItems()) {
            if (it.type != type)
                continue;
            const loanbook::Loan loan { type, kit::toAnsi(QString::fromUtf16(it.code)),
                kit::toAnsi(QString::fromUtf16(it.title)), kit::toAnsi(QString::fromUtf16(it.borrower)),
                dbfDate(it.date) };
            ASSERT_TRUE(t->appendBlank().ok());
            ASSERT_TRUE(t->putText(f.code, loan.code).ok());
            ASSERT_TRUE(t->putText(f.title, loan.title).ok());
            ASSERT_TRUE(t->putText(f.borrower, loan.borrower).ok());
            ASSERT_TRUE(t->putDate(f.date, loan.date).ok());
            ASSERT_TRUE(t->commit().ok());
            if (it.entry) {
                ASSERT_TRUE(loanbook::lend(*notas, loan).ok());
            }
        }
        ASSERT_TRUE(t->close().ok());
    }
    ASSERT_TRUE(
        loanbook::lend(*notas, { ItemType::Book, "0000000099", "Perdido", "Dora", dbf::Date { 2022, 1, 1 } }).ok());
    ASSERT_TRUE(notas->close().ok());
}

// The loan of each item of an open catalogue table as "title|borrower|date"
// (date "YYYYMMDD" or empty), in record order.
inline QStringList loansOf(dbf::Table& t, ItemType type)
{
    const loanbook::ItemFields& f = loanbook::itemFields(type);
    QStringList out;
    const std::uint32_t before = t.eof() ? t.lastRec() + 1 : t.recno();
    for (std::uint32_t r = 1; r <= t.lastRec(); ++r) {
        EXPECT_TRUE(t.goTo(r).ok());
        out << kit::fromAnsi(dbf::trimRight(t.text(f.title))) + u'|' + kit::fromAnsi(dbf::trimRight(t.text(f.borrower)))
                + u'|' + QString::fromStdString(std::string(dbf::trimRight(dbf::dtos(t.date(f.date)))));
    }
    EXPECT_TRUE(t.goTo(before).ok());
    return out;
}

// The live entries of the open loan book as "type|title", in record order.
inline QStringList entriesOf(dbf::Table& notas)
{
    QStringList out;
    const std::uint32_t before = notas.eof() ? notas.lastRec() + 1 : notas.recno();
    for (std::uint32_t r = 1; r <= notas.lastRec(); ++r) {
        EXPECT_TRUE(notas.goTo(r).ok());
        if (notas.deleted())
            continue;
        out << QString::number(static_cast<int>(notas.number("NOTIPO"))) + u'|'
                + kit::fromAnsi(dbf::trimRight(notas.text("NOTITULO")));
    }
    EXPECT_TRUE(notas.goTo(before).ok());
    return out;
}

} // namespace loanstest
