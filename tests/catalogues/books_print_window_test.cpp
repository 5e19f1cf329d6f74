// Printing from the running program: the books window's "Imprimir" opens
// the report dialog, "&Previsualizar" builds the report into the preview,
// and the preview's "Generar PDF" writes the file, which pdftotext reads
// back. Driven with real clicks; the boxes are answered by the responder.
//
// With KESTROVA_KEEP_PDF set to a folder, the PDFs written are copied there
// (that is how the pictures under docs/ are made).
#include "books_app.h"
#include "catalogues/collections.h"
#include "catalogues/libros.h"
#include "collection/catalogue.h"
#include "datacmd/areas.h"
#include "datacmd/entries.h"
#include "datacmd/open.h"
#include "kgen/sampledata.h"
#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"
#include "platform/kit/dialog.h"
#include "platform/kit/ini.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/printer.h"
#include "platform/kit/responder.h"
#include "platform/kit/ribbonbar.h"
#include "platform/kit/xbrowse.h"
#include "qt_support.h"
#include "reports/preview.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "test_support.h"
#include "ui/tvitem.h"
#include "ui/tvmenu.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using catalogue::CatalogueWindow;
namespace fs = std::filesystem;

namespace {

class BooksPrintWindowTest : public bookstest::BooksAppTest {
protected:
    kit::PrinterFactory previousPrinter;

    BooksPrintWindowTest()
    {
        // No printer: the preview lays pages out on a virtual A4 sheet.
        previousPrinter = kit::setPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    }

    ~BooksPrintWindowTest() override
    {
        closeApp();
        kit::setPrinterFactory(previousPrinter);
    }

    void start(std::uint32_t books) { startOnBooks(books); }

    // Clicks "Imprimir", lets `choose` act on the report dialog, presses
    // "&Previsualizar", and in the preview presses "Generar PDF" and closes
    // it. Each step waits, without blocking, for its window to be up.
    // Returns the PDF written (empty when none).
    QString printThroughPreview(const std::function<void(kit::TDialog*)>& choose)
    {
        int step = 0;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (step == 0) {
                auto* dlg = qobject_cast<kit::TDialog*>(QApplication::activeModalWidget());
                if (!dlg || !dlg->isVisible() || dlg->resourceName().compare(u"INFORME"_s, Qt::CaseInsensitive) != 0)
                    return;
                step = 1;
                choose(dlg);
                QTest::mouseClick(dlg->control(101), Qt::LeftButton);
            } else if (step == 1) {
                reports::PreviewWindow* preview = reports::PreviewWindow::current();
                if (!preview || !preview->isVisible())
                    return;
                step = 2;
                preview->button(reports::PreviewWindow::Pdf)->trigger();
                preview->button(reports::PreviewWindow::Exit)->trigger();
                poll.stop();
            }
        });
        poll.start();
        clickItem(u"Imprimir"_s);
        testsupport::waitUntil([&] { return step == 2 && !reports::PreviewWindow::current(); }, 60000);
        poll.stop();
        EXPECT_EQ(step, 2);
        const QString pdf = app->cPdfPath + u"listado.pdf"_s;
        return QFile::exists(pdf) ? pdf : QString();
    }

    static QString pdfText(const QString& pdf)
    {
        QProcess p;
        p.start(u"pdftotext"_s, { u"-layout"_s, pdf, u"-"_s });
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    static void keep(const QString& pdf, const QString& name)
    {
        const QString to = qEnvironmentVariable("KESTROVA_KEEP_PDF");
        if (to.isEmpty() || pdf.isEmpty())
            return;
        QDir().mkpath(to);
        QFile::remove(to + u'/' + name);
        QFile::copy(pdf, to + u'/' + name);
    }
};

TEST_F(BooksPrintWindowTest, ImprimirMakesAListThatReachesThePdf)
{
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    start(60);
    // The PDF is not opened (no).
    boxes.pushAnswer(false);
    int booksShown = 0;
    const QString pdf = printThroughPreview([&](kit::TDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), u"Informes de libros"_s);
        auto count = books().keyCount();
        booksShown = count.ok() ? static_cast<int>(*count) : -1;
        dlg->activateWindow();
        QApplication::setActiveWindow(dlg);
        // Seven columns are kept, so the list fits a portrait page.
        auto* grid = dlg->findChild<kit::TXBrowse*>(u"columns"_s);
        ASSERT_NE(grid, nullptr);
        QWidget* hide = dlg->findChild<QWidget*>(u"INFORME2"_s)->findChild<QWidget*>(u"id204"_s);
        for (int row = 26; row >= 1; --row) {
            if (row == 1 || row == 2 || row == 4 || row == 5 || row == 7 || row == 8 || row == 9)
                continue;
            grid->goToKey(row);
            QTest::mouseClick(hide, Qt::LeftButton);
        }
        auto* page3 = dlg->findChild<QWidget*>(u"INFORME3"_s);
        for (auto [id, text] : { std::pair { u"id200"_s, u"Catálogo de libros"_s },
                 std::pair { u"id201"_s, u"Todos los libros, por título"_s } }) {
            auto* field = page3->findChild<QLineEdit*>(id);
            field->setFocus();
            testsupport::typeText(field, text);
        }
    });
    ASSERT_FALSE(pdf.isEmpty()) << boxes.texts().join(u" | "_s).toStdString();
    keep(pdf, u"books-list.pdf"_s);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(QRegularExpression(u"Total libros:\\s+%1\\b"_s.arg(booksShown)).match(text).hasMatch())
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"Código"_s));
    EXPECT_TRUE(text.contains(u"Catálogo de libros"_s));
    EXPECT_FALSE(text.contains(u"I.S.B.N."_s));
    EXPECT_FALSE(boxes.texts().join(u'\n').contains(u"El ancho del informe"_s));
    EXPECT_TRUE(text.contains(u"Kestrova 7.5"_s));
    // Every book of the window's order is in it, first to last.
    dbf::Table& t = books();
    ASSERT_TRUE(t.goTop().ok());
    qsizetype from = 0;
    int found = 0;
    while (!t.eof()) {
        const QString code = kit::fromAnsi(t.text("LICODIGO")).trimmed();
        const qsizetype at = text.indexOf(code, from);
        if (at >= 0) {
            ++found;
            from = at;
        }
        ASSERT_TRUE(t.skip(1).ok());
    }
    EXPECT_EQ(found, booksShown);
    EXPECT_TRUE(boxes.texts().join(u'\n').contains(u"El fichero PDF se ha generado correctamente."_s));
    EXPECT_EQ(app->nEdit, 0);
}

