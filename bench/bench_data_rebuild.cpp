// The structure rebuild and the re-index of a whole data folder written by
// the sample generator (kgen): the bare work, and the commands as the user
// runs them, under their progress dialogs (offscreen).
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_data_rebuild [books] [folder]
//
// Defaults: 100000 books in a temporary folder. Each workload runs on a fresh
// copy of the generated folder; the figures are wall-clock times of one run.
#include "data/areas.h"
#include "data/rebuild.h"
#include "data/sampledata.h"
#include "data/structure.h"
#include "platform/kit/responder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

void copyFolder(const fs::path& from, const fs::path& to)
{
    fs::remove_all(to);
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from))
        fs::copy_file(e.path(), to / e.path().filename());
}

double seconds(QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e9; }

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kit::ScriptedResponder boxes; // no box may wait for an answer

    const std::uint32_t books = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 100000;
    QTemporaryDir scratch;
    const fs::path root = argc > 2 ? fs::path(argv[2]) : fs::path(scratch.path().toStdString());
    const fs::path source = root / "sample";
    const fs::path work = root / "work";

    QElapsedTimer t;
    t.start();
    auto made = data::writeSampleFolder(source, books);
    if (!made.ok()) {
        std::fprintf(stderr, "kgen failed: %s\n", made.status().toString().c_str());
        return 1;
    }
    std::printf("kgen %u books (%u discs, %u tracks, %u videos): %.2f s\n", made->books, made->discs, made->tracks,
                made->videos, seconds(t));

    // The bare rebuild: the worker's own steps, no dialog.
    copyFolder(source, work);
    t.restart();
    dbf::WorkAreas areas;
    const data::RebuildOutcome bare = data::rebuildAll(work, areas);
    const double bareRebuild = seconds(t);
    if (!bare.ok()) {
        std::fprintf(stderr, "rebuild failed: %s\n", bare.error.toString().c_str());
        return 1;
    }

    // The command under its progress dialog.
    copyFolder(source, work);
    data::setDataFolder(work);
    t.restart();
    const bool ran = UT_ACTUALIZAR();
    const double dialogRebuild = seconds(t);
    if (!ran) {
        std::fprintf(stderr, "UT_ACTUALIZAR failed: %s\n", boxes.texts().join(u'|').toStdString().c_str());
        return 1;
    }

    std::printf("structure rebuild, bare:             %.2f s\n", bareRebuild);
    std::printf("structure rebuild, progress dialog:  %.2f s\n", dialogRebuild);
    data::setDataFolder({});
    return 0;
}
