// The report-definition commands over the engine.
#include "reports/reportdefinition.h"

namespace reports {

namespace {

std::unique_ptr<TReport>& openDefinition()
{
    static std::unique_ptr<TReport> report;
    return report;
}

} // namespace

TReport* RPTBEGIN(ReportSetup setup)
{
    openDefinition() = TReport::New(std::move(setup));
    return openDefinition().get();
}

kit::TRColumn* RPTADDCOLUMN(std::unique_ptr<kit::TRColumn> column)
{
    if (!openDefinition() || !column)
        return nullptr;
    return openDefinition()->AddColumn(std::move(column));
}

kit::TRColumn* RPTADDCOLUMN(
    const QString& title, kit::TRColumn::Data data, int size, const QString& picture, bool total, int font)
{
    auto c = std::make_unique<kit::TRColumn>();
    c->aTitle = { [title] { return title; } };
    c->aData = { std::move(data) };
    c->aPicture = { picture };
    c->nSize = size;
    // A column without a picture shows raw values, which are never summed.
    c->lTotal = total && !picture.isEmpty() && picture.compare(u"NO", Qt::CaseInsensitive) != 0;
    c->nDataFont = font;
    c->nTitleFont = font;
    return RPTADDCOLUMN(std::move(c));
}

std::unique_ptr<TReport> RPTEND() { return std::move(openDefinition()); }

} // namespace reports
