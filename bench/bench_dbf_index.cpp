// Benchmark of the index half of the table engine on data shaped like the
// books table (27 fields) with its 13 tags, at 100,000 and 1,000,000 records.
//
// Each size runs twice: through the table (libros.dbf opened with its index,
// as the program uses it; the table file itself is written directly before
// the timing starts), and on the index alone over the same records (what
// the index costs without the table's reading and syncing).
//
// Workloads, in this order, each timed on its own (names for --workloads):
//   build      create the index and build all 13 tags in one pass over the
//              records (always run: the others need the tags)
//   seek       10,000 seeks on TITULO of the upper-cased title of a random
//              record (SOFTSEEK off; every one must be found)
//   skip       from the top of TITULO to its end, one key at a time
//   walk       (table only) the same walk reading every record on the way,
//              as the grid, the reports and the searches do, with the
//              process's peak memory during the walk
//   position   1,000 moves to a random key position of TITULO, each followed
//              by asking the key position (what the grid's scroll bar does)
//   update     (table only) 10,000 random records given a new title, each
//              committed (the record synced to the disk; 12 of the 13 tags
//              carry the title), then what 10,000 synced record writes
//              cost the disk alone, the floor under any such commit
//   append     10,000 new records added to all 13 tags, each committed
//              (through the table: the record synced to the disk)
//   commit-update, commit-append
//              (table only) 1,000 of each, the average cost of one commit
//              that makes record and index durable, each beside the
//              disk's floor under it: as many writes at random places,
//              synced as a commit syncs them, without the engine; and one
//              synced write alone
// and the process's peak memory at the end, with the part of it that is
// pages of mapped files (which the system takes back when it needs them)
// apart from the process's own.
//
// Records are made on demand from the record number (a seeded generator),
// so the data costs no memory and every run sees the same data. Each
// workload prints a check value (a sum of the record numbers it met) so that
// a change of speed can never hide a change of answers. After the table's
// workloads every tag is checked against the records.
//
// Wall and processor time are printed for each workload: a commit waits for
// the disk, which the processor time leaves out; on a busy machine the
// processor time is also the steadier figure.
//
// Usage: see usage() below, or run with --help.
// Compare two builds by running both on the same machine one after the other.
#include "platform/dbf/bulk.h"
#include "platform/dbf/cdx_index.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/fileio.h"
#include "platform/dbf/order.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_index.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <stdlib.h>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// A stopwatch giving both the wall time and the processor time of this
// process: on a busy machine the second is the steadier figure.
struct Stopwatch {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    double cpu = cpuNow();

    static double cpuNow()
    {
        timespec ts {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    }
    std::string ms() const
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%9.1f ms (cpu %7.1f ms)",
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count() * 1e3,
            (cpuNow() - cpu) * 1e3);
        return buf;
    }
};

struct Field {
    const char* name;
    char type;
    int width;
    int decimals;
};

// The books table's fields, in file order.
const Field kFields[] = {
    { "LITITULO", 'C', 70, 0 },
    { "LITITORIG", 'C', 60, 0 },
    { "LICODIGO", 'C', 10, 0 },
    { "LIPROPIET", 'C', 40, 0 },
    { "LIAUTOR", 'C', 60, 0 },
    { "LIEDITOR", 'C', 38, 0 },
    { "LIANOEDIC", 'N', 4, 0 },
    { "LINUMEDIC", 'N', 3, 0 },
    { "LIISBN", 'C', 20, 0 },
    { "LIPRECIO", 'N', 9, 2 },
    { "LIFCHADQ", 'D', 8, 0 },
    { "LIPROVEED", 'C', 40, 0 },
    { "LIMATERIA", 'C', 30, 0 },
    { "LIIDIOMA", 'C', 15, 0 },
    { "LIPRESTAD", 'C', 30, 0 },
    { "LIFECHAPR", 'D', 8, 0 },
    { "LIUBICACI", 'C', 60, 0 },
    { "LICIUDAD", 'C', 15, 0 },
    { "LIPAGINAS", 'N', 4, 0 },
    { "LIENCUAD", 'C', 15, 0 },
    { "LIVALORACI", 'N', 2, 0 },
    { "LIFCHLEC", 'D', 8, 0 },
    { "LIOBSERV", 'M', 10, 0 },
    { "LICOLECC", 'C', 40, 0 },
    { "LINUMTOMOS", 'N', 6, 0 },
    { "LIESTETOMO", 'N', 6, 0 },
    { "LIIMAGEN", 'C', 120, 0 },
};
constexpr int kFieldCount = sizeof(kFields) / sizeof(kFields[0]);

const char* const kWords[] = { "el", "la", "de", "los", "amor", "guerra", "noche", "sol", "mar", "casa", "camino",
    "tiempo", "historia", "vida", "muerte", "ciudad", "sombra", "luz", "viaje", "secreto", "jard\xEDn", "r\xEDo",
    "monta\361a", "ni\xF1o", "coraz\xF3n", "libro", "palabra", "silencio", "invierno", "verano", "oto\xF1o",
    "primavera", "mundo", "reino", "isla", "puerta", "espejo", "caballero", "dama", "rey", "reina", "memoria", "olvido",
    "fuego", "agua", "tierra", "viento", "estrella", "luna", "cielo", "hombre", "mujer", "pueblo", "lengua",
    "canci\xF3n", "sue\xF1o", "lobo", "\xE1guila", "\xE1rbol", "nieve", "lluvia", "arena", "piedra", "oro", "plata",
    "hierro", "cristal", "papel", "tinta" };
