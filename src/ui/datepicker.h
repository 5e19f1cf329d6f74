// The date picker (`SELECFECHA`): a small modal dialog with a month
// calendar just below a date field. The user moves between months with two
// buttons and accepts a day with Enter or a double click; the chosen date is
// written into the field. Esc or the close box leave the field as it was.
//
// The date fields of the forms get a small calendar button beside them
// (addDateButton) that opens the picker on the field's date and gives the
// field the focus again afterwards.
//
// Thread-safety: GUI thread only.
#pragma once

#include <QDate>
#include <QString>
#include <optional>

class QLabel;
class QToolButton;

namespace kit {
class TGet;
}

namespace ui {

class TCalendar;

// Opens the picker on dDate (today when empty) below oGet. Returns the date
// accepted, written into oGet as its text, or nothing when the user left
// without accepting.
std::optional<QDate> SELECFECHA(const QDate& dDate, kit::TGet* oGet);

// The previous and the next month, keeping the day of the month or the last
// day of a shorter month; the label and the calendar are shown again. A
// month before January of the year 1 or after December 9999 is not shown.
void MESARRIBA(QLabel* oSay, TCalendar* oCalendar);
void MESABAJO(QLabel* oSay, TCalendar* oCalendar);

// The days of the date's month; 0 for an empty date.
int NDIASMES(const QDate& dDate);
// The month's name in the application's language ("ES" by default:
// "Enero" … "Diciembre"; "EN": "January" …); empty for another language.
QString MONTH2STR(const QDate& dDate, const QString& language = {});
// As NS2DATE.
QDate NS2DATE1(int nDay, int nMonth, int nYear);

// The text the picker's label shows for a date: "Marzo / 2024".
QString pickerCaption(const QDate& dDate);

// Places a small calendar button just right of a date field; a click opens
// the picker on the field's date, then the field takes the focus again.
QToolButton* addDateButton(kit::TGet* oGet);

} // namespace ui
