#include "datacmd/reindex.h"

#include "data/renumbering.h"
#include "data/schema.h"
#include "data/tags.h"
#include "datacmd/areas.h"
#include "datacmd/integrity.h"
#include "datacmd/open.h"
#include "datacmd/rebuild.h"
#include "datacmd/startrepair.h"
#include "platform/dbf/cdx_index.h"
#include "platform/kit/bitmaps.h"
#include "platform/kit/progress.h"
#include "shell/app.h"
#include "shell/causes.h"
#include "shell/common.h"
#include "shell/entrypoints.h"
#include "shell/guard.h"
#include "shell/language.h"
#include "shell/msgbox.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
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

QString latin(std::string_view text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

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
    // Opened for the build alone, outside the work areas (which may all be
    // closed meanwhile); the thread's until it ends, closed by it.
    std::unique_ptr<dbf::Table> table;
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

// The steps of the re-index, the largest tables first, so that the last
// build to end is a short one.
std::vector<const data::ReindexStep*> largestFirst(const fs::path& folder)
{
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
    return order;
}

// Opens the table of `step` without its index (the work area's current
// table afterwards); null, with the cause in `cause`, when it cannot be
// opened: the run says every failure in one box at its end.
dbf::Table* openForTags(const data::ReindexStep& step, dbf::Status& cause)
{
    const data::TableDef& def = *step.table;
    const QString alias = step.openUnderFileName ? QString() : latin(def.alias);
    if (!openNoIndexQuietly(latin(def.file), alias, cause))
        return nullptr;
    return data::workAreas().current();
}

// What a table's records go through before its tags are built: the deleted
// ones packed away, then the software's environments converted.
dbf::Status packAndConvert(const data::ReindexStep& step, dbf::Table& table)
{
    dbf::Status status = data::packTable(table);
    if (status.ok() && step.table->file == "software")
        status = data::convertSoftwareEnvironments(table);
    return status;
}

// The tag builds running, each on a thread of its own, and what the dialog
// shows of them: the label names the table of the build started first among
// those running and the bar moves with the records it has read. Used from
// the GUI thread, which lets window messages through while it waits.
class TagBuilds {
public:
    TagBuilds(QLabel* label, QProgressBar* bar)
        : label_(label)
        , bar_(bar)
    {
    }
    TagBuilds(const TagBuilds&) = delete;
    TagBuilds& operator=(const TagBuilds&) = delete;
    ~TagBuilds() { finishAll(); }

    bool full() const { return running_.size() >= kTablesAtOnce; }
    bool idle() const { return running_.empty(); }

    // A table made ready for its build: named at once while no build runs.
    void announce(const data::ReindexStep& step, std::uint32_t records)
    {
        if (running_.empty())
            showTable(step, records);
        meterPump().flush();
    }

    // Builds every tag of `table` (the build's alone until it ends) in one
    // read of its records, so that the bar runs over the records once per
    // table, not once per tag; the table is closed once they are built.
    void start(const data::ReindexStep& step, std::unique_ptr<dbf::Table> table)
    {
        auto build = std::make_unique<TableBuild>();
        build->step = &step;
        build->records = table->lastRec();
        build->table = std::move(table);
        TableBuild& b = *build;
        const auto work = [&b, this] {
            b.status = data::createTags(
                *b.table, *b.step->table,
                [&b] {
                    b.read.fetch_add(1, std::memory_order_relaxed);
                    return true;
                },
                kSortBudget);
            if (dbf::Status closed = b.table->close(); b.status.ok())
                b.status = closed;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                b.ended = true;
            }
            ended_.notify_all();
        };
        try {
            b.thread = std::thread(work);
        } catch (const std::system_error&) {
            work(); // no thread: built here
        }
        running_.push_back(std::move(build));
        show();
    }

    // Waits for a build to end, whichever it is, and takes its outcome: a
    // short build that ends beside a long one frees its place for the next
    // table at once.
    void finishOne()
    {
        finishWhere([](const TableBuild&) { return true; });
    }

    void finishAll()
    {
        while (!running_.empty())
            finishOne();
    }

    // Every build but those of the tables `mayGoOn` accepts.
    void finishAllBut(const std::function<bool(const data::ReindexStep&)>& mayGoOn)
    {
        const auto mustEnd = [&](const TableBuild& b) { return !mayGoOn || !mayGoOn(*b.step); };
        while (std::any_of(running_.begin(), running_.end(), [&](const auto& b) { return mustEnd(*b); }))
            finishOne();
    }

    // Waits for the build of the table under `alias` (its own alias) if it
    // runs. True unless that build failed.
    bool finish(std::string_view alias)
    {
        const auto ofAlias = [alias](const TableBuild& b) { return b.step->table->alias == alias; };
        const auto before = failures.size();
        if (std::any_of(running_.begin(), running_.end(), [&](const auto& b) { return ofAlias(*b); }))
            finishWhere(ofAlias);
        return failures.size() == before;
    }

    // The aliases of the tables whose builds still run.
    std::vector<std::string> runningAliases() const
    {
        std::vector<std::string> aliases;
        for (const auto& b : running_)
            aliases.emplace_back(b->step->table->alias);
        return aliases;
    }

    // From now on the label and bar are another's: waits only let messages
    // through.
    void leaveTheDialog() { quiet_ = true; }

    std::vector<std::pair<const data::ReindexStep*, dbf::Status>> failures; // of the builds ended

private:
    void showTable(const data::ReindexStep& step, std::uint32_t records)
    {
        if (label_)
            label_->setText(QString::fromUtf16(step.label));
        if (bar_) {
            bar_->setRange(0, static_cast<int>(std::min<std::uint32_t>(records, INT32_MAX)));
            bar_->setValue(0);
        }
    }

    // Waits for the first build `which` accepts to end (letting messages
    // through) and takes its outcome.
    void finishWhere(const std::function<bool(const TableBuild&)>& which)
    {
        const auto firstEnded = [&] {
            return std::find_if(
                running_.begin(), running_.end(), [&](const auto& b) { return b->ended.load() && which(*b); });
        };
        for (;;) {
            show();
            std::unique_lock<std::mutex> lock(mutex_);
            if (ended_.wait_for(lock, std::chrono::milliseconds(10), [&] { return firstEnded() != running_.end(); }))
                break;
        }
        const auto done = firstEnded();
        TableBuild& b = **done;
        if (b.thread.joinable())
            b.thread.join();
        if (!b.status.ok())
            failures.emplace_back(b.step, b.status);
        running_.erase(done);
        show();
    }

    void show()
    {
        if (quiet_) {
            // Only the screen's redraw: nothing of the run depends on it.
            (void)meterPump().pump();
            return;
        }
        const TableBuild* first = running_.empty() ? nullptr : running_.front().get();
        if (first != shown_ && first)
            showTable(*first->step, first->records);
        shown_ = first;
        if (first && bar_ && meterPump().pump())
            bar_->setValue(static_cast<int>(std::min<std::uint32_t>(first->read.load(), bar_->maximum())));
    }

    QLabel* label_;
    QProgressBar* bar_;
    std::mutex mutex_;
    std::condition_variable ended_;
    std::deque<std::unique_ptr<TableBuild>> running_;
    const TableBuild* shown_ = nullptr;
    bool quiet_ = false;
};

