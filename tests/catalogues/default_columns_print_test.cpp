// A first use of any list's report: its default columns fit an A4 page in the
// orientation the report engine picks, so nobody is first asked about a
// report wider than the page.
#include "catalogues/canciones_print.h"
#include "catalogues/discos_print.h"
#include "catalogues/internet_print.h"
#include "catalogues/libros_print.h"
#include "catalogues/prestamos_print.h"
#include "catalogues/software_print.h"
#include "catalogues/videos_print.h"
#include "platform/kit/printer.h"
#include "platform/kit/responder.h"
#include "reference/listprint.h"
#include "reference/listwindows.h"
#include "reference/reflists.h"
#include "reports/environment.h"
#include "reports/informe.h"
#include "reports/recordsource.h"
#include "test_support.h"

#include <QPrinter>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct List {
    QString name;
    reports::ReportColumns columns;
};

std::vector<List> everyList()
{
    std::vector<List> lists = {
        { u"LI"_s, booksReportColumns() },
        { u"MU"_s, discsReportColumns() },
        { u"CN"_s, songsReportColumns() },
        { u"VI"_s, videosReportColumns() },
        { u"SO"_s, softwareReportColumns() },
        { u"IN"_s, internetReportColumns() },
        { u"NO"_s, loansReportColumns() },
    };
    for (const reference::ListWindow& w : reference::listWindows())
        lists.push_back({ w.list->reportKey, reference::reportColumns(w) });
    return lists;
}

TEST(DefaultListColumns, EveryListFitsAnA4PageWithoutAQuestion)
{
    testsupport::TempDir dir;
    reports::environment().cIniFile = QString::fromStdString(dir.str()) + u"/kestrova.ini"_s;
    // The virtual A4 page, whatever printers the machine has.
    const auto previous = kit::setPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    kit::ScriptedResponder boxes;
    const std::vector<List> lists = everyList();
    ASSERT_GT(lists.size(), 20u);
    for (const List& list : lists) {
        SCOPED_TRACE(list.name.toStdString());
        auto informe = reports::TInforme::New(list.columns, list.name, QStringList());
        EXPECT_LE(reports::shownWidth(informe->columns), reports::kDefaultListChars);
        EXPECT_TRUE(informe->aShow.value(0));
        QStringList fields = informe->aCampos;
        reports::MemorySource source(fields, { QVariantList(fields.size()) });
        informe->nDevice = reports::TInforme::Preview;
        informe->Report(source);
        ASSERT_TRUE(informe->oReport && informe->oReport->lCreated);
        reports::TReport& r = *informe->oReport;
        // As the engine lays a report out: portrait, else landscape.
        r.Stabilize();
        if (!r.lStable && r.lIsNarrow) {
            r.oDevice->setLandscape();
            r.nWidth = r.oDevice->nHorzRes();
            r.nHeight = r.oDevice->nVertRes();
            r.Stabilize();
        }
        EXPECT_TRUE(r.lStable);
        EXPECT_LE(r.nRptWidth, r.nWidth);
        EXPECT_EQ(boxes.texts(), QStringList());
        boxes.clear();
        informe->oReport.reset();
    }
    kit::setPrinterFactory(previous);
    reports::environment().cIniFile.clear();
}

// The last columns are hidden first, a totalled one only when hiding the
// others is not enough; those the caller hid stay hidden; the first stays.
TEST(DefaultListColumns, TheLastColumnsAreHiddenTotalsLast)
{
    reports::ReportColumns c;
    c.add(u"A"_s, u"A"_s, 60);
    c.add(u"B"_s, u"B"_s, 30, u"NO"_s, false, false);
    c.add(u"C"_s, u"C"_s, 40);
    c.add(u"T"_s, u"T"_s, 10, u"@E 999,999"_s, true);
    c.add(u"D"_s, u"D"_s, 20);
    c.add(u"E"_s, u"E"_s, 20);
    const auto fitted = reports::fitDefaultColumns(c, 130);
    EXPECT_EQ(fitted.aShow, (QList<bool> { true, false, true, true, false, false }));
    EXPECT_EQ(reports::shownWidth(fitted), 60 + 1 + 40 + 1 + 10);
    EXPECT_EQ(reports::fitDefaultColumns(c, 65).aShow, (QList<bool> { true, false, false, false, false, false }));
    EXPECT_EQ(reports::fitDefaultColumns(c, 500).aShow, c.aShow);
}

} // namespace
