// The integrity pass with the plan made from the reference lists'
// descriptions, over sample data folders whose derived data were spoiled:
// every usage counter against a count made here, independently, from the
// items; every cited name present in its list; the loan book equal to the
// items' loans; a pass killed part-way and run again equal to one clean run;
// and the cases of names, kinds and loans that the plan must tell apart.
#include "data/integrity.h"
#include "data/schema.h"
#include "data/tags.h"
#include "kgen/sampledata.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/workareas.h"
#include "platform/dbf/xbase.h"
#include "qt_support.h"
#include "reference/integrityplan.h"
#include "test_support.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <tuple>

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;

namespace {

std::string norm(std::string_view text, size_t width)
{
    return dbf::upper(dbf::trimRight(text.substr(0, std::min(width, text.size()))));
}

// The counted citations, written out here as the collection defines them,
// for a count that does not go through the plan: table, field, and the
// list cited (table, kind).
struct Counted {
    const char* alias;
    const char* field;
    const char* list;
    char kind;
};
const Counted kCounted[] = {
    { "LI", "LIAUTOR", "AU", 'E' },
    { "LI", "LIMATERIA", "MA", 'L' },
    { "LI", "LIUBICACI", "UB", 'L' },
    { "LI", "LIEDITOR", "ED", 'L' },
    { "LI", "LICOLECC", "CL", 'L' },
    { "MU", "MUAUTOR2", "AU", 'C' },
    { "MU", "MUAUTOR", "AU", 'I' },
    { "MU", "MUDIRECTOR", "AU", 'D' },
    { "MU", "MUMATERIA", "MA", 'M' },
    { "MU", "MUEDITOR", "ED", 'D' },
    { "MU", "MUUBICACI", "UB", 'M' },
    { "MU", "MUCOLECC", "CL", 'D' },
    { "VI", "VIMATERIA", "MA", 'V' },
    { "VI", "VIUBICACI", "UB", 'V' },
    { "VI", "VIDIRECTOR", "AU", 'T' },
    { "VI", "VIACTOR", "AU", 'R' },
    { "VI", "VIACTRIZ", "AU", 'R' },
    { "VI", "VIFOTOGRA", "AU", 'F' },
    { "VI", "VIPRODUCT", "ED", 'V' },
    { "VI", "VICOLECC", "CL", 'V' },
    { "SO", "SOMATERIA", "MA", 'S' },
    { "SO", "SOEDITOR", "ED", 'S' },
    { "SO", "SOGUARDADO", "UB", 'S' },
    { "IN", "INMATERIA", "MA", 'I' },
};

struct RefTable {
    const char* alias;
    const char* kindField;
    const char* nameField;
    const char* counter;
};
const RefTable kRefTables[] = {
    { "AU", "AUCATEGOR", "AUNOMBRE", "AUNUMEJEM" },
    { "ED", "EDTIPO", "EDNOMBRE", "EDNUMEJEM" },
    { "CL", "CLTIPO", "CLNOMBRE", "CLNUMEJEM" },
    { "MA", "MATIPO", "MAMATERIA", "MANUMLIBR" },
    { "UB", "UBTIPO", "UBUBICACI", "UBITEMS" },
};

class Folder {
public:
    explicit Folder(const fs::path& path)
    {
        for (const data::TableDef& def : data::tables())
            if (def.hasIndex()) {
                EXPECT_TRUE(areas.open(path, def.file, def.alias).ok()) << def.file;
            }
    }
    ~Folder() { (void)areas.closeAll(); }
    dbf::Table& operator[](const char* alias) { return *areas.find(alias); }

    // Every live record of a table, in record order.
    template <class Visit> void each(const char* alias, Visit visit)
    {
        dbf::Table& t = (*this)[alias];
        ASSERT_TRUE(t.selectOrder(0).ok());
        for (dbf::Status s = t.goTop(); !t.eof(); s = t.skip()) {
            ASSERT_TRUE(s.ok()) << s.toString();
            visit(t);
        }
    }

