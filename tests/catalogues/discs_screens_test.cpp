// The discs window and the disc form on its track page over a sample
// folder, as they look on screen; the pictures are kept when
// KESTROVA_SCREENSHOTS names a folder.
#include "discs_support.h"

#include "platform/kit/xbrowse.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class DiscScreens : public discstest::DiscsAppTest { };

TEST_F(DiscScreens, WindowAndTrackPage)
{
    ASSERT_NO_FATAL_FAILURE(startOnDiscs(3000));
    EXPECT_GT(discWindow()->grid()->keyCount(), 1000);
    testsupport::saveScreenshot(app->oWndMain->grab().toImage(), u"music-window.png"_s);

    const QString disc = pickDisc();
    ASSERT_NO_FATAL_FAILURE(goToDisc(disc));
    const auto count = songsOf(tracks(), disc).size();
    withDiscForm(u"Modificar"_s, [&](QDialog* dlg) {
        QWidget* page = discPage(dlg, 4);
        ASSERT_NE(page, nullptr);
        auto* grid = page->findChild<kit::TXBrowse*>();
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->keyCount(), static_cast<qint64>(count));
        QCoreApplication::processEvents();
        testsupport::saveScreenshot(dlg->grab().toImage(), u"music-tracks.png"_s);
        click(dlg, nullptr, 2);
    });
}

} // namespace
