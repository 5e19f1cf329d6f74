// The integrity pass over large data folders, as the re-index runs it after
// its tags are built: every usage counter recounted, every cited name looked
// up in its list, the loan book emptied and rebuilt, the old fields
// converted.
//
// Usage (optimised build):
//   bench_integrity FOLDER...
// Each FOLDER is a data folder made by `kgen N FOLDER`. The folder is
// changed as the re-index would change it (the pass is repeatable: a second
// run gives the same tables).
//
// Workloads, per folder:
//   spoiled   every counter set to 0 and the loan book emptied first, then
//             the pass (the work of a pass after an old-data import)
//   again     the pass over its own result (the usual re-index)
//   old       every disc, video, program and address given old field values
//             first, then the pass, converting them all
// Each line prints the time, the records visited per second, and what the
// pass did; the figures of "spoiled" and "again" must agree (same counters
// and entries), which the line "agree" checks.
#include "data/integrity.h"
#include "data/schema.h"
#include "platform/dbf/workareas.h"
#include "reference/integrityplan.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs `change` on every record of the table `alias` of the folder and
// commits.
bool changeAll(const fs::path& folder, const char* file, const std::function<bool(dbf::Table&)>& change)
{
    dbf::WorkAreas areas;
    if (!areas.open(folder, file, "T").ok())
        return false;
    dbf::Table& t = *areas.find("T");
    for (dbf::Status s = t.goTop(); !t.eof(); s = t.skip())
        if (!s.ok() || !change(t))
            return false;
    return t.commit().ok() && areas.closeAll().ok();
}

bool spoil(const fs::path& folder)
{
    const struct {
        const char* file;
        const char* counter;
    } counted[] = { { "autores", "AUNUMEJEM" }, { "editores", "EDNUMEJEM" }, { "colibros", "CLNUMEJEM" },
        { "materias", "MANUMLIBR" }, { "ubicaci", "UBITEMS" } };
    for (const auto& c : counted)
        if (!changeAll(folder, c.file, [&](dbf::Table& t) { return t.putNumber(c.counter, 0).ok(); }))
            return false;
    dbf::WorkAreas areas;
    return areas.open(folder, "notas", "NO").ok() && areas.find("NO")->zap().ok() && areas.closeAll().ok();
}

bool makeOld(const fs::path& folder)
{
    return changeAll(folder, "musica", [](dbf::Table& t) {
        return t.putNumber("MUSOPORTE", 1 + t.recno() % 5).ok() && t.putText("MUSOPTXT", "").ok();
    }) && changeAll(folder, "videos", [](dbf::Table& t) {
        return t.putNumber("VISOPORTE", 0).ok() && t.putText("VICALIFIC", "Mayores de 13 a\xF1os").ok();
    }) && changeAll(folder, "software", [](dbf::Table& t) {
        return t.putNumber("SOENTORNO", 1 + t.recno() % 5).ok();
    }) && changeAll(folder, "internet", [](dbf::Table& t) {
        return t.putNumber("INIDIOMA", 1 + t.recno() % 3).ok() && t.putText("INOTROID", "Euskera").ok();
    });
}

struct Figures {
    double seconds = 0;
    data::integrity::Summary summary;
};

bool runOnce(const char* name, const fs::path& folder, Figures& out)
{
    const auto start = std::chrono::steady_clock::now();
    auto done = data::integrity::runOnFolder(folder, reference::integrityPlan());
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!done.ok()) {
        std::fprintf(stderr, "%s: %s\n", name, done.status().toString().c_str());
        return false;
    }
    out.summary = *done;
    const auto& s = out.summary;
    std::printf("  %-8s %8.2f s  %10.0f records/s  visited %llu, names added %llu, counters written %llu, "
                "loans %llu, converted %llu\n",
        name, out.seconds, static_cast<double>(s.recordsVisited) / out.seconds,
        static_cast<unsigned long long>(s.recordsVisited), static_cast<unsigned long long>(s.namesAdded),
        static_cast<unsigned long long>(s.countersWritten), static_cast<unsigned long long>(s.loans),
        static_cast<unsigned long long>(s.converted));
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_integrity FOLDER...\n");
        return 2;
    }
#ifndef NDEBUG
    std::printf("WARNING: assertions are on; build with -DCMAKE_BUILD_TYPE=Release for figures\n");
#endif
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        const fs::path folder = argv[i];
        std::printf("%s\n", folder.string().c_str());
        Figures spoiled, again, old;
        if (!spoil(folder) || !runOnce("spoiled", folder, spoiled) || !runOnce("again", folder, again)) {
            ++failures;
            continue;
        }
        const bool agree = spoiled.summary.loans == again.summary.loans && again.summary.namesAdded == 0
            && again.summary.converted == 0 && spoiled.summary.recordsVisited == again.summary.recordsVisited;
        std::printf("  agree    %s\n", agree ? "yes" : "NO");
        if (!agree)
            ++failures;
        if (!makeOld(folder) || !runOnce("old", folder, old))
            ++failures;
    }
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
