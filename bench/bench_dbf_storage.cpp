// Speed of the table engine's storage half, on generated data shaped like the
// books table (27 fields, 732-byte records, one record in five with a memo).
//
// Workloads:
//   append-100k      append 100,000 records, one commit at the end
//   append-commit    append records committing each one (synced to disk)
//   scan-100k        walk 100,000 records in record order testing whether the
//                    upper-cased title contains a word (containsUpper), best of 5
//   scan-100k-upper  the same with upper() making a copy of each title
//   append-1m        append 1,000,000 records, one commit at the end
//   scan-1m          the scan over 1,000,000 records, with the peak memory
//
// Each scan prints the number of matches, so that a change in speed can never
// hide a change in the answer. Usage: bench_dbf_storage [folder] (default: a
// fresh folder under the system's temporary folder, removed afterwards).
// Compare builds by running both on the same machine right after each other.
#include "platform/dbf/bulk.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/table.h"
#include "platform/dbf/xbase.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const std::vector<dbf::FieldSpec> kBooks = {
    { "LITITULO", dbf::FieldType::character, 70, 0 },
    { "LITITORIG", dbf::FieldType::character, 60, 0 },
    { "LICODIGO", dbf::FieldType::character, 10, 0 },
    { "LIPROPIET", dbf::FieldType::character, 40, 0 },
    { "LIAUTOR", dbf::FieldType::character, 60, 0 },
    { "LIEDITOR", dbf::FieldType::character, 38, 0 },
    { "LIANOEDIC", dbf::FieldType::numeric, 4, 0 },
    { "LINUMEDIC", dbf::FieldType::numeric, 3, 0 },
    { "LIISBN", dbf::FieldType::character, 20, 0 },
    { "LIPRECIO", dbf::FieldType::numeric, 9, 2 },
    { "LIFCHADQ", dbf::FieldType::date, 8, 0 },
    { "LIPROVEED", dbf::FieldType::character, 40, 0 },
    { "LIMATERIA", dbf::FieldType::character, 30, 0 },
    { "LIIDIOMA", dbf::FieldType::character, 15, 0 },
    { "LIPRESTAD", dbf::FieldType::character, 30, 0 },
    { "LIFECHAPR", dbf::FieldType::date, 8, 0 },
    { "LIUBICACI", dbf::FieldType::character, 60, 0 },
    { "LICIUDAD", dbf::FieldType::character, 15, 0 },
    { "LIPAGINAS", dbf::FieldType::numeric, 4, 0 },
    { "LIENCUAD", dbf::FieldType::character, 15, 0 },
    { "LIVALORACI", dbf::FieldType::numeric, 2, 0 },
    { "LIFCHLEC", dbf::FieldType::date, 8, 0 },
    { "LIOBSERV", dbf::FieldType::memo, 10, 0 },
    { "LICOLECC", dbf::FieldType::character, 40, 0 },
    { "LINUMTOMOS", dbf::FieldType::numeric, 6, 0 },
    { "LIESTETOMO", dbf::FieldType::numeric, 6, 0 },
    { "LIIMAGEN", dbf::FieldType::character, 120, 0 },
};

// Windows-1252 words, some with accents, for titles and names.
const char* const kWords[] = { "el", "la", "de", "amor", "tiempo", "c\xF3lera", "a\xF1os", "soledad", "ciudad",
    "perros", "sombra", "viento", "casa", "esp\xEDritus", "noche", "d\355as", "r\xEDo", "mar", "historia", "secreto",
    "jard\355n", "camino", "\xE1rbol", "ni\xF1o", "coraz\xF3n", "Amores", "guerra", "paz" };
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

class Generator {
public:
    explicit Generator(unsigned seed)
        : random_(seed)
    {
    }
    std::string words(int n)
    {
        std::string s;
        for (int i = 0; i < n; ++i) {
            if (i)
                s += ' ';
            s += kWords[random_() % kWordCount];
        }
        return s;
    }
    unsigned next(unsigned bound) { return random_() % bound; }

private:
    std::mt19937 random_;
};

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

long peakMemoryKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void check(const dbf::Status& s, const char* what)
{
    if (!s.ok()) {
        std::fprintf(stderr, "%s: %s\n", what, s.toString().c_str());
        std::exit(1);
    }
}

// Fills the current (appended) record with generated values.
void fillRecord(dbf::Table& t, Generator& g, std::uint32_t i)
{
    check(t.putText(0, g.words(2 + static_cast<int>(g.next(5)))), "title");
    check(t.putText(1, g.words(3)), "original title");
    char code[11];
    std::snprintf(code, sizeof code, "%010u", i);
    check(t.putText(2, code), "code");
    check(t.putText(3, "Propietario " + std::to_string(g.next(20))), "owner");
    check(t.putText(4, g.words(2)), "author");
    check(t.putText(5, "Editorial " + std::to_string(g.next(200))), "publisher");
    check(t.putNumber(6, 1950 + g.next(75)), "year");
    check(t.putNumber(7, 1 + g.next(20)), "edition");
    check(t.putText(8, "84-" + std::to_string(100000 + g.next(900000))), "isbn");
    check(t.putNumber(9, g.next(100000) / 100.0), "price");
    check(t.putDate(10,
              dbf::makeDate(1990 + static_cast<int>(g.next(35)), 1 + static_cast<int>(g.next(12)),
                  1 + static_cast<int>(g.next(28)))),
        "date");
    check(t.putText(12, g.words(1)), "subject");
    check(t.putText(13, "Espa\xF1ol"), "language");
    check(t.putText(16, "Estanter\355a " + std::to_string(g.next(50))), "location");
    check(t.putNumber(18, 50 + g.next(900)), "pages");
    check(t.putNumber(20, g.next(11)), "rating");
    if (i % 5 == 0)
        check(t.putMemo(22, g.words(10 + static_cast<int>(g.next(30))) + "\r\n" + g.words(5)), "memo");
    check(t.putText(26, "C:\\Mis im\xE1genes\\portada" + std::to_string(i) + ".jpg"), "picture");
}