const char* const kGiven[] = { "Ana", "Ana Mar\355a", "Anabel", "\xC1lvaro", "Beatriz", "Carlos", "Carmen", "Dolores",
    "Emilio", "Fernando", "Gabriel", "Hugo", "In\xE9s", "Javier", "Julia", "Luis", "Manuel", "Mar\355a", "Nuria",
    "\xD3scar", "Pablo", "Pilar", "Ram\xF3n", "Rosa", "Sergio", "Teresa", "\xDArsula", "Vicente", "Yolanda", "Zoe" };
const char* const kFamily[] = { "Garc\355a", "Mart\xEDnez", "L\xF3pez", "S\xE1nchez", "P\xE9rez", "G\xF3mez",
    "Mu\xF1oz", "Nu\xF1\x65z", "\xC1lvarez", "Ib\xE1\xF1\x65z", "Ortega", "Delgado", "Castro", "Ruiz", "Vidal",
    "Zurbar\xE1n", "de la Fuente", "Aznar", "Olmo", "Ejea" };

// A small, fast generator seeded per record.
struct SplitMix {
    std::uint64_t state;
    std::uint32_t operator()()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 16);
    }
};

// One generated record: the bytes a table file would hold.
class BookRecord : public dbf::RecordAccess {
public:
    BookRecord()
    {
        int offset = 1;
        for (const Field& f : kFields) {
            offsets_.push_back(offset);
            offset += f.width;
        }
        bytes_.assign(static_cast<std::size_t>(offset), ' ');
        base_ = bytes_.data();
    }
    BookRecord(const BookRecord&) = delete;

    int fieldCount() const override { return kFieldCount; }
    dbf::FieldInfo fieldInfo(int i) const override
    {
        return { kFields[i].name, kFields[i].type, kFields[i].width, kFields[i].decimals };
    }
    std::string_view fieldBytes(int i) const override
    {
        return std::string_view(
            base_ + offsets_[static_cast<std::size_t>(i)], static_cast<std::size_t>(kFields[i].width));
    }
    bool isDeleted() const override { return false; }

    // Fills the record of number recno (always the same bytes for it).
    void make(std::uint32_t recno)
    {
        SplitMix rng { recno * 0x9E3779B97F4A7C15ull };
        base_ = bytes_.data();
        std::fill(bytes_.begin(), bytes_.end(), ' ');
        const auto pick = [&](auto& list) { return std::string(list[rng() % (sizeof(list) / sizeof(list[0]))]); };
        const auto words = [&](int lo, int hi) {
            std::string s;
            const int n = lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
            for (int i = 0; i < n; ++i) {
                std::string w = pick(kWords);
                if (i == 0)
                    w[0] = static_cast<char>(dbf::upperChar(static_cast<unsigned char>(w[0])));
                s += (i ? " " : "") + w;
            }
            return s;
        };
        const auto person = [&]() { return pick(kFamily) + ", " + pick(kGiven); };
        const auto date = [&]() {
            char d[16];
            std::snprintf(d, sizeof d, "%04u%02u%02u", 1970 + static_cast<unsigned>(rng() % 55),
                1 + static_cast<unsigned>(rng() % 12), 1 + static_cast<unsigned>(rng() % 28));
            return std::string(d);
        };
        const auto number = [&](unsigned value, int width) {
            std::string s = std::to_string(value);
            return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
        };
        set(0, words(1, 6));
        set(1, rng() % 3 ? std::string() : words(1, 5));
        char code[16];
        std::snprintf(code, sizeof code, "%010u", recno);
        set(2, code);
        set(3, rng() % 4 ? person() : std::string());
        set(4, person());
        set(5, "Editorial " + pick(kWords));
        set(6, number(1900 + static_cast<unsigned>(rng() % 125), 4));
        set(10, rng() % 10 ? date() : std::string());
        set(12, pick(kWords));
        const bool lent = rng() % 20 == 0;
        set(14, lent ? person() : std::string());
        set(15, lent || rng() % 50 == 0 ? date() : std::string());
        set(16, "Estanter\355a " + std::to_string(rng() % 40));
        set(23, rng() % 2 ? "Colecci\xF3n " + pick(kWords) : std::string());
    }

    std::string title() const { return std::string(fieldBytes(0)); }
    const std::string& bytes() const { return bytes_; }
    // Shows the record held at from (not copied; it must stay there).
    void view(const char* from) { base_ = from; }

private:
    void set(int field, const std::string& value)
    {
        const std::size_t w = static_cast<std::size_t>(kFields[field].width);
        std::memcpy(bytes_.data() + offsets_[static_cast<std::size_t>(field)], value.data(), std::min(w, value.size()));
    }

    std::vector<int> offsets_;
    std::string bytes_;
    const char* base_ = nullptr;
};

// The records as a table file's body would hold them, written once to a
// scratch file and read back in large sequential blocks, as a table scan
// reads its file.
class BookSource : public dbf::RecordSource {
public:
    BookSource(std::uint32_t count, const std::filesystem::path& file)
        : count_(count)
    {
        recordLength_ = record_.bytes().size();
        std::FILE* f = std::fopen(file.string().c_str(), "w+b");
        BookRecord r;
        for (std::uint32_t i = 1; i <= count; ++i) {
            r.make(i);
            std::fwrite(r.bytes().data(), 1, recordLength_, f);
        }
        std::fflush(f);
        file_ = f;
        perBlock_ = std::max<std::size_t>(1, (256 * 1024) / recordLength_);
    }
    ~BookSource() { std::fclose(file_); }
    std::uint32_t recordCount() const override { return count_; }
    dbf::Result<const dbf::RecordAccess*> record(std::uint32_t recno) override
    {
        if (recno < first_ || recno >= first_ + loaded_) {
            first_ = recno;
            block_.resize(perBlock_ * recordLength_);
            std::fseek(file_, static_cast<long>((recno - 1) * recordLength_), SEEK_SET);
            loaded_ = static_cast<std::uint32_t>(std::fread(block_.data(), recordLength_, perBlock_, file_));
        }
        record_.view(block_.data() + (recno - first_) * recordLength_);
        return static_cast<const dbf::RecordAccess*>(&record_);
    }

private:
    std::uint32_t count_;
    std::size_t recordLength_ = 0, perBlock_ = 1;
    std::FILE* file_ = nullptr;
    std::vector<char> block_;
    std::uint32_t first_ = 0, loaded_ = 0;
    BookRecord record_;
};

