// Spreadsheet export: the workbook is unzipped and its sheet read back.
#include "platform/kit/desktop.h"
#include "platform/kit/responder.h"
#include "platform/kit/xbrowse.h"
#include "platform/kit/xlsx.h"
#include "power_cut.h"
#include "qt_support.h"
#include "test_support.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kit;
using namespace Qt::Literals::StringLiterals;

namespace {

// A member of the .xlsx (a zip), through the unzip tool.
QString member(const QString& xlsx, const QString& name)
{
    QProcess unzip;
    unzip.start(u"unzip"_s, { u"-p"_s, xlsx, name });
    if (!unzip.waitForFinished(20000) || unzip.exitCode() != 0)
        return {};
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// The text of every cell of the sheet, row by row, as the spreadsheet holds it
// (inline strings, numbers as written).
QList<QStringList> sheetRows(const QString& xml)
{
    QList<QStringList> rows;
    static const QRegularExpression rowRe(u"<row [^>]*>(.*?)</row>"_s);
    static const QRegularExpression cellRe(u"<c r=\"([A-Z]+)\\d+\"[^>]*?(?:/>|>(.*?)</c>)"_s);
    static const QRegularExpression textRe(u"<t[^>]*>(.*?)</t>|<v>(.*?)</v>"_s);
    auto it = rowRe.globalMatch(xml);
    while (it.hasNext()) {
        const QString body = it.next().captured(1);
        QStringList cells;
        auto ct = cellRe.globalMatch(body);
        while (ct.hasNext()) {
            const auto c = ct.next();
            const int col = c.captured(1).at(0).unicode() - u'A';
            while (cells.size() < col)
                cells.append(QString());
            const auto t = textRe.match(c.captured(2));
            cells.append(t.hasMatch() ? (t.captured(1).isEmpty() ? t.captured(2) : t.captured(1)) : QString());
        }
        rows.append(cells);
    }
    return rows;
}

struct ExportFixture : ::testing::Test {
    testsupport::TempDir dir;
    TXBrowse grid;
    std::shared_ptr<ArrayRowSource> rows;

    void SetUp() override
    {
        const char16_t* headers[] = { u"Título", u"Año", u"Fch.Compra", u"Prestado", u"Ubicación" };
        for (int i = 0; i < 5; ++i) {
            XbColumn c;
            c.header = QString::fromUtf16(headers[i]);
            if (i == 3)
                c.bitmap = [] { return u"16_PRES_ON"_s; };
            else
                c.field = QString::number(i + 1);
            grid.addColumn(c);
        }
        rows = grid.setArray({
            { u"El árbol de la ciencia     "_s, 1911.0, QDate(2020, 5, 17), QVariant(), u"Salón"_s },
            { u"Cien años de soledad <1ª>"_s, 1967.0, QDate(), QVariant(), u"Niños & ñandúes"_s },
            { u"Ça ira — «Œuvres»"_s, 2001.0, QDate(1999, 12, 31), QVariant(), QString() },
        });
        grid.goToKey(2); // the export leaves the pointer where it was
    }

    QString path(const char* name) const { return QString::fromStdString((dir / name).string()); }
};

} // namespace

TEST_F(ExportFixture, VisibleColumnsAndEveryRowWithAccentsIntact)
{
    grid.swapVisual(1, 2); // Año, Título, ...
    grid.setColumnHidden(5, true); // Ubicación not exported
    const QString file = path("libros.xlsx");
    QString error;
    bool truncated = true;
    ASSERT_TRUE(exportGrid(grid, file, &error, &truncated)) << error.toStdString();
    EXPECT_FALSE(truncated);
    const QString xml = member(file, u"xl/worksheets/sheet1.xml"_s);
    ASSERT_FALSE(xml.isEmpty());
    const QList<QStringList> got = sheetRows(xml);
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got[0], (QStringList { u"Año"_s, u"Título"_s, u"Fch.Compra"_s, u"Prestado"_s }));
    // Text without its blank padding, numbers as numbers, XML escaped.
    EXPECT_EQ(got[1].value(0), u"1911"_s);
    EXPECT_EQ(got[1].value(1), u"El árbol de la ciencia"_s);
    EXPECT_EQ(got[2].value(1), u"Cien años de soledad &lt;1ª&gt;"_s);
    EXPECT_EQ(got[3].value(1), u"Ça ira — «Œuvres»"_s);
    // Dates are spreadsheet dates (days since 1899-12-30); an empty date is an empty cell.
    EXPECT_EQ(got[1].value(2), u"43968"_s);
    EXPECT_EQ(got[2].value(2), QString());
    EXPECT_FALSE(xml.contains(u"Salón"_s));
    EXPECT_FALSE(xml.contains(u"16_PRES_ON"_s));
    EXPECT_EQ(grid.source()->keyPosition(), 2);
}

