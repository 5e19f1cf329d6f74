// PDF output: the recorded report replayed into a PDF and read back with
// poppler's tools, the target path rules, and the preview's PDF command with
// its question, refusals and failures.
#include "platform/kit/desktop.h"
#include "report_fixture.h"

#include "platform/kit/responder.h"
#include "reports/environment.h"
#include "reports/pdf.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRawFont>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace reports;
using namespace reportstest;
using namespace Qt::StringLiterals;

namespace {

// Columns of the book list: the code, the title, and a price with an edit picture. bookList copies
// these and may add more after them.
const std::vector<Col> kCols = {
    { u"CODIGO"_s, u"Código"_s, 10 },
    { u"TITULO"_s, u"Título"_s, 20 },
    { u"PRECIO"_s, u"Precio"_s, 10, u"@E 999,999.99"_s, true },
};

// Builds a path inside the temporary folder. With an empty name it gives the folder itself, which
// the tests use to list or load what a tool wrote there.
QString path(const testsupport::TempDir& dir, const char* name)
{
    return QString::fromStdString((dir / name).string());
}

// Records a list of `rows` numbered books onto a device and returns the device. Each extra column
// adds ten more width, so enough of them make the report too wide for a portrait page.
std::shared_ptr<kit::TPrinter> bookList(int rows, int columns = 0)
{
    static std::vector<std::unique_ptr<MemorySource>> keep; // sources outlive their reports' devices
    std::vector<Col> cols = kCols;
    for (int i = 0; i < columns; ++i)
        cols.push_back({ u"TITULO"_s, u"Extra"_s, 10 });
    // Each call appends its own source, and none is released before the program ends, so every
    // device returned here can still reach its rows.
    keep.push_back(std::make_unique<MemorySource>(numberedBooks(rows)));
    auto r = buildList(*keep.back(), cols);
    return runToDevice(*r);
}

// Marks the test skipped unless pdfinfo, pdftotext and pdftoppm are all found. Every test below
// that reads a PDF back calls this first.
void requirePoppler()
{
    if (!haveTool(u"pdfinfo"_s) || !haveTool(u"pdftotext"_s) || !haveTool(u"pdftoppm"_s))
        GTEST_SKIP() << "poppler-utils are not installed";
}

// An opener that records instead of starting a viewer.
struct OpenRecorder {
    // Local file path of every URL the code under test asked to open, in the order asked.
    QStringList opened;
    OpenRecorder()
    {
        // Swaps in a recording opener and keeps the one it replaces. Answering true lets the
        // caller treat the open as done.
        previous_ = kit::setUrlOpener([this](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        });
    }
    // Puts the earlier opener back, so later tests see the usual one again.
    ~OpenRecorder() { kit::setUrlOpener(previous_); }
    kit::UrlOpener previous_;
};

} // namespace

