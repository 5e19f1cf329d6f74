// The program's message boxes, shown for real and answered with keys and
// clicks, and the routing of every message through the responder.
#include "platform/kit/dialog.h"
#include "platform/kit/responder.h"
#include "qt_support.h"
#include "shell/msgbox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs `act` on the box once it is on screen, and records what it shows.
struct BoxProbe {
    QString title;
    QString text;
    bool hasBitmap = false;
    QSize size;
    int textHeight = 0;
    int buttonTop = 0;
    bool textFits = false; // every line of the wrapped text lies inside the label
};

// Lays the label's text out as the label draws it (wrapped at word breaks)
// and says whether all of it lies inside the label.
bool fitsInside(const QLabel* label)
{
    const QRect area = label->contentsRect();
    int height = 0;
    for (const QString& para : label->text().split(u'\n')) {
        QTextLayout layout(para, label->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(area.width());
            if (line.naturalTextWidth() > area.width())
                return false;
            height += qCeil(line.height());
        }
        layout.endLayout();
    }
    return height <= area.height();
}

class MessageBoxTest : public ::testing::Test {
protected:
    MessageBoxResponder boxes;
    kit::Responder* previous = kit::setResponder(&boxes);
    ~MessageBoxTest() override { kit::setResponder(previous); }

    // Schedules `act` on the next modal dialog that appears.
    BoxProbe probe;
    void whenShown(std::function<void(QDialog*)> act)
    {
        QTimer::singleShot(0, [this, act] {
            QDialog* dlg = nullptr;
            testsupport::waitUntil([&] {
                dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                return dlg && dlg->isVisible();
            });
            ASSERT_NE(dlg, nullptr);
            probe.title = dlg->windowTitle();
            if (auto* t = dlg->findChild<QLabel*>(u"id10"_s)) {
                probe.text = t->text();
                probe.textHeight = t->height();
                probe.textFits = fitsInside(t);
            }
            if (auto* b = dlg->findChild<QLabel*>(u"id111"_s))
                probe.hasBitmap = !b->pixmap().isNull();
            if (auto* ok = dlg->findChild<QPushButton*>(u"id1"_s))
                probe.buttonTop = ok->y();
            probe.size = dlg->size();
            act(dlg);
        });
    }
};

TEST_F(MessageBoxTest, YesNoAnswersByButtonKeyAndCloseBox)
{
    struct Case {
        const char* how;
        std::function<void(QDialog*)> act;
        bool expected;
    };
    const Case cases[] = {
        { "Aceptar clicked",
            [](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>(u"id1"_s), Qt::LeftButton); }, true },
        { "Enter", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); }, true },
        { "Cancelar clicked",
            [](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>(u"id2"_s), Qt::LeftButton); }, false },
        { "Esc", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, false },
        { "close box", [](QDialog* d) { d->close(); }, false },
    };
    for (const Case& c : cases) {
        whenShown(c.act);
        EXPECT_EQ(MSGYESNO(u"¿Desea continuar?"_s), c.expected) << c.how;
    }
}

TEST_F(MessageBoxTest, TitleTextAndBitmap)
{
    whenShown([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    MSGINFO(u"Primera línea\r\nSegunda línea"_s);
    EXPECT_EQ(probe.title, u"Kestrova 7.5"_s);
    EXPECT_EQ(probe.text, u"Primera línea\nSegunda línea"_s);
    EXPECT_TRUE(probe.hasBitmap);

    whenShown([](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); });
    MSGSTOP(u"No se pudo leer el fichero de trucos."_s, u"error Tips-111"_s);
    EXPECT_EQ(probe.title, u"error Tips-111"_s);
}

TEST_F(MessageBoxTest, LongTextGrowsTheBoxInsteadOfClipping)
{
    whenShown([](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); });
    MSGALERT(u"corto"_s);
    const BoxProbe shortBox = probe;

    QString longText;
    for (int i = 0; i < 30; ++i)
        longText += u"Una frase bastante larga que ocupa sitio. "_s;
    whenShown([](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); });
    MSGALERT(longText);
    EXPECT_GT(probe.size.height(), shortBox.size.height());
    EXPECT_EQ(probe.size.width(), shortBox.size.width());
    EXPECT_GT(probe.textHeight, shortBox.textHeight);
    EXPECT_GT(probe.buttonTop, shortBox.buttonTop);
}