const dbf::TagSpec kTags[] = {
    { "CODIGO", "upper(LiCodigo)", "! deleted()", false },
    { "TITULO", "upper(LiTitulo)", "! deleted()", false },
    { "TITULORIGINAL", "upper(LiTitOrig)", "! deleted()", false },
    { "AUTOR", "upper(LiAutor)+upper(LiTitulo)", "! deleted()", false },
    { "MATERIA", "upper(LiMateria)+upper(LiTitulo)", "! deleted()", false },
    { "PROPIETARIO", "upper(LiPropiet)+upper(LiTitulo)", "! deleted()", false },
    { "EDITOR", "upper(LiEditor)+upper(LiTitulo)", "! deleted()", false },
    { "ANOEDIC", "str(LiAnoEdic,4)+upper(LiTitulo)", "! deleted()", false },
    { "COLECCION", "upper(LiColecc)+upper(LiTitulo)", "! deleted()", false },
    { "FCHCOMPRA", "dTOs(LiFchAdq)+upper(LiTitulo)", "! deleted()", false },
    { "FCHPRESTAMO", "dTOs(LiFechaPr)+upper(LiTitulo)", "! deleted()", false },
    { "PRESTADOS", "dTOs(LiFechaPr)+upper(LiPrestad)", "( !empty(LiFechaPr) .AND. !empty(LiPrestad) .AND. !deleted() )",
        false },
    { "UBICACION", "upper(LiUbicaci)+upper(LiTitulo)", "! deleted()", false },
};

std::vector<dbf::TagSpec> allTags() { return { std::begin(kTags), std::end(kTags) }; }

long peakKilobytes()
{
    struct rusage u { };
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A "Name:   1234 kB" line of /proc/self/status, in kilobytes (-1 when absent).
long statusKilobytes(const char* name)
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    const std::size_t n = std::strlen(name);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, name, n) == 0 && line[n] == ':')
            kb = std::strtol(line + n + 1, nullptr, 10);
    std::fclose(f);
    return kb;
}

// The process's peak before the last time it was started afresh.
long earlierPeak = 0;

// Starts the process's peak resident memory afresh (VmHWM), so that a
// workload's own peak can be read after it; false where the system cannot.
// The peak printed at the end still counts what came before (earlierPeak),
// but a peak read from outside the process (time -v, farm-bench) sees only
// what came after the last walk began.
bool resetPeak()
{
    earlierPeak = std::max(earlierPeak, peakKilobytes());
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool done = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && done;
}

void printMemory(const char* note)
{
    std::printf(
        "peak memory       %9.1f MB  %s\n", static_cast<double>(std::max(earlierPeak, peakKilobytes())) / 1024.0, note);
    std::printf("  now: own %.1f MB, pages of mapped files %.1f MB\n",
        static_cast<double>(statusKilobytes("RssAnon")) / 1024.0,
        static_cast<double>(statusKilobytes("RssFile")) / 1024.0);
}

// The workloads chosen on the command line (all when none is named).
std::vector<std::string> chosen;

bool wants(const char* workload)
{
    return chosen.empty() || std::find(chosen.begin(), chosen.end(), workload) != chosen.end();
}

bool check(const dbf::Status& s, const char* what)
{
    if (!s.ok())
        std::fprintf(stderr, "%s failed: %s\n", what, s.message().c_str());
    return s.ok();
}

// The books table with `records` records, its body written straight to the
// file (the setup, not timed).
bool makeTable(const std::filesystem::path& path, std::uint32_t records)
{
    std::vector<dbf::FieldSpec> fields;
    for (const Field& f : kFields)
        fields.push_back({ f.name, static_cast<dbf::FieldType>(f.type), f.width, f.decimals });
    if (!dbf::createTable(path, fields).ok())
        return false;
    std::FILE* file = std::fopen(path.string().c_str(), "r+b");
    if (!file)
        return false;
    unsigned char head[12] {};
    if (std::fread(head, 1, sizeof head, file) != sizeof head)
        return false;
    const long headerLength = head[8] | head[9] << 8;
    std::fseek(file, headerLength, SEEK_SET);
    BookRecord r;
    for (std::uint32_t i = 1; i <= records; ++i) {
        r.make(i);
        std::fwrite(r.bytes().data(), 1, r.bytes().size(), file);
    }
    std::fputc(0x1A, file);
    const unsigned char count[4] = { static_cast<unsigned char>(records), static_cast<unsigned char>(records >> 8),
        static_cast<unsigned char>(records >> 16), static_cast<unsigned char>(records >> 24) };
    std::fseek(file, 4, SEEK_SET);
    std::fwrite(count, 1, 4, file);
    return std::fclose(file) == 0;
}

