// The date picker. See datepicker.h.
#include "ui/datepicker.h"

#include "platform/kit/dialog.h"
#include "platform/kit/draw.h"
#include "platform/kit/get.h"
#include "shell/app.h"
#include "shell/common.h"
#include "ui/tcalendar.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace ui {

namespace {

constexpr int kPickerWidth = 194;
constexpr int kPickerHeight = 176;

// Steps the calendar's date by whole months, keeping the day or the last
// day of a shorter month.
void stepMonth(QLabel* oSay, TCalendar* cal, int by)
{
    if (!cal)
        return;
    const QDate d = cal->dDate();
    const int index = d.year() * 12 + (d.month() - 1) + by;
    const int year = index / 12;
    const int month = index % 12 + 1;
    const QDate first = NS2DATE(1, month, year);
    if (first.isValid()) {
        const int day = std::min(d.day(), first.daysInMonth());
        cal->Set2Date(QDate(), day, month, year);
    }
    cal->update();
    if (oSay)
        oSay->setText(pickerCaption(cal->dDate()));
    cal->setFocus(Qt::OtherFocusReason);
}

// The button's picture: a small calendar leaf, drawn here.
QIcon calendarIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(200, 60, 50));
    p.setPen(QColor(120, 120, 120));
    for (int y = 8; y <= 12; y += 2)
        for (int x = 3; x <= 12; x += 3)
            p.drawPoint(x, y);
    p.fillRect(9, 10, 3, 2, QColor(40, 90, 180));
    return QIcon(pm);
}

} // namespace

int NDIASMES(const QDate& dDate) { return NDAYSMONTH(dDate); }

QDate NS2DATE1(int nDay, int nMonth, int nYear) { return NS2DATE(nDay, nMonth, nYear); }

QString MONTH2STR(const QDate& dDate, const QString& language)
{
    QString lang = language;
    if (lang.isEmpty())
        lang = (OAPP() && !OAPP()->cLanguage.isEmpty()) ? OAPP()->cLanguage : QStringLiteral("ES");
    if (!dDate.isValid())
        return {};
    static const char16_t* const kEs[] = { u"Enero", u"Febrero", u"Marzo", u"Abril", u"Mayo", u"Junio", u"Julio",
        u"Agosto", u"Septiembre", u"Octubre", u"Noviembre", u"Diciembre" };
    static const char16_t* const kEn[] = { u"January", u"Febrary", u"March", u"April", u"May", u"June", u"July",
        u"August", u"September", u"October", u"November", u"December" };
    const int m = dDate.month() - 1;
    if (lang.compare(QStringLiteral("ES"), Qt::CaseInsensitive) == 0)
        return QString::fromUtf16(kEs[m]);
    if (lang.compare(QStringLiteral("EN"), Qt::CaseInsensitive) == 0)
        return QString::fromUtf16(kEn[m]);
    return {};
}

QString pickerCaption(const QDate& dDate)
{
    return MONTH2STR(dDate) + QStringLiteral(" / ") + QStringLiteral("%1").arg(dDate.year(), 4, 10, QLatin1Char('0'));
}

void MESARRIBA(QLabel* oSay, TCalendar* oCalendar) { stepMonth(oSay, oCalendar, -1); }
void MESABAJO(QLabel* oSay, TCalendar* oCalendar) { stepMonth(oSay, oCalendar, +1); }

std::optional<QDate> SELECFECHA(const QDate& dDate, kit::TGet* oGet)
{
    bool accepted = false;
    const QDate start = dDate.isValid() ? dDate : QDate::currentDate();
    QWidget* field = oGet ? oGet->widget() : nullptr;
    const QPoint at = field ? ADJUSTWND(field, kPickerWidth, kPickerHeight) : QPoint();
    const QFont bold = kit::boldFont(kit::guiFont());

    kit::TDialog dlg(
        QStringLiteral("Ut_Calendario"), field ? field->window() : nullptr, QStringLiteral("Selección de fecha"));
    if (!dlg.isValid())
        return std::nullopt;
    dlg.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QPalette pal = dlg.palette();
    pal.setColor(QPalette::Window, kit::toQColor(kit::sysColour(kit::BtnFace)));
    pal.setColor(QPalette::WindowText, kit::toQColor(kit::sysColour(kit::BtnText)));
    dlg.setPalette(pal);

    CalendarOptions o;
    o.nClrText = kit::kBlack;
    o.nClrPane = kit::lowerChannels(kit::sysColour(kit::BtnFace), 0x141414);
    o.nClrTOption = kit::kBlack;
    o.nClrPOption = 0xFCDBC1;
    o.bAction = [&accepted, &dlg](const QDate&) {
        accepted = true;
        dlg.end(QDialog::Accepted);
        return QVariant(true);
    };
    o.lBorder = false;
    o.lBold = true;
    o.lEurop = true;
    o.lGrid = false;
    o.lHeader = true;
    o.nClrPHeader = kit::sysColour(kit::BtnFace);
    o.nClrTHeader = 0xFF7E00;
    o.lClrSundays = true;
    TCalendar* cal = TCalendar::Redefine(&dlg, 11, start, o);
    cal->SetFont(kit::TDialog::programFont());
    cal->setCursor(Qt::PointingHandCursor);

    QLabel* label = dlg.control<QLabel>(10);
    label->setFont(bold);
    QPalette lp = label->palette();
    lp.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(lp);
    label->setText(pickerCaption(cal->dDate()));
    auto* prev = dlg.control<QPushButton>(20);
    prev->setToolTip(QStringLiteral(" mes anterior "));
    QObject::connect(prev, &QPushButton::clicked, &dlg, [label, cal] {
        MESARRIBA(label, cal);
        QCoreApplication::processEvents();
    });
    auto* next = dlg.control<QPushButton>(21);
    next->setToolTip(QStringLiteral(" mes siguiente "));
    QObject::connect(next, &QPushButton::clicked, &dlg, [label, cal] {
        MESABAJO(label, cal);
        QCoreApplication::processEvents();
    });

    if (field)
        dlg.move(at);
    dlg.activate(
        [&dlg, cal, field, at] {
            if (field)
                dlg.move(at);
            cal->setFocus(Qt::OtherFocusReason);
        },
        false);

    if (!accepted)
        return std::nullopt;
    const QDate chosen = cal->dDate();
    if (oGet)
        oGet->setText(chosen.toString(QStringLiteral("dd-MM-yyyy")));
    return chosen;
}

QToolButton* addDateButton(kit::TGet* oGet)
{
    QWidget* field = oGet ? oGet->widget() : nullptr;
    if (!field || !field->parentWidget())
        return nullptr;
    auto* button = new QToolButton(field->parentWidget());
    button->setObjectName(field->objectName() + QStringLiteral("_fecha"));
    button->setIcon(calendarIcon());
    button->setToolTip(QStringLiteral("Seleccionar fecha"));
    button->setFocusPolicy(Qt::NoFocus);
    const int side = field->height();
    button->setGeometry(field->x() + field->width() + 1, field->y(), side, side);
    button->show();
    QObject::connect(button, &QToolButton::clicked, field, [oGet] {
        SELECFECHA(oGet->varGet().toDate(), oGet);
        oGet->setFocus();
        QCoreApplication::processEvents();
    });
    return button;
}

} // namespace ui
