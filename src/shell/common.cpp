#include "shell/common.h"

#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"
#include "platform/kit/desktop.h"
#include "platform/kit/dialog.h"
#include "platform/kit/filedialogs.h"
#include "platform/kit/folder.h"
#include "platform/kit/get.h"
#include "platform/kit/picture.h"
#include "platform/kit/xbrowse.h"
#include "shell/addresslink.h"
#include "shell/msgbox.h"
#include "shell/paths.h"

#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace {

// The automatic code has ten digits.
constexpr int kCodeDigits = 10;
constexpr quint64 kLargestCode = 9999999999ULL;

} // namespace

// ---------------------------------------------------------------------------

bool isEmptyValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return true;
    if (kit::kindOf(value) == kit::ValueKind::Number)
        return value.toDouble() == 0.0;
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().trimmed().isEmpty();
    case QMetaType::QDate:
        return !value.toDate().isValid();
    case QMetaType::Bool:
        return !value.toBool();
    case QMetaType::QStringList:
        return value.toStringList().isEmpty();
    case QMetaType::QVariantList:
        return value.toList().isEmpty();
    default:
        return value.toString().trimmed().isEmpty();
    }
}

bool VALEMPTY(const QVariant& value, QWidget* field)
{
    if (!isEmptyValue(value))
        return true;
    MSGSTOP(QStringLiteral("Es obligatorio rellenar este campo."));
    if (field)
        field->setFocus();
    return false;
}

bool recheckFields(
    const QList<kit::TControl*>& controls, kit::TFolder* folder, const std::function<bool(kit::TGet&)>& which)
{
    for (kit::TControl* control : controls) {
        auto* get = qobject_cast<kit::TGet*>(control);
        if (!get || !which(*get) || !get->hasValid() || get->runValid())
            continue;
        if (folder)
            folder->showPageOf(get->widget());
        get->setFocus();
        return false;
    }
    return true;
}

bool CHECKGETS(const QList<kit::TControl*>& controls, kit::TFolder* folder)
{
    return recheckFields(controls, folder, [](kit::TGet& get) { return get.isPlainGet(); });
}

void DLGCENTER(QWidget* dialog, QWidget* window)
{
    if (!dialog)
        return;
    QRect over;
    if (window) {
        over = QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    } else if (QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen()) {
        over = screen->availableGeometry();
    } else {
        return;
    }
    const QSize size = dialog->frameGeometry().size();
    dialog->move(over.center() - QPoint(size.width() / 2, size.height() / 2));
}

QStringList AGETFONT(QWidget* window, const FontSource& source)
{
    if (!window) {
        MSGALERT(QStringLiteral("Error al procesar el manejador de la ventana.\r\n"
                                "Sólo podrá usar las fuentes predefinidas."));
        return {};
    }
    const FontSource read = source ? source : FontSource([] { return QFontDatabase::families(); });
    QStringList names;
    // The font list can come back empty while the system is still loading it.
    for (int attempt = 0; attempt < 5 && names.isEmpty(); ++attempt)
        names = read();
    if (names.isEmpty()) {
        MSGALERT(QStringLiteral("Error al obtener las fuentes.\r\nSólo podrá usar las fuentes predefinidas."));
        return {};
    }
    std::sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

void GETDIR(QLineEdit* field, const FolderPicker& picker)
{
    if (!field)
        return;
    const QString start = nativePath(field->text().trimmed());
    const QString chosen = picker ? picker(field, start) : kit::chooseFolder(QString(), start, field->window());
    if (chosen.isEmpty())
        return;
    field->setText(chosen.endsWith(u'/') || chosen.endsWith(u'\\') ? chosen : chosen + u'/');
}

QPoint ADJUSTWND(QWidget* control, int width, int height)
{
    if (!control)
        return {};
    QPoint at = control->mapToGlobal(QPoint(0, control->height()));
    QScreen* screen = control->screen() ? control->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return at;
    const QRect area = screen->geometry();
    if (at.x() + width > area.x() + area.width())
        at.setX(area.x() + area.width() - width);
    if (at.y() + height > area.y() + area.height())
        at.setY(area.y() + area.height() - height);
    // A pop-up larger than the screen keeps at least its top-left corner on it.
    at.setX(std::max(at.x(), area.x()));
    at.setY(std::max(at.y(), area.y()));
    return at;
}

int showPickList(kit::TDialog& dlg, QWidget* callingField, QWidget* focus)
{
    // The size the pick list's dialog is drawn at.
    constexpr int kWidth = 536;
    constexpr int kHeight = 314;
    QPointer<QWidget> field(callingField);
    QPointer<QWidget> focused(focus);
    if (field)
        dlg.move(ADJUSTWND(field, kWidth, kHeight));
    return dlg.activate(
        [&dlg, field, focused] {
            if (field)
                dlg.move(ADJUSTWND(field, kWidth, kHeight));
            // The entry the list opened on shows among its neighbours, not
            // alone at the top of the list.
            if (auto* grid = qobject_cast<kit::TXBrowse*>(focused.data()))
                grid->centreCurrent();
            if (focused)
                focused->setFocus();
        },
        !callingField);
}

int GETFREESYSTEMRESOURCES(int) { return 0; }

std::function<QVariant()> BTITULO(const QStringList& titles, int position)
{
    const QString title = position >= 1 && position <= titles.size() ? titles.at(position - 1) : QString();
    return [title] { return QVariant(title); };
}

QString BPICTURE(const QStringList& pictures, int position)
{
    return position >= 1 && position <= pictures.size() ? pictures.at(position - 1) : QString();
}

QString counterText(qint64 value)
{
    constexpr int kWidth = 7;
    QString digits = QString::number(value < 0 ? -value : value);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u'.');
    if (value < 0)
        digits.prepend(u'-');
    if (digits.size() > kWidth)
        return QString(kWidth, u'*');
    return digits.rightJustified(kWidth, u' ');
}

