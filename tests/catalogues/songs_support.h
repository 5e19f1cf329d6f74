// The songs window inside the running program over a small sample folder,
// with a fixture of songs and tracks made for the test: two songs that share
// a title (in different case, with different composers), one song of its
// own title, and their tracks spread over three discs, beside a track whose
// title only begins with the shared one. The tables are read back by title.
#pragma once

#include "books_form_support.h"
#include "catalogues/canciones.h"
#include "shell/entrypoints.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace songstest {

inline QVariant object(QObject* o) { return QVariant::fromValue(o); }

class SongsTest : public bookstest::BooksFormTest {
protected:
    // The fixture's songs and the composers that tell the shared title apart.
    static QString shared() { return QStringLiteral("Zeta Canción"); }
    static QString sharedOther() { return QStringLiteral("ZETA CANCIÓN"); }
    static QString single() { return QStringLiteral("Zeta Sola"); }
    static QString composerA() { return QStringLiteral("Compositor Uno"); }
    static QString composerB() { return QStringLiteral("Compositor Tres"); }
    static QString composerS() { return QStringLiteral("Compositor Dos"); }
    static QString language() { return QStringLiteral("Zeta Idioma"); }
    static QString longer() { return QStringLiteral("Zeta Canción Larga"); }

    SongsTest() { registerSongsEntries(); }

    // A sample folder, the program, the fixture, and the songs window open
    // on the first song of the shared title.
    void startOnSongs()
    {
        ASSERT_NO_FATAL_FAILURE(makeData(8));
        ASSERT_NO_FATAL_FAILURE(start());
        callEntry(QStringLiteral("CANCIONES"));
        QCoreApplication::processEvents();
        ASSERT_NE(songsWindow(), nullptr);
        // The composers and the language the songs cite are in their lists,
        // so the form's checks pass them.
        for (const QString& composer : { composerA(), composerB(), composerS() })
            ASSERT_NO_FATAL_FAILURE(addEntry("AU", "AUCATEGOR", "C", "AUNOMBRE", composer, "AUNUMEJEM", 0));
        ASSERT_NO_FATAL_FAILURE(addEntry("ID", nullptr, nullptr, "IDIOMA", language()));
        ASSERT_NO_FATAL_FAILURE(addSong(shared(), composerA(), QStringLiteral("3:10")));
        songA = songs().recno();
        ASSERT_NO_FATAL_FAILURE(addSong(sharedOther(), composerB(), QStringLiteral("4:00")));
        songB = songs().recno();
        ASSERT_NO_FATAL_FAILURE(addSong(single(), composerS(), QStringLiteral("2:05")));
        songS = songs().recno();
        // The song's tracks on three discs, one in lower case.
        ASSERT_NO_FATAL_FAILURE(addTrack("ZZ01", "01", shared(), composerA()));
        ASSERT_NO_FATAL_FAILURE(addTrack("ZZ01", "02", QStringLiteral("zeta canción"), composerA()));
        ASSERT_NO_FATAL_FAILURE(addTrack("ZZ02", "01", shared(), composerA()));
        ASSERT_NO_FATAL_FAILURE(addTrack("ZZ03", "05", shared(), composerA()));
        // The other song of the same title, and a title that only begins
        // with it.
        ASSERT_NO_FATAL_FAILURE(addTrack("ZZ02", "02", shared(), composerB()));
        ASSERT_NO_FATAL_FAILURE(addTrack("ZZ03", "01", longer(), composerA()));
        // The song of its own title.
        ASSERT_NO_FATAL_FAILURE(addTrack("ZZ01", "03", single(), composerS()));
        ASSERT_NO_FATAL_FAILURE(addTrack("ZZ03", "02", QStringLiteral("ZETA SOLA"), composerS()));
        ASSERT_TRUE(songs().goTo(songA).ok());
        songsWindow()->grid()->refresh();
        boxes.clear();
    }

    catalogue::CatalogueWindow* songsWindow() const
    {
        return catalogue::CatalogueWindow::open(QStringLiteral("CANCIONES"));
    }
    dbf::Table& songs() const { return area("CN"); }
    dbf::Table& tracks() const { return area("CD"); }

