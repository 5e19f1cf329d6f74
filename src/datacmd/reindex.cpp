#include "datacmd/reindex.h"

#include "data/schema.h"
#include "data/tags.h"
#include "datacmd/areas.h"
#include "datacmd/causes.h"
#include "datacmd/open.h"
#include "datacmd/rebuild.h"
#include "datacmd/startrepair.h"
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
#include <system_error>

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

IndexRun indexTables(QLabel* label, QProgressBar* bar)
{
    WaitCursor wait;
    IndexRun run;
    DBCLOSEALL();
    const fs::path folder = data::dataFolder();
    removeIndexFiles(folder);

    for (const data::ReindexStep& step : data::reindexSteps()) {
        const data::TableDef& def = *step.table;
        DBCLOSEALL();
        if (keptAsTheyAre(def)) {
            run.complete = false; // said by the rebuild
            continue;
        }
        const QString alias = step.openUnderFileName ? QString() : latin(def.alias);
        if (!DB_OPENNOINDEX(latin(def.file), alias)) {
            run.complete = false; // already said
            continue;
        }
        dbf::Table& t = *data::workAreas().current();
        dbf::Status status = data::packTable(t);
        if (label)
            label->setText(QString::fromUtf16(step.label));
        if (bar) {
            bar->setRange(0, static_cast<int>(std::min<std::uint32_t>(t.lastRec(), INT32_MAX)));
            bar->setValue(0);
        }
        meterPump().flush();
        if (status.ok() && def.file == "software")
            status = data::convertSoftwareEnvironments(t);
        // All the table's tags are built in one read of its records, so the
        // bar runs over the records once per table, not once per tag.
        int count = 0;
        UT_REINICIARMETER(bar, count);
        if (status.ok())
            status = data::createTags(t, def, [&] { return UT_AVANZAMETER(bar, count); });
        if (!status.ok()) {
            run.complete = false;
            run.failures.push_back(indexFailureMessage(step, status));
        }
        DBCLOSEALL();
    }
    DBCLOSEALL();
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
