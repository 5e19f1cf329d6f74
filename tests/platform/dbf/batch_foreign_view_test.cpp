// A batch of appends as other xBase readers see it. Such a reader counts the
// records from the file's size and takes every record whose first byte is
// not '*' for a live one: at no moment, and after no kill or power cut, may
// it find an uncommitted record of a batch live. The next open for writing
// cuts the file back to its committed records, so that a later append by
// such a reader does not bring them back either.
#include "dbf_test_helpers.h"

#include "platform/dbf/bulk.h"
#include "platform/dbf/table.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

using namespace dbf;
using namespace dbftest;
namespace fs = std::filesystem;

namespace {

const std::vector<FieldSpec> kFields = {
    { "CODIGO", FieldType::character, 10, 0 },
    { "TITULO", FieldType::character, 30, 0 },
    { "NOTA", FieldType::memo, 0, 0 },
};

constexpr std::uint32_t kCommitted = 3;

// The table as a reader that counts records from the file's size sees it.
struct SizeView {
    std::uint32_t headerCount = 0;
    std::uint32_t records = 0; // whole records the size holds
    std::uint32_t live = 0; // those whose first byte is not '*'
};

SizeView sizeView(const fs::path& path)
{
    const std::string b = readBytes(path);
    SizeView v;
    const std::uint32_t header = u16le(b, 8), length = u16le(b, 10);
    v.headerCount = u32le(b, 4);
    v.records = static_cast<std::uint32_t>((b.size() - header) / length);
    for (std::uint32_t r = 0; r < v.records; ++r)
        if (b[header + static_cast<size_t>(r) * length] != '*')
            ++v.live;
    return v;
}

// An append as such a reader makes it: after the records the size holds,
// with the header counting them.
void foreignAppend(const fs::path& path, const std::string& code)
{
    std::string b = readBytes(path);
    const std::uint32_t header = u16le(b, 8), length = u16le(b, 10);
    const std::uint32_t records = static_cast<std::uint32_t>((b.size() - header) / length);
    std::string record(length, ' ');
    record.replace(1, code.size(), code);
    b.resize(header + static_cast<size_t>(records) * length);
    b += record;
    b += '\x1A';
    putU32le(b, 4, records + 1);
    writeBytes(path, b);
}

Status append(Table& t, const std::string& code, bool memo)
{
    Status s = t.appendBlank();
    if (s.ok())
        s = t.putText(0, code);
    if (s.ok())
        s = t.putText(1, "Titulo " + code);
    if (s.ok() && memo)
        s = t.putMemo(2, std::string(300, code[0]));
    return s;
}

void makeTable(const fs::path& path)
{
    ASSERT_OK(createTable(path, kFields));
    auto t = Table::open(path);
    ASSERT_TRUE(t.ok());
    for (std::uint32_t i = 1; i <= kCommitted; ++i)
        ASSERT_OK(append(**t, "A" + std::to_string(i), i == 2));
    ASSERT_OK((*t)->createTags({ { "CODIGO", "CODIGO", "", false } }));
    ASSERT_OK((*t)->close());
}

std::vector<std::string> codes(Table& t)
{
    std::vector<std::string> out;
    for (std::uint32_t r = 1; r <= t.lastRec(); ++r) {
        EXPECT_OK(t.goTo(r));
        std::string c(t.text(0));
        while (!c.empty() && c.back() == ' ')
            c.pop_back();
        out.push_back(c + (t.deleted() ? "*" : ""));
    }
    return out;
}

const std::vector<std::string> kCommittedCodes = { "A1", "A2", "A3" };

} // namespace