TEST_F(BooksPrintWindowTest, RecordCardWithCoverAndLoanReceiptFromTheDialog)
{
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    start(60);
    dbf::Table& t = books();
    // A cover for the first book of the window's order.
    QImage cover(360, 520, QImage::Format_RGB32);
    cover.fill(QColor(40, 70, 120));
    {
        QPainter p(&cover);
        p.fillRect(30, 30, 300, 460, QColor(230, 220, 190));
        p.setPen(QColor(40, 70, 120));
        QFont f(u"DejaVu Serif"_s, 28);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(30, 120, 300, 200), Qt::AlignCenter | Qt::TextWordWrap, u"Portada"_s);
    }
    const testsupport::ShortTempDir pictures; // a path that fits the table's field
    const QString coverFile = QString::fromStdString((pictures / "portada.png").string());
    ASSERT_TRUE(cover.save(coverFile));
    ASSERT_TRUE(t.goTop().ok());
    ASSERT_TRUE(t.putText("LIIMAGEN", kit::toAnsi(coverFile)).ok());
    ASSERT_TRUE(t.commit().ok());
    const QString title = kit::fromAnsi(t.text("LITITULO")).trimmed();
    window()->grid()->refresh();

    boxes.pushAnswer(false);
    QString card = printThroughPreview([](kit::TDialog* dlg) {
        auto* folderPage = dlg->findChild<QWidget*>(u"INFORME1LI"_s);
        ASSERT_NE(folderPage, nullptr);
        auto* kind = folderPage->findChild<QRadioButton*>(u"id117"_s);
        QTest::mouseClick(kind, Qt::LeftButton, {}, QPoint(4, kind->height() / 2));
        auto* withCover = folderPage->findChild<QCheckBox*>(u"id118"_s);
        ASSERT_TRUE(withCover->isEnabled());
        QTest::mouseClick(withCover, Qt::LeftButton, {}, QPoint(4, withCover->height() / 2));
        // The current book is not lent: its receipt cannot be chosen.
        EXPECT_FALSE(folderPage->findChild<QRadioButton*>(u"id119"_s)->isEnabled());
    });
    ASSERT_FALSE(card.isEmpty());
    keep(card, u"books-card.pdf"_s);
    QString text = pdfText(card);
    EXPECT_TRUE(text.contains(u"Ficha del libro"_s));
    EXPECT_TRUE(text.contains(title)) << text.toStdString();
    EXPECT_EQ(kit::PrivateProfile(ini).readString(u"Report"_s, u"LIRadio"_s, {}), u"11"_s);

    // A lent book becomes current; its receipt is kind 12.
    ASSERT_TRUE(t.selectOrder("PRESTADOS").ok());
    ASSERT_TRUE(t.goTop().ok());
    ASSERT_FALSE(t.eof()) << "the sample data lend some books";
    const std::uint32_t lent = t.recno();
    const QString borrower = kit::fromAnsi(t.text("LIPRESTAD")).trimmed();
    ASSERT_TRUE(t.selectOrder("TITULO").ok());
    ASSERT_TRUE(t.goTo(lent).ok());
    window()->grid()->refresh();
    QFile::remove(card);
    boxes.pushAnswer(false);
    const QString receipt = printThroughPreview([](kit::TDialog* dlg) {
        auto* kind = dlg->findChild<QWidget*>(u"INFORME1LI"_s)->findChild<QRadioButton*>(u"id119"_s);
        ASSERT_TRUE(kind->isEnabled());
        QTest::mouseClick(kind, Qt::LeftButton, {}, QPoint(4, kind->height() / 2));
    });
    ASSERT_FALSE(receipt.isEmpty());
    keep(receipt, u"books-receipt.pdf"_s);
    text = pdfText(receipt);
    EXPECT_TRUE(text.contains(u"Justificante de préstamo del libro"_s));
    EXPECT_TRUE(text.contains(borrower)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Firma del Prestatario:"_s));
    EXPECT_EQ(t.recno(), lent);
}

} // namespace