// A list of many files (a check naming every table) is taller than a
// small screen: the box stays within the screen's available area with its
// button on it, and the list scrolls down to its last line.
TEST_F(MessageBoxTest, AListTallerThanTheScreenScrollsInsideABoxThatFits)
{
    QString list = u"No se han podido abrir estos ficheros:"_s;
    for (int i = 1; i <= 80; ++i)
        list += u"\r\ntabla%1.dbf: está dañado."_s.arg(i, 2, 10, QChar(u'0'));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QRect frame;
    QRect button;
    bool lastLineShown = false;
    QString shown;
    whenShown([&](QDialog* d) {
        frame = d->frameGeometry();
        auto* ok = d->findChild<QPushButton*>(u"id1"_s);
        auto* scroll = d->findChild<QScrollArea*>();
        auto* label = d->findChild<QLabel*>(u"id10"_s);
        EXPECT_NE(scroll, nullptr) << "the list does not scroll";
        if (ok)
            button = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        if (label)
            shown = label->text();
        if (ok && scroll && label) {
            // Paged down to its end on the scroll bar, the last line is in view.
            QScrollBar* bar = scroll->verticalScrollBar();
            for (int i = 0; i < 200 && bar->value() < bar->maximum(); ++i)
                QTest::keyClick(bar, Qt::Key_PageDown);
            const QRect inView = scroll->viewport()->rect().translated(0, bar->value());
            lastLineShown = bar->maximum() > 0 && inView.bottom() >= label->height() - label->fontMetrics().height();
        }
        // Answered whatever it showed, so that the test goes on.
        if (ok)
            QTest::mouseClick(ok, Qt::LeftButton);
        else
            d->reject();
    });
    MSGSTOP(list);
    EXPECT_TRUE(screen.contains(frame)) << "box " << frame.height() << " px high, screen " << screen.height();
    EXPECT_TRUE(screen.contains(button)) << "Aceptar at y " << button.top();
    EXPECT_TRUE(lastLineShown);
    shown.remove(QChar(0x200B));
    EXPECT_TRUE(shown.endsWith(u"tabla80.dbf: está dañado."_s)) << shown.right(60).toStdString();
}

TEST_F(MessageBoxTest, APathWiderThanTheBoxWrapsAndShowsWhole)
{
    const QString path = u"/home/usuario/.local/share/kestrova/copias_de_seguridad/"_s
        + u"kestrova_copia_completa_del_31_de_diciembre.zip"_s;
    const QString word(60, u'x'); // no separator at all
    for (const QString& text : { u"No se pudo abrir "_s + path + u"."_s, word }) {
        whenShown([](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); });
        MSGSTOP(text);
        EXPECT_TRUE(probe.textFits) << text.toStdString();
        QString shown = probe.text;
        shown.remove(QChar(0x200B)); // the break points the box adds
        EXPECT_EQ(shown, text);
    }
}

TEST(MessageRouting, KitMessagesReachTheInstalledResponder)
{
    kit::ScriptedResponder scripted;
    kit::TDialog dlg(u"NO_SUCH_TEMPLATE"_s);
    EXPECT_FALSE(dlg.isValid());
    ASSERT_EQ(scripted.requests().size(), 1u);
    EXPECT_EQ(scripted.requests()[0].kind, kit::MessageKind::Stop);
    EXPECT_TRUE(scripted.requests()[0].text.contains(u"NO_SUCH_TEMPLATE"_s));
}

TEST(MessageRouting, ScriptedAnswersAndDefaultTitle)
{
    kit::ScriptedResponder scripted;
    scripted.pushAnswer(true);
    EXPECT_TRUE(MSGYESNO(u"¿Sí?"_s));
    EXPECT_FALSE(MSGYESNO(u"¿Otra vez?"_s)); // no answer left: no
    EXPECT_TRUE(Z8YESNOBIG(u"grande"_s) == false);
    ASSERT_EQ(scripted.requests().size(), 3u);
    EXPECT_EQ(scripted.requests()[0].title, u"Kestrova 7.5"_s);
    EXPECT_EQ(scripted.requests()[2].kind, kit::MessageKind::YesNoBig);
}

TEST(Templates, FoundInAnyCase)
{
    EXPECT_FALSE(kit::findTemplate(u"ut_yesno"_s).isEmpty());
    EXPECT_EQ(kit::findTemplate(u"UT_INFO"_s), kit::findTemplate(u"Ut_Info"_s));
    EXPECT_EQ(kit::languageTemplate(u"UT_PROGRESS"_s, u"ES"_s), u"UT_PROGRESS_ES"_s);
}

} // namespace
