// Enter in a dialog, pressed as a user does: in a field it leaves the field
// (running its check) for the next field, skipping buttons; in the last field
// it presses the default button; on a focused button it presses that button;
// in a multi-line text it is a new line. A dialog of one field (a search)
// runs on one Enter.
#include "platform/kit/controls.h"
#include "platform/kit/get.h"
#include "platform/kit/responder.h"

#include "qt_support.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <memory>

namespace {

// A form as the templates lay them out: a field, its "..." button, a check
// box, a drop-down list, a field, a memo, a last field (or none, the memo
// last), then "&Aceptar"
// (default) and "&Cancelar" (not default, never pressed by Enter elsewhere).
struct Form {
    QDialog dlg;
    QString first = QStringLiteral("uno  ");
    QString second = QStringLiteral("dos  ");
    QString last = QStringLiteral("tres ");
    QString memo;
    bool ticked = false;
    QString chosen;
    bool refuseFirst = false;
    int picked = 0;
    int accepted = 0;
    int cancelled = 0;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;

    QWidget* add(QWidget* w, int id)
    {
        w->setObjectName(QStringLiteral("id%1").arg(id));
        dlg.layout()->addWidget(w);
        return w;
    }

    explicit Form(bool memoLast = false)
    {
        dlg.setLayout(new QVBoxLayout);
        auto* get1 = new kit::TGet(static_cast<QLineEdit*>(add(new QLineEdit, 101)), kit::bind(first));
        get1->setValid([this] { return !refuseFirst; });
        auto* dots = static_cast<QPushButton*>(add(new QPushButton(QStringLiteral("...")), 102));
        QObject::connect(dots, &QPushButton::clicked, [this] { ++picked; });
        add(new QCheckBox(QStringLiteral("Prestado")), 103);
        new kit::TCheckBox(103, &dlg, kit::bind(ticked));
        add(new QComboBox, 104);
        new kit::TComboBox(104, &dlg, kit::bind(chosen), { QStringLiteral("A"), QStringLiteral("B") });
        new kit::TGet(static_cast<QLineEdit*>(add(new QLineEdit, 105)), kit::bind(second));
        add(new QPlainTextEdit, 106);
        new kit::TMultiGet(106, &dlg, kit::bind(memo));
        if (!memoLast)
            new kit::TGet(static_cast<QLineEdit*>(add(new QLineEdit, 107)), kit::bind(last));
        ok = static_cast<QPushButton*>(add(new QPushButton(QStringLiteral("&Aceptar")), 1));
        ok->setDefault(true);
        cancel = static_cast<QPushButton*>(add(new QPushButton(QStringLiteral("&Cancelar")), 2));
        cancel->setAutoDefault(false);
        QObject::connect(ok, &QPushButton::clicked, [this] { ++accepted; });
        QObject::connect(cancel, &QPushButton::clicked, [this] { ++cancelled; });
        dlg.show();
        QApplication::setActiveWindow(&dlg);
    }

    QWidget* control(int id) const { return kit::findControl(const_cast<QDialog*>(&dlg), id); }
};

class EnterTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        EXPECT_TRUE(responder.requests().empty()) << responder.texts().join(u'|').toStdString();
    }
    kit::ScriptedResponder responder;
};

TEST_F(EnterTest, EnterMovesToTheNextFieldAndPressesTheDefaultFromTheLast)
{
    struct Case {
        const char* name;
        int from; // the control with the focus
        bool refuse = false; // the first field's check refuses
        int focusAfter = 0; // the control with the focus afterwards
        int accepted = 0;
        int cancelled = 0;
    };
    const Case cases[] = {
        { "field to check box, past the \"...\" button", 101, false, 103 },
        { "a refused check keeps the focus", 101, true, 101 },
        { "check box to drop-down list", 103, false, 104 },
        { "drop-down list to field", 104, false, 105 },
        { "field to the memo", 105, false, 106 },
        { "last single-line field presses the default", 107, false, 107, 1 },
        { "the focused cancel button presses itself", 2, false, 2, 0, 1 },
        { "the focused default button presses itself", 1, false, 1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form form;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form.dlg));
        form.refuseFirst = c.refuse;
        QWidget* from = form.control(c.from);
        from->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), from);
        QTest::keyClick(from, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), form.control(c.focusAfter));
        EXPECT_EQ(form.accepted, c.accepted);
        EXPECT_EQ(form.cancelled, c.cancelled);
        EXPECT_EQ(form.picked, 0);
    }
}

TEST_F(EnterTest, EnterWritesTheFieldAndTheMemoKeepsItAsANewLine)
{
    Form form(true);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form.dlg));
    auto* second = qobject_cast<QLineEdit*>(form.control(105));
    second->setFocus();
    QTest::keyClick(second, Qt::Key_End);
    QTest::keyClicks(second, QStringLiteral("x"));
    QTest::keyClick(second, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(form.second, QStringLiteral("dosx "));

    // The memo follows, and Enter inside it is a line break, not acceptance.
    auto* memo = qobject_cast<QPlainTextEdit*>(form.control(106));
    ASSERT_EQ(QApplication::focusWidget(), memo);
    QTest::keyClicks(memo, QStringLiteral("a"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("b"));
    EXPECT_EQ(form.memo, QStringLiteral("a\r\nb"));
    EXPECT_EQ(form.accepted, 0);

    // Ctrl+Enter is not the move.
    second->setFocus();
    QTest::keyClick(second, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), second);
}

TEST_F(EnterTest, OneFieldDialogAcceptsOnOneEnter)
{
    QDialog dlg;
    dlg.setLayout(new QVBoxLayout);
    QString text(10, u' ');
    auto* edit = new QLineEdit;
    dlg.layout()->addWidget(edit);
    new kit::TGet(edit, kit::bind(text));
    auto* ok = new QPushButton(QStringLiteral("&Aceptar"));
    ok->setDefault(true);
    dlg.layout()->addWidget(ok);
    auto* cancel = new QPushButton(QStringLiteral("&Cancelar"));
    dlg.layout()->addWidget(cancel);
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("zorro"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(text, QStringLiteral("zorro     "));
}

} // namespace
