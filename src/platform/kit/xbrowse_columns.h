// The columns of the record grid and how their values become text.
//
// A column shows a field of the row source, or a value computed on the
// current record (the grid puts the source's pointer on each row before it
// asks), or a bitmap chosen per row. Numbers are never formatted through
// QLocale (Qt's Spanish number formats are wrong); a column's picture
// ("@E 999,999", "9999", "@!") is applied by the small formatter here.
#pragma once

#include <QFont>
#include <QString>
#include <QVariant>
#include <functional>

namespace kit {

struct XbColumn {
    QString header; // caption of the column header
    int width = 80; // pixels
    QString picture; // xBase picture, empty for none
    Qt::Alignment alignment = {}; // empty: numbers right, the rest left
    QString field; // a field of the row source...
    std::function<QVariant()> value; // ...or a value computed on the current record
    std::function<QString()> bitmap; // bitmap column: the row's bitmap name ("" = none)
    std::function<QString(const QVariant&)> format; // own text of a value (overrides picture)
    std::function<void()> onDoubleClick; // run on a double click in this column
};

// The text of a value without picture: text as stored, whole numbers without
// decimals, other numbers with up to the digits they carry, dates as
// dd-mm-yyyy (blanks for an empty date), logicals ".T." / ".F.".
QString plainText(const QVariant& value);

// The text of a value through an xBase picture (kit::transform); without a
// picture, plainText().
QString pictureText(const QVariant& value, const QString& picture);

// A column width given for the classic 8-point interface font, whose digits
// are 6 pixels wide, scaled to the width the same text takes in `font`: the
// windows' column widths are written for that font, and a wider one would
// cut a ten-digit code in its 70 pixels. Never narrower than given.
int scaledColumnWidth(int width, const QFont& font);

} // namespace kit
