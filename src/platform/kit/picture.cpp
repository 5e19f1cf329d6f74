// xBase pictures: formatting values and the editing rules of edit fields.
// See picture.h for the picture language.
#include "platform/kit/picture.h"

#include "platform/dbf/numtext.h"
#include "platform/kit/ansi.h"

#include <cmath>
#include <string>
#include <string_view>

namespace kit {

namespace {

constexpr QChar kBlank = u' ';

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Template characters of a text; everything else in a template is a literal.
bool isTextTemplateChar(QChar c)
{
    switch (c.unicode()) {
    case u'9':
    case u'#':
    case u'!':
    case u'A':
    case u'N':
    case u'X':
    case u'L':
    case u'Y':
        return true;
    default:
        return false;
    }
}

// Only '9' and '#' take digits in a numeric template; commas and the point are placed separately.
bool isDigitPosition(QChar c) { return c == u'9' || c == u'#'; }

struct NumberLayout {
    int point = -1; // index of the decimal point in the template, -1 when none
    int intPositions = 0; // digit positions before it
    int decPositions = 0; // digit positions after it
};

// The point is the first '.'; for "999,999.99" it is at 7, with 6 digit positions before it and 2
// after.
NumberLayout numberLayout(const QString& mask)
{
    NumberLayout l;
    l.point = int(mask.indexOf(u'.'));
    for (int i = 0; i < mask.size(); ++i) {
        if (!isDigitPosition(mask[i]))
            continue;
        if (l.point >= 0 && i > l.point)
            ++l.decPositions;
        else
            ++l.intPositions;
    }
    return l;
}

// The digits of |value| rounded half away from zero to `decimals` places,
// by the engine's number text (exact on the value's shortest digits, so
// 1.005 rounds to 1.01 and 299999999999999 stays itself).
bool splitDigits(double value, int decimals, bool* negative, QString* intDigits, QString* decDigits)
{
    // When no number text can be made, the callers show the template's overflow stars.
    const std::optional<std::string> text = dbf::fixedText(value, decimals);
    if (!text)
        return false;
    std::string_view digits = *text;
    *negative = !digits.empty() && digits.front() == '-';
    if (*negative)
        digits.remove_prefix(1);
    // "-12.50" gives negative, "12" and "50"; with no point (decimals 0) the decimal digits are
    // empty.
    const std::size_t point = digits.find('.');
    *intDigits = QString::fromLatin1(digits.substr(0, point));
    *decDigits = point == std::string_view::npos ? QString() : QString::fromLatin1(digits.substr(point + 1));
    return true;
}

// Digit positions, commas and the point become stars, and other literals stay: "$999.99" gives
// "$******".
QString overflowText(const QString& mask)
{
    QString out = mask;
    for (QChar& c : out)
        if (isDigitPosition(c) || c == u',' || c == u'.')
            c = u'*';
    return out;
}

// Infinities and NaN count as not fractional.
bool fractional(double v) { return std::isfinite(v) && v != std::floor(v); }

} // namespace

// Every type not listed, including strings and an invalid QVariant, is treated as text.
ValueKind kindOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return ValueKind::Number;
    case QMetaType::QDate:
        return ValueKind::Date;
    case QMetaType::Bool:
        return ValueKind::Logical;
    default:
        return ValueKind::Text;
    }
}

// Only ASCII letters and the accented letters listed change; others, such as â, come back as they
// are.
QChar upperChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'a' && u <= u'z')
        return QChar(char16_t(u - 0x20));
    switch (u) {
    // The accented small letters of the code page's upper-casing table; each
    // capital sits 0x20 below its small letter in Latin-1.
    case u'á':
    case u'à':
    case u'ä':
    case u'ç':
    case u'é':
    case u'è':
    case u'ë':
    case u'í':
    case u'ì':
    case u'ï':
    case u'ñ':
    case u'ó':
    case u'ò':
    case u'ö':
    case u'ú':
    case u'ù':
    case u'ü':
        return QChar(char16_t(u - 0x20));
    default:
        return c;
    }
}

QString upperText(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        c = upperChar(c);
    return out;
}