// What the disk alone costs for `count` commits: one record's bytes
// rewritten in a file of the same folder and synced each time, as a commit
// syncs the record (fdatasync). No commit that keeps its promise costs less.
// The wall time in milliseconds, negative when the file cannot be written.
double timeSyncs(const std::filesystem::path& dir, std::uint32_t recordLength, int count)
{
    const std::string path = (dir / "sync-floor.tmp").string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return -1;
    const std::vector<char> record(recordLength, 'x');
    const std::vector<char> block(1u << 20, ' ');
    bool ok = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size()) && ::fdatasync(fd) == 0;
    std::mt19937 rng(1);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; ok && i < count; ++i) {
        const off_t at = static_cast<off_t>(rng() % (block.size() / recordLength)) * recordLength;
        ok = ::pwrite(fd, record.data(), record.size(), at) == static_cast<ssize_t>(record.size())
            && ::fdatasync(fd) == 0;
    }
    const double ms = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1e3;
    ::close(fd);
    ::unlink(path.c_str());
    return ok ? ms : -1;
}

// The disk's floor under a commit: `pages` 512-byte pages written at random
// places of a file as big as the index and one record written into another
// file, the two synced side by side as a commit syncs them, `count` times.
// Milliseconds a commit, or a negative value when the disk refused.
double timeCommitIo(
    const std::filesystem::path& dir, std::uint64_t indexBytes, std::uint32_t recordLength, int pages, int count)
{
    const std::string indexPath = (dir / "floor-index.tmp").string();
    const std::string tablePath = (dir / "floor-table.tmp").string();
    const int index = ::open(indexPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    const int table = ::open(tablePath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    bool ok = index >= 0 && table >= 0;
    const std::vector<char> block(1u << 20, ' ');
    for (std::uint64_t at = 0; ok && at < std::max<std::uint64_t>(indexBytes, block.size()); at += block.size())
        ok = ::write(index, block.data(), block.size()) == static_cast<ssize_t>(block.size());
    ok = ok && ::write(table, block.data(), block.size()) == static_cast<ssize_t>(block.size())
        && ::fdatasync(index) == 0 && ::fdatasync(table) == 0;
    const std::uint64_t indexPages = std::max<std::uint64_t>(indexBytes, block.size()) / 512;
    const std::vector<char> page(512, 'p');
    const std::vector<char> record(recordLength, 'x');
    std::mt19937 rng(2);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; ok && i < count; ++i) {
        for (int p = 0; ok && p < pages; ++p)
            ok = ::pwrite(index, page.data(), page.size(), static_cast<off_t>(rng() % indexPages) * 512)
                == static_cast<ssize_t>(page.size());
        const off_t at = static_cast<off_t>(rng() % (block.size() / recordLength)) * recordLength;
        ok = ok && ::pwrite(table, record.data(), record.size(), at) == static_cast<ssize_t>(record.size());
        if (!ok)
            break;
        dbf::AsideWork aside = dbf::runAside(
            [index] { return ::fdatasync(index) == 0 ? dbf::Status() : dbf::Status::ioError("sync", errno); });
        ok = ::fdatasync(table) == 0;
        ok = aside.wait().ok() && ok;
    }
    const double ms = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1e3;
    for (const int fd : { index, table })
        if (fd >= 0)
            ::close(fd);
    ::unlink(indexPath.c_str());
    ::unlink(tablePath.c_str());
    return ok ? ms / count : -1;
}

// Beside the commits just timed: the same number of writes (all but the
// record's as index pages) synced as a commit syncs them, with none of the
// engine's work.
void printCommitFloor(
    const std::filesystem::path& dir, std::uint32_t recordLength, const dbf::IoTally& from, std::uint32_t commits)
{
    const dbf::IoTally now = dbf::ioTally();
    const int pages = std::max(1, static_cast<int>(static_cast<double>(now.writes - from.writes) / commits + 0.5) - 1);
    const double ms = timeCommitIo(
        dir, std::filesystem::file_size(dir / "libros.cdx"), recordLength, pages, static_cast<int>(commits));
    if (ms >= 0)
        std::printf(
            "  the disk alone  %.3f ms a commit: %d index pages at random places and the record, synced\n", ms, pages);
}

void printSyncFloor(const std::filesystem::path& dir, std::uint32_t recordLength)
{
    const double ms = timeSyncs(dir, recordLength, 10000);
    if (ms >= 0)
        std::printf("  the disk alone  %9.1f ms  10,000 record writes, each synced\n", ms);
}

// What the engine asked of the disk since `from`, for each of `commits`
// commits: syncs, writes and the bytes written (the table's and the index's).
std::string ioPerCommit(const dbf::IoTally& from, std::uint32_t commits)
{
    const dbf::IoTally now = dbf::ioTally();
    const double n = commits;
    char text[128];
    std::snprintf(text, sizeof text, "%.2f syncs, %.1f writes, %.1f KB written a commit",
        static_cast<double>(now.syncs - from.syncs) / n, static_cast<double>(now.writes - from.writes) / n,
        static_cast<double>(now.bytes - from.bytes) / n / 1024.0);
    return text;
}

bool checkStatus(const dbf::Status& s, const char* what)
{
    if (!s.ok())
        std::fprintf(stderr, "%s failed: %s\n", what, s.toString().c_str());
    return s.ok();
}

// One committed change of the update and append workloads: record recno
// given the title of `other`, or `fresh` added as a new record.
bool commitTitle(dbf::Table& table, std::uint32_t recno, const BookRecord& other)
{
    return checkStatus(table.goTo(recno), "go to") && checkStatus(table.putRaw(0, other.fieldBytes(0)), "write")
        && checkStatus(table.commit(), "commit");
}

bool commitAppend(dbf::Table& table, const BookRecord& fresh)
{
    if (!checkStatus(table.appendBlank(), "append"))
        return false;
    for (int f = 0; f < kFieldCount; ++f)
        if (kFields[f].type != 'M' && !checkStatus(table.putRaw(f, fresh.fieldBytes(f)), "write"))
            return false;
    return checkStatus(table.commit(), "commit");
}

// The commits a user makes one at a time, each reaching the disk whole,
// record and index (commit-update, commit-append): 1,000 titles changed
// (the key moves in the 12 tags that carry the title) and 1,000 books added
// to all 13 tags, each committed, with the average cost of one commit; and
// beside them the disk's floor, one synced write timed in a file of the
// same folder. A commit that makes both its record and its index durable
// syncs two files, so twice the floor is the least it can cost.
int runCommits(dbf::Table& table, std::uint32_t records, const std::filesystem::path& dir)
{
    constexpr std::uint32_t kCommits = 1000;
    const auto perCommit = [](const Stopwatch& start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start.wall).count() * 1e3 / kCommits;
    };
    if (wants("commit-update")) {
        std::mt19937 pick(777);
        BookRecord other;
        const dbf::IoTally io = dbf::ioTally();
        Stopwatch start;
        std::uint64_t sum = 0;
        for (std::uint32_t i = 1; i <= kCommits; ++i) {
            const std::uint32_t recno = 1 + pick() % records;
            other.make(3 * records + i);
            if (!commitTitle(table, recno, other))
                return 1;
            sum += recno;
        }
        std::printf("1,000 updates     %s  each committed, %.3f ms a commit, check %llu\n", start.ms().c_str(),
            perCommit(start), static_cast<unsigned long long>(sum));
        std::printf("  %s\n", ioPerCommit(io, kCommits).c_str());
        printCommitFloor(dir, table.header().recordLength, io, kCommits);
    }
    if (wants("commit-append")) {
        BookRecord fresh;
        const dbf::IoTally io = dbf::ioTally();
        Stopwatch start;
        for (std::uint32_t i = 1; i <= kCommits; ++i) {
            fresh.make(4 * records + i);
            if (!commitAppend(table, fresh))
                return 1;
        }
        std::printf("1,000 appends     %s  each committed, %.3f ms a commit\n", start.ms().c_str(), perCommit(start));
        std::printf("  %s\n", ioPerCommit(io, kCommits).c_str());
        printCommitFloor(dir, table.header().recordLength, io, kCommits);
    }
    if (wants("commit-update") || wants("commit-append")) {
        const double ms = timeSyncs(dir, table.header().recordLength, static_cast<int>(kCommits));
        if (ms >= 0)
            std::printf(
                "  the disk alone  %.3f ms one synced write (the floor; a commit syncs two files)\n", ms / kCommits);
    }
    return 0;
}