TEST(PdfOutput, EveryReportPageBecomesAPdfPageWithItsTextInOrder)
{
    requirePoppler();
    auto dev = bookList(150);
    ASSERT_TRUE(dev);
    // At least three pages, so page order and each page's footer are really exercised.
    ASSERT_GE(dev->pageCount(), 3);
    testsupport::TempDir dir;
    const QString file = path(dir, "listado.pdf");
    QString error;
    ASSERT_TRUE(writePdf(*dev, file, &error)) << error.toStdString();

    const QString info = runTool(u"pdfinfo"_s, { file });
    // pdfinfo's Pages line must show exactly the device's page count.
    EXPECT_TRUE(info.contains(QRegularExpression(u"Pages:\\s+%1\n"_s.arg(dev->pageCount())))) << info.toStdString();
    // A4 in points is 595 by about 842. Both 841 and 842, with any fraction, pass, and the paper
    // must be named A4.
    EXPECT_TRUE(info.contains(QRegularExpression(u"Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"_s)))
        << info.toStdString();
    // The PDF's document title is the report's title line.
    EXPECT_TRUE(info.contains(u"Title:           Kestrova 7.5"_s));

    // Vector text: every code comes back, in page order, with the titles,
    // the footer of each page and the closing line.
    const QString text = runTool(u"pdftotext"_s, { u"-layout"_s, file, u"-"_s });
    int from = 0;
    for (int i = 1; i <= 150; ++i) {
        // A code is the record number padded to ten digits: record 7 gives 0000000007. Each search
        // starts at the previous hit, so every code must come after the one before it.
        const qsizetype at = text.indexOf(u"%1"_s.arg(i, 10, 10, QLatin1Char('0')), from);
        ASSERT_GE(at, 0) << "record " << i;
        from = static_cast<int>(at);
    }
    // pdftotext ends each page with a form feed. SkipEmptyParts drops the empty piece after the
    // last one, so the pieces count the pages.
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), dev->pageCount());
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(testing::Message() << "page " << p + 1);
        const QString& page = pages[p];
        // On each page the title line comes first, then the report heading, then the column
        // headings.
        EXPECT_LT(page.indexOf(u"Kestrova 7.5"_s), page.indexOf(u"Listado de prueba"_s));
        EXPECT_LT(page.indexOf(u"Listado de prueba"_s), page.indexOf(u"Código"_s));
        EXPECT_TRUE(page.contains(QRegularExpression(u"Código\\s+Título\\s+Precio"_s)));
        // The footer, with the fixed date and this page's number, is the last text of the page.
        EXPECT_TRUE(page.contains(QRegularExpression(u"Fecha: 01/02/2024\\s+Página\\.:\\s+%1\\s*$"_s.arg(p + 1))));
    }
    // Only the last page carries the closing count and the price total.
    EXPECT_TRUE(pages.last().contains(QRegularExpression(u"Total libros:\\s+150"_s)));
    EXPECT_TRUE(pages.last().contains(u"16.987,50"_s));

    const QString fonts = runTool(u"pdffonts"_s, { file });
    // Empty output means pdffonts is missing or gave nothing, and then the font check is skipped.
    // Otherwise the expected sans font must be listed, with at least one yes flag in pdffonts'
    // table.
    if (!fonts.isEmpty()) {
        EXPECT_TRUE(fonts.contains(u"DejaVuSans"_s) && fonts.contains(u" yes "_s)) << fonts.toStdString();
    }
}

TEST(PdfOutput, LandscapeReportsGiveLandscapePages)
{
    requirePoppler();
    auto dev = bookList(5, 4); // four more columns: too wide for portrait
    ASSERT_TRUE(dev);
    // The four extra columns make the device report orientation 2. The PDF page must then be wider
    // than it is tall, the A4 sides swapped.
    ASSERT_EQ(dev->orientation(), 2);
    testsupport::TempDir dir;
    const QString file = path(dir, "ancho.pdf");
    ASSERT_TRUE(writePdf(*dev, file));
    const QString info = runTool(u"pdfinfo"_s, { file });
    EXPECT_TRUE(info.contains(QRegularExpression(u"Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts"_s)))
        << info.toStdString();
}

TEST(PdfOutput, RenderedPageIsAWhiteSheetWithTextInsideTheMargins)
{
    requirePoppler();
    auto dev = bookList(150);
    testsupport::TempDir dir;
    const QString file = path(dir, "listado.pdf");
    ASSERT_TRUE(writePdf(*dev, file));
    bool ok = false;
    // Renders only page 1 at 50 dpi as PNG under the `page` prefix. pdftoppm adds the page number
    // to that prefix, so the file is found by pattern below.
    runTool(
        u"pdftoppm"_s, { u"-r"_s, u"50"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-png"_s, file, path(dir, "page") }, &ok);
    ASSERT_TRUE(ok);
    QImage img;
    // Loads each matching file in turn. With a single page rendered, only one file matches.
    for (const QString& name : QDir(path(dir, "")).entryList({ u"page*.png"_s }))
        img.load(path(dir, "") + u'/' + name);
    ASSERT_FALSE(img.isNull());
    EXPECT_NEAR(img.width(), 413, 2); // A4 at 50 dpi
    EXPECT_NEAR(img.height(), 585, 2);
    long dark = 0;
    long darkInMargin = 0;
    const int margin = 50 / 6; // the part of the sheet a printer cannot reach
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            // A gray level above 160 counts as paper; anything darker counts as ink.
            if (qGray(img.pixel(x, y)) > 160)
                continue;
            ++dark;
            // With margin 8 on a 413-pixel-wide sheet, ink at x below 7 or above 405, or the same
            // in y, counts as being in the margin.
            if (x < margin - 1 || y < margin - 1 || x > img.width() - margin || y > img.height() - margin)
                ++darkInMargin;
        }
    }
    // Share of ink over the whole sheet. Text and rules must be there, but most of the sheet must
    // stay paper.
    const double share = double(dark) / (img.width() * img.height());
    EXPECT_GT(share, 0.01) << "the page holds text and rules";
    EXPECT_LT(share, 0.25) << "the page is mostly white paper";
    EXPECT_EQ(darkInMargin, 0);
}