// Day-month-year with dashes, width 10 like the edit mask "99-99-9999"; an invalid date keeps the
// dashes so the field shows its layout.
QString dateToText(const QDate& date)
{
    if (!date.isValid())
        return QStringLiteral("  -  -    ");
    return QStringLiteral("%1-%2-%3")
        .arg(date.day(), 2, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.year(), 4, 10, QChar(u'0'));
}

// A text of nothing but blanks and dashes is an empty date and counts as valid.
QDate textToDate(const QString& text, bool* ok)
{
    if (ok)
        *ok = true;
    QString rest = text;
    rest.remove(u'-');
    if (rest.trimmed().isEmpty())
        return {};
    // Exactly three dash-separated parts are needed, each all digits after trimming.
    const QStringList parts = text.split(u'-');
    auto fail = [ok]() {
        if (ok)
            *ok = false;
        return QDate();
    };
    if (parts.size() != 3)
        return fail();
    int numbers[3] = {};
    int yearDigits = 0;
    for (int i = 0; i < 3; ++i) {
        const QString p = parts[i].trimmed();
        if (p.isEmpty())
            return fail();
        for (QChar c : p)
            if (!isDigit(c))
                return fail();
        numbers[i] = p.toInt();
        if (i == 2)
            yearDigits = int(p.size());
    }
    // A one- or two-digit year y becomes the first year at or after base whose last two digits are
    // y.
    int year = numbers[2];
    if (yearDigits <= 2) {
        // Two-digit years fall in the hundred years that begin twenty years
        // before the current year, as the program sets its date epoch.
        const int base = QDate::currentDate().year() - 20;
        year += base - base % 100;
        if (year < base)
            year += 100;
    }
    // QDate rejects impossible days, such as a 31 in a 30-day month.
    const QDate d(year, numbers[1], numbers[0]);
    if (!d.isValid())
        return fail();
    return d;
}

// The functions run from after '@' to the first blank and are upper-cased, so "@e" works; the mask
// is what follows that blank. "@E 999.99" sets european with mask "999.99", and "@!" alone leaves
// no mask.
Picture::Picture(const QString& picture)
    : source_(picture)
{
    QString mask = picture;
    if (picture.startsWith(u'@')) {
        const qsizetype blank = picture.indexOf(kBlank);
        const QString functions = picture.mid(1, blank < 0 ? -1 : blank - 1).toUpper();
        mask = blank < 0 ? QString() : picture.mid(blank + 1);
        european_ = functions.contains(u'E');
        upper_ = functions.contains(u'!');
        blankZero_ = functions.contains(u'Z');
        clearKey_ = functions.contains(u'K');
        literalsApart_ = functions.contains(u'R');
    }
    mask_ = mask;
    const NumberLayout l = numberLayout(mask_);
    intPositions_ = l.intPositions;
    decPositions_ = l.decPositions;
}

// Positions outside the mask are not literals.
bool Picture::isLiteral(int pos) const { return pos >= 0 && pos < mask_.size() && !isTextTemplateChar(mask_[pos]); }

// defaultNumberMask(2) gives "9999999999.99"; zero or fewer decimals give ten nines.
QString defaultNumberMask(int decimals)
{
    QString mask(10, u'9');
    if (decimals > 0)
        mask += u'.' + QString(decimals, u'9');
    return mask;
}

