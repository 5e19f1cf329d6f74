// Driving the videos window, form, delete, return and search inside the
// running program over a small sample folder. The program, the reference
// entries, the typing and the clicks are the books tests' own helpers
// (books_form_support.h); this adds what names the videos: the ribbon's
// "Videos" button, the window, the table, the form's folder and the loan
// book's video entries.
#pragma once

#include "books_form_support.h"
#include "catalogues/videos.h"

namespace videostest {

class VideosTest : public bookstest::BooksFormTest {
protected:
    VideosTest() { registerVideosEntries(); }

    void pressVideosButton()
    {
        kit::TRibbonButton* button = nullptr;
        for (auto* b : app->oWndMain->findChildren<kit::TRibbonButton*>())
            if (b->text() == QStringLiteral("Videos"))
                button = b;
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    // A sample folder of `books` books (and a quarter as many videos), the
    // program started and the videos window open.
    void startOnVideos(std::uint32_t books)
    {
        ASSERT_NO_FATAL_FAILURE(makeData(books));
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(pressVideosButton());
        ASSERT_NE(videoWindow(), nullptr);
        boxes.clear();
    }

    catalogue::CatalogueWindow* videoWindow() const
    {
        return catalogue::CatalogueWindow::open(QStringLiteral("VIDEOS"));
    }
    dbf::Table& videos() const { return area("VI"); }
    QString videoText(const char* field) const { return kit::fromAnsi(dbf::trimRight(videos().text(field))); }

    // Clicks the videos window's side-menu item of that caption.
    void clickVideoItem(const QString& caption)
    {
        ui::TVMenu* menu = videoWindow()->menu();
        for (int n = 1; n <= menu->itemCount(); ++n) {
            ui::TVItem* item = menu->item(n);
            if (item->cCaption == caption) {
                QTest::mouseClick(
                    menu, Qt::LeftButton, {}, QPoint(menu->width() / 2, item->nTop() + item->nHeight() / 2));
                QCoreApplication::processEvents();
                return;
            }
        }
        FAIL() << "no item " << caption.toStdString();
    }

    // Runs the videos window's command `caption` and acts on the form it opens.
    void withVideoForm(const QString& caption, const std::function<void(QDialog*)>& act)
    {
        bool seen = false;
        testsupport::driveModal([&] { clickVideoItem(caption); },
            [&](QDialog* dlg) {
                seen = true;
                activate(dlg);
                act(dlg);
            });
        EXPECT_TRUE(seen) << caption.toStdString();
        QCoreApplication::processEvents();
    }

    // Shows page `index` of the video form's folder and returns it.
    static QWidget* videoPage(QDialog* dlg, int index)
    {
        auto* tabs = dlg->findChild<QTabWidget*>(QStringLiteral("id110"));
        if (!tabs)
            return nullptr;
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
        return tabs->widget(index);
    }

    // The number of visible videos.
    int videoCount() const
    {
        dbf::Table& t = videos();
        const std::uint32_t keep = t.recno();
        const int order = t.orderNumber();
        (void)t.selectOrder(0);
        int n = 0;
        for (auto s = t.goTop(); s.ok() && !t.eof(); s = t.skip(1))
            ++n;
        (void)t.selectOrder(order);
        (void)t.goTo(keep);
        return n;
    }

    // Sets fields of the current video directly (a fixture, not the form).
    void setVideo(const std::function<void(dbf::Table&)>& change)
    {
        dbf::Table& t = videos();
        change(t);
        ASSERT_TRUE(t.commit().ok());
        videoWindow()->grid()->refresh();
    }

    // Loan-book entries of videos (type 3): code | title | borrower | date.
    QStringList videoLoanEntries() const
    {
        dbf::Table& t = area("NO");
        const std::uint32_t keep = t.recno();
        const int order = t.orderNumber();
        (void)t.selectOrder(0);
        QStringList out;
        for (auto s = t.goTop(); s.ok() && !t.eof(); s = t.skip(1))
            if (std::lround(t.number("NOTIPO")) == 3)
                out << kit::fromAnsi(dbf::trimRight(t.text("NOCODIGO"))) + u'|'
                        + kit::fromAnsi(dbf::trimRight(t.text("NOTITULO"))) + u'|'
                        + kit::fromAnsi(dbf::trimRight(t.text("NOAQUIEN"))) + u'|'
                        + QString::fromStdString(dbf::dtos(t.date("NOFECHA")));
        (void)t.selectOrder(order);
        (void)t.goTo(keep);
        out.sort();
        return out;
    }
};

} // namespace videostest
