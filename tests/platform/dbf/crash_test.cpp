// A committed record survives a crash. A child process appends and commits
// records (with memos) and reports each commit through a pipe; the parent
// kills it with SIGKILL at a varying moment and then checks that every record
// the child had committed reads back intact. The same for a pack, killed at
// each step of the file swap and at random moments: afterwards the table is
// either the old one or the packed one, whole.
#include "dbf_test_helpers.h"

#include "platform/dbf/bulk.h"
#include "platform/dbf/fileio.h"
#include "platform/dbf/table.h"
#include "platform/dbf/xbase.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dbf;
using namespace dbftest;
namespace fs = std::filesystem;

namespace {

const std::vector<FieldSpec> kFields = {
    { "NOMBRE", FieldType::character, 20, 0 },
    { "NUM", FieldType::numeric, 8, 0 },
    { "NOTAS", FieldType::memo, 0, 0 },
};

std::string nameOf(std::uint32_t i) { return "registro " + std::to_string(i); }

// Memos of varying length, so that new blocks keep being taken.
std::string memoOf(std::uint32_t i) { return std::string(i % 7 * 37 + 1, static_cast<char>('a' + i % 26)) + "\r\nfin"; }

void writeAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n <= 0)
            _exit(3);
        p += n;
        size -= static_cast<size_t>(n);
    }
}

// Appends and commits forever, reporting each committed record number.
[[noreturn]] void appendForever(const fs::path& path, int out)
{
    auto t = Table::open(path);
    if (!t.ok())
        _exit(2);
    for (std::uint32_t i = (*t)->lastRec() + 1;; ++i) {
        if (!(*t)->appendBlank().ok() || !(*t)->putText(0, nameOf(i)).ok() || !(*t)->putNumber(1, i).ok())
            _exit(4);
        if (i % 3 != 0 && !(*t)->putMemo(2, memoOf(i)).ok())
            _exit(4);
        if (!(*t)->commit().ok())
            _exit(5);
        writeAll(out, &i, sizeof i);
    }
}

// Reads what the pipe holds until the writer is gone; returns the last value.
std::uint32_t drain(int in, std::uint32_t last)
{
    std::uint32_t v;
    while (::read(in, &v, sizeof v) == static_cast<ssize_t>(sizeof v))
        last = v;
    return last;
}

void expectRecordIntact(Table& t, std::uint32_t r)
{
    ASSERT_OK(t.goTo(r));
    EXPECT_FALSE(t.deleted()) << r;
    EXPECT_EQ(trimRight(t.text(0)), nameOf(r));
    EXPECT_EQ(t.number(1), r);
    auto memo = t.memo(2);
    ASSERT_TRUE(memo.ok()) << "record " << r << ": " << memo.status().toString();
    EXPECT_EQ(*memo, r % 3 != 0 ? memoOf(r) : std::string()) << r;
}

} // namespace

TEST(Crash, EveryCommittedRecordSurvivesAKilledWriter)
{
    testsupport::TempDir dir;
    const fs::path path = dir / "crash.dbf";
    ASSERT_OK(createTable(path, kFields));
    std::mt19937 random(20240211);
    std::uint32_t committed = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            appendForever(path, fds[1]);
        }
        ::close(fds[1]);
        // Let it commit a varying number of records, then kill it a few
        // microseconds to a few milliseconds later: inside an append, a memo
        // write, a sync or the header update.
        const std::uint32_t wanted = committed + 20 + random() % 60;
        std::uint32_t v = committed;
        while (v < wanted && ::read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v)) { }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself with " << WEXITSTATUS(status);
        const std::uint32_t acknowledged = drain(fds[0], v);
        ::close(fds[0]);
        ASSERT_GE(acknowledged, wanted);

        auto t = Table::open(path);
        ASSERT_TRUE(t.ok()) << t.status().toString();
        EXPECT_EQ((*t)->damage(), "");
        // The record being committed when the kill came may or may not be
        // there; every acknowledged one is.
        const std::uint32_t last = (*t)->lastRec();
        ASSERT_GE(last, acknowledged);
        ASSERT_LE(last, acknowledged + 1);
        for (std::uint32_t r = 1; r <= last; ++r)
            expectRecordIntact(**t, r);
        committed = last;
    }
    EXPECT_GT(committed, 100u);
}

