// The folders the books' and the loan book's printing tests print from: five
// known books in an emptied books table, or the loan book's folder of
// loanbook_support.h; and a report run to the text-file device over any
// table, its text read back.
#pragma once

#include "catalogue_print_support.h"
#include "datacmd/open.h"
#include "loanbook_support.h"

#include <QDate>
#include <QString>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace printedlists {

using namespace Qt::Literals::StringLiterals;

struct Book {
    const char* code;
    const char16_t* title;
    const char16_t* author;
    const char16_t* subject;
    const char16_t* owner;
    const char16_t* location;
    const char16_t* publisher;
    const char16_t* collection;
    int year;
    QDate bought;
    double price;
    const char16_t* borrower;
    QDate lentOn;
};

// Titles sort: Cien (L01), Ensayo (L03), Episodios (L02), La colmena (L04), Zafiro (L05).
inline const Book kBooks[] = {
    { "L01", u"Cien años de soledad", u"García Márquez, G.", u"Novela", u"Ana", u"Salón", u"Sudamericana", u"Clásicos",
        1967, QDate(2020, 1, 10), 12.5, u"", QDate() },
    { "L02", u"Episodios nacionales", u"Pérez Galdós, B.", u"Novela histórica", u"Luis", u"Despacho", u"Alianza",
        u"Clásicos", 1999, QDate(2021, 6, 1), 20, u"Marta", QDate(2024, 3, 1) },
    { "L03", u"Ensayo sobre la ceguera", u"Saramago, J.", u"Ensayo", u"Ana", u"Salón", u"Alfaguara", u"", 1995, QDate(),
        15.25, u"", QDate() },
    { "L04", u"La colmena", u"Cela, C. J.", u"Novela", u"Luis", u"Despacho", u"Destino", u"Destinolibro", 1999,
        QDate(2022, 2, 2), 9.9, u"Pablo", QDate(2024, 1, 15) },
    { "L05", u"Zafiro", u"Alberti, R.", u"Poesía", u"Ana", u"Biblioteca", u"Losada", u"", 2005, QDate(2019, 12, 31), 7,
        u"", QDate() },
};

inline dbf::Table& area(const char* alias) { return *data::workAreas().find(alias); }

inline void appendBook(const Book& b)
{
    dbf::Table& t = area("LI");
    ASSERT_TRUE(t.appendBlank().ok());
    auto text
        = [&t](const char* field, const QString& value) { ASSERT_TRUE(t.putText(field, kit::toAnsi(value)).ok()); };
    text("LICODIGO", QString::fromLatin1(b.code));
    text("LITITULO", QString::fromUtf16(b.title));
    text("LIAUTOR", QString::fromUtf16(b.author));
    text("LIMATERIA", QString::fromUtf16(b.subject));
    text("LIPROPIET", QString::fromUtf16(b.owner));
    text("LIUBICACI", QString::fromUtf16(b.location));
    text("LIEDITOR", QString::fromUtf16(b.publisher));
    text("LICOLECC", QString::fromUtf16(b.collection));
    text("LIPRESTAD", QString::fromUtf16(b.borrower));
    text("LIISBN", u"84-"_s + QString::fromLatin1(b.code));
    ASSERT_TRUE(t.putNumber("LIANOEDIC", b.year).ok());
    ASSERT_TRUE(t.putNumber("LIPRECIO", b.price).ok());
    ASSERT_TRUE(t.putDate("LIFCHADQ", loanstest::dbfDate(b.bought)).ok());
    ASSERT_TRUE(t.putDate("LIFECHAPR", loanstest::dbfDate(b.lentOn)).ok());
}

// The open books table holding only kBooks, selected in the code order and
// standing on the first.
inline void fillBooks(const std::filesystem::path&)
{
    dbf::Table& t = area("LI");
    ASSERT_TRUE(t.zap().ok());
    for (const Book& b : kBooks)
        ASSERT_NO_FATAL_FAILURE(appendBook(b));
    ASSERT_TRUE(t.commit().ok());
    ASSERT_TRUE(data::workAreas().select("LI").ok());
    ASSERT_TRUE(t.selectOrder("CODIGO").ok());
    ASSERT_TRUE(t.goTop().ok());
}

// The tables reopened over the loan book's folder (loanbook_support.h) in
// `data`, the loan book selected in the books' order and on its first entry.
inline void fillLoans(const std::filesystem::path& data)
{
    DBCLOSEALL();
    std::filesystem::remove_all(data);
    ASSERT_NO_FATAL_FAILURE(loanstest::writeLoanFolder(data));
    ASSERT_TRUE(DB_OPENALL());
    dbf::Table& t = area("NO");
    ASSERT_TRUE(data::workAreas().select("NO").ok());
    ASSERT_TRUE(t.selectOrder("LIBROS").ok());
    ASSERT_TRUE(t.goTop().ok());
}

// The catalogues' print fixture with the settings file named, and reports
// run over any table to a text file.
class ReportTest : public printtest::CataloguePrintTest {
protected:
    QString ini = folder + u"/kestrova.ini"_s;

    std::unique_ptr<reports::TInforme> textReport(
        const reports::ReportColumns& columns, const QString& alias, const QString& file)
    {
        auto informe = reports::TInforme::New(columns, alias, QStringList { u"DejaVu Sans Mono"_s });
        informe->nDevice = reports::TInforme::TextFile;
        informe->cTextFile = file;
        for (auto& face : informe->acFont)
            face = u"DejaVu Sans Mono"_s;
        return informe;
    }

    // Runs `print` over a text report of kind `kind` and gives the file's
    // text.
    QString printText(const reports::ReportColumns& columns, const QString& alias, int kind,
        const std::function<void(reports::TInforme&)>& print, const QString& name = u"list.txt"_s)
    {
        const QString file = folder + u'/' + name;
        auto informe = textReport(columns, alias, file);
        informe->nRadio = kind;
        print(*informe);
        return printtest::fromCp437(testsupport::readFile(file));
    }
};

} // namespace printedlists
