// Pictures of the controls as a user sees them: an auto-completing field in
// the middle of a completion, and the date picker open over a date field.
// With KESTROVA_SCREENSHOTS naming a folder, the pictures are saved there
// (docs/ keeps the ones in the repository); without it they are only made
// and checked.
#include "platform/kit/dialog.h"
#include "platform/kit/draw.h"
#include "platform/kit/get.h"
#include "platform/kit/responder.h"
#include "ui/datepicker.h"
#include "ui/tautoget.h"
#include "ui/tcalendar.h"

#include "qt_support.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace ui;

namespace {

// A part of the books form: labels, fields, the calendar button of the date.
class BookForm {
public:
    BookForm()
    {
        dlg.setWindowTitle(QStringLiteral("Libros - Modificar"));
        dlg.setFont(kit::TDialog::programFont());
        dlg.resize(470, 250);
        auto* box = new QGroupBox(QStringLiteral("Datos del libro"), &dlg);
        box->setGeometry(10, 8, 450, 190);
        int y = 26;
        auto row = [&](const QString& label, int width) {
            auto* l = new QLabel(label, box);
            l->setGeometry(12, y + 3, 120, 20);
            auto* e = new QLineEdit(box);
            e->setGeometry(136, y, width, 24);
            l->setBuddy(e);
            y += 31;
            return e;
        };
        title = row(QStringLiteral("&Título:"), 300);
        author = row(QStringLiteral("&Autor:"), 300);
        publisher = row(QStringLiteral("&Editorial:"), 300);
        language = row(QStringLiteral("&Idioma:"), 150);
        date = row(QStringLiteral("Fecha de &compra:"), 100);
        auto* ok = new QPushButton(QStringLiteral("&Aceptar"), &dlg);
        ok->setGeometry(290, 210, 80, 28);
        ok->setDefault(true);
        auto* cancel = new QPushButton(QStringLiteral("&Cancelar"), &dlg);
        cancel->setGeometry(380, 210, 80, 28);

        new kit::TGet(title, kit::bind(vTitle));
        authorGet = new TAutoGet(author, kit::bind(vAuthor), writers);
        new TAutoGet(publisher, kit::bind(vPublisher));
        new kit::TGet(language, kit::bind(vLanguage));
        dateGet = new kit::TGet(date, kit::bind(vDate));
        dateButton = addDateButton(dateGet);
    }

    QDialog dlg;
    QLineEdit *title, *author, *publisher, *language, *date;
    TAutoGet* authorGet = nullptr;
    kit::TGet* dateGet = nullptr;
    QToolButton* dateButton = nullptr;
    TAGet::List writers = std::make_shared<QStringList>(
        QStringList { QStringLiteral("Galdós, Benito Pérez"), QStringLiteral("García Lorca, Federico"),
            QStringLiteral("García Márquez, Gabriel"), QStringLiteral("Garcilaso de la Vega") });
    QString vTitle = QStringLiteral("Cien años de soledad").leftJustified(40);
    QString vAuthor = QString(40, u' ');
    QString vPublisher = QStringLiteral("Sudamericana").leftJustified(40);
    QString vLanguage = QStringLiteral("Español").leftJustified(15);
    QDate vDate = QDate(2024, 3, 12);
};

void save(const QImage& img, const QString& name) { testsupport::saveScreenshot(img, name); }

int pixelsNear(const QImage& img, const QColor& c, int tolerance = 8)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            n += std::abs(p.red() - c.red()) <= tolerance && std::abs(p.green() - c.green()) <= tolerance
                && std::abs(p.blue() - c.blue()) <= tolerance;
        }
    return n;
}

TEST(Screenshots, AutoCompletingFieldMidCompletion)
{
    kit::ScriptedResponder quiet;
    BookForm form;
    form.dlg.show();
    QApplication::setActiveWindow(&form.dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form.dlg));
    form.author->setFocus();
    for (QChar c : QStringLiteral("garcía m"))
        QTest::sendKeyEvent(QTest::Click, form.author, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    ASSERT_EQ(form.author->selectedText(), QStringLiteral("árquez, Gabriel"));
    const QImage shot = form.dlg.grab().toImage();
    EXPECT_EQ(shot.size(), form.dlg.size() * form.dlg.devicePixelRatio());
    // The completed part shows in the selection colour.
    EXPECT_GT(pixelsNear(shot, form.author->palette().color(QPalette::Highlight)), 100);
    save(shot, QStringLiteral("autoget-completing.png"));
}

TEST(Screenshots, DatePickerOpenOverADateField)
{
    kit::ScriptedResponder quiet;
    BookForm form;
    form.dlg.move(40, 40);
    form.dlg.show();
    QApplication::setActiveWindow(&form.dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form.dlg));
    QImage composite;
    QTimer::singleShot(0, [&] {
        QDialog* picker = nullptr;
        testsupport::waitUntil([&] {
            picker = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            return picker && picker->isVisible();
        });
        ASSERT_NE(picker, nullptr);
        auto* cal = picker->findChild<TCalendar*>(QStringLiteral("id11"));
        ASSERT_NE(cal, nullptr);
        testsupport::waitUntil([&] { return cal->hasFocus(); }, 2000);
        QTest::keyClick(cal, Qt::Key_Right);
        QTest::keyClick(cal, Qt::Key_Right);
        QApplication::processEvents();

        // The two windows as they stand on the screen, on a plain desktop.
        const QRect formRect = form.dlg.frameGeometry();
        const QRect pickRect(picker->pos(), picker->size());
        const QRect all = formRect.united(pickRect).adjusted(-16, -16, 16, 16);
        composite = QImage(all.size(), QImage::Format_RGB32);
        composite.fill(QColor(0x3A, 0x6E, 0xA5));
        QPainter p(&composite);
        for (const auto& [w, r] : { std::pair<QWidget*, QRect>(&form.dlg, QRect(form.dlg.pos(), form.dlg.size())),
                 std::pair<QWidget*, QRect>(picker, pickRect) }) {
            const QRect at = r.translated(-all.topLeft());
            p.fillRect(at.adjusted(2, 2, 4, 4), QColor(0, 0, 0, 60)); // a soft shadow
            p.drawPixmap(at.topLeft(), w->grab());
            p.setPen(QColor(0x70, 0x70, 0x70));
            p.drawRect(at.adjusted(-1, -1, 0, 0));
        }
        p.end();
        QTest::keyClick(cal, Qt::Key_Return);
    });
    QTest::mouseClick(form.dateButton, Qt::LeftButton);
    EXPECT_EQ(form.vDate, QDate(2024, 3, 14));
    ASSERT_FALSE(composite.isNull());
    // The selected day's light-blue gradient and the red Sundays are there.
    EXPECT_GT(pixelsNear(composite, QColor(0xC2, 0xDB, 0xFC), 12), 20);
    EXPECT_GT(pixelsNear(composite, QColor(0xFF, 0, 0), 40), 10);
    save(composite, QStringLiteral("datepicker-open.png"));
}

} // namespace