TEST(PdfOutput, TargetJoinsFolderAndNameWithOneSeparator)
{
    struct Case {
        QString folder;
        QString name;
        QString target;
    };
    // The cases show the rules. Trailing separators on the folder are dropped, and backslashes
    // become slashes. Trailing blanks on the name are trimmed. An empty or blank name, a name
    // holding a separator or a parent step, or an empty folder gives an empty target.
    const Case cases[] = {
        { u"/datos/pdf"_s, u"listado.pdf"_s, u"/datos/pdf/listado.pdf"_s },
        { u"/datos/pdf/"_s, u"listado.pdf"_s, u"/datos/pdf/listado.pdf"_s },
        { u"C:\\datos\\pdf\\"_s, u"a.pdf"_s, u"C:/datos/pdf/a.pdf"_s },
        { u"/datos/pdf"_s, u"listado.pdf    "_s, u"/datos/pdf/listado.pdf"_s },
        { u"/"_s, u"a.pdf"_s, u"/a.pdf"_s },
        { u"/datos/pdf"_s, QString(), QString() },
        { u"/datos/pdf"_s, u"    "_s, QString() },
        { u"/datos/pdf"_s, u".."_s, QString() },
        { u"/datos/pdf"_s, u"../fuera.pdf"_s, QString() },
        { u"/datos/pdf"_s, u"sub/a.pdf"_s, QString() },
        { u"/datos/pdf"_s, u"sub\\a.pdf"_s, QString() },
        { QString(), u"a.pdf"_s, QString() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(pdfTarget(c.folder, c.name), c.target) << c.folder.toStdString() << " + " << c.name.toStdString();
}

TEST(PdfCommand, SuccessAsksAndOpensOnlyWhenAccepted)
{
    auto dev = bookList(3);
    testsupport::TempDir dir;
    environment().cPdfPath = path(dir, "pdf"); // created on demand
    // Runs twice, answering yes and then no. The second pass overwrites the file the first one
    // wrote.
    for (bool yes : { true, false }) {
        SCOPED_TRACE(yes ? "yes" : "no");
        // The responder and the opener live for one pass only, so each pass counts its own
        // question and its own openings.
        kit::ScriptedResponder responder;
        responder.pushAnswer(yes);
        OpenRecorder opener;
        // The name's trailing blanks are trimmed before it is joined to the folder, which the
        // command creates.
        EXPECT_TRUE(SAVEASPDF(u"listado.pdf  "_s, *dev));
        const QString target = path(dir, "pdf") + u"/listado.pdf"_s;
        EXPECT_TRUE(QFile::exists(target));
        // Exactly one yes/no question, and its answer alone decides whether the file is opened.
        ASSERT_EQ(responder.requests().size(), 1u);
        EXPECT_EQ(responder.requests()[0].kind, kit::MessageKind::YesNo);
        EXPECT_EQ(responder.requests()[0].text,
            u"El fichero PDF se ha generado correctamente.\n¿ Desea visualizarlo ahora ?"_s);
        EXPECT_EQ(opener.opened, yes ? QStringList { target } : QStringList {});
        // Written through a temporary file that is gone once renamed.
        EXPECT_EQ(QDir(path(dir, "pdf")).entryList(QDir::Files), QStringList { u"listado.pdf"_s });
    }
}

TEST(PdfCommand, RefusedNamesAndFailedWritesSaySoAndLeaveOldFilesAlone)
{
    testsupport::TempDir dir;
    // The PDF folder is the temporary folder itself, which already holds an older listado.pdf to
    // be protected.
    environment().cPdfPath = path(dir, "");
    const QString old = path(dir, "listado.pdf");
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older report");
    }
    auto dev = bookList(3);
    struct Case {
        QString name;
        bool emptyDevice;
        QString message;
    };
    // Two names that pdfTarget refuses, and one write that fails on an empty device. Each must end
    // in exactly one stop message and return false.
    const Case cases[] = {
        { u"../listado.pdf"_s, false, u"El nombre del fichero PDF no es válido."_s },
        { u"   "_s, false, u"El nombre del fichero PDF no es válido."_s },
        // A file of that name already exists, but this write fails: that is
        // a failure, not a success.
        { u"listado.pdf"_s, true, u"Error al crear el archivo."_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        kit::ScriptedResponder responder;
        OpenRecorder opener;
        // A virtual device with no pages recorded, used where the write must fail.
        auto empty = kit::TPrinter::virtualA4(kit::TPrinter::Output::Preview, u"vacío"_s);
        EXPECT_FALSE(SAVEASPDF(c.name, c.emptyDevice ? *empty : *dev));
        ASSERT_EQ(responder.requests().size(), 1u);
        EXPECT_EQ(responder.requests()[0].kind, kit::MessageKind::Stop);
        EXPECT_EQ(responder.requests()[0].text, c.message);
        EXPECT_TRUE(opener.opened.isEmpty());
    }
    // After all cases the old file keeps its content, no other file appeared, and nothing was
    // written into the parent folder.
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("older report"));
    EXPECT_EQ(QDir(path(dir, "")).entryList(QDir::Files), QStringList { u"listado.pdf"_s });
    EXPECT_FALSE(QFile::exists(path(dir, "..") + u"/listado.pdf"_s));
}

TEST(PdfOutput, AStoppedWriteLeavesTheEarlierFileAsItWas)
{
    testsupport::TempDir dir;
    const QString target = path(dir, "listado.pdf");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older report");
    }
    auto dev = bookList(150);
    ASSERT_GE(dev->pageCount(), 3);
    QList<int> told;
    // progress is told the pages written so far and the total before each page. Returning false
    // stops the write.
    PdfFeed feed;
    feed.progress = [&told](int written, int total) {
        told << written << total;
        // The trace reads 0, 1, 2. The third call returns false, so exactly three calls are made
        // and the write stops there.
        return written < 2;
    };
    QString error;
    // A stopped write fails with the error "cancelled".
    EXPECT_FALSE(writePdf(*dev, target, &error, feed));
    EXPECT_EQ(error, u"cancelled"_s);
    EXPECT_EQ(told, (QList<int> { 0, dev->pageCount(), 1, dev->pageCount(), 2, dev->pageCount() }));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("older report"));
    // The target keeps its old bytes and no temporary file is left beside it.
    EXPECT_EQ(QDir(path(dir, "")).entryList(QDir::Files), QStringList { u"listado.pdf"_s });
}