    dbf::WorkAreas areas;
};

using Key = std::tuple<std::string, char, std::string>; // list table, kind, name

// Citations per entry, counted from the items.
std::map<Key, int> countCitations(Folder& f)
{
    std::map<Key, int> counts;
    for (const Counted& c : kCounted) {
        const data::TableDef* list = data::tableByAlias(c.list);
        const RefTable* rt = nullptr;
        for (const RefTable& r : kRefTables)
            if (std::string_view(r.alias) == c.list)
                rt = &r;
        const size_t listWidth = static_cast<size_t>(list->field(rt->nameField)->width);
        f.each(c.alias, [&](dbf::Table& t) {
            const std::string_view v = t.text(c.field);
            if (dbf::emptyText(v))
                return;
            ++counts[{ c.list, c.kind, norm(v, std::min<size_t>(listWidth, v.size())) }];
        });
    }
    return counts;
}

// What the loan book must hold: one entry per lent item.
using LoanRow = std::tuple<int, std::string, std::string, std::string, std::string>;
std::multiset<LoanRow> itemLoans(Folder& f)
{
    std::multiset<LoanRow> loans;
    for (int type = 1; type <= 4; ++type) {
        const auto& fields = loanbook::itemFields(static_cast<loanbook::ItemType>(type));
        f.each(std::string(fields.alias).c_str(), [&](dbf::Table& t) {
            const std::string borrower(dbf::trimRight(t.text(fields.borrower)));
            const dbf::Date date = t.date(fields.date);
            if (borrower.empty() && date.empty())
                return;
            loans.insert({ type, std::string(dbf::trimRight(t.text(fields.code))),
                std::string(dbf::trimRight(t.text(fields.title))), borrower.substr(0, 50), dbf::dtos(date) });
        });
    }
    return loans;
}

std::multiset<LoanRow> loanBook(Folder& f)
{
    std::multiset<LoanRow> entries;
    f.each("NO", [&](dbf::Table& t) {
        entries.insert({ static_cast<int>(t.number("NOTIPO")), std::string(dbf::trimRight(t.text("NOCODIGO"))),
            std::string(dbf::trimRight(t.text("NOTITULO"))), std::string(dbf::trimRight(t.text("NOAQUIEN"))),
            dbf::dtos(t.date("NOFECHA")) });
    });
    return entries;
}

// Spoils what the pass rebuilds: random counters, some list entries gone
// (the items still cite them), some loan-book entries gone and a false one.
void spoil(const fs::path& path, unsigned seed)
{
    std::mt19937 dice(seed);
    {
        Folder f(path);
        for (const RefTable& r : kRefTables) {
            int n = 0;
            f.each(r.alias, [&](dbf::Table& t) {
                ASSERT_TRUE(t.putNumber(r.counter, static_cast<double>(dice() % 500)).ok());
                if (++n % 7 == 0) {
                    ASSERT_TRUE(t.deleteRecord().ok());
                }
            });
            ASSERT_TRUE(f[r.alias].commit().ok());
        }
        int n = 0;
        f.each("NO", [&](dbf::Table& t) {
            if (++n % 3 == 0) {
                ASSERT_TRUE(t.deleteRecord().ok());
            }
        });
        dbf::Table& no = f["NO"];
        ASSERT_TRUE(no.appendBlank().ok());
        ASSERT_TRUE(no.putNumber("NOTIPO", 1).ok());
        ASSERT_TRUE(no.putText("NOTITULO", "Un libro que nadie tiene").ok());
        ASSERT_TRUE(no.commit().ok());
    }
    // The deleted entries leave with the re-index's pack.
    ASSERT_TRUE(data::indexFolder(path).ok());
}

fs::path sampleFolder(const testsupport::TempDir& dir, std::uint32_t books, unsigned spoilSeed)
{
    const fs::path path = dir / "datos";
    EXPECT_TRUE(kgen::writeSampleFolder(path, books, 7).ok());
    spoil(path, spoilSeed);
    return path;
}

dbf::Result<data::integrity::Summary> runPass(const fs::path& path, const data::integrity::Hooks& hooks = {})
{
    return data::integrity::runOnFolder(path, reference::integrityPlan(), hooks);
}

} // namespace