int runTable(std::uint32_t records, const std::filesystem::path& dir)
{
    std::printf("-- %u records, through the table\n", records);
    const auto path = dir / "libros.dbf";
    if (!makeTable(path, records)) {
        std::fprintf(stderr, "cannot make the table\n");
        return 1;
    }
    auto opened = dbf::Table::open(path);
    if (!checkStatus(opened.status(), "open"))
        return 1;
    dbf::Table& table = **opened;
    Stopwatch start;
    // All the tags in one pass over the records, as folder indexing makes them.
    if (!checkStatus(table.createTags(allTags(), [](std::uint32_t) { return true; }), "tags"))
        return 1;
    std::printf("build 13 tags     %s  file %.1f MB\n", start.ms().c_str(),
        static_cast<double>(std::filesystem::file_size(dir / "libros.cdx")) / 1e6);

    if (!checkStatus(table.selectOrder("titulo"), "order"))
        return 1;
    std::mt19937 rng(12345);
    BookRecord probe;
    std::vector<std::string> sought;
    for (int i = 0; i < 10000; ++i) {
        probe.make(1 + rng() % records);
        sought.push_back(dbf::upper(probe.title()));
    }
    std::uint64_t sum = 0;
    if (wants("seek")) {
        start = Stopwatch {};
        for (const std::string& key : sought) {
            auto found = table.seek(key);
            if (!checkStatus(found.status(), "seek") || !*found)
                return 1;
            sum += table.recno();
        }
        std::printf("10,000 seeks      %s  check %llu\n", start.ms().c_str(), static_cast<unsigned long long>(sum));
    }

    if (wants("skip")) {
        start = Stopwatch {};
        sum = 0;
        std::uint64_t keys = 0;
        if (!checkStatus(table.goTop(), "top"))
            return 1;
        while (!table.eof()) {
            sum += table.recno();
            ++keys;
            if (!checkStatus(table.skip(1), "skip"))
                return 1;
        }
        std::printf("skip all TITULO   %s  %llu keys, check %llu\n", start.ms().c_str(),
            static_cast<unsigned long long>(keys), static_cast<unsigned long long>(sum));
    }

    // The walk alone puts off the record reads; this one pays for them,
    // reading a few fields of every record as a grid row would.
    if (wants("walk")) {
        const int author = table.fieldIndex("LIAUTOR");
        const int year = table.fieldIndex("LIANOEDIC");
        const bool peakReset = resetPeak();
        start = Stopwatch {};
        sum = 0;
        std::uint64_t keys = 0;
        if (!checkStatus(table.goTop(), "top"))
            return 1;
        while (!table.eof()) {
            sum += static_cast<unsigned char>(table.rawField(0)[0])
                + static_cast<unsigned char>(table.rawField(author)[0])
                + static_cast<std::uint64_t>(table.number(year));
            ++keys;
            if (!checkStatus(table.skip(1), "skip"))
                return 1;
        }
        std::printf("walk TITULO read  %s  %llu records read, check %llu\n", start.ms().c_str(),
            static_cast<unsigned long long>(keys), static_cast<unsigned long long>(sum));
        // The walk's own peak: what the process held at most while walking.
        if (peakReset)
            std::printf("  peak memory of the walk %.1f MB (table file %.1f MB)\n",
                static_cast<double>(statusKilobytes("VmHWM")) / 1024.0,
                static_cast<double>(std::filesystem::file_size(path)) / 1e6);
    }

    if (wants("position")) {
        start = Stopwatch {};
        sum = 0;
        for (int i = 0; i < 1000; ++i) {
            const std::uint64_t n = 1 + rng() % records;
            if (!checkStatus(table.goToKeyPosition(n), "go to key"))
                return 1;
            auto pos = table.keyPosition();
            if (!checkStatus(pos.status(), "position") || *pos != n)
                return 1;
            sum += table.recno();
        }
        std::printf("1,000 positional  %s  check %llu\n", start.ms().c_str(), static_cast<unsigned long long>(sum));
    }

    if (wants("update")) {
        // Each a new title taken from a record beyond the table, so that the
        // key moves to another place in every tag that carries the title.
        std::mt19937 pick(54321);
        BookRecord other;
        const dbf::IoTally io = dbf::ioTally();
        start = Stopwatch {};
        sum = 0;
        for (std::uint32_t i = 1; i <= 10000; ++i) {
            const std::uint32_t recno = 1 + pick() % records;
            other.make(2 * records + i);
            if (!commitTitle(table, recno, other))
                return 1;
            sum += recno;
        }
        std::printf("10,000 updates    %s  title, each committed (synced), check %llu\n", start.ms().c_str(),
            static_cast<unsigned long long>(sum));
        std::printf("  %s\n", ioPerCommit(io, 10000).c_str());
        printSyncFloor(dir, table.header().recordLength);
        // A read after the writes sees them: the last title written is where
        // a seek finds it.
        auto found = table.seek(dbf::upper(other.title()));
        if (!checkStatus(found.status(), "seek") || !*found || table.rawField(0) != other.fieldBytes(0)) {
            std::fprintf(stderr, "the last title written is not found\n");
            return 1;
        }
    }

    if (wants("append")) {
        const dbf::IoTally io = dbf::ioTally();
        start = Stopwatch {};
        BookRecord fresh;
        for (std::uint32_t i = 1; i <= 10000; ++i) {
            fresh.make(records + i);
            if (!commitAppend(table, fresh))
                return 1;
        }
        std::printf("10,000 appends    %s  each committed (synced)\n", start.ms().c_str());
        std::printf("  %s\n", ioPerCommit(io, 10000).c_str());
    }
    if (runCommits(table, records, dir) != 0)
        return 1;
    printMemory("(before the final check of every tag)");
    std::vector<std::string> report;
    if (!checkStatus(table.index()->check(report), "check"))
        return 1;
    if (!checkStatus(table.close(), "close"))
        return 1;
    return 0;
}

