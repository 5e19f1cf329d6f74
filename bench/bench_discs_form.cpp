// The disc form's acceptance of a change that renames the disc, over large
// data folders: the disc and the copies of its title in its ten tracks.
//
// Usage (offscreen, optimised build):
//   bench_discs_form FOLDER...
// Each FOLDER is a data folder made by `kgen N FOLDER` (it is changed: disc
// titles are rewritten); the program's settings point at it from a temporary
// program folder, and the discs window is opened from the ribbon as a user
// would.
//
// Workloads, per folder (median of 7 runs, the first run printed apart), on
// a disc with exactly ten tracks:
//   accept      "Modificar" with a new title typed, from the click on
//               "&Aceptar" until the form has closed: the checks, the record
//               written and committed, the title copied into the ten tracks
//               and committed, the window refreshed
//   save+copy   the same writes without the dialog: the save sequence and the
//               copy of the title into the tracks
#include "bench_program.h"
#include "catalogues/itemform/catalogueforms.h"
#include "catalogues/itemform/record.h"
#include "catalogues/pistas.h"
#include "collection/catalogue.h"
#include "datacmd/areas.h"
#include "platform/dbf/table.h"
#include "platform/dbf/xbase.h"
#include "platform/kit/ansi.h"
#include "platform/kit/ini.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"
#include "platform/kit/ribbonbar.h"
#include "shell/aget.h"
#include "shell/app.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using benchprogram::median;
using benchprogram::ms;
using benchprogram::report;

// Makes current the first disc, in code order, that has exactly ten tracks.
bool goToDiscWithTenTracks(dbf::Table& discs)
{
    (void)discs.selectOrder("CODIGO");
    int tried = 0;
    for (auto s = discs.goTop(); s.ok() && !discs.eof() && tried < 1000; s = discs.skip(1), ++tried) {
        const QString code = kit::fromAnsi(dbf::trimRight(discs.text("MUCODIGO")));
        if (tracks::tracksOf(code).size() == 10)
            return true;
    }
    return false;
}

int runOne(const QString& dataFolder)
{
    benchprogram::Program program(dataFolder, 600000);
    program.pressRibbonButton(u"Discos"_s);
    catalogue::CatalogueWindow* w = catalogue::CatalogueWindow::open(u"DISCOS"_s);
    if (!w) {
        std::fprintf(stderr, "the discs window did not open\n");
        return 1;
    }
    dbf::Table& discs = *data::workAreas().find("MU");
    const long long count = static_cast<long long>(w->grid()->keyCount());
    if (!goToDiscWithTenTracks(discs)) {
        std::fprintf(stderr, "no disc with ten tracks\n");
        return 1;
    }
    w->grid()->refresh();
    const QString code = kit::fromAnsi(dbf::trimRight(discs.text("MUCODIGO")));
    std::printf("%s: %lld discs; disc %s\n", qPrintable(dataFolder), count, qPrintable(code));

    std::vector<double> accepts;
    for (int i = 0; i < 8; ++i) {
        const QString title = u"Titulo de Prueba %1"_s.arg(i);
        QElapsedTimer t;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible() || d->objectName() != u"MU_FORM"_s)
                return;
            poll.stop();
            // Typed as a user does: the kit's field takes keys, and leaving
            // it writes the title into the form's copy.
            QApplication::setActiveWindow(d);
            auto* edit = d->findChild<QLineEdit*>(u"id100"_s);
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
            QTest::keyClick(edit, Qt::Key_Home);
            for (qsizetype n = edit->text().size(); n > 0; --n)
                QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, title);
            QTest::keyClick(edit, Qt::Key_Tab);
            auto* ok = d->findChild<QPushButton*>(u"id1"_s);
            t.start();
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        poll.start(0);
        itemform::openForm(
            itemform::catalogueForm(itemform::ItemKind::Discs), w->grid(), u"edt"_s, w->menu(), u"Discos: "_s);
        accepts.push_back(ms(t));
        const QString now = kit::fromAnsi(dbf::trimRight(discs.text("MUTITULO")));
        if (now != title)
            std::fprintf(stderr, "  run %d: the title was not saved (%s)\n", i, qPrintable(now));
    }

    std::vector<double> saves;
    for (int i = 0; i < 8; ++i) {
        const itemform::RecordCopy stored = itemform::RecordCopy::read(discs);
        itemform::RecordCopy now = stored;
        now.set(u"MUTITULO"_s, u"Otro Titulo %1"_s.arg(i));
        bool newLoan = false;
        QElapsedTimer t;
        t.start();
        itemform::saveItem(itemform::catalogueForm(itemform::ItemKind::Discs).save, itemform::Mode::Edit, stored, now,
            discs.recno(), newLoan);
        const int copied = tracks::copyDiscFields(code, now.text(u"MUTITULO"_s), now.text(u"MUAUTOR"_s));
        saves.push_back(ms(t));
        if (copied != 10)
            std::fprintf(stderr, "  run %d: %d tracks written\n", i, copied);
    }
    report("accept", accepts);
    report("save+copy", saves);
    w->container()->End();
    QApplication::processEvents();
    setOApp(nullptr);
    setOAGet(nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    int rc = 0;
    for (int i = 1; i < argc; ++i)
        rc |= runOne(QString::fromLocal8Bit(argv[i]));
    if (argc < 2)
        std::fprintf(stderr, "usage: bench_discs_form FOLDER...\n");
    return rc;
}
