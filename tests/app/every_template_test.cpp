// The templates no command of the ribbon or of a window's menu opens by
// itself (boxes, pickers, the forms and reports reached from inside other
// dialogs, the progress dialogs), each opened the way the program opens it
// over a sample folder and closed again: every control the code asks of it
// must be in the template, of the kind asked, and nothing may end in an
// unexpected error.
#include "app/modules.h"
#include "datacmd/integrity.h"
#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/printer.h"
#include "platform/kit/progress.h"
#include "program_fixture.h"
#include "qt_support.h"
#include "reference/listprint.h"
#include "reference/listwindows.h"
#include "reports/informe.h"
#include "reports/printrange.h"
#include "shell/entrypoints.h"
#include "shell/msgbox.h"
#include "template_lookups.h"
#include "ui/datepicker.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// While an opening runs, closes each modal dialog once it has been on screen
// for a turn of the event loop (so what it does on first showing has run).
// Progress dialogs close themselves when their work ends.
class Closer : public QObject {
public:
    Closer()
    {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, &Closer::tick);
        timer_.start();
    }

private:
    void tick()
    {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible() || qobject_cast<kit::ProgressDialog*>(dlg))
            return;
        for (const QPointer<QDialog>& seen : seen_)
            if (seen == dlg) {
                dlg->done(QDialog::Rejected);
                return;
            }
        seen_.emplace_back(dlg);
    }

    QTimer timer_;
    std::vector<QPointer<QDialog>> seen_;
};

class EveryTemplate : public testsupport::ProgramTest {
protected:
    EveryTemplate()
    {
        registerModules();
        callEntry(u"DB_SETUP"_s);
    }

public:
    // Prints a reference list straight to `device`, as the report dialog
    // does once its device is chosen.
    void printList(const QString& prefix, reports::TInforme::Device device)
    {
        const reference::ListWindow* w = reference::findListWindow(prefix, QString());
        ASSERT_NE(w, nullptr) << prefix.toStdString();
        auto informe = reports::TInforme::New(reference::reportColumns(*w), w->list->reportKey);
        informe->nDevice = device;
        informe->cPdfFile = u"lista.pdf"_s;
        reference::printList(*informe, *w);
    }
};

struct Opening {
    const char* templateName;
    std::function<void(EveryTemplate&)> open;
};

} // namespace

TEST_F(EveryTemplate, TheTemplatesOpenedFromInsideOthersHaveEveryControlTheCodeAsks)
{
    ASSERT_NO_FATAL_FAILURE(makeData(60));
    ASSERT_NO_FATAL_FAILURE(start());
    // The tables are open while a window is, as these dialogs need them.
    ASSERT_TRUE(callEntry(u"DB_OPENALL"_s, {}, false).toBool());
    testsupport::TempDir printed;
    const kit::PrinterFactory previousPrinter = kit::setPrinterFactory([&printed] {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(QString::fromStdString((printed / "impreso.pdf").string()));
        return p;
    });
    auto box = [](kit::MessageKind kind) {
        return [kind](EveryTemplate&) { (void)MessageBoxResponder().answer({ kind, u"Texto"_s, u"Título"_s }); };
    };
    const QVariant none;
    const Opening openings[] = {
        { "UT_INFO", box(kit::MessageKind::Info) },
        { "UT_YESNO", box(kit::MessageKind::YesNo) },
        { "m5yesnobig", box(kit::MessageKind::YesNoBig) },
        { "Ut_Calendario", [](EveryTemplate&) { (void)ui::SELECFECHA(QDate(2024, 3, 1), nullptr); } },
        // The re-index's integrity pass asks for the code of a lent item
        // that has none.
        { "UT_PEDIRCODIGO", [](EveryTemplate&) { (void)askItemCode(u'L', u"Título"_s); } },
        // The pickers of a form's reference fields and of a disc's songs.
        { "DLG_TABLA_AUX",
            [none](EveryTemplate&) {
                (void)callEntry(u"IDTABAUX"_s, { QString(), none });
            } },
        { "DLG_TABLA_AUX", [](EveryTemplate&) { (void)callEntry(u"CNTABAUX"_s, { QString() }); } },
        // The forms those pickers' "Nuevo" opens, and the disc form's track.
        { "ID_FORM",
            [none](EveryTemplate&) {
                (void)callEntry(u"IDFORM"_s, { none, u"add"_s });
            } },
        { "CA_FORM",
            [none](EveryTemplate&) {
                (void)callEntry(u"CAFORM"_s, { none, u"add"_s, u"O"_s });
            } },
        { "CD_FORM",
            [none](EveryTemplate&) {
                (void)callEntry(u"MUCDFORM"_s, { none, u"CD0001"_s, u"Título"_s, u"Intérprete"_s, u"add"_s });
            } },
        // A list's search results.
        { "MA_ENCONTRADOS",
            [](EveryTemplate&) {
                const QVariantList row { u"Español"_s, 1 };
                (void)callEntry(u"IDENCONTRADOS"_s, { QVariantList { QVariant(row) } });
            } },
        // The report dialog of the lists of languages and leisure categories.
        { "INFORME1ID", [none](EveryTemplate&) { (void)callEntry(u"IDIMPRIMIR"_s, { none }); } },
        { "INFORME1CA",
            [none](EveryTemplate&) {
                (void)callEntry(u"CAIMPRIMIR"_s, { none, u"O"_s });
            } },
        // A report run to a PDF file and to the printer; the preview's range.
        { "RPT_PREV_PROC_ES", [](EveryTemplate& t) { t.printList(u"ID"_s, reports::TInforme::PdfFile); } },
        { "RPT_PRIN_PROC_ES", [](EveryTemplate& t) { t.printList(u"ID"_s, reports::TInforme::Printer); } },
        { "RPT_PRINT_ES",
            [](EveryTemplate&) {
                reports::PrintRangeDialog range(3);
                (void)range.activate();
            } },
        // Alone, the integrity pass shows a progress dialog of its own. It
        // opens the tables itself, closed as the re-index leaves them, and
        // closes them when it ends, so it comes last.
        { "UT_INTEGRIDAD_ES",
            [](EveryTemplate&) {
                callEntry(u"DBCLOSEALL"_s);
                (void)callEntry(u"UT_INTEGRIDAD"_s, {}, false);
            } },
    };
    QStringList covered;
    for (const Opening& o : openings) {
        const QString name = QString::fromLatin1(o.templateName);
        SCOPED_TRACE(o.templateName);
        const qsizetype boxesBefore = boxes.texts().size();
        const int loadsBefore = kit::TEST_templateLoads(name);
        {
            Closer closer;
            o.open(*this);
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_GT(kit::TEST_templateLoads(name), loadsBefore) << "the template was not opened";
        covered << name.toLower();
        EXPECT_TRUE(testsupport::askedOf(kit::TEST_controlLookups(), name)) << "no control was asked of it";
        const QStringList said = boxes.texts().mid(boxesBefore);
        for (const QString& text : said)
            EXPECT_FALSE(text.contains(u"error inesperado"_s)) << text.toStdString();
    }
    kit::setPrinterFactory(previousPrinter);
    covered.removeDuplicates();
    covered.sort();
    EXPECT_EQ(covered, testsupport::templatesOpenedFromInside()) << "the list the sweep of every command relies on";
    const QStringList failures = testsupport::lookupFailures(kit::TEST_controlLookups());
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u"\n"_s).toStdString();
}
