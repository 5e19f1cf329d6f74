// A commit puts its keys on the disk with its record. A child process
// appends and retitles books, committing each, and is killed (SIGKILL):
// while idle after its commits, after writing a change it never committed,
// and at random moments. The index is then read as another engine reads it,
// heedless of the "being changed" mark: every committed key is there and no
// key of the uncommitted change. A program killed between two changes
// leaves an index that opens (its mark, left on between the changes of a
// run, says no change was under way) and one left idle a moment leaves no
// mark at all; one killed while a change was on its way leaves an index
// that is refused, or a whole one.
#include "dbf_test_helpers.h"
#include "foreign_reader.h"

#include "platform/dbf/bulk.h"
#include "platform/dbf/cdx_file.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_index.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace dbf;
using namespace dbftest;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kStart = 40;

// What commit number n does: an odd one adds a book, an even one gives an
// earlier book a new title (the key moves in both tags).
struct Books {
    std::vector<std::string> titles; // by record number - 1

    Books()
    {
        for (std::uint32_t r = 1; r <= kStart; ++r)
            titles.push_back("libro " + std::to_string(r * 7919 % 1000));
    }
    std::uint32_t apply(std::uint32_t n)
    {
        if (n % 2) {
            titles.push_back("nuevo " + std::to_string(n));
            return static_cast<std::uint32_t>(titles.size());
        }
        const std::uint32_t recno = 1 + (n * 31) % static_cast<std::uint32_t>(titles.size());
        titles[recno - 1] = "cambiado " + std::to_string(n);
        return recno;
    }
};

const std::vector<FieldSpec> kFields = {
    { "TITULO", FieldType::character, 24, 0 },
    { "NUM", FieldType::numeric, 6, 0 },
};

const std::vector<TagSpec> kTags = {
    { "TITULO", "upper(TITULO)", "", false },
    { "NUM", "str(NUM,6)", "", false },
};

void makeBooks(const fs::path& path)
{
    ASSERT_OK(createTable(path, kFields));
    auto t = Table::open(path);
    ASSERT_TRUE(t.ok()) << t.status().toString();
    Books books;
    for (std::uint32_t r = 1; r <= kStart; ++r) {
        ASSERT_OK((*t)->appendBlank());
        ASSERT_OK((*t)->putText(0, books.titles[r - 1]));
        ASSERT_OK((*t)->putNumber(1, r));
    }
    ASSERT_OK((*t)->createTags(kTags));
    ASSERT_OK((*t)->close());
}

void tell(int fd, std::uint32_t v)
{
    if (::write(fd, &v, sizeof v) != static_cast<ssize_t>(sizeof v))
        _exit(3);
}

constexpr std::uint32_t kUncommitted = 0xFFFFFFFFu;

// Commits `commits` changes (0: without end), telling each; then, when
// asked, writes one more change to the file without committing it and
// tells kUncommitted. Then waits to be killed.
[[noreturn]] void changeBooks(const fs::path& path, std::uint32_t commits, bool uncommitted, int out)
{
    auto t = Table::open(path);
    if (!t.ok())
        _exit(2);
    Books books;
    for (std::uint32_t n = 1; commits == 0 || n <= commits; ++n) {
        const std::uint32_t recno = books.apply(n);
        const bool ok = (n % 2 ? (*t)->appendBlank() : (*t)->goTo(recno)).ok()
            && (*t)->putText(0, books.titles[recno - 1]).ok() && (*t)->putNumber(1, n % 2 ? recno : 0).ok();
        if (!ok || !(*t)->commit().ok())
            _exit(4);
        tell(out, n);
    }
    if (uncommitted) {
        if (!(*t)->goTo(1).ok() || !(*t)->putText(0, "SIN CONFIRMAR").ok() || !(*t)->flush().ok())
            _exit(5);
        tell(out, kUncommitted);
    }
    for (;;)
        ::pause();
}

bool markedOnDisk(const fs::path& cdx)
{
    const std::string bytes = readBytes(cdx);
    return bytes.size() > cdx::kChangingMarkOffset + 4
        && std::memcmp(bytes.data() + cdx::kChangingMarkOffset, cdx::kChangingMark, 4) == 0;
}