// What the re-index did: the failures are said once the dialog has closed.
struct IndexRun {
    bool complete = true;
    std::size_t kept = 0; // tables the rebuild could not rebuild, left as they are
    std::vector<std::pair<const data::ReindexStep*, dbf::Status>> failures;
    std::unique_ptr<TagBuilds> builds; // still running
};

// The failures of a run in one box, the tables in the order of the steps;
// `kept` tables the rebuild before could not rebuild (it has named them)
// were not indexed either. Empty when nothing failed.
QString failureMessage(std::vector<std::pair<const data::ReindexStep*, dbf::Status>> failures, std::size_t kept)
{
    if (failures.empty())
        return {};
    std::stable_sort(failures.begin(), failures.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<data::TableFailure> tables;
    for (const auto& [step, status] : failures)
        tables.push_back({ step->table, status });
    const std::size_t indexed
        = data::reindexSteps().size() - std::min(data::reindexSteps().size(), tables.size() + kept);
    const bool one = tables.size() == 1;
    if (indexed == 0 && kept == 0 && oneCause(tables))
        return QStringLiteral("No se ha podido generar ningún índice: ") + failureCause(tables.front().error)
            + QStringLiteral(".\r\nLa comprobación de la integridad de los datos no se ha hecho. Vuelva a regenerar "
                             "los índices cuando se haya corregido el problema.\r\n\r\n")
            + failureRemedy(tables.front().error);
    return (one ? QStringLiteral("No se han podido generar los índices de un fichero:\r\n")
                : QStringLiteral("No se han podido generar los índices de ") + QString::number(tables.size())
                       + QStringLiteral(" ficheros:\r\n"))
        + failedTablesLines(tables)
        + (indexed == 0 ? QStringLiteral("No se ha indexado ningún fichero")
                : kept > 0
                ? QStringLiteral("Se han indexado los demás ficheros, salvo los que no se pudieron actualizar")
                : QStringLiteral("Los demás ficheros se han indexado"))
        + QStringLiteral(", y la comprobación de la integridad de los datos, que necesita todos los ficheros, no se "
                         "ha completado. Vuelva a regenerar los índices cuando se haya corregido el problema.\r\n\r\n")
        + failedTablesRemedies(tables);
}

// The table made ready in the current work area, taken out of the work
// areas for its build.
dbf::Result<std::unique_ptr<dbf::Table>> forTheBuild(dbf::Table& table)
{
    const fs::path path = table.path();
    dbf::OpenOptions options;
    options.noIndex = true;
    options.deletedHidden = data::workAreas().deletedHidden();
    if (dbf::Status s = data::workAreas().close(data::workAreas().currentAlias()); !s.ok())
        return s;
    return dbf::Table::open(path, options);
}

// Every table but those the rebuild kept as they are: opened, packed and
// converted here in turn, its tags then built on a thread of its own while
// the next table is made ready. Returns once every build has ended but
// those of the tables `mayGoOn` accepts, which may still run (run.builds).
IndexRun indexTables(
    QLabel* label, QProgressBar* bar, const std::function<bool(const data::ReindexStep&)>& mayGoOn = {})
{
    WaitCursor wait;
    IndexRun run;
    run.builds = std::make_unique<TagBuilds>(label, bar);
    TagBuilds& builds = *run.builds;
    DBCLOSEALL();
    const fs::path folder = data::dataFolder();
    removeIndexFiles(folder);
    for (const data::ReindexStep* step : largestFirst(folder)) {
        if (keptAsTheyAre(*step->table)) {
            run.complete = false; // said by the rebuild
            ++run.kept;
            continue;
        }
        while (builds.full())
            builds.finishOne();
        dbf::Status cause;
        dbf::Table* table = openForTags(*step, cause);
        if (!table) {
            run.failures.emplace_back(step, cause);
            continue;
        }
        dbf::Status status = packAndConvert(*step, *table);
        builds.announce(*step, table->lastRec());
        auto own = status.ok() ? forTheBuild(*table) : dbf::Result<std::unique_ptr<dbf::Table>>(status);
        if (!own.ok()) {
            run.failures.emplace_back(step, own.status());
            continue;
        }
        builds.start(*step, std::move(*own));
    }
    builds.finishAllBut(mayGoOn);
    DBCLOSEALL();
    run.failures.insert(run.failures.end(), builds.failures.begin(), builds.failures.end());
    builds.failures.clear();
    if (!run.failures.empty())
        run.complete = false;
    return run;
}

// Waits for the builds still running and says nothing: the failures of the
// whole run in one box's words (empty when none).
QString endRun(IndexRun& run)
{
    if (run.builds) {
        run.builds->finishAll();
        run.failures.insert(run.failures.end(), run.builds->failures.begin(), run.builds->failures.end());
        run.builds.reset();
    }
    if (!run.failures.empty())
        run.complete = false;
    return failureMessage(run.failures, run.kept);
}

// A re-index whose integrity pass ran to its end has rebuilt the loan book
// with the codes the items hold: a renumbering's follow-up is no longer
// owed (data/renumbering.h). A mark that cannot go makes the next start
// do the work again, and that start would say it had not ended: said now.
bool followedUp(bool done)
{
    if (!done)
        return done;
    if (const dbf::Status s = data::renumbering::followUpDone(data::dataFolder()); !s.ok()) {
        logEngineFailure(QStringLiteral("followUpDone"), s);
        MSGALERT(QStringLiteral("Los índices se han regenerado, pero no se ha podido quitar la marca \"")
            + QString::fromLatin1(data::renumbering::kFollowUpMark)
            + QStringLiteral("\" de la última reordenación de códigos: ") + failureCause(s)
            + QStringLiteral(".\r\nLa próxima vez que se inicie el programa se volverán a actualizar los ficheros "
                             "y a regenerar sus índices.\r\n\r\n")
            + failureRemedy(s));
    }
    return done;
}

} // namespace

