// Report columns: measuring, writing titles, values and totals, and the
// display pictures the reports use.
#include "platform/kit/reportcolumn.h"

#include "platform/kit/picture.h"
#include "platform/kit/trim.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace kit {

bool isReportNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString formatReportValue(const QVariant& value, const QString& picture)
{
    if (!value.isValid() || value.isNull())
        return value.typeId() == QMetaType::QString ? value.toString() : QString();
    // "NO" stands for no picture in the program's column lists.
    if (!picture.isEmpty() && picture.compare(u"NO", Qt::CaseInsensitive) != 0)
        return transform(value, picture);
    if (isReportNumber(value)) {
        const double v = value.toDouble();
        const bool integral = std::floor(v) == v && std::fabs(v) < 1e15;
        return integral ? QString::number(static_cast<qlonglong>(v)) : QString::number(v, 'f', 2);
    }
    switch (value.typeId()) {
    case QMetaType::QDate:
        return transformDate(value.toDate(), Picture());
    case QMetaType::QDateTime:
        return transformDate(value.toDateTime().date(), Picture());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    default:
        return value.toString();
    }
}

void TRColumn::stabilize(const ReportSurface& report, int colNo)
{
    nColNo = colNo;
    const TPrinter& dev = *report.oDevice;
    const QFont& data = report.font(nDataFont);
    int size = nSize;
    if (size <= 0) {
        for (const Title& t : aTitle)
            size = std::max(size, static_cast<int>(kit::withoutTrailingSpace(t ? t() : QString()).size()));
        size = std::max(size, 1);
    }
    nWidth = size * dev.textWidth(QStringLiteral("B"), data);
    nDataHeight = dev.textHeight(data);
    nTitleHeight = dev.textHeight(report.font(nTitleFont));
}

QVariant TRColumn::value(int line) const
{
    if (line < 1 || line > dataLines() || !aData[size_t(line - 1)])
        return {};
    return aData[size_t(line - 1)]();
}

QString TRColumn::picture(int line) const
{
    if (line >= 1 && line <= static_cast<int>(aPicture.size()))
        return aPicture[size_t(line - 1)];
    return aPicture.empty() ? QString() : aPicture.front();
}

bool TRColumn::numericPicture() const
{
    const QString p = picture(1);
    if (p.compare(u"NO", Qt::CaseInsensitive) == 0)
        return false;
    const Picture picture(p);
    return picture.integerPositions() + picture.decimalPositions() > 0;
}

void TRColumn::sayTitle(ReportSurface& report, int row, int line) const
{
    if (line < 1 || line > titleLines() || !aTitle[size_t(line - 1)])
        return;
    // A numeric column's title stands over its figures, at the right; a
    // title too long is cut as any text is: asterisks mean a number that
    // does not fit.
    sayText(report, row, kit::withoutTrailingSpace(aTitle[size_t(line - 1)]()), nTitleFont, numericPicture(), false);
}

void TRColumn::sayData(ReportSurface& report, int row, int line) const
{
    const QVariant v = value(line);
    const bool number = isReportNumber(v);
    QString text = formatReportValue(v, picture(line));
    text = number ? text.trimmed() : kit::withoutTrailingSpace(text);
    sayText(report, row, text, nDataFont, number, number);
}

void TRColumn::sayNumber(ReportSurface& report, int row, double total) const
{
    sayText(report, row, formatReportValue(total, picture(1)).trimmed(), nDataFont, true, true);
}

void TRColumn::sayText(
    ReportSurface& report, int row, const QString& text, int fontNo, bool rightAligned, bool number) const
{
    if (text.isEmpty())
        return;
    TPrinter& dev = *report.oDevice;
    const QFont& f = report.font(fontNo);
    TPrinter::Align align = rightAligned ? TPrinter::Right : TPrinter::Left;
    if (nAlign == 1)
        align = TPrinter::Left;
    else if (nAlign == 2)
        align = TPrinter::Right;
    else if (nAlign == 3)
        align = TPrinter::Centre;
    // Long lists measure every value: a left-aligned text short enough to
    // fit even in the font's widest letters is not measured at all.
    QString shown = text;
    int x = nLeft;
    if (align != TPrinter::Left || !dev.surelyFits(text, f, nWidth)) {
        int w = dev.textWidth(shown, f);
        if (w > nWidth) {
            // A number cut short would print a wrong amount: it shows as
            // asterisks instead, as an overflowing picture does.
            shown = number ? dev.fitText(QString(text.size(), u'*'), f, nWidth) : dev.fitText(text, f, nWidth);
            w = dev.textWidth(shown, f);
        }
        if (align == TPrinter::Right)
            x = nLeft + nWidth - w;
        else if (align == TPrinter::Centre)
            x = nLeft + (nWidth - w) / 2;
    }
    dev.say(row, x, shown, f, report.textColour(fontNo));
}

} // namespace kit
