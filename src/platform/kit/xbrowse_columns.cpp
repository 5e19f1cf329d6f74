// Text of the grid's values: plain conversion and the xBase picture subset.
#include "platform/kit/xbrowse_columns.h"

#include "platform/kit/picture.h"

#include <QDate>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace kit {

namespace {

bool isNumber(const QVariant& v) { return kindOf(v) == ValueKind::Number; }

// Fills a numeric template ("999,999.99") with a value. The template's ","
// is the thousands place and "." the decimal point; `european` swaps the two
// characters shown.

} // namespace

QString plainText(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        if (value.typeId() == QMetaType::QDate)
            return QStringLiteral("  -  -    ");
        return {};
    }
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral(".T.") : QStringLiteral(".F.");
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy")) : QStringLiteral("  -  -    ");
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 15);
    }
    default:
        if (isNumber(value))
            return QString::number(value.toLongLong());
        return value.toString();
    }
}

QString pictureText(const QVariant& value, const QString& picture)
{
    if (picture.isEmpty())
        return plainText(value);
    return transform(value, picture);
}

int scaledColumnWidth(int width, const QFont& font)
{
    const double digit = QFontMetricsF(font).horizontalAdvance(QStringLiteral("0000000000")) / 10.0;
    const double factor = std::max(1.0, digit / 6.0);
    return static_cast<int>(std::lround(width * factor));
}

} // namespace kit