// The build of the 13 tags alone, as the re-index makes them: the table
// opened without an index and all its tags created in one read of the
// records, `runs` times over the same table (its index file removed before
// each), with each run's wall time and the process's peak resident memory
// during that run (VmHWM, started afresh before it; the memory resident
// before the build is printed beside it). Then the least and the median.
int runTagBuilds(std::uint32_t records, const std::filesystem::path& dir, int runs)
{
    std::printf("-- %u records, the 13-tag build (%d runs)\n", records, runs);
    const auto path = dir / "libros.dbf";
    if (!makeTable(path, records)) {
        std::fprintf(stderr, "cannot make the table\n");
        return 1;
    }
    std::vector<double> walls;
    for (int i = 0; i < runs; ++i) {
        std::filesystem::remove(dir / "libros.cdx");
        dbf::OpenOptions options;
        options.noIndex = true;
        auto opened = dbf::Table::open(path, options);
        if (!checkStatus(opened.status(), "open"))
            return 1;
        const bool peakFresh = resetPeak();
        const long before = statusKilobytes("VmRSS");
        const auto wall = std::chrono::steady_clock::now();
        Stopwatch start;
        if (!checkStatus((*opened)->createTags(allTags(), [](std::uint32_t) { return true; }), "tags"))
            return 1;
        walls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count() * 1e3);
        const long peak = statusKilobytes(peakFresh ? "VmHWM" : "VmRSS");
        std::printf("build 13 tags     %s  peak %.1f MB%s (%.1f MB before)\n", start.ms().c_str(),
            static_cast<double>(peak) / 1024.0, peakFresh ? "" : " (now: no fresh peak here)",
            static_cast<double>(before) / 1024.0);
        if (!checkStatus((*opened)->close(), "close"))
            return 1;
    }
    std::vector<double> sorted = walls;
    std::sort(sorted.begin(), sorted.end());
    std::printf("build 13 tags     least %.1f ms, median %.1f ms  file %.1f MB\n", sorted.front(),
        sorted[sorted.size() / 2], static_cast<double>(std::filesystem::file_size(dir / "libros.cdx")) / 1e6);
    return 0;
}