TEST_F(ExportFixture, ToExcelOpensTheFileWithTheDesktopsHandler)
{
    ScriptedResponder responder;
    QList<QUrl> opened;
    const kit::UrlOpener previousOpener = kit::setUrlOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    EXPECT_TRUE(grid.ToExcel());
    kit::setUrlOpener(previousOpener);
    ASSERT_EQ(opened.size(), 1);
    const QString file = opened[0].toLocalFile();
    EXPECT_TRUE(file.endsWith(u".xlsx"_s));
    EXPECT_TRUE(member(file, u"xl/worksheets/sheet1.xml"_s).contains(u"Niños &amp; ñandúes"_s));
    EXPECT_TRUE(responder.texts().isEmpty());
    QFile::remove(file);
}

// The export of a large order froze the window under a wait cursor: it
// now runs under the progress dialog, whose bar follows the rows.
TEST_F(ExportFixture, ToExcelRunsUnderTheProgressDialog)
{
    struct DialogSpy : QObject {
        QStringList captions;
        QList<std::pair<int, int>> bars; // value and maximum when the dialog closed
        bool eventFilter(QObject* o, QEvent* e) override
        {
            auto* dlg = qobject_cast<QDialog*>(o);
            if (!dlg)
                return false;
            if (e->type() == QEvent::Show)
                if (auto* label = dlg->findChild<QLabel*>(u"id99"_s))
                    captions << label->text();
            if (e->type() == QEvent::Hide)
                if (auto* bar = dlg->findChild<QProgressBar*>(u"id101"_s))
                    bars.append({ bar->value(), bar->maximum() });
            return false;
        }
    } spy;
    qApp->installEventFilter(&spy);
    ScriptedResponder responder;
    QString opened;
    const kit::UrlOpener previousOpener = kit::setUrlOpener([&](const QUrl& url) {
        opened = url.toLocalFile();
        return true;
    });
    EXPECT_TRUE(grid.ToExcel());
    kit::setUrlOpener(previousOpener);
    qApp->removeEventFilter(&spy);
    EXPECT_EQ(spy.captions, QStringList { u"Enviando a Excel..."_s });
    ASSERT_EQ(spy.bars.size(), 1);
    EXPECT_EQ(spy.bars[0], std::make_pair(3, 3));
    EXPECT_EQ(sheetRows(member(opened, u"xl/worksheets/sheet1.xml"_s)).size(), 4);
    QFile::remove(opened);
}

