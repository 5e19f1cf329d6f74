// The report engine on the recorded pages of a virtual A4 device: layout,
// orientation, pages, totals, closing line, groups, text files and the
// failures it must survive.
#include "report_fixture.h"

#include "platform/kit/progress.h"
#include "platform/kit/responder.h"
#include "reports/environment.h"
#include "reports/reportdefinition.h"
#include "test_support.h"

#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace reports;
using namespace reportstest;
using namespace Qt::StringLiterals;

namespace {

// Every suite runs with no system printer, whatever the machine has, so the
// pages always come from the virtual A4 device.
class NoPrinterEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // A factory that returns a null QPrinter stands for a machine with no printer. It is
        // registered before any test runs through the global environment below.
        kit::setPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    }
};
[[maybe_unused]] auto* const gNoPrinter = ::testing::AddGlobalTestEnvironment(new NoPrinterEnvironment);

// The widths sum to 40 characters. Only the price column has a picture and a total.
const std::vector<Col> kBookCols = {
    { QStringLiteral("CODIGO"), QStringLiteral("Código"), 10 },
    { QStringLiteral("TITULO"), QStringLiteral("Título"), 20 },
    { QStringLiteral("PRECIO"), QStringLiteral("Precio"), 10, QStringLiteral("@E 999,999.99"), true },
};

// Trims the picture's padding so the result matches the text recorded on the page, for example
// 16987.5 gives "16.987,50".
QString money(double v) { return kit::formatReportValue(v, QStringLiteral("@E 999,999.99")).trimmed(); }

// A source with `n` fields F1..Fn and one record.
MemorySource wideSource(int n)
{
    QStringList fields;
    QVariantList row;
    for (int i = 1; i <= n; ++i) {
        fields << QStringLiteral("F%1").arg(i);
        row << QStringLiteral("v%1").arg(i);
    }
    return MemorySource(fields, { row });
}

std::vector<Col> wideCols(int n)
{
    std::vector<Col> cols;
    // Each column is ten characters wide, so n columns and n - 1 gaps take 11n - 1 character
    // widths.
    for (int i = 1; i <= n; ++i)
        cols.push_back({ QStringLiteral("F%1").arg(i), QStringLiteral("Col%1").arg(i), 10 });
    return cols;
}

// Recognises the code cell of a body row from numberedBooks. No heading, total or footer text is
// ten characters long and starts with "00".
bool isCode(const QString& s) { return s.size() == 10 && s.startsWith(u"00"); }

} // namespace

// ------------------------------------------------------------------ layout

TEST(ReportLayout, ColumnsAreCentredAndValuesAlignedByKind)
{
    MemorySource src = numberedBooks(3);
    auto r = buildList(src, kBookCols);
    auto dev = runToDevice(*r);
    ASSERT_TRUE(dev);
    // The width of "B" in the column font is the unit for character widths and for the gap between
    // columns.
    const int b = dev->textWidth(QStringLiteral("B"), r->font(1));
    ASSERT_GT(b, 0);
    EXPECT_EQ(r->nSeparator, b);
    // Forty characters of columns plus two one-character gaps between the three columns.
    EXPECT_EQ(r->nRptWidth, 40 * b + 2 * b);
    const int margin = (r->nWidth - r->nRptWidth) / 2;
    EXPECT_EQ(r->nMargin, margin);
    // Column starts: the second is after 10 characters and a gap (11b), the third after 10 + 1 +
    // 20 + 1 = 32b.
    EXPECT_EQ(r->aCols, (std::vector<int> { margin, margin + 11 * b, margin + 32 * b }));

    // Titles and text values start at their column; numbers end at its
    // right edge; the report title is centred over the report.
    ASSERT_EQ(findTexts(*dev, 0, QStringLiteral("Código")).size(), 1u);
    EXPECT_EQ(findTexts(*dev, 0, QStringLiteral("Código"))[0].pos.x(), margin);
    EXPECT_EQ(findTexts(*dev, 0, QStringLiteral("Título 2"))[0].pos.x(), margin + 11 * b);
    const auto price = findTexts(*dev, 0, QStringLiteral("3,00"));
    ASSERT_EQ(price.size(), 1u);
    const int priceRight = static_cast<int>(price[0].pos.x()) + dev->textWidth(QStringLiteral("3,00"), r->font(1));
    // Numbers are right-aligned, so "3,00" ends at margin + 42b, the right edge of the report.
    EXPECT_EQ(priceRight, margin + 42 * b);
    const auto title = findTexts(*dev, 0, QStringLiteral("Listado de prueba"));
    ASSERT_EQ(title.size(), 1u);
    const int tw = dev->textWidth(title[0].text, dev->font(title[0].font));
    // The title is centred over the report's width, not the page's: its left edge is margin +
    // (nRptWidth - tw) / 2.
    EXPECT_EQ(static_cast<int>(title[0].pos.x()), margin + (r->nRptWidth - tw) / 2);
    EXPECT_TRUE(dev->font(title[0].font).bold()); // title line 2 in the title font
}