NextCode nextItemCode(const QString& lastCode)
{
    qsizetype i = 0;
    while (i < lastCode.size() && lastCode.at(i) == u' ')
        ++i;
    QString digits;
    while (i < lastCode.size() && lastCode.at(i) >= u'0' && lastCode.at(i) <= u'9')
        digits += lastCode.at(i++);
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);

    if (digits.size() > kCodeDigits)
        return { NextCode::Exhausted, {} };
    const quint64 value = digits.toULongLong();
    if (value != 0) {
        if (value >= kLargestCode)
            return { NextCode::Exhausted, {} };
        return { NextCode::Proposed, QString::number(value + 1).rightJustified(kCodeDigits, u'0') };
    }
    const QString trimmed = lastCode.trimmed();
    if (trimmed.isEmpty() || trimmed == QStringLiteral("0000000000"))
        return { NextCode::Proposed, QStringLiteral("0000000001") };
    return { NextCode::NotNumeric, {} };
}

QString nextCodeWarning(NextCode::Outcome outcome, bool fromButton)
{
    QString text = outcome == NextCode::Exhausted
        ? QStringLiteral("Es imposible incrementar automáticamente el código porque ya se ha "
                         "alcanzado el mayor código numérico (9999999999).")
        : QStringLiteral("Es imposible incrementar automáticamente el código porque no está "
                         "siguiendo un patrón numérico.");
    if (!fromButton)
        text += QStringLiteral(" Si no desea que el programa lo intente generar, desactive la opción desde el "
                               "panel de configuración.");
    return text;
}

// ---------------------------------------------------------------------------
// Web and mail addresses.

bool GOWEB(const QString& address)
{
    if (address.trimmed().isEmpty()) {
        MSGALERT(QStringLiteral("No hay ninguna dirección que abrir."));
        return false;
    }
    const links::Link link = links::webLink(address);
    if (!link.ok()) {
        MSGALERT(links::refusalText(link.verdict));
        return false;
    }
    if (!kit::openUrl(link.url)) {
        MSGALERT(link.verdict == links::Verdict::Mail
                ? QStringLiteral("No se ha podido abrir el programa de correo.")
                : QStringLiteral("No se ha podido abrir la dirección en el navegador."));
        return false;
    }
    return true;
}

bool GOMAIL(const QString& address)
{
    if (address.trimmed().isEmpty()) {
        MSGALERT(QStringLiteral("No hay ninguna dirección de correo a la que escribir."));
        return false;
    }
    const links::Link link = links::mailLink(address);
    if (!link.ok()) {
        MSGALERT(links::refusalText(link.verdict));
        return false;
    }
    if (!kit::openUrl(link.url)) {
        MSGALERT(QStringLiteral("No se ha podido abrir el programa de correo."));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------

FieldBlock BCAMPO(const QStringList& fields, int position, dbf::Table& table)
{
    const QString name = position >= 1 && position <= fields.size() ? fields.at(position - 1).trimmed() : QString();
    const int i = name.isEmpty() ? -1 : table.fieldIndex(kit::toAnsi(name));
    if (i < 0)
        return { [] { return QVariant(); }, [](const QVariant&) { return false; } };
    const dbf::FieldType type = table.field(i).type;
    dbf::Table* t = &table;
    FieldBlock block;
    block.get = [t, i, type]() -> QVariant {
        if (t->eof())
            return {};
        switch (type) {
        case dbf::FieldType::numeric:
        case dbf::FieldType::floating:
            return t->number(i);
        case dbf::FieldType::date: {
            const dbf::Date d = t->date(i);
            return d.empty() ? QDate() : QDate(d.year, d.month, d.day);
        }
        case dbf::FieldType::logical:
            return t->logical(i);
        case dbf::FieldType::memo: {
            auto memo = t->memo(i);
            return memo.ok() ? kit::fromAnsi(*memo) : QString();
        }
        case dbf::FieldType::character:
            break;
        }
        return kit::fromAnsi(t->rawField(i));
    };
    block.set = [t, i, type](const QVariant& value) {
        if (t->eof())
            return false;
        switch (type) {
        case dbf::FieldType::numeric:
        case dbf::FieldType::floating:
            return t->putNumber(i, value.toDouble()).ok();
        case dbf::FieldType::date: {
            const QDate d = value.toDate();
            return t->putDate(i, d.isValid() ? dbf::Date { d.year(), d.month(), d.day() } : dbf::Date {}).ok();
        }
        case dbf::FieldType::logical:
            return t->putLogical(i, value.toBool()).ok();
        case dbf::FieldType::memo:
            return t->putMemo(i, kit::toAnsi(value.toString())).ok();
        case dbf::FieldType::character:
            break;
        }
        return t->putText(i, kit::toAnsi(value.toString())).ok();
    };
    return block;
}

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }
