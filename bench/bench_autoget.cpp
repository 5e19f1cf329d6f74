// Completion over a long list of names: the auto-completing field's cost per
// keystroke and the completion-list cache's cost to reload one stale list.
//
// Usage (offscreen, optimised build):
//   bench_autoget [FOLDER]
// FOLDER is a data folder made by `kgen N FOLDER`, whose writers are used as
// they stand. Without one (or when FOLDER holds no tables yet) a sample
// folder is written, into a temporary folder or FOLDER, and 100,000 writers
// are added to it (names with accents and ñ, in random order), then the
// folder is indexed.
//
// Workloads:
//   reload      TAGet marks the writers' list stale and Load refills it from
//               the table: the tag's record numbers, the records read in file
//               order, the names put in the collation's order, the list
//               replaced (median of 9 after a first run, printed apart; wall
//               and process CPU time, since the build machine is shared)
//   index       the field's first look at a new list: the names folded and
//               indexed once, as when the focus enters the field
//   keystroke   one typed character, as the user types it (a key event into
//               the field, its completion and the field shown again), over a
//               fixed set of prefixes; median and worst
//   lookup      the completion search alone for the same prefixes
// The answers are hashed (the completed names), so a change of speed can
// never silently come with a change of results.
#include "data/tags.h"
#include "datacmd/agetreader.h"
#include "datacmd/areas.h"
#include "datacmd/entries.h"
#include "datacmd/open.h"
#include "kgen/sampledata.h"
#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"
#include "platform/kit/responder.h"
#include "shell/aget.h"
#include "ui/tautoget.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kWriters = 100000;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// CPU time of the whole process, in ms: on a busy machine the wall time of a
// step includes waiting for a core; this part does not.
double cpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Adds `count` writers with made-up names to the persons table of `folder`.
bool addWriters(const std::filesystem::path& folder, int count)
{
    static const char16_t* const first[] = { u"Álvaro", u"Begoña", u"Íñigo", u"María", u"José", u"Lucía", u"Óscar",
        u"Ramón", u"Sofía", u"Tomás", u"Úrsula", u"Zoe" };
    static const char16_t* const last[] = { u"García", u"Garcilaso", u"Núñez", u"Peña", u"Muñoz", u"López", u"Martín",
        u"Ordóñez", u"Ibáñez", u"Sánchez", u"Zúñiga", u"Ávila" };
    auto opened = dbf::Table::open(folder / "autores.dbf");
    if (!opened.ok())
        return false;
    dbf::Table& t = **opened;
    const int kind = t.fieldIndex("AUCATEGOR");
    const int name = t.fieldIndex("AUNOMBRE");
    std::mt19937 rng(15);
    for (int i = 0; i < count; ++i) {
        const QString n = QString::fromUtf16(last[rng() % 12]) + u' ' + QString::fromUtf16(last[rng() % 12]) + u", "_s
            + QString::fromUtf16(first[rng() % 12]) + u' ' + QString::number(rng() % 100000);
        if (!t.appendBlank().ok() || !t.putText(kind, "E").ok() || !t.putText(name, kit::toAnsi(n)).ok())
            return false;
    }
    return t.commit().ok() && t.close().ok();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kit::ScriptedResponder quiet;
#ifndef NDEBUG
    std::printf("WARNING: unoptimised build; figures are not representative\n");
#endif

    QTemporaryDir tmp;
    std::filesystem::path folder;
    folder = data::toPath(argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path());
    if (!std::filesystem::exists(folder / "autores.dbf")) {
        QElapsedTimer t;
        t.start();
        if (!kgen::writeSampleFolder(folder, 1000).ok() || !addWriters(folder, kWriters)
            || !data::indexFolder(folder, false).ok()) {
            std::fprintf(stderr, "could not make the sample folder\n");
            return 1;
        }
        std::printf("setup      sample folder with %d more writers in %.0f ms\n", kWriters, ms(t));
    }

    registerDataLayer();
    DB_SETUP();
    data::setDataFolder(folder);
    if (!DB_OPEN(u"Autores"_s, u"AU"_s)) {
        std::fprintf(stderr, "could not open autores\n");
        return 1;
    }

    TAGet cache;
    cache.Load();
    const TAGet::List writers = cache.list(u"AuLi"_s);
    std::printf("list       %lld writers; load average %s", static_cast<long long>(writers->size()), [] {
        static char buf[64] = "?\n";
        if (FILE* f = std::fopen("/proc/loadavg", "r")) {
            if (!std::fgets(buf, sizeof buf, f))
                buf[0] = 0;
            std::fclose(f);
        }
        return buf;
    }());

    // Reload of one stale list.
    std::vector<double> reloads;
    std::vector<double> reloadsCpu;
    double first = 0;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        const double c0 = cpuMs();
        cache.markChanged({ u"AuLi"_s });
        (i == 0 ? first : reloads.emplace_back()) = ms(t);
        if (i > 0)
            reloadsCpu.push_back(cpuMs() - c0);
    }
    std::printf("reload     first %.2f ms, median %.2f ms wall, %.2f ms cpu (limit 50 ms)\n", first, median(reloads),
        median(reloadsCpu));

    // The field over the list.
    QDialog dlg;
    auto* edit = new QLineEdit(&dlg);
    edit->setGeometry(10, 10, 300, 24);
    auto* other = new QLineEdit(&dlg);
    other->setGeometry(10, 40, 300, 24);
    QString author(60, u' ');
    auto* get = new ui::TAutoGet(edit, kit::bind(author), writers);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    (void)QTest::qWaitForWindowActive(&dlg);

    get->SetItems(writers); // forgets the index the focus made
    QElapsedTimer ti;
    ti.start();
    get->findFirst(u"x"_s);
    std::printf("index      %.2f ms (once per new list, on entering the field)\n", ms(ti));

    const QString prefixes[] = { u"garcía, maría"_s, u"núñez peña"_s, u"zúñiga ávila, óscar 9"_s, u"ordóñez"_s,
        u"xyz"_s, u"ibáñez sánchez, íñigo 12"_s };
    std::vector<double> keys;
    std::vector<double> lookups;
    size_t hash = 0;
    for (const QString& p : prefixes) {
        edit->setFocus();
        get->setBuffer(QString(60, u' '));
        get->setCaretPos(0);
        for (QChar c : p) {
            QElapsedTimer t;
            t.start();
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
            keys.push_back(ms(t));
        }
        hash = hash * 31 + qHash(get->text());
        for (int n = 1; n <= p.size(); ++n) {
            QElapsedTimer t;
            t.start();
            const int at = get->findFirst(p.left(n));
            lookups.push_back(ms(t));
            hash = hash * 31 + size_t(at + 1);
        }
        other->setFocus();
    }
    std::printf("keystroke  median %.3f ms, worst %.3f ms over %zu keys (limit 1 ms)\n", median(keys),
        *std::max_element(keys.begin(), keys.end()), keys.size());
    std::printf("lookup     median %.4f ms, worst %.4f ms\n", median(lookups),
        *std::max_element(lookups.begin(), lookups.end()));
    std::printf("hash       %016zx\n", hash);
    DBCLOSEALL();
    return 0;
}
