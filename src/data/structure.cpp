#include "data/structure.h"

#include "data/carry.h"
#include "data/tablewriter.h"
#include "platform/dbf/bulk.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/fileio.h"
#include "platform/dbf/memo.h"
#include "platform/dbf/record.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using dbf::Status;

namespace data {

namespace {

bool isFile(const fs::path& p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool sameNoCase(const std::string& a, const std::string& b) { return dbf::upper(a) == dbf::upper(b); }

// Every file of the folder whose name is `name` in some case.
std::vector<fs::path> caseVariants(const fs::path& folder, const std::string& name)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (sameNoCase(it->path().filename().string(), name))
            found.push_back(it->path());
    return found;
}

Status removeFile(const fs::path& p)
{
    std::error_code ec;
    if (!fs::remove(p, ec) && ec && ec != std::errc::no_such_file_or_directory)
        return Status::ioError("cannot remove " + p.string() + ": " + ec.message(), ec.value());
    return {};
}

// Removes `name` in every case but the one given (the new file's own name),
// or in every case when `keepExact` is false.
Status removeVariants(const fs::path& folder, const std::string& name, bool keepExact)
{
    for (const fs::path& p : caseVariants(folder, name)) {
        if (keepExact && p.filename().string() == name)
            continue;
        if (Status s = removeFile(p); !s.ok())
            return s;
    }
    return {};
}

Status renameFile(const fs::path& from, const fs::path& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return Status::fromErrno("cannot rename to", to.string(), errno);
    return {};
}

fs::path buildFile(const fs::path& folder, const char* ext) { return folder / (std::string(kBuildName) + ext); }

void removeBuildFiles(const fs::path& folder)
{
    for (const char* ext : { ".dbf", ".fpt", ".cdx" })
        // Leftovers only: one that stays is removed by the next recovery.
        (void)removeVariants(folder, std::string(kBuildName) + ext, false);
}

Status writeMarker(const fs::path& folder, const TableDef& table)
{
    auto rep = dbf::ReplacementFile::create(folder / kSwapMarker);
    if (!rep.ok())
        return rep.status();
    const std::string text(table.file);
    if (Status s = rep->file().writeAt(0, text.data(), text.size()); !s.ok())
        return s;
    return rep->commit();
}

// While a table is switched, its old files keep a second name ("na.libros.dbf",
// a hard link, or a copy where the file system has none), so that a switch
// that fails part-way (a file that cannot be replaced) puts every one of them
// back, its index included. Without the marker, such names mean the switch
// never got under way or was being undone: the old files win.
constexpr const char* kTableExts[] = { ".dbf", ".fpt", ".cdx" };

std::string tableFileName(const TableDef& table, std::string_view ext)
{
    return ext == ".dbf" ? table.dbfName() : ext == ".fpt" ? table.fptName() : table.cdxName();
}

fs::path oldCopy(const fs::path& folder, const TableDef& table, std::string_view ext)
{
    return folder / (std::string(kBuildName) + "." + std::string(table.file) + std::string(ext));
}

Status removeOldCopies(const fs::path& folder, const TableDef& table)
{
    for (const char* ext : kTableExts)
        if (Status s = removeFile(oldCopy(folder, table, ext)); !s.ok())
            return s;
    return {};
}

// Whether two names hold the same file: one file under two names, or two
// files of the same bytes.
bool sameFile(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    if (fs::equivalent(a, b, ec))
        return true;
    const auto size = fs::file_size(a, ec);
    if (ec || fs::file_size(b, ec) != size || ec)
        return false;
    auto fa = dbf::File::open(a, dbf::Access::readOnly);
    auto fb = dbf::File::open(b, dbf::Access::readOnly);
    if (!fa.ok() || !fb.ok())
        return false;
    std::vector<char> ba(1 << 20), bb(1 << 20);
    for (std::uint64_t at = 0; at < size;) {
        const size_t n = static_cast<size_t>(std::min<std::uint64_t>(ba.size(), size - at));
        auto ra = fa->readAt(at, ba.data(), n);
        auto rb = fb->readAt(at, bb.data(), n);
        if (!ra.ok() || !rb.ok() || *ra != n || *rb != n || std::memcmp(ba.data(), bb.data(), n) != 0)
            return false;
        at += n;
    }
    return true;
}

// Gives each old file of the table its second name, and makes the names
// durable. A failure leaves nothing behind.
Status keepOldFiles(const fs::path& folder, const TableDef& table)
{
    if (Status s = removeOldCopies(folder, table); !s.ok())
        return s;
    for (const char* ext : kTableExts) {
        auto found = dbf::findFileNoCase(folder, tableFileName(table, ext));
        if (!found.ok())
            continue;
        const fs::path copy = oldCopy(folder, table, ext);
        if (::link(found->c_str(), copy.c_str()) == 0)
            continue;
        const int err = errno;
        std::error_code ec;
        // A file system without hard links (or a file that refuses one):
        // a copy keeps the bytes just as well.
        if ((err == EPERM || err == EOPNOTSUPP || err == EMLINK || err == ENOSYS) && fs::copy_file(*found, copy, ec)
            && !ec) {
            if (auto f = dbf::File::open(copy, dbf::Access::readWrite); f.ok() && f->sync().ok())
                continue;
        }
        // Second names of the files still in place: one that stays is put back over its own file.
        (void)removeOldCopies(folder, table);
        return Status::fromErrno(
            "cannot keep the old file under a second name", found->string(), ec ? ec.value() : err);
    }
    if (Status s = dbf::syncFolder(folder); !s.ok()) {
        // Second names of the files still in place: one that stays is put back over its own file.
        (void)removeOldCopies(folder, table);
        return s;
    }
    return {};
}

// Puts the old files of the table back under their names (a name that still
// holds its old file is left alone), then drops the new ones. The marker
// goes first: from then on the next start undoes the switch too.
Status putOldFilesBack(const fs::path& folder, const TableDef& table)
{
    if (Status s = removeVariants(folder, kSwapMarker, false); !s.ok())
        return s;
    if (Status s = dbf::syncFolder(folder); !s.ok())
        return s;
    for (const char* ext : kTableExts) {
        const fs::path copy = oldCopy(folder, table, ext);
        if (!isFile(copy))
            continue;
        const std::string name = tableFileName(table, ext);
        const fs::path canonical = folder / name;
        bool inPlace = false;
        for (const fs::path& p : caseVariants(folder, name))
            inPlace = inPlace || sameFile(p, copy);
        if (inPlace) {
            // A new file under the exact name beside the old one under
            // another spelling ("LIBROS.FPT") is dropped.
            if (isFile(canonical) && !sameFile(canonical, copy))
                if (Status s = removeFile(canonical); !s.ok())
                    return s;
            if (Status s = removeFile(copy); !s.ok())
                return s;
            continue;
        }
        if (Status s = renameFile(copy, canonical); !s.ok())
            return s;
    }
    removeBuildFiles(folder);
    return dbf::syncFolder(folder);
}

// The marker of a switch that is done, with the table's name, while the old
// files' second names are removed.
constexpr const char* kSwapDone = "na.hecho";

// What is left of a switch that is done: the old files' second names, then
// its marker.
Status clearDoneSwap(const fs::path& folder, const TableDef& table)
{
    if (Status s = removeOldCopies(folder, table); !s.ok())
        return s;
    if (Status s = removeVariants(folder, kSwapDone, false); !s.ok())
        return s;
    return dbf::syncFolder(folder);
}

// The second half of the switch, from the marker on; safe to run again after
// a crash at any point of it.
Status finishSwap(const fs::path& folder, const TableDef& table)
{
    const fs::path dbfPath = folder / table.dbfName();
    if (table.hasMemo() && isFile(buildFile(folder, ".fpt"))) {
        if (Status s = renameFile(buildFile(folder, ".fpt"), folder / table.fptName()); !s.ok())
            return s;
        dbf::rewriteStep("rebuild-memo-renamed");
    }
    if (isFile(buildFile(folder, ".dbf"))) {
        if (Status s = renameFile(buildFile(folder, ".dbf"), dbfPath); !s.ok())
            return s;
        dbf::rewriteStep("rebuild-table-renamed");
    }
    if (!isFile(dbfPath))
        return Status::notFound("the rebuilt table " + dbfPath.string() + " is missing");
    // Old files under other spellings ("LIBROS.DBF"), and memo files the new
    // table does not use, belong to the table that was replaced.
    const std::pair<std::string, bool> stale[] = {
        { table.dbfName(), true },
        { table.fptName(), table.hasMemo() },
        { table.cdxName(), false },
        { std::string(table.file) + ".dbt", false },
    };
    for (const auto& [name, keepExact] : stale)
        if (Status s = removeVariants(folder, name, keepExact); !s.ok())
            return s;
    if (Status s = dbf::syncFolder(folder); !s.ok())
        return s;
    dbf::rewriteStep("rebuild-old-removed");
    // The switch is done once the marker has its second name, in one step:
    // from then on the old files' second names are only leftovers.
    if (auto marker = dbf::findFileNoCase(folder, kSwapMarker); marker.ok())
        if (Status s = renameFile(*marker, folder / kSwapDone); !s.ok())
            return s;
    if (Status s = dbf::syncFolder(folder); !s.ok())
        return s;
    return clearDoneSwap(folder, table);
}

Status swapSteps(const fs::path& folder, const TableDef& table)
{
    // The index goes first: from here on the start-up finds it missing and
    // rebuilds, which finishes the switch once the marker is there.
    if (Status s = removeVariants(folder, table.cdxName(), false); !s.ok())
        return s;
    if (Status s = dbf::syncFolder(folder); !s.ok())
        return s;
    dbf::rewriteStep("rebuild-index-removed");
    if (Status s = writeMarker(folder, table); !s.ok())
        return s;
    dbf::rewriteStep("rebuild-marker-written");
    return finishSwap(folder, table);
}

// Puts the new files of the table in place of the old ones. When that
// fails, the old files are put back, the index with them, and nothing of
// the new ones stays; only a failure of that too leaves the marker, and the
// next start finishes the switch.
Status swapIn(const fs::path& folder, const TableDef& table)
{
    if (Status s = keepOldFiles(folder, table); !s.ok())
        return s;
    const Status s = swapSteps(folder, table);
    if (s.ok())
        return s;
    bool nothingLeft
        = !isFile(folder / kSwapMarker) && !isFile(buildFile(folder, ".dbf")) && !isFile(buildFile(folder, ".fpt"));
    for (const char* ext : kTableExts)
        nothingLeft = nothingLeft && !isFile(oldCopy(folder, table, ext));
    if (isFile(folder / kSwapDone) || nothingLeft) {
        // The switch was done; only the tidying after it failed. Another
        // try; should it fail again, the failure stands and the next start
        // tidies (there is nothing left to switch).
        if (clearDoneSwap(folder, table).ok())
            return {};
        return s;
    }
    if (Status back = putOldFilesBack(folder, table); !back.ok())
        return back.withContext("cannot put the old files back after: " + s.message());
    return s;
}

// The engine's temporary files are ".<name>.<pid>-<n>-<t>.tmp"; the number
// after the name's last dot but one is the process that made it.
bool strayTemporary(const std::string& name)
{
    if (name.size() < 6 || name[0] != '.' || name.substr(name.size() - 4) != ".tmp")
        return false;
    const std::string stem = name.substr(0, name.size() - 4);
    const size_t dot = stem.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    const std::string tail = stem.substr(dot + 1);
    int dashes = 0;
    for (char c : tail) {
        if (c == '-')
            ++dashes;
        else if (c < '0' || c > '9')
            return false;
    }
    if (dashes != 2 || tail.front() == '-')
        return false;
    const long pid = std::stol(tail.substr(0, tail.find('-')));
    if (pid == static_cast<long>(::getpid()))
        return true; // nothing of ours is being rewritten while the folder is tidied
    // Another running process may still be writing it.
    return !(::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// The memo file of a table kept as it is, checked record by record against
// what the rebuild would write: every text in record and field order, one
// after another from the first block after the header, each in as few 64-byte
// blocks as it needs, none empty, and nothing after the last. A file with
// other blocks, unused space, another block size or a text that cannot be read
// is rewritten by the rebuild, which compacts it.
class MemoLayout {
public:
    // The table's one memo file, under its own name, with the header a new
    // file has; false when there is none or it is not such a file.
    bool open(const fs::path& folder, const TableDef& table, const dbf::DbfHeader& header)
    {
        for (const dbf::Field& f : header.fields)
            if (f.type == dbf::FieldType::memo)
                fields_.push_back(&f);
        const std::vector<fs::path> files = caseVariants(folder, table.fptName());
        if (files.size() != 1 || files[0].filename().string() != table.fptName()
            || !caseVariants(folder, std::string(table.file) + ".dbt").empty())
            return false;
        auto file = dbf::File::open(files[0], dbf::Access::readOnly);
        if (!file.ok())
            return false;
        file_ = std::move(*file);
        auto size = file_.size();
        if (!size.ok())
            return false;
        size_ = *size;
        std::string head(dbf::kMemoHeaderSize, '\0');
        if (!file_.readExact(0, head.data(), head.size()).ok())
            return false;
        const std::string wanted = dbf::MemoFile::emptyFptImage(dbf::kFptNewBlockSize);
        if (head.compare(4, std::string::npos, wanted, 4, std::string::npos) != 0)
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(head.data());
        nextFree_ = std::uint64_t(p[0]) << 24 | std::uint64_t(p[1]) << 16 | std::uint64_t(p[2]) << 8 | p[3];
        next_ = dbf::kMemoHeaderSize / dbf::kFptNewBlockSize;
        return true;
    }

    // One record's memo fields: each points where the rebuild would put its
    // text, in the form the rebuild writes.
    bool record(const char* record)
    {
        for (const dbf::Field* f : fields_) {
            auto block = dbf::readMemoBlock(*f, record);
            if (!block.ok())
                return false;
            if (*block != 0) {
                if (*block != next_)
                    return false;
                unsigned char head[dbf::kFptBlockHeaderSize];
                if (!read(std::uint64_t(*block) * dbf::kFptNewBlockSize, head))
                    return false;
                const std::uint64_t type = getU32be(head);
                const std::uint64_t length = getU32be(head + 4);
                if (type != dbf::kFptTypeText || length == 0)
                    return false;
                next_ += (dbf::kFptBlockHeaderSize + length + dbf::kFptNewBlockSize - 1) / dbf::kFptNewBlockSize;
                if (next_ * dbf::kFptNewBlockSize > size_)
                    return false;
            }
            const size_t end = static_cast<size_t>(f->offset) + static_cast<size_t>(f->width);
            if (pointer_.size() < end)
                pointer_.resize(end);
            dbf::writeMemoBlock(*f, pointer_.data(), *block);
            if (std::memcmp(pointer_.data() + f->offset, record + f->offset, static_cast<size_t>(f->width)) != 0)
                return false;
        }
        return true;
    }

    // After the last record: the file ends with the last text.
    bool complete() const { return next_ == nextFree_ && size_ == next_ * dbf::kFptNewBlockSize; }

private:
    static std::uint32_t getU32be(const unsigned char* p)
    {
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    }

    // The texts lie one after another: the file is read forward in large
    // slices.
    bool read(std::uint64_t offset, unsigned char* out)
    {
        const size_t n = dbf::kFptBlockHeaderSize;
        if (offset < sliceStart_ || offset + n > sliceStart_ + slice_.size()) {
            if (offset + n > size_)
                return false;
            slice_.resize(static_cast<size_t>(std::min<std::uint64_t>(kSliceBytes, size_ - offset)));
            if (!file_.readExact(offset, slice_.data(), slice_.size()).ok())
                return false;
            sliceStart_ = offset;
        }
        std::memcpy(out, slice_.data() + (offset - sliceStart_), n);
        return true;
    }

    static constexpr size_t kSliceBytes = size_t(4) << 20;
    std::vector<const dbf::Field*> fields_;
    dbf::File file_;
    std::uint64_t size_ = 0;
    std::uint64_t nextFree_ = 0;
    std::uint64_t next_ = 0; // the block the next text must start at
    std::vector<char> slice_;
    std::uint64_t sliceStart_ = 0;
    std::vector<char> pointer_; // a memo pointer as the rebuild writes it
};

// A table whose rebuild would copy it byte for byte: its one file (no other
// spelling beside it) opens sound, already has the header of the current
// structure, holds no deleted record and its header counts every record the
// file holds (their number is returned); with memo fields, its memo file is
// laid out as the rebuild lays it out (MemoLayout). A table that cannot be
// opened goes the long way, where its rebuild says why; so does one whose
// memo file is missing, whose loss the rebuild reports.
std::optional<std::uint32_t> alreadyCurrent(
    const fs::path& folder, const TableDef& table, const std::vector<dbf::FieldSpec>& specs)
{
    const std::vector<fs::path> files = caseVariants(folder, table.dbfName());
    if (files.size() != 1 || files[0].filename().string() != table.dbfName())
        return std::nullopt;
    auto opened = dbf::DbfFile::open(files[0], dbf::Access::readOnly);
    if (!opened.ok() || !(*opened)->damage().empty() || !(*opened)->countNote().empty())
        return std::nullopt;
    const dbf::DbfFile& file = **opened;
    const dbf::DbfHeader& h = file.header();
    const dbf::DbfHeader wanted = dbf::newHeader(specs);
    auto sameField = [](const dbf::Field& a, const dbf::Field& b) {
        return a.name == b.name && a.type == b.type && a.width == b.width && a.decimals == b.decimals
            && a.offset == b.offset && a.binaryMemo == b.binaryMemo;
    };
    if (h.version != wanted.version || h.headerLength != wanted.headerLength || h.recordLength != wanted.recordLength
        || h.codePage != wanted.codePage || h.memoFormat != wanted.memoFormat || h.fields.size() != wanted.fields.size()
        || !std::equal(h.fields.begin(), h.fields.end(), wanted.fields.begin(), sameField))
        return std::nullopt;
    std::optional<MemoLayout> memos;
    if (table.hasMemo() && !memos.emplace().open(folder, table, h))
        return std::nullopt;
    // Every record's deletion flag (and memo fields), read in large slices.
    const size_t length = file.recordLength();
    const std::uint32_t total = file.recordCount();
    const std::uint32_t perSlice = static_cast<std::uint32_t>(std::max<size_t>(1, (size_t(4) << 20) / length));
    std::vector<char> slice(static_cast<size_t>(std::min(perSlice, std::max<std::uint32_t>(total, 1))) * length);
    for (std::uint32_t first = 1; first <= total;) {
        const std::uint32_t n = std::min(perSlice, total - first + 1);
        if (!file.readRecords(first, n, slice.data()).ok())
            return std::nullopt;
        for (std::uint32_t k = 0; k < n; ++k) {
            const char* record = slice.data() + size_t(k) * length;
            if (record[0] != ' ' || (memos && !memos->record(record)))
                return std::nullopt;
        }
        first += n;
    }
    if (memos && !memos->complete())
        return std::nullopt;
    return total;
}

} // namespace

std::vector<dbf::FieldSpec> fieldSpecs(const TableDef& table)
{
    std::vector<dbf::FieldSpec> specs;
    specs.reserve(table.fields.size());
    for (const FieldDef& f : table.fields)
        specs.push_back(dbf::FieldSpec { std::string(f.name), f.type, f.width, f.decimals });
    return specs;
}

namespace {

// Whether each table of the folder with an index is already current
// (alreadyCurrent), by position in tables(): the tables are read on a few
// threads at once, each table's files by one thread alone.
std::vector<std::optional<std::uint32_t>> currentTables(const fs::path& folder)
{
    const std::span<const TableDef> all = tables();
    std::vector<std::optional<std::uint32_t>> current(all.size());
    std::atomic<size_t> next { 0 };
    const auto check = [&] {
        for (size_t i = next++; i < all.size(); i = next++)
            if (all[i].hasIndex())
                current[i] = alreadyCurrent(folder, all[i], fieldSpecs(all[i]));
    };
    // A few: each check reads its table in 4 MB slices.
    constexpr unsigned kCheckThreads = 4;
    std::vector<std::thread> threads;
    for (unsigned n = 1; n < kCheckThreads; ++n) {
        try {
            threads.emplace_back(check);
        } catch (const std::system_error&) {
            break; // the threads there are, and this one, check them all
        }
    }
    check();
    for (std::thread& t : threads)
        t.join();
    return current;
}

// rebuildTable, told whether the table is already current.
dbf::Result<TableOutcome> rebuildKnown(const fs::path& folder, const TableDef& table, dbf::WorkAreas& areas,
    const std::optional<std::uint32_t>& currentRecords);

} // namespace

dbf::Result<TableOutcome> rebuildTable(const fs::path& folder, const TableDef& table, dbf::WorkAreas& areas)
{
    if (Status s = areas.closeAll(); !s.ok())
        return s;
    return rebuildKnown(folder, table, areas,
        table.hasIndex() ? alreadyCurrent(folder, table, fieldSpecs(table)) : std::optional<std::uint32_t>());
}

namespace {

dbf::Result<TableOutcome> rebuildKnown(const fs::path& folder, const TableDef& table, dbf::WorkAreas& areas,
    const std::optional<std::uint32_t>& currentRecords)
{
    if (Status s = areas.closeAll(); !s.ok())
        return s;
    TableOutcome outcome;
    if (!table.hasIndex()) {
        // The exchange work table is only ever a scratch pad: made empty.
        if (Status s = dbf::createTable(folder / table.dbfName(), fieldSpecs(table)); !s.ok())
            return s;
        if (Status s = removeVariants(folder, table.dbfName(), true); !s.ok())
            return s;
        return outcome;
    }

    const std::vector<dbf::FieldSpec> specs = fieldSpecs(table);
    if (const auto& records = currentRecords) {
        // Nothing to carry: the table stays as it is and only loses its index,
        // as every rebuilt table does.
        if (Status s = removeVariants(folder, table.cdxName(), false); !s.ok())
            return s;
        if (Status s = dbf::syncFolder(folder); !s.ok())
            return s;
        outcome.records = *records;
        return outcome;
    }
    auto writer = TableWriter::create(buildFile(folder, ".dbf"), specs);
    if (!writer.ok()) {
        removeBuildFiles(folder); // what was made of them before the failure
        return writer.status();
    }
    dbf::rewriteStep("rebuild-created");
    auto fail = [&](Status s) {
        writer->reset();
        removeBuildFiles(folder);
        return s;
    };
    if (auto old = dbf::findFileNoCase(folder, table.dbfName()); old.ok()) {
        auto carried = carryRecords(**writer, *old);
        if (!carried.ok())
            return fail(carried.status());
        outcome.records = carried->records;
        outcome.memoFileMissing = carried->memoFileMissing;
        outcome.lostMemoRecords = carried->lostMemoRecords;
    }
    if (Status s = (*writer)->finish(); !s.ok())
        return fail(s);
    writer->reset();
    dbf::rewriteStep("rebuild-committed");

    if (Status s = swapIn(folder, table); !s.ok()) {
        // Before the marker the old files are whole and the new ones can go;
        // after it the new files are the table, and the next start finishes
        // the switch.
        if (!isFile(folder / kSwapMarker))
            removeBuildFiles(folder);
        return s;
    }
    return outcome;
}

} // namespace

bool RebuildOutcome::failed(const TableDef& table) const
{
    return std::any_of(failures.begin(), failures.end(), [&](const TableFailure& f) { return f.table == &table; });
}

RebuildOutcome rebuildAll(
    const fs::path& folder, dbf::WorkAreas& areas, const std::function<void(const TableDef&)>& onTable)
{
    RebuildOutcome outcome;
    // No window is open (the callers' guard): no table holds an edit to lose.
    (void)areas.closeAll();
    if (auto [table, error] = recoverDataFolder(folder); !error.ok()) {
        outcome.failures.push_back({ table ? table : &tables()[0], error });
        return outcome;
    }
    const std::vector<std::optional<std::uint32_t>> current = currentTables(folder);
    for (size_t i = 0; i < tables().size(); ++i) {
        const TableDef& table = tables()[i];
        if (onTable)
            onTable(table);
        auto done = rebuildKnown(folder, table, areas, current[i]);
        if (!done.ok()) {
            outcome.failures.push_back({ &table, done.status() });
            continue;
        }
        if (done->memoFileMissing && done->lostMemoRecords > 0)
            outcome.lostMemos.push_back(&table);
    }
    // Nothing is open here: the rebuild works on the files, outside the areas.
    (void)areas.closeAll();
    return outcome;
}

std::pair<const TableDef*, Status> recoverDataFolder(const fs::path& folder)
{
    if (auto marker = dbf::findFileNoCase(folder, kSwapMarker); marker.ok()) {
        std::string name;
        if (auto f = dbf::File::open(*marker, dbf::Access::readOnly); f.ok()) {
            char buffer[64] = {};
            if (auto n = f->readAt(0, buffer, sizeof buffer - 1); n.ok())
                name.assign(buffer, *n);
        }
        const TableDef* table = tableByName(name);
        if (table && table->hasIndex() && (isFile(buildFile(folder, ".dbf")) || isFile(folder / table->dbfName()))) {
            if (Status s = finishSwap(folder, *table); !s.ok())
                return { table, s };
        } else {
            // A marker naming no switch to finish: if it stays, the next recovery does this again.
            (void)removeVariants(folder, kSwapMarker, false);
        }
    }
    if (auto done = dbf::findFileNoCase(folder, kSwapDone); done.ok()) {
        std::string name;
        if (auto f = dbf::File::open(*done, dbf::Access::readOnly); f.ok()) {
            char buffer[64] = {};
            if (auto n = f->readAt(0, buffer, sizeof buffer - 1); n.ok())
                name.assign(buffer, *n);
        }
        if (const TableDef* table = tableByName(name)) {
            if (Status s = clearDoneSwap(folder, *table); !s.ok())
                return { table, s };
        } else {
            // A done marker naming no table: if it stays, the next recovery does this again.
            (void)removeVariants(folder, kSwapDone, false);
        }
    }
    // Old files kept under a second name without a marker: the switch had
    // not begun or was being undone, and they are put back.
    for (const TableDef& table : tables())
        for (const char* ext : kTableExts)
            if (isFile(oldCopy(folder, table, ext))) {
                if (Status s = putOldFilesBack(folder, table); !s.ok())
                    return { &table, s };
                break;
            }
    removeBuildFiles(folder);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (strayTemporary(it->path().filename().string()))
            // A leftover that stays is removed by the next recovery.
            (void)removeFile(it->path());
    // Only leftovers went: a failed sync at worst brings some back for the next recovery.
    (void)dbf::syncFolder(folder);
    return { nullptr, Status() };
}

} // namespace data
