// The books form, its save sequence and the books' search scan over large
// data folders.
//
// Usage (offscreen, optimised build):
//   bench_books_form FOLDER...
// Each FOLDER is a data folder made by `kgen N FOLDER`; the program's
// settings point at it from a temporary program folder, and the books window
// is opened from the ribbon as a user would.
//
// Workloads, per folder (median of 7 runs, the first run printed apart):
//   open form   "Modificar" on the current book until the form is on screen
//               (then it is cancelled)
//   save edit   the form's "&Aceptar" after the original title was retyped in
//               it, until the form has closed (its checks, the record, its
//               tags and the commit)
//   scan        the title search for "LUNA" over every book (LIWILDSEEK)
#include "bench_program.h"
#include "catalogues/itemform/catalogueforms.h"
#include "catalogues/itemform/record.h"
#include "catalogues/libros.h"
#include "catalogues/libros_search.h"
#include "collection/catalogue.h"
#include "datacmd/areas.h"
#include "platform/dbf/table.h"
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

int runOne(const QString& dataFolder)
{
    benchprogram::Program program(dataFolder, 300000);
    program.pressRibbonButton(u"Libros"_s);
    catalogue::CatalogueWindow* w = catalogue::CatalogueWindow::open(u"LIBROS"_s);
    if (!w) {
        std::fprintf(stderr, "the books window did not open\n");
        return 1;
    }
    std::printf("%s: %lld books\n", qPrintable(dataFolder), static_cast<long long>(w->grid()->keyCount()));

    std::vector<double> opens;
    for (int i = 0; i < 8; ++i) {
        QElapsedTimer t;
        double shown = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (d && d->isVisible()) {
                shown = ms(t);
                poll.stop();
                d->reject();
            }
        });
        poll.start(0);
        t.start();
        itemform::openForm(itemform::catalogueForm(itemform::ItemKind::Books), w->grid(), u"edt"_s, w->menu());
        opens.push_back(shown);
    }

    // The form's own save: the original title retyped in the form and
    // "&Aceptar" clicked, until the form has closed.
    std::vector<double> saves;
    for (int i = 0; i < 8; ++i) {
        QElapsedTimer t;
        double saved = -1;
        bool clicked = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible() || clicked)
                return;
            clicked = true;
            auto* original = d->findChild<QLineEdit*>(u"id102"_s);
            QPushButton* ok = nullptr;
            for (auto* b : d->findChildren<QPushButton*>(u"id1"_s))
                if (b->window() == d)
                    ok = b;
            if (!original || !ok) {
                d->reject();
                return;
            }
            QApplication::setActiveWindow(d);
            original->setFocus();
            QTest::keyClick(original, Qt::Key_Home);
            QTest::keyClicks(original, i % 2 ? u"Otra version "_s : u"Version nueva "_s);
            t.start();
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        poll.start(0);
        itemform::openForm(itemform::catalogueForm(itemform::ItemKind::Books), w->grid(), u"edt"_s, w->menu());
        poll.stop();
        if (clicked)
            saved = ms(t);
        saves.push_back(saved);
    }
    std::vector<double> scans;
    size_t found = 0;
    for (int i = 0; i < 8; ++i) {
        QElapsedTimer t;
        t.start();
        found = LIWILDSEEK(1, u"LUNA"_s).size();
        scans.push_back(ms(t));
    }
    report("open form", opens);
    report("save edit", saves);
    report("scan", scans);
    std::printf("  (the scan found %zu books)\n", found);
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
        std::fprintf(stderr, "usage: bench_books_form FOLDER...\n");
    return rc;
}