TEST(ReportLayout, OrientationFollowsTheWidth)
{
    // Ten-character columns with one gap: 5 fit a portrait A4 page in this
    // font, 8 need landscape, 12 are too wide for either.
    struct Case {
        int columns;
        int orientation;
        bool asked;
        bool answer;
        bool printed;
    };
    // Orientation 1 is portrait and 2 landscape. For 12 columns the user is asked, and only a yes
    // prints the report, cut at the right edge.
    const Case cases[] = {
        { 5, 1, false, false, true },
        { 8, 2, false, false, true },
        { 12, 2, true, true, true },
        { 12, 2, true, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " columns, answer " << c.answer);
        kit::ScriptedResponder responder;
        // The answer is queued before the report runs, because the question is asked during
        // Activate. An answer that is never asked for is simply left unused.
        responder.pushAnswer(c.answer);
        MemorySource src = wideSource(c.columns);
        auto r = buildList(src, wideCols(c.columns));
        auto dev = runToDevice(*r);
        EXPECT_EQ(r->oDevice->orientation(), c.orientation);
        ASSERT_EQ(responder.requests().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(responder.requests()[0].kind, kit::MessageKind::YesNo);
            EXPECT_EQ(responder.requests()[0].text,
                QStringLiteral("El ancho del informe es superior al de la página.\n\n"
                               "Para corregir el problema reduzca los anchos de las columnas utilizadas."));
            EXPECT_EQ(responder.requests()[0].title, QStringLiteral("Atención"));
        }
        if (!c.printed) {
            EXPECT_FALSE(dev) << "a declined report must not reach the preview";
            // A declined report records no page on its own device either.
            EXPECT_EQ(r->oDevice->pageCount(), 0);
            continue;
        }
        ASSERT_TRUE(dev);
        ASSERT_EQ(dev->pageCount(), 1);
        EXPECT_EQ(findTexts(*dev, 0, QStringLiteral("v1")).size(), 1u);
        if (c.asked) {
            // Cut at the right edge: the report starts at the left margin and
            // the columns that begin beyond the page are not printed.
            EXPECT_EQ(r->nMargin, r->nLeftMargin);
            EXPECT_TRUE(findTexts(*dev, 0, QStringLiteral("Col12")).empty());
            EXPECT_TRUE(findTexts(*dev, 0, QStringLiteral("v12")).empty());
        } else {
            EXPECT_EQ(findTexts(*dev, 0, QStringLiteral("Col%1").arg(c.columns)).size(), 1u);
        }
    }
}

// ------------------------------------------------------------------- pages

TEST(ReportPages, NoRecordsGiveOnePageWithEverythingButTheBody)
{
    MemorySource src = numberedBooks(0);
    auto r = buildList(src, kBookCols);
    auto dev = runToDevice(*r);
    ASSERT_TRUE(dev);
    ASSERT_EQ(dev->pageCount(), 1);
    // Checks the footer format itself once, then uses it in the expected page texts.
    EXPECT_EQ(footerText(1), QStringLiteral("Fecha: 01/02/2024   Página.:   1"));
    const QStringList texts = pageTexts(*dev, 0);
    // Drawing order: header, titles, column titles, closing line with count 0, grand total,
    // footer. Blank lines and the empty third header line leave no text.
    EXPECT_EQ(texts,
        (QStringList { QStringLiteral("Kestrova 7.5"), QStringLiteral("Listado de prueba"), QStringLiteral("Subtítulo"),
            QStringLiteral("Código"), QStringLiteral("Título"), QStringLiteral("Precio"),
            QStringLiteral("Total libros:       0"), QStringLiteral("0,00"),
            QStringLiteral("Fecha: 01/02/2024   Página.:   1") }));
    EXPECT_EQ(r->nCounter, 0);
}

