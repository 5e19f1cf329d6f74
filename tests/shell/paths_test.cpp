// Where the program keeps its files: the user's data folder unless a
// kestrova.ini beside the executable makes a portable copy, and the files
// shipped beside the executable found there at the first start.
#include "qt_support.h"
#include "shell/paths.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString qs(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

bool writeText(const QString& path, const QByteArray& text) { return testsupport::writeFile(path, text); }

class ProgramFolderTest : public ::testing::Test {
protected:
    testsupport::TempDir exe;
    testsupport::TempDir dataHome;
    QByteArray saved = qgetenv("XDG_DATA_HOME");
    ProgramFolderTest() { qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome.str())); }
    ~ProgramFolderTest() override { qputenv("XDG_DATA_HOME", saved); }
};

// A writable build folder used to become the program folder, so removing the
// build removed the collection.
TEST_F(ProgramFolderTest, AWritableExecutableFolderIsNotTheProgramFolder)
{
    const QString folder = programFolder(qs(exe.path()));
    EXPECT_EQ(folder, qs(dataHome / "kestrova") + u'/');
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFileInfo::exists(qs(exe / "kestrova.ini")));
}

TEST_F(ProgramFolderTest, AKestrovaIniBesideTheExecutableMakesAPortableCopy)
{
    ASSERT_TRUE(writeText(qs(exe / "kestrova.ini"), "[Config]\r\n"));
    EXPECT_EQ(programFolder(qs(exe.path())), qs(exe.path()) + u'/');
    EXPECT_FALSE(QFileInfo::exists(qs(dataHome / "kestrova")));
}

TEST_F(ProgramFolderTest, ShippedFilesAreFoundAtTheFirstStartAndThenKept)
{
    ASSERT_TRUE(writeText(qs(exe / "tips.ini"), "[Tips]\r\nTip0=shipped\r\n"));
    const QString folder = programFolder(qs(exe.path()));
    const QString tips = folder + u"tips.ini"_s;
    EXPECT_EQ(seedShippedFile(tips, qs(exe.path())), tips);
    EXPECT_EQ(testsupport::readFile(tips), QByteArray("[Tips]\r\nTip0=shipped\r\n"));

    // The program's own copy, once written, is never replaced by the shipped one.
    ASSERT_TRUE(writeText(tips, "[Next Tip]\r\nTipNo=3\r\n"));
    seedShippedFile(tips, qs(exe.path()));
    EXPECT_EQ(testsupport::readFile(tips), QByteArray("[Next Tip]\r\nTipNo=3\r\n"));

    // Nothing shipped: nothing made up.
    const QString other = folder + u"otro.ini"_s;
    EXPECT_EQ(seedShippedFile(other, qs(exe.path())), other);
    EXPECT_FALSE(QFileInfo::exists(other));
}

TEST(TestRun, DataHomeIsATemporaryFolder)
{
    const QString home = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    ASSERT_FALSE(home.isEmpty());
    EXPECT_NE(QDir(home).absolutePath(), QDir(QDir::homePath() + u"/.local/share"_s).absolutePath());
    EXPECT_FALSE(programFolder().startsWith(QDir::homePath() + u"/.local/share"_s));
}

} // namespace
