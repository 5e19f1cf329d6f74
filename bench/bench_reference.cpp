// Renaming a writer that 10,000 books cite, in a large data folder: the whole
// operation a reference form runs on an accepted change of name (journal
// written and synced, the entry renamed, every citing field of every table
// the list names rewritten under the wait message, tables committed, journal
// removed).
//
// Usage (offscreen, optimised build):
//   bench_reference FOLDER     a data folder made by `kgen N FOLDER`
//   bench_reference N          makes a folder of N books in a temporary folder
// The folder is put back as it was at the end: the 10,000 books get their
// own writers again and the benchmark's writer is deleted.
//
// Figures: the first rename (cold), then the median and worst of 10 renames
// back and forth.
#include "datacmd/areas.h"
#include "datacmd/open.h"
#include "kgen/sampledata.h"
#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"
#include "platform/kit/responder.h"
#include "reference/cascade.h"
#include "reference/reflists.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr std::uint32_t kCiting = 10000;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool check(const dbf::Status& s, const char* what)
{
    if (!s.ok())
        std::fprintf(stderr, "%s: %s\n", what, s.toString().c_str());
    return s.ok();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_reference FOLDER | N\n");
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    kit::ScriptedResponder boxes; // every box is recorded, none shown

    std::filesystem::path folder = argv[1];
    QTemporaryDir temp;
    const std::string arg = argv[1];
    if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos) {
        folder = temp.path().toStdString();
        QElapsedTimer made;
        made.start();
        const auto size = kgen::writeSampleFolder(folder, static_cast<std::uint32_t>(std::stoul(arg)));
        if (!size.ok()) {
            std::fprintf(stderr, "kgen: %s\n", size.status().toString().c_str());
            return 1;
        }
        std::printf("folder of %s books made in %.1f s\n", arg.c_str(), static_cast<double>(made.elapsed()) / 1000);
    }

    DB_SETUP();
    data::setDataFolder(folder);
    if (!DB_OPENALL()) {
        std::fprintf(stderr, "the tables did not open: %s\n", boxes.texts().join(u" | "_s).toStdString().c_str());
        return 1;
    }
    const reference::RefList* writers = reference::findRefList(u"AU"_s, u'E');
    dbf::Table& au = *data::workAreas().find("AU");
    dbf::Table& li = *data::workAreas().find("LI");
    const QString nameA = u"Autora de Referencia Prueba"_s;
    const QString nameB = u"Autora de Referencia Renombrada"_s;

    // The benchmark's writer and 10,000 books spread over the table citing it.
    if (!check(au.appendBlank(), "append") || !check(au.putText("AUCATEGOR", "E"), "kind")
        || !check(au.putText("AUNOMBRE", kit::toAnsi(nameA)), "name") || !check(au.commit(), "commit"))
        return 1;
    const std::uint32_t entry = au.recno();
    const std::uint32_t books = li.lastRec();
    std::vector<std::pair<std::uint32_t, std::string>> chosen;
    for (std::uint32_t i = 0; i < kCiting && books > 0; ++i) {
        std::uint32_t recno = 1 + static_cast<std::uint32_t>(static_cast<std::uint64_t>(i) * books / kCiting);
        if (!check(li.goTo(recno), "goTo"))
            return 1;
        while (li.deleted() && recno < books) // a live book: deleted ones are never rewritten
            if (!check(li.goTo(++recno), "goTo"))
                return 1;
        if (!chosen.empty() && recno <= chosen.back().first)
            continue; // a folder of fewer books: each once
        chosen.emplace_back(recno, std::string(li.text("LIAUTOR")));
        if (!check(li.putText("LIAUTOR", kit::toAnsi(nameA)), "put") || !check(li.flush(), "flush"))
            return 1;
    }
    if (!check(li.commit(), "commit"))
        return 1;

    auto rename = [&](const QString& to) {
        QElapsedTimer timer;
        timer.start();
        const bool ok = reference::renameEntry(*writers, entry, to);
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (!ok)
            std::fprintf(stderr, "rename failed: %s\n", boxes.texts().join(u" | "_s).toStdString().c_str());
        return ok ? ms : -1.0;
    };

    const double cold = rename(nameB);
    std::vector<double> warm;
    for (int i = 0; i < 10; ++i)
        warm.push_back(rename(i % 2 == 0 ? nameA : nameB));

    // Every live chosen book now cites the writer's last name.
    std::uint32_t citing = 0;
    for (const auto& [recno, old] : chosen) {
        (void)li.goTo(recno);
        if (!li.deleted() && kit::fromAnsi(li.text("LIAUTOR")).trimmed() == nameB)
            ++citing;
    }

    std::printf("books in the folder: %u\n", books);
    std::printf("books citing the writer: %u\n", citing);
    std::printf("rename with cascade, first:  %8.1f ms\n", cold);
    std::printf("rename with cascade, median: %8.1f ms (worst %.1f ms, 10 runs)\n", median(warm),
        *std::max_element(warm.begin(), warm.end()));

    // Put the folder back as it was.
    for (const auto& [recno, old] : chosen) {
        (void)li.goTo(recno);
        if (!check(li.putRaw(li.fieldIndex("LIAUTOR"), old), "restore") || !check(li.flush(), "flush"))
            return 1;
    }
    (void)li.commit();
    (void)au.goTo(entry);
    (void)au.deleteRecord();
    (void)au.commit();
    DBCLOSEALL();
    return cold >= 0 && citing == chosen.size() ? 0 : 1;
}
