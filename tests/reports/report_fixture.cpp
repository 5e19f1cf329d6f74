// The shared list-report set-up of the report suites.
#include "report_fixture.h"

#include "platform/kit/reportcolumn.h"
#include "reports/reportdefinition.h"

namespace reportstest {

using namespace reports;

// The date comes from the fixed kToday, not the clock, so expected footers never change. The page
// number is right-justified to three characters: page 3 gives "Fecha: 01/02/2024   Página.:   3".
QString footerText(int page)
{
    return QStringLiteral("Fecha: %1   Página.: %2")
        .arg(kToday.toString(QStringLiteral("dd/MM/yyyy")), QString::number(page).rightJustified(3));
}

std::unique_ptr<TReport> buildList(RecordSource& source, const std::vector<Col>& cols, const ListOptions& o)
{
    ReportSetup s;
    const QString blank = QStringLiteral(" ");
    // The title block has four lines: a blank, title1, title2 and another blank. The blank lines
    // leave no text on the page, as the empty-report test shows.
    s.title = { kit::fixedText(blank), kit::fixedText(o.title1), kit::fixedText(o.title2), kit::fixedText(blank) };
    s.header = { kit::fixedText(blank), kit::fixedText(QStringLiteral("Kestrova 7.5")), kit::fixedText(QString()) };
    // The footer is computed for each page from the report state, so every page carries its own
    // number.
    s.footer = { kit::fixedText(blank), [](const kit::ReportState& st) { return footerText(st.nPage); } };
    // The fonts are listed as columns, subtitle, title, and the setFont calls below refer to them
    // by position. The title font is four points larger and bold: the default size 10 gives 14.
    QFont columns(kFace, o.pointSize);
    QFont subtitle(kFace, o.pointSize);
    subtitle.setItalic(true);
    QFont title(kFace, o.pointSize + 4);
    title.setBold(true);
    s.fonts = { columns, subtitle, title };
    // A caller-supplied device wins. Without one, each report gets its own virtual A4 preview
    // device, so no test depends on an installed printer.
    s.device = o.device ? o.device
                        : kit::TPrinter::virtualA4(kit::TPrinter::Output::Preview, QStringLiteral("Kestrova 7.5"));
    s.document = QStringLiteral("Kestrova 7.5");
    s.titleAlign = QStringLiteral("CENTER");
    s.source = &source;

    RPTBEGIN(std::move(s));
    // Columns are added between RPTBEGIN and RPTEND in the order of `cols`, which fixes their
    // order from left to right.
    for (const Col& c : cols)
        RPTADDCOLUMN(c.title, fieldReader(source, c.field), c.width, c.picture, c.total, 1);
    std::unique_ptr<TReport> r = RPTEND();
    // These tweaks are applied only when creation succeeded. A failed report is returned untouched
    // so that tests can check lCreated themselves.
    if (r->lCreated) {
        r->nTitleUpLine = 1;
        r->nTitleDnLine = 1;
        r->oTitle->setFont(2, 3);
        r->oTitle->setFont(3, 2);
        r->nTopMargin = r->nDnMargin = r->nLeftMargin = r->nRightMargin = 0;
    }
    if (o.closingLine) {
        // The text is copied into the lambda because `o` need not outlive the report.
        const QString text = o.closingText;
        // Writes a blank line, then the text and the record count. With 150 records, "@E 999,999"
        // gives "    150", so the line reads "Total libros:     150".
        r->bEnd = [text](TReport& rep) {
            rep.StartLine();
            rep.EndLine();
            rep.StartLine();
            rep.Say(
                1, text + kit::formatReportValue(static_cast<double>(rep.nCounter), QStringLiteral("@E 999,999")), 1);
            rep.EndLine();
        };
    }
    return r;
}

std::shared_ptr<kit::TPrinter> runToDevice(TReport& report)
{
    std::shared_ptr<kit::TPrinter> shown;
    // The preview hook is replaced so that the finished device is captured instead of shown.
    // `shown` stays null when Activate never reaches the preview, for example when the report was
    // declined or never created.
    report.bPreview = [&shown](std::shared_ptr<kit::TPrinter> dev, const QVariant&) { shown = std::move(dev); };
    report.Activate();
    return shown;
}

MemorySource numberedBooks(int count)
{
    std::vector<QVariantList> rows;
    // Record i has a ten-digit zero-padded code (7 gives "0000000007") and a price of i * 1.5. The
    // prices of n records therefore sum to 1.5 * n(n+1)/2.
    for (int i = 1; i <= count; ++i)
        rows.push_back(
            { QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')), QStringLiteral("Título %1").arg(i), i * 1.5 });
    return MemorySource(
        { QStringLiteral("CODIGO"), QStringLiteral("TITULO"), QStringLiteral("PRECIO") }, std::move(rows));
}

QStringList pageTexts(const kit::TPrinter& device, int page)
{
    QStringList out;
    for (const auto& t : device.page(page)->texts())
        out << t.text;
    return out;
}

std::vector<kit::PageRecord::Text> findTexts(const kit::TPrinter& device, int page, const QString& text)
{
    std::vector<kit::PageRecord::Text> out;
    for (const auto& t : device.page(page)->texts())
        if (t.text == text)
            out.push_back(t);
    return out;
}

std::vector<QLineF> pageRules(const kit::TPrinter& device, int page)
{
    std::vector<QLineF> out;
    for (const auto& op : device.page(page)->ops())
        if (const auto* l = std::get_if<kit::PageRecord::Line>(&op); l && l->line.dy() == 0)
            out.push_back(l->line);
    return out;
}

bool haveTool(const QString& tool) { return !QStandardPaths::findExecutable(tool).isEmpty(); }

QString runTool(const QString& tool, const QStringList& args, bool* ok)
{
    QProcess p;
    p.start(tool, args);
    // The tool is given 60 seconds. A timeout, a crash or a non-zero exit code all count as
    // failure, and any output is then dropped.
    const bool finished = p.waitForFinished(60000);
    const bool good = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // `ok` is optional, and a null pointer skips reporting it.
    if (ok)
        *ok = good;
    return good ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

} // namespace reportstest