    void addSong(const QString& title, const QString& composer, const QString& duration)
    {
        dbf::Table& t = songs();
        ASSERT_TRUE(t.appendBlank().ok());
        ASSERT_TRUE(t.putText("CATITULO", kit::toAnsi(title)).ok());
        ASSERT_TRUE(t.putText("CAAUTOR", kit::toAnsi(composer)).ok());
        ASSERT_TRUE(t.putText("CADURACC", kit::toAnsi(duration)).ok());
        ASSERT_TRUE(t.putText("CAIDIOMA", kit::toAnsi(language())).ok());
        ASSERT_TRUE(t.putText("CAINTERP", kit::toAnsi(QStringLiteral("Intérprete Fijo"))).ok());
        ASSERT_TRUE(t.commit().ok());
    }

    void addTrack(const char* disc, const char* order, const QString& title, const QString& composer)
    {
        dbf::Table& t = tracks();
        const std::uint32_t keep = t.recno();
        ASSERT_TRUE(t.appendBlank().ok());
        ASSERT_TRUE(t.putText("CDMUCODIGO", disc).ok());
        ASSERT_TRUE(t.putText("CDMUTITULO", std::string("Disco ") + disc).ok());
        ASSERT_TRUE(t.putText("CDORDEN", order).ok());
        ASSERT_TRUE(t.putText("CDCATITULO", kit::toAnsi(title)).ok());
        ASSERT_TRUE(t.putText("CDCAAUTOR", kit::toAnsi(composer)).ok());
        ASSERT_TRUE(t.commit().ok());
        (void)t.goTo(keep);
    }

    static QString text(const dbf::Table& t, const char* field) { return textOf(t, field); }

    // The fixture's tracks (discs ZZ..) as "disc/order title|composer",
    // sorted; the table's order and record are kept.
    QStringList fixtureTracks() const
    {
        dbf::Table& t = tracks();
        const std::uint32_t keep = t.recno();
        const int order = t.orderNumber();
        (void)t.selectOrder(0);
        QStringList out;
        for (auto s = t.goTop(); s.ok() && !t.eof(); s = t.skip(1))
            if (text(t, "CDMUCODIGO").startsWith(QStringLiteral("ZZ")))
                out << text(t, "CDMUCODIGO") + u'/' + text(t, "CDORDEN") + u' ' + text(t, "CDCATITULO") + u'|'
                        + text(t, "CDCAAUTOR");
        (void)t.selectOrder(order);
        (void)t.goTo(keep);
        out.sort();
        return out;
    }

    // Every live track, counted in record order.
    int trackCount() const { return liveCount(tracks()); }
    int songCount() const { return liveCount(songs()); }

    // The songs (title|composer) whose title begins with "Zeta", any case.
    QStringList fixtureSongs() const
    {
        dbf::Table& t = songs();
        const std::uint32_t keep = t.recno();
        const int order = t.orderNumber();
        (void)t.selectOrder(0);
        QStringList out;
        for (auto s = t.goTop(); s.ok() && !t.eof(); s = t.skip(1))
            if (text(t, "CATITULO").startsWith(QStringLiteral("zeta"), Qt::CaseInsensitive))
                out << text(t, "CATITULO") + u'|' + text(t, "CAAUTOR");
        (void)t.selectOrder(order);
        (void)t.goTo(keep);
        out.sort();
        return out;
    }

    // Clicks the songs window's side-menu item of that caption.
    void clickSongItem(const QString& caption) { clickMenuItem(songsWindow()->menu(), caption); }

    // Runs the songs window's command `caption` and acts on the form it opens.
    void withSongForm(const QString& caption, const std::function<void(QDialog*)>& act)
    {
        withDialogFrom(songsWindow()->menu(), caption, act);
    }

    int openDialogs() const { return app ? app->nEdit : -1; }

    std::uint32_t songA = 0; // shared(), composerA()
    std::uint32_t songB = 0; // sharedOther(), composerB()
    std::uint32_t songS = 0; // single(), composerS()
};

} // namespace songstest
