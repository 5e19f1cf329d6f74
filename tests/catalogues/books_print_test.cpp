// Printing from the books window over a small data folder of five known
// books (printed_lists.h): the choices stored after a report, the field
// blocks, a number too wide for its column, no printer, the record card with
// and without its cover (read back from the PDF with poppler's tools) and the
// loan receipt. The lists' rows and order, and the table's state after them,
// are printed_lists_test.cpp's.
#include "printed_lists.h"

#include "catalogues/libros.h"
#include "catalogues/libros_print.h"
#include "platform/kit/ini.h"
#include "platform/kit/printer.h"
#include "shell/common.h"

#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using reports::TInforme;

namespace {

// Fixture over ReportTest whose helpers all run reports on the "LI" work area, so every test
// starts from the books that fillBooks writes into the data folder.
class BooksPrintTest : public printedlists::ReportTest {
protected:
    // ASSERT_NO_FATAL_FAILURE ends SetUp, and with it the test, when filling the books hits a
    // fatal assertion, so no test runs over a half-filled table.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(printedlists::fillBooks(data)); }

    // The books table the reports and field blocks read, so a record move made through it is what
    // they see next.
    static dbf::Table& books() { return *data::workAreas().find("LI"); }

    // Moves the books table to the record whose LICODIGO equals code; Latin-1 is enough for plain
    // codes such as "L02".
    static void goToCode(const char* code)
    {
        CataloguePrintTest::goToCode("LI", "LICODIGO", QString::fromLatin1(code));
    }

    // A report dialog over the books' columns that writes text into file, for tests that change
    // its fields before printing.
    std::unique_ptr<TInforme> textDialog(const QString& file)
    {
        return textReport(booksReportColumns(), u"LI"_s, file);
    }

    // Runs a kind to a text file and gives the file's text.
    QString printText(const BooksChoice& choice, const QString& name = u"list.txt"_s)
    {
        // The lambda captures choice by reference, so it may only be used during this call; it
        // prints with the same choice whose kind is passed.
        return ReportTest::printText(
            booksReportColumns(), u"LI"_s, choice.kind, [&choice](TInforme& informe) { printBooks(informe, choice); },
            name);
    }

