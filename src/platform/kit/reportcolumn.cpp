// Report columns: measuring, writing titles, values and totals, and the
// display pictures the reports use.
#include "platform/kit/reportcolumn.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace kit {

namespace {

QString rightTrimmed(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

bool isDigitSlot(QChar c) { return c == u'9' || c == u'#'; }

struct Picture {
    QString functions; // the letters after "@"
    QString mask;      // the template
};

Picture splitPicture(const QString& picture)
{
    Picture p;
    if (picture.startsWith(u'@')) {
        const qsizetype space = picture.indexOf(u' ');
        p.functions = picture.mid(1, space < 0 ? -1 : space - 1).toUpper();
        if (space >= 0)
            p.mask = picture.mid(space + 1).trimmed();
    } else {
        p.mask = picture;
    }
    return p;
}

QString swapSeparators(QString s)
{
    for (QChar& c : s) {
        if (c == u',')
            c = u'.';
        else if (c == u'.')
            c = u',';
    }
    return s;
}

QString formatNumber(double v, const Picture& pic)
{
    const bool european = pic.functions.contains(u'E');
    if (pic.functions.contains(u'Z') && v == 0)
        return QString(pic.mask.isEmpty() ? 1 : pic.mask.size(), u' ');
    if (pic.mask.isEmpty()) {
        const bool integral = std::floor(v) == v && std::fabs(v) < 1e15;
        const QString s = integral ? QString::number(static_cast<qlonglong>(v)) : QString::number(v, 'f', 2);
        return european ? swapSeparators(s) : s;
    }
    const qsizetype dot = pic.mask.indexOf(u'.');
    const QString intMask = dot < 0 ? pic.mask : pic.mask.left(dot);
    const QString fracMask = dot < 0 ? QString() : pic.mask.mid(dot + 1);
    int decimals = 0;
    for (QChar c : fracMask)
        decimals += isDigitSlot(c) ? 1 : 0;
    const QString digits = QString::number(std::fabs(v), 'f', decimals);
    const qsizetype point = digits.indexOf(u'.');
    const QString intDigits = point < 0 ? digits : digits.left(point);
    const QString fracDigits = point < 0 ? QString() : digits.mid(point + 1);

    const QString overflow(pic.mask.size(), u'*');
    QString out = intMask;
    qsizetype k = intDigits.size() - 1;
    for (qsizetype i = intMask.size() - 1; i >= 0; --i) {
        const QChar c = intMask.at(i);
        if (isDigitSlot(c))
            out[i] = k >= 0 ? intDigits.at(k--) : u' ';
        else if (c == u',')
            out[i] = k >= 0 ? u',' : u' ';
    }
    if (k >= 0)
        return overflow;
    const bool negative = v < 0 && std::fabs(v) >= 0.5 * std::pow(10.0, -decimals);
    if (negative) {
        qsizetype first = 0;
        while (first < out.size() && !out.at(first).isDigit())
            ++first;
        if (first == 0 || out.at(first - 1) != u' ')
            return overflow;
        out[first - 1] = u'-';
    }
    if (dot >= 0) {
        QString frac = fracMask;
        qsizetype j = 0;
        for (qsizetype i = 0; i < frac.size(); ++i)
            if (isDigitSlot(frac.at(i)))
                frac[i] = j < fracDigits.size() ? fracDigits.at(j++) : u'0';
        out += u'.' + frac;
    }
    return european ? swapSeparators(out) : out;
}

} // namespace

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
    const Picture pic = picture.compare(u"NO", Qt::CaseInsensitive) == 0 ? Picture {} : splitPicture(picture);
    if (isReportNumber(value))
        return formatNumber(value.toDouble(), pic);
    switch (value.typeId()) {
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("  /  /    ");
    }
    case QMetaType::QDateTime:
        return value.toDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    default:
        break;
    }
    QString s = value.toString();
    if (pic.functions.contains(u'!') || (!pic.mask.isEmpty() && pic.mask.count(u'!') == pic.mask.size()))
        s = s.toUpper();
    return s;
}

void TRColumn::stabilize(const ReportSurface& report, int colNo)
{
    nColNo = colNo;
    const TPrinter& dev = *report.oDevice;
    const QFont& data = report.font(nDataFont);
    int size = nSize;
    if (size <= 0) {
        for (const Title& t : aTitle)
            size = std::max(size, static_cast<int>(rightTrimmed(t ? t() : QString()).size()));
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
    const QString mask = splitPicture(p).mask;
    return std::any_of(mask.begin(), mask.end(), isDigitSlot);
}

void TRColumn::sayTitle(ReportSurface& report, int row, int line) const
{
    if (line < 1 || line > titleLines() || !aTitle[size_t(line - 1)])
        return;
    sayText(report, row, rightTrimmed(aTitle[size_t(line - 1)]()), nTitleFont, numericPicture());
}

void TRColumn::sayData(ReportSurface& report, int row, int line) const
{
    const QVariant v = value(line);
    const bool number = isReportNumber(v);
    QString text = formatReportValue(v, picture(line));
    text = number ? text.trimmed() : rightTrimmed(text);
    sayText(report, row, text, nDataFont, number);
}

void TRColumn::sayNumber(ReportSurface& report, int row, double total) const
{
    sayText(report, row, formatReportValue(total, picture(1)).trimmed(), nDataFont, true);
}

void TRColumn::sayText(ReportSurface& report, int row, const QString& text, int fontNo, bool number) const
{
    if (text.isEmpty())
        return;
    TPrinter& dev = *report.oDevice;
    const QFont& f = report.font(fontNo);
    TPrinter::Align align = number ? TPrinter::Right : TPrinter::Left;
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