namespace {

// Page `number` of `file` rendered at 100 pixels per inch.
QImage renderPage(const testsupport::TempDir& dir, const QString& file, int number = 1)
{
    bool ok = false;
    const QString n = QString::number(number);
    // Renders only page `number` at 100 dpi under the `shot` prefix. The image stays null when
    // pdftoppm wrote nothing.
    runTool(u"pdftoppm"_s, { u"-r"_s, u"100"_s, u"-f"_s, n, u"-l"_s, n, u"-png"_s, file, path(dir, "shot") }, &ok);
    QImage img;
    for (const QString& name : QDir(path(dir, "")).entryList({ u"shot*.png"_s }))
        img.load(path(dir, "") + u'/' + name);
    return img;
}

// Dark pixels of `img` within `area` given in device pixels of a 600 dpi
// page (rendered at 100 dpi, the printable area a sixth of an inch in).
long darkIn(const QImage& img, const QRect& area)
{
    // Maps 600 dpi units to 100 dpi pixels: add the 100-unit printable offset, then divide by 6.
    // For example QRect(600, 600, 1200, 150) becomes x and y 116, width 201 and height 26.
    const QRect r((area.x() + 100) / 6, (area.y() + 100) / 6, area.width() / 6 + 1, area.height() / 6 + 1);
    long dark = 0;
    // Rows and columns past the image's edge are skipped. A gray level below 128 counts as dark.
    for (int y = r.top(); y <= r.bottom() && y < img.height(); ++y)
        for (int x = r.left(); x <= r.right() && x < img.width(); ++x)
            dark += qGray(img.pixel(x, y)) < 128;
    return dark;
}

} // namespace