// The tags of an existing table built again, as the re-index builds them:
// the table file (with its memo file) and its index copied to a scratch
// folder, the tags read from the copied index, then `runs` times the index
// removed and every tag built in one read of the records with the sort memory
// a re-index gives each table (sortMb), each run's wall and processor time
// and peak resident memory printed, then the least and the median.
int runRebuild(const std::filesystem::path& source, const std::filesystem::path& dir, int runs, std::size_t sortMb)
{
    namespace fs = std::filesystem;
    const fs::path path = dir / source.filename();
    std::error_code ec;
    for (const char* ext : { ".dbf", ".cdx", ".fpt" }) {
        fs::path from = source;
        from.replace_extension(ext);
        fs::path to = path;
        to.replace_extension(ext);
        if (fs::exists(from) && !fs::copy_file(from, to, ec)) {
            std::fprintf(stderr, "cannot copy %s: %s\n", from.c_str(), ec.message().c_str());
            return 1;
        }
    }
    fs::path cdx = path;
    cdx.replace_extension(".cdx");
    std::vector<dbf::TagSpec> specs;
    {
        dbf::OpenOptions options;
        options.access = dbf::Access::readOnly;
        auto opened = dbf::Table::open(path, options);
        if (!checkStatus(opened.status(), "open") || !(*opened)->index()) {
            std::fprintf(stderr, "%s has no index to take the tags from\n", source.c_str());
            return 1;
        }
        specs = (*opened)->index()->cdx().specs();
        std::printf("-- %s: %u records, %zu tags, sort memory %zu MB (%d runs)\n", source.filename().c_str(),
            (*opened)->lastRec(), specs.size(), sortMb, runs);
    }
    std::vector<double> walls;
    for (int i = 0; i < runs; ++i) {
        fs::remove(cdx);
        dbf::OpenOptions options;
        options.noIndex = true;
        auto opened = dbf::Table::open(path, options);
        if (!checkStatus(opened.status(), "open"))
            return 1;
        const bool peakFresh = resetPeak();
        const auto wall = std::chrono::steady_clock::now();
        Stopwatch start;
        if (!checkStatus((*opened)->createTags(
                             specs, [](std::uint32_t) { return true; }, sortMb << 20),
                "tags"))
            return 1;
        walls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count() * 1e3);
        const long peak = statusKilobytes(peakFresh ? "VmHWM" : "VmRSS");
        std::printf("build tags        %s  peak %.1f MB\n", start.ms().c_str(), static_cast<double>(peak) / 1024.0);
        if (!checkStatus((*opened)->close(), "close"))
            return 1;
    }
    std::vector<double> sorted = walls;
    std::sort(sorted.begin(), sorted.end());
    std::printf("build tags        least %.1f ms, median %.1f ms  file %.1f MB\n", sorted.front(),
        sorted[sorted.size() / 2], static_cast<double>(fs::file_size(cdx)) / 1e6);
    return 0;
}

int run(std::uint32_t records, const std::filesystem::path& dir)
{
    std::printf("-- %u records, the index alone\n", records);
    const std::string path = (dir / "libros.cdx").string();
    BookSource source(records, dir / "libros.body");
    BookRecord layout;

    Stopwatch start;
    auto created = dbf::CdxIndex::create(path, layout);
    if (!check(created.status(), "create"))
        return 1;
    dbf::CdxIndex& index = *created.value();
    if (!check(index.createTags(allTags(), source, [](std::uint32_t) { return true; }), "tags"))
        return 1;
    std::printf("build 13 tags     %s  file %.1f MB\n", start.ms().c_str(),
        static_cast<double>(std::filesystem::file_size(path)) / 1e6);

    dbf::CdxTag& titulo = index.tag(static_cast<std::size_t>(index.findTag("titulo")));
    dbf::Order order(titulo);
    std::mt19937 rng(12345);
    BookRecord probe;
    std::vector<std::string> sought;
    for (int i = 0; i < 10000; ++i) {
        probe.make(1 + rng() % records);
        sought.push_back(dbf::upper(probe.title()));
    }
    std::uint64_t sum = 0;
    if (wants("seek")) {
        start = Stopwatch {};
        for (const std::string& key : sought) {
            bool found = false;
            if (!check(order.seek(dbf::KeyValue::ofText(key), found), "seek") || !found)
                return 1;
            sum += order.recno();
        }
        std::printf("10,000 seeks      %s  check %llu\n", start.ms().c_str(), static_cast<unsigned long long>(sum));
    }

    if (wants("skip")) {
        start = Stopwatch {};
        sum = 0;
        std::uint64_t keys = 0;
        if (!check(order.goTop(), "top"))
            return 1;
        while (!order.eof()) {
            sum += order.recno();
            ++keys;
            if (!check(order.skip(1), "skip"))
                return 1;
        }
        std::printf("skip all TITULO   %s  %llu keys, check %llu\n", start.ms().c_str(),
            static_cast<unsigned long long>(keys), static_cast<unsigned long long>(sum));
    }

    // The first position after a build costs nothing more: the build left
    // the counts behind. Reopen so that the counts are taken from the file.
    created.value().reset();
    auto reopened = dbf::CdxIndex::open(path, layout, true);
    if (!check(reopened.status(), "reopen"))
        return 1;
    dbf::CdxIndex& idx = *reopened.value();
    dbf::CdxTag& tit = idx.tag(static_cast<std::size_t>(idx.findTag("titulo")));
    dbf::Order byTitle(tit);
    if (wants("position")) {
        start = Stopwatch {};
        sum = 0;
        for (int i = 0; i < 1000; ++i) {
            const std::uint64_t n = 1 + rng() % records;
            if (!check(byTitle.goToPosition(n), "go to position"))
                return 1;
            auto pos = byTitle.position();
            if (!check(pos.status(), "position") || pos.value() != n)
                return 1;
            sum += byTitle.recno();
        }
        std::printf("1,000 positional  %s  check %llu\n", start.ms().c_str(), static_cast<unsigned long long>(sum));
    }

    if (wants("append")) {
        start = Stopwatch {};
        BookRecord fresh;
        for (std::uint32_t i = 1; i <= 10000; ++i) {
            fresh.make(records + i);
            const dbf::KeySnapshot keysOf = idx.snapshot(fresh);
            if (!check(idx.update(records + i, nullptr, keysOf), "append") || !check(idx.flush(), "commit"))
                return 1;
        }
        std::printf("10,000 appends    %s  each followed by a commit of the index\n", start.ms().c_str());
    }
    printMemory("(of the process so far)");
    for (std::size_t t = 0; t < idx.tagCount(); ++t)
        if (!check(idx.tag(t).tree().verify({}), "verify"))
            return 1;
    return 0;
}