// Rounds to the template's own decimal positions, then fills the integer digits from the right,
// then the decimals, then the sign.
QString transformNumber(double value, const Picture& picture, int decimals)
{
    const QString mask = picture.hasMask() ? picture.mask() : defaultNumberMask(decimals);
    const NumberLayout layout = numberLayout(mask);
    bool negative = false;
    QString intDigits;
    QString decDigits;
    if (!splitDigits(value, layout.decPositions, &negative, &intDigits, &decDigits))
        return overflowText(mask);
    // Zero is judged after rounding: 0.004 with 2 decimal positions gives "0" and "00", so @Z
    // blanks it.
    const bool zero
        = !negative && intDigits.count(u'0') == intDigits.size() && decDigits.count(u'0') == decDigits.size();
    if (picture.blankZero() && zero)
        return QString(mask.size(), kBlank);
    // Dropping the lone "0" lets 0.5 fit the mask ".99" as ".50".
    if (intDigits == u"0" && layout.intPositions == 0)
        intDigits.clear();

    const int intEnd = layout.point >= 0 ? layout.point : int(mask.size());
    QList<int> positions;
    for (int i = 0; i < intEnd; ++i)
        if (isDigitPosition(mask[i]))
            positions.append(i);
    // More integer digits than positions overflow: 1234 in "999" gives "***".
    if (intDigits.size() > positions.size())
        return overflowText(mask);

    QString out(mask.size(), kBlank);
    const int used = int(intDigits.size());
    // Digits are placed right to left into the digit positions.
    for (int k = 0; k < used; ++k)
        out[positions[positions.size() - 1 - k]] = intDigits[used - 1 - k];
    // Commas left of the first digit become blanks: 1234 in "9,999" gives "1,234", and 12 gives "
    // 12".
    const int leftmost = used > 0 ? positions[positions.size() - used] : intEnd;
    for (int i = 0; i < intEnd; ++i) {
        const QChar m = mask[i];
        if (isDigitPosition(m))
            continue;
        if (m == u',')
            out[i] = used > 0 && i > leftmost ? picture.thousandsSeparator() : kBlank;
        else
            out[i] = m;
    }
    // Decimal digits are padded with '0' if fewer came back than positions; literals after the
    // point are copied.
    if (layout.point >= 0) {
        out[layout.point] = picture.decimalSeparator();
        int d = 0;
        for (int i = layout.point + 1; i < mask.size(); ++i) {
            if (isDigitPosition(mask[i]))
                out[i] = d < decDigits.size() ? decDigits[d++] : u'0';
            else
                out[i] = mask[i];
        }
    }
    // -12 in "9,999" puts the sign at 2 to give "  -12"; -123 in "999" finds no blank and
    // overflows.
    if (negative) {
        // The sign takes the nearest free numeric position left of the digits.
        int at = -1;
        for (int j = leftmost - 1; j >= 0; --j) {
            const QChar m = mask[j];
            if (!isDigitPosition(m) && m != u',')
                continue;
            if (out[j] == kBlank) {
                at = j;
                break;
            }
        }
        if (at < 0)
            return overflowText(mask);
        out[at] = u'-';
    }
    return out;
}

// With a mask, the output has one character per mask position. Without @R each literal also uses
// up a text character: "12345" in "99-99" gives "12-45", and with @R "12-34". A short text is
// padded with blanks; mask characters are not checked here.
QString transformText(const QString& text, const Picture& picture)
{
    if (!picture.hasMask())
        return picture.upper() ? upperText(text) : text;
    const QString& mask = picture.mask();
    QString out;
    out.reserve(mask.size());
    qsizetype src = 0;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar m = mask[i];
        if (picture.isLiteral(i)) {
            out += m;
            if (!picture.literalsApart())
                ++src; // the literal stands in the place of a character
            continue;
        }
        QChar c = src < text.size() ? text[src] : kBlank;
        ++src;
        if (m == u'!' || picture.upper())
            c = upperChar(c);
        out += c;
    }
    return out;
}

// Dates are always day-month-year; the picture is ignored.
QString transformDate(const QDate& date, const Picture&) { return dateToText(date); }

// A mask starting with 'Y' gives Y/N; any other gives T/F.
QString transformLogical(bool value, const Picture& picture)
{
    if (picture.mask().startsWith(u'Y'))
        return value ? QStringLiteral("Y") : QStringLiteral("N");
    return value ? QStringLiteral("T") : QStringLiteral("F");
}

// Only a fractional float gets 2 decimals under the default mask: 3.5 gives "         3.50", while
// 3.0 and integers give ten positions, "         3".
QString transform(const QVariant& value, const QString& pictureText)
{
    const Picture picture(pictureText);
    switch (kindOf(value)) {
    case ValueKind::Number: {
        const double v = value.toDouble();
        const bool isFloat = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
        return transformNumber(v, picture, isFloat && fractional(v) ? 2 : 0);
    }
    case ValueKind::Date:
        return transformDate(value.toDate(), picture);
    case ValueKind::Logical:
        return transformLogical(value.toBool(), picture);
    case ValueKind::Text:
        break;
    }
    return transformText(value.toString(), picture);
}