bool UT_CREARCDX(QLabel* label, QProgressBar* bar)
{
    IndexRun run = indexTables(label, bar);
    const QString failures = endRun(run);
    forgetRebuildFailures();
    if (!failures.isEmpty())
        MSGSTOP(failures);
    return run.complete;
}

bool UT_INDEXAR(bool message)
{
    if (windowGuard(GuardRefusal::Silent))
        return false;
    // A reference change a crash cut short is finished before the integrity
    // pass recounts the usages, or the pass would add the old name back.
    if (callEntry(QStringLiteral("REFPENDIENTE"), {}, false).toBool())
        return followedUp(reindexFinishingChange(message));

    kit::ProgressDialog dialog(kit::languageTemplate(QStringLiteral("UT_INDEXAR"), languageCode()));
    if (!dialog.isValid())
        return false;
    dialog.control<QLabel>(111)->setPixmap(kit::bitmap(QStringLiteral("BB_INDEX")));
    dialog.setText(99, QStringLiteral("Generando índices de la aplicación"));
    QLabel* label = dialog.control<QLabel>(10);
    QProgressBar* bar = dialog.meter(101);

    IndexRun run;
    QString failures;
    bool checked = false;
    dialog.run([&] {
        // The integrity pass needs every table and its tags, but the tables
        // it only walks it can wait for: it starts while their builds (the
        // largest table's, often) still run and waits for each before its
        // walk.
        run = indexTables(label, bar, [](const data::ReindexStep& step) { return passCanWaitFor(step.table->alias); });
        forgetRebuildFailures();
        // It says its own failures; success is said only once it has run
        // to its end. A program without the pass is a fault of its wiring:
        // the missing entry is told as every missing entry is, and the
        // re-index has not succeeded. A table whose build fails while it
        // waits stops it; that failure is said with the others.
        if (run.complete) {
            run.builds->leaveTheDialog();
            setLateTables(
                { run.builds->runningAliases(), [&run](std::string_view alias) { return run.builds->finish(alias); } });
            checked = callEntry(QStringLiteral("UT_INTEGRIDAD"),
                { QVariant::fromValue(static_cast<QObject*>(label)), QVariant::fromValue(static_cast<QObject*>(bar)) },
                false)
                          .toBool();
            setLateTables({});
        }
        failures = endRun(run);
    });
    if (!failures.isEmpty())
        MSGSTOP(failures);
    const bool done = followedUp(run.complete && checked);
    if (done && message)
        MSGINFO(QStringLiteral("La regeneración de índices se realizó correctamente."));
    return done;
}