TEST(ReportPages, BreaksKeepRoomForTotalsAndEveryPageCarriesItsRunningTotal)
{
    const int n = 150;
    MemorySource src = numberedBooks(n);
    auto r = buildList(src, kBookCols);
    auto dev = runToDevice(*r);
    ASSERT_TRUE(dev);
    // 150 records must spread over at least three pages, so the page-break and running-total
    // checks cover middle pages too.
    ASSERT_GE(dev->pageCount(), 3);
    EXPECT_EQ(r->nCounter, n);

    const int lineHeight = r->aDataHeight.at(0);
    int expected = 1;
    double running = 0;
    for (int p = 0; p < dev->pageCount(); ++p) {
        SCOPED_TRACE(testing::Message() << "page " << p + 1);
        const auto texts = dev->page(p)->texts();
        double lastBodyY = 0;
        for (const auto& t : texts) {
            if (!isCode(t.text))
                continue;
            EXPECT_EQ(t.text, QStringLiteral("%1").arg(expected, 10, 10, QLatin1Char('0')));
            // The bottom of each body line must stay above nBottomRow, which keeps room for the
            // page totals.
            EXPECT_LT(t.pos.y() + lineHeight, r->nBottomRow) << "a body line reached the totals";
            running += expected * 1.5;
            ++expected;
            lastBodyY = t.pos.y();
        }
        // The totals: a double rule under the last line, then the sum so far
        // in the price column.
        const auto totals = findTexts(*dev, p, money(running));
        ASSERT_FALSE(totals.empty()) << "running total " << money(running).toStdString();
        const double totalY = totals.back().pos.y();
        EXPECT_GT(totalY, lastBodyY);
        int rulesAbove = 0;
        for (const QLineF& l : pageRules(*dev, p))
            rulesAbove += (l.y1() > lastBodyY && l.y1() < totalY) ? 1 : 0;
        EXPECT_EQ(rulesAbove, 2 * 3) << "a double rule over each of the three columns";
        EXPECT_EQ(findTexts(*dev, p, footerText(p + 1)).size(), 1u);
    }
    EXPECT_EQ(expected, n + 1) << "every record printed once, in order";
    // 1.5 * (150 * 151 / 2) = 1.5 * 11325 = 16987.5.
    EXPECT_EQ(money(running), QStringLiteral("16.987,50"));

    // The closing line stands after the last record and before the totals.
    const int last = dev->pageCount() - 1;
    const auto closing = findTexts(*dev, last, QStringLiteral("Total libros:     150"));
    ASSERT_EQ(closing.size(), 1u);
    // The closing line comes from bEnd, and it must be drawn above the grand total.
    EXPECT_LT(closing[0].pos.y(), findTexts(*dev, last, QStringLiteral("16.987,50"))[0].pos.y());
}

TEST(ReportPages, ClosingLineStartsANewPageWhenTheLastIsFull)
{
    // Learn how many records fill a page, then print exactly that many.
    int perPage = 0;
    {
        // The probe is scoped so its report and device are released before the real run.
        MemorySource probe = numberedBooks(200);
        auto r = buildList(probe, kBookCols);
        auto dev = runToDevice(*r);
        for (const QString& t : pageTexts(*dev, 0))
            perPage += isCode(t) ? 1 : 0;
    }
    ASSERT_GT(perPage, 10);
    MemorySource src = numberedBooks(perPage);
    auto r = buildList(src, kBookCols);
    auto dev = runToDevice(*r);
    ASSERT_EQ(dev->pageCount(), 2);
    const QString closing
        = QStringLiteral("Total libros: ") + kit::formatReportValue(double(perPage), QStringLiteral("@E 999,999"));
    // With exactly one page of rows, the two closing lines no longer fit, so they open page 2,
    // whose footer says page 2.
    EXPECT_TRUE(findTexts(*dev, 0, closing).empty());
    EXPECT_EQ(findTexts(*dev, 1, closing).size(), 1u);
    EXPECT_EQ(findTexts(*dev, 1, footerText(2)).size(), 1u);
}

TEST(ReportPages, NoPageHoldsOnlyHeadingsAndTotals)
{
    // A list whose closing line lands on the last line of the page used to
    // break there at once, leaving the totals on a second page under a lone
    // heading. Every page must hold rows; the totals stand under the last.
    int perPage = 0;
    {
        MemorySource probe = numberedBooks(200);
        auto r = buildList(probe, kBookCols);
        auto dev = runToDevice(*r);
        for (const QString& t : pageTexts(*dev, 0))
            perPage += isCode(t) ? 1 : 0;
    }
    ASSERT_GT(perPage, 10);
    struct Case {
        int records;
        int pages;
    };
    // The closing line is a blank line and the count: two lines after the rows.
    const Case cases[]
        = { { perPage - 3, 1 }, { perPage - 2, 1 }, { perPage - 1, 2 }, { perPage, 2 }, { 2 * perPage - 2, 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.records << " records, " << perPage << " a page");
        MemorySource src = numberedBooks(c.records);
        auto r = buildList(src, kBookCols);
        auto dev = runToDevice(*r);
        ASSERT_TRUE(dev);
        const QString closing = QStringLiteral("Total libros: ")
            + kit::formatReportValue(double(c.records), QStringLiteral("@E 999,999"));
        EXPECT_EQ(dev->pageCount(), c.pages);
        for (int p = 0; p < dev->pageCount(); ++p) {
            const QStringList texts = pageTexts(*dev, p);
            const bool rows = std::any_of(texts.begin(), texts.end(), [](const QString& t) { return isCode(t); });
            // A page passes if it has a body row or the closing line.
            EXPECT_TRUE(rows || texts.contains(closing)) << "page " << p + 1 << " holds no rows";
        }
        const int last = dev->pageCount() - 1;
        EXPECT_EQ(findTexts(*dev, last, closing).size(), 1u);
        // The grand total of n records is 1.5 * n(n+1)/2, for example 10 records give 82.5.
        EXPECT_EQ(findTexts(*dev, last, money(1.5 * c.records * (c.records + 1) / 2)).size(), 1u)
            << "the grand total under the last rows";
        EXPECT_EQ(findTexts(*dev, last, footerText(last + 1)).size(), 1u);
    }
}