    // True when the tool is on the search path; the PDF tests skip without it.
    static bool haveTool(const QString& tool) { return !QStandardPaths::findExecutable(tool).isEmpty(); }
    static QString runTool(const QString& tool, const QStringList& args)
    {
        QProcess p;
        p.start(tool, args);
        // Waits at most a minute; what is read is whatever the tool wrote by then.
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // The number of pictures pdfimages finds in a PDF.
    static int pictureCount(const QString& pdf)
    {
        const QStringList lines = runTool(u"pdfimages"_s, { u"-list"_s, pdf }).split(u'\n', Qt::SkipEmptyParts);
        // std::max keeps the count at zero when the tool printed less than its heading, as when it
        // fails; five lines give three pictures.
        return std::max<int>(0, static_cast<int>(lines.size()) - 2); // two heading lines
    }
};

// A choice of kind k dated to today; set then changes further fields, and an empty set leaves the
// rest at their defaults.
BooksChoice kind(int k, std::function<void(BooksChoice&)> set = {})
{
    BooksChoice c;
    c.kind = k;
    c.to = QDate::currentDate();
    if (set)
        set(c);
    return c;
}

TEST_F(BooksPrintTest, ChoicesAreStoredUnderTheKeyAfterAReport)
{
    auto informe = textDialog(folder + u"/x.txt"_s);
    informe->nRadio = 8;
    informe->cTitulo1 = u"Mis libros"_s;
    informe->aShow[2] = false;
    printBooks(*informe, kind(8, [](BooksChoice& c) { c.year = 1999; }));
    kit::PrivateProfile settings(ini);
    // The choices are read back from the ini's "Report" section, under keys prefixed with the area
    // name "LI".
    EXPECT_EQ(settings.readString(u"Report"_s, u"LIRadio"_s, QString()), u"8"_s);
    EXPECT_EQ(settings.readString(u"Report"_s, u"LITitulo1"_s, QString()), u"Mis libros"_s);
    EXPECT_TRUE(
        settings.readString(u"Report"_s, u"LIReport"_s, QString()).contains(u"LITITORIG:Tít. Original:20:N:NO:N;"_s));
    // No PDF name was set on this text report, yet listado.pdf is stored.
    EXPECT_EQ(settings.readString(u"Report"_s, u"LIPdfFile"_s, QString()), u"listado.pdf"_s);
}

TEST_F(BooksPrintTest, FieldBlocksReadAndWriteTheCurrentBook)
{
    goToCode("L02");
    // Blocks are picked by one-based position in this list, and the lower-case "liprecio" still
    // reaches LIPRECIO; LINADA is a field the table lacks.
    const QStringList fields = { u"LITITULO"_s, u"liprecio"_s, u"LIFCHADQ"_s, u"LINADA"_s };
    dbf::Table& t = books();
    const FieldBlock title = BCAMPO(fields, 1, t);
    const FieldBlock price = BCAMPO(fields, 2, t);
    const FieldBlock bought = BCAMPO(fields, 3, t);
    EXPECT_EQ(title.get().toString().trimmed(), u"Episodios nacionales"_s);
    EXPECT_EQ(price.get().toDouble(), 20.0);
    EXPECT_EQ(bought.get().toDate(), QDate(2021, 6, 1));
    // set reports success and writes into the current record, as the direct read of LIPRECIO
    // shows.
    EXPECT_TRUE(price.set(21.5));
    // An empty QDate is accepted and reads back invalid, a blank date.
    EXPECT_TRUE(bought.set(QDate()));
    EXPECT_EQ(t.number("LIPRECIO"), 21.5);
    EXPECT_FALSE(bought.get().toDate().isValid());
    // A field the table does not have, and a position outside the list.
    for (const FieldBlock& none : { BCAMPO(fields, 4, t), BCAMPO(fields, 9, t) }) {
        EXPECT_FALSE(none.get().isValid());
        EXPECT_FALSE(none.set(u"x"_s));
    }
    // The block follows the table's current record.
    goToCode("L05");
    EXPECT_EQ(title.get().toString().trimmed(), u"Zafiro"_s);
}

TEST_F(BooksPrintTest, ANumberTooWideForItsColumnPrintsAsAsterisks)
{
    auto informe = textDialog(folder + u"/narrow.txt"_s);
    for (int i = 0; i < informe->columns.size(); ++i)
        informe->aShow[i] = informe->aCampos.at(i) == u"LICODIGO"_s || informe->aCampos.at(i) == u"LIPRECIO"_s;
    const int price = static_cast<int>(informe->aCampos.indexOf(u"LIPRECIO"_s));
    // Four characters is one short of "12,50", the narrowest price.
    informe->aWidth[price] = 4;
    printBooks(*informe, kind(1));
    const QString text = printtest::fromCp437(testsupport::readFile(folder + u"/narrow.txt"_s));
    // Every price ("12,50" and up) needs five characters or more: each shows
    // as asterisks, never cut to digits that would read as another amount.
    EXPECT_TRUE(QRegularExpression(u"L01\\s+\\*{4}"_s).match(text).hasMatch()) << text.toStdString();
    // Either check fails if the value was cut from the left or the right instead of masked.
    EXPECT_FALSE(text.contains(u"12,5"_s));
    EXPECT_FALSE(text.contains(u"2,50"_s));
}

TEST_F(BooksPrintTest, WithNoPrinterNothingIsPrintedAndTheChoicesAreStillStored)
{
    // A factory that gives a null printer stands for no printer; the old factory is put back right
    // after printing so later tests get it.
    const kit::PrinterFactory previous = kit::setPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    auto informe = TInforme::New(booksReportColumns(), u"LI"_s, QStringList());
    informe->nDevice = TInforme::Printer;
    informe->nRadio = 3;
    printBooks(*informe, kind(3, [](BooksChoice& c) { c.owner = u"Ana"_s; }));
    kit::setPrinterFactory(previous);
    EXPECT_TRUE(boxes.texts().join(u'\n').contains(u"No hay ninguna impresora instalada."_s));
    EXPECT_EQ(kit::PrivateProfile(ini).readString(u"Report"_s, u"LIRadio"_s, QString()), u"3"_s);
    // The report does not leave the table in another order.
    EXPECT_EQ(books().orderNumber(), 1); // CODIGO, as before
}

TEST_F(BooksPrintTest, LoanReceiptLaysOutTheBookAndTheLoan)
{
    goToCode("L02");
    // In the known data L02 is lent to Marta on 01.03.2024.
    const QString text = printText(kind(12), u"receipt.txt"_s);
    for (const QString& line : { u"Justificante de préstamo del libro"_s, u"Episodios nacionales"_s,
             u"Este libro ha sido objeto del siguiente préstamo:"_s, u"Firma del Prestatario:"_s })
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    const QRegularExpression borrower(u"Prestatario:\\s+Marta"_s);
    EXPECT_TRUE(borrower.match(text).hasMatch()) << text.toStdString();
    // The dot matches any separator, so the date's separator is not fixed by the test.
    const QRegularExpression lent(u"Fecha de Préstamo:\\s+01.03.2024"_s);
    EXPECT_TRUE(lent.match(text).hasMatch()) << text.toStdString();
    // The receipt's titles are its own: the lists' titles are kept.
    kit::PrivateProfile settings(ini);
    EXPECT_EQ(settings.readString(u"Report"_s, u"LITitulo2"_s, u"<none>"_s), QString());
    // Printing the receipt leaves the table on the same book.
    EXPECT_EQ(kit::fromAnsi(books().text("LICODIGO")).trimmed(), u"L02"_s);
}

TEST_F(BooksPrintTest, RecordCardBreaksALongCommentIntoLinesOfNinety)
{
    goToCode("L03");
    QString memo;
    // Letters a to z over and over make 200 characters, lines of 90, 90 and 20, each different so
    // each can be found.
    for (int i = 0; i < 200; ++i)
        memo += QChar(u'a' + i % 26);
    ASSERT_TRUE(books().putMemo("LIOBSERV", kit::toAnsi(memo)).ok());
    const QString text = printText(kind(11), u"card.txt"_s);
    EXPECT_TRUE(text.contains(u"Ficha del libro"_s));
    EXPECT_TRUE(QRegularExpression(u"Código:\\s+L03\\s+Título:\\s+Ensayo sobre la ceguera"_s).match(text).hasMatch())
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"Comentarios"_s));
    // The first line must end right after 90 characters, with either a LF or a CRLF ending.
    EXPECT_TRUE(text.contains(memo.mid(0, 90) + u'\n') || text.contains(memo.mid(0, 90) + u"\r\n"_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(memo.mid(90, 90)));
    // The last 20 characters must stand on a line of their own.
    EXPECT_TRUE(QRegularExpression(u"^\\s*"_s + memo.mid(180) + u"\\s*$"_s, QRegularExpression::MultilineOption)
                    .match(text)
                    .hasMatch());
    // The card's titles are its own: the lists' titles are kept.
    kit::PrivateProfile settings(ini);
    EXPECT_EQ(settings.readString(u"Report"_s, u"LITitulo1"_s, u"<none>"_s), QString());
    EXPECT_EQ(settings.readString(u"Report"_s, u"LITitulo2"_s, u"<none>"_s), QString());
}

TEST_F(BooksPrintTest, RecordCardPrintsTheCoverOnlyWhenAskedAndReadable)
{
    if (!haveTool(u"pdftotext"_s) || !haveTool(u"pdfimages"_s))
        GTEST_SKIP() << "poppler-utils are not installed";
    QImage cover(300, 420, QImage::Format_RGB32);
    cover.fill(QColor(30, 90, 160));
    // The paths go into the LIIMAGEN field, so the folder's path must be short.
    const testsupport::ShortTempDir pictures; // paths that fit the table's field
    const QString shortFolder = QString::fromStdString(pictures.str());
    const QString good = shortFolder + u"/portada.png"_s;
    ASSERT_TRUE(cover.save(good));
    const QString broken = shortFolder + u"/rota.png"_s;
    // A file named as a picture whose content is plain text.
    ASSERT_TRUE(testsupport::writeFile(broken, "not a picture"));

    struct Case {
        const char* name;
        QString path;
        bool ask;
        int pictures;
    };
    // Only a readable cover that was asked for adds a picture; every other case prints the card
    // without one.
    const Case cases[] = {
        { "a cover, asked for", good, true, 1 },
        { "a cover, not asked for", good, false, 0 },
        { "a file that is no picture", broken, true, 0 },
        { "a file that is missing", shortFolder + u"/nada.png"_s, true, 0 },
        { "no picture path", QString(), true, 0 },
    };
    // Each case writes its own file, ficha1.pdf to ficha5.pdf, so an earlier PDF cannot pass a
    // later check.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        goToCode("L01");
        // The path, or an empty one, replaces L01's picture field before each run.
        ASSERT_TRUE(books().putText("LIIMAGEN", kit::toAnsi(c.path)).ok());
        auto informe = TInforme::New(booksReportColumns(), u"LI"_s, QStringList());
        informe->nDevice = TInforme::PdfFile;
        informe->cPdfFile = u"ficha%1.pdf"_s.arg(++n);
        printBooks(*informe, kind(11, [&c](BooksChoice& k) { k.cover = c.ask; }));
        ASSERT_TRUE(informe->pdfWritten);
        const QString text = runTool(u"pdftotext"_s, { u"-layout"_s, informe->pdfPath, u"-"_s });
        // The title and publisher are found in every case, so the card is printed whether or not
        // the picture is.
        EXPECT_TRUE(text.contains(u"Cien años de soledad"_s)) << text.toStdString();
        EXPECT_TRUE(text.contains(u"Sudamericana"_s));
        EXPECT_EQ(pictureCount(informe->pdfPath), c.pictures);
    }
}

