// The hyperlink label: the hand cursor, the message bar text, a release of
// the left button opening a web or mail address through the program's
// address rules (local programs, paths and other schemes are refused and
// nothing is opened), and the label's own actions.
#include "platform/kit/desktop.h"
#include "platform/kit/responder.h"
#include "ui/tsayref.h"

#include "qt_support.h"

#include <QLabel>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

using namespace ui;

namespace {

class SayRefTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = kit::setUrlOpener([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
        host = std::make_unique<QWidget>();
        host->resize(300, 100);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    void TearDown() override { kit::setUrlOpener(previous); }

    TSayRef* make(const QString& href, bool mail = false)
    {
        return TSayRef::New(10, 10, QStringLiteral("Escríbanos"), host.get(), href, mail, 120, 20);
    }
    void clickOn(TSayRef* ref) { QTest::mouseClick(ref->label(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); }

    kit::ScriptedResponder responder;
    kit::UrlOpener previous;
    std::unique_ptr<QWidget> host;
    QList<QUrl> opened;
};

TEST_F(SayRefTest, ReleasingTheButtonOpensTheWebOrMailAddress)
{
    TSayRef* web = make(QStringLiteral("https://www.kestrova.es/ayuda"));
    EXPECT_EQ(web->label()->cursor().shape(), Qt::PointingHandCursor);
    clickOn(web);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://www.kestrova.es/ayuda")));

    TSayRef* mail = make(QStringLiteral("lector@example.org"), true);
    clickOn(mail);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(opened[1].path(), QStringLiteral("lector@example.org"));
    EXPECT_TRUE(responder.requests().empty());
}

TEST_F(SayRefTest, AnythingButAWebOrMailAddressIsRefused)
{
    const char* const refused[]
        = { "file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "smb://server/share", "" };
    for (const char* href : refused) {
        TSayRef* ref = make(QString::fromLatin1(href));
        clickOn(ref);
        EXPECT_TRUE(opened.isEmpty()) << href;
    }
    // A mail label with something that is not one address is refused too.
    clickOn(make(QStringLiteral("a@b.es?cc=x@y.es"), true));
    clickOn(make(QStringLiteral("file:///etc/passwd"), true));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(responder.requests().size(), 7u);
    responder.clear();
}

TEST_F(SayRefTest, TheLabelsOwnActionsRunOnPressAndRelease)
{
    TSayRef* ref = make(QStringLiteral("www.kestrova.es"));
    int pressed = 0;
    ref->bLClicked = [&pressed](int, int, Qt::KeyboardModifiers) { ++pressed; };
    clickOn(ref);
    EXPECT_EQ(pressed, 1);
    ASSERT_EQ(opened.size(), 1); // the press action does not stop the link
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("http://www.kestrova.es")));

    int released = 0;
    ref->bLButtonUp = [&released](int, int, Qt::KeyboardModifiers) { ++released; };
    clickOn(ref);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(opened.size(), 1); // a release action replaces opening

    int right = 0;
    ref->bRClicked = [&right](int row, int col, Qt::KeyboardModifiers) {
        EXPECT_EQ(row, 5);
        EXPECT_EQ(col, 7);
        ++right;
    };
    QTest::mouseClick(ref->label(), Qt::RightButton, Qt::NoModifier, QPoint(7, 5));
    EXPECT_EQ(right, 1);
}

} // namespace