// The records of an open batch reach the file as they are written; a
// reader counting by size finds none of them live, before and after a kill
// of the writer inside the batch. Opening for writing then cuts them off.
TEST(BatchForeignView, AKilledBatchIsNeverLiveAndIsCutOffByTheNextOpen)
{
    testsupport::TempDir dir;
    const fs::path path = dir / "libros.dbf";
    ASSERT_NO_FATAL_FAILURE(makeTable(path));
    const size_t committedSize = readBytes(path).size();

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(ready[0]);
        auto t = Table::open(path);
        if (!t.ok() || !(*t)->beginBatch().ok())
            _exit(2);
        for (int i = 0; i < 30; ++i)
            if (!append(**t, "B" + std::to_string(i), i % 5 == 0).ok() || !(*t)->flush().ok())
                _exit(3);
        const char done = 1;
        if (::write(ready[1], &done, 1) != 1)
            _exit(4);
        for (;;)
            ::pause(); // killed here, inside the batch
    }
    ::close(ready[1]);
    char done = 0;
    ASSERT_EQ(::read(ready[0], &done, 1), 1) << "the writer failed before its batch was written";
    ::close(ready[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    SizeView seen = sizeView(path);
    EXPECT_EQ(seen.headerCount, kCommitted);
    EXPECT_GE(seen.records, kCommitted + 29) << "the batch's records are in the file";
    EXPECT_EQ(seen.live, kCommitted) << "an uncommitted record read as live by size";

    // A read-only open neither shows nor cuts them.
    {
        auto t = Table::open(path, OpenOptions { Access::readOnly, true, false });
        ASSERT_TRUE(t.ok()) << t.status().toString();
        EXPECT_EQ(codes(**t), kCommittedCodes);
    }
    EXPECT_GT(readBytes(path).size(), committedSize);

    // The open for writing (the index, marked as being changed, is left to
    // the re-index) cuts the file back to its committed records.
    {
        OpenOptions plain;
        plain.noIndex = true;
        auto t = Table::open(path, plain);
        ASSERT_TRUE(t.ok()) << t.status().toString();
        EXPECT_EQ((*t)->damage(), "");
        EXPECT_EQ(codes(**t), kCommittedCodes);
        ASSERT_OK((*t)->close());
    }
    EXPECT_EQ(readBytes(path).size(), committedSize);

    // An append by the other reader lands after the committed records.
    foreignAppend(path, "F1");
    {
        OpenOptions plain;
        plain.noIndex = true;
        auto t = Table::open(path, plain);
        ASSERT_TRUE(t.ok()) << t.status().toString();
        EXPECT_EQ((*t)->countNote(), "");
        std::vector<std::string> expected = kCommittedCodes;
        expected.push_back("F1");
        EXPECT_EQ(codes(**t), expected);
    }
}

// A power cut at any write or sync of a batch's commit: while the header
// does not count the batch, a reader counting by size finds none of its
// records live; the next open for writing leaves the committed records and
// the whole batch or none of it, with a file that ends after them.
TEST(BatchForeignView, APowerCutNeverShowsAnUncommittedRecordLive)
{
    testsupport::TempDir source;
    ASSERT_NO_FATAL_FAILURE(makeTable(source.path() / "libros.dbf"));
    std::vector<std::string> withBatch = kCommittedCodes;
    for (int i = 0; i < 9; ++i)
        withBatch.push_back("P" + std::to_string(i));
    const int cuts = cutEngineAtEveryOperation(
        source.path(),
        [&](const fs::path& folder) {
            auto t = Table::open(folder / "libros.dbf");
            bool going = t.ok() && (*t)->beginBatch().ok();
            for (int i = 0; going && i < 9; ++i)
                going = append(**t, "P" + std::to_string(i), i % 4 == 1).ok();
            going = going && (*t)->commit().ok();
            if (t.ok())
                (void)(*t)->close();
        },
        [&](const fs::path& folder, bool finished, TEST_PowerCut::Loss, const std::string& what) {
            SCOPED_TRACE(what);
            const fs::path path = folder / "libros.dbf";
            const SizeView seen = sizeView(path);
            if (seen.headerCount == kCommitted) {
                EXPECT_EQ(seen.live, kCommitted) << "an uncommitted record read as live by size";
            }

            OpenOptions plain;
            plain.noIndex = true;
            auto t = Table::open(path, plain);
            ASSERT_TRUE(t.ok()) << t.status().toString();
            EXPECT_EQ((*t)->damage(), "");
            const std::vector<std::string> now = codes(**t);
            EXPECT_TRUE(now == kCommittedCodes || now == withBatch) << ::testing::PrintToString(now);
            if (finished) {
                EXPECT_EQ(now, withBatch);
            }
            const std::uint32_t last = (*t)->lastRec();
            ASSERT_OK((*t)->close());
            const SizeView after = sizeView(path);
            EXPECT_EQ(after.records, last) << "the file ends after its committed records";
            EXPECT_EQ(after.live, last);
            EXPECT_EQ(after.headerCount, last);
        });
    EXPECT_GT(cuts, 5);
}
