// The loan receipts of discs, videos and software as the loan book and the
// forms reach them, by name: the entry puts the current item's receipt in
// the preview, whose "Generar PDF" writes the file that pdftotext reads
// back; the item stays current.
#include "catalogue_print_support.h"
#include "catalogues/printentries.h"
#include "platform/kit/printer.h"
#include "preview_driver.h"
#include "reports/preview.h"
#include "shell/entrypoints.h"

#include <QAction>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

using namespace printtest;

namespace {

class ReceiptPreviewTest : public CataloguePrintTest {
protected:
    kit::PrinterFactory previousPrinter;

    ReceiptPreviewTest()
    {
        // No printer: the preview lays pages out on a virtual A4 sheet.
        previousPrinter = kit::setPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
        registerCataloguePrintEntries();
    }
    ~ReceiptPreviewTest() override { kit::setPrinterFactory(previousPrinter); }

    // Calls `entry`, and in the preview it opens presses "Generar PDF" and
    // closes it. Returns the text of the PDF written (empty when none).
    QString receiptText(const QString& entry)
    {
        const QString pdf = folder + u"/pdf/listado.pdf"_s;
        QFile::remove(pdf);
        boxes.pushAnswer(false); // the PDF is not opened
        const testsupport::OnPreviewShown driver([](reports::PreviewWindow* preview) {
            preview->button(reports::PreviewWindow::Pdf)->trigger();
            preview->button(reports::PreviewWindow::Exit)->trigger();
        });
        callEntry(entry);
        testsupport::waitUntil([&] { return driver.shown() && !reports::PreviewWindow::current(); }, 30000);
        if (!QFile::exists(pdf))
            return {};
        QProcess p;
        p.start(u"pdftotext"_s, { u"-layout"_s, pdf, u"-"_s });
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

TEST_F(ReceiptPreviewTest, EachReceiptEntryPreviewsTheCurrentItemsLoan)
{
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    zap("MU");
    zap("VI");
    zap("SO");
    append("MU", { { "MUCODIGO", u"D01"_s }, { "MUTITULO", u"Otro disco"_s } });
    append("MU",
        { { "MUCODIGO", u"D02"_s }, { "MUTITULO", u"Kind of Blue"_s }, { "MUPRESTAD", u"Marta"_s },
            { "MUFCHPRES", QDate(2024, 3, 1) } });
    append("VI",
        { { "VINUMERO", u"V01"_s }, { "VITITULO", u"Casablanca"_s }, { "VIPRESTAD", u"Pablo"_s },
            { "VIFCHPRES", QDate(2024, 1, 15) } });
    append("SO",
        { { "SOCODIGO", u"S01"_s }, { "SOTITULO", u"Civilization"_s }, { "SOPRESTAD", u"Luis"_s },
            { "SOFECHA", QDate(2023, 5, 2) } });
    struct Case {
        const char* alias;
        const char* codeField;
        const char16_t* code;
        QStringList texts;
    };
    const Case cases[] = {
        { "MU", "MUCODIGO", u"D02",
            { u"Justificante de préstamo del disco"_s, u"Kind of Blue"_s, u"Marta"_s,
                u"Este disco ha sido objeto del siguiente préstamo:"_s } },
        { "VI", "VINUMERO", u"V01",
            { u"Justificante de préstamo del video"_s, u"Casablanca"_s, u"Pablo"_s,
                u"Este video ha sido objeto del siguiente préstamo:"_s } },
        { "SO", "SOCODIGO", u"S01",
            { u"Justificante de préstamo de la aplicación"_s, u"Civilization"_s, u"Luis"_s,
                u"Este software ha sido objeto del siguiente préstamo:"_s } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alias);
        goToCode(c.alias, c.codeField, QString::fromUtf16(c.code));
        const std::uint32_t recno = table(c.alias).recno();
        const QString text = receiptText(QString::fromLatin1(c.alias) + u"IMPRIMIRJUSTIF"_s);
        ASSERT_FALSE(text.isEmpty()) << boxes.texts().join(u" | "_s).toStdString();
        for (const QString& line : c.texts)
            EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
        EXPECT_EQ(table(c.alias).recno(), recno);
    }
    EXPECT_FALSE(receiptText(u"MUIMPRIMIRJUSTIF"_s).contains(u"Otro disco"_s));
}

} // namespace