TEST(ReportPages, ProgressDialogCountsThePages)
{
    MemorySource src = numberedBooks(150);
    auto r = buildList(src, kBookCols);
    QStringList shown;
    QString caption;
    // bStartPage runs at every page start while the progress window is up. Label 101 holds the
    // current page number, and label 100 holds its caption.
    r->bStartPage = [&] {
        ASSERT_TRUE(r->oRptWnd);
        caption = r->oRptWnd->windowTitle();
        shown << r->oRptWnd->control<QLabel>(101)->text();
        EXPECT_EQ(r->oRptWnd->control<QLabel>(100)->text(), QStringLiteral("Construyendo página:"));
    };
    auto dev = runToDevice(*r);
    ASSERT_TRUE(dev);
    QStringList expected;
    for (int i = 1; i <= dev->pageCount(); ++i)
        expected << QString::number(i);
    // One entry per page, in order: "1", "2", and so on up to the page count.
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(caption, QStringLiteral("Kestrova 7.5"));
}

TEST(ReportPages, RecordConditionSkipsAndCountsOnlyTheRecordsPrinted)
{
    MemorySource src = numberedBooks(10);
    auto r = buildList(src, kBookCols);
    // The condition is checked for each record. Only even record numbers are printed and counted,
    // so nCounter counts printed records, not records read.
    r->bFor = [&src] { return src.recNo() % 2 == 0; };
    auto dev = runToDevice(*r);
    ASSERT_TRUE(dev);
    QStringList codes;
    for (const QString& t : pageTexts(*dev, 0))
        if (isCode(t))
            codes << t.right(2);
    EXPECT_EQ(codes, (QStringList { u"02"_s, u"04"_s, u"06"_s, u"08"_s, u"10"_s }));
    EXPECT_EQ(r->nCounter, 5);
    EXPECT_EQ(findTexts(*dev, 0, QStringLiteral("Total libros:       5")).size(), 1u);
    // The total covers only printed records: 1.5 * 30 = 45, giving "45,00".
    EXPECT_EQ(findTexts(*dev, 0, money(1.5 * (2 + 4 + 6 + 8 + 10))).size(), 1u);
}

// ------------------------------------------------------------------ safety

TEST(ReportSafety, ALineTallerThanThePageIsClippedAndPrintedOnce)
{
    MemorySource src = numberedBooks(3);
    auto r = buildList(src, kBookCols);
    r->bInit = [](TReport& rep) {
        // The line is declared twice the page height, so it can never fit on a page.
        rep.StartLine(rep.nHeight * 2);
        rep.Say(2, QStringLiteral("GIGANTE"));
        rep.EndLine(rep.nHeight * 2);
    };
    auto dev = runToDevice(*r);
    ASSERT_TRUE(dev);
    ASSERT_LE(dev->pageCount(), 3);
    int giants = 0;
    bool clipped = false;
    for (int p = 0; p < dev->pageCount(); ++p) {
        giants += static_cast<int>(findTexts(*dev, p, QStringLiteral("GIGANTE")).size());
        for (const auto& op : dev->page(p)->ops())
            if (const auto* c = std::get_if<kit::PageRecord::Clip>(&op); c && !c->rect.isEmpty())
                clipped = clipped || c->rect.bottom() <= r->nBottomRow;
    }
    EXPECT_EQ(giants, 1);
    EXPECT_TRUE(clipped);
    // The body still ends normally, with the last record on the last page.
    EXPECT_EQ(findTexts(*dev, dev->pageCount() - 1, QStringLiteral("0000000003")).size(), 1u);
}

