// The structure rebuild and the re-index of a whole data folder written by
// the sample generator (kgen), with and without their progress dialogs
// (offscreen), against the engine's bare tag builds.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_data_rebuild [books] [folder]
//
// Defaults: 100000 books in a temporary folder. Each workload starts from a
// fresh copy of the generated folder; the figures are wall-clock times.
//   bare tag builds      every tag of every table, built by the engine with
//                        no progress action, over tables already packed,
//                        all the tags of a table in one read as the
//                        re-index builds them
//   without the dialog   the rebuild and the re-index workers' own steps
//   with the dialog      UT_ACTUALIZAR and UT_INDEXAR as the ribbon runs them,
//                        the modules registered as the program registers
//                        them, so the re-index ends with its integrity pass
//                        (the bench stops when the pass is not there)
#include "app/modules.h"
#include "data/structure.h"
#include "data/tags.h"
#include "datacmd/areas.h"
#include "datacmd/rebuild.h"
#include "datacmd/reindex.h"
#include "kgen/sampledata.h"
#include "platform/kit/responder.h"
#include "shell/entrypoints.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void copyFolder(const fs::path& from, const fs::path& to)
{
    fs::remove_all(to);
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from))
        fs::copy_file(e.path(), to / e.path().filename());
}

double seconds(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e9; }

bool fail(const char* what, const std::string& why)
{
    std::fprintf(stderr, "%s failed: %s\n", what, why.c_str());
    return false;
}

// Every tag of every re-indexed table, as the engine alone builds them: all
// of a table's tags together.
bool bareTagBuilds(const fs::path& folder)
{
    for (const data::ReindexStep& step : data::reindexSteps()) {
        fs::remove(folder / step.table->cdxName());
        auto t = dbf::Table::open(folder / step.table->dbfName());
        if (!t.ok())
            return fail("open", t.status().toString());
        std::vector<dbf::TagSpec> specs;
        for (const data::TagDef& tag : step.table->tags)
            specs.push_back(dbf::TagSpec {
                std::string(tag.name), std::string(tag.key), std::string(tag.condition), tag.descending });
        if (const dbf::Status s = (*t)->createTags(specs); !s.ok())
            return fail("createTags", s.toString());
        if (const dbf::Status s = (*t)->close(); !s.ok())
            return fail("close", s.toString());
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kit::ScriptedResponder boxes; // no box may wait for an answer
    // As the program starts: without its modules the re-index would find no
    // integrity pass to run and time the tags alone.
    registerModules();
    if (!hasEntry(QStringLiteral("UT_INTEGRIDAD")))
        return fail("setup", "the integrity pass is not registered"), 1;

    const std::uint32_t books = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 100000;
    QTemporaryDir scratch;
    const fs::path root = argc > 2 ? fs::path(argv[2]) : fs::path(scratch.path().toStdString());
    const fs::path source = root / "sample";
    const fs::path work = root / "work";

    QElapsedTimer t;
    t.start();
    auto made = kgen::writeSampleFolder(source, books);
    if (!made.ok())
        return fail("kgen", made.status().toString()), 1;
    std::printf("kgen %u books (%u discs, %u tracks, %u videos, %u software, %u internet): %.2f s\n", made->books,
        made->discs, made->tracks, made->videos, made->software, made->internet, seconds(t));

    // Without the dialog: the workers' own steps.
    copyFolder(source, work);
    t.restart();
    dbf::WorkAreas areas;
    const data::RebuildOutcome rebuilt = data::rebuildAll(work, areas);
    const double bareRebuild = seconds(t);
    if (!rebuilt.ok())
        return fail("rebuild", rebuilt.failures.front().error.toString()), 1;
    t.restart();
    if (const dbf::Status s = data::indexFolder(work); !s.ok())
        return fail("re-index", s.toString()), 1;
    const double bareReindex = seconds(t);

    // The engine's tag builds alone, over the same packed tables.
    t.restart();
    if (!bareTagBuilds(work))
        return 1;
    const double tagBuilds = seconds(t);

    // With the dialog: the commands as the ribbon runs them.
    copyFolder(source, work);
    data::setDataFolder(work);
    t.restart();
    if (!UT_ACTUALIZAR())
        return fail("UT_ACTUALIZAR", boxes.texts().join(u'|').toStdString()), 1;
    const double dialogRebuild = seconds(t);
    t.restart();
    if (!UT_INDEXAR(false))
        return fail("UT_INDEXAR", boxes.texts().join(u'|').toStdString()), 1;
    const double dialogReindex = seconds(t);
    data::setDataFolder({});

    std::printf("engine's bare tag builds (117 tags):         %.2f s\n", tagBuilds);
    std::printf("without the dialog: rebuild %.2f s + re-index %.2f s = %.2f s\n", bareRebuild, bareReindex,
        bareRebuild + bareReindex);
    std::printf("with the dialog:    rebuild %.2f s + re-index with integrity pass %.2f s = %.2f s\n", dialogRebuild,
        dialogReindex, dialogRebuild + dialogReindex);
    std::printf("re-index under the dialog / bare tag builds:  %.2f (target <= 1.2)\n", dialogReindex / tagBuilds);
    std::printf("rebuild + re-index under the dialog:          %.2f s (target < 5 s)\n", dialogRebuild + dialogReindex);
    return 0;
}
