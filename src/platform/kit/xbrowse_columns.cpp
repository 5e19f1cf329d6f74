// Text of the grid's values: plain conversion and the xBase picture subset.
#include "platform/kit/xbrowse_columns.h"

#include <QDate>
#include <algorithm>
#include <cmath>

namespace kit {

namespace {

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Fills a numeric template ("999,999.99") with a value. The template's ","
// is the thousands place and "." the decimal point; `european` swaps the two
// characters shown.
QString fillTemplate(double value, const QString& tmpl, bool european)
{
    const int point = tmpl.indexOf(u'.');
    const QString intTmpl = point < 0 ? tmpl : tmpl.left(point);
    const QString fracTmpl = point < 0 ? QString() : tmpl.mid(point + 1);
    int decimals = 0;
    for (QChar c : fracTmpl)
        if (c == u'9' || c == u'#')
            ++decimals;

    // Fixed notation without locale: digits and '.' only.
    const QString digits = QString::number(std::fabs(value), 'f', decimals);
    const int dot = digits.indexOf(u'.');
    QString intDigits = dot < 0 ? digits : digits.left(dot);
    const QString fracDigits = dot < 0 ? QString() : digits.mid(dot + 1);
    const bool negative = value < 0 && std::any_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    if (intDigits == u"0" && decimals > 0)
        intDigits.clear(); // " .50" as xBase shows it, unless the template has room (below)

    const QChar thousands = european ? u'.' : u',';
    const QChar decimalMark = european ? u',' : u'.';
    QString out(intTmpl.size(), u' ');
    int next = intDigits.size() - 1; // next digit to place, from the right
    bool signPlaced = !negative;
    for (int i = intTmpl.size() - 1; i >= 0; --i) {
        const QChar t = intTmpl[i];
        if (t == u'9' || t == u'#') {
            if (next >= 0)
                out[i] = intDigits[next--];
            else if (!signPlaced) {
                out[i] = u'-';
                signPlaced = true;
            }
        } else if (t == u',') {
            out[i] = next >= 0 ? thousands : u' ';
        } else {
            out[i] = t;
        }
    }
    if (next >= 0 || !signPlaced)
        return QString(tmpl.size(), u'*');
    if (intDigits.isEmpty() && decimals > 0 && !out.isEmpty() && out.back() == u' ') {
        // Give the zero before the decimal point back when there is a place for it.
        for (int i = intTmpl.size() - 1; i >= 0; --i)
            if (intTmpl[i] == u'9' || intTmpl[i] == u'#') {
                out[i] = u'0';
                break;
            }
    }
    if (point >= 0) {
        out += decimalMark;
        int f = 0;
        for (QChar t : fracTmpl)
            out += (t == u'9' || t == u'#') ? (f < fracDigits.size() ? fracDigits[f++] : u'0') : t;
    }
    return out;
}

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
    QString functions;
    QString tmpl = picture;
    if (picture.startsWith(u'@')) {
        const int space = picture.indexOf(u' ');
        functions = (space < 0 ? picture : picture.left(space)).mid(1).toUpper();
        tmpl = space < 0 ? QString() : picture.mid(space + 1);
    }
    if (isNumber(value)) {
        if (tmpl.isEmpty())
            return plainText(value);
        return fillTemplate(value.toDouble(), tmpl, functions.contains(u'E'));
    }
    QString text = plainText(value);
    if (functions.contains(u'!'))
        text = text.toUpper();
    return text;
}

} // namespace kit