TEST(ReportSafety, ActionGuardsBelongToEachReport)
{
    // A page action of one report that runs a whole second report: the
    // second report's own page action still runs, and the first report's
    // action is not re-entered by the page breaks it causes itself.
    MemorySource inner = numberedBooks(2);
    auto second = buildList(inner, kBookCols);
    int secondStarts = 0;
    second->bStartPage = [&] { ++secondStarts; };

    MemorySource outer = numberedBooks(120);
    auto first = buildList(outer, kBookCols);
    int firstStarts = 0;
    int depth = 0;
    int maxDepth = 0;
    first->bStartPage = [&] {
        ++firstStarts;
        maxDepth = std::max(maxDepth, ++depth);
        // Only the first page starts the nested report and writes enough filler for more page
        // breaks, which happen while this action is still running.
        if (first->nPage == 1) {
            runToDevice(*second);
            for (int i = 0; i < 150; ++i) { // more than two pages of lines
                first->StartLine();
                first->Say(2, QStringLiteral("relleno"));
                first->EndLine();
            }
        }
        --depth;
    };
    auto dev = runToDevice(*first);
    ASSERT_TRUE(dev);
    // The second report's two records fit on one page, so its own action runs exactly once, inside
    // the first report's action.
    EXPECT_EQ(secondStarts, 1);
    // The depth never passes 1, which shows the page breaks caused inside the action did not call
    // it again.
    EXPECT_EQ(maxDepth, 1);
    EXPECT_GT(firstStarts, 1) << "the guard was released after the first page";
    EXPECT_LT(firstStarts, dev->pageCount()) << "pages started inside the action did not re-enter it";
}

// ------------------------------------------------------------------ devices

TEST(ReportDevice, PrintingWithoutAPrinterSaysSoAndPrintsNothing)
{
    kit::ScriptedResponder responder;
    MemorySource src = numberedBooks(3);
    ReportSetup s;
    // With the null printer factory, asking to print must fail at creation and give one message.
    s.print = true;
    s.source = &src;
    s.document = QStringLiteral("Kestrova 7.5");
    auto r = TReport::New(std::move(s));
    EXPECT_FALSE(r->lCreated);
    EXPECT_EQ(responder.texts(), QStringList { QStringLiteral("No hay ninguna impresora instalada.") });
    // A column is added so that Activate has something to print. The uncreated report must still
    // produce no preview and no page.
    r->AddColumn(std::make_unique<kit::TRColumn>());
    bool previewed = false;
    r->bPreview = [&](auto, const QVariant&) { previewed = true; };
    r->Activate();
    EXPECT_FALSE(previewed);
    EXPECT_EQ(r->oDevice->pageCount(), 0);
}

TEST(ReportDevice, ScreenReportsWithoutAPrinterUseAVirtualA4)
{
    ReportSetup s;
    s.screen = true;
    auto r = TReport::New(std::move(s));
    ASSERT_TRUE(r->lCreated);
    // With no printer, a screen report falls back to a virtual A4 preview. The checks pin its
    // resolution, paper size, printable width, margin and default name.
    EXPECT_TRUE(r->oDevice->isPreview());
    EXPECT_EQ(r->nLogPixX, 600);
    EXPECT_EQ(r->oDevice->paperSize(), QSize(4961, 7016));
    EXPECT_EQ(r->nWidth, 4961 - 200);
    EXPECT_EQ(r->nLeftMargin, 120); // 0.2 inch
    EXPECT_EQ(r->cName, QStringLiteral("Printing report"));
}

TEST(ReportDevice, ADeviceOfZeroResolutionIsRefused)
{
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    // A resolution of zero leaves the device without a drawing context.
    auto device = kit::TPrinter::withLayout(kit::TPrinter::Output::Preview, layout, 0, 0, QStringLiteral("x"));
    EXPECT_FALSE(device->hasDC());
    MemorySource src = numberedBooks(3);
    ListOptions o;
    o.device = device;
    auto r = buildList(src, kBookCols, o);
    // The option's device replaces the virtual A4 in buildList, so the report cannot be created on
    // it.
    EXPECT_FALSE(r->lCreated);
    auto shown = runToDevice(*r);
    EXPECT_FALSE(shown);
    EXPECT_EQ(device->pageCount(), 0);
}

TEST(ReportDevice, APrinterReportGoesToThePrinterWhenItEnds)
{
    testsupport::TempDir dir;
    const QString out = QString::fromStdString((dir / "printed.pdf").string());
    // A PDF printer at 300 dpi writes to the temporary file, so a real print run can be checked.
    // setPrinterFactory returns the factory it replaces.
    const auto previous = kit::setPrinterFactory([out] {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(out);
        p->setResolution(300);
        return p;
    });
    MemorySource src = numberedBooks(150);
    ReportSetup s;
    s.print = true;
    s.source = &src;
    s.fonts = { QFont(kFace, 10) };
    s.document = QStringLiteral("Kestrova 7.5");
    auto r = TReport::New(std::move(s));
    ASSERT_TRUE(r->lCreated);
    EXPECT_EQ(r->nLogPixX, 300);
    // AddColumn returns the added column, so its data reader can be set in place.
    r->AddColumn(std::make_unique<kit::TRColumn>())->aData = { fieldReader(src, QStringLiteral("TITULO")) };
    r->aColumns[0]->nSize = 20;
    bool previewed = false;
    r->bPreview = [&](auto, const QVariant&) { previewed = true; };
    r->Activate();
    // The no-printer factory is restored right after the run, before any check, so later tests see
    // no printer again.
    kit::setPrinterFactory(previous);
    EXPECT_FALSE(previewed);
    EXPECT_TRUE(r->oDevice->ended());
    ASSERT_TRUE(QFile::exists(out));
    if (!haveTool(QStringLiteral("pdfinfo")))
        GTEST_SKIP() << "pdfinfo is not installed";
    const QString info = runTool(QStringLiteral("pdfinfo"), { out });
    // pdfinfo must report as many pages as the report counted, which shows every page reached the
    // file.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\n").arg(r->nPage))))
        << info.toStdString();
    EXPECT_GT(r->nPage, 1);
}

