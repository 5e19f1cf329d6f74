// Driving the discs window, the disc form and its track page inside the
// running program over a small sample folder: the songs' title check and
// picker are stand-ins defined by the test, and the track table is read back
// from the work area or, once the window has closed, from candisc.dbf itself.
#pragma once

#include "books_form_support.h"
#include "catalogues/discos.h"
#include "platform/dbf/table.h"
#include "platform/dbf/xbase.h"
#include "platform/kit/ansi.h"
#include "shell/entrypoints.h"

#include <QTabWidget>
#include <algorithm>
#include <map>
#include <vector>

namespace discstest {

struct Track {
    QString code; // as stored, trailing blanks cut
    QString disc; // the disc title copy
    QString performer; // the disc performer copy
    QString song;
    QString order;
};

class DiscsAppTest : public bookstest::BooksFormTest {
protected:
    QStringList songChecks; // titles the stand-in title check was asked about
    bool songCheckAccepts = true;

    DiscsAppTest()
    {
        registerDiscsEntries();
        // The songs module's title check and picker, as the track form calls
        // them.
        defineEntry(QStringLiteral("CNCLAVE"), [this](const QVariantList& args) {
            songChecks << args.value(0).toString().trimmed();
            return QVariant(QVariantList { songCheckAccepts, args.value(0).toString() });
        });
        defineEntry(QStringLiteral("CNTABAUX"), [](const QVariantList&) {
            return QVariant(QVariantList { QStringLiteral("Canción Elegida"), QStringLiteral("Compositor Elegido"),
                QStringLiteral("3:33"), QStringLiteral("Español") });
        });
    }
    ~DiscsAppTest() override
    {
        undefineEntry(QStringLiteral("CNCLAVE"));
        undefineEntry(QStringLiteral("CNTABAUX"));
    }

    void startOnDiscs(std::uint32_t books)
    {
        startOn(
            books, [this] { pressRibbonButton(QStringLiteral("Discos")); }, QStringLiteral("DISCOS"));
    }

    catalogue::CatalogueWindow* discWindow() const
    {
        return catalogue::CatalogueWindow::open(QStringLiteral("DISCOS"));
    }
    dbf::Table& discs() const { return area("MU"); }
    dbf::Table& trackTable() const { return area("CD"); }
    QString discText(const char* field) const { return textOf(discs(), field); }

    // The live records of `t` in record order, as `read` makes them; the
    // table's order and record stay.
    template <class T> static std::vector<T> rows(dbf::Table& t, const std::function<T(dbf::Table&)>& read)
    {
        const std::uint32_t keep = t.recno();
        const int order = t.orderNumber();
        (void)t.selectOrder(0);
        std::vector<T> out;
        for (auto s = t.goTop(); s.ok() && !t.eof(); s = t.skip(1))
            out.push_back(read(t));
        (void)t.selectOrder(order);
        (void)t.goTo(keep);
        return out;
    }

    static Track readTrack(dbf::Table& t)
    {
        auto text = [&](const char* f) { return kit::fromAnsi(dbf::trimRight(t.text(f))); };
        return { text("CDMUCODIGO"), text("CDMUTITULO"), text("CDMUINTERP"), text("CDCATITULO"), text("CDORDEN") };
    }

    std::vector<Track> tracks() const { return rows<Track>(trackTable(), readTrack); }

    // The songs of the tracks whose code is `code` (compared upper-cased),
    // sorted.
    static QStringList songsOf(const std::vector<Track>& all, const QString& code)
    {
        QStringList out;
        for (const Track& t : all)
            if (t.code.toUpper() == code.toUpper())
                out << t.song;
        out.sort();
        return out;
    }
    static std::vector<Track> tracksOf(const std::vector<Track>& all, const QString& code)
    {
        std::vector<Track> out;
        for (const Track& t : all)
            if (t.code.toUpper() == code.toUpper())
                out.push_back(t);
        return out;
    }

    // The tracks candisc.dbf holds in the data folder, in record order:
    // opened with its index (which must not be refused) or without it.
    std::vector<Track> tracksInFolder(bool withIndex = true) const
    {
        auto t = dbf::Table::open(
            data / "candisc.dbf", { withIndex ? dbf::Access::readWrite : dbf::Access::readOnly, !withIndex });
        EXPECT_TRUE(t.ok());
        if (!t.ok())
            return {};
        std::vector<Track> all = rows<Track>(**t, readTrack);
        (void)(*t)->close();
        return all;
    }

    // The codes of the live discs as musica.dbf holds them.
    QStringList discCodesInFolder() const
    {
        auto t = dbf::Table::open(data / "musica.dbf");
        EXPECT_TRUE(t.ok());
        if (!t.ok())
            return {};
        const std::vector<QString> all
            = rows<QString>(**t, [](dbf::Table& d) { return kit::fromAnsi(dbf::trimRight(d.text("MUCODIGO"))); });
        (void)(*t)->close();
        return QStringList(all.begin(), all.end());
    }

    // Closes the program and reads candisc.dbf from the data folder.
    std::vector<Track> closeAndReadTracks()
    {
        closeApp();
        return tracksInFolder();
    }

    // A live disc that is not lent, other than those of `not`: its code.
    QString pickDisc(const QStringList& not_ = {})
    {
        struct D {
            QString code;
            bool lent;
        };
        const auto all = rows<D>(discs(), [](dbf::Table& t) {
            return D { kit::fromAnsi(dbf::trimRight(t.text("MUCODIGO"))),
                !dbf::trimRight(t.text("MUPRESTAD")).empty() || !t.date("MUFCHPRES").empty() };
        });
        for (const D& d : all)
            if (!d.lent && !d.code.isEmpty() && !not_.contains(d.code))
                return d.code;
        ADD_FAILURE() << "no free disc";
        return {};
    }

    // Makes the disc of that code current in the window.
    void goToDisc(const QString& code) { goToWhere(discs(), "MUCODIGO", code, discWindow()); }

    // The folder page of the disc form, brought to the front.
    static QWidget* discPage(QDialog* dlg, int index) { return folderPage(dlg, "id107", index); }

    // Runs the discs window's command `caption` and acts on the form it opens.
    void withDiscForm(const QString& caption, const std::function<void(QDialog*)>& act)
    {
        withDialogFrom(discWindow()->menu(), caption, act);
    }

    // Clicks button `id` of `container` and acts on the dialog it opens.
    static void withDialogOf(QDialog* dlg, QWidget* container, int id, const std::function<void(QDialog*)>& act)
    {
        bool seen = false;
        testsupport::driveModal([&] { click(dlg, container, id); },
            [&](QDialog* inner) {
                seen = true;
                EXPECT_NE(inner, dlg);
                activate(inner);
                act(inner);
            });
        EXPECT_TRUE(seen) << id;
        QCoreApplication::processEvents();
        // The form is the active window again, as on the desktop.
        activate(dlg);
    }

    // On the track page of an open disc form: "&Nueva" with order `order`
    // and song `song`, accepted (or cancelled).
    static void addTrack(QDialog* dlg, const QString& order, const QString& song, bool accept = true)
    {
        QWidget* page = discPage(dlg, 4);
        withDialogOf(dlg, page, 101, [&](QDialog* cd) {
            typeInto(edit(cd, 103), order);
            typeInto(edit(cd, 104), song);
            click(cd, nullptr, accept ? 1 : 2);
        });
    }
};

} // namespace discstest