// A blank text is 0; a '-' is allowed only first, and the thousands separator is dropped only
// before the decimal separator. A lone "-", "." or "-." is 0, and any other character rejects the
// text.
std::optional<double> parseNumber(const QString& text, const Picture& picture)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    QString plain;
    bool seenPoint = false;
    bool seenDigit = false;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (isDigit(c)) {
            plain += c;
            seenDigit = true;
        } else if (c == u'-' && i == 0) {
            plain += c;
        } else if (c == picture.decimalSeparator() && !seenPoint) {
            plain += u'.';
            seenPoint = true;
        } else if (c == picture.thousandsSeparator() && !seenPoint) {
            continue;
        } else {
            return std::nullopt;
        }
    }
    if (!seenDigit)
        return plain == u"-" || plain == u"." || plain == u"-." ? std::optional<double>(0.0) : std::nullopt;
    // Only ASCII digits, '-' and '.' reach this point, so the Latin-1 conversion loses nothing.
    return dbf::val(plain.toLatin1().toStdString());
}

// --- EditBuffer -------------------------------------------------------------

EditBuffer::EditBuffer(ValueKind kind, const Picture& picture, int width, int decimals)
    : kind_(kind)
    , picture_(picture)
{
    // A number takes its width and decimals from its mask, so `decimals` counts only when there is
    // no mask. A text's width is the given one or the mask's length; a width of 0 stays open until
    // load.
    switch (kind_) {
    case ValueKind::Number:
        mask_ = picture_.hasMask() ? picture_.mask() : defaultNumberMask(decimals);
        width_ = int(mask_.size());
        widthFixed_ = true;
        decimals_ = numberLayout(mask_).decPositions;
        break;
    case ValueKind::Date:
        mask_ = QStringLiteral("99-99-9999");
        width_ = int(mask_.size());
        widthFixed_ = true;
        break;
    case ValueKind::Logical:
        mask_ = picture_.mask().startsWith(u'Y') ? QStringLiteral("Y") : QStringLiteral("L");
        width_ = 1;
        widthFixed_ = true;
        break;
    case ValueKind::Text:
        mask_ = picture_.mask();
        if (width > 0)
            width_ = width;
        else
            width_ = int(mask_.size());
        widthFixed_ = width_ > 0;
        break;
    }
    // For fixed layouts the literals are written in at once, so they show before any editing.
    text_ = pad(QString());
    if (fixedLayout()) {
        for (int i = 0; i < text_.size(); ++i)
            if (!isEditable(i))
                text_[i] = maskChar(i);
    }
}

// Past the mask the position behaves as 'X', so a text wider than its mask accepts any character
// there.
QChar EditBuffer::maskChar(int pos) const { return pos >= 0 && pos < mask_.size() ? mask_[pos] : QChar(u'X'); }

// leftJustified with truncation cuts a longer string to the width; a width of 0 leaves it as it
// is.
QString EditBuffer::pad(QString s) const
{
    if (width_ > 0)
        return s.leftJustified(width_, kBlank, true);
    return s;
}

// In a fixed layout characters stay in their cells, typing skips literals and deleting blanks a
// cell; otherwise deleting shifts the rest left. A text mask of template characters only is not
// fixed.
bool EditBuffer::fixedLayout() const
{
    switch (kind_) {
    case ValueKind::Date:
    case ValueKind::Logical:
        return true;
    case ValueKind::Number:
        return false;
    case ValueKind::Text:
        for (QChar c : mask_)
            if (!isTextTemplateChar(c))
                return true;
        return false;
    }
    return false;
}

// Positions 2 and 5 of a date are its dashes.
bool EditBuffer::isEditable(int pos) const
{
    switch (kind_) {
    case ValueKind::Date:
        return pos != 2 && pos != 5;
    case ValueKind::Text:
        return pos >= mask_.size() || isTextTemplateChar(mask_[pos]);
    case ValueKind::Number:
    case ValueKind::Logical:
        return true;
    }
    return true;
}

int EditBuffer::firstEditable() const { return nextEditable(0); }

// Returns width_ when no editable position is at or after pos; a field of width 0 returns pos
// unchanged.
int EditBuffer::nextEditable(int pos) const
{
    if (width_ == 0)
        return pos;
    for (int p = std::max(pos, 0); p < width_; ++p)
        if (isEditable(p))
            return p;
    return width_;
}