// More rows than one batch crosses from the reading to the writing thread:
// all arrive, in order.
TEST_F(ExportFixture, ManyRowsArriveWholeAndInOrder)
{
    QList<QVariantList> many;
    for (int i = 1; i <= 2000; ++i)
        many.append({ u"Libro %1"_s.arg(i), double(i), QDate(2000, 1, 1).addDays(i), QVariant(), u"x"_s });
    grid.setArray(many);
    const QString file = path("muchos.xlsx");
    qint64 lastDone = 0, lastTotal = 0;
    ASSERT_TRUE(exportGrid(grid, file, nullptr, nullptr, [&](qint64 done, qint64 total) {
        EXPECT_GE(done, lastDone);
        lastDone = done;
        lastTotal = total;
    }));
    EXPECT_EQ(lastDone, 2000);
    EXPECT_EQ(lastTotal, 2000);
    const QList<QStringList> got = sheetRows(member(file, u"xl/worksheets/sheet1.xml"_s));
    ASSERT_EQ(got.size(), 2001);
    for (int i : { 1, 512, 513, 1024, 2000 }) {
        EXPECT_EQ(got[i].value(0), u"Libro %1"_s.arg(i));
        EXPECT_EQ(got[i].value(1), QString::number(i));
    }
}

TEST_F(ExportFixture, AFolderThatDoesNotExistIsNamedInSpanish)
{
    const QString file = path("no/such/folder/x.xlsx");
    QString error;
    EXPECT_FALSE(exportGrid(grid, file, &error));
    EXPECT_EQ(error,
        u"No se puede crear el fichero \"%1\": la carpeta \"%2\" no existe."_s.arg(
            QDir::toNativeSeparators(file), QDir::toNativeSeparators(path("no/such/folder"))));
    EXPECT_FALSE(QFileInfo::exists(file));
}

namespace {

// Writes a workbook of `rows` rows of text into `file`; whether close() said
// it was written, with its error.
bool writeBook(const QString& file, int rows, QString* error)
{
    XlsxWriter w(file, u"Hoja"_s);
    if (!w.isOpen()) {
        *error = w.error();
        return false;
    }
    w.setColumns({ { u"Título"_s, 30 }, { u"Número"_s, 10 } });
    for (int i = 1; i <= rows; ++i)
        w.addRow({ u"Libro número %1 de una colección bastante larga"_s.arg(i), double(i) });
    const bool closed = w.close();
    *error = w.error();
    return closed;
}

// Whatever the folder holds but `keep` (leftovers of a failed export).
QStringList othersIn(const std::filesystem::path& dir, const QString& keep = {})
{
    QStringList names = QDir(QString::fromStdString(dir.string())).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(keep);
    return names;
}

} // namespace

