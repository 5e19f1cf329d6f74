// The re-index's progress actions and the conversion it makes before the
// software tags: the bar follows the count (never past the table's size) and
// is repainted at most once per frame; an old software record without any
// environment is marked for the integrity pass, and one with an environment
// keeps it.
#include "data/tags.h"
#include "datacmd/reindex.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class CountingBar : public QProgressBar {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        ++paints;
        QProgressBar::paintEvent(e);
    }
};

} // namespace

TEST(ReindexMeter, TheCountGoesOnForEveryRecordAndTheBarFollowsOncePerFrame)
{
    CountingBar bar;
    bar.setRange(0, 1000);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    int count = 57;
    UT_REINICIARMETER(&bar, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(bar.value(), 0);

    bar.paints = 0;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 1000; ++i)
        EXPECT_TRUE(UT_AVANZAMETER(&bar, count));
    EXPECT_EQ(count, 1000);
    // A frame later, within a few records, the bar stands where the count is
    // (never past the table's record count).
    QTest::qWait(40);
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE(UT_AVANZAMETER(&bar, count));
    EXPECT_EQ(count, 1064);
    EXPECT_EQ(bar.value(), 1000);
    // A thousand records in far less than a second repaint a few times, not a thousand.
    const double frames = static_cast<double>(t.elapsed()) / 16.0 + 2;
    EXPECT_LE(bar.paints, static_cast<int>(frames) + 2);
    EXPECT_GE(bar.paints, 1);

    // Without a bar the count still goes on.
    int alone = 0;
    EXPECT_TRUE(UT_AVANZAMETER(nullptr, alone));
    EXPECT_EQ(alone, 1);
}

TEST(ReindexMeter, SoftwareEnvironmentConversion)
{
    struct Case {
        data::Environments before;
        data::Environments after;
    };
    const Case cases[] = {
        { { 0, 0 }, { 3, 0 } }, // an old record with no environment at all
        { { 0, 4 }, { 0, 4 } }, // MacOS, set by the user, stays
        { { 2, 0 }, { 2, 0 } }, // an old environment the integrity pass converts
        { { 3, 0 }, { 3, 0 } }, // converted once already: the same again
        { { 1, 5 }, { 1, 5 } },
    };
    for (const Case& c : cases) {
        const data::Environments got = data::convertedEnvironment(c.before);
        EXPECT_EQ(got.legacy, c.after.legacy) << c.before.legacy << "/" << c.before.current;
        EXPECT_EQ(got.current, c.after.current) << c.before.legacy << "/" << c.before.current;
    }
}