// Returns -1 when nothing editable lies before pos.
int EditBuffer::prevEditable(int pos) const
{
    for (int p = pos - 1; p >= 0; --p)
        if (isEditable(p))
            return p;
    return -1;
}

// "ab  " gives 2.
int EditBuffer::endPosition() const
{
    int end = int(text_.size());
    while (end > 0 && text_[end - 1] == kBlank)
        --end;
    return end;
}

void EditBuffer::load(const QVariant& value)
{
    switch (kind_) {
    case ValueKind::Number:
        text_ = pad(transformNumber(value.toDouble(), picture_, decimals_));
        return;
    case ValueKind::Date:
        text_ = dateToText(value.toDate());
        return;
    case ValueKind::Logical:
        // The logical mask is "Y" or "L", which is all transformLogical looks at.
        text_ = transformLogical(value.toBool(), Picture(mask_));
        return;
    case ValueKind::Text:
        break;
    }
    const QString s = value.toString();
    // The width is set once, from the first value loaded, and is fixed afterwards.
    if (!widthFixed_) {
        // A blank-padded field's copy tells the width, as a table field does.
        width_ = int(s.size());
        widthFixed_ = true;
    }
    text_ = pad(transformText(s, picture_));
}

void EditBuffer::setText(const QString& text) { text_ = pad(text); }

// A number must be valid number text that fits the width and is stored left-aligned; otherwise
// false is returned and the text is unchanged. For other kinds characters past the width are
// dropped, rejected ones become blanks, literals come back from the mask, and the result is always
// true.
bool EditBuffer::absorb(const QString& edited)
{
    if (kind_ == ValueKind::Number) {
        const QString t = edited.trimmed();
        if (t.size() > width_ || !numberTextValid(t))
            return false;
        text_ = pad(t);
        return true;
    }
    QString s;
    const int n = width_ > 0 ? std::min<int>(int(edited.size()), width_) : int(edited.size());
    for (int i = 0; i < n; ++i) {
        if (!isEditable(i)) {
            s += maskChar(i);
            continue;
        }
        const std::optional<QChar> c = acceptChar(edited[i], i);
        s += c ? *c : kBlank;
    }
    s = pad(s);
    for (int i = 0; i < s.size(); ++i)
        if (!isEditable(i))
            s[i] = maskChar(i);
    text_ = s;
    return true;
}

// A number that does not parse gives 0.0 with ok false. A logical is true only for T, Y or S. A
// text with @R and a mask gives only its editable characters; otherwise literals and padding stay
// in the value.
QVariant EditBuffer::value(bool* ok) const
{
    if (ok)
        *ok = true;
    switch (kind_) {
    case ValueKind::Number: {
        const std::optional<double> v = parseNumber(text_, picture_);
        if (!v) {
            if (ok)
                *ok = false;
            return 0.0;
        }
        return *v;
    }
    case ValueKind::Date:
        return textToDate(text_, ok);
    case ValueKind::Logical: {
        const QChar c = text_.isEmpty() ? kBlank : upperChar(text_[0]);
        return c == u'T' || c == u'Y' || c == u'S';
    }
    case ValueKind::Text:
        break;
    }
    if (picture_.literalsApart() && !mask_.isEmpty()) {
        QString s;
        for (int i = 0; i < text_.size(); ++i)
            if (isEditable(i))
                s += text_[i];
        return s;
    }
    return text_;
}

// Texts and logicals are always valid; numbers and dates only when they parse.
bool EditBuffer::isValid() const
{
    bool ok = false;
    value(&ok);
    return ok;
}

// Only editable cells count, so a field showing nothing but its literals is blank.
bool EditBuffer::isBlank() const
{
    for (int i = 0; i < text_.size(); ++i)
        if (isEditable(i) && text_[i] != kBlank)
            return false;
    return true;
}

