// The tooltip window: its size from the text (widest line without trailing
// blanks plus 12, lines times the row height plus 2), its place kept inside
// the screen, and hiding two seconds after its last paint.
#include "ui/tz8tip.h"

#include "qt_support.h"

#include <QFontMetrics>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace ui;

namespace {

TEST(Z8Tip, SizeFollowsTheText)
{
    QWidget host;
    host.show();
    TZ8Tip tip(&host);
    EXPECT_TRUE(tip.lMakeFont());
    const QFontMetrics fm(tip.font());
    EXPECT_EQ(tip.nHRow(), fm.height() + 3);

    const QString line = QStringLiteral("Reunión de socios");
    tip.Show(10, 10, line + QStringLiteral("   "), &host);
    EXPECT_EQ(tip.width(), fm.horizontalAdvance(line) + 12);
    EXPECT_EQ(tip.height(), tip.nHRow() + 2);

    const QString three = QStringLiteral("uno\r\ndos, el más largo  \ntres");
    tip.Show(10, 10, three, &host);
    EXPECT_EQ(tip.height(), 3 * tip.nHRow() + 2);
    EXPECT_EQ(tip.width(), fm.horizontalAdvance(QStringLiteral("dos, el más largo")) + 12);
    EXPECT_EQ(tip.MaxLen(QString(100, u'x')).second, 2); // wrapped at 79 characters
    EXPECT_EQ(tip.MaxLen(QStringLiteral("palabra ").repeated(15)).second, 2);
}

TEST(Z8Tip, KeptInsideTheScreenAndHiddenAfterTwoSeconds)
{
    QWidget host;
    host.move(0, 0);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    TZ8Tip tip(&host);
    const QRect screen = host.screen()->geometry();
    const QPoint corner = host.mapFromGlobal(screen.bottomRight());
    tip.Show(corner.y() - 2, corner.x() - 2, QStringLiteral("Cerca de la esquina"), &host);
    EXPECT_EQ(tip.pos().y() + tip.height(), screen.bottom() + 1 - 10);
    EXPECT_EQ(tip.pos().x() + tip.width(), screen.right() + 1 - 10);
    EXPECT_TRUE(tip.lVisible());

    // Showing again while visible hides it first, then shows the new text.
    // The clock starts before the tip does, so the time measured is never
    // shorter than the tip's own (its timer keeps to the millisecond).
    QElapsedTimer t;
    t.start();
    tip.Show(5, 5, QStringLiteral("Otro"), &host);
    EXPECT_TRUE(tip.lVisible());
    EXPECT_EQ(tip.cPrompt(), QStringLiteral("Otro"));
    EXPECT_TRUE(testsupport::waitUntil([&tip] { return !tip.lVisible(); }, 4000));
    EXPECT_GE(t.elapsed(), TZ8Tip::nTimer - 5);
    EXPECT_FALSE(tip.isVisible());
}

} // namespace