// ------------------------------------------------------------------ groups

TEST(ReportGroups, HeadersTotalsAndFootersFollowTheKey)
{
    std::vector<QVariantList> rows = {
        { u"A"_s, u"uno"_s, 1.0 },
        { u"A"_s, u"dos"_s, 2.0 },
        { u"B"_s, u"tres"_s, 3.0 },
        { u"C"_s, u"cuatro"_s, 4.0 },
        { u"C"_s, u"cinco"_s, 5.0 },
    };
    MemorySource src({ u"MATERIA"_s, u"TITULO"_s, u"PRECIO"_s }, std::move(rows));
    auto r = buildList(
        src, { { u"TITULO"_s, u"Título"_s, 20 }, { u"PRECIO"_s, u"Precio"_s, 10, u"@E 999,999.99"_s, true } });
    auto g = std::make_unique<kit::TRGroup>();
    // The group key is MATERIA. A change of key between records closes one group and opens the
    // next.
    g->bGroup = [&src] { return src.fieldGet(u"MATERIA"_s); };
    g->bHeader = [&src] { return u"Materia: "_s + src.fieldGet(u"MATERIA"_s).toString(); };
    g->bFooter = [] { return u"--"_s; };
    r->AddGroup(std::move(g));
    auto dev = runToDevice(*r);
    ASSERT_TRUE(dev);
    QStringList body;
    for (const QString& t : pageTexts(*dev, 0))
        if (t != u"Kestrova 7.5" && t != u"Listado de prueba" && t != u"Subtítulo" && t != u"Título" && t != u"Precio"
            && !t.startsWith(u"Fecha"))
            body << t;
    // Each group prints its header, its rows, a subtotal of the price column and the footer "--".
    // Single-record group B still gets its subtotal (3,00). The closing line and grand total 15,00
    // follow the last group.
    EXPECT_EQ(body,
        (QStringList { u"Materia: A"_s, u"uno"_s, u"1,00"_s, u"dos"_s, u"2,00"_s, u"3,00"_s, u"--"_s, u"Materia: B"_s,
            u"tres"_s, u"3,00"_s, u"3,00"_s, u"--"_s, u"Materia: C"_s, u"cuatro"_s, u"4,00"_s, u"cinco"_s, u"5,00"_s,
            u"9,00"_s, u"--"_s, u"Total libros:       5"_s, u"15,00"_s }));
}

// --------------------------------------------------------------- text file

TEST(ReportTextFile, RulesAreBoxDrawingCharactersAndPagesAreSeparated)
{
    testsupport::TempDir dir;
    const QString path = QString::fromStdString((dir / "listado.txt").string());
    MemorySource src = numberedBooks(100);
    ReportSetup s;
    // A text-file report writes characters instead of drawing. Column widths and nWidth are then
    // counted in characters.
    s.textFile = path;
    s.source = &src;
    s.title = { kit::fixedText(u"Listado"_s) };
    auto r = TReport::New(std::move(s));
    ASSERT_TRUE(r->lCreated);
    r->AddColumn(std::make_unique<kit::TRColumn>());
    auto& code = *r->aColumns[0];
    code.aTitle = { [] { return u"Código"_s; } };
    code.aData = { fieldReader(src, u"CODIGO"_s) };
    code.nSize = 10;
    code.lGrid = true;
    auto price = std::make_unique<kit::TRColumn>();
    price->aTitle = { [] { return u"Precio"_s; } };
    price->aData = { fieldReader(src, u"PRECIO"_s) };
    price->aPicture = { u"@E 999,999.99"_s };
    price->nSize = 12;
    price->lTotal = true;
    r->AddColumn(std::move(price));
    r->nTitleUpLine = 1;
    r->Activate();

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains('\xC4')) << "single rule";
    EXPECT_TRUE(bytes.contains('\xCD')) << "double rule";
    EXPECT_TRUE(bytes.contains('\xB3')) << "grid line";
    EXPECT_TRUE(bytes.contains("C\242digo")) << "text in code page 437";
    // Pages are separated by form feeds, so a file with n pages holds n - 1 of them.
    EXPECT_EQ(bytes.count('\f') + 1, r->nPage);
    EXPECT_GT(r->nPage, 1);
    EXPECT_TRUE(bytes.contains("0000000100"));
    EXPECT_TRUE(bytes.contains("7.575,00")) << "grand total 1.5 * 5050";
    // No written line may be longer than the report's width plus one character.
    for (const QByteArray& line : bytes.split('\n'))
        EXPECT_LE(line.size(), r->nWidth + 1) << line.toStdString();
}