// Control characters and characters the code page cannot hold are rejected for every kind.
// Logicals are normalised to the mask's pair, so 's' in a "Y" field gives 'Y'. A number accepts
// only digits here; its sign and separators are handled by typeNumber. In text masks '#' also
// takes blank, '+' and '-'.
std::optional<QChar> EditBuffer::acceptChar(QChar c, int pos) const
{
    if (c.unicode() < 0x20 || c.unicode() == 0x7F)
        return std::nullopt;
    // Only what the tables' code page can hold may be typed.
    bool lossless = true;
    toAnsi(QString(c), &lossless);
    if (!lossless)
        return std::nullopt;
    switch (kind_) {
    case ValueKind::Date:
        if (!isEditable(pos) || !isDigit(c))
            return std::nullopt;
        return c;
    case ValueKind::Logical: {
        const QChar u = upperChar(c);
        const bool yes = u == u'T' || u == u'Y' || u == u'S';
        const bool no = u == u'F' || u == u'N';
        if (!yes && !no)
            return std::nullopt;
        if (mask_.startsWith(u'Y'))
            return yes ? QChar(u'Y') : QChar(u'N');
        return yes ? QChar(u'T') : QChar(u'F');
    }
    case ValueKind::Number:
        return isDigit(c) ? std::optional<QChar>(c) : std::nullopt;
    case ValueKind::Text:
        break;
    }
    QChar out = c;
    switch (maskChar(pos).unicode()) {
    case u'9':
        if (!isDigit(c))
            return std::nullopt;
        break;
    case u'#':
        if (!isDigit(c) && c != kBlank && c != u'+' && c != u'-')
            return std::nullopt;
        break;
    case u'A':
        if (!c.isLetter())
            return std::nullopt;
        break;
    case u'N':
        if (!c.isLetterOrNumber())
            return std::nullopt;
        break;
    case u'!':
        out = upperChar(c);
        break;
    case u'L':
    case u'Y': {
        const QChar u = upperChar(c);
        if (u != u'T' && u != u'F' && u != u'Y' && u != u'N' && u != u'S')
            return std::nullopt;
        out = u;
        break;
    }
    case u'X':
        break;
    default:
        return std::nullopt; // a literal position
    }
    if (picture_.upper())
        out = upperChar(out);
    return out;
}

bool EditBuffer::removeSelection(QString& s, Cursor& c) const
{
    if (c.selLength <= 0)
        return false;
    // The selection is clamped to the text, so a stale cursor cannot index past it.
    const int start = std::clamp(c.selStart, 0, int(s.size()));
    const int end = std::clamp(c.selStart + c.selLength, start, int(s.size()));
    if (fixedLayout()) {
        for (int i = start; i < end; ++i)
            if (isEditable(i))
                s[i] = kBlank;
    } else {
        s.remove(start, end - start);
        s = pad(s);
    }
    c.pos = start;
    c.selStart = start;
    c.selLength = 0;
    return true;
}

// A leading '-' takes one integer position, and the decimal separator is allowed once and only
// when there are decimals. With mask "999.99", "-12.5" fits (3 and 1), while "-123" needs 4
// integer positions and fails.
bool EditBuffer::numberTextValid(const QString& s) const
{
    const QString t = s.trimmed();
    if (t.isEmpty())
        return true;
    const bool negative = t.startsWith(u'-');
    int intDigits = 0;
    int decDigits = 0;
    bool inDecimals = false;
    for (int i = negative ? 1 : 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (isDigit(c))
            ++(inDecimals ? decDigits : intDigits);
        else if (c == picture_.decimalSeparator() && decimals_ > 0 && !inDecimals)
            inDecimals = true;
        else if (c == picture_.thousandsSeparator() && !inDecimals)
            continue;
        else
            return false;
    }
    const NumberLayout layout = numberLayout(mask_);
    return intDigits + (negative ? 1 : 0) <= layout.intPositions && decDigits <= decimals_;
}

// Works on a copy and keeps it only if the result is still valid number text. An insert that
// overflows the width drops a trailing blank, else a leading one (moving the insertion point
// left), else is refused: in width 6, typing '3' at 2 in "12    " gives "123   " with the cursor
// at 3.
bool EditBuffer::typeNumber(QChar c, Cursor& cursor, bool overwrite)
{
    QString s = text_;
    Cursor cur = cursor;
    removeSelection(s, cur);
    QChar ch;
    if (isDigit(c) || c == u'-') {
        ch = c;
    } else if (c == u'.' || c == u',') {
        // Either key gives the decimal point while the number has none, so
        // the keypad's point works with European pictures too.
        if (decimals_ > 0 && !s.contains(picture_.decimalSeparator()))
            ch = picture_.decimalSeparator();
        else if (c == picture_.thousandsSeparator())
            ch = c;
        else
            return false;
    } else {
        return false;
    }
    int p = std::clamp(cur.pos, 0, int(s.size()));
    if (overwrite && p < s.size()) {
        s[p] = ch;
    } else {
        s.insert(p, ch);
        if (s.size() > width_) {
            if (s.back() == kBlank) {
                s.chop(1);
            } else if (s.front() == kBlank) {
                s.remove(0, 1);
                --p;
            } else {
                return false;
            }
        }
    }
    if (!numberTextValid(s))
        return false;
    text_ = s;
    cursor = { p + 1, p + 1, 0 };
    return true;
}

