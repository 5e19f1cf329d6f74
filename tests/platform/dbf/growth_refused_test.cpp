// A write the disk refuses only because the table's file would grow (a
// file-size limit, a full disk): the append fails, and the index is left
// unmarked and sound, so that a program killed afterwards while it stands
// idle leaves an index that opens, with every key of the table and no other.
#include "dbf_test_helpers.h"

#include "platform/dbf/bulk.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_index.h"
#include "platform/dbf/xbase.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dbf;
using namespace dbftest;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kRecords = 3000;

std::string codeOf(std::uint32_t i) { return "C" + std::to_string(i); }

// A table larger than its index, so that a file-size limit at the table's
// size refuses only the table's growth.
void makeTable(const fs::path& path)
{
    ASSERT_OK(createTable(path,
        { { "CODIGO", FieldType::character, 10, 0 }, { "TITULO", FieldType::character, 60, 0 },
            { "NOTA", FieldType::memo, 0, 0 } }));
    auto t = Table::open(path);
    ASSERT_TRUE(t.ok());
    for (std::uint32_t i = 1; i <= kRecords; ++i) {
        ASSERT_OK((*t)->appendBlank());
        ASSERT_OK((*t)->putText(0, codeOf(i)));
    }
    ASSERT_OK((*t)->createTags({ { "CODIGO", "CODIGO", "", false }, { "TITULO", "upper(TITULO)", "", false } }));
    ASSERT_OK((*t)->close());
    ASSERT_GT(fs::file_size(path), fs::file_size(siblingNoCase(path, ".cdx")));
}

// The child's steps, told to the parent through its exit code.
enum Step : int { opened = 10, refused = 11, notRefused = 12, idle = 13 };

} // namespace

TEST(GrowthRefused, AFailedAppendLeavesTheIndexUnmarkedAndSound)
{
    // What the child does once the limit is set: an append alone, which
    // leaves the index unmarked; or a change of a record, written when the
    // append begins, which the index took in and keeps the mark for until
    // a commit.
    for (const bool alsoRewrite : { false, true }) {
        SCOPED_TRACE(alsoRewrite ? "a rewrite, then an append" : "an append");
        testsupport::TempDir dir;
        const fs::path path = dir / "libros.dbf";
        ASSERT_NO_FATAL_FAILURE(makeTable(path));
        const std::string tableBefore = readBytes(path);

        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            auto t = Table::open(path);
            if (!t.ok())
                _exit(opened);
            // Past the table's size, every write that would grow a file
            // fails (EFBIG) instead of killing the process.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit { static_cast<rlim_t>(fs::file_size(path)), RLIM_INFINITY };
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(opened);
            Table& table = **t;
            Status s;
            if (alsoRewrite) {
                s = table.goTo(7);
                if (s.ok())
                    s = table.putText(1, "Titulo cambiado");
            }
            if (s.ok())
                s = table.appendBlank();
            if (s.ok())
                s = table.putText(0, "NUEVO");
            if (s.ok())
                s = table.commit();
            if (s.ok())
                _exit(notRefused);
            const char step = refused;
            if (::write(ready[1], &step, 1) != 1)
                _exit(idle);
            for (;;)
                ::pause(); // killed here, idle after the failure
        }
        ::close(ready[1]);
        char step = 0;
        const bool told = ::read(ready[0], &step, 1) == 1;
        ::close(ready[0]);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(told) << "the child ended with " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        ASSERT_EQ(step, refused);

        if (alsoRewrite) {
            auto refusedIndex = Table::open(path);
            ASSERT_FALSE(refusedIndex.ok()) << "an index that took in an uncommitted change was unmarked";
            EXPECT_EQ(refusedIndex.status().code(), Status::Code::corruption);
            continue;
        }
        auto t = Table::open(path);
        ASSERT_TRUE(t.ok()) << "the index was left marked as being changed: " << t.status().toString();
        Table& table = **t;
        EXPECT_EQ(table.lastRec(), kRecords);
        std::vector<std::string> report;
        const Status checked = table.index()->check(report);
        EXPECT_TRUE(checked.ok()) << checked.toString() << " " << ::testing::PrintToString(report);
        ASSERT_OK(table.selectOrder("CODIGO"));
        auto found = table.seek("NUEVO");
        ASSERT_TRUE(found.ok());
        EXPECT_FALSE(*found);
        found = table.seek(codeOf(kRecords));
        ASSERT_TRUE(found.ok());
        EXPECT_TRUE(*found);
        ASSERT_OK(table.close());
        EXPECT_EQ(readBytes(path).substr(32), tableBefore.substr(32)) << "the records are as they were";
    }
}