namespace {

// A table of `total` records whose multiples of 3 are deleted.
void makePackable(const fs::path& path, std::uint32_t total)
{
    ASSERT_OK(createTable(path, kFields));
    auto t = Table::open(path);
    ASSERT_TRUE(t.ok());
    for (std::uint32_t i = 1; i <= total; ++i) {
        ASSERT_OK((*t)->appendBlank());
        ASSERT_OK((*t)->putText(0, nameOf(i)));
        ASSERT_OK((*t)->putNumber(1, i));
        if (i % 3 != 0)
            ASSERT_OK((*t)->putMemo(2, memoOf(i)));
        else
            ASSERT_OK((*t)->deleteRecord());
    }
    ASSERT_OK((*t)->close());
}

// After a pack was killed: the old table whole or the packed one whole.
void expectOldOrPacked(const fs::path& path, std::uint32_t total, bool mustBePacked)
{
    auto t = Table::open(path);
    ASSERT_TRUE(t.ok()) << t.status().toString();
    EXPECT_EQ((*t)->damage(), "");
    const std::uint32_t live = total - total / 3;
    const std::uint32_t last = (*t)->lastRec();
    if (mustBePacked)
        EXPECT_EQ(last, live);
    else
        EXPECT_TRUE(last == live || last == total) << last;
    std::uint32_t expected = 1;
    std::uint32_t seen = 0;
    for (expectOk((*t)->goTop()); !(*t)->eof(); expectOk((*t)->skip(1))) {
        if (expected % 3 == 0)
            ++expected;
        EXPECT_EQ((*t)->number(1), expected);
        auto memo = (*t)->memo(2);
        ASSERT_TRUE(memo.ok()) << memo.status().toString();
        EXPECT_EQ(*memo, memoOf(expected));
        ++expected;
        ++seen;
    }
    EXPECT_EQ(seen, live);
}

} // namespace

TEST(Crash, KilledPackLeavesTheOldOrTheNewTable)
{
    constexpr std::uint32_t kTotal = 30000;
    testsupport::TempDir dir;
    const fs::path original = dir / "original.dbf";
    makePackable(original, kTotal);

    // Killed at each step of the swap, stopped there by the test hook; then
    // killed at random moments of the whole pack.
    const std::vector<std::string> steps = { "rewrite-written", "rewrite-synced", "rewrite-renamed" };
    std::mt19937 random(7);
    for (int round = 0; round < 9; ++round) {
        const bool atStep = round < static_cast<int>(steps.size());
        SCOPED_TRACE(atStep ? steps[static_cast<size_t>(round)] : "random " + std::to_string(round));
        const fs::path path = dir / "p.dbf";
        fs::copy_file(original, path, fs::copy_options::overwrite_existing);
        fs::copy_file(dir / "original.fpt", dir / "p.fpt", fs::copy_options::overwrite_existing);

        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            const std::string stop = atStep ? steps[static_cast<size_t>(round)] : std::string();
            TEST_setRewriteHook([&](std::string_view step) {
                if (step == stop) {
                    writeAll(fds[1], "S", 1);
                    for (;;)
                        ::pause();
                }
            });
            auto t = Table::open(path);
            if (!t.ok())
                _exit(2);
            writeAll(fds[1], "R", 1);
            if (!(*t)->pack().ok())
                _exit(5);
            writeAll(fds[1], "D", 1);
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        char c = 0;
        ASSERT_EQ(::read(fds[0], &c, 1), 1);
        ASSERT_EQ(c, 'R');
        if (atStep) {
            ASSERT_EQ(::read(fds[0], &c, 1), 1);
            ASSERT_EQ(c, 'S');
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(fds[0]);
        expectOldOrPacked(path, kTotal, atStep && steps[static_cast<size_t>(round)] == "rewrite-renamed");
    }
}
