// The progress dialog of the structure rebuild and the re-index is built from
// its template by name and language, with the controls the work addresses.
#include "platform/kit/bitmaps.h"
#include "platform/kit/dialog.h"
#include "platform/kit/progress.h"

#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(DataTemplates, RebuildAndReindexDialogHasItsControls)
{
    const QString name = kit::languageTemplate(u"UT_INDEXAR"_s, u"ES"_s);
    ASSERT_FALSE(kit::findTemplate(name).isEmpty()) << name.toStdString();
    ASSERT_FALSE(kit::findTemplate(u"ut_indexar_es"_s).isEmpty());

    kit::ProgressDialog dialog(name);
    ASSERT_TRUE(dialog.isValid());
    EXPECT_EQ(dialog.windowTitle(), u"Un momento por favor"_s);
    EXPECT_NE(dialog.control<QLabel>(111), nullptr); // the bitmap
    EXPECT_NE(dialog.control<QLabel>(99), nullptr); // what is being done
    EXPECT_NE(dialog.control<QLabel>(10), nullptr); // the table at work
    EXPECT_NE(dialog.meter(101), nullptr);
    // Every control fits inside the dialog.
    for (int id : { 111, 99, 10, 101 }) {
        const QWidget* w = dialog.control(id);
        ASSERT_NE(w, nullptr) << id;
        EXPECT_TRUE(QRect(QPoint(0, 0), dialog.size()).contains(w->geometry())) << id;
    }
    EXPECT_TRUE(kit::hasBitmap(u"BB_INDEX"_s));
    EXPECT_EQ(kit::bitmap(u"bb_index"_s).size(), QSize(32, 32));
}
