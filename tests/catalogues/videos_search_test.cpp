// The videos' search: the scan of each kind of tab over a fixture of known
// years, titles and dates (the year contained in its four characters, the
// text contained in the field, the date whole), and the search driven from
// the window by a typed letter, with its results list and the message when
// nothing is found.
#include "videos_support.h"

#include "catalogues/videos_search.h"
#include "platform/kit/xbrowse.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class VideosSearch : public videostest::VideosTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startOnVideos(20));
        // Every video gets a known title, year and subject.
        const struct {
            const char* title;
            int year;
        } fixture[] = { { "Y1920", 1920 }, { "Y2000", 2000 }, { "Y2020", 2020 }, { "Y1999", 1999 }, { "Ysin", 0 } };
        dbf::Table& t = videos();
        (void)t.selectOrder(0);
        std::size_t i = 0;
        for (auto s = t.goTop(); s.ok() && !t.eof(); s = t.skip(1)) {
            ASSERT_LT(i, std::size(fixture));
            ASSERT_TRUE(t.putText("VITITULO", fixture[i].title).ok());
            ASSERT_TRUE(t.putNumber("VIANYO", fixture[i].year).ok());
            ASSERT_TRUE(t.putText("VIMATERIA", "Drama").ok());
            ASSERT_TRUE(t.putDate("VIFCHADQ", i == 3 ? dbf::makeDate(2020, 5, 6) : dbf::Date {}).ok());
            ASSERT_TRUE(t.commit().ok());
            ++i;
        }
        ASSERT_EQ(i, std::size(fixture));
        videoWindow()->selectTab(1);
        ASSERT_TRUE(t.goTop().ok());
        videoWindow()->grid()->refresh();
        boxes.clear();
    }

    static QStringList titles(const std::vector<itemsearch::Row>& rows)
    {
        QStringList out;
        for (const itemsearch::Row& r : rows)
            out << r.first.trimmed();
        return out;
    }
};

TEST_F(VideosSearch, EachKindOfTabMatchesByItsRule)
{
    const struct {
        int tab;
        const char* text;
        QStringList found;
    } cases[] = {
        { 11, "20", { u"Y1920"_s, u"Y2000"_s, u"Y2020"_s } },
        { 11, "99", { u"Y1999"_s } },
        { 11, "0", { u"Y1920"_s, u"Y2000"_s, u"Y2020"_s, u"Ysin"_s } },
        { 11, "2000", { u"Y2000"_s } },
        { 11, "", {} },
        { 1, "Y19", { u"Y1920"_s, u"Y1999"_s } },
        { 1, "SIN", { u"Ysin"_s } },
        { 1, "", {} },
        { 13, "20200506", { u"Y1999"_s } },
        { 13, "20200507", {} },
        { 0, "Y", {} },
        { 15, "Y", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tab) + " " + c.text);
        const std::vector<itemsearch::Row> rows = VIWILDSEEK(c.tab, QString::fromLatin1(c.text));
        EXPECT_EQ(titles(rows), c.found);
        for (const itemsearch::Row& r : rows)
            EXPECT_EQ(r.second.trimmed(), u"Drama"_s);
    }
}

// A letter typed in the grid opens the search of the tab with that letter;
// one result opens the list, which leaves the grid on the video found.
TEST_F(VideosSearch, ALetterOpensTheSearchAndTheListFindsTheVideo)
{
    QString prompt, label, preTyped;
    int rows = -1;
    QTimer watch; // lives on while the scan and the results list run
    testsupport::driveModal(
        [&] {
            QTest::keyClick(videoWindow()->grid()->view(), Qt::Key_Y);
            QCoreApplication::processEvents();
        },
        [&](QDialog* dlg) {
            activate(dlg);
            EXPECT_EQ(dlg->windowTitle(), u"Búsqueda de Vídeos"_s);
            prompt = dlg->findChild<QLabel*>(u"id20"_s)->text();
            label = dlg->findChild<QLabel*>(u"id21"_s)->text();
            auto* field = dlg->findChild<QLineEdit*>(u"id101"_s);
            preTyped = field->text().trimmed();
            QTest::keyClicks(field, u"1999"_s);
            // The results list opens once the search dialog has closed.
            QObject::connect(&watch, &QTimer::timeout, [&] {
                auto* list = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!list || !list->isVisible() || list->objectName() != u"MA_ENCONTRADOS"_s)
                    return;
                watch.stop();
                activate(list);
                rows = static_cast<int>(list->findChild<kit::TXBrowse*>(u"id100"_s)->keyCount());
                testsupport::pressButton(list, 1);
            });
            watch.start(20);
            testsupport::pressButton(dlg, 1);
        });
    QCoreApplication::processEvents();
    EXPECT_EQ(prompt, u"Introduzca el Título del Vídeo"_s);
    EXPECT_EQ(label, u"Título:"_s);
    EXPECT_EQ(preTyped, u"Y"_s);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(videoText("VITITULO"), u"Y1999"_s);
    EXPECT_EQ(videos().orderName(), "TITULO");
    EXPECT_TRUE(videoWindow()->menu()->cTitle.startsWith(u"Videos: "_s));
}

TEST_F(VideosSearch, NothingFoundSaysSoAndStays)
{
    const std::uint32_t start = videos().recno();
    testsupport::driveModal([&] { clickVideoItem(u"Buscar"_s); },
        [&](QDialog* dlg) {
            activate(dlg);
            typeInto(dlg->findChild<QLineEdit*>(u"id101"_s), u"ninguno"_s, false);
            testsupport::pressButton(dlg, 1);
        });
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.texts(), QStringList { u"No se ha encontrado ningún video."_s });
    EXPECT_EQ(videos().recno(), start);
}

} // namespace