TEST(IntegrityPass, CountersEqualAnIndependentCountAndEveryCitedNameIsListed)
{
    testsupport::TempDir dir;
    const fs::path path = sampleFolder(dir, 600, 3);
    auto done = runPass(path);
    ASSERT_TRUE(done.ok()) << done.status().toString();
    EXPECT_GT(done->namesAdded, 0u); // the entries the spoiling removed came back

    Folder f(path);
    const std::map<Key, int> cited = countCitations(f);
    std::set<Key> listed;
    long total = 0;
    long expectedTotal = 0;
    for (const auto& [key, n] : cited)
        expectedTotal += n;
    for (const RefTable& r : kRefTables) {
        const size_t width = static_cast<size_t>(f[r.alias].field(f[r.alias].fieldIndex(r.nameField)).width);
        f.each(r.alias, [&](dbf::Table& t) {
            const Key key { r.alias, dbf::trimRight(t.text(r.kindField)).empty() ? ' ' : t.text(r.kindField)[0],
                norm(t.text(r.nameField), width) };
            const int counter = static_cast<int>(t.number(r.counter));
            total += counter;
            auto it = cited.find(key);
            const int want = it == cited.end() ? 0 : it->second;
            // A name listed twice is counted in its first entry only.
            if (listed.insert(key).second)
                EXPECT_EQ(counter, want) << r.alias << " " << std::get<1>(key) << " " << std::get<2>(key);
            else
                EXPECT_EQ(counter, 0) << std::get<2>(key);
        });
    }
    EXPECT_EQ(total, expectedTotal);
    for (const auto& [key, n] : cited)
        EXPECT_TRUE(listed.count(key)) << std::get<0>(key) << " lacks " << std::get<2>(key);
}

TEST(IntegrityPass, TheLoanBookIsRebuiltEqualToTheItemsLoans)
{
    testsupport::TempDir dir;
    const fs::path path = sampleFolder(dir, 600, 4);
    {
        Folder f(path);
        // A book lent with a date and no borrower is lent all the same.
        f.each("LI", [&](dbf::Table& t) {
            if (t.recno() == 5) {
                ASSERT_TRUE(t.putText("LIPRESTAD", "").ok());
                ASSERT_TRUE(t.putDate("LIFECHAPR", dbf::Date { 2024, 3, 1 }).ok());
            }
        });
        ASSERT_TRUE(f["LI"].commit().ok());
    }
    auto done = runPass(path);
    ASSERT_TRUE(done.ok()) << done.status().toString();
    Folder f(path);
    const auto loans = itemLoans(f);
    EXPECT_GT(loans.size(), 20u);
    EXPECT_EQ(loanBook(f), loans);
    EXPECT_EQ(done->loans, loans.size());
}

namespace {

const char* kKillFolder = "KESTROVA_INTEGRITY_KILL_FOLDER";
const char* kKillPass = "KESTROVA_INTEGRITY_KILL_PASS";
const char* kKillRecord = "KESTROVA_INTEGRITY_KILL_RECORD";

// Every record of every table, as the files hold them.
std::map<std::string, std::vector<std::string>> tablesOf(const fs::path& path)
{
    std::map<std::string, std::vector<std::string>> out;
    Folder f(path);
    for (const data::TableDef& def : data::tables()) {
        if (!def.hasIndex())
            continue;
        dbf::Table& t = f[std::string(def.alias).c_str()];
        auto& rows = out[std::string(def.file)];
        for (std::uint32_t r = 1; r <= t.lastRec(); ++r) {
            EXPECT_TRUE(t.goTo(r).ok());
            rows.emplace_back(t.record());
        }
    }
    return out;
}

} // namespace

