// Other programs lock with fcntl (POSIX record locks), which flock locks do
// not see. A table whose .dbf, .fpt or .cdx another program holds that way
// is refused as one held with flock is (Code::locked); a table the engine
// holds refuses their fcntl locks in turn. A second open file description
// of this process holding such a lock counts as another program.
#include "dbf_test_helpers.h"

#include "platform/dbf/bulk.h"
#include "platform/dbf/table.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dbf;
using namespace dbftest;
namespace fs = std::filesystem;

namespace {

void makeLibros(const fs::path& dir)
{
    ASSERT_OK(createTable(
        dir / "libros.dbf", { { "LITITULO", FieldType::character, 20, 0 }, { "LIOBSERV", FieldType::memo, 0, 0 } }));
    auto t = Table::open(dir / "libros.dbf");
    ASSERT_TRUE(t.ok()) << t.status().toString();
    for (const char* title : { "Uno", "Dos", "Tres" }) {
        ASSERT_OK((*t)->appendBlank());
        ASSERT_OK((*t)->putText(0, title));
    }
    ASSERT_OK((*t)->createTag({ "TITULO", "upper(LITITULO)", "", false }));
    ASSERT_OK((*t)->close());
}

struct flock wholeFile(short type)
{
    struct flock range { };
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;
    return range;
}

// Another program holding a POSIX lock (a classic per-process one) on the
// whole of a file until it is killed.
class LockHolder {
public:
    LockHolder(const fs::path& path, short type)
    {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            const int fd = ::open(path.c_str(), type == F_WRLCK ? O_RDWR : O_RDONLY);
            struct flock range = wholeFile(type);
            const char answer = fd >= 0 && ::fcntl(fd, F_SETLK, &range) == 0 ? 'L' : 'E';
            if (::write(ready[1], &answer, 1) != 1)
                _exit(3);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char answer = 0;
        EXPECT_EQ(::read(ready[0], &answer, 1), 1);
        ::close(ready[0]);
        locked_ = answer == 'L';
    }
    ~LockHolder()
    {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    bool locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    bool locked_ = false;
};

Status::Code openCode(const fs::path& path, Access access)
{
    OpenOptions o;
    o.access = access;
    auto t = Table::open(path, o);
    return t.ok() ? Status::Code::ok : t.status().code();
}

} // namespace

TEST(PosixLocks, AFileAnotherProgramLocksWithFcntlRefusesTheTable)
{
    struct Case {
        const char* file;
        short type;
        Access access;
        Status::Code expected;
    };
    const Case cases[] = {
        { "libros.dbf", F_WRLCK, Access::readWrite, Status::Code::locked },
        { "libros.dbf", F_WRLCK, Access::readOnly, Status::Code::locked },
        { "libros.dbf", F_RDLCK, Access::readWrite, Status::Code::locked },
        { "libros.dbf", F_RDLCK, Access::readOnly, Status::Code::ok }, // readers share
        { "libros.fpt", F_WRLCK, Access::readWrite, Status::Code::locked },
        { "libros.cdx", F_WRLCK, Access::readWrite, Status::Code::locked },
        { "libros.cdx", F_RDLCK, Access::readWrite, Status::Code::locked },
    };
    testsupport::TempDir dir;
    makeLibros(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.type == F_WRLCK ? " write" : " read") + " lock, "
            + (c.access == Access::readWrite ? "writing" : "reading"));
        {
            LockHolder other(dir / c.file, c.type);
            ASSERT_TRUE(other.locked());
            EXPECT_EQ(openCode(dir / "libros.dbf", c.access), c.expected);
        }
        // Once the other program lets go, the table opens and a book goes.
        auto t = Table::open(dir / "libros.dbf");
        ASSERT_TRUE(t.ok()) << t.status().toString();
        ASSERT_OK((*t)->goTo(1));
        ASSERT_OK((*t)->deleteRecord());
        ASSERT_OK((*t)->recall());
        ASSERT_OK((*t)->close());
    }
}

TEST(PosixLocks, ASecondOpenOfThisProcessHoldingAnOfdLockRefusesTheTable)
{
    testsupport::TempDir dir;
    makeLibros(dir.path());
    const int fd = ::open((dir / "libros.dbf").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock range = wholeFile(F_WRLCK);
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &range), 0);
    EXPECT_EQ(openCode(dir / "libros.dbf", Access::readWrite), Status::Code::locked);
    ::close(fd);
    EXPECT_EQ(openCode(dir / "libros.dbf", Access::readWrite), Status::Code::ok);
}

TEST(PosixLocks, ATableOpenForWritingRefusesOtherProgramsFcntlLocks)
{
    testsupport::TempDir dir;
    makeLibros(dir.path());
    auto t = Table::open(dir / "libros.dbf");
    ASSERT_TRUE(t.ok()) << t.status().toString();
    for (const char* file : { "libros.dbf", "libros.fpt", "libros.cdx" }) {
        SCOPED_TRACE(file);
        LockHolder reader(dir / file, F_RDLCK);
        EXPECT_FALSE(reader.locked());
    }
    ASSERT_OK((*t)->close());
    LockHolder writer(dir / "libros.dbf", F_WRLCK);
    EXPECT_TRUE(writer.locked());
}