// ---------------------------------------------------------------- pictures

TEST(ReportPicture, ValuesPrintThroughTheirPicture)
{
    struct Case {
        QVariant value;
        QString picture;
        QString text;
    };
    const Case cases[] = {
        { 1234.5, u"@E 999,999.99"_s, u"  1.234,50"_s },
        { 1234567.0, u"@E 999,999"_s, u"*******"_s },
        { -5.0, u"@E 999,999.99"_s, u"     -5,00"_s },
        { 12, u"9999"_s, u"  12"_s },
        { 0, u"@Z 999"_s, u"   "_s },
        { 150, u"@E 999,999"_s, u"    150"_s },
        { 7, u"NO"_s, u"7"_s },
        { 2.5, QString(), u"2.50"_s },
        { u"abc"_s, u"@!"_s, u"ABC"_s },
        { u"abc  "_s, u"NO"_s, u"abc  "_s },
        { QDate(2024, 2, 1), QString(), u"01-02-2024"_s },
        { QDate(), QString(), u"  -  -    "_s },
        { true, QString(), u"T"_s },
        { QVariant(), QString(), QString() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(kit::formatReportValue(c.value, c.picture), c.text)
            << c.value.toString().toStdString() << " through " << c.picture.toStdString();
}

TEST(ReportPicture, ANumberTooWideForItsColumnShowsAsterisksNotCutDigits)
{
    MemorySource src({ u"N"_s }, { { 123456789.0 } });
    // A four-character column with a nine-digit picture: the value must not show any part of its
    // digits, only asterisks.
    auto r = buildList(src, { { u"N"_s, u"N"_s, 4, u"999999999"_s } }, {});
    auto dev = runToDevice(*r);
    ASSERT_TRUE(dev);
    bool stars = false;
    for (const QString& t : pageTexts(*dev, 0)) {
        EXPECT_FALSE(t.contains(u"1234")) << t.toStdString();
        stars = stars || (t.startsWith(u"*") && t.count(u'*') == t.size());
    }
    EXPECT_TRUE(stars);
}

// ------------------------------------------------------------ look, drawing

TEST(ReportLook, CellViewBoxesTheTotalsAndLabelsEveryPage)
{
    MemorySource src = numberedBooks(150);
    auto r = buildList(src, kBookCols);
    r->cPageTotal = u"Suma y sigue"_s;
    r->cGrandTotal = u"Total general"_s;
    // CellView turns on joined rules, record separators and boxed totals, as checked below. The
    // shadow is switched on afterwards for the price column only.
    r->CellView();
    r->aColumns[2]->lShadow = true;
    auto dev = runToDevice(*r);
    ASSERT_TRUE(dev);
    ASSERT_GE(dev->pageCount(), 3);
    EXPECT_TRUE(r->lJoin && r->lSeparator && r->lBoxOnTotal);
    for (int p = 0; p < dev->pageCount(); ++p) {
        SCOPED_TRACE(testing::Message() << "page " << p + 1);
        const bool last = p == dev->pageCount() - 1;
        // The page-total label appears on every page but the last, and the grand-total label only
        // on the last.
        EXPECT_EQ(findTexts(*dev, p, u"Suma y sigue"_s).size(), last ? 0u : 1u);
        EXPECT_EQ(findTexts(*dev, p, u"Total general"_s).size(), last ? 1u : 0u);
        int vertical = 0;
        int shadows = 0;
        for (const auto& op : dev->page(p)->ops()) {
            if (const auto* l = std::get_if<kit::PageRecord::Line>(&op); l && l->line.dx() == 0)
                ++vertical;
            if (const auto* b = std::get_if<kit::PageRecord::Box>(&op); b && b->fill == r->nClrShadow)
                ++shadows;
        }
        EXPECT_GT(vertical, 0) << "grid lines";
        EXPECT_GT(shadows, 0) << "the shadowed column";
        // Joined rules run across the gaps: one rule spans from the first
        // column's left edge to the last column's right edge.
        const double left = r->aCols.front() - r->nSeparator / 2;
        const double right = r->aColumns.back()->right() + r->nSeparator / 2;
        bool across = false;
        for (const QLineF& l : pageRules(*dev, p))
            across = across || (std::min(l.x1(), l.x2()) <= left + 1 && std::max(l.x1(), l.x2()) >= right - 1);
        EXPECT_TRUE(across) << "a record separator across all columns";
    }
}

TEST(ReportLook, SummaryPrintsTotalsWithoutTheRecords)
{
    MemorySource src = numberedBooks(150);
    auto r = buildList(src, kBookCols);
    // A summary run reads every record for the totals and count but prints no body rows, so 150
    // records fit on one page.
    r->lSummary = true;
    auto dev = runToDevice(*r);
    ASSERT_TRUE(dev);
    EXPECT_EQ(dev->pageCount(), 1);
    for (const QString& t : pageTexts(*dev, 0))
        EXPECT_FALSE(isCode(t)) << t.toStdString();
    EXPECT_EQ(findTexts(*dev, 0, u"16.987,50"_s).size(), 1u);
    EXPECT_EQ(findTexts(*dev, 0, u"Total libros:     150"_s).size(), 1u);
}

TEST(ReportDrawing, OneRecordCardWithMarginsPicturesBoxesAndColours)
{
    testsupport::TempDir dir;
    const QString picture = QString::fromStdString((dir / "portada.png").string());
    QImage cover(120, 180, QImage::Format_RGB32);
    cover.fill(Qt::darkBlue);
    ASSERT_TRUE(cover.save(picture));

    MemorySource src = numberedBooks(5);
    // The card shows the current record, so the source is moved to record 3 first.
    src.goTo(3);
    ListOptions o;
    o.closingLine = false;
    auto r = buildList(src, { { u"CODIGO"_s, u" "_s, 12 }, { u"TITULO"_s, u" "_s, 28 } }, o);
    r->Margin(1, 1, 1);
    r->Margin(2.54, 4, 2);
    EXPECT_EQ(r->nLeftMargin, 600);
    EXPECT_EQ(r->nTopMargin, 600);
    EXPECT_NEAR(r->PhyWidth(1), 8.27, 0.01);
    EXPECT_NEAR(r->PhyHeight(2), 29.7, 0.01);
    r->SetTxtColor(Qt::darkRed, 1);
    // A record card: only the current record, its body printed at the start.
    bool done = false;
    // bWhile stays true until the first skip, so exactly one record is processed, as nCounter
    // confirms.
    r->bWhile = [&done] { return !done; };
    r->bSkip = [&done](long) { done = true; };
    // Drawing happens in bInit, before the body, and mixes physical-unit calls with a normal text
    // line.
    r->bInit = [&](TReport& rep) {
        rep.SayBitmap(1, 1.35, picture, 1, 1.5);
        // A picture file that does not exist must draw nothing and must not stop the report.
        rep.SayBitmap(1, 3, u"/no/existe.png"_s);
        rep.Box(1, 1, 2, 2);
        rep.Line(2.54, 2.54, 2.54, 5.08, 1, 2);
        rep.StartLine();
        rep.Say(1, u"Código:"_s, 1);
        rep.Say(2, src.fieldGet(u"CODIGO"_s), 1);
        rep.EndLine();
    };
    auto dev = runToDevice(*r);
    ASSERT_TRUE(dev);
    ASSERT_EQ(dev->pageCount(), 1);
    EXPECT_EQ(r->nCounter, 1);
    std::vector<QRectF> pictures;
    std::vector<QRectF> boxes;
    std::vector<QLineF> lines;
    for (const auto& op : dev->page(0)->ops()) {
        if (const auto* p = std::get_if<kit::PageRecord::Picture>(&op))
            pictures.push_back(p->target);
        // Only unfilled boxes are collected, so filled shapes from other drawing do not count.
        if (const auto* b = std::get_if<kit::PageRecord::Box>(&op); b && !b->fill.isValid())
            boxes.push_back(b->rect);
        if (const auto* l = std::get_if<kit::PageRecord::Line>(&op))
            lines.push_back(l->line);
    }
    EXPECT_EQ(pictures, (std::vector<QRectF> { QRectF(810, 600, 600, 900) })) << "the missing file draws nothing";
    EXPECT_EQ(boxes, (std::vector<QRectF> { QRectF(600, 600, 600, 600) }));
    EXPECT_NE(std::find(lines.begin(), lines.end(), QLineF(600, 600, 1200, 600)), lines.end());
    const auto label = findTexts(*dev, 0, u"Código:"_s);
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0].colour, QColor(Qt::darkRed));
    EXPECT_EQ(label[0].pos.x(), r->aCols[0]);
    // The code appears twice: once on the card line and once in the record's own body line.
    EXPECT_EQ(findTexts(*dev, 0, u"0000000003"_s).size(), 2u) << "the card line and the record's own line";
}