TEST(PdfOutput, ALongListKeepsEveryPageInOrderToItsLastLine)
{
    requirePoppler();
    // 3000 rows give at least 40 pages, enough to check order far into the file.
    auto dev = bookList(3000);
    ASSERT_GE(dev->pageCount(), 40);
    testsupport::TempDir dir;
    const QString file = path(dir, "largo.pdf");
    ASSERT_TRUE(writePdf(*dev, file));
    const QString info = runTool(u"pdfinfo"_s, { file });
    EXPECT_TRUE(info.contains(QRegularExpression(u"Pages:\\s+%1\n"_s.arg(dev->pageCount())))) << info.toStdString();
    const QString last = QString::number(dev->pageCount());
    // Only the last page is read. It must hold the last code, the count written as 3.000, and its
    // own number in the footer.
    const QString text = runTool(u"pdftotext"_s, { u"-layout"_s, u"-f"_s, last, u"-l"_s, last, file, u"-"_s });
    EXPECT_TRUE(text.contains(u"0000003000"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(u"Total libros:\\s+3\\.000"_s))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(u"Página\\.:\\s+%1\\s*$"_s.arg(last)))) << text.toStdString();
    // Page 20 must carry its own number, which catches pages out of order in the middle of the
    // file.
    const QString middle = runTool(u"pdftotext"_s, { u"-layout"_s, u"-f"_s, u"20"_s, u"-l"_s, u"20"_s, file, u"-"_s });
    EXPECT_TRUE(middle.contains(QRegularExpression(u"Página\\.:\\s+20\\s*$"_s))) << middle.toStdString();
}

TEST(PdfOutput, DrawingAndTextsBeyondLatin1ComeOutAsDrawn)
{
    requirePoppler();
    // A virtual A4 device drawn by hand, so each kind of drawing can be found on the rendered
    // page.
    auto dev = kit::TPrinter::virtualA4(kit::TPrinter::Output::Preview, u"Dibujo"_s);
    const QFont sans = dev->deviceFont(QFont(u"Liberation Sans"_s, 12));
    dev->startPage();
    // say, box and line take the row before the column, as the checks below show. The mark said at
    // 1200, 600 is looked for at x 600, y 1200.
    dev->say(600, 600, u"Año 2024 — 5 € · Œuvre"_s, sans, QColor(0, 0, 0));
    // A letter the font lacks is drawn from the font the system falls
    // back on.
    dev->say(1200, 600, u"✓"_s, sans);
    // fillRect takes a QRect: x 600, y 1800, 600 wide and 300 high.
    dev->fillRect(QRect(600, 1800, 600, 300), QColor(0, 0, 0));
    // box(top, left, bottom, right) draws an outline with a 12-unit pen. Here it spans x 600 to
    // 1800 and y 2400 to 3000.
    dev->box(2400, 600, 3000, 1800, QPen(Qt::black, 12));
    // A horizontal line at row 3600, from column 600 to 2400.
    dev->line(3600, 600, 3600, 2400, QPen(Qt::black, 12));
    dev->setClip(QRect(600, 4200, 300, 300));
    dev->fillRect(QRect(600, 4200, 1200, 300), QColor(0, 0, 0)); // half of it clipped away
    dev->clearClip();
    // An 8 by 8 black picture, stretched over a 600-unit square.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::black);
    dev->image(QRect(600, 5400, 600, 600), picture);
    dev->endPage();
    testsupport::TempDir dir;
    const QString file = path(dir, "dibujo.pdf");
    ASSERT_TRUE(writePdf(*dev, file));

    const QString text = runTool(u"pdftotext"_s, { file, u"-"_s });
    // Every character, including those outside Latin-1, must come back as text.
    EXPECT_TRUE(text.contains(u"Año 2024 — 5 € · Œuvre"_s)) << text.toStdString();
    const QImage img = renderPage(dir, file);
    ASSERT_FALSE(img.isNull());
    EXPECT_GT(darkIn(img, QRect(600, 1200, 200, 200)), 5) << "the fallen-back letter";
    // Each check area is inset 20 units from its shape. Here the inset fill maps to 94 by 44
    // pixels, 4136 in all, and more than 3500 of them must be dark.
    EXPECT_GT(darkIn(img, QRect(620, 1820, 560, 260)), 3500) << "the filled rectangle";
    EXPECT_GT(darkIn(img, QRect(600, 2400, 1200, 600)), 150) << "the box's outline";
    // The box's inside, 100 units in from its outline, must stay nearly white.
    EXPECT_LT(darkIn(img, QRect(700, 2500, 1000, 400)), 10) << "the box is not filled";
    EXPECT_GT(darkIn(img, QRect(600, 3590, 1800, 20)), 150) << "the line";
    EXPECT_GT(darkIn(img, QRect(620, 4220, 260, 260)), 1500) << "the clipped fill inside its clip";
    // The part of the fill to the right of the clip's edge at 900 must not be drawn.
    EXPECT_LT(darkIn(img, QRect(960, 4220, 800, 260)), 10) << "nothing outside the clip";
    EXPECT_GT(darkIn(img, QRect(620, 5420, 560, 560)), 7000) << "the picture";
}