TEST_F(BooksPrintTest, LoanReceiptOfABookWithACoverHasNoPicture)
{
    if (!haveTool(u"pdfimages"_s))
        GTEST_SKIP() << "poppler-utils are not installed";
    QImage cover(200, 200, QImage::Format_RGB32);
    cover.fill(Qt::red);
    const testsupport::ShortTempDir pictures; // a path that fits the table's field
    const QString good = QString::fromStdString((pictures / "portada.png").string());
    ASSERT_TRUE(cover.save(good));
    goToCode("L04");
    ASSERT_TRUE(books().putText("LIIMAGEN", kit::toAnsi(good)).ok());
    auto informe = TInforme::New(booksReportColumns(), u"LI"_s, QStringList());
    informe->nDevice = TInforme::PdfFile;
    informe->cPdfFile = u"recibo"_s;
    // The receipt is kind 12; the book's readable cover must not appear on it.
    printBooks(*informe, kind(12));
    ASSERT_TRUE(informe->pdfWritten);
    // ".pdf" is added to a name given without it.
    EXPECT_TRUE(informe->pdfPath.endsWith(u"/recibo.pdf"_s));
    EXPECT_EQ(pictureCount(informe->pdfPath), 0);
    // Pablo is the borrower of L04 in the known data.
    EXPECT_TRUE(runTool(u"pdftotext"_s, { informe->pdfPath, u"-"_s }).contains(u"Pablo"_s));
}

} // namespace