const char* const kWorkloads[]
    = { "seek", "skip", "walk", "position", "update", "append", "commit-update", "commit-append" };

void usage(std::FILE* to)
{
    std::fprintf(to,
        "Usage: bench_dbf_index [options] [records ...]\n"
        "Times the table engine's index on a generated books table of each size given\n"
        "(default: 100000 1000000), through the table and on the index alone.\n"
        "\n"
        "  --workloads=LIST  only these workloads, comma-separated, of:\n"
        "                    seek skip walk position update append commit-update\n"
        "                    commit-append (default: all; the build of the 13 tags\n"
        "                    always runs)\n"
        "  --table-only      only the runs through the table\n"
        "  --index-only      only the runs on the index alone\n"
        "  --build-only      only the 13-tag build, timed N times (default 5) with\n"
        "                    its peak memory: --build-only or --build-only=N\n"
        "  --rebuild=TABLE   instead, the tags of an existing table (TABLE.dbf with\n"
        "                    its .cdx, copied first) built again as a re-index\n"
        "                    does, timed --build-only=N times (default 3)\n"
        "  --sort-mb=N       the sort memory of --rebuild (default 32 MB, a\n"
        "                    re-index's share for each of the two tables it\n"
        "                    builds at once)\n"
        "  --help, -h        this text\n"
        "\n"
        "Files are made in a folder of their own under %s, removed afterwards.\n",
        std::filesystem::temp_directory_path().c_str());
}

} // namespace

int main(int argc, char** argv)
{
#ifndef NDEBUG
    std::printf("warning: built without optimisation flags of a release (NDEBUG unset)\n");
#endif
    std::vector<std::uint32_t> sizes;
    bool tableRuns = true, indexRuns = true;
    int buildRuns = 0;
    std::string rebuild;
    std::size_t sortMb = 32;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        if (arg == "--build-only" || arg.rfind("--build-only=", 0) == 0) {
            buildRuns = arg.size() > 13 ? std::atoi(arg.c_str() + 13) : 5;
            if (buildRuns < 1) {
                std::fprintf(stderr, "not a number of runs: %s\n", arg.c_str());
                return 2;
            }
        } else if (arg.rfind("--rebuild=", 0) == 0) {
            rebuild = arg.substr(10);
        } else if (arg.rfind("--sort-mb=", 0) == 0) {
            sortMb = static_cast<std::size_t>(std::atoi(arg.c_str() + 10));
            if (sortMb < 1) {
                std::fprintf(stderr, "not a size: %s\n", arg.c_str());
                return 2;
            }
        } else if (arg == "--table-only") {
            indexRuns = false;
        } else if (arg == "--index-only") {
            tableRuns = false;
        } else if (arg.rfind("--workloads=", 0) == 0) {
            std::string list = arg.substr(12) + ",";
            for (std::size_t from = 0, comma; (comma = list.find(',', from)) != std::string::npos; from = comma + 1) {
                const std::string name = list.substr(from, comma - from);
                if (std::find(std::begin(kWorkloads), std::end(kWorkloads), name) == std::end(kWorkloads)) {
                    std::fprintf(stderr, "unknown workload: %s\n", name.c_str());
                    usage(stderr);
                    return 2;
                }
                chosen.push_back(name);
            }
        } else {
            char* end = nullptr;
            const unsigned long n = std::strtoul(arg.c_str(), &end, 10);
            if (arg.empty() || arg[0] == '-' || *end != '\0' || n < 1 || n > 100000000) {
                std::fprintf(stderr, "not a record count: %s\n", arg.c_str());
                usage(stderr);
                return 2;
            }
            sizes.push_back(static_cast<std::uint32_t>(n));
        }
    }
    if (!tableRuns && !indexRuns) {
        std::fprintf(stderr, "--table-only and --index-only exclude each other\n");
        return 2;
    }
    if (!rebuild.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench_dbf_index-rebuild-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::fprintf(stderr, "cannot make a folder in %s\n", std::filesystem::temp_directory_path().c_str());
            return 1;
        }
        const int rc = runRebuild(rebuild, pattern, buildRuns > 0 ? buildRuns : 3, sortMb);
        std::filesystem::remove_all(pattern);
        return rc;
    }
    if (sizes.empty())
        sizes = { 100000, 1000000 };
    for (std::uint32_t n : sizes) {
        // A folder of this run's own: runs side by side never share files.
        std::string pattern
            = (std::filesystem::temp_directory_path() / ("bench_dbf_index-" + std::to_string(n) + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) {
            std::fprintf(stderr, "cannot make a folder in %s\n", std::filesystem::temp_directory_path().c_str());
            return 1;
        }
        const std::filesystem::path dir = pattern;
        if (buildRuns > 0) {
            const int rc = runTagBuilds(n, dir, buildRuns);
            std::filesystem::remove_all(dir);
            if (rc != 0)
                return rc;
            continue;
        }
        int rc = tableRuns ? runTable(n, dir) : 0;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        if (rc == 0 && indexRuns)
            rc = run(n, dir);
        std::filesystem::remove_all(dir);
        if (rc != 0)
            return rc;
    }
    return 0;
}
