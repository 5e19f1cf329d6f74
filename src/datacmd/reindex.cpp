#include "datacmd/reindex.h"

#include "data/schema.h"
#include "data/tags.h"
#include "datacmd/areas.h"
#include "datacmd/causes.h"
#include "datacmd/open.h"
#include "datacmd/rebuild.h"
#include "datacmd/startrepair.h"
#include "platform/dbf/cdx_index.h"
#include "platform/kit/bitmaps.h"
#include "platform/kit/progress.h"
#include "shell/app.h"
#include "shell/common.h"
#include "shell/entrypoints.h"
#include "shell/guard.h"
#include "shell/msgbox.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

// One pump for every record of every tag: the bar moves and the dialog
// repaints once per screen frame, not once per record.
kit::FramePump& meterPump()
{
    static kit::FramePump pump;
    return pump;
}

QString languageCode()
{
    const TApplication* app = OAPP();
    return app && !app->cLanguage.isEmpty() ? app->cLanguage : QStringLiteral("ES");
}

QString latin(std::string_view text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

QString indexFailureMessage(const data::ReindexStep& step, const dbf::Status& error)
{
    return QStringLiteral("No se han podido generar los índices del fichero \"")
        + QString::fromStdString(step.table->dbfName()) + QStringLiteral("\" (") + QString::fromUtf16(step.label)
        + QStringLiteral("): ") + failureCause(error)
        + QStringLiteral(".\r\nLos demás ficheros se han indexado; vuelva a regenerar los índices cuando se "
                         "haya corregido el problema.\r\n\r\n")
        + failureRemedy(error);
}

// The tables the last structure rebuild could not rebuild: their files, and
// the index that goes with them, are left as they are.
bool keptAsTheyAre(const data::TableDef& table)
{
    const auto& failed = lastRebuildFailures();
    return std::find(failed.begin(), failed.end(), &table) != failed.end();
}

// Every index file of the tables the re-index handles, in any spelling: a
// damaged index is never opened again, it is made anew.
void removeIndexFiles(const fs::path& folder)
{
    std::error_code ec;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const QString name = QString::fromStdString(it->path().filename().string());
        for (const data::ReindexStep& step : data::reindexSteps())
            if (!keptAsTheyAre(*step.table)
                && name.compare(QString::fromStdString(step.table->cdxName()), Qt::CaseInsensitive) == 0)
                found.push_back(it->path());
    }
    for (const fs::path& p : found)
        fs::remove(p, ec);
}

struct IndexRun {
    bool complete = true;
    std::vector<QString> failures; // said once the dialog has closed
};

} // namespace

void UT_REINICIARMETER(QProgressBar* bar, int& count)
{
    count = 0;
    if (bar) {
        bar->setValue(0);
        bar->repaint();
    }
}

bool UT_AVANZAMETER(QProgressBar* bar, int& count)
{
    // Thousands of records go by in a frame: the clock is read every few.
    constexpr int kClockEvery = 64;
    if (++count % kClockEvery != 0)
        return true;
    if (meterPump().pump() && bar)
        bar->setValue(std::min(count, bar->maximum()));
    return true;
}

