// Record grid over a real table order of 1,000,000 records, offscreen.
//
// A books-like table (title, author, price, date) is written once into a
// temporary folder with a tag on the upper-cased title that leaves deleted
// records out, as the program's tags do; then:
//   open    bind the grid to the TITULO order, show and paint it
//   last    Ctrl+End: to the last row
//   thumb   the scroll bar's thumb to 200 seeded random places
// Each figure includes the engine's positioning and the repaint, against one
// 60 Hz frame (16.7 ms). Also printed: rows the grid held at most, and the
// peak memory.
//
// Run: build/bench/bench_grid_table [records]
#include "platform/dbf/bulk.h"
#include "platform/dbf/table.h"
#include "platform/kit/xbrowse.h"
#include "ui/tablerows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;

double timed(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    QApplication::processEvents();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
#ifndef NDEBUG
    std::printf("WARNING: unoptimised build, figures are not meaningful\n");
#endif
    QTemporaryDir dir;
    const std::filesystem::path path = dir.path().toStdString() + "/libros.dbf";
    using dbf::FieldType;
    if (!dbf::createTable(path,
            { { "LITITULO", FieldType::character, 50, 0 }, { "LIAUTOR", FieldType::character, 40, 0 },
                { "LIPRECIO", FieldType::numeric, 10, 2 }, { "LIFCHCOMP", FieldType::date, 0, 0 } })
             .ok())
        return 1;
    auto opened = dbf::Table::open(path);
    if (!opened.ok())
        return 1;
    dbf::Table& table = **opened;
    std::mt19937 gen(42);
    const char* words[]
        = { "Historia", "Viaje", "Ñandú", "Canción", "Árbol", "Noche", "Mar", "Jardín", "Ciudad", "Río" };
    QElapsedTimer fill;
    fill.start();
    for (long i = 0; i < records; ++i) {
        (void)table.appendBlank();
        std::string title
            = std::string(words[gen() % 10]) + " " + words[gen() % 10] + " " + std::to_string(gen() % 100000);
        (void)table.putText(0, title);
        (void)table.putText(1, words[gen() % 10]);
        (void)table.putNumber(2, (gen() % 100000) / 100.0);
    }
    (void)table.commit();
    const double fillMs = fill.elapsed();
    QElapsedTimer tag;
    tag.start();
    if (!table.createTag({ "TITULO", "upper(LITITULO)", "!Deleted()", false }).ok()
        || !table.selectOrder("TITULO").ok())
        return 1;
    const double tagMs = tag.elapsed();
    (void)table.goTop();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("table: %ld records written in %.0f ms, tag built in %.0f ms\n", records, fillMs, tagMs);

    kit::TXBrowse grid;
    for (const char* f : { "LITITULO", "LIAUTOR", "LIPRECIO", "LIFCHCOMP" }) {
        kit::XbColumn c;
        c.header = QString::fromLatin1(f);
        c.field = c.header;
        c.width = 150;
        grid.addColumn(c);
    }
    grid.resize(900, 640);
    int maxHeld = 0;
    const double openMs = timed([&] {
        grid.setSource(std::make_shared<TableRowSource>(table));
        grid.show();
        grid.repaint();
    });
    maxHeld = std::max(maxHeld, grid.TEST_rowsHeld());
    const double lastMs = timed([&] {
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(grid.view(), &end);
        grid.repaint();
    });
    const bool lastOk = grid.currentKey() == grid.keyCount();
    maxHeld = std::max(maxHeld, grid.TEST_rowsHeld());
    std::vector<double> thumbs;
    std::uniform_int_distribution<int> pick(0, grid.scrollBar()->maximum());
    bool thumbOk = true;
    for (int i = 0; i < 200; ++i) {
        const int v = pick(gen);
        thumbs.push_back(timed([&] {
            grid.scrollBar()->setValue(v);
            grid.repaint();
        }));
        thumbOk = thumbOk && grid.currentKey() == v + 1;
        maxHeld = std::max(maxHeld, grid.TEST_rowsHeld());
    }
    std::sort(thumbs.begin(), thumbs.end());
    struct rusage ru { };
    getrusage(RUSAGE_SELF, &ru);
    std::printf("open  %7.2f ms\nlast  %7.2f ms (%s)\nthumb median %7.2f ms, worst %7.2f ms (%s)\n", openMs, lastMs,
        lastOk ? "on the last key" : "WRONG ROW", thumbs[thumbs.size() / 2], thumbs.back(),
        thumbOk ? "each on its key" : "WRONG ROW");
    std::printf("frame %.1f ms; rows held at most %d of %d on screen; peak memory %ld MB\n", kFrameMs, maxHeld,
        grid.visibleRows(), ru.ru_maxrss / 1024);
    grid.hide();
    return 0;
}