TEST(PdfOutput, AFontWithoutTrueTypeOutlinesStillGivesItsText)
{
    requirePoppler();
    auto dev = kit::TPrinter::virtualA4(kit::TPrinter::Output::Preview, u"Nimbus"_s);
    const QFont font = dev->deviceFont(QFont(u"Nimbus Sans"_s, 12));
    const QRawFont raw = QRawFont::fromFont(font);
    // An empty glyf table means the font's outlines are not TrueType. An invalid font, or one that
    // has a glyf table, leaves nothing to test, so the test is skipped.
    if (!raw.isValid() || !raw.fontTable("glyf").isEmpty())
        GTEST_SKIP() << "Nimbus Sans, in PostScript outlines, is not installed: " << raw.familyName().toStdString();
    dev->startPage();
    dev->say(600, 600, u"Listado en otra letra"_s, font);
    dev->endPage();
    testsupport::TempDir dir;
    const QString file = path(dir, "nimbus.pdf");
    ASSERT_TRUE(writePdf(*dev, file));
    EXPECT_TRUE(runTool(u"pdftotext"_s, { file, u"-"_s }).contains(u"Listado en otra letra"_s));
    // Beyond the text layer, the glyphs must also be painted on the page.
    EXPECT_GT(darkIn(renderPage(dir, file), QRect(600, 600, 1200, 150)), 100) << "the text is drawn";
}

TEST(PdfOutput, AnUnderlinedTextKeepsItsLine)
{
    requirePoppler();
    // Known before the file starts, and first used on a page laid out
    // while the file is written.
    for (const bool later : { false, true }) {
        SCOPED_TRACE(later ? "laid out while written" : "known at the start");
        auto dev = kit::TPrinter::virtualA4(kit::TPrinter::Output::Preview, u"Subrayado"_s);
        QFont font = dev->deviceFont(QFont(kFace, 12));
        font.setUnderline(true);
        // Lays out one page with the underlined word at the same place in both passes.
        const auto underlinedPage = [&] {
            dev->startPage();
            dev->say(600, 600, u"Subrayado"_s, font);
            dev->endPage();
        };
        // In the later pass only a plain page exists when the writing starts.
        if (later) {
            dev->startPage();
            dev->say(600, 600, u"Normal"_s, dev->deviceFont(QFont(kFace, 12)));
            dev->endPage();
        } else {
            underlinedPage();
        }
        PdfFeed feed;
        // more is called while the file is being written. In the later pass, once one page is
        // done, it lays out the underlined page. It returns false on every call.
        feed.more = [&] {
            if (later && dev->pagesDone() == 1)
                underlinedPage();
            return false;
        };
        testsupport::TempDir dir;
        const QString file = path(dir, "subrayado.pdf");
        ASSERT_TRUE(writePdf(*dev, file, nullptr, feed));
        // The underlined word is on page 2 in the later pass and on page 1 otherwise.
        const QString page = later ? u"2"_s : u"1"_s;
        EXPECT_TRUE(runTool(u"pdftotext"_s, { u"-f"_s, page, u"-l"_s, page, file, u"-"_s }).contains(u"Subrayado"_s));
        const QImage img = renderPage(dir, file, later ? 2 : 1);
        ASSERT_FALSE(img.isNull());
        // A row under the baseline dark along most of the text: the line.
        const int baseline = 600 + dev->textAscent(font);
        const int width = dev->textWidth(u"Subrayado"_s, font);
        // Scans every second 600 dpi row over 30 units below the baseline, about five rendered
        // rows, and keeps the highest dark count found in one row.
        long longest = 0;
        for (int y = baseline; y < baseline + 30; y += 2)
            longest = std::max(longest, darkIn(img, QRect(600, y, width, 1)));
        // Width in units divided by 6 gives pixels, and 80 percent of those must be dark. For
        // example, a width of 1200 needs more than 160 dark pixels in one row.
        EXPECT_GT(longest, width / 6 * 8 / 10);
    }
}