// The child: the pass over the parent's folder, killed after the given
// record of the given pass (its changes since the last commit unwritten).
TEST(IntegrityPassKilled, ChildDiesPartWay)
{
    const QString folder = qEnvironmentVariable(kKillFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by ARunKilledPartWayThenRunAgainEqualsOneCleanRun";
    const int pass = qEnvironmentVariableIntValue(kKillPass);
    const auto record = static_cast<std::uint32_t>(qEnvironmentVariableIntValue(kKillRecord));
    data::integrity::Hooks hooks;
    std::uint32_t seen = 0;
    hooks.TEST_afterRecord = [&](int p, std::uint32_t) {
        if (p == pass && ++seen == record) {
            std::fputs("killed in the pass\n", stdout);
            std::fflush(stdout);
            std::raise(SIGKILL);
        }
    };
    auto done = runPass(fs::path(folder.toStdString()), hooks);
    ADD_FAILURE() << "the pass ended without being killed: " << done.status().toString();
}

TEST(IntegrityPassKilled, ARunKilledPartWayThenRunAgainEqualsOneCleanRun)
{
    if (qEnvironmentVariableIsSet(kKillFolder))
        GTEST_SKIP();
    testsupport::TempDir cleanDir;
    const fs::path clean = sampleFolder(cleanDir, 300, 5);
    {
        // Old discs and addresses, so that conversions are cut short too.
        Folder f(clean);
        f.each("MU", [&](dbf::Table& t) {
            if (t.recno() % 4 == 0) {
                ASSERT_TRUE(t.putNumber("MUSOPORTE", 1 + t.recno() % 5).ok());
                ASSERT_TRUE(t.putText("MUSOPTXT", "").ok());
            }
        });
        ASSERT_TRUE(f["MU"].commit().ok());
    }
    const auto before = tablesOf(clean);
    fs::copy(clean, cleanDir / "antes");
    ASSERT_TRUE(runPass(clean).ok());
    const auto once = tablesOf(clean);
    ASSERT_NE(before, once);

    struct Point {
        int pass;
        int record;
    };
    // In the books (the loan book just emptied), in the discs (names
    // appended, conversions and counters not yet committed), in the persons.
    for (const Point& point : { Point { 0, 40 }, Point { 1, 75 }, Point { 6, 10 } }) {
        SCOPED_TRACE(testing::Message() << "killed at pass " << point.pass << ", record " << point.record);
        testsupport::TempDir dir;
        const fs::path path = dir / "datos";
        fs::create_directories(path);
        // The folder as it was before the clean run.
        for (const auto& entry : fs::directory_iterator(cleanDir / "antes"))
            fs::copy(entry.path(), path / entry.path().filename());
        QProcess child;
        QProcessEnvironment env;
        env.insert(QString::fromLatin1(kKillFolder), QString::fromStdString(path.string()));
        env.insert(QString::fromLatin1(kKillPass), QString::number(point.pass));
        env.insert(QString::fromLatin1(kKillRecord), QString::number(point.record));
        testsupport::startTestChild(child, u"IntegrityPassKilled.ChildDiesPartWay"_s, env,
            QString::fromStdString((dir / "child-tmp").string()));
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << output.toStdString();
        EXPECT_TRUE(output.contains(u"killed in the pass"_s)) << output.toStdString();

        // The loan book the run was rebuilding is readable. Each commit put
        // its keys in the index, so the index opens too unless the kill came
        // inside a commit, where it is marked and refused until the re-index.
        EXPECT_TRUE(dbf::Table::open(path / "notas.dbf", { dbf::Access::readOnly, true }).ok());
        // As the program goes on: the re-index, which runs the pass again.
        ASSERT_TRUE(data::indexFolder(path).ok());
        auto again = runPass(path);
        ASSERT_TRUE(again.ok()) << again.status().toString();
        EXPECT_TRUE(tablesOf(path) == once);
    }
}