// The mark says a change was under way (or comes from another boot).
bool cutShortOnDisk(const fs::path& cdx)
{
    const std::string bytes = readBytes(cdx);
    return bytes.size() > cdx::kChangingMarkOffset + 4
        && cdx::cutShort(reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

// The entries the tags must hold after `commits` commits.
TagEntries expectedAfter(std::uint32_t commits)
{
    Books books;
    std::vector<std::uint32_t> nums;
    for (std::uint32_t r = 1; r <= kStart; ++r)
        nums.push_back(r);
    for (std::uint32_t n = 1; n <= commits; ++n) {
        const std::uint32_t recno = books.apply(n);
        if (recno > nums.size())
            nums.resize(recno, 0);
        nums[recno - 1] = n % 2 ? recno : 0;
    }
    return tagsOfFreshTable(
        kFields,
        [&](Table& t) {
            for (std::size_t i = 0; i < books.titles.size(); ++i) {
                ASSERT_OK(t.appendBlank());
                ASSERT_OK(t.putText(0, books.titles[i]));
                ASSERT_OK(t.putNumber(1, nums[i]));
            }
        },
        kTags);
}

struct Killed {
    std::uint32_t committed = 0;
    bool uncommittedWritten = false;
};

// Runs the child (see changeBooks) until it has told `waitFor` (a commit's
// number or kUncommitted), waits `pause` more, kills it and reads what it
// told.
Killed runAndKill(const fs::path& path, std::uint32_t commits, bool uncommitted, std::uint32_t waitFor,
    std::chrono::microseconds pause)
{
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        changeBooks(path, commits, uncommitted, fds[1]);
    }
    ::close(fds[1]);
    Killed k;
    std::uint32_t v = 0;
    while (v != waitFor && ::read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v)) {
        if (v == kUncommitted)
            k.uncommittedWritten = true;
        else
            k.committed = v;
    }
    std::this_thread::sleep_for(pause);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "child ended by itself with " << WEXITSTATUS(status);
    while (::read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v)) {
        if (v == kUncommitted)
            k.uncommittedWritten = true;
        else
            k.committed = v;
    }
    ::close(fds[0]);
    return k;
}

} // namespace

TEST(CommittedKeys, AKilledProgramLeavesEveryCommittedKeyAndNoOther)
{
    struct Case {
        const char* name;
        std::uint32_t commits;
        bool uncommitted;
        int pauseMs; // between the child's last word and the kill
        bool opens; // else refused as being changed
        bool markGone; // the mark has left the disk
    };
    const Case cases[] = {
        // A second after the last commit, as a user leaves the program.
        { "killed idle after its commits", 100, false, 1000, true, true },
        { "killed right after its last commit", 100, false, 0, true, false },
        { "killed after writing a change it did not commit", 100, true, 0, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        makeBooks(dir / "t.dbf");
        const Killed k = runAndKill(dir / "t.dbf", c.commits, c.uncommitted, c.uncommitted ? kUncommitted : c.commits,
            std::chrono::milliseconds(c.pauseMs));
        ASSERT_EQ(k.committed, c.commits);
        ASSERT_EQ(k.uncommittedWritten, c.uncommitted);
        if (c.markGone) {
            EXPECT_FALSE(markedOnDisk(dir / "t.cdx"));
        }
        EXPECT_EQ(readTagsAsAnotherEngine(dir.path(), "t.dbf"), expectedAfter(c.commits));
        // Kestrova's own opening: after the commits it opens and checks
        // whole (and, opened for writing, takes a mark left behind off the
        // disk); the uncommitted change is refused and asks for a re-index.
        auto t = Table::open(dir / "t.dbf");
        if (!c.opens) {
            EXPECT_FALSE(t.ok());
            continue;
        }
        ASSERT_TRUE(t.ok()) << t.status().toString();
        std::vector<std::string> report;
        EXPECT_OK((*t)->index()->check(report));
        EXPECT_FALSE(markedOnDisk(dir / "t.cdx"));
    }
}

TEST(CommittedKeys, AProgramKilledAtAnyMomentLeavesTheMarkOrEveryCommittedKey)
{
    testsupport::TempDir dir;
    std::mt19937 random(4711);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        fs::remove(dir / "t.dbf");
        fs::remove(dir / "t.cdx");
        makeBooks(dir / "t.dbf");
        const std::uint32_t wanted = 10 + random() % 40;
        const Killed k = runAndKill(dir / "t.dbf", 0, false, wanted, std::chrono::microseconds(random() % 3000));
        ASSERT_GE(k.committed, wanted);
        if (cutShortOnDisk(dir / "t.cdx")) {
            // Refused at the next start: a re-index makes it again.
            auto t = Table::open(dir / "t.dbf");
            EXPECT_EQ(t.status().code(), Status::Code::corruption);
            continue;
        }
        // No change under way: the commit under way when the kill came is
        // whole or not there at all, and Kestrova opens the index.
        const auto tags = readTagsAsAnotherEngine(dir.path(), "t.dbf");
        EXPECT_TRUE(tags == expectedAfter(k.committed) || tags == expectedAfter(k.committed + 1)) << k.committed;
        auto t = Table::open(dir / "t.dbf");
        EXPECT_TRUE(t.ok()) << t.status().toString();
    }
}