// A fixed layout first moves past literals, and a position past the width refuses the character.
// Overwrite or a fixed layout replaces the cell; otherwise the character is inserted. In a date,
// typing '1' and '2' from 0 leaves the cursor at 3, past the dash.
bool EditBuffer::typeChar(QChar c, Cursor& cursor, bool overwrite)
{
    if (kind_ == ValueKind::Number)
        return typeNumber(c, cursor, overwrite);
    QString s = text_;
    Cursor cur = cursor;
    removeSelection(s, cur);
    const bool fixed = fixedLayout();
    int p = std::max(cur.pos, 0);
    if (fixed)
        p = nextEditable(p);
    if (width_ > 0 && p >= width_)
        return false;
    p = std::min(p, int(s.size()));
    const std::optional<QChar> a = acceptChar(c, p);
    if (!a)
        return false;
    if (overwrite || fixed) {
        if (p < s.size())
            s[p] = *a;
        else
            s.append(*a);
    } else {
        s.insert(p, *a);
        if (width_ > 0 && s.size() > width_) {
            // Inserting pushes the text right into its trailing blanks; a
            // full field takes nothing more.
            if (s.back() != kBlank)
                return false;
            s.chop(1);
        }
    }
    ++p;
    if (fixed && p < width_)
        p = nextEditable(p);
    text_ = s;
    cursor = { p, p, 0 };
    return true;
}

// Removing a selection counts as the backspace. A fixed layout blanks the previous editable cell
// and moves there; otherwise the character before the cursor is removed and the text re-padded. A
// number refuses a result it cannot hold: removing the point from "99.5" in "99.99" needs three
// integer positions.
bool EditBuffer::backspace(Cursor& cursor)
{
    QString s = text_;
    Cursor cur = cursor;
    if (!removeSelection(s, cur)) {
        if (fixedLayout()) {
            const int p = prevEditable(cur.pos);
            if (p < 0)
                return false;
            s[p] = kBlank;
            cur.pos = p;
        } else {
            if (cur.pos <= 0 || cur.pos > s.size())
                return false;
            s.remove(cur.pos - 1, 1);
            s = pad(s);
            --cur.pos;
        }
    }
    if (kind_ == ValueKind::Number && !numberTextValid(s))
        return false;
    text_ = s;
    cursor = { cur.pos, cur.pos, 0 };
    return true;
}

// In a fixed layout the next editable cell at or after the cursor is blanked and the cursor stays;
// otherwise the character at the cursor is removed and the rest shifts left.
bool EditBuffer::deleteChar(Cursor& cursor)
{
    QString s = text_;
    Cursor cur = cursor;
    if (!removeSelection(s, cur)) {
        if (fixedLayout()) {
            const int p = nextEditable(cur.pos);
            if (p >= s.size())
                return false;
            s[p] = kBlank;
        } else {
            if (cur.pos < 0 || cur.pos >= s.size())
                return false;
            s.remove(cur.pos, 1);
            s = pad(s);
        }
    }
    if (kind_ == ValueKind::Number && !numberTextValid(s))
        return false;
    text_ = s;
    cursor = { cur.pos, cur.pos, 0 };
    return true;
}

void EditBuffer::clear(Cursor& cursor)
{
    QString s = pad(QString());
    for (int i = 0; i < s.size(); ++i)
        if (!isEditable(i))
            s[i] = maskChar(i);
    text_ = s;
    // A number's cursor goes to 0; others go to the first editable cell, which is 0 for a field of
    // width 0.
    const int p = kind_ == ValueKind::Number ? 0 : firstEditable();
    cursor = { p, p, 0 };
}

} // namespace kit
