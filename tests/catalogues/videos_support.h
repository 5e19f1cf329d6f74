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

    void pressVideosButton() { pressRibbonButton(QStringLiteral("Videos")); }

    // A sample folder of `books` books (and a quarter as many videos), the
    // program started and the videos window open.
    void startOnVideos(std::uint32_t books)
    {
        startOn(
            books, [this] { pressVideosButton(); }, QStringLiteral("VIDEOS"));
    }

    catalogue::CatalogueWindow* videoWindow() const
    {
        return catalogue::CatalogueWindow::open(QStringLiteral("VIDEOS"));
    }
    dbf::Table& videos() const { return area("VI"); }
    QString videoText(const char* field) const { return textOf(videos(), field); }

    // Clicks the videos window's side-menu item of that caption.
    void clickVideoItem(const QString& caption) { clickMenuItem(videoWindow()->menu(), caption); }

    // Runs the videos window's command `caption` and acts on the form it opens.
    void withVideoForm(const QString& caption, const std::function<void(QDialog*)>& act)
    {
        withDialogFrom(videoWindow()->menu(), caption, act);
    }

    // Shows page `index` of the video form's folder and returns it.
    static QWidget* videoPage(QDialog* dlg, int index) { return folderPage(dlg, "id110", index); }

    // The number of visible videos.
    int videoCount() const { return liveCount(videos()); }

    // Sets fields of the current video directly (a fixture, not the form).
    void setVideo(const std::function<void(dbf::Table&)>& change) { setCurrent(videos(), videoWindow(), change); }
};

} // namespace videostest
