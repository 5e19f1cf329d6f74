// Printing from the books window over a small data folder of five known
// books: each report kind's rows and order (read back from the text-file
// output), the record card with and without its cover (read back from the
// PDF with poppler's tools), the loan receipt, and the table's order and
// record after every kind.
#include "catalogues/libros.h"
#include "catalogues/libros_print.h"
#include "datacmd/areas.h"
#include "datacmd/open.h"
#include "kgen/sampledata.h"
#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"
#include "platform/kit/ini.h"
#include "platform/kit/printer.h"
#include "platform/kit/responder.h"
#include "qt_support.h"
#include "reports/environment.h"
#include "reports/informe.h"
#include "shell/common.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using reports::TInforme;
namespace fs = std::filesystem;

namespace {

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
const Book kBooks[] = {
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

// The text-file device writes code page 437; its upper half as far as the
// Spanish letters reach.
QString fromCp437(const QByteArray& bytes)
{
    static const QString high = u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº"_s;
    QString out;
    for (char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        out += c < 0x80 ? QChar(c) : c - 0x80 < high.size() ? high.at(c - 0x80) : QChar(u'?');
    }
    return out;
}

dbf::Date dbfDate(const QDate& d) { return d.isValid() ? dbf::Date { d.year(), d.month(), d.day() } : dbf::Date {}; }

class BooksPrintTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    fs::path data = dir / "datos";
    QString folder = QString::fromStdString(dir.str());
    QString ini = folder + u"/kestrova.ini"_s;
    QString pdfFolder = folder + u"/pdf"_s;
    kit::ScriptedResponder boxes;

    BooksPrintTest()
    {
        DB_SETUP();
        EXPECT_TRUE(kgen::writeSampleFolder(data, 10).ok());
        data::setDataFolder(data);
        reports::environment().cIniFile = ini;
        reports::environment().cPdfPath = pdfFolder;
        EXPECT_TRUE(DB_OPENALL());
        dbf::Table& t = books();
        EXPECT_TRUE(t.zap().ok());
        for (const Book& b : kBooks)
            append(b);
        EXPECT_TRUE(t.commit().ok());
        EXPECT_TRUE(data::workAreas().select("LI").ok());
        EXPECT_TRUE(t.selectOrder("CODIGO").ok());
        EXPECT_TRUE(t.goTop().ok());
    }

    ~BooksPrintTest() override
    {
        DBCLOSEALL();
        data::setDataFolder({});
        reports::environment().cIniFile.clear();
        reports::environment().cPdfPath.clear();
    }

    static dbf::Table& books() { return *data::workAreas().find("LI"); }

    static void append(const Book& b)
    {
        dbf::Table& t = books();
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
        ASSERT_TRUE(t.putDate("LIFCHADQ", dbfDate(b.bought)).ok());
        ASSERT_TRUE(t.putDate("LIFECHAPR", dbfDate(b.lentOn)).ok());
    }

    static void goToCode(const char* code)
    {
        dbf::Table& t = books();
        ASSERT_TRUE(t.goTop().ok());
        while (!t.eof() && kit::fromAnsi(t.text("LICODIGO")).trimmed() != QString::fromLatin1(code))
            ASSERT_TRUE(t.skip(1).ok());
        ASSERT_FALSE(t.eof()) << code;
    }

    std::unique_ptr<TInforme> textDialog(const QString& file)
    {
        auto informe = TInforme::New(booksReportColumns(), u"LI"_s, QStringList { u"DejaVu Sans Mono"_s });
        informe->nDevice = TInforme::TextFile;
        informe->cTextFile = file;
        for (auto& face : informe->acFont)
            face = u"DejaVu Sans Mono"_s;
        return informe;
    }

    // Runs a kind to a text file and gives the file's text.
    QString printText(const BooksChoice& choice, const QString& name = u"list.txt"_s)
    {
        const QString file = folder + u'/' + name;
        auto informe = textDialog(file);
        informe->nRadio = choice.kind;
        printBooks(*informe, choice);
        return fromCp437(testsupport::readFile(file));
    }

    // The book codes of a list, in the order printed.
    static QStringList codesOf(const QString& text)
    {
        QStringList codes;
        static const QRegularExpression code(u"^\\s*(L0\\d)\\b"_s, QRegularExpression::MultilineOption);
        for (auto it = code.globalMatch(text); it.hasNext();)
            codes << it.next().captured(1);
        return codes;
    }

    static bool haveTool(const QString& tool) { return !QStandardPaths::findExecutable(tool).isEmpty(); }
    static QString runTool(const QString& tool, const QStringList& args)
    {
        QProcess p;
        p.start(tool, args);
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // The number of pictures pdfimages finds in a PDF.
    static int pictureCount(const QString& pdf)
    {
        const QStringList lines = runTool(u"pdfimages"_s, { u"-list"_s, pdf }).split(u'\n', Qt::SkipEmptyParts);
        return std::max<int>(0, static_cast<int>(lines.size()) - 2); // two heading lines
    }
};

BooksChoice kind(int k, std::function<void(BooksChoice&)> set = {})
{
    BooksChoice c;
    c.kind = k;
    c.to = QDate::currentDate();
    if (set)
        set(c);
    return c;
}

TEST_F(BooksPrintTest, EachListKindPrintsItsBooksInItsOrderWithTheCount)
{
    struct Case {
        const char* name;
        BooksChoice choice;
        QStringList codes;
    };
    const Case cases[] = {
        { "all, in the code order the window has", kind(1), { u"L01"_s, u"L02"_s, u"L03"_s, u"L04"_s, u"L05"_s } },
        // "Novela" begins "Novela histórica": the scope holds both.
        { "subject", kind(2, [](BooksChoice& c) { c.subject = u"Novela"_s; }), { u"L01"_s, u"L04"_s, u"L02"_s } },
        { "owner", kind(3, [](BooksChoice& c) { c.owner = u"ana"_s; }), { u"L01"_s, u"L03"_s, u"L05"_s } },
        { "location", kind(4, [](BooksChoice& c) { c.location = u"Despacho  "_s; }), { u"L02"_s, u"L04"_s } },
        { "author", kind(5, [](BooksChoice& c) { c.author = u"Cela, C. J."_s; }), { u"L04"_s } },
        { "collection", kind(6, [](BooksChoice& c) { c.collection = u"Clásicos"_s; }), { u"L01"_s, u"L02"_s } },
        { "publisher", kind(7, [](BooksChoice& c) { c.publisher = u"Alfaguara"_s; }), { u"L03"_s } },
        { "year", kind(8, [](BooksChoice& c) { c.year = 1999; }), { u"L02"_s, u"L04"_s } },
        // An empty "desde": the books without a purchase date come first.
        { "bought up to a day", kind(9, [](BooksChoice& c) { c.to = QDate(2021, 6, 30); }),
            { u"L03"_s, u"L05"_s, u"L01"_s, u"L02"_s } },
        { "bought in a period",
            kind(9,
                [](BooksChoice& c) {
                    c.from = QDate(2020, 1, 1);
                    c.to = QDate(2021, 12, 31);
                }),
            { u"L01"_s, u"L02"_s } },
        { "lent, by loan date", kind(10), { u"L04"_s, u"L02"_s } },
        { "a subject nobody has", kind(2, [](BooksChoice& c) { c.subject = u"Teatro"_s; }), {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = printText(c.choice);
        EXPECT_EQ(codesOf(text), c.codes) << text.toStdString();
        const QRegularExpression total(
            u"Total libros:\\s+%1\\s*$"_s.arg(c.codes.size()), QRegularExpression::MultilineOption);
        EXPECT_TRUE(total.match(text).hasMatch()) << text.toStdString();
    }
}

TEST_F(BooksPrintTest, AListLeavesTheOrderTheRecordAndNoScope)
{
    dbf::Table& t = books();
    ASSERT_TRUE(t.selectOrder("TITULO").ok());
    goToCode("L04");
    const std::uint32_t recno = t.recno();
    EXPECT_EQ(codesOf(printText(kind(1))), (QStringList { u"L01"_s, u"L03"_s, u"L02"_s, u"L04"_s, u"L05"_s }));
    printText(kind(2, [](BooksChoice& c) { c.subject = u"Poesía"_s; }));
    EXPECT_EQ(t.orderNumber(), 2); // TITULO
    EXPECT_EQ(t.recno(), recno);
    auto count = t.keyCount();
    ASSERT_TRUE(count.ok());
    EXPECT_EQ(*count, 5u);
}

TEST_F(BooksPrintTest, ChoicesAreStoredUnderTheKeyAfterAReport)
{
    auto informe = textDialog(folder + u"/x.txt"_s);
    informe->nRadio = 8;
    informe->cTitulo1 = u"Mis libros"_s;
    informe->aShow[2] = false;
    printBooks(*informe, kind(8, [](BooksChoice& c) { c.year = 1999; }));
    kit::PrivateProfile settings(ini);
    EXPECT_EQ(settings.readString(u"Report"_s, u"LIRadio"_s, QString()), u"8"_s);
    EXPECT_EQ(settings.readString(u"Report"_s, u"LITitulo1"_s, QString()), u"Mis libros"_s);
    EXPECT_TRUE(
        settings.readString(u"Report"_s, u"LIReport"_s, QString()).contains(u"LITITORIG:Tít. Original:20:N:NO:N;"_s));
    EXPECT_EQ(settings.readString(u"Report"_s, u"LIPdfFile"_s, QString()), u"listado.pdf"_s);
}

TEST_F(BooksPrintTest, FieldBlocksReadAndWriteTheCurrentBook)
{
    goToCode("L02");
    const QStringList fields = { u"LITITULO"_s, u"liprecio"_s, u"LIFCHADQ"_s, u"LINADA"_s };
    dbf::Table& t = books();
    const FieldBlock title = BCAMPO(fields, 1, t);
    const FieldBlock price = BCAMPO(fields, 2, t);
    const FieldBlock bought = BCAMPO(fields, 3, t);
    EXPECT_EQ(title.get().toString().trimmed(), u"Episodios nacionales"_s);
    EXPECT_EQ(price.get().toDouble(), 20.0);
    EXPECT_EQ(bought.get().toDate(), QDate(2021, 6, 1));
    EXPECT_TRUE(price.set(21.5));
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
    informe->aWidth[price] = 4;
    printBooks(*informe, kind(1));
    const QString text = fromCp437(testsupport::readFile(folder + u"/narrow.txt"_s));
    // Every price ("12,50" and up) needs five characters or more: each shows
    // as asterisks, never cut to digits that would read as another amount.
    EXPECT_TRUE(QRegularExpression(u"L01\\s+\\*{4}"_s).match(text).hasMatch()) << text.toStdString();
    EXPECT_FALSE(text.contains(u"12,5"_s));
    EXPECT_FALSE(text.contains(u"2,50"_s));
}

TEST_F(BooksPrintTest, WithNoPrinterNothingIsPrintedAndTheChoicesAreStillStored)
{
    const kit::PrinterFactory previous = kit::setPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    auto informe = TInforme::New(booksReportColumns(), u"LI"_s, QStringList());
    informe->nDevice = TInforme::Printer;
    informe->nRadio = 3;
    printBooks(*informe, kind(3, [](BooksChoice& c) { c.owner = u"Ana"_s; }));
    kit::setPrinterFactory(previous);
    EXPECT_TRUE(boxes.texts().join(u'\n').contains(u"No hay ninguna impresora instalada."_s));
    EXPECT_EQ(kit::PrivateProfile(ini).readString(u"Report"_s, u"LIRadio"_s, QString()), u"3"_s);
    EXPECT_EQ(books().orderNumber(), 1); // CODIGO, as before
}

TEST_F(BooksPrintTest, LoanReceiptLaysOutTheBookAndTheLoan)
{
    goToCode("L02");
    const QString text = printText(kind(12), u"receipt.txt"_s);
    for (const QString& line : { u"Justificante de préstamo del libro"_s, u"Episodios nacionales"_s,
             u"Este libro ha sido objeto del siguiente préstamo:"_s, u"Firma del Prestatario:"_s })
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    const QRegularExpression borrower(u"Prestatario:\\s+Marta"_s);
    EXPECT_TRUE(borrower.match(text).hasMatch()) << text.toStdString();
    const QRegularExpression lent(u"Fecha de Préstamo:\\s+01.03.2024"_s);
    EXPECT_TRUE(lent.match(text).hasMatch()) << text.toStdString();
    // The receipt's titles are its own: the lists' titles are kept.
    kit::PrivateProfile settings(ini);
    EXPECT_EQ(settings.readString(u"Report"_s, u"LITitulo2"_s, u"<none>"_s), QString());
    EXPECT_EQ(kit::fromAnsi(books().text("LICODIGO")).trimmed(), u"L02"_s);
}

TEST_F(BooksPrintTest, RecordCardBreaksALongCommentIntoLinesOfNinety)
{
    goToCode("L03");
    QString memo;
    for (int i = 0; i < 200; ++i)
        memo += QChar(u'a' + i % 26);
    ASSERT_TRUE(books().putMemo("LIOBSERV", kit::toAnsi(memo)).ok());
    const QString text = printText(kind(11), u"card.txt"_s);
    EXPECT_TRUE(text.contains(u"Ficha del libro"_s));
    EXPECT_TRUE(QRegularExpression(u"Código:\\s+L03\\s+Título:\\s+Ensayo sobre la ceguera"_s).match(text).hasMatch())
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"Comentarios"_s));
    EXPECT_TRUE(text.contains(memo.mid(0, 90) + u'\n') || text.contains(memo.mid(0, 90) + u"\r\n"_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(memo.mid(90, 90)));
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
    const QString good = folder + u"/portada.png"_s;
    ASSERT_TRUE(cover.save(good));
    const QString broken = folder + u"/rota.png"_s;
    ASSERT_TRUE(testsupport::writeFile(broken, "not a picture"));

    struct Case {
        const char* name;
        QString path;
        bool ask;
        int pictures;
    };
    const Case cases[] = {
        { "a cover, asked for", good, true, 1 },
        { "a cover, not asked for", good, false, 0 },
        { "a file that is no picture", broken, true, 0 },
        { "a file that is missing", folder + u"/nada.png"_s, true, 0 },
        { "no picture path", QString(), true, 0 },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        goToCode("L01");
        ASSERT_TRUE(books().putText("LIIMAGEN", kit::toAnsi(c.path)).ok());
        auto informe = TInforme::New(booksReportColumns(), u"LI"_s, QStringList());
        informe->nDevice = TInforme::PdfFile;
        informe->cPdfFile = u"ficha%1.pdf"_s.arg(++n);
        printBooks(*informe, kind(11, [&c](BooksChoice& k) { k.cover = c.ask; }));
        ASSERT_TRUE(informe->pdfWritten);
        const QString text = runTool(u"pdftotext"_s, { u"-layout"_s, informe->pdfPath, u"-"_s });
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
    const QString good = folder + u"/portada.png"_s;
    ASSERT_TRUE(cover.save(good));
    goToCode("L04");
    ASSERT_TRUE(books().putText("LIIMAGEN", kit::toAnsi(good)).ok());
    auto informe = TInforme::New(booksReportColumns(), u"LI"_s, QStringList());
    informe->nDevice = TInforme::PdfFile;
    informe->cPdfFile = u"recibo"_s;
    printBooks(*informe, kind(12));
    ASSERT_TRUE(informe->pdfWritten);
    EXPECT_TRUE(informe->pdfPath.endsWith(u"/recibo.pdf"_s));
    EXPECT_EQ(pictureCount(informe->pdfPath), 0);
    EXPECT_TRUE(runTool(u"pdftotext"_s, { informe->pdfPath, u"-"_s }).contains(u"Pablo"_s));
}

} // namespace