namespace {

// A table's tags being built on a thread of its own.
struct TableBuild {
    const data::ReindexStep* step = nullptr;
    dbf::Table* table = nullptr; // its work area's; the thread's alone until it ends
    std::uint32_t records = 0;
    std::atomic<std::uint32_t> read { 0 }; // records read so far, counted by the build
    std::atomic<bool> ended { false };
    dbf::Status status;
    std::thread thread;
};

// Tables whose tags are built at once: each build spreads its own work over
// the processors, and a few side by side keep them busy through each
// build's reading of its records, without holding the sort memory of more
// than a few builds.
constexpr std::size_t kTablesAtOnce = 2;
// Each build's share of the sort memory one build has on its own, so that
// building side by side takes no more memory than one build did.
const std::size_t kSortBudget = dbf::IndexOptions().sortBudget / kTablesAtOnce;

IndexRun indexTables(QLabel* label, QProgressBar* bar)
{
    WaitCursor wait;
    IndexRun run;
    DBCLOSEALL();
    const fs::path folder = data::dataFolder();
    removeIndexFiles(folder);

    // The largest tables first, so that the last build to end is a short one.
    // Failures are said in the order of the steps all the same.
    std::vector<const data::ReindexStep*> order;
    std::vector<std::uintmax_t> sizes;
    for (const data::ReindexStep& step : data::reindexSteps()) {
        order.push_back(&step);
        std::error_code ec;
        const auto found = dbf::findFileNoCase(folder, step.table->dbfName());
        const std::uintmax_t size = found.ok() ? fs::file_size(*found, ec) : 0;
        sizes.push_back(ec ? 0 : size);
    }
    const data::ReindexStep* const firstStep = data::reindexSteps().data();
    std::stable_sort(order.begin(), order.end(), [&](const data::ReindexStep* a, const data::ReindexStep* b) {
        return sizes[static_cast<std::size_t>(a - firstStep)] > sizes[static_cast<std::size_t>(b - firstStep)];
    });
    std::vector<std::pair<std::ptrdiff_t, QString>> failures;
    const auto failed = [&](const data::ReindexStep& step, const dbf::Status& status) {
        run.complete = false;
        failures.emplace_back(&step - firstStep, indexFailureMessage(step, status));
    };

    // Each table is opened, packed and converted here in turn; its tags are then built on a thread of its own while the
    // next table is made ready. Meanwhile this thread lets window messages through and moves the bar with the records
    // read by the build started first among those running, whose table the label names.
    std::mutex mutex;
    std::condition_variable ended;
    std::deque<std::unique_ptr<TableBuild>> running;
    const TableBuild* shown = nullptr;
    const auto show = [&] {
        const TableBuild* first = running.empty() ? nullptr : running.front().get();
        if (first != shown && first) {
            if (label)
                label->setText(QString::fromUtf16(first->step->label));
            if (bar) {
                bar->setRange(0, static_cast<int>(std::min<std::uint32_t>(first->records, INT32_MAX)));
                bar->setValue(0);
            }
        }
        shown = first;
        if (first && bar && meterPump().pump())
            bar->setValue(static_cast<int>(std::min<std::uint32_t>(first->read.load(), bar->maximum())));
    };
    // Waits for a build to end, whichever it is (letting messages through),
    // then takes its outcome: a short build that ends beside a long one
    // frees its place for the next table at once.
    const auto finishOne = [&] {
        const auto firstEnded = [&] {
            return std::find_if(running.begin(), running.end(), [](const auto& b) { return b->ended.load(); });
        };
        for (;;) {
            show();
            std::unique_lock<std::mutex> lock(mutex);
            if (ended.wait_for(lock, std::chrono::milliseconds(10), [&] { return firstEnded() != running.end(); }))
                break;
        }
        const auto done = firstEnded();
        TableBuild& b = **done;
        if (b.thread.joinable())
            b.thread.join();
        if (!b.status.ok())
            failed(*b.step, b.status);
        running.erase(done);
        show();
    };

    for (const data::ReindexStep* stepInOrder : order) {
        const data::ReindexStep& step = *stepInOrder;
        const data::TableDef& def = *step.table;
        if (keptAsTheyAre(def)) {
            run.complete = false; // said by the rebuild
            continue;
        }
        while (running.size() >= kTablesAtOnce)
            finishOne();
        const QString alias = step.openUnderFileName ? QString() : latin(def.alias);
        if (!DB_OPENNOINDEX(latin(def.file), alias)) {
            run.complete = false; // already said
            continue;
        }
        dbf::Table& t = *data::workAreas().current();
        dbf::Status status = data::packTable(t);
        if (running.empty()) {
            if (label)
                label->setText(QString::fromUtf16(step.label));
            if (bar) {
                bar->setRange(0, static_cast<int>(std::min<std::uint32_t>(t.lastRec(), INT32_MAX)));
                bar->setValue(0);
            }
        }
        meterPump().flush();
        if (status.ok() && def.file == "software")
            status = data::convertSoftwareEnvironments(t);
        if (!status.ok()) {
            failed(step, status);
            continue;
        }
        // All the table's tags are built in one read of its records, so the
        // bar runs over the records once per table, not once per tag.
        auto build = std::make_unique<TableBuild>();
        build->step = &step;
        build->table = &t;
        build->records = t.lastRec();
        TableBuild& b = *build;
        const auto work = [&b, &def, &mutex, &ended] {
            b.status = data::createTags(
                *b.table, def,
                [&b] {
                    b.read.fetch_add(1, std::memory_order_relaxed);
                    return true;
                },
                kSortBudget);
            {
                std::lock_guard<std::mutex> lock(mutex);
                b.ended = true;
            }
            ended.notify_all();
        };
        try {
            b.thread = std::thread(work);
        } catch (const std::system_error&) {
            work(); // no thread: built here
        }
        running.push_back(std::move(build));
        show();
    }
    while (!running.empty())
        finishOne();
    DBCLOSEALL();
    std::stable_sort(failures.begin(), failures.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& failure : failures)
        run.failures.push_back(std::move(failure.second));
    return run;
}

} // namespace

bool UT_CREARCDX(QLabel* label, QProgressBar* bar)
{
    const IndexRun run = indexTables(label, bar);
    forgetRebuildFailures();
    for (const QString& failure : run.failures)
        MSGSTOP(failure);
    return run.complete;
}

bool UT_INDEXAR(bool message)
{
    if (windowGuard(GuardRefusal::Silent))
        return false;
    // A reference change a crash cut short is finished before the integrity
    // pass recounts the usages, or the pass would add the old name back.
    if (callEntry(QStringLiteral("REFPENDIENTE"), {}, false).toBool())
        return reindexFinishingChange(message);

    kit::ProgressDialog dialog(kit::languageTemplate(QStringLiteral("UT_INDEXAR"), languageCode()));
    if (!dialog.isValid())
        return false;
    if (auto* picture = dialog.control<QLabel>(111))
        picture->setPixmap(kit::bitmap(QStringLiteral("BB_INDEX")));
    dialog.setText(99, QStringLiteral("Generando índices de la aplicación"));
    QLabel* label = dialog.control<QLabel>(10);
    QProgressBar* bar = dialog.meter(101);

    IndexRun run;
    bool checked = false;
    dialog.run([&] {
        run = indexTables(label, bar);
        forgetRebuildFailures();
        // The integrity pass needs every table and its tags. It says its
        // own failures; success is said only once it has run to its end (a
        // program built without the pass, as the index's own tests are,
        // has nothing more to run).
        if (run.complete)
            checked = callEntry(QStringLiteral("UT_INTEGRIDAD"),
                { QVariant::fromValue(static_cast<QObject*>(label)), QVariant::fromValue(static_cast<QObject*>(bar)) },
                true)
                          .toBool();
    });
    for (const QString& failure : run.failures)
        MSGSTOP(failure);
    const bool done = run.complete && checked;
    if (done && message)
        MSGINFO(QStringLiteral("La regeneración de índices se realizó correctamente."));
    return done;
}
