// Record grid over a 1,000,000-row order, offscreen.
//
// Workloads (each timed with the repaint it causes, so a figure is what the
// user waits for on screen):
//   open       build a books-like grid of 12 columns, bind it, show and paint it
//   last       Ctrl+End: to the last row
//   thumb      the scroll bar's thumb to 500 seeded random places, one by one
//   pagedown   PageDown 500 times from the top
//   wheel      the mouse wheel 500 notches down
// For each: time per operation (median and worst) against one 60 Hz frame
// (16.7 ms), rows held by the grid, and values read from the source per
// operation (never more than the rows on screen times the field columns).
// The row source is synthetic (values computed from the key), so the figures
// are the grid's own cost; the table engine's positioning cost comes on top.
//
// Run: build/bench/bench_grid [rows]
#include "platform/kit/xbrowse.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace kit;

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;

// A table order of n records, values computed from the key; counts reads.
class SyntheticSource : public RowSource {
public:
    explicit SyntheticSource(qint64 n)
        : n_(n)
    {
    }
    qint64 keyCount() override { return n_; }
    qint64 keyPosition() override { return key_; }
    bool goToKey(qint64 k) override
    {
        if (k < 1 || k > n_)
            return false;
        key_ = k;
        return true;
    }
    qint64 skip(qint64 s) override
    {
        const qint64 t = std::clamp<qint64>(key_ + s, 1, n_);
        const qint64 moved = t - key_;
        key_ = t;
        return moved;
    }
    qint64 recordNumber() override { return key_ == 0 ? 0 : n_ + 1 - key_; }
    bool goToRecord(qint64 r) override
    {
        if (r < 0 || r > n_)
            return false;
        key_ = r == 0 ? 0 : n_ + 1 - r;
        return true;
    }
    int fieldIndex(const QString& name) override
    {
        bool ok = false;
        const int i = name.toInt(&ok);
        return ok ? i : -1;
    }
    QVariant fieldValue(int i) override
    {
        ++reads;
        switch (i % 4) {
        case 0:
            return QStringLiteral("Título del libro número %1").arg(key_, 7, 10, QLatin1Char('0'));
        case 1:
            return QStringLiteral("Autor %1, Ñúñez").arg(key_ % 5000);
        case 2:
            return static_cast<double>(key_ % 2000);
        default:
            return QDate(2000, 1, 1).addDays(key_ % 9000);
        }
    }
    qint64 reads = 0;

private:
    qint64 n_;
    qint64 key_ = 1;
};

// A key press and release, as the keyboard sends them.
void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers mods = {})
{
    QKeyEvent press(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods);
    QApplication::sendEvent(w, &release);
}

struct Stats {
    std::vector<double> ms;
    qint64 maxReads = 0;
    int maxHeld = 0;
    void print(const char* name) const
    {
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        const double median = s.empty() ? 0 : s[s.size() / 2];
        const double worst = s.empty() ? 0 : s.back();
        std::printf("%-10s %6zu ops  median %7.3f ms  worst %7.3f ms  %s  rows held <= %d  reads/op <= %lld\n", name,
            s.size(), median, worst, worst <= kFrameMs ? "within a frame" : "OVER A FRAME", maxHeld,
            static_cast<long long>(maxReads));
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 rows = argc > 1 ? std::max(1LL, std::atoll(argv[1])) : 1'000'000;

#ifndef NDEBUG
    std::printf("WARNING: assertions are on; figures are not representative\n");
#endif
    std::printf("grid benchmark: %lld rows, Qt %s, platform %s\n", static_cast<long long>(rows), qVersion(),
        qPrintable(QGuiApplication::platformName()));

    auto source = std::make_shared<SyntheticSource>(rows);
    QElapsedTimer t;

    // The first widget painted in a process loads the fonts and the style;
    // in the program the main window has done that before any grid opens.
    // That one-time cost is printed on its own, then the grid is timed.
    t.start();
    {
        TXBrowse warm;
        warm.resize(200, 100);
        XbColumn col;
        col.header = QStringLiteral("Título");
        col.field = QStringLiteral("0");
        warm.addColumn(col);
        warm.setSource(std::make_shared<SyntheticSource>(10));
        warm.show();
        warm.repaint();
    }
    std::printf("first widget of the process (fonts, style): %.3f ms\n", t.nsecsElapsed() / 1e6);
    source->reads = 0;

    // open
    Stats open;
    t.restart();
    TXBrowse grid;
    grid.resize(1000, 640);
    for (int c = 0; c < 12; ++c) {
        XbColumn col;
        col.header = QStringLiteral("Columna %1").arg(c + 1);
        col.field = QString::number(c);
        col.width = 80 + 10 * (c % 4);
        grid.addColumn(col);
    }
    grid.setSource(source);
    grid.show();
    grid.repaint();
    open.ms.push_back(t.nsecsElapsed() / 1e6);
    open.maxReads = source->reads;
    open.maxHeld = grid.TEST_rowsHeld();
    const int vis = grid.visibleRows();
    const qint64 readCap = static_cast<qint64>(vis) * 12;
    open.print("open");

    auto measure = [&](Stats& st, const std::function<void()>& op) {
        source->reads = 0;
        t.restart();
        op();
        grid.repaint();
        st.ms.push_back(t.nsecsElapsed() / 1e6);
        st.maxReads = std::max(st.maxReads, source->reads);
        st.maxHeld = std::max(st.maxHeld, grid.TEST_rowsHeld());
    };

    Stats last;
    measure(last, [&] { key(grid.view(), Qt::Key_End, Qt::ControlModifier); });
    const bool atLast = grid.currentKey() == rows;
    last.print("last");

    Stats thumb;
    std::mt19937_64 rng(20240601);
    std::uniform_int_distribution<int> pick(0, grid.scrollBar()->maximum());
    bool thumbOk = true;
    for (int i = 0; i < 500; ++i) {
        const int v = pick(rng);
        measure(thumb, [&] { grid.scrollBar()->setValue(v); });
        thumbOk = thumbOk && grid.currentKey() == v + 1 && source->keyPosition() == v + 1;
    }
    thumb.print("thumb");

    Stats pages;
    grid.goTop();
    for (int i = 0; i < 500; ++i)
        measure(pages, [&] { key(grid.view(), Qt::Key_PageDown); });
    pages.print("pagedown");

    Stats wheel;
    for (int i = 0; i < 500; ++i)
        measure(wheel, [&] {
            QWheelEvent e(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
            QApplication::sendEvent(grid.view()->viewport(), &e);
        });
    wheel.print("wheel");

    const int maxHeld = std::max({ open.maxHeld, last.maxHeld, thumb.maxHeld, pages.maxHeld, wheel.maxHeld });
    const qint64 maxReads = std::max({ last.maxReads, thumb.maxReads, pages.maxReads, wheel.maxReads });
    std::printf("rows on screen %d; most rows held %d; most values read by one move %lld (cap %lld)\n", vis, maxHeld,
        static_cast<long long>(maxReads), static_cast<long long>(readCap));
    std::printf("checks: last row reached %s; thumb lands on its key %s; held <= on screen %s; reads <= cap %s\n",
        atLast ? "yes" : "NO", thumbOk ? "yes" : "NO", maxHeld <= vis ? "yes" : "NO",
        maxReads <= readCap ? "yes" : "NO");
    return atLast && thumbOk && maxHeld <= vis && maxReads <= readCap ? 0 : 1;
}