std::unique_ptr<dbf::Table> openTable(const fs::path& p)
{
    auto t = dbf::Table::open(p);
    check(t.status(), "open");
    return std::move(*t);
}

// Appends `count` records; commits after each one when `commitEach`.
double append(const fs::path& p, std::uint32_t count, bool commitEach, unsigned seed)
{
    check(dbf::createTable(p, kBooks), "create");
    auto t = openTable(p);
    Generator g(seed);
    const auto start = Clock::now();
    for (std::uint32_t i = 1; i <= count; ++i) {
        check(t->appendBlank(), "append");
        fillRecord(*t, g, i);
        if (commitEach)
            check(t->commit(), "commit");
    }
    check(t->commit(), "commit");
    const double seconds = secondsSince(start);
    check(t->close(), "close");
    return seconds;
}

struct ScanResult {
    double seconds;
    std::uint32_t matches;
};

// The record-order scan of the searches: visible records whose upper-cased
// title contains the word. `copying` upper-cases a copy of each title
// instead of comparing in place.
ScanResult scan(dbf::Table& t, const std::string& word, bool copying)
{
    const std::string needle = dbf::upper(word);
    const int title = t.fieldIndex("LITITULO");
    std::uint32_t matches = 0;
    const auto start = Clock::now();
    check(t.goTop(), "top");
    while (!t.eof()) {
        if (copying ? dbf::upper(t.rawField(title)).find(needle) != std::string::npos
                    : dbf::containsUpper(t.rawField(title), needle))
            ++matches;
        check(t.skip(1), "skip");
    }
    return { secondsSince(start), matches };
}

ScanResult bestScan(dbf::Table& t, const std::string& word, bool copying, int runs)
{
    ScanResult best { 1e9, 0 };
    for (int i = 0; i < runs; ++i) {
        const ScanResult r = scan(t, word, copying);
        if (r.seconds < best.seconds)
            best = r;
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
#ifndef NDEBUG
    std::printf("WARNING: assertions are on; figures of an unoptimised build mean little\n");
#endif
    fs::path folder;
    bool removeFolder = false;
    if (argc > 1) {
        folder = argv[1];
    } else {
        folder = fs::temp_directory_path() / ("bench-dbf-" + std::to_string(::getpid()));
        removeFolder = true;
    }
    fs::create_directories(folder);
    std::printf("folder %s, %ld processors\n", folder.c_str(), sysconf(_SC_NPROCESSORS_ONLN));

    const fs::path books = folder / "libros.dbf";
    const double appendSeconds = append(books, 100000, false, 1);
    std::printf(
        "append-100k       %8.3f s  %9.0f records/s (one commit at the end)\n", appendSeconds, 100000 / appendSeconds);
    std::printf("                  table %.1f MB, memo file %.1f MB\n", fs::file_size(books) / 1e6,
        fs::file_size(folder / "libros.fpt") / 1e6);

    const std::uint32_t committed = 2000;
    const double commitSeconds = append(folder / "commit.dbf", committed, true, 2);
    std::printf("append-commit     %8.3f s  %9.0f records/s (%u records, each committed)\n", commitSeconds,
        committed / commitSeconds, committed);

    {
        auto t = openTable(books);
        const ScanResult inPlace = bestScan(*t, "amor", false, 5);
        std::printf("scan-100k         %8.2f ms  %u matches of AMOR\n", inPlace.seconds * 1e3, inPlace.matches);
        const ScanResult copying = bestScan(*t, "amor", true, 5);
        std::printf("scan-100k-upper   %8.2f ms  %u matches of AMOR\n", copying.seconds * 1e3, copying.matches);
    }
    const long peak100k = peakMemoryKiB();
    std::printf("peak memory after the 100k runs: %ld KiB\n", peak100k);

    const fs::path big = folder / "grande.dbf";
    const double bigAppend = append(big, 1000000, false, 3);
    std::printf("append-1m         %8.3f s  %9.0f records/s\n", bigAppend, 1000000 / bigAppend);
    const long before = peakMemoryKiB();
    {
        auto t = openTable(big);
        const ScanResult r = bestScan(*t, "amor", false, 3);
        std::printf("scan-1m           %8.2f ms  %u matches of AMOR\n", r.seconds * 1e3, r.matches);
    }
    std::printf("peak memory: %ld KiB before the 1m scan, %ld KiB after it (100k runs: %ld KiB)\n", before,
        peakMemoryKiB(), peak100k);

    if (removeFolder) {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    return 0;
}