// Under a file-size limit the library's writes to its temporary file of
// rows fail (EFBIG) and it zipped the cut sheet as if whole: the export
// was told as saved over a sheet that ends in the middle of a row. It runs
// in a child process, the limit being the process's.
TEST(XlsxWriter, ACutWorkbookIsNeverToldAsWritten)
{
    testsupport::TempDir dir;
    const QString file = QString::fromStdString((dir / "cortado.xlsx").string());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit { 64 * 1024, 64 * 1024 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        QString error;
        const bool written = writeBook(file, 20000, &error);
        const bool told = error.startsWith(u"No se ha podido escribir el fichero \"%1\""_s.arg(file));
        ::_exit(written ? 1 : told ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: told as written; 2: not told in Spanish with the file";
    EXPECT_EQ(othersIn(dir.path()), QStringList());
}

// The workbook takes its name last: a rename that fails leaves the target
// as it was, nothing beside it, and is said.
TEST(XlsxWriter, AFailedFinalRenameIsToldAndLeavesNothing)
{
    testsupport::TempDir dir;
    const QString file = QString::fromStdString((dir / "libro.xlsx").string());
    ASSERT_TRUE(testsupport::writeFile(file, "anterior"));
    QString error;
    testsupport::PowerCut::start(dir.path(), 0);
    ASSERT_TRUE(writeBook(file, 10, &error)) << error.toStdString();
    const int last = testsupport::PowerCut::operations();
    testsupport::PowerCut::stop();

    ASSERT_TRUE(testsupport::writeFile(file, "anterior"));
    testsupport::PowerCut::failOne(dir.path(), last);
    EXPECT_FALSE(writeBook(file, 10, &error));
    EXPECT_TRUE(testsupport::PowerCut::cut());
    testsupport::PowerCut::stop();
    EXPECT_EQ(error,
        u"No se ha podido escribir el fichero \"%1\": el disco ha dado un error de lectura o escritura."_s.arg(
            QDir::toNativeSeparators(file)));
    EXPECT_EQ(testsupport::readFile(file), QByteArray("anterior"));
    EXPECT_EQ(othersIn(dir.path(), u"libro.xlsx"_s), QStringList());
}

TEST(XlsxWriter, ControlCharactersAndLongTextsNeverBreakTheWorkbook)
{
    testsupport::TempDir dir;
    const QString file = QString::fromStdString((dir / "raw.xlsx").string());
    {
        XlsxWriter w(file, u"Hoja: [1]"_s);
        ASSERT_TRUE(w.isOpen());
        w.setColumns({ { u"A"_s, 10 }, { u"B"_s, 10 } });
        ASSERT_TRUE(w.addRow({ QString(u"a\001b\037c"_s), QString(40000, u'x') }));
        ASSERT_TRUE(w.addRow({ true, 3.25 }));
        EXPECT_EQ(w.rowsWritten(), 3);
        ASSERT_TRUE(w.close()) << w.error().toStdString();
    }
    const QString xml = member(file, u"xl/worksheets/sheet1.xml"_s);
    EXPECT_TRUE(xml.contains(u">abc<"_s));
    EXPECT_TRUE(xml.contains(QString(32767, u'x')));
    EXPECT_FALSE(xml.contains(QString(32768, u'x')));
    EXPECT_TRUE(xml.contains(u"<v>3.25</v>"_s));
    EXPECT_TRUE(member(file, u"xl/workbook.xml"_s).contains(u"name=\"Hoja 1\""_s));
}

// Rows made ready in batches keep each value's kind, leave the columns asked
// for and text of blanks only empty, and take UTF-8 bytes as text.
TEST(XlsxWriter, PreparedRowsKeepEachValuesKind)
{
    testsupport::TempDir dir;
    const QString file = QString::fromStdString((dir / "rows.xlsx").string());
    XlsxRows rows;
    rows.append({ u"Año   "_s, 12.5, QDate(1900, 3, 1), true, u"oculto"_s }, { 4 });
    rows.append({ u"     "_s, 0.0, QDate(), false, QByteArray("ni\xc3\xb1o") });
    {
        XlsxWriter w(file, u"Hoja"_s);
        ASSERT_TRUE(w.isOpen());
        EXPECT_EQ(w.addRows(rows), 2);
        EXPECT_EQ(w.rowsWritten(), 2);
        ASSERT_TRUE(w.close()) << w.error().toStdString();
    }
    const QString xml = member(file, u"xl/worksheets/sheet1.xml"_s);
    const QList<QStringList> got = sheetRows(xml);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0], (QStringList { u"Año"_s, u"12.5"_s, u"61"_s, u"1"_s }));
    EXPECT_EQ(got[1], (QStringList { QString(), u"0"_s, QString(), u"0"_s, u"niño"_s }));
    EXPECT_TRUE(xml.contains(u"<c r=\"D1\" t=\"b\"><v>1</v></c>"_s));
    EXPECT_FALSE(xml.contains(u"oculto"_s));
    EXPECT_FALSE(xml.contains(u"r=\"A2\""_s)); // blanks only: no cell at all
    EXPECT_TRUE(xml.contains(u"<autoFilter ref=\"A1:E2\"/>"_s)); // as wide as the widest row
}

// The export's file name is taken by creating the file, so two exports in the
// same second never write into one file.
TEST(ExportPath, TwoExportsInOneSecondGetTwoFiles)
{
    const QString first = kit::newExportPath();
    const QString second = kit::newExportPath();
    EXPECT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(second));
    QFile::remove(first);
    QFile::remove(second);
}
